// The engine log: the change-over of its two files, the line prefix and its
// date orders, the trace mask from AOTDEBUG, error lines whatever the mask,
// and files that are group qz's alone and never reached through a link.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <regex>

#include "engine_fixture.h"
#include "qztest.h"
#include "require.h"

namespace {

class Log : public ::testing::Test {
protected:
    void TearDown() override {
        AotLog.open(nullptr, nullptr, 1000);
        AotClock::useSystem();
        unsetenv("LANG");
    }
    static void line(int n) { AotLog.stream("") << "line " << n << std::endl; }
    static std::string contentOf(const std::string& p) { return qztest::readFile(p); }
};

TEST_F(Log, TwoFilesTakeTurnsAtTheLimit) {
    std::string dir = qztest::makeTempDir("zrlog");
    std::string a = dir + "/test.alog", b = dir + "/test.blog";
    qztest::writeFile(a, "previous run\n");
    AotLog.open(a.c_str(), b.c_str(), 2);
    EXPECT_EQ("previous run\n", contentOf(b));  // the last run's log survives as the alternate
    EXPECT_EQ("", contentOf(a));
    struct Step {
        int upTo;
        const char* primary;
        const char* alternate;
    } steps[] = {
        {2, "line 1\nline 2\n", "previous run\n"},
        {3, "line 1\nline 2\n", "line 3\n"},
        {5, "line 1\nline 2\n", "line 3\nline 4\nline 5\n"},
        {6, "line 6\n", "line 3\nline 4\nline 5\n"},
        {9, "line 6\nline 7\nline 8\n", "line 9\n"},
    };
    int written = 0;
    for (const Step& s : steps) {
        while (written < s.upTo) line(++written);
        SCOPED_TRACE(written);
        EXPECT_EQ(s.primary, contentOf(a));
        EXPECT_EQ(s.alternate, contentOf(b));
    }
    struct stat st {};
    ASSERT_EQ(0, stat(a.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    ASSERT_EQ(0, stat(b.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);

    // One file alone never changes over.
    AotLog.open(a.c_str(), nullptr, 2);
    for (int i = 1; i <= 5; ++i) line(i);
    EXPECT_EQ("line 1\nline 2\nline 3\nline 4\nline 5\n", contentOf(a));
    EXPECT_EQ(-1, AotLog.setOutput(4));
    EXPECT_EQ(1, AotLog.output());
}

TEST_F(Log, LinesBeginWithTheDateInTheOrderLangAsks) {
    zrtest::LogCapture log;
    struct tm t {};
    t.tm_year = 101;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    AotClock::set(mktime(&t));
    struct Case {
        const char* lang;
        const char* date;
    } cases[] = {{nullptr, "2001/05/03"}, {"En_US", "2001/03/05"}, {"EN_US", "2001/03/05"},
                 {"en_US", "2001/05/03"}, {"C", "2001/05/03"}};
    for (const Case& c : cases) {
        if (c.lang) setenv("LANG", c.lang, 1);
        else unsetenv("LANG");
        AOT_ERROR << "dated " << (c.lang ? c.lang : "unset") << std::endl;
        EXPECT_TRUE(log.has(std::string(c.date) + " 14:07:09 " + std::string(10, ' ') + "test_log[")) << log.text();
        AotTimeInfo now;
        EXPECT_STREQ(c.date, now.currentDate());
        // A daemon stamps its lines in ISO 8601, whatever the order asked.
        AotLog.setIsoStamps(true);
        AOT_ERROR << "iso " << (c.lang ? c.lang : "unset") << std::endl;
        AotLog.setIsoStamps(false);
        const std::string iso = std::string(":\tiso ") + (c.lang ? c.lang : "unset");
        const std::vector<std::string> lines = log.lines();
        auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.size() >= iso.size() && l.compare(l.size() - iso.size(), iso.size(), iso) == 0;
        });
        ASSERT_NE(lines.end(), at) << log.text();
        EXPECT_EQ(0u, at->find("2001-03-05 14:07:09 " + std::string(10, ' ') + "test_log[")) << *at;
        EXPECT_STREQ(c.date, now.currentDate());
    }
    std::regex shape(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d {11}test_log\[\d+\] :\tdated unset$)");
    EXPECT_TRUE(std::regex_search(log.lines().at(0), shape)) << log.lines().at(0);

    unsetenv("LANG");
    AotTimeInfo when;
    EXPECT_STREQ("Monday 5 March 2001", when.longDate());
    EXPECT_STREQ("March 5 2001", when.monthDate());
    EXPECT_STREQ("14:07", when.timeString(false));
    AotTimeInfo later = when + 3600;
    EXPECT_EQ(3600, later - when);
    AotTimeInfo fromText("05/03/101", 8, 30, 0);  // day, month, year under the day-first order
    EXPECT_EQ(2, fromText.broken().tm_mon);
    EXPECT_EQ(5, fromText.broken().tm_mday);
    EXPECT_EQ(8, fromText.broken().tm_hour);
}

TEST_F(Log, TheMaskComesFromAotdebugAndErrorsAreWrittenWhateverItHolds) {
    struct Case {
        const char* value;  // null: unset
        int32_t mask;
    } cases[] = {{"100", 0x100}, {"2001000", 0x2001000}, {"0x20", 0x20}, {"", 0}, {nullptr, 0}, {"zz", 0},
                 {"ffffffff", -1}};
    for (const Case& c : cases) {
        if (c.value) setenv("AOTDEBUG", c.value, 1);
        else unsetenv("AOTDEBUG");
        AotDebugMask m("AOTDEBUG");
        EXPECT_EQ(c.mask, m.value()) << (c.value ? c.value : "unset");
    }
    setenv("AOTDEBUG", "2001000", 1);
    AotDebugMask both("AOTDEBUG");
    EXPECT_TRUE(both.isSet(AOT_LIFECYCLE));
    EXPECT_TRUE(both.isSet(AOT_ACTIONS));
    EXPECT_FALSE(both.isSet(AOT_RESOLVE));
    unsetenv("AOTDEBUG");
    EXPECT_EQ(-1, AotDebugMask().value());

    zrtest::LogCapture log;
    {
        zrtest::MaskScope none(0);
        AOT_TRACE(AOT_RESOLVE) << "hidden trace" << std::endl;
        AOT_ERROR << "error line" << std::endl;
    }
    {
        zrtest::MaskScope resolve(AOT_RESOLVE);
        AOT_TRACE(AOT_RESOLVE) << "shown trace" << std::endl;
        AOT_TRACE(AOT_EVENTS) << "other bit" << std::endl;
    }
    EXPECT_FALSE(log.has("hidden trace"));
    EXPECT_TRUE(log.has("error line"));
    EXPECT_TRUE(log.has("shown trace"));
    EXPECT_FALSE(log.has("other bit"));
}

TEST_F(Log, APlantedLinkIsNeitherFollowedNorTruncated) {
    QZTEST_REQUIRE(geteuid() == 0, "root", "the log files are root's in /usr/QZ/log");
    ASSERT_EQ(0, system("mkdir -p /usr/QZ/log"));
    const std::string victim = "/tmp/victim";
    const std::string a = "/usr/QZ/log/zrtest.alog", b = "/usr/QZ/log/zrtest.blog";
    qztest::writeFile(victim, "precious\n", 0600);
    unlink(a.c_str());
    ASSERT_EQ(0, symlink(victim.c_str(), a.c_str()));
    AotLog.open(a.c_str(), b.c_str(), 2);
    EXPECT_EQ(0, AotLog.output());  // refused: the lines go to standard error
    line(1);
    struct stat st {};
    ASSERT_EQ(0, lstat(a.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));  // neither moved to the alternate nor replaced
    EXPECT_EQ("precious\n", contentOf(victim));

    // A link planted at the alternate name while the log runs: the
    // change-over refuses it too.
    unlink(a.c_str());
    AotLog.open(a.c_str(), b.c_str(), 2);
    EXPECT_EQ(1, AotLog.output());
    ASSERT_EQ(0, symlink(victim.c_str(), b.c_str()));
    for (int i = 1; i <= 3; ++i) line(i);
    EXPECT_EQ(0, AotLog.output());
    EXPECT_EQ("precious\n", contentOf(victim));
    ASSERT_EQ(0, lstat(b.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // Another owner's file in the place is moved aside as it is, and the log
    // begun in a file of its own.
    unlink(b.c_str());
    qztest::writeFile(a, "not ours\n", 0644);
    ASSERT_EQ(0, chown(a.c_str(), 65534, 65534));
    AotLog.open(a.c_str(), nullptr, 2);
    EXPECT_EQ(1, AotLog.output());
    EXPECT_EQ("not ours\n", contentOf(a + ".planted-by-65534"));
    ASSERT_EQ(0, lstat(a.c_str(), &st));
    EXPECT_EQ(0u, st.st_uid);

    // A file of our own is group qz's, and nobody else's.
    ASSERT_TRUE(qztest::overlayGroup("qz", 4242));
    unlink(a.c_str());
    AotLog.open(a.c_str(), nullptr, 2);
    ASSERT_EQ(0, stat(a.c_str(), &st));
    EXPECT_EQ(4242u, st.st_gid);
    EXPECT_EQ(0640u, st.st_mode & 07777);
}

// On a full disk a line written in pieces goes in whole or not at all, and
// what the disk could not take goes in, in order, once there is room.
TEST_F(Log, AFullDiskTearsNoLineAndKeepsTheOrder) {
    const std::string dir = qztest::makeTempDir("zrlogfull");
    ASSERT_EQ(0, mount("qz-aotlog", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755"))
        << strerror(errno);
    const std::string a = dir + "/test.alog", b = dir + "/test.blog";
    AotLog.open(a.c_str(), b.c_str(), 1000);
    // The file's page nearly full, then the disk.
    AotLog.stream("") << std::string(4000, 'e') << std::endl;
    ASSERT_TRUE(qztest::fillDisk(dir + "/filler"));
    const std::string first = std::string(150, 'f');
    AotLog.stream("") << "piece one " << first << " piece two" << std::endl;
    line(2);
    const std::string full = contentOf(a);
    EXPECT_EQ(std::string(4000, 'e') + "\n", full);
    EXPECT_FALSE(AotLog.flushHeld());
    ASSERT_EQ(0, unlink((dir + "/filler").c_str()));
    EXPECT_TRUE(AotLog.flushHeld());
    line(3);
    const std::string text = contentOf(a);
    const std::regex whole(std::string(4000, 'e') + "\npiece one " + first +
                           " piece two\nline 2\nthe disk was full from [^\n]*: 2 lines were held and written "
                           "late\nline 3\n");
    EXPECT_TRUE(std::regex_match(text, whole)) << text.substr(4001);
    AotLog.open(nullptr, nullptr, 1000);
    umount2(dir.c_str(), MNT_DETACH);
}

}  // namespace
