// The attribute statements of the program generator, one table of rows per
// entry table, in the order the statements are written.
#include "gtmprogramtables.h"

namespace {

// Holds, as constant data, how the attributes of entry tables 2 to 13 are to be written, and
// genTable hands out the description for one table number. A row ties an attribute name to a
// one-bit mask, a slot number, a format, an enum set and the name of its _ATTR constant; the
// columns after that tie it to a selector where it has one. Nothing here changes at run time, so
// the order of the rows is the only sequencing. For instance, vertexLabel (0x8) and vertexIcon
// (0x100) stand after the status rows although their masks are lower, so sorting by mask would
// reorder the statements.
const GenRow kRows2[] = {
    {"vertexProtocol", 0x1, 0, F_OWN_VPROTO, E_NONE, "VERTEXPROTOCOL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"vertexName", 0x2, 1, F_TEXT, E_NONE, "VERTEXNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"vertexMine", 0x10, 4, F_ENUM, E_OWNER, "VERTEXMINE_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"vertexLocation", 0x20, 5, F_TEXT_PLUS, E_NONE, "VERTEXLOCATION_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"vertexManagementExtension", 0x40, 6, F_MGMT_EXT, E_NONE, "VERTEXMANAGEMENTEXTENSION_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"vertexManagementAddr", 0x80, 7, F_MGMT_ADDR, E_NONE, "VERTEXMANAGEMENTADDR_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"vertexOperationalState", 0x200, 9, F_ENUM, E_OPSTATE, "VERTEXOPERATIONALSTATE_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"vertexUnknownStatus", 0x400, 10, F_PLAIN_ENUM, E_UNKNOWN, "VERTEXUNKNOWNSTATUS_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"vertexAvailabilityStatus", 0x800, 11, F_BITSET, E_AVAIL, "VERTEXAVAILABILITYSTATUS_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"vertexAlarmStatus", 0x1000, 12, F_BITSET, E_ALARM, "VERTEXALARMSTATUS_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"vertexLabel", 0x8, 3, F_TEXT_PLUS, E_NONE, "VERTEXLABEL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"vertexIcon", 0x100, 8, F_TEXT_PLUS, E_NONE, "VERTEXICON_ATTR", 0x0, SEL_NONE, 0, 0x0},
};
// The selector columns come in two forms here. localEndpointProtocol is SEL_BINDING: its selector
// mask and slot stay 0 and only the last column, 0x4, is filled. connectionPartnerProtocol is
// SEL_SLOT: its 0x20 and 5 repeat the mask and slot of the nameBinding row above it. If
// nameBinding ever gets another mask or slot, both copies have to change together, and nameBinding
// has to stay ahead of the row that refers to it.
const GenRow kRows3[] = {
    {"localEndpointProtocol", 0x1, 0, F_ENDPOINT_PLUS, E_NONE, "LOCALENDPOINTPROTOCOL_ATTR", 0x0, SEL_BINDING, 0, 0x4},
    {"localEndpointName", 0x2, 1, F_TEXT, E_NONE, "LOCALENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"simpleConnIndexId", 0x4, 2, F_NUMBER, E_NONE, "SIMPLECONNINDEXID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"simpleConnName", 0x10, 4, F_TEXT_PLUS, E_NONE, "SIMPLECONNNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nameBinding", 0x20, 5, F_ENUM, E_BINDING, "CONNECTIONNAMEBINDING_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"connectionPartnerProtocol", 0x40, 6, F_ENDPOINT_PLUS, E_NONE, "CONNECTIONPARTNERPROTOCOL_ATTR", 0x20, SEL_SLOT, 5, 0x1},
    {"connectionPartnerName", 0x80, 7, F_TEXT_PLUS, E_NONE, "CONNECTIONPARTNERNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"simpleConnManagementExtension", 0x100, 8, F_MGMT_EXT, E_NONE, "SIMPLECONNMANAGEMENTEXTENSION_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"simpleConnManagementAddr", 0x200, 9, F_MGMT_ADDR, E_NONE, "SIMPLECONNMANAGEMENTADDR_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"simpleConnIcon", 0x400, 10, F_TEXT_PLUS, E_NONE, "SIMPLECONNICON_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"simpleConnOperationalState", 0x800, 11, F_ENUM, E_OPSTATE, "SIMPLECONNOPERATIONALSTATE_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"simpleConnUnknownStatus", 0x1000, 12, F_PLAIN_ENUM, E_UNKNOWN, "SIMPLECONNUNKNOWNSTATUS_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"simpleConnAvailabilityStatus", 0x2000, 13, F_BITSET, E_AVAIL, "SIMPLECONNAVAILABILITYSTATUS_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"simpleConnAlarmStatus", 0x4000, 14, F_BITSET, E_ALARM, "SIMPLECONNALARMSTATUS_ATTR", 0x0, SEL_NONE, 0, 0x0},
};
// Two separate binding groups live in this table, and each endpoint protocol must point at its
// own. uconnEndpointProtocol carries 0x40 and 6, the pair of nameBinding, while
// nextSerialEndpointProtocol carries 0x800 and 11, the pair of nextSerialNameBinding. Mixing them
// up would still compile, because the link is made of plain numbers. The masks also have gaps
// (0x8, 0x10 and 0x400 have no row), so a row's position in the array says nothing about its bit.
const GenRow kRows4[] = {
    {"ulcEndpointProtocol", 0x1, 0, F_ENDPOINT, E_NONE, "ULCENDPOINTPROTOCOL_ATTR", 0x0, SEL_BINDING, 0, 0x4},
    {"ulcEndpointName", 0x2, 1, F_TEXT, E_NONE, "ULCENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"ulcEndpointId", 0x4, 2, F_NUMBER, E_NONE, "ULCENDPOINTID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"underlyingConnectionKind", 0x20, 5, F_ENUM, E_KIND, "UNDERLYINGCONNECTIONKIND_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nameBinding", 0x40, 6, F_ENUM, E_BINDING, "UCONNSIMPLECONNNAMEBINDING_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"uconnEndpointProtocol", 0x80, 7, F_ENDPOINT_PLUS, E_NONE, "UCONNENDPOINTPROTOCOL_ATTR", 0x40, SEL_SLOT, 6, 0x4},
    {"uconnEndpointName", 0x100, 8, F_TEXT_PLUS, E_NONE, "UCONNENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"uconnSimpleConnId", 0x200, 9, F_NUMBER, E_NONE, "UCONNSIMPLECONNID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nextSerialNameBinding", 0x800, 11, F_ENUM, E_BINDING, "NEXTSERIALNAMEBINDING_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nextSerialEndpointProtocol", 0x1000, 12, F_ENDPOINT_PLUS, E_NONE, "NEXTSERIALENDPOINTPROTOCOL_ATTR", 0x800, SEL_SLOT, 11, 0x4},
    {"nextSerialEndpointName", 0x2000, 13, F_TEXT_PLUS, E_NONE, "NEXTSERIALENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nextSerialSimpleConnId", 0x4000, 14, F_NUMBER, E_NONE, "NEXTSERIALSIMPLECONNID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"ulcLabel", 0x8000, 15, F_TEXT_PLUS, E_NONE, "ULCLABEL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"ulcIcon", 0x10000, 16, F_TEXT_PLUS, E_NONE, "ULCICON_ATTR", 0x0, SEL_NONE, 0, 0x0},
};
// Protocol and name are paired per end in the row order, A before Z, whereas the masks run
// protocol A, protocol Z, name A, name Z (0x1, 0x2, 0x4, 0x8). The last column tells the ends
// apart: 0x30 for A and 0x50 for Z, which share bit 0x10 and differ in 0x20 and 0x40.
// arcAlarmStatus is the one row in these tables that gives an eleventh value, true; the other rows
// omit it and get the default of GenRow, so a row added after it does not inherit the setting.
const GenRow kRows5[] = {
    {"aEndpointProtocol", 0x1, 0, F_ENDPOINT, E_NONE, "AENDPOINTPROTOCOL_ATTR", 0x0, SEL_BINDING, 0, 0x30},
    {"aEndpointName", 0x4, 2, F_TEXT, E_NONE, "AENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"zEndpointProtocol", 0x2, 1, F_ENDPOINT, E_NONE, "ZENDPOINTPROTOCOL_ATTR", 0x0, SEL_BINDING, 0, 0x50},
    {"zEndpointName", 0x8, 3, F_TEXT, E_NONE, "ZENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"arcIndexId", 0x10, 4, F_NUMBER, E_NONE, "ARCINDEXID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"aDetailsIndexId", 0x80, 7, F_NUMBER, E_NONE, "ADETAILSINDEXID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"zDetailsIndexId", 0x100, 8, F_NUMBER, E_NONE, "ZDETAILSINDEXID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"arcManagementExtension", 0x200, 9, F_MGMT_EXT, E_NONE, "ARCMANAGEMENTEXTENSION_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"arcManagementAddr", 0x400, 10, F_MGMT_ADDR, E_NONE, "ARCMANAGEMENTADDR_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"arcOperationalState", 0x1000, 12, F_ENUM, E_OPSTATE, "ARCOPERATIONALSTATE_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"arcUnknownStatus", 0x2000, 13, F_PLAIN_ENUM, E_UNKNOWN, "ARCUNKNOWNSTATUS_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"arcAvailabilityStatus", 0x4000, 14, F_BITSET, E_AVAIL, "ARCAVAILABILITYSTATUS_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"arcAlarmStatus", 0x8000, 15, F_BITSET, E_ALARM, "ARCALARMSTATUS_ATTR", 0x0, SEL_NONE, 0, 0x0, true},
};
// The A and Z ends occur three times: the arc's own pair is SEL_BINDING, the uconn pair refers to
// nameBinding (0x40, slot 6), and the nextSerial pair refers to nextSerialNameBinding (0x8000,
// slot 15). In each pair A has 0x30 and Z has 0x50 in the last column. Row order departs from mask
// order in several places: underlyingArcKind (0x400) precedes nameBinding (0x40), and
// nextSerialZendpointProtocol (0x40000) precedes nextSerialAendpointName (0x20000). Both protocol
// rows of a group follow the binding row they depend on.
const GenRow kRows6[] = {
    {"ulaAendpointProtocol", 0x1, 0, F_ENDPOINT, E_NONE, "ULAAENDPOINTPROTOCOL_ATTR", 0x0, SEL_BINDING, 0, 0x30},
    {"ulaAendpointName", 0x4, 2, F_TEXT, E_NONE, "ULAAENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"ulaZendpointProtocol", 0x2, 1, F_ENDPOINT, E_NONE, "ULAZENDPOINTPROTOCOL_ATTR", 0x0, SEL_BINDING, 0, 0x50},
    {"ulaZendpointName", 0x8, 3, F_TEXT, E_NONE, "ULAZENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"ulaArcIndexId", 0x10, 4, F_NUMBER, E_NONE, "ULAARCINDEXID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"underlyingArcKind", 0x400, 10, F_ENUM, E_KIND, "UNDERLYINGARCKIND_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nameBinding", 0x40, 6, F_ENUM, E_BINDING, "UCONNARCNAMEBINDING_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"uconnAendpointProtocol", 0x80, 7, F_ENDPOINT_PLUS, E_NONE, "UCONNAENDPOINTPROTOCOL_ATTR", 0x40, SEL_SLOT, 6, 0x30},
    {"uconnZendpointProtocol", 0x100, 8, F_ENDPOINT_PLUS, E_NONE, "UCONNZENDPOINTPROTOCOL_ATTR", 0x40, SEL_SLOT, 6, 0x50},
    {"uconnAendpointName", 0x800, 11, F_TEXT_PLUS, E_NONE, "UCONNAENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"uconnZendpointName", 0x1000, 12, F_TEXT_PLUS, E_NONE, "UCONNZENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"uconnArcIndexId", 0x2000, 13, F_NUMBER, E_NONE, "UCONNARCINDEXID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nextSerialNameBinding", 0x8000, 15, F_ENUM, E_BINDING, "ARCNEXTSERIALNAMEBINDING_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nextSerialAendpointProtocol", 0x10000, 16, F_ENDPOINT_PLUS, E_NONE, "NEXTSERIALAENDPOINTPROTOCOL_ATTR", 0x8000, SEL_SLOT, 15, 0x30},
    {"nextSerialZendpointProtocol", 0x40000, 18, F_ENDPOINT_PLUS, E_NONE, "NEXTSERIALZENDPOINTPROTOCOL_ATTR", 0x8000, SEL_SLOT, 15, 0x50},
    {"nextSerialAendpointName", 0x20000, 17, F_TEXT_PLUS, E_NONE, "NEXTSERIALAENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nextSerialZendpointName", 0x80000, 19, F_TEXT_PLUS, E_NONE, "NEXTSERIALZENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nextSerialArcIndexId", 0x100000, 20, F_NUMBER, E_NONE, "NEXTSERIALARCINDEXID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"ulaLabel", 0x200000, 21, F_TEXT_PLUS, E_NONE, "ULALABEL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"ulaIcon", 0x400000, 22, F_TEXT_PLUS, E_NONE, "ULAICON_ATTR", 0x0, SEL_NONE, 0, 0x0},
};
// No row here has a selector, which goes with both leading flags being false for table 7 in
// genTable. The masks fill 0x1 to 0x800 without a gap, so together they make 0xfff and a new
// attribute needs 0x1000 or higher. graphType is written first although its mask is 0x4, ahead of
// the protocol and the name. isRoot uses the same format and enum set as the unknown-status rows
// of the other tables, F_PLAIN_ENUM with E_UNKNOWN.
const GenRow kRows7[] = {
    {"graphType", 0x4, 2, F_ENUM, E_GRAPH, "GRAPHTYPE_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphProtocol", 0x1, 0, F_TEXT, E_NONE, "GRAPHPROTOCOL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphName", 0x2, 1, F_TEXT, E_NONE, "GRAPHNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"layoutAlgorithm", 0x8, 3, F_ENUM, E_LAYOUT, "LAYOUTALGORITHM_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"userDefinedLayout", 0x10, 4, F_TEXT_PLUS, E_NONE, "USERDEFINEDLAYOUT_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphLocation", 0x20, 5, F_TEXT_PLUS, E_NONE, "GRAPHLOCATION_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"backgroundMap", 0x40, 6, F_TEXT_PLUS, E_NONE, "BACKGROUNDMAP_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphManagementExtension", 0x80, 7, F_MGMT_EXT, E_NONE, "GRAPHMANAGEMENTEXTENSION_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphManagementAddr", 0x100, 8, F_MGMT_ADDR, E_NONE, "GRAPHMANAGEMENTADDR_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"isRoot", 0x400, 10, F_PLAIN_ENUM, E_UNKNOWN, "ISROOT_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphLabel", 0x800, 11, F_TEXT_PLUS, E_NONE, "GRAPHLABEL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphIcon", 0x200, 9, F_TEXT_PLUS, E_NONE, "GRAPHICON_ATTR", 0x0, SEL_NONE, 0, 0x0},
};
// The attribute name nameBinding recurs in several tables, but its constant is different in each:
// MEMBERNAMEBINDING_ATTR here, MANAMEBINDING_ATTR in kRows9, AANAMEBINDING_ATTR in kRows10. The
// constant therefore cannot be built by upper-casing the name and has to be spelled out in the
// row.
const GenRow kRows8[] = {
    {"memberProtocol", 0x1, 0, F_GPROTO, E_NONE, "MEMBERPROTOCOL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"memberName", 0x2, 1, F_TEXT, E_NONE, "MEMBERNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nameBinding", 0x10, 4, F_ENUM, E_BINDING, "MEMBERNAMEBINDING_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"memberComponentProtocol", 0x20, 5, F_ENDPOINT_PLUS, E_NONE, "MEMBERCOMPONENTPROTOCOL_ATTR", 0x10, SEL_SLOT, 4, 0x1},
    {"memberComponentName", 0x40, 6, F_TEXT_PLUS, E_NONE, "MEMBERCOMPONENTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"memberLabel", 0x80, 7, F_TEXT_PLUS, E_NONE, "MEMBERLABEL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"memberIcon", 0x100, 8, F_TEXT_PLUS, E_NONE, "MEMBERICON_ATTR", 0x0, SEL_NONE, 0, 0x0},
};
// One binding row serves both ends: maAendpointProtocol and maZendpointProtocol each carry 0x10
// and 4, the mask and slot of nameBinding, and differ in the last column, 0x30 against 0x50.
// Moving nameBinding to another bit means editing both.
const GenRow kRows9[] = {
    {"maGraphProtocol", 0x1, 0, F_GPROTO, E_NONE, "MAGRAPHPROTOCOL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"maGraphName", 0x2, 1, F_TEXT, E_NONE, "MAGRAPHNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nameBinding", 0x10, 4, F_ENUM, E_BINDING, "MANAMEBINDING_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"maAendpointProtocol", 0x20, 5, F_ENDPOINT_PLUS, E_NONE, "MAAENDPOINTPROTOCOL_ATTR", 0x10, SEL_SLOT, 4, 0x30},
    {"maAendpointName", 0x40, 7, F_TEXT_PLUS, E_NONE, "MAAENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"maZendpointProtocol", 0x80, 6, F_ENDPOINT_PLUS, E_NONE, "MAZENDPOINTPROTOCOL_ATTR", 0x10, SEL_SLOT, 4, 0x50},
    {"maZendpointName", 0x100, 8, F_TEXT_PLUS, E_NONE, "MAZENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"maArcIndexId", 0x200, 9, F_NUMBER, E_NONE, "MAARCINDEXID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"maLabel", 0x400, 10, F_TEXT_PLUS, E_NONE, "MALABEL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"maIcon", 0x800, 11, F_TEXT_PLUS, E_NONE, "MAICON_ATTR", 0x0, SEL_NONE, 0, 0x0},
};
// Apart from the names and constants, these eight rows match the first eight of kRows9 column for
// column; there are no label and icon rows after them. The nameBinding of this table is again the
// selector of both endpoint protocols.
const GenRow kRows10[] = {
    {"aaGraphProtocol", 0x1, 0, F_GPROTO, E_NONE, "AAGRAPHPROTOCOL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"aaGraphName", 0x2, 1, F_TEXT, E_NONE, "AAGRAPHNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nameBinding", 0x10, 4, F_ENUM, E_BINDING, "AANAMEBINDING_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"aaAendpointProtocol", 0x20, 5, F_ENDPOINT_PLUS, E_NONE, "AAAENDPOINTPROTOCOL_ATTR", 0x10, SEL_SLOT, 4, 0x30},
    {"aaAendpointName", 0x40, 7, F_TEXT_PLUS, E_NONE, "AAAENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"aaZendpointProtocol", 0x80, 6, F_ENDPOINT_PLUS, E_NONE, "AAZENDPOINTPROTOCOL_ATTR", 0x10, SEL_SLOT, 4, 0x50},
    {"aaZendpointName", 0x100, 8, F_TEXT_PLUS, E_NONE, "AAZENDPOINTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"aaArcIndexId", 0x200, 9, F_NUMBER, E_NONE, "AAARCINDEXID_ATTR", 0x0, SEL_NONE, 0, 0x0},
};
// Every row has E_NONE and SEL_NONE, so no value here depends on an enum set or on another row.
// graphRootProtocol is plain F_TEXT_PLUS, unlike addGraphProtocol, which is F_GPROTO.
const GenRow kRows11[] = {
    {"addGraphProtocol", 0x1, 0, F_GPROTO, E_NONE, "ADDGRAPHPROTOCOL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"addGraphName", 0x2, 1, F_TEXT, E_NONE, "ADDGRAPHNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"addGraphIndexID", 0x4, 2, F_NUMBER, E_NONE, "ADDGRAPHINDEXID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphDesc1", 0x20, 5, F_TEXT_PLUS, E_NONE, "GRAPHDESC1_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphDescrX", 0x40, 6, F_NUMBER, E_NONE, "GRAPHDESCRX_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphDescrY", 0x80, 7, F_NUMBER, E_NONE, "GRAPHDESCRY_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphRootProtocol", 0x100, 8, F_TEXT_PLUS, E_NONE, "GRAPHROOTPROTOCOL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"graphRootName", 0x200, 9, F_TEXT_PLUS, E_NONE, "GRAPHROOTNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"rootGraphLabel", 0x400, 10, F_TEXT_PLUS, E_NONE, "ROOTGRAPHLABEL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"rootGraphIcon", 0x800, 11, F_TEXT_PLUS, E_NONE, "ROOTGRAPHICON_ATTR", 0x0, SEL_NONE, 0, 0x0},
};
// The binding group is written before the coordinates although its masks are higher: nameBinding
// is 0x100 and xCoordinate 0x10. aMemberComponentProtocol repeats 0x100 and 8 from nameBinding.
// The component constants order their words differently from the attribute names, as in
// aMemberComponentName with ACOMPONENTMEMBERNAME_ATTR.
const GenRow kRows12[] = {
    {"aMemberProtocol", 0x1, 0, F_GPROTO, E_NONE, "AMEMBERPROTOCOL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"aMemberName", 0x2, 1, F_TEXT, E_NONE, "AMEMBERNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"nameBinding", 0x100, 8, F_ENUM, E_BINDING, "ACOMPONENTNAMEBINDING_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"aMemberComponentProtocol", 0x200, 9, F_ENDPOINT_PLUS, E_NONE, "ACOMPONENTMEMBERPROTOCOL_ATTR", 0x100, SEL_SLOT, 8, 0x1},
    {"aMemberComponentName", 0x400, 10, F_TEXT_PLUS, E_NONE, "ACOMPONENTMEMBERNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"xCoordinate", 0x10, 4, F_NUMBER, E_NONE, "XCOORDINATE_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"yCoordinate", 0x20, 5, F_NUMBER, E_NONE, "YCOORDINATE_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"xGrid", 0x40, 6, F_NUMBER, E_NONE, "XGRID_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"yGrid", 0x80, 7, F_NUMBER, E_NONE, "YGRID_ATTR", 0x0, SEL_NONE, 0, 0x0},
};
// sapServiceType (0x20) is written ahead of sapProtocol (0x8) and sapAddress (0x10), so here too
// the array order and not the mask decides. F_OWN_VPROTO is used twice, for the vertex protocol
// and for sapProtocol.
const GenRow kRows13[] = {
    {"sapVertexProtocol", 0x1, 0, F_OWN_VPROTO, E_NONE, "SAPVERTEXPROTOCOL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"sapVertexName", 0x2, 1, F_TEXT, E_NONE, "SAPVERTEXNAME_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"sapServiceType", 0x20, 5, F_ENUM, E_SERVICE, "SAPSERVICETYPE_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"sapProtocol", 0x8, 3, F_OWN_VPROTO, E_NONE, "SAPPROTOCOL_ATTR", 0x0, SEL_NONE, 0, 0x0},
    {"sapAddress", 0x10, 4, F_TEXT_PLUS, E_NONE, "SAPADDRESS_ATTR", 0x0, SEL_NONE, 0, 0x0},
};

}  // namespace

// Finds the description by comparing tableId with each entry in turn. The result points into
// static storage: it stays valid for the rest of the program, belongs to this function and must
// not be freed. Callers have to handle a null result.
const GenTable* genTable(int tableId) {
    // The row count is computed from the array itself, so adding a row needs no second edit;
    // kRows13 gives 5. That works only while the real array is named, since sizeof on a pointer
    // would not count rows. The flags follow the rows: the first is true where the leading row is
    // F_OWN_VPROTO or F_GPROTO, the second where there are SEL_BINDING rows (tables 3 to 6), and
    // the later one where there are two of those, one per arc end (tables 5 and 6).
    static const GenTable tables[] = {
        {2, "VERTEX OPERATION - Filling vadoVertex Structure", "vertex", "vertexAttr", true, false, "vadoVertexHandler", "vadoFreeVertex", false, kRows2, sizeof kRows2 / sizeof kRows2[0]},
        {3, "SIMPLE CONNECTION OPERATION - Filling vadoSimpleConnection Structure", "simpleConnection", "scAttr", false, true, "vadoSimpleConnectionHandler", "vadoFreeSimpleConnection", false, kRows3, sizeof kRows3 / sizeof kRows3[0]},
        {4, "UNDELYING CONNECTION OPERATION - Filling vadoUnderlyingConnection Structure", "underlyingConnection", "ulcAttr", false, true, "vadoUnderlyingConnectionHandler", "vadoFreeUnderlyingConnection", false, kRows4, sizeof kRows4 / sizeof kRows4[0]},
        {5, "ARC OPERATION - Filling vadoArc Structure", "arc", "arcAttr", false, true, "vadoArcHandler", "vadoFreeArc", true, kRows5, sizeof kRows5 / sizeof kRows5[0]},
        {6, "UNDELYING ARC OPERATION - Filling vadoUnderlyingArc Structure", "underlyingArc", "ulaAttr", false, true, "vadoUnderlyingArcHandler", "vadoFreeUnderlyingArc", true, kRows6, sizeof kRows6 / sizeof kRows6[0]},
        {7, "GRAPH OPERATION - Filling vadoGraph Structure", "graph", "graphAttr", false, false, "vadoGraphHandler", "vadoFreeGraph", false, kRows7, sizeof kRows7 / sizeof kRows7[0]},
        {8, "MEMBERS OPERATION - Filling vadoMember Structure", "member", "membersAttr", true, false, "vadoMembersHandler", "vadoFreeMembers", false, kRows8, sizeof kRows8 / sizeof kRows8[0]},
        {9, "MEMBER ARCS OPERATION - Filling vadoMemberArcs Structure", "memberArc", "maAttr", true, false, "vadoMemberArcsHandler", "vadoFreeMemberArcs", false, kRows9, sizeof kRows9 / sizeof kRows9[0]},
        {10, "ATTACHED ARCS OPERATION - Filling vadoAttachedArcs Structure", "attachedArc", "aaAttr", true, false, "vadoAttachedArcsHandler", "vadoFreeAttachedArcs", false, kRows10, sizeof kRows10 / sizeof kRows10[0]},
        {11, "ADDITIONAL GRAPH OPERATION - Filling vadoAddGraph Structure", "additionalGraph", "addGraphAttr", true, false, "vadoAdditionalGraphHandler", "vadoFreeAdditionalGraph", false, kRows11, sizeof kRows11 / sizeof kRows11[0]},
        {12, "ADDITIONAL MEMBERS OPERATION - Filling vadoAddMembers Structure", "additionalMember", "addMembersAttr", true, false, "vadoAdditionalMembersHandler", "vadoFreeAdditionalMembers", false, kRows12, sizeof kRows12 / sizeof kRows12[0]},
        {13, "SAP OPERATION - Filling vadoSap Structure", "sap", "sapAttr", true, false, "vadoSapHandler", "vadoFreeSap", false, kRows13, sizeof kRows13 / sizeof kRows13[0]},
    };
    // The match is on the stored number, not on the position, so entries may be reordered or left
    // out. For 7 the loop passes 2 to 6 and returns the sixth entry. With a duplicate number the
    // first entry would win.
    for (const GenTable& g : tables)
        if (g.tableId == tableId) return &g;
    // Reached for a number that has no entry, such as 1 or 14.
    return nullptr;
}
