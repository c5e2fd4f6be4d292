// The Kohort Editor as the map program starts it: on the station as the
// install steps leave it, with alice logged on, whose group may run the
// map program and the editor, zrcold beside it, and the editor's shipped
// registration. The operator chooses "Kohort Editor..." from the menu bar;
// a second choice raises the window that is open; the map program's end
// ends the editor.
#include "menus_stage.h"
#include "qzguitest_geometry.h"
#include "qzguitest_placed.h"

#include "secprofiles.h"

namespace {

using namespace menustage;
using qzwstation::FoundWidget;

const std::string kHome = "Root";
const std::string kEditor = "Kohort Editor";

class KohortEditorStation : public MenuStation {
protected:
    // What the group of the operator (alice, group "ops") may run, and the
    // test applications the map program is to start beside it.
    explicit KohortEditorStation(std::vector<secpeer::DomainElement> grants =
                                     {{"qzw_binary", "x"}, {"seteditor", "x"}},
                                 std::vector<std::string> apps = {})
        : grants_(std::move(grants)), apps_(std::move(apps)) {}

    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        // The group's domain as an administrator grants the editor.
        secpeer::stopZrsecd(zrsecd_);
        zrsecd_ = -1;
        ASSERT_TRUE(secpeer::writeDomain("ops", "maps", grants_));
        ASSERT_TRUE(secpeer::startZrsecd(&zrsecd_, {}));
        const int port = qztest::freeLoopbackPort();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", qztest::readFile("/etc/services") + "zrcold " +
                                                             std::to_string(port) + "/tcp\n"));
        zrcold_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(zrcold_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port, 20000));
        // The editor's registration as the install step puts it in place.
        qztest::RunResult reg = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/61-seteditor.sh"}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, reg.exitCode()) << reg.out << reg.err;
        ASSERT_EQ(qztest::readFile(std::string(QZ_SOURCE_DIR) + "/collectionF/eui/seteditor.reg"),
                  qztest::readFile(kRegDir + "seteditor"));
        // The object list form comes first for an empty definition, in a
        // rule dialog wide enough to show a definition line whole.
        qztest::writeFile(kResources, qztest::readFile(kResources) +
                                          "seteditor.modifyDefault: 0\nseteditor.ruleDialogW: 1000\n");
        for (const std::string& app : apps_) registerApps({"e2e_" + app + ".reg"}, {app});
        ASSERT_TRUE(startProgram());
    }
    void TearDown() override {
        MenuStation::TearDown();
        if (zrcold_ > 0) qztest::stopProgram(zrcold_);
    }
    // Whether the window of that title is the one on top of the screen. The
    // root's last child need not be: the window manager keeps windows of
    // its own there (its menus, its popups), unmapped or over everything;
    // the operator's windows are the framed, titled ones, bottom first.
    bool topmostIs(const std::string& title) {
        const std::vector<qzgui::TopLevel> shown = qzgui::topLevelWindows(input_);
        return !shown.empty() && shown.back().title == title && windowsTitled(title).size() == 1;
    }
    // Return on the box of that title, the pointer over it; true once it went.
    bool answerBox(const std::string& title) {
        if (!qztest::eventually([&] { return windowsTitled(title).size() == 1; }, 20000)) return false;
        Window box = windowsTitled(title).front();
        XWindowAttributes attrs{};
        XGetWindowAttributes(input_, box, &attrs);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(input_, box, DefaultRootWindow(input_), attrs.width / 2, 10, &x, &y, &child);
        hands_->moveTo({x, y});
        hands_->key(XK_Return);
        return qztest::eventually([&] { return windowsTitled(title).empty(); }, 20000);
    }
    // The editor from the Tools menu, and its object list form of the
    // rule dialog's first definition.
    ::testing::AssertionResult openObjectList() {
        if (!hands_->chooseMenu(kHome, kPath)) return ::testing::AssertionFailure() << "no menu entry";
        if (!qztest::eventually([&] { return windowsTitled(kEditor).size() == 1; }, 60000))
            return ::testing::AssertionFailure() << "no editor\n" << err();
        if (!hands_->clickWidget(kEditor, {}, "Add...")) return ::testing::AssertionFailure() << "no Add";
        std::vector<FoundWidget> rows = hands_->findAll("Add Kohort", {}, "modify_button");
        if (rows.empty()) return ::testing::AssertionFailure() << "no rule dialog";
        hands_->clickWidget(rows.front());
        FoundWidget fromMap;
        if (!hands_->find(kDefinition, {"node_list_form", "add_row_col"}, "Add From Map", &fromMap))
            return ::testing::AssertionFailure() << "no object list";
        return ::testing::AssertionSuccess();
    }

    const std::vector<std::string> kPath = {menuEntryName("Tools"), menuItemName("Kohort Editor...")};
    const std::string kDefinition = "Modify Definition 1:";
    std::vector<secpeer::DomainElement> grants_;
    std::vector<std::string> apps_;
    pid_t zrcold_ = -1;
};

class KohortEditorFromMap : public KohortEditorStation {};

TEST_F(KohortEditorFromMap, TheMenuStartsItASecondChoiceRaisesItAndTheMapsEndEndsIt) {
    const std::vector<std::string>& path = kPath;
    ASSERT_TRUE(hands_->chooseMenu(kHome, path)) << describeShells(shells(), {});
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(kEditor).size() == 1; }, 60000)) << err();
    // Over the map's window that started it, found from the connection
    // window the map program hands on, not at the screen's corner.
    EXPECT_EQ(qzgui::placedOverFaults(input_, kEditor, kHome, false, DisplayWidth(input_, DefaultScreen(input_)),
                                      DisplayHeight(input_, DefaultScreen(input_))),
              std::vector<std::string>{});
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/seteditor-from-map.png");

    // Add From Map with nothing selected on the map: the information box,
    // and the list stays empty.
    ASSERT_TRUE(hands_->clickWidget(kEditor, {}, "Add..."));
    std::vector<FoundWidget> rows = hands_->findAll("Add Kohort", {}, "modify_button");
    ASSERT_FALSE(rows.empty());
    hands_->clickWidget(rows.front());
    FoundWidget fromMap;
    ASSERT_TRUE(hands_->find("Modify Definition 1:", {"node_list_form", "add_row_col"}, "Add From Map", &fromMap));
    {
        std::vector<RemoteShell> mine;
        for (const RemoteShell& sh : shells())
            if (sh.title == "Modify Definition 1:") mine.push_back(sh);
        EXPECT_TRUE(qzgui::matchesGolden(std::string(QZ_SOURCE_DIR) + "/collectionF/eui/tests/golden/definition_objects.txt",
                                         describeShells(mine, {})));
    }
    hands_->clickWidget(fromMap);
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled("Information").size() == 1; }, 20000)) << err();
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/seteditor-add-from-map.png");
    ASSERT_TRUE(answerBox("Information"));
    ASSERT_TRUE(hands_->clickWidget("Modify Definition 1:", {"node_list_form", "action_rc"}, "Cancel"));
    ASSERT_TRUE(hands_->clickWidget("Add Kohort", {"action_form"}, "Cancel"));
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled("Add Kohort").empty(); }, 20000));

    // The map's window above it, then the same choice again.
    std::vector<Window> home = windowsTitled(kHome);
    ASSERT_EQ(1u, home.size());
    XRaiseWindow(input_, home.front());
    XSync(input_, False);
    ASSERT_TRUE(qztest::eventually([&] { return topmostIs(kHome); }, 10000));
    ASSERT_TRUE(hands_->chooseMenu(kHome, path));
    ASSERT_TRUE(qztest::eventually([&] { return topmostIs(kEditor); }, 20000)) << err();
    EXPECT_EQ(1u, windowsTitled(kEditor).size());

    // The map session's end takes the editor with it.
    endRun();
    EXPECT_TRUE(qztest::eventually([&] { return windowsTitled(kEditor).empty(); }, 20000));
}

}  // namespace

namespace {

// The map program beside a test application that places symbols of objects
// named "e2e-alpha" and "e2e-beta" (and more) and highlights them.
class KohortEditorWithSymbols : public KohortEditorStation {
protected:
    KohortEditorWithSymbols() : KohortEditorStation({{"qzw_binary", "x"}, {"seteditor", "x"}}, {"builder"}) {}
    MapApp builder_{"builder"};
};

TEST_F(KohortEditorWithSymbols, AddFromMapPutsTheSelectedSymbolsNamesInOnceEach) {
    ASSERT_TRUE(builder_.waitFor("ready")) << err();
    ASSERT_EQ("ok", builder_.step("create")) << builder_.dump();
    ASSERT_EQ("rc=0 err=0", builder_.step("highlight 0"));
    ASSERT_EQ("rc=0 err=0", builder_.step("highlightalso 1"));
    // The operator selects what is highlighted, as the map's Edit menu offers.
    ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Edit"), menuItemName("Select Highlighted")}));
    ASSERT_TRUE(openObjectList());

    // Twice: the second finds the names in the list already.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(hands_->clickWidget(kDefinition, {"node_list_form", "add_row_col"}, "Add From Map"));
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/seteditor-add-from-map-symbols.png");
    ASSERT_TRUE(hands_->clickWidget(kDefinition, {"node_list_form", "action_rc"}, "OK"));
    FoundWidget line;
    ASSERT_TRUE(hands_->find("Add Kohort", {}, "Definition 1:", &line));
    std::string text;
    const std::string inOrder = "Node List: '\"e2e-alpha\" \"e2e-beta\"'";
    const std::string reversed = "Node List: '\"e2e-beta\" \"e2e-alpha\"'";
    ASSERT_TRUE(qztest::eventually(
        [&] { return hands_->readText(line, &text) && (text == inOrder || text == reversed); }, 10000))
        << text;
    EXPECT_TRUE(windowsTitled("Information").empty());
}

// The group's domain grants the map program and not the editor.
class KohortEditorNotGranted : public KohortEditorStation {
protected:
    KohortEditorNotGranted() : KohortEditorStation({{"qzw_binary", "x"}}) {}
};

TEST_F(KohortEditorNotGranted, TheMenuChoiceGetsTheTwoLinesAndNoWindow) {
    ASSERT_TRUE(hands_->chooseMenu(kHome, kPath)) << describeShells(shells(), {});
    const std::string first = "zrs_isClientAuthorized(): permission denied for \"seteditor\".\n";
    ASSERT_TRUE(qztest::eventually([&] { return err().find(first) != std::string::npos; }, 60000)) << err();
    const std::string seen = err();
    const std::string rest = seen.substr(seen.find(first) + first.size());
    EXPECT_NE(std::string::npos, rest.substr(0, rest.find('\n')).find(" authorized=0, status=0.")) << rest;
    // The editor has gone: a second choice refuses again.
    ASSERT_TRUE(hands_->chooseMenu(kHome, kPath));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            const std::string now = err();
            size_t a = now.find(first);
            return a != std::string::npos && now.find(first, a + 1) != std::string::npos;
        },
        60000))
        << err();
    EXPECT_TRUE(windowsTitled(kEditor).empty());
}

}  // namespace
