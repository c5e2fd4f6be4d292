// The geometry check: which screens of windows and which labels it passes
// and which faults it names, on tables of boxes and on small windows made
// here and in a program of their own read through the label probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "label_layouts.h"
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qztest.h"

namespace {

using qzgui::TopLevel;

// One row of the placement table. The faults are the full texts in the order the check must give
// them, and an empty list means the screen passes.
struct Case {
    const char* what;
    std::vector<TopLevel> windows;
    std::vector<std::string> faults;
};

TEST(PlacementFaults, OffScreenWindowsAndSharedCornersAreNamed) {
    // The map ends at 800x600, inside the screen, so rows that use it get a fault only from the
    // second window.
    const TopLevel map{"Map", 0, 0, 800, 600};
    // Edges are exclusive: a window at 0 that is 1024 wide ends on the limit and passes, while x 1
    // plus 1024 gives 1025 and is a fault. Likewise y 300 plus 500 gives 800, past 768. A corner
    // counts as shared whichever corners meet: A's bottom right (100,100) is B's top left, but
    // with B at (100,20) the edges touch and no corner agrees.
    const std::vector<Case> cases = {
        {"nothing on the screen", {}, {}},
        {"one window filling the screen exactly", {{"Full", 0, 0, 1024, 768}}, {}},
        {"a dialog centred over the map", {map, {"Dialog", 250, 200, 300, 200}}, {}},
        {"one pixel past the right edge",
         {{"Wide", 1, 0, 1024, 100}},
         {"\"Wide\" 1024x100+1+0 leaves the 1024x768 screen"}},
        {"the OK row under the bottom edge",
         {{"Tall", 100, 300, 400, 500}},
         {"\"Tall\" 400x500+100+300 leaves the 1024x768 screen"}},
        {"above the top edge", {{"Up", 10, -5, 100, 100}}, {"\"Up\" 100x100+10+-5 leaves the 1024x768 screen"}},
        {"two windows at the screen's corner",
         {map, {"Editor", 0, 0, 500, 400}},
         {"\"Map\" 800x600+0+0 and \"Editor\" 500x400+0+0 share a corner"}},
        {"one window's bottom right at another's top left",
         {{"A", 0, 0, 100, 100}, {"B", 100, 100, 50, 50}},
         {"\"A\" 100x100+0+0 and \"B\" 50x50+100+100 share a corner"}},
        {"side by side, edges touching but corners apart",
         {{"A", 0, 0, 100, 100}, {"B", 100, 20, 50, 50}},
         {}},
        {"both faults at once",
         {{"A", 0, 0, 100, 100}, {"B", 0, 0, 1100, 50}},
         {"\"B\" 1100x50+0+0 leaves the 1024x768 screen", "\"A\" 100x100+0+0 and \"B\" 1100x50+0+0 share a corner"}},
    };
    // The whole lists are compared, so an extra fault or a changed order fails too. The last row
    // fixes that order: off-screen windows come before shared corners.
    for (const Case& c : cases) EXPECT_EQ(qzgui::placementFaults(c.windows), c.faults) << c.what;
}

// The same 1200x900 window fits 1280x1024 but not the 1024x768 used when no size is given. Being
// too wide and too tall still makes one fault, not two.
TEST(PlacementFaults, TheScreenSizeIsTheOneGiven) {
    const std::vector<TopLevel> w = {{"Main", 0, 0, 1200, 900}};
    EXPECT_TRUE(qzgui::placementFaults(w, 1280, 1024).empty());
    EXPECT_EQ(qzgui::placementFaults(w).size(), 1u);
}

}  // namespace

// ---- labels -------------------------------------------------------------

namespace {

using qzgui::Box;
using qzgui::LabelBox;

// One row of the label table. The first box of a label is where its text is drawn, the second the
// area in which it can be seen.
struct LabelCase {
    const char* what;
    std::vector<LabelBox> labels;
    std::vector<std::string> faults;
};

TEST(LabelFaults, CutAndOverlappingTextIsNamed) {
    // Large enough to show the labels given it whole, so those rows can only yield overlaps.
    const Box dialog{0, 0, 400, 300};
    // The seen part is the drawn box cut by the visible one: text from 3 to 93 in a widget ending
    // at 40 keeps 37. Text starting at 200 when sight ends at 100 is reported with width 0, at its
    // own x. Labels that merely touch pass, as 10 plus 24 is 34, where the next begins. Overlap is
    // judged on seen parts: the text drawn from 0 to 66 would cover the neighbour at 40, but it is
    // seen only up to 30.
    const std::vector<LabelCase> cases = {
        {"no labels", {}, {}},
        {"a label wholly inside its widget", {{"D", "f.name", "Name:", {10, 10, 36, 13}, {5, 5, 60, 20}}}, {}},
        {"a text exactly as wide as what is seen", {{"D", "f.ok", "OK", {0, 0, 12, 13}, {0, 0, 12, 13}}}, {}},
        {"a button narrower than its text",
         {{"D", "f.apply", "Apply and Close", {3, 3, 90, 13}, {0, 0, 40, 20}}},
         {"\"D\" label f.apply \"Apply and Close\" 90x13+3+3 is cut to 37x13+3+3"}},
        {"a text cut at the bottom",
         {{"D", "f.note", "Note", {0, 10, 24, 13}, {0, 0, 100, 20}}},
         {"\"D\" label f.note \"Note\" 24x13+0+10 is cut to 24x10+0+10"}},
        {"a label out of sight altogether",
         {{"D", "f.gone", "Gone", {200, 0, 24, 13}, {0, 0, 100, 20}}},
         {"\"D\" label f.gone \"Gone\" 24x13+200+0 is cut to 0x13+200+0"}},
        {"two headings over each other",
         {{"D", "h.files", "Files List", {10, 10, 60, 13}, dialog},
          {"D", "h.reg", "Registration Files", {40, 12, 108, 13}, dialog}},
         {"\"D\" labels h.files \"Files List\" 60x13+10+10 and h.reg \"Registration Files\" 108x13+40+12 overlap"}},
        {"two labels edge to edge",
         {{"D", "a", "Left", {10, 10, 24, 13}, dialog}, {"D", "b", "Right", {34, 10, 30, 13}, dialog}},
         {}},
        {"the same place in two shells", {{"A", "a", "One", {10, 10, 18, 13}, dialog},
                                          {"B", "a", "One", {10, 10, 18, 13}, dialog}},
         {}},
        {"the hidden part of a cut text meets nothing",
         {{"D", "a", "Longer text", {0, 0, 66, 13}, {0, 0, 30, 20}}, {"D", "b", "Next", {40, 0, 24, 13}, {40, 0, 30, 20}}},
         {"\"D\" label a \"Longer text\" 66x13+0+0 is cut to 30x13+0+0"}},
    };
    for (const LabelCase& c : cases) EXPECT_EQ(qzgui::labelFaults(c.labels), c.faults) << c.what;
}

// Tabs and line ends separate fields and records in the probe's output, so the sample has both
// inside its strings, a backslash as well, and a negative coordinate.
TEST(LabelFaults, TheProbesLinesReadBackAsTheyWereSent) {
    const std::vector<LabelBox> labels = {{"Shell\twith tab", "a.b", "two\nlines \\ back", {1, -2, 3, 4}, {5, 6, 7, 8}},
                                          {"S", "c", "x", {0, 0, 6, 13}, {0, 0, 10, 10}}};
    const std::vector<LabelBox> back = qzgui::decodeLabels(qzgui::encodeLabels(labels));
    // Must stop the test here, since the lines below index both entries.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].shell, labels[0].shell);
    EXPECT_EQ(back[0].text, labels[0].text);
    EXPECT_EQ(back[0].drawn, labels[0].drawn);
    EXPECT_EQ(back[1].visible, labels[1].visible);
    // Lines with too few fields, an empty line and a box that is not four numbers are dropped
    // rather than read as labels.
    EXPECT_TRUE(qzgui::decodeLabels("short\tline\n\nnot\ta\tbox\tx y\t1 2 3 4\n").empty());
}

// The small windows of label_layouts.h, each with the faults it must give:
// the widget's path and the kind of fault.
struct Layout {
    // Also the argument to labellayouts::make and, after "labels-", the window title.
    const char* name;
    std::vector<std::pair<std::string, std::string>> faults;
};

// An overlap is one fault naming two widgets, so listing the path of one is enough. The scrolled
// layout expects none: text that scrolling can bring into view does not count as cut.
const std::vector<Layout> kLayouts = {
    {"fine", {}},
    {"narrow", {{"layout.apply", "is cut"}}},
    {"clipped", {{"layout.inner.heading", "is cut"}}},
    {"overlapping", {{"layout.files", "overlap"}}},
    {"scrolled", {}},
};

// The count catches faults nobody expected, and the loop then checks that the expected ones are
// there.
void expectFaults(const Layout& layout, const std::vector<std::string>& faults) {
    EXPECT_EQ(faults.size(), layout.faults.size()) << layout.name << ::testing::PrintToString(faults);
    for (const auto& [path, kind] : layout.faults)
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const std::string& f) {
            // The spaces around the path keep it from matching as part of a longer one.
            return f.find(" " + path + " ") != std::string::npos && f.find(kind) != std::string::npos;
        })) << layout.name << ": no \"" << kind << "\" for " << path << " in " << ::testing::PrintToString(faults);
}

// The second test needs a window manager on the screen, so the fixture asks for a managed one.
struct LabelLayouts : qzgui::GuiTest {
    qzgui::ScreenSetup screen() const override { return qzgui::ScreenSetup::managed(1024, 768); }
};

TEST_F(LabelLayouts, TheHarnessReadsItsOwnWindowsLabelsInTheirFonts) {
    for (const Layout& layout : kLayouts) {
        const std::string title = std::string("labels-") + layout.name;
        Widget shell = XtVaAppCreateShell(layout.name, "QzGuiTest", topLevelShellWidgetClass, display(), XmNtitle,
                                          title.c_str(), nullptr);
        ASSERT_TRUE(labellayouts::make(shell, layout.name)) << layout.name;
        ASSERT_TRUE(waitViewable(shell)) << layout.name;
        const std::vector<LabelBox> labels = qzgui::labelsUnder(shell);
        // Without this, a reader that found no labels would pass the layouts that expect no
        // faults.
        EXPECT_FALSE(labels.empty()) << layout.name;
        for (const LabelBox& l : labels) EXPECT_EQ(l.shell, title);
        expectFaults(layout, qzgui::labelFaults(labels));
        // Taken down before the next layout is made, so the windows do not pile up on the screen.
        XtDestroyWidget(shell);
        pumpPending();
    }
}

TEST_F(LabelLayouts, AnotherProgramsLabelsAreReadThroughTheProbeUnderTheWindowManager) {
    ASSERT_TRUE(qzgui::WindowManager::manages(server().display()));
    for (const Layout& layout : kLayouts) {
        const std::string title = std::string("labels-") + layout.name;
        std::vector<std::string> env = displayEnv();
        // These variables bring the probe into the peer; the last test leaves them out.
        for (const std::string& e : qzgui::labelProbeEnv()) env.push_back(e);
        const pid_t peer = qztest::startProgram({QZGUI_LABELS_PEER_PATH, layout.name}, env);
        ASSERT_GT(peer, 0);
        const std::vector<std::string> faults = qzgui::geometryFaultsOnceShown(display(), {title});
        // Taken while the peer still runs, and before the check, so a picture exists for a layout
        // that fails.
        screenshot(std::string("geometry-") + layout.name);
        expectFaults(layout, faults);
        qztest::stopProgram(peer);
        // The next window is looked at alone.
        EXPECT_TRUE(qztest::eventually(
            [&] {
                // Stopping the peer does not mean the server's window list has already changed, so
                // the list is asked again until the title is gone.
                for (const qzgui::TopLevel& w : qzgui::topLevelWindows(display()))
                    if (w.title == title) return false;
                return true;
            },
            20000));
    }
}

// The layout is the one without faults, so the single fault expected here can only come from
// labels that were not read.
TEST_F(LabelLayouts, AProgramWithoutTheProbeIsAFaultNotAPass) {
    const pid_t peer = qztest::startProgram({QZGUI_LABELS_PEER_PATH, "fine"}, displayEnv());
    ASSERT_GT(peer, 0);
    const std::vector<std::string> faults = qzgui::geometryFaultsOnceShown(display(), {"labels-fine"});
    qztest::stopProgram(peer);
    ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
    EXPECT_NE(faults[0].find("\"labels-fine\""), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("could not be read"), std::string::npos) << faults[0];
}

}  // namespace
