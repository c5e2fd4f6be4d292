// Attribute values: conversions at 32 bits and comparisons decided by the
// left value's type.
#include <gtest/gtest.h>

#include <sstream>

#include "attrvalue.h"

namespace {

std::string printed(const AttrValue& v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

// The number types do not wrap into each other: -5 reads as unsigned 0, and 2147483648 reads as
// long 0. Text becomes a signed 32-bit number first, clamped at its ends, and that number is then
// taken as unsigned: "-1" gives 4294967295 and "-9999999999" gives 2147483648.
TEST(Values, ConversionsByOwnType) {
    struct Case {
        AttrValue v;
        const char* text;
        int32_t asLong;
        uint32_t asUnsigned;
        const char* print;
    } cases[] = {
        {AttrValue(), "", 0, 0, "(NULL)"},
        {AttrValue(int32_t(-5)), "-5", -5, 0, "(long,-5)"},
        {AttrValue(uint32_t(4294967295u)), "4294967295", 0, 4294967295u, "(ulong,4294967295)"},
        {AttrValue(uint32_t(2147483648u)), "2147483648", 0, 2147483648u, "(ulong,2147483648)"},
        {AttrValue(uint32_t(2147483647u)), "2147483647", 2147483647, 2147483647u, "(ulong,2147483647)"},
        {AttrValue("up"), "up", 0, 0, "(char,up)"},
        {AttrValue("-1"), "-1", -1, 4294967295u, "(char,-1)"},
        {AttrValue("0x10"), "0x10", 16, 16, "(char,0x10)"},
        {AttrValue("9999999999"), "9999999999", 2147483647, 2147483647u, "(char,9999999999)"},
        {AttrValue("-9999999999"), "-9999999999", INT32_MIN, 2147483648u, "(char,-9999999999)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.print);
        EXPECT_STREQ(c.text, c.v.asString().text());
        EXPECT_EQ(c.asLong, c.v.asLong());
        EXPECT_EQ(c.asUnsigned, c.v.asUnsigned());
        EXPECT_EQ(c.print, printed(c.v));
    }
    AttrValue odd;
    odd.setTypeCode(9);
    // The escapes keep the last two question marks and the parenthesis from being read as a
    // trigraph for a closing bracket.
    EXPECT_EQ("(\?\?\?)", printed(odd));
}

// The right value is converted to the left one's type first, so swapping the sides can change the
// answer: 5 against "0x5" compares the numbers 5 and 5, while "0x5" against 5 compares texts and
// is less, as 0 sorts before 5. Unsigned 7 is less than "-1", which becomes 4294967295.
TEST(Values, ComparisonsFollowTheLeftType) {
    struct Case {
        AttrValue l, r;
        bool eq, gt, lt;
    } cases[] = {
        {AttrValue("5"), AttrValue(int32_t(5)), true, false, false},
        {AttrValue(int32_t(5)), AttrValue("0x5"), true, false, false},
        {AttrValue("0x5"), AttrValue(int32_t(5)), false, false, true},
        {AttrValue(int32_t(-1)), AttrValue(uint32_t(4294967295u)), false, false, true},
        {AttrValue(uint32_t(4294967295u)), AttrValue(int32_t(-1)), false, true, false},
        {AttrValue("ab"), AttrValue("abc"), false, false, false},
        {AttrValue("abc"), AttrValue("ab"), false, true, false},
        {AttrValue(int32_t(0)), AttrValue("none"), true, false, false},
        {AttrValue("none"), AttrValue(int32_t(0)), false, true, false},
        {AttrValue(), AttrValue(), false, false, false},
        {AttrValue(), AttrValue(int32_t(1)), false, false, false},
        {AttrValue(int32_t(7)), AttrValue("5"), false, true, false},
        {AttrValue(int32_t(-7)), AttrValue("5"), false, false, true},
        {AttrValue(uint32_t(7)), AttrValue("-1"), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printed(c.l) + " vs " + printed(c.r));
        EXPECT_EQ(c.eq, c.l == c.r);
        EXPECT_EQ(!c.eq, c.l != c.r);
        EXPECT_EQ(c.gt, c.l > c.r);
        EXPECT_EQ(c.lt, c.l < c.r);
        // This is greater or equal, not the reverse of less: for two null values none of the
        // operators holds except !=.
        EXPECT_EQ(c.gt || c.eq, c.l >= c.r);
        EXPECT_EQ(c.lt || c.eq, c.l <= c.r);
    }
    // With a text or a number the right side becomes a value first.
    EXPECT_TRUE(AttrValue(uint32_t(6)) == "6");
    EXPECT_TRUE(AttrValue(uint32_t(6)) == "0x6");
    // The number becomes the text "6", which differs from "0x6".
    EXPECT_FALSE(AttrValue("0x6") == uint32_t(6));
    EXPECT_TRUE(AttrValue("6") == uint32_t(6));
    EXPECT_TRUE(AttrValue("6") == zrcString("6"));
    // A null value does not even equal the empty text it converts to.
    EXPECT_FALSE(AttrValue() == "");
    AttrValue copy = AttrValue("kept");
    AttrValue assigned;
    assigned = copy;
    EXPECT_TRUE(assigned == "kept");
}

}  // namespace
