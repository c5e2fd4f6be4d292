// The tools' shared helpers over a real object database: value texts of
// every type, list reading, marked id lists, line positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbtools_values.h"
#include "qztest.h"
#include "qzwdb.h"
#include "zrdbdevelopmentfunctions.h"
#include "zrdbrecords.h"

namespace {

// Allocated with calloc because the tests hand the list to QZwDbFreeObjectIdList. The spare entry
// avoids a request for zero bytes, which may return null, so an empty list still has an array.
QZwObjectIdList* makeList(std::vector<QZwObjectId> ids) {
    auto* l = static_cast<QZwObjectIdList*>(calloc(1, sizeof(QZwObjectIdList)));
    l->count = static_cast<int>(ids.size());
    l->object_ids = static_cast<QZwObjectId*>(calloc(ids.size() + 1, sizeof(QZwObjectId)));
    for (size_t i = 0; i < ids.size(); ++i) l->object_ids[i] = ids[i];
    return l;
}

// Copies the entries so that whole lists can be compared with EXPECT_EQ; a null list reads as an
// empty one.
std::vector<QZwObjectId> ids(const QZwObjectIdList* l) {
    return l ? std::vector<QZwObjectId>(l->object_ids, l->object_ids + l->count) : std::vector<QZwObjectId>{};
}

// The mark that takes the place of a removed id. Lists keep their length, so expected results
// contain X as an ordinary entry.
const QZwObjectId X = EXCLUDED_ID;

// Gives each test an open database with one field for each type and list form and two objects,
// alpha and beta. Tests set values mostly on alpha, so that beta can show what a missing value
// reads like. An ASSERT failing in SetUp keeps the test body from running.
class DevFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        ASSERT_EQ(0, InitObjectDatabase());
        ASSERT_NE(0u, QZwDbCreateFieldWithId(QZW_SELECTION_NAME_FIELD_ID, "Selection Name", qzwStringField,
                                             QZW_NAME_FIELD | QZW_LOCATE_FIELD | QZW_GENERAL_FIELD));
        intF_ = QZwDbCreateField("ifcount", qzwIntField, 0);
        boolF_ = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        strF_ = QZwDbCreateField("Description", qzwStringField, 0);
        enumF_ = QZwDbCreateField("Status", qzwEnumField, 0);
        intList_ = QZwDbCreateField("Ports", qzwIntField, QZW_LIST_FIELD);
        strList_ = QZwDbCreateField("Aliases", qzwStringField, QZW_LIST_FIELD);
        globalList_ = QZwDbCreateField("Tags", qzwStringField, QZW_LIST_FIELD | QZW_GENERAL_FIELD);
        // Writable arrays, since the names are passed as char* and a string literal does not
        // convert to that. The position is the value, so 1 reads as "normal".
        char n0[] = "unknown", n1[] = "normal";
        char* names[] = {n0, n1};
        QZwEnumConstants c = {2, names};
        ASSERT_EQ(0, QZwDbSetEnumConstants(enumF_, &c));
        a_ = QZwDbCreateObjectBySelectionName("alpha");
        b_ = QZwDbCreateObjectBySelectionName("beta");
        ASSERT_TRUE(a_ && b_);
    }
    void TearDown() override { QZwDone(); }
    // The value built by stringList is released here even when setting it fails, because EXPECT
    // lets the function go on.
    void setStrings(QZwObjectId o, QZwFieldId f, const std::vector<std::string>& elems) {
        QZwFieldValue* v = stringList(elems);
        EXPECT_EQ(0, QZwDbSetFieldValue(o, f, v)) << QZwErrorMsg(QZwError());
        QZwDbFreeFieldValue(v);
    }
    QZwFieldId intF_ = 0, boolF_ = 0, strF_ = 0, enumF_ = 0, intList_ = 0, strList_ = 0, globalList_ = 0;
    QZwObjectId a_ = 0, b_ = 0;
};

TEST_F(DevFunctions, ValueTextsOfEveryType) {
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(a_, intF_, 42));
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(b_, intF_, -1));
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(a_, boolF_, 1));
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(b_, boolF_, 0));
    ASSERT_EQ(0, QZwDbSetFieldStringValue(a_, strF_, "core, \"edge\""));
    ASSERT_EQ(0, QZwDbSetFieldEnumByValue(a_, enumF_, 1));
    QZwFieldValue iv = {};
    iv.is_list = 1;
    iv.field_type = qzwIntField;
    // The entries and the list value live on the stack, so this value must not be given to
    // QZwDbFreeFieldValue.
    QZwListFieldEntry e[3] = {};
    e[0].un.int_val = 161;
    e[1].un.int_val = -7;
    e[2].un.int_val = 0;
    QZwListFieldValue lv = {3, e};
    iv.un.list_val = &lv;
    ASSERT_EQ(0, QZwDbSetFieldValue(a_, intList_, &iv));
    setStrings(a_, strList_, {"a1", "a2"});
    setStrings(a_, globalList_, {"t1", "t2"});
    struct Case {
        QZwObjectId object;
        QZwFieldId field;
        const char* text;
    };
    const std::vector<Case> cases = {
        {a_, 0, nullptr},  // the object's own id, checked below
        {a_, intF_, "42"},
        {b_, intF_, "Null"},  // -1 reads like a missing value
        {a_, boolF_, "TRUE"},
        {b_, boolF_, "FALSE"},
        {a_, strF_, "core, \"edge\""},
        {b_, strF_, "Null"},
        {a_, enumF_, "normal"},
        {b_, enumF_, "Null"},
        {a_, intList_, "161\n-7\n0"},
        {b_, intList_, "Null"},
        {a_, strList_, "a1\na2"},
        {b_, strList_, "Null"},
        // The list flag with another flag is no list field: read as a single
        // string, which it is not, so nothing is found.
        {b_, globalList_, "Null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.field));
        const char* t = GetFieldValueText(c.object, c.field);
        ASSERT_NE(nullptr, t);
        // Field 0 asks for the object's id, which is known only at run time; its case carries null
        // and the text is built from c.object.
        EXPECT_EQ(c.text ? std::string(c.text) : std::to_string(c.object), t);
    }
    // An undefined field gives null here, whereas GetFieldType and GetFieldClass end the process
    // for the same id.
    EXPECT_EQ(nullptr, GetFieldValueText(a_, 4321));
}

TEST_F(DevFunctions, LongStringListsGrowTheBufferAndLoseNothing) {
    std::vector<std::string> elems;
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        // Forty entries of 300 letters and a number make about 12,000 characters. The changing
        // letter and the number let a lost, cut or swapped entry show up in the comparison.
        elems.push_back(std::string(300, static_cast<char>('a' + i % 26)) + std::to_string(i));
        expected += (i ? "\n" : "") + elems.back();
    }
    setStrings(a_, strList_, elems);
    EXPECT_EQ(expected, GetFieldValueText(a_, strList_));
    // A short answer straight after the long one must not carry any of the earlier text.
    EXPECT_EQ("Null", std::string(GetFieldValueText(b_, strList_)));
}

TEST_F(DevFunctions, TypesAndClasses) {
    struct Case {
        QZwFieldId field;
        int type;
        int cls;
    };
    // An enumeration belongs to the number class, and a list field that is also global to the text
    // class, not the list class. Field 0 has type -1, yet it counts as a number.
    for (const Case& c : std::vector<Case>{{0, -1, kNumberClass},
                                           {intF_, qzwIntField, kNumberClass},
                                           {boolF_, qzwBooleanField, kBooleanClass},
                                           {strF_, qzwStringField, kTextClass},
                                           {enumF_, qzwEnumField, kNumberClass},
                                           {intList_, qzwIntField, kListClass},
                                           {globalList_, qzwStringField, kTextClass}}) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(c.type, GetFieldType(c.field));
        EXPECT_EQ(c.cls, GetFieldClass(c.field));
    }
    // This value is passed in as a field id and comes back as its own type, with no field defined
    // for it.
    EXPECT_EQ(kCollectionFieldType, GetFieldType(static_cast<QZwFieldId>(kCollectionFieldType)));
}

// A field without a definition, a database or a daemon that is not there end
// the tool with their message; the missing services with status 1. Each
// child opens the database itself, as a tool does.
TEST(EndingTheTool, ByStatus) {
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    // A child returns 8 when it could not open the database and 9 when the call came back although
    // it should have ended the process, so neither can be mistaken for the expected 1.
    EXPECT_EQ(1, qztest::inChild([] {
                  if (InitObjectDatabase() != 0) return 8;
                  GetFieldType(4321);
                  return 9;
              }));
    EXPECT_EQ(1, qztest::inChild([] {
                  if (InitObjectDatabase() != 0) return 8;
                  GetFieldClass(4321);
                  return 9;
              }));
    EXPECT_EQ(1, qztest::inChild([] {
                  CheckObjectDatabase(-1);
                  return 9;
              }));
    // Here 9 is the good result: with status 0 the check has to return 1 and let the tool go on.
    EXPECT_EQ(9, qztest::inChild([] { return CheckObjectDatabase(0) == 1 ? 9 : 8; }));
    // No collection daemon runs in this namespace.
    EXPECT_EQ(1, qztest::inChild([] {
                  CheckCollectionDaemon();
                  return 9;
              }));
}

// Ids of the first list that the second lacks are replaced by X: {5, 1, 3} against {3, 4, 5} loses
// 1 and keeps 3 and 5. The length stays at three, and an X already present stays X even if the
// second list holds one too.
TEST(IdLists, IntersectMarksWhatTheSecondListLacks) {
    struct Case {
        std::vector<QZwObjectId> a, b, result;
    };
    const std::vector<Case> cases = {
        {{5, 1, 3}, {3, 4, 5}, {X, 3, 5}},
        {{5, 1, 3}, {}, {X, X, X}},
        {{}, {1}, {}},
        {{1, 2, 9}, {1}, {1, X, X}},
        {{X, 2, 4}, {X, 4}, {X, 4, X}},
    };
    for (const auto& c : cases) {
        QZwObjectIdList* a = makeList(c.a);
        QZwObjectIdList* b = makeList(c.b);
        IntersectIds(a, b);
        std::vector<QZwObjectId> got = ids(SortIdsAscending(a));
        std::vector<QZwObjectId> want = c.result;
        // The expected list is sorted as well, so the cases need not know where X falls among the
        // ids.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(want, got);
        QZwDbFreeObjectIdList(a);
        QZwDbFreeObjectIdList(b);
    }
    IntersectIds(nullptr, nullptr);
}

TEST(IdLists, ExcludeSharesAndMarksTheEntriesOfAll) {
    QZwObjectIdList* all = makeList({4, 2, 7, 1});
    QZwObjectIdList* m1 = makeList({7, 2});
    QZwObjectIdList* r1 = ExcludeIds(all, m1);
    // The result has a header of its own but uses the array of all, so a mark made through one is
    // seen through the other.
    EXPECT_EQ(all->object_ids, r1->object_ids);
    // The array is now in the order 1, 2, 4, 7, with the matching 2 and 7 marked in place.
    EXPECT_EQ((std::vector<QZwObjectId>{1, X, 4, X}), ids(all));
    EXPECT_EQ(2, CountMatched(r1));
    EXPECT_EQ(2, CountFailed(all));
    // Again on the marked list.
    QZwObjectIdList* m2 = makeList({1});
    QZwObjectIdList* r2 = ExcludeIds(all, m2);
    // CountMatched counts the entries still unmarked and CountFailed the marked ones. Removing 1
    // as well leaves only 4, so the counts move from 2 and 2 to 1 and 3.
    EXPECT_EQ(1, CountMatched(r2));
    EXPECT_EQ(3, CountFailed(all));
    QZwObjectIdList* empty = makeList({});
    QZwObjectIdList* r3 = ExcludeIds(all, empty);
    EXPECT_EQ(4, r3->count);
    EXPECT_EQ((std::vector<QZwObjectId>{X, X, X, 4}), ids(SortIdsDescending(all)));
    // Only the headers are freed here; the array they share goes with all on the next line, and
    // releasing r1 as a full list would free it twice.
    for (auto* r : {r1, r2, r3}) free(r);
    for (auto* l : {all, m1, m2, empty}) QZwDbFreeObjectIdList(l);
    EXPECT_EQ(0, CountMatched(nullptr));
    EXPECT_EQ(0, CountFailed(nullptr));
}

TEST(TextHelpers, PositionsSanitizingAndRecords) {
    EXPECT_EQ(7u, PositionAfterColon("SELECT:rest"));
    // Without the character sought, the position is the length of the text: 9 for "no colons", and
    // 4 for "abcd" below.
    EXPECT_EQ(9u, PositionAfterColon("no colons"));
    EXPECT_EQ(1u, PositionAfterColon(":"));
    EXPECT_EQ(2u, PositionOfChar("ab=c", '='));
    EXPECT_EQ(4u, PositionOfChar("abcd", '='));
    char text[] = "a\tb\nc\rd\"e'f,g";
    // Tab, newline, carriage return, both kinds of quote and the comma each become one dash, so
    // the length does not change.
    EXPECT_STREQ("a-b-c-d-e-f-g", SanitizeText(text));

    TextLine line;
    EXPECT_EQ(nullptr, line.GetText());
    EXPECT_EQ(0u, line.GetSize());
    ASSERT_TRUE(line.SetText("first"));
    ASSERT_TRUE(line.SetText("second line"));
    EXPECT_STREQ("second line", line.GetText());
    // The size includes the terminating null: 11 characters and 1. Setting a second text replaces
    // the first.
    EXPECT_EQ(12u, line.GetSize());

    FieldSpec item;
    item.SetVariable(std::string(400, 'v').c_str());
    item.SetFieldName("IP Hostname");
    item.SetFieldId(1001);
    item.SetThroughFieldId(1002);
    item.SetFieldType(3);
    // A text of 400 characters is cut to kMaxText instead of being refused.
    EXPECT_EQ(std::string(FieldSpec::kMaxText, 'v'), item.GetVariable());
    EXPECT_STREQ("IP Hostname", item.GetFieldName());
    EXPECT_EQ(1001u, item.GetFieldId());
    EXPECT_EQ(1002u, item.GetThroughFieldId());
    EXPECT_EQ(3, item.GetFieldType());
}

}  // namespace
