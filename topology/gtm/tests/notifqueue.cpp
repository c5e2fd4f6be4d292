/*
 * Puts a printing dispatcher behind the notification queue, so that a flush ends up as text in a
 * chosen stream. The one static dispatcher is installed on first use, and only if none is set.
 */
#include "notifqueue.h"

#include "gtmdispatcher.h"
#include "gtmentryconsole.h"
#include "gtmnotifqueue.h"

namespace {

// The manager's queue with a dispatcher that prints what it is offered.
class Printer : public TMSDispatcherFather {
public:
    int handlerRecvNotif(Entry* e, TopoMgrSessionGtm*) override {
        // The entry received here is owned by this handler, unlike the one sendAllAppl borrows by
        // reference.
        delete e;
        return 0;
    }
    int handlerRecvGet(Entry*, TopoMgrSessionGtm*) override { return 0; }
    void sendAllAppl(Entry& e) override {
        if (sent == nullptr) return;
        fprintf(sent, "  Name binding: %d \n", static_cast<int>(e.getNameBinding()));
        EntryConsole::print(e, sent);
    }
    bool notifListened() const override { return true; }
    FILE* sent = nullptr;
};

Printer& printer() {
    static Printer p;
    if (_dispatcher == nullptr) _dispatcher = &p;
    notifListStaticInit();
    return p;
}

}  // namespace

namespace gtmtest {

void setSentStream(FILE* stream) { printer().sent = stream; }

void resetNotifQueue() {
    // Called for its side effect: the list's static initialisation runs before the clear.
    printer();
    notifQueueClear();
}

int pendingCount(int slot) { return notifPendingCount(slot); }

}  // namespace gtmtest
