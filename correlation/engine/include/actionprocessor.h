// The consumer of the actions rule nodes produce: the base of the
// correlation application, and the list of processors driven after each
// event.
#pragma once

#include "corraction.h"
#include "qzlist.h"
#include "zrresource.h"
#include "zrstring.h"

class ActionProcessor : public Resource {
public:
    enum { INACTIVE = 0, ACTIVE = 1, FAILED = 2 };

    ActionProcessor() = default;
    // Lets the list's entries go without their references: only
    // releaseResources drops those.
    ~ActionProcessor() override = default;
    zrcString typeName() const override { return zrcString("ActionProcessor"); }
    virtual bool hasFailed() { return state_ == FAILED; }
    virtual void processActions();
    virtual void releaseResources();
    // The rule set the processor runs.
    virtual zrcString correlationDefName() { return zrcString("NONE"); }

    int addAction(Action* action);
    int removeAction(Action* action);
    // A new iterator over the actions in the order added; the caller deletes it.
    _ListIter* newActionIterator() { return new _ListIter(actions_); }
    int actionCount() const { return actions_.size(); }

    bool isActive() const { return state_ == ACTIVE; }
    void setActive() { state_ = ACTIVE; }
    void setInactive() { state_ = INACTIVE; }
    void setFailed() { state_ = FAILED; }
    int state() const { return state_; }
    zrcString statusText() const { return zrcString(isActive() ? "Active" : "Inactive"); }

protected:
    ActionCollection& actions() { return actions_; }

private:
    ActionCollection actions_;
    int state_ = INACTIVE;
};

// Processors in the order added, each held with one reference.
class ActionProcessorList : public _List {
public:
    ActionProcessorList() = default;
    ~ActionProcessorList() override;
    void add(ActionProcessor* p);
    void remove(ActionProcessor* p);
    // A failed processor is logged, released and taken off; the others
    // process their actions.
    void processAll();
};
