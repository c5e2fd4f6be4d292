// The built-in function table's command rows run on the program's real
// handlers: a row chosen in a window's menu bar, or in its object menu,
// reaches the map command, view command, symbol command or help entry it
// names, with that window's map, submap and popup symbol, and changes the
// real map accordingly. The menu managers are fakes that know which window
// holds the chosen entry.
#include <functional>

#include "CommandStage.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuFunctions.h"
#include "registration/ObjMenuManager.h"
#include "widgets/SubmapWin.h"

namespace {

using cmdstage::CommandStage;
using cmdstage::Received;

class FunctionRows : public CommandStage {
protected:
    // The managers are only reached through their fakes.
    alignas(16) unsigned char barStore[64] = {}, popupStore[64] = {}, entryStore[64] = {};
    Widget entry = reinterpret_cast<Widget>(entryStore);
    bool onObjectMenu = false;
    Main_win* chosenIn = nullptr;

    MapObject *a = nullptr, *b = nullptr;
    MapSymbol *aIcon = nullptr, *bIcon = nullptr;
    Submap* row = nullptr;
    std::vector<MapSymbol*> rowIcons;

    void SetUp() override {
        CommandStage::SetUp();
        MenuBarManager::menumgr = reinterpret_cast<MenuBarManager*>(barStore);
        ObjMenuManager::objmenumgr = reinterpret_cast<ObjMenuManager*>(popupStore);
        qzfake::onCall<Main_win*, Widget>("MenuBarManager::findMainWin", [this](const void*, Widget w) {
            return !onObjectMenu && w == entry ? chosenIn : nullptr;
        });
        qzfake::onCall<Main_win*, Widget>("ObjMenuManager::findMainWin", [this](const void*, Widget w) {
            return onObjectMenu && w == entry ? chosenIn : nullptr;
        });
        a = object("a");
        b = object("b");
        aIcon = icon(root, a, "a");
        bIcon = icon(root, b, "b");
        row = childOf(object("row"), "row", nullptr, layoutRow);
        for (const char* label : {"r1", "r2", "r3"}) rowIcons.push_back(icon(row, object(label), label));
    }
    void TearDown() override {
        MenuBarManager::menumgr = nullptr;
        ObjMenuManager::objmenumgr = nullptr;
        CommandStage::TearDown();  // the map takes its windows with it
    }

    // The window (without widgets) that shows the submap.
    Main_win* shownIn(Submap* s) {
        if (s->window_ == nullptr) s->window_ = new SubmapWin(s, s->name(), 0, 0, 0, 0, 0, 0, nullptr);
        return s->window_->mainWin();
    }
    void choose(const char* word, Main_win* in, bool fromObjectMenu) {
        FunctionKeyword* r = findFunction(word);
        ASSERT_NE(r, nullptr) << word;
        ASSERT_NE(r->handler, nullptr) << word;
        chosenIn = in;
        onObjectMenu = fromObjectMenu;
        r->handler(entry, r->argument, nullptr);
    }
    std::vector<std::string> questions() {
        std::vector<std::string> out;
        for (const std::string& w : warnings)
            if (w.find("has unknown symbol type") == std::string::npos) out.push_back(w);
        return out;
    }
};

TEST_F(FunctionRows, ObjectRowsTakeTheSelectionFromTheMenuBarAndThePopupObjectFromTheObjectMenu) {
    Main_win* w = shownIn(root);
    w->popupSymbol_ = bIcon;
    struct Case {
        const char* word;
        bool fromObjectMenu;
        std::function<bool(MapObject*)> state;
        bool aAfter, bAfter;
    } cases[] = {
        {"unmanage_objects", false, [](MapObject* o) { return o->isUnmanaged(); }, true, false},
        {"unmanage_objects", true, [](MapObject* o) { return o->isUnmanaged(); }, true, true},
        {"manage_objects", true, [](MapObject* o) { return o->isUnmanaged(); }, true, false},
        {"manage_objects", false, [](MapObject* o) { return o->isUnmanaged(); }, false, false},
        {"acknowledge", true, [](MapObject* o) { return o->isAcknowledged(); }, false, true},
        {"acknowledge", false, [](MapObject* o) { return o->isAcknowledged(); }, true, true},
        {"unacknowledge", false, [](MapObject* o) { return o->isAcknowledged(); }, false, true},
        {"unacknowledge", true, [](MapObject* o) { return o->isAcknowledged(); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.fromObjectMenu ? " from the object menu" : " from the menu bar"));
        map->selectionList()->clear(0);
        map->selectionList()->select(a);
        choose(c.word, w, c.fromObjectMenu);
        EXPECT_EQ(c.state(a), c.aAfter);
        EXPECT_EQ(c.state(b), c.bAfter);
    }
}

TEST_F(FunctionRows, HighlightRowsActOnTheWindowsMap) {
    Main_win* w = shownIn(root);
    map->selectionList()->clear(0);
    a->highlight();
    choose("select_highlighted", w, false);
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    choose("clear_highlights", w, false);
    EXPECT_FALSE(a->isHighlighted());
    EXPECT_EQ(map->highlightList()->size(), 0);
}

TEST_F(FunctionRows, TheSubmapRowsWorkOnTheWindowsSubmap) {
    // Delete: the root submap's window refuses, another asks about its own.
    choose("delete_smap", shownIn(root), false);
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot delete Root submap."});
    warningAnswer = 2;
    choose("delete_smap", shownIn(row), false);
    EXPECT_EQ(questions(), std::vector<std::string>{
                               "About to delete submap row.\nPress OK to continue the delete operation."});
    EXPECT_NE(map->findSubmap(row->submapId()), nullptr);

    // Redo layout puts a moved symbol back in its row.
    warnings.clear();
    warningAnswer = 1;
    Main_win* w = shownIn(row);
    row->redoLayout();
    const int x = rowIcons[1]->xCoord(), y = rowIcons[1]->yCoord();
    static_cast<IconSymbol*>(rowIcons[1])->changeCoords(x + 300, y + 300);
    choose("redolayout", w, false);
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(rowIcons[1]->xCoord(), x);
    EXPECT_EQ(rowIcons[1]->yCoord(), y);

    // A status class of the window's submap is hidden, and shown again.
    const bool shown = row->isMarginalShown();
    choose("show_marginal", w, false);
    EXPECT_NE(row->isMarginalShown(), shown);
    EXPECT_EQ(root->isMarginalShown(), shown) << "only the window's submap";
    choose("show_marginal", w, false);
    EXPECT_EQ(row->isMarginalShown(), shown);

    // The row submap is sorted in the order the row names.
    choose("sort_name", w, false);
    EXPECT_EQ(row->sortOrder(), 1);
    choose("sort_status", w, false);
    EXPECT_EQ(row->sortOrder(), 3);
}

TEST_F(FunctionRows, SymbolRowsHideAndUnhideOnTheWindowsSubmap) {
    Main_win* w = shownIn(root);
    MapSymbol* elsewhere = icon(row, a, "a elsewhere");
    map->selectionList()->clear(0);
    map->selectionList()->select(a);
    choose("hide_obj_smap", w, false);
    EXPECT_TRUE(aIcon->isHidden());
    EXPECT_FALSE(elsewhere->isHidden()) << "this submap only";
    EXPECT_FALSE(bIcon->isHidden());
    choose("unhide", w, false);
    EXPECT_FALSE(aIcon->isHidden());

    // From the object menu, the popup symbol's object on every submap.
    w->popupSymbol_ = aIcon;
    map->selectionList()->clear(0);
    choose("hide_obj", w, true);
    EXPECT_TRUE(aIcon->isHidden());
    EXPECT_TRUE(elsewhere->isHidden());
    choose("unhide_all", w, false);
    EXPECT_FALSE(aIcon->isHidden());
    EXPECT_FALSE(elsewhere->isHidden());
}

TEST_F(FunctionRows, MapRowsCloseTheSnapshotShownAndReopenTheReadOnlyMap) {
    mapinfo* made = map->createSnapshot("Snapshot 1", nullptr);
    ASSERT_NE(made, nullptr);
    Snapshot* snapshot = map->openSnapshot(made->snapshotDir);
    ASSERT_NE(snapshot, nullptr);
    // From a window of the map itself nothing closes.
    choose("close_snapshot", shownIn(root), false);
    EXPECT_EQ(map->currentSnapshot(), snapshot);
    // The snapshot's window goes with it.
    choose("close_snapshot", shownIn(snapshot->rootSubmap()), false);
    EXPECT_EQ(map->currentSnapshot(), nullptr);

    atlas->accessMode = 1;
    setReadOnly(map, true);
    warningAnswer = 2;
    choose("refresh_map", shownIn(root), false);
    EXPECT_EQ(atlas->map(), map);
    warningAnswer = 1;
    choose("refresh_map", shownIn(root), false);
    // The old map went with its windows; the stage keeps the new one.
    map = dynamic_cast<ActiveMap*>(atlas->map());
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isReadOnly());
    EXPECT_NE(map->findMapObjectBySelectionName("a"), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(FunctionRows, HelpRowsReachTheHelpHandlers) {
    App* own = registeredApp(cmdstage::ownAppName());
    own->setHelpDirectory("own");
    App* viewer = connectedApp("Viewer", {}, true);
    const std::pair<const char*, const char*> rows[] = {
        {"function_index", "Functions/INDEX"}, {"task_index", "Tasks/INDEX"},
        {"glossary", "Glossary/INDEX"},        {"product_help", "Dialogs/prodhelp.dbx"},
        {"on_help", "Dialogs/hlponhelp.dbx"},  {"on_keys", "Dialogs/hlponkeys.dbx"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.first);
        choose(r.first, nullptr, false);
        std::vector<Received> got = receivedBy(viewer);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].kind, 10003);
        EXPECT_EQ(got[0].topic, r.second);
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
