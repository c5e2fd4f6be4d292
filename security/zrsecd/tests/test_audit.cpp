// The audit trail through the real zrsecd: a logged-on user's audit request
// reaches the audit file under the user's session, a record whose own
// category is not audited is not written, a request that names somebody
// else than the connection's user is refused, the debug dump is made only
// for root on the local socket, and the trail's turnover is logged.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrgss/zelta_fcc.h"
#include "zrsdaemon.h"

namespace {

const char* kConf = "/usr/QZ/security/conf/sec.conf";
using secpeer::kDaemonErr;
const char* kAuditLog = "/usr/QZ/security/audit/security_audit_log";
const char* kPassword = "alice-pw";
const unsigned kGroup = 4321;

size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The lines of the audit file of a type code ("CH", "Sx", ...).
std::string linesOf(const std::string& file, const char* code) {
    std::string out;
    size_t at = 0;
    while (at < file.size()) {
        size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        const std::string line = file.substr(at, end - at);
        if (line.size() > 10 && line.compare(8, 2, code) == 0) out += line + "\n";
        at = end + 1;
    }
    return out;
}

// A 2314 request as the library builds it, with the identity given.
std::string auditRequest(int type, const std::string& identity, const std::string& text) {
    std::string r(34, '\0');
    char field[16];
    snprintf(field, sizeof field, "%2d", type);
    r.replace(6, 2, field);
    r.replace(9, 24, "Thu Dec 17 23:00:00 2026");
    r += identity + '\0';
    r += std::string("  1") + '\0';
    snprintf(field, sizeof field, "%4d", static_cast<int>(text.size()));
    r += std::string(field) + '\0' + text + '\0';
    snprintf(field, sizeof field, "%5d", static_cast<int>(r.size()));
    r.replace(0, 5, field);
    return r;
}

class Audit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secpeer::prepareDaemon(&port_));
        ASSERT_TRUE(qztest::overlayGroup(ZRS_SECURITY_GROUP, kGroup));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/audit /usr/QZ/log"), 0);
        // alice of the group admins; the engine takes her key from the same
        // profile.
        ASSERT_TRUE(secpeer::writeUser({"alice", kPassword, {"admins"}}));
        passkey_ = secpeer::passkeyOf(kPassword);
        ASSERT_TRUE(secpeer::writeGroup("admins"));
        secpeer::seedCache("alice@SEKVO", passkey_, ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        chmod("/usr/QZ/sockets", 0755);
    }
    void TearDown() override {
        if (pid_ > 0 && loggedOn_) {
            EXPECT_EQ(logoutAlice(), 0);
        }
        secpeer::stopZrsecd(pid_);
    }
    void start(const std::string& mask, const std::string& level = "ON") {
        qztest::writeFile(kConf,
                          "SECURITY_LEVEL_FLAG = " + level + "\nAUDITLOG_MASK = " + mask + "\nAUDITLOG_NAME = " + kAuditLog +
                              "\nAUDITLOG_TMPDIR = /usr/QZ/security/audit/old\n",
                          0644);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
    }
    // Runs body in a fresh client process once alice has logged on and her
    // connection is bound to her session.
    int asAlice(const std::function<int()>& body) {
        loggedOn_ = true;
        const std::string key = passkey_;
        return secpeer::inClient([&] {
            if (zrs_isSecOn() != ZRS_SEC_ON) return 101;
            std::string id = "alice", group = "admins", k = key;
            if (zrs_userLogin(&id[0], &group[0], reinterpret_cast<unsigned char*>(&k[0])) != 0) return 102;
            if (zrs_processConnect() != 0) return 103;
            return body();
        });
    }
    // Logs on as alice in a client that ends without logging off.
    int aliceStaysLoggedOn() {
        loggedOn_ = true;
        const std::string key = passkey_;
        return secpeer::inClient([&] {
            std::string id = "alice", group = "admins", k = key;
            if (zrs_isSecOn() != ZRS_SEC_ON) return 101;
            return zrs_userLogin(&id[0], &group[0], reinterpret_cast<unsigned char*>(&k[0])) == 0 ? 0 : 102;
        });
    }
    static int logoutAlice() { return secpeer::logoutFromOwnProcess("alice"); }
    // The answer of the daemon to a sealed audit request.
    static std::string ask(const std::string& request) {
        return secpeer::firstField(secpeer::exchange(ZRS_MSG_SEC_XAUDIT, request, 1));
    }
    static std::string identity() {
        char id[ZRS_IDENTITY_MAX + 1];
        return setup_kelvoid(id, sizeof id) == 0 ? id : "";
    }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
    std::string passkey_;
    bool loggedOn_ = false;
};

TEST_F(Audit, ClientRecordReachesTheFileUnderTheSession) {
    start("ALL");
    const char* texts[] = {"Community changed", nullptr, "on router7"};
    ASSERT_EQ(asAlice([&] { return zrs_Audit(ZRS_AUDIT_CONFIG, 3, texts); }), 0) << qztest::readFile(kDaemonErr);
    const std::string file = qztest::readFile(kAuditLog);
    const std::string changes = linesOf(file, "CH");
    ASSERT_EQ(occurrences(changes, "\n"), 1u) << file;
    const std::string me = identity();
    char idField[8];
    snprintf(idField, sizeof idField, "%3d", static_cast<int>(me.size()));
    EXPECT_NE(changes.find(std::string("  5alice") + idField + me + "  17Community changed  10on router7\n"),
              std::string::npos)
        << changes;
    EXPECT_EQ(changes.substr(5, 3), "  3");
    struct stat st;
    ASSERT_EQ(lstat(kAuditLog, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, kGroup);
}

// The daemon tests each record's own category: with only SNMP sets audited,
// a configuration change is refused and an SNMP set is written.
TEST_F(Audit, RecordOfAnUnauditedCategoryIsNotWritten) {
    start("AGENTSET");
    ASSERT_EQ(asAlice([&] {
                  const std::string me = identity();
                  if (ask(auditRequest(ZRS_AUDIT_CONFIG, me, "config text")) != "50") return 1;
                  if (ask(auditRequest(ZRS_AUDIT_AGENTSET, me, "set text")) != "0") return 2;
                  return 0;
              }),
              0)
        << qztest::readFile(kDaemonErr);
    const std::string file = qztest::readFile(kAuditLog);
    EXPECT_EQ(file.find("config text"), std::string::npos) << file;
    EXPECT_EQ(occurrences(linesOf(file, "Sx"), "set text"), 1u) << file;
}

// The sender must be the connection's user; a connection without a session
// writes nothing; a request whose length field lies is not written.
TEST_F(Audit, RequestsThatDoNotMatchTheConnectionAreRefused) {
    start("ALL");
    ASSERT_EQ(asAlice([&] {
                  const std::string me = identity();
                  struct Case {
                      const char* what;
                      std::string request;
                      const char* answer;
                  } cases[] = {
                      {"another identity", auditRequest(ZRS_AUDIT_CONFIG, "mallory@elsewhere", "forged"), "46"},
                      {"wrong category", auditRequest(11, me, "forged"), "54"},
                      {"length field lies", auditRequest(ZRS_AUDIT_CONFIG, me, "forged").replace(0, 5, "   99"), "38"},
                      {"text length lies",
                       [&] {
                           std::string r = auditRequest(ZRS_AUDIT_CONFIG, me, "forged");
                           r.replace(34 + me.size() + 1 + 4, 4, "   3");
                           return r;
                       }(),
                       "38"},
                      {"truncated", auditRequest(ZRS_AUDIT_CONFIG, me, "forged").substr(0, 20), "38"},
                  };
                  int failures = 0;
                  for (const Case& c : cases) {
                      const std::string got = ask(c.request);
                      if (got != c.answer) {
                          fprintf(stderr, "%s: %s\n", c.what, got.c_str());
                          ++failures;
                      }
                  }
                  return failures;
              }),
              0);
    EXPECT_EQ(qztest::readFile(kAuditLog).find("forged"), std::string::npos);
    // A process whose connection has no session.
    EXPECT_EQ(secpeer::inClient([&] {
                  static ZRSLogInfo record;
                  memset(&record, 0, sizeof record);
                  strcpy(record.zrlogin, "alice");
                  sec_loginfo = &record;
                  if (zrs_isSecOn() != ZRS_SEC_ON || zrs_do_gss_init() != 0) return 1;
                  return ask(auditRequest(ZRS_AUDIT_CONFIG, identity(), "unbound")) == "44" ? 0 : 2;
              }),
              0);
    EXPECT_EQ(qztest::readFile(kAuditLog).find("unbound"), std::string::npos);
    EXPECT_EQ(qztest::waitExit(pid_, 0), -1) << "zrsecd ended";
}

// The dump shows every session: it is made for root on the local socket and
// for nobody else.
TEST_F(Audit, DumpOnlyForLocalRoot) {
    start("ALL");
    ASSERT_EQ(aliceStaysLoggedOn(), 0);
    const std::string log = "/usr/QZ/log/zrsecd.alog";
    for (int kind : {1, 0}) {
        SCOPED_TRACE(kind);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const gid_t nogroup = 65534;
            if (setgroups(1, &nogroup) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                setresuid(65534, 65534, 65534) != 0)
                _exit(10);
            _exit(zrs_debugMessage(kind) == 0 ? 0 : 11);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(secpeer::inClient([] { return zrs_debugMessage(1); }), 0);
    ASSERT_TRUE(qztest::eventually([&] { return occurrences(qztest::readFile(log), "dumping data") >= 1; }, 20000))
        << qztest::readFile(kDaemonErr);
    // One more from root shows that nobody's requests were not merely late.
    EXPECT_EQ(secpeer::inClient([] { return zrs_debugMessage(0); }), 0);
    ASSERT_TRUE(qztest::eventually([&] { return occurrences(qztest::readFile(log), "dumping data") == 2; }, 20000));
    const std::string dump = qztest::readFile(log);
    EXPECT_EQ(occurrences(dump, "dumping data"), 2u);
    EXPECT_NE(dump.find("zruserid = alice"), std::string::npos) << dump;
    EXPECT_EQ(dump.find(passkey_), std::string::npos);
    EXPECT_EQ(qztest::waitExit(pid_, 0), -1) << "zrsecd ended";
}

// The administrator's lock and unlock reach the daemon from local root
// while security is off (no session, no context: a connection of the
// call's own); the daemon refuses them from anybody else.
TEST_F(Audit, LockAndUnlockFromLocalRootWhileOff) {
    start("ALL", "OFF");
    EXPECT_EQ(secpeer::inClient([] {
                  if (zrs_isSecOn() != ZRS_SEC_OFF) return 101;
                  return zrs_refreshContext(ZRS_REFRESH_LOCK);
              }),
              0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t nogroup = 65534;
        if (setgroups(1, &nogroup) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(100);
        const int rc = zrs_refreshContext(ZRS_REFRESH_UNLOCK);
        _exit(rc > 0 && rc < 100 ? rc : 99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(WEXITSTATUS(status), 99);
    EXPECT_NE(WEXITSTATUS(status), 100);
    EXPECT_EQ(secpeer::inClient([] { return zrs_refreshContext(ZRS_REFRESH_UNLOCK); }), 0);
    EXPECT_EQ(qztest::waitExit(pid_, 0), -1) << "zrsecd ended";
}

// The daemon stopped and started again goes on writing the trail it kept:
// the file it wrote is still the current one, not moved aside as a
// stranger's.
TEST_F(Audit, TheTrailOutlivesAStopAndANewStartOfTheDaemon) {
    start("ALL");
    const char* first[] = {"first change", nullptr, "before the stop"};
    ASSERT_EQ(asAlice([&] { return zrs_Audit(ZRS_AUDIT_CONFIG, 3, first); }), 0) << qztest::readFile(kDaemonErr);
    ASSERT_EQ(logoutAlice(), 0);
    loggedOn_ = false;
    secpeer::stopZrsecd(pid_);
    pid_ = -1;
    const std::string before = qztest::readFile(kAuditLog);
    ASSERT_NE(before.find("first change"), std::string::npos) << before;

    start("ALL");
    const char* second[] = {"second change", nullptr, "after the start"};
    ASSERT_EQ(asAlice([&] { return zrs_Audit(ZRS_AUDIT_CONFIG, 3, second); }), 0) << qztest::readFile(kDaemonErr);
    const std::string after = qztest::readFile(kAuditLog);
    EXPECT_EQ(after.find(before), 0u) << after;
    EXPECT_NE(after.find("second change"), std::string::npos) << after;
    const qztest::RunResult aside = qztest::runProgram({"/usr/bin/find", "/usr/QZ/security/audit", "-type", "f"});
    EXPECT_EQ(std::string(kAuditLog) + "\n", aside.out);
}

// A trail that turns over says so in the daemon's log, whatever its trace
// level: the file made an archive and, past the number of files, the
// archive that leaves the trail.
TEST_F(Audit, TheTrailsTurnoverIsLogged) {
    qztest::writeFile(kConf,
                      std::string("SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = ALL\nAUDITLOG_NAME = ") + kAuditLog +
                          "\nAUDITLOG_TMPDIR = /usr/QZ/security/audit/old\nAUDITLOG_SIZE = 1\nAUDITLOG_NUM_FILE = 1\n",
                      0644);
    ASSERT_TRUE(secpeer::startZrsecd(&pid_, {}));
    // Past one megabyte in records of some 1,500 bytes.
    const std::string text(1500, 'x');
    const char* texts[] = {text.c_str()};
    ASSERT_EQ(asAlice([&] {
                  for (int i = 0; i < 700; ++i)
                      if (int rc = zrs_Audit(ZRS_AUDIT_CONFIG, 1, texts)) return rc;
                  return 0;
              }),
              0)
        << qztest::readFile(kDaemonErr);
    const std::string log = qztest::readFile(kDaemonErr);
    EXPECT_NE(log.find(std::string("audit trail turned over: ") + kAuditLog), std::string::npos) << log;
    EXPECT_NE(log.find("left the trail for /usr/QZ/security/audit/old"), std::string::npos) << log;
    // The current file holds what came after the turn.
    EXPECT_LT(qztest::readFile(kAuditLog).size(), 1048576u);
}

}  // namespace
