// The elevation probe, the relaunch through the shell, the elevated copy that
// an unattended run starts and waits for, and what that copy is handed.

#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "app/commandLine.h"
#include "app/startup.h"
#include "app/unattended.h"
#include "handleCount.h"
#include "lang/languageTables.h"
#include "system/elevation.h"
#include "system/networkPath.h"
#include "playedSeam.h"
#include "testSupport.h"
#include "traceCapture.h"
#include "vcl/Forms.hpp"
#include "vcl/System.hpp"

namespace probe {

namespace {

// GetHandleInformation fails on a closed handle. Null counts as not open, so a token that was
// never handed out passes the checks for leaks. Ask straight after the probe, since Windows may
// give the same value to a handle opened later.
bool handleIsOpen(HANDLE h) {
    DWORD flags = 0;
    return h && GetHandleInformation(h, &flags);
}

// ---- the probe, on scripted tokens ----------------------------------------

// What the scripted platform answers, and what it saw. Token handles are real
// event handles, so that the test can tell whether the probe closed them.
struct TokenScript {
    // When false, the probe gets no token at all, and the settings below cannot matter.
    bool opens = true;
    bool hasElevationType = true;
    // A TOKEN_ELEVATION_TYPE as a number: 1 is default, 2 is full, 3 is limited.
    DWORD elevationType = 0;
    bool membershipWorks = true;
    // The answer for the linked token. The rows that reach an answer set it opposite to
    // userIsAdmin, so a probe that asks the wrong function gets the wrong flag.
    BOOL member = FALSE;
    BOOL userIsAdmin = FALSE;

    // Both stay null until the probe asks for them, and keep their values after the probe has
    // closed them.
    HANDLE token = nullptr, linked = nullptr;
    HANDLE askedProcess = nullptr;
    DWORD askedAccess = 0;
    HANDLE membershipToken = nullptr;
    bool membershipSidIsAdministrators = false;
    int membershipCalls = 0, isUserAnAdminCalls = 0;
};
// The fakes are plain functions behind pointers and cannot carry state, so the script is shared
// here and has to be reset before each probe.
TokenScript script;

BOOL WINAPI fakeOpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
    script.askedProcess = process;
    script.askedAccess = access;
    if (!script.opens) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A real kernel object, so that the probe's CloseHandle works on it and its effect can be seen
    // afterwards.
    script.token = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    *token = script.token;
    return TRUE;
}

BOOL WINAPI fakeGetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD size,
                                    PDWORD returned) {
    // Answers only for the process token handed out above; a query on another handle fails.
    if (token != script.token) return FALSE;
    if (infoClass == TokenElevationType) {
        // A wrong buffer size is answered like a platform that does not know elevation types, so a
        // probe passing one would end up on the wrong path.
        if (!script.hasElevationType || size != sizeof(TOKEN_ELEVATION_TYPE)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *static_cast<TOKEN_ELEVATION_TYPE*>(info) = static_cast<TOKEN_ELEVATION_TYPE>(script.elevationType);
        *returned = size;
        return TRUE;
    }
    if (infoClass == TokenLinkedToken && size == sizeof(TOKEN_LINKED_TOKEN)) {
        // A second handle that the probe has to close as well. It is made only on request, so it
        // stays null in the rows that are not limited.
        script.linked = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        static_cast<TOKEN_LINKED_TOKEN*>(info)->LinkedToken = script.linked;
        *returned = size;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL WINAPI fakeCheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember) {
    ++script.membershipCalls;
    script.membershipToken = token;
    // Checked while the call runs, because the SID belongs to the probe and may be freed once it
    // returns.
    script.membershipSidIsAdministrators = IsValidSid(sid) && IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
    // On failure isMember is left unwritten, so the probe has to go by the return value.
    if (!script.membershipWorks) {
        SetLastError(ERROR_NO_IMPERSONATION_TOKEN);
        return FALSE;
    }
    *isMember = script.member;
    return TRUE;
}

BOOL WINAPI fakeIsUserAnAdmin() {
    // The count shows which way the probe went, even where both ways would give the same answer.
    ++script.isUserAnAdminCalls;
    return script.userIsAdmin;
}

// Puts the probe on scripted tokens. The four replaced functions share the one script, so a test
// sets its fields, calls the probe and then reads what was recorded.
class ScriptedTokens : public ::testing::Test {
protected:
    void SetUp() override {
        script = TokenScript();
        elevationApi.openProcessToken = fakeOpenProcessToken;
        elevationApi.getTokenInformation = fakeGetTokenInformation;
        elevationApi.checkTokenMembership = fakeCheckTokenMembership;
        elevationApi.isUserAnAdmin = fakeIsUserAnAdmin;
    }
    // Members are constructed before SetUp runs, so the seam is in place before the fakes are
    // assigned.
    PlayedSeam<ElevationApi> seam_{elevationApi};
};

// The trace lines are compared as whole strings and in order, so a change to the probe's wording
// or to the order of its steps has to be made here too.
const wchar_t* kStart = L"GetProcessElevation():start";
const wchar_t* kInfoTrue = L"GetProcessElevation():GetTokenInformation() returned true";
const wchar_t* kInfoFalse = L"GetProcessElevation():GetTokenInformation() returned false";
const wchar_t* kLimited = L"GetProcessElevation():pElevationType == TokenElevationTypeLimited";
const wchar_t* kNotLimited = L"GetProcessElevation():pElevationType() != TokenElevationTypeLimited";
const wchar_t* kMemberTrue = L"GetProcessElevation():CheckTokenMembership() is true, pIsAdmin=true";
const wchar_t* kMemberFalse = L"GetProcessElevation():CheckTokenMembership() is true, pIsAdmin=false";
const wchar_t* kAdminTrue = L"GetProcessElevation():IsUserAnAdmin() is true";
const wchar_t* kAdminFalse = L"GetProcessElevation():IsUserAnAdmin() is false";
const wchar_t* kReturnTrue = L"GetProcessElevation():return true";
const wchar_t* kReturnFalse = L"GetProcessElevation():return false";

// The caller's values before the call; "untouched" means these survive.
constexpr int kTypeBefore = 77;
// 55 is neither TRUE nor FALSE, and 77 is no elevation type, so a value the probe wrote cannot be
// mistaken for one it left alone.
constexpr int kFlagBefore = 55;

struct ProbeRow {
    const char* name;
    bool opens, hasType;
    DWORD type;
    bool membershipWorks;
    BOOL member, userIsAdmin;
    // result and flag are compared as true or false, typeAfter exactly. A flag of kFlagBefore
    // means that the probe must not have written it.
    int result, flag, typeAfter;
    std::vector<std::wstring> lines;
};

// A limited token leads to the membership test on its linked token, and any other type to
// IsUserAnAdmin. In both cases the flag tells whether the user is an administrator, and the result
// only that the probe got an answer. Without an elevation type the result follows the
// administrator answer too: "no admin" gives 0 there, but 1 for a default token.
TEST_F(ScriptedTokens, EveryPathOfTheProbe) {
    const ProbeRow rows[] = {
        {"token not opened", false, true, 3, true, TRUE, TRUE, 0, kFlagBefore, kTypeBefore,
         {kStart, L"GetProcessElevation():OpenProcessToken() returned false"}},
        {"limited, linked token is admin", true, true, 3, true, TRUE, FALSE, 1, TRUE, 3,
         {kStart, kInfoTrue, kLimited, kMemberTrue, kReturnTrue}},
        {"limited, linked token is no admin", true, true, 3, true, FALSE, TRUE, 1, FALSE, 3,
         {kStart, kInfoTrue, kLimited, kMemberFalse, kReturnTrue}},
        {"limited, membership test fails", true, true, 3, false, TRUE, TRUE, 0, kFlagBefore, 3,
         {kStart, kInfoTrue, kLimited, kReturnFalse}},
        {"default, admin", true, true, 1, true, FALSE, TRUE, 1, TRUE, 1,
         {kStart, kInfoTrue, kNotLimited, kAdminTrue, kReturnTrue}},
        {"default, no admin", true, true, 1, true, TRUE, FALSE, 1, FALSE, 1,
         {kStart, kInfoTrue, kNotLimited, kAdminFalse, kReturnTrue}},
        {"full (already elevated), admin", true, true, 2, true, FALSE, TRUE, 1, TRUE, 2,
         {kStart, kInfoTrue, kNotLimited, kAdminTrue, kReturnTrue}},
        {"full, no admin", true, true, 2, true, TRUE, FALSE, 1, FALSE, 2,
         {kStart, kInfoTrue, kNotLimited, kAdminFalse, kReturnTrue}},
        {"no elevation type, admin", true, false, 0, true, FALSE, TRUE, 1, TRUE, kTypeBefore,
         {kStart, kInfoFalse, kAdminTrue, kReturnTrue}},
        {"no elevation type, no admin", true, false, 0, true, TRUE, FALSE, 0, FALSE, kTypeBefore,
         {kStart, kInfoFalse, kAdminFalse, kReturnFalse}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh script for each row; otherwise call counts and old handle values would carry
        // over into the next one.
        script = TokenScript();
        script.opens = row.opens;
        script.hasElevationType = row.hasType;
        script.elevationType = row.type;
        script.membershipWorks = row.membershipWorks;
        script.member = row.member;
        script.userIsAdmin = row.userIsAdmin;

        TraceCapture trace;
        int type = kTypeBefore, flag = kFlagBefore;
        int result = GetProcessElevation(&type, &flag);

        // Any value other than zero counts as true, so the test does not tie the probe to 1.
        EXPECT_EQ(result != 0, row.result != 0);
        EXPECT_EQ(flag != 0, row.flag != 0);
        // The comparison as true or false would accept 1 for 55, so a flag that must survive is
        // compared exactly as well.
        if (row.flag == kFlagBefore) {
            EXPECT_EQ(flag, kFlagBefore);
        }
        EXPECT_EQ(type, row.typeAfter);
        EXPECT_EQ(trace.get(), row.lines) << narrow(trace.joined());

        EXPECT_EQ(script.askedProcess, GetCurrentProcess());
        EXPECT_EQ(script.askedAccess, DWORD(TOKEN_QUERY));
        // The type alone does not decide: the row "token not opened" carries type 3, but the probe
        // never gets to read it, so no membership call is expected.
        bool limited = row.opens && row.hasType && row.type == 3;
        EXPECT_EQ(script.membershipCalls, limited ? 1 : 0);
        if (limited) {
            // Under user account control the process's own token is the filtered one; the
            // administrator group is found through the linked token.
            EXPECT_EQ(script.membershipToken, script.linked) << "membership asked of the linked token";
            EXPECT_TRUE(script.membershipSidIsAdministrators);
        }
        // A membership test that fails must not fall back on IsUserAnAdmin. That row has
        // userIsAdmin set to TRUE, so a fallback would also show as a wrong flag.
        EXPECT_EQ(script.isUserAnAdminCalls, row.opens && !limited ? 1 : 0);
        // Both are checked in all rows, the failing ones included, so an early return that skips
        // closing a handle is caught.
        EXPECT_FALSE(handleIsOpen(script.token)) << "process token left open";
        EXPECT_FALSE(handleIsOpen(script.linked)) << "linked token left open";
    }
}

// ---- the probe, on this process's real token -------------------------------

TEST(RealToken, WineReportsAFullAdministratorToken) {
    TraceCapture trace;
    // Counted right around the call, so that handles opened by the checks below do not enter the
    // comparison.
    int handlesBefore = ownHandleCount();
    ASSERT_GT(handlesBefore, 0);
    // The start values differ from the expected 2 and true, so a probe that writes nothing fails.
    int type = 3, flag = 0;
    int result = GetProcessElevation(&type, &flag);
    int handlesAfter = ownHandleCount();
    EXPECT_NE(result, 0);
    EXPECT_NE(flag, 0);
    EXPECT_EQ(type, 2);
    // Type 2 is not limited, so this is the path through IsUserAnAdmin, with no linked token
    // involved.
    const std::vector<std::wstring> expected = {kStart, kInfoTrue, kNotLimited, kAdminTrue, kReturnTrue};
    EXPECT_EQ(trace.get(), expected) << narrow(trace.joined());
    EXPECT_EQ(handlesAfter, handlesBefore) << "token handle left open";
}

// ---- the relaunch, with a scripted shell -----------------------------------

struct ShellScript {
    BOOL succeeds = TRUE;
    DWORD error = 0;
    int calls = 0;
    // These start values differ from what a right call passes: the mask must become 0, the window
    // null and nShow SW_SHOWNORMAL. A field that was never recorded therefore fails its check.
    DWORD cbSize = 0, fMask = 0xFFFFFFFF;
    HWND hwnd = reinterpret_cast<HWND>(1);
    int nShow = -1;
    bool nullDirectory = false;
    std::wstring verb, file, parameters, directory;
};
ShellScript shell;

// A std::wstring must not be built from a null pointer. Null and empty look the same afterwards,
// so the tests cannot tell a null folder from an empty one.
std::wstring copyOrEmpty(const wchar_t* text) { return text ? text : L""; }

BOOL WINAPI fakeShellExecuteEx(SHELLEXECUTEINFOW* info) {
    // The texts are copied during the call because info and its strings belong to the caller.
    ++shell.calls;
    shell.cbSize = info->cbSize;
    shell.fMask = info->fMask;
    shell.hwnd = info->hwnd;
    shell.nShow = info->nShow;
    shell.verb = copyOrEmpty(info->lpVerb);
    shell.file = copyOrEmpty(info->lpFile);
    shell.parameters = copyOrEmpty(info->lpParameters);
    shell.directory = copyOrEmpty(info->lpDirectory);
    // The error is set last, after the copying above, so that nothing in between can overwrite it.
    if (!shell.succeeds) SetLastError(shell.error);
    return shell.succeeds;
}

// A trace sink that, like a real one writing to a file, clobbers the last
// error code on every line.
std::vector<std::wstring> clobberedLines;
// Makes the order of steps in runElevated visible: if it traced the failure before reading
// GetLastError, it would find ERROR_SUCCESS and the line with the reason would be missing.
void clobberingObserver(const UnicodeString& line) {
    clobberedLines.push_back(line);
    SetLastError(ERROR_SUCCESS);
}

// Puts runElevated on a scripted shell that records the request and starts nothing.
class ScriptedShell : public ::testing::Test {
protected:
    void SetUp() override {
        shell = ShellScript();
        elevationApi.shellExecuteEx = fakeShellExecuteEx;
    }
    // Takes the observer away even when a test ends before doing so itself, so that later traces
    // do not reach it.
    void TearDown() override { setTraceObserver(nullptr); }
    PlayedSeam<ElevationApi> seam_{elevationApi};
};

TEST_F(ScriptedShell, DefaultsStartThisProgramAgainInItsFolder) {
    TraceCapture trace;
    // Six empty arguments ask for all the defaults: this program's own path and the five words of
    // the parameter line.
    EXPECT_TRUE(runElevated(L"", L"", L"", L"", L"", L""));
    std::wstring exe = Application->ExeName();
    ASSERT_EQ(shell.calls, 1);
    EXPECT_EQ(shell.cbSize, DWORD(sizeof(SHELLEXECUTEINFOW)));
    EXPECT_EQ(shell.fMask, 0u);
    EXPECT_EQ(shell.hwnd, nullptr);
    EXPECT_EQ(shell.verb, L"runas");
    EXPECT_EQ(shell.file, exe);
    EXPECT_EQ(shell.parameters, L"second paramStr version user environ");
    // The folder is the path up to and including its last backslash: C:\a\b.exe gives C:\a\.
    EXPECT_EQ(shell.directory, exe.substr(0, exe.rfind(L'\\') + 1));
    EXPECT_EQ(shell.directory.back(), L'\\');
    EXPECT_EQ(shell.nShow, SW_SHOWNORMAL);
    const std::vector<std::wstring> expected = {
        L"",
        L"runElevated():start, exename = " + exe,
        L"runElevated():start, params  = second paramStr version user environ",
        L"runElevated():return true",
    };
    EXPECT_EQ(trace.get(), expected) << narrow(trace.joined());
}

// An empty argument stands for its default, and the position decides which word it replaces. The
// five words are joined with single blanks and no quotes are added, so "two words" in second place
// gives second two words version user environ when the rest is left empty.
TEST_F(ScriptedShell, EachArgumentReplacesOnlyItsOwnDefault) {
    struct Row {
        std::wstring exe, p1, p2, p3, p4, p5;
        std::wstring parameters, directory;
    };
    // The folder ends after the last backslash or colon: D:setup.exe gives D:, while setup.exe
    // alone gives an empty folder rather than the current one.
    const Row rows[] = {
        {L"C:\\Tools\\setup.exe", L"", L"two words", L"", L"", L"five", L"second two words version user five",
         L"C:\\Tools\\"},
        {L"D:setup.exe", L"first", L"", L"", L"", L"", L"first paramStr version user environ", L"D:"},
        {L"setup.exe", L"", L"", L"3", L"4", L"", L"second paramStr 3 4 environ", L""},
        {L"\\\\srv\\share\\a b\\setup.exe", L"\"q\"", L"", L"", L"", L"", L"\"q\" paramStr version user environ",
         L"\\\\srv\\share\\a b\\"},
    };
    for (const auto& row : rows) {
        shell = ShellScript();
        EXPECT_TRUE(runElevated(row.exe, row.p1, row.p2, row.p3, row.p4, row.p5));
        EXPECT_EQ(shell.file, row.exe);
        EXPECT_EQ(shell.parameters, row.parameters) << narrow(row.exe);
        EXPECT_EQ(shell.directory, row.directory) << narrow(row.exe);
    }
}

TEST_F(ScriptedShell, FailureTraces) {
    // tail holds the lines after the three start lines. A refusal and a missing file get a line
    // with the reason, other errors just the general one, as the row with ERROR_ACCESS_DENIED
    // shows.
    struct Row {
        DWORD error;
        std::vector<std::wstring> tail;
    };
    const Row rows[] = {
        {ERROR_CANCELLED,
         {L"runElevated():ShellExecuteEx() return false",
          L"runElevated():The user refused to allow privileges elevation"}},
        {ERROR_FILE_NOT_FOUND,
         {L"runElevated():ShellExecuteEx() return false",
          L"runElevated():The file defined by lpFile was not found and an error message popped up"}},
        {ERROR_ACCESS_DENIED, {L"runElevated():ShellExecuteEx() return false"}},
    };
    for (const auto& row : rows) {
        shell = ShellScript();
        shell.succeeds = FALSE;
        shell.error = row.error;
        clobberedLines.clear();
        // Set for this one call and removed before the comparison, so that the list holds only the
        // lines of this row.
        setTraceObserver(clobberingObserver);
        EXPECT_FALSE(runElevated(L"C:\\x\\setup.exe", L"", L"", L"", L"", L"")) << "error " << row.error;
        setTraceObserver(nullptr);
        std::vector<std::wstring> expected = {
            L"",
            L"runElevated():start, exename = C:\\x\\setup.exe",
            L"runElevated():start, params  = second paramStr version user environ",
        };
        expected.insert(expected.end(), row.tail.begin(), row.tail.end());
        EXPECT_EQ(clobberedLines, expected) << "error " << row.error;
    }
}

// ---- the relaunch, for real: Wine's "runas" starts without a prompt --------

TEST(RealShell, WordsWithBlanksReachTheNewProcessAsSeveralWords) {
    std::wstring dir = freshTempDir(L"runas");
    // The blank in the folder's name checks that the program's path and folder survive unquoted,
    // since they travel in fields of their own and not in the argument line.
    std::wstring exeDir = dir + L"with blank";
    ASSERT_TRUE(CreateDirectoryW(exeDir.c_str(), nullptr));
    std::wstring exe = exeDir + L"\\probe.exe";
    // A copy in a folder of its own, so that the working directory seen by the child can be told
    // from the test program's.
    ASSERT_TRUE(CopyFileW((buildDir() + L"\\fixtures\\probeChild.exe").c_str(), exe.c_str(), FALSE));
    std::wstring record = dir + L"record.txt";
    // The process id keeps test programs that run at the same time from sharing one event.
    std::wstring eventName = L"arvex-runas-done-" + std::to_wstring(GetCurrentProcessId());
    // Created before the child starts, so that a child that finishes before the wait below is not
    // missed.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    // The child learns of the record and the event through its environment, which leaves the
    // argument line free to be examined.
    SetEnvironmentVariableW(L"ARVEX_PROBE_RECORD", record.c_str());
    SetEnvironmentVariableW(L"ARVEX_PROBE_DONE", eventName.c_str());

    EXPECT_TRUE(runElevated(exe, L"", L"two words", L"", L"", L""));
    // runElevated returns once the program is started and gives back no process to wait for. The
    // record may be read only after this signal, which is given thirty seconds.
    ASSERT_EQ(WaitForSingleObject(done, 30000), WAIT_OBJECT_0);

    // Cleared again so that processes started by later tests do not inherit them.
    SetEnvironmentVariableW(L"ARVEX_PROBE_RECORD", nullptr);
    SetEnvironmentVariableW(L"ARVEX_PROBE_DONE", nullptr);
    CloseHandle(done);
    std::string bytes = readFileBytes(record);
    // The record is taken as wide text: two bytes make one character, so the length is halved.
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    // Five arguments arrive as six words because "two words" is not quoted; with the program's
    // name that makes argc 7.
    for (const wchar_t* line : {L"argc=7\n", L"argv1=second\n", L"argv2=two\n", L"argv3=words\n",
                                L"argv4=version\n", L"argv5=user\n", L"argv6=environ\n"})
        EXPECT_NE(text.find(line), std::wstring::npos) << narrow(line) << " in " << narrow(text);
    // The child sees its folder without the final backslash, although runElevated passes it with
    // one.
    EXPECT_NE(text.find(L"cwd=" + exeDir + L"\n"), std::wstring::npos) << narrow(text);
    removeTree(dir);
}

}  // namespace

}  // namespace probe

// The elevated copy that an unattended first run starts and waits for: the
// shell is scripted, the copy is a real process whose exit code must come
// back, and a declined prompt must be told apart from a failed start.
namespace waitedCopy {

namespace {

// The first fields record the request; the others script the outcome. error matters only when
// succeeds is FALSE, and copyExitCode only when a process is really started.
struct Shell {
    int calls = 0;
    ULONG mask = 0;
    std::wstring verb, file, params, folder;
    BOOL succeeds = TRUE;
    DWORD error = 0;
    DWORD copyExitCode = 0;   // the copy: "cmd /c exit <code>"
    bool handsOverNoProcess = false;
    // The value of the process handle, kept for the check that it was closed. The caller of the
    // shell owns the handle, so it is not closed here.
    HANDLE handed = nullptr;
};
Shell shell;

BOOL WINAPI scriptedShellExecuteEx(SHELLEXECUTEINFOW* info) {
    ++shell.calls;
    shell.mask = info->fMask;
    shell.verb = info->lpVerb ? info->lpVerb : L"";
    shell.file = info->lpFile ? info->lpFile : L"";
    shell.params = info->lpParameters ? info->lpParameters : L"";
    shell.folder = info->lpDirectory ? info->lpDirectory : L"";
    if (!shell.succeeds) {
        SetLastError(shell.error);
        return FALSE;
    }
    // Null unless a process is started below, so the case without a process hands over null and
    // not a leftover value.
    info->hProcess = nullptr;
    if (shell.handsOverNoProcess) return TRUE;
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    // An exit code of 6 gives the system folder's cmd.exe, in quotes, followed by /c exit 6. A
    // real process is needed because the waiter waits on its handle and reads its exit code.
    std::wstring cmd = L"\"" + std::wstring(system) + L"\\cmd.exe\" /c exit " + std::to_wstring(shell.copyExitCode);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return FALSE;
    // Nobody else gets the thread handle, so it is closed here; the process handle goes to the
    // caller.
    CloseHandle(pi.hThread);
    info->hProcess = pi.hProcess;
    shell.handed = pi.hProcess;
    return TRUE;
}

class ElevatedWait : public ::testing::Test {
protected:
    void SetUp() override {
        shell = Shell();
        elevationApi.shellExecuteEx = scriptedShellExecuteEx;
    }
    PlayedSeam<ElevationApi> seam_{elevationApi};
};

TEST_F(ElevatedWait, TheCopysExitCodeComesBackAndItsHandleIsClosed) {
    // 1223 is also the value of ERROR_CANCELLED. As the exit code of a copy that ran it must come
    // back as finished, not as a refused prompt.
    for (DWORD code : {0u, 6u, 1223u}) {
        shell = Shell();
        shell.copyExitCode = code;
        // Differs from all three codes, so that a result left unwritten shows even where 0 is
        // expected.
        DWORD got = 12345;
        ASSERT_EQ(runElevatedAndWait(L"C:\\setup dir\\arvexInst.exe", L"second /S \"/DIR=C:\\a b\\\"", &got),
                  ElevatedRun::finished);
        EXPECT_EQ(got, code);
        DWORD flags = 0;
        EXPECT_FALSE(GetHandleInformation(shell.handed, &flags)) << "the copy's handle stays open";
    }
    // The shell is reset in each round, so these checks look at the last request. The parameters
    // must arrive unchanged, with their quotes and the backslash before the closing one.
    EXPECT_EQ(shell.verb, L"runas");
    EXPECT_EQ(shell.file, L"C:\\setup dir\\arvexInst.exe");
    EXPECT_EQ(shell.params, L"second /S \"/DIR=C:\\a b\\\"");
    EXPECT_EQ(shell.folder, L"C:\\setup dir\\");
    // A handle to wait on, and no box of the shell's own.
    EXPECT_TRUE(shell.mask & SEE_MASK_NOCLOSEPROCESS);
    EXPECT_TRUE(shell.mask & SEE_MASK_FLAG_NO_UI);
}

// Only ERROR_CANCELLED means that the user declined. The other errors count as a failed start, and
// so does a success without a process, since there is nothing to wait for and no exit code to pass
// on.
TEST_F(ElevatedWait, ADeclinedPromptIsToldApartFromAFailedStart) {
    struct Row {
        BOOL succeeds;
        DWORD error;
        bool noProcess;
        ElevatedRun expected;
    } rows[] = {
        {FALSE, ERROR_CANCELLED, false, ElevatedRun::refused},
        {FALSE, ERROR_FILE_NOT_FOUND, false, ElevatedRun::failed},
        {FALSE, ERROR_ACCESS_DENIED, false, ElevatedRun::failed},
        {TRUE, 0, true, ElevatedRun::failed},  // started, but no process to wait for
    };
    for (const Row& row : rows) {
        shell = Shell();
        shell.succeeds = row.succeeds;
        shell.error = row.error;
        shell.handsOverNoProcess = row.noProcess;
        // Must still be 12345 after the call: the caller's variable is written only when a copy
        // has finished.
        DWORD got = 12345;
        EXPECT_EQ(runElevatedAndWait(L"C:\\x\\arvexInst.exe", L"second /S", &got), row.expected) << row.error;
        EXPECT_EQ(got, 12345u) << "no code without a finished copy";
    }
}

}  // namespace

}  // namespace waitedCopy

// What the elevated copy of an unattended run is handed, and what becomes of
// /ALLUSERS when the run cannot get administrator rights. Wine maps no
// network drives and its token is always an elevated administrator's: the
// drives, the token and the shell are played through their seams.
namespace handedArguments {

namespace {

// Drive M: is mapped to \\files\cad; N: too, but its provider answers only
// the connection question; L: is local.
struct Drives {
    std::vector<std::wstring> asked;  // the questions put to the network functions
};
Drives drives;

UINT WINAPI playedDriveType(LPCWSTR root) {
    // Upper case first, so that m:\icad.exe counts as lying on the mapped drive too.
    const wchar_t letter = static_cast<wchar_t>(towupper(root[0]));
    return letter == L'M' || letter == L'N' ? DRIVE_REMOTE : DRIVE_FIXED;
}

DWORD playedUniversalName(const UnicodeString& path, UnicodeString& universal) {
    drives.asked.push_back(L"universal " + std::wstring(path));
    // The refusal for N: makes the caller go on to the connection question, so both ways to a
    // network name are covered.
    if (towupper(path[0]) != L'M') return ERROR_NOT_SUPPORTED;
    // Cuts off the letter and colon: M:\Tools\CAD becomes \\files\cad\Tools\CAD.
    universal = L"\\\\files\\cad" + path.substr(2);
    return NO_ERROR;
}

DWORD playedConnection(const UnicodeString& drive, UnicodeString& remote) {
    drives.asked.push_back(L"connection " + std::wstring(drive));
    if (towupper(drive[0]) != L'N') return ERROR_NOT_CONNECTED;
    remote = L"\\\\nas\\share";
    return NO_ERROR;
}

// The token of a limited administrator (user account control's split
// token) or of a user who is none; and the shell's answer to "runas".
struct Token {
    // Feeds the elevation type, the membership test and IsUserAnAdmin alike, so the three cannot
    // contradict each other.
    bool administrator = true;
    BOOL shellSucceeds = FALSE;
    DWORD shellError = ERROR_FILE_NOT_FOUND;
    std::wstring file, params, folder;
};
Token token;

BOOL WINAPI playedTokenInformation(HANDLE, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD, PDWORD returned) {
    if (infoClass == TokenElevationType) {
        *static_cast<TOKEN_ELEVATION_TYPE*>(info) = token.administrator ? TokenElevationTypeLimited
                                                                        : TokenElevationTypeDefault;
        *returned = sizeof(TOKEN_ELEVATION_TYPE);
        return TRUE;
    }
    return FALSE;  // no linked token: the membership test below answers
}
BOOL WINAPI playedMembership(HANDLE, PSID, PBOOL isMember) {
    *isMember = token.administrator;
    return TRUE;
}
BOOL WINAPI playedIsUserAnAdmin() { return token.administrator; }
BOOL WINAPI playedShellExecuteEx(SHELLEXECUTEINFOW* info) {
    // The three fields are taken without a test for null, so the caller has to pass a file,
    // parameters and a folder.
    token.file = info->lpFile;
    token.params = info->lpParameters;
    token.folder = info->lpDirectory;
    if (token.shellSucceeds) return TRUE;  // no process handle: a failed start to the waiter
    SetLastError(token.shellError);
    return FALSE;
}

// The drive that the test program lies on, played as mapped.
UINT WINAPI ownDriveIsMapped(LPCWSTR root) {
    // Compares with the test program's own letter, so the test does not depend on which drive the
    // build lies on.
    return towupper(root[0]) == towupper(ParamStr(0)[0]) ? DRIVE_REMOTE : DRIVE_FIXED;
}
DWORD ownDriveName(const UnicodeString& path, UnicodeString& universal) {
    // Answers for whatever path it is given: C:\build\t.exe would become
    // \\builder\tree\build\t.exe.
    universal = L"\\\\builder\\tree" + path.substr(2);
    return NO_ERROR;
}

CommandLine commandOf(const std::wstring& line) {
    // splitArguments drops the first word as the program's name, so one is put in front; without
    // it the first switch would be lost.
    return parseCommandLine(splitArguments(L"arvexInst.exe " + line));
}

// Runs the path from a command line to the start of the elevated copy with drives, token and shell
// all played. The tests then read drives.asked, the recorded request in token or the log.
class ElevatedCopy : public ::testing::Test {
protected:
    void SetUp() override {
        fillStringResFor(0x0409);
        drives = Drives{};
        token = Token{};
        networkPathApi.getDriveType = playedDriveType;
        networkPathApi.getUniversalName = playedUniversalName;
        networkPathApi.getConnection = playedConnection;
        elevationApi.getTokenInformation = playedTokenInformation;
        elevationApi.checkTokenMembership = playedMembership;
        elevationApi.isUserAnAdmin = playedIsUserAnAdmin;
        elevationApi.shellExecuteEx = playedShellExecuteEx;
        root = freshTempDir(L"elevated-copy");
    }
    void TearDown() override { removeTree(root); }
    // Both seams are constructed before SetUp replaces the functions, and destroyed after TearDown
    // has run.
    PlayedSeam<NetworkPathApi> networkSeam_{networkPathApi};
    PlayedSeam<ElevationApi> elevationSeam_{elevationApi};
    std::wstring root;
};

TEST_F(ElevatedCopy, MappedDrivesBecomeTheirNetworkNames) {
    const struct {
        const wchar_t* path;
        const wchar_t* expected;
    } rows[] = {
        {L"M:\\Tools\\CAD", L"\\\\files\\cad\\Tools\\CAD"},
        {L"m:\\icad.exe", L"\\\\files\\cad\\icad.exe"},
        {L"N:\\logs\\setup.log", L"\\\\nas\\share\\logs\\setup.log"},
        {L"N:\\", L"\\\\nas\\share\\"},
        {L"L:\\local\\folder", L"L:\\local\\folder"},
        {L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"relative\\x", L"relative\\x"},
    };
    for (const auto& row : rows) EXPECT_EQ(std::wstring(universalPath(row.path)), row.expected) << narrow(row.path);
    // A local drive never gets as far as the network functions (nor mpr.dll).
    drives.asked.clear();
    // The result is dropped, as only the questions put to the network functions matter here.
    universalPath(L"L:\\local");
    EXPECT_TRUE(drives.asked.empty());
}

// The copy's argument line carries /DIR, /CAD and /LOG by their network
// names, and the copy is started by the program's network name, in its
// network folder; local paths are handed on as they always were.
TEST_F(ElevatedCopy, TheCopyGetsNetworkNamesForMappedPaths) {
    // "second" has to lead the line, because the parser accepts that word only in first place.
    const CommandLine mapped = commandOf(L"/S /DIR=M:\\Tools /CAD=N:\\progeCAD\\icad.exe /LOG=M:\\setup.log");
    EXPECT_EQ(std::wstring(copyParameters(mapped, L"M:\\setup.log")),
              L"second /S /DIR=\\\\files\\cad\\Tools /CAD=\\\\nas\\share\\progeCAD\\icad.exe "
              L"/LOG=\\\\files\\cad\\setup.log");
    // The log's path is a separate argument and is handed on even when the command line had no
    // /LOG, so that the copy is told which log to use.
    const CommandLine noLog = commandOf(L"/S");
    EXPECT_EQ(std::wstring(copyParameters(noLog, L"N:\\temp\\arvexInst.log")),
              L"second /S /LOG=\\\\nas\\share\\temp\\arvexInst.log");
    const CommandLine local = commandOf(L"/S /DIR=L:\\Tools /CAD=L:\\icad.exe");
    EXPECT_EQ(std::wstring(copyParameters(local, L"L:\\a.log")),
              L"second /S /DIR=L:\\Tools /CAD=L:\\icad.exe /LOG=L:\\a.log");

    // The program itself: its own path is not on a mapped drive under the
    // test, so the start is played through the drive seam for its letter.
    const std::wstring own = ParamStr(0);
    // Replaces the M: and N: drives from SetUp for the rest of this test; the next test gets them
    // back from its own SetUp.
    networkPathApi.getDriveType = ownDriveIsMapped;
    networkPathApi.getUniversalName = ownDriveName;
    // Declined, so that nothing is installed here.
    token.shellError = ERROR_CANCELLED;
    TLogFile log;
    ASSERT_TRUE(log.start(root + L"copy.log", false));
    ElevationOnce elevation;
    // 1223 is ERROR_CANCELLED, the played refusal, which comes back as the exit code because
    // /ALLUSERS was not given.
    EXPECT_EQ(runUnattended(commandOf(L"/S"), log, elevation), 1223);
    const std::wstring universalOwn = L"\\\\builder\\tree" + own.substr(2);
    EXPECT_EQ(token.file, universalOwn);
    // The folder is cut from the network name and not from the local path, and keeps its final
    // backslash.
    EXPECT_EQ(token.folder, universalOwn.substr(0, universalOwn.find_last_of(L'\\') + 1));
}

// /ALLUSERS that the run cannot honour ends with 9 and installs nothing,
// the log saying why; without it the run goes on as it always did.
TEST_F(ElevatedCopy, AllUsersWithoutAdministratorRightsEndsWithNine) {
    const struct {
        const char* what;
        bool administrator;
        DWORD shellError;
        // Added after /S; the empty text of the last row is the comparison case, where the same
        // refusal ends with 1223 instead of 9.
        const wchar_t* switches;
        int code;
        const wchar_t* line;  // the log's reason
    } rows[] = {
        {"not an administrator", false, 0, L"/ALLUSERS", 9,
         L"elevation: not an administrator; /ALLUSERS needs administrator rights: nothing is installed"},
        {"the elevation refused", true, ERROR_CANCELLED, L"/ALLUSERS", 9,
         L"elevation: the user refused the elevation; /ALLUSERS needs administrator rights: nothing is installed"},
        {"the elevation failed", true, ERROR_FILE_NOT_FOUND, L"/ALLUSERS", 9,
         L"elevation: the elevated copy could not be started; /ALLUSERS needs administrator rights: nothing is "
         L"installed"},
        {"refused without /ALLUSERS", true, ERROR_CANCELLED, L"", 1223, L"elevation: the user refused the elevation"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Reset for each row, so that no request or setting from the row before is left.
        token = Token{};
        token.administrator = row.administrator;
        token.shellError = row.shellError;
        const std::wstring field = root + L"target", logPath = root + L"run.log";
        // The log of the row before is removed, so that a reason found below was written by this
        // run.
        DeleteFileW(logPath.c_str());
        TLogFile log;
        ASSERT_TRUE(log.start(logPath, false));
        ElevationOnce elevation;
        // The target is quoted as a whole because the temporary folder's path may contain blanks;
        // the quotes are gone once the line is split.
        const int code =
            runUnattended(commandOf(L"/S " + std::wstring(row.switches) + L" \"/DIR=" + field + L"\""), log, elevation);
        EXPECT_EQ(code, row.code);
        // The target folder is never created by the test itself, so its absence shows that the run
        // stopped before installing.
        EXPECT_EQ(GetFileAttributesW(field.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing installed";
        const std::string logged = readFileBytes(logPath);
        EXPECT_NE(logged.find(narrow(row.line)), std::string::npos) << logged;
        EXPECT_EQ(logged.find("privilege value"), std::string::npos) << logged;
    }
}

}  // namespace

}  // namespace handedArguments
