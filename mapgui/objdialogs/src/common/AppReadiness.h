// Whether an application may take part in an object's description now: the
// add, describe and attributes-only dialogs ask the same two questions of
// its running state. Inline, as the other private helpers of the groups.
#pragma once

#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "registration/App.h"
#include "registration/AppInfo.h"

namespace objapps {

struct Readiness {
    bool connected = false;      // some instance of it is connected
    bool synchronizing = false;  // a connection of a running group is in a map synchronisation
};

// A connection that began more map synchronisations than it ended makes the
// application synchronizing; only groups whose command still runs count.
inline Readiness readinessOf(App* app) {
    Readiness state;
    CommandList* commands = app != nullptr ? app->commandTable() : nullptr;
    if (commands == nullptr) return state;
    _HashIter it(commands);
    for (_HashItem* e = it(); e != nullptr && !state.synchronizing; e = ++it) {
        auto* command = static_cast<Command*>(e->data());
        if (command == nullptr || command->instances == nullptr || command->instances->size() == 0) continue;
        state.connected = true;
        if (!command->isRunning()) continue;
        _HashIter inst(command->instances);
        for (_HashItem* i = inst(); i != nullptr; i = ++inst) {
            auto* instance = static_cast<CmdInstance*>(i->data());
            if (instance != nullptr && instance->appInfo != nullptr && instance->appInfo->mapSyncs > 0) {
                state.synchronizing = true;
                break;
            }
        }
    }
    return state;
}

// Not running, or interested in one of the three query events, whatever the
// dialog asks.
inline bool available(App* app, const Readiness& state) {
    return !state.connected || app->eventInterest(9) != 0 || app->eventInterest(11) != 0 ||
           app->eventInterest(7) != 0;
}

}  // namespace objapps
