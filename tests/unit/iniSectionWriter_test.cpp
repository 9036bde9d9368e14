/*
 * Drives the INI writer against real files in a temporary folder and checks both sides of the
 * result: values read back through the profile reader, and raw bytes that show the encoding. A
 * writer is built with a path, a section and a report callback, and takes one key at a time
 * through writeValue. Values that fit the ANSI code page go into a new file as ANSI, while others
 * need a UTF-16 file with a byte-order mark, which may mean converting what is there. Error texts
 * gather in one shared list, which the fixture empties before each test.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <vector>

#include "install/iniSectionWriter.h"
#include "lang/languageTables.h"
#include "profileReader.h"
#include "testSupport.h"

namespace {

// Collects what would have been shown in error boxes.
std::vector<UnicodeString> reported;
// A plain function keeps no state of its own, so the messages go to the list at namespace level.
// They pile up across writers until the list is cleared.
void captureReport(const UnicodeString& message) { reported.push_back(message); }

// The uninstaller's way of reading the record.
UnicodeString readProfile(const UnicodeString& file, const wchar_t* section, const wchar_t* key) {
    return profileValue(file, section, key);
}

// The size is tested first, so an empty or one-byte file gives false without an index past the
// end. FF FE is the little-endian order of the mark U+FEFF.
bool startsWithUtf16Bom(const std::string& bytes) {
    return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
}

class IniSectionWriter : public ::testing::Test {
protected:
    void SetUp() override {
        fillStringResFor(0x0409);
        reported.clear();
        // Only the folder is made here. The INI file itself is just a path, so a test that wants
        // existing content must write it first.
        dir = freshTempDir(L"inifile");
        file = dir + L"unInstall.ini";
    }
    void TearDown() override {
        removeTree(dir);
    }
    UnicodeString dir, file;
};

TEST_F(IniSectionWriter, WritesTheFourKeysIntoANewFileAsAnsi) {
    {
        // The inner block destroys the writer before anything is read back, so the checks see what
        // stays on disk once the object is gone.
        TReadStringListFromIniFile ini(file, L"defaults", captureReport);
        EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES)
            << "the constructor must not touch the file";
        EXPECT_TRUE(ini.writeValue(L"documentsPath", L"C:\\users\\x\\Documents\\P\\A\\"));
        EXPECT_TRUE(ini.writeValue(L"programPath", L"C:\\Program Files\\P\\A\\"));
        EXPECT_TRUE(ini.writeValue(L"startMenuPath", L"C:\\S M\\P\\A\\"));
        EXPECT_TRUE(ini.writeValue(L"desktopIcon", L"C:\\users\\x\\Desktop\\Arvex.lnk"));
    }
    EXPECT_EQ(readProfile(file, L"defaults", L"documentsPath"), L"C:\\users\\x\\Documents\\P\\A\\");
    EXPECT_EQ(readProfile(file, L"defaults", L"programPath"), L"C:\\Program Files\\P\\A\\");
    EXPECT_EQ(readProfile(file, L"defaults", L"startMenuPath"), L"C:\\S M\\P\\A\\");
    EXPECT_EQ(readProfile(file, L"defaults", L"desktopIcon"), L"C:\\users\\x\\Desktop\\Arvex.lnk");
    std::string bytes = readFileBytes(file);
    ASSERT_FALSE(bytes.empty());
    // With start position 0, rfind can match only at index 0, which makes this a "starts with"
    // test. A byte-order mark or UTF-16 text would give npos instead.
    EXPECT_EQ(bytes.rfind("[defaults]", 0), 0u) << "ANSI text without a byte-order mark: " << bytes;
    EXPECT_TRUE(reported.empty());
}

TEST_F(IniSectionWriter, ReplacesAKeyAndKeepsEverythingElse) {
    // The target section stands between two others, so a new key put in the wrong place or a
    // section cut short would show up in a neighbour.
    ASSERT_TRUE(writeFileBytes(file,
                               "[other]\r\nkeep=1\r\n"
                               "[defaults]\r\nprogramPath=C:\\old\\\r\nextra=stay\r\n"
                               "[last]\r\nx=y\r\n"));
    {
        TReadStringListFromIniFile ini(file, L"defaults", captureReport);
        EXPECT_TRUE(ini.writeValue(L"programPath", L"D:\\new\\"));
        // The same object replaces its own earlier value here, after replacing the one from the
        // file: C:\old\, then D:\new\, then E:\newer\.
        EXPECT_TRUE(ini.writeValue(L"programPath", L"E:\\newer\\"));
        EXPECT_TRUE(ini.writeValue(L"desktopIcon", L"E:\\d.lnk"));
    }
    EXPECT_EQ(readProfile(file, L"defaults", L"programPath"), L"E:\\newer\\");
    EXPECT_EQ(readProfile(file, L"defaults", L"desktopIcon"), L"E:\\d.lnk");
    EXPECT_EQ(readProfile(file, L"defaults", L"extra"), L"stay");
    EXPECT_EQ(readProfile(file, L"other", L"keep"), L"1");
    EXPECT_EQ(readProfile(file, L"last", L"x"), L"y");
    std::string bytes = readFileBytes(file);
    // First and last match are equal when the key occurs once, but also when it is absent (npos
    // twice). The value read above rules out the second case.
    EXPECT_EQ(bytes.find("programPath="), bytes.rfind("programPath=")) << "one key, not two: " << bytes;
    EXPECT_EQ(bytes.find("C:\\old"), std::string::npos) << bytes;
}

TEST_F(IniSectionWriter, WithoutAFileNameNothingIsWritten) {
    // An empty file name gives false without a message, unlike a refused write to a named file,
    // which is reported.
    TReadStringListFromIniFile ini(L"", L"defaults", captureReport);
    EXPECT_FALSE(ini.writeValue(L"programPath", L"C:\\x\\"));
    EXPECT_TRUE(reported.empty());
}

// A refused write reports the platform's text once per key and gives false;
// the object stays usable for the next key. (A read-only file is no refusal
// here: the tests run as root, and Wine's read-only attribute is a Unix mode.)
TEST_F(IniSectionWriter, RefusedWritesAreReportedPerKey) {
    struct Row {
        const char* what;
        UnicodeString path;
        // Runs inside the loop, after the list is cleared and before the writer exists. The second
        // row's lambda holds folderAsFile by reference, so that string has to outlive the rows.
        std::function<void()> prepare;
    };
    const UnicodeString folderAsFile = dir + L"folder.ini";
    const Row rows[] = {
        {"folder missing", dir + L"missing\\unInstall.ini", [] {}},
        {"name is a folder", folderAsFile, [&] { CreateDirectoryW(folderAsFile.c_str(), nullptr); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        reported.clear();
        row.prepare();
        const std::string before = readFileBytes(row.path);
        {
            TReadStringListFromIniFile ini(row.path, L"defaults", captureReport);
            EXPECT_FALSE(ini.writeValue(L"documentsPath", L"C:\\a\\"));
            // A value outside the ANSI code page takes the Unicode path first;
            // it must fail the same way and leave the file as it was.
            EXPECT_FALSE(ini.writeValue(L"programPath", L"C:\\\x0418\x0432\x0430\x043D\\"));
        }
        // The expected text is German although SetUp loads the strings for 0x0409, US English: the
        // message does not follow the loaded language.
        const UnicodeString expected = L"In " + row.path + L" kann nicht geschrieben werden";
        // Two failed writes give two messages. This must be an ASSERT, because the next lines
        // index the list and would run past its end if it were shorter.
        ASSERT_EQ(reported.size(), 2u);
        EXPECT_EQ(reported[0], expected);
        EXPECT_EQ(reported[1], expected);
        EXPECT_EQ(readFileBytes(row.path), before);
    }
    // The writer must not create a missing parent folder to make its write succeed.
    EXPECT_EQ(GetFileAttributesW((dir + L"missing").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Paths outside the ANSI code page (a user name in Cyrillic, say) must reach
// the uninstaller unchanged instead of as '?' or a best-fit look-alike.
struct UnicodeRow {
    const char* what;
    UnicodeString value;
};
// In the Polish row the "d" is spelled \x0064 because a hex escape takes in all hex digits that
// follow: \x00F3d would be read as one number. The last row is a surrogate pair, two UTF-16 units
// for the single character U+1F600.
const UnicodeRow kUnicodeRows[] = {
    {"Cyrillic user name", L"C:\\users\\\x0418\x0432\x0430\x043D\\Documents\\P\\A\\"},
    {"Polish, best-fit bait", L"C:\\users\\\x0141\x00F3\x0064\x017A\\Documents\\"},
    {"CJK", L"C:\\\x65E5\x672C\\A\\"},
    {"outside the BMP", L"C:\\\xD83D\xDE00\\A\\"},
};

TEST_F(IniSectionWriter, NonAnsiValueInANewFileIsKeptAsUtf16) {
    // If the ANSI code page were UTF-8, it could hold all of these values, and none would call for
    // UTF-16.
    ASSERT_NE(GetACP(), static_cast<UINT>(CP_UTF8)) << "the test needs a legacy ANSI code page";
    for (const UnicodeRow& row : kUnicodeRows) {
        SCOPED_TRACE(row.what);
        // Each row needs a file that does not exist yet. On the first pass there is nothing to
        // delete, so the result is ignored.
        DeleteFileW(file.c_str());
        {
            TReadStringListFromIniFile ini(file, L"defaults", captureReport);
            EXPECT_TRUE(ini.writeValue(L"documentsPath", row.value));
            // Plain text after the Cyrillic or CJK value has to join the UTF-16 file, not append
            // ANSI bytes to it.
            EXPECT_TRUE(ini.writeValue(L"programPath", L"C:\\plain\\"));
        }
        EXPECT_EQ(narrow(readProfile(file, L"defaults", L"documentsPath")), narrow(row.value));
        EXPECT_EQ(readProfile(file, L"defaults", L"programPath"), L"C:\\plain\\");
        std::string bytes = readFileBytes(file);
        EXPECT_TRUE(startsWithUtf16Bom(bytes));
        // The search starts at offset 2, just past the mark at the front, so a hit means that a
        // later write added another.
        EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos) << "one byte-order mark only";
    }
    EXPECT_TRUE(reported.empty());
}

// An ANSI record left by an earlier installation is converted before the
// first non-ANSI value, its content read as the profile functions read it.
TEST_F(IniSectionWriter, ExistingAnsiFileIsConvertedWithItsContent) {
    ASSERT_EQ(GetACP(), 1252u) << "the ANSI bytes below are code page 1252";
    for (const UnicodeRow& row : kUnicodeRows) {
        SCOPED_TRACE(row.what);
        // Written anew for each row, since the previous pass left the file in UTF-16 and there
        // would be nothing to convert. In code page 1252 the byte FC is ü and E9 is é, so they
        // must come back as U+00FC and U+00E9.
        ASSERT_TRUE(writeFileBytes(file,
                                   "[other]\r\nname=M\xFCller\r\n"
                                   "[defaults]\r\ndocumentsPath=C:\\old\\\r\nextra=\xE9t\xE9\r\n"));
        {
            TReadStringListFromIniFile ini(file, L"defaults", captureReport);
            // The three writes surround the conversion: this one goes into the ANSI file and has
            // to survive it, the next one triggers it, and the last one goes into the converted
            // file.
            EXPECT_TRUE(ini.writeValue(L"startMenuPath", L"C:\\before\\"));
            EXPECT_TRUE(ini.writeValue(L"documentsPath", row.value));
            EXPECT_TRUE(ini.writeValue(L"desktopIcon", L"C:\\after.lnk"));
        }
        EXPECT_TRUE(startsWithUtf16Bom(readFileBytes(file)));
        EXPECT_EQ(narrow(readProfile(file, L"defaults", L"documentsPath")), narrow(row.value));
        EXPECT_EQ(readProfile(file, L"other", L"name"), L"M\x00FCller");
        EXPECT_EQ(readProfile(file, L"defaults", L"extra"), L"\x00E9t\x00E9");
        EXPECT_EQ(readProfile(file, L"defaults", L"startMenuPath"), L"C:\\before\\");
        EXPECT_EQ(readProfile(file, L"defaults", L"desktopIcon"), L"C:\\after.lnk");
    }
    EXPECT_TRUE(reported.empty());
}

// ANSI-safe text leaves an existing file's encoding alone, whichever it is.
TEST_F(IniSectionWriter, AnsiSafeTextKeepsTheFileEncoding) {
    {
        TReadStringListFromIniFile ini(file, L"defaults", captureReport);
        // The Cyrillic letter makes the new file UTF-16. The ü that follows would fit code page
        // 1252, yet it must not turn the file back to ANSI.
        EXPECT_TRUE(ini.writeValue(L"programPath", L"C:\\\x0418\\"));
        EXPECT_TRUE(ini.writeValue(L"documentsPath", L"C:\\M\x00FCller\\"));
    }
    std::string bytes = readFileBytes(file);
    EXPECT_TRUE(startsWithUtf16Bom(bytes));
    EXPECT_EQ(readProfile(file, L"defaults", L"documentsPath"), L"C:\\M\x00FCller\\");

    // A second path gives the same ü value a file with no encoding yet, and there it stays ANSI.
    // The two halves differ only in what the file held before.
    const UnicodeString ansiFile = dir + L"ansi.ini";
    {
        TReadStringListFromIniFile ini(ansiFile, L"defaults", captureReport);
        EXPECT_TRUE(ini.writeValue(L"documentsPath", L"C:\\M\x00FCller\\"));
    }
    EXPECT_FALSE(startsWithUtf16Bom(readFileBytes(ansiFile)));
    EXPECT_EQ(readProfile(ansiFile, L"defaults", L"documentsPath"), L"C:\\M\x00FCller\\");
}

}  // namespace
