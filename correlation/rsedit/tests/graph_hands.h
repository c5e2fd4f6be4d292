// The operator's hands on the editor's graph: its nodes found by the widget
// tree, brought into the scrolled view before they are clicked, and the
// dialogs they open answered by their buttons.
#pragma once

#include "editor_station.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>

#include <sstream>
#include <string>
#include <vector>

namespace rseditstation {

class GraphHands : public Editor {
protected:
    explicit GraphHands(std::string file) : file_(std::move(file)) {}

    // The node widgets of the graph, named "Node n".
    std::vector<qzwstation::FoundWidget> graphNodes() {
        std::vector<qzwstation::FoundWidget> out;
        for (const qzwstation::RemoteShell& s : op().shells()) {
            if (s.title != file_) continue;
            for (const qzwstation::RemoteWidget& w : s.widgets)
                if (w.name.rfind("Node ", 0) == 0 && w.widgetClass == "XmPushButton" && w.width > 0)
                    out.push_back({s, w});
        }
        return out;
    }

    // The tree of the shell of that title as classes and names, one line
    // each, indented: from the shell's own widget down, not the whole
    // program the probe reports along with it.
    std::string tree(const std::string& title) {
        for (const qzwstation::RemoteShell& s : op().shells()) {
            if (s.title != title) continue;
            size_t from = 0;
            for (size_t i = 0; i < s.widgets.size(); ++i)
                if (s.widgets[i].window == s.window) {
                    from = i;
                    break;
                }
            const std::vector<uint32_t>& top = s.widgets[from].path;
            std::ostringstream out;
            for (size_t i = from; i < s.widgets.size(); ++i) {
                const qzwstation::RemoteWidget& w = s.widgets[i];
                if (w.path.size() < top.size() || !std::equal(top.begin(), top.end(), w.path.begin())) {
                    if (i == from) continue;
                    break;
                }
                out << std::string(2 * (w.path.size() - top.size()), ' ') << w.widgetClass << " " << w.name << "\n";
            }
            return out.str();
        }
        return "";
    }

    bool shown(const std::string& title) {
        for (const qzwstation::RemoteShell& s : op().shells())
            if (s.title == title) return true;
        return false;
    }

    // Presses the dialog's OK, or its Cancel (the row's last but one, before
    // Help, whatever the dialog adds between), and waits for it to go.
    ::testing::AssertionResult press(const std::string& dialogTitle, bool cancel = false) {
        std::vector<qzwstation::FoundWidget> row = op().findAll(dialogTitle, {"button_form"}, "ActionAreaRecPB");
        if (row.size() < 3) return ::testing::AssertionFailure() << "no button row in " << dialogTitle;
        op().click(qzwstation::centreOf(row[cancel ? row.size() - 2 : 0].widget));
        if (!qztest::eventually([&] { return !shown(dialogTitle); }, 20000))
            return ::testing::AssertionFailure() << dialogTitle << " stays";
        return ::testing::AssertionSuccess();
    }

    // Scrolls the graph until the node lies inside the view and nothing
    // covers its middle, then gives that point. The graph grows down as
    // nodes join the root, and the root moves along with it out of the
    // scrolled window's view: a click at the widget's middle then lands on
    // whatever lies there (the window's edge, another shell), and the
    // selection the click was to make stays as it was.
    ::testing::AssertionResult reveal(const std::string& node, qzwstation::Point* at) {
        std::string why = "no node " + node;
        bool seen = qztest::eventually(
            [&] {
                qzwstation::FoundWidget clip, bar;
                if (!op().find(file_, {"graphSW"}, "ClipWindow", &clip, 2000) ||
                    !op().find(file_, {"graphSW"}, "VertScrollBar", &bar, 2000))
                    return false;
                for (const qzwstation::FoundWidget& n : graphNodes()) {
                    if (n.widget.name != node) continue;
                    const qzwstation::RemoteWidget& w = n.widget;
                    const int top = std::max(w.y, clip.widget.y), bottom = std::min(w.y + w.height,
                                                                                    clip.widget.y + clip.widget.height);
                    if (bottom - top < 20) {
                        // A page of scrolling: the trough's end toward the node.
                        const qzwstation::RemoteWidget& b = bar.widget;
                        const int end = b.width + 4;
                        op().click({b.x + b.width / 2, w.y < clip.widget.y ? b.y + end : b.y + b.height - end});
                        why = node + " out of view";
                        return false;
                    }
                    *at = {w.x + w.width / 2, (top + bottom) / 2};
                    op().moveTo(*at);
                    if (windowUnderPointer() != w.window) {
                        why = node + " covered";
                        return false;
                    }
                    return true;
                }
                return false;
            },
            20000);
        return seen ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << why;
    }

    ::testing::AssertionResult clickNode(const std::string& node, int times = 1) {
        qzwstation::Point at;
        ::testing::AssertionResult r = reveal(node, &at);
        if (!r) return r;
        op().click(at, 1, times);
        // A hand takes its time before the next click on the graph: two
        // quick presses there are a double click.
        usleep(700000);
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult dragTemplate(const std::string& name) {
        qzwstation::FoundWidget t, clip;
        if (!op().find("Templates", {}, name, &t)) return ::testing::AssertionFailure() << "no template " << name;
        if (!op().find(file_, {"graphSW"}, "ClipWindow", &clip)) return ::testing::AssertionFailure() << "no view";
        // The view's right side, where the laid-out column of nodes is not.
        op().drag(qzwstation::centreOf(t.widget), {clip.widget.x + clip.widget.width - 80, clip.widget.y + 80}, 2, {});
        return ::testing::AssertionSuccess();
    }

    // The node that was not in the graph before.
    std::string newNode(const std::vector<std::string>& before) {
        std::string found;
        qztest::eventually(
            [&] {
                for (const qzwstation::FoundWidget& n : graphNodes())
                    if (std::find(before.begin(), before.end(), n.widget.name) == before.end()) found = n.widget.name;
                return !found.empty();
            },
            20000);
        return found;
    }

    std::vector<std::string> nodeNames() {
        std::vector<std::string> out;
        for (const qzwstation::FoundWidget& n : graphNodes()) out.push_back(n.widget.name);
        return out;
    }

    // The deepest window under the pointer, as the server delivers a press.
    Window windowUnderPointer() {
        Display* dpy = op().display();
        Window w = DefaultRootWindow(dpy), root = 0, child = 0;
        int rx, ry, wx, wy;
        unsigned mask;
        while (XQueryPointer(dpy, w, &root, &child, &rx, &ry, &wx, &wy, &mask) && child != None) w = child;
        return w;
    }

    void screenshotStep(const std::string& step) {
        qzgui::screenshotDisplay(xvfb_.display(),
                                 qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + "-" + step + ".png");
    }

    const std::string file_;
};

}  // namespace rseditstation
