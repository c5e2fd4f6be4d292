// net-snmp's own synchronous get of one variable, the anchor of the XMP
// SNMP get: kept apart, as net-snmp's headers do not mix with ours.
#pragma once

#include <string>

namespace netsnmpget {

// Reads net-snmp's library in, with no configuration files and no MIBs.
void init();
// A version-1 session to peer ("127.0.0.1:<port>") with community; null
// when it cannot be opened.
void* open(const std::string& peer, const std::string& community);
// One snmp_synch_response of a get of sysDescr.0 on the session; false when
// it failed or the answer was not the variable's value.
bool getOnce(void* session);
void close(void* session);

}  // namespace netsnmpget
