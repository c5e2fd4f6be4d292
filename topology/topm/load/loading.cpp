// Loading and unloading of the topology, the editing protocol shared by all
// kinds (dispatch, new-object check, sets and counters), the write-back of
// changed objects and the fix-up pass at the end of a load.
#include "graph_internal.h"
#include "topo_events.h"
#include "topo_ndbm.h"

#include <climits>

namespace {

// A summary record stands for its own topology, so it is returned itself; the others are followed
// through obj_topo, which may be null for a record not yet attached. Callers test the result for
// null.
TopoInfo summaryOf(Obj rec) {
    return rec->obj_ttype == TOPO_TOPINFO ? reinterpret_cast<TopoInfo>(rec) : rec->obj_topo;
}

// Finds a handle to report on when the caller passed only a record; null if the record belongs to
// no topology.
TopoHandle dispatchTh(Obj obj) { return obj->obj_topo != nullptr ? topoTh(obj->obj_topo) : nullptr; }

// The format must hold exactly one %d, which receives the kind. The error is both logged and
// recorded as code 3.
void badType(TopoHandle th, const char* format, int kind) {
    dblogPrint(th, DBLOG_ERROR, format, kind);
    topoSetError(th, 3, 0);
}

}  // namespace

// ---- sets ------------------------------------------------------------------------

void enterSets(TopoInfo topo, Obj obj, TopoObjList set) {
    // The per-kind set is always filled; topo_objs exists only under LIST_ALL_OBJS, as
    // loadTopology creates it on the same flag.
    objListAdd(set, obj);
    if (hasFlag(topo, LIST_ALL_OBJS))
        objListAdd(topo->topo_objs, obj);
}

// Tells whether the record was held in its set. Under KEEP_REMOVED nothing is unlinked, so the
// answer comes from a lookup: true only if the first record under the id is this very one.
// Otherwise the entry is taken out and the answer is whether there was one.
bool leaveSets(TopoInfo topo, Obj obj, TopoObjList set) {
    if (hasFlag(topo, KEEP_REMOVED))
        return objListFirstById(set, obj->obj_id) == obj;
    // Entries are found by id and pointer together, so obj_id must still be the id the record was
    // entered under.
    bool held = objListRemoveEntry(set, obj->obj_id, obj) != 0;
    if (hasFlag(topo, LIST_ALL_OBJS))
        objListRemoveEntry(topo->topo_objs, obj->obj_id, obj);
    return held;
}

// Unlike leaveSets this takes no notice of KEEP_REMOVED: the entries go in every case, and no
// result is given.
void dropFromSets(TopoInfo topo, Obj obj, TopoObjList set) {
    objListRemoveEntry(set, obj->obj_id, obj);
    if (hasFlag(topo, LIST_ALL_OBJS))
        objListRemoveEntry(topo->topo_objs, obj->obj_id, obj);
}

// ---- dispatch ----------------------------------------------------------------------

int addObj(TopoInfo topo, Obj obj, int write) {
    if (topo == nullptr || obj == nullptr) {
        topoSetError(topoTh(topo), 20, 0);
        return 0;
    }
    // The kind in the common header chooses the cast. This works only while that header is the
    // first member of each record type and obj_ttype matches the real type.
    switch (obj->obj_ttype) {
    case TOPO_NETWORK:
        return addNetObj(topo, reinterpret_cast<Network>(obj), write);
    case TOPO_SEGMENT:
        return addSegObj(topo, reinterpret_cast<Segment>(obj), write);
    case TOPO_NODE:
        return addNodeObj(topo, reinterpret_cast<NodeInfo>(obj), write);
    // There is no node parameter here, so the node is read from the interface's own if_node.
    case TOPO_IF: {
        IfInfo i = reinterpret_cast<IfInfo>(obj);
        return addIfObj(topo, i->if_node, i, 1, write);
    }
    default:
        badType(topoTh(topo), "Internal Error -- object of bad type (%d) detected in addObj\n", obj->obj_ttype);
        return 0;
    }
}

// Takes no topology: the handler gets the record alone, and an unknown kind is reported on the
// handle reached through obj_topo. The mark argument is passed on unchanged.
int removeObj(Obj obj, int mark) {
    if (obj == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    switch (obj->obj_ttype) {
    case TOPO_NETWORK:
        return removeNetObj(reinterpret_cast<Network>(obj), mark);
    case TOPO_SEGMENT:
        return removeSegObj(reinterpret_cast<Segment>(obj), mark);
    case TOPO_NODE:
        return removeNodeObj(reinterpret_cast<NodeInfo>(obj), mark);
    case TOPO_IF: {
        IfInfo i = reinterpret_cast<IfInfo>(obj);
        return removeIfObj(i->if_node, i, 1, mark);
    }
    default:
        badType(dispatchTh(obj), "Internal Error -- object of bad type (%d) detected in remove\n", obj->obj_ttype);
        return 0;
    }
}

// Dispatches like removeObj, passing store on to the handler of the kind. The record's memory is
// not released here; checkNewObj, for one, calls freeObject afterwards.
int deleteObj(Obj obj, int store) {
    if (obj == nullptr) {
        topoSetError(nullptr, 20, 0);
        return 0;
    }
    switch (obj->obj_ttype) {
    case TOPO_NETWORK:
        return deleteNetObj(reinterpret_cast<Network>(obj), store);
    case TOPO_SEGMENT:
        return deleteSegObj(reinterpret_cast<Segment>(obj), store);
    case TOPO_NODE:
        return deleteNodeObj(reinterpret_cast<NodeInfo>(obj), store);
    case TOPO_IF: {
        IfInfo i = reinterpret_cast<IfInfo>(obj);
        return deleteIfObj(i->if_node, i, 1, store);
    }
    default:
        badType(dispatchTh(obj), "Internal Error -- object of bad type (%d) detected in delete\n", obj->obj_ttype);
        return 0;
    }
}

// Decides whether a record may enter the topology: 1 to go on, 0 with error 13 for a zero id or an
// id held by another live record. A removed record under the same id is deleted and freed to make
// room, so pointers to it must not be used after a result of 1.
int checkNewObj(TopoInfo topo, Obj obj) {
    TopoHandle th = topoTh(topo);
    if (obj->obj_id == 0) {
        dblogPrint(th, DBLOG_WARNING, "Attempted addition of object with no object id (%s)",
                   obj->obj_name != nullptr ? obj->obj_name : "");
        topoSetError(th, 13, 0);
        return 0;
    }
    // The search's miss is no failure of the add: keep the error pair.
    errstat_t hs = th != nullptr ? th->errstat : 0;
    errnum_t hn = th != nullptr ? th->errnum : 0;
    errstat_t ps = topo_errstat;
    errnum_t pn = topo_errno;
    Obj found = findObjectByID(topo, obj->obj_id, obj->obj_ttype);
    if (found == nullptr) {
        // Both pairs are put back, the handle's and the process's, since the lookup may have set
        // either.
        if (th != nullptr) {
            th->errstat = hs;
            th->errnum = hn;
        }
        topo_errstat = ps;
        topo_errno = pn;
        return 1;
    }
    // The same record may be added again, for instance one that KEEP_REMOVED left in its set. This
    // test has to come before the next ones, or the record would be refused as a duplicate of
    // itself, or freed while being added.
    if (found == obj)
        return 1;
    if (!isRemoved(found)) {
        dblogPrint(th, DBLOG_WARNING, "Attempted addition of existing object (%d), returning error",
                   static_cast<int>(found->obj_id));
        topoSetError(th, 13, 0);
        return 0;
    }
    // The order matters: deleteObj still reads the record's kind and links, so the memory goes
    // last.
    deleteObj(found, 1);
    freeObject(found);
    return 1;
}

// ---- counters ------------------------------------------------------------------------

int flushCountChange(Obj rec, int write, flag_t bit) {
    TopoInfo topo = summaryOf(rec);
    // While a load runs, counts climb from zero and each step would be a pointless write;
    // fixupTopology compares the final counts with the stored ones instead. A record being deleted
    // is not written for its counts either.
    if (!write || topo == nullptr || !hasFlag(topo, TRACK_COUNTS) || (rec->obj_mflags & kDeleting) ||
        hasFlag(topo, TOPO_LOAD_IN_PROGRESS))
        return 0;
    // The flag must be set before the flush, because flushObject skips a record with no change
    // flags. Its 1 for written or queued becomes 0 here, so callers see only success or -1.
    rec->obj_mflags |= bit;
    return flushObject(rec) < 0 ? -1 : 0;
}

// The count changes whatever write says, and stays changed if the flush fails; the result speaks
// of the flush alone.
int incrCount(Obj rec, counter_t* counter, int write, flag_t bit) {
    (*counter)++;
    return flushCountChange(rec, write, bit);
}

int decrCount(Obj rec, counter_t* counter, int write, flag_t bit) {
    // Never below zero: a count that wrapped would read as four billion.
    if (*counter > 0)
        (*counter)--;
    // A count already at zero takes this path too, so the record is still marked and flushed.
    return flushCountChange(rec, write, bit);
}

// ---- write-back ------------------------------------------------------------------------

int flushObject(Obj obj) {
    if (obj == nullptr)
        return 0;
    // Results from here on: 1 when the record was written or queued, 0 when there was nothing to
    // do, -1 on failure. A read-only topology gives 0, so callers need not test for it.
    TopoInfo topo = summaryOf(obj);
    if (topo == nullptr || hasFlag(topo, TOPO_READONLY))
        return 0;
    // Three kinds of record are passed over: those without changes, those already marked deleted,
    // and those whose deletion is under way.
    if ((obj->obj_mflags == 0 && obj->obj_mflags2 == 0) || (obj->obj_mflags & TOPO_CHG_DELETED) ||
        (obj->obj_mflags & kDeleting))
        return 0;
    TopoHandle th = topoTh(topo);
    // With delayed flushing the queue holds the record's pointer and the change flags stay set, as
    // flushNextFromList looks at them again when it reaches the entry.
    if (hasFlag(topo, TOPO_DELAY_FLUSH)) {
        if (addObjectToFlushList(topo, obj) < 0) {
            dblogPrint(th, DBLOG_DEBUG, "flushObject(%s): addObjectToFlushList() failed: %s\n",
                       obj->obj_name != nullptr ? obj->obj_name : "", topoErrorText(th));
            return -1;
        }
        return 1;
    }
    if (updateObject(th, obj) < 0) {
        dblogPrint(th, DBLOG_DEBUG, "flushObject(%s): updateObject() failed: %s\n",
                   obj->obj_name != nullptr ? obj->obj_name : "", topoErrorText(th));
        return -1;
    }
    return 1;
}

int flushTopoInfo(TopoInfo topo) { return flushObject(O(topo)); }
int flushNet(Network net) { return flushObject(O(net)); }
int flushSeg(Segment seg) { return flushObject(O(seg)); }
int flushNode(NodeInfo node) { return flushObject(O(node)); }

int addObjectToFlushList(TopoInfo topo, Obj obj) {
    if (topo == nullptr || topo->flushlist == nullptr || obj == nullptr)
        return -1;
    return wrapperListAdd(topo->flushlist, obj, nullptr) != nullptr ? 0 : -1;
}

// A record can be queued more than once, so removal repeats until no entry is found. An entry left
// behind would make flushNextFromList read a record that may have been freed.
void dropFromFlushList(TopoInfo topo, Obj obj) {
    if (topo == nullptr || topo->flushlist == nullptr)
        return;
    while (wrapperListRemove(topo->flushlist, obj, nullptr))
        ;
}

// Writes at most one queued object: 1 after a write, 0 once the queue is empty, -1 on failure with
// the failed entry still at the front. Entries without changes are dropped on the way. With a
// clean A before a changed B, the first call drops A, writes B and returns 1; the second returns
// 0.
int flushNextFromList(TopoInfo topo) {
    if (topo == nullptr || topo->flushlist == nullptr)
        return 0;
    Wrapper head = topo->flushlist;
    // The list is circular and its head carries no object, so a head that points to itself means
    // empty. The first entry is fetched anew each round because the previous one has been freed.
    while (head->next != head) {
        Wrapper w = head->next;
        Obj obj = O(w->first);
        if (obj->obj_mflags != 0 || obj->obj_mflags2 != 0) {
            // The entry leaves the list only once its write succeeded, so a
            // failed object is not forgotten with its changes.
            if (updateObject(topoTh(topo), obj) < 0)
                return -1;
            freeWrapperNode(w);
            return 1;
        }
        freeWrapperNode(w);
    }
    return 0;
}

// Stops at the first failure and returns -1; the failed entry and those behind it stay queued, and
// the next call begins with that entry again.
int flushFlushList(TopoInfo topo) {
    int r;
    while ((r = flushNextFromList(topo)) == 1)
        ;
    return r;
}

// ---- fix-up ------------------------------------------------------------------------------

namespace {

// Carried to the passes through the user pointer of objListForEachAll. It lives on fixupTopology's
// stack, so no pass may keep the pointer.
struct Fixup {
    TopoInfo topo;
    int write;
};

// The node is marked along with the interface because the fix-up has no write pass for interfaces:
// their changes go out through the node, and flushObject would skip a node without flags.
void markIf(IfInfo i, flag_t bit) {
    i->if_obj.obj_mflags |= bit;
    if (i->if_node != nullptr)
        i->if_node->node_obj.obj_mflags |= TOPO_CHG_NODE_IFLIST;
}

// Brings the stored ids in line with the pointers, which take precedence. With if_netid 7 and a
// network whose id is 12, the id becomes 12 and is marked; equal ids mark nothing, so they cause
// no write. A null pointer leaves the stored id alone.
int fixIf(Obj o, void*) {
    if (isRemoved(o) || o->obj_ttype != TOPO_IF)
        return 1;
    IfInfo i = reinterpret_cast<IfInfo>(o);
    if (i->if_net != nullptr && i->if_netid != i->if_net->net_obj.obj_id) {
        i->if_netid = i->if_net->net_obj.obj_id;
        markIf(i, TOPO_CHG_IF_NETID);
    }
    if (i->if_seg != nullptr && i->if_segid != i->if_seg->seg_obj.obj_id) {
        i->if_segid = i->if_seg->seg_obj.obj_id;
        markIf(i, TOPO_CHG_IF_SEGID);
    }
    if (i->if_node != nullptr && i->if_nodeid != i->if_node->node_obj.obj_id) {
        i->if_nodeid = i->if_node->node_obj.obj_id;
        markIf(i, TOPO_CHG_IF_NODEID);
    }
    return 1;
}

// A node is written once, after the segment pass has placed its interfaces
// (flushPlacedNode), so that a node both fixed here and placed there is not
// written twice.
int fixNode(Obj o, void*) {
    if (!isRemoved(o))
        recomputeNodeStatus(reinterpret_cast<NodeInfo>(o));
    return 1;
}

// Renumbers the members in list order so that positions rise by at least 2, and records each one's
// predecessor as its neighbor. The first gets position 0 and no neighbor. Stored positions 5, 1,
// kNoPosition, 300 become 0, 64 (1 is below 0 + 2), 192 (64 + 128) and 300 (not below 194, so
// kept).
void placeMembers(Segment seg) {
    if (seg->seg_members == nullptr)
        return;
    IfInfo prev = nullptr;
    for (Wrapper w = seg->seg_members->next; w != seg->seg_members; w = w->next) {
        IfInfo i = static_cast<IfInfo>(w->second);
        uint32_t pos = 0;
        TopoObjectId nn = 0, ni = 0;
        if (prev != nullptr) {
            pos = i->if_position;
            // kNoPosition is a marker, not a place, so it is tested before any comparison. prev
            // already holds its corrected position here, which is what makes the rise carry along
            // the whole list.
            if (pos == kNoPosition)
                pos = prev->if_position + 128;
            else if (pos < prev->if_position + 2)
                pos = prev->if_position + 64;
            nn = prev->if_node != nullptr ? prev->if_node->node_obj.obj_id : 0;
            ni = prev->if_obj.obj_id;
        }
        // Only a real difference is stored and marked; otherwise each load would rewrite every
        // node with an interface on a segment. One flag covers the position and both neighbor ids.
        if (i->if_position != pos || i->if_neighbornode != nn || i->if_neighborif != ni) {
            i->if_position = pos;
            i->if_neighbornode = nn;
            i->if_neighborif = ni;
            markIf(i, TOPO_CHG_IF_POSITION);
        }
        prev = i;
    }
}

// Everything that can mark the segment comes before the flush at the end, so its changes go out in
// a single write. Placing the members may also mark nodes, which is why these are written after
// this pass.
int fixSeg(Obj o, void* user) {
    if (isRemoved(o))
        return 1;
    Fixup* f = static_cast<Fixup*>(user);
    Segment g = reinterpret_cast<Segment>(o);
    if (g->seg_obj.obj_id == 0)
        g->seg_obj.obj_id = allocSegObjectId(topoTh(f->topo), g);
    placeMembers(g);
    if (g->seg_net != nullptr && g->seg_netid != g->seg_net->net_obj.obj_id) {
        g->seg_netid = g->seg_net->net_obj.obj_id;
        g->seg_obj.obj_mflags |= TOPO_CHG_SEG_NETID;
    }
    // Count changes were not marked during the load, so the recount is compared here with the
    // value kept from before.
    if (hasFlag(f->topo, TRACK_COUNTS) && g->seg_ifcnt != g->seg_old_ifcnt)
        g->seg_obj.obj_mflags |= TOPO_CHG_SEG_IFCNT;
    recomputeSegStatus(g);
    if (f->write)
        flushSeg(g);
    return 1;
}

// Nodes the fix-up changed (ids, status, or positions placed in the segment
// pass) are written now rather than left for their next change, so that the
// store holds what the loaded topology shows; a node with no change is not
// written (flushObject skips it).
int flushPlacedNode(Obj o, void*) {
    if (!isRemoved(o))
        flushNode(reinterpret_cast<NodeInfo>(o));
    return 1;
}

int fixNet(Obj o, void* user) {
    if (isRemoved(o))
        return 1;
    Fixup* f = static_cast<Fixup*>(user);
    Network n = reinterpret_cast<Network>(o);
    if (n->net_obj.obj_id == 0)
        n->net_obj.obj_id = allocNetObjectId(topoTh(f->topo), n);
    // One flag stands for both counts, so a difference in either marks the pair.
    if (hasFlag(f->topo, TRACK_COUNTS) &&
        (n->net_segcnt != n->net_old_segcnt || n->net_ifcnt != n->net_old_ifcnt))
        n->net_obj.obj_mflags |= TOPO_CHG_NET_COUNTS;
    recomputeNetStatus(n);
    if (f->write)
        flushNet(n);
    return 1;
}

}  // namespace

// The order of passes matters. Interfaces and segments both mark nodes, so nodes are written only
// after the segment pass; the summary goes last. Without write the marks stay on the records for a
// later flush. The result is 0 only for a null topology and does not tell how the writes went.
int fixupTopology(TopoInfo topo, int write) {
    if (topo == nullptr)
        return 0;
    Fixup f{topo, write};
    objListForEachAll(topo->topo_ifs, fixIf, &f);
    objListForEachAll(topo->topo_nodes, fixNode, &f);
    objListForEachAll(topo->topo_segs, fixSeg, &f);
    if (write)
        objListForEachAll(topo->topo_nodes, flushPlacedNode, nullptr);
    objListForEachAll(topo->topo_nets, fixNet, &f);
    if (write) {
        if (hasFlag(topo, TRACK_COUNTS) &&
            (topo->topo_netcnt != topo->topo_old_netcnt || topo->topo_segcnt != topo->topo_old_segcnt ||
             topo->topo_nodecnt != topo->topo_old_nodecnt || topo->topo_ifcnt != topo->topo_old_ifcnt ||
             topo->topo_gwcnt != topo->topo_old_gwcnt))
            topo->topo_obj.obj_mflags |= TOPO_CHG_TOPO_COUNTS;
        TopoHandle th = topoTh(topo);
        // Setting a change flag here gets the summary past flushObject's test for changes even
        // when no count differs.
        if (th != nullptr && (th->gflags & TOPO_GF_MIRROR))
            topo->topo_obj.obj_mflags |= 0x40000;
        flushTopoInfo(topo);
    }
    return 1;
}

// ---- load and unload ----------------------------------------------------------------------

namespace {

// Consumes the list: records that add accepts belong to the topology from then on, refused ones
// are released here, and the wrappers are freed in the end. A null list loads nothing.
template <typename Add, typename Free>
void loadList(TopoInfo topo, Wrapper list, Add add, Free release) {
    if (list == nullptr)
        return;
    for (Wrapper w = list->next; w != list; w = w->next)
        if (w->first != nullptr && !add(topo, w->first))
            release(w->first);
    wrapperListFree(list);
}

// Has to run while the segments still exist, thus before unloadTopology frees their set. The
// pointers are cleared so that the later release of the segment finds no freed list.
int freeSegLists(Obj o, void*) {
    Segment g = reinterpret_cast<Segment>(o);
    segMemberOrderForget(g);
    wrapperListFree(g->seg_members);
    wrapperListFree(g->seg_connectors);
    g->seg_members = g->seg_connectors = nullptr;
    return 1;
}

int freeNetLists(Obj o, void*) {
    Network n = reinterpret_cast<Network>(o);
    wrapperListFree(n->net_connectors);
    // Only the containers are freed. The segments have already been released when unloadTopology
    // gets here, so the entries of net_segs must not be followed.
    freeObjList(n->net_ifs, 0);
    freeObjList(n->net_segs, 0);
    n->net_connectors = nullptr;
    n->net_ifs = n->net_segs = nullptr;
    return 1;
}

}  // namespace

TopoInfo loadTopology(TopoHandle th, int readOnly) {
    if (th == nullptr) {
        topoSetError(nullptr, 20, 0);
        return nullptr;
    }
    // A stored summary is reused and brings its old counts with it; a new one is allocated only
    // when there is none.
    TopoInfo topo = getTopologyInfo(th);
    if (topo == nullptr)
        topo = allocTopoInfo(th);
    if (topo == nullptr)
        return nullptr;
    topo->topo_obj.obj_th = th;
    topo->topo_obj.obj_topo = topo;
    // The handle's flags are merged before the first hasFlag below, since they decide which sets
    // and tables get built.
    topo->topo_obj.obj_flags |= th->lflags;
    if (readOnly)
        topo->topo_obj.obj_flags |= TOPO_READONLY;
    topo->topo_nets = newObjList(th);
    topo->topo_segs = newObjList(th);
    topo->topo_nodes = newObjListSized(th, 30000);
    topo->topo_ifs = newObjListSized(th, 30000);
    topo->topo_objs = hasFlag(topo, LIST_ALL_OBJS) ? newObjListSized(th, 50000) : nullptr;
    topo->ifs_by_lla = nullptr;
    topo->netsByAddr = newNetTree(th);
    topo->flushlist = wrapperListNew();
    // The stored counts are set aside and the live ones restart at zero for the adds to count up.
    // If 12 nodes were stored and 11 are accepted, the fix-up sees 11 against 12 and marks the
    // summary's counts as changed.
    topo->topo_old_netcnt = topo->topo_netcnt;
    topo->topo_old_segcnt = topo->topo_segcnt;
    topo->topo_old_nodecnt = topo->topo_nodecnt;
    topo->topo_old_ifcnt = topo->topo_ifcnt;
    topo->topo_old_gwcnt = topo->topo_gwcnt;
    topo->topo_netcnt = topo->topo_segcnt = topo->topo_nodecnt = topo->topo_ifcnt = topo->topo_gwcnt = 0;
    // From here until the flag is cleared, flushCountChange writes nothing.
    topo->topo_obj.obj_flags |= TOPO_LOAD_IN_PROGRESS | TOPO_TOPOLOGY_LOADED;
    topo->ei = th->ei;

    // One batch for the lists and the fix-up: the files are locked, checked
    // and read once for the whole load, and the fix-up's node writes synced
    // once when it ends, not per node.
    ndbmBeginBatch(th);
    {  // the members of each segment placed by position as they are read
        // Lives only for this block, so it is gone before the fix-up walks the member lists.
        // Networks come first, then segments, then nodes, so that what a record refers to has been
        // loaded before it.
        const SegMemberOrder order(topo);
        loadList(topo, listNetworks(th), [](TopoInfo t, void* r) { return addNetObj(t, static_cast<Network>(r), 0); },
                 [](void* r) { freeNetwork(static_cast<Network>(r)); });
        loadList(topo, listSegments(th), [](TopoInfo t, void* r) { return addSegObj(t, static_cast<Segment>(r), 0); },
                 [](void* r) { freeSegment(static_cast<Segment>(r)); });
        // Only interfaces enter the address table, so it is made once the
        // nodes are read, with room for all of their interfaces: filled from
        // its smallest size it would move every entry again and again as it
        // grows.
        Wrapper nodes = listNodes(th);
        if (hasFlag(topo, HASH_LLA)) {
            // Takes the larger of the stored total and the sum over the listed nodes, as either
            // may be short. With 1000 stored and 1200 listed, 1200 is used, giving 3 * 1200 + 1 =
            // 3601 buckets. The sum is 64-bit and is clamped before the cast to int.
            long long ifs = topo->topo_old_ifcnt;
            long long listed = 0;
            if (nodes != nullptr)
                for (Wrapper w = nodes->next; w != nodes; w = w->next)
                    if (w->first != nullptr)
                        listed += static_cast<NodeInfo>(w->first)->node_ifcnt;
            if (listed > ifs)
                ifs = listed;
            topo->ifs_by_lla = newIfHashListSized(th, static_cast<int>(ifs < INT_MAX ? ifs : INT_MAX));
        }
        loadList(topo, nodes, [](TopoInfo t, void* r) { return addNodeObj(t, static_cast<NodeInfo>(r), 0); },
                 [](void* r) { freeNode(static_cast<NodeInfo>(r)); });
    }

    topo->topo_obj.obj_flags &= ~static_cast<flag_t>(TOPO_LOAD_IN_PROGRESS);
    // For a read-only topology this corrects the records in memory only, because flushObject
    // returns before any write.
    fixupTopology(topo, 1);
    ndbmEndBatch(th);
    // The handle learns of the topology only now, when it is complete.
    th->topo = topo;
    return topo;
}

// Frees the topology and all it holds; the pointer is dead afterwards. The queue is dealt with
// first, while the records it points to still exist.
void unloadTopology(TopoInfo topo) {
    if (topo == nullptr)
        return;
    TopoHandle th = topoTh(topo);
    // Write what is queued; whatever cannot be written is named in the log
    // before it is freed, so no change disappears unseen.
    for (;;) {
        int r = flushNextFromList(topo);
        if (r == 0)
            break;
        if (r < 0) {
            // The failed entry is the first one, as flushNextFromList drops clean entries ahead of
            // it and leaves it in place. It must be taken off here, or the loop would retry it
            // forever; this way each round shortens the queue.
            Wrapper w = topo->flushlist->next;
            Obj o = O(w->first);
            dblogPrint(th, DBLOG_ERROR, "unloadTopology: changes of %s (id %u) could not be written: %s\n",
                       o->obj_name != nullptr ? o->obj_name : "", o->obj_id, topoErrorText(th));
            freeWrapperNode(w);
        }
    }
    // The second argument tells whether the records go with the set. Lists inside segments and
    // networks are released before their owners, and topo_objs, a second index of the same
    // records, gives up only its container.
    freeObjList(topo->topo_ifs, 0);
    freeObjList(topo->topo_nodes, 1);
    objListForEachAll(topo->topo_segs, freeSegLists, nullptr);
    freeObjList(topo->topo_segs, 1);
    objListForEachAll(topo->topo_nets, freeNetLists, nullptr);
    freeObjList(topo->topo_nets, 1);
    freeObjList(topo->topo_objs, 0);
    freeIfHashList(topo->ifs_by_lla);
    wrapperListFree(topo->flushlist);
    freeNetTree(topo->netsByAddr);
    // Cleared before freeTopoInfo so that the summary carries no pointers to freed sets into it.
    topo->topo_ifs = topo->topo_nodes = topo->topo_segs = topo->topo_nets = topo->topo_objs = nullptr;
    topo->ifs_by_lla = nullptr;
    topo->flushlist = nullptr;
    topo->netsByAddr = nullptr;
    // The handle may hold another topology by now, or none; only a reference to this one is
    // cleared.
    if (th != nullptr && th->topo == topo)
        th->topo = nullptr;
    freeTopoInfo(topo);
}
