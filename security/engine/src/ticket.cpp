// Sealing and opening tickets, and the checks before one is trusted.
#include <cstdlib>
#include <cstring>

#include "zrgss/zelta_codec.h"
#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_ticket.h"
#include "zrgss/zelta_trace.h"

namespace {

// Handed to TraceUtil as the unit name of the records that mk_ticket and rd_ticket leave.
const char* kModule = "ticket";
// Chain value for the first cksumint call in mk_keyless_ticket_token; the two later calls take the
// result of the call before them instead.
const unsigned char kZeroChain[8] = {0};

// A null key is reported as a wrong key type, not a wrong length. The length must be exactly 8
// because the callers work on 8-byte blocks throughout.
zelta_error_code checkKey(const zelta_keyblock* key) {
    if (!key || key->keytype != ZELTA_KEYTYPE_DES) return GXQ_E_KEYTYPE;
    if (key->length != 8 || !key->contents) return GXQ_E_KEYLENGTH;
    return 0;
}

// Issuer and third party need a realm and a name, both non-empty.
bool validParty(zelta_principal p) {
    // The pointers are tested from left to right before a length is read, so a null principal or a
    // null component gives false and is not dereferenced.
    return p && p[0] && p[1] && p[0]->length > 0 && p[1]->length > 0;
}

// The flat name padded with zeros to whole 8-byte groups, each XORed with the nonce.
zelta_error_code maskedName(zelta_principal name, const zelta_data& nonce, unsigned char** out,
                            uint32_t* length) {
    // On success the caller owns *out and must free it. The nonce must already be known to hold 8
    // bytes, because the mask loop indexes it with i % 8; mk_keyless_ticket_token checks that
    // first.
    zelta_data flat = {0, nullptr};
    zelta_error_code rc = princ2string(name, &flat);
    if (rc) return rc;
    // Rounds up to the next multiple of 8: a 13-byte name gives (13 + 7) / 8 * 8 = 16, while a
    // 16-byte name stays at 16.
    const uint32_t padded = (flat.length + 7) / 8 * 8;
    // An empty name still asks for 8 bytes, since calloc of zero bytes may return null and would
    // then look like a lack of memory. calloc also supplies the zero padding.
    unsigned char* block = static_cast<unsigned char*>(calloc(padded ? padded : 8, 1));
    if (!block) {
        free(flat.data);
        return GXQ_E_NOMEM_SHORT;
    }
    memcpy(block, flat.data, flat.length);
    free(flat.data);
    // The padding is masked too, so the last bytes of a padded block are plain nonce bytes.
    for (uint32_t i = 0; i < padded; ++i) block[i] ^= static_cast<unsigned char>(nonce.data[i % 8]);
    *out = block;
    *length = padded;
    return 0;
}

// Asks the configuration on each call and keeps no copy here.
int64_t looseSkew() { return scan_long(GXQ_CFG_LOOSESKEW); }

}  // namespace

// calloc leaves the token pointer null, which mk_ticket relies on when it decides whether an older
// token has to be freed. The caller owns the result.
zelta_error_code compose_empty_ticket(zelta_ticket** ticket) {
    *ticket = static_cast<zelta_ticket*>(calloc(1, sizeof(zelta_ticket)));
    if (!*ticket) {
        TraceUtil(5, __LINE__, "ceptytk", 0, GXQ_E_NOMEM,
                  "malloc failed in compose_empty_ticket fctn.  size = %d\n",
                  static_cast<int>(sizeof(zelta_ticket)));
        return GXQ_E_NOMEM;
    }
    return 0;
}

// Computes the 8 bytes that hide the session key. mk_ticket and rd_ticket both call it with the
// same issuer, ticket fields and key, so both get the same bytes; a change to any input or to the
// order of blocks here makes existing tickets unreadable.
zelta_error_code mk_keyless_ticket_token(zelta_principal issuer, const zelta_ticket* ticket,
                                         const zelta_keyblock* key, unsigned char out[8]) {
    zelta_error_code rc = checkKey(key);
    if (rc) return rc;
    if (!validParty(issuer)) return GXQ_E_TKT_ISSUER;
    if (!validParty(ticket->third_party)) return GXQ_E_TKT_THIRD_PARTY_NAME;
    // Both nonces must be exactly 8 bytes, because the masking below reads eight bytes from each
    // without another check.
    if (ticket->reader_nonce.length != 8 || !ticket->reader_nonce.data) return GXQ_E_TKT_READER_NONCE;
    if (ticket->issuer_nonce.length != 8 || !ticket->issuer_nonce.data) return GXQ_E_TKT_ISSUER_NONCE;

    unsigned char* first = nullptr;
    unsigned char* last = nullptr;
    uint32_t firstLength = 0, lastLength = 0;
    if ((rc = maskedName(ticket->third_party, ticket->reader_nonce, &first, &firstLength)) != 0)
        return rc;
    if ((rc = maskedName(issuer, ticket->reader_nonce, &last, &lastLength)) != 0) {
        free(first);
        return rc;
    }
    // Zeroed first so that a byte catlong2string does not fill still has a fixed value on both
    // sides.
    unsigned char endBlock[8] = {0};
    catlong2string(ticket->times.endtime, endBlock, 0);
    for (int i = 0; i < 8; ++i) endBlock[i] ^= static_cast<unsigned char>(ticket->issuer_nonce.data[i]);

    unsigned char c1[8], c2[8];
    // Third party, end time and issuer are processed in this order, and each result is the chain
    // value of the next call. Once a call fails, the later ones are skipped and rc keeps the first
    // error.
    rc = cksumint(first, c1, firstLength, key, kZeroChain);
    if (!rc) rc = cksumint(endBlock, c2, 8, key, c1);
    if (!rc) rc = cksumint(last, out, lastLength, key, c2);
    // explicit_bzero is used because a plain memset of buffers that are about to go out of scope
    // may be optimised away.
    explicit_bzero(c1, sizeof c1);
    explicit_bzero(c2, sizeof c2);
    free(first);
    free(last);
    return rc;
}

// Fills in ticket->token. The names, nonces and end time must already be set, as they go into the
// mask. Until the new token is complete the ticket is left alone, so a failed call keeps the old
// token.
zelta_error_code mk_ticket(zelta_principal issuer, zelta_ticket* ticket, const zelta_keyblock* key,
                           const zelta_keyblock* session_key) {
    zelta_error_code rc = checkKey(key);
    if (rc) return rc;
    if (!session_key || session_key->length != 8 || !session_key->contents) return GXQ_E_KEYLENGTH;
    unsigned char* token = static_cast<unsigned char*>(malloc(8));
    if (!token) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_TKT_SEAL_NOMEM,
                  "malloc failed in mk_ticket fctn. size = %d\n", 8);
        return GXQ_E_TKT_SEAL_NOMEM;
    }
    if ((rc = mk_keyless_ticket_token(issuer, ticket, key, token)) != 0) {
        TraceUtil(5, __LINE__, kModule, 0, rc, "mk_keyless_ticket_token fctn failed.\n");
        free(token);
        return rc;
    }
    // XOR hides the session key and the same XOR brings it back: mask byte 0x5A with key byte 0x3C
    // gives token byte 0x66, and in rd_ticket 0x66 with 0x5A gives 0x3C again.
    for (int i = 0; i < 8; ++i) token[i] ^= session_key->contents[i];
    if (ticket->token.data) {
        explicit_bzero(ticket->token.data, ticket->token.length);
        free(ticket->token.data);
    }
    // The ticket takes over the malloc'ed buffer, so whoever releases the ticket must free it.
    ticket->token.data = reinterpret_cast<char*>(token);
    ticket->token.length = 8;
    return 0;
}

// Reverses mk_ticket. The XOR cannot tell a wrong key from a right one: it returns 0 with eight
// meaningless bytes, so a caller has to verify the result as check_and_read_ticket does. On
// success the caller owns *session_key; on failure it is null.
zelta_error_code rd_ticket(zelta_principal issuer, const zelta_ticket* ticket,
                           const zelta_keyblock* key, unsigned char** session_key) {
    *session_key = nullptr;
    zelta_error_code rc = checkKey(key);
    if (rc) return rc;
    if (ticket->token.length != 8 || !ticket->token.data) return GXQ_E_TKT_TOKEN;
    unsigned char* out = static_cast<unsigned char*>(malloc(8));
    if (!out) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_TKT_OPEN_NOMEM,
                  "malloc failed in rd_ticket fctn. size = %d\n", 8);
        return GXQ_E_TKT_OPEN_NOMEM;
    }
    if ((rc = mk_keyless_ticket_token(issuer, ticket, key, out)) != 0) {
        TraceUtil(5, __LINE__, kModule, 0, rc, "mk_keyless_ticket_token failed in rd_ticket fctn.\n");
        free(out);
        return rc;
    }
    for (int i = 0; i < 8; ++i) out[i] ^= static_cast<unsigned char>(ticket->token.data[i]);
    *session_key = out;
    return 0;
}

zelta_error_code check_ticket_times(zelta_timestamp endtime) {
    zelta_timestamp now = 0;
    zelta_error_code rc = get_sync_time(&now);
    if (rc) return rc;
    const int64_t s = looseSkew();
    // Widened to 64 bits so that adding or subtracting the skew near the limits of a 32-bit time
    // cannot overflow.
    const int64_t end = endtime;
    if (now > end + s || now > end - s) return GXQ_E_TKT_EXPIRED;
    return 0;
}

zelta_error_code check_ticket_cleartext_values(const zelta_ticket* ticket,
                                               zelta_principal third_party,
                                               const zelta_data* own_nonce) {
    // The compare functions return nonzero for a match, the reverse of memcmp.
    if (!zelta_principal_compare(ticket->third_party, third_party)) return GXQ_E_TKT_THIRD_PARTY;
    // With own_nonce given, the nonce comparison alone decides the result; the end time is looked
    // at only when the caller passes null.
    if (own_nonce) return zelta_data_compare(&ticket->reader_nonce, own_nonce) ? 0 : GXQ_E_TKT_NONCE;
    return check_ticket_times(ticket->times.endtime);
}

// Runs the cheap cleartext checks first, then unseals the session key, then verifies it.
// *session_key and *endtime are written only after everything has succeeded, so a failing call
// leaves the caller's values untouched.
zelta_error_code check_and_read_ticket(const zelta_ticket* ticket, zelta_principal issuer,
                                       zelta_principal third_party, const zelta_data* own_nonce,
                                       const zelta_keyblock* own_key, zelta_keyblock* session_key,
                                       zelta_timestamp* endtime) {
    if (!ticket) return GXQ_E_TKT_TOKEN;
    zelta_error_code rc = check_ticket_cleartext_values(ticket, third_party, own_nonce);
    if (rc) return rc;
    zelta_principal server = nullptr;
    // A null issuer stands for the name get_AS_name returns. server holds only a name fetched
    // here, so an issuer passed in by the caller is not released below.
    if (!issuer) {
        if ((rc = get_AS_name(&server)) != 0) return rc;
        issuer = server;
    }
    unsigned char* key = nullptr;
    rc = rd_ticket(issuer, ticket, own_key, &key);
    if (!rc) {
        // The authenticator proves that the issuer knew the reader's key.
        zelta_data second = {8, reinterpret_cast<char*>(key)};
        // second merely points at the unsealed key and owns nothing, which is why token and reply
        // are freed here and second is not.
        zelta_data token = {0, nullptr}, reply = {0, nullptr};
        // Rebuilds the token from the reader's nonce and the unsealed key and expects it to equal
        // the issuer nonce in the ticket. A session key unsealed with the wrong key is caught
        // here.
        rc = mk_auth_token(&ticket->reader_nonce, &second, issuer, &token, &reply, own_key, 0, 0);
        if (!rc && !zelta_data_compare(&token, &ticket->issuer_nonce)) rc = GXQ_E_TKT_AUTHENTICATOR;
        free(token.data);
        free(reply.data);
    }
    xfree_princ(server);
    if (rc) {
        // key is still null when rd_ticket failed; free accepts that, but the wipe needs the test.
        if (key) explicit_bzero(key, 8);
        free(key);
        return rc;
    }
    session_key->keytype = ZELTA_KEYTYPE_DES;
    session_key->length = 8;
    // Ownership of the 8 bytes moves to the caller's key block. Its previous contents pointer is
    // overwritten without being freed.
    session_key->contents = key;
    *endtime = ticket->times.endtime;
    return 0;
}

// ---- time stamps ----------------------------------------------------------------------

void normalize(int32_t* seconds, int32_t* microseconds) {
    // The remainder takes the sign of the dividend: 2500000 carries 2 seconds and leaves 500000,
    // while -1500000 carries -1 and leaves -500000.
    const int64_t r = *microseconds % 1000000;   // sign of the microseconds
    *seconds = static_cast<int32_t>(*seconds + (*microseconds - r) / 1000000);
    *microseconds = static_cast<int32_t>(r);
}

void absolute_difference(int32_t seconds1, int32_t microseconds1, int32_t seconds2,
                         int32_t microseconds2, int32_t* seconds, int32_t* microseconds) {
    // The subtraction is done in 64 bits, since the difference of two 32-bit times may not fit in
    // 32.
    int64_t s = static_cast<int64_t>(seconds1) - seconds2;
    int64_t u = static_cast<int64_t>(microseconds1) - microseconds2;
    if (s != 0) {
        if (s < 0) {
            // Both parts change sign together, so that the seconds become positive and the
            // microseconds still belong to them.
            s = -s;
            u = -u;
        }
        if (u < 0) {
            // Borrows one second. For 10 s 200000 against 12 s 100000, s = -2 and u = 100000
            // become 2 and -100000, then 1 and 900000, which is 1.9 seconds.
            u += 1000000;
            s -= 1;
        }
    } else if (u < 0) {
        u = -u;
    }
    *seconds = static_cast<int32_t>(s);
    *microseconds = static_cast<int32_t>(u);
}

// Strictly greater, so equal times give 0. Both pairs must be normalized, because the microseconds
// count only when the seconds are equal.
int greater_than(int32_t seconds1, int32_t microseconds1, int32_t seconds2, int32_t microseconds2) {
    return seconds1 > seconds2 || (seconds1 == seconds2 && microseconds1 > microseconds2);
}

// Accepts a time stamp that is early or late by up to the configured skew. A difference equal to
// the skew passes: with a skew of 300, 300 s 0 us is accepted and 300 s 1 us is
// GXQ_E_TIMESTAMP_SKEW.
zelta_error_code check_us_time(zelta_timestamp seconds, int32_t microseconds) {
    zelta_timestamp nowSeconds = 0;
    int32_t nowMicro = 0;
    zelta_error_code rc = get_us_time(&nowSeconds, &nowMicro);
    if (rc) return rc;
    int32_t tolSeconds = static_cast<int32_t>(looseSkew()), tolMicro = 0;
    // All three values are normalized before they are compared. seconds and microseconds are
    // by-value parameters, so the caller does not see the change.
    normalize(&seconds, &microseconds);
    normalize(&nowSeconds, &nowMicro);
    normalize(&tolSeconds, &tolMicro);
    int32_t ds = 0, du = 0;
    absolute_difference(seconds, microseconds, nowSeconds, nowMicro, &ds, &du);
    return greater_than(ds, du, tolSeconds, tolMicro) ? GXQ_E_TIMESTAMP_SKEW : 0;
}
