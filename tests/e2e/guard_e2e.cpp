// The running-program guard of the real program: a watched program that runs
// refuses the start with one error box and exit code -1, before any trace line.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include "Driver.h"
#include "testSupport.h"

using namespace e2e;

namespace {

// Plays the watched programs with renamed copies of an idle fixture, launches the program under
// test beside them and compares its box, exit code or wizard with what the guard should cause. The
// fixture owns a fresh folder for the copies and the trace, and the process handles in running_.
// startWatched adds a process there and returns the path that refusal() builds into the expected
// text. Tests that need a copy gone partway end it themselves but leave its handle to TearDown.
class RunningProgramGuard : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshTempDir(L"guard");
        trace_ = dir_ + L"trace.log";
    }
    void TearDown() override {
        // The processes must be gone before the folder is removed, since Windows does not delete
        // the image file of a running program. TerminateProcess only starts the end, hence the
        // wait.
        for (HANDLE h : running_) {
            TerminateProcess(h, 0);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
        removeTree(dir_);
    }

    // Starts a copy of the idle fixture under `name`; returns its image path
    // in the device form the guard sees.
    std::wstring startWatched(const std::wstring& name) {
        // One numbered sub-folder per started copy (0\, 1\, ...), so a later copy never overwrites
        // the image of an earlier one.
        std::wstring sub = dir_ + std::to_wstring(running_.size()) + L"\\";
        CreateDirectoryW(sub.c_str(), nullptr);
        std::wstring path = sub + name;
        EXPECT_TRUE(CopyFileW(fixturePath(L"idler").c_str(), path.c_str(), FALSE));
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessW may write into its command line, so it gets a modifiable string; the
        // quotes keep a path with spaces in one piece.
        std::wstring cmd = L"\"" + path + L"\"";
        if (!CreateProcessW(path.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            ADD_FAILURE() << "cannot start " << narrow(path);
            return L"";
        }
        CloseHandle(pi.hThread);
        running_.push_back(pi.hProcess);
        wchar_t image[MAX_PATH] = {};
        GetProcessImageFileNameW(pi.hProcess, image, MAX_PATH);
        return image;
    }

    std::wstring dir_, trace_;
    std::vector<HANDLE> running_;
};

// Compared as a whole, so the line breaks and the blank before the exclamation mark count too.
std::wstring refusal(const std::wstring& path) {
    return L"it seems that \r\n" + path + L"\r\nis running and must be terminated first !";
}

TEST_F(RunningProgramGuard, WatchedNamesRefuseTheStartWithTheirDevicePath) {
    // ARVEX.EXE here and Arvex.exe further down must both be caught: the case of the letters does
    // not matter.
    for (const wchar_t* name : {L"icad.exe", L"ARVEX.EXE", L"ArvexUninst.exe"}) {
        std::wstring image = startWatched(name);
        ASSERT_EQ(image.rfind(L"\\Device\\", 0), 0u) << narrow(image);
        DeleteFileW(trace_.c_str());
        LaunchOptions o;
        o.args = {L"second"};
        o.traceFile = trace_;
        auto app = App::launch(o);
        ASSERT_TRUE(app);
        auto box = app->waitForMessageBox();
        ASSERT_TRUE(box) << narrow(name);
        EXPECT_EQ(box->title, L"Fehler");
        EXPECT_EQ(box->text, refusal(image)) << narrow(name);
        EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
        app->press(*box, L"OK");
        // A missing exit code becomes 0 and so fails against -1, which is 4294967295 as a DWORD.
        EXPECT_EQ(app->waitForExit().value_or(0), static_cast<DWORD>(-1)) << narrow(name);
        EXPECT_TRUE(readTrace(trace_).empty()) << "the guard's refusal writes no trace line";
        // Ended before the next round; with two watched programs running, the box might name the
        // earlier one.
        TerminateProcess(running_.back(), 0);
        WaitForSingleObject(running_.back(), 5000);
    }
}

// The guard comes before anything reads the command line, as it always did:
// a bad switch or a request for the usage while the CAD program runs gets
// the guard's box alone and -1. Without a watched program, a bad switch shows
// the usage and ends with 2.
TEST_F(RunningProgramGuard, RefusesBeforeTheSwitchesCount) {
    std::wstring image = startWatched(L"icad.exe");
    for (const wchar_t* args : {L"/BOGUS", L"/?", L"second -nothing"}) {
        SCOPED_TRACE(narrow(args));
        LaunchOptions o;
        o.rawArgs = args;
        auto app = App::launch(o);
        ASSERT_TRUE(app);
        auto box = app->waitForMessageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, refusal(image));
        app->press(*box, L"OK");
        EXPECT_EQ(app->waitForExit().value_or(0), static_cast<DWORD>(-1));
    }
    // With the copy gone, the same /BOGUS that has just met the guard must now reach the switch
    // check.
    TerminateProcess(running_.back(), 0);
    WaitForSingleObject(running_.back(), 5000);

    LaunchOptions o;
    o.rawArgs = L"/BOGUS";
    auto app = App::launch(o);
    ASSERT_TRUE(app);
    auto box = app->waitForMessageBox();
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find(L"/BOGUS"), std::wstring::npos) << narrow(box->text);
    EXPECT_NE(box->text.find(L"arvexInst.exe [/S]"), std::wstring::npos) << narrow(box->text);
    app->press(*box, L"OK");
    EXPECT_EQ(app->waitForExit().value_or(12345), 2u);
}

TEST_F(RunningProgramGuard, NamesThatOnlyContainAWatchedNameDoNotRefuse) {
    // One name ends with icad.exe, the other begins with it, so matching by suffix, prefix or
    // substring would be noticed.
    startWatched(L"xicad.exe");
    startWatched(L"icad.exe.bak.exe");
    auto app = App::launch({{}, {L"second"}});
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForWizard());
    EXPECT_FALSE(app->currentMessageBox());
}

TEST_F(RunningProgramGuard, TwoWatchedProgramsNameOnlyTheFirstInSnapshotOrder) {
    std::wstring cad = startWatched(L"icad.exe");
    std::wstring addOn = startWatched(L"Arvex.exe");
    // The order in which the platform lists them decides.
    std::wstring first;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W e{};
    // Process32FirstW fails unless dwSize is set.
    e.dwSize = sizeof e;
    for (BOOL ok = Process32FirstW(snap, &e); ok && first.empty(); ok = Process32NextW(snap, &e)) {
        if (HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, e.th32ProcessID)) {
            wchar_t image[MAX_PATH] = {};
            // Full image paths are compared, so a process of the same name from another folder is
            // not taken for one of the two copies.
            if (GetProcessImageFileNameW(p, image, MAX_PATH) && (image == cad || image == addOn)) first = image;
            CloseHandle(p);
        }
    }
    CloseHandle(snap);
    ASSERT_FALSE(first.empty());

    auto app = App::launch({{}, {L"second"}});
    ASSERT_TRUE(app);
    auto box = app->waitForMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, refusal(first));
    app->press(*box, L"OK");
    EXPECT_EQ(app->waitForExit().value_or(0), static_cast<DWORD>(-1));
    EXPECT_FALSE(app->currentMessageBox()) << "only one box";
}

TEST_F(RunningProgramGuard, ItsOwnExecutableUnderAWatchedNameDoesNotRefuseItself) {
    // The launched process is itself listed under a watched name, one that refuses the start when
    // another process bears it.
    std::wstring renamed = dir_ + L"ARVEX.EXE";
    ASSERT_TRUE(CopyFileW(programPath().c_str(), renamed.c_str(), FALSE));
    LaunchOptions o;
    o.exe = renamed;
    o.args = {L"second"};
    auto app = App::launch(o);
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForWizard());
    EXPECT_FALSE(app->currentMessageBox());
}

}  // namespace
