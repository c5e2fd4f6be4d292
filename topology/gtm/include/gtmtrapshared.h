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

}  // namespace Trap_Method
