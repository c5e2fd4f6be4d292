// The operator's hands on the editor's graph, in the editor's own test
// display: the graph's view (graph_view.h) of the fixture's rule set file.
#pragma once

#include "editor_station.h"
#include "graph_view.h"
#include "corrdef.h"
#include "rulesetdnode.h"

#include <sstream>
#include <string>
#include <vector>

namespace rseditstation {

class GraphHands : public Editor {
protected:
    explicit GraphHands(std::string file) : file_(std::move(file)) {}

    GraphView view() { return GraphView(op(), file_); }

    std::vector<qzwstation::FoundWidget> graphNodes() { return view().nodes(); }
    std::string tree(const std::string& title) { return view().tree(title); }
    bool shown(const std::string& title) { return view().shown(title); }
    ::testing::AssertionResult press(const std::string& dialogTitle, bool cancel = false) {
        return view().press(dialogTitle, cancel);
    }
    ::testing::AssertionResult reveal(const std::string& node, qzwstation::Point* at) { return view().reveal(node, at); }
    ::testing::AssertionResult clickNode(const std::string& node, int times = 1) {
        return view().clickNode(node, times);
    }
    ::testing::AssertionResult dragTemplate(const std::string& name) { return view().dragTemplate(name); }
    std::string newNode(const std::vector<std::string>& before) { return view().newNode(before); }
    std::vector<std::string> nodeNames() { return view().nodeNames(); }

    // The editor started, security off, on a rule set of its root alone,
    // beside a trap configuration naming the traps its trap settings offer;
    // env: more of the editor's environment.
    void startOnRootOnly(const std::string& trapConf, std::vector<std::string> env = {}) {
        securityOff();
        CorrelationDef def;
        def.addDnode(new RuleSet());
        std::ostringstream out;
        def.store(out);
        qztest::writeFile(file_, out.str(), 0644);
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/conf/C"));
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", trapConf, 0644);
        start({file_}, std::move(env));
        qzwstation::FoundWidget graph;
        ASSERT_TRUE(op().find(file_, {}, "graph", &graph, 60000));
        ASSERT_TRUE(paletteAside());
    }
    // The Templates palette out of the graph's way: moved aside on a bare
    // display; under a window manager, where it is placed beside the
    // editor, left where it was put (a hand's click finds what covers a
    // node, see GraphView::reveal).
    ::testing::AssertionResult paletteAside() {
        if (managed_ || screen_.windowManager) {
            qzwstation::FoundWidget palette;
            return op().find("Templates", {}, "form", &palette) ? ::testing::AssertionSuccess()
                                                                 : ::testing::AssertionFailure() << "no Templates";
        }
        return op().moveAside("Templates") ? ::testing::AssertionSuccess()
                                           : ::testing::AssertionFailure() << "Templates not moved aside";
    }

    void screenshotStep(const std::string& step) {
        qzgui::screenshotDisplay(xvfb_.display(),
                                 qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + "-" + step + ".png");
    }

    const std::string file_;
    // A window manager manages the test's display.
    bool managed_ = false;
};

}  // namespace rseditstation
