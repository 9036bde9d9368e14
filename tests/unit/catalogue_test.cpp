#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "expectedMessages.h"
#include "lang/languageTables.h"

namespace {

enum class Lang { English, German };

const char* name(Lang lang) { return lang == Lang::German ? "German" : "English"; }

void fillFor(Lang lang) { fillStringResFor(lang == Lang::German ? 0x0407 : 0x0409); }

std::vector<int> expectedNumbers() {
    std::vector<int> numbers;
    for (int n = 0; n <= 39; ++n) numbers.push_back(n);
    for (int n = 40; n <= 42; ++n) numbers.push_back(n);  // the setup's command line and its guard
    numbers.push_back(43);                                 // a folder that is a link
    numbers.push_back(44);  // a ".local" beside the program
    for (int n = 45; n <= 49; ++n) numbers.push_back(n);  // a file in use, and files left over
    numbers.push_back(50);                                 // the status bar during the run
    for (int n = 1001; n <= 1005; ++n) numbers.push_back(n);
    for (int n = 1010; n <= 1014; ++n) numbers.push_back(n);
    return numbers;
}

size_t catalogueSize() { return expectedNumbers().size(); }

// Only the whole identifier 0x0407 selects German; the other German-speaking
// locales and a German locale with a non-default sort order stay English.
struct LocaleRow {
    LCID lcid;
    Lang lang;
};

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
        EXPECT_EQ(stringRes.size(), catalogueSize());
        if (row.lang == Lang::German) {
            EXPECT_EQ(stringRes[9], L"Ich stimme der Lizenzvereinbarung zu");
            EXPECT_EQ(stringRes[28], L"Es traten Fehler w\u00e4hrend der Installation auf !");
            EXPECT_NE(stringRes[0].find(L"LIZENZVEREINBARUNG"), UnicodeString::npos);
        } else {
            EXPECT_EQ(stringRes[9], L"I agree");
            EXPECT_EQ(stringRes[28],
                      L"errors occured during installation, please check the installation log");
            EXPECT_NE(stringRes[0].find(L"LICENCE AGREEMENT"), UnicodeString::npos);
        }
    }
}

// The system's own locale decides; the test prefix runs with en-US.
TEST(CatalogueLanguage, SystemLocaleOfTestPrefixGivesEnglish) {
    ASSERT_EQ(GetSystemDefaultLCID(), 0x0409u);
    fillStringRes();
    EXPECT_EQ(stringRes.size(), catalogueSize());
    EXPECT_EQ(stringRes[9], L"I agree");
    EXPECT_EQ(stringRes[6], L"back");
}

// Every text of messages 1 to 39 and 43 to 50, blanks, line breaks and
// umlauts included: callers concatenate them with paths and numbers without
// separators of their own.
TEST(CatalogueTexts, ExactTexts) {
    ASSERT_EQ(expectedMessages().size(), 47u);
    for (Lang lang : {Lang::English, Lang::German}) {
        fillFor(lang);
        for (const auto& [number, texts] : expectedMessages()) {
            SCOPED_TRACE(testing::Message() << name(lang) << " message " << number);
            EXPECT_EQ(stringRes[number], lang == Lang::German ? texts.german : texts.english);
        }
    }
}

// Catches a charset slip anywhere in the tables (UTF-8 bytes read as 1252
// would show up as U+00C3 and friends): messages 1 to 39 and 45 to 49 hold ASCII and
// the three lower-case umlauts only, line breaks being CR LF or a lone LF.
TEST(CatalogueTexts, OnlyExpectedCharacters) {
    const UnicodeString umlauts = L"\u00e4\u00f6\u00fc";
    for (Lang lang : {Lang::English, Lang::German}) {
        fillFor(lang);
        for (int n : expectedNumbers()) {
            if (n < 1 || (n >= 40 && n <= 42) || n > 49) continue;
            const UnicodeString& text = stringRes[n];
            SCOPED_TRACE(testing::Message() << name(lang) << " message " << n);
            EXPECT_FALSE(text.empty());
            for (size_t i = 0; i < text.size(); ++i) {
                wchar_t c = text[i];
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
    ASSERT_EQ(expected.size(), 61u);
    for (Lang lang : {Lang::English, Lang::German}) {
        SCOPED_TRACE(name(lang));
        fillFor(lang);
        std::vector<int> present;
        for (const auto& entry : stringRes) present.push_back(entry.first);
        EXPECT_EQ(present, expected);
        for (int n = 1006; n <= 1009; ++n) EXPECT_EQ(stringRes.count(n), 0u) << n;
        for (int n : expected) EXPECT_FALSE(stringRes[n].empty()) << n;
        EXPECT_EQ(stringRes.size(), catalogueSize());
    }
}

TEST(CatalogueNumbers, DialogWordsAreEnglishInBothLanguages) {
    const std::pair<int, const wchar_t*> words[] = {
        {1001, L"O.K."},    {1002, L"Cancel"}, {1003, L"Yes"},         {1004, L"No"},
        {1005, L"Retry"},   {1010, L"Warning"}, {1011, L"Error"},      {1012, L"Information"},
        {1013, L"Confirmation"}, {1014, L"Hint"},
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
        ASSERT_EQ(stringRes.size(), catalogueSize());
        EXPECT_EQ(stringRes[1311], L"");
        EXPECT_EQ(stringRes.size(), catalogueSize() + 1);
        EXPECT_EQ(stringRes[1311], L"");
        EXPECT_EQ(stringRes.size(), catalogueSize() + 1);
        EXPECT_EQ(stringRes.count(1311), 1u);
    }
}

TEST(CatalogueLookup, RefillReplacesEverything) {
    fillFor(Lang::English);
    stringRes[1311];
    stringRes[-5] = L"stale";
    stringRes[9] = L"overwritten";
    fillFor(Lang::German);
    EXPECT_EQ(stringRes.size(), catalogueSize());
    EXPECT_EQ(stringRes.count(1311), 0u);
    EXPECT_EQ(stringRes.count(-5), 0u);
    EXPECT_EQ(stringRes[9], L"Ich stimme der Lizenzvereinbarung zu");
    fillFor(Lang::English);
    EXPECT_EQ(stringRes.size(), catalogueSize());
    EXPECT_EQ(stringRes[9], L"I agree");
    EXPECT_EQ(stringRes[6], L"back");
}

// The licence pane is a multi-line edit control: it breaks lines only at
// CR LF and shows a lone CR or LF as a box.
TEST(CatalogueLicence, PlainTextWithCrLfLines) {
    UnicodeString texts[2];
    for (Lang lang : {Lang::English, Lang::German}) {
        SCOPED_TRACE(name(lang));
        fillFor(lang);
        const UnicodeString text = stringRes[0];
        texts[lang == Lang::German] = text;
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(0, 2), L"\r\n");
        EXPECT_NE(text.find(L'\t'), UnicodeString::npos);
        EXPECT_NE(text.find(L"Arvex"), UnicodeString::npos);
        EXPECT_NE(text.find(L"Pelko IT Solutions LTD"), UnicodeString::npos);
        size_t lines = 1;
        for (size_t i = 0; i < text.size(); ++i) {
            wchar_t c = text[i];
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
        EXPECT_GE(lines, 40u);
        EXPECT_LE(lines, 80u);
    }
    EXPECT_NE(texts[0], texts[1]);
    EXPECT_NE(texts[1].find(L"Lizenzgeb\u00fchr"), UnicodeString::npos);
}

}  // namespace
