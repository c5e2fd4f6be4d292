// The monitor process /usr/QZ/bin/shpmon: found by the program it runs,
// stopped with SIGTERM (SIGKILL only after a bounded wait), started without
// a shell, and restarted only once the old one is gone.
#pragma once

#include <sys/types.h>

#include <string>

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

// The monitor after Apply has written the settings: with a mode of its own
// (0 with, 1 without increase) it is restarted, or started when none runs;
// with no mode (2) a running one is stopped only when the operator chose "No
// Monitor"; configOnly leaves it alone. The line for the messages area, ""
// for none.
std::string applyMonitorControl(int mode, bool configOnly, bool stopRequested);
