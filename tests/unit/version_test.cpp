/*
 * Checks how a Windows version becomes a numeric code, first as a plain mapping from platform,
 * major, minor and build, then through the system query. For the query, the fixture points
 * versionQuery at a scripted function, a test sets the answer and any failure before it asks for
 * the code, and teardown puts GetVersionExW back. The last test uses no fixture and so asks the
 * real system.
 */
#include <gtest/gtest.h>

#include "system/windowsVersion.h"

namespace {

struct VersionRow {
    DWORD platform, major, minor, build;
    int code;
};

// Neighbouring builds pin the boundaries: 4.0 gives 0 at build 949, 2 at 950 and 3 at 951. The
// 0x1234 row expects the same 5 as plain 1998, so the high word of the build must not count there.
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

TEST(VersionClassification, Table) {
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
        sizes[calls] = info->dwOSVersionInfoSize;
        ++calls;
        // A failing call is still counted, but leaves the caller's record untouched.
        if ((calls == 1 && failFirst) || (calls == 2 && failSecond)) return FALSE;
        DWORD size = info->dwOSVersionInfoSize;
        OSVERSIONINFOEXW copy = answer;
        // The answer's own size field is 0, so the caller's is put back before the copy. That size
        // also bounds the copy: a 276-byte record gets just the leading part both record types
        // share.
        copy.dwOSVersionInfoSize = size;
        memcpy(info, &copy, size);
        return TRUE;
    }
};

class VersionQuery : public ::testing::Test {
protected:
    void SetUp() override {
        Scripted::calls = 0;
        Scripted::failFirst = Scripted::failSecond = false;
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

TEST_F(VersionQuery, AsksTwiceWithBothRecordSizesOnNt5AndLater) {
    answer(2, 6, 1);
    EXPECT_EQ(getWindowsVersionCode(), 401);
    ASSERT_EQ(Scripted::calls, 2);
    EXPECT_EQ(Scripted::sizes[0], 276u);
    EXPECT_EQ(Scripted::sizes[1], 284u);
}

TEST_F(VersionQuery, AsksOnceBeforeNt5) {
    answer(2, 4, 0);
    EXPECT_EQ(getWindowsVersionCode(), 103);
    EXPECT_EQ(Scripted::calls, 1);
}

TEST_F(VersionQuery, FailedFirstQueryIsUnclassified) {
    answer(2, 6, 1);
    Scripted::failFirst = true;
    EXPECT_EQ(getWindowsVersionCode(), 0);
}

TEST_F(VersionQuery, FailedSecondQueryLeavesTheRecordCleared) {
    answer(2, 6, 1);
    Scripted::failSecond = true;
    EXPECT_EQ(getWindowsVersionCode(), 0);
}

TEST(VersionUnderWine, DefaultPrefixReportsWindows7) { EXPECT_EQ(getWindowsVersionCode(), 401); }

}  // namespace
