// The correlation nodes: they decide what becomes of an event a rule
// matched (forward, block, resolved, override, cause), leave a correlation
// action on their rule set's action processor and pass the event on.
//
// CorrDnodeSetup carries that processor down the tree at set-up. A node
// holds a reference on its processor until the next set-up, until it finds
// the processor inactive, or until it goes.
#pragma once

#include <iosfwd>

#include "dnode.h"

class ActionProcessor;
class Action;

class CorrDnodeSetup : public DnodeSetup {
public:
    explicit CorrDnodeSetup(ActionProcessor* processor) : processor_(processor) {}
    CorrDnodeSetup* asCorrDnodeSetup() override { return this; }
    ActionProcessor* actionProcessor() const { return processor_; }

private:
    ActionProcessor* processor_;  // not owned, no reference
};

// What a set-up answers asActionSetup with: the acting nodes arm on it.
class ActionSetup {
public:
    virtual ~ActionSetup() = default;
};

// The set-up of a running correlation program: the processor, and the
// acting nodes armed.
class ArmedCorrDnodeSetup : public CorrDnodeSetup, public ActionSetup {
public:
    explicit ArmedCorrDnodeSetup(ActionProcessor* processor) : CorrDnodeSetup(processor) {}
    ActionSetup* asActionSetup() override { return this; }
};

class CorrDnode : public Dnode {
public:
    CorrDnode() = default;
    ~CorrDnode() override;
    zrcString typeName() const override { return zrcString("Corr"); }
    zrcString argumentText() const override { return zrcString("CorrDnode"); }
    void setup(DnodeSetup* setup) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "Correlate"; }

    // 1 without a processor; an inactive one is let go. The action is not
    // queued in either case.
    int queueAction(Action* action);
    ActionProcessor* actionProcessor() const { return processor_; }

protected:
    // The label alone, the data string of four of the five kinds.
    int storeLabel(zrTokenString& out);
    int loadLabel(const zrString& data);
    void printHead(const char* head);

private:
    ActionProcessor* processor_ = nullptr;
};

class ForwardCorrDnode : public CorrDnode {
public:
    ForwardCorrDnode() = default;
    zrcString typeName() const override { return zrcString("ForwardCorr"); }
    zrcString argumentText() const override { return zrcString("Forward"); }
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "Forward"; }
    int store(zrTokenString& out) override { return storeLabel(out); }
    int load(const zrString& data) override { return loadLabel(data); }
    ForwardCorrDnode* asForwardCorrDnode() override { return this; }
};

class BlockCorrDnode : public CorrDnode {
public:
    BlockCorrDnode() = default;
    zrcString typeName() const override { return zrcString("BlockCorr"); }
    zrcString argumentText() const override { return zrcString("Block"); }
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "Block"; }
    int store(zrTokenString& out) override { return storeLabel(out); }
    int load(const zrString& data) override { return loadLabel(data); }
    BlockCorrDnode* asBlockCorrDnode() override { return this; }
};

class ResolvedCorrDnode : public CorrDnode {
public:
    ResolvedCorrDnode() = default;
    zrcString typeName() const override { return zrcString("ResolvedCorr"); }
    zrcString argumentText() const override { return zrcString("Resolved"); }
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "Resolve"; }
    int store(zrTokenString& out) override { return storeLabel(out); }
    int load(const zrString& data) override { return loadLabel(data); }
    ResolvedCorrDnode* asResolvedCorrDnode() override { return this; }
};

class OverrideCorrDnode : public CorrDnode {
public:
    static constexpr int kUnset = 99;
    OverrideCorrDnode() = default;
    zrcString typeName() const override { return zrcString("OverrideCorr"); }
    // "<status> <severity>" by their names.
    zrcString argumentText() const override;
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    const char* typeLabel() const override { return "Override"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    OverrideCorrDnode* asOverrideCorrDnode() override { return this; }

    int getSeverity() const { return severity_; }
    void setSeverity(int v) { severity_ = v; }
    int getStatus() const { return status_; }
    void setStatus(int v) { status_ = v; }
    static const char* severityName(int severity);
    static const char* statusName(int status);

private:
    int severity_ = kUnset;
    int status_ = kUnset;
};

class CauseCorrDnode : public CorrDnode {
public:
    CauseCorrDnode() = default;
    zrcString typeName() const override { return zrcString("CauseCorr"); }
    zrcString argumentText() const override { return zrcString("Cause"); }
    bool resolve(EventData* event) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    int store(zrTokenString& out) override { return storeLabel(out); }
    int load(const zrString& data) override { return loadLabel(data); }
    CauseCorrDnode* asCauseCorrDnode() override { return this; }
};

// The kind name of each correlation node ("CorrDnode" for the base).
std::ostream& operator<<(std::ostream& os, const CorrDnode& node);
