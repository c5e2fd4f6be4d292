// The proxy dispatcher: serves applications of the manager's protocol
// without holding the model, as a special application of the real manager.
// Updates are forwarded to the manager, queries answered by asking it; each
// notification the manager sends is first handed to the mirror (which
// writes it where the proxy's own readers look) and only then offered to
// the proxy's applications, in the order the manager sent them. When the
// session to the manager ends, or the manager leaves a query unanswered
// past the session's reply time-out, the session is lost: a proxy that can
// open a new one (reconnect) keeps its applications, tells them the manager
// is not there until it is, and opens the session again; one that cannot
// ends its loop with status 1, so no application is served a view that no
// longer changes.
#pragma once

#include <functional>
#include <memory>

#include "gtmdispatcher.h"
#include "zrotsession.h"

// Makes the entry a subscription to every kind of change.
void setAllTrapsOn(Entry& e);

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
    // A new session to the manager, or null while it cannot be opened.
    std::function<TopoMgrSessionAppl*()> reconnect;
    int reconnectEveryMs = 1000;
    // Once subscribed, with the session's tables and the proxy: what
    // changed while no session was there is read here. Its result is the
    // code of a query it could not finish, or 0.
    std::function<int(TopoTables&, XxmapDispatcher&)> catchUp;
    // The mirror, then the applications: an entry read outside the
    // manager's notifications.
    void spread(Entry& e);

private:
    void lose(const char* why);
    void tryReconnect();
    TopoMgrSessionAppl* topoMgr;
    std::unique_ptr<TopoTables> topoTables;
    int fd = -1;
};
