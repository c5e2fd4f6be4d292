// The installation lock as scripts use it: take, report the holder, release;
// and many takers at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace {

// Each test takes and frees the lock at this one fixed path, so two running at once would upset
// each other.
const std::string Lock = "/usr/QZ/install/qzicrlock.sem";

// The list is taken by value, so putting the program's path in front leaves a case's own `take`
// unchanged for later use.
qztest::RunResult lock(std::vector<std::string> args) {
    args.insert(args.begin(), qztest::binPath("qzicrlock"));
    return qztest::runProgram(args);
}

class LockTest : public ::testing::Test {
protected:
    // The directory is made again here because one test removes it; neither call is checked, as
    // the directory may already stand and the lock file may be absent.
    void SetUp() override { mkdir("/usr/QZ/install", 0755); unlink(Lock.c_str()); }
};

struct HolderCase {
    std::vector<std::string> take;
    std::string file;     // the lock file's bytes afterwards
    std::string shown;    // what a second taker prints
};

TEST_F(LockTest, HolderTextIsKeptAndShownToTheNextTaker) {
    // The holder's text is stored whole but shown only up to its first blank: "pid 42 of install"
    // stays in the file, while the refused taker prints "pid". A second argument is dropped.
    const HolderCase cases[] = {
        {{"holder123"}, "holder123", "holder123"},
        {{}, "", ""},
        {{"pid 42 of install"}, "pid 42 of install", "pid"},
        {{"first", "second"}, "first", "first"},
    };
    for (const HolderCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Without this the holder left by the previous case would refuse the take below with
        // status 1.
        unlink(Lock.c_str());
        qztest::RunResult r = lock(c.take);
        EXPECT_EQ(0, r.exitCode()) << r.err;
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.file, qztest::readFile(Lock));
        r = lock({"other"});
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ(c.shown, r.out);
        EXPECT_EQ(c.file, qztest::readFile(Lock)) << "a refused taker leaves the holder's text";
    }
}

TEST_F(LockTest, ReleaseThenTakeAgain) {
    ASSERT_EQ(0, lock({"a"}).exitCode());
    qztest::RunResult r = lock({"-U"});
    EXPECT_EQ(0, r.exitCode());
    // The file's presence is the lock, so a release has to remove it, not just empty it.
    EXPECT_NE(0, access(Lock.c_str(), F_OK));
    EXPECT_EQ(0, lock({"-U"}).exitCode()) << "releasing a free lock is no error";
    EXPECT_EQ(0, lock({"b"}).exitCode());
    EXPECT_EQ("b", qztest::readFile(Lock));
}

// A mistyped option neither takes nor releases the lock.
TEST_F(LockTest, AnOptionOtherThanReleaseIsRefused) {
    for (const char* wrong : {"-u", "--release"}) {
        qztest::RunResult r = lock({wrong});
        EXPECT_EQ(2, r.exitCode()) << wrong;
        EXPECT_EQ("usage: qzicrlock [holder-text]\n       qzicrlock -U\n", r.err);
        EXPECT_NE(0, access(Lock.c_str(), F_OK)) << wrong << " took the lock";
    }
    // The same refusal is now tried against a held lock, which must keep its text.
    ASSERT_EQ(0, lock({"a"}).exitCode());
    EXPECT_EQ(2, lock({"-x"}).exitCode());
    EXPECT_EQ("a", qztest::readFile(Lock)) << "the holder's lock stays";
}

TEST_F(LockTest, LockDirectoryMissingGivesStatusTwo) {
    // This works only on an empty directory, which relies on SetUp having removed the lock file.
    rmdir("/usr/QZ/install");
    qztest::RunResult r = lock({"x"});
    EXPECT_EQ(2, r.exitCode());
    EXPECT_EQ("qzicrlock:  cannot open semaphore file (/usr/QZ/install/qzicrlock.sem):  No such file or directory\n",
              r.err);
}

TEST_F(LockTest, LinkInPlaceOfTheLockIsNeverFollowed) {
    qztest::writeFile("/tmp/target", "secret words");
    // The target is readable and has text, so a taker that followed the link would show or change
    // it.
    ASSERT_EQ(0, symlink("/tmp/target", Lock.c_str()));
    qztest::RunResult r = lock({"x"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("", r.out);
    EXPECT_EQ("secret words", qztest::readFile("/tmp/target"));
}

TEST_F(LockTest, OfManyConcurrentTakersExactlyOneWins) {
    std::vector<pid_t> pids;
    // All 24 are started before the first is waited for, so that their takes can overlap.
    for (int i = 0; i < 24; ++i)
        pids.push_back(qztest::startProgram({qztest::binPath("qzicrlock"), "taker" + std::to_string(i)}));
    int zero = 0, one = 0;
    for (pid_t p : pids) {
        int st = qztest::waitExit(p, 30000);
        ASSERT_TRUE(WIFEXITED(st));
        // Any other status is counted in neither sum, so 1 and 23 together also show that no taker
        // ended with an error.
        if (WEXITSTATUS(st) == 0) ++zero;
        if (WEXITSTATUS(st) == 1) ++one;
    }
    EXPECT_EQ(1, zero);
    EXPECT_EQ(23, one);
    // Searching back from position 0 matches only at the start; which taker won is left open.
    EXPECT_EQ(0u, qztest::readFile(Lock).rfind("taker", 0));
}

}  // namespace
