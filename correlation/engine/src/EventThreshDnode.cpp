// The event threshold node: per-key collections and the transition table.
#include "threshdnode.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "aotclock.h"
#include "aotlog.h"
#include "attrlistelem.h"
#include "attrvalue.h"
#include "savedevents.h"
#include "zrtoken.h"

namespace {
// The kind is checked against the range because load() accepts any number from the data, and this
// word is also used when logging such a node.
const char* kindWord(int t, bool spaced) {
    static const char* const plain[] = {"first", "at", "after"};
    static const char* const spacedWords[] = {" first ", " at ", " after "};
    if (t >= 0 && t <= 2) return spaced ? spacedWords[t] : plain[t];
    return spaced ? " INVALID COMPARE " : "INVALID";
}
const char* unitWord(int u) {
    static const char* const words[] = {" seconds", " minutes", " hours", " days"};
    return u >= 0 && u <= 3 ? words[u] : " INVALID";
}
}  // namespace

// Applies to the groups of one node. At 0 or below, keepUnderLimit() skips this check and only the
// budget shared through HeldBudget still applies.
long EventThreshDnode::collectionLimit = 10000;

namespace {
// How long a report of groups let go may wait while a flood goes on.
constexpr long kReportInterval = 60;
}  // namespace

// threshTime is derived from timePeriod and timeUnit, so it is worked out here for their initial
// values as well.
EventThreshDnode::EventThreshDnode() { computeThreshTime(); }

EventThreshDnode::~EventThreshDnode() {
    releaseShown();
    // The groups are deleted below without dropCollection(), so their share of the common budget
    // is given back in one step. The default collection was never counted in it.
    HeldBudget::held -= long(made_.size());
    while (ThreshGroup* c = made_.front()) {
        // The group leaves the list before it is deleted, since the loop asks for the front again
        // on each turn.
        made_.erase(c);
        delete c;
    }
}

void EventThreshDnode::releaseShown() {
    for (EventData* e : shown_) ZR_UNREF(e, "EventThreshDnode::heldEvents()");
    shown_.clear();
}

// Turns the period and its unit into seconds: 2 with unit 2 (hours) gives 7200. 25000 days would
// be 2160000000 seconds, more than an int holds, and becomes INT_MAX. An unknown unit gives 0.
void EventThreshDnode::computeThreshTime() {
    static const int factor[] = {1, 60, 3600, 86400};
    // A period from a file may be any int: a window past what an int of
    // seconds holds is kept as the longest one (some 68 years), never let
    // wrap round into a short or negative one.
    const long long t = timeUnit >= 0 && timeUnit <= 3 ? static_cast<long long>(timePeriod) * factor[timeUnit] : 0;
    threshTime = t > INT_MAX ? INT_MAX : t < INT_MIN ? INT_MIN : static_cast<int>(t);
}

zrcString EventThreshDnode::argumentText() const {
    char b[64];
    std::snprintf(b, sizeof b, " %d in %d", threshCount, timePeriod);
    return zrcString(b);
}

// Checks the reference before it stores anything, so a refused one leaves row i as it was.
bool EventThreshDnode::setSpec(int i, const zrString& ref) {
    zrcString name;
    int word = 0;
    // "~" closes the written list: an attribute of that name would be
    // written as the list's end and read back as the label.
    if (!AttrListElem::splitSpec(ref, name, word) || name == "~") {
        AOT_ERROR << "EventThreshDnode: attribute reference refused: '" << ref << "'" << std::endl;
        return false;
    }
    attributeNames[i] = name;
    attributeIndexes[i] = word;
    return true;
}

void EventThreshDnode::setAttributeName(int i, const char* name) {
    if (i < 0 || i >= kMaxAttributes) {
        AOT_ERROR << "EventThreshDnode: attribute index " << i << " ignored (0 to 8)" << std::endl;
        return;
    }
    if (!setSpec(i, zrString(name))) return;
    // Setting row 4 when the count is 2 raises the count to 5 and leaves rows 2 and 3 empty.
    // store() leaves such rows out.
    if (attributeCount < i + 1) attributeCount = i + 1;
}

void EventThreshDnode::setAttributeCount(int n) {
    if (n < 0) n = 0;
    if (n > kMaxAttributes) n = kMaxAttributes;
    attributeCount = n;
    // Rows past the new count are emptied, so raising the count later does not bring old names
    // back.
    for (int i = n; i < kMaxAttributes; ++i) {
        attributeNames[i] = "";
        attributeIndexes[i] = 0;
    }
}

// The pointer leads into shownName_, which the next call overwrites, so the text must be used or
// copied before then. Out of range gives null.
const char* EventThreshDnode::attributeName(int i) {
    if (i < 0 || i >= attributeCount) return nullptr;
    shownName_ = attributeNames[i];
    if (attributeIndexes[i] != 0) {
        shownName_.append(".");
        shownName_.append(zrcString(attributeIndexes[i]));
    }
    return shownName_.text();
}

// Each part as its length, a colon and its text (what attrText gives, read
// in place), so no two lists of parts make one key.
const std::string& EventThreshDnode::keyOf(EventData* e) {
    // One buffer serves all events to spare allocations. The returned reference is good only until
    // the next call; newCollection() therefore copies the key.
    keyRoom_.clear();
    AttrPiece part;
    for (int i = 0; i < attributeCount; ++i) {
        part.read(e, attributeNames[i], attributeIndexes[i]);
        // The lengths keep the parts apart: "ab" and "c" give "2:ab1:c", while "a" and "bc" give
        // "1:a2:bc".
        appendKeyPart(keyRoom_, part.view());
    }
    return keyRoom_;
}

// Finds the event's group or makes one. The result is null only when memory for a new group runs
// out, and made is true in that case too, so the pointer has to be checked first.
ThreshGroup* EventThreshDnode::groupOf(EventData* e, bool* made) {
    const std::string& key = keyOf(e);
    const size_t hash = ThreshGroupTable::hashOf(key);
    if (ThreshGroup* found = byKey_.find(key, hash)) {
        *made = false;
        return found;
    }
    *made = true;
    return newCollection(key, hash);
}

// Picks the event's group, by key or the default one when no attributes are set, and lets
// doThreshold() decide. Only an event that passes goes on to the children. An event without an
// instance has no time to judge by and fails at once.
bool EventThreshDnode::resolve(EventData* e) {
    if (e == nullptr || e->eventInst(0) == nullptr) return false;
    AOT_TRACE(AOT_RESOLVE) << "EventThreshDnode::Resolve " << *this << std::endl;
    ThreshGroup* c = nullptr;
    ThreshGroup* keyed = nullptr;
    if (attributeCount <= 0) {
        AOT_TRACE(AOT_RESOLVE) << "EventThreshDnode::Resolve using default event collection." << std::endl;
        c = &defaultCollection;
    } else {
        bool made = false;
        keyed = groupOf(e, &made);
        if (keyed == nullptr) {
            AOT_ERROR << "could not allocate storage for EventInstCollection object" << std::endl;
            return false;
        }
        // Keeps byUse_ in order from longest idle to latest used, which both the limit and the
        // expiry rely on. A new group is already at the back.
        if (!made) byUse_.moveToBack(keyed);
        if (AotDebug.isSet(AOT_RESOLVE)) {
            const zrcString first = attrText(e, attributeNames[0], attributeIndexes[0]);
            if (made)
                AOT_TRACE(AOT_RESOLVE) << "EventThreshDnode::Resolve creating new event collection for " << first
                                       << " : " << collectionLabel(keyed) << std::endl;
            else
                AOT_TRACE(AOT_RESOLVE) << "EventThreshDnode::Resolve event collection for " << first << " is "
                                       << collectionLabel(keyed) << std::endl;
        }
        c = keyed;
    }
    const time_t when = e->eventInst(0)->time().seconds();
    // The event's own time counts, not the clock. An event that arrives late with an older time
    // does not move the group's last time back.
    if (when > c->last) c->last = when;
    const bool pass = doThreshold(c, e);
    // A group that saved nothing, as with kind FIRST and a count of 0, would only use up the
    // limit. After this the group may be gone, so neither c nor keyed may be used below.
    if (keyed && keyed->held.empty()) dropCollection(keyed);
    if (!pass) {
        AOT_TRACE(AOT_RESOLVE) << "EventThreshDnode::resolve " << *this << "= FALSE" << std::endl;
        return false;
    }
    AOT_TRACE(AOT_RESOLVE) << "EventThreshDnode::resolve " << *this << "= TRUE" << std::endl;
    return resolveChildren(e);
}

void EventThreshDnode::heldEvents(std::vector<EventData*>& out) {
    // The references handed out by the previous call end here. A caller that needs those events
    // for longer has to take its own references.
    releaseShown();
    auto show = [&](const ThreshGroup& c) {
        for (const ThreshHeld& h : c.held) {
            shown_.push_back(h.event());
            out.push_back(shown_.back());
        }
    };
    show(defaultCollection);
    for (ThreshGroup* c = made_.front(); c; c = made_.next(c)) show(*c);
}

// Saves an event in its group without a threshold decision and without running the children. The
// window is not checked either; the next event to be resolved does that.
void EventThreshDnode::keepHeld(EventData* e) {
    if (e == nullptr || e->eventInst(0) == nullptr) return;
    ThreshGroup* c = &defaultCollection;
    if (attributeCount > 0) {
        bool made = false;
        c = groupOf(e, &made);
        if (c == nullptr) return;
    }
    const time_t when = e->eventInst(0)->time().seconds();
    if (when > c->last) c->last = when;
    enqueueEvent(c, e);
}

ThreshGroup* EventThreshDnode::newCollection(const std::string& key, size_t hash) {
    // Room is made before the new group exists, so the new group itself can't be the one that is
    // dropped.
    keepUnderLimit();
    auto* c = new (std::nothrow) ThreshGroup;
    if (c == nullptr) return nullptr;
    ++HeldBudget::held;
    // Key and hash have to be in place before the group goes into the key table, which finds it by
    // them.
    c->key = key;
    c->hash = hash;
    byKey_.insert(c);
    // made_ keeps the order of creation, for listing and printing; byUse_ starts out the same but
    // is reordered as events arrive.
    made_.pushBack(c);
    byUse_.pushBack(c);
    return c;
}

// The single way to remove one group: it leaves the budget and all three structures before it is
// deleted, or one of them would keep a dangling pointer. Its saved events go with it.
void EventThreshDnode::dropCollection(ThreshGroup* c) {
    --HeldBudget::held;
    made_.erase(c);
    byUse_.erase(c);
    byKey_.erase(c);
    delete c;
}

void EventThreshDnode::keepUnderLimit() {
    for (;;) {
        // At or above the limit one group goes before the next comes: with a limit of 10000 and
        // 10000 held, 9999 remain and the new one is the 10000th.
        const bool atLimit = collectionLimit > 0 && long(byUse_.size()) >= collectionLimit;
        const bool atCap = !atLimit && HeldBudget::full();
        // The loop also ends when this node has no groups left, even if the shared budget is still
        // full, because a node drops only its own.
        if (byUse_.empty() || !(atLimit || atCap)) return;
        dropCollection(byUse_.front());
        ++droppedAtLimit_;
        ++droppedSinceReport_;
        if (atCap) ++HeldBudget::dropped;
        // The first drop opens the reporting period and starts its clock, so reportExpiry() has
        // something to tell and a time to count from.
        if (!reportOpen_) {
            reportOpen_ = true;
            lastReport_ = AotClock::now();
        }
        // Only the first drop and every thousandth one are logged, so that a flood of new keys
        // does not flood the log as well.
        if (droppedAtLimit_ == 1 || droppedAtLimit_ % 1000 == 0) {
            if (atLimit)
                AOT_ERROR << "threshold " << getLabel() << " holds its limit of " << collectionLimit
                          << " collections: the one idle longest was dropped (" << droppedAtLimit_
                          << " dropped so far)" << std::endl;
            else
                AOT_ERROR << "threshold " << getLabel() << ": the cap of " << HeldBudget::limit
                          << " held events is reached: the collection idle longest was dropped (" << droppedAtLimit_
                          << " dropped so far)" << std::endl;
        }
    }
}

// Removes groups whose window has ended even though no further event came for them, and returns
// how many. Exactly threshTime still counts as inside: with 60 seconds and a last event at 100,
// the group stays at 160 and goes at 161.
int EventThreshDnode::expireCollections(time_t now) {
    // Past the window after its last event, a group's next event finds
    // every saved one too old and starts afresh: the group is as good as
    // empty. (Its last event is at least as new as its newest saved one.)
    auto over = [&](time_t last) { return long(now - last) > threshTime; };
    int gone = 0;
    if (!defaultCollection.held.empty() && over(defaultCollection.last)) {
        // The default collection is a member of the node, so it is emptied rather than dropped.
        clearEvents(&defaultCollection);
        ++gone;
    }
    // Least recently given an event first: the walk stops at the first
    // still inside its window.
    while (!byUse_.empty() && over(byUse_.front()->last)) {
        dropCollection(byUse_.front());
        ++gone;
    }
    expiredSinceReport_ += gone;
    reportExpiry(now);
    return gone;
}

// Said only after the limit was reached, so a flood's end shows in the log
// but the daily coming and going of groups does not: once every group has
// gone, or every minute while some are held (a flood that lasts, or the
// groups of its last seconds that leave their windows one heartbeat after
// another). A minute without a drop at the limit ends the telling.
void EventThreshDnode::reportExpiry(time_t now) {
    if (!reportOpen_) return;
    if (!made_.empty() && long(now - lastReport_) < kReportInterval) return;
    AOT_ERROR << "threshold " << getLabel() << " let go of " << expiredSinceReport_
              << " collections whose window ended and dropped " << droppedSinceReport_ << " at its limit; "
              << made_.size() << " held" << std::endl;
    // Worked out before the counters are reset: the telling goes on only if groups are still held
    // and some were dropped since the last report.
    reportOpen_ = !made_.empty() && droppedSinceReport_ > 0;
    expiredSinceReport_ = 0;
    droppedSinceReport_ = 0;
    lastReport_ = now;
}

int EventThreshDnode::processHeartbeat(const char* ruleSetName) {
    // Groups are otherwise looked at only when an event arrives for them, so without the heartbeat
    // the silent ones would stay in memory.
    expireCollections(AotClock::now());
    return heartbeatChildren(ruleSetName);
}

// Decides whether the event passes and updates the group's saved events. Each kind treats an empty
// group, an open window and an ended window separately; the window starts at the oldest saved
// event. Sizes are read before the event is added, so a size of 2 means this event is the third.
bool EventThreshDnode::doThreshold(ThreshGroup* c, EventData* e) {
    if (c == nullptr) {
        AOT_ERROR << "EventThreshDnode::doThreshold ERROR: eventDataList is NULL." << std::endl;
        return false;
    }
    AOT_TRACE(AOT_RESOLVE) << "in doThreshold for " << collectionLabel(c) << std::endl;
    // The window is measured in event times, so a delayed or replayed event is judged by when it
    // happened.
    const time_t now = e->eventInst(0)->time().seconds();
    bool newWindow = false;
    if (!c->held.empty()) {
        const long elapsed = long(now - c->held.front().when());
        if (AotDebug.isSet(AOT_RESOLVE)) {
            EventData* first = c->held.front().event();
            AOT_TRACE(AOT_RESOLVE) << "firstInList:" << std::endl;
            first->eventInst(0)->printStatus("                              ");
            // event() hands out a reference with the event, which has to be given back after each
            // use.
            ZR_UNREF(first, "EventThreshDnode::doThreshold()");
            AOT_TRACE(AOT_RESOLVE) << "elapse time since firstInList: " << elapsed << std::endl;
        }
        // An event exactly threshTime after the oldest one still belongs to the window.
        if (elapsed > threshTime) {
            AOT_TRACE(AOT_RESOLVE) << "firstInList is older than threshTime" << std::endl;
            newWindow = true;
        }
    }
    bool result = false;
    const bool empty = c->held.empty();
    switch (threshType) {
    // Passes the first events of each window. With a count of 2 and 60 seconds, events at 0 and 10
    // pass and 20 fails; 61 is more than 60 after the first, so it clears the group and passes.
    case FIRST: {
        if (empty) {
            result = threshCount > 0;
            if (result) {
                enqueueEvent(c, e);
                AOT_TRACE(AOT_RESOLVE) << "FIRST threshold is TRUE because the eventList is empty" << std::endl;
            } else {
                AOT_TRACE(AOT_RESOLVE) << "FIRST threshold is FALSE because the threshCount is 0" << std::endl;
            }
            break;
        }
        if (newWindow) {
            AOT_TRACE(AOT_RESOLVE) << "clearing the eventList to start a new " << threshTime << " second time window"
                                   << std::endl;
            clearEvents(c);
        }
        // Read after the clearing, so in a new window the event is measured against an empty list.
        const int size = eventCount(c);
        if (size < threshCount) {
            enqueueEvent(c, e);
            result = true;
            AOT_TRACE(AOT_RESOLVE) << "FIRST threshold is TRUE because the eventList size is " << size << std::endl;
        } else {
            AOT_TRACE(AOT_RESOLVE) << "FIRST threshold is FALSE because the eventList size is already " << size
                                   << std::endl;
        }
        break;
    }
    // Passes just the event that reaches the count. With a count of 3 and 60 seconds, events at 0
    // and 10 fail, 20 passes and 30 fails; 61 starts a new window with itself as the first event.
    case AT: {
        const int size = eventCount(c);
        if (empty) {
            enqueueEvent(c, e);
            result = threshCount == 1;
            if (result)
                AOT_TRACE(AOT_RESOLVE) << "AT threshold is TRUE because the eventList "
                                       << "is empty and threshCount == 1." << std::endl;
            else
                AOT_TRACE(AOT_RESOLVE) << "AT threshold is FALSE because the eventList is empty." << std::endl;
        } else if (!newWindow) {
            // Past the count an event changes nothing the window will
            // decide (its start is the oldest, its end clears at any size
            // from the count on), so it is not kept: one agent's flood
            // inside a long window would keep every trap.
            if (size < std::max(threshCount, 1)) enqueueEvent(c, e);
            // size does not include this event: with a count of 3, a size of 2 makes it the third.
            // Later ones find a size of 3 and fail.
            result = size == threshCount - 1;
            AOT_TRACE(AOT_RESOLVE) << "AT threshold is " << (result ? "TRUE" : "FALSE")
                                   << " because the eventList has " << size << " events." << std::endl;
        } else if (size >= threshCount) {
            // The count was reached in the old window, so none of its events may count again; the
            // new window holds this event alone.
            clearEvents(c);
            enqueueEvent(c, e);
            result = threshCount == 1;
            if (result)
                AOT_TRACE(AOT_RESOLVE) << "AT threshold is TRUE because a new threshTime window is "
                                       << "starting and threshCount==1" << std::endl;
            else
                AOT_TRACE(AOT_RESOLVE) << "AT threshold is FALSE because a new threshTime window "
                                       << "is starting." << std::endl;
        } else {
            // The count was not reached, so the window slides instead of starting over. With a
            // count of 3 and 60 seconds, events at 0 and 50 followed by 70 leave 50 and 70, and
            // one at 80 then passes. This event itself can't pass: fewer than the count were saved
            // and at least one goes, so even with it the list stays short of the count.
            deleteOldest(c, now);
            const int slid = eventCount(c);
            enqueueEvent(c, e);
            AOT_TRACE(AOT_RESOLVE) << "AT threshold is FALSE threshCount has not yet been reached."
                                   << " new eventList size is " << slid << std::endl;
        }
        break;
    }
    // Passes every event beyond the count within the window. With a count of 2 and 60 seconds,
    // events at 0 and 10 fail, 20 and 30 pass; at 61 the event at 0 is dropped, 10 and 61 remain,
    // and 62 passes.
    case AFTER: {
        const int size = eventCount(c);
        if (empty) {
            enqueueEvent(c, e);
            result = threshCount == 0;
            if (result)
                AOT_TRACE(AOT_RESOLVE) << "AFTER threshold is TRUE because the eventList "
                                       << "is empty and threshCount == 0." << std::endl;
            else
                AOT_TRACE(AOT_RESOLVE) << "AFTER threshold is FALSE because the eventList is empty." << std::endl;
        } else if (!newWindow) {
            if (size >= threshCount) {
                // The event is not saved: the group already holds enough to let the rest of the
                // window through, and saving more would only grow it in a flood.
                result = true;
                AOT_TRACE(AOT_RESOLVE) << "AFTER threshold is TRUE because eventList size is " << size << std::endl;
            } else {
                enqueueEvent(c, e);
                AOT_TRACE(AOT_RESOLVE) << "AFTER threshold is FALSE because the eventList has only " << size
                                       << " events." << std::endl;
            }
        } else if (size > threshCount) {
            // With a count of 0 a single saved event is already more than the count, so the new
            // window starts here and its first event passes at once.
            clearEvents(c);
            enqueueEvent(c, e);
            result = threshCount == 0;
            if (result)
                AOT_TRACE(AOT_RESOLVE) << "AFTER threshold is TRUE because a new time window is starting and "
                                       << "threshCount == 0." << std::endl;
            else
                AOT_TRACE(AOT_RESOLVE) << "AFTER threshold is FALSE because a new time window is starting."
                                       << std::endl;
        } else {
            // At most the count was saved and the oldest has run out, so with this event the list
            // can't exceed the count, and the result stays false.
            deleteOldest(c, now);
            const int slid = eventCount(c);
            enqueueEvent(c, e);
            AOT_TRACE(AOT_RESOLVE) << "AFTER threshold is FALSE because the eventList has only " << slid
                                   << " events." << std::endl;
        }
        break;
    }
    // An unknown kind saves nothing and passes nothing, so resolve() then drops a group it has
    // just made.
    default:
        AOT_ERROR << "ERROR: threshType = " << threshType << " is invalid." << std::endl;
        break;
    }
    AOT_TRACE(AOT_RESOLVE) << "doThreshold: updated eventList size is " << eventCount(c)
                           << ", return condition=" << (result ? 1 : 0) << std::endl;
    return result;
}

void EventThreshDnode::enqueueEvent(ThreshGroup* c, EventData* e) {
    // Room for what a window of the kind keeps at most, up to a few.
    if (c->held.capacity() == 0) c->held.reserve(size_t(std::min(std::max(threshCount, 1), 8)));
    // Events are added at the end in order of arrival, and the front is taken as the start of the
    // window. Putting them in any other order would break the window checks.
    c->held.emplace_back(e);
    AOT_TRACE(AOT_RESOLVE) << "enqueued event to collection " << collectionLabel(c) << " : " << std::endl;
}

void EventThreshDnode::dequeueEvent(ThreshGroup* c) {
    if (c == nullptr) {
        AOT_ERROR << "EventThreshDnode::dequeueEvent  ERROR: eventDataList is NULL " << std::endl;
        return;
    }
    if (c->held.empty()) return;
    if (AotDebug.isSet(AOT_RESOLVE)) {
        // The trace needs the event's data, so it is read before the entry is erased.
        EventData* e = c->held.front().event();
        EventInst* inst = e->eventInst(0);
        AOT_TRACE(AOT_RESOLVE) << "dequeueEvent(): removed from " << collectionLabel(c)
                               << " : event time=" << inst->time().timeString() << " CID=" << inst->cid()
                               << std::endl;
        ZR_UNREF(e, "EventThreshDnode::dequeueEvent()");
    }
    c->held.erase(c->held.begin());
}

// Empties the group but keeps it registered, as its callers go on using it.
void EventThreshDnode::clearEvents(ThreshGroup* c) {
    AOT_TRACE(AOT_RESOLVE) << "clearEvents(): clearing " << collectionLabel(c) << std::endl;
    c->held.clear();
}

void EventThreshDnode::deleteOldest(ThreshGroup* c, time_t latest) {
    if (AotDebug.isSet(AOT_RESOLVE)) {
        AotTimeInfo t;
        t += long(latest - t.seconds());
        AOT_TRACE(AOT_RESOLVE) << "deleteOldest: latestTime=" << t.timeString() << std::endl;
    }
    if (c == nullptr) {
        AOT_ERROR << "deleteOldest ERROR: eventDataList is NULL" << std::endl;
        return;
    }
    long elapsed = 0;
    size_t old = 0;
    const size_t n = c->held.size();
    // Stops at the first entry still inside the window and leaves it and everything after it
    // alone, even if a later one has an older time.
    while (old < n) {
        elapsed = long(latest - c->held[old].when());
        if (old == 0) AOT_TRACE(AOT_RESOLVE) << "elapsed time for firstInList: " << elapsed << std::endl;
        if (elapsed <= threshTime) break;
        elapsed = 0;
        ++old;
    }
    if (AotDebug.isSet(AOT_RESOLVE)) {
        // Goes one by one only when tracing, so that each removed event gets its own line. What
        // remains is the same either way.
        for (size_t i = 0; i < old; ++i) dequeueEvent(c);
    } else {
        // The too old ones go at once: a long window may hold many.
        c->held.erase(c->held.begin(), c->held.begin() + long(old));
    }
    AOT_TRACE(AOT_RESOLVE) << "deleteOldest new oldest elapsed time= " << elapsed << std::endl;
}

// Builds a short name for the log from the first saved event. The text lies in label_, so a second
// call overwrites the first and one statement should not use two labels.
const char* EventThreshDnode::collectionLabel(ThreshGroup* c) {
    if (c == nullptr || attributeCount <= 0) return "NULL";
    // Read in the middle of a line: the values' making traces nothing.
    AotMaskScope quiet(0);
    EventData* held = c->held.empty() ? nullptr : c->held.front().event();
    EventInst* first = held ? held->eventInst(0) : nullptr;
    std::string out = "(";
    bool missing = first == nullptr;
    for (int i = 0; !missing && i < attributeCount; ++i) {
        AttrValue v = first->getAttribute(attributeNames[i]);
        if (v.type() == AttrValue::NULLTYPE) {
            missing = true;
            break;
        }
        char part[64];
        zrcString text = v.asString();
        // Takes the first letter of the name and up to 18 bytes of the value, so Severity 4 and
        // Generic 6 begin the label as "(S=4,G=6,".
        std::snprintf(part, sizeof part, "%.1s=%.18s,", attributeNames[i].text(), text.text());
        out += part;
    }
    if (held) ZR_UNREF(held, "EventThreshDnode::collectionLabel()");
    // An empty group, or a first event lacking one of the attributes, is told apart from others by
    // its address only.
    if (missing) {
        std::snprintf(label_, sizeof label_, "EMPTY(%lx)", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(c)));
        return label_;
    }
    char id[40];
    std::snprintf(id, sizeof id, "(%.9lx))", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(c)));
    // Removes the comma after the last part; the address that follows brings both closing
    // brackets.
    out.pop_back();
    out += id;
    std::snprintf(label_, sizeof label_, "%s", out.c_str());
    return label_;
}

int EventThreshDnode::SetSig(ObjectSig& sig) {
    sig.add("EventThreshDnode");
    sig.add(threshType);
    sig.add(threshCount);
    sig.add(timePeriod);
    sig.add(timeUnit);
    return 1;
}

void EventThreshDnode::printAddress() {
    AotLog.current() << "EventThreshDnode Count=" << threshCount << " Compare=" << kindWord(threshType, false)
                     << " Time=" << threshTime << "secs" << std::endl;
}

void EventThreshDnode::printStatus(const char* prefix) {
    if (prefix == nullptr) return;
    AotLog.stream(prefix) << "SAVED EVENTS:" << std::endl;
    // Each held event made again for the dump, one at a time.
    auto each = [](const ThreshGroup& c, auto&& show) {
        for (const ThreshHeld& h : c.held) {
            EventData* e = h.event();
            show(e);
            ZR_UNREF(e, "EventThreshDnode::printStatus()");
        }
    };
    // Only the storage in use is printed: the default collection when no attributes are set,
    // otherwise the keyed groups in the order they were made.
    if (attributeCount <= 0) {
        AotLog.stream(prefix) << "DEFAULT EventDataCollection:" << std::endl;
        AotLog.stream(prefix) << "EventDataCollection:" << std::endl;
        if (defaultCollection.held.empty())
            AotLog.current() << "EventThreshDnode::printStatus ERROR: first evd is NULL" << std::endl;
        each(defaultCollection, [&](EventData* e) {
            AotLog.stream(prefix) << "EventTime " << e->time().timeString() << std::endl;
            e->eventInst(0)->printStatus(prefix);
        });
        return;
    }
    if (made_.empty()) {
        AotLog.stream(prefix) << "No saved events" << std::endl;
        return;
    }
    for (ThreshGroup* c = made_.front(); c; c = made_.next(c)) {
        AotLog.stream(prefix) << "EventDataCollection:" << collectionLabel(c) << std::endl;
        if (c->held.empty()) AOT_ERROR << "EventThreshDnode::printStatus ERROR: event data is NULL" << std::endl;
        each(*c, [&](EventData* e) { e->eventInst(0)->printStatus(prefix); });
    }
}

// Writes kind, count, period and unit, then the attribute list between two "~" tokens, then the
// label. load() depends on this order. The saved events are not written.
int EventThreshDnode::store(zrTokenString& out) {
    out.addToken(threshType);
    out.addToken(threshCount);
    out.addToken(timePeriod);
    out.addToken(timeUnit);
    out.addToken("~");
    // A word index is written as "name.N", the form load reads. A row the
    // editor left empty is not written: an empty token ends the list, and
    // what follows would be read as the label.
    for (int i = 0; i < attributeCount; ++i)
        if (attributeNames[i].length() > 0) out.addToken(attributeName(i));
    out.addToken("~");
    out.addToken(label());
    return 0;
}

int EventThreshDnode::load(const zrString& data) {
    zrTokenReader r(data);
    threshType = r.number();
    threshCount = r.number();
    timePeriod = r.number();
    timeUnit = r.number();
    zrcString tok = r.text();
    // Emptied before the new names are read, so a node loaded twice keeps none of its earlier
    // attributes.
    setAttributeCount(0);
    if (tok == "~") {
        int n = 0;
        for (tok = r.text(); tok.length() > 0 && !(tok == "~"); tok = r.text()) {
            if (n >= kMaxAttributes) {
                AOT_ERROR << "EventThreshDnode: more than nine attribute specs; '" << tok << "' ignored" << std::endl;
                // Surplus names are still read up to the closing "~"; stopping early would make
                // the next of them the label.
                continue;
            }
            // A refused name does not advance n, so the accepted ones stay next to each other
            // without an empty row.
            if (setSpec(n, tok)) ++n;
        }
        attributeCount = n;
    } else if (tok.length() > 0) {
        // Data without the "~" list carries a single attribute name in this place, or an empty
        // token for none.
        if (setSpec(0, tok)) attributeCount = 1;
    }
    setLabel(r.text());
    // Period and unit have just changed, and the window checks use only threshTime.
    computeThreshTime();
    return 0;
}

std::ostream& operator<<(std::ostream& os, const EventThreshDnode& n) {
    // Kind 2, count 5, period 10 and unit 1 read as "EventThreshDnode(Thresh: after 5 events in 10
    // minutes)".
    return os << "EventThreshDnode(Thresh:" << kindWord(n.threshType, true) << n.threshCount << " events in "
              << n.timePeriod << unitWord(n.timeUnit) << ")";
}
