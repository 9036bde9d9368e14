#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "system/Runelevated.h"
#include "handleCount.h"
#include "testSupport.h"
#include "traceCapture.h"
#include "vcl/Forms.hpp"

namespace {

bool handleIsOpen(HANDLE h) {
    DWORD flags = 0;
    return h && GetHandleInformation(h, &flags);
}

// ---- the probe, on scripted tokens ----------------------------------------

// What the scripted platform answers, and what it saw. Token handles are real
// event handles, so that the test can tell whether the probe closed them.
struct TokenScript {
    bool opens = true;
    bool hasElevationType = true;
    DWORD elevationType = 0;
    bool membershipWorks = true;
    BOOL member = FALSE;
    BOOL userIsAdmin = FALSE;

    HANDLE token = nullptr, linked = nullptr;
    HANDLE askedProcess = nullptr;
    DWORD askedAccess = 0;
    HANDLE membershipToken = nullptr;
    bool membershipSidIsAdministrators = false;
    int membershipCalls = 0, isUserAnAdminCalls = 0;
};
TokenScript script;

BOOL WINAPI fakeOpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
    script.askedProcess = process;
    script.askedAccess = access;
    if (!script.opens) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    script.token = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    *token = script.token;
    return TRUE;
}

BOOL WINAPI fakeGetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD size,
                                    PDWORD returned) {
    if (token != script.token) return FALSE;
    if (infoClass == TokenElevationType) {
        if (!script.hasElevationType || size != sizeof(TOKEN_ELEVATION_TYPE)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *static_cast<TOKEN_ELEVATION_TYPE*>(info) = static_cast<TOKEN_ELEVATION_TYPE>(script.elevationType);
        *returned = size;
        return TRUE;
    }
    if (infoClass == TokenLinkedToken && size == sizeof(TOKEN_LINKED_TOKEN)) {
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
    script.membershipSidIsAdministrators = IsValidSid(sid) && IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
    if (!script.membershipWorks) {
        SetLastError(ERROR_NO_IMPERSONATION_TOKEN);
        return FALSE;
    }
    *isMember = script.member;
    return TRUE;
}

BOOL WINAPI fakeIsUserAnAdmin() {
    ++script.isUserAnAdminCalls;
    return script.userIsAdmin;
}

class ScriptedTokens : public ::testing::Test {
protected:
    void SetUp() override {
        script = TokenScript();
        elevationApi.openProcessToken = fakeOpenProcessToken;
        elevationApi.getTokenInformation = fakeGetTokenInformation;
        elevationApi.checkTokenMembership = fakeCheckTokenMembership;
        elevationApi.isUserAnAdmin = fakeIsUserAnAdmin;
    }
    void TearDown() override { elevationApi = realElevationApi; }
};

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
constexpr int kFlagBefore = 55;

struct ProbeRow {
    const char* name;
    bool opens, hasType;
    DWORD type;
    bool membershipWorks;
    BOOL member, userIsAdmin;
    int result, flag, typeAfter;
    std::vector<std::wstring> lines;
};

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

        EXPECT_EQ(result != 0, row.result != 0);
        EXPECT_EQ(flag != 0, row.flag != 0);
        if (row.flag == kFlagBefore) {
            EXPECT_EQ(flag, kFlagBefore);
        }
        EXPECT_EQ(type, row.typeAfter);
        EXPECT_EQ(trace.get(), row.lines) << narrow(trace.joined());

        EXPECT_EQ(script.askedProcess, GetCurrentProcess());
        EXPECT_EQ(script.askedAccess, DWORD(TOKEN_QUERY));
        bool limited = row.opens && row.hasType && row.type == 3;
        EXPECT_EQ(script.membershipCalls, limited ? 1 : 0);
        if (limited) {
            EXPECT_EQ(script.membershipToken, script.linked) << "membership asked of the linked token";
            EXPECT_TRUE(script.membershipSidIsAdministrators);
        }
        EXPECT_EQ(script.isUserAnAdminCalls, row.opens && !limited ? 1 : 0);
        EXPECT_FALSE(handleIsOpen(script.token)) << "process token left open";
        EXPECT_FALSE(handleIsOpen(script.linked)) << "linked token left open";
    }
}

// ---- the probe, on this process's real token -------------------------------

TEST(RealToken, WineReportsAFullAdministratorToken) {
    TraceCapture trace;
    int handlesBefore = ownHandleCount();
    ASSERT_GT(handlesBefore, 0);
    int type = 3, flag = 0;
    int result = GetProcessElevation(&type, &flag);
    int handlesAfter = ownHandleCount();
    EXPECT_NE(result, 0);
    EXPECT_NE(flag, 0);
    EXPECT_EQ(type, 2);
    const std::vector<std::wstring> expected = {kStart, kInfoTrue, kNotLimited, kAdminTrue, kReturnTrue};
    EXPECT_EQ(trace.get(), expected) << narrow(trace.joined());
    EXPECT_EQ(handlesAfter, handlesBefore) << "token handle left open";
}

// ---- the relaunch, with a scripted shell -----------------------------------

struct ShellScript {
    BOOL succeeds = TRUE;
    DWORD error = 0;
    int calls = 0;
    DWORD cbSize = 0, fMask = 0xFFFFFFFF;
    HWND hwnd = reinterpret_cast<HWND>(1);
    int nShow = -1;
    bool nullDirectory = false;
    std::wstring verb, file, parameters, directory;
};
ShellScript shell;

std::wstring copyOrEmpty(const wchar_t* text) { return text ? text : L""; }

BOOL WINAPI fakeShellExecuteEx(SHELLEXECUTEINFOW* info) {
    ++shell.calls;
    shell.cbSize = info->cbSize;
    shell.fMask = info->fMask;
    shell.hwnd = info->hwnd;
    shell.nShow = info->nShow;
    shell.verb = copyOrEmpty(info->lpVerb);
    shell.file = copyOrEmpty(info->lpFile);
    shell.parameters = copyOrEmpty(info->lpParameters);
    shell.directory = copyOrEmpty(info->lpDirectory);
    if (!shell.succeeds) SetLastError(shell.error);
    return shell.succeeds;
}

// A trace sink that, like a real one writing to a file, clobbers the last
// error code on every line.
std::vector<std::wstring> clobberedLines;
void clobberingObserver(const UnicodeString& line) {
    clobberedLines.push_back(line);
    SetLastError(ERROR_SUCCESS);
}

class ScriptedShell : public ::testing::Test {
protected:
    void SetUp() override {
        shell = ShellScript();
        elevationApi.shellExecuteEx = fakeShellExecuteEx;
    }
    void TearDown() override {
        elevationApi = realElevationApi;
        setTraceObserver(nullptr);
    }
};

TEST_F(ScriptedShell, DefaultsStartThisProgramAgainInItsFolder) {
    TraceCapture trace;
    EXPECT_TRUE(runElevated(L"", L"", L"", L"", L"", L""));
    std::wstring exe = Application->ExeName();
    ASSERT_EQ(shell.calls, 1);
    EXPECT_EQ(shell.cbSize, DWORD(sizeof(SHELLEXECUTEINFOW)));
    EXPECT_EQ(shell.fMask, 0u);
    EXPECT_EQ(shell.hwnd, nullptr);
    EXPECT_EQ(shell.verb, L"runas");
    EXPECT_EQ(shell.file, exe);
    EXPECT_EQ(shell.parameters, L"second paramStr version user environ");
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

TEST_F(ScriptedShell, EachArgumentReplacesOnlyItsOwnDefault) {
    struct Row {
        std::wstring exe, p1, p2, p3, p4, p5;
        std::wstring parameters, directory;
    };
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
    std::wstring exeDir = dir + L"with blank";
    ASSERT_TRUE(CreateDirectoryW(exeDir.c_str(), nullptr));
    std::wstring exe = exeDir + L"\\probe.exe";
    ASSERT_TRUE(CopyFileW((buildDir() + L"\\fixtures\\probeChild.exe").c_str(), exe.c_str(), FALSE));
    std::wstring record = dir + L"record.txt";
    std::wstring eventName = L"arvex-runas-done-" + std::to_wstring(GetCurrentProcessId());
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    SetEnvironmentVariableW(L"ARVEX_PROBE_RECORD", record.c_str());
    SetEnvironmentVariableW(L"ARVEX_PROBE_DONE", eventName.c_str());

    EXPECT_TRUE(runElevated(exe, L"", L"two words", L"", L"", L""));
    ASSERT_EQ(WaitForSingleObject(done, 30000), WAIT_OBJECT_0);

    SetEnvironmentVariableW(L"ARVEX_PROBE_RECORD", nullptr);
    SetEnvironmentVariableW(L"ARVEX_PROBE_DONE", nullptr);
    CloseHandle(done);
    std::string bytes = readFileBytes(record);
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    for (const wchar_t* line : {L"argc=7\n", L"argv1=second\n", L"argv2=two\n", L"argv3=words\n",
                                L"argv4=version\n", L"argv5=user\n", L"argv6=environ\n"})
        EXPECT_NE(text.find(line), std::wstring::npos) << narrow(line) << " in " << narrow(text);
    EXPECT_NE(text.find(L"cwd=" + exeDir + L"\n"), std::wstring::npos) << narrow(text);
    removeTree(dir);
}

}  // namespace
