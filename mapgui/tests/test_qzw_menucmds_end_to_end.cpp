// The map program's own menu commands end to end, chosen under XTest from
// the menus built from the shipped registration, with a fixture application
// beside it that listens: the submap layout toggles, and the Help menu with
// and without an application that serves help requests.
#include "menus_stage.h"

#include <map>

namespace {

using namespace menustage;

const std::string kHome = "Root";
// The menu bar with the first fixture beside the shipped registration:
// File, Edit, View, Objects, E2E, Help.
enum { kView = 2, kHelp = 5, kEntries = 6 };
// In the View menu, the cascade to the submap layout toggles.
const size_t kLayout = 7;
// In the Help menu, "Task Index".
const size_t kTaskIndex = 0;

// The program's message boxes and cascades as the operator meets them.
class CommandStation : public MenuStation {
protected:
    // Opens the cascade of a posted pane: the buttons of the pane it opened.
    std::vector<RemoteWidget> openCascade(const std::vector<RemoteWidget>& pane, size_t item) {
        if (item >= pane.size()) return {};
        click(centreOf(pane[item]));
        return settledPane(kHome, [&](const std::vector<RemoteWidget>& p) {
            return p.front().x != pane.front().x || p.front().y != pane.front().y;
        });
    }

    // Chooses an item of a menu-bar entry's menu.
    ::testing::AssertionResult chooseItem(size_t entry, size_t item) {
        const std::vector<RemoteWidget> pane = openMenu(kHome, entry);
        if (pane.size() <= item)
            return ::testing::AssertionFailure() << "no item " << item << " of entry " << entry << "\n"
                                                 << describeShells(shells(), {});
        choose(pane[item]);
        return ::testing::AssertionSuccess();
    }
};

class MenuCommands : public CommandStation {
protected:
    void SetUp() override {
        CommandStation::SetUp();
        if (HasFatalFailure()) return;
        registerApps({"e2e_menu_a.reg"}, {"menu-a"});
        ASSERT_TRUE(startProgram());
        RemoteShell main;
        ASSERT_TRUE(qztest::eventually(
            [&] { return mainWindow(kHome, &main) && menuBarEntries(main).size() == kEntries; }, 60000))
            << describeShells(shells(), {});
        ASSERT_TRUE(a_.waitFor("ready")) << err();
    }

    // Every process of the application is asked once more to report, so
    // that whatever the program sent it has reached its report.
    void settle() { ASSERT_FALSE(a_.step("mapinfo").empty()) << a_.dump(); }

    MapApp a_{"menu-a"};
};

TEST_F(MenuCommands, TheSubmapLayoutTogglesTellTheApplicationsThatListen) {
    ASSERT_EQ("ok", a_.step("listen 40"));
    struct Case {
        const char* what;
        size_t cascade;   // in the View menu
        size_t toggle;    // in its pane: 0 On, 1 Off
        size_t told;      // event 40s it brings
    } cases[] = {
        {"submap layout off", kLayout, 1, 1},
        {"submap layout on", kLayout, 0, 1},
        // The whole map's layout switch tells no one.
        {"map layout off", kLayout + 1, 1, 0},
        {"map layout on", kLayout + 1, 0, 0},
        // Nor do the label, shadow, sort and filter entries.
        {"submap shadows on", kLayout + 4, 0, 0},
        {"submap shadows off", kLayout + 4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = a_.matching("event 40").size();
        const std::vector<RemoteWidget> view = openMenu(kHome, kView);
        ASSERT_GT(view.size(), c.cascade) << describeShells(shells(), {});
        const std::vector<RemoteWidget> toggles = openCascade(view, c.cascade);
        ASSERT_EQ(2u, toggles.size()) << describeShells(shells(), {});
        EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/menucmds-toggles-" +
                                                                  std::to_string(c.cascade) + "-" +
                                                                  std::to_string(c.toggle) + ".png"));
        choose(toggles[c.toggle]);
        if (c.told > 0) {
            EXPECT_TRUE(qztest::eventually([&] { return a_.matching("event 40").size() >= before + c.told; }, 30000))
                << a_.dump() << err();
        }
        settle();
        EXPECT_EQ(before + c.told, a_.matching("event 40").size()) << a_.dump();
    }
}

// The legend as the program shows it: the connection states in view each
// in a colour of its own (none left black), on lines thick enough to see.
TEST_F(MenuCommands, TheLegendDrawsEachConnectionStateInAColourOfItsOwn) {
    const std::vector<RemoteWidget> view = openMenu(kHome, kView);
    auto legend = std::find_if(view.begin(), view.end(), [](const RemoteWidget& w) { return w.name.find("Legend") != std::string::npos; });
    ASSERT_NE(view.end(), legend) << describeShells(shells(), {});
    choose(*legend);
    RemoteWidget states;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            for (const RemoteShell& sh : shells()) {
                if (sh.title != "Display Legend") continue;
                int seen = 0;
                for (const RemoteWidget& w : sh.widgets)
                    if (w.name == "symbols" && onScreen(w) && ++seen == 2) {
                        states = w;
                        return true;
                    }
            }
            return false;
        },
        30000))
        << describeShells(shells(), {});
    // Around a point of each of the first six lines: the pixels counted,
    // the most common (the background) first. The widget has drawn once
    // two looks in a row agree and each point shows more than the
    // background.
    const auto around = [&] {
        std::vector<std::vector<std::pair<int, unsigned long>>> out;
        for (int s = 1; s <= 6; ++s) {
            const int x = states.x + 10 + 110 * (s - 1) + 15, y = states.y + 113 - 5;
            XImage* img = XGetImage(input_, DefaultRootWindow(input_), x, y, 11, 11, AllPlanes, ZPixmap);
            if (img == nullptr) return decltype(out){};
            std::map<unsigned long, int> count;
            for (int j = 0; j < 11; ++j)
                for (int i = 0; i < 11; ++i) ++count[XGetPixel(img, i, j)];
            XDestroyImage(img);
            std::vector<std::pair<int, unsigned long>> byCount;
            for (const auto& c : count) byCount.emplace_back(c.second, c.first);
            std::sort(byCount.rbegin(), byCount.rend());
            out.push_back(byCount);
        }
        return out;
    };
    std::vector<std::vector<std::pair<int, unsigned long>>> seen, before;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            before = seen;
            seen = around();
            return seen.size() == 6 && seen == before &&
                   std::all_of(seen.begin(), seen.end(), [](const auto& b) { return b.size() >= 2; });
        },
        20000));
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/legend-connection-states.png"));
    ASSERT_EQ(6u, seen.size());
    std::vector<unsigned long> colours;
    for (int s = 1; s <= 6; ++s) {
        SCOPED_TRACE(s);
        const std::vector<std::pair<int, unsigned long>>& byCount = seen[static_cast<size_t>(s - 1)];
        ASSERT_GE(byCount.size(), 2u);
        EXPECT_GE(byCount[1].first, 3 * 11) << "a line at least three pixels wide";
        colours.push_back(byCount[1].second);
        EXPECT_NE(BlackPixel(input_, DefaultScreen(input_)), byCount[1].second);
    }
    std::vector<unsigned long> distinct = colours;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(6u, distinct.size());
}

TEST_F(MenuCommands, HelpReachesTheApplicationThatServesItAndWithoutOneNothingBreaks) {
    // No application serves help: nothing reaches the application, and the
    // program goes on (its error box is the message boxes', a stand-in in
    // this build; whichever shows is answered).
    ASSERT_TRUE(chooseItem(kHelp, kTaskIndex));
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/menucmds-help-unavailable.png"));
    dismissAnyBox("ERROR");
    settle();
    EXPECT_TRUE(a_.matching("help ").empty()) << a_.dump();
    EXPECT_TRUE(alive(program_->pid()));

    // With a help handler the request reaches it with the entry's kind and
    // topic.
    EXPECT_EQ("rc=0 err=0", a_.step("helps"));
    ASSERT_TRUE(chooseItem(kHelp, kTaskIndex));
    ASSERT_TRUE(a_.waitFor("help ", 30000)) << a_.dump() << err();
    const std::vector<std::string> got = a_.matching("help ");
    ASSERT_EQ(1u, got.size()) << a_.dump();
    EXPECT_TRUE(startsWith(got[0], "help 4 ")) << got[0];
    EXPECT_TRUE(contains(got[0], " topic=Tasks/INDEX")) << got[0];

    const int status = endProgram();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// In the Edit menu (its place with the first fixture alone: second).
enum { kEdit = 1 };
enum { kCopyFromAll = 5, kPaste = 6, kSelectHighlighted = 13, kClearHighlights = 14 };

TEST_F(MenuCommands, ACopyPastedOnAnotherSubmapPlacesTheSymbolThere) {
    ASSERT_EQ("ok", a_.step("listen 17"));
    ASSERT_EQ("ok", a_.step("create")) << a_.dump();
    // The batch's fourth icon (of "gamma") is on the child submap alone.
    const std::vector<std::string> made = a_.matching("create rc=0");
    ASSERT_EQ(1u, made.size()) << a_.dump();
    const std::string gamma = made[0].substr(made[0].rfind(',') + 1);
    const size_t created = a_.matching("event 17 ").size();

    ASSERT_EQ("rc=0 err=0", a_.step("highlight 3"));
    ASSERT_TRUE(chooseItem(kEdit, kSelectHighlighted));
    ASSERT_TRUE(chooseItem(kEdit, kCopyFromAll));
    // Pasted on the root submap: a new icon of the object there.
    ASSERT_TRUE(chooseItem(kEdit, kPaste));
    ASSERT_TRUE(qztest::eventually([&] { return a_.matching("event 17 ").size() == created + 1; }, 30000))
        << a_.dump() << err();
    const std::string pasted = a_.matching("event 17 ").back();
    // symbols=<symbol>/<object>/<submap>/...
    const size_t at = pasted.find("symbols=");
    ASSERT_NE(std::string::npos, at) << pasted;
    const std::vector<std::string> parts = [&] {
        std::vector<std::string> out;
        std::istringstream in(pasted.substr(at + 8));
        for (std::string p; std::getline(in, p, '/');) out.push_back(p);
        return out;
    }();
    ASSERT_GE(parts.size(), 3u) << pasted;
    EXPECT_EQ(gamma, parts[1]) << pasted;
    EXPECT_EQ("1", parts[2]) << pasted;
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/menucmds-pasted.png"));
}

// An application whose actions want selections of given sizes.
class CountedItems : public CommandStation {
protected:
    void SetUp() override {
        CommandStation::SetUp();
        if (HasFatalFailure()) return;
        registerApps({"e2e_menu_c.reg"}, {"menu-c"});
        ASSERT_TRUE(startProgram());
        RemoteShell main;
        // File, Edit, View, Objects, Counted, Help.
        ASSERT_TRUE(qztest::eventually(
            [&] { return mainWindow(kHome, &main) && menuBarEntries(main).size() == 6; }, 60000))
            << describeShells(shells(), {});
        ASSERT_TRUE(c_.waitFor("ready")) << err();
        ASSERT_EQ("ok", c_.step("create")) << c_.dump();
    }

    MapApp c_{"menu-c"};
};

TEST_F(CountedItems, AnItemRunsOnlyWhenTheSelectionFitsItsAction) {
    enum { kCounted = 4 };
    enum { kAny = 0, kOne = 1, kMany = 2 };
    struct Case {
        const char* what;
        std::vector<int> highlighted;   // batch indexes selected through the highlights
        size_t item;
        const char* runs;               // the action's arguments, null when it is refused
    } cases[] = {
        {"nothing selected, any", {}, kAny, "-c any"},
        {"nothing selected, exactly one", {}, kOne, nullptr},
        {"nothing selected, two or more", {}, kMany, nullptr},
        {"one selected, exactly one", {0}, kOne, "-c one"},
        {"one selected, two or more", {0}, kMany, nullptr},
        {"two selected, two or more", {0, 1}, kMany, "-c many"},
        {"two selected, exactly one", {0, 1}, kOne, nullptr},
        {"two selected, any", {0, 1}, kAny, "-c any"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The selection: the highlighted objects, or none.
        if (c.highlighted.empty()) {
            ASSERT_TRUE(chooseItem(kEdit, kClearHighlights));
        } else {
            for (size_t i = 0; i < c.highlighted.size(); ++i)
                ASSERT_EQ("rc=0 err=0",
                          c_.step((i == 0 ? "highlight " : "highlightalso ") + std::to_string(c.highlighted[i])));
        }
        ASSERT_TRUE(chooseItem(kEdit, kSelectHighlighted));
        const size_t before = c_.matching("action ").size();
        ASSERT_TRUE(chooseItem(kCounted, c.item));
        if (c.runs != nullptr) {
            ASSERT_TRUE(qztest::eventually([&] { return c_.matching("action ").size() == before + 1; }, 30000))
                << c_.dump();
            const std::string line = c_.matching("action ").back();
            EXPECT_TRUE(contains(line, " selected=" + std::to_string(c.highlighted.size()) + " ")) << line;
            EXPECT_TRUE(contains(line, c.runs)) << line;
        } else {
            // A refused item's pane is greyed: nothing runs; the box that
            // says so is the message boxes' (a stand-in in this build).
            dismissAnyBox("ERROR");
            ASSERT_FALSE(c_.step("mapinfo").empty());
            EXPECT_EQ(before, c_.matching("action ").size()) << c_.dump();
        }
    }
}

TEST_F(CountedItems, AnAcceleratorGreyedByItsMenuRunsAgainAfterTheSelectionChanges) {
    enum { kCounted = 4, kKeyedOne = 3 };
    // Ctrl+K typed over the window, its menu not open.
    const auto typeAccelerator = [&] {
        RemoteShell main;
        ASSERT_TRUE(mainWindow(kHome, &main));
        const RemoteWidget* map = findWidget(main, {"ViewNode", "frame", "mapSW"}, "map");
        ASSERT_NE(nullptr, map);
        XRaiseWindow(input_, main.window);
        XTestFakeMotionEvent(input_, DefaultScreen(input_), map->x + map->width - 20, map->y + map->height - 20, 0);
        const KeyCode control = XKeysymToKeycode(input_, XK_Control_L), key = XKeysymToKeycode(input_, XK_k);
        XTestFakeKeyEvent(input_, control, True, 0);
        XTestFakeKeyEvent(input_, key, True, 0);
        XTestFakeKeyEvent(input_, key, False, 0);
        XTestFakeKeyEvent(input_, control, False, 0);
        XFlush(input_);
    };
    // Opening the menu with nothing selected greys the keyed item, and its
    // accelerator runs nothing.
    const std::vector<RemoteWidget> pane = openMenu(kHome, kCounted);
    ASSERT_GT(pane.size(), static_cast<size_t>(kKeyedOne)) << describeShells(shells(), {});
    EXPECT_EQ("menuBar_Keyed_One_i", pane[kKeyedOne].name);
    closeMenus();
    typeAccelerator();
    dismissAnyBox("ERROR");
    ASSERT_FALSE(c_.step("mapinfo").empty());
    EXPECT_TRUE(c_.matching("action One ").empty()) << c_.dump();
    // The selection changes to one object: the same keys, the menu still
    // not opened again, run the action on it.
    ASSERT_EQ("rc=0 err=0", c_.step("highlight 0"));
    ASSERT_TRUE(chooseItem(kEdit, kSelectHighlighted));
    typeAccelerator();
    ASSERT_TRUE(c_.waitFor("action One ", 30000)) << c_.dump() << err();
    EXPECT_TRUE(contains(c_.matching("action One ").back(), " selected=1 ")) << c_.dump();
}

// The station's help viewer installed as a station's installation puts it:
// it starts with the map program as its help handler, and every Help menu
// item and a dialog's Help button open a page titled after what they help.
class HelpViewer : public CommandStation {
protected:
    void SetUp() override {
        CommandStation::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, system("install -D -m 0755 " QZ_BUILD_DIR "/helpviewer/qzhelp /usr/QZ/lib/helpviewer/qzhelp"));
        qztest::RunResult r = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/84-helpviewer.sh"}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
        ASSERT_TRUE(startProgram());
        RemoteShell main;
        // File, Edit, View, Objects, Help: the viewer adds no menus.
        ASSERT_TRUE(qztest::eventually([&] { return mainWindow(kHome, &main) && menuBarEntries(main).size() == 5; },
                                       60000))
            << describeShells(shells(), {});
    }

    // Whether a window of that title is on the screen within the wait.
    bool windowShows(const std::string& title) {
        return qztest::eventually(
            [&] {
                for (const std::string& t : viewableTitles(xvfb_.display()))
                    if (t == title) return true;
                return false;
            },
            30000);
    }
};

TEST_F(HelpViewer, EveryHelpItemAndADialogsHelpButtonShowTheirPage) {
    enum { kHelpEntry = 4 };
    const char* const pages[] = {"Help: Task Index",   "Help: Product Help", "Help: Function Index",
                                 "Help: Glossary",     "Help: Help on Help", "Help: Help on Keys"};
    for (size_t item = 0; item < sizeof pages / sizeof pages[0]; ++item) {
        SCOPED_TRACE(pages[item]);
        const std::vector<RemoteWidget> pane = openMenu(kHome, kHelpEntry);
        ASSERT_GT(pane.size(), item) << describeShells(shells(), {});
        choose(pane[item]);
        EXPECT_TRUE(windowShows(pages[item])) << describeShells(shells(), {}) << err();
    }
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/help-pages.png"));
    EXPECT_EQ(0u, messageBox("ERROR")) << "no \"currently unavailable\" box";

    // Help > Version... opens its dialog; the dialog's Help button its page.
    const std::vector<RemoteWidget> pane = openMenu(kHome, kHelpEntry);
    ASSERT_GT(pane.size(), 7u);
    choose(pane[7]);
    ASSERT_TRUE(windowShows("Help On Version")) << describeShells(shells(), {});
    const RemoteWidget* help = nullptr;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            for (const RemoteShell& s : shells())
                if (s.title == "Help On Version" && (help = findWidget(s, {}, "help")) != nullptr) {
                    choose(*help);
                    return true;
                }
            return false;
        },
        30000))
        << describeShells(shells(), {});
    EXPECT_TRUE(windowShows("Help: Help On Version")) << describeShells(shells(), {});
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/help-dialog-page.png"));

    // The pages go with the program: none is left open once it has ended.
    EXPECT_NE(-1, endProgram()) << err();
    EXPECT_TRUE(qztest::eventually(
        [&] {
            for (const std::string& t : viewableTitles(xvfb_.display()))
                if (t.compare(0, 6, "Help: ") == 0) return false;
            return true;
        },
        30000));
}

}  // namespace
