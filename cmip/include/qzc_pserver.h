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

struct PSERVERRelativeDistinguishedName;
struct PSERVERFullSmi;
struct PSERVERAETitle;
struct PSERVERConnectionParms;
struct PSERVEREnvironmentParms;
struct PSERVERPresentationAddress;

typedef ext_type PSERVERNmPEIOperation;
typedef octstgN<512> PSERVERNmName;
typedef octstgN<512> PSERVERArpaNodeName;

struct PSERVERProtocolFu {
  int m;
  int16_t mode;
  int16_t conf;
  int16_t op;
};

struct PSERVERPsSnmpInfo {
  int m;
  int16_t version;
  octstgv community;
};

struct PSERVERAsyncError {
  int m;
  int16_t source;
  int16_t reason;
  int16_t id;
  int16_t logInstance;
  octstgN<512> data;
  octstgN<512> coded;
};

struct PSERVERSocketAddress {
  int m;
  octstgN<4> ip;
  int32_t port;
  int16_t protocol;
};

struct PSERVERLocalAddress {
  int t;
  union {
    int16_t paddr;
  } v;
};

struct PSERVERPresentationAddress {
  int m;
  octstgN<32> psuf;
  octstgN<32> ssuf;
  octstgN<32> tsuf;
  octstgN<32> nsuf;
};

struct PSERVERNmAddress {
  int t;
  union {
    PSERVERArpaNodeName* nodename;
    PSERVERSocketAddress* ipaddress;
    PSERVERLocalAddress* local;
    PSERVERPresentationAddress* paddr;
    PSERVERAETitle* aetitle;
  } v;
};

struct PSERVERWyckSmi {
  int t;
  union {
    bool boolean;
    bits bitstring;
    double real;
    atime utctime;
    atime gtime;
    octstgN<8> int64;
    octstgN<16> int128;
    int32_t int32;
    int16_t int16;
  } v;
};

struct PSERVERCmotSysId {
  int t;
  union {
    octstgv arbitrary;
    int16_t proxyIndex;
    octstgN<4> inetAddr;
    octstgv domainName;
    octstgv mac802Addr;
    octstgv x121Addr;
    octstgv nsap;
    octstgv netbiosName;
    octstgv snaName;
    objid adminId;
  } v;
};

struct PSERVERAttributeValue {
  int t;
  union {
    any_type av;
    PSERVERWyckSmi wycksmi;
    PSERVERCmotSysId cmotSysId;
    PSERVERFullSmi* fullsmi;
    octstgN<4> internet;
    uint32_t counter;
    uint32_t gauge;
    uint32_t ticks;
    octstgv arbitrary;
    int32_t snumber;
    octstgv sstring;
    octstgv real;
    objid object;
  } v;
};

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

struct PSERVERAttributeValueAssertion {
  int m;
  objid attributeType;
  PSERVERAttributeValue attributeValue;
};

struct PSERVERRelativeDistinguishedName {
  int n;
  PSERVERAttributeValueAssertion v[6];
};

struct PSERVERRDNSequence {
  int n;
  PSERVERRelativeDistinguishedName* v[16];
};

struct PSERVERObjectClass {
  int t;
  union {
    objid globalForm;
    int32_t localForm;
  } v;
};

struct PSERVERObjectInstance {
  int t;
  union {
    PSERVERRDNSequence distinguishedName;
    octstgv nonSpecificForm;
    PSERVERRDNSequence localDistinguishedName;
  } v;
};

struct PSERVERAETitle_form1 {
  int m;
  PSERVERRDNSequence apTitle;
  PSERVERRelativeDistinguishedName* aeQualifier;
  int16_t apInvoc;
  int16_t aeInvoc;
};

struct PSERVERAETitle_form2 {
  int m;
  objid apTitle;
  int16_t aeQualifier;
  int16_t apInvoc;
  int16_t aeInvoc;
};

struct PSERVERAETitle {
  int t;
  union {
    PSERVERAETitle_form1 form1;
    PSERVERAETitle_form2 form2;
  } v;
};

struct PSERVERConnectionAddress {
  int t;
  union {
    PSERVERPresentationAddress* presentationaddress;
    octstgN<4> networkaddress;
  } v;
};

struct PSERVERConnectionTitle {
  int t;
  union {
    PSERVERAETitle* aetitle;
    octstgN<512> entityname;
  } v;
};

struct PSERVERXMPAccessControl_userpassword {
  int m;
  octstgN<512> user;
  octstgN<512> password;
};

struct PSERVERXMPAccessControl {
  int t;
  union {
    octstgN<16> communityname;
    ext_type externalac;
    octstgN<512> kerberosticket;
    PSERVERXMPAccessControl_userpassword userpassword;
  } v;
};

struct PSERVERConnectionParms_role {
  int m;
  bool managing;
  bool monitoring;
  bool performing;
  bool reporting;
};

// extendedservice is carried by neither side: the wire has four flags.
struct PSERVERConnectionParms_functionalunits {
  int m;
  bool multipleobject;
  bool filter;
  bool multiplereply;
  bool cancelget;
  bool extendedservice;
};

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

struct PSERVEREnvironmentParms_extensions {
  int m;
  bool critical;
  int16_t extensionidentifier;
  any_type itemparms;
};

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

struct PSERVERPsOpenReq {
  int m;
  octstgN<512> nmUserName;
  octstgN<512> nmCommChar;
  octstgN<512> passwd;
  int32_t pid;
  PSERVERConnectionParms* connectparms;
};

struct PSERVERPsCloseReq {
  int m;
  int16_t applicationId;
  PSERVERConnectionParms* connectparms;
};

struct PSERVERPsControlReq_reconfig {
  int m;
  octstgN<512> password;
  octstgN<512> configfile;
};

struct PSERVERPsControlReq_special {
  int m;
  octstgN<512> password;
  int16_t command;
  octstgN<512> otherinfo;
};

struct PSERVERPsControlReq_choice {
  int t;
  union {
    octstgN<512> getProfile;
    PSERVERPsControlReq_reconfig reconfig;
    PSERVERPsControlReq_special special;
  } v;
};

struct PSERVERPsControlReq {
  int m;
  int16_t applicationId;
  PSERVERPsControlReq_choice choice;
};

struct PSERVERPsOperationReq {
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
};

struct PSERVERPsOpenRsp {
  int m;
  int16_t applicationId;
  int16_t openStatus;
  PSERVERConnectionParms* connectparms;
};

struct PSERVERPsCloseRsp {
  int m;
  int16_t closeStatus;
};

struct PSERVERPsControlRsp_getProfile {
  int m;
  int16_t stacks;
  octstgN<512> version;
};

struct PSERVERPsControlRsp_choice {
  int t;
  union {
    PSERVERPsControlRsp_getProfile getProfile;
    int16_t reconfig;
    int16_t special;
  } v;
};

struct PSERVERPsControlRsp {
  int m;
  PSERVERPsControlRsp_choice choice;
  int16_t controlStatus;
};

struct PSERVERPsReadRsp {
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
};

struct PSERVERPsHeader_psreq {
  int t;
  union {
    PSERVERPsOpenReq* openReq;
    PSERVERPsCloseReq* closeReq;
    PSERVERPsControlReq* controlReq;
    PSERVERPsOperationReq* operationReq;
  } v;
};

struct PSERVERPsHeader_psrsp {
  int t;
  union {
    PSERVERPsOpenRsp* openRsp;
    PSERVERPsCloseRsp* closeRsp;
    PSERVERPsControlRsp* controlRsp;
    PSERVERPsReadRsp* readRsp;
  } v;
};

struct PSERVERPsHeader {
  int t;
  union {
    PSERVERPsHeader_psreq psreq;
    PSERVERPsHeader_psrsp psrsp;
  } v;
};

struct PSERVERMSG {
  int m;
  int16_t nmVersion;
  PSERVERPsHeader* nmControlHeader;
  PSERVERNmPEIOperation* nmOperation;
};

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
  T* a##T();                     \
  Length f##T(const T* v);
#define QZC_DECLARE_CODEC(T, form) QZC_DECLARE_##form(T)

QZC_PSERVER_TYPES(QZC_DECLARE_CODEC)

#endif
