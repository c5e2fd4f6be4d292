// The relational store's entry points as the engine's tests see them until
// that store is linked: opening fails as a refused connection, and the
// attempt is recorded. Kept apart from the other stand-ins so that a program
// linking the real store takes none of these.
#include "fake_neighbours.h"

#include "topo_handle.h"
#include "topo_sql.h"

extern "C" {

struct TopoStoreSwitch sql_switch = {};

int openTopologySQLDatabase(TopoHandle th, const char*) {
    topmfake::neighbours().calls.push_back("openTopologySQLDatabase");
    topoSetError(th, TOPO_E_SQLCONNECT, -1);
    return -1;
}

TopoHandle openSQLTopologyHandle(const char* name, EventInfo ei, topoDbType) {
    return openTopologyHandle(name, ei, openTopologySQLDatabase);
}

}  // extern "C"
