// Correlation actions and their merge rules.
#include <ostream>

#include "aotlog.h"
#include "corraction.h"
#include "zrevent.h"

namespace {
constexpr int32_t kMergeTrace = 0x800;

long cidOf(EventInst* inst) { return inst ? long(inst->cid()) : 0; }
}  // namespace

zrcString Action::typeName() const { return zrcString("Action"); }

bool Action::combineWith(Action* other) {
    if (other == nullptr) AOT_ERROR << "action is NULL" << std::endl;
    return false;
}

// ---- ForwardCorrAction -----------------------------------------------------

ForwardCorrAction::ForwardCorrAction(EventInst* inst) : CorrAction(cidOf(inst)) { setEventInst(inst); }

ForwardCorrAction::~ForwardCorrAction() { ZR_UNREF(inst_, "~ForwardCorrAction()"); }

EventInst* ForwardCorrAction::setEventInst(EventInst* inst) {
    if (inst != inst_) {
        ZR_REF(inst, "ForwardCorrAction::setEventInst()");
        EventInst* old = inst_;
        inst_ = inst;
        ZR_UNREF(old, "ForwardCorrAction::setEventInst()");
    }
    return inst_;
}

bool ForwardCorrAction::combineWith(Action* other) {
    if (other == nullptr) {
        AOT_ERROR << "action is NULL" << std::endl;
        return false;
    }
    if (ForwardCorrAction* f = other->asForwardCorrAction()) {
        if (!hasCid()) {
            setCid(f->cid());
            setEventInst(f->eventInst());
            AOT_TRACE(kMergeTrace) << "combining Action with empty ForwardCorrAction" << std::endl;
            return true;
        }
        if (f->cid() == cid()) {
            AOT_TRACE(kMergeTrace) << "combining ForwardCorrActions with same CID" << std::endl;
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
        return true;
    }
    return false;
}

// ---- OverrideCorrAction ----------------------------------------------------

OverrideCorrAction::OverrideCorrAction(EventInst* inst, int severity, int status)
    : CorrAction(cidOf(inst)), severity_(severity), status_(status) {}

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
        AOT_TRACE(kMergeTrace) << "combining Action with empty OverrideCorrAction" << std::endl;
        return true;
    }
    if (o->cid() != cid()) return false;
    AOT_TRACE(kMergeTrace) << "combining OverrideCorrActions with same CID" << std::endl;
    if (o->severity() > severity_) severity_ = o->severity();
    if (o->status() > status_) status_ = o->status();
    return true;
}

// ---- ResolvedCorrAction, CauseCorrAction -----------------------------------

ResolvedCorrAction::ResolvedCorrAction(EventInst* inst) : CorrAction(cidOf(inst)) {}

bool ResolvedCorrAction::combineWith(Action* other) {
    if (other == nullptr) {
        AOT_ERROR << "action is NULL" << std::endl;
        return false;
    }
    ResolvedCorrAction* r = other->asResolvedCorrAction();
    if (r == nullptr) return false;
    if (!hasCid()) {
        setCid(r->cid());
        AOT_TRACE(kMergeTrace) << "combining Action with empty ResolvedCorrAction" << std::endl;
        return true;
    }
    if (r->cid() != cid()) return false;
    AOT_TRACE(kMergeTrace) << "combining ResolvedCorrActions with same CID" << std::endl;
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
