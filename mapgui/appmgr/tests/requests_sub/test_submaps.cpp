// The submap requests on a real map: creation and its refusals (the map as
// it was afterwards, a parent object it made taken off again), batches of
// creations with their one announcement, permissions, deletion, closing,
// listing, renaming and the acknowledgement of a user-submap query.
#include <algorithm>

#include "SubStage.h"
#include "widgets/Dialogs.h"

#include <X11/Intrinsic.h>
#include "appmgr/Requests.h"
#include "qzwapirecords.h"

namespace {

using substage::SubStage;

// The using lines make these members public. The timer callback in the last test is a plain
// function outside the class and reaches them through a SubmapRequests pointer.
class SubmapRequests : public SubStage {
public:
    using SubStage::app;
    using SubStage::conn;
    using SubStage::connectionOf;
    using SubStage::info;
};

// One bad request and the code it must get. The flags are unsigned so that a row can set the top
// bit.
struct CreateRefusal {
    const char* what;
    int policy;
    int layout;
    unsigned flags;
    int error;
};

TEST_F(SubmapRequests, CreateRefusalsAnswerZeroWithTheCodeAndLeaveTheMapAlone) {
    // Each row spoils one argument and keeps the others valid, so the code can only come from that
    // argument. The row "policy 3", for example, goes with layoutRow and flags 0.
    const CreateRefusal cases[] = {
        {"layout style 8", policyShared, 8, 0u, mapErrLayoutNotAllowed},
        {"negative layout style", policyShared, -1, 0u, mapErrLayoutNotAllowed},
        {"flags 4", policyShared, layoutRow, 4u, mapErrBadCreateFlags},
        {"flags with the top bit", policyShared, layoutRow, 0x80000000u, mapErrBadCreateFlags},
        {"policy 3", 3, layoutRow, 0u, mapErrBadPolicy},
        {"policy 0", 0, layoutRow, 0u, mapErrBadPolicy},
    };
    std::vector<unsigned> before = submapIds();
    for (const CreateRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        EXPECT_EQ(qzwCreateSubmap(conn, info, 0, c.policy, 7, "s", c.layout, c.flags), 0UL);
        EXPECT_EQ(_QZwError, c.error);
        // The ids are compared with the snapshot taken before the loop, so a submap left behind by
        // one row would also fail the rows after it.
        EXPECT_EQ(submapIds(), before);
        // Kind 19 announces created submaps, so a refused creation must send none.
        EXPECT_TRUE(sentOf(19).empty());
    }
}

TEST_F(SubmapRequests, TheRequestMustNameTheOpenMap) {
    QZwMapInfo* stale = staleInfo();
    EXPECT_EQ(qzwCreateSubmap(conn, stale, 0, policyShared, 0, "s", layoutRow, 0u), 0UL);
    EXPECT_EQ(_QZwError, mapErrMapNotOpen);
    // A null map info is refused here, unlike in the object acknowledgement request, which takes
    // it to mean the open map.
    EXPECT_EQ(qzwCreateSubmap(conn, nullptr, 0, policyShared, 0, "s", layoutRow, 0u), 0UL);
    EXPECT_EQ(_QZwError, mapErrMapNotOpen);
    EXPECT_EQ(qzwGetSubmapInfo(conn, stale, root->submapId()), nullptr);
    EXPECT_EQ(_QZwError, mapErrMapNotOpen);
    // With no open map even the info that was good before is refused. The pointer is restored
    // below, since the map itself still exists.
    stageAtlas->currentMap = nullptr;
    EXPECT_EQ(qzwDeleteSubmap(conn, info, root->submapId()), -1);
    EXPECT_EQ(_QZwError, mapErrMapNotOpen);
    stageAtlas->currentMap = map;
    QZwFreeMapInfo(stale);
}

TEST_F(SubmapRequests, CreatedSubmapIsAnnouncedAndCarriesItsRequest) {
    MapObject* parent = object("router");
    sent.clear();
    unsigned long id = qzwCreateSubmap(conn, info, parent->objectId(), policyExclusive, 42, "inside", layoutBus, 1u);
    // Zero is the failure answer, so the id has to be checked before it is used for a lookup.
    ASSERT_NE(id, 0UL);
    EXPECT_EQ(_QZwError, 0);
    // Requests pass submap ids as unsigned long while the map looks them up as unsigned, hence the
    // casts throughout these tests.
    Submap* made = map->findSubmap(static_cast<unsigned>(id));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parentObject(), parent);
    EXPECT_STREQ(made->name(), "inside");
    EXPECT_EQ(made->policy(), policyExclusive);
    EXPECT_EQ(made->type(), 42);
    EXPECT_EQ(made->layoutStyle(), layoutBus);
    // The owner is taken from the connection that made the request; no argument names it.
    EXPECT_EQ(made->app(), mine);
    ASSERT_EQ(sentOf(19).size(), 1u);
    EXPECT_EQ(sentOf(19)[0].ids, std::vector<unsigned>{static_cast<unsigned>(id)});
    // A second child of the same object is refused.
    EXPECT_EQ(qzwCreateSubmap(conn, info, parent->objectId(), policyShared, 0, "again", layoutRow, 0u), 0UL);
    EXPECT_EQ(_QZwError, mapErrHasChildSubmap);
}

TEST_F(SubmapRequests, ParentReadFromTheDatabaseLeavesTheMapWhenTheCreationFails) {
    QZwObjectId inDb = QZwDbCreateObjectBySelectionName("only-in-db");
    ASSERT_NE(inDb, 0u);
    // The rest of the test relies on the object being in the database but not yet on the map.
    ASSERT_EQ(map->findMapObject(inDb), nullptr);
    // Layout 9 is the only thing wrong here. Whether or not the parent was put on the map along
    // the way, it must not be there after the refusal.
    EXPECT_EQ(qzwCreateSubmap(conn, info, inDb, policyShared, 0, "s", 9, 0u), 0UL);
    EXPECT_EQ(_QZwError, mapErrLayoutNotAllowed);
    EXPECT_EQ(map->findMapObject(inDb), nullptr);
    // An object neither on the map nor in the database.
    EXPECT_EQ(qzwCreateSubmap(conn, info, inDb + 1000, policyShared, 0, "s", layoutRow, 0u), 0UL);
    EXPECT_EQ(_QZwError, mapErrNoObject);
    // The same object with a valid request is put on the map.
    unsigned long id = qzwCreateSubmap(conn, info, inDb, policyShared, 0, "s", layoutRow, 0u);
    ASSERT_NE(id, 0UL);
    ASSERT_NE(map->findMapObject(inDb), nullptr);
    // The link is checked from the parent's side: the object now on the map has the new submap as
    // its child.
    EXPECT_EQ(map->findMapObject(inDb)->childSubmap(), map->findSubmap(static_cast<unsigned>(id)));
}

// Builds a list that owns its names, as it is released through QZwFreeSubmapCreateList. The array
// has one spare record, so an empty vector still gives a real allocation.
QZwSubmapCreateList* createList(std::vector<QZwSubmapCreateInfo> items) {
    auto* l = static_cast<QZwSubmapCreateList*>(calloc(1, sizeof(QZwSubmapCreateList)));
    l->count = static_cast<int>(items.size());
    l->submaps = static_cast<QZwSubmapCreateInfo*>(calloc(items.size() + 1, sizeof(QZwSubmapCreateInfo)));
    for (size_t i = 0; i < items.size(); ++i) {
        l->submaps[i] = items[i];
        // The assignment above copied only the pointer, which for these tests is a string literal
        // and must not be freed. It is replaced by a copy, and a null name becomes an empty one.
        l->submaps[i].submapName = strdup(items[i].submapName != nullptr ? items[i].submapName : "");
    }
    return l;
}

// Fills in a request that is valid apart from what the caller changes. The name is only borrowed,
// and the cast is there because the record's field is not const; createList makes the copy that
// lasts.
QZwSubmapCreateInfo item(QZwObjectId parent, const char* name, int policy = policyShared, int layout = layoutRow) {
    QZwSubmapCreateInfo i{};
    i.parentObject = parent;
    i.submapPolicy = policy;
    i.submapName = const_cast<char*>(name);
    i.layout = layout;
    return i;
}

// The middle item fails on an unknown parent, and the third is still carried out. The answer keeps
// the positions of the request, so entry 1 belongs to "sb".
TEST_F(SubmapRequests, BatchAnswersItemByItemAndAnnouncesOnce) {
    MapObject* a = object("a");
    MapObject* c = object("c");
    sent.clear();
    QZwSubmapCreateList* list = createList({item(a->objectId(), "sa"), item(99999, "sb"), item(c->objectId(), "sc")});
    QZwErrorList* answer = qzwCreateSubmaps(conn, info, list);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(_QZwError, mapErrNoObject);
    EXPECT_EQ(answer->result, -1);
    ASSERT_EQ(answer->count, 3);
    EXPECT_EQ(answer->errors[0].error, 0);
    // For creations the symbolId of an entry carries the id of the new submap and stays 0 for a
    // failed item. The comparison with the announced ids below depends on this.
    EXPECT_NE(answer->errors[0].symbolId, 0u);
    EXPECT_EQ(answer->errors[1].error, mapErrNoObject);
    EXPECT_EQ(answer->errors[1].symbolId, 0u);
    EXPECT_EQ(answer->errors[2].error, 0);
    EXPECT_NE(answer->errors[2].symbolId, 0u);
    // Two submaps were made, but they share one event.
    ASSERT_EQ(sentOf(19).size(), 1u);
    std::vector<unsigned> announced = sentOf(19)[0].ids;
    // Sorted on both sides, as the order of ids within the event is not being tested.
    std::sort(announced.begin(), announced.end());
    std::vector<unsigned> made{answer->errors[0].symbolId, answer->errors[2].symbolId};
    std::sort(made.begin(), made.end());
    EXPECT_EQ(announced, made);
    QZwFreeErrorList(answer);
    QZwFreeSubmapCreateList(list);
}

TEST_F(SubmapRequests, FailedItemTakesOffOnlyTheParentItMade) {
    MapObject* busy = object("busy");
    // Gives busy its one child, so that the second item of the batch has to fail.
    ASSERT_NE(qzwCreateSubmap(conn, info, busy->objectId(), policyShared, 0, "first", layoutRow, 0u), 0UL);
    QZwObjectId fresh = QZwDbCreateObjectBySelectionName("fresh");
    QZwObjectId doomed = QZwDbCreateObjectBySelectionName("doomed");
    // Item 1 reads its parent from the database and succeeds; item 2 names
    // an object already on the map that has a child; item 3 reads its
    // parent and fails.
    QZwSubmapCreateList* list = createList(
        {item(fresh, "ok"), item(busy->objectId(), "second"), item(doomed, "bad", policyShared, 12)});
    QZwErrorList* answer = qzwCreateSubmaps(conn, info, list);
    ASSERT_NE(answer, nullptr);
    // The code of item 2 is kept although item 3 fails later with a different one.
    EXPECT_EQ(_QZwError, mapErrHasChildSubmap);
    EXPECT_EQ(answer->errors[1].error, mapErrHasChildSubmap);
    EXPECT_EQ(answer->errors[2].error, mapErrLayoutNotAllowed);
    EXPECT_NE(map->findMapObject(fresh), nullptr);
    // Comparing the pointer shows that the very same object is still there, not one removed and
    // read in again.
    EXPECT_EQ(map->findMapObject(busy->objectId()), busy);
    // The parent of item 3 was not on the map before, so its failure must leave it off, while
    // fresh stays because its submap was made.
    EXPECT_EQ(map->findMapObject(doomed), nullptr);
    QZwFreeErrorList(answer);
    QZwFreeSubmapCreateList(list);
}

TEST_F(SubmapRequests, BatchEdgesEmptyAndRefusedMaps) {
    // Lives on the stack with no array, so it is not passed to QZwFreeSubmapCreateList.
    QZwSubmapCreateList empty{0, nullptr};
    QZwErrorList* answer = qzwCreateSubmaps(conn, info, &empty);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->result, 0);
    EXPECT_EQ(answer->count, 0);
    EXPECT_EQ(answer->errors, nullptr);
    QZwFreeErrorList(answer);

    QZwSubmapCreateList* two = createList({item(0, "x"), item(0, "y")});
    QZwMapInfo* stale = staleInfo();
    answer = qzwCreateSubmaps(conn, stale, two);
    EXPECT_EQ(_QZwError, mapErrMapNotOpen);
    // Neither item was tried, yet each has its entry, both with the code that refused the request.
    ASSERT_EQ(answer->count, 2);
    EXPECT_EQ(answer->result, -1);
    EXPECT_EQ(answer->errors[0].error, mapErrMapNotOpen);
    EXPECT_EQ(answer->errors[1].error, mapErrMapNotOpen);
    QZwFreeErrorList(answer);
    // The map is read-only from here on, so the stale info was tried first, while only the info
    // could be at fault.
    makeReadOnly();
    answer = qzwCreateSubmaps(conn, info, two);
    EXPECT_EQ(_QZwError, mapErrMapReadOnly);
    EXPECT_EQ(answer->errors[1].error, mapErrMapReadOnly);
    QZwFreeErrorList(answer);
    // The single creation is refused with the same code as the batch.
    EXPECT_EQ(qzwCreateSubmap(conn, info, 0, policyShared, 0, "s", layoutRow, 0u), 0UL);
    EXPECT_EQ(_QZwError, mapErrMapReadOnly);
    QZwFreeMapInfo(stale);
    QZwFreeSubmapCreateList(two);
}

// Both submaps belong to the application behind conn, and the second application tries the same
// requests on each. Only the policy differs, so it alone decides the outcome.
TEST_F(SubmapRequests, ExclusiveSubmapRefusesOtherApplications) {
    App* other = app("Other", {});
    AppInfo* otherConn = connectionOf(other);
    unsigned long exclusive = qzwCreateSubmap(conn, info, 0, policyExclusive, 0, "mine", layoutRow, 0u);
    unsigned long shared = qzwCreateSubmap(conn, info, 0, policyShared, 0, "ours", layoutRow, 0u);
    ASSERT_NE(exclusive, 0UL);
    ASSERT_NE(shared, 0UL);
    EXPECT_EQ(qzwSetSubmapName(otherConn, info, exclusive, "taken"), -1);
    // The code is the same for renaming, deleting and asking whether the submap is displayed,
    // although its name speaks of deleting only.
    EXPECT_EQ(_QZwError, mapErrSubmapRefusesDelete);
    EXPECT_EQ(qzwDeleteSubmap(otherConn, info, exclusive), -1);
    EXPECT_EQ(_QZwError, mapErrSubmapRefusesDelete);
    // Here -1 means refused; a submap that may be asked about and is not displayed answers 0.
    EXPECT_EQ(qzwIsSubmapDisplayed(otherConn, info, exclusive), -1);
    EXPECT_EQ(_QZwError, mapErrSubmapRefusesDelete);
    EXPECT_NE(map->findSubmap(static_cast<unsigned>(exclusive)), nullptr);
    EXPECT_EQ(qzwSetSubmapName(otherConn, info, shared, "renamed"), 0);
    EXPECT_STREQ(map->findSubmap(static_cast<unsigned>(shared))->name(), "renamed");
    sent.clear();
    EXPECT_EQ(qzwDeleteSubmap(otherConn, info, shared), 0);
    EXPECT_EQ(_QZwError, 0);
    EXPECT_EQ(map->findSubmap(static_cast<unsigned>(shared)), nullptr);
    // Both marks of a running deletion must be back at 0 once the request has returned.
    EXPECT_EQ(map->deleteInProgress, 0);
    EXPECT_EQ(map->deleteByApplication, 0);
    // Kind 16 announces deleted submaps and carries the id, which by then can no longer be found
    // on the map.
    ASSERT_EQ(sentOf(16).size(), 1u);
    EXPECT_EQ(sentOf(16)[0].ids, std::vector<unsigned>{static_cast<unsigned>(shared)});
    // The owner may.
    EXPECT_EQ(qzwSetSubmapName(conn, info, exclusive, "still mine"), 0);
    // The test owns the connections it gets from connectionOf and deletes them itself.
    delete otherConn;
}

TEST_F(SubmapRequests, RootAndWindowlessSubmapsRefuseDeletingAndClosing) {
    unsigned long id = qzwCreateSubmap(conn, info, 0, policyShared, 0, "w", layoutRow, 0u);
    ASSERT_NE(id, 0UL);
    // The requests in the table share one signature, so a plain function pointer can hold each of
    // them. In the last row the id is larger than 32 bits: with id 5 it would be 0x100000005, and
    // cutting it to 32 bits would give 5 again and wrongly find the existing submap.
    struct Case {
        const char* what;
        int (*request)(AppInfo*, QZwMapInfo*, unsigned long);
        unsigned long submap;
        int answer;
        int error;
    } cases[] = {
        {"delete root", qzwDeleteSubmap, root->submapId(), -1, mapErrSubmapRefusesDelete},
        {"close root", qzwCloseSubmap, root->submapId(), -1, mapErrSubmapRefusesDelete},
        {"close without window", qzwCloseSubmap, id, -1, 112},
        {"close window without window", qzwCloseSubmapWindow, id, -1, 112},
        {"displayed without window", qzwIsSubmapDisplayed, id, 0, 0},
        {"display without interface", qzwDisplaySubmap, id, 0, 0},
        {"delete unknown", qzwDeleteSubmap, 123456, -1, mapErrNoSubmap},
        {"close unknown", qzwCloseSubmap, 123456, -1, mapErrNoSubmap},
        {"id beyond the id space", qzwDisplaySubmap, 0x100000000UL + id, -1, mapErrNoSubmap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.request(conn, info, c.submap), c.answer);
        // Successful rows expect 0 here even right after a failing one, so a request must also
        // clear the code left by the one before.
        EXPECT_EQ(_QZwError, c.error);
    }
    // The refused requests must have left the root in place.
    EXPECT_NE(map->findSubmap(root->submapId()), nullptr);
}

TEST_F(SubmapRequests, InfoListAndRename) {
    App* other = app("Other", {});
    AppInfo* otherConn = connectionOf(other);
    unsigned long a = qzwCreateSubmap(conn, info, 0, policyShared, 5, "A", layoutRow, 0u);
    // Made through the other connection and with type 6, so each filter below has one submap to
    // find and one to leave out.
    unsigned long b = qzwCreateSubmap(otherConn, info, 0, policyShared, 6, "B", layoutStar, 0u);
    ASSERT_NE(a, 0UL);
    ASSERT_NE(b, 0UL);

    QZwSubmapInfo* got = qzwGetSubmapInfo(conn, info, a);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->submap_id, a);
    EXPECT_STREQ(got->submap_name, "A");
    EXPECT_STREQ(got->app_name, "Mine");
    EXPECT_EQ(got->submap_type, 5);
    QZwFreeSubmapInfo(got);
    EXPECT_EQ(qzwGetSubmapInfo(conn, info, 999999), nullptr);
    EXPECT_EQ(_QZwError, mapErrNoSubmap);

    // Takes over the list and frees it, so a request can be written directly inside an
    // expectation. A null list gives an empty vector, which then fails the comparison instead of
    // being dereferenced.
    auto ids = [](QZwSubmapList* l) {
        std::vector<unsigned> out;
        for (int i = 0; l != nullptr && i < l->count; ++i) out.push_back(l->submaps[i].submap_id);
        std::sort(out.begin(), out.end());
        QZwFreeSubmapList(l);
        return out;
    };
    std::vector<unsigned> all = submapIds();
    std::sort(all.begin(), all.end());
    // A null name, type 0 and null parents each switch their filter off, so the listing holds
    // every submap, the root included.
    EXPECT_EQ(ids(qzwListSubmaps(conn, info, nullptr, 0, nullptr)), all);
    EXPECT_EQ(ids(qzwListSubmaps(conn, info, "Other", 0, nullptr)), std::vector<unsigned>{static_cast<unsigned>(b)});
    // Type 5 was given to a alone. The application name is null, so the owner plays no part.
    EXPECT_EQ(ids(qzwListSubmaps(conn, info, nullptr, 5, nullptr)), std::vector<unsigned>{static_cast<unsigned>(a)});
    // An unknown application is an error with a null answer, not a listing with no entries.
    EXPECT_EQ(qzwListSubmaps(conn, info, "Nobody", 0, nullptr), nullptr);
    EXPECT_EQ(_QZwError, mapErrNoApplication);
    EXPECT_EQ(qzwListSubmaps(conn, info, "", 0, nullptr), nullptr);
    EXPECT_EQ(_QZwError, mapErrNoApplication);

    // Giving a submap the name it already has counts as success.
    EXPECT_EQ(qzwSetSubmapName(conn, info, a, "A"), 0);
    EXPECT_EQ(_QZwError, 0);
    EXPECT_STREQ(map->findSubmap(static_cast<unsigned>(a))->name(), "A");
    EXPECT_EQ(qzwSetSubmapName(conn, info, a, "A2"), 0);
    EXPECT_STREQ(map->findSubmap(static_cast<unsigned>(a))->name(), "A2");
    makeReadOnly();
    EXPECT_EQ(qzwSetSubmapName(conn, info, a, "A3"), -1);
    EXPECT_EQ(_QZwError, mapErrMapReadOnly);
    delete otherConn;
}

// The values are matched against the parent objects, not the submaps: "beta" is the selection name
// of b, while the submap found below it is called "under b".
TEST_F(SubmapRequests, ListingByParentFieldValues) {
    MapObject* a = object("alpha");
    MapObject* b = object("beta");
    unsigned long underA = qzwCreateSubmap(conn, info, a->objectId(), policyShared, 0, "under a", layoutRow, 0u);
    unsigned long underB = qzwCreateSubmap(conn, info, b->objectId(), policyShared, 0, "under b", layoutRow, 0u);
    ASSERT_NE(underA, 0UL);
    ASSERT_NE(underB, 0UL);
    QZwFieldValue name{};
    name.field_type = qzwStringField;
    name.un.string_val = const_cast<char*>("beta");
    // The binding, its value and the list are all locals that point at one another, so none of
    // them is freed.
    QZwFieldBinding binding{QZW_SELECTION_NAME_FIELD_ID, &name};
    QZwFieldBindList parents{1, &binding};
    QZwSubmapList* found = qzwListSubmaps(conn, info, nullptr, 0, &parents);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->count, 1);
    EXPECT_EQ(found->submaps[0].submap_id, underB);
    EXPECT_EQ(found->submaps[0].parent_object_id, b->objectId());
    QZwFreeSubmapList(found);
}

TEST_F(SubmapRequests, UserSubmapAcknowledgementEndsTheWaitOnceOnly) {
    MapObject* o = object("host");
    MapSymbol* s = icon(root, o, "host");
    ASSERT_NE(s, nullptr);
    unsigned long symbolId = s->symbolId();
    // Without a waiting query the code comes back as the return value and _QZwError stays 0. A
    // stale map info, tried at the end, is reported the other way, as -1 with the code in
    // _QZwError.
    EXPECT_EQ(qzwAckUserSubmapCreate(conn, info, 5, symbolId), mapErrNoUserSubmapQuery);
    EXPECT_EQ(_QZwError, 0);

    // The answer arrives while the map waits in its nested loop: first a
    // stranger's, which finds nothing, then the asked application's.
    struct During {
        SubmapRequests* stage;
        unsigned long symbolId;
        // Both answers start at -7, which no expectation below accepts, so a callback that never
        // ran cannot pass for one that was answered.
        int stranger = -7;
        int answer = -7;
    } during{this, symbolId};
    app_c = XtCreateApplicationContext();
    // The timer has to be set before the query, because queryUserSubmapCreate does not return
    // until it is answered. Its callback then runs inside that wait.
    XtAppAddTimeOut(
        app_c, 1,
        [](XtPointer data, XtIntervalId*) {
            // The callback captures nothing, as Xt needs a plain function pointer, and gets its
            // data through the pointer. The struct is a local of the test, which is still inside
            // the query at this point.
            auto* d = static_cast<During*>(data);
            AppInfo* strangerConn = d->stage->connectionOf(d->stage->app("Stranger", {}));
            // The 9 must not end the wait or become the result; only the application that was
            // asked can answer.
            d->stranger = qzwAckUserSubmapCreate(strangerConn, d->stage->info, 9, d->symbolId);
            delete strangerConn;
            d->answer = qzwAckUserSubmapCreate(d->stage->conn, d->stage->info, 77, d->symbolId);
        },
        &during);
    // The value given by the asked application, 77, comes out as the result of the query.
    EXPECT_EQ(s->queryUserSubmapCreate(mine), 77);
    EXPECT_EQ(during.stranger, mapErrNoUserSubmapQuery);
    EXPECT_EQ(during.answer, 0);
    XtDestroyApplicationContext(app_c);
    // Reset so that nothing later uses the destroyed context.
    app_c = nullptr;
    // The same answer that was accepted a moment ago now finds no query, since the first one used
    // it up.
    EXPECT_EQ(qzwAckUserSubmapCreate(conn, info, 77, symbolId), mapErrNoUserSubmapQuery);
    EXPECT_EQ(_QZwError, 0);
    QZwMapInfo* stale = staleInfo();
    EXPECT_EQ(qzwAckUserSubmapCreate(conn, stale, 77, symbolId), -1);
    EXPECT_EQ(_QZwError, mapErrMapNotOpen);
    QZwFreeMapInfo(stale);
}

}  // namespace
