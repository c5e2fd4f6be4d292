// The built-in function table as the registration reader and the menu
// managers read it (lookup by word, the two reference rows, the rows' forms),
// and the running of a chosen entry: the window found from the widget, the
// command the argument names with that window's map and submap, and the
// handlers of the dialog, exit and popup symbol rows. The commands, the
// managers and the windows are recording fakes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "classes/DisplayShell.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "qzguitest_fakes.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuFunctions.h"
#include "registration/ObjMenuManager.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

namespace {

// Map is abstract only in its snapshot time.
class TestMap : public Map {
public:
    TestMap() : Map(nullptr) {}
    long snapshotTime() override { return 0; }
};

// Stand-ins for records the code under test only passes on.
struct alignas(16) Store {
    char bytes[64] = {};
};
// Turns a store's address into a pointer of the wanted type. No such object was ever built there,
// so the pointer may be passed on and compared, and members may be called on it where they are
// fakes, but nothing may be read through it.
template <class T>
T* handle(Store& storage) {
    return reinterpret_cast<T*>(storage.bytes);
}

TEST(FunctionTable, WordsNameRowsWithoutRegardToCase) {
    // Pins the size of the table: adding or removing a row means changing this number too.
    ASSERT_EQ(NumFunctions, 102);
    FunctionKeyword* refresh = findFunction("refresh_map");
    ASSERT_NE(refresh, nullptr);
    EXPECT_STREQ(refresh->name, "refresh_map");
    // Any mix of cases must give the same row, compared by address and not just by name.
    for (const char* word : {"Refresh_Map", "REFRESH_MAP", "rEfReSh_mAp"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(findFunction(word), refresh);
    }
    // The whole word has to match: a shorter word, a longer one, an empty one and one with a
    // prefix all find nothing.
    for (const char* word : {"refresh", "refresh_map_", "", "f.refresh_map"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(findFunction(word), nullptr);
    }
    EXPECT_EQ(findFunction(nullptr), nullptr);
    // The row the sort sub-menu has no toggle for is still a word.
    FunctionKeyword* mac = findFunction("SORT_MACADDR");
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(mac->handler, &DoMenuFunction);
    EXPECT_EQ(mac->argument, cmdSortMacAddr);
}

TEST(FunctionTable, RowsHaveTheFormTheirKindNeeds) {
    std::set<std::string> names;
    for (int i = 0; i < NumFunctions; ++i) {
        const FunctionKeyword& row = Functions[i];
        SCOPED_TRACE(row.name);
        // insert reports false in second when the name is already in the set, so a repeated row
        // fails here under its own name.
        EXPECT_TRUE(names.insert(row.name).second) << "names are unique";
        // The lookup must lead back to this very row; an earlier row whose name differed only in
        // case would be found in its place.
        EXPECT_EQ(findFunction(row.name), &row);
        // Only the two reference forms take an argument, and they run nothing.
        bool reference = row.kind == functionAction || row.kind == functionMenu;
        // The comparison works both ways: a reference row without the flag fails, and so does a
        // built-in row with it.
        EXPECT_EQ((row.flags & fnTakesArgument) != 0, reference);
        if (reference) {
            EXPECT_EQ(row.handler, nullptr);
            continue;
        }
        EXPECT_EQ(row.kind, functionBuiltin);
        // A sub-menu row builds its pull-down and has nothing to run itself.
        if (row.flags & fnSubMenu) {
            EXPECT_NE(row.createSubMenu, nullptr);
            EXPECT_EQ(row.handler, nullptr);
        } else {
            EXPECT_EQ(row.createSubMenu, nullptr);
            // Among the rows that build no sub-menu, "nothing" is the one allowed to have no
            // handler, and it must not have one.
            EXPECT_EQ(row.handler != nullptr, std::string(row.name) != "nothing");
        }
        // A maximum of 0 goes with any minimum, so a row with minimum 1 and maximum 0 passes,
        // while minimum 2 with maximum 1 fails.
        EXPECT_TRUE(row.maxSelected == 0 || row.maxSelected >= row.minSelected);
    }
    // The positions of the two reference rows are fixed as well, since they are reached here by
    // index and not by word.
    EXPECT_EQ(Functions[0].kind, functionAction);
    EXPECT_STREQ(Functions[0].name, "action");
    EXPECT_EQ(Functions[1].kind, functionMenu);
    EXPECT_STREQ(Functions[1].name, "menu");
}

// ---- running a chosen entry ---------------------------------------------------------------

struct Chosen : ::testing::Test {
    // Separate stores give separate addresses, so a recorded call shows which window, map, submap
    // or widget it was given.
    Store barStore, popupStore, windowStore, mapStore, submapStore, entryStore;
    Main_win* window = handle<Main_win>(windowStore);
    Map* map = handle<Map>(mapStore);
    Submap* submap = handle<Submap>(submapStore);
    Widget entry = handle<_WidgetRec>(entryStore);
    // Which manager knows the entry's widget.
    bool onMenuBar = true;
    bool onObjectMenu = false;

    // Tests also call this in mid-body to start over with no recorded calls and the standard
    // answers. It begins with a clear, so answers special to a test are scripted after it. It
    // leaves the two flags above as they are.
    void SetUp() override {
        qzfake::clear();
        MenuBarManager::menumgr = handle<MenuBarManager>(barStore);
        ObjMenuManager::objmenumgr = handle<ObjMenuManager>(popupStore);
        // The answer reads the flags when it is called, so a test can move the entry from one
        // manager to the other without scripting again. Any other widget gets null.
        qzfake::onCall<Main_win*, Widget>("MenuBarManager::findMainWin", [this](const void*, Widget w) {
            return onMenuBar && w == entry ? window : nullptr;
        });
        qzfake::onCall<Main_win*, Widget>("ObjMenuManager::findMainWin", [this](const void*, Widget w) {
            return onObjectMenu && w == entry ? window : nullptr;
        });
        qzfake::onCall<Map*>("Main_win::map", [this](const void*) { return map; });
        qzfake::onCall<Submap*>("Main_win::submap", [this](const void*) { return submap; });
    }
    // The manager pointers lead into this fixture's stores and the scripted answers capture the
    // fixture, so neither may outlast the test. The display shell pointer is merely cleared; the
    // test that creates a shell deletes it.
    void TearDown() override {
        MenuBarManager::menumgr = nullptr;
        ObjMenuManager::objmenumgr = nullptr;
        _displayShellPtr = nullptr;
        qzfake::clear();
    }

    // The calls other than the lookups of the window and its contents.
    std::vector<std::string> commands() {
        // Each remaining call is kept as text in the order it was made, so that a comparison with
        // the whole vector also catches surplus calls and a wrong order.
        std::vector<std::string> out;
        for (const qzfake::Call& c : qzfake::calls())
            if (c.name != "MenuBarManager::findMainWin" && c.name != "ObjMenuManager::findMainWin" &&
                c.name != "Main_win::map" && c.name != "Main_win::submap")
                out.push_back(c.text());
        return out;
    }
    // Writes a pointer the way the recorder does, so that expected texts can be put together from
    // it.
    std::string p(const void* v) { return qzfake::text(v); }
};

struct CommandCase {
    int argument;
    std::string name;
    // The arguments after the map, with W the window, S the submap, P the
    // popup mark.
    std::string tail;
};

// Replaces single letters wherever they occur, so a tail may not contain W, S or P as plain text;
// the lower-case "null" passes through. The tail ", S, W, 1, P" becomes the submap, the window, 1
// and the popup mark, with the commas kept.
std::string expand(const std::string& tail, const std::string& w, const std::string& s, const std::string& pmark) {
    std::string out;
    for (char c : tail) {
        if (c == 'W') out += w;
        else if (c == 'S') out += s;
        else if (c == 'P') out += pmark;
        else out += c;
    }
    return out;
}

TEST_F(Chosen, EachArgumentRunsItsCommandWithTheWindowsMapAndSubmap) {
    const CommandCase cases[] = {
        {cmdCloseSnapshot, "CloseSnapshot", ""},
        {cmdCutObj, "CutObjects", ", S, W, 1, P"},
        {cmdCopyObjSubmap, "CopyObjects", ", S, W, 0, P"},
        {cmdCopyObj, "CopyObjects", ", S, W, 1, P"},
        {cmdPaste, "PasteObjects", ", S, W"},
        {cmdDeleteObjSubmap, "DeleteObjects", ", S, W, 0, P"},
        {cmdDeleteObj, "DeleteObjects", ", S, W, 1, P"},
        {cmdHideObjSubmap, "HideObjects", ", S, W, 0, P"},
        {cmdHideObj, "HideObjects", ", S, W, 1, P"},
        {cmdDeleteSubmap, "DeleteSubmap", ", S, W, 0"},
        {cmdSelectHighlighted, "SelectHighlighted", ""},
        {cmdClearHighlights, "ClearHighlights", ""},
        {cmdRedoLayout, "RedoLayout", ", S, W"},
        {cmdUnhide, "UnhideSymbols", ", S"},
        {cmdUnhideAll, "UnhideSymbols", ", null"},
        {cmdManageObjects, "ManageObjects", ", W, P"},
        {cmdUnmanageObjects, "UnmManageObjects", ", W, P"},
        {cmdAcknowledge, "AcknowledgeObjects", ", W, P"},
        {cmdUnacknowledge, "UnacknowledgeObjects", ", W, P"},
        {23, "ShowMarginal", ", S, W"},
        {26, "ShowUnknown", ", S, W"},
        {28, "ShowAcknowledged", ", S, W"},
        {31, "ShowUnreachable", ", S, W"},
        {32, "SortByLabel", ", S, W"},
        {36, "SortByType", ", S, W"},
        {37, "SortNone", ", S, W"},
        {40, "SortByLocation", ", S, W"},
        {41, "SortByMacAddress", ", S, W"},
    };
    // Goes through the whole list twice, with the entry known to one manager at a time. The
    // commands that take a popup mark must then differ in it, and the others must come out the
    // same.
    for (bool popup : {false, true}) {
        onMenuBar = !popup;
        onObjectMenu = popup;
        for (const CommandCase& c : cases) {
            SCOPED_TRACE(c.name + (popup ? " from the object menu" : " from a menu bar"));
            qzfake::clear();
            SetUp();
            onMenuBar = !popup;
            onObjectMenu = popup;
            DoMenuFunction(entry, c.argument, nullptr);
            // For cmdCopyObj from the object menu this gives CopyObjects with the map, the submap,
            // the window, 1 for the scope and 1 for the popup mark.
            std::string expected =
                c.name + "(" + p(map) + expand(c.tail, p(window), p(submap), popup ? "1" : "0") + ")";
            // The vector must hold exactly this one call, so a command that also switched the busy
            // cursor would fail. The two that do so have tests of their own.
            EXPECT_EQ(commands(), std::vector<std::string>{expected});
        }
    }
}

TEST_F(Chosen, EveryCommandRowRunsTheCommandItsWordNames) {
    // The command and, for the object commands, the scope: "0" this submap,
    // "1" all submaps, "" none.
    struct Row {
        const char* word;
        const char* command;
        const char* scope;
    } rows[] = {
        {"refresh_map", "RefreshMap", ""},         {"close_snapshot", "CloseSnapshot", ""},
        {"cut_obj_smap", "CutObjects", "0"},       {"cut_obj", "CutObjects", "1"},
        {"copy_obj_smap", "CopyObjects", "0"},     {"copy_obj", "CopyObjects", "1"},
        {"paste", "PasteObjects", ""},             {"delete_obj_smap", "DeleteObjects", "0"},
        {"delete_obj", "DeleteObjects", "1"},      {"hide_obj_smap", "HideObjects", "0"},
        {"hide_obj", "HideObjects", "1"},          {"delete_smap", "DeleteSubmap", ""},
        {"select_highlighted", "SelectHighlighted", ""}, {"clear_highlights", "ClearHighlights", ""},
        {"redolayout", "RedoLayout", ""},          {"unhide", "UnhideSymbols", ""},
        {"unhide_all", "UnhideSymbols", ""},       {"manage_objects", "ManageObjects", ""},
        {"unmanage_objects", "UnmManageObjects", ""}, {"acknowledge", "AcknowledgeObjects", ""},
        {"unacknowledge", "UnacknowledgeObjects", ""}, {"show_marginal", "ShowMarginal", ""},
        {"show_critical", "ShowCritical", ""},     {"show_normal", "ShowNormal", ""},
        {"show_unknown", "ShowUnknown", ""},       {"show_unmanaged", "ShowUnmanaged", ""},
        {"show_acknowledge", "ShowAcknowledged", ""}, {"show_user1", "ShowUser1", ""},
        {"show_user2", "ShowUser2", ""},           {"show_unreachable", "ShowUnreachable", ""},
        {"sort_label", "SortByLabel", ""},         {"sort_name", "SortByName", ""},
        {"sort_address", "SortByAddress", ""},     {"sort_status", "SortByStatus", ""},
        {"sort_type", "SortByType", ""},           {"sort_none", "SortNone", ""},
        {"sort_mask", "SortByMask", ""},           {"sort_vendor", "SortByVendor", ""},
        {"sort_location", "SortByLocation", ""},   {"sort_macaddr", "SortByMacAddress", ""},
    };
    // Counts the table rows that run through DoMenuFunction and holds the number against the list
    // above, so a new command row fails the test until it is listed here.
    int commandRows = 0;
    for (int i = 0; i < NumFunctions; ++i) commandRows += Functions[i].handler == &DoMenuFunction;
    EXPECT_EQ(commandRows, static_cast<int>(sizeof rows / sizeof rows[0]));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.word);
        qzfake::clear();
        SetUp();
        FunctionKeyword* row = findFunction(r.word);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->handler, &DoMenuFunction);
        // Uses the row's own handler and argument, which checks the whole way from the word
        // through its number to the command that runs.
        row->handler(entry, row->argument, nullptr);
        std::vector<qzfake::Call> ran = qzfake::callsTo(r.command);
        ASSERT_EQ(ran.size(), 1u);
        if (*r.scope != '\0') {
            // The object commands take map, submap, window, scope and popup mark, so the scope is
            // the argument at index 3.
            ASSERT_EQ(ran[0].args.size(), 5u);
            EXPECT_EQ(ran[0].args[3], r.scope);
        }
    }
    // The two unhide rows differ in what they cover.
    qzfake::clear();
    SetUp();
    findFunction("unhide")->handler(entry, findFunction("unhide")->argument, nullptr);
    findFunction("unhide_all")->handler(entry, findFunction("unhide_all")->argument, nullptr);
    std::vector<qzfake::Call> unhides = qzfake::callsTo("UnhideSymbols");
    ASSERT_EQ(unhides.size(), 2u);
    // The first argument is the map; the second limits the command to one submap, and null stands
    // for all of them.
    EXPECT_EQ(unhides[0].args[1], p(submap));
    EXPECT_EQ(unhides[1].args[1], "null");
}

TEST_F(Chosen, ArgumentsWithoutACommandAndUnknownWidgetsDoNothing) {
    // Numbers below, between and above those that have a command. The window is found for each of
    // them, so it is the number alone that leads to nothing.
    for (int argument : {0, 15, 42, -1, 1000}) {
        SCOPED_TRACE(argument);
        qzfake::clear();
        SetUp();
        DoMenuFunction(entry, argument, nullptr);
        EXPECT_TRUE(commands().empty());
    }
    // A widget neither manager holds has no window to act in.
    onMenuBar = onObjectMenu = false;
    qzfake::clear();
    SetUp();
    onMenuBar = onObjectMenu = false;
    DoMenuFunction(entry, cmdPaste, nullptr);
    EXPECT_TRUE(commands().empty());
    // The object menu's manager was asked as well, so the search does not stop when the menu bars
    // do not know the widget.
    EXPECT_EQ(qzfake::callsTo("ObjMenuManager::findMainWin").size(), 1u);
}

TEST_F(Chosen, RefreshKeepsTheBusyCursorOnUntilTheMapIsBack) {
    // Not reopened: the window that asked ends its busy cursor.
    DoMenuFunction(entry, cmdRefreshMap, nullptr);
    // The order matters: the cursor goes on before the refresh and off after it, both times in the
    // window that asked.
    EXPECT_EQ(commands(), (std::vector<std::string>{
                              "Main_win::setBusy(this=" + p(window) + ", 1, null)",
                              "RefreshMap(" + p(atlas) + ", " + p(window) + ")",
                              "Main_win::setBusy(this=" + p(window) + ", 0, null)"}));

    // Reopened: the window that shows the reopened map's root submap does.
    Store rootWinStore, otherWindowStore;
    // A real map object, because the submap made next is constructed with it.
    TestMap reopenedMap;
    Map* reopened = &reopenedMap;
    // The root submap is real too, so that its window can be set directly; the window itself is
    // just an address.
    Submap* root = new Submap(reopened, static_cast<submapinfo*>(nullptr));
    root->window_ = handle<SubmapWin>(rootWinStore);
    Main_win* rootWindow = handle<Main_win>(otherWindowStore);
    qzfake::clear();
    SetUp();
    // Scripts the way to the second window: the refresh returns the reopened map, that map gives
    // the root submap, and the submap's window gives the main window. Set after SetUp, which
    // starts with a clear.
    qzfake::returns<Map*>("RefreshMap", reopened);
    qzfake::returns<Submap*>("Map::rootSubmap", root);
    qzfake::returns<Main_win*>("SubmapWin::mainWin", rootWindow);
    DoMenuFunction(entry, cmdRefreshMap, nullptr);
    std::vector<qzfake::Call> busy = qzfake::callsTo("Main_win::setBusy");
    ASSERT_EQ(busy.size(), 2u);
    // Switched on in the old window but off in the new one: after a reopen the handler must not go
    // back to the window it started from.
    EXPECT_EQ(busy[0].self, window);
    EXPECT_EQ(busy[1].self, rootWindow);
    EXPECT_EQ(busy[1].args[0], "0");
    // The window is a mere address with no object behind it, so it is taken off before the
    // submap's destructor runs.
    root->window_ = nullptr;
    delete root;
}

TEST_F(Chosen, CuttingOnTheSubmapEndsTheBusyCursorOnlyInAWindowStillRecordedForIt) {
    int error = 0;
    // A real shell, because the handler records in it the window that the command belongs to.
    _displayShellPtr = new DisplayShell(&error);
    qzfake::clear();
    SetUp();
    DoMenuFunction(entry, cmdCutObjSubmap, nullptr);
    // With nothing else touching the record, the window is still the command's afterwards, which
    // is the condition for ending its busy cursor.
    EXPECT_EQ(_displayShellPtr->commandMainWin(), window);
    std::vector<std::string> done = commands();
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0], "Main_win::setBusy(this=" + p(window) + ", 1, null)");
    // The two zeros are the scope, this submap, and the popup mark, since the entry is on a menu
    // bar.
    EXPECT_EQ(done[1], "CutObjects(" + p(map) + ", " + p(submap) + ", " + p(window) + ", 0, 0)");
    EXPECT_EQ(done[2], "Main_win::setBusy(this=" + p(window) + ", 0, null)");

    // The command went on elsewhere: this window is no longer the command's.
    qzfake::clear();
    SetUp();
    // Takes the window off the record while the command is running. When the handler gets control
    // back it no longer finds its own window there and must leave the cursor alone.
    qzfake::onCall<void, Map*, Submap*, Main_win*, int, int>(
        "CutObjects", [](const void*, Map*, Submap*, Main_win*, int, int) { _displayShellPtr->setCommandMainWin(nullptr); });
    DoMenuFunction(entry, cmdCutObjSubmap, nullptr);
    // The one call is the switching on; a second would be the switching off that must not happen.
    EXPECT_EQ(qzfake::callsTo("Main_win::setBusy").size(), 1u);
    delete _displayShellPtr;
}

TEST_F(Chosen, DialogExitAndPopupRowsReachTheirCode) {
    // Dialog rows open their dialog by number from the menu entry.
    FunctionKeyword* objDesc = findFunction("obj_desc");
    ASSERT_NE(objDesc, nullptr);
    objDesc->handler(entry, objDesc->argument, nullptr);
    // The number in the call is the row's argument, so this also pins which dialog the word opens.
    EXPECT_EQ(commands(), std::vector<std::string>{"openDialogByKind(" + p(entry) + ", 22, null)"});

    // The exit row asks over the window of the entry.
    qzfake::clear();
    SetUp();
    FunctionKeyword* exitRow = findFunction("exit");
    exitRow->handler(entry, exitRow->argument, nullptr);
    EXPECT_EQ(commands(), std::vector<std::string>{"confirmExit(" + p(entry) + ", 0, " + p(window) + ")"});

    // The popup symbol rows hand the activation on to the symbol actions.
    const std::pair<const char*, const char*> popupRows[] = {
        {"open_symbol", "OpenSymbol_CB"},        {"star_center", "StarCenter_CB"},
        {"change_symbol", "ChangeSymbol_CB"},    {"desc_symbol", "DescSymbol_CB"},
        {"delete_symbol", "DeleteSymbol_CB"},    {"hide_symbol", "HideSymbol_CB"},
        {"desc_object", "DescObject_CB"},        {"obj_attributes", "ObjAttributes_CB"}};
    // Any address will do for the call data; the check is that it arrives unchanged.
    Store callDataStore;
    XtPointer callData = callDataStore.bytes;
    for (const auto& r : popupRows) {
        SCOPED_TRACE(r.first);
        qzfake::clear();
        FunctionKeyword* row = findFunction(r.first);
        ASSERT_NE(row, nullptr);
        row->handler(entry, row->argument, callData);
        std::vector<qzfake::Call> made = qzfake::callsTo(r.second);
        ASSERT_EQ(made.size(), 1u);
        // The symbol action receives the widget and the call data as they came, while the middle
        // argument is null: the row's number is not handed on.
        EXPECT_EQ(made[0].args, (std::vector<std::string>{p(entry), "null", p(callData)}));
    }
}

}  // namespace
