// Open lists and circular queues of qelem records.
#include "qzelemlists.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises two kinds of doubly linked list built from the same qelem links: open lists, which end
// in null at both sides and are reached through a head pointer, and circular queues, whose head is
// itself an element. After inserting and removing, the tests walk the links in both directions,
// since a wrong back link would not show in a forward walk. The elements live on the test's stack,
// and the list calls only relink them.
struct Item {
    struct qelem link;  // first: the record is linked through these two words
    int value;
};

std::vector<int> forward(struct qelem* head) {
    std::vector<int> v;
    for (struct qelem* e = head; e; e = e->q_forw) v.push_back(reinterpret_cast<Item*>(e)->value);
    return v;
}

// Walks back from the last element: checks the back links against the forward ones.
std::vector<int> backward(struct qelem* head) {
    std::vector<int> v;
    // For an empty list this stays null and the result is empty.
    struct qelem* last = head;
    while (last && last->q_forw) last = last->q_forw;
    // Inserting at the front undoes the reversed walk, so a consistent list gives the same vector
    // here as from forward.
    for (struct qelem* e = last; e; e = e->q_back) v.insert(v.begin(), reinterpret_cast<Item*>(e)->value);
    return v;
}

TEST(HostutilOpenList, FirstElementOfAnEmptyListHasNullLinks) {
    Item a{{nullptr, nullptr, {0}}, 1};
    a.link.q_forw = a.link.q_back = &a.link;  // garbage that must be overwritten
    struct qelem* head = nullptr;
    // A null predecessor means the front. The head goes in by address because the call has to
    // change it.
    inslist(&head, &a.link, nullptr);
    EXPECT_EQ(head, &a.link);
    EXPECT_EQ(a.link.q_forw, nullptr);
    EXPECT_EQ(a.link.q_back, nullptr);
}

TEST(HostutilOpenList, InsertAndRemoveKeepBothDirectionsConsistent) {
    Item it[5];
    for (int i = 0; i < 5; ++i) it[i].value = i;
    struct qelem* head = nullptr;
    inslist(&head, &it[2].link, nullptr);           // 2
    inslist(&head, &it[0].link, nullptr);           // 0 2      (front)
    inslist(&head, &it[1].link, &it[0].link);       // 0 1 2    (middle)
    inslist(&head, &it[4].link, &it[2].link);       // 0 1 2 4  (end)
    inslist(&head, &it[3].link, &it[2].link);       // 0 1 2 3 4
    EXPECT_EQ(forward(head), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(backward(head), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(head->q_back, nullptr);

    remlist(&head, &it[0].link);  // first: the head moves on
    EXPECT_EQ(head, &it[1].link);
    EXPECT_EQ(head->q_back, nullptr);
    EXPECT_EQ(it[0].link.q_forw, &it[1].link);  // the removed element keeps its links
    remlist(&head, &it[2].link);  // middle
    remlist(&head, &it[4].link);  // last
    EXPECT_EQ(forward(head), (std::vector<int>{1, 3}));
    EXPECT_EQ(backward(head), (std::vector<int>{1, 3}));
    remlist(&head, &it[1].link);
    remlist(&head, &it[3].link);
    EXPECT_EQ(head, nullptr);
}

// The head only marks where the circle closes: its value of -1 is not collected, and an empty
// queue gives an empty vector.
std::vector<int> around(struct qelem* head, bool backwards) {
    std::vector<int> v;
    for (struct qelem* e = backwards ? head->q_back : head->q_forw; e != head;
         e = backwards ? e->q_back : e->q_forw)
        v.push_back(reinterpret_cast<Item*>(e)->value);
    return v;
}

TEST(HostutilCircularQueue, InsertBehindAndRemove) {
    Item head{{nullptr, nullptr, {0}}, -1};
    initqueue(&head.link);
    EXPECT_EQ(head.link.q_forw, &head.link);
    EXPECT_EQ(head.link.q_back, &head.link);

    Item it[4];
    for (int i = 0; i < 4; ++i) it[i].value = i;
    insqueue(&it[0].link, &head.link);        // 0
    insqueue(&it[3].link, &it[0].link);       // 0 3
    insqueue(&it[1].link, &it[0].link);       // 0 1 3
    // The queue is 0 1 3 at this point, so the head's back link is 3 and that one's back link is
    // 1.
    insqueue(&it[2].link, head.link.q_back->q_back);  // behind 1: 0 1 2 3
    EXPECT_EQ(around(&head.link, false), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(around(&head.link, true), (std::vector<int>{3, 2, 1, 0}));

    // Unlike remlist, this needs no head: the neighbours are found through the element's own
    // links.
    remqueue(&it[3].link);
    EXPECT_EQ(it[3].link.q_forw, &head.link);  // its own links stay
    remqueue(&it[0].link);
    EXPECT_EQ(around(&head.link, false), (std::vector<int>{1, 2}));
    EXPECT_EQ(around(&head.link, true), (std::vector<int>{2, 1}));
    remqueue(&it[1].link);
    remqueue(&it[2].link);
    // With the last element gone the head points to itself again, as after initqueue.
    EXPECT_EQ(head.link.q_forw, &head.link);
    EXPECT_EQ(head.link.q_back, &head.link);
}

}  // namespace
