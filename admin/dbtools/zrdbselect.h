// Selection rules of the object-database reports: one rule per SELECTRULE
// line, combined by AND into one list of every object with the failing ones
// marked EXCLUDED_ID.
#pragma once

#include "qzwdb.h"
#include "qzwrecords.h"

enum { kRuleEqual = 0, kRuleNotEqual = 1, kRuleContains = 2, kRuleNotContains = 3 };

struct SelectRule {
    QZwFieldId throughFieldId;
    char fieldName[256];
    int fieldId;     // 0 the object's id, -2 collection membership
    int fieldType;
    char value[256];
    int op;
};

// Reads a whole "SELECTRULE:..." line; a field that does not exist ends the
// tool.
SelectRule* ParseSelectRule(SelectRule* rule, const char* line);
void BuildFieldBinding(QZwFieldBinding* bindings, int index, QZwFieldId field, const char* text);
// Every object of the database once, those failing a rule marked, sorted
// ascending (marked entries last).
QZwObjectIdList* SelectObjects(const SelectRule* rules, int n);
