// A submap's geometry, layout control, background and window: the bounds
// and scale factors that fit the drawing into the window, zoom, frame
// conversion, the layout bookkeeping bits, the shift under a new background,
// the title texts and the opening of the window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "SubmapModel.h"
#include "registration/MenuBarManager.h"
#include "widgets/MainWin.h"

using namespace submaptest;

namespace {

// Each test gets a fresh map from the fixture and calls the real submap directly. Results are
// checked in three places: the submap's own fields, the record read back through stored(), and the
// calls the fakes recorded.
class SubmapGeometry : public SubmapTest {};

// An empty submap gets 300 x 250, half of the model's 600 x 500 window, and that size also reaches
// the database. The second submap shows bounds taken from its icons.
TEST_F(SubmapGeometry, BoundsMarginAndStoredSize) {
    Submap* empty = m.submap("empty");
    m.window(empty);
    empty->resetGeometry();
    empty->computeBounds();
    EXPECT_EQ(empty->extentWidth, 300);
    EXPECT_EQ(empty->extentHeight, 250);
    EXPECT_EQ(empty->originX, 0);
    EXPECT_EQ(stored(empty->submapId())->width, 300);
    EXPECT_EQ(stored(empty->submapId())->height, 250);

    Submap* s = m.submap("two");
    s->setLayoutOn();
    m.window(s);
    MapObject* o = m.object(21);
    m.icon(s, o, statusNormal, true, 100, 100);
    m.icon(s, o, statusNormal, true, 300, 200);
    s->resetGeometry();
    s->computeBounds();
    // The icons span 200 by 100. A margin of 45 on both sides gives 290 by 190, and the origin is
    // the smallest coordinate less the margin, 100 - 45 = 55.
    EXPECT_EQ(s->margin, 45);
    EXPECT_EQ(s->extentWidth, 290);
    EXPECT_EQ(s->extentHeight, 190);
    EXPECT_EQ(s->originX, 55);
    EXPECT_EQ(s->originY, 55);
    // The stored size must reach the farthest icon at (300, 200), so only a lower limit is
    // checked.
    EXPECT_GE(s->width(), 300);
    EXPECT_GE(s->height(), 200);
}

// The smaller ratio wins on both axes: 580 / 290 = 2, while 500 / 190 is about 2.6. The drawing is
// then 380 high, which leaves 120, and half of that is the offset of 60.
TEST_F(SubmapGeometry, FittingCentresKeepsTheBorderAndCapsTheRadius) {
    Submap* s = m.submap("fit");
    s->extentWidth = 290;
    s->extentHeight = 190;
    s->margin = 45;
    s->setScaleFactors(580, 500);
    EXPECT_EQ(s->offsetY, 60);
    EXPECT_FLOAT_EQ(s->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(s->scaleY, 2.0f);
    EXPECT_EQ(s->scaledRadius(), 25);  // 30 capped at the maximum radius

    // A row stays at the top.
    Submap* row = m.submap("row", nullptr, layoutRow);
    row->extentWidth = 290;
    row->extentHeight = 190;
    row->margin = 45;
    row->setScaleFactors(580, 500);
    EXPECT_EQ(row->offsetY, 0);

    // At a scale of 0.25 a margin of 45 is 11 pixels, below the border of 30.
    s->resetGeometry();
    // The extent grows by 76 on both the left and right, 2000 + 152 = 2152, so the margin becomes
    // 45 + 76 = 121 and the origin moves to -76. At 0.25 a margin of 121 is just over 30 pixels.
    // The height keeps its 2000.
    s->extentWidth = s->extentHeight = 2000;
    s->margin = 45;
    s->setScaleFactors(500, 500);
    EXPECT_EQ(s->margin, 121);
    EXPECT_EQ(s->extentWidth, 2152);
    EXPECT_EQ(s->extentHeight, 2000);
    EXPECT_EQ(s->originX, -76);

    s->resetGeometry();
    // With a zero extent there is nothing to divide by, so the scale must come out as 1.
    s->setScaleFactors(500, 500);  // no extent yet
    EXPECT_FLOAT_EQ(s->scale, 1.0f);
}

// The whole-number scale of 2 lets integer coordinates come back exactly; a scale below 1 could
// lose units to rounding. The point (55, 40) is the origin itself.
TEST_F(SubmapGeometry, ConversionsRoundTripAndFramesGrowTheStoredSize) {
    Submap* s = m.submap("conv");
    s->originX = 55;
    s->originY = 40;
    s->offsetX = 7;
    s->offsetY = 60;
    s->scaleX = 2.0f;
    s->scaleY = 2.0f;
    for (auto p : {std::pair<int, int>{100, 100}, {55, 40}, {301, 299}}) {
        int x = p.first, y = p.second;
        s->mapToWindow(&x, &y);
        s->windowToMap(&x, &y);
        EXPECT_EQ(x, p.first);
        EXPECT_EQ(y, p.second);
    }

    s->record_->width = 400;
    s->record_->height = 300;
    int x = 50, y = 50;
    // The frame is stretched to the stored size: 50 * 400 / 100 = 200 and 50 * 300 / 100 = 150.
    s->mapFromFrame(&x, &y, 100, 100);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    x = y = 50;
    // A frame wider than the stored 400 raises the width to 800 first, so x maps one to one and
    // stays 50. The height of 300 is larger than the frame's and still scales y to 150. The new
    // width is written to the database.
    s->mapFromFrame(&x, &y, 800, 100);
    EXPECT_EQ(s->width(), 800);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 150);
    EXPECT_EQ(stored(s->submapId())->width, 800);
}

// A factor of 0 means fitting to the window. Setting it while fitting is already on must not mark
// the submap as modified.
TEST_F(SubmapGeometry, ZoomReplacesFittingUntilSetBackToZero) {
    Submap* s = m.submap("zoom");
    ASSERT_TRUE(s->isScalingOn());
    EXPECT_EQ(s->zoomFactor(0, 0, 0, true, 0, 0), 0);
    EXPECT_FALSE(s->isModified());
    ASSERT_EQ(s->zoomFactor(2.0f, 100, 100, true, 0, 0), 0);
    EXPECT_FALSE(s->isScalingOn());
    // Taken before the factor goes back to 0, so it shows the zoomed state: factor, base size, and
    // the scaling bit cleared.
    submapinfo* r = stored(s->submapId());
    EXPECT_FLOAT_EQ(r->zoomFactor, 2.0f);
    EXPECT_EQ(r->baseZoomWidth, 100);
    EXPECT_FALSE(r->state & submapScalingOn);
    ASSERT_EQ(s->zoomFactor(0, 0, 0, true, 0, 0), 0);
    EXPECT_TRUE(s->isScalingOn());
}

TEST_F(SubmapGeometry, LayoutBitsDecideBetweenFullLayoutAndRefresh) {
    Submap* plain = m.submap("plain");
    // A submap with layoutNone has no layout to switch on, so the call fails, and without a debug
    // message. Switching it off succeeds.
    EXPECT_EQ(plain->enableLayout(true), -1);
    EXPECT_TRUE(m.debugLines().empty());
    EXPECT_EQ(plain->enableLayout(false), 0);

    // Undisplayed: the bit is set and written, the layout waits.
    Submap* row = m.submap("row", nullptr, layoutRow, policyShared, nullptr, 1);
    ASSERT_FALSE(row->isLayoutOn());
    ASSERT_EQ(row->enableLayout(true), 0);
    EXPECT_TRUE(stored(row->submapId())->state & submapLayoutOn);
    EXPECT_FALSE(row->isLayoutPending());

    // Inside a batch layout only marks.
    plain->setLayoutOn();
    m.window(plain);
    // Between begin and end, layout() sets the pending bit and lists the submap as changed; ending
    // the batch clears the bit.
    m.map->beginBatchMode(1);
    plain->layout();
    EXPECT_TRUE(plain->isLayoutPending());
    EXPECT_TRUE(m.map->changedSubmaps->isIn(plain));
    m.map->endBatchMode(1);
    EXPECT_FALSE(plain->isLayoutPending());

    // With layout off nothing leads to a full layout, even with all three reasons present. With it
    // on, one reason is enough: a held icon, new connections or a requested re-layout.
    struct Case {
        bool layoutOn, held, newConns, relayout, full;
    } cases[] = {
        {false, true, true, true, false}, {true, false, false, false, false}, {true, true, false, false, true},
        {true, false, true, false, true}, {true, false, false, true, true},
    };
    MapObject* o = m.object(31);
    for (const Case& k : cases) {
        // Every round creates another submap called "bits", so no bits carry over between cases;
        // names need not be unique.
        Submap* s = m.submap("bits");
        if (k.layoutOn) s->setLayoutOn();
        if (k.held) m.icon(s, o, statusNormal, false);
        if (k.newConns) s->setNewConns();
        if (k.relayout) s->setNeedsRelayout();
        EXPECT_EQ(s->needsFullLayout(), k.full)
            << k.layoutOn << k.held << k.newConns << k.relayout;
    }

    // A full re-layout forgets the stored size before the kind runs.
    m.icon(plain, o, statusNormal, true, 100, 100);
    // The stale 999 is far larger than the drawing needs. Ending at 100 x 100, the icon's
    // position, shows that the old size was dropped and not merely grown.
    plain->record_->width = 999;
    plain->record_->height = 999;
    plain->setNeedsRelayout();
    plain->layout();
    EXPECT_FALSE(plain->needsRelayout());
    EXPECT_EQ(plain->width(), 100);
    EXPECT_EQ(plain->height(), 100);

    plain->setNewConnections(true);
    EXPECT_TRUE(stored(plain->submapId())->state & submapNewConns);
}

// The shift brings the smallest coordinate on each axis to 40: x moves by 90 (-50 to 40) and y by
// 20 (20 to 40). Both icons move by the same amount, so b goes from (100, 200) to (190, 220) and
// the arrangement is kept.
TEST_F(SubmapGeometry, ANewBackgroundMovesTheDrawingIntoPositiveCoordinates) {
    Submap* s = m.submap("floor");
    MapObject* o = m.object(41);
    IconSymbol* a = m.icon(s, o, statusNormal, true, -50, 20);
    IconSymbol* b = m.icon(s, o, statusNormal, true, 100, 200);
    s->record_->width = 640;
    ASSERT_EQ(s->setBackgroundGraphics("floor.gif", true), 0);
    EXPECT_EQ(a->xCoord(), 40);
    EXPECT_EQ(a->yCoord(), 40);
    EXPECT_EQ(b->xCoord(), 190);
    EXPECT_EQ(b->yCoord(), 220);
    // One flush per moved icon writes the new positions.
    EXPECT_EQ(qzfake::callsTo("MapSymbol::flush").size(), 2u);
    submapinfo* r = stored(s->submapId());
    EXPECT_STREQ(r->backgroundFile, "floor.gif");
    // The stored width of 640 belonged to the old coordinates and is reset. The submap has no
    // window here, so the window's own background call must not happen.
    EXPECT_EQ(r->width, 0);
    EXPECT_TRUE(qzfake::callsTo("SubmapWin::setBackgroundGraphics").empty());

    // The same file again changes nothing; "" removes it.
    EXPECT_EQ(s->setBackgroundGraphics("floor.gif", true), 0);
    EXPECT_EQ(a->xCoord(), 40);
    ASSERT_EQ(s->setBackgroundGraphics("", true), 0);
    EXPECT_FALSE(s->hasBackgroundGraphics());
    EXPECT_EQ(stored(s->submapId())->backgroundFile, nullptr);

    // Non-negative positions stay where they are.
    ASSERT_EQ(s->setBackgroundGraphics("other.gif", true), 0);
    EXPECT_EQ(a->xCoord(), 40);
    EXPECT_EQ(b->xCoord(), 190);

    // Sets the bit directly in the map's record. The change must fail with the map error, and the
    // bit is cleared again so that TearDown works on a writable map.
    m.map->record_->state |= mapReadOnly;
    EXPECT_EQ(s->setBackgroundGraphics("third.gif", true), -1);
    EXPECT_EQ(_QZwError, mapErrMapReadOnly);
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
}

// The hidden count is of symbols, not objects: both icons stand for the same object and still give
// 2.
TEST_F(SubmapGeometry, TheSubmapTitleCarriesItsSuffixesInOrder) {
    Submap* s = m.submap("Backbone");
    m.window(s);
    MapObject* o = m.object(51);
    m.icon(s, o)->hide();
    m.icon(s, o)->hide();
    s->record_->policy = policyMetaConn;
    s->setLayoutOn();
    s->setReadOnly();
    // Drops the calls recorded during the setup, so exactly one title update is expected below.
    // The handlers are then registered again.
    qzfake::clear();
    m.install();
    s->updateTitle();
    auto titles = qzfake::callsTo("SubmapWin::updateTitle");
    ASSERT_EQ(titles.size(), 1u);
    ASSERT_EQ(titles[0].args.size(), 1u);
    // Searches for the suffixes as one string, which fixes their order and spacing but allows
    // other text around them.
    EXPECT_NE(titles[0].args[0].find("Backbone [Meta-Conn] [Hidden: 2] [Auto-Layout] [Read-Only]"),
              std::string::npos)
        << titles[0].args[0];
}

// A submap of a read-only map says so in its title, its own state aside.
TEST_F(SubmapGeometry, ASubmapOfAReadOnlyMapSaysSoInItsTitle) {
    Submap* s = m.submap("Backbone");
    m.window(s);
    m.install();
    struct Case {
        bool mapReadOnly;
        bool said;
    } cases[] = {{false, false}, {true, true}};
    // The submap's own read-only state is never set, so the suffix can only come from the map.
    // Clearing the recorded calls in each round keeps the count at one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapReadOnly ? "read-only map" : "writable map");
        if (c.mapReadOnly)
            m.map->record_->state |= mapReadOnly;
        else
            m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
        ASSERT_EQ(c.mapReadOnly, m.map->isReadOnly());
        qzfake::clear();
        s->updateTitle();
        auto titles = qzfake::callsTo("SubmapWin::updateTitle");
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(c.said, titles[0].args[0].find("[Read-Only]") != std::string::npos) << titles[0].args[0];
    }
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
}

// The application without interests shows that messages go by interest, as telling everyone would
// record two opens. The second display() must neither replace the window nor send another message.
TEST_F(SubmapGeometry, DisplayingTwiceOpensOneWindowAndTellsTheApplicationsOnce) {
    m.guiUp();
    App* watcher = m.app("watcher", {30, 31});
    m.app("deaf", {});
    Submap* s = m.submap("shown");
    // Differs on purpose from the 600 x 500 the fake window reports, so the checks below can tell
    // the requested size from the real one.
    s->record_->windowWidth = 700;
    s->record_->windowHeight = 400;
    s->display(nullptr);
    ASSERT_NE(s->window(), nullptr);
    SubmapWin* first = s->window();
    s->display(nullptr);
    EXPECT_EQ(s->window(), first);
    auto opened = qzfake::callsTo("App::sendSubmapOpen");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].self, static_cast<const void*>(watcher));
    // The window's real size becomes the record's window and base zoom size.
    EXPECT_EQ(s->windowWidth(), 600);
    EXPECT_EQ(s->windowHeight(), 500);
    EXPECT_EQ(s->baseZoomWidth(), 600);

    // Closing drops the window pointer and sends a single close message, again to the interested
    // application alone.
    s->closeDisplay();
    EXPECT_EQ(s->window(), nullptr);
    EXPECT_EQ(qzfake::callsTo("App::sendSubmapClose").size(), 1u);
}

TEST_F(SubmapGeometry, OpeningTheWindowLeavesItsMenuBarToTheFramework) {
    m.guiUp();
    static char managerHandle;
    // A non-null menu manager is needed here, since without one the zero counts below would prove
    // little. Only the address of the byte is used.
    menumgr = reinterpret_cast<MenuBarManager*>(&managerHandle);
    MenuBarManager::menumgr = menumgr;  // the fakes keep the two apart
    Main_win drawing("mwin", 0, 0, 0, 0, nullptr);
    // Gives the submap window a main window to return, so that a menu bar would have somewhere to
    // go.
    qzfake::onCall<Main_win*>("SubmapWin::mainWin", [&](const void*) { return &drawing; });
    Submap* s = m.submap("shown");
    s->display(nullptr);
    ASSERT_NE(s->window(), nullptr);
    // The view area builds the bar for the first submap of a main window and
    // hands it on to every later one: a build here would add the menus again.
    EXPECT_EQ(qzfake::callsTo("Main_win::createMenuBar").size(), 0u);
    EXPECT_EQ(qzfake::callsTo("Main_win::takeMenuBar").size(), 0u);
    EXPECT_EQ(qzfake::callsTo("buildAppMenuBar").size(), 0u);
    EXPECT_EQ(qzfake::callsTo("MenuBarManager::buildMenuBar").size(), 0u);
    s->closeDisplay();
    // Model::close() does not reset these two globals, so the test must, or later tests would
    // start with a menu manager.
    menumgr = nullptr;
    MenuBarManager::menumgr = nullptr;
}

}  // namespace
