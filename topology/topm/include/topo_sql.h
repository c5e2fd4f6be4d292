// What the engine calls of the relational store back end.
#pragma once

#include "topo_handle.h"

#ifdef __cplusplus
extern "C" {
#endif

// Opens a handle on the relational store of the given kind.
TopoHandle openSQLTopologyHandle(const char* name, EventInfo ei, topoDbType kind);
int openTopologySQLDatabase(TopoHandle th, const char* name);
extern struct TopoStoreSwitch sql_switch;

#ifdef __cplusplus
}
#endif
