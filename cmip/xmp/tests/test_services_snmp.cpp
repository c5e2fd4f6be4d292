// SNMP requests of an XMP application through the real pmd to Debian's
// snmpd: the request primitives' SNMP rules (always confirmed, the SNMP
// presentation type), the get response read back as the result of a get
// and of a get-next, values compared with net-snmp's snmpget on the same
// agent, an error status turned into an SNMP service error, and a silent
// agent as the time limit of a synchronous request or a communications
// error of an asynchronous one. The argument classes stand in for the SNMP
// package's: one binding, its name an attribute, packed into the request's
// SNMP message; the result class keeps what it is given as text.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cctype>
#include <regex>
#include <sstream>

#include "pmd_fixture.h"
#include "qztest.h"
#include "service_queries.h"
#include "snmp_request_standin.h"
#include "snmpd_fixture.h"
#include "xmp_services.h"
#include "xom_fixture.h"

namespace {

using namespace snmpreq;
using xomtest::intDesc;
using svctest::intOf;
using svctest::isClass;
using svctest::paramOf;

class SnmpServices : public xomtest::XomTest {
protected:
    void SetUp() override {
        xomtest::registerPackageOnce<kSnmpPackage>();
        xomtest::XomTest::SetUp();
        g_seen = Seen{};
        ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid));
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd " + std::to_string(pmdtest::kPort) + "/tcp\n"));
        pmdtest::startPmd({"-raw-request-port", std::to_string(pmdtest::kRawRequestPort), "-raw-trap-port",
                           std::to_string(pmdtest::kRawTrapPort), "-snmp-timeout", "500"},
                          {}, &pid_);
        ASSERT_EQ(mp_bind(nullptr, ws, &session_), MP_SUCCESS) << pmdtest::pmdLog();
    }
    void TearDown() override {
        xomtest::XomTest::TearDown();
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    OM_private_object argument(const OM_uint8* cls, const std::string& dotted, const OM_sint32* number = nullptr) {
        OM_private_object a = make(OM_object_identifier{10, const_cast<OM_uint8*>(cls)});
        std::string octets = oidOctets(dotted);
        xomtest::Source s{xomtest::lenDesc(kName, octets, OM_S_OBJECT_IDENTIFIER_STRING)};
        EXPECT_EQ(om_put(a, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        if (number) {
            xomtest::Source n{intDesc(kNumber, *number)};
            EXPECT_EQ(om_put(a, OM_REPLACE_ALL, n.obj(), nullptr, 0, 0), OM_SUCCESS);
        }
        return a;
    }
    OM_private_object asyncContext() {
        OM_private_object c = make(xomtest::oid(IMP_D_MP_C_CONTEXT, 10), OM_TRUE);
        xomtest::Source s{intDesc(MP_ASYNCHRONOUS, OM_TRUE, OM_S_BOOLEAN)};
        EXPECT_EQ(om_put(c, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
        return c;
    }
    pid_t pid_ = -1;
    OM_private_object session_ = nullptr;
};

// The value text of the one binding the result's unpack method was given.
std::string boundValue(const std::string& seen) {
    size_t eq = seen.rfind('=');
    return eq == std::string::npos ? "" : seen.substr(eq + 1);
}

// snmpget's value of a name, in the forms the result's text holds: decimal
// for numbers, hex octets for strings and addresses.
std::string snmpgetValue(const qzsnmptest::TestAgent& agent, const char* tool, const std::string& name) {
    qztest::RunResult r = qztest::runProgram({std::string("/usr/bin/") + tool, "-v1", "-c", qzsnmptest::TestAgent::kReadCommunity, "-On", "-Ox",
                                              "-Oe", "-Ot", agent.peer(), name});
    // ".1.3... = KIND: value", or "= value" for time ticks as numbers.
    size_t eq = r.out.find(" = ");
    std::string rest = eq == std::string::npos ? r.out : r.out.substr(eq + 3);
    size_t colon = rest.find(": ");
    std::string kind = colon == std::string::npos ? "" : rest.substr(0, colon);
    std::string value = colon == std::string::npos ? rest : rest.substr(colon + 2);
    std::string out;
    if (kind.find("STRING") != std::string::npos || kind.find("IpAddress") != std::string::npos) {
        for (char c : value)
            if (std::isxdigit(static_cast<unsigned char>(c))) out.push_back(static_cast<char>(std::toupper(c)));
        return out;
    }
    std::smatch m;
    if (std::regex_search(value, m, std::regex("([0-9]+)\\s*$"))) return m[1];
    return value;
}

TEST_F(SnmpServices, GetAndGetNextOfEveryKindAgreeWithSnmpget) {
    qzsnmptest::TestAgent agent;
    // Values above 2^31 of the unsigned kinds, from a pass helper of the agent.
    std::string dir = qztest::makeTempDir("xmp-pass");
    qztest::writeFile(dir + "/high.sh",
                      "#!/bin/sh\n"
                      "[ \"$1\" = -g ] || exit 0\n"
                      "case \"$2\" in\n"
                      "  .1.3.6.1.4.1.99999.1.0) echo $2; echo counter; echo 3000000000;;\n"
                      "  .1.3.6.1.4.1.99999.2.0) echo $2; echo gauge; echo 4294967295;;\n"
                      "  .1.3.6.1.4.1.99999.3.0) echo $2; echo timeticks; echo 2147483648;;\n"
                      "esac\n");
    ASSERT_EQ(chmod((dir + "/high.sh").c_str(), 0755), 0);
    agent.addConfig("pass .1.3.6.1.4.1.99999 " + dir + "/high.sh");
    std::string why;
    ASSERT_TRUE(agent.start(&why)) << why;
    g_port = agent.port();
    g_community = qzsnmptest::TestAgent::kReadCommunity;
    struct Case {
        const char* what;
        const char* name;
        int kind;         // the value's tag in the result's text
        bool rises;       // read again later by snmpget, it can only have grown
    };
    const Case cases[] = {
        {"OCTET STRING", "1.3.6.1.2.1.1.1.0", 4, false},   {"INTEGER", "1.3.6.1.2.1.2.1.0", 2, false},
        {"Counter above 2^31", "1.3.6.1.4.1.99999.1.0", 0x41, false},
        {"Gauge of all ones", "1.3.6.1.4.1.99999.2.0", 0x42, false},
        {"TimeTicks of 2^31", "1.3.6.1.4.1.99999.3.0", 0x43, false},
        {"TimeTicks", "1.3.6.1.2.1.1.3.0", 0x43, true},     {"Counter", "1.3.6.1.2.1.2.2.1.10.1", 0x41, true},
        {"Gauge", "1.3.6.1.2.1.2.2.1.5.1", 0x42, false},   {"OBJECT IDENTIFIER", "1.3.6.1.2.1.1.2.0", 6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OM_private_object arg = argument(kGetArgumentOid, c.name);
        OM_private_object result = nullptr;
        OM_sint32 invoke = 0;
        g_seen = Seen{};
        // The stand-in result keeps what it is given as text and no
        // attribute, so the request completes with no object.
        MP_status st = mp_get_req(session_, nullptr, arg, &result, &invoke);
        ASSERT_EQ(st, MP_SUCCESS) << intOf(st, MP_PROBLEM) << " " << paramOf(st) << pmdtest::pmdLog();
        EXPECT_EQ(result, nullptr);
        ASSERT_EQ(g_seen.message.substr(0, 3), "A2 ") << g_seen.message;
        char kind[8];
        snprintf(kind, sizeof kind, " %X:", c.kind);
        EXPECT_NE(g_seen.message.find(kind), std::string::npos) << g_seen.message;
        std::string ours = boundValue(g_seen.message), theirs = snmpgetValue(agent, "snmpget", c.name);
        if (c.rises) {
            ASSERT_FALSE(ours.empty());
            EXPECT_LE(std::stoull(ours), std::stoull(theirs)) << g_seen.message;
        } else if (c.kind != 6) {
            EXPECT_EQ(ours, theirs) << g_seen.message;
        } else {
            // An identifier's text is its BER contents: those of the dotted name snmpget gives.
            qztest::RunResult r = qztest::runProgram(
                {"/usr/bin/snmpget", "-v1", "-c", qzsnmptest::TestAgent::kReadCommunity, "-On", "-Oqv", agent.peer(), c.name});
            std::string dotted = r.out.substr(0, r.out.find('\n'));
            std::string hex;
            for (unsigned char o : oidOctets(dotted)) {
                char t[3];
                snprintf(t, sizeof t, "%02X", o);
                hex += t;
            }
            EXPECT_EQ(ours, hex) << g_seen.message << " / " << dotted;
        }
        om_delete(arg);
    }
    // get-next: the name after sysDescr.0, with the value snmpgetnext gives.
    OM_private_object next = argument(kGetArgumentOid, "1.3.6.1.2.1.1.1");
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    g_seen = Seen{};
    ASSERT_EQ(mp_get_next_req(session_, nullptr, next, &result, &invoke), MP_SUCCESS);
    EXPECT_EQ(g_seen.message.substr(0, 3), "A2 ");
    EXPECT_EQ(boundValue(g_seen.message), snmpgetValue(agent, "snmpgetnext", "1.3.6.1.2.1.1.1"));
    om_delete(next);
}

TEST_F(SnmpServices, ErrorStatusTwoGivesNoSuchName) {
    qzsnmptest::TestAgent agent;
    std::string why;
    ASSERT_TRUE(agent.start(&why)) << why;
    g_port = agent.port();
    g_community = qzsnmptest::TestAgent::kReadCommunity;
    OM_private_object arg = argument(kGetArgumentOid, "1.3.6.1.2.1.1.99.0");
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    MP_status st = mp_get_req(session_, nullptr, arg, &result, &invoke);
    EXPECT_EQ(result, nullptr);
    ASSERT_NE(_mp_handle_obj(st), nullptr) << pmdtest::pmdLog();
    EXPECT_TRUE(isClass(st, kServiceErrorOid)) << paramOf(st);
    EXPECT_EQ(intOf(st, MP_PROBLEM), 3003);
    om_delete(st);
    // A set with the read community is refused too, and comes back as the set's error.
    OM_sint32 v = 1;
    OM_private_object set = argument(kSetArgumentOid, "1.3.6.1.2.1.1.7.0", &v);
    st = mp_set_req(session_, nullptr, set, &result, &invoke);
    EXPECT_EQ(result, nullptr);
    ASSERT_NE(_mp_handle_obj(st), nullptr);
    EXPECT_TRUE(isClass(st, kServiceErrorOid));
    EXPECT_GE(intOf(st, MP_PROBLEM), 3001);
    EXPECT_LE(intOf(st, MP_PROBLEM), 3005);
    om_delete(st);
    om_delete(set);
    om_delete(arg);
}

TEST_F(SnmpServices, ASilentAgentIsATimeLimitOrACommunicationsError) {
    uint16_t port = 0;
    int silent = qztest::bindLoopback(SOCK_DGRAM, &port);
    ASSERT_GE(silent, 0);
    g_port = port;
    g_community = "public";
    OM_private_object arg = argument(kGetArgumentOid, "1.3.6.1.2.1.1.1.0");
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    MP_status st = mp_get_req(session_, nullptr, arg, &result, &invoke);
    ASSERT_NE(_mp_handle_obj(st), nullptr);
    EXPECT_TRUE(isClass(st, IMP_D_MP_C_LIBRARY_ERROR));
    EXPECT_EQ(intOf(st, MP_PROBLEM), 1018);
    om_delete(st);

    OM_private_object ctx = asyncContext();
    ASSERT_EQ(mp_get_req(session_, ctx, arg, &result, &invoke), MP_SUCCESS);
    OM_sint32 primitive = 0, mode = 0, completion = 0, id = 0;
    MP_status rext = MP_SUCCESS;
    OM_private_object aext = nullptr;
    for (int i = 0; i < 100 && completion != MP_T_COMPLETED; i++) {
        MP_Waiting_Sessions w[] = {{session_, OM_FALSE}, {nullptr, OM_FALSE}};
        mp_wait(w, ws, 500);
        ASSERT_EQ(mp_receive(session_, &primitive, &mode, &completion, &rext, &aext, &id), MP_SUCCESS);
    }
    ASSERT_EQ(completion, MP_T_COMPLETED);
    EXPECT_EQ(id, invoke);
    EXPECT_TRUE(isClass(rext, IMP_D_MP_C_COMMUNICATIONS_ERROR));
    EXPECT_EQ(paramOf(rext), 1);
    om_delete(rext);
    om_delete(ctx);
    om_delete(arg);
    close(silent);
}

TEST_F(SnmpServices, ATrapFromSnmptrapArrivesAsAnIndication) {
    qztest::RunResult sent = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public",
                                                 "127.0.0.1:" + std::to_string(pmdtest::kRawTrapPort),
                                                 ".1.3.6.1.4.1.9999", "127.0.0.1", "6", "17", "4242",
                                                 ".1.3.6.1.2.1.1.5.0", "s", "hello"});
    ASSERT_EQ(sent.exitCode(), 0) << sent.err;
    OM_sint32 primitive = 0, mode = 0, completion = 0, id = 0;
    MP_status rext = MP_SUCCESS;
    OM_private_object aext = nullptr;
    for (int i = 0; i < 100 && completion != MP_T_INCOMING; i++) {
        MP_Waiting_Sessions w[] = {{session_, OM_FALSE}, {nullptr, OM_FALSE}};
        mp_wait(w, ws, 300);
        ASSERT_EQ(mp_receive(session_, &primitive, &mode, &completion, &rext, &aext, &id), MP_SUCCESS);
    }
    ASSERT_EQ(completion, MP_T_INCOMING) << pmdtest::pmdLog();
    EXPECT_EQ(primitive, MP_EVENT_REPORT_IND);
    EXPECT_EQ(mode, MP_T_NON_CONFIRMED);
    EXPECT_EQ(rext, MP_SUCCESS);
    EXPECT_EQ(g_seen.message,
              "A4 ent2B06010401CE0F agent7F000001 g6 s17 ts4242 n1 4:2B06010201010500=68656C6C6F");
    if (aext) om_delete(aext);
}

TEST_F(SnmpServices, AnXmpTrapIsLoggedBySnmptrapdAsSnmptrapsOwnIs) {
    uint16_t port = 0;
    int probe = qztest::bindLoopback(SOCK_DGRAM, &port);
    ASSERT_GE(probe, 0);
    close(probe);
    std::string dir = qztest::makeTempDir("xmp-trapd");
    qztest::writeFile(dir + "/snmptrapd.conf", "disableAuthorization yes\n");
    std::string log = dir + "/traps.log";
    pid_t trapd = qztest::startProgram({"/usr/sbin/snmptrapd", "-f", "-C", "-c", dir + "/snmptrapd.conf", "-On",
                                        "-Lf", log, "-F", "%N %w %q %t %v\n", "udp:127.0.0.1:" + std::to_string(port)});
    ASSERT_GT(trapd, 0);
    // Up once a trap of its own comes through.
    auto lines = [&] {
        std::string text = qztest::readFile(log);
        std::vector<std::string> out;
        std::stringstream in(text);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(".1.3.6.1.4.1.9999 ", 0) == 0) out.push_back(l);
        return out;
    };
    auto snmptrap = [&] {
        return qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(port),
                                   ".1.3.6.1.4.1.9999", "127.0.0.1", "6", "17", "4242", ".1.3.6.1.2.1.1.5.0", "s",
                                   "hello"})
            .exitCode();
    };
    ASSERT_TRUE(qztest::eventually([&] { return snmptrap() == 0 && !lines().empty(); }, 20000))
        << qztest::readFile(log);
    size_t before = lines().size();
    g_port = port;
    g_community = "public";
    OM_private_object arg = argument(kTrapArgumentOid, "1.3.6.1.2.1.1.5.0");
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    // Sent unconfirmed even with the default, confirmed, context.
    ASSERT_EQ(mp_event_report_req(session_, nullptr, arg, &result, &invoke), MP_SUCCESS);
    EXPECT_EQ(result, nullptr);
    OM_sint32 completion = 0;
    ASSERT_EQ(mp_receive(session_, nullptr, nullptr, &completion, nullptr, nullptr, nullptr), MP_SUCCESS);
    EXPECT_EQ(completion, MP_T_NOTHING);
    ASSERT_TRUE(qztest::eventually([&] { return lines().size() > before; }, 20000))
        << qztest::readFile(log) << pmdtest::pmdLog();
    // snmptrapd writes each trap with the second it came in (the fourth
    // field): the rest of the line is the trap's own.
    const auto withoutTime = [](const std::string& line) {
        std::istringstream in(line);
        std::string out, word;
        for (int n = 0; in >> word; ++n)
            if (n != 3) out += word + " ";
        return out;
    };
    std::vector<std::string> all = lines();
    EXPECT_EQ(withoutTime(all.back()), withoutTime(all.front())) << all.back() << "\n" << all.front();
    qztest::stopProgram(trapd);
    om_delete(arg);
}

}  // namespace
