// The topology daemon client's entry points as the engine's tests see them
// until the client store is linked: the daemon never answers, and opening is
// recorded as refused. Kept apart from the other stand-ins so that a program
// linking the real client takes none of these.
#include "fake_neighbours.h"

#include "topo_events.h"
#include "topo_handle.h"
#include "topo_log.h"

#include <cerrno>

extern "C" {

struct TopoStoreSwitch clnt_switch = {};

int openTopologyClntDatabase(TopoHandle th, const char*) {
    topmfake::neighbours().calls.push_back("openTopologyClntDatabase");
    topoSetError(th, TOPO_E_CONNECT, ECONNREFUSED);
    return -1;
}

TopoHandle openTopologyClnt(const char* name, EventInfo ei) {
    return openTopologyHandle(name, ei, openTopologyClntDatabase);
}

int pingTopologyServer(TopoHandle) { return 0; }

int setDbLogFile(FILE* stream) { return dblogUseStream(stream); }
int clearDbLogFile(void) { return dblogStop(); }

}  // extern "C"
