// Drop sites taken out of Motif's registry before a widget moves and entered
// again after it, so that each lands under the drop-site tree of its new shell.
#include "XzrDropSites.h"

#include <X11/IntrinsicP.h>
#include <X11/CompositeP.h>
#include <Xm/DragDrop.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace xzrdropsites {

// The drop-site children of `parent`, bottom first; empty when unknown.
std::vector<Widget> siteChildren(Widget parent) {
    std::vector<Widget> out;
    Widget up = nullptr;
    Widget* kids = nullptr;
    Cardinal n = 0;
    if (parent != nullptr && XmDropSiteQueryStackingOrder(parent, &up, &kids, &n) && kids != nullptr)
        out.assign(kids, kids + n);
    XtFree(reinterpret_cast<char*>(kids));
    return out;
}

Widget siteParent(Widget w) {
    Widget up = nullptr;
    Widget* kids = nullptr;
    Cardinal n = 0;
    if (!XmDropSiteQueryStackingOrder(w, &up, &kids, &n)) up = nullptr;
    XtFree(reinterpret_cast<char*>(kids));
    return up;
}

namespace {

// The settings of one drop site, all of them retrievable ones. The lists are
// copies: the registry's own go with the unregistration.
struct Site {
    Widget widget = nullptr;
    Pixmap animationMask = XmUNSPECIFIED_PIXMAP;
    Pixmap animationPixmap = XmUNSPECIFIED_PIXMAP;
    int animationPixmapDepth = 0;
    unsigned char animationStyle = XmDRAG_UNDER_HIGHLIGHT;
    XtCallbackProc dragProc = nullptr;
    XtCallbackProc dropProc = nullptr;
    unsigned char activity = XmDROP_SITE_ACTIVE;
    unsigned char operations = XmDROP_MOVE | XmDROP_COPY;
    unsigned char type = XmDROP_SITE_SIMPLE;
    std::vector<XRectangle> rectangles;
    bool ownRectangles = false;  // set by the user, not the widget's own area
    std::vector<Atom> targets;
};

void retrieve(Site& s) {
    XRectangle* rects = nullptr;
    Cardinal numRects = 0;
    Atom* targets = nullptr;
    Cardinal numTargets = 0;
    Arg args[13];
    Cardinal n = 0;
    XtSetArg(args[n], XmNanimationMask, &s.animationMask), ++n;
    XtSetArg(args[n], XmNanimationPixmap, &s.animationPixmap), ++n;
    XtSetArg(args[n], XmNanimationPixmapDepth, &s.animationPixmapDepth), ++n;
    XtSetArg(args[n], XmNanimationStyle, &s.animationStyle), ++n;
    XtSetArg(args[n], XmNdragProc, &s.dragProc), ++n;
    XtSetArg(args[n], XmNdropProc, &s.dropProc), ++n;
    XtSetArg(args[n], XmNdropSiteActivity, &s.activity), ++n;
    XtSetArg(args[n], XmNdropSiteOperations, &s.operations), ++n;
    XtSetArg(args[n], XmNdropSiteType, &s.type), ++n;
    XtSetArg(args[n], XmNimportTargets, &targets), ++n;
    XtSetArg(args[n], XmNnumImportTargets, &numTargets), ++n;
    XmDropSiteRetrieve(s.widget, args, n);
    if (targets != nullptr) s.targets.assign(targets, targets + numTargets);
    if (s.type == XmDROP_SITE_SIMPLE) {
        n = 0;
        XtSetArg(args[n], XmNdropRectangles, &rects), ++n;
        XtSetArg(args[n], XmNnumDropRectangles, &numRects), ++n;
        XmDropSiteRetrieve(s.widget, args, n);
        if (rects != nullptr) {
            s.rectangles.assign(rects, rects + numRects);
            XtFree(reinterpret_cast<char*>(rects));
        }
        // A site without rectangles of its own reports the widget's whole
        // area; entered again as rectangles it would keep the old size.
        s.ownRectangles = !(s.rectangles.size() == 1 && s.rectangles[0].x == 0 && s.rectangles[0].y == 0 &&
                            s.rectangles[0].width == s.widget->core.width &&
                            s.rectangles[0].height == s.widget->core.height);
    }
}

void registerSite(const Site& s) {
    Arg args[13];
    Cardinal n = 0;
    XtSetArg(args[n], XmNanimationMask, s.animationMask), ++n;
    XtSetArg(args[n], XmNanimationPixmap, s.animationPixmap), ++n;
    XtSetArg(args[n], XmNanimationPixmapDepth, s.animationPixmapDepth), ++n;
    XtSetArg(args[n], XmNanimationStyle, s.animationStyle), ++n;
    XtSetArg(args[n], XmNdragProc, s.dragProc), ++n;
    XtSetArg(args[n], XmNdropProc, s.dropProc), ++n;
    XtSetArg(args[n], XmNdropSiteActivity, s.activity), ++n;
    XtSetArg(args[n], XmNdropSiteOperations, s.operations), ++n;
    XtSetArg(args[n], XmNdropSiteType, s.type), ++n;
    XtSetArg(args[n], XmNimportTargets, const_cast<Atom*>(s.targets.data())), ++n;
    XtSetArg(args[n], XmNnumImportTargets, static_cast<Cardinal>(s.targets.size())), ++n;
    if (s.type == XmDROP_SITE_SIMPLE && s.ownRectangles) {
        XtSetArg(args[n], XmNdropRectangles, const_cast<XRectangle*>(s.rectangles.data())), ++n;
        XtSetArg(args[n], XmNnumDropRectangles, static_cast<Cardinal>(s.rectangles.size())), ++n;
    }
    XmDropSiteRegister(s.widget, args, n);
}

// The registered drop sites of the subtree, parents before their children.
// Popup children live in shells of their own, which the move leaves alone. A
// subtree never shown has no window and no site in the registry's tree yet
// (asking the registry about it would crash it): it is left as it is.
void collect(Widget w, std::vector<Widget>& out) {
    if (!XtIsRealized(w)) return;
    if (XmDropSiteRegistered(w)) out.push_back(w);
    if (!XtIsComposite(w)) return;
    auto* cw = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < cw->composite.num_children; ++i) collect(cw->composite.children[i], out);
}

// Puts the sites parents before children, siblings in the registry bottom
// first, and notes each site that lies right above a sibling of both trees
// (the only pairs whose order can be set again).
void orderByStacking(std::vector<Widget>& sites, std::vector<std::pair<Widget, Widget>>& above) {
    std::vector<Widget> ordered;
    std::vector<bool> done(sites.size(), false);
    auto indexOf = [&](Widget w) {
        auto it = std::find(sites.begin(), sites.end(), w);
        return it == sites.end() ? sites.size() : static_cast<size_t>(it - sites.begin());
    };
    // Depth first through the registry's own tree, from the sites whose
    // parent lies outside the subtree.
    std::vector<Widget> todo;
    auto visit = [&](auto& self, Widget w) -> void {
        size_t i = indexOf(w);
        if (i == sites.size() || done[i]) return;
        done[i] = true;
        ordered.push_back(w);
        Widget below = nullptr;
        for (Widget k : siteChildren(w)) {
            if (indexOf(k) == sites.size()) continue;
            if (below != nullptr && XtParent(below) == XtParent(k)) above.emplace_back(k, below);
            below = k;
            self(self, k);
        }
    };
    for (Widget w : sites) {
        Widget up = siteParent(w);
        if (up != nullptr && indexOf(up) != sites.size()) continue;
        std::vector<Widget> siblings = siteChildren(up);
        for (Widget s : siblings) visit(visit, s);
        visit(visit, w);
    }
    for (size_t i = 0; i < sites.size(); ++i)
        if (!done[i]) ordered.push_back(sites[i]);
    sites.swap(ordered);
}

}  // namespace

struct Moved {
    std::vector<Site> sites;                         // parents before children
    std::vector<std::pair<Widget, Widget>> above;  // (site, the sibling right below it), bottom up
};

Moved* takeOut(Widget widget) {
    std::vector<Widget> found;
    collect(widget, found);
    if (found.empty()) return nullptr;
    auto* moved = new Moved;
    orderByStacking(found, moved->above);
    moved->sites.resize(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        moved->sites[i].widget = found[i];
        retrieve(moved->sites[i]);
    }
    // Children first: a composite site leaves no children behind.
    for (size_t i = found.size(); i-- > 0;) XmDropSiteUnregister(found[i]);
    return moved;
}

void putBack(Moved* moved) {
    if (moved == nullptr) return;
    for (const Site& s : moved->sites) registerSite(s);
    // A registration lands anywhere in its siblings' stack; the old order
    // comes back bottom up.
    for (const auto& pair : moved->above) XmDropSiteConfigureStackingOrder(pair.first, pair.second, XmABOVE);
    delete moved;
}

}  // namespace xzrdropsites
