// DES key checks (odd parity, weak keys) and CDMF, the DES variant with keys
// shortened to 40 effective bits that protects private messages.
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_trace.h"

namespace {

// The four weak and twelve semi-weak DES keys (FIPS 74).
const unsigned char weak[16][8] = {
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
    {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
    {0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E},
    {0xE0, 0xE0, 0xE0, 0xE0, 0xF1, 0xF1, 0xF1, 0xF1},
    {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE},
    {0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01},
    {0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1},
    {0xE0, 0x1F, 0xE0, 0x1F, 0xF1, 0x0E, 0xF1, 0x0E},
    {0x01, 0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1},
    {0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1, 0x01},
    {0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE},
    {0xFE, 0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E},
    {0x01, 0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E},
    {0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E, 0x01},
    {0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE},
    {0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1},
};

// The two fixed keys and the mask of the published CDMF key shortening.
const unsigned char kCdmfKey1[8] = {0xC4, 0x08, 0xB0, 0x54, 0x0B, 0xA1, 0xE0, 0xAE};
// Keys the second encipherment in shortnkey, which spreads the remaining key bits over all eight
// bytes.
const unsigned char kCdmfKey2[8] = {0xEF, 0x2C, 0x04, 0x1C, 0xE6, 0x38, 0x2F, 0xE6};
// 0x0E keeps 3 bits and 0xFE keeps 7, so the four pairs leave 4 * 10 = 40 key bits.
const unsigned char kCdmfMask[8] = {0x0E, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE};

// The incoming low bit is dropped and computed anew, so that the byte has an odd number of ones:
// 0x03 has one bit in its upper seven and becomes 0x02, while 0x06 has two and becomes 0x07.
unsigned char oddParity(unsigned char b) {
    unsigned char upper = b & 0xFE;
    int ones = __builtin_popcount(upper);
    return static_cast<unsigned char>(upper | ((ones % 2 == 0) ? 1 : 0));
}

// With a zero chaining value and a length of 8, the chained mode comes down to enciphering one
// plain block, in place.
void encipherBlock(const unsigned char key[8], unsigned char block[8]) {
    uint32_t ktab[GXQ_DES_KTAB_WORDS];
    const unsigned char zero[8] = {0};
    initktab(key, ktab);
    encstring(1, ktab, zero, 8, block);
    explicit_bzero(ktab, sizeof ktab);
}

}  // namespace

void des_fixup_key_parity(unsigned char key[8]) {
    for (int i = 0; i < 8; ++i) key[i] = oddParity(key[i]);
}

// Compares all eight bytes, parity bits included, with a table in odd parity. Run
// des_fixup_key_parity on the key first, or a listed key with other parity bits is not recognised.
int des_is_weak_key(const unsigned char key[8]) {
    for (const auto& w : weak)
        if (memcmp(w, key, 8) == 0) return 1;
    return 0;
}

// Replaces the key in place. The result is not adjusted to odd parity, which initktab does not
// need because it skips the parity bits.
void shortnkey(unsigned char key[8]) {
    unsigned char cleared[8], work[8];
    // Clearing the parity bits first makes keys that differ only in parity shorten to the same
    // result.
    for (int i = 0; i < 8; ++i) cleared[i] = key[i] & 0xFE;
    memcpy(work, cleared, 8);
    encipherBlock(kCdmfKey1, work);
    for (int i = 0; i < 8; ++i) key[i] = (work[i] ^ cleared[i]) & kCdmfMask[i];
    encipherBlock(kCdmfKey2, key);
    explicit_bzero(cleared, sizeof cleared);
    explicit_bzero(work, sizeof work);
}

void cdmf(int encrypt, const unsigned char key[8], const unsigned char ivec[8], uint32_t length,
          unsigned char* buffer) {
    unsigned char shortened[8];
    uint32_t ktab[GXQ_DES_KTAB_WORDS];
    // A copy is shortened, so the caller's key stays as it was.
    memcpy(shortened, key, 8);
    shortnkey(shortened);
    initktab(shortened, ktab);
    encstring(encrypt, ktab, ivec, length, buffer);
    explicit_bzero(shortened, sizeof shortened);
    explicit_bzero(ktab, sizeof ktab);
}

zelta_error_code zelta_cdmf_encrypt(const zelta_keyblock* key, const zelta_data* in,
                                    zelta_data* out, int encrypt) {
    if (!key || key->keytype != ZELTA_KEYTYPE_DES || key->length != 8 || !key->contents)
        return GXQ_E_CDMF_KEY;
    uint32_t length = in->length;
    // Padding is added only when enciphering: 13 bytes become 16, while 16 stay 16. Deciphering
    // refuses a length that is not a multiple of 8.
    if (length % 8 != 0) {
        if (!encrypt) return GXQ_E_CDMF_LENGTH;
        length = (length / 8 + 1) * 8;
    }
    // calloc supplies the zero bytes of the padding, and at least one byte is requested so that
    // empty input does not look like a failed allocation.
    unsigned char* buffer = static_cast<unsigned char*>(calloc(1, length ? length : 1));
    if (!buffer) {
        TraceUtil(5, __LINE__, "kkcdmf", 0, GXQ_E_NOMEM, "zelta_cdmf_encrypt: malloc error\n");
        return GXQ_E_NOMEM;
    }
    if (in->length) memcpy(buffer, in->data, in->length);
    const unsigned char zero[8] = {0};
    cdmf(encrypt, key->contents, zero, length, buffer);
    // This is the padded length; the length before padding is not recorded. The caller takes over
    // the buffer.
    out->length = length;
    out->data = reinterpret_cast<char*>(buffer);
    return 0;
}
