// The station's topology as a test reads it: dadi's tables asked on
// sessions of their own, xxmd's mirror in the object database, what the
// map API says XX Map shows, and the colours a submap's drawing shows on
// the operator's display.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "station/operator_input.h"
#include "test_network.h"
#include "zrotsession.h"

namespace stationtopo {

extern const char* const kDadiSocket;
// The map's statuses.
constexpr int kNormal = 2, kCritical = 4;

// dadi's rows of a table, each queried afresh on a session of its own; -1
// when dadi does not answer.
int rowsOf(tableIds table, const std::function<bool(const rowType&)>& counted = nullptr);
// The rows of the LANs the topology traps make ("lan..." graphs, ethernet
// vertices), not of the applications' graphs and vertices the open
// monitor's daemon keeps beside them.
int lanRowsOf(tableIds table);
// The ethernet vertex of that name as a query (gtmGet).
Entry vertexQuery(const std::string& name);
// The vertex's row as dadi holds it, asked on the session; null for none.
std::unique_ptr<Entry> vertexRow(TopoMgrSessionAppl& s, const std::string& name);
// Whether the vertex's operational state in dadi is the one given.
bool dadiState(const std::string& name, int operational);
// Whether xxmd has mirrored the vertex into the object database, read in a
// process of its own.
bool mirrored(const std::string& name);
// What the map API says XX Map shows, as a map application of the map
// program lists it: "symbol PATH type=T status=S" and "submap PATH ...".
std::vector<std::string> shownByXxMap();
// The map API's status of the symbol at the path ("/LAN 1/router1"); -1
// when XX Map shows none there.
int apiStatus(const std::string& path);
// The map API's symbol type (its picture) of the symbol at the path; empty
// when XX Map shows none there.
std::string apiType(const std::string& path);
// The map API's statuses of the LAN's members: how many show the status.
int membersShowing(const std::vector<const qztest::TestNetwork::Node*>& lan, int status);
// The patches of that colour the submap's drawing shows, its window raised
// first; smaller ones than the minimum are left out.
std::vector<qzwstation::Point> patchesOn(qzwstation::OperatorInput& hands, const std::string& submap,
                                         const std::string& colour, int minPixels = 100);
// The centre of the symbol of that label on the submap's drawing, drawn in
// that colour: of the colour's patches, the one whose Ctrl-click selects or
// deselects, as the map API tells, an object shown by a symbol so labelled
// on that submap. The operator's clicks have settled when it returns, so
// that the caller's next click is one of its own. {-1, -1} when no patch is
// it.
qzwstation::Point symbolOn(qzwstation::OperatorInput& hands, const std::string& submap, const std::string& label,
                           const std::string& colour, int minPixels = 100);
// Vertices "stream0", "stream1"... created one by one on one session, each
// confirmed by a query on it, with dadi (its pid) killed by SIGKILL before
// the one numbered killAt; the names confirmed.
std::vector<std::string> streamThroughKill(pid_t dadi, int count, int killAt);
// Of the vertices named, those dadi does not hold.
std::vector<std::string> lostOf(const std::vector<std::string>& names);
// The probe application (QZ_PROBE_PATH) registered with the installed map
// program, to list through the map API what XX Map shows.
void registerProbe();

}  // namespace stationtopo
