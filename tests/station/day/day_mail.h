// The day's return to the failing resources: the submap xrdfault keeps
// shown again from the map's submap list, its failed node red; the security
// daemon killed, and the mail tool, authorized by it started again, opened
// from the map on the operator's folder. The operator composes a message to
// oper2 with the picture of the failing submap's window captured and sends
// it: the machine's own mail command and transport deliver the text and its
// image packets to oper2's folder; oper2's opmail, on the station's screen,
// views it with the picture, the failing node red in it.
#pragma once

#include <string>

#include "day_daemons.h"
#include "day_transcript.h"
#include "fault_loop_storm.h"
#include "station/operator_input.h"

namespace operatorday {

// The stages from the LAN's submap "LAN 1" (failingSubmap: the title of the
// submap xrdfault keeps, not on the screen); they end on that submap, the
// mail tool in the map's window, oper2's gone.
void failingSubmapMailed(Transcript& day, faultloop::Storm& storm, qzwstation::OperatorInput& hands,
                         const std::string& failingSubmap, const Daemons& daemons);

}  // namespace operatorday
