// What the object menu manager puts into the shared merge and widget code.
#pragma once

#include "model/Globals.h"
#include "model/MapSymbol.h"
#include "model/Xbase.h"
#include "registration/MenuItem.h"
#include "registration/ObjMenuManager.h"
#include "src/menus/MenuMerge.h"
#include "widgets/MainWin.h"

namespace menus {

// Fills in the object-menu side of merge and widget code written against a traits type. It keeps
// no state: menu marks live on the MenuItem objects, widget work is forwarded to the manager
// passed in, and the font, pane and symbol are read from xbase or the window at each call. The Xt
// callbacks are constants, so they are fixed at compile time.
struct ObjMenuTraits {
    using Manager = ObjMenuManager;
    static constexpr const char* namePrefix = "objMenu";

    static bool contributes(MenuItem* registered) { return registered->isObjectMenuItem(); }
    // A top label gets its id by joining it to OBJECT_MENU_NAME.
    static char* topId(const char* label) { return joinPath(OBJECT_MENU_NAME, label); }
    static void markTop(MenuItem* merged) { merged->setObjectMenuItem(); }
    static bool isTop(MenuItem* merged) { return merged->isObjectMenuItem(); }
    static void markBelow(MenuItem* registered) { registered->markGenerated(); }
    static MenuList* menusOf(Manager* mgr) { return mgr->menus(); }
    static MenuItemList* topsOf(Manager* mgr) { return mgr->objMenuItems(); }

    static void createItemWidgets(Manager* mgr, Menu* holder, MenuItem* item, ItemFunction* f) {
        mgr->createItemWidgets(holder, item, f);
    }
    static void createSubmenuWidgets(Manager* mgr, MenuItem* item) { mgr->createSubmenuWidgets(item); }
    static void destroyItemWidgets(Manager* mgr, MenuItem* item) { mgr->destroyItemWidgets(item); }

    static constexpr XtCallbackProc greyingCallback = DoObjMenuGreying_CB;
    static constexpr XtCallbackProc itemCallback = DoObjMenuItem_CB;
    static constexpr XtCallbackProc destroyedCallback = ObjMenuWidgetDestroyed_CB;
    // Gives null while xbase or its resources do not exist yet, so a caller has to cope with
    // having no font.
    static XmFontList fontList() {
        return xbase != nullptr && xbase->resources() != nullptr ? xbase->resources()->symbolPopupMenuFont
                                                                 : nullptr;
    }
    static Widget topPane(Main_win* window) { return window->symbolPopupMenu(); }
    static Widget colourSource(Main_win* window) { return window->symbolPopupMenu(); }
    static int builtinApplicable(FunctionKeyword* keyword, Map* map, Submap* submap, Main_win* window) {
        // Without a window or a popup symbol the builtin is still asked, with a null map object.
        MapSymbol* symbol = window != nullptr ? window->popupSymbol() : nullptr;
        return isObjBuiltinApplicable(keyword, map, submap, symbol != nullptr ? symbol->mapObject() : nullptr);
    }
    static void beforeAction(Manager* mgr, Main_win* window, int* busy) {
        // Only the first action that finds the flag at 0 raises it and tells the manager; later
        // ones see 1 and skip both steps. A null flag skips them too.
        if (busy != nullptr && *busy == 0) {
            *busy = 1;
            mgr->setPopupBusy(window, 1);
        }
    }
};

}  // namespace menus
