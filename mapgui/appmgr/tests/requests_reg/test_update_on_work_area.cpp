// The registration update requests over the real work area, records,
// registry and writer (the menu managers and the tool palette manager real
// when their libraries exist): the lock with its waits, the creating
// requests, save, undo and unlock.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WorkFixture.h"
#include "appmgr/Requests.h"
#include "qzguitest_fakes.h"
#include "qzwapirecords.h"
#include "registration/Parser.h"

// The map requests belong to another family, whose library this program
// does not link; a connection's end reaches them only while a map is open,
// which no test here has.
int qzwEndMapSync(AppInfo*, QZwMapInfo*) {
    // Reaching either function marks the running test as failed but lets it run on, and the caller
    // gets -1 like any refused request.
    ADD_FAILURE() << "no map is open";
    return -1;
}
int qzwAckMapClose(AppInfo*, QZwMapInfo*, long) {
    ADD_FAILURE() << "no map is open";
    return -1;
}

namespace {

// An application made and dropped within one update is not reclaimed (a
// connection's context may still compare against it); kept reachable here
// for the leak check.
std::vector<App*>& dropped() {
    // The vector is deliberately not deleted: a plain static object would be destroyed at exit,
    // and the pointers in it would no longer be reachable.
    static auto* apps = new std::vector<App*>;
    return *apps;
}

// The item "Ping" in the menu "Tools" is the one later tests address as "Tools->Ping"; its
// function reads back as "action Ping".
const char* alphaBody =
    "    Command \"alpha\";\n"
    "    MenuBar \"Tools\"\n"
    "    {\n"
    "        \"Ping\"     f.action \"Ping\";\n"
    "    }\n"
    "    Action \"Ping\" { Command \"ping\"; }\n";

// Two registered applications with one connection each, first for Alpha and second for Beta, so
// that one can hold the update lock while the other asks for it. Requests go through the
// connections; the tests then compare the work area with the records the manager holds.
class UpdateOnWorkArea : public WorkFixture {
protected:
    void SetUp() override {
        // The base fixture comes first because load() and manager are its own. The files must be
        // loaded before the two lookups, and the lookups must succeed before a connection can
        // point to an application.
        WorkFixture::SetUp();
        load({{"alpha", app("Alpha", alphaBody)}, {"beta", app("Beta", "    Command \"beta\";")}});
        alpha = manager->findApp("Alpha");
        beta = manager->findApp("Beta");
        ASSERT_NE(alpha, nullptr);
        ASSERT_NE(beta, nullptr);
        first = connect(alpha);
        second = connect(beta);
        // The real palette manager sets itself up (without a palette window);
        // a fake's constructor records only, and the save settles the tools'
        // marks on the records itself.
        palette = new ToolPalManager;
        palette->createTools(manager->appList());
    }
    void TearDown() override {
        // The connections go while the base fixture still stands, because the end of a connection
        // that holds the lock also releases it in the work area. If SetUp stopped early, the list
        // may be empty and palette null, and both deletes still work.
        for (AppInfo* c : connections)
            delete c;
        connections.clear();
        WorkFixture::TearDown();
        delete palette;
    }

    // The labels the palette shows (none without a palette manager).
    std::vector<std::string> paletteLabels() {
        std::vector<std::string> out;
        // This asks the static toolmgr and not the palette member, which is set in either build. A
        // tool without a label gives an empty string, so the result has one entry per tool.
        if (ToolPalManager::toolmgr == nullptr || ToolPalManager::toolmgr->tools() == nullptr)
            return out;
        ToolItemListIter it(ToolPalManager::toolmgr->tools());
        for (ToolItem* t = it++; t != nullptr; t = it++)
            out.push_back(t->label() != nullptr ? t->label() : "");
        return out;
    }

    // The fixture owns the connection and deletes it in TearDown; a test that wants to end it
    // earlier must use disconnect().
    AppInfo* connect(App* a) {
        auto* c = new AppInfo;
        c->application = a;
        connections.push_back(c);
        return c;
    }
    void disconnect(AppInfo* c) {
        for (auto it = connections.begin(); it != connections.end(); ++it)
            if (*it == c) {
                // The entry leaves the list before the delete, or TearDown would delete the
                // connection a second time. The loop must stop here because erase invalidates the
                // iterator.
                connections.erase(it);
                break;
            }
        delete c;
    }

    // An empty string means the request was refused. The id arrives as a malloc'd string that the
    // caller owns, so it is copied before it is freed.
    std::string createItem(AppInfo* c, const char* label) {
        QZwMenuItemRegInfo info = {const_cast<char*>(label), nullptr, nullptr, 50};
        char* id = qzwCreateMenuItem(c, &info);
        std::string out = id != nullptr ? id : "";
        free(id);
        return out;
    }

    ToolPalManager* palette = nullptr;
    App* alpha = nullptr;
    App* beta = nullptr;
    AppInfo* first = nullptr;
    AppInfo* second = nullptr;
    std::vector<AppInfo*> connections;
};

TEST_F(UpdateOnWorkArea, ANonBlockingLockIsRefusedWhileTheLockIsHeldEvenToItsHolder) {
    ASSERT_EQ(qzwLockRegUpdates(first, 0), 0);
    struct Case {
        AppInfo** who;
        const char* what;
    } cases[] = {{&second, "another connection"}, {&first, "the holder itself"}};
    for (const Case& c : cases) {
        // Cleared in each round, so that the 17 checked below must come from this call and not
        // from the one before.
        _QZwError = 0;
        EXPECT_EQ(qzwLockRegUpdates(*c.who, 0), -1) << c.what;
        EXPECT_EQ(_QZwError, 17) << c.what;
        EXPECT_EQ(work->lockHolder(), first) << c.what;
    }
}

TEST_F(UpdateOnWorkArea, ABlockingLockByTheHolderGoesOnAtOnceAndDropsItsChanges) {
    ASSERT_EQ(qzwLockRegUpdates(first, 0), 0);
    ASSERT_FALSE(createItem(first, "Dropped").empty());
    // A change goes into a pending copy of the application, not into its registered record; the
    // copy's disappearance is how the tests see that changes were dropped.
    ASSERT_NE(alpha->pendingCopy(), nullptr);
    EXPECT_EQ(qzwLockRegUpdates(first, 1), 0);
    EXPECT_EQ(alpha->pendingCopy(), nullptr);
    EXPECT_EQ(work->lockHolder(), first);
    // A waiting request turns the event loop, so no call to it proves that the holder did not wait
    // for itself.
    EXPECT_TRUE(qzfake::callsTo("ProcessNextEvent").empty());
}

TEST_F(UpdateOnWorkArea, ABlockingLockIsGrantedOnceTheHolderUnlocksOrItsConnectionEnds) {
    for (bool unlocking : {true, false}) {
        SCOPED_TRACE(unlocking ? "unlock" : "connection ends");
        // Each round needs a holder of its own, since one of the two rounds deletes it.
        AppInfo* holder = connect(alpha);
        ASSERT_EQ(qzwLockRegUpdates(holder, 0), 0);
        ASSERT_FALSE(createItem(holder, "Pending").empty());
        int served = 0;
        // The event loop serves the holder while the other request waits.
        qzfake::onCall<void>("ProcessNextEvent", [&](const void*) {
            // The first event leaves the lock held, so the waiting request has to go round again;
            // the second one frees it. A final count of 2 shows that the wait outlasted an event
            // that changed nothing and ended as soon as the lock was free.
            if (++served == 2) {
                if (unlocking)
                    EXPECT_EQ(qzwUnlockRegUpdates(holder), 0);
                else
                    disconnect(holder);
            }
        });
        EXPECT_EQ(qzwLockRegUpdates(second, 1), 0);
        EXPECT_EQ(served, 2);
        EXPECT_EQ(work->lockHolder(), second);
        EXPECT_EQ(alpha->pendingCopy(), nullptr) << "the holder's changes went with its lock";
        EXPECT_EQ(qzwUnlockRegUpdates(second), 0);
        // In the other round the event hook has already deleted the holder.
        if (unlocking)
            disconnect(holder);
        // The hook above refers to served and holder, which end with this round, so an empty one
        // must replace it before they go.
        qzfake::onCall<void>("ProcessNextEvent", [](const void*) {});
    }
}

TEST_F(UpdateOnWorkArea, ChangesOfAConnectionWithoutTheLockAreRefused) {
    ASSERT_EQ(qzwLockRegUpdates(first, 0), 0);
    _QZwError = 0;
    // The empty id is the refusal, with the same error 17 that a refused lock gives. The holder
    // must still be first after all four attempts.
    EXPECT_EQ(createItem(second, "Nope"), "");
    EXPECT_EQ(_QZwError, 17);
    EXPECT_EQ(qzwSaveRegUpdates(second, 0), -1);
    EXPECT_EQ(qzwUndoRegUpdates(second), -1);
    EXPECT_EQ(qzwUnlockRegUpdates(second), -1);
    EXPECT_EQ(work->lockHolder(), first);
}

TEST_F(UpdateOnWorkArea, CreatedItemsTakeTheNextNumbersWhichAnUnlockDoesNotGiveBack) {
    ASSERT_EQ(qzwLockRegUpdates(first, 0), 0);
    // Read and not assumed, since the counter is shared by the whole process and earlier tests
    // advance it. With n at 7 the ids end in 8 and 9, and after the unlock the other connection
    // gets 10, although the first two items are gone.
    int n = RegWork::itemNumber;
    EXPECT_EQ(createItem(first, "One"), "NewMenuItem*" + std::to_string(n + 1));
    EXPECT_EQ(createItem(first, "Two"), "NewMenuItem*" + std::to_string(n + 2));
    ASSERT_EQ(qzwUnlockRegUpdates(first), 0);
    ASSERT_EQ(qzwLockRegUpdates(second, 0), 0);
    EXPECT_EQ(createItem(second, "Three"), "NewMenuItem*" + std::to_string(n + 3));
}

TEST_F(UpdateOnWorkArea, AnApplicationBuiltByRequestsIsRegisteredAndWrittenAtTheSave) {
    ASSERT_EQ(qzwLockRegUpdates(first, 0), 0);
    QZwAppRegInfo appInfo = {};
    appInfo.reg_file = const_cast<char*>("gamma.reg");
    appInfo.command = const_cast<char*>("gamma -d");
    ASSERT_EQ(qzwCreateApp(first, "Gamma", &appInfo), 0) << _QZwError;
    // From here on the connection's requests apply to Gamma instead of its own application, Alpha.
    ASSERT_EQ(qzwSetRegContext(first, "Gamma"), 0);
    QZwActionRegInfo actionInfo = {};
    actionInfo.min_selected = -1;
    actionInfo.max_selected = -1;
    actionInfo.command = const_cast<char*>("gamma -run");
    ASSERT_EQ(qzwCreateAction(first, "Run", &actionInfo), 0) << _QZwError;
    ASSERT_EQ(qzwCreateMenu(first, "Gamma Menu"), 0) << _QZwError;
    // The first item carries the menu's own label and becomes its entry in the menu bar; the
    // second sits inside the menu.
    std::string top = createItem(first, "Gamma Menu");
    std::string run = createItem(first, "Run It");
    ASSERT_FALSE(top.empty());
    ASSERT_FALSE(run.empty());
    // Kind 3 names an action of the application, kind 1 below names the menu the item cascades to,
    // and kind 4 in other tests carries a command line. The action and the menu are created before
    // the items refer to them.
    ASSERT_EQ(qzwAddMenuItemFunction(first, run.c_str(), 3, "Run"), 0) << _QZwError;
    ASSERT_EQ(qzwAddMenuItem(first, "Gamma Menu", run.c_str()), 0) << _QZwError;
    ASSERT_EQ(qzwAddMenuItemFunction(first, top.c_str(), 1, "Gamma Menu"), 0) << _QZwError;
    // Without a menu name the item goes to the top level, which the written file shows as a
    // MenuBar.
    ASSERT_EQ(qzwAddMenuItem(first, nullptr, top.c_str()), 0) << _QZwError;
    QZwToolPalRegInfo toolInfo = {};
    toolInfo.precedence = 40;
    toolInfo.label = const_cast<char*>("Gamma Tool");
    toolInfo.selMechanism = 1;
    toolInfo.actionId = const_cast<char*>("Run");
    ASSERT_EQ(qzwAddToolPalItem(first, &toolInfo), 0) << _QZwError;
    EXPECT_EQ(manager->findApp("Gamma"), nullptr) << "nothing is registered before the save";

    // The 1 asks for the registration files to be written as well; a save with 0 updates the
    // records alone.
    ASSERT_EQ(qzwSaveRegUpdates(first, 1), 0);
    App* gamma = manager->findApp("Gamma");
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(work->lockHolder(), first);
    ASSERT_NE(gamma->toolItems()->find("Gamma Tool"), nullptr);
    EXPECT_FALSE(gamma->toolItems()->find("Gamma Tool")->isAdded());
    // With a fake palette manager toolmgr stays null and there are no labels to check.
    if (ToolPalManager::toolmgr != nullptr) {
        std::vector<std::string> shown = paletteLabels();
        EXPECT_NE(std::find(shown.begin(), shown.end(), "Gamma Tool"), shown.end());
    }
    Menu* menu = gamma->menus()->find("Gamma Menu");
    ASSERT_NE(menu, nullptr);
    // Both lists must hold the very same item record, so the pointers are compared and not the
    // labels.
    EXPECT_EQ(menu->items()->find(run.c_str()), gamma->menuItems()->find(run.c_str()));

    std::string file = regDir() + "/gamma.reg";
    std::string text = qztest::readFile(file);
    // The texts include the writer's exact spacing, such as the three blanks after "Run It", so a
    // change of its layout shows up here.
    for (const char* expected : {"Application \"Gamma\"", "Action \"Run\"", "MenuBar \"Gamma Menu\"",
                                 "\"Run It\"   f.action \"Run\"", "\"Gamma Tool\"", "Command \"gamma -run\""})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The written file reads back as the same application.
    int status = qztest::inChild([&] {
        // Parsing fills the static Parser::apps, so it runs in a child process and leaves this
        // one's lists alone. Status 1 means the file did not parse or lacks Gamma, 2 that Gamma
        // came back without one of its parts.
        Parser parse(file.c_str(), parseAppFile, 0, 0, 0);
        App* back = Parser::apps != nullptr ? Parser::apps->find("Gamma") : nullptr;
        if (back == nullptr || !parse.succeeded)
            return 1;
        if (back->findAction("Run") == nullptr || back->menus() == nullptr ||
            back->menus()->find("Gamma Menu") == nullptr || back->toolItems() == nullptr ||
            back->toolItems()->size() != 1)
            return 2;
        return 0;
    });
    EXPECT_EQ(status, 0) << text;
}

TEST_F(UpdateOnWorkArea, AMenuThatAnItemCascadesToCannotBeDeleted) {
    ASSERT_EQ(qzwLockRegUpdates(first, 0), 0);
    ASSERT_EQ(qzwCreateMenu(first, "Reached"), 0);
    ASSERT_EQ(qzwCreateMenu(first, "Unreached"), 0);
    std::string top = createItem(first, "Opener");
    ASSERT_EQ(qzwAddMenuItemFunction(first, top.c_str(), 1, "Reached"), 0) << _QZwError;
    struct Case {
        const char* menu;
        int result;
        int error;
    } cases[] = {{"Reached", -1, 52}, {"Unreached", 0, 0}, {"Unreached", -1, 50}};
    for (const Case& c : cases) {
        _QZwError = 0;
        EXPECT_EQ(qzwDeleteMenu(first, c.menu), c.result) << c.menu;
        EXPECT_EQ(_QZwError, c.error) << c.menu;
    }
    ASSERT_EQ(qzwSaveRegUpdates(first, 0), 0);
    Menu* reached = alpha->menus()->find("Reached");
    ASSERT_NE(reached, nullptr);
    // After the save the item must point to the menu in the registered application's own list, not
    // to one left over from the pending copy.
    EXPECT_EQ(alpha->menuItems()->find(top.c_str())->cascadeMenu(), reached);
    EXPECT_EQ(alpha->menus()->find("Unreached"), nullptr);
}

TEST_F(UpdateOnWorkArea, UndoAndUnlockLeaveTheRegistryAsItWasSaved) {
    struct Case {
        const char* what;
        bool undoing;
    } cases[] = {{"undo", true}, {"unlock", false}};
    for (const Case& c : cases) {
        // This lock does not wait, so each round must leave the lock free for the next one.
        ASSERT_EQ(qzwLockRegUpdates(first, 0), 0) << c.what;
        int items = alpha->menuItems()->size();
        std::string id = createItem(first, "Transient");
        ASSERT_FALSE(id.empty());
        // The round changes an existing item besides creating a new one, since both kinds of
        // change have to be taken back.
        ASSERT_EQ(qzwAddMenuItemFunction(first, "Tools->Ping", 4, "ping -c 9"), 0);
        QZwAppRegInfo appInfo = {};
        ASSERT_EQ(qzwCreateApp(first, "Fleeting", &appInfo), 0);
        // The pointer has to be fetched while the update is still pending; afterwards the work
        // area no longer offers the application.
        dropped().push_back(work->findApp("Fleeting"));
        EXPECT_EQ(c.undoing ? qzwUndoRegUpdates(first) : qzwUnlockRegUpdates(first), 0) << c.what;
        EXPECT_EQ(alpha->menuItems()->size(), items) << c.what;
        EXPECT_EQ(alpha->menuItems()->find(id.c_str()), nullptr) << c.what;
        EXPECT_EQ(functionTexts(alpha->menuItems()->find("Tools->Ping")), (std::vector<std::string>{"action Ping"}))
            << c.what;
        EXPECT_EQ(manager->findApp("Fleeting"), nullptr) << c.what;
        // Compares two truth values: after an undo first must still hold the lock, after an unlock
        // it must not.
        EXPECT_EQ(work->lockHolder() == first, c.undoing) << c.what;
        if (c.undoing) {
            // The update goes on from the saved registration, lock held.
            EXPECT_FALSE(createItem(first, "After Undo").empty());
            ASSERT_EQ(qzwUnlockRegUpdates(first), 0);
        }
    }
}

TEST_F(UpdateOnWorkArea, ASaveWithoutFilesKeepsTheLockAndLeavesTheFileAlone) {
    std::string file = alpha->regFile();
    // The text is taken before any change, as the reference for the last check.
    std::string text = qztest::readFile(file);
    ASSERT_EQ(qzwLockRegUpdates(first, 0), 0);
    ASSERT_EQ(qzwAddMenuItemFunction(first, "Tools->Ping", 4, "ping -c 2"), 0);
    ASSERT_EQ(qzwSaveRegUpdates(first, 0), 0);
    EXPECT_EQ(_QZwError, 0);
    EXPECT_EQ(work->lockHolder(), first);
    // The new function is added behind the existing one, and the registered record shows it
    // although the file does not.
    EXPECT_EQ(functionTexts(alpha->menuItems()->find("Tools->Ping")),
              (std::vector<std::string>{"action Ping", "command ping -c 2"}));
    EXPECT_EQ(qztest::readFile(file), text);
}

}  // namespace
