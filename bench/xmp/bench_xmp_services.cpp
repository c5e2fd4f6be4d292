// Two round trips of an XMP application, each beside its anchor in the
// same run:
//  - a synchronous CMIS get through pmd to an agent that answers with a get
//    result of 16 attributes, against the postmaster's bare relay of the
//    same octets (a raw postmaster client sending the PDU the XMP request
//    carries and reading the same answer, through the same pmd to the same
//    agent): at most 2.0 times its time;
//  - a synchronous SNMP get of sysDescr.0 through pmd to Debian's snmpd,
//    against net-snmp's snmp_synch_response of the same variable on the
//    same agent through a bare datagram relay (bench/snmp_relay.h), which
//    takes the two hops pmd takes and does nothing else: at most 1.3 times
//    its time. net-snmp's get sent to snmpd itself is printed beside it
//    (figureLine): it saves those hops, which no application of the
//    station, whose SNMP goes through pmd, can.
// Each figure is the time of one round trip.
//
// The classes are those that stand in for the CMIS and SNMP packages in
// the library's tests, with a get result of 16 integer attributes; the
// SNMP result's stand-in keeps the response as text.
//
// The program re-runs itself inside tools/qz-isolate, so pmd is its own.
#include "../figures.h"
#include "../pmd_start.h"
#include "../reexec_isolated.h"
#include "../snmp_relay.h"

#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmis_standin.h"
#include "netsnmp_get.h"
#include "pmd_wire.h"
#include "qztest.h"
#include "snmp_request_standin.h"
#include "snmpd_fixture.h"
#include "xmp_services.h"

namespace {

using Clock = std::chrono::steady_clock;
using pmdwire::Link;
using pmdwire::Octets;

using qzbench::kPmdSocket;
constexpr int kAttributes = 16;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The get result of 16 attributes, [0] to [15] IMPLICIT INTEGER.
#define BX_ATTR(n) \
    {static_cast<OM_type>(2300 + (n)), OM_S_INTEGER, "BENCH_VALUE", IMP_ATTR_LIMITS(), 0xFFFFFFFFu, nullptr, nullptr, \
     nullptr, nullptr, nullptr, OM_FALSE, 0x80, (n)}
const IMP_ATTRIBUTE kResultAttrs[kAttributes] = {BX_ATTR(0),  BX_ATTR(1),  BX_ATTR(2),  BX_ATTR(3),
                                                 BX_ATTR(4),  BX_ATTR(5),  BX_ATTR(6),  BX_ATTR(7),
                                                 BX_ATTR(8),  BX_ATTR(9),  BX_ATTR(10), BX_ATTR(11),
                                                 BX_ATTR(12), BX_ATTR(13), BX_ATTR(14), BX_ATTR(15)};
const IMP_CONCRETE_DATA kResultCd = {kAttributes, kResultAttrs, 0x575,   nullptr, nullptr, nullptr,
                                     nullptr,     nullptr,      nullptr, nullptr, nullptr, IMP_CLASS_SEQUENCE};
const IMP_PACKAGE_CLASS_ENTRY kResult = {OM_object_identifier{10, const_cast<OM_uint8*>(cmisstandin::kGetResultOid)},
                                         cmisstandin::common(IMP_D_MP_C_GET_RESULT), "BENCH_GET_RESULT", &kResultCd};
const IMP_PACKAGE_CLASS_ENTRY* const kClasses[] = {&cmisstandin::kGetArgument, &kResult, &cmisstandin::kLinkedReply};
const IMP_PACKAGE_ENTRY kPackage = {
    LINK_element{}, 0xC0000100u, "CMIS", OM_object_identifier{8, const_cast<OM_uint8*>(cmisstandin::kPkg)},
    2001, 3, kClasses, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr};

Octets resultPdu() {
    Octets body;
    for (int i = 0; i < kAttributes; i++) {
        body.push_back(static_cast<uint8_t>(0x80 | i));
        body.push_back(0x02);
        body.push_back(0x01);
        body.push_back(static_cast<uint8_t>(i));
    }
    Octets seq = {0x30, static_cast<uint8_t>(body.size())};
    seq.insert(seq.end(), body.begin(), body.end());
    Octets pdu = {0xA4, static_cast<uint8_t>(seq.size())};
    pdu.insert(pdu.end(), seq.begin(), seq.end());
    return pdu;
}

// The agent: answers every indication with the 16-attribute result.
[[noreturn]] void agent(Link l, int agentId) {
    const Octets pdu = resultPdu();
    for (;;) {
        pmdwire::ReadRsp ind;
        if (!l.read(&ind, 600000)) _exit(0);
        pmdwire::Op rsp;
        rsp.appId = agentId;
        rsp.tid = ind.tid;
        rsp.mode = 3;
        rsp.op = ind.op;
        rsp.peitype = 3;
        rsp.contents = pdu;
        if (!l.send(pmdwire::operationReq(rsp))) _exit(3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    const int n = qzbench::quick() ? 100 : (argc > 1 ? atoi(argv[1]) : 3000);

    pid_t pmdPid = qzbench::startPmd();
    if (pmdPid <= 0) return 1;
    Link agentLink = Link::unix(kPmdSocket);
    int agentId = agentLink.open("bench-agent");
    if (agentId <= 0) return 1;
    fflush(nullptr);
    pid_t agentPid = fork();
    if (agentPid == 0) agent(std::move(agentLink), agentId);
    agentLink = Link();

    // The XMP side.
    {
        OM_workspace first = mp_initialize();
        if (!first) return 1;
        for (const IMP_PACKAGE_ENTRY* p : {&kPackage, &snmpreq::kSnmpPackage}) {
            OM_object_identifier id = p->oid;
            if (!_mp_package_feature_add(&id, p->pname, p)) return 1;
        }
        mp_shutdown(first);
    }
    OM_workspace ws = mp_initialize();
    OM_private_object session = nullptr;
    if (!ws || mp_bind(nullptr, ws, &session) != MP_SUCCESS) {
        fprintf(stderr, "mp_bind failed\n%s", qztest::readFile("/usr/QZ/log/pmd.log").c_str());
        return 1;
    }
    cmisstandin::g_destination = static_cast<short>(agentId);
    OM_private_object arg = nullptr;
    if (om_create(cmisstandin::common(cmisstandin::kGetArgumentOid), OM_TRUE, ws, &arg) != OM_SUCCESS) return 1;
    OM_descriptor value[2]{};
    value[0].type = cmisstandin::kValue;
    value[0].syntax = OM_S_INTEGER;
    value[0].value.integer = 7;
    value[1].type = OM_NO_MORE_TYPES;
    if (om_put(arg, OM_REPLACE_ALL, value, nullptr, 0, 0) != OM_SUCCESS) return 1;

    // The relay's side: the same PDU the XMP request carries.
    Link raw = Link::unix(kPmdSocket);
    int rawId = raw.open("bench-manager");
    if (rawId <= 0) return 1;
    pmdwire::Op get;
    get.appId = rawId;
    get.toAppId = agentId;
    get.peitype = 3;
    get.contents = {0xA3, 0x05, 0x30, 0x03, 0x80, 0x01, 0x07};

    bool failed = false;
    auto throughXmp = [&](qzbench::Figure* f) {
        auto t0 = Clock::now();
        for (int i = 0; i < n && !failed; i++) {
            OM_private_object result = nullptr;
            OM_sint invoke = 0;
            if (mp_get_req(session, nullptr, arg, &result, &invoke) != MP_SUCCESS || !result) {
                failed = true;
                break;
            }
            om_delete(result);
        }
        f->add(1e6 * seconds(t0) / n);
    };
    auto bare = [&](qzbench::Figure* f) {
        auto t0 = Clock::now();
        for (int i = 0; i < n && !failed; i++) {
            get.tid = i % 30000;
            pmdwire::ReadRsp r;
            if (!raw.send(pmdwire::operationReq(get)) || !raw.read(&r, 20000) || r.error ||
                r.contents.size() != resultPdu().size()) {
                failed = true;
                break;
            }
        }
        f->add(1e6 * seconds(t0) / n);
    };
    qzbench::Figure xmp, relay;
    qzbench::inTurns(5, {[&] { throughXmp(&xmp); }, [&] { bare(&relay); }});
    if (failed) return qzbench::failedRoundTrip("a round trip");

    // SNMP: the same variable of the same agent, by XMP through pmd and by net-snmp directly.
    qzsnmptest::TestAgent snmpd;
    if (!qzbench::startAgent(&snmpd)) return 1;
    snmpreq::g_port = snmpd.port();
    snmpreq::g_community = qzsnmptest::TestAgent::kReadCommunity;
    qzbench::SnmpRelay bareRelay;
    if (!bareRelay.start(snmpd.port())) return 1;
    netsnmpget::init();
    void* netsnmpRelayed = netsnmpget::open("127.0.0.1:" + std::to_string(bareRelay.port()),
                                            qzsnmptest::TestAgent::kReadCommunity);
    void* netsnmpDirect = netsnmpget::open(snmpd.peer(), qzsnmptest::TestAgent::kReadCommunity);
    if (!netsnmpRelayed || !netsnmpDirect) return 1;
    OM_private_object snmpArg = nullptr;
    if (om_create(snmpstandin::cls10(snmpreq::kGetArgumentOid), OM_FALSE, ws, &snmpArg) != OM_SUCCESS) return 1;
    std::string name = snmpreq::oidOctets("1.3.6.1.2.1.1.1.0");
    OM_descriptor nameDesc[2]{};
    nameDesc[0].type = snmpreq::kName;
    nameDesc[0].syntax = OM_S_OBJECT_IDENTIFIER_STRING;
    nameDesc[0].value.string = OM_string{static_cast<OM_uint32>(name.size()), &name[0]};
    nameDesc[1].type = OM_NO_MORE_TYPES;
    if (om_put(snmpArg, OM_REPLACE_ALL, nameDesc, nullptr, 0, 0) != OM_SUCCESS) return 1;
    const int snmpN = std::max(50, n / 3);
    auto snmpXmp = [&](qzbench::Figure* f) {
        auto t0 = Clock::now();
        for (int i = 0; i < snmpN && !failed; i++) {
            OM_private_object result = nullptr;
            OM_sint invoke = 0;
            snmpstandin::g_seen.message.clear();
            MP_status st = mp_get_req(session, nullptr, snmpArg, &result, &invoke);
            if (st != MP_SUCCESS || snmpstandin::g_seen.message.empty()) failed = true;
            if (result) om_delete(result);
        }
        f->add(1e6 * seconds(t0) / snmpN);
    };
    auto snmpNetsnmp = [&](void* session, qzbench::Figure* f) {
        auto t0 = Clock::now();
        for (int i = 0; i < snmpN && !failed; i++)
            if (!netsnmpget::getOnce(session)) failed = true;
        f->add(1e6 * seconds(t0) / snmpN);
    };
    // The share of pmd's relay: the PDU XMP sends, sent raw through pmd.
    pmdwire::Op rawGet;
    rawGet.appId = rawId;
    rawGet.toIp = true;
    rawGet.ip = inet_addr("127.0.0.1");
    rawGet.port = htons(snmpd.port());
    rawGet.peitype = 2;
    rawGet.snmp = true;
    rawGet.community = qzsnmptest::TestAgent::kReadCommunity;
    rawGet.contents = {0xA0, 0x1D, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x12, 0x30, 0x10,
                       0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0x05, 0x00};
    rawGet.contents[1] = static_cast<uint8_t>(rawGet.contents.size() - 2);
    rawGet.contents[12] = static_cast<uint8_t>(rawGet.contents.size() - 13);
    rawGet.contents[14] = static_cast<uint8_t>(rawGet.contents.size() - 15);
    const Octets rawGetReq = pmdwire::operationReq(rawGet);
    auto snmpRaw = [&](qzbench::Figure* f) {
        auto t0 = Clock::now();
        for (int i = 0; i < snmpN && !failed; i++) {
            pmdwire::ReadRsp r;
            if (!raw.send(rawGetReq) || !raw.read(&r, 20000) || r.error) failed = true;
        }
        f->add(1e6 * seconds(t0) / snmpN);
    };
    qzbench::Figure snmpOurs, snmpAnchor, snmpDirect, snmpPmd;
    qzbench::inTurns(5, {[&] { snmpXmp(&snmpOurs); }, [&] { snmpNetsnmp(netsnmpRelayed, &snmpAnchor); },
                         [&] { snmpNetsnmp(netsnmpDirect, &snmpDirect); }, [&] { snmpRaw(&snmpPmd); }});
    if (failed) return qzbench::failedRoundTrip("an SNMP get");

    printf("round trip, microseconds                      anchor      XMP\n");
    printf("CMIS get, 16 attributes (pmd's bare relay) %10.1f %8.1f\n", relay.median(), xmp.median());
    printf("SNMP get (snmp_synch_response, bare relay) %10.1f %8.1f\n", snmpAnchor.median(), snmpOurs.median());
    printf("SNMP get (snmp_synch_response, directly)   %10.1f %8.1f\n", snmpDirect.median(), snmpOurs.median());
    printf("SNMP get by a raw client through pmd       %10.1f\n", snmpPmd.median());
    qzbench::warnIfUntrusted("CMIS get of 16 attributes from XMP", xmp.over(relay));
    qzbench::goalLine({"CMIS get of 16 attributes from XMP through pmd, against pmd's bare relay of the same octets",
                       " us", "%.1f", true, 2.0},
                      relay, xmp, xmp.over(relay));
    qzbench::warnIfUntrusted("SNMP get from XMP", snmpOurs.over(snmpAnchor));
    qzbench::goalLine({"synchronous SNMP get of one variable from XMP through pmd to snmpd, against net-snmp's "
                       "snmp_synch_response of it through a bare relay",
                       " us", "%.1f", true, 1.3},
                      snmpAnchor, snmpOurs, snmpOurs.over(snmpAnchor));
    qzbench::figureLine("synchronous SNMP get from XMP through pmd, against net-snmp's snmp_synch_response sent to "
                        "snmpd directly",
                        " us", "%.1f", snmpDirect, snmpOurs, snmpOurs.over(snmpDirect));
    qzbench::figureLine("SNMP get through pmd by a raw postmaster client (pmd's share), against snmp_synch_response "
                        "through a bare relay",
                        " us", "%.1f", snmpAnchor, snmpPmd, snmpPmd.over(snmpAnchor));
    qzbench::figureLine("synchronous SNMP get from XMP, against a raw postmaster client's through pmd (the library's "
                        "share)",
                        " us", "%.1f", snmpPmd, snmpOurs, snmpOurs.over(snmpPmd));
    netsnmpget::close(netsnmpRelayed);
    netsnmpget::close(netsnmpDirect);
    bareRelay.stop();
    snmpd.stop();

    raw = Link();
    mp_unbind(session);
    mp_shutdown(ws);
    kill(agentPid, SIGTERM);
    qztest::waitExit(agentPid, 5000);
    qztest::stopProgram(pmdPid);
    return 0;
}
