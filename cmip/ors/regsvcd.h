// The registration daemon's process-wide state and its modes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "orsc.h"

class ORSfrw;

extern char G_MyHostName[257];
extern char MastersNetwork[10];
extern ORSc G_cache;

extern int G_eventTimeout;
extern int G_eventChunkSize;
extern long G_masterGCtimer;
extern long G_masterGCthreshold;
extern long G_slaveGCtimer;
extern long G_slaveGCthreshold;
extern long G_resyncTimer;
extern int G_cacheSize1;
extern int G_cacheSize2;
extern int G_cacheSize3;
extern int G_cacheSize4;

// 0 when the options are good, 1 otherwise.
int parseOpts(int* argc, char*** argv);
void setMyHostName();
// The node-identity rule: the value names this node.
bool namesThisNode(const std::string& value);
// The database path: the configuration directory's "qzors".
std::string orsDatabasePath();

// 0 master, 1 slave, 2 read-only.
int findMode();
// The database findMode opened when it chose the slave mode (null once
// taken, or after another choice): the slave starts from its index.
std::unique_ptr<ORSfrw> takeFoundDatabase();
// Starts the mode findMode chose; a mode that ends asks for the decision
// again through decideMode.
void decideMode();
void cacheMain();
void masterMain();
void slaveMain();
// Slave mode's work, which lives above this library: started once the
// mode lock is held, and ended when the mode is left.
struct OrsSlaveHooks {
    void (*start)() = nullptr;
    void (*leave)() = nullptr;
};
extern OrsSlaveHooks G_slaveHooks;
// The bind to the postmaster, tried again while it does not accept it yet:
// after waits of 0.5, 1, 2, 4, 8 and 16 seconds the daemon gives up
// (message 3 with who); after postmasterLost also while there is none.
// bound is given the socket.
void bindPostmasterThen(std::function<void(int)> bound, const char* who, int waitTenths = 5);
// The postmaster's link failed under the mode (who: the mode's name): the
// mode is left and started again, its bind waiting for a postmaster to come
// back (at most three minutes, then the daemon ends with message 3).
void postmasterLost(const char* who);
// Ends the mode that runs (its descriptors, timers and locks).
void leaveMode();

// Ends the process with the status, the process manager told: inside the
// loop the loop stops once the calling handler returns (callers return at
// once), before it the process exits.
void fatalCleanup(int status);
