// Updates of the private store: a changed record names its changed field
// groups in its change masks; the store merges exactly those groups into its
// own copy and writes that back. Each update holds the exclusive locks of its
// files from the read to the write, so concurrent writers of different groups
// or different records all land.
#include "ndbm_lock.h"
#include "topo_format.h"
#include "topo_handle.h"
#include "topo_log.h"
#include "topo_ndbm.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Gives "" for a missing name, so the result can go straight to a %s in the log formats.
const char* nameOf(Obj o) { return o->obj_name ? o->obj_name : ""; }

// Takes over just the bits set in bit and leaves the others of to as they were: to 1010, from 0101
// and bit 0001 give 1011.
void copyBit(flag_t& to, flag_t from, flag_t bit) { to = (to & ~bit) | (from & bit); }

// The mask is read from the changed record; the stored copy's own mask plays no part. Runs after
// updateObjFields has merged the common fields into the same copy.
void mergeNetwork(Network to, Network from) {
    flag_t m = from->net_obj.obj_mflags;
    if (m & TOPO_CHG_NET_MASK) to->net_mask = from->net_mask;
    if (m & TOPO_CHG_NET_NEXTSEGID) to->net_nextsegid = from->net_nextsegid;
    if (m & TOPO_CHG_NET_COUNTS) {
        to->net_segcnt = from->net_segcnt;
        to->net_ifcnt = from->net_ifcnt;
    }
    if (m & TOPO_CHG_NET_DEFSEGID) to->net_defsegid = from->net_defsegid;
    if (m & TOPO_CHG_NET_ROOTDEV) to->net_rootdev = from->net_rootdev;
    if (m & TOPO_CHG_NET_SCALE) {
        to->net_scale_x = from->net_scale_x;
        to->net_scale_y = from->net_scale_y;
    }
    // One flag is merged here on its own, so a change of reachability leaves the other stored
    // flags alone. The whole flag word is replaced only through TOPO_CHG_FLAGS, in
    // updateObjFields.
    if (m & TOPO_CHG_NET_UNREACHABLE) copyBit(to->net_obj.obj_flags, from->net_obj.obj_flags, TOPO_UNREACHABLE_NETWORK);
}

void mergeSegment(Segment to, Segment from) {
    flag_t m = from->seg_obj.obj_mflags;
    if (m & TOPO_CHG_SEG_NETID) to->seg_netid = from->seg_netid;
    if (m & TOPO_CHG_SEG_SEGID) to->seg_segid = from->seg_segid;
    if (m & TOPO_CHG_SEG_IFCNT) to->seg_ifcnt = from->seg_ifcnt;
    if (m & TOPO_CHG_SEG_HUBIFID) to->seg_hubifid = from->seg_hubifid;
}

// A node's groups are spread over two masks, so each test must use the mask its constant belongs
// to: TOPO_CHG_ goes with m, TOPO_CHG2_ with m2. The interface chain is not touched here;
// updateNodeDbFields merges it separately.
void mergeNodeFields(NodeInfo to, NodeInfo from) {
    flag_t m = from->node_obj.obj_mflags;
    flag_t m2 = from->node_obj.obj_mflags2;
    if (m & TOPO_CHG_NODE_SYSDESCR) setString(&to->node_sysdescr, from->node_sysdescr);
    if (m & TOPO_CHG_NODE_SYSLOCATION) setString(&to->node_syslocation, from->node_syslocation);
    if (m & TOPO_CHG_NODE_SYSCONTACT) setString(&to->node_syscontact, from->node_syscontact);
    if (m2 & TOPO_CHG2_ZVQSYSTEMNAME) setString(&to->node_zvqsystemname, from->node_zvqsystemname);
    if (m2 & TOPO_CHG2_ZVQCLUSTRELNAME) setString(&to->node_zvqclustrelname, from->node_zvqclustrelname);
    if (m2 & TOPO_CHG2_ZVQPROCNAME) setString(&to->node_zvqprocname, from->node_zvqprocname);
    // Each of these groups owns a single bit of node_flags2. Copying the whole word instead would
    // undo a bit that another process set since the caller read its record.
    if (m2 & TOPO_CHG2_VESK) copyBit(to->node_flags2, from->node_flags2, TOPO_F2_IS_VESK);
    if (m2 & TOPO_CHG2_SNMPSHARE) copyBit(to->node_flags2, from->node_flags2, TOPO_F2_IS_SNMPSHARE);
    if (m & TOPO_CHG_NODE_HAS_SERIAL) copyBit(to->node_flags2, from->node_flags2, TOPO_F2_HAS_SERIAL);
    if (m & TOPO_CHG_NODE_MPLS) copyBit(to->node_flags2, from->node_flags2, TOPO_F2_MPLS);
    if (m2 & TOPO_CHG2_FW_SECONDARY) copyBit(to->node_flags2, from->node_flags2, TOPO_F2_FW_SECONDARY);
    if (m2 & TOPO_CHG2_FW_FAILOVER) copyBit(to->node_flags2, from->node_flags2, TOPO_F2_FW_FAILOVER);
    if (m2 & TOPO_CHG2_SNMPADDR_LOCKED) copyBit(to->node_flags2, from->node_flags2, TOPO_F2_SNMPADDR_LOCKED);
    if (m & TOPO_CHG_NODE_SYSOBJID) {
        // The length counts array elements, not bytes, hence the multiplication in the copy. It is
        // capped before the copy and the capped value is what gets stored, so the stored length
        // matches the elements copied; elements beyond it keep their old contents.
        uint32_t len = std::min<uint32_t>(from->node_sysobjid_len, TOPO_MAX_OID);
        memcpy(to->node_sysobjid, from->node_sysobjid, len * sizeof(asnObjid_t));
        to->node_sysobjid_len = len;
    }
    if (m & TOPO_CHG_NODE_IPFORWARDING) to->node_ipforwarding = from->node_ipforwarding;
    if (m & TOPO_CHG_NODE_SNMPSTATE) to->node_snmpstate = from->node_snmpstate;
    if (m & TOPO_CHG_NODE_SNMPADDR) {
        to->node_snmpaddr = from->node_snmpaddr;
        to->node_snmptimeout = from->node_snmptimeout;
    }
    if (m & TOPO_CHG_NODE_L2STATUS) to->node_l2status = from->node_l2status;
    if (m & TOPO_CHG_NODE_POLLS) {
        memcpy(to->node_polls, from->node_polls, sizeof to->node_polls);
        to->node_atcycletime = from->node_atcycletime;
        to->node_initpoll = from->node_initpoll;
        to->node_configpoll = from->node_configpoll;
        to->node_atpoll = from->node_atpoll;
        to->node_topopoll = from->node_topopoll;
    }
    if (m & TOPO_CHG_NODE_ROOTPORT) to->node_rootport = from->node_rootport;
}

// The chain links and the object id are left out, so the stored interface keeps its place in the
// stored node's chain while its fields change.
void mergeInterfaceFields(IfInfo to, IfInfo from) {
    flag_t m = from->if_obj.obj_mflags;
    if (m & TOPO_CHG_IF_MASK) {
        to->if_mask = from->if_mask;
        to->if_maskfrom = from->if_maskfrom;
    }
    if (m & TOPO_CHG_IF_IFNUMBER) to->if_ifnumber = from->if_ifnumber;
    if (m & TOPO_CHG_IF_IFTYPE) to->if_iftype = from->if_iftype;
    if (m & TOPO_CHG_IF_LLA) {
        // Here the length is in bytes, so it serves as the copy size directly; it is capped at
        // TOPO_MAX_LLA in the same way as the object id of a node.
        uint32_t len = std::min<uint32_t>(from->if_physaddr_len, TOPO_MAX_LLA);
        memcpy(to->if_physaddr, from->if_physaddr, len);
        to->if_physaddr_len = len;
        to->if_llafrom = from->if_llafrom;
    }
    if (m & TOPO_CHG_IF_SEGID) {
        to->if_segid = from->if_segid;
        to->if_segchangetime = from->if_segchangetime;
    }
    if (m & TOPO_CHG_IF_NETID) to->if_netid = from->if_netid;
    if (m & TOPO_CHG_IF_NODEID) to->if_nodeid = from->if_nodeid;
    if (m & TOPO_CHG_IF_POSITION) {
        to->if_position = from->if_position;
        to->if_neighbornode = from->if_neighbornode;
        to->if_neighborif = from->if_neighborif;
    }
    if (m & TOPO_CHG_IF_SNMPSTATE) to->if_snmpstate = from->if_snmpstate;
    if (m & TOPO_CHG_IF_POLLS) {
        memcpy(to->if_polls, from->if_polls, sizeof to->if_polls);
        to->if_badpolls = from->if_badpolls;
        to->if_timeout = from->if_timeout;
        to->if_lastpoll = from->if_lastpoll;
        to->if_maskpoll = from->if_maskpoll;
    }
    if (m & TOPO_CHG_IF_PORTCLASS) to->if_portclass = from->if_portclass;
    if (m & TOPO_CHG_IF_ALIAS) setString(&to->if_alias, from->if_alias);
    // Unlike node_flags2, this word is replaced whole: a writer that names this group sets all its
    // bits, including those it did not change itself.
    if (m & TOPO_CHG_IF_BOOLFIELDS) to->if_boolfields = from->if_boolfields;
}

// Lists the ids in chain order. A null node gives an empty list, which is what updateNodeDbFields
// relies on when a new node has no stored record.
std::vector<TopoObjectId> chainIds(NodeInfo node) {
    std::vector<TopoObjectId> ids;
    for (IfInfo p = node ? node->node_ifs : nullptr; p; p = p->if_next) ids.push_back(p->if_obj.obj_id);
    return ids;
}

// Takes out of "ifinfo" the interfaces of the old chain that the node no
// longer holds, so that removed interfaces do not pile up in the file.
void dropLeftInterfaces(TopoHandle th, const std::vector<TopoObjectId>& before, NodeInfo now) {
    // With before holding 11, 12, 13 and the node now holding 11, 13, only record 12 is deleted.
    // An interface that was added is in kept but not in before, so it is never looked at.
    std::vector<TopoObjectId> kept = chainIds(now);
    for (TopoObjectId id : before) {
        if (std::find(kept.begin(), kept.end(), id) != kept.end()) continue;
        // ndbmDeleteIfInfo uses nothing but the object id, so an otherwise zeroed record is enough
        // as a key.
        ifInfo_struct key{};
        key.if_obj.obj_id = id;
        // A failed removal is logged but not passed on: the node itself is already stored by then,
        // and the update counts as done.
        if (ndbmDeleteIfInfo(th, &key) < 0)
            dblogPrint(th, DBLOG_WARNING, "updateNodeDbFields: could not remove interface %u of node %s", id,
                       now ? nameOf(&now->node_obj) : "");
    }
}

void refused(TopoHandle th) { topoSetError(th, TOPO_E_BADFIELD, 0); }

// A segment read from the store never entered the loaded topology: its
// free runs no hook.
void releaseStoredSegment(Segment seg) {
    // updatePlain releases whatever it read, and for a record marked new that may be null.
    if (!seg) return;
    freeString(seg->seg_obj.obj_name);
    freeString(seg->seg_obj.obj_label);
    freeString(seg->seg_obj.obj_comments);
    free(seg);
}

// How networks and segments are read, written and merged.
template <typename Rec>
struct PlainKind {
    // An NDBM_* file index, not a bit; updatePlain turns it into one with NDBM_BIT.
    int file;
    // Must return a copy that belongs to the update: it is merged into in place and then handed to
    // release.
    Rec* (*get)(TopoHandle, TopoObjectId);
    int (*store)(TopoHandle, Rec*);
    int (*remove)(TopoHandle, Rec*);
    void (*merge)(Rec* to, Rec* from);
    void (*release)(Rec*);
    const char* missing;  // log formats taking the record's name
    const char* exists;
};

// The update of a network or a segment, under the lock of its file from
// the read to the write.
template <typename Rec>
int updatePlain(TopoHandle th, Rec* rec, const PlainKind<Rec>& kind) {
    if (!rec) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return -1;
    }
    // Works because each record type begins with its object header; a type used with this template
    // must keep that layout.
    Obj changed = reinterpret_cast<Obj>(rec);
    // The get, store and remove calls below take their own locks on the same file, nested in this
    // one. Without the outer lock another process could write between the read and the write, and
    // its change would be lost.
    NdbmLock lock(th, NDBM_BIT(kind.file), false);
    if (!lock.held()) return -1;
    flag_t m = changed->obj_mflags;
    Rec* stored = kind.get(th, changed->obj_id);
    // This also covers a deletion of a record that is not there, which is reported as unknown.
    // Past this point stored can be null only for a record marked new.
    if (!stored && !(m & TOPO_CHG_NEW)) {
        dblogPrint(th, DBLOG_DEBUG, kind.missing, nameOf(changed));
        topoSetError(th, TOPO_E_UNKNOWN, 0);
        return -1;
    }
    int rc;
    // Tested before the deleted bit, so a record carrying both is stored. A new record is written
    // whole, replacing one already under its id without any merging of groups.
    if (m & TOPO_CHG_NEW) {
        if (stored) dblogPrint(th, DBLOG_DEBUG, kind.exists, nameOf(changed));
        rc = kind.store(th, rec);
    } else if (m & TOPO_CHG_DELETED) {
        rc = kind.remove(th, stored);
    } else if (updateObjFields(th, changed, reinterpret_cast<Obj>(stored)) < 0) {
        // Refused: nothing is written, and the caller keeps its changes.
        refused(th);
        rc = -1;
    } else {
        kind.merge(stored, rec);
        rc = kind.store(th, stored);
    }
    // Reached by the refused case too, so the copy is freed on each path that read one.
    kind.release(stored);
    return rc;
}

}  // namespace

extern "C" {

// Merges the fields that all object types share and leaves the type's own groups to the caller.
// The modification time is taken over before any test, even when no common group changed. On -1
// the caller must drop the stored copy unwritten.
int updateObjFields(TopoHandle, Obj changed, Obj stored) {
    stored->obj_mtime = changed->obj_mtime;
    flag_t m = changed->obj_mflags;
    if ((m & TOPO_CHG_COMMON) == 0) return 0;
    // Comes before the first group is copied, so a record that mixes refused and permitted changes
    // is turned down as a whole instead of being half merged.
    if (m & TOPO_CHG_REFUSED) return -1;
    if (m & TOPO_CHG_NAME) setString(&stored->obj_name, changed->obj_name);
    if (m & TOPO_CHG_LABEL) setString(&stored->obj_label, changed->obj_label);
    if (m & TOPO_CHG_COMMENTS) setString(&stored->obj_comments, changed->obj_comments);
    if (m & TOPO_CHG_XKQTYPE) stored->obj_xkqtype = changed->obj_xkqtype;
    if (m & TOPO_CHG_XY) {
        stored->obj_x = changed->obj_x;
        stored->obj_y = changed->obj_y;
    }
    if (m & TOPO_CHG_STATUS) stored->obj_status = changed->obj_status;
    if (m & TOPO_CHG_FLAGS) stored->obj_flags = changed->obj_flags;
    // A new creation time brings the obj_stime value along; TOPO_CHG_STIME below carries that
    // value when it changes alone.
    if (m & TOPO_CHG_CTIME) {
        stored->obj_ctime = changed->obj_ctime;
        stored->obj_stime = changed->obj_stime;
    }
    if (m & TOPO_CHG_STIME) stored->obj_stime = changed->obj_stime;
    if (m & TOPO_CHG_ADDR) stored->obj_addr = changed->obj_addr;
    if (m & TOPO_CHG_EXTRA) memcpy(stored->obj_extra, changed->obj_extra, sizeof stored->obj_extra);
    return 0;
}

int updateTopoDbFields(TopoHandle th, TopoInfo ti) {
    if (!ti) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return -1;
    }
    NdbmLock lock(th, NDBM_BIT(NDBM_TOPOINFO), false);
    if (!lock.held()) return -1;
    // A new summary is written as it came, without reading the file first.
    if (ti->topo_obj.obj_mflags & TOPO_CHG_NEW) return ndbmStoreTopoInfo(th, ti);
    // The read takes no id: it returns the first decodable record of the file. The merged result
    // goes back under that record's own id, not the id in ti.
    TopoInfo stored = ndbmGetTopoInfo(th);
    if (!stored) {
        dblogPrint(th, DBLOG_DEBUG, "updateTopoDbFields: getTopoInfo(%s) failed! NO update done!",
                   nameOf(&ti->topo_obj));
        topoSetError(th, TOPO_E_UNKNOWN, 0);
        return -1;
    }
    if (updateObjFields(th, &ti->topo_obj, &stored->topo_obj) < 0) {
        // No strings need freeing here: updateObjFields refuses before it sets any.
        freeTopoInfo(stored);
        refused(th);
        return -1;
    }
    flag_t m = ti->topo_obj.obj_mflags;
    if (m & TOPO_CHG_TOPO_COUNTS) {
        stored->topo_netcnt = ti->topo_netcnt;
        stored->topo_segcnt = ti->topo_segcnt;
        stored->topo_nodecnt = ti->topo_nodecnt;
        stored->topo_ifcnt = ti->topo_ifcnt;
        stored->topo_gwcnt = ti->topo_gwcnt;
    }
    if (m & TOPO_CHG_TOPO_SCALE) {
        stored->topo_scale_x = ti->topo_scale_x;
        stored->topo_scale_y = ti->topo_scale_y;
    }
    int rc = ndbmStoreTopoInfo(th, stored);
    // The summary read from the file owns no strings; a merge may have given it some.
    free(stored->topo_obj.obj_name);
    // The strings have to go before freeTopoInfo, after which the record can no longer be read.
    free(stored->topo_obj.obj_label);
    free(stored->topo_obj.obj_comments);
    freeTopoInfo(stored);
    return rc;
}

int updateNetDbFields(TopoHandle th, Network net) {
    static const PlainKind<network_struct> kNetwork = {
        NDBM_NETINFO,
        ndbmGetNetwork,
        ndbmStoreNetwork,
        ndbmDeleteNetwork,
        mergeNetwork,
        freeNetwork,
        "updateNetDbFields(): could not get net %s! NO update done!",
        "updateNetDbFields(): Net %s marked new, but already exists",
    };
    return updatePlain(th, net, kNetwork);
}

int updateSegDbFields(TopoHandle th, Segment seg) {
    static const PlainKind<segment_struct> kSegment = {
        NDBM_SEGINFO,
        ndbmGetSegment,
        ndbmStoreSegment,
        ndbmDeleteSegment,
        mergeSegment,
        releaseStoredSegment,
        "updateSegDbFields(): could not get seg %s! No update done!",
        "updateSegDbFields(): Segment %s marked new but already exists",
    };
    return updatePlain(th, seg, kSegment);
}

// Changes only the chain of node in memory; the caller writes the node back afterwards and must
// hold the locks. Neither argument may be null.
int updateIfInfoFields(TopoHandle th, IfInfo changed, NodeInfo node) {
    flag_t m = changed->if_obj.obj_mflags;
    // An unchanged interface is passed over before the lookup, so it causes no error even if
    // another process has removed it from the stored node meanwhile.
    if (m == 0 && changed->if_obj.obj_mflags2 == 0) return 0;
    IfInfo found = findNodeInterface(changed, node);
    if (!found && !(m & TOPO_CHG_NEW)) {
        dblogPrint(th, DBLOG_DEBUG, "updateIfInfoFields: could not find matching interface!");
        topoSetError(th, TOPO_E_UNKNOWN, 0);
        return -1;
    }
    if (m & TOPO_CHG_NEW) {
        if (found) {
            if (changed->if_obj.obj_addr)
                dblogPrint(th, DBLOG_DEBUG, "updateIfInfoFields: New Interface (%s %s) already exists!",
                           nameOf(&node->node_obj), formatIpAddress(changed->if_obj.obj_addr));
            // An interface marked new replaces its match, so the chain never holds both. It is
            // unlinked before it is freed, since its neighbours would otherwise point at freed
            // memory.
            detachInterface(found);
            freeInterfaceCopy(found);
        }
        // A copy is attached because the stored node is freed with its chain at the end of the
        // update, while changed stays with the caller.
        attachInterface(node, copyInterface(changed));
        return 0;
    }
    if (m & TOPO_CHG_DELETED) {
        // This takes the interface out of the chain only. Its record leaves the file later, when
        // dropLeftInterfaces compares the old chain with the new one.
        detachInterface(found);
        freeInterfaceCopy(found);
        return 0;
    }
    if (updateObjFields(th, &changed->if_obj, &found->if_obj) < 0) {
        refused(th);
        return -1;
    }
    mergeInterfaceFields(found, changed);
    return 0;
}

int updateNodeDbFields(TopoHandle th, NodeInfo node) {
    if (!node) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return -1;
    }
    // Both files are locked together so that the node's record and the interface chain it points
    // to are read and written as one state.
    NdbmLock lock(th, NDBM_BIT(NDBM_IFINFO) | NDBM_BIT(NDBM_NODEINFO), false);
    if (!lock.held()) return -1;
    flag_t m = node->node_obj.obj_mflags;
    NodeInfo stored = ndbmGetNode(th, node->node_obj.obj_id);
    if (!stored && !(m & TOPO_CHG_NEW)) {
        dblogPrint(th, DBLOG_DEBUG, "updateNodeDbFields: getNodeInfo(%s) failed! NO update done!",
                   nameOf(&node->node_obj));
        topoSetError(th, TOPO_E_UNKNOWN, 0);
        return -1;
    }
    // Must be taken before the merge, which may detach and free interfaces of the stored chain;
    // afterwards there would be no trace of which records to remove.
    std::vector<TopoObjectId> before = chainIds(stored);
    int rc;
    if (m & TOPO_CHG_NEW) {
        if (stored)
            dblogPrint(th, DBLOG_DEBUG, "updateNodeDbFields: New Node (%s) already in DB, over-written",
                       nameOf(&node->node_obj));
        rc = ndbmStoreNode(th, node);
        // Old interface records are removed only after the new chain is stored. If the store
        // fails, they stay.
        if (rc >= 0) dropLeftInterfaces(th, before, node);
    } else if (m & TOPO_CHG_DELETED) {
        // Deletes the stored node, so the interface records removed are those of the chain on
        // file, not those of the caller's copy.
        rc = ndbmDeleteNode(th, stored);
    } else if (updateObjFields(th, &node->node_obj, &stored->node_obj) < 0) {
        refused(th);
        rc = -1;
    } else {
        mergeNodeFields(stored, node);
        rc = 0;
        // The change masks of the single interfaces count only when the node names its interface
        // list as changed.
        if (m & TOPO_CHG_NODE_IFLIST) {
            // Stops at the first interface that fails. All merging so far was in memory, so
            // nothing of the node has been written then, not even its own fields.
            for (IfInfo p = node->node_ifs; p && rc == 0; p = p->if_next) rc = updateIfInfoFields(th, p, stored);
        }
        if (rc == 0 && !(m & TOPO_CHG_NODE_IFLIST)) {
            // Node fields only: the interfaces are as read, so only the node's
            // record is written (the interface file is neither written nor
            // synced, and other processes' handles of it stay current).
            rc = ndbmStoreNodeRecord(th, stored);
        } else if (rc == 0) {
            // Rewrites the links of the whole chain: if 12 was taken out of 11, 12, 13, then 11
            // now leads to 13, and record 12 can be removed next.
            rc = ndbmStoreNode(th, stored);
            if (rc >= 0) dropLeftInterfaces(th, before, stored);
        }
    }
    freeNodeCopy(stored);
    return rc;
}

// Returns the number handed out, or -1, and leaves the counter one past it in both the file and
// net. With 5 in net and 8 in the file, the result is 8 and both then hold 9.
int ndbmNextSegId(TopoHandle th, Network net) {
    if (!net) {
        topoSetError(th, TOPO_E_NULLPTR, 0);
        return -1;
    }
    // Held from the read of the counter until updateNetDbFields has written it, which locks again
    // inside. Otherwise two processes could both read 8 and hand it out twice.
    NdbmLock lock(th, NDBM_BIT(NDBM_NETINFO), false);
    if (!lock.held()) return -1;
    // Another process may have handed out numbers since the caller read its
    // copy: the stored counter counts too.
    segid_t next = net->net_nextsegid;
    // Without a stored network the caller's counter is used alone; the update below then succeeds
    // only if net is marked new.
    if (Network stored = ndbmGetNetwork(th, net->net_obj.obj_id)) {
        next = std::max(next, stored->net_nextsegid);
        freeNetwork(stored);
    }
    segid_t oldNext = net->net_nextsegid;
    flag_t oldMask = net->net_obj.obj_mflags;
    // The update works from the change mask, so the counter and its bit are set in the caller's
    // record first. Other changes already marked in net are written along with it.
    net->net_nextsegid = next + 1;
    net->net_obj.obj_mflags |= TOPO_CHG_NET_NEXTSEGID;
    if (updateNetDbFields(th, net) < 0) {
        // Puts the counter and the whole mask back, so a failed call uses up no number and the
        // caller's earlier pending changes remain marked.
        net->net_nextsegid = oldNext;
        net->net_obj.obj_mflags = oldMask;
        return -1;
    }
    return static_cast<int>(next);
}

}  // extern "C"
