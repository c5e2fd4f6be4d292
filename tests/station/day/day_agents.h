// The day's fifty agents as their administrator set them up beyond their
// addresses, communities and names: each tells the system object id of its
// kind (the routers a router's, the hosts a workstation's or a hub's, by
// turns), which the map draws by its picture; each router watches its own links and
// sends its linkDown and linkUp traps to the station by itself, and the
// host kDiskHost has a small disk of its own, which its agent checks every
// second: once it is full the agent reports the node failed by the topology
// manager's vertex-state notification, an inform it sends again until the
// station answers. The host kStateHost's agent reports its node's state,
// failed or up again, by the vertex-state trap.
#pragma once

#include <string>

#include "test_network.h"

namespace operatorday {

inline const std::string kDiskHost = "host06";
// The size of its disk.
constexpr int kDiskKiB = 1024;

// The host whose agent tells its node's state from the node's own state
// file, which its administrator's check would write: the agent reads it
// every second and reports each change by the vertex-state trap, failed or
// up. The day sets the state; the agent sends the trap.
inline const std::string kStateHost = "host07";
// Sets the node's state, failed or up: "" when written, else why not.
std::string setNodeState(const qztest::TestNetwork& net, const qztest::TestNetwork::Node& node, bool up);

// The node's agent's setup; disk is where its own disk would be mounted.
qztest::TestNetwork::AgentSetup dayAgent(const qztest::TestNetwork::Node& node, const std::string& disk);

}  // namespace operatorday
