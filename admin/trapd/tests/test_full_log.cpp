// The trap log on a full disk: trapd holds the lines it cannot write, as many
// as it may (TRAPD_LOG_HELD_LINES), and answers an inform only once its line
// is written or held; past that an inform is neither answered nor passed on,
// so its sender sends it again, while plain traps still reach the readers.
// With room again the held lines go in, in order, then the line that counts
// them, and the inform sent again is taken once.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>

#include "inform_sender.h"
#include "resume_reader.h"
#include "trap_datagram.h"
#include "trapd_fixture.h"

namespace {

const char kLogDir[] = "/usr/QZ/log";
const char kFiller[] = "/usr/QZ/log/filler";
const char kErr[] = "/tmp/trapd-full-log.err";
constexpr int kHeld = 3;
// The request id of the inform of specific number n (two bytes in the answer).
int id(int n) { return 700 + n; }

class TrapdFullLog : public TrapdTest {
protected:
    void SetUp() override {
        TrapdTest::SetUp();
        mkdir(kLogDir, 0755);
        ASSERT_EQ(0, mount("qz-traplog", kLogDir, "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755"))
            << strerror(errno);
        unlink(kErr);
        setenv("TRAPD_LOG_HELD_LINES", std::to_string(kHeld).c_str(), 1);
    }
    void TearDown() override {
        TrapdTest::TearDown();
        unsetenv("TRAPD_LOG_HELD_LINES");
        umount2(kLogDir, MNT_DETACH);
    }
    // The log's lines of enterprise 99's informs, by their specific number,
    // in the log's order; the notice as 0.
    std::vector<int> informsLogged() {
        std::vector<int> found;
        for (const std::string& line : logLines()) {
            if (line.find("the disk was full") != std::string::npos) found.push_back(0);
            const size_t at = line.find("enterprise 1.3.6.1.4.1.99 generic 6 specific ");
            if (at != std::string::npos) found.push_back(std::atoi(line.c_str() + at + 45));
        }
        return found;
    }
};

TEST_F(TrapdFullLog, AnInformIsAnsweredOnlyOnceItsLineIsKept) {
    startTrapd(kErr);
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    InformSender agent(udpPort_);
    // The log has room: written at once.
    agent.send(id(1), 1);
    EXPECT_EQ(1, agent.answers(1)[id(1)]);
    ASSERT_EQ(std::vector<int>{1}, readTraps(reader, 1));
    ASSERT_EQ(std::vector<int>{1}, informsLogged());

    ASSERT_TRUE(qztest::fillDisk(kFiller));
    // Plain traps of another enterprise until the log's last page is full
    // too: the first that is on the stream but not in the log is held.
    int padding = 0;
    for (;; ++padding) {
        ASSERT_LT(padding, 200) << "the log never filled";
        const size_t before = logLines().size();
        sendDatagram(v1TrapDatagram(98, 100 + padding, "padding"));
        ASSERT_EQ(std::vector<int>{100 + padding}, readTraps(reader, 1));
        if (logLines().size() == before) break;
    }
    // Held: answered, and on the stream.
    for (int n = 2; n < 1 + kHeld; ++n) {
        agent.send(id(n), n);
        EXPECT_EQ(1, agent.answers(1)[id(n)]) << n;
    }
    EXPECT_EQ((std::vector<int>{2, 3}), readTraps(reader, kHeld - 1));
    // Past the bound (the padding trap and two informs held): the inform is
    // not answered nor passed on; the plain
    // trap after it is (the stream is in the order trapd took them).
    agent.send(id(4), 4);
    sendDatagram(v1TrapDatagram(99, 6, "a plain trap"));
    EXPECT_EQ(std::vector<int>{6}, readTraps(reader, 1));
    EXPECT_TRUE(agent.answers(1, 0).empty());
    EXPECT_NE(std::string::npos, qztest::readFile(kErr).find("informs are left unanswered: the trap log cannot be "
                                                             "written (No space left on device)"))
        << qztest::readFile(kErr);
    // Nothing of a line went into the full log.
    EXPECT_EQ(std::vector<int>{1}, informsLogged());

    ASSERT_EQ(0, unlink(kFiller));
    ASSERT_TRUE(qztest::eventually([&] { return informsLogged().size() == 4; }, 20000)) << logLines().size();
    EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), informsLogged());
    const std::vector<std::string> lines = logLines();
    EXPECT_NE(std::string::npos, lines.back().find(": 3 lines were held and written late, 2 were lost")) << lines.back();
    LogFields f;
    EXPECT_TRUE(splitLogLine(lines.back(), &f)) << lines.back();
    // The padding trap held is just before the held informs.
    EXPECT_NE(std::string::npos, lines[lines.size() - 4].find("specific " + std::to_string(100 + padding) + " "))
        << lines[lines.size() - 4];
    // The sender sends it again: taken now, once.
    agent.send(id(4), 4);
    EXPECT_EQ(1, agent.answers(1)[id(4)]);
    EXPECT_EQ(std::vector<int>{4}, readTraps(reader, 1));
    agent.send(id(4), 4);
    EXPECT_EQ(1, agent.answers(1)[id(4)]);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 0, 4}), informsLogged());
    EXPECT_TRUE(trapdAlive());
}

}  // namespace
