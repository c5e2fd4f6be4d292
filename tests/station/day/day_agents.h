// The day's fifty agents as their administrator set them up beyond their
// addresses, communities and names: each router watches its own links and
// sends its linkDown and linkUp traps to the station by itself.
#pragma once

#include <string>

#include "test_network.h"

namespace operatorday {

// The node's agent's setup; disk is where its own disk would be mounted.
qztest::TestNetwork::AgentSetup dayAgent(const qztest::TestNetwork::Node& node, const std::string& disk);

}  // namespace operatorday
