// The daemon's timer of permitted login windows, driven through the main
// loop's hook with chosen times: a user whose window has closed is warned,
// then forced off through the daemon's own calls; a user whom no warning
// reaches is forced off after the grace period; the next check covers every
// pending force-off. The administrator message and the forced log-off of
// the daemon are recorded here instead of reaching a station.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "zrsdaemon.h"
#include "zrslogin.h"
#include "zrstransport.h"

namespace {

struct Sent {
    std::string login, clientId, host, title, text;
};
std::vector<Sent> messages;
std::vector<std::string> forced;
int messageStatus = 0;
int forceStatus = 0;

}  // namespace

// The daemon's administrator message and forced log-off, as recorded here.
int zrsd_sendAdminMessage(const char* login, const char* clientId, const char* clientHost, const char* title,
                          const char* text) {
    messages.push_back({login, clientId, clientHost, title, text});
    return messageStatus;
}

int zrs_forceUserOff(_MsgChannel*, const char* login, const char* clientId, const char* clientHost) {
    forced.push_back(std::string(login) + "/" + clientId + "/" + clientHost);
    // A station that cannot be reached: the daemon ends the session itself.
    return forceStatus;
}

namespace {

const int kAllDays = 2 | 4 | 8 | 16 | 32 | 64 | 128;

// Today (local time) at the hour and minute.
time_t todayAt(int hour, int minute) {
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = 0;
    t.tm_isdst = -1;
    return mktime(&t);
}

int groupUse(const char* name) {
    if (!_theGroupsList) return 0;
    _theGroupsList->reset();
    for (theGroupsStr* e; (e = (*_theGroupsList)++) != nullptr;)
        if (!strcmp(e->name, name)) return e->use;
    return 0;
}

class LoginTimer : public ::testing::Test {
protected:
    void SetUp() override {
        messages.clear();
        forced.clear();
        messageStatus = 0;
        forceStatus = 0;
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/C/Users /usr/QZ/security/C/Groups /usr/QZ/security/C/Domains"),
                  0);
        ZRGroup g("ops");
        ASSERT_EQ(g.SaveGroupProfile(), 1);
        sec_context = new ZRSContext(SERVER_t);
        zruser_list = new TemplateList<ZRUser>;
        zrsd_registerLoginHandlers();
    }
    void TearDown() override {
        zrsd_endAllSessions();
        EXPECT_EQ(groupUse("ops"), 0);
        delete zruser_list;
        zruser_list = nullptr;
        delete sec_context;
        sec_context = nullptr;
    }
    static ZRSLogInfo record(const char* login, const char* host) {
        ZRSLogInfo info;
        memset(&info, 0, sizeof info);
        strcpy(info.zrlogin, login);
        strcpy(info.zrgroup, "ops");
        strcpy(info.client_id, "root");
        strcpy(info.client_host, host);
        return info;
    }
    // A logged-on session as a login records it.
    static ZRUser* logOn(const char* login, const char* host, const char* start, const char* end,
                         int days = kAllDays) {
        ZRUser* u = new ZRUser(login);
        u->setPermissibleTime(start, end, days);
        u->setLoginValues(record(login, host));
        EXPECT_NE(groupFind("ops", 0), nullptr);
        groupLoginSucceeded("ops");
        zruser_list->insert(u);
        return u;
    }
    static bool on(const char* login, const char* host) { return zrs_isUserOn(record(login, host)) != nullptr; }
    // What the main loop does when the wake-up time has come.
    static time_t tick(time_t now) {
        sec_context->setWakeUpTime(0);
        zrsd_runTimerHook(now);
        return sec_context->getWakeUpTime();
    }
};

TEST_F(LoginTimer, ClosedWindowIsWarnedThenForcedOff) {
    logOn("dave", "station1", "08:00", "17:00");
    const time_t t0 = todayAt(17, 30);
    EXPECT_EQ(tick(t0), t0 + 300);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].login, "dave");
    EXPECT_EQ(messages[0].clientId, "root");
    EXPECT_EQ(messages[0].host, "station1");
    EXPECT_EQ(messages[0].title, "Permissible Login");
    EXPECT_NE(messages[0].text.find("dave"), std::string::npos) << messages[0].text;
    EXPECT_TRUE(on("dave", "station1"));
    EXPECT_EQ(groupUse("ops"), 1);

    // Not before the five minutes are over, and warned once only.
    EXPECT_EQ(tick(t0 + 299), t0 + 300);
    EXPECT_TRUE(on("dave", "station1"));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(forced.empty());

    // Then through the daemon's forced log-off; the station could not be
    // reached, and the session ends all the same, with its group's use.
    forceStatus = 4;
    EXPECT_EQ(tick(t0 + 300), 0);
    ASSERT_EQ(forced.size(), 1u);
    EXPECT_EQ(forced[0], "dave/root/station1");
    EXPECT_FALSE(on("dave", "station1"));
    EXPECT_EQ(groupUse("ops"), 0);
}

TEST_F(LoginTimer, UndeliveredWarningIsRetriedAndForcedOffAfterTheGracePeriod) {
    logOn("erin", "station2", "08:00", "17:00");
    messageStatus = 69;
    const time_t t0 = todayAt(18, 0);
    EXPECT_EQ(tick(t0), t0 + zrsd_warnRetrySeconds);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(tick(t0 + zrsd_warnRetrySeconds), t0 + 2 * zrsd_warnRetrySeconds);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_TRUE(on("erin", "station2"));
    // The grace period counts from the first attempt.
    tick(t0 + zrsd_warnGraceSeconds);
    EXPECT_EQ(forced.size(), 1u);
    EXPECT_FALSE(on("erin", "station2"));
}

TEST_F(LoginTimer, NextCheckCoversEveryPendingForceOff) {
    logOn("dave", "station1", "08:00", "17:00");
    logOn("fred", "station3", "08:00", "20:00");
    const time_t t0 = todayAt(17, 30);
    EXPECT_EQ(tick(t0), t0 + 300);
    // Woken early (another session's end moved the wake-up time): dave's
    // force-off is still pending and still the next thing to do.
    EXPECT_EQ(tick(t0 + 120), t0 + 300);
    tick(t0 + 300);
    EXPECT_FALSE(on("dave", "station1"));
    EXPECT_TRUE(on("fred", "station3"));
    ASSERT_EQ(messages.size(), 1u);
}

TEST_F(LoginTimer, NextCheckIsTheEarliestEndWhateverTheOrder) {
    const struct Case {
        const char* first;
        const char* second;
    } cases[] = {{"15:00", "16:00"}, {"16:00", "15:00"}};
    const time_t t0 = todayAt(9, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        logOn("gina", "station4", "08:00", c.first);
        logOn("hank", "station5", "08:00", c.second);
        // A minute after the end, when the window is certainly over.
        EXPECT_EQ(tick(t0), todayAt(15, 0) + 60);
        EXPECT_TRUE(messages.empty());
        ASSERT_EQ(zrs_doServerLogout(record("gina", "station4"), nullptr), 0);
        ASSERT_EQ(zrs_doServerLogout(record("hank", "station5"), nullptr), 0);
    }
}

TEST_F(LoginTimer, WindowsThatNeverCloseAreLeftAlone) {
    logOn("ivan", "station6", "00:00", "24:00");
    EXPECT_EQ(tick(todayAt(23, 59)), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(zrsd_sessionEndAfter(zrs_isUserOn(record("ivan", "station6")), todayAt(12, 0)), 0);
}

TEST_F(LoginTimer, DayNotPermittedIsWarnedEvenWithTheWholeDay) {
    const time_t t0 = todayAt(12, 0);
    logOn("jane", "station7", "00:00", "24:00", kAllDays & ~zrs_weekdayBit(t0));
    EXPECT_EQ(tick(t0), t0 + 300);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].login, "jane");
}

TEST_F(LoginTimer, WindowAcrossMidnight) {
    logOn("kate", "station8", "22:00", "06:00");
    // Open at 23:00 and at 05:00; the check after 05:00 is just after 06:00.
    EXPECT_NE(tick(todayAt(23, 0)), 0);
    EXPECT_EQ(tick(todayAt(5, 0)), todayAt(6, 0) + 60);
    // Within the end's minute the window is still open: the next check is
    // one minute on, not tomorrow.
    EXPECT_EQ(tick(todayAt(6, 0) + 30), todayAt(6, 0) + 60);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(tick(todayAt(6, 1)), todayAt(6, 1) + 300);
    EXPECT_EQ(messages.size(), 1u);
}

// A warning to a client station goes aside and is answered later: while it
// waits the user is not warned again; a delivered one starts the five
// minutes from its answer, one that was not is tried again; and the grace
// period from the first attempt holds throughout, answer or none.
TEST_F(LoginTimer, WarningAnsweredLater) {
    messageStatus = ZRSD_PENDING;
    const time_t t0 = todayAt(18, 0);
    struct Case {
        const char* login;
        std::vector<int> answers;   // one per attempt, -1: no answer
        size_t attempts;
        bool forcedAtGrace;
    } cases[] = {
        {"ann", {0}, 1, false},
        {"ben", {69, 0}, 2, false},
        {"cid", {69, 69, 69}, 4, true},
        {"dan", {-1}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        messages.clear();
        forced.clear();
        logOn(c.login, "station3", "08:00", "17:00");
        const ZRSLogInfo session = record(c.login, "station3");
        time_t now = t0;
        EXPECT_EQ(tick(now), t0 + zrsd_warnGraceSeconds);
        for (size_t i = 0; i < c.answers.size(); ++i) {
            ASSERT_EQ(messages.size(), i + 1);
            // Not warned again while the answer is awaited.
            EXPECT_NE(tick(now + 1), 0);
            EXPECT_EQ(messages.size(), i + 1);
            if (c.answers[i] < 0) break;
            now += 10;
            zrsd_warningAnswered(session, c.answers[i], now);
            if (c.answers[i] == 0) {
                EXPECT_EQ(sec_context->getWakeUpTime(), now + zrsd_forceOffDelay);
                EXPECT_EQ(tick(now + zrsd_forceOffDelay - 1), now + zrsd_forceOffDelay);
                EXPECT_TRUE(forced.empty());
                tick(now + zrsd_forceOffDelay);
                EXPECT_EQ(forced.size(), 1u);
                break;
            }
            EXPECT_EQ(sec_context->getWakeUpTime(), now + zrsd_warnRetrySeconds);
            now += zrsd_warnRetrySeconds;
            tick(now);
        }
        EXPECT_EQ(messages.size(), c.attempts);
        if (c.forcedAtGrace) {
            EXPECT_TRUE(forced.empty());
            EXPECT_TRUE(on(c.login, "station3"));
            tick(t0 + zrsd_warnGraceSeconds);
            EXPECT_EQ(forced.size(), 1u);
        }
        EXPECT_FALSE(on(c.login, "station3"));
    }
}

}  // namespace
