// Selection rules over the real rule classes: the tree of a rule holds the
// bindings of its field tests and its operands, and deleting the rule frees
// them once (the address checker sees a second free or a use after it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RegDriver.h"
#include "appmgr/Rules.h"
#include "qzwdb.h"
#include "registration/Parser.h"

namespace {

class Rules : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        regtest::installWorld();
        regtest::addField(1, "isNode", 2, 4);
    }
};

// The field ids of the tree's tests, left to right, and the operators.
void walk(const RuleNode* n, std::vector<std::string>& seen) {
    if (n == nullptr) return;
    if (n->kind == ruleFieldTest) {
        ASSERT_NE(nullptr, n->binding);
        seen.push_back("field " + std::to_string(n->binding->field_id) +
                       (n->binding->field_val != nullptr ? " = value" : ""));
        return;
    }
    if (n->kind == ruleConstant) {
        seen.push_back("constant " + std::to_string(n->value));
        return;
    }
    seen.push_back("op " + std::to_string(n->op));
    walk(n->left, seen);
    walk(n->right, seen);
}

TEST_F(Rules, TheTreeHoldsItsFieldTestsAndTheRuleFreesThem) {
    struct Case {
        const char* text;
        std::vector<std::string> tree;
    } cases[] = {
        {"isNode", {"field 1"}},
        {"isNode == 0 && !isNode", {"op 1", "field 1 = value", "op 3", "field 1"}},
        {"1 && (isNode != 1 || 0)", {"op 1", "constant 1", "op 2", "op 3", "field 1 = value", "constant 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parser p(c.text, parseStringExpression, 0, 0, 0);
        regtest::takeMessages();
        ASSERT_NE(nullptr, p.resultRule);
        std::vector<std::string> seen;
        walk(p.resultRule->tree, seen);
        EXPECT_EQ(c.tree, seen);
        delete p.resultRule;
    }
}

}  // namespace
