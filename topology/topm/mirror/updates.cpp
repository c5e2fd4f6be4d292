// Mirroring networks, segments and the topology summary: the changed values
// of a stored record are written into its object in one call.
#include <arpa/inet.h>
#include <netinet/in.h>

#include "topm_mirror.h"
#include "topo_log.h"

namespace {

struct Text16 {
    explicit Text16(ipAddr_t addr) {
        in_addr a;
        a.s_addr = addr;
        if (!inet_ntop(AF_INET, &a, text, sizeof text)) text[0] = '\0';
    }
    char text[16];
};

// Removal: 1 when the record's object was retired or is gone already, so
// nothing is written.
bool removed(TopoHandle th, Obj o, TopoDbField* table, int n) {
    bool isRemoved = o->obj_flags & TOPO_REMOVED;
    // Two ways lead to retiring the object: a deletion reported while the record is not yet marked
    // removed, or a flags change after which the removed bit is set. A flags change that leaves
    // the bit clear is an ordinary update and falls through to false.
    if (((o->obj_mflags & TOPO_CHG_DELETED) && !isRemoved) || ((o->obj_mflags & TOPO_CHG_FLAGS) && isRemoved)) {
        removeQZwDbObject(th, o, table, n);
        return true;
    }
    // Reached when nothing is to be retired now. A record still marked removed, with no new flags
    // change, gives true here, so the caller writes no fields and does not retire the object a
    // second time.
    return (o->obj_mflags & TOPO_CHG_DELETED) || isRemoved;
}

}  // namespace

// Collects the changed fields in netBindList and sends them in one batch, then sends the address
// fields in a second one. Gives 0 for a removed record, and -1 as soon as a field cannot be added
// or the first batch fails.
int updateNetQZwDbFields(TopoHandle th, Network net) {
    dblogPrint(th, DBLOG_DEBUG, "updateNetQZwDbFields called");
    Obj o = &net->net_obj;
    if (removed(th, o, netFieldTable, TOPO_NET_FIELDS)) return 0;
    const flag_t m = o->obj_mflags;
    // For a new record most fields are written whatever their own change bit says, since its
    // object has no values from an earlier update.
    const bool isNew = m & TOPO_CHG_NEW;
    QZwFieldBindList* l = netBindList;
    const int cap = TOPO_NET_FIELDS;
    const TopoDbField* f = netFieldTable;
    Text16 mask(net->net_mask), addr(o->obj_addr);
    // The list outlives this call, so it is reset before the first field goes in; otherwise fields
    // of the previously written network could be sent to this object.
    resetFieldBindList(l);
    if (isNew && addBoolField(l, cap, f[NETF_ISNETWORK].id, 1) < 0) return -1;
    // A new network's object was made under its name.
    if (!isNew && (m & TOPO_CHG_NAME)) {
        dblogPrint(th, DBLOG_DEBUG, "Set net name = %s", o->obj_name ? o->obj_name : "");
        if (addStringField(l, cap, f[NETF_NAME].id, o->obj_name) < 0) return -1;
    }
    if (isNew || (m & TOPO_CHG_NET_MASK)) {
        dblogPrint(th, DBLOG_DEBUG, "Set net mask = %s", mask.text);
        if (addStringField(l, cap, f[NETF_MASK].id, mask.text) < 0) return -1;
    }
    if (isNew || (m & TOPO_CHG_STATUS)) {
        dblogPrint(th, DBLOG_DEBUG, "Set net status = %d", static_cast<int>(o->obj_status));
        if (addEnumField(l, cap, f[NETF_STATUS].id, static_cast<int>(o->obj_status)) < 0) return -1;
    }
    if (isNew || (m & TOPO_CHG_NET_DEFSEGID)) {
        dblogPrint(th, DBLOG_DEBUG, "Set net default seg id = %d", static_cast<int>(net->net_defsegid));
        if (addIntField(l, cap, f[NETF_DEFSEGID].id, static_cast<int>(net->net_defsegid)) < 0) return -1;
    }
    // Both counts share one change bit, so a change in either rewrites the two together.
    if (isNew || (m & TOPO_CHG_NET_COUNTS)) {
        dblogPrint(th, DBLOG_DEBUG, "Set net seg count = %d, host count = %d", static_cast<int>(net->net_segcnt),
                   static_cast<int>(net->net_ifcnt));
        if (addIntField(l, cap, f[NETF_IFCOUNT].id, static_cast<int>(net->net_ifcnt)) < 0 ||
            addIntField(l, cap, f[NETF_SEGCOUNT].id, static_cast<int>(net->net_segcnt)) < 0)
            return -1;
    }
    // Being new is not enough here: this field goes out when its own change bit is set, with 1 or
    // 0 after the current flag, so the mark can also be taken back.
    if ((m & TOPO_CHG_NET_UNREACHABLE) &&
        addBoolField(l, cap, f[NETF_ISUNREACHABLE].id, (o->obj_flags & TOPO_UNREACHABLE_NETWORK) != 0) < 0)
        return -1;
    if (setFieldBindList(th, o->obj_id, l) < 0) return -1;

    // A zero address is not written, not even for a new network. The list is reset first so that
    // the fields already sent are not sent again.
    if (o->obj_addr != 0 && (isNew || (m & TOPO_CHG_ADDR))) {
        resetFieldBindList(l);
        dblogPrint(th, DBLOG_DEBUG, "Set net address = %s", addr.text);
        if (addBoolField(l, cap, f[NETF_ISIP].id, 1) < 0 || addStringField(l, cap, f[NETF_NETADDR].id, addr.text) < 0)
            return -1;
        // A host network's address is its host's: only real networks claim it.
        if (net->net_mask != 0xFFFFFFFFu && addStringField(l, cap, f[NETF_IPADDR].id, addr.text) < 0) return -1;
        setFieldBindList(th, o->obj_id, l);
    }
    return 0;
}

// Works as updateNetQZwDbFields does, but with segBindList and a single batch, whose failure gives
// -1.
int updateSegQZwDbFields(TopoHandle th, Segment seg) {
    dblogPrint(th, DBLOG_DEBUG, "updateSegQZwDbFields called");
    Obj o = &seg->seg_obj;
    if (removed(th, o, segFieldTable, TOPO_SEG_FIELDS)) return 0;
    const flag_t m = o->obj_mflags;
    const bool isNew = m & TOPO_CHG_NEW;
    QZwFieldBindList* l = segBindList;
    const int cap = TOPO_SEG_FIELDS;
    const TopoDbField* f = segFieldTable;
    resetFieldBindList(l);
    if (isNew && addBoolField(l, cap, f[SEGF_ISSEGMENT].id, 1) < 0) return -1;
    if (isNew || (m & TOPO_CHG_FLAGS)) {
        dblogPrint(th, DBLOG_DEBUG, "Set seg type");
        // The kind is a number inside the flag word, so it is masked out and compared whole. All
        // five fields are written each time: when a bus becomes a star, SEGF_ISSTAR gets 1 and
        // SEGF_ISBUS gets 0, so the old kind does not linger. A kind outside these five writes
        // five zeros.
        flag_t kind = o->obj_flags & TOPO_SEGKIND_MASK;
        if (addBoolField(l, cap, f[SEGF_ISSTAR].id, kind == TOPO_STAR_SEG) < 0 ||
            addBoolField(l, cap, f[SEGF_ISTOKENRING].id, kind == TOPO_TOKEN_RING) < 0 ||
            addBoolField(l, cap, f[SEGF_ISFDDI].id, kind == TOPO_FDDI_RING) < 0 ||
            addBoolField(l, cap, f[SEGF_ISSERIAL].id, kind == TOPO_SERIAL_SEG) < 0 ||
            addBoolField(l, cap, f[SEGF_ISBUS].id, kind == TOPO_BUS_SEG) < 0)
            return -1;
    }
    if (isNew || (m & TOPO_CHG_STATUS)) {
        dblogPrint(th, DBLOG_DEBUG, "Set seg status = %d", static_cast<int>(o->obj_status));
        if (addEnumField(l, cap, f[SEGF_STATUS].id, static_cast<int>(o->obj_status)) < 0) return -1;
    }
    if (isNew || (m & TOPO_CHG_SEG_IFCNT)) {
        dblogPrint(th, DBLOG_DEBUG, "Set seg node count = %d", static_cast<int>(seg->seg_ifcnt));
        if (addIntField(l, cap, f[SEGF_IFCOUNT].id, static_cast<int>(seg->seg_ifcnt)) < 0) return -1;
    }
    if (isNew || (m & TOPO_CHG_SEG_NETID)) {
        dblogPrint(th, DBLOG_DEBUG, "Set seg net id = %d", static_cast<int>(seg->seg_netid));
        if (addIntField(l, cap, f[SEGF_NETID].id, static_cast<int>(seg->seg_netid)) < 0) return -1;
    }
    return setFieldBindList(th, o->obj_id, l) < 0 ? -1 : 0;
}

// Same pattern for the summary record, with topoBindList and one batch.
int updateTopoQZwDbFields(TopoHandle th, TopoInfo ti) {
    dblogPrint(th, DBLOG_DEBUG, "updateTopoQZwDbFields called");
    Obj o = &ti->topo_obj;
    if (removed(th, o, topoFieldTable, TOPO_TOPO_FIELDS)) return 0;
    const flag_t m = o->obj_mflags;
    const bool isNew = m & TOPO_CHG_NEW;
    QZwFieldBindList* l = topoBindList;
    const int cap = TOPO_TOPO_FIELDS;
    const TopoDbField* f = topoFieldTable;
    resetFieldBindList(l);
    if ((isNew || (m & 0x40000)) &&
        (addBoolField(l, cap, f[TOPF_ISINTERNET].id, 1) < 0 || addBoolField(l, cap, f[TOPF_ISIP].id, 1) < 0))
        return -1;
    // One change bit stands for all five totals, so a new node count also rewrites the other four.
    if (isNew || (m & TOPO_CHG_TOPO_COUNTS)) {
        if (addIntField(l, cap, f[TOPF_IFCOUNT].id, static_cast<int>(ti->topo_ifcnt)) < 0 ||
            addIntField(l, cap, f[TOPF_NODECOUNT].id, static_cast<int>(ti->topo_nodecnt)) < 0 ||
            addIntField(l, cap, f[TOPF_SEGCOUNT].id, static_cast<int>(ti->topo_segcnt)) < 0 ||
            addIntField(l, cap, f[TOPF_NETCOUNT].id, static_cast<int>(ti->topo_netcnt)) < 0 ||
            addIntField(l, cap, f[TOPF_GWCOUNT].id, static_cast<int>(ti->topo_gwcnt)) < 0)
            return -1;
    }
    return setFieldBindList(th, o->obj_id, l) < 0 ? -1 : 0;
}
