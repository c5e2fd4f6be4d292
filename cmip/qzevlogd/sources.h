// Which part of the event log a trap goes to, by where trapd saw it come
// from (never by the agent address the trap names): an event that trapd took
// on its event channel from a local process of root or group qz (passed on
// with that process's id) and the traps of the agents root lists in the
// agents file count as the station's; every other sender is the network's.
// A trap sent by UDP to the loopback address or to one of the station's own
// addresses is the network's too: any local user can send one.
//
// The agents file lists one agent a line, an address, as the client-station
// files do:
//
//     # comment
//     10.1.2.3
//
// A missing file lists none; a file that is not root's alone is refused
// (none are listed).
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "eventstore.h"
#include "qzpeers.h"

namespace qzevlog {

class TrapSources {
public:
    // Reads the agents file; false with *why when it is refused. Lines that
    // cannot be read are told in *notes.
    bool load(const std::string& agentsFile, std::string* why, std::vector<std::string>* notes);
    // The part of a trap: stationEvent when trapd passed it on as a station
    // event (with its sender's process id), else by the address it came
    // from (null: trapd did not say, the network's).
    Part partOf(bool stationEvent, const sockaddr_in* from) const;

private:
    QZstationList agents_;
};

}  // namespace qzevlog
