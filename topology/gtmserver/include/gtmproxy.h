// The proxy dispatcher: serves applications of the manager's protocol
// without holding the model, as a special application of the real manager.
// Updates are forwarded to the manager, queries answered by asking it; each
// notification the manager sends is first handed to the mirror (which
// writes it where the proxy's own readers look) and only then offered to
// the proxy's applications, in the order the manager sent them. When the
// session to the manager ends, or the manager leaves a query unanswered
// past the session's reply time-out, the proxy's loop ends with status 1, so
// no application is served a view that no longer changes.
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

    // Subscribes the manager session to everything and watches it. 0 or
    // the send's code.
    int start();

    int handlerRecvNotif(Entry* entry, TopoMgrSessionGtm* session) override;
    int handlerRecvGet(Entry* entry, TopoMgrSessionGtm* session) override;
    // Takes what the manager sent and spreads it.
    void gtmTrapHandler();

    std::function<void(Entry&)> mirror;

private:
    TopoMgrSessionAppl* topoMgr;
    std::unique_ptr<TopoTables> topoTables;
    int fd = -1;
};
