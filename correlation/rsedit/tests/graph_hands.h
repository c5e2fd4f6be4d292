// The operator's hands on the editor's graph, in the editor's own test
// display: the graph's view (graph_view.h) of the fixture's rule set file.
#pragma once

#include "editor_station.h"
#include "graph_view.h"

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

    void screenshotStep(const std::string& step) {
        qzgui::screenshotDisplay(xvfb_.display(),
                                 qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + "-" + step + ".png");
    }

    const std::string file_;
};

}  // namespace rseditstation
