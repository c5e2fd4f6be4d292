// The object list and its cursor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qzcontainers.h"

namespace {

// Drives the list through small integers disguised as pointers: K makes one and V turns it back.
// They point at no object, so they may be compared but never dereferenced. ProbeLst reaches the
// protected chain, and its sound method checks the links before returning the content, so most
// tests change a list and then compare sound with the expected order. The cursor tests walk the
// same kind of list through ObjectLstIter.
void* K(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t V(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Subclasses read the chain directly, as the topology lists do; the probe
// checks both directions and the count against each other.
struct ProbeLst : public ObjectLst {
    ProbeLst() {}
    // Values are appended in the order given, so {2, 1, 3} has 2 at the head and 3 at the tail.
    explicit ProbeLst(std::initializer_list<intptr_t> vals) {
        for (intptr_t v : vals)
            append(K(v));
    }
    std::vector<intptr_t> forward() const {
        std::vector<intptr_t> out;
        for (ObjectListElement* e = head; e != nullptr; e = e->next)
            out.push_back(V(e->elementPtr));
        return out;
    }
    // Walks from the tail but inserts each value at the front, so the result reads head to tail
    // and can be compared with forward directly.
    std::vector<intptr_t> backward() const {
        std::vector<intptr_t> out;
        for (ObjectListElement* e = tail; e != nullptr; e = e->previous)
            out.insert(out.begin(), V(e->elementPtr));
        return out;
    }
    // The content, after checking that the chain is whole both ways.
    std::vector<intptr_t> sound() const {
        // The checks are non-fatal: a broken chain is reported and the forward content still
        // returned, so the caller's own comparison runs too.
        std::vector<intptr_t> f = forward();
        EXPECT_EQ(f, backward());
        EXPECT_EQ(f.size(), static_cast<size_t>(countelem));
        // Head and tail must be null together; an empty list with one end left set would mislead
        // the next insert or append.
        EXPECT_EQ(head == nullptr, tail == nullptr);
        if (head != nullptr) {
            EXPECT_EQ(nullptr, head->previous);
            EXPECT_EQ(nullptr, tail->next);
        }
        return f;
    }
    // Position 0 is the head; a position past the tail gives null.
    ObjectListElement* holderAt(int pos) const {
        ObjectListElement* e = head;
        while (e != nullptr && pos-- > 0)
            e = e->next;
        return e;
    }
    using ObjectLst::search;
};

}  // namespace

TEST(ObjectLst, InsertPrependsAppendAppends) {
    ProbeLst l;
    EXPECT_EQ(nullptr, l.getFirst());
    EXPECT_EQ(nullptr, l.getLast());
    EXPECT_EQ(0u, l.insert(K(1)));
    EXPECT_EQ(0u, l.insert(K(2)));
    EXPECT_EQ(0u, l.append(K(3)));
    EXPECT_EQ((std::vector<intptr_t>{2, 1, 3}), l.sound());
    EXPECT_EQ(2, V(l.getFirst()));
    EXPECT_EQ(3, V(l.getLast()));
    EXPECT_EQ(3, l.length());
}

TEST(ObjectLst, InsertAfterAnAnchor) {
    struct Case {
        const char* name;
        intptr_t anchor;
        ReturnCode rc;
        std::vector<intptr_t> after;
    };
    const Case cases[] = {
        {"after head", 2, ObjectLstOk, {2, 9, 1, 3}},
        {"after middle", 1, ObjectLstOk, {2, 1, 9, 3}},
        {"after tail becomes tail", 3, ObjectLstOk, {2, 1, 3, 9}},
        {"absent anchor refused", 7, ObjectLstNotFound, {2, 1, 3}},
        {"null anchor refused", 0, ObjectLstNotFound, {2, 1, 3}},
    };
    // Each row gets a fresh list, so no insertion affects the next. A refused anchor, null
    // included, must leave the content as it was: 9 is neither prepended nor appended.
    for (const Case& c : cases) {
        ProbeLst l{2, 1, 3};
        EXPECT_EQ(c.rc, l.insert(K(c.anchor), K(9))) << c.name;
        EXPECT_EQ(c.after, l.sound()) << c.name;
    }
    ProbeLst empty;
    EXPECT_EQ(ObjectLstNotFound, empty.insert(K(1), K(9)));
    EXPECT_EQ(0, empty.length());
}

TEST(ObjectLst, RemoveFixesEndsAndCount) {
    struct Case {
        const char* name;
        intptr_t victim;
        ReturnCode rc;
        std::vector<intptr_t> after;
    };
    // Every case starts from 1, 2, 3, 2, 4.
    const Case cases[] = {
        {"head", 1, ObjectLstOk, {2, 3, 2, 4}},
        {"tail", 4, ObjectLstOk, {1, 2, 3, 2}},
        {"middle", 3, ObjectLstOk, {1, 2, 2, 4}},
        {"first of repeated", 2, ObjectLstOk, {1, 3, 2, 4}},
        {"absent", 8, ObjectLstNotFound, {1, 2, 3, 2, 4}},
    };
    for (const Case& c : cases) {
        ProbeLst l{1, 2, 3, 2, 4};
        // Removal takes one holder, not every match: removing 2 from 1, 2, 3, 2, 4 leaves 1, 3, 2,
        // 4.
        EXPECT_EQ(c.rc, l.remove(K(c.victim))) << c.name;
        EXPECT_EQ(c.after, l.sound()) << c.name;
        EXPECT_EQ(c.after.front(), V(l.getFirst())) << c.name;
        EXPECT_EQ(c.after.back(), V(l.getLast())) << c.name;
    }
    // Removing the only element must clear both ends at once, which sound verifies; a stale tail
    // would break the append that follows.
    ProbeLst one{5};
    EXPECT_EQ(ObjectLstOk, one.remove(K(5)));
    EXPECT_EQ((std::vector<intptr_t>{}), one.sound());
    EXPECT_EQ(ObjectLstNotFound, one.remove(K(5)));
    EXPECT_EQ(ObjectLstOk, one.append(K(6)));  // usable again
    EXPECT_EQ((std::vector<intptr_t>{6}), one.sound());
}

TEST(ObjectLst, SeekIsInReplaceSearchFindTheFirstHolder) {
    ProbeLst l{4, 6, 4, 8};
    EXPECT_EQ(0, l.seek(K(4)));
    EXPECT_EQ(3, l.seek(K(8)));
    EXPECT_EQ(-1, l.seek(K(5)));
    EXPECT_EQ(1, l.isIn(K(6)));
    EXPECT_EQ(0, l.isIn(K(5)));
    EXPECT_EQ(l.holderAt(0), l.search(K(4)));
    EXPECT_EQ(nullptr, l.search(K(5)));

    // Only the first holder of 4 changes, so the next seek for 4 finds it at position 2 instead of
    // 0. Replacing an absent value returns 0 and changes nothing.
    EXPECT_EQ(1, l.replace(K(4), K(5)));
    EXPECT_EQ((std::vector<intptr_t>{5, 6, 4, 8}), l.sound());
    EXPECT_EQ(2, l.seek(K(4)));
    EXPECT_EQ(0, l.replace(K(9), K(1)));
    EXPECT_EQ((std::vector<intptr_t>{5, 6, 4, 8}), l.sound());
}

TEST(ObjectLst, CopyAndAssignmentMakeTheirOwnHolders) {
    ProbeLst src{1, 2, 3};
    ObjectLst copy(src);
    EXPECT_EQ(3, copy.length());
    EXPECT_EQ(1, V(copy.getFirst()));
    EXPECT_EQ(3, V(copy.getLast()));
    // Clearing the copy would damage the source if the two shared holders.
    copy.clearList();
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3}), src.sound());

    ProbeLst target{7, 7, 7, 7, 7};
    // The cast calls the base class's assignment directly. The target starts longer than the
    // source, so leftover holders would show up in sound.
    static_cast<ObjectLst&>(target) = src;
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3}), target.sound());
    ProbeLst emptied{4};
    static_cast<ObjectLst&>(emptied) = ObjectLst();
    EXPECT_EQ((std::vector<intptr_t>{}), emptied.sound());
}

TEST(ObjectLst, CarbonCopy) {
    struct Case {
        const char* name;
        std::vector<intptr_t> dest;
        int from;  // position in the source 10, 20, 30; -1 for a null holder
        unsigned count;
        BooleanType direction;
        std::vector<intptr_t> after;
    };
    const std::vector<Case> cases = {
        {"three into five", {1, 2, 3, 4, 5}, 0, 3, 1, {10, 20, 30}},
        {"into an empty list", {}, 0, 3, 1, {10, 20, 30}},
        {"into a shorter list", {1}, 0, 3, 1, {10, 20, 30}},
        {"backwards from the tail", {1, 2}, 2, 3, 0, {30, 20, 10}},
        {"more asked than the chain has", {1, 2, 3, 4}, 1, 4, 1, {20, 30}},
        {"backwards runs off the head", {}, 1, 9, 0, {20, 10}},
        {"none asked: unchanged", {1, 2}, 0, 0, 1, {1, 2}},
        {"null source: unchanged", {1, 2}, -1, 3, 1, {1, 2}},
    };
    for (const auto& c : cases) {
        ProbeLst source{10, 20, 30};
        ProbeLst l;
        for (intptr_t v : c.dest)
            l.append(K(v));
        // Direction 1 follows next and 0 follows previous. The count is an upper limit: four asked
        // from position 1 of 10, 20, 30 gives 20, 30. A copy replaces the old content, but a zero
        // count or a null source leaves it alone.
        l.carbonCopy(c.from < 0 ? nullptr : source.holderAt(c.from), c.count, c.direction);
        EXPECT_EQ(c.after, l.sound()) << c.name;
        EXPECT_EQ(static_cast<int>(c.after.size()), l.length()) << c.name;
        EXPECT_EQ((std::vector<intptr_t>{10, 20, 30}), source.sound()) << c.name;
    }
}

TEST(ObjectLst, CarbonCopyFromItsOwnChain) {
    struct Case {
        const char* name;
        int from;
        unsigned count;
        BooleanType direction;
        std::vector<intptr_t> after;
    };
    const Case cases[] = {
        {"reverse itself", 3, 4, 0, {4, 3, 2, 1}},
        {"tail part forward", 2, 5, 1, {3, 4}},
        {"middle backwards", 2, 2, 0, {3, 2}},
        {"whole forward", 0, 4, 1, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        ProbeLst l{1, 2, 3, 4};
        // The starting holder belongs to the list being overwritten, so its values must be read
        // before the old holders are released or reused. Starting at position 2 of 1, 2, 3, 4 and
        // taking two backwards gives 3, 2.
        l.carbonCopy(l.holderAt(c.from), c.count, c.direction);
        EXPECT_EQ(c.after, l.sound()) << c.name;
    }
}

TEST(ObjectLstIter, WalksBothWaysAndIndexesWithoutMoving) {
    ProbeLst l{1, 2, 3};
    ObjectLstIter it(l);
    EXPECT_EQ(0, it.atEnd());
    EXPECT_EQ(3, V(it[2]));
    EXPECT_EQ(nullptr, it[3]);
    EXPECT_EQ(1, V(it())) << "indexing does not move the cursor";
    std::vector<intptr_t> fwd;
    // The operator returns the element under the cursor and then moves on. Null ends the loop, so
    // this pattern suits only lists that hold no null pointers.
    while (void* e = it++)
        fwd.push_back(V(e));
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3}), fwd);
    EXPECT_EQ(1, it.atEnd());
    EXPECT_EQ(nullptr, it());
    EXPECT_EQ(nullptr, it--) << "past the end there is no way back";

    // Reset returns the cursor to the head, which also recovers one that has run off the end.
    it.reset();
    it++;
    it++;  // now on the tail
    std::vector<intptr_t> back;
    while (void* e = it--)
        back.push_back(V(e));
    EXPECT_EQ((std::vector<intptr_t>{3, 2, 1}), back);
    // Running off the head counts as the end too.
    EXPECT_EQ(1, it.atEnd());

    // A cursor over no list behaves as one at its end, and reset has to cope with the missing list
    // as well.
    ObjectLstIter none(static_cast<ObjectLst*>(nullptr));
    EXPECT_EQ(1, none.atEnd());
    EXPECT_EQ(nullptr, none++);
    EXPECT_EQ(nullptr, none[0]);
    none.reset();
    EXPECT_EQ(nullptr, none());
}

TEST(ObjectLstIter, RemovingWhatTheCursorPassedIsSafe) {
    ProbeLst l{1, 2, 3, 4};
    ObjectLstIter it(l);
    std::vector<intptr_t> seen;
    while (void* e = it++) {
        seen.push_back(V(e));
        // By the time it++ returns, the cursor already stands on the following holder, so
        // unlinking the returned element does not pull the chain from under it. The values are
        // distinct, so remove, which takes the first match, hits exactly the element just passed.
        EXPECT_EQ(ObjectLstOk, l.remove(e));
    }
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 3, 4}), seen);
    EXPECT_EQ((std::vector<intptr_t>{}), l.sound());
}
