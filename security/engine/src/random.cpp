// The engine's one process-wide generator of nonces and fresh keys.
//
// Every output comes from the kernel's generator (getrandom). Time, process
// id and a 48-bit congruential generator are guessable by a peer and must not
// feed nonces or keys. The generator keeps its seed key and the last output so
// that callers see the same life cycle as before: nothing is handed out until
// the first initialisation, and cleanup_encint wipes and disarms it.
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "zrgss/zelta_crypto.h"

namespace {

int generator_initialized = 0;
unsigned char seed_key_contents[8];
zelta_keyblock seed_key = {0, 0, seed_key_contents};
uint32_t last[2];

}  // namespace

zelta_error_code init_random_number_generators(const zelta_keyblock* key) {
    if (generator_initialized) return 0;
    generator_initialized = 1;
    explicit_bzero(seed_key_contents, sizeof seed_key_contents);
    int32_t length = key ? key->length : 0;
    if (length > 8) length = 8;
    if (length > 0 && key->contents) memcpy(seed_key_contents, key->contents, length);
    seed_key.keytype = key ? key->keytype : 0;
    seed_key.length = length < 0 ? 0 : length;
    seed_key.contents = seed_key_contents;
    return random_number(reinterpret_cast<unsigned char*>(last));
}

zelta_error_code random_number(unsigned char out[8]) {
    unsigned char fresh[8];
    size_t got = 0;
    while (got < sizeof fresh) {
        ssize_t n = getrandom(fresh + got, sizeof fresh - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            explicit_bzero(fresh, sizeof fresh);
            return err;
        }
        got += static_cast<size_t>(n);
    }
    memcpy(last, fresh, sizeof last);
    memcpy(out, fresh, sizeof fresh);
    explicit_bzero(fresh, sizeof fresh);
    return 0;
}

zelta_error_code gennonce(unsigned char out[8]) {
    if (!generator_initialized) return GXQ_E_NOT_INITIALIZED_NONCE;
    return random_number(out);
}

zelta_error_code genkey(unsigned char out[8]) {
    if (!generator_initialized) return GXQ_E_NOT_INITIALIZED_KEY;
    return random_number(out);
}

void cleanup_encint(void) {
    explicit_bzero(last, sizeof last);
    explicit_bzero(seed_key_contents, sizeof seed_key_contents);
    generator_initialized = 0;
}
