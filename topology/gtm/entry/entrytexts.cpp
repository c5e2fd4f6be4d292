// The texts the entry printers and the manual constructor write: table,
// notification and name-binding words and the attribute names of each table.
#include "gtmentrytexts.h"

// Holds fixed word lists that are indexed by number, and one lookup that turns a table id into the
// list of that table's attribute names. The arrays are constant and share no state, so a word's
// position is its whole meaning: inserting, removing or moving one renames what follows it for a
// caller that indexes by number. The words begin with a blank, so they can be written straight
// after other output without a separator. attributeNames hands out a bare pointer with neither a
// length nor an end mark, so its caller has to know how many names the table has.
const char* const tableIdName[15] = {
    " unknownId",      " allTableId",      " vertexTableId",     " simpleConnTableId", " ulConnectionTableId",
    " arcTableId",     " ulArcTableId",    " graphTableId",      " membersTableId",    " maGraphTableId",
    " aaGraphTableId", " addGraphTableId", " addMembersTableId", " sapTableId",        " TrapGenerationId"};
// Indexed by notification number. Positions 1 to 4 (create, delete, AVC, status) stand in the same
// order as the operations in the program generator's kOperations, so the two lists have to change
// together. Entries 5 to 12 also end in a blank and the others do not, which matters to output
// that is compared or split on blanks.
const char* const gtmNotifName[14] = {" gtmUnknown",
                                      " gtmCreate",
                                      " gtmDelete",
                                      " gtmAVC",
                                      " gtmStatus",
                                      " gtmSet ",
                                      " gtmGet ",
                                      " gtmGetSynchGraphs ",
                                      " gtmFlush ",
                                      " gtmRetrieve ",
                                      " gtmRemoveDeleted ",
                                      " gtmGetMemberOf ",
                                      " gtmSpecialGetMemberOf ",
                                      " gtmGetDeleteable"};
// Indexed by the name binding, 0 to 7, in the same order as vadoNameBindingType in the program
// generator. These words carry a blank on both sides for printed text, while the generator needs
// bare identifiers, which is why there are two lists to keep in step.
const char* const nameBindingName[8] = {" GRAPH_NAME_BINDING ",
                                        " VERTEX_NAME_BINDING ",
                                        " SIMPLE_CONN_GRAPH_NAME_BINDING ",
                                        " SIMPLE_CONN_VERTEX_NAME_BINDING ",
                                        " ARC_GRAPH_GRAPH_NAME_BINDING ",
                                        " ARC_GRAPH_VERTEX_NAME_BINDING ",
                                        " ARC_VERTEX_GRAPH_NAME_BINDING ",
                                        " ARC_VERTEX_VERTEX_NAME_BINDING "};

// The order is the column order of table 2: position 0 is the protocol and position 12 the alarm
// status. The four status words stand last, as they do in the simple connection and arc lists.
const char* const vertexDefFieldName[13] = {" vertexProtocol",
                                            " vertexName",
                                            " vertexType",
                                            " vertexLabel",
                                            " vertexMine",
                                            " vertexLocation",
                                            " vertexManagementExtension",
                                            " vertexManagementAddr",
                                            " vertexIcon",
                                            " vertexOperationalState",
                                            " vertexUnknownStatus",
                                            " vertexAvailabilityStatus",
                                            " vertexAlarmStatus"};
// The local endpoint comes first and the partner only at positions 6 and 7, after the binding at
// position 5 that tells what kind of names the connection joins.
const char* const simpleConnDefFieldName[15] = {" localEndpointProtocol",
                                                " localEndpointName",
                                                " simpleConnIndexId",
                                                " simpleConnType",
                                                " simpleConnName",
                                                " connectionNameBinding",
                                                " connectionPartnerProtocol",
                                                " connectionPartnerName",
                                                " simpleConnManagementExtension",
                                                " simpleConnManagementAddr",
                                                " simpleConnIcon",
                                                " simpleConnOperationalState",
                                                " simpleConnUnknownStatus",
                                                " simpleConnAvailabilityStatus",
                                                " simpleConnAlarmStatus"};
// Three groups follow each other: the connection's own identity (0 to 4), the connection it lies
// on (5 to 9) and the next one in a series (10 to 14). Label and icon close the list.
const char* const ulConnDefFieldName[17] = {" ulcEndpointProtocol",
                                            " ulcEndpointName",
                                            " ulcEndpointId",
                                            " ulcIndexId",
                                            " ulcType",
                                            " underlyingConnectionKind",
                                            " uconnEndpointNameBinding",
                                            " uconnEndpointProtocol",
                                            " uconnEndpointName",
                                            " uconnSimpleConnId",
                                            " nextSerialulcIndexId",
                                            " nextSerialNameBinding",
                                            " nextSerialEndpointProtocol",
                                            " nextSerialEndpointName",
                                            " nextSerialSimpleConnId",
                                            " ulcLabel",
                                            " ulcIcon"};
// The two ends alternate, a before z: protocols at 0 and 1, names at 2 and 3, details at 7 and 8.
// Code that steps from an a value to its z value here adds one.
const char* const arcDefFieldName[16] = {
    " aEndpointProtocol", " zEndpointProtocol", " aEndpointName",       " zEndpointName",    " arcIndexId",
    " arcType",           " arcLabel",          " aDetailsIndexId",     " zDetailsIndexId",  " arcManagementExtension",
    " arcManagementAddr", " arcIcon",           " arcOperationalState", " arcUnknownStatus", " arcAvailabilityStatus",
    " arcAlarmStatus"};
// The ends are not laid out alike throughout. The uconn protocols are at 7 and 8 but their names
// only at 11 and 12, after type and kind, while the nextSerial group runs protocol then name for
// the a end (16, 17) and then for the z end (18, 19). An offset that fits one group is wrong for
// the other.
const char* const UlArcDefFieldName[23] = {" ulaAendpointProtocol",
                                           " ulaZendpointProtocol",
                                           " ulaAendpointName",
                                           " ulaZendpointName",
                                           " ulaArcIndexId",
                                           " ulaIndexId",
                                           " uconnNameBinding",
                                           " uconnAendpointProtocol",
                                           " uconnZendpointProtocol",
                                           " ulaType",
                                           " underlyingArcKind",
                                           " uconnAendpointName",
                                           " uconnZendpointName",
                                           " uconnArcIndexId",
                                           " nextSerialUlaIndexId",
                                           " nextSerialNameBinding",
                                           " nextSerialAendpointProtocol",
                                           " nextSerialAendpointName",
                                           " nextSerialZendpointProtocol",
                                           " nextSerialZendpointName",
                                           " nextSerialArcIndexId",
                                           " ulaLabel",
                                           " ulaIcon"};
// Table 7 has no status words, unlike the vertex, simple connection and arc tables. Its label
// comes last, at position 11, after isRoot.
const char* const graphDefFieldName[12] = {
    " graphProtocol",       " graphName",     " graphType",     " layoutAlgorithm",
    " userDefinedLayout",   " graphLocation", " backgroundMap", " graphManagementExtension",
    " graphManagementAddr", " graphIcon",     " isRoot",        " graphLabel"};
const char* const membersDefFieldName[9] = {" memberProtocol",      " memberName",        " memberIndexId",
                                            " memberType",          " memberNameBinding", " memberComponentProtocol",
                                            " memberComponentName", " memberLabel",       " memberIcon"};
// The first ten positions match those of aaGraphDefFieldName one for one; the label and icon at 10
// and 11 exist only here.
const char* const maGraphDefFieldName[12] = {" maGraphProtocol",
                                             " maGraphName",
                                             " maIndexId",
                                             " maType",
                                             " maNameBinding",
                                             " maAendpointProtocol",
                                             " maZendpointProtocol",
                                             " maAendpointName",
                                             " maZendpointName",
                                             " maArcIndexId",
                                             " maLabel",
                                             " maIcon"};
// Ten names against the twelve of maGraphDefFieldName, so a loop bound taken from that list would
// run past the end of this one.
const char* const aaGraphDefFieldName[10] = {
    " aaGraphProtocol",     " aaGraphName",         " aaIndexId",       " aaType",          " aaNameBinding",
    " aaAendpointProtocol", " aaZendpointProtocol", " aaAendpointName", " aaZendpointName", " aaArcIndexId"};
// The root graph is described in two places: its index at position 4 and its protocol, name, label
// and icon at 8 to 11, with the three description words between them.
const char* const aGraphDefFieldName[12] = {" addGraphProtocol", " addGraphName",     " addGraphIndexId",
                                            " addGraphType",     " graphRootIndexId", " graphDesc1",
                                            " graphDescrX",      " graphDescrY",      " graphRootProtocol",
                                            " graphRootName",    " rootGraphLabel",   " rootGraphIcon"};
// The four placement values at 4 to 7 stand between the member's type and its name binding, so the
// positions after the type differ from those in membersDefFieldName: the binding is at 8 here and
// at 4 there.
const char* const addMembDefFieldName[11] = {
    " aMemberProtocol",     " aMemberName", " aMemberIndexId", " aMemberType",        " xCoordinate",
    " yCoordinate",         " xGrid",       " yGrid",          " aMemberNameBinding", " aMemberComponentProtocol",
    " aMemberComponentName"};
const char* const sapDefFieldName[7] = {" sapVertexProtocol", " sapVertexName",  " sapVertexIndexId", " sapProtocol",
                                        " sapAddress",        " sapServiceType", " sapType"};
// Counters come in fours per object: new, deleted, state change, variable change. Graphs have no
// state change counter, so their group has three and the total is 4 + 4 + 4 + 3 = 15.
const char* const trapDefFieldName[15] = {" newVertexTraps ",
                                          " deletedVertexTraps ",
                                          " vertexStateChangeTraps ",
                                          " vertexVariableChangeTraps ",
                                          " newSimpleConnectionTraps ",
                                          " deletedSimpleConnectionTraps ",
                                          " simpleConnectionStateChangeTraps ",
                                          " simpleConnectionVariableChangeTraps ",
                                          " newArcTraps ",
                                          " deletedArcTraps ",
                                          " arcStateChangeTraps ",
                                          " arcVariableChangeTraps ",
                                          " newGraphTraps ",
                                          " deletedGraphTraps ",
                                          " graphVariableChangeTraps "};
// A single entry, for the ids that have no attributes of their own. Only index 0 may be read.
const char* const allDefFieldName[1] = {" No elements "};
// Differs from sapDefFieldName in two words, at position 2 (sapIndexId) and position 4
// (sapAddressName). attributeNames answers table 13 with the other list, so code that wants these
// words has to name this array itself.
const char* const ts_sapDefFieldName[7] = {" sapVertexProtocol", " sapVertexName",  " sapIndexId", " sapProtocol",
                                           " sapAddressName",    " sapServiceType", " sapType"};

// The case numbers are the positions in tableIdName. For example attributeNames(5)[2] gives "
// aEndpointName", and attributeNames(6)[2] gives " ulaAendpointName". The result points into
// constant arrays, so a caller neither frees it nor writes through it.
const char* const* attributeNames(int tableId) {
    switch (tableId) {
        case 2:
            return vertexDefFieldName;
        case 3:
            return simpleConnDefFieldName;
        case 4:
            return ulConnDefFieldName;
        case 5:
            return arcDefFieldName;
        case 6:
            return UlArcDefFieldName;
        case 7:
            return graphDefFieldName;
        case 8:
            return membersDefFieldName;
        case 9:
            return maGraphDefFieldName;
        case 10:
            return aaGraphDefFieldName;
        case 11:
            return aGraphDefFieldName;
        case 12:
            return addMembDefFieldName;
        case 13:
            return sapDefFieldName;
        case 14:
            return trapDefFieldName;
        // Ids 0 and 1 share the one-word list, so a caller gets something printable for them and
        // not null.
        case 0:
        case 1:
            return allDefFieldName;
        default:
            // A negative id or one above 14 ends here, so a caller that passes an unchecked id has
            // to test for null before it indexes the result.
            return nullptr;
    }
}
