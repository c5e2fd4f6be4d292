// zrHostSumCol: the colData rows per host, every variable and expression
// with its instance and the number of rows held for it, as two tables. The
// database groups and counts the rows, and each table is printed as its
// groups come.
#include <cstdio>
#include <string>
#include <vector>

#include "coltoolframe.h"

namespace {

const ColToolTexts kTexts = {
    "zrHostSumCol",
    "Could not initialize database\n",
    "Could not open database. See logfile %s for details.\n",
    "Could not open database.",
    "Connected to %s Server\n",
    "Connected to database",
    "Executing zrHostSumCol utility",
    "Opening output log file\n",
    "Closing the output log file\n",
    "Disconnecting from database server\n",
    "Could not close database.\n",
    "Could not close database.\n",
    "zrHostSumCol completed successfully\n",
    "zrHostSumCol failed.See logfile %s for details.\n",
};

const std::vector<const char*> kUsage = {
    "\nUsage: %1$s [-O outputfile] [-l logfile] [-t tracefile] [-m tracemask] [-v] [-h]\n",
    "\t-O outputfile\tUser specified output file \n",
    "\t-l logfile\tUser specified log file\n",
    "\t-t tracefile\tUser specified trace file\n",
    "\t-m tracemask\tTrace mask values. Options are:\n",
    "\t\t\t1  Insert trace, 2  Select trace, 4 Update trace,\n",
    "\t\t\t8  Delete trace, 16  Misc trace, 32 Entry trace,\n",
    "\t\t\t64 Error trace, 127 All traces\n",
    "\t-v\t\tVerbose mode\n",
    "\t-h\t\tHelp\n",
};

// One of the two tables as its groups come from the database: a host's
// name shown on its first line only, cut to its column.
struct Table {
    ColTool& tool;
    bool variables;
    bool& truncated;
    std::string previous, host;
    int lines = 0;

    static int line(void* context, const ColDataSumRec* e) {
        auto* t = static_cast<Table*>(context);
        const char* name = t->variables ? e->row.varID : e->row.expName;
        if (!name[0]) return 0;
        ++t->lines;
        t->host.assign(e->row.hostName);
        if (t->host.size() > 35) {
            t->host.resize(34);
            t->host += '*';
            t->truncated = true;
        }
        if (t->host == t->previous) {
            t->host.clear();
        } else {
            t->previous = t->host;
        }
        t->tool.writeOutput("\n%-35s %-25s %15s %6d", t->host.c_str(), name, e->row.instance, e->count);
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The handle lives as long as the process, as the layer expects.
    static ColTool tool(kTexts, kUsage);
    tool.parse(argc, argv, ":O:t:m:l:vh", true, [](int, const char*) { return false; });
    tool.start();
    zrDbHandle* h = &tool.extcma;
    int any = 0;
    if (zrAnyColData(h, &any) == -1) {
        std::fputs(kColDbFailure, stderr);
        tool.failed = true;
        tool.trace("ERROR retreiving data from ColData table\n");
    } else if (!any) {
        std::printf("\nNo records found\n");
        std::fflush(stdout);
    } else {
        // Each table straight from the database, printed as its groups come.
        bool truncated = false;
        auto table = [&](bool variables) {
            Table t{tool, variables, truncated, {}, {}, 0};
            if (zrEachColDataSum(h, variables ? ZR_SUM_VARIABLES : ZR_SUM_EXPRESSIONS, &Table::line, &t) == -1 &&
                !tool.failed) {
                std::fputs(kColDbFailure, stderr);
                tool.failed = true;
                tool.trace("ERROR retreiving data from ColData table\n");
            }
            return t.lines;
        };
        tool.writeOutput("\nVariable Summary:\n");
        tool.writeOutput("\n              Host                           VarID               Instance      Count");
        tool.writeOutput("\n=================================== ========================= =============== ======");
        if (table(true) == 0) tool.writeOutput("\nNo records found for MIB Variables\n");
        tool.writeOutput("\n");
        tool.writeOutput("\nExpression Summary:\n");
        tool.writeOutput("\n              Host                           ExpName             Instance      Count");
        tool.writeOutput("\n=================================== ========================= =============== ======");
        if (table(false) == 0) tool.writeOutput("\nNo records found for MIB Expressions\n");
        tool.writeOutput("\n\n");
        if (truncated) tool.writeOutput("* hostName truncated to 35 characters\n");
    }
    zrCancelSelect(h);
    return tool.end(255);
}
