// Correlation actions: what a correlation node leaves for its application
// once it has decided about an event (forward, override, resolved, cause),
// and the list that holds them in queue order.
//
// The application merges queued actions of one event by offering them one by
// one to an empty probe of each kind (combineWith); a probe that takes one
// answers true and the queued action is let go.
//
// A forward, override or resolved action holds the event it concerns, so
// that its result carries that event's trap (a client that never saw the
// event forwarded still learns its agent), and the correlation ids of the
// events a rule related it to. A rule that passes several events together
// (a join's pair) relates them by arrival: the earliest caused the others.
// Of such a correlation, the action for one of its events carries as
// causing id the earliest event when that is another one, and as caused id
// the latest when that is another one; for a lone event both stay 0.
#pragma once

#include "qzlist.h"
#include "zrresource.h"
#include "zrstring.h"

class EventInst;
class EventData;
class CorrAction;
class ForwardCorrAction;
class OverrideCorrAction;
class CauseCorrAction;
class ResolvedCorrAction;

class Action : public Resource {
public:
    Action() = default;
    ~Action() override = default;
    zrcString typeName() const override;
    virtual bool combineWith(Action* other);
    virtual CorrAction* asCorrAction() { return nullptr; }
    virtual ForwardCorrAction* asForwardCorrAction() { return nullptr; }
    virtual OverrideCorrAction* asOverrideCorrAction() { return nullptr; }
    virtual CauseCorrAction* asCauseCorrAction() { return nullptr; }
    virtual ResolvedCorrAction* asResolvedCorrAction() { return nullptr; }
};

class CorrAction : public Action {
public:
    static constexpr int kUnset = 99;
    CorrAction() = default;
    explicit CorrAction(long cid) : cid_(cid) {}
    // Takes a reference on a non-null instance and its CID.
    explicit CorrAction(EventInst* inst);
    ~CorrAction() override;
    CorrAction(const CorrAction&) = delete;
    CorrAction& operator=(const CorrAction&) = delete;
    CorrAction* asCorrAction() override { return this; }
    long cid() const { return cid_; }
    bool hasCid() const { return cid_ != 0; }
    void setCid(long cid) { cid_ = cid; }
    void clearCid() { cid_ = 0; }

    // The event concerned, with a reference; may be null.
    EventInst* eventInst() const { return inst_; }
    // Replaces the instance (the reference goes with it); returns the one
    // now held.
    EventInst* setEventInst(EventInst* inst);
    long causingCID() const { return causingCID_; }
    void setCausingCID(long v) { causingCID_ = v; }
    long causedCID() const { return causedCID_; }
    void setCausedCID(long v) { causedCID_ = v; }
    // The causing and caused ids of this action's event among the
    // instances of the event data the rule passed (see above).
    void relateWithin(const EventData* event);

protected:
    // What a merged action of the same event knows and this one lacks: its
    // instance, its causing and caused ids.
    void takeRelations(const CorrAction& other);

private:
    long cid_ = 0;
    EventInst* inst_ = nullptr;
    long causingCID_ = 0;
    long causedCID_ = 0;
};

class ForwardCorrAction : public CorrAction {
public:
    ForwardCorrAction() = default;
    explicit ForwardCorrAction(EventInst* inst) : CorrAction(inst) {}
    bool combineWith(Action* other) override;
    ForwardCorrAction* asForwardCorrAction() override { return this; }

    int severity() const { return severity_; }
    void setSeverity(int v) { severity_ = v; }
    int status() const { return status_; }
    void setStatus(int v) { status_ = v; }

private:
    int severity_ = kUnset;
    int status_ = kUnset;
};

class OverrideCorrAction : public CorrAction {
public:
    OverrideCorrAction() = default;
    // Holds the instance, whose trap its result carries.
    OverrideCorrAction(EventInst* inst, int severity, int status);
    OverrideCorrAction(long cid, int severity, int status) : CorrAction(cid), severity_(severity), status_(status) {}
    bool combineWith(Action* other) override;
    OverrideCorrAction* asOverrideCorrAction() override { return this; }
    int severity() const { return severity_; }
    void setSeverity(int v) { severity_ = v; }
    int status() const { return status_; }
    void setStatus(int v) { status_ = v; }

private:
    int severity_ = kUnset;
    int status_ = kUnset;
};

class ResolvedCorrAction : public CorrAction {
public:
    ResolvedCorrAction() = default;
    // Holds the instance, whose trap its result carries.
    explicit ResolvedCorrAction(EventInst* inst) : CorrAction(inst) {}
    bool combineWith(Action* other) override;
    ResolvedCorrAction* asResolvedCorrAction() override { return this; }
};

// Made by the cause node; never merged nor sent.
class CauseCorrAction : public CorrAction {
public:
    CauseCorrAction(EventInst* first, EventInst* second);
    CauseCorrAction* asCauseCorrAction() override { return this; }
    long otherCid() const { return otherCid_; }

private:
    long otherCid_ = 0;
};

// Actions in queue order, each entry holding one reference. Destroying the
// collection does not let the actions go; release does.
class ActionCollection : public _List {
public:
    ActionCollection() = default;
    ~ActionCollection() override = default;
    void add(Action* action);
    // The first entry of the action, with its reference; absent: nothing.
    void remove(Action* action);
    void releaseAll();
};
