// Basic records of the credential engine and the result codes its foundation
// hands out. Result codes double as numbers of the engine's message file, so a
// code is shown to a user by looking its message up.
#pragma once

#include <stddef.h>
#include <stdint.h>


typedef int32_t zelta_error_code;
typedef uint16_t zelta_keytype;
typedef int32_t zelta_timestamp;
typedef int32_t zelta_flags;
typedef int zelta_boolean;

// Counted byte string; `data` is not terminated unless a producer says so.
typedef struct zelta_data {
    uint32_t length;
    char* data;
} zelta_data;

// Null-terminated array of elements: element 0 is the realm, the rest the
// name components.
typedef zelta_data** zelta_principal;

typedef struct zelta_keyblock {
    zelta_keytype keytype;
    int32_t length;
    unsigned char* contents;
} zelta_keyblock;

enum {
    ZELTA_KEYTYPE_DES = 1,
};

// Result codes used by this layer (message numbers).
enum {
    GXQ_E_NOMEM_SHORT = 12,       // token buffers / time wire forms
    GXQ_E_TIME = 200,
    GXQ_E_HEX_CHAR = 221,
    GXQ_E_HEX_LINE = 284,
    GXQ_E_CDMF_LENGTH = 314,
    GXQ_E_CDMF_KEY = 315,
    GXQ_E_KEYTYPE_UNSUPPORTED = 316,
    GXQ_E_NOT_PREFIX = 400,
    GXQ_E_BAD_NAME = 401,
    GXQ_E_CFG_OPEN = 402,
    GXQ_E_CFG_FORMAT = 403,
    GXQ_E_REALM_SPACE = 404,
    GXQ_E_NOT_INITIALIZED_NONCE = 521,
    GXQ_E_NOT_INITIALIZED_KEY = 522,
    GXQ_E_KEYTYPE = 524,
    GXQ_E_KEYLENGTH = 525,
    GXQ_E_RNONCE_LENGTH = 529,
    GXQ_E_INONCE_LENGTH = 530,
    GXQ_E_RNAME = 531,
    GXQ_E_PWD_MISMATCH = 563,
    GXQ_M_KEY_PROMPT = 574,
    GXQ_M_PWD_PROMPT = 595,
    GXQ_E_NOMEM = 601,
    GXQ_E_MSG_NUMBER = 641,
    GXQ_E_MSG_BUFFER = 642,
    GXQ_E_MSG_BAD_LINE = 643,
    GXQ_E_MSG_OPEN = 644,
    GXQ_E_MSG_NOMEM = 645,
    GXQ_E_MSG_FORMAT = 646,
    GXQ_E_HEXSET = 1009,
    GXQ_E_CFG_MISSING = 1028,
    GXQ_E_INVALID_STRING = 1043,
};

