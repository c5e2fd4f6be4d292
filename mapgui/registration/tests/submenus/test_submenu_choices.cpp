// The operator's choices in the sub-menus and the single-entry commands, on
// the real map model: automatic layout (with event 40 to the interested
// applications only), shadows, labels of the selection, sort orders with the
// re-layout question, and the hidden status classes.
#include "SubMenuStage.h"

#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "registration/SubMenus.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

using submenustage::Creator;
using submenustage::KeepState;
using submenustage::MapInAtlas;
using submenustage::NoSubmap;

namespace {

// Puts a text into double quotes, the form in which the recorded calls hold a string argument.
// Every expected box text goes through here before it is compared with errorTexts() or a call's
// args, so "x" is compared as the three characters quote, x, quote.
std::string quoted(const char* text) { return std::string("\"") + text + "\""; }

// Compared whole with the first argument of showWarningDialog, so the line break and the wording
// both have to match.
const char kResortQuestion[] = "This will relayout the symbols in this submap.\nDo you want to continue?";

// Stage for the tests of choices: the shared map and windows plus three registered applications. A
// test drives a toggle or command, then reads the model, the toggles, the recorded box calls and
// the events that reached the applications.
class Choices : public submenustage::SubMenuStage {
protected:
    void SetUp() override {
        SubMenuStage::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // applications would be added to a half-built stage.
        if (HasFatalFailure()) return;
        // Listed in name order: alpha, beta, gamma; beta takes no event 40.
        gamma = addApp("gamma", 2);
        // The applications are added as gamma, alpha, beta, which is not the name order. A test
        // that finds alpha before gamma in events therefore shows that delivery follows the list
        // and not the order of adding.
        alpha = addApp("alpha", 1);
        beta = addApp("beta", 0);
    }
    App* alpha = nullptr;
    App* beta = nullptr;
    App* gamma = nullptr;
};

// Every case builds a fresh pull-down, puts model and toggles into a known state, makes one choice
// and then compares the model, the toggles, the error box and the events.
TEST_F(Choices, SwitchingTheSubmapsLayoutTellsTheInterestedApplications) {
    struct LayoutCase {
        const char* name;
        bool onRoot;        // the home submap, which has no layout style
        bool wasOn;
        bool readOnly;      // the submap (the map stays read-write)
        bool chooseOn;
        bool nowOn;
        bool announced;
        const char* error;  // the error box's text, or null
    };
    // The home submap first: it is shown until R is.
    const LayoutCase cases[] = {
        {"no layout style", true, false, false, true, false, false,
         "Auto-Layout cannot be enabled\non a submap set to no layout."},
        {"switched on", false, false, false, true, true, true, nullptr},
        {"switched off", false, true, false, false, false, true, nullptr},
        // The model refuses a read-only submap: nothing changed, nothing is
        // announced.
        {"refused on a read-only submap", false, false, true, true, false, false, nullptr},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Submap* submap = c.onRoot ? m.root : rows;
        if (!c.onRoot) {
            // Once R is shown it stays in the view for the later cases, so the home submap's case
            // has to come first in the table.
            ASSERT_NE(showRows(), nullptr);
        }
        // The choice acts on the submap in the view. If the view showed another one, the checks
        // below would read the wrong submap.
        ASSERT_EQ(shownWindow(), submap->window()->mainWin());
        KeepState keep(m, {submap});
        if (c.wasOn)
            submap->record_->state |= submapLayoutOn;
        else
            submap->record_->state &= ~static_cast<unsigned>(submapLayoutOn);
        // Set last and straight in the record, after the layout bit has been given its starting
        // value, so that only the choice itself meets the read-only state.
        if (c.readOnly) submap->record_->state |= submapReadOnly;
        Widget pane = build(CreateSubmapLayoutMenu, "Automatic Layout", rootWin);
        ASSERT_NE(pane, nullptr);
        OnOffToggles* r = pairOf(pane);
        // The pane is never opened here, so the toggles are set by hand to match the model. The
        // final False keeps Motif from calling the value-changed callbacks, which would already
        // carry out a choice.
        XmToggleButtonSetState(r->on, c.wasOn, False);
        XmToggleButtonSetState(r->off, !c.wasOn, False);
        // Emptied after the preparation, so that whatever is found afterwards was caused by the
        // one choice.
        events.clear();
        qzfake::clear();
        recordEvents();
        choose(c.chooseOn ? r->on : r->off);
        EXPECT_EQ(submap->isLayoutOn() != 0, c.nowOn);
        // With an error both toggles end up set: in the first case off was set beforehand because
        // wasOn is false, the choice then sets on, and the handler does not reset the partner.
        if (c.error != nullptr) {
            EXPECT_EQ(errorTexts(), std::vector<std::string>{quoted(c.error)});
            // The toggles stay as the operator left them.
            EXPECT_TRUE(isSet(r->on));
            EXPECT_TRUE(isSet(r->off));
        } else {
            EXPECT_TRUE(errorTexts().empty());
            // The toggles follow the choice even where the model refused it: in the read-only case
            // on is set although isLayoutOn() stays 0.
            EXPECT_EQ(isSet(r->on), c.chooseOn);
            EXPECT_EQ(isSet(r->off), !c.chooseOn);
        }
        if (c.announced) {
            // Two of the three applications, since beta did not ask. The assertion is fatal
            // because the next lines index the vector.
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0].app, alpha);
            EXPECT_EQ(events[1].app, gamma);
            for (const auto& e : events) {
                EXPECT_EQ(e.submapName, "R");
                EXPECT_EQ(e.submapId, rows->submapId());
                // The event carries the state after the switch, 1 for switched on and 0 for
                // switched off.
                EXPECT_EQ(e.layoutOn, c.nowOn ? 1 : 0);
            }
        } else {
            EXPECT_TRUE(events.empty());
        }
    }
}

// Both pull-downs hang on R's window but act on the map. The layout is checked on the map and on
// R, the shadows on every submap of the list.
TEST_F(Choices, TheWholeMapsLayoutAndShadowsFollowTheChoice) {
    Main_win* rowsWin = showRows();
    ASSERT_NE(rowsWin, nullptr);
    // Both bits start cleared on R, so finding them set later can only come from the map-wide
    // choice.
    rows->record_->state &= ~static_cast<unsigned>(submapLayoutOn | submapShowUserPlane);
    Widget layout = build(CreateMapLayoutMenu, "Layout All", rowsWin);
    Widget shadows = build(CreateMapUserPlaneMenu, "Shadows All", rowsWin);
    ASSERT_TRUE(layout && shadows);
    OnOffToggles* l = pairOf(layout);
    OnOffToggles* s = pairOf(shadows);

    choose(l->on);
    EXPECT_TRUE(m.map->isLayoutOn() != 0);
    EXPECT_TRUE(rows->isLayoutOn() != 0);
    EXPECT_TRUE(isSet(l->on));
    EXPECT_FALSE(isSet(l->off));
    choose(l->off);
    EXPECT_FALSE(m.map->isLayoutOn() != 0);
    EXPECT_FALSE(rows->isLayoutOn() != 0);
    EXPECT_FALSE(isSet(l->on));
    EXPECT_TRUE(isSet(l->off));
    // The map-wide switch is no submap's own: no event 40.
    EXPECT_TRUE(events.empty());

    choose(s->on);
    EXPECT_TRUE(m.map->isUserPlaneShown() != 0);
    // The map-wide choice has to reach submaps that are not in the view as well; R is the only one
    // shown.
    for (Submap* each : {m.root, m.subA, m.subB, rows}) EXPECT_TRUE(each->isUserPlaneShown() != 0) << each->name();
    choose(s->off);
    EXPECT_FALSE(m.map->isUserPlaneShown() != 0);
    // The same four submaps again, so that switching off is shown to reach as far as switching on
    // did.
    for (Submap* each : {m.root, m.subA, m.subB, rows}) EXPECT_FALSE(each->isUserPlaneShown() != 0) << each->name();
}

// The counterpart of the map-wide shadows: only the submap in the view may change, both in memory
// and in its stored state.
TEST_F(Choices, TheSubmapsShadowsFollowTheChoice) {
    Main_win* rowsWin = showRows();
    ASSERT_NE(rowsWin, nullptr);
    // The home submap starts without shadows too, so that the later check on it would notice a
    // choice that spread beyond R.
    m.root->record_->state &= ~static_cast<unsigned>(submapShowUserPlane);
    rows->record_->state &= ~static_cast<unsigned>(submapShowUserPlane);
    Widget pane = build(CreateSubmapUserPlaneMenu, "Shadows", rowsWin);
    ASSERT_NE(pane, nullptr);
    OnOffToggles* r = pairOf(pane);
    choose(r->on);
    EXPECT_TRUE(rows->isUserPlaneShown() != 0);
    // Written at once.
    EXPECT_NE(storedState(rows) & submapShowUserPlane, 0u);
    // R is the one shown, so neither the home submap nor the map's own switch may move with it.
    EXPECT_FALSE(m.root->isUserPlaneShown() != 0);
    EXPECT_FALSE(m.map->isUserPlaneShown() != 0);
    EXPECT_TRUE(isSet(r->on));
    EXPECT_FALSE(isSet(r->off));
    choose(r->off);
    EXPECT_FALSE(rows->isUserPlaneShown() != 0);
    EXPECT_EQ(storedState(rows) & submapShowUserPlane, 0u);
    EXPECT_TRUE(isSet(r->off));
    EXPECT_TRUE(events.empty());
}

// The same toggles serve two creators: one limits the change to the symbols on the shown submap,
// the other reaches the selected objects' symbols on every submap. Each case compares the full set
// of labels, so a label changed by mistake is noticed as well.
TEST_F(Choices, LabelsOfTheSelectedObjects) {
    // A1's symbol lies on A, which the home view does not show.
    struct LabelCase {
        const char* name;
        Creator creator;
        std::vector<MapObject*> selected;
        bool hide;
        int view;  // 0 the home submap, 1 no submap (map through the atlas), 2 no map
        const char* error;
        std::vector<MapSymbol*> hidden;  // labels hidden afterwards; every other stays shown
    };
    // The third and fourth cases differ only in the creator: with A1 selected and the home submap
    // in view, the submap's entry hides nothing and reports no error, while the map's entry hides
    // symA1. With no submap in view the map's entry still works and only the submap's entry
    // complains.
    const LabelCase cases[] = {
        {"hide on this submap", CreateSubmapLabelMenu, {m.objA, m.objB}, true, 0, nullptr, {m.symA, m.symB}},
        {"show on this submap", CreateSubmapLabelMenu, {m.objA}, false, 0, nullptr, {}},
        {"this submap only", CreateSubmapLabelMenu, {m.objA1}, true, 0, nullptr, {}},
        {"every submap", CreateMapLabelMenu, {m.objA1}, true, 0, nullptr, {m.symA1}},
        {"every submap without a submap shown", CreateMapLabelMenu, {m.objA1, m.objB}, true, 1, nullptr,
         {m.symA1, m.symB}},
        {"empty selection", CreateSubmapLabelMenu, {}, true, 0, "Cannot perform operation. Selection list empty. ",
         {}},
        {"empty selection, every submap", CreateMapLabelMenu, {}, true, 0,
         "Cannot perform operation. Selection list empty. ", {}},
        {"no submap", CreateSubmapLabelMenu, {m.objA}, true, 1, "Could not get submap.", {}},
        {"no map", CreateSubmapLabelMenu, {m.objA}, true, 2, "No map currently open.", {}},
        {"no map, every submap", CreateMapLabelMenu, {m.objA}, true, 2, "No map currently open.", {}},
    };
    const std::vector<MapSymbol*> all = {m.symA, m.symB, m.symA1, m.symA2};
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Labels hidden by the previous case are shown again first, otherwise they would count as
        // hidden in this one.
        for (MapSymbol* s : all) s->setDisplayLabelState(true, true);
        // The selection belongs to the map and outlives a case, so it is emptied before this
        // case's objects are selected.
        m.map->selectionList()->clear(0);
        for (MapObject* o : c.selected) m.map->selectionList()->select(o);
        Widget pane = build(c.creator, "Labels", rootWin);
        ASSERT_NE(pane, nullptr);
        OnOffToggles* r = pairOf(pane);
        qzfake::clear();
        recordEvents();
        {
            // Held by pointer because only some cases take the submap away. The block ends its
            // life right after the choice, before any result is read. The last argument is true
            // for view 1, where the map can still be reached, and false for view 2.
            std::unique_ptr<NoSubmap> none;
            if (c.view != 0) none.reset(new NoSubmap(rootWin, m, c.view == 1));
            choose(c.hide ? r->off : r->on);
        }
        if (c.error != nullptr)
            EXPECT_EQ(errorTexts(), std::vector<std::string>{quoted(c.error)});
        else
            EXPECT_TRUE(errorTexts().empty());
        for (MapSymbol* s : all) {
            // A label outside the expected list must still be displayed, so an empty list means
            // that none of the four was touched.
            bool hidden = std::find(c.hidden.begin(), c.hidden.end(), s) != c.hidden.end();
            EXPECT_EQ(s->isLabelDisplayed(), !hidden) << s->label();
        }
    }
    // The last case leaves A selected.
    m.map->selectionList()->clear(0);
}

// Covers the sort pull-down: which choices ask first, which answers let the sort go ahead, and
// what the toggles show when it does not.
TEST_F(Choices, SortingAsksBeforeARelayoutTheSubmapDoesNotMakeItself) {
    // Sorting acts on the program's open map, so the stage's map has to be the atlas's current one
    // for as long as this object lives.
    MapInAtlas open(m);
    Main_win* rowsWin = showRows();
    ASSERT_NE(rowsWin, nullptr);
    struct SortCase {
        const char* name;
        bool layoutOn;
        int answer;  // the warning box's answer: 1 OK, 2 Cancel, 0 unattended
        int chosen;  // toggle in menu order
        int order;   // afterwards
        bool asked;
    };
    // Without automatic layout only answer 1 sorts. In the cancelled case toggle 3 (address) is
    // chosen, the box answers 2, and the order stays sortByName; 0, the unattended answer, counts
    // as a refusal too.
    const SortCase cases[] = {
        {"automatic layout on", true, 0, 1, sortByLabel, false},
        {"automatic layout on, none", true, 0, 0, sortNone, false},
        {"agreed", false, 1, 3, sortByAddress, true},
        {"cancelled", false, 2, 3, sortByName, true},
        {"unattended", false, 0, 5, sortByName, true},
        {"agreed, location", false, 1, 8, sortByLocation, true},
    };
    Widget pane = build(CreateSortSubmapMenu, "Sort", rowsWin);
    ASSERT_NE(pane, nullptr);
    ToggleSet* r = setOf(pane);
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeepState keep(m, {rows});
        if (c.layoutOn)
            rows->record_->state |= submapLayoutOn;
        else
            rows->record_->state &= ~static_cast<unsigned>(submapLayoutOn);
        rows->setSortOrderField(sortByName);
        // Index 2 is Name in menu order, which matches the order just given to R. False again
        // keeps the callbacks from running.
        for (int i = 0; i < toggleSetSize; ++i) XmToggleButtonSetState(r->toggles[i], i == 2, False);
        qzfake::clear();
        // Set for cases that must not ask as well; there the count of calls below shows that the
        // box never came up.
        qzfake::returns<int>("showWarningDialog", c.answer);
        choose(r->toggles[c.chosen]);
        EXPECT_EQ(rows->sortOrder(), c.order);
        auto asked = qzfake::callsTo("showWarningDialog");
        // Fatal, because the text check reads the first recorded call.
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(asked[0].args[0], quoted(kResortQuestion));
        }
        // The pull-down shows the choice until its next opening.
        for (int i = 0; i < toggleSetSize; ++i) EXPECT_EQ(isSet(r->toggles[i]), i == c.chosen) << i;
    }
    // Without a submap in the view the toggles follow, nothing is sorted.
    rows->setSortOrderField(sortByName);
    qzfake::clear();
    {
        // The map remains reachable and only the submap is missing, so the sort stops for want of
        // a submap and not for want of a map.
        NoSubmap none(rowsWin, m, true);
        choose(r->toggles[1]);
    }
    EXPECT_EQ(rows->sortOrder(), sortByName);
    EXPECT_TRUE(isSet(r->toggles[1]));
    EXPECT_TRUE(qzfake::callsTo("showWarningDialog").empty());
}

// The ten commands take map, submap and window directly, without a pull-down. SortByMacAddress is
// among them although the pull-down has no toggle for it.
TEST_F(Choices, TheSortCommandsSetTheirOrder) {
    MapInAtlas open(m);
    Main_win* rowsWin = showRows();
    ASSERT_NE(rowsWin, nullptr);
    typedef void (*Command)(Map*, Submap*, Main_win*);
    const struct {
        Command command;
        int order;
    } cases[] = {{SortByLabel, sortByLabel},       {SortByName, sortByName},     {SortByAddress, sortByAddress},
                 {SortByStatus, sortByStatus},     {SortByType, sortByType},     {SortNone, sortNone},
                 {SortByMask, sortByMask},         {SortByVendor, sortByVendor}, {SortByLocation, sortByLocation},
                 {SortByMacAddress, sortByMacAddress}};
    rows->record_->state |= submapLayoutOn;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        // Starts from a different order than the expected one, or the check would pass without any
        // sort: SortByName starts from label, the others from name.
        rows->setSortOrderField(c.order == sortByName ? sortByLabel : sortByName);
        qzfake::clear();
        c.command(m.map, rows, rowsWin);
        EXPECT_EQ(rows->sortOrder(), c.order);
        // R lays itself out: nothing to ask.
        EXPECT_TRUE(qzfake::callsTo("showWarningDialog").empty());
        // No submap, or one that cannot be sorted: nothing happens.
        int rootOrder = m.root->sortOrder();
        // With OK as the prepared answer, a refusal in the box cannot be the reason why the two
        // calls below change nothing.
        qzfake::returns<int>("showWarningDialog", 1);
        c.command(m.map, nullptr, rowsWin);
        c.command(m.map, m.root, rootWin);
        // The home submap has no layout style to sort by, so its order stays as read before the
        // calls, and R keeps the order it has just been given.
        EXPECT_EQ(m.root->sortOrder(), rootOrder);
        EXPECT_EQ(rows->sortOrder(), c.order);
    }
}

// While the question is up the program serves the applications; one of them
// deletes the submap before the operator answers OK.
TEST_F(Choices, ASubmapDeletedWhileTheQuestionIsUpIsNotSorted) {
    MapInAtlas open(m);
    Main_win* rowsWin = showRows();
    ASSERT_NE(rowsWin, nullptr);
    rows->record_->state &= ~static_cast<unsigned>(submapLayoutOn);
    // Read beforehand, because rows points to a deleted object once the question has been
    // answered.
    unsigned int id = rows->submapId();
    qzfake::clear();
    // Runs inside SortByLabel, at the moment the box would be on the screen. It deletes the submap
    // and then answers 1, so the command goes on with agreement but must find the submap gone
    // before it touches the pointer.
    qzfake::onCall<int, const char*, Widget>("showWarningDialog", [&](const void*, const char*, Widget) {
        EXPECT_EQ(m.map->deleteSubmap(rows), 0);
        return 1;
    });
    SortByLabel(m.map, rows, rowsWin);
    EXPECT_EQ(m.map->findSubmap(id), nullptr);
    EXPECT_EQ(qzfake::callsTo("showWarningDialog").size(), 1u);
    // Clears the fixture's pointer to the deleted submap, so that nothing run after the test can
    // follow it.
    rows = nullptr;
}

// The question also lets a request close the map, or open another map in
// its place, before the operator answers OK: that map is not touched.
TEST_F(Choices, AMapClosedOrReplacedWhileTheQuestionIsUpIsNotSorted) {
    // The first case is the control: the same path with nothing happening meanwhile does sort, so
    // the unchanged order in the other two comes from the change to the map.
    MapInAtlas open(m);
    Main_win* rowsWin = showRows();
    ASSERT_NE(rowsWin, nullptr);
    rows->record_->state &= ~static_cast<unsigned>(submapLayoutOn);
    struct Case {
        const char* name;
        std::function<void()> meanwhile, undo;
        int order;
    };
    // A copy, because the third case frees the record's string and the undo step has to rebuild
    // it.
    std::string keptName = m.map->record_->name;
    const Case cases[] = {
        {"still open", [] {}, [] {}, sortByLabel},
        {"closed", [&] { m.atlas->currentMap = nullptr; }, [&] { m.atlas->currentMap = m.map; }, sortByName},
        {"another map under the same address",
         [&] {
             // The Map object and its address stay the same and only the name differs, so
             // comparing pointers would not notice the exchange. The record owns its name as a
             // malloc string, hence free and strdup.
             free(m.map->record_->name);
             m.map->record_->name = strdup("another");
         },
         [&] {
             free(m.map->record_->name);
             m.map->record_->name = strdup(keptName.c_str());
         },
         sortByName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rows->setSortOrderField(sortByName);
        qzfake::clear();
        qzfake::onCall<int, const char*, Widget>("showWarningDialog", [&](const void*, const char*, Widget) {
            // The change happens between question and answer, and the answer is always OK, so only
            // a check made after the box returns can prevent the sort.
            c.meanwhile();
            return 1;
        });
        SortByLabel(m.map, rows, rowsWin);
        // Put back before the checks, so that the next case and the tear-down find the stage's own
        // map open under its own name.
        c.undo();
        EXPECT_EQ(qzfake::callsTo("showWarningDialog").size(), 1u);
        EXPECT_EQ(rows->sortOrder(), c.order);
    }
}

// Calls the check behind the sort choices by itself, including without a window or a submap.
TEST_F(Choices, ConfirmResortAnswers) {
    const struct {
        const char* name;
        bool layoutOn;
        int answer;
        bool withWindow;
        bool agreed;
        bool asked;
    } cases[] = {
        {"layout on", true, 2, true, true, false},
        {"layout on, no window", true, 2, false, true, false},
        {"OK", false, 1, true, true, true},
        {"Cancel", false, 2, true, false, true},
        {"unattended", false, 0, true, false, true},
        {"no window to ask in", false, 1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeepState keep(m, {rows});
        if (c.layoutOn)
            rows->record_->state |= submapLayoutOn;
        else
            rows->record_->state &= ~static_cast<unsigned>(submapLayoutOn);
        qzfake::clear();
        qzfake::returns<int>("showWarningDialog", c.answer);
        // With layout on the prepared answer is Cancel and the result is still true, so the box
        // was not consulted. Without a window the prepared answer is OK and the result is false,
        // so missing consent counts as a refusal.
        EXPECT_EQ(ConfirmResort(rows, c.withWindow ? rootWin : nullptr), c.agreed);
        EXPECT_EQ(qzfake::callsTo("showWarningDialog").size(), c.asked ? 1u : 0u);
    }
    // No submap means no agreement, even with a window to ask in.
    EXPECT_FALSE(ConfirmResort(nullptr, rootWin));
}

// Each filter toggle and each Show command switches one status class of the
// window's submap, and the submap's symbols of that class with it.
TEST_F(Choices, FilterTogglesAndShowCommandsSwitchOneStatusClass) {
    typedef void (*Command)(Map*, Submap*, Main_win*);
    // The rows stand in the menu order of the toggles, because one index picks the toggle, the
    // expected bit and the command.
    const struct {
        const char* name;
        int status;
        unsigned int bit;
        Command command;
    } classes[toggleSetSize] = {
        {"marginal", statusMarginal, submapHideMarginal, ShowMarginal},
        {"critical", statusCritical, submapHideCritical, ShowCritical},
        {"normal", statusNormal, submapHideNormal, ShowNormal},
        {"unknown", statusUnknown, submapHideUnknown, ShowUnknown},
        {"unmanaged", statusUnmanaged, submapHideUnmanaged, ShowUnmanaged},
        {"acknowledged", statusAcknowledged, submapHideAcknowledged, ShowAcknowledged},
        {"user1", statusUser1, submapHideUser1, ShowUser1},
        {"user2", statusUser2, submapHideUser2, ShowUser2},
        {"unreachable", statusUnreachable, submapHideUnreachable, ShowUnreachable},
    };
    // All nine hide bits. Masking with them leaves out the submap's other state bits, such as
    // layout and shadows.
    const unsigned int every = submapHideMarginal | submapHideCritical | submapHideNormal | submapHideUnknown |
                               submapHideUnmanaged | submapHideAcknowledged | submapHideUser1 | submapHideUser2 |
                               submapHideUnreachable;
    // One symbol of status critical on the home submap, to show that the symbols follow the bits:
    // it must vanish in the critical round and stay visible in the other eight.
    MapSymbol* critical = m.icon(m.root, m.object("C"), "C-label", sourceObject, statusCritical);
    ASSERT_NE(critical, nullptr);
    Widget pane = build(CreateFilterSubmapMenu, "Filter", rootWin);
    ASSERT_NE(pane, nullptr);
    ToggleSet* r = setOf(pane);
    for (int i = 0; i < toggleSetSize; ++i) {
        SCOPED_TRACE(classes[i].name);
        // Each round has to start with nothing hidden. A bit left over from the round before would
        // spoil every comparison that follows, so the test stops here.
        ASSERT_EQ(m.root->record_->state & every, 0u);
        choose(r->toggles[i]);
        // Equality with the one bit, not just a test that it is set, shows that no other class was
        // switched along with it.
        EXPECT_EQ(m.root->record_->state & every, classes[i].bit);
        EXPECT_EQ(storedState(m.root) & every, classes[i].bit);
        EXPECT_TRUE(isSet(r->toggles[i]));
        EXPECT_EQ(critical->isHidden() != 0, classes[i].status == statusCritical);
        // Choosing the same toggle again clears the bit, so each round ends as it began.
        choose(r->toggles[i]);
        EXPECT_EQ(m.root->record_->state & every, 0u);
        EXPECT_FALSE(isSet(r->toggles[i]));
        EXPECT_FALSE(critical->isHidden() != 0);

        // The command flips the same bit as the toggle: the first call hides the class, the second
        // shows it again, and both are written to the stored state.
        classes[i].command(m.map, m.root, rootWin);
        EXPECT_EQ(m.root->record_->state & every, classes[i].bit);
        EXPECT_EQ(storedState(m.root) & every, classes[i].bit);
        classes[i].command(m.map, m.root, rootWin);
        EXPECT_EQ(m.root->record_->state & every, 0u);
        EXPECT_EQ(storedState(m.root) & every, 0u);
        // The window shows the home submap, yet a null submap is not replaced by it: the bits stay
        // 0.
        classes[i].command(m.map, nullptr, rootWin);
        EXPECT_EQ(m.root->record_->state & every, 0u);
    }
    // A widget that is none of the nine changes nothing.
    ToggleFilterSubmap(pane, r, nullptr);
    EXPECT_EQ(m.root->record_->state & every, 0u);
}

// Calls the sender directly, without a choice: alpha and gamma get one event each, beta none, and
// a null submap sends nothing.
TEST_F(Choices, NotifySubmapChangedReachesTheInterestedApplicationsInListOrder) {
    // Switched on beforehand, so that the event's layoutOn has a known value of 1.
    rows->record_->state |= submapLayoutOn;
    NotifySubmapChanged(rows);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].app, alpha);
    EXPECT_EQ(events[1].app, gamma);
    EXPECT_EQ(events[0].submapName, "R");
    EXPECT_EQ(events[0].layoutOn, 1);
    events.clear();
    NotifySubmapChanged(nullptr);
    EXPECT_TRUE(events.empty());
}

}  // namespace
