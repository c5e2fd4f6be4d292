// Copying the current map to, or removing, the maps named on the command
// line once the start-up has finished, keeping the map registry in step.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "RegistryRecord.h"
#include "StartText.h"
#include "SyncWait.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Startup.h"
#include "qzwdb.h"
#include "widgets/Dialogs.h"

namespace {

const char* libraryError() { return QZwErrorMsg(QZwError()); }

ActiveMap* currentMap() { return dynamic_cast<ActiveMap*>(atlas ? atlas->map() : nullptr); }

// False (with the log line) when the registry gives the map to another host.
bool refusedForOtherHost(const char* name, start::RegistryRecord& registry) {
    if (registry.checkHost(name)) return false;
    char* host = registry.findHost(name);
    start::log(start::logError, start::format("Invalid Map Name.  Map exists on: %s", host ? host : ""));
    free(host);
    return true;
}

struct Text {
    int number;
    const char* text;
};

// One pass over the names of the command line, copying or removing.
struct Pass {
    const char* function;   // as the log lines name it
    // Does the work on one name the registry lets this host have; true when
    // a synchronisation may have started, to be waited for.
    bool (*apply)(const char* name, start::RegistryRecord& registry);
    Text unreadable;   // said when the registry cannot be read again; number 0 for none
    Text timedOut;
    Text complete;
};

void run(const Pass& pass) {
    start::RegistryRecord registry;
    if (!registry.read()) {
        start::log(start::logError, start::format("qzw: %s\n", libraryError()));
        return;
    }
    for (int i = 0; i < numofmaps; ++i) {
        const char* name = mapnames[i];
        if (!name) continue;
        // A name checked on a list that is not the registry's could take
        // another host's map, and its entry would be written over the
        // entries made since.
        if (!registry.current()) {
            start::log(start::logError, start::format("qzw: In %s(), unable to get mapdb;\n %s\n", pass.function,
                                                      libraryError()));
            if (pass.unreadable.number) start::say(start::text(pass.unreadable.number, pass.unreadable.text));
            continue;
        }
        // Another host's map is that host's to copy over or remove.
        if (refusedForOtherHost(name, registry)) continue;
        if (!pass.apply(name, registry)) continue;
        // The work changed the registry, and what the events served while
        // waiting run may change it again.
        if (!start::waitWhileSynchronizing()) start::say(start::text(pass.timedOut.number, pass.timedOut.text));
        registry.changed();
    }
    start::say(start::text(pass.complete.number, pass.complete.text));
}

bool copyOne(const char* name, start::RegistryRecord& registry) {
    ActiveMap* source = currentMap();
    if (!source || source->copyMap(name, nullptr) == -1) {
        start::log(start::logError, start::format("qzw: Unable to create map %s in CopyMaps().\n %s\n", name,
                                                  atlas ? atlas->dbErrorText() : ""));
        return false;
    }
    registry.add(name);
    return true;
}

// A removal that failed may still have started a synchronisation.
bool deleteOne(const char* name, start::RegistryRecord& registry) {
    if (!atlas || atlas->deleteMap(name, 0) != 0) {
        start::log(start::logError,
                   start::format("qzw: Deletion of map %s in DeleteMaps() failed.\n %s\n", name, libraryError()));
    } else {
        registry.remove(name, 1);
    }
    return true;
}

}  // namespace

bool start::waitWhileSynchronizing() {
    constexpr time_t limit = 6000;
    time_t started = time(nullptr);
    for (;;) {
        ActiveMap* map = currentMap();
        if (!map || !map->isSynchronizing()) return true;
        if (time(nullptr) - started > limit) return false;
        ProcessNextEvent();
        ProcessPendingEvents();
    }
}

void CopyMaps() {
    run({"CopyMaps", copyOne, {55, "qzw: In CopyMaps(), you would need to run utility x\n"},
         {12, "qzw: Copy map(s) operation timed out due to qzw synchronization.\n"},
         {13, "qzw: Copy map(s) operation is complete.\n"}});
}

void DeleteMaps() {
    run({"DeleteMaps", deleteOne, {0, nullptr},
         {14, "qzw: Delete map(s) operation timed out due to qzw synchronization.\n"},
         {15, "qzw: Delete map(s) operation is complete.\n"}});
}
