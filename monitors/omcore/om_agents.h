// The agents the server serves: those whose address is the host of a feeder
// configuration file. Anyone else who connects is closed at accept.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "om_trace.h"

// Dotted IPv4 address -> the applications configured for it, read from every
// valid configuration file of dir (a file that fails its checks, or whose
// host does not resolve, lists no agent).
std::map<std::string, std::vector<std::string>> omListedAgents(const std::string& dir, OmTrace& trace);
// The first IPv4 address of a host name or dotted address; empty when none.
std::string omResolveIPv4(const std::string& host);
