// The installation's step that makes the logs every user of the station
// appends to, on a log directory where things stand at the names already:
// root's own link, an operator's log in the group's form, an operator's
// private file. What is in the group's form is kept, whoever made it; all
// else is moved aside, never followed, and the log made root's for all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "planted.h"
#include "qztest.h"

namespace {

const std::string kLogs = "/usr/QZ/log";

struct stat at(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

TEST(SharedLogInstall, KeepsTheGroupsFormAndMovesAllElseAside) {
    const gid_t qz = qztest::kPlantingGroup;
    ASSERT_TRUE(qztest::plantableDirectory(kLogs));
    // Root's own link, left by an older set-up, to a file of root's.
    ASSERT_EQ(0, symlink(qztest::kRootOnly, (kLogs + "/dblog").c_str()));
    // An operator ran a tool before the installation: the log in the
    // group's form, with what it holds.
    ASSERT_EQ(0, qztest::asMemberOf(qz, [&] {
                  qztest::writeFile(kLogs + "/dbtrace", "operator's\n", 0660);
                  return chown((kLogs + "/dbtrace").c_str(), -1, qz) == 0 &&
                                 chmod((kLogs + "/dbtrace").c_str(), 0660) == 0
                             ? 0
                             : 1;
              }));
    // An operator's private file at a log's name.
    ASSERT_EQ(0, qztest::asMemberOf(qz, [&] {
                  qztest::writeFile(kLogs + "/dispzak.log", "private\n", 0600);
                  return chmod((kLogs + "/dispzak.log").c_str(), 0600);
              }));
    const qztest::RunResult r =
        qztest::runProgram({"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/81-shared-logs.sh"}, "",
                           {"PREFIX=/usr/QZ"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    for (const char* name : {"dblog", "dbtrace", "dispzak.log", "zrsecd.alog"}) {
        SCOPED_TRACE(name);
        const struct stat st = at(kLogs + "/" + name);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(1u, st.st_nlink);
        EXPECT_EQ(qz, st.st_gid);
        EXPECT_EQ(0660u, st.st_mode & 07777);
    }
    // Root's link: moved aside as root's, its target untouched.
    EXPECT_EQ(S_IFLNK, qztest::typeAt(kLogs + "/dblog.planted-by-0")) << r.err;
    EXPECT_EQ(0u, at(kLogs + "/dblog").st_uid);
    EXPECT_EQ("", qztest::readFile(kLogs + "/dblog"));
    EXPECT_TRUE(qztest::linkTargetsUntouched());
    // The operator's log in the group's form: theirs still, as it was.
    EXPECT_EQ(qztest::kPlanter, at(kLogs + "/dbtrace").st_uid);
    EXPECT_EQ("operator's\n", qztest::readFile(kLogs + "/dbtrace"));
    EXPECT_EQ(0u, qztest::typeAt(kLogs + "/dbtrace.planted-by-" + std::to_string(qztest::kPlanter)));
    // The private file: kept aside as the operator's, the log root's.
    EXPECT_EQ(0u, at(kLogs + "/dispzak.log").st_uid);
    EXPECT_EQ("private\n", qztest::readFile(kLogs + "/dispzak.log.planted-by-" + std::to_string(qztest::kPlanter)));
    EXPECT_NE(std::string::npos, r.err.find("moved aside as dispzak.log.planted-by-")) << r.err;
    // A second run finds every log ready and says nothing.
    const qztest::RunResult again =
        qztest::runProgram({"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/81-shared-logs.sh"}, "",
                           {"PREFIX=/usr/QZ"});
    EXPECT_EQ(0, again.exitCode()) << again.err;
    EXPECT_EQ("", again.err);
}

}  // namespace
