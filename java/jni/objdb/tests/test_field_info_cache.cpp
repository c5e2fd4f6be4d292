// The field-definition and enumeration caches over a real object database.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "field_info_cache.h"
#include "objdb_setup.h"

namespace {

// Each test gets its own database with an int field and an enumeration of three constants, next to
// the "Selection Name" field that is already there. The cache is left closed, so each test decides
// when it opens.
class FieldInfoCache : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase()) << QZwErrorMsg(QZwError());
        intField_ = QZwDbCreateField("count", qzwIntField, 0);
        enumField_ = QZwDbCreateField("state", qzwEnumField, QZW_GENERAL_FIELD);
        ASSERT_NE(0u, intField_);
        ASSERT_NE(0u, enumField_);
        ASSERT_TRUE(qztest::nameEnumValues(enumField_, {"Unknown", "Up", "Down"}));
    }
    // The cache is closed here even when a test has not opened it, so no definitions carry over
    // into the next test's database.
    void TearDown() override {
        CloseFieldInfoCache();
        QZwDone();
    }
    // Collects the list into a map keyed by field ID, so comparisons do not depend on the order of
    // the hash table. The names are copied before the list is freed.
    static std::map<QZwFieldId, std::string> listed() {
        std::map<QZwFieldId, std::string> out;
        QZwFieldList* list = GetFieldList();
        EXPECT_NE(nullptr, list);
        if (list == nullptr) return out;
        for (int i = 0; i < list->count; ++i) out[list->field_list[i].field_id] = list->field_list[i].field_name;
        QZwDbFreeFieldList(list);
        return out;
    }

    QZwFieldId intField_ = 0;
    QZwFieldId enumField_ = 0;
};

TEST_F(FieldInfoCache, LoadsEveryFieldOfTheDatabaseWhenItOpens) {
    OpenFieldInfoCache();
    std::map<QZwFieldId, std::string> want = {{QZW_SELECTION_NAME_FIELD_ID, "Selection Name"},
                                              {intField_, "count"},
                                              {enumField_, "state"}};
    EXPECT_EQ(want, listed());
    // Starts as the opposite of the expected answer, so the check fails if the lookup never writes
    // to it.
    bool already = false;
    QZwFieldInfo* info = GetFieldInfo(enumField_, &already);
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(already);
    EXPECT_EQ(qzwEnumField, info->field_type);
    EXPECT_EQ(static_cast<unsigned>(QZW_GENERAL_FIELD), info->field_flags);
}

TEST_F(FieldInfoCache, LoadsAFieldMadeAfterItOpenedOnceAndSaysSo) {
    OpenFieldInfoCache();
    QZwFieldId later = QZwDbCreateField("later", qzwStringField, 0);
    ASSERT_NE(0u, later);
    bool already = true;
    QZwFieldInfo* info = GetFieldInfo(later, &already);
    ASSERT_NE(nullptr, info);
    EXPECT_FALSE(already);
    EXPECT_STREQ("later", info->field_name);
    // Comparing pointers shows that the second lookup returns the very record the first one
    // cached, not a fresh load.
    EXPECT_EQ(info, GetFieldInfo(later, &already));
    EXPECT_TRUE(already);
    EXPECT_EQ(1u, listed().count(later));
}

TEST_F(FieldInfoCache, AnUnknownFieldGivesNullReadsAsCachedAndSaysWhy) {
    OpenFieldInfoCache();
    bool already = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, GetFieldInfo(99999, &already));
    EXPECT_EQ("QZwDbGetFieldInfo call failed for field 99999", testing::internal::GetCapturedStderr());
    // A failed load adds nothing to the cache, so it reads as already cached; GetObjectFieldValues
    // would otherwise take it for a new field.
    EXPECT_TRUE(already);
}

// The enumeration has the values 0 to 2, so 3 is the first one past the end, while -1 and 1 << 30
// lie far outside on either side. The last two cases have no constants at all: an int field and an
// ID without a field.
TEST_F(FieldInfoCache, NamesOnlyTheValuesAnEnumerationHas) {
    OpenFieldInfoCache();
    struct Case {
        QZwFieldId field;
        int value;
        const char* name;
    } cases[] = {
        {enumField_, 0, "Unknown"}, {enumField_, 2, "Down"}, {enumField_, 3, nullptr},
        {enumField_, -1, nullptr},  {enumField_, 1 << 30, nullptr}, {intField_, 0, nullptr},
        {99999, 0, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = GetEnumValueAsString(c.field, c.value);
        if (c.name == nullptr)
            EXPECT_EQ(nullptr, got) << c.value;
        else
            EXPECT_STREQ(c.name, got) << c.value;
    }
}

TEST_F(FieldInfoCache, AnEnumerationWithoutConstantsIsAskedAgainLater) {
    QZwFieldId bare = QZwDbCreateField("bare", qzwEnumField, 0);
    ASSERT_NE(0u, bare);
    OpenFieldInfoCache();
    // This first miss must not be remembered; otherwise the constant named on the next line would
    // never be seen.
    EXPECT_EQ(nullptr, GetEnumValueAsString(bare, 0));
    ASSERT_TRUE(qztest::nameEnumValues(bare, {"one"}));
    EXPECT_STREQ("one", GetEnumValueAsString(bare, 0));
}

TEST_F(FieldInfoCache, GivesNothingBeforeItOpensOrAfterItCloses) {
    bool already = false;
    EXPECT_EQ(nullptr, GetFieldInfo(intField_, &already));
    EXPECT_EQ(nullptr, GetFieldList());
    EXPECT_EQ(nullptr, GetEnumValueAsString(enumField_, 0));
    OpenFieldInfoCache();
    EXPECT_NE(nullptr, GetFieldInfo(intField_));
    CloseFieldInfoCache();
    EXPECT_FALSE(FieldInfoCacheIsOpen());
    EXPECT_EQ(nullptr, GetFieldInfo(intField_));
}

TEST_F(FieldInfoCache, KeepsItsDefinitionsWhenReopenedOnAnEmptyList) {
    // Reopening replaces the tables; the list reflects the database again.
    OpenFieldInfoCache();
    OpenFieldInfoCache();
    // The three are "Selection Name", "count" and "state", the same as after a single opening.
    EXPECT_EQ(3u, listed().size());
}

}  // namespace
