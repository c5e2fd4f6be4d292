// Helpers shared by the loading, lookup, edit and status code of the loaded
// topology.
#pragma once

#include "lists_internal.h"
#include "topo_graph.h"
#include "topo_log.h"

// The position of an interface that has not been placed on its segment.
const uint32_t kNoPosition = 0xFFFFFFFFu;

// Delete of a segment or network in progress (never written meanwhile).
const flag_t kDeleting = 0x8000;
// Member of a cascade delete: its events go out whatever the handle asks.
const flag_t kCascade = 0x2000;

inline Obj O(void* rec) { return static_cast<Obj>(rec); }
inline flag_t topoFlags(TopoInfo t) { return t->topo_obj.obj_flags; }
inline bool hasFlag(TopoInfo t, flag_t f) { return t != nullptr && (t->topo_obj.obj_flags & f) != 0; }
inline bool isRemoved(const void* rec) { return (static_cast<const obj_struct*>(rec)->obj_flags & TOPO_REMOVED) != 0; }
inline TopoHandle topoTh(TopoInfo t) { return t != nullptr ? t->topo_obj.obj_th : nullptr; }
inline bool isLoaded(TopoInfo t) { return t != nullptr && (t->topo_obj.obj_flags & TOPO_TOPOLOGY_LOADED) != 0; }
inline flag_t segKind(const void* rec) { return static_cast<const obj_struct*>(rec)->obj_flags & TOPO_SEGKIND_MASK; }
inline TopoInfo topoOfObj(const void* rec) { return static_cast<const obj_struct*>(rec)->obj_topo; }

// The handle errors of an object go to: its loaded topology's, else its own.
inline TopoHandle objTh(const void* rec) {
    const obj_struct* o = static_cast<const obj_struct*>(rec);
    return o->obj_topo != nullptr ? o->obj_topo->topo_obj.obj_th : o->obj_th;
}

// Puts an added object into its kind's set and, when kept, the set of all.
void enterSets(TopoInfo topo, Obj obj, TopoObjList set);
// Takes a removed object out of its kind's set (or, keeping removed objects,
// leaves it there); true when it was counted and its count must drop.
bool leaveSets(TopoInfo topo, Obj obj, TopoObjList set);
// Takes an object out of its set and the set of all (the delete step with
// KEEP_REMOVED).
void dropFromSets(TopoInfo topo, Obj obj, TopoObjList set);

// For as long as it lives, the load of topo in this thread puts each
// segment's members in place through an ordered index beside the list.
class SegMemberOrder {
public:
    explicit SegMemberOrder(TopoInfo topo);
    ~SegMemberOrder();
    SegMemberOrder(const SegMemberOrder&) = delete;
    SegMemberOrder& operator=(const SegMemberOrder&) = delete;

private:
    struct LoadOrder* outer;
};
// Links pair (a member at pos) into seg's member list where the walk from
// the front would, through the index of the load of topo under way; false,
// linking nothing, when no such load is under way or the list is not in
// order of position.
bool segMemberOrderPlace(TopoInfo topo, Segment seg, Wrapper pair, uint32_t pos);
// seg's member list changes otherwise, or goes: its index is dropped.
void segMemberOrderForget(Segment seg);

// A node whose interfaces go on their segments' connector lists.
bool segConnectorRule(NodeInfo node);
