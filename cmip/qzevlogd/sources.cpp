/*
 * Looks a sender up in the agents list that load() fills, so load() comes before partOf(); a
 * station event skips the lookup.
 */
#include "sources.h"

namespace qzevlog {

bool TrapSources::load(const std::string& agentsFile, std::string* why, std::vector<std::string>* notes) {
    return agents_.load(agentsFile, false, why, notes);
}

Part TrapSources::partOf(bool stationEvent, const sockaddr_in* from) const {
    if (stationEvent) return kStationPart;
    if (from && agents_.find(reinterpret_cast<const sockaddr*>(from))) return kStationPart;
    return kNetworkPart;
}

}  // namespace qzevlog
