// Selection rules: the canonical text of an expression tree, its evaluation
// over the selected objects or a list of values, the per-map cache of the
// last result, and the table that shares rules of equal text.
#include "appmgr/Rules.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "appmgr/AppManager.h"
#include "qztext.h"
#include "qzwdb.h"

namespace {

// Counts the terminating null: print gives up at 8192 characters, and printNode fills its buffer
// with at most 8191 and the null.
const size_t kTextLimit = 8192;

// Walks the tree depth first, with brackets round every operand, so that the text shows the
// grouping without precedence rules. An "and" of the integer test A with value 3 and a "not" over
// a true constant gives (A==3)&&(!(TRUE)). A null node adds nothing.
void appendNode(const RuleNode* node, std::string& out) {
    if (!node) return;
    switch (node->kind) {
    case ruleOperator:
        if (node->op == ruleNot) {
            out += "!(";
            appendNode(node->right, out);
            out += ")";
        } else if (node->op == ruleAnd || node->op == ruleOr) {
            out += "(";
            appendNode(node->left, out);
            out += node->op == ruleAnd ? ")&&(" : ")||(";
            appendNode(node->right, out);
            out += ")";
        }
        break;
    case ruleConstant:
        out += node->value ? "TRUE" : "FALSE";
        break;
    case ruleFieldTest: {
        out += node->field && node->field->name ? node->field->name : "";
        const QZwFieldValue* v = node->binding ? node->binding->field_val : nullptr;
        // With no value to compare with, the field's name alone is the text; testValue then asks
        // for a set value instead of an equal one.
        if (!v) break;
        out += "==";
        if (v->field_type == qzwEnumField) {
            QZwFieldId id = node->binding->field_id;
            char* name = QZwDbGetEnumName(id, v->un.enum_val);
            out += "\"";
            out += name ? name : "?";
            out += "\"";
            // The name is this code's to release; free accepts null, so the "?" case needs no
            // branch.
            free(name);
        } else if (v->field_type == qzwBooleanField) {
            out += v->un.bool_val ? "1" : "0";
        } else if (v->field_type == qzwIntField) {
            out += std::to_string(v->un.int_val);
        }
        break;
    }
    default:
        break;
    }
}

// The type of the value got picks the union member read on both sides, so the binding's value must
// be of the field's own type. A missing value or a list never matches.
int testValue(const RuleNode* node, const QZwFieldValue* got) {
    const QZwFieldValue* want = node->binding ? node->binding->field_val : nullptr;
    if (!got || got->is_list) return 0;
    switch (got->field_type) {
    case qzwIntField:
        return want ? got->un.int_val == want->un.int_val : got->un.int_val != 0;
    case qzwBooleanField:
        return want ? got->un.bool_val == want->un.bool_val : got->un.bool_val != 0;
    case qzwStringField:
        return got->un.string_val && *got->un.string_val;
    case qzwEnumField:
        return want ? got->un.enum_val == want->un.enum_val : got->un.enum_val >= 0;
    default:
        return 0;
    }
}

// The binding's id goes before the field's; 0 when the node has neither.
QZwFieldId testedField(const RuleNode* node) {
    if (node->binding) return node->binding->field_id;
    return node->field ? node->field->id : 0;
}

// The right side of an "and" or "or" is evaluated only when the left has not settled the result,
// which saves its database fetch. A field without a value counts as false, so a "not" above it
// turns true.
int evaluateOn(const RuleNode* node, QZwObjectId object) {
    if (!node) return 0;
    switch (node->kind) {
    case ruleOperator:
        if (node->op == ruleAnd) return evaluateOn(node->left, object) && evaluateOn(node->right, object);
        if (node->op == ruleOr) return evaluateOn(node->left, object) || evaluateOn(node->right, object);
        if (node->op == ruleNot) return !evaluateOn(node->right, object);
        return 0;
    case ruleConstant:
        return node->value != 0;
    case ruleFieldTest: {
        QZwFieldValue* v = _QZwDbGetFieldValue(0, object, testedField(node));
        if (!v) return 0;
        int r = testValue(node, v);
        QZwDbFreeFieldValue(v);
        return r;
    }
    default:
        return 0;
    }
}

// The same walk as evaluateOn, but over values the caller already holds: nothing is fetched from
// the database, and a field that is not in the list is false.
int evaluateFieldsNode(const RuleNode* node, const QZwFieldBindList* fields) {
    if (!node) return 0;
    switch (node->kind) {
    case ruleOperator:
        if (node->op == ruleAnd) return evaluateFieldsNode(node->left, fields) && evaluateFieldsNode(node->right, fields);
        if (node->op == ruleOr) return evaluateFieldsNode(node->left, fields) || evaluateFieldsNode(node->right, fields);
        if (node->op == ruleNot) return !evaluateFieldsNode(node->right, fields);
        return 0;
    case ruleConstant:
        return node->value != 0;
    case ruleFieldTest: {
        if (!fields || !fields->fields) return 0;
        QZwFieldId id = testedField(node);
        for (int i = 0; i < fields->count; ++i) {
            // The first entry with the id decides; a later duplicate is not looked at.
            if (fields->fields[i].field_id != id) continue;
            const QZwFieldValue* got = fields->fields[i].field_val;
            const QZwFieldValue* want = node->binding ? node->binding->field_val : nullptr;
            if (!got || got->is_list) return 0;
            if (got->field_type == qzwBooleanField)
                return want ? got->un.bool_val == want->un.bool_val : got->un.bool_val != 0;
            if (got->field_type == qzwEnumField)
                return want ? got->un.enum_val == want->un.enum_val : got->un.enum_val != 0;
            return 0;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// The whole tree must hold for each object by itself: with A||B, one object may pass through A and
// the next through B. An empty selection gives 0, not the 1 an empty loop would give.
int evaluateAll(const RuleNode* tree, const QZwObjectIdList* selection) {
    if (!tree || !selection || selection->count <= 0 || !selection->object_ids) return 0;
    for (int i = 0; i < selection->count; ++i)
        if (!evaluateOn(tree, selection->object_ids[i])) return 0;
    return 1;
}

}  // namespace

// The node takes over both operands and deletes them with itself, so a node may hang in one tree
// only.
RuleNode::RuleNode(int o, RuleNode* l, RuleNode* r) : kind(ruleOperator), op(o), left(l), right(r) {}

// The binding becomes the node's own and is freed with it; the field is only pointed to and must
// outlive the node.
RuleNode::RuleNode(RuleField* f, QZwFieldBinding* b) : kind(ruleFieldTest), binding(b), field(f) {}

RuleNode::RuleNode(int v) : kind(ruleConstant), value(v != 0 ? 1 : 0) {}

RuleNode::~RuleNode() {
    delete left;
    delete right;
    if (binding) QZwDbFreeFieldBinding(binding);
}

QueryCache::QueryCache() : _Hash(5, 3, 3, 0.333f) {}

// The entries are the cache's own (made by the evaluation).
QueryCache::~QueryCache() {
    for (_HashIter it(this); _HashItem* e = it(); ++it) delete static_cast<QueryCacheEntry*>(e->data());
}

// The entry's map is the key, so it must be set before this call; the cache owns the entry from
// here on.
void QueryCache::add(QueryCacheEntry* entry) {
    if (entry) insert(entry->map, entry);
}

QueryCacheEntry* QueryCache::find(Map* map) {
    _HashItem* e = _Hash::find(map);
    return e ? static_cast<QueryCacheEntry*>(e->data()) : nullptr;
}

void QueryCache::remove(Map* map) {
    QueryCacheEntry* e = find(map);
    if (!e) return;
    // Out of the table first, so that the table never holds a deleted entry.
    _Hash::remove(map);
    delete e;
}

Rule::Rule() {}

Rule::~Rule() {
    // This has to come before text is freed, since the table finds the rule by its text.
    if (AppManager::appmgr && AppManager::appmgr->rules) AppManager::appmgr->rules->remove(this);
    free(text);
    delete tree;
}

// Takes the tree over; passing the present tree again keeps it and only renews the text. Call it
// before the rule enters a RuleTab, which looks rules up by their current text.
void Rule::setExpression(RuleNode* t) {
    if (t != tree) delete tree;
    tree = t;
    free(text);
    text = print(t);
}

// A text that does not fit is no text at all: a cut one could make two
// different rules share one record.
char* Rule::print(RuleNode* t) {
    std::string out;
    appendNode(t, out);
    if (out.size() >= kTextLimit) return nullptr;
    // The caller frees the copy.
    return strdup(out.c_str());
}

// Appends to the text already in the buffer, which must be 8192 bytes long and start out
// terminated. After 8000 characters there is room for 191 more, and the rest is cut off.
void Rule::printNode(RuleNode* node, char* buffer) {
    if (!buffer) return;
    std::string out;
    appendNode(node, out);
    size_t used = strnlen(buffer, kTextLimit - 1);
    size_t room = kTextLimit - 1 - used;
    size_t n = out.size() < room ? out.size() : room;
    memcpy(buffer + used, out.data(), n);
    buffer[used + n] = '\0';
}

// Token 0 bypasses the cache, 1 evaluates afresh and stores the result, and another value
// evaluates only when it differs from the map's last token. Two calls with token 7 for one map
// evaluate once, even if the selection differs, so a changed selection needs a new token.
int Rule::evaluate(Map* map, const QZwObjectIdList* selection, unsigned int token) {
    if (!token) return evaluateAll(tree, selection);
    QueryCacheEntry* e = cache.find(map);
    if (!e) {
        e = new (std::nothrow) QueryCacheEntry;
        // Without memory for an entry the answer is still right, just not remembered.
        if (!e) return evaluateAll(tree, selection);
        e->map = map;
        cache.add(e);
    }
    if (token == 1 || token != e->token) {
        e->token = token;
        e->result = evaluateAll(tree, selection);
    }
    return e->result;
}

int Rule::evaluateFields(QZwFieldBindList* fields) { return evaluateFieldsNode(tree, fields); }

RuleTab::RuleTab() : _Hash(50, 3, 3, 0.333f) {}

RuleTab::~RuleTab() {}

unsigned long RuleTab::hash(const void* key) { return _QZhash(static_cast<const char*>(key)); }

int RuleTab::keyCmp(const void* tabKey, const void* searchKey) {
    return strcoll(static_cast<const char*>(tabKey), static_cast<const char*>(searchKey));
}

// Callers should go on with the rule returned, which need not be the one passed in.
Rule* RuleTab::insert(Rule* rule) {
    if (!rule) return nullptr;
    if (!rule->text) return rule;  // too long to share: it stays the caller's alone
    _HashItem* e = _Hash::insert(rule->text, rule);
    return e ? static_cast<Rule*>(e->data()) : rule;
}

Rule* RuleTab::find(Rule* rule) {
    if (!rule || !rule->text) return nullptr;
    _HashItem* e = _Hash::find(rule->text);
    return e ? static_cast<Rule*>(e->data()) : nullptr;
}

void RuleTab::remove(Rule* rule) {
    // A rule of equal text may hold the place in the table; the comparison keeps an unshared
    // duplicate from removing it when it is deleted.
    if (rule && find(rule) == rule) _Hash::remove(rule->text);
}
