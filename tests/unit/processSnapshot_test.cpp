/*
 * Checks how TProcInfo lists running programs and names one by its process id, mostly against real
 * processes. Cases that need a live program start copies of a probe child, which wait on an event
 * until the checks are done. The last test puts its own functions into processSnapshotApi, to see
 * what a failed snapshot leaves in the caller's list and whether its handle is closed.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ownProcesses.h"
#include "system/processSnapshot.h"
#include "playedSeam.h"
#include "testSupport.h"

namespace {

// The length test must come first: with a tail longer than the text, the unsigned subtraction
// would wrap and compare would throw.
bool endsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

size_t countOf(const std::vector<std::wstring>& list, const std::wstring& entry) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), entry));
}

// Copies of the probe child that wait, until this object goes, for an event
// named in their environment.
class HeldChildren {
public:
    // The event is manual-reset, so one SetEvent lets all waiting children go; the process id in
    // its name keeps parallel test processes apart. The variable must be set before start(), since
    // a child gets its environment when it is created.
    HeldChildren() {
        std::wstring name = L"arvex-procinfo-hold-" + std::to_wstring(GetCurrentProcessId());
        hold_ = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        SetEnvironmentVariableW(L"ARVEX_PROBE_HOLD", name.c_str());
    }
    // Signals first, then waits for each child to end, because Windows does not delete the file of
    // a running program and a test removes its copy next. A child still running after 30 seconds
    // is terminated.
    ~HeldChildren() {
        SetEvent(hold_);
        for (HANDLE p : processes_) {
            if (WaitForSingleObject(p, 30000) != WAIT_OBJECT_0) TerminateProcess(p, 1);
            CloseHandle(p);
        }
        SetEnvironmentVariableW(L"ARVEX_PROBE_HOLD", nullptr);
        CloseHandle(hold_);
    }
    HeldChildren(const HeldChildren&) = delete;
    HeldChildren& operator=(const HeldChildren&) = delete;

    // The new child's id, 0 when it did not start.
    DWORD start(const std::wstring& exe) {
        // CreateProcessW may write into the command line, so it gets a buffer of its own; the
        // quotes keep a path with spaces one argument.
        std::wstring cmd = L"\"" + exe + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return 0;
        CloseHandle(pi.hThread);
        processes_.push_back(pi.hProcess);
        return pi.dwProcessId;
    }

private:
    HANDLE hold_ = nullptr;
    std::vector<HANDLE> processes_;
};

std::wstring probeExe() { return buildDir() + L"\\fixtures\\probeChild.exe"; }

TEST(ProcessSnapshot, OwnProcessIsListedInDeviceForm) {
    TProcInfo info;
    EXPECT_EQ(info.getOwnProcessId(), GetCurrentProcessId());
    std::wstring own = info.getProcessImageName(info.getOwnProcessId());
    EXPECT_EQ(own.rfind(L"\\Device\\", 0), 0u) << narrow(own);
    EXPECT_TRUE(endsWith(own, L"\\processSnapshot_test.exe")) << narrow(own);
    std::vector<std::wstring> list;
    ASSERT_TRUE(info.getProcessList(list));
    for (const auto& entry : list) EXPECT_EQ(entry.rfind(L"\\Device\\", 0), 0u) << narrow(entry);
    // Other cases of this test exe may run meanwhile, under the same path.
    OwnProcessesOnly scope;
    std::vector<std::wstring> ownOnly;
    ASSERT_TRUE(info.getProcessList(ownOnly));
    EXPECT_EQ(countOf(ownOnly, own), 1u);
}

TEST(ProcessSnapshot, EntriesAreAppendedToWhatTheListHolds) {
    TProcInfo info;
    std::vector<std::wstring> list = {L"kept one", L"kept two"};
    ASSERT_TRUE(info.getProcessList(list));
    ASSERT_GT(list.size(), 2u);
    EXPECT_EQ(list[0], L"kept one");
    EXPECT_EQ(list[1], L"kept two");
}

TEST(ProcessSnapshot, TwoCopiesOfOneProgramGiveTwoEqualEntries) {
    std::wstring dir = freshTempDir(L"twins");
    std::wstring exe = dir + L"TwIn Probe.exe";
    ASSERT_TRUE(CopyFileW(probeExe().c_str(), exe.c_str(), FALSE));
    {
        HeldChildren children;
        DWORD first = children.start(exe), second = children.start(exe);
        ASSERT_TRUE(first && second);
        TProcInfo info;
        std::wstring image = info.getProcessImageName(first);
        EXPECT_TRUE(endsWith(image, L"\\TwIn Probe.exe")) << "case kept: " << narrow(image);
        EXPECT_EQ(info.getProcessImageName(second), image);
        std::vector<std::wstring> list;
        ASSERT_TRUE(info.getProcessList(list));
        EXPECT_EQ(countOf(list, image), 2u);
    }
    removeTree(dir);
}

TEST(ProcessSnapshot, PathLongerThanTheBufferIsLeftOut) {
    std::wstring dir = freshTempDir(L"long");
    std::wstring deep = dir;
    // The device form is about 20 units longer than the drive-letter form; a
    // folder path of about 190 units puts the image path well past 200 while
    // staying below MAX_PATH for the copy and the start.
    while (deep.size() < 180) {
        // Each round adds 41 units and the last one starts below 180, so the loop ends at 220 or
        // less; with the 13 of longprobe.exe that is at most 233, under MAX_PATH (260).
        deep += std::wstring(40, L'd') + L"\\";
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << narrow(deep);
    }
    std::wstring exe = deep + L"longprobe.exe";
    ASSERT_LT(exe.size(), size_t(MAX_PATH));
    ASSERT_TRUE(CopyFileW(probeExe().c_str(), exe.c_str(), FALSE));
    {
        HeldChildren children;
        DWORD pid = children.start(exe);
        ASSERT_NE(pid, 0u);
        TProcInfo info;
        std::vector<std::wstring> list;
        // A path that does not fit is no failure: the call still returns true with the other
        // processes, and that id gives an empty name, not a cut-off one.
        EXPECT_TRUE(info.getProcessList(list));
        for (const auto& entry : list) EXPECT_FALSE(endsWith(entry, L"longprobe.exe")) << narrow(entry);
        EXPECT_EQ(info.getProcessImageName(pid), L"");
        EXPECT_FALSE(list.empty());
    }
    removeTree(dir);
}

TEST(ProcessSnapshot, EndedProcessHasNoImageName) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring exe = probeExe();
    std::wstring cmd = L"\"" + exe + L"\"";
    ASSERT_TRUE(CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
    // Both handles are closed before the query: an open process handle would keep the ended
    // process's id valid.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    TProcInfo info;
    EXPECT_EQ(info.getProcessImageName(pi.dwProcessId), L"");
    EXPECT_EQ(info.getProcessImageName(0xFFFFFFF0u), L"");
}

// ---- snapshots that the platform refuses -------------------------------------------

HANDLE handedOut = nullptr;
HANDLE WINAPI refusedSnapshot(DWORD, DWORD) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
}
// A handle that is no snapshot: Process32FirstW finds no first entry in it.
HANDLE WINAPI emptySnapshot(DWORD, DWORD) {
    handedOut = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return handedOut;
}

class ProcessSnapshotRefused : public ::testing::Test {
protected:
    PlayedSeam<ProcessSnapshotApi> seam_{processSnapshotApi};
};

TEST_F(ProcessSnapshotRefused, NoSnapshotOrNoFirstEntryAppendsNothing) {
    for (auto fn : {refusedSnapshot, emptySnapshot}) {
        processSnapshotApi.snapshot = fn;
        // Cleared for each function: refusedSnapshot sets no handle, so the closing check below
        // runs only for emptySnapshot.
        handedOut = nullptr;
        TProcInfo info;
        std::vector<std::wstring> list = {L"kept"};
        EXPECT_FALSE(info.getProcessList(list));
        EXPECT_EQ(list, std::vector<std::wstring>{L"kept"});
        // The test's own process is surely running, so the empty name comes from the failed
        // snapshot and not from an unknown id.
        EXPECT_EQ(info.getProcessImageName(GetCurrentProcessId()), L"");
        DWORD flags = 0;
        if (handedOut) {
            // GetHandleInformation fails for a closed handle, which shows that the handle was
            // closed although no first entry was found.
            EXPECT_FALSE(GetHandleInformation(handedOut, &flags)) << "snapshot left open";
        }
    }
}

}  // namespace
