// zrlockd: the lock daemon. Keeps named semaphores for the processes that
// change the same map, so that they take turns.
//
// Every message, both ways, is a block of 271 bytes holding an XDR-encoded
// request (zrlock.h). A client opens a semaphore by name and gets its number
// (never 0: 0 says the name was refused, the table or the peer's share of it
// being full); a lock is granted at once when the semaphore is free, else the
// request waits in line, first come first served, and the reply (command 4)
// goes out when the lock passes to it. Unlock and close get no reply. When a
// connection ends, for whatever reason, its locks are released and its
// waiting requests dropped. Command 10 answers the number of semaphores,
// command 11 the number of lock requests waiting in line.
//
// A name lives while a connection has it open and goes with its last user,
// so the table holds only what is in use. A peer (a local user, as the
// kernel names it over the socket or, from this station, over TCP; else a
// station's address) may have at most its share of names open at once.
//
// Clients come on "/usr/QZ/sockets/zrlockd.socket" (0660, group qz: root or
// members of qz) or on the TCP service "zrlockd", whose peers are this
// station and the stations listed in /usr/QZ/conf/zrlockd.clients. A block
// that does not decode closes its own connection, nobody else's.
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qzdaemon.h"
#include "qzpeers.h"
#include "qzwmsgchannel.h"
#include "semtable.h"
#include "zrlock.h"

namespace {

const char* const kClientsFile = "/usr/QZ/conf/zrlockd.clients";

SemTable table;
QZstationList stations;

// Whom a connection's names are counted against: the kernel's word on it.
// The user of a local peer by either door, as the skeleton told it at
// accept and keeps it for the connection; a loopback peer whose user it
// could not tell is refused then.
std::string peerKey(const QZdConn* c) {
    const QZdPeer& p = qzdPeer(c);
    if (p.userKnown) return "uid " + std::to_string(p.uid);
    return "host " + p.host;
}

void reply(uint64_t connId, int command, int id) {
    QZdConn* c = qzdFindConn(connId);
    if (c == nullptr) return;
    LockMsg m{nullptr, command, 0, id};
    char block[ZRLOCK_MSG_SIZE];
    if (zrLockEncode(&m, block)) qzdSend(c, block, sizeof block);
}

void grant(uint64_t connId, int id) {
    if (connId != 0) reply(connId, ZRLOCK_GRANTED, id);
}

// A refusal is logged when it begins, not for every open it refuses.
void openName(QZdConn* c, const std::string& name) {
    static SemTable::Refusal lastRefusal = SemTable::Refusal::None;
    SemTable::Refusal why = SemTable::Refusal::None;
    const int id = table.open(name, qzdConnId(c), peerKey(c), &why);
    if (why != SemTable::Refusal::None && why != lastRefusal) {
        if (why == SemTable::Refusal::TableFull)
            qzdLog("%s: the table of names is full (%d); new names are refused", qzdPeer(c).describe().c_str(),
                   SemTable::kMaxSemaphores);
        else
            qzdLog("%s: its share of names is full (%d); its new names are refused", qzdPeer(c).describe().c_str(),
                   SemTable::kMaxPerPeer);
    }
    lastRefusal = why;
    reply(qzdConnId(c), ZRLOCK_OPEN, id);
}

long framing(const char*, size_t) {
    return ZRLOCK_MSG_SIZE;
}

void onMessage(QZdConn* c, const char* bytes, size_t len) {
    LockMsg m{};
    if (len != ZRLOCK_MSG_SIZE || !zrLockDecode(bytes, &m)) {
        qzdLog("%s: a message that does not decode; connection closed", qzdPeer(c).describe().c_str());
        qzdClose(c);
        return;
    }
    std::string name = m.name != nullptr ? m.name : "";
    freeLockMsgName(&m.name);
    uint64_t me = qzdConnId(c);
    switch (m.command) {
        case ZRLOCK_OPEN: openName(c, name); break;
        case ZRLOCK_CLOSE: grant(table.close(m.id, me), m.id); break;
        case ZRLOCK_LOCK:
            switch (table.lock(m.id, me)) {
                case SemTable::LockResult::Granted: reply(me, ZRLOCK_GRANTED, m.id); break;
                case SemTable::LockResult::Queued: break;  // answered when it is its turn
                case SemTable::LockResult::Unknown: reply(me, ZRLOCK_REFUSED, m.id); break;
            }
            break;
        case ZRLOCK_UNLOCK: grant(table.unlock(m.id, me), m.id); break;
        case ZRLOCK_COMMAND_ON: reply(me, m.command, static_cast<int>(table.count())); break;
        case ZRLOCK_COMMAND_OFF: reply(me, m.command, static_cast<int>(table.waitingTotal())); break;
        default:
            qzdLog("%s: unknown command %d; connection closed", qzdPeer(c).describe().c_str(), m.command);
            qzdClose(c);
            break;
    }
}

bool onAccept(QZdConn* c) { return qzdAdmitStationOrOperator(c, stations, kClientsFile); }

void onClose(QZdConn* c) {
    for (const auto& [id, next] : table.drop(qzdConnId(c))) grant(next, id);
}

QZdListener listener(int tag) {
    QZdListener l;
    l.tag = tag;
    l.framing = framing;
    l.onAccept = onAccept;
    l.onMessage = onMessage;
    l.onClose = onClose;
    // A client waiting for its turn says nothing for as long as the holder
    // works: never idle out.
    l.idleDeadlineMs = 0;
    return l;
}

}  // namespace

int main(int argc, char**) {
    // The process manager runs the daemon without arguments: a word given by
    // hand is a mistake, refused before the daemon takes its sockets.
    if (argc > 1) {
        std::fputs("usage: zrlockd (no arguments; qzstart zrlockd starts it)\n", stderr);
        return 1;
    }
    QZdDescription d;
    d.name = "zrlockd";
    d.pidFile = "zrlockd.pid";
    d.logFile = "zrlockd.log";
    d.caps.idleDeadlineMs = 0;
    if (qzdInit(d) < 0) return 1;

    uint16_t port = ntohs(static_cast<uint16_t>(QZwGetServicePort(ZRLOCK_SERVICE, 1670)));
    if (int failed = qzdListenForStationsAndOperators(listener(1), ZRLOCK_SOCKET, listener(2), port, stations,
                                                      kClientsFile))
        return failed;
    return qzdRun();
}
