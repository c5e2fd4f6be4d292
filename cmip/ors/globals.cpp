// The registration daemon's process-wide state, with its defaults.
#include "regsvcd.h"

char G_MyHostName[257];
char MastersNetwork[10];
ORSc G_cache;

int G_eventTimeout = 60;
int G_eventChunkSize = 1024;
// Minutes; 0 switches the master's timed check off, while a slave's is on by default.
long G_masterGCtimer = 0;
// Percent; garbage must exceed it, not just reach it.
long G_masterGCthreshold = 60;
long G_slaveGCtimer = 60;
long G_slaveGCthreshold = 30;
long G_resyncTimer = 240;
int G_cacheSize1 = 100;
int G_cacheSize2 = 100;
int G_cacheSize3 = 100;
int G_cacheSize4 = 100;
OrsSlaveHooks G_slaveHooks;
