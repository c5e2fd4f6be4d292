// The manager's notification queue: the model's change records wait here
// after an update and SendNotif turns them into entries offered through the
// process's dispatcher (gtmnotif.h declares the calls the model makes).
#pragma once

#include "gtmnotif.h"

class TMSDispatcherFather;

// The process's dispatcher; set before the first update. Null: built
// entries are dropped.
extern TMSDispatcherFather* _dispatcher;

// Makes the pending lists; with InitNotifTable, once at start-up.
void notifListStaticInit();
// Deletes every record, current and pending (at exit, and between tests).
void notifQueueClear();
// How many records wait in a slot's pending list.
int notifPendingCount(int slot);

// While held, the entries SendNotif builds are kept (as copies: they borrow
// the model's strings, and the model may change before they go) instead of
// being offered; notifRelease offers them in order and ends the hold,
// notifDrop forgets them.
void notifHold();
bool notifHolding();
void notifRelease();
void notifDrop();
