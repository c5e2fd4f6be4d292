// The conversion tests' topology and its dumps.
//
// The fixture holds two networks, a bus, a star segment with a hub node and a
// serial segment, four nodes (a gateway on both networks, the hub, a host
// whose second interface has no address and no link address, a node without
// interfaces), texts at the relational columns' limits, empty and null texts,
// set and unset time stamps.
//
// Dumps read a whole store through a handle: the engine's printObject of the
// summary, then every network, segment and node in id order; and a dump of
// every stored field, one "<kind> <id> <field>=<value>" line each, from
// which the fields the relational tables do not keep can be left out.
#pragma once

#include "topo_handle.h"

#include <string>

namespace convtest {

// Column limits of the relational tables the fixture's texts reach.
enum {
    kNetNameLimit = 254,      // networkclass.ip_network_name, segmentclass.selection_name
    kNetCommentsLimit = 254,  // networkclass.comments, segmentclass.comments
    kLabelLimit = 64,         // label of every kind
    kNodeTextLimit = 250,     // nodeclass texts, interfaceclass descr and comments
    kAliasLimit = 59,         // interfaceclass.ifAlias
};

// Counts the fixture holds.
enum { kNets = 2, kSegs = 3, kNodes = 4, kIfs = 5 };

// Stores the fixture through the handle (time stamps kept). Empty on
// success, else what failed.
std::string storeFixture(TopoHandle th);

// A plain topology of one network, ten segments and the given number of
// nodes with three interfaces each, for runs that must take a while.
// Empty on success, else what failed.
std::string storeUniform(TopoHandle th, int nodes);

// The engine's printed form of the store. keptOnly: as the records would
// print with the fields the relational tables do not keep cleared.
std::string printDump(TopoHandle th, bool keptOnly);

// Every field of every record. keptOnly: leave out the fields the relational
// tables do not keep (see droppedFields) and show absent texts as empty.
std::string fieldDump(TopoHandle th, bool keptOnly);

// The fields of the records that the relational tables do not keep, one
// "<kind>.<field>" a line, for the README.
std::string droppedFields();

}  // namespace convtest
