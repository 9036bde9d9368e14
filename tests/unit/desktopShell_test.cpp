// Programs that the user asks for start with the user's rights, not with an
// elevated setup program's. Wine's token is always an elevated
// administrator's and no Explorer stands behind its desktop window, so the
// token, the desktop shell and the two ways of starting are played; what is
// checked is which way each kind of process takes, and with what.
#include <gtest/gtest.h>
#include <windows.h>
#include <exdisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "app/commandLine.h"
#include "app/unattended.h"
#include "lang/catalogue.h"
#include "install/installRun.h"
#include "install/iniSectionWriter.h"
#include "lang/languageTables.h"
#include "system/Browser.h"
#include "system/shellFolders.h"
#include "system/desktopShell.h"
#include "system/elevation.h"
#include "vcl/Dialogs.hpp"
#include "wizard/contactLinks.h"
#include "playedSeam.h"
#include "testSupport.h"

namespace {

struct Played {
    bool elevated = false;
    bool system = false;
    DesktopShellRights shell = DesktopShellRights::limited;
    DesktopAccount account = DesktopAccount::same;
    int accountAsked = 0;
    bool shellTakes = true;
    std::vector<std::wstring> starts;  // "shell <file> | <parameters> | <folder> | <show>" or "direct <app>"
};
Played played;

bool playedElevated() { return played.elevated; }
bool playedSystem() { return played.system; }
DesktopShellRights playedShellRights() { return played.shell; }
DesktopAccount playedShellAccount() {
    ++played.accountAsked;
    return played.account;
}
bool playedShellStart(const UnicodeString& file, const UnicodeString& parameters, const UnicodeString& folder,
                      int show) {
    played.starts.push_back(L"shell " + std::wstring(file) + L" | " + std::wstring(parameters) + L" | " +
                            std::wstring(folder) + L" | " + std::to_wstring(show));
    return played.shellTakes;
}
int playedDirectStart(UnicodeString appName, UnicodeString, UnicodeString, int, bool) {
    played.starts.push_back(L"direct " + std::wstring(appName));
    return 0;
}

std::wstring shellRoot;
UnicodeString shellFolder(int csidl) { return shellRoot + L"shell-" + std::to_wstring(csidl) + L"\\"; }

const DesktopShellApi kPlayedShell = {
    .localSystem = playedSystem,
    .shellRights = playedShellRights,
    .shellStart = playedShellStart,
    .directStart = playedDirectStart,
    .shellAccount = playedShellAccount,
};

class DesktopShell : public ::testing::Test {
protected:
    void SetUp() override { played = Played{}; }
    PlayedSeam<DesktopShellApi> seam_{desktopShellApi, kPlayedShell};
    PlayedSeam<bool (*)()> elevation_{processElevatedQuery, playedElevated};
};

const std::wstring kProduct = L"C:\\Tools\\Pelko IT Solutions LTD\\Arvex\\Arvex.exe";

TEST_F(DesktopShell, EachKindOfProcessStartsTheProductItsOwnWay) {
    using R = DesktopShellRights;
    const struct {
        const char* what;
        bool elevated, system;
        R shell;
        bool shellTakes;
        UserStart route;
        UserStartResult result;
        std::vector<std::wstring> starts;
    } rows[] = {
        {"not elevated (and every XP run)", false, false, R::limited, true, UserStart::direct,
         UserStartResult::started, {L"direct " + kProduct}},
        {"not elevated, no desktop shell", false, false, R::none, true, UserStart::direct, UserStartResult::started,
         {L"direct " + kProduct}},
        {"elevated, the user's Explorer", true, false, R::limited, true, UserStart::desktopShell,
         UserStartResult::started, {L"shell " + kProduct + L" |  | C:\\Tools\\Pelko IT Solutions LTD\\Arvex | 1"}},
        {"elevated, Explorer refuses", true, false, R::limited, false, UserStart::desktopShell,
         UserStartResult::failed, {L"shell " + kProduct + L" |  | C:\\Tools\\Pelko IT Solutions LTD\\Arvex | 1"}},
        {"elevated, Explorer elevated too (no user account control)", true, false, R::elevated, true,
         UserStart::direct, UserStartResult::started, {L"direct " + kProduct}},
        {"SYSTEM", true, true, R::limited, true, UserStart::none, UserStartResult::skipped, {}},
        {"elevated, no desktop shell", true, false, R::none, true, UserStart::none, UserStartResult::skipped, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        played = Played{};
        played.elevated = row.elevated;
        played.system = row.system;
        played.shell = row.shell;
        played.shellTakes = row.shellTakes;
        EXPECT_EQ(userStartRoute(), row.route);
        EXPECT_EQ(startUserProgram(kProduct), row.result);
        EXPECT_EQ(played.starts, row.starts);
    }
}

// The contact links of an elevated wizard: the shell gets the web address
// itself, whatever the browser command says (its "%1" included), and the
// mail link as it is; the web link looks nothing up and shows no box; as
// SYSTEM nothing starts.
TEST_F(DesktopShell, TheContactLinksOfAnElevatedWizardHandTheAddressToTheShell) {
    played.elevated = true;
    startBrowser(L"\"C:\\Program Files\\Browser\\browser.exe\" -new-window", L"https://example.test/a");
    startBrowser(L"C:\\Program Files\\Web\\web.EXE %1", L"https://example.test/d");
    openSupportMail();
    std::vector<std::wstring> boxes;
    messageDlgHook = [&boxes](const UnicodeString& text, TMsgDlgType, TMsgDlgButtons) {
        boxes.push_back(text);
        return static_cast<int>(mrOk);
    };
    openWebSite();
    messageDlgHook = nullptr;
    const std::wstring mail = std::wstring(L"mailto:") + supportMailAddress + L"?subject=" + supportMailSubject;
    EXPECT_EQ(played.starts, (std::vector<std::wstring>{
                                 L"shell https://example.test/a |  |  | 5",
                                 L"shell https://example.test/d |  |  | 5",
                                 L"shell " + mail + L" |  |  | 5",
                                 L"shell " + std::wstring(webSiteAddress) + L" |  |  | 5",
                             }));
    EXPECT_TRUE(boxes.empty());

    played = Played{};
    played.elevated = true;
    played.system = true;
    startBrowser(L"\"C:\\browser.exe\"", L"https://example.test/");
    openSupportMail();
    EXPECT_TRUE(played.starts.empty());
}

// /LAUNCH after an unattended installation: as SYSTEM it is logged and
// skipped (the installation's code stands); elevated with a desktop shell
// the product starts through it; without elevation directly, as always.
TEST_F(DesktopShell, LaunchAfterAnUnattendedRunFollowsTheSameWay) {
    fillStringResFor(0x0409);
    const std::wstring root = freshTempDir(L"launch");
    shellRoot = root;
    PlayedSeam<SpecialFolderFn> folders(installSpecialFolder, shellFolder);
    for (int csidl : {CSIDL_PERSONAL, CSIDL_PROGRAMS, CSIDL_DESKTOP})
        CreateDirectoryW(std::wstring(shellFolder(csidl)).c_str(), nullptr);
    const struct {
        const char* what;
        bool elevated, system;
        const char* logged;
        bool shell, direct;
    } rows[] = {
        {"SYSTEM", true, true, "no desktop shell to start it as the user (SYSTEM, or no Explorer)", false, false},
        {"elevated", true, false, "starting ", true, false},
        {"not elevated", false, false, "starting ", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        played = Played{};
        played.elevated = row.elevated;
        played.system = row.system;
        const std::wstring field = root + L"target", logPath = root + L"launch.log";
        std::vector<UnicodeString> words = {L"/S", L"/LAUNCH", L"/CURRENTUSER", L"/NODESKTOPICON", L"/NOSTARTMENU",
                                            L"/DIR=" + field};
        const CommandLine command = parseCommandLine(words);
        TLogFile log;
        ASSERT_TRUE(log.start(logPath, false));
        EXPECT_EQ(installUnattended(command, 0, log), 0);
        const std::string logged = readFileBytes(logPath);
        EXPECT_NE(logged.find(row.logged), std::string::npos) << logged;
        const std::wstring product = field + L"\\Pelko IT Solutions LTD\\Arvex\\Arvex.exe";
        std::vector<std::wstring> expected;
        if (row.shell) expected.push_back(L"shell " + product + L" |  | " + field + L"\\Pelko IT Solutions LTD\\Arvex | 1");
        if (row.direct) expected.push_back(L"direct " + product);
        EXPECT_EQ(played.starts, expected);
        removeTree(field);
    }
    removeTree(root);
}

// Unattended with administrator rights as another account than the
// desktop's user: /CURRENTUSER installs nothing and ends with 12, saying why
// (its folders would be the other account's); without it the run installs
// for all users, whatever the default would have been. Only /CURRENTUSER
// asks whose desktop it is (finding the shell may start Explorer's window
// list where no window runs).
TEST_F(DesktopShell, AsAnotherAccountAnUnattendedRunInstallsForAllUsersOnly) {
    fillStringResFor(0x0409);
    const std::wstring root = freshTempDir(L"other-account");
    shellRoot = root;
    PlayedSeam<SpecialFolderFn> folders(installSpecialFolder, shellFolder);
    for (int csidl : {CSIDL_PERSONAL, CSIDL_PROGRAMS, CSIDL_DESKTOP, CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_PROGRAMS,
                      CSIDL_COMMON_DESKTOPDIRECTORY})
        CreateDirectoryW(std::wstring(shellFolder(csidl)).c_str(), nullptr);
    const struct {
        const char* what;
        DesktopAccount account;
        const wchar_t* choice;
        int code;
        const char* logged;
        int documents;  // where the documents went; 0: nowhere
    } rows[] = {
        {"another account, /CURRENTUSER", DesktopAccount::other, L"/CURRENTUSER", 12,
         "/CURRENTUSER: this process runs as another account than the desktop's user: nothing is installed", 0},
        {"unreadable, /CURRENTUSER", DesktopAccount::unreadable, L"/CURRENTUSER", 12,
         "/CURRENTUSER: this process runs as another account than the desktop's user: nothing is installed", 0},
        {"another account, no choice", DesktopAccount::other, L"", 0, "options: all users", CSIDL_COMMON_DOCUMENTS},
        {"the desktop's user, /CURRENTUSER", DesktopAccount::same, L"/CURRENTUSER", 0, "options: current user",
         CSIDL_PERSONAL},
        {"no desktop shell (SYSTEM), /CURRENTUSER", DesktopAccount::none, L"/CURRENTUSER", 0, "options: current user",
         CSIDL_PERSONAL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        played = Played{};
        played.elevated = true;
        played.account = row.account;
        const std::wstring field = root + L"target", logPath = root + L"other.log";
        std::vector<UnicodeString> words = {L"/S", L"/NODESKTOPICON", L"/NOSTARTMENU", L"/DIR=" + field};
        if (*row.choice) words.push_back(row.choice);
        TLogFile log;
        ASSERT_TRUE(log.start(logPath, false));
        EXPECT_EQ(installUnattended(parseCommandLine(words), 1, log), row.code);
        const std::string logged = readFileBytes(logPath);
        EXPECT_NE(logged.find(row.logged), std::string::npos) << logged;
        EXPECT_EQ(logged.find(narrow(stringRes[msgAllUsersOnly])) != std::string::npos, row.code == 12) << logged;
        EXPECT_EQ(played.accountAsked, *row.choice ? 1 : 0);
        for (int csidl : {CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS}) {
            const std::wstring documents = std::wstring(shellFolder(csidl)) + L"Pelko IT Solutions LTD";
            EXPECT_EQ(GetFileAttributesW(documents.c_str()) != INVALID_FILE_ATTRIBUTES, csidl == row.documents)
                << csidl;
            removeTree(documents);
        }
        EXPECT_EQ(GetFileAttributesW(field.c_str()) != INVALID_FILE_ATTRIBUTES, row.code == 0);
        removeTree(field);
    }
    removeTree(root);
}

}  // namespace

// The two identifiers that the program defines itself, in place of the
// platform's library of them: a digit wrong and an elevated run never finds
// the desktop's shell; the other tests play the shell through its seams, so
// only this comparison would show it.
TEST(DesktopShellIdentifiers, AreThePlatformsOwn) {
    EXPECT_TRUE(IsEqualGUID(kShellWindowsClass, CLSID_ShellWindows));
    EXPECT_TRUE(IsEqualGUID(kTopLevelBrowserService, SID_STopLevelBrowser));
}
