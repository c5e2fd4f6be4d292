// The two kinds at the top of every rule set: RootDnode, the plain container
// a definition hangs its rule set under, and RuleSet, which knows its name,
// forwards what no correlation node took when its default is "pass", and
// traces everything for the debug rule set.
#pragma once

#include <iosfwd>
#include <memory>

#include "dnode.h"

namespace nodework {
struct Verdict;
}

class ForwardCorrDnode;

// The debug rule set's name, "zrcdebug.rs".
extern const char* DebugRulesetName;

class RootDnode : public Dnode {
public:
    RootDnode() = default;
    zrcString typeName() const override { return zrcString("RootDnode"); }
    bool resolve(EventData* event) override;
    int processHeartbeat(const char* ruleSetName) override { return heartbeatChildren(ruleSetName); }
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    RootDnode* asRootDnode() override { return this; }
};

class EventInst;

class RuleSet : public RootDnode {
public:
    explicit RuleSet(const char* label = nullptr);
    ~RuleSet() override;
    RuleSet(const RuleSet&) = delete;
    RuleSet& operator=(const RuleSet&) = delete;

    zrcString typeName() const override { return zrcString("RuleSet"); }
    bool resolve(EventData* event) override;
    // The argument is ignored: the children see the rule set's own name.
    int processHeartbeat(const char* ruleSetName) override;
    void setup(DnodeSetup* setup) override;
    void printAddress() override;
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    RuleSet* asRuleSet() override { return this; }

    int getPassEvents() const { return passEvents_; }
    void setPassEvents(int pass) { passEvents_ = pass; }
    const zrcString& ruleSetName() const { return ruleSetName_; }
    bool isDebugRuleSet() const { return debugRuleSet_ != 0; }

private:
    // The verdict of the last event, taken again while no work beside the
    // loop still holds it: a rule set sees every event.
    std::shared_ptr<nodework::Verdict> spareVerdict_;
    // The default forward of an event nothing handled.
    void forwardByDefault(EventInst* inst);

    ForwardCorrDnode* forwardNode_;  // its own, never a child
    int passEvents_ = 0;
    zrcString ruleSetName_;
    int debugRuleSet_ = 0;
};

// RuleSet(<argument text>,<label>)
std::ostream& operator<<(std::ostream& os, const RuleSet& rs);
