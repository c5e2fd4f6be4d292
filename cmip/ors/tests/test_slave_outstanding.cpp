// A slave's outstanding request and its deadline: the answer taken in time,
// the request failed after it, and the late or repeated confirm dropped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "slave_outstanding.h"

namespace {

TEST(SlaveOutstanding, AnswersInTimeLateAndForeign) {
    unsetenv("QZORS_REQUEST_DEADLINE");
    ASSERT_EQ(120, ORSoutstanding::DeadlineSeconds());
    ORSoutstanding o;
    EXPECT_FALSE(o.Expired(1000)) << "nothing out";
    o.Sent(7, 1000);
    EXPECT_TRUE(o.Waiting());
    EXPECT_EQ(ORSoutstanding::kForeign, o.Confirm(8, 1001));
    EXPECT_FALSE(o.Expired(1120)) << "the deadline itself is still in time";
    EXPECT_EQ(ORSoutstanding::kTheAnswer, o.Confirm(7, 1120));
    o.Done();
    EXPECT_EQ(ORSoutstanding::kLate, o.Confirm(7, 1121)) << "answered already";

    // Lost in a partition: failed after the deadline, the late one dropped.
    o.Sent(9, 2000);
    EXPECT_FALSE(o.Expired(2100));
    EXPECT_TRUE(o.Expired(2121));
    EXPECT_FALSE(o.Waiting());
    EXPECT_FALSE(o.Expired(2200)) << "failed once";
    EXPECT_EQ(ORSoutstanding::kLate, o.Confirm(9, 2300));

    // A confirm that comes after the deadline but before anyone looked.
    o.Sent(10, 3000);
    EXPECT_EQ(ORSoutstanding::kLate, o.Confirm(10, 3200));
    EXPECT_FALSE(o.Waiting());

    // Linked replies keep a long transfer alive.
    o.Sent(11, 4000);
    for (time_t t = 4100; t < 4500; t += 100) {
        EXPECT_EQ(ORSoutstanding::kTheAnswer, o.Confirm(11, t));
        o.StillComing(t);
    }
    EXPECT_TRUE(o.Waiting());
}

TEST(SlaveOutstanding, TheDeadlineCanBeShortenedForTests) {
    struct Case {
        const char* value;
        int want;
    } cases[] = {{"5", 5}, {"0", 120}, {"-3", 120}, {"soon", 120}, {"86400", 120}};
    for (const Case& c : cases) {
        setenv("QZORS_REQUEST_DEADLINE", c.value, 1);
        EXPECT_EQ(c.want, ORSoutstanding::DeadlineSeconds()) << c.value;
    }
    setenv("QZORS_REQUEST_DEADLINE", "5", 1);
    ORSoutstanding o;
    o.Sent(1, 100);
    EXPECT_TRUE(o.Expired(106));
    unsetenv("QZORS_REQUEST_DEADLINE");
}

}  // namespace
