// The wizard's own rules, and its show handler and first step run on a form
// made in this process: the privilege value 0 cannot be reached through the
// program under Wine, whose token always says administrator, and the user
// name cannot be made to fail there.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "install/iniSectionWriter.h"
#include "lang/catalogue.h"
#include "lang/languageTables.h"
#include "system/desktopShell.h"
#include "system/shellFolders.h"
#include "playedSeam.h"
#include "userNameSeam.h"
#include "testSupport.h"
#include "vcl/SysUtils.hpp"
#include "wizard/mainDlg.h"

// The form's controls, which only the wizard's own code reaches.
struct TmainDlgControls {
    explicit TmainDlgControls(TmainDlg& f)
        : edProgramPath(f.edProgramPath), edCADPath(f.edCADPath), cbAgree(f.cbAgree), btnOK(f.btnOK),
          btnBack(f.btnBack), cbInstallForAllUsers(f.cbInstallForAllUsers), cbStartProgAfterInstall(f.cbStartProgAfterInstall),
          btnGetInstallFolder(f.btnGetInstallFolder), Memo2(f.Memo2), StatusBar1(f.StatusBar1), form(f) {}
    TEdit* edProgramPath;
    TEdit* edCADPath;
    TCheckBox* cbAgree;
    TBitBtn* btnOK;
    TBitBtn* btnBack;
    TCheckBox* cbInstallForAllUsers;
    TCheckBox* cbStartProgAfterInstall;
    TButton* btnGetInstallFolder;
    TMemo* Memo2;
    TStatusBar* StatusBar1;
    TmainDlg& form;
    InstallRequest request() { return form.installRequest(); }
};

namespace {

TmainDlgControls controls(TmainDlg& form) { return TmainDlgControls(form); }

// ---- the form's show handler and first step, per privilege value ----------

class WizardForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fillStringRes(); }
};

// ---- the form's show handler and first step, per privilege value ----------

TEST_F(WizardForm, PrivilegeZeroDefaultsBesideProgramFilesWithoutTheAllUsersOption) {
    TmainDlg form;
    form.privileges = 0;
    form.FormShow(&form);
    std::wstring expected = ExcludeTrailingPathDelimiter(getProgramFilesFolder()) + L"_" + platformUserName() + L"\\";
    EXPECT_EQ(narrow(controls(form).edProgramPath->Text()), narrow(expected));
    EXPECT_EQ(narrow(form.installDir), narrow(expected + L"Pelko IT Solutions LTD\\Arvex\\"));
    EXPECT_FALSE(controls(form).cbInstallForAllUsers->Checked());

    // That folder does not exist yet; the volume it goes on has room: no box.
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

namespace account {
DesktopAccount played = DesktopAccount::same;
int asked = 0;
DesktopAccount playedAccount() {
    ++asked;
    return played;
}
}  // namespace account

// With administrator rights as another account than the desktop's user (an
// administrator's credentials "over the shoulder", Windows 11's
// administrator protection, or an account that cannot be read), "install for
// all users" stays checked and cannot be unchecked, and the log pane says
// why; the desktop's own user, a session without a desktop shell and a run
// without those rights keep the option as it was.
TEST_F(WizardForm, AsAnotherAccountThanTheDesktopsUserOnlyAllUsersIsOffered) {
    PlayedSeam<DesktopShellApi> shell(desktopShellApi);
    desktopShellApi.shellAccount = account::playedAccount;
    const struct {
        const char* what;
        int privileges;
        DesktopAccount account;
        bool onlyAllUsers;
    } rows[] = {
        {"another account", 1, DesktopAccount::other, true},
        {"an account that cannot be read", 1, DesktopAccount::unreadable, true},
        {"the desktop's user", 1, DesktopAccount::same, false},
        {"no desktop shell", 1, DesktopAccount::none, false},
        {"another account, no administrator rights", 0, DesktopAccount::other, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        account::played = row.account;
        TmainDlg form;
        form.privileges = row.privileges;
        form.FormShow(&form);
        controls(form).cbAgree->SetChecked(true);
        form.btnOKClick(controls(form).btnOK);
        ASSERT_EQ(form.step, 2);
        EXPECT_EQ(controls(form).cbInstallForAllUsers->Checked(), row.privileges == 1);
        EXPECT_EQ(controls(form).cbInstallForAllUsers->Enabled(), row.privileges == 1 && !row.onlyAllUsers);
        EXPECT_EQ(std::wstring(controls(form).Memo2->Text()),
                  row.onlyAllUsers ? std::wstring(stringRes[msgAllUsersOnly]) : std::wstring());
        // Unchecked by any means, the request is still for all users.
        controls(form).cbInstallForAllUsers->SetChecked(false);
        EXPECT_EQ(controls(form).request().allUsersAsked, row.onlyAllUsers);
    }
}

// Finding the desktop's shell may take a call into Explorer's process: the
// licence page comes up without it, and the options page asks once.
TEST_F(WizardForm, TheDesktopsAccountIsAskedOnceWhenTheOptionsPageFirstShows) {
    PlayedSeam<DesktopShellApi> shell(desktopShellApi);
    desktopShellApi.shellAccount = account::playedAccount;
    account::played = DesktopAccount::other;
    account::asked = 0;
    TmainDlg form;
    form.privileges = 1;
    form.FormShow(&form);
    EXPECT_EQ(account::asked, 0);
    controls(form).cbAgree->SetChecked(true);
    form.btnOKClick(controls(form).btnOK);
    ASSERT_EQ(form.step, 2);
    EXPECT_EQ(account::asked, 1);
    EXPECT_FALSE(controls(form).cbInstallForAllUsers->Enabled());
    form.btnBackClick(controls(form).btnBack);
    form.btnOKClick(controls(form).btnOK);
    ASSERT_EQ(form.step, 2);
    EXPECT_EQ(account::asked, 1);
    EXPECT_FALSE(controls(form).cbInstallForAllUsers->Enabled());
    EXPECT_EQ(std::wstring(controls(form).Memo2->Text()), std::wstring(stringRes[msgAllUsersOnly]));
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

// The boxes a handler shows, answered OK without opening.
namespace boxes {
std::vector<std::wstring> shown;
int record(const UnicodeString& message, TMsgDlgType, TMsgDlgButtons) {
    shown.push_back(message);
    return mrOk;
}
}  // namespace boxes

struct BoxSeam {
    BoxSeam() {
        boxes::shown.clear();
        messageDlgHook = boxes::record;
    }
    ~BoxSeam() { messageDlgHook = nullptr; }
};

// The platform's answer for a folder that does not exist is a failure; the
// existing ones are on a nearly full drive.
double nearlyFullDrive(UnicodeString path) { return DirectoryExists(path) ? 5.0 : -1.0; }

// A user without administrator rights whose default folder (beside program
// files, not made yet) is on a nearly full drive: "continue" lets it pass as
// it always did, so that the options page, where another folder can be
// chosen, is reached; "install" asks the nearest existing folder and refuses.
TEST_F(WizardForm, ANearlyFullDriveOfTheDefaultFolderStillReachesTheOptionsPage) {
    PlayedSeam<PreparationPlatform> seam(preparationPlatform);
    preparationPlatform.getFreeDiskSpaceMB = nearlyFullDrive;
    BoxSeam boxSeam;
    TmainDlg form;
    form.privileges = 0;
    form.FormShow(&form);
    ASSERT_FALSE(DirectoryExists(controls(form).edProgramPath->Text()));
    controls(form).cbAgree->SetChecked(true);
    form.btnOKClick(controls(form).btnOK);
    EXPECT_EQ(form.step, 2);
    EXPECT_TRUE(boxes::shown.empty()) << narrow(boxes::shown.empty() ? L"" : boxes::shown[0]);

    form.btnOKClick(controls(form).btnOK);
    EXPECT_EQ(form.step, 2);
    ASSERT_EQ(boxes::shown.size(), 1u);
    EXPECT_EQ(narrow(boxes::shown[0]), narrow(stringRes[msgNotEnoughDiskSpace] + L"5.00"));
}

// ---- the log pane while the run goes on ------------------------------------

// Every look at the pane's clock is 250 ms later: a slow PC, on which each
// step of the run takes that long.
namespace slowClock {
DWORD now = 0;
DWORD WINAPI tick() { return now += 250; }
}  // namespace slowClock

// Looks at the form each time the run logs a line, before its next step:
// the pane holds every line so far and has painted them, and the status bar
// says that the installation runs.
struct PaneWatch : InstallReporter {
    TMemo* pane = nullptr;
    TStatusBar* status = nullptr;
    std::wstring expected;
    int lines = 0;
    void clearLog() override {}
    void logLine(const UnicodeString& line) override {
        ++lines;
        expected += line + L"\r\n";
        SCOPED_TRACE(narrow(line));
        EXPECT_EQ(narrow(pane->Text()), narrow(expected));
        EXPECT_FALSE(GetUpdateRect(pane->Handle(), nullptr, FALSE)) << "not painted yet";
        EXPECT_EQ(narrow(status->Text()), narrow(stringRes[msgInstallationRunning]));
        EXPECT_FALSE(GetUpdateRect(status->Handle(), nullptr, FALSE)) << "status not painted yet";
    }
    void error(const UnicodeString&) override {}
    void summary(const UnicodeString&) override {}
};

// The shell's folders of the run, each a folder of its own below the test's.
namespace paneShell {
std::wstring root;
UnicodeString folder(int csidl) {
    std::wstring path = root + L"shell-" + std::to_wstring(csidl) + L"\\";
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}
}  // namespace paneShell

TEST_F(WizardForm, ThePaneShowsEachLineBeforeTheRunsNextStep) {
    const std::wstring root = freshTempDir(L"pane-run");
    writeFileBytes(root + L"icad.exe", "x");
    paneShell::root = root;
    PlayedSeam<SpecialFolderFn> folders(installSpecialFolder, paneShell::folder);
    PlayedSeam<decltype(memoClock)> clock(memoClock, slowClock::tick);
    BoxSeam boxSeam;
    {
        TmainDlg form;
        form.privileges = 1;
        form.FormShow(&form);
        ShowWindow(form.Handle(), SW_SHOW);
        controls(form).cbAgree->SetChecked(true);
        form.btnOKClick(controls(form).btnOK);
        ASSERT_EQ(form.step, 2);
        ASSERT_TRUE(IsWindowVisible(controls(form).Memo2->Handle()));
        controls(form).edProgramPath->SetText(root + L"programs");
        controls(form).edCADPath->SetText(root + L"icad.exe");
        PaneWatch watch;
        watch.pane = controls(form).Memo2;
        watch.status = controls(form).StatusBar1;
        form.logCopy = &watch;
        const InstallRequest request = controls(form).request();
        EXPECT_TRUE(form.installProgram(request, installFoldersFor(request)));
        EXPECT_EQ(watch.lines, 20);
        // The summary box stands over a finished run.
        EXPECT_EQ(narrow(controls(form).StatusBar1->Text()), "");
        ASSERT_EQ(boxes::shown.size(), 1u);
        EXPECT_EQ(narrow(boxes::shown[0]), narrow(stringRes[msgInstalledSuccessfully]));
    }
    removeTree(root);
}

// ---- a typed folder in the folder dialog -----------------------------------

// Plays the user of a folder dialog that validates typed text, as Windows'
// does: each text is typed and confirmed with OK; the dialog closes when the
// wizard's handler answers 0, else the next text is tried, and after the
// last one the user cancels.
namespace folderDialog {
std::vector<std::wstring> typed;
std::vector<int> answers;
UINT flags = 0;
PIDLIST_ABSOLUTE WINAPI browse(LPBROWSEINFOW info) {
    flags = info->ulFlags;
    for (const std::wstring& text : typed) {
        int answer = info->lpfn(nullptr, BFFM_VALIDATEFAILEDW, reinterpret_cast<LPARAM>(text.c_str()), info->lParam);
        answers.push_back(answer);
        if (answer == 0) return nullptr;  // closed after a failed validation: no item
    }
    return nullptr;
}
}  // namespace folderDialog

struct FolderDialogSeam : PlayedSeam<decltype(browseForFolder)> {
    FolderDialogSeam() : PlayedSeam(browseForFolder, folderDialog::browse) {}
};

TEST_F(WizardForm, AFullPathTypedIntoTheFolderDialogIsTakenAnythingElseKeepsItOpen) {
    const std::wstring before = L"C:\\before\\";
    const struct {
        const char* name;
        std::vector<std::wstring> typed;
        std::vector<int> answers;  // 0 closes the dialog
        std::wstring field;
    } rows[] = {
        {"a new folder on a drive", {L"D:\\new"}, {0}, L"D:\\new\\"},
        {"refused until a full path comes", {L"new", L"Program Files\\x", L"D:new", L"D:\\new\\"}, {1, 1, 1, 0},
         L"D:\\new\\"},
        {"a share, blanks around it", {L"  \\\\server\\share\\x  "}, {0}, L"\\\\server\\share\\x\\"},
        {"refused, then cancelled", {L"new"}, {1}, before},
        {"cancelled", {}, {}, before},
    };
    FolderDialogSeam seam;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        folderDialog::typed = row.typed;
        folderDialog::answers.clear();
        TmainDlg form;
        controls(form).edProgramPath->SetText(before);
        form.btnGetInstallFolderClick(controls(form).btnGetInstallFolder);
        EXPECT_EQ(folderDialog::answers, row.answers);
        EXPECT_EQ(narrow(controls(form).edProgramPath->Text()), narrow(row.field));
        EXPECT_EQ(folderDialog::flags & (BIF_EDITBOX | BIF_VALIDATE), UINT(BIF_EDITBOX | BIF_VALIDATE));
    }
}
