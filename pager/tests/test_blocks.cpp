// The blocks a carrier is sent, made in this process: TAP blocks with
// their checksums, text blocks, the length a message is cut to, and what
// decides a protocol's kind and a number's outside line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pager_daemon.h"

namespace {

PagingCarrier carrierOf(int maxMessageLength) {
    PagingCarrier c{};
    strcpy(c.name, "Metro");
    c.maxMessageLength = maxMessageLength;
    return c;
}

TEST(Blocks, TapAndTextBlocksCutTheMessageToWhatFits) {
    struct Case {
        const char* name;
        int maxMessageLength;
        std::string id;
        std::string message;
        size_t kept;  // characters of the message in the block
    } cases[] = {
        {"short message", 80, "1234", "abc", 3},
        {"the carrier's maximum", 80, "1234", std::string(200, 'x'), 80},
        {"the block's room less the id", 300, "0123456789", std::string(400, 'y'), 237},
        {"an empty message", 80, "1", "", 0},
    };
    for (const Case& c : cases) {
        const PagingCarrier carrier = carrierOf(c.maxMessageLength);
        const std::vector<std::string> tap = make_tap_block(&carrier, c.id.c_str(), c.message.c_str());
        ASSERT_EQ(1u, tap.size()) << c.name;
        const std::string body = "\002" + c.id + "\r" + c.message.substr(0, c.kept) + "\r\003";
        ASSERT_EQ(body.size() + 4, tap[0].size()) << c.name;
        EXPECT_EQ(body, tap[0].substr(0, body.size())) << c.name;
        EXPECT_LE(tap[0].size(), 255u) << c.name;
        EXPECT_EQ('\r', tap[0].back()) << c.name;
        const std::vector<std::string> text = make_text_block(&carrier, c.id.c_str(), c.message.c_str());
        ASSERT_EQ(1u, text.size()) << c.name;
        EXPECT_EQ(c.message.substr(0, c.kept) + "\r\n", text[0]) << c.name << ": no id in a text block";
    }
}

// The checksum is the sum of the low seven bits from STX to ETX, as three
// characters from the digit zero on.
TEST(Blocks, TapChecksumsAndControlBytes) {
    const PagingCarrier carrier = carrierOf(80);
    struct Case {
        const char* id;
        const char* message;
        const char* block;
    } cases[] = {
        {"1234", "abc", "\0021234\rabc\r\00320?\r"},  // 527
        {"1", "", "\0021\r\r\003050\r"},                // 2 + 49 + 13 + 13 + 3 = 80
        {"12", "a\033b\177", "\00212\ra b \r\003"},    // control bytes go as blanks
    };
    for (const Case& c : cases) {
        const std::string got = make_tap_block(&carrier, c.id, c.message)[0];
        const std::string want = c.block;
        ASSERT_GE(got.size(), want.size()) << c.id;
        EXPECT_EQ(want, got.substr(0, want.size())) << c.id;
        unsigned sum = 0;
        const size_t etx = got.find('\003');
        for (size_t i = 0; i <= etx; ++i) sum += static_cast<unsigned char>(got[i]) & 0x7f;
        const char digits[] = {static_cast<char>('0' + ((sum >> 8) & 15)), static_cast<char>('0' + ((sum >> 4) & 15)),
                               static_cast<char>('0' + (sum & 15)), '\r', 0};
        EXPECT_EQ(std::string(digits), got.substr(etx + 1)) << c.id;
    }
}

TEST(Blocks, ProtocolKindsAndShortNumbers) {
    const struct {
        const char* name;
        int kind;
    } kinds[] = {{"TAP", 0}, {"IXO", 1}, {"PET", 2}, {"DIRECT_INPUT", 3}, {"PAKNET", 4},
                 {"tap", 5}, {"FOO", 5}, {"", 5},    {"NOTKNOWN", 5}};
    for (const auto& k : kinds) EXPECT_EQ(k.kind, protocol_kind(k.name)) << k.name;
    const struct {
        const char* number;
        int isShort;
    } numbers[] = {{"", 1}, {"1234", 1}, {"123456", 1}, {"1234567", 0}, {"5550100", 0}};
    for (const auto& n : numbers) EXPECT_EQ(n.isShort, is_short_number(n.number)) << n.number;
}

}  // namespace
