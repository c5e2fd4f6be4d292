// Putting one event on every connection of an application, and the end of
// the session, after which the connections of the application's own command
// are closed.
#include <signal.h>

#include <vector>

#include "ConnectionOutput.h"
#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "appmgr/Events.h"
#include "qzhash.h"
#include "qzwmsgchannel.h"
#include "registration/App.h"

namespace {

// The connected channels of the command's instances, in hash order.
void connectedChannels(Command* command, std::vector<_MsgChannel*>* out) {
    if (command == nullptr || command->instances == nullptr || command->instances->size() == 0) return;
    _HashIter it(command->instances);
    for (_HashItem* e = it(); e != nullptr; e = ++it) {
        auto* instance = static_cast<CmdInstance*>(e->data());
        if (instance != nullptr && instance->channel != nullptr && instance->channel->id() >= 0)
            out->push_back(instance->channel);
    }
}

}  // namespace

void App::sendToInstances(_QZwMsg* message) {
    if (message == nullptr || commandTable_ == nullptr) return;
    // The walk over the tables runs with the termination signals held back,
    // since the exit path walks the same tables. The channels are gathered
    // first: a send that closes its overflowing connection must not pull an
    // instance out from under the walk.
    std::vector<_MsgChannel*> channels;
    if (appmgr != nullptr) appmgr->enterCritical(0);
    {
        _HashIter it(commandTable_);
        for (_HashItem* e = it(); e != nullptr; e = ++it) connectedChannels(static_cast<Command*>(e->data()), &channels);
    }
    // A failed send is the connection's own business: its input handling
    // finds the broken channel and ends it.
    for (_MsgChannel* channel : channels) sendOnConnection(channel, message);
    if (appmgr != nullptr) appmgr->leaveCritical(0);
}

void App::sendEndSession(int normalEnd) {
    if (commandTable_ == nullptr || commandTable_->size() == 0) return;
    _QZwMsg message(qzwEndSession);
    if (message.setParameter(normalEnd, dynamicParm) < 0) return;
    sendToInstances(&message);
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &blockSigs, &previous);
    if (command_ != nullptr && command_->instances != nullptr && command_->instances->size() != 0) {
        _HashIter it(command_->instances);
        for (_HashItem* e = it(); e != nullptr; e = ++it) {
            auto* instance = static_cast<CmdInstance*>(e->data());
            if (instance == nullptr) continue;
            if (instance->inputId != 0) {
                XtRemoveInput(instance->inputId);
                instance->inputId = 0;
            }
            if (instance->channel != nullptr) closeAfterOutput(instance->channel);
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}
