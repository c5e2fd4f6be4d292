// The day's CMIP agent: a node of its own running its own postmaster, whose
// agent reports a confirmed event to the station; the report in the event
// log and in evlogreport's report, there still after the postmaster and the
// event log were killed around it.
#pragma once

#include "day_daemons.h"
#include "day_transcript.h"

namespace operatorday {

// The step, its faults and what was seen in the transcript; gtest failures
// where an effect does not come.
void cmipEventReport(Transcript& day, const Daemons& daemons);

}  // namespace operatorday
