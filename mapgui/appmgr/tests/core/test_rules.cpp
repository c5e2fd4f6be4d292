// Selection rules over a real object database: their canonical text, their
// value over a selection and over a list of values, the per-map cache, and
// the sharing of equal rules.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CoreStage.h"
#include "appmgr/AppManager.h"
#include "appmgr/Rules.h"
#include "qzwdb.h"

namespace {

// Creates two fields, a boolean and an enumeration, in an object database under /tmp/db and checks
// rule trees over them. The value helpers make zeroed values that go into a field binding, the
// binding goes into a leaf node, and the fixture wraps the finished tree in a rule that it deletes
// at teardown. Leaves read the field ids, so the fields have to exist before a tree is built. The
// tests then look at a rule's text, its value over selected objects or listed values, its results
// cached by map, and its place in the rule table.
QZwFieldValue* boolValue(int v) {
    auto* f = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    f->field_type = qzwBooleanField;
    f->un.bool_val = v;
    return f;
}

QZwFieldValue* enumValue(int v) {
    auto* f = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    f->field_type = qzwEnumField;
    f->un.enum_val = v;
    return f;
}

// A null value makes the bare form of a test, which asks about the field itself and compares it
// with nothing.
QZwFieldBinding* binding(QZwFieldId id, QZwFieldValue* v) {
    auto* b = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
    b->field_id = id;
    b->field_val = v;
    return b;
}

class Rules : public corestage::Stage {
protected:
    void SetUp() override {
        Stage::SetUp();
        mkdir("/tmp/db", 0700);
        ASSERT_EQ(0, QZwDbMakeDbAt("/tmp/db"));
        ASSERT_EQ(0, QZwDbInitAt("/tmp/db"));
        node.id = QZwDbCreateField("isNode", qzwBooleanField, 0);
        node.name = const_cast<char*>("isNode");
        node.type = qzwBooleanField;
        status.id = QZwDbCreateField("IP Status", qzwEnumField, 0);
        status.name = const_cast<char*>("IP Status");
        status.type = qzwEnumField;
        ASSERT_NE(0u, node.id);
        ASSERT_NE(0u, status.id);
        // A name's position is its value: 0 is Unknown, 1 is Normal and 2 is Critical. The
        // expected texts below rely on this order.
        char* names[] = {const_cast<char*>("Unknown"), const_cast<char*>("Normal"), const_cast<char*>("Critical")};
        QZwEnumConstants c{3, names};
        ASSERT_EQ(0, QZwDbSetEnumConstants(status.id, &c));
    }
    // An object with these values (-1: none).
    QZwObjectId object(int isNode, int ipStatus) {
        QZwObjectId id = QZwDbCreateObject(nullptr);
        // A negative argument leaves the field unset, which is not the same as setting it to 0: an
        // object without isNode fails the bare test for lack of a value.
        if (isNode >= 0) QZwDbSetFieldBooleanValue(id, node.id, isNode);
        if (ipStatus >= 0) QZwDbSetFieldEnumByValue(id, status.id, ipStatus);
        return id;
    }
    // Any negative argument gives the bare test; 0 is a real value to compare with, so isNode(0)
    // reads isNode==0.
    RuleNode* isNode(int v = -1) { return new RuleNode(&node, binding(node.id, v < 0 ? nullptr : boolValue(v))); }
    RuleNode* ipStatus(int v = -1) {
        return new RuleNode(&status, binding(status.id, v < 0 ? nullptr : enumValue(v)));
    }
    // Keeps the rule for deletion at teardown, so a test must not delete what it gets from here.
    // The text can be read as soon as this returns.
    Rule* rule(RuleNode* tree) {
        auto* r = new Rule;
        r->setExpression(tree);
        made.push_back(r);
        return r;
    }
    void TearDown() override {
        for (Rule* r : made) delete r;
        Stage::TearDown();
    }
    RuleField node, status;
    std::vector<Rule*> made;
};

// Operands of an operator stand in parentheses, even a lone constant. An enumeration value is
// written as its quoted name, and 9, which has no name among the three constants, as a question
// mark.
TEST_F(Rules, TheTextIsCanonicalAndHasNoBlanks) {
    struct Case {
        RuleNode* tree;
        const char* text;
    } cases[] = {
        {new RuleNode(1), "TRUE"},
        {new RuleNode(0), "FALSE"},
        {isNode(), "isNode"},
        {isNode(1), "isNode==1"},
        {isNode(0), "isNode==0"},
        {new RuleNode(ruleNot, nullptr, ipStatus(1)), "!(IP Status==\"Normal\")"},
        {ipStatus(9), "IP Status==\"?\""},
        {new RuleNode(ruleOr, isNode(), new RuleNode(ruleAnd, ipStatus(2), new RuleNode(1))),
         "(isNode)||((IP Status==\"Critical\")&&(TRUE))"},
    };
    for (const Case& c : cases) {
        Rule* r = rule(c.tree);
        // A null text is what a rule too long to print has, so it is ruled out before the
        // comparison.
        ASSERT_NE(nullptr, r->text);
        EXPECT_STREQ(c.text, r->text);
    }
}

// Operators are worked out for each object, not for the selection as a whole. In the "or" case
// nodeNormal passes through its status 1 and plain through its isNode 0, so the result is 1
// although neither operand holds for both objects.
TEST_F(Rules, ASelectionHoldsWhenEveryObjectDoes) {
    QZwObjectId nodeNormal = object(1, 1), nodeUnknown = object(1, 0), plain = object(0, -1), bare = object(-1, -1);
    struct Case {
        const char* name;
        RuleNode* tree;
        std::vector<QZwObjectId> selection;
        int expected;
    } cases[] = {
        {"empty selection, even TRUE", new RuleNode(1), {}, 0},
        {"TRUE", new RuleNode(1), {plain}, 1},
        {"bare boolean", isNode(), {nodeNormal, nodeUnknown}, 1},
        {"bare boolean, one false", isNode(), {nodeNormal, plain}, 0},
        {"boolean equal 0", isNode(0), {plain}, 1},
        {"no value", isNode(), {bare}, 0},
        {"bare enumeration: 0 or more", ipStatus(), {nodeUnknown, nodeNormal}, 1},
        {"enumeration value", ipStatus(1), {nodeNormal}, 1},
        {"enumeration value differs", ipStatus(1), {nodeUnknown}, 0},
        {"not", new RuleNode(ruleNot, nullptr, ipStatus(1)), {nodeUnknown}, 1},
        {"and", new RuleNode(ruleAnd, isNode(1), ipStatus(0)), {nodeUnknown}, 1},
        {"or", new RuleNode(ruleOr, isNode(0), ipStatus(1)), {nodeNormal, plain}, 1},
        {"unknown operator", new RuleNode(7, new RuleNode(1), new RuleNode(1)), {plain}, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rule* r = rule(c.tree);
        // The list borrows the vector's storage, so the case has to outlive the call. An empty
        // vector gives a count of 0, for which even TRUE yields 0.
        QZwObjectIdList sel{static_cast<int>(c.selection.size()), c.selection.data()};
        // Token 0 asks for a fresh evaluation, so no map is needed here.
        EXPECT_EQ(c.expected, r->evaluate(nullptr, &sel, 0));
    }
    Rule* r = rule(new RuleNode(1));
    // A missing selection counts like an empty one: the constant TRUE gives 0.
    EXPECT_EQ(0, r->evaluate(nullptr, nullptr, 0));
}

TEST_F(Rules, TheCacheKeepsTheResultForTheSameToken) {
    QZwObjectId yes = object(1, -1), no = object(0, -1);
    Rule* r = rule(isNode());
    // These addresses only tell cache entries apart; no map lives there, so evaluating this rule
    // must not read through them.
    Map* map = reinterpret_cast<Map*>(0x1000);
    Map* other = reinterpret_cast<Map*>(0x2000);
    // The two selections have opposite true values, so the number returned shows whether it was
    // computed or came from the cache.
    QZwObjectIdList selYes{1, &yes}, selNo{1, &no};
    EXPECT_EQ(1, r->evaluate(map, &selYes, 5));
    EXPECT_EQ(1, r->evaluate(map, &selNo, 5));  // same token: the first result
    EXPECT_EQ(0, r->evaluate(map, &selNo, 1));  // 1 forces a new one
    EXPECT_EQ(1, r->evaluate(map, &selYes, 0));   // 0 evaluates afresh, past the cache
    EXPECT_EQ(1, r->evaluate(map, &selYes, 1));
    EXPECT_EQ(1, r->evaluate(map, &selYes, 6));  // a new token
    EXPECT_EQ(0, r->evaluate(other, &selNo, 6));  // each map its own entry
    // The entry made for token 6 two calls earlier still answers 1 for this map, though the other
    // map has since stored 0 under the same token.
    EXPECT_EQ(1, r->evaluate(map, &selNo, 6));
    // With the entry gone, the same call as before has to compute, and its answer changes from 1
    // to 0.
    r->cache.remove(map);
    EXPECT_EQ(0, r->evaluate(map, &selNo, 6));
}

// Listed values are judged differently from a selection in two ways: a bare enumeration holding 0
// is false here but true there, and the constant TRUE holds even without a list, while a missing
// selection makes it 0.
TEST_F(Rules, AgainstAListOfValues) {
    QZwFieldValue t = {}, e0 = {}, e2 = {};
    t.field_type = qzwBooleanField;
    t.un.bool_val = 1;
    e0.field_type = qzwEnumField;
    e0.un.enum_val = 0;
    e2.field_type = qzwEnumField;
    e2.un.enum_val = 2;
    // The first list carries both fields and the second only the status, which is how the missing
    // field case comes about.
    QZwFieldBinding withZero[] = {{node.id, &t}, {status.id, &e0}};
    QZwFieldBinding withTwo[] = {{status.id, &e2}};
    QZwFieldBindList zero{2, withZero}, two{1, withTwo};
    struct Case {
        const char* name;
        RuleNode* tree;
        QZwFieldBindList* list;
        int expected;
    } cases[] = {
        {"bare boolean", isNode(), &zero, 1},
        {"boolean value", isNode(0), &zero, 0},
        {"field missing", isNode(), &two, 0},
        {"no list", new RuleNode(1), nullptr, 1},
        {"a test without a list", isNode(), nullptr, 0},
        {"bare enumeration 0 is false here", ipStatus(), &zero, 0},
        {"bare enumeration nonzero", ipStatus(), &two, 1},
        {"enumeration value", ipStatus(2), &two, 1},
        {"not", new RuleNode(ruleNot, nullptr, ipStatus(2)), &two, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, rule(c.tree)->evaluateFields(c.list));
    }
}

TEST_F(Rules, RulesThatReadTheSameAreSharedAndATooLongOneIsNot) {
    RuleTab* tab = manager->ruleTable();
    ASSERT_NE(nullptr, tab);
    Rule* a = rule(new RuleNode(ruleAnd, isNode(1), ipStatus(1)));
    Rule* b = rule(new RuleNode(ruleAnd, isNode(1), ipStatus(1)));
    // Insert returns the rule that stands for this text. The first one in is its own
    // representative; an equal one gets the first back and is not stored itself.
    EXPECT_EQ(a, tab->insert(a));
    EXPECT_EQ(a, tab->insert(b));
    EXPECT_EQ(a, tab->find(b));
    // An ever deeper tree: its text would not fit, so it is nobody's but its own.
    RuleNode* deep = new RuleNode(1);
    // Each negation adds three characters around its operand, so the full text would be 3 * 3000 +
    // 4 = 9004 characters, more than the 8191 that fit.
    for (int i = 0; i < 3000; ++i) deep = new RuleNode(ruleNot, nullptr, deep);
    Rule* longOne = rule(deep);
    EXPECT_EQ(nullptr, longOne->text);
    EXPECT_EQ(longOne, tab->insert(longOne));
    // Despite its name this one is short, !(!(TRUE)), and has a text; it must not be taken for the
    // rule without one.
    Rule* longTwo = rule(new RuleNode(ruleNot, nullptr, new RuleNode(ruleNot, nullptr, new RuleNode(1))));
    EXPECT_NE(longOne, tab->insert(longTwo));
    // printNode is given no size, so the buffer must be as large as the limit it works to. The
    // text is cut at 8191 characters, which leaves room for the terminator.
    char buf[8192] = "";
    longOne->printNode(longOne->tree, buf);
    EXPECT_EQ(8191u, strlen(buf));
    // A rule that goes leaves the table.
    tab->remove(a);
    // The lookup goes by b's text, and a was the entry for it. Since b itself was not stored,
    // nothing is left to find.
    EXPECT_EQ(nullptr, tab->find(b));
}

}  // namespace
