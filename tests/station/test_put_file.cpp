// The one rule by which the installation puts every file in place
// (tools/install.d/put-file.shlib): a file whose content is as installed
// stays the same file; a changed one is a new file at the name, so a
// process that has the old one open keeps it; whatever else is at the name
// (a link, a directory) is never followed or written into; and a full disk
// leaves the file that was there and nothing beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace {

const std::string kLib = std::string(QZ_SOURCE_DIR) + "/tools/install.d/put-file.shlib";
// What it puts files in place with, which a caller outside tools/install.d
// reads first, as the installer does.
const std::string kWhole = std::string(QZ_SOURCE_DIR) + "/tools/whole-file.shlib";

// Runs the shell function with its arguments; the exit status.
int put(const std::string& call) {
    return qztest::runProgram({"/bin/sh", "-c", "set -eu; . '" + kWhole + "'; . '" + kLib + "'; " + call}).exitCode();
}

struct stat lstatOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

std::vector<std::string> namesIn(const std::string& dir) {
    const std::string out = qztest::runProgram({"/bin/ls", "-A", dir}).out;
    std::vector<std::string> names;
    size_t at = 0;
    for (size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) names.push_back(out.substr(at, nl - at));
    return names;
}

TEST(PutFile, AFileAsInstalledStaysAndAnythingElseAtTheNameIsReplacedWithoutBeingFollowed) {
    const std::string dir = qztest::makeTempDir("put-file");
    const std::string src = dir + "/src", dst = dir + "/dst", outside = dir + "/outside";
    struct Case {
        const char* what;
        std::string before;      // at dst: "file:CONTENT" (mode 0600), "link" (to outside), "dir"
        std::string source;      // what is installed
        bool sameFile;           // dst is the file that was there
        int status;
    } cases[] = {
        {"the same content: the same file, its mode set", "file:v1\n", "v1\n", true, 0},
        {"another content: a new file at the name", "file:v1\n", "v2\n", false, 0},
        {"a link to a file of that content: replaced, not followed", "link", "v1\n", false, 0},
        {"a directory: refused, nothing put inside it", "dir", "v1\n", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, system(("rm -rf " + dst + " " + outside).c_str()));
        qztest::writeFile(src, c.source, 0644);
        qztest::writeFile(outside, "v1\n", 0600);
        int held = -1;
        if (c.before.compare(0, 5, "file:") == 0) {
            qztest::writeFile(dst, c.before.substr(5), 0600);
            held = open(dst.c_str(), O_RDONLY);
        } else if (c.before == "link") {
            ASSERT_EQ(0, symlink(outside.c_str(), dst.c_str()));
        } else {
            ASSERT_EQ(0, mkdir(dst.c_str(), 0755));
        }
        const struct stat was = lstatOf(dst);
        EXPECT_EQ(c.status, put("put_file 0644 '" + src + "' '" + dst + "'"));
        const struct stat now = lstatOf(dst);
        EXPECT_EQ(c.sameFile, was.st_ino == now.st_ino);
        if (c.sameFile) {
            EXPECT_EQ(was.st_mtim.tv_sec, now.st_mtim.tv_sec);
            EXPECT_EQ(was.st_mtim.tv_nsec, now.st_mtim.tv_nsec);
        }
        if (c.status == 0) {
            EXPECT_TRUE(S_ISREG(now.st_mode));
            EXPECT_EQ(0644u, now.st_mode & 07777);
            EXPECT_EQ(c.source, qztest::readFile(dst));
        } else {
            EXPECT_TRUE(S_ISDIR(now.st_mode));
            EXPECT_TRUE(namesIn(dst).empty());
        }
        // A process that had the old file open reads it as it was.
        if (held >= 0) {
            char buf[16] = {};
            EXPECT_EQ(3, pread(held, buf, sizeof buf - 1, 0));
            EXPECT_EQ(c.before.substr(5), buf);
            close(held);
        }
        EXPECT_EQ("v1\n", qztest::readFile(outside));
        EXPECT_EQ(0600u, lstatOf(outside).st_mode & 07777);
        // Nothing is left beside it.
        EXPECT_EQ((std::vector<std::string>{"dst", "outside", "src"}), namesIn(dir));
    }
}

TEST(PutFile, ALinkAsInstalledStaysAndAnotherIsReplaced) {
    const std::string dir = qztest::makeTempDir("put-link");
    const std::string link = dir + "/qzstop";
    ASSERT_EQ(0, symlink("qzstart", link.c_str()));
    const struct stat was = lstatOf(link);
    EXPECT_EQ(0, put("put_link qzstart '" + link + "'"));
    EXPECT_EQ(was.st_ino, lstatOf(link).st_ino);
    EXPECT_EQ(0, put("put_link qzstart.new '" + link + "'"));
    EXPECT_NE(was.st_ino, lstatOf(link).st_ino);
    char target[64] = {};
    EXPECT_EQ(11, readlink(link.c_str(), target, sizeof target - 1));
    EXPECT_STREQ("qzstart.new", target);
    EXPECT_EQ(std::vector<std::string>{"qzstop"}, namesIn(dir));
}

TEST(PutFile, OnAFullDiskTheFileThatWasThereStaysAndNothingIsLeftBesideIt) {
    const std::string small = qztest::makeTempDir("put-full");
    ASSERT_EQ(0, mount("put-full", small.c_str(), "tmpfs", 0, "size=64k"));
    const std::string dst = small + "/prog";
    qztest::writeFile(dst, "old\n", 0755);
    const std::string src = qztest::makeTempDir("put-src") + "/prog";
    qztest::writeFile(src, std::string(256 * 1024, 'x'), 0755);
    EXPECT_NE(0, put("put_file 0755 '" + src + "' '" + dst + "'"));
    EXPECT_EQ("old\n", qztest::readFile(dst));
    EXPECT_EQ(std::vector<std::string>{"prog"}, namesIn(small));
    umount(small.c_str());
}

}  // namespace
