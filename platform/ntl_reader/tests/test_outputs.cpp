// The trace reader's files: root runs it, so a link planted where it writes
// is refused and left as it is, and a second name of a file there is never
// its output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "qztest.h"

namespace {

const std::string kTarget = "/tmp/precious";
const std::string kOwnLog = "/tmp/ntl_reader.log";
const std::string kBase = "/tmp/out";

// The reader run on a subsystem that has no port: it opens its files, then
// ends because there is nothing to attach to.
qztest::RunResult runReader() {
    return qztest::runProgram({qztest::binPath("ntl_reader"), "84", "1", "1", "0", "1000", kBase});
}

TEST(NtlReaderOutputs, PlantedThingsWhereTheReaderWritesAreLeftAlone) {
    struct Case {
        const char* what;
        std::string place;
        std::function<void(const std::string&)> plant;
        bool replaced;  // the reader's own new file at the name, the second name moved aside
    } cases[] = {
        {"output link", kBase + ".LOG00", [](const std::string& p) { ASSERT_EQ(0, symlink(kTarget.c_str(), p.c_str())); },
         false},
        {"output second name", kBase + ".LOG00",
         [](const std::string& p) { ASSERT_EQ(0, link(kTarget.c_str(), p.c_str())); }, true},
        {"own log link", kOwnLog, [](const std::string& p) { ASSERT_EQ(0, symlink(kTarget.c_str(), p.c_str())); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::writeFile(kTarget, "precious\n");
        for (const std::string& p : {kBase + ".LOG00", kBase + ".LOG00.planted-by-0", kOwnLog}) unlink(p.c_str());
        c.plant(c.place);
        std::string before = qztest::readFile(c.place);
        qztest::RunResult r = runReader();
        EXPECT_NE(0, r.exitCode());
        EXPECT_EQ("precious\n", qztest::readFile(kTarget));
        struct stat st;
        ASSERT_EQ(0, lstat(c.place.c_str(), &st));
        if (c.replaced) {
            EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == 0);
            EXPECT_EQ("precious\n", qztest::readFile(c.place + ".planted-by-0"));
        } else {
            EXPECT_EQ(before, qztest::readFile(c.place));
        }
        if (c.place == kOwnLog) {
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
    }
}

// Another user's file by the output's name is moved aside as it is, and the
// reader's own output made in its place.
TEST(NtlReaderOutputs, AnotherUsersFileByItsNameIsMovedAsideUntouched) {
    unlink(kOwnLog.c_str());
    qztest::writeFile(kBase + ".LOG00", "theirs\n");
    ASSERT_EQ(0, chown((kBase + ".LOG00").c_str(), 65534, 65534));
    runReader();
    EXPECT_EQ("theirs\n", qztest::readFile(kBase + ".LOG00.planted-by-65534"));
    struct stat st;
    ASSERT_EQ(0, lstat((kBase + ".LOG00").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == 0);
}

TEST(NtlReaderOutputs, ItsOwnOutputIsEmptiedAndWrittenThroughTheDescriptor) {
    qztest::writeFile(kBase + ".LOG00", "old lines\n", 0640);
    runReader();
    EXPECT_EQ("", qztest::readFile(kBase + ".LOG00"));
    EXPECT_NE(std::string::npos, qztest::readFile(kOwnLog).find("attach")) << qztest::readFile(kOwnLog);
}

}  // namespace
