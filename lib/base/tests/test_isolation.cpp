// The test environment itself: every test case must see a private, freshly laid
// out /usr/QZ and /tmp and a private SysV IPC namespace, or tests of the
// station's literal paths would collide with each other and with a real station.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qztest.h"

TEST(Isolation, InstallationTreeIsFreshAndPrivate) {
    for (const char* d : {"bin", "conf", "log", "sockets", "pids", "databases", "security"}) {
        struct stat st{};
        EXPECT_EQ(0, stat((std::string("/usr/QZ/") + d).c_str(), &st)) << d;
    }
    // Nothing another test wrote can be here.
    EXPECT_NE(0, access("/usr/QZ/conf/isolation-marker", F_OK));
    qztest::writeFile("/usr/QZ/conf/isolation-marker", "x");
    EXPECT_NE(0, access("/tmp/isolation-marker", F_OK));
    qztest::writeFile("/tmp/isolation-marker", "x");
}

TEST(Isolation, SecondCaseDoesNotSeeTheFirstCasesFiles) {
    EXPECT_NE(0, access("/usr/QZ/conf/isolation-marker", F_OK));
    EXPECT_NE(0, access("/tmp/isolation-marker", F_OK));
}

TEST(Isolation, IpcNamespaceStartsEmpty) {
    struct shm_info info{};
    int maxid = shmctl(0, SHM_INFO, reinterpret_cast<struct shmid_ds*>(&info));
    ASSERT_GE(maxid, 0);
    EXPECT_EQ(0, info.used_ids);
}

TEST(Isolation, OverlayReplacesAnEtcFileForThisTestOnly) {
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "qztest 4242/tcp\n"));
    EXPECT_EQ("qztest 4242/tcp\n", qztest::readFile("/etc/services"));
}

TEST(Isolation, RunProgramCapturesOutputAndStatus) {
    auto r = qztest::runProgram({"/bin/sh", "-c", "cat; echo err >&2; exit 3"}, "hello");
    EXPECT_EQ(3, r.exitCode());
    EXPECT_EQ("hello", r.out);
    EXPECT_EQ("err\n", r.err);
}
