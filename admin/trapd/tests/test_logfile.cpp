// The trap log as root writes it: a link planted at its place is refused and
// its target left alone; what a sender put into its trap cannot forge lines
// or carry terminal controls into the log.
#include <sys/stat.h>

#include "planted.h"
#include "qzwevent.h"
#include "trapd_fixture.h"

namespace {

const std::string kTrapLog = "/usr/QZ/log/trapd.log";

// The log directory as installed, where a member of the station's group may
// make names: what it put by the trap log's name before trapd started, and
// again while root had moved the log aside for its reopen on SIGHUP, is moved
// aside in turn and said in trapd's own log; the trap log keeps its name and
// its lines, and nothing is written through a link or to the member's file.
TEST_F(TrapdTest, WhatAMemberPutsByTheTrapLogsNameIsMovedAsideAtStartAndOnSighup) {
    ASSERT_TRUE(qztest::plantableDirectory("/usr/QZ/log"));
    const std::string err = "/tmp/trapd.err";
    const std::string moved = kTrapLog + ".moved";
    StreamReader* reader = nullptr;
    auto handled = [&](const char* node) {
        sendDatagram(nodeUpEvent(node, htonl(INADDR_LOOPBACK)));
        StreamRecord rec;
        return reader->next(&rec);
    };
    auto logHas = [&](const std::string& file, const char* node) {
        return qztest::eventually(
            [&] { return qztest::typeAt(file) == S_IFREG && qztest::readRegular(file).find(node) != std::string::npos; },
            20000);
    };
    for (const qztest::PlantedThing& c : qztest::plantedThings()) {
        SCOPED_TRACE(c.what);
        qztest::runProgram({"/bin/rm", "-rf", kTrapLog, moved, qztest::movedAside(kTrapLog), err});
        ASSERT_EQ(0, qztest::plantAsMember(c, kTrapLog));
        startTrapd(err);
        StreamReader stream;
        ASSERT_TRUE(stream.connected());
        reader = &stream;
        ASSERT_TRUE(handled("nodebefore"));
        EXPECT_TRUE(logHas(kTrapLog, "nodebefore")) << "the trap log not written at its name";
        EXPECT_EQ(c.type, qztest::typeAt(qztest::movedAside(kTrapLog)));
        EXPECT_TRUE(qztest::linkTargetsUntouched());

        // Moved aside by root as the guide says, planted, then SIGHUP.
        ASSERT_EQ(0, rename(kTrapLog.c_str(), moved.c_str()));
        qztest::runProgram({"/bin/rm", "-rf", qztest::movedAside(kTrapLog)});
        ASSERT_EQ(0, qztest::plantAsMember(c, kTrapLog));
        ASSERT_EQ(0, kill(pid_, SIGHUP));
        // Once trapd's own log says the name was taken back the reopen is
        // done; without that line the next trap shows where it went.
        qztest::eventually(
            [&] {
                const std::string said = qztest::readFile(err);
                const size_t first = said.find("moved aside");
                return first != std::string::npos && said.find("moved aside", first + 1) != std::string::npos;
            },
            20000);
        ASSERT_TRUE(handled("nodeafter"));
        EXPECT_TRUE(logHas(kTrapLog, "nodeafter")) << "the reopened trap log not written at its name";
        EXPECT_EQ(std::string::npos, qztest::readFile(moved).find("nodeafter")) << "still writing the moved file";
        EXPECT_EQ(c.type, qztest::typeAt(qztest::movedAside(kTrapLog)));
        if (c.type == S_IFREG) {
            EXPECT_EQ(qztest::plantedText(), qztest::readFile(qztest::movedAside(kTrapLog))) << "the member's file written";
        }
        EXPECT_TRUE(qztest::linkTargetsUntouched());
        struct stat st {};
        ASSERT_EQ(0, lstat(kTrapLog.c_str(), &st));
        EXPECT_EQ(0u, st.st_uid);
        const std::string said = qztest::readFile(err);
        size_t first = said.find("the trap log " + kTrapLog + ": ");
        EXPECT_NE(std::string::npos, first) << said;
        EXPECT_NE(std::string::npos, said.find("was there: moved aside as", first)) << said;
        EXPECT_TRUE(trapdAlive());
        EXPECT_EQ(0, qztest::stopProgram(pid_));
        pid_ = -1;
    }
}


TEST_F(TrapdTest, APlantedLinkAtTheTrapLogIsRefused) {
    const std::string victim = "/tmp/victim";
    qztest::writeFile(victim, "precious\n", 0600);
    ASSERT_EQ(0, symlink(victim.c_str(), "/usr/QZ/log/trapd.log"));
    startTrapd();
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    sendDatagram(nodeUpEvent("node7", htonl(INADDR_LOOPBACK)));
    StreamRecord rec;
    ASSERT_TRUE(reader.next(&rec));  // handled: it would have been logged by now
    EXPECT_EQ("precious\n", qztest::readFile(victim));
    struct stat st{};
    ASSERT_EQ(0, lstat("/usr/QZ/log/trapd.log", &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(trapdAlive());
}

// A station event names its node itself; the name goes into the log's host
// column as it came.
TEST_F(TrapdTest, SenderTextIsEscapedInTheTrapLog) {
    startTrapd();
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    event_infoEMS tx{};
    ASSERT_GT(open_event(&tx, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
    const char* name = "x\n1766000000__1_forged\x1b[2J\\";
    ASSERT_EQ(0, send_event(&tx, kNodeUp, name, "Node up", "900000000 12", "qzentrix"));
    close_event(&tx);
    StreamRecord rec;
    ASSERT_TRUE(reader.next(&rec));
    std::vector<std::string> lines;
    ASSERT_TRUE(qztest::eventually([&] { return !(lines = logLines()).empty(); }, 20000));
    ASSERT_EQ(1u, lines.size()) << qztest::readFile("/usr/QZ/log/trapd.log");
    LogFields f;
    ASSERT_TRUE(splitLogLine(lines[0], &f)) << lines[0];
    EXPECT_EQ("x\\n1766000000__1_forged\\x1b[2J\\\\", f.host);
    EXPECT_EQ(std::string::npos, lines[0].find('\x1b'));
}

}  // namespace
