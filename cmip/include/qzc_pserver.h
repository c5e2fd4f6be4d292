// The records of the postmaster protocol (module PSERVER) and their readers
// and writers. A SEQUENCE record begins with its presence mask m (the
// component at position i owns bit 2^i, optional components only); a CHOICE
// record with t, the choice code of its alternative; a list is n and v.
//
// Readers run between setp and the end of the decode, writers between setf
// and the end of the encode, both under aarecover (qzc_ber.h).
#ifndef QZC_PSERVER_H
#define QZC_PSERVER_H

#include <qzc_ber.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PSERVERRelativeDistinguishedName PSERVERRelativeDistinguishedName;
typedef struct PSERVERFullSmi PSERVERFullSmi;
typedef struct PSERVERAETitle PSERVERAETitle;
typedef struct PSERVERConnectionParms PSERVERConnectionParms;
typedef struct PSERVEREnvironmentParms PSERVEREnvironmentParms;
typedef struct PSERVERPresentationAddress PSERVERPresentationAddress;

typedef ext_type PSERVERNmPEIOperation;
typedef QZC_OCTSTG(512) PSERVERNmName;
typedef QZC_OCTSTG(512) PSERVERArpaNodeName;

typedef struct PSERVERProtocolFu {
  int m;
  int16_t mode;
  int16_t conf;
  int16_t op;
} PSERVERProtocolFu;

typedef struct PSERVERPsSnmpInfo {
  int m;
  int16_t version;
  octstgv community;
} PSERVERPsSnmpInfo;

typedef struct PSERVERAsyncError {
  int m;
  int16_t source;
  int16_t reason;
  int16_t id;
  int16_t logInstance;
  QZC_OCTSTG(512) data;
  QZC_OCTSTG(512) coded;
} PSERVERAsyncError;

typedef struct PSERVERSocketAddress {
  int m;
  QZC_OCTSTG(4) ip;
  int32_t port;
  int16_t protocol;
} PSERVERSocketAddress;

typedef struct PSERVERLocalAddress {
  int t;
  union {
    int16_t paddr;
  } v;
} PSERVERLocalAddress;

struct PSERVERPresentationAddress {
  int m;
  QZC_OCTSTG(32) psuf;
  QZC_OCTSTG(32) ssuf;
  QZC_OCTSTG(32) tsuf;
  QZC_OCTSTG(32) nsuf;
};

typedef struct PSERVERNmAddress {
  int t;
  union {
    PSERVERArpaNodeName* nodename;
    PSERVERSocketAddress* ipaddress;
    PSERVERLocalAddress* local;
    PSERVERPresentationAddress* paddr;
    PSERVERAETitle* aetitle;
  } v;
} PSERVERNmAddress;

typedef struct PSERVERWyckSmi {
  int t;
  union {
    bool boolean;
    bits bitstring;
    double real;
    atime utctime;
    atime gtime;
    QZC_OCTSTG(8) int64;
    QZC_OCTSTG(16) int128;
    int32_t int32;
    int16_t int16;
  } v;
} PSERVERWyckSmi;

typedef struct PSERVERCmotSysId {
  int t;
  union {
    octstgv arbitrary;
    int16_t proxyIndex;
    QZC_OCTSTG(4) inetAddr;
    octstgv domainName;
    octstgv mac802Addr;
    octstgv x121Addr;
    octstgv nsap;
    octstgv netbiosName;
    octstgv snaName;
    objid adminId;
  } v;
} PSERVERCmotSysId;

typedef struct PSERVERAttributeValue {
  int t;
  union {
    any_type av;
    PSERVERWyckSmi wycksmi;
    PSERVERCmotSysId cmotSysId;
    PSERVERFullSmi* fullsmi;
    QZC_OCTSTG(4) internet;
    uint32_t counter;
    uint32_t gauge;
    uint32_t ticks;
    octstgv arbitrary;
    int32_t snumber;
    octstgv sstring;
    octstgv real;
    objid object;
  } v;
} PSERVERAttributeValue;

struct PSERVERFullSmi {
  int t;
  union {
    bool smiBoolean;
    int32_t smiInt;
    bits smiBitstring;
    octstgv smiOctstring;
    objid smiObjectId;
    ext_type smiExternal;
    double smiReal;
    char* smiNumericStr;
    char* smiPrintStr;
    char* smiTeletexStr;
    char* smiVideotexStr;
    char* smiIa5Str;
    char* smiObjectDesc;
    atime smiUtctime;
    atime smiGentime;
    char* smiGraphicStr;
    char* smiVisibleStr;
    octstgv smiGeneralStr;
  } v;
};

typedef struct PSERVERAttributeValueAssertion {
  int m;
  objid attributeType;
  PSERVERAttributeValue attributeValue;
} PSERVERAttributeValueAssertion;

struct PSERVERRelativeDistinguishedName {
  int n;
  PSERVERAttributeValueAssertion v[6];
};

typedef struct PSERVERRDNSequence {
  int n;
  PSERVERRelativeDistinguishedName* v[16];
} PSERVERRDNSequence;

typedef struct PSERVERObjectClass {
  int t;
  union {
    objid globalForm;
    int32_t localForm;
  } v;
} PSERVERObjectClass;

typedef struct PSERVERObjectInstance {
  int t;
  union {
    PSERVERRDNSequence distinguishedName;
    octstgv nonSpecificForm;
    PSERVERRDNSequence localDistinguishedName;
  } v;
} PSERVERObjectInstance;

typedef struct PSERVERAETitle_form1 {
  int m;
  PSERVERRDNSequence apTitle;
  PSERVERRelativeDistinguishedName* aeQualifier;
  int16_t apInvoc;
  int16_t aeInvoc;
} PSERVERAETitle_form1;

typedef struct PSERVERAETitle_form2 {
  int m;
  objid apTitle;
  int16_t aeQualifier;
  int16_t apInvoc;
  int16_t aeInvoc;
} PSERVERAETitle_form2;

struct PSERVERAETitle {
  int t;
  union {
    PSERVERAETitle_form1 form1;
    PSERVERAETitle_form2 form2;
  } v;
};

typedef struct PSERVERConnectionAddress {
  int t;
  union {
    PSERVERPresentationAddress* presentationaddress;
    QZC_OCTSTG(4) networkaddress;
  } v;
} PSERVERConnectionAddress;

typedef struct PSERVERConnectionTitle {
  int t;
  union {
    PSERVERAETitle* aetitle;
    QZC_OCTSTG(512) entityname;
  } v;
} PSERVERConnectionTitle;

typedef struct PSERVERXMPAccessControl_userpassword {
  int m;
  QZC_OCTSTG(512) user;
  QZC_OCTSTG(512) password;
} PSERVERXMPAccessControl_userpassword;

typedef struct PSERVERXMPAccessControl {
  int t;
  union {
    QZC_OCTSTG(16) communityname;
    ext_type externalac;
    QZC_OCTSTG(512) kerberosticket;
    PSERVERXMPAccessControl_userpassword userpassword;
  } v;
} PSERVERXMPAccessControl;

typedef struct PSERVERConnectionParms_role {
  int m;
  bool managing;
  bool monitoring;
  bool performing;
  bool reporting;
} PSERVERConnectionParms_role;

// extendedservice is carried by neither side: the wire has four flags.
typedef struct PSERVERConnectionParms_functionalunits {
  int m;
  bool multipleobject;
  bool filter;
  bool multiplereply;
  bool cancelget;
  bool extendedservice;
} PSERVERConnectionParms_functionalunits;

struct PSERVERConnectionParms {
  int m;
  PSERVERConnectionAddress requestoraddress;
  PSERVERConnectionTitle requestortitle;
  PSERVERConnectionParms_role role;
  int16_t filedescriptor;
  PSERVERConnectionAddress responderaddress;
  PSERVERConnectionTitle respondertitle;
  PSERVERXMPAccessControl accesscontrol;
  PSERVERConnectionParms_functionalunits functionalunits;
};

typedef struct PSERVEREnvironmentParms_extensions {
  int m;
  bool critical;
  int16_t extensionidentifier;
  any_type itemparms;
} PSERVEREnvironmentParms_extensions;

struct PSERVEREnvironmentParms {
  int m;
  PSERVEREnvironmentParms_extensions extensions;
  PSERVERXMPAccessControl accesscontrol;
  int16_t mode;
  int16_t priority;
  bool asynchronous;
  int16_t sizelimit;
  int16_t timelimit;
};

typedef struct PSERVERPsOpenReq {
  int m;
  QZC_OCTSTG(512) nmUserName;
  QZC_OCTSTG(512) nmCommChar;
  QZC_OCTSTG(512) passwd;
  int32_t pid;
  PSERVERConnectionParms* connectparms;
} PSERVERPsOpenReq;

typedef struct PSERVERPsCloseReq {
  int m;
  int16_t applicationId;
  PSERVERConnectionParms* connectparms;
} PSERVERPsCloseReq;

typedef struct PSERVERPsControlReq_reconfig {
  int m;
  QZC_OCTSTG(512) password;
  QZC_OCTSTG(512) configfile;
} PSERVERPsControlReq_reconfig;

typedef struct PSERVERPsControlReq_special {
  int m;
  QZC_OCTSTG(512) password;
  int16_t command;
  QZC_OCTSTG(512) otherinfo;
} PSERVERPsControlReq_special;

typedef struct PSERVERPsControlReq_choice {
  int t;
  union {
    QZC_OCTSTG(512) getProfile;
    PSERVERPsControlReq_reconfig reconfig;
    PSERVERPsControlReq_special special;
  } v;
} PSERVERPsControlReq_choice;

typedef struct PSERVERPsControlReq {
  int m;
  int16_t applicationId;
  PSERVERPsControlReq_choice choice;
} PSERVERPsControlReq;

typedef struct PSERVERPsOperationReq {
  int m;
  int16_t applicationId;
  int16_t transactionId;
  int16_t linkid;
  PSERVERProtocolFu protofu;
  PSERVERObjectClass* objectClass;
  PSERVERObjectInstance* objectInstance;
  PSERVERNmAddress* destination;
  PSERVERNmName* destinationName;
  int16_t scoped;
  int16_t filtered;
  int32_t cancelGetId;
  int16_t peitype;
  PSERVERPsSnmpInfo snmpinfo;
  PSERVERConnectionParms* connectparms;
  PSERVEREnvironmentParms* environmentparms;
  int16_t evtladdr;
} PSERVERPsOperationReq;

typedef struct PSERVERPsOpenRsp {
  int m;
  int16_t applicationId;
  int16_t openStatus;
  PSERVERConnectionParms* connectparms;
} PSERVERPsOpenRsp;

typedef struct PSERVERPsCloseRsp {
  int m;
  int16_t closeStatus;
} PSERVERPsCloseRsp;

typedef struct PSERVERPsControlRsp_getProfile {
  int m;
  int16_t stacks;
  QZC_OCTSTG(512) version;
} PSERVERPsControlRsp_getProfile;

typedef struct PSERVERPsControlRsp_choice {
  int t;
  union {
    PSERVERPsControlRsp_getProfile getProfile;
    int16_t reconfig;
    int16_t special;
  } v;
} PSERVERPsControlRsp_choice;

typedef struct PSERVERPsControlRsp {
  int m;
  PSERVERPsControlRsp_choice choice;
  int16_t controlStatus;
} PSERVERPsControlRsp;

typedef struct PSERVERPsReadRsp {
  int m;
  int16_t transactionId;
  int32_t length;
  int16_t link;
  PSERVERProtocolFu protofu;
  PSERVERNmAddress* source;
  int16_t protocol;
  int16_t qos;
  int16_t peitype;
  PSERVERPsSnmpInfo snmpinfo;
  int32_t cancelGetId;
  PSERVERAsyncError* error;
  // The user of a sender on the receiver's own station, as its postmaster
  // took it from the kernel when the sender connected (bit 0x800); never
  // sent to another station.
  int32_t senderUid;
} PSERVERPsReadRsp;

typedef struct PSERVERPsHeader_psreq {
  int t;
  union {
    PSERVERPsOpenReq* openReq;
    PSERVERPsCloseReq* closeReq;
    PSERVERPsControlReq* controlReq;
    PSERVERPsOperationReq* operationReq;
  } v;
} PSERVERPsHeader_psreq;

typedef struct PSERVERPsHeader_psrsp {
  int t;
  union {
    PSERVERPsOpenRsp* openRsp;
    PSERVERPsCloseRsp* closeRsp;
    PSERVERPsControlRsp* controlRsp;
    PSERVERPsReadRsp* readRsp;
  } v;
} PSERVERPsHeader_psrsp;

typedef struct PSERVERPsHeader {
  int t;
  union {
    PSERVERPsHeader_psreq psreq;
    PSERVERPsHeader_psrsp psrsp;
  } v;
} PSERVERPsHeader;

typedef struct PSERVERMSG {
  int m;
  int16_t nmVersion;
  PSERVERPsHeader* nmControlHeader;
  PSERVERNmPEIOperation* nmOperation;
} PSERVERMSG;

// The types of the module: X(name, form), form EMBEDDED (the reader fills
// the caller's record and returns 1, or 0 when absent) or ALLOCATED (the
// reader returns a record from the decoder pool, or null).
#define QZC_PSERVER_TYPES(X)                 \
  X(PSERVERMSG, EMBEDDED)                    \
  X(PSERVERPsHeader, ALLOCATED)              \
  X(PSERVERPsOpenReq, ALLOCATED)             \
  X(PSERVERPsCloseReq, ALLOCATED)            \
  X(PSERVERPsControlReq, ALLOCATED)          \
  X(PSERVERPsOperationReq, ALLOCATED)        \
  X(PSERVERPsOpenRsp, ALLOCATED)             \
  X(PSERVERPsCloseRsp, ALLOCATED)            \
  X(PSERVERPsControlRsp, ALLOCATED)          \
  X(PSERVERPsReadRsp, ALLOCATED)             \
  X(PSERVERProtocolFu, EMBEDDED)             \
  X(PSERVERPsSnmpInfo, EMBEDDED)             \
  X(PSERVERAsyncError, ALLOCATED)            \
  X(PSERVERNmPEIOperation, ALLOCATED)        \
  X(PSERVERNmName, ALLOCATED)                \
  X(PSERVERNmAddress, ALLOCATED)             \
  X(PSERVERArpaNodeName, ALLOCATED)          \
  X(PSERVERSocketAddress, ALLOCATED)         \
  X(PSERVERLocalAddress, ALLOCATED)          \
  X(PSERVERPresentationAddress, ALLOCATED)   \
  X(PSERVERConnectionAddress, EMBEDDED)      \
  X(PSERVERConnectionTitle, EMBEDDED)        \
  X(PSERVERXMPAccessControl, EMBEDDED)       \
  X(PSERVERConnectionParms, ALLOCATED)       \
  X(PSERVEREnvironmentParms, ALLOCATED)      \
  X(PSERVERAETitle, ALLOCATED)               \
  X(PSERVERObjectClass, ALLOCATED)           \
  X(PSERVERObjectInstance, ALLOCATED)        \
  X(PSERVERRDNSequence, EMBEDDED)            \
  X(PSERVERRelativeDistinguishedName, ALLOCATED) \
  X(PSERVERAttributeValueAssertion, EMBEDDED) \
  X(PSERVERAttributeValue, EMBEDDED)         \
  X(PSERVERFullSmi, ALLOCATED)

#define QZC_DECLARE_EMBEDDED(T) \
  int a##T(T* v);               \
  Length f##T(const T* v);
#define QZC_DECLARE_ALLOCATED(T) \
  T* a##T(void);                     \
  Length f##T(const T* v);
#define QZC_DECLARE_CODEC(T, form) QZC_DECLARE_##form(T)

QZC_PSERVER_TYPES(QZC_DECLARE_CODEC)

#ifdef __cplusplus
}
#endif

#endif
