// Whether an action applies to a selection (bounds, selection rule, the
// name-field rule of the action, its application or the parent, and the
// server-control names for users other than root), the name-field rules the
// records derive and share, and the working copy of an action. The rules'
// evaluation, the application manager and the atlas are scripted fakes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "RecordStage.h"
#include "registration/Action.h"
#include "registration/App.h"

namespace {

using records::bindings;
using records::RecordStage;

struct Actions : ::testing::Test {
    RecordStage stage;
    App* parent = nullptr;
    App* app = nullptr;
    void SetUp() override {
        stage.install();
        stage.knowField(5, "isRouter");
        stage.knowField(6, "isHub");
        parent = stage.app("Network Tools");
        app = stage.app("Ping Tool", "Network Tools");
    }
    void TearDown() override { stage.release(); }

    QZwObjectIdList* selectionOf(int n) {
        ids.assign(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i) ids[static_cast<size_t>(i)] = static_cast<QZwObjectId>(100 + i);
        list = QZwObjectIdList{n, n > 0 ? ids.data() : nullptr};
        return &list;
    }
    std::vector<QZwObjectId> ids;
    QZwObjectIdList list{};
    Rule yes, no;
};

// Runs the test in a child with the real and effective user ids nonzero
// (when this process is root it drops to nobody there).
int asOrdinaryUser(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (getuid() == 0 || geteuid() == 0) {
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(99);
        }
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST_F(Actions, BoundsSelectionRuleAndNameFieldRulesDecideInTheirOrder) {
    stage.answer[&yes] = 1;
    stage.answer[&no] = 0;
    enum Source { none, own, fromApp, fromParent };
    struct Case {
        const char* what;
        int minSelected, maxSelected;
        Rule* selectionRule;
        int selected;
        Rule* ownRule;      // the action's name-field rule
        Rule* appRule;      // its application's
        Rule* parentRule;   // the parent application's
        bool applies;
    } cases[] = {
        {"empty selection, min 0 with a rule", 0, -1, &no, 0, nullptr, nullptr, nullptr, true},
        {"empty selection, min unset with a rule", -1, -1, &yes, 0, nullptr, nullptr, nullptr, false},
        {"empty selection, min unset, no rule", -1, -1, nullptr, 0, nullptr, nullptr, nullptr, true},
        {"empty selection, min 1", 1, -1, nullptr, 0, nullptr, nullptr, nullptr, false},
        {"empty selection decides before name fields", 0, -1, nullptr, 0, &no, nullptr, nullptr, true},
        {"below the minimum", 2, -1, nullptr, 1, nullptr, nullptr, nullptr, false},
        {"above the maximum", 1, 2, nullptr, 3, nullptr, nullptr, nullptr, false},
        {"within the bounds", 1, 2, nullptr, 2, nullptr, nullptr, nullptr, true},
        {"no upper bound", -1, -1, nullptr, 100, nullptr, nullptr, nullptr, true},
        {"selection rule fails", 1, -1, &no, 1, nullptr, nullptr, nullptr, false},
        {"selection rule holds", 1, -1, &yes, 1, nullptr, nullptr, nullptr, true},
        {"own name-field rule fails", -1, -1, nullptr, 1, &no, &yes, &yes, false},
        {"own name-field rule holds over the application's", -1, -1, nullptr, 1, &yes, &no, &no, true},
        {"application's rule fails", -1, -1, nullptr, 1, nullptr, &no, &yes, false},
        {"application's rule holds over the parent's", -1, -1, nullptr, 1, nullptr, &yes, &no, true},
        {"parent's rule fails", -1, -1, nullptr, 1, nullptr, nullptr, &no, false},
        {"parent's rule holds", -1, -1, nullptr, 1, nullptr, nullptr, &yes, true},
        {"no name-field rule anywhere", -1, -1, nullptr, 1, nullptr, nullptr, nullptr, true},
    };
    Action* a = stage.action(app, "Ping");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->minSelected = c.minSelected;
        a->maxSelected = c.maxSelected;
        a->selectionRule = c.selectionRule;
        a->nameFieldRule_ = c.ownRule;
        app->nameFieldRule_ = c.appRule;
        parent->nameFieldRule_ = c.parentRule;
        EXPECT_EQ(a->isApplicable(nullptr, selectionOf(c.selected), 7), c.applies);
        EXPECT_EQ(a->isApplicable(nullptr, c.selected == 0 ? nullptr : selectionOf(c.selected), 7), c.applies);
    }
    // The rules see the caller's token.
    stage.evaluated.clear();
    a->minSelected = a->maxSelected = -1;
    a->selectionRule = &yes;
    a->nameFieldRule_ = &yes;
    EXPECT_TRUE(a->isApplicable(nullptr, selectionOf(1), 42));
    ASSERT_EQ(stage.evaluated.size(), 2u);
    EXPECT_EQ(stage.evaluated[0], std::make_pair(static_cast<const void*>(&yes), 42u));
    EXPECT_EQ(stage.evaluated[1], std::make_pair(static_cast<const void*>(&yes), 42u));
}

TEST_F(Actions, ServerControlNamesNeedRootWhateverElse) {
    struct Case {
        const char* name;
        bool forOrdinaryUser;
    } cases[] = {
        {"StopServerNow", false}, {"StopServer", false}, {"StartServerX", false},
        {"StartServe", true},     {"stopServer", true},  {"Stop", true},
        {"Restart StopServer", true},
    };
    Action* a = stage.action(app, "x");
    a->minSelected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        free(a->name_);
        a->name_ = strdup(c.name);
        int got = asOrdinaryUser([&] { return a->isApplicable(nullptr, nullptr, 0) ? 1 : 0; });
        EXPECT_EQ(got, c.forOrdinaryUser ? 1 : 0);
        if (getuid() == 0 && geteuid() == 0) {
            EXPECT_TRUE(a->isApplicable(nullptr, nullptr, 0)) << "root is not asked about the name";
        }
    }
}

// ---- name-field rules -------------------------------------------------------------------------

TEST_F(Actions, NameFieldsOfKnownFieldsBecomeOneSharedRule) {
    Action* first = stage.action(app, "Ping");
    // Field 9 is unknown to the atlas and leaves no test.
    first->setNameField(bindings({{5, 1}, {9, 1}, {6, -1}}));
    ASSERT_NE(first->nameFieldRule(), nullptr);
    // Each later field is the left operand of an "or" over what came before;
    // an action's tests only ask for a set value.
    EXPECT_EQ(RecordStage::textOf(first->nameFieldRule()), "(isHub)||(isRouter)");

    Action* second = stage.action(app, "Trace");
    second->setNameField(bindings({{5, 0}, {6, 1}}));
    EXPECT_EQ(second->nameFieldRule(), first->nameFieldRule());
    EXPECT_EQ(stage.table.size(), 1u);

    // An application's tests compare with the binding's value when it has one.
    app->setNameField(bindings({{5, 1}, {6, -1}}));
    EXPECT_EQ(RecordStage::textOf(app->nameFieldRule()), "(isHub)||(isRouter==1)");
    EXPECT_EQ(stage.table.size(), 2u);

    // Without a list there is no rule, and the application's applies again.
    QZwDbFreeFieldBindList(first->nameField_);
    first->setNameField(nullptr);
    EXPECT_EQ(first->nameFieldRule(), nullptr);
    stage.answer[app->nameFieldRule()] = 0;
    EXPECT_FALSE(first->isApplicable(nullptr, selectionOf(1), 0));
    stage.answer[app->nameFieldRule()] = 1;
    EXPECT_TRUE(first->isApplicable(nullptr, selectionOf(1), 0));
}

TEST_F(Actions, NameFieldsOfUnknownFieldsHoldForNoSelection) {
    Action* a = stage.action(app, "Ping");
    a->setNameField(bindings({{9, 1}, {10, -1}}));
    Rule* rule = a->nameFieldRule();
    ASSERT_NE(rule, nullptr);
    // A rule without an expression, which evaluates false for any selection.
    EXPECT_EQ(rule->tree, nullptr);
    EXPECT_TRUE(stage.table.empty());
    EXPECT_TRUE(qzfake::callsTo("RuleNode::RuleNode").empty());
    // With no atlas no field is known either.
    atlas = nullptr;
    app->setNameField(bindings({{5, 1}}));
    EXPECT_EQ(app->nameFieldRule(), rule);
}

// ---- working copies --------------------------------------------------------------------------

TEST_F(Actions, AWorkingCopySharesUntilTheSaveTakesItOver) {
    Action* a = stage.action(app, "Ping");
    a->setFlags(actionChanged | actionChangedToo | actionDeleted);
    a->minSelected = 1;
    a->callbackArgs = strdup("-c 1");
    a->helpFile = strdup("ping.hlp");
    a->setNameField(bindings({{5, -1}}));
    a->backup();
    Action* copy = a->pendingCopy();
    ASSERT_NE(copy, nullptr);
    a->backup();
    EXPECT_EQ(a->pendingCopy(), copy);
    EXPECT_EQ(copy->pendingCopy(), copy);
    EXPECT_EQ(copy->name(), a->name());
    EXPECT_EQ(copy->callbackArgs, a->callbackArgs);
    EXPECT_EQ(copy->nameField(), a->nameField());
    EXPECT_EQ(copy->nameFieldRule(), a->nameFieldRule());
    EXPECT_EQ(copy->flags(), actionDeleted);
    EXPECT_EQ(copy->minSelected, 1);

    // The update changes the copy: a new name, arguments and name fields.
    copy->setName("Ping Twice");
    copy->callbackArgs = strdup("-c 2");
    copy->setNameField(bindings({{6, -1}}));
    copy->maxSelected = 4;
    copy->markChanged();
    EXPECT_STREQ(a->name(), "Ping");
    EXPECT_EQ(RecordStage::textOf(a->nameFieldRule()), "isRouter");

    a->assign(copy);
    EXPECT_STREQ(a->name(), "Ping Twice");
    EXPECT_STREQ(a->callbackArgs, "-c 2");
    EXPECT_EQ(a->maxSelected, 4);
    EXPECT_TRUE(a->isChanged());
    EXPECT_EQ(a->nameField(), copy->nameField());
    EXPECT_EQ(RecordStage::textOf(a->nameFieldRule()), "isHub");
    EXPECT_STREQ(a->appName, "Ping Tool");
    EXPECT_EQ(a->pendingCopy(), copy);
    delete copy;  // the record took its texts and lists over
    a->setPendingCopy(nullptr);

    // A record made during the update is its own copy.
    a->setPendingCopy(a);
    a->assign(a);
    EXPECT_STREQ(a->name(), "Ping Twice");
    a->setPendingCopy(nullptr);
}

}  // namespace
