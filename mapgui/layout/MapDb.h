// The map database: a directory per map under the root, ndbm files of map,
// snapshot, submap, object and symbol records, a write lock per map or
// snapshot, and the map and snapshot operations over them. Failing
// operations leave a code in `_QZwMapDBError`.
#pragma once

#include <sys/types.h>

#include "layout/MapDbRecords.h"
#include "qzdbm.h"

// The open database of one map or snapshot.
struct MapDbHandle {
    QZ_dbm_db* mapList = nullptr;  // the global map list
    QZ_dbm_db* snapInfo = nullptr;
    QZ_dbm_db* submapInfo = nullptr;
    QZ_dbm_db* symInfo = nullptr;
    QZ_dbm_db* objInfo = nullptr;
    char* mapName = nullptr;
    char* snapshotDir = nullptr;  // "current" for the map itself
    int lockFd = -1;              // -1: no lock held
};

// Codes of _QZwMapDBError.
enum {
    mapDbOk = 0,
    mapDbExists = 1,
    mapDbCannotCreate = 2,
    mapDbNoSuchMap = 3,
    mapDbCannotRead = 4,
    mapDbCannotWrite = 5,
    mapDbLocked = 6,
    mapDbReadOnly = 7,
    mapDbUpdateFailed = 8,
    mapDbOutOfMemory = 9,
    mapDbSystemError = 10,
    mapDbVersionMismatch = 11,
    mapDbNotOpen = 12,
    mapDbCorrupt = 13,
    mapDbPermissionDenied = 14,
};
// Access levels kept in map records.
enum { mapAccessNone = 1, mapAccessReadOnly = 2, mapAccessReadWrite = 3 };

// Set by every failing operation, reset by none.
extern int _QZwMapDBError;

// Directories, files and locks.
// Root, map, snapshot directory and file, in a static buffer the next call
// overwrites; null names stand for "default" and "current".
char* mapDbPath(const char* mapName, const char* snapshotDir, const char* file);
// A copy in a second static buffer.
char* saveMapDbPath(const char* path);
int makeMapDbDirs(const char* mapName, const char* snapshotDir);
// A null snapshot directory removes the whole map directory.
int removeMapDir(const char* mapName, const char* snapshotDir);
QZ_dbm_db* openMapListFile(int readOnly, int create);
QZ_dbm_db* openSnapInfoFile(const char* mapName, int readOnly, int create);
MapDbHandle* openMapDbHandle(const char* mapName, const char* snapshotDir, int readOnly, int create);
int openMapFiles(MapDbHandle* handle, int readOnly, int create);
void closeMapDbHandle(MapDbHandle* handle);
int lockMap(const char* mapName, const char* snapshotDir);
// The holder of a conflicting lock, 0 if none, -1 on failure.
pid_t mapLockHolder(const char* mapName, const char* snapshotDir);
pid_t mapListLockHolder();
int fileAccessLevel(const char* path);
int mapAccessLevel(const char* mapName, const char* snapshotDir);
int mapInfoAccessLevel(const mapinfo* record);
// The text of the current error code.
const char* mapDbErrorText();
// Code 9, then the program's out-of-memory exit.
void mapDbNoMemory();
const char* defaultMapName();
const char* currentDirName();

// Maps.
mapinfo* createMap(const char* mapName, const char* comments);
// A read-write open that fails is retried read-only.
mapinfo* openMap(const char* mapName, int readOnly);
mapinfo* openMapNoLoad(const char* mapName);
mapinfo* lookupMapInfo(mapinfo* openMap, const char* mapName);
mapinfo* listMaps(mapinfo* openMap);
int renameMap(mapinfo* record, const char* newName);
mapinfo* copyMapDb(mapinfo* record, const char* newName, const char* comments);
int deleteMap(mapinfo* record);
// 1, or 0 with code 12 when the map is not open.
int loadMapRecords(mapinfo* record);
int storeMapInfo(mapinfo* record);
void closeMapInfo(mapinfo* record);

// Snapshots.
mapinfo* createSnapshot(mapinfo* record, const char* snapshotName, const char* comments);
mapinfo* listSnapshots(mapinfo* record);
mapinfo* getSnapshotInfo(mapinfo* record, const char* snapshotDir);
mapinfo* openSnapshot(mapinfo* record, const char* snapshotDir);
int deleteSnapshot(mapinfo* record, const char* snapshotDir);

// Records of an open map: 0, or -1 with code 8; lists or null.
int storeObjInfo(mapinfo* map, objinfo* record);
int deleteObjInfo(mapinfo* map, QZwObjectId objectId);
objinfo* listObjInfo(mapinfo* map);
int storeSubmapInfo(mapinfo* map, submapinfo* record);
int deleteSubmapInfo(mapinfo* map, unsigned int submapId);
submapinfo* listSubmapInfo(mapinfo* map);
int storeSymInfo(mapinfo* map, syminfo* record);
int deleteSymInfo(mapinfo* map, unsigned int symbolId);
syminfo* listSymInfo(mapinfo* map);
