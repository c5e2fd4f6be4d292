// Creating, opening, listing, renaming, copying and deleting maps, their
// snapshots, and the records of an open map.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "layout/MapDb.h"
#include "mapdb_internal.h"

using namespace mapdb;

namespace {

const char kCurrent[] = "current";
const unsigned int kSnapshotFlag = 0x10000;

int currentStamp() { return static_cast<int>(getMapdbTimeStamp()); }

bool isSnapshotHandle(const MapDbHandle* h) { return strcmp(h->snapshotDir, kCurrent) != 0; }

// Keeps the code (and errno) of a failure across the clean-up after it.
struct KeepError {
    int code = _QZwMapDBError;
    int err = errno;
    ~KeepError() {
        _QZwMapDBError = code;
        errno = err;
    }
};

// A store: 0, or -1 with code 13 (or 11) when the record would not encode,
// else 8.
int storeRecord(QZ_dbm_db* db, const void* key, int length, void* record) {
    unsigned before = codecFailures;
    if (_QZ_dbm_db_store(db, key, length, record) == 0) return 0;
    if (codecFailures == before) _QZwMapDBError = mapDbUpdateFailed;
    return -1;
}

int deleteRecord(QZ_dbm_db* db, const void* key, int length) {
    if (_QZ_dbm_db_delete(db, key, length) == 0) return 0;
    _QZwMapDBError = mapDbUpdateFailed;
    return -1;
}

// A read by key; a record that is there but will not decode leaves its
// codec's code (11 or 13) and sets *damaged; an I/O error gives 10.
void* readRecord(QZ_dbm_db* db, const char* key, bool* damaged = nullptr) {
    unsigned before = codecFailures;
    _QZ_dbm_db_clearerr(db);
    void* r = _QZ_dbm_db_get(db, key, static_cast<int>(strlen(key)));
    if (damaged) *damaged = !r && codecFailures != before;
    if (!r && codecFailures == before && _QZ_dbm_db_error(db)) _QZwMapDBError = mapDbSystemError;
    return r;
}

mapinfo* getMapInfo(MapDbHandle* h, bool namedKey, const char* key) {
    if (namedKey) return static_cast<mapinfo*>(readRecord(h->snapInfo, key));
    if (mapinfo* r = static_cast<mapinfo*>(readRecord(h->snapInfo, kCurrent))) return r;
    return static_cast<mapinfo*>(readRecord(h->mapList, key));
}

mapinfo* getMapInfoByName(QZ_dbm_db* mapList, const char* name) {
    return static_cast<mapinfo*>(readRecord(mapList, name));
}

int deleteMapInfo(MapDbHandle* h, bool namedKey, const char* key) {
    if (namedKey) return deleteRecord(h->snapInfo, key, static_cast<int>(strlen(key)));
    if (deleteRecord(h->snapInfo, kCurrent, static_cast<int>(strlen(kCurrent))) < 0) return -1;
    return deleteRecord(h->mapList, key, static_cast<int>(strlen(key)));
}

// Brackets a test of a name and the write after it.
class RecordLock {
public:
    explicit RecordLock(QZ_dbm_db* db) : db_(db), token_(db ? _QZ_lock_dbm_db(db, 0) : -1) {
        if (token_ < 0) _QZwMapDBError = mapDbSystemError;
    }
    ~RecordLock() {
        if (token_ >= 0) _QZ_unlock_dbm_db(db_, token_);
    }
    bool held() const { return token_ >= 0; }

private:
    QZ_dbm_db* db_;
    int token_;
};

int registerMapInfo(MapDbHandle* h, mapinfo* record, const char* snapshotName, const char* comments) {
    bool snapshot = isSnapshotHandle(h);
    RecordLock lock(snapshot ? h->snapInfo : h->mapList);
    if (!lock.held()) return -1;
    bool damaged = false;
    void* existing = snapshot ? readRecord(h->snapInfo, h->snapshotDir, &damaged)
                              : readRecord(h->mapList, h->mapName, &damaged);
    // A record that is there but damaged still holds the name.
    if (existing || damaged) {
        freeMapInfo(static_cast<mapinfo*>(existing));
        _QZwMapDBError = mapDbExists;
        return -1;
    }
    if (!replaceString(&record->name, h->mapName) || !replaceString(&record->snapshotDir, h->snapshotDir) ||
        !replaceString(&record->snapshotName, snapshotName) || !replaceString(&record->comments, comments))
        mapDbNoMemory();
    record->db = h;
    if (snapshot)
        record->state |= kSnapshotFlag;
    else
        record->state &= ~kSnapshotFlag;
    return storeMapInfo(record);
}

// Removes what a failed creation made: the directory, only while this
// process holds its lock (else another creator may be using it, and only
// empty directories go).
void undoCreation(const char* mapName, const char* snapshotDir, int made, bool holdsLock) {
    if (made <= 0) return;
    if (holdsLock) {
        removeMapDir(mapName, snapshotDir);
        return;
    }
    char* p = mapDbPath(mapName, snapshotDir ? snapshotDir : kCurrent, nullptr);
    if (p) rmdir(p);
    if (!snapshotDir && (p = mapDbPath(mapName, "", nullptr))) rmdir(p);
}

mapinfo* createMapDb(mapinfo* record, const char* mapName, const char* snapshotDir, const char* snapshotName,
                     const char* comments, int stamp) {
    if (!checkName(mapName) || !checkName(snapshotDir)) {
        freeMapInfo(record);
        return nullptr;
    }
    int made = makeMapDbDirs(mapName, snapshotDir);
    if (made < 0) {
        freeMapInfo(record);
        return nullptr;
    }
    MapDbHandle* h = openMapDbHandle(mapName, snapshotDir, 0, 1);
    bool ok = h != nullptr;
    // Another process holds the new map's lock: it is creating (or has)
    // the map of that name.
    if (!ok && _QZwMapDBError == mapDbLocked) _QZwMapDBError = mapDbExists;
    if (ok && _QZ_dbm_db_rdonly(h->mapList)) {
        _QZwMapDBError = mapDbPermissionDenied;
        ok = false;
    }
    if (ok && !record) record = newMapInfo(mapName, snapshotDir, snapshotName, comments, stamp);
    if (ok) ok = registerMapInfo(h, record, snapshotName, comments) == 0 && openMapFiles(h, 0, 1) == 0;
    if (ok) return record;
    KeepError keep;
    undoCreation(mapName, snapshotDir, made, h && h->lockFd >= 0);
    if (record && record->db) h = nullptr;
    closeMapInfo(record);
    closeMapDbHandle(h);
    freeMapInfo(record);
    return nullptr;
}

mapinfo* openMapDb(const char* mapName, const char* snapshotDir, int readOnly, int stamp) {
    MapDbHandle* h = openMapDbHandle(mapName, snapshotDir, readOnly, 0);
    if (!h) return nullptr;
    bool damaged = false;
    mapinfo* record = nullptr;
    if (isSnapshotHandle(h)) {
        record = static_cast<mapinfo*>(readRecord(h->snapInfo, h->snapshotDir, &damaged));
    } else {
        record = static_cast<mapinfo*>(readRecord(h->snapInfo, kCurrent, &damaged));
        if (!record && !damaged) record = static_cast<mapinfo*>(readRecord(h->mapList, h->mapName, &damaged));
    }
    if (!record) {
        if (!damaged && _QZwMapDBError != mapDbSystemError) _QZwMapDBError = mapDbNoSuchMap;
        KeepError keep;
        closeMapDbHandle(h);
        return nullptr;
    }
    record->db = h;
    bool ok = openMapFiles(h, readOnly, 0) == 0;
    if (ok && readOnly) record->state |= mapInfoReadOnly;
    if (ok && stamp != -1 && record->mapdbTimeStamp != stamp) {
        _QZwMapDBError = mapDbVersionMismatch;
        ok = false;
    }
    if (ok) return record;
    KeepError keep;
    closeMapInfo(record);
    freeMapInfo(record);
    return nullptr;
}

bool isOpen(const mapinfo* record) {
    if (record && record->db) return true;
    _QZwMapDBError = mapDbNotOpen;
    return false;
}

bool isWritable(const mapinfo* record) {
    if (!isOpen(record)) return false;
    if (record->state & mapInfoReadOnly) {
        _QZwMapDBError = mapDbReadOnly;
        return false;
    }
    return true;
}

bool mapListWritable(const mapinfo* record) {
    if (!_QZ_dbm_db_rdonly(record->db->mapList)) return true;
    _QZwMapDBError = mapDbPermissionDenied;
    return false;
}

// Builds a new list by insertion in input order: by name (collation; equal
// names keep their order) or by time (snapshots only, newest first).
mapinfo* sortMapInfoList(mapinfo* list, bool byTime) {
    mapinfo* sorted = nullptr;
    while (list) {
        mapinfo* r = list;
        list = list->next;
        r->next = nullptr;
        if (byTime && !(r->state & kSnapshotFlag)) {
            freeMapInfo(r);
            continue;
        }
        mapinfo** at = &sorted;
        if (byTime)
            while (*at && (*at)->creationTime >= r->creationTime) at = &(*at)->next;
        else
            while (*at && strcoll((*at)->name ? (*at)->name : "", r->name ? r->name : "") <= 0) at = &(*at)->next;
        r->next = *at;
        *at = r;
    }
    return sorted;
}

mapinfo* selectStampedMapInfo(mapinfo* list, int stamp) {
    mapinfo* kept = nullptr;
    mapinfo** tail = &kept;
    while (list) {
        mapinfo* r = list;
        list = list->next;
        r->next = nullptr;
        if (r->mapdbTimeStamp == stamp) {
            *tail = r;
            tail = &r->next;
        } else {
            freeMapInfo(r);
        }
    }
    return kept;
}

void setMapInfoAccessLevels(mapinfo* list) {
    int code = _QZwMapDBError;
    for (; list; list = list->next) list->accessLevel = mapInfoAccessLevel(list);
    // A missing file counts as no access; the listing itself did not fail.
    _QZwMapDBError = code;
}

// Reads a whole file; an I/O error gives code 10, a record that will not
// decode its codec's code (the others are still read).
void* readAll(QZ_dbm_db* db, bool* ioError) {
    _QZ_dbm_db_clearerr(db);
    void* list = _QZ_dbm_db_getlist(db);
    if (_QZ_dbm_db_error(db)) {
        _QZwMapDBError = mapDbSystemError;
        *ioError = true;
    }
    return list;
}

void snapshotDirName(time_t t, char* out, size_t size) {
    struct tm parts;
    localtime_r(&t, &parts);
    strftime(out, size, "%d%m%Y.%H%M%S", &parts);
}

int removeMapInfoEntry(mapinfo* record) {
    MapDbHandle* h = record->db;
    bool snapshot = isSnapshotHandle(h);
    RecordLock lock(snapshot ? h->snapInfo : h->mapList);
    if (!lock.held()) return -1;
    mapinfo* existing = snapshot ? getMapInfo(h, true, h->snapshotDir) : getMapInfoByName(h->mapList, h->mapName);
    if (!existing) return 0;
    freeMapInfo(existing);
    return snapshot ? deleteMapInfo(h, true, h->snapshotDir) : deleteMapInfo(h, false, h->mapName);
}

int copyMapDbFiles(mapinfo* source, mapinfo* copy) {
    if (copy->state & mapInfoReadOnly) {
        _QZwMapDBError = mapDbReadOnly;
        return -1;
    }
    MapDbHandle* from = source->db;
    MapDbHandle* to = copy->db;
    if (_QZ_dbm_db_copy(from->symInfo, to->symInfo) < 0 || _QZ_dbm_db_copy(from->objInfo, to->objInfo) < 0 ||
        _QZ_dbm_db_copy(from->submapInfo, to->submapInfo) < 0) {
        _QZwMapDBError = mapDbUpdateFailed;
        return -1;
    }
    return 0;
}

mapinfo* duplicateMap(mapinfo* source, const char* mapName, const char* snapshotDir, const char* snapshotName,
                      const char* comments) {
    if (!isOpen(source) || !source->db->symInfo) {
        _QZwMapDBError = mapDbNotOpen;
        return nullptr;
    }
    mapinfo* copy = copyMapInfo(source);
    if (!copy) return nullptr;
    copy->state &= ~mapInfoReadOnly;
    copy->db = nullptr;
    copy = createMapDb(copy, mapName, snapshotDir, snapshotName, comments, source->mapdbTimeStamp);
    if (!copy) return nullptr;
    if (copyMapDbFiles(source, copy) == 0) return copy;
    // Nothing of a failed copy stays behind: neither its record nor its
    // directory (a new map's whole directory), removed while its lock is held.
    KeepError keep;
    removeMapInfoEntry(copy);
    removeMapDir(copy->db->mapName, snapshotDir);
    closeMapInfo(copy);
    freeMapInfo(copy);
    return nullptr;
}

// The files of a handle whose directory moved: the dbm layer reaches its
// files by path. The lock stays (it is held on the descriptor).
int reopenMapFiles(MapDbHandle* h) {
    QZ_dbm_db** files[] = {&h->snapInfo, &h->objInfo, &h->symInfo, &h->submapInfo};
    for (QZ_dbm_db** f : files) {
        _QZ_dbm_db_close(*f);
        *f = nullptr;
    }
    return openMapFiles(h, 0, 0);
}

}  // namespace

// ---- map records in the two lists --------------------------------------------

int storeMapInfo(mapinfo* record) {
    if (!isOpen(record)) return -1;
    MapDbHandle* h = record->db;
    if (record->state & kSnapshotFlag) {
        const char* key = record->snapshotDir ? record->snapshotDir : h->snapshotDir;
        return storeRecord(h->snapInfo, key, static_cast<int>(strlen(key)), record);
    }
    if (storeRecord(h->snapInfo, kCurrent, static_cast<int>(strlen(kCurrent)), record) < 0) return -1;
    const char* name = record->name ? record->name : h->mapName;
    return storeRecord(h->mapList, name, static_cast<int>(strlen(name)), record);
}

// ---- maps --------------------------------------------------------------------

mapinfo* createMap(const char* mapName, const char* comments) {
    mapinfo* record = createMapDb(nullptr, mapName, nullptr, nullptr, comments, currentStamp());
    if (record && !loadMapRecords(record)) {
        KeepError keep;
        deleteMap(record);
        closeMapInfo(record);
        freeMapInfo(record);
        return nullptr;
    }
    return record;
}

mapinfo* openMap(const char* mapName, int readOnly) {
    if (!checkName(mapName)) return nullptr;
    int stamp = currentStamp();
    mapinfo* record = openMapDb(mapName, nullptr, readOnly, stamp);
    if (!record && !readOnly) record = openMapDb(mapName, nullptr, 1, stamp);
    if (record && !loadMapRecords(record)) {
        KeepError keep;
        closeMapInfo(record);
        freeMapInfo(record);
        return nullptr;
    }
    return record;
}

mapinfo* openMapNoLoad(const char* mapName) {
    if (!checkName(mapName)) return nullptr;
    return openMapDb(mapName, nullptr, 0, currentStamp());
}

int loadMapRecords(mapinfo* record) {
    if (!record || !record->db || !record->db->symInfo || !record->db->objInfo || !record->db->submapInfo) {
        _QZwMapDBError = mapDbNotOpen;
        return 0;
    }
    bool ioError = false;
    syminfo* symbols = static_cast<syminfo*>(readAll(record->db->symInfo, &ioError));
    objinfo* objects = static_cast<objinfo*>(readAll(record->db->objInfo, &ioError));
    submapinfo* submaps = static_cast<submapinfo*>(readAll(record->db->submapInfo, &ioError));
    if (ioError) {
        freeSymInfoList(symbols);
        freeObjInfoList(objects);
        freeSubmapInfoList(submaps);
        return 0;
    }
    record->symbols = symbols;
    record->objects = objects;
    record->submaps = submaps;
    return 1;
}

mapinfo* lookupMapInfo(mapinfo* openMap, const char* mapName) {
    if (!checkName(mapName)) return nullptr;
    if (!mapName) mapName = defaultMapName();
    QZ_dbm_db* list = openMap && openMap->db ? openMap->db->mapList : nullptr;
    QZ_dbm_db* own = nullptr;
    if (!list && !(list = own = openMapListFile(1, 0))) return nullptr;
    bool damaged = false;
    mapinfo* record = static_cast<mapinfo*>(readRecord(list, mapName, &damaged));
    if (!record && !damaged) {
        _QZwMapDBError = mapDbSystemError;
        errno = ENOENT;
    }
    KeepError keep;
    _QZ_dbm_db_close(own);
    return record;
}

mapinfo* listMaps(mapinfo* openMap) {
    QZ_dbm_db* list = openMap && openMap->db ? openMap->db->mapList : nullptr;
    QZ_dbm_db* own = nullptr;
    if (!list && !(list = own = openMapListFile(1, 0))) return nullptr;
    bool ioError = false;
    mapinfo* all = static_cast<mapinfo*>(readAll(list, &ioError));
    {
        KeepError keep;
        _QZ_dbm_db_close(own);
    }
    all = sortMapInfoList(selectStampedMapInfo(all, currentStamp()), false);
    setMapInfoAccessLevels(all);
    return all;
}

int renameMap(mapinfo* record, const char* newName) {
    if (!isWritable(record) || !mapListWritable(record)) return -1;
    if (!newName || !checkName(newName)) {
        _QZwMapDBError = mapDbSystemError;
        errno = EINVAL;
        return -1;
    }
    MapDbHandle* h = record->db;
    if (isSnapshotHandle(h)) {
        _QZwMapDBError = mapDbReadOnly;
        return -1;
    }
    RecordLock lock(h->mapList);
    if (!lock.held()) return -1;
    bool damaged = false;
    mapinfo* existing = static_cast<mapinfo*>(readRecord(h->mapList, newName, &damaged));
    std::string oldName = h->mapName;
    std::string oldDir = mapDbPath(oldName.c_str(), "", nullptr);
    char* p = mapDbPath(newName, "", nullptr);
    std::string newDir = p ? p : "";
    struct stat st;
    if (existing || damaged || newDir.empty() || lstat(newDir.c_str(), &st) == 0) {
        freeMapInfo(existing);
        _QZwMapDBError = mapDbExists;
        return -1;
    }
    if (rename(oldDir.c_str(), newDir.c_str()) < 0) {
        _QZwMapDBError = mapDbSystemError;
        return -1;
    }
    // The new name's records go in first, so the map never drops out of the
    // global list; "current" is replaced in place.
    char* newCopy = strdup(newName);
    if (!newCopy || !replaceString(&record->name, newName)) mapDbNoMemory();
    free(h->mapName);
    h->mapName = newCopy;
    bool ok = reopenMapFiles(h) == 0 && storeMapInfo(record) == 0;
    if (ok && deleteRecord(h->mapList, oldName.c_str(), static_cast<int>(oldName.size())) < 0) {
        KeepError keep;
        deleteRecord(h->mapList, newName, static_cast<int>(strlen(newName)));
        ok = false;
    }
    if (!ok) {
        KeepError keep;
        if (!replaceString(&record->name, oldName.c_str())) mapDbNoMemory();
        free(h->mapName);
        if (!(h->mapName = strdup(oldName.c_str()))) mapDbNoMemory();
        if (rename(newDir.c_str(), oldDir.c_str()) == 0 && reopenMapFiles(h) == 0) storeMapInfo(record);
        return -1;
    }
    int rc = 0;
    mapinfo* snapshots = listSnapshots(record);
    for (mapinfo* s = snapshots; s; s = s->next) {
        if (!replaceString(&s->name, newName)) mapDbNoMemory();
        s->db = h;
        if (storeMapInfo(s) < 0) rc = -1;
        s->db = nullptr;
    }
    freeMapInfoList(snapshots);
    return rc;
}

mapinfo* copyMapDb(mapinfo* record, const char* newName, const char* comments) {
    if (!newName) {
        _QZwMapDBError = mapDbSystemError;
        errno = EINVAL;
        return nullptr;
    }
    return duplicateMap(record, newName, nullptr, nullptr, comments);
}

int deleteMap(mapinfo* record) {
    if (!isWritable(record) || !mapListWritable(record)) return -1;
    MapDbHandle* h = record->db;
    if (isSnapshotHandle(h)) {
        _QZwMapDBError = mapDbReadOnly;
        return -1;
    }
    std::string name = h->mapName;
    {
        RecordLock lock(h->mapList);
        if (!lock.held()) return -1;
        if (deleteMapInfo(h, false, name.c_str()) < 0) return -1;
    }
    // The directory goes while the map's lock is still held, so nobody opens
    // it for writing in between.
    int rc = removeMapDir(name.c_str(), nullptr);
    KeepError keep;
    closeMapInfo(record);
    return rc;
}

// ---- snapshots ---------------------------------------------------------------

mapinfo* createSnapshot(mapinfo* record, const char* snapshotName, const char* comments) {
    if (!isWritable(record)) return nullptr;
    char dir[32];
    snapshotDirName(time(nullptr), dir, sizeof dir);
    mapinfo* snapshot = duplicateMap(record, record->db->mapName, dir, snapshotName, comments);
    closeMapInfo(snapshot);
    return snapshot;
}

mapinfo* listSnapshots(mapinfo* record) {
    if (!isOpen(record)) return nullptr;
    bool ioError = false;
    mapinfo* all = static_cast<mapinfo*>(readAll(record->db->snapInfo, &ioError));
    all = sortMapInfoList(all, true);
    setMapInfoAccessLevels(all);
    return all;
}

mapinfo* getSnapshotInfo(mapinfo* record, const char* snapshotDir) {
    if (!record || !snapshotDir || !checkName(snapshotDir) || !checkName(record->name)) {
        if (!record || !snapshotDir) _QZwMapDBError = mapDbNoSuchMap;
        return nullptr;
    }
    QZ_dbm_db* snapInfo = record->db ? record->db->snapInfo : nullptr;
    QZ_dbm_db* own = nullptr;
    if (!snapInfo && !(snapInfo = own = openSnapInfoFile(record->name, 1, 0))) return nullptr;
    bool damaged = false;
    mapinfo* snapshot = static_cast<mapinfo*>(readRecord(snapInfo, snapshotDir, &damaged));
    if (!snapshot && !damaged) _QZwMapDBError = mapDbNoSuchMap;
    if (snapshot) snapshot->accessLevel = mapAccessLevel(record->name, snapshotDir);
    KeepError keep;
    _QZ_dbm_db_close(own);
    return snapshot;
}

mapinfo* openSnapshot(mapinfo* record, const char* snapshotDir) {
    if (!record || !snapshotDir || strcmp(snapshotDir, kCurrent) == 0) {
        _QZwMapDBError = mapDbSystemError;
        errno = EINVAL;
        return nullptr;
    }
    if (!checkName(record->name) || !checkName(snapshotDir)) return nullptr;
    mapinfo* snapshot = openMapDb(record->name, snapshotDir, 1, -1);
    if (snapshot && !loadMapRecords(snapshot)) {
        KeepError keep;
        closeMapInfo(snapshot);
        freeMapInfo(snapshot);
        return nullptr;
    }
    return snapshot;
}

int deleteSnapshot(mapinfo* record, const char* snapshotDir) {
    // Never the map's own state: only a snapshot directory goes.
    if (!record || !snapshotDir || strcmp(snapshotDir, kCurrent) == 0 || !checkName(snapshotDir)) {
        _QZwMapDBError = mapDbSystemError;
        errno = EINVAL;
        return -1;
    }
    if (!checkName(record->name)) return -1;
    if (record->state & mapInfoReadOnly) {
        _QZwMapDBError = mapDbReadOnly;
        return -1;
    }
    if (mapInfoAccessLevel(record) != mapAccessReadWrite) {
        _QZwMapDBError = mapDbCannotWrite;
        return -1;
    }
    QZ_dbm_db* snapInfo = record->db ? record->db->snapInfo : nullptr;
    QZ_dbm_db* own = nullptr;
    if (!snapInfo && !(snapInfo = own = openSnapInfoFile(record->name, 0, 0))) return -1;
    int rc = deleteRecord(snapInfo, snapshotDir, static_cast<int>(strlen(snapshotDir)));
    {
        KeepError keep;
        _QZ_dbm_db_close(own);
    }
    if (rc < 0) return -1;
    return removeMapDir(record->name, snapshotDir);
}

// ---- records of an open map --------------------------------------------------

namespace {

QZ_dbm_db* writableFile(mapinfo* map, QZ_dbm_db* MapDbHandle::*file) {
    if (!isOpen(map) || !(map->db->*file)) {
        _QZwMapDBError = mapDbNotOpen;
        return nullptr;
    }
    if (map->state & mapInfoReadOnly) {
        _QZwMapDBError = mapDbReadOnly;
        return nullptr;
    }
    return map->db->*file;
}

template <class R>
R* listFile(mapinfo* map, QZ_dbm_db* MapDbHandle::*file) {
    if (!isOpen(map) || !(map->db->*file)) {
        _QZwMapDBError = mapDbNotOpen;
        return nullptr;
    }
    bool ioError = false;
    return static_cast<R*>(readAll(map->db->*file, &ioError));
}

int storeById(mapinfo* map, QZ_dbm_db* MapDbHandle::*file, uint32_t id, void* record) {
    QZ_dbm_db* db = writableFile(map, file);
    if (!db) return -1;
    if (!record) {
        _QZwMapDBError = mapDbCorrupt;
        return -1;
    }
    IdKey key(id);
    return storeRecord(db, key.bytes, 4, record);
}

int deleteById(mapinfo* map, QZ_dbm_db* MapDbHandle::*file, uint32_t id) {
    QZ_dbm_db* db = writableFile(map, file);
    if (!db) return -1;
    IdKey key(id);
    return deleteRecord(db, key.bytes, 4);
}

}  // namespace

int storeObjInfo(mapinfo* map, objinfo* record) {
    return storeById(map, &MapDbHandle::objInfo, record ? record->objectId : 0, record);
}
int deleteObjInfo(mapinfo* map, QZwObjectId objectId) { return deleteById(map, &MapDbHandle::objInfo, objectId); }
objinfo* listObjInfo(mapinfo* map) { return listFile<objinfo>(map, &MapDbHandle::objInfo); }

int storeSubmapInfo(mapinfo* map, submapinfo* record) {
    return storeById(map, &MapDbHandle::submapInfo, record ? record->submapId : 0, record);
}
int deleteSubmapInfo(mapinfo* map, unsigned int submapId) {
    return deleteById(map, &MapDbHandle::submapInfo, submapId);
}
submapinfo* listSubmapInfo(mapinfo* map) { return listFile<submapinfo>(map, &MapDbHandle::submapInfo); }

int storeSymInfo(mapinfo* map, syminfo* record) {
    return storeById(map, &MapDbHandle::symInfo, record ? record->symbolId : 0, record);
}
int deleteSymInfo(mapinfo* map, unsigned int symbolId) { return deleteById(map, &MapDbHandle::symInfo, symbolId); }
syminfo* listSymInfo(mapinfo* map) { return listFile<syminfo>(map, &MapDbHandle::symInfo); }
