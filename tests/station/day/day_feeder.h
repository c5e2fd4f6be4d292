// The day's outside topology agent, on a node of the network of its own: a
// feeder of the open monitor, set up as
// the administrator's configuration window sets one up, loads the agent's
// network into the maps, where the operator's map shows its devices; the
// feeder killed after the load and started again by the process manager.
#pragma once

#include "day_daemons.h"
#include "day_transcript.h"
#include "test_network.h"

namespace operatorday {

// The step, its faults and what was seen in the transcript; gtest failures
// where an effect does not come.
// outside: the node the agent runs on.
void feederLoadsTheOutsideAgent(Transcript& day, const Daemons& daemons, const qztest::TestNetwork& net,
                                const qztest::TestNetwork::Node& outside);

}  // namespace operatorday
