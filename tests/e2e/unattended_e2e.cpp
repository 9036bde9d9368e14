// The unattended installation of the real program: switches, exit codes and
// the log file, read the way a deployment tool reads them, with every
// top-level window of the program watched during the run.
#include "installRunSupport.h"

#include <psapi.h>

#include "smallVolume.h"

using namespace inst;
using wiz::TempTree;

namespace {

const std::wstring kAlreadyRunningEn = L"the setup program is already running, please wait until it has finished !";
const std::wstring kAlreadyRunningDe = L"Das Setup Programm l\u00e4uft bereits, bitte warten Sie bis es beendet ist !";
std::wstring alreadyRunning() { return e2e::germanCatalogue() ? kAlreadyRunningDe : kAlreadyRunningEn; }

// A log file: UTF-8 with a byte order mark, each line "YYYY-MM-DD
// hh:mm:ss.mmm  text" ending in CR LF. The lines come back without their time
// stamps; a line that breaks the form fails the test.
std::vector<std::wstring> readLog(const std::wstring& path) {
    const std::string bytes = readFileBytes(path);
    std::vector<std::wstring> lines;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        ADD_FAILURE() << "no UTF-8 byte order mark in " << narrow(path);
        return lines;
    }
    const std::wstring text = widen(bytes.substr(3));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            ADD_FAILURE() << "last line without CR LF";
            break;
        }
        std::wstring line = text.substr(start, end - start);
        start = end + 2;
        // 2026-12-16 10:11:12.345, then two blanks.
        bool stamped = line.size() >= 25 && line[4] == L'-' && line[7] == L'-' && line[10] == L' ' &&
                       line[13] == L':' && line[16] == L':' && line[19] == L'.' && line.compare(23, 2, L"  ") == 0;
        EXPECT_TRUE(stamped) << narrow(line);
        EXPECT_EQ(line.find_first_of(L"\r\n"), std::wstring::npos);
        lines.push_back(stamped ? line.substr(25) : line);
    }
    return lines;
}

// A text as its log line holds it: each run of line breaks is one blank.
std::wstring oneLine(const std::wstring& text) {
    std::wstring out;
    bool inBreak = false;
    for (wchar_t c : text) {
        const bool lineBreak = c == L'\r' || c == L'\n';
        if (lineBreak && !inBreak) out += L' ';
        if (!lineBreak) out += c;
        inBreak = lineBreak;
    }
    return out;
}

// An argument of the elevated copy's line: quoted when it holds a blank.
std::wstring quotedIfBlank(const std::wstring& argument) {
    return argument.find(L' ') == std::wstring::npos ? argument : L"\"" + argument + L"\"";
}

bool hasLine(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool hasPrefix(const std::vector<std::wstring>& lines, const std::wstring& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& l) { return l.rfind(prefix, 0) == 0; });
}

std::string dump(const std::vector<std::wstring>& lines) {
    std::string out = "\n";
    for (const auto& l : lines) out += "  " + narrow(l) + "\n";
    return out;
}

struct Finished {
    std::optional<DWORD> code;
    // Top-level windows of the program (and of an elevated copy) seen while
    // it ran: their classes.
    std::vector<std::wstring> windows;
};

// Every process whose image is `exe`, except `excludePid`.
std::vector<DWORD> processesOf(const std::wstring& exe, DWORD excludePid) {
    std::vector<DWORD> found;
    DWORD ids[4096];
    DWORD bytes = 0;
    if (!EnumProcesses(ids, sizeof ids, &bytes)) return found;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        if (ids[i] == excludePid || ids[i] == 0) continue;
        HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ids[i]);
        if (!p) continue;
        wchar_t image[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameW(p, 0, image, &size) &&
            CompareStringOrdinal(image, -1, exe.c_str(), -1, TRUE) == CSTR_EQUAL)
            found.push_back(ids[i]);
        CloseHandle(p);
    }
    return found;
}

BOOL CALLBACK collectWindowsOf(HWND hwnd, LPARAM lp) {
    auto* state = reinterpret_cast<std::pair<std::vector<DWORD>*, std::vector<std::wstring>*>*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (std::find(state->first->begin(), state->first->end(), pid) != state->first->end())
        state->second->push_back(e2e::windowClass(hwnd));
    return TRUE;
}

// Starts the program, watches for top-level windows of it and of any other
// process of the same exe (the elevated copy) until it ends.
Finished runWatched(const e2e::LaunchOptions& o, DWORD timeoutMs = 120000) {
    Finished f;
    const std::wstring exe = o.exe.empty() ? e2e::programPath(!o.traceFile.empty()) : o.exe;
    // Another setup program that a test keeps open is not watched.
    const std::vector<DWORD> before = processesOf(exe, 0);
    auto app = App::launch(o);
    if (!app) return f;
    const DWORD start = GetTickCount();
    while (app->running() && GetTickCount() - start < timeoutMs) {
        std::vector<DWORD> pids;
        for (DWORD pid : processesOf(exe, 0))
            if (std::find(before.begin(), before.end(), pid) == before.end()) pids.push_back(pid);
        pids.push_back(app->pid());
        std::pair<std::vector<DWORD>*, std::vector<std::wstring>*> state{&pids, &f.windows};
        EnumWindows(collectWindowsOf, reinterpret_cast<LPARAM>(&state));
        Sleep(5);
    }
    f.code = app->waitForExit(1000);
    return f;
}

e2e::LaunchOptions silent(const std::wstring& exe, const std::wstring& rawArgs) {
    e2e::LaunchOptions o;
    o.exe = exe;
    o.rawArgs = rawArgs;
    return o;
}

class Unattended : public InstallTest {
protected:
    void SetUp() override {
        InstallTest::SetUp();
        logPath_ = tree_.path() + L"\\setup log.txt";
    }
    std::wstring logArg() const { return L"\"/LOG=" + logPath_ + L"\""; }
    // `exe /S "/DIR=field" "/LOG=..."`, watched until it ends.
    Finished installSilently(const std::wstring& exe, const std::wstring& field) const {
        return runWatched(silent(exe, L"/S \"/DIR=" + field + L"\" " + logArg()));
    }
    TempTree tree_{L"unattended"};
    std::wstring logPath_;
};

// The run's log from the build's description and the command line to the
// exit code. The test trees build with stand-in product files, which the
// first line must own up to.
void expectFramedLog(const std::vector<std::wstring>& lines, DWORD code) {
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind(L"arvexInst.exe ", 0), 0u) << dump(lines);
    EXPECT_NE(lines[0].find(L"stand-in product files"), std::wstring::npos) << dump(lines);
    EXPECT_EQ(lines[1].rfind(L"command line: ", 0), 0u) << dump(lines);
    EXPECT_EQ(lines.back(), L"exit code " + std::to_wstring(static_cast<int>(code))) << dump(lines);
}

TEST_F(Unattended, DefaultsAsElevatedAdministratorInstallForAllUsersWithoutAnyWindow) {
    const std::wstring installDir = wiz::installFolderBelow(wiz::shellFolder(CSIDL_PROGRAM_FILES));
    removeTree(installDir);
    // Without /LOG, an elevated run logs to a folder that only administrators
    // may write, never to the temp folder.
    const std::wstring logFolder = wiz::shellFolder(CSIDL_COMMON_APPDATA) + L"Pelko IT Solutions LTD";
    removeTree(logFolder);
    e2e::LaunchOptions o = silent(e2e::programPath(), L"/S");
    o.env = {{L"TEMP", tree_.path()}, {L"TMP", tree_.path()}};
    const Finished f = runWatched(o);
    ASSERT_TRUE(f.code);
    EXPECT_EQ(*f.code, 0u);
    EXPECT_TRUE(f.windows.empty()) << joined(f.windows);

    const RunFolders folders = runFolders(true);
    expectProductFiles(installDir, folders.documents);
    EXPECT_EQ(readFileBytes(installDir + L"arvex.ini"), settingsIni(true));
    expectProductLink(folders.desktopLink, installDir);
    expectProductLink(folders.startMenu + L"\\Arvex.lnk", installDir);
    expectUninstallerLink(folders.startMenu + L"\\uninstall.lnk", installDir);
    expectRecord(installDir, folders);

    EXPECT_FALSE(exists(tree_.path() + L"\\arvexInst.log"));
    const auto lines = readLog(logFolder + L"\\Arvex\\Logs\\arvexInst.log");
    removeTree(logFolder);
    expectFramedLog(lines, 0);
    EXPECT_TRUE(hasLine(lines, L"elevation: already elevated, installing at once")) << dump(lines);
    EXPECT_TRUE(hasLine(lines, L"privilege value 1")) << dump(lines);
    for (const std::wstring& l : successLog(installDir, folders.documents))
        EXPECT_TRUE(hasLine(lines, l)) << narrow(l) << dump(lines);
    EXPECT_TRUE(hasLine(lines, L"box (information): " + runMsg(msgInstalledSuccessfully))) << dump(lines);
    removeTree(installDir);
}

// Without administrator rights, and in a limited token's /CURRENTUSER run
// (which installs in the first process where its folder needs no
// administrator), the default log stays in the user's own temp folder.
TEST_F(Unattended, WithoutAdministratorRightsTheDefaultLogIsInTheTempFolder) {
    const std::wstring logFolder = wiz::shellFolder(CSIDL_COMMON_APPDATA) + L"Pelko IT Solutions LTD";
    struct Row {
        const wchar_t* exe;
        const wchar_t* line;
    } rows[] = {{L"arvexInst-user", L"elevation: not an administrator, installing for the current user"},
                {L"arvexInst-limited", L"elevation: limited administrator token, /CURRENTUSER into a folder that it may "
                                       L"make: installing in this process, without the elevated copy"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(narrow(row.exe));
        removeTree(logFolder);
        const std::wstring log = tree_.path() + L"\\arvexInst.log";
        DeleteFileW(log.c_str());
        e2e::LaunchOptions o = silent(e2e::testProgramPath(row.exe),
                                      L"/S /CURRENTUSER /NOSTARTMENU \"/DIR=" + tree_.path() + L"\\per user\"");
        o.env = {{L"TEMP", tree_.path()}, {L"TMP", tree_.path()}};
        const Finished f = runWatched(o);
        ASSERT_TRUE(f.code);
        EXPECT_EQ(*f.code, 0u);
        const auto lines = readLog(log);
        EXPECT_TRUE(hasLine(lines, row.line)) << dump(lines);
        EXPECT_EQ(lines.back(), L"exit code 0") << dump(lines);
        EXPECT_FALSE(wiz::folderExists(logFolder));
        removeProductTraces();
    }
}

TEST_F(Unattended, SwitchesInAnyCaseReachTheFilesTheShortcutsAndTheRecord) {
    const std::wstring field = tree_.path() + L"\\CAD Tools";
    CreateDirectoryW((tree_.path() + L"\\progeCAD 2013").c_str(), nullptr);
    const std::wstring cad = tree_.file(L"progeCAD 2013\\icad.exe");
    const std::wstring args = L"-s /dir=\"" + field + L"\" /Cad=\"" + cad +
                              L"\" -CURRENTUSER /NoDesktopIcon /NOSTARTMENU " + logArg();
    const Finished f = runWatched(silent(e2e::programPath(), args));
    ASSERT_TRUE(f.code);
    EXPECT_EQ(*f.code, 0u);
    EXPECT_TRUE(f.windows.empty()) << joined(f.windows);

    const std::wstring installDir = wiz::installFolderBelow(field);
    const RunFolders folders = runFolders(false);
    expectProductFiles(installDir, folders.documents);
    EXPECT_EQ(readFileBytes(installDir + L"arvex.ini"), settingsIni(false));
    EXPECT_EQ(readFileBytes(folders.documents + L"arvex.ini"), documentsIni(ansi(cad)));
    EXPECT_FALSE(exists(folders.desktopLink));
    EXPECT_FALSE(exists(folders.startMenu + L"\\Arvex.lnk"));
    EXPECT_FALSE(exists(folders.startMenu + L"\\uninstall.lnk"));
    EXPECT_FALSE(exists(runFolders(true).desktopLink));
    EXPECT_FALSE(exists(runFolders(true).documents));
    expectRecord(installDir, folders);

    const auto lines = readLog(logPath_);
    expectFramedLog(lines, 0);
    EXPECT_TRUE(hasLine(lines, L"options: current user, no desktop icon, no start menu items")) << dump(lines);
}

// A log file that cannot be written stops nothing.
TEST_F(Unattended, AnUnwritableLogFileDoesNotStopTheInstallation) {
    const std::wstring field = tree_.path() + L"\\no log";
    const std::wstring args = L"/S \"/DIR=" + field + L"\" \"/LOG=" + tree_.path() + L"\\missing folder\\x.log\"";
    const Finished f = runWatched(silent(e2e::programPath(), args));
    ASSERT_TRUE(f.code);
    EXPECT_EQ(*f.code, 0u);
    EXPECT_TRUE(f.windows.empty()) << joined(f.windows);
    EXPECT_TRUE(exists(wiz::installFolderBelow(field) + L"unInstall.ini"));
    EXPECT_FALSE(wiz::folderExists(tree_.path() + L"\\missing folder"));
}

// A limited administrator token: the first process relaunches itself through
// "runas" with every switch, waits for the copy and ends with its code; the
// copy writes on in the first process's log, named by its identity. A value
// that ends in a backslash inside quotes stays one argument, so the switch
// behind it still counts.
TEST_F(Unattended, TheFirstRunWaitsForItsElevatedCopyAndEndsWithItsCode) {
    const std::wstring exe = e2e::testProgramPath(L"arvexInst-limited");
    const std::wstring good = tree_.path() + L"\\CAD Tools\\";
    // A file where the installation folder's company level must go.
    const std::wstring blocked = tree_.path() + L"\\blocked";
    CreateDirectoryW(blocked.c_str(), nullptr);
    tree_.file(L"blocked\\Pelko IT Solutions LTD");
    struct Row {
        std::wstring field;
        DWORD code;
    } rows[] = {{good, 0}, {blocked, 6}};
    for (const Row& row : rows) {
        SCOPED_TRACE(narrow(row.field));
        DeleteFileW(logPath_.c_str());
        const std::wstring args = L"/S \"/DIR=" + row.field + L"\" /NOSTARTMENU " + logArg();
        const Finished f = runWatched(silent(exe, args));
        ASSERT_TRUE(f.code);
        EXPECT_EQ(*f.code, row.code);
        EXPECT_TRUE(f.windows.empty()) << joined(f.windows);

        const auto lines = readLog(logPath_);
        expectFramedLog(lines, row.code);
        EXPECT_TRUE(hasPrefix(lines, L"elevation: limited administrator token, starting the elevated copy and "
                                     L"waiting for it: second /S " + quotedIfBlank(L"/DIR=" + row.field) + L" /NOSTARTMENU "
                                     L"\"/LOG=" + logPath_ + L"\" /LOGID=")) << dump(lines);
        EXPECT_TRUE(hasLine(lines, L"elevation: this is the elevated copy")) << dump(lines);
        EXPECT_TRUE(hasLine(lines, L"elevation: the elevated copy ended with " + std::to_wstring(row.code)))
            << dump(lines);
        // The copy's own exit line, then the first process's.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), L"exit code " + std::to_wstring(row.code)), 2);
        const std::wstring installDir = wiz::installFolderBelow(row.field);
        if (row.code == 0) {
            EXPECT_TRUE(exists(installDir + L"Arvex.exe"));
            EXPECT_TRUE(exists(installDir + L"support\\arvex.lin"));
            EXPECT_FALSE(exists(runFolders(true).startMenu + L"\\Arvex.lnk"));
            EXPECT_TRUE(exists(runFolders(true).desktopLink));
        } else {
            EXPECT_TRUE(hasLine(lines, L"box (error): " + runMsg(msgInstallFolderNotCreated))) << dump(lines);
            EXPECT_FALSE(exists(runFolders(true).documents));
        }
        removeProductTraces();
    }
}

// /CURRENTUSER from a limited administrator token into a folder that the
// token may make: no elevated copy (which could run as another account);
// the first process installs for the user with privilege value 0.
TEST_F(Unattended, CurrentUserFromALimitedTokenInstallsWithoutTheElevatedCopy) {
    const std::wstring field = tree_.path() + L"\\own folder";
    const std::wstring args = L"/S \"/DIR=" + field + L"\" /NOSTARTMENU /CURRENTUSER " + logArg();
    const Finished f = runWatched(silent(e2e::testProgramPath(L"arvexInst-limited"), args));
    ASSERT_TRUE(f.code);
    EXPECT_EQ(*f.code, 0u);
    EXPECT_TRUE(f.windows.empty()) << joined(f.windows);
    const auto lines = readLog(logPath_);
    expectFramedLog(lines, 0);
    EXPECT_TRUE(hasLine(lines, L"elevation: limited administrator token, /CURRENTUSER into a folder that it may "
                               L"make: installing in this process, without the elevated copy")) << dump(lines);
    EXPECT_TRUE(hasLine(lines, L"privilege value 0")) << dump(lines);
    EXPECT_FALSE(hasLine(lines, L"elevation: this is the elevated copy")) << dump(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"exit code 0"), 1);
    EXPECT_TRUE(hasLine(lines, L"options: current user, desktop icon, no start menu items")) << dump(lines);
    EXPECT_TRUE(exists(wiz::installFolderBelow(field) + L"Arvex.exe"));
    EXPECT_TRUE(exists(runFolders(false).desktopLink));
    removeProductTraces();
}

// The elevated copy handed a log name without the identity of a file that
// the first process made (that process could not make it: a file it may not
// replace), or with one that is not the file's: the copy never writes on in
// what the name holds, it starts a new log there as a first run would.
TEST_F(Unattended, TheCopyStartsANewLogWhereTheFileIsNotTheFirstRunsOwn) {
    const std::wstring field = tree_.path() + L"\\copy log";
    for (const wchar_t* identity : {L"", L" /LOGID=00000000-0000000000000000"}) {
        SCOPED_TRACE(narrow(identity));
        ASSERT_TRUE(writeFileBytes(logPath_, "[fonts]\r\nsomebody else's file\r\n"));
        const std::wstring args =
            L"second /S \"/DIR=" + field + L"\" /NODESKTOPICON /NOSTARTMENU " + logArg() + identity;
        const Finished f = runWatched(silent(e2e::programPath(), args));
        ASSERT_TRUE(f.code);
        EXPECT_EQ(*f.code, 0u);
        const std::string bytes = readFileBytes(logPath_);
        EXPECT_EQ(bytes.find("somebody else's file"), std::string::npos) << bytes;
        EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << bytes;
        const auto lines = readLog(logPath_);
        expectFramedLog(lines, 0);
        EXPECT_TRUE(hasLine(lines, L"elevation: this is the elevated copy")) << dump(lines);
        removeProductTraces();
    }
}

// A declined prompt ends the first run with the platform's code for it and
// installs nothing: there is nobody to ask again.
TEST_F(Unattended, ARefusedElevationEndsWith1223) {
    const std::wstring field = tree_.path() + L"\\refused";
    const Finished f = installSilently(e2e::testProgramPath(L"arvexInst-refused"), field);
    ASSERT_TRUE(f.code);
    EXPECT_EQ(*f.code, 1223u);
    EXPECT_TRUE(f.windows.empty()) << joined(f.windows);
    EXPECT_FALSE(wiz::folderExists(field));
    const auto lines = readLog(logPath_);
    expectFramedLog(lines, 1223);
    EXPECT_TRUE(hasLine(lines, L"elevation: the user refused the elevation")) << dump(lines);
    EXPECT_FALSE(hasPrefix(lines, L"privilege value")) << dump(lines);
}

// Wrong or missing words on the command line, and a watched program that
// runs: the code says it, the log holds what a box would have said, and no
// window ever opens.
TEST_F(Unattended, RefusalsEndWithTheirCodeAndNoWindow) {
    // A copy of the idle fixture named like the CAD program.
    CreateDirectoryW((tree_.path() + L"\\cad").c_str(), nullptr);
    const std::wstring icad = tree_.path() + L"\\cad\\icad.exe";
    ASSERT_TRUE(CopyFileW(e2e::fixturePath(L"idler").c_str(), icad.c_str(), FALSE));

    struct Row {
        std::wstring args;
        bool cadRunning;
        DWORD code;
        std::wstring logLine;  // a line the log must hold
    } rows[] = {
        {L"/S /FOO", false, 2, L"unknown command line switch : /FOO"},
        {L"/S /DIR", false, 2, L"unknown command line switch : /DIR"},
        {L"-silent /LAUNCH=yes", false, 2, L"unknown command line switch : /LAUNCH=yes"},
        {L"/VERYSILENT /?", false, 0, L""},
        {L"/s -HELP", false, 0, L""},
        {L"/S", true, 3, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(narrow(row.args));
        DeleteFileW(logPath_.c_str());
        PROCESS_INFORMATION pi{};
        if (row.cadRunning) {
            STARTUPINFOW si{};
            si.cb = sizeof si;
            std::wstring cmd = L"\"" + icad + L"\"";
            ASSERT_TRUE(CreateProcessW(icad.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
            CloseHandle(pi.hThread);
        }
        const Finished f = runWatched(silent(e2e::programPath(), row.args + L" " + logArg()));
        std::wstring image;
        if (row.cadRunning) {
            wchar_t device[MAX_PATH] = {};
            GetProcessImageFileNameW(pi.hProcess, device, MAX_PATH);
            image = device;
            TerminateProcess(pi.hProcess, 0);
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hProcess);
        }
        ASSERT_TRUE(f.code);
        EXPECT_EQ(*f.code, row.code);
        EXPECT_TRUE(f.windows.empty()) << joined(f.windows);
        const auto lines = readLog(logPath_);
        expectFramedLog(lines, row.code);
        if (!row.logLine.empty()) {
            EXPECT_TRUE(hasLine(lines, row.logLine)) << dump(lines);
        }
        if (row.code == 2 || row.code == 0) {
            EXPECT_TRUE(hasPrefix(lines, L"arvexInst.exe [/S] [/DIR=")) << dump(lines);
        }
        if (row.cadRunning) {
            EXPECT_TRUE(hasLine(lines, L"box (error): " + oneLine(runMsg(msgProgramRunningBefore) + image + runMsg(msgProgramRunningAfter)))) << dump(lines);
        }
        EXPECT_FALSE(hasPrefix(lines, L"privilege value")) << dump(lines);
    }
}

// A second setup program while one runs: an unattended one ends with 8 and
// no window, an interactive one shows the box and ends with -1. Once the
// first has ended, the next one installs.
TEST_F(Unattended, OnlyOneSetupProgramRunsTheInstallationAtATime) {
    e2e::LaunchOptions first;
    first.args = {L"second"};
    auto wizard = App::launch(first);
    ASSERT_TRUE(wizard && wizard->waitForWizard());

    const std::wstring field = tree_.path() + L"\\second copy";
    const Finished refused = installSilently(e2e::programPath(), field);
    ASSERT_TRUE(refused.code);
    EXPECT_EQ(*refused.code, 8u);
    EXPECT_TRUE(refused.windows.empty()) << joined(refused.windows);
    auto lines = readLog(logPath_);
    expectFramedLog(lines, 8);
    EXPECT_TRUE(hasLine(lines, L"box (error): " + alreadyRunning())) << dump(lines);
    EXPECT_FALSE(wiz::folderExists(field));

    e2e::LaunchOptions interactive;
    interactive.args = {L"second"};
    auto other = App::launch(interactive);
    ASSERT_TRUE(other);
    auto box = wiz::expectBox(*other, wiz::kError, alreadyRunning());
    ASSERT_TRUE(box);
    for (HWND w : other->windows()) EXPECT_NE(e2e::windowClass(w), L"TmainDlg") << "only the box";
    other->press(*box, wiz::kOK);
    EXPECT_EQ(other->waitForExit().value_or(0), static_cast<DWORD>(-1));

    // The first one installs, then ends; after it the next one may run.
    const std::wstring wizardField = tree_.path() + L"\\wizard";
    wiz::continueToOptions(*wizard);
    setBox(*wizard, L"cbStartProgAfterInstall", false);
    clickInstall(*wizard, wizardField, tree_.file(L"icad.exe"));
    auto summary = wiz::expectBox(*wizard, wiz::kInformation, runMsg(msgInstalledSuccessfully));
    ASSERT_TRUE(summary && wizard->press(*summary, wiz::kOK));
    wizard->click(L"btnOK");
    EXPECT_EQ(wizard->waitForExit().value_or(12345), 0u);
    EXPECT_TRUE(exists(wiz::installFolderBelow(wizardField) + L"Arvex.exe"));

    const Finished next = installSilently(e2e::programPath(), field);
    EXPECT_EQ(next.code.value_or(12345), 0u);
    EXPECT_TRUE(exists(wiz::installFolderBelow(field) + L"Arvex.exe"));
}

TEST_F(Unattended, ADamagedSetupFileEndsWithFiveAndWritesNothing) {
    const std::wstring field = tree_.path() + L"\\damaged";
    const Finished f = installSilently(e2e::testProgramPath(L"arvexInst-damaged"), field);
    ASSERT_TRUE(f.code);
    EXPECT_EQ(*f.code, 5u);
    EXPECT_TRUE(f.windows.empty()) << joined(f.windows);
    EXPECT_FALSE(wiz::folderExists(field));
    EXPECT_FALSE(wiz::folderExists(runFolders(true).documents));
    EXPECT_FALSE(exists(runFolders(true).desktopLink));
    const auto lines = readLog(logPath_);
    expectFramedLog(lines, 5);
    EXPECT_TRUE(hasLine(lines, runMsg(msgSetupFileDamaged))) << dump(lines);
    EXPECT_TRUE(hasLine(lines, L"box (error): " + runMsg(msgSetupFileDamaged))) << dump(lines);
    // A damaged setup file is no matter of rights.
    EXPECT_FALSE(hasLine(lines, L"box (error): " + runMsg(msgNotInstalled))) << dump(lines);
}

// A CAD registration whose value is not text (the wizard's registry layer
// raises an error box for it) counts as none without a window: logged, and
// the run installs. It used to end through abort with exit code 3.
TEST_F(Unattended, ACadRegistrationThatIsNotTextCountsAsNoneAndTheRunInstalls) {
    const wchar_t kClasses[] = L"progeCAD.Drawing";
    e2e::regDeleteTree(HKEY_CLASSES_ROOT, kClasses);
    ASSERT_TRUE(e2e::regSetDword(HKEY_CLASSES_ROOT, L"progeCAD.Drawing\\shell\\open\\command", L"", 1));
    const std::wstring field = tree_.path() + L"\\dword";
    const Finished f = installSilently(e2e::programPath(), field);
    e2e::regDeleteTree(HKEY_CLASSES_ROOT, kClasses);
    ASSERT_TRUE(f.code);
    EXPECT_EQ(*f.code, 0u);
    EXPECT_TRUE(f.windows.empty()) << joined(f.windows);
    const std::wstring installDir = wiz::installFolderBelow(field);
    expectProductFiles(installDir, runFolders(true).documents);
    EXPECT_EQ(readFileBytes(runFolders(true).documents + L"arvex.ini"), documentsIni(""));
    const auto lines = readLog(logPath_);
    expectFramedLog(lines, 0);
    EXPECT_TRUE(hasPrefix(lines, L"CAD program registration is not text (")) << dump(lines);
    EXPECT_TRUE(hasLine(lines, L"CAD program: ")) << dump(lines);
    EXPECT_TRUE(hasLine(lines, L"box (error): " + runMsg(msgCadProgramNotFound) + L" -> Yes (unattended: go on)")) << dump(lines);
}

// The wizard's free-space check decides the same without a window.
TEST_F(Unattended, TooLittleDiskSpaceEndsWithFourBeforeAnythingIsWritten) {
    wiz::SmallVolume volume;
    std::string error;
    if (!volume.mount(error)) GTEST_SKIP() << "no small volume: " << error;
    const std::wstring field = volume.windowsPath() + L"programs";
    const Finished f = installSilently(e2e::programPath(), field);
    ASSERT_TRUE(f.code);
    EXPECT_EQ(*f.code, 4u);
    EXPECT_TRUE(f.windows.empty()) << joined(f.windows);
    EXPECT_TRUE(listTree(volume.windowsPath()).empty()) << joined(listTree(volume.windowsPath()));
    EXPECT_FALSE(wiz::folderExists(runFolders(true).documents));
    const auto lines = readLog(logPath_);
    expectFramedLog(lines, 4);
    EXPECT_TRUE(hasPrefix(lines, L"box (error): " + runMsg(msgNotEnoughDiskSpace))) << dump(lines);
}

// Interactively /LOG writes the same log beside the wizard: the log pane's
// lines and the text of every box, the exit code last; /? and a bad switch
// show the usage in a box.
TEST_F(Unattended, TheWizardWritesItsLogAndShowsTheUsage) {
    e2e::LaunchOptions o;
    o.rawArgs = L"second " + logArg();
    auto app = App::launch(o);
    ASSERT_TRUE(app && app->waitForWizard());
    const std::wstring field = tree_.path() + L"\\interactive";
    wiz::continueToOptions(*app);
    setBox(*app, L"cbStartProgAfterInstall", false);
    clickInstall(*app, field, tree_.path() + L"\\no icad.exe");
    auto question = wiz::expectBox(*app, wiz::kError, runMsg(msgCadProgramNotFound), {wiz::kYes, wiz::kNo});
    ASSERT_TRUE(question && app->press(*question, wiz::kYes));
    auto summary = wiz::expectBox(*app, wiz::kInformation, runMsg(msgInstalledSuccessfully));
    ASSERT_TRUE(summary && app->press(*summary, wiz::kOK));
    app->click(L"btnOK");
    EXPECT_EQ(app->waitForExit().value_or(12345), 0u);
    const std::wstring installDir = wiz::installFolderBelow(field);
    const auto lines = readLog(logPath_);
    expectFramedLog(lines, 0);
    EXPECT_TRUE(hasLine(lines, L"wizard with privilege value 1")) << dump(lines);
    EXPECT_TRUE(hasLine(lines, L"box (error): " + runMsg(msgCadProgramNotFound))) << dump(lines);
    for (const std::wstring& l : successLog(installDir, runFolders(true).documents))
        EXPECT_TRUE(hasLine(lines, l)) << narrow(l) << dump(lines);
    EXPECT_TRUE(hasLine(lines, L"box (information): " + runMsg(msgInstalledSuccessfully))) << dump(lines);

    struct Row {
        const wchar_t* args;
        std::wstring title;
        DWORD code;
    } rows[] = {{L"/?", wiz::kInformation, 0}, {L"-Help", wiz::kInformation, 0}, {L"/BOGUS", wiz::kError, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(narrow(row.args));
        e2e::LaunchOptions u;
        u.rawArgs = row.args;
        auto usage = App::launch(u);
        ASSERT_TRUE(usage);
        auto box = usage->waitForMessageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->title, row.title);
        EXPECT_NE(box->text.find(L"arvexInst.exe [/S] [/DIR="), std::wstring::npos) << narrow(box->text);
        if (row.code == 2) {
            EXPECT_TRUE(box->text.rfind(L"unknown command line switch : /BOGUS", 0) == 0 ||
                        box->text.rfind(L"unbekannter Befehlszeilen Schalter : /BOGUS", 0) == 0)
                << narrow(box->text);
        }
        usage->press(*box, wiz::kOK);
        EXPECT_EQ(usage->waitForExit().value_or(12345), row.code);
    }
}

}  // namespace
