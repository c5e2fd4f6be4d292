// Mirroring interfaces: each interface correlated with the objects that the
// graph-topology protocols made for the same device (by physical address,
// else by IP address), then its fields written, its line of the node's
// interface list formatted, or its object retired.
#include <cstdio>
#include <cstring>
#include <string>

#include "Member.h"
#include "TableRow.h"
#include "topm_mirror.h"
#include "topo_format.h"
#include "topo_log.h"
#include "topo_util.h"
#include "vadoprotocol.h"

namespace {

enum { IP_VERTEX = 56, FIRST_VERTEX = 1, LAST_GENERIC_VERTEX = 35 };
// The change bits of the HSRP and ISDN-backup flags of an interface.
enum : flag_t { CHG_HSRP = 0x20000000u, CHG_ISDN_BACKUP = 0x40000000u };

// The formatter's text lives in storage it shares: copied at once.
std::string dotted(ipAddr_t a) {
    const char* t = formatIpAddress(a);
    return t != nullptr ? t : "";
}

// The physical address as upper-case hex digits, without "0x".
std::string hexDigits(IfInfo ifp) {
    std::string out;
    char two[3];
    for (uint32_t i = 0; i < ifp->if_physaddr_len && i < TOPO_MAX_LLA; ++i) {
        snprintf(two, sizeof two, "%02X", ifp->if_physaddr[i]);
        out += two;
    }
    return out;
}

bool isNew(Obj o) { return o->obj_mflags & TOPO_CHG_NEW; }
bool addrChanged(Obj o) { return isNew(o) || (o->obj_mflags & TOPO_CHG_ADDR); }

// The object that correlation found, merged into the interface's own:
// recorded on it when the merge took place.
void mergedOnto(QZwObjectId own, QZwObjectId merged) {
    if (merged == 0) return;
    Fields::oSetBoolFieldI(own, 1, Fields::XXMAP_Merged_By_IP_index);
    Fields::AppendValToList(own, static_cast<int>(merged), Fields::XXMAP_Merged_index);
}

// The object found as other for own: 0 for none, and for own itself when
// no protocol made it (it is the engine's object alone).
QZwObjectId usable(QZwObjectId own, QZwObjectId other) {
    if (other == 0) return 0;
    if (other == own && !Fields::oGetBoolField(own, Fields::isXXMAP_index)) return 0;
    return other;
}

// The object of another protocol that carries value in p's name field. The
// field need not name one object alone ("IP Address" does not): when the
// lookup gives the interface's own object, the others that carry the value
// are asked too, and one that a protocol made is taken.
QZwObjectId carrier(Protocol& p, const char* value, QZwObjectId own) {
    QZwObjectId found = Fields::Find(p, value);
    // Another object, or none at all: a look-up that finds nothing is the
    // database's own answer (the cache keeps only what was found).
    if (found != own) return found;
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>(value);
    QZwFieldBinding b{Fields::GetFid(p.ProtocolFieldName()), &v};
    if (b.field_id == 0) return found;
    QZwObjectIdList* l = QZwDbListObjectsByFieldValue(&b);
    for (int i = 0; l != nullptr && i < l->count; ++i)
        if (l->object_ids[i] != own && Fields::oGetBoolField(l->object_ids[i], Fields::isXXMAP_index)) {
            found = l->object_ids[i];
            break;
        }
    QZwDbFreeObjectIdList(l);
    return found;
}

void correlateWith(IfInfo ifp, QZwObjectId own, QZwObjectId other) {
    int nodeOfOther = Fields::oGetIntField(other, Fields::TopM_Node_ID_index);
    if (other != own) mergedOnto(own, TableRow::mergeObjects(own, other));
    if (ifp->if_nodeid != 0 && nodeOfOther > 0)
        mergeIntoProtocolObject(ifp->if_nodeid, static_cast<QZwObjectId>(nodeOfOther), own);
}

}  // namespace

int mergeIntoProtocolObject(QZwObjectId object, QZwObjectId other, QZwObjectId recordObject) {
    if (other == 0 || other == object) return 0;
    mergedOnto(recordObject, Member::mergeBoxes(object, other));
    return 1;
}

int correlateByIpAddress(IfInfo ifp) {
    Obj o = &ifp->if_obj;
    Protocol* ip = TableRow::correlationVertexProtocol;
    if (ip == nullptr || o->obj_addr == 0 || !addrChanged(o)) return 0;
    QZwObjectId own = o->obj_id;
    // The other object is looked for before the interface's own takes the
    // protocol: two objects that share a protocol are never merged.
    QZwObjectId other = usable(own, carrier(*ip, dotted(o->obj_addr).c_str(), own));
    if (other != 0 && other != own) correlateWith(ifp, own, other);
    TableRow::addProtocol(own, *ip, -1);
    if (other == 0) return 0;
    if (other == own) correlateWith(ifp, own, other);
    if (ifp->if_nodeid != 0) Fields::AppendValToList(own, IP_VERTEX, Fields::Protocol_Members_index);
    TableRow::addProtocol(own, *ip, ifp->if_iftype < 2 ? -1 : static_cast<int>(ifp->if_iftype));
    return 1;
}

int correlateByPhysAddress(IfInfo ifp) {
    Obj o = &ifp->if_obj;
    if (ifp->if_iftype == 0 || ifp->if_physaddr_len == 0) return 0;
    if (!isNew(o) && !(o->obj_mflags & (TOPO_CHG_IF_IFTYPE | TOPO_CHG_IF_LLA))) return 0;
    std::string hex = hexDigits(ifp);
    QZwObjectId own = o->obj_id;
    QZwObjectId other = 0;
    if (ifp->if_iftype == 1) {
        // Of the generic types, only an address that one protocol alone
        // knows tells which device it is.
        int found = 0;
        for (int v = FIRST_VERTEX; v <= LAST_GENERIC_VERTEX && found < 2; ++v) {
            Protocol p(v);
            if (QZwObjectId id = carrier(p, hex.c_str(), own)) {
                other = id;
                ++found;
            }
        }
        if (found != 1) return 0;
    } else {
        Protocol p(static_cast<int>(ifp->if_iftype));
        other = carrier(p, hex.c_str(), own);
        if (other == 0) {
            Protocol generic(FIRST_VERTEX);
            other = carrier(generic, hex.c_str(), own);
        }
    }
    other = usable(own, other);
    if (other == 0) return 0;
    correlateWith(ifp, own, other);
    Fields::AppendValToList(own, static_cast<int>(ifp->if_iftype), Fields::Protocol_Members_index);
    if (correlateByIpAddress(ifp) == 0 && TableRow::correlationVertexProtocol != nullptr) {
        TableRow::addProtocol(own, *TableRow::correlationVertexProtocol, static_cast<int>(ifp->if_iftype));
        Fields::AppendValToList(own, IP_VERTEX, Fields::Protocol_Members_index);
    }
    return 1;
}

int updateIfQZwDbFields(TopoHandle th, IfInfo ifp, char* line, int* wrote) {
    dblogPrint(th, DBLOG_DEBUG, "updateIfQZwDbFields called");
    Obj o = &ifp->if_obj;
    const flag_t m = o->obj_mflags;
    const bool isRemoved = o->obj_flags & TOPO_REMOVED;
    TopoDbField* f = ifFieldTable;
    if (((m & TOPO_CHG_DELETED) && !isRemoved) || ((m & TOPO_CHG_FLAGS) && isRemoved)) {
        if (wrote) *wrote = 1;
        QZwObjectId obj = o->obj_id;
        if (ifp->if_iftype > 1) {
            const char* name = Protocol::protocolToString(static_cast<vertexProtocol7603Type>(ifp->if_iftype));
            if (name == nullptr || Fields::IsInList(obj, name, Fields::Protocol_List_index) < 0)
                Fields::RemoveValFromList(obj, static_cast<int>(ifp->if_iftype), Fields::Protocol_Members_index);
        }
        if (Fields::oGetBoolField(obj, Fields::XXMAP_isIP_index)) {
            f[IFF_IPADDR].unset = f[IFF_STATUS].unset = f[IFF_ISIP].unset = 0;
        } else if (TableRow::correlationVertexProtocol != nullptr) {
            TableRow::removeProtocol(obj, *TableRow::correlationVertexProtocol);
            Fields::RemoveValFromList(obj, IP_VERTEX, Fields::Protocol_Members_index);
            if (TableRow::providesProtocol(obj, *TableRow::correlationVertexProtocol)) f[IFF_IPADDR].unset = 0;
        }
        if (Fields::GetListLength(obj, Fields::Protocol_Members_index) > 0) f[IFF_NODEID].unset = 0;
        removeQZwDbObject(th, o, f, TOPO_IF_FIELDS);
        f[IFF_IPADDR].unset = f[IFF_STATUS].unset = f[IFF_ISIP].unset = f[IFF_NODEID].unset = 1;
        return 0;
    }
    if ((m & TOPO_CHG_DELETED) || isRemoved) return 0;

    const bool fresh = isNew(o);
    QZwFieldBindList* l = ifBindList;
    const int cap = TOPO_IF_FIELDS;
    std::string addr = o->obj_addr != 0 ? dotted(o->obj_addr) : "";
    if (!addr.empty() && (o->obj_flags & TOPO_ADMIN_DOWN)) addr += "AD";
    std::string mask = ifp->if_mask != 0 ? dotted(ifp->if_mask) : "";
    std::string phys = ifp->if_physaddr_len != 0 ? "0x" + hexDigits(ifp) : "";
    auto mark = [wrote] {
        if (wrote) *wrote = 1;
    };
    resetFieldBindList(l);
    if (fresh) {
        if (addBoolField(l, cap, f[IFF_ISINTERFACE].id, 1) < 0) return -1;
        mark();
    }
    if (o->obj_addr != 0 && (fresh || (m & TOPO_CHG_ADDR))) {
        if (addBoolField(l, cap, f[IFF_ISIP].id, 1) < 0) return -1;
        mark();
    }
    if (ifp->if_mask != 0 && (fresh || (m & TOPO_CHG_IF_MASK))) {
        dblogPrint(th, DBLOG_DEBUG, "Set if mask string = %s", mask.c_str());
        if (addStringField(l, cap, f[IFF_MASK].id, mask.c_str()) < 0) return -1;
        mark();
    }
    if (fresh || (m & TOPO_CHG_STATUS)) {
        dblogPrint(th, DBLOG_DEBUG, "Set if status to = %d", static_cast<int>(o->obj_status));
        if (addEnumField(l, cap, f[IFF_STATUS].id, static_cast<int>(o->obj_status)) < 0) return -1;
        mark();
    }
    if (fresh || (m & TOPO_CHG_IF_IFTYPE)) {
        dblogPrint(th, DBLOG_DEBUG, "Set if type to = %d", static_cast<int>(ifp->if_iftype));
        if (addEnumField(l, cap, f[IFF_IFTYPE].id, static_cast<int>(ifp->if_iftype)) < 0) return -1;
        mark();
    }
    if (!phys.empty() && (fresh || (m & TOPO_CHG_IF_LLA))) {
        dblogPrint(th, DBLOG_DEBUG, "Set if physical address to = %s", phys.c_str());
        if (addStringField(l, cap, f[IFF_PHYSADDR].id, phys.c_str()) < 0) return -1;
        mark();
    }
    if (o->obj_name != nullptr && (fresh || (m & TOPO_CHG_NAME))) {
        dblogPrint(th, DBLOG_DEBUG, "Set if description to = %s", o->obj_name);
        if (addStringField(l, cap, f[IFF_IFDESCR].id, o->obj_name) < 0) return -1;
        mark();
    }
    if (fresh || (m & TOPO_CHG_IF_SEGID)) {
        dblogPrint(th, DBLOG_DEBUG, "Set if seg id = %d", static_cast<int>(ifp->if_segid));
        if (addIntField(l, cap, f[IFF_SEGID].id, static_cast<int>(ifp->if_segid)) < 0) return -1;
    }
    if (fresh || (m & TOPO_CHG_IF_NETID)) {
        dblogPrint(th, DBLOG_DEBUG, "Set if net id = %d", static_cast<int>(ifp->if_netid));
        if (addIntField(l, cap, f[IFF_NETID].id, static_cast<int>(ifp->if_netid)) < 0) return -1;
    }
    if (fresh || (m & TOPO_CHG_IF_NODEID)) {
        dblogPrint(th, DBLOG_DEBUG, "Set if node id = %d", static_cast<int>(ifp->if_nodeid));
        if (addIntField(l, cap, f[IFF_NODEID].id, static_cast<int>(ifp->if_nodeid)) < 0) return -1;
    }
    if (fresh || (m & TOPO_CHG_EXTRA)) {
        dblogPrint(th, DBLOG_DEBUG, "Set SNMP ifSpeed = %d", static_cast<int>(o->obj_extra[0]));
        if (addIntField(l, cap, f[IFF_IFSPEED].id, static_cast<int>(o->obj_extra[0])) < 0) return -1;
    }
    if ((fresh && ifp->if_alias != nullptr) || (m & TOPO_CHG_IF_ALIAS)) {
        dblogPrint(th, DBLOG_DEBUG, "Set SNMP ifAlias = %s", ifp->if_alias ? ifp->if_alias : "");
        if (addStringField(l, cap, f[IFF_IFALIAS].id, ifp->if_alias ? ifp->if_alias : "") < 0) return -1;
    }
    const int isdn = (ifp->if_boolfields & TOPO_IFB_ISDN_BACKUP) != 0;
    if ((fresh && isdn) || (m & CHG_ISDN_BACKUP)) {
        dblogPrint(th, DBLOG_DEBUG, "Set isISDNBackup = %d", isdn);
        if (addBoolField(l, cap, f[IFF_ISISDNBACKUP].id, isdn) < 0) return -1;
    }
    char* sel = nullptr;
    if (fresh || ((m & (TOPO_CHG_ADDR | TOPO_CHG_NAME)) && o->obj_addr != 0)) {
        sel = ifSelectionName(th, ifp);
        dblogPrint(th, DBLOG_DEBUG, "Set if selection name to = %s", sel ? sel : "");
        if (sel != nullptr && addStringField(l, cap, f[IFF_SELNAME].id, sel) < 0) {
            free(sel);
            return -1;
        }
    }
    if ((fresh || (m & CHG_HSRP)) &&
        addBoolField(l, cap, f[IFF_ISHSRP].id, (ifp->if_boolfields & TOPO_IFB_HSRP) != 0) < 0) {
        free(sel);
        return -1;
    }
    int rc = setFieldBindList(th, o->obj_id, l);
    free(sel);
    if (rc < 0) return -1;
    if (o->obj_addr != 0 && (fresh || (m & TOPO_CHG_ADDR))) {
        resetFieldBindList(l);
        dblogPrint(th, DBLOG_DEBUG, "Set if address to = %s", addr.c_str());
        if (addStringField(l, cap, f[IFF_IPADDR].id, addr.c_str()) == 0) setFieldBindList(th, o->obj_id, l);
    }
    if (line != nullptr) {
        const char* type = ifTypeName(static_cast<int>(ifp->if_iftype));
        const char* status = statusName(static_cast<int>(o->obj_status));
        snprintf(line, kIfLineSize, "%-10s %-10.10s %-17.17s %-15.15s %-15s %-20s", objectLabel(o),
                 status ? status : "", addr.empty() ? "<None>" : addr.c_str(),
                 mask.empty() ? "<Unknown>" : mask.c_str(), phys.empty() ? "<None>" : phys.c_str(), type ? type : "");
    }
    return 0;
}
