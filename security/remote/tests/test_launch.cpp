// The launcher's starter arguments for security off, its exec of the
// starter (a recording one in a private /usr/QZ/bin), and its return for a
// level that is neither on nor off, so that the caller's own check decides.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "RemoteLaunch.h"
#include "qztest.h"

namespace {

TEST(RemoteLaunch, StarterArguments) {
    char a0[] = "zrsec_admin", a1[] = "-x", a2[] = "y";
    char* argv[] = {a0, a1, a2, nullptr};
    const std::vector<std::string> expected = {
        "/usr/QZ/bin/zrsec_admin", "-P /usr/QZ/bin/zrsec_admin",
        "-C /usr/QZ/bin/zrsec_admin -x y  -display %s -title %s", "-T \"Administration for server1\"", "server1"};
    EXPECT_EQ(zrsremote::rsamArguments("/usr/QZ/bin/zrsec_admin", "Administration", "server1", 3, argv), expected);
    EXPECT_EQ(zrsremote::joinedArguments(1, argv), "");
}

// Security off: the process becomes the starter, with those arguments.
TEST(RemoteLaunch, SecurityOffExecsTheStarter) {
    // A private /usr/QZ/bin holding only the recording starter.
    ASSERT_EQ(system("mkdir -p /tmp/rsambin"), 0);
    qztest::writeFile("/tmp/rsambin/rsam", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > /tmp/rsam.args\n",
                      0755);
    ASSERT_EQ(mount("/tmp/rsambin", "/usr/QZ/bin", nullptr, MS_BIND, nullptr), 0);
    const int rc = qztest::inChild([] {
        char a0[] = "zrsec_admin";
        char* argv[] = {a0, nullptr};
        zrsremote::launchAtLevel(23, "server1", "/usr/QZ/bin/zrsec_admin", "Administration", 1, argv);
        return 7;   // never reached: the starter took over
    });
    umount("/usr/QZ/bin");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(qztest::readFile("/tmp/rsam.args"),
              "[-P /usr/QZ/bin/zrsec_admin]\n[-C /usr/QZ/bin/zrsec_admin  -display %s -title %s]\n"
              "[-T \"Administration for server1\"]\n[server1]\n");
}

TEST(RemoteLaunch, OtherLevelsReturn) {
    char a0[] = "zrsec_admin";
    char* argv[] = {a0, nullptr};
    for (int level : {24, 4, 6}) zrsremote::launchAtLevel(level, "server1", "/usr/QZ/bin/zrsec_admin", "T", 1, argv);
    SUCCEED();
}

}  // namespace
