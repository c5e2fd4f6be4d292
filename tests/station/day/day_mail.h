// The day's return to the failing resources: the submap xrdfault keeps
// shown again from the map's submap list, its failed node red; the security
// daemon killed, and the mail tool, authorized by it started again, opened
// from the map on the operator's folder.
#pragma once

#include <string>

#include "day_daemons.h"
#include "day_transcript.h"
#include "fault_loop_storm.h"
#include "station/operator_input.h"

namespace operatorday {

// The stage from the LAN's submap "LAN 1" (failingSubmap: the title of the
// submap xrdfault keeps, not on the screen); it ends on that submap, the
// mail tool in the map's window.
void failingSubmapMailed(Transcript& day, faultloop::Storm& storm, qzwstation::OperatorInput& hands,
                         const std::string& failingSubmap, const Daemons& daemons);

}  // namespace operatorday
