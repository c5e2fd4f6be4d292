// The address and string pattern checks on both forms of address pattern,
// on runs that would overflow a fixed buffer or a converted number, and on
// what they must refuse.
#include <gtest/gtest.h>

#include <string>

#include "regexp_check.h"

namespace {

struct Case {
    const char* text;
    int valid;
};

TEST(RegexpCheck, AddressPatternsOfBothForms) {
    const Case cases[] = {
        {"10.67.[1-5].*", 1},      {"10.1.2.3", 1},         {"*.*.*.*", 1},
        {"0.0.0.255", 1},          {"1-9.2.3.4", 1},        {"010.001.2.3", 1},
        {"10\\.67\\.[1-5]\\..*", 1}, {"1\\.2\\.3\\.(4|5)", 1},
        {"10.1.2.300", 0},         {"1.2.3", 0},            {"1.2.3.4.5", 0},
        {"1..2.3", 0},             {"1.2.3.*||", 0},        {"[1-5.2.3.4", 0},
        {"1\\.2\\.3", 0},          {"1\\.2\\.3\\.(", 0},    {"", 0},
        {"a.b.c.d", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regexp_check_ipaddr(c.text) == 0, c.valid == 1) << c.text;
}

TEST(RegexpCheck, StringPatternsAreExtendedRegularExpressions) {
    const Case cases[] = {
        {"5", 1}, {"5.*", 1}, {"(1|2)+", 1}, {"[0-9]{2}", 1}, {"(", 0}, {"[", 0}, {"a{2", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(regexp_check_string(c.text) == 0, c.valid == 1) << c.text;
}

TEST(RegexpCheck, LongRunsNeedNoFixedBuffer) {
    std::string zeros(1 << 20, '0');
    EXPECT_EQ(regexp_check_ipaddr(("1.2.3." + zeros + "7").c_str()), 0);  // leading zeros: 7
    EXPECT_NE(regexp_check_ipaddr(("1.2.3.1" + zeros).c_str()), 0);       // a huge number
    EXPECT_NE(regexp_check_ipaddr(std::string(1 << 20, '.').c_str()), 0);
}

TEST(RegexpCheck, PatternsThatWouldExhaustTheCompilerAreInvalid) {
    EXPECT_NE(0, regexp_check_string("a++++++++++++++++++++"));
    EXPECT_NE(0, regexp_check_string("(a*)*"));
    EXPECT_EQ(0, regexp_check_string("link(Up|Down)"));
    EXPECT_NE(0, regexp_check_ipaddr("10\\.(1+)+\\.1\\.1"));
    EXPECT_EQ(0, regexp_check_ipaddr("10\\.[0-9]+\\.1\\.1"));
}

}  // namespace
