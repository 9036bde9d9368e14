// Start-up decisions of the real program under Wine, watched through the
// trace build: the two version branches, the "second" argument, the language
// of the catalogue and the exit code.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Driver.h"
#include "testSupport.h"

using namespace e2e;

namespace {

const std::wstring kSeparator =
    L"---------------------------------------------------------------------------\n\n";

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshTempDir(L"startup");
        trace_ = dir_ + L"trace.log";
    }
    void TearDown() override { removeTree(dir_); }

    // Starts the trace build, waits for the wizard, closes it and returns the
    // trace; the exit code must be 0.
    std::vector<std::wstring> runAndClose(LaunchOptions o) {
        o.traceFile = trace_;
        auto app = App::launch(o);
        if (!app || !app->waitForWizard()) return {};
        PostMessageW(app->wizard(), WM_CLOSE, 0, 0);
        auto code = app->waitForExit();
        EXPECT_EQ(code.value_or(12345), 0u);
        return readTrace(trace_);
    }

    std::wstring dir_, trace_;
};

bool contains(const std::vector<std::wstring>& lines, const std::wstring& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int countPrefix(const std::vector<std::wstring>& lines, const std::wstring& prefix) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::wstring& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST_F(Startup, OldWindowsTakesTheOldBranchWithoutArgumentLinesOrRelaunch) {
    for (const wchar_t* version : {L"winxp", L"win2k"}) {
        SCOPED_TRACE(narrow(version));
        DeleteFileW(trace_.c_str());
        LaunchOptions o;
        o.windowsVersion = version;
        o.args = {L"second"};
        auto lines = runAndClose(o);
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[0], kSeparator);
        EXPECT_EQ(lines[1], L"_tWinMain(): start, ParamCount() = 1");
        EXPECT_EQ(countPrefix(lines, L"_tWinMain():_tWinMain start, ParamStr"), 0);
        EXPECT_FALSE(contains(lines, L"_tWinMain():ENV_MUTEX exists -> second run"));
        // Wine's token is an administrator's, so the probe gives privilege 1.
        EXPECT_TRUE(contains(lines, L"runSetup(): start, privileges = 1"));
        EXPECT_FALSE(contains(lines, L"runElevated():start, exename = " + programPath(true)));
        EXPECT_EQ(lines[lines.size() - 2], L"runSetup(): end");
        EXPECT_EQ(lines.back(), L"_tWinMain(): end");
    }
}

TEST_F(Startup, SecondRunOnWindows7GetsPrivilegeOne) {
    LaunchOptions o;
    o.windowsVersion = L"win7";
    o.args = {L"SECOND", L"paramStr"};
    auto lines = runAndClose(o);
    std::vector<std::wstring> expected = {
        kSeparator,
        L"_tWinMain(): start, ParamCount() = 2",
        L"_tWinMain():_tWinMain start, ParamStr( 0) = " + programPath(true),
        L"_tWinMain():_tWinMain start, ParamStr( 1) = SECOND",
        L"_tWinMain():ENV_MUTEX exists -> second run",
        L"_tWinMain():call runSetup()",
        L"runSetup(): start, privileges = 1",
        L"runSetup(): end",
        L"_tWinMain(): end",
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

// Which first arguments mark the elevated second run.
TEST_F(Startup, OnlyTheWordSecondAsFirstArgumentIsASecondRun) {
    struct Row {
        const wchar_t* rawArgs;
        bool second;
    } rows[] = {
        {L"second", true},       {L"Second", true},         {L"SECOND user", true},
        {L"seconds", false},     {L"\" second \"", false},  {L"first second", false},
    };
    for (const Row& row : rows) {
        LaunchOptions o;
        o.windowsVersion = L"win7";
        o.rawArgs = row.rawArgs;
        // A first run asks the elevation probe; under Wine it may relaunch, so
        // only the branch line is looked at.
        o.traceFile = trace_;
        DeleteFileW(trace_.c_str());
        auto app = App::launch(o);
        ASSERT_TRUE(app);
        bool sawBranch = false;
        for (int i = 0; i < 1000 && !sawBranch; ++i) {
            auto lines = readTrace(trace_);
            sawBranch = contains(lines, L"_tWinMain():ENV_MUTEX exists -> second run") ||
                        contains(lines, L"_tWinMain():ENV_MUTEX does not exists -> first run");
            if (!sawBranch) Sleep(10);
        }
        auto lines = readTrace(trace_);
        EXPECT_EQ(contains(lines, L"_tWinMain():ENV_MUTEX exists -> second run"), row.second)
            << narrow(row.rawArgs);
        // A first run hands over to an elevated copy and ends; the copy shows the wizard.
        std::unique_ptr<App> copy;
        if (!row.second) {
            EXPECT_EQ(app->waitForExit().value_or(12345), 0u) << narrow(row.rawArgs);
            copy = App::waitForOtherWizard(app->pid());
        }
        App& shown = row.second ? *app : *copy;
        if (shown.waitForWizard()) PostMessageW(shown.wizard(), WM_CLOSE, 0, 0);
        EXPECT_EQ(shown.waitForExit().value_or(12345), 0u);
    }
}

// A first run on a Windows with user account control probes the token (an
// administrator's under Wine), starts itself again through "runas" with the
// default argument line and ends; the copy is the second run and shows the
// wizard with privilege 1. Windows 8, 8.1 and 10 report 6.2 to a program
// without a supportedOS list, a version the classification leaves at 0.
TEST_F(Startup, FirstRunRelaunchesElevatedAndTheCopyRunsTheWizard) {
    const std::wstring exe = programPath(true);
    const std::vector<std::wstring> expected = {
        kSeparator,
        L"_tWinMain(): start, ParamCount() = 0",
        L"_tWinMain():ENV_MUTEX does not exists -> first run",
        L"_tWinMain():call GetProcessElevation()",
        L"GetProcessElevation():start",
        L"GetProcessElevation():GetTokenInformation() returned true",
        L"GetProcessElevation():pElevationType() != TokenElevationTypeLimited",
        L"GetProcessElevation():IsUserAnAdmin() is true",
        L"GetProcessElevation():return true",
        L"_tWinMain():GetProcessElevation() returned true",
        L"_tWinMain():call runElevated()",
        L"",
        L"runElevated():start, exename = " + exe,
        L"runElevated():start, params  = second paramStr version user environ",
        L"runElevated():return true",
        L"_tWinMain(): end",
        // the elevated copy
        kSeparator,
        L"_tWinMain(): start, ParamCount() = 5",
        L"_tWinMain():_tWinMain start, ParamStr( 0) = " + exe,
        L"_tWinMain():_tWinMain start, ParamStr( 1) = second",
        L"_tWinMain():_tWinMain start, ParamStr( 2) = paramStr",
        L"_tWinMain():_tWinMain start, ParamStr( 3) = version",
        L"_tWinMain():_tWinMain start, ParamStr( 4) = user",
        L"_tWinMain():ENV_MUTEX exists -> second run",
        L"_tWinMain():call runSetup()",
        L"runSetup(): start, privileges = 1",
        L"runSetup(): end",
        L"_tWinMain(): end",
    };
    // Server 2003 (5.2) is above the threshold as it always was.
    for (const wchar_t* version : {L"win7", L"win8", L"win81", L"win10", L"vista", L"win2003"}) {
        SCOPED_TRACE(narrow(version));
        DeleteFileW(trace_.c_str());
        LaunchOptions o;
        o.windowsVersion = version;
        o.traceFile = trace_;
        auto first = App::launch(o);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->waitForExit().value_or(12345), 0u);
        EXPECT_TRUE(first->windows().empty());
        auto copy = App::waitForOtherWizard(first->pid());
        ASSERT_TRUE(copy);
        // On the options page, which gets its windows at "continue".
        copy->click(L"cbAgree");
        copy->settle();
        copy->click(L"btnOK");
        copy->settle();
        EXPECT_TRUE(copy->checked(L"cbInstallForAllUsers"));
        PostMessageW(copy->wizard(), WM_CLOSE, 0, 0);
        EXPECT_EQ(copy->waitForExit().value_or(12345), 0u);

        auto lines = readTrace(trace_);
        ASSERT_EQ(lines.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    }
}

// Each build the tests start is the one of the tree under test, and runs with
// that tree's bitness: the tests of the shipped exe must not fall back to the
// test tree's twins, nor mix 32-bit and 64-bit builds.
TEST(ProgramUnderTest, EveryBuildRunsFromItsTreeWithItsBitness) {
    // The product tree holds only 32-bit builds.
    if (getenv("ARVEX_PROGRAM_TREE")) {
        EXPECT_EQ(imageMachine(programPath()), IMAGE_FILE_MACHINE_I386);
    }
    const std::wstring builds[] = {programPath(), programPath(true), testProgramPath(L"arvexInst-user"),
                                   testProgramPath(L"arvexInst-truncated"), testProgramPath(L"arvexInst-damaged"),
                                   testProgramPath(L"arvexInst-limited"), testProgramPath(L"arvexInst-refused")};
    for (const std::wstring& exe : builds) {
        SCOPED_TRACE(narrow(exe));
        LaunchOptions o;
        o.exe = exe;
        o.args = {L"second"};
        auto app = App::launch(o);
        ASSERT_TRUE(app);
        ASSERT_TRUE(app->waitForWizard());
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, app->pid());
        ASSERT_TRUE(process);
        wchar_t image[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        BOOL named = QueryFullProcessImageNameW(process, 0, image, &size);
        BOOL wow64 = FALSE;
        BOOL asked = IsWow64Process(process, &wow64);
        CloseHandle(process);
        ASSERT_TRUE(named && asked);
        EXPECT_EQ(CompareStringOrdinal(image, -1, exe.c_str(), -1, TRUE), CSTR_EQUAL) << narrow(image);
        EXPECT_EQ(wow64 != FALSE, programRunsUnderWow64());
        PostMessageW(app->wizard(), WM_CLOSE, 0, 0);
        EXPECT_EQ(app->waitForExit().value_or(12345), 0u);
    }
}

TEST_F(Startup, ClosingTheWizardExitsWithZero) {
    auto app = App::launch({{}, {L"second"}});
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForWizard());
    PostMessageW(app->wizard(), WM_CLOSE, 0, 0);
    EXPECT_EQ(app->waitForExit().value_or(12345), 0u);
}

}  // namespace
