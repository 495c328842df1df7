// Decimal numbers to doubles where the text has many zeros after the point: the result is
// the correctly rounded double of the whole number, however many zeros there are.
#include "base/decimal.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(DecimalToDouble, ManyZerosAfterThePointRoundAsTheWholeNumber)
{
    // Expected values: the exact decimals rounded to nearest, ties to even.
    const struct {
        CDecimalNumber number;
        double expected;
        const char* what;
    } cases[] = {
        {{false, 1, 2000, 5, 0}, 1.0, "1.(2000 zeros)5"},
        // 2^53 + 1 lies halfway between two doubles: the far digit breaks the tie upward.
        {{false, 9007199254740993u, 1500, 1, 0}, 9007199254740994.0, "2^53+1 .(1500 zeros)1"},
        {{false, 9007199254740993u, 1500, 0, 0}, 9007199254740992.0, "2^53+1 exactly: ties to even"},
        {{false, 18014398509481986u, 1250, 3, 0}, 18014398509481988.0, "2^54+2 .(1250 zeros)3"},
        {{false, 0, 300, 123, 0}, std::ldexp(0x15165898f0df12, -1000 - 52), "0.(300 zeros)123"},
        {{false, 0, 400, 5, 100}, std::ldexp(0x156e1fc2f8f359, -998 - 52), "0.(400 zeros)5e100"},
        {{false, 0, 2000, 7, 0}, 0.0, "0.(2000 zeros)7: below the range"},
        {{true, 12345, 1300, 999, -10}, -std::ldexp(0x14b6231abfd271, -20 - 52), "-12345.(1300 zeros)999e-10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecimalToDouble(c.number), c.expected) << c.what;
    }
}
