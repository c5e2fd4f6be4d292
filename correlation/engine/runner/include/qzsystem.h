// qzSystem: one child command at a time, run through /bin/sh, with optional
// pipes to its standard input, output and error, a bounded wait that kills
// the command's whole process group when the time runs out, and reads of
// what the command wrote.
//
// Order of use: _QZSystemOpen, _QZSystemExec (or _QZSystemExecEnv), then
// either _QZSystemWait and the reads, or _QZSystemDetach; last _QZSystemClose.
//
// The runner takes no alarm or timer of the process: the wait watches the
// child and the pipes with poll, so an alarm the owner has set keeps running
// and its SIGALRM action stays as it was. SIGCHLD is at its default action
// from a start to the wait or detach (an ignored SIGCHLD would have the
// system collect the child first), then as the owner had it; SIGPIPE is
// ignored only during a write. While waiting it drains both output
// pipes into memory, so a command that writes more than a pipe holds still
// ends by itself and every byte is there for the reads afterwards.
//
// A child not waited for is put on the detached list; the owner's loop calls
// _QZSystemReap, which collects those children by their process ids and
// never any other child of the process.
#pragma once

#include <sys/types.h>

// Pipes for the streams asked for (non-zero). 0 ready; -1 a pipe could not be
// made (errno from pipe); -2 an earlier command's pipes were still open: they
// are closed, errno 0, nothing started.
int _QZSystemOpen(int wantStdin, int wantStdout, int wantStderr);

// Starts "/bin/sh -c command" in a process group of its own, with only
// descriptors 0 to 2 open. 0 in the caller; -1 when the fork failed.
int _QZSystemExec(const char* command);
// The same, with exactly the given environment (NAME=value entries, null at
// the end); a null environment is the caller's own.
int _QZSystemExecEnv(const char* command, char* const* environment);

// Waits at most `seconds` (at least 1). The exit code 0 to 255, or 128 plus
// the signal that ended the shell; -1 the time ran out and the command's
// process group was killed and its leader collected; -2 the wait failed
// otherwise (no child to wait for). errno 0 on -1 and -2.
int _QZSystemWait(int seconds);

// Leaves the child running: it joins the detached list that _QZSystemReap
// collects. 0; -1 when there is no child.
int _QZSystemDetach();
// Collects every detached child that has ended, without blocking; returns
// how many. The owner's loop calls it.
int _QZSystemReap();
// Detached children not collected yet.
int _QZSystemDetachedCount();

// What the command wrote that the wait drained first, then one non-blocking
// read of the pipe: at most size - 1 bytes, NUL-terminated. The count; 0 at
// the end of the data; -1 nothing there yet; -2 that stream is not piped
// (errno 0). A size of 0 writes nothing.
int _QZSystemReadOut(char* buffer, int size);
int _QZSystemReadErr(char* buffer, int size);

// One write to the command's standard input: the count; -1 the command no
// longer reads (the process is not ended by SIGPIPE); -2 not piped.
int _QZSystemWrite(const char* data, int length);

// Close the parent's end of one stream: the close's result; -1 not piped.
int _QZSystemCloseIn();
int _QZSystemCloseOut();
int _QZSystemCloseErr();
// The three closes ORed, then every descriptor the runner holds closed; the
// slot is idle again.
int _QZSystemClose();

// The child of the last start; -1 before the first.
pid_t _QZSystemChildPid();
