// Batches and the events they send, with the per-object map counters of the
// real object database: one event per batch, the order of the kinds, events
// held back inside a batch, scopes of deleted and unmanaged objects, and the
// deleted elements destroyed only after their event.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "MapModel.h"
#include "model/Globals.h"

using namespace maptest;

namespace {

// An unset counter reads as 0.
int counter(QZwObjectId id, QZwFieldId f) {
    int v = QZwDbGetFieldIntegerValue(id, f);
    // Any negative read is folded to 0, so an expected 0 cannot tell an object whose field was
    // never written from one whose counter was brought back down to 0.
    return v < 0 ? 0 : v;
}

// gtest builds a new fixture for each test, so every test opens its own model and sets up its own
// objects, listeners and counters.
struct MapEvents : ::testing::Test {
    Model m;
    void SetUp() override { m.open("events"); }
    void TearDown() override { m.close(); }

    // Creates a database object whose counters look as if maps had already counted it. With exists
    // 2 and managed 1, for example, it stands on two maps and is managed on one of them.
    QZwObjectId dbObject(const char* name, int exists, int managed) {
        QZwObjectId id = QZwDbCreateObjectBySelectionName(name);
        EXPECT_NE(id, 0u);
        // A count of 0 is not written at all, so the field stays unset and the test starts from an
        // object that was never counted.
        if (exists) QZwDbSetFieldIntegerValue(id, m.atlas->mapsExistsField(), exists);
        if (managed) QZwDbSetFieldIntegerValue(id, m.atlas->mapsManagedField(), managed);
        return id;
    }
    int exists(QZwObjectId id) { return counter(id, m.atlas->mapsExistsField()); }
    int managed(QZwObjectId id) { return counter(id, m.atlas->mapsManagedField()); }
};

TEST_F(MapEvents, ABatchOfTenManagedObjectsSendsOneEventThenTheStatusEvents) {
    m.app("viewer", {21, 26, 27, 25});
    MapObjectList list;
    std::vector<unsigned> ids;
    for (int i = 0; i < 10; ++i) {
        QZwObjectId id = dbObject(("o" + std::to_string(i)).c_str(), 1, 0);
        // The objects start unmanaged on this map while their managed counter is unset, so
        // managing them has to take each counter from 0 to 1.
        list.insert(m.object(id, statusUnmanaged));
        ids.push_back(id);
    }
    EXPECT_EQ(m.map->manageMapObjects(&list), 0);
    // Kinds 27 and 25 are in the application's list too, so this exact match also shows that
    // neither of them was sent. Both events carry all ten ids in the order of insertion.
    ASSERT_EQ(m.kinds(), (std::vector<int>{21, 26}));
    EXPECT_EQ(m.sent[0].ids, ids);
    EXPECT_EQ(m.sent[1].ids, ids);
    for (unsigned id : ids) EXPECT_EQ(managed(id), 1);
    EXPECT_FALSE(m.map->isBatchMode());
    EXPECT_EQ(m.map->batchOperation(), 0);
}

TEST_F(MapEvents, TheEndOfABatchDecidesItsEventsAndCodeZeroSendsNothing) {
    m.app("viewer", {21, 22, 26});
    MapObject* o = m.object(dbObject("a", 1, 1));
    // The batch begins with operation 4 and ends with 5. The mismatch is only reported: the
    // closing code picks the events, here 22 and 26, and the managed counter goes from 1 to 0.
    m.map->beginBatchMode(4);
    EXPECT_TRUE(m.map->isBatchMode());
    EXPECT_EQ(m.map->batchOperation(), 4);
    m.map->addEventObject(o);
    m.map->addStatusObject(o);
    m.map->addStatusObject(o);   // once in the list
    // Senders inside a batch send nothing and keep their lists.
    m.map->sendObjectEvent(22);
    m.map->sendStatusEvents();
    EXPECT_TRUE(m.kinds().empty());
    m.map->endBatchMode(5);
    EXPECT_TRUE(debugged("Map::endBatchMode: Operation mismatch."));
    ASSERT_EQ(m.kinds(), (std::vector<int>{22, 26}));
    // The second event is the status event. Its single id shows that adding the object twice left
    // one entry.
    EXPECT_EQ(m.sent[1].ids, std::vector<unsigned>{o->record_->objectId});
    EXPECT_EQ(managed(o->record_->objectId), 0);

    // Clearing the record makes the emptiness check below cover just the calls with codes 0 and
    // 10.
    m.sent.clear();
    m.map->addStatusObject(o);
    m.map->sendEvents(0);
    EXPECT_TRUE(debugged("Map::sendEvents: No operation."));
    m.map->sendEvents(10);
    // The text looked up keeps its %d, so it is the format of the message and not the message with
    // 10 filled in.
    EXPECT_TRUE(debugged("Map::sendEvents: invalid op [%d]"));
    EXPECT_TRUE(m.kinds().empty());
    EXPECT_TRUE(m.map->statusObjects->isIn(o));   // kept for the next status event
}

TEST_F(MapEvents, ASubmapMarkedSeveralTimesIsRecomputedOnceAtTheEnd) {
    Submap* s = m.submap(3);
    m.map->beginBatchMode(1);
    for (int i = 0; i < 10; ++i) s->propagateStatus();
    // Unlike the status list, this list keeps repeated entries: ten marks give a size of 10. They
    // are reduced to one recomputation when the batch ends, not when they are added.
    EXPECT_EQ(m.map->changedSubmaps->size(), 10);
    EXPECT_EQ(m.propagated[3], 0);
    m.map->endBatchMode(1);
    EXPECT_EQ(m.propagated[3], 1);
    EXPECT_TRUE(m.map->changedSubmaps->isEmpty());
    // The layout flag runs the layout, once per visit that still has it.
    s->record_->state |= submapLayoutPending;
    m.map->beginBatchMode(1);
    m.map->addChangedSubmap(s);
    m.map->endBatchMode(1);
    // The call log is not cleared between the two batches, so the count of 1 covers both of them.
    EXPECT_EQ(qzfake::callsTo("Submap::layout").size(), 1u);
}

// The three objects cover the ways the counters can fall. The first is on this map alone, the
// second is on another map but managed only here, and the third is on another map and managed
// there as well.
TEST_F(MapEvents, DeletionScopesFollowTheCountersAndCarryCapabilities) {
    m.app("viewer", {15, 22});
    QZwObjectId only = dbObject("only-here", 1, 1);
    QZwObjectId shared = dbObject("also-elsewhere", 2, 1);
    QZwObjectId unmanagedElsewhere = dbObject("managed-elsewhere", 2, 2);
    MapObject* a = m.object(only);
    MapObject* b = m.object(shared);
    MapObject* c = m.object(unmanagedElsewhere);
    // The value, the binding and the list are locals that the objects merely point to. They have
    // to stay alive until the deletion has sent its events.
    QZwFieldValue yes{};
    yes.field_type = qzwBooleanField;
    yes.un.bool_val = 1;
    QZwFieldBinding cap{m.atlas->isMetaConnField(), &yes};
    QZwFieldBindList caps{1, &cap};
    for (MapObject* o : {a, b, c}) o->capabilityFields = &caps;
    MapObjectList all;
    for (MapObject* o : {a, b, c}) all.insert(o);

    // The log may already hold destructor calls, so the test compares the count before with the
    // count after.
    size_t deletedBefore = qzfake::callsTo("MapObject::~MapObject").size();
    EXPECT_EQ(m.map->deleteMapObjects(&all), 0);
    ASSERT_EQ(m.kinds(), (std::vector<int>{15, 22}));
    EXPECT_EQ(m.sent[0].ids, (std::vector<unsigned>{only, shared, unmanagedElsewhere}));
    // The exists counter decides the scope. It falls from 1 to 0 for the first object, which gives
    // 2, and from 2 to 1 for the other two, which gives 1.
    EXPECT_EQ(m.sent[0].scopes, (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(m.sent[0].withFields, (std::vector<bool>{true, true, true}));
    // The object still managed elsewhere is not unmanaged on all maps.
    EXPECT_EQ(m.sent[1].ids, std::vector<unsigned>{shared});
    // The managed counter of the second object falls from 1 to 0, hence scope 2, although the
    // object still exists elsewhere. The first object is not repeated here, since event 15 already
    // reported it as gone.
    EXPECT_EQ(m.sent[1].scopes, std::vector<int>{2});
    EXPECT_EQ(exists(only), 0);
    EXPECT_EQ(exists(shared), 1);
    EXPECT_EQ(managed(shared), 0);
    EXPECT_EQ(managed(unmanagedElsewhere), 1);
    // The capabilities were lent; the caches were flushed; the objects are
    // gone only now.
    EXPECT_EQ(m.flushed, (std::vector<unsigned>{only, shared, unmanagedElsewhere}));
    EXPECT_EQ(qzfake::callsTo("MapObject::~MapObject").size() - deletedBefore, 3u);
    EXPECT_EQ(m.map->objects_.size(), 0);
}

TEST_F(MapEvents, CreatedUnmanagedCountsOnTheMapButNotAsManaged) {
    QZwObjectId up = dbObject("up", 0, 0);
    QZwObjectId down = dbObject("down", 0, 0);
    m.map->beginBatchMode(2);
    m.map->addEventObject(m.object(up));
    // Both objects start without counters. This one is created unmanaged, so its exists counter
    // goes to 1 while its managed counter stays at 0.
    m.map->addEventObject(m.object(down, statusUnmanaged));
    m.map->endBatchMode(2);
    EXPECT_EQ(exists(up), 1);
    EXPECT_EQ(managed(up), 1);
    EXPECT_EQ(exists(down), 1);
    EXPECT_EQ(managed(down), 0);
    EXPECT_TRUE(m.kinds().empty());   // no application manager: counted all the same

    // An object that becomes unmanaged during a creation batch, created before it.
    m.map->beginBatchMode(2);
    // This batch has no created objects of its own. The managed counter still falls from 1 to 0,
    // through the object noted here.
    m.map->checkUnmanagedCount(m.map->findMapObject(up));
    m.map->endBatchMode(2);
    EXPECT_EQ(managed(up), 0);
}

TEST_F(MapEvents, NewSymbolsWithoutListenersStillFlushTheirObjects) {
    Submap* s = m.submap(1);
    MapObject* o = m.object(dbObject("host", 1, 1));
    // No application is registered in this test, so flushing the object and emptying the list are
    // the only effects left to observe.
    m.map->addEventSymbol(m.icon(s, 5, o, "host"));
    m.map->sendSymbolEvent(17);
    EXPECT_TRUE(m.kinds().empty());
    EXPECT_EQ(m.flushed, std::vector<unsigned>{o->record_->objectId});
    EXPECT_TRUE(m.map->eventSymbols->isEmpty());
}

TEST_F(MapEvents, NewSymbolsSendTheirObjectsChangedCapabilitiesOnce) {
    m.app("viewer", {17, 28});
    Submap* s = m.submap(1);
    MapObject* o = m.object(dbObject("host", 1, 1));
    QZwFieldValue v{};
    v.field_type = qzwBooleanField;
    // A changed capability is marked twice, in the value and in the state of the object. Both
    // marks have to be cleared after sending, or the next event would report the same change
    // again.
    v.modified = 1;
    QZwFieldBinding b{m.atlas->isMetaConnField(), &v};
    QZwFieldBindList caps{1, &b};
    o->capabilityFields = &caps;
    o->record_->state |= objectCapabilityChanged;
    m.map->addEventSymbol(m.icon(s, 5, o, "a"));
    m.map->addEventSymbol(m.icon(s, 6, o, "b"));
    m.map->sendSymbolEvent(17);
    ASSERT_EQ(m.kinds(), (std::vector<int>{17, 28}));
    EXPECT_EQ(m.sent[0].ids, (std::vector<unsigned>{5, 6}));
    // Event 17 lists the two symbols, while event 28 lists their shared object once.
    EXPECT_EQ(m.sent[1].ids, std::vector<unsigned>{o->record_->objectId});
    EXPECT_EQ(m.sent[1].withFields, std::vector<bool>{true});
    EXPECT_EQ(v.modified, 0);
    EXPECT_FALSE(o->record_->state & objectCapabilityChanged);
    // The list is a local of this test and is gone before TearDown closes the model, so the object
    // must not keep pointing to it.
    o->capabilityFields = nullptr;
}

TEST_F(MapEvents, TraceLinesOfCreatedSymbolsEndByVariety) {
    Submap* s = m.submap(1);
    MapObject* o = m.object(dbObject("t", 1, 1));
    IconSymbol* a = m.icon(s, 11, o, "alpha");
    IconSymbol* b = m.icon(s, 12, o, "beta");
    m.map->addEventSymbol(a);
    // The symbol beta is left out of the event list, so it gets no trace line and shows up only as
    // the second end of the connection.
    m.map->addEventSymbol(m.conn(s, 13, o, a, b));
    // The trace switch is global and shared by all tests of the process, so its old value is put
    // back afterwards.
    int saved = _traceMessages;
    _traceMessages = 1;
    testing::internal::CaptureStderr();
    m.map->sendSymbolEvent(17);
    std::string err = testing::internal::GetCapturedStderr();
    _traceMessages = saved;
    EXPECT_EQ(err,
              ">>> qzwConfirmCreateSymbols generated <<<\n"
              "sym(11), sub(1), obj(" + std::to_string(o->record_->objectId) + "), lbl(alpha), variety(1)\n"
              "sym(13), sub(1), obj(" + std::to_string(o->record_->objectId) + "), lbl(c), variety(2), endp1(11), endp2(12)\n"
              "\n");
}

TEST_F(MapEvents, AcknowledgementsOutsideABatchGoAtOnce) {
    m.app("viewer", {33, 34});
    MapObject* o = m.object(dbObject("ack", 1, 1));
    MapObjectList one;
    one.insert(o);
    m.map->sendAckEvent(&one);
    // A null list sends nothing, although the application's list has 34 as well.
    m.map->sendUnackEvent(nullptr);
    ASSERT_EQ(m.kinds(), std::vector<int>{33});
    EXPECT_EQ(m.sent[0].ids, std::vector<unsigned>{o->record_->objectId});
    EXPECT_EQ(m.sent[0].scopes, std::vector<int>{0});
    // A read-only map acknowledges too; managing there is refused.
    m.sent.clear();
    m.map->record_->state |= mapReadOnly;
    EXPECT_EQ(m.map->acknowledgeMapObjects(&one), 0);
    EXPECT_EQ(m.kinds(), std::vector<int>{33});
    EXPECT_EQ(m.map->manageMapObjects(&one), -1);
    EXPECT_EQ(m.map->unmanageMapObjects(&one), -1);
    EXPECT_TRUE(debugged("Map::manageMapObjects: Map not read-write."));
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
}

TEST_F(MapEvents, DeletedSubmapsAndSymbolsLiveUntilTheirEvent) {
    m.app("viewer", {14, 16});
    Submap* root = m.submap(1);
    Submap* child = m.submap(2);
    // The root is set by hand, which is what makes the map refuse to delete this submap later on.
    m.map->rootSubmap_ = root;
    MapObject* o = m.object(dbObject("d", 1, 1));
    IconSymbol* sym = m.icon(child, 9, o, "gone");
    MapSymbolList syms;
    syms.insert(sym);
    EXPECT_EQ(m.map->deleteSymbols(&syms), 0);
    EXPECT_EQ(m.map->findMapSymbol(9), nullptr);
    EXPECT_EQ(m.kinds(), std::vector<int>{14});

    // The root refuses; a later deletion event is not held back by it.
    EXPECT_EQ(m.map->deleteSubmap(root), -1);
    EXPECT_EQ(_QZwError, mapErrSubmapRefusesDelete);
    // A refusal must leave no batch open, or event 16 of the next deletion would be held back.
    EXPECT_FALSE(m.map->isBatchMode());
    EXPECT_EQ(m.map->deleteSubmap(child), 0);
    // The record was not cleared, so 14 is still the symbol deletion from above and the refused
    // call added nothing.
    EXPECT_EQ(m.kinds(), (std::vector<int>{14, 16}));
    EXPECT_EQ(m.sent[1].ids, std::vector<unsigned>{2});
    EXPECT_EQ(m.map->findSubmap(2), nullptr);
    EXPECT_EQ(m.map->deleteSubmap(nullptr), -1);
    EXPECT_EQ(_QZwError, mapErrNoSubmap);
}

}  // namespace
