// The channel to the security daemon, driven against a peer written here: a
// forked child listens on the daemon's socket and plays the daemon's part,
// with the real credential engine for the context and the sealed messages.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"
#include "zrgss/zelta_fcc.h"
#include "zrgss/zelta_gss.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_ticket.h"
#include "zrstransport.h"

namespace {

const char* kTicketRoot = "/tmp/tkt";
const std::string kAlicePasskey("A\x01lice\n\x7f", 8);
const std::string kDaemonPasskey("zr\x00secd!", 8);
const int kShowProfile = 2315;

// ---- engine fixtures ---------------------------------------------------------------------------

std::string sourceDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind('/'));
}

void installEngine() {
    const std::string cfg = std::string("cacheroot ") + kTicketRoot +
                            "/\nrealm SEKVO\nlooseskew 30\ndefkeylife 8\n"
                            "hostas /tmp/no-authentication-server\nqxsmsg " +
                            sourceDir() + "/../engine/data/qxsmsg.txt\n";
    if (!qztest::overlayFile("/etc/gxqcfg", cfg)) {
        qztest::writeFile("/etc/gxqcfg", "");
        ASSERT_TRUE(qztest::overlayFile("/etc/gxqcfg", cfg));
    }
    ASSERT_EQ(mkdir(kTicketRoot, 01777), 0);
    chmod(kTicketRoot, 01777);
}

void writePasskeyFile(const std::string& dir, const std::string& name, const std::string& key) {
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    qztest::writeFile(dir + "/" + name, "# security profile\nNAME=" + name + "\nPASSKEY=" + key + "\n", 0600);
}

zelta_keyblock keyOf(const std::string& bytes) {
    zelta_keyblock k = {ZELTA_KEYTYPE_DES, 8, static_cast<unsigned char*>(malloc(8))};
    memcpy(k.contents, bytes.data(), 8);
    return k;
}

zelta_principal parse(const std::string& name) {
    zelta_principal p = nullptr;
    EXPECT_EQ(zelta_parse_name(name.c_str(), &p), 0) << name;
    return p;
}

void seedCache(const std::string& owner, const std::string& key, uint16_t flags) {
    zelta_ccache* h = nullptr;
    ASSERT_EQ(zelta_fcc_resolve(flags, &h, nullptr, owner.c_str()), 0);
    zelta_principal p = parse(owner);
    zelta_creds master = {keyOf(key), parse(owner), nullptr};
    EXPECT_EQ(zelta_fcc_initialize(h, p, &master, nullptr), 0);
    xfree_creds_contents(&master);
    xfree_princ(p);
    zelta_fcc_free(h);
}

// ---- the scripted daemon -------------------------------------------------------------------------

struct Script {
    int level = ZRS_SEC_ON;
    int replySize = 0;   // bytes of the answer to each further request; -1: never answer
};

const char* kPeerLog = "/tmp/peer.log";

void logLine(const std::string& line) {
    FILE* f = fopen(kPeerLog, "a");
    if (!f) return;
    fprintf(f, "%s\n", line.c_str());
    fclose(f);
}

std::string printable(const std::string& bytes) {
    std::string s;
    for (char c : bytes) s += c ? c : '|';
    return s;
}

bool takeToken(_APiMsg& m, std::string* bytes) {
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    if (m.getFirstParameter(net) < 0 || net.type != token_kind) return false;
    bytes->assign(static_cast<char*>(net.sec_data.token.token_value), net.sec_data.token.token_length);
    free(net.sec_data.token.token_value);
    m.deleteParameters();
    return true;
}

bool sendToken(_MsgChannel* c, int type, const std::string& bytes) {
    _APiMsg m(type);
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    net.type = token_kind;
    net.sec_data.token.token_length = static_cast<unsigned>(bytes.size());
    net.sec_data.token.token_value = const_cast<char*>(bytes.data());
    return m.setParameter(net, StaticParm) >= 0 && m.send(c) >= 0;
}

void answerLevel(_MsgChannel* c, int level) {
    _APiMsg r(ZRS_MSG_SEC_ON);
    r.setParameter(level);
    if (level == ZRS_SEC_ON) r.setParameter(12345L);
    r.setParameter(AUDIT_LOGIN);
    r.setParameter(1);
    r.setParameter(3);
    r.setParameter("audit.log");
    r.setParameter("/tmp");
    r.send(c);
}

// Serves one connection: the level, the context, then sealed requests.
void daemonLoop(_MsgChannel* c, const Script& s) {
    gss_ctx_id_t ctx = GSS_C_NO_CONTEXT;
    OM_uint32 minor = 0;
    for (;;) {
        _APiMsg m;
        if (m.receive(c) < 0) break;
        std::string in;
        if (m.id() == ZRS_MSG_SEC_ON) {
            answerLevel(c, s.level);
            continue;
        }
        if (!takeToken(m, &in)) {
            logLine("bad-parameter " + std::to_string(m.id()));
            break;
        }
        gss_buffer_desc inBuf = {static_cast<OM_uint32>(in.size()), &in[0]}, out = {0, nullptr};
        if (m.id() == ZRS_MSG_SEC_ACCEPT_CONTEXT) {
            gss_name_t src = nullptr;
            gss_OID mech = nullptr;
            int flags = 0;
            OM_uint32 life = 0;
            OM_uint32 major = gss_accept_sec_context(&minor, &ctx, const_cast<char*>("zrsecd@SEKVO"),
                                                     &inBuf, nullptr, &src, &mech, &out, &flags,
                                                     &life, nullptr);
            gss_release_name(&minor, &src);
            if (out.length) sendToken(c, ZRS_MSG_SEC_ACCEPT_CONTEXT, std::string(static_cast<char*>(out.value), out.length));
            gss_release_buffer(&minor, &out);
            if (major & ~GSS_S_CONTINUE_NEEDED) {
                // The daemon drops a connection whose context cannot be made.
                logLine("accept-failed " + std::to_string(major) + " " + std::to_string(minor));
                break;
            }
            if (major == GSS_S_COMPLETE) logLine("context");
            continue;
        }
        int conf = 0, qop = 0;
        OM_uint32 major = gss_unseal(&minor, ctx, &inBuf, &out, &conf, &qop);
        std::string text(static_cast<char*>(out.value), major ? 0 : out.length);
        gss_release_buffer(&minor, &out);
        logLine(std::to_string(m.id()) + " conf=" + std::to_string(conf) + " " + printable(text));
        std::string reply;
        int replyType = m.id();
        if (m.id() == ZRS_MSG_SEC_PROCESS_CONNECT) {
            reply = std::string("0", 2);
            replyType = ZRS_MSG_SEC_USER_LOGIN;
        } else if (s.replySize < 0) {
            continue;
        } else {
            for (int i = 0; i < s.replySize; ++i) reply += static_cast<char>('a' + i % 26);
        }
        gss_buffer_desc plain = {static_cast<OM_uint32>(reply.size()), &reply[0]};
        gss_seal(&minor, ctx, 1, 0, &plain, &conf, &out);
        sendToken(c, replyType, std::string(static_cast<char*>(out.value), out.length));
        gss_release_buffer(&minor, &out);
    }
    if (ctx) {
        gss_buffer_desc t = {0, nullptr};
        gss_delete_sec_context(&minor, &ctx, &t);
        gss_release_buffer(&minor, &t);
    }
}

// Starts the daemon stand-in; returns once it listens.
pid_t startDaemon(const Script& s) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        _MsgChannel listener;
        if (listener.advertise(ZRS_SEC_SOCKET, 4) < 0) _exit(2);
        char b = 1;
        if (write(ready[1], &b, 1) != 1) _exit(2);
        close(ready[1]);
        // The listening socket does not block: wait for the client first.
        pollfd p = {listener.id(), POLLIN, 0};
        _MsgChannel* c = poll(&p, 1, 30000) == 1 ? listener.answer() : nullptr;
        if (c) daemonLoop(c, s);
        delete c;
        _exit(0);
    }
    close(ready[1]);
    char b = 0;
    ssize_t n = read(ready[0], &b, 1);
    close(ready[0]);
    return n == 1 ? pid : -1;
}

// A peer that only answers the level, bound by root but listening as `uid`
// (the credentials a connecting client sees are the listener's).
pid_t startLevelPeer(int level, uid_t uid) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        strcpy(a.sun_path, ZRS_SEC_SOCKET);
        unlink(ZRS_SEC_SOCKET);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(2);
        if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(2);
        if (listen(fd, 4) != 0) _exit(2);
        char b = 1;
        if (write(ready[1], &b, 1) != 1) _exit(2);
        close(ready[1]);
        int conn = accept(fd, nullptr, nullptr);
        if (conn < 0) _exit(2);
        _MsgChannel c(new _phoneline(conn));
        _APiMsg request;
        if (request.receive(&c) < 0) _exit(2);
        answerLevel(&c, level);
        while (request.receive(&c) >= 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    char b = 0;
    ssize_t n = read(ready[0], &b, 1);
    close(ready[0]);
    return n == 1 ? pid : -1;
}

int reap(pid_t pid) {
    if (pid <= 0) return -1;
    int status = qztest::waitExit(pid, 10000);
    return status == -1 ? qztest::stopProgram(pid, SIGKILL, 0) : status;
}

// Runs a client body in its own process, since the connection state is
// process-wide; returns what the body returned (0..255).
int inClient(const std::function<int()>& body) {
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) _exit(body() & 0xff);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> peerLog() {
    std::vector<std::string> lines;
    std::string all = qztest::readFile(kPeerLog), line;
    for (char c : all) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

class Transport : public ::testing::Test {
protected:
    void SetUp() override {
        installEngine();
        writePasskeyFile("/usr/QZ/security/C/Users", "alice", kAlicePasskey);
        writePasskeyFile("/usr/QZ/security/Daemons", "zrsecd", kDaemonPasskey);
        // The client uses the default credential of its user.
        seedCache("alice@SEKVO", kAlicePasskey, ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        seedCache("zrsecd@SEKVO", kDaemonPasskey, ZELTA_FCC_CREATE);
        static ZRSLogInfo record;
        memset(&record, 0, sizeof record);
        strcpy(record.zrlogin, "alice");
        strcpy(record.client_id, "root");
        strcpy(record.client_host, "station1");
        sec_loginfo = &record;
    }
    void TearDown() override {
        if (_sec) _sec->ch.shutdown();   // lets the peer see the end
        if (peer_ > 0) {
            EXPECT_EQ(reap(peer_), 0);
        }
    }
    void startPeer(const Script& s) {
        peer_ = startDaemon(s);
        ASSERT_GT(peer_, 0);
    }
    pid_t peer_ = -1;
};

// ---- security level ---------------------------------------------------------------------------------

TEST(SecurityLevel, OffIsBelievedOnlyFromRootBehindRootsDirectory) {
    struct Case {
        const char* what;
        int answered;
        uid_t peerUid;
        mode_t dirMode;
        int expected;
    } cases[] = {
        {"on from root", ZRS_SEC_ON, 0, 0755, ZRS_SEC_ON},
        {"off from root", ZRS_SEC_OFF, 0, 0755, ZRS_SEC_OFF},
        {"off from another user", ZRS_SEC_OFF, 65534, 0755, ZRS_SEC_ON},
        {"off behind a writable directory", ZRS_SEC_OFF, 0, 0777, ZRS_SEC_ON},
        {"off behind a group-writable directory", ZRS_SEC_OFF, 0, 0775, ZRS_SEC_ON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod("/usr/QZ/sockets", c.dirMode), 0);
        pid_t peer = startLevelPeer(c.answered, c.peerUid);
        ASSERT_GT(peer, 0);
        // The first answer is kept; a refused "off" leaves no connection, so a
        // request fails (5) instead of reaching an unchecked peer.
        int first = 0, again = 0, send = 0;
        int packed = inClient([] {
            int level = zrs_isSecOn();
            int kept = zrs_isSecOn() == level ? 1 : 0;
            int sent = zrs_secSendMsg("x", 1, kShowProfile, 1);
            return (level == ZRS_SEC_ON ? 1 : level == ZRS_SEC_OFF ? 2 : 3) | kept << 2 | (sent == 5) << 3;
        });
        first = packed & 3;
        again = (packed >> 2) & 1;
        send = (packed >> 3) & 1;
        EXPECT_EQ(first, c.expected == ZRS_SEC_ON ? 1 : 2);
        EXPECT_EQ(again, 1);
        // Believed "on" keeps the connection (a send without a context then
        // fails in the engine, not with 5); every other outcome has none.
        EXPECT_EQ(send, c.answered == ZRS_SEC_ON ? 0 : 1);
        EXPECT_EQ(reap(peer), 0);
    }
    chmod("/usr/QZ/sockets", 0755);
}

TEST(SecurityLevel, NoDaemonGives4AndNoRequestGetsThrough) {
    EXPECT_EQ(zrs_isSecOn(), 4);
    EXPECT_EQ(zrs_secSendMsg("x", 1, kShowProfile, 1), 5);
    int length = 0;
    char buf[8];
    EXPECT_EQ(zrs_secRecvMsg(buf, sizeof buf, length, kShowProfile), 5);
}

// ---- context and sealed messages ------------------------------------------------------------------

TEST_F(Transport, ContextThenSealedRequestAndAnswer) {
    Script s;
    s.replySize = 40;
    startPeer(s);
    ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    ASSERT_EQ(zrs_initSecContext(), 0);
    const std::string request("alice\0Users\0", 12);
    ASSERT_EQ(zrs_secSendMsg(request.data(), static_cast<int>(request.size()), kShowProfile, 1), 0);
    char buf[64];
    int length = 0;
    ASSERT_EQ(zrs_secRecvMsg(buf, sizeof buf, length, kShowProfile), 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(length)), "abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
    ASSERT_EQ(zrs_secSendMsg("signed", 6, kShowProfile, 0), 0);
    ASSERT_EQ(zrs_secRecvMsg(buf, sizeof buf, length, kShowProfile), 0);

    _sec->ch.shutdown();
    EXPECT_EQ(reap(peer_), 0);
    peer_ = -1;
    const std::vector<std::string> log = peerLog();
    ASSERT_EQ(log.size(), 4u) << qztest::readFile(kPeerLog);
    EXPECT_EQ(log[0], "context");
    // The announcement: login, client id, host, command, map flag; signed only.
    EXPECT_EQ(log[1].rfind("2320 conf=0 alice|root|station1|", 0), 0u) << log[1];
    EXPECT_EQ(log[1].substr(log[1].size() - 3), "|0|");
    // A request that asks for encryption is encrypted, not only signed.
    EXPECT_EQ(log[2], "2315 conf=1 alice|Users|");
    EXPECT_EQ(log[3], "2315 conf=0 signed");
}

TEST_F(Transport, AnswerMustFitTheBuffer) {
    Script s;
    s.replySize = 100;
    startPeer(s);
    ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    ASSERT_EQ(zrs_initSecContext(), 0);
    struct Case {
        int capacity;
        int status;
    } cases[] = {{101, 0}, {100, 0}, {99, 33}, {0, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        ASSERT_EQ(zrs_secSendMsg("q", 1, kShowProfile, 1), 0);
        std::vector<char> buf(static_cast<size_t>(c.capacity) + 1, '#');
        int length = -1;
        EXPECT_EQ(zrs_secRecvMsg(buf.data(), c.capacity, length, kShowProfile), c.status);
        EXPECT_EQ(length, c.status == 0 ? 100 : -1);
        // Nothing is written past the capacity.
        EXPECT_EQ(buf[static_cast<size_t>(c.capacity)], '#');
    }
}

TEST_F(Transport, UnansweredRequestTimesOutAndDropsTheConnection) {
    Script s;
    s.replySize = -1;
    startPeer(s);
    ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    ASSERT_EQ(zrs_initSecContext(), 0);
    zrs_setReplyTimeout(1);
    ASSERT_EQ(zrs_secSendMsg("q", 1, kShowProfile, 1), 0);
    char buf[16];
    int length = 0;
    EXPECT_EQ(zrs_secRecvMsg(buf, sizeof buf, length, kShowProfile), 75);
    EXPECT_EQ(_sec, nullptr);
    EXPECT_EQ(zrs_secSendMsg("q", 1, kShowProfile, 1), 5);
    // The level stays what the daemon said; it is not asked again.
    EXPECT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
}

TEST_F(Transport, ContextWithoutLoginRecordIsNotAnnounced) {
    Script s;
    startPeer(s);
    sec_loginfo = nullptr;
    ASSERT_EQ(zrs_isSecOn(), ZRS_SEC_ON);
    // The context is made, but the failed announcement is reported.
    EXPECT_EQ(zrs_initSecContext(), 36);
}

}  // namespace
