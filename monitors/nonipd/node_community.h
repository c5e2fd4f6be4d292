// The read community nonipd may send a node: only one the SNMP
// configuration gives that node itself, by its own entry or by a wildcard
// entry its address matches. The station's default community (the stored
// default entry, or the installation's setting) is never sent: a node that
// merely got into the topology learns no credential from nonipd.
#pragma once

#include <string>

struct NodeCommunity {
    std::string address;    // the node's dotted address, where the requests go
    std::string community;  // empty: none of its own
    std::string why;        // when it has none, or the node cannot be found
};

// node: a name or a dotted address.
NodeCommunity nodeCommunity(const std::string& node);
