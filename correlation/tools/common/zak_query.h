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
