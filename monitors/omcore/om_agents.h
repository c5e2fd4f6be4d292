// The agents the server serves: those whose address is the host of a feeder
// configuration file. Anyone else who connects is closed at accept.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "om_trace.h"

// What a configured host stands for, as far as is known now.
struct OmHostAnswer {
    enum Kind { known, pending, unknown };
    Kind kind = unknown;
    std::string address;  // dotted IPv4, when known
};
using OmHostLookup = std::function<OmHostAnswer(const std::string& host)>;

// Dotted IPv4 address -> the applications configured for it, read from every
// valid configuration file of dir, each host as lookup tells it: a file that
// fails its checks, or whose host is unknown or still pending, lists no
// agent. The hosts still pending, and those unknown, go to *pending and
// *unknown when given.
std::map<std::string, std::vector<std::string>> omListedAgents(const std::string& dir, OmTrace& trace,
                                                               const OmHostLookup& lookup,
                                                               std::set<std::string>* pending = nullptr,
                                                               std::set<std::string>* unknown = nullptr);
// The first IPv4 address of a host name or dotted address; empty when none.
// Waits for the resolver.
std::string omResolveIPv4(const std::string& host);
// A dotted IPv4 address in its usual form, as it is; empty for anything else.
std::string omDottedIPv4(const std::string& host);
