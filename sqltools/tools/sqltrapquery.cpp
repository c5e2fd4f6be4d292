// sqltrapquery: the rows of trapdlog that match the criteria, one line each,
// on the screen or into a new file.
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "toolframe.h"
#include "trapcriteria.h"
#include "zrdbapi.h"

using namespace sqltool;

namespace {

// Selects trap rows by the criteria given as options and writes one line for each, counting them
// as it goes. main prepares the select, fetches until the handle's rowCount reaches zero, logs the
// total, then cancels the select and closes. Once the output is open, each failing step closes it,
// unless it is stdout, and the database before exiting with 1.
zrDbHandle g_db;

const Usage kUsage = {
    toStderr,
    joinLines({{"Usage: %1$s [-v][-h][-l logfile][-t tracefile][-m tracemask]   [-F fromdatetime]   [-T todatetime]"
                "[-G trapcategory][-H hostname][-D trapsource][-O outputfile]\n"},
               commonBlock1(),
               {"\t-F fromdatetime\tSelect records from this time.\n", "\t-T todatetime\tSelect records to this time.\n"},
               trapSourceLines(),
               {"\t-H hostname\tIp host name.\n"},
               trapCategoryLines(),
               {"\t\t\t7-Logged but not displayed events, 8-Map Events, not displayed or logged.\n",
                "\t-O outputfile\tComplete filename to store the formatted output file.\n"}})};

const ToolOptions kOptions = {":vhl:t:m:F:T:G:H:D:O:", "Not a Valid option.\n", &kUsage};

const RunTexts kTexts = {"SQLTRAPQUERY", "Executing sqltrapquery utility.", "Connecting to Database Server.\n",
                         "Could not open database. Please check database log.\n", " %1$s\n"};

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    TrapCriteria criteria;
    const char* outputPath = nullptr;
    zrDbSettings settings{};
    settings.traceMask = -1;
    parseOptions(argc, argv, kOptions, &settings, [&](int c, const char* arg) {
        // criteria is offered every option first; only one it declines is compared with 'O'.
        if (!criteria.take(c, arg) && c == 'O') outputPath = arg;
    });

    initDatabase(&g_db, &settings, kTexts);
    openDatabase(&g_db, kTexts);
    FILE* out = openOutputFile(&g_db, outputPath, "Printing trapd data on the screen.\n",
                               "File exists. Change filename or remove %s file.\n");

    trace("Preparing SELECT Query for reading trapd data from SQL database.\n");
    if (zrPrepareSelectTrapDb(&g_db, &criteria.filter) != 0) {
        if (g_db.errorNumber == 51) fputs(kLongServerText, stderr);
        reportError(&g_db, " %1$s\n", " %1$s\n");
        trace("Could not prepare query. Please check database log.\n");
        if (out != stdout) fclose(out);
        zrCloseDb(&g_db);
        exit(1);
    }

    trace("Reading trapd data from SQL database.\n");
    int printed = 0;
    // The loop ends by counting down, not by an end-of-data result, so any nonzero fetch is an
    // error. With rowCount 3 it fetches three times and printed ends at 3; with 0 it fetches
    // nothing and the total is 0.
    while (g_db.rowCount != 0) {
        // A fresh row on each pass, so no field carries over from the previous record.
        zrTrapFetchRow row{};
        if (zrFetchTrapDb(&g_db, &row, nullptr) != 0) {
            reportError(&g_db, " %1$s\n", " %1$s\n");
            trace("Could not fetch data. Please check database log.\n");
            zrCancelSelect(&g_db);
            if (out != stdout) fclose(out);
            zrCloseDb(&g_db);
            exit(1);
        }
        // The host name is padded on the right to 25 columns but never cut: "router1" gets 18
        // spaces, while a longer name shifts the description.
        fprintf(out, "%1$d   %2$d   %3$s   %4$s   %5$-25s   %6$s\n", row.epochtime, row.trapCategory,
                row.createTime.c_str(), row.trapSource.c_str(), row.hostName.c_str(), row.description.c_str());
        ++printed;
        --g_db.rowCount;
    }

    trace("\nTotal number of records fetched from the database = %1$d.\n", printed);
    char total[96];
    // The text needs at most 63 characters with a ten-digit count, so it fits the buffer.
    snprintf(total, sizeof total, "Total number of records fetched from the database = %d.", printed);
    zrLog(&g_db, total);

    // The result is kept rather than acted on at once, so the file and database are still closed.
    // It then takes precedence: 4 here and 7 from the close return 4.
    int cancelled = zrCancelSelect(&g_db);
    if (out != stdout) fclose(out);
    int closed = closeDatabase(&g_db, " %1$s.\n", " %1$s\n");
    trace("Sqltrapquery utility complete.\n");
    return cancelled != 0 ? cancelled : closed;
}
