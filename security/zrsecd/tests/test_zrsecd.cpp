// zrsecd started for real, with the real credential engine: the security
// level, the context and the process connect through the library's client
// calls, context deletion, and requests that are malformed, unsealed or of
// no known type. The daemon must answer or close the channel, and go on
// serving everybody else.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "zrgss/zelta_fcc.h"
#include "zrsdaemon.h"

namespace {

// start() rewrites this settings file before each launch, so a test chooses the security level by
// the text it passes in.
const char* kConf = "/usr/QZ/security/conf/sec.conf";
using secpeer::kDaemonErr;

// The operating-system login name that the library sends with 2301.
std::string processLogin() {
    struct passwd* pw = getpwuid(getuid());
    // A uid without an account entry gives an empty name, not a null pointer that std::string
    // could not take.
    return pw ? pw->pw_name : "";
}

// Builds the announcement as five fields, each closed by its own NUL. The NULs are appended as
// characters because a literal with embedded NULs would be cut at the first one. For "alice" that
// gives 6 + 5 + 9 + 7 + 2 = 29 bytes.
std::string connectPayload(const char* login) {
    return std::string(login) + '\0' + "root" + '\0' + "station1" + '\0' + "tester" + '\0' + "0" + '\0';
}

// Fixture that prepares keys, cache and port for each test but launches nothing: a test calls
// start() with the settings it wants, talks to the daemon through client() or a Raw channel, and
// checks with running() that the daemon survived.
class Zrsecd : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test works with an unset
        // port_.
        ASSERT_TRUE(secpeer::prepareDaemon(&port_));
        // The same key goes into the passkey directory and into the credential cache, so that both
        // sides of a context exchange hold the same secret for alice.
        secpeer::writePasskeyFile("/usr/QZ/security/C/Users", "alice", secpeer::kAlicePasskey);
        secpeer::seedCache("alice@SEKVO", secpeer::kAlicePasskey, ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        // Others need search permission on the directory, or a client under another account could
        // not reach the daemon's socket in it.
        chmod("/usr/QZ/sockets", 0755);
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }
    // The settings must be in place before the launch, because the daemon settles its level and
    // acquires its credentials while it starts.
    void start(const std::string& conf) {
        qztest::writeFile(kConf, conf, 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
        // Waiting for the TCP port covers the local socket too: the daemon opens ZRS_SEC_SOCKET
        // first and the TCP service after it.
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
    }
    // A zero timeout makes this a poll: -1 means that the process has not exited.
    bool running() { return qztest::waitExit(pid_, 0) == -1; }

    // Runs body as a fresh client process with alice's login record.
    static int client(const std::function<int()>& body) {
        return secpeer::inClient([&] {
            // Static because the global sec_loginfo keeps pointing at the record, which must not
            // vanish with this lambda's stack frame.
            static ZRSLogInfo record;
            record = secpeer::loginRecord("alice", "", "root", "station1");
            sec_loginfo = &record;
            return body();
        });
    }

    uint16_t port_ = 0;
    // -1 stands for no daemon started; start() fills it in.
    pid_t pid_ = -1;
};

// ---- security level --------------------------------------------------------------------------

TEST_F(Zrsecd, LevelFromTheSettings) {
    const std::string me = processLogin();
    char host[256] = "";
    gethostname(host, sizeof host);
    // The station's official name is longer than its own name, as the
    // administration program completes a test host.
    const std::string official = std::string(host) + ".lab.example";
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.1.1 " + official + " " + host + "\n"));
    // In test mode both TEST_MODE_ID and TEST_MODE_HOSTNAME must match the caller for the level to
    // be on. Each of the two "off" cases of test mode breaks just one of them, so a daemon that
    // ignored either setting would fail here.
    struct Case {
        const char* what;
        std::string conf;
        int level;
    } cases[] = {
        {"on", "SECURITY_LEVEL_FLAG = ON\n", ZRS_SEC_ON},
        {"off, from a root daemon", "SECURITY_LEVEL_FLAG = OFF\n", ZRS_SEC_OFF},
        {"test mode, the test user on the test host",
         "SECURITY_LEVEL_FLAG = TESTMODE\nTEST_MODE_ID = " + me + "\nTEST_MODE_HOSTNAME = " + host + "\n", ZRS_SEC_ON},
        {"test mode, the test user on the test host by its official name",
         "SECURITY_LEVEL_FLAG = TESTMODE\nTEST_MODE_ID = " + me + "\nTEST_MODE_HOSTNAME = " + official + "\n",
         ZRS_SEC_ON},
        {"test mode, the test user at another host",
         "SECURITY_LEVEL_FLAG = TESTMODE\nTEST_MODE_ID = " + me + "\nTEST_MODE_HOSTNAME = elsewhere.lab.example\n",
         ZRS_SEC_OFF},
        {"test mode, anybody else",
         "SECURITY_LEVEL_FLAG = TESTMODE\nTEST_MODE_ID = nobody1\nTEST_MODE_HOSTNAME = " + std::string(host) + "\n",
         ZRS_SEC_OFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a daemon of its own, since a running one was started with the previous
        // case's settings.
        start(c.conf);
        EXPECT_EQ(client([] { return zrs_isSecOn(); }), c.level);
        // Checked before the stop, because afterwards a daemon that died while answering looks the
        // same as one that was stopped.
        ASSERT_TRUE(running());
        secpeer::stopZrsecd(pid_);
        // Back to "none started", so that TearDown is not handed the pid of a process already
        // gone.
        pid_ = -1;
    }
}

// Recomputes each key from its seed file and compares it with what the daemon wrote at start. The
// key is the first 8 of the 16 digest bytes, so the whole file is 8 + 8 + 1 = 17 bytes:
// "PASSKEY=", the raw key and a newline.
TEST_F(Zrsecd, DaemonKeysAreInstalledFromTheSeeds) {
    start("SECURITY_LEVEL_FLAG = ON\n");
    for (const char* name : {"zrsecd", "zrsecltd"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("/usr/QZ/security/Daemons/") + name;
        const std::string seed = qztest::readFile(std::string("/usr/QZ/security/conf/") + name + ".seed");
        unsigned char digest[16];
        zrs_secmd5_digest(reinterpret_cast<const unsigned char*>(seed.data()), static_cast<unsigned>(seed.size()),
                          digest);
        const std::string file = qztest::readFile(path);
        // The explicit length 8 matters: the key is binary and may contain a NUL, at which a plain
        // C string would end.
        EXPECT_EQ(file, "PASSKEY=" + std::string(reinterpret_cast<char*>(digest), 8) + "\n");
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The mask drops the file type but keeps the set-id and sticky bits, so a stray one of
        // those fails the test as well.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

TEST_F(Zrsecd, RefusesToStartWithSecurityOnAndNoUsableSeed) {
    chmod("/usr/QZ/security/conf/zrsecd.seed", 0644);   // readable by all: no secret
    // Written directly instead of through start(), which would wait for a port that this daemon is
    // not to open.
    qztest::writeFile(kConf, "SECURITY_LEVEL_FLAG = ON\n", 0644);
    auto r = qztest::runProgram({qztest::binPath("zrsecd")}, "", {}, 30000);
    EXPECT_EQ(r.exitCode(), 1);
    // Ties the exit to the intended cause: the daemon's message about unusable credentials, not
    // some other failure that also ends with 1.
    EXPECT_NE(r.err.find("credentials"), std::string::npos) << r.err;
}

// ---- context, process connect, deletion ----------------------------------------------------------

TEST_F(Zrsecd, ContextAndProcessConnect) {
    start("SECURITY_LEVEL_FLAG = ON\n");
    // A server name of another host, on this one's loopback address.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.0.1 secserver\n"));
    // Over the local socket, and over TCP as a client station does.
    for (const char* server : {"", "secserver"}) {
        SCOPED_TRACE(*server ? "tcp" : "local");
        // Each return number names the step that failed. Answers are compared with their closing
        // NUL, so std::string("36", 3) is two digits and the NUL. The malformed payload is 8
        // bytes, "alice", a NUL and "ro", whose second field never ends; it is answered with "3".
        int rc = client([server] {
            if (*server) setenv("ZRSERVER", server, 1);
            if (zrs_isSecOn() != ZRS_SEC_ON) return 1;
            sockaddr_storage addr;
            socklen_t length = sizeof addr;
            // The family of the connected socket proves which way the client really went. Without
            // this check the TCP round could pass over the local socket unnoticed.
            if (!_sec || getsockname(_sec->ch.id(), reinterpret_cast<sockaddr*>(&addr), &length) != 0 ||
                addr.ss_family != (*server ? AF_INET : AF_UNIX))
                return 6;
            if (zrs_initSecContext() != 0) return 2;
            // Nobody is logged on yet: the daemon answers 36, sealed, as a login reply.
            if (secpeer::exchange(ZRS_MSG_SEC_PROCESS_CONNECT, connectPayload("alice")) != std::string("36", 3))
                return 3;
            // Encrypted as well as signed: the same answer.
            if (secpeer::exchange(ZRS_MSG_SEC_PROCESS_CONNECT, connectPayload("bob"), 1) != std::string("36", 3))
                return 4;
            // A malformed announcement: a field without its end.
            if (secpeer::exchange(ZRS_MSG_SEC_PROCESS_CONNECT, std::string("alice\0ro", 8)) != std::string("3", 2))
                return 5;
            return 0;
        });
        EXPECT_EQ(rc, 0);
    }
    EXPECT_TRUE(running());
}

TEST_F(Zrsecd, ContextDeletion) {
    start("SECURITY_LEVEL_FLAG = ON\n");
    int rc = client([] {
        if (zrs_isSecOn() != ZRS_SEC_ON || zrs_initSecContext() != 0) return 1;
        if (zrs_deleteSecContext() != 0) return 2;
        // A new context on the same connection works as the first did.
        if (zrs_initSecContext() != 0) return 3;
        if (secpeer::exchange(ZRS_MSG_SEC_PROCESS_CONNECT, connectPayload("alice")) != std::string("36", 3)) return 4;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    // Polled for up to 10 seconds, since the client can be finished before the daemon's line
    // reaches its error file. The text has to match the daemon's trace word for word.
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kDaemonErr).find("delete context token processed successful") != std::string::npos; },
        10000))
        << qztest::readFile(kDaemonErr);
}

// A delete-context request whose token does not prove the session key
// leaves the context alone; with kind 3 the entry goes all the same (the
// request came on the client's own channel), and with it the context.
TEST_F(Zrsecd, ForgedDeleteToken) {
    start("SECURITY_LEVEL_FLAG = ON\n");
    struct Case {
        const char* kind;
        // "36" shows that the old context still seals and opens messages; "status 6" is what the
        // exchange reports once the daemon has dropped it.
        const char* after;   // answer to the next sealed request
    } cases[] = {{"4", "36"}, {"3", "status 6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        int rc = client([&c] {
            if (zrs_isSecOn() != ZRS_SEC_ON || zrs_initSecContext() != 0) return 1;
            _APiMsg m(ZRS_MSG_SEC_DELETE_CONTEXT);
            // The kind travels as one digit in a zero-filled buffer of 4 bytes.
            char token[32], kind[4] = {0, 0, 0, 0};
            memset(token, 'x', sizeof token);
            kind[0] = c.kind[0];
            ZRSNetMsg net;
            memset(&net, 0, sizeof net);
            // Selects the two-part form, in which token and kind travel side by side.
            net.type = message_kind;
            net.sec_data.message.token_length = sizeof token;
            net.sec_data.message.token_value = token;
            net.sec_data.message.message_length = sizeof kind;
            net.sec_data.message.message_value = kind;
            if (m.setParameter(net, StaticParm) < 0 || m.send(&_sec->ch) < 0) return 2;
            // Sent on the same connection, so the daemon meets the forged deletion first and this
            // request shows what it left behind.
            std::string answer = secpeer::exchange(ZRS_MSG_SEC_PROCESS_CONNECT, connectPayload("alice"));
            // Takes off the closing NUL: the 3-byte answer would otherwise never equal the
            // 2-character text in the table.
            if (answer == std::string("36", 3)) answer = "36";
            return answer == c.after ? 0 : 3;
        });
        EXPECT_EQ(rc, 0);
    }
    EXPECT_TRUE(running());
}

// ---- bad requests -------------------------------------------------------------------------------------

// A raw connection to the daemon's local socket.
struct Raw {
    Raw() {
        // A failed call shows as a negative channel id, which the test checks before it sends.
        ch.call(ZRS_SEC_SOCKET);
        ch.setTraceAllowed(0);
    }
    // Whether the daemon closed the channel (nothing more to read).
    bool closedByPeer() {
        char b;
        for (;;) {
            if (ch.id() < 0) return true;
            // Ten seconds of silence count as "still open"; the wait starts afresh for each byte
            // read.
            if (ch.waitForData(10000) <= 0) return false;
            ssize_t n = recv(ch.id(), &b, 1, 0);
            if (n == 0) return true;
            // A peer that closes with our bytes still unread can cause a reset instead of a normal
            // end. Other errors do not prove that it closed.
            if (n < 0) return errno == ECONNRESET;
            // an answer: not closed (yet); keep reading
        }
    }
    // Whether a level request on this channel is still answered.
    bool answersLevel() {
        // Two texts make a well-formed level request. The comparison with ZRS_SEC_ON ties this
        // check to a daemon started with security on.
        _APiMsg m(ZRS_MSG_SEC_ON);
        m.setParameter("server");
        m.setParameter("user");
        if (m.send(&ch) < 0) return false;
        _APiMsg r;
        if (ch.waitForData(10000) <= 0 || r.receive(&ch) < 0) return false;
        int level = 0;
        return r.getFirstParameter(level) >= 0 && level == ZRS_SEC_ON;
    }
    _MsgChannel ch;
};

TEST_F(Zrsecd, BadRequestsCloseTheChannelOrAreIgnored) {
    start("SECURITY_LEVEL_FLAG = ON\n");
    // The literal is split because "\00" would be read as a single octal escape and swallow the
    // digit. With the final NUL that sizeof counts, the five fields take 6 + 5 + 9 + 2 + 2 = 24
    // bytes.
    static const char kPlain[] = "alice\0root\0station1\0x\0" "0";
    std::string plain(kPlain, sizeof kPlain);
    // For each case, send tells whether the request went out at all, and closes whether the daemon
    // must then hang up or must ignore the request and keep answering on the same channel.
    const struct Case {
        const char* what;
        std::function<bool(Raw&)> send;
        bool closes;
    } cases[] = {
        {"bytes that are no message", [](Raw& r) {
             const char junk[] = "this is no message of the station, none at all";
             return r.ch.send(sizeof junk, junk) == static_cast<int>(sizeof junk) && r.ch.enddata() == 0;
         }, true},
        {"a type nobody serves", [](Raw& r) { _APiMsg m(2305); m.setParameter(1); return m.send(&r.ch) >= 0; }, true},
        {"level request with one text", [](Raw& r) { _APiMsg m(ZRS_MSG_SEC_ON); m.setParameter("x"); return m.send(&r.ch) >= 0; }, true},
        {"level request with numbers", [](Raw& r) { _APiMsg m(ZRS_MSG_SEC_ON); m.setParameter(1); m.setParameter(2); return m.send(&r.ch) >= 0; }, true},
        {"context request without a token", [](Raw& r) { _APiMsg m(ZRS_MSG_SEC_ACCEPT_CONTEXT); return m.send(&r.ch) >= 0; }, true},
        {"context request with a text", [](Raw& r) { _APiMsg m(ZRS_MSG_SEC_ACCEPT_CONTEXT); m.setParameter("token"); return m.send(&r.ch) >= 0; }, true},
        {"context request with a forged token",
         [](Raw& r) {
             _APiMsg m(ZRS_MSG_SEC_ACCEPT_CONTEXT);
             char junk[64];
             memset(junk, 0x5a, sizeof junk);
             ZRSNetMsg net;
             memset(&net, 0, sizeof net);
             net.sec_data.token.token_length = sizeof junk;
             net.sec_data.token.token_value = junk;
             return m.setParameter(net) >= 0 && m.send(&r.ch) >= 0;
         },
         true},
        {"process connect in plain text, no context",
         [&plain](Raw& r) {
             // The payload has the right five fields and lacks only the seal, so what is refused
             // is the missing context and not the content.
             _APiMsg m(ZRS_MSG_SEC_PROCESS_CONNECT);
             ZRSNetMsg net;
             memset(&net, 0, sizeof net);
             net.sec_data.token.token_length = static_cast<unsigned>(plain.size());
             net.sec_data.token.token_value = &plain[0];
             return m.setParameter(net) >= 0 && m.send(&r.ch) >= 0;
         },
         true},
        {"process connect with a message-kind parameter",
         [&plain](Raw& r) {
             _APiMsg m(ZRS_MSG_SEC_PROCESS_CONNECT);
             ZRSNetMsg net;
             memset(&net, 0, sizeof net);
             // The same fields in the two-part form, which a process connect must not use.
             net.type = message_kind;
             net.sec_data.message.token_length = static_cast<unsigned>(plain.size());
             net.sec_data.message.token_value = &plain[0];
             net.sec_data.message.message_length = 2;
             net.sec_data.message.message_value = const_cast<char*>("3");
             return m.setParameter(net) >= 0 && m.send(&r.ch) >= 0;
         },
         true},
        {"process connect without parameters", [](Raw& r) { _APiMsg m(ZRS_MSG_SEC_PROCESS_CONNECT); return m.send(&r.ch) >= 0; }, true},
        {"delete request without a context",
         [](Raw& r) {
             _APiMsg m(ZRS_MSG_SEC_DELETE_CONTEXT);
             ZRSNetMsg net;
             memset(&net, 0, sizeof net);
             net.type = message_kind;
             net.sec_data.message.token_length = 4;
             net.sec_data.message.token_value = const_cast<char*>("abc");
             net.sec_data.message.message_length = 4;
             // The literal's own terminator makes this 4 bytes, the digit and three NULs, as in
             // ForgedDeleteToken.
             net.sec_data.message.message_value = const_cast<char*>("3\0\0");
             return m.setParameter(net) >= 0 && m.send(&r.ch) >= 0;
         },
         false},
        {"delete request with a plain token", [](Raw& r) {
             _APiMsg m(ZRS_MSG_SEC_DELETE_CONTEXT);
             ZRSNetMsg net;
             memset(&net, 0, sizeof net);
             // Here the token comes alone, without a kind, and 3 bytes leave out its NUL.
             net.sec_data.token.token_length = 3;
             net.sec_data.token.token_value = const_cast<char*>("abc");
             return m.setParameter(net) >= 0 && m.send(&r.ch) >= 0;
         },
         false},
        {"debug request", [](Raw& r) { _APiMsg m(ZRS_MSG_SEC_DUMP_DATA); m.setParameter("s"); m.setParameter("u"); return m.send(&r.ch) >= 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new channel per case, since many of the cases end with theirs closed.
        Raw raw;
        ASSERT_GE(raw.ch.id(), 0);
        ASSERT_TRUE(c.send(raw));
        if (c.closes)
            EXPECT_TRUE(raw.closedByPeer());
        else
            EXPECT_TRUE(raw.answersLevel());
        ASSERT_TRUE(running());
        // Everybody else is still served.
        EXPECT_EQ(client([] { return zrs_isSecOn() == ZRS_SEC_ON && zrs_initSecContext() == 0 ? 0 : 1; }), 0);
    }
}

TEST_F(Zrsecd, ClientThatStopsHalfWayDoesNotStallTheDaemon) {
    start("SECURITY_LEVEL_FLAG = ON\n");
    Raw stalled;
    // A frame header announcing more bytes than ever come.
    const unsigned char header[4] = {0, 0, 0, 100};
    ASSERT_EQ(::send(stalled.ch.id(), header, sizeof header, 0), 4);
    // Only these four bytes follow the header, so the request never becomes whole and no handler
    // sees it.
    ASSERT_EQ(::send(stalled.ch.id(), "QZWM", 4, 0), 4);
    // Runs while the stalled channel is still held open on this side, so a daemon blocked on
    // reading it would fail here.
    EXPECT_EQ(client([] { return zrs_isSecOn() == ZRS_SEC_ON && zrs_initSecContext() == 0 ? 0 : 1; }), 0);
    // The wait is 10 seconds, so a half-sent request has to be dropped much sooner than the 60
    // seconds zrsecd.cpp grants a silent connection without a context.
    EXPECT_TRUE(stalled.closedByPeer());
    EXPECT_TRUE(running());
}

}  // namespace
