// The agents whose topology traps the manager applies, as root lists them in
// /usr/QZ/conf/dadi.agents, one entry a line:
//
//     # comment
//     10.1.2.3        topo-community
//     10.1.4.0/24
//     station
//
// an IPv4 address or network (address/prefix length) and, when given, the
// community its traps must carry; "station" stands for this station's own
// addresses (loopback and those of its interfaces). The first entry whose
// network holds the sender decides. Without the file, the station's own
// addresses are the list.
#pragma once

#include <netinet/in.h>

#include <string>
#include <vector>

class TopoAgentList {
public:
    struct Agent {
        uint32_t network = 0;  // host order
        uint32_t mask = 0;     // host order
        bool needsCommunity = false;
        std::string community;
    };

    // Reads path. A missing file gives the station's own addresses. A file
    // that is not a regular file owned by root and writable by root alone
    // (or a link) is refused: the list is empty (no trap is applied) and
    // false is returned with the reason. Lines that cannot be read are
    // skipped, each told in *notes.
    bool load(const std::string& path, std::string* why, std::vector<std::string>* notes = nullptr);
    // The station's own addresses alone.
    void useStationAddresses();

    // The entry that decides for a sender, or null when none is listed.
    const Agent* find(in_addr sender) const;
    // The entries in readable form ("10.1.2.0/24 with a community"), for the log.
    std::string describe() const;
    bool fromFile() const { return fromFile_; }

private:
    void addStationAddresses();
    std::vector<Agent> agents_;
    bool fromFile_ = false;
};
