// The rule node base: LabeledObject (a Resource with a node id and a label),
// Dnode (children and the operations every node kind implements or
// inherits), DnodeCollection and DnodeIterator (a node's children, each held
// with a reference), and the set-up object passed down a tree.
//
// Node ids come from one process-wide counter, increased first, so the first
// node of a process has id 1. Kind tests use the 35 kind queries (null, or
// the node itself), never run-time type information.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "objectsig.h"
#include "qzlist.h"
#include "zrresource.h"
#include "zrstring.h"

class EventData;
class zrTokenString;
class Dnode;

class GenericIDDnode;
class SpecificIDDnode;
class AgentAddrDnode;
class EnterpriseDnode;
class TrapIDDnode;
class EventAttrDnode;
class ActionDnode;
class RootDnode;
class RuleSet;
class AgentJoinDnode;
class PriHalfJoinDnode;
class PriHalfDelayDnode;
class SecHalfJoinDnode;
class SecHalfDelayDnode;
class AgentSecJoinDnode;
class AttrJoinDnode;
class AttrDelayDnode;
class AttrSecJoinDnode;
class EventThreshDnode;
class GVCompareDnode;
class SetZRFieldDnode;
class SetGlobalDnode;
class ZRFldCmpDnode;
class ForwardCorrDnode;
class BlockCorrDnode;
class ResolvedCorrDnode;
class OverrideCorrDnode;
class CauseCorrDnode;
class SetStateDnode;
class SetMIBDnode;
class CheckRouteDnode;
class PageDnode;
class CompareMIBDnode;
class UserExitDnode;
class ZRCollCmpDnode;

class CorrDnodeSetup;
class ActionSetup;
class EditorSetup;

// Passed down a tree by setup; the kinds that take something from it ask.
class DnodeSetup {
public:
    virtual ~DnodeSetup() = default;
    virtual CorrDnodeSetup* asCorrDnodeSetup() { return nullptr; }
    // Non-null switches the acting nodes on.
    virtual ActionSetup* asActionSetup() { return nullptr; }
    virtual EditorSetup* asEditorSetup() { return nullptr; }
};

class LabeledObject : public Resource {
public:
    explicit LabeledObject(const char* label);
    ~LabeledObject() override = default;
    virtual zrcString argumentText() const { return zrcString(); }

    const char* getLabel() const { return label_.c_str() ? label_.c_str() : ""; }
    const zrcString& label() const { return label_; }
    void setLabel(const zrString& label) { label_ = label; }
    int32_t getId() const { return id_; }

    static int32_t globalDnodeID;

private:
    int32_t id_;
    zrcString label_;
};

// (Label=<argument text>, Desc=<label>)
std::ostream& operator<<(std::ostream& os, const LabeledObject& o);

// A node's children in insertion order, each held with one reference.
class DnodeCollection : public _List {
public:
    DnodeCollection() = default;
    ~DnodeCollection() override = default;
    void add(Dnode* node);
    // The node must be in the list: taken out, then its reference dropped.
    void remove(Dnode* node);
    void releaseAll();
};

class DnodeIterator {
public:
    explicit DnodeIterator(DnodeCollection& list) : it_(list) {}
    explicit DnodeIterator(DnodeCollection* list) : it_(list) {}
    Dnode* operator()() { return static_cast<Dnode*>(it_()); }
    void operator++() { ++it_; }
    void reset() { it_.reset(); }

private:
    _ListIter it_;
};

class Dnode : public LabeledObject {
public:
    Dnode();
    // Drops the reference on every child.
    ~Dnode() override;

    zrcString typeName() const override { return zrcString("Dnode"); }
    virtual Dnode* Append_dnode(Dnode* child);
    virtual bool resolve(EventData* event);
    virtual int processHeartbeat(const char* ruleSetName);
    virtual void enableEventExpiry();
    virtual void setup(DnodeSetup* setup);
    virtual int SetSig(ObjectSig& sig);
    virtual void printAddress();
    virtual void printStatus(const char* prefix);
    virtual const char* typeLabel() const { return "Dnode"; }
    virtual int store(zrTokenString& out);
    virtual int load(const zrString& data);

    virtual GenericIDDnode* asGenericIDDnode() { return nullptr; }
    virtual SpecificIDDnode* asSpecificIDDnode() { return nullptr; }
    virtual AgentAddrDnode* asAgentAddrDnode() { return nullptr; }
    virtual EnterpriseDnode* asEnterpriseDnode() { return nullptr; }
    virtual TrapIDDnode* asTrapIDDnode() { return nullptr; }
    virtual EventAttrDnode* asEventAttrDnode() { return nullptr; }
    virtual ActionDnode* asActionDnode() { return nullptr; }
    virtual RootDnode* asRootDnode() { return nullptr; }
    virtual RuleSet* asRuleSet() { return nullptr; }
    virtual AgentJoinDnode* asAgentJoinDnode() { return nullptr; }
    virtual PriHalfJoinDnode* asPriHalfJoinDnode() { return nullptr; }
    virtual PriHalfDelayDnode* asPriHalfDelayDnode() { return nullptr; }
    virtual SecHalfJoinDnode* asSecHalfJoinDnode() { return nullptr; }
    virtual SecHalfDelayDnode* asSecHalfDelayDnode() { return nullptr; }
    virtual AgentSecJoinDnode* asAgentSecJoinDnode() { return nullptr; }
    virtual AttrJoinDnode* asAttrJoinDnode() { return nullptr; }
    virtual AttrDelayDnode* asAttrDelayDnode() { return nullptr; }
    virtual AttrSecJoinDnode* asAttrSecJoinDnode() { return nullptr; }
    virtual EventThreshDnode* asEventThreshDnode() { return nullptr; }
    virtual GVCompareDnode* asGVCompareDnode() { return nullptr; }
    virtual SetZRFieldDnode* asSetZRFieldDnode() { return nullptr; }
    virtual SetGlobalDnode* asSetGlobalDnode() { return nullptr; }
    virtual ZRFldCmpDnode* asZRFldCmpDnode() { return nullptr; }
    virtual ForwardCorrDnode* asForwardCorrDnode() { return nullptr; }
    virtual BlockCorrDnode* asBlockCorrDnode() { return nullptr; }
    virtual ResolvedCorrDnode* asResolvedCorrDnode() { return nullptr; }
    virtual OverrideCorrDnode* asOverrideCorrDnode() { return nullptr; }
    virtual CauseCorrDnode* asCauseCorrDnode() { return nullptr; }
    virtual SetStateDnode* asSetStateDnode() { return nullptr; }
    virtual SetMIBDnode* asSetMIBDnode() { return nullptr; }
    virtual CheckRouteDnode* asCheckRouteDnode() { return nullptr; }
    virtual PageDnode* asPageDnode() { return nullptr; }
    virtual CompareMIBDnode* asCompareMIBDnode() { return nullptr; }
    virtual UserExitDnode* asUserExitDnode() { return nullptr; }
    virtual ZRCollCmpDnode* asZRCollCmpDnode() { return nullptr; }

    // Multi-part nodes (joins, delays) are two Dnodes: slot 1 owns the
    // children. A whole node is its own single slot, numbered 0.
    virtual int numSlots() { return 1; }
    virtual Dnode* baseSlotDnode() { return this; }
    virtual bool isBaseSlot() { return true; }
    virtual Dnode* getBySlot(int slot) { return slot == 1 ? this : nullptr; }
    virtual int slotNum() { return 0; }

    bool resolveChildren(EventData* event);
    int heartbeatChildren(const char* ruleSetName);
    void setupChildren(DnodeSetup* setup);
    void enableEventExpiryChildren();
    int Remove_dnode(Dnode* child);
    void Remove_all_dnodes();
    DnodeIterator children() { return DnodeIterator(children_); }
    int childCount() const { return children_.size(); }
    bool sameSignature(Dnode* other);
    static void printTree(Dnode* node, int depth);

private:
    DnodeCollection children_;
};
