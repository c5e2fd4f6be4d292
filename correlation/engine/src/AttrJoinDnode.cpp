// The attribute join (PassOnMatch): input-1 events that carry every pair's
// first attribute are saved; an input-2 event that carries every second
// attribute is compared with them pair by pair.
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "aotlog.h"
#include "joindnodes.h"
#include "zrevent.h"
#include "zrtoken.h"

AttrJoinDnode::AttrJoinDnode() {
    auto* second = new AttrSecJoinDnode(this);
    setOtherHalf(second);
}

// The list holds plain pointers, and clear() is what deletes the pairs.
AttrJoinDnode::~AttrJoinDnode() { pairs.clear(); }

void AttrJoinDnode::addPair(const char* spec1, const char* spec2, int cmp) {
    auto* p = new (std::nothrow) AttrListElem(zrString(spec1), cmp, zrString(spec2));
    if (p == nullptr) {
        AOT_TRACE(AOT_RESOLVE) << "Memory failure...attribute pair could not be saved:  " << spec1 << " " << cmp << " "
                               << spec2 << std::endl;
        // Running out of memory here ends the process, unlike in addChecked() and addFromText(),
        // which log it and carry on without the pair.
        std::exit(-1);
    }
    pairs.add(p);
}

// Reads one side of every pair from the event and tells whether all were there. The values are
// appended to key in pair order, so both sides of equal pairs build the same key; a null key asks
// for the presence test alone.
bool AttrJoinDnode::sideKey(EventData* e, bool first, std::string* key) {
    bool complete = true;
    AttrPiece v;
    TListIter<AttrListElem> it(pairs.list());
    for (AttrListElem* p = it(); p; ++it, p = it()) {
        const zrcString& name = first ? p->attr1Name : p->attr2Name;
        const int word = first ? p->attr1Word : p->attr2Word;
        // read() is also false for an empty text, so an attribute that is present but empty counts
        // as missing.
        if (!v.read(e, name, word)) {
            complete = false;
            if (first) {
                AOT_TRACE(AOT_RESOLVE) << "PassOnMatch: event does not have attribute: " << name << " word: " << word
                                       << std::endl;
                // The first side gives up at the first gap, while the second side goes on so that
                // the trace names each missing attribute. Either way a key that was begun is
                // incomplete and must not be used when the result is false.
                return false;
            }
            AOT_TRACE(AOT_RESOLVE) << "PassOnMatch: (lower half) event does not have attribute: " << name
                                   << " word: " << word << std::endl;
            continue;
        }
        if (key) appendKeyPart(*key, v.view());
    }
    return complete;
}

bool AttrJoinDnode::resolve(EventData* e) {
    if (e == nullptr) return false;
    // Expiry runs ahead of the attribute test, so even an event that is not saved lets old ones
    // go.
    if (expiryEnabled) expire(e);
    std::string key;
    const bool byKey = keyed();
    if (!sideKey(e, true, byKey ? &key : nullptr)) {
        AOT_TRACE(AOT_RESOLVE) << "PassOnMatch::resolve Event NOT SAVED" << std::endl;
        return false;
    }
    AOT_TRACE(AOT_RESOLVE) << "PassOnMatch::resolve Event SAVED" << std::endl;
    // The form number goes in with the key. Changing the pairs gives them a new number, which lets
    // resolveFromOther() tell keys built from earlier pairs.
    save(e, byKey ? &key : nullptr, pairs.form());
    // True says that the event was saved; no match is looked for until an input-2 event arrives.
    return true;
}

bool AttrJoinDnode::keepHeld(EventData* e) {
    if (e == nullptr) return false;
    std::string key;
    const bool byKey = keyed();
    // The same test and key as in resolve(), but without the expiry step before it.
    if (!sideKey(e, true, byKey ? &key : nullptr)) return false;
    save(e, byKey ? &key : nullptr, pairs.form());
    return true;
}

bool AttrSecJoinDnode::resolve(EventData* s) {
    Dnode* first = getBySlot(1);
    AttrJoinDnode* primary = first ? first->asAttrJoinDnode() : nullptr;
    if (primary == nullptr || s == nullptr) return false;
    // Asked with a null key, since here only presence counts; resolveFromOther() builds the key
    // itself if it can use one. This half does not save the event: it is compared with what the
    // primary holds at this moment.
    if (!primary->sideKey(s, false, nullptr)) {
        AOT_TRACE(AOT_RESOLVE) << "AttrJoinDnode(lower half) = FALSE (Event does not have needed attributes)"
                               << std::endl;
        return false;
    }
    return primary->resolveFromOther(s);
}

bool AttrJoinDnode::cmpAttrs(EventData* s, EventData* p) {
    // Reads the second side for a single comparison. resolveFromOther() reads it once and calls
    // compareSaved() for each saved event instead.
    std::vector<AttrPiece> second(size_t(pairs.count()));
    pairs.readSecond(s, second);
    return compareSaved(second, p);
}

bool AttrJoinDnode::compareSaved(const std::vector<AttrPiece>& second, EventData* p) {
    const bool tracing = AotDebug.isSet(AOT_RESOLVE) != 0;
    // The stream is kept open so that holdAll() can write its pairs onto the same line, which is
    // ended after the comparison.
    std::ostream* os = tracing ? &(AOT_ERROR << "PassOnMatch::cmpAttrs, comparing:") : nullptr;
    const bool result = pairs.holdAll(p, second, os);
    if (os) *os << std::endl;
    AOT_TRACE(AOT_RESOLVE) << "PassOnMatch::cmpAttrs, compare result = " << (result ? "TRUE" : "FALSE") << std::endl;
    return result;
}

bool AttrJoinDnode::resolveFromOther(EventData* s) {
    if (savedEvents.empty()) AOT_TRACE(AOT_RESOLVE) << "PassOnMatch:  no events on the saved list" << std::endl;
    const long now = long(s->time().seconds());
    // By key only while every saved event was saved under these pairs' key;
    // a key's events then match without a compare (traced when tracing).
    const bool byKey = keyed() && savedEvents.keyedBy(pairs.form());
    std::string key;
    const bool has = byKey && sideKey(s, false, &key);
    const bool tracing = AotDebug.isSet(AOT_RESOLVE) != 0;
    // The second side's pieces are read only where they are compared: by
    // key, untraced, the key alone says which held events match.
    std::vector<AttrPiece> second;
    if (!byKey || tracing) {
        // One piece for each pair: readSecond() and holdAll() both stop at the vector's size, so a
        // shorter vector would leave the last pairs uncompared.
        second = std::vector<AttrPiece>(size_t(pairs.count()));
        pairs.readSecond(s, second);
    }
    SavedEvents::Entry* firstMatch = nullptr;
    bool taken = false;
    scan(
        now, has ? &key : nullptr, byKey,
        [&](SavedEvents::Entry* p) {
            AOT_TRACE(AOT_RESOLVE) << "PassOnMatch:  REMOVING old event " << *p->event->eventInst(0)
                                   << " time delta=" << now - p->time << std::endl;
            savedEvents.remove(p);
        },
        [&](SavedEvents::Entry* p) {
            if (!byKey) {
                if (!compareSaved(second, p->event)) return;
            } else if (tracing) {
                compareSaved(second, p->event);
            }
            *p->event += *s;
            // For a single pass this entry is offered after the scan and so must stay on the list
            // until then. With multipass set it is removed just below, which is why firstMatch may
            // be followed only when multipass is 0.
            if (firstMatch == nullptr) firstMatch = p;
            if (multipass) {
                AOT_TRACE(AOT_RESOLVE) << "PassOnMatch:  (multipass) FOUND MATCH, event:" << *p->event->eventInst(0)
                                       << std::endl;
                // The saved event now carries the input-2 event too, and is offered before its
                // entry is removed because the entry is the way to it. Removal does not depend on
                // whether a child took it.
                if (resolveChildren(p->event)) taken = true;
                savedEvents.remove(p);
            }
        });
    AOT_TRACE(AOT_RESOLVE) << "PassOnMatch:  scan complete" << std::endl;
    // In single pass one saved event is offered for each input-2 event, the first the scan
    // reported; other matches stay on the list.
    if (multipass == 0 && firstMatch) {
        AOT_TRACE(AOT_RESOLVE) << "PassOnMatch:  (singlepass) FOUND MATCH, event:" << *firstMatch->event->eventInst(0)
                               << std::endl;
        if (resolveChildren(firstMatch->event)) taken = true;
        savedEvents.remove(firstMatch);
    }
    return taken;
}

int AttrJoinDnode::SetSig(ObjectSig& sig) {
    sig.add("AttrJoinDnode ");
    // The signature covers currentPair alone, which store() sets to the last pair of the list, not
    // the whole list.
    sig.add(currentPair.attr1Spec);
    sig.add(currentPair.cmp);
    sig.add(currentPair.attr2Spec);
    return 1;
}

int AttrSecJoinDnode::SetSig(ObjectSig& sig) {
    sig.add("AttrSecJoinDnode ");
    return 1;
}

void AttrJoinDnode::printAddress() {
    std::ostream& os = AotLog.current();
    os << "PassOnMatch(" << getId() << ") ";
    TListIter<AttrListElem> it(pairs.list());
    for (AttrListElem* p = it(); p; ++it, p = it())
        os << " (" << p->attr1Name << AttrListElem::cmpSymbol(p->cmp) << " " << p->attr2Name << ")";
    os << ", time=" << timeWindow;
    if (multipass) os << ", multipass";
    os << std::endl;
}

void AttrSecJoinDnode::printAddress() {
    if (otherHalf) AotLog.current() << "PassOnMatch: (lower half of " << otherHalf->getId() << ")" << std::endl;
}

void AttrJoinDnode::printStatus(const char* prefix) {
    if (prefix == nullptr) return;
    AotLog.stream(prefix) << "STATUS:" << std::endl;
    AotLog.stream(prefix) << savedEvents.size() << " Events Saved" << std::endl;
    for (SavedEvents::Entry* e = savedEvents.oldest(); e; e = e->next) {
        AotLog.stream(prefix) << "EventTime " << e->event->time().timeString() << std::endl;
        if (EventInst* inst = e->event->eventInst(0)) inst->printStatus(prefix);
    }
}

int AttrJoinDnode::store(zrTokenString& out) {
    // load() reads these fields by position, with the pair text last; a change of order has to be
    // made in both.
    out.addToken(singleAttr1);
    out.addToken(singleCmp);
    out.addToken(singleAttr2);
    out.addToken(timeWindow);
    out.addToken(label());
    out.addToken(multipass);
    zrcString text = pairs.text();
    out.addToken(text);
    // With no pairs, currentPair keeps its earlier value.
    if (pairs.count() > 0) {
        AttrListElem* last = pairs.at(pairs.count() - 1);
        currentPair = AttrListElem(last->attr1Spec, last->cmp, last->attr2Spec);
    }
    return 0;
}

int AttrJoinDnode::load(const zrString& data) {
    zrTokenReader r(data);
    singleAttr1 = r.text();
    singleCmp = r.number();
    singleAttr2 = r.text();
    // A pair given in the single fields moves into the list. The fields are emptied afterwards, so
    // a later store() writes that pair in the pair text alone and loading it again does not add it
    // twice. They are emptied even when addChecked() refuses the pair.
    if (singleAttr1.length() > 0 && singleAttr2.length() > 0) {
        pairs.addChecked(singleAttr1, singleCmp, singleAttr2, "AttrJoinDnode");
        singleAttr1 = "";
        singleAttr2 = "";
    }
    setTime(r.number());
    setLabel(r.text());
    multipass = r.number();
    // These pairs are added after the single one, if there was one, and the key parts follow that
    // order.
    pairs.addFromText(r.text(), "AttrJoinDnode");
    return 0;
}
