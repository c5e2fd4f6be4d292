// The half-join bases: the other half, the saved list with its bound, the
// window and the scan that ages it.
#include <ostream>

#include "aotclock.h"
#include "aotlog.h"
#include "joindnodes.h"
#include "zrevent.h"

// Links the two halves of a join and keeps the events each has saved. An event given to
// saveAndOffer first ages the saved list, is then stored, and is finally offered to the other
// half, whose answer is returned. The list is bounded by savedLimit for each half and by the
// shared HeldBudget. A link made by setOtherHalf is counted, while a secondary points back at its
// primary without a count, so the two do not keep each other alive.
long HalfJoinDnode::savedLimit = 100000;
long HalfJoinDnode::droppedAtLimit = 0;

HalfJoinDnode::~HalfJoinDnode() {
    // A secondary that outlives its primary (its parent still holds it)
    // answers as a half without a primary.
    if (otherHalf && otherHalf->otherHalf == this) otherHalf->otherHalf = nullptr;
    // Must come last, because it clears otherHalf, which the check above still needs.
    releaseOtherHalf();
}

bool HalfJoinDnode::resolve(EventData* e) { return otherHalf ? otherHalf->resolveFromOther(e) : false; }

void HalfJoinDnode::setOtherHalf(HalfJoinDnode* h) {
    releaseOtherHalf();
    otherHalf = h;
    ZR_REF(otherHalf, "HalfJoinDnode::setOtherHalf()");
}

void HalfJoinDnode::releaseOtherHalf() {
    if (otherHalf == nullptr) return;
    HalfJoinDnode* h = otherHalf;
    // Cleared before the reference is given up: if that destroys the other half, its destructor
    // finds this half no longer pointing at it and leaves it alone.
    otherHalf = nullptr;
    ZR_UNREF(h, "HalfJoinDnode::releaseOtherHalf()");
}

bool HalfJoinDnode::resolveFromOther(EventData*) {
    AOT_ERROR << "trace" << std::endl;
    return true;
}

int HalfJoinDnode::SetSig(ObjectSig& sig) {
    sig.add("HalfJoinDnode");
    return 1;
}

void HalfJoinDnode::printAddress() {
    std::ostream& os = AotLog.current();
    os << "HalfJoinDnode slot=" << slotNum();
    if (isBaseSlot())
        os << " isBaseSlot";
    else
        os << " BaseSlot=" << static_cast<const void*>(baseSlotDnode());
    os << std::endl;
}

// Makes room first, then adds, removing at most one event per call. With a limit of 3 and 3 events
// held, the oldest goes and the count ends at 3 again. A savedLimit of zero or less turns the
// per-half bound off. At the shared cap a half gives up only an event of its own, so an empty half
// still saves.
void HalfJoinDnode::save(EventData* e, const std::string* key, long form) {
    if (savedLimit > 0 && savedEvents.size() >= savedLimit) {
        savedEvents.remove(savedEvents.oldest());
        ++dropped_;
        ++droppedAtLimit;
        // Logs the first drop and then each thousandth, so a half that stays full does not flood
        // the log.
        if (dropped_ == 1 || dropped_ % 1000 == 0)
            AOT_ERROR << "join half " << getId() << " holds its limit of " << savedLimit
                      << " saved events: its oldest was dropped (" << dropped_ << " dropped so far)" << std::endl;
    } else if (HeldBudget::full() && !savedEvents.empty()) {
        savedEvents.remove(savedEvents.oldest());
        ++droppedAtCap_;
        ++HeldBudget::dropped;
        if (droppedAtCap_ == 1 || droppedAtCap_ % 1000 == 0)
            AOT_ERROR << "join half " << getId() << ": the cap of " << HeldBudget::limit
                      << " held events is reached: its oldest was dropped (" << droppedAtCap_ << " dropped so far)"
                      << std::endl;
    }
    savedEvents.add(e, key, form);
}

void HalfJoinDnode::expireAt(long now) {
    scan(now, nullptr, true, [&](SavedEvents::Entry* s) { savedEvents.remove(s); }, [](SavedEvents::Entry*) {});
}

int PriHalfJoinDnode::processHeartbeat(const char* ruleSetName) {
    // A half that no event reaches any more still lets its events go once
    // they have left the window.
    if (expiryEnabled) {
        const long now = long(AotClock::now());
        // Ages by the clock, since no event supplies a time here; both halves are given the same
        // moment.
        expireAt(now);
        if (otherHalf) otherHalf->expireAt(now);
    }
    return heartbeatChildren(ruleSetName);
}

// Expiring before saving lets outdated events make room, so fewer live ones are dropped at the
// limit. The event stays saved whatever the other half answers, and without another half the
// result is false.
bool HalfJoinDnode::saveAndOffer(EventData* e, const std::string* key) {
    if (expiryEnabled) expire(e);
    save(e, key);
    return otherHalf ? otherHalf->resolveFromOther(e) : false;
}

// Takes the arriving event's own time as the present, unlike the heartbeat, which uses the clock.
void HalfJoinDnode::expire(EventData* e) {
    const long now = long(e->time().seconds());
    const long w = window();
    // Only the too-old events: the scan with nothing that may match.
    scan(
        now, nullptr, true,
        [&](SavedEvents::Entry* s) {
            AOT_TRACE(AOT_RESOLVE) << "event time=" << e->time().timeString() << std::endl;
            AOT_TRACE(AOT_RESOLVE) << "old event time=" << s->event->time().timeString() << std::endl;
            AOT_TRACE(AOT_RESOLVE) << "time delta=" << now - s->time << "  windowtime=" << w << std::endl;
            AOT_TRACE(AOT_RESOLVE) << "removing R" << std::endl;
            // Comes after the traces, which still read the entry.
            savedEvents.remove(s);
        },
        [](SavedEvents::Entry*) {});
    AOT_TRACE(AOT_RESOLVE) << "R is NULL" << std::endl;
}

// A value below 1 is logged and ignored, so the return value is the window in force, not
// necessarily the one asked for.
long PriHalfJoinDnode::setTime(long t) {
    if (t < 1)
        AOT_ERROR << "invalid time in PriHalfJoinDnode(long t): " << t << std::endl;
    else
        timeWindow = t;
    return timeWindow;
}

void PriHalfJoinDnode::printAddress() {
    std::ostream& os = AotLog.current();
    os << "PriHalfJoinDnode (" << static_cast<const void*>(this) << ", ";
    Dnode* second = getBySlot(2);
    if (SecHalfJoinDnode* s = second ? second->asSecHalfJoinDnode() : nullptr) {
        os << "(";
        // The qualified name fixes which version runs, even if the object's class overrides it.
        s->SecHalfJoinDnode::printAddress();
        os << ")";
    } else {
        os << "NULL";
    }
    os << std::endl;
    AotLog.current() << *static_cast<LabeledObject*>(this) << std::endl;
}

// A null primary is logged but the node is still built; its resolve then returns false. No
// reference is taken on the primary.
SecHalfJoinDnode::SecHalfJoinDnode(HalfJoinDnode* primary) {
    if (primary == nullptr)
        AOT_ERROR << "ERROR: secondary half created with null parameter " << std::endl;
    otherHalf = primary;
}

// Clearing the pointer first keeps the base destructor from giving up a reference this half never
// took.
SecHalfJoinDnode::~SecHalfJoinDnode() { otherHalf = nullptr; }

void SecHalfJoinDnode::printAddress() {
    AotLog.current() << "SecHalfJoinDnode (" << static_cast<const void*>(this) << ")" << std::endl;
}

// The window lives in the primary, found through slot 1. An empty slot or a node of another kind
// is logged and gives 600.
long SecHalfJoinDnode::joinWindow() {
    Dnode* first = getBySlot(1);
    if (first == nullptr) {
        AOT_ERROR << "there is no primary node...using default time window" << std::endl;
        return 600;
    }
    PriHalfJoinDnode* p = first->asPriHalfJoinDnode();
    if (p == nullptr) {
        AOT_ERROR << "other dnode is not a PriHalfJoinDnode" << std::endl;
        return 600;
    }
    return p->getTime();
}
