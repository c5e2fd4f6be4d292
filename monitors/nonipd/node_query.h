// One node's query: a Get for the variable of each line, and the commands of
// the lines whose variable the agent answered, with the address the answer
// came from.
#pragma once

#include <string>
#include <vector>

#include "command_table.h"

// Every mode waits for an answer as the node's SNMP configuration says.
enum class QueryMode {
    Main,      // a node the topology just added: an unanswered line is skipped
    OnTheFly,  // an appended line against a known node: one request, the node given up unanswered
    CatchUp,   // a known node at start: given up at its first unanswered request
};

// Asks node (a name or address) for the variable of each of requests, in
// order, and runs the commands of matchLines that match an answered
// variable. Only with the community the SNMP configuration gives the node
// itself (node_community.h): a node without one is not asked, and that is
// logged.
void queryNode(const std::string& node, const std::vector<OidCommandRecord>& requests,
               const std::vector<OidCommandRecord>& matchLines, QueryMode mode);

// The names of the nodes the object database knows with an SNMP agent;
// false (the messages logged, as the catch-up or the check of an appended
// line says them) when it cannot tell.
bool knownSnmpNodes(std::vector<std::string>* nodes, bool catchUp);
