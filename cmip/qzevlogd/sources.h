// Which part of the event log a trap goes to, by where trapd saw it come
// from (never by the agent address the trap names): this station's own
// (loopback, an event of a local process, one of the station's addresses)
// and the agents root lists in the agents file count as the station's; every
// other sender is the network's.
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
#include <ctime>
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
    // The part of a trap from `from` (null: trapd did not say, the network's).
    Part partOf(const sockaddr_in* from, std::time_t now);

private:
    bool own(uint32_t address, std::time_t now);
    QZstationList agents_;
    std::vector<uint32_t> own_;  // the station's interface addresses, network order
    std::time_t ownRead_ = 0;
};

}  // namespace qzevlog
