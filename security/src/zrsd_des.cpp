// DES (FIPS 46) on one 64-bit block. The tables are built once from the
// standard's own: the initial permutation and its inverse as byte-indexed
// lookups, and the eight S-boxes merged with the permutation P into four
// tables that answer for two S-boxes (1 with 5, 2 with 6, 3 with 7, 4 with 8)
// from 12 bits at a time.
#include "zrsdaemon.h"

namespace {

const unsigned char kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                               62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                               57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                               61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

const unsigned char kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                              12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                              22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

const unsigned char kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                              2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

const unsigned char kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

const unsigned char kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Cumulative left rotations of the two key halves, round by round.
const unsigned char kRotations[16] = {1, 2, 4, 6, 8, 10, 12, 14, 15, 17, 19, 21, 23, 25, 27, 28};

const unsigned char kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Bit n (1 = most significant) of a value of `width` bits.
inline uint64_t bitOf(uint64_t v, int n, int width) { return (v >> (width - n)) & 1u; }

struct Tables {
    uint64_t ip[8][256];    // initial permutation, byte by byte of the input
    uint64_t fp[8][256];    // its inverse
    uint32_t sp[4][4096];   // S-boxes k and k+4 with P

    Tables() {
        unsigned char inverse[64];
        for (int i = 0; i < 64; ++i) inverse[kIP[i] - 1] = static_cast<unsigned char>(i + 1);
        for (int byte = 0; byte < 8; ++byte) {
            for (int v = 0; v < 256; ++v) {
                const uint64_t in = static_cast<uint64_t>(v) << (56 - 8 * byte);
                uint64_t a = 0, b = 0;
                for (int i = 0; i < 64; ++i) {
                    a = a << 1 | bitOf(in, kIP[i], 64);
                    b = b << 1 | bitOf(in, inverse[i], 64);
                }
                ip[byte][v] = a;
                fp[byte][v] = b;
            }
        }
        // One S-box's 4-bit answer put where P sends it in the 32-bit result.
        uint32_t single[8][64];
        for (int s = 0; s < 8; ++s) {
            for (int six = 0; six < 64; ++six) {
                const int row = (six >> 4 & 2) | (six & 1);
                const int col = six >> 1 & 15;
                const uint32_t out = static_cast<uint32_t>(kS[s][row * 16 + col]) << (28 - 4 * s);
                uint32_t permuted = 0;
                for (int i = 0; i < 32; ++i)
                    permuted = permuted << 1 | static_cast<uint32_t>(bitOf(out, kP[i], 32));
                single[s][six] = permuted;
            }
        }
        for (int k = 0; k < 4; ++k)
            for (int idx = 0; idx < 4096; ++idx) sp[k][idx] = single[k][idx >> 6] | single[k + 4][idx & 63];
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

uint64_t permute(const uint64_t (&tab)[8][256], uint64_t v) {
    uint64_t out = 0;
    for (int byte = 0; byte < 8; ++byte) out |= tab[byte][(v >> (56 - 8 * byte)) & 0xff];
    return out;
}

// The six input bits of S-box s (0..7) from the expanded right half.
inline uint32_t sixBits(uint32_t r, int s) {
    uint32_t v = 0;
    for (int i = 0; i < 6; ++i) v = v << 1 | static_cast<uint32_t>(bitOf(r, kE[6 * s + i], 32));
    return v;
}

uint32_t roundFunction(uint32_t r, const uint32_t key[2]) {
    const Tables& t = tables();
    uint32_t six[8];
    for (int s = 0; s < 8; ++s) six[s] = sixBits(r, s);
    // The second key word is kept rotated by 8 bits; turn it back.
    const uint32_t k2 = key[1] >> 8 | key[1] << 24;
    const uint32_t k[8] = {key[0] >> 24 & 63, key[0] >> 16 & 63, key[0] >> 8 & 63, key[0] & 63,
                           k2 >> 24 & 63,     k2 >> 16 & 63,     k2 >> 8 & 63,     k2 & 63};
    uint32_t out = 0;
    for (int pair = 0; pair < 4; ++pair)
        out |= t.sp[pair][(six[pair] ^ k[pair]) << 6 | (six[pair + 4] ^ k[pair + 4])];
    return out;
}

}  // namespace

int zrs_des_setkey(const unsigned char key[8], zrs_des_keysched schedule) {
    uint64_t k = 0;
    for (int i = 0; i < 8; ++i) k = k << 8 | key[i];
    uint32_t c = 0, d = 0;
    for (int i = 0; i < 28; ++i) {
        c = c << 1 | static_cast<uint32_t>(bitOf(k, kPC1[i], 64));
        d = d << 1 | static_cast<uint32_t>(bitOf(k, kPC1[i + 28], 64));
    }
    for (int round = 0; round < 16; ++round) {
        const int n = kRotations[round] % 28;
        const uint32_t cr = ((c << n) | (c >> (28 - n))) & 0x0fffffff;
        const uint32_t dr = ((d << n) | (d >> (28 - n))) & 0x0fffffff;
        const uint64_t cd = static_cast<uint64_t>(cr) << 28 | dr;
        uint32_t groups[8] = {0};
        for (int i = 0; i < 48; ++i)
            groups[i / 6] = groups[i / 6] << 1 | static_cast<uint32_t>(bitOf(cd, kPC2[i], 56));
        schedule[round][0] = groups[0] << 24 | groups[1] << 16 | groups[2] << 8 | groups[3];
        const uint32_t second = groups[4] << 24 | groups[5] << 16 | groups[6] << 8 | groups[7];
        schedule[round][1] = second << 8 | second >> 24;
    }
    return 0;
}

int des(const zrs_des_keysched schedule, const uint32_t in[2], uint32_t out[2]) {
    const Tables& t = tables();
    const uint64_t block = permute(t.ip, static_cast<uint64_t>(in[0]) << 32 | in[1]);
    uint32_t l = static_cast<uint32_t>(block >> 32), r = static_cast<uint32_t>(block);
    for (int round = 0; round < 16; ++round) {
        const uint32_t next = l ^ roundFunction(r, schedule[round]);
        l = r;
        r = next;
    }
    const uint64_t done = permute(t.fp, static_cast<uint64_t>(r) << 32 | l);
    out[0] = static_cast<uint32_t>(done >> 32);
    out[1] = static_cast<uint32_t>(done);
    return 0;
}

int reverse_key_list(zrs_des_keysched schedule) {
    for (int i = 0; i < 8; ++i) {
        for (int w = 0; w < 2; ++w) {
            const uint32_t tmp = schedule[i][w];
            schedule[i][w] = schedule[15 - i][w];
            schedule[15 - i][w] = tmp;
        }
    }
    return 0;
}
