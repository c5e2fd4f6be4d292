// zrDataSumCol: every row of varInfo_view (-V) or expInfo_view (-E), rows
// whose values are all equal merged, each distinct row printed once with
// the number of times it occurred, the newest first arrival first. The
// database groups and counts the rows: the tool holds one entry per group,
// not every row.
#include <cstdio>
#include <vector>

#include "coltoolframe.h"

namespace {

const ColToolTexts kTexts = {
    "zrDataSumCol",
    "Could not initialize database\n",
    "Could not open database. See logfile %s for details\n",
    "Could not open database.",
    "Connected to %s Server\n",
    "Connected to database",
    "Executing zrDataSumCol utility",
    nullptr,
    "Closing the output log file\n",
    "Disconnecting from database server\n",
    "Could not close database.\n",
    "Could not close database\n",
    "zrDataSumCol completed successfully\n",
    "zrDataSumCol failed.See logfile %s for details\n",
};

const std::vector<const char*> kUsage = {
    "\nUsage: %1$s {-V|-E} [-O outputfile] [-l logfile][-t tracefile] [-m tracemask] [-v] [-h]\n",
    "\t-V\t\tRetrieves snmp variables\n",
    "\t-E\t\tRetreives MIB expressions\n",
    "\t-O outputfile\tUser specified output file \n",
    "\t-l logfile\tUser specified log file\n",
    "\t-t tracefile\tUser specified trace file\n",
    "\t-m tracemask\tTrace mask values. Options are:\n",
    "\t\t\t1  Insert trace, 2  Select trace, 4 Update trace\n",
    "\t\t\t8  Delete trace, 16  Misc trace, 32 Entry trace\n",
    "\t\t\t64 Error trace, 127 All traces\n",
    "\t-v\t\tVerbose mode\n",
    "\t-h\t\tHelp\n",
};

}  // namespace

int main(int argc, char** argv) {
    // The handle lives as long as the process, as the layer expects.
    static ColTool tool(kTexts, kUsage);
    int varInfoData = 0, expInfoData = 0;
    tool.parse(argc, argv, ":VEO:t:m:l:vh", true, [&](int c, const char*) {
        if (c != 'V' && c != 'E') return false;
        (c == 'V' ? varInfoData : expInfoData) = 1;
        if (varInfoData && expInfoData) {
            std::fputs("-V and -E flags can't be specified togather\n", stderr);
            tool.usage();
        }
        return true;
    });
    if (!varInfoData && !expInfoData) {
        std::fputs("\nSpecify one of the following options : -V or -E.\n", stderr);
        tool.usage();
    }
    tool.start();
    zrDbHandle* h = &tool.extcma;
    if (varInfoData) {
        tool.trace("Retreiving snmp variable data\n");
        if (zrSumVarInfo(h) == -1) {
            std::fputs(kColDbFailure, stderr);
            tool.failed = true;
            tool.trace("ERROR retrieving snmp variable data\n");
        }
        if (h->rowCount == 0) {
            tool.trace("\nNo varInfo records found\n");
        } else {
            tool.writeOutput("\nVariable Summary:\n");
            VarInfoSumRec e{};
            while (zrFetchVarInfoSum(h, &e) == 0) {
                VarInfoViewRec& v = e.row;
                tool.writeOutput("\n\tVarID:            %s", v.varID);
                if (!v.varName[0]) zrColSet(v.varName, "<null>");
                tool.writeOutput("\n\tVarName:          %s", v.varName);
                tool.writeOutput("\n\tVarType:          %s", v.varType);
                tool.writeOutput("\n\tVarUnits:         %s", v.varUnits);
                tool.writeOutput("\n\tInstance:         %s", v.instance);
                tool.writeOutput("\n\tHost:             %s", v.hostName);
                tool.writeOutput("\n\tCount:            %d", e.count);
                tool.writeOutput("\n\n");
            }
            tool.trace("\n%d varInfo record(s) found\n", h->rowCount);
        }
    } else {
        tool.trace("Retreiving MIB expressions \n");
        if (zrSumExpInfo(h) == -1) {
            std::fputs(kColDbFailure, stderr);
            tool.failed = true;
            tool.trace("Could not retrieve MIB expression data\n");
        }
        if (h->rowCount == 0) {
            tool.trace("\nNo expInfo records found\n");
        } else {
            tool.writeOutput("\nExpression Summary:\n");
            ExpInfoSumRec e{};
            while (zrFetchExpInfoSum(h, &e) == 0) {
                const ExpInfoViewRec& x = e.row;
                tool.writeOutput("\n\tExpName:          %s", x.expName);
                tool.writeOutput("\n\tExpression:       %s", x.expression);
                tool.writeOutput("\n\tExpDescr:         %s", x.expDesc);
                tool.writeOutput("\n\tExpUnits:         %s", x.expUnits);
                tool.writeOutput("\n\tInstance:         %s", x.instance);
                tool.writeOutput("\n\tHost:             %s", x.hostName);
                tool.writeOutput("\n\tCount:            %d", e.count);
                tool.writeOutput("\n\n");
            }
            tool.trace("\n%d expInfo record(s) found\n", h->rowCount);
        }
    }
    zrCancelSelect(h);
    return tool.end(255);
}
