// Records of the map API that describe maps, submaps and symbols to
// applications, the lists requests and events carry, and their free calls.
//
// Like the object records (qzwmaprecords.h) they are plain malloc layouts:
// every pointer in them is its own malloc block or null, whoever filled them,
// and the QZwFree... calls below release a record with everything it points to.
#pragma once

#include <stdio.h>

#include "qzwmaprecords.h"

typedef unsigned int QZwSubmapId;
typedef unsigned int QZwSymbolId;

// An open map.
struct QZwMapInfo {
    char* map_name;
    int permissions;                 // 1 read-only, 2 read-write
    long creation_time;              // also tells two maps of one name apart
    long last_closed_time;
    QZwSubmapId root_submap_id;
};

struct QZwSubmapInfo {
    QZwSubmapId submap_id;
    char* submap_name;
    int submap_policy;               // 1 shared, 2 exclusive, 3 meta-connection
    char* app_name;                  // the application that created it; may be null
    int submap_type;
    QZwObjectId parent_object_id;    // 0 for none
    int layout_style;                // 0 none .. 7 tree
    int layout_on;                   // 1 or 0
    char* bg_graphics;               // background picture file; may be null
};

struct QZwSubmapList {
    int count;
    QZwSubmapInfo* submaps;          // null when count is 0
};

// Where an icon stands: placement 0 none, 1 coordinates, 2 after pred_symbol,
// 3 star centre.
struct QZwSymbolPosition {
    int placement;
    union {
        struct {
            int x;
            int y;
            int width;
            int height;
        } coords;
        QZwSymbolId pred_symbol;
    } un;
};

struct QZwConnInfo {
    QZwSymbolId endpoint1_id;
    QZwSymbolId endpoint2_id;
    int is_meta_conn;                // 1 or 0
};

// Names of the applications that placed a symbol.
struct QZwAppList {
    int count;
    char** names;
};

struct QZwSymbolInfo {
    QZwSymbolId symbol_id;
    QZwSubmapId submap_id;
    QZwObjectInfo object;            // held in the record, its field_values a block of its own
    char* symbol_label;              // may be null
    int symbol_status;
    int status_source;               // 1 object, 2 compound, 3 symbol
    unsigned int plane;
    int hidden;                      // 1 or 0
    char* symbol_type;               // "class:type"
    int symbol_variety;              // 1 icon, 2 connection
    union {
        QZwSymbolPosition position;  // icons
        QZwConnInfo conninfo;        // connections
    } var_un;
    int behavior;                    // 1 explode, 2 execute
    QZwAppList apps;
};

struct QZwSymbolList {
    int count;
    QZwSymbolInfo* symbols;          // null when count is 0
};

struct QZwSymbolIdList {
    int count;
    QZwSymbolId* symbol_ids;
};

struct QZwSymbolStatus {
    QZwSymbolId symbol_id;
    int status;
    int error;
};

struct QZwSymbolStatusList {
    int count;
    QZwSymbolStatus* symbols;
};

// Full symbol type names, "class:type" each.
struct QZwSymbolTypeList {
    int count;
    char** symbol_types;
};

// One symbol an application is asked about before it is deleted.
struct QZwSymbolVerify {
    QZwSymbolId symbol_id;
    QZwSubmapId submap_id;
    QZwObjectId object_id;
    int verified;
};

struct QZwSymbolVerifyList {
    int count;
    QZwSymbolVerify* symbols;
};

#ifdef __cplusplus
extern "C" {
#endif

// Each frees the record and everything it holds; null is ignored. The
// ...Contents forms release what an entry holds but not the entry itself, for
// entries that live in an array or in another record.
void QZwFreeMapInfo(QZwMapInfo* info);
void QZwFreeSubmapInfoContents(QZwSubmapInfo* info);
void QZwFreeSubmapInfo(QZwSubmapInfo* info);
void QZwFreeSubmapList(QZwSubmapList* list);
void QZwFreeSymbolInfoContents(QZwSymbolInfo* info);
void QZwFreeSymbolInfo(QZwSymbolInfo* info);
void QZwFreeSymbolList(QZwSymbolList* list);
void QZwFreeSymbolIdList(QZwSymbolIdList* list);
void QZwFreeSymbolStatusList(QZwSymbolStatusList* list);
void QZwFreeSymbolTypeList(QZwSymbolTypeList* list);
void QZwFreeSymbolVerifyList(QZwSymbolVerifyList* list);

// A field's description for print lines, one line on stdout: its name alone,
// or with `verbose` its id, name, type and flags. The ...To form writes to
// `out`.
void QZwPrintFieldInfo(const QZwFieldInfo* info, int verbose);
void QZwPrintFieldInfoTo(FILE* out, const QZwFieldInfo* info, int verbose);

#ifdef __cplusplus
}
#endif
