// The rule that always holds, shared through the manager's rule table: the
// built-in applications enrol every object with it.
#include <new>

#include "appmgr/AppManager.h"
#include "appmgr/Rules.h"

Rule* AppManager::trueRule() {
    RuleTab* table = ruleTable();
    if (table == nullptr)
        return nullptr;
    Rule* rule = new (std::nothrow) Rule;
    RuleNode* always = new (std::nothrow) RuleNode(1);
    if (rule == nullptr || always == nullptr) {
        delete rule;
        delete always;
        return nullptr;
    }
    rule->setExpression(always);
    Rule* held = table->insert(rule);
    if (held != rule)
        delete rule;
    return held;
}
