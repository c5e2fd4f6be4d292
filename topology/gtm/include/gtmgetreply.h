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

void RestartEntry(Entry& reply);
void CleanEntryLst(EntryLst*& list);
