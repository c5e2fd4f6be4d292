// What the operator draws is what the editor keeps, with the installed
// editor driven by X input alone: a two-input node fed only through its
// second input saves, says it saved, and opens again with that line; the
// graph's own Ctrl+button-2 gestures, which would make nodes and lines with
// no rule behind them, make nothing.
#include "graph_hands.h"
#include "require.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "Graph.h"
#include "corrdef.h"
#include "corrdnode.h"
#include "corrstore.h"
#include "joindnodes.h"
#include "rulesetdnode.h"
#include "trapdnodes.h"

namespace {

using namespace rseditstation;
using qzwstation::centreOf;
using qzwstation::FoundWidget;

const char kTraps[] =
    "VERSION 1\nCATEGORY 0 \"Faults\"\nENTERPRISE \"acme labs\" {1.3.6.1.4.1.4242}\n"
    "linkDown {1.3.6.1.4.1.4242} 2 0 0 a 3 0\n";

// The window manager `make run` starts beside the station's Xvfb, with its
// configuration: the editor's windows are placed and framed as an operator
// sees them.
const char kWindowManager[] = "/usr/bin/openbox";

class Drawing : public GraphHands {
protected:
    explicit Drawing(const char* file = "/usr/QZ/conf/rulesets/drawn.rs") : GraphHands(file) {}

    void SetUp() override {
        GraphHands::SetUp();
        if (HasFatalFailure()) return;
        QZTEST_REQUIRE(access(kWindowManager, X_OK) == 0, "openbox", "tools/setup-deps.sh installs it");
        wm_ = qztest::startProgram({kWindowManager, "--sm-disable", "--config-file",
                                    std::string(RSEDIT_SOURCE_ROOT) + "/tools/openbox/rc.xml"},
                                   env());
        ASSERT_GT(wm_, 0);
        // Managing the screen once it names its check window on the root.
        Display* dpy = op().display();
        const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
        ASSERT_TRUE(qztest::eventually(
            [&] {
                Atom type = None;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                const bool has = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type,
                                                    &format, &items, &after, &data) == Success &&
                                 items == 1;
                if (data) XFree(data);
                return has;
            },
            30000))
            << "openbox does not manage the screen";
        managed_ = true;
    }
    void TearDown() override {
        GraphHands::TearDown();
        if (wm_ > 0) qztest::stopProgram(wm_, 15, 5000);
    }

    // What the window's status line says now.
    std::string status() {
        FoundWidget line;
        std::string text;
        if (op().find(file_, {}, "status", &line, 5000)) op().readText(line, &text);
        return text;
    }
    // File, Save, then the status line's word that it saved.
    ::testing::AssertionResult saveAndSeeSaid() {
        ::testing::AssertionResult r = choose(file_, "File", "Save");
        if (!r) return r;
        std::string said;
        if (!qztest::eventually(
                [&] {
                    said = status();
                    return said.rfind("Saved " + file_ + " at ", 0) == 0;
                },
                30000))
            return ::testing::AssertionFailure() << "the status line says '" << said << "'";
        return ::testing::AssertionSuccess();
    }
    // The lines of the editor's trace log holding that text. The graph's
    // lines are no widgets the probe reports; the editor's trace says what
    // it drew and what it refused.
    static size_t logged(const std::string& text) {
        const std::string log = qztest::readFile(kLog);
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    // The trap node under the root, its pair fed by it through the pair's
    // second input only, a forward under the pair. Names of the three.
    void drawSecondInputOnly(std::string* trap, std::string* pair, std::string* forward) {
        GraphView g = view();
        ASSERT_TRUE(g.newUnder("Node 0", "Trap Settings", "Trap Settings", trap));
        ASSERT_TRUE(g.pickTrap(1, 1));
        ASSERT_TRUE(g.press("Trap Settings"));
        const std::vector<std::string> before = nodeNames();
        ASSERT_TRUE(clickNode(*trap));
        ASSERT_TRUE(choose(file_, "New", "Pass on Match"));
        ASSERT_TRUE(qztest::eventually([&] { return shown("Multiple Input Node"); }, 20000));
        ASSERT_TRUE(g.answerInput(2));
        ASSERT_TRUE(qztest::eventually([&] { return shown("Pass on Match"); }, 20000));
        *pair = newNode(before);
        ASSERT_FALSE(pair->empty());
        ASSERT_TRUE(op().typeInto("Pass on Match", {}, "event1attr_text", "Origin"));
        ASSERT_TRUE(op().typeInto("Pass on Match", {}, "event2attr_text", "Origin"));
        FoundWidget add;
        ASSERT_TRUE(op().find("Pass on Match", {}, "addPB", &add));
        // The pair goes into the list; the editor takes the clicks in
        // order, so OK after it stores the pair (the file shows it).
        op().click(centreOf(add.widget));
        ASSERT_TRUE(g.press("Pass on Match"));
        ASSERT_TRUE(g.newUnder(*pair, "Forward", "Forward", forward));
        ASSERT_TRUE(g.press("Forward"));
    }

    pid_t wm_ = -1;
};

// A rule set file as the engine writes it again, its tags numbered from 1:
// two files of one rule set read the same whatever numbers they carried.
std::string canonical(const std::string& text) {
    CorrelationDef def;
    std::istringstream in(text);
    if (def.load(in) != 0) return "not read: " + text;
    DnodeTag::resetCounter();
    std::ostringstream out;
    def.store(out);
    return out.str();
}

// The file holds what was drawn: the trap node's one link is the pair's
// second input, the pair has its forward. why: what was found otherwise.
bool holdsSecondInputOnly(const std::string& file, std::string* why) {
    CorrelationDef def;
    if (def.load(file.c_str()) != 0 || def.getRuleSet() == nullptr) {
        *why = "no rule set read";
        return false;
    }
    Dnode* trap = def.getRuleSet()->children()();
    if (trap == nullptr || trap->asTrapIDDnode() == nullptr || trap->childCount() != 1) {
        *why = "no trap node with one child under the root";
        return false;
    }
    Dnode* part = trap->children()();
    AttrJoinDnode* join = part->baseSlotDnode()->asAttrJoinDnode();
    if (part->slotNum() != 2 || join == nullptr) {
        *why = "the trap node feeds no pair's second input";
        return false;
    }
    *why = "the pair holds " + std::to_string(join->pairCount()) + " pairs and " +
           std::to_string(join->childCount()) + " children";
    return join->pairCount() == 1 && join->childCount() == 1 && join->children()()->asForwardCorrDnode();
}

TEST_F(Drawing, ANodeFedOnlyThroughItsSecondInputIsSavedAndOpensAgainWithItsLine) {
    ASSERT_NO_FATAL_FAILURE(startOnRootOnly(kTraps));
    std::string trap, pair, forward;
    ASSERT_NO_FATAL_FAILURE(drawSecondInputOnly(&trap, &pair, &forward));
    screenshotStep("second-input-drawn");

    ASSERT_TRUE(saveAndSeeSaid());
    // A save that says it saved puts up no box.
    EXPECT_FALSE(shown("Warning:"));
    std::string why;
    EXPECT_TRUE(holdsSecondInputOnly(file_, &why)) << why << "\n" << qztest::readFile(file_);
    const std::string saved = qztest::readFile(file_);
    screenshotStep("second-input-saved");
    ASSERT_TRUE(choose(file_, "File", "Exit"));
    EXPECT_EQ(0, ended());

    // Started again: the four nodes, and the line into the pair's second
    // input drawn; saved again, the same bytes.
    securityOff();
    start({file_}, {"AOTDEBUG=80"});
    FoundWidget graph;
    ASSERT_TRUE(op().find(file_, {}, "graph", &graph, 60000));
    ASSERT_TRUE(qztest::eventually([&] { return graphNodes().size() == 4; }, 20000)) << graphNodes().size();
    ASSERT_TRUE(paletteAside());
    EXPECT_TRUE(qztest::eventually([] { return logged("to SlotNum = 2") == 1; }, 20000)) << logged("to SlotNum = 2");
    EXPECT_FALSE(shown("Warning:"));
    screenshotStep("second-input-reopened");
    ASSERT_TRUE(saveAndSeeSaid());
    EXPECT_EQ(saved, qztest::readFile(file_));
    ASSERT_TRUE(choose(file_, "File", "Exit"));
    EXPECT_EQ(0, ended());
}

TEST_F(Drawing, TheGraphsOwnControlButtonTwoGesturesMakeNothing) {
    ASSERT_NO_FATAL_FAILURE(startOnRootOnly(kTraps, {"AOTDEBUG=80"}));
    GraphView g = view();
    std::string trap;
    ASSERT_TRUE(g.newUnder("Node 0", "Trap Settings", "Trap Settings", &trap));
    ASSERT_TRUE(g.pickTrap(1, 1));
    ASSERT_TRUE(g.press("Trap Settings"));
    ASSERT_TRUE(saveAndSeeSaid());
    const std::string before = qztest::readFile(file_);
    const size_t nodes = graphNodes().size();
    ASSERT_EQ(2u, nodes);

    qzwstation::Point root, child;
    ASSERT_TRUE(reveal("Node 0", &root));
    ASSERT_TRUE(reveal(trap, &child));
    FoundWidget clip;
    ASSERT_TRUE(op().find(file_, {"graphSW"}, "ClipWindow", &clip));
    const qzwstation::Point empty = {clip.widget.x + clip.widget.width - 60, clip.widget.y + clip.widget.height - 60};
    // A new node placed on empty space; a new line from the root to the
    // trap node and one from the trap node to the root.
    op().drag(empty, {empty.x - 20, empty.y - 20}, 2, {XK_Control_L});
    op().drag(root, child, 2, {XK_Control_L});
    op().drag(child, root, 2, {XK_Control_L});
    screenshotStep("gestures");
    // The editor takes its input in order: once the save that follows is
    // said, the gestures before it were handled.
    ASSERT_TRUE(saveAndSeeSaid());
    EXPECT_EQ(nodes, graphNodes().size());
    // The node and the two lines were each offered to the editor, which
    // refused them (the graph then takes back what it made).
    EXPECT_EQ(1u, logged("Graph gesture refused, reason= " + std::to_string(XmCR_NEW_NODE)));
    EXPECT_EQ(2u, logged("Graph gesture refused, reason= " + std::to_string(XmCR_NEW_ARC)));
    for (const qzwstation::RemoteShell& s : op().shells()) {
        if (s.title != file_) continue;
        for (const qzwstation::RemoteWidget& w : s.widgets) EXPECT_NE("Node", w.name) << w.widgetClass;
    }
    EXPECT_EQ(canonical(before), canonical(qztest::readFile(file_)));
    // Nothing changed: Exit asks nothing.
    ASSERT_TRUE(choose(file_, "File", "Exit"));
    EXPECT_EQ(0, ended());
}

// Whether the screen is dark there (a line, an arrowhead or a label's
// text; the graph's ground is light grey).
bool darkAt(Display* dpy, int x, int y) {
    XImage* im = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    if (im == nullptr) return false;
    XColor c{};
    c.pixel = XGetPixel(im, 0, 0);
    XDestroyImage(im);
    XQueryColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
    return c.red < 0x6000 && c.green < 0x6000 && c.blue < 0x6000;
}

// A parent of four children, two of them two-input pairs fed through their
// first input: each line ends at its child's left side, where the child's
// input is, and no line runs through the gaps between the siblings of the
// column (it would read as a chain from one sibling to the next).
TEST_F(Drawing, LinesFromAParentOfManyChildrenEndAtEachChildsInput) {
    ASSERT_NO_FATAL_FAILURE(startOnRootOnly(kTraps));
    GraphView g = view();
    std::vector<std::string> children(4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        if (i % 2 == 0) {
            ASSERT_TRUE(g.newUnder("Node 0", "Forward", "Forward", &children[i]));
            ASSERT_TRUE(g.press("Forward"));
        } else {
            ASSERT_TRUE(g.newUnder("Node 0", "Pass on Match", "Pass on Match", &children[i]));
            ASSERT_TRUE(op().typeInto("Pass on Match", {}, "event1attr_text", "Origin"));
            ASSERT_TRUE(op().typeInto("Pass on Match", {}, "event2attr_text", "Origin"));
            FoundWidget add;
            ASSERT_TRUE(op().find("Pass on Match", {}, "addPB", &add));
            op().click(centreOf(add.widget));
            ASSERT_TRUE(g.press("Pass on Match"));
        }
    }
    ASSERT_TRUE(choose(file_, "Edit", "Refresh Layout"));
    FoundWidget clip;
    ASSERT_TRUE(op().find(file_, {"graphSW"}, "ClipWindow", &clip));
    // Laid out: the children in one column right of the root, all in view.
    std::vector<qzwstation::RemoteWidget> column;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            column.clear();
            for (const FoundWidget& n : graphNodes())
                if (n.widget.name != "Node 0") column.push_back(n.widget);
            if (column.size() != 4) return false;
            std::sort(column.begin(), column.end(), [](const auto& a, const auto& b) { return a.y < b.y; });
            for (const auto& w : column)
                if (w.x != column[0].x || w.y < clip.widget.y || w.y + w.height > clip.widget.y + clip.widget.height)
                    return false;
            return true;
        },
        20000))
        << column.size() << " children in a column in view";
    op().rest();
    screenshotStep("fan");
    // A line's label is drawn centred on its middle: half the gap between
    // the columns keeps "Input 1" (some 45 pixels wide) and the arrowhead
    // (10 long) apart.
    qzwstation::RemoteWidget root;
    for (const FoundWidget& n : graphNodes())
        if (n.widget.name == "Node 0") root = n.widget;
    ASSERT_GT(root.width, 0);
    EXPECT_GE((column[0].x - (root.x + root.width)) / 2, 45 / 2 + 10 + 4) << "the gap is " << column[0].x - root.x;
    Display* dpy = op().display();
    for (size_t i = 0; i < column.size(); ++i) {
        const auto& w = column[i];
        SCOPED_TRACE(w.name);
        // The line and its arrowhead just before the left side's middle
        // (a line 1 pixel wide, coming in at a slant).
        bool end = false;
        for (int dx = 1; dx <= 8 && !end; ++dx)
            for (int dy = -10; dy <= 10 && !end; ++dy) end = darkAt(dpy, w.x - dx, w.y + w.height / 2 + dy);
        EXPECT_TRUE(end) << "no line ends at the input of " << w.name;
        if (i + 1 == column.size()) continue;
        // The gap down to the next sibling, across the column's width.
        const int top = w.y + w.height + 2, bottom = column[i + 1].y - 2;
        int crossed = 0;
        for (int y = top; y < bottom; y += 2)
            for (int x = w.x + 4; x < w.x + w.width - 4; x += 4) crossed += darkAt(dpy, x, y);
        EXPECT_EQ(0, crossed) << "a line runs between " << w.name << " and " << column[i + 1].name;
    }
}

}  // namespace
