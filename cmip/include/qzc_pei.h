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

struct PEIRelativeDistinguishedName;
struct PEIFilterItem;
struct PEICMISFilter;
struct PEIAgentTrapData;
struct PEIGetInfoStatus;
struct PEISetInfoStatus;
struct PEIModifyAttribute;
struct PEIAttribute;
struct PEIGetListError;
struct PEISetListError;
struct PEINoSuchAction;
struct PEIProcessingFailure;
struct PEINoSuchEventType;
struct PEINoSuchArgument;
struct PEIInvalidArgumentValue;
struct PEIComplexityLimitation;
struct PEIActionError;
struct PEIDeleteError;
struct PEIVarBind;

typedef int32_t PEIInvokeIDType;
typedef int16_t PEISupportedSync;

struct PEIObjectClass {
  int t;
  union {
    objid globalForm;
    int32_t localForm;
  } v;
};
typedef PEIObjectClass PEIAttributeId;
typedef PEIObjectClass PEIAttributeIdL;

struct PEIActionTypeId {
  int t;
  union {
    objid globalForm;
    int32_t localForm;
  } v;
};

struct PEIEventTypeId {
  int t;
  union {
    objid globalForm;
    int32_t localForm;
  } v;
};

struct PEIRDNSequence {
  int n;
  PEIRelativeDistinguishedName* v[16];
};

struct PEIObjectInstance {
  int t;
  union {
    PEIRDNSequence distinguishedName;
    octstgv nonSpecificForm;
    PEIRDNSequence localDistinguishedName;
  } v;
};

struct PEIWyckSmi {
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

struct PEICmotSysId {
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

struct PEIAttributeValue {
  int t;
  union {
    int32_t snumber;
    octstgv sstring;
    objid object;
    octstgv real;
    octstgN<4> internet;
    uint32_t counter;
    uint32_t gauge;
    uint32_t ticks;
    octstgv arbitrary;
    any_type av;
    PEIWyckSmi wycksmi;
    PEICmotSysId cmotSysId;
  } v;
};

struct PEIAttributeValueAssertion {
  int m;
  objid attributeType;
  PEIAttributeValue attributeValue;
};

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

struct PEIScope {
  int t;
  union {
    int16_t integer;
    int32_t individualLevels;
    int32_t baseToNthLevel;
  } v;
};

struct PEIBaseManagedObjectId {
  int m;
  PEIObjectClass* baseManagedObjectClass;
  PEIObjectInstance baseManagedObjectInstance;
};

struct PEIActionInfo {
  int m;
  PEIActionTypeId actionType;
  any_type actionInfoArg;
};

struct PEIEventInfo {
  int t;
  union {
    any_type cmisevent;
    PEIAgentTrapData* agenttrap;
  } v;
};

struct PEIFilterList {
  int n;
  PEICMISFilter* v[64];
};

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
struct PEISubstring {
  int t;
  int m;
  PEIAttributeId attributeId;
  PEIAttributeValue strings;
};

struct PEISubstringList {
  int n;
  PEISubstring v[8];
};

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

struct PEIAttributeIdList {
  int n;
  PEIAttributeIdL* v[128];
};

struct PEIAttributeList {
  int n;
  PEIAttribute* v[128];
};

// The request head shared by the get, set, action and delete arguments.
#define QZC_PEI_REQUEST_HEAD                      \
  int m;                                          \
  PEIObjectClass* baseManagedObjectClass;         \
  PEIObjectInstance baseManagedObjectInstance;    \
  ext_type accessControl;                         \
  int16_t synchronization;                        \
  PEIScope scope;                                 \
  PEICMISFilter* filter;

struct PEIGetArgument {
  QZC_PEI_REQUEST_HEAD
  PEIAttributeIdList attributeIdList;
};

struct PEIModifyAttributeList {
  int n;
  PEIModifyAttribute* v[128];
};

struct PEISetArgument {
  QZC_PEI_REQUEST_HEAD
  PEIModifyAttributeList modifyAttributeList;
};

struct PEIActionArgument {
  QZC_PEI_REQUEST_HEAD
  PEIActionInfo actionInfo;
};

struct PEIDeleteArgument {
  QZC_PEI_REQUEST_HEAD
};

struct PEICreateArgument_choice {
  int t;
  union {
    PEIRDNSequence distinguishedName;
    octstgv nonSpecificForm;
    PEIRDNSequence localDistinguishedName;
    PEIObjectInstance superiorObjectInstance;
  } v;
};

struct PEICreateArgument {
  int m;
  PEIObjectClass* managedObjectClass;
  PEICreateArgument_choice choice;
  ext_type accessControl;
  PEIObjectInstance referenceObjectInstance;
  PEIAttributeList attributeList;
};

struct PEIEventReportArgument {
  int m;
  PEIObjectClass* managedObjectClass;
  PEIObjectInstance managedObjectInstance;
  atime eventTime;
  PEIEventTypeId eventType;
  PEIEventInfo eventInfo;
};

// The result head shared by every result.
#define QZC_PEI_RESULT_HEAD                    \
  int m;                                       \
  PEIObjectClass* managedObjectClass;          \
  PEIObjectInstance managedObjectInstance;     \
  atime currentTime;

struct PEIGetResult {
  QZC_PEI_RESULT_HEAD
  PEIAttributeList attributeList;
};
typedef PEIGetResult PEISetResult;
typedef PEIGetResult PEICreateResult;

struct PEIDeleteResult {
  QZC_PEI_RESULT_HEAD
};

struct PEIActionResult_actionReply {
  int m;
  PEIActionTypeId actionType;
  any_type actionReplyInfo;
};

struct PEIActionResult {
  QZC_PEI_RESULT_HEAD
  PEIActionResult_actionReply actionReply;
};

struct PEIEventReportResult_eventReply {
  int m;
  PEIEventTypeId eventType;
  any_type eventReplyInfo;
};

struct PEIEventReportResult {
  QZC_PEI_RESULT_HEAD
  PEIEventReportResult_eventReply eventReply;
};

// ---- error PDU -------------------------------------------------------------

struct PEIGetInfoStatus_attributeIdError {
  int m;
  int16_t errorStatus;
  PEIAttributeId attributeId;
};

struct PEIGetInfoStatus {
  int t;
  union {
    PEIGetInfoStatus_attributeIdError attributeIdError;
    PEIAttribute* attribute;
  } v;
};

struct PEISetInfoStatus_attributeError {
  int m;
  int16_t errorStatus;
  int16_t modifyOperator;
  PEIAttributeId attributeId;
  PEIAttributeValue attributeValue;
};

struct PEISetInfoStatus {
  int t;
  union {
    PEISetInfoStatus_attributeError attributeError;
    PEIAttribute* attribute;
  } v;
};

struct PEIGetInfoList {
  int n;
  PEIGetInfoStatus* v[128];
};

struct PEISetInfoList {
  int n;
  PEISetInfoStatus* v[128];
};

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

struct PEINoSuchArgument_actionId {
  int m;
  PEIObjectClass* managedObjectClass;
  PEIActionTypeId actionType;
};

struct PEINoSuchArgument_eventId {
  int m;
  PEIObjectClass* managedObjectClass;
  PEIEventTypeId eventType;
};

struct PEINoSuchArgument {
  int t;
  union {
    PEINoSuchArgument_actionId actionId;
    PEINoSuchArgument_eventId eventId;
  } v;
};

struct PEIInvalidArgumentValue_eventValue {
  int m;
  PEIEventTypeId eventType;
  PEIEventInfo eventInfo;
};

struct PEIInvalidArgumentValue {
  int t;
  union {
    PEIActionInfo actionValue;
    PEIInvalidArgumentValue_eventValue eventValue;
  } v;
};

struct PEIProcessingFailure_specificErrorInfo {
  int m;
  objid errorId;
  any_type errorInfo;
};

struct PEIProcessingFailure_processfaildata {
  int m;
  PEIObjectClass* managedObjectClass;
  PEIObjectInstance managedObjectInstance;
  PEIProcessingFailure_specificErrorInfo specificErrorInfo;
};

struct PEIProcessingFailure {
  int m;
  PEIProcessingFailure_processfaildata processfaildata;
};

struct PEIComplexityLimitation_complimitdata {
  int m;
  PEIScope scope;
  PEICMISFilter* filter;
  int16_t sync;
};

struct PEIComplexityLimitation {
  int m;
  PEIComplexityLimitation_complimitdata complimitdata;
};

struct PEIActionError_errorInfo {
  int t;
  union {
    objid globalForm;
    int32_t localForm;
    PEINoSuchArgument* actionArgument;
    PEIInvalidArgumentValue* argumentValue;
  } v;
};

struct PEIActionError_actionErrorInfo {
  int m;
  int16_t errorStatus;
  PEIActionError_errorInfo errorInfo;
};

struct PEIActionError {
  QZC_PEI_RESULT_HEAD
  PEIActionError_actionErrorInfo actionErrorInfo;
};

struct PEIDeleteError {
  QZC_PEI_RESULT_HEAD
  int16_t deleteErrorInfo;
};

struct PEINMErrorPDU {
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
};

// ---- SNMP types -----------------------------------------------------------

struct PEIVarBind_ovalue {
  int t;
  union {
    int32_t snumber;
    octstgv sstring;
    objid object;
    octstgv real;
    octstgN<4> internet;
    uint32_t counter;
    uint32_t gauge;
    uint32_t ticks;
    octstgv arbitrary;
  } v;
};

struct PEIVarBind {
  int m;
  objid name;
  PEIVarBind_ovalue ovalue;
};

struct PEIVarBindList {
  int n;
  PEIVarBind* v[64];
};

struct PEISNMPPDU {
  int m;
  int32_t request_id;
  int16_t error_status;
  int16_t error_index;
  PEIVarBindList variable_bindings;
};

struct PEISNMPMsg_agent_addr {
  int t;
  union {
    octstgN<4> internet;
  } v;
};

struct PEISNMPMsg_trap {
  int m;
  objid enterprise;
  PEISNMPMsg_agent_addr agent_addr;
  int32_t generic_trap;
  int32_t specific_trap;
  uint32_t time_stamp;
  PEIVarBindList variable_bindings;
};

struct PEISNMPMsg {
  int t;
  union {
    PEISNMPPDU get_request;
    PEISNMPPDU get_next_request;
    PEISNMPPDU get_response;
    PEISNMPPDU set_request;
    PEISNMPMsg_trap trap;
  } v;
};

struct PEIAgentTrapData {
  int m;
  int32_t generic_trap;
  int32_t specific_trap;
  uint32_t time_stamp;
  octstgv community;
  PEIVarBindList vbl;
};

struct PEIGetNextPDU {
  int m;
  octstgv community;
  int16_t error_status;
  int32_t error_index;
  PEIVarBindList variable_bindings;
};

// ---- the message ----------------------------------------------------------

struct PEIMSG {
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
};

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
  T* a##T();                     \
  Length f##T(const T* v);
#define QZC_DECLARE_CODEC(T, form) QZC_DECLARE_##form(T)
#endif

QZC_PEI_TYPES(QZC_DECLARE_CODEC)

#endif
