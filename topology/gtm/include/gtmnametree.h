// The naming tree: every instance of the topology model filed under its
// distinguished name, the model's only index.
//
// Attribute nodes (SchemeComponent) and value nodes (AvaComponent)
// alternate along a name's path; the value node at the end holds the
// instance. Children keep their insertion order and searches take the first
// match. The tree owns its nodes and the instances on them.
#pragma once

#include "gtmmodel.h"

enum rdnAttr7603Type : int32_t {
    ROOT_RDN = 0, VERTEX_PROTOCOL_RDN = 1, VERTEX_NAME_RDN = 2, GRAPH_PROTOCOL_RDN = 3, GRAPH_NAME_RDN = 4,
    SIMPLE_CONN_INDEX_RDN = 5, ARC_INDEX_RDN = 6, SAP_PROTOCOL_RDN = 7, SAP_ADDRESS_RDN = 8,
};

union rdn7603Type {
    long vertexProtocol;
    OctetString* name;
    OidString* graphProtocol;
    long indexId;
    long sapProtocol;
    OctetString* address;
};

// The status word of the searches: on entry 1 asks to add what is missing;
// on exit 0 found, 2 added, unchanged when absent in a lookup.
enum : int { SEARCH_FOUND = 0, SEARCH_CREATE = 1, SEARCH_ADDED = 2, SEARCH_LOOKUP = 3 };

class SchemeComponent;
class AvaIndex;

class AvaComponent {
public:
    AvaComponent();
    virtual ~AvaComponent();
    AvaComponent(const AvaComponent&) = delete;
    AvaComponent& operator=(const AvaComponent&) = delete;

    // Destroys everything below this node and detaches it from its father;
    // the node itself stays.
    void removeSubtree();

    Top* instance;
    Dn* dn;
    rdn7603Type value;
    ObjectLstSet schemeLst;
    SchemeComponent* fatherScheme;
    unsigned char inDelete;
    AvaComponent* hashNext;  // the chain of the father's value index
    size_t hash;             // of the value, kept by that index

protected:
    void destroySchemes();
    void detachFromFather();
};

class SchemeComponent {
public:
    SchemeComponent();
    ~SchemeComponent();
    SchemeComponent(const SchemeComponent&) = delete;
    SchemeComponent& operator=(const SchemeComponent&) = delete;

    void removeSubtree();

    rdnAttr7603Type attr;
    AvaComponent* fatherAva;
    ObjectLstSet avaLst;
    unsigned char inDelete;
    // Values found by hashing once the list is long; the list stays the
    // order of record.
    AvaIndex* index;

private:
    void destroyValues();
    void detachFromFather();
};

class NameTree : public AvaComponent {
public:
    NameTree() = default;
    // The instances go while the tree is whole: those that unlink
    // themselves look the others up in it as they go.
    ~NameTree() override { removeSubtree(); }

    // Takes the name over: it ends up held by the new instance or is
    // released. 0 the instance existed, 2 it was made, 5 failure.
    int createOrGetInstance(Dn* dn, Top*& instance);
    // The name stays the caller's. 3 removed, 4 absent, 5 refused.
    int deleteInstance(const Dn* dn);
    Top* getInstance(const Dn* dn);
    // The instance as the class of a class code, or none.
    void* getInstancePtr(modelClassIdType classCode, const Dn* dn);
    SinglePeerConnection* GetSinglePeerConnectionFromDN(const Dn* dn);
    Dn* GetDN(nameBinding7603Type binding, Top* instance);
    NameTree* self() { return this; }

    // Name-part forms: a name built for the call.
    int createOrGetInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name,
                            Top*& instance);
    int createOrGetInstance(nameBinding7603Type b, long protocol, OctetString* nameOrAddress, Top*& instance);
    int createOrGetInstance(graphProtocol7603Type* protocol, OctetString* name, Top*& instance);
    int createOrGetInstance(long protocol, OctetString* name, Top*& instance);
    int createOrGetInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name,
                            index7603Type index, Top*& instance);
    int createOrGetInstance(graphProtocol7603Type* protocol, OctetString* name, index7603Type index,
                            Top*& instance);
    int createOrGetInstance(long protocol, OctetString* name, index7603Type index, Top*& instance);
    int createOrGetInstance(nameBinding7603Type b, endpointProtocol7603Type aProtocol, OctetString* aName,
                            endpointProtocol7603Type zProtocol, OctetString* zName, index7603Type index,
                            Top*& instance);

    int deleteInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name);
    int deleteInstance(nameBinding7603Type b, long protocol, OctetString* nameOrAddress);
    int deleteInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name,
                       index7603Type index);
    int deleteInstance(nameBinding7603Type b, endpointProtocol7603Type aProtocol, OctetString* aName,
                       endpointProtocol7603Type zProtocol, OctetString* zName, index7603Type index);

    Top* getInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name);
    Top* getInstance(nameBinding7603Type b, long protocol, OctetString* nameOrAddress);
    Top* getInstance(nameBinding7603Type b, endpointProtocol7603Type protocol, OctetString* name,
                     index7603Type index);
    Top* getInstance(nameBinding7603Type b, endpointProtocol7603Type aProtocol, OctetString* aName,
                     endpointProtocol7603Type zProtocol, OctetString* zName, index7603Type index);

    // Search primitives; the start node or scheme is passed.
    static SchemeComponent* searchRdnInSchemeLst(AvaComponent* node, rdnAttr7603Type attr, int* status);
    static AvaComponent* searchRdnInAvaLst(SchemeComponent* scheme, long number, int* status);
    static AvaComponent* searchRdnInAvaLst(SchemeComponent* scheme, const OctetString* value, int* status);
    static AvaComponent* searchGraph(AvaComponent* start, const dnGraph7603Type& v, int* status);
    static AvaComponent* searchVertex(AvaComponent* start, const dnVertex7603Type& v, int* status);
    static AvaComponent* searchSap(AvaComponent* start, const dnSap7603Type& v, int* status);
    static AvaComponent* searchSimpleConnGraph(AvaComponent* start, const dnSimpleConnGraph7603Type& v,
                                               int* status);
    static AvaComponent* searchSimpleConnVertex(AvaComponent* start, const dnSimpleConnVertex7603Type& v,
                                                int* status);
    static AvaComponent* searchArcGraphGraph(AvaComponent* start, const dnArcGraphGraph7603Type& v, int* status);
    static AvaComponent* searchArcGraphVertex(AvaComponent* start, const dnArcGraphVertex7603Type& v,
                                              int* status);
    static AvaComponent* searchArcVertexGraph(AvaComponent* start, const dnArcVertexGraph7603Type& v,
                                              int* status);
    static AvaComponent* searchArcVertexVertex(AvaComponent* start, const dnArcVertexVertex7603Type& v,
                                               int* status);
    static void allocInstance(AvaComponent* node, Dn* dn);

private:
    AvaComponent* searchByBinding(const Dn* dn, int* status);
    // The name-part forms' shared steps; the forms build their names with
    // buildDn of nametreeforms.cpp, which checks the binding's group.
    int createFilled(Dn* dn, Top*& instance);
    int deleteFilled(Dn* dn);
    Top* getFilled(Dn* dn);
};

// The process's one tree.
extern NameTree _rootName;
