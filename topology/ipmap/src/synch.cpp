// The map synchronisation bracket and the arrays of what one
// synchronisation has already placed.
#include "Synch.h"

#include "Sympac.h"
#include "vadodebug.h"

// Remembers which objects a map synchronisation has already handled, so that a repeated check can
// answer that nothing more is needed. Sympac owns its items through untyped pointers and grows on
// access; the arrays built on it add linear searches by key, or by key and protocol. Between
// beginMapSync() and the last endMapSync() a caller gets an index and flags from checkGraph() or
// checkBox(), then reports its work through addSubmap() and markFilled(). Outside that bracket
// these calls record nothing, and the final end empties all four arrays.
Sympac& Sympac::resize(int n) {
    if (n < 0 || n == count()) return *this;
    while (count() > n) {
        deleteItem(items.back());
        items.pop_back();
    }
    while (count() < n) items.push_back(newItem());
    return *this;
}

int Sympac::removeAt(int index) {
    if (index < 0 || index >= count()) return 0;
    void* taken = items[static_cast<size_t>(index)];
    items.erase(items.begin() + index);
    // The item goes to the end so that resize() both deletes it and shortens the array: removing
    // index 1 from a, b, c gives a, c, b and then a, c.
    items.push_back(taken);
    resize(count() - 1);
    return 0;
}

void* Sympac::at(int index) {
    if (index >= count()) resize(index + 1);
    return items[static_cast<size_t>(index)];
}

int SubmapArray::find(QZwSubmapId submap) const {
    for (int i = 0; i < count(); ++i)
        if (*static_cast<QZwSubmapId*>(existing(i)) == submap) return i;
    return -1;
}

int OidSubmapArray::find(const OidSubmap& probe) const {
    for (int i = 0; i < count(); ++i)
        if (static_cast<OidSubmap*>(existing(i))->key == probe.key) return i;
    return -1;
}

int OidProtocolArray::find(const OidProtocol& probe) const {
    for (int i = 0; i < count(); ++i) {
        const OidProtocol* p = static_cast<OidProtocol*>(existing(i));
        if (p->key == probe.key && p->protocol == probe.protocol) return i;
    }
    return -1;
}

namespace {
// Built before any synchronisation and gone after the last, boxes first.
OidProtocolArray boxArray;
OidSubmapArray graphArray;
OidSubmapArray arcArray;
OidSubmapArray sconnArray;

// The answer of a check from the bits it has set: only an object both
// filled and placed in this submap needs nothing more.
int answer(int flags) { return (flags & 0x40) && (flags & 0x80) ? 0 : 1; }

// Bits are only added here, so whatever the caller passes in *flags also counts towards the
// answer.
void mark(OidSubmap& item, QZwSubmapId submap, int* flags) {
    if (item.filled) *flags |= 0x40;
    if (item.submaps.contains(submap)) *flags |= 0x80;
}
}  // namespace

OidProtocolArray* Synch::boxes = &boxArray;
OidSubmapArray* Synch::graphs = &graphArray;
OidSubmapArray* Synch::arcs = &arcArray;
OidSubmapArray* Synch::sconns = &sconnArray;
int Synch::usage = 0;
int Synch::MapIsClosing = 0;

void Synch::beginMapSync(QZwMapInfo* map) {
    ++usage;
    if (QZwBeginMapSync(map) < 0) QZwDebug(__FILE__, __LINE__);
}

void Synch::endMapSync(QZwMapInfo* map) {
    // Brackets nest: after two begins, the first end leaves usage at 1 and the arrays intact. The
    // reset to 0 keeps an unmatched end from leaving -1, from which the next begin would reach
    // only 0 and the checks would stay off.
    if (--usage <= 0) {
        usage = 0;
        clear();
    }
    if (QZwEndMapSync(map) < 0) QZwDebug(__FILE__, __LINE__);
}

void Synch::clear() {
    boxes->resize(0);
    graphs->resize(0);
    arcs->resize(0);
    sconns->resize(0);
}

int Synch::checkGraph(int* index, OidSubmapArray* array, QZwObjectId obj, QZwSubmapId submap, int* flags) {
    // Without a bracket *index stays as the caller set it.
    if (usage <= 0) return answer(*flags);
    OidSubmap probe;
    probe.key = obj;
    *index = array->find(probe);
    if (*index == -1) {
        *index = array->count();
        // The new entry sits at the old count, so the first object gets index 0 and the next 1.
        array->item(*index).key = obj;
        return 1;
    }
    mark(array->item(*index), submap, flags);
    return answer(*flags);
}

int Synch::checkBox(int* index, OidProtocolArray* array, const char* protocol, QZwObjectId obj,
                    QZwSubmapId submap, int* flags) {
    if (usage <= 0) return answer(*flags);
    OidProtocol probe;
    probe.key = obj;
    probe.protocol = protocol != nullptr ? protocol : "";
    *index = array->find(probe);
    if (*index == -1) {
        *index = array->count();
        array->item(*index).assign(probe);
        return 1;
    }
    mark(array->item(*index), submap, flags);
    return answer(*flags);
}

void Synch::addSubmap(int index, OidSubmapArray* array, QZwSubmapId submap) {
    if (usage > 0 && index >= 0) array->item(index).addSubmap(submap);
}

void Synch::markFilled(int index, OidSubmapArray* array) {
    if (usage > 0 && index >= 0) array->item(index).filled = 1;
}

void Synch::addSubmap(int index, OidProtocolArray* array, QZwSubmapId submap) {
    if (usage > 0 && index >= 0) array->item(index).addSubmap(submap);
}

void Synch::markFilled(int index, OidProtocolArray* array) {
    if (usage > 0 && index >= 0) array->item(index).filled = 1;
}
