// Running a shell command from a program that has its own SIGCHLD handler.
#pragma once

// Runs `command` through /bin/sh and waits for it. SIGCHLD is blocked for the
// duration, so a SIGCHLD handler of the program that reaps children cannot take
// the shell's status away from the wait; a SIGCHLD that arrives meanwhile is
// delivered once the caller's signal mask has been restored exactly.
// Pending standard-I/O output is flushed first so that it comes out before the
// command's own output.
// Returns what system() returns: the shell's wait status (so `exit 3` gives
// 768), -1 when no child could be made, or, for a null command, whether a
// shell is available.
int exec_cmd(const char* command);
