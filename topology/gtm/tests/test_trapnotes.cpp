// The notes of the trap methods as the trace receives them when tracing is
// on: read back from a trace port of the trace and log facility, set up as
// that facility's own tests do. Without tracing no note is written.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtmtrapmethod.h"
#include "nametreefixture.h"
#include "ntl_fixture.h"
#include "qztl.h"

using namespace gtmtest;

namespace {

OctetString* str(const char* t) { return new OctetString(t, static_cast<unsigned int>(strlen(t))); }

// Runs the trap methods with tracing on and reads their notes from a trace port. The flag, the
// error and the tree are all global, so TearDown puts each of them back.
class TrapNotes : public ::testing::Test {
protected:
    void SetUp() override {
        // A negative number means that there is no port to read from. As the assertion is fatal,
        // the test body is then skipped, while TearDown still runs.
        ASSERT_GE(ntltest::facilityWithPort(false, QZTL_QZEXTERNAL, 0xFFFFFFFFu), 0);
        // The gtm trace's own subsystem must want the records too.
        ASSERT_TRUE(ntltest::callerWantsEverything(50));
        // Switched on only when the port is ready to take records.
        GtmTraceFlag = 1;
        GtmError(0, "");
    }
    void TearDown() override {
        // Tracing goes off first, so that emptying the tree below is not traced.
        GtmTraceFlag = 0;
        GtmError(0, "");
        _rootName.removeSubtree();
    }
    // The note lines traced since the last call, "<place>:<text>".
    static std::vector<std::string> notes() {
        // Draining also removes the records, so each call covers only the time since the one
        // before. Tests use this to drop the notes of their preparations.
        std::vector<std::string> out;
        for (const std::string& rec : ntltest::drain(QZTL_QZEXTERNAL, false)) {
            std::string data = ntltest::dataOf(rec);
            char text[QZTL_RECORD_SIZE];
            // A record that cannot be turned into text is left out instead of failing the test.
            if (QZuTLFormat(data.data(), data.size(), nullptr, text, sizeof text) < 0) continue;
            std::string line = text;
            // Only lines with one of these phrases are notes of the methods; other trace lines are
            // passed over. The loop stops at the first match, so a line is listed once even if two
            // phrases fit.
            for (const char* tag : {"Create trap", "Delete trap", "New element", "State attributes",
                                    "Variable value attributes"}) {
                size_t at = line.find(tag);
                if (at == std::string::npos) continue;
                // Goes back from the phrase to the colon before it, then to the blank before that,
                // which cuts off what the trace puts in front. A line ending in "NewVertex: Create
                // trap was incompleted" is kept from "NewVertex" on. With no blank at all the line
                // is kept whole.
                size_t start = line.rfind(' ', line.rfind(':', at));
                out.push_back(line.substr(start == std::string::npos ? 0 : start + 1));
                break;
            }
        }
        return out;
    }
    static std::unique_ptr<Entry> trap(tableIds t, gtmNotification n, attributeBitmap mask, nameBinding7603Type b) {
        std::unique_ptr<Entry> e(new Entry());
        e->setTableId(t);
        e->setNotifId(n);
        e->setValidAttributes(mask);
        e->setNameBinding(b);
        return e;
    }
};

// Counts whole lines that are equal, so a note with anything added or missing does not count.
size_t count(const std::vector<std::string>& lines, const std::string& line) {
    size_t n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
}

TEST_F(TrapNotes, EachMethodNotesWhatItsTrapLacksOrCarriesTooMuch) {
    auto v = trap(vertexTableId, gtmCreate, 0x3, VERTEX_NAME_BINDING);
    v->getRow().vertexEntry.vertexProtocol = 6;
    v->getRow().vertexEntry.vertexName = str("r1");
    // Drops what was traced before the call, so that the exact counts below hold.
    notes();
    ASSERT_EQ(0, TrapToMethod(*v));
    std::vector<std::string> n = notes();
    // Eleven attributes missing, each noted once.
    EXPECT_EQ(11u, count(n, "NewVertex: Create trap was incompleted")) << ::testing::PrintToString(n);

    // 0x1FFC is bits 0x4 to 0x1000, eleven in all: the attributes the first create lacked. With
    // all of them claimed, what is left to note is that the vertex already exists.
    v = trap(vertexTableId, gtmCreate, 0x3 | 0x1FFC, VERTEX_NAME_BINDING);
    v->getRow().vertexEntry.vertexProtocol = 6;
    v->getRow().vertexEntry.vertexName = str("r1");
    ASSERT_EQ(0, TrapToMethod(*v));
    n = notes();
    EXPECT_EQ(1u, count(n, "NewVertex: Create trap received for an existent Object.")) << ::testing::PrintToString(n);

    v = trap(vertexTableId, gtmDelete, 0x3, VERTEX_NAME_BINDING);
    v->getRow().vertexEntry.vertexProtocol = 6;
    v->getRow().vertexEntry.vertexName = str("nobody");
    ASSERT_EQ(0, TrapToMethod(*v));
    n = notes();
    EXPECT_EQ(1u, count(n, "DeleteVertex: Delete trap received for an inexistent Object.")) << ::testing::PrintToString(n);

    // A connection's delete carrying only its partner binding beside the
    // index notes nothing extra; a graph's carrying only its root flag
    // neither.
    auto c = trap(simpleConnTableId, gtmDelete, 0x7 | 0x20, SIMPLE_CONN_VERTEX_NAME_BINDING);
    // r1 is the vertex made above, but it has no such connection, so this delete finds nothing and
    // its result is still 0.
    c->getRow().simpleConnectionEntry.localEndpointProtocol.vertex = 6;
    c->getRow().simpleConnectionEntry.localEndpointName = str("r1");
    ASSERT_EQ(0, TrapToMethod(*c));
    n = notes();
    EXPECT_EQ(0u, count(n, "DeleteSimpleConnection: Delete trap contains attributes in addition to indexes"));
    auto g = trap(graphTableId, gtmDelete, 0x3 | 0x400, GRAPH_NAME_BINDING);
    g->getRow().graphEntry.graphProtocol = str("1.3");
    g->getRow().graphEntry.graphName = str("g");
    ASSERT_EQ(0, TrapToMethod(*g));
    n = notes();
    EXPECT_EQ(0u, count(n, "DeleteGraph: Delete trap contains attributes in addition to indexes"));

    // An arc whose Z details index is below -1: an incomplete create.
    auto a = trap(arcTableId, gtmCreate, 0x1F | 0x180, ARC_VERTEX_VERTEX_NAME_BINDING);
    arcEntryType& r = a->getRow().arcEntry;
    r.aEndpointProtocol.vertex = 6;
    r.zEndpointProtocol.vertex = 6;
    r.aEndpointName = str("r1");
    r.zEndpointName = str("r2");
    // -1 is a proper value meaning no details and brings no note, while -2 counts as an attribute
    // not given. That is the tenth, beside the nine whose bits the mask lacks.
    r.aDetailsIndexId = -1;
    r.zDetailsIndexId = -2;
    ASSERT_EQ(0, TrapToMethod(*a));
    n = notes();
    // r1 has been in the tree since the first create, so only r2 has to be made as an end of the
    // arc.
    EXPECT_EQ(1u, count(n, "FindOrCreateArc: New element created by GTM")) << ::testing::PrintToString(n);
    // Type, label, the three strings, four states and the Z details.
    EXPECT_EQ(10u, count(n, "NewArc: Create trap was incompleted")) << ::testing::PrintToString(n);

    // An attribute change carrying states notes that they are ignored.
    v = trap(vertexTableId, gtmAVC, 0x3 | 0x200, VERTEX_NAME_BINDING);
    v->getRow().vertexEntry.vertexProtocol = 6;
    v->getRow().vertexEntry.vertexName = str("r1");
    ASSERT_EQ(0, TrapToMethod(*v));
    n = notes();
    EXPECT_EQ(1u, count(n, "VertexVariableValueChange: State attributes in Variable value change trap"))
        << ::testing::PrintToString(n);

    // Without tracing nothing is written.
    GtmTraceFlag = 0;
    v = trap(vertexTableId, gtmCreate, 0x3, VERTEX_NAME_BINDING);
    v->getRow().vertexEntry.vertexProtocol = 6;
    v->getRow().vertexEntry.vertexName = str("r9");
    ASSERT_EQ(0, TrapToMethod(*v));
    EXPECT_TRUE(notes().empty());
}

// The builders below fill a whole index each, and the cases differ in the mask. Each mask has to
// claim the strings its builder sets, since an unclaimed one would not be released.
TEST_F(TrapNotes, TheIndexTablesNoteWhatTheirTrapsLackOrCarryTooMuch) {
    using Make = std::function<std::unique_ptr<Entry>()>;
    auto sap = [](gtmNotification n, attributeBitmap mask, const char* vertex) {
        auto e = trap(sapTableId, n, mask, INVALID_NAME_BINDING);
        sapEntryType& r = e->getRow().sapEntry;
        r.sapVertexProtocol = 6;
        r.sapVertexName = str(vertex);
        r.sapVertexIndexId = 1;
        r.sapProtocol = 9;
        // An entry releases only the strings its mask gives.
        if (mask & 0x10) r.sapAddress = str("a-1");
        // Set whatever the mask says: it is a number, so nothing has to be released when its bit
        // 0x20 is missing.
        r.sapServiceType = USED_7603;
        return e;
    };
    // Sets both names without looking at the mask, so it is meant for masks that claim both, as
    // 0xF | 0x3C0 does.
    auto ulc = [](gtmNotification n, attributeBitmap mask) {
        auto e = trap(ulConnectionTableId, n, mask, SIMPLE_CONN_VERTEX_NAME_BINDING);
        ulConnectionEntryType& r = e->getRow().ulConnectionEntry;
        r.ulcEndpointProtocol.vertex = 6;
        r.ulcEndpointName = str("r1");
        r.uconnNameBinding = SIMPLE_CONN_VERTEX_NAME_BINDING;
        r.uconnEndpointProtocol.vertex = 6;
        r.uconnEndpointName = str("r2");
        return e;
    };
    auto ula = [](gtmNotification n, attributeBitmap mask, const char* a) {
        auto e = trap(ulArcTableId, n, mask, ARC_VERTEX_VERTEX_NAME_BINDING);
        ulArcEntryType& r = e->getRow().ulArcEntry;
        r.ulaAendpointProtocol.vertex = 6;
        r.ulaZendpointProtocol.vertex = 6;
        r.ulaAendpointName = str(a);
        r.ulaZendpointName = str("r2");
        r.uconnNameBinding = ARC_VERTEX_VERTEX_NAME_BINDING;
        r.uconnAendpointProtocol.vertex = 6;
        r.uconnZendpointProtocol.vertex = 6;
        // The names of the component's ends go in only with their bits. The delete with 0x3F has
        // neither, so the strings would be lost if they were set anyway.
        if (mask & 0x1800) {
            r.uconnAendpointName = str("r1");
            r.uconnZendpointName = str("r3");
        }
        return e;
    };
    // Fills both arc tables of a graph through maGraphEntry, which relies on the attached arc's
    // row having the same layout. The A end is a graph, with a string for its protocol, and the Z
    // end a vertex, with a number.
    auto graphArc = [](tableIds t, gtmNotification n, attributeBitmap mask, const char* z) {
        auto e = trap(t, n, mask, INVALID_NAME_BINDING);
        maGraphEntryType& r = e->getRow().maGraphEntry;
        r.maGraphProtocol = str("1.3");
        r.maGraphName = str("g");
        r.maNameBinding = ARC_GRAPH_VERTEX_NAME_BINDING;
        r.maAendpointProtocol.graph = str("1.3.7");
        r.maAendpointName = str("core");
        r.maZendpointProtocol.vertex = 6;
        r.maZendpointName = str(z);
        return e;
    };
    struct Case {
        const char* name;
        Make make;
        std::string note;
        // An exact count: a note that comes once too often fails the case as well.
        size_t times;
    } cases[] = {
        {"a SAP without its type", [&] { return sap(gtmCreate, 0x3F, "r1"); }, "NewSap: Create trap was incompleted", 1},
        {"a SAP of no vertex", [&] { return sap(gtmDelete, 0x7, "nobody"); },
         "DeleteSap: Delete trap received for an inexistent Object.", 1},
        {"a SAP delete with its service type", [&] { return sap(gtmDelete, 0x27, "r1"); },
         "DeleteSap: Delete trap contains attributes in addition to indexes", 1},
        {"an underlying connection without type, kind and chain", [&] { return ulc(gtmCreate, 0xF | 0x3C0); },
         "NewUnderlyingConnection: Create trap was incompleted", 3},
        {"a component without type, kind and chain", [&] { return ula(gtmCreate, 0x3F | 0x39C0, "r1"); },
         "NewUnderlyingArc: Create trap was incompleted", 3},
        {"a component of no father", [&] { return ula(gtmDelete, 0x3F, "nobody"); },
         "DeleteUnderlyingArc: Delete trap received for an inexistent Object.", 1},
        {"a member arc making both its ends", [&] { return graphArc(maGraphTableId, gtmCreate, 0x3FF, "r5"); },
         "FindOrCreateMemberArc: New element created by GTM", 2},
        {"a member arc delete of no arc", [&] { return graphArc(maGraphTableId, gtmDelete, 0x3F3, "r9"); },
         "DeleteMemberArc: Delete trap received for an inexistent Object.", 1},
        {"an attached arc delete with its ends", [&] { return graphArc(aaGraphTableId, gtmDelete, 0x3F7, "r5"); },
         "DeleteAttachedArc: Delete trap contains attributes in addition to indexes", 1},
    };
    // The tree is not emptied between the cases, so their order matters: each one sees the objects
    // the earlier ones made.
    for (const Case& c : cases) {
        auto e = c.make();
        notes();
        GtmError(0, "");
        // The result is left aside, because only the notes are judged here.
        TrapToMethod(*e);
        std::vector<std::string> n = notes();
        EXPECT_EQ(c.times, count(n, c.note)) << c.name << " " << ::testing::PrintToString(n);
    }
}

}  // namespace
