/*
 * Checks that formatUnsigned writes an int's 32 bits as an unsigned decimal number.
 */
#include <gtest/gtest.h>

#include <climits>

#include "system/trace.h"

namespace {

TEST(TraceFormatUnsigned, ValueTakenAsUnsigned32Bit) {
    struct Row {
        int value;
        const wchar_t* text;
    };
    // Negative values wrap by 2^32: -1 gives 4294967296 - 1 = 4294967295.
    const Row rows[] = {{0, L"0"},           {-1, L"4294967295"},        {1223, L"1223"},
                        {INT_MAX, L"2147483647"}, {INT_MIN, L"2147483648"}, {-2, L"4294967294"}};
    for (const auto& row : rows) EXPECT_EQ(formatUnsigned(row.value), row.text) << row.value;
}

}  // namespace
