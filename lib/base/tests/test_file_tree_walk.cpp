// File-tree walk with a limited number of open directories.
#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzhost.h"
#include "qztest.h"

namespace {

struct Visit {
    std::string path;
    int type;
    bool operator==(const Visit& o) const { return path == o.path && type == o.type; }
};

std::ostream& operator<<(std::ostream& os, const Visit& v) { return os << v.path << ":" << v.type; }

// What one walk saw; fn is a plain function, so the walk reports here.
std::vector<Visit> visits;
int stop_at_call = 0;     // fn returns 7 on this call (1-based); 0: never
int max_open_fds = 0;

int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

int record(const char* path, const struct stat* st, int type) {
    visits.push_back({path, type});
    if (type == FTW_F || type == FTW_D) {
        // The status record must be the named entry's.
        struct stat own {};
        if (stat(path, &own) != 0 || own.st_ino != st->st_ino) visits.back().type = -100;
    }
    int fds = openDescriptors();
    if (fds > max_open_fds) max_open_fds = fds;
    // A walk that resumes a directory at the wrong place may never end: stop
    // it well past the tree's size so that the case fails instead of hanging.
    if (visits.size() > 1000) return 99;
    return static_cast<int>(visits.size()) == stop_at_call ? 7 : 0;
}

// The walk's expected order, read independently: preorder, each directory in
// its own readdir order.
void expectedWalk(const std::string& path, std::vector<Visit>& out) {
    struct stat st {};
    stat(path.c_str(), &st);
    if (!S_ISDIR(st.st_mode)) {
        out.push_back({path, FTW_F});
        return;
    }
    out.push_back({path, FTW_D});
    std::vector<std::string> names;
    DIR* d = opendir(path.c_str());
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    for (const auto& n : names) expectedWalk(path + (path.back() == '/' ? "" : "/") + n, out);
}

class FileTreeWalk : public ::testing::Test {
protected:
    void SetUp() override {
        visits.clear();
        stop_at_call = 0;
        root_ = qztest::makeTempDir("ftw") + "/a";
        // a holds files on both sides of b, so that resuming a after b's
        // subtree at the wrong place would lose or repeat some of them.
        mkdir(root_.c_str(), 0755);
        for (int i = 0; i < 6; ++i) qztest::writeFile(root_ + "/f" + std::to_string(i), "x");
        mkdir((root_ + "/b").c_str(), 0755);
        mkdir((root_ + "/b/c").c_str(), 0755);
        qztest::writeFile(root_ + "/b/c/deep", "x");
        qztest::writeFile(root_ + "/b/mid", "x");
        mkdir((root_ + "/e").c_str(), 0755);
        for (int i = 6; i < 12; ++i) qztest::writeFile(root_ + "/f" + std::to_string(i), "x");
    }

    std::string root_;
};

TEST_F(FileTreeWalk, EveryBudgetVisitsTheWholeTreeInDirectoryOrder) {
    std::vector<Visit> expected;
    expectedWalk(root_, expected);
    ASSERT_EQ(18u, expected.size());
    for (int depth : {0, 1, 2, 3, 20}) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        visits.clear();
        max_open_fds = 0;
        int before = openDescriptors();
        EXPECT_EQ(0, P_ftw(root_.c_str(), record, depth));
        EXPECT_EQ(expected, visits);
        int budget = depth < 1 ? 1 : depth;
        // The tree is 3 directories deep: never more open than the budget allows.
        EXPECT_LE(max_open_fds - before, std::min(budget, 3));
        EXPECT_EQ(before, openDescriptors()) << "a directory stream was left open";
    }
}

TEST_F(FileTreeWalk, TrailingSlashDoesNotDoubleTheSeparator) {
    EXPECT_EQ(0, P_ftw((root_ + "/b/").c_str(), record, 4));
    std::vector<Visit> expected;
    expectedWalk(root_ + "/b/", expected);
    EXPECT_EQ(expected, visits);
    for (const auto& v : visits) EXPECT_EQ(std::string::npos, v.path.find("//")) << v;
}

TEST_F(FileTreeWalk, FirstNonZeroResultEndsTheWalk) {
    for (int depth : {1, 5}) {
        // Stop on the second call and, deep inside b/c, on the deepest file.
        std::vector<Visit> expected;
        expectedWalk(root_, expected);
        size_t deepest = 0;
        while (expected[deepest].path != root_ + "/b/c/deep") ++deepest;
        for (size_t stop : {size_t{2}, deepest + 1}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + " stop " + std::to_string(stop));
            visits.clear();
            stop_at_call = static_cast<int>(stop);
            int before = openDescriptors();
            EXPECT_EQ(7, P_ftw(root_.c_str(), record, depth));
            EXPECT_EQ(stop, visits.size()) << "fn was called after it asked to stop";
            EXPECT_EQ(before, openDescriptors());
        }
    }
}

TEST_F(FileTreeWalk, PlainFileIsOneCall) {
    stop_at_call = 1;
    EXPECT_EQ(7, P_ftw((root_ + "/f0").c_str(), record, 1));
    ASSERT_EQ(1u, visits.size());
    EXPECT_EQ((Visit{root_ + "/f0", FTW_F}), visits[0]);
}

TEST_F(FileTreeWalk, NamesWhoseStatusCannotBeReadAreReported) {
    ASSERT_EQ(0, symlink("/nonexistent/target", (root_ + "/e/dangling").c_str()));
    EXPECT_EQ(0, P_ftw((root_ + "/e").c_str(), record, 2));
    std::vector<Visit> expected{{root_ + "/e", FTW_D}, {root_ + "/e/dangling", FTW_NS}};
    EXPECT_EQ(expected, visits);
}

// Gives up the rights to read any directory, so that a mode of 0 holds for
// this process too (the tests may run as root).
bool dropReadAnyDirectory() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) data[cap / 32].effective &= ~(1u << (cap % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

// Walks root without those rights; exits 0 when the unreadable b was reported
// as FTW_DNR and not entered while the rest was walked, 2 when the rights
// could not be given up.
[[noreturn]] void walkWithoutReadAnyDirectory(const std::string& root) {
    if (!dropReadAnyDirectory()) std::exit(2);
    if (DIR* d = opendir((root + "/b").c_str())) {
        closedir(d);
        std::exit(2);
    }
    int rc = P_ftw(root.c_str(), record, 1);
    bool reported = false;
    bool entered = false;
    for (const auto& v : visits) {
        if (v.path.find("/b/") != std::string::npos) entered = true;
        if (v.path == root + "/b") reported = v.type == FTW_DNR;
    }
    std::exit(rc == 0 && reported && !entered && visits.size() == 15 ? 0 : 1);
}

TEST_F(FileTreeWalk, UnreadableDirectoryIsReportedAndSkipped) {
    ASSERT_EQ(0, chmod((root_ + "/b").c_str(), 0));
    // In a child, as giving up capabilities cannot be undone.
    EXPECT_EXIT(walkWithoutReadAnyDirectory(root_), ::testing::ExitedWithCode(0), "");
}

TEST_F(FileTreeWalk, Errors) {
    errno = 0;
    EXPECT_EQ(-1, P_ftw((root_ + "/missing").c_str(), record, 3));
    EXPECT_EQ(ENOENT, errno);
    EXPECT_TRUE(visits.empty());

    rlimit files{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &files));
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < static_cast<rlim_t>(INT32_MAX)) {
        errno = 0;
        EXPECT_EQ(-1, P_ftw(root_.c_str(), record, static_cast<int>(files.rlim_cur) + 1));
        EXPECT_EQ(EINVAL, errno);
        EXPECT_TRUE(visits.empty());
    }
}

}  // namespace
