// Mirroring nodes: the node's fields, every interface of it, and the
// interface summary ("isIP", "TopM Interface Count", "TopM Interface List"),
// or the node and its interfaces retired when the node was removed. A new
// node whose host name names a box of the graph topology is merged with it.
#include <cstdlib>
#include <string>

#include "Fields.h"
#include "TableRow.h"
#include "topm_mirror.h"
#include "topo_format.h"
#include "topo_log.h"
#include "vadoprotocol.h"

namespace {

// These numbers are indexes into nodeFieldTable, so a change in the table's order has to be
// matched here. Number 3 has no name in this list.
enum {
    NF_SELNAME = 0, NF_HOSTNAME = 1, NF_IPADDR = 2, NF_STATUS = 4, NF_ISIPROUTER = 5, NF_VENDOR = 6, NF_ISNODE = 7,
    NF_ISCONNECTOR = 8, NF_ISROUTER = 9, NF_ISBRIDGE = 10, NF_ISHUB = 11, NF_ISIP = 12, NF_ISSNMP = 13,
    NF_SYSDESCR = 14, NF_SYSLOCATION = 15, NF_SYSCONTACT = 16, NF_SYSOBJID = 17, NF_AGENT = 18, NF_ISQARM = 19,
    NF_ISDORBEN = 20, NF_ISVELT = 21, NF_IFCOUNT = 22, NF_IFLIST = 23, NF_ISMANAGER = 24, NF_MANAGERTYPE = 25,
    NF_ISPLOV = 26, NF_ISVELTTARN = 27, NF_URL = 28, NF_ISHTTP = 29, NF_ISHTTPMANAGED = 30, NF_HASSERIAL = 31,
    NF_SNMPADDR = 32, NF_ISMPLS = 33, NF_ISKVYR = 34, NF_ZVQSYSTEM = 35, NF_ZVQCLUSTREL = 36, NF_ZVQPROC = 37
};
enum : flag_t { F2_HTTP = 0x1, F2_SERIAL = 0x2, F2_MPLS = 0x20, F2_KVYR = 0x80 };
enum : flag_t { NODE_MANAGER = 0x1000, NODE_QARM = 0x2000 };

// The formatter's text lives in storage it shares: copied at once.
std::string dotted(ipAddr_t a) {
    // A null result becomes an empty string, so callers always hold a valid text to log and to
    // bind.
    const char* t = formatIpAddress(a);
    return t != nullptr ? t : "";
}

// The box protocol's name field of the node's object, set to its host name.
void nameUnderBoxProtocol(QZwObjectId obj, const char* host) {
    Protocol* box = TableRow::correlationBoxProtocol;
    // Without a box protocol or without a host name there is nothing to set, so callers need no
    // check of their own.
    if (box == nullptr || host == nullptr) return;
    Fields::oSetStringFieldI(obj, host, Fields::null_index, box->ProtocolFieldName(), Fields::Selection_Name_index);
}

}  // namespace

// Passes each interface of the node to updateIfQZwDbFields and returns -1 at the first failure.
// With removing set it marks the interfaces like their node and stops there. Otherwise it also
// queues the summary on nodeBindList without writing it, so the caller must have reset that list
// beforehand and must write it afterwards, as mirrorNode does.
int updateNodeIfFields(TopoHandle th, NodeInfo node, int removing) {
    Obj n = &node->node_obj;
    resetListFieldValue(nodeIfListValue);
    int anyAddress = 0, wrote = 0, listed = 0;
    bool overflowLogged = false;
    char scratch[kIfLineSize];
    // The whole chain, to its end, as the engine walks it.
    for (IfInfo ifp = node->node_ifs; ifp != nullptr;) {
        // The link is read before any work on the interface, so the walk does not depend on the
        // record after its update.
        IfInfo next = ifp->if_next;
        Obj o = &ifp->if_obj;
        if (removing) {
            // The interface inherits the way its node went. Deletion is passed on as a deletion,
            // while a node merely flagged as removed hands down the flag together with the change
            // bit that reports it. An interface already flagged is not marked a second time.
            if (n->obj_mflags & TOPO_CHG_DELETED) {
                o->obj_mflags |= TOPO_CHG_DELETED;
            } else if ((n->obj_flags & TOPO_REMOVED) && !(o->obj_flags & TOPO_REMOVED)) {
                o->obj_flags |= TOPO_REMOVED;
                o->obj_mflags |= TOPO_CHG_FLAGS;
            }
        }
        // The hardware address is tried first, and the IP address is the fallback when that
        // correlation returns 0.
        if (correlateByPhysAddress(ifp) == 0) correlateByIpAddress(ifp);
        bool room = listed < kIfListLines;
        // The interface's text goes straight into the next free slot of the list. Once the list is
        // full the update still needs a buffer to write into, which is what scratch is for.
        char* line = room ? nodeIfListValue->list[listed].un.string_val : scratch;
        if (updateIfQZwDbFields(th, ifp, line, &wrote) < 0) return -1;
        // Interfaces that are removed or being deleted get their update above but count neither
        // for isIP nor for the list.
        if (!removing && !(o->obj_flags & TOPO_REMOVED) && !(o->obj_mflags & TOPO_CHG_DELETED)) {
            if (o->obj_addr != 0) anyAddress = 1;
            // An interface with neither an IP nor a hardware address stays unlisted. Its text
            // already sits in the slot, but listed is not raised, so the next interface overwrites
            // it: after one listed interface, a bare one uses slot 1 and the one after it uses
            // slot 1 again.
            if (o->obj_addr != 0 || ifp->if_physaddr_len != 0) {
                // The list holds 2000 lines; a node with more keeps its
                // first 2000 listed and is stored all the same.
                if (room) {
                    nodeIfListValue->count = ++listed;
                } else if (!overflowLogged) {
                    // Reported once per call, however many interfaces are left over.
                    dblogPrint(th, DBLOG_ERROR, "Error: too many values for ListFieldValue");
                    overflowLogged = true;
                }
            }
        }
        ifp = next;
    }
    // On removal the node's own object is handled by mirrorNode, so no summary is queued.
    if (removing) return 0;
    QZwFieldBindList* l = nodeBindList;
    const TopoDbField* f = nodeFieldTable;
    const int cap = TOPO_NODE_FIELDS;
    // The count is the number of listed lines and not the length of the chain, so it agrees with
    // the list and stops at the list's capacity.
    if (addBoolField(l, cap, f[NF_ISIP].id, anyAddress) < 0 || addIntField(l, cap, f[NF_IFCOUNT].id, listed) < 0)
        return -1;
    // The list is queued only if at least one interface update reported through wrote that it had
    // written, whereas the two values above are queued on every such call.
    if (wrote && addListField(l, cap, f[NF_IFLIST].id, qzwStringField, nodeIfListValue) < 0) return -1;
    return 0;
}

namespace {

// Brings one node's object in line with its record, driven by the change bits in obj_mflags and
// obj_mflags2. A removal is handled first and returns. Otherwise values are gathered in
// nodeBindList and written by one setFieldBindList at the end, apart from the protocol fields and
// the IP address, which are changed directly.
int mirrorNode(TopoHandle th, NodeInfo node) {
    Obj o = &node->node_obj;
    const flag_t m = o->obj_mflags;
    const bool isRemoved = o->obj_flags & TOPO_REMOVED;
    TopoDbField* f = nodeFieldTable;
    Protocol* box = TableRow::correlationBoxProtocol;
    // Two events retire a node: a deletion of one not yet flagged as removed, and a flags change
    // that leaves it flagged. When a node flagged earlier is finally deleted, its object has been
    // dealt with already, and the later test returns 0 without touching it.
    if (((m & TOPO_CHG_DELETED) && !isRemoved) || ((m & TOPO_CHG_FLAGS) && isRemoved)) {
        if (updateNodeIfFields(th, node, 1) < 0) return -1;
        if (Fields::oGetBoolField(o->obj_id, Fields::XXMAP_isIP_index)) {
            // The table's unset mark tells removeQZwDbObject which fields to clear. An object that
            // is still IP keeps that field, so the mark is lifted for this one call.
            f[NF_ISIP].unset = 0;
        } else if (box != nullptr) {
            // An object that is not IP loses its box protocol name and its entry in the protocol
            // list.
            Fields::oUnsetField(o->obj_id, box->ProtocolFieldName());
            Fields::RemoveValFromList(o->obj_id, static_cast<const char*>(*box), Fields::Protocol_List_index,
                                      Fields::null_index);
        }
        removeQZwDbObject(th, o, f, TOPO_NODE_FIELDS);
        // The table is shared by all nodes, so the mark is put back before the next removal reads
        // it.
        f[NF_ISIP].unset = 1;
        return 0;
    }
    if ((m & TOPO_CHG_DELETED) || isRemoved) return 0;

    const bool fresh = m & TOPO_CHG_NEW;
    const flag_t m2 = o->obj_mflags2;
    const flag_t fl = o->obj_flags, f2 = node->node_flags2;
    QZwFieldBindList* l = nodeBindList;
    const int cap = TOPO_NODE_FIELDS;
    // Declared at function level because the pending list refers to its characters until
    // setFieldBindList has run.
    std::string snmpAddr = dotted(node->node_snmpaddr);
    // The pending list keeps these texts' pointers until it is written.
    std::string url, oidText;
    char* sel = nullptr;
    // Each error exit after this point goes through here, so the selection name is released on
    // failure too.
    auto fail = [&sel] {
        free(sel);
        return -1;
    };
    resetFieldBindList(l);
    if (fresh) {
        if (QZwDbUnsetFieldValue(o->obj_id, nodeIpAddressFieldId) != 0)
            dblogPrint(th, DBLOG_DEBUG, "Unset node IP Address failed: %s", QZwErrorMsg(QZwError()));
        if (addBoolField(l, cap, f[NF_ISNODE].id, 1) < 0) return fail();
        bool merged = false;
        if (box != nullptr && o->obj_name != nullptr) {
            // A box object already known under this host name absorbs the node. If there is none,
            // or the merge returns 0, the node's own object gets the protocol name and the list
            // entry instead.
            QZwObjectId boxObj = Fields::Find(*box, o->obj_name);
            merged = boxObj != 0 && mergeIntoProtocolObject(o->obj_id, boxObj, o->obj_id) != 0;
        }
        if (!merged && box != nullptr) {
            nameUnderBoxProtocol(o->obj_id, o->obj_name);
            Fields::AppendValToList(o->obj_id, static_cast<const char*>(*box), Fields::Protocol_List_index);
        }
    }
    // Unlike most blocks below, this one looks at the change bit alone and does not run merely
    // because the node is new.
    if (m & TOPO_CHG_NAME) {
        dblogPrint(th, DBLOG_DEBUG, "Set node name = %s", o->obj_name ? o->obj_name : "");
        if (addStringField(l, cap, f[NF_HOSTNAME].id, o->obj_name) < 0) return fail();
        nameUnderBoxProtocol(o->obj_id, o->obj_name);
        sel = getUniqueSelectionName(th, o->obj_name);
        dblogPrint(th, DBLOG_DEBUG, "Set node selection name = %s", sel ? sel : "");
        // Failing to get a unique name is not fatal: the selection name is left out and the host
        // name is still written.
        if (sel != nullptr && addStringField(l, cap, f[NF_SELNAME].id, sel) < 0) return fail();
    }
    if (fresh || (m & TOPO_CHG_STATUS)) {
        dblogPrint(th, DBLOG_DEBUG, "Set node status = %d", static_cast<int>(o->obj_status));
        if (addEnumField(l, cap, f[NF_STATUS].id, static_cast<int>(o->obj_status)) < 0) return fail();
    }
    if (fresh || (m & TOPO_CHG_FLAGS)) {
        struct Flag {
            int field;
            flag_t bit;
        } flags[] = {{NF_ISROUTER, TOPO_GATEWAY},   {NF_ISIPROUTER, TOPO_GATEWAY}, {NF_ISCONNECTOR, TOPO_CONNECTOR},
                     {NF_ISHUB, TOPO_STAR_HUB},     {NF_ISBRIDGE, TOPO_IS_BRIDGE}, {NF_ISQARM, NODE_QARM},
                     {NF_ISDORBEN, TOPO_IS_SYSMON}, {NF_ISVELT, TOPO_IS_ZEV},     {NF_ISPLOV, TOPO_IS_DAZ},
                     {NF_ISVELTTARN, TOPO_IS_SIATARN}, {NF_ISMANAGER, NODE_MANAGER}};
        // Every flag is written, the cleared ones as false, so a node that stops being a hub loses
        // the old true value. One gateway bit feeds both router fields.
        for (const Flag& b : flags)
            if (addBoolField(l, cap, f[b.field].id, (fl & b.bit) != 0) < 0) return fail();
        if ((fl & NODE_MANAGER) && addIntField(l, cap, f[NF_MANAGERTYPE].id, 2) < 0) return fail();
    }
    struct Text {
        bool given;
        const char* log;
        int field;
        const char* value;
    } texts[] = {
        {(fresh && node->node_sysdescr) || (m & TOPO_CHG_NODE_SYSDESCR), "Set node description = %s", NF_SYSDESCR,
         node->node_sysdescr},
        {(fresh && node->node_syslocation) || (m & TOPO_CHG_NODE_SYSLOCATION), "Set node location = %s",
         NF_SYSLOCATION, node->node_syslocation},
        {(fresh && node->node_syscontact) || (m & TOPO_CHG_NODE_SYSCONTACT), "Set node contact = %s", NF_SYSCONTACT,
         node->node_syscontact},
    };
    for (const Text& t : texts) {
        if (!t.given) continue;
        dblogPrint(th, DBLOG_DEBUG, t.log, t.value ? t.value : "");
        if (addStringField(l, cap, f[t.field].id, t.value ? t.value : "") < 0) return fail();
    }
    if ((fresh && node->node_sysobjid_len > 0) || (m & TOPO_CHG_NODE_SYSOBJID)) {
        const char* oid = formatOid(node->node_sysobjid, static_cast<int>(node->node_sysobjid_len));
        oidText = oid ? oid : "";
        dblogPrint(th, DBLOG_DEBUG, "Set node objid = %s", oidText.c_str());
        if (addStringField(l, cap, f[NF_SYSOBJID].id, oidText.c_str()) < 0) return fail();
    }
    if (fresh || (m & TOPO_CHG_NODE_SNMPADDR)) {
        dblogPrint(th, DBLOG_DEBUG, "Set node SNMP ipAddress = %s", snmpAddr.c_str());
        if (addStringField(l, cap, f[NF_SNMPADDR].id, snmpAddr.c_str()) < 0) return fail();
    }
    // A new node without the bit gets no value here, while a reported change writes true or false,
    // so clearing the bit reaches the database.
    if ((fresh && (f2 & F2_MPLS)) || (m & TOPO_CHG_NODE_MPLS)) {
        dblogPrint(th, DBLOG_DEBUG, "Set node isMPLS = %d", (f2 & F2_MPLS) != 0);
        if (addBoolField(l, cap, f[NF_ISMPLS].id, (f2 & F2_MPLS) != 0) < 0) return fail();
    }
    if (fresh || (m & TOPO_CHG_NODE_SNMPSTATE)) {
        dblogPrint(th, DBLOG_DEBUG, "Set node snmp_state = %d", static_cast<int>(node->node_snmpstate));
        if (addBoolField(l, cap, f[NF_ISSNMP].id, node->node_snmpstate != 0) < 0) return fail();
    }
    if (fresh || (m & 0x100000)) {
        if (addEnumField(l, cap, f[NF_VENDOR].id, node->node_vendor) < 0 ||
            addEnumField(l, cap, f[NF_AGENT].id, node->node_agent) < 0)
            return fail();
    }
    if (fresh && (f2 & F2_HTTP)) {
        // The text lives in url, outside this block, because the list still points to it when the
        // block ends.
        url = std::string("http://") + (o->obj_name ? o->obj_name : "");
        if (addBoolField(l, cap, f[NF_ISHTTP].id, 1) < 0 || addBoolField(l, cap, f[NF_ISHTTPMANAGED].id, 1) < 0 ||
            addStringField(l, cap, f[NF_URL].id, url.c_str()) < 0)
            return fail();
    }
    if ((m & TOPO_CHG_NODE_HAS_SERIAL) && addBoolField(l, cap, f[NF_HASSERIAL].id, (f2 & F2_SERIAL) != 0) < 0)
        return fail();
    if (((fresh && (f2 & F2_KVYR)) || (m2 & TOPO_CHG2_VESK)) &&
        addBoolField(l, cap, f[NF_ISKVYR].id, (f2 & F2_KVYR) != 0) < 0)
        return fail();
    struct Zvq {
        flag_t bit;
        int field;
        const char* value;
    } zvq[] = {{TOPO_CHG2_ZVQSYSTEMNAME, NF_ZVQSYSTEM, node->node_zvqsystemname},
               {TOPO_CHG2_ZVQCLUSTRELNAME, NF_ZVQCLUSTREL, node->node_zvqclustrelname},
               {TOPO_CHG2_ZVQPROCNAME, NF_ZVQPROC, node->node_zvqprocname}};
    // Same rule as for the descriptive texts, with the change bits taken from obj_mflags2: a null
    // value on a reported change is written as an empty string.
    for (const Zvq& z : zvq)
        if (((fresh && z.value) || (m2 & z.bit)) && addStringField(l, cap, f[z.field].id, z.value ? z.value : "") < 0)
            return fail();
    // This has to come after the reset of the bind list and before its write, since it appends the
    // interface summary to that same list.
    if ((fresh || (m & TOPO_CHG_NODE_IFLIST)) && updateNodeIfFields(th, node, 0) < 0) return fail();
    int rc = setFieldBindList(th, o->obj_id, l);
    // The selection name is released only now because the list pointed to it during the write.
    free(sel);
    return rc < 0 ? -1 : 0;
}

}  // namespace

int updateNodeQZwDbFields(TopoHandle th, NodeInfo node) {
    dblogPrint(th, DBLOG_DEBUG, "updateNodeQZwDbFields called ");
    // A node and its interfaces change the database together: one commit
    // instead of one per field written, and a failure leaves none of it
    // (the engine then takes the node out again).
    bool batch = QZwDbBeginBatch() == 0;
    int rc = mirrorNode(th, node);
    // The argument decides between commit and discard. A failed end matters only when mirrorNode
    // succeeded, since otherwise the result is -1 already.
    if (batch && QZwDbEndBatch(rc == 0) != 0 && rc == 0) {
        dblogPrint(th, DBLOG_ERROR, "Error: the node's fields could not be written: %s", QZwErrorMsg(QZwError()));
        rc = -1;
    }
    return rc;
}
