// daemonquery: asks the manager agent daemon on the server station for its
// table of the system's daemons and prints who runs.

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzsnmp.h"
#include "qzsnmp_api.h"
#include "qzsnmp_dump.h"
#include "qzsnmp_errors.h"
#include "snmpcmds_msg.h"
#include "zrsec.h"
#include "zrsnmp.h"

namespace {

const char* progname = "";
int32_t retries = -1;
int32_t interval = -1;
int32_t remotePort = 65535;
const ObjectID daemonStatus[] = {1, 3, 6, 1, 4, 1, 2, 6, 4, 6, 4, 1};
constexpr int kMaxNames = 101;

// The server station: this station's own name, unless a client station's
// setting names its server.
const char* QZDefaultServerName() {
    static char name[256];
    FILE* f = fopen("/usr/QZ/conf/server.name", "r");
    if (f) {
        bool got = fgets(name, sizeof name, f) != nullptr;
        fclose(f);
        if (got) {
            name[strcspn(name, "\r\n")] = '\0';
            if (name[0]) return name;
        }
    }
    if (gethostname(name, sizeof name) != 0) return nullptr;
    name[sizeof name - 1] = '\0';
    return name[0] ? name : nullptr;
}

[[noreturn]] void usage() {
    fprintf(stderr,
            "usage: %s [-d] [-t timeout] [-r retries] [-p port] [-c community] [-s server] [daemonname ... ]\n"
            "     -d    Dump PDUs to standard output.\n"
            "     -t    Timeout value.\n"
            "     -r    Number of times to retry.\n"
            "     -p    Destination port.\n"
            "     -c    Specify Community name for the request.\n"
            "     -s    Specify a different server hostname.\n",
            progname);
    exit(1);
}

void row(const QZsnmpVarBind* name, const QZsnmpVarBind* state) {
    char text[92];
    size_t n = name->val_len < sizeof text - 1 ? name->val_len : sizeof text - 1;
    memcpy(text, name->val.string, n);
    text[n] = '\0';
    int32_t s = 0;
    if (state->val.integer) memcpy(&s, state->val.integer, 4);
    printf("%-20.20s   %-5s\n", text, s == 1 ? "RUNNING" : "NOT RUNNING");
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    progname = _QZbasename(argv[0]);
    const char* community = nullptr;
    const char* server = nullptr;
    int c;
    opterr = 0;
    while ((c = getopt(argc, argv, "+?dt:r:p:s:c:")) != -1) {
        switch (c) {
        case 'd':
            QZsnmpDumpPacket = 1;
            break;
        case 't':
            interval = atoi(optarg);
            break;
        case 'r':
            retries = atoi(optarg);
            break;
        case 'p':
            // Read as atoi reads it, but a port the session's 16 bits would
            // turn into another port is refused.
            remotePort = atoi(optarg);
            if (remotePort < 1 || remotePort > 65535) {
                fprintf(stderr, "%s: invalid integer value \"%s\" for remote port.\n", progname, optarg);
                return 1;
            }
            break;
        case 's':
            server = optarg;
            break;
        case 'c':
            community = optarg;
            break;
        default:
            usage();
        }
    }
    std::vector<const char*> names;
    for (int i = optind; i < argc && static_cast<int>(names.size()) < kMaxNames; ++i) names.push_back(argv[i]);
    if (!server) {
        server = QZDefaultServerName();
        if (!server) {
            fprintf(stderr, _snmpCmdsMsg(1, 203, "%s: Cannot determine default server name.\n"), progname);
            return 1;
        }
    }
    QZsnmpSession* session = QZsnmpOpen(community, server, retries, interval, 65535, remotePort, nullptr, nullptr);
    if (!session) {
        fprintf(stderr, "%s: %s.\n", progname, QZsnmpErrString(QZsnmpErrno));
        return 1;
    }
    int rows = 0, columns = 0;
    zrSnmpTable* table = zrSnmpBlockingGetTable(session, daemonStatus, 12, &rows, &columns);
    if (!table || table->error_status != 0) {
        fprintf(stderr, _snmpCmdsMsg(1, 201, "\n%s: Cannot contact the %s daemon for daemon status.\n"), progname,
                "mgragentd");
        fprintf(stderr, _snmpCmdsMsg(1, 202, "Make sure that the %s daemon is running on the server.\n"),
                "mgragentd");
        return 1;
    }
    printf("%-20.20s   %-5s\n", "Daemon Name", "Status");
    printf("%-20.20s   %-5s\n", "-----------", "------");
    if (names.empty()) {
        for (int r = 0; r < rows; ++r) {
            QZsnmpVarBind* n = zrSnmpGetTableElement(table, rows, r, 0);
            QZsnmpVarBind* s = zrSnmpGetTableElement(table, rows, r, 1);
            if (n && s) row(n, s);
        }
    }
    for (const char* want : names) {
        size_t len = strlen(want);
        bool found = false;
        for (int r = 0; r < rows && !found; ++r) {
            QZsnmpVarBind* n = zrSnmpGetTableElement(table, rows, r, 0);
            QZsnmpVarBind* s = zrSnmpGetTableElement(table, rows, r, 1);
            if (n && s && n->val_len == len && (len == 0 || memcmp(n->val.string, want, len) == 0)) {
                row(n, s);
                found = true;
            }
        }
        if (!found) printf(_snmpCmdsMsg(1, 200, "Could not find the requested daemon: %s.\n"), want);
    }
    zrSnmpFreeTable(table);
    return 0;
}
