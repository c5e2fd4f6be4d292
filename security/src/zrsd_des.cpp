// DES (FIPS 46) on one 64-bit block for the security daemon, on the credential
// engine's DES core: one implementation of the cipher in the station. The
// daemon's schedule is the engine's encryption half of a key table: sixteen
// rounds of two subkey words each.
#include <strings.h>

#include <cstring>

#include "zrgss/zelta_crypto.h"
#include "zrsdaemon.h"

static_assert(sizeof(zrs_des_keysched) == 32 * sizeof(uint32_t), "sixteen rounds of two subkey words");

int zrs_des_setkey(const unsigned char key[8], zrs_des_keysched schedule) {
    uint32_t ktab[GXQ_DES_KTAB_WORDS];
    initktab(key, ktab);
    std::memcpy(schedule, ktab, sizeof(zrs_des_keysched));
    explicit_bzero(ktab, sizeof ktab);
    return 0;
}

int des(const zrs_des_keysched schedule, const uint32_t in[2], uint32_t out[2]) {
    const uint64_t done = gxq_des_block(static_cast<uint64_t>(in[0]) << 32 | in[1], &schedule[0][0]);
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
