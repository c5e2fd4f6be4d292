// Distribution of this station's security files to other management
// stations: the manager stations the object database knows, the targets
// text the administrator builds from them, and one send per target whose
// results are that target's own.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zrsadmin {

// The file sets of a request.
enum { kDistribUsers = 2, kDistribGroups = 4, kDistribRegistration = 8 };

// The host names of the objects whose "isManager" is true, in the
// database's order; empty (the failure logged) when it cannot be read.
std::vector<std::string> managerHosts();

// The targets text after a list item was selected (added once) or
// deselected (every word equal to it removed), words joined by one blank.
std::string targetsAfter(const std::string& text, const std::string& item, bool selected);

struct DistribResult {
    std::string target;
    int status[3] = {0, 0, 0};   // users, groups, registration: 0 not sent, 1 sent, 2 error
};

// Sends the sets to each blank-separated target through send (the daemon's
// call: target, sets, out result bits → status); message is the report's.
using DistribSend = std::function<int(const std::string&, int, int*)>;
std::vector<DistribResult> distribute(const std::string& targets, int sets, const DistribSend& send,
                                      std::string& message);
// The daemon's call.
int sendThroughDaemon(const std::string& target, int sets, int* resultBits);

// The report's line of a result.
std::string resultLine(const DistribResult& r);

}  // namespace zrsadmin
