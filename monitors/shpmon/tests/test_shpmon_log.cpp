// shpmon's log as root writes it, in the log directory the station's group
// may make names in: whatever a member put by the log's name before the
// monitor's first run (a second name of a root file among them) is moved
// aside, never written through, and the monitor says so, writes its own log
// and never hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "planted.h"
#include "qztest.h"

namespace {

const std::string kLog = "/usr/QZ/log/shpmon.log";
const std::string kErr = "/tmp/shpmon.err";

TEST(ShpmonLog, WhatAMemberPlantedByItsNameIsMovedAsideAndItsOwnLogWritten) {
    ASSERT_TRUE(qztest::plantableDirectory("/usr/QZ/log"));
    const std::string groupFile = "/usr/QZ/log/group-file";
    std::vector<qztest::PlantedThing> things = qztest::plantedThings();
    things.push_back({"a second name of a root file of the group", S_IFREG, [&](const std::string& p) {
                          return link(groupFile.c_str(), p.c_str());
                      }});
    for (const qztest::PlantedThing& c : things) {
        SCOPED_TRACE(c.what);
        const bool second = std::string(c.what).find("second name") != std::string::npos;
        const std::string aside = second ? kLog + ".planted-by-0" : qztest::movedAside(kLog);
        qztest::runProgram({"/bin/rm", "-rf", kLog, aside, kErr, groupFile});
        qztest::writeFile(groupFile, "group's\n", 0660);
        ASSERT_EQ(0, chown(groupFile.c_str(), 0, qztest::kPlantingGroup));
        ASSERT_EQ(0, chmod(groupFile.c_str(), 0660));
        ASSERT_EQ(0, qztest::plantAsMember(c, kLog));
        pid_t pid = qztest::startProgram({"/bin/sh", "-c", "exec '" + qztest::binPath("shpmon") + "' 2>" + kErr});
        ASSERT_GT(pid, 0);
        // Its settings line is its last before it waits for its end.
        const bool logged = qztest::eventually(
            [&] {
                return qztest::typeAt(kLog) == S_IFREG &&
                       qztest::readRegular(kLog).find("settings: ") != std::string::npos;
            },
            20000);
        EXPECT_EQ(0, qztest::stopProgram(pid));
        EXPECT_TRUE(logged) << "no log of its own written";
        EXPECT_TRUE(qztest::linkTargetsUntouched()) << "written through the link";
        struct stat st {};
        ASSERT_EQ(0, lstat(kLog.c_str(), &st));
        EXPECT_EQ(0u, st.st_uid);
        EXPECT_EQ(1u, st.st_nlink);
        EXPECT_EQ(c.type, qztest::typeAt(aside));
        if (c.type == S_IFREG) {
            EXPECT_EQ(second ? "group's\n" : qztest::plantedText(), qztest::readFile(aside)) << "the member's file written";
        }
        EXPECT_NE(std::string::npos, qztest::readFile(kErr).find("moved aside as")) << qztest::readFile(kErr);
        EXPECT_NE(std::string::npos, qztest::readRegular(kLog).find("moved aside as")) << qztest::readRegular(kLog);
    }
}

// Three loops of a member put a link, a FIFO and a directory back at the
// log's name whenever it is free; 40 times the log is taken away and the
// monitor started: each run writes its own log at the name, root's file
// with one name, and nothing through the link.
TEST(ShpmonLog, LoopsPlantingAgainAndAgainNeverKeepTheMonitorFromItsLog) {
    ASSERT_TRUE(qztest::plantableDirectory("/usr/QZ/log"));
    qztest::runProgram({"/bin/rm", "-rf", kLog, qztest::movedAside(kLog)});
    qztest::Replanters loops(kLog, 3);
    ASSERT_TRUE(loops.ok());
    for (int start = 0; start < 40; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(qztest::eventually([&] { return qztest::typeAt(kLog) != 0; }, 20000)) << "the loops never planted";
        pid_t pid = qztest::startProgram({"/bin/sh", "-c", "exec '" + qztest::binPath("shpmon") + "' 2>" + kErr});
        ASSERT_GT(pid, 0);
        const bool logged = qztest::eventually(
            [&] {
                struct stat st {};
                return lstat(kLog.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1 &&
                       qztest::readRegular(kLog).find("settings: ") != std::string::npos;
            },
            20000);
        EXPECT_EQ(0, qztest::stopProgram(pid));
        ASSERT_TRUE(logged) << "no log of its own written: " << qztest::readFile(kErr);
        // Root takes its log away: the loops have the name again.
        ASSERT_EQ(0, unlink(kLog.c_str()));
    }
    EXPECT_GE(loops.stop(), 40);
    EXPECT_TRUE(qztest::linkTargetsUntouched());
}

}  // namespace
