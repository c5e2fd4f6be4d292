// The sockets the process manager holds for an object manager (F6 of its
// start-up line), as a process it starts receives them: descriptors 3, 4, ...
// with their number in QZSPMD_SOCKETS.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <vector>

// Takes them over: the variable is removed (what the process starts does not
// inherit it by accident) and each descriptor that is a socket is marked to
// close on exec, so that only a deliberate hand-on passes it further. Those
// that are no socket are left alone. Called before the process opens
// anything of its own.
std::vector<int> takePassedSockets();

// What a process takes of them: an IPv4 socket of the type bound to the
// port, listening for a stream one; on the address when one is given.
struct PassedSocketWanted {
    int type = 0;  // SOCK_STREAM or SOCK_DGRAM
    uint16_t port = 0;
    bool anyAddress = true;
    in_addr address{};  // when !anyAddress
};

// The first of the taken sockets that is the one wanted, or -1; every other
// is closed (whatever else came is no business of the process's), and the
// list is emptied. A port of 0 wants none.
int keepPassedSocket(std::vector<int>& passed, const PassedSocketWanted& want);
