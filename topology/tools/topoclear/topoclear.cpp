// topoclear: empties the topology tables of the relational store and puts
// the four class rows back, in one transaction, so that the topology can be
// written there again from the start. Refuses while qztopmd runs: the daemon
// holds the topology it loaded and would write it back over the emptied tables.
#include "clearops.h"
#include "dbconf.h"
#include "topo_events.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int clear = 0;
const char* command = "topoclear";

[[noreturn]] void printUsage() {
    const char* base = strrchr(command, '/');
    base = base ? base + 1 : command;
    fprintf(stderr, "Usage: %s {-C} [-v]\n", base);
    fputs("\t-C\t\tClear the topology Oracle SQL tables.\n", stderr);
    fputs("\t-v\t\tVerbose mode.\n", stderr);
    exit(1);
}

void parseOptions(int argc, char** argv) {
    if (argv[0] && argv[0][0]) command = argv[0];
    int c;
    while ((c = getopt(argc, argv, ":Cv")) != -1) {
        switch (c) {
        case 'C':
            clear = 1;
            break;
        case 'v':
            verbose = 1;
            break;
        default:
            printUsage();
        }
    }
    // One operand is accepted and not used.
    if (argc - optind > 1 || !clear) printUsage();
}

// The relational-interface object's name from dbconf.dat, or exit 1.
void checkDbConf(char* objectName, size_t size) {
    DbConfRecord record{};
    int read = readDbConf(&record);
    explicit_bzero(record.password, sizeof record.password);
    if (read != 0) exit(1);
    switch (dbConfState(record)) {
    case DbConfState::kOtherKind:
        fprintf(stderr, "dbconf.dat is not configured for %s database.\n", record.kind);
        exit(1);
    case DbConfState::kOutOfDate:
        fputs("dbconf.dat is out of date. Relational database support needs to be re-configured\n", stderr);
        exit(1);
    case DbConfState::kCurrent:
        snprintf(objectName, size, "%s", record.server);
        break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (pingTopologyServer(nullptr)) {
        fputs("ERROR: There is an qztopmd executing, run qzstop first\n", stderr);
        return 1;
    }
    parseOptions(argc, argv);

    char objectName[100];
    checkDbConf(objectName, sizeof objectName);

    QDL_Instance object = 0;
    QDL_Connection connection = 0;
    connectQdl(objectName, &object, &connection);
    if (verbose) fputs("TRACE: Connected to database.\n", stderr);
    int cleared = clearTopologyTables(object, connection);
    if (verbose) fputs("TRACE: Disconnecting from database\n", stderr);
    int released = releaseQdl(object, connection);
    if (verbose) fputs("TRACE: Done\n", stderr);
    return cleared ? cleared : released;
}
