// The trap log as root writes it: a link planted at its place is refused and
// its target left alone; what a sender put into its trap cannot forge lines
// or carry terminal controls into the log.
#include <sys/stat.h>

#include <functional>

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


// What a member does so that root's trapd keeps writing the file moved away
// at a rotation (the log renamed trapd.log.1, then SIGHUP): every name a
// thing could be moved to made a full directory and a link planted at the
// name; a second name of a root file of the group (0660) at the name; three
// loops that put a link, a FIFO and a directory back at the name whenever it
// is free, over 60 rotations. After each reopen the trap log at its name is
// root's own file with one name, the next trap is in it, and root's fwevdump
// gives it out.
TEST_F(TrapdTest, NoMemberKeepsTheTrapLogFromItsNameAtARotation) {
    ASSERT_TRUE(qztest::plantableDirectory("/usr/QZ/log"));
    const std::string rotated = kTrapLog + ".1";
    const std::string groupFile = "/usr/QZ/log/group-file";
    qztest::writeFile(groupFile, "group's\n", 0660);
    ASSERT_EQ(0, chown(groupFile.c_str(), 0, qztest::kPlantingGroup));
    ASSERT_EQ(0, chmod(groupFile.c_str(), 0660));
    startTrapd();
    StreamReader stream;
    ASSERT_TRUE(stream.connected());
    int round = 0;
    // One rotation with plant() run once the log is renamed: the trap log
    // taken back at its name, and the trap after it written there.
    auto rotate = [&](const std::function<int()>& plant) {
        ASSERT_EQ(0, rename(kTrapLog.c_str(), rotated.c_str()));
        ASSERT_EQ(0, plant());
        ASSERT_EQ(0, kill(pid_, SIGHUP));
        // Only trapd's reopen puts root's file with one name there.
        ASSERT_TRUE(qztest::eventually(
            [&] {
                struct stat st {};
                return lstat(kTrapLog.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 &&
                       st.st_nlink == 1;
            },
            20000))
            << "the trap log never taken back, round " << round;
        const std::string node = "rotation" + std::to_string(round++);
        sendDatagram(nodeUpEvent(node.c_str(), htonl(INADDR_LOOPBACK)));
        StreamRecord rec;
        ASSERT_TRUE(stream.next(&rec));
        ASSERT_TRUE(qztest::eventually([&] { return qztest::readRegular(kTrapLog).find(node) != std::string::npos; },
                                       20000))
            << "round " << round - 1 << " not written at the trap log's name";
        EXPECT_EQ(std::string::npos, qztest::readRegular(rotated).find(node)) << "written to the rotated file";
    };
    // fwevdump asked for the trap's host (the agent's name, as the log has
    // it) gives out the node's line.
    auto dumped = [&](const std::string& node) {
        std::string host;
        for (const std::string& line : logLines()) {
            LogFields f;
            if (line.find(node) != std::string::npos && splitLogLine(line, &f)) host = f.host;
        }
        qztest::RunResult r = qztest::runProgram(
            {qztest::binPath("fwevdump"), "-f", "/tmp/dump.out", "-w", "origin in ('" + host + "')"}, "", {}, 20000);
        const std::string out = qztest::readRegular("/tmp/dump.out");
        const bool ok = !host.empty() && r.exitCode() == 0 && out.find(node) != std::string::npos;
        if (!ok) ADD_FAILURE() << node << " not dumped: " << r.err << out;
        return ok;
    };
    sendDatagram(nodeUpEvent("first", htonl(INADDR_LOOPBACK)));
    StreamRecord first;
    ASSERT_TRUE(stream.next(&first));
    ASSERT_TRUE(qztest::eventually([&] { return qztest::readRegular(kTrapLog).find("first") != std::string::npos; },
                                   20000));

    {
        SCOPED_TRACE("every name a thing could be moved to a full directory, then a link");
        rotate([&] {
            int rc = qztest::blockAsideNames(kTrapLog, {pid_});
            return rc != 0 ? rc : qztest::plantAsMember(qztest::plantedThings()[0], kTrapLog);
        });
        EXPECT_TRUE(dumped("rotation0"));
    }
    {
        SCOPED_TRACE("a second name of a root file of the group");
        rotate([&] {
            return qztest::asMemberOf(qztest::kPlantingGroup,
                                      [&] { return link(groupFile.c_str(), kTrapLog.c_str()); });
        });
        EXPECT_TRUE(dumped("rotation1"));
        EXPECT_EQ("group's\n", qztest::readFile(groupFile));
    }
    {
        SCOPED_TRACE("three loops planting again and again");
        qztest::Replanters loops(kTrapLog, 3);
        ASSERT_TRUE(loops.ok());
        // A loop has the name before each reopen.
        auto taken = [&] { return qztest::eventually([&] { return qztest::typeAt(kTrapLog) != 0; }, 20000) ? 0 : 1; };
        for (int n = 0; n < 60 && !HasFatalFailure(); ++n) rotate(taken);
        EXPECT_GE(loops.stop(), 60);
        EXPECT_TRUE(dumped("rotation" + std::to_string(round - 1)));
    }
    EXPECT_TRUE(qztest::linkTargetsUntouched());
    EXPECT_TRUE(trapdAlive());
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
