// The graph API: programs create, change, query and delete graphs, boxes,
// vertices, arcs and service access points in the graph-topology daemon
// dadi over one session per process, opened by vadoInit.
//
// Every call leaves its code in vadoErrno (read it with vadoGetError); 29
// means the library is not initialised, 24 that an exchange with dadi failed
// (the library then needs vadoInit again). Lists and records that calls
// return belong to the caller, who frees them with the matching vadoFree...
// call. The library serves one thread.
#pragma once

#include "qzwrecords.h"
#include "vadoTypes.h"

// One plain global serves the whole process, so a code must be read before the next call replaces
// it. Calls that return a list, a QZwObjectId or a status have no room for a code in their result,
// so callers of those must look here to tell a failure from an answer.
extern vadoReturnCode vadoErrno;
extern int vadoTraceFlag;

// ---- frame ---------------------------------------------------------------------
vadoReturnCode vadoInit(const char* hostname, vadoBooleanType arcDirection, vadoBooleanType checkOn);
// Takes no handle, because the process has a single session and this call can mean no other. The
// code list has a value for each wrong order around it: 28 for a library already initialised and
// 29 for one that is not.
vadoReturnCode vadoDone();
// The result has the same type as the codes other calls return, so it can go straight into
// vadoGetErrorMsg.
vadoReturnCode vadoGetError();
// The text is const and no vadoFree call takes a plain string, so callers neither change nor free
// it.
const char* vadoGetErrorMsg(vadoReturnCode returnCode);
// Returns a plain int rather than a vadoReturnCode, so the result should not be compared with the
// VADO_ codes or passed to vadoGetErrorMsg.
int vadoTrace(const char* buf);

// ---- synchronous creation ------------------------------------------------------
vadoReturnCode vadoSetSynchronousCreation(unsigned int synchronous);
// Like the call above, this takes no object key, so the setting is not tied to one graph or
// vertex.
vadoReturnCode vadoSetQZwDbSleepTime(unsigned int sleeptime);

// ---- table handlers and the generic query --------------------------------------
vadoReturnCode vadoVertexHandler(vadoVertex* vertex);
// A handler gets its whole request in the record: operation says what to do and validAttributes
// says which fields count. No handler takes a vadoBox; the graph record shares its attribute type
// with boxes, and its graphType tells GRAPH (3) from BOX (4).
vadoReturnCode vadoGraphHandler(vadoGraph* graph);
// The record's nameBinding must agree with both endpoint protocols, since it is what tells whether
// each union holds a number or a pointer to text.
vadoReturnCode vadoArcHandler(vadoArc* arc);
// This record needs no name binding: both of its protocols are plain vertex protocols, not unions.
vadoReturnCode vadoSapHandler(vadoSap* sap);
vadoReturnCode vadoSimpleConnectionHandler(vadoSimpleConnection* sc);
vadoReturnCode vadoUnderlyingConnectionHandler(vadoUnderlyingConnection* ulc);
// Three arcs can appear in one record: the upper arc, the arc beneath it and the next arc in a
// series. Each has a name binding of its own, so setting one does not cover the others.
vadoReturnCode vadoUnderlyingArcHandler(vadoUnderlyingArc* ula);
vadoReturnCode vadoMembersHandler(vadoMembers* members);
vadoReturnCode vadoMemberArcsHandler(vadoMemberArcs* memberArcs);
vadoReturnCode vadoAttachedArcsHandler(vadoAttachedArcs* attachedArcs);
vadoReturnCode vadoAdditionalMembersHandler(vadoAdditionalMembers* additionalMembers);
vadoReturnCode vadoAdditionalGraphHandler(vadoAdditionalGraph* additionalGraph);
// The scope is one generic record whose table field selects the member of genericAttr that holds
// the search values. The answer is a list of the same record type, so read each element through
// its own table field, and release the list with vadoFreeGenericList. Code 41,
// VADO_GET_NOT_SUPPORTED, belongs to queries.
vadoGenericList* vadoGet(vadoGeneric* getScope);

// ---- creation ------------------------------------------------------------------
QZwObjectId vadoCreateRootGraph(vadoGraphProtocolType graphProtocol, const char* graphName, vadoLayoutType graphLayout,
                                const char* background, const char* icon, const char* label,
                                vadoOctetString* graphDetails);
// The parent's key comes first, then the child's. A graph protocol is a char*, so when all four
// arguments are char* the compiler accepts a protocol and a name, or a parent and a child, in the
// wrong order. A string literal needs a cast or a writable array to be passed as the protocol.
QZwObjectId vadoCreateGraphInGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                   vadoGraphProtocolType graphProtocol, const char* graphName,
                                   vadoLayoutType graphChildLayout, const char* background, const char* icon,
                                   const char* label, vadoOctetString* graphDetails);
// Boxes are keyed by the same types as graphs, a text protocol and a name. The compiler therefore
// cannot notice a graph key given to a box call, and only the choice of function tells the two
// apart.
QZwObjectId vadoCreateBoxInGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                 vadoGraphProtocolType boxProtocol, const char* boxName, vadoLayoutType boxLayout,
                                 const char* background, const char* icon, const char* label,
                                 vadoOctetString* boxDetails);
// Here vertexProtocol is a number while graphProtocol is text. The name, icon and label are
// neighbouring const char* arguments, so a swap among them compiles and would show only in the
// stored data.
QZwObjectId vadoCreateVertexInGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                    vadoVertexProtocolType vertexProtocol, const char* vertexName, const char* icon,
                                    const char* label, vadoOctetString* vertexDetails, vadoStatusType vertexStatus);
// Differs from vadoCreateVertexInGraph just in the container, which is a box. Vertices are the
// only members that this header's calls create in a box; arcs, graphs and boxes are placed in
// graphs.
QZwObjectId vadoCreateVertexInBox(vadoGraphProtocolType boxProtocol, const char* boxName,
                                  vadoVertexProtocolType vertexProtocol, const char* vertexName, const char* icon,
                                  const char* label, vadoOctetString* vertexDetails, vadoStatusType vertexStatus);
// An arc is identified by six values: the binding, the protocol and name of both ends, and
// arcIndexId, which keeps arcs between the same two ends apart. The binding must match the union
// members that were filled. For ARC_GRAPH_VERTEX_NAME_BINDING (5), set
// aEndpointProtocol.graphProtocol to a text and zEndpointProtocol.vertexProtocol to a number; with
// the wrong binding a number would be taken for a pointer.
QZwObjectId vadoCreateArcInGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                 vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                 const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                 const char* zEndpointName, int arcIndexId, const char* icon, const char* label,
                                 vadoOctetString* arcDetails, vadoStatusType arcStatus);
// No parent, icon, label or details can be given here, unlike vadoCreateRootGraph and
// vadoCreateGraphInGraph. Those values have change calls of their own further down.
QZwObjectId vadoCreateGraph(vadoGraphProtocolType graphProtocol, const char* graphName, vadoLayoutType graphLayout,
                            const char* graphBackground);
QZwObjectId vadoCreateBox(vadoGraphProtocolType boxProtocol, const char* boxName, vadoLayoutType boxLayout,
                          const char* boxBackground);
// Both keys have the same types, the vertex first and the service access point second, so
// exchanged pairs compile. The result is a return code, not an object id as in the creation calls
// above.
vadoReturnCode vadoCreateUsingSap(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                  vadoVertexProtocolType sapProtocol, const char* sapName);
// The parameters are those of vadoCreateUsingSap, so the function chosen is all that carries the
// direction. In the records the same choice appears as sapServiceType, USING (1) or PROVIDING (2).
vadoReturnCode vadoCreateProvidingSap(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                      vadoVertexProtocolType sapProtocol, const char* sapName);
// Twenty arguments form three arc keys of six values each, with the icon and label between the
// second and third. First comes the parent arc, then the arc that lies under it, then the arc that
// follows in the series. Each binding describes just the two endpoint unions of its own key. Codes
// 45 and 46 concern the second and third key.
vadoReturnCode vadoCreateSerialUnderlyingArc(
    vadoNameBindingType arcNameBindingParent, vadoProtocolType aEndpointProtocolParent,
    const char* aEndpointNameParent, vadoProtocolType zEndpointProtocolParent, const char* zEndpointNameParent,
    int arcIndexIdParent, vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
    const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName, int arcIndexId,
    const char* ulaIcon, const char* ulaLabel, vadoNameBindingType nextSerialNameBinding,
    vadoProtocolType nextSerialAEndpointProtocol, const char* nextSerialAEndpointName,
    vadoProtocolType nextSerialZEndpointProtocol, const char* nextSerialZEndpointName, int nextSerialArcIndexId);
// The fourteen arguments match the first fourteen of the serial call. There is no third key,
// because arcs that run side by side have no successor.
vadoReturnCode vadoCreateParallelUnderlyingArc(
    vadoNameBindingType arcNameBindingParent, vadoProtocolType aEndpointProtocolParent,
    const char* aEndpointNameParent, vadoProtocolType zEndpointProtocolParent, const char* zEndpointNameParent,
    int arcIndexIdParent, vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
    const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName, int arcIndexId,
    const char* ulaIcon, const char* ulaLabel);

// ---- deletion ------------------------------------------------------------------
vadoReturnCode vadoDeleteVertex(vadoVertexProtocolType vertexProtocol, const char* vertexName);
// Names the graph without a container, so the request concerns the graph itself. To end its
// membership in one parent, use vadoDeleteGraphFromGraph, which takes the parent's key as well.
vadoReturnCode vadoDeleteGraph(vadoGraphProtocolType graphProtocol, const char* graphName);
vadoReturnCode vadoDeleteBox(vadoGraphProtocolType boxProtocol, const char* boxName);
// The key has the same six parts that vadoCreateArcInGraph takes, in the same order. The index
// matters even when just one arc joins the two ends, since it is part of the identity.
vadoReturnCode vadoDeleteArc(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                             const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName,
                             int arcIndexId);
// Using and providing access points have separate deletion calls with equal parameters, so the
// call must fit the way the access point was created.
vadoReturnCode vadoDeleteUsingSap(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                  vadoVertexProtocolType sapProtocol, const char* sapName);
vadoReturnCode vadoDeleteProvidingSap(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                      vadoVertexProtocolType sapProtocol, const char* sapName);
// The container's key goes first and the member's second. This asks for the vertex to leave one
// graph, while vadoDeleteVertex names no graph at all.
vadoReturnCode vadoDeleteVertexFromGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                         vadoVertexProtocolType vertexProtocol, const char* vertexName);
vadoReturnCode vadoDeleteVertexFromBox(vadoGraphProtocolType boxProtocol, const char* boxName,
                                       vadoVertexProtocolType vertexProtocol, const char* vertexName);
// Arcs have no counterpart of this call for boxes: creation, removal and listing of arcs work on
// graphs only.
vadoReturnCode vadoDeleteArcFromGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                      vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                      const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                      const char* zEndpointName, int arcIndexId);
vadoReturnCode vadoDeleteGraphFromGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                        vadoGraphProtocolType graphProtocol, const char* graphName);
vadoReturnCode vadoDeleteBoxFromGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                      vadoGraphProtocolType boxProtocol, const char* boxName);
// The kind of the child is an argument here, while the two calls above fix it by function. The
// values are those of vadoGraphType, where GRAPH is 3 and BOX is 4.
vadoReturnCode vadoDeleteGenGraphFromGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                           vadoGraphProtocolType graphProtocol, const char* graphName,
                                           vadoGraphType graphType);
// Two arc keys are enough, the parent arc and the arc under it. The kind, serial or parallel, and
// the next serial arc are not part of the identity, so they are not asked for.
vadoReturnCode vadoDeleteUnderlyingArc(vadoNameBindingType arcNameBindingParent,
                                       vadoProtocolType aEndpointProtocolParent, const char* aEndpointNameParent,
                                       vadoProtocolType zEndpointProtocolParent, const char* zEndpointNameParent,
                                       int arcIndexIdParent, vadoNameBindingType arcNameBinding,
                                       vadoProtocolType aEndpointProtocol, const char* aEndpointName,
                                       vadoProtocolType zEndpointProtocol, const char* zEndpointName, int arcIndexId);

// ---- status --------------------------------------------------------------------
vadoReturnCode vadoChangeVertexStatus(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                      vadoStatusType vertexStatus);
// The index and the status are neighbouring integers at the end of the list, so exchanging them
// compiles. An index of 1 would then be read as STATUS_NORMAL.
vadoReturnCode vadoChangeArcStatus(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                   const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                   const char* zEndpointName, int arcIndexId, vadoStatusType arcStatus);

// ---- attribute changes ---------------------------------------------------------
vadoReturnCode vadoChangeVertexIconInGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                           vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                           const char* icon);
// The graph key is needed because the members record has a label and icon of its own, apart from
// vertexLabel and vertexIcon. One vertex can thus be shown differently in two graphs;
// vadoChangeVertexLabel takes no container.
vadoReturnCode vadoChangeVertexLabelInGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                            vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                            const char* label);
vadoReturnCode vadoChangeVertexIconInBox(vadoGraphProtocolType boxProtocol, const char* boxName,
                                         vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                         const char* icon);
vadoReturnCode vadoChangeVertexLabelInBox(vadoGraphProtocolType boxProtocol, const char* boxName,
                                          vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                          const char* label);
// An arc's icon and label exist per graph only: the arc record has no such fields, while the
// member-arc record has maIcon and maLabel. That is why there is no arc icon call without a graph.
vadoReturnCode vadoChangeArcIconInGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                        vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                        const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                        const char* zEndpointName, int arcIndexId, const char* icon);
vadoReturnCode vadoChangeArcLabelInGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                         vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                         const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                         const char* zEndpointName, int arcIndexId, const char* label);
// Addresses the child as a member of this parent. The same graph under another parent has a
// separate membership, which needs its own call.
vadoReturnCode vadoChangeGraphIconInGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                          vadoGraphProtocolType graphProtocol, const char* graphName,
                                          const char* icon);
vadoReturnCode vadoChangeGraphLabelInGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                           vadoGraphProtocolType graphProtocol, const char* graphName,
                                           const char* label);
vadoReturnCode vadoChangeBoxIconInGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                        vadoGraphProtocolType boxProtocol, const char* boxName, const char* icon);
vadoReturnCode vadoChangeBoxLabelInGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                         vadoGraphProtocolType boxProtocol, const char* boxName, const char* label);
// No parent key is taken, as for vadoChangeGraphIcon, yet the two are separate calls. The
// additional-graph record has its own rootGraphIcon and rootGraphLabel next to the graphIcon and
// graphLabel of the graph record.
vadoReturnCode vadoChangeRootGraphIcon(vadoGraphProtocolType graphProtocol, const char* graphName, const char* icon);
vadoReturnCode vadoChangeRootGraphLabel(vadoGraphProtocolType graphProtocol, const char* graphName,
                                        const char* label);
// The background belongs to the graph itself (backgroundMap in its record), not to a membership,
// so there is no parent argument.
vadoReturnCode vadoChangeGraphBackground(vadoGraphProtocolType graphProtocol, const char* graphName,
                                         const char* graphBackground);
vadoReturnCode vadoChangeBoxBackground(vadoGraphProtocolType boxProtocol, const char* boxName,
                                       const char* boxBackground);
// A position only has meaning inside a container, so the four position calls all take a container
// key. The position is passed by value, and its four numbers travel together: to move along x
// alone, the caller must still supply the current y and grid values.
vadoReturnCode vadoChangeVertexPositionInGraph(vadoGraphProtocolType graphProtocol, const char* graphName,
                                               vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                               vadoPositionType newPosition);
vadoReturnCode vadoChangeVertexPositionInBox(vadoGraphProtocolType boxProtocol, const char* boxName,
                                             vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                             vadoPositionType newPosition);
vadoReturnCode vadoChangeGraphPositionInGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                              vadoGraphProtocolType graphProtocol, const char* graphName,
                                              vadoPositionType newPosition);
vadoReturnCode vadoChangeBoxPositionInGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent,
                                            vadoGraphProtocolType boxProtocol, const char* boxName,
                                            vadoPositionType newPosition);
// Details are counted octets, not text, so octetLength has to be set by the caller. For the three
// octets 'a', 0, 'b' it is 3, while strlen would give 1.
vadoReturnCode vadoChangeVertexDetails(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                       vadoOctetString* vertexDetails);
vadoReturnCode vadoChangeGraphDetails(vadoGraphProtocolType graphProtocol, const char* graphName,
                                      vadoOctetString* graphDetails);
vadoReturnCode vadoChangeBoxDetails(vadoGraphProtocolType boxProtocol, const char* boxName,
                                    vadoOctetString* boxDetails);
// The argument called index is the arcIndexId of the other arc calls, the last part of the arc's
// key.
vadoReturnCode vadoChangeArcDetails(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                    const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                    const char* zEndpointName, int index, vadoOctetString* arcDetails);
// graphProtocolParent and graphName together form one key, that of the surrounding graph, although
// just one of them says parent. The second pair names the graph to put at the center.
vadoReturnCode vadoSetCenterGraphForGraph(vadoGraphProtocolType graphProtocolParent, const char* graphName,
                                          vadoGraphProtocolType centerGraphProtocol, const char* centerGraphName);
vadoReturnCode vadoSetCenterBoxForGraph(vadoGraphProtocolType graphProtocolParent, const char* graphName,
                                        vadoGraphProtocolType centerBoxProtocol, const char* centerBoxName);
// The icon hangs on the pair of parent arc and underlying arc, so both keys are needed, and the
// same arc can have another icon beneath another parent.
vadoReturnCode vadoChangeUnderlyingArcIcon(
    vadoNameBindingType arcNameBindingParent, vadoProtocolType aEndpointProtocolParent,
    const char* aEndpointNameParent, vadoProtocolType zEndpointProtocolParent, const char* zEndpointNameParent,
    int arcIndexIdParent, vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
    const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName, int arcIndexId,
    const char* ulaIcon);
vadoReturnCode vadoChangeUnderlyingArcLabel(
    vadoNameBindingType arcNameBindingParent, vadoProtocolType aEndpointProtocolParent,
    const char* aEndpointNameParent, vadoProtocolType zEndpointProtocolParent, const char* zEndpointNameParent,
    int arcIndexIdParent, vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
    const char* aEndpointName, vadoProtocolType zEndpointProtocol, const char* zEndpointName, int arcIndexId,
    const char* ulaLabel);
// From here on the calls take no container: they address the object's own icon and label rather
// than those of one membership.
vadoReturnCode vadoChangeGraphIcon(vadoGraphProtocolType graphProtocol, const char* graphName, const char* icon);
vadoReturnCode vadoChangeGraphLabel(vadoGraphProtocolType graphProtocol, const char* graphName, const char* label);
vadoReturnCode vadoChangeBoxIcon(vadoGraphProtocolType boxProtocol, const char* boxName, const char* icon);
vadoReturnCode vadoChangeBoxLabel(vadoGraphProtocolType boxProtocol, const char* boxName, const char* label);
vadoReturnCode vadoChangeVertexIcon(vadoVertexProtocolType vertexProtocol, const char* vertexName, const char* icon);
vadoReturnCode vadoChangeVertexLabel(vadoVertexProtocolType vertexProtocol, const char* vertexName,
                                     const char* label);

// ---- queries -------------------------------------------------------------------
vadoVertexList* vadoGetVerticesInGraph(vadoGraphProtocolType graphProtocol, const char* graphName);
// Boxes and graphs give the same list type, so one routine can walk and free both results.
vadoVertexList* vadoGetVerticesInBox(vadoGraphProtocolType boxProtocol, const char* boxName);
// One list can mix arcs between vertices and arcs that end at graphs. Check nameBinding in each
// element before reading its endpoint protocols.
vadoArcList* vadoGetArcsInGraph(vadoGraphProtocolType graphProtocol, const char* graphName);
vadoGraphList* vadoGetGraphsInGraph(vadoGraphProtocolType graphProtocolParent, const char* graphNameParent);
// Boxes come in a list type of their own, so a full walk of a graph's children needs both this
// call and vadoGetGraphsInGraph.
vadoBoxList* vadoGetBoxesInGraph(vadoGraphProtocolType graphProtocol, const char* graphName);
// There is no argument for using or providing; sapServiceType in each returned record tells which
// it is.
vadoSapList* vadoGetSapsOnVertex(vadoVertexProtocolType vertexProtocol, const char* vertexName);
vadoGraphList* vadoGetGraphsWhichVertexIsMemberOf(vadoVertexProtocolType vertexProtocol, const char* vertexName);
vadoBoxList* vadoGetBoxesWhichVertexIsMemberOf(vadoVertexProtocolType vertexProtocol, const char* vertexName);
vadoGraphList* vadoGetGraphsWhichGraphIsMemberOf(vadoGraphProtocolType graphProtocol, const char* graphName);
// Has the same parameter types as the call above, so a box key and a graph key cannot be told
// apart by the compiler.
vadoGraphList* vadoGetGraphsWhichBoxIsMemberOf(vadoGraphProtocolType graphProtocol, const char* graphName);
vadoGraphList* vadoGetGraphsWhichArcIsMemberOf(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                                               const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                                               const char* zEndpointName, int arcIndexId);
// Gives the same type as the creation calls, so an id that was not kept can be asked for again by
// key.
QZwObjectId vadoGetVertexObjectId(vadoVertexProtocolType vertexProtocol, const char* vertexName);
QZwObjectId vadoGetArcObjectId(vadoNameBindingType arcNameBinding, vadoProtocolType aEndpointProtocol,
                               const char* aEndpointName, vadoProtocolType zEndpointProtocol,
                               const char* zEndpointName, int arcIndexId);
QZwObjectId vadoGetGraphObjectId(vadoGraphProtocolType graphProtocol, const char* graphName);
QZwObjectId vadoGetBoxObjectId(vadoGraphProtocolType boxProtocol, const char* boxName);
// The result is a status and not a return code: STATUS_NORMAL is 1, the same number as
// VADO_NO_MEMORY, and STATUS_ERROR is 0, the same as VADO_OK. Testing it against VADO_OK would
// turn the meaning round.
vadoStatusType vadoGetVertexStatus(vadoVertexProtocolType vertexProtocol, const char* vertexName);

// ---- freeing results -----------------------------------------------------------
vadoReturnCode vadoFreeVertex(vadoVertex* v);
// The records of a list lie in one array that belongs to the list, so free the list as a whole,
// not its elements one by one. Copy any text that is needed longer before this call.
vadoReturnCode vadoFreeVertexList(vadoVertexList* l);
vadoReturnCode vadoFreeGraph(vadoGraph* g);
vadoReturnCode vadoFreeGraphList(vadoGraphList* l);
vadoReturnCode vadoFreeBox(vadoBox* b);
vadoReturnCode vadoFreeBoxList(vadoBoxList* l);
vadoReturnCode vadoFreeArc(vadoArc* a);
// Leave nameBinding in the records as it was returned: it is what tells whether an endpoint
// protocol is a text to release or just a number.
vadoReturnCode vadoFreeArcList(vadoArcList* l);
vadoReturnCode vadoFreeSap(vadoSap* s);
vadoReturnCode vadoFreeSapList(vadoSapList* l);
vadoReturnCode vadoFreeSimpleConnection(vadoSimpleConnection* s);
vadoReturnCode vadoFreeSimpleConnectionList(vadoSimpleConnectionList* l);
vadoReturnCode vadoFreeUnderlyingConnection(vadoUnderlyingConnection* u);
vadoReturnCode vadoFreeUnderlyingConnectionList(vadoUnderlyingConnectionList* l);
vadoReturnCode vadoFreeUnderlyingArc(vadoUnderlyingArc* u);
vadoReturnCode vadoFreeUnderlyingArcList(vadoUnderlyingArcList* l);
vadoReturnCode vadoFreeMembers(vadoMembers* m);
vadoReturnCode vadoFreeMembersList(vadoMembersList* l);
vadoReturnCode vadoFreeMemberArcs(vadoMemberArcs* m);
vadoReturnCode vadoFreeMemberArcsList(vadoMemberArcsList* l);
vadoReturnCode vadoFreeAttachedArcs(vadoAttachedArcs* a);
vadoReturnCode vadoFreeAttachedArcsList(vadoAttachedArcsList* l);
vadoReturnCode vadoFreeAdditionalMembers(vadoAdditionalMembers* a);
vadoReturnCode vadoFreeAdditionalMembersList(vadoAdditionalMembersList* l);
vadoReturnCode vadoFreeAdditionalGraph(vadoAdditionalGraph* a);
vadoReturnCode vadoFreeAdditionalGraphList(vadoAdditionalGraphList* l);
vadoReturnCode vadoFreeGeneric(vadoGeneric* g);
// The table field is the sole mark of which union member an element holds, and so of which
// pointers it has. Changing table before freeing would make one record's numbers look like
// another's pointers.
vadoReturnCode vadoFreeGenericList(vadoGenericList* l);
