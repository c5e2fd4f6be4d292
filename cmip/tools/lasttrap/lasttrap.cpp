// lasttrap: tells the event services through the postmaster that a local
// address is obsolete, with one unconfirmed event report to
// "ems_sieve_agent" naming this station by its IPv4 address.
#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qzc_ber.h"
#include "qzc_pmclient.h"
#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "qzhost.h"

namespace {

// Prints, then the library ends the failing encoding as it always does.
void onCodecError(int value) { std::fprintf(stderr, "aaerror: val = %d\n", value); }

// A dotted identifier into arcs; the count of pieces.
int parseOid(const char* text, QZcOIdType* arcs, int max) {
    char work[33];
    std::snprintf(work, sizeof work, "%s", text);
    int n = 0;
    for (char* save = nullptr, *p = strtok_r(work, ".", &save); p && n < max; p = strtok_r(nullptr, ".", &save))
        arcs[n++] = static_cast<QZcOIdType>(std::atoi(p));
    return n;
}

int usage() {
    std::fputs("lasttrap: -l <local address>\nusage: lasttrap -l <local address>\n", stderr);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    int c;
    bool given = false;
    int local = 0;
    opterr = 0;
    while ((c = getopt(argc, argv, "l:")) != -1) {
        if (c != 'l') return usage();
        local = std::atoi(optarg);
        given = true;
    }
    if (!given || optind < argc) return usage();
    aaseterrorhook(onCodecError);

    QZcRcvHandle rcv = -1;
    int32_t bind = QZcOpen(nullptr, nullptr, nullptr, "QZCARPAANY", &rcv);
    if (bind < 0) {
        std::fputs("Can't Open to Postmaster\n", stderr);
        return -2;
    }
    char empty[1] = {0};
    int32_t one = 1;
    psc_special special{0, empty, 2, reinterpret_cast<unsigned char*>(&one), 4};
    if (p_control(static_cast<short>(bind), PSC_SPECIAL, &special) < 0) {
        std::fputs("Can't perform control on Postmaster\n", stderr);
        QZcClose(bind);
        return -3;
    }
    QZcOIdType systemArcs[32], eventArcs[32];
    int systemLen = parseOid("1.3.6.1.2.1.9.3", systemArcs, 32);
    int eventLen = parseOid("1.3.6.1.4.1.59413.2.2.6.6", eventArcs, 32);

    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    struct hostent* he = gethostbyname_new(host);
    if (!he || he->h_addrtype != AF_INET || !he->h_addr_list || !he->h_addr_list[0]) {
        std::fprintf(stderr, "lasttrap: %s has no IPv4 address\n", host);
        QZcClose(bind);
        return -1;
    }
    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    oc.u.globalForm = {static_cast<uint16_t>(systemLen), systemArcs};
    QZcRelativeDistinguishedName rdn{};
    rdn.n = 1;
    rdn.ava[0].attributeType = {static_cast<uint16_t>(systemLen), systemArcs};
    rdn.ava[0].attributeValue.t = QZC_VAL_SYSID;
    rdn.ava[0].attributeValue.u.sysid.t = QZC_SYSID_INET;
    std::memcpy(rdn.ava[0].attributeValue.u.sysid.u.inetAddr, he->h_addr_list[0], 4);
    QZcObjectInstance oi{};
    oi.t = QZC_OI_DN;
    oi.u.dn.n = 1;
    oi.u.dn.v[0] = &rdn;
    QZcObject object{&oc, &oi};

    QZcValue address{};
    address.t = QZC_VAL_OS;
    address.u.os.t = QZC_OS_NUMBER;
    address.u.os.u.number = local;
    unsigned char encoded[20];
    int n = QZcEncode(&address, encoded, sizeof encoded);
    if (n < 0) {
        std::fprintf(stderr, "QZcEncode failed, ret = %d\n", n);
        QZcClose(bind);
        return -4;
    }
    QZcEventInfo info{1, n, encoded};

    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    QZcGenTime when{static_cast<int16_t>(tm.tm_sec),  static_cast<int16_t>(tm.tm_min),
                    static_cast<int16_t>(tm.tm_hour), static_cast<int16_t>(tm.tm_mday),
                    static_cast<int16_t>(tm.tm_mon),  static_cast<int16_t>(tm.tm_year + 1900),
                    0, 0, 0, 1};
    QZcEventType type{};
    type.t = QZC_GLOBAL_FORM;
    type.u.globalForm = {static_cast<uint16_t>(eventLen), eventArcs};
    QZcOpParmsPair vv[] = {{QZC_KW_EVENT_INFO, reinterpret_cast<QZcOpVarType>(&info)},
                           {QZC_KW_EVENT_TIME, reinterpret_cast<QZcOpVarType>(&when)},
                           {0, nullptr}};
    char destination[] = "ems_sieve_agent";
    QZcRcvHandle h = -1;
    int32_t status = 0;
    int32_t id = QZcEventReq(bind, &object, 0, &type, destination, vv, &h, &status);
    if (id < 0 || status < 0) {
        std::fprintf(stderr, "id = %d, status = %d\n", id, status);
        QZcClose(bind);
        return -5;
    }
    QZcClose(bind);
    return 0;
}
