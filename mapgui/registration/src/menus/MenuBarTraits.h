// What the menu bar manager puts into the shared merge and widget code.
#pragma once

#include <string.h>

#include "model/Globals.h"
#include "model/Xbase.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuItem.h"
#include "widgets/MainWin.h"

namespace menus {

// Stateless hooks that hand each call on to the manager, item or window given to them. The label
// itself serves as the id of a top entry, so two applications that register the same label share
// one entry on the bar. The hooks that take a manager and use it do so without a check, so callers
// must pass a non-null one.
struct MenuBarTraits {
    using Manager = MenuBarManager;
    static constexpr const char* namePrefix = "menuBar";

    static bool contributes(MenuItem* registered) { return registered->isMenuBarItem(); }
    // The caller owns this copy; mergeTop and unmergeTop both free it.
    static char* topId(const char* label) { return strdup(label); }
    static void markTop(MenuItem* merged) { merged->setInMenu(); }
    static bool isTop(MenuItem* merged) { return merged->isMenuBarItem(); }
    static void markBelow(MenuItem*) {}
    static MenuList* menusOf(Manager* mgr) { return mgr->menus(); }
    static MenuItemList* topsOf(Manager* mgr) { return mgr->menuBarItems(); }

    static void createItemWidgets(Manager* mgr, Menu* holder, MenuItem* item, ItemFunction* f) {
        mgr->createItemWidgets(holder, item, f);
    }
    static void createSubmenuWidgets(Manager* mgr, MenuItem* item) { mgr->createSubmenuWidgets(item); }
    static void destroyItemWidgets(Manager* mgr, MenuItem* item) { mgr->destroyItemWidgets(item); }

    static constexpr XtCallbackProc greyingCallback = DoMenuGreying_CB;
    static constexpr XtCallbackProc itemCallback = DoMenuItem_CB;
    static constexpr XtCallbackProc destroyedCallback = MenuWidgetDestroyed_CB;
    static XmFontList fontList() {
        // Null as long as either xbase or its resources are missing, so a caller must be ready to
        // have no font list.
        return xbase != nullptr && xbase->resources() != nullptr ? xbase->resources()->menuBarFont : nullptr;
    }
    static Widget topPane(Main_win* window) { return window->menuBar(); }
    static Widget colourSource(Main_win* window) { return window->menuBar(); }
    static int builtinApplicable(FunctionKeyword* keyword, Map* map, Submap* submap, Main_win*) {
        return isBuiltinApplicable(keyword, map, submap);
    }
    static void beforeAction(Manager*, Main_win*, int*) {}
};

}  // namespace menus
