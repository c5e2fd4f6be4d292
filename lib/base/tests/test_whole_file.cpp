// Replacing a file whole: every way of naming it gets the new content with
// the mode asked and nothing left beside it; a name that is a directory is
// refused; a full disk leaves the old file whole.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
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

// The new file's mode: exactly as asked, as asked less the umask, or the
// replaced file's (a link or a directory's entry is not one to take it from).
TEST(WholeFile, TheModeAskedLessTheUmaskOrTheReplacedFilesIsGiven) {
    struct Case {
        const char* what;
        mode_t mask;
        int was;  // the old file's mode; -1 none, -2 a link to a 0600 file
        bool lessUmask, keepReplaced;
        mode_t want;
    };
    const Case cases[] = {
        {"exactly", 077, 0600, false, false, 0664},
        {"less the umask", 027, -1, true, false, 0640},
        {"less no umask", 0, -1, true, false, 0664},
        {"the replaced file's", 022, 0660, false, true, 0660},
        {"the replaced file's, set-id bits dropped", 022, 04755, false, true, 0755},
        {"no file to keep it from: less the umask", 022, -1, true, true, 0644},
        {"a link is no file to keep it from", 0, -2, false, true, 0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = qztest::makeTempDir("whole");
        if (c.was == -2) {
            qztest::writeFile(dir + "/target", "t\n", 0600);
            ASSERT_EQ(0, symlink("target", (dir + "/f").c_str()));
        } else if (c.was >= 0) {
            qztest::writeFile(dir + "/f", "old\n", 0600);
            ASSERT_EQ(0, chmod((dir + "/f").c_str(), mode_t(c.was)));
        }
        QZwholeMode how(0664);
        how.lessUmask = c.lessUmask;
        how.keepReplaced = c.keepReplaced;
        const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(d, 0);
        const mode_t saved = umask(c.mask);
        const bool done = QZreplaceWholeText(d, "f", "new\n", how);
        umask(saved);
        close(d);
        ASSERT_TRUE(done) << strerror(errno);
        struct stat st {};
        ASSERT_EQ(0, lstat((dir + "/f").c_str(), &st));
        EXPECT_EQ(c.want, st.st_mode & 07777) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ("new\n", qztest::readFile(dir + "/f"));
    }
}

// A file another wrote, put in place: only from the same directory (a
// rename across directories may be no single step), else refused and gone.
TEST(WholeFile, AFileALibraryWroteIsPutInPlaceFromItsOwnDirectoryOnly) {
    const std::string dir = qztest::makeTempDir("whole"), other = qztest::makeTempDir("other");
    qztest::writeFile(dir + "/f", "old\n");
    qztest::writeFile(other + "/made", "new\n");
    errno = 0;
    EXPECT_FALSE(QZputWhole(other + "/made", dir + "/f"));
    EXPECT_EQ(EXDEV, errno);
    EXPECT_EQ("old\n", qztest::readFile(dir + "/f"));
    EXPECT_TRUE(namesIn(other).empty());
    qztest::writeFile(dir + "/.made", "new\n");
    EXPECT_TRUE(QZputWhole(dir + "/.made", dir + "/f")) << strerror(errno);
    EXPECT_EQ("new\n", qztest::readFile(dir + "/f"));
    EXPECT_EQ(std::vector<std::string>{"f"}, namesIn(dir));
}

// What a writer killed before its commit left beside the file goes at the
// next writer's start; a live writer's new file, a young one (its writer
// may not have locked it yet), another user's and one of another name stay.
TEST(WholeFile, AKilledWritersNewFileGoesAtTheNextWrite) {
    const std::string dir = qztest::makeTempDir("whole");
    qztest::writeFile(dir + "/f", "old\n");
    auto leftover = [&](bool aged) {
        const pid_t child = fork();
        if (child == 0) {
            QZwholeFile w;
            if (!w.begin(dir + "/f", 0644)) _exit(1);
            const std::string made = w.pending();
            if (aged) {
                const struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
                utimensat(AT_FDCWD, made.c_str(), times, 0);
            }
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
    };
    auto newNames = [&](const std::vector<std::string>& before) {
        std::vector<std::string> added;
        for (const std::string& n : namesIn(dir))
            if (std::find(before.begin(), before.end(), n) == before.end()) added.push_back(n);
        return added;
    };
    leftover(true);
    const std::vector<std::string> aged = newNames({"f"});
    ASSERT_EQ(1u, aged.size());
    leftover(false);
    const std::vector<std::string> young = newNames({"f", aged[0]});
    ASSERT_EQ(1u, young.size());
    // Another user's, aged, and one whose name is not of the form.
    const std::string theirs = dir + "/.f.new-theirsXXXXXX", other = dir + "/.f.new-short";
    qztest::writeFile(theirs, "t");
    qztest::writeFile(other, "o");
    ASSERT_EQ(0, chown(theirs.c_str(), 65534, 65534));
    const struct timespec past[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, theirs.c_str(), past, 0));
    ASSERT_EQ(0, utimensat(AT_FDCWD, other.c_str(), past, 0));
    // A live writer's, aged too.
    QZwholeFile live;
    ASSERT_TRUE(live.begin(dir + "/f", 0644));
    ASSERT_EQ(0, utimensat(AT_FDCWD, live.pending().c_str(), past, 0));

    ASSERT_TRUE(QZreplaceWholeText(dir + "/f", "new\n", 0644));
    EXPECT_NE(0, access((dir + "/" + aged[0]).c_str(), F_OK)) << "the killed writer's stays";
    EXPECT_EQ(0, access((dir + "/" + young[0]).c_str(), F_OK));
    for (const std::string& kept : {theirs, other, live.pending()})
        EXPECT_EQ(0, access(kept.c_str(), F_OK)) << kept;
}

}  // namespace
