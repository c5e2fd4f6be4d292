// The object that stands for each network and node record on the Topology
// Map, against the real object database with the base fields: a record of
// this station's own topology keeps the object of its id, and a record
// made elsewhere (its id naming no object here, or another object) gets the
// object found or made by its name, the same one on every reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "RecordObjects.h"
#include "qztest.h"
#include "topo_events.h"
#include "topo_log.h"
#include "topo_records.h"

namespace {

QZwFieldId field(const char* name) { return QZwDbFieldNameToFieldId(name); }

std::string stringField(QZwObjectId id, const char* name) {
    char* s = QZwDbGetFieldStringValue(id, field(name));
    std::string out = s ? s : "<unset>";
    free(s);
    return out;
}

class RecordObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        // The base fields as the install step makes them, in the tool's own
        // process.
        qztest::RunResult r =
            qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                                std::string(QZ_SOURCE_DIR) + "/platform/qzw_fields/base.fields"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        ASSERT_EQ(0, QZwDbInit());
        th_.dbname = const_cast<char*>("default");
        log_ = tmpfile();
        dblogUseStream(log_);
    }
    void TearDown() override {
        dblogStop();
        if (log_) fclose(log_);
    }
    topoHandle_struct th_{};
    FILE* log_ = nullptr;
};

// An id far above what a fresh database hands out: an id of another
// station's object database that names nothing here.
constexpr TopoObjectId kForeignId = 900301;

TEST_F(RecordObjectsTest, EachRecordGetsTheObjectThatHoldsItsName) {
    // This station's own: a node and a network whose ids the allocators gave.
    NodeInfo own = newNode("gw1", TOPO_STATUS_UP, 0, 0);
    own->node_obj.obj_id = allocNodeObjectId(&th_, own);
    ASSERT_NE(0u, own->node_obj.obj_id);
    Network ownNet = newNetwork("lan", 0);
    ownNet->net_obj.obj_id = allocNetObjectId(&th_, ownNet);
    ASSERT_NE(0u, ownNet->net_obj.obj_id);
    // A host this station knows already, under the name a loaded record
    // carries with a foreign id.
    const QZwObjectId known = QZwDbCreateObjectByHostname("host3");
    ASSERT_NE(0u, known);
    // An object of this station that is not the record's: its id reused by
    // a record made elsewhere.
    const QZwObjectId other = QZwDbCreateObjectBySelectionName("desk9");
    ASSERT_NE(0u, other);

    struct Case {
        const char* what;
        Obj record;
        const char* nameField;
        QZwObjectId want;  // 0: an object made for it
    };
    NodeInfo foreign = newNode("gw2", TOPO_STATUS_DOWN, 0, 0);
    foreign->node_obj.obj_id = kForeignId;
    NodeInfo foreignKnown = newNode("host3", TOPO_STATUS_UP, 0, 0);
    foreignKnown->node_obj.obj_id = kForeignId + 1;
    NodeInfo reused = newNode("host4", TOPO_STATUS_UP, 0, 0);
    reused->node_obj.obj_id = other;
    Network foreignNet = newNetwork("lab", 0);
    foreignNet->net_obj.obj_id = kForeignId + 2;
    const Case cases[] = {
        {"a node of this station", &own->node_obj, "IP Hostname", own->node_obj.obj_id},
        {"a network of this station", &ownNet->net_obj, "IP Network Name", ownNet->net_obj.obj_id},
        {"a node whose id names no object", &foreign->node_obj, "IP Hostname", 0},
        {"a node whose id names no object, its name a known host", &foreignKnown->node_obj, "IP Hostname", known},
        {"a node whose id names another object", &reused->node_obj, "IP Hostname", 0},
        {"a network whose id names no object", &foreignNet->net_obj, "IP Network Name", 0},
    };

    RecordObjects objects(&th_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QZwObjectId got = objects.objectOf(c.record);
        ASSERT_NE(0u, got);
        if (c.want != 0) {
            EXPECT_EQ(c.want, got);
        }
        EXPECT_NE(other, got) << "the reused id's object is not the record's";
        EXPECT_EQ(c.record->obj_name, stringField(got, c.nameField));
        // The same object on the next reading, and for a fresh view (the
        // application started again): found by the name, not made twice.
        EXPECT_EQ(got, objects.objectOf(c.record));
        EXPECT_EQ(got, RecordObjects(&th_).objectOf(c.record));
    }
    // The records keep their ids: the map's object is looked up, never
    // written into the topology.
    EXPECT_EQ(kForeignId, foreign->node_obj.obj_id);
    EXPECT_EQ(other, reused->node_obj.obj_id);
    // The object that was not the record's keeps its own name.
    EXPECT_EQ("desk9", stringField(other, "Selection Name"));
    EXPECT_EQ("<unset>", stringField(other, "IP Hostname"));

    for (NodeInfo n : {own, foreign, foreignKnown, reused}) freeNode(n);
    for (Network n : {ownNet, foreignNet}) freeNetwork(n);
}

TEST_F(RecordObjectsTest, ARecordRenamedUnderItsIdIsLookedUpAgain) {
    RecordObjects objects(&th_);
    NodeInfo n = newNode("gw2", TOPO_STATUS_UP, 0, 0);
    n->node_obj.obj_id = kForeignId;
    const QZwObjectId first = objects.objectOf(&n->node_obj);
    ASSERT_NE(0u, first);
    free(n->node_obj.obj_name);
    n->node_obj.obj_name = strdup("gw3");
    const QZwObjectId renamed = objects.objectOf(&n->node_obj);
    ASSERT_NE(0u, renamed);
    EXPECT_NE(first, renamed);
    EXPECT_EQ("gw3", stringField(renamed, "IP Hostname"));
    freeNode(n);
}

TEST_F(RecordObjectsTest, OnlyNetworksAndNodesAndRecordsWithAnIdGetAnObject) {
    RecordObjects objects(&th_);
    Segment seg = newSegment("lab.Segment1", 0);
    seg->seg_obj.obj_id = kForeignId;
    EXPECT_EQ(0u, objects.objectOf(&seg->seg_obj));
    NodeInfo none = newNode("gw9", TOPO_STATUS_UP, 0, 0);
    EXPECT_EQ(0u, objects.objectOf(&none->node_obj));
    EXPECT_EQ(0u, QZwDbNameToObjectId(field("IP Hostname"), "gw9")) << "no object made for a record without an id";
    // A nameless network whose id names nothing here: nothing to find it
    // by, so nothing is drawn for it.
    Network nameless = newNetwork(nullptr, 0);
    nameless->net_obj.obj_id = kForeignId + 5;
    EXPECT_EQ(0u, objects.objectOf(&nameless->net_obj));
    EXPECT_EQ(0u, objects.objectOf(nullptr));
    freeSegment(seg);
    freeNode(none);
    freeNetwork(nameless);
}

}  // namespace
