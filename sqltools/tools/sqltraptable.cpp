// sqltraptable -C: empties trapdlog.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "toolframe.h"
#include "zrdbapi.h"

using namespace sqltool;

namespace {

zrDbHandle g_db;

const Usage kUsage = {toStderr,
                      joinLines({{"Usage: %1$s {-C}[-v][-h][-l logfile][-t tracefile]   [-m tracemask]\n",
                                  "\t-C\t\tClear the trapd SQL tables.\n"},
                                 commonBlock1()})};

// Only -C: the create and drop of the texts are not offered.
const ToolOptions kOptions = {":Cvht:m:l:", "Not a Valid option.\n", &kUsage, false};

const RunTexts kTexts = {"SQLTRAPTABLE", "Executing sqltraptable utility.", "Connecting to Database Server.\n",
                         "Could not open database.\n", " %1$s\n"};

// The login that dbconf.dat names on its second line: no option of this
// tool gives one, so the RQ9/Axel check compares the configured one. Read
// here, as the layer keeps no credentials; never through a link.
std::string configuredLogin() {
    int fd = open("/usr/QZ/conf/dbconf.dat", O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "r");
    if (!f) {
        if (fd >= 0) close(fd);
        return "";
    }
    char line[128] = "";
    std::string login;
    if (fgets(line, sizeof line, f) && fgets(line, sizeof line, f)) {
        login = line;
        if (!login.empty() && login.back() == '\n') login.pop_back();
    }
    fclose(f);
    return login;
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    bool clear = false;
    zrDbSettings settings{};
    settings.traceMask = -1;
    parseOptions(argc, argv, kOptions, &settings, [&](int c, const char*) {
        if (c == 'C') clear = true;
    });
    if (!clear) {
        fputs("Select one of the options from -C, -c or -D.\n", stderr);
        usage(kUsage, argv[0]);
    }

    initDatabase(&g_db, &settings, kTexts);
    openDatabase(&g_db, kTexts);

    if (strcasecmp(settings.databaseKind.c_str(), "RQ9/Axel") == 0) {
        if (getuid() != 0) {
            fputs("Root authority is required to run sqltraptable for rq9/axel.\n", stderr);
            zrCloseDb(&g_db);
            exit(1);
        }
        if (configuredLogin() != "root") {
            fputs("ERROR: Database Login Id must be 'root' to create/clear/drop tables.\n", stderr);
            zrCloseDb(&g_db);
            exit(1);
        }
    }

    trace("Clearing table trapdlog.\n");
    int cleared = zrClearTrapDb(&g_db);
    if (cleared != 0) {
        if (g_db.errorNumber == 51) fputs(kLongServerText, stderr);
        reportError(&g_db, " %1$s\n", " %1$s\n");
        trace("Could not clear table.\n");
    }
    int closed = closeDatabase(&g_db, " %1$s\n", " %1$s\n");
    trace("Sqltraptable utility complete.\n");
    return cleared != 0 ? cleared : closed;
}
