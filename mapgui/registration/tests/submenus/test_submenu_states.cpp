// What an opening shows: sensitivity and toggle states read from the real
// submap and map the framework window shows at that moment, set without
// running any value-changed callback.
#include "SubMenuStage.h"

#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/Map.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "registration/SubMenus.h"
#include "widgets/MainWin.h"

using submenustage::Creator;
using submenustage::KeepState;
using submenustage::NoSubmap;

namespace {

// The model as an opening finds it.
struct Model {
    // apply() does not read this flag. The tests build a NoSubmap around the opening instead, so
    // the submap record can still carry state bits that a correct opening must not show.
    bool noSubmap = false;  // the view shows no submap; the map comes from the atlas
    // Read by the two-toggle test, and there just when noSubmap is set as well; set alone it
    // changes nothing.
    bool noMap = false;     // and there is no map either
    // Alone, this leaves the layout, label and map shadow entries sensitive, because a writable
    // submap is enough for them. They grey when the submap is read-only too, or when none is
    // shown. The submap shadow, sort and filter entries grey on this flag alone.
    bool mapReadOnly = false;
    bool submapReadOnly = false;
    bool closing = false;
    // Set by rows of the sort and filter tables; no two-toggle row uses it.
    bool snapshot = false;
    bool submapLayout = false;
    bool mapLayout = false;
    bool submapPlane = false;
    bool mapPlane = false;
};

// Writes a row's model into the real records. Map bits are added and never cleared here, so a
// closing map from one row would stay closing for the next; callers therefore hold a KeepState
// from before this call until the opening is done. The noSubmap and noMap flags are left to the
// caller.
void apply(const Model& model, Map* map, Submap* submap) {
    if (model.mapReadOnly) map->record_->state |= mapReadOnly;
    if (model.closing) map->record_->state |= mapClosing;
    if (model.snapshot) map->record_->state |= mapSnapshot;
    if (model.mapLayout) map->record_->state |= mapLayoutOn;
    if (model.mapPlane) map->record_->state |= mapShowUserPlane;
    // Layout and user plane bits are cleared first, so that false in the model really means off
    // whatever the submap held before. The status-hiding bits are not touched; the filter test
    // sets those itself.
    submap->record_->state &= ~static_cast<unsigned>(submapLayoutOn | submapShowUserPlane);
    if (model.submapReadOnly) submap->record_->state |= submapReadOnly;
    if (model.submapLayout) submap->record_->state |= submapLayoutOn;
    if (model.submapPlane) submap->record_->state |= submapShowUserPlane;
}

// Before every opening both toggles are set, a pattern no model state makes:
// "kept" leaves it, "grey and off" clears both.
enum Shows { kept, greyOff, on, off };

// One row of the two-toggle table: the pull-down to build, the model at the opening, and what both
// toggles must look like afterwards.
struct PairCase {
    const char* name;
    Creator creator;
    Model model;
    // Expected of both toggles alike; no row greys just one of the pair.
    bool sensitive;
    Shows shows;
};

// Builds a model from pointers to its members: the flags listed become true, the rest keep their
// default false. For example, with({&Model::closing, &Model::submapLayout}) is a closing map whose
// submap has layout on, and with({}) is a writable map with everything off.
Model with(std::initializer_list<bool Model::*> flags) {
    Model m;
    for (bool Model::*f : flags) m.*f = true;
    return m;
}

// The rows follow one pattern. A missing or closing map, or a missing submap where the entry needs
// one, greys the on/off entries and clears both toggles; read-only greys them but leaves the
// toggles alone. Some "off" rows set the bit of the other level, as "map layout off" sets
// submapLayout, so an entry that read the wrong record would show on and fail.
const std::vector<PairCase>& pairCases() {
    static const std::vector<PairCase> cases = {
        // Automatic layout of the window's submap.
        {"submap layout on", CreateSubmapLayoutMenu, with({&Model::submapLayout}), true, on},
        {"submap layout off", CreateSubmapLayoutMenu, with({}), true, off},
        {"submap layout, no submap", CreateSubmapLayoutMenu, with({&Model::noSubmap, &Model::submapLayout}), false,
         greyOff},
        {"submap layout, no map", CreateSubmapLayoutMenu, with({&Model::noSubmap, &Model::noMap}), false, greyOff},
        {"submap layout, closing", CreateSubmapLayoutMenu, with({&Model::closing, &Model::submapLayout}), false,
         greyOff},
        {"submap layout, both read-only", CreateSubmapLayoutMenu,
         with({&Model::mapReadOnly, &Model::submapReadOnly, &Model::submapLayout}), false, kept},
        {"submap layout, map read-only", CreateSubmapLayoutMenu, with({&Model::mapReadOnly, &Model::submapLayout}),
         true, on},
        {"submap layout, submap read-only", CreateSubmapLayoutMenu, with({&Model::submapReadOnly}), true, off},
        // Automatic layout of the whole map.
        {"map layout on", CreateMapLayoutMenu, with({&Model::mapLayout}), true, on},
        {"map layout off", CreateMapLayoutMenu, with({&Model::submapLayout}), true, off},
        {"map layout, no submap", CreateMapLayoutMenu, with({&Model::noSubmap, &Model::mapLayout}), true, on},
        {"map layout, no map", CreateMapLayoutMenu, with({&Model::noSubmap, &Model::noMap}), false, greyOff},
        {"map layout, closing", CreateMapLayoutMenu, with({&Model::closing, &Model::mapLayout}), false, greyOff},
        {"map layout, both read-only", CreateMapLayoutMenu, with({&Model::mapReadOnly, &Model::submapReadOnly}),
         false, kept},
        {"map layout, read-only without submap", CreateMapLayoutMenu,
         with({&Model::mapReadOnly, &Model::noSubmap}), false, kept},
        {"map layout, map read-only", CreateMapLayoutMenu, with({&Model::mapReadOnly, &Model::mapLayout}), true, on},
        // Labels carry no state: they only grey.
        {"submap label", CreateSubmapLabelMenu, with({}), true, kept},
        {"submap label, no submap", CreateSubmapLabelMenu, with({&Model::noSubmap}), false, kept},
        {"submap label, closing", CreateSubmapLabelMenu, with({&Model::closing}), false, kept},
        {"submap label, both read-only", CreateSubmapLabelMenu, with({&Model::mapReadOnly, &Model::submapReadOnly}),
         false, kept},
        {"submap label, map read-only", CreateSubmapLabelMenu, with({&Model::mapReadOnly}), true, kept},
        {"map label", CreateMapLabelMenu, with({}), true, kept},
        {"map label, no submap", CreateMapLabelMenu, with({&Model::noSubmap}), true, kept},
        {"map label, no map", CreateMapLabelMenu, with({&Model::noSubmap, &Model::noMap}), false, kept},
        {"map label, closing", CreateMapLabelMenu, with({&Model::closing}), false, kept},
        {"map label, read-only without submap", CreateMapLabelMenu, with({&Model::mapReadOnly, &Model::noSubmap}),
         false, kept},
        {"map label, both read-only", CreateMapLabelMenu, with({&Model::mapReadOnly, &Model::submapReadOnly}), false,
         kept},
        {"map label, map read-only", CreateMapLabelMenu, with({&Model::mapReadOnly}), true, kept},
        // Shadows (the user plane).
        {"submap shadow on", CreateSubmapUserPlaneMenu, with({&Model::submapPlane}), true, on},
        {"submap shadow off", CreateSubmapUserPlaneMenu, with({&Model::mapPlane}), true, off},
        {"submap shadow, no submap", CreateSubmapUserPlaneMenu, with({&Model::noSubmap, &Model::submapPlane}), false,
         greyOff},
        {"submap shadow, closing", CreateSubmapUserPlaneMenu, with({&Model::closing, &Model::submapPlane}), false,
         greyOff},
        {"submap shadow, map read-only", CreateSubmapUserPlaneMenu, with({&Model::mapReadOnly, &Model::submapPlane}),
         false, kept},
        {"submap shadow, submap read-only", CreateSubmapUserPlaneMenu,
         with({&Model::submapReadOnly, &Model::submapPlane}), true, on},
        {"map shadow on", CreateMapUserPlaneMenu, with({&Model::mapPlane}), true, on},
        {"map shadow off", CreateMapUserPlaneMenu, with({&Model::submapPlane}), true, off},
        {"map shadow, no map", CreateMapUserPlaneMenu, with({&Model::noSubmap, &Model::noMap}), false, greyOff},
        {"map shadow, closing", CreateMapUserPlaneMenu, with({&Model::closing}), false, greyOff},
        {"map shadow, both read-only", CreateMapUserPlaneMenu,
         with({&Model::mapReadOnly, &Model::submapReadOnly, &Model::mapPlane}), false, kept},
        {"map shadow, map read-only", CreateMapUserPlaneMenu, with({&Model::mapReadOnly, &Model::mapPlane}), true,
         on},
    };
    return cases;
}

// Adds nothing to the stage; it gives these tests their suite name.
class States : public submenustage::SubMenuStage {};

// Builds a new pull-down for each row before the row's model is applied, so the states checked at
// the end can come from the opening alone and not from the building.
TEST_F(States, TwoTogglePullDownsShowTheModel) {
    for (const PairCase& c : pairCases()) {
        SCOPED_TRACE(c.name);
        Widget cascade = nullptr;
        Widget pane = build(c.creator, "Entry", rootWin, &cascade);
        ASSERT_NE(pane, nullptr);
        OnOffToggles* r = pairOf(pane);
        // The last argument False tells Motif not to run the value-changed callbacks for this
        // preparation.
        XmToggleButtonSetState(r->on, True, False);
        XmToggleButtonSetState(r->off, True, False);
        // Reset after the toggles are prepared, so that the count checked below belongs to the
        // opening.
        valueChanges = 0;
        {
            // Comes before apply(), which changes the shared map and root submap that the
            // following rows use again.
            KeepState keep(m, {m.root});
            apply(c.model, m.map, m.root);
            // Declared outside the if so that it lasts through open(). Locals are destroyed in
            // reverse order, so the view's missing submap ends before the KeepState does.
            std::unique_ptr<NoSubmap> none;
            if (c.model.noSubmap) none.reset(new NoSubmap(rootWin, m, !c.model.noMap));
            open(cascade);
        }
        // Checked after the block has closed: sensitivity and set state live in the widgets, so
        // they still show what the opening left there.
        EXPECT_EQ(isSensitive(r->on), c.sensitive);
        EXPECT_EQ(isSensitive(r->off), c.sensitive);
        // Turns the expected pattern into one value per toggle: kept wants both set, on and off
        // want just their own, and greyOff matches neither line, so both must be clear. A closing
        // map with layout on is greyOff and gives false, false.
        bool wantOn = c.shows == kept || c.shows == on;
        bool wantOff = c.shows == kept || c.shows == off;
        EXPECT_EQ(isSet(r->on), wantOn);
        EXPECT_EQ(isSet(r->off), wantOff);
        // The opening has to change toggles silently; a callback run here would act on the map as
        // if the user had chosen the entry.
        EXPECT_EQ(valueChanges, 0);
        // The next row builds its own pull-down under the same window, so this one is removed
        // first.
        XtDestroyWidget(cascade);
    }
}

// The sort pull-down on the row submap R: the stored order's toggle, None
// for an order without a toggle, grey where sorting cannot happen.
TEST_F(States, TheSortPullDownShowsTheOrder) {
    // The row submap must be shown before the pull-down is built, because the root submap cannot
    // be sorted and would be grey in each row.
    Main_win* rowsWin = showRows();
    ASSERT_NE(rowsWin, nullptr);
    struct SortCase {
        const char* name;
        Model model;
        // Stored in the submap as it is. The expected toggle is given separately in shown, because
        // orders without a toggle, such as sortByMacAddress or 42, must fall back to toggle 0.
        int order;
        bool sensitive;
        int shown;  // toggle set after the opening; -1 all off; -2 all kept set
    };
    // The grey rows all store sortByName, whose toggle is 2. Read-only and snapshot must leave the
    // toggles as they were, while closing and a missing submap must clear them, so in none of
    // these may toggle 2 alone appear set.
    const SortCase cases[] = {
        {"label", with({}), sortByLabel, true, 1},
        {"name", with({}), sortByName, true, 2},
        {"address", with({}), sortByAddress, true, 3},
        {"status", with({}), sortByStatus, true, 4},
        {"type", with({}), sortByType, true, 5},
        {"none", with({}), sortNone, true, 0},
        {"mask", with({}), sortByMask, true, 6},
        {"vendor", with({}), sortByVendor, true, 7},
        {"location", with({}), sortByLocation, true, 8},
        {"mac address shows None", with({}), sortByMacAddress, true, 0},
        {"an order out of range shows None", with({}), 42, true, 0},
        {"read-only map", with({&Model::mapReadOnly}), sortByName, false, -2},
        {"snapshot", with({&Model::snapshot}), sortByName, false, -2},
        {"closing", with({&Model::closing}), sortByName, false, -1},
        {"no submap", with({&Model::noSubmap}), sortByName, false, -1},
    };
    // A single pull-down is built and opened again for each row, so the rows also show that an
    // opening leaves nothing of the previous order behind.
    Widget cascade = nullptr;
    Widget pane = build(CreateSortSubmapMenu, "Sort", rowsWin, &cascade);
    ASSERT_NE(pane, nullptr);
    ToggleSet* r = setOf(pane);
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // With all toggles set beforehand, an opening that clears them can be told from one that
        // leaves them alone.
        for (Widget t : r->toggles) XmToggleButtonSetState(t, True, False);
        valueChanges = 0;
        {
            KeepState keep(m, {rows});
            apply(c.model, m.map, rows);
            rows->setSortOrderField(c.order);
            std::unique_ptr<NoSubmap> none;
            // The last argument is true because the map stays available here; just the submap is
            // missing.
            if (c.model.noSubmap) none.reset(new NoSubmap(rowsWin, m, true));
            open(cascade);
        }
        for (int i = 0; i < toggleSetSize; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(isSensitive(r->toggles[i]), c.sensitive);
            // With shown 3, toggle 3 alone must be set. With -1 no index matches, so all must be
            // off. With -2 the first comparison is true for each index, so all must still be set.
            EXPECT_EQ(isSet(r->toggles[i]), c.shown == -2 || c.shown == i);
        }
        EXPECT_EQ(valueChanges, 0);
    }
}

// The model is left unchanged, so the greying comes from the submap itself and not from a
// read-only, closing or snapshot map.
TEST_F(States, TheSortPullDownIsGreyOnASubmapThatCannotBeSorted) {
    Widget cascade = nullptr;
    Widget pane = build(CreateSortSubmapMenu, "Sort", rootWin, &cascade);
    ASSERT_NE(pane, nullptr);
    ToggleSet* r = setOf(pane);
    // Guards the premise: if the root submap became sortable, the expectations below would test
    // something else.
    ASSERT_FALSE(m.root->isSortable());
    // One toggle is set as a mark. If the opening cleared the toggles or moved the choice to None
    // at index 0, the check for i == 3 would fail.
    XmToggleButtonSetState(r->toggles[3], True, False);
    open(cascade);
    for (int i = 0; i < toggleSetSize; ++i) {
        EXPECT_FALSE(isSensitive(r->toggles[i])) << i;
        EXPECT_EQ(isSet(r->toggles[i]), i == 3) << i;
    }
}

// The filter pull-down: a set toggle is a hidden status class.
TEST_F(States, TheFilterPullDownShowsTheHiddenClasses) {
    struct FilterCase {
        const char* name;
        Model model;
        unsigned int hidden;  // submap state bits
        bool sensitive;
        // Toggle indexes, ignored when allKept is true. An empty list with allKept false means
        // that all toggles must be off.
        std::vector<int> set;  // toggles set after the opening; "all" for kept
        bool allKept;
    };
    const unsigned int critical = submapHideCritical, user2 = submapHideUser2;
    // All status classes the toggles stand for. It serves as the value of one row and as the mask
    // that clears the submap before each row.
    const unsigned int every = submapHideMarginal | submapHideCritical | submapHideNormal | submapHideUnknown |
                               submapHideUnmanaged | submapHideAcknowledged | submapHideUser1 | submapHideUser2 |
                               submapHideUnreachable;
    // The four grey rows all hide the critical class, yet none may show toggle 1 alone: read-only
    // and snapshot keep the toggles as they were, closing and a missing submap clear them.
    const FilterCase cases[] = {
        {"nothing hidden", with({}), 0, true, {}, false},
        {"critical and user2 hidden", with({}), critical | user2, true, {1, 7}, false},
        {"every class hidden", with({}), every, true, {0, 1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"unreachable hidden", with({}), submapHideUnreachable, true, {8}, false},
        {"read-only map", with({&Model::mapReadOnly}), critical, false, {}, true},
        {"snapshot", with({&Model::snapshot}), critical, false, {}, true},
        {"closing", with({&Model::closing}), critical, false, {}, false},
        {"no submap", with({&Model::noSubmap}), critical, false, {}, false},
    };
    Widget cascade = nullptr;
    Widget pane = build(CreateFilterSubmapMenu, "Filter", rootWin, &cascade);
    ASSERT_NE(pane, nullptr);
    ToggleSet* r = setOf(pane);
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (Widget t : r->toggles) XmToggleButtonSetState(t, True, False);
        valueChanges = 0;
        {
            KeepState keep(m, {m.root});
            apply(c.model, m.map, m.root);
            // Clearing the whole mask before adding the row's bits makes the hidden set exact. For
            // critical and user2, just those two bits remain and toggles 1 and 7 must be set.
            m.root->record_->state &= ~every;
            m.root->record_->state |= c.hidden;
            std::unique_ptr<NoSubmap> none;
            if (c.model.noSubmap) none.reset(new NoSubmap(rootWin, m, true));
            open(cascade);
        }
        for (int i = 0; i < toggleSetSize; ++i) {
            SCOPED_TRACE(i);
            // For the set {1, 7} this is true at indexes 1 and 7 and false elsewhere; allKept
            // makes it true for each index.
            bool want = c.allKept || std::find(c.set.begin(), c.set.end(), i) != c.set.end();
            EXPECT_EQ(isSensitive(r->toggles[i]), c.sensitive);
            EXPECT_EQ(isSet(r->toggles[i]), want);
        }
        EXPECT_EQ(valueChanges, 0);
    }
}

// The record names the framework window: an opening reads the submap shown
// in it now, not the one shown when the pull-down was built.
TEST_F(States, AnOpeningReadsTheViewShownNow) {
    Widget cascade = nullptr;
    Widget pane = build(CreateSubmapLayoutMenu, "Automatic Layout", rootWin, &cascade);
    ASSERT_NE(pane, nullptr);
    OnOffToggles* r = pairOf(pane);
    // The two submaps get opposite layout bits, so the state of the toggle tells which of them an
    // opening has read.
    m.root->record_->state &= ~static_cast<unsigned>(submapLayoutOn);
    rows->record_->state |= submapLayoutOn;
    open(cascade);
    EXPECT_FALSE(isSet(r->on));
    // Changes the view without rebuilding the pull-down. If the record held the submap from the
    // time of building, the second opening would still show off.
    ASSERT_NE(showRows(), nullptr);
    open(cascade);
    EXPECT_TRUE(isSet(r->on));
    EXPECT_FALSE(isSet(r->off));
}

}  // namespace
