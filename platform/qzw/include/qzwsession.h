// The map-API session of a program: whether it runs as an application of a
// map program. The rest of the client is qzwapi.h.
#pragma once

extern "C" {

// Joins the session of the map program that started this process: connects
// to the port of QZwSessionLoc on the loopback address (then on the host of
// ZRSessionHostname when that is set and the loopback one fails) and sends
// the init message with the pid of _QZwAPiId (else its own) and the key of
// QZwSessionKey. 0, or -1 with QZwError():
//   2   this process already holds a session (it stays as it is)
//   15  not started as an application of a map program (no QZwSessionLoc)
//   244 QZwSessionLoc is not a port number
//   245 the map program cannot be reached
//   242 the init message could not be sent
int QZwInit(void);

}
