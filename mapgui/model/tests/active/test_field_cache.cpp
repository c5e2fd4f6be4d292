// Field descriptions and the field cache over a real object database.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/Field.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"

namespace {

// Both fields are in the database before a test builds its cache, so the cache picks them up in
// its first fill. A field created later in a test body is one the cache has not read yet.
struct FieldCacheTest : ::testing::Test {
    QZwFieldId colour = 0;
    QZwFieldId count = 0;

    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase());
        colour = QZwDbCreateField("Colour", qzwEnumField, 0);
        count = QZwDbCreateField("Count", qzwIntField, QZW_CAPABILITY_FIELD | QZW_LIST_FIELD);
        ASSERT_NE(colour, 0u);
        ASSERT_NE(count, 0u);
        ASSERT_TRUE(qztest::nameEnumValues(colour, {"red", "green"}));
    }
};

// Copies the names out, so they can be compared with plain vectors. A null pointer, as a field
// that is no enumeration gives, ends the loop at once and yields an empty vector.
std::vector<std::string> namesOf(const QZwEnumConstants* c) {
    std::vector<std::string> out;
    for (int i = 0; c && i < c->count; ++i) out.push_back(c->names[i]);
    return out;
}

}  // namespace

TEST_F(FieldCacheTest, FillsFromTheDatabaseAndFindsByIdAndName) {
    FieldCache cache(0);
    Field* byName = cache.byName->find("Colour");
    ASSERT_NE(byName, nullptr);
    // Pointer equality is the point: both indexes must hold the same Field object, not two equal
    // descriptions, or state cached in one would be missing from the other.
    EXPECT_EQ(cache.byId->find(colour), byName);
    EXPECT_EQ(cache.getField("Colour"), byName);
    EXPECT_EQ(cache.getField(colour), byName);
    EXPECT_TRUE(byName->isEnumeration());

    Field* c = cache.getField(count);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name(), "Count");
    EXPECT_TRUE(c->isInteger());
    EXPECT_TRUE(c->isCapability());
    EXPECT_TRUE(c->isList());
    EXPECT_FALSE(c->isName());
    Field* selection = cache.getField(QZW_SELECTION_NAME_FIELD_ID);
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(selection->isString());
    EXPECT_TRUE(selection->isName());
    EXPECT_TRUE(selection->isLocate());

    FieldList* list = cache.fieldList();
    ASSERT_NE(list, nullptr);
    std::set<std::string> names;
    // The iterator gives null at the end of the list, which ends the loop. A set is enough because
    // neither the order nor the database's other fields matter here.
    for (FieldListIter it(list); Field* f = it(); ++it) names.insert(f->name());
    EXPECT_TRUE(names.count("Colour") && names.count("Count") && names.count("Selection Name"));
    delete list;  // the fields stay the cache's
    EXPECT_EQ(cache.getField("Count"), c);
}

TEST_F(FieldCacheTest, UnknownFieldsAreAskedForEveryTimeAndNeverKept) {
    FieldCache cache(0);
    // A miss that stored a null or placeholder entry would raise one of the sizes compared at the
    // end.
    int before = cache.byId->size();
    EXPECT_EQ(cache.getField(QZwFieldId{4242}), nullptr);
    EXPECT_EQ(cache.getField(QZwFieldId{4242}), nullptr);
    EXPECT_EQ(cache.getField("No Such Field"), nullptr);
    // The cast picks the overload that takes a name, which must accept null and answer null.
    EXPECT_EQ(cache.getField(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(cache.byId->size(), before);
    EXPECT_EQ(cache.byName->size(), before);
}

TEST_F(FieldCacheTest, LateFieldsAreReadOnFirstLookup) {
    FieldCache cache(0);
    QZwFieldId late = QZwDbCreateField("Late", qzwStringField, 0);
    ASSERT_NE(late, 0u);
    // find() looks in the cache alone, while getField() goes on to the database after a miss. The
    // lookup by name must also file the field under its id, so the second getField() returns the
    // same object.
    EXPECT_EQ(cache.byId->find(late), nullptr);
    Field* f = cache.getField("Late");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fieldId(), late);
    EXPECT_EQ(cache.getField(late), f);
}

TEST_F(FieldCacheTest, CreatedFieldsAreFoundByIdAndNameOnlyInTheCurrentDatabase) {
    FieldCache cache(0);
    Field* f = cache.createField("Rack", qzwStringField, QZW_CAPABILITY_FIELD);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(cache.getField("Rack"), f);
    EXPECT_EQ(cache.getField(f->fieldId()), f);
    EXPECT_EQ(QZwDbFieldNameToFieldId("Rack"), f->fieldId());
    // A name the database refuses (already taken) gives no field.
    EXPECT_EQ(cache.createField("Rack", qzwIntField, 0), nullptr);

    // Version 0 stands for the current database. With another version createField() gives null,
    // and the lookup by name shows that the database did not get the field either.
    FieldCache old(1234567);
    EXPECT_EQ(old.createField("Shelf", qzwStringField, 0), nullptr);
    EXPECT_EQ(QZwDbFieldNameToFieldId("Shelf"), 0u);
}

TEST_F(FieldCacheTest, FieldWithoutInfoAnswersZeroAndNull) {
    Field missing(0, QZwFieldId{999});
    EXPECT_FALSE(missing.hasInfo());
    // The id asked for is not echoed: without a description the answer is 0, not 999.
    EXPECT_EQ(missing.fieldId(), 0u);
    EXPECT_EQ(missing.name(), nullptr);
    EXPECT_EQ(missing.type(), 0);
    EXPECT_EQ(missing.flags(), 0u);
    EXPECT_EQ(missing.enumConstants(), nullptr);
}

TEST_F(FieldCacheTest, EnumerationValuesAreCachedAndDroppedOnlyByASuccessfulStore) {
    FieldCache cache(0);
    Field* f = cache.getField(colour);
    ASSERT_NE(f, nullptr);
    QZwEnumConstants* first = f->enumConstants();
    EXPECT_EQ(namesOf(first), (std::vector<std::string>{"red", "green"}));
    EXPECT_EQ(f->enumConstants(), first);  // read once

    char blue[] = "blue", amber[] = "amber";
    char* newNames[] = {blue, amber};
    QZwEnumConstants values = {2, newNames};
    EXPECT_EQ(f->setEnumConstants(&values), 0);
    // The store dropped the constants read before, so first must not be used from here on; this
    // call reads the new names from the database.
    EXPECT_EQ(namesOf(f->enumConstants()), (std::vector<std::string>{"blue", "amber"}));

    // The database refuses an empty name: the failure is reported and the
    // values read before stay.
    QZwEnumConstants* cached = f->enumConstants();
    char empty[] = "";
    char* badNames[] = {blue, empty};
    QZwEnumConstants bad = {2, badNames};
    EXPECT_EQ(f->setEnumConstants(&bad), -1);
    EXPECT_EQ(f->enumConstants(), cached);
    EXPECT_EQ(namesOf(cached), (std::vector<std::string>{"blue", "amber"}));

    // Not an enumeration: refused before the database is asked.
    Field* c = cache.getField(count);
    EXPECT_EQ(c->setEnumConstants(&values), -1);
    EXPECT_EQ(c->enumConstants(), nullptr);
}

TEST_F(FieldCacheTest, OldDatabaseVersionRefusesEnumerationStores) {
    QZwFieldInfo* info = QZwDbGetFieldInfo(colour);
    ASSERT_NE(info, nullptr);
    Field f(777, info);  // adopts the record
    char blue[] = "blue";
    char* names[] = {blue};
    QZwEnumConstants values = {1, names};
    EXPECT_EQ(f.setEnumConstants(&values), -1);
    // Read straight from the database rather than through f, so the check sees what is stored and
    // not what f has cached. The list belongs to the test, which frees it.
    QZwEnumConstants* now = QZwDbGetEnumConstants(colour);
    EXPECT_EQ(namesOf(now), (std::vector<std::string>{"red", "green"}));
    QZwDbFreeEnumConstants(now);
}
