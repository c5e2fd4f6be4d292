// A recording stand-in for what the engine calls of the topology daemon
// client, the object-database mirror and the topology events, for the engine
// tests that check those calls' order or script their results. Object ids
// come from the object database by name when the test opened one (the same
// name gives the same id again), else from a name table of the process.
// Mirror and event calls are recorded in order, and their results can be
// scripted. The record (fake_neighbours.cpp) and the mirror and event
// stand-ins (fake_neighbours_calls.cpp) are separate object files: a test
// that links the real code takes the record alone.
#pragma once

#include <string>
#include <vector>

namespace topmfake {

struct Neighbours {
    // "updateNodeQZwDbFields <id>", "sendNetEvents <id>", "allocNodeObjectId <name>", ...
    std::vector<std::string> calls;
    // Results of the mirror updates and of initTopoQZwDbFields.
    int mirrorResult = 0;
    int initResult = 0;
    // Object ids come back as 0 (allocation refused) while set.
    bool refuseIds = false;
    // Constants of the enumerated fields "vendor" and "SNMPAgent".
    std::vector<std::string> vendors{"Unset", "Vorlex", "Zentra", "Ostrum"};
    std::vector<std::string> agents{"Unset", "Vorlex Agent", "Zentra Agent"};

    void reset();
    // The recorded calls whose text starts with the prefix.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
};

Neighbours& neighbours();

}  // namespace topmfake
