// The addresses of the agents the server serves, kept between connections:
// read from the feeder configurations at start and again on a timer, on a
// configuration notification and when answers of the name cache come in.
// A configured host name is resolved through the process's name cache, so a
// slow or silent name server never holds up the loop: until its answer is
// in, that host lists no agent, and every other agent is served meanwhile.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "om_trace.h"

class QZnameCache;

class AgentTable {
public:
    AgentTable(std::string dir, OmTrace& trace, QZnameCache& names);

    // Reads the configurations again; never waits for the resolver.
    void refresh();
    // Whether a configuration names the dotted address.
    bool listed(const std::string& address) const { return listed_.count(address) != 0; }
    // The configured hosts whose lookup is still under way.
    const std::set<std::string>& pending() const { return pending_; }

private:
    std::string dir_;
    OmTrace& trace_;
    QZnameCache& names_;
    std::map<std::string, std::vector<std::string>> listed_;
    std::set<std::string> pending_;
    // The hosts already traced as unknown: each is told once while it stays so.
    std::set<std::string> unknown_;
};
