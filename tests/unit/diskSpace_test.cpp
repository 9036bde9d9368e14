/*
 * Checks that free disk space comes back in mebibytes, with -1 where a path cannot be asked, and
 * that the conversion from bytes keeps fractions.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "system/diskSpace.h"
#include "testSupport.h"

namespace {

TEST(FreeDiskSpace, ExistingPathGivesMebibytesMissingPathGivesMinusOne) {
    std::wstring dir = freshTempDir(L"space");
    double mb = getFreeDiskSpaceMB(dir);
    EXPECT_GT(mb, 0.0);
    ULARGE_INTEGER caller, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceExW(dir.c_str(), &caller, &total, &free));
    // Within 64 MiB of the volume's free bytes at this moment: bytes or KiB
    // would be off by orders of magnitude.
    EXPECT_NEAR(mb, free.QuadPart / 1048576.0, 64.0);

    // -1 keeps a failed query apart from a full volume's 0. The second check counts on no volume
    // being at Q:.
    EXPECT_EQ(getFreeDiskSpaceMB(dir + L"missing\\deeper\\"), -1.0);
    EXPECT_EQ(getFreeDiskSpaceMB(L"Q:\\"), -1.0);
    removeTree(dir);
}

TEST(FreeDiskSpace, BytesToMebibytesKeepsTheFraction) {
    struct Row {
        unsigned long long bytes;
        double mb;
    };
    // The last row lies beyond 32 bits: 2 to the 42nd bytes are 4194304 MB, and 524288 more add
    // the half.
    const Row rows[] = {{0, 0.0},          {1048576, 1.0},         {1572864, 1.5},
                        {1, 1.0 / 1048576}, {20ull << 20, 20.0},   {(1ull << 42) + 524288, 4194304.5}};
    for (const auto& row : rows) EXPECT_DOUBLE_EQ(bytesToMB(row.bytes), row.mb) << row.bytes << " bytes";
}

}  // namespace
