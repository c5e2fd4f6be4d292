// The sockets the process manager holds for an object manager (F6 of its
// start-up line), as a process it starts receives them: descriptors 3, 4, ...
// with their number in QZSPMD_SOCKETS.
#pragma once

#include <vector>

// Takes them over: the variable is removed (what the process starts does not
// inherit it by accident) and each descriptor that is a socket is marked to
// close on exec, so that only a deliberate hand-on passes it further. Those
// that are no socket are left alone. Called before the process opens
// anything of its own.
std::vector<int> takePassedSockets();
