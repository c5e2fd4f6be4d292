// SNMPv2c traps and informs from net-snmp's snmptrap reach the trap stream in
// their SNMPv1 form, field for field what net-snmp's own snmptrapd makes of
// the same notification; an inform is answered; what trapd cannot read is
// logged with its sender.
#include <cstdlib>
#include <sstream>

#include "qzsnmp_pdu.h"
#include "trapd_fixture.h"

namespace {

// MIBDIRS names a directory that does not exist, so the tools load no MIB texts and print plain
// numbers and wire types. The comparison with printed() needs this: names, enum labels or display
// hints would change the text.
const std::vector<std::string> kNetSnmpEnv = {"MIBS=", "MIBDIRS=/nonexistent",
                                              "SNMP_PERSISTENT_DIR=/tmp"};

// Puts a dot before each number, the first included, as -On does: {1, 3, 6} gives ".1.3.6". With n
// 0 the result is empty.
std::string dotted(const ObjectID* o, uint32_t n) {
    std::string s;
    for (uint32_t i = 0; i < n; ++i) s += "." + std::to_string(o[i]);
    return s;
}

// A binding as snmptrapd prints it with -On: "TYPE: value".
std::string printed(const QZsnmpVarBind* vb) {
    switch (vb->type) {
    case QZASN_OCTET_STR:
        // The length comes from val_len, so the value needs no terminating zero and may contain
        // one.
        return "STRING: \"" + std::string(reinterpret_cast<char*>(vb->val.string), vb->val_len) + "\"";
    case QZASN_INTEGER:
        return "INTEGER: " + std::to_string(*vb->val.integer);
    case QZASN_IPADDRESS: {
        char a[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, vb->val.string, a, sizeof a);
        return std::string("IpAddress: ") + a;
    }
    case QZASN_OBJECT_ID:
        // For an object identifier val_len counts its numbers, not bytes, so it can go straight to
        // dotted().
        return "OID: " + dotted(vb->val.objid, vb->val_len);
    default:
        // This text matches nothing snmptrapd prints, so a binding of a type not handled above
        // fails the comparison instead of slipping through.
        return "type " + std::to_string(vb->type);
    }
}

struct PrintedBinding {
    std::string oid, value;
};

// The notifications snmptrapd -f -Lo -On printed so far: one line each, the
// bindings separated by tabs.
std::vector<std::vector<PrintedBinding>> printedNotifications(const std::string& file) {
    std::vector<std::vector<PrintedBinding>> out;
    std::istringstream in(qztest::readFile(file));
    for (std::string line; std::getline(in, line);) {
        // A notification's line begins with its first binding, sysUpTime.0. The start-up line and
        // the lines naming a sender do not, and are skipped.
        if (line.rfind(".1.3.6.1.2.1.1.3.0 = ", 0) != 0) continue;
        std::vector<PrintedBinding> b;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');) {
            // Splits at the first " = ", so a value that contains the same text stays whole. A
            // field without it is left out.
            size_t eq = f.find(" = ");
            if (eq != std::string::npos) b.push_back({f.substr(0, eq), f.substr(eq + 3)});
        }
        out.push_back(b);
    }
    return out;
}

class V2cTrapTest : public TrapdTest {
protected:
    void TearDown() override {
        // peer_ stays -1 in a test that never starts snmptrapd. The base class then stops trapd
        // and checks its exit status, so its TearDown must still run.
        if (peer_ > 0) qztest::stopProgram(peer_);
        TrapdTest::TearDown();
    }
    // net-snmp's receiver on a port of its own, printing what it receives.
    void startSnmptrapd() {
        peerPort_ = qztest::freeLoopbackPort();
        // Without this line snmptrapd drops notifications from communities it has no access rule
        // for, v2community among them.
        qztest::writeFile("/tmp/snmptrapd.conf", "disableAuthorization yes\n");
        // exec replaces the shell, so the pid kept in peer_ is snmptrapd's own and stopping it
        // leaves no orphan. The single > empties the output of an earlier run, which would upset
        // the count of notifications.
        std::string line = "exec /usr/sbin/snmptrapd -f -Lo -On -C -c /tmp/snmptrapd.conf "
                           "udp:127.0.0.1:" + std::to_string(peerPort_) + " >/tmp/snmptrapd.out 2>&1";
        std::vector<std::string> env = kNetSnmpEnv;
        peer_ = qztest::startProgram({"/bin/sh", "-c", line}, env);
        ASSERT_GT(peer_, 0);
        // Ready once it prints its start-up line.
        ASSERT_TRUE(qztest::eventually(
            [] { return qztest::readFile("/tmp/snmptrapd.out").find("NET-SNMP") != std::string::npos; },
            20000));
    }
    // The port picks the receiver, trapd or snmptrapd. args hold the uptime, the trap OID, then
    // bindings as triples of OID, type letter and value.
    static qztest::RunResult snmptrap(uint16_t port, bool inform, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"/usr/bin/snmptrap", "-v", "2c", "-c", "v2community"};
        // No retries: a repeated inform could put a second record in the stream, and each later
        // next() would then read the wrong one.
        if (inform) argv.insert(argv.end(), {"-Ci", "-r", "0", "-t", "10"});
        argv.push_back("127.0.0.1:" + std::to_string(port));
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv, "", kNetSnmpEnv);
    }
    pid_t peer_ = -1;
    uint16_t peerPort_ = 0;
};

TEST_F(V2cTrapTest, TrapsAndInformsArriveInTheirSnmpV1Form) {
    startTrapd();
    startSnmptrapd();
    StreamReader reader;
    ASSERT_TRUE(reader.connected());

    // One binding for each type printed() knows, and last a Counter64, which must be absent from
    // the SNMPv1 form.
    const std::vector<std::string> common = {
        "1.3.6.1.2.1.1.5.0", "s", "hello world",  "1.3.6.1.2.1.2.2.1.1.2", "i", "-42",
        "1.3.6.1.2.1.4.20.1.1.1", "a", "10.9.8.7", "1.3.6.1.2.1.1.2.0", "o", "1.3.6.1.4.1.99.1",
        "1.3.6.1.2.1.31.1.1.1.6.1", "C", "123456789012"};
    // The last four fields are the SNMPv1 form expected. For 1.3.6.1.4.1.99.77.42 the last number
    // is the specific trap and the rest the enterprise; in 8072.2.3.0.1 the 0 before the last
    // number goes too. The standard trap ending in 5.3 becomes generic 2, one less than its last
    // number, with specific 0. The last case carries its enterprise and agent address as bindings,
    // and these replace the defaults.
    struct Case {
        const char* what;
        std::string uptime, trapOid;
        std::vector<std::string> more;  // bindings after the common ones
        std::string enterprise;
        int generic, specific;
        std::string agent;
    } cases[] = {
        {"enterprise trap, next to last 0", "12345", "1.3.6.1.4.1.8072.2.3.0.1", {},
         ".1.3.6.1.4.1.8072.2.3", 6, 1, "127.0.0.1"},
        {"enterprise trap", "1", "1.3.6.1.4.1.99.77.42", {}, ".1.3.6.1.4.1.99.77", 6, 42,
         "127.0.0.1"},
        {"standard trap", "500", "1.3.6.1.6.3.1.1.5.3", {}, ".1.3.6.1.6.3.1.1.5", 2, 0,
         "127.0.0.1"},
        {"standard trap of an enterprise, from an address", "0", "1.3.6.1.6.3.1.1.5.1",
         {"1.3.6.1.6.3.1.1.4.3.0", "o", "1.3.6.1.4.1.99.5", "1.3.6.1.6.3.18.1.3.0", "a",
          "10.20.30.40"},
         ".1.3.6.1.4.1.99.5", 0, 0, "10.20.30.40"},
    };
    // Counts across all cases, because snmptrapd's output file keeps growing; it is also the index
    // of the next notification to compare.
    size_t seenByPeer = 0;
    for (const Case& c : cases) {
        for (bool inform : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inform ? " as inform" : " as trap"));
            std::vector<std::string> args = {c.uptime, c.trapOid};
            args.insert(args.end(), common.begin(), common.end());
            args.insert(args.end(), c.more.begin(), c.more.end());
            // An inform's sender ends well only once it has trapd's answer.
            qztest::RunResult r = snmptrap(udpPort_, inform, args);
            ASSERT_EQ(0, r.exitCode()) << r.err;
            StreamRecord rec;
            ASSERT_TRUE(reader.next(&rec));
            QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
            ASSERT_EQ(0, snmp_parse(nullptr, pdu, reinterpret_cast<const uint8_t*>(rec.message.data()),
                                    int(rec.message.size())));
            EXPECT_EQ(QZSNMP_TRAP, pdu->command);
            EXPECT_EQ("v2community", std::string(reinterpret_cast<char*>(pdu->community),
                                                 pdu->community_length));
            EXPECT_EQ(c.enterprise, dotted(pdu->enterprise, pdu->enterprise_length));
            EXPECT_EQ(c.generic, pdu->generic_type);
            EXPECT_EQ(c.specific, pdu->specific_type);
            char agent[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &pdu->agent_addr, agent, sizeof agent);
            EXPECT_EQ(c.agent, agent);

            // Only the trap goes to snmptrapd as well, so its output gains one notification per
            // case; the inform is held to the fixed fields above.
            if (!inform) {
                ASSERT_EQ(0, snmptrap(peerPort_, false, args).exitCode());
                std::vector<std::vector<PrintedBinding>> all;
                ASSERT_TRUE(qztest::eventually(
                    [&] { return (all = printedNotifications("/tmp/snmptrapd.out")).size() > seenByPeer; },
                    20000));
                // The lambda left its last reading in all, which is known to reach past this
                // index.
                const std::vector<PrintedBinding>& p = all[seenByPeer++];
                ASSERT_GE(p.size(), 2u);
                // Compares up to the closing bracket only, since a readable time follows:
                // "Timeticks: (12345) 0:02:03.45".
                EXPECT_EQ("Timeticks: (" + std::to_string(pdu->time) + ")", p[0].value.substr(0, p[0].value.find(')') + 1));
                EXPECT_EQ("OID: ." + c.trapOid, p[1].value);
                // The rest, in order, without the Counter64 SNMPv1 cannot carry.
                QZsnmpVarBind* vb = pdu->variables;
                // Starts at 2 because the uptime and trap OID have become header fields of the
                // SNMPv1 trap. vb moves on only for a compared binding, so the two lists stay in
                // step across the Counter64.
                for (size_t i = 2; i < p.size(); ++i) {
                    if (p[i].value.rfind("Counter64:", 0) == 0) continue;
                    ASSERT_NE(nullptr, vb) << p[i].oid;
                    EXPECT_EQ(p[i].oid, dotted(vb->oid, vb->oid_length));
                    EXPECT_EQ(p[i].value, printed(vb));
                    vb = vb->next_variable;
                }
                // Catches a binding too many, such as a Counter64 passed on in some other type.
                EXPECT_EQ(nullptr, vb);
            }
            QZsnmpFreePdu(pdu);
        }
    }
    // The trap log names the agent the notification speaks for.
    EXPECT_TRUE(qztest::eventually(
        [&] {
            for (const auto& line : logLines()) {
                LogFields f;
                // The address occurs only in the last case's bindings; the datagrams themselves
                // come from 127.0.0.1.
                if (splitLogLine(line, &f) && f.host == "10.20.30.40") return true;
            }
            return false;
        },
        20000));
    EXPECT_TRUE(trapdAlive());
}

TEST_F(V2cTrapTest, WhatTrapdCannotReadIsLoggedWithItsSender) {
    const char kErr[] = "/tmp/trapd.err";
    startTrapd(kErr);
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    // A v2c notification whose bindings do not begin with sysUpTime.0 and
    // snmpTrapOID.0, a v2c GetRequest, and bytes that are no message.
    const std::string bindings("\x30\x0f\x30\x0d\x06\x08\x2b\x06\x01\x02\x01\x01\x05\x00\x04\x01\x78", 17);
    // Builds a message with version 1, which means SNMPv2c, community "public", request id 1 and
    // two zero error fields. The PDU is 9 + 17 = 26 bytes and the body 11 + 2 + 26 = 39, both
    // under 128, so a single length byte is enough.
    auto message = [&](char pduTag) {
        std::string pdu = std::string("\x02\x01\x01\x02\x01\x00\x02\x01\x00", 9) + bindings;
        std::string body = std::string("\x02\x01\x01\x04\x06public", 11) + pduTag + char(pdu.size()) + pdu;
        return std::string("\x30", 1) + char(body.size()) + body;
    };
    // One source port for all three datagrams, so that the log lines can be searched for by
    // sender.
    uint16_t from = qztest::freeLoopbackPort();
    sendDatagram(message('\xa7'), from);
    sendDatagram(message('\xa0'), from);
    // Reads as a sequence of 0x30 = 48 bytes, but only 38 follow the header.
    sendDatagram(std::string(40, '\x30'), from);
    const std::string sender = "dropped a datagram from 127.0.0.1:" + std::to_string(from);
    // The third count comes last, so once it is there the log can be read a single time for the
    // other two.
    ASSERT_TRUE(qztest::eventually(
        [&] { return qztest::readFile(kErr).find(sender + " (3 unreadable so far)") != std::string::npos; },
        20000))
        << qztest::readFile(kErr);
    std::string log = qztest::readFile(kErr);
    EXPECT_NE(std::string::npos, log.find(sender + " (1 unreadable so far): an SNMPv2c notification "
                                                   "that does not begin with sysUpTime.0"))
        << log;
    EXPECT_NE(std::string::npos, log.find(sender + " (2 unreadable so far): an SNMPv2c message "
                                                   "that is no trap or inform"))
        << log;

    // A good one still comes through after them.
    ASSERT_EQ(0, snmptrap(udpPort_, false, {"7", "1.3.6.1.4.1.99.77.1"}).exitCode());
    StreamRecord rec;
    ASSERT_TRUE(reader.next(&rec));
    EXPECT_TRUE(trapdAlive());
}

// Anyone who reaches the trap port may send what trapd cannot read: a flood of
// it costs the shared log a line for the first of its kind and one count an
// interval, never a line a datagram.
TEST_F(V2cTrapTest, AFloodOfUnreadableDatagramsCostsTheLogACount) {
    const char kErr[] = "/tmp/trapd.err";
    startTrapd(kErr);
    uint16_t from = qztest::freeLoopbackPort();
    for (int i = 0; i < 3000; ++i) sendDatagram(std::string(40, '\x30'), from);
    // The wait must outlast the 10 s interval, as the count is written only when that ends.
    ASSERT_TRUE(qztest::eventually(
        [&] { return qztest::readFile(kErr).find(" more unreadable in 10 s") != std::string::npos; }, 60000))
        << qztest::readFile(kErr);
    std::string log = qztest::readFile(kErr);
    size_t lines = 0;
    for (size_t p = 0; (p = log.find("dropped ", p)) != std::string::npos; ++p) ++lines;
    // Three lines against 3000 datagrams: logging each one would fail here, while a flood that
    // spans more than one interval still passes.
    EXPECT_LE(lines, 3u) << log;
    EXPECT_NE(std::string::npos, log.find("dropped a datagram from 127.0.0.1:" + std::to_string(from) +
                                          " (1 unreadable so far)"))
        << log;
    EXPECT_TRUE(trapdAlive());
}

}  // namespace
