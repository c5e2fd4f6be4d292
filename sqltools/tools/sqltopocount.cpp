// sqltopocount: the counts of gateways, networks, segments, nodes and
// interfaces that the topology store keeps.
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "toolframe.h"
#include "zrdbapi.h"

using namespace sqltool;

namespace {

// Reads five topology counts with a single database call and prints them on standard output. main
// runs straight through: options, set-up, open, read, print, close. A failed read ends the run
// with status 1 before any count is printed.
const Usage kUsage = {toStderr,
                      joinLines({{"Usage: %1$s [-v][-h][-l logfile][-t tracefile][-m tracemask]\n"}, commonBlock1()})};

const ToolOptions kOptions = {":vhl:t:m:", "Not a Valid option.\n", &kUsage};

const RunTexts kTexts = {"SQLTOPOCOUNT", "Executing sqltopocount utility.", "Connecting to Database Server.\n",
                         "Could not open database. Please check database log.\n", " %1$s\n"};

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    // Static: the layer keeps its private state for the whole process.
    static zrDbHandle db;
    zrDbSettings settings{};
    settings.traceMask = -1;
    // The callback is empty because the option string holds no letter that this tool handles
    // itself.
    parseOptions(argc, argv, kOptions, &settings, [](int, const char*) {});

    initDatabase(&db, &settings, kTexts);
    openDatabase(&db, kTexts);

    printf("Initializing values to 0.\n");
    zrTopoCounts counts{};
    trace("Getting Topology information from SQL database.\n\n");
    if (zrGetTopoInfoDb(&db, &counts) != 0) {
        if (db.errorNumber == 51) fputs(kLongServerText, stderr);
        // The error is reported from the handle before the handle is closed.
        reportError(&db, " %1$s\n", " %1$s\n");
        trace("Could not get topology record. Please check database log.\n");
        zrCloseDb(&db);
        exit(1);
    }
    printf("Gateway Count      : %1$d\n", counts.gwcnt);
    printf("Network Count      : %1$d\n", counts.topm_network_ct);
    printf("Segment Count      : %1$d\n", counts.topm_segment_ct);
    printf("Node Count         : %1$d\n", counts.topm_node_ct);
    printf("Interface Count    : %1$d\n", counts.topm_interface_ct);
    // Pushes the counts out before closing, so buffered output does not land after messages about
    // the close.
    fflush(stdout);

    zrCancelSelect(&db);
    int closed = closeDatabase(&db, " %1$s.\n", " %1$s\n");
    trace("sqltopocount utility complete.\n");
    // An exit status keeps only its low eight bits: a close result of 256 returned as it is would
    // read as 0, so any failure becomes 255.
    return closed != 0 ? 255 : 0;
}
