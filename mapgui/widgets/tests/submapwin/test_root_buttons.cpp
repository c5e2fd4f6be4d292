// The root-node buttons: the selected root pressed in the select colours,
// the others in the normal colours, after the box has refreshed its buttons.
#include "qzguitest.h"

#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <map>
#include <vector>

#include "StandInMap.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "qzguitest_fakes.h"
#include "qzobjectlst.h"
#include "widgets/RootButtons.h"

namespace {

class RootButtons : public qzgui::GuiTest {};

// Gives the pixel the screen really allocated. The exact database colour is dropped, because a
// widget's background holds the allocated pixel.
Pixel named(Display* d, const char* name) {
    XColor exact, screen;
    XAllocNamedColor(d, DefaultColormap(d, DefaultScreen(d)), name, &screen, &exact);
    return screen.pixel;
}

// Asks Motif for the select colour it derives from a background, so the expected pixel follows the
// same calculation and colormap as the toolkit instead of a fixed value.
Pixel selectOf(Display* d, Pixel p) {
    Pixel fg, top, bottom, select;
    Screen* s = DefaultScreenOfDisplay(d);
    XmGetColors(s, DefaultColormapOfScreen(s), p, &fg, &top, &bottom, &select);
    return select;
}

Pixel background(Widget w) {
    Pixel p = 0;
    XtVaGetValues(w, XmNbackground, &p, nullptr);
    return p;
}

TEST_F(RootButtons, OnlyTheSelectedRootIsPressed) {
    qzfake::clear();
    standin::installToolkit();
    int error = 0;
    auto* shell = new DisplayShell(&error);
    _displayShellPtr = shell;
    EuiResources resources{};
    resources.defaultColor = const_cast<char*>("SteelBlue");
    // The shell gets the address of a local here, so the pointer is set back to null before the
    // shell is deleted.
    shell->resources = &resources;
    // Only tested for null: the tree's manager is the framework's.
    shell->navTreeMgr_ = reinterpret_cast<NavTreeMgr*>(&resources);
    shell->rootNodes = new ObjectLst;

    Widget strip = XmCreateForm(topLevel(), const_cast<char*>("boxHouse"), nullptr, 0);
    XtManageChild(strip);
    std::vector<ViewNode*> roots;
    std::map<ViewNode*, IconEntry> entries;
    std::vector<Widget> maps;
    // Builds three roots, each with a form at left position 0, 33 or 66 of the strip's default
    // base of 100, and a map inside it whose colour is checked separately.
    for (int i = 0; i < 3; ++i) {
        auto* root = new ViewNode(nullptr, nullptr);
        roots.push_back(root);
        shell->rootNodes->append(root);
        Arg a[3];
        XtSetArg(a[0], XmNleftAttachment, XmATTACH_POSITION);
        XtSetArg(a[1], XmNleftPosition, i * 33);
        Widget button = XmCreateForm(strip, const_cast<char*>("rootButton"), a, 2);
        Arg m[2];
        XtSetArg(m[0], XmNwidth, 60);
        XtSetArg(m[1], XmNheight, 40);
        maps.push_back(XtCreateManagedWidget("map", standin::mapWidgetClass, button, m, 2));
        XtManageChild(button);
        entries[root] = IconEntry{button, root};
    }
    int refreshed = 0;
    qzfake::onCall<void, bool>("ViewRoot::refresh", [&](const void*, bool unmanage) {
        EXPECT_TRUE(unmanage);
        ++refreshed;
    });
    // Answers the box's lookup with 0 and the address of the entry, or 6 for a node that is not in
    // the map. Entries of a std::map do not move, so the address handed out stays valid.
    qzfake::onCall<int, ViewNode*, IconEntry**>("ViewScrolledBox::findNodeEntry",
                                                [&](const void*, ViewNode* n, IconEntry** out) {
                                                    auto it = entries.find(n);
                                                    if (it == entries.end()) return 6;
                                                    *out = &it->second;
                                                    return 0;
                                                });
    auto* box = new ViewRoot(nullptr, 0, "roots", 0, 0, WindowGeometry{}, Background{}, ColourCode{}, &error);
    XtRealizeWidget(topLevel());
    ASSERT_TRUE(waitViewable(strip));

    refreshRootButtons(box, roots[1], 1);
    pumpPending();
    Display* d = display();
    // The button's normal colour is the one put into the resources above, while the map's grey66
    // is set nowhere in this test.
    Pixel buttonColour = named(d, "SteelBlue");
    Pixel mapColour = named(d, "grey66");
    EXPECT_EQ(1, refreshed);
    EXPECT_EQ(1u, qzfake::callsTo("ViewRoot::layoutRoots").size());
    for (int i = 0; i < 3; ++i) {
        Widget button = entries[roots[i]].widget;
        if (i == 1) {
            EXPECT_EQ(selectOf(d, buttonColour), background(button));
            EXPECT_EQ(selectOf(d, mapColour), background(maps[i]));
        } else {
            EXPECT_EQ(buttonColour, background(button)) << i;
            EXPECT_EQ(mapColour, background(maps[i])) << i;
        }
    }
    // Guards the loop above: if both colours were the same pixel, it would pass whichever root was
    // pressed.
    EXPECT_NE(buttonColour, selectOf(d, buttonColour));
    screenshot();

    // Without a navigation tree nothing happens.
    qzfake::clear();
    // With the manager null, the call must return before it reaches any recorded function, so the
    // log has to stay empty.
    shell->navTreeMgr_ = nullptr;
    refreshRootButtons(box, roots[0], 1);
    EXPECT_TRUE(qzfake::calls().empty());
    EXPECT_EQ(nullptr, rootButtonForm(nullptr));

    // The box goes first, while the roots and the shell it was used with still exist. The shell's
    // list and resources are nulled before its own deletion, and the global is cleared last so
    // that no later test finds a freed shell.
    delete box;
    for (ViewNode* r : roots) delete r;
    delete shell->rootNodes;
    shell->rootNodes = nullptr;
    shell->resources = nullptr;
    delete shell;
    _displayShellPtr = nullptr;
    qzfake::clear();
}

}  // namespace
