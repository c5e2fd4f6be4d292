// Pieces of an established session on their own: integrity tokens and their
// sequence window, lifetimes, private messages, derived keys, the passkey
// profiles with the name rule, and the GSS status texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_config.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_gss.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_ticket.h"

namespace {

zelta_data D(const std::string& bytes) {
    zelta_data d = {static_cast<uint32_t>(bytes.size()), nullptr};
    if (!bytes.empty()) {
        d.data = static_cast<char*>(malloc(bytes.size()));
        memcpy(d.data, bytes.data(), bytes.size());
    }
    return d;
}

std::string S(const zelta_data& d) { return d.data ? std::string(d.data, d.length) : std::string(); }

zelta_timestamp now() {
    zelta_timestamp t = 0;
    get_sync_time(&t);
    return t;
}

// A session block as an exchange leaves it, without a credential cache.
zelta_scb* block(zelta_protocol_role role, uint32_t start, const std::string& key = "k3yk3yk3") {
    zelta_scb* s = static_cast<zelta_scb*>(calloc(1, sizeof(zelta_scb)));
    s->role = role;
    unsigned char n[8] = {static_cast<unsigned char>(start >> 24), static_cast<unsigned char>(start >> 16),
                          static_cast<unsigned char>(start >> 8), static_cast<unsigned char>(start),
                          1, 2, 3, 4};
    s->inonce = D(std::string(reinterpret_cast<char*>(n), 8));
    s->rnonce = D("rnonce!!");
    s->skey.keytype = ZELTA_KEYTYPE_DES;
    s->skey.length = 8;
    s->skey.contents = static_cast<unsigned char*>(malloc(8));
    memcpy(s->skey.contents, key.data(), 8);
    s->skey_expir_time = now() + 3600;
    return s;
}

class Session : public ::testing::Test {
protected:
    void SetUp() override { enginetest::installEngineFiles("realm SEKVO\ndefkeylife 2\n"); }
};

}  // namespace

TEST_F(Session, SequenceWindowVerdicts) {
    zelta_scb* s = block(ZELTA_ROLE_RESPONDER, 0);
    struct Step {
        uint32_t received, expected;
        zelta_error_code verdict;
    } steps[] = {
        {5, 5, 0}, {6, 6, 0}, {7, 7, 0},
        {10, 8, GXQ_E_SEQ_UNSEQ},       // messages 8 and 9 lost
        {7, 11, GXQ_E_SEQ_DUPLICATE},   // seen before
        {6, 11, GXQ_E_SEQ_OLD},         // older than the window
        {0, 11, GXQ_E_SEQ_DUPLICATE},   // the unused slots read as number 0
    };
    for (const auto& st : steps)
        EXPECT_EQ(check_seq_var(s, st.received, st.expected), st.verdict) << st.received;
    scb_close(&s);
}

// Numbers start from the initiator's nonce, so they cross 2^31 and 2^32 in
// ordinary use; the order must hold across both.
TEST_F(Session, SequenceNumbersWrapModulo32Bits) {
    for (uint32_t start : {0x7FFFFFFEu, 0xFFFFFFFDu}) {
        SCOPED_TRACE(start);
        zelta_scb* sender = block(ZELTA_ROLE_INITIATOR, start);
        zelta_scb* receiver = block(ZELTA_ROLE_RESPONDER, start);
        std::vector<zelta_data> tokens(4), messages(4);
        for (int i = 0; i < 4; ++i) {
            messages[i] = D("message " + std::to_string(i));
            ASSERT_EQ(zelta_make_safe(sender, &messages[i], &tokens[i]), 0);
        }
        EXPECT_EQ(zelta_read_safe(receiver, &messages[0], &tokens[0]), 0);
        EXPECT_EQ(zelta_read_safe(receiver, &messages[2], &tokens[2]), GXQ_E_SEQ_UNSEQ);
        EXPECT_EQ(zelta_read_safe(receiver, &messages[3], &tokens[3]), 0);
        EXPECT_EQ(zelta_read_safe(receiver, &messages[2], &tokens[2]), GXQ_E_SEQ_DUPLICATE);
        // The responder numbers its own messages from the complement.
        zelta_data back = {0, nullptr}, m = D("reply");
        ASSERT_EQ(zelta_make_safe(receiver, &m, &back), 0);
        EXPECT_EQ(enginetest::hex(reinterpret_cast<unsigned char*>(back.data) + 4, 4),
                  enginetest::hex(reinterpret_cast<const unsigned char*>(std::string{
                                      static_cast<char>(~start >> 24), static_cast<char>(~start >> 16),
                                      static_cast<char>(~start >> 8), static_cast<char>(~start)}.data()),
                                  4));
        EXPECT_EQ(zelta_read_safe(sender, &m, &back), 0);
        for (auto& d : tokens) free(d.data);
        for (auto& d : messages) free(d.data);
        free(back.data);
        free(m.data);
        scb_close(&sender);
        scb_close(&receiver);
    }
}

TEST_F(Session, SafeTokensAreBoundToKeyContextAndLength) {
    zelta_scb* sender = block(ZELTA_ROLE_INITIATOR, 100);
    zelta_scb* other = block(ZELTA_ROLE_RESPONDER, 100, "otherkey");
    zelta_scb* sameKeyOtherNonce = block(ZELTA_ROLE_RESPONDER, 100);
    memcpy(sameKeyOtherNonce->rnonce.data, "another!", 8);
    zelta_data m = D("payload"), t = {0, nullptr};
    ASSERT_EQ(zelta_make_safe(sender, &m, &t), 0);
    EXPECT_EQ(t.length, 16u);
    EXPECT_EQ(zelta_read_safe(other, &m, &t), GXQ_E_SAFE_CHECKSUM);
    EXPECT_EQ(zelta_read_safe(sameKeyOtherNonce, &m, &t), GXQ_E_SAFE_CHECKSUM);
    zelta_data shortToken = {15, t.data};
    EXPECT_EQ(zelta_read_safe(other, &m, &shortToken), GXQ_E_SAFE_TOKEN_LENGTH);
    // A receiver whose session ended before the sender's constant refuses it.
    zelta_scb* expired = block(ZELTA_ROLE_RESPONDER, 100);
    expired->skey_expir_time = now() - 1;
    EXPECT_EQ(zelta_read_safe(expired, &m, &t), GXQ_E_SEQ_SESSION);
    free(m.data);
    free(t.data);
    for (zelta_scb* s : {sender, other, sameKeyOtherNonce, expired}) scb_close(&s);
}

TEST_F(Session, GrantedLifetimes) {
    const zelta_timestamp t0 = now();
    struct Case {
        zelta_timestamp keyEnds;   // 0: not set yet
        int32_t requested;
        int64_t grantedFromNow;    // expected, seconds from now
        bool keyMoves;
    } cases[] = {
        {0, 0, 2 * 3600, true},             // nothing asked: the configured default
        {0, 600, 600, true},
        {t0 + 3600, 600, 600, true},        // a shorter request shortens the key
        {t0 + 3600, 7200, 3600, false},     // a longer one gets the key's end
        {t0 + 3600, -5, 3600, false},       // the default (2 h) ends after the key
    };
    for (const auto& c : cases) {
        zelta_timestamp key = c.keyEnds, granted = 0;
        ASSERT_EQ(get_time_rec(&key, c.requested, &granted), 0);
        EXPECT_NEAR(granted - t0, c.grantedFromNow, 2) << c.requested;
        EXPECT_EQ(key == granted, true);
        EXPECT_EQ(key != c.keyEnds, c.keyMoves);
    }
}

TEST_F(Session, PrivateMessages) {
    zelta_scb* s = block(ZELTA_ROLE_INITIATOR, 1);
    struct Case {
        size_t message;
        uint32_t cipher;
    } cases[] = {{0, 24}, {5, 32}, {8, 32}, {9, 40}};
    for (const auto& c : cases) {
        zelta_sealed_msg m = {};
        m.message_token = D(std::string(16, 'T'));
        m.message_buffer = D(std::string(c.message, 'm'));
        ASSERT_EQ(zelta_make_private(s, &m), 0);
        EXPECT_EQ(m.message_token.length, c.cipher);
        EXPECT_EQ(m.message_buffer.length, 0u);
        EXPECT_EQ(m.message_buffer.data, nullptr);
        ASSERT_EQ(zelta_read_private(s, &m.message_token, &m.message_buffer), 0);
        EXPECT_EQ(S(m.message_token), std::string(16, 'T'));
        EXPECT_EQ(S(m.message_buffer), std::string(c.message, 'm'));
        if (c.message == 0) {
            EXPECT_EQ(m.message_buffer.data, nullptr);
        }
        xfree_sealed_msg(&m);
    }
    // The key is made once per session: changing the session key afterwards
    // does not change what decrypts.
    zelta_sealed_msg m = {};
    m.message_token = D(std::string(16, 'T'));
    m.message_buffer = D("kept");
    ASSERT_EQ(zelta_make_private(s, &m), 0);
    memcpy(s->skey.contents, "changed!", 8);
    ASSERT_EQ(zelta_read_private(s, &m.message_token, &m.message_buffer), 0);
    EXPECT_EQ(S(m.message_buffer), "kept");
    xfree_sealed_msg(&m);

    // Not a multiple of 8: refused, token untouched.
    zelta_data odd = D(std::string(20, 'x')), out = {0, nullptr};
    char* before = odd.data;
    EXPECT_EQ(zelta_read_private(s, &odd, &out), GXQ_E_CDMF_LENGTH);
    EXPECT_EQ(odd.data, before);
    free(odd.data);
    // A plaintext whose first length runs past its end splits into nothing.
    zelta_data plain = D(std::string("\x7f\xff\xff\xff", 4) + std::string(12, 'z')), cipher = {0, nullptr};
    ASSERT_EQ(zelta_cdmf_encrypt(&s->des_conf_key, &plain, &cipher, 1), 0);
    EXPECT_EQ(zelta_read_private(s, &cipher, &out), 0);
    EXPECT_EQ(cipher.length, 0u);
    EXPECT_EQ(out.length, 0u);
    free(plain.data);
    free(cipher.data);
    scb_close(&s);
}

TEST_F(Session, DerivedKeys) {
    zelta_scb* s = block(ZELTA_ROLE_INITIATOR, 7);
    zelta_keyblock k[3] = {};
    for (int kind = 0; kind < 3; ++kind) {
        ASSERT_EQ(zelta_des_key_translate(s, kind, &k[kind]), 0);
        EXPECT_EQ(k[kind].keytype, ZELTA_KEYTYPE_DES);
        ASSERT_EQ(k[kind].length, 8);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(__builtin_popcount(k[kind].contents[i]) % 2, 1);
        EXPECT_FALSE(des_is_weak_key(k[kind].contents));
    }
    EXPECT_FALSE(zelta_key_compare(&k[0], &k[1]));
    EXPECT_FALSE(zelta_key_compare(&k[1], &k[2]));
    // Both ends derive the same key; another nonce gives another key.
    zelta_scb* peer = block(ZELTA_ROLE_RESPONDER, 7);
    zelta_keyblock same = {}, other = {};
    ASSERT_EQ(zelta_des_key_translate(peer, 2, &same), 0);
    EXPECT_TRUE(zelta_key_compare(&same, &k[2]));
    memcpy(peer->rnonce.data, "changed!", 8);
    ASSERT_EQ(zelta_des_key_translate(peer, 2, &other), 0);
    EXPECT_FALSE(zelta_key_compare(&other, &k[2]));
    zelta_keyblock none = {};
    EXPECT_EQ(zelta_des_key_translate(s, 3, &none), GXQ_E_KEYTYPE_UNSUPPORTED);
    for (auto* key : {&k[0], &k[1], &k[2], &same, &other}) xfree_keyblock_contents(key);
    scb_close(&s);
    scb_close(&peer);
}

// ---- passkeys and the profile-name rule ------------------------------------------------------

TEST(ProfileNames, OneRuleForNamesThatBecomeFiles) {
    struct Case {
        const char* name;
        int valid;
    } cases[] = {
        {"alice", 1}, {"zrsecd", 1}, {"zrsecltd", 1}, {"o'neil", 1}, {"a.b_c-d", 1},
        {"(x);+%<>", 1}, {"", 0}, {".", 0}, {"..", 0}, {"a/b", 0}, {"a=b", 0}, {"a&b", 0},
        {"a b", 0}, {"abcdefghi", 0}, {"\xc3\xa9t\xc3\xa9", 0}, {nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zrs_valid_profile_name(c.name, ZRS_PROFILE_USER), c.valid) << (c.name ? c.name : "null");
        EXPECT_EQ(zrs_valid_profile_name(c.name, ZRS_PROFILE_DAEMON), c.valid) << (c.name ? c.name : "null");
    }
}

TEST(ProfileNames, PrincipalsNeedExactlyOneNameComponent) {
    enginetest::installEngineFiles("realm SEKVO\n");
    struct Case {
        const char* principal;
        const char* name;   // null: refused
    } cases[] = {
        {"alice@SEKVO", "alice"}, {"zrsecd@OTHER", "zrsecd"}, {"svc/host@SEKVO", nullptr},
        {"..@SEKVO", nullptr}, {"toolongname@SEKVO", nullptr}, {"a\\/b@SEKVO", nullptr},
        {"a\\0b@SEKVO", nullptr},
    };
    for (const auto& c : cases) {
        zelta_principal p = nullptr;
        ASSERT_EQ(zelta_parse_name(c.principal, &p), 0) << c.principal;
        char* name = nullptr;
        zelta_error_code rc = zrs_principal_profile_name(p, &name);
        if (c.name) {
            EXPECT_EQ(rc, 0) << c.principal;
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(rc, GXQ_E_BAD_NAME) << c.principal;
            EXPECT_EQ(name, nullptr);
        }
        free(name);
        xfree_princ(p);
    }
}

class Passkeys : public ::testing::Test {
protected:
    void SetUp() override {
        enginetest::installEngineFiles("realm SEKVO\n");
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/C/Users /usr/QZ/security/de/Users "
                         "/usr/QZ/security/Daemons"),
                  0);
    }
    static void profile(const std::string& path, const std::string& body) {
        qztest::writeFile(path, body, 0600);
    }
    // Reads in a child: the result and the key, and what it printed.
    static enginetest::ChildResult read(const std::string& name, const char* lang) {
        return enginetest::inChild([&] {
            if (lang)
                setenv("LANG", lang, 1);
            else
                unsetenv("LANG");
            unsigned char key[8] = {0};
            int rc = zrs_retrieve_User_Passkey(name.c_str(), key);
            return std::to_string(rc) + ":" + (rc == ZRS_PASSKEY_FOUND ? std::string(reinterpret_cast<char*>(key), 8) : "");
        });
    }
};

TEST_F(Passkeys, WhereAndHowTheyAreRead) {
    const std::string raw("\n=#\x00PASS", 8);   // raw bytes, newline and all
    profile("/usr/QZ/security/C/Users/alice", "# alice\n\nNAME=alice\nPASSKEY=" + raw + "\nX=1\n");
    profile("/usr/QZ/security/de/Users/bob", "PASSKEY=bobs-key\n");
    profile("/usr/QZ/security/C/Users/bob", "PASSKEY=wrongkey\n");
    profile("/usr/QZ/security/Daemons/zrsecltd", "PASSKEY = ignored\nPASSKEY=second!\n");
    profile("/usr/QZ/security/C/Users/nokey", "NAME=nokey\n");
    profile("/usr/QZ/security/C/Users/broken", "PASSKEY missing its separator\n");
    profile("/usr/QZ/security/C/Users/short", "PASSKEY=abc");
    profile("/tmp/secret", "PASSKEY=stolen!!\n");
    ASSERT_EQ(symlink("/tmp/secret", "/usr/QZ/security/C/Users/linked"), 0);
    profile("/usr/QZ/security/Daemons/linked", "PASSKEY=daemon!!\n");

    struct Case {
        const char* name;
        const char* lang;
        std::string expected;
    } cases[] = {
        {"alice", nullptr, "300:" + raw},
        {"alice", "fr_FR", "300:" + raw},     // no such language directory: C
        {"bob", "de", "300:bobs-key"},
        {"bob", "../de", "300:wrongkey"},     // a language is one plain component
        {"zrsecltd", nullptr, "300: ignored"},  // the first PASSKEY line counts
        {"nokey", nullptr, "-1:"},
        {"broken", nullptr, "-1:"},
        {"short", nullptr, "-1:"},
        {"linked", nullptr, "300:daemon!!"},  // the link is not followed
        {"nobody", nullptr, "-1:"},
        {"../secret", nullptr, "-1:"},
        {"..", nullptr, "-1:"},
    };
    for (const auto& c : cases) {
        auto r = read(c.name, c.lang);
        EXPECT_EQ(r.value, c.expected) << c.name << " LANG=" << (c.lang ? c.lang : "");
        // A passkey is a secret, and a daemon's standard output is no log.
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST_F(Passkeys, TicketsOfOneCertificateShareTheKey) {
    profile("/usr/QZ/security/C/Users/alice", "PASSKEY=alicekey\n");
    profile("/usr/QZ/security/Daemons/zrsecd", "PASSKEY=daemonky\n");
    zelta_req_abas_cert req = {};
    req.tp = ZELTA_REQ_ABAS_CERT;
    ASSERT_EQ(zelta_parse_name("alice@SEKVO", &req.initiator), 0);
    ASSERT_EQ(zelta_parse_name("zrsecd@SEKVO", &req.responder), 0);
    req.inonce = D("inonce!!");
    req.rnonce = D("rnonce!!");
    zelta_rep_abas_cert* cert = nullptr;
    ASSERT_EQ(get_zr_tickets(&req, &cert), 0);
    zelta_keyblock alice = {ZELTA_KEYTYPE_DES, 8, (unsigned char*)"alicekey"};
    zelta_keyblock daemon = {ZELTA_KEYTYPE_DES, 8, (unsigned char*)"daemonky"};
    zelta_keyblock k1 = {}, k2 = {}, wrong = {};
    zelta_timestamp e1 = 0, e2 = 0;
    EXPECT_EQ(check_and_read_ticket(cert->ticket_for_initiator, nullptr, req.responder, &req.inonce,
                                    &alice, &k1, &e1), 0);
    EXPECT_EQ(check_and_read_ticket(cert->ticket_for_responder, nullptr, req.initiator, &req.rnonce,
                                    &daemon, &k2, &e2), 0);
    EXPECT_TRUE(zelta_key_compare(&k1, &k2));
    EXPECT_NEAR(e1 - now(), 8 * 3600, 5);   // the default lifetime: this install sets none
    EXPECT_EQ(check_and_read_ticket(cert->ticket_for_responder, nullptr, req.initiator, &req.rnonce,
                                    &alice, &wrong, &e2), GXQ_E_TKT_AUTHENTICATOR);
    xfree_keyblock_contents(&k1);
    xfree_keyblock_contents(&k2);
    xfree_rep_abas_cert(cert);
    // An initiator name with two components never reaches the file system.
    xfree_princ(req.initiator);
    ASSERT_EQ(zelta_parse_name("alice/x@SEKVO", &req.initiator), 0);
    EXPECT_EQ(get_zr_tickets(&req, &cert), GXQ_E_ZR_UNKNOWN_INITIATOR);
    xfree_princ(req.initiator);
    xfree_princ(req.responder);
    free(req.inonce.data);
    free(req.rnonce.data);
}

// ---- GSS status texts ---------------------------------------------------------------------------

TEST(GssStatus, DisplayWalksTheStatusWord) {
    enginetest::installEngineFiles("realm SEKVO\n");
    struct Case {
        OM_uint32 status;
        std::vector<int> messages;   // texts in order; empty: GSS_S_BAD_STATUS at once
    } cases[] = {
        {0, {0}},
        {GSS_S_FAILURE, {277}},
        {GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT, {261, 272}},
        {GSS_S_DUPLICATE_TOKEN | GSS_S_CONTINUE_NEEDED, {251, 252}},
        {GSS_S_BAD_SIG | GSS_S_UNSEQ_TOKEN, {270, 254}},
        {0x000E0000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        int context = 0;
        size_t i = 0;
        do {
            OM_uint32 minor = 0;
            gss_buffer_desc text = {0, nullptr};
            OM_uint32 major = gss_display_status(&minor, c.status, GSS_C_GSS_CODE, nullptr, &context, &text);
            if (c.messages.empty()) {
                EXPECT_EQ(major, GSS_S_BAD_STATUS);
                break;
            }
            ASSERT_EQ(major, GSS_S_COMPLETE);
            ASSERT_LT(i, c.messages.size());
            EXPECT_EQ(std::string(static_cast<char*>(text.value), text.length),
                      gxqmsgstr(static_cast<uint32_t>(c.messages[i])));
            ++i;
            gss_release_buffer(&minor, &text);
        } while (context != 0);
        if (!c.messages.empty()) {
            EXPECT_EQ(i, c.messages.size());
        }
    }
}
