// sqlifquery: the interfaces that match the criteria, or with -C 1, 2 or 3
// the interfaces of the network, segment or node named by -I or -N.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "recordtool.h"
#include "toolframe.h"
#include "zrdbapi.h"

using namespace sqltool;

namespace {

// The help text is the usage line, then the block from commonBlock1, then this tool's own lines,
// in the order the lists are given to joinLines. A new option needs a line here as well as a
// letter in kOptions and a case in main.
const Usage kUsage = {
    toStderr,
    joinLines({{"Usage: %1$s [-v][-h][-l logfile][-t tracefile][-m tracemask]   [-I objid][-N name]   [-F "
                "fromdatetime][-T todatetime][-s ipstatus][-f flags][-A ipaddress][-M ipsubnetmask]   [-i "
                "snmpiftype][-p snmpifphysaddr][-O outputfile][-C criterion]\n"},
               commonBlock1(),
               {"\t-I objid\tNetwork/Segment/Node/Interface object id.\n",
                "\t-N name\tNetwork Name/Segment Selection Name/Node Host Name.\n",
                "\t-F fromdatetime\tSelect records from specified time(last modification time).\n",
                "\t-T todatetime\tSelect records to specified time(last modification time).\n",
                "\t-s ipstatus\tStatus of the network.\n", "\t-f flags\tFlags.\n",
                "\t-A IP address\tIP address of the network.\n", "\t-M IP subnet mask\tIP subnet mask for the network.\n",
                "\t-i snmpiftype\tSNMP interface type.\n", "\t-p snmpifphysaddr\tSNMP interface physical address.\n",
                "\t-C criterion\t1  Network, 2  Segment, 3  Node (default is interface).\n",
                "\t-O outputfile\tComplete filename to store the formatted output file.\n"}})};

// b is in the string but means nothing: it is answered as an option the
// tool does not take.
const ToolOptions kOptions = {":vhl:t:m:b:I:N:F:T:s:f:A:M:i:p:O:C:", "Not a Valid option.\n", &kUsage};

const RunTexts kTexts = {"SQLIFQUERY", "Executing sqlifquery utility.", "Connecting to Database Server.\n",
                         "Could not open database. Please check database log.\n", " %1$s\n"};

// The entries are matched to RecordTexts by position alone, so a text left out shifts the ones
// after it. The second, being non-null, turns on the refusal of criteria beside -C in
// runRecordTool. The false near the end means that a failed close still traces the end text and
// exits with 255.
const RecordTexts kRecordTexts = {
    "Preparing SELECT Query for reading ip interface data from SQL database.\n",
    "Usage error: F, T, s, f, A, M, i, and p options are not valid with -C option.\n",
    "Could not prepare query. Please check database log.\n",
    "Reading ip interface data from SQL database.\n",
    "Could not fetch data. Please check database log.\n",
    "\nTotal number of records fetched from the database = %1$d.\n",
    "\nTotal number of records fetched from the database = %d.",
    "Total number of records fetched from the database = %d.",
    " %1$s\n",
    " %1$s.\n",
    " %1$s\n",
    false,
    "sqlifquery utility complete.\n"};

// bit is a mask, not a bit number: with bits 5, mask 4 gives YES and mask 2 gives NO.
const char* yesNo(int bits, int bit) { return (bits & bit) ? "YES" : "NO"; }

}  // namespace

int main(int argc, char** argv) {
    // A C program starts in the "C" locale; this takes the one set in the environment, before any
    // option is read or text printed.
    setlocale(LC_ALL, "");
    // Static: the layer keeps its private state for the whole process.
    static zrDbHandle db;
    // Serves two purposes: the criteria of a plain interface selection and, through objid alone,
    // the id of the parent when -C is given.
    zrIfFilter filter;
    // Kept out of the filter because the name belongs to a network, segment or node, not to an
    // interface. It has an effect only together with -C.
    std::string parentName;
    int parent = 0;
    // Becomes true for each option that narrows the interfaces. -I and -N leave it alone, since
    // with -C they name the parent.
    bool criteria = false;
    const char* outputPath = nullptr;
    zrDbSettings settings{};
    // Set before parseOptions, which is handed the settings and may change them; the other members
    // start out zeroed.
    settings.traceMask = -1;
    parseOptions(argc, argv, kOptions, &settings, [&](int c, const char* arg) {
        // The options common to the record tools are tried first. When one is taken the callback
        // is done, so -F, -T, -s and -f never reach the switch.
        if (takeWindowAndStatus(c, arg, &filter, "%s is not a valid value of the interface flags.\n", &criteria))
            return;
        switch (c) {
        case 'b':
            fputs(kOptions.notAccepted, stderr);
            // There is no break after this call: the case relies on usage ending the program, or
            // control would run on into -I and store an object id.
            usage(kUsage, argv[0]);
        case 'I': filter.objid = arg; break;
        case 'N': parentName = arg; break;
        case 'A':
            filter.ip_address = arg;
            criteria = true;
            break;
        case 'M':
            filter.ip_subnet_mask = arg;
            criteria = true;
            break;
        case 'i':
            filter.snmp_iftype = numberArgument(arg, "%s is not a valid value of the snmp interface type.\n");
            criteria = true;
            break;
        case 'p':
            filter.snmp_ifphysaddr = arg;
            criteria = true;
            break;
        case 'C':
            // 3 is the highest criterion the select below has a case for. Without -C parent stays
            // 0, which leads to its default case.
            parent = criterionArgument(arg, "%s is not a valid value of the criterion.\n", 3);
            break;
        case 'O': outputPath = arg; break;
        }
    });

    // The order is fixed: runRecordTool expects a handle already connected and an output stream
    // already open.
    initDatabase(&db, &settings, kTexts);
    openDatabase(&db, kTexts);
    FILE* out = openOutputFile(&db, outputPath, "Printing ip network data on the screen.\n",
                               "File exists. Change filename or remove %s file.\n");
    // All three parents are built whatever -C says, and at most one is used. They are made after
    // parsing, so -I, -N and -C may come in any order.
    zrNetFilter network = networkNamed(filter.objid, parentName);
    zrSegFilter segment = segmentNamed(filter.objid, parentName);
    zrNodeFilter node = nodeNamed(filter.objid, parentName);
    // With -C 2 -N lan, parent is 2 and the segment filter with the name lan goes to
    // zrPreSelSegIfDb. In the three parent cases the interface filter itself is not passed on, so
    // any criteria in it would have no effect; that is why they are refused beside -C.
    auto select = [&] {
        switch (parent) {
        case 1: return zrPreSelNetIfDb(&db, &network);
        case 2: return zrPreSelSegIfDb(&db, &segment);
        case 3: return zrPreSelNodeIfDb(&db, &node);
        default: return zrPreSelIfDb(&db, &filter);
        }
    };
    // The alias and the three state lines come from fields the query layer
    // never fills: a cleared row shows an empty alias and NO.
    auto print = [](FILE* o, const zrIfRow& r) {
        fprintf(o, "Object ID               :%1$s\n", r.objid.c_str());
        fprintf(o, "SNMP Interface Desc     :%1$s\n", r.snmp_ifdescr.c_str());
        fprintf(o, "ifAlias                 :%1$s\n", r.ifAlias.c_str());
        fprintf(o, "Network Create Time     :%1$s\n", r.ctime.c_str());
        fprintf(o, "Network Modified time   :%1$s\n", r.mtime.c_str());
        fprintf(o, "Status Change time      :%1$s\n", r.stime.c_str());
        fprintf(o, "Network Status          :%1$d\n", r.ip_status);
        // The three masks 1, 2 and 4 are separate bits of one field, so the states are independent
        // and more than one line can say YES.
        fprintf(o, "HSRP interface          :%1$s\n", yesNo(r.ifStateBits, 1));
        fprintf(o, "Dormant                 :%1$s\n", yesNo(r.ifStateBits, 2));
        fprintf(o, "ISDN Backup             :%1$s\n", yesNo(r.ifStateBits, 4));
        fprintf(o, "Flags                   :%1$d\n", r.flags);
        fprintf(o, "IP Address              :%1$s\n", r.ip_address.c_str());
        fprintf(o, "IP Subnet Mask          :%1$s\n", r.ip_subnet_mask.c_str());
        fprintf(o, "Interface Number        :%1$d\n", r.ifnumber);
        fprintf(o, "SNMP Interface Type     :%1$d\n", r.snmp_iftype);
        // The second newline leaves an empty line between one row's block and the next.
        fprintf(o, "SNMP Interface Phys Addr:%1$s\n\n", r.snmp_ifphysaddr.c_str());
    };
    // zrIfRow is named because the compiler cannot deduce the row type from lambdas passed as
    // std::function. The refusal flag is worked out here, after all options: -C 1 -A with an
    // address gives true and ends in the usage error, while -C 1 -I with an id gives false. The
    // call does not return but ends in exit, so main's locals, which the lambdas hold by
    // reference, stay alive throughout.
    runRecordTool<zrIfRow>(&db, kRecordTexts, out, parent != 0 && criteria, select,
                           [&](zrIfRow* row) { return zrFetchIfDb(&db, row); }, print);
}
