// The menu bar manager: its life, the merge of every application's menu-bar
// entries and the menu bar of each window. The merge and the widgets are
// the code the object menu shares (MenuMerge.h, MenuWidgets.h).
#include "registration/MenuBarManager.h"

#include <vector>

#include "model/Exit.h"
#include "model/Map.h"
#include "model/Selection.h"
#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "src/menus/MenuBarTraits.h"
#include "src/menus/MenuLists.h"
#include "src/menus/MenuMerge.h"
#include "src/menus/MenuWidgets.h"
#include "widgets/MainWin.h"
#include "widgets/WidgetShield.h"

using Merge = menus::MenuMerge<menus::MenuBarTraits>;
using Widgets = menus::MenuWidgets<menus::MenuBarTraits>;

// The single installed manager. The Xt callbacks below carry only a window as client data, so they
// reach the manager through this pointer and do nothing while it is null.
MenuBarManager* MenuBarManager::menumgr = nullptr;
// A reference, not a second pointer: setting either name changes both, so the plain global name
// can't drift from the class member.
MenuBarManager*& menumgr = MenuBarManager::menumgr;

// The first manager built installs itself; a later one returns at once and leaves the installed
// one in place. Allocation uses nothrow, so running out of memory shows as a null container rather
// than an exception.
MenuBarManager::MenuBarManager() {
    if (menumgr != nullptr)
        return;
    menumgr = this;
    menuBarItems_ = new (std::nothrow) MenuItemList;
    menus_ = new (std::nothrow) MenuList;
    allItems_ = new (std::nothrow) MenuItemList;
    mainWins = new (std::nothrow) MainWinList;
    widgetWins = new (std::nothrow) MainWinMap;
    widgetItems = new (std::nothrow) MenuItemMap;
    selections = new (std::nothrow) SelectionCache;
    // One missing container is enough to take the installation back. The callbacks then find no
    // manager and return before they would use a null container.
    if (menuBarItems_ == nullptr || menus_ == nullptr || allItems_ == nullptr || mainWins == nullptr ||
        widgetWins == nullptr || widgetItems == nullptr || selections == nullptr)
        menumgr = nullptr;
}

MenuBarManager::~MenuBarManager() {
    // The merged entries and menus are reached through these two containers, so they must be freed
    // before the containers themselves are deleted.
    menus::freeMerged(allItems_, menus_);
    delete menuBarItems_;
    delete menus_;
    delete allItems_;
    delete mainWins;
    delete widgetWins;
    delete widgetItems;
    delete selections;
    // Only the installed manager clears the pointer. Destroying another instance must not cut the
    // callbacks off from the one in use.
    if (menumgr == this)
        menumgr = nullptr;
}

// Fills the three merge containers from the whole application list. No manager is handed over
// here, unlike the merge of a single application in addAppMenus.
int MenuBarManager::createMenus(AppList* apps) {
    return menus::createAllMenus<menus::MenuBarTraits>(menuBarItems_, menus_, allItems_, apps);
}

// The answer follows a menu bar that changes hands, because takeMenuBar enters each moved widget
// again under its new window.
Main_win* MenuBarManager::findMainWin(Widget widget) { return widgetWins->find(widget); }

void MenuBarManager::addAppMenus(App* app) {
    menus::mergeApp<menus::MenuBarTraits>(this, app, menuBarItems_, menus_, allItems_);
}

void MenuBarManager::removeAppMenus(App* app) {
    menus::unmergeApp<menus::MenuBarTraits>(this, app, menuBarItems_, menus_, allItems_);
}

// ---- the merge on given containers ----------------------------------------------------

int MenuBarManager::mergeMenuBarItem(MenuBarManager* mgr, MenuItemList* menuBarItems, MenuList* menus,
                                     MenuItemList* allItems, MenuItem* registered) {
    // The functions of this group work on the containers they are given and use none of this
    // object's own, so a caller decides which set of menus is changed.
    return Merge::mergeTop(mgr, menuBarItems, menus, allItems, registered);
}
int MenuBarManager::mergeMenuItem(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                                  MenuItem* registered) {
    return Merge::mergeMenuItem(mgr, menus, allItems, merged, registered);
}
int MenuBarManager::mergeMenu(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                              Menu* registered) {
    return Merge::mergeMenu(mgr, menus, allItems, merged, registered);
}
int MenuBarManager::mergeFunction(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* holder,
                                  MenuItem* merged, ItemFunction* registered) {
    return Merge::mergeFunction(mgr, menus, allItems, holder, merged, registered);
}
int MenuBarManager::checkMenuItem(Menu* merged, MenuItem* registered) {
    return Merge::checkMenuItem(merged, registered);
}
int MenuBarManager::checkFunction(MenuItem* merged, ItemFunction* registered) {
    return Merge::checkFunction(merged, registered);
}
void MenuBarManager::unmergeMenuBarItem(MenuBarManager* mgr, MenuItemList* menuBarItems, MenuList* menus,
                                        MenuItemList* allItems, MenuItem* registered) {
    Merge::unmergeTop(mgr, menuBarItems, menus, allItems, registered);
}
void MenuBarManager::unmergeMenuItem(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                                     MenuItem* registered) {
    Merge::unmergeMenuItem(mgr, menus, allItems, merged, registered);
}
void MenuBarManager::unmergeMenu(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems, Menu* merged,
                                 Menu* registered) {
    Merge::unmergeMenu(mgr, menus, allItems, merged, registered);
}
void MenuBarManager::unmergeFunction(MenuBarManager* mgr, MenuList* menus, MenuItemList* allItems,
                                     MenuItem* merged, ItemFunction* registered) {
    Merge::unmergeFunction(mgr, menus, allItems, merged, registered);
}
void MenuBarManager::collapseChain(MenuBarManager* mgr, MenuItem* item, MenuItem* stop) {
    Merge::collapseChain(mgr, item, stop);
}
void MenuBarManager::expandChain(MenuBarManager* mgr, MenuItem* item, MenuItem* stop) {
    Merge::expandChain(mgr, item, stop);
}

// ---- the windows' menu bars -----------------------------------------------------------

int MenuBarManager::buildMenuBar(Widget menuBar, Main_win* window) {
    // An empty top-level list gives -1, so the applications' entries have to be merged before a
    // window's bar is built.
    if (menuBar == nullptr || window == nullptr || menuBarItems_->size() == 0)
        return -1;
    MenuItemListIter it(menuBarItems_);
    for (MenuItem* entry = it++; entry != nullptr; entry = it++) {
        ItemFunction* f = entry->firstFunction();
        Menu* menu = entry->cascadeMenu();
        // Only an entry whose first function is a cascade with at least one item gets a button.
        // For example, an entry whose menu holds 0 items is passed over, so the bar shows no
        // button that opens nothing; the result is still 0.
        if (f == nullptr || f->kind != funcCascade || menu == nullptr || menu->items()->size() == 0)
            continue;
        // The holder is null because a top-level entry sits on the bar itself and in no merged
        // menu.
        Widget button = createItemWidget(menuBar, nullptr, entry, window, f);
        if (button != nullptr)
            createMenuWidgets(menus::paneOf(button), menu, window);
    }
    // Managed after the loop, when the buttons exist, so the bar is laid out once with its
    // children instead of again for each one.
    XtManageChild(menuBar);
    // Building again for a window already listed must not enter it twice: takeMenuBar and
    // destroyMenuBar remove a window with a single call.
    if (!mainWins->isIn(window))
        mainWins->add(window);
    return 0;
}

int MenuBarManager::destroyMenuBar(Widget menuBar, Main_win* window) {
    // Being in the list is what says the window has a bar. For a window not listed, or removed by
    // an earlier call, nothing is destroyed and the result is still 0.
    if (window != nullptr && mainWins->isIn(window)) {
        if (menuBar != nullptr)
            wsDestroyWidget(__FILE__, __LINE__, "destroyMenuBar", menuBar);
        mainWins->remove(window);
    }
    return 0;
}

// Hands the built widgets from one window to another without creating any. Three records have to
// agree afterwards: the item's widget per window, the window per widget, and the client data of
// the widget's callback. The widget-to-item map stays as it is, since each widget still belongs to
// the same item.
int MenuBarManager::takeMenuBar(Main_win* from, Main_win* to) {
    if (allItems_->size() == 0)
        return -1;
    MenuItemListIter it(allItems_);
    for (MenuItem* item = it++; item != nullptr; item = it++) {
        // Read before the removal on the next line, which drops the item's entry for the old
        // window.
        Widget w = item->widget(from);
        item->removeWidget(from);
        // An item that had no widget in the old window has nothing to hand over.
        if (w == nullptr)
            continue;
        item->setWidget(to, w, 1);
        widgetWins->remove(w);
        widgetWins->add(w, to);
        moveCallbacks(w, item, from, to);
    }
    mainWins->remove(from);
    if (!mainWins->isIn(to))
        mainWins->add(to);
    return 0;
}

void MenuBarManager::moveCallbacks(Widget widget, MenuItem* item, Main_win* from, Main_win* to) {
    ItemFunction* f = item != nullptr ? item->firstFunction() : nullptr;
    // A function that builds its own pane is left alone: the callback exchanged below is not the
    // one to move for it.
    if (widget == nullptr || f == nullptr || menus::buildsOwnPane(f))
        return;
    // The list and the procedure must be chosen by the same test. A cascade button greys its pane
    // as it opens; any other button runs its item when activated.
    const char* list = f->kind == funcCascade ? XmNcascadingCallback : XmNactivateCallback;
    XtCallbackProc proc = f->kind == funcCascade ? DoMenuGreying_CB : DoMenuItem_CB;
    // Xt finds a callback by procedure and client data together, so the old window must be named
    // here exactly as it was when added. Left in place, it would go on acting for the old window.
    XtRemoveCallback(widget, list, proc, from);
    XtAddCallback(widget, list, proc, to);
}

void MenuBarManager::createMenuWidgets(Widget pane, Menu* menu, Main_win* window) {
    Widgets::createMenuWidgets(this, pane, menu, window);
}
Widget MenuBarManager::createItemWidget(Widget pane, Menu* holder, MenuItem* item, Main_win* window,
                                        ItemFunction* function) {
    return Widgets::createItemWidget(this, pane, holder, item, window, function);
}
void MenuBarManager::createItemWidgets(Menu* holder, MenuItem* item, ItemFunction* function) {
    Widgets::createItemWidgets(this, holder, item, function);
}
void MenuBarManager::createSubmenuWidgets(MenuItem* item) { Widgets::createSubmenuWidgets(this, item); }
void MenuBarManager::destroyItemWidgets(MenuItem* item) { Widgets::destroyItemWidgets(this, item); }
void MenuBarManager::registerWidget(Widget widget, MenuItem* item, Main_win* window) {
    Widgets::registerWidget(this, widget, item, window);
}
void MenuBarManager::forgetWidget(Widget widget) { Widgets::forgetWidget(this, widget); }

// ---- greying and choosing -------------------------------------------------------------

SelectionEntry* MenuBarManager::selectionEntry(Map* map) {
    SelectionEntry* entry = selections->find(map);
    SelectionList* selection = map != nullptr ? map->selectionList() : nullptr;
    unsigned int count = selection != nullptr ? selection->changeCount() : 0;
    // An entry is reused while its stamp has reached the selection's change count: stamp 5 with
    // count 5 is kept, stamp 4 with count 5 is read again. Without a map there is no selection to
    // compare, so an existing entry always serves.
    if (entry != nullptr && (map == nullptr || entry->stamp >= count))
        return entry;
    QZwObjectIdList* objects = selection != nullptr ? selection->objectList() : nullptr;
    entry = selections->set(map, objects, count);
    // No entry took the list over, so it is freed here or it would leak.
    if (entry == nullptr && objects != nullptr)
        QZwDbFreeObjectIdList(objects);
    return entry;
}

int MenuBarManager::isItemApplicable(MenuItem* item, SelectionEntry* entry, Map* map, Main_win* window) {
    return Widgets::isItemApplicable(this, item, entry, map, window, nullptr);
}

// Motif calls the cascading callback just before the pane is shown, so the items are greyed for
// the selection of that moment.
void DoMenuGreying_CB(Widget cascade, XtPointer clientData, XtPointer) {
    MenuBarManager* mgr = MenuBarManager::menumgr;
    Main_win* window = static_cast<Main_win*>(clientData);
    if (mgr == nullptr || window == nullptr)
        return;
    Map* map = window->map();
    SelectionEntry* entry = mgr->selectionEntry(map);
    MenuItem* item = mgr->widgetItems->find(cascade);
    if (entry == nullptr || !menus::isCascadeItem(item))
        return;
    // Marked stale: the next lookup reads the selection again.
    entry->stamp = 0;
    Widgets::noteWindowMap(item, map, window, entry->stamp);
    Widgets::greyMenu(mgr, item, entry, map, window, nullptr, false);
}

void DoMenuItem_CB(Widget button, XtPointer clientData, XtPointer callData) {
    MenuBarManager* mgr = MenuBarManager::menumgr;
    Main_win* window = static_cast<Main_win*>(clientData);
    if (mgr == nullptr || window == nullptr)
        return;
    Map* map = window->map();
    SelectionEntry* entry = mgr->selectionEntry(map);
    MenuItem* item = mgr->widgetItems->find(button);
    if (entry == nullptr || item == nullptr || menus::isCascadeItem(item))
        return;
    // Checked again at the moment of choosing: an accelerator can activate an item without its
    // pane having been opened, and the selection may have changed since the greying.
    if (!mgr->isItemApplicable(item, entry, map, window)) {
        if (map != nullptr)
            item->disableOnMap(map, 1);
        return;
    }
    if (!Widgets::runItem(button, item, entry, map, window, callData))
        window->showError(menus::notStartedText());
}

// Widgets may be destroyed after the manager is gone, hence the test.
void MenuWidgetDestroyed_CB(Widget widget, XtPointer, XtPointer) {
    if (MenuBarManager::menumgr != nullptr)
        MenuBarManager::menumgr->forgetWidget(widget);
}

void FreePaneUserData_CB(Widget pane, XtPointer, XtPointer) {
    XtPointer record = nullptr;
    XtVaGetValues(pane, XmNuserData, &record, nullptr);
    if (record == nullptr)
        return;
    // Cleared before the record is freed, so the pane never holds a dangling pointer and a second
    // call finds null and returns.
    XtVaSetValues(pane, XmNuserData, nullptr, nullptr);
    // The creators allocate it the Xt way.
    XtFree(static_cast<char*>(record));
}

void buildAppMenuBar(Widget menuBar, Main_win* window) {
    if (menuBar != nullptr && MenuBarManager::menumgr != nullptr)
        MenuBarManager::menumgr->buildMenuBar(menuBar, window);
}

// ---- notifications of the map model ---------------------------------------------------

void MenuBarManager::selectionChanged(Map* map) { Widgets::selectionChanged(this, map); }
void MenuBarManager::mapClosed(Map* map) { Widgets::mapClosed(this, menuBarItems_, map); }
void MenuBarManager::reinstallAccelerator(Main_win* window) { Widgets::reinstallAccelerator(this, window); }
void MenuBarManager::forgetWindowMap(Main_win* window, Map* map) {
    Widgets::forgetWindowMap(menuBarItems_, window, map);
}

// Asks once, on the first listed window that is displayed, raising it so that the question appears
// with a visible window. With no window displayed, nothing is asked. The call needs its leading
// colons, since the plain name would find this method instead of the global function.
void MenuBarManager::confirmExit() {
    MainWinListIter it(mainWins);
    for (Main_win* window = it++; window != nullptr; window = it++) {
        if (!window->displayState())
            continue;
        window->raise();
        ::confirmExit(nullptr, 0, window);
        return;
    }
}
