// One root's navigation tree: a scrolled drawing area kept at least as large
// as the tree, laid out by the tree drawing and centred after every layout.
#include "classes/NavTree.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/NavTreeMgr.h"
#include "classes/TreeDrawing.h"
#include "classes/ViewNode.h"
#include "model/Helpers.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_NavTree";

// The framework's resource record; an all-zero one before the display shell
// has loaded it.
const EuiResources& treeResources() {
    static const EuiResources none{};
    DisplayShell* shell = _displayShellPtr;
    return shell != nullptr && shell->resources != nullptr ? *shell->resources : none;
}

Widget clipWindowOf(Widget scrolled) {
    Widget clip = nullptr;
    if (scrolled != nullptr) XtVaGetValues(scrolled, XmNclipWindow, &clip, nullptr);
    return clip;
}

// Attached to the form's top, a tree starts below its manager's title box.
int formTopOffset(ZrInterface* parent) {
    auto* manager = dynamic_cast<NavTreeMgr*>(parent);
    return manager != nullptr ? manager->titleBand() : 0;
}

}  // namespace

NavTree::NavTree(ZrInterface* parent, ViewNode* rootNode, Cursor cursor, const char*, int horizontalAnchor,
                 int verticalAnchor, WindowGeometry geometry, Background background, ColourCode colourCode,
                 unsigned char, int* status)
    : Reparent(parent, horizontalAnchor, verticalAnchor, geometry, background, colourCode) {
    kind_ = kindNavTree;
    root = rootNode;
    const EuiResources& res = treeResources();
    if (this->background.kind != 1) {
        Background colour{res.defaultColor, 1};
        setBackground(&colour);
    }
    this->cursor = cursor;

    Widget parentWidget = nullptr;
    Widget topWidget = nullptr;
    if (parent != nullptr && parent->kind() == kindNavTreeMgr)
        static_cast<NavTreeMgr*>(parent)->childAttachment(this, &parentWidget, &topWidget);
    else if (parent != nullptr)
        parentWidget = parent->workWidget();

    Pixel bg = XzrConvertColor(parentWidget, this->background.name);
    Arg args[16];
    Cardinal n = 0;
    if (topWidget != nullptr) {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET), ++n;
        XtSetArg(args[n], XmNtopWidget, topWidget), ++n;
    } else {
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNtopOffset, formTopOffset(parent)), ++n;
    }
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftOffset, 0), ++n;
    XtSetArg(args[n], XmNbottomOffset, 0), ++n;
    XtSetArg(args[n], XmNrightOffset, 0), ++n;
    XtSetArg(args[n], XmNvisualPolicy, XmCONSTANT), ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmAS_NEEDED), ++n;
    XtSetArg(args[n], XmNscrollingPolicy, XmAUTOMATIC), ++n;
    XtSetArg(args[n], XmNscrollBarPlacement, XmBOTTOM_RIGHT), ++n;
    XtSetArg(args[n], XmNbackground, bg), ++n;
    scrolledWindow_ = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("scrolledW"),
                                            xmScrolledWindowWidgetClass, parentWidget, args, n);
    setWidget(scrolledWindow_);

    Pixel areaBg = XzrConvertColor(scrolledWindow_, this->background.name);
    if (Widget clip = clipWindowOf(scrolledWindow_)) XtVaSetValues(clip, XmNbackground, areaBg, nullptr);
    n = 0;
    XtSetArg(args[n], XmNbackground, areaBg), ++n;
    drawingArea = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("drawingTree"),
                                        xmDrawingAreaWidgetClass, scrolledWindow_, args, n);
    XtAddCallback(drawingArea, XmNexposeCallback, drawLinksCallbackFunction, this);
    if (Widget clip = clipWindowOf(scrolledWindow_))
        XtAddEventHandler(clip, ButtonPressMask, False, clipWidgetMenuHandler, &selectedBox);
    XtAddEventHandler(drawingArea, ButtonPressMask, False, clipWidgetMenuHandler, &selectedBox);
    setWorkWidget(drawingArea);

    drawing = new TreeDrawing(root, 0, 10, res.treeSiblingSeparation, res.treeLevelSeparation,
                              static_cast<unsigned int>(res.treeMaxLevel), res.treeLineColor, treeLineSolid);
    selectedBox = nullptr;
    selectedNode = nullptr;

    *status = parent != nullptr ? parent->addChild(this) : fwDone;

    Widget horizontal = nullptr, vertical = nullptr;
    XtVaGetValues(scrolledWindow_, XmNhorizontalScrollBar, &horizontal, XmNverticalScrollBar, &vertical, nullptr);
    if (horizontal != nullptr) XtVaSetValues(horizontal, XmNtraversalOn, False, nullptr);
    if (vertical != nullptr) XtVaSetValues(vertical, XmNtraversalOn, False, nullptr);
}

NavTree::~NavTree() {
    Display* dpy = drawingArea != nullptr ? XtDisplay(drawingArea) : nullptr;
    delete drawing;
    drawing = nullptr;
    if (drawingArea != nullptr) {
        XtRemoveCallback(drawingArea, XmNexposeCallback, drawLinksCallbackFunction, this);
        if (Widget clip = clipWindowOf(scrolledWindow_))
            XtRemoveEventHandler(clip, ButtonPressMask, False, clipWidgetMenuHandler, &selectedBox);
        XtRemoveEventHandler(drawingArea, ButtonPressMask, False, clipWidgetMenuHandler, &selectedBox);
    }
    if (root != nullptr) root->forgetTreeBox();
    if (scrolledWindow_ != nullptr && !XzrIsBeingDestroyed(scrolledWindow_))
        wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", scrolledWindow_);
    scrolledWindow_ = nullptr;
    drawingArea = nullptr;
    if (dpy != nullptr) XSync(dpy, False);
}

int NavTree::drag(WindowPosition*) { return fwDone; }

// A tree window has no box to be dragged by and moves only inside its
// manager; the manager itself is what goes to a shell of its own.
int NavTree::detach(WindowPosition*) { return fwInvalid; }
int NavTree::attach(ZrInterface*, WindowGeometry) { return fwInvalid; }

int NavTree::acceptDrop(WindowPosition*, Window, ZrInterface*) { return fwRefused; }

int NavTree::kind() { return kindNavTree; }

void NavTree::setRoot(ViewNode* node) {
    root = node;
    layout();
}

void NavTree::layout() {
    if (root == nullptr || scrolledWindow_ == nullptr) return;
    Display* dpy = XtDisplay(scrolledWindow_);
    Dimension clipWidth = 0, clipHeight = 0;
    if (Widget clip = clipWindowOf(scrolledWindow_))
        XtVaGetValues(clip, XmNwidth, &clipWidth, XmNheight, &clipHeight, nullptr);
    int treeWidth = 0, treeHeight = 0;
    drawing->requiredSize(root, &treeWidth, &treeHeight);
    int height = treeHeight > clipHeight ? treeHeight : clipHeight;
    int width = treeWidth > clipWidth ? treeWidth : clipWidth;
    // Boxes past X's coordinates are not placed (TreeDrawing::layout).
    if (width > kLargestTreeCoordinate) width = kLargestTreeCoordinate;
    if (height > kLargestTreeCoordinate) height = kLargestTreeCoordinate;
    XtVaSetValues(drawingArea, XmNheight, static_cast<Dimension>(height), XmNwidth, static_cast<Dimension>(width),
                  nullptr);
    // Unmapped while its boxes move: a box moved in a hidden tree costs the
    // server no validation or exposure of its own, and the tree is validated
    // once when it is mapped again. A layout that moves no box leaves the
    // tree mapped: unmapping and mapping it would cost the server every box
    // of the tree on every open.
    drawing->layout(root, drawingArea, [&] {
        if (XtWindow(scrolledWindow_) != 0) XUnmapWindow(dpy, XtWindow(scrolledWindow_));
    });

    Widget horizontal = nullptr;
    XtVaGetValues(scrolledWindow_, XmNhorizontalScrollBar, &horizontal, nullptr);
    if (horizontal != nullptr) {
        int maximum = 0, sliderSize = 0;
        XtVaGetValues(horizontal, XmNmaximum, &maximum, XmNsliderSize, &sliderSize, nullptr);
        XmScrollBarSetValues(horizontal, (maximum - sliderSize) / 2, sliderSize, 0, 0, True);
    }

    DisplayShell* shell = _displayShellPtr;
    NavTreeMgr* mgr = shell != nullptr ? shell->navTreeMgr() : nullptr;
    if (mgr != nullptr && mgr->currentTree() == scrolledWindow_ && XtWindow(scrolledWindow_) != 0)
        XMapWindow(dpy, XtWindow(scrolledWindow_));
}

void NavTree::clear() {
    if (root == nullptr) return;
    // Off the screen while its boxes are hidden, as for a layout: a box
    // unmapped in a shown tree costs the server every other box of the tree,
    // so hiding them one by one cost it the square of the tree's size at
    // every open, where taking the tree away and back costs it the tree once.
    Window window = scrolledWindow_ != nullptr ? XtWindow(scrolledWindow_) : 0;
    XWindowAttributes shown{};
    const bool mapped = window != 0 && XGetWindowAttributes(XtDisplay(scrolledWindow_), window, &shown) != 0 &&
                        shown.map_state != IsUnmapped;
    if (mapped) XUnmapWindow(XtDisplay(scrolledWindow_), window);
    drawing->erase(root);
    if (mapped) XMapWindow(XtDisplay(scrolledWindow_), window);
}

void NavTree::drawLinks() {
    if (root != nullptr) drawing->redrawLinks();
}

void NavTree::setSize(Dimension width, Dimension height) {
    XtVaSetValues(scrolledWindow_, XmNwidth, width, XmNheight, height, nullptr);
}

void NavTree::setTopWidget(Widget w) {
    if (w != nullptr)
        XtVaSetValues(scrolledWindow_, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, w, XmNtopOffset, 0,
                      nullptr);
    else
        XtVaSetValues(scrolledWindow_, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, formTopOffset(parent_), nullptr);
}

void NavTree::forgetNode(ViewNode* node) {
    if (node != selectedNode) return;
    selectedNode = nullptr;
    selectedBox = nullptr;
}
