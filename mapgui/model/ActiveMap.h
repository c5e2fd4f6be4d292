// The read-write map: creating, opening, renaming, copying and closing it
// (with the applications' close acknowledgement), synchronisation, and its
// snapshots.
#pragma once

#include <X11/Intrinsic.h>

#include "model/Map.h"

class Snapshot;
struct TimerRecord;

class ActiveMap : public Map {
public:
    // Creates a new map; an empty comments text counts as none.
    ActiveMap(Atlas* atlas, const char* name, const char* statusRules, const char* comments, int layoutStyle,
              int makeCurrent);
    // Opens an existing map.
    ActiveMap(Atlas* atlas, const char* name, int readOnly);
    ~ActiveMap() override;
    const char* name() override;
    long snapshotTime() override;

    int rename(const char* newName);
    int copyMap(const char* copyName, const char* copyComments);
    // 0 or negative; both set the map library's error.
    int beginMapSync();
    int endMapSync();
    void makeCurrent();
    void close();
    void closeAckDone();
    mapinfo* snapshotList();
    int snapshotExists(const char* snapshotName);
    // In a static buffer valid until the next call.
    const char* nextSnapshotName();
    mapinfo* createSnapshot(const char* snapshotName, const char* comments);
    Snapshot* openSnapshot(const char* snapshotDirectory);
    int deleteSnapshot(const char* snapshotDirectory);
    void closeOpenSnapshot();
    void setOpenSnapshot(Snapshot* snapshot);
    void clearOpenSnapshot();
    void sendMapOpenEvent();
    void sendMapCloseEvent();
    void sendMapCopiedEvent(QZwMapInfo* copyInfo, QZwObjectIdList* objectIds);
    void sendMapDeletedEvent(QZwMapInfo* mapInfo, QZwObjectIdList* objectIds);

    bool isSynchronizing() const { return syncCount != 0; }
    Snapshot* currentSnapshot() const { return currentSnapshot_; }
    // True while close() waits for the applications: the map must stay.
    bool isCloseWaiting() const { return closeWaiting != 0; }

    Snapshot* currentSnapshot_ = nullptr;   // owned
    mapinfo* cachedSnapshots = nullptr;     // owned
    mapinfo* createdSnapshot = nullptr;     // owned
    int syncCount = 0;
    int closeAcknowledged = 0;
    TimerRecord* closeAckTimer = nullptr;
    int closeWaiting = 0;  // 1 while close() runs its nested wait
};

// The time-out of the close acknowledgement; `data` is the ActiveMap.
void mapCloseAckTimeout(XtPointer data, XtIntervalId* timerId);
