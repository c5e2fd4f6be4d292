// The started application's record: what its end undoes (map syncs, a map
// close it has not acknowledged, the registration update lock) and the walks
// of the first/next request pairs, over records set up field by field.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecordBuilder.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/AppInfo.h"
#include "registration/RegWork.h"
#include "src/loading/Walks.h"

namespace {

// Exercises AppInfo in two halves: what its destructor requests from the library, and what its
// first/next walks return. The first half lets an AppInfo go out of scope in an inner block and
// then reads the calls the fakes recorded; the second calls the walks and compares names. Both
// fixtures install fakes and globals in SetUp and clear the globals in TearDown, before their
// builder frees the records. Walk results are heap strings the caller must free, so take() turns
// each into a std::string, frees it and shows null as "<null>", which ends up in the comparisons.
std::string take(char* text) {
    std::string s = text != nullptr ? text : "<null>";
    free(text);
    return s;
}

// ---- the end of a connection ------------------------------------------------

class AppInfoEnd : public ::testing::Test {
protected:
    // Some tests call this again for each case. Each run makes a fresh atlas, map and instance,
    // while the earlier ones stay with the builder until the fixture goes.
    void SetUp() override {
        qzfake::clear();
        atlas = b.own(new Atlas(0, 0, 0, 0, 0, 0));
        // mapOpen is read when the fake is called, not when it is installed, so a test can switch
        // the map on or off after SetUp. The same holds for closeInterest below.
        qzfake::onCall<Map*>("Atlas::map", [this](const void*) { return mapOpen ? fakeMap() : nullptr; });
        qzfake::onCall<QZwMapInfo*>("Map::createMapInfo", [](const void*) {
            return static_cast<QZwMapInfo*>(calloc(1, sizeof(QZwMapInfo)));
        });
        map = b.own(new ActiveMap(atlas, "map", 0));
        instance = b.own(new CmdInstance(0, nullptr));
        // Only kind 4 answers with closeInterest; other kinds answer 0, so no other interest can
        // cause the acknowledgement.
        qzfake::onCall<int, int>("CmdInstance::interest",
                                 [this](const void*, int kind) { return kind == 4 ? closeInterest : 0; });
    }
    // Runs before the members are destroyed. With the globals cleared, nothing global points at
    // the records the builder is about to delete.
    void TearDown() override {
        atlas = nullptr;
        RegWork::regwork = nullptr;
        qzfake::clear();
    }
    Map* fakeMap() { return map; }

    RecordBuilder b;
    CmdInstance* instance = nullptr;
    bool mapOpen = true;
    int closeInterest = 1;
    ActiveMap* map = nullptr;
};

// Trace of the second case: three syncs, the first request succeeds and leaves 2, the second
// returns -1 and the loop stops, so two calls are recorded although two syncs remain. In the third
// case the request succeeds but the count stays at 1, and the destructor must give up after one
// call.
TEST_F(AppInfoEnd, OpenSyncsAreEndedOneByOneUntilNoneIsLeftOrOneFails) {
    struct Case {
        int syncs;
        int failAt;  // the end request that fails (0: none)
        bool counts;  // whether a good end request counts the sync down
        size_t calls;
    } cases[] = {
        {2, 0, true, 2},
        {3, 2, true, 2},
        {1, 0, false, 1},  // a request that leaves the count does not loop for ever
        {0, 0, true, 0},
    };
    for (const Case& c : cases) {
        // Drops the calls and fakes of the case before, since the number of recorded calls is what
        // is compared; SetUp then puts the fixture's fakes back.
        qzfake::clear();
        SetUp();
        int calls = 0;
        qzfake::onCall<int, AppInfo*, QZwMapInfo*>("qzwEndMapSync", [&](const void*, AppInfo* info, QZwMapInfo* map) {
            EXPECT_NE(map, nullptr);
            ++calls;
            if (calls == c.failAt)
                return -1;
            // Stands in for the library, which counts the sync down itself when the request
            // succeeds.
            if (c.counts)
                --info->mapSyncs;
            return 0;
        });
        {
            // The inner block is the point of the test: its closing brace runs the destructor, so
            // the calls are complete when they are counted below.
            AppInfo info;
            info.instance = instance;
            // One acknowledgement already given keeps the map close out of this test; the next
            // test shows that such a connection sends none.
            info.closeAcks = 1;
            info.mapSyncs = c.syncs;
        }
        EXPECT_EQ(qzfake::callsTo("qzwEndMapSync").size(), c.calls) << c.syncs << "/" << c.failAt;
    }
}

// The first row is the one that sends an acknowledgement; each later row changes a single
// condition from it and expects no call. So the four conditions (none given yet, interest, open
// map, process record) are needed together.
TEST_F(AppInfoEnd, AMapCloseIsAcknowledgedOnceForAnEnrolledConnectionThatHasNotAcknowledged) {
    struct Case {
        int acks;
        int interest;
        bool map;
        bool withInstance;
        size_t calls;
    } cases[] = {
        {0, 1, true, true, 1},
        {1, 1, true, true, 0},   // already acknowledged: not counted twice
        {0, 0, true, true, 0},   // not enrolled for the close
        {0, 1, false, true, 0},  // no map open
        {0, 1, true, false, 0},  // no process record
    };
    for (const Case& c : cases) {
        // Both switches keep their value from case to case, as SetUp does not reset them; hence
        // each case sets both before its AppInfo ends.
        closeInterest = c.interest;
        mapOpen = c.map;
        {
            AppInfo info;
            info.instance = c.withInstance ? instance : nullptr;
            info.closeAcks = c.acks;
        }
        std::vector<qzfake::Call> acks = qzfake::callsTo("qzwAckMapClose");
        // An assertion rather than an expectation, because acks[0] is read next.
        ASSERT_EQ(acks.size(), c.calls) << c.acks << c.interest << c.map;
        if (!acks.empty()) {
            EXPECT_EQ(acks[0].args[2], "0") << "no close time";
        }
        // Empties the call record for the next case, which would otherwise count this case's
        // acknowledgement too.
        qzfake::clear();
        SetUp();
    }
}

// Runs all four combinations of a working or failing unlock request with an open or closed map. In
// each the holder is cleared after the AppInfo has gone, as a holder left in place would point to
// a destroyed object.
TEST_F(AppInfoEnd, TheUpdateLockIsReleasedWithOrWithoutAMapAndNeverOutlivesItsHolder) {
    for (bool unlockWorks : {true, false}) {
        for (bool map : {true, false}) {
            qzfake::clear();
            SetUp();
            // Set after SetUp, which is enough because the fake for the open map reads it on each
            // call.
            mapOpen = map;
            RegWork* work = b.own(new RegWork);
            RegWork::regwork = work;
            // A successful request clears the holder itself, a failing one leaves it. In the
            // failing case the destructor has to clear it on its own.
            qzfake::onCall<int, AppInfo*>("qzwUnlockRegUpdates", [&](const void*, AppInfo*) {
                if (unlockWorks)
                    work->setLockHolder(nullptr);
                return unlockWorks ? 0 : -1;
            });
            {
                AppInfo holder;
                work->setLockHolder(&holder);
            }
            EXPECT_EQ(work->lockHolder(), nullptr) << unlockWorks << map;
            EXPECT_EQ(qzfake::callsTo("qzwUnlockRegUpdates").size(), 1u);
            // Pending work is discarded locally just when the request failed: one call then, none
            // when the unlock worked.
            EXPECT_EQ(qzfake::callsTo("RegWork::discardPending").size(), unlockWorks ? 0u : 1u);

            // Another connection's end leaves the holder alone.
            AppInfo other;
            work->setLockHolder(&other);
            { AppInfo bystander; }
            EXPECT_EQ(work->lockHolder(), &other);
            // `other` is destroyed at the end of this round; with the holder cleared first, its
            // end finds no lock of its own to release.
            work->setLockHolder(nullptr);
        }
    }
}

// The field holds null for the default, and the getter turns null into "->". A custom separator is
// set before each of the first two resets, so they prove that the old value is dropped and not
// merely that nothing was stored.
TEST(AppInfoSeparator, TheDefaultSeparatorAndAnEmptyOneAreStoredAsNone) {
    AppInfo info;
    EXPECT_STREQ(info.menuPathSeparator(), "->");
    info.setMenuPathSeparator("::");
    EXPECT_STREQ(info.menuPathSeparator(), "::");
    info.setMenuPathSeparator("->");
    EXPECT_EQ(info.menuPathSeparator_, nullptr);
    EXPECT_STREQ(info.menuPathSeparator(), "->");
    info.setMenuPathSeparator("/");
    info.setMenuPathSeparator("");
    EXPECT_EQ(info.menuPathSeparator_, nullptr);
    info.setMenuPathSeparator(nullptr);
    EXPECT_STREQ(info.menuPathSeparator(), "->");
}

// ---- the walks ------------------------------------------------------------------

class AppInfoWalks : public ::testing::Test {
protected:
    void SetUp() override {
        qzfake::clear();
        AppManager::appmgr = b.own(new AppManager);
        registry = b.own(new AppList);
        // Both the walks and richApp() go through `registry`, so an application is visible to a
        // walk as soon as it is added there.
        qzfake::onCall<AppList*>("AppManager::appList", [this](const void*) { return registry; });
    }
    void TearDown() override {
        AppManager::appmgr = nullptr;
        RegWork::regwork = nullptr;
        qzfake::clear();
    }

    // Runs one whole walk, from the first call to the null that ends it. The place is kept inside
    // `info`, so a walk already open on the same AppInfo is replaced.
    std::vector<std::string> contexts(AppInfo& info, const char* parent) {
        std::vector<std::string> out;
        for (char* n = info.firstRegContext(parent); n != nullptr; n = info.nextRegContext())
            out.push_back(take(n));
        return out;
    }
    // A type of 0 with a null value means no filter, and a null menu means every menu. The flag
    // picks the pair of requests, each with its own cursor.
    std::vector<std::string> items(AppInfo& info, App* app, const char* menu, int type, const char* value,
                                   bool objectMenu = false) {
        std::vector<std::string> out;
        char* id = objectMenu ? info.firstObjMenuItem(app, menu, type, value) : info.firstMenuItem(app, menu, type, value);
        for (; id != nullptr; id = objectMenu ? info.nextObjMenuItem() : info.nextMenuItem())
            out.push_back(take(id));
        return out;
    }

    // An application with items of every kind: a menu-bar entry cascading
    // to "Tools", items of the menu with a built-in, two shell commands and
    // an action, object-menu items of its own and one the object menu
    // manager generated.
    App* richApp() {
        App* a = b.app("Rich");
        Action* ping = b.action(a, "Ping");
        // Added after "Ping" though it sorts before it, so a walk in order of entry can be told
        // from one in collation order.
        b.action(a, "Alpha");
        Menu* tools = b.menu(a, "Tools");
        b.cascade(b.item(a, nullptr, "Tools", 90), tools);
        b.builtin(b.item(a, tools, "Redo"), "redolayout");
        MenuItem* shells = b.item(a, tools, "Shells");
        // Two functions on one item: a function walk returns both, while an item walk must list
        // the item once whichever of them matches.
        b.shell(shells, "xterm");
        b.shell(shells, "top");
        b.runs(b.item(a, tools, "Ping"), ping);
        b.runs(b.item(a, nullptr, "Ping it", precedenceUnset, nullptr, nullptr, true), ping);
        MenuItem* generated = b.item(a, nullptr, "Made", precedenceUnset, nullptr, nullptr, true);
        generated->markGenerated();
        b.builtin(generated, "exit");
        registry->add(a);
        return a;
    }

    RecordBuilder b;
    AppList* registry = nullptr;
};

// The parent's own name is not among its children, and "Stranger" is listed although its parent
// "Other" is not in the registry. "Beta" is entered before "Alpha" to show that the walk sorts.
TEST_F(AppInfoWalks, RegistrationContextsAreAllApplicationsOrThoseOfOneParentInCollationOrder) {
    registry->add(b.app("Parent"));
    registry->add(b.app("Beta", "Parent"));
    registry->add(b.app("Alpha", "Parent"));
    registry->add(b.app("Loner"));
    registry->add(b.app("Stranger", "Other"));
    AppInfo info;
    EXPECT_EQ(contexts(info, nullptr), (std::vector<std::string>{"Alpha", "Beta", "Loner", "Parent", "Stranger"}));
    EXPECT_EQ(contexts(info, "Parent"), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(contexts(info, "Nobody"), std::vector<std::string>{});
    EXPECT_EQ(take(info.nextRegContext()), "<null>") << "at the end it stays at the end";

    AppInfo fresh;
    EXPECT_EQ(take(fresh.nextRegContext()), "<null>") << "no walk begun";
}

// The same requests get different answers depending on who asks. The lock holder sees the work
// area's list and, for a registered application with a pending copy, that copy's actions; another
// connection still sees the registry and the registered record.
TEST_F(AppInfoWalks, TheLockHolderWalksTheWorkAreasApplicationsAndPendingCopies) {
    App* registered = richApp();
    App* pending = b.app("Rich");
    b.action(pending, "Pending Only");
    registered->pendingCopy_ = pending;
    RegWork* work = b.own(new RegWork);
    work->apps_ = b.own(new AppList);
    work->apps_->add(b.app("In Update"));
    RegWork::regwork = work;

    AppInfo holder, other;
    work->lockHolder_ = &holder;
    EXPECT_EQ(contexts(holder, nullptr), std::vector<std::string>{"In Update"});
    EXPECT_EQ(contexts(other, nullptr), std::vector<std::string>{"Rich"});
    EXPECT_EQ(take(holder.firstAction(registered)), "Pending Only");
    EXPECT_EQ(take(other.firstAction(registered)), "Alpha");
    // `holder` ends with this test, and its destructor would otherwise find itself holding the
    // lock and try to release it.
    work->lockHolder_ = nullptr;
}

TEST_F(AppInfoWalks, ItemFunctionsComeWithTheirInterfaceTypeAndACopyOfTheirValue) {
    App* a = richApp();
    Menu* other = b.menu(a, "Other");
    MenuItem* odd = b.item(a, other, "Odd");
    // The kind says cascade but the type says action, a pair the walk has no interface type for.
    // It still returns 0 and reports apiFunctionNone with a null value, so the loop below sees one
    // entry.
    b.function(odd->functions_, funcCascade, funcTypeAction, other);  // a cascade of another type
    struct Case {
        const char* item;
        std::vector<std::pair<int, std::string>> functions;
    } cases[] = {
        {"Tools", {{apiFunctionMenu, "Tools"}}},
        {"Tools->Redo", {{apiFunctionBuiltin, "redolayout"}}},
        {"Tools->Shells", {{apiFunctionCommand, "xterm"}, {apiFunctionCommand, "top"}}},
        {"Tools->Ping", {{apiFunctionAction, "Ping"}}},
        {"Other->Odd", {{apiFunctionNone, "<null>"}}},
    };
    AppInfo info;
    for (const Case& c : cases) {
        std::vector<std::pair<int, std::string>> got;
        int type = -1;
        char* value = nullptr;
        // The walk is over at the first result other than 0. take() frees each value before the
        // next call overwrites the pointer.
        for (int r = info.firstMenuItemFunction(a, c.item, &type, &value); r == 0;
             r = info.nextMenuItemFunction(&type, &value))
            got.emplace_back(type, take(value));
        EXPECT_EQ(got, c.functions) << c.item;
        // Running off the end also returns non-zero, but leaves no error behind; this is how a
        // caller tells the end from a failure.
        EXPECT_EQ(_QZwError, 0);
    }
    // The object-menu twin walks the same way on its own cursor.
    int type = -1;
    char* value = nullptr;
    ASSERT_EQ(info.firstObjMenuItemFunction(a, "ObjectMenu->Ping it", &type, &value), 0);
    EXPECT_EQ(type, apiFunctionAction);
    EXPECT_EQ(take(value), "Ping");
}

// A null application gives error 1, a null or unknown item gives 40, and an item without functions
// gives 0, all with a result of -1. The empty item must stay last in the table, because the next
// call after the loop carries on from it.
TEST_F(AppInfoWalks, FunctionWalksReportTheirErrorsAndANextAfterAnEmptyItemLeavesItsOutputs) {
    App* a = richApp();
    b.item(a, b.menu(a, "Empty"), "Nothing");
    AppInfo info;
    int type = 7;
    char* value = nullptr;
    struct Case {
        App* app;
        const char* item;
        int error;
    } cases[] = {
        {nullptr, "Tools", 1},
        {a, nullptr, 40},
        {a, "No->Such", 40},
        {a, "Empty->Nothing", 0},
    };
    for (const Case& c : cases) {
        // A value no case expects, so the 0 of the empty item proves that the error is cleared and
        // not just left alone.
        _QZwError = 99;
        EXPECT_EQ(info.firstMenuItemFunction(c.app, c.item, &type, &value), -1) << c.item;
        EXPECT_EQ(_QZwError, c.error) << (c.item != nullptr ? c.item : "null");
    }
    type = 7;
    // Only its address matters: finding it unchanged shows that the call did not write to the
    // output.
    char sentinel = 0;
    value = &sentinel;
    EXPECT_EQ(info.nextMenuItemFunction(&type, &value), 0);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(value, &sentinel);
    // A missing output ends the walk.
    ASSERT_EQ(info.firstMenuItemFunction(a, "Tools->Shells", &type, &value), 0);
    free(value);
    // "Shells" has a second function still to come, so the -1 is due to the null output and not to
    // the end of the walk.
    EXPECT_EQ(info.nextMenuItemFunction(&type, nullptr), -1);
}

// A shell command is entered as kind funcAction, so filtering by action without a value finds
// "Tools->Shells" as well as "Tools->Ping"; the value "Ping" narrows it to the latter. Asking for
// a command named "Ping" finds nothing, since the value is compared within the type asked for. An
// unknown type such as 9 matches no item.
TEST_F(AppInfoWalks, MenuItemWalksFilterByMenuFunctionTypeAndValue) {
    App* a = richApp();
    AppInfo info;
    struct Case {
        const char* menu;
        int type;
        const char* value;
        std::vector<std::string> ids;
    } cases[] = {
        {nullptr, 0, nullptr, {"Tools", "Tools->Redo", "Tools->Shells", "Tools->Ping"}},
        {"Tools", 0, nullptr, {"Tools->Redo", "Tools->Shells", "Tools->Ping"}},
        {nullptr, apiFunctionMenu, nullptr, {"Tools"}},
        {nullptr, apiFunctionMenu, "Tools", {"Tools"}},
        {nullptr, apiFunctionBuiltin, nullptr, {"Tools->Redo"}},
        {nullptr, apiFunctionBuiltin, "exit", {}},  // only the generated object-menu item has it
        {nullptr, apiFunctionCommand, "top", {"Tools->Shells"}},
        {nullptr, apiFunctionCommand, "xterm", {"Tools->Shells"}},
        {nullptr, apiFunctionCommand, "Ping", {}},
        {nullptr, apiFunctionAction, "Ping", {"Tools->Ping"}},
        {nullptr, apiFunctionAction, nullptr, {"Tools->Shells", "Tools->Ping"}},
        {nullptr, 9, nullptr, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(items(info, a, c.menu, c.type, c.value), c.ids)
            << (c.menu ? c.menu : "-") << " " << c.type << " " << (c.value ? c.value : "-");
    // Cleared so that the 50 checked below can only come from the unknown menu.
    _QZwError = 0;
    EXPECT_EQ(items(info, a, "Missing", 0, nullptr), std::vector<std::string>{});
    EXPECT_EQ(_QZwError, 50);
    EXPECT_EQ(take(info.firstMenuItem(nullptr, nullptr, 0, nullptr)), "<null>");
}

// "Made" is marked as generated: a walk without a filter leaves it out, but asking for the
// built-in "exit" brings it up.
TEST_F(AppInfoWalks, ObjectMenuWalksShowGeneratedItemsOnlyWhenFiltered) {
    App* a = richApp();
    AppInfo info;
    EXPECT_EQ(items(info, a, nullptr, 0, nullptr, true), std::vector<std::string>{"ObjectMenu->Ping it"});
    EXPECT_EQ(items(info, a, nullptr, apiFunctionBuiltin, "exit", true), std::vector<std::string>{"ObjectMenu->Made"});
    EXPECT_EQ(items(info, a, nullptr, apiFunctionAction, "Ping", true), std::vector<std::string>{"ObjectMenu->Ping it"});

    // The two walks keep their own places.
    EXPECT_EQ(take(info.firstMenuItem(a, nullptr, 0, nullptr)), "Tools");
    // Begun between the first and next call of the menu-item walk; if the two shared a cursor, the
    // next menu item would not be "Tools->Redo".
    EXPECT_EQ(take(info.firstObjMenuItem(a, nullptr, apiFunctionAction, nullptr)), "ObjectMenu->Ping it");
    EXPECT_EQ(take(info.nextMenuItem()), "Tools->Redo");
}

TEST_F(AppInfoWalks, ActionsComeInCollationOrderOfTheirNames) {
    App* a = richApp();
    AppInfo info;
    EXPECT_EQ(take(info.firstAction(a)), "Alpha");
    EXPECT_EQ(take(info.nextAction()), "Ping");
    EXPECT_EQ(take(info.nextAction()), "<null>");
    EXPECT_EQ(take(info.firstAction(nullptr)), "<null>");
    // This application has no action list at all, not an empty one. The failed start also leaves
    // nothing for the next call to continue.
    EXPECT_EQ(take(info.firstAction(b.app("No Actions"))), "<null>");
    EXPECT_EQ(take(info.nextAction()), "<null>");
}

TEST_F(AppInfoWalks, AnUpdateEndsEveryOpenWalkBeforeItsRecordsGo) {
    App* a = b.app("Going");
    // Made with plain new rather than through the builder, because the test deletes them halfway.
    // Their names do belong to the builder and outlive them.
    ActionList* actions = new ActionList;
    Action* first = new Action;
    Action* second = new Action;
    first->name_ = b.text("First");
    second->name_ = b.text("Second");
    actions->add(first);
    actions->add(second);
    a->actions_ = actions;
    registry->add(a);
    b.item(a, nullptr, "Entry");

    AppInfo one, two;
    EXPECT_EQ(take(one.firstAction(a)), "First");
    EXPECT_EQ(take(two.firstAction(a)), "First");
    EXPECT_EQ(take(one.firstRegContext(nullptr)), "Going");
    EXPECT_EQ(take(two.firstMenuItem(a, nullptr, 0, nullptr)), "Entry");

    // What a commit does to the records, after which the walks end.
    a->actions_ = nullptr;
    delete actions;
    delete first;
    delete second;
    // Takes no AppInfo, so it has to reach the walks of every connection: here two action walks, a
    // context walk and a menu-item walk spread over `one` and `two`. The action walks have
    // "Second" still ahead, which no longer exists.
    forgetRegistrationWalks();

    EXPECT_EQ(take(one.nextAction()), "<null>");
    EXPECT_EQ(take(two.nextAction()), "<null>");
    EXPECT_EQ(take(one.nextRegContext()), "<null>");
    EXPECT_EQ(take(two.nextMenuItem()), "<null>");
    // A new walk starts afresh.
    EXPECT_EQ(take(one.firstRegContext(nullptr)), "Going");
}

}  // namespace
