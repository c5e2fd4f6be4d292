// The management-protocol side of libmpapi that this layer provides: the
// MP_status values, the workspace's start and end, the feature query, the
// process-wide settings that xmpcfg.dat changes, and the exported class
// identifiers of the COMMON package.
#pragma once

#include "xom.h"

#ifdef __cplusplus
extern "C" {
#endif

// An MP_status is null for success, 1 to 3 for the fixed failures, and any
// other value the handle of an error object the application deletes.
typedef OM_private_object MP_status;
#define MP_SUCCESS ((MP_status)0)
#define MP_NO_WORKSPACE ((MP_status)1)
#define MP_INVALID_SESSION ((MP_status)2)
#define MP_INSUFFICIENT_RESOURCES ((MP_status)3)

typedef struct {
    OM_object_identifier feature;
    OM_boolean activated;
} MP_feature;

// A new workspace, or null when the library cannot start one.
OM_workspace mp_initialize(void);
// MP_NO_WORKSPACE when the workspace is not live; otherwise the workspace and
// every object in it are gone.
MP_status mp_shutdown(OM_workspace workspace);
// Binds a session (a new one when pext is null, a copy of a public session,
// or an unbound private session of the workspace) to the postmaster.
MP_status mp_bind(OM_object pext, OM_workspace workspace, OM_private_object* pbound);
// Closes a bound session's connection and discards what it holds; an
// unbound session stays as it is.
MP_status mp_unbind(OM_private_object pext);
// Marks each feature of the list (ended by a feature of length 0) activated
// or not.
MP_status mp_version(OM_workspace workspace, MP_feature* feature_list);

// ---- process-wide settings (xmpcfg.dat's [CONFIG]; 0 means no limit) ------------
extern OM_uint32 mpP_confirm_requestor_thread;    // default 1
extern OM_uint32 mpP_long_string_threshold;       // default 4096
extern OM_uint32 mpP_max_objects;                 // default 0
extern OM_uint32 mpP_max_outstanding_operations;  // default 2000
extern OM_uint32 mpP_mp_wait_indefinite_timeout;  // default 60 (seconds)
extern OM_uint32 mpP_om_put_atomic;               // default 1
extern OM_uint32 mpP_response_timeout;            // default 600 (seconds)

// ---- class identifiers of the COMMON package --------------------------------------
// The ten BER contents octets of {1 2 826 0 1050 1 1 s}, s from 1001 to 1044,
// and a zero octet.
extern const OM_uint8 IMP_D_MP_C_ACCESS_CONTROL[11];
extern const OM_uint8 IMP_D_MP_C_ACTION_ARGUMENT[11];
extern const OM_uint8 IMP_D_MP_C_ACTION_RESULT[11];
extern const OM_uint8 IMP_D_MP_C_ADDRESS[11];
extern const OM_uint8 IMP_D_MP_C_AE_TITLE[11];
extern const OM_uint8 IMP_D_MP_C_AVA[11];
extern const OM_uint8 IMP_D_MP_C_CANCEL_GET_ARGUMENT[11];
extern const OM_uint8 IMP_D_MP_C_COMMUNICATIONS_ERROR[11];
extern const OM_uint8 IMP_D_MP_C_COMMUNITY_NAME[11];
extern const OM_uint8 IMP_D_MP_C_CONTEXT[11];
extern const OM_uint8 IMP_D_MP_C_CREATE_ARGUMENT[11];
extern const OM_uint8 IMP_D_MP_C_CREATE_RESULT[11];
extern const OM_uint8 IMP_D_MP_C_DELETE_ARGUMENT[11];
extern const OM_uint8 IMP_D_MP_C_DELETE_RESULT[11];
extern const OM_uint8 IMP_D_MP_C_DS_DN[11];
extern const OM_uint8 IMP_D_MP_C_DS_RDN[11];
extern const OM_uint8 IMP_D_MP_C_ENTITY_NAME[11];
extern const OM_uint8 IMP_D_MP_C_ERROR[11];
extern const OM_uint8 IMP_D_MP_C_EVENT_REPORT_ARGUMENT[11];
extern const OM_uint8 IMP_D_MP_C_EVENT_REPORT_RESULT[11];
extern const OM_uint8 IMP_D_MP_C_EXTENSION[11];
extern const OM_uint8 IMP_D_MP_C_EXTERNAL_AC[11];
extern const OM_uint8 IMP_D_MP_C_FORM1[11];
extern const OM_uint8 IMP_D_MP_C_FORM2[11];
extern const OM_uint8 IMP_D_MP_C_GET_ARGUMENT[11];
extern const OM_uint8 IMP_D_MP_C_GET_LIST_ERROR[11];
extern const OM_uint8 IMP_D_MP_C_GET_RESULT[11];
extern const OM_uint8 IMP_D_MP_C_KERBEROS_TICKET[11];
extern const OM_uint8 IMP_D_MP_C_LIBRARY_ERROR[11];
extern const OM_uint8 IMP_D_MP_C_LINKED_REPLY_ARGUMENT[11];
extern const OM_uint8 IMP_D_MP_C_NAME[11];
extern const OM_uint8 IMP_D_MP_C_NAME_STRING[11];
extern const OM_uint8 IMP_D_MP_C_NETWORK_ADDRESS[11];
extern const OM_uint8 IMP_D_MP_C_PRESENTATION_ADDRESS[11];
extern const OM_uint8 IMP_D_MP_C_RELATIVE_NAME[11];
extern const OM_uint8 IMP_D_MP_C_SERVICE_ERROR[11];
extern const OM_uint8 IMP_D_MP_C_SESSION[11];
extern const OM_uint8 IMP_D_MP_C_SET_ARGUMENT[11];
extern const OM_uint8 IMP_D_MP_C_SET_LIST_ERROR[11];
extern const OM_uint8 IMP_D_MP_C_SET_RESULT[11];
extern const OM_uint8 IMP_D_MP_C_SNMP_OBJECT_NAME[11];
extern const OM_uint8 IMP_D_MP_C_SYSTEM_ERROR[11];
extern const OM_uint8 IMP_D_MP_C_TITLE[11];
extern const OM_uint8 IMP_D_MP_C_USER_PASSWORD[11];

// ---- attribute types of the COMMON package -------------------------------------------
enum {
    MP_ACCESS_CONTROL = 1001, MP_AE_INVOCATION = 1002, MP_AE_QUALIFIER_FORM1 = 1003,
    MP_AE_QUALIFIER_FORM2 = 1004, MP_AP_INVOCATION = 1005, MP_AP_TITLE_FORM1 = 1006,
    MP_AP_TITLE_FORM2 = 1007, MP_ASYNCHRONOUS = 1008, MP_AVAS = 1009, MP_COMMUNITY = 1010,
    MP_CRITICAL = 1011, MP_ENTITY = 1012, MP_EXTENSIONS = 1013, MP_EXTERNAL_AC = 1014,
    MP_IDENTIFIER = 1017, MP_IP_ADDRESS = 1018, MP_ITEM_PARAMETERS = 1019, MP_MODE = 1021,
    MP_NAME_STRING = 1022, MP_NAMING_ATTRIBUTE_ID = 1023, MP_NAMING_ATTRIBUTE_VALUE = 1024,
    MP_N_ADDRESSES = 1025, MP_OBJECT_NAME = 1026, MP_PARAMETER = 1027, MP_PRIORITY = 1029,
    MP_PROBLEM = 1030, MP_P_SELECTOR = 1031, MP_RDNS = 1032, MP_RESPONDER_ADDRESS = 1035,
    MP_RESPONDER_TITLE = 1036, MP_SIZE_LIMIT = 1038, MP_S_SELECTOR = 1040, MP_TIME_LIMIT = 1041,
    MP_T_SELECTOR = 1042, MP_AE_TITLE_FORM1 = 1050, MP_AE_TITLE_FORM2 = 1051,
    MP_ASSOCIATION_ID = 1111,
    // A string of the SNMP simple syntax and of a CMIS substring.
    MP_STRING = 1039,
    // The session's.
    MP_FILE_DESCRIPTOR = 1015, MP_FUNCTIONAL_UNITS = 1016, MP_REQUESTOR_ADDRESS = 1033,
    MP_REQUESTOR_TITLE = 1034, MP_ROLE = 1037,
    // The hidden attributes of the error classes.
    IMP_ERR_SET_ID = 33, IMP_ERR_MSG_ID = 34, IMP_ERR_TIME = 35,
    // The hidden attributes of a session.
    IMP_SESSION_CHARACTERISTICS = 36, IMP_SESSION_MY_NAME = 37, IMP_SESSION_BIND_ID = 38,
    IMP_SESSION_TERMINATED = 39, IMP_SESSION_PCON_QHEAD = 40, IMP_SESSION_PIND_QHEAD = 41
};
// The roles of a session, as bits of MP_ROLE.
enum { MP_T_MANAGING = 1, MP_T_MONITORING = 2, MP_T_PERFORMING = 4, MP_T_REPORTING = 8 };
// The octets the text of an MP_status needs with its terminator; writes the
// text, cut to length - 1 octets, when pbuf and length are given.
OM_uint32 mp_error_message(MP_status peext, OM_uint32 length, unsigned char* pbuf);

enum { MP_T_CONFIRMED = 1, MP_T_NON_CONFIRMED = 2 };
enum { MP_T_MEDIUM = 3 };

#ifdef __cplusplus
}  // extern "C"
#endif
