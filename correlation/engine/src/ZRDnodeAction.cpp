// The sender of action-server commands: one connection per command, over
// the server's socket, which only root's requests pass.
#include <cstring>
#include <memory>
#include <new>
#include <ostream>

#include "actiondnode.h"
#include "actionfields.h"
#include "aotlog.h"
#include "esemessage.h"

namespace {

// Kept between commands; let go when a connection fails.
_MsgChannel* channel = nullptr;
void (*refusalReport)(const std::string&) = nullptr;

std::string named(const ActionLineSender& from) {
    std::string who;
    if (!from.ruleSet.empty()) who += "rule set " + from.ruleSet;
    if (!from.node.empty()) who += (who.empty() ? "" : ", ") + std::string("node ") + from.node;
    return who.empty() ? "an action line" : who + ": its action line";
}

}  // namespace

void setActionRefusalReport(void (*report)(const std::string&)) { refusalReport = report; }

int sendActionLine(const std::string& line, const std::vector<std::string>& programEnv, const ActionLineSender& from) {
    if (line.size() > actionfields::kMaxLine) {
        const std::string why = named(from) + " of " + std::to_string(line.size()) + " bytes is longer than " +
                                std::to_string(actionfields::kMaxLine) + ": not sent to actionsvr";
        AOT_ERROR << why << std::endl;
        if (refusalReport) refusalReport(why);
        return 0;
    }
    // The message points into these; they outlive it.
    std::string text = line;
    std::vector<std::string> entries = programEnv;
    std::vector<char*> list;
    for (std::string& e : entries) list.push_back(&e[0]);
    list.push_back(nullptr);
    std::unique_ptr<_ESEMsg> msg(new (std::nothrow) _ESEMsg(actionfields::kRequest));
    if (!msg) {
        AOT_ERROR << "could not create message for actionsvr " << std::endl;
        return 0;
    }
    // A line with a NUL in it (only a command can hold one: fields escape
    // theirs) would be cut as a String: it goes whole in the long form.
    const bool shortForm = text.size() < actionfields::kShortLine && text.find('\0') == std::string::npos;
    const int form = shortForm ? actionfields::kShortForm : actionfields::kLongForm;
    char* chars = &text[0];
    const EseBlock block{int32_t(text.size()), chars};
    char** listStart = list.data();
    if (msg->setIntParameter(&form, 0) < 0 ||
        (shortForm ? msg->setStringParameter(&chars, 0) : msg->setBlockParameter(&block, 0)) < 0 ||
        (!entries.empty() && msg->setStringListParameter(&listStart, 0) < 0)) {
        AOT_ERROR << " Memory allocation failure...could not send command to actionsvr" << std::endl;
        return 0;
    }
    if (channel == nullptr) channel = new (std::nothrow) _MsgChannel(nullptr);
    if (channel == nullptr) {
        AOT_ERROR << " Memory allocation failure..could not open connection to actionsvr" << std::endl;
        return 0;
    }
    if (channel->call("/usr/QZ/sockets/actionsvr.socket")) {
        AOT_TRACE(AOT_ACTIONS) << "successfull call to actionsvr " << std::endl;
        msg->send(channel);
        channel->shutdown();
    } else {
        AOT_ERROR << "unable to connect to actionsvr daemon" << std::endl;
        channel->shutdown();
        delete channel;
        channel = nullptr;
    }
    return 0;
}

void sendNodeLine(const std::string& line, const std::vector<std::string>& programEnv, const std::string& ruleSet,
                  const Dnode& node) {
    if (line.empty()) return;
    sendActionLine(line, programEnv, {ruleSet, std::string(node.typeName().text()) + " \"" + node.getLabel() + "\""});
}

int sendActionServerCommand(const char* command) { return sendActionLine(command ? command : "", {}, {}); }
