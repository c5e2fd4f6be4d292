// The model's allocation and string helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "model/Helpers.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"
#include "qzwmaprecords.h"

namespace {

TEST(Helpers, CopiesAndAssignments) {
    EXPECT_EQ(nullptr, copyString(nullptr));
    char* c = copyString("abc");
    EXPECT_STREQ("abc", c);
    deleteString(c);
    deleteString(nullptr);
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {{"x", "x"}, {"", nullptr}, {nullptr, nullptr}};
    for (const Case& t : cases) {
        char* out = reinterpret_cast<char*>(1);
        EXPECT_EQ(0, assignCopy(&out, t.text));
        if (t.want) {
            EXPECT_STREQ(t.want, out);
        } else {
            EXPECT_EQ(nullptr, out);
        }
        deleteString(out);
    }
}

TEST(Helpers, ArgumentVectorsAreDeepCopiesEndingWithNull) {
    char a[] = "qzw", b[] = "-map";
    char* argv[] = {a, b};
    int n = 0;
    char** copy = nullptr;
    copyArgs(2, argv, &n, &copy);
    EXPECT_EQ(2, n);
    EXPECT_STREQ("-map", copy[1]);
    EXPECT_NE(b, copy[1]);
    EXPECT_EQ(nullptr, copy[2]);
    freeArgs(n, copy);
}

TEST(Helpers, ObjectIdListsAreTheLibrarysToFree) {
    QZwObjectIdList* none = allocObjectIdList(0);
    EXPECT_EQ(0, none->count);
    EXPECT_EQ(nullptr, none->object_ids);
    QZwDbFreeObjectIdList(none);
    QZwObjectIdList* l = allocObjectIdList(3);
    l->object_ids[l->count++] = 7;
    l->object_ids[l->count++] = 0xffffffffu;
    EXPECT_EQ(1, objectIdListContains(l, 7));
    EXPECT_EQ(1, objectIdListContains(l, 0xffffffffu));
    EXPECT_EQ(0, objectIdListContains(l, 0));   // room for three, two counted
    EXPECT_EQ(0, objectIdListContains(nullptr, 7));
    QZwDbFreeObjectIdList(l);   // malloc'ed: the library's free call releases it
    EXPECT_TRUE(qzfake::callsTo("outOfMemory").empty());
}

// Field values as the library hands them out: one malloc block per pointer.
QZwFieldBindList* oneStringValue(QZwFieldId id, const char* text) {
    auto* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    v->field_type = qzwStringField;
    v->un.string_val = strdup(text);
    auto* l = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    l->fields = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
    l->count = 1;
    l->fields[0] = {id, v};
    return l;
}

TEST(Helpers, ObjectListsAreEmptyWithRoomAndTheLibrarysToFree) {
    for (int n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        QZwObjectList* l = allocObjectList(n);
        ASSERT_NE(nullptr, l);
        EXPECT_EQ(0, l->count);
        if (n == 0) {
            EXPECT_EQ(nullptr, l->objects);
        } else {
            ASSERT_NE(nullptr, l->objects);
        }
        // Every room starts cleared, so an entry filled only in part frees
        // cleanly; entries own their field values.
        for (int i = 0; i < n; ++i) {
            QZwObjectInfo& e = l->objects[l->count++];
            EXPECT_EQ(0u, e.object_id);
            EXPECT_EQ(nullptr, e.field_values);
            e.object_id = 100 + i;
            if (i % 2 == 0) e.field_values = oneStringValue(1, "router");
        }
        QZwFreeObjectList(l);   // malloc'ed: leaves nothing for the leak check
    }
    QZwFreeObjectList(nullptr);
    EXPECT_TRUE(qzfake::callsTo("outOfMemory").empty());
}

}  // namespace
