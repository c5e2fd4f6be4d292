// An update over the registry: changes made on pending copies, the save
// (with and without the files), undo and unlock, and the registration files
// the save writes or removes. The managers are recording fakes here: the
// test reads from the log what the save asked of them.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Registrations.h"
#include "WorkFixture.h"
#include "qzguitest_fakes.h"
#include "registration/Parser.h"
#include "registration/RegFiles.h"

namespace {

// Records no list holds any more stay reachable for the leak check: the
// work area keeps an unregistered application's record alive on purpose.
std::vector<App*>& retired() {
    static auto* apps = new std::vector<App*>;  // never destroyed: read at exit
    return *apps;
}

// The record pointers kept here are taken once, in loadBoth, and compared again after a save. That
// is how a test can tell that commit changes the App the manager already holds and does not put a
// new one in its place.
class WorkUpdate : public WorkFixture {
protected:
    // Has to stay void, because the ASSERT macros return from the function they stand in. A test
    // calls it before lock(), so alpha, beta and ping point at records and not at pending copies.
    void loadBoth() {
        load({{"alpha", app("Alpha", worktest::alphaBody())}, {"beta", app("Beta", worktest::betaBody())}});
        alpha = manager->findApp("Alpha");
        beta = manager->findApp("Beta");
        ASSERT_NE(alpha, nullptr);
        ASSERT_NE(beta, nullptr);
        ping = alpha->menuItems()->find("Tools->Ping");
        ASSERT_NE(ping, nullptr);
    }

    // One entry for each logged call, in the log's order and with repeats kept, so size() is the
    // number of calls.
    std::vector<const void*> callTargets(const char* name) {
        std::vector<const void*> out;
        for (auto& c : qzfake::callsTo(name))
            out.push_back(c.self);
        return out;
    }

    // In a child (the parser reads a name once per process): whether the
    // file registers `name` with an item of that id running `command`.
    int readsBackWithCommand(const std::string& path, const char* name, const char* id, const char* command) {
        // The lambda's result comes back from the child as a number that names the step that
        // failed: 10 when the application is absent or the parse failed, 11 when the item is
        // absent, 12 when no function of it runs the command, 0 on a match.
        return qztest::inChild([&] {
            // Constructing the Parser does the reading. The result is then taken from the static
            // Parser::apps and from succeeded, so nothing can be looked up before this line.
            Parser parse(path.c_str(), parseAppFile, 0, 0, 0);
            App* a = Parser::apps != nullptr ? Parser::apps->find(name) : nullptr;
            if (a == nullptr || !parse.succeeded)
                return 10;
            MenuItem* item = a->menuItems() != nullptr ? a->menuItems()->find(id) : nullptr;
            if (item == nullptr)
                return 11;
            ItemFuncListIter it(item->functions());
            // The iterator gives null at its end. A function without a command gives a null text,
            // which strcmp must not be handed, so that test comes first.
            for (ItemFunction* f = it++; f != nullptr; f = it++)
                if (f->command() != nullptr && strcmp(f->command(), command) == 0)
                    return 0;
            return 12;
        });
    }

    // The writer's comment (who saved, when) differs from write to write.
    static std::string withoutHeader(const std::string& text) {
        size_t end = text.find("*/");
        return end == std::string::npos ? text : text.substr(end);
    }

    // Null until loadBoth has run.
    App* alpha = nullptr;
    App* beta = nullptr;
    MenuItem* ping = nullptr;
};

TEST_F(WorkUpdate, RemovingAFunctionMatchesCommandsByTextAndOtherEntriesByRecord) {
    loadBoth();
    struct Case {
        const char* item;
        // 4 names a command by its text, 3 an action by its name and 1 a cascade by its menu;
        // addItemFunction takes the same numbers in the tests below.
        int type;
        const char* name;
        int result;
        int error;
    } cases[] = {
        {"Tools->Shell", 4, "xterm -e top", 0, 0},  // an equal text, not the same pointer
        {"Tools->Shell", 4, "xterm", -1, 30},
        {"Tools->Ping", 3, "Ping", 0, 0},
        {"Tools->Ping", 3, "Trace", -1, 30},         // Alpha has the action, the item does not run it
        {"Tools->Legend", 2, "refresh_map", -1, 30},
        {"Tools->Ping", 3, "Nothing", -1, 30},
        {"Tools", 1, "Tools", 0, 0},                 // the menu-bar entry's cascade, by its menu
        {"Tools", 1, "Nowhere", -1, 50},
        {"ObjectMenu->Ping It", 3, "Ping", 0, 0},
        {"ObjectMenu->Ping It", 3, "Trace", -1, 30},
    };
    // Each case has its own lock and unlock, and the unlock drops the copies. So "Ping" removed
    // from Tools->Ping in the third row is there again when the fourth row asks for "Trace".
    for (const Case& c : cases) {
        lock();
        App* copy = pending("Alpha");
        MenuItem* item = pendingItem(copy, c.item);
        ASSERT_NE(item, nullptr) << c.item;
        // Counted on the copy before the call. A removal must leave one function fewer there, and
        // a refused one the same number.
        size_t before = functionTexts(item).size();
        MenuItem* record = alpha->menuItems()->find(c.item);
        std::vector<std::string> recorded = functionTexts(record);
        // Ten characters are the whole of "ObjectMenu", so "ObjectMenu->Ping It" counts as the
        // object side and "Tools->Ping" does not. The answer picks the call and also the flags
        // looked for afterwards, since the two sides are marked as changed separately.
        bool objectSide = strncmp(c.item, "ObjectMenu", 10) == 0;
        // Cleared for each case, so that a 30 left by the row before cannot pass for this row's
        // error, and so that a 0 shows a successful call left it alone.
        _QZwError = 0;
        int result = objectSide ? work->removeObjItemFunction(copy, item, c.type, c.name)
                                : work->removeItemFunction(copy, item, c.type, c.name);
        EXPECT_EQ(result, c.result) << c.item << " " << c.name;
        if (result == 0) {
            // Nothing in this test marks the copy or the item itself, so these bits must come from
            // the removal.
            EXPECT_NE(copy->flags() & (objectSide ? appObjMenuChanged : appChanged), 0) << c.item;
            EXPECT_NE(item->flags() & (objectSide ? itemFunctionsChanged : itemModified), 0u) << c.item;
        }
        EXPECT_EQ(_QZwError, c.error) << c.item << " " << c.name;
        EXPECT_EQ(functionTexts(item).size(), c.result == 0 ? before - 1 : before) << c.item << " " << c.name;
        EXPECT_EQ(functionTexts(record), recorded) << "the record keeps its functions until the save";
        unlock();
    }
}

TEST_F(WorkUpdate, ASaveWithoutFilesMovesTheCopiesIntoTheRecordsAndKeepsTheLock) {
    loadBoth();
    std::string file = alpha->regFile();
    // Read before the update starts, to be compared byte for byte after the save.
    std::string text = qztest::readFile(file);
    lock();
    App* copy = pending("Alpha");
    MenuItem* item = pendingItem(copy, "Tools->Ping");
    ASSERT_EQ(work->addItemFunction(copy, item, 4, "ping -c 1 $HOST"), 0);
    copy->markChanged();
    // Until the save the added command is on the copy only; the record still runs just its action.
    EXPECT_EQ(functionTexts(ping), (std::vector<std::string>{"action Ping"}));
    // Cleared after the load and the edit, so that the log read below holds only what the save
    // asked for.
    qzfake::clear();

    EXPECT_EQ(work->commit(0), 0);
    EXPECT_EQ(functionTexts(ping), (std::vector<std::string>{"action Ping", "command ping -c 1 $HOST"}));
    EXPECT_EQ(ping->pendingCopy(), nullptr);
    EXPECT_EQ(alpha->pendingCopy(), nullptr);
    EXPECT_EQ(alpha->flags() & (appChanged | appObjMenuChanged | appToolsChanged), 0);
    EXPECT_EQ(manager->findApp("Alpha"), alpha);
    // A save does not end the update: the same holder keeps the lock and may go on editing.
    EXPECT_EQ(work->lockHolder(), holder());
    // Out of the menu bar before the record changes, back in after.
    auto order = qzfake::calls();
    int removed = -1, added = -1;
    // Takes the index of the first call of each kind; the one-argument test picks out one form of
    // removeAppMenus. Both start at -1, so a missing removal fails the first check below, and a
    // removal at 0 with no addition fails the second, as -1 is not greater than 0.
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i].name == "MenuBarManager::removeAppMenus" && order[i].args.size() == 1 && removed < 0)
            removed = static_cast<int>(i);
        if (order[i].name == "MenuBarManager::addAppMenus" && added < 0)
            added = static_cast<int>(i);
    }
    EXPECT_GE(removed, 0) << qzfake::log();
    EXPECT_GT(added, removed) << qzfake::log();
    EXPECT_TRUE(qzfake::callsTo("ObjMenuManager::removeAppMenus").empty()) << "the object menu did not change";
    EXPECT_EQ(qztest::readFile(file), text) << "no file is written without asking";
}

TEST_F(WorkUpdate, ASaveWithFilesRewritesTheFileAndItReadsBackWithTheChange) {
    loadBoth();
    std::string file = alpha->regFile();
    lock();
    App* copy = pending("Alpha");
    ASSERT_EQ(work->addItemFunction(copy, pendingItem(copy, "Tools->Ping"), 4, "ping -c 1"), 0);
    copy->markChanged();
    ASSERT_EQ(work->commit(1), 0);
    EXPECT_NE(qztest::readFile(file).find("\"ping -c 1\""), std::string::npos) << qztest::readFile(file);
    EXPECT_EQ(readsBackWithCommand(file, "Alpha", "Tools->Ping", "ping -c 1"), 0);
    // Read back and written again, the file says what the saved record says.
    std::string mine = root + "/mine.reg", theirs = root + "/theirs.reg";
    // Written from the record in this process, while the other file is written from what the child
    // parsed. Both go through writeRegistration, so a difference between them comes from saving
    // and parsing and not from the layout.
    FILE* f = fopen(mine.c_str(), "w");
    writeRegistration(alpha, f);
    fclose(f);
    ASSERT_EQ(qztest::inChild([&] {
        Parser parse(file.c_str(), parseAppFile, 0, 0, 0);
        App* back = Parser::apps != nullptr ? Parser::apps->find("Alpha") : nullptr;
        if (back == nullptr || !parse.succeeded)
            return 1;
        // The child's objects cannot be reached from the test's process, so its result is handed
        // over as a file.
        FILE* out = fopen(theirs.c_str(), "w");
        writeRegistration(back, out);
        fclose(out);
        return 0;
    }), 0);
    EXPECT_EQ(withoutHeader(qztest::readFile(theirs)), withoutHeader(qztest::readFile(mine)));
    EXPECT_EQ(work->lockHolder(), holder());
}

TEST_F(WorkUpdate, ASaveWithoutChangesTouchesNeitherFilesNorManagers) {
    loadBoth();
    std::string file = alpha->regFile();
    struct stat before;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    lock();
    pending("Alpha");  // a copy without any change
    qzfake::clear();
    EXPECT_EQ(work->commit(1), 0);
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // Compares the inode and not the text, because a file replaced by an equal one would read the
    // same.
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was not replaced";
    EXPECT_TRUE(qzfake::callsTo("MenuBarManager::removeAppMenus").empty());
    EXPECT_TRUE(qzfake::callsTo("MenuBarManager::addAppMenus").empty());
    EXPECT_NE(alpha->pendingCopy(), nullptr) << "left for undo or unlock";
}

TEST_F(WorkUpdate, DeletingAnApplicationRemovesItsFileOnlyWhenFilesAreWritten) {
    load({{"gamma0", app("Gamma0", "    Command \"g\";")}, {"gamma1", app("Gamma1", "    Command \"g\";")}});
    // The number is both the argument of commit and the end of the name: Gamma0 is deleted without
    // files and Gamma1 with them. Each pass needs an application of its own, as the save takes it
    // out of the registry.
    for (int writeFiles : {0, 1}) {
        SCOPED_TRACE(writeFiles);
        std::string name = "Gamma" + std::to_string(writeFiles);
        App* gamma = manager->findApp(name.c_str());
        ASSERT_NE(gamma, nullptr);
        std::string file = gamma->regFile();
        lock();
        // A deletion is two steps: the pending copy is marked, then the name leaves the update's
        // list. The manager's registry is checked only after the commit.
        pending(name.c_str())->markDeleted();
        work->appList()->remove(name.c_str());
        // The log is not cleared between passes, so the counts before the save are kept and each
        // must grow by exactly one.
        size_t removedBefore = qzfake::callsTo("MenuBarManager::removeAppMenus").size();
        size_t objRemovedBefore = qzfake::callsTo("ObjMenuManager::removeAppMenus").size();
        EXPECT_EQ(work->commit(writeFiles), 0);
        EXPECT_EQ(manager->findApp(name.c_str()), nullptr);
        // Both sides are truth values: with 0 the file must still exist, with 1 it must be gone.
        EXPECT_EQ(access(file.c_str(), F_OK) == 0, writeFiles == 0) << file;
        EXPECT_EQ(qzfake::callsTo("MenuBarManager::removeAppMenus").size(), removedBefore + 1);
        EXPECT_EQ(qzfake::callsTo("ObjMenuManager::removeAppMenus").size(), objRemovedBefore + 1);
        retired().push_back(gamma);
        unlock();
    }
}

TEST_F(WorkUpdate, TheSaveNeitherWritesNorRemovesAFileOutsideTheDirectoryOrThroughALink) {
    std::string outside = root + "/elsewhere";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    struct Case {
        const char* what;
        bool deleteIt;
    } cases[] = {{"link", true}, {"link", false}, {"outside", true}, {"outside", false}, {"dotdot", true}};
    int n = 0;
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        files.push_back({"app" + std::to_string(i), app("App" + std::to_string(i), "    Command \"x\";")});
    load(files);
    for (const Case& c : cases) {
        std::string name = "App" + std::to_string(n);
        // The increment here splits the numbering: the application and its victim use the old
        // value, the link below the new one. The first case has App0, victim0 and link1; the last
        // has App4 and victim4, with n at 5, which is why its path subtracts one.
        std::string victim = outside + "/victim" + std::to_string(n++);
        qztest::writeFile(victim, "precious\n");
        std::string regFile;
        if (std::string(c.what) == "link") {
            regFile = regDir() + "/link" + std::to_string(n);
            ASSERT_EQ(symlink(victim.c_str(), regFile.c_str()), 0);
        } else if (std::string(c.what) == "outside") {
            regFile = victim;
        } else {
            // This path begins with the registration directory's own name and leaves it through
            // "..", so comparing the beginning of the text would not tell it from a file inside.
            regFile = regDir() + "/../elsewhere/victim" + std::to_string(n - 1);
        }
        App* a = manager->findApp(name.c_str());
        ASSERT_NE(a, nullptr);
        // Set on the record before the lock and the pending copy, so the path is in place when the
        // update begins.
        a->setRegFile(regFile.c_str());
        lock();
        App* copy = pending(name.c_str());
        if (c.deleteIt) {
            copy->markDeleted();
            work->appList()->remove(name.c_str());
            retired().push_back(a);
        } else {
            // A real change with its mark, so that the save has a reason to write this
            // application's file.
            copy->setVersion("2.0");
            copy->markChanged();
        }
        // A file that is left alone does not make the save fail; the result is still 0.
        EXPECT_EQ(work->commit(1), 0);
        EXPECT_EQ(qztest::readFile(victim), "precious\n") << c.what << (c.deleteIt ? " delete" : " change");
        if (std::string(c.what) == "link") {
            // lstat looks at the link itself, where stat would follow it and report the victim.
            struct stat st;
            EXPECT_EQ(lstat(regFile.c_str(), &st), 0) << "the link itself stays too";
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
        unlock();
    }
}

TEST_F(WorkUpdate, UndoAndUnlockDropEveryChangeOfTheUpdate) {
    loadBoth();
    for (bool undoing : {true, false}) {
        SCOPED_TRACE(undoing ? "undo" : "unlock");
        lock();
        App* copy = pending("Alpha");
        MenuItem* item = pendingItem(copy, "Tools->Ping");
        ASSERT_EQ(work->addItemFunction(copy, item, 4, "extra"), 0);
        MenuItem* created = newItem(copy, "Created");
        // Kept as a text of its own, because the item is dropped with the update and only its id
        // is needed for the lookup afterwards.
        std::string createdId = created->itemId();
        Menu* tools = pendingMenu(copy, "Tools");
        ASSERT_NE(tools, nullptr);
        ASSERT_EQ(work->addMenuItem(copy, tools, created), 0);
        auto* tool = new ToolItem;
        tool->setItemId("Added");
        tool->setLabel("Added");
        copy->addToolItem(tool);
        tool->markAdded();
        copy->toolItems()->find("Pinger")->markRemoved();
        copy->markToolsChanged();
        // Looked up in the record and not in the copy: the removal mark set on the copy's tool
        // must not show here after the update is dropped.
        ToolItem* pinger = alpha->toolItems()->find("Pinger");
        int toolsBefore = alpha->toolItems()->size();

        if (undoing)
            undo();
        else
            unlock();
        EXPECT_EQ(functionTexts(ping), (std::vector<std::string>{"action Ping"}));
        EXPECT_EQ(ping->pendingCopy(), nullptr);
        EXPECT_EQ(alpha->pendingCopy(), nullptr);
        EXPECT_EQ(alpha->menus()->find("Tools")->pendingCopy(), nullptr);
        EXPECT_EQ(alpha->menuItems()->find(createdId.c_str()), nullptr);
        EXPECT_EQ(alpha->toolItems()->size(), toolsBefore);
        EXPECT_FALSE(pinger->isRemoved());
        EXPECT_EQ(alpha->flags() & (appChanged | appObjMenuChanged | appToolsChanged), 0);
        // Undo and unlock differ here: undo drops the changes but keeps the lock and the update's
        // list, while unlock gives up both.
        EXPECT_EQ(work->lockHolder() != nullptr, undoing);
        EXPECT_EQ(work->appList() != nullptr, undoing);
        // After an undo the lock is still held and has to be released before the next pass takes
        // it.
        if (undoing)
            unlock();
    }
}

TEST_F(WorkUpdate, AfterASaveUndoStartsFromTheSavedState) {
    loadBoth();
    lock();
    App* copy = pending("Alpha");
    ASSERT_EQ(work->addItemFunction(copy, pendingItem(copy, "Tools->Ping"), 4, "kept"), 0);
    copy->markChanged();
    ASSERT_EQ(work->commit(0), 0);
    // Undo goes back to the last save and not to the state at the lock, so the command saved above
    // must survive it.
    undo();
    EXPECT_EQ(functionTexts(ping), (std::vector<std::string>{"action Ping", "command kept"}));
    // With no pending copy left, the update's lookup gives the record itself.
    EXPECT_EQ(work->findApp("Alpha"), alpha);
}

TEST_F(WorkUpdate, AnApplicationMadeInTheUpdateIsRegisteredAtTheSaveUnlessDeletedFirst) {
    loadBoth();
    struct Case {
        const char* name;
        bool deletedAgain;
    } cases[] = {{"Newcomer", false}, {"Passer-by", true}};
    for (const Case& c : cases) {
        lock();
        auto* made = new App;
        made->setName(c.name);
        std::string file = regDir() + "/" + c.name;
        made->setRegFile(file.c_str());
        // A new application has no record to be copied from, so it stands as its own pending copy.
        // The save clears that pointer and registers this very object.
        made->setPendingCopy(made);
        made->markChanged();
        ASSERT_NE(work->appList()->add(made), nullptr);
        ASSERT_EQ(work->findApp(c.name), made);
        if (c.deletedAgain) {
            made->markDeleted();
            work->appList()->remove(c.name);
            retired().push_back(made);
        }
        qzfake::clear();
        EXPECT_EQ(work->commit(1), 0);
        // For "Newcomer" the manager must return the same object that was made. For "Passer-by" it
        // must not, and no file and no menu call may come of it either.
        EXPECT_EQ(manager->findApp(c.name) == made, !c.deletedAgain) << c.name;
        EXPECT_EQ(access(file.c_str(), F_OK) == 0, !c.deletedAgain) << c.name;
        EXPECT_EQ(callTargets("MenuBarManager::addAppMenus").size(), c.deletedAgain ? 0u : 1u) << c.name;
        if (!c.deletedAgain) {
            EXPECT_EQ(made->pendingCopy(), nullptr);
            EXPECT_EQ(made->flags() & appChanged, 0);
        }
        unlock();
    }
}

TEST_F(WorkUpdate, ToolsMarkedInTheUpdateAreSettledAtTheSave) {
    loadBoth();
    lock();
    App* copy = pending("Alpha");
    auto* tool = new ToolItem;
    tool->setItemId("Fresh");
    tool->setLabel("Fresh");
    copy->addToolItem(tool);
    tool->markAdded();
    copy->toolItems()->find("Pinger")->markRemoved();
    copy->markToolsChanged();
    ASSERT_EQ(work->commit(0), 0);
    // Fresh in and Pinger out leave one tool; a Pinger that was only marked and never taken out
    // would make it two.
    ASSERT_EQ(alpha->toolItems()->size(), 1);
    // The tool made for the copy is itself moved into the record, so the pointer still names it
    // after the save.
    EXPECT_EQ(alpha->toolItems()->find("Fresh"), tool);
    EXPECT_FALSE(tool->isAdded());
    EXPECT_EQ(alpha->toolItems()->find("Pinger"), nullptr);
}

TEST_F(WorkUpdate, ADeletedItemAndAnItemMovedIntoAMenuAreCommittedAsRecords) {
    loadBoth();
    lock();
    App* copy = pending("Alpha");
    MenuItem* made = newItem(copy, "Moved");
    Menu* tools = pendingMenu(copy, "Tools");
    ASSERT_EQ(work->addMenuItem(copy, tools, made), 0);
    // An item with no functions left and in no menu may be deleted.
    MenuItem* legend = pendingItem(copy, "Tools->Legend");
    // The order matters for the rule above: the item first leaves its menu, then loses its last
    // function, and only then is marked deleted and taken from the copy's list.
    ASSERT_EQ(work->removeMenuItem(copy, tools, legend), 0);
    legend->markModified();
    ASSERT_EQ(work->removeItemFunction(copy, legend, 2, "disp_legend"), 0);
    legend->markDeleted();
    copy->menuItems()->remove(legend);
    copy->markChanged();
    ASSERT_EQ(work->commit(0), 0);

    Menu* menu = alpha->menus()->find("Tools");
    ASSERT_NE(menu, nullptr);
    // The item made in the update becomes the record, the same object, and the saved menu points
    // at it.
    EXPECT_EQ(menu->items()->find(made->itemId()), made);
    EXPECT_STREQ(made->menuName(), "Tools");
    EXPECT_EQ(menu->items()->find("Tools->Legend"), nullptr);
    EXPECT_EQ(alpha->menuItems()->find("Tools->Legend"), nullptr);
    MenuItemListIter it(menu->items());
    // Compares pointers and not ids: a menu left holding a pending copy would show the right id
    // but another object.
    for (MenuItem* m = it++; m != nullptr; m = it++)
        EXPECT_EQ(alpha->menuItems()->find(m->itemId()), m) << "the menu holds the application's records";
}

}  // namespace
