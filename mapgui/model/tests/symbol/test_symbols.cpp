// Map symbols against the real map and map database: what creation gives a
// new symbol (applications and plane, status), the symbol-type refusals, the
// status an application sets with its acknowledgement rules, removal with
// connections, the object and the submaps below, hiding, the write-back of
// the record when a store fails, and the behaviour setters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SymbolWorld.h"
#include "model/Globals.h"
#include "model/Xbase.h"
#include "registration/SymbolCommands.h"

using namespace symtest;
using maptest::Sent;

namespace {

// Every test runs on a map of its own: World::open adds a running number to the name, so "symbols"
// becomes a new map name each time even though the tests share one installation.
struct Symbols : ::testing::Test {
    World w;
    void SetUp() override { w.open("symbols"); }
    void TearDown() override {
        w.close();
        // The removal test turns tracing on. An ASSERT leaves a test body early but TearDown still
        // runs, so resetting the global here keeps traces out of later tests.
        _traceMessages = 0;
    }
};

// ---- creation ----------------------------------------------------------------------

TEST_F(Symbols, TheSubmapsApplicationComesFirstAndApplicationsPutTheSymbolOnTheirPlane) {
    // Registered for 17 before anything is created, so that the end of each creation batch leaves
    // an entry for sentOf(17) to find.
    w.m.app("viewer", {17});
    App* a = w.m.app("A", {});
    App* b = w.m.app("B", {});
    // The submap's creating application is A, while the symbol is given the list B, A. The symbol
    // must end with A, B: A moves to the front and is not listed twice.
    Submap* s = w.submap(1, nullptr, "A");
    SimpleAppList apps;
    apps.insert(b);
    apps.insert(a);
    Make k;
    k.apps = &apps;
    TestIcon* owned = w.icon(s, w.object("r1"), k);
    TestIcon* plain = w.icon(s, w.object("r2"));
    // A null submap makes a detached symbol. It still goes through a batch of operation 2, which
    // shows that being detached, and not the lack of a batch, keeps it from being announced.
    TestIcon* copy = w.icon(nullptr, w.object("r3"), k);

    EXPECT_EQ(World::appNames(owned), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(owned->hasApp(a) && owned->hasApp(b));
    EXPECT_EQ(owned->plane(), unsigned(planeApplication));
    EXPECT_EQ(plain->plane(), unsigned(planeUser));
    // Created records are written at once.
    World::Stored r = w.stored(owned->symbolId());
    // Stored has defaults for an id that is not in the database, so the test stops here rather
    // than compare empty fields.
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.apps, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(r.plane, unsigned(planeApplication));
    EXPECT_FALSE(owned->isModified());

    // Without a submap: detached, no id, no applications, never described.
    EXPECT_TRUE(copy->isDetached());
    EXPECT_EQ(copy->symbolId(), 0u);
    EXPECT_EQ(copy->submapId(), 0u);
    EXPECT_EQ(copy->record_->numAppNames, 0u);
    // The detached copy goes in first and the attached symbol second. The description must skip
    // the copy and close the gap, so that count is 1 and entry 0 is the attached symbol.
    MapSymbolList both;
    both.insert(copy);
    both.insert(owned);
    QZwSymbolList* described = MapSymbol::createSymbolInfoList(&both);
    ASSERT_NE(described, nullptr);
    ASSERT_EQ(described->count, 1);
    EXPECT_EQ(described->symbols[0].symbol_id, owned->symbolId());
    EXPECT_EQ(described->symbols[0].apps.count, 2);
    EXPECT_STREQ(described->symbols[0].apps.names[0], "A");
    QZwFreeSymbolList(described);

    // Each attached one was its batch's created symbol; the copy never was.
    ASSERT_EQ(w.m.sentOf(17).size(), 2u);
    // Each icon() call opens and ends its own batch, so there are two events with one id each, in
    // the order of creation.
    EXPECT_EQ(w.m.sentOf(17)[0].ids, std::vector<unsigned>{owned->symbolId()});
    EXPECT_EQ(w.m.sentOf(17)[1].ids, std::vector<unsigned>{plain->symbolId()});
    // The copy was put on no submap, so the test deletes it, and does so while the world is still
    // open.
    delete copy;
}

// One row of the creation table: what the object is like beforehand, the status and source asked
// for, and what symbol and object must hold afterwards. A source of 0 means that none is asked
// for.
struct CreationStatus {
    const char* what;
    unsigned objectStatus;
    bool second;  // the object already has a symbol
    unsigned status;
    int source;
    unsigned wantSymbol;
    unsigned wantObject;
    int wantSource;
};

// With object source the flow depends on the object. A Normal object overrules a requested
// Critical and the symbol ends Normal, but an Unknown object takes the requested Marginal and both
// end Marginal. An Unmanaged object overrules even symbol source.
TEST_F(Symbols, CreationStatusFollowsTheObjectTheSourceAndTheFirstSymbol) {
    const CreationStatus cases[] = {
        {"the first Unmanaged symbol makes the object Unmanaged", statusNormal, false, statusUnmanaged, sourceSymbol,
         statusUnmanaged, statusUnmanaged, sourceSymbol},
        {"a second Unmanaged symbol leaves the object", statusNormal, true, statusUnmanaged, sourceSymbol,
         statusUnmanaged, statusNormal, sourceSymbol},
        {"symbol source keeps the status given", statusNormal, false, statusCritical, sourceSymbol, statusCritical,
         statusNormal, sourceSymbol},
        {"object source shows the object's status", statusNormal, false, statusCritical, sourceObject, statusNormal,
         statusNormal, sourceObject},
        {"object source gives an Unknown object its status", statusUnknown, false, statusMarginal, sourceObject,
         statusMarginal, statusMarginal, sourceObject},
        {"no source: the default compound source", statusNormal, false, 0, 0, statusUnknown, statusNormal,
         sourceCompound},
        {"an Unmanaged object makes the symbol Unmanaged", statusUnmanaged, false, statusCritical, sourceSymbol,
         statusUnmanaged, statusUnmanaged, sourceSymbol},
    };
    Submap* s = w.submap(1);
    int n = 0;
    for (const CreationStatus& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each row, as symbols left from an earlier row would stop the new one
        // from being the object's first.
        MapObject* o = w.object(("obj" + std::to_string(++n)).c_str(), c.objectStatus);
        // The earlier symbol takes its status from the object and so leaves it Normal. The
        // Unmanaged symbol that follows is then the second one, and the object must stay Normal
        // instead of becoming Unmanaged.
        if (c.second) {
            Make first;
            first.source = sourceObject;
            w.icon(s, o, first);
        }
        // Cleared after the optional first symbol, so that only the creation under test is
        // counted.
        w.compoundRecomputed = 0;
        Make k;
        k.status = c.status;
        k.source = c.source;
        TestIcon* i = w.icon(s, o, k);
        EXPECT_EQ(i->status(), c.wantSymbol);
        EXPECT_EQ(i->statusSource(), c.wantSource);
        EXPECT_EQ(o->status(), c.wantObject);
        // The record holds the status that was worked out, not the one asked for: in the object
        // source row Critical is requested and Normal is stored.
        EXPECT_EQ(w.stored(i->symbolId()).status, c.wantSymbol);
        // The only compound-source symbol brings its object's compound
        // status up to date before reading it.
        EXPECT_EQ(w.compoundRecomputed, c.wantSource == sourceCompound ? 1 : 0);
    }
}

// Refused changes come first and must leave type, type entry and label alone; then accepted ones
// must reach the database and the shadow.
TEST_F(Symbols, SymbolTypeChangesAreRefusedForBadFlagsAndTheWrongVariety) {
    SymbolType router("Router", nullptr, typeVarietyIcon, 0);
    SymbolType hub("Hub", nullptr, typeVarietyIcon, 0);
    SymbolType line("Line", nullptr, typeVarietyConnection, 0);
    Submap* s = w.submap(1);
    Make k;
    k.type = &router;
    TestIcon* i = w.icon(s, w.object("r1"), k);
    TestIcon* shadow = w.icon(w.submap(2), w.object("r1shadow"), k);
    // The faked Submap::shadowSymbols answers from this table, so a change to the icon is passed
    // on to this one symbol.
    w.shadows[i] = {shadow};

    EXPECT_EQ(i->setSymbolType(nullptr, 0, true), -1);
    EXPECT_EQ(_QZwError, 121);
    // Hub is an icon type and would fit this symbol, so the refusal with 145 can only come from
    // the flags value 8.
    EXPECT_EQ(i->setSymbolType(&hub, 8, true), -1);
    EXPECT_EQ(_QZwError, 145);
    // Here the flags are good and the variety is wrong: a connection type on an icon gives 122.
    EXPECT_EQ(i->setSymbolType(&line, 0, true), -1);
    EXPECT_EQ(_QZwError, 122);
    EXPECT_STREQ(i->symbolType(), ":Router");
    EXPECT_EQ(i->symbolTypeEntry(), &router);
    EXPECT_TRUE(i->isLabelDisplayed());

    // The same type with flag 1 only hides the label.
    EXPECT_EQ(i->setSymbolType(&router, 1, true), 0);
    EXPECT_STREQ(i->symbolType(), ":Router");
    EXPECT_FALSE(i->isLabelDisplayed());
    // Flag 4 does two things at once: the new type is stored, and cascadeRemove is set, which a
    // later removal uses. The label hidden by the call before stays hidden on the shadow as well.
    EXPECT_EQ(i->setSymbolType(&hub, 4, true), 0);
    EXPECT_EQ(_QZwError, 0);
    EXPECT_EQ(w.stored(i->symbolId()).type, ":Hub");
    EXPECT_EQ(i->cascadeRemove, 1);
    EXPECT_STREQ(shadow->symbolType(), ":Hub");
    EXPECT_FALSE(shadow->isLabelDisplayed());

    w.m.map->record_->state |= mapReadOnly;
    // Router fits the icon and the flags are 0, so only the read-only state of the map can cause
    // error 92.
    EXPECT_EQ(i->setSymbolType(&router, 0, true), -1);
    EXPECT_EQ(_QZwError, 92);
    w.m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
}

// ---- status ------------------------------------------------------------------------

struct StatusRequest {
    const char* what;
    int source;
    // This status and the next are written straight into the records after creation, because
    // creation would apply its own rules to them.
    unsigned objectStatus;
    unsigned symbolStatus;
    // Copied into the resources before each request; it decides whether a request for Normal may
    // end an acknowledgement.
    bool overrideAck;
    int childCompound;     // 0: no child submap
    bool compoundSibling;  // another symbol of the object shows the compound status
    int request;
    int rc;
    int error;
    unsigned wantStatus;  // the symbol's, and its shadow's on success
    int objectSetTo;      // 0: the object's status request is not made
};

// Status 2 on an acknowledged symbol shows the rules. Without the override it stays Acknowledged.
// With the override it becomes Normal and the object is asked to become Normal too. If the child
// submap is Critical and a compound symbol shows that, it stays Acknowledged even with the
// override.
TEST_F(Symbols, ApplicationsSetTheStatusOfSymbolSourcedSymbolsUnderTheAcknowledgementRules) {
    const StatusRequest cases[] = {
        {"0 is no status", sourceSymbol, statusNormal, statusNormal, false, 0, false, 0, -1, 143, statusNormal, 0},
        {"10 is no status", sourceSymbol, statusNormal, statusNormal, false, 0, false, 10, -1, 143, statusNormal, 0},
        {"Unmanaged is not set", sourceSymbol, statusNormal, statusNormal, false, 0, false, 5, -1, 143, statusNormal,
         0},
        {"Acknowledged is not set", sourceSymbol, statusNormal, statusNormal, false, 0, false, 6, -1, 143,
         statusNormal, 0},
        {"an Unmanaged object", sourceSymbol, statusUnmanaged, statusUnmanaged, false, 0, false, 4, -1, 84,
         statusUnmanaged, 0},
        {"the object's source", sourceObject, statusNormal, statusNormal, false, 0, false, 4, -1, 149, statusNormal,
         0},
        {"a plain change", sourceSymbol, statusNormal, statusNormal, false, 0, false, 4, 0, 0, statusCritical, 0},
        {"an acknowledged symbol stays so", sourceSymbol, statusAcknowledged, statusAcknowledged, false, 0, false, 4,
         0, 0, statusAcknowledged, 0},
        {"Normal without the override keeps the acknowledgement", sourceSymbol, statusAcknowledged,
         statusAcknowledged, false, 0, false, 2, 0, 0, statusAcknowledged, 0},
        {"Normal with the override ends it", sourceSymbol, statusAcknowledged, statusAcknowledged, true, 0, false, 2,
         0, 0, statusNormal, statusNormal},
        {"a child submap not Normal keeps it while a symbol shows it", sourceSymbol, statusAcknowledged,
         statusAcknowledged, true, statusCritical, true, 2, 0, 0, statusAcknowledged, 0},
        {"a child submap not Normal that no symbol shows", sourceSymbol, statusAcknowledged, statusAcknowledged, true,
         statusCritical, false, 2, 0, 0, statusNormal, statusNormal},
    };
    // The override setting is reached through the global xbase, so a bare one is put in place that
    // points to these local resources. Changing the local value is enough to change the rule for
    // the next row.
    XbaseResources resources;
    xbase = new Xbase(nullptr, 0, nullptr);
    xbase->resources_ = &resources;
    Submap* s = w.submap(1);
    // The shadows get a submap of their own, apart from the symbols under test.
    Submap* meta = w.submap(2);
    int n = 0;
    for (const StatusRequest& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        resources.overrideAcknowledge = c.overrideAck;
        MapObject* o = w.object(("obj" + std::to_string(n)).c_str(), statusNormal);
        Make k;
        k.source = c.source;
        k.status = statusNormal;
        TestIcon* i = w.icon(s, o, k);
        Make sk;
        sk.source = sourceSymbol;
        sk.status = statusNormal;
        TestIcon* shadow = w.icon(meta, w.object(("shadow" + std::to_string(n)).c_str()), sk);
        w.shadows[i] = {shadow};
        if (c.compoundSibling) {
            Make ck;
            // Compound source is what counts here: this sibling is the only difference between the
            // last two rows, and it turns the result from Normal to Acknowledged.
            ck.source = sourceCompound;
            w.icon(s, o, ck);
        }
        if (c.childCompound != 0) {
            // Ids from 101 up, clear of submaps 1 and 2. The compound table feeds the faked
            // Submap::compoundStatus, which answers Normal for a submap that has no entry.
            Submap* child = w.submap(100 + n);
            o->childSubmap_ = child;
            w.compound[child] = c.childCompound;
        }
        o->record_->status = c.objectStatus;
        i->record_->status = c.symbolStatus;
        // The starting status was set behind the symbol's back, so it is marked and flushed by
        // hand. Otherwise the database would still hold Normal, and the check that a refusal
        // leaves the stored status alone would compare with the wrong value.
        i->setModified();
        i->flush();
        // Emptied so that requests made during the set-up are not taken for those of the call
        // under test.
        w.objectStatusRequests.clear();

        EXPECT_EQ(i->setSymbolStatus(c.request), c.rc);
        EXPECT_EQ(_QZwError, c.error);
        EXPECT_EQ(i->status(), c.wantStatus);
        EXPECT_EQ(w.stored(i->symbolId()).status, c.rc == 0 ? c.wantStatus : c.symbolStatus);
        // The shadow shows what the symbol ends with; refusals leave it.
        EXPECT_EQ(shadow->status(), c.rc == 0 ? c.wantStatus : unsigned(statusNormal));
        if (c.objectSetTo != 0) {
            ASSERT_EQ(w.objectStatusRequests.size(), 1u);
            EXPECT_EQ(w.objectStatusRequests[0].second, c.objectSetTo);
        } else {
            EXPECT_TRUE(w.objectStatusRequests.empty());
        }
        o->childSubmap_ = nullptr;
    }
    // Deleted and set to null, so that later tests do not find a pointer to a destroyed object.
    delete xbase;
    xbase = nullptr;
}

// The icon starts Critical by its own source while its object is Marginal, so a switch to object
// source must show as a change of status.
TEST_F(Symbols, AStatusSourceChangeRecomputesTheStatusInAStatusBatch) {
    w.m.app("viewer", {25});
    Submap* s = w.submap(1);
    MapObject* o = w.object("r1", statusMarginal);
    Make k;
    k.source = sourceSymbol;
    k.status = statusCritical;
    TestIcon* i = w.icon(s, o, k);
    TestIcon* shadow = w.icon(w.submap(2), w.object("r1shadow"), k);
    w.shadows[i] = {shadow};

    // Asking for the source it already has succeeds and announces nothing.
    EXPECT_EQ(i->setStatusSource(sourceSymbol, true), 0);
    EXPECT_TRUE(w.m.sentOf(25).empty());
    // 4 is refused as a source with 144, and the old source stays.
    EXPECT_EQ(i->setStatusSource(4, true), -1);
    EXPECT_EQ(_QZwError, 144);
    EXPECT_EQ(i->statusSource(), sourceSymbol);

    EXPECT_EQ(i->setStatusSource(sourceObject, true), 0);
    EXPECT_EQ(i->status(), unsigned(statusMarginal));
    World::Stored r = w.stored(i->symbolId());
    EXPECT_EQ(r.source, sourceObject);
    EXPECT_EQ(r.status, unsigned(statusMarginal));
    EXPECT_EQ(shadow->statusSource(), sourceObject);
    // The end of the batch announced the changed symbols.
    ASSERT_FALSE(w.m.sentOf(25).empty());
    // Only the first id is checked, as the shadow may be announced in the same event.
    EXPECT_EQ(w.m.sentOf(25)[0].ids[0], i->symbolId());
    // The present status is not a change.
    size_t sent = w.m.sent.size();
    i->changeStatus(statusMarginal, true);
    // Sends whatever status changes are waiting. The count stays the same, which proves that
    // changeStatus queued nothing for an equal status.
    w.m.map->sendSymbolStatusEvent();
    EXPECT_EQ(w.m.sent.size(), sent);
}

// ---- removal -----------------------------------------------------------------------

TEST_F(Symbols, RemovingAnIconRemovesItsConnectionsAndObjectAndDeletesTheRecordsAfterTheEvent) {
    // 14 carries the ids of removed symbols and 15 those of removed objects.
    w.m.app("viewer", {14, 15});
    Submap* s = w.submap(1);
    MapObject* router = w.object("router");
    TestIcon* icon = w.icon(s, router);
    std::vector<MapSymbol*> conns;
    std::vector<unsigned> others;
    // A star: three connections from the router icon, each to its own host icon. Every connection
    // has its own object too, so four objects lose their last symbol when the router icon goes.
    for (int n = 1; n <= 3; ++n) {
        TestIcon* end = w.icon(s, w.object(("host" + std::to_string(n)).c_str()));
        others.push_back(end->symbolId());
        conns.push_back(w.conn(s, w.object(("link" + std::to_string(n)).c_str()), icon, end));
    }
    // Entry 0 is the icon and entries 1 to 3 are its connections in the order they were made; the
    // trace check below relies on this.
    std::vector<unsigned> gone{icon->symbolId()};
    for (MapSymbol* c : conns) gone.push_back(c->symbolId());
    for (unsigned id : gone) ASSERT_TRUE(w.stored(id).found);

    _traceMessages = 2;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(w.m.map->deleteSymbol(icon), 0);
    std::string trace = ::testing::internal::GetCapturedStderr();

    // The connections go first, each traced, and all four are announced.
    std::vector<Sent> deleted = w.m.sentOf(14);
    ASSERT_EQ(deleted.size(), 1u);
    // Both lists are sorted before they are compared, so the order of ids within the event is left
    // open.
    std::vector<unsigned> announced = deleted[0].ids;
    std::sort(announced.begin(), announced.end());
    std::vector<unsigned> want = gone;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(announced, want);
    size_t traced = 0;
    // Counts the banners, one for each removed symbol: three connections and the icon make 4.
    // After the first hit the shorter start of the banner is enough to find the next.
    for (size_t at = trace.find(">>> QZw is going to remove the following symbol <<<"); at != std::string::npos;
         at = trace.find(">>> QZw", at + 1))
        ++traced;
    EXPECT_EQ(traced, 4u);
    EXPECT_NE(trace.find("conns( " + std::to_string(gone[1]) + " " + std::to_string(gone[2]) + " " +
                         std::to_string(gone[3]) + " )"),
              std::string::npos)
        << trace;
    // Each removed symbol was its object's last one.
    ASSERT_EQ(w.m.sentOf(15).size(), 1u);
    EXPECT_EQ(w.m.sentOf(15)[0].ids.size(), 4u);
    // Destroyed after the event, each deletes its record.
    for (unsigned id : gone) EXPECT_FALSE(w.stored(id).found) << id;
    for (unsigned id : others) EXPECT_TRUE(w.stored(id).found) << id;
    // The hosts survive without connections because TestConn::detach takes the connection out of
    // both its ends.
    for (unsigned id : others) EXPECT_EQ(w.m.map->findMapSymbol(id)->numConnections(), 0);
}

TEST_F(Symbols, TheLastSymbolTakesItsObjectAlongUnlessItsLabelKeepsTheObject) {
    w.m.app("viewer", {15});
    Submap* s = w.submap(1);
    MapObject* kept = w.object("kept");
    MapObject* dropped = w.object("dropped");
    Make k;
    // This label is the exception to the rule that an object goes with its last symbol.
    k.label = "COLLMAP_REMOVED";
    TestIcon* marker = w.icon(s, kept, k);
    TestIcon* plain = w.icon(s, dropped);
    // Read before the deletion, since the dropped object may no longer exist when its id is
    // compared.
    QZwObjectId keptId = kept->objectId(), droppedId = dropped->objectId();
    MapSymbolList both;
    both.insert(marker);
    both.insert(plain);
    EXPECT_EQ(w.m.map->deleteSymbols(&both), 0);
    ASSERT_EQ(w.m.sentOf(15).size(), 1u);
    EXPECT_EQ(w.m.sentOf(15)[0].ids, (std::vector<unsigned>{unsigned(droppedId)}));
    ASSERT_NE(w.m.map->findMapObject(keptId), nullptr);
    // The kept object is still on the map although it has no symbol left.
    EXPECT_EQ(w.m.map->findMapObject(keptId)->symbols_->size(), 0);
}

// flags are given when the symbol is created, cascade is the argument of its removal. Both must
// ask for it, 4 and 1, before symbols below are taken along.
struct Cascade {
    const char* what;
    unsigned flags;
    int cascade;
    bool belowRemoved;
};

// The tree is top, middle, below, with elsewhere outside it. Middle shows no symbol of the object,
// so the removal has to look further down than the direct children.
TEST_F(Symbols, CreationFlagFourRemovesTheObjectsSymbolsOnSubmapsBelowOnly) {
    const Cascade cases[] = {
        {"flag 4, a direct removal", 4, 1, true},
        {"no flag", 0, 1, false},
        {"flag 4, a removal that follows another", 4, 0, false},
    };
    // Runs on through all rows, so that submap ids do not repeat: 1 to 4, then 5 to 8, then 9 to
    // 12.
    unsigned id = 0;
    for (const Cascade& c : cases) {
        SCOPED_TRACE(c.what);
        Submap* top = w.submap(++id);
        Submap* middle = w.submap(++id, top);
        Submap* below = w.submap(++id, middle);
        Submap* elsewhere = w.submap(++id);
        MapObject* o = w.object(("cascade" + std::to_string(id)).c_str());
        Make k;
        k.flags = c.flags;
        TestIcon* onTop = w.icon(top, o, k);
        TestIcon* onBelow = w.icon(below, o);
        TestIcon* onElsewhere = w.icon(elsewhere, o);
        // Removed symbols are destroyed after the event at the end of the batch. Keeping a batch
        // open here lets the test still ask them whether they are deleted.
        w.m.map->beginBatchMode(3);
        onTop->removeSymbol(c.cascade);
        EXPECT_TRUE(onTop->isDeleted());
        EXPECT_EQ(onBelow->isDeleted() != 0, c.belowRemoved);
        EXPECT_FALSE(onElsewhere->isDeleted());
        w.m.map->endBatchMode(3);
    }
}

TEST_F(Symbols, HidingRebuildsTheTitleOutsideABatchAndShowingWarnsWithoutOne) {
    Submap* s = w.submap(1);
    TestIcon* a = w.icon(s, w.object("a"));
    TestIcon* b = w.icon(s, w.object("b"));
    EXPECT_EQ(a->hide(), 0);
    // Submap 1 had its title rebuilt once, by the hide outside a batch.
    EXPECT_EQ(w.m.titled, std::vector<unsigned>{1});
    EXPECT_TRUE(w.stored(a->symbolId()).found);
    EXPECT_TRUE(a->isHidden());
    EXPECT_FALSE(a->isModified());
    w.m.map->beginBatchMode(6);
    EXPECT_EQ(b->hide(), 0);
    // Hiding a hidden symbol again is no error.
    EXPECT_EQ(b->hide(), 0);
    // Two more hides have happened, but inside the batch they add no title rebuild.
    EXPECT_EQ(w.m.titled, std::vector<unsigned>{1});
    w.m.map->endBatchMode(6);

    EXPECT_FALSE(debugged("MapSymbol::unhide: Batch mode off!"));
    EXPECT_EQ(a->unhide(), 0);
    EXPECT_TRUE(debugged("MapSymbol::unhide: Batch mode off!"));
    EXPECT_FALSE(a->isHidden());
    // The faked Submap::addSymbol is called by unhide alone; making the two icons did not call it.
    EXPECT_EQ(callCount("Submap::addSymbol"), 1);
}

// The global list holds plain pointers, so a symbol that is destroyed must take itself out or the
// list would keep a dangling one.
TEST_F(Symbols, ASymbolDestroyedDuringTheOperatorsDeleteLeavesTheDeleteList) {
    Submap* s = w.submap(1);
    TestIcon* a = w.icon(s, w.object("a"));
    TestIcon* b = w.icon(s, w.object("b"));
    checked_del_list = new MapSymbolList;
    checked_del_list->insert(a);
    checked_del_list->insert(b);
    w.m.map->deleteSymbol(a);
    // The symbol is gone by now; its pointer is only compared, never followed.
    EXPECT_FALSE(checked_del_list->isIn(a));
    EXPECT_TRUE(checked_del_list->isIn(b));
    delete checked_del_list;
    checked_del_list = nullptr;
}

// ---- writing back ------------------------------------------------------------------

TEST_F(Symbols, AFailedStoreKeepsTheChangeForTheNextFlush) {
    Submap* s = w.submap(1);
    TestIcon* i = w.icon(s, w.object("r1"));
    QZ_dbm_db* symbols = w.m.map->record_->db->symInfo;
    // Without the symbol file the store must fail. setLabel still answers 0, because the label in
    // memory has changed and only the write is outstanding.
    w.m.map->record_->db->symInfo = nullptr;
    EXPECT_EQ(i->setLabel("lost?", true, false), 0);
    // Put back before stored() reads the database, which still has the old label "s".
    w.m.map->record_->db->symInfo = symbols;
    EXPECT_TRUE(i->isModified());
    EXPECT_EQ(w.stored(i->symbolId()).label, "s");
    i->flush();
    EXPECT_FALSE(i->isModified());
    EXPECT_EQ(w.stored(i->symbolId()).label, "lost?");
}

TEST_F(Symbols, WhatIsNotStoredOnPurposeClearsTheModifiedBit) {
    Submap* s = w.submap(1);
    TestIcon* i = w.icon(s, w.object("r1"));
    // A submap in this state keeps its symbols from being stored. Unlike a failed store, this
    // counts as done and the modified bit goes.
    s->relayoutReadOnly_ = 1;
    EXPECT_EQ(i->setLabel("relaid", true, false), 0);
    EXPECT_FALSE(i->isModified());
    EXPECT_EQ(w.stored(i->symbolId()).label, "s");
    s->relayoutReadOnly_ = 0;

    w.m.map->record_->state |= mapReadOnly;
    i->setModified();
    i->flush();
    EXPECT_FALSE(i->isModified());
    w.m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
    // Neither attempt reached the database: memory says "relaid" while the record still says "s".
    EXPECT_EQ(w.stored(i->symbolId()).label, "s");
}

// ---- behaviour ---------------------------------------------------------------------

struct Behaviour : Symbols {
    App* app = nullptr;
    Action* action = nullptr;
    void SetUp() override {
        Symbols::SetUp();
        app = w.m.app("Tools", {});
        action = new Action;
        action->name_ = strdup("Ping");
        // Only "Ping" is known, so any other action name leads to the refusal for a missing
        // action.
        qzfake::onCall<Action*, const char*>("App::findAction", [this](const void*, const char* name) -> Action* {
            return name != nullptr && strcmp(name, "Ping") == 0 ? action : nullptr;
        });
        qzfake::onCall<bool, Map*, const QZwObjectIdList*, unsigned int>(
            "Action::isApplicable", [](const void*, Map*, const QZwObjectIdList*, unsigned int) { return true; });
    }
    void TearDown() override {
        free(action->name_);
        // Set to null after the free, so that the destructor does not meet a pointer to freed
        // memory.
        action->name_ = nullptr;
        delete action;
        Symbols::TearDown();
    }
};

TEST_F(Behaviour, ExecuteBehaviourStoresTheTargetsAndTheyShrinkWhenATargetLeaves) {
    Submap* s = w.submap(1);
    TestIcon* i = w.icon(s, w.object("panel"));
    MapObject* t1 = w.object("t1");
    MapObject* t2 = w.object("t2");
    // t1 appears twice on purpose: the stored list must keep order and duplicates, and removing t1
    // later shows how many entries go.
    QZwObjectId ids[] = {t1->objectId(), t2->objectId(), t1->objectId()};
    QZwObjectIdList targets{3, ids};

    EXPECT_EQ(i->setExecuteBehaviorByName("Tools", "Nope", &targets, true), -1);
    EXPECT_EQ(_QZwError, 30);
    EXPECT_EQ(i->setExecuteBehaviorByName("Gone", "Ping", &targets, true), -1);
    EXPECT_EQ(_QZwError, 1);
    // An id that stands for no object on the map; one such target refuses the whole request with
    // 82.
    QZwObjectId stranger[] = {424242};
    QZwObjectIdList strangers{1, stranger};
    EXPECT_EQ(i->setExecuteBehavior(app, "Ping", &strangers, true), -1);
    EXPECT_EQ(_QZwError, 82);

    ASSERT_EQ(i->setExecuteBehavior(app, "Ping", &targets, true), 0);
    EXPECT_TRUE(i->state() & symbolExecutable);
    World::Stored r = w.stored(i->symbolId());
    EXPECT_EQ(r.behavior, int(behaviorExecute));
    EXPECT_EQ(r.targets, (std::vector<QZwObjectId>{ids[0], ids[1], ids[2]}));
    // The link also runs back from the target to the symbol, so that the object knows which
    // symbols to tell when it leaves.
    EXPECT_TRUE(t1->targetingSymbols->isIn(i));
    // The same block again writes nothing.
    i->record_->label[0] = 'X';
    EXPECT_EQ(i->setExecuteBehavior(app, "Ping", &targets, true), 0);
    EXPECT_FALSE(i->isModified());
    // Restored before the next real change, as that writes the whole record and would carry the
    // altered label into the database.
    i->record_->label[0] = 's';

    // Only the first entry for the object goes: t1, t2, t1 becomes t2, t1. Targets remain, so the
    // symbol keeps its execute behaviour.
    i->removeTarget(t1);
    EXPECT_EQ(w.stored(i->symbolId()).targets, (std::vector<QZwObjectId>{ids[1], ids[2]}));
    EXPECT_EQ(i->behavior(), int(behaviorExecute));

    // Going back to explode clears the executable bit, the stored targets and the links from the
    // target objects.
    EXPECT_EQ(i->setExplodeBehavior(true), 0);
    EXPECT_FALSE(i->state() & symbolExecutable);
    EXPECT_FALSE(t2->targetingSymbols->isIn(i));
    EXPECT_TRUE(w.stored(i->symbolId()).targets.empty());
}

struct Execution {
    const char* what;
    int policy;
    int invoked;  // Action::invoke's answer
    int rc;
    int dialogs;
    const char* debug;
};

// Under policy 1 the action is invoked, and any answer but 0 gives -1 and one dialog. The other
// two policies fail with a debug line and no dialog.
TEST_F(Behaviour, ExecutingRunsTheActionOnTheTargetsAndReportsItsFailures) {
    const Execution cases[] = {
        {"the action runs", 1, 0, 0, 0, nullptr},
        {"a communication failure", 1, -1, -1, 1, nullptr},
        {"the targets do not apply", 1, 1, -1, 1, nullptr},
        {"an unsupported policy", 2, 0, -1, 0, "MapSymbol::execute: Target policy not supported."},
        {"an unknown policy", 5, 0, -1, 0, "MapSymbol::execute: Target policy unknown."},
    };
    Submap* s = w.submap(1);
    TestIcon* i = w.icon(s, w.object("panel"));
    MapObject* t = w.object("t");
    QZwObjectId ids[] = {t->objectId()};
    QZwObjectIdList targets{1, ids};
    ASSERT_EQ(i->setExecuteBehavior(app, "Ping", &targets, true), 0);
    for (const Execution& c : cases) {
        SCOPED_TRACE(c.what);
        // The call log keeps growing through the rows, so only the difference is compared.
        int dialogs = callCount("showErrorDialog");
        std::vector<QZwObjectId> selected;
        qzfake::onCall<App*, const char*>("AppManager::findApp", [this](const void*, const char*) { return app; });
        qzfake::onCall<Action*, const char*>("App::findAction", [this](const void*, const char*) { return action; });
        // Installed anew for each row, since it writes to selected and reads c, and both belong to
        // this pass of the loop.
        qzfake::onCall<int, MenuItem*, Map*, Submap*, const QZwObjectIdList*, unsigned int, Widget>(
            "Action::invoke", [&](const void*, MenuItem* item, Map* map, Submap* sub, const QZwObjectIdList* sel,
                                  unsigned int token, Widget) {
                EXPECT_EQ(item, nullptr);
                EXPECT_EQ(map, w.m.map);
                EXPECT_EQ(sub, s);
                EXPECT_EQ(token, 0u);
                for (int n = 0; n < sel->count; ++n) selected.push_back(sel->object_ids[n]);
                return c.invoked;
            });
        // Written straight into the record, which lets the test use a policy that has no meaning,
        // such as 5.
        i->record_->exec.targetPolicy = c.policy;
        EXPECT_EQ(i->execute(), c.rc);
        EXPECT_EQ(callCount("showErrorDialog") - dialogs, c.dialogs);
        if (c.debug != nullptr) {
            EXPECT_TRUE(debugged(c.debug));
        }
        if (c.policy == 1) {
            // The targets reach the action even in the rows where it answers with a failure.
            EXPECT_EQ(selected, std::vector<QZwObjectId>{ids[0]});
        }
    }
    // A missing application names itself.
    qzfake::onCall<App*, const char*>("AppManager::findApp", [](const void*, const char*) -> App* { return nullptr; });
    // The record still has policy 5 from the last row, yet a dialog appears: the application is
    // looked up before the policy is judged.
    EXPECT_EQ(i->execute(), -1);
    std::vector<qzfake::Call> shown = qzfake::callsTo("showErrorDialog");
    ASSERT_FALSE(shown.empty());
    // The lookup returned no application, so the name in the message must come from the symbol's
    // own record.
    EXPECT_NE(shown.back().args[0].find("\"Tools\" is no"), std::string::npos) << shown.back().args[0];
}

}  // namespace
