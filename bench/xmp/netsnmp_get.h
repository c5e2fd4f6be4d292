// net-snmp's own synchronous get of one variable, the anchor of the XMP
// SNMP get: kept apart, as net-snmp's headers do not mix with ours.
#pragma once

#include <string>

namespace netsnmpget {

// Opens a version-1 session to peer ("127.0.0.1:<port>") with community.
bool start(const std::string& peer, const std::string& community);
// One snmp_synch_response of a get of sysDescr.0; false when it failed.
bool getOnce();
void stop();

}  // namespace netsnmpget
