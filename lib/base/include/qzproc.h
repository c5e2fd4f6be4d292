// What the kernel's process table says of a process or thread: the fields
// of /proc/PID/stat the station looks at, and a descriptor that stays with
// the process it was opened for (a pid read later may be another's).
#pragma once

#include <sys/types.h>

// The fields of /proc/ID/stat: the state letter ('R', 'S', 'D', 'T', 'Z',
// 'X', ...), the parent's id and the start time in clock ticks since the
// boot.
struct QZprocStat {
    char state = 0;
    pid_t parent = 0;
    unsigned long long start = 0;
};

// Reads them for the process or thread id (a thread's id names its own
// entry too). False when /proc has nothing to say: no such id, or one it
// hides. Async-signal-safe: system calls and a buffer on the stack; the
// command's name, which may hold blanks and parentheses, is passed over at
// its last ')'.
bool QZreadProcStat(pid_t id, QZprocStat* out);

// A pidfd of the process (pidfd_open); -1 with errno, ENOSYS where the
// kernel or the build has none.
int QZpidfdOpen(pid_t pid);
