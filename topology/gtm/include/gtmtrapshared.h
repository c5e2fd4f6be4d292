// Routines the trap methods and the get answers share.
#pragma once

#include "gtmmodel.h"
#include "zrotentry.h"

namespace Trap_Method {

// The label (icon) of a graph (kind 0), a vertex (kind 1) or an arc (its
// binding, 4 to 7), deep-copied into out: 0, 0x96000002 for an empty one
// (out unchanged), 0xE0000003 for another kind, or the handler's result.
int GetLabel(int kind, Top* instance, OctetString& out);
int GetIcon(int kind, Top* instance, OctetString& out);

// One reply saying in its applVarId whether the vertex may be deleted: 1
// when no graph holds it, 0 when one does, -1 when that cannot be read.
EntryLst* GetVertexDeleteable(Entry& request, Top* vertex);

// The members-table replies naming the vertex (a vertex-table request) or
// graph (a graph-table request) in every graph that holds it; a new list
// the caller disposes of with CleanEntryLst, or null when none can be made.
EntryLst* GetMemberOf(Entry& request, Top* instance);

// The graph-table replies of every graph that holds the vertex (graph) as a
// member; a new list the caller disposes of with CleanEntryLst, or null
// when no list can be made.
EntryLst* GetVertexMemberOf(Entry& request, Top* vertex);
EntryLst* GetGraphMemberOf(Entry& request, Top* graph);
// The same of the graphs that draw the arc among their member arcs.
EntryLst* GetArcMemberOf(Entry& request, Top* arc);

// A vertex's (kind 1) or graph's (kind 0) new label or icon, copied into
// its member element in every graph that holds it: 0, or the first
// failure's code; an object no graph holds changes nothing.
int ChangeMemberLabel(int kind, Top* instance, const OctetString& label);
int ChangeMemberIcon(int kind, Top* instance, const OctetString& icon);
// An arc's new label or icon, copied into its member-arc element in every
// graph that draws it: 0, or the first failure's code.
int ChangeMemberArcLabel(Top* arc, const OctetString& label);
int ChangeMemberArcIcon(Top* arc, const OctetString& icon);
// A root graph's new label or icon, copied into the root label (icon) of
// each of its additional-graph rows, or of a first row 0 when it has none:
// 0, or 0xE0000002 after the report.
int ChangeRootLabel(Top* graph, const OctetString& label);
int ChangeRootIcon(Top* graph, const OctetString& icon);

// The name of the graph's member of that index; null for a negative index,
// a member without a name or none.
Dn* GetMemberDnByIndex(Top* graph, int index);

// Each additional-graph row of the graph whose root is the member of that
// index takes the member's name as its root: 0, or 0xE0000002 after the
// report.
int SetRootGraphCenter(Top* graph, int rootIndex, Dn* dn);

// The bits of a reply's mask that tell a client an instance has
// sub-objects, without further queries.
enum : attributeBitmap {
    PERF_BOX = 0x04000000u,
    PERF_MEMBER_ARCS = 0x08000000u,
    PERF_MEMBERS = 0x10000000u,
    PERF_UNDERLYING = 0x20000000u,
    PERF_COMPONENTS = 0x40000000u,
    PERF_DETAILS = 0x80000000u,
};
// The performance bits of the instance a name names (0 for none), as the
// model's builders give them.
attributeBitmap SetPerformanceBits(const Dn* dn);

}  // namespace Trap_Method
