// sqlnodequery: the nodes that match the criteria, or with -C 1 or 2 the
// nodes of the network or segment named by -I or -N.
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "recordtool.h"
#include "toolframe.h"
#include "zrdbapi.h"

using namespace sqltool;

namespace {

// Goes to standard output, where sqlifquery and sqlnetquery send their usage to standard error.
const Usage kUsage = {
    toStdout,
    joinLines({{"Usage: %1$s [-v][-h][-l logfile][-t tracefile][-m tracemask][-I objid][-N name][-F fromdatetime][-T "
                "todatetime][-s ipstatus][-f flags][-g ipforwarding][-C criterion][-A snmpaddress][-O outputfile]\n"},
               commonBlock2(),
               {"\t-I objid\tNode object id/Segment object id/Network object id.\n",
                "\t-N name\t\tNode name/Segment name/Network name.\n",
                "\t-F fromdatetime\tSelect records from specified time(last modification time).\n",
                "\t-T todatetime\tSelect records to specified time(last modification time).\n",
                "\t-s ipstatus\tIP network status.\n", "\t-f flags\tIP network flags.\n",
                "\t-g ipforwarding\tNode ip forwarding.\n", "\t-A snmpaddress\tNode SNMP address.\n",
                "\t-C criterion\t1 Network, 2 Segment.\n",
                "\t-O outputfile\tComplete filename to store the formatted output file.\n"}})};

// A colon after a letter means that it takes an argument; v and h take none. Each letter needs its
// handler, either in the shared code or in main's switch.
const ToolOptions kOptions = {":vhl:t:m:I:N:F:T:s:f:C:g:A:O:", "Not a valid option.\n", &kUsage};

const RunTexts kTexts = {"SQLNODEQUERY", "Executing sqlnodequery utility.", "Connecting to the database server.\n",
                         "Could not open database.  Please check database log.\n", "%1$s\n"};

// Filled by position, as RecordTexts lays the fields out. The true before the end text makes a
// failed close exit with status 1 at once, without that text, where the network and interface
// tools go on and exit with 255. The log total is formatted into a buffer of 128 bytes in
// runRecordTool, which cuts off anything longer; this one needs about 60 even for the largest
// count.
const RecordTexts kRecordTexts = {
    "Preparing SELECT query for reading ip node data from SQL database.\n",
    "Usage error: F, T, s, f, g, and A options are not valid with -C option.\n",
    "Could not prepare query.  Please check database log.\n",
    "Reading ip node data from SQL database.\n",
    "Could not fetch data.  Please check database log.\n",
    "Total no. of records fetched from the database = %1$d.\n",
    "Total no. of records fetched from the database = %1$d.\n",
    "Total no. of records fetched from the database = %d.\n",
    "%1$s\n",
    "%1$s\n",
    "%1$s\n",
    true,
    "sqlnodequery utility complete.\n"};

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    // Static: the layer keeps its private state for the whole process.
    static zrDbHandle db;
    // Holds the node criteria, but with -C its objid and ip_hostname are read as the id and name
    // of the parent.
    zrNodeFilter filter;
    int parent = 0;
    // Set by takeWindowAndStatus and by -g and -A below, the options the usage error names. -I and
    // -N do not set it because they are needed to name the parent.
    bool criteria = false;
    const char* outputPath = nullptr;
    zrDbSettings settings{};
    settings.traceMask = -1;
    // Options only fill variables here. Whether they go together is decided after the last one, so
    // -s may stand before or after -C.
    parseOptions(argc, argv, kOptions, &settings, [&](int c, const char* arg) {
        if (takeWindowAndStatus(c, arg, &filter, "%s is not a valid value of the node flags.\n", &criteria))
            return;
        switch (c) {
        case 'I': filter.objid = arg; break;
        // Stored as a host name even when -C makes it the name of a network or segment; the copies
        // made after parsing put it in the right field.
        case 'N': filter.ip_hostname = arg; break;
        case 'g':
            filter.ipforwarding = numberArgument(arg, "%s is not a valid value for ip forwarding.\n");
            criteria = true;
            break;
        case 'A':
            filter.snmpaddr = arg;
            criteria = true;
            break;
        case 'C':
            // The limit is 2 because a node is selected by network or segment only; sqlifquery
            // allows 3, as an interface can also belong to a node.
            parent = criterionArgument(arg, "%s is not a valid value of criterion\n", 2);
            break;
        case 'O': outputPath = arg; break;
        }
    });

    // Connects before the output file is opened, as openOutputFile is given the handle too.
    initDatabase(&db, &settings, kTexts);
    openDatabase(&db, kTexts);
    FILE* out = openOutputFile(&db, outputPath, "Printing ip node data on the screen.\n",
                               "File exists.  Change file name or remove %s file\n");
    // Copies the id and name out of the node filter. With -C 2 -N lan the segment filter gets lan
    // as its selection_name, and the network filter built beside it goes unused.
    zrNetFilter network = networkNamed(filter.objid, filter.ip_hostname);
    zrSegFilter segment = segmentNamed(filter.objid, filter.ip_hostname);
    // Without -C parent is 0 and the complete node filter is used. With 1 or 2 just the id and
    // name reach the database layer. The result matters only as zero or not: runRecordTool takes
    // any other value as a failed select.
    auto select = [&] {
        if (parent == 1) return zrPreSelNetNodeDb(&db, &network);
        if (parent == 2) return zrPreSelSegNodeDb(&db, &segment);
        return zrPreSelNodeDb(&db, &filter);
    };
    // The status-change line has one space more in the file than on the
    // screen, as it always had.
    auto print = [](FILE* o, const zrNodeRow& r) {
        fprintf(o, "Object Id            :%1$s\n", r.objid.c_str());
        fprintf(o, "IP Host Name         :%1$s\n", r.ip_hostname.c_str());
        fprintf(o, "IP Host Create Time  :%1$s\n", r.ctime.c_str());
        fprintf(o, "IP Host Modified Time:%1$s\n", r.mtime.c_str());
        fprintf(o, o == stdout ? "Status Change time   :%1$s\n" : "Status Change time    :%1$s\n", r.stime.c_str());
        fprintf(o, "IP Status            :%1$d\n", r.ip_status);
        fprintf(o, "Flags                :%1$d\n", r.flags);
        fprintf(o, "SNMP Sys Description :%1$s\n", r.snmp_sysdescr.c_str());
        fprintf(o, "SNMP Sys Location    :%1$s\n", r.snmp_syslocation.c_str());
        fprintf(o, "SNMP Sys Contact     :%1$s\n", r.snmp_syscontact.c_str());
        fprintf(o, "Interface Count      :%1$d\n", r.topm_interface_ct);
        fprintf(o, "SNMP Sys Object Id   :%1$s\n", r.snmp_sysobjid.c_str());
        fprintf(o, "IP Forwarding        :%1$d\n", r.ipforwarding);
        // The double newline closes the block with an empty line, so a field added later belongs
        // above this call.
        fprintf(o, "SNMP Address         :%1$s\n\n", r.snmpaddr.c_str());
    };
    // -C 1 -g 1 makes the flag true, and the run ends with the usage error and status 1 before any
    // select. -C 1 -N lan leaves it false and goes ahead, as does -g 1 without -C. There is no
    // return after this call because runRecordTool always leaves through exit.
    runRecordTool<zrNodeRow>(&db, kRecordTexts, out, parent != 0 && criteria, select,
                             [&](zrNodeRow* row) { return zrFetchNodeDb(&db, row); }, print);
}
