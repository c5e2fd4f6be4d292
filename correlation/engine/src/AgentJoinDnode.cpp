// The agent join: events of one agent on its two inputs, within the window.
#include <cstdio>
#include <new>
#include <ostream>

#include "aotlog.h"
#include "attrvalue.h"
#include "joindnodes.h"
#include "zrevent.h"
#include "zrtoken.h"

AgentJoinDnode::AgentJoinDnode() {
    // The input-2 half is made together with the primary and linked to it, so both halves exist
    // once construction ends.
    auto* second = new AgentSecJoinDnode(this);
    setOtherHalf(second);
}

// The key is the agent index of the event's first instance as decimal text, so an index of 42
// gives "42". False means there is no event, instance or value; key is then left as it was, and
// the callers pass a null key instead of an empty one.
bool AgentJoinDnode::originKey(EventData* e, std::string& key) {
    EventInst* inst = e ? e->eventInst(0) : nullptr;
    if (inst == nullptr) return false;
    // Read through eventAttribute() because a trap that is not yet parsed can still answer with
    // the agent address of its PDU.
    AttrValue v = eventAttribute(inst, zrString(EventInst::agentIndex));
    if (v.type() == AttrValue::NULLTYPE) return false;
    key = std::to_string(v.asUnsigned());
    return true;
}


bool AgentJoinDnode::resolve(EventData* e) {
    if (e == nullptr) return false;
    std::string key;
    const bool has = originKey(e, key);
    return saveAndOffer(e, has ? &key : nullptr);
}

bool AgentSecJoinDnode::resolve(EventData* e) {
    if (e == nullptr) return false;
    std::string key;
    const bool has = AgentJoinDnode::originKey(e, key);
    return saveAndOffer(e, has ? &key : nullptr);
}

// An input-1 event p against the secondary's saved events: each match gives
// a new event data, the secondary's instances first.
bool AgentSecJoinDnode::resolveFromOther(EventData* p) {
    Dnode* base = baseSlotDnode();
    // Age is judged by the time the arriving event carries, not by the clock, so delayed events
    // are compared with each other on their own times.
    const long now = long(p->time().seconds());
    std::string key;
    const bool has = AgentJoinDnode::originKey(p, key);
    bool taken = false;
    scan(
        now, has ? &key : nullptr, true,
        [&](SavedEvents::Entry* s) {
            AOT_TRACE(AOT_RESOLVE) << "removing R" << std::endl;
            savedEvents.remove(s);
        },
        [&](SavedEvents::Entry* s) {
            EventData* saved = s->event;
            AOT_TRACE(AOT_RESOLVE) << "FOUND MATCH:" << *p->eventInst(0) << *saved->eventInst(0) << std::endl;
            // The sum is a separate event data, so neither p nor the saved event is changed. The
            // reference taken next keeps it alive while the children look at it; ZR_UNREF then
            // gives back this method's hold.
            EventData* c = *saved + *p;
            ZR_REF(c, "AgentSecJoinDnode::resolveFromOther()");
            if (base->resolveChildren(c)) taken = true;
            ZR_UNREF(c, "AgentSecJoinDnode::resolveFromOther()");
            // A matched entry is used up: it leaves the list whether or not a child took the
            // result. It goes last because c is built from its event.
            savedEvents.remove(s);
        });
    return taken;
}

// An input-2 event s against the primary's saved events: each match
// appends a copy of the saved event's first instance to s and offers s.
bool AgentJoinDnode::resolveFromOther(EventData* s) {
    const long now = long(s->time().seconds());
    std::string key;
    const bool has = originKey(s, key);
    bool taken = false;
    scan(
        now, has ? &key : nullptr, true,
        [&](SavedEvents::Entry* p) {
            AOT_TRACE(AOT_RESOLVE) << "REMOVING old event" << *p->event->eventInst(0)
                                   << " time delta=" << now - p->time << std::endl;
            savedEvents.remove(p);
        },
        [&](SavedEvents::Entry* p) {
            EventInst* first = p->event->eventInst(0);
            AOT_TRACE(AOT_RESOLVE) << "FOUND MATCH:" << *first << std::endl;
            // With s at capacity, or when the copy cannot be allocated, s is offered as it stands
            // and the saved event is still used up.
            if (s->instanceCount() < EventInstVector::kCapacity) {
                if (auto* copy = new (std::nothrow) EventInst(*first)) *s += copy;
            }
            // s grows from match to match: if it arrives with one instance and three saved events
            // match, the children are offered it with two, then three, then four instances.
            if (resolveChildren(s)) taken = true;
            savedEvents.remove(p);
        });
    AOT_TRACE(AOT_RESOLVE) << "R is NULL" << std::endl;
    return taken;
}

int AgentJoinDnode::SetSig(ObjectSig& sig) {
    sig.add("AgentJoinDnode ");
    return 1;
}

int AgentSecJoinDnode::SetSig(ObjectSig& sig) {
    sig.add("AgentSecJoinDnode ");
    return 1;
}

void AgentJoinDnode::printAddress() {
    AotLog.current() << "AgentJoinDnode(window=" << timeWindow << " , ";
    PriHalfJoinDnode::printAddress();
    AotLog.current() << ")" << std::endl;
}

void AgentSecJoinDnode::printAddress() {
    AotLog.current() << "AgentSecJoinDnode" << *static_cast<LabeledObject*>(this) << std::endl;
}

// load() reads the window and the label in this same order, so a field added here must be added
// there at the same place.
int AgentJoinDnode::store(zrTokenString& out) {
    out.addToken(timeWindow);
    out.addToken(label());
    return 0;
}

int AgentJoinDnode::load(const zrString& data) {
    zrTokenReader r(data);
    setTime(r.number());
    setLabel(r.text());
    return 0;
}

// Saves the event under the key resolve() would use, but through save() alone, so nothing is
// offered to the other half. False is returned for a null event only; an event without an agent is
// saved with a null key.
bool AgentJoinDnode::keepHeld(EventData* e) {
    if (e == nullptr) return false;
    std::string key;
    const bool has = originKey(e, key);
    save(e, has ? &key : nullptr);
    return true;
}

bool AgentSecJoinDnode::keepHeld(EventData* e) {
    if (e == nullptr) return false;
    std::string key;
    const bool has = AgentJoinDnode::originKey(e, key);
    save(e, has ? &key : nullptr);
    return true;
}
