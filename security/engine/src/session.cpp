// Session control blocks: creation from the local principal's credential
// cache, release, the lifetime rule of session keys, the integrity tokens of
// messages on an established session with their sequence checks, the
// delete-session message, and the keys derived from the session key.
#include <cstdlib>
#include <cstring>

#include "qzbytes.h"
#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_session.h"
#include "zrgss/zelta_trace.h"

namespace {

const char* kSession = "session";
const char* kSafe = "gxqsafe";

// The sequence numbers of both directions start from the initiator's nonce.
uint32_t nonceStart(const zelta_data& inonce, bool complement) {
    // Bytes missing from a short nonce count as zero; with no nonce at all the start is 0, or
    // 0xFFFFFFFF for the complement. The initiator numbers its tokens from the plain value and the
    // responder from the complement, so both sides must hold the same initiator's nonce before the
    // first token.
    unsigned char b[4] = {0, 0, 0, 0};
    if (inonce.data) memcpy(b, inonce.data, inonce.length < 4 ? inonce.length : 4);
    uint32_t v = QZgetNet32(b);
    return complement ? ~v : v;
}

bool isDesKey(const zelta_keyblock& k) {
    return k.keytype == ZELTA_KEYTYPE_DES && k.length == 8 && k.contents;
}

// The lifetime a request gets when it asks for none.
int64_t defaultLifetime() {
    // A setting of zero or less gives 8 hours, that is 28800 seconds.
    long hours = scan_long(GXQ_CFG_DEFKEYLIFE);
    if (hours <= 0) hours = 8;
    return static_cast<int64_t>(hours) * 3600;
}

// Labels of the derived keys; every party must use the same three.
const unsigned char kLabels[3][8] = {
    {'Z', 'L', 'T', 'A', '-', 'A', 'U', 'T'},
    {'Z', 'L', 'T', 'A', '-', 'I', 'N', 'T'},
    {'Z', 'L', 'T', 'A', '-', 'C', 'N', 'F'},
};

// The key of the integrity checksums. Sessions opened from one cached
// credential share their session key, so the checksum key is derived from
// the key and both nonces: a token of one context never checks out in another.
zelta_error_code integrityKey(zelta_scb* s, const zelta_keyblock** key) {
    // The key handed back points into the session, which owns it until scb_close. It is derived
    // once and then reused, so the session key and both nonces must be final before the first
    // token is made or read.
    if (!isDesKey(s->skey)) return GXQ_E_KEYLENGTH;
    if (s->des_integ_key.length == 0) {
        // Deriving into a local leaves the cached length at 0 on failure, so the next call tries
        // again.
        zelta_keyblock k = {0, 0, nullptr};
        zelta_error_code rc = zelta_des_key_translate(s, 1, &k);
        if (rc) return rc;
        s->des_integ_key = k;
    }
    *key = &s->des_integ_key;
    return 0;
}

}  // namespace

// Compares by signed distance, so the order survives the wrap: 0xFFFFFFFF is before 0, because the
// difference is -1. It means something only for numbers less than 2^31 apart; at exactly that
// distance each counts as before the other.
int zelta_seq_before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

// The role decides which half of the session is filled from the cache: its owner becomes the
// initiator or the responder. The responder argument is copied for an initiator and ignored
// otherwise. The block is handed out only when complete, and the caller releases it with
// scb_close.
zelta_error_code scb_create(const char* local_name, zelta_principal responder,
                            zelta_protocol_role role, zelta_scb** block) {
    *block = nullptr;
    zelta_error_code rc = zelta_init_app();
    if (rc) return rc;
    // The zeroed memory matters: scb_close must be able to release a half-built block, and a zero
    // sequence constant or key length means "not started yet" to the token functions.
    zelta_scb* s = static_cast<zelta_scb*>(calloc(1, sizeof(zelta_scb)));
    if (!s) {
        TraceUtil(5, __LINE__, kSession, 0, GXQ_E_NOMEM, "scb_create malloc err\n");
        return GXQ_E_NOMEM;
    }
    s->role = role;
    zelta_creds master = {}, old = {};
    // Serves every failure from here on. Whatever has already been moved into the session is
    // released by scb_close, the rest with the two credentials.
    auto fail = [&](zelta_error_code code) {
        xfree_creds_contents(&master);
        xfree_creds_contents(&old);
        scb_close(&s);
        return code;
    };
    if (role == ZELTA_ROLE_INITIATOR && (rc = zelta_copy_principal(responder, &s->responder))) {
        TraceUtil(5, __LINE__, kSession, 0, rc, "scb_create: error \n");
        return fail(rc);
    }
    if ((rc = zelta_fcc_resolve(0, &s->cache, nullptr, local_name))) {
        TraceUtil(5, __LINE__, kSession, 0, rc, "create_scb: zelta_fcc_resolve error\n");
        return fail(rc);
    }
    if ((rc = zelta_fcc_cleanup(s->cache))) {
        TraceUtil(5, __LINE__, kSession, 0, rc, "create_scb: zelta_fcc_cleanup error\n");
        return fail(rc);
    }
    int32_t skew = 0;
    zelta_timestamp now = 0;
    if ((rc = zelta_fcc_open(s->cache)) || (rc = zelta_fcc_get_skew(s->cache, &skew))) {
        TraceUtil(5, __LINE__, kSession, 0, rc, "scb_create: error \n");
        return fail(rc);
    }
    // The cache's skew is set before the time is asked for, and the end time below is computed
    // from that answer.
    set_clock_skew(skew);
    if ((rc = get_sync_time(&now))) {
        TraceUtil(5, __LINE__, kSession, 0, rc, "scb_create: error \n");
        return fail(rc);
    }
    const zelta_timestamp ends = static_cast<zelta_timestamp>(now + defaultLifetime());
    zelta_principal owner = nullptr;
    if ((rc = zelta_fcc_get_principal(s->cache, &owner))) {
        TraceUtil(5, __LINE__, kSession, 0, rc, "create_scb: fcc_get_principal rc\n");
        return fail(rc);
    }
    // The owner goes into the session at once, so a later failure releases it through scb_close.
    if (role == ZELTA_ROLE_INITIATOR)
        s->initiator = owner;
    else
        s->responder = owner;
    if ((rc = zelta_fcc_retrieve_mcreds(s->cache, &master, &old))) {
        TraceUtil(5, __LINE__, kSession, 0, rc, "create_scb: fcc_retrieve_mcreds rc\n");
        return fail(rc);
    }
    // A master ticket without a token is no ticket at all.
    if (master.ticket_fields && master.ticket_fields->token.length == 0) {
        xfree_ticket(master.ticket_fields);
        master.ticket_fields = nullptr;
    }
    // Without a usable master ticket the expiry stays 0.
    if (master.ticket_fields) s->mkey_expir_time = master.ticket_fields->times.endtime;
    if (old.ticket_fields && old.ticket_fields->token.length == 0) {
        xfree_ticket(old.ticket_fields);
        old.ticket_fields = nullptr;
    }
    zelta_data nonce = {0, nullptr};
    if ((rc = get_nonce(&nonce, &master.keyblock))) {
        TraceUtil(5, __LINE__, kSession, 0, rc, "scb_create: error \n");
        return fail(rc);
    }
    // Only the local side's nonce, ticket and end time are set here; the peer's fields stay empty.
    if (role == ZELTA_ROLE_INITIATOR) {
        s->inonce = nonce;
        s->itgt = master.ticket_fields;
        s->itimes.endtime = ends;
    } else {
        s->rnonce = nonce;
        s->rtgt = master.ticket_fields;
        s->rtimes.endtime = ends;
    }
    // The ticket and both keys now belong to the session. They must be cleared in the credentials
    // before these are released, or the session would be left with freed pointers. The old
    // credential's ticket is not taken over and goes with it.
    master.ticket_fields = nullptr;
    s->mkey = master.keyblock;
    s->oldmkey = old.keyblock;
    master.keyblock = zelta_keyblock{0, 0, nullptr};
    old.keyblock = zelta_keyblock{0, 0, nullptr};
    xfree_creds_contents(&master);
    xfree_creds_contents(&old);
    *block = s;
    return 0;
}

// Accepts a null pointer or an already closed block, and nulls the caller's pointer, so a second
// call does nothing.
void scb_close(zelta_scb** block) {
    if (!block || !*block) return;
    zelta_scb* s = *block;
    xfree_princ(s->initiator);
    xfree_princ(s->responder);
    if (s->cache) {
        zelta_fcc_close(s->cache);
        zelta_fcc_free(s->cache);
    }
    auto wipe = [](zelta_data* d) {
        if (d->data) {
            // explicit_bzero is used because a plain memset just before free may be optimized
            // away.
            explicit_bzero(d->data, d->length);
            free(d->data);
        }
        d->data = nullptr;
        d->length = 0;
    };
    wipe(&s->inonce);
    wipe(&s->rnonce);
    wipe(&s->token);
    wipe(&s->reply_token);
    xfree_keyblock_contents(&s->skey);
    xfree_keyblock_contents(&s->mkey);
    xfree_keyblock_contents(&s->oldmkey);
    xfree_ticket(s->itgt);
    xfree_ticket(s->rtgt);
    xfree_ticket(s->tkt_for_resp);
    xfree_ticket(s->tkt_for_init);
    xfree_keyblock_contents(&s->des_auth_key);
    xfree_keyblock_contents(&s->des_integ_key);
    xfree_keyblock_contents(&s->des_conf_key);
    explicit_bzero(s, sizeof *s);
    free(s);
    *block = nullptr;
    cleanup_encint();
    zelta_fini();
}

// Once set, the key's expiry can move earlier but not later. With now at 1000 and no expiry yet, a
// request for 600 seconds sets and grants 1600; a following one for 7200 is cut to 1600, while one
// for 100 grants 1100 and lowers the expiry to 1100 too.
zelta_error_code get_time_rec(zelta_timestamp* skey_time, int32_t requested,
                              zelta_timestamp* granted) {
    zelta_timestamp now = 0;
    zelta_error_code rc = get_sync_time(&now);
    if (rc) return rc;
    const int64_t life = requested > 0 ? requested : defaultLifetime();
    // The sum is made in 64 bits and capped, since a late time plus a long lifetime would overflow
    // the 32-bit timestamp.
    int64_t t = static_cast<int64_t>(now) + life;
    if (t > INT32_MAX) t = INT32_MAX;
    if (*skey_time != 0 && t > *skey_time) {
        *granted = *skey_time;
    } else {
        *skey_time = static_cast<zelta_timestamp>(t);
        *granted = static_cast<zelta_timestamp>(t);
    }
    return 0;
}

// The token is made from both nonces, the session key and the two names, the sender's own name
// first, so the name order depends on which side composes it. The caller owns the message and
// frees it with xfree_delete_session.
zelta_error_code compose_delete_session(const zelta_scb* s, zelta_delete_session** message) {
    *message = nullptr;
    zelta_delete_session* m = static_cast<zelta_delete_session*>(calloc(1, sizeof *m));
    if (!m) {
        TraceUtil(5, __LINE__, kSession, 0, GXQ_E_NOMEM, "delete session: malloc error\n");
        return GXQ_E_NOMEM;
    }
    m->tp = ZELTA_DELETE_SESSION;
    const bool responder = s->role == ZELTA_ROLE_RESPONDER;
    zelta_data local = {0, nullptr}, peer = {0, nullptr};
    zelta_error_code rc = princ2string(responder ? s->responder : s->initiator, &local);
    if (!rc) rc = princ2string(responder ? s->initiator : s->responder, &peer);
    // mk_auth_token also yields a reply token, which is not part of the message and is freed
    // below.
    zelta_data reply = {0, nullptr};
    if (!rc) {
        zelta_data* names[3] = {&local, &peer, nullptr};
        rc = mk_auth_token(&s->inonce, &s->rnonce, names, &m->token, &reply, &s->skey, 0, 0);
        if (rc)
            TraceUtil(5, __LINE__, kSession, 0, rc, "compose_delete_session:mk_auth_token error\n");
    }
    // Reached on success and failure alike; names never filled in are still null, which free
    // accepts.
    free(local.data);
    free(peer.data);
    free(reply.data);
    if (rc) {
        xfree_delete_session(m);
        return rc;
    }
    *message = m;
    return 0;
}

// Token layout: bytes 0 to 3 hold the sender's constant, 4 to 7 the sequence number, 8 to 15 the
// checksum over the message followed by those first eight bytes. The message itself is not in the
// token. The caller frees the token's data; on failure it stays empty.
zelta_error_code zelta_make_safe(zelta_scb* s, const zelta_data* message, zelta_data* token) {
    token->length = 0;
    token->data = nullptr;
    // Without a session key the checksum would protect nothing.
    const zelta_keyblock* key = nullptr;
    if (zelta_error_code rc = integrityKey(s, &key)) return rc;
    // The time of the first token becomes this side's constant for the rest of the session; the
    // peer refuses a token that carries another one.
    if (s->my_seq_const == 0) {
        zelta_timestamp now = 0;
        zelta_error_code rc = get_sync_time(&now);
        if (rc) return rc;
        s->my_seq_const = now;
        s->my_seq_var = nonceStart(s->inonce, s->role != ZELTA_ROLE_INITIATOR);
    }
    const uint32_t length = message ? message->length : 0;
    const size_t workSize = static_cast<size_t>(length) + 8;
    unsigned char* work = static_cast<unsigned char*>(malloc(workSize));
    unsigned char* out = static_cast<unsigned char*>(malloc(ZELTA_SAFE_TOKEN_SIZE));
    if (!work || !out) {
        // The size traced is that of the allocation that failed, the work buffer being looked at
        // first.
        TraceUtil(5, __LINE__, kSafe, 0, GXQ_E_NOMEM, "gxq_make safe malloc error.  %d bytes\n",
                  static_cast<int>(work ? size_t{ZELTA_SAFE_TOKEN_SIZE} : workSize));
        free(work);
        free(out);
        return GXQ_E_NOMEM;
    }
    QZputNet32(out, static_cast<uint32_t>(s->my_seq_const));
    QZputNet32(out + 4, s->my_seq_var);
    if (length) memcpy(work, message->data, length);
    memcpy(work + length, out, 8);
    mds_checksum(key, work, static_cast<uint32_t>(workSize), out + 8);
    free(work);
    // The number advances only once the token is complete, so a failed call leaves no gap.
    ++s->my_seq_var;
    token->length = ZELTA_SAFE_TOKEN_SIZE;
    token->data = reinterpret_cast<char*>(out);
    return 0;
}

// The array needs six elements: five slots of remembered numbers and, in a[5], the index of the
// slot written next.
zelta_error_code check_seq_var(zelta_scb* s, uint32_t received, uint32_t expected) {
    uint32_t* a = s->seq_var_array;
    uint32_t& p = a[5];
    // The index comes from session memory, so it is brought into range before it is used.
    if (p > 4) p = 0;
    // The next slot to write is the older of each neighbouring pair; an unused
    // slot (0) counts as the oldest, or a number just below the wrap would be
    // the one given up and could be replayed.
    auto older = [&](uint32_t i) {
        if (a[i] == 0 || a[i + 1] == 0) return a[i] == 0 && a[i + 1] != 0;
        return zelta_seq_before(a[i], a[i + 1]) != 0;
    };
    auto store = [&] {
        a[p] = received;
        for (uint32_t i = 0; i < 4; ++i) p = older(i) ? i : i + 1;
    };
    if (received == expected) {
        store();
        return 0;
    }
    for (int i = 0; i < 5; ++i)
        if (a[i] == received) return GXQ_E_SEQ_DUPLICATE;
    // A number before the one about to be overwritten may have been taken earlier and its record
    // given up, so it is refused.
    if (a[p] != 0 && zelta_seq_before(received, a[p])) return GXQ_E_SEQ_OLD;
    store();
    // This reports a number out of order, not a refusal: it has been recorded, and zelta_read_safe
    // counts the message as taken.
    return GXQ_E_SEQ_UNSEQ;
}

// The checksum is verified before any sequence state is read or changed, so a token that fails it
// can neither fix the peer's constant nor move the expected number.
zelta_error_code zelta_read_safe(zelta_scb* s, const zelta_data* message, const zelta_data* token) {
    if (!token || token->length != ZELTA_SAFE_TOKEN_SIZE || !token->data)
        return GXQ_E_SAFE_TOKEN_LENGTH;
    const zelta_keyblock* key = nullptr;
    if (zelta_error_code rc = integrityKey(s, &key)) return rc;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(token->data);
    const uint32_t length = message ? message->length : 0;
    const size_t workSize = static_cast<size_t>(length) + 8;
    unsigned char* work = static_cast<unsigned char*>(malloc(workSize));
    if (!work) {
        TraceUtil(5, __LINE__, kSafe, 0, GXQ_E_NOMEM, "gxq_read safe malloc error.  %d bytes\n",
                  static_cast<int>(workSize));
        return GXQ_E_NOMEM;
    }
    if (length) memcpy(work, message->data, length);
    memcpy(work + length, t, 8);
    unsigned char sum[8];
    mds_checksum(key, work, static_cast<uint32_t>(workSize), sum);
    free(work);
    unsigned char diff = 0;
    // All eight bytes are compared without an early exit, so the time taken does not tell where
    // the first difference lies.
    for (int i = 0; i < 8; ++i) diff |= static_cast<unsigned char>(sum[i] ^ t[8 + i]);
    if (diff) return GXQ_E_SAFE_CHECKSUM;

    const zelta_timestamp c = static_cast<zelta_timestamp>(QZgetNet32(t));
    // The first token that checks out fixes the peer's constant. As that is the peer's clock time,
    // it must lie before the session key's expiry. The start number is the opposite form of the
    // one this side sends with.
    if (s->peer_seq_const == 0) {
        if (c >= s->skey_expir_time) return GXQ_E_SEQ_SESSION;
        s->peer_seq_const = c;
        s->peer_seq_var = nonceStart(s->inonce, s->role == ZELTA_ROLE_INITIATOR);
    } else if (c != s->peer_seq_const) {
        return GXQ_E_SEQ_SESSION;
    }
    const uint32_t v = QZgetNet32(t + 4);
    const zelta_error_code verdict = check_seq_var(s, v, s->peer_seq_var);
    // Only a message that is taken moves the expected number: a replayed or
    // an old one must not drag it along.
    if (verdict == 0 || verdict == GXQ_E_SEQ_UNSEQ) {
        // On a new session expecting 100, the numbers 100, 103, 101, 103 give 0, GXQ_E_SEQ_UNSEQ,
        // GXQ_E_SEQ_UNSEQ and GXQ_E_SEQ_DUPLICATE. The expected number goes to 101, then 104, and
        // stays there.
        if (v == s->peer_seq_var)
            ++s->peer_seq_var;
        else if (zelta_seq_before(s->peer_seq_var, v))
            s->peer_seq_var = v + 1;
    }
    return verdict;
}

// The derived key is a checksum over label, initiator's nonce, session key, responder's nonce and
// label again. The kind picks the label; integrityKey uses 1. The caller owns the eight bytes put
// into key, which is left untouched on failure.
zelta_error_code zelta_des_key_translate(const zelta_scb* s, int kind, zelta_keyblock* key) {
    if (kind < 0 || kind > 2) {
        TraceUtil(5, __LINE__, "keytrans", 0, GXQ_E_KEYTYPE_UNSUPPORTED,
                  "zelta_des_key_translate: keytype not supported\n");
        return GXQ_E_KEYTYPE_UNSUPPORTED;
    }
    const uint32_t skeyLength = s->skey.length > 0 ? static_cast<uint32_t>(s->skey.length) : 0;
    // The 16 is the label twice; with two 8-byte nonces and an 8-byte key the buffer takes 40
    // bytes.
    const size_t size = 16 + s->inonce.length + skeyLength + s->rnonce.length;
    unsigned char* m = static_cast<unsigned char*>(malloc(size));
    unsigned char* out = static_cast<unsigned char*>(malloc(8));
    if (!m || !out) {
        TraceUtil(5, __LINE__, "keytrans", 0, GXQ_E_NOMEM, "zelta_des_key_translate: malloc error\n");
        free(m);
        free(out);
        return GXQ_E_NOMEM;
    }
    unsigned char* q = m;
    auto put = [&q](const void* p, size_t n) {
        // An absent nonce has a null pointer, which must not reach memcpy even with length 0.
        if (n) memcpy(q, p, n);
        q += n;
    };
    put(kLabels[kind], 8);
    put(s->inonce.data, s->inonce.length);
    put(s->skey.contents, skeyLength);
    put(s->rnonce.data, s->rnonce.length);
    put(kLabels[kind], 8);
    // The checksum runs with an empty key, because the session key is already part of the data.
    const zelta_keyblock empty = {ZELTA_KEYTYPE_DES, 0, nullptr};
    mds_checksum(&empty, m, static_cast<uint32_t>(size), out);
    // The buffer holds a copy of the session key.
    explicit_bzero(m, size);
    free(m);
    des_fixup_key_parity(out);
    // Bit 0 of a DES key byte is parity, so adding 2 changes a real key bit, where a change of bit
    // 0 would be undone by the parity fix. Both parties must make the same adjustment to arrive at
    // the same key.
    while (des_is_weak_key(out)) {
        out[7] = static_cast<unsigned char>(out[7] + 2);
        des_fixup_key_parity(out);
    }
    key->keytype = ZELTA_KEYTYPE_DES;
    key->length = 8;
    key->contents = out;
    return 0;
}
