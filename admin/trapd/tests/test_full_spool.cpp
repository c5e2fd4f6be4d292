// trapd killed while its spool is full: the backlog kept its last traps in
// memory only, and its files stop short of the numbers its readers took. The
// next trapd numbers on above anything given, so a reader that comes back
// gets every trap this trapd took since, and one whose next traps are gone
// with the killed trapd is told how many. The line that says the spool is
// full names the cause.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include "resume_reader.h"
#include "trap_datagram.h"
#include "trapd_fixture.h"

namespace {


class TrapdFullSpool : public TrapdTest {
protected:
    void SetUp() override {
        TrapdTest::SetUp();
        // A spool of a few pages, in this test's own namespace.
        mkdir("/usr/QZ/spool", 0755);
        ASSERT_EQ(0, mount("qz-spool", "/usr/QZ/spool", "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755"))
            << strerror(errno);
    }
    void TearDown() override {
        TrapdTest::TearDown();
        umount2("/usr/QZ/spool", MNT_DETACH);
    }
    std::string err() { return qztest::readFile(kErr); }
    void sendUpTo(int last) {
        for (; sent_ < last;) {
            ++sent_;
            sendDatagram(v1TrapDatagram(4242, sent_, "spool " + std::to_string(sent_)));
            if (sent_ % 50 == 0 || sent_ == last) {
                const size_t want = size_t(sent_);
                ASSERT_TRUE(qztest::eventually([&] { return logLines().size() >= want; }, 20000)) << sent_;
            }
        }
    }
    void killTrapd() {
        ASSERT_EQ(0, kill(pid_, SIGKILL));
        qztest::waitExit(pid_, 20000);
        pid_ = -1;
        unlink(QZ_TRAPD_SOCKET);
    }
    static constexpr const char* kErr = "/usr/QZ/log/trapd.err";
    int sent_ = 0;
};

TEST_F(TrapdFullSpool, AReaderThatComesBackGetsEveryTrapTheNextTrapdTook) {
    startTrapd(kErr);
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    sendResume(reader, 0);
    ASSERT_EQ(1u, readResumeAnswer(reader).next);
    const char kFull[] = "the backlog keeps traps in memory only from now";
    while (err().find(kFull) == std::string::npos) {
        ASSERT_LT(sent_, 5000) << "the spool never filled: " << err();
        sendUpTo(sent_ + 50);
    }
    // Some more that only memory holds, then trapd is killed.
    sendUpTo(sent_ + 30);
    const int taken = sent_;
    std::vector<int> all(static_cast<size_t>(taken));
    for (int n = 1; n <= taken; ++n) all[size_t(n - 1)] = n;
    ASSERT_EQ(all, readTraps(reader, size_t(taken)));
    // The cause of the failed write, not what an earlier call left.
    EXPECT_NE(std::string::npos, err().find(std::string(kFull) + ": trapd.backlog: No space left on device")) << err();
    killTrapd();

    startTrapd(kErr);
    EXPECT_NE(std::string::npos, err().find("were given before and are no longer held")) << err();
    // Traps and acknowledged informs from the kill on.
    sendUpTo(taken + 40);
    std::vector<int> after;
    for (int n = taken + 1; n <= taken + 40; ++n) after.push_back(n);
    for (int i = 0; i < 4; ++i) {
        const int specific = 9001 + i;
        auto r = qztest::runProgram({"/usr/bin/snmpinform", "-v", "2c", "-c", "public", "-t", "2", "-r", "5",
                                     "127.0.0.1:" + std::to_string(udpPort_), "",
                                     "1.3.6.1.4.1.4242.0." + std::to_string(specific)},
                                    "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"}, 60000);
        ASSERT_EQ(0, r.exitCode()) << r.err;
        after.push_back(specific);
    }
    ASSERT_TRUE(qztest::eventually([&] { return logLines().size() >= size_t(taken + 44); }, 20000));

    const struct {
        const char* what;
        uint64_t last;
        uint64_t missed;  // what the killed trapd gave it that no trapd holds
    } cases[] = {
        {"the reader that took everything", uint64_t(taken), 0},
        {"a reader five behind", uint64_t(taken - 5), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StreamReader back;
        ASSERT_TRUE(back.connected());
        sendResume(back, c.last);
        const ResumeAnswer a = readResumeAnswer(back);
        ASSERT_TRUE(a.came);
        EXPECT_EQ(c.missed, a.missed);
        EXPECT_GT(a.next, uint64_t(taken)) << "a number given before, given again";
        EXPECT_EQ(after, readTraps(back, after.size())) << err();
    }
    EXPECT_NE(std::string::npos, err().find("5 had left it")) << err();
    EXPECT_TRUE(trapdAlive()) << err();
}

}  // namespace
