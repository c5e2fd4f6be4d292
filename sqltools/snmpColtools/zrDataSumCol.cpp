// zrDataSumCol: every row of varInfo_view (-V) or expInfo_view (-E), rows
// whose values are all equal merged, each distinct row printed once with
// the number of times it occurred, the newest first arrival first. The
// database groups and counts the rows and hands the groups over one by one,
// each printed as it comes: the tool holds none of them.
#include <cstdio>
#include <vector>

#include "coltoolframe.h"

namespace {

// The entries are matched to the fields of ColToolTexts by position. Nearly all are plain strings,
// so two swapped lines would still compile and print in the wrong place. The null means that no
// verbose line announces the opening of the output file.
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

// The %1$s in the first line stands for the program's name. The option tests compare the beginning
// of this text and its last two lines exactly.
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
    // The leading colon makes a missing option value distinguishable from an unknown letter. V and
    // E have no colon after them and so take no value; true admits -O.
    tool.parse(argc, argv, ":VEO:t:m:l:vh", true, [&](int c, const char*) {
        if (c != 'V' && c != 'E') return false;
        (c == 'V' ? varInfoData : expInfoData) = 1;
        // Checked as each letter arrives, so either order of the two flags is refused at once,
        // while a repeated -V passes. The usage call does not return.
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
    // Exits with 1 on failure, so the code below can count on a connected database and an open
    // output.
    tool.start();
    zrDbHandle* h = &tool.extcma;
    // Each group is printed as the database hands it over: nothing held.
    struct Printer {
        // The callbacks capture nothing so that they can be passed as plain function pointers;
        // what they need to keep between groups travels through the context pointer in this
        // record.
        ColTool& tool;
        bool any = false;
    } printer{tool};
    if (varInfoData) {
        tool.trace("Retreiving snmp variable data\n");
        auto each = [](void* context, const VarInfoSumRec* e) -> int {
            auto* p = static_cast<Printer*>(context);
            // The heading waits for the first group, so a run that finds nothing leaves the output
            // empty.
            if (!p->any) p->tool.writeOutput("\nVariable Summary:\n");
            p->any = true;
            const VarInfoViewRec& v = e->row;
            p->tool.writeOutput(
                "\n\tVarID:            %s\n\tVarName:          %s\n\tVarType:          %s"
                "\n\tVarUnits:         %s\n\tInstance:         %s\n\tHost:             %s"
                "\n\tCount:            %d\n\n",
                v.varID, v.varName[0] ? v.varName : "<null>", v.varType, v.varUnits, v.instance, v.hostName, e->count);
            return 0;
        };
        // Groups handed over before a failure have already been printed and stay in the output.
        // The run is only marked as failed here and goes on to the common ending, which closes the
        // database and sets the exit status.
        if (zrEachVarInfoSum(h, each, &printer) == -1) {
            std::fputs(kColDbFailure, stderr);
            tool.failed = true;
            tool.trace("ERROR retrieving snmp variable data\n");
        }
        // printer.any tells whether a group came at all, while rowCount gives the rows behind the
        // groups: six seeded rows are reported as 6 although two of them share an entry.
        if (!printer.any)
            tool.trace("\nNo varInfo records found\n");
        else
            tool.trace("\n%d varInfo record(s) found\n", h->rowCount);
    } else {
        tool.trace("Retreiving MIB expressions \n");
        // Takes the same path as the variables with its own record type; no field is replaced by a
        // marker when empty.
        auto each = [](void* context, const ExpInfoSumRec* e) -> int {
            auto* p = static_cast<Printer*>(context);
            if (!p->any) p->tool.writeOutput("\nExpression Summary:\n");
            p->any = true;
            const ExpInfoViewRec& x = e->row;
            p->tool.writeOutput(
                "\n\tExpName:          %s\n\tExpression:       %s\n\tExpDescr:         %s"
                "\n\tExpUnits:         %s\n\tInstance:         %s\n\tHost:             %s"
                "\n\tCount:            %d\n\n",
                x.expName, x.expression, x.expDesc, x.expUnits, x.instance, x.hostName, e->count);
            return 0;
        };
        if (zrEachExpInfoSum(h, each, &printer) == -1) {
            std::fputs(kColDbFailure, stderr);
            tool.failed = true;
            tool.trace("Could not retrieve MIB expression data\n");
        }
        if (!printer.any)
            tool.trace("\nNo expInfo records found\n");
        else
            tool.trace("\n%d expInfo record(s) found\n", h->rowCount);
    }
    // The selection is ended before the database is closed, on the failed path too.
    zrCancelSelect(h);
    // A run that went well but could not close the database exits with 255.
    return tool.end(255);
}
