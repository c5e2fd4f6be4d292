// What the correlation daemon decided, as the event console keeps it: one
// line per forward, resolve or override of a rule set, in the trap log's
// columns (time, category, date, host from column 39), so that the dump
// command takes the console's lines and the trap log's by the same host.
//
//   <epoch> <category> <date> <node> C correlated <kind> ruleset=<name>
//       cid=<n> origin=<address> severity=<n> status=<n> [causing=<n>]
//       [caused=<n>] [enterprise=<oid> generic=<n> specific=<n>] [result=<n>]
//
// The node is the trap's agent as the trap log names it, the origin its
// address. A resolve or an override brings the trap of the event it names,
// so it has them too when the console never saw that event forwarded; one
// without its trap takes those of the forward of its id ("-" when the
// console never saw it). Causing and caused name the events the rule
// related this one to: the earliest of them when that is another one, and
// the latest when that is another one. Severity and status 99 are "not
// set" (a resolve sets neither). The result is zrcorrd's number for it,
// counted over all rule sets: the keeper resumes after the last one in its
// file.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct CorrelatedEvent {
    time_t when = 0;
    int kind = 0;           // 1 forward, 2 resolved, 4 override; others as sent
    std::string ruleSet;
    uint32_t cid = 0;
    std::string node;       // "" when unknown
    std::string origin;     // dotted address, "" when unknown
    int severity = 0;
    int status = 0;
    bool hasCausing = false;
    uint32_t causing = 0;
    bool hasCaused = false;
    uint32_t caused = 0;
    std::string enterprise;  // "" for a result without its trap
    int generic = 0;
    int specific = 0;
    uint64_t result = 0;     // 0: not numbered (not written)
};

// The line, newline included; control bytes escaped, blanks inside a word
// written as "_".
std::string correlatedLine(const CorrelatedEvent& e);
// A line of the file's own in the same columns (the node a word, the text
// after a "-"), newline included: no result's, it has no number.
std::string consoleNoteLine(time_t when, const std::string& node, const std::string& text);

// The origin of a console line ("origin=" up to the next blank), "" for a
// line without one.
std::string correlatedLineOrigin(const std::string& line);

// The result number of a console line, 0 for a line without one.
uint64_t correlatedLineResult(const std::string& line);
