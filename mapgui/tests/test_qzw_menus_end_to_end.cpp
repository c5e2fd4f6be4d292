// The map program's menus, symbol popups and tool palette end to end: built
// from the shipped registration alone, then with two fixture applications
// whose menus merge with the program's own; the menus opened and their
// items chosen under XTest as an operator would, and what the items run seen
// in the applications' reports and in the files their commands leave.
#include "menus_stage.h"

namespace {

using namespace menustage;

const std::string kHome = "Root";

std::string goldenPath(const std::string& name) {
    return std::string(MAPGUI_TEST_DIR) + "/golden/menus_" + name + ".txt";
}

// The names of the buttons of a pane, from the top.
std::vector<std::string> namesOf(const std::vector<RemoteWidget>& buttons) {
    std::vector<std::string> out;
    for (const RemoteWidget& b : buttons) out.push_back(b.name);
    return out;
}

// The centre of the first symbol the submap's drawing shows in the normal
// status's colour (from the top, then from the left), or none.
Point firstSymbol(Display* dpy, const RemoteWidget& map) {
    XColor exact{}, shown{};
    if (XAllocNamedColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), "green", &shown, &exact) == 0) return {};
    XImage* image = XGetImage(dpy, map.window, 0, 0, static_cast<unsigned>(map.width),
                              static_cast<unsigned>(map.height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    Point found;
    for (int y = 0; y < map.height && found.x < 0; ++y)
        for (int x = 0; x < map.width; ++x) {
            if (XGetPixel(image, x, y) != shown.pixel) continue;
            // A patch, not a stray pixel: the ten below are green too.
            bool patch = y + 10 < map.height;
            for (int d = 1; patch && d <= 10; ++d) patch = XGetPixel(image, x, y + d) == shown.pixel;
            if (!patch) continue;
            found = {map.x + x, map.y + y + 10};
            break;
        }
    XDestroyImage(image);
    return found;
}

class Menus : public MenuStation {
protected:
    // The program up with its main window's menu bar showing that many
    // entries.
    ::testing::AssertionResult upWithEntries(size_t entries) {
        ::testing::AssertionResult up = startProgram();
        if (!up) return up;
        RemoteShell main;
        size_t seen = 0;
        if (!qztest::eventually(
                [&] { return mainWindow(kHome, &main) && (seen = menuBarEntries(main).size()) == entries; }, 60000))
            return ::testing::AssertionFailure() << seen << " menu-bar entries, not " << entries << "\n"
                                                 << describeShells(shells(), {});
        return ::testing::AssertionSuccess();
    }

    // Opens the entry, keeps a screenshot, and brings the menu down again:
    // the pane's buttons.
    std::vector<RemoteWidget> look(size_t entry, const std::string& shot) {
        std::vector<RemoteWidget> pane = openMenu(kHome, entry);
        EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/" + shot + ".png"));
        closeMenus();
        return pane;
    }
};

TEST_F(Menus, TheShippedApplicationAloneGivesItsMenuBarPopupAndPalette) {
    // File, Edit, View, Objects and Help.
    ASSERT_TRUE(upWithEntries(5));
    ASSERT_TRUE(takeWidgetTree());
    EXPECT_TRUE(qzgui::matchesGolden(goldenPath("own_tree"), widgetTreeDump()));

    // Each menu holds what the shipped file declares for it; the cascades
    // to the sub-menus of more than one item stay entries of their own.
    struct Entry {
        size_t at;
        const char* label;
        size_t items;
    } entries[] = {{0, "File", 7}, {1, "Edit", 15}, {2, "View", 18}, {3, "Objects", 8}, {4, "Help", 8}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.label);
        const std::vector<RemoteWidget> pane = look(e.at, std::string("menus-own-") + e.label);
        EXPECT_EQ(e.items, pane.size()) << describeShells(shells(), {});
    }
    // The palette holds the framework's own tool alone.
    EXPECT_EQ((std::vector<std::string>{"Control Desk"}), paletteTools(shells())) << describeShells(shells(), {});
    EXPECT_FALSE(contains(err(), "previously defined")) << err();

    const int status = endProgram();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
}

class MergedMenus : public Menus {
protected:
    void SetUp() override {
        Menus::SetUp();
        if (HasFatalFailure()) return;
        registerApps({"e2e_menu_a.reg", "e2e_menu_b.reg"}, {"menu-a", "menu-b", "spawned"});
        // File, Beside File, Edit, View, Objects, E2E and Help.
        ASSERT_TRUE(upWithEntries(7));
        ASSERT_TRUE(a_.waitFor("ready")) << err();
        ASSERT_TRUE(b_.waitFor("ready")) << err();
    }

    MapApp a_{"menu-a"}, b_{"menu-b"}, spawned_{"spawned"};
};

// Where the entries of the merged menu bar stand (left to right).
enum { kFile = 0, kBesideFile = 1, kEdit = 2, kE2E = 5, kHelp = 6 };
// The merged "E2E" menu from the top: the shared "Both", the first's
// "Clash", "Above" (51), the unset "Unset" (50), "Below" (49), the chain
// shown as one entry, "Touch".
enum { kBoth = 0, kClash = 1, kAbove = 2, kUnset = 3, kBelow = 4, kChain = 5, kTouch = 6, kE2EItems = 7 };

TEST_F(MergedMenus, TwoApplicationsMergeTheirMenusAndToolsWithTheProgramsOwn) {
    // The second application's cascade under the first's action item is
    // refused with the merge's message, once.
    EXPECT_EQ(1u, count(err(), "Menu item previously defined as action or shell command")) << err();
    ASSERT_TRUE(takeWidgetTree());
    EXPECT_TRUE(qzgui::matchesGolden(goldenPath("merged_tree"), widgetTreeDump()));
    // Left to right by precedence, the own "File" first of the two at 100,
    // the help entry last.
    RemoteShell main;
    ASSERT_TRUE(mainWindow(kHome, &main));
    EXPECT_EQ((std::vector<std::string>{"menuBar_File_b", "menuBar_Beside_File_b", "menuBar_Edit_b", "menuBar_View_b",
                                        "menuBar_Objects_b", "menuBar_E2E_b", "menuBar_Help_b"}),
              namesOf(menuBarEntries(main)));
    const std::vector<RemoteWidget> bar = menuBarEntries(main);
    for (size_t i = 1; i < bar.size(); ++i) EXPECT_LT(bar[i - 1].x, bar[i].x) << bar[i].name;

    struct Entry {
        size_t at;
        const char* label;
        size_t items;
    } entries[] = {
        // The own application's entries keep their items; the one of equal
        // precedence from the fixture stands after the own "File".
        {kFile, "File", 7},
        {kBesideFile, "Beside File", 2},
        {kEdit, "Edit", 15},
        // One entry for both applications' "E2E", one item for their "Both",
        // none for the refused cascade's menu, the chain as one entry.
        {kE2E, "E2E", kE2EItems},
        {kHelp, "Help", 8},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.label);
        const std::vector<RemoteWidget> pane = look(e.at, std::string("menus-merged-") + e.label);
        EXPECT_EQ(e.items, pane.size()) << describeShells(shells(), {});
        if (e.at == kE2E) {
            EXPECT_TRUE(qzgui::matchesGolden(goldenPath("merged_e2e_pane"), joined(namesOf(pane))));
        }
    }
    // The two tools of one label are one tool beside the framework's own.
    const std::vector<std::string> tools = paletteTools(shells());
    EXPECT_EQ(2u, tools.size()) << describeShells(shells(), {});
    EXPECT_EQ(1u, std::count(tools.begin(), tools.end(), "E2E Tool")) << describeShells(shells(), {});
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/menus-merged-palette.png"));
}

TEST_F(MergedMenus, ChosenItemsRunTheirActionsAndCommands) {
    struct Choice {
        const char* what;
        size_t entry;
        size_t item;
        std::vector<std::pair<const MapApp*, const char*>> actions;   // who hears which arguments
        const char* file;                                                // a command leaves it
        const MapApp* started;                                           // a command starts it
        bool refused = false;                                            // nothing runs
    } choices[] = {
        // One merged item runs both applications' actions.
        {"Both", kE2E, kBoth, {{&a_, " -a hello"}, {&b_, " -b hello"}}, nullptr, nullptr},
        // The kept definition of the conflicting item is the first's.
        {"Clash", kE2E, kClash, {{&a_, " -a hello"}}, nullptr, nullptr},
        {"Above", kE2E, kAbove, {{&b_, " -b hello"}}, nullptr, nullptr},
        {"Unset", kE2E, kUnset, {{&a_, " -a hello"}}, nullptr, nullptr},
        {"Below", kE2E, kBelow, {{&b_, " -b hello"}}, nullptr, nullptr},
        {"Beside File", kBesideFile, 0, {{&b_, " -b hello"}}, nullptr, nullptr},
        // A shell command item starts its command, again at every choice.
        {"Touch", kE2E, kTouch, {}, "/tmp/mapapp/touched-by-menu", nullptr},
        {"Touch again", kE2E, kTouch, {}, "/tmp/mapapp/touched-by-menu", nullptr},
        // The chain's one entry runs the action at its end, which starts
        // the action's own command.
        {"Chain: Middle: Deep", kE2E, kChain, {}, nullptr, &spawned_},
        // An item that does nothing runs nothing.
        {"Nothing", kBesideFile, 1, {}, nullptr, nullptr, true},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.what);
        std::vector<size_t> before;
        for (const MapApp* app : {&a_, &b_}) before.push_back(app->matching("action ").size());
        if (c.file != nullptr) unlink(c.file);
        const std::vector<RemoteWidget> pane = openMenu(kHome, c.entry);
        ASSERT_GT(pane.size(), c.item) << describeShells(shells(), {});
        choose(pane[c.item]);
        for (const auto& heard : c.actions) {
            const MapApp& app = *heard.first;
            const size_t was = before[&app == &a_ ? 0 : 1];
            ASSERT_TRUE(qztest::eventually([&] { return app.matching("action ").size() == was + 1; }, 30000))
                << app.name() << "\n" << app.dump() << err();
            const std::string line = app.matching("action ").back();
            EXPECT_TRUE(startsWith(line, "action Hello ")) << line;
            EXPECT_TRUE(contains(line, heard.second)) << line;
        }
        if (c.file != nullptr) {
            EXPECT_TRUE(qztest::eventually([&] { return access(c.file, F_OK) == 0; }, 30000));
        }
        if (c.started != nullptr) {
            EXPECT_TRUE(c.started->waitFor("init ", 30000)) << err();
        }
        if (c.refused) {
            // The error box is the message boxes' (a stand-in in this build
            // shows none); whichever shows is answered.
            EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/menus-nothing.png"));
            dismissAnyBox("ERROR");
            EXPECT_TRUE(alive(program_->pid()));
        }
        // Every process is asked once more to report, so that whatever the
        // program sent it has reached its report: no one heard more.
        for (const MapApp* app : {&a_, &b_}) ASSERT_FALSE(app->step("mapinfo").empty()) << app->name();
        for (size_t i = 0; i < 2; ++i) {
            const MapApp* app = i == 0 ? &a_ : &b_;
            const bool hears = std::any_of(c.actions.begin(), c.actions.end(),
                                           [&](const std::pair<const MapApp*, const char*>& h) { return h.first == app; });
            EXPECT_EQ(before[i] + (hears ? 1 : 0), app->matching("action ").size()) << app->name() << "\n" << app->dump();
        }
    }
    const int status = endProgram();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(MergedMenus, TheMergedToolAndTheSymbolPopupRunTheirActions) {
    // The merged tool: one click runs both applications' actions.
    std::vector<RemoteShell> all = shells();
    const RemoteShell* palette = nullptr;
    for (const RemoteShell& s : all)
        if (findWidget(s, {}, "toolsHouse") != nullptr) palette = &s;
    ASSERT_NE(nullptr, palette) << describeShells(all, {});
    const RemoteWidget* tool = findWidget(*palette, {"toolsHouse"}, "E2E Tool");
    ASSERT_NE(nullptr, tool) << describeShells(all, {});
    // The palette raised until the window manager has it on top there.
    XRaiseWindow(input_, palette->window);
    XSync(input_, False);
    ASSERT_TRUE(qztest::eventually([&] { return hands_->onTopAt(*palette, centreOf(*tool)); }, 20000))
        << describeShells(shells(), {});
    click(centreOf(*tool));
    for (const auto& heard : {std::make_pair(&a_, " -a hello"), std::make_pair(&b_, " -b hello")}) {
        SCOPED_TRACE(heard.first->name());
        ASSERT_TRUE(heard.first->waitFor("action Hello ", 30000)) << heard.first->dump() << err();
        EXPECT_TRUE(contains(heard.first->matching("action Hello ").back(), heard.second));
    }
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/menus-merged-tool.png"));

    // The popup of a symbol holds the first application's object menu item
    // beside the program's own, and choosing it runs the action.
    ASSERT_EQ("ok", a_.step("create")) << a_.dump();
    RemoteShell main;
    Point symbol;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            if (!mainWindow(kHome, &main)) return false;
            const RemoteWidget* map = findWidget(main, {"ViewNode", "frame", "mapSW"}, "map");
            XRaiseWindow(input_, main.window);
            XSync(input_, False);
            return map != nullptr && (symbol = firstSymbol(input_, *map)).x >= 0;
        },
        30000))
        << describeShells({main}, {});
    const size_t heard = a_.matching("action Hello ").size();
    click(symbol, 3);
    const std::vector<RemoteWidget> popup = settledPane(kHome, [](const std::vector<RemoteWidget>& pane) {
        return std::any_of(pane.begin(), pane.end(),
                           [](const RemoteWidget& b) { return b.name == "objMenu_E2E_Poke_i"; });
    });
    ASSERT_FALSE(popup.empty()) << describeShells(shells(), {});
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/menus-merged-popup.png"));
    EXPECT_TRUE(qzgui::matchesGolden(goldenPath("merged_popup"), joined(namesOf(popup))));
    // Under load the popup may take the first click before its grab is in
    // place; while it still stands posted with no action run, the operator
    // clicks again.
    const auto isPoke = [](const RemoteWidget& b) { return b.name == "objMenu_E2E_Poke_i"; };
    const auto hasPoke = [&](const std::vector<RemoteWidget>& pane) {
        return std::any_of(pane.begin(), pane.end(), isPoke);
    };
    std::vector<RemoteWidget> posted = popup;
    for (int attempt = 0; attempt < 3 && !posted.empty(); ++attempt) {
        click(centreOf(*std::find_if(posted.begin(), posted.end(), isPoke)), 3);
        if (qztest::eventually([&] { return a_.matching("action Hello ").size() > heard; }, 10000)) break;
        posted = settledPane(kHome, hasPoke);
    }
    ASSERT_TRUE(qztest::eventually([&] { return a_.matching("action Hello ").size() == heard + 1; }, 30000))
        << a_.dump() << err();
    // The symbol under the popup is the selection the action is handed.
    EXPECT_TRUE(contains(a_.matching("action Hello ").back(), " selected=1 ")) << a_.dump();
}

// The operator's group may not read some elements of the fixtures' menus
// and may not run others: the first are left out, the second shown grey.
class RestrictedMenus : public Menus {
protected:
    void SetUp() override {
        Menus::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(secpeer::writeDomain("ops", "maps",
                                         {{"qzw_binary", "x"},
                                          // the levels above may be read and run
                                          {"E2E Menu A", "rx"},
                                          {"E2E Menu A->E2E", "rx"},
                                          {"E2E Menu B", "rx"},
                                          // read but not run: grey
                                          {"E2E Menu A->E2E->Unset", "r"},
                                          // neither: absent, with what is below
                                          {"E2E Menu A->E2E->Touch", ""},
                                          {"E2E Menu A->E2E->Chain", ""},
                                          {"E2E Menu B->Beside File", "x"}}));
        registerApps({"e2e_menu_a.reg", "e2e_menu_b.reg"}, {"menu-a", "menu-b"});
        // File, Edit, View, Objects, E2E and Help: "Beside File" is not read.
        ASSERT_TRUE(upWithEntries(6));
        ASSERT_TRUE(a_.waitFor("ready")) << err();
        ASSERT_TRUE(b_.waitFor("ready")) << err();
    }

    MapApp a_{"menu-a"}, b_{"menu-b"};
};

TEST_F(RestrictedMenus, ElementsWithoutReadAreLeftOutAndWithoutExecuteGrey) {
    const std::vector<RemoteWidget> pane = openMenu(kHome, 4);
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/menus-restricted-E2E.png"));
    EXPECT_EQ((std::vector<std::string>{"menuBar_Both_i", "menuBar_Clash_i", "menuBar_Above_i", "menuBar_Unset_i",
                                        "menuBar_Below_i"}),
              namesOf(pane));
    // The grey item runs nothing when chosen.
    ASSERT_EQ(5u, pane.size());
    choose(pane[3]);
    for (const MapApp* app : {&a_, &b_}) ASSERT_FALSE(app->step("mapinfo").empty()) << app->name();
    EXPECT_TRUE(a_.matching("action ").empty()) << a_.dump();
    // One that may run does.
    const std::vector<RemoteWidget> again = openMenu(kHome, 4);
    ASSERT_EQ(5u, again.size());
    choose(again[0]);
    EXPECT_TRUE(a_.waitFor("action Hello ", 30000)) << a_.dump();
}

}  // namespace
