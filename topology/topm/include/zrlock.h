// Client of the lock daemon zrlockd: named semaphores that processes changing
// the same map lock to serialise their work.
//
// Every message, both ways, is a block of exactly ZRLOCK_MSG_SIZE bytes: the
// XDR encoding of a LockMsg at its front, zeros after it. Open and lock wait
// for the daemon's reply; close and unlock return once the request is sent.
// The daemon is on this host's socket "/usr/QZ/sockets/zrlockd.socket" or,
// when the management server is another host, on its TCP service "zrlockd".
#pragma once

#include <rpc/types.h>
#include <rpc/xdr.h>

class _phone;
class _phoneline;

enum { ZRLOCK_MSG_SIZE = 271, ZRLOCK_MAX_NAME = 255 };

#define ZRLOCK_SOCKET "/usr/QZ/sockets/zrlockd.socket"
#define ZRLOCK_SERVICE "zrlockd"

// Commands.
enum {
    ZRLOCK_OPEN = 0,
    ZRLOCK_CLOSE = 1,
    ZRLOCK_LOCK = 2,
    ZRLOCK_UNLOCK = 3,
    ZRLOCK_GRANTED = 4,   // the daemon's reply to a lock that it granted
    ZRLOCK_REFUSED = 5,   // the daemon's reply to a lock of a semaphore it does not know
    ZRLOCK_COMMAND_ON = 10,
    ZRLOCK_COMMAND_OFF = 11,
};

struct LockMsg {
    char* name;   // owned; null is sent as the empty text
    int command;
    int sock;     // the client's socket number of its line
    int id;       // the semaphore number
};

// Encodes or decodes a LockMsg; non-zero on success. A decoded name is the
// caller's (freeLockMsgName).
bool_t xdr_lockMsg(XDR* xdrs, LockMsg* msg);
void freeLockMsgName(char** name);

// Whole-block helpers over xdr_lockMsg: encode into a zeroed block (0 when it
// does not fit), decode a block (0 when malformed: a name over 255
// characters or running past the block).
int zrLockEncode(const LockMsg* msg, char block[ZRLOCK_MSG_SIZE]);
int zrLockDecode(const char block[ZRLOCK_MSG_SIZE], LockMsg* msg);

// The semaphore's number, or 0 on failure; *line receives the connected line
// (null when the connection failed) for the other calls.
int zrOpenSemaphore(const char* name, _phone* phone, _phoneline** line);
void zrCloseSemaphore(int id, _phoneline* line);
// 1 when the lock was granted, else 0. Waits until the daemon grants it.
int zrLockSemaphore(int id, _phoneline* line);
// 1 when the request was sent, else 0.
int zrUnlockSemaphore(int id, _phoneline* line);
// A request of its own on a new connection: command 10 when flag is not
// null, else 11. The reply's id, or 0.
int zrSemaphoreCommand(void* flag, _phone* phone, _phoneline** line);
