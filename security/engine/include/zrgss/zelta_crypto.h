// The engine's own primitives: DES in CBC mode, MD5, the keyed checksums built
// on MD5, password keys and authentication tokens, the random generator, DES
// key handling with CDMF, and synchronised time.
#pragma once

#include "zrgss/zelta_types.h"


// ---- DES ---------------------------------------------------------------------

// Key table of one key: words 0..31 the sixteen round subkeys in encryption
// order (two words per round), words 32..63 the same pairs in reverse order.
enum { GXQ_DES_KTAB_WORDS = 64 };

void initktab(const unsigned char key[8], uint32_t ktab[GXQ_DES_KTAB_WORDS]);
// One 64-bit block (most significant bit first) through the sixteen rounds
// with 32 subkey words in the order they are used: a key table's first half
// enciphers, its second half deciphers.
uint64_t gxq_des_block(uint64_t block, const uint32_t keys[32]);
// DES-CBC in place. The chaining value is read, never updated. A trailing
// partial block is XORed with the encipherment of the last full ciphertext
// block (or of the chaining value), the same way in both directions.
void encstring(int encrypt, const uint32_t ktab[GXQ_DES_KTAB_WORDS], const unsigned char ivec[8],
               uint32_t length, unsigned char* buffer);
uint32_t reverse_order(uint32_t word);
int is_swap(void);

// ---- MD5 (RFC 1321) ------------------------------------------------------------

typedef struct GXQ_MD5_CTX {
    uint32_t i[2];              // bits fed so far, low word first
    uint32_t buf[4];            // state
    unsigned char in[64];       // partly filled input block
    unsigned char digest[16];   // result after GXQ_MD5Final
} GXQ_MD5_CTX;

void GXQ_MD5Init(GXQ_MD5_CTX* ctx);
void GXQ_MD5Update(GXQ_MD5_CTX* ctx, const unsigned char* bytes, uint32_t count);
void GXQ_MD5Final(GXQ_MD5_CTX* ctx);
void Transform(uint32_t buf[4], const uint32_t in[16]);

// ---- keyed checksums, password keys, tokens ---------------------------------------

void mds_checksum(const zelta_keyblock* key, const unsigned char* input, uint32_t length,
                  unsigned char out[8]);
zelta_error_code cksumint(const unsigned char* input, unsigned char out[8], uint32_t length,
                          const zelta_keyblock* key, const unsigned char chain[8]);
zelta_error_code pwd2key(zelta_keytype keytype, zelta_keyblock* key, const zelta_data* password,
                         zelta_principal principal);
zelta_error_code mk_auth_token(const zelta_data* inonce, const zelta_data* rnonce,
                               zelta_principal rname, zelta_data* token, zelta_data* reply_token,
                               const zelta_keyblock* key, int32_t time_req, int32_t time_rec);
zelta_error_code stash_nonce(const zelta_keyblock* key, const zelta_data* nonce,
                             zelta_data* wrapped);
void mds_encrypt_key(zelta_principal principal, const zelta_keyblock* in,
                     const zelta_keyblock* master, zelta_keyblock* out);
void mds_decrypt_key(zelta_principal principal, const zelta_keyblock* in,
                     const zelta_keyblock* master, zelta_keyblock* out);

// ---- random numbers, nonces, keys ---------------------------------------------------

zelta_error_code init_random_number_generators(const zelta_keyblock* key);
zelta_error_code gennonce(unsigned char out[8]);
zelta_error_code genkey(unsigned char out[8]);
// 0, or the system error when the kernel's generator cannot be read.
zelta_error_code random_number(unsigned char out[8]);
void cleanup_encint(void);

// ---- DES keys and CDMF ------------------------------------------------------------------

void des_fixup_key_parity(unsigned char key[8]);
int des_is_weak_key(const unsigned char key[8]);
// The published CDMF key shortening; the result has no parity adjustment.
void shortnkey(unsigned char key[8]);
void cdmf(int encrypt, const unsigned char key[8], const unsigned char ivec[8], uint32_t length,
          unsigned char* buffer);
zelta_error_code zelta_cdmf_encrypt(const zelta_keyblock* key, const zelta_data* in,
                                    zelta_data* out, int encrypt);

// ---- time ---------------------------------------------------------------------------------

zelta_error_code timeofday(zelta_timestamp* seconds);
zelta_error_code get_local_time(zelta_timestamp* seconds);
zelta_error_code get_sync_time(zelta_timestamp* seconds);
zelta_error_code get_us_time(zelta_timestamp* seconds, int32_t* microseconds);
int32_t get_clock_skew(void);
void set_clock_skew(int32_t seconds);
zelta_error_code time2data(zelta_timestamp t, zelta_data* out);
zelta_timestamp data2time(const zelta_data* data);
zelta_error_code times2data(zelta_timestamp seconds, int32_t microseconds, zelta_data* out);

