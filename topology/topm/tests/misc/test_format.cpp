// Formatting and parsing of record values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "topo_format.h"

namespace {

TEST(FormatHexBytes, AddressesNullAndEmpty) {
    const unsigned char mac[] = {0x08, 0x00, 0x5a, 0x01, 0x02, 0x03};
    EXPECT_STREQ("0x08005A010203", formatHexBytes(mac, 6));
    EXPECT_STREQ("<none>", formatHexBytes(mac, 0));
    EXPECT_STREQ("<invalid>", formatHexBytes(nullptr, 6));
    unsigned char thirty[30];
    memset(thirty, 0xab, sizeof thirty);
    EXPECT_EQ(2u + 60u, strlen(formatHexBytes(thirty, 30)));
}

TEST(ParseHexBytes, TheThreeSpellingsGiveTheSameBytes) {
    const unsigned char want[] = {0x08, 0x00, 0x5a, 0x01, 0x02, 0x03};
    for (const char* text : {"08:00:5A:1:2:3", "08-00-5a-01-02-03", "0x08005A010203", "  0X08005a010203 junk"}) {
        char buf[64];
        strcpy(buf, text);
        unsigned char bytes[40] = {};
        int len = 40;
        ASSERT_EQ(1, parseHexBytes(buf, bytes, &len)) << text;
        EXPECT_EQ(6, len) << text;
        EXPECT_EQ(0, memcmp(want, bytes, 6)) << text;
    }
}

TEST(ParseHexBytes, FailuresRestoreTheLength) {
    struct Case {
        const char* text;
        int result;
        int length;
    } cases[] = {
        {"", 0, 7},           {"   ", 0, 7},          {"zz", 0, 7},       {"0x08:00", 0, 7},
        {"08::00", 0, 7},     {"0x", 1, 0},           {"a", 1, 1},        {"abc", 1, 2},
    };
    for (const Case& c : cases) {
        char buf[64];
        strcpy(buf, c.text);
        unsigned char bytes[40];
        int len = 7;
        EXPECT_EQ(c.result, parseHexBytes(buf, bytes, &len)) << c.text;
        EXPECT_EQ(c.length, len) << c.text;
    }
}

TEST(ParseHexBytes, ThirtyBytesFitThirtyOneDoNot) {
    std::string thirty = "0x" + std::string(60, 'F');
    unsigned char bytes[40];
    int len = 3;
    std::string t = thirty;
    EXPECT_EQ(1, parseHexBytes(&t[0], bytes, &len));
    EXPECT_EQ(30, len);
    std::string more = thirty + "FF";
    len = 3;
    EXPECT_EQ(0, parseHexBytes(&more[0], bytes, &len));
    EXPECT_EQ(3, len);
}

TEST(Oid, FormatAndParse) {
    uint32_t ids[40];
    int n = 0;
    char text[64] = "1.3.6.1.4.1.2";
    ASSERT_EQ(1, parseOid(text, ids, &n, 32));
    EXPECT_EQ(7, n);
    EXPECT_STREQ("1.3.6.1.4.1.2", formatOid(ids, n));
    strcpy(text, "1.3.6.1.4.1.2");
    EXPECT_EQ(0, parseOid(text, ids, &n, 6));
    strcpy(text, "1.3.x");
    EXPECT_EQ(0, parseOid(text, ids, &n, 32));
    strcpy(text, "1..5.");
    ASSERT_EQ(1, parseOid(text, ids, &n, 32));
    EXPECT_EQ(3, n);
    EXPECT_EQ(0u, ids[1]);
    EXPECT_STREQ("", formatOid(ids, 0));
    // Sub-identifiers are unsigned 32-bit: the largest reads back as it was
    // written, one beyond it is refused.
    strcpy(text, "1.3.4294967295.2147483648");
    ASSERT_EQ(1, parseOid(text, ids, &n, 32));
    EXPECT_STREQ("1.3.4294967295.2147483648", formatOid(ids, n));
    strcpy(text, "1.4294967296");
    EXPECT_EQ(0, parseOid(text, ids, &n, 32));
    // A long identifier is cut at the buffer's end, never past it.
    uint32_t big[128];
    for (auto& v : big) v = 4000000000u;
    EXPECT_LT(strlen(formatOid(big, 128)), 320u);
}

TEST(Time, SpecialValuesAndLocalTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_STREQ("0 (unset)", formatTime(0));
    EXPECT_STREQ("MAXIMUM TIME", formatTime(2147483647L));
    EXPECT_STREQ("Thu Jan  1 00:00:01 1970", formatTime(1));
}

TEST(Duration, Parts) {
    struct Case {
        long s;
        const char* text;
    } cases[] = {
        {0, "0 seconds (unset)"},
        {3600, "1 hour"},
        {90061, "1 day, 1 hour, 1 minute, 1 second"},
        {172805, "2 days, 5 seconds"},
        {125, "2 minutes, 5 seconds"},
        {7260, "2 hours, 1 minute"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.text, formatDuration(c.s)) << c.s;
}

TEST(Numbers, FormatScanParse) {
    EXPECT_STREQ("4294967295", formatUnsigned(0xFFFFFFFFu));
    EXPECT_STREQ("-5", formatInt(-5));
    EXPECT_EQ(42u, scanUnsigned(" 42abc"));
    EXPECT_EQ(0u, scanUnsigned("abc"));
    EXPECT_EQ(31u, parseUnsigned("0x1F"));
    EXPECT_EQ(8u, parseUnsigned("010"));
    EXPECT_EQ(0u, parseUnsigned("12abc"));
    EXPECT_EQ(0u, parseUnsigned(""));
}

TEST(Catalogue, DescriptorAfterFirstLookup) {
    // No "qz_ip.cat" is installed in the test's namespace: the built-in
    // texts answer and the descriptor stays -1.
    EXPECT_STREQ("<none>", _qz_ipMsg(1, 53, "<none>"));
    EXPECT_EQ(reinterpret_cast<nl_catd>(-1), ipCatalog());
}

}  // namespace
