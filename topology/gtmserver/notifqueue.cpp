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

// The slots SendNotif walks: for each kind the vertex, graph, simple
// connection and arc records, then the SAP deletions last.
// Held entries go to the sessions there are at the release, so they are
// built even when nobody listens yet.
bool notifWanted() { return _dispatcher != nullptr && (holding || _dispatcher->notifListened()); }

void sendNotifObject(NotifBuilder* b) {
    if (notifWanted()) {
        EntryLst list;
        b->buildTrap(list);
        SendEntryLst(list);
    }
    if (attrNotifEnabled(b)) b->restart();
}

void sendSlot(int slot) {
    if (_notifList != nullptr) {
        std::deque<NotifBuilder*>& q = _notifList[slot];
        while (!q.empty()) {
            NotifBuilder* b = q.front();
            q.pop_front();
            sendNotifObject(b);
            delete b;
        }
    }
    if (_notifTable[slot] != nullptr) sendNotifObject(_notifTable[slot]);
}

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
        sendNotifObject(_notifTable[slot]);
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
    for (int kind : {NOTIF_OC, NOTIF_AVC, NOTIF_SC, NOTIF_OD})
        for (int row : {NOTIF_VERTEX_ROW, NOTIF_GRAPH_ROW, NOTIF_SIMPLE_CONN_ROW, NOTIF_ARC_ROW})
            if (!(row == NOTIF_GRAPH_ROW && kind == NOTIF_SC)) sendSlot(notifSlot(static_cast<notifRowType>(row), static_cast<notifKindType>(kind)));
    sendSlot(notifSlot(NOTIF_SAP_ROW, NOTIF_OD));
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
