// The Kohort Editor as the map program starts it: on the station as the
// install steps leave it, with alice logged on, whose group may run the
// map program and the editor, zrcold beside it, and the editor's shipped
// registration. The operator chooses "Kohort Editor..." from the menu bar;
// a second choice raises the window that is open; the map program's end
// ends the editor.
#include "menus_stage.h"

#include "secprofiles.h"

namespace {

using namespace menustage;

const std::string kHome = "Root";
const std::string kEditor = "Kohort Editor";

class KohortEditorFromMap : public MenuStation {
protected:
    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        // The group's domain as an administrator grants the editor.
        secpeer::stopZrsecd(zrsecd_);
        zrsecd_ = -1;
        ASSERT_TRUE(secpeer::writeDomain("ops", "maps", {{"qzw_binary", "x"}, {"seteditor", "x"}}));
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
        // The object list form comes first for an empty definition.
        qztest::writeFile(kResources, qztest::readFile(kResources) + "seteditor.modifyDefault: 0\n");
        ASSERT_TRUE(startProgram());
    }
    void TearDown() override {
        MenuStation::TearDown();
        if (zrcold_ > 0) qztest::stopProgram(zrcold_);
    }
    bool topmostIs(const std::string& title) {
        std::vector<Window> all = topLevelWindows(input_);
        std::vector<Window> mine = windowsTitled(title);
        return !all.empty() && mine.size() == 1 && all.back() == mine.front();
    }
    pid_t zrcold_ = -1;
};

TEST_F(KohortEditorFromMap, TheMenuStartsItASecondChoiceRaisesItAndTheMapsEndEndsIt) {
    const std::vector<std::string> path = {menuEntryName("Tools"), menuItemName("Kohort Editor...")};
    ASSERT_TRUE(hands_->chooseMenu(kHome, path)) << describeShells(shells(), {});
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled(kEditor).size() == 1; }, 60000)) << err();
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
    {
        // Return on the box, the pointer over it.
        Window box = windowsTitled("Information").front();
        XWindowAttributes attrs{};
        XGetWindowAttributes(input_, box, &attrs);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(input_, box, DefaultRootWindow(input_), attrs.width / 2, 10, &x, &y, &child);
        hands_->moveTo({x, y});
        hands_->key(XK_Return);
    }
    ASSERT_TRUE(qztest::eventually([&] { return windowsTitled("Information").empty(); }, 20000));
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
