// The menu bar and the symbol popup built from real registration files into
// real Motif widgets on Xvfb: their trees against golden files, greying as
// Motif asks for it when a menu opens, accelerators after a selection
// change, a closing map, registrations changing under built windows, and
// what a chosen item runs (actions in merge order, one started-command
// record per shell-command item, the message when nothing started).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuStation.h"
#include "Unauthorized.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "model/IconSymbol.h"
#include "registration/Action.h"
#include "registration/MenuFunctions.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"

namespace {

// Both directories come from macros that the build has to define. The golden file names are
// appended by plain concatenation, which is why golden ends in a slash while shipped, handed on to
// own(), does not.
const std::string shipped = REGISTRATION_FILES_DIR;
const std::string golden = std::string(MENUS_TEST_DIR) + "/golden/";

// What the wrapped calls saw, in order.
struct Invoked {
    // Copies, not pointers: a test can delete the item or remove the application after the choice
    // and still compare what was recorded.
    std::string app, action, item;
};
// The wrappers below are free functions with no access to the fixture, so they report through
// these file-level variables. They outlive each test, and Widgets::SetUp() has to reset them, or a
// size check would also count the choices of an earlier test.
std::vector<Invoked> invoked;
std::vector<Command*> started;
// What the replaced Action::invoke returns. With 0 the choice counts as started; with -1 the
// manager treats the action as not started, which NothingStartedShowsTheMessage uses.
int invokeResult = 0;

}  // namespace

// The linker sends the managers' calls of Action::invoke and
// AppManager::startCommand here (--wrap), so the test sees which action or
// command a choice reaches without an application or process behind it.
extern "C" int __wrap__ZN6Action6invokeEP8MenuItemP3MapP6SubmapPK15QZwObjectIdListjP10_WidgetRec(
    Action* self, MenuItem* item, Map*, Submap*, const QZwObjectIdList*, unsigned int, Widget) {
    // With extern "C" the object arrives as an ordinary first parameter, and the function name has
    // to spell the mangled signature exactly. A changed parameter list of Action::invoke therefore
    // needs a new name here and in the linker option. Null names become empty strings because a
    // std::string cannot be built from a null pointer.
    invoked.push_back({self->appName != nullptr ? self->appName : "", self->name() != nullptr ? self->name() : "",
                       item != nullptr && item->itemId() != nullptr ? item->itemId() : ""});
    return invokeResult;
}

extern "C" CmdInstance* __wrap__ZN10AppManager12startCommandEP7CommandPK15QZwObjectIdListPKcS6_P16QZwFieldBindListP10_WidgetRec(
    AppManager*, Command* command, const QZwObjectIdList*, const char*, const char*, QZwFieldBindList*, Widget) {
    started.push_back(command);
    // Only the address matters: it gives the caller a non-null result, which stands for a started
    // command. There is no CmdInstance behind it, so nothing may read members through it. Being
    // static, it stays valid after the return.
    static char instance;
    return reinterpret_cast<CmdInstance*>(&instance);
}

namespace {

// Each Tools entry serves a purpose: "Run Both" is shared with Delta, "Shell" is a shell command,
// "Nothing" needs no map, "Accel" pairs an accelerator with a function that needs a selection, and
// "Chain" opens a menu of one item, so it collapses. Labels and precedences also shape the golden
// trees, so a change here changes those files as well.
const char* gamma = R"(Application "Gamma"
{
    MenuBar "Tools" _T
    {
        <90> "Run Both"             f.action "First";
        <80> "Shell"                ! "echo gamma";
        <70> "Nothing"              f.nothing;
        <60> "Accel" Ctrl<Key>g     f.delete_obj_smap;
        <50> "Chain"                f.menu "Level1";
    }
    Menu "Level1"
    {
        "Leaf"                      f.action "First";
    }
    MenuBar "Help"
    {
        "Gamma Help"                f.action "First";
    }
    ObjectMenu
    {
        <99> "Poke"                 f.action "First";
        <98> "Poke Menu"            f.menu "PokeMenu";
    }
    Menu "PokeMenu"
    {
        "Inside"                    f.action "First";
    }
    Action "First"
    {
        Command "gamma-first";
    }
}
)";

// Delta adds a second action to Gamma's "Run Both" and brings one menu-bar entry of its own.
// Removing Delta thus shows both outcomes: the shared item lives on with one action, the own entry
// is emptied. That entry has the same name as the application, hence the permission path
// "Delta->Delta" further down.
const char* delta = R"(Application "Delta"
{
    MenuBar "Tools"
    {
        "Run Both"                  f.action "Second";
    }
    MenuBar "Delta"
    {
        "Only Delta"                f.action "Second";
    }
    Action "Second"
    {
        Command "delta-second";
    }
}
)";

// Gives the pull-down pane attached to a cascade button. The pane variable starts as null, so a
// button without a pane yields null. The button itself must not be null: look the item's widget up
// and check it first when it may have none.
Widget pulldownOf(Widget cascade) {
    Widget pane = nullptr;
    XtVaGetValues(cascade, XmNsubMenuId, &pane, nullptr);
    return pane;
}

class Widgets : public menutest::MenuStation {
protected:
    void SetUp() override {
        MenuStation::SetUp();
        invoked.clear();
        started.clear();
        invokeResult = 0;
    }
    // Loads the program's own application with Gamma and Delta. The tests call it before
    // openWindow(), because windows are built from the merged menus, and after setUnauthorized(),
    // because the permissions have to be in place when the menus are merged.
    void fixtures() {
        own(shipped);
        file("gamma", gamma);
        file("delta", delta);
        load();
    }
};

TEST_F(Widgets, TheOwnApplicationsMenuBarAndPopup) {
    own(shipped);
    load();
    menutest::Window& w = openWindow();
    EXPECT_TRUE(XtIsManaged(w.menuBar));
    EXPECT_TRUE(bar->mainWins->isIn(w.win));
    EXPECT_TRUE(obj->mainWins->isIn(w.win));
    EXPECT_TRUE(qzgui::matchesGolden(golden + "own_menubar_tree.txt", qzgui::dumpWidgetTree(w.menuBar)));
    EXPECT_TRUE(qzgui::matchesGolden(golden + "own_popup_tree.txt", qzgui::dumpWidgetTree(w.popup)));
    // The Help entry is the menu bar's help widget.
    Widget help = nullptr;
    XtVaGetValues(w.menuBar, XmNmenuHelpWidget, &help, nullptr);
    EXPECT_EQ(help, barItem("Help")->widget(w.win));
    // The picture is worth taking only once the server really shows the window, so the test waits
    // for that before the screenshot.
    ASSERT_TRUE(waitViewable(w.menuBar));
    screenshot();
}

TEST_F(Widgets, FixtureApplicationsMergeIntoTheWidgets) {
    fixtures();
    menutest::Window& w = openWindow();
    EXPECT_TRUE(qzgui::matchesGolden(golden + "shared_menubar_tree.txt", qzgui::dumpWidgetTree(w.menuBar)));
    EXPECT_TRUE(qzgui::matchesGolden(golden + "shared_popup_tree.txt", qzgui::dumpWidgetTree(w.popup)));
    // The single-item chain shows as one entry in the Tools menu.
    MenuItem* leaf = barItem("Tools->Chain->Leaf");
    ASSERT_NE(leaf, nullptr);
    // In a collapsed chain the widget belongs to the last item. The head "Chain" has none, and the
    // leaf's button sits directly in the Tools pull-down instead of in a pane below it.
    EXPECT_EQ(barItem("Tools->Chain")->widget(w.win), nullptr);
    Widget shown = leaf->widget(w.win);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(XtParent(shown), pulldownOf(barItem("Tools")->widget(w.win)));
}

TEST_F(Widgets, NoMenuBarEntryLeavesTheMenuBarAlone) {
    // The name has to equal the one in the Application statement of the file, since the managers
    // create no menus when the program's own application is not registered. This one has only an
    // ObjectMenu, so the popup is built while the menu bar stays unmanaged and its manager does
    // not list the window.
    ownName = "Bare";
    file("bare", "Application \"Bare\"\n{\n    ObjectMenu\n    {\n        \"Only\" f.nothing;\n    }\n}\n");
    load();
    menutest::Window& w = openWindow();
    EXPECT_FALSE(XtIsManaged(w.menuBar));
    EXPECT_FALSE(bar->mainWins->isIn(w.win));
    EXPECT_TRUE(obj->mainWins->isIn(w.win));
}

// ---- greying ------------------------------------------------------------------------

struct GreyCase {
    // Also becomes the test's name suffix, so it has to be unique within the table and made of
    // letters and digits.
    const char* name;
    const char* item;     // the merged item's id
    const char* cascade;  // the cascade that opens its menu
    // Handed to openWindow() in this order: whether the window has a map, whether it has a submap,
    // and whether that submap is read-only. Without a map the state below is not applied at all.
    bool map, submap, submapReadOnly;
    menutest::MapState state;
    bool sensitive;
};
void PrintTo(const GreyCase& c, std::ostream* os) { *os << c.name; }

// Keeps the table rows short; the arguments are positional. For example, st(false, false, 0, 0, 2)
// is a writable map, no snapshot, with nothing selected or highlighted and two objects on the
// clipboard. Closing has no argument here, so tests that need it set it on the state afterwards.
menutest::MapState st(bool snapshot, bool readOnly, int selected, int highlighted = 0, int clipboard = 0) {
    menutest::MapState s;
    s.snapshot = snapshot;
    s.readOnly = readOnly;
    s.selected = selected;
    s.highlighted = highlighted;
    s.clipboard = clipboard;
    return s;
}

class Greying : public Widgets, public ::testing::WithParamInterface<GreyCase> {};

TEST_P(Greying, AMenuIsGreyedWhenItOpens) {
    const GreyCase& c = GetParam();
    fixtures();
    menutest::Window& w = openWindow(c.map, c.submap, c.submapReadOnly);
    if (w.map != nullptr)
        w.map->apply(c.state);
    MenuItem* item = barItem(c.item);
    ASSERT_NE(item, nullptr) << c.item;
    // Every item starts sensitive; the opening decides.
    if (c.sensitive)
        item->desensitize(w.win, nullptr);
    // The item enters this call in the opposite of the expected state, so an opening that changes
    // nothing fails either way. "DeleteOneSelected" goes in grey and must come out sensitive;
    // "DeleteNothingSelected" goes in sensitive and must come out grey.
    cascade(barItem(c.cascade), w);
    EXPECT_EQ(sensitive(item, w), c.sensitive);
}

// Rows for one item change one condition at a time. "Edit->Delete" is available with one object
// selected; the same selection on a snapshot, a read-only map, a read-only submap or without a
// submap greys it. "Describe First..." takes exactly one object: 1 passes, 2 is refused.
// "Submaps..." tells the two read-only flags apart: it stays available in a read-only submap but
// not on a read-only map.
INSTANTIATE_TEST_SUITE_P(
    FunctionTable, Greying,
    ::testing::Values(
        GreyCase{"PasteWithoutClipboard", "Edit->Paste", "Edit", true, true, false, st(false, false, 0), false},
        GreyCase{"PasteWithClipboard", "Edit->Paste", "Edit", true, true, false, st(false, false, 0, 0, 2), true},
        GreyCase{"HighlightNeeded", "Edit->Select Highlighted", "Edit", true, true, false, st(false, false, 0),
                 false},
        GreyCase{"Highlighted", "Edit->Select Highlighted", "Edit", true, true, false, st(false, false, 0, 3),
                 true},
        GreyCase{"DeleteNothingSelected", "Edit->Delete", "Edit", true, true, false, st(false, false, 0), false},
        GreyCase{"DeleteOneSelected", "Edit->Delete", "Edit", true, true, false, st(false, false, 1), true},
        GreyCase{"DeleteOnSnapshot", "Edit->Delete", "Edit", true, true, false, st(true, false, 1), false},
        GreyCase{"DeleteOnReadOnlyMap", "Edit->Delete", "Edit", true, true, false, st(false, true, 1), false},
        GreyCase{"DeleteInReadOnlySubmap", "Edit->Delete", "Edit", true, true, true, st(false, false, 1), false},
        GreyCase{"DeleteWithoutSubmap", "Edit->Delete", "Edit", true, false, false, st(false, false, 1), false},
        GreyCase{"CloseSnapshotOnMap", "File->Snapshots->Close", "File->Snapshots", true, true, false,
                 st(false, false, 0), false},
        GreyCase{"CloseSnapshotOnSnapshot", "File->Snapshots->Close", "File->Snapshots", true, true, false,
                 st(true, false, 0), true},
        GreyCase{"CloseSnapshotWithoutMap", "File->Snapshots->Close", "File->Snapshots", false, false, false,
                 st(false, false, 0), false},
        GreyCase{"RefreshOnlyReadOnly", "File->Refresh Map", "File", true, true, false, st(false, false, 0), false},
        GreyCase{"RefreshReadOnly", "File->Refresh Map", "File", true, true, false, st(false, true, 0), true},
        GreyCase{"NewMapWithoutMap", "File->New Map...", "File", false, false, false, st(false, false, 0), true},
        GreyCase{"SaveWithoutMap", "File->Save Map As...", "File", false, false, false, st(false, false, 0), false},
        GreyCase{"SaveOnSnapshot", "File->Save Map As...", "File", true, true, false, st(true, false, 0), true},
        GreyCase{"DescribeFirstTwoSelected", "Objects->Describe First...", "Objects", true, true, false,
                 st(false, false, 2), false},
        GreyCase{"DescribeFirstOneSelected", "Objects->Describe First...", "Objects", true, true, false,
                 st(false, false, 1), true},
        GreyCase{"SubmapsInReadOnlySubmap", "View->Submaps...", "View", true, true, true, st(false, false, 0), true},
        GreyCase{"SubmapsOnReadOnlyMap", "View->Submaps...", "View", true, true, false, st(false, true, 0), false},
        GreyCase{"NewSubmapInReadOnlySubmap", "View->New Submap...", "View", true, true, true, st(false, false, 0),
                 false},
        GreyCase{"ShellWithoutMap", "Tools->Shell", "Tools", false, false, false, st(false, false, 0), false},
        GreyCase{"ShellOnSnapshot", "Tools->Shell", "Tools", true, true, false, st(true, false, 0), false},
        GreyCase{"ShellOnMap", "Tools->Shell", "Tools", true, true, false, st(false, false, 0), true},
        GreyCase{"NothingOnSnapshot", "Tools->Nothing", "Tools", true, true, false, st(true, true, 0), true},
        GreyCase{"NothingWithoutMap", "Tools->Nothing", "Tools", false, false, false, st(false, false, 0), true},
        GreyCase{"VersionWithoutMap", "Help->Version...", "Help", false, false, false, st(false, false, 0), true}),
    [](const ::testing::TestParamInfo<GreyCase>& i) { return std::string(i.param.name); });

TEST_F(Widgets, AClosingMapGreysAllButCascades) {
    fixtures();
    menutest::Window& w = openWindow();
    // One object each is selected, highlighted and on the clipboard, so entries such as Delete,
    // Select Highlighted and Paste would be available. When they come out grey, the closing map is
    // the cause and not an empty selection.
    w.map->apply(st(false, false, 1, 1, 1));
    menutest::MapState closing = w.map->state;
    closing.closing = true;
    w.map->state = closing;
    cascade(barItem("Edit"), w);
    // Every entry of Edit is expected to be grey, which holds only as long as that menu contains
    // no cascade. The cascade is tested with File->Snapshots, next to the plain entry File->Exit.
    MenuItemListIter it(bar->menus()->find("Edit")->items());
    for (MenuItem* m = it++; m != nullptr; m = it++)
        EXPECT_FALSE(sensitive(m, w)) << m->itemId();
    cascade(barItem("File"), w);
    EXPECT_TRUE(sensitive(barItem("File->Snapshots"), w));
    EXPECT_FALSE(sensitive(barItem("File->Exit"), w));
}

TEST_F(Widgets, AcceleratorsAreSensitiveAgainAfterASelectionChange) {
    fixtures();
    menutest::Window& w = openWindow();
    w.map->apply(st(false, false, 0));
    MenuItem* accel = barItem("Tools->Accel");
    MenuItem* nothing = barItem("Tools->Nothing");
    ASSERT_NE(accel, nullptr);
    // Opening the menu with nothing selected greys the delete entry.
    cascade(barItem("Tools"), w);
    ASSERT_FALSE(sensitive(accel, w));
    // Its accelerator works again once the selection changes, before the
    // menu opens next; items without accelerator are left alone.
    nothing->desensitize(w.win, nullptr);
    w.map->apply(st(false, false, 1));
    // The manager has to be told about the new selection; it then makes the items with
    // accelerators sensitive without any menu being opened. Motif does not activate an insensitive
    // button through its accelerator, so without this step the key would stay dead until the user
    // opened the menu.
    bar->selectionChanged(w.map->map);
    EXPECT_TRUE(sensitive(accel, w));
    EXPECT_FALSE(sensitive(nothing, w));
    // Chosen through the accelerator with nothing selected again, it
    // refuses quietly: no message, nothing started.
    w.map->apply(st(false, false, 0));
    choose(accel, w);
    EXPECT_TRUE(qzfake::callsTo("Main_win::showError").empty());
}

TEST_F(Widgets, MapClosedDropsTheMapsRecordsAndSelection) {
    fixtures();
    menutest::Window& w = openWindow();
    w.map->apply(st(false, false, 1));
    cascade(barItem("Edit"), w);
    // Opening the menu has created two kinds of record keyed by the map: the manager's selection
    // and each evaluated item's entry in maps_. Both are checked here first, so that finding null
    // after mapClosed() means they were removed and not that they never existed.
    ASSERT_NE(bar->selections->find(w.map->map), nullptr);
    MenuItem* del = barItem("Edit->Delete");
    ASSERT_NE(del->maps_->find(w.map->map), nullptr);
    bar->mapClosed(w.map->map);
    EXPECT_EQ(bar->selections->find(w.map->map), nullptr);
    EXPECT_EQ(del->maps_->find(w.map->map), nullptr);
}

// ---- choosing -----------------------------------------------------------------------

TEST_F(Widgets, AMergedItemRunsBothActionsInMergeOrder) {
    fixtures();
    menutest::Window& w = openWindow();
    w.map->apply(st(false, false, 1));
    choose(barItem("Tools->Run Both"), w);
    // Merge order: the application list's order after the program itself.
    std::vector<std::string> order;
    // The expected order is read from the application list instead of being written down, because
    // the test does not fix the order in which the two files are registered. Other applications in
    // the list are skipped.
    AppListIter apps(manager->appList());
    for (App* app = apps++; app != nullptr; app = apps++)
        if (std::string(app->name()) == "Gamma" || std::string(app->name()) == "Delta")
            order.push_back(app->name());
    ASSERT_EQ(order.size(), 2u);
    ASSERT_EQ(invoked.size(), 2u);
    EXPECT_EQ(invoked[0].app, order[0]);
    EXPECT_EQ(invoked[1].app, order[1]);
    // The two index expressions pick the entry by application. If the list holds Delta before
    // Gamma, Gamma's record is invoked[1] and must be "First", while invoked[0] must be "Second".
    EXPECT_EQ(invoked[order[0] == "Gamma" ? 0 : 1].action, "First");
    EXPECT_EQ(invoked[order[0] == "Gamma" ? 1 : 0].action, "Second");
    EXPECT_EQ(invoked[0].item, "Tools->Run Both");
    EXPECT_EQ(invoked[1].item, "Tools->Run Both");
    EXPECT_TRUE(qzfake::callsTo("Main_win::showError").empty());
}

TEST_F(Widgets, NothingStartedShowsTheMessage) {
    fixtures();
    menutest::Window& w = openWindow();
    w.map->apply(st(false, false, 0));
    choose(barItem("Tools->Nothing"), w);
    auto errors = qzfake::callsTo("Main_win::showError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(qzfake::log().find("The action(s) associated to this item could not be started.") !=
                  std::string::npos,
              true);
    // An action that does not start says the same.
    invokeResult = -1;
    choose(barItem("Tools->Run Both"), w);
    // The log keeps growing within a test, so this is the earlier message plus one. "Run Both" has
    // two actions and both fail here, yet the user gets a single message for the choice, not one
    // per action.
    EXPECT_EQ(qzfake::callsTo("Main_win::showError").size(), 2u);
}

TEST_F(Widgets, AShellCommandItemReusesOneCommand) {
    fixtures();
    menutest::Window& w = openWindow();
    w.map->apply(st(false, false, 0));
    MenuItem* shell = barItem("Tools->Shell");
    choose(shell, w);
    choose(shell, w);
    ASSERT_EQ(started.size(), 2u);
    // Pointers are compared, not command texts: the second choice has to reuse the very Command
    // object that the first one made for the item.
    EXPECT_EQ(started[0], started[1]);
    ASSERT_NE(started[0], nullptr);
    EXPECT_STREQ(started[0]->commandLine, "echo gamma");
    // On a snapshot nothing starts.
    w.map->state.snapshot = true;
    choose(shell, w);
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(Widgets, ARefusedChoiceGreysTheItemOnItsMap) {
    fixtures();
    menutest::Window& w = openWindow();
    w.map->apply(st(false, false, 0));
    // Evaluated once with a selection: enabled on the map, sensitive.
    w.map->apply(st(false, false, 1));
    cascade(barItem("Edit"), w);
    MenuItem* del = barItem("Edit->Delete");
    ASSERT_TRUE(sensitive(del, w));
    // Sensitivity belongs to the widget in one window, while this flag belongs to the item on one
    // map. Both are asserted as true before the choice, so the false results afterwards can only
    // come from the refusal.
    ASSERT_TRUE(del->isEnabledOnMap(w.map->map));
    // Chosen while the map closes: refused before the evaluation, so the
    // item is disabled on the map and its widget follows.
    w.map->state.closing = true;
    choose(del, w);
    EXPECT_FALSE(sensitive(del, w));
    EXPECT_FALSE(del->isEnabledOnMap(w.map->map));
    EXPECT_TRUE(qzfake::callsTo("Main_win::showError").empty());
}

// ---- registrations changing under built windows ----------------------------------------

TEST_F(Widgets, RemovingAndAddingAnApplicationUpdatesEveryWindow) {
    fixtures();
    menutest::Window& a = openWindow();
    menutest::Window& b = openWindow();
    // This local pointer hides the registration text of the same name for the rest of the test.
    App* delta = manager->findApp("Delta");
    ASSERT_NE(delta, nullptr);
    MenuItem* deltaTop = barItem("Delta");
    ASSERT_NE(deltaTop->widget(a.win), nullptr);
    bar->removeAppMenus(delta);
    pumpPending();
    // The emptied entry loses its button in both windows; the shared item
    // keeps its widget and now runs Gamma's action alone.
    EXPECT_EQ(deltaTop->widget(a.win), nullptr);
    EXPECT_EQ(deltaTop->widget(b.win), nullptr);
    // The lookup from widget to window must still work for the shared item. It is made with the
    // second window, so an update that took care of the first one alone would be noticed.
    EXPECT_EQ(bar->findMainWin(barItem("Tools->Run Both")->widget(b.win)), b.win);
    a.map->apply(st(false, false, 1));
    choose(barItem("Tools->Run Both"), a);
    ASSERT_EQ(invoked.size(), 1u);
    EXPECT_EQ(invoked[0].app, "Gamma");
    // The item pointer deltaTop may be used again after this call, because a top entry is kept,
    // emptied, when its last application goes; merging gives that same item new buttons. Items
    // inside the menus are deleted instead and have to be looked up again, as for "Only Delta"
    // below.
    bar->addAppMenus(delta);
    ASSERT_NE(deltaTop->widget(a.win), nullptr);
    ASSERT_NE(deltaTop->widget(b.win), nullptr);
    EXPECT_NE(barItem("Delta->Only Delta")->widget(b.win), nullptr);
    EXPECT_EQ(bar->findMainWin(barItem("Delta->Only Delta")->widget(b.win)), b.win);
}

TEST_F(Widgets, TakingAMenuBarMovesItsWidgetsToTheNewWindow) {
    fixtures();
    menutest::Window& a = openWindow();
    Main_win* other = new Main_win("other", 0, 0, 0, 0, nullptr);
    Widget edit = barItem("Edit")->widget(a.win);
    ASSERT_EQ(bar->takeMenuBar(a.win, other), 0);
    EXPECT_EQ(barItem("Edit")->widget(other), edit);
    EXPECT_EQ(barItem("Edit")->widget(a.win), nullptr);
    EXPECT_EQ(bar->findMainWin(edit), other);
    EXPECT_FALSE(bar->mainWins->isIn(a.win));
    EXPECT_TRUE(bar->mainWins->isIn(other));
    // The menu bar goes back to the first window before the second one is deleted. Otherwise the
    // manager would go on naming a deleted window as the owner of these widgets.
    ASSERT_EQ(bar->takeMenuBar(other, a.win), 0);
    delete other;
}

// ---- the symbol popup -----------------------------------------------------------------

TEST_F(Widgets, ThePopupGreysAndRunsForThePopupSymbolsObject) {
    fixtures();
    menutest::Window& w = openWindow();
    // Five objects are selected on purpose. An entry with a maximum of 1 would be refused if the
    // popup went by the map's selection; it has to count the one object under the pointer instead.
    w.map->apply(st(false, false, 5));
    MapSymbol* symbol = new IconSymbol(static_cast<Submap*>(nullptr), static_cast<syminfo*>(nullptr));
    w.symbol = symbol;
    // Minimum 1, maximum 1: available for a symbol whatever the map's
    // selection holds.
    MenuItem* open = objItem("ObjectMenu->Open");
    ASSERT_NE(open, nullptr);
    open->desensitize(w.win, nullptr);
    obj->greyPopup(w.popup, w.win);
    EXPECT_TRUE(sensitive(open, w));
    // No "RE Rar" enrolment: the attributes entry is grey.
    EXPECT_FALSE(sensitive(objItem("ObjectMenu->Attributes..."), w));
    choose(objItem("ObjectMenu->Poke"), w);
    ASSERT_EQ(invoked.size(), 1u);
    EXPECT_EQ(invoked[0].item, "ObjectMenu->Poke");
    // Without a popup symbol nothing runs.
    w.symbol = nullptr;
    choose(objItem("ObjectMenu->Poke"), w);
    EXPECT_EQ(invoked.size(), 1u);
    delete symbol;
}

struct ObjCase {
    const char* name;
    const char* keyword;
    menutest::MapState state;
    bool submapReadOnly;
    // An int because the tested function answers with 1 or 0 and is compared directly.
    int expected;
};
void PrintTo(const ObjCase& c, std::ostream* os) { *os << c.name; }

class ObjRules : public Widgets, public ::testing::WithParamInterface<ObjCase> {};

TEST_P(ObjRules, BuiltInsInTheObjectMenu) {
    const ObjCase& c = GetParam();
    fixtures();
    menutest::Window& w = openWindow(true, true, c.submapReadOnly);
    w.map->apply(c.state);
    FunctionKeyword* k = findFunction(c.keyword);
    ASSERT_NE(k, nullptr);
    // No object is passed, so the answer rests on the keyword's own rules, the map state and the
    // submap alone.
    EXPECT_EQ(isObjBuiltinApplicable(k, w.map->map, w.submap, nullptr), c.expected);
}

// The selection counts are chosen to mislead: seven selected objects must not exceed a maximum of
// 1, and none selected must not miss a minimum of 1, since the popup always concerns one object.
// "SubMenuAlways" sets snapshot, read-only map and read-only submap together, and the sub-menu
// entry is still available.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ObjRules,
    ::testing::Values(ObjCase{"MinimumOneMaximumOne", "star_center", st(false, false, 7), false, 1},
                      ObjCase{"MinimumOneAnySelection", "delete_obj", st(false, false, 0), false, 1},
                      ObjCase{"ReadOnlySubmapRefusesEvenShowSubmap", "sh_submap", st(false, false, 0), true, 0},
                      ObjCase{"OnSnapshotAllowed", "desc_symbol", st(true, false, 0), false, 1},
                      ObjCase{"OnSnapshotRefused", "delete_symbol", st(true, false, 0), false, 0},
                      ObjCase{"AttributesWithoutItsApplication", "obj_attributes", st(false, false, 0), false, 0},
                      ObjCase{"SubMenuAlways", "submap_layout", st(true, true, 0), true, 1}),
    [](const ::testing::TestParamInfo<ObjCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// Runs a registration change from inside Xt's event dispatch, where
// widgets are only marked for destruction and really go after the handler
// returns, as when an application's request commits a new registration.
struct InDispatch {
    std::function<void()> change;
    bool done = false;
    static void handler(Widget, XtPointer data, XEvent* event, Boolean*) {
        // A handler registered for non-maskable events also receives other kinds, such as
        // selection or graphics exposure events, so everything except the test's own message type
        // is passed over.
        if (event->type != ClientMessage)
            return;
        auto* self = static_cast<InDispatch*>(data);
        if (self->done)
            return;
        // The flag is set after the change, because the test's waiting loop ends as soon as it
        // sees it. The check above keeps a further client message from running the removal twice.
        self->change();
        self->done = true;
    }
};

TEST_F(Widgets, RemovingInsideTheEventDispatchForgetsWidgetsBeforeTheirItemsGo) {
    fixtures();
    menutest::Window& w = openWindow();
    ASSERT_TRUE(waitViewable(w.form));
    App* gamma = manager->findApp("Gamma");
    ASSERT_NE(gamma, nullptr);
    InDispatch run;
    // Both managers are changed within one dispatch, as a single registration change affects the
    // menu bar and the popup together. The lambda captures by reference, so it may run only while
    // the test body is active.
    run.change = [&] {
        bar->removeAppMenus(gamma);
        obj->removeAppMenus(gamma);
    };
    // Client messages have no event mask bit. The empty mask together with True for non-maskable
    // events is the way to receive them.
    XtAddEventHandler(w.form, NoEventMask, True, InDispatch::handler, &run);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display();
    event.xclient.window = XtWindow(w.form);
    event.xclient.message_type = XInternAtom(display(), "MENU_TEST", False);
    event.xclient.format = 32;
    // An empty mask makes the server deliver the event to the client that created the window,
    // which is this process. The message therefore comes back through the connection and is
    // dispatched by Xt like any other, which calling the handler directly would not give.
    XSendEvent(display(), XtWindow(w.form), False, NoEventMask, &event);
    XFlush(display());
    ASSERT_TRUE(pumpUntil([&] { return run.done; }));
    // The wait above ends once the handler has run. This further round lets the postponed widget
    // destruction finish before items and trees are examined.
    pumpPending();
    // Gamma's own items are gone with their widgets; the shared one stays
    // with Delta's action.
    EXPECT_EQ(barItem("Tools->Shell"), nullptr);
    EXPECT_EQ(barItem("Tools->Chain"), nullptr);
    EXPECT_EQ(barItem("Tools->Chain->Leaf"), nullptr);
    // A top entry of the popup stays as an emptied item, unlike the menu items above, which are
    // gone.
    EXPECT_EQ(objItem("ObjectMenu->Poke")->functions()->size(), 0);
    MenuItem* both = barItem("Tools->Run Both");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->functions()->size(), 1);
    EXPECT_TRUE(qzgui::matchesGolden(golden + "removed_menubar_tree.txt", qzgui::dumpWidgetTree(w.menuBar)));
    w.map->apply(st(false, false, 1));
    choose(both, w);
    ASSERT_EQ(invoked.size(), 1u);
    EXPECT_EQ(invoked[0].app, "Delta");
}

TEST_F(Widgets, WindowsForgetTheirMapAndTheExitIsConfirmedOverADisplayedOne) {
    fixtures();
    menutest::Window& a = openWindow();
    menutest::Window& b = openWindow();
    a.map->apply(st(false, false, 1));
    // Opening the menu is what records the window on the map, for the items in the menu and for
    // the cascade that opened it. Both records must be dropped, hence the two checks after
    // forgetWindowMap().
    cascade(barItem("Edit"), a);
    MenuItem* del = barItem("Edit->Delete");
    ASSERT_TRUE(del->isWindowOnMap(a.map->map, a.win));
    bar->forgetWindowMap(a.win, a.map->map);
    EXPECT_FALSE(del->isWindowOnMap(a.map->map, a.win));
    EXPECT_FALSE(barItem("Edit")->isWindowOnMap(a.map->map, a.win));

    // Only the second window is displayed: the confirmation goes over it.
    qzfake::onCall<int>("Main_win::displayState", [&](const void* s) { return s == b.win ? 1 : 0; });
    // With displayState answering 1 for the second window alone, a confirmation that simply took
    // the window opened first would raise the wrong one and fail below.
    bar->confirmExit();
    auto raised = qzfake::callsTo("Main_win::raise");
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].self, b.win);
    EXPECT_EQ(qzfake::callsTo("confirmExit").size(), 1u);
}

}  // namespace

namespace {

TEST_F(Widgets, AnObjectMenuCascadeGreysOnlyWithAPopupSymbol) {
    fixtures();
    menutest::Window& w = openWindow();
    w.map->apply(st(false, false, 0));
    MenuItem* cascadeItem = objItem("ObjectMenu->Poke Menu");
    // Items below a top entry carry the id of their own menu, without the "ObjectMenu->" prefix
    // that the top entries have.
    MenuItem* inside = objItem("Poke Menu->Inside");
    ASSERT_NE(cascadeItem, nullptr);
    ASSERT_NE(inside, nullptr);
    inside->desensitize(w.win, nullptr);
    // No symbol under the popup: nothing is evaluated.
    cascade(cascadeItem, w);
    // The item was greyed by hand and stays so, which shows that the opening did not evaluate it.
    // With a symbol set, the same opening makes it sensitive and records the window on the map.
    EXPECT_FALSE(sensitive(inside, w));
    MapSymbol* symbol = new IconSymbol(static_cast<Submap*>(nullptr), static_cast<syminfo*>(nullptr));
    w.symbol = symbol;
    cascade(cascadeItem, w);
    EXPECT_TRUE(sensitive(inside, w));
    EXPECT_TRUE(inside->isWindowOnMap(w.map->map, w.win));
    choose(inside, w);
    ASSERT_EQ(invoked.size(), 1u);
    EXPECT_EQ(invoked[0].item, "Poke Menu->Inside");
    w.symbol = nullptr;
    delete symbol;
}

}  // namespace

namespace {

struct ManageCase {
    const char* name;
    bool isInterface;
    bool parentUnmanaged;
    // The result for both the menu bar and the object menu; the two rules must agree in every row.
    int expected;
};
void PrintTo(const ManageCase& c, std::ostream* os) { *os << c.name; }

class ManageRule : public Widgets, public ::testing::WithParamInterface<ManageCase> {};

// "Manage" refuses an interface object one of whose icons lies on the
// submap of an Unmanaged parent, in the menu bar (for the selection) and in
// the object menu (for the popup's object).
TEST_P(ManageRule, InterfaceUnderAnUnmanagedParent) {
    const ManageCase& c = GetParam();
    fixtures();
    menutest::Window& w = openWindow();
    ASSERT_NE(QZwDbCreateField("isInterface", qzwBooleanField, QZW_CAPABILITY_FIELD), 0u);
    QZwFieldValue value{};
    value.field_type = qzwBooleanField;
    value.un.bool_val = c.isInterface ? 1 : 0;
    // The replacement answers for every object and every field with the same value, held by
    // reference. That is enough here because the value says whether the object is an interface,
    // and it has to outlive the calls below.
    qzfake::onCall<QZwFieldValue*, QZwFieldId, bool>("MapObject::fieldValue",
                                                     [&](const void*, QZwFieldId, bool) { return &value; });
    // These records live on the stack and are lent to the model objects through record_. The
    // objects must give them up again before they are deleted.
    objinfo parentRecord, objectRecord;
    parentRecord.status = c.parentUnmanaged ? statusUnmanaged : 0;
    syminfo symbolRecord;
    symbolRecord.variety = varietyIcon;
    submapinfo submapRecord;
    MapObject* parent = new MapObject(nullptr, static_cast<objinfo*>(nullptr));
    parent->record_ = &parentRecord;
    Submap* under = new Submap(nullptr, static_cast<submapinfo*>(nullptr));
    under->record_ = &submapRecord;
    // This completes the path the rule has to follow: from the object to its icon, from the icon
    // to the submap it lies on, and from there to the parent object, whose status decides.
    under->parentObject_ = parent;
    MapObject* object = new MapObject(nullptr, static_cast<objinfo*>(nullptr));
    object->record_ = &objectRecord;
    IconSymbol* icon = new IconSymbol(static_cast<Submap*>(nullptr), static_cast<syminfo*>(nullptr));
    icon->record_ = &symbolRecord;
    icon->submap_ = under;
    object->symbols_ = new MapSymbolList;
    object->symbols_->insert(icon);
    // The menu-bar rule takes its objects from the map's selection, while the object-menu rule
    // gets the object as an argument. The insertion therefore matters for the first of the two
    // checks.
    w.map->selection->insert(object);

    FunctionKeyword* manage = findFunction("manage_objects");
    ASSERT_NE(manage, nullptr);
    EXPECT_EQ(isBuiltinApplicable(manage, w.map->map, w.submap), c.expected);
    EXPECT_EQ(isObjBuiltinApplicable(manage, w.map->map, w.submap, object), c.expected);

    // The links are taken apart before anything is deleted. The selection belongs to the window's
    // map and outlives this test body, the list must not keep the icon, and with record_ cleared
    // no destructor can reach the records on the stack. The parent is deleted last because the
    // submap still points to it.
    w.map->selection->remove(object);
    object->symbols_->remove(icon);
    delete object->symbols_;
    object->symbols_ = nullptr;
    for (MapObject* o : {parent, object})
        o->record_ = nullptr;
    icon->record_ = nullptr;
    icon->submap_ = nullptr;
    under->record_ = nullptr;
    delete icon;
    delete object;
    delete under;
    delete parent;
}

// The refusal needs both conditions. The first row has them together and gives 0; each of the
// other rows drops one and gives 1.
INSTANTIATE_TEST_SUITE_P(Selection, ManageRule,
                         ::testing::Values(ManageCase{"InterfaceUnderUnmanaged", true, true, 0},
                                           ManageCase{"InterfaceUnderManaged", true, false, 1},
                                           ManageCase{"PlainObjectUnderUnmanaged", false, true, 1}),
                         [](const ::testing::TestParamInfo<ManageCase>& i) { return std::string(i.param.name); });

// Motif itself calls the greying: a click on the menu-bar entry opens the
// pull-down with its items already greyed for the map's selection.
TEST_F(Widgets, OpeningAMenuWithThePointerGreysIt) {
    fixtures();
    menutest::Window& w = openWindow();
    w.map->apply(st(false, false, 0));
    ASSERT_TRUE(waitViewable(w.menuBar));
    MenuItem* del = barItem("Edit->Delete");
    // Applying the map state alone must not grey anything. This makes sure that the change seen
    // after the click was caused by the opening.
    ASSERT_TRUE(sensitive(del, w));
    click(barItem("Edit")->widget(w.win));
    Widget pane = pulldownOf(barItem("Edit")->widget(w.win));
    // The pane is realized and greyed while events are handled, some time after the click returns,
    // so the test waits for both instead of checking at once.
    ASSERT_TRUE(pumpUntil([&] { return XtIsRealized(pane) && !sensitive(del, w); }));
    EXPECT_TRUE(sensitive(barItem("Edit->Add Object..."), w));
    screenshot();
    // A second click on the entry takes the menu down, so it is not still posted when the fixture
    // is torn down.
    click(barItem("Edit")->widget(w.win));
    pumpPending();
}

}  // namespace

namespace {

// A submap opened in a window sets the first accelerator on its widget
// again; nothing else is touched.
TEST_F(Widgets, ReinstallingTheFirstAccelerator) {
    fixtures();
    menutest::Window& w = openWindow();
    MenuItem* first = nullptr;
    MenuItemListIter it(bar->allItems());
    // The loop stops at the first item of the manager's full list that has an accelerator. It has
    // to use the same order as the manager, because only that item's widget gets its accelerator
    // back.
    for (MenuItem* m = it++; m != nullptr && first == nullptr; m = it++)
        if (m->accelerator() != nullptr)
            first = m;
    ASSERT_NE(first, nullptr);
    Widget widget = first->widget(w.win);
    ASSERT_NE(widget, nullptr);
    // The first null is the resource's value, the second ends the argument list. Clearing the
    // accelerator first proves that the text read below was set by reinstallAccelerator().
    XtVaSetValues(widget, XmNaccelerator, nullptr, nullptr);
    bar->reinstallAccelerator(w.win);
    char* accelerator = nullptr;
    XtVaGetValues(widget, XmNaccelerator, &accelerator, nullptr);
    ASSERT_NE(accelerator, nullptr);
    EXPECT_STREQ(accelerator, first->accelerator());
}

}  // namespace

namespace {

// A sub-menu creator as the view sub-menus have: a pull-down of two
// toggles whose user data is a record allocated the Xt way.
Widget twoToggles(Widget parent, Widget* cascade, const char* label, Main_win*) {
    Widget pane = CreatePulldownMenu(parent, cascade, label, "layoutPane", nullptr, nullptr);
    // XtCalloc clears the memory, so the two slots not filled below stay null. The record has to
    // come from Xt's allocator because the pane's destroy callback releases it.
    Widget* record = reinterpret_cast<Widget*>(XtCalloc(4, sizeof(Widget)));
    record[0] = CreateMenuItem(pane, "On", "layoutOn", 1, nullptr, nullptr);
    record[1] = CreateMenuItem(pane, "Off", "layoutOff", 1, nullptr, nullptr);
    XtVaSetValues(pane, XmNuserData, record, nullptr);
    return pane;
}

// Replaces the sub-menu creator in the "submap_layout" row for the length of one test. The row
// belongs to a table that all tests share, so the old creator is saved and put back.
class SelfBuilt : public Widgets {
protected:
    void SetUp() override {
        Widgets::SetUp();
        row = findFunction("submap_layout");
        ASSERT_NE(row, nullptr);
        saved = row->createSubMenu;
        row->createSubMenu = twoToggles;
    }
    void TearDown() override {
        // The base class tears down first, and the original creator returns only after that, so
        // the replacement stays in place for as long as the fixture's windows may need it.
        Widgets::TearDown();
        row->createSubMenu = saved;
    }
    FunctionKeyword* row = nullptr;
    SubMenuCreator saved = nullptr;
};

// The pane's record goes with the pane, the entry stays sensitive while the
// map closes, and removing the entry's widget takes its pane along.
TEST_F(SelfBuilt, ASelfBuiltPaneIsNeverGreyedAndFreesItsRecord) {
    fixtures();
    menutest::Window& w = openWindow();
    MenuItem* layout = barItem("View->Layout");
    ASSERT_NE(layout, nullptr);
    Widget button = layout->widget(w.win);
    ASSERT_NE(button, nullptr);
    Widget pane = pulldownOf(button);
    ASSERT_NE(pane, nullptr);
    EXPECT_STREQ(XtName(pane), "layoutPane");
    // Xt's own allocations are outside the leak check: look for the freeing
    // callback itself.
    XtCallbackList destroyed = nullptr;
    XtVaGetValues(pane, XmNdestroyCallback, &destroyed, nullptr);
    bool frees = false;
    // Xt returns the callbacks as an array ended by an entry with a null callback. Other callbacks
    // may be on the list too, so one match anywhere is enough.
    for (XtCallbackList c = destroyed; c != nullptr && c->callback != nullptr; ++c)
        frees = frees || c->callback == FreePaneUserData_CB;
    EXPECT_TRUE(frees);
    // The record is freed when it runs.
    XtPointer record = nullptr;
    XtVaGetValues(pane, XmNuserData, &record, nullptr);
    EXPECT_NE(record, nullptr);
    w.map->apply(st(false, false, 0));
    w.map->state.closing = true;
    // Greyed by hand first, so that the opening has to make the entry sensitive again. The plain
    // entry "Legend..." in the same menu is the counterpart: it must turn grey, which shows that
    // the closing map was taken into account.
    layout->desensitize(w.win, nullptr);
    cascade(barItem("View"), w);
    EXPECT_TRUE(sensitive(layout, w));
    EXPECT_FALSE(sensitive(barItem("View->Legend..."), w));
    bar->destroyItemWidgets(layout);
    pumpPending();
    EXPECT_EQ(layout->widget(w.win), nullptr);
    // The lookup must forget the destroyed button as well. A widget created later may get the same
    // address and would otherwise be taken for it.
    EXPECT_EQ(bar->findMainWin(button), nullptr);
}

}  // namespace

namespace {

// Without read permission an element is absent from the widgets; without
// execute permission it is there and always grey, even for a function that
// is available everywhere.
TEST_F(Widgets, PermissionsShowInTheWidgets) {
    // The first list denies reading, the second executing, and each path begins with the
    // application's name. Both are set before fixtures(), since an element without read permission
    // is left out when the menus are merged.
    setUnauthorized({"Delta->Delta"}, {"Gamma->Tools->Nothing"});
    fixtures();
    menutest::Window& w = openWindow();
    w.map->apply(st(false, false, 1));
    EXPECT_EQ(barItem("Delta"), nullptr);
    MenuItem* nothing = barItem("Tools->Nothing");
    ASSERT_NE(nothing, nullptr);
    // Missing execute permission does not show when the widget is made; it is applied when the
    // menu opens, so the item is still sensitive here.
    ASSERT_TRUE(sensitive(nothing, w));
    cascade(barItem("Tools"), w);
    EXPECT_FALSE(sensitive(nothing, w));
    EXPECT_TRUE(sensitive(barItem("Tools->Shell"), w));
    // Chosen anyway (an accelerator), it runs nothing and says nothing.
    choose(nothing, w);
    EXPECT_TRUE(qzfake::callsTo("Main_win::showError").empty());
    // The lists are shared by the whole process, so they have to be emptied again, or the next
    // test would merge its menus without these elements.
    clearUnauthorized();
}

}  // namespace

namespace {

// An item labelled with a bitmap file shows the picture, in the menu bar's
// colours; a file that cannot be read leaves the text label.
TEST_F(Widgets, BitmapLabelsShowTheirPicture) {
    own(shipped);
    std::string picture = root + "/bitmaps/dot.xbm";
    qztest::writeFile(picture,
                      "#define dot_width 8\n#define dot_height 8\n"
                      "static unsigned char dot_bits[] = {\n   0xff, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xff};\n");
    // The @ before a label marks it as a bitmap file. The path itself serves as the label, which
    // is why the item ids below are made of the menu name and the full path. The second path names
    // a file that is never written.
    file("pict", "Application \"Pict\"\n{\n    MenuBar \"Pictures\"\n    {\n        @\"" + picture +
                     "\" f.nothing;\n        @\"" + root + "/bitmaps/missing.xbm\" f.nothing;\n    }\n}\n");
    load();
    menutest::Window& w = openWindow();
    MenuItem* shown = barItem(("Pictures->" + picture).c_str());
    MenuItem* missing = barItem(("Pictures->" + root + "/bitmaps/missing.xbm").c_str());
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(missing, nullptr);
    // The label type is an unsigned char resource. Xt writes just that one byte, so a wider
    // variable would not receive the value correctly.
    unsigned char type = 0;
    Pixmap pixmap = 0;
    XtVaGetValues(shown->widget(w.win), XmNlabelType, &type, XmNlabelPixmap, &pixmap, nullptr);
    EXPECT_EQ(type, XmPIXMAP);
    EXPECT_NE(pixmap, XmUNSPECIFIED_PIXMAP);
    // The variable still holds XmPIXMAP from the first item, so XmSTRING can only come from this
    // widget.
    XtVaGetValues(missing->widget(w.win), XmNlabelType, &type, nullptr);
    EXPECT_EQ(type, XmSTRING);
}

}  // namespace

namespace {

// Returns a widget's label as plain text, or an empty string when it has no text in the default
// font tag. Motif hands out copies of the label string and of the extracted text, so both are
// released here; XtFree also accepts the null that is left when the extraction fails.
std::string labelOf(Widget w) {
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    char* text = nullptr;
    std::string out;
    if (s != nullptr && XmStringGetLtoR(s, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text) && text != nullptr)
        out = text;
    XtFree(text);
    XmStringFree(s);
    return out;
}

// A registration that adds a second item to a collapsed chain's menu while
// windows are open splits the entry there; removing it collapses it again.
TEST_F(Widgets, AChainSplitsAndCollapsesAgainUnderOpenWindows) {
    fixtures();
    menutest::Window& w = openWindow();
    MenuItem* chain = barItem("Tools->Chain");
    MenuItem* leaf = barItem("Tools->Chain->Leaf");
    ASSERT_NE(leaf->widget(w.win), nullptr);
    EXPECT_EQ(labelOf(leaf->widget(w.win)), "Chain: Leaf");
    EXPECT_EQ(chain->widget(w.win), nullptr);

    // Epsilon calls its menu "E1", not "Level1". Menus merge by the label of the cascade that
    // opens them, so "Extra" still lands in "Tools->Chain" next to "Leaf".
    file("epsilon", "Application \"Epsilon\"\n{\n    MenuBar \"Tools\"\n    {\n        \"Chain\" f.menu \"E1\";\n"
                    "    }\n    Menu \"E1\"\n    {\n        \"Extra\" f.nothing;\n    }\n}\n");
    ASSERT_EQ(manager->loadApplications(0, 0), 0);
    drain();
    App* epsilon = manager->findApp("Epsilon");
    ASSERT_NE(epsilon, nullptr);
    // Loading has only registered the application. The merged menus and the open windows change
    // with this call.
    bar->addAppMenus(epsilon);
    pumpPending();
    ASSERT_NE(chain->widget(w.win), nullptr);
    EXPECT_EQ(labelOf(chain->widget(w.win)), "Chain");
    Widget chainPane = pulldownOf(chain->widget(w.win));
    ASSERT_NE(leaf->widget(w.win), nullptr);
    EXPECT_EQ(labelOf(leaf->widget(w.win)), "Leaf");
    // The leaf's button has moved: as part of the collapsed chain it sat in the Tools pane, and
    // now it sits in the pane of "Chain", with the short label. Fetch the widget again after each
    // change instead of keeping the old pointer.
    EXPECT_EQ(XtParent(leaf->widget(w.win)), chainPane);
    MenuItem* extra = barItem("Tools->Chain->Extra");
    ASSERT_NE(extra, nullptr);
    ASSERT_NE(extra->widget(w.win), nullptr);
    EXPECT_EQ(XtParent(extra->widget(w.win)), chainPane);
    EXPECT_TRUE(qzgui::matchesGolden(golden + "split_menubar_tree.txt", qzgui::dumpWidgetTree(w.menuBar)));

    // With "Extra" gone, the menu has one item again. The chain collapses, so the head loses its
    // button and the leaf returns to the Tools pane under the combined label.
    bar->removeAppMenus(epsilon);
    pumpPending();
    EXPECT_EQ(chain->widget(w.win), nullptr);
    ASSERT_NE(leaf->widget(w.win), nullptr);
    EXPECT_EQ(labelOf(leaf->widget(w.win)), "Chain: Leaf");
    EXPECT_EQ(XtParent(leaf->widget(w.win)), pulldownOf(barItem("Tools")->widget(w.win)));
    EXPECT_EQ(barItem("Tools->Chain->Extra"), nullptr);
}

}  // namespace

namespace {

// The attributes entry asks the "RE Rar" application whether it enrols the
// object for describing; only then is it available.
TEST_F(Widgets, TheAttributesEntryFollowsTheDescribeEnrolment) {
    // The field is created before the file is loaded, because the enrolment in it refers to
    // "isRouter" by name.
    QZwFieldId router = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
    ASSERT_NE(router, 0u);
    own(shipped);
    file("rerar", R"(Application "RE Rar"
{
    Enroll Describe
    {
        If isRouter
        {
            Field "isRouter"
            {
                Label "Router";
            }
        }
    }
}
)");
    load();
    ASSERT_NE(manager->findApp("RE Rar"), nullptr) << printed;
    QZwFieldValue value{};
    value.field_type = qzwBooleanField;
    // The binding points to the value instead of copying it, so changing value.un further down
    // changes what the replaced fieldValues call reports: 1 makes the object a router and the
    // entry available, 0 takes that away. Without an object the answer is 0.
    QZwFieldBinding binding{router, &value};
    QZwFieldBindList values{1, &binding};
    qzfake::onCall<QZwFieldBindList*, bool>("MapObject::fieldValues", [&](const void*, bool) { return &values; });
    MapObject* object = new MapObject(nullptr, static_cast<objinfo*>(nullptr));
    value.un.bool_val = 1;
    EXPECT_EQ(isObjAttributesApplicable(object), 1);
    value.un.bool_val = 0;
    EXPECT_EQ(isObjAttributesApplicable(object), 0);
    EXPECT_EQ(isObjAttributesApplicable(nullptr), 0);
    delete object;
}

}  // namespace

namespace {

// The popup follows registration changes like the menu bar: a top entry of
// its own loses its button with its last function and gets it back, at the
// end of the popup, when merged again.
TEST_F(Widgets, ThePopupFollowsRegistrationChanges) {
    fixtures();
    menutest::Window& w = openWindow();
    // This local pointer hides the registration text named gamma within the test.
    App* gamma = manager->findApp("Gamma");
    MenuItem* poke = objItem("ObjectMenu->Poke");
    MenuItem* pokeMenu = objItem("ObjectMenu->Poke Menu");
    ASSERT_NE(poke->widget(w.win), nullptr);
    ASSERT_NE(pokeMenu->widget(w.win), nullptr);
    obj->removeAppMenus(gamma);
    pumpPending();
    EXPECT_EQ(poke->widget(w.win), nullptr);
    EXPECT_EQ(pokeMenu->widget(w.win), nullptr);
    // The item inside the sub-menu is deleted, so it is looked up anew after the merge. The top
    // entries poke and pokeMenu survive emptied, and their pointers stay good throughout.
    EXPECT_EQ(objItem("Poke Menu->Inside"), nullptr);
    obj->addAppMenus(gamma);
    pumpPending();
    ASSERT_NE(poke->widget(w.win), nullptr);
    ASSERT_NE(pokeMenu->widget(w.win), nullptr);
    EXPECT_EQ(XtParent(poke->widget(w.win)), w.popup);
    MenuItem* inside = objItem("Poke Menu->Inside");
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(inside->widget(w.win), nullptr);
    EXPECT_EQ(XtParent(inside->widget(w.win)), pulldownOf(pokeMenu->widget(w.win)));
    // Xt returns a pointer to the popup's own child array, not a copy. It must not be freed, and
    // it is valid only until the children change.
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w.popup, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    ASSERT_GE(count, 2u);
    // Precedences 99 and 98 do not bring the entries back to the top of an existing popup. They
    // are appended, "Poke" before "Poke Menu", so they take the last two places.
    EXPECT_EQ(children[count - 2], poke->widget(w.win));
    EXPECT_EQ(children[count - 1], pokeMenu->widget(w.win));
}

// A window whose popup got no entry is not the manager's: entries merged
// later make no widgets in it.
TEST_F(Widgets, APopupWithoutEntriesGetsNoneLater) {
    ownName = "Bare";
    file("bare", "Application \"Bare\"\n{\n    MenuBar \"Only\"\n    {\n        \"Item\" f.nothing;\n    }\n}\n");
    file("gamma", gamma);
    ASSERT_EQ(manager->loadApplications(0, 0), 0);
    App* g = manager->findApp("Gamma");
    ASSERT_NE(g, nullptr);
    // Gamma is registered but taken out of the list during the merge, so the managers start with
    // "Bare" alone, which has a menu-bar entry and no object menu. It returns to the list
    // afterwards. The managers are created by hand here so that this can happen between loading
    // and merging.
    manager->appList()->remove("Gamma");
    bar = new MenuBarManager;
    obj = new ObjMenuManager;
    // A finished merge writes its queued messages to standard error; capturing keeps them out of
    // the test output.
    testing::internal::CaptureStderr();
    ASSERT_EQ(bar->createMenus(manager->appList()), 0);
    ASSERT_EQ(obj->createMenus(manager->appList()), 0);
    testing::internal::GetCapturedStderr();
    manager->appList()->add(g);
    menutest::Window& w = openWindow();
    EXPECT_FALSE(obj->mainWins->isIn(w.win));
    obj->addAppMenus(g);
    // The item itself has been merged, otherwise this lookup would give null. It merely has no
    // button in a window that the popup's manager does not list.
    EXPECT_EQ(objItem("ObjectMenu->Poke")->widget(w.win), nullptr);
    // The menu bar had an entry: its window gets Gamma's menus at once.
    bar->addAppMenus(g);
    EXPECT_NE(barItem("Tools->Shell")->widget(w.win), nullptr);
}

}  // namespace
