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

// A run refused before it started ends with the code of what stopped it.
// The wizard's own refusal, No to going on without the CAD program, is the
// user's choice: the cancelled code, which no process ever ends with (the
// wizard's run ends with 0 or -1).
TEST(ExitCodes, EachRefusalHasItsCode) {
    EXPECT_EQ(exitCodeFor(Refusal::none), 0);
    EXPECT_EQ(exitCodeFor(Refusal::noDiskSpace), 4);
    EXPECT_EQ(exitCodeFor(Refusal::folderNotUsable), 6);
    EXPECT_EQ(exitCodeFor(Refusal::folderOthersCanChange), 6);
    EXPECT_EQ(exitCodeFor(Refusal::cadProgramMissing), 1223);
}

}  // namespace
