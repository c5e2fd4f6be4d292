// The map's operations on objects, submaps and symbols, and the
// applications' configuration values, against the real object and map
// databases: the refusals with their codes, the checks' order, loading,
// the ids handed out inside a batch, and what each operation announces.
#include <gtest/gtest.h>

#include <string>

#include "MapModel.h"

using namespace maptest;

namespace {

// Opens the map "ops" through Model before each test and closes it afterwards. The MapObject and
// Submap constructors are answered by qzfake handlers, so a handler has to fill the new element's
// members itself. One that leaves them alone produces an element that the map treats as invalid,
// which is how some tests provoke a failed creation.
struct MapOps : ::testing::Test {
    Model m;
    void SetUp() override { m.open("ops"); }
    void TearDown() override { m.close(); }

    // Map objects made by the constructors the map calls are loaded with a
    // record of their id, as the real ones are.
    void objectsFromIds() {
        // The handler receives the element under construction as an untyped pointer and fills it
        // in place. The template arguments name the constructor's parameters, so this covers the
        // form that takes an id alone. The forms with bindings and comments need handlers of their
        // own.
        qzfake::onCall<void, Map*, QZwObjectId>("MapObject::MapObject", [](const void* p, Map* map, QZwObjectId id) {
            MapObject* o = self<MapObject>(p);
            o->map_ = map;
            o->record_ = newObjInfo(id, nullptr);
            o->record_->status = statusNormal;
            // Registration is part of the constructor's work here. Without it the map could not
            // find the object by its id later, and a second creation call would construct another
            // one.
            map->addMapObject(o);
        });
    }
    // Besides covering the form with bindings and comments, this handler queues the object's
    // event, so a test that uses it sees event 18 without calling addEventObject itself. The
    // bindings are ignored; only the comments end up in the record.
    void objectsFromIdsWithValues() {
        qzfake::onCall<void, Map*, QZwObjectId, QZwFieldBindList*, const char*>(
            "MapObject::MapObject", [](const void* p, Map* map, QZwObjectId id, QZwFieldBindList*, const char* c) {
                MapObject* o = self<MapObject>(p);
                o->map_ = map;
                o->record_ = newObjInfo(id, c);
                o->record_->status = statusNormal;
                map->addMapObject(o);
                map->addEventObject(o);
            });
    }
};

// ---- objects ----------------------------------------------------------------------

TEST_F(MapOps, TheApplicationFormReturnsAnObjectAlreadyOnTheMapWithoutAnEvent) {
    // Model reports only events that an application listens for, so without this registration for
    // 18 the list from kinds() would stay empty and the counts below would prove nothing.
    m.app("viewer", {18});
    objectsFromIds();
    QZwObjectId id = QZwDbCreateObjectBySelectionName("router");
    EXPECT_EQ(m.map->createMapObject(QZwObjectId(0)), nullptr);
    // Each of the three overloads puts its own mark in the message: API for the id alone, UI-2 for
    // id, bindings and comments, UI-1 for a selection name. They all return null on refusal, so
    // the text is what tells which one refused.
    EXPECT_TRUE(debugged("Map::createMapObject(API): Null object ID."));
    MapObject* o = m.map->createMapObject(id);
    ASSERT_NE(o, nullptr);
    m.map->addEventObject(o);   // what the real constructor records
    m.map->sendObjectEvent(18);
    EXPECT_EQ(m.kinds(), std::vector<int>{18});
    EXPECT_EQ(m.map->createMapObject(id), o);
    EXPECT_EQ(m.kinds(), std::vector<int>{18});
    // Counting constructor calls shows that the second request was answered from the map's own
    // list. An equal pointer together with one construction leaves no room for a replaced object.
    EXPECT_EQ(qzfake::callsTo("MapObject::MapObject").size(), 1u);
}

TEST_F(MapOps, DialogFormsUpdateAnExistingObjectAndANamedOneTakesTheSamePath) {
    m.app("viewer", {18});
    objectsFromIdsWithValues();
    QZwObjectId id = QZwDbCreateObjectBySelectionName("switch");
    MapObject* o = m.map->createMapObject(id, nullptr, "first");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(m.kinds(), std::vector<int>{18});
    // An object already on the map takes the update path: the new comments replace the old ones in
    // its record and the same pointer comes back. The event list still holds the single 18 from
    // the creation.
    EXPECT_EQ(m.map->createMapObject(id, nullptr, "second"), o);
    EXPECT_STREQ(o->record_->comments, "second");
    // Creation and update together lead to one writeIfModified. The count is taken here because
    // the named form below updates the object once more.
    EXPECT_EQ(qzfake::callsTo("MapObject::writeIfModified").size(), 1u);
    // A selection name the database knows: the same object, no new event.
    EXPECT_EQ(m.map->createMapObject("switch", nullptr, "third"), o);
    EXPECT_STREQ(o->record_->comments, "third");
    EXPECT_EQ(m.kinds(), std::vector<int>{18});
    EXPECT_EQ(m.map->createMapObject(QZwObjectId(0), nullptr, nullptr), nullptr);
    EXPECT_TRUE(debugged("Map::createMapObject(UI-2): Null object id."));
    // An object that does not load is not kept.
    qzfake::onCall<void, Map*, const char*, QZwFieldBindList*, const char*>(
        "MapObject::MapObject", [](const void*, Map*, const char*, QZwFieldBindList*, const char*) {});
    // The name must be one that the database does not know. A known one, like "switch" above,
    // leads to the object already on the map and would not reach this constructor.
    EXPECT_EQ(m.map->createMapObject("brand-new", nullptr, nullptr), nullptr);
    EXPECT_TRUE(debugged("Map::createMapObject(UI-1): Object not valid."));
}

TEST_F(MapOps, ObjectCreationIsRefusedOnAReadOnlyMap) {
    // The bit is set straight in the record in memory, so the map turns read-only without being
    // reopened.
    m.map->record_->state |= mapReadOnly;
    EXPECT_EQ(m.map->createMapObject(QZwObjectId(5)), nullptr);
    EXPECT_EQ(m.map->createMapObject(QZwObjectId(5), nullptr, nullptr), nullptr);
    EXPECT_EQ(m.map->createMapObject("x", nullptr, nullptr), nullptr);
    EXPECT_TRUE(debugged("Map::createMapObject(API): Map not read-write."));
    EXPECT_TRUE(debugged("Map::createMapObject(UI-2): Map not read-write."));
    EXPECT_TRUE(debugged("Map::createMapObject(UI-1): Map not read-write."));
    // No handler was installed in this test; what counts is that no constructor was entered at
    // all. The refusal comes before anything is built, so there is nothing to undo.
    EXPECT_EQ(qzfake::callsTo("MapObject::MapObject").size(), 0u);
    EXPECT_EQ(m.map->deleteMapObject(nullptr), -1);
    // Cleared again so that TearDown closes the map in the state in which SetUp opened it.
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
}

TEST_F(MapOps, ListingAndFindingObjects) {
    QZwObjectId a = QZwDbCreateObjectBySelectionName("alpha");
    QZwObjectId b = QZwDbCreateObjectBySelectionName("beta");
    m.object(a);
    m.object(b);
    EXPECT_EQ(m.map->findMapObjectBySelectionName("beta")->record_->objectId, b);
    EXPECT_EQ(m.map->findMapObjectBySelectionName("none"), nullptr);
    EXPECT_EQ(m.map->findMapObjectBySelectionName(nullptr), nullptr);

    // A null filter means no restriction. The caller owns the list and deletes it, and that holds
    // for an empty one too.
    MapObjectList* all = m.map->listMapObjects(nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->size(), 2);
    delete all;

    // The binding holds a pointer to v, not a copy. Changing v.un.string_val further down
    // therefore points the same filter at another name.
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>("alpha");
    QZwFieldBinding bind{static_cast<QZwFieldId>(QZW_SELECTION_NAME_FIELD_ID), &v};
    QZwFieldBindList filter{1, &bind};
    MapObjectList* some = m.map->listMapObjects(&filter);
    ASSERT_NE(some, nullptr);
    EXPECT_EQ(some->size(), 1);
    delete some;
    v.un.string_val = const_cast<char*>("nothing");
    MapObjectList* none = m.map->listMapObjects(&filter);
    ASSERT_NE(none, nullptr);   // empty, not null
    EXPECT_EQ(none->size(), 0);
    // Finding nothing is a success, so the error code is 0 and a caller can tell it from a failed
    // listing.
    EXPECT_EQ(_QZwError, 0);
    delete none;
}

TEST_F(MapOps, LoadingAnOpenedMapDropsRecordsThatGiveNothing) {
    // One object that loads and one that does not; icons before the
    // connection that the record lists first.
    qzfake::onCall<void, Map*, objinfo*>("MapObject::MapObject", [](const void* p, Map* map, objinfo* r) {
        // Returning early leaves the element without a record and off the map, which is how object
        // 666 fails to load. The map then has to take its record out of the list.
        if (r->objectId == 666) return;
        MapObject* o = self<MapObject>(p);
        o->map_ = map;
        o->record_ = r;
        map->addMapObject(o);
    });
    qzfake::onCall<void, Map*, submapinfo*>("Submap::Submap", [](const void* p, Map* map, submapinfo* r) {
        Submap* s = self<Submap>(p);
        s->map_ = map;
        s->record_ = r;
        s->symbols_ = new MapSymbolList;
        map->addSubmap(s);
    });
    std::vector<unsigned> order;
    // Submap::createSymbol is where a symbol record arrives once its submap has been found, so the
    // ids collected here show both the order of loading and which records got that far.
    qzfake::onCall<MapSymbol*, syminfo*>("Submap::createSymbol", [&order](const void*, syminfo* r) -> MapSymbol* {
        order.push_back(r->symbolId);
        return r->symbolId == 99 ? nullptr : reinterpret_cast<MapSymbol*>(r);   // not a symbol: only counted
    });
    mapinfo* r = m.map->record_;
    // Object 5 loads and 666 does not. The good record stands first, so dropping the second must
    // end the list at the first and leave the head as it was.
    objinfo* good = newObjInfo(5, nullptr);
    good->next = newObjInfo(666, nullptr);
    r->objects = good;
    submapinfo* sub = newSubmapInfo(1, "Root", nullptr, 0, 0, 1, 0, 0);
    r->submaps = sub;
    r->rootSubmapId = 1;
    r->homeSubmapId = 1;
    // The list runs 30, 10, 99, 20. Record 30 is a connection whose last two arguments are the ids
    // of the icons 10 and 20, so those have to be created first. Record 99 names submap 7, which
    // the map does not have. Loading therefore hands over 10, then 20, then 30: icons in list
    // order, the connection last.
    syminfo* c = newConnSymInfo(30, "c", 5, 1, 2, 2, 1, nullptr, 1, nullptr, 10, 20);
    c->next = newIconSymInfo(10, "a", 5, 1, 2, 2, 1, nullptr, 1, nullptr, 0, 0, 0);
    c->next->next = newIconSymInfo(99, "lost", 5, 7, 2, 2, 1, nullptr, 1, nullptr, 0, 0, 0);
    c->next->next->next = newIconSymInfo(20, "b", 5, 1, 2, 2, 1, nullptr, 1, nullptr, 0, 0, 0);
    r->symbols = c;
    // Both pointers are taken while the records are still linked. Loading takes these two out of
    // their lists, and afterwards nothing else leads to them.
    objinfo* bad = good->next;
    syminfo* lost = c->next->next;

    m.map->construct();
    EXPECT_EQ(m.map->objects_.size(), 1);
    EXPECT_EQ(r->objects, good);
    EXPECT_EQ(good->next, nullptr);   // the bad record left the list
    EXPECT_EQ(m.map->rootSubmap(), m.map->findSubmap(1));
    EXPECT_EQ(m.map->homeSubmap(), m.map->findSubmap(1));
    // The symbol of a missing submap never reaches its submap.
    EXPECT_EQ(order, (std::vector<unsigned>{10, 20, 30}));
    EXPECT_TRUE(debugged("Map::createSymbol: No submap for symbol."));
    // One submap was loaded, so one is asked to construct itself.
    EXPECT_EQ(qzfake::callsTo("Submap::construct").size(), 1u);
    // The two dropped records are freed one by one, because freeing a list would no longer reach
    // them.
    freeObjInfo(bad);
    freeSymInfo(lost);
    // The records are the elements' now, or still the list's.
    r->objects = nullptr;
    r->submaps = nullptr;
    // createSymbol was answered by the handler, so no symbol took over its record. The list is
    // still the test's to free, and the head is cleared so that nothing reaches the freed records
    // when the map closes.
    freeSymInfoList(r->symbols);
    r->symbols = nullptr;
}

// ---- submaps ------------------------------------------------------------------------

TEST_F(MapOps, TheApplicationFormChecksInItsOrder) {
    MapObject* parent = m.object(QZwDbCreateObjectBySelectionName("p"));
    Submap* existing = m.submap(4);
    struct Case {
        int policy, style, flags;
        bool withChild;
        int code;
    };
    // The first row breaks several rules at once (policy 0, style 9, flags 4, a child submap) and
    // gets the code for the flags, so these are checked first. The second row passes that check
    // with flags 3 and fails on policy 0. Policy 3 is refused as well, while 1 and 2 get past the
    // policy check to the child submap or the style. Styles 8 and -1 are refused for the layout.
    const Case cases[] = {
        {0, 9, 4, true, mapErrBadCreateFlags},   // flags first
        {0, 0, 3, false, mapErrBadPolicy},
        {1, 0, 0, true, mapErrHasChildSubmap},
        {3, 0, 0, false, mapErrBadPolicy},
        {2, 8, 0, false, mapErrLayoutNotAllowed},
        {1, -1, 0, false, mapErrLayoutNotAllowed},
    };
    for (const Case& c : cases) {
        // The parent is shared by all rows, so its child is set or cleared each time; otherwise a
        // row would inherit the child of the row before.
        parent->childSubmap_ = c.withChild ? existing : nullptr;
        EXPECT_EQ(m.map->createSubmap(nullptr, parent, c.policy, 0, "n", c.style, c.flags), nullptr);
        EXPECT_EQ(_QZwError, c.code) << c.policy << " " << c.style << " " << c.flags;
    }
    parent->childSubmap_ = nullptr;
    EXPECT_EQ(qzfake::callsTo("Submap::Submap").size(), 1u);   // the fixture's own
    m.map->record_->state |= mapReadOnly;
    // Policy 9 and flags 9 are both unacceptable, yet the code is the one for a read-only map. The
    // map's own state is tested before the arguments.
    EXPECT_EQ(m.map->createSubmap(nullptr, parent, 9, 0, "n", 0, 9), nullptr);
    EXPECT_EQ(_QZwError, mapErrMapReadOnly);
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
}

TEST_F(MapOps, TheDialogFormRefusesTheMetaConnectionStyleTheApplicationFormTakesIt) {
    m.app("viewer", {19});
    MapObject* parent = m.object(QZwDbCreateObjectBySelectionName("p"));
    // The parent has no child submap at this point, so the style is the reason for the refusal.
    // The same style is accepted from the application form below.
    EXPECT_EQ(m.map->createSubmap(parent, "dialog", layoutMetaConn, nullptr, nullptr, nullptr, 1, 0.0f, 0, 0), nullptr);
    EXPECT_EQ(_QZwError, mapErrLayoutNotAllowed);
    parent->childSubmap_ = m.submap(2);
    EXPECT_EQ(m.map->createSubmap(parent, "dialog", layoutRow, nullptr, nullptr, nullptr, 1, 0.0f, 0, 0), nullptr);
    EXPECT_EQ(_QZwError, mapErrHasChildSubmap);
    parent->childSubmap_ = nullptr;

    // The handler takes its id from the map, fills the submap and queues it for the event. Sending
    // is left to createSubmap, which is why the test can observe when the announcement goes out.
    qzfake::onCall<void, Map*, App*, MapObject*, int, int, const char*, int, int>(
        "Submap::Submap", [](const void* p, Map* map, App*, MapObject*, int policy, int, const char*, int style, int) {
            Submap* s = self<Submap>(p);
            Model::fill(s, map, map->nextSubmapId(), style, policy);
            map->addEventSubmap(s);
        });
    Submap* meta = m.map->createSubmap(nullptr, parent, policyShared, 0, "api", layoutMetaConn, 0);
    ASSERT_NE(meta, nullptr);
    // The refusal just before left mapErrHasChildSubmap behind. A successful call resets the code,
    // so 0 here is more than a leftover.
    EXPECT_EQ(_QZwError, 0);
    EXPECT_EQ(m.kinds(), std::vector<int>{19});
    // Inside a batch the announcement waits for the batch's end.
    m.map->beginBatchMode(2);
    Submap* held = m.map->createSubmap(nullptr, nullptr, policyExclusive, 0, "api2", layoutTree, 1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(m.kinds(), std::vector<int>{19});
    m.map->endBatchMode(2);
    EXPECT_EQ(m.kinds(), (std::vector<int>{19, 19}));

    // An invalid submap is not kept: 3.
    qzfake::onCall<void, Map*, App*, MapObject*, int, int, const char*, int, int>(
        "Submap::Submap", [](const void*, Map*, App*, MapObject*, int, int, const char*, int, int) {});
    EXPECT_EQ(m.map->createSubmap(nullptr, nullptr, policyShared, 0, "bad", layoutNone, 0), nullptr);
    // The arguments are acceptable here, so none of the argument codes applies. A submap that does
    // not come out of its constructor valid is reported as lack of memory.
    EXPECT_EQ(_QZwError, mapErrNoMemory);
}

TEST_F(MapOps, SubmapIdsInsideABatchAreWrittenAtItsEnd) {
    // Outside a batch each new id is stored at once and leaves no pending change. Inside one, the
    // counters move in memory only and the record stays modified until the batch ends. With before
    // at 0, id 1 is stored immediately and id 2 waits.
    unsigned before = m.map->record_->lastSubmapId;
    EXPECT_EQ(m.map->nextSubmapId(), before + 1);
    EXPECT_FALSE(m.map->isModified());
    m.map->beginBatchMode(2);
    EXPECT_EQ(m.map->nextSubmapId(), before + 2);
    EXPECT_EQ(m.map->nextSymbolId(), 1u);
    EXPECT_EQ(m.map->nextSymbolId(), 2u);
    EXPECT_TRUE(m.map->isModified());
    // A second copy of the record is opened to see what the database holds, independently of the
    // record in m.map. It shows the id handed out before the batch, not the one from inside it.
    mapinfo* disk = openMap("ops", 1);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->lastSubmapId, before + 1);
    closeMapInfo(disk);
    freeMapInfo(disk);
    m.map->endBatchMode(2);
    EXPECT_FALSE(m.map->isModified());
    disk = openMap("ops", 1);
    ASSERT_NE(disk, nullptr);
    // Ending the batch stores the submap and the symbol counters together, so a single reopening
    // finds both up to date.
    EXPECT_EQ(disk->lastSubmapId, before + 2);
    EXPECT_EQ(disk->lastSymbolId, 2u);
    closeMapInfo(disk);
    freeMapInfo(disk);
}

TEST_F(MapOps, ListingSubmapsByApplicationTypeAndParent) {
    App* mine = m.app("mine", {});
    // Each submap differs in what the listing can select on: the first is plain, the second has an
    // application and type 5, the third has a parent object. A listing that ignored its argument
    // would therefore return 3 and not 1.
    Submap* a = m.submap(1);
    Submap* b = m.submap(2);
    Submap* c = m.submap(3);
    b->app_ = mine;
    b->record_->type = 5;
    QZwObjectId pid = QZwDbCreateObjectBySelectionName("parent");
    c->record_->parentObjectId = pid;
    // Returns -1 for a null list, so a failed listing cannot pass for an empty one, and deletes
    // the list, which belongs to the caller.
    auto count = [&](App* app, int type, QZwFieldBindList* filter) {
        SubmapList* l = m.map->listSubmaps(app, type, filter);
        int n = l ? l->size() : -1;
        delete l;
        return n;
    };
    // A null application, type 0 and a null filter each mean no restriction on that point.
    EXPECT_EQ(count(nullptr, 0, nullptr), 3);
    EXPECT_EQ(count(mine, 0, nullptr), 1);
    EXPECT_EQ(count(nullptr, 5, nullptr), 1);
    EXPECT_EQ(count(nullptr, 6, nullptr), 0);
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>("parent");
    QZwFieldBinding bind{static_cast<QZwFieldId>(QZW_SELECTION_NAME_FIELD_ID), &v};
    QZwFieldBindList filter{1, &bind};
    // The filter is matched against the parent object, not the submap. Only the third submap has
    // parentObjectId set to the object named "parent", so one is found.
    EXPECT_EQ(count(nullptr, 0, &filter), 1);
    (void)a;
}

// ---- symbols ------------------------------------------------------------------------

TEST_F(MapOps, HidingTheLastVisibleSymbolDeselectsItsObject) {
    Submap* s = m.submap(1);
    MapObject* lonely = m.object(QZwDbCreateObjectBySelectionName("lonely"));
    MapObject* twice = m.object(QZwDbCreateObjectBySelectionName("twice"));
    // "lonely" has one symbol, "twice" has two. Hiding l1 and t1 leaves t2 visible, so "twice"
    // keeps its selection and only "lonely" loses it.
    IconSymbol* l1 = m.icon(s, 1, lonely, "l");
    IconSymbol* t1 = m.icon(s, 2, twice, "t1");
    m.icon(s, 3, twice, "t2");
    std::vector<std::vector<unsigned>> deselected;
    // The ids are copied out during the call, so the checks below do not depend on how long the
    // list passed in stays alive.
    qzfake::onCall<void, MapObjectList*, int>("SelectionList::deselectList", [&](const void*, MapObjectList* l, int) {
        std::vector<unsigned> ids;
        MapObjectListIter it(l);
        for (MapObject* o = it++; o; o = it++) ids.push_back(o->record_->objectId);
        deselected.push_back(ids);
    });
    MapSymbolList both;
    both.insert(l1);
    both.insert(t1);
    EXPECT_EQ(m.map->hideSymbols(&both), 0);
    // All objects to deselect go over in one list after the symbols are handled, not in one call
    // per symbol.
    ASSERT_EQ(deselected.size(), 1u);
    EXPECT_EQ(deselected[0], std::vector<unsigned>{lonely->record_->objectId});
    // One submap, one title.
    EXPECT_EQ(m.titled, std::vector<unsigned>{1});
    EXPECT_TRUE(l1->record_->state & symbolHidden);

    // Read-only: refused without a code.
    _QZwError = 77;
    m.map->record_->state |= mapReadOnly;
    EXPECT_EQ(m.map->hideSymbol(t1), -1);
    // The 77 was put there as a marker. That it survives shows that hideSymbol leaves the error
    // code alone when it refuses, whereas deleteSymbol sets one for the same read-only map.
    EXPECT_EQ(_QZwError, 77);
    EXPECT_EQ(m.map->deleteSymbol(t1), -1);
    EXPECT_EQ(_QZwError, mapErrMapReadOnly);
    EXPECT_EQ(m.map->unhideAllSymbols(), -1);
    EXPECT_TRUE(debugged("Map::unhideAllSymbols: Map not read-write."));
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
    EXPECT_EQ(m.map->hideSymbol(nullptr), -1);
    EXPECT_EQ(m.map->deleteSymbols(nullptr), -1);
    EXPECT_TRUE(debugged("Map::deleteSymbols: No symbols."));
}

TEST_F(MapOps, DeletingAHiddenSymbolRetitlesItsSubmapAVisibleOneDoesNot) {
    m.app("viewer", {14, 24});
    Submap* s = m.submap(1);
    MapObject* o = m.object(QZwDbCreateObjectBySelectionName("o"));
    IconSymbol* shown = m.icon(s, 1, o, "shown");
    IconSymbol* hidden = m.icon(s, 2, o, "hidden");
    hidden->record_->state |= symbolHidden;
    // The visible symbol goes first, while the list of retitled submaps is still empty; the other
    // way round, the check after it could not tell which deletion caused the title.
    EXPECT_EQ(m.map->deleteSymbol(shown), 0);
    EXPECT_TRUE(m.titled.empty());
    EXPECT_EQ(m.map->deleteSymbol(hidden), 0);
    EXPECT_EQ(m.titled, std::vector<unsigned>{1});
    // Event 14 comes once for each deletion, whether the symbol was hidden or not. Only the
    // retitling depends on that.
    EXPECT_EQ(m.kinds(), (std::vector<int>{14, 14}));
    EXPECT_EQ(m.map->symbols_.size(), 0);

    IconSymbol* again = m.icon(s, 3, o, "again");
    again->record_->state |= symbolHidden;
    MapSymbolList one;
    one.insert(again);
    EXPECT_EQ(m.map->unhideSymbols(&one), 0);
    // Unhiding adds a single 24 after the two deletions.
    EXPECT_EQ(m.kinds(), (std::vector<int>{14, 14, 24}));
    EXPECT_EQ(m.map->unhideAllSymbols(), 0);
    // The map passes the request on to its submaps. There is one submap here, hence one call.
    EXPECT_EQ(qzfake::callsTo("Submap::unhideAllSymbols").size(), 1u);
}

// ---- configuration values -------------------------------------------------------------

struct AppConfig : MapOps {
    QZwFieldId field = 0;
    QZwFieldValue a{}, b{};
    QZwFieldBinding binds[2];
    // The list points at binds, and SetUp points those at a and b. A test changes what it passes
    // by setting a or b in place.
    QZwFieldBindList values{2, binds};
    void SetUp() override {
        // The base has to run first, because the fields are created in the database that it opens.
        MapOps::SetUp();
        field = QZwDbCreateField("Poll Interval", qzwIntField, 0);
        QZwFieldId other = QZwDbCreateField("Retries", qzwIntField, 0);
        ASSERT_NE(field, 0u);
        a.field_type = b.field_type = qzwIntField;
        // The values start as 30 and 3 with their modified marks at 0, so a test has to mark what
        // it wants written.
        a.un.int_val = 30;
        b.un.int_val = 3;
        binds[0] = {field, &a};
        binds[1] = {other, &b};
    }
    // Reads from the object database directly, without going through the map, and so shows what
    // was really stored.
    int stored(QZwObjectId id, QZwFieldId f) { return QZwDbGetFieldIntegerValue(id, f); }
};

TEST_F(AppConfig, NothingModifiedForANewApplicationCreatesNothing) {
    App* app = m.app("poller", {});
    // Having nothing to write counts as success, and no object is created for it. Otherwise the
    // mere call would leave an empty application object behind.
    EXPECT_EQ(m.map->setAppConfigValues(app, &values), 0);
    EXPECT_EQ(m.map->findAppObject(app), 0u);
    // An application's object is named after the application with the map's name in brackets, here
    // "poller [ops]".
    EXPECT_EQ(QZwDbSelectionNameToObjectId("poller [ops]"), 0u);
    EXPECT_EQ(m.map->setAppConfigValues(nullptr, &values), -1);
    EXPECT_EQ(_QZwError, mapErrNoApplication);
    m.map->record_->state |= mapReadOnly;
    EXPECT_EQ(m.map->setAppConfigValues(app, &values), -1);
    EXPECT_EQ(_QZwError, mapErrMapReadOnly);
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
    // The result is null both for an application that has no object yet and for no application at
    // all. The message below belongs to the second case.
    EXPECT_EQ(m.map->getAppConfigValues(app), nullptr);
    EXPECT_EQ(m.map->getAppConfigValues(nullptr), nullptr);
    EXPECT_TRUE(debugged("Map::getAppConfigValues: No application."));
}

TEST_F(AppConfig, TheFirstModifiedValueMakesTheObjectWithTheWholeList) {
    App* app = m.app("poller", {});
    // Only the first value is marked, yet both 30 and 3 are stored below. A new object gets the
    // whole list, since it has no earlier values for the unmarked fields to keep.
    a.modified = 1;
    EXPECT_EQ(m.map->setAppConfigValues(app, &values), 0);
    QZwObjectId id = m.map->findAppObject(app);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(QZwDbSelectionNameToObjectId("poller [ops]"), id);
    EXPECT_EQ(stored(id, field), 30);
    EXPECT_EQ(stored(id, binds[1].field_id), 3);
    // The entry is in the stored record.
    mapinfo* disk = openMap("ops", 1);
    ASSERT_NE(disk, nullptr);
    ASSERT_NE(disk->appList, nullptr);
    EXPECT_STREQ(disk->appList->appName, "poller");
    EXPECT_EQ(disk->appList->appObjectId, id);
    closeMapInfo(disk);
    freeMapInfo(disk);

    // Then only the modified bindings are written.
    a.modified = 0;
    // 99 is set without the mark and must not arrive, so the stored value stays 30, while the
    // marked 7 replaces 3.
    a.un.int_val = 99;
    b.modified = 1;
    b.un.int_val = 7;
    EXPECT_EQ(m.map->setAppConfigValues(app, &values), 0);
    EXPECT_EQ(stored(id, field), 30);
    EXPECT_EQ(stored(id, binds[1].field_id), 7);
    QZwFieldBindList* got = m.map->getAppConfigValues(app);
    ASSERT_NE(got, nullptr);
    // A lower bound, since the object can carry further fields besides these two, such as its
    // selection name.
    EXPECT_GE(got->count, 2);
}

TEST_F(AppConfig, AnApplicationObjectDeletedElsewhereIsForgottenAndMadeAgain) {
    App* app = m.app("poller", {});
    a.modified = 1;
    ASSERT_EQ(m.map->setAppConfigValues(app, &values), 0);
    QZwObjectId first = m.map->findAppObject(app);
    QZwObjectIdList gone{1, &first};
    // The object is deleted in the database without telling the map, whose entry for the
    // application still holds the old id.
    ASSERT_EQ(QZwDbDeleteObjects(&gone), 0);
    a.modified = 0;
    // Only the second value is marked this time. If the call treated this as an update, the new
    // object would lack the first field; it holds 30 because the whole list is written when an
    // object is made again.
    b.modified = 1;
    EXPECT_EQ(m.map->setAppConfigValues(app, &values), 0);
    QZwObjectId second = m.map->findAppObject(app);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(stored(second, field), 30);   // the whole list
    int entries = 0;
    for (MapAppInfo* e = m.map->appEntries(); e; e = e->next) ++entries;
    // The entry for the deleted object was replaced. A second one beside it would leave two ids
    // for the same application.
    EXPECT_EQ(entries, 1);
}

TEST_F(AppConfig, ASnapshotReadsTheValuesOfItsTime) {
    App* app = m.app("poller", {});
    a.modified = 1;
    ASSERT_EQ(m.map->setAppConfigValues(app, &values), 0);
    QZwObjectId id = m.map->findAppObject(app);
    const long when = 1700000000;
    ASSERT_EQ(QZwDbTakeSnapshot(when), 0);
    // The live value moves to 31 after the snapshot, so that a read at the wrong time would show.
    ASSERT_EQ(QZwDbSetFieldIntegerValue(id, field, 31), 0);
    // stamp selects the time at which the map reads field values; 0 means the current ones.
    m.map->stamp = when;
    QZwFieldBindList* old = m.map->getAppConfigValues(app);
    ASSERT_NE(old, nullptr);
    // Starts at a value that was not stored, so a list without the field fails the check.
    int seen = -1;
    for (int i = 0; i < old->count; ++i)
        if (old->fields[i].field_id == field) seen = old->fields[i].field_val->un.int_val;
    EXPECT_EQ(seen, 30);
    // The two cached object-field lists answer at the same time.
    QZwObjectIdList ids{1, &id};
    // Without a field the call answers with the objects' selection names; the form below asks for
    // a particular field.
    QZwObjectFieldList* names = m.map->getFieldValuesByObjects(&ids);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->count, 1);
    EXPECT_STREQ(names->objects[0].field_value->un.string_val, "poller [ops]");
    QZwObjectFieldList* polls = m.map->getFieldValuesByObjects(field, &ids);
    ASSERT_NE(polls, nullptr);
    EXPECT_EQ(polls->objects[0].field_value->un.int_val, 30);
    m.map->stamp = 0;
    // With the stamp back at 0 the same request gives 31, so the list kept from the snapshot read
    // is not handed out again for the present.
    EXPECT_EQ(m.map->getFieldValuesByObjects(field, &ids)->objects[0].field_value->un.int_val, 31);
}

}  // namespace
