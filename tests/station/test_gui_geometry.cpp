// Every GUI program's windows on the installed station as "make run" brings
// it up (Xvfb at 1024x768, the window manager), opened as the administrator
// opens them from the map program's menus by XTest: each window wholly on
// the screen, no two sharing a corner, every label's text whole and apart
// from the others, read from inside the programs through the label probe.
// A screenshot per window is kept.
#include <gtest/gtest.h>
// After the test framework, whose names the X headers' macros would take.
#include <X11/Xlib.h>
#include <stdlib.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "operator_desk.h"
#include "qzguitest.h"
#include "qzguitest_geometry.h"
#include "qztest.h"

namespace {

using namespace installed;
using qzwstation::menuEntryName;
using qzwstation::menuItemName;

class GuiGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        // The screen the windows must fit.
        setenv("QZ_RUN_SCREEN", "1024x768x24", 1);
        // The station's programs, and the programs they start, carry the probe.
        for (const std::string& e : qzgui::labelProbeEnv()) {
            const size_t eq = e.find('=');
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
    }
    void TearDown() override {
        if (HasFailure()) desk_.shot("seen");
        desk_.letGo();
        stopStation();
        unsetenv("LD_PRELOAD");
        unsetenv("QZ_RUN_SCREEN");
    }
    OperatorDesk desk_{"GuiGeometry"};
};

// A fault as the same whichever window of a pair is named first (the
// stacking order, which names them, changes as windows open).
std::string sameWhicheverFirst(const std::string& fault) {
    std::vector<std::string> quoted;
    for (size_t at = fault.find('"'); at != std::string::npos;) {
        const size_t end = fault.find('"', at + 1);
        if (end == std::string::npos) break;
        quoted.push_back(fault.substr(at, end - at + 1));
        at = fault.find('"', end + 1);
    }
    if (fault.find(" share a corner") == std::string::npos || quoted.size() != 2) return fault;
    std::sort(quoted.begin(), quoted.end());
    return quoted[0] + " " + quoted[1] + " share a corner";
}

// The map program's frame raised, as the operator's click on it raises it,
// so that its menu bar is not under a window opened before.
void raiseMap(qzwstation::OperatorInput& hands) {
    for (const qzgui::TopLevel& w : qzgui::topLevelWindows(hands.display())) {
        if (w.title != kHome) continue;
        Window frame = w.client, root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        while (XQueryTree(hands.display(), frame, &root, &parent, &children, &n) && parent != root) {
            if (children) XFree(children);
            children = nullptr;
            frame = parent;
        }
        if (children) XFree(children);
        XRaiseWindow(hands.display(), frame);
        XSync(hands.display(), False);
    }
}

TEST_F(GuiGeometry, EveryProgramsWindowsFitTheScreenWithTheirLabelsWhole) {
    ASSERT_NO_FATAL_FAILURE(desk_.install());
    ASSERT_NO_FATAL_FAILURE(desk_.start());
    qzwstation::OperatorInput& hands = desk_.hands();
    std::vector<std::string> titles = {kHome};
    std::vector<std::string> faults, kinds;
    std::string labelsSeen;
    // The windows on the screen once those of the titles so far show, and
    // the labels each program reports, kept beside the screenshot.
    auto check = [&](const std::string& step) {
        for (const std::string& f : qzgui::geometryFaultsOnceShown(hands.display(), titles)) {
            const std::string kind = sameWhicheverFirst(f);
            if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) continue;
            kinds.push_back(kind);
            faults.push_back(f);
        }
        for (const qzgui::TopLevel& w : qzgui::topLevelWindows(hands.display())) {
            std::vector<qzgui::LabelBox> labels;
            if (qzgui::labelsOf(hands.display(), w.client, &labels))
                labelsSeen += "== " + step + ": " + w.title + "\n" + qzgui::encodeLabels(labels);
        }
        desk_.shot(step);
    };
    auto labelled = [&](const std::string& title) {
        for (const qzgui::TopLevel& w : qzgui::topLevelWindows(hands.display())) {
            std::vector<qzgui::LabelBox> labels;
            if (w.title == title && qzgui::labelsOf(hands.display(), w.client, &labels) && !labels.empty())
                return true;
        }
        return false;
    };
    auto open = [&](const char* entry, const char* item, const std::string& title) {
        raiseMap(hands);
        ASSERT_TRUE(hands.chooseMenu(kHome, {menuEntryName(entry), menuItemName(item)})) << item;
        ASSERT_TRUE(desk_.shown(title)) << qztest::readFile(kMapLog);
        titles.push_back(title);
    };
    auto dialog = [&](const std::string& title) {
        ASSERT_TRUE(desk_.shown(title)) << title;
        titles.push_back(title);
    };
    check("map");
    EXPECT_TRUE(labelled(kHome)) << "no labels read from the map program";

    const std::string admin = "QZ Security Administration";
    ASSERT_NO_FATAL_FAILURE(open("Administer", "Security...", admin));
    check("security");
    ASSERT_TRUE(hands.clickWidget(admin, {}, "addUserButton"));
    ASSERT_NO_FATAL_FAILURE(dialog("Add User"));
    check("security-add-user");

    const std::string ruleSet = kRoot + "/conf/rulesets/Default.rs";
    ASSERT_NO_FATAL_FAILURE(open("Tools", "Ruleset Editor...", ruleSet));
    ASSERT_NO_FATAL_FAILURE(dialog("Templates"));
    check("ruleset-editor");
    hands.click(desk_.nodeAt(ruleSet, "Node 0"));
    ASSERT_TRUE(desk_.chooseIn(ruleSet, "New", "Forward"));
    ASSERT_NO_FATAL_FAILURE(dialog("Forward"));
    check("ruleset-forward");

    ASSERT_NO_FATAL_FAILURE(open("Events", "Event Filters...", "Filter Editor"));
    check("filter-editor");
    ASSERT_TRUE(hands.clickWidget("Filter Editor", {}, "AddSimpleButton"));
    ASSERT_NO_FATAL_FAILURE(dialog("Simple Filter Editor"));
    check("filter-simple");

    ASSERT_NO_FATAL_FAILURE(open("Tools", "Kohort Editor...", "Kohort Editor"));
    check("kohort-editor");
    ASSERT_TRUE(hands.clickWidget("Kohort Editor", {}, "Add..."));
    ASSERT_NO_FATAL_FAILURE(dialog("Add Kohort"));
    check("kohort-add");

    // The help viewer, from the dialog's Help button: a window of a title
    // not shown before (the page's).
    std::vector<std::string> before;
    for (const qzgui::TopLevel& w : qzgui::topLevelWindows(hands.display())) before.push_back(w.title);
    ASSERT_TRUE(hands.clickWidget("Add Kohort", {"action_form"}, "Help"));
    std::string viewer;
    ASSERT_TRUE(qztest::eventually(
        [&] {
            for (const qzgui::TopLevel& w : qzgui::topLevelWindows(hands.display()))
                if (std::find(before.begin(), before.end(), w.title) == before.end()) viewer = w.title;
            return !viewer.empty();
        },
        30000));
    titles.push_back(viewer);
    check("help-viewer");

    for (const char* title : {"QZ Security Administration", "Filter Editor", "Kohort Editor"})
        EXPECT_TRUE(labelled(title)) << "no labels read from " << title;
    qztest::writeFile(qzgui::artifactDir() + "/GuiGeometry-labels.txt", labelsSeen);
    EXPECT_EQ(faults, std::vector<std::string>{});
}

}  // namespace
