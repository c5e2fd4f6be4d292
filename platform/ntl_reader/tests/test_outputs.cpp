// The trace reader's files: root runs it, so a link or another user's file
// planted where it writes is refused and left as it is.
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
    } cases[] = {
        {"output link", kBase + ".LOG00", [](const std::string& p) { ASSERT_EQ(0, symlink(kTarget.c_str(), p.c_str())); }},
        {"output second name", kBase + ".LOG00", [](const std::string& p) { ASSERT_EQ(0, link(kTarget.c_str(), p.c_str())); }},
        {"own log link", kOwnLog, [](const std::string& p) { ASSERT_EQ(0, symlink(kTarget.c_str(), p.c_str())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::writeFile(kTarget, "precious\n");
        unlink((kBase + ".LOG00").c_str());
        unlink(kOwnLog.c_str());
        c.plant(c.place);
        std::string before = qztest::readFile(c.place);
        qztest::RunResult r = runReader();
        EXPECT_NE(0, r.exitCode());
        EXPECT_EQ("precious\n", qztest::readFile(kTarget));
        EXPECT_EQ(before, qztest::readFile(c.place));
        struct stat st;
        ASSERT_EQ(0, lstat(c.place.c_str(), &st));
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
