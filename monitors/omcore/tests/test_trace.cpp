// The feeders' trace file and its switch by size.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "om_trace.h"
#include "qztest.h"
#include "small_disk.h"

namespace {

TEST(OmTraceFile, LinesAppendedAndALinkRefused) {
    std::string dir = qztest::makeTempDir("omtrace");
    OmTrace trace("OMlan1", dir + "/OMlan1.atrace");
    EXPECT_EQ(trace.writetrace("one\n"), 0);
    EXPECT_EQ(trace.tracef("%s: %d\n", "two", 2), 0);
    trace.starLine();
    EXPECT_EQ(qztest::readFile(dir + "/OMlan1.atrace"),
              "one\ntwo: 2\n*****************************************************\n");
    struct stat st;
    ASSERT_EQ(stat((dir + "/OMlan1.atrace").c_str(), &st), 0);
    // The trace file did not exist before the first writetrace, so this is the mode it was created
    // with.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    std::string victim = dir + "/victim";
    qztest::writeFile(victim, "keep\n");
    ASSERT_EQ(symlink(victim.c_str(), (dir + "/linked.atrace").c_str()), 0);
    FILE* err = tmpfile();
    OmTrace linked("OMlan1", dir + "/linked.atrace");
    // The complaint about the trace file cannot go into that file, so it is caught in a temporary
    // stream and read back after a rewind.
    linked.setErrorStream(err);
    EXPECT_EQ(linked.writetrace("x\n"), -1);
    EXPECT_EQ(qztest::readFile(victim), "keep\n");
    rewind(err);
    char buf[512] = {0};
    size_t n = fread(buf, 1, sizeof buf - 1, err);
    fclose(err);
    EXPECT_NE(std::string(buf, n).find("OMlan1: error encountered with trace file (" + dir + "/linked.atrace) : "),
              std::string::npos);
}

// The day takes two places, padded with a blank, so the fifth is " 5". The zone may be any run of
// characters without blanks.
TEST(OmTraceFile, DateLineHasTheDateCommandsForm) {
    EXPECT_TRUE(std::regex_match(omDateText(),
                                 std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} \\S+ [0-9]{4}")))
        << omDateText();
}

// One byte under the limit nothing moves; at exactly 1024 bytes the file is renamed over the older
// .btrace, whose content is lost. A missing file is no error, even with a limit of 0.
TEST(OmTraceFile, SwitchedAtItsSize) {
    std::string dir = qztest::makeTempDir("omtrace");
    std::string a = dir + "/OMlan1.atrace", b = dir + "/OMlan1.btrace";
    qztest::writeFile(a, std::string(1023, 'x'));
    EXPECT_EQ(rotatefile(a, 1024, b), 0);
    EXPECT_EQ(access(b.c_str(), F_OK), -1);
    qztest::writeFile(a, std::string(1024, 'y'));
    qztest::writeFile(b, "older\n");
    EXPECT_EQ(rotatefile(a, 1024, b), 0);
    EXPECT_EQ(access(a.c_str(), F_OK), -1);
    EXPECT_EQ(qztest::readFile(b), std::string(1024, 'y'));
    EXPECT_EQ(rotatefile(dir + "/none", 0, b), 0);
}

// A disk that fills under the trace: the line the disk takes part of is cut
// off again, what it cannot take is held and written in order before the
// next line once there is room, with one line that says so; a line given
// in pieces goes in whole.
TEST(OmTraceFile, AFullDiskTearsNoLineAndLosesNone) {
    qztest::SmallDisk disk;
    ASSERT_TRUE(disk.mounted()) << disk.why();
    const std::string path = disk.path("OMlan1.atrace");
    FILE* err = tmpfile();
    // The counter lives outside the block because the number of lines is needed after the trace
    // has been destroyed.
    int i = 0;
    {
        OmTrace trace("OMlan1", path);
        trace.setErrorStream(err);
        // Each line goes in as two calls, and only the second ends in a newline, so a tear between
        // the pieces would show.
        auto line = [&] {
            trace.tracef("a traced line %d, ", i++);
            trace.writetrace(std::string(40, 'w') + "\n");
        };
        for (int n = 0; n < 20; ++n) line();
        ASSERT_TRUE(disk.fill());
        // These 150 lines of 59 or 60 bytes come to 8920 bytes, so a file still under 8192 shows
        // that some of them are being held.
        for (int n = 0; n < 150; ++n) line();
        EXPECT_LT(qztest::readFile(path).size(), 8192u);
        disk.room();
        // Room alone writes nothing: it takes this next line to bring out the held ones ahead of
        // it.
        line();
    }
    EXPECT_EQ("", qztest::numberedLinesFault(qztest::readFile(path), i, "lines were held and written late"));
    // The full disk said once.
    rewind(err);
    char buf[4096] = {0};
    const std::string said(buf, fread(buf, 1, sizeof buf - 1, err));
    fclose(err);
    // The first and last occurrence being the same rules out a second message; the check after it
    // rules out none at all.
    EXPECT_EQ(said.find("No space left on device"), said.rfind("No space left on device")) << said;
    EXPECT_NE(said.find("OMlan1: error encountered with trace file (" + path + ") : No space left on device"),
              std::string::npos) << said;
}

}  // namespace
