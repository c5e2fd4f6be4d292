// The selection, highlight and clipboard of a real map over the real object
// and map databases: one announcement per change (count, selected-objects
// box, event 2, menus and tools), bulk changes announced once, the highlight
// list, and the clipboard's copies of symbols with their connections, which
// a closing read-write map deletes before it tells the applications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectStage.h"
#include "model/ActiveMap.h"
#include "model/Clipboard.h"
#include "model/ConnSymbol.h"
#include "model/IconSymbol.h"
#include "objdialogs/SelectedObjectsBox.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"
#include "registration/ToolPalManager.h"

using namespace objtest;
using maptest::self;

namespace {

// Sets the stage for the selection tests: three map objects, the global menu and tool managers
// whose notifications are recorded, and one application that listens for event 2.
class Selecting : public ObjectStage {
protected:
    void SetUp() override {
        ObjectStage::SetUp();
        // The objects are inserted as a, b, c, and the tests rely on this order when they compare
        // the selection's ids or take the first two from an iterator.
        for (const char* n : {"a", "b", "c"}) objects.insert(object(n));
        // Menus and tools exist; their notifications are recorded.
        menumgr = new MenuBarManager;
        objmenumgr = new ObjMenuManager;
        toolmgr = new ToolPalManager;
        m.app("viewer", {2});
        // Whatever was sent while the objects were made is dropped, so the event counts in the
        // tests begin at zero.
        m.sent.clear();
    }
    void TearDown() override {
        // The managers are globals, so they are set to null after the delete; the map closes later
        // and must not notify through a stale pointer. The map likewise gives up the box before
        // the box is deleted. The base teardown comes last because these steps still need the open
        // map.
        delete menumgr;
        delete objmenumgr;
        delete toolmgr;
        menumgr = nullptr;
        objmenumgr = nullptr;
        toolmgr = nullptr;
        m.map->setSelectedObjectsBox(nullptr);
        delete box;
        ObjectStage::TearDown();
    }
    SelectionList* selection() { return m.map->selectionList(); }
    size_t eventsOf2() { return m.sentOf(2).size(); }
    size_t told(const char* name) { return qzfake::callsTo(name).size(); }

    MapObjectList objects;
    SelectedObjectsBox* box = nullptr;
};

TEST_F(Selecting, ABulkSelectionIsAnnouncedOnceAndSingleOnesEachTime) {
    unsigned before = selection()->changeCount();
    selection()->selectList(&objects);
    EXPECT_EQ(selection()->changeCount(), before + 1);
    EXPECT_EQ(eventsOf2(), 1u);
    EXPECT_EQ(told("MenuBarManager::selectionChanged"), 1u);
    EXPECT_EQ(told("ObjMenuManager::selectionChanged"), 1u);
    EXPECT_EQ(told("ToolPalManager::updateSensitivity"), 1u);
    EXPECT_EQ(selection()->size(), 3);
    // The list of additions gathered for the announcement has been emptied, so the next change
    // does not report these objects again.
    EXPECT_TRUE(selection()->added->isEmpty());

    // The selection's ids in selection order.
    QZwObjectIdList* ids = selection()->objectList();
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->count, 3);
    MapObjectListIter it(objects);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ids->object_ids[i], it++->objectId());
    QZwDbFreeObjectIdList(ids);

    // Selecting what is selected is no change.
    selection()->select(it[0]);
    EXPECT_EQ(selection()->changeCount(), before + 1);
    EXPECT_EQ(eventsOf2(), 1u);

    selection()->clear(1);
    before = selection()->changeCount();
    MapObjectListIter one(objects);
    for (MapObject* o = one++; o != nullptr; o = one++) selection()->select(o);
    EXPECT_EQ(selection()->changeCount(), before + 3);
    // The total runs from the start of the test: 1 for the bulk selection, 1 for clear(1), and 3
    // for the single selections. The change count was read again after the clear, so it grows by
    // just 3.
    EXPECT_EQ(eventsOf2(), 5u);
}

TEST_F(Selecting, ClearingWithoutNotificationTellsTheBoxAndMenusButNoApplication) {
    box = new SelectedObjectsBox(nullptr, m.map);
    m.map->setSelectedObjectsBox(box);
    selection()->selectList(&objects);
    std::vector<qzfake::Call> updates = qzfake::callsTo("SelectedObjectsBox::selectionChanged");
    ASSERT_EQ(updates.size(), 1u);
    ASSERT_EQ(updates[0].args.size(), 2u);
    // The box receives what was added and what was removed as two lists, with null for the one
    // that does not apply. Selecting fills the first argument and clearing, further down, fills
    // the second.
    EXPECT_NE(updates[0].args[0], "null");
    EXPECT_EQ(updates[0].args[1], "null");

    unsigned before = selection()->changeCount();
    m.sent.clear();
    // The argument 0 keeps the applications out, whereas clear(1) in the test above sends event 2.
    // The change count, the box and the menu bar follow the change either way.
    selection()->clear(0);
    EXPECT_EQ(selection()->size(), 0);
    EXPECT_EQ(selection()->changeCount(), before + 1);
    EXPECT_EQ(eventsOf2(), 0u);
    updates = qzfake::callsTo("SelectedObjectsBox::selectionChanged");
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].args[0], "null");
    EXPECT_NE(updates[1].args[1], "null");
    EXPECT_EQ(told("MenuBarManager::selectionChanged"), 2u);
    MapObjectListIter it(objects);
    for (MapObject* o = it++; o != nullptr; o = it++) EXPECT_FALSE(o->isSelected());
}

TEST_F(Selecting, ToggleAndHighlightSelection) {
    MapObjectListIter it(objects);
    MapObject* a = it++;
    MapObject* b = it++;
    a->select();
    m.sent.clear();
    unsigned before = selection()->changeCount();
    // Only the first object is selected beforehand, so toggling all three deselects it and selects
    // the other two. Mixed as it is, this counts as one change with one event.
    selection()->toggleList(&objects);
    EXPECT_EQ(selection()->changeCount(), before + 1);
    EXPECT_EQ(eventsOf2(), 1u);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());

    // Highlighting tells nobody; selecting the highlighted objects is one
    // announced change.
    HighlightList* lit = m.map->highlightList();
    a->highlight();
    b->highlight();
    EXPECT_EQ(lit->size(), 2);
    EXPECT_EQ(eventsOf2(), 1u);
    // Of the two highlighted objects the second is already selected, so the first is the one
    // added. The event count goes from 1 to 2, and highlighting stays in place until the list is
    // cleared.
    lit->selectHighlighted();
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(eventsOf2(), 2u);
    lit->clear();
    EXPECT_EQ(lit->size(), 0);
    EXPECT_FALSE(a->isHighlighted());
    EXPECT_FALSE(b->isHighlighted());
}

TEST_F(Selecting, ASnapshotsSelectionTellsNoApplication) {
    m.map->record_->state |= mapSnapshot;
    selection()->selectList(&objects);
    // The snapshot mark is needed just for the selection itself and is taken off again before the
    // teardown closes the map. The menus were told all the same, as the count of 1 shows.
    m.map->record_->state &= ~static_cast<unsigned>(mapSnapshot);
    EXPECT_EQ(eventsOf2(), 0u);
    EXPECT_EQ(told("MenuBarManager::selectionChanged"), 1u);
}

// ---- the clipboard -------------------------------------------------------------------------

class Clipping : public ObjectStage {
protected:
    void SetUp() override {
        ObjectStage::SetUp();
        using qzfake::onCall;
        // Copies are made without a submap, as the symbol classes make them.
        onCall<void, Submap*, MapSymbol*, int, int>(
            "IconSymbol::IconSymbol", [](const void* p, Submap*, MapSymbol* source, int, int) {
                // The fake constructor gives the copy a record with symbol id 0 and submap id 0,
                // and takes label and object from its source. Without a record the clipboard would
                // treat the copy as invalid.
                IconSymbol* s = self<IconSymbol>(p);
                s->record_ = newIconSymInfo(0, source->record_->label, source->record_->objectId, 0, 2, 2, 1,
                                            nullptr, 1, nullptr, 0, 0, 0);
                adopt(s, source->mapObject_);
            });
        onCall<void, Submap*, MapObject*, MapSymbol*, MapSymbol*, SymbolType*, const char*, SimpleAppList*,
               unsigned int, int>("ConnSymbol::ConnSymbol",
                                  [](const void* p, Submap*, MapObject* o, MapSymbol*, MapSymbol*, SymbolType*,
                                     const char* label, SimpleAppList*, unsigned int, int) {
                                      ConnSymbol* c = self<ConnSymbol>(p);
                                      // A connection may have no object; its record then carries
                                      // object id 0, and adopt() skips the object's symbol list.
                                      c->record_ = newConnSymInfo(0, label, o ? o->objectId() : 0, 0, 2, 2, 1,
                                                                  nullptr, 1, nullptr, 0, 0);
                                      adopt(c, o);
                                  });
        // A detached copy leaves nothing on a submap to remove.
        for (const char* cls : {"MapSymbol", "ConnSymbol"})
            onCall<int, int>(std::string(cls) + "::removeSymbol", [](const void* p, int) {
                MapSymbol* s = self<MapSymbol>(p);
                s->record_->state |= symbolDeleted;
                // A symbol on a submap is put among the map's event symbols when removed. A
                // clipboard copy has no submap, so the null check is what lets the same handler
                // serve both.
                if (s->submap_ != nullptr) s->submap_->map_->addEventSymbol(s);
                return 0;
            });
    }
    // Links a symbol to its object in both directions and gives it an empty connection list.
    // Without the insertion into symbols_, the object's symbol counts would miss it. Each symbol
    // is adopted once, since a second call would replace the connection list and enter it twice.
    static void adopt(MapSymbol* s, MapObject* o) {
        s->mapObject_ = o;
        s->connections_ = new MapSymbolList;
        if (o != nullptr) o->symbols_->insert(s);
    }

    // Two icons joined by a connection on a submap of the map.
    void network(Map* map, Submap* on) {
        MapObject* a = map->createMapObject(dbObject("left"));
        MapObject* b = map->createMapObject(dbObject("right"));
        MapObject* link = map->createMapObject(dbObject("link"));
        left = place(map, on, new IconSymbol(on, static_cast<syminfo*>(nullptr)), 41, a, "left", nullptr, nullptr);
        right = place(map, on, new IconSymbol(on, static_cast<syminfo*>(nullptr)), 42, b, "right", nullptr, nullptr);
        // The connection is placed last because its record needs the ids of both icons, 41 and 42,
        // and because it is entered in their connection lists, which place() creates.
        conn = place(map, on, new ConnSymbol(on, static_cast<syminfo*>(nullptr)), 43, link, "link", left, right);
    }
    // Puts a symbol on a submap and on the map. A null end1 makes an icon record; otherwise a
    // connection record is made, s must then be a ConnSymbol for the casts below, and end2 must be
    // given too.
    MapSymbol* place(Map* map, Submap* on, MapSymbol* s, unsigned id, MapObject* o, const char* label,
                     MapSymbol* end1, MapSymbol* end2) {
        s->record_ = end1 == nullptr ? newIconSymInfo(id, label, o->objectId(), on->record_->submapId, 2, 2, 1,
                                                      nullptr, 1, nullptr, 0, 0, 0)
                                     : newConnSymInfo(id, label, o->objectId(), on->record_->submapId, 2, 2, 1,
                                                      nullptr, 1, nullptr, end1->symbolId(), end2->symbolId());
        s->submap_ = on;
        adopt(s, o);
        on->symbols_->insert(s);
        map->addMapSymbol(s);
        if (end1 != nullptr) {
            static_cast<ConnSymbol*>(s)->endpoint1_ = end1;
            static_cast<ConnSymbol*>(s)->endpoint2_ = end2;
            // Both icons learn of the connection. The tests copy just the two icons, and the link
            // is found through these lists.
            end1->connections_->insert(s);
            end2->connections_->insert(s);
        }
        return s;
    }
    // Gives the labels in clipboard order and, on the way, checks that what lies there is detached
    // from any submap.
    std::vector<std::string> labels(Clipboard* clip) {
        std::vector<std::string> out;
        MapSymbolListIter it(clip->symbols());
        for (MapSymbol* s = it++; s != nullptr; s = it++) {
            EXPECT_TRUE(s->isDetached());
            out.push_back(s->label());
        }
        return out;
    }

    MapSymbol* left = nullptr;
    MapSymbol* right = nullptr;
    MapSymbol* conn = nullptr;
};

TEST_F(Clipping, TwoIconsAndTheirConnectionCopyAsThreeAndAnEmptyCopyEmptiesTheClipboard) {
    network(m.map, m.submap(1));
    Clipboard* clip = m.map->clipboard();
    MapSymbolList icons;
    icons.insert(left);
    icons.insert(right);
    clip->copyToClipboard(&icons);
    // The link stands between the icons: it is reached from the left icon, before the right one
    // has its turn. Although both icons list it, it is copied once.
    EXPECT_EQ(labels(clip), (std::vector<std::string>{"left", "link", "right"}));
    // Each copy stands for its object beside the original.
    EXPECT_EQ(left->mapObject_->numSymbols(), 2);
    EXPECT_EQ(left->mapObject_->numDetachedSymbols(), 1);

    // One copy taken out alone.
    MapSymbolListIter it(clip->symbols());
    MapSymbol* first = it();
    clip->removeClipboardSymbol(first);
    EXPECT_EQ(labels(clip), (std::vector<std::string>{"link", "right"}));
    // Taking a copy out of the clipboard also takes it off its object, whose count falls from 2
    // back to 1, the original.
    EXPECT_EQ(left->mapObject_->numSymbols(), 1);

    MapSymbolList none;
    clip->copyToClipboard(&none);
    EXPECT_TRUE(clip->symbols()->isEmpty());
    EXPECT_EQ(right->mapObject_->numSymbols(), 1);
}

TEST_F(Clipping, AnInvalidCopyStopsTheCopyAndKeepsTheCopiesMadeSoFar) {
    network(m.map, m.submap(1));
    // This handler replaces the one from SetUp and leaves the connection without a record, so the
    // copy of the link is not valid.
    qzfake::onCall<void, Submap*, MapObject*, MapSymbol*, MapSymbol*, SymbolType*, const char*, SimpleAppList*,
                   unsigned int, int>("ConnSymbol::ConnSymbol",
                                      [](const void*, Submap*, MapObject*, MapSymbol*, MapSymbol*, SymbolType*,
                                         const char*, SimpleAppList*, unsigned int, int) {});
    MapSymbolList icons;
    icons.insert(left);
    icons.insert(right);
    m.map->clipboard()->copyToClipboard(&icons);
    EXPECT_TRUE(maptest::debugged("Clipboard::copyToClipboard: New symbol invalid."));
    // With the order left, link, right the copying stops at the link. The left copy stays on the
    // clipboard, and the right icon is never reached.
    EXPECT_EQ(labels(m.map->clipboard()), std::vector<std::string>{"left"});
}

TEST_F(Clipping, AClosingMapDeletesItsCopiesBeforeItsCloseEvent) {
    mapinfo* made = createMap("closing", nullptr);
    ASSERT_NE(made, nullptr);
    // The new map is closed and its record freed straight away, so that the ActiveMap below opens
    // it from the database by name.
    closeMapInfo(made);
    freeMapInfo(made);
    auto* am = new ActiveMap(m.atlas, "closing", 0);
    ASSERT_TRUE(am->isOpen());
    auto* on = new Submap(am, static_cast<submapinfo*>(nullptr));
    Model::fill(on, am, 1, layoutNone, policyShared);
    network(am, on);
    m.app("viewer", {4});
    MapSymbolList icons;
    icons.insert(left);
    icons.insert(right);
    am->clipboard()->copyToClipboard(&icons);
    ASSERT_EQ(am->clipboard()->symbols()->size(), 3);
    // The position in the call record is noted so that the calls made while building and copying
    // are left out of the order compared below.
    size_t from = qzfake::calls().size();
    am->close();
    // The map object itself outlives close(), so its clipboard can still be asked; it is deleted
    // at the end of the test.
    EXPECT_TRUE(am->clipboard()->symbols()->isEmpty());
    // The copies went through the map's deletion, then the close was sent.
    std::vector<std::string> order;
    const std::vector<qzfake::Call>& calls = qzfake::calls();
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].name == "MapSymbol::removeSymbol" || calls[i].name == "ConnSymbol::removeSymbol" ||
            calls[i].name == "MapSymbol::~MapSymbol" || calls[i].name == "App::sendMapClose")
            order.push_back(calls[i].name);
    // Each copy is first removed, in clipboard order, and the three are destroyed afterwards. The
    // icons are recorded under the base class's removeSymbol and the link under its own, while all
    // three destructions show up as MapSymbol's. An application told of the close earlier could
    // still be dealing with a map that has copies left.
    EXPECT_EQ(order, (std::vector<std::string>{"MapSymbol::removeSymbol", "ConnSymbol::removeSymbol",
                                               "MapSymbol::removeSymbol", "MapSymbol::~MapSymbol",
                                               "MapSymbol::~MapSymbol", "MapSymbol::~MapSymbol",
                                               "App::sendMapClose"}));
    delete am;
}

}  // namespace
