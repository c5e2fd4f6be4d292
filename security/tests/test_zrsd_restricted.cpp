// The daemon's restricted applications, driven through the handler table by
// a forked daemon with sessions already logged on, and the library's client
// calls on the other end. The program started is a recording stand-in that
// writes its user, display and arguments and waits for a signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "qztest.h"
#include "small_disk.h"
#include "secclient.h"
#include "sechandlers.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrsdaemon.h"

namespace {

const char* kRecord = "/tmp/rec/zrtool.log";
const char* kPidFile = "/tmp/rec/started.pid";
const char* kTable = ZRS_RESTRICTED_TABLE;

// The user's sessions the daemon knows: login, client id, client host, group.
// All on this station: a local requester's account is the one the socket
// names, and a program runs as that account only.
struct Session {
    const char *login, *clientId, *host, *group;
};
const std::string kHere = zrsd_stationName();
const Session kSessions[] = {
    {"alice", "nobody", kHere.c_str(), "users"},
    {"alice", "daemon", kHere.c_str(), "users"},
    {"alice", "root", kHere.c_str(), "users"},
};

ZRSLogInfo record(const Session& s) { return secpeer::sessionRecord(s.login, s.group, s.clientId, s.host); }

// The daemon: serves `connections` clients and reaps its children after each
// request as the real daemon's loop does.
pid_t startDaemon(int connections) {
    secpeer::HandlerDaemon d;
    for (const Session& s : kSessions) d.sessions.push_back(record(s));
    d.connections = connections;
    d.socketMode = 0666;
    d.served = [](int, int) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    };
    return secpeer::startHandlerDaemon(d);
}

// One client process logged on as the session; body runs once the context
// is bound to it.
int asSession(const Session& s, const std::function<int()>& body) {
    return secpeer::withRecordAs(s.clientId, record(s), [&] {
        if (zrs_initSecContext() != 0) return 102;
        isConnected = 1;
        return body();
    });
}

std::string signalRequest(int pid, int sig) {
    const std::string text = std::to_string(pid) + " " + std::to_string(sig) + '\0';
    return secpeer::firstField(secpeer::exchange(ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL, text, 1));
}

// A program that records who runs it, then waits for SIGTERM and records it.
void writeStandIn(const std::string& path) {
    qztest::writeFile(path,
                      "#!/bin/sh\n"
                      "log=/tmp/rec/$(basename \"$0\").log\n"
                      "echo \"uid=$(id -u) display=$DISPLAY home=$HOME argv=$(basename \"$0\")|$*\" >>\"$log\"\n"
                      "trap 'echo TERM >>\"$log\"; kill $child 2>/dev/null; exit 0' TERM\n"
                      "sleep 600 &\n"
                      "child=$!\n"
                      "wait $child\n",
                      0755);
}

class Restricted : public ::testing::Test {
protected:
    void SetUp() override {
        secpeer::installAliceAndDaemon();
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf /usr/QZ/bin /tmp/rec && chmod 0755 /usr/QZ/security "
                         "/usr/QZ/bin && chmod 0777 /tmp/rec && install -d -m 1733 /usr/QZ/security/cache && install -d -m 2750 /usr/QZ/security/audit"),
                  0);
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = FACCESS\n");
        for (const char* group : {"users", "others"}) {
            ASSERT_TRUE(secpeer::writeGroup(group));
            ASSERT_TRUE(secpeer::writeDomain(group, "tools", {{"zrtool", "x"}}));
        }
        // zrread is listed but the group grants only "r" on it.
        writeStandIn("/usr/QZ/bin/zrtool");
        writeStandIn("/usr/QZ/bin/zrread");
        qztest::writeFile(kTable,
                          "# name path groups\n"
                          "zrtool /usr/QZ/bin/zrtool users,others   # both groups\n"
                          "zrread /usr/QZ/bin/zrread users\n",
                          0600);
        setenv("DISPLAY", "station1:3.0", 1);
    }
};

TEST_F(Restricted, GrantedRunsAsTheUserAndOnlyItsSessionMaySignalIt) {
    pid_t daemon = startDaemon(4);
    ASSERT_GT(daemon, 0);
    // The session that starts the program; the client names it by any path,
    // the table says what runs.
    int rc = asSession(kSessions[0], [] {
        int status = -1, authorization = -1;
        pid_t pid = -1;
        zrs_runRestrictedAppl("/anywhere/zrtool", "Tool window", &status, &authorization, &pid, "-a", "two words",
                              static_cast<const char*>(nullptr));
        if (status != 0 || authorization != 1 || pid <= 0) return 1;
        qztest::writeFile(kPidFile, std::to_string(pid));
        return 0;
    });
    ASSERT_EQ(rc, 0);
    const int pid = atoi(qztest::readFile(kPidFile).c_str());
    ASSERT_TRUE(qztest::eventually([] { return !qztest::readFile(kRecord).empty(); }, 10000));
    EXPECT_EQ(qztest::readFile(kRecord), "uid=65534 display=station1:3.0 home=/nonexistent argv=zrtool|-title Tool "
                                         "window -a two words\n");

    // Another session of the same user, and a process the daemon did not
    // start: nothing is signalled.
    rc = asSession(kSessions[1], [pid] {
        if (signalRequest(pid, SIGTERM) != "-1") return 1;
        if (signalRequest(getpid(), SIGTERM) != "-1") return 2;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(qztest::readFile(kRecord).find("TERM"), std::string::npos);

    // Any process of the starting session may.
    rc = asSession(kSessions[0], [pid] {
        if (signalRequest(pid, SIGTERM) != "0") return 1;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(qztest::eventually([] { return qztest::readFile(kRecord).find("TERM\n") != std::string::npos; },
                                   10000));
    // Once it has ended (and been reaped) its number is no longer signalled.
    rc = asSession(kSessions[0], [pid] {
        for (int i = 0; i < 500; ++i) {
            if (signalRequest(pid, 0) == "-1") return 0;
            usleep(20000);
        }
        return 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(secpeer::reap(daemon), 0);

    // The decisions are in the audit trail.
    const std::string audit = qztest::readFile(ZRS_AUDIT_DEFAULT_LOGNAME);
    EXPECT_NE(audit.find("Permission: GRANTED"), std::string::npos) << audit;
    EXPECT_NE(audit.find("Target executable: /usr/QZ/bin/zrtool."), std::string::npos) << audit;
}

TEST_F(Restricted, DeniedRequestsStartNothing) {
    struct Case {
        const char* what;
        int session;
        const char* group;   // the group the request names
        const char* program;
    } cases[] = {
        {"the group lacks x on it", 0, "users", "/usr/QZ/bin/zrread"},
        {"not in the table", 0, "users", "/usr/QZ/bin/zrmissing"},
        {"a group other than the session's", 0, "others", "/usr/QZ/bin/zrtool"},
        {"the account is root", 2, "users", "/usr/QZ/bin/zrtool"},
    };
    const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
    pid_t daemon = startDaemon(n);
    ASSERT_GT(daemon, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int rc = asSession(kSessions[c.session], [&c] {
            snprintf(sec_loginfo->zrgroup, sizeof sec_loginfo->zrgroup, "%s", c.group);
            int status = -1, authorization = -1;
            pid_t pid = -1;
            zrs_runRestrictedAppl(c.program, "Tool", &status, &authorization, &pid, static_cast<const char*>(nullptr));
            return status == 0 && authorization == 0 && pid == 0 ? 0 : 1;
        });
        EXPECT_EQ(rc, 0);
    }
    EXPECT_EQ(secpeer::reap(daemon), 0);
    EXPECT_EQ(qztest::readFile(kRecord), "");
    EXPECT_EQ(qztest::readFile("/tmp/rec/zrread.log"), "");
    const std::string audit = qztest::readFile(ZRS_AUDIT_DEFAULT_LOGNAME);
    EXPECT_NE(audit.find("Permission: DENIED"), std::string::npos) << audit;
    EXPECT_EQ(audit.find("GRANTED"), std::string::npos) << audit;
}

// A run whose audit record the trail cannot take (its disk full) starts
// nothing and is answered as refused; with room again the same request
// runs and is audited.
TEST_F(Restricted, ARunTheTrailCannotRecordStartsNothing) {
    qztest::SmallDisk disk("/usr/QZ/security/audit");
    ASSERT_TRUE(disk.mounted()) << disk.why();
    ASSERT_TRUE(disk.fill());
    pid_t daemon = startDaemon(2);
    ASSERT_GT(daemon, 0);
    auto run = [] {
        return asSession(kSessions[0], [] {
            int status = -1, authorization = -1;
            pid_t pid = -1;
            zrs_runRestrictedAppl("/usr/QZ/bin/zrtool", "Tool", &status, &authorization, &pid,
                                  static_cast<const char*>(nullptr));
            if (status != 0) return 10;
            if (authorization == 0 && pid == 0) return 0;
            if (authorization != 1 || pid <= 0) return 11;
            qztest::writeFile(kPidFile, std::to_string(pid));
            return 1;
        });
    };
    EXPECT_EQ(run(), 0);
    disk.room();
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(secpeer::reap(daemon), 0);
    ASSERT_TRUE(qztest::eventually([] { return !qztest::readFile(kRecord).empty(); }, 10000));
    // The one run that went ahead, and its record.
    const std::string ran = qztest::readFile(kRecord);
    EXPECT_EQ(ran.find('\n'), ran.size() - 1) << ran;
    const std::string audit = qztest::readFile(ZRS_AUDIT_DEFAULT_LOGNAME);
    EXPECT_NE(audit.find("Permission: GRANTED"), std::string::npos) << audit;
    EXPECT_EQ(audit.find("Permission: GRANTED"), audit.rfind("Permission: GRANTED")) << audit;
    const pid_t pid = atoi(qztest::readFile(kPidFile).c_str());
    if (pid > 0) kill(pid, SIGTERM);
}

// The table is the administrator's: one that anybody else could have
// written lets nothing run, and malformed lines are passed over.
TEST_F(Restricted, Table) {
    struct Case {
        const char* what;
        std::string content;
        unsigned mode;
        const char* name;
        int expect;
        const char* path;
    } cases[] = {
        {"listed", "zrtool /usr/QZ/bin/zrtool users,admins\n", 0600, "zrtool", 0, "/usr/QZ/bin/zrtool"},
        {"first line of a name counts", "zrtool /a/one users\nzrtool /a/two users\n", 0600, "zrtool", 0, "/a/one"},
        {"not listed", "zrtool /usr/QZ/bin/zrtool users\n", 0600, "other", 1, nullptr},
        {"group-readable table", "zrtool /usr/QZ/bin/zrtool users\n", 0640, "zrtool", -1, nullptr},
        {"relative path", "zrtool usr/QZ/bin/zrtool users\nzrtool /ok users\n", 0600, "zrtool", 0, "/ok"},
        {"climbing path", "zrtool /usr/QZ/../../bin/sh users\n", 0600, "zrtool", 1, nullptr},
        {"no groups", "zrtool /usr/QZ/bin/zrtool\n", 0600, "zrtool", 1, nullptr},
        {"bad group name", "zrtool /usr/QZ/bin/zrtool users,,x\n", 0600, "zrtool", 1, nullptr},
        {"name with a slash", "bin/zrtool /usr/QZ/bin/zrtool users\n", 0600, "bin/zrtool", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(kTable);
        qztest::writeFile(kTable, c.content, c.mode);
        chmod(kTable, c.mode);
        ZRSRestrictedEntry e;
        EXPECT_EQ(zrs_findRestrictedAppl(kTable, c.name, e), c.expect);
        if (c.path) {
            EXPECT_EQ(e.path, c.path);
        }
    }
    unlink(kTable);
    ZRSRestrictedEntry e;
    EXPECT_EQ(zrs_findRestrictedAppl(kTable, "zrtool", e), -1);
    ASSERT_EQ(symlink("/etc/passwd", kTable), 0);
    EXPECT_EQ(zrs_findRestrictedAppl(kTable, "zrtool", e), -1);
}

// Malformed or unsealed requests get a refusal or a closed channel.
TEST_F(Restricted, MalformedRequests) {
    pid_t daemon = startDaemon(2);
    ASSERT_GT(daemon, 0);
    int rc = asSession(kSessions[0], [] {
        const std::string head = std::string("alice") + '\0' + "users" + '\0' + "nobody" + '\0' + kHere + '\0' +
                                 "/usr/QZ/bin/zrtool" + '\0' + "T" + '\0' + "d:0" + '\0';
        const std::string bad[] = {
            head + "002" + '\0' + "one" + '\0' + '\0',      // fewer arguments than counted
            head + "0x1" + '\0' + '\0',                     // count not a number
            head + "000" + '\0',                            // no closing field
            head + "000" + '\0' + '\0' + "extra",           // bytes after the end
            std::string("alice") + '\0',                    // cut short
        };
        for (const std::string& b : bad) {
            if (zrs_secSendMsg(b.data(), static_cast<int>(b.size()), ZRS_MSG_SEC_RUN_RESTRICTED_APPL, 1)) return 1;
            char buf[64];
            int length = 0;
            if (zrs_secRecvMsg(buf, sizeof buf, length, ZRS_MSG_SEC_RUN_RESTRICTED_APPL)) return 2;
            if (std::string(buf, static_cast<size_t>(length)) != std::string("0 0", 4)) return 3;
        }
        for (const char* text : {"12", "x y", "5 -1"}) {
            if (zrs_secSendMsg(text, static_cast<int>(strlen(text)) + 1, ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL, 1))
                return 4;
            char buf[64];
            int length = 0;
            if (zrs_secRecvMsg(buf, sizeof buf, length, ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL)) return 5;
            if (std::string(buf) != "-1") return 6;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
    // A plain parameter in place of the sealed request closes the channel.
    {
        _MsgChannel ch;
        ASSERT_TRUE(ch.call(ZRS_SEC_SOCKET));
        _APiMsg m(ZRS_MSG_SEC_RUN_RESTRICTED_APPL);
        m.setParameter("alice");
        ASSERT_GE(m.send(&ch), 0);
        _APiMsg r;
        EXPECT_TRUE(ch.waitForData(10000) <= 0 || r.receive(&ch) < 0);
    }
    EXPECT_EQ(secpeer::reap(daemon), 0);
    EXPECT_EQ(qztest::readFile(kRecord), "");
}

}  // namespace

namespace {

qztest::RunResult runInstallStep() {
    const std::string step = secpeer::sourceDir() + "/../../../tools/install.d/72-restricted.sh";
    return qztest::runProgram({"/bin/sh", step}, "", {"PREFIX=/usr/QZ"}, 60000);
}

// The installation's table: empty (nothing may run), root's, 0600; kept
// when it exists, its owner and mode put right; a link is not written through.
TEST(RestrictedInstall, EmptyTableDeniesAll) {
    ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf"), 0);
    qztest::RunResult r = runInstallStep();
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    struct stat st;
    ASSERT_EQ(lstat(kTable, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    ZRSRestrictedEntry e;
    EXPECT_EQ(zrs_findRestrictedAppl(kTable, "zrtool", e), 1);

    qztest::writeFile(kTable, "zrtool /usr/QZ/bin/zrtool users\n", 0644);
    chmod(kTable, 0644);
    r = runInstallStep();
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(qztest::readFile(kTable), "zrtool /usr/QZ/bin/zrtool users\n");
    EXPECT_EQ(zrs_findRestrictedAppl(kTable, "zrtool", e), 0);

    unlink(kTable);
    qztest::writeFile("/tmp/elsewhere", "keep\n", 0644);
    ASSERT_EQ(symlink("/tmp/elsewhere", kTable), 0);
    r = runInstallStep();
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(qztest::readFile("/tmp/elsewhere"), "keep\n");
    ASSERT_EQ(lstat(kTable, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(zrs_findRestrictedAppl(kTable, "zrtool", e), 1);
}

}  // namespace
