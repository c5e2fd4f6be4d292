// zrQColData: the colData rows of one variable (-V) or one expression (-E),
// narrowed to a period, an instance and a host, one block a row.
#include <cstring>

#include "coltoolframe.h"

namespace {

const ColToolTexts kTexts = {
    "zrQColData",
    "Could not initialize database\n",
    "Could not open database. See logfile %s for details.\n",
    "Could not open database.",
    "Connected to %s Server\n",
    "Connected to database",
    "Executing zrQColData utility",
    "Opening output log file\n",
    "Closing output log file\n",
    "Disconnecting from database server\n",
    "Could not close database.\n",
    "Could not close database.\n",
    "zrQColData completed successfully\n",
    "zrQColData failed.See logfile %s for details.\n",
};

// %1$s in the first line is a positional argument, so the text must be printed with the program
// name as its first value. The connection options -Z, -U, -P and -S, and -d, are in main's option
// string but not in these lines.
const std::vector<const char*> kUsage = {
    "\nUsage: %1$s {-V varname|-E expname} [-F fromdate] [-T todate] [-I instance] [-H hostname] [-O outputfile] "
    "[-l logfile] [-t tracefile] [-m tracemask] [-v] [-h]\n",
    "\t-V varname\tRetrieves information for specified snmp variable\n",
    "\t-E expname\tRetrieves information for specified MIB expression\n",
    "\t-F fromdate \tSelect records with collectTime greater than fromdate \n",
    "\t-T todate \tSelect records with collectTime less than todate\n",
    "\t-I instance \tRetrieves information for specified instance\n",
    "\t-H hostname \tRetrieves information for specified host\n",
    "\t-O outputfile\tUser specified output file \n",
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
    // Declared ahead of parse because the callback fills it by reference. It later supplies the
    // check, the selection and the choice of label.
    ColSelection s;
    // A letter followed by a colon takes an argument. The callback returns true for an option it
    // has taken. The four connection settings go into tool.db, and for the rest the answer is
    // whatever s.option returns, so an option with no case here, such as -d, ends up there.
    tool.parse(argc, argv, ":V:E:F:T:I:H:O:t:m:l:Z:d:U:P:S:vh", true, [&](int c, const char* v) {
        switch (c) {
        case 'Z':
            tool.db.databaseKind = v;
            return true;
        case 'U':
            tool.db.userId = v;
            return true;
        case 'P':
            tool.db.password = v;
            return true;
        case 'S':
            tool.db.instanceName = v;
            return true;
        default:
            return s.option(tool, c, v);
        }
    });
    // Must wait until every option is read, as they may come in any order, and runs before
    // tool.start so that the selection is checked first.
    s.require(tool);
    tool.start();
    zrDbHandle* h = &tool.extcma;
    FetchOptions fetchOptions{};
    // The || keeps zrPreSelColData from running when the selection does not fit, and both cases
    // share one failure report. h->rowCount is looked at only after a successful select.
    if (!s.fits(h) || zrPreSelColData(h, s.sel) == -1) {
        std::fputs(kColDbFailure, stderr);
        // Marks the run as failed without leaving it: control still goes on to zrCancelSelect and
        // tool.end below.
        tool.failed = true;
        tool.trace("\nERROR retrieving data from ColData table\n");
        tool.log("\nERROR retrieving data from ColData table");
    } else if (h->rowCount == 0) {
        // An empty result is no failure, so tool.failed stays as it was. The message goes through
        // trace and not through writeOutput.
        tool.trace("\nNo records found\n");
    } else {
        // One record serves all the rows, so anything the loop writes into it stays there unless
        // the next fetch overwrites it.
        ColDataRec colDataRec{};
        while (zrFetchColData(h, &colDataRec, &fetchOptions) == 0) {
            // varInfoData belongs to the selection and not to the row, so the whole run prints
            // either VarID or ExpName.
            if (s.varInfoData)
                tool.writeOutput("\n\tVarID:            %s", colDataRec.varID);
            else
                tool.writeOutput("\n\tExpName:          %s", colDataRec.expName);
            tool.writeOutput("\n\tInstance:         %s", colDataRec.instance);
            tool.writeOutput("\n\tCollectTime:      %s", colDataRec.collectTime);
            tool.writeOutput("\n\tStartTicks:       %d", colDataRec.startTicks);
            tool.writeOutput("\n\tStopTicks:        %d", colDataRec.stopTicks);
            tool.writeOutput("\n\tHostName:         %s", colDataRec.hostName);
            tool.writeOutput("\n\tIpAddr:           %s", colDataRec.ipAddr);
            // Changes the record itself, so it has to come before the line that prints
            // stringValue. A row with an empty string shows <null> there.
            if (!colDataRec.stringValue[0]) zrColSet(colDataRec.stringValue, "<null>");
            tool.writeOutput("\n\tStringValue:      %s", colDataRec.stringValue);
            // %g keeps six significant digits: 1234567 prints as 1.23457e+06 and 0.5 as 0.5.
            tool.writeOutput("\n\tFloatValue:       %g", colDataRec.floatValue);
            tool.writeOutput("\n\n");
        }
    }
    // Reached from all three branches, the failed select included.
    zrCancelSelect(h);
    return tool.end(255);
}
