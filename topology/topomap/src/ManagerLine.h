// The Topology Map's line to qztopmd, watched: the daemon never speaks
// unasked, so the line turning readable between requests is its hang-up
// (the daemon ended or was killed), and a request that cannot be sent or
// answered is the same loss. Either way the application cannot keep its
// symbols: it ends with EX_TEMPFAIL, which tells the map program that the
// manager it listens to is gone (the map program shows the symbols
// unknown and starts the application again until the daemon is back).
#pragma once

#include "topo_handle.h"

// Watches the handle's line from the map session's loop; 0, or -1 when the
// handle has no line to watch.
int watchManagerLine(TopoHandle th);

// Ends the application because qztopmd is gone.
[[noreturn]] void managerGone();
