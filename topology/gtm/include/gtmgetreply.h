// Answers to get requests: the reply entries of one model instance, and
// their disposal. A reply's strings are borrowed (the request's, or the
// model's own buffers lent by a handler's GET): RestartEntry takes them out
// before the reply is deleted, CleanEntryLst does so for a whole list.
#pragma once

#include "gtmmodel.h"
#include "gtmnametree.h"
#include "zrotentry.h"

// Each gives a new list the caller disposes of with CleanEntryLst, or null
// when the reply cannot be made.
EntryLst* GetVertex(Entry& request, Top* vertex);
EntryLst* GetGraph(Entry& request, Top* graph);
EntryLst* GetSimpleConnection(Entry& request, Top* connection);
EntryLst* GetArc(Entry& request, Top* arc);
// The members rows of a father graph: the one of the request's index, or
// of its named component, or else every one in the list's order.
EntryLst* GetMember(Entry& request, Top* graph);
// One members reply of the element appended to list: 0 or 0xE0000002.
int InsertMemberInEntryList(EntryLst& list, Entry& request, const IndexElement& element);

// The additional-graph rows of a graph: the one of the request's index, or
// every one. A reply lends the row's description and shares its root texts.
EntryLst* GetAddGraph(Entry& request, Top* graph);
// One additional-graph reply of the element appended to list: 0 or
// 0xE0000002.
int InsertAddGraphInEntryList(EntryLst& list, Entry& request, AddInfoElement& element);

// The placements of a graph's members: the one of the request's index, or
// of its named member, or every one.
EntryLst* GetAddMember(Entry& request, Top* graph);
// One additional-members reply of the element appended to list: 0 or
// 0xE0000002.
int InsertAddMemberInEntryList(EntryLst& list, Entry& request, const IndexElement& element);

// The member arcs of a father graph: the one of the request's index, or of
// its named arc, or else every one; a reply shares the element's texts.
EntryLst* GetMemberArc(Entry& request, Top* graph);
int InsertMemberArcInEntryList(EntryLst& list, Entry& request, const IndexElement& element);
// The attached arcs of a father graph: the one of the request's index, or
// every one; each reply carries every field.
EntryLst* GetAttachedArc(Entry& request, Top* graph);
int InsertAttachedArcInEntryList(EntryLst& list, Entry& request, const IndexElement& element);

// The SAP rows of a vertex: the one of the request's index, or every one.
EntryLst* GetSap(Entry& request, Top* vertex);
// Appends to list the SAP replies of the vertex, only the one of the
// request's index when indexGiven: 0 or the failure's code.
int FillEntry(Entry& request, bool indexGiven, EntryLst& list, Top* vertex);

// The underlying-connection rows of a simple connection: the one of the
// request's index, or of its named underlying connection (null when not
// there), or every one.
EntryLst* GetUnderlyingConnection(Entry& request, Top* connection);
// One reply of the element, of that name binding, appended to list: 0 or
// 0xE0000002.
int InsertUlcInEntryList(EntryLst& list, Entry& request, nameBinding7603Type binding, const IndexElement& element);

// The component rows of a father arc, chosen as the underlying
// connections' are.
EntryLst* GetUlArc(Entry& request, Top* arc);
int InsertUlaInEntryList(EntryLst& list, Entry& request, nameBinding7603Type binding, const IndexElement& element);

// Whether a graph or an arc may be deleted, one reply with the answer in
// its applVarId (1 yes, 0 no, -1 unreadable): a graph that no graph holds,
// that no arc is attached to and that has no member arcs or members; an
// arc that no graph holds or has attached and that has no components.
EntryLst* GetGraphDeleteable(Entry& request, Top* graph);
EntryLst* GetArcDeleteable(Entry& request, Top* arc);

void RestartEntry(Entry& reply);
void CleanEntryLst(EntryLst*& list);
