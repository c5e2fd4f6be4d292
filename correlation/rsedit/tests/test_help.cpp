// Help as the station installs it, in the real editor driven by the
// operator's hands: the Help menu and a node dialog's Help button each open
// the viewer's window titled by their page, never a missing-file box, over
// the window whose Help was pressed (not over the map's window that started
// the editor) and wholly on a 1024x768 screen under the window manager.
#include "graph_hands.h"
#include "qzguitest_placed.h"

#include <cstdlib>
#include <sstream>

#include "corrdef.h"
#include "rulesetdnode.h"
#include "station/help_pages.h"

namespace {

using namespace rseditstation;
using qzwstation::FoundWidget;

const std::string kFile = "/usr/QZ/conf/rulesets/help.rs";

const int kWidth = 1024, kHeight = 768;

class Help : public GraphHands {
protected:
    Help() : GraphHands(kFile) { screen_ = qzgui::ScreenSetup::managed(kWidth, kHeight); }
    void TearDown() override {
        if (input_) standIn_.close(op().display());
        GraphHands::TearDown();
    }

    // The editor's window moved and sized by the operator's hand (as the
    // window manager lets a program ask), away from where the map's window
    // stands; true once the server has it there.
    bool moveEditor(int x, int y, int width, int height) {
        Display* d = op().display();
        Window editor = 0;
        for (const qzwstation::RemoteShell& s : op().shells())
            if (s.title == kFile) editor = s.window;
        if (!editor) return false;
        XMoveResizeWindow(d, editor, x, y, width, height);
        XSync(d, False);
        return qztest::eventually(
            [&] {
                XWindowAttributes a{};
                int rx = 0, ry = 0;
                Window child = 0;
                return XGetWindowAttributes(d, editor, &a) && a.width == width && a.height == height &&
                       XTranslateCoordinates(d, editor, DefaultRootWindow(d), 0, 0, &rx, &ry, &child) &&
                       std::abs(rx - x) <= 20 && std::abs(ry - y) <= 40;
            },
            20000);
    }

    qzgui::MapStandIn standIn_;
};

TEST_F(Help, TheMenuAndANodeDialogsButtonOpenTheirPages) {
    ASSERT_TRUE(qzwstation::installStationHelp(QZHELP_VIEWER, RSEDIT_SOURCE_ROOT));
    securityOff();
    CorrelationDef def;
    def.addDnode(new RuleSet());
    std::ostringstream out;
    def.store(out);
    qztest::writeFile(kFile, out.str(), 0644);
    // Started from the map, whose window stands at the screen's corner:
    // the editor's pages belong over the editor, not over the map.
    standIn_ = qzgui::openMapStandIn(op().display(), 0, 0, 560, 400);
    start({kFile}, {standIn_.env()});
    FoundWidget graph;
    ASSERT_TRUE(op().find(kFile, {}, "graph", &graph, 60000));
    // The palette, the editor's own dialog, stays over it: the editor stands
    // high enough that the palette put aside leaves its first node free.
    ASSERT_TRUE(moveEditor(380, 40, 620, 440));
    ASSERT_TRUE(op().moveAside("Templates"));

    // The Help cascade and its one item carry the same name: the item is
    // the one in the pulldown.
    FoundWidget w;
    ASSERT_TRUE(op().find(kFile, {"menu"}, "Help", &w));
    op().click(qzwstation::centreOf(w.widget));
    ASSERT_TRUE(op().find(kFile, {"helpSubmenu"}, "Help", &w)) << qzwstation::describeShells(op().shells(), {});
    op().click(qzwstation::centreOf(w.widget));
    EXPECT_TRUE(qzwstation::windowShows(xvfb_.display(), "Help: Ruleset Editor"))
        << qzwstation::describeShells(op().shells(), {});
    EXPECT_EQ(qzgui::placedOverFaults(op().display(), "Help: Ruleset Editor", kFile, true, kWidth, kHeight),
              std::vector<std::string>{});
    screenshotStep("menu");
    // The viewer stays over the editor it belongs to: the operator closes
    // it to go on.
    ASSERT_TRUE(op().clickWidget("Help: Ruleset Editor", {}, "close"));
    ASSERT_TRUE(qztest::eventually([&] { return !shown("Help: Ruleset Editor"); }, 20000));

    // The root's own dialog: OK, Cancel, Help.
    ASSERT_TRUE(clickNode("Node 0", 2));
    ASSERT_TRUE(qztest::eventually([&] { return shown("Ruleset"); }, 20000));
    std::vector<FoundWidget> row = op().findAll("Ruleset", {}, "ActionAreaRecPB");
    ASSERT_EQ(3u, row.size()) << qzwstation::describeShells(op().shells(), {});
    op().click(centreOf(row[2].widget));
    EXPECT_TRUE(qzwstation::windowShows(xvfb_.display(), "Help: Ruleset"))
        << qzwstation::describeShells(op().shells(), {});
    EXPECT_EQ(qzgui::placedOverFaults(op().display(), "Help: Ruleset", "Ruleset", true, kWidth, kHeight),
              std::vector<std::string>{});
    screenshotStep("dialog");

    EXPECT_FALSE(shown("Error")) << "no missing help file box";
}

}  // namespace
