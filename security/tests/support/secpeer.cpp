// The scripted security daemon of the library's tests.
#include "secpeer.h"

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

#include "qztest.h"
#include "zrgss/zelta_fcc.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_ticket.h"

namespace secpeer {

// Forks processes that act as the security daemon for the library's tests, and lays out the keys
// and credential caches that both ends need. A forked child listens on the local socket, tells its
// parent through a pipe that it is ready, and then takes a connection through the level request,
// the context and the sealed requests, whose answers come from the Script. Parent and child share
// no memory after the fork, so what the peer saw comes back as lines in kPeerLog and as its exit
// status. The fixtures have to be in place before a context is made.
const char* const kTicketRoot = "/tmp/tkt";
const std::string kAlicePasskey("A\x01lice\n\x7f", 8);
// The length is given because the third byte is a NUL: built from the literal alone, the string
// would end after two bytes.
const std::string kDaemonPasskey("zr\x00secd!", 8);

// ---- engine fixtures ---------------------------------------------------------------------------

std::string sourceDir() { return ZRSEC_TEST_SUPPORT_DIR; }

void installEngine() {
    const std::string cfg = std::string("cacheroot ") + kTicketRoot +
                            "/\nrealm SEKVO\nlooseskew 30\ndefkeylife 8\n"
                            "hostas /tmp/no-authentication-server\nqxsmsg " +
                            sourceDir() + "/../../engine/data/qxsmsg.txt\n";
    if (!qztest::overlayFile("/etc/gxqcfg", cfg)) {
        // A machine without the file: make it in the test's private /etc layer.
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

// The result owns 8 bytes from malloc, which seedCache releases through xfree_creds_contents. The
// copy reads 8 bytes whatever the length, so `bytes` must hold at least that many.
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
    // The owner is parsed a second time, so that the credentials and p hold separate names and
    // each of the two frees below has its own.
    zelta_creds master = {keyOf(key), parse(owner), nullptr};
    EXPECT_EQ(zelta_fcc_initialize(h, p, &master, nullptr), 0);
    xfree_creds_contents(&master);
    xfree_princ(p);
    zelta_fcc_free(h);
}

// ---- the scripted daemon -------------------------------------------------------------------------

const char* const kPeerLog = "/tmp/peer.log";

// The file is opened and closed for each line, so a line is on file at once: a forked child ends
// with _exit, which does not flush stdio buffers.
void appendLine(const std::string& path, const std::string& line) {
    FILE* f = fopen(path.c_str(), "a");
    if (!f) return;
    fprintf(f, "%s\n", line.c_str());
    fclose(f);
}

void logLine(const std::string& line) { appendLine(kPeerLog, line); }

std::string printable(const std::string& bytes) {
    std::string s;
    for (char c : bytes) s += c ? c : '|';
    return s;
}

// Copies the token out of the message's first parameter and frees its buffer. A message without a
// token as its first parameter gives false and leaves `bytes` unchanged.
static bool takeToken(_APiMsg& m, std::string* bytes) {
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    if (m.getFirstParameter(net) < 0 || net.type != token_kind) return false;
    bytes->assign(static_cast<char*>(net.sec_data.token.token_value), net.sec_data.token.token_length);
    free(net.sec_data.token.token_value);
    m.deleteParameters();
    return true;
}

static bool sendToken(_MsgChannel* c, int type, const std::string& bytes) {
    _APiMsg m(type);
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    net.type = token_kind;
    net.sec_data.token.token_length = static_cast<unsigned>(bytes.size());
    net.sec_data.token.token_value = const_cast<char*>(bytes.data());
    return m.setParameter(net, StaticParm) >= 0 && m.send(c) >= 0;
}

static void answerLevel(_MsgChannel* c, int level, long startTime, int promptForLogin) {
    _APiMsg r(ZRS_MSG_SEC_ON);
    r.setParameter(level);
    // The start time goes out only with level ZRS_SEC_ON, so the answer has seven parameters then
    // and six otherwise; the level, sent first, tells which.
    if (level == ZRS_SEC_ON) r.setParameter(startTime);
    r.setParameter(AUDIT_LOGIN);
    r.setParameter(promptForLogin);
    r.setParameter(3);
    r.setParameter("audit.log");
    r.setParameter("/tmp");
    r.send(c);
}

bool Connection::sendSealed(int type, const std::string& bytes) {
    OM_uint32 minor = 0;
    int conf = 0;
    std::string copy = bytes;
    gss_buffer_desc plain = {static_cast<OM_uint32>(copy.size()), &copy[0]}, out = {0, nullptr};
    if (gss_seal(&minor, context, 1, 0, &plain, &conf, &out) != GSS_S_COMPLETE) return false;
    const bool sent = sendToken(channel, type, std::string(static_cast<char*>(out.value), out.length));
    gss_release_buffer(&minor, &out);
    return sent;
}

std::string Connection::unseal(const std::string& token, int* conf) {
    OM_uint32 minor = 0;
    int confState = 0, qop = 0;
    std::string copy = token;
    gss_buffer_desc in = {static_cast<OM_uint32>(copy.size()), &copy[0]}, out = {0, nullptr};
    const OM_uint32 major = gss_unseal(&minor, context, &in, &out, &confState, &qop);
    // Any nonzero status gives an empty text, with the length forced to 0 so that nothing is read
    // from an output that may not be set.
    std::string text(static_cast<char*>(out.value), major ? 0 : out.length);
    gss_release_buffer(&minor, &out);
    if (conf) *conf = confState;
    return text;
}

// The sealed messages of the script's answer to a request.
static std::vector<Reply> repliesTo(const Script& s, const Request& r) {
    // `replies` is asked first, then `answer`, then replySize. A replySize of 0 still gives one
    // message, an empty one; 28 gives the letters a to z followed by ab.
    if (s.replies) return s.replies(r);
    std::string reply;
    int replyType = r.type;
    if (s.answer) {
        if (!s.answer(r, &reply, &replyType)) return {};
    } else if (s.replySize < 0) {
        return {};
    } else {
        for (int i = 0; i < s.replySize; ++i) reply += static_cast<char>('a' + i % 26);
    }
    return {{replyType, reply}};
}

// Serves one connection: the level, the context, then sealed requests.
static void daemonLoop(_MsgChannel* ch, const Script& s) {
    Connection c{ch};
    OM_uint32 minor = 0;
    bool established = false;
    int contexts = 0;
    for (;;) {
        _APiMsg m;
        if (m.receive(ch) < 0) break;
        if (s.intercept) {
            const Handled h = s.intercept(m, c);
            if (h == Handled::kHangUp) break;
            if (h == Handled::kYes) continue;
        }
        if (m.id() == ZRS_MSG_SEC_ON) {
            answerLevel(ch, s.level, s.startTime, s.promptForLogin);
            continue;
        }
        std::string in;
        if (!takeToken(m, &in)) {
            logLine("bad-parameter " + std::to_string(m.id()));
            break;
        }
        if (m.id() == ZRS_MSG_SEC_ACCEPT_CONTEXT) {
            if (established) {
                // A client whose context expired starts a new one.
                if (s.maxContexts > 0 && contexts >= s.maxContexts) {
                    logLine("context-refused");
                    break;
                }
                // The old context has to go first: gss_accept_sec_context starts a new one only
                // when handed GSS_C_NO_CONTEXT, and would otherwise take the token as part of the
                // old exchange.
                gss_buffer_desc t = {0, nullptr};
                gss_delete_sec_context(&minor, &c.context, &t);
                gss_release_buffer(&minor, &t);
                c.context = GSS_C_NO_CONTEXT;
                established = false;
            }
            gss_buffer_desc inBuf = {static_cast<OM_uint32>(in.size()), &in[0]}, out = {0, nullptr};
            gss_name_t src = nullptr;
            gss_OID mech = nullptr;
            int flags = 0;
            OM_uint32 life = 0;
            OM_uint32 major = gss_accept_sec_context(&minor, &c.context, const_cast<char*>("zrsecd@SEKVO"),
                                                     &inBuf, nullptr, &src, &mech, &out, &flags,
                                                     &life, nullptr);
            gss_release_name(&minor, &src);
            // A token is sent before the status is judged, so that the client also gets one that
            // reports a failed accept.
            if (out.length)
                sendToken(ch, ZRS_MSG_SEC_ACCEPT_CONTEXT, std::string(static_cast<char*>(out.value), out.length));
            gss_release_buffer(&minor, &out);
            if (major & ~GSS_S_CONTINUE_NEEDED) {
                // The daemon drops a connection whose context cannot be made.
                logLine("accept-failed " + std::to_string(major) + " " + std::to_string(minor));
                break;
            }
            if (major == GSS_S_COMPLETE) {
                established = true;
                ++contexts;
                logLine("context");
            }
            continue;
        }
        int conf = 0;
        // Braced initialisers run from left to right, so unseal has set conf before the third
        // member copies it. As the arguments of an ordinary call they would have no such order.
        const Request request{m.id(), c.unseal(in, &conf), conf};
        logLine(std::to_string(request.type) + " conf=" + std::to_string(conf) + " " + printable(request.text));
        // The peer answers the connect announcement itself, after logging it, so a script's
        // respond, replies and answer do not see it. The reply is the digit and its NUL, two
        // bytes.
        if (request.type == ZRS_MSG_SEC_PROCESS_CONNECT) {
            c.sendSealed(ZRS_MSG_SEC_USER_LOGIN, std::string("0", 2));
        } else if (s.respond) {
            if (!s.respond(request, c)) break;
        } else {
            for (const Reply& r : repliesTo(s, request)) c.sendSealed(r.type, r.bytes);
        }
    }
    if (c.context) {
        gss_buffer_desc t = {0, nullptr};
        gss_delete_sec_context(&minor, &c.context, &t);
        gss_release_buffer(&minor, &t);
    }
}

pid_t startListener(const std::function<void(int ready)>& child) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    // Text still in the buffers would be copied into the child and could come out twice.
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        child(ready[1]);
        _exit(0);
    }
    // The parent closes its write end before it reads. If the child dies before it listens, the
    // last write end is gone and read returns 0; with this copy open the read would block.
    close(ready[1]);
    char b = 0;
    const ssize_t n = read(ready[0], &b, 1);
    close(ready[0]);
    return n == 1 ? pid : -1;
}

void listening(int ready) {
    const char b = 1;
    if (write(ready, &b, 1) != 1) _exit(2);
    close(ready);
}

// Starts the daemon stand-in; returns once it listens.
pid_t startDaemon(const Script& s) {
    return startListener([&s](int ready) {
        _MsgChannel listener;
        // An earlier stand-in ended without its destructors: its path is
        // cleared as the daemon's start-up clears it.
        unlink(ZRS_SEC_SOCKET);
        if (listener.advertise(ZRS_SEC_SOCKET, 4) < 0) _exit(2);
        listening(ready);
        // The listening socket does not block: wait for the client first.
        for (int i = 0; i < s.connections; ++i) {
            pollfd p = {listener.id(), POLLIN, 0};
            _MsgChannel* c = poll(&p, 1, 30000) == 1 ? listener.answer() : nullptr;
            // No client within 30 s ends the peer with status 0 as well, so a test finds a missing
            // connection in the log rather than in the status.
            if (!c) break;
            daemonLoop(c, s);
            delete c;
        }
        _exit(0);
    });
}

// A peer that only answers the level, bound by root but listening as `uid`
// (the credentials a connecting client sees are the listener's).
pid_t startLevelPeer(int level, uid_t uid) {
    return startListener([level, uid](int ready) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a = {};
        a.sun_family = AF_UNIX;
        strcpy(a.sun_path, ZRS_SEC_SOCKET);
        unlink(ZRS_SEC_SOCKET);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(2);
        // The group is changed first, because after setuid the process may no longer change it;
        // both come before listen, which fixes the credentials a client sees. The uid serves as
        // the group id too.
        if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(2);
        if (listen(fd, 4) != 0) _exit(2);
        listening(ready);
        int conn = accept(fd, nullptr, nullptr);
        if (conn < 0) _exit(2);
        _MsgChannel c(new _phoneline(conn));
        _APiMsg request;
        if (request.receive(&c) < 0) _exit(2);
        answerLevel(&c, level, Script().startTime, Script().promptForLogin);
        while (request.receive(&c) >= 0) {
        }
        _exit(0);
    });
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
    // The body works on a copy of the test's memory: variables it changes and expectations that
    // fail in it do not reach the parent, which sees the returned number alone.
    if (pid == 0) _exit(body() & 0xff);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::string all = qztest::readFile(path), line;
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

std::vector<std::string> peerLog() { return fileLines(kPeerLog); }

void PeerTest::startPeer(const Script& s) {
    peer_ = startDaemon(s);
    ASSERT_GT(peer_, 0);
}

void PeerTest::stopPeer() {
    // The peer leaves its loop when its receive fails, so the connection must be shut before reap;
    // otherwise reap would wait its 10 s and kill the peer.
    if (_sec) _sec->ch.shutdown();
    if (peer_ > 0) {
        EXPECT_EQ(reap(peer_), 0);
    }
    // Lets TearDown call this again after a test has stopped the peer itself.
    peer_ = -1;
}

void installAliceAndDaemon() {
    installEngine();
    writePasskeyFile("/usr/QZ/security/C/Users", "alice", kAlicePasskey);
    writePasskeyFile("/usr/QZ/security/Daemons", "zrsecd", kDaemonPasskey);
    // The client uses the default credential of its user.
    seedCache("alice@SEKVO", kAlicePasskey, ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
    seedCache("zrsecd@SEKVO", kDaemonPasskey, ZELTA_FCC_CREATE);
}

}  // namespace secpeer
