// Correlation actions and their merge rules.
#include <ostream>

#include "aotlog.h"
#include "corraction.h"
#include "zrevent.h"

namespace {
constexpr int32_t kMergeTrace = 0x800;

long cidOf(EventInst* inst) { return inst ? long(inst->cid()) : 0; }

// Ids are given in arrival order and wrap past 2^32 (skipping 0): a is
// earlier than b when b lies less than half the range after it.
bool earlier(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }
}  // namespace

zrcString Action::typeName() const { return zrcString("Action"); }

bool Action::combineWith(Action* other) {
    if (other == nullptr) AOT_ERROR << "action is NULL" << std::endl;
    return false;
}

// ---- CorrAction ------------------------------------------------------------

CorrAction::CorrAction(EventInst* inst) : cid_(cidOf(inst)) { setEventInst(inst); }

CorrAction::~CorrAction() { ZR_UNREF(inst_, "~CorrAction()"); }

EventInst* CorrAction::setEventInst(EventInst* inst) {
    if (inst != inst_) {
        ZR_REF(inst, "CorrAction::setEventInst()");
        EventInst* old = inst_;
        inst_ = inst;
        ZR_UNREF(old, "CorrAction::setEventInst()");
    }
    return inst_;
}

void CorrAction::relateWithin(const EventData* event) {
    causingCID_ = causedCID_ = 0;
    if (event == nullptr || cid_ == 0) return;
    const uint32_t self = uint32_t(cid_);
    uint32_t first = self, last = self;
    // A join may hold a copy of an instance beside it: same id, same event.
    for (int i = 0; i < event->instanceCount(); ++i) {
        const EventInst* inst = event->eventInst(i);
        if (inst == nullptr || inst->cid() == self) continue;
        if (earlier(inst->cid(), first)) first = inst->cid();
        if (earlier(last, inst->cid())) last = inst->cid();
    }
    if (first != self) causingCID_ = long(first);
    if (last != self) causedCID_ = long(last);
}

void CorrAction::takeRelations(const CorrAction& other) {
    if (inst_ == nullptr) setEventInst(other.inst_);
    if (causingCID_ == 0) causingCID_ = other.causingCID_;
    if (causedCID_ == 0) causedCID_ = other.causedCID_;
}

// ---- ForwardCorrAction -----------------------------------------------------

bool ForwardCorrAction::combineWith(Action* other) {
    if (other == nullptr) {
        AOT_ERROR << "action is NULL" << std::endl;
        return false;
    }
    if (ForwardCorrAction* f = other->asForwardCorrAction()) {
        if (!hasCid()) {
            setCid(f->cid());
            setEventInst(f->eventInst());
            setCausingCID(f->causingCID());
            setCausedCID(f->causedCID());
            AOT_TRACE(kMergeTrace) << "combining Action with empty ForwardCorrAction" << std::endl;
            return true;
        }
        if (f->cid() == cid()) {
            AOT_TRACE(kMergeTrace) << "combining ForwardCorrActions with same CID" << std::endl;
            // The first forward's event, severity and status stay; the
            // correlation another rule found for it is not lost.
            takeRelations(*f);
            return true;
        }
    }
    OverrideCorrAction* o = other->asOverrideCorrAction();
    if (hasCid() && o && o->cid() == cid()) {
        AOT_TRACE(kMergeTrace) << "combining OverrideCorrAction with same CID" << std::endl;
        if (o->severity() != kUnset && (severity_ == kUnset || severity_ < o->severity())) severity_ = o->severity();
        if (o->status() != kUnset && (status_ == kUnset || status_ < o->status())) status_ = o->status();
        // An unset override status lifts a lower one to unset.
        if (status_ < o->status()) status_ = o->status();
        takeRelations(*o);
        return true;
    }
    return false;
}

// ---- OverrideCorrAction ----------------------------------------------------

OverrideCorrAction::OverrideCorrAction(EventInst* inst, int severity, int status)
    : CorrAction(inst), severity_(severity), status_(status) {}

bool OverrideCorrAction::combineWith(Action* other) {
    if (other == nullptr) {
        AOT_ERROR << "action is NULL" << std::endl;
        return false;
    }
    OverrideCorrAction* o = other->asOverrideCorrAction();
    if (o == nullptr) return false;
    if (!hasCid()) {
        setCid(o->cid());
        severity_ = o->severity();
        status_ = o->status();
        takeRelations(*o);
        AOT_TRACE(kMergeTrace) << "combining Action with empty OverrideCorrAction" << std::endl;
        return true;
    }
    if (o->cid() != cid()) return false;
    AOT_TRACE(kMergeTrace) << "combining OverrideCorrActions with same CID" << std::endl;
    if (o->severity() > severity_) severity_ = o->severity();
    if (o->status() > status_) status_ = o->status();
    takeRelations(*o);
    return true;
}

// ---- ResolvedCorrAction, CauseCorrAction -----------------------------------

bool ResolvedCorrAction::combineWith(Action* other) {
    if (other == nullptr) {
        AOT_ERROR << "action is NULL" << std::endl;
        return false;
    }
    ResolvedCorrAction* r = other->asResolvedCorrAction();
    if (r == nullptr) return false;
    if (!hasCid()) {
        setCid(r->cid());
        takeRelations(*r);
        AOT_TRACE(kMergeTrace) << "combining Action with empty ResolvedCorrAction" << std::endl;
        return true;
    }
    if (r->cid() != cid()) return false;
    AOT_TRACE(kMergeTrace) << "combining ResolvedCorrActions with same CID" << std::endl;
    takeRelations(*r);
    return true;
}

CauseCorrAction::CauseCorrAction(EventInst* first, EventInst* second)
    : CorrAction(cidOf(second)), otherCid_(cidOf(first)) {}

// ---- ActionCollection ------------------------------------------------------

void ActionCollection::add(Action* action) {
    if (insert(action) == 0) ZR_REF(action, "ActionCollection::add()");
}

void ActionCollection::remove(Action* action) {
    if (!isIn(action)) return;
    _List::remove(action);
    ZR_UNREF(action, "ActionCollection::remove()");
}

void ActionCollection::releaseAll() {
    // Emptied first: an action deleted here may reach back into the list.
    _List held(*this);
    clear();
    _ListIter it(held);
    for (void* p = it(); p; ++it, p = it()) ZR_UNREF(static_cast<Action*>(p), "ActionCollection::releaseAll()");
}
