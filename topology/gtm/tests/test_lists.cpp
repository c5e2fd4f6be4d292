// The model's list attributes: the keyed set's owned record, a graph's
// additional-graph rows merged field by field, and the index lists that
// tell their owner of every name joining or leaving and hand displaced and
// changed elements to a builder's lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtmlists.h"
#include "gtmnotif.h"
#include "notifqueue.h"

using namespace gtmtest;

namespace {

// A null argument gives a list with one record of its own, kind 0 and null value. A non-null
// argument gives an empty list, so the length after construction tells the two apart.
TEST(ObjectLstKeyed, OwnsOnlyALeadingRecordOfKindZero) {
    ObjectLstKeyed fromNull(nullptr);
    ASSERT_EQ(1, fromNull.length());
    auto* r = static_cast<KeyedRecord*>(fromNull.getFirst());
    EXPECT_EQ(0, r->kind);
    EXPECT_EQ(nullptr, r->value);

    int dummy = 0;
    ObjectLstKeyed fromPointer(&dummy);
    EXPECT_EQ(0, fromPointer.length());

    // A leading record of another kind stays its holder's.
    KeyedRecord foreign{1, &dummy};
    {
        // The inner scope destroys the list before foreign is read again. foreign lives on the
        // stack, so a list that deleted a leading record of kind 1 would free memory that never
        // came from new.
        ObjectLstKeyed keyed;
        keyed.append(&foreign);
    }
    EXPECT_EQ(1, foreign.kind);
}

// ---- additional-graph information -------------------------------------

AddInfoElement* addInfo(int id, uint32_t flags = ADDINFO_INDEX) {
    // Allocated with new because a list that accepts the element keeps this very pointer. When add
    // or replace merges into a stored row instead, the element stays with the caller, who must
    // delete it.
    auto* e = new AddInfoElement;
    e->indexId = id;
    // Fields not named in the flags count as not given, whatever value they hold, so the default
    // argument asks for a row with nothing but its index.
    e->flags = flags;
    return e;
}

// Each case adds one element to an empty list and then reads the defaults back through the same
// pointer. Type 7 with root index -5, for example, comes back as type 1 and root index -1, while 2
// and 9 are kept.
TEST(ObjectLstAddInfo, NewElementGetsDefaults) {
    struct Case {
        const char* what;
        uint32_t flags;
        int type, rootIndexId;
        Dn* rootDn;
        int wantType, wantRoot;
        bool rootFlag;
    };
    // Declared outside the loop, so it outlives each case's list and the element that points to
    // it.
    Dn root(GRAPH_NAME_BINDING);
    const Case cases[] = {
        {"nothing given", ADDINFO_INDEX, 0, 0, nullptr, 1, -1, true},
        {"root Dn, no root index", ADDINFO_INDEX | ADDINFO_ROOT_DN, 0, 0, &root, 1, 0, false},
        {"invalid type and root index", ADDINFO_INDEX | ADDINFO_TYPE | ADDINFO_ROOT_INDEX, 7, -5, nullptr, 1, -1,
         true},
        {"given values stay", ADDINFO_INDEX | ADDINFO_TYPE | ADDINFO_ROOT_INDEX, 2, 9, nullptr, 2, 9, true},
    };
    for (const Case& c : cases) {
        ObjectLstAddInfo info;
        ObjectLstSet list;
        AddInfoElement* e = addInfo(4, c.flags);
        e->type = c.type;
        e->rootIndexId = c.rootIndexId;
        e->rootDn = c.rootDn;
        list.append(e);
        EXPECT_EQ(LIST_DONE, info.add(list)) << c.what;
        EXPECT_EQ(0, list.length()) << c.what << ": the list took the element";
        // find takes an element as its key and has to return the same pointer, which shows that
        // the row was taken over and not copied.
        ASSERT_EQ(e, info.find(e)) << c.what;
        EXPECT_EQ(c.wantType, e->type) << c.what;
        EXPECT_EQ(c.rootFlag, (e->flags & ADDINFO_ROOT_INDEX) != 0) << c.what;
        // With a root Dn given, the root index flag stays clear and the field has no meaning, so
        // that case's wantRoot of 0 is not compared.
        if (c.rootFlag) {
            EXPECT_EQ(c.wantRoot, e->rootIndexId) << c.what;
        }
        // Even an element that came with only its index leaves add with these flags set, so later
        // code can treat the defaulted fields as given.
        for (uint32_t f : {ADDINFO_TYPE, ADDINFO_DESCRIPTION, ADDINFO_DESCR_X, ADDINFO_DESCR_Y, ADDINFO_ROOT_LABEL,
                           ADDINFO_ROOT_ICON})
            EXPECT_TRUE(e->flags & f) << c.what << " flag " << f;
        EXPECT_EQ(0, e->descrX) << c.what;
    }
}

// Both operations merge the same way and differ only in what they report: for a changed field add
// returns LIST_ELEMENT_CHANGED and replace returns LIST_DONE. With all fields equal both return
// LIST_ELEMENT_UNCHANGED.
TEST(ObjectLstAddInfo, StoredIndexMergesFieldByField) {
    struct Case {
        const char* what;
        int (ObjectLstAddInfo::*op)(ObjectLstSet&);
        bool differs;
        int rc;
    };
    const Case cases[] = {
        {"add, a field differs", &ObjectLstAddInfo::add, true, LIST_ELEMENT_CHANGED},
        {"add, all equal", &ObjectLstAddInfo::add, false, LIST_ELEMENT_UNCHANGED},
        {"replace, a field differs", &ObjectLstAddInfo::replace, true, LIST_DONE},
        {"replace, all equal", &ObjectLstAddInfo::replace, false, LIST_ELEMENT_UNCHANGED},
    };
    for (const Case& c : cases) {
        ObjectLstAddInfo info;
        ObjectLstSet first;
        // ADDINFO_TYPE is left out on purpose: the first add fills in type 1, and the change
        // element's type 1 then compares equal to that default.
        AddInfoElement* stored = addInfo(3, ADDINFO_INDEX | ADDINFO_DESCRIPTION | ADDINFO_DESCR_X);
        stored->description = "old text";
        stored->descrX = 10;
        first.append(stored);
        ASSERT_EQ(LIST_DONE, info.add(first));

        ObjectLstSet list;
        // Four flags go in. Position 10 and type 1 match the stored row, so their flags are
        // cleared. Only the description can differ, which leaves ADDINFO_INDEX with
        // ADDINFO_DESCRIPTION, or ADDINFO_INDEX alone.
        AddInfoElement* change = addInfo(3, ADDINFO_INDEX | ADDINFO_DESCRIPTION | ADDINFO_DESCR_X | ADDINFO_TYPE);
        change->description = c.differs ? "new text" : "old text";
        change->descrX = 10;
        change->type = 1;
        list.append(change);
        EXPECT_EQ(c.rc, (info.*c.op)(list)) << c.what;
        // The caller keeps the change element, its flags naming what changed.
        ASSERT_EQ(change, list.getFirst()) << c.what;
        EXPECT_EQ(c.differs ? ADDINFO_INDEX | ADDINFO_DESCRIPTION : ADDINFO_INDEX, change->flags) << c.what;
        // The text is read from the stored element by pointer and length, so the check proves the
        // merge wrote into the old row and needs no terminator.
        EXPECT_EQ(std::string(c.differs ? "new text" : "old text"),
                  std::string(stored->description.getStrPtr(), stored->description.getLen()))
            << c.what;
        EXPECT_EQ(1, info.length()) << c.what;
        // The row in info is still stored, so the merged change element belongs to nobody else and
        // is freed here.
        delete change;
    }
}

TEST(ObjectLstAddInfo, ReplaceOfAnUnknownIndexAppendsAndRemoveFindsByIndex) {
    ObjectLstAddInfo info;
    ObjectLstSet list;
    list.append(addInfo(8));
    // LIST_ELEMENT_ABSENT tells that the index was not there before; it is no failure. The element
    // has been appended and the caller's list emptied, so the caller must not delete it.
    EXPECT_EQ(LIST_ELEMENT_ABSENT, info.replace(list));
    EXPECT_EQ(1, info.length());
    EXPECT_EQ(0, list.length());

    // A request is matched by indexId alone and is never the stored element itself, so it can live
    // on the stack and serve several calls.
    AddInfoElement request;
    request.indexId = 9;
    list.append(&request);
    EXPECT_EQ(LIST_ELEMENT_ABSENT, info.remove(list)) << "absent index";
    EXPECT_EQ(1, info.length());
    request.indexId = 8;
    EXPECT_EQ(LIST_DONE, info.remove(list));
    EXPECT_EQ(0, info.length());
    EXPECT_EQ(LIST_ELEMENT_ABSENT, info.remove(list)) << "empty list";
    // request is declared after list and is therefore destroyed first. Clearing the list takes the
    // pointer out before it dangles.
    list.clearList();
}

// ---- index lists -------------------------------------------------------

struct Told {
    // Names are compared by address, so a test that expects &a also proves that the owner was
    // handed that object and not an equal one.
    operationType op;
    Dn* dn;
    int service;
    bool operator==(const Told& o) const { return op == o.op && dn == o.dn && service == o.service; }
};

// gtest finds this operator through the namespace of Told and prints failed comparisons with it
// instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Told& t) {
    return os << (t.op == LOCAL_ADD ? "add " : t.op == LOCAL_REMOVE ? "remove " : "op ") << t.dn << " service "
              << t.service;
}

// An owner that records what it is told and refuses when asked to.
struct Owner {
    // Kept in call order, because several tests require the removal of a name to come before the
    // addition of another.
    std::vector<Told> told;
    handlerReturnCode answer = HANDLER_DONE;
    static handlerReturnCode callback(void* owner, operationType op, ObjectLstSet& names) {
        auto* self = static_cast<Owner*>(owner);
        // Names are passed one at a time: a rename reaches the owner as two calls, not as one list
        // of two.
        EXPECT_EQ(1, names.length());
        // The service type travels in the global _choiceService and not in the arguments, so it
        // has to be read while the call is running.
        self->told.push_back({op, static_cast<Dn*>(names.getFirst()), _choiceService});
        return self->answer;
    }
};

class IndexList : public ::testing::Test {
protected:
    void SetUp() override {
        InitNotifTable();
        index.setOwner(&owner, &Owner::callback);
    }
    void TearDown() override {
        // Elements handed to the builder's lists belong to neither list alone: one may be in both,
        // or still be held by index. releaseChange sorts that out.
        index.releaseChange(removed, changed);
        resetNotifQueue();
    }

    static IndexElement* element(int id, Dn* dn, uint32_t more = 0) {
        auto* e = new IndexElement;
        e->indexId = id;
        e->dn = dn;
        // INDEX_DN is set only when a name is given, which is what makes an element without one
        // valid input.
        e->flags = INDEX_ID | (dn != nullptr ? uint32_t{INDEX_DN} : 0u) | more;
        return e;
    }
    // removed, changed and mask are not reset between calls, so they collect what every add of one
    // test records. 0x10 is the bit the call puts into mask when it records a change.
    handlerReturnCode add(IndexElement* e, int report = 1) {
        ObjectLstSet list;
        list.append(e);
        handlerReturnCode rc = index.add(list, &removed, &changed, &mask, 0x10, linkAt, report);
        // This holds for refused and unchanged elements as well, since those tests also go through
        // this helper. The caller must not touch the element afterwards unless it was stored.
        EXPECT_EQ(0, list.length()) << "the caller's list forgets its element";
        return rc;
    }
    // Records an element as the list's own, with no builder watching.
    void seed(IndexElement* e) {
        ObjectLstSet list;
        list.append(e);
        // Null lists, mask and link stand for an absent builder, so nothing of the seeding appears
        // in removed, changed or mask.
        ASSERT_EQ(0, index.add(list, nullptr, nullptr, nullptr, 0, nullptr, 1));
        // Drops the LOCAL_ADD of the seeding, so that told holds only what the tested call causes.
        owner.told.clear();
    }

    // Declared before index, so it is destroyed after it; index keeps the pointer given in SetUp.
    Owner owner;
    ObjectLstIndex index;
    ObjectLstIndex removed, changed;
    uint32_t mask = 0;
    Dn* link = nullptr;
    Dn** linkAt = &link;
    // a and b have the same binding and no value, yet the tests tell them apart: the index list
    // looks names up by address.
    Dn a{VERTEX_NAME_BINDING}, b{VERTEX_NAME_BINDING}, sap{SAP_NAME_BINDING};
    Dn conn{SIMPLE_CONN_VERTEX_NAME_BINDING};
};

TEST_F(IndexList, NewNameUnderNewIndexIsToldOnceAndAppendedWithDefaults) {
    IndexElement* e = element(1, &a);
    EXPECT_EQ(0, add(e));
    EXPECT_EQ(std::vector<Told>({{LOCAL_ADD, &a, 0}}), owner.told);
    EXPECT_EQ(e, index.findByIndex(1));
    EXPECT_EQ(e, index.findByDn(&a));
    EXPECT_EQ(e, changed.getFirst()) << "the builder's new list names the appended element";
    EXPECT_EQ(0, removed.length());
    EXPECT_EQ(0x10u, mask);
    // Defaults of an element added without them.
    EXPECT_EQ(1, e->type);
    EXPECT_EQ(2, e->kind);
    EXPECT_EQ(-1, e->nextSerialIndexId);
    // The value -1 is filled in, but the flag stays clear, so a defaulted next serial index does
    // not count as given.
    EXPECT_FALSE(e->flags & INDEX_NEXT_SERIAL);
    EXPECT_EQ(1000, e->xGrid);
    EXPECT_EQ(1000, e->yGrid);
    EXPECT_EQ(0, e->xCoordinate);
    EXPECT_EQ(1, index.typeOf(1));
    // An absent index yields 2 although the default of a stored element is 1, so the result of
    // typeOf does not show whether the index exists.
    EXPECT_EQ(2, index.typeOf(5)) << "absent index";
}

// Index 1 goes from a to b. The owner loses a before it gains b, and the stored element keeps its
// address and gets the new name, so pointers to it stay valid.
TEST_F(IndexList, NewNameUnderUsedIndexMovesTheLinkAndUpdatesInPlace) {
    IndexElement* stored = element(1, &a);
    seed(stored);
    EXPECT_EQ(0, add(element(1, &b)));
    EXPECT_EQ(std::vector<Told>({{LOCAL_REMOVE, &a, 0}, {LOCAL_ADD, &b, 0}}), owner.told);
    ASSERT_EQ(1, index.length());
    EXPECT_EQ(stored, index.findByIndex(1));
    EXPECT_EQ(&b, stored->dn);
    EXPECT_EQ(nullptr, index.findByDn(&a));
    // The change element is both the old and the new value of the row.
    EXPECT_EQ(changed.getFirst(), removed.getFirst());
    EXPECT_NE(stored, changed.getFirst());
    EXPECT_EQ(0x10u, mask);
}

TEST_F(IndexList, KnownNameUnderAnotherIndexSendsTheRemovalFirstAndKeepsTheLink) {
    IndexElement* old = element(1, &a);
    seed(old);
    // A builder of another vertex waits in the pending list; the flush the
    // displaced element causes sends it.
    int slot = notifSlot(NOTIF_VERTEX_ROW, NOTIF_AVC);
    GetNotifPtr(slot, &b);
    // Asking for a second vertex moves b's notification to the pending list and makes a's the
    // current one, which is why the count is 1.
    GetNotifPtr(slot, &a);
    ASSERT_EQ(1, pendingCount(slot));
    // The list gets the address of the builder's real link, not the fixture's, so the test can see
    // whether sending the pending notifications disturbs it.
    linkAt = &_notifTable[slot]->builderLink;

    IndexElement* moved = element(2, &a);
    EXPECT_EQ(0, add(moved));
    EXPECT_EQ(0, pendingCount(slot)) << "the pending notifications went out before the new element";
    EXPECT_EQ(&a, _notifTable[slot]->builderLink) << "the builder's link survives the send";
    EXPECT_TRUE(owner.told.empty()) << "the owner still holds the name";
    EXPECT_EQ(old, removed.getFirst());
    EXPECT_EQ(moved, changed.getFirst());
    // Here the old element is taken out and the new one appended, unlike a rename under a used
    // index, which updates the stored element in place.
    EXPECT_EQ(nullptr, index.findByIndex(1));
    EXPECT_EQ(moved, index.findByIndex(2));
    EXPECT_EQ(1, index.length());
}

TEST_F(IndexList, NameHeldUnderTwoIndexesKeepsOne) {
    seed(element(1, &a));
    seed(element(2, &b));
    IndexElement* stored = index.findByIndex(1);
    // Index 1 takes b, which index 2 held: a is let go, index 2 displaced.
    EXPECT_EQ(0, add(element(1, &b)));
    // Only a leaves the owner. b was already known to it through index 2, so no LOCAL_ADD follows;
    // the rows {1:a, 2:b} become {1:b}.
    EXPECT_EQ(std::vector<Told>({{LOCAL_REMOVE, &a, 0}}), owner.told);
    ASSERT_EQ(1, index.length());
    EXPECT_EQ(stored, index.findByDn(&b));
    EXPECT_EQ(nullptr, index.findByIndex(2));
}

TEST_F(IndexList, DisplacedElementWithoutABuilderIsFreed) {
    seed(element(1, &a));
    ObjectLstSet list;
    list.append(element(2, &a));
    // With no removed list to take the displaced element, the index list has to free it itself.
    // The checks below see only the survivor; a leak shows up under a leak checker.
    EXPECT_EQ(0, index.add(list, nullptr, nullptr, nullptr, 0, nullptr, 1));
    EXPECT_EQ(1, index.length());
    EXPECT_EQ(2, index.findByDn(&a)->indexId);
}

// The owner keeps SAPs by service type, so a change from 1 to 2 under the same name and index is
// told as a removal with 1 followed by an addition with 2.
TEST_F(IndexList, SapServiceTypeChangeMovesItBetweenTheOwnersLists) {
    IndexElement* stored = element(1, &sap, INDEX_SERVICE_TYPE);
    stored->serviceType = 1;
    seed(stored);
    IndexElement* e = element(1, &sap, INDEX_SERVICE_TYPE);
    e->serviceType = 2;
    EXPECT_EQ(0, add(e));
    EXPECT_EQ(std::vector<Told>({{LOCAL_REMOVE, &sap, 1}, {LOCAL_ADD, &sap, 2}}), owner.told);
    EXPECT_EQ(2, stored->serviceType);
    ASSERT_EQ(1, removed.length());
    auto* before = static_cast<IndexElement*>(removed.getFirst());
    // Updating in place overwrites the old service type, so the old value has to be copied first:
    // the copy still says 1 when the stored element says 2.
    EXPECT_NE(stored, before);
    EXPECT_NE(before, changed.getFirst()) << "a SAP's old value is a copy";
    EXPECT_EQ(1, before->serviceType);
}

TEST_F(IndexList, UnchangedElementIsDroppedAndNothingIsRecorded) {
    seed(element(1, &a));
    EXPECT_EQ(0, add(element(1, &a), 0));
    EXPECT_EQ(0, changed.length());
    EXPECT_EQ(0, removed.length());
    // The mask staying 0 matters as much as the empty lists: a set bit would announce a change
    // that did not happen.
    EXPECT_EQ(0u, mask);
}

TEST_F(IndexList, RefusalLeavesTheListAsItWas) {
    struct Case {
        const char* what;
        bool seeded;
        int id;
    } cases[] = {{"new name", false, 1}, {"index taken by another name", true, 1}};
    for (const Case& c : cases) {
        index.clear();
        // The owner must agree again before seeding, because seed requires its add to return 0 and
        // the previous case left a refusal behind.
        owner.answer = HANDLER_DONE;
        if (c.seeded) seed(element(1, &a));
        owner.answer = HANDLER_CANNOT;
        EXPECT_EQ(HANDLER_CANNOT, add(element(c.id, &b))) << c.what;
        EXPECT_EQ(c.seeded ? 1 : 0, index.length()) << c.what;
        EXPECT_EQ(nullptr, index.findByDn(&b)) << c.what;
        // After a refusal neither the builder's list nor the mask may show the element. In the
        // seeded case index 1 still belongs to a.
        EXPECT_EQ(0, changed.length()) << c.what;
        EXPECT_EQ(0u, mask) << c.what;
    }
    ObjectLstSet list;
    list.append(element(3, &b));
    // Index 3 is absent, so replace has to take the name in as a new one; the owner's refusal
    // comes back through it just as through add.
    EXPECT_EQ(HANDLER_CANNOT, index.replace(list, nullptr, nullptr, nullptr, 0, nullptr));
}

TEST_F(IndexList, ElementWithoutANameIsNotPassedToTheOwner) {
    IndexElement* e = element(4, nullptr);
    EXPECT_EQ(0, add(e));
    EXPECT_TRUE(owner.told.empty());
    EXPECT_EQ(e, index.findByIndex(4));
}

// remove fills the request from the stored element so the caller can report the whole row. Which
// fields it adds depends on the name's binding: the service type for a SAP, kind and next serial
// index for a connection, neither for a vertex.
TEST_F(IndexList, RemoveCompletesTheRequestFromTheStoredElement) {
    struct Case {
        const char* what;
        Dn* dn;
        uint32_t requestFlags;
        uint32_t wantFlags;
    };
    const Case cases[] = {
        {"SAP by name", &sap, INDEX_DN, INDEX_ID | INDEX_DN | INDEX_TYPE | INDEX_SERVICE_TYPE},
        {"connection by index", &conn, INDEX_ID, INDEX_ID | INDEX_DN | INDEX_TYPE | INDEX_KIND | INDEX_NEXT_SERIAL},
        {"vertex by name", &a, INDEX_DN, INDEX_ID | INDEX_DN | INDEX_TYPE},
    };
    for (const Case& c : cases) {
        // Every stored element carries both a service type and a kind, so a flag missing from the
        // request is due to the binding and not to a missing value.
        IndexElement* stored = element(6, c.dn, INDEX_SERVICE_TYPE | INDEX_KIND);
        stored->serviceType = 2;
        stored->kind = 1;
        seed(stored);
        IndexElement request;
        request.flags = c.requestFlags;
        request.dn = c.requestFlags & INDEX_DN ? c.dn : nullptr;
        request.indexId = 6;
        ObjectLstSet list;
        list.append(&request);
        EXPECT_EQ(c.dn, index.remove(list)) << c.what;
        EXPECT_EQ(c.wantFlags, request.flags) << c.what;
        if (c.dn == &sap) {
            EXPECT_EQ(2, request.serviceType) << c.what;
        }
        if (c.dn == &conn) {
            EXPECT_EQ(1, request.kind) << c.what;
        }
        EXPECT_EQ(1, request.type) << c.what;
        // The service type told is the stored one for all three bindings, even where the request
        // does not receive it.
        EXPECT_EQ(std::vector<Told>({{LOCAL_REMOVE, c.dn, 2}}), owner.told) << c.what;
        EXPECT_EQ(0, index.length()) << c.what;
        EXPECT_EQ(nullptr, index.remove(list)) << c.what << ": again";
        owner.told.clear();
        list.clearList();
    }
}

// An out-of-range value is treated like an unchanged one: its flag is cleared and the stored value
// stands. Type 3 therefore gives false, while type 2 against the stored 1 gives true.
TEST_F(IndexList, ReplaceIndexCountsOnlyRealChanges) {
    struct Case {
        const char* what;
        uint32_t flag;
        void (*set)(IndexElement&);
        bool changed;
    };
    const Case cases[] = {
        {"same type", INDEX_TYPE, [](IndexElement& e) { e.type = 1; }, false},
        {"other type", INDEX_TYPE, [](IndexElement& e) { e.type = 2; }, true},
        {"type out of range", INDEX_TYPE, [](IndexElement& e) { e.type = 3; }, false},
        {"kind out of range", INDEX_KIND, [](IndexElement& e) { e.kind = 0; }, false},
        {"next serial below -1", INDEX_NEXT_SERIAL, [](IndexElement& e) { e.nextSerialIndexId = -2; }, false},
        {"next serial", INDEX_NEXT_SERIAL, [](IndexElement& e) { e.nextSerialIndexId = 4; }, true},
        {"grid", INDEX_X_GRID, [](IndexElement& e) { e.xGrid = 50; }, true},
        {"same grid", INDEX_Y_GRID, [](IndexElement& e) { e.yGrid = 1000; }, false},
        {"label", INDEX_LABEL, [](IndexElement& e) { e.label = "L"; }, true},
        {"same empty icon", INDEX_ICON, [](IndexElement&) {}, false},
    };
    for (const Case& c : cases) {
        IndexElement stored;
        stored.flags = INDEX_ID;
        // Gives the stored element the defaults that the table compares with: type 1, next serial
        // index -1 and a grid of 1000.
        index.checkAttributes(&stored);
        IndexElement e;
        e.flags = c.flag;
        c.set(e);
        EXPECT_EQ(c.changed, index.replaceIndex(&stored, &e)) << c.what;
        EXPECT_EQ(c.changed, (e.flags & c.flag) != 0) << c.what << ": the change element keeps only changed flags";
    }
}

// Three kinds of ownership meet here: kept is still in the index and must survive, shared is in
// both lists and must be freed once, and copy is only in the removed list.
TEST_F(IndexList, ReleaseChangeFreesEachElementOnceAndNothingTheIndexHolds) {
    IndexElement* kept = element(1, &a);
    seed(kept);
    ObjectLstIndex r, c;
    auto* shared = new IndexElement;
    auto* copy = new IndexElement;
    c.append(kept);  // an appended element: the index's
    c.append(shared);
    r.append(shared);
    r.append(copy);
    index.releaseChange(r, c);
    EXPECT_EQ(0, r.length());
    EXPECT_EQ(0, c.length());
    EXPECT_EQ(kept, index.findByIndex(1));
}

}  // namespace
