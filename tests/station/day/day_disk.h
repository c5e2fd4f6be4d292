// The day's stage where a disk fills on a monitored node: the operator keeps
// the LAN's failing resources on a submap of their own, updated; the day
// fills the node's own disk, whose agent reports the node failed, and the
// failure reaches the map and that submap. trapd is killed and started
// again by the process manager before it, then stopped and kept down while
// the disk fills: the agent's inform, unanswered, reaches the trap log once
// trapd is started again.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "day_transcript.h"
#include "fault_loop_storm.h"
#include "station/operator_input.h"
#include "test_network.h"

namespace operatorday {

// The daemon killed and gone: its pid, 0 when it ran not.
using KillDaemon = pid_t (*)(const std::string& daemon);
// The daemon running again after its kill: its new pid, 0 when none came.
using DaemonAgain = pid_t (*)(const std::string& daemon, pid_t before);

// The stage on the LAN's submap "LAN 1" (lan: router1 then its hosts, the
// map's LAN open, squares of them showing their status by a square of its
// colour); it ends there again, the node whose disk filled failed
// and xrdfault keeping its failing-resources submap. shot takes a
// screenshot named by the step.
void diskFills(Transcript& day, const qztest::TestNetwork& net, faultloop::Storm& storm,
               qzwstation::OperatorInput& hands, const std::vector<const qztest::TestNetwork::Node*>& lan,
               size_t squares, KillDaemon killed, DaemonAgain runningAgain, const std::function<void(const std::string&)>& shot);

}  // namespace operatorday
