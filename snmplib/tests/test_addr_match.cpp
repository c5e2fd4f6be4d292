// Address patterns, wildcard patterns and the form checks of address texts.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "qzsnmp_conf.h"
#include "qzsnmp_hostaddr.h"

namespace {

// inet_addr gives the address in network byte order, the form the functions under test take and
// return.
uint32_t A(const char* dotted) { return inet_addr(dotted); }

// want is 0 for a match, 1 for no match and -1 for a malformed pattern.
struct MatchCase {
    const char* pattern;
    const char* addr;
    int want;
};

// Both matchers share the rules: missing fields are wildcards, ranges are
// inclusive, a reversed range is malformed wherever it is reached, fields are
// examined in order, and a number that is no octet makes the pattern invalid.
const MatchCase kMatches[] = {
    {"10.*", "10.1.2.3", 0},
    {"10..2", "10.2.0.0", 0},
    {"10.1.2.1-9", "10.1.2.5", 0},
    {"10.1.2.1-9", "10.1.2.9", 0},
    {"10.1.2.1-9", "10.1.2.10", 1},
    {"10.1.2.9-1", "10.1.2.10", -1},
    {"10.5-1.*.*", "10.3.0.0", -1},
    {"10.5-1.*.*", "11.3.0.0", 1},
    {"10.1.2.-9", "10.1.2.3", -1},
    {"10.-5.*.*", "10.1.1.1", -1},
    {"10.5-.*.*", "10.1.1.1", -1},
    {"10.1*.*.*", "10.1.1.1", -1},
    {"11.-5.*.*", "10.0.0.0", 1},
    {"10.a.*.*", "99.1.1.1", -1},
    {"10.1.2.3", "10.1.2.3", 0},
    {"10.1.2.3", "10.1.2.4", 1},
    // Octets are never taken modulo 256.
    {"256.1.1.1", "0.1.1.1", -1},
    {"10.1.2.0-300", "10.1.2.44", -1},
    {"10.1.2.300-301", "10.1.2.44", -1},
    {"0010.1.1.1", "10.1.1.1", -1},
};

TEST(SnmpAddrMatch, PatternsMatchByFieldAndRefuseValuesAbove255) {
    for (const MatchCase& c : kMatches) {
        SCOPED_TRACE(std::string(c.pattern) + " vs " + c.addr);
        EXPECT_EQ(c.want, QZsnmpInternetMatch(c.pattern, A(c.addr)));
        EXPECT_EQ(c.want, QZsnmpMatchWild(c.pattern, A(c.addr)));
    }
}

// The two checks are independent. _okIPAddr wants four non-empty fields and accepts a.b.c.d, while
// _QZsnmpIsIPaddr accepts an incomplete 1.2.3 but no letters.
TEST(SnmpAddrMatch, TextChecksOfTheValidation) {
    struct {
        const char* text;
        int ok, isIp;
    } cases[] = {
        {"1.2.3.4", 1, 1}, {".1.2.3", 0, 1}, {"1.2.3.", 0, 1}, {"1..2.3", 0, 1},
        {"1.2.3", 0, 1},   {"a.b.c.d", 1, 0}, {"", 0, 0},       {"1.2.3.4.5", 0, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.ok, _okIPAddr(c.text));
        EXPECT_EQ(c.isIp, _QZsnmpIsIPaddr(c.text));
    }
    EXPECT_EQ(0, _QZsnmpIsIPaddr(nullptr));
}

TEST(SnmpAddrMatch, WildcardFormChecks) {
    struct {
        const char* name;
        int wild, valid;
    } cases[] = {
        {"10.1.2.3", 0, 0},   {"10.1.2.*", 1, 1},  {"10.1.2.1-9", 1, 1}, {"10.1.2.x", 0, 0},
        {"*.*.*.*", 1, 1},    {"10.*.*.*", 1, 1},  {"10.1-5.*.3", 1, 1}, {"10.1.*", 1, 0},
        {"10.1.*.", 1, 0},    {"10..2.*", 1, 0},   {"10.1.2*.3", 1, 0},  {"10.1.*5.3", 1, 0},
        {"-1.2.3.4", 1, 0},   {"10.1.2.3-", 1, 0}, {"", 0, 0},           {"10.1.2.1-256", 1, 0},
        {"300.*.*.*", 1, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wild, QZsnmpIsWild(c.name));
        EXPECT_EQ(c.valid, QZsnmpIsValidWild(c.name));
    }
}

TEST(SnmpAddrMatch, HostAddressOfDottedTextAndOfNothing) {
    EXPECT_EQ(A("10.1.2.3"), QZsnmpHostAddress("10.1.2.3", nullptr));
    EXPECT_EQ(QZSNMP_NO_ADDR, QZsnmpHostAddress("", nullptr));
    EXPECT_EQ(QZSNMP_NO_ADDR, QZsnmpHostAddress(nullptr, nullptr));
    // A pointer value that no lookup could return, so that finding null afterwards proves the
    // function cleared it.
    struct hostent* h = reinterpret_cast<struct hostent*>(1);
    EXPECT_EQ(QZSNMP_NO_ADDR, QZsnmpHostAddress(nullptr, &h));
    EXPECT_EQ(nullptr, h);
}

}  // namespace
