// Where one message of the postmaster link ends, and which octets are none.
#include <gtest/gtest.h>

#include <vector>

#include "framing.h"

namespace {

struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    // Size of the whole message, header included; 0 while the header is still incomplete, -1 when
    // the octets are refused.
    long expected;
};

TEST(Framing, TellsTheLengthOrRefuses) {
    // The size comes from the header alone: 0x30 0x03 gives 2 + 3 = 5 though only four octets are
    // there. The limit counts the header too: 0x00FFFFFA is 16777210, and 6 more make exactly 16
    // MiB. Five length octets are refused even when they spell just 16.
    const std::vector<Case> cases = {
        {"nothing yet", {}, 0},
        {"only the tag", {0x30}, 0},
        {"short form", {0x30, 0x03, 1, 2}, 5},
        {"short form, empty", {0x30, 0x00}, 2},
        {"long form, one octet", {0x30, 0x81, 0xC8}, 3 + 200},
        {"long form, octets still to come", {0x30, 0x82, 0x01}, 0},
        {"long form, four octets", {0x30, 0x84, 0x00, 0x00, 0x01, 0x00}, 6 + 256},
        {"exactly 16 MiB in all", {0x30, 0x84, 0x00, 0xFF, 0xFF, 0xFA}, long(16u << 20)},
        {"one octet over 16 MiB", {0x30, 0x84, 0x00, 0xFF, 0xFF, 0xFB}, -1},
        {"a length of 2^31", {0x30, 0x84, 0x80, 0x00, 0x00, 0x00}, -1},
        {"five length octets", {0x30, 0x85, 0x00, 0x00, 0x00, 0x00, 0x10}, -1},
        {"indefinite length", {0x30, 0x80, 0x02, 0x01, 0x00, 0x00, 0x00}, -1},
        {"not a SEQUENCE", {0x31, 0x03, 1, 2, 3}, -1},
        {"a constructed context tag", {0xA0, 0x03, 1, 2, 3}, -1},
        {"garbage", {'G', 'E', 'T', ' ', '/'}, -1},
    };
    // For the empty row data() may be null, so the size of 0 has to be checked before any octet is
    // read.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, pmd::frameMessage(c.bytes.data(), c.bytes.size())) << c.what;
}

}  // namespace
