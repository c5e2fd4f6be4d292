// The found resources' records and their two trees: the path stack and its
// copy into a record, insertion refusing a key either tree holds, lookups by
// either id reaching the same record, re-keying after a copy is replaced,
// unsigned key order, and the pass that deletes every copy object from a
// real object database, going on past a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "qzwdb.h"
#include "zr_info_index.h"

namespace {

// The records of a test, freed when it ends (the program keeps its own for
// its whole run).
struct Records {
    ~Records() {
        for (zrInfoStruct* r : all) {
            destroyInfoStruct(r);
            free(r);
        }
    }
    std::vector<zrInfoStruct*> all;
};
Records* pool = nullptr;

zrInfoStruct* record(uint32_t oldId, uint32_t newId) {
    zrInfoStruct* r = newInfoStruct();
    if (pool) pool->all.push_back(r);
    r->objectID = oldId;
    r->newObjectID = newId;
    return r;
}

TEST(InfoRecord, ANewRecordIsEmptyButPointsAtItself) {
    zrInfoStruct* r = newInfoStruct();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(r, r->self);
    EXPECT_EQ(0u, r->objectID);
    EXPECT_EQ(0u, r->newObjectID);
    EXPECT_EQ(0u, r->symbolID);
    EXPECT_EQ(0u, r->mySymbolID);
    EXPECT_EQ(nullptr, r->path);
    EXPECT_EQ(0, r->pathLength);
    // A record's address serves as a pointer to its resource id.
    r->objectID = 41;
    EXPECT_EQ(41u, *reinterpret_cast<uint32_t*>(r));
    destroyInfoStruct(r);
    EXPECT_EQ(nullptr, r->self);
    free(r);
}

TEST(InfoRecord, ThePathIsCopiedTopFirstAndThePopOfAnEmptyStackDoesNothing) {
    struct Case {
        const char* what;
        std::vector<uint32_t> pushed;   // in the order the search goes down
        int pops;
        std::vector<uint32_t> path;     // the resource's own symbol first
    } cases[] = {
        {"empty", {}, 0, {}},
        {"one", {7}, 0, {7}},
        {"three_levels", {1, 2, 3}, 0, {3, 2, 1}},
        {"popped_back", {1, 2, 3}, 2, {1}},
        {"popped_past_empty", {5}, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathNode* stack = nullptr;
        EXPECT_TRUE(pathIsEmpty(stack));
        for (uint32_t v : c.pushed) pushPath(&stack, v);
        for (int i = 0; i < c.pops; ++i) popPath(&stack);
        EXPECT_EQ(c.path.empty(), pathIsEmpty(stack));
        zrInfoStruct* r = newInfoStruct();
        r->path = static_cast<uint32_t*>(calloc(4, sizeof(uint32_t)));   // an old path is freed
        r->pathLength = 4;
        copyPath(r, stack);
        ASSERT_NE(nullptr, r->path) << "an empty path is still an array of one entry";
        EXPECT_EQ(std::vector<uint32_t>(r->path, r->path + r->pathLength), c.path);
        while (!pathIsEmpty(stack)) popPath(&stack);
        destroyInfoStruct(r);
        free(r);
    }
}

struct InfoIndex : ::testing::Test {
    void SetUp() override { pool = &records; }
    void TearDown() override {
        for (zrInfoStructIndex* i : indexes) delete i;
        pool = nullptr;
    }
    zrInfoStructIndex* index() {
        indexes.push_back(newInfoStructIndex());
        return indexes.back();
    }
    Records records;
    std::vector<zrInfoStructIndex*> indexes;
};

TEST_F(InfoIndex, InsertionsLookupsAndRemovals) {
    zrInfoStructIndex* index = this->index();
    zrInfoStruct* a = record(10, 100);
    zrInfoStruct* b = record(20, 200);
    zrInfoStruct* high = record(0x80000001u, 0x80000002u);
    ASSERT_TRUE(insertInfoStruct(index, a));
    ASSERT_TRUE(insertInfoStruct(index, b));
    ASSERT_TRUE(insertInfoStruct(index, high));

    struct Refused {
        const char* what;
        uint32_t oldId, newId;
    } refused[] = {
        {"the_same_copy_id", 30, 100},
        {"the_same_resource_id", 10, 300},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        zrInfoStruct* r = record(c.oldId, c.newId);
        EXPECT_FALSE(insertInfoStruct(index, r));
        EXPECT_EQ(nullptr, findByOldId(index, 30));
        EXPECT_EQ(a, findByNewId(index, 100));
        EXPECT_EQ(a, findByOldId(index, 10));
    }
    // The same record again: both trees hold it, neither changes.
    EXPECT_FALSE(insertInfoStruct(index, a));
    EXPECT_EQ(a, findByNewId(index, 100));
    EXPECT_EQ(a, findByOldId(index, 10));
    EXPECT_EQ(4u, index->byNew.NumberOfElements());
    EXPECT_EQ(3u, index->byOld.NumberOfElements());
    // The second refusal came from the resource's tree after the copy's had
    // taken the record: the caller leaves it there (its status says so).
    EXPECT_FALSE(hasOldId(index, 30));

    EXPECT_EQ(b, findByNewId(index, 200));
    EXPECT_EQ(b, findByOldId(index, 20));
    EXPECT_EQ(high, findByNewId(index, 0x80000002u));
    EXPECT_TRUE(hasOldId(index, 0x80000001u));
    EXPECT_FALSE(hasOldId(index, 100)) << "copy ids are not resource ids";
    EXPECT_EQ(nullptr, findByNewId(index, 10));

    EXPECT_FALSE(removeByNewId(index, 999));
    EXPECT_EQ(a, findByNewId(index, 100));

    // A copy replaced: out of both trees, the new id, in again.
    ASSERT_TRUE(removeByNewId(index, 100));
    EXPECT_EQ(nullptr, findByNewId(index, 100));
    EXPECT_EQ(nullptr, findByOldId(index, 10));
    a->newObjectID = 150;
    ASSERT_TRUE(insertInfoStruct(index, a));
    EXPECT_EQ(a, findByNewId(index, 150));
    EXPECT_EQ(a, findByOldId(index, 10));
}

// Keys compare unsigned: the visit runs in key order, a top bit last.
std::vector<uint32_t> visited;
BB_BOOL note(void* slot) {
    visited.push_back((*static_cast<zrInfoStruct**>(slot))->newObjectID);
    return 1;
}

TEST_F(InfoIndex, KeysOrderAsUnsignedNumbers) {
    zrInfoStructIndex* index = this->index();
    for (uint32_t id : {0x80000000u, 5u, 0xFFFFFFFFu, 1u, 0x7FFFFFFFu})
        ASSERT_TRUE(insertInfoStruct(index, record(id, id)));
    visited.clear();
    index->byNew.AllElementsDo(note);
    EXPECT_EQ(visited, (std::vector<uint32_t>{1u, 5u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}));
}

TEST_F(InfoIndex, EveryCopyIsDeletedAndAFailureIsSaidAfterThePass) {
    zrInfoStructIndex* empty = this->index();
    EXPECT_EQ(0, deleteAllCopies(empty));

    const std::string dir = qztest::makeTempDir("faultcopies");
    ASSERT_EQ(0, QZwDbMakeDbAt(dir.c_str()));
    ASSERT_EQ(0, QZwDbInitAt(dir.c_str()));
    ASSERT_EQ(static_cast<QZwFieldId>(QZW_SELECTION_NAME_FIELD_ID),
              QZwDbCreateFieldWithId(QZW_SELECTION_NAME_FIELD_ID, "Selection Name", qzwStringField,
                                     QZW_NAME_FIELD | QZW_LOCATE_FIELD));
    zrInfoStructIndex* index = this->index();
    std::vector<QZwObjectId> copies;
    for (const char* name : {"copy-a", "copy-b", "copy-c"}) {
        QZwObjectId id = QZwDbCreateObjectBySelectionName(name);
        ASSERT_NE(0u, id) << name;
        copies.push_back(id);
    }
    for (size_t i = 0; i < copies.size(); ++i) ASSERT_TRUE(insertInfoStruct(index, record(i + 1, copies[i])));
    EXPECT_EQ(0, deleteAllCopies(index));
    for (QZwObjectId id : copies) {
        char* name = QZwDbObjectIdToSelectionName(id);
        EXPECT_EQ(nullptr, name) << id;
        free(name);
    }

    // A copy that cannot be deleted (here: gone already) does not stop the
    // pass: the copies after it in key order still go.
    zrInfoStructIndex* mixed = this->index();
    QZwObjectId later = QZwDbCreateObjectBySelectionName("copy-later");
    ASSERT_NE(0u, later);
    ASSERT_TRUE(insertInfoStruct(mixed, record(1, copies[0])));
    ASSERT_TRUE(insertInfoStruct(mixed, record(2, later)));
    EXPECT_EQ(-1, deleteAllCopies(mixed));
    char* name = QZwDbObjectIdToSelectionName(later);
    EXPECT_EQ(nullptr, name);
    free(name);
    QZwDone();
}

}  // namespace
