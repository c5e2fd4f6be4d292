// tools/run-map.sh on a prefix of its own, with a stand-in map program: the
// Xvfb it starts and the authority file that lets the operator's clients in,
// which Xvfb of an earlier run it takes again, and a link planted at the
// authority file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qztest.h"

namespace {

const std::string kPrefix = "/tmp/qz";
const std::string kAuthority = kPrefix + "/pids/qzw_run.xauth";
const std::string kLog = kPrefix + "/log/qzw_run.log";

// "<what> :N, pid P" in the script's output: the display, "" for none.
std::string displayAfter(const std::string& out, const std::string& what) {
    const size_t at = out.find(what + " :");
    if (at == std::string::npos) return "";
    const size_t from = at + what.size() + 1;
    const size_t end = out.find_first_of(" ,", from);
    return out.substr(from, end - from);
}

bool opensWith(const std::string& display, const std::string& authority) {
    return qztest::runProgram({"/usr/bin/xdpyinfo", "-display", display}, "", {"XAUTHORITY=" + authority})
               .exitCode() == 0;
}

class RunMap : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"", "/bin", "/log", "/pids", "/security"})
            ASSERT_EQ(0, mkdir((kPrefix + d).c_str(), 0755)) << d;
        qztest::writeFile(kPrefix + "/security/secadmin.password", "secret\n", 0600);
        // The program tells its log what it was given and whether the
        // display opened for it, then stays.
        qztest::writeFile(kPrefix + "/bin/qzw",
                          "#!/bin/sh\n"
                          "echo \"XAUTHORITY=$XAUTHORITY\"\n"
                          "/usr/bin/xdpyinfo >/dev/null 2>&1 && echo 'display opened'\n"
                          "echo 'Initialization complete'\n"
                          "exec sleep 600\n",
                          0755);
    }

    qztest::RunResult run() {
        return qztest::runScript(std::string(QZ_SOURCE_DIR) + "/tools/run-map.sh", {kPrefix},
                                 {"-DISPLAY", "-XAUTHORITY"}, 60000);
    }
};

TEST_F(RunMap, TheProgramGetsTheXvfbAndItsAuthority) {
    const qztest::RunResult r = run();
    ASSERT_EQ(0, r.exitCode()) << r.out;
    const std::string display = displayAfter(r.out, "Xvfb");
    ASSERT_FALSE(display.empty()) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("display authority: " + kAuthority)) << r.out;
    const std::string log = qztest::readFile(kLog);
    EXPECT_NE(std::string::npos, log.find("XAUTHORITY=" + kAuthority + "\ndisplay opened\n")) << log;
    EXPECT_TRUE(opensWith(display, kAuthority));
    EXPECT_FALSE(opensWith(display, "/dev/null"));
}

TEST_F(RunMap, AnEarlierXvfbIsTakenAgainOnlyWhileItWantsTheCookie) {
    const qztest::RunResult first = run();
    ASSERT_EQ(0, first.exitCode()) << first.out;
    const std::string display = displayAfter(first.out, "Xvfb");
    ASSERT_FALSE(display.empty()) << first.out;
    const qztest::RunResult again = run();
    ASSERT_EQ(0, again.exitCode()) << again.out;
    EXPECT_NE(std::string::npos, again.out.find("Xvfb " + display + " (started before)")) << again.out;

    // A server of the record's that lets anyone in is passed over.
    const pid_t open = qztest::startProgram({"/usr/bin/Xvfb", ":77", "-nolisten", "tcp", "-noreset"});
    ASSERT_GT(open, 0);
    ASSERT_TRUE(qztest::eventually([] { return opensWith(":77", "/dev/null"); }, 30000));
    qztest::writeFile(kPrefix + "/pids/qzw_run.xvfb", "77 " + std::to_string(open) + "\n");
    const qztest::RunResult third = run();
    ASSERT_EQ(0, third.exitCode()) << third.out;
    const std::string fresh = displayAfter(third.out, "Xvfb");
    EXPECT_NE(":77", fresh) << third.out;
    EXPECT_EQ(std::string::npos, third.out.find("(started before)")) << third.out;
    EXPECT_TRUE(opensWith(fresh, kAuthority));
    EXPECT_FALSE(opensWith(fresh, "/dev/null"));
    qztest::stopProgram(open);
}

TEST_F(RunMap, ALinkAtTheAuthorityFileIsNeitherFollowedNorKept) {
    qztest::writeFile("/tmp/victim", "keep\n", 0644);
    ASSERT_EQ(0, symlink("/tmp/victim", kAuthority.c_str()));
    const qztest::RunResult r = run();
    ASSERT_EQ(0, r.exitCode()) << r.out;
    EXPECT_EQ("keep\n", qztest::readFile("/tmp/victim"));
    struct stat st {};
    ASSERT_EQ(0, lstat(kAuthority.c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_TRUE(opensWith(displayAfter(r.out, "Xvfb"), kAuthority));
}

}  // namespace
