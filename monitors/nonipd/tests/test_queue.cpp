// The nodes waiting for a worker: once each, bounded whole and per sender,
// the senders in turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node_queue.h"

namespace {

using Offer = NodeQueue::Offer;

TEST(NodeQueue, ANodeWaitsOnceUntilItsQueryIsOver) {
    NodeQueue q(8, 8);
    EXPECT_EQ(Offer::Taken, q.offer("a", 1));
    // From the same sender or another, waiting or being queried.
    EXPECT_EQ(Offer::Duplicate, q.offer("a", 1));
    EXPECT_EQ(Offer::Duplicate, q.offer("a", 2));
    std::string node;
    ASSERT_TRUE(q.next(&node));
    EXPECT_EQ("a", node);
    EXPECT_EQ(Offer::Duplicate, q.offer("a", 2));
    EXPECT_FALSE(q.next(&node));
    q.done("a");
    EXPECT_EQ(Offer::Taken, q.offer("a", 2));
    EXPECT_EQ(1u, q.waiting());
}

TEST(NodeQueue, BoundsWholeAndPerSender) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> offers;  // node, sender
        std::vector<Offer> expected;
    } cases[] = {
        {"one sender reaches its share, another still has room",
         {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 2}},
         {Offer::Taken, Offer::Taken, Offer::SenderFull, Offer::Taken}},
        {"the whole is full for every sender",
         {{"a", 1}, {"b", 1}, {"c", 2}, {"d", 2}, {"e", 3}},
         {Offer::Taken, Offer::Taken, Offer::Taken, Offer::Full, Offer::Full}},
        {"a duplicate is said as such even when full",
         {{"a", 1}, {"b", 1}, {"c", 2}, {"a", 3}},
         {Offer::Taken, Offer::Taken, Offer::Taken, Offer::Duplicate}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeQueue q(3, 2);
        for (size_t i = 0; i < c.offers.size(); ++i)
            EXPECT_EQ(c.expected[i], q.offer(c.offers[i].first, c.offers[i].second)) << c.offers[i].first;
        EXPECT_LE(q.waiting(), 3u);
        EXPECT_LE(q.senders(), q.waiting());
    }
    // A sender's share comes back as its nodes go to the workers.
    NodeQueue q(3, 2);
    q.offer("a", 1);
    q.offer("b", 1);
    std::string node;
    ASSERT_TRUE(q.next(&node));
    EXPECT_EQ(Offer::Taken, q.offer("c", 1));
}

TEST(NodeQueue, SendersTakeTurns) {
    NodeQueue q(100, 100);
    for (const char* n : {"f1", "f2", "f3", "f4"}) q.offer(n, 7);
    q.offer("t1", 9);
    q.offer("f5", 7);
    q.offer("t2", 9);
    std::vector<std::string> order;
    std::string node;
    while (q.next(&node)) order.push_back(node);
    EXPECT_EQ((std::vector<std::string>{"f1", "t1", "f2", "t2", "f3", "f4", "f5"}), order);
    EXPECT_EQ(0u, q.senders());
    EXPECT_EQ(7u, q.held());
}

}  // namespace
