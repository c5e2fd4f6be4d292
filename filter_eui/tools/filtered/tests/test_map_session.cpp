// filtered as the map program starts it: on the station as the install
// steps leave it, alice logged on, whose group may run the map program and
// the editor. The editor comes from the Events menu; Add From Map takes the
// map's selection (objects named gw1, 10.1.2.3, 10.1.2 and 300.1.2.3, made
// and highlighted by a small map application, then selected through the
// Edit menu) only as Add to List would take the names typed, so neither
// 10.1.2 nor the address out of range is taken; a second choice of the menu
// raises the editor; the map session's end ends it.
#include "menus_stage.h"
#include "qzguitest_geometry.h"

#include "filter_lang.h"
#include "secprofiles.h"
#include "stored_rules.h"
#include "zrfilterapi.h"

namespace {

using namespace menustage;

const std::string kHome = "Root";
const std::string kMain = "Filter Editor";
const std::string kSimple = "Simple Filter Editor";
const std::string kHostsLog = "/tmp/filtered-hosts.log";
const std::string kFilters = "/usr/QZ/filters/filter.samples";

class FilterEditorOnTheMap : public MenuStation {
protected:
    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        secpeer::stopZrsecd(zrsecd_);
        zrsecd_ = -1;
        ASSERT_TRUE(secpeer::writeDomain("ops", "maps", {{"qzw_binary", "x"}, {"filtered", "x"}}));
        ASSERT_TRUE(secpeer::startZrsecd(&zrsecd_, {}));
        qztest::RunResult reg = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/59-filter-editor.sh"}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, reg.exitCode()) << reg.out << reg.err;
        qztest::writeFile(kRegDir + "filteredhosts",
                          "Application \"Filter Test Hosts\"\n{\n    Version \"1.0\";\n    Command -Initial \"" +
                              std::string(FILTERED_MAP_HOSTS) + " " + kHostsLog +
                              " +gw1 +10.1.2.3 +10.1.2 +300.1.2.3\";\n}\n");
        qztest::writeFile(kResources, qztest::readFile(kResources) + "*XmList.doubleClickInterval: 1\n");
        ASSERT_TRUE(startProgram());
    }
    static int ignoreXError(Display*, XErrorEvent*) { return 0; }
    std::vector<Window> windowsTitled(const std::string& title) {
        std::vector<Window> out;
        XErrorHandler previous = XSetErrorHandler(ignoreXError);
        for (Window w : topLevelWindows(input_)) {
            XWindowAttributes attrs{};
            char* name = nullptr;
            if (XGetWindowAttributes(input_, w, &attrs) != 0 && attrs.map_state == IsViewable &&
                XFetchName(input_, w, &name) != 0 && name != nullptr && title == name)
                out.push_back(w);
            if (name) XFree(name);
        }
        XSync(input_, False);
        XSetErrorHandler(previous);
        return out;
    }
    // Whether the window of that title is the one on top of the screen. The
    // root's last child need not be: the window manager keeps windows of
    // its own there (its menus, its popups), unmapped or over everything;
    // the operator's windows are the framed, titled ones, bottom first.
    bool topmostIs(const std::string& title) {
        const std::vector<qzgui::TopLevel> shown = qzgui::topLevelWindows(input_);
        return !shown.empty() && shown.back().title == title && windowsTitled(title).size() == 1;
    }
    // Return on the box of that title, the pointer over it.
    void answer(const std::string& title) {
        ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(title).size() == 1; }, 60000)) << title << err();
        Window box = windowsTitled(title).front();
        XWindowAttributes attrs{};
        XGetWindowAttributes(input_, box, &attrs);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(input_, box, DefaultRootWindow(input_), attrs.width / 2, 10, &x, &y, &child);
        hands_->moveTo({x, y});
        hands_->key(XK_Return);
        ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(title).empty(); }, 20000)) << title;
    }
    std::string read(const std::string& title, const std::string& name) {
        FoundWidget w;
        EXPECT_TRUE(hands_->find(title, {}, name, &w)) << name;
        std::string text;
        EXPECT_TRUE(hands_->readText(w, &text)) << name;
        return text;
    }
    void click(const std::string& title, const std::string& name) {
        ASSERT_TRUE(hands_->clickWidget(title, {}, name)) << title << " " << name;
    }
    void type(const std::string& title, const std::string& name, const std::string& text) {
        ASSERT_TRUE(hands_->typeInto(title, {}, name, text)) << title << " " << name;
    }
    bool shown(const std::string& title) {
        return qztest::eventually([&] { return windowsTitled(title).size() == 1; }, 60000);
    }
    bool gone(const std::string& title) {
        return qztest::eventually([&] { return windowsTitled(title).empty(); }, 60000);
    }
    // A line of a list (from 0): a click on the first, then the arrow key;
    // a single-selection list takes it with the space bar.
    void pick(const std::string& title, const std::string& listName, int index, bool single = false) {
        FoundWidget list;
        ASSERT_TRUE(hands_->find(title, {}, listName, &list)) << listName;
        hands_->click({list.widget.x + 30, list.widget.y + 8});
        for (int i = 0; i < index; ++i) hands_->key(XK_Down);
        if (single && index > 0) hands_->key(XK_space);
    }
    // The windows of that title over editres against their golden file, and
    // a screenshot.
    void golden(const std::string& title, const std::string& name) {
        std::vector<RemoteShell> mine;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                mine.clear();
                for (const RemoteShell& s : shells())
                    if (s.title == title) mine.push_back(s);
                return !mine.empty();
            },
            20000));
        EXPECT_TRUE(qzgui::matchesGolden(std::string(FILTERED_GOLDEN_DIR) + "/session_" + name + ".txt",
                                         describeShells(mine, {})));
        qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/filtered-session-" + name + ".png");
    }
    // The main list's selected rule as Display shows it: its name.
    std::string displayedName() {
        click(kMain, "displayButton");
        if (!shown("Filter Display")) return "(no display)";
        std::string name = read("Filter Display", "filtertext");
        click("Filter Display", "okButton");
        EXPECT_TRUE(gone("Filter Display"));
        return name;
    }
    // The menu bar's entry of that label and its item, chosen.
    bool chooseIn(const std::string& entry, const std::string& item) {
        return hands_->chooseMenu(kHome, {menuEntryName(entry), menuItemName(item)});
    }
};

TEST_F(FilterEditorOnTheMap, AddFromMapTakesTheSelectedNamesAndTheSessionsEndEndsTheEditor) {
    ASSERT_TRUE(qztest::eventually([&] { return qztest::readFile(kHostsLog).find("ready\n") != std::string::npos; },
                                   60000))
        << qztest::readFile(kHostsLog) << err();
    ASSERT_TRUE(chooseIn("Edit", "Select Highlighted")) << describeShells(shells(), {});
    ASSERT_TRUE(chooseIn("Events", "Event Filters...")) << describeShells(shells(), {});
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(kMain).size() == 1; }, 60000)) << err();
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/filtered-from-map.png");

    ASSERT_TRUE(hands_->clickWidget(kMain, {}, "AddSimpleButton"));
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(kSimple).size() == 1; }, 20000));
    ASSERT_TRUE(hands_->typeInto(kSimple, {}, "filternametext", "from_map"));
    ASSERT_TRUE(hands_->clickWidget(kSimple, {}, "includeobjectsButton"));
    ASSERT_TRUE(hands_->clickWidget(kSimple, {}, "mapButton"));
    // 10.1.2 and 300.1.2.3 are neither addresses nor host names.
    answer("Inappropriate IP address");
    ASSERT_FALSE(HasFatalFailure()) << qztest::readFile(kHostsLog) << describeShells(shells(), {});
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/filtered-add-from-map.png");
    ASSERT_TRUE(hands_->clickWidget(kSimple, {}, "okButton"));
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(kSimple).empty(); }, 20000));
    const std::string stored = qztest::readFile(kFilters);
    EXPECT_NE(stored.find("RuleName=from_map\nRuleContent=PRESENT=SNMP_TRAP && ((IP_ADDR=gw1) || "
                          "(IP_ADDR=10.1.2.3)) \n"),
              std::string::npos)
        << stored;

    // The map's window above it, then the same choice again raises it.
    std::vector<Window> home = windowsTitled(kHome);
    ASSERT_EQ(1u, home.size());
    XRaiseWindow(input_, home.front());
    XSync(input_, False);
    ASSERT_TRUE(qztest::eventually([&] { return topmostIs(kHome); }, 10000));
    ASSERT_TRUE(chooseIn("Events", "Event Filters..."));
    ASSERT_TRUE(qztest::eventually([&] { return topmostIs(kMain); }, 20000)) << err();
    EXPECT_EQ(1u, windowsTitled(kMain).size());

    endRun();
    EXPECT_TRUE(qztest::eventually([&] { return windowsTitled(kMain).empty(); }, 20000));
}

TEST_F(FilterEditorOnTheMap, AKilledMapProgramEndsTheEditorAllTheSame) {
    ASSERT_TRUE(chooseIn("Events", "Event Filters...")) << describeShells(shells(), {});
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(kMain).size() == 1; }, 60000)) << err();
    // Killed, the map program says nothing: the editor finds the session gone.
    ASSERT_EQ(0, kill(program_->pid(), SIGKILL));
    program_->wait(30000);
    EXPECT_TRUE(qztest::eventually([&] { return windowsTitled(kMain).empty(); }, 20000)) << err();
}

// The operator's session: a new filter file typed into the File field, a
// simple rule from the form (two enterprises, objects typed and from the
// map, a time range over midnight, a threshold), Modify showing the same
// fields, a compound rule whose error on its second line is mended with a
// Get Filter reference at the cursor, Copy to File, Delete, Close; started
// again with -f it lists what was saved, and the access layer reads back
// rules the grammar takes.
TEST_F(FilterEditorOnTheMap, TheOperatorsSession) {
    for (const char* d : {"/usr/QZ/conf", "/usr/QZ/conf/C"}) mkdir(d, 0755);
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf",
                      "VERSION 1\nCATEGORY 1 \"Status Events\"\nENTERPRISE \"acme\" {1.3.6.1.4.1.32473}\n"
                      "ENTERPRISE \"globex\" {1.3.6.1.4.1.99}\n"
                      "acmeTwelve {1.3.6.1.4.1.32473} 6 12 1 a 1 0\nFORMAT twelve\n"
                      "acmeDown {1.3.6.1.4.1.32473} 2 0 1 a 1 0\nFORMAT down\n"
                      "globexUp {1.3.6.1.4.1.99} 6 1 1 a 1 0\nFORMAT up\n");
    const std::string first = "/usr/QZ/filters/session.filters";
    const std::string second = "/usr/QZ/filters/copies.filters";
    ASSERT_TRUE(qztest::eventually([&] { return qztest::readFile(kHostsLog).find("ready\n") != std::string::npos; },
                                   60000));
    ASSERT_TRUE(chooseIn("Edit", "Select Highlighted"));
    ASSERT_TRUE(chooseIn("Events", "Event Filters..."));
    ASSERT_TRUE(shown(kMain)) << err();

    // A file that does not exist yet becomes current, empty.
    type(kMain, "filetext", first + "\n");
    ASSERT_TRUE(shown("API Error"));
    answer("API Error");
    golden(kMain, "new_file");

    click(kMain, "AddSimpleButton");
    ASSERT_TRUE(shown(kSimple));
    type(kSimple, "filternametext", "ops_rule");
    type(kSimple, "descriptiontext", "from the session");
    click(kSimple, "includeeventsButton");
    click(kSimple, "addeventButton");
    const std::string traps = "Enterprise Specific Trap Selection";
    ASSERT_TRUE(shown(traps));
    pick(traps, "entlist", 1, true);
    pick(traps, "availlist", 1);
    click(traps, "selectButton");
    click(traps, "ApplyButton");
    pick(traps, "entlist", 2, true);
    click(traps, "okButton");
    ASSERT_TRUE(gone(traps));
    click(kSimple, "includeobjectsButton");
    type(kSimple, "enterobjecttext", "router_a-1");
    click(kSimple, "addobjectButton");
    click(kSimple, "mapButton");
    answer("Inappropriate IP address");
    type(kSimple, "starttimetext", "22:00");
    type(kSimple, "stoptimetext", "06:00");
    type(kSimple, "frequencytext", "5");
    type(kSimple, "timeperiodtext", "60");
    golden(kSimple, "simple_filled");
    click(kSimple, "okButton");
    // Both times without dates: today's, and the stop tomorrow.
    answer("Defaulting Log Date");
    ASSERT_TRUE(gone(kSimple));

    click(kMain, "ModifyButton");
    ASSERT_TRUE(shown(kSimple));
    EXPECT_EQ(read(kSimple, "filternametext"), "ops_rule");
    EXPECT_EQ(read(kSimple, "descriptiontext"), "from the session");
    EXPECT_EQ(read(kSimple, "starttimetext"), "22:00:00");
    EXPECT_EQ(read(kSimple, "stoptimetext"), "06:00:00");
    EXPECT_EQ(read(kSimple, "frequencytext"), "5");
    EXPECT_EQ(read(kSimple, "timeperiodtext"), "60");
    golden(kSimple, "modify_loaded");
    click(kSimple, "cancelButton");
    ASSERT_TRUE(gone(kSimple));

    const std::string compound = "Compound Filter Editor";
    click(kMain, "AddCompoundButton");
    ASSERT_TRUE(shown(compound));
    type(compound, "compoundname", "joined");
    type(compound, "scrolledtext", "(SNMP_TRAP=1)\n&& ");
    click(compound, "okButton");
    answer("Invalid filter contents");
    golden(compound, "compound_error");
    click(compound, "getButton");
    ASSERT_TRUE(shown("Get Filter Dialog"));
    ASSERT_TRUE(hands_->clickWidget("Get Filter Dialog", {"getForm"}, "okButton"));
    EXPECT_EQ(read(compound, "scrolledtext"),
              "(SNMP_TRAP=1)\n&& (FilterName=ops_rule && FilterFile=" + first + ")");
    click(compound, "okButton");
    ASSERT_TRUE(gone(compound));

    // ops_rule is the first line, joined the second.
    pick(kMain, "Filter List", 0);
    click(kMain, "copyButton");
    ASSERT_TRUE(shown("File Selection"));
    ASSERT_TRUE(hands_->typeInto("File Selection", {}, "Text", second + "\n"));
    ASSERT_TRUE(gone("File Selection"));
    pick(kMain, "Filter List", 1);
    EXPECT_EQ(displayedName(), "joined");
    click(kMain, "DeleteButton");
    answer("Delete Filter Warning");
    golden(kMain, "after_delete");
    click(kMain, "closeButton");
    ASSERT_TRUE(gone(kMain));

    std::vector<std::string> env = {"DISPLAY=" + xvfb_.display(), "XENVIRONMENT=" + kResources,
                                    "NLSPATH=/nonexistent/%N"};
    pid_t again = qztest::startProgram({"/usr/QZ/bin/filtered", "-f", first}, env);
    ASSERT_GT(again, 0);
    ASSERT_TRUE(shown(kMain));
    EXPECT_EQ(read(kMain, "filetext"), first);
    EXPECT_EQ(displayedName(), "ops_rule");
    click(kMain, "closeButton");
    EXPECT_EQ(qztest::waitExit(again, 20000), 0);

    for (const std::string& path : {first, second}) {
        std::vector<filteredtest::StoredRule> rules;
        ASSERT_TRUE(filteredtest::readStoredRules(path, &rules));
        for (const filteredtest::StoredRule& r : rules) {
            EXPECT_EQ(r.description, "from the session");
            EXPECT_TRUE(filter_check_text(r.name.c_str(), r.descriptionOrNull(), r.content.c_str(), nullptr))
                << r.content;
            ParsedFilter parsed{};
            EXPECT_EQ(filter_from_text(r.name.c_str(), r.descriptionOrNull(), r.content.c_str(), &parsed), 1)
                << r.content;
            if (parsed.valid) {
                EXPECT_EQ(parsed.class_count, 2);
                EXPECT_EQ(parsed.address_count, 3);  // router_a-1, gw1, 10.1.2.3
                filter_free_fields(&parsed);
            }
        }
        EXPECT_EQ(filteredtest::namesOf(rules), std::vector<std::string>{"ops_rule"}) << path;
    }
}

}  // namespace
