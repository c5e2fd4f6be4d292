// The map program's signal handlers and the one table of child exits the
// SIGCHLD handler fills and the event loop works off.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <X11/Intrinsic.h>

enum { childTableSize = 100 };

// Filled in parallel; the pending list ends at the first zero pid.
extern pid_t child_pid[childTableSize];
extern int pid_status[childTableSize];
extern int CommandExit;  // set by cmmdexit
// {SIGHUP, SIGINT, SIGQUIT, SIGTERM}, blocked while some handlers run.
extern sigset_t blockSigs;

// Builds the signal sets and installs the handlers.
void installSignalHandlers();
// The default action for every signal in the set (all for null).
void resetSignalHandlers(const sigset_t* signals);
// Works off the pending child exits.
void SigClean(XtPointer clientData);
void recordChildExit(pid_t pid, int status);
// Empties the child-exit table.
void initChildTable();

// Handlers.
void reapchild(int signo);
void cmmdexit(int signo);
void doexit(int signo);
void dodanger(int signo);
// Only the first call does the work.
void killqzw(int signo);
