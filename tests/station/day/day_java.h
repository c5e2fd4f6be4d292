// The day's Java client: a Java program on the station, speaking to the map
// through JQZwServer as an operator's or a developer's program would, lists
// what the map shows and follows a device's status; JQZwServer killed with
// SIGKILL under it, the map program starts it again, the client comes back
// by itself and sees the device's next change, and the note the server had
// acknowledged before the kill is still there.
#pragma once

#include <vector>

#include "day_transcript.h"
#include "fault_loop_storm.h"
#include "test_network.h"

namespace operatorday {

// The stage on the map as the earlier steps left it (lan: router1 then its
// hosts on "LAN 1"; the outside agent's network "Outside net"); one of the
// LAN's hosts fails and comes back, the map as it was after it.
void javaClientFollowsTheMap(Transcript& day, const qztest::TestNetwork& net, faultloop::Storm& storm,
                             const std::vector<const qztest::TestNetwork::Node*>& lan);

}  // namespace operatorday
