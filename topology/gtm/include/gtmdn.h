// The distinguished name of one object of the topology model: its name
// binding and a record of the parts of that binding.
//
// The record and the strings setIndex copies are the name's, but the strings
// go only with deleteDnValue, never with the destructor: whoever releases a
// filled name calls deleteDnValue first, then deletes it.
#pragma once

#include "zrotoctet.h"
#include "zrottypes.h"

typedef OidString graphProtocol7603Type;
typedef OctetString sapAddress7603Type;
typedef long index7603Type;

// The bindings under the names the model uses.
constexpr nameBinding7603Type GRAPH_NAME_BINDING = _GRAPH_NAME_BINDING;
constexpr nameBinding7603Type VERTEX_NAME_BINDING = _VERTEX_NAME_BINDING;
constexpr nameBinding7603Type SIMPLE_CONN_GRAPH_NAME_BINDING = _SIMPLE_CONN_GRAPH_NAME_BINDING;
constexpr nameBinding7603Type SIMPLE_CONN_VERTEX_NAME_BINDING = _SIMPLE_CONN_VERTEX_NAME_BINDING;
constexpr nameBinding7603Type ARC_GRAPH_GRAPH_NAME_BINDING = _ARC_GRAPH_GRAPH_NAME_BINDING;
constexpr nameBinding7603Type ARC_GRAPH_VERTEX_NAME_BINDING = _ARC_GRAPH_VERTEX_NAME_BINDING;
constexpr nameBinding7603Type ARC_VERTEX_GRAPH_NAME_BINDING = _ARC_VERTEX_GRAPH_NAME_BINDING;
constexpr nameBinding7603Type ARC_VERTEX_VERTEX_NAME_BINDING = _ARC_VERTEX_VERTEX_NAME_BINDING;
constexpr nameBinding7603Type SAP_NAME_BINDING = _SAP_NAME_BINDING;
constexpr nameBinding7603Type DONT_CARE_NAME_BINDING = _DONT_CARE_NAME_BINDING;
constexpr nameBinding7603Type ARC_GRAPH_DONT_CARE_NAME_BINDING = _ARC_GRAPH_DONT_CARE_NAME_BINDING;
constexpr nameBinding7603Type ARC_VERTEX_DONT_CARE_NAME_BINDING = _ARC_VERTEX_DONT_CARE_NAME_BINDING;
constexpr nameBinding7603Type INVALID_NAME_BINDING = _INVALID_NAME_BINDING;


enum : uint32_t {
    GTM_INCONSISTENT_NODE = 0xA6800001u,
    GTM_INSTANCE_ALLOCATION = 0xA6800002u,
    GTM_INVALID_NAME_BINDING = 0xA6800003u,
    GTM_INVALID_DN = 0xA6800004u,
};

struct dnGraph7603Type {
    graphProtocol7603Type* protocol;
    OctetString* name;
};
struct dnVertex7603Type {
    long protocol;  // a vertexProtocol7603Type number
    OctetString* name;
};
struct dnSimpleConnGraph7603Type {
    dnGraph7603Type local;
    index7603Type indexId;
};
struct dnSimpleConnVertex7603Type {
    dnVertex7603Type local;
    index7603Type indexId;
};
struct dnArcGraphGraph7603Type {
    dnGraph7603Type aArc;
    dnGraph7603Type zArc;
    index7603Type indexId;
};
struct dnArcGraphVertex7603Type {
    dnGraph7603Type aArc;
    dnVertex7603Type zArc;
    index7603Type indexId;
};
struct dnArcVertexGraph7603Type {
    dnVertex7603Type aArc;
    dnGraph7603Type zArc;
    index7603Type indexId;
};
struct dnArcVertexVertex7603Type {
    dnVertex7603Type aArc;
    dnVertex7603Type zArc;
    index7603Type indexId;
};
struct dnSap7603Type {
    long protocol;
    sapAddress7603Type* address;
};

union dn7603Type {
    void* any;
    dnGraph7603Type* graph;
    dnVertex7603Type* vertex;
    dnSimpleConnGraph7603Type* simpleConnGraph;
    dnSimpleConnVertex7603Type* simpleConnVertex;
    dnArcGraphGraph7603Type* arcGraphGraph;
    dnArcGraphVertex7603Type* arcGraphVertex;
    dnArcVertexGraph7603Type* arcVertexGraph;
    dnArcVertexVertex7603Type* arcVertexVertex;
    dnSap7603Type* sap;
};

class AvaComponent;

class Dn {
public:
    explicit Dn(nameBinding7603Type binding);
    // A deep copy of a filled name.
    Dn(const Dn& other);
    Dn& operator=(const Dn&) = delete;
    ~Dn();

    void deleteDnValue();
    // One form per binding group; a form the binding does not take is
    // reported and changes nothing.
    void setIndex(graphProtocol7603Type* protocol, OctetString* name);
    void setIndex(long protocol, OctetString* nameOrAddress);
    void setIndex(graphProtocol7603Type* protocol, OctetString* name, index7603Type index);
    void setIndex(long protocol, OctetString* name, index7603Type index);
    void setIndex(graphProtocol7603Type* aProtocol, OctetString* aName, graphProtocol7603Type* zProtocol,
                  OctetString* zName, index7603Type index);
    void setIndex(graphProtocol7603Type* aProtocol, OctetString* aName, long zProtocol, OctetString* zName,
                  index7603Type index);
    void setIndex(long aProtocol, OctetString* aName, graphProtocol7603Type* zProtocol, OctetString* zName,
                  index7603Type index);
    void setIndex(long aProtocol, OctetString* aName, long zProtocol, OctetString* zName, index7603Type index);
    boolean isValid() const;

    nameBinding7603Type getNameBinding() const { return nameBinding; }
    // Whether the binding has a record and it could be made.
    bool hasValue() const { return udn.any != nullptr; }

    nameBinding7603Type nameBinding;
    dn7603Type udn;
    // The naming-tree node whose instance holds this very name, while it
    // does: the objects pass one another their own names, and such a name
    // finds its instance without a search. Never copied.
    AvaComponent* heldBy = nullptr;

private:
    bool accepts(int lo, int hi, const char* routine) const;
};

// Releases a filled name with its strings; null is ignored.
void releaseDn(Dn* dn);
