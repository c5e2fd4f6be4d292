// The delay ("ResetOnMatch"): the primary half holds the events that carry
// every pair's first attribute and lets each go to its children at the
// first due heartbeat once it is timeWindow seconds old; an event at the
// secondary half that carries every second attribute resets (drops) the
// held events its pairs match, the oldest only or, with multipass, all.
// Neither half passes anything on from resolve. The secondary half is made
// by the primary and linked to as the record's slot 2 (".2").
//
// The heartbeat walk runs at most once per heartbeatInterval: after each
// due walk the interval is 120 s or the time to the next held event's
// release, and holding an event lowers it when that event is due sooner.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "alarmmgr.h"
#include "aotlog.h"
#include "attrlistelem.h"
#include "dnode.h"
#include "savedevents.h"

class HalfDelayDnode : public Dnode {
public:
    HalfDelayDnode() = default;
    ~HalfDelayDnode() override;

    bool resolve(EventData* e) override;
    // The delay's heartbeat mark; the children are not told.
    void enableEventExpiry() override { heartbeatMark = true; }
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    int numSlots() override { return 2; }

    virtual void setOtherHalf(HalfDelayDnode* h);
    virtual void clearOtherHalf();
    virtual bool otherHalfEvent(EventData* e);

    bool hasOtherHalf() const { return otherHalf != nullptr; }
    bool marked() const { return heartbeatMark; }
    // Drops the held events more than timeWindow seconds before e.
    void dropStaleEvents(EventData* e);
    SavedEvents& saved() { return savedEvents; }

protected:
    HalfDelayDnode* otherHalf = nullptr;
    SavedEvents savedEvents;
    int32_t timeWindow_ = 0;
    bool heartbeatMark = false;
};

class PriHalfDelayDnode : public HalfDelayDnode {
public:
    PriHalfDelayDnode() { setTimeWindow(600); }
    explicit PriHalfDelayDnode(long t) { setTimeWindow(t); }

    void printAddress() override;
    PriHalfDelayDnode* asPriHalfDelayDnode() override { return this; }
    Dnode* baseSlotDnode() override { return this; }
    bool isBaseSlot() override { return true; }
    Dnode* getBySlot(int slot) override { return slot == 1 ? this : slot == 2 ? otherHalf : nullptr; }
    int slotNum() override { return 1; }

    long timeWindow() const { return timeWindow_; }
    long setTimeWindow(long t);
};

class SecHalfDelayDnode : public HalfDelayDnode {
public:
    explicit SecHalfDelayDnode(HalfDelayDnode* primary);
    ~SecHalfDelayDnode() override;

    void printAddress() override;
    SecHalfDelayDnode* asSecHalfDelayDnode() override { return this; }
    Dnode* baseSlotDnode() override { return otherHalf ? static_cast<Dnode*>(otherHalf) : this; }
    bool isBaseSlot() override { return false; }
    Dnode* getBySlot(int slot) override { return slot == 1 ? otherHalf : slot == 2 ? this : nullptr; }
    int slotNum() override { return 2; }
    void setOtherHalf(HalfDelayDnode* h) override { otherHalf = h; }
    void clearOtherHalf() override { otherHalf = nullptr; }

    long baseSlotTimeWindow();
};

class AttrDelayDnode : public PriHalfDelayDnode {
public:
    AttrDelayDnode();
    ~AttrDelayDnode() override;

    zrcString typeName() const override { return zrcString("AttrDelay"); }
    zrcString argumentText() const override { return zrcString(" "); }
    bool resolve(EventData* e) override;
    int processHeartbeat(const char* ruleSetName) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    void printStatus(const char* prefix) override;
    const char* typeLabel() const override { return "ResetOnMatch"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    AttrDelayDnode* asAttrDelayDnode() override { return this; }
    bool otherHalfEvent(EventData* s) override;

    int multipass() const { return multipass_; }
    void setMultipass(int m) { multipass_ = m; }
    int attributePairCount() const { return attrList.count(); }
    AttrListElem* attributePair(int i) { return attrList.at(i); }
    void addAttributePair(const char* primarySpec, const char* secondarySpec, int compareOp);
    void clearAttributePairs() { attrList.clear(); }
    int SwapListItems(int a, int b);

    // Holds e as its arrival would, unless e lacks a first attribute (then
    // false): a rule set's state handed over, or read back after a restart.
    bool keepHeld(EventData* e);

    bool compareAttributes(EventData* s, EventData* h);
    // Whether e carries every pair's attribute of one side; with a key,
    // their values appended to it as one key.
    bool hasAttributes(EventData* e, bool primary, std::string* key = nullptr);
    // Whether held events are found by their pairs' values: every pair an
    // equality (and at least one).
    bool keyed() { return attrList.count() > 0 && attrList.allEqual(); }
    int heartbeatInterval() const { return heartbeatInterval_; }
    const AotTimeInfo& lastEventProcessTime() const { return lastEventProcessTime_; }

    friend std::ostream& operator<<(std::ostream& os, const AttrDelayDnode& n);

private:
    void hold(EventData* e, const std::string* key);
    bool compareHeld(const std::vector<AttrPiece>& second, EventData* h);

    AlarmMgr alarmMgr;
    zrcString singlePrimary;
    int32_t singleCompare = 0;
    zrcString singleSecondary;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    AttrPairs attrList;
    int32_t multipass_ = 0;
    AotTimeInfo lastEventProcessTime_;
    int32_t heartbeatInterval_ = 30;
    long droppedAtCap_ = 0;
};

class AttrSecDelayDnode : public SecHalfDelayDnode {
public:
    explicit AttrSecDelayDnode(HalfDelayDnode* primary) : SecHalfDelayDnode(primary) {}

    bool resolve(EventData* e) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    bool otherHalfEvent(EventData*) override { return false; }
};

std::ostream& operator<<(std::ostream& os, const AttrSecDelayDnode& n);
