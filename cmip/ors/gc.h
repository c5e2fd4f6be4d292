// When the registration database is worth a garbage collection.
#pragma once

#include <ctime>

#include "orsf.h"

// The time of the last check that read the whole file (0 before any).
extern time_t G_lastGarbageCheck;

// 1 when the mode's interval (master: G_masterGCtimer, else G_slaveGCtimer,
// in minutes; 0 never) has passed since the later of the last collection
// and the last check.
int timeForGarbageCheck(ORSf& db, int master, time_t now);
// 1 when deleted lines are strictly more than the mode's threshold percent
// of the file's lines; the check's time is kept.
int tooMuchGarbage(ORSf& db, int master, time_t now);
