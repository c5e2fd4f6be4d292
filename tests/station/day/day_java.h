// The day's Java client: a Java program on a client station of the network,
// speaking to the map through the station's JQZwServer as an operator's or a
// developer's program would, lists what the map shows and follows a
// device's status, its events coming back to it across the network;
// JQZwServer killed with SIGKILL under it, the map program starts it again,
// the client comes back by itself and sees the device's next change, and the
// note the server had acknowledged before the kill is still there. A client
// from a node the station does not list is refused.
#pragma once

#include <vector>

#include "day_transcript.h"
#include "fault_loop_storm.h"
#include "test_network.h"

namespace operatorday {

// The client station listed in JQZwServer's station file as the
// administrator lists it (read-write: the client notes a remark), before
// the map program starts the server, which reads the file as it starts.
void listClientStation(const qztest::TestNetwork::Node& client);

// The stage on the map as the earlier steps left it (lan: router1 then its
// hosts on "LAN 1"; the outside agent's network "Outside net"); one of the
// LAN's hosts fails and comes back, the map as it was after it. The client
// runs on `client`, a station of the network listed by listClientStation.
void javaClientFollowsTheMap(Transcript& day, const qztest::TestNetwork& net, faultloop::Storm& storm,
                             const std::vector<const qztest::TestNetwork::Node*>& lan,
                             const qztest::TestNetwork::Node& client);

}  // namespace operatorday
