// A registry read from registration files of the test's own (real parser,
// loaders, records, application manager, path manager and object database)
// and the program's registration work area over it. The menu managers and
// the tool palette are what the test program links: their recording fakes,
// or the real managers where a program links them (then built from the
// registry as start-up builds them).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../loading/LoadingFixture.h"
#include "model/Globals.h"
#include "registration/Action.h"
#include "registration/AppInfo.h"
#include "registration/Menu.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuItem.h"
#include "registration/ObjMenuManager.h"
#include "registration/RegWork.h"
#include "registration/ToolItem.h"
#include "registration/ToolPalManager.h"

class WorkFixture : public LoadingFixture {
protected:
    void SetUp() override {
        LoadingFixture::SetUp();
        work = RegWork::regwork;
        ASSERT_NE(work, nullptr);
        holderInfo = new AppInfo;
    }

    void TearDown() override {
        if (work->lockHolder() != nullptr) {
            work->setLockHolder(nullptr);
            work->discardPending();
            work->clearMenuBar();
            work->clearObjMenu();
        }
        delete holderInfo;
        holderInfo = nullptr;
        delete menuManager;
        delete objManager;
        menuManager = nullptr;
        objManager = nullptr;
        // The messages the merges queued.
        char** queued = getParserErrors(1);
        for (char** m = queued; m != nullptr && *m != nullptr; ++m)
            free(*m);
        free(queued);
        MenuBarManager::menumgr = nullptr;
        ObjMenuManager::objmenumgr = nullptr;
        ToolPalManager::toolmgr = nullptr;
        LoadingFixture::TearDown();
    }

    static std::string app(const std::string& name, const std::string& body) {
        return "Application \"" + name + "\"\n{\n" + body + "\n}\n";
    }

    // Registration files (relative to the registration directory), read
    // into the registry; the managers come up as the program brings them up.
    void load(const std::vector<std::pair<std::string, std::string>>& files) {
        for (auto& f : files)
            file("registration/" + f.first, f.second);
        start();
        testing::internal::CaptureStderr();
        int loaded = manager->loadApplications(0, 0);
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(loaded, 0) << err;
        bringUpManagers();
    }

    // Real managers set themselves up; a fake's constructor records only,
    // and the test names it as the program would.
    void bringUpManagers() {
        menuManager = new MenuBarManager;
        objManager = new ObjMenuManager;
        if (MenuBarManager::menumgr == nullptr)
            MenuBarManager::menumgr = menuManager;
        if (ObjMenuManager::objmenumgr == nullptr)
            ObjMenuManager::objmenumgr = objManager;
        menuManager->createMenus(manager->appList());
        objManager->createMenus(manager->appList());
    }

    // The lock as the lock request takes it.
    void lock() {
        work->setLockHolder(holder());
        work->copyApps(manager->appList());
        work->copyMenuBar(menumgr->menuBarItems(), menumgr->menus(), menumgr->allItems());
        work->copyObjMenu(objmenumgr->objMenuItems(), objmenumgr->menus(), objmenumgr->allItems());
    }
    void unlock() {
        work->setLockHolder(nullptr);
        work->discardPending();
        work->clearMenuBar();
        work->clearObjMenu();
    }
    void undo() {
        work->discardPending();
        work->clearMenuBar();
        work->clearObjMenu();
        lock();
    }

    // A connection record of no application (the writer names the
    // holder's application when there is one).
    AppInfo* holder() { return holderInfo; }

    // What a changing request does first: the application's pending copy.
    App* pending(const char* name) {
        App* a = work->findApp(name);
        if (a == nullptr)
            return nullptr;
        a->backup();
        return a->pendingCopy();
    }
    MenuItem* pendingItem(App* copy, const char* id) {
        MenuItem* item = copy->menuItems() != nullptr ? copy->menuItems()->find(id) : nullptr;
        if (item == nullptr)
            return nullptr;
        item->backup();
        return item->pendingCopy();
    }
    Menu* pendingMenu(App* copy, const char* name) {
        Menu* menu = copy->menus() != nullptr ? copy->menus()->find(name) : nullptr;
        if (menu == nullptr)
            return nullptr;
        menu->backup();
        return menu->pendingCopy();
    }
    // A new item as the create request makes it (its own pending copy).
    MenuItem* newItem(App* copy, const char* label) {
        char* id = work->newItemId(NEW_MENU_ITEM_PREFIX);
        auto* item = new MenuItem;
        item->setItemId(id);
        free(id);
        item->setLabel(label);
        item->setAppName(copy->name());
        item->setPendingCopy(item);
        copy->addMenuItem(item);
        item->markModified();
        copy->markChanged();
        return item;
    }

    // The labels of a list, in its order.
    static std::vector<std::string> labels(MenuItemList* list) {
        std::vector<std::string> out;
        if (list == nullptr)
            return out;
        MenuItemListIter it(list);
        for (MenuItem* m = it++; m != nullptr; m = it++)
            out.push_back(m->label() != nullptr ? m->label() : "");
        return out;
    }
    static std::vector<std::string> functionTexts(MenuItem* item) {
        std::vector<std::string> out;
        ItemFuncListIter it(item->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++) {
            if (f->menu() != nullptr)
                out.push_back(std::string("menu ") + f->menu()->name());
            else if (f->action() != nullptr)
                out.push_back(std::string("action ") + f->action()->name());
            else if (f->command() != nullptr)
                out.push_back(std::string("command ") + f->command());
            else
                out.push_back("builtin");
        }
        return out;
    }

    std::string regDir() const { return root + "/registration"; }

    RegWork* work = nullptr;
    MenuBarManager* menuManager = nullptr;
    ObjMenuManager* objManager = nullptr;
    AppInfo* holderInfo = nullptr;
};
