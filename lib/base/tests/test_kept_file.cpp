// The kept log: switched to a new file before a line would pass its size,
// the older files moved one generation up and the oldest beyond the count
// gone; a link in its place never written through; opened again by its
// name; and the order a reader takes its files in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzkeptfile.h"
#include "qztest.h"

namespace {

bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

TEST(KeptFile, SwitchesBeforeALinePassesTheSizeAndKeepsItsGenerations) {
    const std::string dir = qztest::makeTempDir("kept");
    const std::string path = dir + "/events";
    const struct {
        int generations;
        std::vector<std::string> kept;  // newest first: the file, .1, .2 ...
    } cases[] = {
        // Ten-byte lines in files of 25: two lines a file.
        {2, {"line 0008\nline 0009\n", "line 0006\nline 0007\n", "line 0004\nline 0005\n"}},
        {0, {"line 0008\nline 0009\n"}},
        {1, {"line 0008\nline 0009\n", "line 0006\nline 0007\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.generations);
        for (const char* g : {"", ".1", ".2", ".3"}) unlink((path + g).c_str());
        QZkeptFile f(path, 25, c.generations);
        ASSERT_TRUE(f.open());
        char line[16];
        for (int i = 0; i < 10; ++i) {
            snprintf(line, sizeof line, "line %04d\n", i);
            ASSERT_TRUE(f.write(line));
        }
        std::vector<std::string> files = QZkeptFile::readingOrder(path);
        ASSERT_EQ(files.size(), c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i) {
            const std::string name = i == 0 ? path : path + "." + std::to_string(i);
            EXPECT_EQ(qztest::readFile(name), c.kept[i]) << name;
            EXPECT_EQ(files[c.kept.size() - 1 - i], name) << "oldest first";
        }
        EXPECT_FALSE(exists(path + "." + std::to_string(c.generations + 1)));
    }
    // A line longer than the size still goes whole, into a file of its own.
    for (const char* g : {"", ".1"}) unlink((path + g).c_str());
    QZkeptFile f(path, 8, 1);
    ASSERT_TRUE(f.write("short\n"));
    ASSERT_TRUE(f.write("a line longer than the size\n"));
    EXPECT_EQ(qztest::readFile(path), "a line longer than the size\n");
    EXPECT_EQ(qztest::readFile(path + ".1"), "short\n");
}

TEST(KeptFile, ALinkInItsPlaceIsRefusedAndAMovedFileIsFollowedOnlyByReopen) {
    const std::string dir = qztest::makeTempDir("kept");
    const std::string path = dir + "/events";
    const std::string target = dir + "/precious";
    qztest::writeFile(target, "precious\n");
    ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
    QZkeptFile linked(path, 0, 2);
    EXPECT_FALSE(linked.open());
    EXPECT_FALSE(linked.write("x\n"));
    EXPECT_EQ(qztest::readFile(target), "precious\n");
    ASSERT_EQ(0, unlink(path.c_str()));

    QZkeptFile f(path, 0, 2);
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.write("before\n"));
    ASSERT_EQ(0, rename(path.c_str(), (dir + "/aside").c_str()));
    ASSERT_TRUE(f.write("still the moved file\n"));
    ASSERT_TRUE(f.reopen());
    ASSERT_TRUE(f.write("after\n"));
    EXPECT_EQ(qztest::readFile(dir + "/aside"), "before\nstill the moved file\n");
    EXPECT_EQ(qztest::readFile(path), "after\n");
    struct stat st {};
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
