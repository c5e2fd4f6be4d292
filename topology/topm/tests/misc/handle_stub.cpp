// The current handle, for the tests that run the log and printing without
// the store's code.
#include "topo_handle.h"

TopoHandle db_th = nullptr;
