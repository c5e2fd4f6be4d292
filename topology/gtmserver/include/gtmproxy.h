// The proxy dispatcher: serves applications of the manager's protocol
// without holding the model, as a special application of the real manager.
// Updates are forwarded to the manager, queries answered by asking it; each
// notification the manager sends is first handed to the mirror (which
// writes it where the proxy's own readers look) and only then offered to
// the proxy's applications, in the order the manager sent them. The mirror
// is slow beside the manager's bursts: what the manager sent is taken at
// once and queued, and mirrored a chunk per turn of the loop, so the
// proxy's applications are served between chunks (a request waits for one
// entry at most); nothing is dropped and the order stays. When the session to the manager ends, or the manager
// leaves a query unanswered past the session's reply time-out, the session
// is lost: a proxy that can open a new one (reconnectPath) keeps its
// applications, tells them the manager is not there until it is, and opens
// the session again without ever waiting on the manager; one that cannot
// ends its loop with status 1, so no application is served a view that no
// longer changes.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "gtmdispatcher.h"
#include "zrotsession.h"

// Makes the entry a subscription to every kind of change.
void setAllTrapsOn(Entry& e);

class GtmCall;

class XxmapDispatcher : public TMSDispatcherFather {
public:
    // The session to the manager, opened as a special application; owned.
    explicit XxmapDispatcher(TopoMgrSessionAppl* topoMgr);
    ~XxmapDispatcher() override;

    // Subscribes the manager session to everything, watches it and hands
    // the tables to catchUp. 0, the send's code, or the time-out catchUp
    // met (the session is not to be trusted then).
    int start();
    bool connected() const { return topoMgr != nullptr; }

    int handlerRecvNotif(Entry* entry, TopoMgrSessionGtm* session) override;
    int handlerRecvGet(Entry* entry, TopoMgrSessionGtm* session) override;
    // Takes what the manager sent and spreads it.
    void gtmTrapHandler();

    std::function<void(Entry&)> mirror;
    // The manager's local socket, where a lost session is opened again;
    // empty, it is not (the loop ends instead).
    std::string reconnectPath;
    int reconnectEveryMs = 1000;
    // The longest an opening waits for the manager's answers, and the
    // reply time-out each session opened again gets (negative: none).
    int callTimeoutMs = 30000;
    int replyTimeoutMs = -1;
    // Once subscribed, with the session's tables and the proxy: what
    // changed while no session was there is read here. Its result is the
    // code of a query it could not finish, or 0.
    std::function<int(TopoTables&, XxmapDispatcher&)> catchUp;
    // The mirror, then the applications, at once.
    void spread(Entry& e);

    // Behind what waits for the mirror already: the entry (owned) to be
    // spread; to be mirrored as it is and offered to the applications as
    // an attribute change; a step of the proxy's own.
    void queue(Entry* e);
    void queueAsChange(Entry* e);
    void queue(std::function<void()> step);
    // Entries mirrored in one turn of the loop at most; the turn ends
    // sooner when an application has sent something.
    size_t chunk = 32;

private:
    struct Pending {
        std::unique_ptr<Entry> entry;
        bool asChange;
        std::function<void()> step;
    };
    void push(Pending p);
    void drain();
    void lose(const char* why);
    void tryReconnect();
    void callStep();
    void endCall(const char* why);
    TopoMgrSessionAppl* topoMgr;
    std::unique_ptr<TopoTables> topoTables;
    int fd = -1;
    std::deque<Pending> pending;
    QZdTimerId drainTimer = 0;
    std::unique_ptr<GtmCall> call;
    QZdTimerId callTimer = 0;
    int callsFailed = 0;
};
