// How trapd puts a state file in place: the new file's bytes reach the disk
// before it takes the name, and the directory after, so that a crash of the
// machine leaves the name on the old file or the new one, never on none or
// an empty one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "statefile.h"

namespace {

// Each sync trapd's code asks for: of what, and whether the name was on the
// new file by then.
struct Sync {
    bool directory;
    bool nameOnNewFile;
};
std::vector<Sync> syncs;
int watchedDir = -1;
ino_t newFile = 0;

}  // namespace

// The state file's calls come here (they are linked into this program),
// then go to the kernel.
extern "C" int fsync(int fd) {
    struct stat st {}, named {};
    if (watchedDir >= 0 && fstat(fd, &st) == 0)
        syncs.push_back({S_ISDIR(st.st_mode), fstatat(watchedDir, "state", &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                                                  named.st_ino == newFile});
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

TEST(StateFile, TheFileIsSyncedBeforeItsRenameAndTheDirectoryAfter) {
    const std::string dir = qztest::makeTempDir("statefile");
    qztest::writeFile(dir + "/state", "old\n", 0600);
    const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(d, 0);
    std::string why;
    const int fd = makeState(d, "state", &why);
    ASSERT_GE(fd, 0) << why;
    ASSERT_TRUE(appendWhole(fd, "new\n", 4));
    struct stat st {};
    ASSERT_EQ(0, fstat(fd, &st));
    newFile = st.st_ino;
    watchedDir = d;
    ASSERT_TRUE(placeState(d, fd, "state", &why)) << why;
    watchedDir = -1;
    close(fd);
    close(d);
    EXPECT_EQ("new\n", qztest::readFile(dir + "/state"));
    ASSERT_EQ(2u, syncs.size());
    EXPECT_FALSE(syncs[0].directory);
    EXPECT_FALSE(syncs[0].nameOnNewFile) << "the file was synced after its rename";
    EXPECT_TRUE(syncs[1].directory) << "the directory is not synced";
    EXPECT_TRUE(syncs[1].nameOnNewFile) << "the directory was synced before the rename";
}

}  // namespace
