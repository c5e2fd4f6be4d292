/*
 * Keeps one map view showing one node of the navigation tree, with optional scrolled strips, a
 * control pane and a box menu around its drawing area. Requests to show another node set
 * currentNode_ first and then go through moveTo, which either attaches the node at once or asks
 * its submap to display itself and waits for displaySubmap. The strips, the title and the menu bar
 * follow currentNode_, so they are updated after it changes. linkAncestors ties a new node into
 * the tree before the tree is laid out. Dropping a view on another moves its node there, after
 * which the source falls back to a hidden ancestor or closes its window.
 */
#include "classes/ViewArea.h"

#include <Xm/Xm.h>

#include <cstdio>

#include "classes/Catalog.h"
#include "classes/Control.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/NavTreeMgr.h"
#include "classes/PtrList.h"
#include "classes/Shell.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "model/Helpers.h"
#include "model/Submap.h"
#include "qzobjectlst.h"
#include "widgets/MainWin.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrUtil.h"

namespace {

// The framework's resource record; an all-zero one before the display shell
// has loaded it.
const EuiResources& areaResources() {
    // Being static, the zero record outlives the call, so callers may hold the returned reference.
    // Its zero flags read as "no navigation tree" and "no tool palette".
    static const EuiResources none{};
    DisplayShell* shell = _displayShellPtr;
    return shell != nullptr && shell->resources != nullptr ? *shell->resources : none;
}

// Null when the resources switch the navigation tree off or no display shell exists; callers then
// skip the layout.
NavTreeMgr* treeManager() {
    if (!areaResources().navTreePresent || _displayShellPtr == nullptr) return nullptr;
    return _displayShellPtr->navTreeMgr();
}

void layoutTreeOf(ViewNode* node) {
    if (NavTreeMgr* manager = treeManager()) manager->layoutTreeOf(node);
}

ViewNode* parentOf(ViewNode* node) {
    // ViewNode is the only concrete node: every parent link names one.
    return node != nullptr ? static_cast<ViewNode*>(node->parent()) : nullptr;
}

// The kind is checked before the cast because a node's view is known here just as a ZrInterface. A
// node without a view, or in another kind of view, gives null.
ViewArea* viewAreaOf(ViewNode* node) {
    ZrInterface* view = node != nullptr ? node->view() : nullptr;
    return view != nullptr && view->kind() == kindViewArea ? static_cast<ViewArea*>(view) : nullptr;
}

void refreshChildrenOfView(ViewNode* node) {
    if (ViewArea* area = viewAreaOf(node)) area->refreshChildren(area->currentNode());
}

// The search starts at the window itself and climbs the parent links, so a shell passed in is its
// own answer.
Shell* enclosingShell(ZrInterface* window) {
    for (ZrInterface* w = window; w != nullptr; w = w->parent())
        if (w->kind() == kindShell) return static_cast<Shell*>(w);
    return nullptr;
}

}  // namespace

// A failing step leaves its code in *status and returns early. The object then exists half made,
// and the caller must read *status before using it; the destructor copes with whichever children
// were created.
ViewArea::ViewArea(ZrInterface* parent, ViewNode* node, LinkedWindowOptions opts, Cursor cursor, const char* name,
                   int horizontalAnchor, int verticalAnchor, WindowGeometry geometry, Background background,
                   ColourCode colourCode, int* status)
    : LinkedWindow(parent, opts, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                   kindViewArea, status) {
    kind_ = kindViewArea;
    // Cleared ahead of the first early return, because the destructor tests these three pointers
    // even when nothing was built.
    control = nullptr;
    viewStack = nullptr;
    viewChildren = nullptr;
    if (*status != 0) return;
    *status = parent->addChild(this);
    if (*status != 0) return;

    // Set before the strips are made, since the children strip is constructed with it. The
    // ancestors are linked before the layout so that the tree is placed with the node already
    // under its parent.
    currentNode_ = node;
    if (node != nullptr) {
        linkAncestors(node);
        layoutTreeOf(node);
    }

    const EuiResources& res = areaResources();
    Widget stackWidget = applicationWidget_;
    Widget childrenWidget = applicationWidget_;
    if (options.hasScrolled) {
        // The strips register themselves through addChild; the fields are set
        // here too so that a strip its parent refused is still deleted.
        viewStack = new ViewStack(this, cursor, name, anchorLeft, anchorTop, WindowGeometry{12, 88, 0}, background,
                                  colourCode, node, status);
        if (*status != 0) return;
        viewChildren = new ViewChildren(this, cursor, name, anchorRight, anchorBottom, WindowGeometry{100, 12, 0},
                                        background, colourCode, currentNode_, status);
        if (*status != 0) return;
        if (options.scrolledShown) {
            viewStack->setVisible(true);
            viewChildren->setVisible(true);
        }
        *status = layoutStrips();
        if (*status != 0) return;
        stackWidget = viewStack->workWidget();
        childrenWidget = viewChildren->workWidget();
    }

    // The pane gets the strips' work widgets as neighbours, or this view's own widget for both
    // when there are no strips. The pointer is stored before *status is tested, so a pane that
    // failed to build is still deleted with the view.
    if (options.hasControl) {
        ControlFlags flags{static_cast<unsigned char>(options.controlShown),
                           static_cast<unsigned char>(res.navTreePresent),
                           static_cast<unsigned char>(res.toolPalettePresent)};
        Control* pane = new Control(this, flags, stackWidget, childrenWidget, cursor, name, anchorLeft, anchorBottom,
                                    WindowGeometry{12, 12, 0}, background, colourCode, status);
        control = pane;
        if (*status != 0) return;
        if (options.controlShown) pane->setVisible(true);
    }

    // With no control pane on show, nothing stands to the left of the children strip, so its left
    // edge goes to the form at offset 0. The other three edges keep their attachments.
    if (options.hasScrolled && (!options.hasControl || !options.controlShown)) {
        EdgeAttachment a[4];
        viewChildren->getAttachments(a);
        *status = viewChildren->setAttachment(childrenWidget, edgeLeft, XmATTACH_FORM, a[edgeLeft].position, 0,
                                              nullptr);
        if (*status != 0) return;
    }

    // A node whose main window exists is attached at once. Otherwise its submap is asked to
    // display itself in this view, and the title already carries the node's name meanwhile.
    if (node != nullptr) {
        if (node->mainWin() != nullptr)
            node->attachToView(this);
        else if (node->submap() != nullptr)
            node->submap()->display(this);
        updateTitle();
    }

    // Known before the box menu is made: its items' sensitivity follows it.
    maximized = options.hasScrolled ? false : !options.hasControl;

    if (options.hasBox) {
        if (client != nullptr) client->window = this;
        if (options.hasBoxMenu) createBoxMenu();
    }
}

// The destroying flag makes removeChild answer fwDone for a held child whatever the base class
// says. Each pointer is cleared before its delete, so code running during the child's destruction
// cannot reach it through this view.
ViewArea::~ViewArea() {
    destroying = true;
    // A construction that failed half-way may have made one strip only: each
    // existing child goes, whichever the others.
    if (ZrInterface* pane = control) {
        control = nullptr;
        delete pane;
    }
    if (ViewStack* stack = viewStack) {
        viewStack = nullptr;
        delete stack;
    }
    if (ViewChildren* strip = viewChildren) {
        viewChildren = nullptr;
        delete strip;
    }
}

// Dragging and detaching are accepted without effect; the work of a move is done by acceptDrop on
// the target and attach on the source.
int ViewArea::drag(WindowPosition*) { return fwDone; }

int ViewArea::detach(WindowPosition*) { return fwDone; }

int ViewArea::kind() { return kindViewArea; }

// Visibility and stacking belong to the enclosing window, so both calls are passed to the parent
// and do nothing without one.
void ViewArea::setVisible(bool visible) {
    if (ZrInterface* p = parent()) p->setVisible(visible);
}

void ViewArea::raise() {
    if (ZrInterface* p = parent()) p->raise();
}

// Takes a stack strip, a children strip and a control pane, at most one of each: a second child of
// the same kind gets fwAlreadyHeld, another kind fwInvalid. The matching field is set before the
// base class records the child.
int ViewArea::addChild(ZrInterface* child) {
    int k = child->kind();
    if (k != kindViewStack && k != kindViewChildren && k != kindControl) return fwInvalid;
    ObjectLstIter it(children_);
    while (auto* other = static_cast<ZrInterface*>(it++))
        if (other->kind() == k) return fwAlreadyHeld;
    if (k == kindViewStack)
        viewStack = static_cast<ViewStack*>(child);
    else if (k == kindViewChildren)
        viewChildren = static_cast<ViewChildren*>(child);
    else
        control = child;
    return Relative::addChild(child);
}

// A child that is not in the list is refused before any field is touched. Fields go to null before
// the base class unlinks the child, so no later refresh uses a removed strip.
int ViewArea::removeChild(ZrInterface* child) {
    if (children_ == nullptr || !children_->isIn(child)) return fwNotInList;
    if (child == viewStack) viewStack = nullptr;
    if (child == viewChildren) viewChildren = nullptr;
    if (child == control) control = nullptr;
    int answer = Relative::removeChild(child);
    return destroying ? fwDone : answer;
}

// Needs both strips with their work widgets, otherwise fwInvalid. The first attachment that fails
// ends the method with its code, and the edges set before it stay changed.
int ViewArea::layoutStrips() {
    Widget stackWidget = viewStack != nullptr ? viewStack->workWidget() : nullptr;
    Widget childrenWidget = viewChildren != nullptr ? viewChildren->workWidget() : nullptr;
    if (stackWidget == nullptr || childrenWidget == nullptr) return fwInvalid;
    EdgeAttachment stack[4];
    EdgeAttachment strip[4];
    viewStack->getAttachments(stack);
    viewChildren->getAttachments(strip);
    int answer = viewStack->setAttachment(stackWidget, edgeBottom, XmATTACH_WIDGET, stack[edgeBottom].position,
                                          stack[edgeBottom].offset, childrenWidget);
    if (answer != 0) return answer;
    // The children strip hangs above the form's bottom by its height (a
    // negative top offset); the drawing ends where the strip begins.
    attachments[edgeBottom].offset = -strip[edgeTop].offset;
    // For example, a strip whose top offset is -60 gives the drawing a bottom offset of 60,
    // leaving exactly the strip's height free.
    answer = setAttachment(applicationWidget_, edgeBottom, XmATTACH_FORM, attachments[edgeBottom].position,
                           attachments[edgeBottom].offset, nullptr);
    if (answer != 0) return answer;
    answer = setAttachment(applicationWidget_, edgeLeft, XmATTACH_WIDGET, attachments[edgeLeft].position,
                           attachments[edgeLeft].offset, stackWidget);
    if (answer != 0) return answer;
    if (options.hasBox && boxWidget != nullptr)
        XtVaSetValues(boxWidget, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, stackWidget, nullptr);
    return fwDone;
}

// Builds a temporary list of item records, creates the popup from it and frees the list again. The
// view passes itself as client data, which is how the static callbacks find the object to act on.
void ViewArea::createBoxMenu() {
    struct Item {
        int number;
        const char* text;
        XtCallbackProc callback;
    };
    const Item items[] = {{12, "maximize", maximizeCallbackFunction}, {13, "minimize", minimizeCallbackFunction}};
    PtrList* list = ptrListCreate();
    if (list == nullptr) return;
    for (const Item& item : items) {
        auto* record = new XzrPopupItem;
        record->name = copyString(catalogMessage(1, item.number, item.text));
        record->callback = item.callback;
        record->clientData = this;
        ptrListAppend(list, record);
    }
    XzrBoxCreatePopupMenu(boxWidget, "MENU", list, XzrConvertColor(boxWidget, areaResources().defaultColor));
    // Menu entries are addressed by their label, so the same catalogue messages are looked up as
    // for the item names above; a different text would not name the entry.
    char* minimizeLabel = catalogMessage(1, 13, "minimize");
    char* maximizeLabel = catalogMessage(1, 12, "maximize");
    XzrSetMenuItemSensitive(boxWidget, &minimizeLabel, 1, False);
    // A view with neither strips nor control pane starts out maximized, so both entries are
    // insensitive there. With either of them, maximize stays available.
    if (maximized) XzrSetMenuItemSensitive(boxWidget, &maximizeLabel, 1, False);
    // Each record owns the copy of its name, so the name is released before the record, and the
    // list itself goes last.
    for (PtrListNode* n = list->first; n != nullptr; n = n->next) {
        auto* record = static_cast<XzrPopupItem*>(n->data);
        deleteString(record->name);
        delete record;
    }
    ptrListDestroy(list);
}

void ViewArea::hidePrevious(ViewNode* previous) {
    // A node that has meanwhile moved to another view is shown there: only
    // this view's own node is hidden.
    if (previous != nullptr && previous->view() == this) previous->setDisplayState(0);
}

// currentNode_ must already be the new node and not null; previous is the node shown before it.
void ViewArea::handOverMenuBar(ViewNode* previous) {
    currentNode_->attachToView(this);
    giveMenuBar(currentNode_->mainWin(), previous);
}

void ViewArea::giveMenuBar(Main_win* window, ViewNode* previous) {
    if (window == nullptr) return;
    if (previous != nullptr) {
        window->takeMenuBar(previous);
        return;
    }
    // Nothing to take the bar from: the first submap of this main window.
    window->createMenuBar();
    if (MainWindow* main = mainWindow()) main->installMenuBar();
}

// Expects the caller to have set currentNode_ to node already, and previous to hold the old value.
// After the call currentNode_ may be previous again, so callers must read the field afterwards
// rather than assume the move took place.
void ViewArea::moveTo(ViewNode* previous, ViewNode* node) {
    if (node->mainWin() != nullptr) {
        hidePrevious(previous);
        handOverMenuBar(previous);
        return;
    }
    // The submap window does not exist yet: the display shell brings the
    // move back through displaySubmap once it does, which hides the previous
    // node then. Until that the previous node stays on view: the display
    // shell may open the submap in a window of its own instead.
    currentNode_ = previous;
    // currentNode_ is put back before this call, so a displaySubmap that arrives during it finds
    // the right previous node and its own change is not overwritten on return.
    if (node->submap() != nullptr) node->submap()->display(this);
}

MainWindow* ViewArea::mainWindow() {
    ZrInterface* p = parent();
    return p != nullptr && p->kind() == kindMainWindow ? static_cast<MainWindow*>(p) : nullptr;
}

// Completes a move that moveTo had to postpone. The submap must have its view node by now,
// otherwise nothing changes. The node is linked before the layout and the strips are refreshed
// after currentNode_ is set, since they draw from it.
void ViewArea::displaySubmap(Submap* submap) {
    ViewNode* node = submap != nullptr ? submap->viewNode() : nullptr;
    if (node == nullptr) return;
    ViewNode* previous = currentNode_;
    hidePrevious(previous);
    linkAncestors(node);
    currentNode_ = node;
    layoutTreeOf(node);
    refreshBoxes();
    if (node->mainWin() != nullptr)
        handOverMenuBar(previous);
    else
        fputs("VA::displaySubmap called \n", stderr);
    updateTitle();
}

// A null node counts as done and leaves the view alone. The strips and title are updated after
// moveTo, so they show the previous node while a move is still pending.
int ViewArea::showNode(ViewNode* node) {
    if (node == nullptr) return fwDone;
    ViewNode* previous = currentNode_;
    currentNode_ = node;
    raise();
    moveTo(previous, node);
    refreshBoxes();
    updateTitle();
    return fwDone;
}

// Changes the display states directly instead of attaching the node or asking its submap for a
// window. Hiding comes before showing, so switching to the node already on view leaves it shown.
void ViewArea::switchTo(ViewNode* node) {
    if (node == nullptr) return;
    ViewNode* previous = currentNode_;
    hidePrevious(previous);
    currentNode_ = node;
    node->setDisplayState(1);
    refreshBoxes();
    updateTitle();
    giveMenuBar(node->mainWin(), previous);
}

void ViewArea::showNodeFrom(ViewNode* node, ViewScrolledBox* strip) {
    if (node == nullptr) return;
    ViewNode* previous = currentNode_;
    currentNode_ = node;
    // The strip in which the node was picked is left as it is and its counterpart is updated. This
    // happens before moveTo, while currentNode_ is still the picked node. With no strip given,
    // neither is touched.
    if (options.hasScrolled && strip != nullptr) {
        int k = strip->kind();
        if (k == kindViewChildren && viewStack != nullptr)
            viewStack->setBaseNode(node);
        else if (k == kindViewStack && viewChildren != nullptr)
            viewChildren->refresh();
    }
    moveTo(previous, node);
    updateTitle();
}

bool ViewArea::reparentNode(Submap* submap, ViewNode* newParent) {
    if (submap == nullptr || newParent == nullptr) return false;
    Submap* p = newParent->submap();
    ViewNode* node = submap->viewNode();
    if (node == nullptr) return false;
    ViewNode* oldParent = parentOf(node);
    // Refuses a move that would close a loop. With A above B above C, moving A under C climbs from
    // C to B and then to A, which is the node itself, so the answer is false and nothing has
    // changed.
    for (ViewNode* up = parentOf(newParent); up != nullptr; up = parentOf(up))
        if (up == node) return false;
    // A node that already has this parent needs no work and still answers true. Otherwise the
    // subtree's old boxes are destroyed before the link changes, and the layout afterwards places
    // it under the new parent.
    if (newParent != oldParent) {
        ViewNode::destroyTreeBoxes(node);
        // The loop above starts at newParent's own parent, so a node given as its own new parent
        // gets this far. It is not linked, just laid out again.
        if (newParent != node) node->linkUnder(newParent);
        // A new parent without a submap stands for no map, so the node is also registered as a
        // root.
        if (p == nullptr && _displayShellPtr != nullptr) _displayShellPtr->addRootNode(node);
        if (oldParent != nullptr && oldParent->displayState() == 1) refreshChildrenOfView(oldParent);
        refreshChildrenOfView(newParent);
        layoutTreeOf(node);
        refreshBoxes();
    }
    return true;
}

// Does nothing when already maximized or when there is neither a strip nor a shown control pane to
// give up its room. The drawing's left and bottom edges then go to the form with offset 0,
// covering the space of the hidden parts.
void ViewArea::maximize() {
    if (maximized || !(options.hasScrolled || (options.hasControl && options.controlShown))) return;
    if (options.hasScrolled) {
        if (viewStack != nullptr) viewStack->setVisible(false);
        if (viewChildren != nullptr) viewChildren->setVisible(false);
    }
    if (control != nullptr) static_cast<Control*>(control)->setManaged(false);
    XtVaSetValues(applicationWidget_, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 0, XmNbottomAttachment,
                  XmATTACH_FORM, XmNbottomOffset, 0, nullptr);
    maximized = true;
}

void ViewArea::minimize() {
    if (!maximized || !(options.hasScrolled || (options.hasControl && options.controlShown))) return;
    if (options.hasScrolled && viewStack != nullptr && viewChildren != nullptr) {
        viewStack->setVisible(true);
        viewChildren->setVisible(true);
        // The offsets are not named here, so the zeros set by maximize remain and the drawing
        // touches both strips.
        XtVaSetValues(applicationWidget_, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, viewStack->workWidget(),
                      XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, viewChildren->workWidget(), nullptr);
    } else {
        // Without strips there is no widget to attach to, so the room at the left and bottom comes
        // from the box sizes in the resources.
        const EuiResources& res = areaResources();
        XtVaSetValues(applicationWidget_, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset,
                      static_cast<int>(res.scrolledBoxBoxWidth), XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset,
                      static_cast<int>(res.scrolledBoxBoxHeight), nullptr);
    }
    if (control != nullptr) static_cast<Control*>(control)->setManaged(true);
    maximized = false;
}

// At most one of the two is sensitive, and neither when the view has no strips and no control.
// Either widget may be null.
void ViewArea::updateMaximizeButtons(Widget maximizeControl, Widget minimizeControl) {
    bool any = options.hasScrolled || options.hasControl;
    if (maximizeControl != nullptr) XtSetSensitive(maximizeControl, any && !maximized);
    if (minimizeControl != nullptr) XtSetSensitive(minimizeControl, any && maximized);
}

// The argument is ignored here and in refreshChildren: the stack is based on currentNode_, which
// must therefore be set before any refresh.
void ViewArea::refreshStack(ViewNode*) {
    if (options.hasScrolled && viewStack != nullptr) viewStack->setBaseNode(currentNode_);
}

void ViewArea::refreshChildren(ViewNode*) {
    if (options.hasScrolled && viewChildren != nullptr) viewChildren->refresh();
}

void ViewArea::refreshBoxes() {
    refreshStack(currentNode_);
    refreshChildren(currentNode_);
}

void ViewArea::climbTo(ViewNode* node) {
    if (viewStack != nullptr) viewStack->climbTo(node);
}

// The shell is looked for exactly two levels up, as the parent's parent; in any other arrangement
// the cursor stays as it is.
void ViewArea::setBusy(bool on, Cursor cursor) {
    ZrInterface* main = parent();
    ZrInterface* shell = main != nullptr ? main->parent() : nullptr;
    if (shell != nullptr && shell->kind() == kindShell) static_cast<Shell*>(shell)->setCursor(on, cursor);
}

// Gives the node its place in the tree. A current view node set in the display shell becomes its
// parent directly; otherwise the submap's parents are climbed until one has a node, and hidden
// nodes are made for those in between.
void ViewArea::linkAncestors(ViewNode* node) {
    if (node == nullptr) return;
    Submap* s = node->submap();
    ViewNode* anchor = nullptr;
    if (_displayShellPtr != nullptr) {
        anchor = _displayShellPtr->currentViewNode();
        // The shell's current node serves one link and is cleared, so the next node linked does
        // not land under it by accident.
        _displayShellPtr->setCurrentViewNode(nullptr);
    }
    // climbed: the node of the submap whose parent is looked at last.
    ViewNode* climbed = node;
    Submap* parentFound = nullptr;
    if (anchor != nullptr) {
        parentFound = s != nullptr ? s->parentSubmap() : nullptr;
    } else {
        // Take submaps A above B above C, with the node on C and a node on A alone. The first pass
        // makes one for B and links C's under it; the second finds A's node as anchor. Had A none
        // either, one would be made for it and the third pass would end at the top with
        // parentFound null.
        for (Submap* from = s; from != nullptr;) {
            parentFound = from->parentSubmap();
            if (parentFound == nullptr) break;
            if (parentFound->viewNode() != nullptr) {
                anchor = parentFound->viewNode();
                break;
            }
            auto* made = new ViewNode(nullptr, parentFound);
            made->setDisplayState(0);
            climbed->linkUnder(made);
            climbed = made;
            from = parentFound;
        }
    }
    if (anchor != nullptr && anchor != climbed) climbed->linkUnder(anchor);
    // parentFound is null when the climb reached a submap without a parent, or when the node has
    // no submap. The topmost node reached is then registered as a root, also when an anchor was
    // given.
    if (parentFound == nullptr && _displayShellPtr != nullptr) _displayShellPtr->addRootNode(climbed);
    // Refreshes the children strip for the nearest ancestor on show, where the new node may have
    // to appear, and stops there.
    for (ViewNode* up = parentOf(node); up != nullptr; up = parentOf(up)) {
        if (up->displayState() == 1) {
            refreshChildrenOfView(up);
            break;
        }
    }
}

void ViewArea::updateTitle() {
    if (currentNode_ == nullptr) return;
    if (Shell* shell = enclosingShell(parent())) shell->setTitle(currentNode_->iconDescription()->name);
}

// Called on the source after its node was dropped elsewhere; both arguments are ignored. The
// nearest ancestor with display state 0 takes the node's place. If there is none, the view has
// nothing left to show and its window is closed.
int ViewArea::attach(ZrInterface*, WindowGeometry) {
    ViewNode* given = currentNode_;
    ViewNode* hidden = parentOf(given);
    while (hidden != nullptr && hidden->displayState() != 0) hidden = parentOf(hidden);
    if (hidden != nullptr) {
        currentNode_ = hidden;
        moveTo(given, hidden);
        refreshBoxes();
        updateTitle();
        return fwDone;
    }
    if (given != nullptr && given->mainWin() != nullptr) given->mainWin()->destroyMenuBar();
    DisplayShell* shell = _displayShellPtr;
    if (shell == nullptr) return fwDone;
    ViewArea* other = shell->findOtherViewArea(this);
    ViewNode* top = given;
    while (parentOf(top) != nullptr) top = parentOf(top);
    // The tree's nodes are passed from this view to the other one before the deletion below,
    // starting at the topmost ancestor, so that they do not keep naming a view that is gone.
    if (top != nullptr) ViewNode::replaceView(top, this, other);
    // Deletes this view area with its main window and shell: nothing of it
    // may be touched afterwards.
    ZrInterface* main = parent();
    ZrInterface* holder = main != nullptr ? main->parent() : nullptr;
    // Without a holder above the main window nothing is deleted, and the answer is still fwDone.
    return holder != nullptr ? shell->deleteFrameworkWindow(holder) : fwDone;
}

// Answers fwNotInList for a null source, a kind that carries no node or a strip without a last
// node. Dropping a view that shows the same node as this one changes nothing.
int ViewArea::acceptDrop(WindowPosition*, Window, ZrInterface* source) {
    if (source == nullptr) return fwNotInList;
    ViewNode* node = nullptr;
    switch (source->kind()) {
        case kindViewArea:
            node = static_cast<ViewArea*>(source)->currentNode();
            if (node == currentNode_) return fwDone;
            break;
        case kindViewStack:
        case kindViewChildren:
        case kindViewRoot:
            node = static_cast<ViewScrolledBox*>(source)->lastNode();
            break;
        default:
            return fwNotInList;
    }
    if (node == nullptr) return fwNotInList;
    // The node is shown here before the source is told to attach. An existing window is then
    // already attached to this view, so the source's hidePrevious leaves it on show. The source
    // may delete itself in attach, so it must not be used after that call.
    showNode(node);
    source->attach(nullptr, WindowGeometry{0, 0, 0});
    return fwDone;
}

void ViewArea::maximizeCallbackFunction(Widget, XtPointer clientData, XtPointer) {
    if (clientData != nullptr) static_cast<ViewArea*>(clientData)->maximize();
}

void ViewArea::minimizeCallbackFunction(Widget, XtPointer clientData, XtPointer) {
    if (clientData != nullptr) static_cast<ViewArea*>(clientData)->minimize();
}
