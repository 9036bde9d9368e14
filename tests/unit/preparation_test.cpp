// The preparation of a run, without a form: the CAD program's path from its
// registered open command, the field's default, where the folder dialog
// starts, the user's name.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "install/preparation.h"
#include "testSupport.h"
#include "userNameSeam.h"

namespace {

// ---- the registered open command -------------------------------------------

TEST(CadPathFromCommand, QuoteSurgery) {
    const std::wstring tail1000(1000, L'x');
    const struct {
        std::wstring command, expected;
    } rows[] = {
        {L"", L""},
        {L"\"", L""},
        {L"\"\"", L""},
        {L"\"C:\\a b\\icad.exe\" \"%1\"", L"C:\\a b\\icad.exe"},
        {L"\"C:\\a b\\icad.exe\"", L"C:\\a b\\icad.exe"},
        {L"\"C:\\icad.exe /p", L"C:\\icad.exe /p"},
        {L"C:\\icad.exe \"%1\"", L"C:\\icad.exe \"%1\""},
        {L" \"C:\\icad.exe\" \"%1\"", L" \"C:\\icad.exe\" \"%1\""},
        // From the closing quote on, 1000 characters go: the quote and 999.
        {L"\"C:\\icad.exe\"" + tail1000.substr(0, 999), L"C:\\icad.exe"},
        {L"\"C:\\icad.exe\"" + tail1000.substr(0, 998) + L"yz", L"C:\\icad.exe" L"z"},
        {L"\"C:\\icad.exe\"" + tail1000 + L"REST", L"C:\\icad.exe" L"xREST"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(narrow(cadPathFromCommand(row.command)), narrow(row.expected))
            << "command: " << narrow(row.command.substr(0, 40));
}

// ---- folders ---------------------------------------------------------------

TEST(DefaultInstallField, AdministratorsGetProgramFilesOthersAFolderBesideIt) {
    EXPECT_EQ(narrow(defaultInstallField(1, L"D:\\Program Files\\", L"bob")), "D:\\Program Files\\");
    EXPECT_EQ(narrow(defaultInstallField(0, L"D:\\Program Files\\", L"bob")), "D:\\Program Files_bob\\");
}

TEST(BrowseStartFolder, WalksUpToTheNearestExistingFolderOrFallsBack) {
    std::wstring root = freshTempDir(L"browse-start");  // with a trailing backslash
    ASSERT_TRUE(CreateDirectoryW((root + L"a").c_str(), nullptr));
    const std::wstring fallback = L"X:\\fallback\\";
    const struct {
        std::wstring field, expected;
    } rows[] = {
        {root + L"a", root + L"a"},
        {root + L"a\\", root + L"a\\"},
        {root + L"a\\b", root + L"a\\"},
        {root + L"a\\b\\c\\d\\", root + L"a\\"},
        {root + L"missing\\", root},
        {L"C:\\", L"C:\\"},
        {L"", fallback},
        {L"relative", fallback},
        {L"no\\such\\relative\\path", fallback},
        {L"Q:\\missing\\deeper\\", fallback},
    };
    for (const auto& row : rows)
        EXPECT_EQ(narrow(browseStartFolder(row.field, fallback)), narrow(row.expected)) << narrow(row.field);
    removeTree(root);
}

// ---- the user's name -------------------------------------------------------

BOOL WINAPI nameOf99(LPWSTR buffer, LPDWORD size) {
    lastSizeOffered = *size;
    std::wstring name(99, L'n');
    wcscpy(buffer, name.c_str());
    *size = 100;
    return TRUE;
}

BOOL WINAPI emptyName(LPWSTR buffer, LPDWORD size) {
    buffer[0] = L'\0';
    *size = 1;
    return TRUE;
}

TEST(LogonUserName, AskedWithA100UnitBufferWithAFallbackWhenNoNameComes) {
    EXPECT_EQ(logonUserName(), platformUserName());
    {
        UserNameSeam seam(nameOf99);
        EXPECT_EQ(logonUserName(), std::wstring(99, L'n'));
        EXPECT_EQ(lastSizeOffered, 100u);
    }
    {
        UserNameSeam seam(nameTooLong);
        EXPECT_EQ(logonUserName(), kFallbackUserName);
    }
    {
        UserNameSeam seam(emptyName);
        EXPECT_EQ(logonUserName(), kFallbackUserName);
    }
}

}  // namespace
