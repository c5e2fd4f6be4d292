// Selection rules: expression trees over field tests, shared per text by the
// application manager, with a per-map cache of the last evaluation.
#pragma once

#include "qzhash.h"
#include "qzwrecords.h"
#include "qzwtypes.h"

class Map;
struct QZwFieldBinding;

// Node kinds and operators.
enum { ruleOperator = 0, ruleFieldTest = 1, ruleConstant = 2 };
enum { ruleAnd = 1, ruleOr = 2, ruleNot = 3 };

// A field of the registration's field table as a rule names it.
struct RuleField {
    QZwFieldId id = 0;
    char* name = nullptr;
    int type = 0;
};

class RuleNode {
public:
    // An operator; "not" uses right only.
    RuleNode(int op, RuleNode* left, RuleNode* right);
    // A field test; the node owns the binding.
    RuleNode(RuleField* field, QZwFieldBinding* binding);
    // A constant 0 or 1.
    explicit RuleNode(int value);
    ~RuleNode();
    RuleNode(const RuleNode&) = delete;
    RuleNode& operator=(const RuleNode&) = delete;

    int kind = 0;
    int op = 0;
    QZwFieldBinding* binding = nullptr;  // owned
    RuleField* field = nullptr;
    int value = 0;
    RuleNode* left = nullptr;
    RuleNode* right = nullptr;
};

// One cached evaluation of a rule for a map.
struct QueryCacheEntry {
    Map* map = nullptr;
    unsigned int token = 0;  // the selection's change count at the evaluation
    int result = 0;
};

// Cache entries keyed by map; 5 buckets.
class QueryCache : public _Hash {
public:
    QueryCache();
    ~QueryCache() override;
    void add(QueryCacheEntry* entry);
    QueryCacheEntry* find(Map* map);
    void remove(Map* map);
};

class Rule {
public:
    Rule();
    ~Rule();
    Rule(const Rule&) = delete;
    Rule& operator=(const Rule&) = delete;

    // Stores the tree and makes the text from it.
    void setExpression(RuleNode* tree);
    // A new text.
    char* print(RuleNode* tree);
    void printNode(RuleNode* node, char* buffer);
    // 1 or 0.
    int evaluate(Map* map, const QZwObjectIdList* selection, unsigned int token);
    int evaluateFields(QZwFieldBindList* fields);

    QueryCache cache;
    char* text = nullptr;        // owned
    RuleNode* tree = nullptr;    // owned
};

// The program's rules, one per distinct text; 50 buckets.
class RuleTab : public _Hash {
public:
    RuleTab();
    ~RuleTab() override;
    unsigned long hash(const void* key) override;
    int keyCmp(const void* tabKey, const void* searchKey) override;
    // The rule already held with the same text, or the given one entered.
    Rule* insert(Rule* rule);
    Rule* find(Rule* rule);
    void remove(Rule* rule);
};
