#include "gtmnotifqueue.h"

#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "gtmdispatcher.h"

// The builder table, InitNotifTable and GetNotifPtr are the model's.
TMSDispatcherFather* _dispatcher = nullptr;

namespace {

std::deque<NotifBuilder*>* _notifList = nullptr;

bool holding = false;
std::vector<std::unique_ptr<Entry>> held;

// Held entries go to the sessions there are at the release, so they are
// built even when nobody listens yet.
bool notifWanted() { return _dispatcher != nullptr && (holding || _dispatcher->notifListened()); }

// The entries of one record at a time are built in this list and offered
// from it: its entries and cells are kept for the next record, so a
// steady flow of changes allocates none (a record makes a few entries;
// one that makes more allocates the rest).
// It is never destroyed: a dispatcher going at exit may still send.
constexpr unsigned kSpareEntries = 16;
EntryLst& reusedList() {
    static EntryLst* list = [] {
        auto* l = new EntryLst;
        l->keepSpares(kSpareEntries);
        return l;
    }();
    return *list;
}
bool listInUse = false;

// Offers the entries of a record that holds a change (an empty one builds
// none), then empties it.
void sendNotifObject(NotifBuilder* b) {
    if (notifWanted()) {
        // A dispatcher that makes the model send again while the list is
        // being offered gets a list of its own.
        if (listInUse) {
            EntryLst list;
            b->buildTrap(list);
            SendEntryLst(list);
        } else {
            EntryLst& list = reusedList();
            listInUse = true;
            b->buildTrap(list);
            SendEntryLst(list);
            listInUse = false;
        }
    }
    b->restart();
}

void sendSlot(int slot) {
    if (_notifList != nullptr) {
        std::deque<NotifBuilder*>& q = _notifList[slot];
        while (!q.empty()) {
            NotifBuilder* b = q.front();
            q.pop_front();
            if (attrNotifEnabled(b)) sendNotifObject(b);
            delete b;
        }
    }
    // Most slots hold an empty record after a request: they cost a look.
    NotifBuilder* b = _notifTable[slot];
    if (b != nullptr && attrNotifEnabled(b)) sendNotifObject(b);
}

// For each kind the vertex, graph, simple connection and arc records
// (graphs have no state change), then the SAP deletions last.
constexpr int kSlotOrder[] = {
    NOTIF_VERTEX_ROW * 4 + NOTIF_OC,  NOTIF_GRAPH_ROW * 4 + NOTIF_OC,
    NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_OC, NOTIF_ARC_ROW * 4 + NOTIF_OC,
    NOTIF_VERTEX_ROW * 4 + NOTIF_AVC, NOTIF_GRAPH_ROW * 4 + NOTIF_AVC,
    NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_AVC, NOTIF_ARC_ROW * 4 + NOTIF_AVC,
    NOTIF_VERTEX_ROW * 4 + NOTIF_SC,
    NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_SC, NOTIF_ARC_ROW * 4 + NOTIF_SC,
    NOTIF_VERTEX_ROW * 4 + NOTIF_OD,  NOTIF_GRAPH_ROW * 4 + NOTIF_OD,
    NOTIF_SIMPLE_CONN_ROW * 4 + NOTIF_OD, NOTIF_ARC_ROW * 4 + NOTIF_OD,
    NOTIF_SAP_ROW * 4 + NOTIF_OD,
};

}  // namespace

void notifListStaticInit() {
    if (_notifList == nullptr) _notifList = new std::deque<NotifBuilder*>[NOTIF_SLOTS];
}

void pushNotifObject(int slot) {
    if (slot < 0 || slot >= NOTIF_SLOTS || _notifTable[slot] == nullptr) {
        GtmError(gtmCode(GTM_INTERNAL_ERROR), "SendNotif: SendNotifSap");
        return;
    }
    notifListStaticInit();
    NotifBuilder* fresh = NewNotifBuilder(slot);
    if (fresh == nullptr) {
        // Without a fresh record the current one goes out now, so the
        // change it holds is not overwritten by the next object's.
        if (attrNotifEnabled(_notifTable[slot])) sendNotifObject(_notifTable[slot]);
        return;
    }
    _notifList[slot].push_back(_notifTable[slot]);
    _notifTable[slot] = fresh;
}

void SendEntryLst(EntryLst& list) {
    if (_dispatcher != nullptr) {
        list.reset();
        while (Entry* e = ++list) {
            if (!holding) {
                _dispatcher->sendAllAppl(*e);
                continue;
            }
            Entry* copy = new (std::nothrow) Entry(*e);
            // Without memory for the copy it goes now rather than never.
            if (copy == nullptr) _dispatcher->sendAllAppl(*e);
            else held.emplace_back(copy);
        }
    }
    list.restart();
}

void notifHold() { holding = true; }

bool notifHolding() { return holding; }

void notifRelease() {
    holding = false;
    std::vector<std::unique_ptr<Entry>> out;
    out.swap(held);
    if (_dispatcher != nullptr)
        for (auto& e : out) _dispatcher->sendAllAppl(*e);
}

void notifDrop() {
    holding = false;
    held.clear();
}

void SendNotif() {
    for (int slot : kSlotOrder) sendSlot(slot);
}

void notifQueueClear() {
    notifDrop();
    for (int slot = 0; slot < NOTIF_SLOTS; ++slot) {
        if (_notifList != nullptr) {
            for (NotifBuilder* b : _notifList[slot]) delete b;
            _notifList[slot].clear();
        }
        delete _notifTable[slot];
        _notifTable[slot] = nullptr;
    }
}

int notifPendingCount(int slot) {
    return _notifList != nullptr && slot >= 0 && slot < NOTIF_SLOTS ? static_cast<int>(_notifList[slot].size()) : 0;
}
