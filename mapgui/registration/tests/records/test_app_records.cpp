// The application record: adding its menus, items, tools, actions and
// enrolments, its working copy (what it shares, what the save takes over and
// what stays), and which enrolment governs adding, describing, connecting or
// configuring objects with given values (the rules' answers scripted).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "RecordStage.h"
#include "registration/App.h"
#include "registration/Enrollment.h"
#include "registration/Menu.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"

namespace {

using records::bindings;
using records::RecordStage;

// Base for the record tests. Apps made through the stage belong to it and go in TearDown, so a
// test deletes just what it created itself, and must first detach from an app whatever would not
// outlive the test body.
struct Apps : ::testing::Test {
    RecordStage stage;
    void SetUp() override {
        stage.install();
        // Gives field 5 a name, so that a binding of it can be read as text: the pair {5, 0} comes
        // out as "isRouter==0" further down.
        stage.knowField(5, "isRouter");
    }
    void TearDown() override { stage.release(); }
};

// Builds a null-terminated string array on the heap. calloc reserves one slot more than there are
// texts, and that zeroed slot is the terminator: two texts give three pointers, the last null. The
// caller owns the strings as well as the array.
char** lines(std::initializer_list<const char*> texts) {
    auto** out = static_cast<char**>(calloc(texts.size() + 1, sizeof(char*)));
    size_t i = 0;
    for (const char* t : texts) out[i++] = strdup(t);
    return out;
}

TEST_F(Apps, ContentsRefuseSecondEntriesOfOneName) {
    App* app = stage.app("Ping Tool");
    // Before the first action there is no list at all, so the lookup has to cope with a null one.
    EXPECT_EQ(app->findAction("Ping"), nullptr);
    EXPECT_EQ(app->actions(), nullptr);
    Action* ping = stage.action(app, "Ping");
    EXPECT_EQ(app->findAction("Ping"), ping);
    // A second object with the same name is turned away with 0 and the first stays in place. The
    // refused record remains the test's, so its name is freed here and the pointer cleared before
    // its destructor runs.
    Action again;
    again.name_ = strdup("Ping");
    EXPECT_EQ(app->addAction(&again), 0);
    EXPECT_EQ(app->findAction("Ping"), ping);
    free(again.name_);
    again.name_ = nullptr;

    // Two separate objects share one name, so the refusal must come from comparing names, not
    // addresses.
    Menu tools;
    tools.setName("Tools");
    Menu twin;
    twin.setName("Tools");
    EXPECT_EQ(app->addMenu(&tools), 1);
    EXPECT_EQ(app->addMenu(&twin), 0);
    MenuItem item, clash;
    item.setItemId("Tools->Ping");
    clash.setItemId("Tools->Ping");
    EXPECT_EQ(app->addMenuItem(&item), 1);
    EXPECT_EQ(app->addMenuItem(&clash), 0);
    EXPECT_EQ(app->menuItems()->find("Tools->Ping"), &item);
    ToolItem tool;
    EXPECT_EQ(app->addToolItem(&tool), 1);
    EXPECT_EQ(app->toolItems()->size(), 1);

    // The return values differ from the adds above: there 1 means added and 0 refused, while here
    // 0 is success and -1 answers a null enrolment.
    EXPECT_EQ(app->addEnrollment(nullptr), -1);
    auto* add = new Enrollment(EnrollAdd);
    EXPECT_EQ(app->addEnrollment(add), 0);
    EXPECT_EQ(add->application(), app);
    EXPECT_EQ(app->enrollments()->size(), 1);

    // The app outlives this function but the menus, items and tool on the stack do not. The lists
    // are therefore deleted and their pointers cleared now, before the stage releases the app.
    delete app->menus_;
    delete app->menuItems_;
    delete app->toolItems_;
    app->menus_ = nullptr;
    app->menuItems_ = nullptr;
    app->toolItems_ = nullptr;
    delete add;
    for (auto* m : {&tools, &twin}) m->freeNames();
    for (auto* i : {&item, &clash}) i->freeNames();
}

// Follows one update in order: fill the record, back it up, edit the copy, assign the copy back,
// delete the copy. The checks between the steps show which of the two holds what at that moment.
TEST_F(Apps, AWorkingCopySharesRecordsInListsOfItsOwnUntilTheSave) {
    App* app = stage.app("Ping Tool");
    app->setFlags(appChanged | appObjMenuChanged | appToolsChanged | appOwn);
    app->setVersion("1.0");
    app->setDescription(lines({"Pings", "hosts"}));
    app->setNameField(bindings({{5, 1}}));
    app->setRegFile("/usr/QZ/registration/C/ping");
    Action* ping = stage.action(app, "Ping");
    MenuItem item;
    item.setItemId("Tools->Ping");
    app->addMenuItem(&item);
    auto* enrolment = new Enrollment(EnrollConfiguration);
    app->addEnrollment(enrolment);
    // Set directly and to values that are not zero, so that the checks after the save can tell
    // them from the fields of a fresh copy.
    app->eventInterest_[4] = 2;
    app->helpInterest = 1;

    app->backup();
    App* copy = app->pendingCopy();
    ASSERT_NE(copy, nullptr);
    // A second backup must keep the copy already pending, or edits made to it so far would be
    // lost.
    app->backup();
    EXPECT_EQ(app->pendingCopy(), copy);
    // A copy answers with itself, so a caller may ask for the pending copy without knowing which
    // of the two it holds.
    EXPECT_EQ(copy->pendingCopy(), copy);
    // Of the four flags set above appOwn alone carries over; the copy starts without change marks.
    EXPECT_EQ(copy->flags(), appOwn);
    // These compare pointers, not text: name, description, command table and rule are shared with
    // the record until the copy sets its own.
    EXPECT_EQ(copy->name(), app->name());
    EXPECT_EQ(copy->description(), app->description());
    EXPECT_EQ(copy->commandTable(), app->commandTable());
    EXPECT_EQ(copy->nameFieldRule(), app->nameFieldRule());
    EXPECT_EQ(copy->enrollments(), nullptr);
    // The list is a new one but its entries are the same objects, which lets the update add or
    // remove entries without touching the record's list.
    ASSERT_NE(copy->actions(), app->actions());
    EXPECT_EQ(copy->findAction("Ping"), ping);
    ASSERT_NE(copy->menuItems(), app->menuItems());
    EXPECT_EQ(copy->menuItems()->find("Tools->Ping"), &item);
    // This test added no menu or tool, yet the copy has a list for both.
    ASSERT_NE(copy->menus(), nullptr);
    ASSERT_NE(copy->toolItems(), nullptr);

    // The update works on the copy only.
    Action* trace = new Action;
    trace->setName("Trace");
    EXPECT_EQ(copy->addAction(trace), 1);
    copy->menuItems()->remove(&item);
    copy->setName("Ping and Trace");
    copy->setVersion("2.0");
    copy->setNameField(bindings({{5, 0}}));
    copy->markChanged();
    // Until the save the record keeps its old name, still finds the removed item and does not know
    // the new action.
    EXPECT_EQ(app->findAction("Trace"), nullptr);
    EXPECT_EQ(app->menuItems()->find("Tools->Ping"), &item);
    EXPECT_STREQ(app->name(), "Ping Tool");

    // Remembered before the save, because assign moves the list itself: afterwards the record
    // holds this very pointer and the copy holds null, so deleting the copy cannot take the list
    // along.
    ActionList* copyActions = copy->actions();
    app->assign(copy);
    EXPECT_STREQ(app->name(), "Ping and Trace");
    EXPECT_STREQ(app->version(), "2.0");
    EXPECT_TRUE(app->isChanged());
    EXPECT_EQ(app->actions(), copyActions);
    EXPECT_EQ(app->findAction("Trace"), trace);
    EXPECT_EQ(app->menuItems()->find("Tools->Ping"), nullptr);
    EXPECT_EQ(RecordStage::textOf(app->nameFieldRule()), "isRouter==0");
    // What the save leaves alone.
    EXPECT_EQ(app->enrollments()->size(), 1);
    EXPECT_EQ(app->eventInterest(4), 2);
    EXPECT_EQ(app->helpRequestInterest(), 1);
    EXPECT_EQ(app->pendingCopy(), copy);
    EXPECT_EQ(copy->actions(), nullptr);

    // The copy goes; the command table it shared stays with the record.
    delete copy;
    EXPECT_NE(app->commandTable(), nullptr);
    // assign left the pending pointer in place, and the copy it names has just been deleted, so it
    // has to be cleared by hand.
    app->setPendingCopy(nullptr);
    // Assigning a record to itself must change nothing, although assign otherwise takes lists over
    // from its argument and empties it.
    app->assign(app);
    EXPECT_STREQ(app->name(), "Ping and Trace");

    free(trace->name_);
    delete trace;
    delete enrolment;
    // Relies on the null slot that lines() leaves at the end.
    for (char** l = app->description_; *l; ++l) free(*l);
    free(app->description_);
    free(app->version_);
    free(app->regFile_);
    delete app->menus_;
    delete app->menuItems_;
    delete app->toolItems_;
    item.freeNames();
}

TEST_F(Apps, AChildUsesItsParentsCommandTableWithoutOwningIt) {
    App* parent = stage.app("Network Tools");
    App* child = stage.app("Ping Tool", "Network Tools");
    child->setCommandTable(parent->commandTable());
    EXPECT_EQ(child->commandTable(), parent->commandTable());
    // A standalone record handed another table does not free it either.
    auto* lone = new App;
    lone->setCommandTable(parent->commandTable());
    // If this freed the table, the parent would free it a second time when the stage is released.
    delete lone;
    EXPECT_EQ(parent->commandTable(), child->commandTable());
    // The stage deletes the child, then the parent with its table.
}

// ---- enrolment lookup ---------------------------------------------------------------------

struct Lookup : Apps {
    App* app = nullptr;
    QZwFieldBindList* router = nullptr;
    QZwFieldBindList* hub = nullptr;
    // (rule, values) pairs the rules hold for.
    std::set<std::pair<const void*, const void*>> holds;
    std::vector<Enrollment*> made;
    // The rules stay empty; they serve as addresses that the scripted answers tell apart.
    Rule r1, r2, r3;

    void SetUp() override {
        Apps::SetUp();
        app = stage.app("Ping Tool");
        router = bindings({{5, 1}});
        hub = bindings({{6, 1}});
        // Answers by the address of rule and value list, not by their contents, and reads holds at
        // the time of the call, so a test can change the answers after SetUp. A pair that is not
        // listed, a null list included, gives 0.
        qzfake::onCall<int, QZwFieldBindList*>("Rule::evaluateFields", [this](const void* rule, QZwFieldBindList* v) {
            return holds.count({rule, v}) != 0 ? 1 : 0;
        });
    }
    void TearDown() override {
        // What was built on top of the stage goes first; the base class releases the stage last.
        for (Enrollment* e : made) delete e;
        QZwDbFreeFieldBindList(router);
        QZwDbFreeFieldBindList(hub);
        Apps::TearDown();
    }
    // Enrolments join the app in the order of these calls, and the first-match tests depend on
    // that order. The second rule is for the other end of a connection.
    Enrollment* enrol(int kind, Rule* rule, Rule* second = nullptr) {
        auto* e = new Enrollment(kind);
        e->rule = rule;
        e->secondRule = second;
        made.push_back(e);
        app->addEnrollment(e);
        return e;
    }
};

TEST_F(Lookup, AddAndDescribeFindTheFirstMatchIncludingTheCombinedKind) {
    Enrollment* addOnly = enrol(EnrollAdd, &r1);
    Enrollment* both = enrol(EnrollAddDescribe, &r2);
    Enrollment* describe = enrol(EnrollDescribe, &r3);
    Enrollment* noRule = enrol(EnrollDescribe, nullptr);
    (void)noRule;
    holds = {{&r1, router}, {&r2, router}, {&r3, router}, {&r3, hub}};
    // The add enrolment is passed over for its kind although r1 holds, and the combined one comes
    // before the plain describe one, so it wins.
    EXPECT_EQ(app->findEnrollment(EnrollDescribe, router, nullptr), both);
    EXPECT_EQ(app->findEnrollment(EnrollAdd, router, nullptr), addOnly);
    // r2 does not hold for hub, so the search goes on past the combined enrolment to the one with
    // r3.
    EXPECT_EQ(app->findEnrollment(EnrollDescribe, hub, nullptr), describe);
    EXPECT_EQ(app->findEnrollment(EnrollAddDescribe, router, nullptr), both);
    // A missing rule never matches, nor does a rule that does not hold.
    holds.clear();
    // With no rule holding, the search also reaches the enrolment without a rule, which must not
    // count as matching everything.
    EXPECT_EQ(app->findEnrollment(EnrollDescribe, router, nullptr), nullptr);
    EXPECT_EQ(app->findEnrollment(EnrollAdd, nullptr, nullptr), nullptr);
}

TEST_F(Lookup, ConnectMatchesEitherEndAndBothEndsInEitherOrder) {
    // An enrolment of another kind whose rule holds for both lists; the connect lookup must pass
    // it over.
    enrol(EnrollAddDescribe, &r3);
    Enrollment* connect = enrol(EnrollConnect, &r1, &r2);
    // r1 holds for router alone and r2 for hub alone. With hub and router given, r1 fails on the
    // first list but the swapped pairing holds; with router twice, nothing satisfies r2, so there
    // is no match.
    holds = {{&r1, router}, {&r2, hub}, {&r3, router}, {&r3, hub}};
    struct Case {
        QZwFieldBindList* values;
        QZwFieldBindList* other;
        Enrollment* found;
    } cases[] = {
        {router, nullptr, connect},  // the first end alone
        {hub, nullptr, connect},     // the second end alone
        {router, hub, connect},
        {hub, router, connect},
        {router, router, nullptr},
        {hub, hub, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app->findEnrollment(EnrollConnect, c.values, c.other), c.found)
            << (c.values == router ? "router" : "hub") << " / "
            << (c.other == nullptr ? "none" : c.other == router ? "router" : "hub");
    }
}

TEST_F(Lookup, ConfigurationIsTheFirstOfItsKindWithoutAskingAnyRule) {
    enrol(EnrollAdd, &r1);
    Enrollment* first = enrol(EnrollConfiguration, nullptr);
    enrol(EnrollConfiguration, nullptr);
    // Drops the calls recorded so far, so that the check for rule evaluations sees this lookup's
    // alone.
    qzfake::clear();
    EXPECT_EQ(app->findEnrollment(EnrollConfiguration, nullptr, nullptr), first);
    EXPECT_TRUE(qzfake::callsTo("Rule::evaluateFields").empty());
    // Kinds beyond the five find nothing.
    holds = {{&r1, router}};
    EXPECT_EQ(app->findEnrollment(5, router, nullptr), nullptr);
    EXPECT_EQ(app->findEnrollment(-1, router, nullptr), nullptr);
}

}  // namespace
