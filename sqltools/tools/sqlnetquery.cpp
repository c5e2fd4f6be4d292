// sqlnetquery: the networks of the relational topology that match the
// criteria, one block of labelled lines each.
#include <clocale>
#include <cstdio>

#include "recordtool.h"
#include "toolframe.h"
#include "zrdbapi.h"

using namespace sqltool;

namespace {

// Has static storage, so it starts zeroed and stays valid until the process ends, including while
// runRecordTool closes it and exits.
zrDbHandle g_db;

// Must stay above kUsage: objects in one source file are initialized in the order of their
// definitions, and kUsage reads this list while it is being built.
const std::vector<const char*> kTimeLines = {
    "\t-F fromdatetime\tSelect records from specified time(last modification time).\n",
    "\t-T todatetime\tSelect records to specified time(last modification time).\n"};

// The lists are joined in the order written, so moving kTimeLines among them moves the -F and -T
// lines in the help.
const Usage kUsage = {
    toStderr,
    joinLines({{"Usage: %1$s [-v][-h][-l logfile][-t tracefile][-m tracemask]   [-I objid][-N -ipnetname]   [-F "
                "fromdatetime][-T todatetime][-s ipstatus][-f flags][-A ipaddress][-M ipsubnetmask][-O outputfile]\n"},
               commonBlock1(),
               {"\t-I objid\tNetwork object id.\n", "\t-N ipnetname\tIP Network name.\n"},
               kTimeLines,
               {"\t-s ipstatus\tStatus of the network.\n", "\t-f flags\tFlags.\n",
                "\t-A IP address\tIP address of the network.\n",
                "\t-M IP subnet mask\tIP subnet mask for the network.\n",
                "\t-O outputfile\tComplete filename to store the formatted output file.\n"}})};

// Z, U, P and S are connection settings, which sqlifquery and sqlnodequery do not have in their
// strings. main hands them to settingsOption.
const ToolOptions kOptions = {":vhl:t:m:Z:U:P:S:I:N:F:T:s:f:A:M:O:", "Not a Valid option.\n", &kUsage};

// sqlnetquery alone does not close after a failed open.
const RunTexts kTexts = {"SQLNETQUERY", "Executing sqlnetquery utility.", "Connecting to Database Server.\n",
                         "Could not open database. Please check database log.\n", " %1$s\n", false};

// The null second entry makes runRecordTool skip the test for criteria beside a parent. The total
// for the file has the same wording as the verbose one, and both formats take a single int.
const RecordTexts kRecordTexts = {
    "Preparing SELECT Query for reading ip network data from SQL database.\n",
    nullptr,
    "Could not prepare query. Please check database log.\n",
    "Reading ip network data from SQL database.\n",
    "Could not fetch data. Please check database log.\n",
    "\nTotal number of records fetched from the database = %1$d.\n",
    "\nTotal number of records fetched from the database = %1$d.\n",
    "Total number of records fetched from the database = %d.",
    " %1$s\n",
    " %1$s.\n",
    " %1$s\n",
    false,
    "sqlnetquery utility complete.\n"};

// Called by runRecordTool once for each fetched row. Labels are padded to 22 characters so that
// the colons line up; a new line should keep that width, and the empty line after the block comes
// from the double newline in the last call.
void printRow(FILE* out, const zrNetRow& r) {
    fprintf(out, "Object ID             :%1$s\n", r.objid.c_str());
    fprintf(out, "IP Network Name       :%1$s\n", r.ip_network_name.c_str());
    fprintf(out, "Network Create time   :%1$s\n", r.ctime.c_str());
    fprintf(out, "Network Modified time :%1$s\n", r.mtime.c_str());
    fprintf(out, "Status Change time    :%1$s\n", r.stime.c_str());
    fprintf(out, "Network Status        :%1$d\n", r.ip_status);
    fprintf(out, "Flags                 :%1$d\n", r.flags);
    fprintf(out, "IP Address            :%1$s\n", r.ip_address.c_str());
    fprintf(out, "IP Subnet Mask        :%1$s\n", r.ip_subnet_mask.c_str());
    fprintf(out, "Interface Count       :%1$d\n", r.topm_interface_ct);
    fprintf(out, "Segment Count         :%1$d\n", r.topm_segment_ct);
    fprintf(out, "Default Segment ID    :%1$s\n\n", r.topm_default_segid.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    zrNetFilter filter;
    const char* outputPath = nullptr;
    zrDbSettings settings{};
    settings.traceMask = -1;
    // Nothing here reads it, but takeWindowAndStatus writes through the pointer whenever it takes
    // an option, so it needs a real variable and not null.
    bool criteria = false;  // sqlnetquery has no selection by parent
    parseOptions(argc, argv, kOptions, &settings, [&](int c, const char* arg) {
        // Three handlers are tried in turn: connection settings, then the options shared by the
        // record tools, then this tool's own in the switch. The first to return true ends the
        // callback, so a letter claimed by an earlier one never reaches a later one.
        if (settingsOption(c, arg, &settings, kOptions, argv[0])) return;
        if (takeWindowAndStatus(c, arg, &filter, "%s is not a valid value of the network flags.\n", &criteria)) return;
        switch (c) {
        case 'I': filter.objid = arg; break;
        // The name is a criterion on the network itself, so it goes straight into the filter;
        // there is no parent it could belong to.
        case 'N': filter.ip_network_name = arg; break;
        case 'A': filter.ip_address = arg; break;
        case 'M': filter.ip_subnet_mask = arg; break;
        case 'O': outputPath = arg; break;
        }
    });

    // Both steps must come before the output file and the selection, which work on the same
    // handle.
    initDatabase(&g_db, &settings, kTexts);
    openDatabase(&g_db, kTexts);
    FILE* out = openOutputFile(&g_db, outputPath, "Printing ip network data on the screen.\n",
                               "File exists. Change filename or remove %s file.\n");
    // The false says that criteria never clash with a parent in this tool. The filter is captured
    // by reference and read when the select runs, after parsing is complete. The call ends the
    // process: 0 after a full run, 1 when the select or a fetch fails, 255 when only the close
    // fails.
    runRecordTool<zrNetRow>(
        &g_db, kRecordTexts, out, false, [&] { return zrPreSelNetDb(&g_db, &filter); },
        [&](zrNetRow* row) { return zrFetchNetDb(&g_db, row); }, printRow);
}
