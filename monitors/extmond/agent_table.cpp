/*
 * Builds the set of served addresses anew from the feeder configurations, resolving host names
 * through the shared cache and tracing names that turn out to be unknown.
 */
#include "agent_table.h"

#include <arpa/inet.h>

#include "om_agents.h"
#include "qznamecache.h"

AgentTable::AgentTable(std::string dir, OmTrace& trace, QZnameCache& names)
    : dir_(std::move(dir)), trace_(trace), names_(names) {}

void AgentTable::refresh() {
    auto lookup = [this](const std::string& host) {
        OmHostAnswer a;
        a.address = omDottedIPv4(host);
        if (!a.address.empty()) {
            a.kind = OmHostAnswer::known;
            return a;
        }
        std::string official;
        uint32_t addr = 0;
        switch (names_.findHost(host, &official, &addr)) {
        case QZnameCache::Host::known: {
            char text[INET_ADDRSTRLEN] = {0};
            in_addr in;
            // The cache's address goes in unchanged, so it has to be in network byte order
            // already.
            in.s_addr = addr;
            if (inet_ntop(AF_INET, &in, text, sizeof text)) {
                a.kind = OmHostAnswer::known;
                a.address = text;
            }
            break;
        }
        case QZnameCache::Host::notYet:
            a.kind = OmHostAnswer::pending;
            break;
        case QZnameCache::Host::noSuchHost:
            break;
        }
        return a;
    };
    std::set<std::string> pending, unknown;
    listed_ = omListedAgents(dir_, trace_, lookup, &pending, &unknown);
    // Compared with the previous set, so this must run before the move below: a host unknown in
    // two refreshes running is traced once, and again if it was resolved in between.
    for (const std::string& host : unknown)
        if (!unknown_.count(host)) trace_.tracef("%s: host (%s) is unknown\n", trace_.program().c_str(), host.c_str());
    unknown_ = std::move(unknown);
    pending_ = std::move(pending);
}
