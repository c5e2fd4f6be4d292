// zrDColData: deletes the colData rows of one variable (-V) or one
// expression (-E), narrowed to a period, an instance and a host.
#include "coltoolframe.h"

namespace {

const ColToolTexts kTexts = {
    "zrDColData",
    "Could not initialize database\n",
    "Could not open database. See logfile %s for details.\n",
    "Could not open database.",
    "Connected to %s Server\n",
    "Connected to database",
    "Executing zrDColData utility",
    nullptr,
    "",
    "Disconnecting from database server\n",
    "Could not close database\n",
    "Could not close database",
    "zrDColData completed successfully\n",
    "zrDColData failed. See logfile %s for details.\n",
};

const std::vector<const char*> kUsage = {
    "\nUsage: %1$s {-V varname|-E expname} [-F fromdate] [-T todate] [-I instance] [-H hostname] [-l logfile] "
    "[-t tracefile] [-m tracemask] [-v] [-h]\n",
    "\t-V varname \tRetrieves information for specified snmp variable\n",
    "\t-E expname\tRetrieves information for specified MIB expression\n",
    "\t-F fromdate\tSelect records with collectTime greater than starttime\n",
    "\t-T todate\tSelect records with collectTime less than endtime\n",
    "\t-I instance\tRetrieves information for specified instance\n",
    "\t-H hostname\tRetrieves information for specified host\n",
    "\t-l logfile\tUser specified log file\n",
    "\t-t tracefile\tUser specified trace file\n",
    "\t-m tracemask\tTrace mask values. Options are:\n",
    "\t\t\t 0  No traces,     1  Insert trace,  2  Select trace,\n",
    "\t\t\t 4  Update trace,  8  Delete trace, 16  Misc trace,\n",
    "\t\t\t32  Entry trace,  64 Error trace, 127 All traces\n",
    "\t-v\t\tVerbose mode\n",
    "\t-h\t\tHelp\n",
};

}  // namespace

int main(int argc, char** argv) {
    // The handle lives as long as the process, as the layer expects.
    static ColTool tool(kTexts, kUsage);
    ColSelection s;
    // -O takes its value but is no option of this tool.
    tool.parse(argc, argv, ":V:E:F:T:I:H:O:t:m:l:vh", false, [&](int c, const char* v) { return s.option(tool, c, v); });
    s.require(tool);
    tool.start();
    zrDbHandle* h = &tool.extcma;
    if (!s.fits(h) || zrDeleteColData(h, s.sel) == -1) {
        std::fputs(kColDbFailure, stderr);
        tool.failed = true;
        tool.trace("Could not delete data in the ColData table\n");
    } else {
        tool.trace("%d record(s) deleted\n", h->rowCount);
    }
    return tool.end(0);
}
