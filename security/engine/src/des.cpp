// DES (FIPS 46) in cipher block chaining mode (FIPS 81).
//
// The published tables are kept in their printed form and turned into lookup
// tables at compile time: the S-boxes merged with the permutation P (`sbtab`)
// and the initial and final permutations as byte-indexed tables. The round
// function works on two rotated copies of the right half so that every S-box
// input is six contiguous bits of a word; the key table holds the matching
// 6-bit subkey chunks, S-boxes 1, 3, 5, 7 in the first word of a round and
// 2, 4, 6, 8 in the second.
#include <array>
#include <cstring>

#include "qzbytes.h"
#include "zrgss/zelta_crypto.h"

namespace {

// Entry i, counted from 0, names the input bit that becomes output bit i + 1, with bit 1 the most
// significant. The first entry, 58, moves input bit 58 to the top. The other permutation tables
// here are read the same way.
constexpr unsigned char kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr unsigned char kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                  26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                  3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

// Picks 56 of the 64 key bits. Bits 8, 16 and so on up to 64 do not occur, so the low bit of each
// key byte has no effect on the schedule. The first 28 entries form half C, the last 28 half D.
constexpr unsigned char kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Picks 48 of the 56 joined bits. The first 24 entries lie in 1 to 28 and so come from C, the last
// 24 in 29 to 56 and come from D.
constexpr unsigned char kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Left rotations of C and D before each round's subkey is taken. They add up to 28, the width of a
// half, so both halves end where they began.
constexpr unsigned char kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Each box is four rows of 16 values, laid out flat, so a value is found at row * 16 + column.
constexpr unsigned char kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Bit n (1 = most significant) of a value of `width` bits.
constexpr uint64_t bitOf(uint64_t v, int n, int width) { return (v >> (width - n)) & 1u; }

// Entry i of kP names the source bit, which lands at shift 31 - i; the first entry, 16, brings bit
// 16 to the top.
constexpr uint32_t permuteP(uint32_t v) {
    uint32_t out = 0;
    for (int i = 0; i < 32; ++i) out |= static_cast<uint32_t>(bitOf(v, kP[i], 32)) << (31 - i);
    return out;
}

// S-box i (0-based) merged with P, indexed by the raw 6-bit input.
constexpr std::array<uint32_t, 512> makeSbtab() {
    std::array<uint32_t, 512> t{};
    // Slots follow the order in which roundF looks them up: the odd-numbered boxes for the first
    // key word, then the even-numbered ones for the second. Changing this order means changing the
    // offsets in roundF and the chunk order in initktab too.
    constexpr int order[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    for (int slot = 0; slot < 8; ++slot) {
        int box = order[slot];
        for (int v = 0; v < 64; ++v) {
            // The two outer bits choose the row and the four inner bits the column. For v = 27
            // (011011) the row is 1 and the column 13, which gives 5 in the first box.
            int row = ((v >> 4) & 2) | (v & 1);
            int col = (v >> 1) & 15;
            // Box 0 puts its four bits at the top of the word and box 7 at the bottom, the places
            // P expects them in.
            uint32_t s = static_cast<uint32_t>(kS[box][row * 16 + col]) << (28 - 4 * box);
            t[slot * 64 + v] = permuteP(s);
        }
    }
    return t;
}

struct PermTable {
    uint64_t t[8][256];
};

// A 64-bit permutation as eight byte-indexed tables: out = OR of t[byte][value].
constexpr PermTable makePerm(bool inverse) {
    unsigned char table[64] = {};
    for (int i = 0; i < 64; ++i) {
        // The inverse swaps source and target: kIP[0] = 58 becomes table[57] = 1, so input bit 1
        // goes back to output bit 58.
        if (inverse)
            table[kIP[i] - 1] = static_cast<unsigned char>(i + 1);
        else
            table[i] = kIP[i];
    }
    PermTable p{};
    for (int byte = 0; byte < 8; ++byte)
        for (int v = 0; v < 256; ++v) {
            // Byte 0 is the most significant byte, matching the shifts in permute.
            uint64_t in = static_cast<uint64_t>(v) << (56 - 8 * byte);
            uint64_t out = 0;
            for (int i = 0; i < 64; ++i) out |= bitOf(in, table[i], 64) << (63 - i);
            p.t[byte][v] = out;
        }
    return p;
}

constexpr std::array<uint32_t, 512> sbtab = makeSbtab();
constexpr PermTable kIPTab = makePerm(false);
constexpr PermTable kFPTab = makePerm(true);

// A permutation moves each bit independently of the others, so the images of the eight bytes never
// overlap and can be joined by OR.
inline uint64_t permute(const PermTable& p, uint64_t v) {
    uint64_t out = 0;
    for (int byte = 0; byte < 8; ++byte) out |= p.t[byte][(v >> (56 - 8 * byte)) & 0xff];
    return out;
}

// n must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; the callers here
// use 31 and 3.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Rotating left by 31 puts bits 32, 1, 2, 3, 4, 5 into the top six places, the input of the first
// box, and the inputs of boxes 3, 5 and 7 follow at steps of eight bits. Rotating by 3 does the
// same for the even boxes, starting with bits 4 to 9. This stands in for the expansion step of the
// standard. The box outputs occupy different bits after P, so OR joins them.
inline uint32_t roundF(uint32_t r, uint32_t k0, uint32_t k1) {
    uint32_t t = rotl(r, 31) ^ k0;
    uint32_t f = sbtab[(t >> 26) & 63] | sbtab[64 + ((t >> 18) & 63)] |
                 sbtab[128 + ((t >> 10) & 63)] | sbtab[192 + ((t >> 2) & 63)];
    t = rotl(r, 3) ^ k1;
    f |= sbtab[256 + ((t >> 26) & 63)] | sbtab[320 + ((t >> 18) & 63)] |
         sbtab[384 + ((t >> 10) & 63)] | sbtab[448 + ((t >> 2) & 63)];
    return f;
}

// One block; `keys` points at 32 words of subkeys in the order they are used.
inline uint64_t desBlock(uint64_t block, const uint32_t* keys) {
    uint64_t v = permute(kIPTab, block);
    uint32_t l = static_cast<uint32_t>(v >> 32), r = static_cast<uint32_t>(v);
    for (int round = 0; round < 16; ++round) {
        uint32_t next = l ^ roundF(r, keys[2 * round], keys[2 * round + 1]);
        l = r;
        r = next;
    }
    // The right half goes first because the last round has no swap; the loop made one, and this
    // order undoes it. The same routine therefore deciphers when it is given the subkeys in
    // reverse.
    return permute(kFPTab, (static_cast<uint64_t>(r) << 32) | l);
}

}  // namespace


// Reverses the four bytes: 0x01020304 becomes 0x04030201.
uint32_t reverse_order(uint32_t w) {
    return (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24);
}

// Looks at the first byte in memory of the number 1: it is 1 on a little-endian machine, which
// returns 1, and 0 on a big-endian one.
int is_swap(void) {
    const uint32_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// The direction depends on the keys alone: the first 32 words from initktab encipher, the
// following 32 decipher.
uint64_t gxq_des_block(uint64_t block, const uint32_t keys[32]) { return desBlock(block, keys); }

void initktab(const unsigned char key[8], uint32_t ktab[GXQ_DES_KTAB_WORDS]) {
    const uint64_t k = QZgetNet64(key);
    uint64_t cd = 0;
    for (int i = 0; i < 56; ++i) cd |= bitOf(k, kPC1[i], 64) << (55 - i);
    uint32_t c = static_cast<uint32_t>(cd >> 28) & 0x0fffffffu;
    uint32_t d = static_cast<uint32_t>(cd) & 0x0fffffffu;
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < kShifts[round]; ++s) {
            // The bit leaving at the top of the 28-bit half returns at the bottom, and the mask
            // drops what spills into bits 28 to 31.
            c = ((c << 1) | (c >> 27)) & 0x0fffffffu;
            d = ((d << 1) | (d >> 27)) & 0x0fffffffu;
        }
        const uint64_t joined = (static_cast<uint64_t>(c) << 28) | d;
        uint64_t sub = 0;
        for (int i = 0; i < 48; ++i) sub |= bitOf(joined, kPC2[i], 56) << (47 - i);
        uint32_t w0 = 0, w1 = 0;
        for (int j = 0; j < 4; ++j) {
            // Chunk 0 of the 48 bits starts at shift 42. Even chunks go to w0 and odd ones to w1,
            // at shifts 26, 18, 10 and 2, exactly where roundF takes its box inputs.
            w0 |= static_cast<uint32_t>((sub >> (42 - 6 * (2 * j))) & 63) << (26 - 8 * j);
            w1 |= static_cast<uint32_t>((sub >> (42 - 6 * (2 * j + 1))) & 63) << (26 - 8 * j);
        }
        ktab[2 * round] = w0;
        ktab[2 * round + 1] = w1;
        // The second half of the table holds the rounds backwards for deciphering: round 0 is
        // stored at words 62 and 63, round 15 at 32 and 33. The two words of a pair keep their
        // order.
        ktab[62 - 2 * round] = w0;
        ktab[63 - 2 * round] = w1;
    }
    // The working copies held key material.
    explicit_bzero(&cd, sizeof cd);
    explicit_bzero(&c, sizeof c);
    explicit_bzero(&d, sizeof d);
}

// Works in place and keeps the length. For 20 bytes, two blocks are chained and the last 4 bytes
// are XORed with the first 4 bytes of a pad; a length of 0 changes nothing.
void encstring(int encrypt, const uint32_t ktab[GXQ_DES_KTAB_WORDS], const unsigned char ivec[8],
               uint32_t length, unsigned char* buffer) {
    const uint32_t full = length / 8;
    const uint32_t tail = length % 8;
    const uint64_t iv = QZgetNet64(ivec);

    // The pad for a trailing partial block: the encipherment of the last full
    // ciphertext block, or of the chaining value when there is none.
    auto tailPad = [&]() {
        uint64_t last = full ? QZgetNet64(buffer + 8 * (full - 1)) : iv;
        // The pad is made by enciphering in both directions, because XOR with the same pad undoes
        // itself. It needs the last full block as ciphertext, which fixes when it may be called.
        return desBlock(last, ktab);
    };
    auto xorTail = [&](uint64_t pad) {
        unsigned char p[8];
        QZputNet64(p, pad);
        for (uint32_t i = 0; i < tail; ++i) buffer[8 * full + i] ^= p[i];
    };

    if (encrypt) {
        uint64_t chain = iv;
        for (uint32_t b = 0; b < full; ++b) {
            chain = desBlock(QZgetNet64(buffer + 8 * b) ^ chain, ktab);
            QZputNet64(buffer + 8 * b, chain);
        }
        // The tail comes after the loop, once the last full block in the buffer is ciphertext.
        if (tail) xorTail(tailPad());
    } else {
        // The tail comes first here, while the last full block is still ciphertext; after the loop
        // it would be plaintext and give another pad.
        if (tail) xorTail(tailPad());
        // Running from the last block to the first keeps the preceding ciphertext block intact
        // until it has been used for the XOR.
        for (uint32_t b = full; b-- > 0;) {
            uint64_t prev = b ? QZgetNet64(buffer + 8 * (b - 1)) : iv;
            QZputNet64(buffer + 8 * b, desBlock(QZgetNet64(buffer + 8 * b), ktab + 32) ^ prev);
        }
    }
}

