// The manager's own input: trapd's topology traps as updates of a
// pseudo-session of the dispatcher, on the daemon skeleton.
//
// When trapd's stream fails (trapd ended or restarted), the subscription is
// opened again every retry period until trapd answers, so topology traps
// reach the model again without the manager being restarted. With a state
// file the feed also loses nothing across the manager's own restart: it asks
// trapd for the traps after the last one it applied, and what trapd's backlog
// no longer held is said in the log and to the operator.
#pragma once

#include <memory>
#include <string>

#include "gtmdispatcher.h"
#include "tmstransptrapd.h"

class TrapFeed {
public:
    // gate null: every topology trap is applied.
    TrapFeed(TMSDispatcherFather& dispatcher, int retryMs = 3000, TopoTrapGate* gate = nullptr,
             std::string stateFile = std::string());
    ~TrapFeed();
    TrapFeed(const TrapFeed&) = delete;
    TrapFeed& operator=(const TrapFeed&) = delete;

    // Opens the subscription now, or keeps trying from the loop.
    void start();
    bool connected() const { return transport != nullptr; }

private:
    void open();
    void drop();
    void onReadable();
    void takeWaiting();
    void noteMissed();

    TMSDispatcherFather& disp;
    TopoMgrSessionGtm* pseudo;
    std::unique_ptr<TMSTranspTrapd> transport;
    int fd = -1;
    int retryMs;
    uint64_t retry = 0;
    TopoTrapGate* gate;
    std::string stateFile;
};
