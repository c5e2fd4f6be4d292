// The numbered results kept for resuming clients, on files of a directory of
// the test's own: read back in order across the switch to ".1", found again
// after a crash cut a record short, a reader that stood in a file while the
// files switched twice finding the gap, and files it may not trust refused.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
