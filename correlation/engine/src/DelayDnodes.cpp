// The delay halves: holding, resetting and the heartbeat release.
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "aotclock.h"
#include "delaydnodes.h"
#include "zrevent.h"
#include "zrtoken.h"

// Only the link made through setOtherHalf is counted. The partner may outlive this half if others
// hold it, so its back pointer is cleared first; otherwise its next resolve would call into a
// destroyed object.
HalfDelayDnode::~HalfDelayDnode() {
    if (otherHalf && otherHalf->otherHalf == this) otherHalf->otherHalf = nullptr;
    clearOtherHalf();
}

bool HalfDelayDnode::resolve(EventData* e) { return otherHalf ? otherHalf->otherHalfEvent(e) : false; }

void HalfDelayDnode::setOtherHalf(HalfDelayDnode* h) {
    clearOtherHalf();
    otherHalf = h;
    ZR_REF(otherHalf, "HalfDelayDnode::HalfDelayDnode()");
}

void HalfDelayDnode::clearOtherHalf() {
    if (otherHalf == nullptr) return;
    // The member is nulled before the count is dropped, because dropping it may destroy the
    // partner, and nothing run by that destruction should find the old pointer here.
    HalfDelayDnode* h = otherHalf;
    otherHalf = nullptr;
    ZR_UNREF(h, "HalfDelayDnode::HalfDelayDnode()");
}

bool HalfDelayDnode::otherHalfEvent(EventData*) {
    AOT_ERROR << "trace" << std::endl;
    return true;
}

int HalfDelayDnode::SetSig(ObjectSig& sig) {
    sig.add("HalfDelayDnode");
    return 1;
}

void HalfDelayDnode::printAddress() {
    std::ostream& os = AotLog.current();
    os << "HalfDelayDnode slot=" << slotNum();
    if (isBaseSlot())
        os << " isBaseSlot";
    else
        os << " BaseSlot=" << static_cast<const void*>(baseSlotDnode());
    os << std::endl;
}

// Discards, without releasing to the children, events held longer than the window, measured
// against e's own time and not the clock. With a window of 60, an event 60 seconds older than e
// stays and one 61 seconds older goes, whereas processHeartbeat already releases at exactly 60.
void HalfDelayDnode::dropStaleEvents(EventData* e) {
    const long now = long(e->time().seconds());
    for (SavedEvents::Entry *h = savedEvents.oldest(), *next; h; h = next) {
        // The successor is taken before remove(h), after which h's links cannot be relied on. The
        // walk goes to the end of the list, since event times need not rise in the order the
        // events were held.
        next = h->next;
        AOT_TRACE(AOT_RESOLVE) << "event time=" << e->time().timeString() << std::endl;
        AOT_TRACE(AOT_RESOLVE) << "old event time=" << h->event->time().timeString() << std::endl;
        AOT_TRACE(AOT_RESOLVE) << "time delta=" << now - h->time << "window=" << timeWindow_ << std::endl;
        if (now - h->time > timeWindow_) {
            AOT_TRACE(AOT_RESOLVE) << "removing R" << std::endl;
            savedEvents.remove(h);
        }
    }
    AOT_TRACE(AOT_RESOLVE) << "R is NULL" << std::endl;
}

// A window under one second is refused and the earlier one kept. The result is the window in
// force, so a refusal shows only in the return value and the log. A 0 read by load is refused in
// the same way.
long PriHalfDelayDnode::setTimeWindow(long t) {
    if (t < 1)
        AOT_ERROR << "invalid time in PriHalfDelayDnode(long t): " << t << std::endl;
    else
        timeWindow_ = int32_t(t);
    return timeWindow_;
}

void PriHalfDelayDnode::printAddress() {
    std::ostream& os = AotLog.current();
    os << "PriHalfDelayDnode (" << static_cast<const void*>(this) << ", ";
    Dnode* second = getBySlot(2);
    if (SecHalfDelayDnode* s = second ? second->asSecHalfDelayDnode() : nullptr) {
        os << "(";
        s->SecHalfDelayDnode::printAddress();
        os << ")";
    } else {
        os << "NULL";
    }
    os << std::endl;
    AOT_TRACE(AOT_RESOLVE) << typeName() << " " << label() << std::endl;
    AOT_TRACE(AOT_RESOLVE) << std::endl;
}

// The back link is assigned directly, without ZR_REF: the primary counts its reference to this
// half, and counting the other direction too would form a cycle in which neither count reaches
// zero. A null primary is only logged, and HalfDelayDnode::resolve then answers false.
SecHalfDelayDnode::SecHalfDelayDnode(HalfDelayDnode* primary) {
    if (primary == nullptr) AOT_ERROR << "ERROR: secondary half created with null parameter " << std::endl;
    otherHalf = primary;
}

// The pointer must be null before the base destructor runs, since clearOtherHalf would otherwise
// drop a count on the primary that this half did not take.
SecHalfDelayDnode::~SecHalfDelayDnode() { otherHalf = nullptr; }

void SecHalfDelayDnode::printAddress() {
    AotLog.current() << "SecHalfDelayDnode (" << static_cast<const void*>(this) << ")" << std::endl;
}

// The window belongs to the primary in slot 1 and is read from there on each call. A result of 0
// means no usable primary was found; setTimeWindow does not accept 0 as a window.
long SecHalfDelayDnode::baseSlotTimeWindow() {
    Dnode* first = getBySlot(1);
    if (first == nullptr) {
        AOT_ERROR << "there is no primary node" << std::endl;
        return 0;
    }
    PriHalfDelayDnode* p = first->asPriHalfDelayDnode();
    if (p == nullptr) {
        AOT_ERROR << "other dnode is not a PriHalfDelayDnode" << std::endl;
        return 0;
    }
    return p->timeWindow();
}

// ---- AttrDelayDnode --------------------------------------------------------------

AttrDelayDnode::AttrDelayDnode() { setOtherHalf(new AttrSecDelayDnode(this)); }

AttrDelayDnode::~AttrDelayDnode() { attrList.clear(); }

void AttrDelayDnode::addAttributePair(const char* primarySpec, const char* secondarySpec, int compareOp) {
    auto* p = new (std::nothrow) AttrListElem(zrString(primarySpec), compareOp, zrString(secondarySpec));
    if (p == nullptr) {
        AOT_TRACE(AOT_RESOLVE) << "Memory failure...attribute pair could not be saved:  " << primarySpec << " "
                               << compareOp << " " << secondarySpec << std::endl;
        // Carrying on without the pair would leave the node comparing fewer attributes, so resets
        // could remove events the rule does not mean; the process ends instead.
        std::exit(-1);
    }
    attrList.add(p);
}

int AttrDelayDnode::SwapListItems(int a, int b) {
    const int n = attrList.count();
    if (a < 0 || b < 0 || a >= n || b >= n) {
        AOT_ERROR << "AttrDelayDnode::SwapListItems itme out of range. itme1=" << a << " item2=" << b
                  << " attrList.size()=" << n << std::endl;
        return 1;
    }
    if (a != b) {
        attrList.at(a)->swap(*attrList.at(b));
        // Key parts are joined in pair order, so a key built before the swap no longer lines up
        // with one built after it, and the list has to be told that it changed.
        attrList.touch();
    }
    return 0;
}

// Reads one side of each pair, attr1 for the primary and attr2 for the secondary. Pieces go into
// key in pair order, and key is usable only when the result is true, since a missing attribute
// adds no part. An empty list yields true and leaves key as it was.
bool AttrDelayDnode::hasAttributes(EventData* e, bool primary, std::string* key) {
    bool complete = true;
    AttrPiece v;
    TListIter<AttrListElem> it(attrList.list());
    for (AttrListElem* p = it(); p; ++it, p = it()) {
        if (primary) {
            if (!v.read(e, p->attr1Name, p->attr1Word)) {
                AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch:(" << getId() << ")  event does not have attribute: "
                                       << p->attr1Name << " word: " << p->attr1Word << std::endl;
                return false;
            }
        } else if (!v.read(e, p->attr2Name, p->attr2Word)) {
            AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch:  (lower half of " << getId()
                                   << ") event does not have attribute: " << p->attr2Spec << std::endl;
            // The secondary side goes on after a missing attribute, so the trace names each absent
            // one; the primary side stops at the first.
            complete = false;
            continue;
        }
        if (key) appendKeyPart(*key, v.view());
    }
    return complete;
}

// An event without all first-side attributes could not be compared later, so it is not held. A
// held event is marked handled, and the children get it only from processHeartbeat, if no reset or
// drop at the cap has removed it by then.
bool AttrDelayDnode::resolve(EventData* e) {
    if (e == nullptr) return false;
    std::string key;
    const bool byKey = keyed();
    if (!hasAttributes(e, true, byKey ? &key : nullptr)) {
        AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch:  event is NOT being SAVED" << std::endl;
        return false;
    }
    AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch:(" << getId() << ")  event is being SAVED" << std::endl;
    hold(e, byKey ? &key : nullptr);
    if (EventInst* inst = e->eventInst(0)) inst->setHandled(1);
    return true;
}

bool AttrDelayDnode::keepHeld(EventData* e) {
    std::string key;
    const bool byKey = keyed();
    if (e == nullptr || !hasAttributes(e, true, byKey ? &key : nullptr)) return false;
    hold(e, byKey ? &key : nullptr);
    return true;
}

// Saves the event and brings the next look at the list forward if needed. With a window of 60, an
// event 10 seconds after the last processed heartbeat gives d = 70, so an interval of 120 shrinks
// to 70 while one of 30 stays. An event 100 seconds before that heartbeat gives -40, taken as 0.
void AttrDelayDnode::hold(EventData* e, const std::string* key) {
    // Its release is due timeWindow after its own time, which may be
    // before this node began (a handed-over event): never a negative wait.
    long d = (e->time() - lastEventProcessTime_) + timeWindow_;
    if (d < 0) d = 0;
    if (d < heartbeatInterval_) {
        heartbeatInterval_ = int32_t(d);
        AOT_TRACE(AOT_RESOLVE) << "RestOnMatch:(" << getId() << ") setting  heartbeatInterval = " << d << std::endl;
    }
    // Room is made from this node's own list, so a node holding nothing still adds its event when
    // the budget is full. The log line comes at the first drop and then at each thousandth (1,
    // 1000, 2000), so that a flood of events does not flood the log.
    if (HeldBudget::full() && !savedEvents.empty()) {
        savedEvents.remove(savedEvents.oldest());
        ++droppedAtCap_;
        ++HeldBudget::dropped;
        if (droppedAtCap_ == 1 || droppedAtCap_ % 1000 == 0)
            AOT_ERROR << "delay " << getLabel() << ": the cap of " << HeldBudget::limit
                      << " held events is reached: its oldest was dropped unreleased (" << droppedAtCap_
                      << " dropped so far)" << std::endl;
    }
    savedEvents.add(e, key, attrList.form());
}

// The attribute list lives in the primary, reached through slot 1, while the reset itself travels
// over otherHalf to the primary's otherHalfEvent. With no pairs the attribute check passes and the
// event still goes on.
bool AttrSecDelayDnode::resolve(EventData* e) {
    Dnode* first = getBySlot(1);
    AttrDelayDnode* p = first ? first->asAttrDelayDnode() : nullptr;
    if (p == nullptr || e == nullptr) return false;
    if (p->attributePairCount() == 0)
        AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch:(lower half of " << p->getId() << ")  no attributes to compare"
                               << std::endl;
    if (!p->hasAttributes(e, false)) {
        AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch:  (lower half of " << p->getId() << ") FALSE.  "
                               << "Event does not have needed attributes" << std::endl;
        return false;
    }
    return HalfDelayDnode::resolve(e);
}

bool AttrDelayDnode::compareAttributes(EventData* s, EventData* h) {
    std::vector<AttrPiece> second(size_t(attrList.count()));
    attrList.readSecond(s, second);
    return compareHeld(second, h);
}

// The vector must hold one piece per pair, in pair order, as readSecond fills it. The stream is
// null unless resolve tracing is on, so holdAll has somewhere to write only then.
bool AttrDelayDnode::compareHeld(const std::vector<AttrPiece>& second, EventData* h) {
    const bool tracing = AotDebug.isSet(AOT_RESOLVE) != 0;
    std::ostream* os = tracing ? &(AOT_ERROR << "ResetOnMatch: comparing attributes ") : nullptr;
    const bool result = attrList.holdAll(h, second, os);
    if (os) *os << std::endl;
    AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch:  attribute compare result = " << (result ? "TRUE" : "FALSE")
                           << std::endl;
    return result;
}

// Takes held events that match the reset s off the list, so that they are not released. With A, B
// and C all matching and held in that order, multipass removes all three and single pass only A.
// Every path returns false, so the reset event itself does not count as resolved.
bool AttrDelayDnode::otherHalfEvent(EventData* s) {
    if (savedEvents.empty())
        AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch:(" << getId() << ")  no events on saved list" << std::endl;
    // Every pair an equality and every held event keyed by these pairs:
    // the ones that match are those of s's key, in the order held. The
    // walk compares each otherwise, with s's side read once.
    std::string key;
    // Equality pairs alone are not enough for the lookup: entries keyed under another arrangement
    // of the pairs would be missed, so those fall back to the full walk.
    const bool byKey = keyed() && savedEvents.keyedBy(attrList.form());
    if (byKey && !hasAttributes(s, false, &key)) return false;
    const bool tracing = AotDebug.isSet(AOT_RESOLVE) != 0;
    // The second side's pieces are read only where they are compared: by
    // key, untraced, the key alone says which held events match.
    std::vector<AttrPiece> second;
    if (!byKey || tracing) {
        second = std::vector<AttrPiece>(size_t(attrList.count()));
        attrList.readSecond(s, second);
    }
    SavedEvents::Entry* first = nullptr;
    for (SavedEvents::Entry *h = byKey ? savedEvents.firstWithKey(key) : savedEvents.oldest(), *next; h; h = next) {
        next = byKey ? h->keyNext : h->next;
        if (!byKey) {
            if (!compareHeld(second, h->event)) continue;
        } else if (tracing) {
            compareHeld(second, h->event);  // the key said it: only its trace
        }
        if (multipass_) {
            AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch:(" << getId()
                                   << ")  RESETING (multipass) event:" << *h->event->eventInst(0) << std::endl;
            savedEvents.remove(h);
            continue;
        }
        first = h;
        break;
    }
    if (first) {
        AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch(" << getId()
                               << "):  RESETTING (singlepass) event:" << *first->event->eventInst(0) << std::endl;
        savedEvents.remove(first);
    }
    return false;
}

// Releases the events whose window has passed and returns their number plus what the children
// report. The children get the heartbeat even when this node is not yet due to look at its list.
int AttrDelayDnode::processHeartbeat(const char* ruleSetName) {
    const AotTimeInfo now;
    int n = 0;
    // A heartbeat as of a time before the last one (traps given again from
    // trapd's backlog, each at its own time) looks at every held event.
    if (now - lastEventProcessTime_ >= heartbeatInterval_ || now - lastEventProcessTime_ < 0) {
        lastEventProcessTime_ = now;
        const long w = timeWindow_;
        // Set before the walk, which then lowers it to the smallest time remaining. With a window
        // of 60 and ages of 60, 45 and 10, the first event is released, 15 and 50 seconds remain
        // for the others, and the interval ends at 15.
        heartbeatInterval_ = 120;
        AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch::processHeartbeat(" << getId()
                               << ")  RuleSetName=" << (ruleSetName ? ruleSetName : "unknown") << std::endl;
        for (SavedEvents::Entry *h = savedEvents.oldest(), *next; h; h = next) {
            next = h->next;
            // An age of exactly the window releases: a reset in the
            // window's last second holds only when it comes before that
            // second's heartbeat.
            const long age = long(now.seconds()) - h->time;
            if (age < w) {
                const long r = w - age;
                if (r < heartbeatInterval_) {
                    heartbeatInterval_ = int32_t(r);
                    AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch::processHeartbeat (" << getId() << ")"
                                           << "setting  heartbeatInterval = " << r
                                           << " for:" << *h->event->eventInst(0) << std::endl;
                }
                continue;
            }
            AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch::processHeartbeat(" << getId()
                                   << ")  RESOLVING:" << *h->event->eventInst(0) << std::endl;
            ++n;
            // The children must see the event while the entry still holds it, so the removal comes
            // after.
            resolveChildren(h->event);
            savedEvents.remove(h);
        }
        AOT_TRACE(AOT_RESOLVE) << "ResetOnMatch:::processHeartbeat(" << getId() << ")  finished processing heartbeat."
                               << std::endl;
    }
    return heartbeatChildren(ruleSetName) + n;
}

int AttrDelayDnode::SetSig(ObjectSig& sig) {
    sig.add("AttrDelayDnode ");
    sig.add(singlePrimary);
    sig.add(singleCompare);
    sig.add(singleSecondary);
    return 1;
}

int AttrSecDelayDnode::SetSig(ObjectSig& sig) {
    sig.add("AttrSecDelayDnode ");
    return 1;
}

void AttrDelayDnode::printAddress() {
    std::ostream& os = AotLog.current();
    os << "ResetOnMatch(" << getId() << ")";
    TListIter<AttrListElem> it(attrList.list());
    for (AttrListElem* p = it(); p; ++it, p = it())
        os << " (" << p->attr1Name << AttrListElem::cmpSymbol(p->cmp) << " " << p->attr2Name << ")";
    os << ", time=" << timeWindow_;
    if (multipass_) os << ", multipass";
    AotTimeInfo last(lastEventProcessTime_);
    os << ", heartbeatInterval = " << heartbeatInterval_ << ", lastEventProcessTime = " << last.timeString()
       << std::endl;
}

void AttrSecDelayDnode::printAddress() {
    if (otherHalf) AotLog.current() << "ResetOnMatch: (lower half of " << otherHalf->getId() << ")" << std::endl;
}

void AttrDelayDnode::printStatus(const char* prefix) {
    if (prefix == nullptr) return;
    AotLog.stream(prefix) << "STATUS:" << std::endl;
    AotLog.stream(prefix) << savedEvents.size() << " Events Saved" << std::endl;
    for (SavedEvents::Entry* h = savedEvents.oldest(); h; h = h->next) {
        AotLog.stream(prefix) << "EventTime " << h->event->time().timeString() << std::endl;
        if (EventInst* inst = h->event->eventInst(0)) inst->printStatus(prefix);
    }
}

// The tokens carry no names, so their order is the format: load reads them in exactly this
// sequence, and a field added or moved here must change there too.
int AttrDelayDnode::store(zrTokenString& out) {
    out.addToken(singlePrimary);
    out.addToken(singleCompare);
    out.addToken(singleSecondary);
    out.addToken(timeWindow_);
    out.addToken(label());
    out.addToken(reserved1);
    out.addToken(reserved2);
    out.addToken(multipass_);
    zrcString text = attrList.text();
    out.addToken(text);
    return 0;
}

int AttrDelayDnode::load(const zrString& data) {
    zrTokenReader r(data);
    singlePrimary = r.text();
    singleCompare = r.number();
    singleSecondary = r.text();
    // A pair kept in the single fields moves into the list. Clearing both names keeps it in one
    // place: the next store writes empty names and the pair within the list text, so a later load
    // adds it once.
    if (singlePrimary.length() > 0 && singleSecondary.length() > 0) {
        attrList.addChecked(singlePrimary, singleCompare, singleSecondary, "AttrDelayDnode");
        singlePrimary = "";
        singleSecondary = "";
    }
    setTimeWindow(r.number());
    setLabel(r.text());
    reserved1 = r.number();
    reserved2 = r.number();
    multipass_ = r.number();
    attrList.addFromText(r.text(), "AttrDelayDnode");
    return 0;
}

std::ostream& operator<<(std::ostream& os, const AttrDelayDnode& n) {
    os << "AttrDelayDnode(" << n.singlePrimary;
    // The number may come straight from a stored token, so only 0 to 5 is turned into a word and
    // the rest print as invalid.
    const int c = n.singleCompare;
    os << (c >= 0 && c <= 5 ? AttrListElem::cmpWord(c) : zrcString(" INVALID COMPARE ")) << n.singleSecondary
       << ", timeWindow=" << n.timeWindow_;
    if (n.multipass_) os << ", multipass";
    return os << ")" << std::endl;
}

std::ostream& operator<<(std::ostream& os, const AttrSecDelayDnode&) { return os << "AttrSecDelayDnode()" << std::endl; }
