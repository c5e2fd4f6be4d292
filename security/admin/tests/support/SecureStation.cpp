/*
 * Sets up a station for tests with security on and runs programs there under chosen accounts.
 * prepareSecureStation comes first, since the later helpers rely on its accounts, port and
 * directories. login extends the setpriv command line from as(), while newClientLevel switches ids
 * itself because it calls the library directly.
 */
#include "SecureStation.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "secdaemon.h"
#include "secpeer.h"
#include "zrsec.h"

namespace zrsadmin_test {

const char* const kAdminPassword = "Adm1nPassw0rd";

// A failed ASSERT returns from this function only, so the caller must check HasFatalFailure()
// before going on.
void prepareSecureStation() {
    secpeer::installEngine();
    // The accounts of the station's people; the login asks for its name.
    ASSERT_TRUE(qztest::overlayFile("/etc/passwd", qztest::readFile("/etc/passwd") +
                                                       "opadmin:x:4242:4242::/tmp:/bin/sh\n"
                                                       "ninaacct:x:4343:4343::/tmp/nina:/bin/sh\n"
                                                       "stranger:x:4444:4444::/tmp:/bin/sh\n"));
    const uint16_t port = qztest::freeLoopbackPort();
    // Unlike /etc/passwd, which is extended, this content has zrsecd as its only entry.
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(port) + "/tcp\n"));
    // Mode 01733 lets other accounts create files in cache but not list it; the sticky bit stops
    // them removing each other's.
    ASSERT_EQ(system("install -d -m 0755 /usr/QZ/security /usr/QZ/security/conf && "
                     "install -d -m 0700 /usr/QZ/security/Daemons && "
                     "install -d -m 01733 /usr/QZ/security/cache && mkdir -p /usr/QZ/security/audit/old"),
              0);
    secpeer::writeSeeds();
    chmod("/usr/QZ/sockets", 0755);
    chmod("/tmp", 01777);
    qztest::writeFile("/tmp/admin.pw", std::string(kAdminPassword) + "\n", 0600);
    const qztest::RunResult init = qztest::runProgram({qztest::binPath("zrsecinit"), "-p", "/tmp/admin.pw"});
    ASSERT_EQ(init.exitCode(), 0) << init.out << init.err;
}

std::vector<std::string> as(int account, const std::string& program) {
    const std::string id = std::to_string(account);
    return {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", qztest::binPath(program)};
}

void copyAuthority(const std::string& from, const std::string& path, int account) {
    qztest::writeFile(path, qztest::readFile(from), 0600);
    ASSERT_EQ(0, chown(path.c_str(), account, account));
}

qztest::RunResult login(int account, const std::string& user, const std::string& password,
                        const std::vector<std::string>& env) {
    std::vector<std::string> argv = as(account, "zrauth");
    argv.insert(argv.end(), {"-login", "-u", user, "-f", "0"});
    // The password travels on standard input, keeping it out of the argument list.
    return qztest::runProgram(argv, password + "\n", env);
}

int newClientLevel(int account) {
    return secpeer::inClient([account] {
        const gid_t gid = static_cast<gid_t>(account);
        // Groups and gid change before the uid, because without root they could no longer be set.
        // A failed switch yields 100.
        if (account != 0 && (setgroups(1, &gid) != 0 || setresgid(gid, gid, gid) != 0 ||
                             setresuid(account, account, account) != 0))
            return 100;
        return zrs_isSecOn();
    });
}

}  // namespace zrsadmin_test
