// The rule builder: rule text composed from the four definitions of the rule
// dialog, the test whether a stored rule can be shown there, and the dialog's
// settings made from a stored rule. It works on the dialog's settings as
// plain values, so the dialog only copies them in and out.
#pragma once

#include <string>

#include "zrrule.h"

// The settings of the rule dialog that make up a rule.
struct RuleDialogState {
    std::string defs[4];     // definition lines, empty when absent
    bool nots[4] = {false, false, false, false};
    bool groupNot[2] = {false, false};   // top pair, bottom pair
    bool isAnd[3] = {true, true, true};  // top pair, between the pairs, bottom pair
};

// The kinds of a definition line, by its header.
enum DefinitionKind { defNodeList = 0, defAttribute = 1, defKohort = 2, defSubnet = 3 };
DefinitionKind definitionKind(const std::string& line);
// Everything after the first colon, leading blanks skipped.
std::string definitionBody(const std::string& line);

std::string make_one_rule(bool notFlag, const std::string& line);
std::string combine_rules(const std::string& rule1, const std::string& rule2, char op, bool notFlag);
std::string make_pair_rule(bool groupNot, bool not1, const std::string& line1, char op, bool not2,
                           const std::string& line2);
// The rule text of the dialog's definitions; empty when none is present.
std::string composeDialogRule(const RuleDialogState& state);

// 0 for an empty text, 1 when the rule fits the dialog, -1 when it does not.
int check_rule(const char* rule);
// The dialog's settings for a rule that check_rule accepted; false when the
// rule has no leaves or more than four (nothing is then set).
bool dialogStateOfRule(const char* rule, RuleDialogState& state);

// The definition line of one leaf of a rule tree.
std::string create_definition(const RuleNode& node);
