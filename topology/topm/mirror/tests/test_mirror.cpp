// Mirroring into the real object database: the field tables against the
// base fields, bind lists at their capacity, the objects of topology records,
// the network, segment and summary updates, and a private-store handle that
// stores a topology and reports it to a receiver through a running trapd.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qztest.h"
#include "topm_event.h"
#include "topm_mirror.h"
#include "topo_log.h"

namespace {

// Returns everything written to the stream so far. Reading to the end leaves the position there,
// so later log lines are appended and the next call sees the old and the new text together.
std::string readAll(FILE* f) {
    fflush(f);
    rewind(f);
    std::string s;
    int c;
    while ((c = fgetc(f)) != EOF) s += static_cast<char>(c);
    return s;
}

// The default database with the base fields, made by the install step's tool
// (in its own process, so no database connection is shared with a fork).
void makeBaseDatabase() {
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                                              std::string(QZ_SOURCE_DIR) + "/platform/qzw_fields/base.fields"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
}

// Looked up afresh on each call, so the tests compare against the database and not against ids the
// mirror has cached.
QZwFieldId field(const char* name) { return QZwDbFieldNameToFieldId(name); }

// Gives "<unset>" for a field without a value, which keeps it distinct from a stored empty string.
std::string stringField(QZwObjectId id, const char* name) {
    char* s = QZwDbGetFieldStringValue(id, field(name));
    std::string out = s ? s : "<unset>";
    free(s);
    return out;
}

int boolField(QZwObjectId id, const char* name) { return QZwDbGetFieldBooleanValue(id, field(name)); }
int intField(QZwObjectId id, const char* name) { return QZwDbGetFieldIntegerValue(id, field(name)); }
int enumField(QZwObjectId id, const char* name) { return QZwDbGetFieldEnumByValue(id, field(name)); }

// Gives each test the base fields, an open database connection and a bare handle, with the log
// captured in a temporary file so that messages can be checked.
class Mirror : public ::testing::Test {
protected:
    void SetUp() override {
        makeBaseDatabase();
        // The connection is opened only after the tool has made the database and its fields.
        ASSERT_EQ(0, QZwDbInit());
        th_.dbname = const_cast<char*>("campus");
        log_ = tmpfile();
        dblogUseStream(log_);
    }
    void TearDown() override {
        // Logging has to stop before the stream it writes to is closed.
        dblogStop();
        fclose(log_);
    }
    std::string log() { return readAll(log_); }

    topoHandle_struct th_{};
    FILE* log_ = nullptr;
};

// ---- field tables and bind lists ------------------------------------------------------

TEST_F(Mirror, EveryTableResolvesAgainstTheBaseFields) {
    ASSERT_EQ(0, initTopoQZwDbFields(&th_)) << log();
    // Pairs each field table with its length and bind list, so that one loop covers all record
    // kinds.
    struct Table {
        TopoDbField* t;
        int n;
        QZwFieldBindList* list;
    } tables[] = {{ifFieldTable, TOPO_IF_FIELDS, ifBindList},
                  {netFieldTable, TOPO_NET_FIELDS, netBindList},
                  {nodeFieldTable, TOPO_NODE_FIELDS, nodeBindList},
                  {segFieldTable, TOPO_SEG_FIELDS, segBindList},
                  {topoFieldTable, TOPO_TOPO_FIELDS, topoBindList}};
    for (const Table& t : tables) {
        ASSERT_NE(nullptr, t.list);
        for (int i = 0; i < t.n; ++i) {
            // This check is needed beside the next one: if a name were unknown to both lookups,
            // the two ids would be equal at 0 and the comparison alone would pass.
            EXPECT_NE(0u, t.t[i].id) << t.t[i].name;
            EXPECT_EQ(field(t.t[i].name), t.t[i].id) << t.t[i].name;
        }
    }
    EXPECT_EQ(field("IP Address"), nodeIpAddressFieldId);
    ASSERT_NE(nullptr, nodeIfListValue);
    EXPECT_NE(std::string::npos, log().find("Get field id for field: isHSRP"));
}

TEST_F(Mirror, AMissingFieldFailsEveryMirroringOpen) {
    // Taking away one field that the tables name is enough to make the opening fail.
    ASSERT_EQ(0, QZwDbDeleteField(field("isHSRP")));
    // The flags are global to the process, so they are saved here and restored before the test
    // ends.
    flag_t saved = defaultGlobalTopologyFlags;
    defaultGlobalTopologyFlags = TOPO_GF_SEND_EVENTS | TOPO_GF_MIRROR;
    topo_errstat = 0;
    EXPECT_EQ(nullptr, openTopologyDatabase(TOPO_DB_NDBM, "campus", nullptr));
    EXPECT_EQ(TOPO_E_FIELDID, topo_errstat);
    // The second attempt must fail as well, which shows that a failed first initialization is not
    // remembered as done.
    EXPECT_EQ(nullptr, openTopologyDatabase(TOPO_DB_NDBM, "campus", nullptr));
    defaultGlobalTopologyFlags = saved;
    EXPECT_NE(std::string::npos, log().find("FATAL ERROR: Could not map field isHSRP into QZwFieldId"));
}

// An append to a full list is refused before anything is written, and the
// count stays, so the list's next write reads only what it holds.
TEST_F(Mirror, AFullBindListRefusesTheAppendAndKeepsItsCount) {
    EXPECT_EQ(nullptr, newFieldBindList(0));
    QZwFieldBindList* l = newFieldBindList(TOPO_IF_FIELDS);
    ASSERT_NE(nullptr, l);
    // A new list comes with its count at the full capacity, so it has to be reset before the first
    // append.
    EXPECT_EQ(TOPO_IF_FIELDS, l->count);
    resetFieldBindList(l);
    // Ids from 1000 upward are placeholders, which is fine here because this list is never written
    // to the database.
    for (int i = 0; i < TOPO_IF_FIELDS; ++i) ASSERT_EQ(0, addIntField(l, TOPO_IF_FIELDS, 1000 + i, i));
    EXPECT_EQ(-1, addBoolField(l, TOPO_IF_FIELDS, 999, 7));
    EXPECT_EQ(-1, addStringField(l, TOPO_IF_FIELDS, 999, "x"));
    EXPECT_EQ(TOPO_IF_FIELDS, l->count);
    // The last entry still carries the last accepted id, so the two refused appends overwrote
    // nothing.
    EXPECT_EQ(1000u + TOPO_IF_FIELDS - 1, l->fields[TOPO_IF_FIELDS - 1].field_id);
    EXPECT_NE(std::string::npos, log().find("ERROR: Internal Error: too many fields for fieldBindList!"));

    // Values as the kinds write them.
    resetFieldBindList(l);
    // Any nonzero number is stored as 1, so the 7 given here must read back as 1.
    addBoolField(l, 4, 1, 7);
    addEnumField(l, 4, 2, 4);
    addStringField(l, 4, 3, "s");
    EXPECT_EQ(qzwBooleanField, l->fields[0].field_val->field_type);
    EXPECT_EQ(1, l->fields[0].field_val->un.bool_val);
    EXPECT_EQ(1, l->fields[0].field_val->modified);
    EXPECT_EQ(qzwEnumField, l->fields[1].field_val->field_type);
    EXPECT_STREQ("s", l->fields[2].field_val->un.string_val);
    freeFieldBindList(l);

    QZwListFieldValue* v = newListFieldValue(2, qzwStringField, 8);
    ASSERT_NE(nullptr, v);
    // The lines are 8 bytes long including the terminating zero. The text has 8 characters, so the
    // last one is cut and 7 remain.
    EXPECT_EQ(0, addListFieldString(v, 2, 8, "10.1.2.3"));
    // A null string is accepted and takes up an entry, which is why the list is full at the third
    // append.
    EXPECT_EQ(0, addListFieldString(v, 2, 8, nullptr));
    EXPECT_EQ(-1, addListFieldString(v, 2, 8, "again"));
    EXPECT_EQ(2, v->count);
    EXPECT_STREQ("10.1.2.", v->list[0].un.string_val);
    EXPECT_NE(std::string::npos, log().find("Error: too many values for ListFieldValue"));
    // The capacity is passed again because count tells only how many entries are in use.
    freeListFieldValue(v, 2, qzwStringField);
}

TEST_F(Mirror, AnEmptyListIsNotWritten) {
    QZwFieldBindList* l = newFieldBindList(3);
    resetFieldBindList(l);
    // Object 424242 does not exist: a write would fail.
    EXPECT_EQ(0, setFieldBindList(&th_, 424242, l));
    // The field id is a real one, so the failure that follows can come only from the missing
    // object.
    addIntField(l, 3, field("TopM Node ID"), 3);
    EXPECT_GT(0, setFieldBindList(&th_, 424242, l));
    EXPECT_EQ(TOPO_E_QZWDB, th_.errstat);
    EXPECT_EQ(QZW_ERR_NO_SUCH_OBJECT, th_.errnum);
    EXPECT_NE(std::string::npos, log().find("SetFieldValues returned -1 for obj 424242, QZwError = 80: "));
    freeFieldBindList(l);
}

// ---- objects ---------------------------------------------------------------------------

TEST_F(Mirror, ObjectsOfNodesNetworksSegmentsAndTheSummary) {
    QZwObjectId existing = QZwDbCreateObjectByHostname("hostb");
    ASSERT_NE(0u, existing);
    NodeInfo node = newNode("hostb", 2, 0, 0);
    // Creating fails because the host name is taken, and the lookup that follows returns the
    // object made above.
    EXPECT_EQ(existing, allocNodeObjectId(&th_, node));
    Network net = newNetwork("campusnet", 0);
    TopoObjectId netId = allocNetObjectId(&th_, net);
    EXPECT_NE(0u, netId);
    EXPECT_EQ(netId, allocNetObjectId(&th_, net));
    EXPECT_EQ("campusnet", stringField(netId, "IP Network Name"));
    Segment seg = newSegment("seg1", 0);
    TopoObjectId s1 = allocSegObjectId(&th_, seg), s2 = allocSegObjectId(&th_, seg);
    EXPECT_NE(0u, s1);
    EXPECT_NE(s1, s2);
    char* n2 = QZwDbObjectIdToSelectionName(s2);
    // The plain name went to the first object, so the second one carries the numbered form.
    EXPECT_STREQ("seg1#1", n2);
    free(n2);
    TopoObjectId top = allocTopoObjectId(&th_, nullptr);
    EXPECT_EQ(top, QZwDbSelectionNameToObjectId("IP Internet"));
    freeNode(node);
    freeNetwork(net);
    freeSegment(seg);
}

// Networks found or made together: names that have their objects keep them,
// the others are made in one go; a name given twice, or one that cannot be an
// object's name, sends the missing ones through one at a time.
TEST_F(Mirror, ManyNetworksFindOrMakeTheirObjectsTogether) {
    QZwFieldId netName = field("IP Network Name");
    QZwFieldValue held{};
    held.field_type = qzwStringField;
    held.un.string_val = const_cast<char*>("netb");
    QZwFieldBinding heldBinding{netName, &held};
    // Made before the cases run, so netb has an object that the first case must find and not
    // create.
    QZwObjectId existing = QZwDbCreateObject(&heldBinding);
    ASSERT_NE(0u, existing);
    // Counts all objects in the database. The difference before and after a call shows how many it
    // created, including ones that no returned id would reveal.
    auto objectCount = [] {
        QZwObjectIdList* all = QZwDbListObjectsByFieldValues(nullptr);
        int n = all ? all->count : -1;
        QZwDbFreeObjectIdList(all);
        return n;
    };
    const std::string tooLong(5000, 'x');
    // The cases share one database and depend on their order: the second expects all three names
    // stored because the first has just made them.
    struct Case {
        const char* what;
        std::vector<const char*> names;
        int rc;
        int made;   // new objects
    } cases[] = {
        {"new and stored names", {"neta", "netb", "netc"}, 0, 2},
        {"all stored by now", {"netc", "neta", "netb"}, 0, 0},
        {"a new name given twice", {"netd", "netd", "neta"}, 0, 1},
        {"a name too long for the database", {"nete", tooLong.c_str(), "netf"}, -1, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Network> nets;
        for (const char* n : c.names) nets.push_back(newNetwork(n, 0));
        // The ids start at 99 so that the 0 expected for the failed name must have been written by
        // the call.
        std::vector<TopoObjectId> ids(nets.size(), 99);
        int before = objectCount();
        EXPECT_EQ(c.rc, allocNetObjectIds(&th_, nets.data(), static_cast<int>(nets.size()), ids.data()));
        EXPECT_EQ(before + c.made, objectCount());
        for (size_t i = 0; i < nets.size(); ++i) {
            // Comparing pointers is enough, since the case holds the very pointer that tooLong
            // returns and the string is not changed meanwhile.
            if (c.names[i] == tooLong.c_str()) {
                EXPECT_EQ(0u, ids[i]);
                continue;
            }
            EXPECT_EQ(QZwDbNameToObjectId(netName, c.names[i]), ids[i]) << c.names[i];
            // Asking for the same network singly must lead to the same object as the joint call.
            EXPECT_EQ(ids[i], allocNetObjectId(&th_, nets[i])) << c.names[i];
        }
        for (Network n : nets) freeNetwork(n);
    }
    // With no networks the null array is not read, and the call counts as a success.
    TopoObjectId none = 5;
    EXPECT_EQ(0, allocNetObjectIds(&th_, nullptr, 0, &none));
    EXPECT_EQ(existing, QZwDbNameToObjectId(netName, "netb"));
}

// Follows allocIfObjectId through its branches: an address held by a network, an object found
// again, the suffix for an interface that is down, and an interface without an address.
TEST_F(Mirror, AnInterfaceAtANetworksAddressGetsAnObjectOfItsOwn) {
    QZwObjectId netObj = QZwDbCreateObjectBySelectionName("net10");
    ASSERT_EQ(0, QZwDbSetFieldStringValue(netObj, field("IP Address"), "10.1.1.1"));
    // Without this mark the interface would take over the object found at its address.
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(netObj, field("isNetwork"), 1));
    NodeInfo node = newNode("hostb", 2, 0, 0);
    // The address equals the one stored on net10, written as a number in host order and turned
    // into network order by htonl.
    IfInfo ifp = newInterface("eth0", 6, 2, htonl(0x0A010101), 0, 0, nullptr, 0);
    attachInterface(node, ifp);
    TopoObjectId id = allocIfObjectId(&th_, ifp, 0);
    ASSERT_NE(0u, id);
    EXPECT_NE(netObj, id);
    // The network keeps its object but gives up the field, so the address leads to one object
    // only.
    EXPECT_EQ("<unset>", stringField(netObj, "IP Address"));
    EXPECT_EQ("10.1.1.1", stringField(id, "IP Address"));
    EXPECT_EQ("hostb:eth0", stringField(id, "Selection Name"));

    // A known interface object is found again by its address; the
    // selection name is made unique.
    EXPECT_EQ(id, allocIfObjectId(&th_, ifp, 0));
    EXPECT_EQ("hostb:eth0#1", stringField(id, "Selection Name"));

    // Status 7: the address followed by "AD".
    IfInfo down = newInterface("eth1", 6, 7, htonl(0x0A010102), 0, 0, nullptr, 0);
    attachInterface(node, down);
    // The suffix follows from the last argument of 1. The function does not derive it from the
    // interface's status.
    TopoObjectId adId = allocIfObjectId(&th_, down, 1);
    EXPECT_EQ("10.1.1.2AD", stringField(adId, "IP Address"));

    // No address: made by selection name; without a node "Interface:".
    IfInfo bare = newInterface("ser0", 22, 2, 0, 0, 0, nullptr, 0);
    TopoObjectId bareId = allocIfObjectId(&th_, bare, 0);
    EXPECT_EQ(bareId, QZwDbSelectionNameToObjectId("Interface:ser0"));
    // This interface was never attached to a node, so it is freed on its own.
    freeInterface(bare);
    freeNode(node);
}

TEST_F(Mirror, VendorAndAgentEnumerations) {
    EXPECT_EQ(2, vendorEnumValue(nullptr, "Other"));
    // An unknown name gives 0 and no error, so 0 does not stand for a known vendor here.
    EXPECT_EQ(0, vendorEnumValue(nullptr, "Nobody"));
    EXPECT_EQ(1, snmpAgentEnumValue(nullptr, "Unknown"));
    EXPECT_STREQ("Other", vendorEnumName(nullptr, 2));
    // The upper bound in the message is exclusive: 3 is refused although the text names it as the
    // end of the range.
    EXPECT_STREQ("Error: vendor enum [3] out of range [ 0 to 3 ].", vendorEnumName(nullptr, 3));
    EXPECT_STREQ("Error: SNMP Agent enum [-1] out of range [ 0 to 3 ].", snmpAgentEnumName(nullptr, -1));
}

// Uses no fixture, so no database is opened for it. Values then come back as 0, and names as an
// error text.
TEST(MirrorNoDatabase, EnumerationsWithoutADatabase) {
    EXPECT_EQ(0, vendorEnumValue(nullptr, "Other"));
    std::string text = snmpAgentEnumName(nullptr, 1);
    // Only the beginning is compared, because the rest is the database's own error message.
    EXPECT_EQ(0u, text.find("Error: Unable to initialize SNMP Agent enums from qzwdb: ")) << text;
}

TEST_F(Mirror, RemovedObjectsAreDeletedOrMarkedGone) {
    // Fills in the field ids that removeQZwDbObject takes from the tables for the fields it
    // clears.
    ASSERT_EQ(0, initTopoQZwDbFields(&th_));
    Segment seg = newSegment("seg1", 0);
    seg->seg_obj.obj_id = allocSegObjectId(&th_, seg);
    ASSERT_EQ(0, removeQZwDbObject(&th_, &seg->seg_obj, segFieldTable, TOPO_SEG_FIELDS));
    // Both outcomes are checked: the object has left the database, and the record carries the mark
    // for it.
    EXPECT_EQ(0, QZwDbDoesObjectExist(seg->seg_obj.obj_id));
    EXPECT_EQ(TOPO_IF_MAPOBJ_GONE, seg->seg_obj.obj_flags & TOPO_IF_MAPOBJ_GONE);

    // Already gone: only the mark.
    NodeInfo node = newNode("gone", 2, 0, 0);
    // An id that no object has, so clearing the fields already fails and the function returns
    // without trying a deletion.
    node->node_obj.obj_id = 777777;
    ASSERT_EQ(0, removeQZwDbObject(&th_, &node->node_obj, nodeFieldTable, TOPO_NODE_FIELDS));
    EXPECT_EQ(TOPO_IF_MAPOBJ_GONE, node->node_obj.obj_flags & TOPO_IF_MAPOBJ_GONE);
    freeNode(node);
    freeSegment(seg);
}

// ---- network, segment and summary updates ------------------------------------------------

TEST_F(Mirror, NetworkSegmentAndSummaryFields) {
    ASSERT_EQ(0, initTopoQZwDbFields(&th_));
    Network host = newNetworkByNumber(htonl(0x0A000001), 0xFFFFFFFFu, "hostnet");
    host->net_obj.obj_id = allocNetObjectId(&th_, host);
    host->net_obj.obj_status = 2;
    ASSERT_EQ(0, updateNetQZwDbFields(&th_, host));
    QZwObjectId h = host->net_obj.obj_id;
    EXPECT_EQ(1, boolField(h, "isNetwork"));
    EXPECT_EQ(1, boolField(h, "isIP"));
    EXPECT_EQ("10.0.0.1", stringField(h, "Network Address"));
    // The network's number goes into a field of its own. "IP Address" stays empty, as interfaces
    // are found by it.
    EXPECT_EQ("<unset>", stringField(h, "IP Address"));
    EXPECT_EQ("255.255.255.255", stringField(h, "IP Subnet Mask"));
    EXPECT_EQ(2, enumField(h, "IP Status"));

    // Nothing listed changed: nothing written.
    host->net_obj.obj_mflags = TOPO_CHG_COMMENTS;
    host->net_obj.obj_status = 4;
    ASSERT_EQ(0, updateNetQZwDbFields(&th_, host));
    EXPECT_EQ(2, enumField(h, "IP Status"));
    // A rename, the reachability.
    setString(&host->net_obj.obj_name, "renamed");
    host->net_obj.obj_flags = TOPO_UNREACHABLE_NETWORK;
    host->net_obj.obj_mflags = TOPO_CHG_NAME | TOPO_CHG_NET_UNREACHABLE;
    ASSERT_EQ(0, updateNetQZwDbFields(&th_, host));
    EXPECT_EQ("renamed", stringField(h, "IP Network Name"));
    EXPECT_EQ(1, boolField(h, "isUnreachable"));
    // A flags change that removes it retires the object.
    host->net_obj.obj_flags = TOPO_REMOVED;
    host->net_obj.obj_mflags = TOPO_CHG_FLAGS;
    ASSERT_EQ(0, updateNetQZwDbFields(&th_, host));
    EXPECT_EQ(0, QZwDbDoesObjectExist(h));

    // A container segment is none of the five listed kinds, so each of their fields must read
    // false.
    Segment seg = newSegment("box", TOPO_CONTAINER_SEG);
    seg->seg_obj.obj_id = allocSegObjectId(&th_, seg);
    seg->seg_netid = 12;
    seg->seg_ifcnt = 3;
    ASSERT_EQ(0, updateSegQZwDbFields(&th_, seg));
    QZwObjectId s = seg->seg_obj.obj_id;
    EXPECT_EQ(1, boolField(s, "isSegment"));
    for (const char* f : {"isBusSegment", "isStarSegment", "isTokenRingSegment", "isFDDIRingSegment", "isSerialSegment"})
        EXPECT_EQ(0, boolField(s, f)) << f;
    // Reading the value itself tells a stored false from a field that was never written.
    QZwFieldValue* busValue = QZwDbGetFieldValue(s, field("isBusSegment"));
    EXPECT_NE(nullptr, busValue) << "the false values are written";
    QZwDbFreeFieldValue(busValue);
    EXPECT_EQ(3, intField(s, "TopM Interface Count"));
    EXPECT_EQ(12, intField(s, "TopM Network ID"));
    seg->seg_obj.obj_flags = TOPO_TOKEN_RING;
    seg->seg_obj.obj_mflags = TOPO_CHG_FLAGS;
    ASSERT_EQ(0, updateSegQZwDbFields(&th_, seg));
    EXPECT_EQ(1, boolField(s, "isTokenRingSegment"));

    TopoInfo ti = newTopoInfo();
    ti->topo_obj.obj_id = allocTopoObjectId(&th_, ti);
    // Five different numbers, so two counts written to each other's field would show up.
    ti->topo_netcnt = 1;
    ti->topo_segcnt = 2;
    ti->topo_nodecnt = 3;
    ti->topo_ifcnt = 4;
    ti->topo_gwcnt = 5;
    ASSERT_EQ(0, updateTopoQZwDbFields(&th_, ti));
    QZwObjectId t = ti->topo_obj.obj_id;
    EXPECT_EQ(1, boolField(t, "isInternet"));
    EXPECT_EQ(1, boolField(t, "isIP"));
    EXPECT_EQ(1, intField(t, "TopM Network Count"));
    EXPECT_EQ(2, intField(t, "TopM Segment Count"));
    EXPECT_EQ(3, intField(t, "TopM Node Count"));
    EXPECT_EQ(4, intField(t, "TopM Interface Count"));
    EXPECT_EQ(5, intField(t, "TopM Gateway Count"));

    // A write the database refuses fails the update with status 16.
    seg->seg_obj.obj_id = 999999;
    seg->seg_obj.obj_mflags = TOPO_CHG_STATUS;
    EXPECT_EQ(-1, updateSegQZwDbFields(&th_, seg));
    EXPECT_EQ(TOPO_E_QZWDB, th_.errstat);
    // So does a node whose object the database does not know.
    NodeInfo node = newNode("hostb", 2, 0, 0);
    // Cleared first, so the status checked below must come from the node's update and not from the
    // segment's.
    th_.errstat = 0;
    EXPECT_EQ(-1, updateNodeQZwDbFields(&th_, node));
    EXPECT_EQ(TOPO_E_QZWDB, th_.errstat);
    freeNode(node);
    freeTopoInfo(ti);
    freeSegment(seg);
    freeNetwork(host);
}

// ---- through the engine: a private-store handle with mirroring and events ------------------

std::vector<std::string> callbacks;
// Filled by onNode, so the id carried in the event can be compared with the object in the
// database.
std::vector<TopoObjectId> nodeIds;

// Each handler records its name and returns 0 through the comma operator, which lets the test
// compare the order of the events.
int onNet(eventCallbackInfo*) { return callbacks.push_back("newNetEvent"), 0; }
int onSeg(eventCallbackInfo*) { return callbacks.push_back("newSegEvent"), 0; }
int onNode(eventCallbackInfo* i) { return nodeIds.push_back(i->nodeid), callbacks.push_back("newNodeEvent"), 0; }
int onIf(eventCallbackInfo*) { return callbacks.push_back("newIfEvent"), 0; }
int onOther(eventCallbackInfo* i) { return callbacks.push_back("other " + std::to_string(i->sti->specific)), 0; }

// Runs the whole path: a child process stores and mirrors a topology and sends events through
// trapd, the parent receives them, and the parent then checks the objects in the database.
TEST(MirrorThroughTheEngine, AStoredTopologyIsMirroredAndReported) {
    makeBaseDatabase();
    mkdir("/usr/QZ/conf/C", 0755);
    qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(TRAPD_CONF));
    // A free port is chosen so that the test does not collide with a trapd already running on the
    // machine.
    pid_t trapd = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(qztest::freeLoopbackPort()),
                                        "-b", "127.0.0.1", "-t", "0"});
    ASSERT_GT(trapd, 0);
    // Opening the event connection needs the daemon's socket, so the test waits up to 20 seconds
    // for it.
    ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
    event_infoEMS rx{};
    EventInfo rxp = &rx;
    // The receiver is connected before the child starts, so it is listening when the first event
    // is sent.
    ASSERT_GT(topmEventOpen("campus", nullptr, &rxp, 27), 0);

    // The storing program: its own process, as a receiver drops its own
    // process's events.
    int status = qztest::inChild([] {
        defaultGlobalTopologyFlags = TOPO_GF_SEND_EVENTS | TOPO_GF_MIRROR;
        event_infoEMS tx{};
        EventInfo ei = &tx;
        if (topmEventOpen("campus", nullptr, &ei, 14) < 0) return 1;
        TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, "campus", ei);
        if (!th) return 2;
        Network net = allocNetworkByNumber(th, htonl(0x0A010000), htonl(0xFFFF0000), "campusnet");
        if (!net) return 3;
        net->net_obj.obj_status = 2;
        net->net_ifcnt = 2;
        net->net_segcnt = 1;
        if (updateNetwork(th, net) < 0) return 4;
        Segment seg = allocSegment(th, "seg1", TOPO_BUS_SEG);
        if (!seg) return 5;
        // The segment carries the network's object id, which is compared with "TopM Network ID" at
        // the end.
        seg->seg_netid = net->net_obj.obj_id;
        seg->seg_net = net;
        seg->seg_ifcnt = 2;
        seg->seg_obj.obj_status = 2;
        if (updateSegment(th, seg) < 0) return 6;
        NodeInfo node = allocNode(th, "hostb", 2, 0, 0);
        if (!node) return 7;
        IfInfo a = allocNodeInterface(th, node, "eth0", 6, 2, htonl(0x0A010203), htonl(0xFFFF0000), 0, nullptr, 0);
        // At the network's own address.
        IfInfo b = allocNodeInterface(th, node, "eth1", 6, 2, htonl(0x0A010000), htonl(0xFFFF0000), 0, nullptr, 0);
        if (!a || !b) return 8;
        // One call stores the node with both interfaces, which accounts for three of the five
        // events.
        if (updateNodeInfo(th, node) < 0) return 9;
        TopoInfo ti = allocTopoInfo(th);
        if (!ti) return 10;
        ti->topo_netcnt = 1;
        if (updateTopoInfo(th, ti) < 0) return 11;
        closeTopologyHandle(th);
        return 0;
    });
    ASSERT_EQ(0, status);

    topoHandle_struct rxTh{};
    rxTh.dbname = const_cast<char*>("campus");
    topoEventSwitch sw{};
    sw.newNetEvent = onNet;
    sw.newSegEvent = onSeg;
    sw.newNodeEvent = onNode;
    sw.newIfEvent = onIf;
    // Events without a handler of their own are recorded with their number, so an unexpected one
    // spoils the comparison visibly instead of vanishing.
    sw.ignoreEvent = onOther;
    sw.snmpEvent = onOther;
    // Five events are expected: the network, the segment, the node and its two interfaces. Each
    // may take up to 10 seconds, so a lost one fails the test instead of hanging it.
    for (int i = 0; i < 5; ++i) {
        pollfd p{rx.sd, POLLIN, 0};
        ASSERT_EQ(1, poll(&p, 1, 10000)) << "event " << i;
        ASSERT_EQ(0, topmHandleEvent(&rxTh, &rx, &sw));
    }
    EXPECT_EQ((std::vector<std::string>{"newNetEvent", "newSegEvent", "newNodeEvent", "newIfEvent", "newIfEvent"}),
              callbacks);
    topmEventClose(&rx);
    qztest::stopProgram(trapd);

    // The parent connects to the database only now, after the child has finished and trapd has
    // been stopped.
    ASSERT_EQ(0, QZwDbInit());
    QZwObjectId net = QZwDbNameToObjectId(field("IP Network Name"), "campusnet");
    ASSERT_NE(0u, net);
    EXPECT_EQ(1, boolField(net, "isNetwork"));
    EXPECT_EQ(1, boolField(net, "isIP"));
    EXPECT_EQ("255.255.0.0", stringField(net, "IP Subnet Mask"));
    EXPECT_EQ("10.1.0.0", stringField(net, "Network Address"));
    EXPECT_EQ(2, enumField(net, "IP Status"));
    EXPECT_EQ(2, intField(net, "TopM Interface Count"));
    EXPECT_EQ(1, intField(net, "TopM Segment Count"));
    EXPECT_EQ(0, intField(net, "TopM Default Seg ID"));
    // The interface at the network's address took "IP Address" to an object
    // of its own.
    EXPECT_EQ("<unset>", stringField(net, "IP Address"));
    QZwObjectId atNet = QZwDbNameToObjectId(field("IP Address"), "10.1.0.0");
    // The object must exist as well as differ from the network's, since a failed lookup would give
    // 0 and pass the second check.
    EXPECT_NE(0u, atNet);
    EXPECT_NE(net, atNet);
    EXPECT_NE(0u, QZwDbNameToObjectId(field("IP Address"), "10.1.2.3"));

    QZwObjectId seg = QZwDbSelectionNameToObjectId("seg1");
    ASSERT_NE(0u, seg);
    EXPECT_EQ(1, boolField(seg, "isSegment"));
    EXPECT_EQ(1, boolField(seg, "isBusSegment"));
    EXPECT_EQ(0, boolField(seg, "isStarSegment"));
    EXPECT_EQ(2, enumField(seg, "IP Status"));
    EXPECT_EQ(2, intField(seg, "TopM Interface Count"));
    EXPECT_EQ(static_cast<int>(net), intField(seg, "TopM Network ID"));

    QZwObjectId node = QZwDbHostnameToObjectId("hostb");
    ASSERT_NE(0u, node);
    // Checked before the first element is read, and it also proves that the node was reported
    // exactly once.
    ASSERT_EQ(1u, nodeIds.size());
    EXPECT_EQ(node, nodeIds[0]);

    QZwObjectId internet = QZwDbSelectionNameToObjectId("IP Internet");
    ASSERT_NE(0u, internet);
    EXPECT_EQ(1, boolField(internet, "isInternet"));
    // Matches the single network the child entered in the summary record.
    EXPECT_EQ(1, intField(internet, "TopM Network Count"));
}

}  // namespace
