// The real zrsecd beside a test.
#include "secdaemon.h"

#include <cstdlib>
#include <random>

#include "qztest.h"
#include "secpeer.h"
#include "zrstransport.h"

namespace secpeer {

// Prepares, starts and stops a real zrsecd for a test. prepareDaemon must come first, as it
// provides the service entry, directories and seeds; startZrsecd then sends the daemon's stderr to
// this file, which explains a failed start and is searched by stopZrsecd for sanitizer reports.
const char* const kDaemonErr = "/tmp/zrsecd.err";

std::string randomBytes(size_t n) {
    std::random_device rd;
    std::string s(n, '\0');
    // Keeps the low byte of each draw; the result may contain NULs, so its size counts, not a
    // terminator.
    for (char& c : s) c = static_cast<char>(rd());
    return s;
}

void writeSeeds() {
    qztest::writeFile("/usr/QZ/security/conf/zrsecd.seed", randomBytes(32), 0600);
    qztest::writeFile("/usr/QZ/security/conf/zrsecltd.seed", randomBytes(32), 0600);
}

::testing::AssertionResult prepareDaemon(uint16_t* port) {
    installEngine();
    *port = qztest::freeLoopbackPort();
    if (!qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(*port) + "/tcp\n"))
        return ::testing::AssertionFailure() << "no private /etc/services";
    if (system("mkdir -p /usr/QZ/security/conf && install -d -m 0700 /usr/QZ/security/Daemons") != 0)
        return ::testing::AssertionFailure() << "the daemon's directories cannot be made";
    writeSeeds();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult startZrsecd(pid_t* pid, const std::vector<std::string>& options) {
    // exec replaces the shell, so the pid returned is the daemon's own and stopProgram reaches it
    // directly. Options are joined unquoted, so the shell splits and expands them.
    std::string command = "exec " + qztest::binPath("zrsecd");
    for (const std::string& o : options) command += " " + o;
    *pid = qztest::startProgram({"/bin/sh", "-c", command + " 2>" + kDaemonErr});
    if (*pid <= 0) return ::testing::AssertionFailure() << "zrsecd did not start";
    // A pid alone does not show readiness; clients can connect only once the socket listens.
    if (!qztest::waitForUnixSocket(ZRS_SEC_SOCKET, 20000))
        return ::testing::AssertionFailure() << "zrsecd does not listen: " << qztest::readFile(kDaemonErr);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult noSanitizerReport(const std::string& output) {
    for (const char* mark : {"Sanitizer", "runtime error"})
        if (output.find(mark) != std::string::npos) return ::testing::AssertionFailure() << output;
    return ::testing::AssertionSuccess();
}

void stopZrsecd(pid_t pid) {
    if (pid > 0) qztest::stopProgram(pid);
    // Read after the stop, so that reports written at exit are included.
    EXPECT_TRUE(noSanitizerReport(qztest::readFile(kDaemonErr)));
}

}  // namespace secpeer
