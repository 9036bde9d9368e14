// The exit code of each way a run ends.
#include <gtest/gtest.h>

#include "app/exitCodes.h"

namespace {

TEST(ExitCodes, EachEndOfTheRunHasItsCode) {
    EXPECT_EQ(exitCodeFor(InstallResult::installed), 0);
    EXPECT_EQ(exitCodeFor(InstallResult::installedWithErrors), 1);
    EXPECT_EQ(exitCodeFor(InstallResult::setupFileDamaged), 5);
    EXPECT_EQ(exitCodeFor(InstallResult::folderNotWritable), 6);
    EXPECT_EQ(exitCodeFor(InstallResult::rolledBack), 7);
}

}  // namespace
