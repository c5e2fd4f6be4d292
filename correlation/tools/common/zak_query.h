// The event-console query of dispzak without the map: the origin list of a
// selection's addresses and the dump command's arguments.
#pragma once

#include <string>
#include <vector>

// 'a','b',...: each address a quoted literal of the console's condition
// syntax, a quote inside one doubled.
std::string zakOriginList(const std::vector<std::string>& addresses);

// fwevdump's arguments: -S server (only with a server), -f file, -o DESC,
// -m count, -w "origin in (list)", -d.
std::vector<std::string> zakDumpCommand(const std::string& server, const std::string& resultFile, int count,
                                        const std::vector<std::string>& addresses);

// The interface name of a node's first "TopM Interface List" entry: the host
// name, ":" and the entry up to its first blank; the host name alone for an
// empty entry.
std::string zakInterfaceName(const std::string& host, const std::string& firstEntry);

// The origin a selected node's events come under: the address of its first
// interface; else, for a vertex of the topology, the first of its addresses
// on its protocols that is an IPv4 address, the agent its own traps name (a
// rule set finds the vertex by it too); else the object's own address. ""
// when it has none.
std::string zakOrigin(const std::string& interfaceAddress, const std::vector<std::string>& vertexAddresses,
                      const std::string& ownAddress);
