// The passkey digest against a model written from the definition: RFC 1321's
// padding and rounds, but each block's words read with their first byte most
// significant. The model is checked against RFC 1321 itself first.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "zrsec.h"

namespace {

std::string hex(const unsigned char* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        // Two digits a byte and the terminating zero fill b exactly; the zero padding keeps 0x0a
        // as "0a".
        snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

std::string model(const std::vector<unsigned char>& msg, bool firstByteHigh) {
    std::vector<unsigned char> m(msg);
    const uint64_t bits = static_cast<uint64_t>(msg.size()) * 8;
    // One 0x80 byte, zeros up to 56 modulo 64, then the length in bits as eight bytes, lowest
    // first. A 55-byte message fills one block exactly; a 56-byte one has 57 bytes after the 0x80,
    // is padded to 120 and takes two blocks.
    m.push_back(0x80);
    while (m.size() % 64 != 56) m.push_back(0);
    for (int i = 0; i < 8; ++i) m.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    uint32_t T[64];
    for (int i = 0; i < 64; ++i) T[i] = static_cast<uint32_t>(fabs(sin(i + 1.0)) * 4294967296.0);
    const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                       5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                       4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                       6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t X[16];
        for (int j = 0; j < 16; ++j) {
            // The bytes 01 02 03 04 become 0x01020304 with the first byte high and 0x04030201
            // otherwise. The padding and the length are read the same way, so even the empty
            // message gives a different digest.
            const unsigned char* b = &m[off + 4 * j];
            X[j] = firstByteHigh ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 |
                                    uint32_t(b[2]) << 8 | b[3])
                                 : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 |
                                    uint32_t(b[1]) << 8 | b[0]);
        }
        uint32_t A = h[0], B = h[1], C = h[2], D = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t F;
            int k;
            // Each group of 16 steps has its own mixing function and word order; "& 15" is modulo
            // 16, so step 17 reads word (1 + 85) & 15 = 6.
            if (i < 16) { F = (B & C) | (~B & D); k = i; }
            else if (i < 32) { F = (B & D) | (C & ~D); k = (1 + 5 * i) & 15; }
            else if (i < 48) { F = B ^ C ^ D; k = (5 + 3 * i) & 15; }
            else { F = C ^ (B | ~D); k = (7 * i) & 15; }
            // The sum needs the old A, so it is taken before the four values move along. The
            // rotation counts lie between 4 and 23, so neither shift reaches the full 32 bits,
            // which would be undefined.
            const uint32_t x = A + F + X[k] + T[i];
            A = D; D = C; C = B;
            B = B + ((x << S[i]) | (x >> (32 - S[i])));
        }
        h[0] += A; h[1] += B; h[2] += C; h[3] += D;
    }
    unsigned char out[16];
    // The result is written lowest byte first in both modes; only the reading of the input
    // differs.
    for (int i = 0; i < 16; ++i) out[i] = static_cast<unsigned char>(h[i / 4] >> (8 * (i % 4)));
    return hex(out, 16);
}

std::vector<unsigned char> sample(size_t n) {
    std::vector<unsigned char> v(n);
    // The bytes run 11, 48, 85 and so on modulo 256. As 37 is odd, no value repeats within 256
    // bytes, so a swapped or skipped byte changes the input.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 37 + 11);
    return v;
}

TEST(SecDigest, ModelAgreesWithRfc1321WhenReadLowByteFirst) {
    EXPECT_EQ(model({}, false), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string abc = "abc";
    EXPECT_EQ(model({abc.begin(), abc.end()}, false), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(SecDigest, MatchesTheModelAcrossBlockBoundaries) {
    // 55 and 119 are the longest inputs whose padding still fits their last block; 56 and 120 are
    // the first to need another.
    for (size_t n : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 200u}) {
        SCOPED_TRACE(n);
        const std::vector<unsigned char> in = sample(n);
        unsigned char d[16];
        ASSERT_EQ(zrs_secmd5_digest(in.data(), static_cast<unsigned int>(n), d), 1);
        EXPECT_EQ(hex(d, 16), model(in, true));
        // Differs from RFC 1321 for every input.
        EXPECT_NE(hex(d, 16), model(in, false));
    }
}

TEST(SecDigest, UpdateAfterTheLastBlockChangesNothing) {
    MDstruct md;
    MDbegin(&md);
    const unsigned char a[3] = {'a', 'b', 'c'};
    // The count is in bits: 24 for three bytes. Less than a full block of 512 bits marks the end
    // of the message, so the second call comes too late.
    MDupdate(&md, a, 24);
    MDstruct before = md;
    testing::internal::CaptureStdout();
    MDupdate(&md, a, 24);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nError: MDupdate MD already done.");
    EXPECT_EQ(memcmp(&before, &md, sizeof md), 0);
}

TEST(SecErrMsg, TextsByCode) {
    // Both ends of the range are covered: 84 is the last known code, and 85 and -1 get the text
    // with the number. Codes 0 and 65 give a single blank, not an empty string.
    const struct { int code; const char* text; } cases[] = {
        {77, "This host is configured to be a security distribution server."},
        // The administration's statuses follow the catalogue's last one.
        {78, "The group is still named in a user profile."},
        {83, "This kind of profile cannot be changed here."},
        {84, "A security setting is out of its range."},
        {85, "Unknown security error 85"},
        {-1, "Unknown security error -1"},
        {0, " "},
        {65, " "},
        {30, " The QZ login id is invalid."},
        {75, "Operation terminated due to a socket timeout."},
    };
    for (const auto& c : cases) EXPECT_STREQ(zrs_SecErrMsg(c.code), c.text) << c.code;
}

}  // namespace
