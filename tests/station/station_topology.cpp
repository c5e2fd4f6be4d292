/*
 * Reads one topology from three sides, so that a test can compare them: the tables over a fresh
 * session, the object database in a child process, and the displayed map through the probe
 * application or the pixels of its windows. The session helpers check GtmGetError right after
 * opening and share vertexQuery and vertexRow, which turn a name into a query and its answer into
 * a row. symbolOn joins the last two sides, clicking coloured patches until the probe's answer
 * shows which one bears the label.
 */
#include "station_topology.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "installed_station.h"
#include "lan_traps.h"
#include "qztest.h"
#include "qzwdb.h"
#include "station/map_app.h"

namespace stationtopo {

const char* const kDadiSocket = "/usr/QZ/sockets/gtm.socket";

// An empty filter counts every entry. A session that fails to open and a query that returns an
// error both give -1, so 0 means the table answered and nothing matched.
int rowsOf(tableIds table, const std::function<bool(const rowType&)>& counted) {
    TopoMgrSessionAppl s(noDataStorageAppl, kDadiSocket, -1, nullptr);
    if (GtmGetError() != 0) return -1;
    TopoTables t(&s);
    Entry q;
    q.setTableId(table);
    q.setNotifId(gtmGet);
    q.setValidAttributes(0);
    EntryLst result;
    int rc = t.queryEntry(q, result, gtmQueryTable);
    int n = 0;
    result.reset();
    // The list's increment hands out the entry it stands on, then moves on.
    for (Entry* e = ++result; e != nullptr; e = ++result)
        if (!counted || counted(e->getRow())) ++n;
    result.freeUp();
    return rc != 0 ? -1 : n;
}

int lanRowsOf(tableIds table) {
    if (table == vertexTableId)
        return rowsOf(table, [](const rowType& r) { return r.vertexEntry.vertexProtocol == lantraps::kEthernet; });
    // Holds only for a name that begins with "lan": "lan1" counts, "wlan1" does not. A missing
    // name or string is ruled out first, since std::string cannot be built from null.
    const auto lan = [](const OctetString* name) {
        return name != nullptr && name->getStrPtr() != nullptr &&
               std::string(name->getStrPtr(), name->getLen()).rfind("lan", 0) == 0;
    };
    if (table == graphTableId) return rowsOf(table, [&](const rowType& r) { return lan(r.graphEntry.graphName); });
    if (table == membersTableId)
        return rowsOf(table, [&](const rowType& r) { return lan(r.membersEntry.memberName); });
    // Any other table has no filter here and is counted whole.
    return rowsOf(table);
}

Entry vertexQuery(const std::string& name) {
    Entry e;
    e.setTableId(vertexTableId);
    e.setNameBinding(_VERTEX_NAME_BINDING);
    e.setNotifId(gtmGet);
    e.setValidAttributes(0x3);
    e.getRow().vertexEntry.vertexProtocol = lantraps::kEthernet;
    e.getRow().vertexEntry.vertexName = new OctetString(name.c_str());
    return e;
}

std::unique_ptr<Entry> vertexRow(TopoMgrSessionAppl& s, const std::string& name) {
    TopoTables t(&s);
    Entry q = vertexQuery(name);
    EntryLst result;
    std::unique_ptr<Entry> row;
    // Exactly one entry must match. A failed query, no match and several matches all give null.
    if (t.queryEntry(q, result, gtmQueryTable) == 0 && result.length() == 1) {
        result.reset();
        // Copied before the list is freed, so that the caller owns an Entry of its own.
        row.reset(new Entry(*result()));
    }
    result.freeUp();
    return row;
}

bool dadiState(const std::string& name, int operational) {
    TopoMgrSessionAppl s(noDataStorageAppl, kDadiSocket, -1, nullptr);
    if (GtmGetError() != 0) return false;
    std::unique_ptr<Entry> row = vertexRow(s, name);
    // False also covers a session that did not open and a vertex without a row, so it does not
    // prove that the vertex is in another state.
    return row != nullptr && row->getRow().vertexEntry.operationalState == operational;
}

bool mirrored(const std::string& name) {
    return qztest::inChild([&] {
               // The child answers 1 for found, 0 for not found and 2 for a database that did not
               // open; only 1 counts as mirrored.
               if (QZwDbInit() < 0) return 2;
               QZwFieldId f = QZwDbFieldNameToFieldId("ethernet-csmacd Address");
               return f != 0 && QZwDbNameToObjectId(f, name.c_str()) != 0 ? 1 : 0;
           }) == 1;
}

std::vector<std::string> shownByXxMap() {
    std::vector<std::string> out = mapapp::MapApp("probe", "/tmp/xxmap").step("shown XX Map");
    // The last line of the probe's answer is not part of the listing. No answer at all and a
    // listing of nothing both come back empty.
    if (!out.empty()) out.pop_back();
    return out;
}

int apiStatus(const std::string& path) {
    // The " type=" after the path makes the match exact: "/LAN 1/router1" does not take the line
    // of "/LAN 1/router10".
    const std::string mark = "symbol " + path + " type=";
    for (const std::string& l : shownByXxMap())
        if (l.compare(0, mark.size(), mark) == 0) return std::atoi(l.c_str() + l.rfind(" status=") + 8);
    return -1;
}

std::string apiType(const std::string& path) {
    const std::string mark = "symbol " + path + " type=";
    // For "symbol /LAN 1/router1 type=T status=2" the mark is 27 characters long and " status="
    // starts at 28, which leaves the one character "T".
    for (const std::string& l : shownByXxMap())
        if (l.compare(0, mark.size(), mark) == 0) return l.substr(mark.size(), l.rfind(" status=") - mark.size());
    return "";
}

int membersShowing(const std::vector<const qztest::TestNetwork::Node*>& lan, int status) {
    int n = 0;
    // Each member runs the probe anew, so the count is not a single snapshot while statuses are
    // changing. A status of -1 counts the members the map does not show.
    for (const qztest::TestNetwork::Node* node : lan) n += apiStatus("/LAN 1/" + node->name) == status ? 1 : 0;
    return n;
}

std::vector<qzwstation::Point> patchesOn(qzwstation::OperatorInput& hands, const std::string& submap,
                                         const std::string& colour, int minPixels) {
    qzwstation::FoundWidget drawing;
    if (!hands.submapDrawing(submap, &drawing)) return {};
    XRaiseWindow(hands.display(), drawing.shell.window);
    // Waits until the server has handled the raise, so that the pixels are read after it.
    XSync(hands.display(), False);
    return hands.patches(drawing.widget, colour, minPixels);
}

namespace {

// The symbols of the objects the map has selected, as the probe
// application reads them through the map API: "selected LABEL on=SUBMAP";
// false when the probe did not answer.
bool selectedSymbols(std::vector<std::string>* out) {
    *out = mapapp::MapApp("probe", "/tmp/xxmap").step("selectedsymbols");
    if (out->empty()) return false;
    out->pop_back();
    return true;
}

}  // namespace

qzwstation::Point symbolOn(qzwstation::OperatorInput& hands, const std::string& submap, const std::string& label,
                           const std::string& colour, int minPixels) {
    qzwstation::FoundWidget drawing;
    if (!hands.submapDrawing(submap, &drawing)) return {};
    const std::string wanted = "selected " + label + " on=" + submap;
    const auto holds = [&](const std::vector<std::string>& l) { return std::find(l.begin(), l.end(), wanted) != l.end(); };
    for (const qzwstation::Point& p : patchesOn(hands, submap, colour, minPixels)) {
        std::vector<std::string> before, now;
        if (!selectedSymbols(&before)) return {};
        // A click too soon after the last would make a double click, which
        // opens the symbol's submap instead.
        hands.pastDoubleClick();
        // Ctrl and a click toggles the object's selection, so that the map
        // API's answer changes whatever was selected before, and a late
        // answer is never taken for this click's.
        hands.click(p, 1, 1, {XK_Control_L});
        if (!hands.clickSettled(drawing.shell.window)) continue;
        // A patch that changes no selection uses up this whole wait before the next is tried, so a
        // colour with many patches can take long.
        if (!qztest::eventually([&] { return selectedSymbols(&now) && now != before; }, 20000)) continue;
        // The label must be in exactly one of the two answers. A click that toggled another object
        // changes the list but leaves the label in both or in neither. Nothing is toggled back, so
        // the selection differs from the one before the call.
        if (holds(before) != holds(now)) return p;
    }
    return {};
}

std::vector<std::string> streamThroughKill(pid_t dadi, int count, int killAt) {
    std::vector<std::string> confirmed;
    TopoMgrSessionAppl s(noDataStorageAppl, kDadiSocket, -1, nullptr);
    if (GtmGetError() != 0) return confirmed;
    for (int i = 0; i < count; ++i) {
        // With count 5 and killAt 2, stream0 and stream1 are confirmed before the signal and
        // stream2 is the first sent after it. A killAt outside 0 to count - 1 kills nothing.
        if (i == killAt) kill(dadi, SIGKILL);
        const std::string name = "stream" + std::to_string(i);
        Entry v = vertexQuery(name);
        v.setNotifId(gtmCreate);
        if (s.send7603Trap(v) != 0) break;
        // The first failure ends the stream, so the confirmed names run from stream0 without a
        // gap.
        if (vertexRow(s, name) == nullptr) break;
        confirmed.push_back(name);
    }
    return confirmed;
}

std::vector<std::string> lostOf(const std::vector<std::string>& names) {
    TopoMgrSessionAppl s(noDataStorageAppl, kDadiSocket, -1, nullptr);
    // Without a session every name is reported lost, so that a daemon that does not answer cannot
    // pass for one that kept everything.
    if (GtmGetError() != 0) return names;
    std::vector<std::string> lost;
    for (const std::string& name : names)
        if (vertexRow(s, name) == nullptr) lost.push_back(name);
    return lost;
}

void registerProbe() {
    qztest::writeFile(installed::kRoot + "/registration/C/xxq_probe.reg",
                      "Application \"XXQ Probe\"\n{\n    Version \"1.0\";\n    Command -Initial -Shared \"" +
                          std::string(QZ_PROBE_PATH) + "\";\n}\n");
}

}  // namespace stationtopo
