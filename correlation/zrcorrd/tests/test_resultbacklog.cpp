// The numbered results kept for resuming clients, on files of a directory of
// the test's own: read back in order across the switch to ".1", found again
// after a crash cut a record short, a reader that stood in a file while the
// files switched twice finding the gap, files it may not trust refused, and
// on a full disk the records held in memory and given after the files'.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"
#include "resultbacklog.h"

namespace {

std::string bytesOf(uint64_t seq) { return "result " + std::to_string(seq) + std::string(seq % 7, '.'); }

// Every record from the cursor on, as their numbers; the bytes checked.
std::vector<uint64_t> readAll(const ResultBacklog& b, ResultBacklog::Cursor* c) {
    std::vector<uint64_t> seen;
    uint64_t seq = 0;
    std::string bytes;
    int got;
    while ((got = b.next(c, &seq, &bytes)) == 1) {
        EXPECT_EQ(bytesOf(seq), bytes);
        seen.push_back(seq);
    }
    EXPECT_EQ(0, got);
    return seen;
}

std::vector<uint64_t> range(uint64_t from, uint64_t to) {
    std::vector<uint64_t> v;
    for (uint64_t i = from; i <= to; ++i) v.push_back(i);
    return v;
}

class Backlog : public ::testing::Test {
protected:
    std::string dir_ = qztest::makeTempDir("backlog") + "/spool";
    std::string why_;
};

TEST_F(Backlog, RecordsComeBackInOrderAcrossTheSwitchAndAfterAReopen) {
    {
        ResultBacklog b(dir_, "results", 100000);
        ASSERT_TRUE(b.open(&why_)) << why_;
        EXPECT_EQ(0u, b.last());
        for (uint64_t i = 1; i <= 20; ++i) ASSERT_TRUE(b.append(i, bytesOf(i)));
        ResultBacklog::Cursor c;
        b.rewind(&c);
        EXPECT_EQ(range(1, 20), readAll(b, &c));
        // Caught up, then one more: the same cursor reads it.
        ASSERT_TRUE(b.append(21, bytesOf(21)));
        EXPECT_EQ(range(21, 21), readAll(b, &c));
    }
    struct stat st {};
    ASSERT_EQ(0, stat(dir_.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    ASSERT_EQ(0, stat((dir_ + "/results").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // Small files: they switch every few records, two are kept.
    ResultBacklog b(dir_, "results", 200);
    ASSERT_TRUE(b.open(&why_)) << why_;
    EXPECT_EQ(21u, b.last());
    for (uint64_t i = 22; i <= 60; ++i) ASSERT_TRUE(b.append(i, bytesOf(i)));
    ResultBacklog::Cursor c;
    b.rewind(&c);
    const std::vector<uint64_t> kept = readAll(b, &c);
    ASSERT_FALSE(kept.empty());
    EXPECT_GT(kept.front(), 22u);
    EXPECT_EQ(range(kept.front(), 60), kept);
    // The current file alone went on: still the newest number.
    ResultBacklog again(dir_, "results", 200);
    ASSERT_TRUE(again.open(&why_)) << why_;
    EXPECT_EQ(60u, again.last());
}

TEST_F(Backlog, ARecordCutShortByACrashIsCutOffAtTheNextOpen) {
    {
        ResultBacklog b(dir_, "results", 100000);
        ASSERT_TRUE(b.open(&why_)) << why_;
        for (uint64_t i = 1; i <= 5; ++i) ASSERT_TRUE(b.append(i, bytesOf(i)));
    }
    const std::string path = dir_ + "/results";
    struct stat st {};
    ASSERT_EQ(0, stat(path.c_str(), &st));
    const off_t whole = st.st_size;
    // Half of a sixth record's head and bytes.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const uint64_t seq = 6;
    const uint32_t n = 400;
    std::string half(reinterpret_cast<const char*>(&seq), 8);
    half.append(reinterpret_cast<const char*>(&n), 4);
    half += "cut";
    ASSERT_EQ(ssize_t(half.size()), write(fd, half.data(), half.size()));
    close(fd);

    ResultBacklog b(dir_, "results", 100000);
    ASSERT_TRUE(b.open(&why_)) << why_;
    EXPECT_EQ(5u, b.last());
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(whole, st.st_size);
    ASSERT_TRUE(b.append(6, bytesOf(6)));
    ResultBacklog::Cursor c;
    b.rewind(&c);
    EXPECT_EQ(range(1, 6), readAll(b, &c));
}

TEST_F(Backlog, AReaderBehindTwoSwitchesGoesOnAfterTheGap) {
    ResultBacklog b(dir_, "results", 200);
    ASSERT_TRUE(b.open(&why_)) << why_;
    for (uint64_t i = 1; i <= 3; ++i) ASSERT_TRUE(b.append(i, bytesOf(i)));
    ResultBacklog::Cursor c;
    b.rewind(&c);
    uint64_t seq = 0;
    std::string bytes;
    ASSERT_EQ(1, b.next(&c, &seq, &bytes));
    EXPECT_EQ(1u, seq);
    // Many switches while the reader stands in the first file.
    for (uint64_t i = 4; i <= 80; ++i) ASSERT_TRUE(b.append(i, bytesOf(i)));
    const std::vector<uint64_t> rest = readAll(b, &c);
    // Its own file to its end, then the oldest still kept up to the newest:
    // one gap, which the numbers show.
    ASSERT_GE(rest.size(), 3u);
    EXPECT_EQ(2u, rest.front());
    EXPECT_EQ(80u, rest.back());
    size_t gaps = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
        EXPECT_LT(rest[i - 1], rest[i]);
        if (rest[i] != rest[i - 1] + 1) ++gaps;
    }
    EXPECT_EQ(1u, gaps);
}

TEST_F(Backlog, FilesItMayNotTrustAreRefused) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"open to others", [](const std::string& p) { qztest::writeFile(p, "", 0644); }},
        {"a link", [](const std::string& p) { ASSERT_EQ(0, symlink("/tmp/elsewhere", p.c_str())); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = qztest::makeTempDir("backlog");
        ASSERT_EQ(0, chmod(dir.c_str(), 0700));
        c.make(dir + "/results");
        ResultBacklog b(dir, "results", 1000);
        std::string why;
        EXPECT_FALSE(b.open(&why));
        EXPECT_NE(std::string::npos, why.find(dir + "/results")) << why;
        EXPECT_FALSE(b.append(1, "x"));
    }
}

// The disk full after record 5: the records are held in memory, in order, up
// to the bound, and a reader is given them after the file's, from a cursor
// that stood at the file's end or from the start; once there is room they go
// into the file, and no reader is given one twice.
TEST_F(Backlog, OnAFullDiskTheRecordsAreHeldAndGivenAfterTheFiles) {
    const std::string disk = qztest::makeTempDir("backlog-disk");
    ASSERT_EQ(0, mount("qz-backlog", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755"))
        << strerror(errno);
    const std::string dir = disk + "/spool";
    {
        // Records of about 1 KiB: the bound holds 10 of them.
        auto big = [](uint64_t seq) { return bytesOf(seq) + std::string(1000, 'x'); };
        ResultBacklog b(dir, "results", 1u << 20, 10 * 1024);
        ASSERT_TRUE(b.open(&why_)) << why_;
        for (uint64_t i = 1; i <= 5; ++i) ASSERT_TRUE(b.append(i, big(i)));
        ResultBacklog::Cursor atEnd;
        b.rewind(&atEnd);
        uint64_t seq = 0;
        std::string bytes;
        for (uint64_t i = 1; i <= 5; ++i) ASSERT_EQ(1, b.next(&atEnd, &seq, &bytes));
        ASSERT_EQ(0, b.next(&atEnd, &seq, &bytes));

        ASSERT_TRUE(qztest::fillDisk(disk + "/filler"));
        uint64_t last = 5;
        while (b.append(last + 1, big(last + 1))) ++last;
        EXPECT_EQ(ENOSPC, errno);
        EXPECT_TRUE(b.holding());
        // What the file's last page still took, then the bound's worth.
        EXPECT_EQ(10u, b.heldRecords());
        EXPECT_EQ(last, b.last() + 10);
        auto given = [&](ResultBacklog::Cursor* c) {
            std::vector<uint64_t> seen;
            while (b.next(c, &seq, &bytes) == 1) {
                EXPECT_EQ(big(seq), bytes);
                seen.push_back(seq);
            }
            return seen;
        };
        EXPECT_EQ(range(6, last), given(&atEnd));
        ResultBacklog::Cursor fromStart;
        b.rewind(&fromStart);
        const std::vector<uint64_t> firstPart = {1, 2, 3};
        for (uint64_t want : firstPart) {
            ASSERT_EQ(1, b.next(&fromStart, &seq, &bytes));
            EXPECT_EQ(want, seq);
        }
        // Room again: the held records go in; past the bound one was lost.
        ASSERT_EQ(0, unlink((disk + "/filler").c_str()));
        EXPECT_TRUE(b.flush());
        EXPECT_FALSE(b.holding());
        EXPECT_EQ(last, b.last());
        ASSERT_TRUE(b.append(last + 2, big(last + 2)));
        std::vector<uint64_t> rest = range(4, last);
        rest.push_back(last + 2);
        EXPECT_EQ(rest, given(&fromStart));
        EXPECT_EQ(std::vector<uint64_t>{last + 2}, given(&atEnd));
    }
    umount2(disk.c_str(), MNT_DETACH);
}

}  // namespace
