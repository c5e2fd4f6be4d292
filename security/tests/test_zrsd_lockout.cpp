// The lock that wrong passwords put on a user: it holds for the lock period
// (15 minutes unless the daemon is told otherwise, as the README states) and
// ends by itself after it. The wrong passwords are given at the real log-on,
// where the credential engine refuses the context before any login request.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>

#include "qztest.h"
#include "sechandlers.h"
#include "secpeer.h"
#include "secprofiles.h"
#include "zrsdaemon.h"

namespace {

// A log-on from a process of its own: 0, or what it answered.
int logOn(const char* loginAndGroup, const char* password) {
    return secpeer::inClient([&] {
        if (zrs_isSecOn() != ZRS_SEC_ON) return 100;
        const int rc = authenticate_Zorvane(loginAndGroup, password);
        return rc > 99 ? 99 : rc;
    });
}

TEST(Lockout, TheLockHoldsForItsPeriodAndEndsAfterIt) {
    EXPECT_EQ(zrsd_loginLockoutSeconds, 15 * 60);
    secpeer::installAliceAndDaemon();
    ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf /usr/QZ/security/C/Users /usr/QZ/security/C/Groups "
                     "/usr/QZ/security/C/Domains && install -d -m 1733 /usr/QZ/security/cache"),
              0);
    qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\nLOGIN_RETRY_LIMIT = 2\n");
    ASSERT_TRUE(secpeer::writeGroup("ops"));
    ASSERT_TRUE(secpeer::writeUser({"bob", "bob-pw", {"ops"}}));
    secpeer::HandlerDaemon d;
    d.connections = 1000;
    // A period the test can wait for.
    d.prepare = [] {
        zrsd_loginLockoutSeconds = 3;
        return true;
    };
    const pid_t daemon = secpeer::startHandlerDaemon(d);
    ASSERT_GT(daemon, 0);

    EXPECT_NE(logOn("bob,ops", "wrong-pw"), 0);
    EXPECT_NE(logOn("bob,ops", "wrong-pw"), 0);
    EXPECT_EQ(logOn("bob,ops", "bob-pw"), 37);
    // Within the period every right password is refused; after it, taken.
    const time_t locked = time(nullptr);
    time_t refusedLast = locked, takenAt = 0;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            const int rc = logOn("bob,ops", "bob-pw");
            if (rc == 37) refusedLast = time(nullptr);
            if (rc == 0) takenAt = time(nullptr);
            return rc == 0;
        },
        15000));
    EXPECT_LT(refusedLast - locked, 5) << "still locked after the period";
    EXPECT_GE(takenAt - locked, 2) << "unlocked before the period";
    kill(daemon, SIGTERM);
    waitpid(daemon, nullptr, 0);
}

}  // namespace
