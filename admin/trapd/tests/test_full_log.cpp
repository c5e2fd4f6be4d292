// The trap log on a full disk: trapd answers an inform only once its line is
// in the file, after the lines it holds, so that no stop or kill loses an
// inform it answered; while the disk is full an inform is neither answered
// nor passed on, so its sender sends it again. Plain traps are held, as many
// as trapd may (TRAPD_LOG_HELD_LINES), and still reach the readers. With room
// again the held lines go in, in order, then the line that counts them, and
// the inform sent again is taken once. A stop waits a while for room to
// write what it holds and says what it could not keep.
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>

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
    // Plain traps of another enterprise until the log's last page is full
    // too: the first that is on the stream but not in the log is held. Its
    // number less 100.
    int padUntilHeld(StreamReader& reader) {
        for (int padding = 0; padding < 200; ++padding) {
            const size_t before = logLines().size();
            sendDatagram(v1TrapDatagram(98, 100 + padding, "padding"));
            EXPECT_EQ(std::vector<int>{100 + padding}, readTraps(reader, 1));
            if (logLines().size() == before) return padding;
        }
        ADD_FAILURE() << "the log never filled";
        return -1;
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

TEST_F(TrapdFullLog, AnInformIsAnsweredOnlyOnceItsLineIsInTheFile) {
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
    const int padding = padUntilHeld(reader);
    // Held lines before it: the inform is not answered nor passed on; the
    // plain trap after it is (the stream is in the order trapd took them).
    agent.send(id(2), 2);
    sendDatagram(v1TrapDatagram(99, 6, "a plain trap"));
    EXPECT_EQ(std::vector<int>{6}, readTraps(reader, 1));
    EXPECT_TRUE(agent.answers(1, 0).empty());
    EXPECT_NE(std::string::npos, qztest::readFile(kErr).find("informs are left unanswered while the trap log cannot "
                                                             "be written (No space left on device"))
        << qztest::readFile(kErr);
    // Past the bound (the padding trap and two plain traps held) a plain
    // trap's line is lost, and the trap still goes on.
    for (int n = 7; n <= 8; ++n) sendDatagram(v1TrapDatagram(99, n, "a plain trap"));
    EXPECT_EQ((std::vector<int>{7, 8}), readTraps(reader, 2));
    // Nothing of a line went into the full log.
    EXPECT_EQ(std::vector<int>{1}, informsLogged());

    ASSERT_EQ(0, unlink(kFiller));
    ASSERT_TRUE(qztest::eventually([&] { return informsLogged().size() == 4; }, 20000)) << logLines().size();
    EXPECT_EQ((std::vector<int>{1, 6, 7, 0}), informsLogged());
    const std::vector<std::string> lines = logLines();
    EXPECT_NE(std::string::npos, lines.back().find(": 3 lines were held and written late, 1 was lost")) << lines.back();
    LogFields f;
    EXPECT_TRUE(splitLogLine(lines.back(), &f)) << lines.back();
    // The padding trap held is just before the held traps.
    EXPECT_NE(std::string::npos, lines[lines.size() - 4].find("specific " + std::to_string(100 + padding) + " "))
        << lines[lines.size() - 4];
    // The sender sends it again: taken now, once, and answered again as a
    // copy.
    agent.send(id(2), 2);
    EXPECT_EQ(1, agent.answers(1)[id(2)]);
    EXPECT_EQ(std::vector<int>{2}, readTraps(reader, 1));
    agent.send(id(2), 2);
    EXPECT_EQ(1, agent.answers(1)[id(2)]);
    EXPECT_EQ((std::vector<int>{1, 6, 7, 0, 2}), informsLogged());
    EXPECT_NE(std::string::npos, qztest::readFile(kErr).find("informs are answered again: the trap log is written"));
    EXPECT_TRUE(trapdAlive());
}

// trapd ended while the disk is full and it holds lines: stopped with room
// coming while it waits, stopped on a disk that stays full, or killed. The
// sender sends what was not answered again to the next trapd once there is
// room: every inform is answered and in the log once; a plain trap is kept
// when room came before the end.
TEST_F(TrapdFullLog, EveryAnsweredInformOutlivesAStopOrAKillOnAFullDisk) {
    enum class End { StopWithRoom, StopFull, Kill };
    const struct {
        const char* name;
        End end;
    } cases[] = {{"a stop that gets room while it waits", End::StopWithRoom},
                 {"a stop on a disk that stays full", End::StopFull},
                 {"a kill", End::Kill}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink("/usr/QZ/log/trapd.log");
        unlink(kErr);
        setenv("TRAPD_STOP_WAIT_MS", c.end == End::StopWithRoom ? "9000" : "300", 1);
        startTrapd(kErr);
        std::map<int, int> answered;
        {
            StreamReader reader;
            ASSERT_TRUE(reader.connected());
            InformSender agent(udpPort_);
            agent.send(id(1), 1);
            answered[1] = agent.answers(1)[id(1)];
            ASSERT_EQ(std::vector<int>{1}, readTraps(reader, 1));

            ASSERT_TRUE(qztest::fillDisk(kFiller));
            padUntilHeld(reader);
            for (int n = 2; n <= 4; ++n) agent.send(id(n), n);
            sendDatagram(v1TrapDatagram(99, 9, "a plain trap"));
            // Whatever came before the plain trap was taken (or left) first.
            for (int i = 0; i < 5 && readTraps(reader, 1) != std::vector<int>{9}; ++i) {
            }
            for (const auto& [rid, n] : agent.answers(3, 0)) answered[rid - 700] += n;
        }
        switch (c.end) {
        case End::StopWithRoom:
            ASSERT_EQ(0, kill(pid_, SIGTERM));
            ASSERT_TRUE(qztest::eventually(
                [] { return qztest::readFile(kErr).find("trapd waits up to 9000 ms for room") != std::string::npos; },
                20000))
                << qztest::readFile(kErr);
            ASSERT_EQ(0, unlink(kFiller));
            EXPECT_EQ(0, qztest::waitExit(pid_, 20000));
            EXPECT_EQ(std::string::npos, qztest::readFile(kErr).find("could not keep")) << qztest::readFile(kErr);
            break;
        case End::StopFull:
            EXPECT_EQ(0, qztest::stopProgram(pid_, SIGTERM, 20000));
            EXPECT_NE(std::string::npos, qztest::readFile(kErr).find("trapd ends with 2 trap log lines it could not "
                                                                     "keep (traps, no inform: the disk had no room "
                                                                     "for 300 ms)"))
                << qztest::readFile(kErr);
            ASSERT_EQ(0, unlink(kFiller));
            break;
        case End::Kill:
            ASSERT_EQ(0, kill(pid_, SIGKILL));
            EXPECT_EQ(SIGKILL, WTERMSIG(qztest::waitExit(pid_, 20000)));
            ASSERT_EQ(0, unlink(kFiller));
            break;
        }
        pid_ = -1;

        startTrapd(kErr);
        InformSender again(udpPort_);
        int resent = 0;
        for (int n = 1; n <= 4; ++n)
            if (answered[n] == 0) {
                again.send(id(n), n);
                ++resent;
            }
        for (const auto& [rid, n] : again.answers(resent)) answered[rid - 700] += n;
        std::vector<int> informs;
        for (int n : informsLogged())
            if (n >= 1 && n <= 4) informs.push_back(n);
        std::sort(informs.begin(), informs.end());
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), informs);
        for (int n = 1; n <= 4; ++n) EXPECT_EQ(1, answered[n]) << "inform " << n;
        const std::vector<int> logged = informsLogged();
        EXPECT_EQ(c.end == End::StopWithRoom ? 1 : 0, std::count(logged.begin(), logged.end(), 9));
        ASSERT_EQ(0, qztest::stopProgram(pid_));
        pid_ = -1;
        unsetenv("TRAPD_STOP_WAIT_MS");
    }
}

}  // namespace
