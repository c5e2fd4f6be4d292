// Batches: the calls between a begin and its end commit together or not at
// all, a failing call inside leaves nothing of itself and the rest stands,
// pairs nest, another process sees nothing until the end, and a database
// moved away meanwhile keeps nothing.
#include "objdb_fixture.h"

using namespace objdb;

namespace {

class Batches : public ObjDb {
protected:
    void SetUp() override {
        ObjDb::SetUp();
        if (HasFatalFailure()) return;
        fid = QZwDbCreateField("Batch Count", qzwIntField, 0);
        ASSERT_GT(fid, 0u);
        obj = QZwDbCreateObjectBySelectionName("batched");
        ASSERT_GT(obj, 0u);
    }
    // The value another process reads now (-1 unset).
    int seenOutside() {
        return inChildProcess([this] { return QZwDbGetFieldIntegerValue(obj, fid) + 1; }) - 1;
    }
    QZwFieldId fid = 0;
    QZwObjectId obj = 0;
};

TEST_F(Batches, TheEndCommitsEverythingOrNothing) {
    struct Case {
        int commit;
        int after;
    } cases[] = {{1, 7}, {0, -1}};
    for (const Case& c : cases) {
        ASSERT_EQ(0, QZwDbUnsetFieldValue(obj, fid));
        ASSERT_EQ(0, QZwDbBeginBatch());
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(obj, fid, 7));
        QZwObjectId made = QZwDbCreateObjectBySelectionName("made inside");
        ASSERT_GT(made, 0u);
        EXPECT_EQ(7, QZwDbGetFieldIntegerValue(obj, fid)) << "the batch reads its own writes";
        ASSERT_EQ(0, QZwDbEndBatch(c.commit)) << QZwErrorMsg(QZwError());
        EXPECT_EQ(c.after, QZwDbGetFieldIntegerValue(obj, fid)) << c.commit;
        EXPECT_EQ(c.commit ? 1 : 0, QZwDbDoesObjectExist(made)) << c.commit;
        if (c.commit) {
            ASSERT_EQ(0, QZwDbDeleteObject(made));
        }
    }
}

TEST_F(Batches, AFailedCallInsideLeavesNothingOfItselfAndTheRestCommits) {
    QZwFieldId text = QZwDbCreateField("Batch Text", qzwStringField, 0);
    ASSERT_GT(text, 0u);
    ASSERT_EQ(0, QZwDbBeginBatch());
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(obj, fid, 3));
    // Two bindings, the second of the wrong type: the call fails whole.
    QZwFieldValue good = stringValue("kept?"), bad = stringValue("not an integer");
    QZwFieldBinding b[2] = {{text, &good}, {fid, &bad}};
    QZwFieldBindList l{2, b};
    EXPECT_NE(0, QZwDbSetFieldValues(obj, &l));
    // One binding of the wrong type, and a value for an object that is not.
    QZwFieldBindList one{1, &b[1]};
    EXPECT_NE(0, QZwDbSetFieldValues(obj, &one));
    EXPECT_NE(0, QZwDbSetFieldIntegerValue(obj + 1000, fid, 8));
    ASSERT_EQ(0, QZwDbEndBatch(1));
    EXPECT_EQ(3, QZwDbGetFieldIntegerValue(obj, fid));
    Text t(QZwDbGetFieldStringValue(obj, text));
    EXPECT_EQ("<null>", str(t.get())) << "the failed call wrote nothing";
}

TEST_F(Batches, PairsNestAndOthersSeeOnlyTheOutermostEnd) {
    ASSERT_EQ(0, QZwDbBeginBatch());
    ASSERT_EQ(0, QZwDbBeginBatch());
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(obj, fid, 5));
    ASSERT_EQ(0, QZwDbEndBatch(1));
    EXPECT_EQ(-1, seenOutside()) << "the inner end commits nothing";
    ASSERT_EQ(0, QZwDbEndBatch(1));
    EXPECT_EQ(5, seenOutside());
    // An end without a begin is refused.
    EXPECT_EQ(-1, QZwDbEndBatch(1));
    EXPECT_EQ(QZW_ERR_BAD_ARGUMENT, QZwError());
}

// Writes inside a batch go to the file in place; one moved away meanwhile
// takes them with it, and the end says so.
TEST_F(Batches, ADatabaseMovedAwayDuringABatchKeepsNoneOfItsWrites) {
    const std::string dir = _QZwDbBuildDbPath(nullptr, nullptr);
    ASSERT_EQ(0, QZwDbBeginBatch());
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(obj, fid, 9));
    ASSERT_EQ(0, rename(dir.c_str(), (dir + ".old").c_str()));
    EXPECT_EQ(-1, QZwDbEndBatch(1));
    EXPECT_EQ(QZW_ERR_UNREACHABLE, QZwError());
    ASSERT_EQ(0, rename((dir + ".old").c_str(), dir.c_str()));
    ASSERT_EQ(0, QZwDbInit());
    EXPECT_EQ(-1, QZwDbGetFieldIntegerValue(obj, fid));
    // The next batch works on the database found again.
    ASSERT_EQ(0, QZwDbBeginBatch());
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(obj, fid, 4));
    ASSERT_EQ(0, QZwDbEndBatch(1));
    EXPECT_EQ(4, seenOutside());
}

// An object removed inside the batch is gone for the rest of it, and one
// made in a call that failed is not taken as there.
TEST_F(Batches, ObjectsRemovedInsideTheBatchAreGoneForItsRest) {
    ASSERT_EQ(0, QZwDbBeginBatch());
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(obj, fid, 1));
    ASSERT_EQ(0, QZwDbDeleteObject(obj));
    EXPECT_EQ(-1, QZwDbSetFieldIntegerValue(obj, fid, 2));
    EXPECT_EQ(QZW_ERR_NO_SUCH_OBJECT, QZwError());
    EXPECT_EQ(0, QZwDbDoesObjectExist(obj));
    ASSERT_EQ(0, QZwDbEndBatch(1));
    EXPECT_EQ(0, QZwDbDoesObjectExist(obj));
}

}  // namespace
