// The wizard's own rules, and its show handler and first step run on a form
// made in this process: the privilege value 0 cannot be reached through the
// program under Wine, whose token always says administrator, and the user
// name cannot be made to fail there.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "lang/languageTables.h"
#include "system/Helper.h"
#include "testSupport.h"
#include "vcl/SysUtils.hpp"
#include "wizard/mainDlgSrc.h"

// The form's controls, which only the wizard's own code reaches.
struct TmainDlgControls {
    explicit TmainDlgControls(TmainDlg& f)
        : edProgramPath(f.edProgramPath), edCADPath(f.edCADPath), cbAgree(f.cbAgree), btnOK(f.btnOK),
          cbInstallForAllUsers(f.cbInstallForAllUsers), cbStartProgAfterInstall(f.cbStartProgAfterInstall) {}
    TEdit* edProgramPath;
    TEdit* edCADPath;
    TCheckBox* cbAgree;
    TBitBtn* btnOK;
    TCheckBox* cbInstallForAllUsers;
    TCheckBox* cbStartProgAfterInstall;
};

namespace {

TmainDlgControls controls(TmainDlg& form) { return TmainDlgControls(form); }

std::string narrow(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring platformUserName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    GetUserNameW(name, &size);
    return name;
}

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

TEST(InstallFolder, CompanyAndProductBelowTheFieldWithOneBackslashEach) {
    EXPECT_EQ(narrow(installFolderFor(L"D:\\Tools")), "D:\\Tools\\Pelko IT Solutions LTD\\Arvex\\");
    EXPECT_EQ(narrow(installFolderFor(L"D:\\Tools\\")), "D:\\Tools\\Pelko IT Solutions LTD\\Arvex\\");
    EXPECT_EQ(narrow(installFolderFor(L"D:\\")), "D:\\Pelko IT Solutions LTD\\Arvex\\");
    // An empty field: the two levels below the current drive's root.
    EXPECT_EQ(narrow(installFolderFor(L"")), "\\Pelko IT Solutions LTD\\Arvex\\");
}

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

struct UserNameSeam {
    explicit UserNameSeam(BOOL(WINAPI* fake)(LPWSTR, LPDWORD)) { wizardPlatform.getUserName = fake; }
    ~UserNameSeam() { wizardPlatform.getUserName = &GetUserNameW; }
};

DWORD lastSizeOffered = 0;

BOOL WINAPI nameTooLong(LPWSTR, LPDWORD size) {
    lastSizeOffered = *size;
    *size = 120;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}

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

// ---- the form's show handler and first step, per privilege value ----------

class WizardForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fillStringRes(); }
};

TEST_F(WizardForm, PrivilegeZeroDefaultsBesideProgramFilesWithoutTheAllUsersOption) {
    TmainDlg form;
    form.privileges = 0;
    form.FormShow(&form);
    std::wstring expected = ExcludeTrailingPathDelimiter(getProgramFilesFolder()) + L"_" + platformUserName() + L"\\";
    EXPECT_EQ(narrow(controls(form).edProgramPath->Text()), narrow(expected));
    EXPECT_EQ(narrow(form.installDir), narrow(expected + L"Pelko IT Solutions LTD\\Arvex\\"));
    EXPECT_FALSE(controls(form).cbInstallForAllUsers->Checked());

    // That folder does not exist, so its free space is unknown: no box.
    ASSERT_FALSE(DirectoryExists(expected));
    controls(form).cbAgree->SetChecked(true);
    form.btnOKClick(controls(form).btnOK);
    EXPECT_EQ(form.step, 2);
    EXPECT_FALSE(controls(form).cbInstallForAllUsers->Enabled());
    EXPECT_TRUE(controls(form).edProgramPath->Enabled());
    EXPECT_TRUE(controls(form).cbStartProgAfterInstall->Enabled());
}

TEST_F(WizardForm, PrivilegeOneDefaultsToProgramFilesWithTheAllUsersOptionOn) {
    TmainDlg form;
    form.privileges = 1;
    form.FormShow(&form);
    EXPECT_EQ(narrow(controls(form).edProgramPath->Text()), narrow(getProgramFilesFolder()));
    EXPECT_TRUE(controls(form).cbInstallForAllUsers->Checked());
    // Its enabled state waits for the options page.
    controls(form).cbInstallForAllUsers->SetEnabled(false);
    form.FormShow(&form);
    EXPECT_FALSE(controls(form).cbInstallForAllUsers->Enabled());

    // Program files exists with room to spare, so the check passes too.
    controls(form).cbAgree->SetChecked(true);
    form.btnOKClick(controls(form).btnOK);
    EXPECT_EQ(form.step, 2);
    EXPECT_TRUE(controls(form).cbInstallForAllUsers->Enabled());
    EXPECT_TRUE(controls(form).cbInstallForAllUsers->Checked());
}

TEST_F(WizardForm, WithoutAUserNameTheDefaultFolderUsesTheFallback) {
    UserNameSeam seam(nameTooLong);
    TmainDlg form;
    form.privileges = 0;
    form.FormShow(&form);
    EXPECT_EQ(narrow(controls(form).edProgramPath->Text()),
              narrow(ExcludeTrailingPathDelimiter(getProgramFilesFolder()) + L"_user\\"));
}

}  // namespace

// ---- where the CAD program's command is looked up --------------------------

namespace registry {
std::vector<std::wstring> reads;
std::wstring classesRoot, machine;
UnicodeString fake(HKEY root, UnicodeString key) {
    bool isClassesRoot = root == HKEY_CLASSES_ROOT;
    reads.push_back((isClassesRoot ? L"HKCR\\" : root == HKEY_LOCAL_MACHINE ? L"HKLM\\" : L"?\\") + key);
    return isClassesRoot ? classesRoot : machine;
}
}  // namespace registry

struct RegistrySeam {
    RegistrySeam() { wizardPlatform.readRegistryString = registry::fake; }
    ~RegistrySeam() { wizardPlatform.readRegistryString = &readRegistryString; }
};

TEST_F(WizardForm, TheCadCommandComesFromTheClassesRootElseFromTheMachinesClasses) {
    const std::wstring hkcr = L"HKCR\\progeCAD.Drawing\\shell\\open\\command";
    const std::wstring hklm = L"HKLM\\SOFTWARE\\Classes\\progeCAD.Drawing\\shell\\open\\command";
    const struct {
        const char* name;
        std::wstring classesRoot, machine, field;
        std::vector<std::wstring> reads;
    } rows[] = {
        {"classes root wins", L"\"C:\\root\\icad.exe\" \"%1\"", L"\"C:\\machine\\icad.exe\"", L"C:\\root\\icad.exe",
         {hkcr}},
        {"machine when the root has nothing", L"", L"\"C:\\machine\\icad.exe\" \"%1\"", L"C:\\machine\\icad.exe",
         {hkcr, hklm}},
        {"neither", L"", L"", L"", {hkcr, hklm}},
    };
    RegistrySeam seam;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        registry::reads.clear();
        registry::classesRoot = row.classesRoot;
        registry::machine = row.machine;
        TmainDlg form;
        form.findCADProgram();
        EXPECT_EQ(narrow(controls(form).edCADPath->Text()), narrow(row.field));
        EXPECT_EQ(registry::reads, row.reads);
    }
}
