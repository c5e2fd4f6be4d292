#include "NameFieldRules.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <new>

#include "appmgr/AppManager.h"
#include "appmgr/Rules.h"
#include "model/Atlas.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "qztext.h"
#include "qzwdb.h"

namespace {

// A rule's field test names its field through a record that must outlive the
// rule, and shared rules live as long as the program: one record per field id,
// kept for the life of the process.
struct RuleFieldStore {
    std::map<QZwFieldId, std::unique_ptr<RuleField, void (*)(RuleField*)>> fields;
};

void freeRuleField(RuleField* f) {
    free(f->name);
    delete f;
}

RuleField* ruleFieldOf(Field* field) {
    static RuleFieldStore store;
    auto at = store.fields.find(field->fieldId());
    if (at != store.fields.end())
        return at->second.get();
    auto* f = new (std::nothrow) RuleField;
    if (f == nullptr)
        return nullptr;
    f->id = field->fieldId();
    f->name = _QZstrdup(field->name());
    f->type = field->type();
    store.fields.emplace(f->id, std::unique_ptr<RuleField, void (*)(RuleField*)>(f, freeRuleField));
    return f;
}

// Holds for nothing: what a name-field list of unknown fields derives. Not
// entered in the rule table, whose key is the text such a rule lacks.
Rule* ruleWithoutExpression() {
    static Rule* empty = new Rule;
    return empty;
}

QZwFieldBinding* testBinding(const QZwFieldBinding& b, bool comparisonValues) {
    if (comparisonValues && b.field_val != nullptr)
        return _QZwDbCopyFieldBinding(&b);
    auto* t = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
    if (t != nullptr)
        t->field_id = b.field_id;
    return t;
}

}  // namespace

Rule* makeNameFieldRule(QZwFieldBindList* bindings, bool comparisonValues) {
    if (bindings == nullptr)
        return nullptr;
    RuleNode* expression = nullptr;
    for (int i = 0; i < bindings->count && bindings->fields != nullptr; ++i) {
        Field* known = atlas != nullptr ? atlas->getField(bindings->fields[i].field_id) : nullptr;
        RuleField* field = known != nullptr ? ruleFieldOf(known) : nullptr;
        if (field == nullptr)
            continue;
        QZwFieldBinding* binding = testBinding(bindings->fields[i], comparisonValues);
        if (binding == nullptr)
            continue;
        RuleNode* leaf = new RuleNode(field, binding);
        expression = expression == nullptr ? leaf : new RuleNode(ruleOr, leaf, expression);
    }
    if (expression == nullptr)
        return ruleWithoutExpression();
    Rule* rule = new Rule;
    rule->setExpression(expression);
    RuleTab* table = appmgr != nullptr ? appmgr->ruleTable() : nullptr;
    if (table == nullptr)
        return rule;
    Rule* shared = table->insert(rule);
    if (shared == nullptr || shared == rule)
        return rule;
    delete rule;
    return shared;
}
