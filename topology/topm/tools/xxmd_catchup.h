// xxmd's catch-up with dadi: what changed while xxmd had no session to it
// (xxmd stopped, or dadi gone) is read from dadi's tables once a session is
// subscribed, and mirrored as the notifications would have been.
#pragma once

class TopoTables;
class XxmapDispatcher;

// Every row dadi holds is queued to be mirrored and offered to the proxy's
// applications; behind them, the deletion of every mirrored vertex and
// graph object that dadi no longer holds. 0, or the code of the query of a
// table that could not be read (nothing is queued then).
int xxmdCatchUp(TopoTables& tables, XxmapDispatcher& proxy);
