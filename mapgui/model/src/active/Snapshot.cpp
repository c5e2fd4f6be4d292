// A snapshot: the map database's copy of a map opened read-only beside the
// read-write map, reading the object database as it was saved with it.
#include "model/Snapshot.h"

#include "dialogs/Dialog.h"
#include "layout/MapDb.h"
#include "model/ActiveMap.h"
#include "model/Exit.h"
#include "qztl.h"
#include "qzwdb.h"
#include "qzwformat.h"

namespace {
constexpr int kLog = 80;
}

Snapshot::Snapshot(ActiveMap* activeMap, const char* snapshotDirectory)
    : Map(activeMap ? activeMap->atlas() : nullptr), activeMap_(activeMap) {
    if (!activeMap_) {
        debugMessage("Snapshot::Snapshot: No current version of map.");
        return;
    }
    mapinfo* opened = ::openSnapshot(activeMap_->record(), snapshotDirectory);
    if (!opened) {
        setEmptyRecord();
        return;
    }
    setRecord(opened);
    const char* refusal = nullptr;
    if (!isOpen())
        refusal = "Snapshot::Snapshot: Snapshot not open.";
    else if (!isSnapshot())
        refusal = "Snapshot::Snapshot: Not snapshot.";
    else if (!isReadOnly())
        refusal = "Snapshot::Snapshot: Snapshot not read-only.";
    if (refusal) {
        debugMessage(refusal);
        setPlaceholder();
        return;
    }
    activeMap_->setOpenSnapshot(this);
    construct();
    display();
}

Snapshot::~Snapshot() {
    bool loaded = isLoaded();
    if (loaded) Dialog::closeSnapshotDialogs();
    // A snapshot that never opened is not the open one: the one that is
    // stays registered.
    if (activeMap_ && activeMap_->currentSnapshot() == this) activeMap_->clearOpenSnapshot();
    if (!loaded) return;
    long version = snapshotTime();
    if (_QZwDbCloseSnapshot(static_cast<QZwDatabaseVersion>(version)) < 0)
        QZuLogS(kLog, 2, "qzw", 4, 0, "Cannot close object database snapshot %s.",
                QZwFormatTime(static_cast<time_t>(version)));
}

const char* Snapshot::name() {
    return record() ? snapshotName() : nullptr;
}

long Snapshot::snapshotTime() {
    return record() ? static_cast<long>(creationTime()) : 0;
}
