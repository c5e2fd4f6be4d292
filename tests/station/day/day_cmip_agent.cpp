// day_cmip_agent: the CMIP agent of a node of the day's network. Bound to
// its node's postmaster, it reports one confirmed event about its managed
// object (its class, the node named by its address) to the station's event
// log ("ems_sieve_agent") at the address given, and waits for its answer.
//
// usage: day_cmip_agent <station address> <node address> <object class> <event type> <event number>
// Exits 0 once the report is confirmed; 2 on a bad command line, 3 when the
// postmaster takes no bind, 4 when the report is refused, 5 when an error
// comes back for it, 6 when no answer comes within a minute.
#include <arpa/inet.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"

namespace {

// A dotted identifier's arcs; empty when it is none.
std::vector<QZcOIdType> arcsOf(const char* text) {
    std::vector<QZcOIdType> arcs;
    const char* p = text;
    while (*p != '\0') {
        char* end = nullptr;
        const unsigned long arc = std::strtoul(p, &end, 10);
        if (end == p || (*end != '.' && *end != '\0') || arc > 0xFFFFFFFFul) return {};
        arcs.push_back(static_cast<QZcOIdType>(arc));
        p = *end == '.' ? end + 1 : end;
    }
    return arcs.size() >= 2 && arcs.size() <= 32 ? arcs : std::vector<QZcOIdType>{};
}

int usage() {
    std::fputs("usage: day_cmip_agent <station address> <node address> <object class> <event type> <event number>\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return usage();
    in_addr station{}, node{};
    std::vector<QZcOIdType> classArcs = arcsOf(argv[3]), typeArcs = arcsOf(argv[4]);
    std::vector<QZcOIdType> nameArcs = arcsOf("1.3.6.1.2.1.1.5");
    char* end = nullptr;
    const long number = std::strtol(argv[5], &end, 10);
    if (inet_pton(AF_INET, argv[1], &station) != 1 || inet_pton(AF_INET, argv[2], &node) != 1 || classArcs.empty() ||
        typeArcs.empty() || end == argv[5] || *end != '\0' || number < 0 || number > 0x7FFFFFFF) {
        std::fprintf(stderr, "day_cmip_agent: not an address, an object identifier or a number among the arguments\n");
        return usage();
    }

    QZcRcvHandle sd = -1;
    const int32_t bind = QZcOpen(nullptr, "day_cmip_agent", nullptr, nullptr, &sd);
    if (bind < 0) {
        std::fprintf(stderr, "day_cmip_agent: the postmaster takes no bind (%d)\n", bind);
        return 3;
    }

    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = {static_cast<uint16_t>(classArcs.size()), classArcs.data()};
    QZcRelativeDistinguishedName rdn{};
    rdn.n = 1;
    rdn.ava[0].attributeType = {static_cast<uint16_t>(nameArcs.size()), nameArcs.data()};
    rdn.ava[0].attributeValue.t = QZC_VAL_SYSID;
    rdn.ava[0].attributeValue.u.sysid.t = QZC_SYSID_INET;
    std::memcpy(rdn.ava[0].attributeValue.u.sysid.u.inetAddr, &node.s_addr, 4);
    QZcObjectInstance oi{};
    oi.t = QZC_OI_DN;
    oi.u.dn.n = 1;
    oi.u.dn.v[0] = &rdn;
    QZcObject object{&oc, &oi};

    QZcValue value{};
    value.t = QZC_VAL_OS;
    value.u.os.t = QZC_OS_NUMBER;
    value.u.os.u.number = static_cast<int32_t>(number);
    unsigned char encoded[20];
    const int n = QZcEncode(&value, encoded, sizeof encoded);
    if (n < 0) {
        std::fprintf(stderr, "day_cmip_agent: the event's number does not encode (%d)\n", n);
        QZcClose(bind);
        return 4;
    }
    QZcEventInfo info{1, n, encoded};

    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    QZcGenTime when{static_cast<int16_t>(tm.tm_sec),  static_cast<int16_t>(tm.tm_min),
                    static_cast<int16_t>(tm.tm_hour), static_cast<int16_t>(tm.tm_mday),
                    static_cast<int16_t>(tm.tm_mon),  static_cast<int16_t>(tm.tm_year + 1900),
                    0, 0, 0, 1};
    QZcEventType type{};
    type.t = QZC_GLOBAL_FORM;
    type.u.globalForm = {static_cast<uint16_t>(typeArcs.size()), typeArcs.data()};
    // The station by its address and its event log by name: an event report
    // goes where its sender sends it, else to this node's own registrations.
    QZcAddress to{};
    to.t = QZC_ADDR_NETWORK;
    to.u.network_address.t = QZC_NETADDR_IP;
    std::memcpy(to.u.network_address.u.ipAddress, &station.s_addr, 4);
    QZcOpParmsPair vv[] = {{QZC_KW_EVENT_INFO, reinterpret_cast<QZcOpVarType>(&info)},
                           {QZC_KW_EVENT_TIME, reinterpret_cast<QZcOpVarType>(&when)},
                           {QZC_KW_DEST_ADDRESS, reinterpret_cast<QZcOpVarType>(&to)},
                           {0, nullptr}};
    QZcRcvHandle h = -1;
    int32_t status = 0;
    char eventLog[] = "ems_sieve_agent";
    const int32_t id = QZcEventReq(bind, &object, 1, &type, eventLog, vv, &h, &status);
    if (id < 0 || status < 0) {
        std::fprintf(stderr, "day_cmip_agent: the report is refused (%d, status %d)\n", id, status);
        QZcClose(bind);
        return 4;
    }

    std::vector<unsigned char> room(65536);
    const std::time_t until = std::time(nullptr) + 60;
    for (std::time_t t = std::time(nullptr); t < until; t = std::time(nullptr)) {
        pollfd p{sd, POLLIN, 0};
        if (poll(&p, 1, int(until - t) * 1000) != 1) break;
        QZcPDUCntl c{};
        const int32_t rc = QZcReceive(sd, 0, &c, static_cast<int32_t>(room.size()), room.data());
        if (rc < 0) {
            std::fprintf(stderr, "day_cmip_agent: the postmaster's link is lost (%d)\n", rc);
            QZcClose(bind);
            return 5;
        }
        // An error report carries nothing for the buffer (0): it is the
        // answer all the same.
        if (c.u.msg.req_id != id || c.u.msg.fu_type != QZC_FU_EVENT) {
            std::fprintf(stderr,
                         "day_cmip_agent: passed over: operation %d, primitive %d, id %d (the report's %d), error %d\n",
                         c.u.msg.fu_type, c.u.msg.primitive, c.u.msg.req_id, id, c.u.msg.error);
            continue;
        }
        if (c.u.msg.error != 0) {
            std::fprintf(stderr, "day_cmip_agent: the report came back with error %d\n", c.u.msg.error);
            QZcClose(bind);
            return 5;
        }
        if (c.u.msg.primitive == QZC_PRIM_CONFIRMATION) {
            std::printf("confirmed %d\n", id);
            QZcClose(bind);
            return 0;
        }
    }
    std::fputs("day_cmip_agent: no answer to the report within a minute\n", stderr);
    QZcClose(bind);
    return 6;
}
