// sqltrapdelete: removes the rows of trapdlog that match the criteria.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "toolframe.h"
#include "trapcriteria.h"
#include "zrdbapi.h"

using namespace sqltool;

namespace {

zrDbHandle g_db;
bool g_dbReady = false;

const Usage kUsage = {
    toStderr,
    joinLines({{"Usage: %1$s [-v][-h][-l logfile][-t tracefile][-m tracemask]   [-Z dbtype] [-U DB userid [-P DB "
                "password]][-S server][-F fromdatetime]   [-T todatetime][-G trapcategory][-H hostname][-D "
                "trapsource]\n"},
               commonBlock1(),
               {"\t-F fromdatetime\tSelect records from this time.\n", "\t-T todatetime\tSelect records to this time.\n"},
               trapSourceLines(),
               trapCategoryLines(),
               {"\t\t\t7-Logged but not displayed events, 8-Map Events, not displayed or logged\n",
                "\t-H hostname\tIp host name.\n"}})};

// Only its own option string: -Z, -U, -P and -S of the synopsis are refused.
const ToolOptions kOptions = {":vhl:t:m:F:T:H:G:D:", "Not a Valid option.\n", &kUsage};

const RunTexts kTexts = {"SQLTRAPDELETE", "Executing sqltrapdelete utility.", "Connecting to Database Server.\n",
                         "Could not open database. Please check database log.\n", " %1$s\n"};

[[noreturn]] void cleanUp(int signal) {
    fprintf(stderr, "\n\nReceived signal %s: doing cleanup\n", signalName(signal));
    if (g_dbReady) {
        releaseSelection(&g_db);
        disconnect(&g_db);
    }
    exit(1);
}

void checkSignal() {
    if (int s = pendingSignal()) cleanUp(s);
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    recordSignals();
    TrapCriteria criteria;
    zrDbSettings settings{};
    settings.traceMask = -1;
    parseOptions(argc, argv, kOptions, &settings, [&](int c, const char* arg) { criteria.take(c, arg); });
    checkSignal();

    initDatabase(&g_db, &settings, kTexts);
    g_dbReady = true;
    checkSignal();
    openDatabase(&g_db, kTexts);
    checkSignal();

    trace(" Deleting specified trapd log records from SQL database.\n");
    int deleted = zrDeleteTrapDb(&g_db, &criteria.filter);
    // A signal during the delete: the delete was committed or not as a
    // whole; the clean-up only closes. A delete the signal cancelled (one
    // that waited for another's lock) failed for no fault of the server's:
    // the clean-up comes before any report of it.
    checkSignal();
    if (deleted != 0) {
        if (g_db.errorNumber == 51) fputs(kLongServerText, stderr);
        reportError(&g_db, " %1$s\n", " %1$s\n");
        trace("Could not delete specified records from the database. Please check database log.\n");
    }
    int closed = closeDatabase(&g_db, " %1$s.\n", " %1$s\n");
    trace("Sqltrapdelete utility complete.\n");
    return deleted != 0 ? deleted : closed;
}
