// The widget side of the menu managers, written once for the menu bar and
// the object menu: the item widgets of every window, their registration and
// forgetting, greying by the selection stamp and the running of a chosen
// item. Both managers have the same table members (mainWins, widgetWins,
// widgetItems, selections); the traits type adds
//   Manager, isTop(item), menusOf(mgr)
//   greyingCallback, itemCallback, destroyedCallback
//   fontList()               the font list of the menu's widgets, or null
//   topPane(window)          where top entries go (menu bar or popup)
//   colourSource(window)     the widget whose colours bitmap labels take
//   namePrefix               the stem of the widget names
//   builtinApplicable(keyword, map, submap, window)
//   beforeAction(mgr, window, busy)  called before an action is asked
#pragma once

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <Xm/CascadeB.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include "appmgr/AppManager.h"
#include "model/Map.h"
#include "registration/Action.h"
#include "registration/Menu.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "src/menus/ItemCommands.h"
#include "widgets/Create.h"
#include "widgets/MainWin.h"
#include "widgets/Menus.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrUtil.h"

namespace menus {

// A stable widget name from a stem and a label: letters and digits kept,
// anything else one underscore.
std::string widgetName(const char* stem, const char* label);
// The text shown when no function of a chosen item started.
const char* notStartedText();

inline bool isCascadeItem(MenuItem* item) {
    return item != nullptr && item->functions() != nullptr && item->functions()->kind() == funcCascade &&
           item->functions()->size() > 0;
}

inline bool buildsOwnPane(ItemFunction* f) {
    return f != nullptr && f->kind == funcBuiltin && f->builtin() != nullptr &&
           (f->builtin()->flags & fnSubMenu) != 0;
}

// The item a widget of a collapsed chain stands for.
inline MenuItem* shownItem(MenuItem* item) {
    if (item != nullptr && item->isAttached())
        return item->parentLink()->last;
    return item;
}

inline Widget paneOf(Widget w) {
    XtPointer pane = nullptr;
    if (w != nullptr)
        XtVaGetValues(w, XmNuserData, &pane, nullptr);
    return static_cast<Widget>(pane);
}

template <class T>
struct MenuWidgets {
    using Mgr = typename T::Manager;

    static void registerWidget(Mgr* mgr, Widget w, MenuItem* item, Main_win* window) {
        if (w == nullptr || item == nullptr || window == nullptr)
            return;
        mgr->widgetItems->remove(w);
        mgr->widgetWins->remove(w);
        mgr->widgetItems->add(w, item);
        mgr->widgetWins->add(w, window);
        item->setWidget(window, w, 1);
        XtAddCallback(w, XmNdestroyCallback, T::destroyedCallback, nullptr);
    }

    // Drops every record of the widget; a cascade's or self-built pane goes
    // with it.
    static void forgetWidget(Mgr* mgr, Widget w) {
        if (w == nullptr)
            return;
        Main_win* window = mgr->widgetWins->find(w);
        MenuItem* item = mgr->widgetItems->find(w);
        mgr->widgetItems->remove(w);
        mgr->widgetWins->remove(w);
        if (window == nullptr || item == nullptr)
            return;
        ItemFunction* f = item->firstFunction();
        if (f != nullptr && (f->kind == funcCascade || buildsOwnPane(f))) {
            Widget pane = paneOf(w);
            if (pane != nullptr && !XzrIsBeingDestroyed(pane)) {
                XtVaSetValues(w, XmNuserData, nullptr, nullptr);
                if (XtParent(pane) != nullptr)
                    XtVaSetValues(XtParent(pane), XmNx, 0, XmNy, 0, nullptr);
                wsDestroyWidget(__FILE__, __LINE__, "forgetWidget", pane);
            }
        }
        if (item->widget(window) == w)
            item->removeWidget(window);
    }

    static void destroyItemWidgets(Mgr* mgr, MenuItem* item) {
        if (item == nullptr || mgr->mainWins == nullptr)
            return;
        MainWinListIter it(mgr->mainWins);
        for (Main_win* window = it++; window != nullptr; window = it++) {
            item->clearWindowMap(window->map(), window);
            Widget w = item->widget(window);
            if (w == nullptr)
                continue;
            // Forgotten before the destroy: Xt may run the destroy callback
            // only after the item itself is gone.
            forgetWidget(mgr, w);
            if (!XzrIsBeingDestroyed(w))
                wsDestroyWidget(__FILE__, __LINE__, "destroyItemWidgets", w);
        }
    }

    static Widget createItemWidget(Mgr* mgr, Widget pane, Menu* holder, MenuItem* item, Main_win* window,
                                   ItemFunction* f) {
        if (pane == nullptr || item == nullptr || window == nullptr || f == nullptr)
            return nullptr;
        const char* label = item->isAttached() ? item->parentLink()->label : item->label();
        if (label == nullptr)
            return nullptr;
        XmFontList font = T::fontList();
        Widget w = nullptr;
        if (f->kind == funcCascade) {
            std::string name = widgetName(T::namePrefix, label);
            Widget sub = CreatePulldownMenu(pane, &w, label, name.c_str(), nullptr, nullptr);
            if (w == nullptr)
                return nullptr;
            XtVaSetValues(w, XmNuserData, sub, nullptr);
            XtAddCallback(w, XmNcascadingCallback, T::greyingCallback, window);
            if (font != nullptr && sub != nullptr)
                XtVaSetValues(sub, XmNlabelFontList, font, XmNbuttonFontList, font, nullptr);
        } else if (buildsOwnPane(f)) {
            FunctionKeyword* k = f->builtin();
            if (k->createSubMenu == nullptr)
                return nullptr;
            Widget sub = k->createSubMenu(pane, &w, label, window);
            if (w == nullptr)
                return nullptr;
            XtVaSetValues(w, XmNuserData, sub, nullptr);
            if (sub != nullptr) {
                XtAddCallback(sub, XmNdestroyCallback, FreePaneUserData_CB, nullptr);
                if (font != nullptr) {
                    XtVaSetValues(sub, XmNlabelFontList, font, XmNbuttonFontList, font, nullptr);
                    Widget* toggles = static_cast<Widget*>(static_cast<void*>(paneOf(sub)));
                    for (int i = 0; toggles != nullptr && i < 2; ++i)
                        if (toggles[i] != nullptr)
                            XtVaSetValues(toggles[i], XmNfontList, font, nullptr);
                }
            }
        } else {
            std::string name = widgetName(T::namePrefix, label);
            name += "_i";
            w = CreateMenuItem(pane, label, name.c_str(), 0, T::itemCallback, window);
            if (w == nullptr)
                return nullptr;
        }
        if (font != nullptr)
            XtVaSetValues(w, XmNfontList, font, nullptr);
        if (item->isBitmapLabel())
            setBitmapLabel(w, label, T::colourSource(window));
        if (holder == nullptr && item->isHelpItem() && XmIsRowColumn(pane))
            XtVaSetValues(pane, XmNmenuHelpWidget, w, nullptr);
        const char* mnemonic = item->isAttached() && item->parentLink()->first != nullptr
                                   ? item->parentLink()->first->mnemonic()
                                   : item->mnemonic();
        if (mnemonic != nullptr && mnemonic[0] != '\0')
            XtVaSetValues(w, XmNmnemonic, static_cast<KeySym>(static_cast<unsigned char>(mnemonic[0])), nullptr);
        if (holder != nullptr && item->accelerator() != nullptr && f->kind != funcCascade) {
            char* shown = MenuItem::makeAcceleratorText(item->accelerator());
            XmString text = MakeXmString(shown != nullptr ? shown : item->accelerator());
            XtVaSetValues(w, XmNaccelerator, item->accelerator(), XmNacceleratorText, text, nullptr);
            XmStringFree(text);
            free(shown);
        }
        XtVaSetValues(w, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
        registerWidget(mgr, w, item, window);
        return w;
    }

    static void createMenuWidgets(Mgr* mgr, Widget pane, Menu* menu, Main_win* window) {
        if (pane == nullptr || menu == nullptr)
            return;
        MenuItemListIter it(menu->items());
        for (MenuItem* m = it++; m != nullptr; m = it++) {
            MenuItem* item = shownItem(m);
            if (item == nullptr)
                continue;
            ItemFunction* f = item->firstFunction();
            if (f == nullptr)
                continue;
            Menu* sub = f->kind == funcCascade ? item->cascadeMenu() : nullptr;
            if (f->kind == funcCascade && (sub == nullptr || sub->items()->size() == 0))
                continue;
            Widget w = createItemWidget(mgr, pane, menu, item, window, f);
            if (w != nullptr && sub != nullptr)
                createMenuWidgets(mgr, paneOf(w), sub, window);
        }
    }

    static void createItemWidgets(Mgr* mgr, Menu* holder, MenuItem* item, ItemFunction* f) {
        if (f == nullptr || item == nullptr || mgr->mainWins == nullptr)
            return;
        if (f->kind == funcCascade && (f->menu() == nullptr || f->menu()->items()->size() == 0))
            return;
        MenuItem* parent = holder != nullptr ? holder->parentItems()->first() : nullptr;
        if (parent != nullptr && parent->isAttached()) {
            if (item->isAttached() && item->parentLink()->first == parent->parentLink()->first) {
                MenuItem* opener = findOpener(mgr, parent->menuName());
                parent = opener != nullptr && opener->isAttached() ? opener->parentLink()->last : opener;
            } else {
                parent = parent->parentLink()->last;
            }
        }
        MainWinListIter it(mgr->mainWins);
        for (Main_win* window = it++; window != nullptr; window = it++) {
            if (item->widget(window) != nullptr)
                continue;
            Widget pane = nullptr;
            if (parent != nullptr) {
                Widget pw = parent->widget(window);
                if (pw == nullptr)
                    continue;
                pane = paneOf(pw);
                parent->clearWindowMap(window->map(), window);
            } else if (holder == nullptr) {
                pane = T::topPane(window);
            }
            if (pane != nullptr)
                createItemWidget(mgr, pane, holder, item, window, f);
        }
    }

    static void createSubmenuWidgets(Mgr* mgr, MenuItem* item) {
        Menu* menu = item != nullptr ? item->cascadeMenu() : nullptr;
        if (menu == nullptr)
            return;
        MenuItemListIter it(menu->items());
        for (MenuItem* m = it++; m != nullptr; m = it++) {
            ItemFunction* f = m->firstFunction();
            if (f == nullptr)
                continue;
            createItemWidgets(mgr, menu, m, f);
            if (f->kind == funcCascade)
                createSubmenuWidgets(mgr, m);
        }
    }

    // The item that opens the menu of that name: a merged item of that id,
    // else a top entry whose menu it is.
    static MenuItem* findOpener(Mgr* mgr, const char* menuName) {
        if (menuName == nullptr)
            return nullptr;
        MenuItem* item = mgr->allItems()->find(menuName);
        if (item != nullptr)
            return item;
        Menu* menu = T::menusOf(mgr)->find(menuName);
        return menu != nullptr ? menu->parentItems()->first() : nullptr;
    }

    // ---- greying ---------------------------------------------------------------------

    static void noteWindowMap(MenuItem* item, Map* map, Main_win* window, unsigned int stamp) {
        if (window->submap() == nullptr || map == nullptr || map->isClosing())
            return;
        item->setWindowMap(map, window);
        item->setMapSelection(map, stamp);
        item->setWindowSelection(window, stamp);
    }

    static int isItemApplicable(Mgr* mgr, MenuItem* item, SelectionEntry* entry, Map* map, Main_win* window,
                                int* busy) {
        item = shownItem(item);
        if (item == nullptr || window == nullptr || entry == nullptr)
            return 0;
        ItemFuncList* functions = item->functions();
        if (functions == nullptr)
            return 0;
        if (functions->kind() == funcCascade)
            return 1;
        if (!item->isPermitted())
            return 0;
        if (map != nullptr && map->isClosing())
            return functions->kind() == funcBuiltin && buildsOwnPane(item->firstFunction()) ? 1 : 0;
        noteWindowMap(item, map, window, entry->stamp);
        Submap* submap = window->submap();
        int ok = 0;
        ItemFuncListIter it(functions);
        for (ItemFunction* f = it++; f != nullptr && ok == 0; f = it++) {
            if (f->kind == funcCascade || buildsOwnPane(f)) {
                ok = 1;
            } else if (f->kind == funcBuiltin) {
                ok = T::builtinApplicable(f->builtin(), map, submap, window);
            } else if (f->type == funcTypeCommand) {
                ok = map != nullptr && !map->isSnapshot() ? 1 : 0;
            } else if (f->action() != nullptr) {
                T::beforeAction(mgr, window, busy);
                ok = f->action()->isApplicable(map, entry->objects, entry->stamp) ? 1 : 0;
            }
        }
        if (map != nullptr) {
            if (ok)
                item->enableOnMap(map, 0);
            else
                item->disableOnMap(map, 0);
        }
        return ok;
    }

    // Greys the items of a cascade's menu in one window.
    static void greyMenu(Mgr* mgr, MenuItem* cascade, SelectionEntry* entry, Map* map, Main_win* window, int* busy,
                         bool ownStamps) {
        Menu* menu = cascade->cascadeMenu();
        if (menu == nullptr)
            return;
        MenuItemListIter it(menu->items());
        for (MenuItem* m = it++; m != nullptr; m = it++) {
            MenuItem* item = shownItem(m);
            if (item == nullptr)
                continue;
            if (ownStamps)
                entry->stamp = map != nullptr ? item->mapSelection(map) : 0;
            if (isItemApplicable(mgr, item, entry, map, window, busy))
                item->sensitize(window, nullptr);
            else
                item->desensitize(window, nullptr);
        }
    }

    // ---- choosing ----------------------------------------------------------------------

    // Runs every function of the item in order; whether one started.
    static int runItem(Widget button, MenuItem* item, SelectionEntry* entry, Map* map, Main_win* window,
                       XtPointer callData) {
        Submap* submap = window->submap();
        int started = 0;
        ItemFuncListIter it(item->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++) {
            if (f->kind == funcBuiltin) {
                FunctionKeyword* k = f->builtin();
                if (k != nullptr && !buildsOwnPane(f) && T::builtinApplicable(k, map, submap, window) &&
                    k->handler != nullptr) {
                    k->handler(button, k->argument, callData);
                    started = 1;
                }
            } else if (f->kind == funcAction && f->type == funcTypeCommand) {
                if ((map != nullptr && map->isSnapshot()) || AppManager::appmgr == nullptr)
                    continue;
                Command* command = itemCommand(f);
                if (command == nullptr)
                    continue;
                window->setBusy(True, nullptr);
                if (AppManager::appmgr->startCommand(command, entry->objects, item->label(), nullptr, nullptr,
                                                     window->windowWidget()) != nullptr)
                    started = 1;
                window->setBusy(False, nullptr);
            } else if (f->kind == funcAction) {
                Action* action = f->action();
                if (action == nullptr)
                    continue;
                window->setBusy(True, nullptr);
                if (action->invoke(item, map, submap, entry->objects, entry->stamp, window->windowWidget()) == 0)
                    started = 1;
                window->setBusy(False, nullptr);
            }
        }
        return started;
    }

    // ---- notifications --------------------------------------------------------------------

    static void selectionChanged(Mgr* mgr, Map* map) {
        if (map == nullptr)
            return;
        MenuItemListIter it(mgr->allItems());
        for (MenuItem* item = it++; item != nullptr; item = it++)
            if (item->accelerator() != nullptr && !isCascadeItem(item))
                item->enableOnMap(map, 1);
    }

    static void reinstallAccelerator(Mgr* mgr, Main_win* window) {
        MenuItemListIter it(mgr->allItems());
        for (MenuItem* item = it++; item != nullptr; item = it++) {
            if (item->accelerator() == nullptr)
                continue;
            Widget w = item->widget(window);
            if (w != nullptr)
                XtVaSetValues(w, XmNaccelerator, item->accelerator(), nullptr);
            return;
        }
    }

    static void walk(MenuItem* item, Map* map, Main_win* window, int depth) {
        if (item == nullptr || depth > 1000)
            return;
        if (window != nullptr)
            item->clearWindowMap(map, window);
        Menu* menu = item->cascadeMenu();
        if (menu == nullptr) {
            if (window == nullptr)
                item->removeMapEntry(map);
            return;
        }
        MenuItemListIter it(menu->items());
        for (MenuItem* m = it++; m != nullptr; m = it++)
            walk(m, map, window, depth + 1);
    }

    static void mapClosed(Mgr* mgr, MenuItemList* tops, Map* map) {
        mgr->selections->remove(map);
        MenuItemListIter it(tops);
        for (MenuItem* top = it++; top != nullptr; top = it++)
            walk(top, map, nullptr, 0);
    }

    static void forgetWindowMap(MenuItemList* tops, Main_win* window, Map* map) {
        if (window == nullptr)
            return;
        MenuItemListIter it(tops);
        for (MenuItem* top = it++; top != nullptr; top = it++)
            walk(top, map, window, 0);
    }

private:
    static void setBitmapLabel(Widget w, const char* name, Widget colours) {
        if (colours == nullptr)
            return;
        Pixel fg = 0, bg = 0;
        XtVaGetValues(colours, XmNforeground, &fg, XmNbackground, &bg, nullptr);
        Pixmap pixmap = XmGetPixmap(XtScreen(colours), const_cast<char*>(name), fg, bg);
        if (pixmap == XmUNSPECIFIED_PIXMAP)
            return;
        XtVaSetValues(w, XmNlabelType, XmPIXMAP, XmNlabelPixmap, pixmap, XmNlabelInsensitivePixmap, pixmap,
                      nullptr);
    }
};

}  // namespace menus
