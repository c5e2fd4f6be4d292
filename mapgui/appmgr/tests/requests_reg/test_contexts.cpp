// The registration update lock (blocking and not), saving, undoing and
// unlocking; registration contexts and their renames; the menu path
// separator; deleting a menu.
#include <stdint.h>
#include <string.h>

#include "RegWorld.h"
#include "appmgr/CmdInstance.h"
#include "qzwmsgchannel.h"
#include "appmgr/Requests.h"
#include "qzwapirecords.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"

namespace {

class Contexts : public RegWorld {
protected:
    void SetUp() override {
        RegWorld::SetUp();
        own = addApp("Owner", nullptr, "owner -d");
        base = addApp("Base");
        first = connect(own);
        second = connect(base);
    }
    // The calls to the work area's lock-cycle operations since the call
    // log had `from` entries, in order.
    std::vector<std::string> cycle(size_t from) {
        std::vector<std::string> names;
        const std::vector<qzfake::Call>& log = qzfake::calls();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].name.rfind("RegWork::", 0) == 0 && log[i].name != "RegWork::findApp")
                names.push_back(log[i].name.substr(9));
        return names;
    }
    App* own = nullptr;
    App* base = nullptr;
    AppInfo* first = nullptr;
    AppInfo* second = nullptr;
};

TEST_F(Contexts, LockWithoutBlockingIsRefusedWhileAnyoneHoldsIt) {
    ASSERT_EQ(0, qzwLockRegUpdates(first, 0));
    EXPECT_EQ(first, work->lockHolder());
    ASSERT_NE(nullptr, work->findApp("Base")) << "the update starts from the registry";
    EXPECT_EQ(-1, qzwLockRegUpdates(second, 0));
    EXPECT_EQ(17, _QZwError);
    EXPECT_EQ(-1, qzwLockRegUpdates(first, 0)) << "the holder itself included";
    EXPECT_EQ(17, _QZwError);
    EXPECT_EQ(first, work->lockHolder());
    EXPECT_EQ(-1, qzwLockRegUpdates(connect(nullptr), 1));
    EXPECT_EQ(1, _QZwError);
}

TEST_F(Contexts, BlockingRelockByTheHolderDropsItsUnsavedWork) {
    ASSERT_EQ(0, qzwLockRegUpdates(first, 0));
    own->backup();
    ASSERT_NE(nullptr, own->pendingCopy());
    size_t from = qzfake::calls().size();
    ASSERT_EQ(0, qzwLockRegUpdates(first, 1));
    EXPECT_EQ(nullptr, own->pendingCopy()) << "unsaved changes are gone";
    EXPECT_EQ(first, work->lockHolder());
    EXPECT_EQ((std::vector<std::string>{"discardPending", "clearMenuBar", "clearObjMenu", "copyApps"}), cycle(from));
}

// The waiting request serves the program's events itself; the holder's
// unlock arrives among them.
TEST_F(Contexts, BlockingLockWaitsUntilTheHolderUnlocks) {
    ASSERT_EQ(0, qzwLockRegUpdates(first, 0));
    int served = 0;
    qzfake::onCall<void>("ProcessNextEvent", [&](const void*) {
        if (++served == 3) {
            EXPECT_EQ(0, qzwUnlockRegUpdates(first));
        }
    });
    ASSERT_EQ(0, qzwLockRegUpdates(second, 1));
    EXPECT_EQ(3, served);
    EXPECT_EQ(second, work->lockHolder());
    EXPECT_NE(nullptr, work->appList()) << "a fresh update for the new holder";
}

TEST_F(Contexts, WaitsNestedInsideEachOtherLetTheInnermostTakeTheLock) {
    AppInfo* third = connect(own);
    ASSERT_EQ(0, qzwLockRegUpdates(first, 0));
    int served = 0;
    int innerResult = -2;
    qzfake::onCall<void>("ProcessNextEvent", [&](const void*) {
        ++served;
        if (served == 1) {
            innerResult = qzwLockRegUpdates(third, 1);  // a second wait, inside the first
        } else if (served == 2) {
            qzwUnlockRegUpdates(first);
        } else if (served == 3) {
            EXPECT_EQ(third, work->lockHolder()) << "the inner wait saw it first";
            qzwUnlockRegUpdates(third);
        }
    });
    ASSERT_EQ(0, qzwLockRegUpdates(second, 1));
    EXPECT_EQ(0, innerResult);
    EXPECT_EQ(second, work->lockHolder());
}

// A waiting connection whose process ends is torn down only after its
// request returns; the wait has to notice and give up, not hold on to a
// connection that can never use the lock.
TEST_F(Contexts, BlockingLockGivesUpWhenItsConnectionGoes) {
    ASSERT_EQ(0, qzwLockRegUpdates(first, 0));
    _MsgChannel live;
    ASSERT_GE(live.advertise(0, 5), 0);
    struct Case {
        const char* what;
        void (*end)(CmdInstance*);
    } cases[] = {
        {"its exit was handled", [](CmdInstance* i) { i->pid = 0; }},
        {"it was disconnected", [](CmdInstance* i) { i->channel = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CmdInstance* instance = new CmdInstance(4242, nullptr);
        instance->pid = 4242;
        instance->channel = &live;
        second->instance = instance;
        int served = 0;
        qzfake::onCall<void>("ProcessNextEvent", [&](const void*) {
            if (++served == 2)
                c.end(instance);
        });
        EXPECT_EQ(-1, qzwLockRegUpdates(second, 1));
        EXPECT_EQ(17, _QZwError);
        EXPECT_EQ(2, served);
        EXPECT_EQ(first, work->lockHolder());
        second->instance = nullptr;
        instance->channel = nullptr;
        delete instance;
    }
}

TEST_F(Contexts, UnlockDropsTheUpdateAndAContextMadeInIt) {
    ASSERT_EQ(0, qzwLockRegUpdates(first, 0));
    EXPECT_EQ(-1, qzwUnlockRegUpdates(second));
    EXPECT_EQ(17, _QZwError);
    QZwAppRegInfo r{};
    ASSERT_EQ(0, qzwCreateApp(first, "Fresh", &r));
    EXPECT_EQ(-1, qzwSetRegContext(second, "Fresh")) << "only the holder sees what the update made";
    EXPECT_EQ(1, _QZwError);
    ASSERT_EQ(0, qzwSetRegContext(first, "Fresh"));
    ASSERT_EQ(0, qzwSetRegContext(second, "Base"));
    ASSERT_EQ(0, qzwUnlockRegUpdates(first));
    EXPECT_EQ(nullptr, work->lockHolder());
    // The application made in the update is gone; the context that named it
    // went back to the connection's own application instead of dangling.
    EXPECT_EQ(nullptr, first->regContext);
    EXPECT_EQ(base, second->regContext);
    char* name = qzwGetRegContext(first);
    EXPECT_STREQ("Owner", name);
    free(name);
}

TEST_F(Contexts, SaveKeepsTheLock) {
    EXPECT_EQ(-1, qzwSaveRegUpdates(first, 1));
    EXPECT_EQ(17, _QZwError);
    EXPECT_EQ(0u, calledTimes("RegWork::commit"));
    ASSERT_EQ(0, qzwLockRegUpdates(first, 0));
    ASSERT_EQ(0, qzwSaveRegUpdates(first, 0));
    ASSERT_EQ(1u, calledTimes("RegWork::commit"));
    EXPECT_EQ("0", qzfake::callsTo("RegWork::commit")[0].args[0]);
    EXPECT_EQ(first, work->lockHolder());
}

// A save may take applications out of the registry (and free them); every
// connection's context and cursors that could still point at them are let
// go, so the next request of any connection reads nothing freed.
TEST_F(Contexts, SaveForgetsWhatConnectionsHeldOfTheOldRegistry) {
    CmdInstanceList connections;
    CmdInstance instance(77, nullptr);
    instance.appInfo = second;
    qzfake::onCall<void, CmdInstance*>("CmdInstanceList::add", [](const void* p, CmdInstance* i) {
        static_cast<_Hash*>(const_cast<void*>(p))->insert(reinterpret_cast<void*>(static_cast<uintptr_t>(i->pid)), i);
    });
    connections.add(&instance);
    manager->instances = &connections;
    ASSERT_EQ(0, qzwSetRegContext(second, "Base"));
    addAction(base, "Walked");
    second->actionCursor = new ActionListIter(base->actions());
    ASSERT_EQ(0, qzwLockRegUpdates(first, 0));
    ASSERT_EQ(nullptr, second->actionCursor) << "taking the lock already starts the walks over";
    second->actionCursor = new ActionListIter(base->actions());
    ASSERT_EQ(0, qzwDeleteApp(first, "Base"));
    qzfake::onCall<int, int>("RegWork::commit", [this](const void*, int) {
        registry->remove("Base");
        return 0;
    });
    ASSERT_EQ(0, qzwSaveRegUpdates(first, 1));
    EXPECT_EQ(nullptr, second->regContext) << "Base is no longer registered";
    EXPECT_EQ(nullptr, second->actionCursor);
    EXPECT_EQ(nullptr, first->regContext);
    manager->instances = nullptr;
    instance.appInfo = nullptr;
    registry->add(base);
}

TEST_F(Contexts, UndoStartsAfreshOnlyForTheHolder) {
    MenuBarManager bar;
    bar.menuBarItems_ = new MenuItemList;
    MenuBarManager::menumgr = &bar;
    ASSERT_EQ(0, qzwLockRegUpdates(first, 0));
    own->backup();
    EXPECT_EQ(-1, qzwUndoRegUpdates(second));
    EXPECT_EQ(17, _QZwError);
    EXPECT_NE(nullptr, own->pendingCopy()) << "the holder's update is untouched";
    size_t from = qzfake::calls().size();
    ASSERT_EQ(0, qzwUndoRegUpdates(first));
    EXPECT_EQ(nullptr, own->pendingCopy());
    EXPECT_EQ(first, work->lockHolder());
    EXPECT_EQ((std::vector<std::string>{"discardPending", "clearMenuBar", "clearObjMenu", "copyApps", "copyMenuBar"}),
              cycle(from));
    char text[32];
    snprintf(text, sizeof text, "%p", static_cast<void*>(bar.menuBarItems_));
    EXPECT_EQ(text, qzfake::callsTo("RegWork::copyMenuBar").back().args[0]) << "copied from the installed menu bar";
    MenuBarManager::menumgr = nullptr;
    delete bar.menuBarItems_;
    bar.menuBarItems_ = nullptr;
}

TEST_F(Contexts, RenameShowsInTheUpdateAndKeepsTheOldNameForLookups) {
    ASSERT_EQ(0, qzwLockRegUpdates(first, 0));
    ASSERT_EQ(0, qzwSetRegContext(first, "Base"));
    ASSERT_EQ(0, qzwRenameRegContext(first, "Base", "Renamed"));
    char* name = qzwGetRegContext(first);
    EXPECT_STREQ("Renamed", name);
    free(name);
    EXPECT_EQ(-1, qzwSetRegContext(first, "Renamed")) << "found under the new name only after the save";
    EXPECT_EQ(1, _QZwError);
    EXPECT_EQ(0, qzwRenameRegContext(first, "Base", "Again")) << "still found under its present name";
    EXPECT_EQ(-1, qzwRenameRegContext(first, "Base", "Owner"));
    EXPECT_EQ(56, _QZwError);
    EXPECT_EQ(-1, qzwRenameRegContext(first, "Nobody", "Other"));
    EXPECT_EQ(1, _QZwError);
    EXPECT_EQ(-1, qzwRenameRegContext(second, "Base", "Other"));
    EXPECT_EQ(17, _QZwError);
    EXPECT_STREQ("Base", base->name());
}

TEST_F(Contexts, ContextWalksAndTheWayBackToTheOwnApplication) {
    ASSERT_EQ(0, qzwSetRegContext(first, "Base"));
    char* name = qzwGetRegContext(first);
    EXPECT_STREQ("Base", name);
    free(name);
    ASSERT_EQ(0, qzwSetRegContext(first, nullptr));
    EXPECT_EQ(nullptr, first->regContext);
    EXPECT_EQ(-1, qzwSetRegContext(first, "Nobody"));
    EXPECT_EQ(1, _QZwError);
    EXPECT_EQ(nullptr, first->regContext) << "a refusal leaves the context as it was";
    std::string filter;
    qzfake::onCall<char*, const char*>("AppInfo::firstRegContext", [&](const void*, const char* parent) {
        filter = parent != nullptr ? parent : "(all)";
        return strdup("Child");
    });
    name = qzwGetFirstRegContext(second, "Base");
    EXPECT_STREQ("Child", name);
    free(name);
    EXPECT_EQ("Base", filter);
    EXPECT_EQ(nullptr, qzwGetNextRegContext(connect(nullptr)));
    EXPECT_EQ(1, _QZwError);
}

TEST_F(Contexts, SeparatorOfAConnection) {
    struct Case {
        const char* given;
        const char* read;
    } cases[] = {{"/", "/"}, {"->", "->"}, {nullptr, "->"}, {"", "->"}, {"::", "::"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given != nullptr ? c.given : "(null)");
        EXPECT_EQ(0, qzwSetMenuPathSeparator(first, c.given));
        char* read = qzwGetMenuPathSeparator(first);
        EXPECT_STREQ(c.read, read);
        free(read);
        if (strcmp(c.read, "->") == 0) {
            EXPECT_EQ(nullptr, first->menuPathSeparator_) << "none is kept";
        }
    }
}

TEST_F(Contexts, DeleteMenuOnlyWhenNothingCascadesToItAndItIsEmpty) {
    Menu* file = addMenu(own, "File");
    Menu* tools = addMenu(own, "Tools");
    MenuItem* entry = addItem(own, "print", "Print");
    placeItem(file, entry);
    file->parentItems()->add(addItem(own, "fileCascade", "File"));
    tools->parentItems()->add(addItem(own, "toolsCascade", "Tools"));
    EXPECT_EQ(-1, qzwDeleteMenu(first, "File"));
    EXPECT_EQ(17, _QZwError);
    ASSERT_EQ(0, qzwLockRegUpdates(first, 0));
    struct Case {
        const char* menu;
        int error;
    } cases[] = {{"Nowhere", 50}, {"File", 52}, {"Tools", 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        EXPECT_EQ(-1, qzwDeleteMenu(first, c.menu));
        EXPECT_EQ(c.error, _QZwError);
    }
    // The working copies have empty parent lists (a fresh menu's).
    file->pendingCopy()->parentItems()->remove(file->pendingCopy()->parentItems()->first());
    EXPECT_EQ(-1, qzwDeleteMenu(first, "File"));
    EXPECT_EQ(53, _QZwError);
    tools->pendingCopy()->parentItems()->remove(tools->pendingCopy()->parentItems()->first());
    ASSERT_EQ(0, qzwDeleteMenu(first, "Tools"));
    App* w = own->pendingCopy();
    EXPECT_EQ(nullptr, w->menus()->find("Tools"));
    EXPECT_EQ(tools, own->menus()->find("Tools"));
    EXPECT_TRUE(tools->pendingCopy()->isDeleted());
    EXPECT_TRUE(w->isChanged());
}

}  // namespace
