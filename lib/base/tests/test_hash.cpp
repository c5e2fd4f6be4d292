// The chained hash table and its cursor.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qzcontainers.h"

namespace {

// Keys and data here are plain numbers carried in the pointer value. They point at no memory, so
// the tests may use any bit pattern, negative ones included, but must not dereference them.
void* K(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t V(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Keys of one bucket for every table size the usual parameters go through
// (50, 100, 167, 223, 297), so every probe walks the whole chain.
const intptr_t kSameBucket = intptr_t(100) * 167 * 223 * 297;

// Data compared too, so a key may carry several entries.
struct MultiHash : public _Hash {
    // With kSameBucket the settings 50, 3, 3, 0.333f give the growth steps the tests below expect,
    // so changing them here or in a test shifts the expected capacities.
    MultiHash() : _Hash(50, 3, 3, 0.333f) {}
    // Compares instead of subtracting, because a 64-bit difference cut down to int can lose its
    // sign or become 0.
    int dataCmp(const void* a, const void* b) override { return V(a) < V(b) ? -1 : (V(a) > V(b) ? 1 : 0); }
};

// Returns what h.print() writes to standard output. The capture is opened and ended around that
// one call, so output from elsewhere in the test does not mix in.
std::string printed(_Hash& h) {
    testing::internal::CaptureStdout();
    h.print();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

// ---- lookups and order -----------------------------------------------------

TEST(Hash, NewTableIsEmpty) {
    _Hash h(50, 3, 3, 0.333f);
    EXPECT_EQ(0, h.size());
    EXPECT_EQ(50, h.capacity());
    EXPECT_EQ(nullptr, h.find(K(1)));
    EXPECT_EQ(0, h.isIn(K(1)));
    _HashIter it(h);
    EXPECT_EQ(nullptr, it());
    EXPECT_EQ(nullptr, ++it);
    EXPECT_EQ("", printed(h));
}

TEST(Hash, SecondInsertOfAKeyReturnsTheFirstEntry) {
    _Hash h(50, 3, 3, 0.333f);
    _HashItem* first = h.insert(K(4), K(40));
    ASSERT_NE(nullptr, first);
    // The second insert adds nothing and its data 99 is dropped. The caller gets the entry that
    // still holds 40, so a non-null result alone does not tell that the key was new.
    EXPECT_EQ(first, h.insert(K(4), K(99)));
    EXPECT_EQ(40, V(h.find(K(4))->data()));
    EXPECT_EQ(1, h.size());
}

TEST(Hash, KeysWhoseDifferenceOverflowsIntStayDistinctAndSorted) {
    // One bucket, so every key meets every other in the chain order.
    const intptr_t big = intptr_t(1) << 32;
    // Cut to int, a difference of 2^32 becomes 0 and would merge two keys, while 2^31 becomes
    // negative and would sort the larger key first. The cases below cover both.
    const intptr_t half = intptr_t(1) << 31;
    struct Case {
        const char* name;
        std::vector<intptr_t> keys;
        std::string listing;
    };
    // The listing shows the chain's order but not the full keys. In the second row 2^31 comes last
    // because it is the largest, yet it prints as -2147483648, its low 32 bits read as a signed
    // int.
    const std::vector<Case> cases = {
        {"2^32 apart", {big, 0}, "bucket[  0]: 0, 0\n"},  // %i shows the low 32 bits
        {"2^31 apart", {half, 0, 1}, "bucket[  0]: 0, 1, -2147483648\n"},
        {"negative first", {5, -5, 0}, "bucket[  0]: -5, 0, 5\n"},
        {"2^32 multiples", {3 * big, big, 2 * big}, "bucket[  0]: 0, 0, 0\n"},
    };
    for (const auto& c : cases) {
        // One bucket to start with, and the checks need it to stay that way: they read table()[0]
        // as the whole content and expect each listing to name bucket 0.
        _Hash h(1, 3, 1000, 0.333f);
        for (intptr_t k : c.keys)
            ASSERT_NE(nullptr, h.insert(K(k), K(k + 1))) << c.name;
        EXPECT_EQ(static_cast<int>(c.keys.size()), h.size()) << c.name;
        for (intptr_t k : c.keys) {
            ASSERT_NE(nullptr, h.find(K(k))) << c.name << " key " << k;
            // Each entry's data is its key plus one, which shows whose entry was found. If 0 and
            // 2^32 were taken for the same key, find(0) would give 2^32 + 1 instead of 1.
            EXPECT_EQ(k + 1, V(h.find(K(k))->data())) << c.name << " key " << k;
        }
        // The chain is ascending by value.
        std::vector<intptr_t> chain;
        // Reads the keys at full width from the chain itself, as the printed form cannot tell 0
        // from 2^32.
        for (_HashItem* e = h.table()[0]; e != nullptr; e = e->next())
            chain.push_back(V(e->key()));
        EXPECT_TRUE(std::is_sorted(chain.begin(), chain.end())) << c.name;
        EXPECT_EQ(c.listing, printed(h)) << c.name;
    }
}

TEST(Hash, KeyCmpAnswersSignNotDifference) {
    _Hash h(10, 3, 3, 0.333f);
    const intptr_t big = intptr_t(1) << 32;
    struct Case {
        intptr_t a, b;
        int sign;
    };
    // From -2^32 to 2^32 the distance is 2^33, whose low 32 bits are 0. The distance from
    // INTPTR_MIN to 1 does not even fit intptr_t, so widening a subtraction would not help either.
    const Case cases[] = {{0, big, -1}, {big, 0, 1}, {-big, big, -1}, {big, big, 0}, {INTPTR_MIN, 1, -1}};
    for (const Case& c : cases) {
        int r = h.keyCmp(K(c.a), K(c.b));
        // Reduces the answer to -1, 0 or 1, so that keyCmp stays free to return any number of the
        // right sign.
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " vs " << c.b;
    }
}

TEST(Hash, SharedBucketIsChainedInAscendingOrderAndPrinted) {
    _Hash h(50, 3, 3, 0.333f);
    for (intptr_t k : {107, 7, 57, 3})
        h.insert(K(k), K(k));
    // 107, 7 and 57 all leave 7 when divided by 50. They were inserted out of order and come out
    // ascending, and empty buckets print no line.
    EXPECT_EQ("bucket[  3]: 3\nbucket[  7]: 7, 57, 107\n", printed(h));
}

TEST(Hash, DataComparisonKeepsSeveralEntriesPerKey) {
    MultiHash h;
    h.insert(K(1), K(30));
    h.insert(K(1), K(10));
    h.insert(K(1), K(20));
    h.insert(K(2), K(10));
    EXPECT_EQ(4, h.size());
    EXPECT_EQ(10, V(h.find(K(1))->data())) << "the key alone finds the lowest data";
    EXPECT_EQ(1, h.isIn(K(1), K(20)));
    EXPECT_EQ(0, h.isIn(K(1), K(25)));
    h.remove(K(1), K(10));
    EXPECT_EQ(20, V(h.find(K(1))->data()));
    // Key 2 carries the same data 10 as the pair just removed, so this fails if remove matches by
    // data alone.
    EXPECT_EQ(1, h.isIn(K(2), K(10)));
    EXPECT_EQ(3, h.size());
    h.remove(K(1), K(99));  // absent pair: nothing happens
    EXPECT_EQ(3, h.size());
}

TEST(Hash, RemoveFromAnyPlaceOfAChain) {
    // All four leave 7 when divided by 50 and so share a chain. Taking each in turn as the victim
    // covers the head, the middle and the tail, with a fresh table every time.
    const std::vector<intptr_t> chain = {7, 57, 107, 157};
    for (intptr_t victim : chain) {
        _Hash h(50, 3, 3, 0.333f);
        for (intptr_t k : chain)
            h.insert(K(k), K(k));
        h.remove(K(victim));
        EXPECT_EQ(3, h.size()) << victim;
        for (intptr_t k : chain)
            EXPECT_EQ(k == victim ? 0 : 1, h.isIn(K(k))) << "victim " << victim << " key " << k;
    }
    _Hash h(50, 3, 3, 0.333f);
    h.remove(K(7));  // from an empty bucket: nothing happens
    EXPECT_EQ(0, h.size());
}

TEST(Hash, ClearEmptiesAndTheTableStaysUsable) {
    _Hash h(5, 3, 3, 0.333f);
    for (intptr_t k = 0; k < 20; k++)
        h.insert(K(k), K(k));
    h.clear();
    EXPECT_EQ(0, h.size());
    EXPECT_EQ(nullptr, h.find(K(3)));
    h.insert(K(3), K(33));
    // Key 3 held data 3 before the clear. Had that entry survived, insert would have returned it
    // and the data would still be 3.
    EXPECT_EQ(33, V(h.find(K(3))->data()));
}

TEST(Hash, TableWithoutBucketsStillWorks) {
    for (int size : {0, -4}) {
        _Hash h(size, 3, 3, 0.333f);
        EXPECT_GE(h.capacity(), 1);
        h.insert(K(12), K(1));
        EXPECT_EQ(1, h.isIn(K(12))) << size;
    }
}

// ---- growth ----------------------------------------------------------------

TEST(Hash, GrowsThroughTheUsualSizesAndKeepsEveryEntry) {
    _Hash h(50, 3, 3, 0.333f);
    // Starts with the initial capacity and gains an entry at each change, so the comparison below
    // checks the steps on the way as well as the final size.
    std::vector<int> sizes = {h.capacity()};
    std::map<intptr_t, _HashItem*> items;
    for (intptr_t i = 1; i <= 297; i++) {
        // The keys reach 297 * kSameBucket, about 3.3 * 10^11, so they need a 64-bit intptr_t.
        _HashItem* e = h.insert(K(i * kSameBucket), K(i));
        ASSERT_NE(nullptr, e);
        items[i] = e;
        if (h.capacity() != sizes.back())
            sizes.push_back(h.capacity());
    }
    EXPECT_EQ((std::vector<int>{50, 100, 167, 223, 297}), sizes);
    EXPECT_EQ(297, h.size());
    for (const auto& [i, item] : items) {
        _HashItem* e = h.find(K(i * kSameBucket));
        ASSERT_NE(nullptr, e) << i;
        EXPECT_EQ(i, V(e->data()));
        EXPECT_EQ(item, e) << "growth moves entries; it does not replace them";
    }
}

TEST(Hash, FirstGrowthNeedsBothALongProbeAndTheFillLimit) {
    // Spread keys: short chains, so no growth however full the table gets.
    _Hash spread(50, 3, 3, 0.333f);
    // Keys 0 to 49 fall one to a bucket, so a full table still has no chain longer than one entry.
    for (intptr_t k = 0; k < 50; k++)
        spread.insert(K(k), K(k));
    EXPECT_EQ(50, spread.capacity());

    // One bucket: the probe is long at once, but growth waits for 16 entries.
    _Hash h(50, 3, 3, 0.333f);
    for (intptr_t i = 1; i <= 16; i++)
        h.insert(K(i * kSameBucket), K(i));
    EXPECT_EQ(50, h.capacity());
    // A third of 50 buckets is about 16.7: 16 entries stay below that and the 17th goes past it.
    h.insert(K(17 * kSameBucket), K(17));
    EXPECT_EQ(100, h.capacity());
}

TEST(Hash, NoGrowthWhileAnyIteratorIsOpen) {
    _Hash h(50, 3, 3, 0.333f);
    intptr_t next = 1;
    // Takes next by reference, so successive calls continue with new keys of the same bucket
    // instead of repeating old ones, which would add no entry.
    auto fill = [&](int n) {
        for (int i = 0; i < n; i++, next++)
            ASSERT_NE(nullptr, h.insert(K(next * kSameBucket), K(next)));
    };
    {
        _HashIter outer(h);
        {
            _HashIter inner(&h);
            // 40 entries in one chain are well past the 17 that make the table grow when no
            // iterator is open.
            fill(40);
            EXPECT_EQ(50, h.capacity());
        }
        // The inner iterator is gone, the outer one still walks the buckets.
        EXPECT_EQ(1, h.isIterating());
        fill(5);
        EXPECT_EQ(50, h.capacity());
        h.resize();  // an explicit growth waits as well
        EXPECT_EQ(50, h.capacity());
        _HashIter copy(outer);  // a copy is one more iterator
    }
    EXPECT_EQ(0, h.isIterating());
    // The growth held back so far is not made up when the last iterator closes; it comes with the
    // next insert, and as a single step from 50 to 100.
    fill(1);
    EXPECT_EQ(100, h.capacity());
    EXPECT_EQ(46, h.size());
}

TEST(Hash, IteratingGuardCountsAndNeverGoesBelowZero) {
    _Hash h(10, 3, 3, 0.333f);
    h.clearIterating();
    h.clearIterating();
    EXPECT_EQ(0, h.isIterating());
    // The two surplus clears above must leave no debt. A count of -2 would be back at 0 after
    // these two calls, and the check for 1 below would fail.
    h.setIterating();
    h.setIterating();
    h.clearIterating();
    EXPECT_EQ(1, h.isIterating());
    h.clearIterating();
    EXPECT_EQ(0, h.isIterating());
    {
        _HashIter a(h);
        _HashIter b(h);
        a = b;  // same table: still two iterators
        // Two iterators are open and the answer is still 1: isIterating tells whether there is
        // one, not how many.
        EXPECT_EQ(1, h.isIterating());
    }
    EXPECT_EQ(0, h.isIterating());
}

// ---- iteration -------------------------------------------------------------

TEST(HashIter, VisitsEveryEntryOnceInBucketOrder) {
    _Hash h(10, 3, 3, 0.333f);
    const std::vector<intptr_t> keys = {13, 3, 9, 23, 0, 19};
    for (intptr_t k : keys)
        h.insert(K(k), K(k * 2));
    _HashIter it(h);
    std::vector<intptr_t> seen;
    // it() reads the current entry without moving. Here it++ yields the entry moved to, not the
    // one left behind as a usual postfix operator would; otherwise key 0 would be seen twice.
    for (_HashItem* e = it(); e != nullptr; e = it++)
        seen.push_back(V(e->key()));
    EXPECT_EQ((std::vector<intptr_t>{0, 3, 13, 23, 9, 19}), seen);
    EXPECT_EQ(nullptr, ++it) << "the end is sticky";
    it.reset();
    ASSERT_NE(nullptr, it());
    EXPECT_EQ(0, V(it()->key()));
}

TEST(HashIter, RemovingEntriesAlreadyPassedKeepsTheWalkWhole) {
    MultiHash h;
    std::multiset<std::pair<intptr_t, intptr_t>> all;
    for (intptr_t k = 0; k < 200; k += 7)
        for (intptr_t d : {1, 2}) {
            h.insert(K(k), K(d));
            all.insert({k, d});
        }
    // A multiset, so that a pair visited twice shows up as a difference, while the order of the
    // visits does not matter.
    std::multiset<std::pair<intptr_t, intptr_t>> seen;
    _HashIter it(h);
    while (_HashItem* e = it()) {
        const void* key = e->key();
        const void* data = e->data();
        seen.insert({V(key), V(data)});
        // The cursor stands on the entry about to be removed. Removing it first would leave the
        // cursor to step on from an entry that is no longer in the chain.
        ++it;                  // step off the entry first,
        h.remove(key, data);   // then it may go
    }
    EXPECT_EQ(all, seen);
    EXPECT_EQ(0, h.size());
}

TEST(HashIter, RemovingAnEntryAheadOfTheCursorSkipsIt) {
    _Hash h(10, 3, 3, 0.333f);
    for (intptr_t k : {1, 2, 3, 4})
        h.insert(K(k), K(k));
    _HashIter it(h);
    std::vector<intptr_t> seen;
    for (_HashItem* e = it(); e != nullptr; e = ++it) {
        seen.push_back(V(e->key()));
        // Key 3 lies in a later bucket than key 1, so the cursor has not reached it yet. The walk
        // follows the chains as they are when it gets there, not a list made at the start.
        if (V(e->key()) == 1)
            h.remove(K(3));
    }
    EXPECT_EQ((std::vector<intptr_t>{1, 2, 4}), seen);
}

TEST(HashIter, EqualityByPointerOrByKeyAndData) {
    MultiHash h;
    _HashItem* a = h.insert(K(5), K(1));
    // The constructor takes data first and key second, the reverse of insert, so b has key 5 and
    // data 1 like the entry a.
    _HashItem b(K(1), K(5));   // a look-alike outside the table
    _HashItem c(K(2), K(5));
    _HashIter it(h);
    EXPECT_EQ(1, it == a);
    EXPECT_EQ(1, it == &b);
    EXPECT_EQ(0, it == &c);
    EXPECT_EQ(0, it == nullptr);
    ++it;
    EXPECT_EQ(0, it == a);
}

// ---- entries held across many blocks ----------------------------------------

// Entries live in blocks the table keeps and reuses. Through any mix of
// inserts, removes, growth and clears each held entry stays where insert put
// it, with its own key and data, and no entry's room is handed out twice.
TEST(Hash, EntriesKeepTheirPlaceThroughRemovesRefillsAndClears) {
    struct Round {
        const char* name;
        int inserts;
        int removeEvery;  // remove the keys divisible by this (0: none)
        bool clearAfter;
    };
    // The rounds run in turn on one table and build on each other. The first leaves 5000 entries,
    // the second removes the 1666 keys divisible by 3, and the third puts 5000 new ones beside the
    // remaining 3334.
    const Round rounds[] = {
        {"fill many blocks", 5000, 0, false},
        {"remove every third", 0, 3, false},
        {"refill the freed room", 5000, 0, false},
        {"remove every key", 0, 1, false},
        {"fill again after emptied", 3000, 7, true},
        {"fill after a clear", 2500, 2, false},
    };
    _Hash h(50, 3, 3, 0.333f);
    // A model of what the table should hold, with the address insert gave for each key. It must
    // change together with the table, or the checks after each round compare against the wrong
    // set.
    std::map<intptr_t, _HashItem*> held;
    intptr_t next = 1;
    for (const Round& r : rounds) {
        // next runs on across the rounds, so no key is used twice and every insert has to make a
        // new entry.
        for (int i = 0; i < r.inserts; i++, next++) {
            _HashItem* e = h.insert(K(next), K(next * 10));
            ASSERT_NE(nullptr, e) << r.name;
            held[next] = e;
        }
        if (r.removeEvery > 0)
            for (auto it = held.begin(); it != held.end();) {
                if (it->first % r.removeEvery != 0) {
                    ++it;
                    continue;
                }
                h.remove(K(it->first));
                it = held.erase(it);
            }
        std::set<_HashItem*> rooms;
        for (const auto& [k, e] : held) {
            EXPECT_EQ(e, h.find(K(k))) << r.name << " key " << k;
            EXPECT_EQ(k, V(e->key())) << r.name;
            EXPECT_EQ(k * 10, V(e->data())) << r.name;
            // The set refuses an address it already has, which would mean that two held keys were
            // given the same room.
            EXPECT_TRUE(rooms.insert(e).second) << r.name << " key " << k;
        }
        EXPECT_EQ(static_cast<int>(held.size()), h.size()) << r.name;
        if (r.clearAfter) {
            h.clear();
            held.clear();
            EXPECT_EQ(0, h.size());
            // The last key inserted, 13000 in the round that clears, is not divisible by 7. It was
            // still held until the clear, so its absence is the clear's doing.
            EXPECT_EQ(nullptr, h.find(K(next - 1)));
        }
    }
}
