// The lock daemon's semaphore table: numbering, first come first served,
// release by unlock, close and a connection's end.
#include <gtest/gtest.h>

#include "semtable.h"

namespace {

using R = SemTable::LockResult;

TEST(SemTable, NamesGetStableNonZeroNumbers) {
    SemTable t;
    int a = t.open("map:default");
    int b = t.open("map:other");
    EXPECT_NE(0, a);
    EXPECT_NE(0, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, t.open("map:default"));
    EXPECT_EQ(2u, t.count());
    EXPECT_NE(0, t.open(""));
    EXPECT_FALSE(t.known(0));
    EXPECT_FALSE(t.known(99));
}

TEST(SemTable, QueueIsFirstComeFirstServed) {
    SemTable t;
    int s = t.open("s");
    EXPECT_EQ(R::Granted, t.lock(s, 1));
    EXPECT_EQ(R::Granted, t.lock(s, 1));  // already its own
    EXPECT_EQ(R::Queued, t.lock(s, 3));
    EXPECT_EQ(R::Queued, t.lock(s, 2));
    EXPECT_EQ(R::Queued, t.lock(s, 3));  // one place per connection
    EXPECT_EQ(2u, t.waiting(s));
    EXPECT_EQ(2u, t.waitingTotal());
    EXPECT_EQ(0u, t.unlock(s, 2));  // not the holder: nothing changes
    EXPECT_EQ(1u, t.holder(s));
    EXPECT_EQ(3u, t.unlock(s, 1));
    EXPECT_EQ(2u, t.unlock(s, 3));
    EXPECT_EQ(0u, t.unlock(s, 2));
    EXPECT_EQ(0u, t.holder(s));
    EXPECT_EQ(R::Unknown, t.lock(77, 1));
    EXPECT_EQ(0u, t.unlock(77, 1));
}

TEST(SemTable, CloseAndDropReleaseAndLeaveTheLine) {
    SemTable t;
    int a = t.open("a");
    int b = t.open("b");
    ASSERT_EQ(R::Granted, t.lock(a, 1));
    ASSERT_EQ(R::Granted, t.lock(b, 1));
    ASSERT_EQ(R::Queued, t.lock(a, 2));
    ASSERT_EQ(R::Queued, t.lock(a, 3));
    ASSERT_EQ(R::Queued, t.lock(b, 3));
    // A waiting connection that closes leaves the line.
    EXPECT_EQ(0u, t.close(a, 2));
    EXPECT_EQ(1u, t.waiting(a));
    EXPECT_EQ(2u, t.locked());
    // The holder goes away: each semaphore passes to its next in line.
    auto granted = t.drop(1);
    ASSERT_EQ(2u, granted.size());
    EXPECT_EQ(std::make_pair(a, SemTable::Conn(3)), granted[0]);
    EXPECT_EQ(std::make_pair(b, SemTable::Conn(3)), granted[1]);
    EXPECT_TRUE(t.drop(3).empty());
    EXPECT_EQ(0u, t.locked());
}

}  // namespace
