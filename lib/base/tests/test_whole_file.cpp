// Replacing a file whole: every way of naming it gets the new content with
// the mode asked and nothing left beside it; a name that is a directory is
// refused; a full disk leaves the old file whole.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qztest.h"
#include "qzwholefile.h"

namespace {

// The names in dir but "." and "..".
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

struct Naming {
    const char* what;
    // The name to give, made ready in dir (the old file is dir/f).
    std::function<std::string(const std::string& dir)> name;
    int error;  // 0: replaced
};

TEST(WholeFile, EveryWayOfNamingTheFileReplacesItOrIsRefused) {
    const Naming namings[] = {
        {"absolute", [](const std::string& d) { return d + "/f"; }, 0},
        {"relative", [](const std::string& d) { return (chdir(d.c_str()) == 0 ? "" : "/nowhere/") + std::string("f"); },
         0},
        {"through ./", [](const std::string& d) { return (chdir(d.c_str()) == 0 ? "" : "/nowhere") + std::string("./f"); },
         0},
        {"through .. and a directory link",
         [](const std::string& d) {
             mkdir((d + "/sub").c_str(), 0755);
             symlink(d.c_str(), (d + "/sub/up").c_str());
             return d + "/sub/../sub/up/f";
         },
         0},
        {"the last component \".\"", [](const std::string& d) { return d + "/."; }, EISDIR},
        {"the last component \"..\"", [](const std::string& d) { return d + "/sub/.."; }, EISDIR},
        {"a trailing slash", [](const std::string& d) { return d + "/f/"; }, EISDIR},
        {"a directory that is not there", [](const std::string& d) { return d + "/none/f"; }, ENOENT},
    };
    const mode_t mask = umask(077);
    for (const Naming& n : namings) {
        SCOPED_TRACE(n.what);
        const std::string dir = qztest::makeTempDir("whole");
        qztest::writeFile(dir + "/f", "old\n", 0600);
        const std::string name = n.name(dir);
        errno = 0;
        const bool done = QZreplaceWholeText(name, "new\n", 0640);
        const int err = errno;
        ASSERT_EQ(0, chdir("/"));
        if (n.error == 0) {
            EXPECT_TRUE(done) << strerror(err);
            EXPECT_EQ("new\n", qztest::readFile(dir + "/f"));
            struct stat st {};
            ASSERT_EQ(0, lstat((dir + "/f").c_str(), &st));
            EXPECT_EQ(0640u, st.st_mode & 07777) << "the mode asked, whatever the umask";
        } else {
            EXPECT_FALSE(done);
            EXPECT_EQ(n.error, err) << strerror(err);
            EXPECT_EQ("old\n", qztest::readFile(dir + "/f"));
        }
        std::vector<std::string> left = namesIn(dir);
        std::vector<std::string> want = {"f"};
        if (access((dir + "/sub").c_str(), F_OK) == 0) want.push_back("sub");
        std::sort(left.begin(), left.end());
        EXPECT_EQ(want, left) << "nothing is left beside the file";
    }
    umask(mask);
}

// A link at the name is replaced by the file; what it pointed to is left.
TEST(WholeFile, ALinkAtTheNameIsReplacedAndItsTargetLeftAlone) {
    const std::string dir = qztest::makeTempDir("whole");
    qztest::writeFile(dir + "/target", "target's\n", 0644);
    ASSERT_EQ(0, symlink((dir + "/target").c_str(), (dir + "/f").c_str()));
    ASSERT_TRUE(QZreplaceWholeText(dir + "/f", "new\n", 0644));
    struct stat st {};
    ASSERT_EQ(0, lstat((dir + "/f").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ("new\n", qztest::readFile(dir + "/f"));
    EXPECT_EQ("target's\n", qztest::readFile(dir + "/target"));
}

// The owner and group asked are the file's before it takes the name.
TEST(WholeFile, TheOwnerAndGroupAskedAreGiven) {
    const std::string dir = qztest::makeTempDir("whole");
    ASSERT_TRUE(QZreplaceWholeText(dir + "/f", "x\n", 0600, 65534, 65534));
    struct stat st {};
    ASSERT_EQ(0, lstat((dir + "/f").c_str(), &st));
    EXPECT_EQ(65534u, st.st_uid);
    EXPECT_EQ(65534u, st.st_gid);
}

// A disk of a few pages, filled: the replacement fails with ENOSPC, the old
// file reads as it was, and no part of the new one is left; the writer's
// own failure likewise; with room again the same call goes through.
TEST(WholeFile, AFullDiskOrAFailedWriteLeavesTheOldFileWhole) {
    const std::string dir = qztest::makeTempDir("whole-disk");
    ASSERT_EQ(0, mount("qz-whole", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755"))
        << strerror(errno);
    const std::string old(8192, 'o');
    qztest::writeFile(dir + "/f", old, 0644);
    const std::string filler = dir + "/filler";
    {
        FILE* f = fopen(filler.c_str(), "w");
        ASSERT_NE(nullptr, f);
        const std::string block(4096, 'x');
        while (fwrite(block.data(), 1, block.size(), f) == block.size() && fflush(f) == 0) {
        }
        fclose(f);
    }
    EXPECT_FALSE(QZreplaceWholeText(dir + "/f", std::string(32768, 'n'), 0644));
    EXPECT_EQ(ENOSPC, errno);
    EXPECT_EQ(old, qztest::readFile(dir + "/f"));
    std::vector<std::string> left = namesIn(dir);
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{"f", "filler"}), left);

    EXPECT_FALSE(QZreplaceWhole(dir + "/f", 0644, [](int) {
        errno = EIO;
        return false;
    }));
    EXPECT_EQ(EIO, errno);
    EXPECT_EQ(old, qztest::readFile(dir + "/f"));
    EXPECT_EQ(2u, namesIn(dir).size());

    ASSERT_EQ(0, unlink(filler.c_str()));
    EXPECT_TRUE(QZreplaceWholeText(dir + "/f", std::string(32768, 'n'), 0644)) << strerror(errno);
    EXPECT_EQ(std::string(32768, 'n'), qztest::readFile(dir + "/f"));
    umount2(dir.c_str(), MNT_DETACH);
}

// What a checker reads before the commit is the new file; abandoned, the
// name keeps the old one and nothing is left.
TEST(WholeFile, ThePendingFileIsReadableAndAnAbandonedOneGoes) {
    const std::string dir = qztest::makeTempDir("whole");
    qztest::writeFile(dir + "/f", "old\n", 0644);
    {
        QZwholeFile w;
        ASSERT_TRUE(w.begin(dir + "/f", 0644));
        ASSERT_EQ(4, write(w.fd(), "new\n", 4));
        EXPECT_EQ("new\n", qztest::readFile(w.pending()));
        EXPECT_EQ("old\n", qztest::readFile(dir + "/f"));
    }
    EXPECT_EQ("old\n", qztest::readFile(dir + "/f"));
    EXPECT_EQ(std::vector<std::string>{"f"}, namesIn(dir));
}

}  // namespace
