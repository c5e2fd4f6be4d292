// shpmon.conf: the settings each form of line gives, the file the writer
// leaves, and a write that fails leaving the old file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "qztest.h"
#include "shpmon_settings.h"

namespace {

// One row of the parser table: the file's text and the settings expected from it. `name` becomes
// the suffix of the test's name, so it must be unique in the table and hold only letters and
// digits.
struct ReadCase {
    const char* name;
    std::string text;
    int polling, fs, paging, notification;
    MonitorMode mode;
};

class ShpmonRead : public ::testing::TestWithParam<ReadCase> {};

// parseShpmonConf has no error result: a line it can't use just leaves the setting as it was, so
// every row can check all the fields.
TEST_P(ShpmonRead, Settings) {
    const ReadCase& c = GetParam();
    ShpSettings s = parseShpmonConf(c.text);
    EXPECT_EQ(s.pollingRate, c.polling);
    EXPECT_EQ(s.fsThreshold, c.fs);
    EXPECT_EQ(s.pagingThreshold, c.paging);
    EXPECT_EQ(s.notification, c.notification);
    EXPECT_EQ(s.monitor, c.mode);
    // Straight after a parse both mode fields agree; they part only when a caller changes
    // `monitor`.
    EXPECT_EQ(s.origmonitor, c.mode);
}

// Two rows depend on exact lengths. In OnlyNinetyNineCount the keyword and colons take 13
// characters and the zeros 85, so the 4 is the 99th character and the 2 is dropped, giving 4 and
// not 42. In RestOfALongLineIsNoLine 99 spaces use up that length, and the setting after them is
// discarded, not read as a line of its own. Changing either count changes what the row tests.
INSTANTIATE_TEST_SUITE_P(
    Shpmon, ShpmonRead,
    ::testing::Values(
        ReadCase{"Defaults", kShpmonDefaultFile, 300, 97, 87, 1, without_increase},
        ReadCase{"Empty", "", 300, 97, 87, 1, without_increase},
        ReadCase{"OnlyOneCountsAsSet", "DynamicIncrease:2\nNotification:5\n", 300, 97, 87, 0, without_increase},
        ReadCase{"WithIncrease", "DynamicIncrease:::1\n", 300, 97, 87, 1, with_increase},
        ReadCase{"OneColon", "PollingRate:120\n", 120, 97, 87, 1, without_increase},
        ReadCase{"CommentAfterValue", "Filesystem:::80 # the lab's disks\n", 300, 80, 87, 1, without_increase},
        ReadCase{"CaseCounts", "pollingrate:::::10\nFILESYSTEM:::1\n", 300, 97, 87, 1, without_increase},
        ReadCase{"LastWins", "PageSpace:::50\nPageSpace:::60\n", 300, 97, 60, 1, without_increase},
        ReadCase{"NotRangeChecked", "Filesystem:::150\nPageSpace:::-3\n", 300, 150, -3, 1, without_increase},
        ReadCase{"NoValueOrNoKeyword", "Filesystem:::\n:::5\nPageSpace 50\nFilesystem:::x\n", 300, 97, 87, 1,
                 without_increase},
        ReadCase{"HashStartsAComment", "#Filesystem:::5\nFile#system:::6\n", 300, 97, 87, 1, without_increase},
        ReadCase{"OnlyNinetyNineCount", "Filesystem:::" + std::string(85, '0') + "42" + "\n", 300, 4, 87, 1,
                 without_increase},
        ReadCase{"RestOfALongLineIsNoLine", std::string(99, ' ') + "Filesystem:::5\n", 300, 97, 87, 1,
                 without_increase},
        ReadCase{"TooLargeIgnored", "PollingRate:::::99999999999\n", 300, 97, 87, 1, without_increase},
        ReadCase{"LastLineWithoutLineEnd", "PageSpace:::44", 300, 97, 44, 1, without_increase}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Each test gets its own directory, so the configuration file and its backup start out absent.
class ShpmonFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qztest::makeTempDir("shpmon");
        paths_ = {dir_ + "/shpmon.conf", dir_ + "/shpmon.conf.BAK"};
    }
    std::string dir_;
    ShpPaths paths_;
};

TEST_F(ShpmonFiles, MissingFileIsCreatedWithTheDefaults) {
    // The mask is fixed so that the mode checked below doesn't depend on who runs the test: 0664
    // without the bits of 022 is 0644.
    mode_t old = umask(022);
    ShpSettings s;
    std::string why;
    ASSERT_TRUE(readShpmonConf(paths_, &s, &why)) << why;
    umask(old);
    EXPECT_EQ(qztest::readFile(paths_.configfile), kShpmonDefaultFile);
    struct stat st;
    ASSERT_EQ(stat(paths_.configfile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "0664 under the creation mask";
    EXPECT_EQ(s.pollingRate, 300);
}

TEST_F(ShpmonFiles, WriteKeepsCommentsAheadAndTheBackup) {
    // Of this text only the whole-line comments survive, moved to the top in their order. The
    // comment after a value, the unknown keyword and the blank line go, and the absent PageSpace
    // and Notification come out with their defaults, 87 and 1.
    const std::string old =
        "# head\nPollingRate:120\n# between\nFilesystem:::80 # lab\nOther:::1\n\nDynamicIncrease:1\n#tail\n";
    qztest::writeFile(paths_.configfile, old);
    ShpSettings s = parseShpmonConf(old);
    // `origmonitor` still holds with_increase from the parse, and DynamicIncrease:1 is expected in
    // the result.
    s.monitor = none;  // "No Monitor" keeps the stored mode
    s.fsThreshold = 90;
    std::string why;
    ASSERT_TRUE(writeShpmonConf(paths_, s, &why)) << why;
    EXPECT_EQ(qztest::readFile(paths_.configfile),
              "# head\n# between\n#tail\nPollingRate:::::120\nFilesystem:::90\nPageSpace:::87\nNotification:1\n"
              "DynamicIncrease:1\n");
    EXPECT_EQ(qztest::readFile(paths_.configfilebak), old);
}

TEST_F(ShpmonFiles, FailedWriteLeavesTheFileAndSaysWhy) {
    qztest::writeFile(paths_.configfile, kShpmonDefaultFile);
    ShpSettings s;
    s.fsThreshold = 10;
    std::string why;
    // A file may grow to no byte: the new file's first write fails, as on a
    // full disk.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit drops to 0. The hard limit stays, because an unprivileged process could
    // not raise it again afterwards.
    const struct rlimit none {0, saved.rlim_max};
    // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG, the error
    // whose text is looked for below.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &none);
    const bool written = writeShpmonConf(paths_, s, &why);
    // The limit holds for the whole process, so it is lifted before the expectations, whose output
    // may itself go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_NE(why.find("shpmon.conf"), std::string::npos) << why;
    EXPECT_NE(why.find(strerror(EFBIG)), std::string::npos) << why;
    EXPECT_EQ(qztest::readFile(paths_.configfile), kShpmonDefaultFile);
}

// Two calls in one process give different paths, so shpmonPaths() has to look for the marker each
// time; a result kept from the first call would fail here.
TEST_F(ShpmonFiles, ClientStationFilesAreUnderClconf) {
    EXPECT_EQ(shpmonPaths().configfile, "/usr/QZ/conf/shpmon.conf");
    mkdir("/usr/QZ/bin", 0755);
    ASSERT_EQ(access("/usr/QZ/bin", W_OK), 0) << "the staged /usr/QZ/bin takes the marker in its own layer";
    qztest::writeFile("/usr/QZ/bin/zraxel_client", "");
    ShpPaths p = shpmonPaths();
    // The marker goes as soon as the paths are taken, so that later tests don't find it.
    unlink("/usr/QZ/bin/zraxel_client");
    EXPECT_EQ(p.configfile, "/usr/QZ/clconf/shpmon.conf");
    EXPECT_EQ(p.configfilebak, "/usr/QZ/clconf/shpmon.conf.BAK");
}

}  // namespace
