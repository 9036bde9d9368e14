/*
 * Covers the version code as a mapping and as a query, then the decision built on it: whether the
 * relaunch branch is taken. The scripted query keeps its state in statics because it must have the
 * plain signature of GetVersionExW, so the fixture resets the call count, failures and answer
 * before each test. The relaunch test passes each classified code, with its platform and major
 * number, to takesRelaunchBranch.
 */
#include <gtest/gtest.h>

#include "system/accountControl.h"
#include "system/windowsVersion.h"

namespace {

struct VersionRow {
    DWORD platform, major, minor, build;
    int code;
};

const VersionRow kRows[] = {
    {1, 4, 0, 950, 2},      {1, 4, 0, 951, 3},     {1, 4, 0, 1080, 3},   {1, 4, 3, 1081, 4},
    {1, 4, 0, 949, 0},      {1, 4, 10, 1998, 5},   {1, 4, 10, 1999, 6},  {1, 4, 10, 2182, 6},
    {1, 4, 10, 2183, 7},    {1, 4, 10, 1997, 0},   {1, 4, 90, 0, 8},     {1, 4, 50, 3000, 0},
    {1, 5, 0, 950, 0},      {1, 4, 10, (0x1234u << 16) | 1998, 5},
    {2, 3, 51, 0, 102},     {2, 4, 0, 0, 103},     {2, 5, 0, 0, 104},    {2, 5, 1, 2600, 105},
    {2, 5, 2, 0, 106},      {2, 6, 0, 0, 107},     {2, 6, 1, 7601, 401}, {2, 6, 2, 9200, 0},
    {2, 6, 3, 9600, 0},     {2, 7, 0, 0, 0},       {2, 7, 1, 0, 502},    {2, 8, 0, 0, 550},
    {2, 10, 0, 19045, 550}, {2, 3, 10, 0, 0},      {3, 0, 0, 0, 202},    {3, 9, 9, 9, 202},
    {0, 5, 1, 0, 0},        {4, 6, 1, 0, 0},
};

TEST(WindowsVersionClassification, Table) {
    for (const auto& r : kRows)
        EXPECT_EQ(classifyWindowsVersion(r.platform, r.major, r.minor, r.build), r.code)
            << "platform " << r.platform << " version " << r.major << "." << r.minor << " build "
            << r.build;
}

// The query seam: records the sizes asked for and answers from a script.
struct Scripted {
    static inline int calls = 0;
    static inline DWORD sizes[4] = {};
    static inline bool failFirst = false, failSecond = false;
    static inline OSVERSIONINFOEXW answer{};
    static BOOL WINAPI query(LPOSVERSIONINFOW info) {
        // The index is the number of earlier calls, so the first size lands in sizes[0]; the array
        // has room for four calls in a test.
        sizes[calls] = info->dwOSVersionInfoSize;
        ++calls;
        if ((calls == 1 && failFirst) || (calls == 2 && failSecond)) return FALSE;
        DWORD size = info->dwOSVersionInfoSize;
        OSVERSIONINFOEXW copy = answer;
        copy.dwOSVersionInfoSize = size;
        memcpy(info, &copy, size);
        return TRUE;
    }
};

class WindowsVersionQuery : public ::testing::Test {
protected:
    void SetUp() override {
        Scripted::calls = 0;
        Scripted::failFirst = Scripted::failSecond = false;
        // The helper below sets three fields only, so the build stays 0 from here; 6.1 must give
        // 401 without one.
        Scripted::answer = OSVERSIONINFOEXW{};
        versionQuery = Scripted::query;
    }
    void TearDown() override { versionQuery = ::GetVersionExW; }
    void answer(DWORD platform, DWORD major, DWORD minor) {
        Scripted::answer.dwPlatformId = platform;
        Scripted::answer.dwMajorVersion = major;
        Scripted::answer.dwMinorVersion = minor;
    }
};

TEST_F(WindowsVersionQuery, AsksTwiceWithBothRecordSizesOnNt5AndLater) {
    answer(2, 6, 1);
    EXPECT_EQ(getWindowsVersionCode(), 401);
    // Stops the test on a wrong count: sizes is not reset between tests, so its entries could be
    // left from an earlier one.
    ASSERT_EQ(Scripted::calls, 2);
    // 276 bytes is OSVERSIONINFOW and 284 is the longer OSVERSIONINFOEXW, so the short form has to
    // be asked for first.
    EXPECT_EQ(Scripted::sizes[0], 276u);
    EXPECT_EQ(Scripted::sizes[1], 284u);
}

TEST_F(WindowsVersionQuery, AsksOnceBeforeNt5) {
    answer(2, 4, 0);
    EXPECT_EQ(getWindowsVersionCode(), 103);
    EXPECT_EQ(Scripted::calls, 1);
}

TEST_F(WindowsVersionQuery, FailedFirstQueryIsUnclassified) {
    answer(2, 6, 1);
    Scripted::failFirst = true;
    EXPECT_EQ(getWindowsVersionCode(), 0);
}

// The first answer alone would give 401; expecting 0 shows that it must not survive a failed
// second query.
TEST_F(WindowsVersionQuery, FailedSecondQueryLeavesTheRecordCleared) {
    answer(2, 6, 1);
    Scripted::failSecond = true;
    EXPECT_EQ(getWindowsVersionCode(), 0);
}

// Which versions the start-up relaunches elevated on: the code's threshold,
// plus NT 6 and later where the table gives 0 (6.2 is what Windows 8 to 11
// report to a program without a supportedOS list).
TEST(RelaunchBranch, AboveTheThresholdOrAnUnclassifiedNtSixOrLater) {
    const struct {
        DWORD platform, major, minor;
        bool relaunch;
    } rows[] = {
        {2, 5, 1, false},  // XP: 105
        {2, 5, 0, false},  {2, 4, 0, false}, {2, 3, 51, false},
        {2, 5, 2, true},   // Server 2003: 106
        {2, 6, 0, true},   {2, 6, 1, true},  {2, 6, 2, true},  {2, 6, 3, true},
        {2, 6, 4, true},   {2, 7, 0, true},  {2, 7, 1, true},  {2, 10, 0, true},
        {2, 3, 10, false},  // unclassified, but older than 6
        {2, 5, 3, false},
        {1, 4, 10, false},  {1, 4, 90, false}, {1, 6, 2, false},  // the 95 family, known or not
        {3, 6, 2, true},    // CE: 202
        {0, 6, 2, false},  {4, 6, 2, false},
    };
    for (const auto& r : rows) {
        int code = classifyWindowsVersion(r.platform, r.major, r.minor, 0);
        // The code alone cannot decide: NT 6.2 and NT 3.10 both classify as 0, yet the first must
        // relaunch and the second must not. The major number separates them, and the platform
        // keeps 6.2 on platforms 0, 1 and 4 out.
        EXPECT_EQ(takesRelaunchBranch(code, r.platform, r.major), r.relaunch)
            << "platform " << r.platform << " version " << r.major << "." << r.minor << " code " << code;
    }
}

TEST(WindowsVersionUnderWine, DefaultPrefixReportsWindows7) { EXPECT_EQ(getWindowsVersionCode(), 401); }

}  // namespace
