// The client side of the lock daemon zrlockd.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "qzlookup.h"
#include "qztl.h"
#include "zrlock.h"
#include "zrotphone.h"

namespace {

// One buffer per operation, kept for the life of the process.
enum Op { OpOpen, OpClose, OpLock, OpUnlock, OpCommand, OpCount };
char* buffers[OpCount];

char* bufferOf(Op op) {
    if (buffers[op] == nullptr) buffers[op] = static_cast<char*>(malloc(ZRLOCK_MSG_SIZE));
    return buffers[op];
}

void trace(const char* fmt, const char* text, int number) {
    if (text != nullptr)
        QZuTraceS(50, 0x8000000, "zrlockd", 1, 0, fmt, text);
    else
        QZuTraceS(50, 0x8000000, "zrlockd", 1, 0, fmt, number);
}

// The line to the daemon: its socket on the server itself, else the TCP
// service of the server.
_phoneline* connectDaemon(_phone* phone) {
    if (phone == nullptr) return nullptr;
    char local[256] = {};
    if (gethostname(local, sizeof local - 1) != 0) return nullptr;
    char* server = QZDefaultServerName();
    if (server == nullptr) return nullptr;
    _phoneline* line = strcmp(server, local) != 0 ? phone->call(server, ZRLOCK_SERVICE) : phone->call(ZRLOCK_SOCKET);
    free(server);
    return line;
}

// Sends the request; with a reply wanted, receives it into *reply. 1 or 0.
int exchange(Op op, _phoneline* line, const LockMsg& request, LockMsg* reply) {
    if (line == nullptr) return 0;
    char* buf = bufferOf(op);
    if (buf == nullptr) return 0;
    if (!zrLockEncode(&request, buf)) return 0;
    if (line->send(ZRLOCK_MSG_SIZE, buf) < 0) return 0;
    if (reply == nullptr) return 1;
    memset(buf, 0, ZRLOCK_MSG_SIZE);
    if (line->receive(ZRLOCK_MSG_SIZE, buf) <= 0) return 0;
    if (!zrLockDecode(buf, reply)) return 0;
    freeLockMsgName(&reply->name);
    return 1;
}

}  // namespace

int zrOpenSemaphore(const char* name, _phone* phone, _phoneline** line) {
    trace("   Trace:   zrOpenSemaphore (%s)", name != nullptr ? name : "", 0);
    if (line == nullptr) return 0;
    *line = nullptr;
    // A name that cannot be encoded fails before any connection is made.
    if (name != nullptr && strlen(name) > ZRLOCK_MSG_SIZE - 16 - 3) return 0;
    if (bufferOf(OpOpen) == nullptr) return 0;
    *line = connectDaemon(phone);
    if (*line == nullptr) return 0;
    LockMsg req{const_cast<char*>(name), ZRLOCK_OPEN, 0, 0};
    LockMsg reply{};
    if (!exchange(OpOpen, *line, req, &reply)) return 0;
    return reply.id;
}

void zrCloseSemaphore(int id, _phoneline* line) {
    trace("   Trace:   zrCloseSemaphore (%d)", nullptr, id);
    if (line == nullptr) return;
    LockMsg req{nullptr, ZRLOCK_CLOSE, line->id(), id};
    exchange(OpClose, line, req, nullptr);
}

int zrLockSemaphore(int id, _phoneline* line) {
    trace("   Trace:   zrLockSemaphore (%d)", nullptr, id);
    if (line == nullptr) return 0;
    LockMsg req{nullptr, ZRLOCK_LOCK, line->id(), id};
    LockMsg reply{};
    if (!exchange(OpLock, line, req, &reply)) return 0;
    return reply.command == ZRLOCK_GRANTED ? 1 : 0;
}

int zrUnlockSemaphore(int id, _phoneline* line) {
    trace("   Trace:   zrUnlockSemaphore (%d)", nullptr, id);
    if (line == nullptr) return 0;
    LockMsg req{nullptr, ZRLOCK_UNLOCK, line->id(), id};
    return exchange(OpUnlock, line, req, nullptr);
}

int zrSemaphoreCommand(void* flag, _phone* phone, _phoneline** line) {
    if (line == nullptr) return 0;
    *line = nullptr;
    if (bufferOf(OpCommand) == nullptr) return 0;
    *line = connectDaemon(phone);
    if (*line == nullptr) return 0;
    LockMsg req{nullptr, flag != nullptr ? ZRLOCK_COMMAND_ON : ZRLOCK_COMMAND_OFF, 0, 0};
    LockMsg reply{};
    if (!exchange(OpCommand, *line, req, &reply)) return 0;
    return reply.id;
}
