// The placement check: which screens of windows it passes and which faults
// it names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzguitest_geometry.h"

namespace {

using qzgui::TopLevel;

struct Case {
    const char* what;
    std::vector<TopLevel> windows;
    std::vector<std::string> faults;
};

TEST(PlacementFaults, OffScreenWindowsAndSharedCornersAreNamed) {
    const TopLevel map{"Map", 0, 0, 800, 600};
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
    for (const Case& c : cases) EXPECT_EQ(qzgui::placementFaults(c.windows), c.faults) << c.what;
}

TEST(PlacementFaults, TheScreenSizeIsTheOneGiven) {
    const std::vector<TopLevel> w = {{"Main", 0, 0, 1200, 900}};
    EXPECT_TRUE(qzgui::placementFaults(w, 1280, 1024).empty());
    EXPECT_EQ(qzgui::placementFaults(w).size(), 1u);
}

}  // namespace
