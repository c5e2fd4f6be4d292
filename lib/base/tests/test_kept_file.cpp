// The kept log: switched to a new file before a line would pass its size,
// the older files moved one generation up and the oldest beyond the count
// gone; a link in its place never written through; opened again by its
// name; the order a reader takes its files in, and that a reader takes
// only the writer's own files, never one a member of the log directory's
// group planted by a generation's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "planted.h"
#include "qzkeptfile.h"
#include "qztest.h"

namespace {

bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

// What a reader is given: each file's bytes, oldest first.
std::vector<std::string> readerTakes(const std::string& path) {
    std::vector<std::string> texts;
    for (QZfd& fd : QZkeptFile::openReadingOrder(path, geteuid())) {
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(fd.get(), buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
        texts.push_back(text);
    }
    return texts;
}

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
        std::vector<std::string> taken = readerTakes(path);
        ASSERT_EQ(taken.size(), c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i) {
            const std::string name = i == 0 ? path : path + "." + std::to_string(i);
            EXPECT_EQ(qztest::readFile(name), c.kept[i]) << name;
            EXPECT_EQ(taken[c.kept.size() - 1 - i], c.kept[i]) << "oldest first";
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
    // Held to be written once the place is the writer's own, never through
    // the link.
    EXPECT_TRUE(linked.write("x\n"));
    EXPECT_TRUE(linked.holding());
    EXPECT_FALSE(linked.flush());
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

// Root moves its kept file aside and opens it again by its name (as on
// SIGHUP), and a member of the log directory's group has put something by
// the name meanwhile: the writer takes the name back, says so once, and
// every later line goes to its own new file, never to the member's thing or
// through it.
TEST(KeptFile, AThingPlantedByItsNameWhileItWasMovedAsideIsMovedAsideInTurn) {
    const std::string dir = qztest::makeTempDir("keptback");
    ASSERT_TRUE(qztest::plantableDirectory(dir));
    int n = 0;
    for (const qztest::PlantedThing& c : qztest::plantedThings()) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/results" + std::to_string(n++);
        QZkeptFile f(path, 0, 2);
        std::vector<std::string> said;
        f.onFound([&](const std::string& line) { said.push_back(line); });
        ASSERT_TRUE(f.write("before\n"));
        ASSERT_EQ(0, rename(path.c_str(), (path + ".moved").c_str()));
        ASSERT_EQ(0, qztest::plantAsMember(c, path));
        EXPECT_TRUE(f.reopen()) << strerror(errno);
        EXPECT_TRUE(f.write("after\n"));
        EXPECT_TRUE(f.write("and later\n"));
        EXPECT_EQ(qztest::readRegular(path), "after\nand later\n");
        EXPECT_EQ(qztest::readFile(path + ".moved"), "before\n");
        EXPECT_EQ(c.type, qztest::typeAt(qztest::movedAside(path)));
        EXPECT_TRUE(qztest::linkTargetsUntouched());
        ASSERT_EQ(1u, said.size());
        EXPECT_NE(std::string::npos, said[0].find("moved aside as")) << said[0];
    }
}

// The log directory as installed: the station's group may make files in it
// (sticky). A member plants files by generations' names the writer has not
// made (yet), and root's writer makes some that others could write to; the
// reader takes the writer's own files alone, whatever else lies there.
TEST(KeptFile, AReaderTakesOnlyTheWritersOwnFilesNeverOnesAMemberPlanted) {
    const unsigned kGroup = 4242;
    const std::string dir = qztest::makeTempDir("keptplant");
    ASSERT_EQ(0, chown(dir.c_str(), 0, kGroup));
    ASSERT_EQ(0, chmod(dir.c_str(), 01775));
    const std::string path = dir + "/events";
    QZkeptFile f(path, 10, 2);
    ASSERT_TRUE(f.write("own 0001\n"));
    ASSERT_TRUE(f.write("own 0002\n"));  // the first is now generation 1
    const std::string elsewhere = dir + "/elsewhere";
    qztest::writeFile(elsewhere, "root's other file\n", 0644);
    ASSERT_EQ(0, qztest::asMemberOf(kGroup, [&] {
        // Its own file, readable by all, in the place of generation 9; a
        // link to root's other file in that of 8; a FIFO in that of 7.
        FILE* out = fopen((path + ".9").c_str(), "w");
        if (!out || fputs("planted 99999\n", out) < 0 || fclose(out) != 0) return 1;
        if (chmod((path + ".9").c_str(), 0644) != 0) return 2;
        if (symlink(elsewhere.c_str(), (path + ".8").c_str()) != 0) return 3;
        if (mkfifo((path + ".7").c_str(), 0666) != 0) return 4;
        return 0;
    }));
    // Root's own file, but one the group may write: a member could have
    // filled it.
    qztest::writeFile(path + ".6", "group-written 66666\n", 0664);
    ASSERT_EQ(0, chmod((path + ".6").c_str(), 0664));

    const std::vector<std::string> taken = readerTakes(path);
    EXPECT_EQ(taken, (std::vector<std::string>{"own 0001\n", "own 0002\n"}));
}

}  // namespace

// Another user who may make names in the directory (the decoder's notes in
// /tmp, a member in the log directory) makes a directory by the name the
// file is turned over to, which no rename can replace: the writer's file,
// unable to move, is begun anew in its place and stays within its size.
TEST(KeptFile, ADirectoryPlantedByAGenerationsNameDoesNotLetTheFileOutgrowItsSize) {
    const unsigned kGroup = 4242;
    for (const int generations : {1, 2}) {
        SCOPED_TRACE(generations);
        const std::string dir = qztest::makeTempDir("keptdir");
        ASSERT_EQ(0, chmod(dir.c_str(), 01777));
        const std::string path = dir + "/notes";
        ASSERT_EQ(0, qztest::asMemberOf(kGroup, [&] {
            const std::string planted = path + ".1";
            if (mkdir(planted.c_str(), 0755) != 0) return 1;
            FILE* out = fopen((planted + "/keep").c_str(), "w");
            return out && fclose(out) == 0 ? 0 : 2;
        }));
        QZkeptFile f(path, 25, generations);
        char line[16];
        for (int i = 0; i < 100; ++i) {
            snprintf(line, sizeof line, "line %04d\n", i);
            ASSERT_TRUE(f.write(line));
        }
        struct stat st {};
        ASSERT_EQ(0, lstat(path.c_str(), &st));
        EXPECT_LE(st.st_size, 25);
        EXPECT_EQ("line 0098\nline 0099\n", qztest::readFile(path));
        // Moved a generation up at most, never emptied.
        EXPECT_TRUE(exists(path + ".1/keep") || exists(path + ".2/keep")) << "the other user's directory is lost";
    }
}
