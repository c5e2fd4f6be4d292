// Root's own record of each of its trace readers, and what root's tracectl
// learns and does through it.
//
// The facility's table carries a reader's process id too, but the group
// writes the table: a word from there names whatever process a member
// wants. So a reader of root's also keeps a record of its own in the
// station's directory of root's run files, which only root writes: its
// process id, its start time and the boot it runs in, which together name
// one process for good (a later process that takes the id starts later, and
// a reboot changes the boot), and a word it sets while it works on a record
// (when it took the record, zero while it waits for one). The record of the
// reader of port slot N is /usr/QZ/pids/ntl_reader.portN, written under an
// unguessable name and renamed into place; the reader maps it and writes
// the word in memory, without a system call per record.
//
// Root acts on a process only through such a record, and only once the
// process it names is still that one (its start time), root's (owner uid
// 0) and the installed reader program (its executable), taken through a
// pidfd so that the id cannot pass to another process between the check
// and the signal.
#pragma once

#include <sys/types.h>

#include <vector>

namespace ntlrun {

// For the reader (root's only: another user's reader writes no record):
// its record of port slot, in place and mapped. False with errno.
bool publish(int slot);
// The reader takes a record (busy) and has written its line (idle).
void busy();
void idle();
// Takes the record away as the reader ends, when it is still this
// reader's.
void withdraw();

// What root's record of slot says of its reader.
enum class State {
    none,     // no record, or not root's or not whole
    gone,     // the process it names is gone (or is another one now)
    stopped,  // root's reader, stopped or traced
    stuck,    // root's reader, on one record for longer than it may take
    reads,    // root's reader, waiting for records or working on one
};
State look(int slot, pid_t* pid = nullptr);

// How long a reader may work on one record before it counts as stuck.
constexpr int kStuckMs = 5000;

// For root's stop, once the facility is removed: waits up to graceMs for
// the readers root's records name to end, ends those that have not (by
// SIGKILL, through their pidfd) and takes away the records of every reader
// that ended. *killed, when given, counts the readers it had to end. False
// when a reader could not be ended; *left, when given, gets their ids.
bool endReaders(int graceMs, int* killed = nullptr, std::vector<pid_t>* left = nullptr);

}  // namespace ntlrun
