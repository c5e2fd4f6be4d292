// The model's typed containers: keys taken out of elements, the orders of the
// ordered lists, and which containers free what they hold. The element
// classes are their recording fakes with records filled in by the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layout/MapDbRecords.h"
#include "model/ConnSymbol.h"
#include "model/Containers.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Submap.h"
#include "objdialogs/Hidden.h"

namespace {

// The least a Map needs to be created on its own: a fixed name, a snapshot time of 0 and a null
// argument for the base. The tests use it for its tables.
class StubMap : public Map {
public:
    StubMap() : Map(nullptr) {}
    const char* name() override { return "stub"; }
    long snapshotTime() override { return 0; }
};

// Submaps with records owned here, registered in the stub map's table.
struct Submaps {
    // The members are destroyed from the bottom up: first the submaps, then the records they point
    // to, and the map last.
    StubMap map;
    std::vector<std::unique_ptr<submapinfo>> records;
    std::vector<std::unique_ptr<Submap>> submaps;

    Submap* add(unsigned int id, const char* name, int layoutStyle) {
        records.push_back(std::make_unique<submapinfo>());
        submapinfo* r = records.back().get();
        r->submapId = id;
        // The record's field is a plain char pointer, so the const has to go. The literals must
        // not be written to, and the tests here just read them.
        r->name = const_cast<char*>(name);
        r->layoutStyle = layoutStyle;
        submaps.push_back(std::make_unique<Submap>(&map, nullptr));
        Submap* s = submaps.back().get();
        // The record has to be attached before the insertion below, because the table takes its
        // key, the submap id, out of the element's record.
        s->record_ = r;
        s->map_ = &map;
        map.submaps_.insert(s);
        return s;
    }
    ~Submaps() {
        // The destructor's body runs before any member is destroyed, so each submap still has its
        // record when the table looks for it. A submap that a test has already removed is simply
        // not found.
        for (auto& s : submaps) map.submaps_.remove(s.get());
    }
};

template <typename T>
T* handle(uintptr_t value) {
    // Makes a pointer out of a number. There is no object behind it, so it may be compared and
    // hashed but not followed.
    return reinterpret_cast<T*>(value);
}

std::vector<std::string> namesIn(SubmapInfoOrderList& list) {
    std::vector<std::string> out;
    // The loop ends when the iterator answers null. Each name is reached through the entry's
    // submap(), so the submaps must still be in their map's table.
    for (SubmapInfoOrderListIter it(list); SubmapInfoEntry* e = it(); ++it) out.push_back(e->submap()->record_->name);
    return out;
}

}  // namespace

TEST(IdTables, FindEveryIdIncludingThoseAboveTheSignedRange) {
    StubMap map;
    MapObjectTable table;
    // 0x7FFFFFFF is the largest signed 32-bit value and 0x80000000 the first one above it. An id
    // that passes through a signed int on its way to the table would turn negative from there on.
    const std::vector<QZwObjectId> ids = {1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 51, 101};
    std::vector<std::unique_ptr<objinfo>> records;
    std::vector<std::unique_ptr<MapObject>> objects;
    for (QZwObjectId id : ids) {
        records.push_back(std::make_unique<objinfo>());
        records.back()->objectId = id;
        objects.push_back(std::make_unique<MapObject>(&map, nullptr));
        objects.back()->record_ = records.back().get();
        ASSERT_NE(table.insert(objects.back().get()), nullptr);
    }
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(table.find(ids[i]), objects[i].get()) << ids[i];
    EXPECT_EQ(table.find(2), nullptr);

    table.remove(objects[2].get());
    EXPECT_EQ(table.find(0x80000000u), nullptr);
    EXPECT_EQ(table.find(0xFFFFFFFEu), objects[3].get());
    int seen = 0;
    for (MapObjectTableIter it(table); it(); ++it) ++seen;
    // Six went in and one was removed. The walk has to meet the remaining five, wherever their ids
    // put them in the table.
    EXPECT_EQ(seen, 5);
    // The records belong to the vector above, so they are detached before the objects' destructors
    // run.
    for (auto& o : objects) o->record_ = nullptr;
}

TEST(SymbolAckTable, PairsThatHashAlikeStayApartByTheirWholeHandles) {
    MapSymbolAckTable table;
    // The same low bits, so the same hash; the symbols differ only above
    // bit 32 and the applications only above bit 16.
    MapSymbol* s1 = handle<MapSymbol>(0x10000);
    // The shift by 40 needs a 64-bit uintptr_t.
    MapSymbol* s2 = handle<MapSymbol>(0x10000 + (uintptr_t{1} << 40));
    App* a1 = handle<App>(0x1);
    App* a2 = handle<App>(0x1 + (uintptr_t{1} << 20));
    // Both pairs hash to 1: 0x10000 shifted left by 16 lies just past the 32 bits that are kept,
    // as does the extra high bit of s2, and the low 16 bits of both applications are 1. If the
    // hashes differed, the rest of the test would prove nothing, so it stops here.
    ASSERT_EQ(table.hash(&*std::make_unique<MapSymbolAck>(MapSymbolAck{s1, a1})),
              table.hash(&*std::make_unique<MapSymbolAck>(MapSymbolAck{s2, a2})));

    table.add(s1, a1);
    table.add(s2, a1);
    table.add(s1, a2);
    ASSERT_NE(table.find(s1, a1), nullptr);
    EXPECT_EQ(table.find(s1, a1)->symbol, s1);
    EXPECT_EQ(table.find(s1, a1)->app, a1);
    EXPECT_EQ(table.find(s2, a1)->symbol, s2);
    EXPECT_EQ(table.find(s1, a2)->app, a2);
    // Both halves of this pair are in the table, but in different entries; a match on just one of
    // them would find something here.
    EXPECT_EQ(table.find(s2, a2), nullptr);

    table.remove(s1, a1);
    EXPECT_EQ(table.find(s1, a1), nullptr);
    EXPECT_NE(table.find(s2, a1), nullptr);
    EXPECT_NE(table.find(s1, a2), nullptr);
    table.remove(s2, a2);  // absent: nothing happens
    table.remove(s2, a1);
    table.remove(s1, a2);
    EXPECT_EQ(table.size(), 0);
}

TEST(SymbolAckTable, HashIsSymbolShiftedOverTheApplicationsLowBits) {
    MapSymbolAckTable table;
    MapSymbolAck pair{handle<MapSymbol>(0x12345), handle<App>(0xABCDEF)};
    // Traced: 0x12345 shifted by 16 is 0x123450000, with the application's low bits it becomes
    // 0x12345CDEF, and the lowest 32 bits of that are 0x2345CDEF.
    EXPECT_EQ(table.hash(&pair), (0x12345ul << 16 | 0xCDEFul) & 0xFFFFFFFFul);
}

TEST(SymbolOrderList, SortsByTextWithNullFirstAndKeepsTiesInOrder) {
    MapSymbolOrderList list;
    MapSymbol* s[5];
    for (uintptr_t i = 0; i < 5; ++i) s[i] = handle<MapSymbol>(0x1000 * (i + 1));
    list.insert("b", s[0]);
    list.insert("a", s[1]);
    list.insert("b", s[2]);
    list.insert(nullptr, s[3]);
    list.insert("", s[4]);
    std::vector<MapSymbol*> order;
    for (_ListIter it(list); void* m = it(); ++it) order.push_back(static_cast<MapSymbol*>(m));
    // The two entries under "b" come out as s[0] and s[2], the order in which they went in, so a
    // new entry goes behind those with an equal text.
    EXPECT_EQ(order, (std::vector<MapSymbol*>{s[3], s[4], s[1], s[0], s[2]}));
}

TEST(SubmapInfoOrderList, EachOrderingMode) {
    struct Case {
        int mode;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"a", "b", "C"}},  // names without case
        {1, {"a", "C", "b"}},  // layout 1 before 2, names within
        {2, {"b", "a", "C"}},  // insertion order
        {7, {"b", "a", "C"}},  // unknown: appends
    };
    for (const Case& c : cases) {
        Submaps s;
        SubmapInfoOrderList list;
        // The mode is set while the list is empty, because an entry gets its place when it is
        // inserted.
        list.setOrdering(c.mode);
        std::vector<std::unique_ptr<SubmapInfoEntry>> entries;
        entries.push_back(std::make_unique<SubmapInfoEntry>(s.add(1, "b", 2), 0));
        entries.push_back(std::make_unique<SubmapInfoEntry>(s.add(2, "a", 1), 0));
        entries.push_back(std::make_unique<SubmapInfoEntry>(s.add(3, "C", 1), 0));
        for (auto& e : entries) list.insert(e.get());
        EXPECT_EQ(namesIn(list), c.expected) << "mode " << c.mode;
        // The entry has picked up the layout style of its submap, 2 for "b", and it does so
        // whatever the mode.
        EXPECT_EQ(entries[0]->extra, 2);
    }
}

TEST(SubmapInfoOrderList, LayoutStylesFarApartStillOrder) {
    Submaps s;
    SubmapInfoOrderList list;
    list.setOrdering(1);
    // The difference of these two styles is 4294967294, which does not fit an int and would wrap
    // to -2. An order found by subtracting would therefore put "high" first; the styles have to be
    // compared.
    SubmapInfoEntry high(s.add(1, "high", 0x7FFFFFFF), 0);
    SubmapInfoEntry low(s.add(2, "low", -0x7FFFFFFF), 0);
    list.insert(&high);
    list.insert(&low);
    EXPECT_EQ(namesIn(list), (std::vector<std::string>{"low", "high"}));
}

TEST(SubmapInfoEntry, FindsItsSubmapAgainAndLosesItOnceGone) {
    Submaps s;
    Submap* sub = s.add(9, "nine", 0);
    SubmapInfoEntry entry(sub, 3);
    EXPECT_EQ(entry.submap(), sub);
    EXPECT_EQ(entry.level(), 3);
    s.map.submaps_.remove(9u);
    // The submap object itself still exists in the helper's vector. The entry answers null because
    // it looks the submap up in the map's table each time instead of keeping the pointer.
    EXPECT_EQ(entry.submap(), nullptr);
}

TEST(ListOwnership, HiddenSymbolListFreesRemovedEntriesAndSymbolListsNever) {
    HidSymInfoList hidden;
    auto* kept = new HidSymInfo(nullptr);
    auto* dropped = new HidSymInfo(nullptr);
    hidden.insert(kept);
    hidden.insert(dropped);
    hidden.remove(dropped);  // the leak checker sees it freed
    // dropped is a dangling pointer by now. It may be compared with the entries, but the list must
    // find it among them before it frees anything.
    hidden.remove(dropped);  // no longer listed: nothing is freed twice
    EXPECT_EQ(hidden.size(), 1);
    HidSymInfoListIter it(hidden);
    EXPECT_EQ(it[0], kept);
    // Removing the entry is also what frees it.
    hidden.remove(kept);

    MapSymbolList symbols;
    syminfo record;
    Submaps s;
    IconSymbol symbol(s.add(1, "x", 0), nullptr);
    symbol.record_ = &record;
    symbols.insert(&symbol);
    symbols.remove(&symbol);  // a stack object: freeing it would crash
    EXPECT_EQ(symbols.size(), 0);
    symbol.record_ = nullptr;
}

TEST(EmptyContainers, IterateNothing) {
    MapSymbolList list;
    MapSymbolListIter li(list);
    EXPECT_EQ(li(), nullptr);
    SubmapInfoOrderList ordered;
    SubmapInfoOrderListIter oi(&ordered);
    // Indexing an empty list has to give null, just as the call operator does. This iterator is
    // built from a pointer to the list, the one above from a reference.
    EXPECT_EQ(oi[0], nullptr);
    FieldTable table;
    FieldTableIter ti(table);
    EXPECT_EQ(ti(), nullptr);
}

namespace {

// A submap whose symbols show the objects given, icons or connections.
struct SymbolSubmap {
    StubMap map;
    submapinfo record;
    // The submap is given the address of map, which is why map is declared before it.
    Submap submap{&map, nullptr};
    std::vector<std::unique_ptr<objinfo>> objRecords;
    std::vector<std::unique_ptr<MapObject>> objects;
    std::vector<std::unique_ptr<syminfo>> symRecords;
    std::vector<std::unique_ptr<MapSymbol>> symbols;

    SymbolSubmap() {
        record.name = const_cast<char*>("net");
        submap.record_ = &record;
        submap.symbols_ = new MapSymbolList;
    }
    void add(QZwObjectId id, bool icon) {
        objRecords.push_back(std::make_unique<objinfo>());
        objRecords.back()->objectId = id;
        objects.push_back(std::make_unique<MapObject>(&map, nullptr));
        objects.back()->record_ = objRecords.back().get();
        symRecords.push_back(std::make_unique<syminfo>());
        // The variety in the record has to agree with the class created below, 1 for an IconSymbol
        // and 2 for a ConnSymbol.
        symRecords.back()->variety = icon ? 1 : 2;
        symRecords.back()->label = const_cast<char*>("label");
        if (icon)
            symbols.push_back(std::make_unique<IconSymbol>(&submap, nullptr));
        else
            symbols.push_back(std::make_unique<ConnSymbol>(&submap, nullptr));
        symbols.back()->record_ = symRecords.back().get();
        symbols.back()->mapObject_ = objects.back().get();
        submap.symbols_->insert(symbols.back().get());
    }
    ~SymbolSubmap() {
        // The list was created in the constructor and is deleted here, which leaves the symbols
        // alone. The records are then detached, because they are members or held by the vectors
        // and are released there.
        delete submap.symbols_;
        submap.symbols_ = nullptr;
        submap.record_ = nullptr;
        for (auto& s : symbols) s->record_ = nullptr;
        for (auto& o : objects) o->record_ = nullptr;
    }
};

}  // namespace

TEST(SubmapParentObjects, SetHoldsTheObjectsOfIconSymbolsOnly) {
    SymbolSubmap icons;
    icons.add(11, true);
    icons.add(12, false);
    icons.add(0x90000000u, true);
    SubmapParentObjectsSet set(&icons.submap, 50);
    EXPECT_TRUE(set.isIn(11));
    EXPECT_FALSE(set.isIn(12));
    EXPECT_TRUE(set.isIn(0x90000000u));
    // Of the three symbols, two are icons. Object 12 is shown by a connection alone and stays out,
    // and the id above the signed range is kept whole.
    EXPECT_EQ(set.size(), 2);

    SymbolSubmap conns;
    conns.add(21, false);
    conns.add(22, false);
    SubmapParentObjectsSet empty(&conns.submap, 50);
    EXPECT_EQ(empty.size(), 0);

    empty.add(5);
    empty.addAll(&set);
    // One id added by hand and the two from the other set make three.
    EXPECT_EQ(empty.size(), 3);
    EXPECT_TRUE(empty.isIn(11));
}

TEST(SubmapParentObjects, HashtableOwnsItsSetsAndFindsThemBySubmap) {
    Submaps s;
    Submap* a = s.add(1, "a", 0);
    Submap* b = s.add(2, "b", 0);
    auto table = std::make_unique<SubmapParentObjectsHashtable>();
    auto* set = new SubmapParentObjectsSet(nullptr, 50);
    table->insert(a, set);
    table->insert(b, new SubmapParentObjectsSet(nullptr, 50));
    EXPECT_EQ(table->find(a), set);
    EXPECT_EQ(table->find(nullptr), nullptr);
    Submap* c = s.add(3, "c", 0);
    // This submap is known to the map but was never given a set, and the lookup must not create
    // one.
    EXPECT_EQ(table->find(c), nullptr);
    table.reset();  // the leak checker sees both sets freed
}

TEST(SimpleObjects, OneObjectPerIdClearFreesThemRemoveDoesNot) {
    QZwObjectId ids[] = {5, 7, 5, 0x80000001u};
    QZwObjectIdList list = {4, ids};
    SimpleObjectTable table(&list);
    // Four ids are listed, but 5 occurs twice and gets a single object.
    EXPECT_EQ(table.size(), 3);
    ASSERT_NE(table.find(7), nullptr);
    EXPECT_EQ(table.find(7)->objectId, 7u);
    EXPECT_EQ(table.find(0x80000001u)->fieldValues(), nullptr);
    // Removing an object from this table does not free it, so the test takes it over first. The
    // check of its id after the removal would read freed memory if remove did delete it.
    std::unique_ptr<SimpleObject> taken(table.find(5));
    table.remove(5);
    EXPECT_EQ(table.find(5), nullptr);
    EXPECT_EQ(taken->objectId, 5u);
    // This frees the two objects that are left. The one under id 5 is no longer in the table, so
    // it is not freed a second time by its new owner.
    table.clear();
    EXPECT_EQ(table.size(), 0);
}
