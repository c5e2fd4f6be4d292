// Sessions against Debian's snmpd on a loopback port: what our library reads
// must be what the agent's own tools read, binding for binding.
#include <arpa/inet.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "qzsnmp_api.h"
#include "snmpd_fixture.h"

namespace {

using qzsnmptest::SnmpdTest;
using qzsnmptest::TestAgent;

// Each arc gets a dot in front, so {1, 3, 6} becomes ".1.3.6", the form the tools print under -On;
// a length of 0 gives an empty string.
std::string oidText(const ObjectID* oid, uint32_t len) {
    std::string s;
    for (uint32_t i = 0; i < len; ++i) s += "." + std::to_string(oid[i]);
    return s;
}

// The reverse of oidText. ".1.3" splits into "", "1" and "3"; skipping empty parts keeps the
// leading dot from becoming an arc. A part that does not start with a number makes std::stoul
// throw.
std::vector<ObjectID> parseOid(const std::string& text) {
    std::vector<ObjectID> out;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, '.'))
        if (!part.empty()) out.push_back(static_cast<ObjectID>(std::stoul(part)));
    return out;
}

// A binding in the tools' notation under -On -Oe -Ot -Ox: numeric names,
// numeric enumerations and time ticks, every string in hex.
std::string render(const QZsnmpVarBind* v) {
    std::ostringstream o;
    o << oidText(v->oid, v->oid_length) << " = ";
    switch (v->type) {
    case QZASN_INTEGER: o << "INTEGER: " << *v->val.integer; break;
    // The cast shows the 32 bits as unsigned: 4000000000 read as a signed 32-bit integer would
    // print as -294967296.
    case QZASN_COUNTER: o << "Counter32: " << static_cast<uint32_t>(*v->val.integer); break;
    case QZASN_GAUGE: o << "Gauge32: " << static_cast<uint32_t>(*v->val.integer); break;
    case QZASN_TIMETICKS: o << static_cast<uint32_t>(*v->val.integer); break;  // -Ot: the bare count
    // For an OID value val_len counts arcs, not bytes.
    case QZASN_OBJECT_ID: o << "OID: " << oidText(v->val.objid, v->val_len); break;
    case QZASN_IPADDRESS: {
        // Without int() the stream would write each octet as a character instead of a number.
        const uint8_t* b = v->val.string;
        o << "IpAddress: " << int(b[0]) << "." << int(b[1]) << "." << int(b[2]) << "." << int(b[3]);
        break;
    }
    case QZASN_OCTET_STR:
        // An empty string has no Hex-STRING prefix in the tool's output, only the two quotes;
        // nameAndType tells this kind by the leading quote.
        if (v->val_len == 0) {
            o << "\"\"";
        } else {
            o << "Hex-STRING: ";
            // Two hex digits, a space and the terminating null fill the four bytes exactly.
            char buf[4];
            for (uint32_t i = 0; i < v->val_len; ++i) {
                snprintf(buf, sizeof buf, "%02X ", v->val.string[i]);
                o << buf;
            }
        }
        break;
    case QZASN_OPAQUE: o << "Opaque: " << v->val_len << " bytes"; break;  // the tool decodes what it holds
    default: o << "type " << int(v->type) << ": ?";
    }
    // The hex loop leaves a space after its last byte. It is trimmed here, as toolLines trims the
    // tool's lines, so that both texts can be compared whole.
    std::string s = o.str();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The tool's lines, joined continuation lines included (long hex strings wrap).
std::vector<std::string> toolLines(const std::string& out) {
    std::vector<std::string> lines;
    std::stringstream ss(out);
    std::string line;
    while (std::getline(ss, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (line.empty()) continue;
        // Under -On a binding starts with a dot, so any other line continues the one before: "...
        // 41 42" followed by "43 44" becomes "... 41 42 43 44". The first line is kept whatever it
        // starts with, which means back() below has an element to extend.
        if (line[0] == '.' || lines.empty()) {
            lines.push_back(line);
        } else {
            lines.back() += " " + line;
        }
    }
    return lines;
}

// These options and render describe the same notation: a change to one needs the matching change
// in the other.
const std::vector<std::string> kToolFormat = {"-v1", "-On", "-Oe", "-Ot", "-Ox"};

class SessionSnmpdTest : public SnmpdTest {
protected:
    void SetUp() override {
        // open() asks agent_ for its port, so the base fixture is set up before the session is
        // opened.
        SnmpdTest::SetUp();
        session_ = open(TestAgent::kReadCommunity);
        ASSERT_NE(nullptr, session_) << "QZsnmpOpen failed with " << QZsnmpErrno;
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, and then session_ may still be
        // null.
        if (session_) {
            EXPECT_EQ(0, QZsnmpClose(session_));
        }
        SnmpdTest::TearDown();
    }
    // The caller owns the session: session_ is closed in TearDown, one opened inside a test is
    // closed by that test.
    QZsnmpSession* open(const char* community) {
        return QZsnmpOpen(community, "127.0.0.1", 3, 10, -1, agent_.port(), nullptr, nullptr);
    }
    // Runs one of the agent's tools with the shared format, the read community and the peer,
    // followed by the caller's object names. A nonzero exit is recorded as a failure but does not
    // stop the test, so callers check the number of lines before they index them.
    std::vector<std::string> tool(const std::string& name, std::vector<std::string> args) {
        std::vector<std::string> argv = kToolFormat;
        argv.insert(argv.end(), {"-c", TestAgent::kReadCommunity, agent_.peer()});
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = agent_.tool(name, argv);
        EXPECT_EQ(0, r.exitCode()) << r.err;
        return toolLines(r.out);
    }
    // Asks for the OIDs in the order given, each with a null value, and blocks until the send
    // returns. The result can be null, so callers check it before they read it.
    QZsnmpPdu* request(QZsnmpSession* s, int command, const std::vector<std::vector<ObjectID>>& oids) {
        QZsnmpPdu* pdu = QZsnmpCreatePdu(command);
        for (const auto& o : oids) QZsnmpAddNullVarBind(pdu, o.data(), static_cast<int>(o.size()));
        return QZsnmpBlockingSend(s, pdu);
    }

    QZsnmpSession* session_ = nullptr;
};

TEST_F(SessionSnmpdTest, GetAndGetNextAnswerAsTheAgentsToolsDo) {
    // The command and the tool in a row must ask the same question, or the two answers cannot
    // agree.
    struct Case {
        int command;
        const char* tool;
        const char* oid;
    } cases[] = {
        {QZSNMP_GET_REQ, "snmpget", ".1.3.6.1.2.1.1.1.0"},        // sysDescr.0
        {QZSNMP_GET_REQ, "snmpget", ".1.3.6.1.2.1.1.2.0"},        // sysObjectID.0: an OID value
        {QZSNMP_GETNEXT_REQ, "snmpgetnext", ".1.3.6.1.2.1.1.1.0"},
        {QZSNMP_GETNEXT_REQ, "snmpgetnext", ".1.3.6.1.2.1.2.2.1.2"},  // first ifDescr
        {QZSNMP_GETNEXT_REQ, "snmpgetnext", ".1.3.6.1.2.1.1"},
        {QZSNMP_GETNEXT_REQ, "snmpgetnext", ".1"},  // one arc
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oid);
        QZsnmpPdu* rsp = request(session_, c.command, {parseOid(c.oid)});
        ASSERT_NE(nullptr, rsp) << QZsnmpErrno;
        // A GetNext is answered with the same response command as a Get, so one check serves both
        // kinds of case.
        EXPECT_EQ(QZSNMP_GET_RSP, rsp->command);
        EXPECT_EQ(0, rsp->error_status);
        ASSERT_NE(nullptr, rsp->variables);
        std::vector<std::string> expected = tool(c.tool, {c.oid});
        ASSERT_EQ(1u, expected.size());
        EXPECT_EQ(expected[0], render(rsp->variables));
        QZsnmpFreePdu(rsp);
    }
}

// The caller sets columns before the walk, because the callback is handed a bare pointer to the
// row's bindings without their number.
struct WalkCollector {
    int columns = 0;
    std::vector<std::string> lines;
    int rows = 0;
};

// Runs once for each row. The rows counted so far double as the expected row number, so numbering
// has to start at 0 without gaps. Rendering at once leaves only text behind, with no pointer into
// the walk's bindings.
int collect(QZsnmpVarBind* columns, int rowNumber, void* arg) {
    auto* w = static_cast<WalkCollector*>(arg);
    EXPECT_EQ(w->rows, rowNumber);
    for (int i = 0; i < w->columns; ++i) w->lines.push_back(render(&columns[i]));
    ++w->rows;
    return 0;
}

// Counters of the loopback interface move with the tests' own traffic: for
// them the name and type must match and the value may only have grown.
void expectSameBinding(const std::string& tool, const std::string& ours) {
    if (tool.find("Counter32: ") != std::string::npos) {
        // The tool's line chooses this branch, and the assertion below then demands the same type
        // of ours. The tool must have read first, since its value is the lower bound for ours.
        size_t tp = tool.find("Counter32: "), op = ours.find("Counter32: ");
        ASSERT_NE(std::string::npos, op) << ours;
        EXPECT_EQ(tool.substr(0, tp), ours.substr(0, op));
        // 11 is the length of "Counter32: ", so both substrings start at the digits.
        EXPECT_GE(std::stoul(ours.substr(op + 11)), std::stoul(tool.substr(tp + 11))) << tool << " / " << ours;
    } else {
        EXPECT_EQ(tool, ours);
    }
}

TEST_F(SessionSnmpdTest, InterfaceTableWalkEqualsSnmpwalk) {
    // The tool walks first for two reasons: its output tells which columns to ask for, and its
    // counters must be the older reading for expectSameBinding.
    std::vector<std::string> expected = tool("snmpwalk", {".1.3.6.1.2.1.2.2"});
    ASSERT_FALSE(expected.empty());
    // The columns the agent has, as the tool found them.
    std::vector<ObjectID> columns;
    for (const std::string& l : expected) {
        std::vector<ObjectID> o = parseOid(l.substr(0, l.find(' ')));
        // The entry takes nine arcs, so o[9] is the column and at least one index arc must follow:
        // in .1.3.6.1.2.1.2.2.1.2.1 the column is 2 and the row 1.
        ASSERT_GT(o.size(), 10u);
        // The tool prints a column's rows one after another, so comparing with the last column
        // kept is enough to list each one once.
        if (columns.empty() || columns.back() != o[9]) columns.push_back(o[9]);
    }
    static const ObjectID ifEntry[] = {1, 3, 6, 1, 2, 1, 2, 2, 1};
    WalkCollector w;
    w.columns = static_cast<int>(columns.size());
    int rows = QZsnmpGetTable(session_, ifEntry, 9, columns.data(), w.columns, collect, &w);
    ASSERT_GT(rows, 0) << QZsnmpErrno;
    EXPECT_EQ(w.rows, rows);
    // With equal counts, finding each of the tool's names below also shows that our walk has no
    // extra or repeated binding.
    ASSERT_EQ(expected.size(), w.lines.size());
    // We walk row by row, the tool column by column: compare in OID order.
    std::map<std::vector<ObjectID>, std::string> mine;
    for (const std::string& l : w.lines) mine[parseOid(l.substr(0, l.find(' ')))] = l;
    for (const std::string& l : expected) {
        auto it = mine.find(parseOid(l.substr(0, l.find(' '))));
        ASSERT_NE(mine.end(), it) << "missing " << l;
        expectSameBinding(l, it->second);
    }
}

// A binding's name and the kind of its value, as the tools print them: what
// stays the same from one walk to the next (time ticks and counters move).
std::string nameAndType(const std::string& line) {
    const size_t eq = line.find(" = ");
    // A line without a value is returned whole, so it still takes part in the comparison.
    if (eq == std::string::npos) return line;
    const std::string value = line.substr(eq + 3);
    const size_t colon = value.find(": ");
    // ".1.3.6.1.2.1.2.2.1.10.1 = Counter32: 17" comes out as ".1.3.6.1.2.1.2.2.1.10.1 Counter32",
    // while a value that is the bare number 12345 becomes "time ticks".
    const std::string type = colon != std::string::npos ? value.substr(0, colon)
                             : value.rfind('"', 0) == 0 ? "empty string"
                                                        : "time ticks";  // -Ot prints them bare
    return line.substr(0, eq) + " " + type;
}

// Keeps only the first binding of a row, which is all of it when the walk asks for a single
// column.
int collectAll(QZsnmpVarBind* columns, int, void* arg) {
    static_cast<std::vector<std::string>*>(arg)->push_back(render(&columns[0]));
    return 0;
}

// The names and kinds of the walk's bindings, less the rows the machine moves
// by itself.
std::vector<std::string> steadyRows(const std::vector<std::string>& walk) {
    // The order of the walk is kept, because the caller compares the two lists position by
    // position.
    std::vector<std::string> out;
    for (const std::string& l : walk)
        if (!TestAgent::rowMovesByItself(l.substr(0, l.find(' ')))) out.push_back(nameAndType(l));
    return out;
}

TEST_F(SessionSnmpdTest, WalkFromOneArcEqualsSnmpwalk) {
    // A fault of ours shows in every pair of walks; a busy machine that moves
    // a row nobody foresaw between two walks does not in three.
    std::string difference;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<std::string> expected = steadyRows(tool("snmpwalk", {".1"}));
        // Keeps two nearly empty walks from passing as equal.
        ASSERT_GT(expected.size(), 100u);
        // The walk of column 1 below an empty base: every name under .1.
        static const ObjectID noBase[1] = {0};
        static const ObjectID one[] = {1};
        std::vector<std::string> all;
        // The length 0 makes the base empty; noBase has an element only because standard C++ has
        // no arrays of size zero.
        int rows = QZsnmpGetTable(session_, noBase, 0, one, 1, collectAll, &all);
        ASSERT_GT(rows, 0) << QZsnmpErrno;
        EXPECT_EQ(static_cast<size_t>(rows), all.size());
        std::vector<std::string> got = steadyRows(all);
        // The first difference, rather than two lists of thousands.
        size_t i = 0;
        while (i < expected.size() && i < got.size() && expected[i] == got[i]) ++i;
        // Without this the text from an earlier attempt would outlive a later one that agrees.
        difference.clear();
        // The index stops at the first mismatch or at the end of the shorter list. If 500 bindings
        // are expected and ours agree but end after 498, it is 498 and the message says that ours
        // ended.
        if (i < expected.size() || i < got.size())
            difference = "binding " + std::to_string(i) + ": snmpwalk " +
                         (i < expected.size() ? expected[i] : "(ended)") + ", ours " +
                         (i < got.size() ? got[i] : "(ended)");
        if (difference.empty()) break;
    }
    EXPECT_EQ("", difference) << "in each of three pairs of walks; the last";
}

TEST_F(SessionSnmpdTest, SetOfAWritableObjectIsReadBack) {
    // session_ was opened with the read community, so the set goes through a session of its own.
    QZsnmpSession* rw = open(TestAgent::kWriteCommunity);
    ASSERT_NE(nullptr, rw);
    static const ObjectID sysContact[] = {1, 3, 6, 1, 2, 1, 1, 4, 0};
    const std::string value = "qz-operator@127.0.0.1";
    QZsnmpPdu* set = QZsnmpCreatePdu(QZSNMP_SET_REQ);
    QZsnmpVal v;
    // The union's pointer is not const, hence the cast. It points into value, which must stay
    // unchanged until the last render below.
    v.string = reinterpret_cast<uint8_t*>(const_cast<char*>(value.data()));
    ASSERT_NE(nullptr, QZsnmpAddTypedVarBind(set, sysContact, 9, QZASN_OCTET_STR, &v, int(value.size())));
    QZsnmpPdu* rsp = QZsnmpBlockingSend(rw, set);
    ASSERT_NE(nullptr, rsp) << QZsnmpErrno;
    EXPECT_EQ(0, rsp->error_status) << agent_.log();
    QZsnmpFreePdu(rsp);
    EXPECT_EQ(0, QZsnmpClose(rw));

    // The agent's tool reads the value back, so an encoding error of ours cannot be hidden by the
    // same error in our decoder.
    std::vector<std::string> got = tool("snmpget", {".1.3.6.1.2.1.1.4.0"});
    ASSERT_EQ(1u, got.size());
    // Built by hand only so that render can write the expected line. Its pointers lead to static
    // and local memory, so it must not be handed to the library to free.
    QZsnmpVarBind expect{};
    expect.oid = const_cast<ObjectID*>(sysContact);
    expect.oid_length = 9;
    expect.type = QZASN_OCTET_STR;
    expect.val.string = v.string;
    expect.val_len = static_cast<uint32_t>(value.size());
    EXPECT_EQ(render(&expect), got[0]);
}

TEST_F(SessionSnmpdTest, NoSuchNameNamesTheBindingAndTheRepairedRequestSucceeds) {
    QZsnmpPdu* rsp = request(session_, QZSNMP_GET_REQ,
                             {{1, 3, 6, 1, 2, 1, 1, 1, 0}, {1, 3, 6, 1, 2, 1, 1, 5, 0}, {1, 3, 6, 1, 2, 1, 1, 99, 0},
                              {1, 3, 6, 1, 2, 1, 1, 3, 0}});
    ASSERT_NE(nullptr, rsp) << QZsnmpErrno;
    EXPECT_EQ(QZSNMP_NOSUCHNAME, rsp->error_status);
    // The index counts from 1, so 3 is the third name asked for, the one with arc 99.
    EXPECT_EQ(3, rsp->error_index);
    QZsnmpPdu* fixed = QZsnmpFixPdu(rsp, QZSNMP_GET_REQ);
    ASSERT_NE(nullptr, fixed) << QZsnmpErrno;
    std::vector<std::string> left;
    for (QZsnmpVarBind* b = fixed->variables; b; b = b->next_variable) left.push_back(oidText(b->oid, b->oid_length));
    // Only the refused name is gone, and the other three keep their order.
    EXPECT_EQ((std::vector<std::string>{".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.1.5.0", ".1.3.6.1.2.1.1.3.0"}), left);
    QZsnmpPdu* again = QZsnmpBlockingSend(session_, fixed);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(0, again->error_status);
    QZsnmpFreePdu(again);
}

TEST_F(SessionSnmpdTest, SingleRowReadByKey) {
    static const ObjectID ifEntry[] = {1, 3, 6, 1, 2, 1, 2, 2, 1};
    static const ObjectID cols[] = {1, 2};  // ifIndex, ifDescr
    static const ObjectID key[] = {1};
    std::vector<std::string> got;
    // Without captures the lambda converts to a plain function pointer; the result vector travels
    // through arg instead.
    auto routine = [](QZsnmpVarBind* c, void* arg) {
        auto* out = static_cast<std::vector<std::string>*>(arg);
        out->push_back(render(&c[0]));
        out->push_back(render(&c[1]));
        return 0;
    };
    // Entry, column and key join into one name: column 2 with key 1 is .1.3.6.1.2.1.2.2.1.2.1.
    // Success is 0 here, not a number of rows as with QZsnmpGetTable.
    ASSERT_EQ(0, QZsnmpGetTableEntry(session_, ifEntry, 9, cols, 2, key, 1, routine, &got));
    std::vector<std::string> expected = tool("snmpget", {".1.3.6.1.2.1.2.2.1.1.1", ".1.3.6.1.2.1.2.2.1.2.1"});
    EXPECT_EQ(expected, got);
}

}  // namespace
