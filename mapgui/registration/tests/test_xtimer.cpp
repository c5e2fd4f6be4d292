// The timer list on a real Xt application context, with the list's clock set
// by the test: suspend and resume timelines without waiting real minutes.
#include <gtest/gtest.h>

#include <vector>

#include "registration/XTimer.h"

namespace {

// Seconds the list takes as the current time, moved by hand in each test. Xt's own timeouts still
// run on the real clock, so only those armed with nothing left come due in fireDue.
time_t fakeNow = 0;
time_t readFakeNow() { return fakeNow; }

std::vector<XtIntervalId> fired;

// What every callback armed through the list does: hand its id back.
void onTimeout(XtPointer, XtIntervalId* id) {
    fired.push_back(*id);
    // Without this the list would keep a record whose Xt timeout is gone: isIdle would stay false
    // and the next resume would arm it again.
    XTimer::xtimer->forget(*id);
}

struct Timers : ::testing::Test {
    void SetUp() override {
        XtToolkitInitialize();
        app = XtCreateApplicationContext();
        XTimer::now = readFakeNow;
        fakeNow = 0;
        fired.clear();
        timer = new XTimer(app);
    }
    void TearDown() override {
        // The list goes first, while the context its timeouts were armed on still exists.
        delete timer;
        XtDestroyApplicationContext(app);
    }
    // Runs the timeouts that are due now; never waits for one.
    void fireDue() {
        while (XtAppPending(app) & XtIMTimer) XtAppProcessEvent(app, XtIMTimer);
    }
    XtAppContext app = nullptr;
    XTimer* timer = nullptr;
};

TEST_F(Timers, TheFirstListIsTheProgramsOne) {
    EXPECT_EQ(timer, XTimer::xtimer);
    EXPECT_EQ(timer, xtimer);
    XTimer second(app);
    EXPECT_EQ(timer, XTimer::xtimer);
}

TEST_F(Timers, TimeSpentSuspendedCountsTowardsTheTimeout) {
    struct Case {
        time_t resumeAt;
        unsigned leftAfterResume;
        bool firesAtOnce;
    } cases[] = {{30, 30, false}, {59, 1, false}, {60, 0, true}, {100, 0, true}};
    // Armed at 0 for 60 s and suspended at 10, a timeout resumed at 30 has 60 - 30 = 30 s left,
    // not the 50 s it had at the suspend. Resumed at 60 or 100 it has nothing left and fires in
    // the next fireDue.
    for (const Case& c : cases) {
        fakeNow = 0;
        TimerRecord* r = timer->add(60, onTimeout, nullptr);
        ASSERT_NE(nullptr, r);
        EXPECT_NE(0u, r->id);
        fakeNow = 10;
        timer->suspend();
        EXPECT_TRUE(timer->isSuspended());
        EXPECT_EQ(0u, r->id);
        fakeNow = c.resumeAt;
        timer->resume();
        EXPECT_FALSE(timer->isSuspended());
        fireDue();
        if (c.firesAtOnce) {
            // The record is not read on this branch, since onTimeout's forget has already taken it
            // off the list.
            EXPECT_EQ(1u, fired.size()) << c.resumeAt;
            EXPECT_TRUE(timer->isIdle());
        } else {
            EXPECT_TRUE(fired.empty()) << c.resumeAt;
            EXPECT_EQ(c.leftAfterResume, r->seconds);
            EXPECT_EQ(c.resumeAt, r->armedAt);
            EXPECT_NE(0u, r->id);
            timer->remove(r);
        }
        EXPECT_TRUE(timer->isIdle());
        fired.clear();
    }
}

TEST_F(Timers, ResumingAnActiveListOrSuspendingASuspendedOneChangesNothing) {
    TimerRecord* r = timer->add(60, onTimeout, nullptr);
    // A resume that armed the timeout a second time would show up as a different id.
    XtIntervalId id = r->id;
    fakeNow = 20;
    timer->resume();
    EXPECT_EQ(id, r->id);
    EXPECT_EQ(60u, r->seconds);
    timer->suspend();
    fakeNow = 40;
    timer->suspend();
    timer->resume();
    EXPECT_EQ(20u, r->seconds);   // 60 less the 40 s since it was armed
    EXPECT_NE(0u, r->id);
}

TEST_F(Timers, ATimeoutAddedWhileSuspendedWaitsForTheResume) {
    timer->suspend();
    // A timeout of zero seconds would fire in the very next fireDue if it were armed, so an empty
    // result proves it was held back.
    TimerRecord* r = timer->add(0, onTimeout, nullptr);
    EXPECT_EQ(0u, r->id);
    fireDue();
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(timer->isIdle());
    timer->resume();
    fireDue();
    EXPECT_EQ(1u, fired.size());
    EXPECT_TRUE(timer->isIdle());
}

TEST_F(Timers, AForgottenTimeoutIsNotArmedAgain) {
    timer->add(0, onTimeout, nullptr);
    TimerRecord* later = timer->add(60, onTimeout, nullptr);
    fireDue();
    ASSERT_EQ(1u, fired.size());
    timer->suspend();
    fakeNow = 1000;
    timer->resume();
    fireDue();
    EXPECT_EQ(2u, fired.size());   // only the 60 s one, now due
    EXPECT_NE(fired[0], fired[1]);
    EXPECT_TRUE(timer->isIdle());
    (void)later;
}

TEST_F(Timers, RemoveAndForgetIgnoreWhatIsNotInTheList) {
    TimerRecord* a = timer->add(30, onTimeout, nullptr);
    TimerRecord* b = timer->add(40, onTimeout, nullptr);
    // A new record goes to the head of the list, so b, added last, comes before a.
    EXPECT_EQ(b, timer->records);
    timer->remove(nullptr);
    timer->forget(0);
    timer->forget(999999);
    // A record on the stack that add never handed out; remove must neither unlink nor free it.
    TimerRecord stranger;
    timer->remove(&stranger);
    EXPECT_EQ(b, timer->records);
    EXPECT_EQ(a, timer->records->next);
    timer->remove(b);
    EXPECT_EQ(a, timer->records);
    timer->clear();
    EXPECT_TRUE(timer->isIdle());
}

}  // namespace
