// Copying the current map to, or removing, the maps named on the command
// line once the start-up has finished, keeping the map registry in step.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "StartText.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/MapRegistry.h"
#include "model/Startup.h"
#include "qzwdb.h"
#include "widgets/Dialogs.h"

namespace {

constexpr time_t syncWaitLimit = 6000;

const char* libraryError() { return QZwErrorMsg(QZwError()); }

ActiveMap* currentMap() { return dynamic_cast<ActiveMap*>(atlas ? atlas->map() : nullptr); }

// A synchronisation ends only through events the program has to serve, so
// the wait keeps dispatching them; false after the time limit.
bool waitWhileSynchronizing() {
    time_t started = time(nullptr);
    for (;;) {
        ActiveMap* map = currentMap();
        if (!map || !map->isSynchronizing()) return true;
        if (time(nullptr) - started > syncWaitLimit) return false;
        ProcessNextEvent();
        ProcessPendingEvents();
    }
}

struct RegistryValue {
    QZwObjectId objectId = 0;
    QZwFieldId fieldId = 0;
    QZwFieldValue* list = nullptr;
    ~RegistryValue() { release(); }
    void release() {
        if (list) QZwDbFreeFieldValue(list);
        list = nullptr;
    }
    bool read() {
        if (getMapdbIds(&objectId, &fieldId) != 0) {
            start::log(start::logError, start::format("qzw: %s\n", libraryError()));
            return false;
        }
        list = getMapdbList();
        if (!list) {
            start::log(start::logError, start::format("qzw: %s\n", libraryError()));
            return false;
        }
        return true;
    }
};

// False (with the log line) when the registry gives the map to another host.
bool refusedForOtherHost(const char* name, RegistryValue& registry) {
    if (mapdbCheckHost(name, registry.list, registry.objectId, registry.fieldId)) return false;
    char* host = mapdbFindHost(name, registry.list);
    start::log(start::logError, start::format("Invalid Map Name.  Map exists on: %s", host ? host : ""));
    free(host);
    return true;
}

}  // namespace

void CopyMaps() {
    RegistryValue registry;
    if (!registry.read()) return;
    for (int i = 0; i < numofmaps; ++i) {
        const char* name = mapnames[i];
        if (!name) continue;
        if (refusedForOtherHost(name, registry)) continue;
        ActiveMap* source = currentMap();
        if (!source || source->copyMap(name, nullptr) == -1) {
            start::log(start::logError, start::format("qzw: Unable to create map %s in CopyMaps().\n %s\n", name,
                                                      atlas ? atlas->dbErrorText() : ""));
            continue;
        }
        mapdbAddMap(name, registry.list, registry.objectId, registry.fieldId);
        registry.release();
        registry.list = getMapdbList();
        if (!registry.list) {
            start::log(start::logError,
                       start::format("qzw: In CopyMaps(), unable to get mapdb;\n %s\n", libraryError()));
            start::say(start::text(55, "qzw: In CopyMaps(), you would need to run utility x\n"));
        }
        if (!waitWhileSynchronizing()) {
            start::say(start::text(12, "qzw: Copy map(s) operation timed out due to qzw synchronization.\n"));
        }
    }
    registry.release();
    start::say(start::text(13, "qzw: Copy map(s) operation is complete.\n"));
}

void DeleteMaps() {
    RegistryValue registry;
    if (!registry.read()) return;
    for (int i = 0; i < numofmaps; ++i) {
        const char* name = mapnames[i];
        if (!name) continue;
        // Another host's map is that host's to remove.
        if (refusedForOtherHost(name, registry)) continue;
        if (!atlas || atlas->deleteMap(name, 0) != 0) {
            start::log(start::logError,
                       start::format("qzw: Deletion of map %s in DeleteMaps() failed.\n %s\n", name, libraryError()));
        } else {
            mapdbRemoveMap(name, registry.list, registry.objectId, registry.fieldId, 1);
        }
        registry.release();
        registry.list = getMapdbList();
        if (!registry.list) {
            start::log(start::logError,
                       start::format("qzw: In DeleteMaps(), unable to get mapdb;\n %s\n", libraryError()));
        }
        if (!waitWhileSynchronizing()) {
            start::say(start::text(14, "qzw: Delete map(s) operation timed out due to qzw synchronization.\n"));
        }
    }
    registry.release();
    start::say(start::text(15, "qzw: Delete map(s) operation is complete.\n"));
}
