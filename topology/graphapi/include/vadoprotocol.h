// Protocols of topology endpoints and the map field names made from them.
// A vertex protocol is an interface type, a graph protocol an object
// identifier; their names come from the process-wide mapping read from
// oid_to_protocol (the server's copy on a client station).
#pragma once

#include "qzoidtree.h"
#include "qzwtypes.h"
#include "zrotsession.h"
#include "zrotsstring.h"

// Holds one endpoint's protocol as a class tag, epClass, beside its value, ep, and offers map
// field names for it through virtual methods. Each object has its own SString members for those
// names, while the name strings, the oid tree and the enum constants are static and shared by the
// whole process. SconnProtocol replaces a single one of the field names, and ArcProtocol pairs two
// protocols, one for each end.
class Protocol {
public:
    Protocol();
    // The one-argument constructors are not explicit, so an int can silently become a temporary
    // Protocol. A literal 0 selects this overload, whereas nullptr selects the OctetString* one.
    Protocol(int v);
    Protocol(vertexProtocol7603Type v);
    Protocol(OctetString* oid);
    Protocol(nameBinding7603Type c, const char* name);
    Protocol(nameBinding7603Type c, endpointProtocol7603Type value);
    virtual ~Protocol();
    // A memberwise copy would duplicate the graph pointer together with its graphAllocated flag,
    // leaving two objects with the same claim on one identifier.
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    void init();
    void Equals(nameBinding7603Type c, endpointProtocol7603Type value);
    bool operator==(const Protocol& o) const;
    bool operator!=(const Protocol& o) const { return !(*this == o); }
    nameBinding7603Type GetClass() const { return epClass; }
    virtual SString& Prot() { return protocol; }
    operator char*() const { return static_cast<char*>(protocol); }
    // Reads ep.vertex without looking at epClass, as the next conversion does with ep.graph, so
    // callers check GetClass() first.
    operator vertexProtocol7603Type() const { return static_cast<vertexProtocol7603Type>(ep.vertex); }
    operator OctetString*() const { return ep.graph; }
    // Gives write access to the value itself; a change made through it updates neither epClass nor
    // the stored names.
    operator endpointProtocol7603Type&() { return ep; }

    virtual char* IsProtocolFieldName();
    virtual char* ProtocolFieldName();
    virtual char* BogusFieldName();
    virtual char* ManagementExtensionFieldName();
    virtual char* ManagementAddressFieldName();
    virtual char* StatusFieldName();
    virtual char* UnknownStatusFieldName();
    virtual char* AvailabilityStatusFieldName();
    virtual char* AlarmStatusFieldName();
    virtual char* OperationalStateFieldName();
    virtual char* SymbolListFieldName(const char* map);
    virtual char* BogusSymbolListFieldName();
    virtual char* SAPProtocolsProvidedListFieldName();

    void QueryEntry(EntryLst& result, OctetString* name, TopoTables* tables) const;

    static void initStatics(unsigned int = 0);
    static void doneWithStatics();
    static QZwEnumConstants* getProtocolEnums(OidNode tree);
    static vertexProtocol7603Type stringToVertexProtocol(const char* name);
    static const char* protocolToString(vertexProtocol7603Type v);
    static const char* protocolToString(const OctetString* oid);
    static OctetString* stringToGraphProtocol(const char* name);

    static OidNode oidTree;
    static QZwEnumConstants* interfaceEnums;
    static const char* mappingFile;
    static SString mapName, addressString, nameString, statusString, bogusNameString, isString, mgmtExtString,
        mgmtAddString, operStateString, unknownStatusString, availStatusString, alarmStatusString, descriptionString,
        symbolListString, spaceString, sapProtocolsProvidedListString;

protected:
    char* makeFieldName(SString& cache, const SString& suffix);

    nameBinding7603Type epClass;
    endpointProtocol7603Type ep;
    bool graphAllocated;
    SString protocol;
    SString protocolFieldName, bogusFieldName, statusFieldName, unknownStatusFieldName, availabilityStatusFieldName,
        alarmStatusFieldName, operationalStateFieldName, isProtocolFieldName, managementExtensionFieldName,
        managementAddressFieldName, symbolListFieldName, bogusSymbolListFieldName, sapProtocolsProvidedListFieldName;
};

class SconnProtocol : public Protocol {
public:
    SconnProtocol(nameBinding7603Type b, endpointProtocol7603Type value);
    SconnProtocol(nameBinding7603Type b, const char* name);
    ~SconnProtocol() override {}
    // Being virtual, this also answers calls made through a Protocol reference; the other field
    // names come from the base unchanged.
    char* ProtocolFieldName() override;
    static SString connectionString;
};

class ArcProtocol {
public:
    // One class serves both ends, so an arc cannot mix a vertex protocol with a graph protocol at
    // construction.
    ArcProtocol(nameBinding7603Type b, endpointProtocol7603Type a, endpointProtocol7603Type z);
    ArcProtocol(nameBinding7603Type b, const char* a, const char* z);
    char* ProtocolFieldName();
    char* IsaProtocolFieldName() { return aProtocol.IsProtocolFieldName(); }
    char* IszProtocolFieldName() { return zProtocol.IsProtocolFieldName(); }
    // The reference points into this arc and must not outlive it.
    Protocol& getaProtocol() { return aProtocol; }
    Protocol& getzProtocol() { return zProtocol; }
    static SString arcString;

private:
    // Protocol cannot be copied, so holding two by value makes the arc non-copyable too.
    Protocol aProtocol;
    Protocol zProtocol;
    SString protocolFieldName;
};
