// The day's registration slave: a second station with its own process
// manager, pmd and regsvcd joins the station's registration service with
// qzors -m and holds a copy equal to the master's. The station's regsvcd is
// killed and kept down; the operator makes the slave the master with qzors
// on it, and a registration made there is confirmed by it. The station's
// daemon, started again, gets the role back from the slave's operator with
// nothing confirmed lost, and the station's own registrations reach the
// slave again.
#pragma once

#include "day_daemons.h"
#include "day_transcript.h"

namespace operatorday {

// The step, its faults and what was seen in the transcript; gtest failures
// where an effect does not come.
void registrationMasterTakenOver(Transcript& day, const Daemons& daemons);

}  // namespace operatorday
