/*
 * Checks that a start is refused while a watched program runs, first on made-up path lists and
 * then against a real process. The matching tests pass lists straight to findWatchedProgram and
 * ExtractFileName. The later ones start a copy of the probe child as icad.exe, look it up in the
 * real process list, and run checkRunningPrograms on a second thread, since its error box blocks
 * the caller. A thread hook reports that box to the test thread, which reads its texts, closes it
 * and only then checks the result.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <thread>
#include <vector>

#include "app/arvexInst.h"
#include "app/runningPrograms.h"
#include "lang/languageTables.h"
#include "ownProcesses.h"
#include "system/processSnapshot.h"
#include "testSupport.h"
#include "traceCapture.h"
#include "vcl/SysUtils.hpp"

namespace {

const std::wstring kDir = L"\\Device\\HarddiskVolume1\\Program Files\\";

struct MatchRow {
    const char* name;
    std::vector<std::wstring> processes;
    std::wstring own;
    int expected;  // index of the named entry, -1 for none
};

TEST(RunningProgramsMatching, Table) {
    const std::wstring own = L"\\Device\\HarddiskVolume2\\setup\\arvexInst.exe";
    const MatchRow rows[] = {
        {"nothing watched", {kDir + L"explorer.exe", own}, own, -1},
        {"empty list", {}, own, -1},
        {"lower-case icad.exe", {kDir + L"notepad.exe", kDir + L"progeCAD\\icad.exe"}, own, 1},
        {"ARVEX.EXE", {kDir + L"ARVEX.EXE"}, own, 0},
        {"ArvexUninst.exe", {kDir + L"Pelko\\ArvexUninst.exe"}, own, 0},
        {"mixed case iCaD.ExE", {kDir + L"iCaD.ExE"}, own, 0},
        {"prefix xicad.exe", {kDir + L"xicad.exe"}, own, -1},
        {"added extension", {kDir + L"icad.exe.bak.exe"}, own, -1},
        {"watched name as a folder", {kDir + L"icad.exe\\other.exe"}, own, -1},
        {"trailing blank", {kDir + L"icad.exe "}, own, -1},
        {"shortened", {kDir + L"icad.ex"}, own, -1},
        {"no separator at all", {L"Arvex.exe"}, own, 0},
        {"colon and no backslash", {L"C:icad.exe"}, own, 0},
        {"colon after the last backslash", {L"\\Device\\x\\dir:ICAD.exe"}, own, 0},
        {"stream name after a colon", {kDir + L"icad.exe:zone"}, own, -1},
        {"path ends in a backslash", {kDir + L"icad.exe\\"}, own, -1},
        {"own image excluded", {kDir + L"Arvex.exe"}, kDir + L"Arvex.exe", -1},
        {"own image excluded, other copy found", {kDir + L"Arvex.exe", kDir + L"x\\Arvex.exe"}, kDir + L"Arvex.exe", 1},
        {"own image compared with its case", {kDir + L"Arvex.exe"}, kDir + L"ARVEX.exe", 0},
        {"own image unreadable (empty)", {kDir + L"icad.exe"}, L"", 0},
        {"first in list order wins: add-on first", {kDir + L"Arvex.exe", kDir + L"icad.exe"}, own, 0},
        {"first in list order wins: CAD first", {kDir + L"icad.exe", kDir + L"ArvexUninst.exe"}, own, 0},
        {"duplicates give the first", {kDir + L"a.exe", kDir + L"icad.exe", kDir + L"icad.exe"}, own, 1},
    };
    // The result points into row.processes itself, so subtracting data() gives its index: in the
    // lower-case icad.exe row the match is the second element, which gives 1. Null becomes -1
    // before any subtraction, which also covers the empty list.
    for (const auto& row : rows) {
        const std::wstring* found = findWatchedProgram(row.processes, row.own);
        int index = found ? static_cast<int>(found - row.processes.data()) : -1;
        EXPECT_EQ(index, row.expected) << row.name;
    }
}

TEST(RunningProgramsMatching, FileNamePart) {
    struct Row {
        const wchar_t *path, *name;
    };
    const Row rows[] = {{L"\\Device\\HarddiskVolume1\\a\\b.exe", L"b.exe"},
                        {L"C:b.exe", L"b.exe"},
                        {L"b.exe", L"b.exe"},
                        {L"a\\b:c\\d.exe", L"d.exe"},
                        {L"a\\b\\c:d.exe", L"d.exe"},
                        {L"a\\", L""},
                        {L"", L""}};
    // The name starts after the last backslash or colon, whichever comes later: "a\b:c\d.exe" is
    // cut at the backslash, "a\b\c:d.exe" at the colon. A path that ends in a separator gives an
    // empty name.
    for (const auto& row : rows) EXPECT_EQ(ExtractFileName(row.path), row.name) << narrow(row.path);
}

// A copy of the probe child named "icad.exe" that runs until this object goes.
class RunningIcad {
public:
    RunningIcad() {
        dir_ = freshTempDir(L"guard");
        std::wstring exe = dir_ + L"icad.exe";
        CopyFileW((buildDir() + L"\\fixtures\\probeChild.exe").c_str(), exe.c_str(), FALSE);
        // The process id keeps test runs that go on at the same time from sharing one event.
        std::wstring holdName = L"arvex-guard-hold-" + std::to_wstring(GetCurrentProcessId());
        hold_ = CreateEventW(nullptr, TRUE, FALSE, holdName.c_str());
        // The child gets a copy of this process's environment when it is created, so the variable
        // must be set before CreateProcessW and can be removed right after it.
        SetEnvironmentVariableW(L"ARVEX_PROBE_HOLD", holdName.c_str());
        // CreateProcessW may write into its command line, so it needs a modifiable buffer. The
        // quotes keep a path with blanks together as one argument.
        std::wstring cmd = L"\"" + exe + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
            pi_ = PROCESS_INFORMATION{};
        SetEnvironmentVariableW(L"ARVEX_PROBE_HOLD", nullptr);
    }
    // The order matters: the event lets the child end, the wait gives it up to 30 seconds to do
    // so, and only then can the folder go, because Windows does not delete the image of a running
    // process.
    ~RunningIcad() {
        SetEvent(hold_);
        if (pi_.hProcess) {
            WaitForSingleObject(pi_.hProcess, 30000);
            CloseHandle(pi_.hProcess);
            CloseHandle(pi_.hThread);
        }
        CloseHandle(hold_);
        removeTree(dir_);
    }
    // A copy would close the same handles and remove the same folder a second time.
    RunningIcad(const RunningIcad&) = delete;
    RunningIcad& operator=(const RunningIcad&) = delete;

    DWORD pid() const { return pi_.dwProcessId; }

private:
    std::wstring dir_;
    HANDLE hold_ = nullptr;
    PROCESS_INFORMATION pi_{};
};

// A watched program that really runs is found in the real snapshot, named by
// its device path.
TEST(RunningProgramsMatching, RunningIcadIsFoundInTheSnapshot) {
    RunningIcad icad;
    ASSERT_NE(icad.pid(), 0u);
    OwnProcessesOnly scope({icad.pid()});
    TProcInfo info;
    std::vector<std::wstring> processes;
    ASSERT_TRUE(info.getProcessList(processes));
    const std::wstring* found = findWatchedProgram(processes, info.getProcessImageName(info.getOwnProcessId()));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, info.getProcessImageName(icad.pid()));
    // With start position 0, rfind can match only at the very beginning, so this is a prefix test.
    EXPECT_EQ(found->rfind(L"\\Device\\", 0), 0u) << narrow(*found);
}

struct BoxSeen {
    std::wstring title, text;
    std::vector<std::wstring> buttons;
};

// Tells, through an event, which window the hooked thread activates first.
struct ActivationWatch {
    static inline HWND activated = nullptr;
    static inline HANDLE shown = nullptr;
    static LRESULT CALLBACK hook(int code, WPARAM wp, LPARAM lp) {
        // Only the first activation is kept. The handle is stored before the event is set, so a
        // thread woken by the event reads a valid value.
        if (code == HCBT_ACTIVATE && !activated) {
            activated = reinterpret_cast<HWND>(wp);
            SetEvent(shown);
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
};

// Gives at most 1023 characters, and an empty string if the window is null or has no text.
std::wstring windowText(HWND w) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(w, buffer, 1024);
    return buffer;
}

// The whole guard against a running "icad.exe": one error box with messages
// 30 and 31 around the device path, then false.
TEST(RunningPrograms, RunningIcadRefusesWithItsDevicePath) {
    fillStringResFor(0x0409);
    RunningIcad icad;
    ASSERT_NE(icad.pid(), 0u);
    OwnProcessesOnly scope({icad.pid()});
    std::wstring expectedPath = TProcInfo().getProcessImageName(icad.pid());

    TraceCapture trace;
    bool result = true;
    DWORD guardThread = 0;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ActivationWatch::activated = nullptr;
    ActivationWatch::shown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The two events fix the order: the hook needs the thread's id, and it must be in place before
    // checkRunningPrograms can open the box.
    std::thread guard([&] {
        guardThread = GetCurrentThreadId();
        SetEvent(ready);
        WaitForSingleObject(go, INFINITE);
        result = checkRunningPrograms();
    });
    WaitForSingleObject(ready, INFINITE);
    HHOOK hook = SetWindowsHookExW(WH_CBT, ActivationWatch::hook, nullptr, guardThread);
    SetEvent(go);
    HWND box = nullptr;
    BoxSeen seen;
    // If no box is activated within 20 seconds, box stays null and the cleanup still runs before
    // the assertion reports it.
    if (WaitForSingleObject(ActivationWatch::shown, 20000) == WAIT_OBJECT_0) {
        box = ActivationWatch::activated;
        // Activation comes while the box is still being set up; under load its
        // texts may not all be readable yet, so read until they are.
        for (int attempt = 0; attempt < 200; ++attempt) {
            // Each attempt starts afresh, otherwise the buttons of earlier attempts would pile up
            // in the list.
            seen = BoxSeen{};
            seen.title = windowText(box);
            seen.text = windowText(GetDlgItem(box, 0xFFFF));
            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                wchar_t cls[16] = {};
                GetClassNameW(child, cls, 16);
                if (std::wstring(cls) == L"Button") seen.buttons.push_back(windowText(child));
            }
            // The button list must not be empty, because the loop below would accept an empty one.
            bool complete = !seen.title.empty() && !seen.text.empty() && !seen.buttons.empty();
            for (const auto& b : seen.buttons) complete = complete && !b.empty();
            if (complete) break;
            Sleep(10);
        }
    }
    // Posting OK ends the box and lets checkRunningPrograms return; without it the join below
    // would wait forever.
    if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
    // result is written by the guard thread, so it may be read only after the join.
    guard.join();
    if (hook) UnhookWindowsHookEx(hook);
    CloseHandle(ready);
    CloseHandle(go);
    CloseHandle(ActivationWatch::shown);

    // A failing ASSERT leaves the function at once, so it comes after the join and the handle
    // cleanup.
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_FALSE(result);
    EXPECT_EQ(seen.title, L"Fehler");
    EXPECT_EQ(seen.text, L"it seems that \r\n" + expectedPath + L"\r\nis running and must be terminated first !")
        << narrow(seen.text);
    EXPECT_EQ(seen.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_TRUE(trace.get().empty()) << narrow(trace.joined());
}

// Stands in for the snapshot call and returns the value with which CreateToolhelp32Snapshot
// reports failure.
HANDLE WINAPI refusedSnapshot(DWORD, DWORD) { return INVALID_HANDLE_VALUE; }

// Either way the guard lets the start go on without a box (a box would hold
// the test until its time-out) and writes no trace line.
TEST(RunningPrograms, NothingWatchedRunningOrNoSnapshotLetsTheStartGoOn) {
    TraceCapture trace;
    OwnProcessesOnly scope;
    EXPECT_TRUE(checkRunningPrograms());
    // From here on no process list can be taken, and the guard must treat that like a list without
    // a match and return true.
    processSnapshotApi.snapshot = refusedSnapshot;
    EXPECT_TRUE(checkRunningPrograms());
    EXPECT_TRUE(trace.get().empty()) << narrow(trace.joined());
}

}  // namespace
