// The action node.
#include <ostream>

#include "actiondnode.h"
#include "actionfields.h"
#include "actionprocessor.h"
#include "aotlog.h"
#include "corrdnode.h"
#include "zrevent.h"
#include "zrtoken.h"

namespace {
constexpr int32_t kActionTrace = 0x4;
}

std::string ruleSetOfSetup(DnodeSetup* setup) {
    CorrDnodeSetup* corr = setup ? setup->asCorrDnodeSetup() : nullptr;
    ActionProcessor* processor = corr ? corr->actionProcessor() : nullptr;
    return processor ? processor->correlationDefName().text() : "";
}

ActionDnode::ActionDnode() : actionText_(" ") {}

ActionDnode::ActionDnode(const char* actionText) : actionText_(actionText ? actionText : " ") {
    if (actionText) setLabel(zrString(actionText));
}

void ActionDnode::setup(DnodeSetup* setup) {
    if (setup && setup->asActionSetup()) {
        enabled_ = true;
        AOT_TRACE(AOT_RESOLVE) << "ActionDnode=" << *this;
        ruleSet_ = ruleSetOfSetup(setup);
    }
    setupChildren(setup);
}

zrcString ActionDnode::actionLine(EventData* event) {
    EventInst* inst = event ? event->eventInst(0) : nullptr;
    zrcString line(actionText_.length() ? actionText_ : zrcString(" "));
    if (inst == nullptr) return line;
    // Every field of the trap, not only the ones the tests before looked at.
    if (!inst->isParsed()) inst->parse();
    // The date in the engine's order: year, month, day under LANG En_US,
    // else year, day, month.
    AotTimeInfo& when = inst->time();
    line.append("~");
    line.append(when.dateString());
    line.append(" ");
    line.append(when.timeString());
    actionfields::appendAttributeFields(line, *inst);
    return line;
}

bool ActionDnode::resolve(EventData* event) {
    if (enabled_) {
        EventInst* inst = event ? event->eventInst(0) : nullptr;
        if (AotDebug.isSet(AOT_ACTIONS)) {
            AOT_ERROR << "Action: event instance : ";
            if (inst) AotLog.current() << *inst;
            AotLog.current() << std::endl;
        }
        zrcString line = actionLine(event);
        AOT_TRACE(kActionTrace) << "Action: Sending action: " << line << std::endl;
        sendNodeLine(std::string(line.text(), size_t(line.length())), {}, ruleSet_, *this);
    } else {
        AOT_TRACE(AOT_ACTIONS) << "Action: actions are disabled " << static_cast<const void*>(this) << std::endl;
    }
    AOT_TRACE(AOT_RESOLVE) << "Action::resolve " << *this << " = TRUE " << std::endl;
    resolveChildren(event);
    return true;
}

int ActionDnode::SetSig(ObjectSig& sig) {
    sig.add("ActionDnode ");
    sig.add(actionText_);
    return 1;
}

void ActionDnode::printAddress() {
    AotLog.current() << "Action(" << getId() << ") Action='" << actionText_ << "'" << std::endl;
}

int ActionDnode::store(zrTokenString& out) {
    out.addToken(actionText_);
    out.addToken(getLabel());
    return 0;
}

int ActionDnode::load(const zrString& data) {
    zrTokenReader r(data);
    actionText_ = r.text();
    setLabel(r.text());
    return 0;
}

std::ostream& operator<<(std::ostream& os, const ActionDnode& node) {
    return os << "ActionDnode(" << node.actionText() << ")" << std::endl;
}
