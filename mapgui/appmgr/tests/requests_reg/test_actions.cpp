// Requests on actions: their changes in the update, reading and walking
// them, the action callback check, and checking and running an action on
// the open map.
#include <limits.h>

#include "RegWorld.h"
#include "appmgr/Requests.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Submap.h"
#include "qzwapirecords.h"

namespace {

// One application with a registered action and two connections to it. The holder has the update
// lock and makes the changes; the other has no lock, so it shows what a plain reader sees and how
// a change without the lock is refused.
class ActionRequests : public RegWorld {
protected:
    void SetUp() override {
        RegWorld::SetUp();
        own = addApp("Owner", nullptr, "owner -d");
        holder = connect(own);
        other = connect(own);
        lock(holder);
        probe = addAction(own, "Probe", "owner -p");
        probe->minSelected = 1;
        probe->selectionRule = knownRule("isNode");
    }
    // Has to describe Probe just as SetUp leaves it, because a test depends on these values
    // counting as no change. SetUp never sets the maximum, so the -1 here relies on the record
    // starting with that value. Fields not named stay null or zero.
    QZwActionRegInfo sameAsProbe() {
        QZwActionRegInfo r{};
        r.selection_rule = keep("isNode");
        r.min_selected = 1;
        r.max_selected = -1;
        r.command = keep("owner -p");
        return r;
    }
    App* own = nullptr;
    AppInfo* holder = nullptr;
    AppInfo* other = nullptr;
    Action* probe = nullptr;
};

// Error 36 answers a maximum below the minimum (A: 2 and 1) or below -1 (C), 35 a negative
// minimum, 34 a rule the parser doesn't know and 31 a name already taken. D passes with 2 and -1,
// so a maximum of -1 is not compared with the minimum.
TEST_F(ActionRequests, CreateChecksBoundsRuleAndName) {
    // Must come before the cases run: the parser answers only for rules it was told of, and E
    // would otherwise fail like F.
    knownRule("isRouter");
    struct Case {
        const char* name;
        int min, max;
        const char* rule;
        int result, error;
    } cases[] = {
        {"A", 2, 1, nullptr, -1, 36},
        {"B", -2, -1, nullptr, -1, 35},
        {"C", 0, -2, nullptr, -1, 36},
        {"D", 2, -1, nullptr, 0, 0},
        {"E", 1, 1, "isRouter", 0, 0},
        {"F", 1, 1, "no such rule (", -1, 34},
        {"Probe", 0, -1, nullptr, -1, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZwActionRegInfo r{};
        r.min_selected = c.min;
        r.max_selected = c.max;
        r.selection_rule = const_cast<char*>(c.rule);
        EXPECT_EQ(c.result, qzwCreateAction(holder, c.name, &r));
        // D expects 0 right after C left 36, so a successful request has to clear the error code
        // and not merely leave it alone.
        EXPECT_EQ(c.error, _QZwError);
    }
    App* w = own->pendingCopy();
    ASSERT_NE(nullptr, w);
    Action* e = w->findAction("E");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(rules["isRouter"], e->selectionRule);
    // A created action has no registered record behind it, so it is its own pending copy.
    EXPECT_EQ(e, e->pendingCopy());
    EXPECT_TRUE(e->isChanged());
    EXPECT_STREQ("Owner", e->appName);
    EXPECT_EQ(nullptr, own->findAction("E")) << "the registered application sees it after the save";
    EXPECT_EQ(nullptr, w->findAction("A"));
    EXPECT_EQ(-1, qzwCreateAction(holder, "G", nullptr));
    EXPECT_EQ(55, _QZwError);
}

// Three steps build on each other: equal values create no copy, one differing value creates it,
// and a refused change must then leave that copy untouched.
TEST_F(ActionRequests, SetWithPresentValuesMakesNoWorkingCopy) {
    QZwActionRegInfo r = sameAsProbe();
    r.process_flags = commandShared;  // an equal command line: no change
    ASSERT_EQ(0, qzwSetAction(holder, "Probe", &r));
    EXPECT_EQ(nullptr, probe->pendingCopy());

    r.callback_args = keep("-v ${HOME}");
    ASSERT_EQ(0, qzwSetAction(holder, "Probe", &r));
    Action* copy = probe->pendingCopy();
    ASSERT_NE(nullptr, copy);
    EXPECT_STREQ("-v ${HOME}", copy->callbackArgs);
    EXPECT_EQ(nullptr, probe->callbackArgs);
    EXPECT_TRUE(copy->isChanged());
    EXPECT_TRUE(own->pendingCopy()->isChanged());

    // One sound change (maximum 5) travels with one broken rule. The copy still holding -1
    // afterwards shows that nothing is written until all values have passed.
    QZwActionRegInfo bad = r;
    bad.selection_rule = keep("broken (");
    bad.max_selected = 5;
    EXPECT_EQ(-1, qzwSetAction(holder, "Probe", &bad));
    EXPECT_EQ(34, _QZwError);
    EXPECT_EQ(-1, copy->maxSelected) << "a refused change leaves the copy as it was";

    EXPECT_EQ(-1, qzwSetAction(holder, "Nobody", &r));
    EXPECT_EQ(30, _QZwError);
    EXPECT_EQ(-1, qzwSetAction(other, "Probe", &r));
    EXPECT_EQ(17, _QZwError);
}

TEST_F(ActionRequests, GetReadsTheWorkingCopyAndNeverAHelpFile) {
    // Set on the record so that the null checked below means the field is held back, not that it
    // was empty.
    probe->helpFile = keep("Help/probe.dbx");
    QZwActionRegInfo* first = qzwGetAction(other, "Probe");
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("isNode", first->selection_rule);
    EXPECT_EQ(nullptr, first->help_file);
    QZwActionRegInfo r = sameAsProbe();
    r.min_selected = 3;
    ASSERT_EQ(0, qzwSetAction(holder, "Probe", &r));
    QZwActionRegInfo* second = qzwGetAction(other, "Probe");
    // Both calls return the same address, so the second answer overwrites the first; a caller that
    // needs the old values must copy them before asking again. The 3 comes from the holder's
    // unsaved copy, although the other connection is reading.
    EXPECT_EQ(first, second);
    EXPECT_EQ(3, second->min_selected);
    EXPECT_STREQ("owner -p", second->command);
    EXPECT_EQ(nullptr, qzwGetAction(other, "Nobody"));
    EXPECT_EQ(30, _QZwError);
}

TEST_F(ActionRequests, DeletedActionLeavesOnlyTheWorkingCopysList) {
    ASSERT_EQ(0, qzwDeleteAction(holder, "Probe"));
    App* w = own->pendingCopy();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(nullptr, w->findAction("Probe"));
    EXPECT_EQ(probe, own->findAction("Probe"));
    ASSERT_NE(nullptr, probe->pendingCopy());
    EXPECT_TRUE(probe->pendingCopy()->isChanged());
    // The walk starts over the working copy's list.
    App* walked = nullptr;
    // Notes which application the walk is started on, then returns null so that the walk ends at
    // once.
    qzfake::onCall<char*, App*>("AppInfo::firstAction", [&](const void*, App* app) -> char* {
        walked = app;
        return nullptr;
    });
    EXPECT_EQ(nullptr, qzwGetFirstAction(other));
    EXPECT_EQ(w, walked);
    // The second delete fails although the registered application still has Probe: the name is
    // looked up in the working copy, where it is already gone.
    EXPECT_EQ(-1, qzwDeleteAction(holder, "Probe"));
    EXPECT_EQ(30, _QZwError);
}

// Child runs "child -c" and its parent "parent -s", so an action with either line is accepted,
// while "foreign -x" matches neither and gets 32. An action without a command passes for Child,
// but not for Bare, which has no command line either. A null action name is accepted without a
// lookup error.
TEST_F(ActionRequests, CallbackNeedsTheActionToRunInTheCallersCommand) {
    App* parent = addApp("Parent", nullptr, "parent -s");
    App* child = addApp("Child", "Parent", "child -c");
    addAction(child, "Same", "child -c");
    addAction(child, "ByParent", "parent -s");
    addAction(child, "Foreign", "foreign -x");
    addAction(child, "Plain");
    App* bare = addApp("Bare");
    addAction(bare, "Nothing");
    (void)parent;
    AppInfo* c = connect(child);
    AppInfo* b = connect(bare);
    struct Case {
        AppInfo* info;
        const char* action;
        int result, error;
    } cases[] = {
        {c, nullptr, 0, 0},      {c, "Same", 0, 0},   {c, "ByParent", 0, 0}, {c, "Foreign", -1, 32},
        {c, "Plain", 0, 0},      {c, "Nobody", -1, 30}, {b, "Nothing", -1, 32},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.action != nullptr ? k.action : "(null)");
        EXPECT_EQ(k.result, qzwAddActionCallback(k.info, k.action));
        EXPECT_EQ(k.error, _QZwError);
    }
    // Removing doesn't check the name: the same unknown action that adding refuses with 30 gives 0
    // here.
    EXPECT_EQ(0, qzwRemoveActionCallback(c, "Nobody"));
}

// Adds an atlas, a map and a submap to the action tests. The scripted answers capture this and
// read the members when called, so a test switches the shown map or the applicability by assigning
// mapShown or applies. No map is shown until a test sets one.
class RunningActions : public ActionRequests {
protected:
    void SetUp() override {
        ActionRequests::SetUp();
        atlasObject = new Atlas(0, 0, 0, 0, 0, 0);
        atlas = atlasObject;
        open = new ActiveMap(atlasObject, "m", 0);
        submap = new Submap(open, nullptr);
        qzfake::onCall<Map*>("Atlas::map", [this](const void*) -> Map* { return mapShown; });
        qzfake::onCall<bool>("Map::isOpen", [](const void*) { return true; });
        // Compares addresses only, so the two map infos can both stay zeroed and still count as
        // different maps.
        qzfake::onCall<bool, const QZwMapInfo*>("Map::isSameMap",
                                                [this](const void*, const QZwMapInfo* i) { return i == &sameMap; });
        qzfake::onCall<Submap*, unsigned int>("Map::findSubmap", [this](const void*, unsigned int id) -> Submap* {
            return id == 7 ? submap : nullptr;
        });
        qzfake::onCall<bool, Map*, const QZwObjectIdList*, unsigned int>(
            "Action::isApplicable",
            [this](const void*, Map*, const QZwObjectIdList*, unsigned int) { return applies; });
    }
    void TearDown() override {
        // Deleted in the reverse order of their creation, since the submap was built on the map
        // and the map on the atlas. The global pointer is cleared so that it doesn't outlive the
        // object.
        delete submap;
        delete open;
        delete atlasObject;
        atlas = nullptr;
        ActionRequests::TearDown();
    }
    Atlas* atlasObject = nullptr;
    Map* open = nullptr;
    Map* mapShown = nullptr;
    Submap* submap = nullptr;
    QZwMapInfo sameMap{};
    QZwMapInfo otherMap{};
    bool applies = true;
};

TEST_F(RunningActions, CheckRefusesInOrder) {
    EXPECT_EQ(-1, qzwCheckAction(holder, nullptr, "Probe", nullptr, nullptr, 0));
    EXPECT_EQ(91, _QZwError) << "no map";
    mapShown = open;
    // Each failing row spoils one argument and keeps the others sound, so the error code tells
    // which check answered. A null application stands for the caller's own. The id 7 + 2^32 would
    // become 7, a known submap, if it were cut to the 32 bits findSubmap takes; expecting 102
    // requires the request to refuse it before that.
    struct Case {
        const char* what;
        const char* app;
        const char* action;
        QZwMapInfo* map;
        unsigned long submap;
        int error;
    } cases[] = {
        {"another map", nullptr, "Probe", &otherMap, 0, 91},
        {"unknown submap", nullptr, "Probe", &sameMap, 8, 102},
        {"submap id beyond 32 bits", nullptr, "Probe", nullptr, 7 + (1UL << 32), 102},
        {"unknown application", "Nobody", "Probe", nullptr, 0, 1},
        {"no action name", nullptr, nullptr, nullptr, 0, 30},
        {"unknown action", nullptr, "Nobody", nullptr, 0, 30},
        {"applies", "Owner", "Probe", &sameMap, 7, 0},
        {"no map info, no submap", nullptr, "Probe", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.error == 0 ? 0 : -1, qzwCheckAction(holder, c.app, c.action, nullptr, c.map, c.submap));
        EXPECT_EQ(c.error, _QZwError);
    }
    // Counted beforehand because the rows above have already caused lookups; only the difference
    // matters.
    size_t lookups = calledTimes("Map::findSubmap");
    EXPECT_EQ(0, qzwCheckAction(holder, nullptr, "Probe", nullptr, nullptr, 0));
    EXPECT_EQ(lookups, calledTimes("Map::findSubmap")) << "submap 0 is looked up nowhere";
    applies = false;
    EXPECT_EQ(-1, qzwCheckAction(holder, nullptr, "Probe", nullptr, nullptr, 0));
    EXPECT_EQ(32, _QZwError);
}

// An action that doesn't apply is refused with 32 before anything is invoked. Once it runs, the
// result of invoke decides: 0 is success, 1 becomes error 32 and -1 becomes error 30.
TEST_F(RunningActions, DoRunsOnlyWhatAppliesAndReportsHowTheRunWent) {
    mapShown = open;
    applies = false;
    EXPECT_EQ(-1, qzwDoAction(holder, nullptr, "Probe", nullptr, nullptr, 7));
    EXPECT_EQ(32, _QZwError);
    EXPECT_EQ(0u, calledTimes("Action::invoke")) << "nothing started";
    applies = true;
    struct Case {
        int invoked, result, error;
    } cases[] = {{0, 0, 0}, {1, -1, 32}, {-1, -1, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invoked);
        qzfake::returns("Action::invoke", c.invoked);
        EXPECT_EQ(c.result, qzwDoAction(holder, nullptr, "Probe", nullptr, nullptr, 7));
        EXPECT_EQ(c.error, _QZwError);
    }
    std::vector<qzfake::Call> runs = qzfake::callsTo("Action::invoke");
    // Three runs for four requests: the refused first one left no call in the log.
    ASSERT_EQ(3u, runs.size());
    EXPECT_EQ(probe, runs[0].self) << "the registered action, not a working copy";
    char submapText[32];
    // The call log keeps arguments as text, so the expected pointer is printed in the same form
    // before comparing.
    snprintf(submapText, sizeof submapText, "%p", static_cast<void*>(submap));
    EXPECT_EQ("null", runs[0].args[0]) << "no menu item";
    EXPECT_EQ(submapText, runs[0].args[2]);
}

}  // namespace
