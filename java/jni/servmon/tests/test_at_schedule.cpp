// The sniffer's scheduling of a command through `at`: what it refuses before
// `at` is started, and what a recording `at` on PATH is given.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "at_schedule.h"
#include "qztest.h"

namespace {

// A station program that is surely in /usr/QZ/bin (the test depends on it).
const std::string kProgram = "/usr/QZ/bin/trapd";

TEST(AtCommandCheck, AcceptsOnlyPlainWordsStartingWithAStationProgram) {
    struct Case {
        std::string command;
        bool accepted;
    } cases[] = {
        {kProgram, true},
        {kProgram + " -p 162 -b 127.0.0.1", true},
        {"  " + kProgram + " a_b.c/d-e=f,g:h@i+j%k", true},
        {kProgram + "\n/bin/sh", false},
        {kProgram + "\r", false},
        {kProgram + "; rm -rf /", false},
        {kProgram + " | mail x", false},
        {kProgram + " && x", false},
        {kProgram + " $(id)", false},
        {kProgram + " `id`", false},
        {kProgram + " 'a'", false},
        {kProgram + " \"a\"", false},
        {kProgram + " > /tmp/x", false},
        {kProgram + " *", false},
        {kProgram + " ~", false},
        {kProgram + "\tx", false},
        {kProgram + " caf\xc3\xa9", false},
        {"trapd", false},
        {"./trapd", false},
        {"/bin/sh -c x", false},
        {"/usr/QZ/bin", false},
        {"/usr/QZ/bin/", false},
        {"/usr/QZ/bin/../bin/trapd", false},
        {"/usr/QZ/bin/./trapd", false},
        {"/usr/QZ/binx/trapd", false},
        {"/usr/QZ/bin/no-such-program", false},
        {"", false},
        {"   ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.accepted, servmon::atCommandAcceptable(c.command.c_str())) << c.command;
    EXPECT_FALSE(servmon::atCommandAcceptable(nullptr));
}

TEST(AtCommandCheck, RefusesADirectoryAndAFileThatIsNotExecutable) {
    // Files made in /usr/QZ/bin of the test's private tree.
    ASSERT_EQ(0, mkdir("/usr/QZ/bin/subdir", 0755));
    qztest::writeFile("/usr/QZ/bin/plainfile", "data\n", 0644);
    EXPECT_FALSE(servmon::atCommandAcceptable("/usr/QZ/bin/subdir"));
    EXPECT_FALSE(servmon::atCommandAcceptable("/usr/QZ/bin/subdir/x"));
    EXPECT_FALSE(servmon::atCommandAcceptable("/usr/QZ/bin/plainfile"));
}

class RecordingAt : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qztest::makeTempDir("recat");
        qztest::writeFile(dir_ + "/at",
                          "#!/bin/sh\n"
                          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + dir_ + "/args\n"
                          "cat > " + dir_ + "/input\n"
                          "exit ${AT_STATUS:-0}\n",
                          0755);
        const char* path = getenv("PATH");
        oldPath_ = path ? path : "";
        setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
        unsetenv("AT_STATUS");
    }
    void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

    bool ran() { return access((dir_ + "/args").c_str(), F_OK) == 0; }
    std::string args() { return qztest::readFile(dir_ + "/args"); }
    std::string input() { return qztest::readFile(dir_ + "/input"); }

    std::string dir_;
    std::string oldPath_;
};

TEST_F(RecordingAt, GetsTheTimeAsArgumentsAndTheCommandWithALineEndOnItsInput) {
    const std::string command = kProgram + " -x 1";
    EXPECT_EQ(1, servmon::scheduleWithAt(15, command.c_str()));
    EXPECT_EQ("now\n+\n15\nminutes\n", args());
    EXPECT_EQ(command + "\n", input());
}

TEST_F(RecordingAt, TakesACommandLongerThanAnyFixedBufferWhole) {
    std::string command = kProgram;
    while (command.size() < 3000) command += " argument-" + std::to_string(command.size());
    EXPECT_EQ(1, servmon::scheduleWithAt(0, command.c_str()));
    EXPECT_EQ(command + "\n", input());
}

TEST_F(RecordingAt, ReportsAFailingAtAsZero) {
    setenv("AT_STATUS", "1", 1);
    EXPECT_EQ(0, servmon::scheduleWithAt(5, kProgram.c_str()));
    EXPECT_TRUE(ran());
}

TEST_F(RecordingAt, StartsNoAtForARefusedCommandOrANegativeTime) {
    EXPECT_EQ(0, servmon::scheduleWithAt(5, (kProgram + "; reboot").c_str()));
    EXPECT_EQ(0, servmon::scheduleWithAt(5, nullptr));
    EXPECT_EQ(0, servmon::scheduleWithAt(5, "/bin/true"));
    EXPECT_EQ(0, servmon::scheduleWithAt(-1, kProgram.c_str()));
    EXPECT_FALSE(ran());
}

TEST_F(RecordingAt, GivesZeroWhenNoAtCanBeFound) {
    setenv("PATH", (dir_ + "/nowhere").c_str(), 1);
    EXPECT_EQ(0, servmon::scheduleWithAt(5, kProgram.c_str()));
}

TEST_F(RecordingAt, SurvivesAnAtThatLeavesWithoutReadingItsInput) {
    qztest::writeFile(dir_ + "/at", "#!/bin/sh\nexec 0<&-\nexit 0\n", 0755);
    std::string command = kProgram;
    while (command.size() < 200000) command += " a";
    // The command did not reach `at` whole: a failure, and no SIGPIPE.
    EXPECT_EQ(0, servmon::scheduleWithAt(1, command.c_str()));
}

}  // namespace
