#include "zrdbselect.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zrcollection.h"
#include "zrdbdevelopmentfunctions.h"

namespace {

[[noreturn]] void unknownField(const char* name) {
    fprintf(stderr, "\n\tFieldID Not Found: '%s' returned %d", name, 0);
    fprintf(stderr, "\n\tSuggestion:  Check spelling of the field or edit files under");
    fprintf(stderr, "\n\t             \\usr\\qz\\fields to define a new field.  Then run");
    fprintf(stderr, "\n\t             qzw_fields to load the new field in the database.");
    ExitTool(1);
}

void copyText(char* to, const std::string& from) {
    size_t n = from.size() < 255 ? from.size() : 255;
    memcpy(to, from.data(), n);
    to[n] = '\0';
}

// The rules the object database answers in one query: "=" and "!" on a
// plain field, without a through field.
bool byQuery(const SelectRule& r, int op) {
    return r.op == op && r.throughFieldId == 0 && r.fieldId != kCollectionFieldType && r.fieldId != 0;
}

}  // namespace

SelectRule* ParseSelectRule(SelectRule* rule, const char* line) {
    memset(rule, 0, sizeof *rule);
    std::string text = line;
    size_t opPos = std::string::npos;
    const char ops[] = "=!~^";
    for (int k = 0; k < 4 && opPos == std::string::npos; ++k) {
        opPos = text.find(ops[k]);
        if (opPos != std::string::npos) rule->op = k;
    }
    if (opPos == std::string::npos) {
        rule->op = kRuleNotContains;
        opPos = text.size();
    }
    size_t start = PositionAfterColon(line);
    std::string name = start <= opPos ? text.substr(start, opPos - start) : "";
    for (size_t colon = name.find(':'); colon != std::string::npos; colon = name.find(':')) {
        rule->throughFieldId = QZwDbFieldNameToFieldId(name.substr(0, colon).c_str());
        name.erase(0, colon + 1);
    }
    copyText(rule->fieldName, name);
    copyText(rule->value, opPos < text.size() ? text.substr(opPos + 1) : "");
    if (strcasecmp(rule->fieldName, "object id") == 0) {
        rule->fieldId = 0;
        rule->fieldType = 1;
    } else if (name == "Collection" || name == "Kohort") {
        // Containment has no meaning for membership.
        if (rule->op == kRuleContains || rule->op == kRuleNotContains) unknownField(rule->fieldName);
        rule->fieldId = kCollectionFieldType;
        rule->fieldType = kCollectionFieldType;
    } else {
        QZwFieldId id = QZwDbFieldNameToFieldId(rule->fieldName);
        if (id == 0) unknownField(rule->fieldName);
        rule->fieldId = static_cast<int>(id);
        rule->fieldType = GetFieldType(id);
    }
    return rule;
}

void BuildFieldBinding(QZwFieldBinding* bindings, int index, QZwFieldId field, const char* text) {
    QZwFieldBinding& b = bindings[index];
    b.field_id = 0;
    b.field_val = nullptr;
    QZwFieldInfo* info = QZwDbGetFieldInfo(field);
    if (!info) return;
    auto* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    if (!v) {
        QZwDbFreeFieldInfo(info);
        return;
    }
    b.field_id = field;
    v->is_list = 0;
    v->field_type = info->field_type;
    QZwDbFreeFieldInfo(info);
    switch (v->field_type) {
    case qzwIntField: v->un.int_val = atoi(text); break;
    case qzwBooleanField: v->un.bool_val = strcmp(text, "TRUE") == 0 ? 1 : 0; break;
    case qzwStringField: v->un.string_val = strdup(text); break;
    case qzwEnumField: {
        v->un.enum_val = -1;
        QZwEnumConstants* c = QZwDbGetEnumConstants(field);
        for (int i = 0; c && i < c->count; ++i)
            if (c->names[i] && strcmp(c->names[i], text) == 0) {
                v->un.enum_val = i;
                break;
            }
        if (c) QZwDbFreeEnumConstants(c);
        break;
    }
    default: break;
    }
    b.field_val = v;
}

namespace {

bool contains(const std::vector<QZwObjectId>& ids, QZwObjectId id) {
    for (QZwObjectId x : ids)
        if (x == id) return true;
    return false;
}

std::vector<QZwObjectId> idsOf(const QZwObjectIdList* l) {
    return l && l->count > 0 ? std::vector<QZwObjectId>(l->object_ids, l->object_ids + l->count)
                             : std::vector<QZwObjectId>{};
}

QZwFieldBindList* newBindList(int n) {
    auto* list = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    if (!list) return nullptr;
    list->fields = static_cast<QZwFieldBinding*>(calloc(static_cast<size_t>(n) + 1, sizeof(QZwFieldBinding)));
    if (!list->fields) {
        free(list);
        return nullptr;
    }
    list->count = n;
    return list;
}

// Tests one rule object by object on the unmarked entries of work.
void applyRule(const SelectRule& r, QZwObjectIdList* work) {
    if (r.fieldId == kCollectionFieldType) {
        bool any = CountMatched(work) > 0;
        if (!any) return;
        QZwObjectIdList* members = zrCollectionResolve(r.value);
        if (!members) {
            fprintf(stderr, "\n\nCollection [%s] does not exist.  Exiting.\n", r.value);
            ExitTool(1);
        }
        QZwDbFreeObjectIdList(members);
        members = zrCollectionListIntersect(r.value, work);
        std::vector<QZwObjectId> in = idsOf(members);
        if (members) QZwDbFreeObjectIdList(members);
        for (int i = 0; i < work->count; ++i) {
            QZwObjectId id = work->object_ids[i];
            if (id == EXCLUDED_ID) continue;
            if (r.throughFieldId) {
                const char* t = GetFieldValueText(id, r.throughFieldId);
                if (!t || atoi(t) <= 0) {
                    work->object_ids[i] = EXCLUDED_ID;
                    continue;
                }
            }
            bool member = contains(in, id);
            if (r.op == kRuleEqual ? !member : member) work->object_ids[i] = EXCLUDED_ID;
        }
        return;
    }
    for (int i = 0; i < work->count; ++i) {
        QZwObjectId id = work->object_ids[i];
        if (id == EXCLUDED_ID) continue;
        QZwObjectId tested = id;
        if (r.throughFieldId) {
            const char* t = GetFieldValueText(id, r.throughFieldId);
            int named = t ? atoi(t) : 0;
            if (named <= 0) {
                work->object_ids[i] = EXCLUDED_ID;
                continue;
            }
            tested = static_cast<QZwObjectId>(named);
        }
        const char* t = GetFieldValueText(tested, static_cast<QZwFieldId>(r.fieldId));
        std::string text = t ? t : "";
        bool fails = false;
        switch (r.op) {
        case kRuleEqual: fails = text != r.value; break;
        case kRuleNotEqual: fails = text == r.value; break;
        case kRuleContains: fails = text.find(r.value) == std::string::npos; break;
        default: fails = text.find(r.value) != std::string::npos; break;
        }
        if (fails) work->object_ids[i] = EXCLUDED_ID;
    }
}

}  // namespace

QZwObjectIdList* SelectObjects(const SelectRule* rules, int n) {
    QZwObjectIdList* all = ListAllObjects();
    QZwObjectIdList* work = ListAllObjects();
    int equal = 0;
    for (int k = 0; k < n; ++k)
        if (byQuery(rules[k], kRuleEqual)) ++equal;
    if (equal > 0) {
        QZwFieldBindList* binds = newBindList(equal);
        int at = 0;
        for (int k = 0; binds && k < n; ++k)
            if (byQuery(rules[k], kRuleEqual))
                BuildFieldBinding(binds->fields, at++, static_cast<QZwFieldId>(rules[k].fieldId), rules[k].value);
        QZwObjectIdList* matching = binds ? QZwDbListObjectsByFieldValues(binds) : nullptr;
        IntersectIds(work, matching);
        if (matching) QZwDbFreeObjectIdList(matching);
        if (binds) QZwDbFreeFieldBindList(binds);
    }
    for (int k = 0; k < n; ++k) {
        if (!byQuery(rules[k], kRuleNotEqual)) continue;
        QZwFieldBinding b = {};
        BuildFieldBinding(&b, 0, static_cast<QZwFieldId>(rules[k].fieldId), rules[k].value);
        QZwObjectIdList* matching = QZwDbListObjectsByFieldValue(&b);
        if (b.field_val) QZwDbFreeFieldValue(b.field_val);
        QZwObjectIdList* rest = ExcludeIds(all, matching);
        IntersectIds(work, rest);
        if (matching) QZwDbFreeObjectIdList(matching);
        free(rest);
    }
    for (int k = 0; k < n && work; ++k)
        if (!byQuery(rules[k], kRuleEqual) && !byQuery(rules[k], kRuleNotEqual)) applyRule(rules[k], work);
    if (all) QZwDbFreeObjectIdList(all);
    return SortIdsAscending(work);
}
