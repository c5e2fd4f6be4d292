// The lock daemon's semaphore table: numbering, first come first served,
// release by unlock, close and a connection's end, names that go with their
// last user, and the bounds of the table and of a peer's share.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "semtable.h"

namespace {

using R = SemTable::LockResult;
using Why = SemTable::Refusal;

TEST(SemTable, NamesGetStableNonZeroNumbers) {
    SemTable t;
    int a = t.open("map:default", 1, "uid 0");
    int b = t.open("map:other", 1, "uid 0");
    EXPECT_NE(0, a);
    EXPECT_NE(0, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, t.open("map:default", 1, "uid 0"));
    EXPECT_EQ(a, t.open("map:default", 2, "uid 7"));
    EXPECT_EQ(2u, t.count());
    EXPECT_NE(0, t.open("", 1, "uid 0"));
    EXPECT_FALSE(t.known(0));
    EXPECT_FALSE(t.known(99));
}

TEST(SemTable, QueueIsFirstComeFirstServed) {
    SemTable t;
    int s = t.open("s", 1, "p");
    t.open("s", 2, "p");
    t.open("s", 3, "p");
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
    // A number is no key: a connection locks only what it has opened.
    EXPECT_EQ(R::Unknown, t.lock(s, 9));
    EXPECT_EQ(0u, t.waiting(s));
}

TEST(SemTable, CloseAndDropReleaseAndLeaveTheLine) {
    SemTable t;
    int a = t.open("a", 1, "p");
    int b = t.open("b", 1, "p");
    t.open("a", 2, "p");
    t.open("a", 3, "p");
    t.open("b", 3, "p");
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
    EXPECT_EQ(0u, t.count());
}

TEST(SemTable, ANameGoesWithItsLastUser) {
    SemTable t;
    int a = t.open("a", 1, "p");
    ASSERT_EQ(a, t.open("a", 2, "q"));
    ASSERT_EQ(R::Granted, t.lock(a, 2));
    EXPECT_EQ(0u, t.close(a, 1));
    EXPECT_TRUE(t.known(a));
    EXPECT_EQ(2u, t.holder(a));
    // Closing what it never opened changes nothing.
    EXPECT_EQ(0u, t.close(a, 5));
    EXPECT_TRUE(t.known(a));
    EXPECT_EQ(0u, t.close(a, 2));
    EXPECT_FALSE(t.known(a));
    EXPECT_EQ(0u, t.count());
    EXPECT_EQ(0u, t.openedBy("p"));
    EXPECT_EQ(0u, t.openedBy("q"));

    // More names than the table holds, one after the other, leave it empty.
    for (int i = 0; i < SemTable::kMaxSemaphores + 5000; ++i) {
        const int id = t.open("n" + std::to_string(i), 1, "p");
        ASSERT_NE(0, id) << i;
        ASSERT_EQ(0u, t.close(id, 1));
    }
    EXPECT_EQ(0u, t.count());
    EXPECT_NE(0, t.open("after", 1, "p"));
}

TEST(SemTable, AFullTableRefusesAndNumbersSkipThoseInUse) {
    // Four names at once, numbers 1 to 6: the numbers go round many times.
    SemTable t(4, 100, 6);
    std::map<int, std::string> live;
    auto open = [&](const std::string& name) {
        Why why = Why::None;
        const int id = t.open(name, 1, "p", &why);
        if (id != 0) {
            EXPECT_EQ(0u, live.count(id)) << name << " got " << id << ", which " << live[id] << " holds";
            live[id] = name;
        }
        return std::make_pair(id, why);
    };
    for (const char* n : {"a", "b", "c", "d"}) ASSERT_NE(0, open(n).first);
    EXPECT_EQ(std::make_pair(0, Why::TableFull), open("e"));
    EXPECT_EQ(4u, t.count());
    // One name (the first: its number is the one the count comes back to)
    // stays open throughout; the others come and go.
    const int kept = live.begin()->first;
    for (int round = 0; round < 50; ++round) {
        auto victim = std::next(live.begin(), 1 + round % 3);
        ASSERT_EQ(0u, t.close(victim->first, 1));
        live.erase(victim);
        ASSERT_NE(0, open("r" + std::to_string(round)).first) << round;
        EXPECT_EQ(std::make_pair(0, Why::TableFull), open("over" + std::to_string(round)));
        ASSERT_TRUE(t.known(kept));
    }
}

TEST(SemTable, APeerHasItsShareAcrossItsConnections) {
    SemTable t(100, 3);
    ASSERT_NE(0, t.open("a", 1, "uid 5"));
    ASSERT_NE(0, t.open("b", 1, "uid 5"));
    const int c = t.open("c", 2, "uid 5");
    ASSERT_NE(0, c);
    Why why = Why::None;
    EXPECT_EQ(0, t.open("d", 1, "uid 5", &why));
    EXPECT_EQ(Why::PeerFull, why);
    // Even a name another peer holds is a use of its own.
    ASSERT_NE(0, t.open("x", 9, "uid 6"));
    EXPECT_EQ(0, t.open("x", 2, "uid 5", &why));
    EXPECT_EQ(Why::PeerFull, why);
    // What it has open it still gets; other peers are not held up.
    EXPECT_EQ(c, t.open("c", 2, "uid 5", &why));
    EXPECT_EQ(Why::None, why);
    EXPECT_NE(0, t.open("d", 9, "uid 6"));
    EXPECT_EQ(3u, t.openedBy("uid 5"));
    // A connection's end gives its share back.
    t.drop(1);
    EXPECT_EQ(1u, t.openedBy("uid 5"));
    EXPECT_NE(0, t.open("d", 3, "uid 5"));
}

}  // namespace
