// What a peer of the real zrsecd may claim and what the daemon believes:
// wrong passwords at the real log-on (where the credential engine refuses
// the context before any login request) are counted, audited and lock the
// user, while the current session and its credential survive them; a
// loopback peer is the user that owns its socket, whatever account it names;
// what refused strangers put in the audit trail is bounded; a peer
// without a context learns only the security level unless it is root or of
// group qz on this station (over the socket or loopback TCP); a member of the
// security group reads no passkey and cannot log on as somebody else.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gone_peer.h"
#include "idlers.h"
#include "qztest.h"
#include "qzwmsgchannel.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrgss/zelta_fcc.h"
#include "zrsdaemon.h"
#include "zrslogin.h"

namespace {

const char* kConf = "/usr/QZ/security/conf/sec.conf";
const char* kAudit = "/usr/QZ/security/audit/security_audit_log";

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Becomes the account (its own groups only, or with the extra group).
bool become(const char* account, gid_t extraGroup = static_cast<gid_t>(-1)) {
    struct passwd* pw = getpwnam(account);
    if (!pw) return false;
    std::vector<gid_t> groups;
    if (extraGroup != static_cast<gid_t>(-1)) groups.push_back(extraGroup);
    return setgroups(groups.size(), groups.data()) == 0 && setresgid(pw->pw_gid, pw->pw_gid, pw->pw_gid) == 0 &&
           setresuid(pw->pw_uid, pw->pw_uid, pw->pw_uid) == 0;
}

class Peers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secpeer::prepareDaemon(&port_));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/C/Users /usr/QZ/security/C/Groups /usr/QZ/security/C/Domains && "
                         "install -d -m 1733 /usr/QZ/security/cache && install -d -m 0750 /usr/QZ/security/audit && "
                         "chmod 0755 /usr/QZ/security"),
                  0);
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeUser({"alice", "alice-pw", {"ops"}}));
        ASSERT_TRUE(secpeer::writeUser({"bob", "bob-pw", {"ops"}}));
        chmod("/usr/QZ/sockets", 0755);
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }
    void start(const std::string& conf) {
        qztest::writeFile(kConf, conf, 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
        // Listening, told without connecting: a probe gone by its accept
        // would be a gone peer itself.
        ASSERT_TRUE(qztest::eventually([&] { return !qztest::listeningAddresses(port_).empty(); }, 20000));
    }

    // The log-on program's whole path in a process of its own: the
    // password's key becomes the credential, the context is made, the login
    // is asked. 0, or what the log-on answered.
    static int logOn(const char* loginAndGroup, const char* password) {
        return secpeer::inClient([&] {
            if (zrs_isSecOn() != ZRS_SEC_ON) return 100;
            const int rc = authenticate_Zorvane(loginAndGroup, password);
            return rc > 99 ? 99 : rc;
        });
    }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// ---- log-on failures ----------------------------------------------------------------------------

TEST_F(Peers, WrongPasswordsAtTheRealLogOnLockTheUserAndAreEachAudited) {
    start("SECURITY_LEVEL_FLAG = ON\nLOGIN_RETRY_LIMIT = 3\nAUDITLOG_MASK = LOGIN\n");
    // Each wrong password fails where the context is made.
    for (int attempt = 0; attempt < 4; ++attempt) EXPECT_NE(logOn("bob,ops", "wrong-pw"), 0) << attempt;
    // Past the limit the right password is refused too.
    EXPECT_EQ(logOn("bob,ops", "bob-pw"), 37);
    // Another user is not locked.
    EXPECT_EQ(logOn("alice,ops", "alice-pw"), 0);
    // Four wrong passwords and the refused right one (a failed exchange is
    // known once its connection has closed); one success.
    EXPECT_TRUE(qztest::eventually([] { return occurrences(qztest::readFile(kAudit), "Login Failed.") >= 5; }, 10000));
    const std::string audit = qztest::readFile(kAudit);
    EXPECT_EQ(occurrences(audit, "Login Failed."), 5u) << audit;
    EXPECT_EQ(occurrences(audit, "Login Succeeded."), 1u) << audit;
    EXPECT_NE(audit.find("bob"), std::string::npos) << audit;
}

TEST_F(Peers, TheCurrentSessionSurvivesWrongPasswordsAndARepeatedLogOnIsNoFailure) {
    start("SECURITY_LEVEL_FLAG = ON\nLOGIN_RETRY_LIMIT = 2\nAUDITLOG_MASK = LOGIN\n");
    ASSERT_EQ(logOn("alice,ops", "alice-pw"), 0);
    // The same user again with the right password: what was asked for.
    EXPECT_EQ(logOn("alice,ops", "alice-pw"), 0);
    EXPECT_EQ(occurrences(qztest::readFile(kAudit), "Login Failed."), 0u) << qztest::readFile(kAudit);
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_NE(logOn("alice,ops", "wrong-pw"), 0) << attempt;
    EXPECT_TRUE(qztest::eventually([] { return occurrences(qztest::readFile(kAudit), "Login Failed.") >= 3; }, 10000));
    EXPECT_EQ(occurrences(qztest::readFile(kAudit), "Login Failed."), 3u) << qztest::readFile(kAudit);
    // Another process of the session still makes its context with the
    // user's credential and is still bound to the session, as the daemon
    // answers it.
    EXPECT_EQ(secpeer::inSession([] { return zrs_joinSession(); }), 0);
}

// ---- what a loopback peer may claim -----------------------------------------------------------------

// A user of this station is the same user over loopback TCP as on the
// station's socket: daemon logs alice on naming nobody's account and this
// station, and is recorded as itself; nobody then logs bob on from its own
// account, which names no session yet.
TEST_F(Peers, ALoopbackPeerIsTheUserThatOwnsItsSocketWhateverItClaims) {
    start("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = LOGIN\n");
    const std::string here = zrsd_stationName();
    const std::string claimed = std::string("alice") + '\0' + "ops" + '\0' + "nobody" + '\0' + here + '\0' +
                                secpeer::passkeyOf("alice-pw");
    const int rc = secpeer::inClient([&] {
        if (!become("daemon")) return 10;
        secpeer::seedCache("alice@SEKVO", secpeer::passkeyOf("alice-pw"), ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        secInfo* sec = nullptr;
        if (zrs_open_server_connection("127.0.0.1", sec) != 0) return 11;
        _sec = sec;
        if (zrs_do_gss_init() != 0) return 12;
        return secpeer::firstField(secpeer::exchange(ZRS_MSG_SEC_USER_LOGIN, claimed, 1)) == "0" ? 0 : 13;
    });
    ASSERT_EQ(rc, 0) << qztest::readFile(secpeer::kDaemonErr);
    const std::string audit = qztest::readFile(kAudit);
    EXPECT_NE(audit.find("daemon@" + here), std::string::npos) << audit;
    EXPECT_EQ(audit.find("nobody@"), std::string::npos) << audit;

    // nobody's log-on is not "already logged in from this host id" (34).
    EXPECT_EQ(secpeer::inClient([] {
                  if (!become("nobody")) return 10;
                  if (zrs_isSecOn() != ZRS_SEC_ON) return 11;
                  const int status = authenticate_Zorvane("bob,ops", "bob-pw");
                  return status > 99 ? 99 : status;
              }),
              0)
        << qztest::readFile(secpeer::kDaemonErr);
    EXPECT_NE(qztest::readFile(kAudit).find("nobody@" + here), std::string::npos) << qztest::readFile(kAudit);
}

// A request framed as the channel sends it over TCP.
std::string framed(_APiMsg& request) {
    std::vector<char> wire;
    request.encodeWire(wire);
    const uint32_t word = htonl(uint32_t(wire.size()));
    return std::string(reinterpret_cast<const char*>(&word), 4) + std::string(wire.begin(), wire.end());
}

// The security level asked over loopback TCP.
std::string levelRequest() {
    _APiMsg level(ZRS_MSG_SEC_ON);
    level.setParameter("somehost");
    level.setParameter("someone");
    return framed(level);
}

// nobody asks over loopback TCP and closes before zrsecd has accepted: its
// socket is then an orphan the kernel tells as root's, yet the connection is
// refused at accept as any loopback peer's whose user cannot be told, and
// nothing it sent is read, while root's after it is answered.
TEST_F(Peers, APeerGoneBeforeItsAcceptIsRefused) {
    start("SECURITY_LEVEL_FLAG = ON\n");
    const std::string request = levelRequest();
    // The level asked without the names it comes with: read, it would be
    // refused with a line of the daemon's (started verbose).
    _APiMsg bare(ZRS_MSG_SEC_ON);
    ASSERT_EQ(0, qztest::sendAndGoWhileHeld(pid_, port_, framed(bare), {}, "127.0.0.7"));
    const int fd = qztest::connectLoopback(port_);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ssize_t(request.size()), send(fd, request.data(), request.size(), MSG_NOSIGNAL));
    pollfd p{fd, POLLIN, 0};
    char b[QZW_MSG_HEADER_SIZE];
    EXPECT_TRUE(poll(&p, 1, 20000) == 1 && recv(fd, b, sizeof b, MSG_WAITALL) == ssize_t(sizeof b))
        << qztest::readFile(secpeer::kDaemonErr);
    close(fd);
    const std::string err = qztest::readFile(secpeer::kDaemonErr);
    const std::regex refused("127\\.0\\.0\\.7 port [0-9]+: a local peer whose user cannot be told; refused");
    EXPECT_TRUE(std::regex_search(err, refused)) << err;
    EXPECT_EQ(std::string::npos, err.find("Invalid APiMsg")) << err;
}

// ---- refusals of peers without a context -----------------------------------------------------------

size_t lineCount(const std::string& text) { return occurrences(text, "\n"); }

// nobody, who holds no context, has 1,000 administration requests refused on
// the station's socket and 1,000 over loopback TCP. The trail gains the
// first refusal and, as the daemon ends, the count of the others; the TCP
// ones are refused before anything is written. The daemon answers root
// throughout.
TEST_F(Peers, AThousandRefusalsOfNobodyAddAFewRecords) {
    start("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = LOGIN, CONFIG\n");
    ASSERT_EQ(logOn("alice,ops", "alice-pw"), 0);
    const std::string before = qztest::readFile(kAudit);
    const uint16_t port = port_;
    for (bool overTcp : {false, true}) {
        SCOPED_TRACE(overTcp ? "loopback TCP" : "the station's socket");
        EXPECT_EQ(secpeer::inClient([&] {
                      if (!become("nobody")) return -10;
                      secInfo conn;
                      if (!(overTcp ? conn.ch.call("127.0.0.1", htons(port)) : conn.ch.call(ZRS_SEC_SOCKET))) return -11;
                      return secpeer::refusedAdministration(conn, 1000);
                  }),
                  0)
            << qztest::readFile(secpeer::kDaemonErr);
    }
    // Root's account holds alice's session: bob's log-on is answered, and
    // refused.
    EXPECT_EQ(logOn("bob,ops", "bob-pw"), 34);
    secpeer::stopZrsecd(pid_);
    pid_ = -1;
    const std::string after = qztest::readFile(kAudit);
    ASSERT_EQ(after.compare(0, before.size(), before), 0);
    const std::string added = after.substr(before.size());
    // The first refusal, bob's log-on, and the count.
    const std::string shown = added.substr(0, 800);
    EXPECT_EQ(lineCount(added), 3u) << shown;
    EXPECT_EQ(occurrences(added, "Profile list of user : status 36."), 1u) << shown;
    EXPECT_EQ(occurrences(added, "999 more requests of peers without a security context refused since "), 1u)
        << shown;
}

// While refusals go on, each interval ends with its count in the trail.
TEST_F(Peers, TheCountOfRefusalsIsWrittenAsItsIntervalEnds) {
    // Long enough that the three refusals fall into one interval.
    setenv("ZRSECD_REFUSAL_INTERVAL", "3", 1);
    start("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = CONFIG\n");
    unsetenv("ZRSECD_REFUSAL_INTERVAL");
    EXPECT_EQ(secpeer::inClient([] {
                  if (!become("nobody")) return -10;
                  secInfo conn;
                  if (!conn.ch.call(ZRS_SEC_SOCKET)) return -11;
                  return secpeer::refusedAdministration(conn, 3);
              }),
              0);
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::readFile(kAudit).find("refused since ") != std::string::npos; }, 20000))
        << qztest::readFile(kAudit);
    const std::string audit = qztest::readFile(kAudit);
    EXPECT_EQ(occurrences(audit, "2 more requests of peers without a security context refused since "), 1u) << audit;
    EXPECT_EQ(lineCount(audit), 2u) << audit;
}

TEST_F(Peers, APeerWithoutAContextLearnsOnlyTheLevelUnlessRootOrOfQzHere) {
    start("SECURITY_LEVEL_FLAG = ON\nLOGIN_RETRY_LIMIT = 7\nAUDITLOG_MASK = LOGIN\nPROMPT_FOR_LOGIN = NO\n");
    // nobody is of qz (as the group file says, and in its process's groups);
    // daemon is not.
    const gid_t qzGid = 4711;
    ASSERT_TRUE(qztest::overlayGroup("qz", qzGid, "nobody"));
    struct Answer {
        int level = -1, mask = 0, prompt = 0, limit = 0;
        long started = 0;
        std::string logname, altdir;
    };
    // 2301 asked from a process of its own, as the account (null: root);
    // the answer comes back over a pipe, one field a line.
    const uint16_t port = port_;
    auto ask = [port](bool overTcp, const char* account, gid_t extraGroup, Answer& a) {
        int fds[2];
        if (pipe(fds) != 0) return -1;
        const int rc = secpeer::inClient([&] {
            if (account && !become(account, extraGroup)) return 10;
            _MsgChannel ch;
            if (!(overTcp ? ch.call("127.0.0.1", htons(port)) : ch.call(ZRS_SEC_SOCKET))) return 11;
            _APiMsg m(ZRS_MSG_SEC_ON);
            m.setParameter("somehost");
            m.setParameter("someone");
            if (m.send(&ch) < 0 || ch.waitForData(10000) <= 0) return 12;
            _APiMsg r;
            const char* logname = nullptr;
            const char* altdir = nullptr;
            if (r.receive(&ch) < 0 || r.getFirstParameter(a.level) < 0 || r.getNextParameter(a.started) < 0 ||
                r.getNextParameter(a.mask) < 0 || r.getNextParameter(a.prompt) < 0 || r.getNextParameter(a.limit) < 0 ||
                r.getNextParameter(logname) < 0 || r.getNextParameter(altdir) < 0)
                return 13;
            const std::string t = std::to_string(a.level) + "\n" + std::to_string(a.started) + "\n" +
                                  std::to_string(a.mask) + "\n" + std::to_string(a.prompt) + "\n" +
                                  std::to_string(a.limit) + "\n" + (logname ? logname : "") + "\n" +
                                  (altdir ? altdir : "") + "\n";
            return write(fds[1], t.data(), t.size()) == ssize_t(t.size()) ? 0 : 14;
        });
        close(fds[1]);
        std::string text;
        char buf[512];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
        close(fds[0]);
        std::istringstream in(text);
        std::string line;
        for (int field = 0; std::getline(in, line); ++field) {
            if (field == 0) a.level = atoi(line.c_str());
            if (field == 1) a.started = atol(line.c_str());
            if (field == 2) a.mask = atoi(line.c_str());
            if (field == 3) a.prompt = atoi(line.c_str());
            if (field == 4) a.limit = atoi(line.c_str());
            if (field == 5) a.logname = line;
            if (field == 6) a.altdir = line;
        }
        return rc;
    };
    struct Case {
        const char* who;
        bool overTcp;
        const char* account;
        gid_t extraGroup;
        bool settings;
    } cases[] = {
        {"root on the socket", false, nullptr, gid_t(-1), true},
        {"a member of qz on the socket", false, "nobody", qzGid, true},
        {"another user on the socket", false, "daemon", gid_t(-1), false},
        {"root over loopback TCP", true, nullptr, gid_t(-1), true},
        {"a member of qz over loopback TCP", true, "nobody", qzGid, true},
        {"another user over loopback TCP", true, "daemon", gid_t(-1), false},
    };
    long started = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        Answer a;
        ASSERT_EQ(ask(c.overTcp, c.account, c.extraGroup, a), 0) << qztest::readFile(secpeer::kDaemonErr);
        EXPECT_EQ(a.level, ZRS_SEC_ON);
        if (!started) started = a.started;
        EXPECT_EQ(a.started, started);
        if (c.settings) {
            EXPECT_EQ(a.mask, AUDIT_LOGIN);
            EXPECT_EQ(a.prompt, 0);
            EXPECT_EQ(a.limit, 7);
            EXPECT_FALSE(a.logname.empty());
        } else {
            // What another user of the station gets: fields that say
            // nothing, but for the limit its own log-ons are under.
            EXPECT_EQ(a.mask, -1);
            EXPECT_EQ(a.prompt, 1);
            EXPECT_EQ(a.limit, 7);
            EXPECT_EQ(a.logname, "");
            EXPECT_EQ(a.altdir, "");
        }
    }
}

// ---- forced log-off ------------------------------------------------------------------------------------

// bob's session is nobody's on this station. Two of its processes: one on
// the station's socket (the kernel names it) and one over loopback TCP, which
// names its own process id. The administrator's forced log-off ends the
// first and never signals the second.
TEST_F(Peers, AForcedLogOffSignalsOnlyProcessesTheKernelNamed) {
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    // The station's name is one of its loopback addresses, so that a loopback
    // peer naming it is taken for this station.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", std::string("127.0.0.1 localhost\n127.0.1.1 ") + name + "\n"));
    ASSERT_TRUE(secpeer::writeGroup("secadmin"));
    ASSERT_TRUE(secpeer::writeDomain("secadmin", "zrsec_admin", {{"zrsec_admin", "x"}}));
    ASSERT_TRUE(secpeer::writeUser({"alice", "alice-pw", {"ops", "secadmin"}}));
    start("SECURITY_LEVEL_FLAG = ON\n");
    const std::string here = zrsd_stationName();

    // Each process of bob's writes its pid to ready once it is bound.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    auto bobsProcess = [&](bool overTcp) {
        fflush(stdout);
        fflush(stderr);
        const pid_t pid = fork();
        if (pid != 0) return pid;
        close(ready[0]);
        if (!become("nobody")) _exit(10);
        secpeer::seedCache("bob@SEKVO", secpeer::passkeyOf("bob-pw"), ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        static ZRSLogInfo record;
        record = secpeer::sessionRecord("bob", "ops", "nobody", here.c_str());
        snprintf(record.servername, sizeof record.servername, "%s", here.c_str());
        if (overTcp) {
            secInfo* sec = nullptr;
            if (zrs_open_server_connection("127.0.0.1", sec) != 0) _exit(11);
            _sec = sec;
            if (zrs_do_gss_init() != 0) _exit(12);
            const std::string login = std::string("bob") + '\0' + "ops" + '\0' + "nobody" + '\0' + here + '\0' +
                                      secpeer::passkeyOf("bob-pw");
            const std::string answer = secpeer::exchange(ZRS_MSG_SEC_USER_LOGIN, login, 1);
            if (secpeer::firstField(answer) != "0") _exit(13);
            // The daemon's start time, which the cache must carry to be kept.
            record.sync_val = static_cast<int32_t>(atol(answer.c_str() + answer.find('\0') + 1));
            sec_loginfo = &record;
            if (zrs_update_Cache(sec_loginfo) != 0) _exit(14);
            if (zrs_processConnect() != 0) _exit(15);
        } else {
            if (zrs_isSecOn() != ZRS_SEC_ON) _exit(16);
            sec_loginfo = &record;
            if (zrs_initSecContext() != 0) _exit(17);
        }
        const pid_t self = getpid();
        if (write(ready[1], &self, sizeof self) != static_cast<ssize_t>(sizeof self)) _exit(18);
        for (;;) pause();
    };
    const pid_t remote = bobsProcess(true);
    ASSERT_GT(remote, 0);
    pid_t got = 0;
    ASSERT_EQ(read(ready[0], &got, sizeof got), static_cast<ssize_t>(sizeof got)) << qztest::readFile(secpeer::kDaemonErr);
    const pid_t local = bobsProcess(false);
    ASSERT_GT(local, 0);
    ASSERT_EQ(read(ready[0], &got, sizeof got), static_cast<ssize_t>(sizeof got)) << qztest::readFile(secpeer::kDaemonErr);
    close(ready[0]);
    close(ready[1]);

    const int rc = secpeer::inClient([&] {
        if (zrs_isSecOn() != ZRS_SEC_ON || authenticate_Zorvane("alice,secadmin", "alice-pw") != 0) return 1;
        return zrs_AdminForceUser("bob", "nobody", here.c_str());
    });
    EXPECT_EQ(rc, 0) << qztest::readFile(secpeer::kDaemonErr);
    int status = 0;
    ASSERT_TRUE(qztest::eventually([&] { return waitpid(local, &status, WNOHANG) == local; }, 10000))
        << "the verified process was not ended";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(waitpid(remote, &status, WNOHANG), 0) << "a process that named itself was signalled";
    kill(remote, SIGKILL);
    waitpid(remote, &status, 0);
}

// ---- a member of the security group -------------------------------------------------------------------

// The profiles as the library's writers leave them, the keys as the
// daemon's start leaves them.
TEST_F(Peers, AMemberOfTheSecurityGroupReadsNoPasskeyAndCannotLogOnAsAnother) {
    const gid_t qzGid = 4711;
    ASSERT_TRUE(qztest::overlayGroup("qz", qzGid));
    start("SECURITY_LEVEL_FLAG = ON\n");
    const int rc = secpeer::inClient([qzGid] {
        if (!become("nobody", qzGid)) return 1;
        for (const char* path : {"/usr/QZ/security/C/Users/alice", "/usr/QZ/security/C/Groups/ops",
                                 "/usr/QZ/security/Daemons/zrsecd", "/usr/QZ/security/conf/zrsecd.seed"}) {
            FILE* f = fopen(path, "r");
            if (f) {
                fclose(f);
                fprintf(stderr, "readable: %s\n", path);
                return 2;
            }
        }
        // Without alice's password the engine makes no context for her.
        if (zrs_isSecOn() != ZRS_SEC_ON) return 3;
        return authenticate_Zorvane("alice,ops", "guessed") != 0 ? 0 : 4;
    });
    EXPECT_EQ(rc, 0);
}

TEST_F(Peers, NobodyLogsOnWithItsOwnAccount) {
    start("SECURITY_LEVEL_FLAG = ON\n");
    const int rc = secpeer::inClient([] {
        if (!become("nobody")) return 1;
        if (zrs_isSecOn() != ZRS_SEC_ON) return 2;
        if (authenticate_Zorvane("alice,ops", "alice-pw") != 0) return 3;
        // The session is nobody's account on this station.
        if (!sec_loginfo || strcmp(sec_loginfo->client_id, "nobody") != 0) return 4;
        return zrs_processConnect() == 0 ? 0 : 5;
    });
    EXPECT_EQ(rc, 0) << qztest::readFile(secpeer::kDaemonErr);
}

}  // namespace
