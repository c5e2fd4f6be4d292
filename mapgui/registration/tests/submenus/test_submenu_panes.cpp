// The pull-downs the creators build: their trees against golden files, the
// toggles' forms and mnemonics, the record every widget carries, the
// first-opening move of the menu shell, and a pull-down opened and chosen
// from with the pointer.
#include "SubMenuStage.h"

#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <string>

#include "model/Submap.h"
#include "qzguitest.h"
#include "registration/SubMenus.h"
#include "widgets/MainWin.h"

using submenustage::Creator;

namespace {

struct PaneCase {
    const char* golden;
    Creator creator;
    const char* label;
    bool indicator;         // one-of-many indicator, else none
    const char* mnemonics;  // the toggles' mnemonic letters in menu order
    std::vector<const char*> names;
};

const PaneCase paneCases[] = {
    {"submap_layout", CreateSubmapLayoutMenu, "Automatic Layout", true, "nf", {"layoutOn", "layoutOff"}},
    {"map_layout", CreateMapLayoutMenu, "Layout All", true, "nf", {"layoutOn", "layoutOff"}},
    {"submap_label", CreateSubmapLabelMenu, "Labels", false, "nf", {"labelShow", "labelHide"}},
    {"map_label", CreateMapLabelMenu, "Labels All", false, "nf", {"labelShow", "labelHide"}},
    {"submap_user_plane", CreateSubmapUserPlaneMenu, "Shadows", true, "nf", {"shadowOn", "shadowOff"}},
    {"map_user_plane", CreateMapUserPlaneMenu, "Shadows All", true, "nf", {"shadowOn", "shadowOff"}},
    {"sort_submap", CreateSortSubmapMenu, "Sort", true, "oLNASTMVL",
     {"sortNone", "sortLabel", "sortName", "sortAddress", "sortStatus", "sortType", "sortMask", "sortVendor",
      "sortLocation"}},
    {"filter_submap", CreateFilterSubmapMenu, "Filter", true, "MCNUGASRO",
     {"hideMarginal", "hideCritical", "hideNormal", "hideUnknown", "hideUnmanaged", "hideAcknowledged", "hideUser1",
      "hideUser2", "hideUnreachable"}},
};

std::string goldenPath(const char* name) { return std::string(SUBMENUS_TEST_DIR) + "/golden/" + name + ".tree"; }

class Panes : public submenustage::SubMenuStage {};

TEST_F(Panes, EachCreatorBuildsItsPullDownOfToggles) {
    for (const PaneCase& c : paneCases) {
        SCOPED_TRACE(c.golden);
        // Each in a menu bar of its own, as the first entry: the trees do
        // not depend on the order of the cases.
        XtDestroyWidget(bar);
        bar = XmCreateMenuBar(topLevel(), const_cast<char*>("bar"), nullptr, 0);
        XtManageChild(bar);
        Widget cascade = nullptr;
        Widget pane = build(c.creator, c.label, rootWin, &cascade);
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(cascade, nullptr);
        EXPECT_TRUE(qzgui::matchesGolden(goldenPath(c.golden), qzgui::dumpWidgetTree(pane)));

        // The cascade opens this pane and brings it up to date first.
        Widget sub = nullptr;
        XtVaGetValues(cascade, XmNsubMenuId, &sub, nullptr);
        EXPECT_EQ(sub, pane);
        EXPECT_EQ(XtHasCallbacks(cascade, XmNcascadingCallback), XtCallbackHasSome);

        // One record for the pane and every toggle, holding the framework
        // window (not the view) and the toggles in menu order.
        XtPointer record = nullptr;
        XtVaGetValues(pane, XmNuserData, &record, nullptr);
        ASSERT_NE(record, nullptr);
        std::vector<Widget> toggles;
        if (c.names.size() == 2) {
            auto* r = static_cast<OnOffToggles*>(record);
            toggles = {r->on, r->off};
            EXPECT_EQ(r->windowWidget, rootWin->windowWidget());
            EXPECT_EQ(r->openings, 0);
        } else {
            auto* r = static_cast<ToggleSet*>(record);
            toggles.assign(r->toggles, r->toggles + toggleSetSize);
            EXPECT_EQ(r->windowWidget, rootWin->windowWidget());
            EXPECT_EQ(r->openings, 0);
        }
        ASSERT_EQ(toggles.size(), c.names.size());
        for (size_t i = 0; i < toggles.size(); ++i) {
            SCOPED_TRACE(c.names[i]);
            ASSERT_NE(toggles[i], nullptr);
            EXPECT_STREQ(XtName(toggles[i]), c.names[i]);
            EXPECT_EQ(XtParent(toggles[i]), pane);
            XtPointer own = nullptr;
            unsigned char type = 0;
            Boolean indicatorOn = True;
            KeySym mnemonic = 0;
            XtVaGetValues(toggles[i], XmNuserData, &own, XmNindicatorType, &type, XmNindicatorOn, &indicatorOn,
                          XmNmnemonic, &mnemonic, nullptr);
            EXPECT_EQ(own, record);
            if (c.indicator) {
                EXPECT_EQ(type, XmONE_OF_MANY);
                EXPECT_TRUE(indicatorOn);
            } else {
                EXPECT_FALSE(indicatorOn);
            }
            EXPECT_EQ(mnemonic, static_cast<KeySym>(static_cast<unsigned char>(c.mnemonics[i])));
            EXPECT_FALSE(isSet(toggles[i]));
        }
    }
}

TEST_F(Panes, WithoutAWindowTheRecordNamesNoneAndOpeningsTouchNothing) {
    Widget cascade = nullptr;
    Widget pane = build(CreateSubmapLayoutMenu, "Automatic Layout", nullptr, &cascade);
    ASSERT_NE(pane, nullptr);
    OnOffToggles* r = pairOf(pane);
    EXPECT_EQ(r->windowWidget, nullptr);
    XmToggleButtonSetState(r->on, True, False);
    XmToggleButtonSetState(r->off, True, False);
    m.root->record_->state |= submapLayoutOn;
    open(cascade);
    EXPECT_TRUE(isSet(r->on));
    EXPECT_TRUE(isSet(r->off));
    EXPECT_TRUE(isSensitive(r->on));
    // A choice finds no view either: the model stays as it is.
    choose(r->off);
    EXPECT_TRUE(m.root->isLayoutOn() != 0);
}

TEST_F(Panes, APullDownWithoutRecordAndNoParentAreRefusedQuietly) {
    Widget cascade = reinterpret_cast<Widget>(1);
    EXPECT_EQ(CreateSortSubmapMenu(nullptr, &cascade, "Sort", rootWin), nullptr);
    EXPECT_EQ(cascade, nullptr);
    Widget bare = XmCreatePulldownMenu(bar, const_cast<char*>("bare"), nullptr, 0);
    // Every cascading callback with a pane that carries no record.
    for (XtCallbackProc init : {InitSubmapLayout, InitMapLayout, InitSubmapLabel, InitMapLabel, InitSubmapUserPlane,
                                InitMapUserPlane, InitSortSubmap, InitFilterSubmap})
        init(nullptr, bare, nullptr);
    for (XtCallbackProc changed : {ToggleSubmapLayout, ToggleMapLayout, SetSubmapLabel, SetMapLabel,
                                   ToggleSubmapUserPlane, ToggleMapUserPlane, ToggleSortSubmap, ToggleFilterSubmap})
        changed(bare, nullptr, nullptr);
    XtDestroyWidget(bare);
}

TEST_F(Panes, TheFirstOpeningMovesTheMenuShellOnce) {
    for (Creator creator : {CreateSubmapLayoutMenu, CreateMapLabelMenu, CreateSortSubmapMenu, CreateFilterSubmapMenu}) {
        Widget cascade = nullptr;
        Widget pane = build(creator, "Entry", rootWin, &cascade);
        ASSERT_NE(pane, nullptr);
        Widget shell = XtParent(pane);
        XtVaSetValues(shell, XmNx, 40, XmNy, 30, nullptr);
        open(cascade);
        Position x = -1, y = -1;
        XtVaGetValues(shell, XmNx, &x, XmNy, &y, nullptr);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        XtVaSetValues(shell, XmNx, 40, XmNy, 30, nullptr);
        open(cascade);
        open(cascade);
        XtVaGetValues(shell, XmNx, &x, XmNy, &y, nullptr);
        EXPECT_EQ(x, 40);
        EXPECT_EQ(y, 30);
    }
    // The move alone, on any pull-down.
    Widget bare = XmCreatePulldownMenu(bar, const_cast<char*>("bare"), nullptr, 0);
    XtVaSetValues(XtParent(bare), XmNx, 12, XmNy, 9, nullptr);
    ResetSubMenuPosition(bare);
    Position x = -1, y = -1;
    XtVaGetValues(XtParent(bare), XmNx, &x, XmNy, &y, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ResetSubMenuPosition(nullptr);
    XtDestroyWidget(bare);
}

// The operator opens the sort pull-down with the pointer: it shows the
// submap's order; choosing Label re-sorts the submap.
TEST_F(Panes, OpenedAndChosenWithThePointer) {
    // The sort acts on the program's open map.
    submenustage::MapInAtlas open(m);
    Main_win* rowsWin = showRows();
    ASSERT_NE(rowsWin, nullptr);
    rows->record_->state |= submapLayoutOn;
    rows->setSortOrderField(sortByName);
    Widget cascade = nullptr;
    Widget pane = build(CreateSortSubmapMenu, "Sort", rowsWin, &cascade);
    ASSERT_NE(pane, nullptr);
    XtRealizeWidget(topLevel());
    ASSERT_TRUE(waitViewable(cascade));
    click(cascade);
    ASSERT_TRUE(waitViewable(pane));
    ToggleSet* r = setOf(pane);
    EXPECT_TRUE(isSet(r->toggles[2]));   // Name
    EXPECT_FALSE(isSet(r->toggles[0]));  // None
    screenshot("sort-pulldown-open");
    click(r->toggles[1]);  // Label
    ASSERT_TRUE(pumpUntil([&] { return rows->sortOrder() == sortByLabel; }));
    EXPECT_TRUE(isSet(r->toggles[1]));
    EXPECT_FALSE(isSet(r->toggles[2]));
    // R lays itself out: no re-layout question (the drawing's own warnings
    // about the fixture's untyped symbols are not ours).
    for (const qzfake::Call& c : qzfake::callsTo("showWarningDialog"))
        EXPECT_EQ(c.text().find("relayout"), std::string::npos) << c.text();
}

}  // namespace
