// The automatic garbage check: the share of deleted bytes against the mode's
// threshold (strictly more), and the interval counted from the later of the
// last collection and the last check.
#include <gtest/gtest.h>

#include <string>

#include "gc.h"
#include "orsfrw.h"
#include "qztest.h"
#include "regsvcd.h"

namespace {

// A database of ten 100-byte lines, the first `deleted` of them deleted.
std::string fixture(int deleted, const std::string& gcTime = "00000000") {
    std::string path = qztest::makeTempDir("orsgc") + "/qzors";
    ORSfrw db(path.c_str());
    EXPECT_EQ(0, db.SetGCTime(gcTime));
    for (int i = 0; i < 10; i++) {
        QZsOrsEntry e;
        e.objectClass = "1.2.3";
        e.objectInstance = "i=" + std::to_string(i);
        e.agent = "A";
        e.hostName = "h";
        // The line is formatted once without a password to learn its length, then the password
        // fills it up to 100 bytes. With ten equal lines, each deleted one adds ten percent to the
        // deleted share.
        std::string line;
        int err;
        ORSfrw::FormatLine('0', "5e000001", e, &line, &err);
        e.password = std::string(100 - line.size(), 'p');
        EXPECT_EQ(0, db.AddEntry("5e000001", e));
        if (i < deleted) {
            // Formatted again because the text now holds the padding, and DeleteLine is given the
            // whole line as it was added.
            ORSfrw::FormatLine('0', "5e000001", e, &line, &err);
            EXPECT_EQ(100u, line.size());
            EXPECT_EQ(0, db.DeleteLine(line, "5e000002"));
        }
    }
    return path;
}

TEST(GarbageCheck, DeletedShareMustExceedTheThreshold) {
    // Three of ten lines are 30 percent: not more than a threshold of 30, but more than 29.
    struct Case {
        int deleted;
        long threshold;
        int master;
        int expected;
    } cases[] = {
        {3, 30, 0, 0}, {3, 29, 0, 1}, {3, 30, 1, 0}, {3, 29, 1, 1},
        {10, 100, 0, 0},  // a threshold of 100 never collects
        {10, 99, 1, 1},   {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The other role's threshold stays at 50, so reading the wrong one shows: 30 percent
        // against 50 would give 0 where 29 expects 1.
        G_slaveGCthreshold = G_masterGCthreshold = 50;
        (c.master ? G_masterGCthreshold : G_slaveGCthreshold) = c.threshold;
        ORSf db(fixture(c.deleted).c_str());
        // Cleared for each case, so the 1000 found afterwards was set by this call, also when the
        // answer is 0.
        G_lastGarbageCheck = 0;
        EXPECT_EQ(c.expected, tooMuchGarbage(db, c.master, 1000)) << c.deleted << " of 10 at " << c.threshold;
        EXPECT_EQ(1000, G_lastGarbageCheck) << "the check is remembered";
    }
    std::string empty = qztest::makeTempDir("orsgc") + "/qzors";
    { ORSfrw make(empty.c_str()); }
    ORSf db(empty.c_str());
    G_slaveGCthreshold = 0;
    EXPECT_EQ(0, tooMuchGarbage(db, 0, 1000)) << "an empty file has nothing to collect";
}

TEST(GarbageCheck, IntervalCountsFromTheLaterOfCollectionAndCheck) {
    // The same moment as the hexadecimal collection time given to the fixture below.
    const time_t gc = 0x5e000000;
    // Sixty minutes are 3600 seconds. In the last case the check at gc + 7200 is the later one,
    // and 10801 - 7200 = 3601 is just past the interval.
    struct Case {
        const char* what;
        long minutes;
        time_t lastCheck;
        time_t now;
        int expected;
    } cases[] = {
        {"switched off", 0, 0, gc + 100000, 0},
        {"an interval past the collection", 60, 0, gc + 3601, 1},
        {"exactly the interval", 60, 0, gc + 3600, 0},
        {"a check ten minutes ago", 60, gc + 7200, gc + 7800, 0},
        {"an interval past the check", 60, gc + 7200, gc + 10801, 1},
    };
    ORSf db(fixture(0, "5e000000").c_str());
    for (const Case& c : cases) {
        G_masterGCtimer = c.minutes;
        G_slaveGCtimer = c.minutes;
        G_lastGarbageCheck = c.lastCheck;
        // Both roles are asked from one setting of the last check; had the first call moved it to
        // now, the second would answer 0 where 1 is expected.
        EXPECT_EQ(c.expected, timeForGarbageCheck(db, 1, c.now)) << c.what;
        EXPECT_EQ(c.expected, timeForGarbageCheck(db, 0, c.now)) << c.what;
    }
}

}  // namespace
