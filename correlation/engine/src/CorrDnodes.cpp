// The correlation nodes.
#include <cstdio>
#include <new>
#include <string>
#include <ostream>

#include "actionprocessor.h"
#include "aotlog.h"
#include "corraction.h"
#include "corrdnode.h"
#include "zrevent.h"
#include "zrtoken.h"

namespace {
constexpr int32_t kMergeTrace = 0x800;

EventInst* firstOf(EventData* event) { return event ? event->eventInst(0) : nullptr; }

EventInst* lastOf(EventData* event) {
    if (event == nullptr || event->instanceCount() < 1) return nullptr;
    return event->eventInst(event->instanceCount() - 1);
}

void markHandled(EventInst* inst) {
    if (inst) inst->setHandled(1);
}

// Queues the action with the node's reference covering only the call, so
// an action nobody took goes here. A correlation action first learns the
// events the rule related its own to.
void hand(CorrDnode* node, Action* action, EventData* event) {
    if (action == nullptr) {
        AOT_ERROR << "new failed for action" << std::endl;
        return;
    }
    if (CorrAction* c = action->asCorrAction()) c->relateWithin(event);
    ZR_REF(action, "CorrDnode::resolve()");
    node->queueAction(action);
    ZR_UNREF(action, "CorrDnode::resolve()");
}

std::ostream& printInst(std::ostream& os, EventInst* inst) {
    if (inst) os << *inst;
    return os;
}
}  // namespace

// ---- CorrDnode -------------------------------------------------------------

CorrDnode::~CorrDnode() {
    AOT_TRACE(AOT_LIFECYCLE) << "CorrDnode=" << static_cast<const void*>(this) << " Corr" << std::endl;
    ZR_UNREF(processor_, "~CorrDnode()");
}

void CorrDnode::setup(DnodeSetup* setup) {
    CorrDnodeSetup* c = setup ? setup->asCorrDnodeSetup() : nullptr;
    if (c) {
        AOT_TRACE(AOT_RESOLVE) << "CorrDnode=" << static_cast<const void*>(this) << " " << typeName()
                               << " ap=" << static_cast<const void*>(processor_) << std::endl;
        if (processor_) AOT_TRACE(AOT_RESOLVE) << "ap was non-zero" << std::endl;
        ActionProcessor* old = processor_;
        processor_ = c->actionProcessor();
        AOT_TRACE(AOT_RESOLVE) << "new ap=" << static_cast<const void*>(processor_) << std::endl;
        // Taken before the old one goes: the same processor again stays alive.
        ZR_REF(processor_, "CorrDnode::setup()");
        ZR_UNREF(old, "CorrDnode::setup()");
    }
    setupChildren(setup);
}

int CorrDnode::queueAction(Action* action) {
    if (processor_ == nullptr) {
        AOT_TRACE(AOT_RESOLVE) << "actionProcessor is NULL" << std::endl;
        return 1;
    }
    if (processor_->isActive()) return processor_->addAction(action);
    AOT_TRACE(AOT_RESOLVE) << "action processor is inactive " << static_cast<const void*>(processor_) << std::endl;
    ActionProcessor* old = processor_;
    processor_ = nullptr;
    ZR_UNREF(old, "CorrDnode::queueAction()");
    return 0;
}

int CorrDnode::SetSig(ObjectSig& sig) {
    sig.add("CorrDnode ");
    return 1;
}

void CorrDnode::printHead(const char* head) {
    AotLog.current() << head << "Corrnode application=" << static_cast<const void*>(processor_) << std::endl;
}

void CorrDnode::printAddress() { printHead("CorrDnode "); }

int CorrDnode::storeLabel(zrTokenString& out) {
    out.addToken(getLabel());
    return 0;
}

int CorrDnode::loadLabel(const zrString& data) {
    zrTokenReader r(data);
    setLabel(r.text());
    return 0;
}

std::ostream& operator<<(std::ostream& os, const CorrDnode& node) {
    zrcString kind = node.typeName();
    return os << (kind == "Corr" ? zrcString("CorrDnode") : kind);
}

// ---- the five kinds --------------------------------------------------------

namespace {
// "<head>(<id>) "
std::string headOf(const char* head, int id) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s(%d) ", head, id);
    return buf;
}
}  // namespace

bool ForwardCorrDnode::resolve(EventData* event) {
    EventInst* first = firstOf(event);
    Action* action = new (std::nothrow) ForwardCorrAction(first);
    if (action) {
        AOT_TRACE(AOT_RESOLVE) << "Forward::resolve() queueing event for forwaring:";
        if (AotDebug.isSet(AOT_RESOLVE)) printInst(AotLog.current(), first) << std::endl;
    }
    hand(this, action, event);
    markHandled(first);
    return resolveChildren(event);
}

int ForwardCorrDnode::SetSig(ObjectSig& sig) {
    sig.add("ForwardCorrDnode");
    return 1;
}

void ForwardCorrDnode::printAddress() { printHead(headOf("Forward", getId()).c_str()); }

bool BlockCorrDnode::resolve(EventData* event) {
    markHandled(firstOf(event));
    AOT_TRACE(AOT_RESOLVE) << "Block event display::resolve = TRUE" << std::endl;
    return resolveChildren(event);
}

int BlockCorrDnode::SetSig(ObjectSig& sig) {
    sig.add("BlockCorrDnode");
    return 1;
}

void BlockCorrDnode::printAddress() { printHead(headOf("Block event display", getId()).c_str()); }

bool ResolvedCorrDnode::resolve(EventData* event) {
    EventInst* first = firstOf(event);
    Action* action = new (std::nothrow) ResolvedCorrAction(first);
    if (action) {
        AOT_TRACE(AOT_RESOLVE) << "Resolve::resolve()  queueing resolve event:";
        if (AotDebug.isSet(AOT_RESOLVE)) printInst(AotLog.current(), first) << std::endl;
    }
    hand(this, action, event);
    markHandled(lastOf(event));
    AOT_TRACE(AOT_RESOLVE) << "Resolve::resolve()  = TRUE" << std::endl;
    return resolveChildren(event);
}

int ResolvedCorrDnode::SetSig(ObjectSig& sig) {
    sig.add("ResolvedCorrDnode");
    return 1;
}

void ResolvedCorrDnode::printAddress() { printHead(headOf("Resolve", getId()).c_str()); }

const char* OverrideCorrDnode::severityName(int severity) {
    static const char* const names[] = {"Clear", "Indet", "Warn", "Minor", "Critical", "Major"};
    return severity >= 0 && severity <= 5 ? names[severity] : "None";
}

const char* OverrideCorrDnode::statusName(int status) {
    static const char* const names[] = {"Unknown", "Normal",   "Ackn",      "User2",  "Marginal",
                                        "Critical", "User1", "Unmanaged", "Invalid"};
    return status >= 1 && status <= 9 ? names[status - 1] : "None";
}

zrcString OverrideCorrDnode::argumentText() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s", statusName(status_), severityName(severity_));
    return zrcString(buf);
}

bool OverrideCorrDnode::resolve(EventData* event) {
    EventInst* first = firstOf(event);
    Action* action = new (std::nothrow) OverrideCorrAction(first, severity_, status_);
    if (action) {
        AOT_TRACE(kMergeTrace) << "Override::resolve()  queueing event override:";
        if (AotDebug.isSet(kMergeTrace)) printInst(AotLog.current(), first) << std::endl;
    }
    hand(this, action, event);
    markHandled(first);
    if (severity_ != kUnset && first) {
        AttrValue old = first->getAttribute(EventInst::eventSeverity);
        first->setAttribute(EventInst::eventSeverity, severity_);
        AOT_TRACE(kMergeTrace) << "Reset old Severity = " << old << "to new severity = " << severity_ << std::endl;
    }
    AOT_TRACE(AOT_RESOLVE) << "Override::resolve()  = TRUE" << std::endl;
    return resolveChildren(event);
}

int OverrideCorrDnode::SetSig(ObjectSig& sig) {
    sig.add("OverrideCorrDnode");
    sig.add(severity_);
    sig.add(status_);
    return 1;
}

void OverrideCorrDnode::printAddress() {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Override(%d) severity=%d,status=%d ", getId(), severity_, status_);
    printHead(buf);
}

int OverrideCorrDnode::store(zrTokenString& out) {
    out.addToken(severity_);
    out.addToken(status_);
    out.addToken(getLabel());
    return 0;
}

int OverrideCorrDnode::load(const zrString& data) {
    zrTokenReader r(data);
    severity_ = r.number();
    status_ = r.number();
    AOT_TRACE(AOT_STORE) << "just loaded and sev=" << severity_ << " and status=" << status_ << std::endl;
    setLabel(r.text());
    return 0;
}

bool CauseCorrDnode::resolve(EventData* event) {
    EventInst* first = firstOf(event);
    // Both instances are the first: nothing merges or sends a cause action.
    Action* action = new (std::nothrow) CauseCorrAction(first, first);
    if (action) {
        AOT_TRACE(kMergeTrace) << "CauseCorrDnode::resolve()  queueing event cause:";
        if (AotDebug.isSet(kMergeTrace)) printInst(AotLog.current(), first) << std::endl;
    }
    hand(this, action, event);
    markHandled(first);
    return resolveChildren(event);
}

int CauseCorrDnode::SetSig(ObjectSig& sig) {
    sig.add("CauseCorrDnode");
    return 1;
}

void CauseCorrDnode::printAddress() { printHead(headOf("CauseCorrDnode", getId()).c_str()); }
