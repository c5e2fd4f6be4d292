#include "gtmproxy.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "gtmcall.h"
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
    if (drainTimer != 0) qzdCancelTimer(drainTimer);
    endCall(nullptr);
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

namespace {

// Whether one of the proxy's applications has sent something not yet read
// (a request, the opening of a line, its end).
bool applicationWaiting() {
    std::vector<pollfd> fds;
    qzdForEachConn([&fds](QZdConn* c) { fds.push_back({qzdFd(c), POLLIN, 0}); });
    return !fds.empty() && poll(fds.data(), fds.size(), 0) > 0;
}

}  // namespace

void XxmapDispatcher::queue(Entry* e) { push(Pending{std::unique_ptr<Entry>(e), false, nullptr}); }
void XxmapDispatcher::queueAsChange(Entry* e) { push(Pending{std::unique_ptr<Entry>(e), true, nullptr}); }
void XxmapDispatcher::queue(std::function<void()> step) { push(Pending{nullptr, false, std::move(step)}); }

void XxmapDispatcher::push(Pending p) {
    pending.push_back(std::move(p));
    if (drainTimer == 0) drainTimer = qzdAfter(0, [this] { drain(); });
}

void XxmapDispatcher::drain() {
    drainTimer = 0;
    // An application's request waits for one entry at most: a map that
    // opens asks one question after another, each waiting for the last.
    for (size_t n = 0; n < chunk && !pending.empty() && (n == 0 || !applicationWaiting()); ++n) {
        Pending p = std::move(pending.front());
        pending.pop_front();
        if (p.step) {
            p.step();
            continue;
        }
        if (mirror) mirror(*p.entry);
        if (p.asChange) p.entry->setNotifId(gtmAVC);
        sendAllAppl(*p.entry);
    }
    // The rest in a later turn: whatever the loop has waiting (a new
    // application, a query) goes first.
    if (!pending.empty() && drainTimer == 0) drainTimer = qzdAfter(0, [this] { drain(); });
}

void XxmapDispatcher::lose(const char* why) {
    if (fd >= 0) qzdUnwatch(fd);
    fd = -1;
    if (reconnectPath.empty()) {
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
    call.reset(new GtmCall(reconnectPath));
    if (call->failed()) {
        endCall(call->why().c_str());
        return;
    }
    qzdWatch(call->fd(), call->events(), [this](int, short) { callStep(); });
    // A manager that is there but silent never answers: the call ends
    // and is made again, the loop serving everyone meanwhile.
    callTimer = qzdAfter(callTimeoutMs, [this] {
        callTimer = 0;
        endCall("the topology manager did not answer the opening of the session in time");
    });
}

void XxmapDispatcher::callStep() {
    int was = call->fd();
    call->advance();
    if (call->fd() != was) {
        qzdUnwatch(was);
        if (call->fd() >= 0) qzdWatch(call->fd(), call->events(), [this](int, short) { callStep(); });
    } else if (call->fd() >= 0) {
        qzdWatch(was, call->events(), [this](int, short) { callStep(); });
    }
    if (call->failed()) {
        endCall(call->why().c_str());
        return;
    }
    if (!call->done()) return;
    TopoMgrSessionAppl* s = call->take();
    endCall(nullptr);
    s->setReplyTimeout(replyTimeoutMs);
    topoMgr = s;
    topoTables.reset(new TopoTables(s));
    int rc = start();
    if (rc != 0) {
        lose("the new session to the topology manager failed");
        return;
    }
    callsFailed = 0;
    qzdLog("the session to the topology manager is open again");
}

void XxmapDispatcher::endCall(const char* why) {
    // The reason may be the call's own, which goes here.
    const std::string reason = why != nullptr ? why : "";
    if (callTimer != 0) qzdCancelTimer(callTimer);
    callTimer = 0;
    if (call != nullptr && call->fd() >= 0) qzdUnwatch(call->fd());
    call.reset();
    if (why == nullptr) return;
    // Once per absence: a manager away for long would fill the log.
    if (callsFailed++ == 0)
        qzdLog("cannot open the session to the topology manager yet (%s): trying again", reason.c_str());
    qzdAfter(reconnectEveryMs, [this] { tryReconnect(); });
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
    for (Entry* e; (e = got++) != nullptr;) queue(e);
    got.actualRestart();
    // A first turn now rather than in the loop's next round: a lone change
    // reaches the applications without the round's wait.
    if (drainTimer != 0) qzdCancelTimer(drainTimer);
    drain();
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (rc != 0) GtmForwardError("XxmapDispatcher::gtmTrapHandler");
    // The manager's end of the line closed: nothing more will come.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        lose("the session to the topology manager ended");
}
