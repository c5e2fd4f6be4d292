// zrHostSumCol: the colData rows per host, every variable and expression
// with its instance and the number of rows held for it, as two tables.
#include <cstring>
#include <string>
#include <unordered_map>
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

struct Entry {
    int count;
    ColDataRec rec;
};

}  // namespace

int main(int argc, char** argv) {
    // The handle lives as long as the process, as the layer expects.
    static ColTool tool(kTexts, kUsage);
    tool.parse(argc, argv, ":O:t:m:l:vh", true, [](int, const char*) { return false; });
    tool.start();
    zrDbHandle* h = &tool.extcma;
    FetchOptions fetchOptions{};
    ColDataSel colDataSel{};
    zrColSet(colDataSel.hostName, "ORDER");
    bool selected = true;
    if (zrPreSelColData(h, colDataSel) == -1) {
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
        // Entries in the order of their first row, found through their key.
        std::vector<Entry> entries;
        std::unordered_map<std::string, size_t> index;
        ColDataRec r{};
        while (zrFetchColData(h, &r, &fetchOptions) == 0) {
            std::string key;
            if (r.varID[0])
                key = std::string("V") + r.hostName + '\x01' + r.instance + '\x01' + r.varID;
            else if (r.expName[0])
                key = std::string("E") + r.hostName + '\x01' + r.instance + '\x01' + r.expName;
            auto it = key.empty() ? index.end() : index.find(key);
            if (it != index.end()) {
                ++entries[it->second].count;
                continue;
            }
            if (!key.empty()) index.emplace(key, entries.size());
            entries.push_back({1, r});
        }
        bool truncated = false;
        auto table = [&](bool variables) {
            std::string previous;
            int lines = 0;
            for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
                const ColDataRec& c = e->rec;
                const char* name = variables ? c.varID : c.expName;
                if (!name[0]) continue;
                ++lines;
                std::string host = c.hostName;
                if (host.size() > 35) {
                    host = host.substr(0, 34) + "*";
                    truncated = true;
                }
                if (host == previous)
                    host.clear();
                else
                    previous = host;
                tool.writeOutput("\n%-35s %-25s %15s %6d", host.c_str(), name, c.instance, e->count);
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
