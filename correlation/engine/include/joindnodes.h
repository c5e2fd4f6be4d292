// Joins: two rule nodes, the halves, that keep the events reaching each of
// a join's two inputs for a time window and pass the two together to the
// join's children when an arriving event matches a saved one of the other
// input. The primary half is input 1, the base slot and owner of the
// children; the secondary half is input 2, made by the primary, and is
// linked to in a rule-set file as the join's record with slot 2 (".2").
//
// The agent join matches events of one agent ("Origin"); the attribute join
// ("PassOnMatch") by attribute pairs. A join has no timer: its window is
// looked at when an event arrives, and with expiry enabled (the daemon
// enables it) an arriving event first removes its own half's too-old events.
//
// Each half holds at most `savedLimit` events: past it the oldest goes,
// counted in the engine log; the process's cap of held state (HeldBudget)
// lets a half's oldest go the same way; and the heartbeat lets go of the
// events that have left the window, so a half that no event reaches any
// more empties all the same.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "attrlistelem.h"
#include "dnode.h"
#include "savedevents.h"
#include "zrevent.h"

class HalfJoinDnode : public Dnode {
public:
    HalfJoinDnode() = default;
    ~HalfJoinDnode() override;

    bool resolve(EventData* e) override;
    // Sets this half's ageing flag; the children are not told.
    void enableEventExpiry() override { expiryEnabled = true; }
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    int numSlots() override { return 2; }

    virtual void setOtherHalf(HalfJoinDnode* h);
    virtual void releaseOtherHalf();
    virtual bool resolveFromOther(EventData* e);
    // Saves e as its arrival at this half would, without offering it to the
    // other half (a rule set's state handed over, or read back after a
    // restart); false when this half keeps no such event.
    virtual bool keepHeld(EventData*) { return false; }

    bool hasOtherHalf() const { return otherHalf != nullptr; }
    // The join's window: the primary's own, the secondary's through its
    // primary.
    virtual long window() { return 600; }
    SavedEvents& saved() { return savedEvents; }
    // Removes the events that have left the window at the time now.
    void expireAt(long now);

    // The most events a half keeps (0: no bound); the daemon sets it.
    static long savedLimit;
    // Events dropped at the limit by every half, since the process began.
    static long droppedAtLimit;

protected:
    // Saves e under key (none: found only by age), dropping the oldest
    // first when the half is at its limit.
    void save(EventData* e, const std::string* key, long form = 0);
    // An arrival at an agent half: the own list aged (when enabled), e
    // saved, then the other half's scan.
    bool saveAndOffer(EventData* e, const std::string* key);
    // Removes the too-old events of this half's list against e.
    void expire(EventData* e);
    // The join scan of this half's list for an event of time `now`: the
    // too-old events go through onOld (which removes them), the others that
    // may match (those of key when `keyed`, else all) through onCandidate,
    // oldest first, each once.
    template <typename Old, typename Candidate>
    void scan(long now, const std::string* key, bool keyed, Old onOld, Candidate onCandidate);

    HalfJoinDnode* otherHalf = nullptr;
    SavedEvents savedEvents;
    long timeWindow = 600;
    bool expiryEnabled = false;
    long dropped_ = 0;
    long droppedAtCap_ = 0;
};

class PriHalfJoinDnode : public HalfJoinDnode {
public:
    PriHalfJoinDnode() { setTime(600); }
    explicit PriHalfJoinDnode(long t) { setTime(t); }
    ~PriHalfJoinDnode() override = default;

    void printAddress() override;
    PriHalfJoinDnode* asPriHalfJoinDnode() override { return this; }
    Dnode* baseSlotDnode() override { return this; }
    bool isBaseSlot() override { return true; }
    Dnode* getBySlot(int slot) override { return slot == 1 ? this : slot == 2 ? otherHalf : nullptr; }
    int slotNum() override { return 1; }

    // Both halves' events that have left the window go (with expiry
    // enabled), then the children's heartbeat.
    int processHeartbeat(const char* ruleSetName) override;

    long setTime(long t);
    long getTime() const { return timeWindow; }
    long window() override { return timeWindow; }
};

class SecHalfJoinDnode : public HalfJoinDnode {
public:
    explicit SecHalfJoinDnode(HalfJoinDnode* primary);
    ~SecHalfJoinDnode() override;

    void printAddress() override;
    SecHalfJoinDnode* asSecHalfJoinDnode() override { return this; }
    Dnode* baseSlotDnode() override { return otherHalf ? static_cast<Dnode*>(otherHalf) : this; }
    bool isBaseSlot() override { return false; }
    Dnode* getBySlot(int slot) override { return slot == 1 ? otherHalf : slot == 2 ? this : nullptr; }
    int slotNum() override { return 2; }
    void setOtherHalf(HalfJoinDnode* h) override { otherHalf = h; }
    void releaseOtherHalf() override { otherHalf = nullptr; }

    long joinWindow();
    long window() override { return joinWindow(); }
};

class AgentJoinDnode : public PriHalfJoinDnode {
public:
    AgentJoinDnode();
    ~AgentJoinDnode() override = default;

    zrcString typeName() const override { return zrcString("AgentJoin"); }
    bool resolve(EventData* e) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    AgentJoinDnode* asAgentJoinDnode() override { return this; }
    bool resolveFromOther(EventData* s) override;
    bool keepHeld(EventData* e) override;

    // The key of an event's "Origin"; false when it has none.
    static bool originKey(EventData* e, std::string& key);
};

class AgentSecJoinDnode : public SecHalfJoinDnode {
public:
    explicit AgentSecJoinDnode(HalfJoinDnode* primary) : SecHalfJoinDnode(primary) {}
    ~AgentSecJoinDnode() override = default;

    bool resolve(EventData* e) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    AgentSecJoinDnode* asAgentSecJoinDnode() override { return this; }
    bool resolveFromOther(EventData* p) override;
    bool keepHeld(EventData* e) override;
};

class AttrJoinDnode : public PriHalfJoinDnode {
public:
    AttrJoinDnode();
    ~AttrJoinDnode() override;

    zrcString typeName() const override { return zrcString("AttrJoin"); }
    zrcString argumentText() const override { return zrcString(" "); }
    bool resolve(EventData* e) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    void printStatus(const char* prefix) override;
    const char* typeLabel() const override { return "PassOnMatch"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    AttrJoinDnode* asAttrJoinDnode() override { return this; }
    bool resolveFromOther(EventData* s) override;
    bool keepHeld(EventData* e) override;

    void clearPairs() { pairs.clear(); }
    void addPair(const char* spec1, const char* spec2, int cmp);
    AttrListElem* pair(int i) { return pairs.at(i); }
    int pairCount() const { return pairs.count(); }
    int getMultipass() const { return multipass; }
    void setMultipass(int m) { multipass = m; }

    bool cmpAttrs(EventData* s, EventData* p);
    // Whether events are found by the pairs' values: every pair an
    // equality (and at least one).
    bool keyed() { return pairs.count() > 0 && pairs.allEqual(); }
    // The values of one side of every pair, as one key; false when the
    // event lacks one (traced as the resolve of that side says).
    bool sideKey(EventData* e, bool first, std::string* key);

private:
    bool compareSaved(const std::vector<AttrPiece>& second, EventData* p);

    AttrListElem currentPair;
    AttrPairs pairs;
    int multipass = 0;
    zrcString singleAttr1;
    zrcString singleAttr2;
    int singleCmp = 0;
};

class AttrSecJoinDnode : public SecHalfJoinDnode {
public:
    explicit AttrSecJoinDnode(HalfJoinDnode* primary) : SecHalfJoinDnode(primary) {}
    ~AttrSecJoinDnode() override = default;

    bool resolve(EventData* e) override;
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    AttrSecJoinDnode* asAttrSecJoinDnode() override { return this; }
    bool resolveFromOther(EventData*) override { return false; }
};

template <typename Old, typename Candidate>
void HalfJoinDnode::scan(long now, const std::string* key, bool keyed, Old onOld, Candidate onCandidate) {
    const long w = window();
    if (savedEvents.ordered()) {
        while (SavedEvents::Entry* o = savedEvents.oldest()) {
            if (now - o->time <= w) break;
            onOld(o);
        }
        SavedEvents::Entry* e = keyed ? (key ? savedEvents.firstWithKey(*key) : nullptr) : savedEvents.oldest();
        while (e) {
            SavedEvents::Entry* next = keyed ? e->keyNext : e->next;
            onCandidate(e);
            e = next;
        }
        return;
    }
    // Times went back: the list as the scan is written.
    for (SavedEvents::Entry *e = savedEvents.oldest(), *next; e; e = next) {
        next = e->next;
        if (now - e->time > w) {
            onOld(e);
        } else if (!keyed) {
            onCandidate(e);
        } else if (key && savedEvents.keyOf(e) && *savedEvents.keyOf(e) == *key) {
            onCandidate(e);
        }
    }
}
