// View nodes: one per opened submap. The tree of nodes follows the nesting of
// the submaps; status, label and shape of the submap's symbol reach the node's
// box in the navigation tree and every icon of it in other windows.
#include "classes/ViewNode.h"

#include <Xm/Xm.h>
#include <stdlib.h>
#include <string.h>

#include "ViewNodeShared.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/NavTree.h"
#include "classes/NavTreeMgr.h"
#include "classes/Shell.h"
#include "classes/ViewArea.h"
#include "classes/ViewBoxes.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "widgets/Qzmap.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrUtil.h"

namespace viewnode {

// Read afresh on each call, so a change in the resources takes effect at the next use. Without a
// display shell or its resources the Settings defaults apply, and a colour resource that is null
// leaves the default colour in place.
Settings settings() {
    Settings s;
    const EuiResources* r = _displayShellPtr != nullptr ? _displayShellPtr->resources : nullptr;
    if (r == nullptr) return s;
    s.nodeWidth = r->viewNodeWidth;
    s.nodeHeight = r->viewNodeHeight;
    s.shellX = r->shellX;
    s.shellY = r->shellY;
    s.navTreePresent = r->navTreePresent != 0;
    if (r->viewShownColor != nullptr) s.shownColor = r->viewShownColor;
    if (r->viewNotShownColor != nullptr) s.notShownColor = r->viewNotShownColor;
    if (r->defaultColor != nullptr) s.defaultColor = r->defaultColor;
    s.menuFont = r->navTreeBoxesPopupMenuFont;
    return s;
}

// Null also means that the navigation tree is switched off, so callers must test the result before
// doing any tree work.
NavTreeMgr* treeManager() {
    if (_displayShellPtr == nullptr || !settings().navTreePresent) return nullptr;
    return _displayShellPtr->navTreeMgr();
}

// The checked cast gives null for a view that is not a ViewArea, which callers treat as nothing to
// refresh.
ViewArea* viewAreaOf(ZrInterface* view) { return view != nullptr ? dynamic_cast<ViewArea*>(view) : nullptr; }

Widget applicationWidgetOf(ZrInterface* view) {
    auto* linked = view != nullptr ? dynamic_cast<LinkedWindow*>(view) : nullptr;
    return linked != nullptr ? linked->applicationWidget() : nullptr;
}

// An icon's symbol map is taken to be the first child of its widget. The child list belongs to the
// parent widget and must not be freed or kept.
Widget firstChildOf(Widget w) {
    if (w == nullptr) return nullptr;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    return count > 0 && children != nullptr ? children[0] : nullptr;
}

ViewNode* parentSubmapNode(Submap* submap) {
    Submap* parent = submap != nullptr ? submap->parentSubmap() : nullptr;
    return parent != nullptr ? parent->viewNode() : nullptr;
}

// Tells the windows holding an icon of the node that it has moved. The links must be changed
// beforehand, because the receivers rebuild from them. With managedOnly, windows whose icon is
// currently hidden are passed over.
void tellViewChanged(ViewNode* node, ViewNode* newParent, bool managedOnly) {
    forEachSymbolWidget(node, [&](SymbolWidget* record) {
        if (record->widget == nullptr || record->window == nullptr) return;
        if (managedOnly && !XtIsManaged(record->widget)) return;
        record->window->viewChanged(node, newParent);
    });
}

Pixel colour(Widget w, const char* name) { return w != nullptr ? XzrConvertColor(w, name) : 0; }

}  // namespace viewnode

using namespace viewnode;

namespace {

// Allocates with strdup() even for null, so the icon description owns its strings and releases
// them with free().
char* ownCopy(const char* text) { return strdup(text != nullptr ? text : ""); }

// The first symbol of the object that lies on the submap.
MapSymbol* symbolOn(MapObject* object, Submap* submap) {
    // Belongs to the object and is merely walked here, in contrast to the list from
    // symbolsOnSubmap() that linkUnder() deletes.
    MapSymbolList* symbols = object->symbols();
    if (symbols == nullptr) return nullptr;
    MapSymbolListIter it(symbols);
    for (MapSymbol* s = it++; s != nullptr; s = it++)
        if (s->submap() == submap) return s;
    return nullptr;
}

}  // namespace

ViewNode::ViewNode(Node* parent, Submap* submap)
    : Node(parent, settings().nodeWidth, settings().nodeHeight, 1), submap_(submap) {
    const Settings s = settings();
    symbolWidgets_ = new ObjectLst;
    placement_ = WindowPosition{s.shellX, s.shellY, 1};
    // A node without a submap gets a copied name and the plain icon type, and skips the back link
    // and all status work.
    if (submap == nullptr) {
        iconDescription_.name = ownCopy(nullptr);
        iconDescription_.iconType = 1;
        iconDescription_.iconColor = 1;
        return;
    }
    iconDescription_.name = ownCopy(submap->name());
    // Type 0 goes with a background file name of its own; type 1 leaves the file name unset.
    if (submap->hasBackgroundGraphics()) {
        iconDescription_.iconType = 0;
        iconDescription_.iconColor = 0;
        iconDescription_.fileName = ownCopy(submap->backgroundGraphics());
    } else {
        iconDescription_.iconType = 1;
        iconDescription_.iconColor = 1;
    }
    // Makes the link two-way: submap->viewNode() now finds this node. The destructor clears it
    // again.
    submap->setViewNode(this);

    // The status is refined in steps: the submap's compound status, then the parent object's
    // status if there is one, then whatever the symbol on the parent submap selects. With a status
    // source of 2, for instance, the object's compound status wins; an unlisted source keeps the
    // object's plain status.
    status = submap->compoundStatus();
    if (MapObject* object = submap->parentObject()) {
        status = static_cast<int>(object->status());
        if (MapSymbol* symbol = symbolOn(object, submap->parentSubmap())) {
            switch (symbol->statusSource()) {
                case 1:
                    status = static_cast<int>(object->status());
                    break;
                case 2:
                    status = static_cast<int>(object->compoundStatus());
                    break;
                case 3:
                    status = static_cast<int>(symbol->status());
                    break;
                default:
                    break;
            }
        }
    }
}

// The order matters: the manager, the shell and the submap drop their references first, then the
// icons go, then the tree link, and last the widgets and the record list.
ViewNode::~ViewNode() {
    beingDestroyed = 1;
    NavTreeMgr* manager = treeManager();
    if (manager != nullptr) manager->forgetNode(this);
    if (_displayShellPtr != nullptr) _displayShellPtr->removeRootNode(this);
    if (submap_ != nullptr) submap_->setViewNode(nullptr);
    free(iconDescription_.name);
    iconDescription_.name = nullptr;
    free(iconDescription_.fileName);
    iconDescription_.fileName = nullptr;

    // A box dropping the icon may take the record out itself.
    while (symbolWidgets_ != nullptr && symbolWidgets_->length() > 0) {
        auto* record = static_cast<SymbolWidget*>(symbolWidgets_->getFirst());
        if (record->window != nullptr) record->window->removeViewNode(this);
        // The first record is fetched anew on each turn and deleted here if it is still listed.
        // Either way it has left the list, so the loop ends and no record is deleted twice.
        if (symbolWidgets_->isIn(record)) {
            symbolWidgets_->remove(record);
            delete record;
        }
    }

    // Laid out below through the old parent: once unlinked, the node itself
    // no longer leads to the tree that held it.
    Node* oldParent = parent_;
    if (parent_ != nullptr) parent_->removeChild(this);
    parent_ = nullptr;

    // A widget whose destruction has already begun must not be destroyed a second time; the test
    // covers a node deleted in the course of that.
    if (container_ != nullptr && !XzrIsBeingDestroyed(container_))
        wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", container_);
    container_ = nullptr;

    if (manager != nullptr && oldParent != nullptr) manager->layoutTreeOf(static_cast<ViewNode*>(oldParent));

    if (treeBox_ != nullptr) {
        // Fetched now because XSync() below needs it after the box has been given up.
        Display* display = XtDisplay(treeBox_);
        // Xt may put off the final destruction of a widget, so callbacks carrying this node as
        // client data are taken off first; otherwise one could run with a deleted node.
        // XtRemoveCallback() matches on both procedure and client data, so they must equal those
        // used when adding.
        XtRemoveCallback(treeBox_, const_cast<char*>("buttonUpCallback"), selectNavTreeCallbackFunction, this);
        XtRemoveCallback(treeBox_, const_cast<char*>("buttonDownUpCallback"), selectNavTreeCallbackFunction, this);
        XtRemoveCallback(treeBox_, const_cast<char*>("doubleClickCallback"), displayViewNavTreeCallbackFunction, this);
        XtRemoveCallback(treeBox_, const_cast<char*>("dropCallback"), dropWidgetNavTreeCallbackFunction, this);
        if (!XzrIsBeingDestroyed(treeBox_)) wsDestroyWidget(kSource, __LINE__, "XtDestroyWidget", treeBox_);
        treeBox_ = nullptr;
        mapWidget = nullptr;
        XSync(display, False);
    }
    delete symbolWidgets_;
    symbolWidgets_ = nullptr;
}

// ---- tree changes ----------------------------------------------------------------------

void ViewNode::linkUnder(ViewNode* newParent) {
    if (newParent == parent_) return;
    NavTreeMgr* manager = treeManager();
    NavTree* oldTree = nullptr;
    if (manager != nullptr) {
        // Trees are compared before the parent changes, since afterwards the node leads to its new
        // tree. The old tree is remembered just when the two differ, so a move within one tree is
        // laid out once and a move between trees lays out both.
        NavTree* mine = manager->treeOf(this);
        if (mine != manager->treeOf(newParent)) {
            manager->clearTreeOf(newParent);
            oldTree = mine;
        }
        manager->clearTreeOf(this);
    }
    setParent(newParent);

    MapObject* object = submap_ != nullptr ? submap_->parentObject() : nullptr;
    if (newParent != nullptr && object != nullptr) {
        // The node takes status, label and shape from the symbol that stands for it on the new
        // parent's submap. If there is no such symbol, the previous look stays.
        Submap* on = newParent->submap_;
        MapSymbolList* symbols = object->symbolsOnSubmap(on);
        MapSymbol* symbol = nullptr;
        if (symbols != nullptr) {
            MapSymbolListIter it(symbols);
            for (MapSymbol* s = it++; s != nullptr && symbol == nullptr; s = it++)
                if (s->submap() == on) symbol = s;
        }
        if (symbol != nullptr) {
            setStatus(static_cast<int>(symbol->status()));
            setLabel(symbol->label());
            SymbolType* type = symbol->symbolTypeEntry();
            // A connection has a fixed shape and picture 0; another symbol passes on its class's
            // shape and its type's picture, and one without a type or class leaves the shape
            // alone.
            if (symbol->isConnSymbol()) {
                setShape(submap_->isMetaConnSubmap() ? nodeShapeMetaConnection : nodeShapeConnection, 0);
            } else if (type != nullptr && type->symbolClass() != nullptr) {
                setShape(type->symbolClass()->shape(), type->picture());
            }
        }
        // This list is the caller's to delete; deleting null is harmless when none was returned.
        delete symbols;
    }

    if (manager != nullptr) {
        manager->layoutTreeOf(this);
        if (oldTree != nullptr) oldTree->layout();
    }
}

// Places the node under the given submap's node, or makes it a root when the submap is null. It
// then updates icons, the parent's children strip, the node's own stack and the tree sizes. A
// submap given as its own parent is refused at once.
void ViewNode::showSubmap(Submap* parentSubmap) {
    DisplayShell* shell = _displayShellPtr;
    ViewNode* newParent = nullptr;
    if (parentSubmap != nullptr) {
        if (parentSubmap == submap_) return;
        // A node without a parent is listed as a root in the shell, and must leave that list
        // before it is linked below another.
        if (parent_ == nullptr && shell != nullptr) shell->removeRootNode(this);
        destroyTreeBoxes(this);
        newParent = parentSubmap->viewNode();
        if (newParent == nullptr) {
            // The parent submap may have no node yet. The area is asked to link the ancestors, and
            // the lookup is repeated because the outcome shows up on the submap.
            if (ViewArea* area = viewAreaOf(view_)) area->linkAncestors(this);
            newParent = parentSubmap->viewNode();
        }
    }
    if (newParent != nullptr) {
        linkUnder(newParent);
        // Comes after linkUnder(), as stacks climb the new parent links while handling it.
        tellViewChanged(this, newParent, true);
        // The parent is on display, so its area may be showing a children strip that has to take
        // in this node.
        if (newParent->displayState_ == 1) {
            if (ViewArea* area = viewAreaOf(newParent->view_)) area->refreshChildren(area->currentNode());
        }
    } else {
        // Also a parent submap whose node could not be made: the node must
        // stay in some tree, so it becomes a root of its own.
        if (parentSubmap == nullptr && parent_ == nullptr) return;
        setParent(nullptr);
        destroyTreeBoxes(this);
        if (shell != nullptr) shell->addRootNode(this);
        if (settings().navTreePresent && treeBox_ != nullptr && mapWidget != nullptr) {
            QzmapSetSymbolType(mapWidget, kFirstIcon, shape, picture);
            QzmapSetStatus(mapWidget, kFirstIcon, status);
        }
        forEachSymbolWidget(this, [&](SymbolWidget* record) {
            // Hidden icons are skipped; visible ones get the stored shape and picture, and their
            // windows learn that the parent is now null.
            if (record->widget == nullptr || !XtIsManaged(record->widget)) return;
            if (Widget map = firstChildOf(record->widget)) QzmapSetSymbolType(map, kFirstIcon, shape, picture);
            if (symbolWidgets_->isIn(record) && record->window != nullptr) record->window->viewChanged(this, nullptr);
        });
    }
    if (displayState_ != 0) {
        if (ViewArea* area = viewAreaOf(view_)) area->refreshStack(this);
    }
    if (NavTreeMgr* manager = treeManager()) manager->resizeTrees();
}

// Returns whether the area moved the node; without a ViewArea it is false. The icons are notified
// in either case, hidden ones included, using whatever node the submap has after the attempt.
bool ViewNode::reparentSubmap(Submap* submap, ViewNode* newParent) {
    ViewArea* area = viewAreaOf(view_);
    bool moved = area != nullptr && area->reparentNode(submap, newParent);
    if (ViewNode* node = submap != nullptr ? submap->viewNode() : nullptr) tellViewChanged(node, newParent, false);
    return moved;
}

// ---- status, label and shape -------------------------------------------------------------

void ViewNode::setStatus(int value) {
    // An unchanged status costs no widget updates. The new value is stored before the tree box and
    // icons are touched, so it is kept even when neither exists yet.
    if (value == status) return;
    status = value;
    if (treeBox_ != nullptr && mapWidget != nullptr) QzmapSetStatus(mapWidget, kFirstIcon, value);
    forEachSymbolWidget(this, [&](SymbolWidget* record) {
        if (Widget map = firstChildOf(record->widget)) QzmapSetStatus(map, kFirstIcon, value);
    });
}

// The label goes to the widgets and is not stored in the node; iconParameters() works it out again
// from the symbol or submap when an icon needs it.
void ViewNode::setLabel(const char* label) {
    if (treeBox_ != nullptr && mapWidget != nullptr) QzmapSetLabel(mapWidget, kFirstIcon, label);
    forEachSymbolWidget(this, [&](SymbolWidget* record) {
        if (Widget map = firstChildOf(record->widget)) QzmapSetLabel(map, kFirstIcon, label);
    });
}

// Unlike the label, shape and picture are kept, so that showSubmap() can apply them again when the
// node becomes a root.
void ViewNode::setShape(int newShape, int newPicture) {
    if (treeBox_ != nullptr && mapWidget != nullptr) QzmapSetSymbolType(mapWidget, kFirstIcon, newShape, newPicture);
    forEachSymbolWidget(this, [&](SymbolWidget* record) {
        if (Widget map = firstChildOf(record->widget)) QzmapSetSymbolType(map, kFirstIcon, newShape, newPicture);
    });
    shape = newShape;
    picture = newPicture;
}

// Works out how an icon of this node should look, and stores shape and picture in the node as a
// side effect. Any output pointer may be null. The label handed out is borrowed from the symbol,
// the submap or a literal, so callers must neither change nor free it.
void ViewNode::iconParameters(int* shapeOut, int* pictureOut, int* a, int* b, int* statusOut, char** label,
                              MapSymbol** symbolOut) {
    Submap* submap = submap_;
    const char* name = submap != nullptr ? submap->name() : "";
    MapSymbol* found = nullptr;
    auto* parentNode = static_cast<ViewNode*>(parent_);
    MapObject* object = submap != nullptr ? submap->parentObject() : nullptr;
    if (parentNode != nullptr && object != nullptr && parentNode->submap_ != nullptr && object->symbols() != nullptr) {
        MapSymbolList* onParent = parentNode->submap_->symbols();
        MapSymbolListIter mine(object->symbols());
        // Looks for a symbol that is in both lists, the object's and the parent submap's, and has
        // a type. That last condition is what lets the code below use the type without a null
        // test.
        for (MapSymbol* y = mine++; y != nullptr && found == nullptr && onParent != nullptr; y = mine++) {
            MapSymbolListIter there(onParent);
            for (MapSymbol* z = there++; z != nullptr; z = there++)
                if (z == y && y->symbolTypeEntry() != nullptr) {
                    found = y;
                    break;
                }
        }
    }

    // The value that remains when no branch applies, such as a submap with no matching symbol that
    // is not a root; its label is then the submap's name.
    int outShape = nodeShapeNoSymbol;
    int outPicture = 0;
    const char* outLabel = name;
    MapSymbol* outSymbol = nullptr;
    if (submap != nullptr && submap->isMetaConnSubmap()) {
        // A meta-connection keeps its own shape, whatever stands for it.
        if (found != nullptr) {
            iconFromSymbol = 1;
            if (found->label() != nullptr) outLabel = found->label();
        }
        outShape = nodeShapeMetaConnection;
    } else if (found != nullptr) {
        SymbolType* type = found->symbolTypeEntry();
        iconFromSymbol = 1;
        if (found->label() != nullptr) outLabel = found->label();
        // A connection yields the connection shape, picture 0 and no symbol. For an ordinary
        // symbol whose class has shape 5 and whose type has picture 12, the result is 5, 12 and
        // the symbol itself.
        if (found->isConnSymbol()) {
            outShape = nodeShapeConnection;
        } else {
            outShape = type->symbolClass() != nullptr ? type->symbolClass()->shape() : 0;
            outPicture = type->picture();
            outSymbol = found;
        }
    } else if (submap != nullptr && submap->isRootSubmap()) {
        isRootMap = 1;
        outShape = nodeShapeRootMap;
        // A snapshot's root reads as the snapshot's. The map's own root keeps
        // its name however many roots the tree holds: an application's
        // submap of no parent object is a root of its own beside it.
        Map* owner = submap->map();
        outLabel = owner != nullptr && owner->isSnapshot() ? "Snapshot" : "RootMap";
    }
    shape = outShape;
    picture = outPicture;
    if (shapeOut != nullptr) *shapeOut = outShape;
    if (pictureOut != nullptr) *pictureOut = outPicture;
    if (a != nullptr) *a = 0;
    if (b != nullptr) *b = 0;
    if (statusOut != nullptr) *statusOut = status;
    if (label != nullptr) *label = const_cast<char*>(outLabel);
    if (symbolOut != nullptr) *symbolOut = outSymbol;
}

// Copies the submap's current name and passes it to the window title. Without a view just the
// stored name changes.
void ViewNode::updateName() {
    free(iconDescription_.name);
    iconDescription_.name = ownCopy(submap_ != nullptr ? submap_->name() : nullptr);
    if (view_ == nullptr) return;
    // Climbs from the view to the nearest enclosing shell and stops there, so shells further out
    // keep their titles. A node that is not displayed leaves even the nearest one alone.
    for (ZrInterface* w = view_->parent(); w != nullptr; w = w->parent()) {
        if (w->kind() != kindShell) continue;
        if (displayState_ != 0) {
            if (auto* shell = dynamic_cast<Shell*>(w)) shell->setTitle(iconDescription_.name);
        }
        return;
    }
}

// The node owns the record, but not the window or widget it points to. Duplicates are not checked:
// a window added twice has two records and needs two removals.
void ViewNode::addSymbolWidget(ViewScrolledBox* window, Widget widget) {
    auto* record = new SymbolWidget;
    record->window = window;
    record->widget = widget;
    symbolWidgets_->append(record);
}

int ViewNode::removeSymbolWidget(ViewScrolledBox* window) {
    ObjectLstIter it(symbolWidgets_);
    for (void* p = it++; p != nullptr; p = it++) {
        auto* record = static_cast<SymbolWidget*>(p);
        if (record->window != window) continue;
        symbolWidgets_->remove(record);
        delete record;
        // Returning straight after the removal keeps the iterator from stepping through a list
        // that has just changed. One record is removed per call, the first for that window.
        return fwDone;
    }
    return fwNotInList;
}

// The window is the parent of the view, hence null while the node has no view.
ZrInterface* ViewNode::windowWidget() { return view_ != nullptr ? view_->parent() : nullptr; }
