// Keyed checksums, password keys, authentication tokens and key wrapping.
// Every proof of key possession in the engine is one of these 8-byte values.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_trace.h"

namespace {

bool isDesKey(const zelta_keyblock* key, zelta_error_code* rc) {
    if (key->keytype != ZELTA_KEYTYPE_DES) {
        *rc = GXQ_E_KEYTYPE;
        return false;
    }
    if (key->length != 8) {
        *rc = GXQ_E_KEYLENGTH;
        return false;
    }
    return true;
}

}  // namespace

// MD5 over the key and then every byte of the input, folded to 8 bytes.
// (Both ends of every exchange are this engine, so the input is digested
// whole; no trailing block is left out.)
void mds_checksum(const zelta_keyblock* key, const unsigned char* input, uint32_t length,
                  unsigned char out[8]) {
    GXQ_MD5_CTX ctx;
    GXQ_MD5Init(&ctx);
    if (key->length > 0 && key->contents)
        GXQ_MD5Update(&ctx, key->contents, static_cast<uint32_t>(key->length));
    if (length > 0) GXQ_MD5Update(&ctx, input, length);
    GXQ_MD5Final(&ctx);
    for (int i = 0; i < 8; ++i) out[i] = ctx.digest[i] ^ ctx.digest[i + 8];
    explicit_bzero(&ctx, sizeof ctx);
}

zelta_error_code cksumint(const unsigned char* input, unsigned char out[8], uint32_t length,
                          const zelta_keyblock* key, const unsigned char chain[8]) {
    zelta_error_code rc = 0;
    if (!isDesKey(key, &rc)) return rc;
    unsigned char* copy = static_cast<unsigned char*>(malloc(length ? length : 1));
    if (!copy) return GXQ_E_NOMEM;
    if (length) memcpy(copy, input, length);
    // Only whole 4-byte words take the chaining value.
    const uint32_t chained = length >= 8 ? 8 : (length >= 4 ? 4 : 0);
    for (uint32_t i = 0; i < chained; ++i) copy[i] ^= chain[i];
    mds_checksum(key, copy, length, out);
    explicit_bzero(copy, length ? length : 1);
    free(copy);
    return 0;
}

zelta_error_code pwd2key(zelta_keytype keytype, zelta_keyblock* key, const zelta_data* password,
                         zelta_principal principal) {
    if (keytype != ZELTA_KEYTYPE_DES) return GXQ_E_KEYTYPE;
    key->contents = static_cast<unsigned char*>(malloc(8));
    if (!key->contents) {
        TraceUtil(5, __LINE__, "pwd2key", 0, GXQ_E_NOMEM,
                  "malloc failed in pwd2key fctn. size = %d.\n", 8);
        return GXQ_E_NOMEM;
    }
    key->keytype = ZELTA_KEYTYPE_DES;
    key->length = 8;

    // Salted string: password, then the principal's elements, realm first.
    enum { kRoom = 511 };
    unsigned char s[kRoom + 1];
    memset(s, 0, sizeof s);
    uint32_t used = 0;
    auto append = [&](const char* bytes, uint32_t count) {
        if (count > kRoom - used) count = kRoom - used;
        // Copying stops at a zero byte, but the piece counts in full.
        for (uint32_t i = 0; i < count && bytes[i] != '\0'; ++i) s[used + i] = bytes[i];
        used += count;
    };
    if (password && password->data) append(password->data, password->length);
    if (principal)
        for (zelta_principal e = principal; *e && used <= kRoom - 1; ++e)
            if ((*e)->data) append((*e)->data, (*e)->length);

    // Fan-fold the low 7 bits of every byte into 56 bits, turning direction
    // after every eighth byte.
    unsigned char bits[56];
    memset(bits, 0, sizeof bits);
    int pos = 0;
    bool forward = true;
    for (uint32_t n = 1; n <= used; ++n) {
        unsigned char c = s[n - 1];
        for (int b = 0; b < 7; ++b) {
            unsigned char bit = (c >> b) & 1;
            if (forward) {
                bits[pos] ^= bit;
                ++pos;
            } else {
                --pos;
                bits[pos] ^= bit;
            }
        }
        if (n % 8 == 0) forward = !forward;
    }
    unsigned char folded[8];
    for (int i = 0; i < 8; ++i) {
        unsigned char v = 0;
        for (int j = 0; j < 7; ++j) v |= static_cast<unsigned char>(bits[7 * i + j] << (j + 1));
        folded[i] = v;
    }

    zelta_keyblock fkey = {ZELTA_KEYTYPE_DES, 8, folded};
    zelta_error_code rc = cksumint(s, key->contents, used, &fkey, folded);
    explicit_bzero(s, sizeof s);
    explicit_bzero(bits, sizeof bits);
    explicit_bzero(folded, sizeof folded);
    if (rc) {
        explicit_bzero(key->contents, 8);
        free(key->contents);
        key->contents = nullptr;
        key->length = 0;
    }
    return rc;
}

zelta_error_code mk_auth_token(const zelta_data* inonce, const zelta_data* rnonce,
                               zelta_principal rname, zelta_data* token, zelta_data* reply_token,
                               const zelta_keyblock* key, int32_t time_req, int32_t time_rec) {
    zelta_error_code rc = 0;
    if (!isDesKey(key, &rc)) return rc;
    if (!rnonce || rnonce->length != 8) return GXQ_E_RNONCE_LENGTH;
    if (!inonce || inonce->length != 8) return GXQ_E_INONCE_LENGTH;
    if (!rname || !rname[0] || !rname[1] || rname[0]->length == 0 || rname[1]->length == 0)
        return GXQ_E_RNAME;

    zelta_data r = {0, nullptr};
    if ((rc = princ2string(rname, &r)) != 0) return rc;
    uint32_t length = r.length;
    if (time_req > 0) {
        char times[48];
        int n = snprintf(times, sizeof times, "%lu%lu", static_cast<unsigned long>(time_req),
                         static_cast<unsigned long>(time_rec));
        char* grown = static_cast<char*>(realloc(r.data, length + n + 1));
        if (!grown) {
            free(r.data);
            return GXQ_E_NOMEM;
        }
        r.data = grown;
        memcpy(r.data + length, times, n);
        length += n;
    }
    uint32_t padded = (length + 7) / 8 * 8;
    if (padded != length) {
        char* grown = static_cast<char*>(realloc(r.data, padded));
        if (!grown) {
            free(r.data);
            return GXQ_E_NOMEM_SHORT;
        }
        r.data = grown;
        memset(r.data + length, 0, padded - length);
    }
    for (uint32_t i = 0; i < padded; ++i) r.data[i] ^= inonce->data[i % 8];

    token->data = static_cast<char*>(calloc(1, 8));
    reply_token->data = static_cast<char*>(calloc(1, 8));
    unsigned char w[8] = {0};
    if (!token->data || !reply_token->data) {
        free(token->data);
        free(reply_token->data);
        token->data = reply_token->data = nullptr;
        free(r.data);
        return GXQ_E_NOMEM_SHORT;
    }
    token->length = reply_token->length = 8;

    const unsigned char zero[8] = {0};
    auto u = [](const char* p) { return reinterpret_cast<const unsigned char*>(p); };
    auto uo = [](char* p) { return reinterpret_cast<unsigned char*>(p); };
    rc = cksumint(u(inonce->data), w, 8, key, zero);
    if (!rc) rc = cksumint(u(rnonce->data), uo(reply_token->data), 8, key, w);
    if (!rc) rc = cksumint(u(r.data), uo(token->data), padded, key, uo(reply_token->data));
    explicit_bzero(w, sizeof w);
    free(r.data);
    if (rc) {
        free(token->data);
        free(reply_token->data);
        token->data = reply_token->data = nullptr;
        token->length = reply_token->length = 0;
    }
    return rc;
}

zelta_error_code stash_nonce(const zelta_keyblock* key, const zelta_data* nonce,
                             zelta_data* wrapped) {
    // The checksum is 8 bytes, so the output never gets less room than that.
    uint32_t size = nonce->length < 8 ? 8 : nonce->length;
    wrapped->data = static_cast<char*>(malloc(size));
    if (!wrapped->data) {
        TraceUtil(5, __LINE__, "mds", 0, GXQ_E_NOMEM, "malloc failed in stash_nonce fctn. size = %d\n",
                  static_cast<int>(nonce->length));
        return GXQ_E_NOMEM;
    }
    memset(wrapped->data, 0, size);
    wrapped->length = nonce->length;
    mds_checksum(key, reinterpret_cast<const unsigned char*>(nonce->data), nonce->length,
                 reinterpret_cast<unsigned char*>(wrapped->data));
    return 0;
}

namespace {

void wrapKey(zelta_principal principal, const zelta_keyblock* in, const zelta_keyblock* master,
             zelta_keyblock* out) {
    zelta_data flat = {0, nullptr};
    princ2string(principal, &flat);
    mds_checksum(master, reinterpret_cast<const unsigned char*>(flat.data), flat.length,
                 out->contents);
    for (int i = 0; i < 8; ++i) out->contents[i] ^= in->contents[i];
    free(flat.data);
}

}  // namespace

void mds_encrypt_key(zelta_principal principal, const zelta_keyblock* in,
                     const zelta_keyblock* master, zelta_keyblock* out) {
    wrapKey(principal, in, master, out);
}

void mds_decrypt_key(zelta_principal principal, const zelta_keyblock* in,
                     const zelta_keyblock* master, zelta_keyblock* out) {
    wrapKey(principal, in, master, out);
}
