// Protocol names and the field names built from them.
#include "vadoprotocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qzlookup.h"
#include "qzwoidfile.h"
#include "vadodebug.h"

// Translates protocol numbers and object identifiers to names and back, and builds field names
// from those names. initStatics loads an identifier tree and a table of vertex protocol names that
// all objects share, and doneWithStatics releases them. A constructor looks its protocol up in
// them once, so they must be loaded before objects are made from numbers or identifiers, or the
// name stays empty. The field name methods then join that name to a fixed suffix and keep the
// result in the object.
QZwEnumConstants* vadoProtocolEnums(OidNode tree);

OidNode Protocol::oidTree = nullptr;
QZwEnumConstants* Protocol::interfaceEnums = nullptr;
const char* Protocol::mappingFile = "/usr/QZ/conf/oid_to_protocol";
SString Protocol::mapName("");
// The suffixes bring their own leading space because makeFieldName joins the two parts directly:
// "IP" and " Address" give "IP Address".
SString Protocol::addressString(" Address");
SString Protocol::nameString(" Name");
SString Protocol::statusString(" Status");
SString Protocol::bogusNameString(" Bogus Name");
SString Protocol::isString("is");
SString Protocol::mgmtExtString(" Management Extension");
SString Protocol::mgmtAddString(" Management Address");
SString Protocol::operStateString(" Operational State");
SString Protocol::unknownStatusString(" Unknown Status");
SString Protocol::availStatusString(" Availability Status");
SString Protocol::alarmStatusString(" Alarm Status");
SString Protocol::descriptionString(" Description");
SString Protocol::symbolListString(" Symbol List");
SString Protocol::spaceString(" ");
SString Protocol::sapProtocolsProvidedListString(" SAP Protocols Provided List");
SString SconnProtocol::connectionString(" Connection");
SString ArcProtocol::arcString(" Arc");

namespace {
// Lookups return null for what they do not know; this turns that into an empty name before it
// reaches an SString.
const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }
}

Protocol::Protocol() { init(); }

Protocol::Protocol(int v) : Protocol(static_cast<vertexProtocol7603Type>(v)) {}

// A number without a name in the table still gives a vertex binding with that number; only the
// name is empty.
Protocol::Protocol(vertexProtocol7603Type v) {
    init();
    epClass = _VERTEX_NAME_BINDING;
    ep.vertex = v;
    protocol = orEmpty(protocolToString(v));
}

// The identifier stays the caller's: graphAllocated remains false, so the destructor leaves it
// alone. It must outlive this object, because comparison and QueryEntry read it through the stored
// pointer. A null one leaves the binding invalid.
Protocol::Protocol(OctetString* oid) {
    init();
    if (oid == nullptr) return;
    epClass = _GRAPH_NAME_BINDING;
    ep.graph = oid;
    protocol = orEmpty(protocolToString(oid));
}

// The name is kept as given even when the lookup fails. An unknown vertex name then has the number
// NONEXISTENT, and an unknown graph name has an empty identifier.
Protocol::Protocol(nameBinding7603Type c, const char* name) {
    init();
    epClass = c;
    if (c == _GRAPH_NAME_BINDING) {
        ep.graph = stringToGraphProtocol(name);
        // stringToGraphProtocol returns a new object, so this is the one constructor that owns its
        // identifier and has the destructor delete it.
        graphAllocated = ep.graph != nullptr;
    } else {
        ep.vertex = stringToVertexProtocol(name);
    }
    protocol = orEmpty(name);
}

Protocol::Protocol(nameBinding7603Type c, endpointProtocol7603Type value) {
    // Equals reads graphAllocated to decide whether to delete, so the members need their initial
    // values first.
    init();
    Equals(c, value);
}

Protocol::~Protocol() {
    if (graphAllocated) delete ep.graph;
}

void Protocol::init() {
    epClass = _INVALID_NAME_BINDING;
    ep.vertex = 0;
    graphAllocated = false;
}

// Releases an identifier this object owns, then takes the new value without owning it: a graph
// identifier passed in stays the caller's to free.
void Protocol::Equals(nameBinding7603Type c, endpointProtocol7603Type value) {
    if (graphAllocated) delete ep.graph;
    graphAllocated = false;
    // A zero value gives the invalid binding and an empty name, whatever class was asked for.
    if (value.vertex == 0) {
        epClass = _INVALID_NAME_BINDING;
        ep.vertex = 0;
        protocol = "";
        return;
    }
    epClass = c;
    ep = value;
    protocol = orEmpty(c != _GRAPH_NAME_BINDING ? protocolToString(static_cast<vertexProtocol7603Type>(value.vertex))
                                                : protocolToString(value.graph));
}

// Graph protocols are compared by content, so two separate OctetStrings with the same bytes are
// equal, and a null identifier equals only another null. Other classes compare the number, which
// makes two unset objects equal.
bool Protocol::operator==(const Protocol& o) const {
    if (epClass != o.epClass) return false;
    if (epClass != _GRAPH_NAME_BINDING) return ep.vertex == o.ep.vertex;
    if (ep.graph == nullptr || o.ep.graph == nullptr) return ep.graph == o.ep.graph;
    return *ep.graph == *o.ep.graph;
}

// Builds the name on the first request and returns the stored one afterwards. Each cache must
// therefore be used with one suffix only, since a later call with another suffix would get the
// first result.
char* Protocol::makeFieldName(SString& cache, const SString& suffix) {
    if (cache.Length() == 0) cache.Equals(static_cast<char*>(protocol), static_cast<char*>(suffix), nullptr);
    return static_cast<char*>(cache);
}

char* Protocol::ProtocolFieldName() {
    // Vertices are known by address and graphs by name: a vertex protocol "IP" gives "IP Address",
    // a graph protocol "IP Internet" gives "IP Internet Name".
    return makeFieldName(protocolFieldName, epClass == _VERTEX_NAME_BINDING ? addressString : nameString);
}
char* Protocol::IsProtocolFieldName() {
    // Here the fixed part comes first ("is" and "IP" give "isIP"), so makeFieldName, which
    // appends, does not fit.
    if (isProtocolFieldName.Length() == 0)
        isProtocolFieldName.Equals(static_cast<char*>(isString), static_cast<char*>(protocol), nullptr);
    return static_cast<char*>(isProtocolFieldName);
}
char* Protocol::BogusFieldName() { return makeFieldName(bogusFieldName, bogusNameString); }
char* Protocol::StatusFieldName() { return makeFieldName(statusFieldName, statusString); }
char* Protocol::UnknownStatusFieldName() { return makeFieldName(unknownStatusFieldName, unknownStatusString); }
char* Protocol::AvailabilityStatusFieldName() {
    return makeFieldName(availabilityStatusFieldName, availStatusString);
}
char* Protocol::AlarmStatusFieldName() { return makeFieldName(alarmStatusFieldName, alarmStatusString); }
char* Protocol::OperationalStateFieldName() { return makeFieldName(operationalStateFieldName, operStateString); }
char* Protocol::ManagementExtensionFieldName() {
    return makeFieldName(managementExtensionFieldName, mgmtExtString);
}
char* Protocol::ManagementAddressFieldName() { return makeFieldName(managementAddressFieldName, mgmtAddString); }
char* Protocol::BogusSymbolListFieldName() { return makeFieldName(bogusSymbolListFieldName, symbolListString); }
char* Protocol::SAPProtocolsProvidedListFieldName() {
    return makeFieldName(sapProtocolsProvidedListFieldName, sapProtocolsProvidedListString);
}

char* Protocol::SymbolListFieldName(const char* map) {
    if (symbolListFieldName.Length() != 0 && mapName == orEmpty(map)) return static_cast<char*>(symbolListFieldName);
    if (mapName != orEmpty(map)) mapName = orEmpty(map);
    // Map "map1" and protocol "IP" give "map1 IP Symbol List". The separate space is needed
    // because only the suffixes carry one.
    symbolListFieldName.Equals(orEmpty(map), static_cast<char*>(spaceString), static_cast<char*>(protocol),
                               static_cast<char*>(symbolListString), nullptr);
    return static_cast<char*>(symbolListFieldName);
}

// Looks up the row whose index is this protocol and the given name, in the graph or the vertex
// table depending on the binding.
void Protocol::QueryEntry(EntryLst& result, OctetString* name, TopoTables* tables) const {
    Entry e;
    rowType row;
    memset(&row, 0, sizeof row);
    if (epClass == _GRAPH_NAME_BINDING) {
        e.setTableId(graphTableId);
        // The two bits stand for the two columns filled in below, protocol and name; the other
        // columns stay zero.
        e.setValidAttributes(0x3);
        e.setNameBinding(_GRAPH_NAME_BINDING);
        row.graphEntry.graphProtocol = ep.graph;
        row.graphEntry.graphName = name;
    } else if (epClass == _VERTEX_NAME_BINDING) {
        e.setTableId(vertexTableId);
        e.setValidAttributes(0x3);
        e.setNameBinding(_VERTEX_NAME_BINDING);
        row.vertexEntry.vertexProtocol = ep.vertex;
        row.vertexEntry.vertexName = name;
    }
    e.setRow(row);
    // A failed query is only logged. The caller gets no code and has just the result list to go
    // by, and with null tables nothing is asked.
    if (tables != nullptr && tables->queryEntry(e, result, gtmQueryTable) != 0) GtmDebugLog(__FILE__, __LINE__);
}

// May be called again: each of the two statics is loaded only while it is null, so a call after a
// failed parse tries the file anew.
void Protocol::initStatics(unsigned int) {
    if (oidTree == nullptr) {
        char path[4096];
        if (ZRisClient()) {
            char* server = QZDefaultServerName();
            if (server == nullptr) {
                Dbg(__FILE__, __LINE__, "Protocol::initStatics()", "Can't get the QZ server's hostname.", 4);
                // Leaves the name table unbuilt, so lookups keep answering NONEXISTENT or null
                // until a later call succeeds.
                return;
            }
            snprintf(path, sizeof path, "/usr/QZ/servers/%s/conf/oid_to_protocol", server);
            free(server);
        } else {
            snprintf(path, sizeof path, "%s", "/usr/QZ/conf/oid_to_protocol");
        }
        oidTree = TreeParseOidFile(path);
        if (oidTree == nullptr) {
            Dbg(__FILE__, __LINE__, "Protocol::initStatics()", "The oid_to_protocol file cannot be parsed.", 4);
            dumpLocalList();
            dumpOidTree(oidTree, 0);
        }
    }
    // Also reached with a null tree after a failed parse, so the table builder has to accept one.
    if (interfaceEnums == nullptr) interfaceEnums = getProtocolEnums(oidTree);
}

// Resetting both pointers makes a second call do nothing and lets initStatics load again. Pointers
// obtained from protocolToString must not be used after this.
void Protocol::doneWithStatics() {
    if (interfaceEnums != nullptr) {
        // The array and the structure are released with free(), so vadoProtocolEnums has to
        // allocate both with malloc or its kin.
        free(interfaceEnums->names);
        free(interfaceEnums);
        interfaceEnums = nullptr;
    }
    if (oidTree != nullptr) {
        oidFreeTree(oidTree);
        oidTree = nullptr;
    }
}

QZwEnumConstants* Protocol::getProtocolEnums(OidNode tree) {
    // The "SNMP ifType" lookup reads the reader's global tree.
    OidNode saved = ::oidTree;
    ::oidTree = tree;
    // The swapped tree is visible to the whole process, so nothing else may read the global one
    // until it is put back.
    QZwEnumConstants* e = vadoProtocolEnums(tree);
    ::oidTree = saved;
    return e;
}

vertexProtocol7603Type Protocol::stringToVertexProtocol(const char* name) {
    if (interfaceEnums == nullptr || name == nullptr) return NONEXISTENT;
    // Protocol numbers index the table directly and start at 1, so names needs count + 1 slots and
    // slot 0 is skipped. Numbers without a name hold null, and of two equal names the lower number
    // wins.
    for (int v = 1; v <= interfaceEnums->count; v++) {
        const char* n = interfaceEnums->names[v];
        if (n != nullptr && strcmp(n, name) == 0) return static_cast<vertexProtocol7603Type>(v);
    }
    return NONEXISTENT;
}

// Returns null both outside 1 to count and for a number with no name. The text belongs to the
// table, so callers must not free it.
const char* Protocol::protocolToString(vertexProtocol7603Type v) {
    if (interfaceEnums == nullptr || v < 1 || v > interfaceEnums->count) return nullptr;
    return interfaceEnums->names[v];
}

const char* Protocol::protocolToString(const OctetString* oid) {
    if (oid == nullptr || oidTree == nullptr) return nullptr;
    char text[1024];
    // The identifier's bytes are copied to get a terminated string for buildEntOid; at most 1023
    // are taken, which leaves room for the terminator.
    size_t n = oid->getLen() < sizeof text - 1 ? oid->getLen() : sizeof text - 1;
    memcpy(text, oid->getStrPtr(), n);
    text[n] = '\0';
    Objid_t comps[QZW_OID_MAX_COMPONENTS];
    int len = buildEntOid(text, comps, QZW_OID_MAX_COMPONENTS);
    return len > 0 ? TreeLookupOid(oidTree, comps, len) : nullptr;
}

// An unknown name gives a new empty OctetString, not null; null means the allocation failed. The
// caller owns the result.
OctetString* Protocol::stringToGraphProtocol(const char* name) {
    char oid[1024];
    if (oidTree != nullptr && name != nullptr && findOidInTree(oidTree, name, oid, sizeof oid) == 0)
        return new (std::nothrow) OctetString(oid, static_cast<unsigned>(strlen(oid)));
    return new (std::nothrow) OctetString();
}

// The base class knows only graph and vertex bindings, so the connection's binding is reduced to
// one of them; everything but the graph form counts as vertex.
SconnProtocol::SconnProtocol(nameBinding7603Type b, endpointProtocol7603Type value)
    : Protocol(b == _SIMPLE_CONN_GRAPH_NAME_BINDING ? _GRAPH_NAME_BINDING : _VERTEX_NAME_BINDING, value) {}

SconnProtocol::SconnProtocol(nameBinding7603Type b, const char* name)
    : Protocol(b == _SIMPLE_CONN_GRAPH_NAME_BINDING ? _GRAPH_NAME_BINDING : _VERTEX_NAME_BINDING, name) {}

char* SconnProtocol::ProtocolFieldName() { return makeFieldName(protocolFieldName, connectionString); }

namespace {
nameBinding7603Type aClass(nameBinding7603Type b) {
    return b == _ARC_GRAPH_GRAPH_NAME_BINDING || b == _ARC_GRAPH_VERTEX_NAME_BINDING ? _GRAPH_NAME_BINDING
                                                                                      : _VERTEX_NAME_BINDING;
}
// Differs from aClass in the mixed bindings: _ARC_GRAPH_VERTEX_NAME_BINDING makes the A end a
// graph and the Z end a vertex, and _ARC_VERTEX_GRAPH_NAME_BINDING the reverse.
nameBinding7603Type zClass(nameBinding7603Type b) {
    return b == _ARC_GRAPH_GRAPH_NAME_BINDING || b == _ARC_VERTEX_GRAPH_NAME_BINDING ? _GRAPH_NAME_BINDING
                                                                                      : _VERTEX_NAME_BINDING;
}
}  // namespace

// The binding decides how each union is read, so the caller must have filled the graph or vertex
// member that matches it at each end.
ArcProtocol::ArcProtocol(nameBinding7603Type b, endpointProtocol7603Type a, endpointProtocol7603Type z)
    : aProtocol(aClass(b), a), zProtocol(zClass(b), z) {}

ArcProtocol::ArcProtocol(nameBinding7603Type b, const char* a, const char* z)
    : aProtocol(aClass(b), a), zProtocol(zClass(b), z) {}

// The order of the ends is part of the name: A "ethernet-csmacd" and Z "IP" give "ethernet-csmacd
// IP Arc", and swapped ends give another field.
char* ArcProtocol::ProtocolFieldName() {
    if (protocolFieldName.Length() == 0)
        protocolFieldName.Equals(static_cast<char*>(aProtocol.Prot()), " ", static_cast<char*>(zProtocol.Prot()),
                                 static_cast<char*>(arcString), nullptr);
    return static_cast<char*>(protocolFieldName);
}
