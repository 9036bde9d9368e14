/*
 * Starts a real probe program through createProcess and compares what the child records about
 * itself (show value, command line, folder, process id) with what the caller asked for. A ProbeRun
 * puts a record path and an event name into this process's environment, the child inherits both,
 * and the test reads the record once the event is set. A ProbeRun must therefore exist before the
 * start and outlive the child's use of its folder. The default folder table and the trace line for
 * an error code are checked without a child.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "system/startProgram.h"
#include "handleCount.h"
#include "testSupport.h"
#include "traceCapture.h"

namespace {

std::wstring probeExe() { return buildDir() + L"\\fixtures\\probeChild.exe"; }

// One started probe child: the environment that tells it where to write its
// record and which event to set, and the wait for that event.
class ProbeRun {
public:
    // The event exists before its name is published, so the child can open it by name. The process
    // id and the tag keep that name apart from those of other test processes and other runs. The
    // environment belongs to the whole process: the newest ProbeRun decides where a child writes.
    explicit ProbeRun(const std::wstring& tag) {
        dir_ = freshTempDir(L"cp-" + tag);
        recordPath_ = dir_ + L"record.txt";
        std::wstring eventName = L"arvex-probe-done-" + std::to_wstring(GetCurrentProcessId()) + L"-" + tag;
        done_ = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
        SetEnvironmentVariableW(L"ARVEX_PROBE_RECORD", recordPath_.c_str());
        SetEnvironmentVariableW(L"ARVEX_PROBE_DONE", eventName.c_str());
    }
    ~ProbeRun() {
        // A null value removes the variable, so a later start cannot write into a folder that is
        // gone.
        SetEnvironmentVariableW(L"ARVEX_PROBE_RECORD", nullptr);
        SetEnvironmentVariableW(L"ARVEX_PROBE_DONE", nullptr);
        if (done_) CloseHandle(done_);
        removeTree(dir_);
    }
    // A copy would close the same event and remove the same folder a second time.
    ProbeRun(const ProbeRun&) = delete;
    ProbeRun& operator=(const ProbeRun&) = delete;

    const std::wstring& dir() const { return dir_; }
    bool recordExists() const { return GetFileAttributesW(recordPath_.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // The child's record once it has signalled; empty after a 30 s time-out.
    Record waitForRecord() {
        if (WaitForSingleObject(done_, 30000) != WAIT_OBJECT_0) return Record();
        return parseRecord(readFileBytes(recordPath_));
    }
    // Does not wait for the event, so it suits only a start that has already waited for the
    // child's end.
    Record recordNow() const { return parseRecord(readFileBytes(recordPath_)); }

private:
    std::wstring dir_, recordPath_;
    HANDLE done_ = nullptr;
};

std::wstring platformText(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores its own buffer's address through the cast pointer,
    // and LocalFree releases it. IGNORE_INSERTS keeps placeholders such as %1 as text, since no
    // arguments are passed. A code without a message leaves the buffer null and gives an empty
    // string.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0x0400, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = buffer ? buffer : L"";
    if (buffer) LocalFree(buffer);
    return text;
}

// Runs the probe with `workDir` and returns the folder it started in.
std::wstring childFolder(ProbeRun& run, const std::wstring& exe, const std::wstring& workDir) {
    // The text returned on a failed start matches no real folder, so the caller's comparison fails
    // and shows the reason.
    if (createProcess(exe, L"", workDir, 1, false) != 0) return L"<not started>";
    return run.waitForRecord()[L"cwd"];
}

// Sets the current folder for one scope.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& folder) {
        // The old folder has to be read before the change. The current folder is shared by the
        // whole process, so without the restore later tests would run elsewhere.
        GetCurrentDirectoryW(MAX_PATH, saved_);
        SetCurrentDirectoryW(folder.c_str());
    }
    ~CurrentFolder() { SetCurrentDirectoryW(saved_); }

private:
    wchar_t saved_[MAX_PATH] = {};
};

TEST(StartProgram, ShowModeOneShowsEveryOtherHides) {
    struct Row {
        int mode;
        int show;
    };
    // Mode 5 has the value of SW_SHOW itself and must still hide, so passing the mode straight on
    // as the show value would fail here.
    const Row rows[] = {{0, SW_HIDE}, {1, SW_SHOW}, {2, SW_HIDE}, {5, SW_HIDE}, {-1, SW_HIDE}};
    for (const auto& row : rows) {
        // Adding one keeps a minus sign out of the tag: mode -1 gives "show0", mode 5 gives
        // "show6".
        ProbeRun run(L"show" + std::to_wstring(row.mode + 1));
        ASSERT_EQ(createProcess(probeExe(), L"", L"", row.mode, false), 0) << "mode " << row.mode;
        Record r = run.waitForRecord();
        ASSERT_FALSE(r.empty()) << "mode " << row.mode;
        // Without this flag Windows ignores the show value in the start-up information.
        EXPECT_EQ(std::stoul(r[L"flags"]) & STARTF_USESHOWWINDOW, DWORD(STARTF_USESHOWWINDOW))
            << "mode " << row.mode;
        EXPECT_EQ(r[L"show"], std::to_wstring(row.show)) << "mode " << row.mode;
    }
}

TEST(StartProgram, CommandLineReachesTheChildUnchanged) {
    const std::wstring rows[] = {L"alpha \"b c\" d", L"  leading blanks", L"x"};
    int i = 0;
    for (const auto& cmdLine : rows) {
        ProbeRun run(L"cmd" + std::to_wstring(i++));
        ASSERT_EQ(createProcess(probeExe(), cmdLine, L"", 1, false), 0);
        Record r = run.waitForRecord();
        ASSERT_FALSE(r.empty()) << narrow(cmdLine);
        EXPECT_EQ(r[L"cmdline"], cmdLine) << "sent [" << narrow(cmdLine) << "]";
    }
}

TEST(StartProgram, EmptyCommandLine) {
    ProbeRun run(L"cmdempty");
    ASSERT_EQ(createProcess(probeExe(), L"", L"", 1, false), 0);
    std::wstring seen = run.waitForRecord()[L"cmdline"];
    // Windows hands an empty command line over as it is; Wine replaces an
    // empty one by the quoted program path. Anything else (the path put in
    // front unquoted, a trailing blank) is ours.
    EXPECT_TRUE(seen.empty() || seen == L"\"" + probeExe() + L"\"") << narrow(seen);
}

TEST(StartProgram, WorkingFolders) {
    ProbeRun run(L"wd");
    std::wstring other = run.dir() + L"other";
    ASSERT_TRUE(CreateDirectoryW(other.c_str(), nullptr));
    std::wstring exeDir = run.dir() + L"exe dir";
    ASSERT_TRUE(CreateDirectoryW(exeDir.c_str(), nullptr));
    std::wstring exe = exeDir + L"\\probe.exe";
    ASSERT_TRUE(CopyFileW(probeExe().c_str(), exe.c_str(), FALSE));

    struct Row {
        std::wstring workDir, expected;
    };
    // An empty folder means the program's own, here one with a blank in its name. A given folder
    // wins over it, and a trailing backslash makes no difference to what the child reports.
    const Row rows[] = {{L"", exeDir}, {other, other}, {other + L"\\", other}};
    for (const auto& row : rows) {
        // Each row needs its own run: this one replaces the outer run's environment variables and
        // removes them at its end. The outer run only supplies the folders.
        ProbeRun one(L"wd1");
        EXPECT_EQ(childFolder(one, exe, row.workDir), row.expected) << "workDir [" << narrow(row.workDir) << "]";
    }
}

// A program in the root of a drive starts in that root, even when the
// caller's current folder is elsewhere on the same drive ("C:" alone would
// have meant C:\windows here).
TEST(StartProgram, ProgramInADriveRootStartsInTheRoot) {
    std::wstring exe = L"C:\\arvex-probe-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    ASSERT_TRUE(CopyFileW(probeExe().c_str(), exe.c_str(), FALSE));
    for (const wchar_t* callerFolder : {L"C:\\windows", L"Z:\\"}) {
        CurrentFolder cwd(callerFolder);
        ProbeRun run(L"root");
        EXPECT_EQ(childFolder(run, exe, L""), L"C:\\") << "caller in " << narrow(callerFolder);
    }
    // The loop uses EXPECT, which carries on after a mismatch, so the copy in the drive root is
    // deleted then too.
    DeleteFileW(exe.c_str());
}

// A bare program name has no folder part: it is looked for, and started, in
// the caller's current folder.
TEST(StartProgram, BareProgramNameStartsInTheCallersFolder) {
    ProbeRun run(L"bare");
    ASSERT_TRUE(CopyFileW(probeExe().c_str(), (run.dir() + L"probe.exe").c_str(), FALSE));
    // Declared after the run, so it is destroyed first: the process leaves the folder before the
    // run removes it, as Windows does not remove a current folder.
    CurrentFolder cwd(run.dir());
    // The run's folder ends in a backslash, which the child's current folder does not have.
    std::wstring expected = run.dir().substr(0, run.dir().size() - 1);
    EXPECT_EQ(childFolder(run, L"probe.exe", L""), expected);
}

TEST(StartProgram, DefaultWorkingFolderTable) {
    struct Row {
        const wchar_t *app, *folder;
    };
    // The folder is the text before the last backslash, except that a root keeps its backslash:
    // "C:\Arvex.exe" gives "C:\", because "C:" alone means the current folder on that drive.
    const Row rows[] = {
        {L"C:\\Program Files\\Arvex\\Arvex.exe", L"C:\\Program Files\\Arvex"},
        {L"C:\\Arvex.exe", L"C:\\"},
        {L"C:Arvex.exe", L"C:"},
        {L"\\\\server\\share\\Arvex.exe", L"\\\\server\\share"},
        {L"\\Arvex.exe", L"\\"},
        {L"Arvex.exe", L""},
        {L"C:\\dir\\", L"C:\\dir"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(defaultWorkingFolder(row.app), row.folder) << narrow(row.app);
}

TEST(StartProgram, TracesAroundASuccessfulStart) {
    ProbeRun run(L"trace");
    TraceCapture trace;
    ASSERT_EQ(createProcess(probeExe(), L"a b", L"", 0, false), 0);
    // This start does not wait for the child, so the test does, before the run's folder and event
    // go away.
    run.waitForRecord();
    const std::vector<std::wstring> expected = {
        L"createProcess():exec : " + probeExe(),
        L"createProcess():cmdLine : a b",
        L"createProcess():succeeded",
    };
    EXPECT_EQ(trace.get(), expected) << narrow(trace.joined());
}

TEST(StartProgram, MissingProgramTracesThePlatformsError) {
    ProbeRun run(L"missing");
    std::wstring exe = run.dir() + L"nothere.exe";
    TraceCapture trace;
    EXPECT_EQ(createProcess(exe, L"x y", L"", 1, false), -1);
    const std::vector<std::wstring> expected = {
        L"createProcess():exec : " + exe,
        L"createProcess():cmdLine : x y",
        L"error (2) : error:CreateProcess failed with error : " + platformText(ERROR_FILE_NOT_FOUND),
    };
    EXPECT_EQ(trace.get(), expected) << narrow(trace.joined());
    // Two empty texts would also compare equal above, so the platform's message must really exist.
    EXPECT_FALSE(platformText(ERROR_FILE_NOT_FOUND).empty());
}

TEST(StartProgram, WaitReturnsOnlyAfterTheProgramHasEnded) {
    ProbeRun run(L"wait");
    // Counted after the run has opened its event, so that the event is in both counts.
    int handlesBefore = ownHandleCount();
    ASSERT_GT(handlesBefore, 0);
    ASSERT_EQ(createProcess(probeExe(), L"", L"", 0, true), 0);
    int handlesAfter = ownHandleCount();
    // The record is written just before the child exits.
    ASSERT_TRUE(run.recordExists());
    DWORD pid = std::stoul(run.recordNow()[L"pid"]);
    HANDLE child = OpenProcess(SYNCHRONIZE, FALSE, pid);
    // A null handle means the process id can no longer be opened, which fits an ended child.
    // Otherwise a wait of zero milliseconds asks whether it has ended already.
    if (child) {
        EXPECT_EQ(WaitForSingleObject(child, 0), WAIT_OBJECT_0) << "child still running";
        CloseHandle(child);
    }
    EXPECT_EQ(handlesAfter, handlesBefore) << "process or thread handle left open";
}

TEST(ReportLastError, LineForTheLastErrorCode) {
    struct Row {
        DWORD code;
        const wchar_t* codeText;
    };
    // The last code has its top bit set: it must be printed unsigned, as 3758101044, where a
    // signed number would give -536866252.
    const Row rows[] = {{ERROR_ACCESS_DENIED, L"5"}, {ERROR_CANCELLED, L"1223"},
                        {0xE0001234u, L"3758101044"}};
    for (const auto& row : rows) {
        TraceCapture trace;
        // Set directly before the report, since other calls in between could change the last
        // error.
        SetLastError(row.code);
        reportLastError(L"error:Something");
        std::wstring expected =
            std::wstring(L"error (") + row.codeText + L") : error:Something failed with error : " + platformText(row.code);
        ASSERT_EQ(trace.get().size(), 1u);
        EXPECT_EQ(trace.get()[0], expected) << "code " << row.code;
    }
    // A code without platform text ends the line after the separator.
    EXPECT_TRUE(platformText(0xE0001234u).empty());
}

}  // namespace
