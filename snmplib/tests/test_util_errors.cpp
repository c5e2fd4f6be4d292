// Error texts, the white-space strip and the collector checks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "qzsnmp_errors.h"
#include "qzsnmp_util.h"
#include "qztest.h"

namespace {

// Pins down the error texts, the in-place strip and the answers about the collector and its
// companion programs. The first two tests compare plain inputs with outputs. The other two work on
// fixed paths under /usr/QZ and build up state as they go, so the order of their steps matters:
// each file is written only after the answer without it has been checked.
TEST(SnmpErrors, TextsOfTheTableAndOfUnknownCodes) {
    EXPECT_STREQ("The operation completed successfully", QZsnmpErrString(0));
    EXPECT_STREQ("Could not bind to specified local port", QZsnmpErrString(7));
    EXPECT_STREQ("Could not bind to specified local port", QZsnmpErrString(8));
    EXPECT_STREQ("SNMP Configuration Database version mismatch", QZsnmpErrString(QZSNMPERR_CONF_VERSION));
    EXPECT_STREQ("Invalid SNMP Configuration compatability options", QZsnmpErrString(QZSNMPERR_BAD_COMPAT));
    EXPECT_STREQ("Lost connection to trapd; can no longer receive traps", QZsnmpErrString(64));
    EXPECT_STREQ("Unknown Error", QZsnmpErrString(-1));
    EXPECT_STREQ("Unknown Error", QZsnmpErrString(65));
    EXPECT_EQ(QZsnmpErrString(33), QZsnmpErrString(33));
}

TEST(SnmpUtil, StripModes) {
    // A text of blanks only is the odd case: stripTrailing leaves it untouched, while stripBoth
    // empties it.
    struct {
        const char* in;
        stripType mode;
        const char* out;
    } cases[] = {
        {"  a b   ", stripBoth, "a b"},      {"  a b   ", stripLeading, "a b   "},
        {"  a b   ", stripTrailing, "  a b"}, {"   ", stripTrailing, "   "},
        {"   ", stripBoth, ""},              {"\t\nx\r\n", stripBoth, "x"},
        {"", stripBoth, ""},
    };
    for (auto& c : cases) {
        char buf[32];
        strcpy(buf, c.in);
        _QZstrip_whitespace(buf, c.mode);
        EXPECT_STREQ(c.out, buf) << "[" << c.in << "] mode " << c.mode;
    }
    _QZstrip_whitespace(nullptr, stripBoth);
}

// The collector counts as running exactly while another process holds a lock
// on its process-id file.
TEST(SnmpUtil, CollectorRunsWhileItsPidFileIsLocked) {
    const char* pidFile = getSnmpCollectPidFile();
    EXPECT_STREQ("/usr/QZ/pids/snmpCollectPid", pidFile);
    EXPECT_EQ(pidFile, getSnmpCollectPidFile());
    EXPECT_EQ(0, isSnmpCollectRunning());
    qztest::writeFile(pidFile, "1\n");
    EXPECT_EQ(0, isSnmpCollectRunning());

    // A process's own fcntl lock never conflicts with its own requests, so a child has to hold it.
    // The ready pipe reports the lock before the parent asks; the release pipe keeps the child,
    // and so the lock, alive during the checks.
    int ready[2], release[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(release));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(pidFile, O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        char c = fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    ASSERT_EQ('y', c);
    EXPECT_EQ(1, isSnmpCollectRunning());
    // Not installed: nothing to worry about, whatever the file says.
    EXPECT_EQ(1, isSnmpCollectHappy());
    qztest::writeFile("/usr/QZ/bin/snmpCollect", "#!/bin/sh\n", 0755);
    EXPECT_EQ(1, isSnmpCollectHappy());
    (void)!write(release[1], "x", 1);
    int status;
    // The lock goes when the child ends, so the parent waits for that before asking again.
    // Installed but not running then gives 0.
    waitpid(child, &status, 0);
    EXPECT_EQ(0, isSnmpCollectRunning());
    EXPECT_EQ(0, isSnmpCollectHappy());
}

// The first answer, 0, is kept: writing the program file afterwards does not change it.
TEST(SnmpUtil, EventConfiguratorIsLookedAtOnce) {
    EXPECT_EQ(0, eventConfiguratorExists());
    qztest::writeFile("/usr/QZ/bin/xrdtrap", "", 0755);
    EXPECT_EQ(0, eventConfiguratorExists());
    EXPECT_EQ(0, isCnode());
    EXPECT_EQ(nullptr, getServerName());
}

}  // namespace
