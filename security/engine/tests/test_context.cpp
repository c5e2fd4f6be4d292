// Security contexts between two processes: the test process is the initiator
// (a user), a forked child is the acceptor (the security daemon "zrsecd").
// Both hold credential caches whose master keys are the passkeys written in
// the security profiles, and no authentication server is configured, so the
// acceptor makes the first certificate itself from those passkeys.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_gss.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_ticket.h"

namespace {

const char* kRoot = "/tmp/tkt";
const std::string kAlicePasskey("A\x01lice\n\x7f", 8);
const std::string kDaemonPasskey("zr\x00secd!", 8);

// ---- fixtures: passkey files and credential caches -------------------------------------------

void writeProfile(const std::string& dir, const std::string& name, const std::string& passkey) {
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    qztest::writeFile(dir + "/" + name,
                      "# security profile\nNAME=" + name + "\nPASSKEY=" + passkey + "\nNOTES=x\n", 0600);
}

zelta_principal parse(const std::string& name) {
    zelta_principal p = nullptr;
    EXPECT_EQ(zelta_parse_name(name.c_str(), &p), 0) << name;
    return p;
}

zelta_keyblock keyOf(const std::string& bytes) {
    zelta_keyblock k = {ZELTA_KEYTYPE_DES, 8, static_cast<unsigned char*>(malloc(8))};
    memcpy(k.contents, bytes.data(), 8);
    return k;
}

// A cache for `owner` whose master key is `key`, as the key installation leaves it.
void seedCache(const std::string& owner, const std::string& key) {
    zelta_ccache* h = nullptr;
    ASSERT_EQ(zelta_fcc_resolve(ZELTA_FCC_CREATE, &h, nullptr, owner.c_str()), 0);
    zelta_principal p = parse(owner);
    zelta_creds master = {keyOf(key), parse(owner), nullptr};
    EXPECT_EQ(zelta_fcc_initialize(h, p, &master, nullptr), 0);
    xfree_creds_contents(&master);
    xfree_princ(p);
    zelta_fcc_free(h);
}

void storeCred(const std::string& owner, const std::string& reader, const std::string& key) {
    zelta_ccache* h = nullptr;
    ASSERT_EQ(zelta_fcc_resolve(0, &h, nullptr, owner.c_str()), 0);
    zelta_creds c = {keyOf(key), parse(reader), nullptr};
    EXPECT_EQ(zelta_fcc_store_creds(h, &c), 0);
    xfree_creds_contents(&c);
    zelta_fcc_free(h);
}

// ---- frames between the two processes ----------------------------------------------------------

void writeAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n) {
        ssize_t k = write(fd, c, n);
        if (k <= 0) _exit(3);
        c += k;
        n -= static_cast<size_t>(k);
    }
}

bool readAll(int fd, void* p, size_t n) {
    char* c = static_cast<char*>(p);
    while (n) {
        ssize_t k = read(fd, c, n);
        if (k <= 0) return false;
        c += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

void sendFrame(int fd, const std::vector<uint32_t>& words, const std::string& bytes) {
    uint32_t count = static_cast<uint32_t>(words.size()), length = static_cast<uint32_t>(bytes.size());
    writeAll(fd, &count, 4);
    writeAll(fd, words.data(), 4 * words.size());
    writeAll(fd, &length, 4);
    writeAll(fd, bytes.data(), bytes.size());
}

bool recvFrame(int fd, std::vector<uint32_t>* words, std::string* bytes) {
    uint32_t count = 0, length = 0;
    if (!readAll(fd, &count, 4) || count > 16) return false;
    words->assign(count, 0);
    if (!readAll(fd, words->data(), 4 * count) || !readAll(fd, &length, 4)) return false;
    bytes->assign(length, '\0');
    return readAll(fd, &(*bytes)[0], length);
}

std::string take(gss_buffer_desc* b) {
    std::string s(static_cast<char*>(b->value), b->length);
    OM_uint32 minor = 0;
    gss_release_buffer(&minor, b);
    return s;
}

gss_buffer_desc view(const std::string& s) {
    return gss_buffer_desc{static_cast<OM_uint32>(s.size()), const_cast<char*>(s.data())};
}

enum Op : uint32_t { ACCEPT = 1, SEAL, UNSEAL, PROCESS, TIME, QUIT };

// The acceptor: holds up to two contexts (slots) and answers each request
// with the major and minor status, one more word, and bytes.
void acceptorLoop(int fd) {
    gss_ctx_id_t ctx[2] = {nullptr, nullptr};
    std::vector<uint32_t> w;
    std::string in;
    while (recvFrame(fd, &w, &in) && w.size() >= 2 && w[0] != QUIT) {
        gss_ctx_id_t& c = ctx[w[1] & 1];
        OM_uint32 minor = 0, major = 0, extra = 0;
        std::string out;
        gss_buffer_desc inBuf = view(in), outBuf = {0, nullptr};
        if (w[0] == ACCEPT) {
            gss_name_t src = nullptr;
            gss_OID mech = nullptr;
            int flags = 0;
            OM_uint32 life = 0;
            major = gss_accept_sec_context(&minor, &c, const_cast<char*>("zrsecd@SEKVO"), &inBuf, nullptr,
                                           &src, &mech, &outBuf, &flags, &life, nullptr);
            out = take(&outBuf);
            extra = static_cast<uint32_t>(flags);
            if (major == GSS_S_COMPLETE) {
                char* text = nullptr;
                zelta_unparse_name(src, &text);
                // Name, then the remaining lifetime, after the token.
                out += std::string("|") + text + "|" + std::to_string(life);
                free(text);
            }
            OM_uint32 ignored = 0;
            gss_release_name(&ignored, &src);
        } else if (w[0] == SEAL) {
            int conf = 0;
            major = gss_seal(&minor, c, static_cast<int>(w[2]), 0, &inBuf, &conf, &outBuf);
            out = take(&outBuf);
            extra = static_cast<uint32_t>(conf);
        } else if (w[0] == UNSEAL) {
            int conf = 0, qop = 0;
            major = gss_unseal(&minor, c, &inBuf, &outBuf, &conf, &qop);
            out = take(&outBuf);
            extra = static_cast<uint32_t>(conf);
        } else if (w[0] == PROCESS) {
            major = gss_process_context_token(&minor, c, &inBuf);
            if (major == GSS_S_COMPLETE) c = nullptr;   // closed by the call
        } else if (w[0] == TIME) {
            major = gss_context_time(&minor, c, &extra);
        }
        sendFrame(fd, {major, minor, extra}, out);
    }
    OM_uint32 minor = 0;
    gss_buffer_desc t = {0, nullptr};
    for (auto& c : ctx)
        if (c) {
            gss_delete_sec_context(&minor, &c, &t);
            gss_release_buffer(&minor, &t);
        }
    close(fd);
}

struct Answer {
    OM_uint32 major = 0, minor = 0, extra = 0;
    std::string bytes;
};

// The decoded type of a token.
int typeOf(const std::string& token) {
    zelta_data d = {static_cast<uint32_t>(token.size()), const_cast<char*>(token.data())};
    zelta_pointer rec = nullptr;
    zelta_msgtype type = 0;
    if (decode(&d, &rec, &type) != 0) return -1;
    zelta_release_decoded(rec);
    return type;
}

class Contexts : public ::testing::Test {
protected:
    void SetUp() override {
        enginetest::installEngineFiles(std::string("cacheroot ") + kRoot +
                                       "/\nrealm SEKVO\nlooseskew 30\ndefkeylife 8\n"
                                       "hostas /tmp/no-authentication-server\n");
        ASSERT_EQ(mkdir(kRoot, 01777), 0);
        chmod(kRoot, 01777);
        writeProfile("/usr/QZ/security/C/Users", "alice", kAlicePasskey);
        writeProfile("/usr/QZ/security/Daemons", "zrsecd", kDaemonPasskey);
        seedCache("alice@SEKVO", kAlicePasskey);
        seedCache("zrsecd@SEKVO", kDaemonPasskey);
    }

    void TearDown() override {
        if (pid_ > 0) {
            sendFrame(fd_, {QUIT, 0}, "");
            int status = 0;
            waitpid(pid_, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            close(fd_);
        }
        OM_uint32 minor = 0;
        gss_release_name(&minor, &target_);
        gss_release_cred(&minor, &cred_);
    }

    void startAcceptor() {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        fflush(stdout);
        fflush(stderr);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            close(sv[0]);
            acceptorLoop(sv[1]);
            _exit(0);
        }
        close(sv[1]);
        fd_ = sv[0];
    }

    Answer ask(std::vector<uint32_t> words, const std::string& bytes) {
        sendFrame(fd_, words, bytes);
        std::vector<uint32_t> w;
        Answer a;
        EXPECT_TRUE(recvFrame(fd_, &w, &a.bytes));
        if (w.size() == 3) {
            a.major = w[0];
            a.minor = w[1];
            a.extra = w[2];
        }
        return a;
    }

    // The initiator's credential and the acceptor's name.
    void useIdentity(const std::string& who) {
        OM_uint32 minor = 0;
        gss_release_cred(&minor, &cred_);
        gss_release_name(&minor, &target_);
        gss_name_t me = nullptr;
        const std::string daemon = "zrsecd@SEKVO";
        gss_buffer_desc n = view(who), t = view(daemon);
        ASSERT_EQ(gss_import_name(&minor, &n, nullptr, &me), GSS_S_COMPLETE);
        ASSERT_EQ(gss_import_name(&minor, &t, nullptr, &target_), GSS_S_COMPLETE);
        OM_uint32 life = 0;
        ASSERT_EQ(gss_acquire_cred(&minor, me, 0, nullptr, GSS_C_INITIATE, &cred_, nullptr, &life),
                  GSS_S_COMPLETE)
            << minor;
        EXPECT_EQ(life, GSS_C_INDEFINITE);
        gss_release_name(&minor, &me);
    }

    // Runs a whole mutual exchange on acceptor slot `slot`; returns the
    // request's type, or -1 after a failure (the statuses are checked here).
    int establish(gss_ctx_id_t* ctx, uint32_t slot, std::string* acceptorView = nullptr) {
        OM_uint32 minor = 0;
        gss_OID mech = nullptr;
        gss_buffer_desc out = {0, nullptr};
        int flags = 0;
        OM_uint32 major = gss_init_sec_context(&minor, cred_, ctx, target_, nullptr,
                                               GSS_C_MUTUAL_FLAG | GSS_C_CONF_FLAG, 0, nullptr,
                                               nullptr, &mech, &out, &flags, nullptr);
        EXPECT_EQ(major, GSS_S_CONTINUE_NEEDED) << minor;
        EXPECT_EQ(flags, 0);
        std::string request = take(&out);
        const int requestType = typeOf(request);
        Answer reply = ask({ACCEPT, slot}, request);
        EXPECT_EQ(reply.major, GSS_S_CONTINUE_NEEDED) << reply.minor;
        if (reply.major != GSS_S_CONTINUE_NEEDED) return -1;
        gss_buffer_desc in = view(reply.bytes);
        OM_uint32 life = 0;
        major = gss_init_sec_context(&minor, cred_, ctx, target_, nullptr,
                                     GSS_C_MUTUAL_FLAG | GSS_C_CONF_FLAG, 0, nullptr, &in, &mech,
                                     &out, &flags, &life);
        EXPECT_EQ(major, GSS_S_COMPLETE) << minor;
        EXPECT_EQ(flags, GSS_C_MUTUAL_FLAG | GSS_C_CONF_FLAG | GSS_C_INTEG_FLAG);
        // A session asked for no lifetime still ends: at the default (8 hours).
        EXPECT_GT(life, 8u * 3600 - 60);
        EXPECT_LE(life, 8u * 3600);
        Answer done = ask({ACCEPT, slot}, take(&out));
        EXPECT_EQ(done.major, GSS_S_COMPLETE) << done.minor;
        EXPECT_EQ(done.extra, static_cast<uint32_t>(GSS_C_MUTUAL_FLAG | GSS_C_CONF_FLAG | GSS_C_INTEG_FLAG));
        if (acceptorView) *acceptorView = done.bytes;
        return major == GSS_S_COMPLETE && done.major == GSS_S_COMPLETE ? requestType : -1;
    }

    std::string seal(gss_ctx_id_t ctx, const std::string& text, int conf) {
        OM_uint32 minor = 0;
        int state = -1;
        gss_buffer_desc in = view(text), out = {0, nullptr};
        EXPECT_EQ(gss_seal(&minor, ctx, conf, 0, &in, &state, &out), GSS_S_COMPLETE) << minor;
        EXPECT_EQ(state, conf == 1 ? 1 : 0);
        return take(&out);
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    gss_cred_id_t cred_ = nullptr;
    gss_name_t target_ = nullptr;
};

}  // namespace

TEST_F(Contexts, ThreePartyFromPasskeysThenTwoPartyFromTheCachedCredential) {
    startAcceptor();
    useIdentity("alice@SEKVO");
    gss_ctx_id_t first = nullptr, second = nullptr;
    std::string seen;
    EXPECT_EQ(establish(&first, 0, &seen), ZELTA_REQ_3PP_AUTH);
    EXPECT_EQ(seen.substr(0, seen.rfind('|')), "|alice@SEKVO");
    // The first exchange left the responder's ticket in alice's cache, so the
    // next context needs no certificate.
    EXPECT_EQ(establish(&second, 1, &seen), ZELTA_REQ_2PP_AUTH);
    EXPECT_EQ(seen.substr(0, seen.rfind('|')), "|alice@SEKVO");

    // Each context carries messages both ways, and keys stay per context.
    for (uint32_t slot : {0u, 1u}) {
        gss_ctx_id_t ctx = slot ? second : first;
        Answer a = ask({UNSEAL, slot}, seal(ctx, "to the daemon " + std::to_string(slot), 1));
        EXPECT_EQ(a.major, GSS_S_COMPLETE);
        EXPECT_EQ(a.bytes, "to the daemon " + std::to_string(slot));
        Answer back = ask({SEAL, slot, 1}, "to alice");
        ASSERT_EQ(back.major, GSS_S_COMPLETE);
        OM_uint32 minor = 0;
        int conf = 0, qop = 0;
        gss_buffer_desc in = view(back.bytes), out = {0, nullptr};
        EXPECT_EQ(gss_unseal(&minor, ctx, &in, &out, &conf, &qop), GSS_S_COMPLETE) << minor;
        EXPECT_EQ(take(&out), "to alice");
        EXPECT_EQ(conf, 1);
    }
    Answer crossed = ask({UNSEAL, 1}, seal(first, "for the other context", 0));
    EXPECT_EQ(crossed.major, GSS_S_BAD_SIG);

    OM_uint32 minor = 0;
    gss_buffer_desc t = {0, nullptr};
    for (gss_ctx_id_t* c : {&first, &second}) {
        EXPECT_EQ(gss_delete_sec_context(&minor, c, &t), GSS_S_COMPLETE);
        EXPECT_EQ(*c, nullptr);
        gss_release_buffer(&minor, &t);
    }
}

TEST_F(Contexts, PerMessageProtectionAndItsVerdicts) {
    startAcceptor();
    useIdentity("alice@SEKVO");
    gss_ctx_id_t ctx = nullptr;
    ASSERT_EQ(establish(&ctx, 0), ZELTA_REQ_3PP_AUTH);

    // With and without confidentiality: the private token hides the text.
    const std::string secret = "the quick brown fox";
    std::string priv = seal(ctx, secret, 1), clear = seal(ctx, secret, 0);
    EXPECT_EQ(priv.find(secret), std::string::npos);
    EXPECT_NE(clear.find(secret), std::string::npos);
    Answer a = ask({UNSEAL, 0}, priv);
    EXPECT_EQ(a.major, GSS_S_COMPLETE);
    EXPECT_EQ(a.bytes, secret);
    EXPECT_EQ(a.extra, 1u);
    a = ask({UNSEAL, 0}, clear);
    EXPECT_EQ(a.major, GSS_S_COMPLETE);
    EXPECT_EQ(a.bytes, secret);
    EXPECT_EQ(a.extra, 0u);

    // A replay is a duplicate and delivers nothing.
    a = ask({UNSEAL, 0}, clear);
    EXPECT_EQ(a.major, GSS_S_DUPLICATE_TOKEN);
    EXPECT_EQ(a.bytes, "");

    // A lost message: the next one is out of sequence but delivered.
    std::string lost = seal(ctx, "lost", 0), next = seal(ctx, "next", 0);
    a = ask({UNSEAL, 0}, next);
    EXPECT_EQ(a.major, GSS_S_UNSEQ_TOKEN);
    EXPECT_EQ(a.bytes, "next");

    // Flipped bytes: in the clear text, and in the checksum.
    std::string body = seal(ctx, "pay 100", 0);
    std::string flipped = body;
    flipped[flipped.find("100")] ^= 0x01;
    a = ask({UNSEAL, 0}, flipped);
    EXPECT_EQ(a.major, GSS_S_BAD_SIG);
    EXPECT_EQ(a.bytes, "");
    // The refused copy moved nothing: the genuine message is still in sequence.
    a = ask({UNSEAL, 0}, body);
    EXPECT_EQ(a.major, GSS_S_COMPLETE);
    EXPECT_EQ(a.bytes, "pay 100");

    // A token naming a third principal as its sender.
    std::string other = seal(ctx, "from mallory", 0);
    zelta_data d = {static_cast<uint32_t>(other.size()), &other[0]};
    zelta_pointer rec = nullptr;
    zelta_msgtype type = 0;
    ASSERT_EQ(decode(&d, &rec, &type), 0);
    auto* sealed = static_cast<zelta_sealed_msg*>(rec);
    xfree_princ(sealed->princ_name);
    sealed->princ_name = parse("mallory@SEKVO");
    zelta_data forged = {0, nullptr};
    ASSERT_EQ(encode(sealed, &forged, ZELTA_SEALED_MSG), 0);
    zelta_release_decoded(rec);
    a = ask({UNSEAL, 0}, std::string(forged.data, forged.length));
    free(forged.data);
    EXPECT_EQ(a.major, GSS_S_BAD_SIG);
    EXPECT_EQ(a.minor, static_cast<OM_uint32>(GXQ_E_GSS_SENDER));

    // The delete token: a tampered copy is refused and the context stays open
    // (it still reads a message); the genuine one closes it.
    std::string pending = seal(ctx, "still open", 0);
    OM_uint32 minor = 0;
    gss_buffer_desc t = {0, nullptr};
    ASSERT_EQ(gss_delete_sec_context(&minor, &ctx, &t), GSS_S_COMPLETE);
    EXPECT_EQ(ctx, nullptr);
    std::string del = take(&t);
    EXPECT_EQ(typeOf(del), ZELTA_DELETE_SESSION);
    std::string tampered = del;
    tampered[tampered.size() - 6] ^= 0x40;
    a = ask({PROCESS, 0}, tampered);
    EXPECT_EQ(a.major, GSS_S_DEFECTIVE_TOKEN);
    a = ask({UNSEAL, 0}, pending);
    EXPECT_EQ(a.major, GSS_S_UNSEQ_TOKEN);   // "lost" never arrived
    EXPECT_EQ(a.bytes, "still open");
    a = ask({PROCESS, 0}, del);
    EXPECT_EQ(a.major, GSS_S_COMPLETE);
    a = ask({TIME, 0}, "");
    EXPECT_EQ(a.major, GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT);
}

// Who may open a context with the daemon: only a principal whose cache holds
// the passkey of its profile.
TEST_F(Contexts, PrincipalsWithoutTheirPasskeyAreRefused) {
    struct Case {
        const char* who;
        bool profile;           // a profile with a passkey exists
        const char* cacheKey;   // master key in the initiator's cache
        OM_uint32 acceptorMinor;   // 0: the acceptor answers
        OM_uint32 initiatorMinor;
    } cases[] = {
        {"mallory@SEKVO", false, "mallory!", GXQ_E_ZR_UNKNOWN_INITIATOR, GXQ_E_ZR_UNKNOWN_INITIATOR},
        {"eve@SEKVO", true, "not-eves", 0, GXQ_E_TKT_AUTHENTICATOR},
        {"..@SEKVO", false, "dotdot!!", GXQ_E_ZR_UNKNOWN_INITIATOR, GXQ_E_ZR_UNKNOWN_INITIATOR},
        {"a=b@SEKVO", false, "equals!!", GXQ_E_ZR_UNKNOWN_INITIATOR, GXQ_E_ZR_UNKNOWN_INITIATOR},
        {"waytoolong@SEKVO", true, "toolong!", GXQ_E_ZR_UNKNOWN_INITIATOR, GXQ_E_ZR_UNKNOWN_INITIATOR},
    };
    startAcceptor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        std::string name = std::string(c.who).substr(0, std::string(c.who).find('@'));
        if (c.profile) writeProfile("/usr/QZ/security/C/Users", name, "the-pass");
        seedCache(c.who, c.cacheKey);
        useIdentity(c.who);
        gss_ctx_id_t ctx = nullptr;
        OM_uint32 minor = 0;
        gss_OID mech = nullptr;
        gss_buffer_desc out = {0, nullptr};
        int flags = 0;
        ASSERT_EQ(gss_init_sec_context(&minor, cred_, &ctx, target_, nullptr, GSS_C_MUTUAL_FLAG, 0,
                                       nullptr, nullptr, &mech, &out, &flags, nullptr),
                  GSS_S_CONTINUE_NEEDED);
        Answer reply = ask({ACCEPT, 0}, take(&out));
        if (c.acceptorMinor) {
            EXPECT_EQ(reply.major, GSS_S_FAILURE);
            EXPECT_EQ(reply.minor, c.acceptorMinor);
            EXPECT_EQ(typeOf(reply.bytes), ZELTA_AUTH_ERROR);
        } else {
            EXPECT_EQ(reply.major, GSS_S_CONTINUE_NEEDED);
        }
        gss_buffer_desc in = view(reply.bytes);
        EXPECT_EQ(gss_init_sec_context(&minor, cred_, &ctx, target_, nullptr, GSS_C_MUTUAL_FLAG, 0,
                                       nullptr, &in, &mech, &out, &flags, nullptr),
                  GSS_S_FAILURE);
        EXPECT_EQ(minor, c.initiatorMinor);
        EXPECT_EQ(ctx, nullptr);
        std::string error = take(&out);
        if (!c.acceptorMinor) {
            // The initiator's error token ends the acceptor's half-made context.
            EXPECT_EQ(typeOf(error), ZELTA_AUTH_ERROR);
            Answer end = ask({ACCEPT, 0}, error);
            EXPECT_EQ(end.major, GSS_S_FAILURE);
            EXPECT_EQ(end.minor, c.initiatorMinor);
            EXPECT_EQ(ask({TIME, 0}, "").major, GSS_S_CALL_INACCESSIBLE_READ | GSS_S_NO_CONTEXT);
        }
    }
}

// A credential without a ticket on both sides (a key the two share) gives a
// two-party exchange whose session key has no end of its own; the granted
// default lifetime must still give it one, or no message could be sealed.
TEST_F(Contexts, SharedKeyWithoutTicketGetsTheDefaultLifetime) {
    const std::string shared("sh\x01red\xfe!", 8);
    storeCred("alice@SEKVO", "zrsecd@SEKVO", shared);
    storeCred("zrsecd@SEKVO", "alice@SEKVO", shared);
    startAcceptor();
    useIdentity("alice@SEKVO");
    gss_ctx_id_t ctx = nullptr;
    ASSERT_EQ(establish(&ctx, 0), ZELTA_REQ_2PP_AUTH);
    Answer a = ask({UNSEAL, 0}, seal(ctx, "sealed on a shared key", 1));
    EXPECT_EQ(a.major, GSS_S_COMPLETE) << a.minor;
    EXPECT_EQ(a.bytes, "sealed on a shared key");
    a = ask({TIME, 0}, "");
    EXPECT_EQ(a.major, GSS_S_COMPLETE);
    EXPECT_GT(a.extra, 8u * 3600 - 60);
    EXPECT_LE(a.extra, 8u * 3600);
    OM_uint32 minor = 0;
    gss_buffer_desc t = {0, nullptr};
    gss_delete_sec_context(&minor, &ctx, &t);
    gss_release_buffer(&minor, &t);
}
