// The open map of the map application: its record, the switches read from
// the application's configuration fields, the registration of the map
// callbacks and of the manager's socket, the resynchronisation of objects
// and the removal of merged ones. Every map-side class has it as a shared
// part.
#pragma once

#include "Fields.h"
#include "Synch.h"
#include "XXMap.h"
#include "qzobjectlst.h"
#include "qzwapi.h"

class Map : public virtual Synch, public virtual Fields, public virtual XXMap {
public:
    Map();
    // Never reads the map information: the copy is one more user of the
    // map already open.
    Map(const Map&);
    Map& operator=(const Map&) = delete;
    ~Map() override;

    void openMap(QZwMapInfo* info, QZwFieldBindList* config);
    void registerCallbacks();
    void unregisterCallbacks();
    // Re-reads the listed objects onto the open map under the update flags.
    void refreshObjects(QZwObjectList* objects, int flags);
    void resynchObjects(ObjectLst* objects, int flags);
    void synchObject(QZwObjectId obj, QZwSubmapId submap, ObjectLst* stale, int flags);
    void removeMergedObject(QZwObjectId obj, ObjectLst* parents);
    // The flags for the contents of an object placed under flags.
    static int childFlags(int flags);

    void beginMapSync() { Synch::beginMapSync(mapInfo); }
    void endMapSync() { Synch::endMapSync(mapInfo); }
    static void noteSubmapToSynch(void* submap);
    static void clearSubmapsToSynch() { submapsToSynchAfterNotify.clearList(); }
    static ObjectLst* submapsToSynch() { return &submapsToSynchAfterNotify; }

    static QZwMapInfo* mapInfo;
    static int usage;
    static bool PropagatePerProtocol;
    static int FlushTrigger;
    static int FlushTimeOut;
    static int inputIdforGTMEvent;
    static ObjectLst submapsToSynchAfterNotify;
};
