// Restricted applications at a real zrsecd: a session logged on through the
// daemon has a recording stand-in started under the session's account, may
// signal it, and a session of root's account is refused.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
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

using secpeer::kDaemonErr;
const char* kRecord = "/tmp/rec/zrtool.log";

// A sealed request and the first field of its answer.
std::string request(int type, const std::string& text) {
    return secpeer::firstField(secpeer::exchange(type, text, 1));
}

// Logs alice on from a process of the account clientId on this station (the
// daemon takes the account from the socket) and binds this process's
// channel to that session.
int logOn(const char* clientId) {
    if (strcmp(clientId, "root") != 0) {
        struct passwd* pw = getpwnam(clientId);
        // The groups go first and the uid last, since a process that has given up root can no
        // longer change its groups. Real, effective and saved ids are all set, so the client
        // cannot return to root; each logOn therefore needs a process of its own.
        if (!pw || setgroups(0, nullptr) != 0 || setresgid(pw->pw_gid, pw->pw_gid, pw->pw_gid) != 0 ||
            setresuid(pw->pw_uid, pw->pw_uid, pw->pw_uid) != 0)
            return 4;
        // Seeded after the switch, so the cache is made under the new account; SetUp has already
        // seeded one for the account the test runs under.
        secpeer::seedCache("alice@SEKVO", secpeer::passkeyOf("alice-pw"), ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
    }
    if (zrs_isSecOn() != ZRS_SEC_ON || zrs_do_gss_init() != 0) return 1;
    const std::string here = zrsd_stationName();
    // Five fields with a NUL between them and none after the passkey. Starting from a std::string
    // makes each + '\0' append a byte.
    const std::string payload = std::string("alice") + '\0' + "ops" + '\0' + clientId + '\0' + here + '\0' +
                                secpeer::passkeyOf("alice-pw");
    if (request(ZRS_MSG_SEC_USER_LOGIN, payload) != "0") return 2;
    // Static because sec_loginfo still points at it after logOn returns. It repeats the user,
    // group, account and station just sent.
    static ZRSLogInfo record;
    record = secpeer::loginRecord("alice", "ops", clientId, here.c_str());
    sec_loginfo = &record;
    if (zrs_processConnect() != 0) return 3;
    isConnected = 1;
    return 0;
}

class RestrictedAtZrsecd : public ::testing::Test {
protected:
    void SetUp() override {
        secpeer::installEngine();
        const uint16_t port = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(port) + "/tcp\n"));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf /usr/QZ/security/C/Users /usr/QZ/security/C/Groups "
                         "/usr/QZ/security/C/Domains /usr/QZ/bin /tmp/rec && chmod 0755 /usr/QZ/security /usr/QZ/bin "
                         "&& chmod 0777 /tmp/rec && install -d -m 0700 /usr/QZ/security/Daemons && "
                         "install -d -m 1733 /usr/QZ/security/cache && install -d -m 2750 /usr/QZ/security/audit"),
                  0);
        secpeer::writeSeeds();
        ASSERT_TRUE(secpeer::writeGroup("ops"));
        ASSERT_TRUE(secpeer::writeDomain("ops", "tools", {{"zrtool", "x"}}));
        ASSERT_TRUE(secpeer::writeUser({"alice", "alice-pw", {"ops"}}));
        secpeer::seedCache("alice@SEKVO", secpeer::passkeyOf("alice-pw"), ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        // The sleep runs in the background because a shell puts off a trap until its foreground
        // command ends, whereas wait is interrupted at once. The single quotes leave $child to be
        // expanded when TERM arrives, and killing it leaves no sleep behind.
        qztest::writeFile("/usr/QZ/bin/zrtool",
                          "#!/bin/sh\n"
                          "echo \"uid=$(id -u) display=$DISPLAY argv=$*\" >>/tmp/rec/zrtool.log\n"
                          "trap 'echo TERM >>/tmp/rec/zrtool.log; kill $child; exit 0' TERM\n"
                          "sleep 600 &\nchild=$!\nwait $child\n",
                          0755);
        // The first word matches the element on which ops was granted x, the second the script
        // just written.
        qztest::writeFile(ZRS_RESTRICTED_TABLE, "zrtool /usr/QZ/bin/zrtool ops\n", 0600);
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\nAUDITLOG_MASK = FACCESS\n", 0644);
        chmod("/usr/QZ/sockets", 0755);
        // Set before the daemon and the clients start; the record's first line is expected to show
        // it.
        setenv("DISPLAY", "station1:2.0", 1);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }
    pid_t pid_ = -1;
};

TEST_F(RestrictedAtZrsecd, GrantedSignalledAndRootRefused) {
    const std::string pidFile = "/tmp/rec/pid";
    int rc = secpeer::inClient([&] {
        // logOn fails with 1 to 4 and the steps below with 10 to 13, so the exit code alone tells
        // where the client stopped.
        if (int r = logOn("nobody")) return r;
        int status = -1, authorization = -1;
        pid_t pid = -1;
        zrs_runRestrictedAppl("zrtool", "Tool", &status, &authorization, &pid, "one",
                              static_cast<const char*>(nullptr));
        if (status != 0 || authorization != 1 || pid <= 0) return 10;
        // A pid does not mean the script has run yet; signalled too early, it could end before
        // writing its first line.
        if (!qztest::eventually([] { return !qztest::readFile(kRecord).empty(); }, 10000)) return 11;
        // For pid 4242 the text is "4242 15" and a closing NUL, 15 being SIGTERM.
        if (request(ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL, std::to_string(pid) + " 15" + '\0') != "0") return 12;
        // The daemon's own process is not one it started for a user.
        if (request(ZRS_MSG_SEC_SIGNAL_RESTRICTED_APPL, std::to_string(getppid()) + " 0" + '\0') != "-1") return 13;
        return 0;
    });
    EXPECT_EQ(rc, 0) << qztest::readFile(kDaemonErr);
    // Polled, because the trap writes its line some time after the signal was sent.
    EXPECT_TRUE(qztest::eventually([] { return qztest::readFile(kRecord).find("TERM\n") != std::string::npos; },
                                   10000));
    // The uid is that of nobody, which shows the program did not keep the daemon's root account;
    // the title comes ahead of the caller's own argument.
    EXPECT_EQ(qztest::readFile(kRecord).substr(0, qztest::readFile(kRecord).find('\n')),
              "uid=65534 display=station1:2.0 argv=-title Tool one");

    // A session of root's account never gets a program started.
    rc = secpeer::inClient([] {
        if (int r = logOn("root")) return r;
        int status = -1, authorization = -1;
        pid_t pid = -1;
        zrs_runRestrictedAppl("zrtool", "Tool", &status, &authorization, &pid, static_cast<const char*>(nullptr));
        // A refusal is an answer, not an error: status is 0 and authorization 0. As pid began at
        // -1, its 0 was set by the call.
        return status == 0 && authorization == 0 && pid == 0 ? 0 : 10;
    });
    EXPECT_EQ(rc, 0) << qztest::readFile(kDaemonErr);
    const std::string audit = qztest::readFile(ZRS_AUDIT_DEFAULT_LOGNAME);
    EXPECT_NE(audit.find("Permission: GRANTED"), std::string::npos) << audit;
    EXPECT_NE(audit.find("Permission: DENIED"), std::string::npos) << audit;
    EXPECT_EQ(qztest::waitExit(pid_, 0), -1);   // still serving
}

}  // namespace
