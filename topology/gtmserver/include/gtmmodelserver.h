// The dispatcher of the process that holds the topology model: updates
// from the applications (and the manager's own input) applied to the model
// and journaled, queries answered from it, the model saved and reloaded
// through its data storage.
//
// An update reaches the journal before it is applied, and the journal is
// synced before anything of it goes out, so an update an application saw
// the effect of (its notification, or the answer to a later query)
// survives a crash. The updates of one pass of the daemon's loop share one
// sync: their notifications wait for it, and a query syncs first.
#pragma once

#include "gtmdatastorage.h"
#include "gtmdispatcher.h"

// Set by the daemon once its start-up (the one load of the saved model) is
// done; while 0 a flush writes nothing, so a request that comes early can
// never replace the saved model by a part of it.
extern int _dadiState;

class TMSDispatcher : public TMSDispatcherFather {
public:
    // storage null: the model is not saved (a flush does nothing).
    explicit TMSDispatcher(DataStorage* storage);
    // Saves the model when it changed since the last save.
    ~TMSDispatcher() override;

    // Makes the notification queue, becomes the process's dispatcher and
    // loads the saved model. 0 or the load's code (what loaded stays).
    int init();

    int handlerRecvNotif(Entry* entry, TopoMgrSessionGtm* session) override;
    int handlerRecvGet(Entry* entry, TopoMgrSessionGtm* session) override;

    // Writes the whole model and folds the journal in (nothing while
    // _dadiState is 0); refused while a flush or a reload runs.
    int flush();
    // Loads the file and the journal into the model.
    int retrieve();
    // Whether updates were applied since the last flush.
    bool changed() const { return dirty; }
    // Once the model has been quiet for ms after changes it is flushed, so
    // the journal a load replays stays short (0: only when asked and at
    // the end).
    void setQuietFlush(int ms) { quietMs = ms; }

    // Makes the updates applied so far durable, then offers their
    // notifications. A failed sync writes the whole model instead; when
    // that fails too the process ends (status 1) before anyone hears of
    // them.
    void settle();

private:
    int applyUpdate(Entry& e);
    int answer(Entry& query, TopoMgrSessionGtm& session);

    DataStorage* storage;
    bool flushing = false;
    bool retrieving = false;
    bool dirty = false;
    // Updates journaled but not yet synced; a settle queued for the end
    // of this pass of the loop.
    bool unsynced = false;
    bool settleQueued = false;
    uint64_t settleTimer = 0;
    int quietMs = 0;
    uint64_t quietTimer = 0;
};

// The in-process transport's way into the model (installed by init): the
// answers of a query as entries of the caller's own, and an update applied
// as if an application had sent it. 0 or the failure's code.
gtmReturnCode dataStorageQuery(Entry& query, EntryLst& answers);
gtmReturnCode dataStorageUpdate(Entry& update);

// The trace switch: SIGUSR1 (10) turns the gtm trace on, SIGUSR2 (12) off,
// any other number changes nothing.
void setTraceBySignal(int sig);
