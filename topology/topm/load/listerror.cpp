// Error recording of the containers.
#include "lists_internal.h"
#include "topo_handle.h"

void topoListError(TopoHandle th, int code) { topoSetError(th, code, 0); }
