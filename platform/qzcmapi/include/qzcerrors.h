// The caller's records of a CMIS error reply and of the request's scope,
// filter and synchronisation. The caller owns them; the library only reads
// them while a sending primitive runs, and a receiving primitive builds
// them inside the caller's decode buffer. Plain C layouts, as in
// qzcrecords.h; m is a mask of the optional pointers that are set.
#ifndef QZCERRORS_H
#define QZCERRORS_H

#include "qzcrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- scope, filter, synchronisation -----------------------------------------------

enum { QZC_SCOPE_NAMED = 1, QZC_SCOPE_INDIVIDUAL = 2, QZC_SCOPE_BASE_TO_NTH = 3 };

typedef struct {
    int32_t t;
    int32_t scope;  // named: 0 base, 1 first level, 2 whole subtree; else the level
} QZcScope;

enum { QZC_SUBSTRINGS_MAX = 8, QZC_FILTER_ANDOR_MAX = 16 };

typedef struct {
    int32_t n;
    struct {
        int32_t t;  // 0 initial, 1 any, 2 final
        QZcAttributeId* type;
        QZcAttributeValue* string;
    } v[QZC_SUBSTRINGS_MAX];
} QZcSubstrings;

enum {
    QZC_FI_EQUALITY = 0,
    QZC_FI_SUBSTRINGS = 1,
    QZC_FI_GREATER_OR_EQUAL = 2,
    QZC_FI_LESS_OR_EQUAL = 3,
    QZC_FI_PRESENT = 4,
    QZC_FI_SUBSET_OF = 5,
    QZC_FI_SUPERSET_OF = 6,
    QZC_FI_NON_NULL_INTERSECTION = 7
};

typedef struct {
    int32_t t;
    union {
        QZcAttribute* attribute;
        QZcSubstrings* substrings;
        QZcAttributeId* present;
    } u;
} QZcFilterItem;

enum { QZC_FILTER_ITEM = 8, QZC_FILTER_AND = 9, QZC_FILTER_OR = 10, QZC_FILTER_NOT = 11 };

typedef struct QZcFilter {
    int32_t t;
    union {
        QZcFilterItem item;
        struct {
            int32_t n;
            struct QZcFilter* v[QZC_FILTER_ANDOR_MAX];
        } andor;
        struct QZcFilter* Not;
    } u;
} QZcFilter;

// ---- error members -----------------------------------------------------------------

typedef struct {
    int errorStatus;  // 2 access denied, 5 no such attribute
    QZcAttributeId* attributeId;
} QZcAttributeIdError;

typedef struct {
    int32_t t;  // 0 attribute id error, 1 attribute
    union {
        QZcAttributeIdError* attributeIdError;
        QZcAttribute* attribute;
    } u;
} QZcGetInfoStatus;

typedef struct {
    int32_t m;  // 0x01 moc, 0x02 moi, 0x04 currentTime
    QZcObjectClass* moc;
    QZcObjectInstance* moi;
    QZcGenTime* currentTime;
    int32_t n;
    QZcGetInfoStatus* v[QZC_ATTR_LIST_MAX];
} QZcGetListError;

typedef struct {
    int32_t m;  // 0x04 modifyOperator present
    int errorStatus;  // 2, 5, 6, 24 invalid operation, 25 invalid operator
    int16_t modifyOperator;  // 0 to 3
    QZcAttributeInfo* attributeInfo;
} QZcAttributeError;

typedef struct {
    int32_t t;  // 0 attribute error, 1 attribute
    union {
        QZcAttributeError* attributeError;
        QZcAttribute* attribute;
    } u;
} QZcSetInfoStatus;

typedef struct {
    int32_t m;
    QZcObjectClass* moc;
    QZcObjectInstance* moi;
    QZcGenTime* currentTime;
    int32_t n;
    QZcSetInfoStatus* v[QZC_ATTR_LIST_MAX];
} QZcSetListError;

typedef struct {
    QZcObjectClass* moc;
    QZcActionType* actionType;
} QZcNoSuchAction;

typedef struct {
    QZcObjectClass* moc;
    QZcEventType* eventType;
} QZcNoSuchEventType;

typedef struct {
    int32_t m;  // 0x01 moc
    QZcObjectClass* moc;
    QZcActionType* actionType;
} QZcNoSuchArgumentAction;

typedef struct {
    int32_t m;  // 0x01 moc
    QZcObjectClass* moc;
    QZcEventType* eventType;
} QZcNoSuchArgumentEvent;

typedef struct {
    int32_t m;  // 0x02 actionInfoArg
    QZcActionType* actionType;
    QZcAnyType* actionInfoArg;
} QZcActionInfo;

typedef struct {
    int32_t m;  // 0x02 eventInfo
    QZcEventType* eventType;
    QZcAnyType* eventInfo;
} QZcEventValue;

typedef struct {
    int32_t m;  // 0x02 moi
    QZcObjectClass* moc;
    QZcObjectInstance* moi;
    QZcObjectId errorId;
    QZcAnyType* errorInfo;
} QZcProcessingFailure;

typedef struct {
    int32_t m;  // 0x01 scope, 0x02 filter, 0x04 sync
    QZcScope scope;
    QZcFilter* filter;
    int32_t sync;
} QZcComplexityLimitation;

typedef struct {
    int16_t errorStatus;  // 2, 9 no such action, 14 no such argument, 15 invalid argument value
    int32_t t;            // 0 no such argument, 1 invalid argument value, 2 action type
    union {
        QZcActionType* actionType;
        QZcNoSuchArgumentAction* noSuchArgumentAction;
        QZcActionInfo* invalidArgumentValueAction;
    } u;
} QZcActionErrorInfo;

typedef struct {
    int32_t m;
    QZcObjectClass* moc;
    QZcObjectInstance* moi;
    QZcGenTime* currentTime;
    QZcActionErrorInfo* actionErrorInfo;
} QZcActionError;

typedef struct {
    int32_t m;
    QZcObjectClass* moc;
    QZcObjectInstance* moi;
    QZcGenTime* currentTime;
    int16_t info;  // 2 access denied
} QZcDeleteError;

// ---- the error -------------------------------------------------------------------

typedef struct {
    int32_t t;  // the CMIS error code (0 .. 25, 100 .. 109, 141, 151)
    union {
        QZcObjectClass* noSuchObjectClass;
        QZcObjectInstance* noSuchObjectInstance;
        int32_t* syncNotSupported;
        QZcFilter* invalidFilter;
        QZcAttributeId* noSuchAttribute;
        QZcAttribute* invalidAttributeValue;
        QZcGetListError* getListError;
        QZcSetListError* setListError;
        QZcNoSuchAction* noSuchAction;
        QZcProcessingFailure* processingFailure;
        QZcObjectInstance* duplicateMOI;
        QZcObjectInstance* noSuchRefObj;
        QZcNoSuchEventType* noSuchEventType;
        QZcNoSuchArgumentAction* noSuchArgumentAction;
        QZcNoSuchArgumentEvent* noSuchArgumentEvent;
        QZcActionInfo* invalidArgumentValueAction;
        QZcEventValue* invalidArgumentValueEvent;
        QZcScope* invalidScope;
        QZcObjectInstance* invalidObjectInstance;
        QZcAttrIdList* missingAttributeValue;
        QZcObject* classInstanceConflict;
        QZcComplexityLimitation* complexityLimitation;
        int32_t* noSuchInvokeId;
        int16_t* invalidOperator;
        QZcActionError* actionError;
        QZcDeleteError* deleteError;
    } u;
} QZcErrors;

#ifdef __cplusplus
}
#endif

#endif
