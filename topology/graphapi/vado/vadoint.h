// The graph API's inside: the process state, the exchange with dadi, the
// index and status routines, the record conversions, the row builders and
// the checks that the public calls are made of.
#pragma once

#include "qzoidtree.h"
#include "qzwtypes.h"
#include "vado.h"
#include "zrotentry.h"
#include "zrotsession.h"

// ---- process state ---------------------------------------------------------------
extern TopoMgrSessionAppl* _vadoSession;
// Questions go through this object and changes through _vadoSession. It is created from the
// session, so the two are replaced together.
extern TopoTables* _vadoTpTables;
// The flag that vadoNotInitialized tests. Testing the session pointer instead would let calls
// through after a connection has broken.
extern bool _alreadyInitialized;
// Raised to 1 by the first successful QZwDbInit and set back to 0 by vadoDone.
extern int _qzwConnected;
// True while the protocol tables are loaded. Code that frees the tables has to clear it, or
// vadoInit will not load them again.
extern bool _isParsed;
// Set once vadoInit has stored _arcDirection and _checkOn, which protects them from the arguments
// of later calls.
extern bool _isConfigurated;
extern vadoBooleanType _arcDirection;
extern vadoBooleanType _checkOn;
// Address of the session when the server is the local host. For another server _vadoSocketService
// is used together with the host name.
extern const char* _vadoSocketPath;
extern const char* _vadoSocketService;

extern unsigned int _syncCreation;
extern unsigned int _timeOut;
extern unsigned int _qzwDbSleepTime;
// Filled, like _protocolNames, by vadoLoadProtocols on the first complete vadoInit, so neither
// should be relied on before that or after vadoDone.
extern OidNode _oidnode;
extern QZwEnumConstants* _protocolNames;
extern const char* _vadoNameString;
extern const char* _vadoAddressString;
extern const char* _vadoArcString;

// The manager's "don't care" binding differs from the API's.
enum : int32_t { VADO_DONT_CARE = DONT_CARE_NAME_BINDING };
// The flag a label or icon change of an object's own graphic carries.
enum : uint32_t { OWN_GRAPHIC_ONLY = 0x2000000u };

// True, with 29 in vadoErrno, when there is no session to work on.
inline bool vadoNotInitialized() {
    // On this path vadoErrno keeps its earlier value. A caller that needs a clean one resets it
    // after this check, as vadoGet does.
    if (_alreadyInitialized) return false;
    vadoErrno = VADO_NOT_INITIALIZED;
    return true;
}

// The entry stays the caller's to delete, whatever the result. The session pointer is checked, but
// not _alreadyInitialized, so public calls go through vadoNotInitialized first.
vadoReturnCode SendTrapToGtm(Entry& entry);
// The first argument is the question and the second receives the rows. After a failure the list
// has been emptied with freeUp.
vadoReturnCode GetFromGtm(Entry& entry, EntryLst& entryLst);
// Loads the protocol table (oid_to_protocol) into _oidnode and _protocolNames.
void vadoLoadProtocols();
// vadoDone calls this without asking whether anything was loaded, so it has to cope with empty
// tables.
void vadoFreeProtocols();
// Stops watching the object database for the waits of synchronous creation.
void vadoForgetDbChanges();
// A new text of the "%s..." kind, or null when memory runs out.
char* vadoFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- index, endpoint, octet-string and status routines ---------------------------
vadoReturnCode NewOctetString(OctetString*& octet, const char* value);
// In this group the result comes back through the reference parameter at the front, and the return
// value is a code with 0 for success.
vadoReturnCode NewIndexOctetStr(OctetString*& octet, const char* value);
vadoReturnCode NewVadoOctetOctetStr(OctetString*& octet, const vadoOctetString* value);
// The vadofree routines release such a value with one free for the buffer and one for the struct,
// so what ends up in a record must be two separate malloc blocks.
vadoReturnCode OctetStrToVadoOctet(vadoOctetString*& value, const OctetString* octet);
// A text that goes into a record is later released with free, so it must come from malloc and must
// not be shared between two fields.
vadoReturnCode OctetToChar(char*& value, const OctetString* octet);
vadoReturnCode NewVertexProtocol(long& dst, vadoVertexProtocolType src);
vadoReturnCode VertexType(long& dest, vadoVertexType src);
vadoReturnCode MountGraphIndex(OctetString*& dstGProtocol, OctetString*& dstGName, const char* graphProtocol,
                               const char* graphName, vadoGraphType graphType);
// A vertex protocol is a number and so comes back as a long, where MountGraphIndex returns an
// octet string for the graph's protocol.
vadoReturnCode MountVertexIndex(long& dstVProtocol, OctetString*& dstVName, vadoVertexProtocolType vertexProtocol,
                                const char* vertexName);
// The naming argument tells how each protocol value is to be read. With
// ARC_VERTEX_GRAPH_NAME_BINDING the A protocol is a vertex number and the Z protocol a graph text,
// so a wrong binding would treat a number as a pointer.
vadoReturnCode MountEndpoints(vadoNameBindingType naming, endpointProtocol7603Type& dstAep, OctetString*& dstAepName,
                              endpointProtocol7603Type& dstZep, OctetString*& dstZepName,
                              vadoProtocolType aEndpointProtocol, const char* aEndpointName,
                              vadoProtocolType zEndpointProtocol, const char* zEndpointName);
// This overload handles the protocols alone, for callers that deal with the endpoint names
// themselves.
vadoReturnCode MountEndpoints(vadoNameBindingType naming, endpointProtocol7603Type& dstAep,
                              endpointProtocol7603Type& dstZep, vadoProtocolType aEndpointProtocol,
                              vadoProtocolType zEndpointProtocol);
// The bits for the two protocols differ between tables, 0x1 and 0x2 in an arc but 0x20 and 0x40 in
// a member arc, so they are passed as aAttr and zAttr beside the record's bitmap.
vadoReturnCode NewMountEndpoints(vadoNameBindingType naming, endpointProtocol7603Type& dstAep,
                                 endpointProtocol7603Type& dstZep, vadoProtocolType aEndpointProtocol,
                                 vadoProtocolType zEndpointProtocol, vadoAttributeBitmapType validAttr,
                                 vadoAttributeBitmapType aAttr, vadoAttributeBitmapType zAttr);
// The way back from a row to API values. A graph protocol stored in a record is later freed as
// text according to the binding, so each one needs its own malloc'd copy.
vadoReturnCode UnMountEndpoints(vadoNameBindingType naming, const endpointProtocol7603Type& aEp,
                                const endpointProtocol7603Type& zEp, vadoProtocolType& aEndpointProtocol,
                                vadoProtocolType& zEndpointProtocol);
// The bitmap and its two bits have the same roles as in NewMountEndpoints and must be those of the
// table being read.
vadoReturnCode NewUnMountEndpoints(vadoNameBindingType naming, const endpointProtocol7603Type& aEp,
                                   const endpointProtocol7603Type& zEp, vadoProtocolType& aEndpointProtocol,
                                   vadoProtocolType& zEndpointProtocol, vadoAttributeBitmapType validAttr,
                                   vadoAttributeBitmapType aAttr, vadoAttributeBitmapType zAttr);
// One API status is spread over four manager values, all returned through references.
// gtmToVADOStatus goes the other way.
vadoReturnCode MapQZwStatusTo7603Status(vadoStatusType status, long& operationalState, long& unknownStatus,
                                        long& availabilityStatus, long& alarmStatus);
// Returns the status itself and not a return code, so 0 must not be read as success here.
vadoStatusType gtmToVADOStatus(long operationalState, long unknownStatus, long availabilityStatus, long alarmStatus);
// Whether binding names a graph A (or Z) endpoint of an arc.
inline bool vadoAIsGraph(vadoNameBindingType b) { return b == ARC_GRAPH_GRAPH_NAME_BINDING || b == ARC_GRAPH_VERTEX_NAME_BINDING; }
// ARC_VERTEX_GRAPH_NAME_BINDING gives false for A and true for Z. A binding outside the three
// named in this pair gives false for both, and the protocols are then taken as vertex numbers.
inline bool vadoZIsGraph(vadoNameBindingType b) { return b == ARC_GRAPH_GRAPH_NAME_BINDING || b == ARC_VERTEX_GRAPH_NAME_BINDING; }

// ---- record conversions ------------------------------------------------------------
vadoReturnCode ConvertVertexToEntry(vadoVertex& vertex, Entry*& entry);
// The contract that the handlers and vadoGet depend on: a result of 0 leaves in entry a row made
// with new, which the caller deletes, and VADO_BAD_INDEX stands for a rejected index. The record's
// operation must be set beforehand, GET_OPERATION for a question.
vadoReturnCode ConvertGraphToEntry(vadoGraph& graph, Entry*& entry);
vadoReturnCode ConvertBoxToEntry(vadoBox& box, Entry*& entry);
// nameBinding has to be set in the record before the call, since it decides how both endpoint
// protocols are read.
vadoReturnCode ConvertArcToEntry(vadoArc& arc, Entry*& entry);
vadoReturnCode ConvertSapToEntry(vadoSap& sap, Entry*& entry);
vadoReturnCode ConvertSimpleConnToEntry(vadoSimpleConnection& sc, Entry*& entry);
vadoReturnCode ConvertUnderlyingConnToEntry(vadoUnderlyingConnection& ulc, Entry*& entry);
// Three bindings must be right in the record: its own for the parent arc, and the two inside the
// attributes for the underlying and the next serial arc.
vadoReturnCode ConvertUnderlyingArcToEntry(vadoUnderlyingArc& ula, Entry*& entry);
vadoReturnCode ConvertMemberToEntry(vadoMembers& m, Entry*& entry);
vadoReturnCode ConvertMemberArcToEntry(vadoMemberArcs& m, Entry*& entry);
vadoReturnCode ConvertAttachedArcToEntry(vadoAttachedArcs& a, Entry*& entry);
vadoReturnCode ConvertAdditionalGraphToEntry(vadoAdditionalGraph& a, Entry*& entry);
vadoReturnCode ConvertAdditionalMemberToEntry(vadoAdditionalMembers& a, Entry*& entry);

// The reverse conversions fill a record supplied by the caller. Allocated fields and
// validAttributes must agree: a field without its bit is never released, and a bit over a pointer
// that did not come from malloc sends a foreign address to free.
vadoReturnCode ConvertEntryToVertex(Entry& entry, vadoVertex& vertex);
vadoReturnCode ConvertEntryToGraph(Entry& entry, vadoGraph& graph);
vadoReturnCode ConvertEntryToBox(Entry& entry, vadoBox& box);
vadoReturnCode ConvertEntryToArc(Entry& entry, vadoArc& arc);
vadoReturnCode ConvertEntryToSap(Entry& entry, vadoSap& sap);
vadoReturnCode ConvertEntryToSimpleConn(Entry& entry, vadoSimpleConnection& sc);
// The bindings inside the attributes have to be filled along with the protocols, because vadofree
// consults them to tell a text from a number. The same goes for the other records that carry a
// binding in their attributes.
vadoReturnCode ConvertEntryToUnderlyingConn(Entry& entry, vadoUnderlyingConnection& ulc);
vadoReturnCode ConvertEntryToUnderlyingArc(Entry& entry, vadoUnderlyingArc& ula);
vadoReturnCode ConvertEntryToMember(Entry& entry, vadoMembers& m);
vadoReturnCode ConvertEntryToMemberArc(Entry& entry, vadoMemberArcs& m);
vadoReturnCode ConvertEntryToAttachedArc(Entry& entry, vadoAttachedArcs& a);
vadoReturnCode ConvertEntryToAdditionalGraph(Entry& entry, vadoAdditionalGraph& a);
vadoReturnCode ConvertEntryToAdditionalMember(Entry& entry, vadoAdditionalMembers& a);

// Each list is released by freeList, so it must consist of one malloc block for the list and one
// for the array of records. Count may include only records that are filled or zeroed, as every one
// below it is visited.
vadoReturnCode ConvertEntryLstToVertexLst(EntryLst& entryLst, vadoVertexList*& list);
vadoReturnCode ConvertEntryLstToGraphLst(EntryLst& entryLst, vadoGraphList*& list);
vadoReturnCode ConvertEntryLstToBoxLst(EntryLst& entryLst, vadoBoxList*& list);
vadoReturnCode ConvertEntryLstToArcLst(EntryLst& entryLst, vadoArcList*& list);
vadoReturnCode ConvertEntryLstToSapLst(EntryLst& entryLst, vadoSapList*& list);
// On failure list may already point to a partly built result, which vadoGet frees. Each element
// needs its table value, since that selects the attributes to release.
vadoReturnCode ConvertEntryLstToGenericLst(EntryLst& entryLst, vadoGenericList*& list);

// ---- row builders ------------------------------------------------------------------
vadoReturnCode HandleVertex(vadoOperationType notifId, vadoVertexProtocolType vertexProtocol, const char* vertexName,
                            vadoStatusType vertexStatus, const vadoOctetString* vertexManagementExtension,
                            vadoAttributeBitmapType validAttributes, const char* vertexLabel, const char* vertexIcon);
// Takes the fields one by one, with a bitmap as in the records. userDefinedLayout, graphLocation
// and graphManagementAddr have no parameter here and need a vadoGraph record. The label comes
// before the icon.
vadoReturnCode HandleGraph(vadoOperationType notifId, vadoAttributeBitmapType validAttributes,
                           const char* graphProtocol, const char* graphName, vadoGraphType graphType,
                           vadoLayoutType graphLayout, const char* graphBackgroundMap, vadoBooleanType graphIsRoot,
                           const vadoOctetString* graphManagementExtension, const char* graphLabel,
                           const char* graphIcon);
// An arc is named by its binding, both endpoints and an index; the index tells apart arcs that
// join the same two endpoints.
vadoReturnCode HandleArc(vadoNameBindingType arcNameBinding, vadoOperationType notifId,
                         vadoProtocolType aEndpointProtocol, const char* aEndpointName,
                         vadoProtocolType zEndpointProtocol, const char* zEndpointName, int index,
                         vadoStatusType arcStatus, const vadoOctetString* arcManagementExtension,
                         vadoAttributeBitmapType validAttributes);
// Two protocols are passed, first the one of the vertex and then the one of the sap. According to
// the message for an invalid sap index they must not be equal.
vadoReturnCode HandleSap(vadoOperationType notifId, vadoVertexProtocolType sapVertexProtocol, const char* sapVertexName,
                         vadoVertexProtocolType sapProtocol, const char* sapName, vadoServiceType sapServiceType,
                         vadoAttributeBitmapType validAttributes);
// Here the icon comes before the label, the reverse of HandleVertex and HandleGraph. Both are
// plain texts, so the compiler does not notice when they are swapped.
vadoReturnCode HandleMember(vadoNameBindingType memberNameBinding, vadoOperationType notifId,
                            const char* graphProtocol, const char* graphName, vadoGraphType graphType,
                            vadoProtocolType memberProtocol, const char* memberName, const char* icon,
                            const char* label, vadoGraphType memberGraphType, vadoAttributeBitmapType validAttributes);
// The containing graph comes first, then the arc with its binding, endpoints and index.
// arcNameBinding applies to the endpoints and not to the graph, whose protocol is a text. The icon
// again precedes the label.
vadoReturnCode HandleMemberArc(vadoNameBindingType arcNameBinding, vadoOperationType notifId,
                               const char* graphProtocol, const char* graphName, vadoGraphType graphType,
                               vadoProtocolType aEndpointProtocol, const char* aEndpointName,
                               vadoProtocolType zEndpointProtocol, const char* zEndpointName, int index,
                               const char* icon, const char* label, vadoAttributeBitmapType validAttributes);
// graphType belongs to the containing graph and graphType2 to the component. nameBind decides how
// aMemberComponentProtocol is read.
vadoReturnCode HandleAddMember(vadoOperationType notifId, const char* aMemberProtocol, const char* aMemberName,
                               vadoGraphType graphType, vadoPositionType newPosition, vadoNameBindingType nameBind,
                               vadoProtocolType aMemberComponentProtocol, const char* aMemberComponentName,
                               vadoGraphType graphType2, vadoAttributeBitmapType validAttributes);
// newPosition stands before graphType, while HandleAddMember has them the other way round. The
// icon comes before the label.
vadoReturnCode HandleAddGraph(vadoOperationType notifId, const char* aGraphProtocol, const char* aGraphName,
                              vadoPositionType newPosition, vadoGraphType graphType, const char* rootGraphIcon,
                              const char* rootGraphLabel, vadoAttributeBitmapType validAttributes);
// Describes three arcs by six arguments each, in the order binding, A protocol, A name, Z
// protocol, Z name and index: the parent, the underlying arc, then the next serial arc. Each
// binding applies to its own group only. The label comes before the icon, unlike in the member
// calls.
vadoReturnCode HandleUla(vadoOperationType notifId, vadoNameBindingType arcNameBindingParent,
                         vadoProtocolType aEndpointProtocolParent, const char* aEndpointNameParent,
                         vadoProtocolType zEndpointProtocolParent, const char* zEndpointNameParent,
                         int arcIndexIdParent, vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                         const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName,
                         int arcIndexId, vadoNameBindingType nextSerialNameBinding,
                         vadoProtocolType nextSerialAEndpointProtocol, const char* nextSerialAEndpointName,
                         vadoProtocolType nextSerialZEndpointProtocol, const char* nextSerialZEndpointName,
                         int nextSerialArcIndexId, vadoUnderlyingKindType ulaKind, const char* ulaLabel,
                         const char* ulaIcon, vadoAttributeBitmapType validAttributes);
// graphType belongs to the outer graph and centerGraphType to the one placed in the centre,
// although the two stand side by side before the centre's protocol and name.
vadoReturnCode SetGenCenter(vadoOperationType notifId, const char* aGraphProtocol, const char* aGraphName,
                            vadoGraphType graphType, vadoGraphType centerGraphType, const char* centerProtocol,
                            const char* centerName);
vadoReturnCode SetLibzrotTraceFlag(int x);

// ---- manager queries and checks ----------------------------------------------------
vadoReturnCode GetGraph(const char* graphProtocol, const char* graphName, EntryLst*& graphs);
// The queries of this group hand back raw rows in an EntryLst through a reference, not API
// records. The arguments identify one arc, index included.
vadoReturnCode GetArc(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                      const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName,
                      int arcIndexId, EntryLst*& arcEntryList);
vadoReturnCode GetMember(const char* graphProtocol, const char* graphName, EntryLst*& memberList);
vadoReturnCode GetMemberArc(const char* graphProtocol, const char* graphName, EntryLst*& memberArcsList);
// Looks from the member up to the graphs that contain it. The result parameter is not the last one
// here, as graphType follows it.
vadoReturnCode GetGraphsWhichGraphIsMember(const char* graphProtocol, const char* graphName,
                                           EntryLst*& graphEntryList, vadoGraphType graphType);
vadoReturnCode GetGraphsWhichArcIsMember(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                         const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                         const char* zEndpointName, int arcIndexId, EntryLst*& graphEntryList);
vadoReturnCode GetGraphsWhichVertexIsMember(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                            EntryLst*& graphEntryList);
// Unlike its neighbours this returns API records, so the list is released with vadoFreeSapList.
vadoReturnCode GetSaps(vadoVertexProtocolType vertexProtocol, const char* vertexName, vadoSapList*& sapList);

// The checks answer with a vadoBooleanType and not with a return code, so a test for 0 as success
// would misread them.
vadoBooleanType GraphExist(const char* graphProtocol, const char* graphName, vadoGraphType graphType,
                           vadoBooleanType setEspecialError);
vadoBooleanType ArcExist(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                         const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName,
                         int arcIndexId);
vadoBooleanType IsDeletable(Entry& specialGet);
vadoBooleanType VertexIsDeletable(vadoVertexProtocolType vertexProtocol, const char* vertexName);
// No index is taken, so the answer cannot distinguish between several arcs with the same
// endpoints.
vadoBooleanType ArcIsDeletable(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                               const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                               const char* zEndpointName);
vadoBooleanType GraphIsDeletable(const char* graphProtocol, const char* graphName);
vadoBooleanType IsValidProtocol(const char* graphProtocol, vadoGraphType graphType);
// The type of the first argument picks the overload, text for a graph and number for a vertex.
// Pass a typed value, because a literal 0 can match the number version where a null text was
// meant.
vadoBooleanType IsValidProtocol(vadoVertexProtocolType vertexProtocol, vadoGraphType graphType);
vadoBooleanType GraphsLayoutIsStar(const char* graphProtocol, const char* graphName);
// All five arguments are references to the caller's variables and may come back changed. When the
// ends trade places, a mixed binding has to change with them, from ARC_GRAPH_VERTEX_NAME_BINDING
// to ARC_VERTEX_GRAPH_NAME_BINDING, or a vertex number would be read as a text.
vadoReturnCode CompareAZ(vadoProtocolType& aEndpointProtocol, const char*& aEndpointName,
                         vadoProtocolType& zEndpointProtocol, const char*& zEndpointName,
                         vadoNameBindingType& nameBinding);

vadoBooleanType EndpointsExist(vadoNameBindingType naming, vadoProtocolType aEndpointProtocol,
                               const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                               const char* zEndpointName);
vadoReturnCode SetErrorGraphExist(EntryLst* graphList);
vadoBooleanType RootGraphExists(const char* graphProtocol, const char* graphName);
// memberNameBinding states whether memberProtocol holds a graph text or a vertex number.
vadoBooleanType MemberExists(const char* graphProtocol, const char* graphName, vadoNameBindingType memberNameBinding,
                             vadoProtocolType memberProtocol, const char* memberName);

// ---- synchronous creation ------------------------------------------------------------
char* GetVertexProtocolName(vadoVertexProtocolType vProtocol);
const char* GetGraphProtocolName(const char* gProtocol);
char* GetArcFieldName(vadoProtocolType aProtocol, vadoProtocolType zProtocol, vadoNameBindingType nameBinding);
// Produces two texts, a field name and the value to look for, which are the two inputs that
// WaitingForQZwObjectId takes.
vadoReturnCode GetFieldNameAndValue(vadoProtocolType aprotocol, const char* aName, vadoProtocolType zprotocol,
                                    const char* zName, int indexId, vadoNameBindingType nameBinding,
                                    char*& fieldName, char*& fieldValue);
QZwFieldId WaitingForFieldId(const char* name);
QZwObjectId WaitingForQZwObjectId(const char* fieldName, const char* fieldValue);
// The binding stands between the A and Z arguments here, whereas GetFieldNameAndValue takes it
// after the index.
QZwObjectId GetQZwObjectId(vadoProtocolType aprotocol, const char* aname, vadoNameBindingType nameBinding,
                           vadoProtocolType zprotocol, const char* zname, int indexId);

// Protocol value helpers for the calls that name a vertex or graph directly.
inline vadoProtocolType vadoVertexProt(vadoVertexProtocolType v) { vadoProtocolType p; p.graphProtocol = nullptr; p.vertexProtocol = v; return p; }
// The text is borrowed and not copied; const_cast merely fits it to the field's type. It must
// outlive the returned value, which should not be stored in a record that vadofree will release.
inline vadoProtocolType vadoGraphProt(const char* g) { vadoProtocolType p; p.graphProtocol = const_cast<char*>(g); return p; }
