// Help as the station installs it, in the real editor driven by the
// operator's hands: the Help menu and a node dialog's Help button each open
// the viewer's window titled by their page, never a missing-file box.
#include "graph_hands.h"

#include <sstream>

#include "corrdef.h"
#include "rulesetdnode.h"
#include "station/help_pages.h"

namespace {

using namespace rseditstation;
using qzwstation::FoundWidget;

const std::string kFile = "/usr/QZ/conf/rulesets/help.rs";

class Help : public GraphHands {
protected:
    Help() : GraphHands(kFile) {}
};

TEST_F(Help, TheMenuAndANodeDialogsButtonOpenTheirPages) {
    ASSERT_TRUE(qzwstation::installStationHelp(QZHELP_VIEWER, RSEDIT_SOURCE_ROOT));
    securityOff();
    CorrelationDef def;
    def.addDnode(new RuleSet());
    std::ostringstream out;
    def.store(out);
    qztest::writeFile(kFile, out.str(), 0644);
    start({kFile});
    FoundWidget graph;
    ASSERT_TRUE(op().find(kFile, {}, "graph", &graph, 60000));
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
    screenshotStep("menu");
    // The operator brings the editor back over the viewer.
    XRaiseWindow(op().display(), w.shell.window);
    XSync(op().display(), False);

    // The root's own dialog: OK, Cancel, Help.
    ASSERT_TRUE(clickNode("Node 0", 2));
    ASSERT_TRUE(qztest::eventually([&] { return shown("Ruleset"); }, 20000));
    std::vector<FoundWidget> row = op().findAll("Ruleset", {}, "ActionAreaRecPB");
    ASSERT_EQ(3u, row.size()) << qzwstation::describeShells(op().shells(), {});
    op().click(centreOf(row[2].widget));
    EXPECT_TRUE(qzwstation::windowShows(xvfb_.display(), "Help: Ruleset"))
        << qzwstation::describeShells(op().shells(), {});
    screenshotStep("dialog");

    EXPECT_FALSE(shown("Error")) << "no missing help file box";
}

}  // namespace
