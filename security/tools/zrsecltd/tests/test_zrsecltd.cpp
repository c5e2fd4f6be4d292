// zrsecltd, the security client daemon, run for real as root beside a real
// zrsecd on one station: the daemon reaches it over TCP on loopback (its
// service port from an /etc/services overlay), under the station name
// "clientst" that the users' sessions carry. Users log in with the library's
// calls; the administrator is the one zrsecinit makes. The notice program is
// the real qzxnote behind a wrapper that records who ran it with what; its
// boxes come up on the test's own X server, which the user's session names.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "user_display.h"
#include "zrsdaemon.h"
#include "zrstransport.h"

namespace {

const char* kClientdErr = "/tmp/zrsecltd.err";
using secpeer::kDaemonErr;
const char* kNoteLog = "/tmp/qzxnote.log";
const char* kNoteStatus = "/tmp/qzxnote.status";
const char* kRealNote = "/tmp/qzxnote.real";
const char* kNoteTitle = "\"Message from Zavarov_Oriroro_v Security Administrator\"";
const char* kPidFile = "/usr/QZ/pids/zrsecltd_pid";
const char* kAdminPassword = "Adm1nPassw0rd";
const char* kAlicePassword = "alice-pw";
const uid_t kNobody = 65534;

std::string hostName() {
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

std::string nobodyName() {
    struct passwd* pw = getpwuid(kNobody);
    return pw ? pw->pw_name : "nobody";
}

std::string nobodyHome() {
    struct passwd* pw = getpwuid(kNobody);
    return pw && pw->pw_dir ? pw->pw_dir : "/";
}

// A logged-in process of a user that waits to be ended: its pid once it has
// logged in and announced itself to the daemon.
struct UserProcess {
    pid_t pid = -1;
    int status = -1;   // the wait status once it ended
    bool ended(int timeoutMs) {
        if (status != -1) return true;
        const bool done = qztest::eventually(
            [&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
        if (!done) status = -1;
        return done;
    }
};

class Clientd : public ::testing::Test {
protected:
    void SetUp() override {
        secpeer::installEngine();
        secdPort_ = qztest::freeLoopbackPort();
        cltPort_ = qztest::freeLoopbackPort();
        ASSERT_NE(secdPort_, cltPort_);
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(secdPort_) + "/tcp\nzrsecltd " +
                                                             std::to_string(cltPort_) + "/tcp\n"));
        // The station's users log in from "clientst" (this host's name
        // resolves to it); the server keeps its own host name.
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.0.1 clientst " + hostName() + "\n"));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf /usr/QZ/pids && install -d -m 0700 /usr/QZ/security/Daemons"),
                  0);
        secpeer::writeSeeds();
        // The users' login caches, as the installation makes them.
        ASSERT_EQ(system("install -d -m 0755 /usr/QZ/security && install -d -m 01733 /usr/QZ/security/cache"), 0);
        chmod("/usr/QZ/sockets", 0755);
        chmod("/tmp", 01777);
        // The user's display: an X server that lets in only clients with its
        // cookie, which the user (nobody) keeps in ~/.Xauthority. The
        // session names it through the local socket under the station's
        // name, which the library keeps as it is.
        std::string error;
        ASSERT_TRUE(display_.start(&error)) << error;
        sessionDisplay_ = "unix/clientst" + display_.display() + ".0";
        // The real notice program moves aside (once per process: later set-ups
        // find the wrapper in its place) and the wrapper records who ran it,
        // with what, and how the box ended.
        ASSERT_EQ(system((std::string("[ -e ") + kRealNote + " ] || install -m 0755 " +
                          qztest::binPath("qzxnote") + " " + kRealNote).c_str()),
                  0);
        qztest::writeFile("/usr/QZ/bin/qzxnote",
                          "#!/bin/sh\n{ echo \"uid=$(id -u) DISPLAY=$DISPLAY HOME=$HOME XAUTHORITY=$XAUTHORITY\"; "
                          "for a in \"$@\"; do echo \"arg=$a\"; done; } >> /tmp/qzxnote.log\n" +
                              std::string(kRealNote) + " \"$@\"\necho \"status=$?\" >> " + kNoteStatus + "\n",
                          0755);
        for (const char* f : {kNoteLog, kNoteStatus}) {
            qztest::writeFile(f, "", 0666);
            chmod(f, 0666);
        }
    }
    void TearDown() override {
        for (UserProcess* p : processes_)
            if (p->status == -1) {
                kill(p->pid, SIGKILL);
                waitpid(p->pid, nullptr, 0);
            }
        if (clientd_ > 0) qztest::stopProgram(clientd_);
        secpeer::stopZrsecd(secd_);
        EXPECT_TRUE(secpeer::noSanitizerReport(qztest::readFile(kClientdErr)));
    }

    // env: assignments for the daemon's environment ("NAME=value ...").
    void startClientd(const std::string& env = "") {
        clientd_ = qztest::startProgram({"/bin/sh", "-c",
                                         env + " exec " + qztest::binPath("zrsecltd") + " -B 2>" +
                                             std::string(kClientdErr)});
        ASSERT_GT(clientd_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(cltPort_, 20000)) << qztest::readFile(kClientdErr);
        ASSERT_TRUE(qztest::eventually([] { return !qztest::readFile(kPidFile).empty(); }, 20000))
            << qztest::readFile(kClientdErr);
    }

    // zrsecd with the installation's administrator and an ordinary user.
    void startSecd() {
        qztest::writeFile("/tmp/admin.pw", std::string(kAdminPassword) + "\n", 0600);
        auto init = qztest::runProgram({qztest::binPath("zrsecinit"), "-u", "secadm", "-g", "secadm", "-p",
                                        "/tmp/admin.pw"});
        ASSERT_EQ(init.exitCode(), 0) << init.out << init.err;
        // An ordinary user in an ordinary group.
        ASSERT_TRUE(secpeer::writeUser({"alice", kAlicePassword, {"users"}}));
        ASSERT_TRUE(secpeer::writeGroup("users"));
        ASSERT_TRUE(secpeer::startZrsecd(&secd_));
        ASSERT_TRUE(qztest::waitForTcpPort(secdPort_, 20000));
    }

    // Logs alice in as the operating-system user nobody, with an X display,
    // and keeps the process waiting.
    void startAlice(UserProcess& p) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        fflush(stdout);
        fflush(stderr);
        p.pid = fork();
        ASSERT_GE(p.pid, 0);
        if (p.pid == 0) {
            close(ready[0]);
            secpeer::stayLoggedIn(kNobody, sessionDisplay_.c_str(), "alice,users", kAlicePassword, ready[1]);
        }
        close(ready[1]);
        char c = 0;
        const bool started = read(ready[0], &c, 1) == 1;
        close(ready[0]);
        processes_.push_back(&p);
        if (!started) {
            waitpid(p.pid, &p.status, 0);
            FAIL() << "alice's process did not log in: " << p.status << qztest::readFile(kDaemonErr);
        }
    }

    // Runs body as the administrator (root, logged in as secadm) or as alice.
    static int asUser(const char* login, const char* password, const std::function<int()>& body) {
        return secpeer::inClient([&] {
            if (zrs_isSecOn() != ZRS_SEC_ON) return 101;
            if (authenticate_Zorvane(login, password) != 0) return 102;
            const int rc = body();
            // One session per client id and host: the next caller logs in anew.
            if (zrs_userLogout(nullptr) != 0) return 103;
            return rc;
        });
    }
    static int asAdmin(const std::function<int()>& body) {
        return asUser("secadm,secadm", kAdminPassword, body);
    }

    std::vector<std::string> noteLines() { return secpeer::fileLines(kNoteLog); }

    // The notice box on the user's display: its title as the server has it,
    // a screenshot kept; then a key closes it and the program must end with 0.
    void closeNotice(const std::string& title) {
        std::string out;
        ASSERT_EQ(0, display_.xdotool({"search", "--sync", "--onlyvisible", "--class", "XRd"}, &out))
            << "no notice on the user's display";
        const std::string id = out.substr(0, out.find('\n'));
        ASSERT_FALSE(id.empty());
        ASSERT_EQ(0, display_.xdotool({"getwindowname", id}, &out));
        EXPECT_EQ(title + "\n", out);
        EXPECT_TRUE(display_.screenshot());
        ASSERT_EQ(0, display_.xdotool({"windowfocus", "--sync", id}));
        ASSERT_EQ(0, display_.xdotool({"key", "Return"}));
        ASSERT_TRUE(qztest::eventually([] { return !qztest::readFile(kNoteStatus).empty(); }, 20000))
            << "the notice did not end";
        EXPECT_EQ("status=0\n", qztest::readFile(kNoteStatus));
    }

    zrsecltdtest::UserDisplay display_;
    std::string sessionDisplay_;
    uint16_t secdPort_ = 0, cltPort_ = 0;
    pid_t secd_ = -1, clientd_ = -1;
    std::vector<UserProcess*> processes_;
};

// Sends a message of the type whose token is `length` bytes that are no token.
bool sendJunkToken(_MsgChannel& ch, int type, unsigned length) {
    _APiMsg request(type);
    ZRSNetMsg net;
    memset(&net, 0, sizeof net);
    std::string junk(length, 'x');
    net.type = token_kind;
    net.sec_data.token.token_length = length;
    net.sec_data.token.token_value = &junk[0];
    return request.setParameter(net, StaticParm) >= 0 && request.send(&ch) >= 0;
}

// ---- forced log-off and messages through the client daemon -----------------------------------------

TEST_F(Clientd, ForcedLogoffEndsTheUsersProcess) {
    startSecd();
    startClientd();
    UserProcess alice;
    startAlice(alice);
    const std::string user = nobodyName();
    const std::string cache = "/usr/QZ/security/cache/U65534." + hostName();
    ASSERT_FALSE(qztest::readFile(cache).empty());

    // An ordinary user may not force anybody off.
    EXPECT_EQ(asUser("alice,users", kAlicePassword,
                     [&] { return zrs_AdminForceUser("alice", user.c_str(), "clientst"); }),
              36);
    EXPECT_FALSE(alice.ended(500));

    EXPECT_EQ(asAdmin([&] { return zrs_AdminForceUser("alice", user.c_str(), "clientst"); }), 0)
        << qztest::readFile(kDaemonErr) << qztest::readFile(kClientdErr);
    ASSERT_TRUE(alice.ended(20000)) << qztest::readFile(kClientdErr);
    EXPECT_TRUE(WIFSIGNALED(alice.status) && WTERMSIG(alice.status) == SIGTERM) << alice.status;
    // The session and the user's cache on the station are gone.
    EXPECT_TRUE(qztest::readFile(cache).empty());
    EXPECT_EQ(asAdmin([&] { return zrs_AdminForceUser("alice", user.c_str(), "clientst"); }), 36);

    // The forced-off notice went to the user's display, as the user.
    ASSERT_TRUE(qztest::eventually([&] { return noteLines().size() >= 6; }, 10000));
    const std::vector<std::string> note = noteLines();
    EXPECT_EQ(note[0], "uid=65534 DISPLAY=" + note[2].substr(4) + " HOME=" + nobodyHome() +
                           " XAUTHORITY=" + nobodyHome() + "/.Xauthority");
    EXPECT_EQ(note[1], "arg=-display");
    EXPECT_EQ(note[2], "arg=" + sessionDisplay_);
    EXPECT_EQ(note[3], "arg=-Title");
    EXPECT_EQ(note[4], std::string("arg=") + kNoteTitle);
    EXPECT_EQ(note[5], "arg=QZ login session Forced Off");
    closeNotice(kNoteTitle);
}

TEST_F(Clientd, AdministratorMessageReachesTheUser) {
    startSecd();
    startClientd();
    UserProcess alice;
    startAlice(alice);
    const std::string user = nobodyName();

    struct Case {
        const char* what;
        const char* login;
        int status;
    } cases[] = {
        {"a logged-on user", "alice", 0},
        {"nobody of that name logged on", "bob", 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(asAdmin([&] { return zrs_AdminMessageUser(c.login, user.c_str(), "clientst", "Backup at noon"); }),
                  c.status)
            << qztest::readFile(kClientdErr);
    }
    // From an ordinary user the message is refused and goes nowhere.
    EXPECT_EQ(asUser("alice,users", kAlicePassword,
                     [&] { return zrs_AdminMessageUser("alice", user.c_str(), "clientst", "spoofed"); }),
              36);

    ASSERT_TRUE(qztest::eventually([&] { return noteLines().size() >= 6; }, 10000));
    const std::vector<std::string> note = noteLines();
    ASSERT_EQ(note.size(), 6u) << qztest::readFile(kNoteLog);
    EXPECT_EQ(note[0].rfind("uid=65534 DISPLAY=", 0), 0u) << note[0];
    EXPECT_EQ(note[1], "arg=-display");
    EXPECT_EQ(note[3], "arg=-Title");
    EXPECT_EQ(note[4], "arg=\"Message from Zavarov_Oriroro_v Security Administrator\"");
    EXPECT_EQ(note[5], "arg=Backup at noon");
    // The message ends nothing.
    EXPECT_FALSE(alice.ended(200));
    // The box reached the user's display through the real program.
    closeNotice(kNoteTitle);
}

// A session on the server's own host: the daemon ends the processes itself
// and shows the notice as the user.
TEST_F(Clientd, LocalForcedLogoff) {
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 " + hostName() + " localhost\n"));
    startSecd();
    UserProcess alice;
    startAlice(alice);
    const std::string user = nobodyName();
    // Without the user's login cache nothing is ended and the session stays.
    const std::string cache = "/usr/QZ/security/cache/U65534." + hostName();
    ASSERT_EQ(rename(cache.c_str(), (cache + ".saved").c_str()), 0);
    EXPECT_EQ(asAdmin([&] { return zrs_AdminForceUser("alice", user.c_str(), hostName().c_str()); }), 35);
    EXPECT_FALSE(alice.ended(200));
    ASSERT_EQ(rename((cache + ".saved").c_str(), cache.c_str()), 0);

    EXPECT_EQ(asAdmin([&] { return zrs_AdminForceUser("alice", user.c_str(), hostName().c_str()); }), 0)
        << qztest::readFile(kDaemonErr);
    EXPECT_TRUE(qztest::readFile(cache).empty());
    ASSERT_TRUE(alice.ended(20000));
    EXPECT_TRUE(WIFSIGNALED(alice.status) && WTERMSIG(alice.status) == SIGTERM) << alice.status;
    ASSERT_TRUE(qztest::eventually([&] { return noteLines().size() >= 6; }, 10000));
    EXPECT_EQ(noteLines()[0].rfind("uid=65534 ", 0), 0u) << noteLines()[0];
    EXPECT_EQ(noteLines()[5], "arg=QZ login session Forced Off");
    closeNotice(kNoteTitle);
}

// No client daemon answers on the user's station: nothing is ended and the
// session stays.
TEST_F(Clientd, UnreachableClientDaemon) {
    startSecd();
    UserProcess alice;
    startAlice(alice);
    const std::string user = nobodyName();
    EXPECT_EQ(asAdmin([&] { return zrs_AdminForceUser("alice", user.c_str(), "clientst"); }), 4);
    EXPECT_EQ(asAdmin([&] { return zrs_AdminMessageUser("alice", user.c_str(), "clientst", "hello"); }), 4);
    EXPECT_FALSE(alice.ended(200));
    EXPECT_TRUE(noteLines().empty());
    // The session is still there to be forced off later.
    startClientd();
    EXPECT_EQ(asAdmin([&] { return zrs_AdminForceUser("alice", user.c_str(), "clientst"); }), 0);
    EXPECT_TRUE(alice.ended(20000));
}

// Requests whose fields are cut short or too long get status 3; the daemon
// goes on serving.
TEST_F(Clientd, MalformedAdministratorRequests) {
    startSecd();
    struct Case {
        const char* what;
        int type;
        std::string request;
    } cases[] = {
        {"force: host without its end", ZRS_MSG_SEC_FORCE_USER, std::string("alice\0nobody\0clie", 17)},
        {"force: login of 9 characters", ZRS_MSG_SEC_FORCE_USER, std::string("alicealic\0nobody\0h\0", 19)},
        {"force: empty client id", ZRS_MSG_SEC_FORCE_USER, std::string("alice\0\0h\0", 10)},
        {"message: text without its end", ZRS_MSG_SEC_ADMIN_MESSAGE, std::string("alice\0nobody\0h\0hel", 18)},
        {"message: nothing", ZRS_MSG_SEC_ADMIN_MESSAGE, std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int rc = asAdmin([&] {
            if (zrs_secSendMsg(c.request.data(), static_cast<int>(c.request.size()), c.type, 0) != 0) return 1;
            char buf[64];
            int length = 0;
            if (zrs_secRecvMsg(buf, sizeof buf, length, c.type) != 0) return 2;
            return std::string(buf, static_cast<size_t>(length)) == std::string("3", 2) ? 0 : 3;
        });
        EXPECT_EQ(rc, 0);
    }
    EXPECT_EQ(qztest::waitExit(secd_, 0), -1);
}

// perm_check asks the real daemon for the logged-in user of the station.
TEST_F(Clientd, PermCheckExitStatuses) {
    startSecd();
    const std::string permCheck = qztest::binPath("perm_check");
    // root has not logged in.
    EXPECT_EQ(qztest::runProgram({permCheck, "zrsec_admin"}).exitCode(), 2);
    // The administrator's group grants it; the same request with another
    // permission or another program is refused.
    EXPECT_EQ(asAdmin([&] {
                  if (qztest::runProgram({permCheck, "/usr/QZ/bin/zrsec_admin"}).exitCode() != 0) return 1;
                  if (qztest::runProgram({permCheck, "zrsec_admin", "-perm", "r"}).exitCode() != 4) return 2;
                  if (qztest::runProgram({permCheck, "zrsec_admin", "otherprog"}).exitCode() != 4) return 3;
                  return 0;
              }),
              0);
    // An ordinary user: refused.
    UserProcess alice;
    startAlice(alice);
    auto r = qztest::runProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", permCheck,
                                 "zrsec_admin"});
    EXPECT_EQ(r.exitCode(), 4) << r.err;
    EXPECT_NE(r.err.find("permission denied for \"zrsec_admin\""), std::string::npos) << r.err;
}

// The client daemon takes requests only over a context made on the same
// connection; everything else is answered 19 or closes the connection.
TEST_F(Clientd, RequestsWithoutContext) {
    startClientd();
    struct Case {
        const char* what;
        int type;
        bool answered;   // else the connection is closed
    } cases[] = {
        {"message", ZRS_MSG_SEC_ADMIN_MESSAGE, true},
        {"forced log-off", ZRS_MSG_SEC_FORCE_USER, true},
        {"another type", ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _MsgChannel ch;
        ASSERT_GT(ch.call("127.0.0.1", QZwGetServicePort("zrsecltd", 1667)), 0);
        ASSERT_TRUE(sendJunkToken(ch, c.type, 16));
        _APiMsg reply;
        ASSERT_GT(ch.waitForData(10000), 0);
        const int got = reply.receive(&ch);
        if (c.answered) {
            ASSERT_GE(got, 0);
            int status = 0;
            EXPECT_EQ(reply.getFirstParameter(status), 0);
            EXPECT_EQ(status, 19);
        } else {
            EXPECT_LT(got, 0);
        }
    }
    EXPECT_EQ(qztest::waitExit(clientd_, 0), -1);   // still serving
}

// ---- peers that are not the security daemon -----------------------------------------------------

// A TCP connection to the client daemon, closed with the object.
struct RawPeer {
    int fd = -1;
    explicit RawPeer(uint16_t port) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~RawPeer() {
        if (fd >= 0) close(fd);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    // The daemon has closed the connection (a read sees its end).
    bool closed() {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return false;
        char c;
        const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK);
        return n == 0 || (n < 0 && errno != EAGAIN);
    }
    bool closedByDaemon(int timeoutMs) {
        return qztest::eventually([&] { return closed(); }, timeoutMs);
    }
};

// The wire form of a request as the security daemon's channel sends it: the
// line's frame around the message.
std::string framed(_APiMsg& msg) {
    std::vector<char> wire;
    EXPECT_EQ(msg.encodeWire(wire), 0);
    const uint32_t length = htonl(static_cast<uint32_t>(wire.size()));
    std::string out(reinterpret_cast<const char*>(&length), 4);
    out.append(wire.data(), wire.size());
    return out;
}

// Connects as a stranger, asks for a context and takes the client daemon's
// first token: true when all of that happened.
bool startExchange(_MsgChannel& ch, int port) {
    _APiMsg start(ZRS_MSG_SEC_ACCEPT_CONTEXT);
    _APiMsg token;
    return ch.call("127.0.0.1", port) > 0 && start.send(&ch) >= 0 && ch.waitForData(10000) > 0 &&
           token.receive(&ch) >= 0 && token.id() == ZRS_MSG_SEC_ACCEPT_CONTEXT;
}

// Strangers start context exchanges of their own, one of them never
// finishing it and one sending a token that is no token: the context the
// real security daemon makes on its own connection is untouched, and its
// message and forced log-off go through while the strangers wait.
TEST_F(Clientd, StrangersCannotDiscardTheDaemonsContext) {
    startSecd();
    startClientd();
    UserProcess alice;
    startAlice(alice);
    const std::string user = nobodyName();
    const int port = QZwGetServicePort("zrsecltd", 1667);

    // A stranger asks for a context and is answered with the first token,
    // then says nothing more.
    _MsgChannel waiting;
    ASSERT_TRUE(startExchange(waiting, port));

    EXPECT_EQ(asAdmin([&] { return zrs_AdminMessageUser("alice", user.c_str(), "clientst", "still here"); }), 0)
        << qztest::readFile(kClientdErr);

    // Another one answers the token with bytes that are no token: only its
    // own connection goes.
    _MsgChannel forging;
    ASSERT_TRUE(startExchange(forging, port));
    ASSERT_TRUE(sendJunkToken(forging, ZRS_MSG_SEC_ACCEPT_CONTEXT, 40));
    // At most the engine's answer to the bad token, then the end.
    int after = 0;
    for (; after < 3; ++after) {
        _APiMsg next;
        if (forging.waitForData(10000) <= 0 || next.receive(&forging) < 0) break;
        EXPECT_EQ(next.id(), ZRS_MSG_SEC_ACCEPT_CONTEXT);
    }
    EXPECT_LT(after, 2);

    EXPECT_EQ(asAdmin([&] { return zrs_AdminForceUser("alice", user.c_str(), "clientst"); }), 0)
        << qztest::readFile(kDaemonErr) << qztest::readFile(kClientdErr);
    ASSERT_TRUE(alice.ended(20000)) << qztest::readFile(kClientdErr);
    EXPECT_TRUE(WIFSIGNALED(alice.status) && WTERMSIG(alice.status) == SIGTERM) << alice.status;
    ASSERT_TRUE(qztest::eventually([&] { return noteLines().size() >= 12; }, 10000));
    EXPECT_EQ(noteLines()[5], "arg=still here");
    EXPECT_EQ(noteLines()[11], "arg=QZ login session Forced Off");
    // The daemon was served while the waiting stranger's exchange stayed
    // open: nothing of it was given up or answered.
    pollfd p = {waiting.id(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);
}

// A client that sends a message a byte at a time and one that sends nothing
// hold only their own connections: the daemon's forced log-off completes
// meanwhile, and each is closed at its deadline. Connections past the cap are
// closed at once and the daemon serves again once they are gone.
TEST_F(Clientd, SlowSilentAndTooManyClients) {
    startSecd();
    startClientd("QZD_MESSAGE_DEADLINE_MS=3000 QZD_IDLE_DEADLINE_MS=3000 QZD_MAX_CONNECTIONS=20 QZD_MAX_PER_PEER=20");
    UserProcess alice;
    startAlice(alice);
    const std::string user = nobodyName();

    RawPeer silent(cltPort_);
    RawPeer slow(cltPort_);
    ASSERT_GE(silent.fd, 0);
    ASSERT_GE(slow.fd, 0);
    _APiMsg request(ZRS_MSG_SEC_ACCEPT_CONTEXT);
    const std::string bytes = framed(request);
    std::atomic<bool> stop{false};
    std::thread dribble([&] {
        // One byte of the message at a time, never the last one.
        for (size_t i = 0; i + 1 < bytes.size() && !stop; ++i) {
            if (send(slow.fd, bytes.data() + i, 1, MSG_NOSIGNAL) != 1) break;
            for (int t = 0; t < 10 && !stop; ++t) usleep(50000);
        }
    });
    EXPECT_EQ(asAdmin([&] { return zrs_AdminForceUser("alice", user.c_str(), "clientst"); }), 0)
        << qztest::readFile(kDaemonErr) << qztest::readFile(kClientdErr);
    EXPECT_TRUE(alice.ended(20000)) << qztest::readFile(kClientdErr);
    EXPECT_TRUE(silent.closedByDaemon(15000));
    EXPECT_TRUE(slow.closedByDaemon(15000));
    stop = true;
    dribble.join();

    // Past the cap every further connection is closed at accept.
    std::vector<std::unique_ptr<RawPeer>> crowd;
    for (int i = 0; i < 60; ++i) crowd.push_back(std::make_unique<RawPeer>(cltPort_));
    auto refused = [&] {
        int n = 0;
        for (auto& p : crowd) n += p->fd < 0 || p->closed();
        return n;
    };
    EXPECT_TRUE(qztest::eventually([&] { return refused() >= 40; }, 2500)) << refused();
    // The ones within the cap are held (until their idle deadline).
    EXPECT_LE(refused(), 45);
    crowd.clear();
    UserProcess again;
    startAlice(again);
    EXPECT_EQ(asAdmin([&] { return zrs_AdminForceUser("alice", user.c_str(), "clientst"); }), 0)
        << qztest::readFile(kClientdErr);
    EXPECT_TRUE(again.ended(20000));
    EXPECT_EQ(qztest::waitExit(clientd_, 0), -1);
}

// ---- what a forced log-off may end -----------------------------------------------------------------

// The security daemon's side of a forced log-off, played by this test with
// the daemon's own key and calls: the client daemon ends only listed
// processes that it verifies here as the user's own, whatever the list says.
TEST_F(Clientd, ForcedLogoffEndsOnlyTheUsersOwnProcesses) {
    startSecd();
    startClientd();
    UserProcess alice;
    startAlice(alice);
    const std::string user = nobodyName();
    // A process of root's with the very command name of alice's process.
    fflush(stdout);
    fflush(stderr);
    const pid_t decoy = fork();
    ASSERT_GE(decoy, 0);
    if (decoy == 0) {
        pause();
        _exit(0);
    }
    const int rc = secpeer::inClient([&] {
        if (zrs_acquireCredentials() != 0) return 101;
        secInfo* sec = nullptr;
        if (zrs_open_client_connection("clientst", sec) != 0) return 102;
        _APiMsg start(ZRS_MSG_SEC_ACCEPT_CONTEXT);
        if (start.send(&sec->ch) < 0) return 103;
        acceptStatus = 0;
        do {
            _APiMsg token;
            if (sec->ch.waitForData(10000) <= 0 || token.receive(&sec->ch) < 0) return 104;
            CB_iSecAcceptContext(&sec->ch, &token);
        } while (zrsd_exchangePending(&sec->ch));
        if (!acceptStatus) return 105;
        std::string request;
        for (const std::string& field : {std::string("alice"), user, hostName(), std::string("4")})
            request += field + '\0';
        for (pid_t pid : {decoy, alice.pid, getpid(), static_cast<pid_t>(1)})
            request += std::to_string(pid) + '\0' + "zrsecltd_test" + '\0';
        if (zrs_secSendMsg(request.data(), static_cast<int>(request.size()), &sec->ch, ZRS_MSG_SEC_FORCE_USER, 1))
            return 106;
        if (sec->ch.waitForData(10000) <= 0) return 107;
        _APiMsg reply;
        if (reply.receive(&sec->ch) < 0) return 108;
        char buf[16] = "";
        int length = 0;
        if (zrs_secRecvMsg(buf, sizeof buf - 1, length, &sec->ch, &reply) != 0) return 109;
        return atoi(buf);
    });
    EXPECT_EQ(rc, 0) << qztest::readFile(kClientdErr);
    EXPECT_TRUE(alice.ended(20000)) << qztest::readFile(kClientdErr);
    EXPECT_TRUE(WIFSIGNALED(alice.status) && WTERMSIG(alice.status) == SIGTERM) << alice.status;
    // root's process of the same name was listed too and lives on.
    EXPECT_EQ(waitpid(decoy, nullptr, WNOHANG), 0);
    kill(decoy, SIGKILL);
    waitpid(decoy, nullptr, 0);
}

// ---- the signalling command -------------------------------------------------------------------------------

TEST_F(Clientd, SignallingCommand) {
    // No daemon: the process-id file is missing.
    for (const char* opt : {"-V", "-Q"}) {
        auto r = qztest::runProgram({qztest::binPath("zrsecltd"), opt});
        EXPECT_EQ(r.exitCode(), 1) << opt;
        EXPECT_NE(r.err.find("There is no Security Daemon running, " + std::string(kPidFile) + " not found"),
                  std::string::npos)
            << r.err;
    }
    startClientd();
    const int pid = atoi(qztest::readFile(kPidFile).c_str());
    EXPECT_EQ(pid, clientd_);
    struct stat st;
    ASSERT_EQ(stat(kPidFile, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);   // the daemon's file-creation mask is 022

    auto verbose = qztest::runProgram({qztest::binPath("zrsecltd"), "-V"});
    EXPECT_EQ(verbose.exitCode(), 0) << verbose.err;
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kClientdErr).find("security_verbose is -BTRUE-") != std::string::npos; }, 10000));

    // A user is still logged in: -Q changes nothing.
    qztest::writeFile("/usr/QZ/security/cache/U65534.server", "x", 0600);
    EXPECT_EQ(qztest::runProgram({qztest::binPath("zrsecltd"), "-Q"}).exitCode(), 0);
    ASSERT_TRUE(qztest::waitForTcpPort(cltPort_, 5000));
    EXPECT_EQ(qztest::waitExit(clientd_, 200), -1);

    // The last one has logged out: the daemon ends and takes its file along.
    unlink("/usr/QZ/security/cache/U65534.server");
    EXPECT_EQ(qztest::runProgram({qztest::binPath("zrsecltd"), "-Q"}).exitCode(), 0);
    const int status = qztest::waitExit(clientd_, 10000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    clientd_ = -1;
    EXPECT_TRUE(qztest::readFile(kPidFile).empty());
    EXPECT_NE(qztest::readFile(kClientdErr).find("last user has logged-out"), std::string::npos);

    // A stale file names a process that is gone.
    qztest::writeFile(kPidFile, std::to_string(pid) + "\n");
    auto stale = qztest::runProgram({qztest::binPath("zrsecltd"), "-V"});
    EXPECT_EQ(stale.exitCode(), 1);
    EXPECT_NE(stale.err.find("There is no Security Daemon running with pid"), std::string::npos) << stale.err;
}

// The signal the command sends would end any process: it goes only to a
// client daemon, named by a file that is read as itself.
TEST_F(Clientd, SignallingCommandSignalsOnlyTheDaemon) {
    fflush(stdout);
    fflush(stderr);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        pause();
        _exit(0);
    }
    qztest::writeFile("/tmp/elsewhere", std::to_string(other) + "\n", 0644);
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* message;
    } cases[] = {
        {"a file naming another process", [&] { qztest::writeFile(kPidFile, std::to_string(other) + "\n", 0644); },
         "There is no Security Daemon running with pid"},
        {"a link to a file naming it",
         [&] {
             unlink(kPidFile);
             ASSERT_EQ(symlink("/tmp/elsewhere", kPidFile), 0);
         },
         "not found"},
        {"another user's file naming it",
         [&] {
             unlink(kPidFile);
             qztest::writeFile(kPidFile, std::to_string(other) + "\n", 0644);
             ASSERT_EQ(chown(kPidFile, kNobody, kNobody), 0);
         },
         "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        for (const char* opt : {"-V", "-Q"}) {
            auto r = qztest::runProgram({qztest::binPath("zrsecltd"), opt});
            EXPECT_EQ(r.exitCode(), 1) << opt;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0);
    }
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    unlink(kPidFile);
    // The daemon itself still gets its signal.
    startClientd();
    EXPECT_EQ(qztest::runProgram({qztest::binPath("zrsecltd"), "-V"}).exitCode(), 0);
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kClientdErr).find("security_verbose is -BTRUE-") != std::string::npos; }, 10000));
}

// A link planted where the pid file goes is never written through.
TEST_F(Clientd, PlantedLinkForThePidFileIsLeftAlone) {
    qztest::writeFile("/tmp/victim", "keep\n", 0644);
    ASSERT_EQ(symlink("/tmp/victim", kPidFile), 0);
    startClientd();
    EXPECT_EQ(qztest::readFile("/tmp/victim"), "keep\n");
    EXPECT_TRUE(qztest::eventually(
        [] {
            return qztest::readFile(kClientdErr).find("Unable to open file -" + std::string(kPidFile) + "-") !=
                   std::string::npos;
        },
        10000))
        << qztest::readFile(kClientdErr);
    struct stat st;
    ASSERT_EQ(lstat(kPidFile, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    kill(clientd_, SIGTERM);
    qztest::waitExit(clientd_, 10000);
    clientd_ = -1;
    EXPECT_EQ(qztest::readFile("/tmp/victim"), "keep\n");
    EXPECT_EQ(lstat(kPidFile, &st), 0);
}

TEST_F(Clientd, StartAndStop) {
    // Only root may run it.
    auto user = qztest::runProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    qztest::binPath("zrsecltd"), "-B"});
    EXPECT_EQ(user.exitCode(), 1);
    EXPECT_NE(user.err.find("Requires super-user privileges."), std::string::npos) << user.err;

    auto bad = qztest::runProgram({qztest::binPath("zrsecltd"), "-x"});
    EXPECT_EQ(bad.exitCode(), 1);
    EXPECT_NE(bad.err.find("Usage: zrsecltd [-B] [-V] [-Q]"), std::string::npos) << bad.err;

    startClientd();
    // A second one finds the port taken.
    auto second = qztest::runProgram({qztest::binPath("zrsecltd"), "-B"});
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_NE(second.err.find("Could not get port for security clientd"), std::string::npos) << second.err;

    kill(clientd_, SIGTERM);
    qztest::waitExit(clientd_, 10000);
    clientd_ = -1;
    EXPECT_TRUE(qztest::readFile(kPidFile).empty());
    EXPECT_NE(qztest::readFile(kClientdErr).find("Exiting normally due to signal 15"), std::string::npos);
}

}  // namespace
