// The elevated copy that an unattended first run starts and waits for: the
// shell is scripted, the copy is a real process whose exit code must come
// back, and a declined prompt must be told apart from a failed start.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "system/Runelevated.h"

namespace {

struct Shell {
    int calls = 0;
    ULONG mask = 0;
    std::wstring verb, file, params, folder;
    BOOL succeeds = TRUE;
    DWORD error = 0;
    DWORD copyExitCode = 0;   // the copy: "cmd /c exit <code>"
    bool handsOverNoProcess = false;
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
    info->hProcess = nullptr;
    if (shell.handsOverNoProcess) return TRUE;
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring cmd = L"\"" + std::wstring(system) + L"\\cmd.exe\" /c exit " + std::to_wstring(shell.copyExitCode);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return FALSE;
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
    void TearDown() override { elevationApi = realElevationApi; }
};

TEST_F(ElevatedWait, TheCopysExitCodeComesBackAndItsHandleIsClosed) {
    for (DWORD code : {0u, 6u, 1223u}) {
        shell = Shell();
        shell.copyExitCode = code;
        DWORD got = 12345;
        ASSERT_EQ(runElevatedAndWait(L"C:\\setup dir\\arvexInst.exe", L"second /S \"/DIR=C:\\a b\\\"", &got),
                  ElevatedRun::finished);
        EXPECT_EQ(got, code);
        DWORD flags = 0;
        EXPECT_FALSE(GetHandleInformation(shell.handed, &flags)) << "the copy's handle stays open";
    }
    EXPECT_EQ(shell.verb, L"runas");
    EXPECT_EQ(shell.file, L"C:\\setup dir\\arvexInst.exe");
    EXPECT_EQ(shell.params, L"second /S \"/DIR=C:\\a b\\\"");
    EXPECT_EQ(shell.folder, L"C:\\setup dir\\");
    // A handle to wait on, and no box of the shell's own.
    EXPECT_TRUE(shell.mask & SEE_MASK_NOCLOSEPROCESS);
    EXPECT_TRUE(shell.mask & SEE_MASK_FLAG_NO_UI);
}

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
        DWORD got = 12345;
        EXPECT_EQ(runElevatedAndWait(L"C:\\x\\arvexInst.exe", L"second /S", &got), row.expected) << row.error;
        EXPECT_EQ(got, 12345u) << "no code without a finished copy";
    }
}

}  // namespace
