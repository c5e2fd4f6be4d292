// filtered as the map program starts it: on the station as the install
// steps leave it, alice logged on, whose group may run the map program and
// the editor. The editor comes from the Events menu; Add From Map takes the
// map's selection (three objects named gw1, 10.1.2.3 and 10.1.2, made and
// highlighted by a small map application, then selected through the Edit
// menu) only as Add to List would take the names typed; a second choice of
// the menu raises the editor; the map session's end ends it.
#include "menus_stage.h"

#include "secprofiles.h"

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
                              std::string(FILTERED_MAP_HOSTS) + " " + kHostsLog + " +gw1 +10.1.2.3 +10.1.2\";\n}\n");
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
    bool topmostIs(const std::string& title) {
        std::vector<Window> all = topLevelWindows(input_);
        std::vector<Window> mine = windowsTitled(title);
        return !all.empty() && mine.size() == 1 && all.back() == mine.front();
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
    // 10.1.2 is neither an address nor a host name.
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

}  // namespace
