/*
 * Checks the message catalogue that a fill writes into the global stringRes: which locale selects
 * which language, which numbers exist, and what the texts hold. The tests share that one table,
 * and a lookup by index can add an entry to it, so each test fills it before reading and takes
 * sizes right after a fill. The expected numbers are spelled out once here and give both the exact
 * list and the size that the tests compare with; the expected wording comes partly from
 * expectedMessages() and partly from literals in the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "expectedMessages.h"
#include "lang/languageTables.h"

namespace {

enum class Lang { English, German };

const char* name(Lang lang) { return lang == Lang::German ? "German" : "English"; }

// Goes through the public locale entry point, so a text test relies on the same choice of language
// that LocaleTable checks.
void fillFor(Lang lang) { fillStringResFor(lang == Lang::German ? 0x0407 : 0x0409); }

// The order counts: ExactlyTheListedNumbers compares this vector element by element with the
// numbers as iteration over stringRes yields them. A loop takes in every value between its two
// ends, so an enumerator added inside a range is expected without a change here, while one outside
// the ranges needs a line of its own.
std::vector<int> expectedNumbers() {
    std::vector<int> numbers;
    for (int n = msgLicence; n <= msgPathNotInCodePage; ++n) numbers.push_back(n);
    for (int n = msgSetupAlreadyRunning; n <= msgUnknownSwitch; ++n) numbers.push_back(n);  // the setup's command line and its guard
    numbers.push_back(msgFolderIsLink);
    numbers.push_back(msgDllRedirection);
    for (int n = msgRetryOrCancel; n <= msgFileRemovedAtRestart; ++n) numbers.push_back(n);  // a file in use, and files left over
    numbers.push_back(msgInstallationRunning);
    numbers.push_back(msgCannotWriteInto);
    numbers.push_back(msgFolderOthersCanChange);  // folders that others may change
    numbers.push_back(msgFolderTakenOver);
    numbers.push_back(msgBlockedBySecuritySoftware);
    numbers.push_back(msgNotInstalledBlocked);
    numbers.push_back(msgAllUsersOnly);
    // Two loops instead of one, because the numbers between msgDialogRetry and msgDialogWarning
    // must stay without a text.
    for (int n = msgDialogOk; n <= msgDialogRetry; ++n) numbers.push_back(n);
    for (int n = msgDialogWarning; n <= msgDialogHint; ++n) numbers.push_back(n);
    return numbers;
}

// Holds only for a freshly filled table; one lookup of a missing number makes stringRes larger by
// one.
size_t catalogueSize() { return expectedNumbers().size(); }

// Only the whole identifier 0x0407 selects German; the other German-speaking
// locales and a German locale with a non-default sort order stay English.
struct LocaleRow {
    LCID lcid;
    Lang lang;
};

// The rows rule out partial comparisons. 0x10407 has 0x0407 in its low word, so a test of 16 bits
// would take it for German; 0x0807, 0x0C07, 0x1007 and 0x1407 share the primary language 0x07 with
// it; 0x0007 and 0x0400 are the two halves of 0x0407, each alone.
const LocaleRow kLocales[] = {
    {0x0407, Lang::German},   {0x0409, Lang::English}, {0x0809, Lang::English},
    {0x0807, Lang::English},  {0x0C07, Lang::English}, {0x1007, Lang::English},
    {0x1407, Lang::English},  {0x0000, Lang::English}, {0x10407, Lang::English},
    {0x0007, Lang::English},  {0x0400, Lang::English}, {0xFFFFFFFF, Lang::English},
};

TEST(CatalogueLanguage, LocaleTable) {
    for (const auto& row : kLocales) {
        SCOPED_TRACE(testing::Message() << "LCID 0x" << std::hex << row.lcid << " expects "
                                        << name(row.lang));
        fillStringResFor(row.lcid);
        // Comes before the lookups, since indexing a number that is missing would add it and
        // distort the count.
        EXPECT_EQ(stringRes.size(), catalogueSize());
        if (row.lang == Lang::German) {
            EXPECT_EQ(stringRes[msgAgreeBox], L"Ich stimme der Lizenzvereinbarung zu");
            EXPECT_EQ(stringRes[msgInstalledWithErrors], L"Es traten Fehler w\u00e4hrend der Installation auf !");
            EXPECT_NE(stringRes[msgLicence].find(L"LIZENZVEREINBARUNG"), UnicodeString::npos);
        } else {
            EXPECT_EQ(stringRes[msgAgreeBox], L"I agree");
            EXPECT_EQ(stringRes[msgInstalledWithErrors],
                      L"errors occured during installation, please check the installation log");
            EXPECT_NE(stringRes[msgLicence].find(L"LICENCE AGREEMENT"), UnicodeString::npos);
        }
    }
}

// The system's own locale decides; the test prefix runs with en-US.
TEST(CatalogueLanguage, SystemLocaleOfTestPrefixGivesEnglish) {
    // A condition of the machine, not of the catalogue, so the test ends here if it fails: under
    // 0x0407 the English texts below would be the wrong expectation.
    ASSERT_EQ(GetSystemDefaultLCID(), 0x0409u);
    fillStringRes();
    EXPECT_EQ(stringRes.size(), catalogueSize());
    EXPECT_EQ(stringRes[msgAgreeBox], L"I agree");
    EXPECT_EQ(stringRes[msgBackButton], L"back");
}

// Every text from msgInstallIntoLabel to msgPathNotInCodePage and from
// msgFolderIsLink to msgAllUsersOnly, blanks, line breaks and
// umlauts included: callers concatenate them with paths and numbers without
// separators of their own.
TEST(CatalogueTexts, ExactTexts) {
    // The loop below visits only what expectedMessages() lists, so a row lost from that list would
    // go unnoticed without this count.
    ASSERT_EQ(expectedMessages().size(), 53u);
    for (Lang lang : {Lang::English, Lang::German}) {
        fillFor(lang);
        for (const auto& [number, texts] : expectedMessages()) {
            SCOPED_TRACE(testing::Message() << name(lang) << " message " << number);
            EXPECT_EQ(stringRes[number], lang == Lang::German ? texts.german : texts.english);
        }
    }
}

// Catches a charset slip anywhere in the tables (UTF-8 bytes read as 1252
// would show up as U+00C3 and friends): the messages from msgInstallIntoLabel to msgPathNotInCodePage and
// from msgRetryOrCancel to msgFileRemovedAtRestart hold ASCII and
// the three lower-case umlauts only, line breaks being CR LF or a lone LF.
TEST(CatalogueTexts, OnlyExpectedCharacters) {
    const UnicodeString umlauts = L"\u00e4\u00f6\u00fc";
    for (Lang lang : {Lang::English, Lang::German}) {
        fillFor(lang);
        for (int n : expectedNumbers()) {
            // The choice goes by numeric value, so a new message falls inside or outside this
            // check by its number alone.
            if (n < msgInstallIntoLabel || (n >= msgSetupAlreadyRunning && n <= msgUnknownSwitch) || n > msgFileRemovedAtRestart)
                continue;
            const UnicodeString& text = stringRes[n];
            SCOPED_TRACE(testing::Message() << name(lang) << " message " << n);
            EXPECT_FALSE(text.empty());
            for (size_t i = 0; i < text.size(); ++i) {
                wchar_t c = text[i];
                // A CR passes only with an LF right behind it, and an LF passes by itself. A
                // misread "ä", the bytes C3 A4, arrives as U+00C3 U+00A4, and neither is in the
                // permitted set.
                bool ok = (c >= 0x20 && c < 0x7F) || c == L'\n' ||
                          (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ||
                          umlauts.find(c) != UnicodeString::npos;
                EXPECT_TRUE(ok) << "character U+" << std::hex << static_cast<unsigned>(c)
                                << " at " << std::dec << i;
            }
        }
    }
}

TEST(CatalogueNumbers, ExactlyTheListedNumbers) {
    const std::vector<int> expected = expectedNumbers();
    // The ranges in expectedNumbers() grow along with the enumeration, so this fixed count is what
    // makes an added or dropped number show up.
    ASSERT_EQ(expected.size(), 67u);
    for (Lang lang : {Lang::English, Lang::German}) {
        SCOPED_TRACE(name(lang));
        fillFor(lang);
        std::vector<int> present;
        for (const auto& entry : stringRes) present.push_back(entry.first);
        EXPECT_EQ(present, expected);
        // Uses count() because indexing would create the very entries whose absence is checked.
        for (int n = msgDialogRetry + 1; n < msgDialogWarning; ++n) EXPECT_EQ(stringRes.count(n), 0u) << n;
        for (int n : expected) EXPECT_FALSE(stringRes[n].empty()) << n;
        EXPECT_EQ(stringRes.size(), catalogueSize());
    }
}

TEST(CatalogueNumbers, DialogWordsAreEnglishInBothLanguages) {
    // There is no column for the language: the same word must come back after either fill.
    const std::pair<TMessage, const wchar_t*> words[] = {
        {msgDialogOk, L"O.K."},          {msgDialogCancel, L"Cancel"},       {msgDialogYes, L"Yes"},
        {msgDialogNo, L"No"},            {msgDialogRetry, L"Retry"},         {msgDialogWarning, L"Warning"},
        {msgDialogError, L"Error"},      {msgDialogInformation, L"Information"},
        {msgDialogConfirmation, L"Confirmation"}, {msgDialogHint, L"Hint"},
    };
    for (Lang lang : {Lang::English, Lang::German}) {
        fillFor(lang);
        for (const auto& word : words)
            EXPECT_EQ(stringRes[word.first], word.second) << name(lang) << " message " << word.first;
    }
}

TEST(CatalogueLookup, MissingNumberLeavesOneEmptyEntry) {
    for (Lang lang : {Lang::English, Lang::German}) {
        SCOPED_TRACE(name(lang));
        fillFor(lang);
        // In the German pass this also shows that the fill dropped the empty entry left by the
        // English pass.
        ASSERT_EQ(stringRes.size(), catalogueSize());
        EXPECT_EQ(stringRes[msgMissingHtmlKey], L"");
        // The first lookup inserts an empty text, 67 entries becoming 68; the second finds that
        // entry and adds nothing.
        EXPECT_EQ(stringRes.size(), catalogueSize() + 1);
        EXPECT_EQ(stringRes[msgMissingHtmlKey], L"");
        EXPECT_EQ(stringRes.size(), catalogueSize() + 1);
        EXPECT_EQ(stringRes.count(msgMissingHtmlKey), 1u);
    }
}

TEST(CatalogueLookup, RefillReplacesEverything) {
    fillFor(Lang::English);
    // The bare lookup is there for its side effect, an empty entry. With the next two lines it
    // leaves three kinds of remains: an added number, a foreign number with text, and a changed
    // text of the catalogue's own.
    stringRes[msgMissingHtmlKey];
    stringRes[-5] = L"stale";
    stringRes[msgAgreeBox] = L"overwritten";
    fillFor(Lang::German);
    EXPECT_EQ(stringRes.size(), catalogueSize());
    EXPECT_EQ(stringRes.count(msgMissingHtmlKey), 0u);
    EXPECT_EQ(stringRes.count(-5), 0u);
    EXPECT_EQ(stringRes[msgAgreeBox], L"Ich stimme der Lizenzvereinbarung zu");
    fillFor(Lang::English);
    EXPECT_EQ(stringRes.size(), catalogueSize());
    EXPECT_EQ(stringRes[msgAgreeBox], L"I agree");
    EXPECT_EQ(stringRes[msgBackButton], L"back");
}

// The licence pane is a multi-line edit control: it breaks lines only at
// CR LF and shows a lone CR or LF as a box.
TEST(CatalogueLicence, PlainTextWithCrLfLines) {
    UnicodeString texts[2];
    for (Lang lang : {Lang::English, Lang::German}) {
        SCOPED_TRACE(name(lang));
        fillFor(lang);
        const UnicodeString text = stringRes[msgLicence];
        // The comparison serves as the index: false puts English at 0, true puts German at 1.
        texts[lang == Lang::German] = text;
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(0, 2), L"\r\n");
        EXPECT_NE(text.find(L'\t'), UnicodeString::npos);
        EXPECT_NE(text.find(L"Arvex"), UnicodeString::npos);
        EXPECT_NE(text.find(L"Pelko IT Solutions LTD"), UnicodeString::npos);
        size_t lines = 1;
        for (size_t i = 0; i < text.size(); ++i) {
            wchar_t c = text[i];
            // CR looks ahead and LF looks back, so a pair is accepted from both sides but counted
            // once, at its CR. With lines starting at 1, "\r\na\r\nb" gives 3, the empty first
            // line included.
            if (c == L'\r') {
                ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == L'\n') << "lone CR at " << i;
                ++lines;
            } else if (c == L'\n') {
                ASSERT_TRUE(i > 0 && text[i - 1] == L'\r') << "lone LF at " << i;
            } else {
                // ASCII, tab, and the German letters of Windows-1252.
                bool ok = (c >= 0x20 && c < 0x7F) || c == L'\t' ||
                          UnicodeString(L"\u00e4\u00f6\u00fc\u00c4\u00d6\u00dc\u00df").find(c) !=
                              UnicodeString::npos;
                ASSERT_TRUE(ok) << "character U+" << std::hex << static_cast<unsigned>(c);
            }
        }
        // A band instead of an exact number: wording may shift by some lines, but a text cut down
        // to a few fails.
        EXPECT_GE(lines, 40u);
        EXPECT_LE(lines, 80u);
    }
    // Catches one licence text being filled in for both languages.
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_NE(texts[1].find(L"Lizenzgeb\u00fchr"), UnicodeString::npos);
}

}  // namespace
