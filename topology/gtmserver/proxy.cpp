#include "gtmproxy.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>

#include "qzdaemon.h"

void setAllTrapsOn(Entry& e) {
    e.setTableId(trapGenerationId);
    // Every switch, whatever the row's count of attributes.
    e.setValidAttributes(0xFFFF);
    for (int i = 0; i < 15; i++) e.getRow().slot[i].num = TRAP_ON_7603;
}

XxmapDispatcher::XxmapDispatcher(TopoMgrSessionAppl* s) : topoMgr(s), topoTables(new TopoTables(s)) {}

XxmapDispatcher::~XxmapDispatcher() {
    if (fd >= 0) qzdUnwatch(fd);
    topoTables.reset();
    delete topoMgr;
}

int XxmapDispatcher::start() {
    Entry all;
    setAllTrapsOn(all);
    all.setNotifId(gtmSet);
    int rc = topoMgr->setNotif(all);
    if (rc != 0) return rc;
    fd = topoMgr->getSocketId();
    if (fd < 0) return gtmCode(GTM_NOT_CONNECTED);
    qzdWatch(fd, POLLIN, [this](int, short) { gtmTrapHandler(); });
    // Subscribed first: a change made while the tables are read comes as a
    // notification after them and is not lost between the two. A query
    // left unanswered would have its late answer taken for the next one's.
    rc = catchUp ? catchUp(*topoTables, *this) : 0;
    return rc == gtmCode(GTM_NO_RESPONSE) ? rc : 0;
}

void XxmapDispatcher::spread(Entry& e) {
    if (mirror) mirror(e);
    sendAllAppl(e);
}

void XxmapDispatcher::lose(const char* why) {
    if (fd >= 0) qzdUnwatch(fd);
    fd = -1;
    if (!reconnect) {
        qzdLog("%s: ending, as the views served would no longer change", why);
        qzdStop(1);
        return;
    }
    qzdLog("%s: waiting for it to open the session again", why);
    topoTables.reset();
    delete topoMgr;
    topoMgr = nullptr;
    qzdAfter(reconnectEveryMs, [this] { tryReconnect(); });
}

void XxmapDispatcher::tryReconnect() {
    TopoMgrSessionAppl* s = reconnect();
    if (s == nullptr) {
        qzdAfter(reconnectEveryMs, [this] { tryReconnect(); });
        return;
    }
    topoMgr = s;
    topoTables.reset(new TopoTables(s));
    int rc = start();
    if (rc != 0) {
        lose("the new session to the topology manager failed");
        return;
    }
    qzdLog("the session to the topology manager is open again");
}

int XxmapDispatcher::handlerRecvNotif(Entry* entry, TopoMgrSessionGtm* session) {
    std::unique_ptr<Entry> own(entry);
    GtmError(0, "");
    if (entry->getNotifId() == gtmSet && entry->getTableId() == trapGenerationId) {
        // The application's own subscription: the manager's stays whole.
        int rc = session->setTrapVar(*entry);
        if (rc != 0) GtmForwardError("XxmapDispatcher::handlerRecvNotif");
        return rc;
    }
    if (!connected()) {
        GtmError(gtmCode(GTM_NOT_CONNECTED), "XxmapDispatcher::handlerRecvNotif");
        return GtmGetError();
    }
    if (topoMgr->send7603Trap(*entry) != 0) GtmForwardError("XxmapDispatcher::handlerRecvNotif");
    return GtmGetError();
}

int XxmapDispatcher::handlerRecvGet(Entry* entry, TopoMgrSessionGtm* session) {
    if (!connected()) {
        session->sendRespError(gtmCode(GTM_NOT_CONNECTED));
        return gtmCode(GTM_NOT_CONNECTED);
    }
    EntryLst result;
    gtmReturnCode rc = topoTables->queryEntry(*entry, result, gtmQueryTable);
    if (rc != 0) {
        session->sendRespError(rc);
        GtmForwardError("XxmapDispatcher::handlerRecvGet");
        result.freeUp();
        // The manager's late answer would be taken for the next query's:
        // the session to it can no longer be trusted.
        if (rc == gtmCode(GTM_NO_RESPONSE)) lose("the topology manager did not answer a query in time");
        return rc;
    }
    if (result.length() == 0) {
        session->sendRespError(gtmCode(GTM_EMPTY_ENTRY));
        return 0;
    }
    int n = result.length(), i = 0;
    result.reset();
    for (Entry* e; (e = result++) != nullptr; i++) session->sendGetResp(*e, i + 1 < n ? 1 : 0);
    result.freeUp();
    return 0;
}

void XxmapDispatcher::gtmTrapHandler() {
    EntryLst got;
    gtmReturnCode rc = topoTables->queryNotify(got);
    got.reset();
    for (Entry* e; (e = got++) != nullptr;) spread(*e);
    got.freeUp();
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (rc != 0) GtmForwardError("XxmapDispatcher::gtmTrapHandler");
    // The manager's end of the line closed: nothing more will come.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        lose("the session to the topology manager ended");
}
