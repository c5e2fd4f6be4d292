// zrotd's traps: what the sender builds for each notification and what the
// reader takes back, then the daemon for real between a running dadi and
// Debian's snmptrapd on UDP port 162.
#include "gtmtestentries.h"
#include "qzsnmp_api.h"
#include "qztest.h"
#include "qzwevent.h"
#include "qzwtrapconf.h"
#include "trapsender.h"
#include "zrotsession.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One binding as "suffix-after-P type value", P = 1.3.6.1.4.1.2.5.3.
std::vector<std::string> bindingsOf(const QZsnmpPdu* pdu) {
    // P has nine numbers, so index 9 is where the suffix starts: 1.3.6.1.4.1.2.5.3.1.1.1.50 comes
    // out as 1.1.1.50. The length check is an EXPECT because the ASSERT macros cannot be used in a
    // function that returns a value.
    std::vector<std::string> out;
    for (const QZsnmpVarBind* v = pdu->variables; v; v = v->next_variable) {
        std::string name;
        EXPECT_EQ(13u, v->oid_length);
        for (uint32_t i = 9; i < v->oid_length; ++i) name += (i > 9 ? "." : "") + std::to_string(v->oid[i]);
        // Text is taken by its stated length, so the PDU's strings need no closing zero byte.
        if (v->type == QZASN_INTEGER) out.push_back(name + " i " + std::to_string(*v->val.integer));
        else out.push_back(name + " s " + std::string(reinterpret_cast<const char*>(v->val.string), v->val_len));
    }
    return out;
}

Entry vertexWith(const char* name, long protocol, gtmNotification n, const char* details) {
    Entry e = gtmtest::vertex(name, n, protocol);
    if (details) {
        e.getRow().vertexEntry.managementExtension = new OctetString(details);
        e.setValidAttributes(e.getValidAttributes() | 0x40);
    }
    return e;
}

// Builds an arc whose name binding decides the kind of both ends. 5 is graph to vertex, 6 is
// vertex to graph and 7 is vertex to vertex; another value would make both ends graphs.
Entry arcWith(long binding, gtmNotification n) {
    Entry e;
    e.setTableId(arcTableId);
    e.setNameBinding(static_cast<nameBinding7603Type>(binding));
    e.setNotifId(n);
    e.setValidAttributes(0x3f);
    arcEntryType& a = e.getRow().arcEntry;
    bool aVertex = binding == 6 || binding == 7, zVertex = binding == 5 || binding == 7;
    // Just the member that fits the binding is set: a number for a vertex end, an allocated string
    // for a graph end. Reading the other member would not give the protocol.
    if (aVertex) a.aEndpointProtocol.vertex = 6;
    else a.aEndpointProtocol.graph = new OctetString("1.3.6.1.4.1.99.1");
    a.aEndpointName = new OctetString("a-end");
    if (zVertex) a.zEndpointProtocol.vertex = 9;
    else a.zEndpointProtocol.graph = new OctetString("1.3.6.1.4.1.99.2");
    a.zEndpointName = new OctetString("z-end");
    a.arcIndexId = 3;
    return e;
}

// Runs one sender over a table of entries and compares the whole trap header and the full binding
// list, order included.
TEST(ZrotdTraps, EachNotificationBuildsItsTrap) {
    struct Case {
        const char* what;
        Entry entry;
        int32_t specific;
        std::vector<std::string> bindings;
    };
    std::vector<Case> cases;
    cases.push_back({"vertex created, no details", vertexWith("alpha", 6, gtmCreate, nullptr), 0x70000030,
                     {"1.1.1.50 i 1", "1.1.1.2 i 6", "1.1.1.3 s alpha", "3.0.0.0 i 0", "3.0.0.0 i 0", "3.0.0.0 i 0"}});
    // The details come after the fillers as a seventh binding, so the first six keep their places
    // whether or not there are details.
    cases.push_back({"vertex deleted with details", vertexWith("alpha", 6, gtmDelete, "rack 4"), 0x70000031,
                     {"1.1.1.50 i 1", "1.1.1.2 i 6", "1.1.1.3 s alpha", "3.0.0.0 i 0", "3.0.0.0 i 0", "3.0.0.0 i 0",
                      "1.1.1.7 s rack 4"}});
    cases.push_back({"vertex state", vertexWith("b", 9, gtmStatus, nullptr), 0x70000032,
                     {"1.1.1.50 i 1", "1.1.1.2 i 9", "1.1.1.3 s b", "3.0.0.0 i 0", "3.0.0.0 i 0", "3.0.0.0 i 0"}});
    // buildTrap does not refuse an attribute change: it returns 1 and the specific code is 0. That
    // no such trap goes out in practice is a matter of zrotd's subscription, which the daemon test
    // covers.
    cases.push_back({"an attribute change gets code 0", vertexWith("b", 9, gtmAVC, nullptr), 0,
                     {"1.1.1.50 i 1", "1.1.1.2 i 9", "1.1.1.3 s b", "3.0.0.0 i 0", "3.0.0.0 i 0", "3.0.0.0 i 0"}});
    cases.push_back({"graph with an empty protocol", gtmtest::graph("net", gtmCreate, ""), 0x70000033,
                     {"4.1.1.50 i 0", "4.1.1.3 s net", "3.0.0.0 i 0", "3.0.0.0 i 0", "3.0.0.0 i 0"}});
    cases.push_back({"graph deleted", gtmtest::graph("net", gtmDelete), 0x70000034,
                     {"4.1.1.50 i 0", "4.1.1.2 s 1.3.6.1.4.1.99.13.1", "4.1.1.3 s net", "3.0.0.0 i 0", "3.0.0.0 i 0",
                      "3.0.0.0 i 0"}});
    // An arc fills all six places itself and gets no fillers. The type of an endpoint protocol
    // follows the kind of the end: with binding 5, A is a graph and goes as text, Z is a vertex
    // and goes as the integer 9.
    cases.push_back({"arc graph to vertex: A as text, Z as a number", arcWith(5, gtmCreate), 0x70000035,
                     {"3.1.1.50 i 5", "3.1.1.4 s 1.3.6.1.4.1.99.1", "3.1.1.5 s a-end", "3.1.1.7 i 9", "3.1.1.8 s z-end",
                      "3.1.1.9 i 3"}});
    cases.push_back({"arc vertex to graph", arcWith(6, gtmDelete), 0x70000036,
                     {"3.1.1.50 i 6", "3.1.1.4 i 6", "3.1.1.5 s a-end", "3.1.1.7 s 1.3.6.1.4.1.99.2",
                      "3.1.1.8 s z-end", "3.1.1.9 i 3"}});
    cases.push_back({"arc vertex to vertex state", arcWith(7, gtmStatus), 0x70000037,
                     {"3.1.1.50 i 7", "3.1.1.4 i 6", "3.1.1.5 s a-end", "3.1.1.7 i 9", "3.1.1.8 s z-end",
                      "3.1.1.9 i 3"}});
    // The sender is shared by all cases on purpose of coverage: the seven bindings of the second
    // case must not leak into the six of the third.
    TrapSender sender;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sender is given a pointer, so the loop takes the case by reference and the entry
        // lives on in the vector while the PDU is examined.
        sender.setEntry(&c.entry);
        // Fatal, because after a refused entry pdu() is null and the checks below would read
        // through it.
        ASSERT_EQ(1, sender.buildTrap());
        const QZsnmpPdu* pdu = sender.pdu();
        EXPECT_EQ(QZSNMP_TRAP, pdu->command);
        // Six characters are compared by count, so the community needs no closing zero byte.
        EXPECT_EQ(std::string("public"), std::string(reinterpret_cast<const char*>(pdu->community), 6));
        // The length has to be right before nine numbers are read from the array below.
        ASSERT_EQ(9u, pdu->enterprise_length);
        EXPECT_EQ(std::vector<ObjectID>({1, 3, 6, 1, 4, 1, 2, 6, 3}),
                  std::vector<ObjectID>(pdu->enterprise, pdu->enterprise + 9));
        // Generic type 6 is enterpriseSpecific in SNMPv1; with it the specific code tells the
        // traps apart.
        EXPECT_EQ(6, pdu->generic_type);
        EXPECT_EQ(c.specific, pdu->specific_type);
        EXPECT_EQ(c.bindings, bindingsOf(pdu));
    }
}

// An entry that has no trap makes buildTrap return 0 and leaves no PDU, and the same sender must
// still work for the entry that follows.
TEST(ZrotdTraps, OtherTablesAndBindingsGiveNoTrap) {
    Entry simple;
    simple.setTableId(simpleConnTableId);
    simple.setNameBinding(_SIMPLE_CONN_VERTEX_NAME_BINDING);
    simple.setNotifId(gtmCreate);
    Entry sap;
    sap.setTableId(sapTableId);
    sap.setNameBinding(_SAP_NAME_BINDING);
    sap.setNotifId(gtmCreate);
    // Starts as an arc that would build a trap and then changes the name binding alone, so the
    // binding is the sole reason for the refusal.
    Entry oddArc = arcWith(7, gtmCreate);
    oddArc.setNameBinding(_ARC_VERTEX_DONT_CARE_NAME_BINDING);
    TrapSender sender;
    for (Entry* e : {&simple, &sap, &oddArc}) {
        sender.setEntry(e);
        EXPECT_EQ(0, sender.buildTrap());
        EXPECT_EQ(nullptr, sender.pdu());
    }
    // Ready again with the next entry.
    Entry v = vertexWith("next", 6, gtmCreate, nullptr);
    sender.setEntry(&v);
    EXPECT_EQ(1, sender.buildTrap());
}

// The trap's bindings as the event records carry them.
std::vector<SnmpVarBindEMS> asEvent(const QZsnmpPdu* pdu) {
    // Turns the PDU's linked list into the flat array that TrapReader takes, copying the values
    // into the records' own storage.
    std::vector<SnmpVarBindEMS> out;
    for (const QZsnmpVarBind* v = pdu->variables; v; v = v->next_variable) {
        // The record starts zeroed, so a text shorter than its array is followed by a zero byte
        // although memcpy brings none.
        SnmpVarBindEMS b{};
        b.oid_length = static_cast<int>(v->oid_length);
        memcpy(b.oid, v->oid, v->oid_length * sizeof(ObjectID));
        b.type = v->type;
        if (v->type == QZASN_INTEGER) {
            b.val.integer = *v->val.integer;
            // An integer counts as length 1, one value and not its size in bytes; a text counts
            // its characters.
            b.val_len = 1;
        } else {
            memcpy(b.val.string, v->val.string, v->val_len);
            b.val_len = static_cast<int>(v->val_len);
        }
        out.push_back(b);
    }
    return out;
}

// Sends entries through TrapSender and back through TrapReader, so a change to the binding layout
// on one side without the other shows up here.
TEST(ZrotdTraps, TheReaderTakesATrapBackIntoItsText) {
    TrapSender sender;
    struct Case {
        const char* what;
        Entry entry;
        std::string text;
    };
    std::vector<Case> cases;
    // This trap has seven bindings and the two cases after it have six, which are the two counts
    // the test shows the reader accepting. The fillers leave no line in the text.
    cases.push_back({"vertex", vertexWith("alpha", 6, gtmCreate, "rack 4"),
                     "\nVertex Protocol.....: 6\nVertex Name.........: alpha\nDetails Information.: rack 4\n"});
    cases.push_back({"graph", gtmtest::graph("net", gtmCreate),
                     "\nGraph Protocol......: 1.3.6.1.4.1.99.13.1\nGraph Name..........: net\n"});
    // The reader has to name the kind of each end again: binding 5 gives "(Graph)" for A and
    // "(Vertex)" for Z.
    cases.push_back({"arc", arcWith(5, gtmCreate),
                     "\nEndpoint A Protocol.: 1.3.6.1.4.1.99.1 (Graph)\nEndpoint A Name.....: a-end\n"
                     "Endpoint Z Protocol.: 9 (Vertex)\nEndpoint Z Name.....: z-end\nArc Index Id........: 3\n"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        sender.setEntry(&c.entry);
        ASSERT_EQ(1, sender.buildTrap());
        std::vector<SnmpVarBindEMS> b = asEvent(sender.pdu());
        TrapReader reader(b.data(), static_cast<int>(b.size()));
        ASSERT_TRUE(reader.valid());
        char text[512];
        reader.format(text, sizeof text);
        EXPECT_EQ(c.text, text);
    }

    // A buffer too short for the second line gets the first alone.
    Entry v = vertexWith("alpha", 6, gtmCreate, nullptr);
    sender.setEntry(&v);
    ASSERT_EQ(1, sender.buildTrap());
    std::vector<SnmpVarBindEMS> b = asEvent(sender.pdu());
    TrapReader reader(b.data(), static_cast<int>(b.size()));
    const std::string first = "\nVertex Protocol.....: 6\n";
    // The first line is 25 characters, so the buffer has 30 bytes. After that line and the closing
    // zero byte four remain, too few for the 28 characters of the name line, which must be left
    // out whole and not cut.
    std::vector<char> small(first.size() + 5);
    reader.format(small.data(), small.size());
    EXPECT_EQ(first, small.data());

    // Five or eight bindings, or a first that is no INTEGER: nothing read.
    std::vector<SnmpVarBindEMS> eight = b;
    eight.push_back(b[1]);
    eight.push_back(b[1]);
    std::vector<SnmpVarBindEMS> text = b;
    // Only the type is changed; the value stays as it was, so the refusal must come from the type
    // check.
    text[0].type = QZASN_OCTET_STR;
    for (auto* list : {&eight, &text}) {
        TrapReader bad(list->data(), list == &eight ? 8 : 6);
        EXPECT_FALSE(bad.valid());
        // The starting text proves that format() on a refused trap writes an empty string and does
        // not simply leave the buffer alone.
        char out[64] = "untouched";
        bad.format(out, sizeof out);
        EXPECT_STREQ("", out);
    }
    // The same valid bindings with a smaller count: here the count alone makes the reader refuse.
    TrapReader five(b.data(), 5);
    EXPECT_FALSE(five.valid());
}

// The station's trap configuration has a format for every trap zrotd
// sends, so the trap log and the console show what changed, not "No format".
TEST(ZrotdTraps, TheShippedTrapConfigurationHasAFormatForEachTrap) {
    // The path must be set before the read, since read_trapspec_file takes no file name of its
    // own.
    QZtrapconfSetFile(TRAPD_CONF_FILE);
    char* why = nullptr;
    ASSERT_EQ(0, read_trapspec_file(&why)) << (why ? why : "");
    const ObjectID enterprise[] = {1, 3, 6, 1, 4, 1, 2, 6, 3};
    enterprise_info* e = find_enterprise(enterprise, 9, nullptr);
    ASSERT_NE(nullptr, e);
    // Code 0, which an attribute change would carry, is not in the list. A new trap code in zrotd
    // needs an entry here as well as a format in the configuration.
    for (uint32_t code : {ZROTD_VERTEX_CREATED, ZROTD_VERTEX_DELETED, ZROTD_VERTEX_STATE, ZROTD_GRAPH_CREATED,
                          ZROTD_GRAPH_DELETED, ZROTD_ARC_CREATED, ZROTD_ARC_DELETED, ZROTD_ARC_STATE}) {
        trap_info* t = findExactTrapRecord(e, 6, code, 0);
        ASSERT_NE(nullptr, t) << code;
        ASSERT_NE(nullptr, t->format) << code;
        EXPECT_EQ(0, strncmp(t->format, "Topology: ", 10)) << t->format;
        EXPECT_EQ(6, t->category) << code;
    }
    QZtrapconfFree();
}

// ---- the daemon ----------------------------------------------------------------------

const char kSocket[] = "/usr/QZ/sockets/gtm.socket";

// Probes a UDP port by trying to bind it on all addresses; closing the socket gives the port back
// at once. Any bind failure counts as taken, so for port 162 the test must have the right to bind
// low ports.
bool udpTaken(uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    bool taken = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0;
    close(fd);
    return taken;
}

// Each test gets its own snmptrapd with a log to search. dadi is left to the test, because one of
// them needs it absent and another has the process manager start it.
class ZrotdDaemon : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, access("/usr/sbin/snmptrapd", X_OK)) << "snmptrapd missing: run tools/setup-deps.sh";
        dir_ = qztest::makeTempDir("snmptrapd");
        // Without this line snmptrapd drops notifications from senders it has no access rule for.
        qztest::writeFile(dir_ + "/snmptrapd.conf", "disableAuthorization yes\n");
        log_ = dir_ + "/traps.log";
        // -f keeps snmptrapd in the foreground, so the pid kept here is the daemon's own. -C with
        // -c reads just the file written above, and -On prints object ids as numbers. The format
        // gives enterprise, generic type, specific code and bindings, which is the shape the
        // searches below rely on.
        trapd_ = qztest::startProgram({"/usr/sbin/snmptrapd", "-f", "-n", "-On", "-C", "-c", dir_ + "/snmptrapd.conf",
                                       "-F", "TRAP %N %w %q %v\n", "-Lf", log_, "udp:162"},
                                      {"SNMP_PERSISTENT_DIR=" + dir_ + "/persist"});
        ASSERT_GT(trapd_, 0);
        ASSERT_TRUE(qztest::eventually([] { return udpTaken(162); }, 15000)) << qztest::readFile(log_);
        uint16_t port = qztest::freeLoopbackPort();
        // Gives the service name dadi a free port, and must be in place before dadi starts.
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "dadi " + std::to_string(port) + "/tcp\n"));
    }
    // Also runs after a failed SetUp, hence the checks for a positive pid. The writer's session is
    // closed first, while dadi is still there to talk to.
    void TearDown() override {
        writer_.reset();
        if (zrotd_ > 0) qztest::stopProgram(zrotd_);
        if (dadi_ > 0) qztest::stopProgram(dadi_);
        if (trapd_ > 0) qztest::stopProgram(trapd_);
    }
    // A failed ASSERT here leaves this helper but not the test that called it. The writer is made
    // after the socket answers, and its constructor reports through GtmGetError.
    void startDadi() {
        dadi_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
        ASSERT_GT(dadi_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
        writer_.reset(new TopoMgrSessionAppl(noDataStorageAppl, nullptr, -1, nullptr));
        ASSERT_EQ(0, GtmGetError());
    }
    std::string zrotdLog() const { return qztest::readFile("/usr/QZ/log/zrotd.log"); }
    // Polls the file, because a trap crosses two daemons and a UDP port before its line appears.
    bool logged(const std::string& text, int ms = 15000) {
        return qztest::eventually([&] { return qztest::readFile(log_).find(text) != std::string::npos; }, ms);
    }

    std::string dir_, log_;
    pid_t trapd_ = -1, dadi_ = -1, zrotd_ = -1;
    std::unique_ptr<TopoMgrSessionAppl> writer_;
};

TEST_F(ZrotdDaemon, NotificationsBecomeTrapsThatSnmptrapdReceives) {
    startDadi();
    zrotd_ = qztest::startProgram({qztest::binPath("zrotd")});
    ASSERT_GT(zrotd_, 0);
    // The notification must not be sent before zrotd has finished its start. The odd spelling is
    // the text zrotd logs and has to match it exactly.
    ASSERT_TRUE(qztest::eventually(
        [&] { return zrotdLog().find("Initialization sucessfully completed.") != std::string::npos; }, 15000))
        << zrotdLog();

    Entry v = vertexWith("alpha", 6, gtmCreate, nullptr);
    ASSERT_EQ(0, writer_->send7603Trap(v));
    // snmptrapd prints the specific code with a leading dot under -On.
    ASSERT_TRUE(logged("TRAP .1.3.6.1.4.1.2.6.3 6 .1879048240 ")) << qztest::readFile(log_) << zrotdLog();
    std::string all = qztest::readFile(log_);
    EXPECT_NE(all.find(".1.3.6.1.4.1.2.5.3.1.1.1.50 = INTEGER: 1"), std::string::npos) << all;
    EXPECT_NE(all.find(".1.3.6.1.4.1.2.5.3.1.1.1.3 = STRING: \"alpha\""), std::string::npos) << all;

    // An attribute change is not subscribed, a simple connection gives no
    // trap: the next trap seen is the graph's.
    Entry label = gtmtest::vertex("alpha", gtmAVC);
    ASSERT_EQ(0, writer_->send7603Trap(label));
    Entry g = gtmtest::graph("campus", gtmCreate);
    ASSERT_EQ(0, writer_->send7603Trap(g));
    ASSERT_TRUE(logged("TRAP .1.3.6.1.4.1.2.6.3 6 .1879048243 ")) << qztest::readFile(log_);
    all = qztest::readFile(log_);
    EXPECT_EQ(all.find(" 6 .0 "), std::string::npos) << all;
    EXPECT_NE(all.find("\"campus\""), std::string::npos) << all;

    // SIGTERM is an event of the loop: a clean end.
    int st = qztest::stopProgram(zrotd_);
    // The process has been collected, so TearDown must not signal this pid again.
    zrotd_ = -1;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << zrotdLog();
    EXPECT_NE(zrotdLog().find("zrotd: Daemon ended with no problems."), std::string::npos) << zrotdLog();
}

TEST_F(ZrotdDaemon, WithoutDadiTheStartFails) {
    // SetUp starts no dadi, so zrotd has nothing to connect to and must give up by itself within
    // the 20 seconds.
    qztest::RunResult r = qztest::runProgram({qztest::binPath("zrotd")}, "", {}, 20000);
    EXPECT_EQ(r.exitCode(), 1);
    const std::string log = zrotdLog();
    EXPECT_NE(log.find("zrotd: Unable to start connection with dadi.(1)"), std::string::npos) << log;
    EXPECT_NE(log.find("zrotd: Daemon ended with problems."), std::string::npos) << log;
}

TEST_F(ZrotdDaemon, ALostDadiEndsItWithStatus1) {
    startDadi();
    zrotd_ = qztest::startProgram({qztest::binPath("zrotd")});
    ASSERT_TRUE(qztest::eventually(
        [&] { return zrotdLog().find("Initialization sucessfully completed.") != std::string::npos; }, 15000))
        << zrotdLog();
    // The test's own session goes first, so that it is not left open on a dadi that has ended.
    writer_.reset();
    qztest::stopProgram(dadi_);
    dadi_ = -1;
    // Waits without sending a signal: zrotd has to notice the loss and end by itself.
    int st = qztest::waitExit(zrotd_, 20000);
    zrotd_ = -1;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st << zrotdLog();
    EXPECT_NE(zrotdLog().find("zrotd: Lost connection with dadi("), std::string::npos) << zrotdLog();
}

TEST_F(ZrotdDaemon, AFatalSignalEndsWithItsNumber) {
    startDadi();
    zrotd_ = qztest::startProgram({qztest::binPath("zrotd")});
    ASSERT_TRUE(qztest::eventually(
        [&] { return zrotdLog().find("Initialization sucessfully completed.") != std::string::npos; }, 15000));
    // The signal is caught: zrotd logs it and then exits with status 11. Death by the signal
    // itself would make WIFEXITED false and fail the test.
    kill(zrotd_, SIGSEGV);
    int st = qztest::waitExit(zrotd_, 20000);
    zrotd_ = -1;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == SIGSEGV) << st;
    EXPECT_NE(zrotdLog().find("zrotdMain: Fatal signal (11)"), std::string::npos) << zrotdLog();
}

// As the station runs it: started by qzstart after dadi, paused and
// resumed with a trap still sent after, and ended by qzstop.
TEST_F(ZrotdDaemon, UnderTheProcessManager) {
    // dadi is listed ahead of zrotd, which cannot start without it. Both belong to the manager
    // here, so dadi_ and zrotd_ stay at -1 and TearDown leaves them alone.
    qztest::writeFile("/usr/QZ/conf/qzsuf",
                      "0:dadi:/usr/QZ/bin/dadi:QZs_YES_START:::::::\n0:zrotd:/usr/QZ/bin/zrotd:QZs_YES_START:::::::\n");
    auto start = qztest::runProgram({qztest::binPath("qzstart")}, "", {}, 120000);
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    auto running = [] {
        return qztest::runProgram({qztest::binPath("qzstatus")}).out.find("zrotd: running") != std::string::npos;
    };
    ASSERT_TRUE(qztest::eventually(running, 20000)) << qztest::readFile("/usr/QZ/log/qzspmd.log") << zrotdLog();
    // The exit codes show that both commands were accepted; the trap sent below shows that zrotd
    // still works after the pause.
    EXPECT_EQ(0, qztest::runProgram({qztest::binPath("zrpause")}).exitCode());
    EXPECT_EQ(0, qztest::runProgram({qztest::binPath("zrresume")}).exitCode());
    EXPECT_TRUE(running());

    writer_.reset(new TopoMgrSessionAppl(noDataStorageAppl, nullptr, -1, nullptr));
    ASSERT_EQ(0, GtmGetError());
    Entry v = vertexWith("managed", 6, gtmCreate, nullptr);
    ASSERT_EQ(0, writer_->send7603Trap(v));
    EXPECT_TRUE(logged("\"managed\"")) << qztest::readFile(log_) << zrotdLog();
    // Closes the session before qzstop takes dadi down.
    writer_.reset();

    auto stop = qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 120000);
    EXPECT_EQ(0, stop.exitCode()) << stop.out << stop.err;
    // qzstop returns once the manager has stopped everything.
    const std::string manager = qztest::readFile("/usr/QZ/log/qzspmd.log");
    EXPECT_NE(manager.find("zrotd: running: Initialization complete.\n"), std::string::npos) << manager;
    EXPECT_NE(manager.find("zrotd: reports its end: zrotd: Daemon ended with no problems.\n"), std::string::npos)
        << manager;
    EXPECT_NE(manager.find("ended, exit status 0"), std::string::npos) << manager;
    EXPECT_NE(zrotdLog().find("zrotd: Daemon ended with no problems."), std::string::npos) << zrotdLog();
}

}  // namespace
