// The attribute bitmap cursor, bit by bit to its end.
#include <gtest/gtest.h>

#include <vector>

#include "zrotbitmapscan.h"

namespace {

// The result holds steps + 1 entries: the status before any step, then what each ++ returned, so
// out[i] is bit i.
std::vector<bitStatusType> walk(uint32_t map, int steps) {
    BitMapScan s(map);
    std::vector<bitStatusType> out{s()};
    for (int i = 0; i < steps; i++) out.push_back(++s);
    return out;
}

TEST(BitMapScan, StepsToTheEnd) {
    std::vector<bitStatusType> low = walk(0x5, 31);
    EXPECT_EQ(ON, low[0]);
    EXPECT_EQ(OFF, low[1]);
    EXPECT_EQ(ON, low[2]);
    for (int i = 3; i < 32; i++) EXPECT_EQ(OFF, low[i]) << i;

    BitMapScan high(0x80000000u);
    for (int i = 1; i < 31; i++) EXPECT_EQ(OFF, ++high) << i;
    // Thirty steps have brought the cursor to bit 30, so the postfix form, too, answers with the
    // status after its step: bit 31.
    EXPECT_EQ(ON, high++);   // the 31st step
    EXPECT_EQ(OFF, ++high);  // the 32nd
    EXPECT_EQ(END, high());
    EXPECT_EQ(END, ++high);
    high.reset();
    EXPECT_EQ(OFF, high());
    for (int i = 1; i < 31; i++) ++high;
    EXPECT_EQ(ON, ++high);
}

}  // namespace
