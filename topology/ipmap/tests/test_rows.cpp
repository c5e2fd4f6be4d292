// Graph-topology notifications through the daemon's dispatch, for real: the
// objects and fields they leave in the object database, the entry's
// application variable, and what is refused.
#include <cstdlib>
#include <cstring>

#include "rows_fixture.h"

namespace {

using namespace ipmaptest;
using F = Fields;

// Mask bits of the graph row's optional fields. They are passed beside the row to say which of its
// fields the notification carries; the protocol and name that identify the graph need no bit here.
enum : attributeBitmap { G_LAYOUT = 8, G_LOCATION = 32, G_EXT = 128, G_ROOT = 1024, G_LABEL = 2048 };

// A graph and a box arrive through the same table and differ in the kind given to graphRow. The
// kind decides the isGraph, isBox and isNode flags and whether the protocol lands in "XXMAP
// Protocol" or in the protocol list.
TEST_F(Rows, AGraphAndABoxGetTheirKindsNamesAndFields) {
    rowType g = graphRow(kNetworkOid, "net-1", GRAPH_7603);
    g.graphEntry.label = text("Campus");
    g.graphEntry.graphLocation = text("Hall 2");
    g.graphEntry.managementExtension = text("ext");
    g.graphEntry.isRoot = TRUE_7603;
    g.graphEntry.layoutAlgorithm = 5;
    // notify returns the entry's application variable as the dispatch left it: the object's id on
    // success, -1 on refusal. That is why it is signed and is checked to be above 0 before the
    // cast to an object id.
    int32_t graph = notify(graphTableId, gtmCreate, G_LABEL | G_LOCATION | G_EXT | G_ROOT | G_LAYOUT, g);
    ASSERT_GT(graph, 0) << takeLog();
    QZwObjectId obj = static_cast<QZwObjectId>(graph);
    EXPECT_EQ(obj, byName("IP Network Name", "net-1"));
    struct Bool {
        const char* f;
        int v;
    } bools[] = {{"isXXMAP", 1}, {"isGraph", 1}, {"isBox", 0}, {"isNode", 0}, {"isIP Network", 1}, {"isRootGraph", 1}};
    for (const Bool& b : bools) EXPECT_EQ(b.v, boolOf(obj, b.f)) << b.f;
    EXPECT_EQ("IP Network", stringOf(obj, "XXMAP Protocol"));
    EXPECT_EQ("Hall 2", stringOf(obj, "XXMAP Location"));
    EXPECT_EQ("ext", stringOf(obj, "IP Network Management Extension"));
    EXPECT_EQ(5, enumOf(obj, "XXMAP Layout Algorithm"));
    // The label becomes the selection name, while "IP Network Name" keeps "net-1", the name by
    // which later notifications find the graph. The returned string belongs to the caller and has
    // to be freed.
    char* sel = QZwDbObjectIdToSelectionName(obj);
    EXPECT_STREQ("Campus", sel);
    free(sel);

    // The same layout again is taken; another one is refused and logged.
    struct Layout {
        int value;
        int stored;
        bool refused;
    } layouts[] = {{5, 5, false}, {6, 5, true}};
    // The first round sends the stored value 5 and must log nothing; the second sends 6 and must
    // leave 5 in place.
    for (const Layout& l : layouts) {
        rowType c = graphRow(kNetworkOid, "net-1", GRAPH_7603);
        c.graphEntry.layoutAlgorithm = l.value;
        // A refused layout does not refuse the notification: the graph's id comes back in both
        // rounds, so the log and the stored value are what tell them apart.
        EXPECT_EQ(graph, notify(graphTableId, gtmAVC, G_LAYOUT, c));
        EXPECT_EQ(l.stored, enumOf(obj, "XXMAP Layout Algorithm"));
        // takeLog also empties the log, so a round sees only its own messages.
        EXPECT_EQ(l.refused, takeLog().find("Cannot change the layout algorithm of a Graph.") != std::string::npos);
    }
    // Not a root any more; a label given empty names it after the graph.
    rowType c = graphRow(kNetworkOid, "net-1", GRAPH_7603);
    c.graphEntry.isRoot = FALSE_7603;
    c.graphEntry.label = text("");
    // Both bits are needed: the mask is what tells an empty label that was sent from a label that
    // was not sent at all.
    EXPECT_EQ(graph, notify(graphTableId, gtmAVC, G_ROOT | G_LABEL, c));
    EXPECT_EQ(0, boolOf(obj, "isRootGraph"));
    sel = QZwDbObjectIdToSelectionName(obj);
    EXPECT_STREQ("net-1", sel);
    free(sel);

    // With a mask of 0 the flags, the name and the protocol list come from the row's identity and
    // kind alone.
    int32_t box = notify(graphTableId, gtmCreate, 0, graphRow(kBoxOid, "box-1", BOX_7603));
    ASSERT_GT(box, 0) << takeLog();
    QZwObjectId b = static_cast<QZwObjectId>(box);
    EXPECT_EQ(1, boolOf(b, "isBox"));
    EXPECT_EQ(1, boolOf(b, "isNode"));
    EXPECT_EQ(0, boolOf(b, "isGraph"));
    EXPECT_EQ("Box", listOf(b, "XXMAP Protocol List"));
    // A box can take on further protocols, for instance when boxes are merged, so it uses the list
    // and leaves the single protocol field without a value.
    EXPECT_EQ("<unset>", stringOf(b, "XXMAP Protocol"));
}

// A change or a deletion never creates the graph it names. Both give -1 for an unknown one, but
// only the change logs it; deleting what is not there passes silently.
TEST_F(Rows, MissingGraphsAreRefusedAndADeletedOneIsReused) {
    rowType g = graphRow(kNetworkOid, "nowhere", GRAPH_7603);
    EXPECT_EQ(-1, notify(graphTableId, gtmAVC, 0, g));
    EXPECT_NE(std::string::npos, takeLog().find("Graph object not found."));
    EXPECT_EQ(-1, notify(graphTableId, gtmDelete, 0, g));
    EXPECT_EQ(std::string::npos, takeLog().find("Graph object not found."));

    // In the daemon a deletion only flags the object; a creation of the same
    // graph takes it back.
    int32_t id = notify(graphTableId, gtmCreate, 0, graphRow(kBoxOid, "box-2", BOX_7603));
    ASSERT_GT(id, 0);
    QZwObjectId obj = static_cast<QZwObjectId>(id);
    EXPECT_EQ(id, notify(graphTableId, gtmDelete, 0, graphRow(kBoxOid, "box-2", BOX_7603)));
    EXPECT_EQ(1, QZwDbDoesObjectExist(obj));
    EXPECT_EQ(1, boolOf(obj, "XXMAP isDeleted"));
    // The name stays on the flagged object, which lets the creation below arrive at the same id
    // instead of making a second object.
    EXPECT_EQ("box-2", stringOf(obj, "Box Name"));
    EXPECT_EQ(id, notify(graphTableId, gtmCreate, 0, graphRow(kBoxOid, "box-2", BOX_7603)));
    EXPECT_EQ(0, boolOf(obj, "XXMAP isDeleted"));
    // Taking the object back leaves "Box" in the list once, not twice.
    EXPECT_EQ("Box", listOf(obj, "XXMAP Protocol List"));
}

// The same deletion as in the daemon, with only the process flag changed. The application variable
// still carries the id, although the object behind it is gone by then.
TEST_F(Rows, ADeletionOfAGraphOutsideTheDaemonDeletesTheObject) {
    int32_t id = notify(graphTableId, gtmCreate, 0, graphRow(kBoxOid, "box-3", BOX_7603));
    ASSERT_GT(id, 0);
    // _isGTM is a global, so it is switched off for the one call only; the creation above has to
    // run as the daemon.
    _isGTM = 0;
    EXPECT_EQ(id, notify(graphTableId, gtmDelete, 0, graphRow(kBoxOid, "box-3", BOX_7603)));
    _isGTM = 1;
    EXPECT_EQ(0, QZwDbDoesObjectExist(static_cast<QZwObjectId>(id)));
}

// ---- members ---------------------------------------------------------------------------

class Members : public Rows {
protected:
    // A vertex object of the protocol, as the vertex rows make it.
    QZwObjectId vertex(int protocol, const std::string& name) {
        // An ASSERT cannot be used in a helper that returns a value, so a failure is recorded and
        // the helper goes on. The -1 then turns into a huge unsigned id, and the checks that
        // follow in the test fail as well.
        int32_t id = notify(vertexTableId, gtmCreate, 0, vertexRow(protocol, name));
        EXPECT_GT(id, 0) << name << takeLog();
        return static_cast<QZwObjectId>(id);
    }
    // The oid picks the box's protocol and with it the name field: kBoxOid fills "Box Name",
    // kNodeOid fills "IP Node Name". Two boxes of different protocols can therefore stand for one
    // device until a shared vertex shows it.
    QZwObjectId box(const char* oid, const std::string& name) {
        int32_t id = notify(graphTableId, gtmCreate, 0, graphRow(oid, name, BOX_7603));
        EXPECT_GT(id, 0) << name << takeLog();
        return static_cast<QZwObjectId>(id);
    }
};

TEST_F(Members, ASecondBoxOfAVertexIsMergedAndItsVerticesRepointed) {
    // The vertices are v, which ends up in both boxes, and w, which is only ever put in dev-b. w
    // shows that the merge reaches vertices the notification does not mention.
    QZwObjectId a = box(kBoxOid, "dev-a"), b = box(kNodeOid, "dev-b");
    QZwObjectId v = vertex(kEthernet, "0000AA"), w = vertex(kTokenRing, "0000BB");
    // A field that dev-a lacks, to show that the merge carries values over to the survivor.
    F::oSetStringFieldI(b, "only on b", F::Location_index);

    // A membership answers with the id of the box, not of the vertex; the vertex gets that id in
    // "TopM Node ID".
    EXPECT_EQ(static_cast<int32_t>(a), notify(membersTableId, gtmCreate, 0, memberRow(kBoxOid, "dev-a", kEthernet, "0000AA")));
    EXPECT_EQ(static_cast<int>(a), intOf(v, "TopM Node ID"));
    EXPECT_EQ("6", listOf(v, "XXMAP Protocol Members"));
    EXPECT_EQ(static_cast<int32_t>(b), notify(membersTableId, gtmCreate, 0, memberRow(kNodeOid, "dev-b", kTokenRing, "0000BB")));
    EXPECT_EQ(static_cast<int>(b), intOf(w, "TopM Node ID"));

    // v in b as well: the two boxes are one device.
    EXPECT_EQ(static_cast<int32_t>(b), notify(membersTableId, gtmCreate, 0, memberRow(kNodeOid, "dev-b", kEthernet, "0000AA")));
    // The answer above is still b, the box named in the row, although b is the one merged away.
    // Whoever keeps that id has to look at this flag.
    EXPECT_EQ(1, boolOf(b, "XXMAP isMerged"));
    EXPECT_EQ("Box,IP Node", listOf(a, "XXMAP Protocol List"));
    EXPECT_EQ("only on b", stringOf(a, "XXMAP Location"));
    EXPECT_EQ(a, byName("IP Node Name", "dev-b"));
    // find may answer from its cache without asking the database, so the merge has to leave both
    // lookups at the survivor. A stale cache entry would go on handing out b.
    EXPECT_EQ(a, F::find(F::GetFid("IP Node Name"), "dev-b"));
    EXPECT_EQ(static_cast<int>(a), intOf(w, "TopM Node ID")) << "the merged-away box's vertex points at the survivor";
    EXPECT_EQ(static_cast<int>(a), intOf(v, "TopM Node ID"));
    // The vertex's own protocol number, 6, stands here once, although v was announced in two
    // boxes.
    EXPECT_EQ("6", listOf(v, "XXMAP Protocol Members"));
    // The name moves rather than being copied: b gives it up, so "dev-b" leads to one object.
    EXPECT_EQ("<unset>", stringOf(b, "IP Node Name"));

    // The last membership of a vertex without "SNMP ifType" takes its node.
    EXPECT_EQ(static_cast<int32_t>(a), notify(membersTableId, gtmDelete, 0, memberRow(kBoxOid, "dev-a", kEthernet, "0000AA")));
    // One deletion empties the list, since the two memberships had left a single 6 in it.
    EXPECT_EQ("", listOf(v, "XXMAP Protocol Members"));
    EXPECT_EQ(-1, intOf(v, "TopM Node ID"));
}

// Two exceptions to the test above: a host name decides which box survives, and "SNMP ifType" on
// the vertex keeps its node after the last membership has gone.
TEST_F(Members, AnIpHostBoxSurvivesAndAnInterfaceKeepsItsNode) {
    QZwObjectId a = box(kBoxOid, "dev-c"), host = box(kNodeOid, "dev-d");
    // Without the host name the first box would be expected to survive, as dev-a did above. Here
    // the box that came first is the one merged away.
    ASSERT_EQ(0, QZwDbSetHostname(host, "dev-d.example"));
    QZwObjectId v = vertex(kEthernet, "0000CC");
    // This field is what marks the vertex as an interface; the deletion at the end of the test
    // depends on it.
    F::oSetEnumFieldI(v, kEthernet, F::SNMP_ifType_index);
    // The first membership ties v to dev-c, and the second finds it there and starts the merge.
    notify(membersTableId, gtmCreate, 0, memberRow(kBoxOid, "dev-c", kEthernet, "0000CC"));
    notify(membersTableId, gtmCreate, 0, memberRow(kNodeOid, "dev-d", kEthernet, "0000CC"));
    EXPECT_EQ(1, boolOf(a, "XXMAP isMerged"));
    EXPECT_EQ(0, boolOf(host, "XXMAP isMerged"));
    EXPECT_EQ(static_cast<int>(host), intOf(v, "TopM Node ID"));
    notify(membersTableId, gtmDelete, 0, memberRow(kNodeOid, "dev-d", kEthernet, "0000CC"));
    EXPECT_EQ(static_cast<int>(host), intOf(v, "TopM Node ID")) << "an interface keeps its node";
}

// The box exists, so it is the missing vertex that causes the refusal. Creation logs it and
// deletion does not, as with graphs.
TEST_F(Members, MembershipsOfMissingObjectsAreRefused) {
    box(kBoxOid, "dev-e");
    EXPECT_EQ(-1, notify(membersTableId, gtmCreate, 0, memberRow(kBoxOid, "dev-e", kEthernet, "nobody")));
    EXPECT_NE(std::string::npos, takeLog().find("Member or Member Component object not found."));
    EXPECT_EQ(-1, notify(membersTableId, gtmDelete, 0, memberRow(kBoxOid, "dev-e", kEthernet, "nobody")));
    EXPECT_EQ(std::string::npos, takeLog().find("Member or Member Component object not found."));
}

// ---- vertices --------------------------------------------------------------------------

enum : attributeBitmap { V_LABEL = 8, V_LOCATION = 32, V_OP = 512, V_UNKNOWN = 1024, V_AVAIL = 2048, V_ALARM = 4096 };

TEST_F(Rows, AVertexCarriesItsProtocolAndItsOwnStatus) {
    rowType v = vertexRow(kEthernet, "00AABB");
    v.vertexEntry.label = text("port 1");
    v.vertexEntry.vertexLocation = text("rack 3");
    v.vertexEntry.operationalState = ENABLED_7603;
    v.vertexEntry.unknownStatus = FALSE_7603;
    v.vertexEntry.availabilityStatus = 0;
    v.vertexEntry.alarmStatus = 0;
    int32_t id = notify(vertexTableId, gtmCreate, V_LABEL | V_LOCATION | V_OP | V_UNKNOWN | V_AVAIL | V_ALARM, v);
    ASSERT_GT(id, 0) << takeLog();
    QZwObjectId obj = static_cast<QZwObjectId>(id);
    EXPECT_EQ(obj, byName("ethernet-csmacd Address", "00AABB"));
    for (const char* f : {"isXXMAP", "isethernet-csmacd", "isInterface", "isVertex"}) EXPECT_EQ(1, boolOf(obj, f)) << f;
    EXPECT_EQ(0, boolOf(obj, "XXMAP isIP"));
    EXPECT_EQ("ethernet-csmacd", listOf(obj, "XXMAP Protocol List"));
    // The vertex's own protocol is added without an access-point value, which is stored as 0.
    EXPECT_EQ("0", listOf(obj, "XXMAP SAPs Used List"));
    EXPECT_EQ("rack 3", stringOf(obj, "XXMAP Location"));
    // Enabled, not unknown, availability 0 and alarm 0 give status 2. It is written to the field
    // of the vertex's own protocol, not to "XXMAP Status".
    EXPECT_EQ(2, enumOf(obj, "ethernet-csmacd Status"));

    // Only the alarm changes: the rest is read back and the status follows.
    rowType s = vertexRow(kEthernet, "00AABB");
    s.vertexEntry.availabilityStatus = 64;  // degraded
    s.vertexEntry.alarmStatus = 2;          // critical
    // The mask names availability and alarm, so the operational and unknown states come from the
    // object. Enabled and known with 64 and 2 make status 4.
    EXPECT_EQ(id, notify(vertexTableId, gtmStatus, V_AVAIL | V_ALARM, s));
    EXPECT_EQ(4, enumOf(obj, "ethernet-csmacd Status"));
    // A mask without a status bit writes no status.
    EXPECT_EQ(id, notify(vertexTableId, gtmStatus, 0, s));
    EXPECT_EQ(4, enumOf(obj, "ethernet-csmacd Status"));
}

// A vertex reached at an IPv4 address carries it as its "IP Address" too,
// as the IP map's objects do, so that what finds a node's events by its
// address finds the vertex's; any other management address does not.
TEST_F(Rows, AVertexReachedAtAnAddressCarriesItAsItsIpAddress) {
    const struct {
        const char* name;
        const char* address;
        std::string ip;
    } cases[] = {
        {"00DD01", "10.1.2.3", "10.1.2.3"},
        {"00DD02", "router1.example", "<unset>"},
        {"00DD03", "10.1.2", "<unset>"},
    };
    for (const auto& c : cases) {
        // Adds the address to the message of a failure in this round, since the three rounds share
        // the same checks.
        SCOPED_TRACE(c.address);
        rowType v = vertexRow(kEthernet, c.name);
        v.vertexEntry.managementAddr = text(c.address);
        int32_t id = notify(vertexTableId, gtmCreate, 128 /* management address */, v);
        ASSERT_GT(id, 0) << takeLog();
        QZwObjectId obj = static_cast<QZwObjectId>(id);
        // The management address is stored as given in all three cases; only the second field
        // depends on its form.
        EXPECT_EQ(c.address, stringOf(obj, "ethernet-csmacd Management Address"));
        EXPECT_EQ(c.ip, stringOf(obj, "IP Address"));
    }
}

// Three ways for a creation to settle on an object: it takes over a matching SNMP interface, makes
// a new object when the match is ambiguous, or replaces one flagged as deleted.
TEST_F(Rows, AVertexFindsTheSnmpInterfaceOfItsAddressAndAFlaggedObjectIsRetired) {
    QZwObjectId iface = object("hosta:le0");
    F::oSetEnumFieldI(iface, kEthernet, F::SNMP_ifType_index);
    // The interface holds the address with a leading "0x" and the vertex row names it without one;
    // the lookup has to match the two forms.
    F::oSetStringFieldI(iface, "0x00CC00", F::SNMP_ifPhysAddr_index);
    int32_t id = notify(vertexTableId, gtmCreate, 0, vertexRow(kEthernet, "00CC00"));
    EXPECT_EQ(static_cast<int32_t>(iface), id);
    // The interface gets the IP protocol with the vertex's type as its
    // access point, then the vertex's own protocol.
    EXPECT_EQ("IP,ethernet-csmacd", listOf(iface, "XXMAP Protocol List"));
    // Read by position: IP has access point 6, the ethernet type, and ethernet itself has 0.
    EXPECT_EQ("6,0", listOf(iface, "XXMAP SAPs Used List"));

    // Two interfaces of one type and address: neither is taken.
    QZwObjectId d1 = object("d1"), d2 = object("d2");
    for (QZwObjectId d : {d1, d2}) {
        F::oSetEnumFieldI(d, kEthernet, F::SNMP_ifType_index);
        F::oSetStringFieldI(d, "0x00DD00", F::SNMP_ifPhysAddr_index);
    }
    // With two candidates the row cannot tell which is meant, so it logs the duplicate and makes
    // an object of its own.
    int32_t fresh = notify(vertexTableId, gtmCreate, 0, vertexRow(kEthernet, "00DD00"));
    ASSERT_GT(fresh, 0);
    EXPECT_NE(static_cast<int32_t>(d1), fresh);
    EXPECT_NE(static_cast<int32_t>(d2), fresh);
    EXPECT_NE(std::string::npos, takeLog().find("Duplicate SNMP ifType interfaces detected."));

    // A deleted object stays flagged in the daemon; its vertex coming back
    // retires it under a "Garbage" name and takes a new object.
    EXPECT_EQ(fresh, notify(vertexTableId, gtmDelete, 0, vertexRow(kEthernet, "00DD00")));
    QZwObjectId old = static_cast<QZwObjectId>(fresh);
    EXPECT_EQ(1, boolOf(old, "XXMAP isDeleted"));
    int32_t again = notify(vertexTableId, gtmCreate, 0, vertexRow(kEthernet, "00DD00"));
    ASSERT_GT(again, 0);
    // This differs from a graph, whose flagged object is taken back under its old id.
    EXPECT_NE(fresh, again);
    char* sel = QZwDbObjectIdToSelectionName(old);
    ASSERT_NE(nullptr, sel);
    EXPECT_EQ(0, std::strncmp("Garbage", sel, 7)) << sel;
    free(sel);
    // rfind with position 0 looks only at the start of the string, so a result of 0 means the
    // value begins with "Garbage". The address has to be freed this way before the new object can
    // be found by it.
    EXPECT_EQ(0, stringOf(old, "ethernet-csmacd Address").rfind("Garbage", 0));
    EXPECT_EQ(static_cast<QZwObjectId>(again), byName("ethernet-csmacd Address", "00DD00"));
    EXPECT_EQ(0, boolOf(static_cast<QZwObjectId>(again), "XXMAP isDeleted"));
}

TEST_F(Rows, AVertexDeletionTakesOneProtocolOrTheWholeObject) {
    int32_t id = notify(vertexTableId, gtmCreate, 0, vertexRow(kEthernet, "00EE00"));
    ASSERT_GT(id, 0);
    QZwObjectId obj = static_cast<QZwObjectId>(id);
    rowType tr = vertexRow(kTokenRing, "00EE00");
    TableRow r(nullptr);
    Protocol token(kTokenRing);
    // Token ring is added directly to give the vertex a second protocol. The result 2 is the
    // length of the list; the next two calls keep it at 2 because the protocol is already there.
    EXPECT_EQ(2, TableRow::addProtocol(obj, token, 7));
    EXPECT_EQ("ethernet-csmacd,iso88025-tokenRing", listOf(obj, "XXMAP Protocol List"));
    EXPECT_EQ("0,7", listOf(obj, "XXMAP SAPs Used List"));
    // -1 means that no value is given, so the 7 stays; the 9 further down replaces it.
    EXPECT_EQ(2, TableRow::addProtocol(obj, token, -1));
    EXPECT_EQ("0,7", listOf(obj, "XXMAP SAPs Used List"));
    EXPECT_EQ(2, TableRow::addProtocol(obj, token, 9));
    EXPECT_EQ("0,9", listOf(obj, "XXMAP SAPs Used List"));

    // Outside the daemon a deletion can really remove the object. It survives here because token
    // ring is still in its list, and only ethernet and its 0 are taken out.
    _isGTM = 0;
    EXPECT_EQ(id, notify(vertexTableId, gtmDelete, 0, vertexRow(kEthernet, "00EE00")));
    EXPECT_EQ(1, QZwDbDoesObjectExist(obj));
    EXPECT_EQ("iso88025-tokenRing", listOf(obj, "XXMAP Protocol List"));
    EXPECT_EQ("9", listOf(obj, "XXMAP SAPs Used List"));
    // The value 9 comes back with the removal. The second call finds nothing and gives -1.
    EXPECT_EQ(9, TableRow::removeProtocol(obj, token));
    EXPECT_EQ(-1, TableRow::removeProtocol(obj, token));
    EXPECT_EQ("", listOf(obj, "XXMAP SAPs Used List"));
    _isGTM = 1;
    (void)tr;
    (void)r;
}

// ---- bad input -------------------------------------------------------------------------

TEST_F(Rows, BadEntriesAreRefusedWithTheirReasons) {
    GTMNotifyToRow(nullptr);
    EXPECT_NE(std::string::npos, takeLog().find("Received a NULL notification from dadi."));

    struct Case {
        const char* what;
        tableIds table;
        rowType row;
        // False sends the same key values without their index bits, which must be treated as if
        // the key were absent.
        bool withIndex;
        // -1 marks a refused row of a supported table; 0 is what the attached arcs, unknown and
        // trap tables leave.
        int32_t applVar;
        const char* text;  // null: nothing logged
    } cases[] = {
        {"unconfigured graph protocol", graphTableId, graphRow("1.3.6.1.4.1.99.77", "g", GRAPH_7603), true, -1,
         "The protocol is not configured."},
        {"graph without index bits", graphTableId, graphRow(kNetworkOid, "g", GRAPH_7603), false, -1,
         "The protocol is not configured."},
        {"blank graph name", graphTableId, graphRow(kNetworkOid, "", GRAPH_7603), true, -1,
         "The name of the object is blank."},
        {"unconfigured vertex protocol", vertexTableId, vertexRow(60, "v"), true, -1,
         "The protocol is not configured."},
        {"blank vertex name", vertexTableId, vertexRow(kEthernet, ""), true, -1, "The name of the object is blank."},
        {"vertex without index bits", vertexTableId, vertexRow(kEthernet, "v"), false, -1,
         "The name of the object is blank."},
        {"unconfigured member component", membersTableId, memberRow(kBoxOid, "b", 60, "v"), true, -1,
         "The protocol is not configured."},
        {"blank member name", membersTableId, memberRow(kBoxOid, "", kEthernet, "v"), true, -1,
         "The name of the object is blank."},
        {"attached arcs", aaGraphTableId, rowType{}, true, 0, "Attached Arc table not supported."},
        {"unknown table", static_cast<tableIds>(99), rowType{}, true, 0, nullptr},
        {"trap table", trapGenerationId, rowType{}, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        // withIndex_ belongs to the fixture and acts on notify, so it is set back to true right
        // after the call.
        withIndex_ = c.withIndex;
        // 1234 matches no expected result, so a -1 or 0 cannot be a value that was merely left
        // alone.
        EXPECT_EQ(c.applVar, notify(c.table, gtmCreate, 0, c.row, 1234)) << c.what;
        withIndex_ = true;
        // The log is taken in every round, so a message cannot count for the next case, and the
        // cases without a text can demand an empty log.
        std::string log = takeLog();
        if (c.text != nullptr)
            EXPECT_NE(std::string::npos, log.find(c.text)) << c.what << "\n" << log;
        else
            EXPECT_EQ("", log) << c.what;
    }
    // Nothing was made for any of them.
    QZwObjectIdList* l = F::SearchForObjects(1, F::isXXMAP_index, 1);
    // A null list and an empty one both mean that no object carries the flag.
    EXPECT_TRUE(l == nullptr || l->count == 0);
    QZwDbFreeObjectIdList(l);
}

// An object deleted behind the row, between its lookup and its writes: the
// writes fail, are logged, and no list is left half written.
TEST_F(Rows, AnObjectDeletedBehindTheRowIsRefusedWithoutHalfWrittenLists) {
    int32_t id = notify(vertexTableId, gtmCreate, 0, vertexRow(kEthernet, "00FF00"));
    ASSERT_GT(id, 0);
    QZwObjectId obj = static_cast<QZwObjectId>(id);
    // Deleting through the database call goes past the Fields layer, which would have dropped the
    // cache entry. The notifications below therefore find an id that no longer exists.
    ASSERT_EQ(0, QZwDbDeleteObject(obj));  // the cache still names it
    rowType s = vertexRow(kEthernet, "00FF00");
    s.vertexEntry.alarmStatus = 2;
    notify(vertexTableId, gtmStatus, V_ALARM, s);
    notify(vertexTableId, gtmAVC, V_LOCATION, s);
    Protocol token(kTokenRing);
    // The protocol and its value go into two lists, so a failed write must leave both empty; one
    // without the other would break their pairing by position.
    TableRow::addProtocol(obj, token, 3);
    EXPECT_EQ(0, QZwDbDoesObjectExist(obj));
    EXPECT_EQ("", listOf(obj, "XXMAP Protocol List"));
    EXPECT_EQ("", listOf(obj, "XXMAP SAPs Used List"));
    EXPECT_NE(std::string::npos, takeLog().find("QZw error code"));
}

}  // namespace
