// The sender of action-server commands: one connection per command, over
// the server's socket, which only root's requests pass; the connection is
// the action sender's (actionsender.h), which never waits for the server.
#include <cstring>
#include <memory>
#include <new>
#include <ostream>

#include "actiondnode.h"
#include "actionfields.h"
#include "actionsender.h"
#include "aotlog.h"
#include "esemessage.h"

namespace {

void (*refusalReport)(const std::string&) = nullptr;

std::string named(const ActionLineSender& from) {
    std::string who;
    if (!from.ruleSet.empty()) who += "rule set " + from.ruleSet;
    if (!from.node.empty()) who += (who.empty() ? "" : ", ") + std::string("node ") + from.node;
    return who.empty() ? "an action line" : who + ": its action line";
}

char* copyOf(const std::string& text) {
    char* c = new (std::nothrow) char[text.size() + 1];
    if (c) std::memcpy(c, text.c_str(), text.size() + 1);
    return c;
}
}  // namespace

bool fillActionRequest(_ESEMsg& m, const std::string& line, const std::vector<std::string>& programEnv) {
    // A line with a NUL in it (only a command can hold one: fields escape
    // theirs) would be cut as a String: it goes whole in the long form.
    const bool shortForm = line.size() < actionfields::kShortLine && line.find('\0') == std::string::npos;
    const int form = shortForm ? actionfields::kShortForm : actionfields::kLongForm;
    if (m.setIntParameter(&form, 0) < 0) return false;
    char* text = shortForm ? copyOf(line) : new (std::nothrow) char[line.size() ? line.size() : 1];
    if (text == nullptr) return false;
    const EseBlock block{int32_t(line.size()), text};
    if (!shortForm) std::memcpy(text, line.data(), line.size());
    if ((shortForm ? m.setStringParameter(&text, 1) : m.setBlockParameter(&block, 1)) < 0) {
        delete[] text;
        return false;
    }
    if (programEnv.empty()) return true;
    char** list = new (std::nothrow) char*[programEnv.size() + 1]();
    if (list == nullptr) return false;
    for (size_t i = 0; i < programEnv.size(); ++i) {
        list[i] = copyOf(programEnv[i]);
        if (list[i] == nullptr) {
            for (size_t k = 0; k < i; ++k) delete[] list[k];
            delete[] list;
            return false;
        }
    }
    if (m.setStringListParameter(&list, 1) < 0) {
        for (size_t i = 0; list[i]; ++i) delete[] list[i];
        delete[] list;
        return false;
    }
    return true;
}

void setActionRefusalReport(void (*report)(const std::string&)) { refusalReport = report; }

int sendActionLine(const std::string& line, const std::vector<std::string>& programEnv, const ActionLineSender& from) {
    if (line.size() > actionfields::kMaxLine) {
        const std::string why = named(from) + " of " + std::to_string(line.size()) + " bytes is longer than " +
                                std::to_string(actionfields::kMaxLine) + ": not sent to actionsvr";
        AOT_ERROR << why << std::endl;
        if (refusalReport) refusalReport(why);
        return 0;
    }
    std::unique_ptr<_ESEMsg> msg(new (std::nothrow) _ESEMsg(actionfields::kRequest));
    if (!msg) {
        AOT_ERROR << "could not create message for actionsvr " << std::endl;
        return 0;
    }
    if (!fillActionRequest(*msg, line, programEnv)) {
        AOT_ERROR << " Memory allocation failure...could not send command to actionsvr" << std::endl;
        return 0;
    }
    ActionSender& sender = actionSender();
    // A run of refusals is told at its first and every thousandth.
    static unsigned long refusedInRun = 0;
    if (sender.send(msg->framed()) != ActionSender::Outcome::refused) {
        refusedInRun = 0;
        return 0;
    }
    if (++refusedInRun == 1 || refusedInRun % 1000 == 0) {
        const std::string why = named(from) + " is not sent: " + std::to_string(sender.waiting()) + " lines (" +
                                std::to_string(sender.waitingBytes()) + " bytes) already wait for actionsvr (" +
                                std::to_string(refusedInRun) + " refused in a row)";
        AOT_ERROR << why << std::endl;
        if (refusalReport) refusalReport(why);
    }
    return 0;
}

void sendNodeLine(const std::string& line, const std::vector<std::string>& programEnv, const std::string& ruleSet,
                  const Dnode& node) {
    if (line.empty()) return;
    sendActionLine(line, programEnv, {ruleSet, std::string(node.typeName().text()) + " \"" + node.getLabel() + "\""});
}

int sendActionServerCommand(const char* command) { return sendActionLine(command ? command : "", {}, {}); }
