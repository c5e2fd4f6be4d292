// The events a running rule set holds (delays, joins, thresholds) taken out
// of one instance of its tree and given to another: to a new version of its
// text when the file changed, or, written as text, to the daemon's next run.
//
// A node is found again by its kind, its label and its place among the
// nodes of that kind and label (in the tree's pre-order): a node whose label
// or kind changed starts empty, and what it held is dropped and named.
#pragma once

#include <string>
#include <vector>

#include "qzsnmp_pdu.h"

class CorrelationDef;
class Dnode;
class EventData;

struct HeldNode {
    std::string kind;
    std::string label;
    int ordinal = 0;  // among the nodes of the same kind and label
    Dnode* node = nullptr;
    std::string describe() const;
};

// The nodes of the definition that hold events, in pre-order, each once.
std::vector<HeldNode> heldNodes(CorrelationDef& def);

// What the node holds: the input (1, or 2 for a join's second half) and
// the event, oldest first within each input.
struct HeldEvent {
    int input;
    EventData* event;
};
std::vector<HeldEvent> heldEventsOf(Dnode* node);
// Keeps e at the input as an arrival would, without passing anything on;
// false when the node keeps no such event.
bool keepHeldEvent(Dnode* node, int input, EventData* e);

struct HandOverResult {
    long kept = 0;
    long dropped = 0;
    // One "<kind> '<label>': n events" for each node whose events went.
    std::vector<std::string> droppedFrom;
};
// Gives every held event of `from` to its node in `to`; `from` is left
// empty of them.
HandOverResult handOverHeldState(CorrelationDef& from, CorrelationDef& to);

// The held events of a running rule set as lines of text (one per event,
// each ended by a line feed), the rule set named in each; the session's
// community stands in for a trap without one.
std::string heldStateText(const std::string& ruleSet, CorrelationDef& def, QZsnmpSession* session);
// Keeps the events of the lines that name the rule set; returns how many
// were kept, and adds to dropped those whose node is gone or that do not
// read. Each event keeps its correlation ids and times.
long restoreHeldState(const std::string& ruleSet, CorrelationDef& def, const std::string& text, long* dropped);
