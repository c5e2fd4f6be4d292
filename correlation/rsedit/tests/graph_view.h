// The operator's hands on the ruleset editor's graph, wherever the editor
// runs (its own test display, or the station's from the map's menu): its
// nodes found by the widget tree, brought into the scrolled view before they
// are clicked, the dialogs they open answered by their buttons, and lines
// drawn between two nodes.
#pragma once

#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros would take.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "qztest.h"
#include "server_clock.h"
#include "station/operator_input.h"

namespace rseditstation {

class GraphView {
public:
    // file: the rule set's path, the editor window's title.
    GraphView(qzwstation::OperatorInput& hands, std::string file) : hands_(hands), file_(std::move(file)) {}

    // The node widgets of the graph, named "Node n".
    std::vector<qzwstation::FoundWidget> nodes() {
        std::vector<qzwstation::FoundWidget> out;
        for (const qzwstation::RemoteShell& s : hands_.shells()) {
            if (s.title != file_) continue;
            for (const qzwstation::RemoteWidget& w : s.widgets)
                if (w.name.rfind("Node ", 0) == 0 && w.widgetClass == "XmPushButton" && w.width > 0)
                    out.push_back({s, w});
        }
        return out;
    }

    std::vector<std::string> nodeNames() {
        std::vector<std::string> out;
        for (const qzwstation::FoundWidget& n : nodes()) out.push_back(n.widget.name);
        return out;
    }

    // The tree of the shell of that title as classes and names, one line
    // each, indented: from the shell's own widget down, not the whole
    // program the probe reports along with it.
    std::string tree(const std::string& title) {
        for (const qzwstation::RemoteShell& s : hands_.shells()) {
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

    // The editor has taken in every input given so far: the probe's
    // question reaches it after them, and it answers only once it has
    // handled what came before.
    void takenIn() {
        XSync(hands_.display(), False);
        hands_.shells();
    }

    bool shown(const std::string& title) {
        for (const qzwstation::RemoteShell& s : hands_.shells())
            if (s.title == title) return true;
        return false;
    }

    // The menu bar's entry of the editor's window, then the item of its
    // pane.
    ::testing::AssertionResult choose(const std::string& entry, const std::string& item) {
        qzwstation::FoundWidget w;
        if (!hands_.find(file_, {"menu"}, entry, &w)) return ::testing::AssertionFailure() << "no menu " << entry;
        hands_.click(qzwstation::centreOf(w.widget));
        if (!hands_.find(file_, {}, item, &w)) return ::testing::AssertionFailure() << "no item " << item;
        hands_.click(qzwstation::centreOf(w.widget));
        return ::testing::AssertionSuccess();
    }

    // Presses the dialog's OK, or its Cancel (the row's last but one, before
    // Help, whatever the dialog adds between), and waits for it to go.
    ::testing::AssertionResult press(const std::string& dialogTitle, bool cancel = false) {
        std::vector<qzwstation::FoundWidget> row = hands_.findAll(dialogTitle, {"button_form"}, "ActionAreaRecPB");
        if (row.size() < 2 || (cancel && row.size() < 3))
            return ::testing::AssertionFailure() << "no button row in " << dialogTitle;
        hands_.click(qzwstation::centreOf(row[cancel ? row.size() - 2 : 0].widget));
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
                if (!hands_.find(file_, {"graphSW"}, "ClipWindow", &clip, 2000) ||
                    !hands_.find(file_, {"graphSW"}, "VertScrollBar", &bar, 2000))
                    return false;
                for (const qzwstation::FoundWidget& n : nodes()) {
                    if (n.widget.name != node) continue;
                    const qzwstation::RemoteWidget& w = n.widget;
                    const int top = std::max(w.y, clip.widget.y), bottom = std::min(w.y + w.height,
                                                                                    clip.widget.y + clip.widget.height);
                    if (bottom - top < 20) {
                        // A page of scrolling: the trough's end toward the node.
                        const qzwstation::RemoteWidget& b = bar.widget;
                        const int end = b.width + 4;
                        hands_.click({b.x + b.width / 2, w.y < clip.widget.y ? b.y + end : b.y + b.height - end});
                        why = node + " out of view";
                        return false;
                    }
                    *at = {w.x + w.width / 2, (top + bottom) / 2};
                    hands_.moveTo(*at);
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
        hands_.click(at, 1, times);
        // A hand takes its time before the next click on the graph: two
        // quick presses there are a double click.
        if (!pastDoubleClick(hands_.display())) return ::testing::AssertionFailure() << "the server's clock stands";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult dragTemplate(const std::string& name) {
        qzwstation::FoundWidget t, clip;
        if (!hands_.find("Templates", {}, name, &t)) return ::testing::AssertionFailure() << "no template " << name;
        if (!hands_.find(file_, {"graphSW"}, "ClipWindow", &clip)) return ::testing::AssertionFailure() << "no view";
        // The view's right side, where the laid-out column of nodes is not.
        hands_.drag(qzwstation::centreOf(t.widget), {clip.widget.x + clip.widget.width - 80, clip.widget.y + 80}, 2,
                    {});
        return ::testing::AssertionSuccess();
    }

    // The node that was not in the graph before; empty when none came. A
    // new node's name is the count of nodes times its kind, plus one, and
    // may be one the graph has already: the name whose count grew.
    std::string newNode(const std::vector<std::string>& before) {
        std::string found;
        qztest::eventually(
            [&] {
                const std::vector<std::string> now = nodeNames();
                for (const std::string& n : now)
                    if (std::count(now.begin(), now.end(), n) > std::count(before.begin(), before.end(), n)) found = n;
                return !found.empty();
            },
            20000);
        return found;
    }

    // The node made from the New menu's item under the selected node; its
    // dialog (that title) is up. made: its name.
    ::testing::AssertionResult newUnder(const std::string& parent, const std::string& item, const std::string& title,
                                        std::string* made) {
        const std::vector<std::string> before = nodeNames();
        ::testing::AssertionResult r = clickNode(parent);
        if (!r) return r;
        if (!(r = choose("New", item))) return r;
        // A node of two inputs asks first which of them the parent feeds:
        // the first is chosen already.
        if (qztest::eventually([&] { return shown(title) || shown("Multiple Input Node"); }, 20000) &&
            shown("Multiple Input Node") && !(r = press("Multiple Input Node")))
            return r;
        if (!qztest::eventually([&] { return shown(title); }, 20000))
            return ::testing::AssertionFailure() << "no dialog " << title << " for " << item;
        *made = newNode(before);
        if (made->empty()) return ::testing::AssertionFailure() << "no new node for " << item;
        return ::testing::AssertionSuccess();
    }

    // Connect Two Nodes, then the two nodes in turn: a line from the first
    // down to the second. Into a node of two inputs the line goes to the
    // given one, asked for by the editor.
    ::testing::AssertionResult connect(const std::string& from, const std::string& to, int input = 0) {
        ::testing::AssertionResult r = choose("Edit", "Connect Two Nodes");
        if (!r || !(r = clickNode(from)) || !(r = clickNode(to))) return r;
        if (input == 0) return ::testing::AssertionSuccess();
        if (!qztest::eventually([&] { return shown("Multiple Input Node"); }, 20000))
            return ::testing::AssertionFailure() << "no question of the input into " << to;
        return answerInput(input);
    }
    // The question of a two-input node answered with that input (1 or 2).
    ::testing::AssertionResult answerInput(int input) {
        // The inputs' radio buttons are gadgets, which the probe sees as
        // parts of their box: one above the other.
        qzwstation::FoundWidget box;
        if (!hands_.find("Multiple Input Node", {}, "selectSlotBox", &box))
            return ::testing::AssertionFailure() << "no inputs in the question";
        hands_.click({box.widget.x + 20, box.widget.y + box.widget.height * (input == 1 ? 1 : 3) / 4});
        takenIn();
        return press("Multiple Input Node");
    }

    // In the Trap Settings dialog, the enterprise of that line of its list
    // (from 1), then the trap of that line of the enterprise's traps. The
    // trap list takes many: a click toggles a line, and so does the select
    // key where the keyboard's cursor is, which the arrows move.
    ::testing::AssertionResult pickTrap(int enterpriseLine, int trapLine) {
        const char* const title = "Trap Settings";
        qzwstation::FoundWidget enterprises, traps;
        if (!hands_.find(title, {}, "enterprise_sl", &enterprises) || !hands_.find(title, {}, "event_sl", &traps))
            return ::testing::AssertionFailure() << "no lists in " << title;
        // Each key and click taken in before the next: the enterprise's
        // traps fill the list as its line is chosen.
        hands_.click({enterprises.widget.x + 20, enterprises.widget.y + 8});
        takenIn();
        for (int i = 1; i < enterpriseLine; ++i) {
            hands_.key(XK_Down);
            takenIn();
        }
        // The first trap's line, clicked: chosen, and the cursor there;
        // the select key lets it go again.
        hands_.click({traps.widget.x + 20, traps.widget.y + 8});
        takenIn();
        hands_.key(XK_space);
        takenIn();
        for (int i = 1; i < trapLine; ++i) {
            hands_.key(XK_Down);
            takenIn();
        }
        hands_.key(XK_space);
        takenIn();
        return ::testing::AssertionSuccess();
    }

    // The deepest window under the pointer, as the server delivers a press.
    Window windowUnderPointer() {
        Display* dpy = hands_.display();
        Window w = DefaultRootWindow(dpy), root = 0, child = 0;
        int rx, ry, wx, wy;
        unsigned mask;
        while (XQueryPointer(dpy, w, &root, &child, &rx, &ry, &wx, &wy, &mask) && child != None) w = child;
        return w;
    }

    const std::string& file() const { return file_; }

private:
    qzwstation::OperatorInput& hands_;
    const std::string file_;
};

}  // namespace rseditstation
