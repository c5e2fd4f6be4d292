// The map objects, submaps and symbols on each other's real code: what their
// own tests could only show against stand-ins (removal across connections,
// meta-connections, the default action, the status cascade) on the real
// object and map databases, with the real application server: each
// application is connected to it and the test reads the events it is sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/Atlas.h"
#include "model/ConnSymbol.h"
#include "model/Globals.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "objdb_setup.h"
#include "qzguitest.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "../ServerStage.h"

namespace {

// Map leaves snapshotTime() without a body, so the tests need a concrete class to create one. The
// constant 0 gives a repeated run the same snapshot time.
class TestMap : public Map {
public:
    explicit TestMap(Atlas* a) : Map(a) {}
    long snapshotTime() override { return 0; }
};

using maptest::Sent;

// Copies the list so that a test can count it or loop over it more than once. A null list gives an
// empty vector. The iterator returns null at its end, and that null is what stops the loop.
std::vector<MapSymbol*> items(MapSymbolList* list) {
    std::vector<MapSymbol*> out;
    if (list == nullptr) return out;
    MapSymbolListIter it(list);
    for (MapSymbol* s = it++; s != nullptr; s = it++) out.push_back(s);
    return out;
}

// Takes its argument by value, so the caller's vector keeps its order. The removal tests compare
// ids through it because the order of ids inside one event is not part of what they check.
std::vector<unsigned> sorted(std::vector<unsigned> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Holds one map with one root submap, connected to the running application server. A test passes
// app() the event kinds its application asks for, changes the model, and then reads with
// sentOf(kind) what was sent. The stored...() helpers give the other view, the records in the map
// database, so a test can compare the model, the events and the storage after the same step.
class Together : public ::testing::Test, public maptest::ServerStage {
protected:
    Atlas* atlas = nullptr;
    TestMap* map = nullptr;
    Submap* root = nullptr;

    // The order matters: the databases are opened before the map record is created in them, the
    // record is in place before the server is started with the map, and the root submap comes last
    // because it needs that record. If an ASSERT fails here, gtest skips the test body but still
    // runs TearDown, which is why the pointers start as null.
    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        setenv("LANG", "C", 1);
        qzfake::clear();
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        map = new TestMap(atlas);
        map->record_ = createMap("together", nullptr);
        ASSERT_NE(map->record_, nullptr) << mapDbErrorText();
        // A failed ASSERT inside startServer() would return from that function alone. The wrapper
        // turns it into a return from SetUp as well, so no root submap is created without a
        // server.
        ASSERT_NO_FATAL_FAILURE(startServer(atlas, map));
        root = map->createRootSubmap(layoutNone);
        ASSERT_NE(root, nullptr);
    }

    // Runs against the order of SetUp: the server was given both pointers and stops first, then
    // the map goes before the atlas it was constructed with. Deleting a null pointer does nothing,
    // so this also works after a SetUp that stopped early. The root pointer is not reset, because
    // gtest makes a new fixture object for the next test.
    void TearDown() override {
        stopServer();
        delete map;
        map = nullptr;
        delete atlas;
        atlas = nullptr;
        qzfake::clear();
    }

    // Creations go in a creation batch, as an application's request does.
    template <class F>
    auto created(F make) {
        // The begin and end calls must carry the same kind, here 2. The result is kept in a
        // variable so that the batch is closed before the caller sees it. A refused creation
        // passes through as null and the batch is still closed. The deduced return type lets one
        // helper serve objects, symbols and submaps.
        map->beginBatchMode(2);
        auto made = make();
        map->endBatchMode(2);
        return made;
    }
    // Opens and closes its own batch. In a call such as icon(root, object("a"), "A") the argument
    // is evaluated first, so the object's batch has ended before the icon's begins and the two do
    // not nest.
    MapObject* object(const char* name) {
        MapObject* o = created([&] { return map->createMapObject(name, nullptr, nullptr); });
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // The source decides what the symbol shows: sourceObject follows the object's own status,
    // sourceCompound the status that comes up from the object's child submap. The helper returns a
    // value, so it can use EXPECT but not ASSERT, which needs a void function. A null symbol
    // therefore reaches the test, which has to check it before using it.
    MapSymbol* icon(Submap* on, MapObject* o, const char* label, int source = sourceObject) {
        MapSymbol* s = created([&] {
            return on->createIconSymbol(nullptr, o, static_cast<SymbolType*>(nullptr), label, 0u, statusNormal, source,
                                        nullptr, nullptr);
        });
        EXPECT_NE(s, nullptr) << label << " error " << _QZwError;
        return s;
    }
    // Has no EXPECT of its own, unlike the helpers around it, because some tests call it to be
    // refused; the caller checks for null and reads _QZwError. No submap is passed: the map
    // chooses it, which is the ends' submap for a first connection and the meta-connection's
    // submap for later ones.
    MapSymbol* connect(MapObject* o, MapSymbol* e1, MapSymbol* e2, const char* label = "l") {
        return created([&] {
            return map->createConnSymbol(nullptr, o, e1, e2, static_cast<SymbolType*>(nullptr), label, 0u,
                                         statusNormal, sourceObject, nullptr);
        });
    }
    // Makes a submap below the given object, so that parent->childSubmap() returns it afterwards.
    // The style matters to the connection tests: a layoutTree submap refuses a second connection
    // between the same two ends.
    Submap* childOf(MapObject* parent, const char* name, int style = layoutNone) {
        Submap* s = created([&] { return map->createSubmap(nullptr, parent, policyShared, 0, name, style, 0); });
        EXPECT_NE(s, nullptr) << name << " error " << _QZwError;
        return s;
    }
    // The cast is unchecked. Pass it only a symbol known to be a connection, since reading
    // endpoint1_ through a cast icon would be undefined behaviour.
    static ConnSymbol* asConn(MapSymbol* s) { return static_cast<ConnSymbol*>(s); }

    // What the map database holds: symbol id -> submap id, the submap ids
    // and the object ids.
    std::map<unsigned, unsigned> storedSymbols() {
        // Asks the database for its records instead of walking the model's lists, so a symbol that
        // is gone from the model but still stored shows up here. The ids are copied out before the
        // record list is freed. Two of these maps can be compared whole, which also catches a
        // symbol that was moved to another submap.
        std::map<unsigned, unsigned> out;
        syminfo* all = listSymInfo(map->record_);
        for (syminfo* r = all; r != nullptr; r = r->next) out[r->symbolId] = r->submapId;
        freeSymInfoList(all);
        return out;
    }
    std::set<unsigned> storedSubmaps() {
        std::set<unsigned> out;
        submapinfo* all = listSubmapInfo(map->record_);
        for (submapinfo* r = all; r != nullptr; r = r->next) out.insert(r->submapId);
        freeSubmapInfoList(all);
        return out;
    }
    std::set<QZwObjectId> storedObjects() {
        // An object made in a batch is certain to be found here only once that batch has ended, so
        // call this after endBatchMode().
        std::set<QZwObjectId> out;
        objinfo* all = listObjInfo(map->record_);
        for (objinfo* r = all; r != nullptr; r = r->next) out.insert(r->objectId);
        freeObjInfoList(all);
        return out;
    }
};

// ---- removal ---------------------------------------------------------------------------

TEST_F(Together, RemovingAnIconWithThreeConnectionsAnnouncesAllFourAndLeavesTheOtherEnds) {
    app("viewer", {14, 15});
    MapObject* router = object("router");
    MapSymbol* r = icon(root, router, "R");
    // The two lists name what has to disappear: the router's symbol with its three connections,
    // four ids, and the router object with its three link objects, again four. The hosts are kept
    // apart in ends, because they must survive.
    std::vector<unsigned> gone{r->symbolId()};
    std::vector<MapSymbol*> ends;
    std::vector<QZwObjectId> goneObjects{router->objectId()};
    for (int n = 1; n <= 3; ++n) {
        std::string host = "host" + std::to_string(n), link = "link" + std::to_string(n);
        ends.push_back(icon(root, object(host.c_str()), host.c_str()));
        MapObject* l = object(link.c_str());
        MapSymbol* c = connect(l, r, ends.back());
        ASSERT_NE(c, nullptr) << _QZwError;
        EXPECT_EQ(c->submap_, root);
        gone.push_back(c->symbolId());
        goneObjects.push_back(l->objectId());
    }
    EXPECT_EQ(r->numConnections(), 3);
    // Shows that the four records exist before the deletion. Without this, the later check for a
    // count of 0 would also pass if they had never been stored.
    for (unsigned id : gone) ASSERT_EQ(storedSymbols().count(id), 1u) << id;

    // After this call the router's symbol and its connections are destroyed, so r must not be used
    // again. The checks below go by the ids saved earlier.
    EXPECT_EQ(map->deleteSymbol(r), 0);

    std::vector<Sent> deleted = sentOf(14);
    // One deletion has to give one event that names the four symbols together, not one event for
    // each. ASSERT is used because the next line indexes element 0.
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(sorted(deleted[0].ids), sorted(gone));
    // Each removed symbol was its object's last one.
    std::vector<Sent> objectsGone = sentOf(15);
    ASSERT_EQ(objectsGone.size(), 1u);
    EXPECT_EQ(sorted(objectsGone[0].ids), sorted(std::vector<unsigned>(goneObjects.begin(), goneObjects.end())));
    for (unsigned id : gone) EXPECT_EQ(map->findMapSymbol(id), nullptr) << id;
    for (QZwObjectId id : goneObjects) EXPECT_EQ(map->findMapObject(id), nullptr) << id;
    // The root held seven symbols: the router, three hosts and three links. Four are gone, so the
    // three hosts remain.
    EXPECT_EQ(items(root->symbols_).size(), 3u);
    for (MapSymbol* e : ends) {
        ASSERT_EQ(map->findMapSymbol(e->symbolId()), e);
        EXPECT_EQ(e->numConnections(), 0);
    }
    // Destroyed after the event, each took its record along.
    std::map<unsigned, unsigned> left = storedSymbols();
    for (unsigned id : gone) EXPECT_EQ(left.count(id), 0u) << id;
    for (MapSymbol* e : ends) EXPECT_EQ(left.count(e->symbolId()), 1u);
    std::set<QZwObjectId> objectsLeft = storedObjects();
    for (QZwObjectId id : goneObjects) EXPECT_EQ(objectsLeft.count(id), 0u) << id;
}

// The window's own creation form opens no batch (as the submap window calls
// it); a later deletion must still destroy each symbol once.
// Objects made inside a batch reach the map database by its end, each with
// the status its icons gave it during the batch (and one that nothing
// changed after its making too); one made and removed again inside the
// batch leaves no record.
TEST_F(Together, ObjectsMadeInABatchAreStoredByItsEndAndOneRemovedInItLeavesNoRecord) {
    // The batch is opened by hand because the creations, the status change and the removal must
    // fall inside the same one; object() would close a batch after each object.
    map->beginBatchMode(2);
    MapObject* kept = map->createMapObject("kept", nullptr, nullptr);
    MapObject* gone = map->createMapObject("gone", nullptr, nullptr);
    MapObject* plain = map->createMapObject("plain", nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(gone, nullptr);
    // This symbol is made critical and follows its object's status, so it changes the status of
    // kept while that object is still waiting to be stored.
    MapSymbol* shown = root->createIconSymbol(nullptr, kept, static_cast<SymbolType*>(nullptr), "K", 0u,
                                              statusCritical, sourceObject, nullptr, nullptr);
    ASSERT_NE(shown, nullptr) << _QZwError;
    // The ids are read now, because gone is deleted before the batch ends and its id is needed for
    // the check afterwards.
    QZwObjectId keptId = kept->objectId(), goneId = gone->objectId();
    // The object is destroyed while the batch is still open. The end of the batch must therefore
    // neither touch it nor write a record for it.
    gone->remove();
    delete gone;
    map->endBatchMode(2);
    std::set<QZwObjectId> stored = storedObjects();
    EXPECT_EQ(1u, stored.count(keptId));
    EXPECT_EQ(1u, stored.count(plain->objectId())) << "an object nothing changed after its making";
    EXPECT_EQ(0u, stored.count(goneId));
    objinfo* all = listObjInfo(map->record_);
    // The flag makes the test fail when no stored record has this id. The loop alone would then
    // compare nothing and pass.
    bool found = false;
    for (objinfo* r = all; r != nullptr; r = r->next) {
        if (r->objectId != keptId) continue;
        found = true;
        EXPECT_EQ(kept->status(), r->status) << "the status the batch left";
        EXPECT_EQ(0u, r->state & objectModified) << "stored as written, not as pending";
    }
    freeObjInfoList(all);
    EXPECT_TRUE(found);
}

// The objects still come from object() and so from batches of their own, but the three symbols are
// created directly on the submap with no batch open. Each creation therefore gives its own event
// with one id, in the order r, h, l. The deletion that follows gives a single event with two ids,
// because removing r takes the connection along.
TEST_F(Together, SymbolsCreatedOutsideABatchAreAnnouncedAtOnceAndDeletedOnce) {
    app("viewer", {14, 17});
    MapObject* router = object("router");
    MapObject* host = object("host");
    MapSymbol* r = root->createIconSymbol(router, static_cast<SymbolType*>(nullptr), "R", 0u, 10, 10);
    MapSymbol* h = root->createIconSymbol(host, static_cast<SymbolType*>(nullptr), "H", 0u, 60, 10);
    ASSERT_TRUE(r && h);
    MapSymbol* l = root->createConnSymbol(object("link"), r, h, static_cast<SymbolType*>(nullptr), "l", nullptr, 0u);
    ASSERT_NE(l, nullptr) << _QZwError;
    unsigned rId = r->symbolId(), lId = l->symbolId();
    std::vector<Sent> created = sentOf(17);
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created[0].ids, std::vector<unsigned>{rId});
    EXPECT_EQ(created[1].ids, std::vector<unsigned>{h->symbolId()});
    EXPECT_EQ(created[2].ids, std::vector<unsigned>{lId});

    EXPECT_EQ(map->deleteSymbol(r), 0);

    ASSERT_EQ(sentOf(14).size(), 1u);
    EXPECT_EQ(sorted(sentOf(14)[0].ids), sorted({rId, lId}));
    EXPECT_EQ(map->findMapSymbol(rId), nullptr);
    EXPECT_EQ(map->findMapSymbol(lId), nullptr);
    ASSERT_EQ(map->findMapSymbol(h->symbolId()), h);
    EXPECT_EQ(storedSymbols().count(h->symbolId()), 1u);
}

// ---- meta-connections ------------------------------------------------------------------

class MetaConn : public Together {
protected:
    // The two ends that the tests below join, both icons on the root submap. With no connection
    // yet the root holds two symbols, which is the base for the counts in the tests.
    MapSymbol* a = nullptr;
    MapSymbol* b = nullptr;

    void SetUp() override {
        Together::SetUp();
        // An ASSERT that fails in Together::SetUp() leaves only that function. Without this return
        // the icons would be created on a root submap that may still be null.
        if (HasFatalFailure()) return;
        a = icon(root, object("a"), "A");
        b = icon(root, object("b"), "B");
        ASSERT_TRUE(a && b);
    }
    // Makes a new object for each line and uses the name as its label too, so several lines
    // between the same ends differ in object and label. The ends are passed on in the order given.
    MapSymbol* link(MapSymbol* e1, MapSymbol* e2, const char* name) { return connect(object(name), e1, e2, name); }
};

// Follows one pair of ends from one to three connections. The first is drawn directly on the root.
// The second moves both lines into a new submap and leaves a single meta-connection symbol in
// their place. The third goes straight into that submap, with no second meta-connection and no
// further event of kind 32.
TEST_F(MetaConn, TheSecondConnectionMakesOneMetaConnectionAndTheThirdGoesInsideIt) {
    app("viewer", {32});
    MapSymbol* first = link(a, b, "l1");
    ASSERT_NE(first, nullptr) << _QZwError;
    EXPECT_EQ(first->submap_, root);
    EXPECT_TRUE(sentOf(32).empty());

    // The ends are given the other way round on purpose: a line from b to a has to count as a
    // second connection of the same pair.
    MapSymbol* second = link(b, a, "l2");
    ASSERT_NE(second, nullptr) << _QZwError;
    MapSymbol* meta = map->findConnection(a, b);
    ASSERT_NE(meta, nullptr);
    EXPECT_TRUE(meta->record_->state & symbolMetaConn);
    EXPECT_EQ(meta->submap_, root);
    EXPECT_EQ(items(root->symbols_).size(), 3u);   // the ends and the meta-connection
    Submap* inner = meta->mapObject_->childSubmap();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->record_->policy, policyMetaConn);
    EXPECT_EQ(inner->connSymbol_, meta);
    EXPECT_EQ(first->submap_, inner);
    EXPECT_EQ(second->submap_, inner);
    // Inside the meta-connection's submap the lines do not end at a and b, which stay on the root,
    // but at shadow symbols of them. Each line has its own two shadows, marked by the end they are
    // for.
    for (MapSymbol* c : {first, second}) {
        ConnSymbol* conn = asConn(c);
        ASSERT_TRUE(conn->endpoint1_ && conn->endpoint2_);
        EXPECT_EQ(conn->endpoint1_->submap_, inner);
        EXPECT_EQ(conn->endpoint2_->submap_, inner);
        EXPECT_TRUE(conn->endpoint1_->record_->state & symbolEnd1Shadow);
        EXPECT_TRUE(conn->endpoint2_->record_->state & symbolEnd2Shadow);
    }
    EXPECT_EQ(QZwDbGetFieldBooleanValue(meta->mapObject_->objectId(), atlas->isMetaConnField()), 1);
    // sentOf() does not use up what it returns, so the same event can be read again. After the
    // third connection the count must still be 1.
    ASSERT_EQ(sentOf(32).size(), 1u);
    EXPECT_EQ(sentOf(32)[0].ids[0], inner->submapId());
    EXPECT_EQ(sentOf(32)[0].ids[1], meta->symbolId());
    // The ends keep only the meta-connection on their submap.
    EXPECT_EQ(a->numConnections(), 1);
    EXPECT_EQ(b->numConnections(), 1);

    MapSymbol* third = link(a, b, "l3");
    ASSERT_NE(third, nullptr) << _QZwError;
    EXPECT_EQ(third->submap_, inner);
    EXPECT_EQ(sentOf(32).size(), 1u);
    EXPECT_EQ(map->findConnection(a, b), meta);
    EXPECT_EQ(items(root->symbols_).size(), 3u);
    EXPECT_EQ(items(inner->symbols_).size(), 9u);   // three connections, six shadows
    // Stored where they are drawn.
    std::map<unsigned, unsigned> stored = storedSymbols();
    EXPECT_EQ(stored[meta->symbolId()], root->submapId());
    for (MapSymbol* x : items(inner->symbols_)) EXPECT_EQ(stored[x->symbolId()], inner->submapId()) << x->symbolId();
    EXPECT_EQ(storedSubmaps().count(inner->submapId()), 1u);
}

// Two lines make a meta-connection, and deleting one of them has to undo it: the other line
// returns to the root with a and b as its ends. The ids of the meta-connection's symbol, submap
// and object are saved first, because those three are destroyed by the call.
TEST_F(MetaConn, DeletingOneOfTwoConnectionsCollapsesTheMetaConnection) {
    MapSymbol* first = link(a, b, "l1");
    MapSymbol* second = link(a, b, "l2");
    ASSERT_TRUE(first && second);
    MapSymbol* meta = map->findConnection(a, b);
    ASSERT_NE(meta, nullptr);
    ASSERT_TRUE(meta->record_->state & symbolMetaConn);
    unsigned metaId = meta->symbolId();
    Submap* inner = meta->mapObject_->childSubmap();
    ASSERT_NE(inner, nullptr);
    unsigned innerId = inner->submapId();
    QZwObjectId metaObject = meta->mapObject_->objectId();

    EXPECT_EQ(map->deleteSymbol(second), 0);

    // The remaining connection is drawn between the ends again; the
    // meta-connection symbol, object and submap are gone.
    EXPECT_EQ(map->findMapSymbol(metaId), nullptr);
    EXPECT_EQ(map->findSubmap(innerId), nullptr);
    EXPECT_EQ(map->findMapObject(metaObject), nullptr);
    EXPECT_EQ(map->findConnection(a, b), first);
    EXPECT_EQ(first->submap_, root);
    EXPECT_EQ(asConn(first)->endpoint1_, a);
    EXPECT_EQ(asConn(first)->endpoint2_, b);
    EXPECT_EQ(a->numConnections(), 1);
    EXPECT_EQ(b->numConnections(), 1);
    EXPECT_EQ(items(root->symbols_).size(), 3u);
    EXPECT_FALSE(first->record_->state & symbolMetaConn);
    std::map<unsigned, unsigned> stored = storedSymbols();
    EXPECT_EQ(stored[first->symbolId()], root->submapId());
    EXPECT_EQ(stored.count(metaId), 0u);
    EXPECT_EQ(storedSubmaps().count(innerId), 0u);
    EXPECT_EQ(storedObjects().count(metaObject), 0u);
    // Before the deletion nine symbols were stored: the two ends, the meta-connection, two lines
    // and four shadows. Three remain.
    EXPECT_EQ(stored.size(), 3u);   // the ends and the connection: no shadow left
}

// The second connection would need a meta-connection, which is refused on a tree submap. The test
// compares the state before and after the refusal, so that nothing begun for the meta-connection
// is left behind.
TEST_F(MetaConn, ATreeSubmapRefusesTheSecondConnectionAndKeepsTheFirst) {
    MapObject* holder = object("tree holder");
    Submap* tree = childOf(holder, "tree", layoutTree);
    ASSERT_NE(tree, nullptr);
    MapSymbol* c = icon(tree, object("c"), "C");
    MapSymbol* d = icon(tree, object("d"), "D");
    MapSymbol* first = link(c, d, "t1");
    ASSERT_NE(first, nullptr) << _QZwError;
    int objectsBefore = map->objects_.size();
    int submapsBefore = map->submaps_.size();
    int symbolsBefore = map->symbols_.size();

    // The second line's object is made before connect() is called and stays after the refusal. The
    // object count to compare with is therefore taken after it, one higher than objectsBefore; a
    // leftover meta-connection object would make it two.
    MapObject* second = object("t2");
    int objectsWithSecond = map->objects_.size();
    std::map<unsigned, unsigned> storedBefore = storedSymbols();
    std::set<unsigned> submapsStoredBefore = storedSubmaps();
    EXPECT_EQ(connect(second, c, d, "t2"), nullptr);
    // Comparing the whole maps also shows whether the first line's record still names the tree
    // submap, which a plain count would miss.
    EXPECT_EQ(storedSymbols(), storedBefore);
    EXPECT_EQ(storedSubmaps(), submapsStoredBefore);

    // As it was: no meta-connection object, symbol or submap left.
    EXPECT_EQ(first->submap_, tree);
    EXPECT_EQ(asConn(first)->endpoint1_, c);
    EXPECT_EQ(asConn(first)->endpoint2_, d);
    EXPECT_EQ(map->findConnection(c, d), first);
    EXPECT_EQ(c->numConnections(), 1);
    EXPECT_EQ(d->numConnections(), 1);
    EXPECT_EQ(map->objects_.size(), objectsWithSecond);
    EXPECT_EQ(objectsWithSecond, objectsBefore + 1);
    EXPECT_EQ(map->submaps_.size(), submapsBefore);
    EXPECT_EQ(map->symbols_.size(), symbolsBefore);
    EXPECT_EQ(items(tree->symbols_).size(), 3u);
}

// The ends, the meta-connection and what its submap holds go together.
TEST_F(MetaConn, RemovingAnEndTakesTheMetaConnectionAndEverythingInsideIt) {
    app("viewer", {14, 15, 16});
    MapSymbol* first = link(a, b, "l1");
    MapSymbol* second = link(a, b, "l2");
    ASSERT_TRUE(first && second);
    MapSymbol* meta = map->findConnection(a, b);
    ASSERT_NE(meta, nullptr);
    Submap* inner = meta->mapObject_->childSubmap();
    ASSERT_NE(inner, nullptr);
    std::vector<unsigned> gone{a->symbolId(), meta->symbolId()};
    for (MapSymbol* x : items(inner->symbols_)) gone.push_back(x->symbolId());
    // Eight symbols go: the end a, the meta-connection, and six inside it, which are two lines
    // with two shadows each. The other end b is not among them.
    ASSERT_EQ(gone.size(), 8u);
    unsigned innerId = inner->submapId();
    unsigned bId = b->symbolId();

    EXPECT_EQ(map->deleteSymbol(a), 0);

    ASSERT_EQ(sentOf(14).size(), 1u);
    EXPECT_EQ(sorted(sentOf(14)[0].ids), sorted(gone));
    ASSERT_EQ(sentOf(16).size(), 1u);
    EXPECT_EQ(sentOf(16)[0].ids, std::vector<unsigned>{innerId});
    EXPECT_EQ(map->findSubmap(innerId), nullptr);
    for (unsigned id : gone) EXPECT_EQ(map->findMapSymbol(id), nullptr) << id;
    ASSERT_EQ(map->findMapSymbol(bId), b);
    EXPECT_EQ(b->numConnections(), 0);
    std::map<unsigned, unsigned> stored = storedSymbols();
    // Besides the eight symbols just removed, b was the one other symbol stored, so its record is
    // the last.
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.count(bId), 1u);
    EXPECT_EQ(storedSubmaps().count(innerId), 0u);
}

// Differs from deleting one of the two lines. There the remaining line comes back to the root;
// here the meta-connection itself is deleted, so both lines and their four shadows go with it and
// just a and b are left on the root.
TEST_F(MetaConn, DeletingTheMetaConnectionTakesItsLinesAndLeavesTheEnds) {
    app("viewer", {14, 16});
    MapSymbol* first = link(a, b, "l1");
    MapSymbol* second = link(a, b, "l2");
    ASSERT_TRUE(first && second);
    MapSymbol* meta = map->findConnection(a, b);
    ASSERT_NE(meta, nullptr);
    Submap* inner = meta->mapObject_->childSubmap();
    ASSERT_NE(inner, nullptr);
    std::vector<unsigned> gone{meta->symbolId()};
    for (MapSymbol* x : items(inner->symbols_)) gone.push_back(x->symbolId());
    unsigned innerId = inner->submapId();

    EXPECT_EQ(map->deleteSymbol(meta), 0);

    // No line comes back out onto the ends' submap.
    ASSERT_EQ(sentOf(14).size(), 1u);
    EXPECT_EQ(sorted(sentOf(14)[0].ids), sorted(gone));
    EXPECT_EQ(map->findSubmap(innerId), nullptr);
    EXPECT_EQ(map->findConnection(a, b), nullptr);
    EXPECT_EQ(a->numConnections(), 0);
    EXPECT_EQ(b->numConnections(), 0);
    EXPECT_EQ(items(root->symbols_).size(), 2u);
    std::map<unsigned, unsigned> stored = storedSymbols();
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.count(a->symbolId()) + stored.count(b->symbolId()), 2u);
}

// Every refused connection leaves the map and its database as they were.
TEST_F(MetaConn, ARefusedConnectionChangesNothing) {
    MapObject* holder = object("holder");
    Submap* other = childOf(holder, "elsewhere");
    ASSERT_NE(other, nullptr);
    MapSymbol* far = icon(other, object("far"), "F");
    MapSymbol* first = link(a, b, "l1");
    // The second line is needed to create the meta-connection, which the cases use as an end, and
    // the shadows inside its submap.
    MapSymbol* second = link(a, b, "l2");
    ASSERT_TRUE(far && first && second);
    MapSymbol* shadow = asConn(first)->endpoint1_;
    MapSymbol* meta = map->findConnection(a, b);
    // Each row has to fail for one reason alone. For example, a and meta both lie on the root, so
    // the submaps match and the refusal comes from meta being a connection, 185. The last row
    // joins two shadows that share the inner submap.
    struct Case {
        const char* what;
        MapSymbol* end1;
        MapSymbol* end2;
        int wantError;
    } cases[] = {
        {"no ends", nullptr, nullptr, 182},
        {"an end joined to itself", a, a, 183},
        {"ends on two submaps", a, far, 184},
        {"an end that is a connection", a, meta, 185},
        {"inside the meta-connection submap", shadow, asConn(first)->endpoint2_, mapErrConnInMetaConnSubmap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts are taken before the line's object is created, which is why the objects must
        // be exactly one higher afterwards while submaps and symbols stay equal.
        int objects = map->objects_.size(), submaps = map->submaps_.size(), symbols = map->symbols_.size();
        std::map<unsigned, unsigned> stored = storedSymbols();
        std::set<unsigned> storedSubs = storedSubmaps();
        int aConns = a->numConnections(), bConns = b->numConnections();
        MapObject* o = object(c.what);
        // Cleared after object() and directly before connect(), so that the code compared below
        // was set by the refused connection and is not left from an earlier call.
        _QZwError = 0;
        EXPECT_EQ(connect(o, c.end1, c.end2, c.what), nullptr);
        EXPECT_EQ(_QZwError, c.wantError);
        EXPECT_EQ(map->objects_.size(), objects + 1);   // the line's own object only
        EXPECT_EQ(map->submaps_.size(), submaps);
        EXPECT_EQ(map->symbols_.size(), symbols);
        EXPECT_EQ(storedSymbols(), stored);
        EXPECT_EQ(storedSubmaps(), storedSubs);
        EXPECT_EQ(a->numConnections(), aConns);
        EXPECT_EQ(b->numConnections(), bConns);
        EXPECT_EQ(map->findConnection(a, b), meta);
    }
}

// ---- default action --------------------------------------------------------------------

TEST_F(Together, ExplodingAnObjectWithAChildSubmapOpensItAndAnnouncesTheOpening) {
    app("viewer", {29, 35});
    MapObject* router = object("router");
    MapSymbol* r = icon(root, router, "R");
    Submap* child = childOf(router, "inside");
    ASSERT_NE(child, nullptr);
    // Confirms that the child submap is attached to the object before the action runs, since the
    // default action depends on it.
    ASSERT_EQ(router->childSubmap(), child);

    EXPECT_EQ(r->defaultAction(0), 0);

    std::vector<Sent> opened = sentOf(35);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].ids, std::vector<unsigned>{static_cast<unsigned>(router->objectId())});
    // Nobody is asked for a submap: the object has one.
    EXPECT_TRUE(sentOf(29).empty());
    // The recorded calls are searched for the window that would describe a new submap. An empty
    // result shows that the action did not take the path for objects without a child.
    EXPECT_TRUE(qzfake::callsTo("SubmapDesc::createChildSubmap").empty());
}

// ---- status cascade --------------------------------------------------------------------

TEST_F(Together, AnObjectsStatusClimbsThroughTheSubmapsToTheTopSymbol) {
    map->record_->compoundScheme = 2;   // the worst status wins
    app("viewer", {26, 27});
    // Builds three levels: campus on the root, site inside campus, host inside site. A change of
    // host passes through hostIcon to siteInside, from there to the compound status of site and to
    // siteIcon, then through campusInside to campus and to campusIcon. The symbol siteByObject
    // stands outside this chain, because it follows the object's own status.
    MapObject* campus = object("campus");
    MapSymbol* campusIcon = icon(root, campus, "Campus", sourceCompound);
    Submap* campusInside = childOf(campus, "campus inside");
    MapObject* site = object("site");
    MapSymbol* siteIcon = icon(campusInside, site, "Site", sourceCompound);
    MapSymbol* siteByObject = icon(root, site, "Site too", sourceObject);
    Submap* siteInside = childOf(site, "site inside");
    MapObject* host = object("host");
    MapSymbol* hostIcon = icon(siteInside, host, "H");
    // A second icon, created with normal status, lies beside the host. When the host is critical,
    // the submap has to choose between the two, and the worse one must win.
    icon(siteInside, object("other"), "O");
    ASSERT_TRUE(campusIcon && siteIcon && siteByObject && hostIcon && campusInside && siteInside);
    forgetEvents();

    // The steps go down from critical through marginal to normal. A cascade that could raise a
    // status but not lower it would fail at the second step.
    struct Step {
        int hostStatus;
        int want;
    } steps[] = {{statusCritical, statusCritical}, {statusMarginal, statusMarginal}, {statusNormal, statusNormal}};
    for (const Step& st : steps) {
        SCOPED_TRACE(st.hostStatus);
        // Events of the step before would otherwise satisfy the search for site and campus at the
        // end of this one.
        forgetEvents();
        // An application's status request: a batch whose end sends the status events.
        map->beginBatchMode(1);
        EXPECT_EQ(host->setStatus(st.hostStatus), 0);
        map->endBatchMode(1);
        EXPECT_EQ(hostIcon->status(), static_cast<unsigned>(st.hostStatus));
        EXPECT_EQ(siteInside->compoundStatus(), st.want);
        EXPECT_EQ(site->compoundStatus(), static_cast<unsigned>(st.want));
        EXPECT_EQ(siteIcon->status(), static_cast<unsigned>(st.want));
        EXPECT_EQ(campus->compoundStatus(), static_cast<unsigned>(st.want));
        EXPECT_EQ(campusIcon->status(), static_cast<unsigned>(st.want));
        // A symbol that follows the object's own status shows that one.
        EXPECT_EQ(siteByObject->status(), site->status());
        // The ids may be spread over several events of kind 27, so they are joined first. The
        // check asks that site and campus both appear, not in which event or order.
        std::vector<unsigned> compound;
        for (const Sent& x : sentOf(27)) compound.insert(compound.end(), x.ids.begin(), x.ids.end());
        EXPECT_NE(std::find(compound.begin(), compound.end(), site->objectId()), compound.end());
        EXPECT_NE(std::find(compound.begin(), compound.end(), campus->objectId()), compound.end());
    }
}

// Root > Internet shows the router and an interface; the router's child
// submap shows that interface again and one shown nowhere else.
TEST_F(Together, UnmanagingARouterCascadesToTheInterfacesShownOnlyBelowIt) {
    // The trace is written into this directory. The result of mkdir is ignored because the
    // directory may already exist; if it could not be made, the trace checks below fail.
    mkdir("/usr/QZ/tmp", 0755);
    setenv("QZwTraceUnmanage", "1", 1);
    MapObject* internet = object("internet");
    icon(root, internet, "internet");
    Submap* top = childOf(internet, "Internet");
    MapObject* router = object("router");
    MapObject* shared = object("if-shared");
    MapObject* inner = object("if-inner");
    icon(top, router, "router");
    icon(top, shared, "if-shared");
    Submap* sub = childOf(router, "router-sub");
    MapSymbol* sharedBelow = icon(sub, shared, "if-shared");
    MapSymbol* innerIcon = icon(sub, inner, "if-inner");
    ASSERT_TRUE(top && sub && sharedBelow && innerIcon);
    // The shared interface must keep whatever status it has, so the value is remembered instead of
    // being assumed.
    unsigned sharedBefore = shared->status();

    MapObjectList request;
    request.insert(router);
    EXPECT_EQ(map->unmanageMapObjects(&request), 0);
    // The environment belongs to the whole process, so the variable is removed at once and does
    // not stay set for later tests.
    unsetenv("QZwTraceUnmanage");

    EXPECT_EQ(router->status(), static_cast<unsigned>(statusUnmanaged));
    EXPECT_EQ(inner->status(), static_cast<unsigned>(statusUnmanaged));
    EXPECT_EQ(innerIcon->status(), static_cast<unsigned>(statusUnmanaged));
    // The shared interface is also shown on the Internet submap, outside the router's child
    // submap, so unmanaging the router must leave it alone on both submaps. The inner interface
    // has no other place and goes with the router.
    EXPECT_EQ(shared->status(), sharedBefore);
    EXPECT_NE(sharedBelow->status(), static_cast<unsigned>(statusUnmanaged));
    std::string t = qztest::readFile("/usr/QZ/tmp/unmanage.trace");
    EXPECT_NE(t.find("  MapObject::unmanage 'router-sub'.\n"), std::string::npos) << t;
    EXPECT_NE(t.find("      FOUND! Symbol 'if-shared' will NOT be Managed/Unmanaged!\n"), std::string::npos) << t;
    EXPECT_NE(t.find("      Not found. Symbol 'if-inner' will be Managed/Unmanaged.\n"), std::string::npos) << t;

    request.clear();
    request.insert(router);
    EXPECT_EQ(map->manageMapObjects(&request), 0);
    // The checks ask that both objects have left the unmanaged state, without saying which status
    // they return to.
    EXPECT_NE(router->status(), static_cast<unsigned>(statusUnmanaged));
    EXPECT_NE(inner->status(), static_cast<unsigned>(statusUnmanaged));
}

// ---- a map read back after a restart -------------------------------------------------

// Where the restarted program prints the map it read; set only for it.
const char* const kPrintTo = "QZ_TOGETHER_PRINT_TO";

// The run's clock shows only in the map record's times.
std::string maskTimes(const std::string& printed) {
    // The labels are compared from the first character of a line. A match replaces the rest, so
    // that "Map Creation Time: " followed by some time becomes "Map Creation Time: <time>". Lines
    // with other labels pass unchanged, so a new time in the printout needs an entry here or the
    // comparison changes from run to run.
    static const char* const timed[] = {"Map Creation Time: ", "Map Mapdb object time: ", "Map Last Closed Time: "};
    std::istringstream in(printed);
    std::string out, line;
    while (std::getline(in, line)) {
        for (const char* t : timed)
            if (line.compare(0, strlen(t), t) == 0) line = std::string(t) + "<time>";
        out += line + "\n";
    }
    return out;
}

// Objects, a child submap, icons on both submaps, a plain connection, two
// connections between the same ends (a meta-connection), a hidden symbol and
// an acknowledged object with its symbols, all stored by the model; then the
// map is closed and a new program reads it.
TEST_F(Together, AMapBuiltThroughTheModelReadsTheSameAfterARestart) {
    // statusProp() takes the rules as a const char*, hence the cast of the structure's address.
    // The first value is the scheme 2 that the cascade test also uses, where the worst status
    // wins.
    MapStatusRules mostCritical{2, 0, 0};
    ASSERT_EQ(map->statusProp(reinterpret_cast<const char*>(&mostCritical), true), 0);
    ASSERT_EQ(map->comments("built through the model", true), 0);
    MapObject* router = object("router");
    MapSymbol* r = icon(root, router, "Router", sourceCompound);
    MapSymbol* h1 = icon(root, object("host1"), "Host 1");
    MapSymbol* h2 = icon(root, object("host2"), "Host 2");
    ASSERT_TRUE(r && h1 && h2);
    // The uplink stays a plain connection, since r and h1 have one line between them. The two
    // trunks share r and h2, in opposite order, and so form the meta-connection.
    ASSERT_NE(connect(object("uplink"), r, h1, "uplink"), nullptr) << _QZwError;
    ASSERT_NE(connect(object("trunk a"), r, h2, "trunk a"), nullptr) << _QZwError;
    ASSERT_NE(connect(object("trunk b"), h2, r, "trunk b"), nullptr) << _QZwError;
    MapSymbol* meta = map->findConnection(r, h2);
    ASSERT_NE(meta, nullptr);
    ASSERT_TRUE(meta->record_->state & symbolMetaConn);

    Submap* inside = childOf(router, "router inside");
    ASSERT_NE(inside, nullptr);
    MapObject* port1 = object("port1");
    MapSymbol* p1 = icon(inside, port1, "Port 1");
    MapSymbol* p2 = icon(inside, object("port2"), "Port 2");
    MapSymbol* spare = icon(inside, object("spare"), "Spare");
    ASSERT_TRUE(p1 && p2 && spare);
    ASSERT_NE(connect(object("patch"), p1, p2, "patch"), nullptr) << _QZwError;
    EXPECT_EQ(map->hideSymbol(spare), 0);
    MapObjectList acked;
    acked.insert(port1);
    EXPECT_EQ(map->acknowledgeMapObjects(&acked), 0);
    // The hidden symbol and the acknowledged status are confirmed before the map is closed.
    // Otherwise the printout could agree with a map in which neither had taken effect.
    ASSERT_TRUE(spare->isHidden());
    ASSERT_EQ(p1->status(), static_cast<unsigned>(statusAcknowledged));

    // The map must be written and closed before the other program starts, because that program
    // sees just what the database holds. The record is null afterwards, so the model can no longer
    // be used for checks that read it.
    map->writeAllAndClose();
    ASSERT_EQ(map->record_, nullptr);

    const std::string printed = "/tmp/together-restarted.txt";
    // Removes the output of an earlier run, so that it cannot be taken for this one if the new
    // program writes nothing.
    unlink(printed.c_str());
    // Empties the output buffers before the fork, so the child starts without a copy of pending
    // text and this program's lines come before the child's.
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child runs the same test binary afresh, with a filter that picks the one disabled test.
    // After execl() nothing of the model remains in memory, so what is printed must come from the
    // database. If execl() fails, _exit(127) leaves without running this test's cleanup, and the
    // parent sees the code.
    if (pid == 0) {
        setenv(kPrintTo, printed.c_str(), 1);
        execl("/proc/self/exe", "/proc/self/exe", "--gtest_also_run_disabled_tests",
              "--gtest_filter=Restarted.DISABLED_PrintsTheStoredMap", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only when the process ended normally, so WIFEXITED is tested
    // first. A failed check in the restarted test also arrives here as a nonzero code.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "restarted program: status " << status;
    std::string text = qztest::readFile(printed);
    // Looks for one label known to be stored before comparing the whole text. It belongs to the
    // hidden symbol, so this also shows that hidden symbols are printed.
    ASSERT_NE(text.find("Symbol Label: Spare"), std::string::npos) << text;
    EXPECT_TRUE(qzgui::matchesGolden(std::string(INTEGRATION_GOLDEN_DIR) + "/restarted_map.txt", maskTimes(text)));
}

// The restarted program: run only by the test above, with kPrintTo set. It
// opens the stored map read-only, builds it through the model and prints it
// with every table.
TEST(Restarted, DISABLED_PrintsTheStoredMap) {
    const char* to = getenv(kPrintTo);
    ASSERT_NE(to, nullptr) << "run by AMapBuiltThroughTheModelReadsTheSameAfterARestart only";
    ASSERT_TRUE(qztest::openObjectDatabase());
    ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
    setenv("LANG", "C", 1);
    // The atlas gets the same values as in the fixture's SetUp. Both objects are local, so the map
    // is destroyed before the atlas it points to.
    Atlas atlas(0, 15, 800, 600, 30, 10);
    TestMap reopened(&atlas);
    reopened.record_ = openMap("together", 1);
    ASSERT_NE(reopened.record_, nullptr) << mapDbErrorText();
    ASSERT_TRUE(reopened.isOpen());
    // The record has to be opened first, since construct() builds the submaps, objects and symbols
    // from what is stored. The root submap is then looked up to show that something was built.
    reopened.construct();
    ASSERT_NE(reopened.findSubmap(reopened.rootSubmapId()), nullptr);

    // Text that gtest has already buffered would otherwise be written after the switch and end up
    // in the output file.
    fflush(stdout);
    // Keeps a second descriptor for the original output, so that it can be put back after print()
    // and the test's result still reaches the parent's output.
    int saved = dup(STDOUT_FILENO);
    // O_TRUNC drops older contents, and O_NOFOLLOW makes the open fail if the name is a symbolic
    // link.
    int fd = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
    ASSERT_GE(fd, 0) << to;
    dup2(fd, STDOUT_FILENO);
    close(fd);
    reopened.print(1, 1);
    // Must come before the output is switched back. Whatever print() left in the buffer would
    // otherwise go to the original output and be lacking in the file.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    reopened.closeDatabase();
}

}  // namespace
