// zrColTable -C: clears varInfo, expInfo and colData. The tables themselves
// are made by the store's installer.
#include <unistd.h>

#include <strings.h>

#include <cstring>

#include "coltoolframe.h"

namespace {

const ColToolTexts kTexts = {
    "zrColTable",
    "Could not initialize database.\n",
    "Could not open database.  See log file, %s, for details.\n",
    "Could not open database.",
    "Connected to %s server.\n",
    "Connected to database.",
    "Executing zrColTable utility.",
    nullptr,
    "",
    "Disconnecting from database server.\n",
    "Could not close database.\n",
    nullptr,
    "zrColTable completed successfully.\n",
    "zrColTable failed.  See log file, %s, for details.\n",
};

const std::vector<const char*> kUsage = {
    "\nUsage: %1$s {-C} [-l logfile] [-t trace file] [-m tracemask] [-v] [-h]\n",
    "\t-C\t\tClear the snmpCol SQL tables.\n",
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
    int clear = 0;
    tool.parse(argc, argv, ":Ct:m:l:vh", false, [&](int c, const char*) {
        if (c != 'C') return false;
        clear = 1;
        return true;
    });
    if (!clear) {
        // The tables are made (and removed) by the store's installer: -C is
        // the one operation the options admit, though the line names all
        // three the tool has known.
        std::fputs("\nERROR: Specify one of the following options : -C, -c or -D\n", stderr);
        tool.usage();
    }
    tool.init();
    zrDbHandle* h = &tool.extcma;
    tool.connect();
    // The configured type decides (the open puts the engine's vendor name in
    // its place); the connection's lines are written before the check.
    if (strcasecmp(tool.db.databaseKind.c_str(), "RQ9/Axel") == 0 && getuid() != 0) {
        std::fputs("Root authority is required to run zrColTable for rq9/axel.\n", stderr);
        tool.log("Root authority is required to run zrColTable for rq9/axel.");
        zrCloseDb(h);
        return 1;
    }
    if (zrClearColTables(h) == -1) {
        std::fputs(" Database Server is not present or not enough disk space for log files, temp files and rollback "
                   "segment or tables  do not exist in the database.\n",
                   stderr);
        tool.failed = true;
        tool.trace("ERROR:  Could not clear tables associated with the snmpCollect application.\n");
    } else {
        tool.trace("Tables associated with the snmpCollect application were cleared.\n");
        tool.log("Tables associated with the snmpCollect application were cleared.");
    }
    return tool.end(0);
}
