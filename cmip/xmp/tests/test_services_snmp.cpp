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
#include "snmp_standin.h"
#include "snmpd_fixture.h"
#include "xmp_services.h"
#include "xom_fixture.h"

namespace {

using namespace snmpstandin;
using xomtest::intDesc;
using svctest::intOf;
using svctest::isClass;
using svctest::paramOf;

inline const OM_uint8 kGetArgumentOid[] = SN_OID(3004);
inline const OM_uint8 kSetArgumentOid[] = SN_OID(3008);
inline const OM_uint8 kSetResultOid[] = SN_OID(3009);
inline const OM_uint8 kTrapArgumentOid[] = SN_OID(3010);
constexpr OM_type kName = 3200;   // the binding's name, BER contents of its identifier
constexpr OM_type kNumber = 3201;  // a set's INTEGER value

// Where the requests go.
uint16_t g_port = 0;
std::string g_community;

OM_return_code argumentPack(IMP_OBJECT* o, IMP_SAF_REQ* r, void**) {
    auto* m = static_cast<PEISNMPMsg*>(_mp_malloc_list(&r->pmem, sizeof(PEISNMPMsg), OM_TRUE));
    auto* b = static_cast<PEIVarBind*>(_mp_malloc_list(&r->pmem, sizeof(PEIVarBind), OM_TRUE));
    auto* a = static_cast<ADDR_T*>(_mp_malloc_list(&r->pmem, sizeof(ADDR_T), OM_TRUE));
    if (!m || !b || !a) return OM_MEMORY_INSUFFICIENT;
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_type_query(o, kName, &index, &present, &slot) != OM_SUCCESS || !present) return OM_NOT_PRESENT;
    const OM_string& name = *static_cast<OM_string*>(slot);
    b->name.length = static_cast<uint16_t>(name.length);
    const void* p = name.elements;
    memcpy(b->name.id, &p, sizeof p);
    b->ovalue.t = 5;
    if (_mp_type_query(o, kNumber, &index, &present, &slot) == OM_SUCCESS && present) {
        b->ovalue.t = 2;
        b->ovalue.v.snumber = *static_cast<OM_sint32*>(slot);
    }
    int op = r->preq->fu.op;
    m->t = op == 6 ? 0x4001 : op == 1 ? 0x4003 : 0x4000;
    m->v.get_request.variable_bindings.n = 1;
    m->v.get_request.variable_bindings.v[0] = b;
    r->ppeimsg = m;
    a->t = ADDR_REMOTE;
    a->u.rm_addr.t = RM_ADDR;
    a->u.rm_addr.u.addr.sin_family = AF_INET;
    a->u.rm_addr.u.addr.sin_port = htons(g_port);
    a->u.rm_addr.u.addr.sin_addr.s_addr = inet_addr("127.0.0.1");
    r->preq->destination_address = a;
    r->preq->snmp_info.mask |= P_SNMP_COMMUNITY;
    r->preq->snmp_info.community_name.length = static_cast<int32_t>(g_community.size());
    r->preq->snmp_info.community_name.value = reinterpret_cast<unsigned char*>(&g_community[0]);
    return OM_SUCCESS;
}

// A trap of enterprise 1.3.6.1.4.1.9999 from 127.0.0.1, specific trap 17,
// time stamp 4242, with its one binding's name and a string value "hello".
OM_return_code trapPack(IMP_OBJECT* o, IMP_SAF_REQ* r, void** t) {
    OM_return_code rc = argumentPack(o, r, t);
    if (rc != OM_SUCCESS) return rc;
    auto* m = static_cast<PEISNMPMsg*>(r->ppeimsg);
    PEIVarBind* b = m->v.get_request.variable_bindings.v[0];
    m->v.get_request.variable_bindings = PEIVarBindList{};
    static const char kEnterprise[] = "\x2B\x06\x01\x04\x01\xCE\x0F";
    static char kHello[] = "hello";
    m->t = 0x4004;
    PEISNMPMsg_trap& trap = m->v.trap;
    trap.enterprise.length = 7;
    const void* p = kEnterprise;
    memcpy(trap.enterprise.id, &p, sizeof p);
    trap.agent_addr.v.internet.length = 4;
    memcpy(trap.agent_addr.v.internet.value, "\x7F\x00\x00\x01", 4);
    trap.generic_trap = 6;
    trap.specific_trap = 17;
    trap.time_stamp = 4242;
    b->ovalue.t = 4;
    b->ovalue.v.sstring.length = 5;
    b->ovalue.v.sstring.value = reinterpret_cast<unsigned char*>(kHello);
    trap.variable_bindings.n = 1;
    trap.variable_bindings.v[0] = b;
    return OM_SUCCESS;
}

const IMP_ATTRIBUTE kArgumentAttrs[] = {
    SN_ATTR(kName, OM_S_OBJECT_IDENTIFIER_STRING, IMP_ATTR_LIMITS(), 0xFF, 0),
    SN_ATTR(kNumber, OM_S_INTEGER, IMP_ATTR_LIMITS(), 0xFF, 0),
};
const IMP_CONCRETE_DATA kArgumentCd = {2,       kArgumentAttrs, 0x575,   nullptr, nullptr, nullptr,
                                       nullptr, nullptr,        argumentPack, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY kGetArgument = {cls10(kGetArgumentOid),
                                              OM_object_identifier{10, const_cast<OM_uint8*>(IMP_D_MP_C_GET_ARGUMENT)},
                                              "MP_C_SNMP_GET_ARGUMENT", &kArgumentCd};
const IMP_PACKAGE_CLASS_ENTRY kSetArgument = {cls10(kSetArgumentOid),
                                              OM_object_identifier{10, const_cast<OM_uint8*>(IMP_D_MP_C_SET_ARGUMENT)},
                                              "MP_C_SNMP_SET_ARGUMENT", &kArgumentCd};
const IMP_CONCRETE_DATA kTrapCd = {2,       kArgumentAttrs, 0x575,    nullptr,      nullptr, nullptr,
                                   nullptr, nullptr,        trapPack, resultUnpack, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY kTrapArgument = {
    cls10(kTrapArgumentOid), OM_object_identifier{10, const_cast<OM_uint8*>(IMP_D_MP_C_EVENT_REPORT_ARGUMENT)},
    "MP_C_SNMP_TRAP_ARGUMENT", &kTrapCd};
const IMP_PACKAGE_CLASS_ENTRY kSetResult = {cls10(kSetResultOid), kObjectTop, "MP_C_SNMP_SET_RESULT", &kResultCd};
const IMP_PACKAGE_CLASS_ENTRY* const kSnmpClasses[] = {&kGetArgument, &kSetArgument, &kResultEntry,
                                                       &kSetResult,   &kErrorEntry,  &kResponseEntry,
                                                       &kTrapArgument};
const IMP_PACKAGE_ENTRY kSnmpPackage = {
    LINK_element{}, 0xC0000100u, "SNMP", OM_object_identifier{8, const_cast<OM_uint8*>(kPkg)},
    3004, 7, kSnmpClasses, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};

// The BER contents of a dotted identifier.
std::string oidOctets(const std::string& dotted) {
    std::vector<uint32_t> arcs;
    std::stringstream in(dotted);
    for (std::string part; std::getline(in, part, '.');)
        if (!part.empty()) arcs.push_back(static_cast<uint32_t>(std::stoul(part)));
    std::string out(1, static_cast<char>(arcs[0] * 40 + arcs[1]));
    for (size_t i = 2; i < arcs.size(); i++) {
        std::string rev;
        uint32_t v = arcs[i];
        do {
            rev.push_back(static_cast<char>((v & 0x7F) | (rev.empty() ? 0 : 0x80)));
            v >>= 7;
        } while (v);
        out.append(rev.rbegin(), rev.rend());
    }
    return out;
}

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
    std::vector<std::string> all = lines();
    EXPECT_EQ(all.back(), all.front());
    qztest::stopProgram(trapd);
    om_delete(arg);
}

}  // namespace
