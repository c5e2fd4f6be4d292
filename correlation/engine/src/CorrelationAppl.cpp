// The correlation application.
#include <cstring>
#include <memory>
#include <new>
#include <ostream>

#include "aotlog.h"
#include "corraction.h"
#include "corrappl.h"
#include "corrdef.h"
#include "esemessage.h"
#include "eventpducodec.h"
#include "qzsnmp_errno.h"
#include "zrevent.h"

QZsnmpSession* CorrelationAppl::zorvaneSession = nullptr;

namespace {
constexpr int32_t kNotify = 0x8;
constexpr int32_t kBuild = 0x800;
constexpr int kResult = 5001;
constexpr int kEncodeBuffer = 4500;

void addInt(_ESEMsg& m, int v) { m.setIntParameter(&v, 1); }
void addLong(_ESEMsg& m, long v) {
    unsigned long u = static_cast<unsigned long>(v);
    m.setULongParameter(&u, 1);
}
void addBlock(_ESEMsg& m, int length, char* bytes) {
    EseBlock b{length, bytes};
    if (m.setBlockParameter(&b, 1) < 0) delete[] bytes;
}
// The one zero byte that stands where no PDU is at hand.
char* placeholder() { return new char[1]{0}; }
}  // namespace

CorrelationAppl::CorrelationAppl(_MsgChannel* channel) : channel_(channel) {
    AOT_TRACE(AOT_ACTIONS) << "creating correlationAppl " << static_cast<const void*>(this) << std::endl;
}

CorrelationAppl::CorrelationAppl(_MsgChannel* channel, const char* ruleSetName) : CorrelationAppl(channel) {
    if (ruleSetName)
        name_ = ruleSetName;
    else
        AOT_ERROR << "correlation definitition filename is null" << std::endl;
    if (channel_) {
        setActive();
        load();
    }
}

CorrelationAppl::~CorrelationAppl() {
    AOT_TRACE(AOT_LIFECYCLE) << "deleting correlationAppl " << static_cast<const void*>(this) << std::endl;
    delete dispatcher_;
    delete channel_;
    delete definition_;
}

void CorrelationAppl::correlationDefName(const char* name) {
    if (name == nullptr) {
        AOT_ERROR << "correlationDefName() called with NULL parm" << std::endl;
        return;
    }
    name_ = name;
}

bool CorrelationAppl::load() {
    AOT_TRACE(AOT_ACTIONS) << "loading for correlationAppl " << static_cast<const void*>(this) << std::endl;
    delete definition_;
    definition_ = new (std::nothrow) CorrelationDef(name_.c_str() ? name_.c_str() : "");
    if (definition_ && definition_->loaded())
        setActive();
    else
        setInactive();
    return isActive();
}

void CorrelationAppl::adoptDefinition(CorrelationDef* def) {
    delete definition_;
    definition_ = def;
    if (definition_ && definition_->loaded())
        setActive();
    else
        setInactive();
}

void CorrelationAppl::deliver(_ESEMsg& result) { result.send(channel_); }

bool CorrelationAppl::hasFailed() {
    if (dispatcher_ == nullptr) return state() == FAILED;
    if (dispatcher_->isActive()) return false;
    setFailed();
    return true;
}

bool CorrelationAppl::combineActions(Action* probe) {
    bool merged = false;
    // On the stack, as it runs for every kind of action after every event;
    // after a merge the walk starts again from the first action.
    _ListIter it(actions());
    for (void* p = it(); p;) {
        auto* a = static_cast<Action*>(p);
        ++it;
        if (probe->combineWith(a)) {
            removeAction(a);
            merged = true;
            it.reset();
        }
        p = it();
    }
    return merged;
}

void CorrelationAppl::processActions() {
    AOT_TRACE(AOT_ACTIONS) << "===> Processing actions for " << name_ << std::endl;
    int forwards = 0, overrides = 0, resolves = 0;
    // Most events leave nothing: no probe, no walk.
    if (actionCount() == 0) {
        AOT_TRACE(AOT_ACTIONS) << "===> Completed actions for " << name_ << " forwards=0 overrides=0 resolves=0"
                               << std::endl;
        return;
    }
    for (;;) {
        ForwardCorrAction probe;
        if (!combineActions(&probe) || !probe.hasCid()) break;
        EventInst* inst = probe.eventInst();
        AOT_TRACE(kNotify) << " Forward notification to " << *this << " CID(" << (inst ? long(inst->cid()) : 0L)
                           << ") SEV(" << probe.severity() << ") STATUS(" << probe.status() << ")" << std::endl;
        if (inst)
            forwardEventInst(inst, probe.severity(), probe.status(), probe.causingCID(), probe.causedCID());
        else
            AOT_TRACE(kBuild) << "event instance is NULL" << std::endl;
        ++forwards;
    }
    for (;;) {
        OverrideCorrAction probe;
        if (!combineActions(&probe) || !probe.hasCid()) break;
        AOT_TRACE(kNotify) << " Override notification to " << *this << " CID(" << probe.cid() << ") SEV("
                           << probe.severity() << ") STATUS(" << probe.status() << ")" << std::endl;
        // With the event's trap, so that a client that never saw the event
        // forwarded still knows its agent.
        int length = 0;
        char* trap = encodeTrap(probe.eventInst(), &length);
        sendMsg(4, probe.cid(), length, trap, probe.severity(), probe.status(), probe.causingCID(),
                probe.causedCID());
        ++overrides;
    }
    for (;;) {
        ResolvedCorrAction probe;
        if (!combineActions(&probe) || !probe.hasCid()) break;
        AOT_TRACE(kNotify) << " Resolve notification to " << *this << " CID(" << probe.cid() << ")" << std::endl;
        int length = 0;
        char* trap = encodeTrap(probe.eventInst(), &length);
        resolved(probe.cid(), length, trap, probe.causingCID(), probe.causedCID());
        ++resolves;
    }
    if (actionCount() > 0) {
        AOT_ERROR << "flushing " << actionCount() << " actions for " << name_ << std::endl;
        actions().releaseAll();
    }
    AOT_TRACE(AOT_ACTIONS) << "===> Completed actions for " << name_ << " forwards=" << forwards
                           << " overrides=" << overrides << " resolves=" << resolves << std::endl;
}

void CorrelationAppl::forwardEventInst(EventInst* inst, int severity, int status, long causingCID,
                                       long causedCID) {
    if (AotDebug.isSet(AOT_ACTIONS)) {
        AOT_ERROR << "forwarding EventInst: ";
        if (inst)
            inst->printStatus("                                             ");
        else
            AotLog.current() << "event pointer is NULL" << std::endl;
    }
    if (inst == nullptr) {
        AOT_ERROR << "event instance id NULL" << std::endl;
        return;
    }
    long cid = long(inst->cid());
    primeTime_ = usePrimeTime_ ? long(inst->time().seconds()) : 0;
    QZsnmpPdu* pdu = inst->pdu();
    if (pdu == nullptr) {
        AOT_ERROR << "trap pdu is NULL" << std::endl;
        return;
    }
    if (zorvaneSession == nullptr) {
        AOT_ERROR << "zorvaneSession is NULL. this=" << static_cast<const void*>(this)
                  << " address of zorvaneSession=" << static_cast<const void*>(&zorvaneSession) << std::endl;
        forwardEvent(cid, 0, nullptr, severity, status, causingCID, causedCID);
        return;
    }
    int length = 0;
    char* buffer = encodeTrap(inst, &length);
    forwardEvent(cid, length, buffer, severity, status, causingCID, causedCID);
}

char* CorrelationAppl::encodeTrap(EventInst* inst, int* length) {
    *length = 0;
    if (inst == nullptr || inst->pdu() == nullptr || zorvaneSession == nullptr) return nullptr;
    // The trap is encoded into the thread's own room and handed on in a
    // block of its own length: a forward then costs one small allocation,
    // not a cleared block of the largest trap's size.
    thread_local uint8_t room[kEncodeBuffer];
    int used = kEncodeBuffer;
    // A failed encoding sends the placeholder, never the untouched buffer.
    if (encodeEventPdu(zorvaneSession, inst->pdu(), room, &used) != 0 || used <= 0 || used > kEncodeBuffer) {
        AOT_ERROR << "trap pdu of CID " << inst->cid() << " could not be encoded" << std::endl;
        return nullptr;
    }
    char* buffer = new (std::nothrow) char[size_t(used)];
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, room, size_t(used));
    // The library's error word holds its last error in the process: only a
    // change is news.
    if (QZsnmpErrno != 0 && QZsnmpErrno != lastSnmpErrno_) AOT_ERROR << "QZsnmpErrno=" << QZsnmpErrno << std::endl;
    lastSnmpErrno_ = QZsnmpErrno;
    *length = used;
    return buffer;
}

void CorrelationAppl::forwardEvent(long cid, int length, char* buffer, int severity, int status, long causingCID,
                                   long causedCID) {
    // The message lives for the delivery, which reads it before it returns.
    _ESEMsg message(kResult);
    _ESEMsg* m = &message;
    addInt(*m, 1);
    if (cid == 0) AOT_ERROR << "no uuid passed to CorrelationAppl :: forwardEvent()" << std::endl;
    addLong(*m, cid);
    if (length && buffer) {
        addBlock(*m, length, buffer);
    } else {
        AOT_ERROR << "no pdu passed to CorrelationAppl :: forwardEvent()" << std::endl;
        delete[] buffer;
        addBlock(*m, 1, placeholder());
    }
    addInt(*m, severity);
    addInt(*m, status);
    addLong(*m, causingCID);
    addLong(*m, causedCID);
    addLong(*m, primeTime_);
    AOT_TRACE(kBuild) << "Forwarding buffer. cid=" << cid << " length=" << length
                      << " buffer=" << static_cast<const void*>(buffer) << std::endl;
    AOT_TRACE(kBuild) << "        severity=" << severity << " status=" << status << " causingCID=" << causingCID
                      << " causedCID=" << causedCID << " primeTime=" << primeTime_ << std::endl;
    deliver(*m);
}

void CorrelationAppl::sendMsg(int kind, long cid, int length, char* buffer, int severity, int status,
                              long causingCID, long causedCID) {
    AOT_TRACE(kBuild) << "Sending api message" << kind << " for " << cid << " length=" << length
                      << " buffer=" << static_cast<const void*>(buffer) << std::endl;
    AOT_TRACE(kBuild) << "   SEV=" << severity << " status=" << status << std::endl;
    AOT_TRACE(kBuild) << "   cause=" << causingCID << "  caused=" << causedCID << std::endl;
    // The message lives for the delivery, which reads it before it returns.
    _ESEMsg message(kResult);
    _ESEMsg* m = &message;
    addInt(*m, kind == 0 ? 1 : kind);
    if (cid == 0) AOT_ERROR << "no uuid passed to CorrelationAppl :: forwardEvent()" << std::endl;
    addLong(*m, cid);
    if (length && buffer) {
        addBlock(*m, length, buffer);
    } else {
        if (kind == 1) AOT_TRACE(kBuild) << "no pdu buffer CorrelationAppl :: forwardEvent()" << std::endl;
        delete[] buffer;
        char* dummy = placeholder();
        AOT_TRACE(kBuild) << "no pdu buffer passed to CorrelationAppl::sendMsg() so creating dummy one"
                          << " pd.len = " << 1 << " pd.data = " << static_cast<const void*>(dummy) << std::endl;
        addBlock(*m, 1, dummy);
    }
    AOT_TRACE(kBuild) << "severity=" << severity << std::endl;
    addInt(*m, severity);
    AOT_TRACE(kBuild) << "status=" << status << std::endl;
    addInt(*m, status);
    AOT_TRACE(kBuild) << "causingCID=" << causingCID << std::endl;
    addLong(*m, causingCID);
    AOT_TRACE(kBuild) << "causedCID=" << causedCID << std::endl;
    addLong(*m, causedCID);
    deliver(*m);
}

void CorrelationAppl::resolved(long cid, int length, char* buffer, long causingCID, long causedCID) {
    AOT_TRACE(kBuild) << "sending resolved message for " << cid << std::endl;
    if (cid == 0) AOT_ERROR << "no uuid passed to CorrelationAppl :: resolved()" << std::endl;
    // In the override's form: the trap, severity and status not set, the
    // causing and caused ids.
    sendMsg(2, cid, length, buffer, CorrAction::kUnset, CorrAction::kUnset, causingCID, causedCID);
}

void CorrelationAppl::releaseResources() {
    AOT_TRACE(AOT_RESOURCES) << "releasing resources for " << static_cast<const void*>(this) << std::endl;
    ActionProcessor::releaseResources();
    delete definition_;
    definition_ = nullptr;
    setInactive();
}

void CorrelationAppl::debugPrint() const {
    AOT_ERROR << "CorrelationAppl(PID=" << pid_ << "," << static_cast<const void*>(this)
              << ") correlationDefinitionName=" << name_ << std::endl;
    if (definition_) {
        AOT_ERROR << "   CD=";
        definition_->debugPrint();
        definition_->printStatus(1);
    } else {
        AOT_ERROR << "   CD=NULL" << std::endl;
    }
    AOT_ERROR << std::string(43, '-') << std::endl;
}

std::ostream& operator<<(std::ostream& os, const CorrelationAppl& a) {
    return os << "appl(" << a.pid() << ", " << const_cast<CorrelationAppl&>(a).correlationDefName() << ", "
              << a.statusText() << ")";
}
