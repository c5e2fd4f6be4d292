// Operator input on a submap window: the map widget's callbacks, the submap
// popup's items, the window manager's close and the built-in symbol actions.
#include "widgets/SubmapCallbacks.h"

#include <Xm/Xm.h>

#include <cstdlib>
#include <string>

#include "classes/Catalog.h"
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "classes/ViewArea.h"
#include "classes/ViewNode.h"
#include "classes/ZrInterface.h"
#include "dialogs/OpenDialog.h"
#include "layout/CircleSubmap.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "model/Xbase.h"
#include "objdialogs/AddConn.h"
#include "objdialogs/Describe.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"
#include "registration/SymbolCommands.h"
#include "submapwin/Background.h"
#include "submapwin/SubmapTexts.h"
#include "widgets/MainWin.h"
#include "widgets/Qzmap.h"
#include "widgets/SubmapWin.h"

namespace {

// Turns operator input on a submap window into calls on the model. The map widget's callbacks get
// their Main_win as client data and reach the submap through it; Select_CB sorts clicks and bands
// into zooming, selecting, opening or picking the end of a connection. Popup and menu bar actions
// instead find their window from the pressed widget through actionWindow, then work on the popup's
// symbol or the map's selection. Move_CB and EuiDrag_CB share one gesture, split by whether the
// widget is in its moving state.
constexpr int kReasonSingle = 23;    // XmCR_SINGLE_SELECT
constexpr int kReasonMultiple = 24;  // XmCR_MULTIPLE_SELECT
constexpr unsigned int kBackboneBit = 0x10000000u;

// The sign is tested first because a negative handle such as -1 has this bit set too. So
// 0x10000003 is a backbone, while 3 and -1 are not.
bool isBackbone(int handle) { return handle >= 0 && (static_cast<unsigned int>(handle) & kBackboneBit) != 0; }

// The modifier mask sits in a different member for each event type. A null event or another type
// reads as no modifiers, which Select_CB then treats like a plain click.
unsigned int eventState(const XEvent* event) {
    if (event == nullptr) return 0;
    switch (event->type) {
    case ButtonPress:
    case ButtonRelease:
        return event->xbutton.state;
    case MotionNotify:
        return event->xmotion.state;
    case KeyPress:
    case KeyRelease:
        return event->xkey.state;
    default:
        return 0;
    }
}

// The qualified call takes the size() of _List itself, whatever a derived list declares. A null
// list counts as empty.
int listSize(const _List* list) { return list != nullptr ? list->_List::size() : 0; }

// The arrays of a multiple selection pass to the handler whatever it does.
struct SelectionArrays {
    QzmapSelectCallbackStruct* cb;
    ~SelectionArrays() {
        // Only a multiple selection with a count above or below 0 carries arrays to free; a single
        // selection leaves the fields alone.
        if (cb == nullptr || cb->reason != kReasonMultiple || cb->count == 0) return;
        XtFree(reinterpret_cast<char*>(cb->slots));
        XtFree(reinterpret_cast<char*>(cb->userDatas));
        // The widget still holds this structure after the callback, so the freed pointers must not
        // stay in it.
        cb->slots = nullptr;
        cb->userDatas = nullptr;
    }
};

const char* noMapText() {
    return catalogMessage(3, 21, "No map currently open.\n\nCheck map database permissions\nwith the qzwperms(1) command.");
}

// Null when the window, its node or the node's view is missing. Callers hand that on as it is,
// either to display() or to a dynamic_cast, which gives null for null.
ZrInterface* viewOf(Main_win* win) {
    ViewNode* node = win != nullptr ? win->viewNode() : nullptr;
    return node != nullptr ? node->view() : nullptr;
}

// The double click and "open_symbol": run the symbol's default action with
// the symbol's submap node current, so that a child submap opened by it
// hangs under the right node.
void openSymbol(Main_win* win, MapSymbol* symbol, bool doubleClick) {
    DisplayShell* shell = _displayShellPtr;
    ViewNode* previous = shell != nullptr ? shell->currentViewNode() : nullptr;
    Submap* own = symbol->submap();
    ViewNode* ownNode = own != nullptr ? own->viewNode() : win->viewNode();
    if (shell != nullptr) shell->setCurrentViewNode(ownNode);
    MapObject* object = symbol->mapObject();
    Submap* child = object != nullptr ? object->childSubmap() : nullptr;
    ViewNode* childNode = child != nullptr ? child->viewNode() : nullptr;
    // Must be read before the default action, which may itself display the child. Afterwards a
    // child that was already on screen could not be told from a new one.
    bool wasShown = childNode != nullptr && childNode->displayState() == 1;

    win->setBusy(True, nullptr);
    // The double click opens a child submap in this window's view container;
    // from the popup the display shell chooses the place.
    symbol->defaultAction(0, doubleClick ? viewOf(win) : nullptr);
    if (child != nullptr) {
        // The node is fetched again because the action may have created it. A child that was
        // already shown keeps its place in the tree; only a newly shown one is linked under this
        // symbol's node.
        ViewNode* node = child->viewNode();
        if (node != nullptr && !wasShown && ownNode != nullptr) node->linkUnder(ownNode);
        if (shell != nullptr) shell->setCurrentViewNode(nullptr);
    } else if (doubleClick && shell != nullptr) {
        shell->setCurrentViewNode(previous);
    }
    win->setBusy(False, nullptr);
}

void zoomToBand(Main_win* win, SubmapWin* owner, Submap* submap, const QzmapSelectCallbackStruct* cb) {
    int w = 0, h = 0;
    win->getGeometry(nullptr, nullptr, &w, &h);
    int zx = 0, zy = 0;
    // Window size, present zoom and band rectangle go in; the new factor comes back with its
    // offsets in zx and zy. QZwMaxZoom is passed on as found, which is null when the variable is
    // not set.
    float z = zoomForBand(w, h, owner->zoomFactor(), cb->x, cb->y, cb->width, cb->height, std::getenv("QZwMaxZoom"),
                          &zx, &zy);
    XbaseResources* r = xbase != nullptr ? xbase->resources() : nullptr;
    int check = r != nullptr ? r->checkZoomAllocation : 10;
    // The question needs both a factor above the limit and background graphics. With the default
    // of 10, a zoom of 10.0 goes through unasked and 10.5 asks. An answer other than 1 leaves the
    // zoom as it was.
    if (z > static_cast<float>(check) && submap->hasBackgroundGraphics()) {
        const char* question = catalogMessage(3, 20,
                                              "Zooming on a submap with background graphics\ndemands a large amount "
                                              "of memory. Do you\nwant to continue ?");
        if (win->showWarning(question) != 1) return;
    }
    submap->zoomFactor(z, w, h, true, zx, zy);
}

// Collects the objects behind the symbols in the band and toggles them in one call. Symbols are
// counted apart from objects: three symbols, two of them of one object, give symbols = 3 and two
// objects.
void selectBand(Main_win* win, Map* map, const QzmapSelectCallbackStruct* cb) {
    MapObjectList objects;
    int symbols = 0;
    for (int i = 0; i < cb->count && cb->userDatas != nullptr; ++i) {
        auto* symbol = static_cast<MapSymbol*>(cb->userDatas[i]);
        if (symbol == nullptr) continue;
        ++symbols;
        MapObject* object = symbol->mapObject();
        // One object can have several symbols in the band. It is listed once, since toggling it a
        // second time would undo the first.
        if (object != nullptr && !objects.isIn(object)) objects.insert(object);
    }
    SelectionList* selection = map != nullptr ? map->selectionList() : nullptr;
    if (selection == nullptr || objects.isEmpty()) return;
    bool many = symbols > 1;
    // With more than one symbol, drawing is held back so that the map is redrawn once at the end
    // and not for each change.
    if (many) win->suspendDrawing(True);
    selection->toggleList(&objects);
    if (many) {
        win->suspendDrawing(False);
        win->redraw();
    }
}

// The window an action works on: the one whose menu bar or symbol popup
// holds the widget, or, without a widget, the call data.
Main_win* actionWindow(Widget widget, XtPointer callData, bool* fromMenuBar) {
    // Set before the first return, so the caller's flag is defined on every path, including the
    // one where no window is found.
    if (fromMenuBar != nullptr) *fromMenuBar = false;
    if (widget == nullptr) return static_cast<Main_win*>(callData);
    if (menumgr != nullptr) {
        // The menu bars are searched before the symbol popups, and only a hit here sets the flag.
        if (Main_win* w = menumgr->findMainWin(widget)) {
            if (fromMenuBar != nullptr) *fromMenuBar = true;
            return w;
        }
    }
    return objmenumgr != nullptr ? objmenumgr->findMainWin(widget) : nullptr;
}

}  // namespace

void Select_CB(Widget, XtPointer clientData, XtPointer callData) {
    auto* win = static_cast<Main_win*>(clientData);
    auto* cb = static_cast<QzmapSelectCallbackStruct*>(callData);
    if (cb == nullptr) return;
    // Built before the window checks, so the arrays are freed on each of the returns below, yet
    // stay readable in selectBand.
    SelectionArrays arrays{cb};
    SubmapWin* owner = win != nullptr ? win->submapWindow() : nullptr;
    Submap* submap = owner != nullptr ? owner->submap() : nullptr;
    if (submap == nullptr) return;

    // A single click on empty ground, on a backbone or on an entry without a symbol stops here and
    // leaves the selection alone. While a connection is being added, a backbone is still a valid
    // end and is reported by its handle with a null symbol.
    if (cb->reason == kReasonSingle && (cb->handle < 0 || isBackbone(cb->handle) || cb->userData == nullptr)) {
        if (isBackbone(cb->handle) && AddConn::selecting != 0) AddConn::symbolClicked(win, nullptr, cb->handle);
        return;
    }
    Map* map = submap->map();
    unsigned int state = eventState(cb->event);
    // A band drawn with Shift zooms. It returns before the clearing below, so the selection
    // survives the zoom.
    if (cb->reason == kReasonMultiple && (state & ShiftMask) != 0) {
        zoomToBand(win, owner, submap, cb);
        return;
    }
    // A first click without Control starts a new selection. Control keeps the old one, a second
    // click must not clear what the first one selected, and picking connection ends leaves the
    // selection untouched.
    if (cb->clickCount == 1 && AddConn::selecting == 0 && (state & ControlMask) == 0 && map != nullptr) {
        SelectionList* selection = map->selectionList();
        if (selection != nullptr) {
            bool many = listSize(selection) > 1;
            if (many) win->suspendDrawing(True);
            selection->clear(False);
            if (many) {
                win->suspendDrawing(False);
                win->redraw();
            }
        }
    }
    if (cb->reason == kReasonSingle) {
        auto* symbol = static_cast<MapSymbol*>(cb->userData);
        // While a connection is being added, the click picks an end and the object's selection
        // does not change.
        if (cb->clickCount == 1 && AddConn::selecting != 0) {
            AddConn::symbolClicked(win, symbol, cb->handle);
        } else if (cb->clickCount == 1) {
            // Toggling is enough for both kinds of click. A plain click has just cleared the
            // selection, so the object ends up selected; a Control click on a selected object
            // takes it out.
            if (MapObject* object = symbol->mapObject()) object->toggleSelect();
        } else {
            // Reached for a single selection whose click count is not 1, which is the double
            // click.
            openSymbol(win, symbol, true);
        }
        return;
    }
    if (cb->reason == kReasonMultiple) selectBand(win, map, cb);
}

void Move_CB(Widget widget, XtPointer clientData, XtPointer callData) {
    auto* win = static_cast<Main_win*>(clientData);
    auto* cb = static_cast<QzmapPointerCallbackStruct*>(callData);
    // The widget must be in its moving state here. EuiDrag_CB makes the opposite test, so one
    // gesture is never handled by both.
    if (win == nullptr || cb == nullptr || cb->handle < 0 || cb->data == nullptr || !QzmapIsMoving(widget)) return;
    auto* moved = static_cast<MapSymbol*>(cb->data);
    Submap* submap = win->submap();
    if (submap == nullptr) return;
    int x = cb->x;
    int y = cb->y;
    bool rescale = false;
    // The rest of the selection follows only if the dragged symbol is itself selected; otherwise
    // it moves alone.
    if (moved->isSelected()) {
        bool rebuildHolding = false;
        submap->setMoveInProgress(1);
        Map* map = submap->map();
        SelectionList* selection = map != nullptr ? map->selectionList() : nullptr;
        if (selection != nullptr) {
            SelectionListIter objects(selection);
            while (MapObject* object = objects++) {
                // The list returned here belongs to this loop, which deletes it once its symbols
                // have been moved.
                MapSymbolList* symbols = object->symbolsOnSubmap(submap);
                if (symbols == nullptr) continue;
                MapSymbolListIter it(symbols);
                while (MapSymbol* other = it++) {
                    // The dragged symbol is left for the end, and symbols that are not icons have
                    // no position of their own to shift here.
                    if (other == moved || !other->isIconSymbol()) continue;
                    bool placed = other->isPlaced() != 0;
                    // An unplaced symbol leaves the holding area by being moved, so that area is
                    // laid out again after the loop. The flag has to be read before move().
                    if (!placed) rebuildHolding = true;
                    // The offset comes from the dragged symbol's old coordinates, which is why
                    // that symbol moves last. Model distances are scaled to window lengths, then
                    // added to the drop point, so the group keeps its shape.
                    int dx = submap->scaleLength(other->xCoord() - moved->xCoord());
                    int dy = submap->scaleHeight(other->yCoord() - moved->yCoord());
                    int nx = x + dx;
                    int ny = y + dy;
                    other->move(nx, ny);
                    if (placed && !submap->hasBackgroundGraphics()) {
                        SubmapBounds* b = submap->bounds();
                        // Bounds that are all 0 mean none are known. With bounds 0, 0, 500, 400, a
                        // symbol moved to x = 520 asks for a rescale, while one at exactly 500
                        // does not.
                        if (b != nullptr && (b->minX | b->minY | b->maxX | b->maxY) != 0 &&
                            (nx < b->minX || ny < b->minY || nx > b->maxX || ny > b->maxY))
                            rescale = true;
                    }
                }
                delete symbols;
            }
        }
        submap->setMoveInProgress(0);
        // Runs once, after the move flag is down and all the other symbols have their new places.
        if (rebuildHolding) submap->updateHoldingArea();
    }
    moved->move(x, y);
    if (rescale) submap->refreshGeometry();
}

void EuiDrag_CB(Widget widget, XtPointer clientData, XtPointer callData) {
    auto* win = static_cast<Main_win*>(clientData);
    auto* cb = static_cast<QzmapPointerCallbackStruct*>(callData);
    if (win == nullptr || cb == nullptr || cb->handle < 0 || cb->data == nullptr || QzmapIsMoving(widget)) return;
    auto* symbol = static_cast<MapSymbol*>(cb->data);
    // A symbol that executes something has no submap to drag out.
    if (symbol->hasExecuteBehavior()) return;
    MapObject* object = symbol->mapObject();
    if (object == nullptr) return;
    Submap* child = object->childSubmap();
    // Without a child submap there is no window to place, so only the opened event goes out.
    if (child == nullptr) {
        object->sendObjectOpenedEvent();
        return;
    }
    DisplayShell* shell = _displayShellPtr;
    if (shell == nullptr) return;

    // Zeroed so that the three frees below also hold when no image was delivered: XtFree and free
    // both accept null.
    QzmapDragImage image{};
    bool haveImage = QzmapGetDragImage(widget, cb->handle, &image) == 0;
    XPoint start{cb->x, cb->y};
    XPoint drop{0, 0};
    Window client = 0;
    int dragged = shell->dragOutline(start, &drop, &client, !haveImage, image);
    // The image belongs to this function and is released before the result is tested, so a
    // cancelled drag frees it too. The label comes from malloc, not from the Xt allocator.
    XtFree(reinterpret_cast<char*>(image.points));
    XtFree(reinterpret_cast<char*>(image.arcs));
    std::free(image.label);
    if (dragged != 0) return;

    // Stays null for a drop on the root window or on a window the shell does not know, and the
    // child then opens outside the view areas.
    ViewArea* target = nullptr;
    Display* dpy = XtDisplay(widget);
    if (client != 0 && client != RootWindow(dpy, DefaultScreen(dpy))) {
        if (MainWindow* window = shell->findMainWindowByWindow(client)) target = window->findViewArea();
    }
    Submap* own = symbol->submap();
    ViewNode* ownNode = own != nullptr ? own->viewNode() : win->viewNode();
    WindowPosition where;
    where.x = drop.x;
    where.y = drop.y;
    ViewNode* node = child->viewNode();
    if (node != nullptr) {
        // Already on screen: its view is raised where it is, and the drop position is not used.
        if (node->displayState() == 1) {
            if (node->view() != nullptr) node->view()->raise();
            object->sendObjectOpenedEvent();
            return;
        }
        // The placement has to be stored before the node is shown by one of the paths below.
        node->setPlacement(where);
        if (target != nullptr) {
            if (ownNode != nullptr) node->linkUnder(ownNode);
            target->showNode(node);
        } else {
            // The node still has a window of its own, so its old view is dropped and the shell
            // shows it afresh. Without a window the submap is displayed from the start.
            if (node->mainWin() != nullptr) {
                node->setView(nullptr);
                shell->showViewNode(node);
            } else {
                child->display(nullptr);
            }
            if (ownNode != nullptr) node->linkUnder(ownNode);
        }
        object->sendObjectOpenedEvent();
        return;
    }
    // A child without a node gets one here. Its parent must be current before createViewNode, and
    // its placement must be set before display().
    shell->setCurrentViewNode(ownNode);
    if (ViewNode* created = shell->createViewNode(child)) created->setPlacement(where);
    child->display(target);
    object->sendObjectOpenedEvent();
}

void Popup_CB(Widget, XtPointer clientData, XtPointer callData) {
    auto* win = static_cast<Main_win*>(clientData);
    auto* cb = static_cast<QzmapPointerCallbackStruct*>(callData);
    if (win == nullptr || cb == nullptr) return;
    // Empty ground and backbones both get the submap's menu. A backbone has a handle and may carry
    // data, but that data is not a symbol and must not be cast to one.
    if (cb->handle < 0 || cb->data == nullptr || isBackbone(cb->handle))
        win->popupSubmapMenu(cb->data, cb->x, cb->y);
    else
        win->popupSymbolMenu(static_cast<MapSymbol*>(cb->data), cb->x, cb->y);
}

void Resize_CB(Widget, XtPointer clientData, XtPointer callData) {
    auto* win = static_cast<Main_win*>(clientData);
    auto* cb = static_cast<QzmapResizeCallbackStruct*>(callData);
    if (win == nullptr || cb == nullptr || atlas == nullptr || atlas->map() == nullptr) return;
    SubmapWin* owner = win->submapWindow();
    if (owner == nullptr) return;
    // Xt writes these resources as Position, which is narrower than int, so the variables need
    // that type. Without a frame the window counts as lying at 0, 0.
    Position x = 0, y = 0;
    if (win->frame != nullptr) XtVaGetValues(win->frame, XmNx, &x, XmNy, &y, nullptr);
    // The radius goes back to the widget through the call data, so the widget can use it for this
    // same resize without a separate setting of the resource.
    cb->radius = owner->resized(x, y, cb->width, cb->height);
}

void BugWorkaround_CB(Widget, XtPointer, XEvent*, Boolean*) {}

// Displays the root submap in the window's own view. The check for a map comes before setBusy, so
// the error return has no busy state to clear.
void ShowRoot_CB(Widget, XtPointer clientData, XtPointer) {
    auto* win = static_cast<Main_win*>(clientData);
    if (win == nullptr) return;
    Map* map = win->map();
    if (map == nullptr) {
        win->showError(noMapText());
        return;
    }
    win->setBusy(True, nullptr);
    if (Submap* root = map->rootSubmap()) root->display(viewOf(win));
    win->setBusy(False, nullptr);
}

void ShowHome_CB(Widget, XtPointer clientData, XtPointer) {
    auto* win = static_cast<Main_win*>(clientData);
    if (win == nullptr) return;
    Map* map = win->map();
    if (map == nullptr) {
        win->showError(noMapText());
        return;
    }
    win->setBusy(True, nullptr);
    Submap* home = map->homeSubmap();
    // A map without a home submap shows its root instead.
    if (home == nullptr) home = map->rootSubmap();
    if (home != nullptr) home->display(viewOf(win));
    win->setBusy(False, nullptr);
}

void ShowParent_CB(Widget, XtPointer clientData, XtPointer) {
    auto* win = static_cast<Main_win*>(clientData);
    if (win == nullptr) return;
    if (win->map() == nullptr) {
        win->showError(noMapText());
        return;
    }
    win->setBusy(True, nullptr);
    Submap* submap = win->submap();
    if (submap == nullptr) {
        // Busy is cleared before the message appears, here and in the next check, so the window
        // does not stay busy while the operator reads it.
        win->setBusy(False, nullptr);
        win->showError(catalogMessage(3, 22, "No submap currently open."));
        return;
    }
    Submap* parent = submap->parentSubmap();
    if (parent == nullptr) {
        win->setBusy(False, nullptr);
        win->showError(catalogMessage(3, 23, "Submap does not have a parent."));
        return;
    }
    parent->display(viewOf(win));
    win->setBusy(False, nullptr);
}

void Maximize_CB(Widget, XtPointer clientData, XtPointer) {
    auto* win = static_cast<Main_win*>(clientData);
    // viewOf gives null for a null window, and the cast gives null for a view of another kind. A
    // non-null area therefore also proves that win is set.
    auto* area = dynamic_cast<ViewArea*>(viewOf(win));
    if (area == nullptr) return;
    win->setBusy(True, nullptr);
    area->maximize();
    win->setBusy(False, nullptr);
}

void Minimize_CB(Widget, XtPointer clientData, XtPointer) {
    auto* win = static_cast<Main_win*>(clientData);
    auto* area = dynamic_cast<ViewArea*>(viewOf(win));
    if (area == nullptr) return;
    win->setBusy(True, nullptr);
    area->minimize();
    win->setBusy(False, nullptr);
}

void Close_CB(Widget widget, XtPointer clientData, XtPointer) {
    auto* win = static_cast<Main_win*>(clientData);
    // A window that shows a submap closes through its SubmapWin, which informs the model. One
    // without a submap leads to the exit question instead.
    if (win != nullptr && win->submapWindow() != nullptr) {
        win->submapWindow()->close();
        return;
    }
    confirmExit(widget, 0, win);
}

void OpenSymbol_CB(Widget widget, XtPointer, XtPointer callData) {
    Main_win* win = actionWindow(widget, callData, nullptr);
    MapSymbol* symbol = win != nullptr ? win->popupSymbol() : nullptr;
    if (symbol == nullptr) return;
    // Takes the popup route of openSymbol: no view is named, and the current node is not put back
    // afterwards.
    openSymbol(win, symbol, false);
}

void StarCenter_CB(Widget widget, XtPointer, XtPointer callData) {
    Main_win* win = actionWindow(widget, callData, nullptr);
    MapSymbol* symbol = win != nullptr ? win->popupSymbol() : nullptr;
    Submap* submap = win != nullptr ? win->submap() : nullptr;
    // Two checks guard the call: the layout style must be 4, and the submap must really be a
    // StarSubmap, since the style number alone does not make the cast valid.
    if (symbol == nullptr || submap == nullptr || submap->layoutStyle() != 4) return;
    if (auto* star = dynamic_cast<StarSubmap*>(submap)) star->starCenter(symbol);
}

void ChangeSymbol_CB(Widget widget, XtPointer, XtPointer callData) {
    Main_win* win = actionWindow(widget, callData, nullptr);
    MapSymbol* symbol = win != nullptr ? win->popupSymbol() : nullptr;
    if (symbol == nullptr) return;
    // The symbol type's variety chooses the dialog: 1 opens kind 20, anything else kind 19. A
    // symbol without a registered type gets a warning and no dialog.
    if (SymbolType* type = symbol->symbolTypeEntry()) {
        openDialogByKind(widget, type->variety() == 1 ? 20 : 19, win);
        return;
    }
    std::string text = unknownSymbolTypeWarning();
    win->showWarning(text.c_str());
}

void DescSymbol_CB(Widget widget, XtPointer, XtPointer callData) {
    Main_win* win = actionWindow(widget, callData, nullptr);
    if (win == nullptr) return;
    openDialogByKind(widget, 21, win);
}

void DeleteSymbol_CB(Widget widget, XtPointer, XtPointer callData) {
    Main_win* win = actionWindow(widget, callData, nullptr);
    if (win == nullptr || win->popupSymbol() == nullptr) return;
    DeleteSymbol(win, win->popupSymbol());
}

void HideSymbol_CB(Widget widget, XtPointer, XtPointer callData) {
    Main_win* win = actionWindow(widget, callData, nullptr);
    if (win == nullptr || win->popupSymbol() == nullptr) return;
    HideSymbol(win, win->popupSymbol());
}

void DescObject_CB(Widget widget, XtPointer, XtPointer callData) {
    // Without a widget nothing happens, so unlike in the other actions the call data never serves
    // as the window.
    if (widget == nullptr) return;
    bool fromMenuBar = false;
    Main_win* win = actionWindow(widget, callData, &fromMenuBar);
    if (win == nullptr) return;
    MapObject* object = nullptr;
    // From the menu bar no symbol was clicked, so the first object of the selection is described.
    // An empty selection gives null and ends quietly.
    if (fromMenuBar) {
        Map* map = win->map();
        SelectionList* selection = map != nullptr ? map->selectionList() : nullptr;
        if (selection == nullptr) return;
        SelectionListIter it(selection);
        MapObject* first = it();
        if (first == nullptr) return;
        // The object is looked up again by its id, so one that the map no longer finds is not
        // described.
        object = map->findMapObject(first->objectId());
    } else {
        MapSymbol* symbol = win->popupSymbol();
        object = symbol != nullptr ? symbol->mapObject() : nullptr;
    }
    if (object == nullptr) return;
    Describe::describeObject(win, object);
}

void ObjAttributes_CB(Widget widget, XtPointer, XtPointer callData) {
    if (widget == nullptr) return;
    bool fromMenuBar = false;
    Main_win* win = actionWindow(widget, callData, &fromMenuBar);
    // Works only from a symbol popup; a call from the menu bar is ignored, whatever is selected.
    if (win == nullptr || fromMenuBar) return;
    MapSymbol* symbol = win->popupSymbol();
    MapObject* object = symbol != nullptr ? symbol->mapObject() : nullptr;
    if (object == nullptr) return;
    Describe::objectAttributes(win, object);
}
