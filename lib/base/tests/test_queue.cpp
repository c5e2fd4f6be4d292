// Circular queue calls.
#include <gtest/gtest.h>

#include <vector>

#include "qzqueue.h"

namespace {

// A record queued through its leading links, as the library's users do.
struct Item {
    // Standing first, the links share the record's address; the tests compare elements by the
    // address of this member.
    qelem links;
    int value;
};

// The limit of 10 ends the walk if a wrong link never leads back to head, so the comparison fails
// instead of the test hanging.
std::vector<qelem*> forward(qelem* head) {
    std::vector<qelem*> order;
    for (qelem* e = head->q_forw; e != head && order.size() < 10; e = e->q_forw) order.push_back(e);
    return order;
}

// Follows the back links but puts each element in front, so a sound ring gives the same order as
// forward(): visiting c, b, a yields a, b, c.
std::vector<qelem*> backward(qelem* head) {
    std::vector<qelem*> order;
    for (qelem* e = head->q_back; e != head && order.size() < 10; e = e->q_back) order.insert(order.begin(), e);
    return order;
}

TEST(Queue, InsertAndRemoveKeepTheRingConsistent) {
    qelem head{};
    Item a{}, b{}, c{};
    _QZinitque(&head);
    EXPECT_EQ(&head, head.q_forw);
    EXPECT_EQ(&head, head.q_back);

    _QZinsque(&a.links, &head);  // two-element ring
    EXPECT_EQ(&a.links, head.q_forw);
    EXPECT_EQ(&a.links, head.q_back);
    EXPECT_EQ(&head, a.links.q_forw);
    EXPECT_EQ(&head, a.links.q_back);

    _QZinsque(&c.links, &a.links);  // head a c
    // An element goes directly after the second argument, so b lands between a and the c inserted
    // earlier.
    _QZinsque(&b.links, &a.links);  // head a b c
    std::vector<qelem*> abc{&a.links, &b.links, &c.links};
    EXPECT_EQ(abc, forward(&head));
    EXPECT_EQ(abc, backward(&head));

    _QZremque(&b.links);
    EXPECT_EQ(nullptr, b.links.q_forw);
    EXPECT_EQ(nullptr, b.links.q_back);
    std::vector<qelem*> ac{&a.links, &c.links};
    EXPECT_EQ(ac, forward(&head));
    EXPECT_EQ(ac, backward(&head));

    _QZremque(&b.links);  // removing twice changes nothing
    EXPECT_EQ(ac, forward(&head));

    _QZremque(&a.links);
    _QZremque(&c.links);
    EXPECT_EQ(&head, head.q_forw);
    EXPECT_EQ(&head, head.q_back);
}

TEST(Queue, NullArgumentsAreIgnored) {
    qelem head{};
    _QZinitque(&head);
    _QZinitque(nullptr);
    _QZinsque(nullptr, &head);
    _QZinsque(&head, nullptr);
    _QZremque(nullptr);
    EXPECT_EQ(&head, head.q_forw);
    EXPECT_EQ(&head, head.q_back);
}

// With no follower there is no back link to update, and the new element takes over the null end.
TEST(Queue, InsertBehindTheEndOfAnOpenList) {
    qelem first{};  // a one-element null-ended list
    qelem added{};
    _QZinsque(&added, &first);
    EXPECT_EQ(&added, first.q_forw);
    EXPECT_EQ(&first, added.q_back);
    EXPECT_EQ(nullptr, added.q_forw);
}

}  // namespace
