// The monitor process /usr/QZ/bin/shpmon: found by the program it runs,
// stopped with SIGTERM (SIGKILL only after a bounded wait), started without
// a shell, and restarted only once the old one is gone.
#pragma once

#include <sys/types.h>

extern const char* const kShpmonProgram;

// The pid of a running monitor, 0 for none.
pid_t findmonitor();
// true once the process has gone (it ends on SIGTERM within graceMs, or on
// SIGKILL after it).
bool stopMonitor(pid_t pid, int graceMs = 5000);
// The new monitor's pid, or -1.
pid_t startMonitor();
// Stops a running monitor and, once it is gone, starts the new one: the new
// pid, or -1 when the old one would not go or the new one would not start.
pid_t restartMonitor(pid_t running);
