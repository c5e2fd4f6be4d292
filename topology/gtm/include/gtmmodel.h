// The class tree of the 7603 topology model. Each class contributes one group
// of attributes; only the five most-derived classes are made, by the naming
// tree, for a name of their binding.
//
// Classes rooted at Top hold it virtually, so a combined class holds one;
// an arc or a simple connection holds a CTop as well, through its single
// peer connection part.
#pragma once

#include "gtmlists.h"
#include "gtmtop.h"

class Vertex7603AVC;

class VertexAttr {
public:
    ObjectLstSet attachedArcs;     // arcs whose a or z end this object is
    ObjectLstSet localIsVertexOf;  // graphs that hold it as a member
};

class Vertex : public virtual Top, public VertexAttr {
public:
    Vertex() : Top(nullptr) {}
    ~Vertex() override;
    handlerReturnCode handleAttachedArcs(operationType op, ObjectLstSet& value);
    handlerReturnCode handleLocalIsVertexOf(operationType op, ObjectLstSet& value);
    // Detaches the object from every arc that still names it as an end.
    handlerReturnCode removeFromAttachedArcs();
};

class Common7603Attr {
protected:
    Common7603Attr() = default;
    ~Common7603Attr();
    int type = 3;
    OctetString label;
    OctetString icon;
    OctetString managementExtension;
    OctetString managementAddr;
};

// Where one text of the common attributes lies in the builders.
struct Common7603TextSlot;

class Common7603 : public virtual Top, private Common7603Attr {
public:
    // Links the object's creation builder, which carries the type from
    // the start.
    Common7603();
    // The deletion builder that holds the object's name takes the type and
    // the texts over.
    ~Common7603() override;
    handlerReturnCode handleType(operationType op, int& value);
    handlerReturnCode handleLabel(operationType op, OctetString& value, unsigned char propagated = 0);
    handlerReturnCode handleIcon(operationType op, OctetString& value, unsigned char propagated = 0);
    handlerReturnCode handleManagementExtension(operationType op, OctetString& value);
    handlerReturnCode handleManagementAddr(operationType op, OctetString& value);

private:
    handlerReturnCode textHandler(operationType op, OctetString& attr, OctetString& value,
                                  const Common7603TextSlot& slot, const char* label, unsigned char propagated);
};

class Function7603Attr {
protected:
    Function7603Attr() = default;
    int operationalState = 0;        // 0 disabled, 1 enabled
    ObjectLstSet availabilityStatus;  // values 0 to 7 in the element pointers
    ObjectLstSet alarmStatus;         // values 0 to 4
    int unknownStatus = 1;            // 0 false, 1 true
};

// The states of vertices, arcs and connections; each change goes to the
// object's state-change builder.
class Function7603 : public virtual Top, private Function7603Attr {
public:
    Function7603();
    ~Function7603() override;
    handlerReturnCode handleOperationalState(operationType op, int& value);
    // GET gives a view; INITIALIZE and LOCAL_REPLACE take the caller's
    // cells; LOCAL_ADD and LOCAL_REMOVE leave them the caller's.
    handlerReturnCode handleAvailabilityStatus(operationType op, ObjectLstSet& value);
    handlerReturnCode handleAlarmStatus(operationType op, ObjectLstSet& value);
    handlerReturnCode handleUnknownStatus(operationType op, int& value);
    // 6 when the set has more than largest values or one outside lowest to
    // highest; else 0.
    static handlerReturnCode checkStatusList(const ObjectLstSet& set, int largest, int lowest, int highest);

private:
    handlerReturnCode stateHandler(operationType op, int& attr, int& value, uint32_t bit, const char* label);
    handlerReturnCode statusSetHandler(operationType op, ObjectLstSet& attr, ObjectLstSet& value, uint32_t bit,
                                       int largest, int highest, const char* label);
};

class CommunicationsEntityAttr {
protected:
    char* communicationsEntityId = nullptr;  // owned
    ObjectLstSet localUsedSaps;              // names of the SAPs this entity uses
    ObjectLstSet localProvidedSaps;          // and provides
};

class CommunicationsEntity : public virtual Top, private CommunicationsEntityAttr {
public:
    CommunicationsEntity() : Top(nullptr) {}
    ~CommunicationsEntity() override;
    handlerReturnCode handleCommunicationsEntityId(operationType op, char*& value);
    handlerReturnCode handleLocalUsedSaps(operationType op, ObjectLstSet& value);
    handlerReturnCode handleLocalProvidedSaps(operationType op, ObjectLstSet& value);

    handlerReturnCode correlateAddCommEntToUsedSap(const ObjectLstSet& saps);
    handlerReturnCode correlateRemoveCommEntToUsedSap(const ObjectLstSet& saps);
    handlerReturnCode correlateAddCommEntToProvidedSap(const ObjectLstSet& saps);
    handlerReturnCode correlateRemoveCommEntToProvidedSap(const ObjectLstSet& saps);
};

class CollectionAttr {
public:
    ObjectLstLookupSet collection;  // names of the members
    int numberOfMembers = 0;
};

class Collection : public virtual Top, public CollectionAttr {
public:
    Collection() : Top(nullptr) {}
    ~Collection() override { collection.clearList(); }
    handlerReturnCode handleCollection(operationType op, ObjectLstSet& value);
    handlerReturnCode handleNumberOfMembers(operationType op, int& value);
};

class SinglePeerConnectionAttr {
public:
    void* connectionId = nullptr;
    ObjectLstSet underlyingConnectionNames;                  // what this one runs over
    ObjectLstSet* supportedConnectionNames = nullptr;        // what runs over it; absent until set
};

class SinglePeerConnection : public SinglePeerConnectionAttr, public CTop {
public:
    explicit SinglePeerConnection(Dn* dn) : CTop(dn) {}
    ~SinglePeerConnection() override;
    handlerReturnCode handleConnectionId(operationType op, void*& value);
    virtual handlerReturnCode handleUnderlyingConnectionNames(operationType op, ObjectLstSet& value);
    handlerReturnCode handleSupportedConnectionNames(operationType op, ObjectLstSet& value);

    // Drops the indexed row that names a connection going away, recorded
    // as a change; false when the object keeps no such row.
    virtual bool forgetIndexedName(Dn* name) {
        (void)name;
        return false;
    }
    handlerReturnCode correlateAddUnderlyingToSupported(const ObjectLstSet& names);
    handlerReturnCode correlateRemoveUnderlyingToSupported(const ObjectLstSet& names);
    handlerReturnCode removeFromSupportedConnections();
    handlerReturnCode removeFromUnderlyingConnections();
};

struct componentNamesType {
    int kind = 0;  // 0 none, 1 or 2
    ObjectLstSet names;
};

class ArcAttr {
public:
    Dn* aEndpointName = nullptr;
    Dn* zEndpointName = nullptr;
    Dn* aDetails = nullptr;
    Dn* zDetails = nullptr;
    componentNamesType componentNames;
};

class Arc : public ArcAttr, public SinglePeerConnection {
public:
    explicit Arc(Dn* dn) : SinglePeerConnection(dn) {}
    ~Arc() override;
    handlerReturnCode handleAEndpointName(operationType op, Dn*& value);
    handlerReturnCode handleZEndpointName(operationType op, Dn*& value);
    handlerReturnCode handleADetails(operationType op, Dn*& value);
    handlerReturnCode handleZDetails(operationType op, Dn*& value);
    handlerReturnCode handleComponentNames(operationType op, componentNamesType& value);
    // An arc runs over its components, read only through this handler.
    handlerReturnCode handleUnderlyingConnectionNames(operationType op, ObjectLstSet& value) override;

    handlerReturnCode correlateEndpointToAttachedArcs(Dn*& field, Dn* value);
    handlerReturnCode removeFromEndpoint(Dn*& field);
    handlerReturnCode correlateXDetailsToEndpointForArc(Dn*& field, Dn* value);
    handlerReturnCode removeFromSimpleConnection(Dn*& field);
    handlerReturnCode correlateAddComponentToSupported(const ObjectLstSet& names);
    handlerReturnCode correlateRemoveComponentToSupported(const ObjectLstSet& names);
    handlerReturnCode removeFromSupportedConnections();
    handlerReturnCode removeFromComponentNames();

private:
    handlerReturnCode endpointHandler(operationType op, Dn*& field, Dn*& value, const char* label, bool details);
    void recordDetails(operationType op, bool aEnd, Dn* before, Dn* after, const char* label);
};

class SimpleConnectionAttr {
public:
    Dn* endpointForArc = nullptr;     // the arc that names this one as a or z details
    Dn* partnerConnection = nullptr;
};

class SimpleConnection : public SimpleConnectionAttr, public SinglePeerConnection {
public:
    explicit SimpleConnection(Dn* dn) : SinglePeerConnection(dn) {}
    ~SimpleConnection() override;
    handlerReturnCode handleEndpointForArc(operationType op, Dn*& value);
    handlerReturnCode handlePartnerConnection(operationType op, Dn*& value);

    handlerReturnCode removeFromAOrZDetails();
    bool arcIsPointingToMe(Dn* arc);
    handlerReturnCode updatePartnerConnectionAttrOfPartner(Dn* partner, Dn* value);
};

class Graph7603AVC;
struct Graph7603Values;

class Graph7603 : public Vertex, public Collection, public Common7603 {
public:
    explicit Graph7603(Dn* dn);
    ~Graph7603() override;
    // The members' rows and their additional information, and the
    // additional graph information. GET gives a view the caller forgets
    // with restart; LOCAL_ADD, LOCAL_REPLACE and LOCAL_REMOVE work on the
    // caller's one element, which the list or the change builder takes or
    // which is destroyed.
    handlerReturnCode handleIndexMembers(operationType op, ObjectLstSet& value);
    handlerReturnCode handleMemberAddInfo(operationType op, ObjectLstSet& value);
    handlerReturnCode handleGraphAddInfo(operationType op, ObjectLstSet& value);
    static handlerReturnCode sHandleMember(void* owner, operationType op, ObjectLstSet& names);
    // Members: GET, INITIALIZE and LOCAL_REPL_DEF on the collection;
    // LOCAL_ADD and LOCAL_REMOVE tell each member which graphs hold it.
    handlerReturnCode handleMember(operationType op, ObjectLstSet& value);
    handlerReturnCode correlateGraph7603ToMember(operationType op, const ObjectLstSet& names);
    // The arcs' rows: the member-arc and the attached-arc tables. GET gives
    // a view; LOCAL_ADD, LOCAL_REPLACE and LOCAL_REMOVE work on the
    // caller's one element as the members' rows do, each row named by the
    // arc telling the arc which graphs hold it.
    handlerReturnCode handleIndexMemberArcs(operationType op, ObjectLstSet& value);
    handlerReturnCode handleIndexAttachedArcs(operationType op, ObjectLstSet& value);
    static handlerReturnCode sHandleMemberArcs(void* owner, operationType op, ObjectLstSet& names);
    static handlerReturnCode sHandleGraphAttachedArcs(void* owner, operationType op, ObjectLstSet& names);
    // The names of the arcs the rows name: GET a view, REPL_DEF empties,
    // INITIALIZE takes the caller's cells, LOCAL_ADD and LOCAL_REMOVE link
    // or unlink the first name's arc.
    handlerReturnCode handleMemberArcs(operationType op, ObjectLstSet& value);
    handlerReturnCode handleGraphAttachedArcs(operationType op, ObjectLstSet& value);
    handlerReturnCode correlateGraph7603ToArc(operationType op, bool attached, const ObjectLstSet& names);
    // Drops one arc row unrecorded, the arc forgetting this graph.
    void dropArcRow(IndexElement* row, bool attached);
    // Drops, unrecorded and without allocating, the row that names a
    // deleted arc when its recorded removal could not be made.
    void forgetArcRow(Dn* arc, bool attached);
    // Unlinks a graph being deleted from the graphs that hold it.
    handlerReturnCode RemoveFromGraphs();
    // Deletes the arcs whose z end the graph is.
    handlerReturnCode deleteArcFromZEndpoint();
    // The connections whose partner end the graph is.
    handlerReturnCode handleLocalSimpleConnPartners(operationType op, ObjectLstSet& value);
    handlerReturnCode removeFromSimpleConnPartners();

    // The layout: location, algorithm (1 to 9), user-defined layout,
    // background and root flag (1 root, 2 not). GET gives the value (a
    // view of a text); INITIALIZE and LOCAL_REPLACE take a text's bytes
    // over, an equal value's bytes are freed. A graph held by another graph
    // never becomes a root; one that does carries its label and icon into
    // its additional graph information.
    handlerReturnCode handleLocation(operationType op, OctetString& value);
    handlerReturnCode handleLayoutAlgorithm(operationType op, int& value);
    handlerReturnCode handleUserDefinedLayout(operationType op, OctetString& value);
    handlerReturnCode handleBackground(operationType op, OctetString& value);
    handlerReturnCode handleIsRoot(operationType op, int& value);

    // Each row of one list goes as a recorded removal of its own.
    handlerReturnCode deleteIndexMembers();
    handlerReturnCode deleteIndexMemberArcs();
    handlerReturnCode deleteIndexAttachedArcs();
    handlerReturnCode deleteAddMember();
    handlerReturnCode deleteAddGraph();

private:
    ObjectLstSet localSimpleConnPartners;
    ObjectLstIndex indexMembers;
    ObjectLstIndex memberAddInfo;
    ObjectLstAddInfo graphAddInfo;
    ObjectLstIndex indexAttachedArcs;
    ObjectLstIndex indexMemberArcs;
    ObjectLstLookupSet graphAttachedArcs;  // derived from indexAttachedArcs
    ObjectLstLookupSet memberArcs;         // derived from indexMemberArcs
    OctetString graphLocation;
    int layoutAlgorithm = 1;
    OctetString userDefinedLayout;
    OctetString backgroundMap;
    int isRoot = 2;

    handlerReturnCode layoutText(operationType op, OctetString& attr, OctetString& value,
                                 OctetString* Graph7603Values::*field, uint32_t bit, const char* label);
    handlerReturnCode layoutNumber(operationType op, int& attr, int& value, long Graph7603Values::*field,
                                   uint32_t bit, int highest, const char* label);
};

class Vertex7603 : public Vertex, public CommunicationsEntity, public Function7603, public Common7603 {
public:
    explicit Vertex7603(Dn* dn);
    ~Vertex7603() override;
    // The SAP index. GET gives a view the caller forgets with restart;
    // INITIALIZE takes the caller's elements; LOCAL_ADD, LOCAL_REPLACE and
    // LOCAL_REMOVE work on the caller's first element, which the index or
    // the change builder takes or which is destroyed.
    handlerReturnCode handleIndexLocalSapNames(operationType op, ObjectLstSet& value);
    handlerReturnCode handleVertexMine(operationType op, int& value);
    // INITIALIZE and LOCAL_REPLACE take the caller's bytes.
    handlerReturnCode handleVertexLocation(operationType op, OctetString& value);
    // A SAP joining or leaving the index joins or leaves the used or the
    // provided SAPs, by the service type the index tells.
    handlerReturnCode choiceHandler(operationType op, ObjectLstSet& names);
    static handlerReturnCode sChoiceHandler(void* owner, operationType op, ObjectLstSet& names);
    handlerReturnCode removeFromSaps();
    // The connections whose partner end the vertex is.
    handlerReturnCode handleLocalSimpleConnPartners(operationType op, ObjectLstSet& value);
    handlerReturnCode removeFromSimpleConnPartners();

private:
    ObjectLstSet localSimpleConnPartners;
    ObjectLstIndex indexLocalSapNames;
    int vertexMine = 1;
    OctetString vertexLocation;
};

// The handlers of an owned text (a malloc'd one, as strdup_new gives): GET a
// view, INITIALIZE takes it, LOCAL_REPLACE takes a different one and frees
// an equal one.
handlerReturnCode replaceOwnedText(operationType op, char*& attr, char*& value, const char* label);

// Takes a vertex or graph that is going out of every graph that holds it as
// a member.
handlerReturnCode removeMemberFromGraphs(Vertex& member, const char* label);

class SimpleConnection7603 : public Common7603, public Function7603, public SimpleConnection {
public:
    explicit SimpleConnection7603(Dn* dn);
    ~SimpleConnection7603() override;
    // The vertex or graph at the other end; a name of another binding is
    // refused before anything changes.
    handlerReturnCode handlePartnerEndpoint(operationType op, Dn*& value);
    // The underlying connections' rows; the index keeps the connection's
    // underlying names and their supported names in step.
    handlerReturnCode handleIndexUnderlyingConnection(operationType op, ObjectLstSet& value);
    static handlerReturnCode sHandleUnderlyingConnectionNamesCaller(void* owner, operationType op,
                                                                    ObjectLstSet& names);
    bool forgetIndexedName(Dn* name) override;

private:
    handlerReturnCode linkPartner(Dn* partner, operationType op, const char* label);
    Dn* partnerEndpoint = nullptr;
    ObjectLstIndex indexUnderlyingConnection;
};

// The set handler of the connections whose partner end an object is, and
// the unlinking of them all when the object goes.
handlerReturnCode partnerConnectionsHandler(operationType op, ObjectLstSet& set, ObjectLstSet& value,
                                            bool acceptsReplace, const char* label);
handlerReturnCode dropPartnerConnections(Top* object, ObjectLstSet& set, const char* label);

class Arc7603 : public Common7603, public Function7603, public Arc {
public:
    explicit Arc7603(Dn* dn);
    // The components' rows; the index keeps the arc's component names and
    // the components' supported names in step.
    handlerReturnCode handleIndexComponentNames(operationType op, ObjectLstSet& value);
    handlerReturnCode handleDontKnowComponentNames(operationType op, ObjectLstSet& names);
    static handlerReturnCode sHandleDontKnowComponentNames(void* owner, operationType op, ObjectLstSet& names);
    bool forgetIndexedName(Dn* name) override;
    // The graphs that hold the arc among their member arcs and among their
    // attached arcs; kept by the graphs, nothing recorded. GET a view;
    // INITIALIZE and LOCAL_REPLACE take the caller's cells; LOCAL_ADD and
    // LOCAL_REMOVE leave them the caller's.
    handlerReturnCode handleLocalIsArcMemberOf(operationType op, ObjectLstSet& value);
    handlerReturnCode handleLocalIsArcAttachedGraphOf(operationType op, ObjectLstSet& value);
    // Takes the arc's row out of the member-arc (which 0) or attached-arc
    // (which 1) list of every graph of graphs, each removal recorded in
    // that graph's change builder.
    handlerReturnCode removeFromGraphsRelationships(ObjectLstSet& graphs, int which);
    // Forgets a holding graph without allocating.
    void forgetHolder(Dn* graph, bool attached);
    // Removes each component row, one recorded removal a row.
    handlerReturnCode deleteUlas();
    // Drops its component rows and leaves the graphs that hold it, then
    // hands the name to the deletion builder, which the states go to.
    ~Arc7603() override;

private:
    ObjectLstIndex indexComponentNames;
    ObjectLstSet localIsArcMemberOf;
    ObjectLstSet localIsArcAttachedGraphOf;
};

// Deletes a SAP a vertex has just stopped naming when no entity uses or
// provides it any more.
handlerReturnCode DeleteOldSapIfEmpty(Dn* sap);

class Sap2Attr {
protected:
    char* sapId = nullptr;  // owned
    ObjectLstSet sapAddress;
    ObjectLstSet providerEntityNames;
    ObjectLstSet userEntityNames;
};

class Sap2 : public virtual Top, private Sap2Attr {
public:
    explicit Sap2(Dn* dn) : Top(dn) {}
    ~Sap2() override;
    handlerReturnCode HandleSapId(operationType op, char*& value);
    handlerReturnCode HandleSapAddress(operationType op, ObjectLstSet& value);
    handlerReturnCode HandleUserEntityNames(operationType op, ObjectLstSet& value);
    handlerReturnCode HandleProviderEntityNames(operationType op, ObjectLstSet& value);
};
