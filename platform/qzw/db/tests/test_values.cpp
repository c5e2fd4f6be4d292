// Fields and values: every type round-trips exactly, lists keep their order
// and null elements, enumerations translate both ways, and bad input gives an
// error code without changing anything.
#include <climits>
#include <cstring>
#include <functional>

#include "objdb_fixture.h"

using namespace objdb;

namespace {

// Which member counts depends on the row's type: text for qzwStringField, num for the other types.
// The unused one is filled with 0 or null in the table below.
struct Elem {
    int num;
    const char* text;   // string elements; null for a null element
};

// One row drives both sides of a round trip: callerValue builds the input from it and expectSame
// works out the expected result from the same row, so a new case needs only a new row.
struct RoundTrip {
    const char* what;
    int type;
    unsigned flags;
    // Without QZW_LIST_FIELD, elems[0] is read with no size check, so such a row must have at
    // least one element.
    std::vector<Elem> elems;   // one for a single value
};

// Builds the value a caller would, with its own malloc blocks.
QZwFieldValue* callerValue(const RoundTrip& rt) {
    // Zeroed memory matters here: the single-value branch does not set is_list and relies on it
    // being 0.
    auto* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    v->field_type = rt.type;
    // The lambda is generic because it fills either the value's own un or the un of a list entry;
    // both offer string_val and int_val.
    auto put = [&](auto& un, const Elem& e) {
        // Each string gets a block of its own, since the test later has the value freed field by
        // field and a literal must not reach free(). A null element stays null instead of turning
        // into empty text.
        if (rt.type == qzwStringField) un.string_val = e.text ? strdup(e.text) : nullptr;
        else un.int_val = e.num;
    };
    // A list takes separate blocks for the value, the list header, the entry array and each
    // string. That is the layout a caller would build, unlike the single block the library
    // returns.
    if (rt.flags & QZW_LIST_FIELD) {
        v->is_list = 1;
        v->un.list_val = static_cast<QZwListFieldValue*>(calloc(1, sizeof(QZwListFieldValue)));
        v->un.list_val->count = static_cast<int>(rt.elems.size());
        v->un.list_val->list = static_cast<QZwListFieldEntry*>(calloc(rt.elems.size(), sizeof(QZwListFieldEntry)));
        for (size_t i = 0; i < rt.elems.size(); ++i) {
            put(v->un.list_val->list[i].un, rt.elems[i]);
            // The flag alternates 0, 1, 0, 1 along the list, so a lost or shifted flag shows up.
            // expectSame computes the same i % 2, and the two must change together.
            v->un.list_val->list[i].selected = static_cast<int>(i % 2);
        }
    } else {
        put(v->un, rt.elems[0]);
    }
    return v;
}

// Compares a value read from the library, or a copy of one, with the row it was written from. The
// checks for null and for the element count come before the accesses that depend on them.
void expectSame(const RoundTrip& rt, const QZwFieldValue* got) {
    ASSERT_NE(got, nullptr) << rt.what << ": " << QZwErrorMsg(QZwError());
    EXPECT_EQ(got->field_type, rt.type);
    // Booleans come back normalised: any non-zero number is expected as 1, so the row written as 5
    // must read as 1. Integers and enumeration values must come back unchanged.
    auto check = [&](const auto& un, const Elem& e, size_t i) {
        if (rt.type == qzwStringField) EXPECT_EQ(str(un.string_val), str(e.text)) << rt.what << " #" << i;
        else if (rt.type == qzwBooleanField) EXPECT_EQ(un.int_val, e.num ? 1 : 0) << rt.what << " #" << i;
        else EXPECT_EQ(un.int_val, e.num) << rt.what << " #" << i;
    };
    if (rt.flags & QZW_LIST_FIELD) {
        ASSERT_EQ(got->is_list, 1);
        ASSERT_NE(got->un.list_val, nullptr);
        // Equal counts are required before the loop, because its index runs over rt.elems and is
        // used on the returned list too.
        ASSERT_EQ(got->un.list_val->count, static_cast<int>(rt.elems.size())) << rt.what;
        for (size_t i = 0; i < rt.elems.size(); ++i) {
            check(got->un.list_val->list[i].un, rt.elems[i], i);
            EXPECT_EQ(got->un.list_val->list[i].selected, static_cast<int>(i % 2)) << rt.what;
        }
    } else {
        EXPECT_EQ(got->is_list, 0);
        check(got->un, rt.elems[0], 0);
    }
}

// The text list is unsorted, repeats "b" and has its null in the middle, so sorting, merging
// duplicates or dropping nulls would each fail. Enumeration rows may use 0 to 2 only, as the test
// defines three names.
const std::vector<RoundTrip> kRoundTrips = {
    {"integer", qzwIntField, 0, {{42, nullptr}}},
    {"negative integer", qzwIntField, 0, {{-7, nullptr}}},
    {"smallest integer", qzwIntField, 0, {{INT_MIN, nullptr}}},
    {"largest integer", qzwIntField, 0, {{INT_MAX, nullptr}}},
    {"true", qzwBooleanField, 0, {{1, nullptr}}},
    {"false", qzwBooleanField, 0, {{0, nullptr}}},
    {"true written as 5", qzwBooleanField, 0, {{5, nullptr}}},
    {"text", qzwStringField, 0, {{0, "up"}}},
    {"empty text", qzwStringField, 0, {{0, ""}}},
    {"text that looks like SQL", qzwStringField, 0, {{0, "x'); DROP TABLE vals; --"}}},
    {"multibyte text", qzwStringField, 0, {{0, "M\xc3\xbcnchen \xe2\x86\x92 Z\xc3\xbcrich"}}},
    {"enumeration", qzwEnumField, 0, {{2, nullptr}}},
    {"integer list", qzwIntField, QZW_LIST_FIELD, {{4, nullptr}, {5, nullptr}, {-6, nullptr}}},
    {"text list with a null element", qzwStringField, QZW_LIST_FIELD, {{0, "b"}, {0, nullptr}, {0, "a"}, {0, "b"}}},
    {"Boolean list", qzwBooleanField, QZW_LIST_FIELD, {{1, nullptr}, {0, nullptr}, {1, nullptr}}},
    {"enumeration list", qzwEnumField, QZW_LIST_FIELD, {{2, nullptr}, {0, nullptr}}},
};

}  // namespace

// Every row is written to one object, read back, released in one of two ways and copied. Each row
// has a field of its own, because a field's type and flags are fixed when it is created.
TEST_F(ObjDb, EveryTypeRoundTripsAndFreesEitherWay) {
    QZwObjectId obj = object("node1");
    int n = 0;
    for (const RoundTrip& rt : kRoundTrips) {
        SCOPED_TRACE(rt.what);
        std::string name = "field " + std::to_string(n++);
        QZwFieldId fid = field(name.c_str(), rt.type, rt.flags);
        // The names must be there before the value is written, since a value with no name is
        // refused with QZW_ERR_NO_SUCH_ENUM. The largest value in the table, 2, is "two".
        if (rt.type == qzwEnumField) {
            const char* names[] = {"zero", "one", "two"};
            // The cast only fits the char** member; the names are string literals and must not be
            // written through this struct.
            QZwEnumConstants ec{3, const_cast<char**>(names)};
            ASSERT_EQ(QZwDbSetEnumConstants(fid, &ec), 0);
        }
        // This value is freed before anything is read back, so the comparison below cannot lean on
        // the caller's own memory.
        QZwFieldValue* mine = callerValue(rt);
        ASSERT_EQ(QZwDbSetFieldValue(obj, fid, mine), 0) << QZwErrorMsg(QZwError());
        QZwDbFreeFieldValue(mine);   // a caller's own blocks, freed field by field

        Value got(QZwDbGetFieldValue(obj, fid));
        expectSame(rt, got.get());
        // The library's value is one block: plain free() releases all of it.
        free(QZwDbGetFieldValue(obj, fid));

        // A copy is a value of its own that outlives the original.
        Value copy(_QZwDbCopyFieldValue(got.get()));
        got.reset();
        expectSame(rt, copy.get());
    }
}

TEST_F(ObjDb, TypedCallsReadWhatTheyWrite) {
    QZwObjectId obj = object("node1");
    // The creation order counts: the list of ids checked further down expects sel, i, b, s, e, so
    // these four fields must be made in that order.
    QZwFieldId i = field("TopM Node ID", qzwIntField);
    QZwFieldId b = field("isNode", qzwBooleanField, QZW_CAPABILITY_FIELD);
    QZwFieldId s = field("SNMP sysDescr", qzwStringField);
    QZwFieldId e = field("IP Status", qzwEnumField);
    // An enumeration value is the position of its name, counted from 0: "Normal" is 2 and
    // "Marginal" is 3.
    const char* names[] = {"Unset", "Unknown", "Normal", "Marginal"};
    QZwEnumConstants ec{4, const_cast<char**>(names)};
    ASSERT_EQ(QZwDbSetEnumConstants(e, &ec), 0);

    ASSERT_EQ(QZwDbSetFieldIntegerValue(obj, i, 1234), 0);
    ASSERT_EQ(QZwDbSetFieldBooleanValue(obj, b, 1), 0);
    ASSERT_EQ(QZwDbSetFieldStringValue(obj, s, "Linux router"), 0);
    // Written by name and read back both ways: as the number 2 and as "Normal". The write by value
    // further down goes the other way, from 3 to "Marginal".
    ASSERT_EQ(QZwDbSetFieldEnumByName(obj, e, "Normal"), 0);
    EXPECT_EQ(QZwDbGetFieldIntegerValue(obj, i), 1234);
    EXPECT_EQ(QZwDbGetFieldBooleanValue(obj, b), 1);
    // The Text temporary lives until the end of the whole statement, so the pointer from get() is
    // still valid while str reads it.
    EXPECT_EQ(str(Text(QZwDbGetFieldStringValue(obj, s)).get()), "Linux router");
    EXPECT_EQ(QZwDbGetFieldEnumByValue(obj, e), 2);
    EXPECT_EQ(str(Text(QZwDbGetFieldEnumByName(obj, e)).get()), "Normal");
    ASSERT_EQ(QZwDbSetFieldEnumByValue(obj, e, 3), 0);
    EXPECT_EQ(str(Text(QZwDbGetFieldEnumByName(obj, e)).get()), "Marginal");

    // All values of the object, by field id; only the capability field.
    Binds all(QZwDbGetFieldValues(obj));
    ASSERT_TRUE(all);
    std::vector<QZwFieldId> ids;
    for (int k = 0; k < all->count; ++k) ids.push_back(all->fields[k].field_id);
    // No call here sets sel; the object has that value from being created with a selection name.
    EXPECT_EQ(ids, (std::vector<QZwFieldId>{sel, i, b, s, e}));
    Binds caps(QZwDbGetCapabilityFieldValues(obj));
    ASSERT_TRUE(caps);
    ASSERT_EQ(caps->count, 1);
    EXPECT_EQ(caps->fields[0].field_id, b);
    Binds namesOnly(QZwDbGetNameFieldValues(obj));
    ASSERT_TRUE(namesOnly);
    ASSERT_EQ(namesOnly->count, 1);
    EXPECT_EQ(str(namesOnly->fields[0].field_val->un.string_val), "node1");

    // Unsetting: reads give "no value" with each call's own absent result.
    QZwFieldId both[] = {i, b};
    // Only the integer and Boolean fields go into the list call; the text field is left for the
    // single-field call below, so both ways of unsetting are covered.
    QZwFieldIdList unset{2, both};
    // The two calls report success differently: the list call returns 1 here, the single-field
    // call 0.
    ASSERT_EQ(QZwDbUnsetFieldValues(obj, &unset), 1);
    // The result alone cannot show absence, because -1 is also a valid integer and 0 a valid
    // false. The error code tells a missing value from a stored one, so a caller has to look at
    // it.
    EXPECT_EQ(QZwDbGetFieldIntegerValue(obj, i), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_VALUE);
    EXPECT_EQ(QZwDbGetFieldBooleanValue(obj, b), 0);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_VALUE);
    ASSERT_EQ(QZwDbUnsetFieldValue(obj, s), 0);
    EXPECT_EQ(QZwDbGetFieldStringValue(obj, s), nullptr);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_VALUE);
    EXPECT_EQ(QZwDbGetFieldValue(obj, s), nullptr);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_VALUE);
}

// The same field is written with three entries, then one, then none. Each write replaces the whole
// list instead of merging with what was stored.
TEST_F(ObjDb, ListFieldsReplaceWholeAndAnEmptyListUnsets) {
    QZwObjectId obj = object("node1");
    QZwFieldId l = field("TopM Interface List", qzwStringField, QZW_LIST_FIELD);
    std::vector<QZwListFieldEntry> entries(3);
    const char* texts[] = {"if0", "if1", "if2"};
    for (int k = 0; k < 3; ++k) entries[k].un.string_val = const_cast<char*>(texts[k]);
    // v points to lv and lv to entries, so changing lv.count is enough to change what the next
    // write sends. All of it is the test's own memory and must not go to QZwDbFreeFieldValue.
    QZwListFieldValue lv{3, entries.data()};
    QZwFieldValue v{};
    v.is_list = 1;
    v.field_type = qzwStringField;
    v.un.list_val = &lv;
    ASSERT_EQ(QZwDbSetFieldValue(obj, l, &v), 0);
    // The array still holds three entries, but only the first, "if0", is now within the count.
    lv.count = 1;
    ASSERT_EQ(QZwDbSetFieldValue(obj, l, &v), 0);
    Value got(QZwDbGetFieldValue(obj, l));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->un.list_val->count, 1);   // not the three of before
    // A count of zero is accepted and leaves the field without a value, so reading gives null and
    // not an empty list. A negative count, by contrast, is refused as a bad argument.
    lv.count = 0;
    ASSERT_EQ(QZwDbSetFieldValue(obj, l, &v), 0);
    EXPECT_EQ(QZwDbGetFieldValue(obj, l), nullptr);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_VALUE);
}

TEST_F(ObjDb, EnumerationsByNameAndValue) {
    QZwFieldId e = field("vendor", qzwEnumField);
    const char* first[] = {"Unset", "Acme", "Globex"};
    QZwEnumConstants ec{3, const_cast<char**>(first)};
    ASSERT_EQ(QZwDbSetEnumConstants(e, &ec), 0);
    // Appending adds only what is missing, after what is there.
    const char* more[] = {"Globex", "Initech"};
    // "Globex" already has the value 2 and keeps it; only "Initech" is new and gets 3. The result
    // is four names, not five, and values already stored keep their meaning.
    QZwEnumConstants add{2, const_cast<char**>(more)};
    ASSERT_EQ(QZwDbAppendEnumConstants(e, &add), 0);

    const std::vector<std::string> expected = {"Unset", "Acme", "Globex", "Initech"};
    Names names(QZwDbGetEnumConstants(e));
    ASSERT_TRUE(names);
    ASSERT_EQ(names->count, 4);
    // The position in the list, the lookup by name and the lookup by value must agree for each
    // name, for example 3 and "Initech".
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(names->names[v], expected[v]);
        EXPECT_EQ(QZwDbGetEnumValue(e, expected[v].c_str()), v);
        EXPECT_EQ(str(Text(QZwDbGetEnumName(e, v)).get()), expected[v]);
    }
    EXPECT_EQ(QZwDbGetEnumValue(e, "Hooli"), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_ENUM);
    EXPECT_EQ(QZwDbGetEnumName(e, 4), nullptr);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_ENUM);

    // A name given twice would make the name-to-value lookup ambiguous.
    const char* twice[] = {"A", "B", "A"};
    QZwEnumConstants dup{3, const_cast<char**>(twice)};
    // Replacing the names refuses a duplicate outright, whereas appending skips a name that is
    // already there. The count of four below shows that the refused call left the old names in
    // place.
    EXPECT_EQ(QZwDbSetEnumConstants(e, &dup), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_BAD_ARGUMENT);
    EXPECT_EQ(Names(QZwDbGetEnumConstants(e))->count, 4);
}

// Both objects hold the same value, so the search after the deletion shows that a is gone from the
// results while b is untouched.
TEST_F(ObjDb, DeletingAnObjectRemovesItsValues) {
    QZwFieldId flag = field("isNode", qzwBooleanField);
    QZwObjectId a = object("a"), b = object("b");
    ASSERT_EQ(QZwDbSetFieldBooleanValue(a, flag, 1), 0);
    ASSERT_EQ(QZwDbSetFieldBooleanValue(b, flag, 1), 0);
    ASSERT_EQ(QZwDbDeleteObject(a), 0);

    QZwFieldValue t = scalarValue(qzwBooleanField, 1);
    // The binding holds only a pointer to t, so t has to live until the search has returned.
    QZwFieldBinding isNode{flag, &t};
    EXPECT_EQ(idsOf(Ids(QZwDbListObjectsByFieldValue(&isNode)).get()), std::vector<QZwObjectId>{b});
    EXPECT_EQ(QZwDbSelectionNameToObjectId("a"), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_OBJECT);
    EXPECT_EQ(QZwDbDoesObjectExist(a), 0);
    // Its name is free again; the new object has a new id and no old values.
    QZwObjectId again = object("a");
    // The id is not handed out again at once, so an id kept from before the deletion does not lead
    // to the new object of the same name.
    EXPECT_NE(again, a);
    EXPECT_EQ(QZwDbGetFieldBooleanValue(again, flag), 0);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_VALUE);

    IdList both({a, b});
    // The answer has one entry for each id asked for, in the order given. The deleted object is
    // not left out and does not fail the call: its entry has a null field_value, so callers must
    // check for that.
    ByObjects values(QZwDbGetFieldValuesByObjects(both.get(), flag));
    ASSERT_TRUE(values);
    ASSERT_EQ(values->count, 2);
    EXPECT_EQ(values->objects[0].object_id, a);
    EXPECT_EQ(values->objects[0].field_value, nullptr);
    ASSERT_NE(values->objects[1].field_value, nullptr);
    EXPECT_EQ(values->objects[1].field_value->un.bool_val, 1);

    // Deleting an object a second time is an error, not a silent success.
    EXPECT_EQ(QZwDbDeleteObject(a), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_OBJECT);
}

TEST_F(ObjDb, DeletingAFieldRemovesItsValuesEverywhere) {
    QZwFieldId f = field("SNMP sysContact", qzwStringField);
    QZwObjectId a = object("a");
    ASSERT_EQ(QZwDbSetFieldStringValue(a, f, "ops"), 0);
    ASSERT_EQ(QZwDbDeleteField(f), 0);
    EXPECT_EQ(QZwDbFieldNameToFieldId("SNMP sysContact"), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_FIELD);
    // Deleting the field takes its value away from the object but leaves the object and its other
    // values alone.
    Binds rest(QZwDbGetFieldValues(a));
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->count, 1);   // the selection name only
    // A field made later under the same name starts empty.
    QZwFieldId g = field("SNMP sysContact", qzwStringField);
    EXPECT_EQ(QZwDbGetFieldStringValue(a, g), nullptr);
}

TEST_F(ObjDb, FieldDefinitionsAndLists) {
    QZwFieldId cap = field("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
    QZwFieldId gen = field("SNMP sysLocation", qzwStringField, QZW_GENERAL_FIELD);
    // Creating again with the same definition is harmless and gives the id.
    EXPECT_EQ(QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD), cap);
    // Ids the library picks itself start at QZW_FIRST_DYNAMIC_FIELD_ID. Callers who choose an id
    // must stay out of that range, which the bad-input table below checks.
    EXPECT_GE(cap, static_cast<QZwFieldId>(QZW_FIRST_DYNAMIC_FIELD_ID));

    // The deleter is the free call that belongs to this type, so the block is released even if an
    // assertion ends the test early.
    std::unique_ptr<QZwFieldInfo, Freer<QZwFieldInfo, QZwDbFreeFieldInfo>> info(QZwDbGetFieldInfo(gen));
    ASSERT_TRUE(info);
    EXPECT_EQ(str(info->field_name), "SNMP sysLocation");
    EXPECT_EQ(info->field_type, qzwStringField);
    EXPECT_EQ(info->field_flags, static_cast<unsigned>(QZW_GENERAL_FIELD));
    EXPECT_EQ(str(Text(QZwDbFieldIdToFieldName(cap)).get()), "isRouter");

    // The names are copied into strings because the list is freed when the lambda returns. A null
    // list gives an empty vector, so a failed call shows up as a mismatch.
    auto listed = [](unsigned flags) {
        std::unique_ptr<QZwFieldList, Freer<QZwFieldList, QZwDbFreeFieldList>> l(QZwDbListFields(flags));
        std::vector<std::string> names;
        for (int k = 0; l && k < l->count; ++k) names.push_back(l->field_list[k].field_name);
        return names;
    };
    // Flags of 0 mean no filter and list every field. Otherwise one matching flag is enough:
    // isRouter has only the capability flag and SNMP sysLocation only the general one, yet asking
    // for both flags lists both fields.
    EXPECT_EQ(listed(0), (std::vector<std::string>{"Selection Name", "isRouter", "SNMP sysLocation"}));
    EXPECT_EQ(listed(QZW_CAPABILITY_FIELD | QZW_GENERAL_FIELD),
              (std::vector<std::string>{"isRouter", "SNMP sysLocation"}));
    EXPECT_EQ(listed(QZW_NAME_FIELD), (std::vector<std::string>{"Selection Name"}));
}

// Every bad request fails with its code and never crashes or changes data.
TEST_F(ObjDb, BadInputGivesErrorCodes) {
    QZwObjectId obj = object("node1");
    QZwFieldId i = field("count", qzwIntField);
    QZwFieldId s = field("text", qzwStringField);
    QZwFieldId l = field("list", qzwIntField, QZW_LIST_FIELD);
    QZwFieldId e = field("state", qzwEnumField);
    const char* names[] = {"off", "on"};
    QZwEnumConstants ec{2, const_cast<char**>(names)};
    ASSERT_EQ(QZwDbSetEnumConstants(e, &ec), 0);
    // This 7 is read again after all the cases, to show that the refused writes to the field left
    // it alone.
    ASSERT_EQ(QZwDbSetFieldIntegerValue(obj, i, 7), 0);
    // These two lengths sit on either side of the limit: one byte over must be refused, and
    // exactly QZW_MAX_STRING_VALUE bytes must be stored whole.
    const std::string tooLong(QZW_MAX_STRING_VALUE + 1, 'x');
    const std::string longest(QZW_MAX_STRING_VALUE, 'x');
    // The entry pointer is null, so the count has to be refused before any entry is read. Type and
    // is_list do fit the field, which leaves the count as the reason for the refusal.
    QZwListFieldValue badList{-1, nullptr};
    QZwFieldValue listValue{};
    listValue.is_list = 1;
    listValue.field_type = qzwIntField;
    listValue.un.list_val = &badList;
    // The type is right for the list field; only the shape, a single value, is wrong.
    QZwFieldValue scalarOnList = scalarValue(qzwIntField, 3);

    // The calls signal failure in different ways, by -1, 0 or null, so each row makes its own
    // comparison and the loop needs to know only true or false.
    struct Case {
        const char* what;
        std::function<bool()> failed;   // the call's own failure result
        int code;
    };
    // The lambdas capture by reference and run only in the loop below, so the locals they use must
    // outlive it. Rows depend on the set-up above: "state" has two names, so 2 is the first value
    // past them, and "count" is already an integer field, so making it a text field is a
    // redefinition.
    const std::vector<Case> cases = {
        {"text into an integer field", [&] { return QZwDbSetFieldStringValue(obj, i, "7") == -1; }, QZW_ERR_WRONG_TYPE},
        {"integer into a text field", [&] { return QZwDbSetFieldIntegerValue(obj, s, 7) == -1; }, QZW_ERR_WRONG_TYPE},
        {"single value into a list field", [&] { return QZwDbSetFieldValue(obj, l, &scalarOnList) == -1; }, QZW_ERR_WRONG_TYPE},
        {"text read of an integer", [&] { return QZwDbGetFieldStringValue(obj, i) == nullptr; }, QZW_ERR_WRONG_TYPE},
        {"Boolean read of an integer", [&] { return QZwDbGetFieldBooleanValue(obj, i) == 0; }, QZW_ERR_WRONG_TYPE},
        {"unknown field", [&] { return QZwDbGetFieldIntegerValue(obj, 999999) == -1; }, QZW_ERR_NO_SUCH_FIELD},
        {"unknown object", [&] { return QZwDbGetFieldIntegerValue(424242, i) == -1; }, QZW_ERR_NO_SUCH_OBJECT},
        {"write to unknown object", [&] { return QZwDbSetFieldIntegerValue(424242, i, 1) == -1; }, QZW_ERR_NO_SUCH_OBJECT},
        {"over-long text", [&] { return QZwDbSetFieldStringValue(obj, s, tooLong.c_str()) == -1; }, QZW_ERR_TOO_LONG},
        {"over-long selection name", [&] { return QZwDbCreateObjectBySelectionName(tooLong.c_str()) == 0; }, QZW_ERR_TOO_LONG},
        {"over-long field name", [&] { return QZwDbCreateField(tooLong.c_str(), qzwIntField, 0) == 0; }, QZW_ERR_TOO_LONG},
        {"null text", [&] { return QZwDbSetFieldStringValue(obj, s, nullptr) == -1; }, QZW_ERR_BAD_ARGUMENT},
        {"null value", [&] { return QZwDbSetFieldValue(obj, i, nullptr) == -1; }, QZW_ERR_BAD_ARGUMENT},
        {"negative list count", [&] { return QZwDbSetFieldValue(obj, l, &listValue) == -1; }, QZW_ERR_BAD_ARGUMENT},
        {"empty selection name", [&] { return QZwDbCreateObjectBySelectionName("") == 0; }, QZW_ERR_BAD_ARGUMENT},
        {"enumeration value past the names", [&] { return QZwDbSetFieldEnumByValue(obj, e, 2) == -1; }, QZW_ERR_NO_SUCH_ENUM},
        {"negative enumeration value", [&] { return QZwDbSetFieldEnumByValue(obj, e, -1) == -1; }, QZW_ERR_NO_SUCH_ENUM},
        {"unknown enumeration name", [&] { return QZwDbSetFieldEnumByName(obj, e, "dim") == -1; }, QZW_ERR_NO_SUCH_ENUM},
        {"enumeration names of a text field", [&] { return QZwDbGetEnumConstants(s) == nullptr; }, QZW_ERR_WRONG_TYPE},
        {"field type 9", [&] { return QZwDbCreateField("odd", 9, 0) == 0; }, QZW_ERR_BAD_ARGUMENT},
        {"unknown flag bits", [&] { return QZwDbCreateField("odd", qzwIntField, 0x40) == 0; }, QZW_ERR_BAD_ARGUMENT},
        {"integer name field", [&] { return QZwDbCreateField("odd", qzwIntField, QZW_NAME_FIELD) == 0; }, QZW_ERR_BAD_ARGUMENT},
        {"field redefined", [&] { return QZwDbCreateField("count", qzwStringField, 0) == 0; }, QZW_ERR_FIELD_EXISTS},
        {"chosen id among the dynamic ones", [&] { return QZwDbCreateFieldWithId(QZW_FIRST_DYNAMIC_FIELD_ID + 5, "odd", qzwIntField, 0) == 0; }, QZW_ERR_BAD_ARGUMENT},
        {"name lookup in an integer field", [&] { return QZwDbNameToObjectId(i, "7") == 0; }, QZW_ERR_WRONG_TYPE},
        {"null id list", [&] { return QZwDbGetFieldValuesByObjects(nullptr, i) == nullptr; }, QZW_ERR_BAD_ARGUMENT},
        {"invalid pattern", [&] { IdList one({obj}); return _QZwDbGetStringFieldMatches(0, one.get(), s, "(") == nullptr; }, QZW_ERR_BAD_ARGUMENT},
        {"read of a snapshot never taken", [&] { return _QZwDbGetFieldValue(77, obj, i) == nullptr; }, QZW_ERR_NO_SUCH_SNAPSHOT},
        {"removing the live database", [&] { return QZwDbDeleteDatabase(0) == -1; }, QZW_ERR_BAD_ARGUMENT},
        {"database name with a path", [&] { return QZwDbMakeDbDir("../etc") == -1; }, QZW_ERR_BAD_ARGUMENT},
        {"database name with a slash", [&] { return _QZwDbBuildDbPath("a/b", "topo") == nullptr; }, QZW_ERR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        // Clearing the code first keeps an error left by the previous row from passing for this
        // one; neighbouring rows often expect the same code.
        _QZwError = 0;
        // The call under test runs here, so this line has to come before the one that reads its
        // error code.
        EXPECT_TRUE(c.failed()) << c.what;
        EXPECT_EQ(QZwError(), c.code) << c.what << ": " << QZwErrorMsg(QZwError());
    }
    // Nothing above changed the stored values; the longest text still fits.
    EXPECT_EQ(QZwDbGetFieldIntegerValue(obj, i), 7);
    // The text and enumeration fields were not set before the cases ran, so a value here would
    // mean that a refused write had stored something.
    EXPECT_EQ(QZwDbGetFieldValue(obj, s), nullptr);
    EXPECT_EQ(QZwDbGetFieldValue(obj, e), nullptr);
    ASSERT_EQ(QZwDbSetFieldStringValue(obj, s, longest.c_str()), 0);
    EXPECT_EQ(str(Text(QZwDbGetFieldStringValue(obj, s)).get()), longest);
    // Only the first object exists, so the refused creations, with an over-long and an empty name,
    // left nothing behind.
    EXPECT_EQ(allObjects(), std::vector<QZwObjectId>{obj});
}

// This is a plain TEST because it needs the state before any set-up: no default database and no
// successful QZwDbInit. The steps build on each other, from not initialized through unreachable
// and open to closed again.
TEST(ObjDbSetUp, InitFailsWithoutADatabaseAndCallsNeedInit) {
    EXPECT_EQ(QZwDbFieldNameToFieldId("Selection Name"), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_NOT_INITIALIZED);
    // The error changes from not initialized to unreachable: the call was made in the right order,
    // but there is no database to open.
    EXPECT_LT(QZwDbInit(), 0);
    EXPECT_EQ(QZwError(), QZW_ERR_UNREACHABLE);
    // Init must not have made the database as a side effect.
    EXPECT_LT(QZwDbInit(), 0);
    // The path can be worked out while no database exists or is open. A null database name stands
    // for "default", which is also what the next call creates.
    EXPECT_EQ(std::string(_QZwDbBuildDbPath(nullptr, "topo")), "/usr/QZ/databases/default/topo");
    ASSERT_EQ(QZwDbMakeDbDir(nullptr), 0);
    ASSERT_EQ(QZwDbInit(), 0);
    EXPECT_EQ(QZwDbInit(), 0);   // again while open
    QZwDone();
    // After QZwDone, calls fail just as they did before the first QZwDbInit; this one returns 0 in
    // place of an object id.
    EXPECT_EQ(QZwDbCreateObject(nullptr), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_NOT_INITIALIZED);
}
