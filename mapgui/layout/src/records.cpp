// Making, copying and freeing the map database's records. Records come from
// new and go back through these routines; their strings and arrays are
// malloc'd, as the XDR routines that decode them allocate them.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <new>

#include "layout/MapDbRecords.h"
#include "mapdb_internal.h"

namespace {

// A heap copy of text, or null for null; out of memory ends the program.
char* copyOrNull(const char* text) {
    if (!text) return nullptr;
    char* c = strdup(text);
    if (!c) mapDbNoMemory();
    return c;
}

template <class T>
T* newRecord() {
    T* r = new (std::nothrow) T();
    if (!r) mapDbNoMemory();
    return r;
}

void freeAppNames(char** names, unsigned int count) {
    if (!names) return;
    for (unsigned int i = 0; i < count; ++i) free(names[i]);
    free(names);
}

// Collation of possibly null texts (null reads as empty).
int collate(const char* a, const char* b) { return strcoll(a ? a : "", b ? b : ""); }

syminfo* newSymInfo(int variety, unsigned int symbolId, const char* label, QZwObjectId objectId,
                    unsigned int submapId, unsigned int plane, unsigned int status, int statusSource,
                    const char* symbolType, int behavior, const ExecInfo* exec) {
    syminfo* r = newRecord<syminfo>();
    r->variety = variety;
    r->symbolId = symbolId;
    r->label = copyOrNull(label);
    r->objectId = objectId;
    r->submapId = submapId;
    r->plane = plane;
    r->status = status;
    r->statusSource = statusSource;
    r->symbolType = copyOrNull(symbolType);
    r->behavior = behavior;
    if (copyExecInfo(&r->exec, exec) != 0) {
        freeSymInfo(r);
        return nullptr;
    }
    return r;
}

}  // namespace

// ---- strings -----------------------------------------------------------------

char* dupStringOrEmpty(const char* text) {
    char* c = strdup(text ? text : "");
    if (!c) mapDbNoMemory();
    return c;
}

void freeString(char* text) { free(text); }

int replaceString(char** owned, const char* text) {
    if (!owned) return 0;
    char* c = nullptr;
    if (text && !(c = strdup(text))) return 0;
    free(*owned);
    *owned = c;
    return 1;
}

// ---- map records -------------------------------------------------------------

mapinfo* newMapInfo(const char* name, const char* snapshotDir, const char* snapshotName, const char* comments,
                    int mapdbTimeStamp) {
    mapinfo* r = newRecord<mapinfo>();
    r->name = copyOrNull(name);
    r->snapshotDir = copyOrNull(snapshotDir);
    r->snapshotName = copyOrNull(snapshotName);
    r->comments = copyOrNull(comments);
    r->creationTime = time(nullptr);
    r->lastClosedTime = 0;
    r->mapdbTimeStamp = mapdbTimeStamp;
    return r;
}

mapinfo* copyMapInfo(const mapinfo* record) {
    if (!record) return nullptr;
    mapinfo* r = newRecord<mapinfo>();
    *r = *record;
    r->next = nullptr;
    r->name = copyOrNull(record->name);
    r->snapshotDir = copyOrNull(record->snapshotDir);
    r->snapshotName = copyOrNull(record->snapshotName);
    r->comments = copyOrNull(record->comments);
    r->appList = nullptr;
    r->objects = nullptr;
    r->submaps = nullptr;
    r->symbols = nullptr;
    r->db = nullptr;
    r->creationTime = time(nullptr);
    if (record->appList && !(r->appList = copyMapAppInfoList(record->appList))) {
        freeMapInfo(r);
        return nullptr;
    }
    return r;
}

void freeMapInfo(mapinfo* record) {
    if (!record) return;
    free(record->name);
    free(record->snapshotDir);
    free(record->snapshotName);
    free(record->comments);
    freeMapAppInfoList(record->appList);
    delete record;
}

void freeMapInfoList(mapinfo* list) {
    while (list) {
        mapinfo* next = list->next;
        freeMapInfo(list);
        list = next;
    }
}

MapAppInfo* addMapAppInfo(mapinfo* record, const char* appName, QZwObjectId appObjectId) {
    MapAppInfo* e = newRecord<MapAppInfo>();
    e->appName = copyOrNull(appName);
    e->appObjectId = appObjectId;
    if (record) {
        e->next = record->appList;
        record->appList = e;
    }
    return e;
}

int removeMapAppInfo(mapinfo* record, QZwObjectId appObjectId) {
    if (!record) return 0;
    for (MapAppInfo** at = &record->appList; *at; at = &(*at)->next) {
        if ((*at)->appObjectId == appObjectId) {
            MapAppInfo* gone = *at;
            *at = gone->next;
            freeMapAppInfo(gone);
            return 1;
        }
    }
    return 0;
}

MapAppInfo* copyMapAppInfo(const MapAppInfo* entry) {
    if (!entry) return nullptr;
    MapAppInfo* e = newRecord<MapAppInfo>();
    e->appName = copyOrNull(entry->appName);
    e->appObjectId = entry->appObjectId;
    return e;
}

MapAppInfo* copyMapAppInfoList(const MapAppInfo* list) {
    MapAppInfo* head = nullptr;
    MapAppInfo** tail = &head;
    for (; list; list = list->next) {
        MapAppInfo* e = copyMapAppInfo(list);
        if (!e) {
            freeMapAppInfoList(head);
            return nullptr;
        }
        *tail = e;
        tail = &e->next;
    }
    return head;
}

void freeMapAppInfo(MapAppInfo* entry) {
    if (!entry) return;
    free(entry->appName);
    delete entry;
}

void freeMapAppInfoList(MapAppInfo* list) {
    while (list) {
        MapAppInfo* next = list->next;
        freeMapAppInfo(list);
        list = next;
    }
}

// ---- object records ----------------------------------------------------------

objinfo* newObjInfo(QZwObjectId objectId, const char* comments) {
    objinfo* r = newRecord<objinfo>();
    r->objectId = objectId;
    r->comments = copyOrNull(comments);
    r->status = 1;
    r->compoundStatus = 1;
    return r;
}

void freeObjInfo(objinfo* record) {
    if (!record) return;
    free(record->comments);
    delete record;
}

void freeObjInfoList(objinfo* list) {
    while (list) {
        objinfo* next = list->next;
        freeObjInfo(list);
        list = next;
    }
}

// ---- submap records ----------------------------------------------------------

submapinfo* newSubmapInfo(unsigned int submapId, const char* name, const char* creatingApp,
                          QZwObjectId parentObjectId, unsigned int parentSubmapId, int policy, int type,
                          int layoutStyle) {
    submapinfo* r = newRecord<submapinfo>();
    r->submapId = submapId;
    r->name = copyOrNull(name);
    r->creatingApp = copyOrNull(creatingApp);
    r->parentObjectId = parentObjectId;
    r->parentSubmapId = parentSubmapId;
    r->policy = policy;
    r->type = type;
    r->layoutStyle = layoutStyle;
    r->windowWidth = r->windowHeight = r->windowX = r->windowY = -1;
    return r;
}

void freeSubmapInfo(submapinfo* record) {
    if (!record) return;
    free(record->name);
    free(record->comments);
    free(record->backgroundFile);
    free(record->creatingApp);
    delete record;
}

void freeSubmapInfoList(submapinfo* list) {
    while (list) {
        submapinfo* next = list->next;
        freeSubmapInfo(list);
        list = next;
    }
}

// ---- symbol records ----------------------------------------------------------

syminfo* newIconSymInfo(unsigned int symbolId, const char* label, QZwObjectId objectId, unsigned int submapId,
                        unsigned int plane, unsigned int status, int statusSource, const char* symbolType,
                        int behavior, const ExecInfo* exec, int x, int y, int placementType) {
    syminfo* r = newSymInfo(1, symbolId, label, objectId, submapId, plane, status, statusSource, symbolType,
                            behavior, exec);
    if (r) {
        r->x = x;
        r->y = y;
        r->placementType = placementType;
    }
    return r;
}

syminfo* newConnSymInfo(unsigned int symbolId, const char* label, QZwObjectId objectId, unsigned int submapId,
                        unsigned int plane, unsigned int status, int statusSource, const char* symbolType,
                        int behavior, const ExecInfo* exec, unsigned int end1Id, unsigned int end2Id) {
    syminfo* r = newSymInfo(2, symbolId, label, objectId, submapId, plane, status, statusSource, symbolType,
                            behavior, exec);
    if (r) {
        r->end1Id = end1Id;
        r->end2Id = end2Id;
    }
    return r;
}

void freeSymInfo(syminfo* record) {
    if (!record) return;
    free(record->label);
    free(record->symbolType);
    freeAppNames(record->appNames, record->numAppNames);
    freeExecInfo(&record->exec);
    delete record;
}

void freeSymInfoList(syminfo* list) {
    while (list) {
        syminfo* next = list->next;
        freeSymInfo(list);
        list = next;
    }
}

// ---- executable symbols ------------------------------------------------------

int copyExecInfo(ExecInfo* target, const ExecInfo* source) {
    if (!target) return -1;
    *target = ExecInfo();
    if (!source) return 0;
    target->targetPolicy = source->targetPolicy;
    bool ok = true;
    if (source->application && !(target->application = strdup(source->application))) ok = false;
    if (ok && source->action && !(target->action = strdup(source->action))) ok = false;
    if (ok && source->numTargets > 0) {
        if (!source->targets) {
            ok = false;
        } else {
            target->targets = static_cast<QZwObjectId*>(malloc(source->numTargets * sizeof(QZwObjectId)));
            if (!target->targets) {
                ok = false;
            } else {
                memcpy(target->targets, source->targets, source->numTargets * sizeof(QZwObjectId));
                target->numTargets = source->numTargets;
            }
        }
    }
    if (!ok) {
        freeExecInfo(target);
        return -1;
    }
    return 0;
}

void freeExecInfo(ExecInfo* exec) {
    if (!exec) return;
    free(exec->application);
    free(exec->action);
    free(exec->targets);
    exec->application = nullptr;
    exec->action = nullptr;
    exec->targets = nullptr;
    exec->numTargets = 0;
}

int compareExecInfo(const ExecInfo* a, const ExecInfo* b) {
    if (!a || !b) return a == b ? 0 : -1;
    if (collate(a->application, b->application) != 0 || collate(a->action, b->action) != 0) return -1;
    if (a->targetPolicy != b->targetPolicy || a->numTargets != b->numTargets) return -1;
    if (a->numTargets > 0 && (!a->targets || !b->targets)) return -1;
    for (unsigned int i = 0; i < a->numTargets; ++i)
        if (a->targets[i] != b->targets[i]) return -1;
    return 0;
}
