// Parameter types of the message channels, and the one place their numbers
// are fixed.
//
// A number once given travels on the wire between every daemon and client of
// the station: never renumber; new kinds take a reserved number.
#pragma once

enum ParameterType {
    P_pointer = 0,              // reserved: a bare pointer never travels
    P_int = 1,                  // 32-bit signed
    P_unsigned_int = 2,         // 32-bit unsigned
    P_long = 3,                 // 64 bits on the wire, whatever the sender's long
    P_unsigned_long = 4,        // 64 bits on the wire
    P_string = 5,               // text; a null text survives the trip
    P_string_vector = 6,        // null-terminated array of texts

    // Map API records. Their encoders are added with the map API server, on the
    // same mechanism as the records below (qzwrecords.h / xdr codec).
    P_QZwMapInfo = 7,
    P_QZwAppRegInfo = 8,
    P_QZwActionRegInfo = 9,
    P_QZwMenuItemRegInfo = 10,
    P_QZwToolPalRegInfo = 11,
    P_QZwObjectInfo = 12,
    P_QZwObjectIdList = 13,     // implemented
    P_QZwObjectList = 14,
    P_QZwObjectStatusList = 15,
    P_QZwSymbolIdList = 16,
    P_QZwSymbolInfo = 17,
    P_QZwSymbolList = 18,
    P_QZwSymbolPosition = 19,
    P_QZwSymbolCreateList = 20,
    P_QZwSymbolStatusList = 21,
    P_QZwSymbolVerifyList = 22,
    P_QZwSymbolTypeList = 23,
    P_QZwSubmapInfo = 24,
    P_QZwSubmapList = 25,
    P_QZwSubmapCreateList = 26,
    P_QZwFieldBindList = 27,
    P_QZwErrorList = 28,
    P_QZwFieldInfo = 29,
    P_QZwFieldValue = 30,
    P_QZwEnumConstants = 31,
    P_QZwSymbolCreateInfo = 32,
    P_QZwFieldIdList = 33,
    P_QZwSubmapIdList = 34,
    P_QZwObjectStatusInfo = 35,  // one QZwObjectStatus
    P_QZwSymbolStatusInfo = 36,  // one QZwSymbolStatus
    P_QZwSymbolTypeInfo = 37,
    P_QZwAppInfo = 38,          // 38-39 reserved for the map API
    P_QZwReserved39 = 39,

    P_zrCollectionDefn = 40,    // implemented
    P_ZRSNetMsg = 41,           // implemented: sealed security message
    P_zrCollectionList = 42,    // implemented
    P_zrCollectionChangeList = 43,  // implemented
    P_zrCollectionNameList = 44,    // implemented
    P_QZwReserved45 = 45,
    P_QZwReserved46 = 46,
    P_QZwObjectsFieldIdsList = 47,

    P_LastParameterType = P_QZwObjectsFieldIdsList
};

// Who frees a parameter's value.
//   StaticParm:  the caller keeps its value and frees it; the message never does.
//   dynamicParm: the message takes its own copy at setParameter, so the caller
//                may free or change its value at once; the copy goes with
//                deleteParameters or the message. The caller's value is never
//                freed by the message in either case.
enum ParmMemType {
    StaticParm = 0,
    staticParm = 0,
    dynamicParm = 1,
    DynamicParm = 1
};

// One parameter as a message holds it. Values are kept in their wire form;
// `value` shows the scalars and, for a parameter set by the caller with
// StaticParm, the caller's pointer.
struct Parameter {
    ParameterType type;
    ParmMemType mem_type;
    union {
        int i;
        unsigned int u;
        long l;
        unsigned long ul;
        const void* pointer;
    } value;
};
