// zrHostSumCol: the colData rows per host, every variable and expression
// with its instance and the number of rows held for it, as two tables. The
// database groups and counts the rows.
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

// A group as the two tables print it; kept compact, as a summary may hold
// a million of them.
struct Entry {
    int count;
    std::string hostName, instance, varID, expName;
};

}  // namespace

int main(int argc, char** argv) {
    // The handle lives as long as the process, as the layer expects.
    static ColTool tool(kTexts, kUsage);
    tool.parse(argc, argv, ":O:t:m:l:vh", true, [](int, const char*) { return false; });
    tool.start();
    zrDbHandle* h = &tool.extcma;
    bool selected = true;
    if (zrSumColData(h) == -1) {
        std::fputs(kColDbFailure, stderr);
        tool.failed = true;
        tool.trace("ERROR retreiving data from ColData table\n");
        selected = false;
    } else if (h->rowCount == 0) {
        std::printf("\nNo records found\n");
        std::fflush(stdout);
        selected = false;
    }
    if (selected) {
        // The groups in the order they are printed.
        std::vector<Entry> entries;
        ColDataSumRec e{};
        while (zrFetchColDataSum(h, &e) == 0)
            entries.push_back({e.count, e.row.hostName, e.row.instance, e.row.varID, e.row.expName});
        bool truncated = false;
        auto table = [&](bool variables) {
            std::string previous;
            int lines = 0;
            for (auto e = entries.begin(); e != entries.end(); ++e) {
                const std::string& name = variables ? e->varID : e->expName;
                if (name.empty()) continue;
                ++lines;
                std::string host = e->hostName;
                if (host.size() > 35) {
                    host = host.substr(0, 34) + "*";
                    truncated = true;
                }
                if (host == previous)
                    host.clear();
                else
                    previous = host;
                tool.writeOutput("\n%-35s %-25s %15s %6d", host.c_str(), name.c_str(), e->instance.c_str(), e->count);
            }
            return lines;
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
