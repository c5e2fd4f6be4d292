// The root-node buttons above the navigation tree: the selected root pressed
// in the select colours, the others raised in the normal ones.
#include "widgets/RootButtons.h"

#include <Xm/Xm.h>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/ScrolledBox.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "model/Globals.h"
#include "model/Xbase.h"
#include "qzobjectlst.h"
#include "widgets/Qzmap.h"
#include "widgets/XzrUtil.h"

namespace {

// The select colour of the Motif colour set of a background.
Pixel selectColour(Display* dpy, Pixel background) {
    // All four are passed because XmGetColors fills in the whole colour set in one call; the
    // foreground and shadow colours are dropped.
    Pixel fg = 0, top = 0, bottom = 0, select = 0;
    Screen* screen = DefaultScreenOfDisplay(dpy);
    XmGetColors(screen, DefaultColormapOfScreen(screen), background, &fg, &top, &bottom, &select);
    return select;
}

// The first child of the map widget class wins. A button that is no composite, or a map class
// pointer that is still null, gives null before any child is looked at.
Widget firstMapChild(Widget button) {
    if (button == nullptr || !XtIsComposite(button) || QzmapWidgetClass == nullptr) return nullptr;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(button, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
        if (XtIsSubclass(children[i], QzmapWidgetClass)) return children[i];
    return nullptr;
}

Pixel mapBackground(Widget w) {
    XbaseResources* r = xbase != nullptr ? xbase->resources() : nullptr;
    // Pixel 0 counts as not set, so a resource of 0 falls back to grey66 just as missing resources
    // do.
    if (r != nullptr && r->mapBackground != 0) return r->mapBackground;
    return XzrConvertColor(w, "grey66");
}

}  // namespace

// Works in a fixed order: refresh first, so that new roots have entries and buttons to find, then
// the colours, then the layout over the finished set. A null selectedRoot matches no root, so each
// button reached is drawn raised.
void refreshRootButtons(ViewRoot* box, ViewNode* selectedRoot, int unmanage) {
    DisplayShell* shell = _displayShellPtr;
    if (box == nullptr || shell == nullptr || shell->navTreeMgr() == nullptr) return;
    // Counts the roots into numRootNodes and gives new roots their buttons.
    box->refresh(unmanage != 0);
    const char* buttonColour = shell->resources != nullptr ? shell->resources->defaultColor : nullptr;
    if (shell->rootNodes != nullptr) {
        ObjectLstIter roots(shell->rootNodes);
        while (auto* root = static_cast<ViewNode*>(roots++)) {
            IconEntry* entry = nullptr;
            // A root without an entry ends the colouring, while one whose entry has no widget yet
            // is merely skipped. The layout below runs in both cases.
            if (box->findNodeEntry(root, &entry) != 0 || entry == nullptr) break;
            Widget button = entry->widget;
            if (button == nullptr) continue;
            Display* dpy = XtDisplay(button);
            Pixel mapPixel = mapBackground(button);
            Pixel buttonPixel = XzrConvertColor(button, buttonColour != nullptr ? buttonColour : "grey");
            Widget mapChild = firstMapChild(button);
            // Button and map child each get the select colour of their own background, so the two
            // stay distinct when pressed. Without a map child only the button changes.
            if (root == selectedRoot) {
                XtVaSetValues(button, "pushButton", 1, XmNbackground, selectColour(dpy, buttonPixel), nullptr);
                if (mapChild != nullptr) XtVaSetValues(mapChild, XmNbackground, selectColour(dpy, mapPixel), nullptr);
            } else {
                XtVaSetValues(button, "pushButton", 2, XmNbackground, buttonPixel, nullptr);
                if (mapChild != nullptr) XtVaSetValues(mapChild, XmNbackground, mapPixel, nullptr);
            }
        }
    }
    box->layoutRoots();
}

Widget rootButtonForm(ViewRoot* box) { return box != nullptr ? box->scrolledWindow : nullptr; }
