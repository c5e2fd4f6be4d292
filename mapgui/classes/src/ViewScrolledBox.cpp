/*
 * Keeps a box of icons that stand for view nodes and turns clicks and drops on them into calls on
 * the box. addViewNode builds an icon with a small drawing inside, pairs it with the node in an
 * IconEntry and registers it with the node; removeViewNode and the destructor undo this. treeMode
 * decides the size, the colour, the menu and what a double click does. The static callbacks get
 * the box as client data and forward to it. dropIcon leaves the node in lastNode_, which detach
 * reads, so detach does nothing until an icon was dropped.
 */
#include <X11/IntrinsicP.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>

#include "classes/Catalog.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/PtrList.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "classes/WindowDrag.h"
#include "model/Submap.h"
#include "widgets/Qzmap.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrDrag.h"
#include "widgets/XzrUtil.h"

namespace {

const char* const kSource = "./nl_ViewScrolledBox";

// The entry's data is untyped; the cast holds because addViewNode stores a ViewNode there.
ViewNode* nodeOf(const IconEntry* entry) { return static_cast<ViewNode*>(entry->data); }

// A root button whose label is wider than its drawing: the button grows
// until the label fits whole and the symbol moves to the middle, each time
// the drawing is shown or gets a new size (the button's frame around it is
// the box's).
struct WideLabel {
    Widget button;
    int handle;
    int labelWidth;  // the label's box, a few pixels either side of its text
};

// Runs in up to two rounds: while the drawing is too narrow the button is widened, and once the
// label fits the symbol is centred. The size change made by the first round brings the event that
// starts the second.
void fitWideLabel(Widget map, XtPointer data, XEvent* event, Boolean*) {
    auto* wide = static_cast<WideLabel*>(data);
    // The structure mask also delivers unmapping, destruction and other events; only a new size or
    // a mapping matters here.
    if (event == nullptr || (event->type != ConfigureNotify && event->type != MapNotify) || wide == nullptr) return;
    Dimension width = 0, height = 0;
    XtVaGetValues(map, XmNwidth, &width, XmNheight, &height, nullptr);
    const int mapWidth = width;
    if (mapWidth < wide->labelWidth) {
        Dimension buttonWidth = 0;
        XtVaGetValues(wide->button, XmNwidth, &buttonWidth, nullptr);
        // The shortfall is added to the button's own width, so the frame around the drawing is
        // kept. With a label box of 98, a drawing of 60 and a button of 64, the button becomes 64
        // + 98 - 60 = 102.
        XtVaSetValues(wide->button, XmNwidth, static_cast<Dimension>(buttonWidth + wide->labelWidth - mapWidth),
                      nullptr);
        // The icon is not moved yet, because mapWidth is still the old width and its middle would
        // be wrong.
        return;
    }
    // In a drawing that has grown to 98 the symbol goes to 49, a quarter of the way down as
    // before.
    QzmapMoveIcon(map, wide->handle, mapWidth / 2, height / 4);
}

// Hung on the drawing's destroy callback, so the record lasts as long as the event handler that
// reads it.
void forgetWideLabel(Widget, XtPointer data, XtPointer) { delete static_cast<WideLabel*>(data); }

// The width of a label's box on the drawing: its text in the font the
// drawing gives it, with room for the box's edges.
int labelBoxWidth(Widget map, int radius, const char* label) {
    // Returns 0 when there is no label or no font. In a box at least 10 pixels wide that does not
    // exceed the limit in createMapIcon, so the button keeps its width.
    if (label == nullptr || *label == '\0') return 0;
    XFontSet font = QzmapFontForLabel(map, radius, label);
    if (font == nullptr) return 0;
    XRectangle ink{}, logical{};
    XmbTextExtents(font, label, static_cast<int>(std::strlen(label)), &ink, &logical);
    // The 8 pixels are the room for both edges together: text 90 wide needs a box of 98.
    return logical.width + 8;
}

// The four items of a tree icon's menu: texts of set 1, the node menu's callbacks.
struct NodeMenuItem {
    int number;
    const char* text;
    XtCallbackProc callback;
};
// "Show..." has to stay first: createIcon greys the entries by index from 1 to 3 and leaves index
// 0 enabled.
const NodeMenuItem kNodeMenu[] = {
    {15, "Show...", displayViewNavTreeCallbackFunction},
    {16, "Close Window", closeWindowCallbackFunction},
    {17, "Close Submap, Descendents and Windows", closeSubmapAndWindowCallbackFunction},
    {18, "Close Unnecessary Submaps(Submap and its Descendents)", closeUnnecessaryCallbackFunction},
};

}  // namespace

ViewScrolledBox::ViewScrolledBox(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor,
                                 int verticalAnchor, WindowGeometry geometry, Background background,
                                 ColourCode colourCode, int orientationCode)
    : ScrolledBox(parent, cursor, name, horizontalAnchor, verticalAnchor, geometry, background, colourCode,
                  orientationCode) {
    // Only the way back to this box is set here; dropIcon fills in the whole record before each
    // use.
    dropClient_.window = this;
}

ViewScrolledBox::~ViewScrolledBox() {
    if (entries != nullptr) {
        ObjectLstIter it(entries);
        while (auto* entry = static_cast<IconEntry*>(it++)) {
            // The node lets go of its record of this box first, so it is not left with a widget
            // that is about to be destroyed.
            if (ViewNode* node = nodeOf(entry)) node->removeSymbolWidget(this);
            // An icon already going down, for instance with its parent, is left to Xt.
            if (entry->widget != nullptr && !XzrIsBeingDestroyed(entry->widget))
                wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", entry->widget);
            delete entry;
        }
        delete entries;
        entries = nullptr;
    }
}

// Without framework resources the answer is true, as if replacing had been asked for.
bool ViewScrolledBox::replacesView() {
    EuiResources* res = frameworkResources();
    return res == nullptr || res->replaceView;
}

// A node that has a main window is shown through the display shell; one without is displayed by
// its submap, if it has one.
void ViewScrolledBox::openElsewhere(ViewNode* node) {
    if (node->mainWin() != nullptr) {
        if (_displayShellPtr != nullptr) _displayShellPtr->showSubmap(node->submap(), nullptr);
    } else if (node->submap() != nullptr) {
        node->submap()->display(nullptr);
    }
}

// One call for all icons lets the parent lay them out together instead of once per icon. The cast
// is needed because Xt takes a list of non-const widgets; an empty list is not passed on.
void ViewScrolledBox::manageAll(const std::vector<Widget>& icons) {
    if (!icons.empty()) XtManageChildren(const_cast<Widget*>(icons.data()), static_cast<Cardinal>(icons.size()));
}

// Returns 0 on every path, so the result does not tell whether the icon was found or the drop was
// carried out.
int ViewScrolledBox::dropIcon(Widget icon, XtPointer callData) {
    IconEntry* entry = nullptr;
    if (findEntryByWidget(icon, &entry) != 0) return 0;
    lastNode_ = nodeOf(entry);
    if (lastNode_ == nullptr) return 0;
    // A node that is shown already is not opened again by the drop; its view is raised instead.
    if (lastNode_->displayState() == 1) {
        if (lastNode_->view() != nullptr) lastNode_->view()->raise();
        return 0;
    }
    // The record is shared by all drops on this box, so what an earlier one left in it is replaced
    // before dropCallback sees it.
    dropClient_.widget = nullptr;
    dropClient_.window = this;
    dropClient_.shell = _displayShellPtr;
    dropCallback(icon, &dropClient_, callData);
    return 0;
}

// Works on the node the submap names now, which need not be the one that was dropped. Without a
// dropped node, a submap or such a node, nothing happens.
int ViewScrolledBox::detach(WindowPosition* where) {
    if (lastNode_ == nullptr || lastNode_->submap() == nullptr) return 0;
    Submap* submap = lastNode_->submap();
    ViewNode* node = submap->viewNode();
    if (node == nullptr) return 0;
    where->flag = 0;
    // The position has to be in the node before either way of showing it below starts.
    node->setPlacement(*where);
    if (node->mainWin() != nullptr) {
        // Cleared before the shell is called, so the node goes there without its link to the
        // earlier view.
        node->setView(nullptr);
        if (_displayShellPtr != nullptr) _displayShellPtr->showViewNode(node);
    } else {
        submap->display(nullptr);
    }
    return 0;
}

int ViewScrolledBox::iconDropped(Widget, XtPointer) { return 0; }
int ViewScrolledBox::iconSelected(Widget, XtPointer) { return 0; }
void ViewScrolledBox::viewChanged(ViewNode*, ViewNode*) {}

// The new entry is handed back without being put into entries; that is left to the caller.
// Registering the icon with the node lets later changes of its display state recolour the icon.
IconEntry* ViewScrolledBox::addViewNode(ViewNode* node) {
    Widget icon = createIcon(node);
    auto* entry = new IconEntry;
    entry->widget = icon;
    entry->data = node;
    node->addSymbolWidget(this, icon);
    return entry;
}

// The icon is returned unmanaged and stays invisible until it is managed, so a caller can build
// several and pass them to manageAll in one go.
Widget ViewScrolledBox::createIcon(ViewNode* node) {
    EuiResources* res = frameworkResources();
    IconDescription* description = node->iconDescription();
    int width = treeMode ? node->width() : res->scrolledBoxBoxWidth;
    int height = treeMode ? node->height() : res->scrolledBoxBoxHeight;
    // Tree icons start in the not-shown colour even if their node is shown, the same colour
    // updateDisplayColours gives the icons of a tree box.
    const char* statusName =
        (node->displayState() == 1 && !treeMode) ? res->viewShownColor : res->viewNotShownColor;

    Arg args[12];
    Cardinal n = 0;
    XtSetArg(args[n], XmNwidth, width), ++n;
    XtSetArg(args[n], XmNheight, height), ++n;
    XtSetArg(args[n], const_cast<char*>("iconType"), description->iconType), ++n;
    // Only icon type 0 gets a file name, and a missing one is passed as an empty text instead of
    // null.
    if (description->iconType == 0)
        XtSetArg(args[n], const_cast<char*>("fileName"), description->fileName != nullptr ? description->fileName : ""), ++n;
    XtSetArg(args[n], const_cast<char*>("statusColor"), XzrConvertColor(house, statusName)), ++n;
    XtSetArg(args[n], const_cast<char*>("iconColor"), static_cast<Pixel>(description->iconColor)), ++n;
    XtSetArg(args[n], const_cast<char*>("treatDrag"), True), ++n;
    XtSetArg(args[n], const_cast<char*>("pushButton"), 2), ++n;
    XtSetArg(args[n], const_cast<char*>("attachSelf"), True), ++n;
    if (treeMode) XtSetArg(args[n], const_cast<char*>("boxMenuFontList"), res->navTreeBoxesPopupMenuFont), ++n;
    const char* name = description->name != nullptr ? description->name : "";
    Widget icon = wsCreateWidget(kSource, __LINE__, "XtCreateWidget", const_cast<char*>(name), xzrBoxWidgetClass,
                                 house, args, n);

    // The callbacks added from here on are removed one by one in removeViewNode, with the same
    // procedure and client data; a new one has to be added in both places.
    XtAddCallback(icon, "selectCallback", selectCallbackFunction, this);
    if (treeMode) {
        // In tree mode a double click opens the node and carries the node as client data;
        // elsewhere it counts as a selection and carries the box.
        XtAddCallback(icon, "doubleClickCallback", displayViewNavTreeCallbackFunction, node);
        PtrList* items = ptrListCreate();
        for (const NodeMenuItem& m : kNodeMenu) {
            auto* item = new XzrPopupItem;
            item->name = strdup(catalogMessage(1, m.number, m.text));
            item->callback = m.callback;
            item->clientData = node;
            ptrListAppend(items, item);
        }
        XzrBoxCreatePopupMenu(icon, name, items, XzrConvertColor(icon, res->defaultColor));
        // Takes the first item off the list before freeing it, until none is left, so the list
        // does not hold a freed item at any point.
        for (void* p = ptrListFirst(items); p != nullptr; p = ptrListFirst(items)) {
            ptrListRemove(items, p);
            auto* item = static_cast<XzrPopupItem*>(p);
            free(item->name);
            delete item;
        }
        ptrListDestroy(items);
        // Nothing is shown yet for a new icon: closing is offered later.
        for (int i = 1; i < 4; ++i) {
            // Items are addressed by their text, so this has to be the same catalogMessage call
            // that named them above.
            char* path[1] = {catalogMessage(1, kNodeMenu[i].number, kNodeMenu[i].text)};
            XzrSetMenuItemSensitive(icon, path, 1, False);
        }
    } else {
        XtAddCallback(icon, "doubleClickCallback", selectCallbackFunction, this);
    }
    XtAddCallback(icon, "dragCallback", dragCallbackFunction, this);
    XtAddCallback(icon, "dropCallback", dropCallbackFunction, this);
    createMapIcon(icon, node);
    return icon;
}

// Fills the icon with a drawing of the same size, adds the node's symbol to it and copies the
// drawn result to the icon. The size is worked out as in createIcon and has to stay in step with
// it.
void ViewScrolledBox::createMapIcon(Widget icon, ViewNode* node) {
    EuiResources* res = frameworkResources();
    int width = treeMode ? node->width() : res->scrolledBoxBoxWidth;
    int height = treeMode ? node->height() : res->scrolledBoxBoxHeight;
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNwidth, width), ++n;
    XtSetArg(args[n], XmNheight, height), ++n;
    XtSetArg(args[n], const_cast<char*>("holdingFactor"), 0), ++n;
    XtSetArg(args[n], const_cast<char*>("mapRadius"), width / 5), ++n;
    Widget map = wsCreateManagedWidget(kSource, __LINE__, "XtCreateManagedWidget", const_cast<char*>("MapWidget"),
                                       QzmapWidgetClass, icon, args, n);
    int shape = nodeShapeNoSymbol, picture = 0, a = 0, b = 0, status = 0;
    char* label = nullptr;
    MapSymbol* symbol = nullptr;
    node->iconParameters(&shape, &picture, &a, &b, &status, &label, &symbol);
    // For a width and height of 60 the symbol goes to 24 and 15. The label asked for here is
    // measured further down, once the handle is known to be valid.
    int handle = QzmapAddIcon(map, shape, picture, width * 40 / 100, height / 4, static_cast<Boolean>(a), b, status,
                              label, reinterpret_cast<XtPointer>(symbol));
    storeIconSymbol(icon, map, handle);
    // A root's button names a window ("LAN 1 Failing Resources"): shown whole,
    // not its middle cut out of a box of a symbol's width.
    const int labelWidth = treeMode && handle >= 0 ? labelBoxWidth(map, width / 5, label) : 0;
    // The symbol sits at 40 percent of the width, so a label centred on it has twice that
    // distance, less 8 pixels. At a width of 60 the limit is 2 * 24 - 8 = 40: a label box of 38
    // stays as it is, one of 98 gets the handler.
    if (labelWidth > 2 * (width * 40 / 100) - 8) {
        // The handler and the destroy callback share this record, and the destroy callback is what
        // frees it, so the two are registered together.
        auto* wide = new WideLabel{icon, handle, labelWidth};
        XtAddEventHandler(map, StructureNotifyMask, False, fitWideLabel, wide);
        XtAddCallback(map, XmNdestroyCallback, forgetWideLabel, wide);
    }
}

void ViewScrolledBox::storeIconSymbol(Widget icon, Widget map, int handle) {
    // Zeroed so that parts a failed look-up did not reach are null, which free accepts.
    QzmapDragImage image{};
    if (QzmapGetDragImage(map, handle, &image) != 0) {
        // The parts made before the failure are the caller's.
        free(image.points);
        free(image.arcs);
        free(image.label);
        return;
    }
    // The icon widget keeps the outline arrays and frees the label.
    XzrDragSetSymbol(icon, image.bitmap, image.mask, image.interior, image.edge, image.status, image.count,
                     image.size, image.points, image.arcs, image.label, image.labelX, image.labelY, image.labelBoxX,
                     image.labelBoxY, image.labelBoxWidth, image.labelBoxHeight, image.labelColor,
                     image.labelBackground);
}

// Closes the gap the icon leaves in the strip, takes its callbacks off and then removes it. A node
// without an entry here changes nothing.
void ViewScrolledBox::removeViewNode(ViewNode* node) {
    IconEntry* entry = nullptr;
    if (findNodeEntry(node, &entry) != 0) return;
    Widget icon = entry->widget;
    // Only in the horizontal strip does an icon hang on its left neighbour, so only there do
    // others have to be attached anew.
    if (icon != nullptr && orientation == stripHorizontal) {
        unsigned char attachment = XmATTACH_NONE;
        Widget left = nullptr;
        XtVaGetValues(icon, XmNleftAttachment, &attachment, nullptr);
        // The neighbour is read only if the icon is attached to a widget; left stays null for the
        // first icon of the strip.
        if (attachment == XmATTACH_WIDGET) XtVaGetValues(icon, XmNleftWidget, &left, nullptr);
        // Every icon of the strip that follows the removed one takes its place.
        ObjectLstIter it(entries);
        while (auto* other = static_cast<IconEntry*>(it++)) {
            if (other == entry || other->widget == nullptr) continue;
            unsigned char otherAttachment = XmATTACH_NONE;
            Widget otherLeft = nullptr;
            XtVaGetValues(other->widget, XmNleftAttachment, &otherAttachment, XmNleftWidget, &otherLeft, nullptr);
            if (otherAttachment != XmATTACH_WIDGET || otherLeft != icon) continue;
            // In a strip A, B, C, removing B attaches C to A. Removing A leaves no left neighbour,
            // so B is attached as the first icon instead.
            if (left != nullptr)
                attachIcon(other->widget, 0, left);
            else
                attachIcon(other->widget, 1, nullptr);
        }
    }
    // Taken off before the removal, with the same pairs that createIcon added, including the
    // double click that depends on treeMode.
    if (icon != nullptr) {
        XtRemoveCallback(icon, "selectCallback", selectCallbackFunction, this);
        if (treeMode)
            XtRemoveCallback(icon, "doubleClickCallback", displayViewNavTreeCallbackFunction, node);
        else
            XtRemoveCallback(icon, "doubleClickCallback", selectCallbackFunction, this);
        XtRemoveCallback(icon, "dragCallback", dragCallbackFunction, this);
        XtRemoveCallback(icon, "dropCallback", dropCallbackFunction, this);
    }
    // Fetched now because the icon may no longer be usable after removeIcon.
    Display* display = icon != nullptr ? XtDisplay(icon) : nullptr;
    removeIcon(icon);
    // Waits until the server has carried out the removal; False keeps the events already queued.
    if (display != nullptr) XSync(display, False);
}

// The look-up returns 0 when it finds an entry, so 0 means yes here.
bool ViewScrolledBox::hasNode(ViewNode* node) {
    IconEntry* entry = nullptr;
    return findEntryByData(node, &entry) == 0;
}

int ViewScrolledBox::findNodeEntry(ViewNode* node, IconEntry** entry) { return findEntryByData(node, entry); }

// Gathers the managed icons first and unmanages them in one call, which spares the parent a new
// layout after each of them.
void ViewScrolledBox::unmanageIcons() {
    std::vector<Widget> managed;
    ObjectLstIter it(entries);
    while (auto* entry = static_cast<IconEntry*>(it++))
        if (entry->widget != nullptr && XtIsManaged(entry->widget)) managed.push_back(entry->widget);
    if (!managed.empty()) XtUnmanageChildren(managed.data(), static_cast<Cardinal>(managed.size()));
}

// Climbs from the parent of the node to the root, so a node does not count as its own ancestor,
// and a null on either side gives false.
bool ViewScrolledBox::isAncestor(ViewNode* node, ViewNode* candidate) {
    if (node == nullptr || candidate == nullptr) return false;
    for (Node* p = node->parent(); p != nullptr; p = p->parent())
        if (p == candidate) return true;
    return false;
}

void ViewScrolledBox::dragCallbackFunction(Widget, XtPointer, XtPointer) {}

// The client data is the box given at registration in createIcon; the widget tells it which icon
// was meant.
void ViewScrolledBox::dropCallbackFunction(Widget w, XtPointer clientData, XtPointer callData) {
    if (clientData != nullptr) static_cast<ViewScrolledBox*>(clientData)->iconDropped(w, callData);
}

void ViewScrolledBox::selectCallbackFunction(Widget w, XtPointer clientData, XtPointer callData) {
    if (clientData != nullptr) static_cast<ViewScrolledBox*>(clientData)->iconSelected(w, callData);
}
