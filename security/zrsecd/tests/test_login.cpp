// Logins, shift-ins and logouts at a real zrsecd through the library's
// client calls, with user and group profiles written by the library's own
// writers: what the daemon checks, what it answers, the retry limit it
// keeps, and that a logout ends the session.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secdaemon.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrgss/zelta_fcc.h"
#include "zrsdaemon.h"
#include "zrslogin.h"

namespace {

const char* kConf = "/usr/QZ/security/conf/sec.conf";

using secpeer::exchange;

std::string loginPayload(const std::string& login, const std::string& group, const std::string& key) {
    return login + '\0' + group + '\0' + "root" + '\0' + "station1" + '\0' + key;
}

std::vector<std::string> fieldsOf(const std::string& bytes) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\0', at);
        if (end == std::string::npos) end = bytes.size();
        out.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

class Login : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(secpeer::prepareDaemon(&port_));
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/C/Users /usr/QZ/security/C/Groups /usr/QZ/security/C/Domains && "
                         "install -d -m 1733 /usr/QZ/security/cache"),
                  0);
        for (const char* group : {"ops", "web", "audit"}) ASSERT_TRUE(secpeer::writeGroup(group));
        ASSERT_TRUE(secpeer::writeUser({"alice", "alice-pw", {"ops", "web"}}));
        ASSERT_TRUE(secpeer::writeUser({"bob", "bob-pw", {"ops"}}));
        // The process's context is alice's, whoever it then logs in as.
        secpeer::seedCache("alice@SEKVO", secpeer::passkeyOf("alice-pw"), ZELTA_FCC_CREATE | ZELTA_FCC_USER_DEFAULT);
        chmod("/usr/QZ/sockets", 0755);
    }
    void TearDown() override { secpeer::stopZrsecd(pid_); }
    void start(const std::string& conf = "SECURITY_LEVEL_FLAG = ON\n") {
        qztest::writeFile(kConf, conf, 0644);
        ASSERT_TRUE(secpeer::startZrsecd(&pid_));
    }
    bool running() { return qztest::waitExit(pid_, 0) == -1; }

    // A fresh client process (the connection state is process-wide).
    static int client(const std::function<int()>& body) { return secpeer::inClient(body); }

    static int login(const char* user, const char* group, const std::string& password) {
        std::string key = secpeer::passkeyOf(password);
        return zrs_userLogin(const_cast<char*>(user), const_cast<char*>(group),
                             reinterpret_cast<unsigned char*>(&key[0]));
    }

    // The login cache file of this process's user.
    static bool cacheExists() {
        ZRSLogInfo info;
        memset(&info, 0, sizeof info);
        return zrs_retrieve_Cache(&info) == 0;
    }

    // The administrator in a process of its own: logs on as admin and takes
    // the update lock (exit 1 to 3 where that fails), runs beforeTelling,
    // says "L" on the pipe whose reading end goes to *lockedFd, then runs
    // afterTelling with the reading end of the pipe whose writing end goes
    // to *releaseFd. Its exit status: 0, or the failed step's (the hooks
    // give theirs).
    static pid_t startLockHolder(int* lockedFd, int* releaseFd, const std::function<int()>& beforeTelling,
                                 const std::function<int(int release)>& afterTelling) {
        int locked[2], release[2];
        if (pipe(locked) != 0) return -1;
        if (pipe(release) != 0) {
            close(locked[0]);
            close(locked[1]);
            return -1;
        }
        fflush(stdout);
        fflush(stderr);
        const pid_t admin = fork();
        if (admin == 0) {
            close(locked[0]);
            close(release[1]);
            if (zrs_isSecOn() != ZRS_SEC_ON) _exit(1);
            if (login("admin", "admins", "admin-pw") != 0) _exit(2);
            if (secpeer::refresh(&_sec->ch, ZRS_REFRESH_LOCK) != 0) _exit(3);
            if (const int rc = beforeTelling()) _exit(rc);
            if (write(locked[1], "L", 1) != 1) _exit(4);
            _exit(afterTelling(release[0]));
        }
        close(locked[1]);
        close(release[0]);
        *lockedFd = locked[0];
        *releaseFd = release[1];
        if (admin < 0) {
            close(locked[0]);
            close(release[1]);
        }
        return admin;
    }

    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// ---- the session: login, shift-in, logout -------------------------------------------------------------

TEST_F(Login, LoginShiftInAndLogoutEndTheSession) {
    start();
    int rc = client([] {
        if (zrs_isSecOn() != ZRS_SEC_ON) return 1;
        if (login("alice", "ops", "alice-pw") != 0) return 2;
        if (!sec_loginfo || strcmp(sec_loginfo->zrlogin, "alice") != 0 || !cacheExists()) return 3;
        // One session per client id and host.
        if (login("bob", "ops", "bob-pw") != 34) return 4;
        // Bound to the session: the process may announce its processes.
        // Shift-in: bob takes the session over, in its group.
        std::string bobKey = secpeer::passkeyOf("bob-pw");
        if (zrs_shiftLogin(const_cast<char*>("bob"), reinterpret_cast<unsigned char*>(&bobKey[0])) != 0) return 5;
        if (strcmp(sec_loginfo->zrlogin, "bob") != 0) return 6;
        if (zrs_userLogout(nullptr) != 0) return 7;
        if (cacheExists()) return 8;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    // The session is gone at the daemon: the same client may log in again,
    // and logs out once only.
    rc = client([] {
        if (zrs_isSecOn() != ZRS_SEC_ON) return 1;
        if (login("alice", "ops", "alice-pw") != 0) return 2;
        ZRSLogInfo kept = *sec_loginfo;
        if (zrs_userLogout(nullptr) != 0) return 3;
        sec_loginfo = new ZRSLogInfo(kept);
        if (zrs_userLogout(nullptr) != 36) return 4;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(running());
}

TEST_F(Login, ShiftInRefusals) {
    ASSERT_TRUE(secpeer::writeUser({"carol", "carol-pw", {"audit"}}));
    start();
    int rc = client([] {
        if (zrs_isSecOn() != ZRS_SEC_ON || login("alice", "ops", "alice-pw") != 0) return 1;
        struct Case {
            const char* user;
            const char* password;
            int status;
        } cases[] = {
            {"carol", "carol-pw", 28},   // not in the session's group
            {"bob", "wrong", 37},
            {"nobody", "x", 44},
        };
        for (const Case& c : cases) {
            std::string key = secpeer::passkeyOf(c.password);
            const int got = zrs_shiftLogin(const_cast<char*>(c.user), reinterpret_cast<unsigned char*>(&key[0]));
            if (got != c.status) {
                fprintf(stderr, "shift-in to %s: %d, expected %d\n", c.user, got, c.status);
                return 2;
            }
        }
        // The session stayed alice's.
        if (strcmp(sec_loginfo->zrlogin, "alice") != 0) return 3;
        return zrs_userLogout(nullptr) == 0 ? 0 : 4;
    });
    EXPECT_EQ(rc, 0);
}

// ---- what a login is checked against -----------------------------------------------------------------------

TEST_F(Login, RefusedLogins) {
    const int today = zrs_weekdayBit(time(nullptr));
    ASSERT_TRUE(secpeer::writeUser({"notoday", "pw", {"ops"}, "00:00", "24:00", secpeer::kEveryDay & ~today}));
    ASSERT_TRUE(secpeer::writeUser({"elsewhr", "pw", {"ops"}, "00:00", "24:00", secpeer::kEveryDay, "otherhost"}));
    ASSERT_TRUE(secpeer::writeUser({"nomgr", "pw", {"ops"}, "00:00", "24:00", secpeer::kEveryDay, "*", "otherserver"}));
    ASSERT_TRUE(secpeer::writeUser({"nogrp", "pw", {"ghost"}}));
    qztest::writeFile("/usr/QZ/security/C/Users/broken", "LOGIN_ID = broken\nTHIS IS NOT A PROFILE\n", 0644);
    start();
    int rc = client([] {
        if (zrs_isSecOn() != ZRS_SEC_ON) return 100;
        struct Case {
            const char* user;
            const char* group;
            const char* password;
            int status;
        } cases[] = {
            {"alice", "ops", "wrong", 37},
            {"alice", "audit", "alice-pw", 28},   // a group that is not hers
            {"nogrp", "ghost", "pw", 28},         // a group without a profile
            {"notoday", "ops", "pw", 71},
            {"elsewhr", "ops", "pw", 29},
            {"nomgr", "ops", "pw", 76},
            {"broken", "ops", "pw", 44},
            {"unknown", "ops", "pw", 44},
        };
        int i = 0;
        for (const Case& c : cases) {
            ++i;
            const int got = login(c.user, c.group, c.password);
            if (got != c.status) {
                fprintf(stderr, "login %s/%s: %d, expected %d\n", c.user, c.group, got, c.status);
                return i;
            }
        }
        // None of them left a session behind.
        return login("alice", "ops", "alice-pw") == 0 ? 0 : 99;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(running());
}

TEST_F(Login, RetryLimitIsKeptByTheDaemon) {
    start("SECURITY_LEVEL_FLAG = ON\nLOGIN_RETRY_LIMIT = 2\n");
    // Each attempt from a process of its own: the count is the daemon's.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(client([] { return zrs_isSecOn() == ZRS_SEC_ON ? login("alice", "ops", "bad") : 100; }), 37);
    // The limit is reached: the right password does not help now.
    EXPECT_EQ(client([] { return zrs_isSecOn() == ZRS_SEC_ON ? login("alice", "ops", "alice-pw") : 100; }), 37);
    // Another user is not affected, and a success clears that user's count.
    EXPECT_EQ(client([] {
                  if (zrs_isSecOn() != ZRS_SEC_ON) return 100;
                  if (login("bob", "ops", "bad") != 37) return 1;
                  if (login("bob", "ops", "bob-pw") != 0) return 2;
                  if (zrs_userLogout(nullptr) != 0) return 3;
                  if (login("bob", "ops", "bad") != 37) return 4;
                  return login("bob", "ops", "bob-pw");
              }),
              0);
}

// The lock outlives the daemon: it is kept in root's own file, written
// without following a link planted in its place, and read at the next start.
TEST_F(Login, ALockOutlivesARestartOfTheDaemon) {
    const char* kLockout = "/usr/QZ/security/conf/lockout";
    const std::string conf = "SECURITY_LEVEL_FLAG = ON\nLOGIN_RETRY_LIMIT = 2\n";
    start(conf);
    qztest::writeFile("/tmp/lockout-target", "kept\n", 0600);
    ASSERT_EQ(symlink("/tmp/lockout-target", kLockout), 0);
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(client([] { return zrs_isSecOn() == ZRS_SEC_ON ? login("alice", "ops", "bad") : 100; }), 37);
    EXPECT_EQ(qztest::readFile("/tmp/lockout-target"), "kept\n");
    struct stat st;
    ASSERT_EQ(lstat(kLockout, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(qztest::readFile(kLockout).rfind("alice 2 ", 0), 0u) << qztest::readFile(kLockout);

    secpeer::stopZrsecd(pid_);
    start(conf);
    EXPECT_EQ(client([] { return zrs_isSecOn() == ZRS_SEC_ON ? login("alice", "ops", "alice-pw") : 100; }), 37);
    // One more failure after the restart counts on the kept ones; another
    // user is not locked.
    EXPECT_EQ(client([] {
                  if (zrs_isSecOn() != ZRS_SEC_ON) return 100;
                  if (login("bob", "ops", "bad") != 37) return 1;
                  if (login("bob", "ops", "bob-pw") != 0) return 2;
                  // His session would outlive the restart and hold the client.
                  return zrs_userLogout(nullptr);
              }),
              0);

    // A file that is not root's alone decides nothing: it is not believed.
    ASSERT_EQ(chown(kLockout, 1000, 1000), 0);
    secpeer::stopZrsecd(pid_);
    start(conf);
    EXPECT_EQ(client([] { return zrs_isSecOn() == ZRS_SEC_ON ? login("alice", "ops", "alice-pw") : 100; }), 0);
}

// Each outcome leaves its audit line.
TEST_F(Login, LoginsAreAudited) {
    ASSERT_EQ(system("install -d -m 0750 /usr/QZ/security/audit"), 0);
    start();
    EXPECT_EQ(client([] {
                  if (zrs_isSecOn() != ZRS_SEC_ON) return 100;
                  if (login("alice", "ops", "bad") != 37) return 1;
                  if (login("alice", "ops", "alice-pw") != 0) return 2;
                  return zrs_userLogout(nullptr);
              }),
              0);
    const std::string audit = qztest::readFile("/usr/QZ/security/audit/security_audit_log");
    const size_t failed = audit.find("Login Failed.");
    const size_t succeeded = audit.find("Login Succeeded.");
    const size_t loggedOff = audit.find("Logoff Succeeded.");
    ASSERT_NE(failed, std::string::npos) << audit;
    ASSERT_NE(succeeded, std::string::npos) << audit;
    ASSERT_NE(loggedOff, std::string::npos) << audit;
    EXPECT_LT(failed, succeeded);
    EXPECT_LT(succeeded, loggedOff);
    EXPECT_NE(audit.find("alice"), std::string::npos);
}

// With prompt for login off the passkey is still verified, and no answer
// carries the one the profile keeps.
TEST_F(Login, PromptForLoginOffStillVerifiesAndNeverReturnsThePasskey) {
    start("SECURITY_LEVEL_FLAG = ON\nPROMPT_FOR_LOGIN = NO\n");
    int rc = client([] {
        if (zrs_isSecOn() != ZRS_SEC_ON || zrs_do_gss_init() != 0) return 1;
        const std::string stored = secpeer::passkeyOf("alice-pw");
        std::string answer = exchange(ZRS_MSG_SEC_USER_LOGIN, loginPayload("alice", "ops", std::string(8, 'x')), 1,
                                     ZRS_MSG_SEC_USER_LOGIN);
        if (answer != std::string("37", 3)) return 2;
        answer = exchange(ZRS_MSG_SEC_USER_LOGIN, loginPayload("alice", "ops", stored), 1, ZRS_MSG_SEC_USER_LOGIN);
        const std::vector<std::string> f = fieldsOf(answer);
        // Status, start time, process id: nothing more.
        if (f.size() != 3 || f[0] != "0" || answer.find(stored) != std::string::npos) return 3;
        if (atol(f[2].c_str()) <= 0 || atol(f[1].c_str()) <= 0) return 4;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// A "web" login is answered and leaves no session: the client may log in
// again as a session afterwards.
TEST_F(Login, WebLoginIsVerifiedButNoSession) {
    start();
    int rc = client([] {
        if (zrs_isSecOn() != ZRS_SEC_ON || zrs_do_gss_init() != 0) return 1;
        const std::string key = secpeer::passkeyOf("alice-pw");
        if (exchange(ZRS_MSG_SEC_USER_LOGIN, loginPayload("alice", "web", std::string(8, 'y')), 1,
                    ZRS_MSG_SEC_USER_LOGIN) != std::string("37", 3))
            return 2;
        if (fieldsOf(exchange(ZRS_MSG_SEC_USER_LOGIN, loginPayload("alice", "web", key), 1,
                             ZRS_MSG_SEC_USER_LOGIN))[0] != "0")
            return 3;
        if (fieldsOf(exchange(ZRS_MSG_SEC_USER_LOGIN, loginPayload("alice", "ops", key), 1,
                             ZRS_MSG_SEC_USER_LOGIN))[0] != "0")
            return 4;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// The bootstrap administrator, whose group grants "zrsec_admin" "x".
void writeAdministrator() {
    qztest::writeFile("/tmp/admin.pw", "admin-pw\n", 0600);
    auto init = qztest::runProgram({qztest::binPath("zrsecinit"), "-u", "admin", "-g", "admins", "-d", "secadm", "-p",
                                    "/tmp/admin.pw"},
                                   "", {}, 30000);
    ASSERT_EQ(init.exitCode(), 0) << init.err;
}

// The login binds its channel to the session, and the logout unbinds it:
// the channel's authorization follows.
TEST_F(Login, LogoutUnbindsTheChannel) {
    ASSERT_NO_FATAL_FAILURE(writeAdministrator());
    start();
    int rc = client([] {
        if (zrs_isSecOn() != ZRS_SEC_ON || login("admin", "admins", "admin-pw") != 0) return 1;
        const std::string ask = std::string("admin") + '\0' + "admins" + '\0' + sec_loginfo->client_id + '\0' +
                                sec_loginfo->client_host + '\0' + "zrsec_admin" + '\0' + "x" + '\0';
        if (exchange(ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, ask, 1, ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED) != std::string("1", 2))
            return 2;
        if (zrs_userLogout(nullptr) != 0) return 3;
        const std::string after = exchange(ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED, ask, 1, ZRS_MSG_SEC_IS_CLIENT_AUTHORIZED);
        // Refused (0, or the status of a channel without a session), and
        // answered: the channel no longer holds the ended session.
        if (after == std::string("1", 2) || after.compare(0, 7, "status ") == 0 || after.compare(0, 5, "send ") == 0) {
            fprintf(stderr, "after logout: [%s]\n", secpeer::printable(after).c_str());
            return 4;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(running());
}

TEST_F(Login, LockedDaemonRefusesLogins) {
    ASSERT_NO_FATAL_FAILURE(writeAdministrator());
    start();
    int locked = -1, release = -1;
    const pid_t admin = startLockHolder(&locked, &release, [] { return 0; }, [](int fd) {
        char c = 0;
        if (read(fd, &c, 1) != 1) return 4;
        if (secpeer::refresh(&_sec->ch, ZRS_REFRESH_UNLOCK) != 0) return 5;
        if (zrs_userLogout(nullptr) != 0) return 6;
        return 0;
    });
    ASSERT_GE(admin, 0);
    char c = 0;
    const bool isLocked = read(locked, &c, 1) == 1;
    if (isLocked) {
        EXPECT_EQ(client([] { return zrs_isSecOn() == ZRS_SEC_ON ? login("alice", "ops", "alice-pw") : 100; }), 64);
    }
    EXPECT_EQ(write(release, "U", 1), 1);
    close(locked);
    close(release);
    int status = 0;
    ASSERT_EQ(waitpid(admin, &status, 0), admin);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(client([] { return zrs_isSecOn() == ZRS_SEC_ON ? login("alice", "ops", "alice-pw") : 100; }), 0);
}

// The update lock refuses every log-on, so it must not outlive the program
// that took it: the daemon lets it go when that program's connection
// closes, and once it has been held for ZRSECD_LOCK_TIMEOUT, whichever
// comes first; its log tells which.
TEST_F(Login, TheUpdateLockGoesWithItsHolderOrAtItsDeadline) {
    ASSERT_NO_FATAL_FAILURE(writeAdministrator());
    const struct Case {
        const char* what;
        const char* deadline;   // ZRSECD_LOCK_TIMEOUT
        bool holderLeaves;      // the holder's process exits; else it hangs on
        const char* logged;
        int minimumMs, maximumMs;  // from the lock to the first log-on that passes
    } cases[] = {
        // The default deadline is ten minutes: whatever frees the lock
        // within seconds is the connection's end.
        {"holder's connection closed", nullptr, true, "released: its connection closed", 0, 20000},
        // Held on: not before the deadline (measured from after the lock was
        // granted, so the daemon's own second of timer slack is allowed
        // for), and not long after it.
        {"holder hangs", "3", false, "released: held for 3 s", 2000, 20000},
    };
    // The log-on status; a session it made is ended, so that each case
    // starts with none.
    const auto aliceLogsOnAndOff = [] {
        if (zrs_isSecOn() != ZRS_SEC_ON) return 100;
        const int rc = login("alice", "ops", "alice-pw");
        if (rc == 0 && zrs_userLogout(nullptr) != 0) return 101;
        return rc;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.deadline) setenv("ZRSECD_LOCK_TIMEOUT", c.deadline, 1);
        else unsetenv("ZRSECD_LOCK_TIMEOUT");
        start();
        unsetenv("ZRSECD_LOCK_TIMEOUT");
        if (HasFatalFailure()) return;
        // The session ends (a station's client id holds one), the lock and
        // the connection that took it stay; hanging on, the connection stays
        // open until the test is done.
        int locked = -1, release = -1;
        const bool leaves = c.holderLeaves;
        const pid_t admin = startLockHolder(&locked, &release, [] { return zrs_userLogout(nullptr) != 0 ? 6 : 0; },
                                            [leaves](int fd) {
                                                char note = 0;
                                                return !leaves && read(fd, &note, 1) < 0 ? 5 : 0;
                                            });
        ASSERT_GE(admin, 0);
        char note = 0;
        ASSERT_EQ(read(locked, &note, 1), 1) << qztest::readFile(secpeer::kDaemonErr);
        const auto lockedAt = std::chrono::steady_clock::now();
        if (!c.holderLeaves) {
            EXPECT_EQ(client(aliceLogsOnAndOff), 64);
        }
        ASSERT_TRUE(qztest::eventually(
            [&] { return qztest::readFile(secpeer::kDaemonErr).find(c.logged) != std::string::npos; }, 60000))
            << qztest::readFile(secpeer::kDaemonErr);
        EXPECT_EQ(client(aliceLogsOnAndOff), 0);
        const long long tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - lockedAt)
                                     .count();
        EXPECT_GE(tookMs, c.minimumMs);
        EXPECT_LE(tookMs, c.maximumMs);
        if (!c.holderLeaves) {
            EXPECT_EQ(write(release, "U", 1), 1);
        }
        close(locked);
        close(release);
        int status = 0;
        ASSERT_EQ(waitpid(admin, &status, 0), admin);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(running());
        secpeer::stopZrsecd(pid_);
        pid_ = -1;
    }
}

// Requests that are not what they claim get an error status, never a crash.
TEST_F(Login, MalformedRequests) {
    start();
    int rc = client([] {
        if (zrs_isSecOn() != ZRS_SEC_ON || zrs_do_gss_init() != 0) return 1;
        const std::string key = secpeer::passkeyOf("alice-pw");
        const struct Case {
            int type;
            std::string payload;
            int replyType;
            std::string answer;
        } cases[] = {
            {ZRS_MSG_SEC_USER_LOGIN, "alice", ZRS_MSG_SEC_USER_LOGIN, std::string("33", 3)},
            {ZRS_MSG_SEC_USER_LOGIN, loginPayload("alice", "ops", "short"), ZRS_MSG_SEC_USER_LOGIN,
             std::string("33", 3)},
            {ZRS_MSG_SEC_USER_LOGIN, loginPayload("alicealice", "ops", key), ZRS_MSG_SEC_USER_LOGIN,
             std::string("33", 3)},
            {ZRS_MSG_SEC_USER_LOGIN, loginPayload("../x", "ops", key), ZRS_MSG_SEC_USER_LOGIN, std::string("30", 3)},
            {ZRS_MSG_SEC_USER_SHIFT_IN, loginPayload("bob", "ops", key), ZRS_MSG_SEC_USER_LOGIN,
             std::string("33", 3)},
            {ZRS_MSG_SEC_USER_SHIFT_IN, loginPayload("bob", "ops", key) + "alice" + '\0', ZRS_MSG_SEC_USER_LOGIN,
             std::string("36", 3)},
            {ZRS_MSG_SEC_USER_LOGOUT, std::string(100, 'a'), ZRS_MSG_SEC_USER_LOGOUT, std::string("33", 3)},
            {ZRS_MSG_SEC_USER_LOGOUT, std::string(824, '\0'), ZRS_MSG_SEC_USER_LOGOUT, std::string("36", 3)},
        };
        int i = 0;
        for (const Case& c : cases) {
            ++i;
            const std::string got = exchange(c.type, c.payload, 1, c.replyType);
            if (got != c.answer) {
                fprintf(stderr, "case %d: [%s]\n", i, secpeer::printable(got).c_str());
                return 10 + i;
            }
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(running());
}

}  // namespace
