// Records of the map API that applications send to the map program to
// register applications, actions, menu items and tools, to create symbols and
// submaps and to set object statuses, and the per-item answer of such
// requests.
//
// Like every record of the library they are plain malloc layouts, field by
// field: every pointer is its own malloc block or null, whoever filled them,
// and the QZwFree... calls below release a record with everything it points
// to.
#pragma once

#include "qzwmapinfo.h"

typedef unsigned int QZwStatusType;

// Process flags of a command.
enum { QZwProcessInitial = 1, QZwProcessShared = 2, QZwProcessRestart = 4 };

// ---- registration --------------------------------------------------------------

struct QZwAppRegInfo {
    char* parent_name;
    char* reg_file;
    char* command;
    unsigned long process_flags;     // QZwProcess... bits
    char** description;              // texts ending with a null entry; may be null
    char** copyright;                // texts ending with a null entry; may be null
    char* version;
    char* help_directory;
    QZwFieldBindList* name_fields;
};

struct QZwActionRegInfo {
    char* selection_rule;            // the rule's text
    int min_selected;                // -1: not given
    int max_selected;                // -1: not given
    char* command;
    unsigned long process_flags;     // QZwProcess... bits
    QZwFieldBindList* name_fields;
    char* callback_args;
    char* help_file;
};

struct QZwMenuItemRegInfo {
    char* label;
    char* mnemonic;
    char* accelerator;
    int precedence;                  // 0 to 100; -1 not given (sorts as 50)
};

// Icon kinds of a tool.
enum { QZwToolIconColor = 0, QZwToolIconGif = 1, QZwToolIconBitmap = 2 };
// Selection mechanisms of a tool (bit set).
enum { QZwToolSingleClick = 1, QZwToolDoubleClick = 2, QZwToolDragDrop = 4 };

struct QZwToolPalRegInfo {
    int precedence;                  // 0 to 100; -1 not given (sorts as 50)
    char* label;                     // also the tool's id
    int iconType;                    // QZwToolIcon...
    char* iconColor;                 // null keeps the default
    char* iconFile;
    char* dragBitmap;
    char* labelColor;                // null keeps the default
    int selMechanism;                // QZwTool... bits
    char* actionId;
};

// ---- answers item by item ------------------------------------------------------------

struct QZwErrorInfo {
    int error;                       // 0 for success
    QZwSymbolId symbolId;            // the new symbol or submap id; 0 on failure
};

struct QZwErrorList {
    int result;                      // 0, or -1 when any entry failed
    int count;                       // the request's item count
    QZwErrorInfo* errors;            // entry i answers item i; null when count is 0
};

// ---- symbols, submaps and object statuses ------------------------------------------------

// How a symbol description names its submap, its object and a connection's
// ends.
enum { QZwSubmapById = 1, QZwSubmapByParent = 2 };
enum { QZwObjectById = 1, QZwObjectByName = 2 };
enum { QZwEndpointById = 1, QZwEndpointByIndex = 2 };

struct QZwSymbolCreateInfo {
    int submap_name_style;           // QZwSubmapBy...
    union {
        QZwSubmapId submap_id;       // by id
        QZwObjectId parent_id;       // the child submap of this object
    } submap_un;
    int object_name_style;           // QZwObjectBy...
    union {
        QZwObjectId object_id;
        QZwFieldBinding* object_name;  // a single string value of a name field
    } obj_un;
    char* label;                     // may be null
    QZwStatusType status;            // 1 to 9
    int status_source;               // 1 to 3
    char* symbol_type;               // "class:type"; may be null for connections
    int symbol_variety;              // 1 icon, 2 connection
    union {
        QZwSymbolPosition* position;     // icons; may be null
        struct {
            int endpoint1_name_style;    // QZwEndpointBy...
            union {
                QZwSymbolId symbol_id;
                int symbol_index;        // an earlier description of the same list
            } un_endpoint1;
            int endpoint2_name_style;
            union {
                QZwSymbolId symbol_id;
                int symbol_index;
            } un_endpoint2;
        } endpoints;                     // connections
    } sc_var_un;
    unsigned int flags;              // bits 1, 2 and 4 only
    char* object_comments;           // may be null
    int error;                       // not read by the map program
    QZwSymbolId symbol_id;           // not read by the map program
};

struct QZwSymbolCreateList {
    int count;
    QZwSymbolCreateInfo* symbols;    // null when count is 0
};

struct QZwSubmapCreateInfo {
    QZwObjectId parentObject;        // 0 for none
    int submapPolicy;                // 1 shared, 2 exclusive
    int submapType;
    char* submapName;
    int layout;                      // 0 none .. 7 tree
    unsigned int flags;
    int error;                       // not read by the map program
    QZwSubmapId submap_id;           // not read by the map program
};

struct QZwSubmapCreateList {
    int count;
    QZwSubmapCreateInfo* submaps;    // null when count is 0
};

struct QZwObjectStatus {
    QZwObjectId object_id;
    int status;
    int error;                       // not read by the map program
};

struct QZwObjectStatusList {
    int count;
    QZwObjectStatus* objects;        // null when count is 0
};

#ifdef __cplusplus
extern "C" {
#endif

// Each frees the record and everything it holds; null is ignored.
void QZwFreeAppRegInfo(QZwAppRegInfo* info);
void QZwFreeActionRegInfo(QZwActionRegInfo* info);
void QZwFreeMenuItemRegInfo(QZwMenuItemRegInfo* info);
void QZwFreeToolPalRegInfo(QZwToolPalRegInfo* info);
void QZwFreeErrorList(QZwErrorList* list);
void QZwFreeSymbolCreateList(QZwSymbolCreateList* list);
void QZwFreeSymbolCreateInfo(QZwSymbolCreateInfo* info);
void QZwFreeSubmapCreateList(QZwSubmapCreateList* list);
void QZwFreeObjectStatusList(QZwObjectStatusList* list);

#ifdef __cplusplus
}
#endif
