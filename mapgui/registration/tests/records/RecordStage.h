// What the record tests share: registered applications the fake application
// manager finds, the atlas's fields, and rules whose fakes keep the trees the
// records build (the shape read back as a text, "a||(b)" style) and answer
// with what the test scripts. Everything it made goes at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/Rules.h"
#include "model/Atlas.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"
#include "registration/Action.h"
#include "registration/App.h"

namespace records {

// Map is abstract only in its snapshot time.
class TestMap : public Map {
public:
    TestMap() : Map(nullptr) {}
    long snapshotTime() override { return 0; }
};

inline const void* pointerOf(const std::string& text) {
    return text == "null" ? nullptr : reinterpret_cast<const void*>(std::stoull(text, nullptr, 16));
}

// A binding list in the database's layout (freed with QZwDbFreeFieldBindList).
inline QZwFieldBindList* bindings(std::initializer_list<std::pair<QZwFieldId, int>> fields) {
    auto* l = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    l->count = static_cast<int>(fields.size());
    l->fields = static_cast<QZwFieldBinding*>(calloc(fields.size() + 1, sizeof(QZwFieldBinding)));
    int i = 0;
    for (const auto& f : fields) {
        l->fields[i].field_id = f.first;
        if (f.second >= 0) {
            auto* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
            v->field_type = qzwBooleanField;
            v->un.bool_val = f.second;
            l->fields[i].field_val = v;
        }
        ++i;
    }
    return l;
}

class RecordStage {
public:
    AppList apps;
    std::vector<App*> appRecords;
    std::vector<Action*> actionRecords;
    // The rule table: one rule per text.
    std::vector<Rule*> table;
    // Rule::evaluate answers per rule (default 1).
    std::map<const void*, int> answer;
    std::vector<std::pair<const void*, unsigned int>> evaluated;  // rule, token

    void install() {
        using qzfake::onCall;
        qzfake::clear();
        AppManager::appmgr = reinterpret_cast<AppManager*>(managerStore);
        atlas = reinterpret_cast<Atlas*>(atlasStore);
        onCall<App*, const char*>("AppManager::findApp",
                                  [this](const void*, const char* n) { return n ? apps.find(n) : nullptr; });
        onCall<RuleTab*>("AppManager::ruleTable", [this](const void*) { return &ruleTable; });
        onCall<Rule*, Rule*>("RuleTab::insert", [this](const void*, Rule* r) {
            for (Rule* held : table)
                if (strcmp(held->text, r->text) == 0) return held;
            table.push_back(r);
            return r;
        });
        onCall<Field*, QZwFieldId>("Atlas::getField", [this](const void*, QZwFieldId id) -> Field* {
            auto f = fieldById.find(id);
            return f != fieldById.end() ? reinterpret_cast<Field*>(f->second.handle) : nullptr;
        });
        onCall<QZwFieldId>("Field::fieldId", [this](const void* f) { return fieldOf(f).id; });
        onCall<const char*>("Field::name", [this](const void* f) { return fieldOf(f).name.c_str(); });
        onCall<int>("Field::type", [this](const void* f) { return fieldOf(f).type; });
        onCall<void, RuleNode*>("Rule::setExpression", [this](const void* self, RuleNode* tree) {
            Rule* r = const_cast<Rule*>(static_cast<const Rule*>(self));
            r->tree = tree;
            r->text = strdup(describe(tree).c_str());
        });
        onCall<void>("Rule::~Rule", [this](const void* self) {
            Rule* r = const_cast<Rule*>(static_cast<const Rule*>(self));
            free(r->text);
            r->text = nullptr;
            dropTree(r->tree);
            r->tree = nullptr;
        });
        onCall<int, Map*, const QZwObjectIdList*, unsigned int>(
            "Rule::evaluate", [this](const void* self, Map*, const QZwObjectIdList*, unsigned int token) {
                evaluated.emplace_back(self, token);
                auto a = answer.find(self);
                return a != answer.end() ? a->second : 1;
            });
    }

    void knowField(QZwFieldId id, const char* name, int type = qzwBooleanField) {
        fieldById[id] = FieldEntry{id, name, type, {}};
    }

    App* app(const char* name, const char* parent = nullptr) {
        App* a = new App;
        a->setName(name);
        if (parent != nullptr) a->parentName_ = strdup(parent);
        appRecords.push_back(a);
        apps.add(a);
        return a;
    }

    Action* action(App* owner, const char* name) {
        Action* a = new Action;
        a->setName(name);
        a->appName = strdup(owner->name());
        owner->addAction(a);
        actionRecords.push_back(a);
        return a;
    }

    // The rule a record holds, as its text; "" for none.
    static std::string textOf(const Rule* r) { return r != nullptr && r->text != nullptr ? r->text : ""; }

    void release() {
        for (Action* a : actionRecords) {
            free(a->name_);
            free(a->appName);
            free(a->callbackArgs);
            free(a->helpFile);
            QZwDbFreeFieldBindList(a->nameField_);
            delete a;
        }
        actionRecords.clear();
        for (App* a : appRecords) {
            free(a->parentName_);
            a->parentName_ = nullptr;  // its own command table goes with it
            free(a->name_);
            QZwDbFreeFieldBindList(a->nameField_);
            delete a->actions_;
            delete a;
        }
        appRecords.clear();
        for (Rule* r : table) delete r;
        table.clear();
        AppManager::appmgr = nullptr;
        atlas = nullptr;
        qzfake::clear();
    }

private:
    struct FieldEntry {
        QZwFieldId id;
        std::string name;
        int type;
        alignas(16) char handle[16];  // the Field* handed out is this store's address
    };
    struct NodeEntry {
        bool leaf = false;
        const RuleField* field = nullptr;
        QZwFieldBinding* binding = nullptr;
        int op = 0;
        RuleNode* left = nullptr;
        RuleNode* right = nullptr;
    };

    const FieldEntry& fieldOf(const void* handle) {
        for (auto& f : fieldById)
            if (static_cast<const void*>(f.second.handle) == handle) return f.second;
        static FieldEntry none{0, "", 0, {}};
        return none;
    }

    // The nodes the records made, read back from the constructors' calls.
    NodeEntry node(RuleNode* n) {
        NodeEntry e;
        for (const qzfake::Call& c : qzfake::callsTo("RuleNode::RuleNode")) {
            if (c.self != n) continue;
            // A node freed earlier may have had this address: only the last
            // constructor called on it tells what it is now.
            e = NodeEntry{};
            if (c.args.size() == 2) {
                e.leaf = true;
                e.field = static_cast<const RuleField*>(pointerOf(c.args[0]));
                e.binding = const_cast<QZwFieldBinding*>(static_cast<const QZwFieldBinding*>(pointerOf(c.args[1])));
            } else if (c.args.size() == 3) {
                e.op = std::stoi(c.args[0]);
                e.left = const_cast<RuleNode*>(static_cast<const RuleNode*>(pointerOf(c.args[1])));
                e.right = const_cast<RuleNode*>(static_cast<const RuleNode*>(pointerOf(c.args[2])));
            }
        }
        nodes[n] = e;
        return e;
    }

    std::string describe(RuleNode* n) {
        if (n == nullptr) return "";
        NodeEntry e = node(n);
        if (e.leaf) {
            std::string t = e.field != nullptr && e.field->name != nullptr ? e.field->name : "?";
            if (e.binding != nullptr && e.binding->field_val != nullptr)
                t += "==" + std::to_string(e.binding->field_val->un.bool_val);
            return t;
        }
        std::string sign = e.op == ruleOr ? "||" : e.op == ruleAnd ? "&&" : "?";
        return "(" + describe(e.left) + ")" + sign + "(" + describe(e.right) + ")";
    }

    void dropTree(RuleNode* n) {
        if (n == nullptr) return;
        auto at = nodes.find(n);
        if (at != nodes.end()) {
            NodeEntry e = at->second;
            nodes.erase(at);
            if (e.leaf) QZwDbFreeFieldBinding(e.binding);
            dropTree(e.left);
            dropTree(e.right);
        }
        delete n;
    }

    alignas(16) char managerStore[64] = {}, atlasStore[64] = {};
    RuleTab ruleTable;  // its fake answers from `table`
    std::map<QZwFieldId, FieldEntry> fieldById;
    std::map<RuleNode*, NodeEntry> nodes;
};

}  // namespace records
