// Certificates and LAN-server passwords against our own authentication server
// zrauthd (started from /usr/QZ/bin for each case): a logged-on user "alice"
// asks for certificates to talk to the daemon "zrsecd", whose key is
// installed in its own cache; the server misbehaves on request.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "authserver_fixture.h"
#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_nsm.h"
#include "zrgss/zelta_session.h"
#include "zrgss/zelta_ticket.h"

namespace {

using authserver::kDaemonKey;
using authserver::kSocket;

std::string keyText(const zelta_keyblock& k) { return enginetest::hex(k.contents, k.length); }

void setData(zelta_data* d, const std::string& bytes) {
    free(d->data);
    d->length = static_cast<uint32_t>(bytes.size());
    d->data = static_cast<char*>(malloc(bytes.size()));
    memcpy(d->data, bytes.data(), bytes.size());
}

class Certificates : public authserver::AuthServerTest {
protected:
    void TearDown() override {
        scb_close(&initiator_);
        scb_close(&responder_);
        xfree_princ(daemon_);
        AuthServerTest::TearDown();
    }
    // alice logged on (default cache) and zrsecd's key installed (its cache).
    void parties() {
        uint32_t minor = 0;
        NSM_DATA pw = {7, reinterpret_cast<unsigned char*>(const_cast<char*>("secret1"))};
        ASSERT_EQ(nsm_login(&minor, "alice", &pw, 0), 0u) << minor;
        NSM_DATA key = {8, reinterpret_cast<unsigned char*>(const_cast<char*>(kDaemonKey.data()))};
        ASSERT_EQ(nsm_install_key(&minor, 1, "zrsecd", 2, &key, nullptr), 0u) << minor;
        ASSERT_EQ(zelta_parse_name("zrsecd", &daemon_), 0);
    }
    void initiatorSession() {
        ASSERT_EQ(scb_create(nullptr, daemon_, ZELTA_ROLE_INITIATOR, &initiator_), 0);
        ASSERT_NE(initiator_->itgt, nullptr);
    }
    // The daemon's side of a three-party exchange begun by alice.
    void responderSession() {
        ASSERT_EQ(scb_create("zrsecd", nullptr, ZELTA_ROLE_RESPONDER, &responder_), 0);
        ASSERT_EQ(zelta_copy_principal(initiator_->initiator, &responder_->initiator), 0);
        ASSERT_EQ(zelta_copy_ticket(initiator_->itgt, &responder_->itgt), 0);
        ASSERT_EQ(zelta_copy_data_contents(&initiator_->inonce, &responder_->inonce), 0);
    }
    // The session key that the ticket, read by its reader, carries.
    std::string opened(const zelta_ticket* t, zelta_principal party, const zelta_data* nonce,
                       const zelta_keyblock& key) {
        zelta_keyblock out = {0, 0, nullptr};
        zelta_timestamp ends = 0;
        EXPECT_EQ(check_and_read_ticket(t, nullptr, party, nonce, &key, &out, &ends), 0);
        std::string k = out.contents ? keyText(out) : "";
        xfree_keyblock_contents(&out);
        return k;
    }
    zelta_principal daemon_ = nullptr;
    zelta_scb* initiator_ = nullptr;
    zelta_scb* responder_ = nullptr;
};

}  // namespace

// Both tickets of a timed certificate carry the session key the initiator
// took: the daemon opens its ticket with its own key and finds the same.
TEST_F(Certificates, TimedCertificateGivesBothPartiesOneKey) {
    start();
    parties();
    initiatorSession();
    const zelta_data in = {3, const_cast<char*>("abc")};
    zelta_data out = {0, nullptr};
    ASSERT_EQ(get_timed_cert(initiator_, &in, &out), 0);
    EXPECT_EQ(std::string(out.data, out.length), "cba");
    free(out.data);
    ASSERT_NE(initiator_->tkt_for_resp, nullptr);
    ASSERT_EQ(initiator_->skey.length, 8u);
    zelta_scb* daemon = nullptr;
    ASSERT_EQ(scb_create("zrsecd", nullptr, ZELTA_ROLE_RESPONDER, &daemon), 0);
    EXPECT_EQ(opened(initiator_->tkt_for_resp, initiator_->initiator, nullptr, daemon->mkey),
              keyText(initiator_->skey));
    scb_close(&daemon);
    // Asked without output data, the reply's data is not handed out.
    const std::string first = keyText(initiator_->skey);
    EXPECT_EQ(get_timed_cert(initiator_, &in, nullptr), 0);
    EXPECT_NE(keyText(initiator_->skey), first);
}

TEST_F(Certificates, AsabCertificateIsCheckedByItsToken) {
    start();
    parties();
    initiatorSession();
    setData(&initiator_->rnonce, std::string("rnonce-8", 8));
    setData(&initiator_->token, std::string("responder token!", 16));
    ASSERT_EQ(get_asab_cert(initiator_), 0);
    EXPECT_EQ(initiator_->token.length, 0u);
    EXPECT_EQ(initiator_->reply_token.length, 0u);
    zelta_scb* daemon = nullptr;
    ASSERT_EQ(scb_create("zrsecd", nullptr, ZELTA_ROLE_RESPONDER, &daemon), 0);
    EXPECT_EQ(opened(initiator_->tkt_for_resp, initiator_->initiator, &initiator_->rnonce, daemon->mkey),
              keyText(initiator_->skey));
    scb_close(&daemon);
}

// The responder asks; the ticket for the initiator opens with alice's master
// key to the key the responder now holds.
TEST_F(Certificates, AbasCertificateOnTheResponder) {
    start();
    parties();
    initiatorSession();
    responderSession();
    ASSERT_EQ(get_abas_cert(responder_), 0);
    ASSERT_NE(responder_->tkt_for_init, nullptr);
    ASSERT_NE(responder_->tkt_for_resp, nullptr);
    EXPECT_EQ(opened(responder_->tkt_for_init, daemon_, &initiator_->inonce, initiator_->mkey),
              keyText(responder_->skey));
}

// A responder whose key the server changed still holds the one before in its
// cache; a certificate sealed under that one is taken through the retry.
TEST_F(Certificates, AbasCertificateUnderThePreviousDaemonKey) {
    start({"--fault", "responder-old-key"});
    parties();
    uint32_t minor = 0;
    NSM_DATA fresh = {0, nullptr};
    ASSERT_EQ(nsm_server_rekey(&minor, "zrsecd", nullptr, 2, &fresh), 0u) << minor;
    initiatorSession();
    responderSession();
    ASSERT_GT(responder_->oldmkey.length, 0u);
    EXPECT_EQ(get_abas_cert(responder_), 0);
    // Without the previous key in the session the same certificate is refused.
    xfree_keyblock_contents(&responder_->oldmkey);
    responder_->oldmkey = zelta_keyblock{0, 0, nullptr};
    EXPECT_EQ(get_abas_cert(responder_), GXQ_E_TKT_AUTHENTICATOR);
}

TEST_F(Certificates, ServerFaultsGiveEachCallItsCode) {
    enum { Timed, Asab, Abas };
    struct Case {
        const char* fault;
        int call;
        zelta_error_code code;
    } cases[] = {
        {"cert-type", Timed, GXQ_E_TIMED_CERT_TYPE},
        {"cert-type", Asab, GXQ_E_ASAB_CERT_TYPE},
        {"cert-type", Abas, GXQ_E_ABAS_CERT_TYPE},
        {"cert-seal", Timed, GXQ_E_TKT_AUTHENTICATOR},
        {"cert-seal", Asab, GXQ_E_TKT_AUTHENTICATOR},
        {"bad-token", Asab, GXQ_E_ASAB_TOKEN},
    };
    start();
    parties();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " " + std::to_string(c.call));
        restart({"--fault", c.fault});
        initiatorSession();
        setData(&initiator_->rnonce, std::string("rnonce-8", 8));
        if (c.call == Abas) responderSession();
        const zelta_error_code rc = c.call == Timed  ? get_timed_cert(initiator_, nullptr, nullptr)
                                    : c.call == Asab ? get_asab_cert(initiator_)
                                                     : get_abas_cert(responder_);
        EXPECT_EQ(rc, c.code);
        scb_close(&initiator_);
        scb_close(&responder_);
    }
}

// A responder the server does not know: the server's error code comes back
// unchanged.
TEST_F(Certificates, ServerErrorCodeIsReturnedUnchanged) {
    start();
    parties();
    xfree_princ(daemon_);
    ASSERT_EQ(zelta_parse_name("nobody", &daemon_), 0);
    initiatorSession();
    EXPECT_EQ(get_timed_cert(initiator_, nullptr, nullptr), GXQ_E_ZR_UNKNOWN_RESPONDER);
}

// A request that only names its parties proves nobody: the daemon, whose
// key is installed but which holds no ticket for the server, gets no
// certificate by naming alice, and neither does a responder that brings no
// ticket for either party.
TEST_F(Certificates, RequestsWithoutATicketForTheServerAreRefused) {
    start();
    parties();
    zelta_principal alice = nullptr;
    ASSERT_EQ(zelta_parse_name("alice", &alice), 0);
    zelta_scb* named = nullptr;
    ASSERT_EQ(scb_create("zrsecd", alice, ZELTA_ROLE_INITIATOR, &named), 0);
    ASSERT_EQ(named->itgt, nullptr);
    EXPECT_EQ(get_timed_cert(named, nullptr, nullptr), GXQ_E_TKT_TOKEN);
    setData(&named->rnonce, std::string("rnonce-8", 8));
    setData(&named->token, std::string("responder token!", 16));
    EXPECT_EQ(get_asab_cert(named), GXQ_E_TKT_TOKEN);
    scb_close(&named);

    ASSERT_EQ(scb_create("zrsecd", nullptr, ZELTA_ROLE_RESPONDER, &responder_), 0);
    ASSERT_EQ(zelta_copy_principal(alice, &responder_->initiator), 0);
    setData(&responder_->inonce, std::string("inonce-8", 8));
    EXPECT_EQ(get_abas_cert(responder_), GXQ_E_TKT_TOKEN);
    xfree_princ(alice);

    // The same daemon still gets its certificate once alice's ticket comes along.
    initiatorSession();
    scb_close(&responder_);
    responderSession();
    EXPECT_EQ(get_abas_cert(responder_), 0);
}

namespace {
class CertificatesWithoutServer : public Certificates {
    std::string extraConfig() override { return "conntoas 0\n"; }
};
}  // namespace

TEST_F(CertificatesWithoutServer, NoConnectionToTheServerRefusesEveryCertificate) {
    // No server runs: nothing may be sent.
    zelta_scb s;
    memset(&s, 0, sizeof s);
    EXPECT_EQ(get_timed_cert(&s, nullptr, nullptr), GXQ_E_NO_CONNTOAS);
    EXPECT_EQ(get_asab_cert(&s), GXQ_E_NO_CONNTOAS);
    EXPECT_EQ(get_abas_cert(&s), GXQ_E_NO_CONNTOAS);
}

TEST_F(Certificates, LanPasswordsComeSealedForTheirOwnerAlone) {
    // The user of a line is the principal the password belongs to, with or
    // without the realm; bob's line is there for alice to ask for.
    qztest::writeFile("/tmp/as/lanpwd",
                      "alice SRV1 2 pw123 exit1\n" + authserver::nameText("alice") +
                          " SRV2 2 12345678 X\nbob SRV1 2 bobpw bobexit\nbob SRV3 2 bobpw bobexit\n",
                      0600);
    start();
    uint32_t minor = 0;
    NSM_DATA pw = {7, reinterpret_cast<unsigned char*>(const_cast<char*>("secret1"))};
    ASSERT_EQ(nsm_login(&minor, "alice", &pw, 0), 0u) << minor;
    const std::string aliceInFull = authserver::nameText("alice");
    struct Case {
        const char* user;
        const char* server;
        NSM_LS_TYPE type;
        nsm_error_code major;
        uint32_t minor;
        const char* password;
        const char* exitName;
    } cases[] = {
        {"alice", "SRV1", 2, 0, 0, "pw123", "exit1"},
        {"alice", "SRV2", 2, 0, 0, "12345678", "X"},
        {aliceInFull.c_str(), "SRV1", 2, 0, 0, "pw123", "exit1"},
        {nullptr, "SRV2", 2, 0, 0, "12345678", "X"},
        {"alice", "SRV1", 3, NSM_E_LAN_RETRIEVE, GXQ_E_ZR_UNKNOWN_INITIATOR, nullptr, nullptr},
        {"alice", "SRV9", 2, NSM_E_LAN_RETRIEVE, GXQ_E_ZR_UNKNOWN_INITIATOR, nullptr, nullptr},
        {"alice", "SRV1", 6, NSM_E_LAN_TYPE, 0, nullptr, nullptr},
        // Another principal's, asked by name or by server alone: answered as
        // a password that is not there.
        {"bob", "SRV1", 2, NSM_E_LAN_RETRIEVE, GXQ_E_ZR_UNKNOWN_INITIATOR, nullptr, nullptr},
        {"bob", "SRV9", 2, NSM_E_LAN_RETRIEVE, GXQ_E_ZR_UNKNOWN_INITIATOR, nullptr, nullptr},
        {nullptr, "SRV3", 2, NSM_E_LAN_RETRIEVE, GXQ_E_ZR_UNKNOWN_INITIATOR, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user ? c.user : "(none)") + " " + c.server + " " + std::to_string(c.type));
        NSM_DATA password = {0, nullptr}, exitName = {0, nullptr};
        minor = 0;
        EXPECT_EQ(nsm_get_lanpwd(&minor, c.user, c.server, c.type, &password, &exitName), c.major);
        EXPECT_EQ(minor, c.minor);
        if (c.password) {
            ASSERT_NE(password.data, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(password.data), password.length), c.password);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(exitName.data), exitName.length), c.exitName);
        } else {
            EXPECT_EQ(password.data, nullptr);
        }
        nsm_free_data(&minor, &password);
        nsm_free_data(&minor, &exitName);
    }
    // A table that others may read is no secret the server hands out.
    chmod("/tmp/as/lanpwd", 0640);
    NSM_DATA open = {0, nullptr}, openExit = {0, nullptr};
    EXPECT_EQ(nsm_get_lanpwd(&minor, "alice", "SRV1", 2, &open, &openExit),
              static_cast<nsm_error_code>(NSM_E_LAN_RETRIEVE));
    EXPECT_EQ(open.data, nullptr);
    chmod("/tmp/as/lanpwd", 0600);
    restart({"--fault", "lan-type"});
    NSM_DATA password = {0, nullptr}, exitName = {0, nullptr};
    EXPECT_EQ(nsm_get_lanpwd(&minor, "alice", "SRV1", 2, &password, &exitName),
              static_cast<nsm_error_code>(NSM_E_LAN_RETRIEVE));
    EXPECT_EQ(minor, static_cast<uint32_t>(NSM_M_LAN_TYPE));
}
