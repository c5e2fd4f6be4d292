// Registration updates at run time through the real client library: two map
// applications (qzw_test_mapapp) started from their fixture registrations
// take the update lock in turn, create menu items and tools, save them with
// and without writing their files, undo and unlock; the program's menus and
// palette are read back over the X server after each step.
#include "menus_stage.h"

namespace {

using namespace menustage;

const std::string kHome = "Root";
const std::string kOk = "rc=0 err=0";
const std::string kRefused = "rc=-1 err=17";
// The merged "E2E" menu of the fixtures has seven entries.
const std::string kE2E = "menuBar_E2E_b";
const size_t kE2EItems = 7;
// In it, the chain shown as one entry ("Chain: Middle: Deep").
const size_t kChainEntry = 5;

std::string goldenPath(const std::string& name) {
    return std::string(MAPGUI_TEST_DIR) + "/golden/regupdate_" + name + ".txt";
}

// The id a "newitem" step reported ("id="NewMenuItem*1" err=0").
std::string idOf(const std::string& done) {
    const size_t from = done.find("id=\"");
    if (from == std::string::npos) return "";
    const size_t to = done.find('"', from + 4);
    return to == std::string::npos ? "" : done.substr(from + 4, to - from - 4);
}

pid_t pidOf(const MapApp& app) {
    const std::vector<std::string> init = app.matching("init pid=");
    return init.empty() ? -1 : atoi(init.back().c_str() + 9);
}

class RegUpdates : public MenuStation {
protected:
    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        registerApps({"e2e_menu_a.reg", "e2e_menu_b.reg"}, {"menu-a", "menu-b"});
        ASSERT_TRUE(up());
    }

    // The program started, and both applications (started by it) ready.
    ::testing::AssertionResult up() {
        const size_t readyA = a_.matching("ready").size(), readyB = b_.matching("ready").size();
        ::testing::AssertionResult started = startProgram();
        if (!started) return started;
        if (!qztest::eventually(
                [&] { return a_.matching("ready").size() > readyA && b_.matching("ready").size() > readyB; }, 60000))
            return ::testing::AssertionFailure() << "the applications did not come up\n" << err();
        return ::testing::AssertionSuccess();
    }

    // The items of the merged "E2E" menu as the operator sees them now.
    size_t e2eItems() {
        const std::vector<RemoteWidget> pane = openMenu(kHome, kE2E);
        closeMenus();
        return pane.size();
    }

    // A new menu item at the end of the first application's "E2E" menu that
    // runs its action "Hello"; its id.
    std::string newE2EItem(const MapApp& app, const std::string& label) {
        const std::string created = app.step("newitem 20|" + label);
        const std::string id = idOf(created);
        EXPECT_TRUE(startsWith(id, "NewMenuItem*")) << created;
        EXPECT_EQ(kOk, app.step("additem E2E|" + id));
        EXPECT_EQ(kOk, app.step("itemfn " + id + "|3|Hello"));
        return id;
    }

    MapApp a_{"menu-a"}, b_{"menu-b"};
};

TEST_F(RegUpdates, TheLockIsRefusedWhileHeldAndABlockingLockGetsItWhenTheHolderLetsGoOrDies) {
    struct Step {
        const MapApp* app;
        const char* line;
        std::string expect;
    } steps[] = {
        {&a_, "lock 0", kOk},
        // Held: refused without blocking, to the holder too.
        {&b_, "lock 0", kRefused},
        {&a_, "lock 0", kRefused},
        // Changes by one who does not hold the lock are refused.
        {&b_, "newmenu Elsewhere", kRefused},
        {&b_, "unlock", kRefused},
        {&b_, "save 0", kRefused},
    };
    for (const Step& s : steps) EXPECT_EQ(s.expect, s.app->step(s.line)) << s.app->name() << ": " << s.line;

    // A blocking lock waits while the holder holds on ...
    size_t before = b_.lines().size();
    ASSERT_TRUE(b_.send("lock 1"));
    EXPECT_EQ("", b_.doneAfter(before, "lock", 2000)) << b_.dump();
    // ... and is granted when the holder unlocks.
    EXPECT_EQ(kOk, a_.step("unlock"));
    EXPECT_EQ(kOk, b_.doneAfter(before, "lock")) << b_.dump();
    EXPECT_EQ(kRefused, a_.step("lock 0"));

    // A blocking lock also gets it when the holder's process dies.
    before = a_.lines().size();
    ASSERT_TRUE(a_.send("lock 1"));
    EXPECT_EQ("", a_.doneAfter(before, "lock", 2000)) << a_.dump();
    const pid_t holder = pidOf(b_);
    ASSERT_GT(holder, 0) << b_.dump();
    ASSERT_EQ(0, kill(holder, SIGKILL));
    EXPECT_EQ(kOk, a_.doneAfter(before, "lock")) << a_.dump() << err();
    EXPECT_EQ(kOk, a_.step("unlock"));
}

TEST_F(RegUpdates, OfTwoBlockingLocksTheLaterGetsTheLockFirst) {
    // A third connection: the first application's action started from the
    // chain's entry runs a process of its own.
    MapApp third("spawned");
    started_.push_back("spawned");
    const std::vector<RemoteWidget> pane = openMenu(kHome, kE2E);
    ASSERT_EQ(kE2EItems, pane.size()) << describeShells(shells(), {});
    choose(pane[kChainEntry]);
    ASSERT_TRUE(third.waitFor("ready")) << err();

    ASSERT_EQ(kOk, a_.step("lock 0"));
    const size_t fromB = b_.lines().size();
    ASSERT_TRUE(b_.send("lock 1"));
    EXPECT_EQ("", b_.doneAfter(fromB, "lock", 2000)) << b_.dump();
    const size_t fromThird = third.lines().size();
    ASSERT_TRUE(third.send("lock 1"));
    EXPECT_EQ("", third.doneAfter(fromThird, "lock", 2000)) << third.dump();
    // The holder lets go: the wait begun last, inside the other, takes it.
    EXPECT_EQ(kOk, a_.step("unlock"));
    EXPECT_EQ(kOk, third.doneAfter(fromThird, "lock")) << third.dump();
    EXPECT_EQ("", b_.doneAfter(fromB, "lock", 2000)) << b_.dump();
    // Then the outer wait gets it.
    EXPECT_EQ(kOk, third.step("unlock"));
    EXPECT_EQ(kOk, b_.doneAfter(fromB, "lock")) << b_.dump();
    EXPECT_EQ(kOk, b_.step("unlock"));
}

TEST_F(RegUpdates, ASaveWithoutWritingRebuildsTheMenusAndPaletteAndKeepsTheLock) {
    const std::string fileBefore = qztest::readFile(kRegDir + "e2e_menu_a.reg");
    ASSERT_EQ(kE2EItems, e2eItems());
    ASSERT_EQ(kOk, a_.step("lock 0"));
    // The program's first generated item id, then the next.
    EXPECT_EQ("NewMenuItem*1", newE2EItem(a_, "Fresh"));
    const std::string poke = idOf(a_.step("newobjitem 50|E2E Fresh Poke"));
    EXPECT_EQ("NewMenuItem*2", poke);
    EXPECT_EQ(kOk, a_.step("addobjitem -|" + poke));
    EXPECT_EQ(kOk, a_.step("objitemfn " + poke + "|3|Hello"));
    EXPECT_EQ(kOk, a_.step("newtool 10|E2E New Tool|Hello|green"));
    // Nothing shows before the save.
    EXPECT_EQ(kE2EItems, e2eItems());
    const std::vector<std::string> toolsBefore = paletteTools(shells());
    EXPECT_EQ(0, std::count(toolsBefore.begin(), toolsBefore.end(), "E2E New Tool"));

    EXPECT_EQ(kOk, a_.step("save 0"));
    EXPECT_TRUE(qztest::eventually([&] { return e2eItems() == kE2EItems + 1; }, 20000));
    std::vector<std::string> tools;
    EXPECT_TRUE(qztest::eventually(
        [&] {
            tools = paletteTools(shells());
            return std::count(tools.begin(), tools.end(), "E2E New Tool") == 1;
        },
        20000))
        << describeShells(shells(), {});
    ASSERT_TRUE(takeWidgetTree());
    // The new item in the menu bar's menu, in every symbol popup, and the
    // new tool in the palette.
    for (const char* made : {"'menuBar_Fresh_i'", "'objMenu_E2E_Fresh_Poke_i'", "'E2E New Tool'"})
        EXPECT_TRUE(contains(widgetTreeDump(), std::string(".Widget ") + made)) << made;
    EXPECT_TRUE(qzgui::matchesGolden(goldenPath("saved_tree"), widgetTreeDump()));
    EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/regupdate-saved.png"));
    // The lock stays with the saver; no file was written.
    EXPECT_EQ(kRefused, b_.step("lock 0"));
    EXPECT_EQ(fileBefore, qztest::readFile(kRegDir + "e2e_menu_a.reg"));

    // The new item, last in the menu, runs the action.
    const size_t heard = a_.matching("action ").size();
    const std::vector<RemoteWidget> pane = openMenu(kHome, kE2E);
    ASSERT_EQ(kE2EItems + 1, pane.size());
    choose(pane.back());
    EXPECT_TRUE(qztest::eventually([&] { return a_.matching("action ").size() == heard + 1; }, 30000)) << a_.dump();

    // Changes after the save that are undone, or dropped by the unlock,
    // never show.
    newE2EItem(a_, "Undone");
    EXPECT_EQ(kOk, a_.step("undo"));
    EXPECT_EQ(kOk, a_.step("save 0"));
    EXPECT_EQ(kE2EItems + 1, e2eItems());
    newE2EItem(a_, "Dropped");
    EXPECT_EQ(kOk, a_.step("unlock"));
    EXPECT_EQ(kE2EItems + 1, e2eItems());
    EXPECT_EQ(kOk, b_.step("lock 0"));
    EXPECT_EQ(kOk, b_.step("unlock"));
}

TEST_F(RegUpdates, ASaveWithWritingRewritesTheFileWhichReadsBackToTheSameMenus) {
    ASSERT_EQ(kOk, a_.step("lock 0"));
    newE2EItem(a_, "Written");
    // The second application is deleted in the same update.
    EXPECT_EQ(kOk, a_.step("delapp E2E Menu B"));
    EXPECT_EQ(kOk, a_.step("save 1"));
    EXPECT_EQ(kOk, a_.step("unlock"));
    const std::string written = qztest::readFile(kRegDir + "e2e_menu_a.reg");
    EXPECT_TRUE(contains(written, "\"Written\"")) << written;
    EXPECT_TRUE(contains(written, "\"E2E Tool\"")) << written;
    EXPECT_TRUE(contains(written, "\"Chain One\"")) << written;
    // The deleted application's file is gone.
    EXPECT_NE(0, access((kRegDir + "e2e_menu_b.reg").c_str(), F_OK));
    // Without the second: "Both", "Clash", "Unset", the chain, "Touch" and
    // the new item.
    const size_t after = kE2EItems - 2 + 1;
    EXPECT_TRUE(qztest::eventually([&] { return e2eItems() == after; }, 20000));
    RemoteShell main;
    ASSERT_TRUE(mainWindow(kHome, &main));
    const size_t entries = menuBarEntries(main).size();
    EXPECT_EQ(6u, entries) << describeShells({main}, {});

    // The next run reads the written file back to the same menus, without a
    // message about it.
    const size_t ready = a_.matching("ready").size();
    const int status = endProgram();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(qztest::eventually([&] { return a_.matching("ready").size() > ready; }, 60000)) << a_.dump();
    EXPECT_FALSE(contains(err(), "File: " + kRegDir + "e2e_menu_a.reg")) << err();
    EXPECT_TRUE(qztest::eventually(
        [&] { return mainWindow(kHome, &main) && menuBarEntries(main).size() == entries; }, 30000))
        << describeShells({main}, {});
    EXPECT_EQ(after, e2eItems());
}

// "$1" and "$2" in a step stand for the ids of the items the table made.
std::string withIds(std::string step, const std::vector<std::string>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::string mark = "$" + std::to_string(i + 1);
        for (size_t at = step.find(mark); at != std::string::npos; at = step.find(mark)) step.replace(at, 2, ids[i]);
    }
    return step;
}

TEST_F(RegUpdates, TheRequestsOfAnUpdateRefuseWhatTheyMustAndChangeNothingThen) {
    const std::string noItem = "id=(null) err=";
    struct Case {
        const char* step;
        std::string expect;    // the step's outcome; "id=" alone: a new item's id, kept as the next "$n"
    } cases[] = {
        // Reading needs no lock; changing does.
        {"finditem E2E->Both", "id=\"E2E->Both\" err=0"},
        {"finditem E2E->Nowhere", noItem + "40"},
        {"newmenu Before Lock", kRefused},
        {"lock 0", kOk},
        // Precedences outside 0 to 100, a label the application has.
        {"newitem 101|Too High", noItem + "44"},
        {"newitem -1|Too Low", noItem + "44"},
        {"newitem 30|Both", noItem + "51"},
        {"newitem 0|Edge Zero", "id="},
        // Unknown menus, items, actions, built-ins and function types.
        {"additem No Such Menu|$1", "rc=-1 err=50"},
        {"additem E2E|NewMenuItem*999", "rc=-1 err=40"},
        {"itemfn $1|3|No Such Action", "rc=-1 err=30"},
        {"itemfn $1|2|no_such_builtin", "rc=-1 err=11"},
        {"itemfn $1|9|anything", "rc=-1 err=11"},
        {"itemfn $1|1|No Such Menu", "rc=-1 err=50"},
        // A built-in in any case; then an action is of another kind.
        {"itemfn $1|2|REFRESH_MAP", kOk},
        {"itemfn $1|3|Hello", kRefused},
        // An item with functions cannot go; without them it can.
        {"delitem $1", "rc=-1 err=48"},
        {"rmitemfn $1|2|refresh_map", kOk},
        {"delitem $1", kOk},
        // An item still in a menu cannot go.
        {"newitem 10|In A Menu", "id="},
        {"additem E2E|$2", kOk},
        {"delitem $2", "rc=-1 err=47"},
        // Menus: taken names, menus still cascaded to, unknown ones.
        {"newmenu E2E", "rc=-1 err=51"},
        {"delmenu Chain Two", "rc=-1 err=52"},
        {"delmenu No Such Menu", "rc=-1 err=50"},
        {"newmenu Empty One", kOk},
        {"delmenu Empty One", kOk},
        // An action on an item that cascades is of another kind.
        {"itemfn E2E->Chain|3|Hello", kRefused},
        // A cascade placed where the other application's action item of
        // that label is installed conflicts with it.
        {"newitem 10|Above", "id="},
        {"itemfn $3|1|Chain Two", kOk},
        {"additem E2E|$3", kRefused},
        {"unlock", kOk},
        {"newmenu After Unlock", kRefused},
    };
    std::vector<std::string> ids;
    for (const Case& c : cases) {
        const std::string step = withIds(c.step, ids);
        SCOPED_TRACE(step);
        const std::string got = a_.step(step);
        if (c.expect == "id=") {
            ids.push_back(idOf(got));
            EXPECT_TRUE(startsWith(ids.back(), "NewMenuItem*")) << got;
            EXPECT_TRUE(contains(got, " err=0")) << got;
        } else {
            EXPECT_EQ(c.expect, got);
        }
    }
    // Generated ids follow each other; the two creations refused for their
    // precedence used up a number each, the one refused for its label
    // (tested before an id is made) none.
    EXPECT_EQ((std::vector<std::string>{"NewMenuItem*3", "NewMenuItem*4", "NewMenuItem*5"}), ids);
    // The unlock dropped it all: the menus are those of the files.
    EXPECT_EQ(kE2EItems, e2eItems());
}

TEST_F(RegUpdates, AnApplicationCreatedWithItsActionAndMenusShowsAfterTheSave) {
    struct Case {
        const char* step;
        std::string expect;
        bool byOther = false;   // sent by the second application, which holds no lock
    } cases[] = {
        {"lock 0", kOk},
        {"newapp E2E Made|-", kOk},
        // The new application is a context only for the holder.
        {"context E2E Made", kOk},
        {"newaction Wave|-m wave|-", kOk},
        {"newmenu Made", kOk},
        {"newitem 55|Made", "id="},
        {"additem -|$1", kOk},
        {"itemfn $1|1|Made", kOk},
        {"newitem 50|Wave", "id="},
        {"additem Made|$2", kOk},
        {"itemfn $2|3|Wave", kOk},
        // Until the save only the holder knows the new application.
        {"context E2E Made", "rc=-1 err=1", true},
        {"save 0", kOk},
        {"unlock", kOk},
    };
    std::vector<std::string> ids;
    for (const Case& c : cases) {
        const std::string step = withIds(c.step, ids);
        SCOPED_TRACE(step);
        const std::string got = (c.byOther ? b_ : a_).step(step);
        if (c.expect == "id=") {
            ids.push_back(idOf(got));
            EXPECT_TRUE(startsWith(ids.back(), "NewMenuItem*")) << got;
        } else {
            EXPECT_EQ(c.expect, got);
        }
    }
    // Another connection cannot choose what is not registered; now it is.
    EXPECT_EQ(kOk, b_.step("context E2E Made"));
    // The new entry's widgets come after those the window had (the help
    // entry stays at the right end): the toolkit holds it last.
    RemoteShell main;
    std::vector<RemoteWidget> entries;
    EXPECT_TRUE(qztest::eventually(
        [&] { return mainWindow(kHome, &main) && (entries = menuBarEntries(main)).size() == 8; }, 20000))
        << describeShells({main}, {});
    ASSERT_EQ(8u, entries.size());
    EXPECT_EQ("menuBar_Made_b", entries[7].name);
    const std::vector<RemoteWidget> made = openMenu(kHome, std::string("menuBar_Made_b"));
    closeMenus();
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ("menuBar_Wave_i", made[0].name);
}

TEST_F(RegUpdates, ARegistrationFileIsWrittenOnlyInsideTheRegistrationDirectory) {
    struct Case {
        const char* file;
        std::string expect;
        const char* writtenAs;   // where the save writes it; null: refused, written nowhere
    } cases[] = {
        {"/tmp/mapapp/outside.reg", "rc=-1 err=57", nullptr},
        {"../../../../tmp/mapapp/up.reg", "rc=-1 err=57", nullptr},
        {"/usr/QZ/registration/C/../../../tmp/mapapp/dotted.reg", "rc=-1 err=57", nullptr},
        {"inside_made.reg", kOk, "/usr/QZ/registration/C/inside_made.reg"},
        {"/usr/QZ/registration/C/absolute_made.reg", kOk, "/usr/QZ/registration/C/absolute_made.reg"},
    };
    // A link inside the directory that leads out of it.
    ASSERT_EQ(0, symlink("/tmp/mapapp/linked-target.reg", (kRegDir + "linked.reg").c_str()));
    ASSERT_EQ(kOk, a_.step("lock 0"));
    EXPECT_EQ("rc=-1 err=57", a_.step("newapp E2E Linked|-|linked.reg"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(c.expect, a_.step("newapp E2E File " + std::to_string(++n) + "|-|" + c.file));
    }
    EXPECT_EQ(kOk, a_.step("save 1"));
    EXPECT_EQ(kOk, a_.step("unlock"));
    for (const char* outside : {"/tmp/mapapp/outside.reg", "/tmp/mapapp/up.reg", "/tmp/mapapp/dotted.reg",
                                "/tmp/mapapp/linked-target.reg"})
        EXPECT_NE(0, access(outside, F_OK)) << outside;
    for (const Case& c : cases)
        if (c.writtenAs != nullptr) {
            EXPECT_TRUE(contains(qztest::readFile(c.writtenAs), "Application \"E2E File ")) << c.writtenAs;
        }
}

}  // namespace
