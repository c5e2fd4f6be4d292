// MD5 message digest (RFC 1321).
#include <cstring>

#include "zrgss/zelta_crypto.h"

namespace {

// Computes a 16-byte MD5 digest over data supplied in pieces of any size. A context must go
// through GXQ_MD5Init, then any number of GXQ_MD5Update calls, then GXQ_MD5Final; it carries the
// bit count in i, the chaining values in buf and the unfinished block in in. Update cuts the data
// into 64-byte blocks, transformBlock decodes each into sixteen words, and Transform mixes them
// into buf. Final sends its padding through Update, so the tail takes the same path as the data.
const unsigned char PADDING[64] = {0x80};

// n must lie between 1 and 31, since a shift by 32 is undefined; the steps use 4 to 23.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Bitwise choice: where x has a 1 the bit comes from y, elsewhere from z. G does the same with z
// choosing between x and y.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Expands to two statements and uses its arguments repeatedly, so it needs plain variables and
// must not be the unbraced body of an if. Only the variable named first changes.
#define MD5_STEP(f, a, b, c, d, x, s, ac) \
    (a) += f((b), (c), (d)) + (x) + (uint32_t)(ac); \
    (a) = rotl((a), (s)) + (b)

// Assembling the word from bytes gives the same value on any byte order and lets block start at an
// unaligned address.
inline uint32_t loadLE(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void transformBlock(uint32_t buf[4], const unsigned char block[64]) {
    uint32_t in[16];
    for (int k = 0; k < 16; ++k) in[k] = loadLE(block + 4 * k);
    Transform(buf, in);
}

}  // namespace


void GXQ_MD5Init(GXQ_MD5_CTX* ctx) {
    // i[0] is the low and i[1] the high half of the message length in bits.
    ctx->i[0] = ctx->i[1] = 0;
    ctx->buf[0] = 0x67452301u;
    ctx->buf[1] = 0xefcdab89u;
    ctx->buf[2] = 0x98badcfeu;
    ctx->buf[3] = 0x10325476u;
}

void GXQ_MD5Update(GXQ_MD5_CTX* ctx, const unsigned char* bytes, uint32_t count) {
    if (count == 0) return;
    // The bit count also tells how full ctx->in is: bits divided by 8, modulo 64, so no separate
    // fill counter is kept.
    uint32_t used = (ctx->i[0] >> 3) & 0x3f;
    const uint32_t bits = count << 3;
    // Unsigned wrap-around reveals the carry into the high half, so this test must run before i[0]
    // is changed.
    if (ctx->i[0] + bits < ctx->i[0]) ctx->i[1]++;
    ctx->i[0] += bits;
    // These are the top three bits that count << 3 loses: for 0x20000000 bytes, bits is 0 and the
    // high half grows by 1.
    ctx->i[1] += count >> 29;

    while (count > 0) {
        uint32_t take = 64 - used;
        if (take > count) take = count;
        // A whole block is hashed straight from the caller's memory when nothing is buffered.
        // Otherwise bytes collect in ctx->in: with 60 buffered and 10 arriving, 4 complete the
        // block and 6 start the next.
        if (used == 0 && take == 64) {
            transformBlock(ctx->buf, bytes);
        } else {
            std::memcpy(ctx->in + used, bytes, take);
            if (used + take == 64) transformBlock(ctx->buf, ctx->in);
        }
        used = (used + take) & 0x3f;
        bytes += take;
        count -= take;
    }
}

void GXQ_MD5Final(GXQ_MD5_CTX* ctx) {
    unsigned char length[8];
    // The length is saved, low byte first, before padding, because the Update calls below advance
    // the counters.
    for (int k = 0; k < 4; ++k) {
        length[k] = static_cast<unsigned char>(ctx->i[0] >> (8 * k));
        length[4 + k] = static_cast<unsigned char>(ctx->i[1] >> (8 * k));
    }
    const uint32_t used = (ctx->i[0] >> 3) & 0x3f;
    // Padding brings the fill to 56, leaving room for the 8 length bytes. 55 buffered bytes need
    // 1, while 56 need 64 and spill into another block; the result is always 1 to 64, which
    // PADDING can supply.
    const uint32_t pad = used < 56 ? 56 - used : 120 - used;
    GXQ_MD5Update(ctx, PADDING, pad);
    // These 8 bytes complete the block, so the last Transform has run before the digest is read
    // from buf.
    GXQ_MD5Update(ctx, length, 8);
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 4; ++b)
            ctx->digest[4 * k + b] = static_cast<unsigned char>(ctx->buf[k] >> (8 * b));
    // The partial block may hold key material of a keyed checksum.
    explicit_bzero(ctx->in, sizeof ctx->in);
}

// Mixes one block into buf in four rounds of sixteen steps. Working on copies keeps the old values
// for the additions at the end.
void Transform(uint32_t buf[4], const uint32_t in[16]) {
    uint32_t a = buf[0], b = buf[1], c = buf[2], d = buf[3];

    // Instead of moving values between variables, each step rotates the names, so a, d, c and b
    // are updated in turn. This round takes the words in order.
    MD5_STEP(F, a, b, c, d, in[0], 7, 0xd76aa478);
    MD5_STEP(F, d, a, b, c, in[1], 12, 0xe8c7b756);
    MD5_STEP(F, c, d, a, b, in[2], 17, 0x242070db);
    MD5_STEP(F, b, c, d, a, in[3], 22, 0xc1bdceee);
    MD5_STEP(F, a, b, c, d, in[4], 7, 0xf57c0faf);
    MD5_STEP(F, d, a, b, c, in[5], 12, 0x4787c62a);
    MD5_STEP(F, c, d, a, b, in[6], 17, 0xa8304613);
    MD5_STEP(F, b, c, d, a, in[7], 22, 0xfd469501);
    MD5_STEP(F, a, b, c, d, in[8], 7, 0x698098d8);
    MD5_STEP(F, d, a, b, c, in[9], 12, 0x8b44f7af);
    MD5_STEP(F, c, d, a, b, in[10], 17, 0xffff5bb1);
    MD5_STEP(F, b, c, d, a, in[11], 22, 0x895cd7be);
    MD5_STEP(F, a, b, c, d, in[12], 7, 0x6b901122);
    MD5_STEP(F, d, a, b, c, in[13], 12, 0xfd987193);
    MD5_STEP(F, c, d, a, b, in[14], 17, 0xa679438e);
    MD5_STEP(F, b, c, d, a, in[15], 22, 0x49b40821);

    // The word index advances by 5 modulo 16, starting at 1: 1, 6, 11, 0.
    MD5_STEP(G, a, b, c, d, in[1], 5, 0xf61e2562);
    MD5_STEP(G, d, a, b, c, in[6], 9, 0xc040b340);
    MD5_STEP(G, c, d, a, b, in[11], 14, 0x265e5a51);
    MD5_STEP(G, b, c, d, a, in[0], 20, 0xe9b6c7aa);
    MD5_STEP(G, a, b, c, d, in[5], 5, 0xd62f105d);
    MD5_STEP(G, d, a, b, c, in[10], 9, 0x02441453);
    MD5_STEP(G, c, d, a, b, in[15], 14, 0xd8a1e681);
    MD5_STEP(G, b, c, d, a, in[4], 20, 0xe7d3fbc8);
    MD5_STEP(G, a, b, c, d, in[9], 5, 0x21e1cde6);
    MD5_STEP(G, d, a, b, c, in[14], 9, 0xc33707d6);
    MD5_STEP(G, c, d, a, b, in[3], 14, 0xf4d50d87);
    MD5_STEP(G, b, c, d, a, in[8], 20, 0x455a14ed);
    MD5_STEP(G, a, b, c, d, in[13], 5, 0xa9e3e905);
    MD5_STEP(G, d, a, b, c, in[2], 9, 0xfcefa3f8);
    MD5_STEP(G, c, d, a, b, in[7], 14, 0x676f02d9);
    MD5_STEP(G, b, c, d, a, in[12], 20, 0x8d2a4c8a);

    // Here the index advances by 3 from 5: 5, 8, 11, 14, 1.
    MD5_STEP(H, a, b, c, d, in[5], 4, 0xfffa3942);
    MD5_STEP(H, d, a, b, c, in[8], 11, 0x8771f681);
    MD5_STEP(H, c, d, a, b, in[11], 16, 0x6d9d6122);
    MD5_STEP(H, b, c, d, a, in[14], 23, 0xfde5380c);
    MD5_STEP(H, a, b, c, d, in[1], 4, 0xa4beea44);
    MD5_STEP(H, d, a, b, c, in[4], 11, 0x4bdecfa9);
    MD5_STEP(H, c, d, a, b, in[7], 16, 0xf6bb4b60);
    MD5_STEP(H, b, c, d, a, in[10], 23, 0xbebfbc70);
    MD5_STEP(H, a, b, c, d, in[13], 4, 0x289b7ec6);
    MD5_STEP(H, d, a, b, c, in[0], 11, 0xeaa127fa);
    MD5_STEP(H, c, d, a, b, in[3], 16, 0xd4ef3085);
    MD5_STEP(H, b, c, d, a, in[6], 23, 0x04881d05);
    MD5_STEP(H, a, b, c, d, in[9], 4, 0xd9d4d039);
    MD5_STEP(H, d, a, b, c, in[12], 11, 0xe6db99e5);
    MD5_STEP(H, c, d, a, b, in[15], 16, 0x1fa27cf8);
    MD5_STEP(H, b, c, d, a, in[2], 23, 0xc4ac5665);

    // Here it advances by 7 from 0: 0, 7, 14, 5.
    MD5_STEP(I, a, b, c, d, in[0], 6, 0xf4292244);
    MD5_STEP(I, d, a, b, c, in[7], 10, 0x432aff97);
    MD5_STEP(I, c, d, a, b, in[14], 15, 0xab9423a7);
    MD5_STEP(I, b, c, d, a, in[5], 21, 0xfc93a039);
    MD5_STEP(I, a, b, c, d, in[12], 6, 0x655b59c3);
    MD5_STEP(I, d, a, b, c, in[3], 10, 0x8f0ccc92);
    MD5_STEP(I, c, d, a, b, in[10], 15, 0xffeff47d);
    MD5_STEP(I, b, c, d, a, in[1], 21, 0x85845dd1);
    MD5_STEP(I, a, b, c, d, in[8], 6, 0x6fa87e4f);
    MD5_STEP(I, d, a, b, c, in[15], 10, 0xfe2ce6e0);
    MD5_STEP(I, c, d, a, b, in[6], 15, 0xa3014314);
    MD5_STEP(I, b, c, d, a, in[13], 21, 0x4e0811a1);
    MD5_STEP(I, a, b, c, d, in[4], 6, 0xf7537e82);
    MD5_STEP(I, d, a, b, c, in[11], 10, 0xbd3af235);
    MD5_STEP(I, c, d, a, b, in[2], 15, 0x2ad7d2bb);
    MD5_STEP(I, b, c, d, a, in[9], 21, 0xeb86d391);

    // Adding the old state chains the blocks, so each result depends on all blocks before it.
    buf[0] += a;
    buf[1] += b;
    buf[2] += c;
    buf[3] += d;
}

