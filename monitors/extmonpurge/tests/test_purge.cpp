// The deletions behind deleted symbols for one protocol ("lan", number 6),
// on objects a feeder put into the topology: records applied by the
// feeders' own applier to a running dadi, xxmd making their objects in the
// real object database, the protocol's fields on them. A vertex by its
// address, an arc by its ends, a box with its "v" vertex, the same vertex
// twice, and the trace it leaves.
#include <gtest/gtest.h>

#include <string>

#include "feeder_topology.h"
#include "purge.h"
#include "qztest.h"
#include "qzwdb.h"

namespace {

char kLan[] = "1.3.6.1.2.1.2.2.1.3.6";

bool hasVertex(const char* graph, const char* name) { return feedertopo::hasVertex(kLan, graph, name); }
int arcsIn(const char* graph) { return feedertopo::arcsIn(kLan, graph); }
int boxesIn(const char* graph) { return feedertopo::boxesIn(kLan, graph); }

class Purge : public ::testing::Test {
protected:
    void SetUp() override { topo_.start(); }
    void TearDown() override { topo_.stop(); }
    int apply(const std::string& record) { return topo_.apply(record); }
    // A purge of those objects as one confirmed deletion.
    int purge(std::initializer_list<QZwObjectId> objects) {
        PurgeOptions o;
        o.protocol = "lan";
        o.number = "6";
        o.protocolNumber = 6;
        o.trace = true;
        ptrace_.setProgram("extmonpurge");
        ptrace_.on = true;
        ProtocolPurge p(o, ptrace_);
        EXPECT_EQ(0, p.lookUpFields());
        std::vector<QZwObjectId> list(objects);
        int rc = p.purge(list.data(), static_cast<int>(list.size()));
        // The purge ends the process's graph API session: the checks open
        // their own.
        vadoInit(nullptr, 1, 1);
        return rc;
    }

    feedertopo::FeederTopology topo_;
    PurgeTrace ptrace_;
};

TEST_F(Purge, DeletedSymbolsTakeTheirTopologyObjects) {
    ASSERT_GT(apply("%S10%P1.3.6.1.2.1.2.2.1.3.6%Planroot%P1%P0%P0%P0%P0%E"), 0);
    const QZwObjectId addressed = apply("%S16%P1.3.6.1.2.1.2.2.1.3.6%Planroot%P6%P10.0.0.1%P0%Pfirst%P0%P1%E");
    const QZwObjectId a = apply("%S16%P1.3.6.1.2.1.2.2.1.3.6%Planroot%P6%Pva%P0%P0%P0%P1%E");
    const QZwObjectId b = apply("%S16%P1.3.6.1.2.1.2.2.1.3.6%Planroot%P6%Pvb%P0%P0%P0%P1%E");
    const QZwObjectId arc = apply("%S15%P1.3.6.1.2.1.2.2.1.3.6%Planroot%P7%P6%Pva%P6%Pvb%P1%P0%P0%P0%P1%E");
    const QZwObjectId box = apply("%S12%P1.3.6.1.2.1.2.2.1.3.6%Planroot%P1.3.6.1.2.1.2.2.1.3.6%Pbx%P1%P0%P0%P0%P0%E");
    const QZwObjectId boxVertex = apply("%S16%P1.3.6.1.2.1.2.2.1.3.6%Planroot%P6%Pvbx%P0%P0%P0%P1%E");
    for (QZwObjectId id : {addressed, a, b, arc, box, boxVertex}) ASSERT_GT(static_cast<int>(id), 0) << topo_.appliedTrace();
    // The protocol's own fields, as its feeder's agent gives them.
    ASSERT_EQ(0, QZwDbInit() < 0 && QZwError() != 20 ? -1 : 0);
    QZwFieldId isLan = QZwDbCreateField("islan", qzwBooleanField, 0);
    QZwFieldId address = QZwDbCreateField("lan Address", qzwStringField, 0);
    QZwFieldId name = QZwDbCreateField("lan Name", qzwStringField, 0);
    ASSERT_NE(0u, isLan);
    ASSERT_NE(0u, address);
    ASSERT_NE(0u, name);
    for (QZwObjectId id : {addressed, a, b, arc, box, boxVertex}) ASSERT_EQ(0, QZwDbSetFieldBooleanValue(id, isLan, 1));
    ASSERT_EQ(0, QZwDbSetFieldStringValue(addressed, address, "10.0.0.1"));
    ASSERT_EQ(0, QZwDbSetFieldStringValue(a, address, "va"));
    ASSERT_EQ(0, QZwDbSetFieldStringValue(box, name, "bx"));
    ASSERT_TRUE(hasVertex("lanroot", "10.0.0.1"));
    ASSERT_EQ(1, arcsIn("lanroot"));
    ASSERT_EQ(1, boxesIn("lanroot"));

    struct Step {
        const char* what;
        std::initializer_list<QZwObjectId> symbols;
        std::function<bool()> done;
        std::string traced;
    } steps[] = {
        {"a vertex by its address", {addressed}, [] { return !hasVertex("lanroot", "10.0.0.1"); },
         "Deleting vertex (10.0.0.1)\nextmonpurge: vertex deleted\n"},
        {"an arc", {arc}, [] { return arcsIn("lanroot") == 0 && hasVertex("lanroot", "va"); }, ") deleted\n"},
        {"a box with its v vertex", {box}, [] { return boxesIn("lanroot") == 0 && !hasVertex("lanroot", "vbx"); },
         "Deleting graph (bx)\nDeleting vertex (vbx)\nextmonpurge: vertex deleted\nextmonpurge: graph deleted\n"},
        // The second attempt finds nothing left to delete: traced, not fatal.
        {"the same vertex twice", {a, a}, [] { return !hasVertex("lanroot", "va"); },
         "Deleting vertex (va)\nextmonpurge: vertex deleted\nobject (" + std::to_string(a) + "/va) is being processed\n"
         "Deleting vertex (va)\n"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        unlink(ptrace_.path().c_str());
        EXPECT_EQ(0, purge(s.symbols));
        const std::string traced = qztest::readFile("/usr/QZ/log/extmonpurge.trace");
        EXPECT_TRUE(s.done()) << traced;
        EXPECT_NE(std::string::npos, traced.find(s.traced)) << traced;
    }
}

}  // namespace
