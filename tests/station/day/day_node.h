// A node the station's topology gains, stored through the installed
// qztopmd as a discovery would store it: its network, its segment, the node
// and its one interface, counted in the topology's summary.
#pragma once

#include <string>

namespace operatorday {

// The node of that name and IPv4 address (dotted) on the /24 around it;
// empty on success, else what the topology daemon said.
std::string addNode(const std::string& name, const std::string& address);

// The counts of the station's topology summary, as qztopmd answers them:
// "gateways G, networks N, segments S, nodes D, interfaces I", else what
// went wrong.
std::string topologyCounts();

// The whole topology of a store, read by a process of its own: the
// summary's counts, then every network, segment and node (with its
// interfaces) as the topology printer lists them in detail. The private
// store (qztopmd stopped), or the relational one qdl.conf names.
std::string topologyPrinted(bool relational);

}  // namespace operatorday
