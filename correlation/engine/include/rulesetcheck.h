// The whole check of a rule-set text that a running program makes before it
// lets the text replace the rule set it runs. The reader of the file takes
// what it can and logs the rest; a program that runs the rule set on live
// traps must not switch a working version off for a text that does not
// stand, so here every record counts: each line whole and within its limit,
// every record with its data line (a text cut in the middle of its last
// record is refused), a RuleSet first, every kind name known, every link
// naming a record and a part its node has.
#pragma once

#include <string>

struct RuleSetFault {
    int line = 0;        // 1 for the first line of the text
    std::string reason;  // empty when the text checks
};

// An empty reason when the text checks; else the first fault in file order.
RuleSetFault checkRuleSetText(const std::string& text);
