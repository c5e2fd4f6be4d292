// sqlsegquery: the segments that match the criteria, or with -C the
// segments of the network named by -I or -N.
#include <clocale>
#include <cstdio>

#include "recordtool.h"
#include "toolframe.h"
#include "zrdbapi.h"

using namespace sqltool;

namespace {

// Runs one select over segments and prints each row as a block of labelled lines, on the screen or
// into a file. main gathers the options into a filter, sets up and opens the database, opens the
// output, then hands runRecordTool the prepare, fetch, print and signal-check steps as callables.
// The handle, its ready flag and the output stream sit at file scope so that cleanUp can reach
// them from whichever step finds a signal pending.
zrDbHandle g_db;
// Stays false until initDatabase has returned; cleanUp must not pass g_db to any database call
// before that.
bool g_dbReady = false;
FILE* g_out = nullptr;

const Usage kUsage = {
    toStdout,
    joinLines({{"Usage: %1$s [-v][-h][-l logfile][-t tracefile][-m tracemask]   [-I objid] [-N name]   [-F "
                "fromdatetime][-T todatetime][-s ipstatus][-f flags] [-O outputfile][-C -I objid | -C -N name]\n"},
               commonBlock3(),
               {"\t-I objid\tSegment object id/Network object id.\n", "\t-N name\t\tSegment name/Nework name.\n",
                "\t-F fromdatetime\tSelect records from specified time(last modification time).\n",
                "\t-T todatetime\tSelect records to specified time(last modification time).\n",
                "\t-s ipstatus\tStatus of the segment.\n", "\t-f flags\tFlags.\n",
                "\t-C -I objid\tSelecting segments in a network defined by -I objid\n",
                "\t-C -N name\tSelecting segments in a network defined by -N name\n",
                "\t-O outputfile\tComplete filename to store the formatted output file.\n"}})};

const ToolOptions kOptions = {":vhl:t:m:I:N:F:T:s:f:CO:", "Not a valid option.\n", &kUsage};

const RunTexts kTexts = {"SQLSEGQUERY", "Executing sqlsegquery utility.", "Connecting to Database Server.\n",
                         "Could not open database.  Please check database log.\n", " %1$s\n"};

const RecordTexts kRecordTexts = {
    "Preparing SELECT query for reading ip segment data from SQL database.\n",
    "Usage error: F, T, s, and f options are not valid with -C option.\n",
    "Could not prepare query.  Please check database log.\n",
    "Reading ip segment data from SQL database.\n",
    "Could not fetch data.  Please check database log.\n",
    "Total no. of records fetched from the database = %1$d.\n",
    "Total no. of records fetched from the database = %1$d.\n",
    "Total no. of records fetched from the database = %d.\n",
    " %1$s\n",
    " %1$s\n",
    " %1$s\n",
    true,
    "sqlsegquery utility complete.\n"};

// The width 1 in each format is a minimum, so values are neither padded nor cut: a count of 7
// prints as ":7". The second newline of the last line leaves a blank line between records.
void printRow(FILE* out, const zrSegRow& r) {
    fprintf(out, "Object ID            :%1$1s\n", r.objid.c_str());
    fprintf(out, "Selection Name       :%1$1s\n", r.selection_name.c_str());
    fprintf(out, "Segment Create Time  :%1$1s\n", r.ctime.c_str());
    fprintf(out, "Segment Modified Time:%1$1s\n", r.mtime.c_str());
    fprintf(out, "Status Change Time   :%1$1s\n", r.stime.c_str());
    fprintf(out, "Segment Status       :%1$1d\n", r.ip_status);
    fprintf(out, "Flags                :%1$1d\n", r.flags);
    fprintf(out, "Interface Count      :%1$1d\n\n", r.topm_interface_ct);
}

// Called from checkSignal at polling points in the normal flow, which is why it can use stdio and
// exit. The selection is released before the disconnect, since both work on the same handle.
[[noreturn]] void cleanUp(int signal) {
    const char* name = signalName(signal);
    fprintf(stderr, "\n\nReceived signal %s: doing cleanup\n", name);
    if (g_dbReady && !releaseSelection(&g_db)) fprintf(stderr, "\n\nReceived signal %s: doing cleanup1\n", name);
    fprintf(stderr, "\n\nReceived signal %s: doing cleanup2\n", name);
    // stdout is left for exit to flush. A file of the run's own is closed here and keeps the rows
    // already printed.
    if (g_out && g_out != stdout) {
        trace("Closing output log file\n");
        fclose(g_out);
        g_out = nullptr;
    }
    fprintf(stderr, "\n\nReceived signal %s: doing cleanup3\n", name);
    if (g_dbReady) disconnect(&g_db);
    exit(1);
}

void checkSignal() {
    if (int s = pendingSignal()) cleanUp(s);
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    recordSignals();
    zrSegFilter filter;
    bool byNetwork = false, criteria = false;
    const char* outputPath = nullptr;
    zrDbSettings settings{};
    settings.traceMask = -1;
    parseOptions(argc, argv, kOptions, &settings, [&](int c, const char* arg) {
        // This call sees each option first, and the switch gets only what it declines. The
        // criteria flag matters only together with -C: the two make the conflict passed to
        // runRecordTool below.
        if (takeWindowAndStatus(c, arg, &filter, "%s is not a valid value of the segment flags.\n", &criteria))
            return;
        switch (c) {
        case 'I': filter.objid = arg; break;
        case 'N': filter.selection_name = arg; break;
        case 'C': byNetwork = true; break;
        case 'O': outputPath = arg; break;
        }
    });
    checkSignal();

    initDatabase(&g_db, &settings, kTexts);
    // Set before the next checkSignal, so that a signal noticed there already leads cleanUp to
    // disconnect.
    g_dbReady = true;
    checkSignal();
    openDatabase(&g_db, kTexts);
    checkSignal();
    g_out = openOutputFile(&g_db, outputPath, "Printing ip segment data on the screen.\n",
                           "File exists.  Change file name or remove %s file\n");
    // -I and -N fill the same two fields in either mode: "-N lan1" names a segment, "-C -N lan1" a
    // network. This filter is built in both cases but read only with -C.
    zrNetFilter network = networkNamed(filter.objid, filter.selection_name);
    // Only the prepare step depends on byNetwork; both selects are read through the same fetch and
    // the same row type.
    runRecordTool<zrSegRow>(
        &g_db, kRecordTexts, g_out, byNetwork && criteria,
        [&] { return byNetwork ? zrPreSelNetSegDb(&g_db, &network) : zrPreSelSegDb(&g_db, &filter); },
        [&](zrSegRow* row) { return zrFetchSegDb(&g_db, row); }, printRow, checkSignal);
}
