// The symbol type of a topology record: a table's answer first, then the
// built-in rules of its kind (catalogue texts of the map library, set 1).
#include "qzwcat.h"
#include "topo_symtypes.h"

namespace {

const char* cat(int number, const char* text) {
    return _qzwstringMsg(1, number, text);
}

// Zero means the record carries no type number, so the table is not consulted.
const char* byTypeNumber(const obj_struct& o) {
    return o.obj_xkqtype != 0 ? typeNumberSymbol(o.obj_xkqtype) : nullptr;
}

}  // namespace

const char* topoSymbolType(TopoInfo) {
    return cat(80, "Network:Internet");
}

const char* netSymbolType(Network net) {
    if (net == nullptr) return nullptr;
    const obj_struct& o = net->net_obj;
    const char* t = byTypeNumber(o);
    // Both no entry and an entry without a network symbol leave t null, and the address rule below
    // decides. A default entry that has a network symbol answers for unlisted types before that
    // rule is reached.
    if (t == nullptr && ifTypeNetSymbol(static_cast<int>(o.obj_extra[0]), &t) == 0) t = nullptr;
    if (t != nullptr) return t;
    return o.obj_addr != 0 ? cat(83, "Network:IP Network") : cat(78, "Network:Generic");
}

const char* segSymbolType(Segment seg) {
    if (seg == nullptr) return nullptr;
    const obj_struct& o = seg->seg_obj;
    const char* t = byTypeNumber(o);
    if (t == nullptr && ifTypeSegSymbol(static_cast<int>(o.obj_extra[0]), &t) == 0) t = nullptr;
    if (t != nullptr) return t;
    // Reached when the table gave no segment symbol, for instance because its file could not be
    // opened. Flags 0x35 mask to 0x30 and give the token ring; 0x10 and the values without a case
    // give the bus.
    switch (o.obj_flags & 0x70) {
        case 0x20: return cat(85, "Network:Star");
        case 0x30: return cat(86, "Network:Token Ring");
        case 0x40: return cat(87, "Network:FDDI Ring");
        case 0x50: return cat(88, "Network:Serial");
        default: return cat(84, "Network:Bus");
    }
}

const char* nodeSymbolType(NodeInfo node) {
    if (node == nullptr) return nullptr;
    const obj_struct& o = node->node_obj;
    const char* t = byTypeNumber(o);
    if (t == nullptr) {
        int len = static_cast<int>(node->node_sysobjid_len);
        // Caps how many subids the lookup is told to read, whatever length the record claims.
        if (len > TOPO_MAX_OID) len = TOPO_MAX_OID;
        t = lookupOidToSym(node->node_sysobjid, len);
    }
    if (t != nullptr) return t;
    // The order decides when several bits are set: flags 0x90 give the bridge, as 0x80 is tested
    // before 0x10, and 0x60 gives the gateway.
    if (o.obj_flags & 0x20) return cat(22, "Connector:Gateway");
    if (o.obj_flags & 0x40) return cat(25, "Connector:Multi-port");
    if (o.obj_flags & 0x80) return cat(20, "Connector:Bridge");
    if (o.obj_flags & 0x10) return cat(24, "Connector:Repeater");
    return cat(13, "Computer:Generic");
}

const char* ifSymbolType(IfInfo iface) {
    if (iface == nullptr) return nullptr;
    const obj_struct& o = iface->if_obj;
    const char* t = byTypeNumber(o);
    // The interface's own if_iftype is the key here, where networks and segments use obj_extra[0].
    if (t == nullptr && ifTypeIfSymbol(static_cast<int>(iface->if_iftype), &t) == 0) t = nullptr;
    if (t != nullptr) return t;
    return o.obj_addr != 0 ? cat(27, "Cards:IP") : cat(26, "Cards:Generic");
}

// The casts check nothing, so obj_ttype must match the structure the record really is. An unknown
// kind gives null.
const char* objSymbolType(Obj record) {
    if (record == nullptr) return nullptr;
    switch (record->obj_ttype) {
        case TOPO_TOPINFO: return topoSymbolType(reinterpret_cast<TopoInfo>(record));
        case TOPO_NETWORK: return netSymbolType(reinterpret_cast<Network>(record));
        case TOPO_SEGMENT: return segSymbolType(reinterpret_cast<Segment>(record));
        case TOPO_NODE: return nodeSymbolType(reinterpret_cast<NodeInfo>(record));
        case TOPO_IF: return ifSymbolType(reinterpret_cast<IfInfo>(record));
        default: return nullptr;
    }
}
