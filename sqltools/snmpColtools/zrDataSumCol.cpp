// zrDataSumCol: every row of varInfo_view (-V) or expInfo_view (-E), rows
// whose values are all equal merged, each distinct row printed once with
// the number of times it occurred, the newest first arrival first.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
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

// The key's strings joined, each ended by a byte no text holds.
template <class... Fields>
std::string keyOf(const Fields&... fields) {
    std::string k;
    for (const char* f : {static_cast<const char*>(fields)...}) {
        k += f;
        k += '\x01';
    }
    return k;
}

// Entries in the order of their first row; the index finds a row's entry.
template <class Rec>
struct Summary {
    std::vector<std::pair<int, Rec>> entries;
    std::unordered_map<std::string, size_t> index;
    void add(const Rec& r, const std::string& key) {
        auto it = index.find(key);
        if (it != index.end()) {
            ++entries[it->second].first;
            return;
        }
        index.emplace(key, entries.size());
        entries.push_back({1, r});
    }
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
    FetchOptions fetchOptions{};
    if (varInfoData) {
        tool.trace("Retreiving snmp variable data\n");
        static VarInfoViewRec varSumInfo;
        if (zrPreSelVarInfo(h, varSumInfo) == -1) {
            std::fputs(kColDbFailure, stderr);
            tool.failed = true;
            tool.trace("ERROR retrieving snmp variable data\n");
        }
        if (h->rowCount == 0) {
            tool.trace("\nNo varInfo records found\n");
        } else {
            tool.writeOutput("\nVariable Summary:\n");
            Summary<VarInfoViewRec> s;
            VarInfoViewRec r{};
            while (zrFetchVarInfo(h, &r, &fetchOptions) == 0)
                s.add(r, keyOf(r.varID, r.varName, r.varType, r.varUnits, r.instance, r.hostName));
            for (auto e = s.entries.rbegin(); e != s.entries.rend(); ++e) {
                VarInfoViewRec& v = e->second;
                tool.writeOutput("\n\tVarID:            %s", v.varID);
                if (!v.varName[0]) zrColSet(v.varName, "<null>");
                tool.writeOutput("\n\tVarName:          %s", v.varName);
                tool.writeOutput("\n\tVarType:          %s", v.varType);
                tool.writeOutput("\n\tVarUnits:         %s", v.varUnits);
                tool.writeOutput("\n\tInstance:         %s", v.instance);
                tool.writeOutput("\n\tHost:             %s", v.hostName);
                tool.writeOutput("\n\tCount:            %d", e->first);
                tool.writeOutput("\n\n");
            }
            tool.trace("\n%d varInfo record(s) found\n", h->rowCount);
        }
    } else {
        tool.trace("Retreiving MIB expressions \n");
        static ExpInfoViewRec expSumInfo;
        if (zrPreSelExpInfo(h, expSumInfo) == -1) {
            std::fputs(kColDbFailure, stderr);
            tool.failed = true;
            tool.trace("Could not retrieve MIB expression data\n");
        }
        if (h->rowCount == 0) {
            tool.trace("\nNo expInfo records found\n");
        } else {
            tool.writeOutput("\nExpression Summary:\n");
            Summary<ExpInfoViewRec> s;
            ExpInfoViewRec r{};
            while (zrFetchExpInfo(h, &r, &fetchOptions) == 0)
                s.add(r, keyOf(r.expName, r.expression, r.expDesc, r.expUnits, r.instance, r.hostName));
            for (auto e = s.entries.rbegin(); e != s.entries.rend(); ++e) {
                const ExpInfoViewRec& x = e->second;
                tool.writeOutput("\n\tExpName:          %s", x.expName);
                tool.writeOutput("\n\tExpression:       %s", x.expression);
                tool.writeOutput("\n\tExpDescr:         %s", x.expDesc);
                tool.writeOutput("\n\tExpUnits:         %s", x.expUnits);
                tool.writeOutput("\n\tInstance:         %s", x.instance);
                tool.writeOutput("\n\tHost:             %s", x.hostName);
                tool.writeOutput("\n\tCount:            %d", e->first);
                tool.writeOutput("\n\n");
            }
            tool.trace("\n%d expInfo record(s) found\n", h->rowCount);
        }
    }
    zrCancelSelect(h);
    return tool.end(255);
}
