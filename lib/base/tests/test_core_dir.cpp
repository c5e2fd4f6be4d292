// Core-dump directory and the program stamp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzhost.h"
#include "qztest.h"
#include "require.h"

namespace {

std::string cwd() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? buf : "";
}

// Keeps only the permission, set-id and sticky bits. A path that stat cannot reach gives 0, which
// equals none of the modes expected below, so a missing directory fails the check.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

TEST(CoreDirectory, CreatesTheChainWritableByAllListableByNone) {
    umask(077);  // the created modes must not depend on the caller's umask
    EXPECT_EQ(0, zrd_SetCoreDirectory("qzdaemon"));
    EXPECT_EQ("/usr/QZ/PD/cores/qzdaemon", cwd());
    for (const char* d : {"/usr/QZ/PD", "/usr/QZ/PD/cores", "/usr/QZ/PD/cores/qzdaemon"}) {
        SCOPED_TRACE(d);
        // 01733 is the sticky bit, rwx for the owner and wx for group and others: they may enter
        // and create files but not list. Under the umask of 077 a plain mkdir with this mode would
        // give 01700.
        EXPECT_EQ(01733u, modeOf(d));
    }
    // Again, from anywhere: the existing directories are simply entered.
    ASSERT_EQ(0, chdir("/tmp"));
    EXPECT_EQ(0, zrd_SetCoreDirectory("qzdaemon"));
    EXPECT_EQ("/usr/QZ/PD/cores/qzdaemon", cwd());
}

TEST(CoreDirectory, ExistingDirectoriesKeepTheirMode) {
    // The mkdir has to succeed, so this test needs a tree where /usr/QZ/PD does not exist yet. The
    // chmod then sets 0750 exactly, whatever the umask.
    ASSERT_EQ(0, mkdir("/usr/QZ/PD", 0700));
    ASSERT_EQ(0, chmod("/usr/QZ/PD", 0750));
    EXPECT_EQ(0, zrd_SetCoreDirectory("other"));
    EXPECT_EQ(0750u, modeOf("/usr/QZ/PD"));
    EXPECT_EQ(01733u, modeOf("/usr/QZ/PD/cores/other"));
}

TEST(CoreDirectory, FailingStepIsReportedAndLeavesTheRoot) {
    struct Case {
        const char* what;
        const char* dir;
        const char* blocker;  // a plain file where a directory must be
        // Expected return value, which tells the failing stage: 1 for the name, then 3, 4 and 5
        // going down the directory chain.
        int step;
    } cases[] = {
        {"null name", nullptr, nullptr, 1},
        {"PD is a file", "prog", "/usr/QZ/PD", 3},
        {"cores is a file", "prog", "/usr/QZ/PD/cores", 4},
        {"program directory is a file", "prog", "/usr/QZ/PD/cores/prog", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.blocker) {
            // Undo the previous case's blocker and lay out the directories above this one.
            std::string parent = c.blocker;
            // Cuts the last component: "/usr/QZ/PD/cores" leaves "/usr/QZ/PD", which mkdir -p then
            // creates, so the blocker is the first obstacle met.
            parent.resize(parent.rfind('/'));
            ASSERT_EQ(0, std::system(("rm -rf /usr/QZ/PD && mkdir -p " + parent).c_str()));
            qztest::writeFile(c.blocker, "not a directory");
        }
        // Starting in /tmp shows that the "/" checked below comes from the call itself.
        ASSERT_EQ(0, chdir("/tmp"));
        EXPECT_EQ(c.step, zrd_SetCoreDirectory(c.dir));
        EXPECT_EQ("/", cwd());
    }
}

TEST(CoreDirectory, FullCoreDumpKeepsAnonymousMemoryInTheDump) {
    const char* filterFile = "/proc/self/coredump_filter";
    QZTEST_REQUIRE(access(filterFile, W_OK) == 0, "a core dump filter", std::string(filterFile) + " is not writable");
    // Bits 0 and 1, the anonymous mappings, start cleared, so finding them set afterwards is the
    // work of the call: 0x30 has to become at least 0x33.
    qztest::writeFile(filterFile, "0x30");
    zrd_SetFullCoreDump();
    unsigned long filter = std::strtoul(qztest::readFile(filterFile).c_str(), nullptr, 16);
    EXPECT_EQ(0x3ul, filter & 0x3ul);
    EXPECT_EQ(0x30ul, filter & 0x30ul) << "the other kinds are kept";
}

TEST(ProgramStamp, MarkerErrnoAddressAndName) {
    const std::string exact(200, 'n');
    const std::string longer(260, 'm');
    struct Case {
        const char* name;
        std::string data;  // all 200 bytes
    } cases[] = {
        {"qzdaemon 1.4 built Jan 3", std::string("qzdaemon 1.4 built Jan 3") + std::string(176, '\0')},
        {nullptr, std::string(200, '\0')},
        {exact.c_str(), exact},
        {longer.c_str(), std::string(200, 'm')},
    };
    for (const auto& c : cases) {
        ZrdProgramTimestamp t;
        std::memset(&t, 0, sizeof t);
        zrdSetProgramTimestamp(&t, c.name);
        EXPECT_EQ(0, std::memcmp(t.errno_eyecatcher, "ERRNOPTR", 8));
        EXPECT_EQ(&errno, t.perrno);
        // Compares by size, not up to a NUL: a 200-byte name fills the field with no terminator,
        // and a 260-byte one is cut to 200.
        EXPECT_EQ(c.data, std::string(t.data, sizeof t.data));
    }
    zrdSetProgramTimestamp(nullptr, "ignored");
}

}  // namespace
