// Two stations, each with its own network and its own /usr/QZ: the test's
// namespace is the security server, a qztest::Station is the other one,
// joined by a veth link. Both daemons bind the well-known port 1663.
//  - Distribution: the server's zrsecd, configured as a distribution server,
//    copies its files to the zrsecd of the other station, which takes them
//    only from its configured peer and only inside each kind's directory.
//  - A client station "clientst": zrsecltd and a user's process run there,
//    naming the server through ZRSERVER and a hosts entry; the administrator's forced
//    log-off on the server ends the process on the client station.
//  - The server's TCP service: only for the stations it lists, and what a
//    remote host without a context has refused writes nothing in the trail.
//  - A client station whose client daemon takes the connection and then says
//    nothing (a scripted listener holds its port): while the administrator's
//    message or forced log-off waits there, a real log-on, authorization and
//    log-off on the server are answered; the administrator gets the time-out
//    status when the daemon's wait is over.
#include <gtest/gtest.h>

#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "station.h"
#include "zrsauth.h"
#include "zrsdaemon.h"
#include "zrstransport.h"
#include "require.h"

namespace {

const uint16_t kSecPort = 1663;
const uint16_t kCltPort = 1667;
using secpeer::kDaemonErr;
const char* kClientdErr = "/tmp/zrsecltd.err";
const char* kAdminPassword = "Adm1nPassw0rd";
const char* kAlicePassword = "alice-pw";
const std::string kSecurity = "/usr/QZ/security";
const std::string kUsers = kSecurity + "/C/Users";
const std::string kDomains = kSecurity + "/C/Domains";
const uid_t kNobody = 65534;
const char* kBobPassword = "bob-pw";
// The daemon's wait for each message of a client daemon, in seconds: well
// over the real work's 3-second waits.
const char* kClientdTimeout = "8";
// The daemon's time-out status.
const int kTimedOut = 75;

std::string hostName() {
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

std::string nobodyName() {
    struct passwd* pw = getpwuid(kNobody);
    return pw ? pw->pw_name : "nobody";
}

// Waits at most ms for a byte on fd: true when one came.
bool byteWithin(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    return poll(&p, 1, ms) == 1 && read(fd, &c, 1) == 1;
}

// One sealed request on the process's connection; the answer's fields joined
// by '|', or "status N".
std::string ask(int type, const std::string& payload, int conf = 0) {
    return secpeer::joinedFields(secpeer::exchange(type, payload, conf));
}

std::string prepare(int mask) {
    std::string p = std::to_string(mask) + '\0' + "secadm" + '\0' + "root" + '\0' + "srv" + '\0';
    p.resize(32664, '\0');
    return p;
}

std::string fileRequest(int kind, const std::string& path, const std::string& bytes) {
    return std::to_string(kind) + path + '\0' + bytes;
}

class TwoStations : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        station_ = secpeer::serverAndClientStation(kSecPort, kCltPort, &why);
        QZTEST_REQUIRE(station_ != nullptr, "a second station", why);
    }

    void TearDown() override {
        for (pid_t* p : {&user_, &listener_, &admin_})
            if (*p > 0) {
                kill(*p, SIGKILL);
                waitpid(*p, nullptr, 0);
            }
        for (int fd : {accepted_, answered_})
            if (fd >= 0) close(fd);
        for (pid_t* p : {&clientd_, &target_, &server_})
            if (*p > 0) qztest::stopProgram(*p);
        if (station_ && station_->ok()) {
            EXPECT_TRUE(secpeer::noSanitizerReport(qztest::readFile(kDaemonErr)));
            EXPECT_TRUE(secpeer::noSanitizerReport(station_->readFile(kDaemonErr)));
            EXPECT_TRUE(secpeer::noSanitizerReport(station_->readFile(kClientdErr)));
        }
    }

    // zrsecinit's administrator on the test's station (there = false) or the other.
    void install(bool there) {
        const std::vector<std::string> init = {qztest::binPath("zrsecinit"), "-u", "secadm", "-g", "secadm", "-p",
                                               "/tmp/admin.pw"};
        if (there) {
            station_->writeFile("/tmp/admin.pw", std::string(kAdminPassword) + "\n", 0600);
            auto r = station_->run(init);
            ASSERT_EQ(r.exitCode(), 0) << r.out << r.err;
        } else {
            qztest::writeFile("/tmp/admin.pw", std::string(kAdminPassword) + "\n", 0600);
            auto r = qztest::runProgram(init);
            ASSERT_EQ(r.exitCode(), 0) << r.out << r.err;
        }
    }

    void startServer(const std::string& conf) {
        qztest::writeFile(kSecurity + "/conf/sec.conf", conf, 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&server_));
        ASSERT_TRUE(qztest::waitForTcpAddress("10.99.1.1", kSecPort, 20000)) << qztest::readFile(kDaemonErr);
    }

    void startTarget(const std::string& conf) {
        station_->writeFile(kSecurity + "/conf/sec.conf", conf, 0644);
        target_ = station_->start(
            {"/bin/sh", "-c", "exec " + qztest::binPath("zrsecd") + " -V 2>" + std::string(kDaemonErr)});
        ASSERT_GT(target_, 0);
        ASSERT_TRUE(qztest::waitForTcpAddress(station_->address(), kSecPort, 20000))
            << station_->readFile(kDaemonErr);
    }

    static int asAdmin(const std::function<int()>& body) {
        return secpeer::inClient([&] {
            if (zrs_isSecOn() != ZRS_SEC_ON) return 101;
            if (authenticate_Zorvane("secadm,secadm", kAdminPassword) != 0) return 102;
            const int rc = body();
            if (zrs_userLogout(nullptr) != 0) return 103;
            return rc;
        });
    }

    // The station's "client daemon": takes every connection, keeps it and
    // says nothing; a byte on accepted_ for each connection taken.
    void startSilentListener() {
        int ready[2], taken[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(taken), 0);
        fflush(stdout);
        fflush(stderr);
        listener_ = fork();
        ASSERT_GE(listener_, 0);
        if (listener_ == 0) {
            close(ready[0]);
            close(taken[0]);
            if (!station_->join()) _exit(9);
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            const int on = 1;
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(kCltPort);
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 16) != 0) _exit(10);
            if (write(ready[1], "r", 1) != 1) _exit(11);
            std::vector<int> held;
            for (;;) {
                const int c = accept(fd, nullptr, nullptr);
                if (c < 0) continue;
                held.push_back(c);
                if (write(taken[1], "a", 1) != 1) _exit(12);
            }
        }
        close(ready[1]);
        close(taken[1]);
        accepted_ = taken[0];
        const bool up = byteWithin(ready[0], 20000);
        close(ready[0]);
        ASSERT_TRUE(up) << "the silent listener did not start";
    }

    // alice logs on at the client station as the operating-system user nobody.
    void aliceLogsOnThere() {
        user_ = secpeer::stayLoggedInAtStation(*station_, hostName(), kNobody, "clientst:7.0", "alice,users",
                                               kAlicePassword);
        ASSERT_GT(user_, 0) << "alice did not log on at the client station: " << qztest::readFile(kDaemonErr);
    }

    // The administrator's request in a process of its own; its exit status
    // is the request's status, and a byte on answered_ tells the moment the
    // answer came.
    void administratorAsks(const std::function<int()>& request) {
        int answered[2];
        ASSERT_EQ(pipe(answered), 0);
        fflush(stdout);
        fflush(stderr);
        admin_ = fork();
        ASSERT_GE(admin_, 0);
        if (admin_ == 0) {
            close(answered[0]);
            _exit(secpeer::inClient([&] {
                if (zrs_isSecOn() != ZRS_SEC_ON) return 101;
                if (authenticate_Zorvane("secadm,secadm", kAdminPassword) != 0) return 102;
                const int rc = request();
                if (write(answered[1], "a", 1) != 1) return 103;
                zrs_userLogout(nullptr);
                return rc;
            }));
        }
        close(answered[1]);
        if (answered_ >= 0) close(answered_);
        answered_ = answered[0];
    }

    int administratorsStatus() {
        int status = -1;
        if (waitpid(admin_, &status, 0) != admin_) return -1;
        admin_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A log-on, an authorization and a log-off of bob from a process of the
    // operating-system user nobody (root's login cache is the
    // administrator's), each answer awaited for 3 seconds at most: 0, or the
    // step that failed.
    static int realWork() {
        return secpeer::inClient([] {
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0)
                return 90;
            zrs_setReplyTimeout(3);
            if (zrs_isSecOn() != ZRS_SEC_ON) return 1;
            if (authenticate_Zorvane("bob,users", kBobPassword) != 0) return 2;
            int authorized = -1, status = -1;
            zrs_isClientAuthorized("viewer", "x", &authorized, &status);
            if (status != 0 || authorized != 1) return 3;
            return zrs_userLogout(nullptr) == 0 ? 0 : 4;
        });
    }

    // Work done by a process of the other station (its network): the
    // work's result, 9 when the process could not join the station, -1
    // when it did not end by itself.
    int onTheStation(const std::function<int()>& work) {
        fflush(stdout);
        fflush(stderr);
        const pid_t peer = fork();
        if (peer < 0) return -1;
        if (peer == 0) _exit(station_->join() ? work() : 9);
        int status = -1;
        if (waitpid(peer, &status, 0) != peer || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    // The security level asked of the server from a process on the other
    // station: 0 when it answered, 10 when no connection was made, 11 when
    // the connection gave no answer.
    int levelFromTheStation() {
        return onTheStation([&] {
            _MsgChannel ch;
            if (!ch.call("10.99.1.1", htons(kSecPort))) return 10;
            _APiMsg m(ZRS_MSG_SEC_ON);
            m.setParameter("clientst");
            m.setParameter("root");
            _APiMsg r;
            int level = 0;
            if (m.send(&ch) < 0 || ch.waitForData(10000) <= 0 || r.receive(&ch) < 0 || r.getFirstParameter(level) < 0)
                return 11;
            return level == ZRS_SEC_ON ? 0 : 12;
        });
    }

    std::unique_ptr<qztest::Station> station_;
    pid_t server_ = -1, target_ = -1, clientd_ = -1, user_ = -1, listener_ = -1, admin_ = -1;
    int accepted_ = -1, answered_ = -1;
};

// ---- distribution between the two stations' daemons -------------------------------------------

TEST_F(TwoStations, DistributionLeavesBackupsOnTheTarget) {
    install(false);
    ASSERT_TRUE(secpeer::writeUser({"alice", kAlicePassword, {"users"}}));
    ASSERT_TRUE(secpeer::writeGroup("users"));
    ASSERT_EQ(system(("mkdir -p " + kDomains + "/registration").c_str()), 0);
    qztest::writeFile(kDomains + "/registration/secadm", "registration of secadm\n", 0664);
    install(true);
    // The target's own files, which the distribution replaces and keeps in its backup.
    station_->writeFile(kUsers + "/alice", "the target's old alice\n", 0660);
    ASSERT_EQ(station_->run({"/bin/mkdir", "-p", kDomains + "/registration"}).exitCode(), 0);
    station_->writeFile(kDomains + "/registration/secadm", "old registration\n", 0664);
    station_->writeFile(kSecurity + "/conf/distrib.peers", "# the distribution server\n10.99.1.1 zrsecd\n", 0644);
    startTarget("SECURITY_LEVEL_FLAG = ON\n");
    startServer("SECURITY_LEVEL_FLAG = ON\nZRCC_DISTRIBUTION_FLAG = YES\n");

    const std::string target = station_->address();
    EXPECT_EQ(asAdmin([&] {
                  int mask = 0;
                  const int rc = zrs_AdminDistributeFiles(target.c_str(), 2 | 4 | 8, &mask);
                  return rc ? rc : mask == (2 | 4 | 8) ? 0 : 200;
              }),
              0)
        << qztest::readFile(kDaemonErr) << station_->readFile(kDaemonErr);

    // The server's files arrived, with their writers' modes.
    EXPECT_EQ(station_->readFile(kUsers + "/alice"), qztest::readFile(kUsers + "/alice"));
    EXPECT_EQ(station_->readFile(kSecurity + "/C/Groups/users"), qztest::readFile(kSecurity + "/C/Groups/users"));
    struct stat st;
    ASSERT_EQ(lstat(station_->path(kUsers + "/alice").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The target's earlier alice is in the backup named in its configuration.
    std::string ext = station_->readFile(kSecurity + "/conf/distrib.backup");
    ASSERT_FALSE(ext.empty());
    if (ext.back() == '\n') ext.pop_back();
    EXPECT_EQ(station_->readFile(kUsers + "." + ext + "/alice"), "the target's old alice\n");
    EXPECT_EQ(station_->readFile(kDomains + "/registration/secadm"), "registration of secadm\n");
    EXPECT_EQ(station_->readFile(kDomains + "." + ext + "/secadm"), "old registration\n");
    // The server's own alice is untouched.
    EXPECT_NE(qztest::readFile(kUsers + "/alice"), "the target's old alice\n");
}

// The target, asked straight by a client holding the service's credential
// from the peer's address, as the distribution server does: a file outside
// its kind's directory is refused and nothing outside is written; the same
// principal from an address not configured is refused.
TEST_F(TwoStations, TargetRefusesPathsOutsideTheKind) {
    install(false);
    install(true);
    station_->writeFile(kSecurity + "/conf/distrib.peers", "10.99.1.1 zrsecd\n", 0644);
    startTarget("SECURITY_LEVEL_FLAG = ON\n");
    // The server's daemon installs the service's key, which the client uses.
    startServer("SECURITY_LEVEL_FLAG = ON\nZRCC_DISTRIBUTION_FLAG = YES\n");
    const std::string groups = station_->readFile(kSecurity + "/C/Groups/secadm");
    ASSERT_FALSE(groups.empty());

    const std::string target = station_->address();
    // A connection to the target with the service's credential and a context.
    auto asPeer = [&](const std::function<int()>& body) { return secpeer::asDaemonClient(target, true, body); };
    const int rc = asPeer([&] {
        if (ask(ZRS_MSG_SEC_REQ_DISTRIBUTION, prepare(2)) != "0") return 104;
        struct Case {
            std::string path;
            const char* status;
        } cases[] = {
            {kUsers + "/../Groups/secadm", "9"},
            {"/etc/passwd", "9"},
            {kSecurity + "/conf/sec.conf", "9"},
            {kUsers + "/sub/alice", "9"},
            {kUsers + "/erin", "0"},
        };
        for (const Case& c : cases) {
            const std::string got =
                ask(ZRS_MSG_SEC_DISTRIBUTE_FILES, fileRequest(2, c.path, "new " + c.path + "\n"), 1);
            if (got != c.status) {
                fprintf(stderr, "%s: %s\n", c.path.c_str(), got.c_str());
                return 105;
            }
        }
        return 0;
    });
    EXPECT_EQ(rc, 0) << station_->readFile(kDaemonErr);
    EXPECT_EQ(station_->readFile(kSecurity + "/C/Groups/secadm"), groups);
    EXPECT_EQ(station_->readFile("/etc/passwd").find("new /etc/passwd"), std::string::npos);
    EXPECT_EQ(station_->readFile(kUsers + "/erin"), "new " + kUsers + "/erin\n");

    // The right principal from an address the target does not list gets nothing prepared.
    station_->writeFile(kSecurity + "/conf/distrib.peers", "10.99.1.3 zrsecd\n", 0644);
    EXPECT_EQ(asPeer([] { return ask(ZRS_MSG_SEC_REQ_DISTRIBUTION, prepare(2)) == "19" ? 0 : 1; }), 0);
}

// ---- a client station ------------------------------------------------------------------------

// A process on the other station logs alice on naming the server itself as
// its host, and then root's account: the first session is recorded at the
// station's real address, the second refused.
TEST_F(TwoStations, AClientStationsClaimsOfHostAndRootAreNotBelieved) {
    install(false);
    ASSERT_TRUE(secpeer::writeUser({"alice", kAlicePassword, {"users"}}));
    ASSERT_TRUE(secpeer::writeGroup("users"));
    ASSERT_EQ(system("install -d -m 0750 /usr/QZ/security/audit"), 0);
    startServer("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = LOGIN\n");
    const std::string server = hostName();
    const int status = onTheStation([&] {
        secpeer::seedCache("alice@SEKVO", secpeer::passkeyOf(kAlicePassword), ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        secInfo* sec = nullptr;
        if (zrs_open_server_connection("10.99.1.1", sec) != 0) return 10;
        _sec = sec;
        if (zrs_do_gss_init() != 0) return 11;
        auto login = [&](const char* account) {
            return ask(ZRS_MSG_SEC_USER_LOGIN, std::string("alice") + '\0' + "users" + '\0' + account + '\0' + server +
                                                   '\0' + secpeer::passkeyOf(kAlicePassword),
                       1);
        };
        if (login("root") != "29") return 12;
        if (login("nobody").rfind("0|", 0) != 0) return 13;
        return 0;
    });
    EXPECT_EQ(0, status) << status << qztest::readFile(kDaemonErr);
    const std::string audit = qztest::readFile(ZRS_AUDIT_DEFAULT_LOGNAME);
    EXPECT_NE(audit.find("nobody@" + station_->address()), std::string::npos) << audit;
    EXPECT_NE(audit.find("root@" + station_->address()), std::string::npos) << audit;
    EXPECT_EQ(audit.find("@" + server), std::string::npos) << audit;
}

// Root of another station is nobody this station trusts: without a context
// it learns the level and the start time, and nothing of the settings.
TEST_F(TwoStations, ARemoteRootWithoutAContextLearnsOnlyTheLevel) {
    install(false);
    startServer("SECURITY_LEVEL_FLAG = ON\nLOGIN_RETRY_LIMIT = 7\nAUDITLOG_MASK = LOGIN\nPROMPT_FOR_LOGIN = NO\n");
    const int status = onTheStation([&] {
        _MsgChannel ch;
        if (!ch.call("10.99.1.1", htons(kSecPort))) return 10;
        _APiMsg m(ZRS_MSG_SEC_ON);
        m.setParameter("clientst");
        m.setParameter("root");
        if (m.send(&ch) < 0 || ch.waitForData(10000) <= 0) return 11;
        _APiMsg r;
        int level = 0, mask = 0, prompt = 0, limit = 0;
        long started = 0;
        const char* logname = nullptr;
        const char* altdir = nullptr;
        if (r.receive(&ch) < 0 || r.getFirstParameter(level) < 0 || r.getNextParameter(started) < 0 ||
            r.getNextParameter(mask) < 0 || r.getNextParameter(prompt) < 0 || r.getNextParameter(limit) < 0 ||
            r.getNextParameter(logname) < 0 || r.getNextParameter(altdir) < 0)
            return 12;
        if (level != ZRS_SEC_ON || started <= 0) return 13;
        const bool nothing = mask == -1 && prompt == 1 && limit == 0 && (!logname || !*logname) && (!altdir || !*altdir);
        return nothing ? 0 : 14;
    });
    EXPECT_EQ(0, status) << status << qztest::readFile(kDaemonErr);
}

// The server's TCP service is for the stations it lists: with none it
// listens on loopback alone, a listed station reaches it, and with another
// station listed this one is refused at once. Programs of the server reach
// it in every case.
TEST_F(TwoStations, OnlyListedStationsReachTheService) {
    struct Case {
        const char* what;
        const char* clients;   // null: no file
        bool reaches;
    } cases[] = {
        {"no station listed", nullptr, false},
        {"this station listed", "# the client station\n10.99.1.2\n", true},
        {"another station listed", "10.99.1.3\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.clients)
            qztest::writeFile(ZRS_CLIENT_STATIONS, c.clients, 0644);
        else
            unlink(ZRS_CLIENT_STATIONS);
        qztest::writeFile(kSecurity + "/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\n", 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&server_));
        ASSERT_TRUE(qztest::waitForTcpPort(kSecPort, 20000)) << qztest::readFile(kDaemonErr);
        EXPECT_EQ(levelFromTheStation() == 0, c.reaches) << qztest::readFile(kDaemonErr);
        if (!c.clients) {
            EXPECT_NE(qztest::readFile(kDaemonErr).find("TCP service on 127.0.0.1"), std::string::npos)
                << qztest::readFile(kDaemonErr);
        }
        qztest::stopProgram(server_);
        server_ = -1;
    }
}

// A remote host without a context has 1,000 administration requests refused:
// nothing of them reaches the audit trail, then or when the daemon ends.
TEST_F(TwoStations, AThousandRefusalsOfARemoteHostWriteNothing) {
    ASSERT_EQ(system("install -d -m 0750 /usr/QZ/security/audit"), 0);
    startServer("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = LOGIN, CONFIG\n");
    const int status = onTheStation([&] {
        secInfo conn;
        if (!conn.ch.call("10.99.1.1", htons(kSecPort))) return 91;
        const int failed = secpeer::refusedAdministration(conn, 1000);
        return failed > 89 ? 89 : failed;
    });
    EXPECT_EQ(0, status) << status << qztest::readFile(kDaemonErr);
    // The daemon still answers the station.
    EXPECT_EQ(levelFromTheStation(), 0);
    qztest::stopProgram(server_);
    server_ = -1;
    const std::string trail = qztest::readFile(ZRS_AUDIT_DEFAULT_LOGNAME);
    EXPECT_EQ(trail.size(), 0u) << trail.substr(0, 600);
}

TEST_F(TwoStations, ForcedLogoffReachesTheClientStation) {
    install(false);
    ASSERT_TRUE(secpeer::writeUser({"alice", kAlicePassword, {"users"}}));
    ASSERT_TRUE(secpeer::writeGroup("users"));
    startServer("SECURITY_LEVEL_FLAG = ON\n");
    station_->writeFile(kSecurity + "/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\n", 0644);
    // The client station's daemon, started with the station, as root.
    clientd_ = station_->start(
        {"/bin/sh", "-c", "exec " + qztest::binPath("zrsecltd") + " -B 2>" + std::string(kClientdErr)},
        {"ZRSERVER=" + hostName()});
    ASSERT_GT(clientd_, 0);
    ASSERT_TRUE(qztest::waitForTcpAddress(station_->address(), kCltPort, 20000)) << station_->readFile(kClientdErr);
    ASSERT_TRUE(qztest::eventually([&] { return !station_->readFile("/usr/QZ/pids/zrsecltd_pid").empty(); }, 20000))
        << station_->readFile(kClientdErr);

    aliceLogsOnThere();
    int status = -1;
    // Her login cache is the client station's, not the server's.
    const std::string cache = kSecurity + "/cache/U65534." + hostName();
    EXPECT_FALSE(station_->readFile(cache).empty())
        << station_->run({"/bin/ls", "-la", kSecurity + "/cache"}).out;
    EXPECT_TRUE(qztest::readFile(cache).empty());

    const std::string user = nobodyName();
    EXPECT_EQ(asAdmin([&] { return zrs_AdminForceUser("alice", user.c_str(), "clientst"); }), 0)
        << qztest::readFile(kDaemonErr) << station_->readFile(kClientdErr);
    ASSERT_TRUE(qztest::eventually([&] { return waitpid(user_, &status, WNOHANG) == user_; }, 20000))
        << station_->readFile(kClientdErr);
    user_ = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    // Only the client station's daemon removes the cache there.
    EXPECT_TRUE(station_->readFile(cache).empty());
}

// The client station's daemon is silent: the server does not wait for it
// while it serves others.
TEST_F(TwoStations, AdministratorsRequestsToASilentStationWaitAsideAndTimeOut) {
    install(false);
    ASSERT_TRUE(secpeer::writeUser({"alice", kAlicePassword, {"users"}}));
    ASSERT_TRUE(secpeer::writeUser({"bob", kBobPassword, {"users"}}));
    ASSERT_TRUE(secpeer::writeGroup("users"));
    ASSERT_TRUE(secpeer::writeDomain("users", "tools", {{"viewer", "x"}}));
    station_->writeFile(kSecurity + "/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\n", 0644);
    setenv("ZRSECD_CLIENTD_TIMEOUT", kClientdTimeout, 1);
    startServer("SECURITY_LEVEL_FLAG = ON\n");
    unsetenv("ZRSECD_CLIENTD_TIMEOUT");
    startSilentListener();
    aliceLogsOnThere();
    const std::string user = nobodyName();
    struct Case {
        const char* what;
        std::function<int()> request;
    } cases[] = {
        {"message", [&] { return zrs_AdminMessageUser("alice", user.c_str(), "clientst", "hello"); }},
        {"forced log-off", [&] { return zrs_AdminForceUser("alice", user.c_str(), "clientst"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        administratorAsks(c.request);
        ASSERT_TRUE(byteWithin(accepted_, 20000)) << "the daemon never called the station: "
                                                  << qztest::readFile(kDaemonErr);
        // The station is silent now; the server answers everyone else,
        // while the administrator's request still waits.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(realWork(), 0) << round << qztest::readFile(kDaemonErr);
        EXPECT_FALSE(byteWithin(answered_, 0)) << "the daemon waited for the station before it served others";
        EXPECT_EQ(administratorsStatus(), kTimedOut) << qztest::readFile(kDaemonErr);
    }
    // A daemon restarted while a conversation waits serves again at once:
    // the conversation holds none of its sockets.
    administratorAsks(cases[1].request);
    ASSERT_TRUE(byteWithin(accepted_, 20000));
    qztest::stopProgram(server_);
    server_ = -1;
    startServer("SECURITY_LEVEL_FLAG = ON\n");
    EXPECT_EQ(realWork(), 0) << qztest::readFile(kDaemonErr);
    EXPECT_EQ(waitpid(server_, nullptr, WNOHANG), 0) << qztest::readFile(kDaemonErr);
}

}  // namespace
