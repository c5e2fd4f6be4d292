// A submap's symbols: the placed list and the holding area with its strip
// in the window, the exclusive policy, and the map API's two symbol queries.
#include <gtest/gtest.h>

#include "SubmapModel.h"

using namespace submaptest;

namespace {

class SubmapSymbols : public SubmapTest {
protected:
    // A clean call log, with the map read-only or read-write.
    void freshLog(bool readOnly) {
        // The log is emptied first and the model installed again after it. The map and its symbols
        // survive this, so both branches set the read-only flag explicitly; otherwise one case
        // would inherit the state of the one before.
        qzfake::clear();
        m.install();
        if (readOnly) m.map->record_->state |= mapReadOnly;
        else m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
    }
};

TEST_F(SubmapSymbols, HeldIconsLineUpAlongTheStripAtFourRadiiEach) {
    m.mapWidth = 600;  // an extent of 300 x 250 then scales by exactly 2
    Submap* s = m.submap("plain");
    m.window(s);
    MapObject* o = m.object(11);
    // The false argument leaves the icon unplaced, which puts it in the holding area instead of
    // the placed list.
    IconSymbol* first = m.icon(s, o, statusNormal, false);
    EXPECT_TRUE(s->holdingArea()->isIn(first));
    EXPECT_FALSE(s->placedSymbols()->isIn(first));

    s->layout();
    EXPECT_EQ(s->window()->holdingFactor, 4);
    int r = s->scaledRadius();
    // With a radius of 25 the first held icon stands at x 100 and the second at x 200, both 50
    // above the lower edge of the window. An assertion stops the test here, since the later
    // positions are computed from this radius.
    ASSERT_EQ(r, 25);
    int x = first->xCoord(), y = first->yCoord();
    // Icon coordinates are in map units while the strip is laid out in window units, so the
    // position is converted before it is compared.
    s->mapToWindowUnshifted(&x, &y);
    EXPECT_EQ(x, 4 * r);
    EXPECT_EQ(y, m.mapHeight - 2 * r);

    // A further held icon needs another layout pass to get its position beside the first.
    IconSymbol* second = m.icon(s, o, statusNormal, false);
    s->layout();
    x = second->xCoord(), y = second->yCoord();
    s->mapToWindowUnshifted(&x, &y);
    EXPECT_EQ(x, 8 * r);
    EXPECT_EQ(s->holdingCount, 2);

    // The strip goes with the last held icon; the count never goes below 0.
    s->removeFromHoldingArea(first);
    // One icon is still held, so the strip keeps its height factor of 4. It drops to 0 when the
    // second one leaves.
    EXPECT_EQ(s->window()->holdingFactor, 4);
    s->removeFromHoldingArea(second);
    EXPECT_EQ(s->window()->holdingFactor, 0);
    // The icon has already left the holding area, so this repeats a removal that has nothing to
    // take out.
    s->removeFromHoldingArea(second);
    EXPECT_GE(s->holdingCount, 0);
}

TEST_F(SubmapSymbols, PlacementMovesBetweenTheLists) {
    Submap* s = m.submap("plain");
    MapObject* o = m.object(12);
    IconSymbol* held = m.icon(s, o, statusNormal, false, 40, 50);
    // Placement by coordinates applies just to icons of that placement type. With the sequence
    // type the call returns -1 and the icon stays held, although it has coordinates.
    held->setPlacementType(placementSequence);
    EXPECT_EQ(s->placeSymbolByCoords(held), -1);
    EXPECT_TRUE(s->holdingArea()->isIn(held));
    held->setPlacementType(placementCoords);
    // After the change of type, the pass over the submap's symbols moves the icon from the holding
    // area to the placed list and marks the placement as changed in the record.
    s->placeSymbolsByCoords();
    EXPECT_TRUE(held->isPlaced());
    EXPECT_TRUE(s->placedSymbols()->isIn(held));
    EXPECT_FALSE(s->holdingArea()->isIn(held));
    EXPECT_TRUE(s->record()->state & submapPlacementChanged);

    // Hidden and shown again, the icon has forgotten its place.
    held->hide();
    // Hiding leaves the icon in the placed list. The move to the holding area comes with unhide,
    // which also resets its x from 40 to 0.
    EXPECT_TRUE(s->placedSymbols()->isIn(held));
    EXPECT_EQ(s->numHiddenIcons(), 1);
    held->unhide();
    EXPECT_TRUE(s->holdingArea()->isIn(held));
    EXPECT_FALSE(held->isPlaced());
    EXPECT_EQ(held->xCoord(), 0);
}

TEST_F(SubmapSymbols, AnExclusiveSubmapAdmitsOnlyItsCreatorOnTheApplicationPlane) {
    App* owner = m.app("owner", {});
    App* other = m.app("other", {});
    // The owner is passed as creator to both submaps, so the policy is what separates the results
    // for the other application.
    Submap* exclusive = m.submap("mine", nullptr, layoutNone, policyExclusive, owner);
    Submap* shared = m.submap("ours", nullptr, layoutNone, policyShared, owner);
    MapObject* o = m.object(13);
    IconSymbol* appPlane = m.icon(exclusive, o, statusNormal, true, 0, 0, planeApplication);
    IconSymbol* userPlane = m.icon(exclusive, o, statusNormal, true, 0, 0, planeUser);
    struct Case {
        Submap* submap;
        App* app;
        MapSymbol* symbol;
        bool allowed;
    } cases[] = {
        {exclusive, other, appPlane, false}, {exclusive, other, nullptr, false}, {exclusive, other, userPlane, true},
        {exclusive, owner, appPlane, true},  {shared, other, appPlane, true},    {shared, other, nullptr, true},
    };
    // A null symbol is treated like one on the application plane: the other application is refused
    // on the exclusive submap and admitted on the shared one. On the user plane the exclusive
    // submap admits it as well.
    for (const Case& c : cases)
        EXPECT_EQ(c.submap->allowsApp(c.app, c.symbol), c.allowed)
            << (c.app == owner ? "owner" : "other") << " on " << c.submap->name();
}

TEST_F(SubmapSymbols, GetSymbolsGivesPlacedThenHeldThenConnections) {
    Submap* s = m.submap("s");
    App* a = m.app("a", {});
    MapObject* o = m.object(14);
    // Held, placed and connection symbols are created interleaved, so the expected order cannot
    // come from the order of creation. Within the placed and the held group, creation order is
    // kept.
    IconSymbol* held1 = m.icon(s, o, statusNormal, false);
    IconSymbol* placed1 = m.icon(s, o, statusNormal, true, 10, 10);
    IconSymbol* placed2 = m.icon(s, o, statusNormal, true, 20, 10, planeUser);
    ConnSymbol* c = m.conn(s, o, placed1, placed2);
    IconSymbol* held2 = m.icon(s, o, statusNormal, false);
    // Just this held icon and the connection get the application, so a query for it returns these
    // two and leaves out the others.
    held2->apps()->insert(a);
    c->apps()->insert(a);

    // The valid plane bits lie within 7. A mask of 8 gives a null list and sets the error, whereas
    // a valid query sets the error to 0.
    EXPECT_EQ(s->getSymbols(8, nullptr), nullptr);
    EXPECT_EQ(_QZwError, mapErrBadPlaneMask);
    struct Case {
        unsigned planes;
        App* app;
        std::vector<MapSymbol*> expected;
    } cases[] = {
        {7, nullptr, {placed1, placed2, held1, held2, c}},
        {planeUser, nullptr, {placed2}},
        {planeApplication, nullptr, {placed1, held1, held2, c}},
        {7, a, {held2, c}},
        {1, nullptr, {}},
    };
    for (const Case& k : cases) {
        MapSymbolList* list = s->getSymbols(k.planes, k.app);
        // A query that matches nothing still returns a list, an empty one, as for plane mask 1.
        // Null is kept for failure.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(_QZwError, 0);
        EXPECT_EQ(items(list), k.expected) << "planes " << k.planes;
        // The caller owns the list but not the symbols in it: the next case expects the same
        // symbols again.
        delete list;
    }
}

TEST_F(SubmapSymbols, TheAttributeFlagsSelectAndExclude) {
    Submap* s = m.submap("s");
    MapObject* o = m.object(15);
    IconSymbol* selected = m.icon(s, o, statusNormal, true, 10, 10);
    IconSymbol* executable = m.icon(s, o, statusNormal, true, 30, 10);
    IconSymbol* heldMarked = m.icon(s, o, statusNormal, false);
    ConnSymbol* meta = m.conn(s, o, selected, executable);
    // This connection gets no mark and appears in none of the expected lists, so a query that
    // returned unmarked symbols would be noticed.
    ConnSymbol* plain = m.conn(s, o, executable, selected);
    selected->setSelected();
    executable->setExecutable();
    heldMarked->setSelected();
    heldMarked->setHighlighted();
    meta->setSelected();
    meta->setMetaConn();
    (void)plain;
    struct Case {
        unsigned flags;
        std::vector<MapSymbol*> expected;
    } cases[] = {
        {0x20, {selected, heldMarked, meta}},
        {0x20 | 0x1, {selected, heldMarked}},
        {0x20 | 0x2, {meta}},
        {0x20 | 0x80, {heldMarked}},
        {0x40, {heldMarked}},
        {0x08, {executable}},
        {0x04, {meta}},
        {0x08 | 0x10, {}},
        {0x01 | 0x02, {}},
        {0x80 | 0x04, {}},
        {0x01, {}},
        {0x10, {}},
        {0x120, {selected, heldMarked, meta}},  // bits above the low eight are not read
    };
    // Some flags select and others narrow. 0x20 gives the three selected symbols; adding 0x1 drops
    // the connection, and adding 0x2 keeps just the connection. 0x1 or 0x10 alone selects nothing,
    // and contradictory pairs give an empty list, not an error. 0x120 gives the same result as
    // 0x20.
    for (const Case& k : cases) {
        MapSymbolList* list = s->listSymbolsByAttributes(7, nullptr, k.flags);
        ASSERT_NE(list, nullptr) << std::hex << k.flags;
        EXPECT_EQ(items(list), k.expected) << "flags 0x" << std::hex << k.flags;
        delete list;
    }
    // The plane mask is checked here as in getSymbols, with the same null result and error, even
    // when the flags are valid.
    EXPECT_EQ(s->listSymbolsByAttributes(8, nullptr, 0x20), nullptr);
    EXPECT_EQ(_QZwError, mapErrBadPlaneMask);
}

TEST_F(SubmapSymbols, CountsFollowTheLists) {
    Submap* s = m.submap("s");
    MapObject* o = m.object(16);
    IconSymbol* a = m.icon(s, o);
    IconSymbol* b = m.icon(s, o);
    m.icon(s, o, statusNormal, false);
    ConnSymbol* c = m.conn(s, o, a, b);
    b->hide();
    c->setHidden();
    // Hidden symbols stay in the totals: two placed icons, one held icon and one connection make
    // 4. The hidden count of 2 is made up of one icon and the connection.
    EXPECT_EQ(s->numSymbols(), 4);
    EXPECT_EQ(s->numIconSymbols(), 3);
    EXPECT_EQ(s->numHeld(), 1);
    EXPECT_EQ(s->numConnections(), 1);
    EXPECT_EQ(s->numHidden(), 2);
    EXPECT_EQ(s->numHiddenIcons(), 1);
    EXPECT_EQ(s->numHiddenConnections(), 1);
}

// The submap hands hiding a list and making an object by id to the map: the
// map's checks and batch apply as if the map had been called itself.
TEST_F(SubmapSymbols, HidingAListGoesThroughTheMap) {
    Submap* s = m.submap("s");
    MapObject* o = m.object(16);
    IconSymbol* a = m.icon(s, o, statusNormal, true, 10, 10);
    IconSymbol* b = m.icon(s, o, statusNormal, true, 20, 10);
    IconSymbol* c = m.icon(s, o, statusNormal, true, 30, 10);
    MapSymbolList list;
    // Just the first and the third icon go into the list; the second stays out and shows that
    // hiding is limited to the list.
    list.insert(a);
    list.insert(c);
    struct Case {
        bool readOnly;
        int result;
        bool hidden;
        const char* message;
    } cases[] = {
        {true, -1, false, "Map::hideSymbols: Map not read-write.\n"},
        {false, 0, true, nullptr},
    };
    // The read-only case has to come first: it expects both icons still visible, and the second
    // case leaves them hidden.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.readOnly);
        freshLog(k.readOnly);
        EXPECT_EQ(s->hideSymbolsOnMap(&list), k.result);
        EXPECT_EQ(a->isHidden() != 0, k.hidden);
        EXPECT_EQ(c->isHidden() != 0, k.hidden);
        EXPECT_FALSE(b->isHidden());
        std::vector<std::string> lines = m.debugLines();
        // The whole list of lines is compared, so a second message would fail too. The log shows
        // string arguments in quotes, hence the quotes added around the expected text.
        if (k.message != nullptr) EXPECT_EQ(lines, std::vector<std::string>{"\"" + std::string(k.message) + "\""});
        else EXPECT_EQ(s->numHiddenIcons(), 2);
    }
}

TEST_F(SubmapSymbols, MakingAnObjectByIdGoesThroughTheMap) {
    Submap* s = m.submap("s");
    MapObject* known = m.object(17);
    struct Case {
        bool readOnly;
        QZwObjectId id;
        MapObject* expected;
        const char* message;
    } cases[] = {
        {true, 17, nullptr, "Map::createMapObject(UI-2): Map not read-write.\n"},
        {false, 0, nullptr, "Map::createMapObject(UI-2): Null object id.\n"},
        {false, 17, known, nullptr},
    };
    // The read-only case uses the valid id 17, so the refusal can come only from the map's state.
    // The null id is then tried on a writable map, where it is the one thing wrong.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        freshLog(k.readOnly);
        EXPECT_EQ(s->createMapObjectById(k.id, nullptr, "spare"), k.expected);
        std::vector<std::string> lines = m.debugLines();
        if (k.message != nullptr) {
            // A refused call has returned null and logged its one message, so the checks on the
            // comments and the write are skipped for it.
            EXPECT_EQ(lines, std::vector<std::string>{"\"" + std::string(k.message) + "\""});
            continue;
        }
        // An object already on the map takes the comments without writing
        // them itself and is written once, when modified.
        ASSERT_EQ(qzfake::callsTo("MapObject::comments").size(), 1u);
        EXPECT_EQ(qzfake::callsTo("MapObject::comments")[0].args, (std::vector<std::string>{"\"spare\"", "false"}));
        EXPECT_EQ(qzfake::callsTo("MapObject::writeIfModified").size(), 1u);
    }
}

}  // namespace
