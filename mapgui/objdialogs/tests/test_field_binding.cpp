// Field values, bindings and the binding list, with the atlas and its field
// descriptions played by the model's generated fakes. Records handed to the
// object database library are released by its own free calls here, so a
// record allocated any other way than malloc shows under ASan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/Atlas.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "model/HashList.h"
#include "model/Helpers.h"
#include "objdialogs/FieldBinding.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"

namespace {

// Walks until the iterator returns null, so the result shows the iteration order itself and would
// also show a doubled or missing id.
std::vector<QZwFieldId> idsOf(FieldBindList& l) {
    std::vector<QZwFieldId> out;
    FieldBindListIter it(&l);
    for (FieldBinding* b; (b = it++) != nullptr;) out.push_back(b->fieldId());
    return out;
}

// Reads the record by its count, so the list must not be null; the ids come out in the order in
// which they are stored.
std::vector<QZwFieldId> idsOf(const QZwFieldBindList* l) {
    std::vector<QZwFieldId> out;
    for (int i = 0; i < l->count; ++i) out.push_back(l->fields[i].field_id);
    return out;
}

// The value dies when this returns, so the callers rely on the binding having its own copy. The
// caller owns the binding until a list takes it.
FieldBinding* intBinding(QZwFieldId id, int v, bool modified = false) {
    FieldValue value(qzwIntField, v, false, modified);
    return new FieldBinding(id, &value);
}

// Keys are small integers cast to pointers, and the items are the addresses of a, b and c, which
// are only compared; the variables need no values. Inserted as 30, 10, 20, they must come back as
// b, c, a.
TEST(HashList, KeepsKeyOrderAndFindsByHash) {
    _HashList l(50, 3, 3, 0.333f);
    int a, b, c;
    EXPECT_EQ(&a, l.insert(reinterpret_cast<void*>(30), &a));
    l.insert(reinterpret_cast<void*>(10), &b);
    l.insert(reinterpret_cast<void*>(20), &c);
    EXPECT_EQ(3, l.size());
    _ListIter it(static_cast<_OrderList*>(&l));
    EXPECT_EQ(&b, it++);
    EXPECT_EQ(&c, it++);
    EXPECT_EQ(&a, it++);
    EXPECT_EQ(&c, l.find(reinterpret_cast<void*>(20)));
    EXPECT_EQ(nullptr, l.find(reinterpret_cast<void*>(40)));
    l.remove(reinterpret_cast<void*>(20));
    EXPECT_EQ(nullptr, l.find(reinterpret_cast<void*>(20)));
    EXPECT_EQ(2, l.size());
    // Asked through the base too, because a removal has to leave the ordered list and the hash
    // lookup agreeing.
    EXPECT_EQ(2, static_cast<_OrderList&>(l).size());
}

TEST(FieldBindList, IteratesInAscendingUnsignedFieldId) {
    FieldBindList l;
    // The ids lie on both sides of the sign bit. Compared as signed 32-bit numbers, 0x80000000 and
    // 0xffffffff would be negative and come out before 1.
    for (QZwFieldId id : {5u, 0x80000000u, 1u, 0xffffffffu, 100u, 0x7fffffffu}) l.add(intBinding(id, 1));
    EXPECT_EQ((std::vector<QZwFieldId>{1u, 5u, 100u, 0x7fffffffu, 0x80000000u, 0xffffffffu}), idsOf(l));
    EXPECT_EQ(6, l.size());
    EXPECT_EQ(0xffffffffu, l.findBinding(0xffffffffu)->fieldId());
    EXPECT_EQ(nullptr, l.findBinding(2));
}

TEST(FieldBindList, AddingAnIdAlreadyHeldReplacesAndDeletesTheOlderBinding) {
    FieldBindList l;
    l.add(intBinding(7, 1));
    FieldBinding* newer = intBinding(7, 2);
    // From here the first binding is gone, so a pointer to it kept by a caller would dangle; the
    // test keeps none.
    EXPECT_EQ(newer, l.add(newer));
    EXPECT_EQ(1, l.size());
    EXPECT_EQ(newer, l.findBinding(7));
    EXPECT_EQ(2, l.findBinding(7)->value()->integerValue());
    EXPECT_EQ((std::vector<QZwFieldId>{7}), idsOf(l));
    // Adding has to tell the held pointer from a new one: deleting the older binding here would
    // leave the list with a freed one.
    EXPECT_EQ(newer, l.add(newer));   // the same binding again changes nothing
    EXPECT_EQ(1, l.size());
}

TEST(FieldBindList, RemoveTakesOutWithoutDeleting) {
    FieldBindList l;
    FieldBinding* b = l.add(intBinding(3, 9));
    // Ownership goes back to the caller here, which is why the binding can still be read below and
    // has to be deleted by hand.
    l.remove(3);
    EXPECT_EQ(0, l.size());
    EXPECT_EQ(nullptr, l.findBinding(3));
    EXPECT_EQ(9, b->value()->integerValue());
    delete b;
}

TEST(FieldBindList, LibraryListsRoundTripAndAreFreedByTheLibrary) {
    // The zeroing matters as well: fields not set below, such as the first entry's selected mark,
    // count as 0.
    QZwListFieldValue* lv = static_cast<QZwListFieldValue*>(calloc(1, sizeof *lv));
    lv->count = 2;
    lv->list = static_cast<QZwListFieldEntry*>(calloc(2, sizeof(QZwListFieldEntry)));
    lv->list[0].un.string_val = strdup("eth0");
    lv->list[1].un.string_val = strdup("eth1");
    lv->list[1].selected = 1;
    QZwFieldValue* s = static_cast<QZwFieldValue*>(calloc(1, sizeof *s));
    s->field_type = qzwStringField;
    s->un.string_val = strdup("router1");
    s->modified = 1;
    QZwFieldValue* l = static_cast<QZwFieldValue*>(calloc(1, sizeof *l));
    l->is_list = 1;
    l->field_type = qzwStringField;
    l->un.list_val = lv;
    QZwFieldBindList* in = static_cast<QZwFieldBindList*>(calloc(1, sizeof *in));
    in->count = 2;
    in->fields = static_cast<QZwFieldBinding*>(calloc(2, sizeof(QZwFieldBinding)));
    // Stored with 20 before 4, so that the ids read back as 4, 20 prove that the list sorts them
    // and does not keep the record's order.
    in->fields[0] = {20, l};
    in->fields[1] = {4, s};

    FieldBindList list(in);
    // The record goes before the list is first read, so every string and entry checked below has
    // to be the list's own copy.
    QZwDbFreeFieldBindList(in);
    EXPECT_EQ((std::vector<QZwFieldId>{4, 20}), idsOf(list));
    EXPECT_STREQ("router1", list.findBinding(4)->value()->stringValue());
    EXPECT_TRUE(list.findBinding(4)->value()->modified());
    FieldDataList* items = list.findBinding(20)->value()->list();
    ASSERT_NE(nullptr, items);
    EXPECT_EQ(2, items->size());
    int pos[2];
    // Positions count from 1: the entry at index 1 is the selected one and is reported as 2. The
    // array has room for both items, the most that could be selected.
    EXPECT_EQ(1, items->selectedPositions(pos));
    EXPECT_EQ(2, pos[0]);
    // The caller owns both the array and each string in it, so the strings are released one by one
    // before the array.
    char** names = items->strings();
    EXPECT_STREQ("eth1", names[1]);
    deleteString(names[0]);
    deleteString(names[1]);
    delete[] names;

    FieldBindList copy(&list);
    QZwFieldBindList* out = copy.toBindList();
    ASSERT_EQ(2, out->count);
    EXPECT_EQ((std::vector<QZwFieldId>{4, 20}), idsOf(out));
    EXPECT_STREQ("router1", out->fields[0].field_val->un.string_val);
    ASSERT_EQ(1, out->fields[1].field_val->is_list);
    EXPECT_STREQ("eth0", out->fields[1].field_val->un.list_val->list[0].un.string_val);
    EXPECT_EQ(1, out->fields[1].field_val->un.list_val->list[1].selected);
    // The result points into the record and is no copy, so it is good only until the list is
    // freed. An id not in the list and a null list both give null.
    EXPECT_EQ(out->fields[0].field_val, findBoundValue(out, 4));
    EXPECT_EQ(nullptr, findBoundValue(out, 5));
    EXPECT_EQ(nullptr, findBoundValue(nullptr, 4));
    FieldBindList::freeBindList(out);
}

TEST(FieldValue, SettersMarkModifiedOnlyWhenTheValueChanges) {
    struct Case {
        const char* what;
        int type;
        FieldDataValue start;
        void (*change)(FieldValue&);
        bool modified;
    } cases[] = {
        {"same integer", qzwIntField, 5, [](FieldValue& v) { v.setInteger(5); }, false},
        {"other integer", qzwIntField, 5, [](FieldValue& v) { v.setInteger(6); }, true},
        {"same boolean", qzwBooleanField, 1, [](FieldValue& v) { v.setBoolean(1); }, false},
        {"other enum", qzwEnumField, 2, [](FieldValue& v) { v.setEnumeration(3); }, true},
        {"same string", qzwStringField, "a", [](FieldValue& v) { v.setString("a"); }, false},
        {"other string", qzwStringField, "a", [](FieldValue& v) { v.setString("b"); }, true},
        {"string to null", qzwStringField, "a", [](FieldValue& v) { v.setString(nullptr); }, true},
    };
    // Each value starts unmarked, so a mark seen afterwards can only come from the setter.
    for (const Case& c : cases) {
        FieldValue v(c.type, c.start, false, false);
        c.change(v);
        EXPECT_EQ(c.modified, v.modified()) << c.what;
    }
    FieldValue list(qzwIntField, static_cast<const QZwListFieldValue*>(nullptr), true, false);
    list.setList(list.list());   // the same list object: no change
    EXPECT_FALSE(list.modified());
    // This list is on the stack and dies before the value does, so the value must neither delete
    // it nor need it in its destructor.
    FieldDataList other;
    list.setList(&other);
    EXPECT_TRUE(list.modified());
    // Even without entries the record carries a list structure with count 0, so its count can be
    // read without a null check.
    QZwFieldValue* rec = list.toQZwFieldValue();
    EXPECT_EQ(1, rec->is_list);
    EXPECT_EQ(0, rec->un.list_val->count);
    QZwDbFreeFieldValue(rec);
}

// Overwrite decides about an id both lists hold, here 3; clear decides whether copied bindings
// arrive without their mark. Id 9, held only by the other list, is taken in all four cases. With
// overwrite and no clear, 3 becomes 30 and marked; without overwrite it stays 3 and unmarked.
TEST(FieldBindList, MergeFollowsItsTwoSwitches) {
    struct Case {
        bool overwrite, clear;
        int want3;            // the value of id 3 after the merge
        bool want3Modified;
        bool want9Modified;   // the binding only the other list had
    } cases[] = {
        {true, false, 30, true, true},
        {false, false, 3, false, true},
        {true, true, 30, false, false},
        {false, true, 3, false, false},
    };
    for (const Case& c : cases) {
        FieldBindList mine, theirs;
        mine.add(intBinding(3, 3));
        mine.add(intBinding(5, 5, true));
        theirs.add(intBinding(3, 30, true));
        theirs.add(intBinding(9, 90, true));
        theirs.add(intBinding(5, 50, false));   // not marked: never copied
        mine.merge(&theirs, c.overwrite, c.clear);
        EXPECT_EQ((std::vector<QZwFieldId>{3, 5, 9}), idsOf(mine));
        EXPECT_EQ(c.want3, mine.findBinding(3)->value()->integerValue());
        EXPECT_EQ(c.want3Modified, mine.findBinding(3)->value()->modified());
        // Stays 5 even in the two cases that overwrite, since the other list's 50 carries no mark.
        EXPECT_EQ(5, mine.findBinding(5)->value()->integerValue());
        EXPECT_EQ(c.want9Modified, mine.findBinding(9)->value()->modified());
    }
}

// The atlas and two field descriptions as the model's fakes: which fields are
// capabilities is decided by a handler that sees the Field object.
struct Capabilities : ::testing::Test {
    void SetUp() override {
        qzfake::clear();
        // Only the address counts: the storage is a plain long, so nothing may read it as an
        // Atlas.
        atlas = reinterpret_cast<Atlas*>(&atlasStorage);
        qzfake::onCall<Field*, QZwFieldId>("Atlas::getField", [this](const void* self, QZwFieldId id) -> Field* {
            EXPECT_EQ(atlas, self);
            if (id == 0x80000001u || id == 12) return capability;
            if (id == 14) return plain;
            return nullptr;   // no description
        });
        qzfake::onCall<bool>("Field::isCapability",
                             [this](const void* self) { return self == capability; });
        qzfake::onCall<bool>("Field::isName", [this](const void* self) { return self == plain; });
    }
    void TearDown() override {
        // The global would otherwise point into a fixture that is about to be destroyed.
        atlas = nullptr;
        qzfake::clear();
    }
    long atlasStorage = 0;
    // Made-up addresses that serve as identities; the handlers compare them and never look behind
    // them.
    Field* capability = reinterpret_cast<Field*>(0x1000);
    Field* plain = reinterpret_cast<Field*>(0x2000);
};

TEST_F(Capabilities, OnlyCapabilityFieldsTheAtlasDescribesAreKeptInIdOrder) {
    FieldBindList l;
    // The ids are added out of order and cover each answer of the handler: 12 and 0x80000001 are
    // capabilities, 14 is described but plain, 99 has no description.
    for (QZwFieldId id : {14u, 0x80000001u, 99u, 12u}) l.add(intBinding(id, static_cast<int>(id & 0xff)));
    QZwFieldBindList* caps = l.capabilityBindList();
    ASSERT_NE(nullptr, caps);
    EXPECT_EQ((std::vector<QZwFieldId>{12u, 0x80000001u}), idsOf(caps));
    EXPECT_EQ(12, caps->fields[0].field_val->un.int_val);
    std::vector<std::string> asked;
    // The arguments are recorded as decimal text, so 0x80000001 appears as 2147483649. Each id is
    // asked for once, in ascending order.
    for (const qzfake::Call& c : qzfake::callsTo("Atlas::getField")) asked.push_back(c.args.at(0));
    EXPECT_EQ((std::vector<std::string>{"12", "14", "99", "2147483649"}), asked);
    // Asked of the described fields only.
    EXPECT_EQ(3u, qzfake::callsTo("Field::isCapability").size());
    FieldBindList::freeBindList(caps);

    QZwFieldBindList* names = l.nameBindList();
    EXPECT_EQ((std::vector<QZwFieldId>{14u}), idsOf(names));
    FieldBindList::freeBindList(names);
}

TEST_F(Capabilities, WithoutAnAtlasNoFieldIsKept) {
    atlas = nullptr;
    FieldBindList l;
    l.add(intBinding(12, 1));
    // The result is still a record, with count 0 and not null, and has to be freed like a filled
    // one.
    QZwFieldBindList* caps = l.capabilityBindList();
    EXPECT_EQ(0, caps->count);
    FieldBindList::freeBindList(caps);
}

TEST(SortFieldBindList, OrdersByUnsignedIdKeepingEqualIdsInOrder) {
    // The values 1 and 2 are tags that tell the two bindings with id 2 apart; they are not real
    // pointers and must not be followed.
    QZwFieldBinding b[5] = {{9, nullptr}, {0x90000000u, nullptr}, {2, reinterpret_cast<QZwFieldValue*>(1)},
                            {2, reinterpret_cast<QZwFieldValue*>(2)}, {0, nullptr}};
    QZwFieldBindList l{5, b};
    _QZwSortFieldBindList(&l);
    EXPECT_EQ((std::vector<QZwFieldId>{0, 2, 2, 9, 0x90000000u}), idsOf(&l));
    // Sorting works in place on b. After id 0 comes the binding tagged 1, which stood before the
    // one tagged 2.
    EXPECT_EQ(reinterpret_cast<QZwFieldValue*>(1), b[1].field_val);
    // A null list and an empty one have to be accepted; getting past both calls is the check.
    _QZwSortFieldBindList(nullptr);
    QZwFieldBindList empty{0, nullptr};
    _QZwSortFieldBindList(&empty);
}

}  // namespace
