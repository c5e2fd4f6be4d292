// The map database's records (map, object, submap, symbol), their XDR codecs
// and the routines that make, copy and free them. Every record starts with a
// next pointer so that lists of records are linked through it; strings are
// owned by their record. A state word's upper 16 bits are stored flags, its
// lower 16 bits run-time marks cleared whenever a record is decoded.
#pragma once

#include <rpc/xdr.h>
#include <time.h>

#include "qzwrecords.h"

struct MapDbHandle;

// Versions written; older ones down to the first are still read.
enum {
    mapInfoVersion = 3,
    mapInfoOldestVersion = 2,
    mapAppInfoVersion = 1,
    objInfoVersion = 2,
    objInfoOldestVersion = 1,
    submapInfoVersion = 2,
    submapInfoOldestVersion = 1,
    symInfoVersion = 3,
    symInfoOldestVersion = 1,
};
enum { recordStringMax = 256, appNameListMax = 100, targetListMax = 1024 };
// Compound status schemes of a map.
enum { compoundDefault = 1, compoundMostCritical = 2, compoundThresholds = 3 };
// The run-time mark of a map record opened read-only.
enum : unsigned int { mapInfoReadOnly = 0x2 };

// One entry of a map's application list.
struct MapAppInfo {
    MapAppInfo* next = nullptr;
    char* appName = nullptr;
    QZwObjectId appObjectId = 0;
};

// What an executable symbol runs.
struct ExecInfo {
    char* application = nullptr;
    char* action = nullptr;
    int targetPolicy = 0;
    unsigned int numTargets = 0;
    QZwObjectId* targets = nullptr;
};

struct objinfo;
struct submapinfo;
struct syminfo;

// A map or snapshot.
struct mapinfo {
    mapinfo* next = nullptr;
    char* name = nullptr;
    char* snapshotDir = nullptr;  // "current" for the map itself
    unsigned int state = 0;       // 0x10000 Snapshot, 0x20000 LayoutOn, 0x40000 ShowUserPlane
    char* snapshotName = nullptr;
    char* comments = nullptr;
    time_t creationTime = 0;
    time_t lastClosedTime = 0;  // 0: never closed
    unsigned int rootSubmapId = 0;
    unsigned int homeSubmapId = 0;
    int compoundScheme = 0;
    int marginalThreshold = 0;
    int criticalThreshold = 0;
    unsigned int lastSymbolId = 0;
    unsigned int lastSubmapId = 0;
    MapAppInfo* appList = nullptr;
    int mapdbTimeStamp = 0;
    int reserved = 0;
    // In memory only.
    objinfo* objects = nullptr;
    submapinfo* submaps = nullptr;
    syminfo* symbols = nullptr;
    MapDbHandle* db = nullptr;
    int accessLevel = 0;  // 3, 2 or 1
};

struct objinfo {
    objinfo* next = nullptr;
    QZwObjectId objectId = 0;
    unsigned int state = 0;
    char* comments = nullptr;
    unsigned int status = 0;
    unsigned int compoundStatus = 0;
    int reserved1 = 0;
    int reserved2 = 0;
};

struct submapinfo {
    submapinfo* next = nullptr;
    unsigned int submapId = 0;
    // 0x10000 LayoutOn, 0x20000 ShowUserPlane, 0x40000 ScalingOn, 0x80000
    // Hidden, 0x100000 NewConns.
    unsigned int state = 0;
    char* name = nullptr;
    char* comments = nullptr;
    char* backgroundFile = nullptr;
    char* creatingApp = nullptr;
    QZwObjectId parentObjectId = 0;
    unsigned int parentSubmapId = 0;
    int policy = 0;
    int type = 0;
    int layoutStyle = 0;
    int width = 0;
    int height = 0;
    float zoomFactor = 0;
    int baseZoomWidth = 0;
    int baseZoomHeight = 0;
    int zoomX = 0;  // in memory only
    int zoomY = 0;  // in memory only
    int windowWidth = -1;
    int windowHeight = -1;
    int windowX = -1;
    int windowY = -1;
    int busUpperX = 0;
    int busUpperY = 0;
    int busRowWidth = 0;
    int busRowHeight = 0;
    int busNumRows = 0;
    int busLastX = 0;  // row and bus submaps keep their sort order here
    int circleRadius = 0;
    int circleCenterX = 0;
    int circleCenterY = 0;
    int reserved1 = 0;
    int reserved2 = 0;
};

struct syminfo {
    syminfo* next = nullptr;
    unsigned int symbolId = 0;
    // 0x10000 Placed, 0x20000 Hidden, 0x40000 NoLabelDisplay, 0x80000
    // Executable, 0x1000000 StarCenter, 0x2000000 MetaConn, 0x4000000
    // End1Shadow, 0x8000000 End2Shadow.
    unsigned int state = 0;
    char* label = nullptr;
    QZwObjectId objectId = 0;
    unsigned int submapId = 0;
    int variety = 0;  // 1 icon, 2 connection
    char* symbolType = nullptr;
    unsigned int plane = 0;
    unsigned int status = 0;
    int statusSource = 0;
    int placementType = 0;
    int x = 0;
    int y = 0;
    unsigned int predecessorId = 0;
    unsigned int end1Id = 0;
    unsigned int end2Id = 0;
    unsigned int numAppNames = 0;
    char** appNames = nullptr;
    int behavior = 0;
    ExecInfo exec;
    int reserved1 = 0;
    int reserved2 = 0;
};

// Record codecs: encode reads the record, decode allocates a zeroed one for a
// null pointer, free releases the contents and the record.
bool_t xdr_mapinfo(XDR* xdrs, mapinfo** record);
bool_t xdr_objinfo(XDR* xdrs, objinfo** record);
bool_t xdr_submapinfo(XDR* xdrs, submapinfo** record);
bool_t xdr_syminfo(XDR* xdrs, syminfo** record);
bool_t xdr_mapapplist(XDR* xdrs, MapAppInfo** list);
bool_t xdr_mapappinfo(XDR* xdrs, MapAppInfo** entry);
bool_t xdr_execinfo(XDR* xdrs, ExecInfo* exec);
bool_t xdr_compoundstatus(XDR* xdrs, int* scheme, int* marginal, int* critical);
// Decoding clears the lower 16 bits.
bool_t xdr_recstate(XDR* xdrs, unsigned int* state);
bool_t xdr_rectime(XDR* xdrs, time_t* t);
bool_t xdr_recid(XDR* xdrs, unsigned int* id);
bool_t xdr_recstatus(XDR* xdrs, unsigned int* status);
bool_t xdr_recname(XDR* xdrs, char** name);
bool_t xdr_appnamelist(XDR* xdrs, char*** names, unsigned int* count);
bool_t xdr_targetlist(XDR* xdrs, QZwObjectId** targets, unsigned int* count);
bool_t xdr_objidbytes(XDR* xdrs, QZwObjectId* id);
bool_t xdr_QZwAppId(XDR* xdrs, char** appName);
// The id's bytes as they lie in memory.
bool_t xdr_QZwObjectId(XDR* xdrs, QZwObjectId* id);

// Callbacks of the dbm layer.
void* decodeMapInfo(char* data, int length);
void* decodeSubmapInfo(char* data, int length);
void* decodeMapSymbol(char* data, int length);
void* decodeMapObject(char* data, int length);
int encodeMapInfo(void* record, char** data, int* length);
int encodeSubmapInfo(void* record, char** data, int* length);
int encodeMapSymbol(void* record, char** data, int* length);
int encodeMapObject(void* record, char** data, int* length);

mapinfo* newMapInfo(const char* name, const char* snapshotDir, const char* snapshotName, const char* comments,
                    int mapdbTimeStamp);
mapinfo* copyMapInfo(const mapinfo* record);
void freeMapInfo(mapinfo* record);
void freeMapInfoList(mapinfo* list);
MapAppInfo* addMapAppInfo(mapinfo* record, const char* appName, QZwObjectId appObjectId);
// 1 when an entry was found and freed.
int removeMapAppInfo(mapinfo* record, QZwObjectId appObjectId);
MapAppInfo* copyMapAppInfo(const MapAppInfo* entry);
MapAppInfo* copyMapAppInfoList(const MapAppInfo* list);
void freeMapAppInfo(MapAppInfo* entry);
void freeMapAppInfoList(MapAppInfo* list);

objinfo* newObjInfo(QZwObjectId objectId, const char* comments);
void freeObjInfo(objinfo* record);
void freeObjInfoList(objinfo* list);

submapinfo* newSubmapInfo(unsigned int submapId, const char* name, const char* creatingApp,
                          QZwObjectId parentObjectId, unsigned int parentSubmapId, int policy, int type,
                          int layoutStyle);
void freeSubmapInfo(submapinfo* record);
void freeSubmapInfoList(submapinfo* list);

syminfo* newIconSymInfo(unsigned int symbolId, const char* label, QZwObjectId objectId, unsigned int submapId,
                        unsigned int plane, unsigned int status, int statusSource, const char* symbolType,
                        int behavior, const ExecInfo* exec, int x, int y, int placementType);
syminfo* newConnSymInfo(unsigned int symbolId, const char* label, QZwObjectId objectId, unsigned int submapId,
                        unsigned int plane, unsigned int status, int statusSource, const char* symbolType,
                        int behavior, const ExecInfo* exec, unsigned int end1Id, unsigned int end2Id);
void freeSymInfo(syminfo* record);
void freeSymInfoList(syminfo* list);

// 0, or -1 when the copy failed (the target's contents freed).
int copyExecInfo(ExecInfo* target, const ExecInfo* source);
void freeExecInfo(ExecInfo* exec);
// 0 when equal, -1 otherwise.
int compareExecInfo(const ExecInfo* a, const ExecInfo* b);

// A heap copy; the empty text for null.
char* dupStringOrEmpty(const char* text);
void freeString(char* text);
// 1, or 0 when the copy could not be made (the old string kept).
int replaceString(char** owned, const char* text);
