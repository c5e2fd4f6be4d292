// Icon symbols: the position checks that applications meet, the map API's
// position request, the operator's drag, the description of an unplaced icon
// and drawing on the window.
#include <gtest/gtest.h>

#include "SymbolStage.h"
#include "layout/RowSubmap.h"
#include "layout/SeqSubmap.h"
#include "qzwmapinfo.h"
#include "widgets/SubmapWin.h"

using namespace iconconn;

namespace {

// Width and height are those of the frame in which the point is measured, not the size of the
// icon. The other members are zero.
QZwSymbolPosition coords(int x, int y, int width, int height) {
    QZwSymbolPosition p{};
    p.placement = placementCoords;
    p.un.coords.x = x;
    p.un.coords.y = y;
    p.un.coords.width = width;
    p.un.coords.height = height;
    return p;
}

// An id of 0 names no particular predecessor, which a row accepts.
QZwSymbolPosition after(unsigned id) {
    QZwSymbolPosition p{};
    p.placement = placementSequence;
    p.un.pred_symbol = id;
    return p;
}

// Sets the kind alone and takes any number, so that kinds outside the known range, such as 4 or
// -1, can be tried too.
QZwSymbolPosition placement(int kind) {
    QZwSymbolPosition p{};
    p.placement = kind;
    return p;
}

// Holds one submap for each way of placing: base takes points in a frame, row takes icons after a
// predecessor. Icon a is on base and starts unplaced, which the tests of the holding area and of
// the description rely on.
struct Icons : ::testing::Test {
    Stage st;
    Submap* base = nullptr;
    Submap* row = nullptr;
    MapObject* router = nullptr;
    IconSymbol* a = nullptr;

    void SetUp() override {
        st.open("icons");
        base = st.m.submap(1);
        // A sequence kind: it takes icons placed after a predecessor.
        row = new RowSubmap(st.m.map, static_cast<submapinfo*>(nullptr));
        // Gives the row its own id 2 and its kind; the constructor above got no record to take
        // them from.
        maptest::Model::fill(row, st.m.map, 2, layoutRow, policyShared);
        router = st.object("router");
        a = st.icon(base, router, "A");
    }
    void TearDown() override { st.close(); }

    // Makes an icon the way an application's request does, with the position checked inside the
    // constructor. The result is never null, so callers must ask isValid().
    IconSymbol* apiIcon(Submap* on, QZwSymbolPosition* pos) {
        return new IconSymbol(on, router, nullptr, "api", nullptr, 0, statusNormal, sourceSymbol, pos);
    }
};

TEST_F(Icons, PositionsAreCheckedWithTheMapApiCodes) {
    // Supplies a predecessor that does lie on the row. Icon a, on the other submap, serves for the
    // opposite case.
    IconSymbol* onRow = st.icon(row, router, "R");
    // The frame's edges belong to it: with a width of 100, x may be 0 to 100, and 101 gives 163. A
    // frame without width or height gives 162 even for the point 0, 0. The kind also has to suit
    // the submap: after(0) is fine on the row and gives 106 on base.
    struct Case {
        const char* what;
        Submap* submap;
        QZwSymbolPosition position;
        int result;
        int error;
    } cases[] = {
        {"inside the frame", base, coords(50, 40, 100, 80), 0, 0},
        {"on the frame's far corner", base, coords(100, 80, 100, 80), 0, 0},
        {"no placement", base, placement(placementNone), 0, 0},
        {"x beyond the width", base, coords(101, 40, 100, 80), -1, 163},
        {"y beyond the height", base, coords(50, 81, 100, 80), -1, 163},
        {"a negative x", base, coords(-1, 40, 100, 80), -1, 163},
        {"no width", base, coords(0, 0, 0, 80), -1, 162},
        {"no height", base, coords(0, 0, 100, 0), -1, 162},
        {"placement 4", base, placement(4), -1, 106},
        {"a negative placement", row, placement(-1), -1, 106},
        {"a sequence on a base submap", base, after(0), -1, 106},
        {"a star centre on a row", row, placement(placementStarCenter), -1, 106},
        {"after an icon of the row", row, after(onRow->record_->symbolId), 0, 0},
        {"after no icon in particular", row, after(0), 0, 0},
        {"after an icon of another submap", row, after(a->record_->symbolId), -1, 161},
        {"after an unknown symbol", row, after(9999), -1, 161},
        {"no submap", nullptr, coords(1, 1, 10, 10), -1, 106},
    };
    for (Case& c : cases) {
        // Reset for each case to a value that none expects, so that an error left over from the
        // case before can't pass for the right one.
        _QZwError = -7;
        EXPECT_EQ(IconSymbol::validatePosition(c.submap, &c.position), c.result) << c.what;
        EXPECT_EQ(_QZwError, c.error) << c.what;
    }
    _QZwError = -7;
    // No position at all is a valid request and still clears the error.
    EXPECT_EQ(IconSymbol::validatePosition(base, nullptr), 0);
    EXPECT_EQ(_QZwError, 0);
}

TEST_F(Icons, AnApplicationsIconWithARefusedPositionIsInvalidAndStoresNothing) {
    // One step beyond the right edge, 101 in a width of 100, while y is within the height.
    QZwSymbolPosition outside = coords(101, 40, 100, 80);
    IconSymbol* bad = apiIcon(base, &outside);
    EXPECT_FALSE(bad->isValid());
    EXPECT_EQ(_QZwError, 163);
    // The check comes before the first write, so a refused icon leaves no record behind.
    EXPECT_TRUE(st.writesOf(bad).empty());
    // An invalid icon remains the caller's to delete.
    delete bad;

    QZwSymbolPosition inside = coords(50, 40, 100, 80);
    IconSymbol* good = apiIcon(base, &inside);
    ASSERT_TRUE(good->isValid());
    EXPECT_EQ(good->record_->placementType, placementCoords);
    // Written once, after its position is set.
    ASSERT_EQ(st.writesOf(good).size(), 1u);
    EXPECT_EQ(st.writesOf(good)[0].placement, placementCoords);
    // The submap converts the frame's point to its own size.
    ASSERT_EQ(qzfake::callsTo("Submap::mapFromFrame").size(), 1u);
    // The third argument is the frame's width as text. It must be handed on, since the point 50,
    // 40 means nothing without the frame it was measured in.
    EXPECT_EQ(qzfake::callsTo("Submap::mapFromFrame")[0].args[2], "100");
}

TEST_F(Icons, ADragStoresTheNewPlaceAndTellsTheApplicationsOnce) {
    a->placeAtCoords(10, 20);
    ASSERT_TRUE(a->isPlaced());
    // Forgets the write made by the first placing, so that what follows comes from the drag alone.
    // The events are counted beforehand for the same reason.
    st.writes.clear();
    size_t events = qzfake::callsTo("MapSymbol::sendMoveEvent").size();

    EXPECT_EQ(a->move(70, 90), 0);
    EXPECT_EQ(a->record_->x, 70);
    EXPECT_EQ(a->record_->y, 90);
    EXPECT_EQ(a->record_->placementType, placementCoords);
    EXPECT_TRUE(a->isPlaced());
    // The new place has already been stored, so nothing is left to write.
    EXPECT_FALSE(a->isModified());
    std::vector<Write> w = st.writesOf(a);
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back().x, 70);
    EXPECT_EQ(w.back().y, 90);
    EXPECT_TRUE(w.back().placed);
    // The drag arrives as a window point and is converted once. Here 70, 90 comes out unchanged.
    EXPECT_EQ(qzfake::callsTo("Submap::windowToMap").size(), 1u);
    EXPECT_EQ(qzfake::callsTo("MapSymbol::sendMoveEvent").size(), events + 1);
    // A placed icon leaves the holding area alone.
    EXPECT_TRUE(qzfake::callsTo("Submap::updateHoldingArea").empty());
}

TEST_F(Icons, DraggingAnUnplacedIconRebuildsTheHoldingArea) {
    // The case depends on this: only an icon that was waiting in the holding area leaves a gap
    // there when it gets a place.
    ASSERT_FALSE(a->isPlaced());
    EXPECT_EQ(a->move(5, 6), 0);
    EXPECT_TRUE(a->isPlaced());
    EXPECT_EQ(qzfake::callsTo("Submap::updateHoldingArea").size(), 1u);
    EXPECT_EQ(st.writesOf(a).back().x, 5);
}

TEST_F(Icons, ADragOnAReadOnlySubmapMovesNothingAndSaysWhy) {
    a->placeAtCoords(10, 20);
    base->record_->state |= submapReadOnly;
    st.writes.clear();
    // A refused drag still returns 0, so callers can't tell it from a real one by the result. The
    // unchanged x, the missing write and the dialog show the refusal.
    EXPECT_EQ(a->move(70, 90), 0);
    EXPECT_EQ(a->record_->x, 10);
    EXPECT_TRUE(st.writes.empty());
    ASSERT_EQ(qzfake::callsTo("showErrorDialog").size(), 1u);
    EXPECT_NE(qzfake::callsTo("showErrorDialog")[0].args[0].find("read-only"), std::string::npos);
    EXPECT_EQ(qzfake::callsTo("Submap::refreshGeometry").size(), 1u);
    // While the window moves a group, neither the dialog nor the rescale.
    base->moveInProgress_ = 1;
    EXPECT_EQ(a->move(70, 90), 0);
    EXPECT_EQ(qzfake::callsTo("showErrorDialog").size(), 1u);
    EXPECT_TRUE(qzfake::callsTo("MapSymbol::sendMoveEvent").empty());
}

TEST_F(Icons, ThePositionRequestIsRefusedOnAClosedOrReadOnlyMap) {
    QZwSymbolPosition p = coords(1, 1, 10, 10);
    st.m.map->record_->state |= mapReadOnly;
    EXPECT_EQ(a->setSymbolPosition(&p), -1);
    EXPECT_EQ(_QZwError, mapErrMapReadOnly);
    // The map must be writable again, or the next request would be refused for the map and never
    // reach the check of its position.
    st.m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
    QZwSymbolPosition bad = placement(5);
    EXPECT_EQ(a->setSymbolPosition(&bad), -1);
    EXPECT_EQ(_QZwError, mapErrBadPosition);
    EXPECT_TRUE(qzfake::callsTo("MapSymbol::sendMoveEvent").empty());
}

// The same request as the refused ones above, now accepted: the icon is placed, stored and
// announced with one event, and the error is cleared to 0.
TEST_F(Icons, ThePositionRequestPlacesTheIconAndTellsTheApplications) {
    QZwSymbolPosition p = coords(30, 40, 100, 80);
    EXPECT_EQ(a->setSymbolPosition(&p), 0);
    EXPECT_EQ(_QZwError, 0);
    EXPECT_TRUE(a->isPlaced());
    EXPECT_EQ(qzfake::callsTo("MapSymbol::sendMoveEvent").size(), 1u);
    EXPECT_FALSE(a->isModified());
}

TEST_F(Icons, ThePredecessorAnIconAlreadyHasIsNoMove) {
    IconSymbol* first = st.icon(row, router, "first");
    IconSymbol* second = st.icon(row, router, "second");
    second->placeAfter(first, 0, 0);
    // Names the predecessor that second has already. The request succeeds, but nothing is taken
    // out of the row and no event is sent.
    QZwSymbolPosition same = after(first->record_->symbolId);
    EXPECT_EQ(second->setSymbolPosition(&same), 0);
    EXPECT_TRUE(qzfake::callsTo("MapSymbol::sendMoveEvent").empty());
    EXPECT_TRUE(qzfake::callsTo("Submap::unplaceSymbol").empty());
}

TEST_F(Icons, AnUnplacedIconDescribesNoPositionWhateverItsRecordHolds) {
    // Written straight into the record, past the placing methods, so the icon still counts as
    // unplaced though its record holds a full position.
    a->record_->x = 55;
    a->record_->y = 66;
    a->record_->placementType = placementCoords;
    QZwSymbolInfo info;
    // Fills the result with nonzero bytes, so that a zero below proves the member was written and
    // not just left alone.
    memset(&info, 0xff, sizeof info);
    EXPECT_EQ(a->getSymbolVarietyInfo(&info), 0);
    EXPECT_EQ(info.var_un.position.placement, 0);
    EXPECT_EQ(info.var_un.position.un.coords.x, 0);
    EXPECT_EQ(info.var_un.position.un.coords.y, 0);
    EXPECT_EQ(info.var_un.position.un.coords.width, 0);
    EXPECT_EQ(info.var_un.position.un.coords.height, 0);

    // Placed: the point and the submap's stored size.
    a->placeAtCoords(55, 66);
    // The described size comes from the submap's record, here 300 by 200, and not from any frame
    // the icon was placed with.
    base->record_->width = 300;
    base->record_->height = 200;
    EXPECT_EQ(a->getSymbolVarietyInfo(&info), 0);
    EXPECT_EQ(info.var_un.position.placement, placementCoords);
    EXPECT_EQ(info.var_un.position.un.coords.x, 55);
    EXPECT_EQ(info.var_un.position.un.coords.width, 300);
    EXPECT_EQ(info.var_un.position.un.coords.height, 200);
    EXPECT_EQ(a->getSymbolVarietyInfo(nullptr), -1);
}

TEST_F(Icons, PlacementSettersMarkOnlyRealChanges) {
    a->placeAtCoords(10, 20);
    ASSERT_FALSE(a->isModified());
    // These three set what the icon has already, so it must not be marked as needing a write.
    a->changeCoords(10, 20);
    a->changePlacementType(placementCoords);
    a->markPlaced(false);
    EXPECT_FALSE(a->isModified());
    // The holding area's strip places are drawn, never stored.
    a->storeCoords(1, 2);
    EXPECT_FALSE(a->isModified());
    // A real change made without storing, so the mark stays. The next call passes true, which
    // stores the change and clears the mark.
    a->markRowPlaced();
    EXPECT_TRUE(a->isModified());
    a->markUnplaced(true);
    EXPECT_FALSE(a->isPlaced());
    EXPECT_FALSE(a->isRowPlaced());
    EXPECT_FALSE(a->isModified());
    a->placeAsStarCenter(3, 4);
    EXPECT_TRUE(a->isStarCenter());
    EXPECT_EQ(a->record_->placementType, placementStarCenter);
    // Clearing takes away the kind, the point and the placed state together, and true writes them
    // at once, as the last write shows.
    a->clearPosition(true);
    EXPECT_FALSE(a->isStarCenter());
    EXPECT_EQ(a->record_->placementType, placementNone);
    EXPECT_EQ(a->record_->x, 0);
    Write last = st.writesOf(a).back();
    EXPECT_EQ(last.placement, placementNone);
    EXPECT_FALSE(last.placed);
}

TEST_F(Icons, AHiddenIconIsNotDrawnAndAShownOneGetsItsHandle) {
    base->window_ = new SubmapWin(base, nullptr, 0, 0, 0, 0, 0, 0, nullptr);
    a->placeAtCoords(10, 20);
    a->record_->state |= symbolHidden;
    // Set before the hidden try, so a handle of 0 there means that the window was never asked.
    qzfake::returns("SubmapWin::addIcon", 7);
    a->positionSymbolOnWindow();
    EXPECT_EQ(a->windowHandle_, 0);
    EXPECT_TRUE(qzfake::callsTo("SubmapWin::addIcon").empty());

    a->record_->state &= ~static_cast<unsigned>(symbolHidden);
    a->positionSymbolOnWindow();
    EXPECT_EQ(a->windowHandle_, 7);
    // Drawn once: the next time the picture only moves.
    a->positionSymbolOnWindow();
    EXPECT_EQ(qzfake::callsTo("SubmapWin::addIcon").size(), 1u);
    // Of the three calls so far, the hidden one did nothing, the second added the picture and the
    // third moved it. The handle is what tells adding from moving.
    EXPECT_EQ(qzfake::callsTo("SubmapWin::moveIcon").size(), 1u);

    // A window that refuses the picture leaves the icon without a handle.
    IconSymbol* b = st.icon(base, router, "B");
    // A returned 0 is the window's refusal. It must not be taken for a handle, or later calls
    // would try to move a picture that isn't there.
    qzfake::returns("SubmapWin::addIcon", 0);
    b->positionSymbolOnWindow();
    EXPECT_EQ(b->windowHandle_, 0);
    // Messages are compared by their format text, so the 0x%x stays unfilled here.
    EXPECT_TRUE(maptest::debugged("IconSymbol::positionSymbolOnWindow: Symbol ERROR 0x%x."));
    delete base->window_;
    base->window_ = nullptr;
}

}  // namespace
