// fwevdump, run by root, reads the trap log and the console's events from
// the log directory the station's group may make names in, and writes its
// result where it is told (often the shared temporary directory). Whatever a
// member put by those names is never read nor written through: the dump
// says what it found, never hangs on a FIFO, and gives out nothing of a
// root-only file or of the member's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "planted.h"
#include "qztest.h"

namespace {

const std::string kOut = "/tmp/dump.out";

qztest::RunResult dump() {
    return qztest::runProgram(
        {qztest::binPath("fwevdump"), "-f", kOut, "-w", "origin in ('rootonly','planted','node7')"}, "", {}, 20000);
}

class DumpFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::plantableDirectory("/usr/QZ/log"));
        clear();
    }
    void clear() {
        for (const std::string& p : {std::string("/usr/QZ/log/trapd.log"), std::string("/usr/QZ/log/evconsd.events"), kOut})
            qztest::runProgram({"/bin/rm", "-rf", p, qztest::movedAside(p)});
    }
};

TEST_F(DumpFiles, WhatAMemberPutsByTheNamesItReadsIsSaidAndNeverRead) {
    for (const char* name : {"/usr/QZ/log/trapd.log", "/usr/QZ/log/evconsd.events"}) {
        for (const qztest::PlantedThing& c : qztest::plantedThings()) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            clear();
            ASSERT_EQ(0, qztest::plantAsMember(c, name));
            qztest::RunResult r = dump();
            EXPECT_NE(-1, r.status) << "hung on what was planted";
            EXPECT_EQ(0, r.exitCode()) << r.err;
            const std::string out = access(kOut.c_str(), F_OK) == 0 ? qztest::readRegular(kOut) : "";
            EXPECT_EQ(std::string::npos, out.find("Root-only line")) << "read through the link";
            EXPECT_EQ(std::string::npos, out.find("Planted line")) << "read the member's file";
            EXPECT_EQ(c.type, qztest::typeAt(name)) << "a reader moved it";
            EXPECT_TRUE(qztest::linkTargetsUntouched());
            // The trap log's reader says what it passed over.
            if (std::string(name) == "/usr/QZ/log/trapd.log") {
                EXPECT_NE(std::string::npos, r.err.find(std::string(name) + ": ")) << r.err;
                EXPECT_NE(std::string::npos, r.err.find("not read")) << r.err;
            }
        }
    }
}

// The result named in the shared temporary directory: a link or file a
// member made by its name is moved aside, and root's own result written.
TEST_F(DumpFiles, TheResultFileTakesItsNameBackFromWhatAMemberPutThere) {
    for (const qztest::PlantedThing& c : qztest::plantedThings()) {
        SCOPED_TRACE(c.what);
        clear();
        qztest::writeFile("/usr/QZ/log/trapd.log",
                          "1766000000  1 Thu Jan 01 00:00:00 2026 node7 a Link down\n", 0644);
        ASSERT_EQ(0, qztest::plantAsMember(c, kOut));
        qztest::RunResult r = dump();
        EXPECT_EQ(0, r.exitCode()) << r.err;
        EXPECT_EQ("1766000000  1 Thu Jan 01 00:00:00 2026 node7 a Link down\n", qztest::readRegular(kOut));
        struct stat st {};
        ASSERT_EQ(0, lstat(kOut.c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0);
        EXPECT_TRUE(qztest::linkTargetsUntouched()) << "written through the link";
        EXPECT_EQ(c.type, qztest::typeAt(qztest::movedAside(kOut)));
        if (c.type == S_IFREG) {
            EXPECT_EQ(qztest::plantedText(), qztest::readFile(qztest::movedAside(kOut))) << "the member's file written";
        }
        EXPECT_NE(std::string::npos, r.err.find(kOut + ": ")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("moved aside as")) << r.err;
    }
}

}  // namespace
