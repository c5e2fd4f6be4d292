// The slave's checks against the master: when one is due, and what each
// answer of the master leads to, on a clock the test turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "slave_resync.h"

namespace {

OrsMasterState master(const std::string& sum, const std::string& lastUpdate, time_t current = 0) {
    OrsMasterState m;
    m.haveSum = m.haveLastUpdate = m.haveNetwork = true;
    m.sum = sum;
    m.lastUpdate = lastUpdate;
    m.network = 1;
    m.haveCurrentTime = current != 0;
    m.currentTime = current;
    return m;
}

const time_t T0 = 0x60000000;

TEST(SlaveResync, GenTimeIsUniversalTime) {
    struct Case {
        QZcGenTime t;
        time_t want;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 1, 0, 1970, 0, 0, 0, 0}, 0},
        {{40, 46, 23, 13, 0, 2021, 0, 0, 0, 0}, 1610581600},  // 2021-01-13 23:46:40 UTC
        {{59, 59, 23, 31, 11, 2037, 0, 0, 0, 0}, 2145916799},
        {{0, 0, 0, 1, 12, 2021, 0, 0, 0, 0}, 0},  // no thirteenth month
        {{0, 61, 0, 1, 0, 2021, 0, 0, 0, 0}, 0},
        {{0, 0, 0, 0, 0, 2021, 0, 0, 0, 0}, 0},
        {{0, 0, 0, 1, 0, 1969, 0, 0, 0, 0}, 0},
    };
    setenv("TZ", "America/New_York", 1);
    tzset();
    for (const Case& c : cases) EXPECT_EQ(c.want, GetGenTime(c.t)) << c.t.year << "-" << c.t.mon << "-" << c.t.mday;
    unsetenv("TZ");
    tzset();
}

TEST(SlaveResync, WhenACheckIsDue) {
    ORSresyncPolicy p(1);
    EXPECT_TRUE(p.NeedToResync(T0)) << "nothing known yet";
    p.Started(T0);
    EXPECT_FALSE(p.NeedToResync(T0 + 59)) << "a minute between starts";
    ASSERT_EQ(ORSresyncPolicy::kUpToDate, p.Check(master("1a2b", "5fffff00"), true, "1a2b", "5fffff00", T0 + 1));
    EXPECT_FALSE(p.NeedToResync(T0 + 61));
    EXPECT_FALSE(p.NeedToResync(T0 + 120)) << "one whole minute is not more than -r 1";
    EXPECT_TRUE(p.NeedToResync(T0 + 121));
    // A bad update status brings the check within a minute of the last start.
    p.LastUpdateStatus(false, "", T0 + 70);
    EXPECT_TRUE(p.NeedToResync(T0 + 71));
    p.LastUpdateStatus(true, "5fffff10", T0 + 72);
    EXPECT_FALSE(p.NeedToResync(T0 + 73));
    // After a transfer a confirming check follows.
    p.Transferred(T0 + 80);
    EXPECT_TRUE(p.NeedToResync(T0 + 81));
    p.Started(T0 + 81);
    EXPECT_FALSE(p.NeedToResync(T0 + 100));
}

// What each answer leads to, from a slave whose last good state was at 5fffff00.
TEST(SlaveResync, WhatTheAnswerLeadsTo) {
    struct Case {
        const char* what;
        OrsMasterState m;
        bool ownRead;
        std::string ownSum, ownMod;
        bool transferredSinceStatus;
        ORSresyncPolicy::Decision want;
        std::string since;
    };
    OrsMasterState noSum = master("1a2b", "5fffff00");
    noSum.haveSum = false;
    OrsMasterState noNet = master("1a2b", "5fffff00");
    noNet.haveNetwork = false;
    OrsMasterState noLast = master("1a2b", "5fffff00");
    noLast.haveLastUpdate = false;
    const std::vector<Case> cases = {
        {"equal sums", master("1a2b", "5fffff00"), true, "1a2b", "5fffff00", false, ORSresyncPolicy::kUpToDate, ""},
        {"no checksum", noSum, true, "1a2b", "5fffff00", false, ORSresyncPolicy::kFailed, ""},
        {"no network", noNet, true, "1a2b", "5fffff00", false, ORSresyncPolicy::kFailed, ""},
        {"no last update", noLast, true, "1a2b", "5fffff00", false, ORSresyncPolicy::kFailed, ""},
        {"a last update of another form", master("1a2b", "soon"), true, "1a2b", "5fffff00", false,
         ORSresyncPolicy::kFailed, ""},
        {"own file unreadable", master("1a2b", "5fffff00"), false, "", "", false, ORSresyncPolicy::kDownload, ""},
        {"differ, master changed 30 s ago", master("9999", "5fffff80", 0x5fffff80 + 30), true, "1a2b", "5fffff40",
         false, ORSresyncPolicy::kPostponed, ""},
        {"differ, master changed 60 s ago", master("9999", "5fffff80", 0x5fffff80 + 60), true, "1a2b", "5fffff40",
         false, ORSresyncPolicy::kRecentUpdates, "5fffff00"},
        {"differ, recent but the same time", master("9999", "5fffff40", 0x5fffff40 + 5), true, "1a2b", "5fffff40",
         false, ORSresyncPolicy::kRecentUpdates, "5fffff00"},
        {"differ after a transfer", master("9999", "5fffff80"), true, "1a2b", "5fffff40", true,
         ORSresyncPolicy::kDownload, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ORSresyncPolicy p(240);
        // The last good state.
        p.LastUpdateStatus(true, "5fffff00", T0);
        if (c.transferredSinceStatus) p.Transferred(T0 + 10);
        EXPECT_EQ(c.want, p.Check(c.m, c.ownRead, c.ownSum, c.ownMod, T0 + 20));
        if (c.want == ORSresyncPolicy::kRecentUpdates) {
            EXPECT_EQ(c.since, p.SinceTime());
        }
        EXPECT_EQ(c.want == ORSresyncPolicy::kUpToDate, p.LastUpdateOK());
    }
}

// Checksums that agree while the master has changed since the copy did:
// the changes are fetched once for that master state, then believed.
TEST(SlaveResync, AgreeingSumsOfAMasterThatChangedFetchOnce) {
    ORSresyncPolicy p(240);
    p.LastUpdateStatus(true, "5fffff00", T0);
    EXPECT_EQ(ORSresyncPolicy::kRecentUpdates, p.Check(master("1a2b", "5fffff90"), true, "1a2b", "5fffff00", T0 + 1));
    EXPECT_EQ("5fffff00", p.SinceTime());
    p.Transferred(T0 + 2);
    EXPECT_EQ(ORSresyncPolicy::kUpToDate, p.Check(master("1a2b", "5fffff90"), true, "1a2b", "5fffff00", T0 + 3))
        << "once per master state";
    EXPECT_EQ(ORSresyncPolicy::kRecentUpdates, p.Check(master("1a2b", "5fffffa0"), true, "1a2b", "5fffff00", T0 + 4))
        << "a later master state asks again";
    EXPECT_EQ(ORSresyncPolicy::kUpToDate, p.Check(master("1a2b", "5ffffe00"), true, "1a2b", "5fffff00", T0 + 5))
        << "a master older than the copy";
}

TEST(SlaveResync, TheFirstRepairStartsFromTheCopysOwnTime) {
    ORSresyncPolicy p(240);
    EXPECT_EQ(ORSresyncPolicy::kRecentUpdates, p.Check(master("9999", "5fffff80"), true, "1a2b", "5fffff40", T0));
    EXPECT_EQ("5fffff40", p.SinceTime());
    p.LastUpdateStatus(true, "5fffff50", T0 + 1);
    p.Replaced();
    EXPECT_EQ(ORSresyncPolicy::kRecentUpdates, p.Check(master("9999", "5fffff80"), true, "1a2b", "5fffff60", T0 + 2));
    EXPECT_EQ("5fffff60", p.SinceTime()) << "after a replacement the new file's own time";
}

}  // namespace
