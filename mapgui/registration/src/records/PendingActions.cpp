#include "PendingActions.h"

#include <memory>
#include <string>
#include <vector>

#include "appmgr/CmdInstance.h"
// The connection code's capped output (its directory is on this group's include path).
#include "ConnectionOutput.h"
#include "qztl.h"
#include "qzwmsgchannel.h"
#include "registration/Action.h"

namespace {

struct PendingMessage {
    CmdInstance* instance;
    unsigned int pid;  // as it was when the message was kept
    std::unique_ptr<_QZwMsg> message;
    std::string appName;
    std::string actionName;
};

// In the order the actions were run; only the event loop touches it.
std::vector<PendingMessage>& pending() {
    static std::vector<PendingMessage> messages;
    return messages;
}

bool isConnected(const CmdInstance* instance) {
    return instance->dispatcher != nullptr && instance->channel != nullptr;
}

void logLost(const PendingMessage& m, const char* why) {
    QZuLogS(80, 1, "qzw", 6, 0, "Action message lost: application %s, action %s, process %u: %s\n",
            m.appName.c_str(), m.actionName.c_str(), m.pid, why);
}

// The instance's messages, taken out of the store in their order.
std::vector<PendingMessage> takeFor(CmdInstance* instance) {
    std::vector<PendingMessage> mine;
    std::vector<PendingMessage>& all = pending();
    std::vector<PendingMessage> rest;
    for (PendingMessage& m : all)
        (m.instance == instance ? mine : rest).push_back(std::move(m));
    all = std::move(rest);
    return mine;
}

}  // namespace

int deliverActionMessage(CmdInstance* instance, _QZwMsg* message, const char* appName, const char* actionName) {
    std::unique_ptr<_QZwMsg> owned(message);
    if (instance == nullptr || message == nullptr)
        return -1;
    // Earlier messages still waiting go first: the order of the actions holds.
    if (isConnected(instance) && Action::pendingMessageCount(instance) == 0)
        return sendOnConnection(instance->channel, message) < 0 ? -1 : 0;
    pending().push_back(PendingMessage{instance, instance->pid, std::move(owned), appName != nullptr ? appName : "",
                                       actionName != nullptr ? actionName : ""});
    if (isConnected(instance))
        return Action::sendPendingMessages(instance) < 0 ? -1 : 0;
    return 0;
}

int Action::sendPendingMessages(CmdInstance* instance) {
    if (instance == nullptr || !isConnected(instance))
        return 0;
    std::vector<PendingMessage> mine = takeFor(instance);
    int sent = 0;
    for (PendingMessage& m : mine) {
        if (sent >= 0 && sendOnConnection(instance->channel, m.message.get()) == 0) {
            ++sent;
            continue;
        }
        logLost(m, "the connection failed");
        sent = -1;
    }
    return sent;
}

void Action::dropPendingMessages(CmdInstance* instance) {
    if (instance == nullptr)
        return;
    for (const PendingMessage& m : takeFor(instance))
        logLost(m, "the process ended before it connected");
}

int Action::pendingMessageCount(CmdInstance* instance) {
    int n = 0;
    for (const PendingMessage& m : pending())
        n += m.instance == instance;
    return n;
}
