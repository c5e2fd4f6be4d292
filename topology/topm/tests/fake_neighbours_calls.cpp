// Recording stand-ins for what the engine calls of the object-database
// mirror, the object ids and the topology events. Only the engine tests that
// check the order of those calls, or script their results, link them; every
// other program links the real code, and this object file stays out of it.
#include "fake_neighbours.h"

#include "qzwdb.h"
#include "topo_events.h"
#include "topo_handle.h"

#include <map>

namespace {

using topmfake::neighbours;

// Goes into the one call list behind neighbours(), so a test can compare the order of calls across
// all these functions.
void record(const std::string& what) { neighbours().calls.push_back(what); }

std::string idText(uint32_t id) { return std::to_string(id); }

// The object of a selection name: found or made in the object database,
// else in the process's own table. unique: a new object even when the name
// is taken (interfaces).
TopoObjectId objectId(const std::string& name, bool unique) {
    // Tested before anything is looked up or made, so a refused request leaves the database, the
    // local table and both counters as they were.
    if (neighbours().refuseIds) return 0;
    static std::map<std::string, TopoObjectId> local;
    static TopoObjectId nextLocal = 1000000;
    static unsigned suffix = 0;
    std::string sel = name;
    QZwObjectId id = QZwDbSelectionNameToObjectId(sel.c_str());
    // A name that is already taken gets a numbered suffix: a second "alpha:eth" asks for
    // "alpha:eth#1". The counter is shared by all names, so the next clash, whatever its name,
    // gets "#2". Clearing id makes the create call below run.
    if (id && unique) {
        sel = name + "#" + std::to_string(++suffix);
        id = 0;
    }
    if (!id) id = QZwDbCreateObjectBySelectionName(sel.c_str());
    if (id) return static_cast<TopoObjectId>(id);
    // Reached only when the database neither found nor made the object. The table is keyed by the
    // plain name, without a suffix.
    auto it = local.find(name);
    if (it != local.end() && !unique) return it->second;
    // Local ids run 1000000, 1000001 and so on for the life of the process, so tests should not
    // expect a particular one. A unique id is left out of the table, so a later lookup of the same
    // name cannot return it.
    TopoObjectId made = nextLocal++;
    if (!unique) local[name] = made;
    return made;
}

int enumValue(const std::vector<std::string>& names, const char* name) {
    // A null name skips the loop and gives 0, as an unknown name does. Since 0 is also the first
    // entry's index, the result alone does not tell these cases apart.
    for (size_t i = 0; name && i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return 0;
}

const char* enumName(const std::vector<std::string>& names, int value, const char* what) {
    // Vendor and agent names share this buffer, so a returned pointer holds its text only until
    // the next call of either; copy it to keep it.
    static std::string text;
    if (value < 0 || static_cast<size_t>(value) >= names.size()) {
        text = std::string("Error: ") + what + " enum [" + std::to_string(value) + "] out of range [ 0 to " +
               std::to_string(names.size()) + " ].";
        return text.c_str();
    }
    text = names[static_cast<size_t>(value)];
    return text.c_str();
}

}  // namespace

extern "C" {

int initTopoQZwDbFields(TopoHandle) {
    // Recorded before the scripted result is returned, so a call that is made to fail still shows
    // in the list.
    record("initTopoQZwDbFields");
    return neighbours().initResult;
}

int updateTopoQZwDbFields(TopoHandle, TopoInfo ti) {
    record("updateTopoQZwDbFields " + idText(ti->topo_obj.obj_id));
    // The topology, network, segment and node updates all return this one value, so a script fails
    // or passes them together.
    return neighbours().mirrorResult;
}

int updateNetQZwDbFields(TopoHandle, Network net) {
    record("updateNetQZwDbFields " + idText(net->net_obj.obj_id));
    return neighbours().mirrorResult;
}

int updateSegQZwDbFields(TopoHandle, Segment seg) {
    record("updateSegQZwDbFields " + idText(seg->seg_obj.obj_id));
    return neighbours().mirrorResult;
}

int updateNodeQZwDbFields(TopoHandle, NodeInfo node) {
    record("updateNodeQZwDbFields " + idText(node->node_obj.obj_id));
    return neighbours().mirrorResult;
}

TopoObjectId allocIfObjectId(TopoHandle, IfInfo ifp, int adminDown) {
    std::string label = interfaceLabel(ifp);
    std::string name = ifp->if_node && ifp->if_node->node_obj.obj_name
                           ? std::string(ifp->if_node->node_obj.obj_name) + ":" + label
                           : "Interface:" + label;
    // The list shows the name as asked for, without any "#" suffix added later. " AD" appears only
    // here and plays no part in the id.
    record("allocIfObjectId " + name + (adminDown ? " AD" : ""));
    return objectId(name, true);
}

TopoObjectId allocNodeObjectId(TopoHandle, NodeInfo node) {
    std::string name = node->node_obj.obj_name ? node->node_obj.obj_name : "";
    record("allocNodeObjectId " + name);
    // The prefix keeps kinds apart: a node and a network both called "x" get different ids, while
    // asking twice for node "x" gives the same one.
    return objectId("node " + name, false);
}

TopoObjectId allocNetObjectId(TopoHandle, Network net) {
    std::string name = net->net_obj.obj_name ? net->net_obj.obj_name : "";
    record("allocNetObjectId " + name);
    return objectId("net " + name, false);
}

TopoObjectId allocSegObjectId(TopoHandle, Segment seg) {
    std::string name = seg->seg_obj.obj_name ? seg->seg_obj.obj_name : "";
    record("allocSegObjectId " + name);
    return objectId("seg " + name, false);
}

TopoObjectId allocTopoObjectId(TopoHandle, TopoInfo) {
    record("allocTopoObjectId");
    return objectId("IP Internet", false);
}

int sendNetEvents(TopoHandle, Network net) {
    record("sendNetEvents " + idText(net->net_obj.obj_id));
    return 0;
}

int sendSegEvents(TopoHandle, Segment seg) {
    record("sendSegEvents " + idText(seg->seg_obj.obj_id));
    return 0;
}

int sendNodeEvents(TopoHandle, NodeInfo node) {
    record("sendNodeEvents " + idText(node->node_obj.obj_id));
    return 0;
}

int vendorEnumValue(void*, const char* name) { return enumValue(neighbours().vendors, name); }
int snmpAgentEnumValue(void*, const char* name) { return enumValue(neighbours().agents, name); }
const char* vendorEnumName(void*, int value) { return enumName(neighbours().vendors, value, "vendor"); }
const char* snmpAgentEnumName(void*, int value) { return enumName(neighbours().agents, value, "SNMP Agent"); }

}  // extern "C"
