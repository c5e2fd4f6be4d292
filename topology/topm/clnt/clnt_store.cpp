// The life of a client handle: connecting to qztopmd, the open handshake,
// the one exchange every operation uses, failure recording, the liveness
// test and the close.
#include "topm_clnt.h"

#include "qzbytes.h"
#include "qzlookup.h"
#include "topm_msg.h"
#include "topo_log.h"
#include "zrotphone.h"

#include <arpa/inet.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

extern "C" {
const char* topm_sockpath = "/usr/QZ/sockets/TOPM.s";
}

namespace {

clntPriv_struct* privOf(TopoHandle th) { return th ? static_cast<clntPriv_struct*>(th->priv) : nullptr; }

// The error pair of the handle and the process, kept across a close.
struct SavedError {
    explicit SavedError(TopoHandle h) : th(h), stat(topo_errstat), num(topo_errno) {}
    void restore() { topoSetError(th, stat, num); }
    TopoHandle th;
    errstat_t stat;
    errnum_t num;
};

_phoneline* callTcp(_phone* phone, const char* host, int port) {
    int netPort = htons(static_cast<uint16_t>(port));
    if (host) return phone->call(host, netPort);
    _phoneline* line = phone->call(netPort);
    if (line) return line;
    char* server = QZDefaultServerName();
    if (server) line = phone->call(server, netPort);
    free(server);
    return line;
}

int clntConnect(TopoHandle th, const char* name) {
    clntPriv_struct* p = privOf(th);
    p->phone = new (std::nothrow) _phone();
    if (!p->phone) {
        topoSetError(th, TOPO_E_SYSTEM, errno);
        return -1;
    }
    _phoneline* line = nullptr;
    if (ZRisClient()) {
        int port = getTopmPort(name);
        char* host = getTopmServer(name);
        line = callTcp(p->phone, host, port);
        free(host);
    } else {
        line = p->phone->call(topm_sockpath);
    }
    if (!line) {
        int e = p->phone->saveerrno ? p->phone->saveerrno : errno;
        topoSetError(th, TOPO_E_CONNECT, e);
        delete p->phone;
        p->phone = nullptr;
        return -1;
    }
    line->setBuffered(1);
    p->line = line;
    return 0;
}

// A failed open: the close (which may talk to the daemon) leaves the error
// that made the open fail.
int failOpen(TopoHandle th) {
    SavedError saved(th);
    closeTopologyHandle(th);
    saved.restore();
    return -1;
}

void closeStore(TopoHandle th) {
    clntPriv_struct* p = privOf(th);
    bool keepHandle = p && p->opening;
    if (p) {
        if (p->line) {
            closeMessage request(p);
            respMessage reply;
            clntCall(th, request, reply);
            delete p->line;
            p->line = nullptr;
        }
        delete p->phone;
        free(p);
    }
    if (!th) return;
    th->priv = nullptr;
    free(th->dbname);
    th->dbname = nullptr;
    if (!keepHandle) free(th);
}

// The type of the reply that comes next, 0 when none can be read. The line
// is a blocking one, so the read itself waits for the reply: no poll first.
int replyType(_phoneline* line) {
    char b[4];
    if (line->id() < 0 || line->peek(4, b) != 4) return 0;
    return static_cast<int>(QZgetNet32(b));
}

}  // namespace

// Slot 0 of clnt_switch.
void clntCloseStore(TopoHandle th) { closeStore(th); }

int clntCall(TopoHandle th, _message& request, _message& reply) {
    topoSetError(th, TOPO_OK, 0);
    clntPriv_struct* p = privOf(th ? th : db_th);
    _phoneline* line = p ? p->line : nullptr;
    if (!line || request.send(line) < 0) {
        clntError(th, TOPO_E_SENDRECV);
        return 1;
    }
    int next = replyType(line);
    if (next == 0) {
        clntError(th, TOPO_E_SENDRECV);
        return 3;
    }
    if (next != reply.getMessageType()) {
        clntError(th, TOPO_E_MSGTYPE);
        return 2;
    }
    if (reply.receive(line) < 0) {
        clntError(th, TOPO_E_SENDRECV);
        return 3;
    }
    return 0;
}

extern "C" {

void clntError(TopoHandle th, int status) {
    TopoHandle h = th ? th : db_th;
    int e = errno;
    if ((h ? h->errstat : topo_errstat) == TOPO_E_XDR) return;
    topoSetError(h, status, e);
    clntPriv_struct* p = privOf(h);
    if (p && p->handler) p->handler(h, p->handlerData);
}

int setClntErrorHandler(TopoHandle th, ClntErrorHandler handler, void* user) {
    if (clntPriv_struct* p = privOf(th)) {
        p->handler = handler;
        p->handlerData = user;
    }
    return 0;
}

int openTopologyClntDatabase(TopoHandle th, const char* name) {
    openRequestMessage request(name, TOPM_PROTOCOL_VERSION);
    openRespMessage reply;
    auto* p = static_cast<clntPriv_struct*>(calloc(1, sizeof(clntPriv_struct)));
    if (!p) topmOutOfMemory(th);
    p->opening = 1;
    th->priv = p;
    th->swtch = &clnt_switch;
    if (clntConnect(th, name) < 0) return failOpen(th);
    if (clntCall(th, request, reply) != 0) return failOpen(th);
    if (reply.getErrStat() != 0) {
        topoSetError(th, reply.getErrStat(), reply.getErrno());
        return failOpen(th);
    }
    p->clientId[0] = reply.getClientId()[0];
    p->clientId[1] = reply.getClientId()[1];
    free(th->dbname);
    th->dbname = strdup(reply.getDbName() ? reply.getDbName() : "");
    if (!th->dbname) topmOutOfMemory(th);
    p->opening = 0;
    return 0;
}

TopoHandle openTopologyClnt(const char* name, EventInfo ei) {
    return openTopologyHandle(name, ei, openTopologyClntDatabase);
}

int pingTopologyServer(TopoHandle th) {
    nullMessage request;
    respMessage reply;
    bool own = th == nullptr;
    if (own) {
        th = openTopologyClnt(nullptr, nullptr);
        if (!th) return 0;
    }
    int alive = clntCall(th, request, reply) == 0 ? 1 : 0;
    if (own) closeTopologyHandle(th);
    return alive;
}

int setDbLogFile(FILE* stream) { return dblogUseStream(stream); }

int clearDbLogFile(void) { return dblogStop(); }

}  // extern "C"
