// The map registry as the start-up and the command-line copies hold it: its
// ids and its list, the list read again before it is used after a change,
// and freed on every way out.
#pragma once

#include "model/MapRegistry.h"
#include "qzwdb.h"

namespace start {

class RegistryRecord {
public:
    QZwObjectId objectId = 0;
    QZwFieldId fieldId = 0;

    RegistryRecord() = default;
    RegistryRecord(const RegistryRecord&) = delete;
    RegistryRecord& operator=(const RegistryRecord&) = delete;
    ~RegistryRecord() { release(); }

    // 0, or the bits of getMapdbIds.
    int readIds() { return getMapdbIds(&objectId, &fieldId); }
    // The ids and the list; false when either cannot be read.
    bool read() { return readIds() == 0 && readList(); }
    // Drops the list held and reads it again; false when it cannot be read,
    // and then the next use tries again.
    bool readList() {
        release();
        list_ = getMapdbList();
        changed_ = list_ == nullptr;
        return list_ != nullptr;
    }
    // The list held may no longer be the registry's: something may have
    // written it (events served while waiting run code that can).
    void changed() { changed_ = true; }
    // True when the list held is the registry's as it stands, read again
    // after a change. A null list of a registry just made, with no entry
    // yet, is current; a null list read after a change is not, since an
    // entry written on it would replace every entry the registry has.
    bool current() { return !changed_ || readList(); }

    int checkHost(const char* mapName) { return mapdbCheckHost(mapName, list_, objectId, fieldId); }
    // A copy of the host the registry gives the map, or null; the caller frees it.
    char* findHost(const char* mapName) { return mapdbFindHost(mapName, list_); }
    // The list held is changed in place, and is not what the registry holds
    // when the write failed: either way the next use reads it again.
    int add(const char* mapName) {
        int result = mapdbAddMap(mapName, list_, objectId, fieldId);
        changed_ = true;
        return result;
    }
    int remove(const char* mapName, int allHosts) {
        int result = mapdbRemoveMap(mapName, list_, objectId, fieldId, allHosts);
        changed_ = true;
        return result;
    }

    // Also before a way out that does not come back (the program's exit).
    void release() {
        if (list_) QZwDbFreeFieldValue(list_);
        list_ = nullptr;
    }

private:
    QZwFieldValue* list_ = nullptr;
    bool changed_ = false;
};

}  // namespace start
