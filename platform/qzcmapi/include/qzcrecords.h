// The caller's records of the CMIP management library: objects, attributes,
// values, times, access control, SNMP trap records, the session and receive
// records, and the keyword/value vector with its keyword codes.
//
// libqzc and the CMIP support library (libqzcmapi) both read and write these
// records, so they live here, below both. Plain C layouts: fields in the
// order given, int16/int32 at their natural widths, pointers machine-sized.
// A union is selected by the record's t; arrays have fixed sizes and the n
// beside them may not exceed them.
#ifndef QZCRECORDS_H
#define QZCRECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// ---- object identifiers -------------------------------------------------------

typedef uint32_t QZcOIdType;

typedef struct {
    uint16_t length;  // arcs at id
    QZcOIdType* id;
} QZcObjectId;

// ---- identifier forms (class, attribute, action and event types) ---------------

enum { QZC_GLOBAL_FORM = 0, QZC_LOCAL_FORM = 1, QZC_SNMP_TRAP_FORM = 2 };

typedef struct {
    int32_t t;  // QZC_GLOBAL_FORM or QZC_LOCAL_FORM
    union {
        QZcObjectId globalForm;
        int32_t localForm;
    } u;
} QZcObjectClass;

typedef QZcObjectClass QZcAttributeId;
typedef QZcObjectClass QZcActionType;
// Its t may also be QZC_SNMP_TRAP_FORM.
typedef QZcObjectClass QZcEventType;

// ---- values --------------------------------------------------------------------

typedef uint32_t QZcCounter;
typedef uint32_t QZcGauge;
typedef uint32_t QZcTimeTicks;
typedef uint8_t QZcIpAddress[4];

typedef struct {
    int32_t length;
    uint8_t* value;
} QZcOpaque;

typedef QZcOpaque QZcCommunityName;

typedef struct {
    int32_t psuf_length;
    int32_t ssuf_length;
    int32_t tsuf_length;
    int32_t nsuf_length;
    uint8_t psuf[16];
    uint8_t ssuf[16];
    uint8_t tsuf[16];
    uint8_t nsuf[16];
} QZcPaddr;

enum { QZC_NETADDR_IP = 0 };

typedef struct {
    int32_t t;  // QZC_NETADDR_IP selects ipAddress
    union {
        QZcIpAddress ipAddress;
        QZcPaddr p_address;
    } u;
} QZcNetworkAddress;

// QZcObjectSyntax.t: the SNMP-style values.
enum {
    QZC_OS_ADDRESS = 0,    // IpAddress, [APPLICATION 0]
    QZC_OS_COUNTER = 1,    // Counter, [APPLICATION 1]
    QZC_OS_GAUGE = 2,      // Gauge, [APPLICATION 2]
    QZC_OS_TICKS = 3,      // TimeTicks, [APPLICATION 3]
    QZC_OS_ARBITRARY = 4,  // Opaque, [APPLICATION 4]
    QZC_OS_NUMBER = 5,     // INTEGER
    QZC_OS_STRING = 6,     // OCTET STRING
    QZC_OS_OBJECT = 7,     // OBJECT IDENTIFIER
    QZC_OS_EMPTY = 8       // NULL
};

typedef struct {
    int32_t t;
    union {
        QZcNetworkAddress address;
        QZcCounter counter;
        QZcGauge gauge;
        QZcTimeTicks ticks;
        QZcOpaque arbitrary;
        int32_t number;
        struct {
            int32_t length;
            uint8_t* value;
        } string;
        QZcObjectId object;
    } u;
} QZcObjectSyntax;

// QZcCmotSystemId.t, also the tag number of the system identifier's alternative.
enum {
    QZC_SYSID_ARBITRARY = 0,
    QZC_SYSID_PROXY = 1,
    QZC_SYSID_INET = 2,
    QZC_SYSID_DOMAIN = 3,
    QZC_SYSID_MAC802 = 4,
    QZC_SYSID_X121 = 5,
    QZC_SYSID_NSAP = 6,
    QZC_SYSID_NETBIOS = 7,
    QZC_SYSID_SNA = 8,
    QZC_SYSID_ADMIN = 9
};

typedef struct {
    int32_t t;
    union {
        QZcIpAddress inetAddr;
        QZcObjectId adminId;
        int16_t proxy;
        struct {
            int32_t length;
            uint8_t* value;
        } string;
    } u;
} QZcCmotSystemId;

// A value the caller has already encoded: when encoded is not 0, ptr and len
// hold one complete BER element (identifier, length and contents).
typedef struct {
    int encoded;
    int32_t len;
    uint8_t* ptr;
} QZcAnyType;

typedef QZcAnyType QZcActionInfoArg;
typedef QZcAnyType QZcActionReplyInfo;
typedef QZcAnyType QZcEventInfo;
typedef QZcAnyType QZcEventResultInfo;

// A time; mon counts from 0.
typedef struct {
    int16_t sec, minute, hour, mday, mon, year, msec, ofs_min, ofs_hour, utc;
} QZcGenTime;

// QZcASN1UnivType.t: the universal types.
enum {
    QZC_UNIV_BOOLEAN = 0,
    QZC_UNIV_BITSTRING = 1,
    QZC_UNIV_OBJDESCRIPTOR = 2,
    QZC_UNIV_REAL = 3,
    QZC_UNIV_ENUMERATED = 4,
    QZC_UNIV_NUMERIC = 5,
    QZC_UNIV_PRINTABLE = 6,
    QZC_UNIV_TELETEX = 7,
    QZC_UNIV_VIDEOTEX = 8,
    QZC_UNIV_IA5 = 9,
    QZC_UNIV_UTCTIME = 10,
    QZC_UNIV_GENTIME = 11,
    QZC_UNIV_GRAPHIC = 12,
    QZC_UNIV_VISIBLE = 13,
    QZC_UNIV_GENERAL = 14,
    QZC_UNIV_CHARSTRING = 15
};

typedef struct {
    int32_t t;
    union {
        int boolVal;  // boolean
        struct {
            int32_t length;
            uint8_t* value;
        } bitString;
        struct {
            int32_t length;
            uint8_t* value;
        } string;
        double realVal;
        int16_t enumVal;
        QZcGenTime* timeVal;
    } u;
} QZcASN1UnivType;

// A SEQUENCE (t 0) or SET (t not 0) of n values stored as an array at v.
typedef struct {
    int32_t t;
    int32_t n;
    void* v;  // QZcValue[n]
} QZcRecordType;

// asn1Class: 0 universal, 1 application, 2 context-specific, 3 private.
enum { QZC_CLASS_UNIVERSAL = 0, QZC_CLASS_APPLICATION = 1, QZC_CLASS_CONTEXT = 2, QZC_CLASS_PRIVATE = 3 };

typedef struct {
    int16_t asn1Class;
    int32_t asn1ClassNumber;
    int implicitFlag;  // boolean
    void* value;       // QZcValue*
} QZcTaggedType;

// QZcValue.t: note that the order of the codes is not that of the members.
enum {
    QZC_VAL_OS = 0,    // os
    QZC_VAL_SYSID = 1, // sysid
    QZC_VAL_ANY = 2,   // any
    QZC_VAL_REC = 3,   // rec
    QZC_VAL_TAG = 4,   // tag
    QZC_VAL_UNIV = 5   // univ
};

typedef struct {
    int32_t t;
    union {
        QZcObjectSyntax os;
        QZcASN1UnivType univ;
        QZcRecordType rec;
        QZcTaggedType tag;
        QZcCmotSystemId sysid;
        QZcAnyType any;
    } u;
} QZcValue;

typedef QZcValue QZcAttributeValue;

// ---- managed objects -------------------------------------------------------------

typedef struct {
    QZcObjectId attributeType;
    QZcAttributeValue attributeValue;
} QZcAttributeValueAssertion;

enum { QZC_RDN_MAX = 6, QZC_DN_MAX = 16 };

typedef struct {
    int32_t n;
    QZcAttributeValueAssertion ava[QZC_RDN_MAX];
} QZcRelativeDistinguishedName;

enum { QZC_OI_DN = 2, QZC_OI_NONSPECIFIC = 3, QZC_OI_LOCALDN = 4 };

typedef struct {
    int32_t t;
    union {
        struct {
            int32_t n;
            QZcRelativeDistinguishedName* v[QZC_DN_MAX];
        } dn;
        struct {
            int32_t length;
            uint8_t* value;
        } nonSpecificForm;
    } u;
} QZcObjectInstance;

typedef struct {
    QZcObjectClass* oc;
    QZcObjectInstance* oi;
} QZcObject;

typedef struct {
    QZcObjectClass* oc;
    int32_t t;
    QZcObjectInstance* oi;
} QZcCreateObject;

// ---- attributes ------------------------------------------------------------------

enum { QZC_ATTR_LIST_MAX = 128 };

typedef struct {
    QZcAttributeId attributeId;
    QZcAttributeValue attributeValue;
} QZcAttribute;

typedef struct {
    int32_t m;
    QZcAttributeId* attributeId;
    QZcAttributeValue* attributeValue;
} QZcAttributeInfo;

typedef struct {
    int32_t n;
    QZcAttributeId* v[QZC_ATTR_LIST_MAX];
} QZcAttrIdList;

typedef struct {
    int32_t n;
    QZcAttribute* v[QZC_ATTR_LIST_MAX];
} QZcAttrList;

// ---- access control --------------------------------------------------------------

enum { QZC_EXT_SINGLE_ASN1 = 0, QZC_EXT_OCTET_ALIGNED = 1, QZC_EXT_ARBITRARY = 2 };

typedef struct {
    int16_t ctxid;     // negative: none, and oid is required
    QZcObjectId* oid;  // the direct reference, or null
    char* objdesc;     // at most 31 characters, or null
    int16_t encoding;
    void* pad;
    int16_t residue;
    int32_t length;
    uint8_t* data;
} QZcExternal;

typedef QZcExternal QZcAccessControl;

// ---- SNMP trap records -------------------------------------------------------------

enum { QZC_VARBIND_MAX = 64 };

typedef struct {
    QZcObjectId name;
    QZcObjectSyntax value;
} QZcVarBind;

typedef struct {
    int32_t n;
    QZcVarBind* v[QZC_VARBIND_MAX];
} QZcVarBindList;

typedef struct {
    int32_t generic_trap;
    int32_t specific_trap;
    QZcTimeTicks time_stamp;
    QZcCommunityName community;
    QZcVarBindList* vbl;
} QZcAgentTrap;

// ---- session and receive records ---------------------------------------------------

typedef short QZcRcvHandle;
typedef short QZcOpenHandle;
typedef char* QZcNodeNamePtr;
typedef char* QZcNamePtr;
typedef char* QZcPasswdPtr;
typedef char* QZcCharacteristicsNamePtr;
typedef char* QZcDestNamePtr;
typedef long QZcLocalAddress;

// QZcAddress.t; 3 is reserved and refused by requests.
enum { QZC_ADDR_NODE_NAME = 1, QZC_ADDR_NETWORK = 2, QZC_ADDR_LOCAL = 4, QZC_ADDR_PADDR = 5 };

typedef struct {
    int32_t t;
    union {
        char* node_name;
        QZcNetworkAddress network_address;
        QZcLocalAddress laddr;
        QZcPaddr paddr;
    } u;
} QZcAddress;

// QZcPDUCntl.u.msg.fu_type
enum {
    QZC_FU_GET = 0,
    QZC_FU_GETNEXT = 1,
    QZC_FU_SET = 2,
    QZC_FU_EVENT = 3,
    QZC_FU_ACTION = 4,
    QZC_FU_CREATE = 5,
    QZC_FU_DELETE = 6,
    QZC_FU_OP7 = 7,
    QZC_FU_CANCELGET = 8
};
enum { QZC_PRIM_INDICATION = 1, QZC_PRIM_CONFIRMATION = 2, QZC_PRIM_REQUEST = 3, QZC_PRIM_RESPONSE = 4 };

typedef struct {
    int incoming_connect_flag;  // always 0 after QZcReceive
    union {
        QZcRcvHandle new_fd;  // never set by the library
        struct {
            int32_t len_read;   // length of the PEI message the postmaster announced
            int32_t fu_type;    // QZC_FU_*
            int32_t primitive;  // 1 indication, 2 confirmation
            int32_t cnfmode;    // 0 unconfirmed, 1 confirmed
            int32_t stack;      // 4, 2 or 1
            int32_t req_id;     // the postmaster transaction id
            int32_t linked;     // 1 when further linked replies follow
            QZcAddress addr;    // the source
            int32_t subsysid;   // where a reported error arose, 0 when none
            int32_t error;      // its reason code, 0 when none
            int32_t log_instance;  // -1 when none
            // [0]: the cancel-get id of a cancel-get; [1] 1 when [2] holds
            // the uid of a sender of this station as the postmaster took it
            // from the kernel (QZcSenderUid reads them), else 0.
            int32_t reserved[4];
        } msg;
    } u;
} QZcPDUCntl;

// ---- keyword/value vector ------------------------------------------------------------

typedef int* QZcOpVarType;

typedef struct {
    int keyword;  // 0 ends the vector
    QZcOpVarType variable;
} QZcOpParmsPair;

// The keyword codes. 14, 15, 16, 18, 19, 20 and 21 have refusal codes but no
// primitive takes them.
enum {
    QZC_KW_END = 0,
    QZC_KW_ACCESS_CONTROL = 1,         // QZcExternal
    QZC_KW_ACTION_INFO = 2,            // QZcActionInfoArg
    QZC_KW_ACTION_REPLY_INFO = 3,      // QZcActionReplyInfo
    QZC_KW_ACTION_TYPE_REPLY = 4,      // QZcActionType
    QZC_KW_ATTR_ID_LIST = 5,           // QZcAttrIdList
    QZC_KW_ATTR_LIST = 6,              // QZcAttrList
    QZC_KW_CURRENT_TIME = 7,           // QZcGenTime
    QZC_KW_ERROR = 8,                  // QZcErrors
    QZC_KW_EVENT_INFO = 9,             // QZcEventInfo
    QZC_KW_EVENT_REPLY_INFO = 10,      // QZcEventResultInfo
    QZC_KW_EVENT_TIME = 11,            // QZcGenTime
    QZC_KW_EVENT_TYPE_REPLY = 12,      // QZcEventType
    QZC_KW_FILTER = 13,                // QZcFilter
    QZC_KW_UNUSED_14 = 14,
    QZC_KW_UNUSED_15 = 15,
    QZC_KW_UNUSED_16 = 16,
    QZC_KW_SCOPE = 17,                 // QZcScope
    QZC_KW_UNUSED_18 = 18,
    QZC_KW_UNUSED_19 = 19,
    QZC_KW_UNUSED_20 = 20,
    QZC_KW_UNUSED_21 = 21,
    QZC_KW_DEST_ADDRESS = 22,          // QZcAddress
    QZC_KW_REF_OBJECT_INSTANCE = 23,   // QZcObjectInstance
    QZC_KW_SYNC = 24,                  // int32: 0 best effort, 1 atomic
    QZC_KW_LINKED_ID = 25,             // int32
    QZC_KW_MANAGED_OBJECT = 26         // QZcObject
};

// The result of a request or response whose vector holds keyword kw that the
// primitive does not take (-77 for codes outside the table).
static inline int QZcKeywordRefusal(int kw) {
    static const int codes[27] = {-77, -51, -52, -53, -54, -56, -55, -58, -60, -61, -62, -63, -64, -65,
                                  -68, -69, -57, -74, -76, -72, -66, -70, -59, -73, -75, -67, -71};
    return kw >= 1 && kw <= 26 ? codes[kw] : -77;
}

#ifdef __cplusplus
}
#endif

#endif
