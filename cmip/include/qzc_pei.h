// The records of the PEI module (the CMIS operations, the error PDU and the
// SNMP types carried inside a postmaster operation) and their readers and
// writers. Record rules as in qzc_pserver.h: m first in a SEQUENCE or SET,
// t first in a CHOICE, n and v for a list.
//
// The filter operators and, or and not are C++ keywords; their members are
// spelled and_, or_ and not_.
#ifndef QZC_PEI_H
#define QZC_PEI_H

#include <qzc_ber.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PEIRelativeDistinguishedName PEIRelativeDistinguishedName;
typedef struct PEIFilterItem PEIFilterItem;
typedef struct PEICMISFilter PEICMISFilter;
typedef struct PEIAgentTrapData PEIAgentTrapData;
typedef struct PEIGetInfoStatus PEIGetInfoStatus;
typedef struct PEISetInfoStatus PEISetInfoStatus;
typedef struct PEIModifyAttribute PEIModifyAttribute;
typedef struct PEIAttribute PEIAttribute;
typedef struct PEIGetListError PEIGetListError;
typedef struct PEISetListError PEISetListError;
typedef struct PEINoSuchAction PEINoSuchAction;
typedef struct PEIProcessingFailure PEIProcessingFailure;
typedef struct PEINoSuchEventType PEINoSuchEventType;
typedef struct PEINoSuchArgument PEINoSuchArgument;
typedef struct PEIInvalidArgumentValue PEIInvalidArgumentValue;
typedef struct PEIComplexityLimitation PEIComplexityLimitation;
typedef struct PEIActionError PEIActionError;
typedef struct PEIDeleteError PEIDeleteError;
typedef struct PEIVarBind PEIVarBind;

typedef int32_t PEIInvokeIDType;
typedef int16_t PEISupportedSync;

typedef struct PEIObjectClass {
  int t;
  union {
    objid globalForm;
    int32_t localForm;
  } v;
} PEIObjectClass;
typedef PEIObjectClass PEIAttributeId;
typedef PEIObjectClass PEIAttributeIdL;

typedef struct PEIActionTypeId {
  int t;
  union {
    objid globalForm;
    int32_t localForm;
  } v;
} PEIActionTypeId;

typedef struct PEIEventTypeId {
  int t;
  union {
    objid globalForm;
    int32_t localForm;
  } v;
} PEIEventTypeId;

typedef struct PEIRDNSequence {
  int n;
  PEIRelativeDistinguishedName* v[16];
} PEIRDNSequence;

typedef struct PEIObjectInstance {
  int t;
  union {
    PEIRDNSequence distinguishedName;
    octstgv nonSpecificForm;
    PEIRDNSequence localDistinguishedName;
  } v;
} PEIObjectInstance;

typedef struct PEIWyckSmi {
  int t;
  union {
    // The octet a BOOLEAN was packed as; any but 0 is TRUE on the wire.
    uint8_t boolean;
    bits bitstring;
    double real;
    atime utctime;
    atime gtime;
    QZC_OCTSTG(8) int64;
    QZC_OCTSTG(16) int128;
    int32_t int32;
    int16_t int16;
  } v;
} PEIWyckSmi;

typedef struct PEICmotSysId {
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
} PEICmotSysId;

typedef struct PEIAttributeValue {
  int t;
  union {
    int32_t snumber;
    octstgv sstring;
    objid object;
    octstgv real;
    QZC_OCTSTG(4) internet;
    uint32_t counter;
    uint32_t gauge;
    uint32_t ticks;
    octstgv arbitrary;
    any_type av;
    PEIWyckSmi wycksmi;
    PEICmotSysId cmotSysId;
  } v;
} PEIAttributeValue;

typedef struct PEIAttributeValueAssertion {
  int m;
  objid attributeType;
  PEIAttributeValue attributeValue;
} PEIAttributeValueAssertion;

struct PEIRelativeDistinguishedName {
  int n;
  PEIAttributeValueAssertion v[6];
};

struct PEIAttribute {
  int m;
  PEIAttributeId attributeId;
  PEIAttributeValue attributeValue;
};

struct PEIModifyAttribute {
  int m;
  int16_t modifyOperator;
  PEIAttributeId attributeId;
  PEIAttributeValue attributeValue;
};

typedef struct PEIScope {
  int t;
  union {
    int16_t integer;
    int32_t individualLevels;
    int32_t baseToNthLevel;
  } v;
} PEIScope;

typedef struct PEIBaseManagedObjectId {
  int m;
  PEIObjectClass* baseManagedObjectClass;
  PEIObjectInstance baseManagedObjectInstance;
} PEIBaseManagedObjectId;

typedef struct PEIActionInfo {
  int m;
  PEIActionTypeId actionType;
  any_type actionInfoArg;
} PEIActionInfo;

typedef struct PEIEventInfo {
  int t;
  union {
    any_type cmisevent;
    PEIAgentTrapData* agenttrap;
  } v;
} PEIEventInfo;

typedef struct PEIFilterList {
  int n;
  PEICMISFilter* v[64];
} PEIFilterList;

struct PEICMISFilter {
  int t;
  union {
    PEIFilterItem* item;
    PEIFilterList and_;
    PEIFilterList or_;
    PEICMISFilter* not_;
  } v;
};

// One substrings element: its choice code, then the implicit SEQUENCE.
typedef struct PEISubstring {
  int t;
  int m;
  PEIAttributeId attributeId;
  PEIAttributeValue strings;
} PEISubstring;

typedef struct PEISubstringList {
  int n;
  PEISubstring v[8];
} PEISubstringList;

struct PEIFilterItem {
  int t;
  union {
    PEIAttribute* equality;
    PEISubstringList substrings;
    PEIAttribute* greaterOrEqual;
    PEIAttribute* lessOrEqual;
    PEIAttributeId present;
    PEIAttribute* subsetOf;
    PEIAttribute* supersetOf;
    PEIAttribute* nonNullSetIntersection;
  } v;
};

typedef struct PEIAttributeIdList {
  int n;
  PEIAttributeIdL* v[128];
} PEIAttributeIdList;

typedef struct PEIAttributeList {
  int n;
  PEIAttribute* v[128];
} PEIAttributeList;

// The request head shared by the get, set, action and delete arguments.
#define QZC_PEI_REQUEST_HEAD                      \
  int m;                                          \
  PEIObjectClass* baseManagedObjectClass;         \
  PEIObjectInstance baseManagedObjectInstance;    \
  ext_type accessControl;                         \
  int16_t synchronization;                        \
  PEIScope scope;                                 \
  PEICMISFilter* filter;

typedef struct PEIGetArgument {
  QZC_PEI_REQUEST_HEAD
  PEIAttributeIdList attributeIdList;
} PEIGetArgument;

typedef struct PEIModifyAttributeList {
  int n;
  PEIModifyAttribute* v[128];
} PEIModifyAttributeList;

typedef struct PEISetArgument {
  QZC_PEI_REQUEST_HEAD
  PEIModifyAttributeList modifyAttributeList;
} PEISetArgument;

typedef struct PEIActionArgument {
  QZC_PEI_REQUEST_HEAD
  PEIActionInfo actionInfo;
} PEIActionArgument;

typedef struct PEIDeleteArgument {
  QZC_PEI_REQUEST_HEAD
} PEIDeleteArgument;

typedef struct PEICreateArgument_choice {
  int t;
  union {
    PEIRDNSequence distinguishedName;
    octstgv nonSpecificForm;
    PEIRDNSequence localDistinguishedName;
    PEIObjectInstance superiorObjectInstance;
  } v;
} PEICreateArgument_choice;

typedef struct PEICreateArgument {
  int m;
  PEIObjectClass* managedObjectClass;
  PEICreateArgument_choice choice;
  ext_type accessControl;
  PEIObjectInstance referenceObjectInstance;
  PEIAttributeList attributeList;
} PEICreateArgument;

typedef struct PEIEventReportArgument {
  int m;
  PEIObjectClass* managedObjectClass;
  PEIObjectInstance managedObjectInstance;
  atime eventTime;
  PEIEventTypeId eventType;
  PEIEventInfo eventInfo;
} PEIEventReportArgument;

// The result head shared by every result.
#define QZC_PEI_RESULT_HEAD                    \
  int m;                                       \
  PEIObjectClass* managedObjectClass;          \
  PEIObjectInstance managedObjectInstance;     \
  atime currentTime;

typedef struct PEIGetResult {
  QZC_PEI_RESULT_HEAD
  PEIAttributeList attributeList;
} PEIGetResult;
typedef PEIGetResult PEISetResult;
typedef PEIGetResult PEICreateResult;

typedef struct PEIDeleteResult {
  QZC_PEI_RESULT_HEAD
} PEIDeleteResult;

typedef struct PEIActionResult_actionReply {
  int m;
  PEIActionTypeId actionType;
  any_type actionReplyInfo;
} PEIActionResult_actionReply;

typedef struct PEIActionResult {
  QZC_PEI_RESULT_HEAD
  PEIActionResult_actionReply actionReply;
} PEIActionResult;

typedef struct PEIEventReportResult_eventReply {
  int m;
  PEIEventTypeId eventType;
  any_type eventReplyInfo;
} PEIEventReportResult_eventReply;

typedef struct PEIEventReportResult {
  QZC_PEI_RESULT_HEAD
  PEIEventReportResult_eventReply eventReply;
} PEIEventReportResult;

// ---- error PDU -------------------------------------------------------------

typedef struct PEIGetInfoStatus_attributeIdError {
  int m;
  int16_t errorStatus;
  PEIAttributeId attributeId;
} PEIGetInfoStatus_attributeIdError;

struct PEIGetInfoStatus {
  int t;
  union {
    PEIGetInfoStatus_attributeIdError attributeIdError;
    PEIAttribute* attribute;
  } v;
};

typedef struct PEISetInfoStatus_attributeError {
  int m;
  int16_t errorStatus;
  int16_t modifyOperator;
  PEIAttributeId attributeId;
  PEIAttributeValue attributeValue;
} PEISetInfoStatus_attributeError;

struct PEISetInfoStatus {
  int t;
  union {
    PEISetInfoStatus_attributeError attributeError;
    PEIAttribute* attribute;
  } v;
};

typedef struct PEIGetInfoList {
  int n;
  PEIGetInfoStatus* v[128];
} PEIGetInfoList;

typedef struct PEISetInfoList {
  int n;
  PEISetInfoStatus* v[128];
} PEISetInfoList;

struct PEIGetListError {
  QZC_PEI_RESULT_HEAD
  PEIGetInfoList getInfoList;
};

struct PEISetListError {
  QZC_PEI_RESULT_HEAD
  PEISetInfoList setInfoList;
};

struct PEINoSuchAction {
  int m;
  PEIObjectClass* managedObjectClass;
  PEIActionTypeId actionType;
};

struct PEINoSuchEventType {
  int m;
  PEIObjectClass* managedObjectClass;
  PEIEventTypeId eventType;
};

typedef struct PEINoSuchArgument_actionId {
  int m;
  PEIObjectClass* managedObjectClass;
  PEIActionTypeId actionType;
} PEINoSuchArgument_actionId;

typedef struct PEINoSuchArgument_eventId {
  int m;
  PEIObjectClass* managedObjectClass;
  PEIEventTypeId eventType;
} PEINoSuchArgument_eventId;

struct PEINoSuchArgument {
  int t;
  union {
    PEINoSuchArgument_actionId actionId;
    PEINoSuchArgument_eventId eventId;
  } v;
};

typedef struct PEIInvalidArgumentValue_eventValue {
  int m;
  PEIEventTypeId eventType;
  PEIEventInfo eventInfo;
} PEIInvalidArgumentValue_eventValue;

struct PEIInvalidArgumentValue {
  int t;
  union {
    PEIActionInfo actionValue;
    PEIInvalidArgumentValue_eventValue eventValue;
  } v;
};

typedef struct PEIProcessingFailure_specificErrorInfo {
  int m;
  objid errorId;
  any_type errorInfo;
} PEIProcessingFailure_specificErrorInfo;

typedef struct PEIProcessingFailure_processfaildata {
  int m;
  PEIObjectClass* managedObjectClass;
  PEIObjectInstance managedObjectInstance;
  PEIProcessingFailure_specificErrorInfo specificErrorInfo;
} PEIProcessingFailure_processfaildata;

struct PEIProcessingFailure {
  int m;
  PEIProcessingFailure_processfaildata processfaildata;
};

typedef struct PEIComplexityLimitation_complimitdata {
  int m;
  PEIScope scope;
  PEICMISFilter* filter;
  int16_t sync;
} PEIComplexityLimitation_complimitdata;

struct PEIComplexityLimitation {
  int m;
  PEIComplexityLimitation_complimitdata complimitdata;
};

typedef struct PEIActionError_errorInfo {
  int t;
  union {
    objid globalForm;
    int32_t localForm;
    PEINoSuchArgument* actionArgument;
    PEIInvalidArgumentValue* argumentValue;
  } v;
} PEIActionError_errorInfo;

typedef struct PEIActionError_actionErrorInfo {
  int m;
  int16_t errorStatus;
  PEIActionError_errorInfo errorInfo;
} PEIActionError_actionErrorInfo;

struct PEIActionError {
  QZC_PEI_RESULT_HEAD
  PEIActionError_actionErrorInfo actionErrorInfo;
};

struct PEIDeleteError {
  QZC_PEI_RESULT_HEAD
  int16_t deleteErrorInfo;
};

typedef struct PEINMErrorPDU {
  int t;
  union {
    PEIObjectClass* noSuchObjectClass;
    PEIObjectInstance noSuchObjectInstance;
    int16_t syncNotSupported;
    PEICMISFilter* invalidFilter;
    PEIAttributeId noSuchAttributeId;
    PEIAttribute* invalidAttributeValue;
    PEIGetListError* getListError;
    PEISetListError* setListError;
    PEINoSuchAction* noSuchAction;
    PEIProcessingFailure* processingFailure;
    PEIObjectInstance duplMOInstance;
    PEIObjectInstance noSuchRefObject;
    PEINoSuchEventType* noSuchEventType;
    PEINoSuchArgument* noSuchArgument;
    PEIInvalidArgumentValue* invalidArgumentValue;
    PEIScope invalidScope;
    PEIObjectInstance invalidObjectInstance;
    PEIAttributeIdList missingAttributeValue;
    PEIBaseManagedObjectId classInstanceConflict;
    PEIComplexityLimitation* complexityLimitation;
    PEIInvokeIDType* noSuchInvokeId;
    int16_t invalidOperator;
    PEIActionError* actionError;
    PEIDeleteError* deleteError;
  } v;
} PEINMErrorPDU;

// ---- SNMP types -----------------------------------------------------------

typedef struct PEIVarBind_ovalue {
  int t;
  union {
    int32_t snumber;
    octstgv sstring;
    objid object;
    octstgv real;
    QZC_OCTSTG(4) internet;
    uint32_t counter;
    uint32_t gauge;
    uint32_t ticks;
    octstgv arbitrary;
  } v;
} PEIVarBind_ovalue;

struct PEIVarBind {
  int m;
  objid name;
  PEIVarBind_ovalue ovalue;
};

typedef struct PEIVarBindList {
  int n;
  PEIVarBind* v[64];
} PEIVarBindList;

typedef struct PEISNMPPDU {
  int m;
  int32_t request_id;
  int16_t error_status;
  int16_t error_index;
  PEIVarBindList variable_bindings;
} PEISNMPPDU;

typedef struct PEISNMPMsg_agent_addr {
  int t;
  union {
    QZC_OCTSTG(4) internet;
  } v;
} PEISNMPMsg_agent_addr;

typedef struct PEISNMPMsg_trap {
  int m;
  objid enterprise;
  PEISNMPMsg_agent_addr agent_addr;
  int32_t generic_trap;
  int32_t specific_trap;
  uint32_t time_stamp;
  PEIVarBindList variable_bindings;
} PEISNMPMsg_trap;

typedef struct PEISNMPMsg {
  int t;
  union {
    PEISNMPPDU get_request;
    PEISNMPPDU get_next_request;
    PEISNMPPDU get_response;
    PEISNMPPDU set_request;
    PEISNMPMsg_trap trap;
  } v;
} PEISNMPMsg;

struct PEIAgentTrapData {
  int m;
  int32_t generic_trap;
  int32_t specific_trap;
  uint32_t time_stamp;
  octstgv community;
  PEIVarBindList vbl;
};

typedef struct PEIGetNextPDU {
  int m;
  octstgv community;
  int16_t error_status;
  int32_t error_index;
  PEIVarBindList variable_bindings;
} PEIGetNextPDU;

// ---- the message ----------------------------------------------------------

typedef struct PEIMSG {
  int t;
  union {
    PEIEventReportArgument* cmisEventReport;
    PEIEventReportArgument* cmisConfEventReport;
    PEIEventReportResult* cmisConfEventResult;
    PEIGetArgument cmisGetRequest;
    PEIGetResult* cmisGetResult;
    PEISetArgument cmisSetRequest;
    PEISetArgument cmisConfSetRequest;
    PEISetResult* cmisConfSetResult;
    PEIActionArgument* cmisActionRequest;
    PEIActionArgument* cmisConfActionRequest;
    PEIActionResult* cmisConfActionResult;
    PEICreateArgument* cmisCreateRequest;
    PEICreateResult* cmisCreateResult;
    PEIDeleteArgument cmisDeleteRequest;
    PEIDeleteResult* cmisDeleteResult;
    PEINMErrorPDU* errorPDU;
    PEIGetNextPDU* getNextPDU;
    PEIInvokeIDType* cmisCancelGetRequest;
  } v;
} PEIMSG;

// The types with readers and writers of their own; forms as in qzc_pserver.h.
// One record layout serves ObjectClass, AttributeId and AttributeIdL, and one
// GetResult, SetResult and CreateResult.
#define QZC_PEI_TYPES(X)                 \
  X(PEIMSG, ALLOCATED)                   \
  X(PEIObjectClass, ALLOCATED)           \
  X(PEIAttributeId, EMBEDDED)            \
  X(PEIAttributeIdL, ALLOCATED)          \
  X(PEIActionTypeId, EMBEDDED)           \
  X(PEIEventTypeId, EMBEDDED)            \
  X(PEIInvokeIDType, ALLOCATED)          \
  X(PEIObjectInstance, EMBEDDED)         \
  X(PEIRDNSequence, EMBEDDED)            \
  X(PEIRelativeDistinguishedName, ALLOCATED) \
  X(PEIAttributeValueAssertion, EMBEDDED) \
  X(PEIAttributeValue, EMBEDDED)         \
  X(PEIAttribute, ALLOCATED)             \
  X(PEIModifyAttribute, ALLOCATED)       \
  X(PEIScope, EMBEDDED)                  \
  X(PEIBaseManagedObjectId, EMBEDDED)    \
  X(PEIActionInfo, EMBEDDED)             \
  X(PEIEventInfo, EMBEDDED)              \
  X(PEICMISFilter, ALLOCATED)            \
  X(PEIFilterItem, ALLOCATED)            \
  X(PEISetArgument, EMBEDDED)            \
  X(PEIActionArgument, ALLOCATED)        \
  X(PEICreateArgument, ALLOCATED)        \
  X(PEIEventReportArgument, ALLOCATED)   \
  X(PEIGetResult, ALLOCATED)             \
  X(PEISetResult, ALLOCATED)             \
  X(PEICreateResult, ALLOCATED)          \
  X(PEIDeleteResult, ALLOCATED)          \
  X(PEIActionResult, ALLOCATED)          \
  X(PEIEventReportResult, ALLOCATED)     \
  X(PEINMErrorPDU, ALLOCATED)            \
  X(PEIGetListError, ALLOCATED)          \
  X(PEISetListError, ALLOCATED)          \
  X(PEIGetInfoStatus, ALLOCATED)         \
  X(PEISetInfoStatus, ALLOCATED)         \
  X(PEINoSuchAction, ALLOCATED)          \
  X(PEINoSuchEventType, ALLOCATED)       \
  X(PEINoSuchArgument, ALLOCATED)        \
  X(PEIInvalidArgumentValue, ALLOCATED)  \
  X(PEIProcessingFailure, ALLOCATED)     \
  X(PEIComplexityLimitation, ALLOCATED)  \
  X(PEIActionError, ALLOCATED)           \
  X(PEIDeleteError, ALLOCATED)           \
  X(PEISupportedSync, ALLOCATED)         \
  X(PEIVarBind, ALLOCATED)               \
  X(PEIVarBindList, EMBEDDED)            \
  X(PEISNMPPDU, EMBEDDED)                \
  X(PEISNMPMsg, ALLOCATED)               \
  X(PEIAgentTrapData, ALLOCATED)         \
  X(PEIGetNextPDU, ALLOCATED)

#ifndef QZC_DECLARE_CODEC
#define QZC_DECLARE_EMBEDDED(T) \
  int a##T(T* v);               \
  Length f##T(const T* v);
#define QZC_DECLARE_ALLOCATED(T) \
  T* a##T(void);                     \
  Length f##T(const T* v);
#define QZC_DECLARE_CODEC(T, form) QZC_DECLARE_##form(T)
#endif

QZC_PEI_TYPES(QZC_DECLARE_CODEC)

#ifdef __cplusplus
}
#endif

#endif
