// The trap-daemon transport for real: net-snmp's snmptrap sends topology
// traps to a running trapd, and the transport turns each into its entry.
#include <unistd.h>

#include "gtmgetreply.h"
#include "gtmgetscoped.h"
#include "gtmtrapmethod.h"
#include "tmstransptrapd.h"
#include "trapd_fixture.h"
#include "trapsamples.h"
#include "zrsnmp_trapfilter.h"

using namespace traptest;

namespace {

// Each number gets a dot before it, so {1, 3} gives ".1.3"; the leading dot makes snmptrap read
// the name from the root rather than search for it.
std::string dotted(const std::vector<ObjectID>& oid) {
    std::string s;
    for (ObjectID o : oid) s += "." + std::to_string(o);
    return s;
}

// Joins a running trapd to a real transport: send passes a trap in over UDP and next polls the
// transport for what became of it. A test calls open before either of them.
class TranspTrapdTest : public TrapdTest {
protected:
    // The transport goes before the base fixture's teardown, so its session is not left to outlive
    // the fixture's own state.
    void TearDown() override {
        transport_.reset();
        TrapdTest::TearDown();
    }

    // Has to return void, as send does, because the ASSERT macros leave by a plain return.
    void open() {
        startTrapd();
        transport_.reset(new TMSTranspTrapd);
        // The constructor has no result to return, so its failure is read from the error state.
        ASSERT_EQ(0, GtmGetError());
        ASSERT_GE(transport_->getSocketId(), 0);
        // Waits for trapd to take the connection, so that a test's first trap does not race the
        // subscription.
        ASSERT_TRUE(qztest::waitForUnixAccepted(QZ_TRAPD_SOCKET, 20000));
    }

    // snmptrap -v1 with the given generic and specific numbers and
    // variables (name, type letter, value).
    void send(int generic, uint32_t specific, const std::vector<std::vector<std::string>>& vars,
              const std::string& community = "public") {
        // The arguments after the address follow snmptrap's order for version 1: enterprise, agent
        // address, generic number, specific number, uptime. The specific number goes in decimal,
        // 0x70000001 as 1879048193. The agent address is a claim only, since the packet itself
        // comes from loopback.
        std::vector<std::string> argv = {"/usr/bin/snmptrap", "-v1", "-c", community,
                                         "127.0.0.1:" + std::to_string(udpPort_), ".1.3.6.1.4.1.2.5.3", "10.1.2.3",
                                         std::to_string(generic), std::to_string(specific), "100"};
        // Each variable adds three arguments, its name, type letter and value, in the order given.
        for (const auto& v : vars) argv.insert(argv.end(), v.begin(), v.end());
        qztest::RunResult r = qztest::runProgram(argv);
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }

    // Receives until an entry or an error comes; the entry is the caller's.
    std::unique_ptr<Entry> next(gtmReturnCode* error = nullptr) {
        Entry* e = nullptr;
        gtmReturnCode rc = 0;
        // A receive with nothing waiting gives neither entry nor error and is tried again. When
        // the time runs out, the caller gets a null entry and an error of 0.
        bool got = qztest::eventually(
            [&] {
                // Cleared for each try, so that an error left by an earlier call is not taken for
                // this one's.
                GtmError(0, "");
                rc = transport_->recv7603Notif(e);
                return e != nullptr || rc != 0;
            },
            20000);
        EXPECT_TRUE(got) << "no trap came";
        if (error) *error = rc;
        return std::unique_ptr<Entry>(e);
    }

    std::unique_ptr<TMSTranspTrapd> transport_;
};

// These three build a variable for send; the letters are snmptrap's types for an integer, a string
// and an object identifier.
const std::vector<std::string> I(const std::vector<ObjectID>& o, long v) { return {dotted(o), "i", std::to_string(v)}; }
const std::vector<std::string> S(const std::vector<ObjectID>& o, const std::string& v) { return {dotted(o), "s", v}; }
const std::vector<std::string> O(const std::vector<ObjectID>& o, const std::string& v) { return {dotted(o), "o", v}; }

TEST_F(TranspTrapdTest, TopologyTrapsBecomeTheirEntries) {
    open();
    // Nothing waiting: no entry and no error.
    Entry* none = reinterpret_cast<Entry*>(1);
    GtmError(0, "");
    EXPECT_EQ(0, transport_->recv7603Notif(none));
    // The pointer started as 1, so a null here shows that the receive itself cleared it.
    EXPECT_EQ(nullptr, none);

    send(6, 0x70000001, {I(column(VERTEX, 2), 3), S(column(VERTEX, 3), "router-1"), S(column(VERTEX, 4), "label")});
    gtmReturnCode rc = 0;
    auto e = next(&rc);
    ASSERT_NE(nullptr, e) << std::hex << rc;
    EXPECT_EQ(vertexTableId, e->getTableId());
    EXPECT_EQ(gtmDelete, e->getNotifId());
    // Bits 0 and 1 are the protocol and the name. The label was sent too, but this deletion does
    // not carry it.
    EXPECT_EQ(0x3u, e->getValidAttributes());
    EXPECT_EQ(VERTEX_NAME_BINDING, e->getNameBinding());
    EXPECT_EQ("router-1", text(e->getRow().vertexEntry.vertexName));

    // The variable's type tells the kind of endpoint: an object identifier in column 4 makes the A
    // end a graph, an integer in column 7 makes the Z end a vertex. The last number, 2147483648,
    // is 2 to the 31st and would turn negative if it were printed as a signed 32-bit value.
    send(6, 0x7000000E, {O(column(ARC, 4), ".1.3.6.1.4.1.9.2147483648"), S(column(ARC, 5), "campus"),
                         I(column(ARC, 7), 3), S(column(ARC, 8), "router-1"), I(column(ARC, 9), 0)});
    e = next(&rc);
    ASSERT_NE(nullptr, e) << std::hex << rc;
    EXPECT_EQ(ARC_GRAPH_VERTEX_NAME_BINDING, e->getNameBinding());
    EXPECT_EQ("1.3.6.1.4.1.9.2147483648", text(e->getRow().arcEntry.aEndpointProtocol.graph));

    // An arc naming only its A protocol is refused.
    send(6, 0x7000000E, {O(column(ARC, 4), ".1.3.6"), S(column(ARC, 5), "g"), I(column(ARC, 9), 0)});
    e = next(&rc);
    EXPECT_EQ(nullptr, e);
    EXPECT_EQ(0xE800000Bu, static_cast<uint32_t>(rc));

    // The six endpoint-kind slots start again after a trap that set the
    // next serial element's.
    send(6, 0x7000000B, {I(column(ULCONN, 2), 3), S(column(ULCONN, 3), "v"), I(column(ULCONN, 4), 0),
                         O(column(ULCONN, 7), ".1.3.4"), O(column(ULCONN, 11), ".1.3.6")});
    e = next(&rc);
    ASSERT_NE(nullptr, e) << std::hex << rc;
    EXPECT_EQ(SIMPLE_CONN_GRAPH_NAME_BINDING, e->getRow().ulConnectionEntry.nextSerialNameBinding);
    for (int k = 0; k < ENDPOINT_KIND_SLOTS; k++) EXPECT_EQ(0, endpointKinds[k]) << "slot " << k;

    // A status trap leaves the partner binding out.
    send(6, 0x70000009, {I(column(SCONN, 3), 3), S(column(SCONN, 4), "v"), I(column(SCONN, 5), 0),
                         I(column(SCONN, 14), 1)});
    e = next(&rc);
    ASSERT_NE(nullptr, e) << std::hex << rc;
    // 0x807 is bits 0, 1, 2 and 11: three for the index variables and one for the status, as many
    // as the variables sent.
    EXPECT_EQ(0x807u, e->getValidAttributes());

    // A member arc addressed by its index alone.
    send(6, 0x70000019, {O(column(MAGRAPH, 2), ".1.3"), S(column(MAGRAPH, 3), "g"), I(column(MAGRAPH, 4), 4)});
    e = next(&rc);
    ASSERT_NE(nullptr, e) << std::hex << rc;
    // 0x17 is bits 0, 1, 2 and 4. Three variables were sent, so bit 4 is set by the conversion and
    // not by the trap, and the binding checked next stays zero.
    EXPECT_EQ(0x17u, e->getValidAttributes());
    EXPECT_EQ(0, e->getRow().maGraphEntry.maNameBinding);

    // The unknown table's number.
    send(6, 0x7000000D, {I(column(VERTEX, 2), 3)});
    e = next(&rc);
    EXPECT_EQ(nullptr, e);
    EXPECT_EQ(0xC8000006u, static_cast<uint32_t>(rc));
}

// That a trap does not come cannot be waited for, so the unwanted ones go first and a wanted one
// last; the first entry received has to be the last one sent.
TEST_F(TranspTrapdTest, TrapsOfOtherNumbersNeverArrive) {
    open();
    // The range runs from 0x70000000 to 0x70000024, 37 numbers; this one and the next lie just
    // past its two ends.
    send(6, 0x70000025, {I(column(VERTEX, 2), 3), S(column(VERTEX, 3), "past the table")});
    send(6, 0x6FFFFFFF, {I(column(VERTEX, 2), 3), S(column(VERTEX, 3), "before the table")});
    // Generic number 2 is the standard linkDown trap, which the filter drops for not being
    // enterprise-specific.
    send(2, 0, {I(column(VERTEX, 2), 3), S(column(VERTEX, 3), "a link down")});
    send(6, 0x70000000, {I(column(VERTEX, 2), 3), S(column(VERTEX, 3), "wanted")});
    gtmReturnCode rc = 0;
    auto e = next(&rc);
    ASSERT_NE(nullptr, e) << std::hex << rc;
    EXPECT_EQ("wanted", text(e->getRow().vertexEntry.vertexName));
    // trapd sends in order, so the others were passed over before it.
    Entry* more = nullptr;
    GtmError(0, "");
    EXPECT_EQ(0, transport_->recv7603Notif(more));
    EXPECT_EQ(nullptr, more);
}

// A call without a PDU is kept as the negative reason, so a lost session shows up as a wrong value
// in the list compared. The specific number has to be read before the PDU is freed here.
void keepSpecific(int reason, QZsnmpSession*, QZsnmpPdu* pdu, void* data) {
    auto* got = static_cast<std::vector<int>*>(data);
    got->push_back(pdu != nullptr ? pdu->specific_type : -reason);
    QZsnmpFreePdu(pdu);
}

// A filtered session read through the library's select loop hands its
// callback only the traps its filter selects.
TEST_F(TranspTrapdTest, AFilteredSessionsCallbackSeesOnlyItsTraps) {
    // Starts trapd without open(), because this test brings its own session; transport_ stays
    // null.
    startTrapd();
    std::vector<int> got;
    QZsnmpSession* s = zrSnmpTrapOpenFilter(keepSpecific, &got, "SNMP_TRAP=6 && (SNMP_SPECIFIC=5 || SNMP_SPECIFIC=7)");
    ASSERT_NE(nullptr, s);
    ASSERT_TRUE(qztest::waitForUnixAccepted(QZ_TRAPD_SOCKET, 20000));
    // 4 and 6 lie beside the numbers selected, so a filter that took a range instead of the two
    // values would be seen.
    for (uint32_t specific : {4u, 5u, 6u, 7u}) send(6, specific, {S(column(VERTEX, 3), "x")});
    send(2, 0, {S(column(VERTEX, 3), "x")});
    // Marks the end: once this second 5 has come, the traps sent before it have been either
    // delivered or passed over.
    send(6, 5, {S(column(VERTEX, 3), "last")});
    bool all = qztest::eventually(
        [&] {
            fd_set fds;
            FD_ZERO(&fds);
            timeval tv;
            int n = QZsnmpGetRetryInfo(&fds, &tv);
            // The library's own timeout is replaced by 20 ms, so that the loop soon gets back to
            // checking the count and the time limit.
            tv.tv_sec = 0;
            tv.tv_usec = 20000;
            if (select(n, &fds, nullptr, nullptr, &tv) > 0) QZsnmpRead(&fds);
            return got.size() >= 3;
        },
        20000);
    EXPECT_TRUE(all);
    // The exact list is compared, so an extra trap fails the test as surely as a missing one.
    EXPECT_EQ((std::vector<int>{5, 7, 5}), got);
    // The callback writes into got, so the session is closed while that vector still exists.
    QZsnmpClose(s);
}

TEST_F(TranspTrapdTest, OversizedAndCrowdedTrapsAreReadWithinTheirRoom) {
    open();
    // 41 variables: the 41st, a label, is not read.
    std::vector<std::vector<std::string>> vars = {I(column(VERTEX, 2), 3), S(column(VERTEX, 3), "crowded")};
    // The two index variables and these 38 fillers make 40, which puts the label added next just
    // past the last one read.
    for (int i = 0; i < 38; i++) vars.push_back(S(column(9, 9, 9), "x"));
    vars.push_back(S(column(VERTEX, 4), "the 41st"));
    send(6, 0x70000000, vars);
    gtmReturnCode rc = 0;
    auto e = next(&rc);
    ASSERT_NE(nullptr, e) << std::hex << rc;
    EXPECT_EQ(0x3u, e->getValidAttributes());
    // Sent from this station: the address the trap claims for its agent is
    // never the vertex's.
    EXPECT_EQ(nullptr, e->getRow().vertexEntry.managementAddr);

    // A community and a name longer than the decoded trap holds: the trap
    // is refused whole, never cut to name another row.
    send(6, 0x70000000, {I(column(VERTEX, 2), 3), S(column(VERTEX, 3), "long community")}, std::string(200, 'c'));
    send(6, 0x70000000, {I(column(VERTEX, 2), 3), S(column(VERTEX, 3), std::string(600, 'n'))});
    send(6, 0x70000000, {I(column(VERTEX, 2), 3), S(column(VERTEX, 3), "after")});
    // next also returns on an error, so a real entry here shows that the two refused traps gave
    // neither an entry nor an error.
    e = next(&rc);
    ASSERT_NE(nullptr, e) << std::hex << rc;
    EXPECT_EQ("after", text(e->getRow().vertexEntry.vertexName));
}

TEST_F(TranspTrapdTest, AStoppedTrapdGivesTheReceiveError) {
    open();
    ASSERT_EQ(0, kill(pid_, SIGTERM));
    qztest::waitExit(pid_, 20000);
    // The process is gone and its number may be used again, so nothing later may signal it.
    pid_ = -1;
    gtmReturnCode rc = 0;
    auto e = next(&rc);
    EXPECT_EQ(nullptr, e);
    // The same code that TrapFeed::takeWaiting leaves out of its log of refused traps.
    EXPECT_EQ(0xC8000004u, static_cast<uint32_t>(rc));
}

// Every row of the model as its get reply prints: the four tables of
// named objects, and the SAPs of each vertex and the member and attached
// arcs of each graph, asked for with the object's index.
std::vector<std::string> modelRows() {
    std::vector<std::string> rows;
    struct Table {
        // The table whose objects are searched for. Where it equals rows, the object itself is
        // asked for; where it differs, each object found is asked for the rows that belong to it.
        tableIds id;
        tableIds rows;  // the table a request of each object's rows names
        EntryLst* (*get)(Entry&, Top*);
    } tables[] = {{vertexTableId, vertexTableId, GetVertex},
                  {graphTableId, graphTableId, GetGraph},
                  {simpleConnTableId, simpleConnTableId, GetSimpleConnection},
                  {arcTableId, arcTableId, GetArc},
                  {vertexTableId, sapTableId, GetSap},
                  {graphTableId, maGraphTableId, GetMemberArc},
                  {graphTableId, aaGraphTableId, GetAttachedArc}};
    for (const Table& t : tables) {
        Entry request;
        request.setTableId(t.id);
        request.setNotifId(gtmGet);
        GetScoped search(&_rootName);
        Entry* index = nullptr;
        Top* instance = nullptr;
        // Each step gives the object's index and its instance in the model; a null index ends the
        // walk.
        for (search.first(request, index, instance); index != nullptr; search.next(index, instance)) {
            // The rows' request borrows the object's two index words.
            Entry ofRows;
            ofRows.setTableId(t.rows);
            ofRows.setNotifId(gtmGet);
            ofRows.getRow().slot[0] = index->getRow().slot[0];
            ofRows.getRow().slot[1] = index->getRow().slot[1];
            // Only the two words just copied, the object's protocol and name, are marked as
            // present.
            ofRows.setValidAttributes(0x3);
            EntryLst* replies = t.get(t.rows == t.id ? *index : ofRows, instance);
            // Comes before the null check, so that the entry which borrowed the index's words is
            // reset on the path that continues as well.
            ofRows.restart();
            if (replies == nullptr) {
                // A missing reply becomes a row of its own, so it also upsets the number of rows a
                // test expects.
                rows.push_back("no reply");
                continue;
            }
            ObjectLstIter it(replies);
            while (Entry* r = static_cast<Entry*>(it++)) {
                dataType kinds[ROW_SLOTS];
                // A slot holds either a number or a string, and the table and name binding decide
                // which; kinds has to be filled before a slot is read.
                int n = gtmResolveSlots(r->getTableId(), r->getNameBinding(), r->getRow(), kinds);
                std::string line = std::to_string(r->getTableId()) + " " + std::to_string(r->getNameBinding());
                for (int i = 0; i < n; i++) {
                    // Attributes the reply does not mark as valid are left out, so what their
                    // slots happen to hold cannot make two equal models differ.
                    if (!(r->getValidAttributes() & (1u << i))) continue;
                    // A vertex with protocol 6 and name r1 adds " 0=6 1=r1" after its table and
                    // binding numbers.
                    line += " " + std::to_string(i) + "=" +
                            (gtmIsStringKind(kinds[i]) ? text(r->getRow().slot[i].str)
                                                        : std::to_string(r->getRow().slot[i].num));
                }
                rows.push_back(line);
            }
            // The lines hold copies of the text, so the replies can go now.
            CleanEntryLst(replies);
        }
    }
    return rows;
}

// Builds the model twice through TrapToMethod, first from received traps and then from entries
// filled in by hand, and compares the printed rows. A fault in the conversion shows as a
// difference even where the single attributes are not checked.
TEST_F(TranspTrapdTest, EntriesOfTrapsBuildTheModelTheSameRowsSentAsEntriesBuild) {
    open();
    // The graph and both vertices come before the arc and the connection that name them, and the
    // entries below keep the same order.
    send(6, 0x70000015, {O(column(GRAPH, 2), ".1.3.6.1.4.1.9"), S(column(GRAPH, 3), "campus"),
                         S(column(GRAPH, 12), "Campus")});
    send(6, 0x70000000, {I(column(VERTEX, 2), 6), S(column(VERTEX, 3), "r1"), I(column(VERTEX, 1), 3),
                         S(column(VERTEX, 4), "Router one")});
    send(6, 0x70000000, {I(column(VERTEX, 2), 6), S(column(VERTEX, 3), "r2")});
    send(6, 0x7000000E, {I(column(ARC, 4), 6), S(column(ARC, 5), "r1"), O(column(ARC, 7), ".1.3.6.1.4.1.9"),
                         S(column(ARC, 8), "campus"), I(column(ARC, 9), 0), S(column(ARC, 2), "uplink")});
    send(6, 0x70000007, {I(column(SCONN, 3), 6), S(column(SCONN, 4), "r1"), I(column(SCONN, 5), 0),
                         S(column(SCONN, 6), "port 0"), I(column(SCONN, 8), 6), S(column(SCONN, 9), "r2")});
    for (int i = 0; i < 5; i++) {
        gtmReturnCode rc = 0;
        auto e = next(&rc);
        ASSERT_NE(nullptr, e) << std::hex << rc;
        EXPECT_EQ(0, TrapToMethod(*e)) << "trap " << i;
    }
    std::vector<std::string> fromTraps = modelRows();
    // The model is global: without this the second build would find the first one's objects in
    // place and the comparison would prove little.
    _rootName.removeSubtree();

    // An entry like the conversion's: a creation with its table, binding and mask. The mask has to
    // agree with the fields the test fills in afterwards.
    auto entry = [](tableIds t, nameBinding7603Type b, attributeBitmap mask) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(t);
        e->setNotifId(gtmCreate);
        e->setNameBinding(b);
        e->setValidAttributes(mask);
        return e;
    };
    // Each call makes a new string, so no two rows hold the same one.
    auto str = [](const char* t) { return new OctetString(t, static_cast<unsigned int>(strlen(t))); };
    std::vector<std::unique_ptr<Entry>> sent;
    // 0x803 is bits 0, 1 and 11: the protocol, the name and the label.
    sent.push_back(entry(graphTableId, GRAPH_NAME_BINDING, 0x803));
    sent.back()->getRow().graphEntry.graphProtocol = str("1.3.6.1.4.1.9");
    sent.back()->getRow().graphEntry.graphName = str("campus");
    sent.back()->getRow().graphEntry.label = str("Campus");
    sent.push_back(entry(vertexTableId, VERTEX_NAME_BINDING, 0xF));
    sent.back()->getRow().vertexEntry.vertexProtocol = 6;
    sent.back()->getRow().vertexEntry.vertexName = str("r1");
    sent.back()->getRow().vertexEntry.type = 3;
    sent.back()->getRow().vertexEntry.label = str("Router one");
    sent.push_back(entry(vertexTableId, VERTEX_NAME_BINDING, 0x3));
    sent.back()->getRow().vertexEntry.vertexProtocol = 6;
    sent.back()->getRow().vertexEntry.vertexName = str("r2");
    // 0x5F marks six attributes, but only five are filled in below. The sixth, the arc's index,
    // counts on a new row starting at zero, which is the value the trap sent.
    sent.push_back(entry(arcTableId, ARC_VERTEX_GRAPH_NAME_BINDING, 0x5F));
    arcEntryType& a = sent.back()->getRow().arcEntry;
    // The binding given above decides which member of each protocol is used: a number for the
    // vertex at the A end, a string for the graph at the Z end.
    a.aEndpointProtocol.vertex = 6;
    a.aEndpointName = str("r1");
    a.zEndpointProtocol.graph = str("1.3.6.1.4.1.9");
    a.zEndpointName = str("campus");
    a.label = str("uplink");
    // 0xF7 marks seven attributes and six are filled in; the connection's index is again the zero
    // of a new row.
    sent.push_back(entry(simpleConnTableId, SIMPLE_CONN_VERTEX_NAME_BINDING, 0xF7));
    simpleConnectionEntryType& c = sent.back()->getRow().simpleConnectionEntry;
    c.localEndpointProtocol.vertex = 6;
    c.localEndpointName = str("r1");
    c.label = str("port 0");
    c.connectionNameBinding = VERTEX_NAME_BINDING;
    c.connectionPartnerProtocol.vertex = 6;
    c.connectionPartnerName = str("r2");
    for (auto& e : sent) EXPECT_EQ(0, TrapToMethod(*e));
    std::vector<std::string> fromEntries = modelRows();
    // The rows are compared in order, so both builds also have to be walked in the same sequence.
    EXPECT_EQ(fromEntries, fromTraps);
    std::string all;
    for (const std::string& r : fromTraps) all += r + "\n";
    // The graph, two vertices, the arc and the connection; the count also catches two builds that
    // are equal only because both lost an object.
    EXPECT_EQ(5u, fromTraps.size()) << all;
    _rootName.removeSubtree();
}

// Does the same for the rows that live inside an object: a vertex's SAP and a graph's member and
// attached arcs.
TEST_F(TranspTrapdTest, SapAndGraphArcTrapsBuildTheModelTheSameRowsSentAsEntriesBuild) {
    open();
    send(6, 0x70000000, {I(column(VERTEX, 2), 6), S(column(VERTEX, 3), "r1")});
    // The 2 in column 5 and the 1 in column 1 are the values that the entry below names
    // PROVIDED_7603 and VALID_7603.
    send(6, 0x70000004, {I(column(SAP, 2), 6), S(column(SAP, 3), "r1"), I(column(SAP, 4), 1), I(column(SAP, 5), 2),
                         I(column(SAP, 6), 9), S(column(SAP, 7), "a-1"), I(column(SAP, 1), 1)});
    send(6, 0x70000015, {O(column(GRAPH, 2), ".1.3.6.1.4.1.9"), S(column(GRAPH, 3), "campus")});
    // No trap here creates r2 or an arc directly; the second vertex and the arc counted at the end
    // come from the arcs this trap and the last one name. Both give the same two ends and index 0,
    // so they make one arc and not two.
    send(6, 0x70000018, {O(column(MAGRAPH, 2), ".1.3.6.1.4.1.9"), S(column(MAGRAPH, 3), "campus"),
                         I(column(MAGRAPH, 4), 1), I(column(MAGRAPH, 1), 1), I(column(MAGRAPH, 5), 6),
                         S(column(MAGRAPH, 6), "r1"), I(column(MAGRAPH, 7), 6), S(column(MAGRAPH, 8), "r2"),
                         I(column(MAGRAPH, 9), 0), S(column(MAGRAPH, 10), "drawn"),
                         O(column(MAGRAPH, 11), ".1.3.6.1.4.1.9.1")});
    // Type 2 is the INVALID_7603 of the entry below; the attached arc still counts as a row.
    send(6, 0x7000001B, {O(column(AAGRAPH, 2), ".1.3.6.1.4.1.9"), S(column(AAGRAPH, 3), "campus"),
                         I(column(AAGRAPH, 4), 2), I(column(AAGRAPH, 1), 2), I(column(AAGRAPH, 5), 6),
                         S(column(AAGRAPH, 6), "r1"), I(column(AAGRAPH, 7), 6), S(column(AAGRAPH, 8), "r2"),
                         I(column(AAGRAPH, 9), 0)});
    for (int i = 0; i < 5; i++) {
        gtmReturnCode rc = 0;
        auto e = next(&rc);
        ASSERT_NE(nullptr, e) << std::hex << rc;
        EXPECT_EQ(0, TrapToMethod(*e)) << "trap " << i;
    }
    std::vector<std::string> fromTraps = modelRows();
    _rootName.removeSubtree();

    auto entry = [](tableIds t, nameBinding7603Type b, attributeBitmap mask) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(t);
        e->setNotifId(gtmCreate);
        e->setNameBinding(b);
        e->setValidAttributes(mask);
        return e;
    };
    auto str = [](const char* t) { return new OctetString(t, static_cast<unsigned int>(strlen(t))); };
    std::vector<std::unique_ptr<Entry>> sent;
    sent.push_back(entry(vertexTableId, VERTEX_NAME_BINDING, 0x3));
    sent.back()->getRow().vertexEntry.vertexProtocol = 6;
    sent.back()->getRow().vertexEntry.vertexName = str("r1");
    // The entry itself has no name binding, as a SAP belongs to a vertex; the arc rows below carry
    // theirs in a field of the row.
    sent.push_back(entry(sapTableId, INVALID_NAME_BINDING, 0x7F));
    sapEntryType& p = sent.back()->getRow().sapEntry;
    p.sapVertexProtocol = 6;
    p.sapVertexName = str("r1");
    p.sapVertexIndexId = 1;
    p.sapServiceType = PROVIDED_7603;
    p.sapProtocol = 9;
    p.sapAddress = str("a-1");
    p.sapType = VALID_7603;
    sent.push_back(entry(graphTableId, GRAPH_NAME_BINDING, 0x3));
    sent.back()->getRow().graphEntry.graphProtocol = str("1.3.6.1.4.1.9");
    sent.back()->getRow().graphEntry.graphName = str("campus");
    // 0xFFF marks twelve attributes and eleven are filled in; the twelfth is the arc's index, left
    // at zero.
    sent.push_back(entry(maGraphTableId, INVALID_NAME_BINDING, 0xFFF));
    maGraphEntryType& m = sent.back()->getRow().maGraphEntry;
    m.maGraphProtocol = str("1.3.6.1.4.1.9");
    m.maGraphName = str("campus");
    m.maIndexId = 1;
    m.maType = VALID_7603;
    m.maNameBinding = ARC_VERTEX_VERTEX_NAME_BINDING;
    m.maAendpointProtocol.vertex = 6;
    m.maAendpointName = str("r1");
    m.maZendpointProtocol.vertex = 6;
    m.maZendpointName = str("r2");
    m.maLabel = str("drawn");
    m.maIcon = str("1.3.6.1.4.1.9.1");
    // 0x3FF marks ten attributes, the member arc's without label and icon; here too the arc's
    // index is the one left at zero.
    sent.push_back(entry(aaGraphTableId, INVALID_NAME_BINDING, 0x3FF));
    aaGraphEntryType& a = sent.back()->getRow().aaGraphEntry;
    a.aaGraphProtocol = str("1.3.6.1.4.1.9");
    a.aaGraphName = str("campus");
    a.aaIndexId = 2;
    a.aaType = INVALID_7603;
    a.aaNameBinding = ARC_VERTEX_VERTEX_NAME_BINDING;
    a.aaAendpointProtocol.vertex = 6;
    a.aaAendpointName = str("r1");
    a.aaZendpointProtocol.vertex = 6;
    a.aaZendpointName = str("r2");
    for (auto& e : sent) EXPECT_EQ(0, TrapToMethod(*e));
    std::vector<std::string> fromEntries = modelRows();
    EXPECT_EQ(fromEntries, fromTraps);
    std::string all;
    for (const std::string& r : fromTraps) all += r + "\n";
    // Two vertices, the graph, the arc, the SAP, the member and the
    // attached arc.
    EXPECT_EQ(7u, fromTraps.size()) << all;
    // Two models that both lost the label or the address would still be equal, so the texts are
    // looked for as well.
    EXPECT_NE(std::string::npos, all.find("drawn")) << all;
    EXPECT_NE(std::string::npos, all.find("a-1")) << all;
    // Leaves the global model empty for the test that runs next.
    _rootName.removeSubtree();
}

// Checks the filter's text alone and needs no daemon. 1879048192 is 0x70000000 and 1879048228 is
// 0x70000024, the first and last numbers of the range.
TEST(TranspTrapdAlone, TheSubscriptionNamesEveryTopologyTrapAndNothingElse) {
    std::string f = topoTrapFilter;
    EXPECT_EQ(0u, f.find("(PRESENT=SNMP_TRAP) && (SNMP_TRAP=6) && ((SNMP_SPECIFIC=1879048192) || "));
    const std::string last = " || (SNMP_SPECIFIC=1879048228))";
    // The closing term has to be found exactly its own length before the end, so nothing can
    // follow it.
    EXPECT_EQ(f.size() - last.size(), f.find(last));
    size_t terms = 0;
    for (size_t at = f.find("SNMP_SPECIFIC="); at != std::string::npos; at = f.find("SNMP_SPECIFIC=", at + 1)) terms++;
    // From 0x00 to 0x24 there are 36 + 1 = 37 numbers, one term for each.
    EXPECT_EQ(37u, terms);
}

TEST(TranspTrapdAlone, WithoutTrapdThereIsNoSessionAndEveryReceiveSaysSo) {
    // A socket file left by an earlier daemon is removed, so the connection is bound to fail.
    unlink(QZ_TRAPD_SOCKET);
    GtmError(0, "");
    TMSTranspTrapd t;
    EXPECT_EQ(0xE8000002u, static_cast<uint32_t>(GtmGetError()));
    EXPECT_EQ(-1, t.getSocketId());
    // A marker that is compared but never followed. Without a session the receive leaves it alone,
    // whereas an empty receive on a live session sets the pointer to null.
    Entry* untouched = reinterpret_cast<Entry*>(1);
    GtmError(0, "");
    EXPECT_EQ(0xE800000Du, static_cast<uint32_t>(t.recv7603Notif(untouched)));
    EXPECT_EQ(reinterpret_cast<Entry*>(1), untouched);
    Entry* index = reinterpret_cast<Entry*>(1);
    // Unlike the receive above, this one reports no error without a session and clears the
    // pointer.
    EXPECT_EQ(0, t.recvIndex(index));
    EXPECT_EQ(nullptr, index);
}

}  // namespace
