// The object menu manager: its life, the merge of every application's
// object-menu items and the symbol popup of each window, greyed and run for
// the one object under the popup's symbol. The merge and the widgets are the
// menu bar's code (MenuMerge.h, MenuWidgets.h) over the object menu's traits.
#include "registration/ObjMenuManager.h"

#include <stdlib.h>

#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "src/menus/MenuLists.h"
#include "src/menus/MenuMerge.h"
#include "src/menus/MenuWidgets.h"
#include "src/menus/ObjMenuTraits.h"
#include "widgets/MainWin.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrUtil.h"

using Merge = menus::MenuMerge<menus::ObjMenuTraits>;
using Widgets = menus::MenuWidgets<menus::ObjMenuTraits>;

ObjMenuManager* ObjMenuManager::objmenumgr = nullptr;
ObjMenuManager*& objmenumgr = ObjMenuManager::objmenumgr;
Cursor ObjMenuManager::menuCursor = 0;

ObjMenuManager::ObjMenuManager() {
    if (objmenumgr != nullptr)
        return;
    objmenumgr = this;
    objMenuItems_ = new (std::nothrow) MenuItemList;
    menus_ = new (std::nothrow) MenuList;
    allItems_ = new (std::nothrow) MenuItemList;
    mainWins = new (std::nothrow) ObjMainWinList;
    widgetWins = new (std::nothrow) ObjMainWinMap;
    widgetItems = new (std::nothrow) ObjMenuItemMap;
    selections = new (std::nothrow) ObjSelectionCache;
    if (objMenuItems_ == nullptr || menus_ == nullptr || allItems_ == nullptr || mainWins == nullptr ||
        widgetWins == nullptr || widgetItems == nullptr || selections == nullptr)
        objmenumgr = nullptr;
}

ObjMenuManager::~ObjMenuManager() {
    menus::freeMerged(allItems_, menus_);
    delete objMenuItems_;
    delete menus_;
    delete allItems_;
    delete mainWins;
    delete widgetWins;
    delete widgetItems;
    delete selections;
    if (objmenumgr == this)
        objmenumgr = nullptr;
}

int ObjMenuManager::createMenus(AppList* apps) {
    return menus::createAllMenus<menus::ObjMenuTraits>(objMenuItems_, menus_, allItems_, apps);
}

Main_win* ObjMenuManager::findMainWin(Widget widget) { return widgetWins->find(widget); }

void ObjMenuManager::addAppMenus(App* app) {
    menus::mergeApp<menus::ObjMenuTraits>(this, app, objMenuItems_, menus_, allItems_);
}

void ObjMenuManager::removeAppMenus(App* app) {
    menus::unmergeApp<menus::ObjMenuTraits>(this, app, objMenuItems_, menus_, allItems_);
}

// ---- the merge on given containers ----------------------------------------------------

int ObjMenuManager::mergeObjMenuItem(ObjMenuManager* mgr, MenuItemList* objMenuItems, MenuList* menus,
                                     MenuItemList* allItems, MenuItem* registered) {
    return Merge::mergeTop(mgr, objMenuItems, menus, allItems, registered);
}
int ObjMenuManager::mergeMenuItem(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                                  MenuItem* registered) {
    return Merge::mergeMenuItem(mgr, menus, allItems, merged, registered);
}
int ObjMenuManager::mergeMenu(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                              Menu* registered) {
    return Merge::mergeMenu(mgr, menus, allItems, merged, registered);
}
int ObjMenuManager::mergeFunction(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* holder,
                                  MenuItem* merged, ItemFunction* registered) {
    return Merge::mergeFunction(mgr, menus, allItems, holder, merged, registered);
}
int ObjMenuManager::checkMenuItem(Menu* merged, MenuItem* registered) {
    return Merge::checkMenuItem(merged, registered);
}
int ObjMenuManager::checkFunction(MenuItem* merged, ItemFunction* registered) {
    return Merge::checkFunction(merged, registered);
}
void ObjMenuManager::unmergeObjMenuItem(ObjMenuManager* mgr, MenuItemList* objMenuItems, MenuList* menus,
                                        MenuItemList* allItems, MenuItem* registered) {
    Merge::unmergeTop(mgr, objMenuItems, menus, allItems, registered);
}
void ObjMenuManager::unmergeMenuItem(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                                     MenuItem* registered) {
    Merge::unmergeMenuItem(mgr, menus, allItems, merged, registered);
}
void ObjMenuManager::unmergeMenu(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                                 Menu* registered) {
    Merge::unmergeMenu(mgr, menus, allItems, merged, registered);
}
void ObjMenuManager::unmergeFunction(ObjMenuManager* mgr, MenuList* menus, MenuItemList* allItems,
                                     MenuItem* merged, ItemFunction* registered) {
    Merge::unmergeFunction(mgr, menus, allItems, merged, registered);
}
void ObjMenuManager::collapseChain(ObjMenuManager* mgr, MenuItem* item, MenuItem* stop) {
    Merge::collapseChain(mgr, item, stop);
}
void ObjMenuManager::expandChain(ObjMenuManager* mgr, MenuItem* item, MenuItem* stop) {
    Merge::expandChain(mgr, item, stop);
}

// ---- the windows' popups ----------------------------------------------------------------

int ObjMenuManager::buildObjMenu(Widget popup, Main_win* window) {
    if (popup == nullptr || window == nullptr || objMenuItems_->size() == 0)
        return -1;
    MenuItemListIter it(objMenuItems_);
    for (MenuItem* entry = it++; entry != nullptr; entry = it++) {
        ItemFunction* f = entry->firstFunction();
        if (f == nullptr)
            continue;
        if (f->kind == funcCascade) {
            Menu* menu = entry->cascadeMenu();
            if (menu == nullptr || menu->items()->size() == 0)
                continue;
            Widget button = createItemWidget(popup, nullptr, entry, window, f);
            if (button != nullptr)
                createMenuWidgets(menus::paneOf(button), menu, window);
        } else {
            // Actions, shell commands and built-ins may stand at the top.
            createItemWidget(popup, nullptr, entry, window, f);
        }
    }
    if (!mainWins->isIn(window))
        mainWins->add(window);
    return 0;
}

int ObjMenuManager::destroyObjMenu(Widget popup, Main_win* window) {
    if (popup != nullptr && !XzrIsBeingDestroyed(popup))
        wsDestroyWidget(__FILE__, __LINE__, "destroyObjMenu", popup);
    if (window != nullptr)
        mainWins->remove(window);
    return 0;
}

namespace {

// The entry of one greying or choice: the popup symbol's object alone.
struct PopupEntry {
    SelectionEntry entry;
    explicit PopupEntry(Main_win* window) {
        entry.map = window->map();
        MapSymbol* symbol = window->popupSymbol();
        MapObject* object = symbol != nullptr ? symbol->mapObject() : nullptr;
        if (object == nullptr || object->record() == nullptr)
            return;
        QZwObjectIdList* list = static_cast<QZwObjectIdList*>(malloc(sizeof(QZwObjectIdList)));
        QZwObjectId* ids = static_cast<QZwObjectId*>(malloc(sizeof(QZwObjectId)));
        if (list == nullptr || ids == nullptr) {
            free(list);
            free(ids);
            return;
        }
        ids[0] = object->objectId();
        list->count = 1;
        list->object_ids = ids;
        entry.objects = list;
    }
    ~PopupEntry() {
        if (entry.objects != nullptr)
            QZwDbFreeObjectIdList(entry.objects);
    }
    PopupEntry(const PopupEntry&) = delete;
    PopupEntry& operator=(const PopupEntry&) = delete;
};

}  // namespace

void ObjMenuManager::greyPopup(Widget popup, Main_win* window) {
    if (window == nullptr || popup == nullptr)
        return;
    PopupEntry occasion(window);
    Map* map = occasion.entry.map;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(popup, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    int busy = 0;
    for (Cardinal i = 0; i < count; ++i) {
        MenuItem* item = widgetItems->find(children[i]);
        if (item == nullptr || menus::isCascadeItem(item))
            continue;
        occasion.entry.stamp = map != nullptr ? item->mapSelection(map) : 0;
        if (isItemApplicable(item, &occasion.entry, map, window, &busy))
            item->sensitize(window, nullptr);
        else
            item->desensitize(window, nullptr);
    }
    if (busy)
        setPopupBusy(window, 0);
}

void ObjMenuManager::setPopupBusy(Main_win* window, int on) {
    Widget popup = window != nullptr ? window->symbolPopupMenu() : nullptr;
    if (popup == nullptr || !XtIsRealized(popup))
        return;
    if (on) {
        menuCursor = XmGetMenuCursor(XtDisplay(popup));
        XtGrabPointer(popup, True, 0, GrabModeAsync, GrabModeAsync, None, Main_win::busyc, CurrentTime);
    } else {
        XtGrabPointer(popup, True, 0, GrabModeAsync, GrabModeAsync, None, menuCursor, CurrentTime);
    }
}

void ObjMenuManager::createMenuWidgets(Widget pane, Menu* menu, Main_win* window) {
    Widgets::createMenuWidgets(this, pane, menu, window);
}
Widget ObjMenuManager::createItemWidget(Widget pane, Menu* holder, MenuItem* item, Main_win* window,
                                        ItemFunction* function) {
    return Widgets::createItemWidget(this, pane, holder, item, window, function);
}
void ObjMenuManager::createItemWidgets(Menu* holder, MenuItem* item, ItemFunction* function) {
    Widgets::createItemWidgets(this, holder, item, function);
}
void ObjMenuManager::createSubmenuWidgets(MenuItem* item) { Widgets::createSubmenuWidgets(this, item); }
void ObjMenuManager::destroyItemWidgets(MenuItem* item) { Widgets::destroyItemWidgets(this, item); }
void ObjMenuManager::registerWidget(Widget widget, MenuItem* item, Main_win* window) {
    Widgets::registerWidget(this, widget, item, window);
}
void ObjMenuManager::forgetWidget(Widget widget) { Widgets::forgetWidget(this, widget); }

int ObjMenuManager::isItemApplicable(MenuItem* item, SelectionEntry* entry, Map* map, Main_win* window, int* busy) {
    return Widgets::isItemApplicable(this, item, entry, map, window, busy);
}

void DoObjMenuGreying_CB(Widget cascade, XtPointer clientData, XtPointer) {
    ObjMenuManager* mgr = ObjMenuManager::objmenumgr;
    Main_win* window = static_cast<Main_win*>(clientData);
    if (mgr == nullptr || window == nullptr || window->popupSymbol() == nullptr)
        return;
    PopupEntry occasion(window);
    Map* map = occasion.entry.map;
    MenuItem* item = mgr->widgetItems->find(cascade);
    if (!menus::isCascadeItem(item))
        return;
    Widgets::noteWindowMap(item, map, window, 0);
    int busy = 0;
    Widgets::greyMenu(mgr, item, &occasion.entry, map, window, &busy, true);
    if (busy)
        mgr->setPopupBusy(window, 0);
}

void DoObjMenuItem_CB(Widget button, XtPointer clientData, XtPointer callData) {
    ObjMenuManager* mgr = ObjMenuManager::objmenumgr;
    Main_win* window = static_cast<Main_win*>(clientData);
    if (mgr == nullptr || window == nullptr || window->popupSymbol() == nullptr)
        return;
    MenuItem* item = mgr->widgetItems->find(button);
    if (item == nullptr || menus::isCascadeItem(item))
        return;
    PopupEntry occasion(window);
    Map* map = occasion.entry.map;
    occasion.entry.stamp = map != nullptr ? item->mapSelection(map) : 0;
    if (!mgr->isItemApplicable(item, &occasion.entry, map, window, nullptr)) {
        if (map != nullptr)
            item->disableOnMap(map, 1);
        return;
    }
    if (!Widgets::runItem(button, item, &occasion.entry, map, window, callData))
        window->showError(menus::notStartedText());
}

void ObjMenuWidgetDestroyed_CB(Widget widget, XtPointer, XtPointer) {
    if (ObjMenuManager::objmenumgr != nullptr)
        ObjMenuManager::objmenumgr->forgetWidget(widget);
}

void buildAppObjMenu(Widget popup, Main_win* window) {
    if (popup != nullptr && ObjMenuManager::objmenumgr != nullptr)
        ObjMenuManager::objmenumgr->buildObjMenu(popup, window);
}

// ---- notifications of the map model ---------------------------------------------------

void ObjMenuManager::selectionChanged(Map* map) { Widgets::selectionChanged(this, map); }
void ObjMenuManager::mapClosed(Map* map) { Widgets::mapClosed(this, objMenuItems_, map); }
void ObjMenuManager::reinstallAccelerator(Main_win* window) { Widgets::reinstallAccelerator(this, window); }
void ObjMenuManager::forgetWindowMap(Main_win* window, Map* map) {
    Widgets::forgetWindowMap(objMenuItems_, window, map);
}
