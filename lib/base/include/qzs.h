// Process-manager calls: the daemon's side of the link to the process manager
// qzspmd over its management socket.
//
// A daemon calls QZsInit when it starts, QZsInitComplete with SUCCESS or FAILURE
// once its start-up is over, QZsReceive whenever the descriptor that QZsInit
// handed out becomes readable (answering where the command asks for it), and
// QZsDone last. The link and its message buffer are process-wide and unguarded:
// make the calls from the daemon's one loop.
#pragma once

#include <cstdint>

// The management socket of the process manager.
#define QZS_PMD_MGMT_SOCKET "/usr/QZ/sockets/QZsPMD_MGMT"

// Largest message on the link in either direction, its length field included.
#define QZS_MAX_MESSAGE 1024

// Code of a process-manager message. A plain 32-bit integer so that any code the
// manager sends passes through unchanged; the named values follow.
typedef int32_t QZsCodeType;

enum : int32_t {
    NO_CODE = 0,
    SUCCESS = 1,
    FAILURE = 2,
    DONE = 3,
    STATUS = 4,
    NOOP = 5,
    EXIT = 6,
    DEPENDENCY_FAILED = 7,
    START = 8,
    STOP = 9,
    STATUS_REQUEST = 10,  // qzstatus asking the manager (4 is the manager's reply)
    ABORT = 11,
    ERROR = 12,
    PAUSE_REQUEST = 13,   // zrpause to the manager
    RESUME_REQUEST = 14,  // zrresume to the manager
    PAUSE = 15,           // manager to daemon
    RESUME = 16,          // manager to daemon; the daemon answers SUCCESS
    PAUSE_DONE = 17       // daemon to manager, answering PAUSE
};

// One command from the manager, filled by QZsReceive. message points into the
// process's message buffer: it stays valid only until the next QZsInitComplete,
// QZsReceive or QZsDone, so copy it to keep it.
struct QZsPMDCommand {
    QZsCodeType code;
    char* message;
};

// Connects to the manager once per process and stores the link's descriptor
// through sp (when sp is not null). A second call while linked hands out the
// same descriptor without connecting again. 0 when a link exists afterwards,
// -1 when none could be made.
int QZsInit(int* sp);

// Sends one status report (code, this process's id, message; null counts as
// empty; texts of 1012 bytes or more are cut to 1012 bytes without a NUL).
// Returns the report's total length (13 to 1024), or -1 when there is no link or
// the report could not be sent whole (the link is then closed).
int QZsInitComplete(QZsCodeType code, const char* message);

// Waits for and reads one command. Returns its length (4 to 1024) and fills
// *command; -1 when there is no link or the link broke (it is then closed), in
// which case *command is left alone. A null command gives -1 and reads nothing. A command longer than 1024 bytes is cut to
// its first 1024 and the rest is read and dropped.
int QZsReceive(QZsPMDCommand* command);

// Reports the daemon's end: QZsInitComplete(DONE, message); -1 without a link.
int QZsDone(const char* message);
