// The open map of the map application: its record, the switches read from
// the application's configuration fields, the registration of the map
// callbacks and of the manager's socket, the refresh of objects by kind and
// the removal of merged ones. Every map-side class has it as a shared part.
#pragma once

#include "Fields.h"
#include "Synch.h"
#include "XXMap.h"
#include "qzobjectlst.h"
#include "qzwapi.h"

class Symbol;

class Map : public virtual Synch, public virtual Fields, public virtual XXMap {
public:
    // Connects the application on first use and reads the open map.
    Map();
    // The counting form: one more user, nothing connected or read.
    explicit Map(int);
    // Never reads the map information: the copy is one more user of the
    // map already open.
    Map(const Map&);
    Map& operator=(const Map&) = delete;
    ~Map() override;

    static bool isMapClosed() { return mapInfo == nullptr; }
    void openMap();
    void readAppConfig(QZwFieldBindList* config);
    int registerCallbacks();
    void unregisterCallbacks();
    void addGTMInput();
    [[noreturn]] static void exitApplication(int status);
    void refreshObjectByKind(QZwObjectId obj, QZwSubmapId submap, Symbol* view, int flags);
    static int updateMode(int flags);
    static void noteSubmapToSynch(void* submap);
    void resynchronize();
    void deleteMergedObject(QZwObjectId obj, ObjectLst* parents);
    void refreshObjects(QZwObjectList* objects, int flags);
    void processMergedObjects(ObjectLst* parents, int flags);
    static QZwObjectId findObjectByProtocolName(QZwObjectId obj, int binding);

    void beginMapSync() { Synch::beginMapSync(mapInfo); }
    void endMapSync() { Synch::endMapSync(mapInfo); }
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

// The application's long-lived map, destroyed by the exit routine; null
// until the application sets it.
extern Map* theMap;
