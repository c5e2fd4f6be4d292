// EventThreshDnode ("Threshold"): passes an event to its children when a
// count condition holds inside a time window: the first threshCount events
// of a window, only the threshCount-th, or every one after it. Events are
// grouped by the values of up to nine attributes (a name, or "name.N" for
// the N-th word of its value); each group has its own saved events and its
// own window, which begins with its oldest saved event. The node keeps no
// timer.
//
// Groups are found by their key's value, so ten thousand open keys cost an
// event no more than ten; a group left empty is dropped (creation order is
// kept for printStatus), so empty groups never pile up. Keys come from what
// agents send, and a forged agent address is a new key: so the heartbeat
// lets a group go once its newest event has left the window (the next
// event of that key would start a new window anyway), and a node holds at
// most `collectionLimit` groups, the one idle longest going first, and lets
// its idle-longest go too while the process's cap of held state is reached
// (HeldBudget: each group counts one). The at kind keeps no more events in
// a window than its count.
#pragma once

#include <ctime>
#include <iosfwd>
#include <string>
#include <vector>

#include "dnode.h"
#include "threshgroups.h"
#include "zrevent.h"

class EventThreshDnode : public Dnode {
public:
    enum { FIRST = 0, AT = 1, AFTER = 2 };
    static constexpr int kMaxAttributes = 9;

    EventThreshDnode();
    ~EventThreshDnode() override;

    zrcString typeName() const override { return zrcString("EventThresh"); }
    zrcString argumentText() const override;
    bool resolve(EventData* e) override;
    // Lets go of the groups whose window has ended; the heartbeat's count
    // is the children's (no event is released here).
    int processHeartbeat(const char* ruleSetName) override;
    void enableEventExpiry() override {
        heartbeatMark = true;
        enableEventExpiryChildren();
    }
    int SetSig(ObjectSig& sig) override;
    void printAddress() override;
    void printStatus(const char* prefix) override;
    const char* typeLabel() const override { return "Threshold"; }
    int store(zrTokenString& out) override;
    int load(const zrString& data) override;
    EventThreshDnode* asEventThreshDnode() override { return this; }

    int getThreshType() const { return threshType; }
    int setThreshType(int v) { return threshType = v; }
    int getThreshCount() const { return threshCount; }
    int setThreshCount(int v) { return threshCount = v; }
    int getTimePeriod() const { return timePeriod; }
    int setTimePeriod(int v) { return timePeriod = v; }
    int getTimeUnit() const { return timeUnit; }
    int setTimeUnit(int v) { return timeUnit = v; }
    int getThreshTime() const { return threshTime; }
    int getAttributeCount() const { return attributeCount; }

    // Name i (0 to 8); a word index is given as "name.N". Other indexes
    // are refused and logged.
    void setAttributeName(int i, const char* name);
    void setAttributeCount(int n);
    // Name i as the editor shows it ("name.N" with a word index); null when
    // i is not below the count.
    const char* attributeName(int i);
    int attributeIndex(int i) const { return i >= 0 && i < attributeCount ? attributeIndexes[i] : 0; }
    // How many collections hold events (the default one not counted).
    int collectionCount() const { return int(made_.size()); }
    // Lets go of every group whose last event is more than the window
    // older than now, the default one emptied alike; how many went.
    int expireCollections(time_t now);

    // The events it holds, group by group in the order they were made.
    // They are made again from what the node keeps of them and stay valid
    // until the next call or the node's end.
    void heldEvents(std::vector<EventData*>& out);
    // Keeps e in its group as if it had been counted there (a rule set's
    // state handed over, or read back after a restart); the group's window
    // goes on from its oldest event.
    void keepHeld(EventData* e);

    // Groups one node holds at most ("ZRCORRD_THRESHOLD_LIMIT" in zrcorrd);
    // 0 or less: no limit.
    static long collectionLimit;

    friend std::ostream& operator<<(std::ostream& os, const EventThreshDnode& n);

private:
    void computeThreshTime();
    // Name and index of an attribute reference into slot i; false (logged) when refused.
    bool setSpec(int i, const zrString& ref);
    // The key of e's group, built in keyRoom_.
    const std::string& keyOf(EventData* e);
    bool doThreshold(ThreshGroup* c, EventData* e);
    void enqueueEvent(ThreshGroup* c, EventData* e);
    void dequeueEvent(ThreshGroup* c);
    void clearEvents(ThreshGroup* c);
    void deleteOldest(ThreshGroup* c, time_t latest);
    int eventCount(const ThreshGroup* c) const { return c ? int(c->held.size()) : 0; }
    const char* collectionLabel(ThreshGroup* c);
    void dropCollection(ThreshGroup* c);
    // A new group of the key, made room for under the limit and the cap;
    // null when it cannot be had.
    ThreshGroup* newCollection(const std::string& key, size_t hash);
    // The group of e's key, found or made; null when none can be had.
    ThreshGroup* groupOf(EventData* e, bool* made);
    // Makes room for one more group under the limit, counted and logged.
    void keepUnderLimit();
    void reportExpiry(time_t now);
    void releaseShown();

    int threshType = FIRST;
    int threshCount = 1;
    int timePeriod = 0;
    int timeUnit = 1;
    bool heartbeatMark = false;
    int threshTime = 0;
    zrcString attributeNames[kMaxAttributes];
    int attributeIndexes[kMaxAttributes] = {};
    int attributeCount = 0;
    ThreshGroup defaultCollection;              // of a node without key attributes
    ThreshOrder<&ThreshGroup::made> made_;      // in creation order
    ThreshOrder<&ThreshGroup::used> byUse_;     // least recently given an event first
    ThreshGroupTable byKey_;
    std::string keyRoom_;
    std::vector<EventData*> shown_;  // what heldEvents gave, one reference each
    long droppedAtLimit_ = 0;      // in the node's life
    long droppedSinceReport_ = 0;
    long expiredSinceReport_ = 0;
    time_t lastReport_ = 0;
    bool reportOpen_ = false;  // a flood reached the limit and its end is not yet told
    char label_[201] = {};
    zrcString shownName_;
};

std::ostream& operator<<(std::ostream& os, const EventThreshDnode& n);
