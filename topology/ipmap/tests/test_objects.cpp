// Objects by name value over the real object database: the lookup cache and
// what it keeps, creation under a unique name, selection names, removal in
// the daemon and in a map application, and the status mapping.
#include <cstdlib>
#include <cstring>

#include "ipmap_fixture.h"

namespace {

using ipmaptest::Db;
using F = Fields;

// A name field of the protocol "proto7", made as run-time creation makes it.
QZwFieldId nameField() { return F::GetFid("proto7 Name", F::Selection_Name_index); }

int cachedIn(QZwFieldId fid) { return fid < F::CACHE_LISTS ? _qzwidCache[fid].length() : -1; }

TEST_F(Db, ALookupIsCachedAndASecondOneNeverAsks) {
    QZwFieldId fid = nameField();
    QZwObjectId obj = object("box-a");
    F::oSetStringFieldI(obj, "hosta", F::null_index, "proto7 Name", F::Selection_Name_index);
    int before = cachedIn(fid);
    EXPECT_EQ(obj, F::find(fid, "hosta"));
    EXPECT_EQ(before + 1, cachedIn(fid));
    // The database no longer knows the name; the cache still answers, which
    // is why a row checks a cached id before it uses it.
    F::oUnsetField(obj, "proto7 Name");
    EXPECT_EQ(0u, QZwDbNameToObjectId(fid, "hosta"));
    EXPECT_EQ(obj, F::find(fid, "hosta"));
    EXPECT_EQ(before + 1, cachedIn(fid));
    // So does an id deleted behind the layer's back (by the other process).
    ASSERT_EQ(0, QZwDbDeleteObject(obj));
    EXPECT_EQ(obj, F::searchQzwid(fid, "hosta"));
    F::uncache(obj);
    EXPECT_EQ(0u, F::find(fid, "hosta"));
    EXPECT_EQ(0u, F::find(0, "hosta"));
    EXPECT_EQ(0u, F::find(fid, nullptr));
}

TEST_F(Db, ADeletedFlaggedObjectOrAHighFieldIdIsNotCached) {
    QZwFieldId fid = nameField();
    QZwObjectId obj = object("box-b");
    F::oSetStringFieldI(obj, "hostb", F::null_index, "proto7 Name", F::Selection_Name_index);
    F::oSetBoolFieldI(obj, 1, F::XXMAP_isDeleted_index);
    int before = cachedIn(fid);
    EXPECT_EQ(obj, F::find(fid, "hostb"));
    EXPECT_EQ(before, cachedIn(fid));

    // Ids from 10000 on have no cache list: they always ask the database
    // (the sanitizer sees any use of a list past the array).
    for (QZwFieldId high : {static_cast<QZwFieldId>(F::CACHE_LISTS), 12345u}) {
        EXPECT_EQ(0u, F::find(high, "hostc")) << high;
    }
}

TEST_F(Db, CreationGivesAUniqueNameOrNothing) {
    QZwFieldId fid = nameField();
    Fields f;
    QZwObjectId a = f.oCreateObject(fid, "router", nullptr);
    QZwObjectId b = f.oCreateObject(fid, "router", nullptr);
    ASSERT_NE(0u, a);
    ASSERT_NE(0u, b);
    made_.insert(made_.end(), {a, b});
    char* na = F::oGetStringField(a, "proto7 Name");
    char* nb = F::oGetStringField(b, "proto7 Name");
    ASSERT_NE(nullptr, na);
    ASSERT_NE(nullptr, nb);
    EXPECT_STREQ("router", na);
    EXPECT_STRNE(na, nb);
    free(na);
    free(nb);
    EXPECT_EQ(0, F::aFBL()->count);
    // A field that names nothing gives no unique name: no object, nothing
    // pending.
    QZwObjectId none = f.oCreateObject(F::lookupId(F::isBox_index), "router", nullptr);
    EXPECT_EQ(0u, none);
    EXPECT_EQ(0, F::aFBL()->count);
    EXPECT_NE(std::string::npos, ipmaptest::takeLog().find("Cannot create unique name for the object."));
    // By field name, made like "Selection Name" when missing; a name
    // binding without a value names no object, and the database refuses it.
    EXPECT_EQ(0u, f.oCreateObject(0, nullptr, "proto9 Name"));
    EXPECT_EQ(0, F::aFBL()->count);
    QZwFieldInfo* info = QZwDbGetFieldInfo(field("proto9 Name"));
    ASSERT_NE(nullptr, info);
    EXPECT_NE(0u, info->field_flags & QZW_NAME_FIELD);
    QZwDbFreeFieldInfo(info);
}

TEST_F(Db, ASelectionNameIsMadeUniqueAndLeftWhenEqual) {
    QZwObjectId a = object("alpha"), b = object("beta");
    F::oSetSelectionName(b, "beta");
    char* s = QZwDbObjectIdToSelectionName(b);
    EXPECT_STREQ("beta", s);
    free(s);
    F::oSetSelectionName(b, "alpha");  // taken by a: another name built from it
    s = QZwDbObjectIdToSelectionName(b);
    ASSERT_NE(nullptr, s);
    EXPECT_STRNE("alpha", s);
    EXPECT_EQ(0, std::strncmp("alpha", s, 5));
    free(s);
    EXPECT_EQ(a, QZwDbSelectionNameToObjectId("alpha"));
}

// The daemon only flags an object deleted; a map application deletes it
// unless a map still shows it.
TEST_F(Db, RemovalDependsOnTheProcessAndTheMapsThatShowTheObject) {
    struct Case {
        int isGTM;
        int mapsExist;  // -1: no value
        bool stays;
    } cases[] = {{1, -1, true}, {1, 0, true}, {1, 2, true}, {0, 1, true}, {0, 0, false}, {0, -1, false}};
    QZwFieldId fid = nameField();
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "gone" + std::to_string(n++);
        QZwObjectId obj = object(name);
        F::oSetStringFieldI(obj, name.c_str(), F::null_index, "proto7 Name", F::Selection_Name_index);
        F::oSetStringFieldI(obj, "x", F::Location_index);
        if (c.mapsExist >= 0) F::oSetIntFieldI(obj, c.mapsExist, F::QZW_Maps_Exist_index);
        ASSERT_EQ(obj, F::find(fid, name.c_str()));
        int cached = cachedIn(fid);
        _isGTM = c.isGTM;
        F::oKillObject(obj);
        _isGTM = 0;
        EXPECT_EQ(cached - 1, cachedIn(fid)) << name;
        EXPECT_EQ(c.stays, QZwDbDoesObjectExist(obj) == 1) << name;
        if (c.stays) {
            EXPECT_EQ(1, F::oGetBoolField(obj, F::XXMAP_isDeleted_index)) << name;
            char* loc = F::oGetStringField(obj, F::Location_index);
            EXPECT_STREQ("x", loc) << name;
            free(loc);
        }
    }
}

TEST_F(Db, RemovalDropsTheObjectFromEveryCacheListOncePerList) {
    QZwFieldId f1 = nameField();
    QZwFieldId f2 = F::GetFid("proto10 Name", F::Selection_Name_index);
    QZwObjectId obj = object("many");
    QZwObjectId keep = object("kept");
    F::oSetStringFieldI(obj, "one", F::null_index, "proto7 Name", F::Selection_Name_index);
    F::oSetStringFieldI(obj, "two", F::null_index, "proto10 Name", F::Selection_Name_index);
    F::oSetStringFieldI(keep, "three", F::null_index, "proto7 Name", F::Selection_Name_index);
    F::find(f1, "one");
    F::find(f2, "two");
    F::find(f1, "three");
    int n1 = cachedIn(f1), n2 = cachedIn(f2);
    _isGTM = 1;
    F::oKillObject(obj);
    _isGTM = 0;
    EXPECT_EQ(n1 - 1, cachedIn(f1));
    EXPECT_EQ(n2 - 1, cachedIn(f2));
    EXPECT_EQ(keep, F::find(f1, "three"));
    EXPECT_EQ(n1 - 1, cachedIn(f1));
}

TEST(StatusMapping, EveryLineOfTheTable) {
    enum { DIS = 1, EN = 2, T = 1, FA = 2 };
    struct Case {
        int op, unknown, avail, alarm, creation, status;
        bool logged;
    } cases[] = {
        {EN, T, 0, 6, 0, 4, false},   {DIS, T, 0, 2, 0, 4, false},  {EN, T, 0, 4, 0, 1, false},
        {DIS, FA, 128, 0, 1, 5, false}, {DIS, FA, 128, 0, 0, 1, false}, {DIS, FA, 2, 0, 0, 4, false},
        {DIS, FA, 4, 0, 0, 4, false}, {DIS, FA, 32, 0, 0, 4, false}, {DIS, FA, 8, 0, 0, 3, false},
        {DIS, FA, 16, 0, 0, 2, false}, {EN, FA, 0, 0, 0, 2, false},  {EN, FA, 16 | 64, 2, 0, 2, false},
        {EN, FA, 1, 0, 0, 3, false},  {EN, FA, 64, 2, 0, 4, false},  {EN, FA, 64, 4, 0, 3, false},
        {DIS, FA, 0, 0, 0, 1, true},  {EN, FA, 2, 0, 0, 1, true},    {3, FA, 0, 0, 0, 1, true},
        {EN, 0, 0, 0, 0, 1, true},
    };
    ipmaptest::listenToLog();
    ipmaptest::takeLog();
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, F::gtmToQZwStatus(c.op, c.unknown, c.avail, c.alarm, c.creation))
            << c.op << " " << c.unknown << " " << c.avail << " " << c.alarm << " " << c.creation;
        bool logged = ipmaptest::takeLog().find("The dadi status is not defined.") != std::string::npos;
        EXPECT_EQ(c.logged, logged) << c.op << " " << c.unknown << " " << c.avail;
    }
}

}  // namespace
