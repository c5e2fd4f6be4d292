/*
 * Writes new seeds and a configuration with security off, then starts zrsecd and waits for its
 * Unix socket and after that its TCP port.
 */
#include "security_off.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "qztest.h"
#include "secpeer.h"

pid_t startSecurityOff(int port) {
    // Static, so that repeated calls in one process install the engine once.
    static bool engine = false;
    if (!engine) {
        secpeer::installEngine();
        engine = true;
    }
    // The && chain stops at the first failing command, and the daemon is then not started.
    if (system("mkdir -p /usr/QZ/security/conf && install -d -m 0700 /usr/QZ/security/Daemons && "
               "head -c 32 /dev/urandom > /usr/QZ/security/conf/zrsecd.seed && "
               "head -c 32 /dev/urandom > /usr/QZ/security/conf/zrsecltd.seed && "
               "chmod 0600 /usr/QZ/security/conf/*.seed") != 0) {
        ADD_FAILURE() << "security directories";
        return -1;
    }
    chmod("/usr/QZ/sockets", 0755);
    qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = OFF\n", 0644);
    pid_t pid = qztest::startProgram({qztest::binPath("zrsecd")});
    if (pid <= 0 || !qztest::waitForUnixSocket("/usr/QZ/sockets/ZRSEC.s", 20000) ||
        !qztest::waitForTcpPort(port, 20000)) {
        ADD_FAILURE() << "zrsecd did not start";
        return pid;
    }
    return pid;
}
