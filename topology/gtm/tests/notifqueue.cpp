#include "notifqueue.h"

#include <deque>

#include "gtmentryconsole.h"
#include "gtmnotif.h"

namespace {
std::deque<NotifBuilder*> pending[NOTIF_SLOTS];
FILE* sent = nullptr;

void flushOne(NotifBuilder* b) {
    // An empty builder builds nothing: no list is made for it.
    if (!attrNotifEnabled(b)) return;
    EntryLst list;
    b->buildTrap(list);
    SendEntryLst(list);
    b->restart();
}

void flushSlot(int slot) {
    while (!pending[slot].empty()) {
        NotifBuilder* b = pending[slot].front();
        flushOne(b);
        pending[slot].pop_front();
        delete b;
    }
    if (_notifTable[slot] != nullptr) flushOne(_notifTable[slot]);
}
}  // namespace

void pushNotifObject(int slot) {
    NotifBuilder* fresh = NewNotifBuilder(slot);
    if (fresh == nullptr) return;
    pending[slot].push_back(_notifTable[slot]);
    _notifTable[slot] = fresh;
}

void SendEntryLst(EntryLst& list) {
    if (sent != nullptr) {
        list.reset();
        while (Entry* e = ++list) {
            fprintf(sent, "  Name binding: %d \n", static_cast<int>(e->getNameBinding()));
            EntryConsole::print(*e, sent);
        }
    }
    list.restart();
}

void SendNotif() {
    for (int kind : {NOTIF_OC, NOTIF_AVC, NOTIF_SC, NOTIF_OD}) {
        for (int row : {NOTIF_VERTEX_ROW, NOTIF_GRAPH_ROW, NOTIF_SIMPLE_CONN_ROW, NOTIF_ARC_ROW}) {
            flushSlot(row * 4 + kind);
        }
    }
    flushSlot(NOTIF_SAP_ROW * 4 + NOTIF_OD);
}

namespace gtmtest {

void setSentStream(FILE* stream) { sent = stream; }

void resetNotifQueue() {
    for (int slot = 0; slot < NOTIF_SLOTS; ++slot) {
        for (NotifBuilder* b : pending[slot]) delete b;
        pending[slot].clear();
        delete _notifTable[slot];
        _notifTable[slot] = nullptr;
    }
}

int pendingCount(int slot) { return static_cast<int>(pending[slot].size()); }

}  // namespace gtmtest
