// The navigation tree manager: one tree window per root, one in front, the
// strip of root icons with its separator while there are two roots or more,
// the optional title box that carries the window's drag and drop, and an
// unmapped drawing area whose size is the space the trees get.
#include "classes/NavTreeMgr.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Xm.h>

#include <vector>

#include "classes/Catalog.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/NavTree.h"
#include "classes/Shell.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "classes/WindowDrag.h"
#include "model/Helpers.h"
#include "widgets/RootButtons.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_NavTreeMgr";

// Until the display shell has loaded its resources, callers read an all-zero record: colour names
// come back null, hence the null tests before each copyString of one.
const EuiResources& mgrResources() {
    static const EuiResources none{};
    DisplayShell* shell = _displayShellPtr;
    return shell != nullptr && shell->resources != nullptr ? *shell->resources : none;
}

const char* titleText() { return catalogMessage(1, 1, "Navigation Tree"); }
const char* treeName() { return catalogMessage(1, 2, "NavTree"); }

// The label of the title box: text split into lines, location 1.
void setBoxLabel(Widget box, const char* text) {
    if (box == nullptr) return;
    int count = 0;
    // The count comes back with the table and is needed twice, by the box's label and by the call
    // that frees the table.
    XmString* lines = XzrCreateStringLines(text, &count);
    XtVaSetValues(box, "label", lines, "labelNum", count, "labelLocation", 1, nullptr);
    XzrFreeStringTable(lines, count);
}

// The icon of the tree's own shell: three boxes in two levels and the
// lines that link them, 41 x 41 pixels.
constexpr int kIconSize = 41;
// Rows are padded to whole bytes: (41 + 7) / 8 = 6 bytes a row, so 48 bits of which the last 7
// stay unused, and 6 * 41 = 246 bytes in all.
constexpr int kIconStride = (kIconSize + 7) / 8;

// Draws the bitmap into a static buffer on the first call and hands out the same buffer
// afterwards, so the caller must not free it. The layout is the one XCreateBitmapFromData reads,
// with the lowest bit of each byte leftmost.
const char* navTreeIconBits() {
    static char bits[kIconStride * kIconSize] = {};
    static bool drawn = false;
    if (drawn) return bits;
    // Pixel (20, 12) lands in byte 12 * 6 + 20 / 8 = 74, at bit 20 % 8 = 4. There is no bounds
    // check, so coordinates must stay within 0 to 40.
    auto set = [](int x, int y) { bits[y * kIconStride + x / 8] |= static_cast<char>(1 << (x % 8)); };
    // Outlines a box whose width and height count the border itself: frame(14, 2, 13, 10) covers x
    // 14 to 26 and y 2 to 11, which puts its middle column at x = 20.
    auto frame = [&](int x0, int y0, int w, int h) {
        for (int x = x0; x < x0 + w; ++x) set(x, y0), set(x, y0 + h - 1);
        for (int y = y0; y < y0 + h; ++y) set(x0, y), set(x0 + w - 1, y);
    };
    frame(14, 2, 13, 10);   // the root
    frame(2, 28, 13, 10);   // two children
    frame(26, 28, 13, 10);
    // The stem starts right under the root box at y = 12 and meets the crossbar at y = 20. The
    // crossbar runs from x = 8 to x = 32, the middle columns of the two children, and the drops
    // end at y = 27, just above their tops.
    for (int y = 12; y < 20; ++y) set(20, y);
    for (int x = 8; x <= 32; ++x) set(x, 20);
    for (int y = 20; y < 28; ++y) set(8, y), set(32, y);
    drawn = true;
    return bits;
}

// The search starts at the parent, so a window is never its own answer. A null window, or one with
// no shell above it, gives null.
ZrInterface* nearestShell(ZrInterface* window) {
    for (ZrInterface* w = window != nullptr ? window->parent() : nullptr; w != nullptr; w = w->parent())
        if (w->kind() == kindShell) return w;
    return nullptr;
}

}  // namespace

// Builds from the outside in: form, title box, registration with the parent, root strip,
// separator, then the area that measures the space for the trees. A refusal along the way is
// reported through status and leaves the later widgets unmade, so the destructor and resizeTrees
// test for null.
NavTreeMgr::NavTreeMgr(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor,
                       int verticalAnchor, WindowGeometry geometry, Background background, ColourCode colourCode,
                       bool box, int* status)
    : Reparent(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode) {
    kind_ = kindNavTreeMgr;
    // Stays null when there is no title box; the destructor deletes it either way.
    clientRecord = nullptr;
    hasBox = box;
    roots_ = new ObjectLst;
    const EuiResources& res = mgrResources();
    // The replacement goes into the member, while the parameter of the same name keeps the
    // caller's value. That is why the colour conversions below read this->background.
    if (this->background.kind != 1) {
        Background colour{res.defaultColor, 1};
        setBackground(&colour);
    }

    Widget area = parent != nullptr ? parent->workWidget() : nullptr;
    const EdgeAttachment* a = attachments;
    Pixel bg = XzrConvertColor(area, this->background.name);
    // One array serves every widget here, with n reset to zero before each new list. The longest
    // list, the title box's, fills 13 of the 16 slots, so count them before adding more.
    Arg args[16];
    Cardinal n = 0;
    XtSetArg(args[n], XmNtopAttachment, a[edgeTop].attachment), ++n;
    XtSetArg(args[n], XmNtopPosition, a[edgeTop].position), ++n;
    XtSetArg(args[n], XmNleftAttachment, a[edgeLeft].attachment), ++n;
    XtSetArg(args[n], XmNleftPosition, a[edgeLeft].position), ++n;
    XtSetArg(args[n], XmNrightAttachment, a[edgeRight].attachment), ++n;
    XtSetArg(args[n], XmNrightPosition, a[edgeRight].position), ++n;
    XtSetArg(args[n], XmNbottomAttachment, a[edgeBottom].attachment), ++n;
    XtSetArg(args[n], XmNbottomPosition, a[edgeBottom].position), ++n;
    XtSetArg(args[n], XmNshadowThickness, 3), ++n;
    XtSetArg(args[n], XmNbackground, bg), ++n;
    form = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("navigationTreeMgr"),
                                 xmFormWidgetClass, area, args, n);
    setWidget(form);

    if (hasBox) {
        Pixel boxBg = XzrConvertColor(form, this->background.name);
        n = 0;
        XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNtopOffset, 0), ++n;
        // The bottom edge hangs from the form's top edge, and the negative offset pushes it
        // kTitleBand pixels down. The box thus keeps a fixed height however tall the form becomes.
        XtSetArg(args[n], XmNbottomAttachment, XmATTACH_OPPOSITE_FORM), ++n;
        XtSetArg(args[n], XmNbottomOffset, -kTitleBand), ++n;
        XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNleftOffset, 0), ++n;
        XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
        XtSetArg(args[n], XmNrightOffset, 0), ++n;
        XtSetArg(args[n], XmNbackground, boxBg), ++n;
        XtSetArg(args[n], const_cast<char*>("iconType"), 1), ++n;
        XtSetArg(args[n], const_cast<char*>("statusColor"), boxBg), ++n;
        XtSetArg(args[n], const_cast<char*>("iconColor"), boxBg), ++n;
        XtSetArg(args[n], const_cast<char*>("boxColor"), boxBg), ++n;
        boxWidget = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("boxNavTree"),
                                          xzrBoxWidgetClass, form, args, n);
        // Both callbacks share this record, so it has to outlive them; the destructor removes them
        // before deleting it.
        clientRecord = new ClientType{form, this, _displayShellPtr};
        XtAddCallback(boxWidget, "dropCallback", dropCallback, clientRecord);
        XtAddCallback(boxWidget, "dragCallback", dragCallback, clientRecord);
        if (res.navTreeIntegrated) setBoxLabel(boxWidget, titleText());
    }

    setWorkWidget(form);
    *status = parent != nullptr ? parent->addChild(this) : fwDone;
    // Built no further once refused: the creator deletes the half-made window.
    if (*status != fwDone) return;

    WindowGeometry stripGeometry{100, 12, 0};
    rootStrip = new ViewRoot(this, this->cursor, this->name, anchorLeft, anchorTop, stripGeometry, this->background,
                             this->colourCode, status);
    if (*status != fwDone) return;

    // The separator is created without being managed, because a single root shows neither strip
    // nor separator. addRoot manages it when a second root arrives and removeRoot unmanages it
    // when one is left.
    n = 0;
    XtSetArg(args[n], XmNbackground, bg), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNtopWidget, rootButtonForm(rootStrip)), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftOffset, 0), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightOffset, 0), ++n;
    XtSetArg(args[n], XmNseparatorType, XmSHADOW_ETCHED_IN), ++n;
    XtSetArg(args[n], XmNorientation, XmHORIZONTAL), ++n;
    XtSetArg(args[n], XmNheight, 1), ++n;
    separator = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>("separatorWidget"),
                               xmSeparatorWidgetClass, form, args, n);

    n = 0;
    XtSetArg(args[n], XmNbackground, bg), ++n;
    // The form still manages and sizes this area, but its window is never mapped. Only its width
    // and height matter: resizeTrees copies them to every tree.
    XtSetArg(args[n], XmNmappedWhenManaged, False), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNtopOffset, titleBand()), ++n;
    XtSetArg(args[n], XmNbottomOffset, 0), ++n;
    XtSetArg(args[n], XmNleftOffset, 0), ++n;
    XtSetArg(args[n], XmNrightOffset, 0), ++n;
    drawingTree = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("drawingTree"),
                                        xmDrawingAreaWidgetClass, form, args, n);
    XtAddCallback(drawingTree, XmNresizeCallback, resizeNavTreeCallbackFunction, this);
}

// Takes things down in order of dependence: child windows first, then callbacks and root records,
// then the form, and last the cursor and the record the callbacks used.
NavTreeMgr::~NavTreeMgr() {
    destroying = true;
    // Each child leaves the list as it goes.
    std::vector<ZrInterface*> owned;
    // The pointers are copied out first, since deleting a child changes the list the iterator
    // would be walking.
    ObjectLstIter it(children_);
    while (auto* child = static_cast<ZrInterface*>(it++)) owned.push_back(child);
    for (ZrInterface* child : owned) delete child;
    // removeChild turns away anything but a tree, so the strip's entry can still be here after its
    // deletion. Emptying the list drops that stale pointer.
    children_->clearList();
    rootStrip = nullptr;
    if (boxWidget != nullptr && clientRecord != nullptr) {
        XtRemoveCallback(boxWidget, "dropCallback", dropCallback, clientRecord);
        XtRemoveCallback(boxWidget, "dragCallback", dragCallback, clientRecord);
    }
    if (drawingTree != nullptr) XtRemoveCallback(drawingTree, XmNresizeCallback, resizeNavTreeCallbackFunction, this);
    // Only the records are deleted here. The trees they point to went with the children above, and
    // the root nodes are left alone.
    ObjectLstIter entries(roots_);
    while (auto* entry = static_cast<RootEntry*>(entries++)) delete entry;
    delete roots_;
    roots_ = nullptr;
    // The display shell may hold another manager by now, so its pointer is dropped only when it
    // names this one.
    if (_displayShellPtr != nullptr && _displayShellPtr->navTreeMgr() == this) _displayShellPtr->forgetNavTreeMgr();
    // The display has to be read while the form still exists; the sync and the cursor release
    // below need it after the form is gone.
    Display* dpy = form != nullptr ? XtDisplay(form) : nullptr;
    if (form != nullptr && !XzrIsBeingDestroyed(form)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", form);
    form = nullptr;
    if (dpy != nullptr) XSync(dpy, False);
    // Only the cursor made in addRoot is freed, not the one passed to the constructor.
    if (dpy != nullptr && ownCursor_ != 0) XFreeCursor(dpy, ownCursor_);
    delete clientRecord;
    clientRecord = nullptr;
}

int NavTreeMgr::drag(WindowPosition*) { return fwDone; }

// Moves the manager into a new shell placed at the given position, with the size taken from the
// resources. The position must not be null. The error from createShell is the result, and the
// manager stays where it is if that call fails.
int NavTreeMgr::detach(WindowPosition* where) {
    ZrInterface* current = nearestShell(this);
    auto* holder = dynamic_cast<Relative*>(current);
    // A shell whose only child is this manager is already a shell of its own, so nothing is
    // created and the call counts as done. With no shell above, holder is null and the move goes
    // ahead.
    if (holder != nullptr && holder->children() != nullptr && holder->children()->length() == 1) return fwDone;
    DisplayShell* display = _displayShellPtr;
    if (display == nullptr) return fwInvalid;
    const EuiResources& res = mgrResources();
    ShellGeometry geometry;
    geometry.x = where->x;
    geometry.y = where->y;
    geometry.width = res.navTreeShellWidth;
    geometry.height = res.navTreeShellHeight;
    char* title = copyString(titleText());
    char* iconName = copyString(treeName());
    Background colour{copyString(res.navTreeBoxColor != nullptr ? res.navTreeBoxColor : ""), 1};
    Display* dpy = XtDisplay(form);
    Pixmap icon = XCreateBitmapFromData(dpy, RootWindow(dpy, DefaultScreen(dpy)), navTreeIconBits(), kIconSize,
                                        kIconSize);
    int error = 0;
    Shell* shell = display->createShell(geometry, title, iconName, icon, false, false, false, false, &colour, &error);
    if (shell != nullptr && error == fwDone) {
        reparent(shell, WindowGeometry{100, 100, 100});
        shell->setVisible(true);
        shell->setIconicFlag(res.navTreeShellIconify != 0);
    }
    // The copies are released here on success and failure alike.
    deleteString(title);
    deleteString(iconName);
    deleteString(colour.name);
    // In a shell of its own the title says it already.
    if (hasBox && error == fwDone) setBoxLabel(boxWidget, "");
    return error;
}

int NavTreeMgr::attach(ZrInterface* target, WindowGeometry geometry) {
    // All four edges are let go and the form shrinks to 1 x 1 before the move, so that attachments
    // and size from the old parent do not weigh on the target's layout.
    XtVaSetValues(form, XmNx, 0, XmNy, 0, XmNwidth, 1, XmNheight, 1, XmNtopAttachment, XmATTACH_NONE,
                  XmNbottomAttachment, XmATTACH_NONE, XmNleftAttachment, XmATTACH_NONE, XmNrightAttachment,
                  XmATTACH_NONE, nullptr);
    reparent(target, geometry);
    // Puts back the title that detach blanked.
    if (hasBox) setBoxLabel(boxWidget, titleText());
    return fwDone;
}

int NavTreeMgr::acceptDrop(WindowPosition*, Window, ZrInterface*) { return fwRefused; }

// Lets in only trees and the root strip. A tree calls this from its own constructor, where kind()
// already answers for NavTree.
int NavTreeMgr::addChild(ZrInterface* child) {
    int k = child->kind();
    if (k != kindNavTree && k != kindViewRoot) return fwInvalid;
    return Relative::addChild(child);
}

int NavTreeMgr::kind() { return kindNavTreeMgr; }

// Maps or unmaps the X window directly and leaves the form managed, so its place and size in the
// parent's layout survive while it is hidden. Before the form is realized there is no window and
// the call does nothing.
void NavTreeMgr::setVisible(bool visible) {
    if (form == nullptr || XtWindow(form) == 0) return;
    if (visible)
        XMapWindow(XtDisplay(form), XtWindow(form));
    else
        XUnmapWindow(XtDisplay(form), XtWindow(form));
}

int NavTreeMgr::removeChild(ZrInterface* child) {
    if (child->kind() != kindNavTree) return fwInvalid;
    Relative::removeChild(child);
    return fwDone;
}

// Makes a tree for the root and, from the second root on, brings in the strip and separator. The
// tree that was in front stays in front; a new one takes that place only when it is the first.
void NavTreeMgr::addRoot(ViewNode* root) {
    const EuiResources& res = mgrResources();
    // One font cursor serves every tree the manager makes.
    if (ownCursor_ == 0 && form != nullptr) ownCursor_ = XCreateFontCursor(XtDisplay(form), res.dragCursorShape);
    if (ownCursor_ != 0) cursor = ownCursor_;
    // Hidden while the widgets are rearranged. Each way out below has to show the form again.
    setVisible(false);
    int status = 0;
    Background colour{copyString(res.navTreeColor != nullptr ? res.navTreeColor : ""), 1};
    ColourCode code{0, const_cast<char*>("gray")};
    // The tree starts with a null root, so nothing is laid out until setRoot below. It must also
    // be built before its entry is appended: childAttachment looks at the number of entries, and
    // the first tree has to find none to be attached to the form's top.
    auto* tree = new NavTree(this, nullptr, cursor, treeName(), res.navTreeHReference, res.navTreeVReference,
                             WindowGeometry{100, 100, 0}, colour, code, 0, &status);
    deleteString(colour.name);
    if (status != fwDone) {
        delete tree;
        setVisible(true);
        return;
    }
    // Read before the append, after which the list is never empty.
    const bool first = roots_->length() == 0;
    roots_->append(new RootEntry{tree, root});
    // The first tree is in front before its first layout, which maps only
    // the tree in front.
    if (first) currentTree_ = tree->widget();
    tree->setRoot(root);
    if (!first) {
        XtManageChild(separator);
        rootStrip->setVisible(true);
        // The measuring area and the trees now start at the separator's top edge. Both must be
        // moved before resizeTrees, which reads the area's new size.
        XtVaSetValues(drawingTree, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, separator, XmNtopOffset, 0,
                      nullptr);
        setTreesTopWidget(separator);
        resizeTrees();
        // The new tree was created managed and has to give way. With A in front and B added,
        // currentTree_ becomes B, then showTree(A) unmanages B, makes A current and manages it.
        // Calling showTree(A) with A still current would leave B managed as well.
        Widget previous = currentTree_;
        currentTree_ = tree->widget();
        showTree(previous);
        ObjectLstIter it(roots_);
        while (auto* entry = static_cast<RootEntry*>(it++))
            if (entry->tree->widget() == previous) refreshRootButtons(rootStrip, entry->root, 1);
    }
    setVisible(true);
}

// Removes the root's tree and its record, not the root node. Another tree comes forward if this
// one was in front, and the strip goes when a single root is left. An unknown root is ignored.
void NavTreeMgr::removeRoot(ViewNode* root) {
    RootEntry* e = nullptr;
    {
        ObjectLstIter it(roots_);
        while (auto* entry = static_cast<RootEntry*>(it++))
            if (entry->root == root) {
                e = entry;
                break;
            }
    }
    if (e == nullptr) return;
    // Noted now, because showTree changes currentTree_ and the tree is deleted before the strip is
    // refreshed.
    const bool wasInFront = e->tree->widget() == currentTree_;
    e->tree->clear();
    RootEntry* f = nullptr;
    // The replacement is the first other root in list order: with A, B and C, removing B from the
    // front brings up A.
    if (wasInFront && roots_->length() > 1) {
        ObjectLstIter it(roots_);
        while (auto* entry = static_cast<RootEntry*>(it++))
            if (entry->root != root) {
                f = entry;
                break;
            }
        // Has to run before the old tree is deleted, since showTree unmanages that tree's widget.
        if (f != nullptr) showTree(f->tree->widget());
    }
    // A tree in front that goes with nothing to replace it leaves none in front.
    if (wasInFront && f == nullptr) currentTree_ = nullptr;
    delete e->tree;
    // The record still points at the deleted tree here. resizeTrees walks the children and not the
    // records, so it does not follow that pointer.
    resizeTrees();
    roots_->remove(e);
    delete e;
    if (wasInFront && f != nullptr)
        refreshRootButtons(rootStrip, f->root, 1);
    else
        rootStrip->refresh(true);
    // Tests for exactly one: the strip and separator are put away on the step from two roots to
    // one, and going from one to none has nothing left to undo.
    if (roots_->length() == 1) {
        XtUnmanageChild(separator);
        rootStrip->setVisible(false);
        XtVaSetValues(drawingTree, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, titleBand(), nullptr);
        setTreesTopWidget(nullptr);
        resizeTrees();
    }
}

// Climbs to the topmost ancestor and looks that up among the roots, so any node of a tree will do.
// A null node, or one whose top is not a registered root, gives null, and the methods below then
// do nothing.
NavTree* NavTreeMgr::treeOf(ViewNode* node) {
    if (node == nullptr) return nullptr;
    Node* top = node;
    while (top->parent() != nullptr) top = top->parent();
    ObjectLstIter it(roots_);
    while (auto* entry = static_cast<RootEntry*>(it++))
        if (static_cast<Node*>(entry->root) == top) return entry->tree;
    return nullptr;
}

void NavTreeMgr::layoutTreeOf(ViewNode* node) {
    if (NavTree* tree = treeOf(node)) tree->layout();
}

void NavTreeMgr::clearTreeOf(ViewNode* node) {
    if (NavTree* tree = treeOf(node)) tree->clear();
}

// The node must still be linked to its parents, or treeOf cannot find its tree. The selection is
// dropped first, then the boxes of the whole tree are hidden, not just this node's.
void NavTreeMgr::forgetNode(ViewNode* node) {
    if (NavTree* tree = treeOf(node)) {
        tree->forgetNode(node);
        tree->clear();
    }
}

// Gives each tree the measured size and lays it out again, including those not in front, so a tree
// brought forward later already fits.
void NavTreeMgr::resizeTrees() {
    if (drawingTree == nullptr) return;
    Dimension width = 0, height = 0;
    XtVaGetValues(drawingTree, XmNwidth, &width, XmNheight, &height, nullptr);
    ObjectLstIter it(children_);
    while (auto* child = static_cast<ZrInterface*>(it++)) {
        // The root strip is among the children too, and the cast below is valid only for trees.
        if (child->kind() != kindNavTree) continue;
        auto* tree = static_cast<NavTree*>(child);
        tree->setSize(width, height);
        tree->layout();
    }
}

// Unmanages the old tree before managing the new one, so the two do not share the space. A null
// widget changes nothing, which is why removeRoot clears currentTree_ itself when no tree is left.
void NavTreeMgr::showTree(Widget tree) {
    if (tree == nullptr) return;
    if (currentTree_ != nullptr) XtUnmanageChild(currentTree_);
    currentTree_ = tree;
    XtManageChild(tree);
}

// Tells a child under construction where to attach. A null top widget means the form's top, as for
// the first tree; once a root is recorded, the separator is given even if it is not managed yet.
// Both results are always written.
void NavTreeMgr::childAttachment(ZrInterface* child, Widget* parentWidget, Widget* topWidget) {
    int k = child != nullptr ? child->kind() : -1;
    if (k == kindNavTree || k == kindViewRoot) {
        *parentWidget = form;
        *topWidget = roots_->length() != 0 ? separator : nullptr;
    } else {
        *parentWidget = nullptr;
        *topWidget = nullptr;
    }
}

// A null widget sends the trees back to the form's top, below the title band.
void NavTreeMgr::setTreesTopWidget(Widget w) {
    ObjectLstIter it(children_);
    while (auto* child = static_cast<ZrInterface*>(it++))
        if (child->kind() == kindNavTree) static_cast<NavTree*>(child)->setTopWidget(w);
}

// Runs when the measuring area changes size. The form is unmapped meanwhile, so the trees are not
// seen changing one by one.
void resizeNavTreeCallbackFunction(Widget, XtPointer clientData, XtPointer) {
    auto* mgr = static_cast<NavTreeMgr*>(clientData);
    mgr->setVisible(false);
    mgr->resizeTrees();
    mgr->setVisible(true);
}

void drawLinksCallbackFunction(Widget, XtPointer clientData, XtPointer) {
    if (auto* tree = static_cast<NavTree*>(clientData)) tree->drawLinks();
}

// The client data is the address of the tree's selectedBox, not its value, so each press sees the
// selection of that moment. With nothing selected, or after forgetNode has cleared it, no menu
// appears.
void clipWidgetMenuHandler(Widget, XtPointer clientData, XEvent* event, Boolean*) {
    auto* selected = static_cast<Widget*>(clientData);
    if (selected == nullptr || *selected == nullptr || event->type != ButtonPress) return;
    Widget menu = nullptr;
    XtVaGetValues(*selected, "boxMenu", &menu, nullptr);
    if (menu == nullptr) return;
    unsigned int whichButton = 0;
    XtVaGetValues(menu, XmNwhichButton, &whichButton, nullptr);
    // Only the button the menu is set to answer posts it: if that is button 3, a press of button 1
    // ends here.
    if (whichButton != event->xbutton.button) return;
    // Positioned from the press before it is managed, so that it comes up at the pointer.
    XmMenuPosition(menu, &event->xbutton);
    XtManageChild(menu);
}
