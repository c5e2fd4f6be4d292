// Slave mode: the loop of a node that follows a master. It applies the
// master's events to its copy, checks the copy against the master and
// repairs it (recent updates, a TCP download, a download over CMIS),
// uploads its own slave entry and the entries a former master left, answers
// gets and the administration tool's requests, and follows a change of
// master.
#pragma once

#include <string>

// The master the database names; empty while none is known.
extern std::string G_masterName;

// Starts slave mode on the daemon's loop (the mode lock is held).
void slaveLoopStart();
// Ends it: descriptors, timers, requests and the database released.
void slaveLoopLeave();
// A check of the copy as soon as the slave is idle.
void slaveRequestResync();
// The slave's state (0 idle, 1 uploading, 2 resynchronising,
// 3 downloading, 4 no master, 5 leaving), for the tests' trace.
int slaveState();
