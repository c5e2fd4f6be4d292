// The registration cache over the node's database: lookups answered from
// what it holds while the file is the one it read, the file read again once
// anyone changed it, a flush in another process (qzors -f) reaching it
// through the stamp even where the file's time stamp shows nothing, its
// bound, and the writer's own changes taken without a read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "orsc.h"
#include "orsfrw.h"
#include "qzsregistrar.h"
#include "qztest.h"

namespace {

const char* kDb = "/usr/QZ/conf/qzors";

QZsOrsEntry entry(const std::string& instance) {
    QZsOrsEntry e;
    e.objectClass = "1.2.3.4";
    e.objectInstance = instance;
    e.operations = "YYYYYYYYYYY";
    e.stack = "QZs_ACMOT";
    e.qos = "QZs_CMOT_TCP";
    e.agent = "AGENT";
    e.targetHost = "127.0.0.1";
    e.hostName = "here";
    return e;
}

std::string lineOf(const std::string& instance, const char* time = "5e000001") {
    std::string out;
    int err = 0;
    EXPECT_TRUE(ORSfrw::FormatLine('0', time, entry(instance), &out, &err));
    return out;
}

// The file's times set back, as a file left alone for a while has them.
void age(const char* path, time_t seconds = 60) {
    struct stat st {};
    ASSERT_EQ(0, stat(path, &st));
    timespec t[2] = {st.st_atim, st.st_mtim};
    t[0].tv_sec -= seconds;
    t[1].tv_sec -= seconds;
    ASSERT_EQ(0, utimensat(AT_FDCWD, path, t, 0));
}

class OrsCache : public testing::Test {
protected:
    void SetUp() override {
        unlink(kDb);
        unlink(ORSc::StampPath(kDb).c_str());
        ORSfrw db(kDb);
        ASSERT_TRUE(db.IsOpen());
        for (const char* i : {"a=1", "b=1"}) ASSERT_EQ(0, db.AddEntry("5e000001", entry(i)));
    }
};

TEST_F(OrsCache, HeldUntilTheFileChangesOrAnotherProcessFlushesIt) {
    age(kDb);
    ORSc c;
    c.SetDatabase(kDb);
    ASSERT_NE(0, c.Create(1024, 1024, 1024, 1024));
    QZsOrsEntry e;
    ASSERT_EQ(1, c.FindInstance("a=1", &e));
    EXPECT_EQ("AGENT", e.agent);
    EXPECT_EQ(1, c.FindObject("1.2.3.4", "b=1", nullptr));
    EXPECT_EQ(0, c.FindInstance("none=1", nullptr));
    EXPECT_EQ(1u, c.Reads()) << "the lookups after the first are the cache's";
    EXPECT_EQ(2u, c.Size());

    // Another writer's change shows in the file's size and time.
    {
        ORSfrw db(kDb);
        ASSERT_EQ(0, db.AddEntry("5e000002", entry("c=1")));
    }
    EXPECT_EQ(1, c.FindInstance("c=1", nullptr));
    EXPECT_EQ(2u, c.Reads());
    age(kDb);
    EXPECT_EQ(1, c.FindInstance("c=1", nullptr));

    // A change the file's identity does not show (another machine's write
    // to a shared directory, a time stamp put back): only a flush tells.
    struct stat before {};
    ASSERT_EQ(0, stat(kDb, &before));
    std::string text = qztest::readFile(kDb);
    const size_t at = text.find(":a=1:");
    ASSERT_NE(std::string::npos, at);
    text.replace(at, 5, ":x=1:");
    {
        int fd = open(kDb, O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(static_cast<ssize_t>(text.size()), pwrite(fd, text.data(), text.size(), 0));
        close(fd);
        timespec t[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(0, utimensat(AT_FDCWD, kDb, t, 0));
    }
    const unsigned long reads = c.Reads();
    EXPECT_EQ(0, c.FindInstance("x=1", nullptr)) << "nothing showed the change yet";
    EXPECT_EQ(reads, c.Reads());

    // The operator's flush, from its own process.
    auto r = qztest::runProgram({qztest::binPath("qzors"), "-f"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(1, c.FindInstance("x=1", nullptr));
    EXPECT_EQ(0, c.FindInstance("a=1", nullptr));
    EXPECT_EQ(reads + 1, c.Reads());

    // The postmaster client's lookup reads through a cache of its own, which
    // the stamp reaches too.
    QZsSetRegistrarFile(kDb);
    char om[QZS_OM_NAME_MAX];
    EXPECT_EQ(0, QZsGetOMInfo(0, 1, 0, "", "AETITLE", "x=1", om, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ("AGENT", om);
    QZsSetRegistrarFile(nullptr);
}

TEST_F(OrsCache, ADatabaseOverTheBoundIsReadForEachLookup) {
    age(kDb);
    ORSc c;
    c.SetDatabase(kDb);
    ASSERT_NE(0, c.Create(lineOf("a=1").size(), 0, 0, 0));
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(1, c.FindInstance("b=1", nullptr));
        EXPECT_EQ(static_cast<unsigned long>(i), c.Reads());
        EXPECT_EQ(0u, c.Size()) << "nothing held past the bound";
    }
    // An empty bound makes no cache: every lookup reads.
    ORSc none;
    none.SetDatabase(kDb);
    EXPECT_EQ(0, none.Create(0, 0, 0, 0));
    EXPECT_EQ(1, none.FindInstance("a=1", nullptr));
    EXPECT_EQ(1, none.FindInstance("a=1", nullptr));
    EXPECT_EQ(2u, none.Reads());
}

TEST_F(OrsCache, TheWritersOwnChangesAreTakenWithoutAReadAndAnotherWritersAreNot) {
    age(kDb);
    ORSc c;
    c.SetDatabase(kDb);
    ASSERT_NE(0, c.Create(1024, 1024, 1024, 1024));
    ASSERT_EQ(1, c.FindInstance("a=1", nullptr));
    ORSfrw db(kDb);
    ASSERT_EQ(0, db.AddLine(lineOf("n=1", "5e000003"), false));
    age(kDb);
    c.AddedFileEntry(lineOf("n=1", "5e000003"));
    EXPECT_TRUE(c.Holds(lineOf("n=1")));
    EXPECT_EQ(1, c.FindInstance("n=1", nullptr));
    ASSERT_EQ(0, db.DeleteLine(lineOf("a=1"), "5e000004"));
    age(kDb);
    c.DeletedFileEntry(lineOf("a=1"));
    EXPECT_EQ(0, c.FindInstance("a=1", nullptr));
    EXPECT_EQ(1u, c.Reads()) << "its own changes came without reading the file";

    // A change it is told of while another writer's is in the file too: the
    // sizes disagree, and the file is read.
    ASSERT_EQ(0, db.AddLine(lineOf("o=1", "5e000005"), false));
    ASSERT_EQ(0, db.AddLine(lineOf("p=1", "5e000006"), false));
    age(kDb);
    c.AddedFileEntry(lineOf("o=1", "5e000005"));
    EXPECT_EQ(1, c.FindInstance("p=1", nullptr));
    EXPECT_EQ(2u, c.Reads());
}

}  // namespace
