// qzw: the command that opens the network map. It puts the station's program
// directory on PATH, hands the server and mode given on the command line to the
// map program through ZRSERVER and ZRMODE, and replaces itself with the map
// program qzw_binary, or with one of its companions when the first argument
// asks for one. Every failure ends it with status 255 and one line. "-h" as
// the first argument prints the usage of the launcher and of the program it
// starts, and starts nothing.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzutil.h"

namespace {

// putenv keeps the storage it is given: these live as long as the process.
char pathEntry[8192];
char serverEntry[256];  // "ZRSERVER=" and the name: 255 characters in all
char modeEntry[16];

// Every other word goes on to the map program, which reads its own options
// and the X toolkit's: they are listed here since the program, started
// without a display, cannot tell them itself.
const char usage[] =
    "usage: qzw [-server NAME -NFS|-LOCAL] [MAP PROGRAM OPTIONS] [X TOOLKIT OPTIONS]\n"
    "       qzw -fields | -config | -verify\n"
    "       qzw -h\n"
    "Opens the network map: starts the map program qzw_binary with PATH ending in /usr/QZ/bin.\n"
    "\n"
    "The launcher's options:\n"
    "  -server NAME -NFS|-LOCAL  use the maps of the server NAME, shared over NFS or kept on this\n"
    "                            host (the mode may come anywhere after the name, in any case)\n"
    "  -fields                   as the first word: run qzw_fields instead (no arguments)\n"
    "  -config                   as the first word: run qzw_config instead (no arguments)\n"
    "  -verify                   as the first word: run qzw_verify instead (no arguments)\n"
    "  -h                        as the first word: print this usage and start nothing\n"
    "\n"
    "The map program's options:\n"
    "  -map NAME                 open the map NAME (default: the operator's default map); a\n"
    "                            map that does not exist is refused\n"
    "  -newmap                   with -map: make the map NAME when it does not exist\n"
    "  -ro, -rw                  open the map read-only or read-write\n"
    "  -copymap \"NAMES\"          copy the opened map to each of the names once it is open\n"
    "  -rmmap \"NAMES\"            remove the maps named once the map is open\n"
    "  -initFile PATH            touch the file once the start-up has finished\n"
    "  -fg COLOUR                the foreground colour\n"
    "  -te, -to                  trace each map-API request, each symbol removed (standard error)\n"
    "  -test                     mark the program as run by a test\n"
    "  -spmd [N]                 run as the map daemon under the process manager, on display N\n"
    "\n"
    "The X toolkit's options, among them:\n"
    "  -display HOST:N           the X display (default: $DISPLAY)\n"
    "  -geometry WxH+X+Y         the main window's size and place\n"
    "  -xrm 'RESOURCE: VALUE'    one resource\n";

[[noreturn]] void execFailed(const char* program) {
    std::fprintf(stderr, "Exec of %s failed due to : %s\n", program, strerror(errno));
    std::exit(-1);
}

}  // namespace

int main(int argc, char** argv) {
    const char* inherited = getenv("PATH");
    const char* binDir = "/usr/QZ/bin";
    size_t need = sizeof "PATH=" + strlen_new(inherited) + 1 + std::strlen(binDir);
    if (need > sizeof pathEntry) {
        errno = E2BIG;
        execFailed("qzw_binary");
    }
    strcpy_new(pathEntry, "PATH=");
    if (inherited && *inherited) {
        strcat_new(pathEntry, inherited);
        strcat_new(pathEntry, ":");
    }
    strcat_new(pathEntry, binDir);
    putenv(pathEntry);

    if (argc > 1 && strcmp_new(argv[1], "-h") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc > 1) {
        const char* companion = nullptr;
        if (strcmp_new(argv[1], "-fields") == 0)
            companion = "qzw_fields";
        else if (strcmp_new(argv[1], "-config") == 0)
            companion = "qzw_config";
        else if (strcmp_new(argv[1], "-verify") == 0)
            companion = "qzw_verify";
        if (companion) {
            // The companion gets the launcher's own name and nothing more.
            argv[1] = nullptr;
            execvp(companion, argv);
            execFailed(companion);
        }
    }

    // The last -server that has a name after it wins: like any repeated option,
    // the later word overrides the earlier one.
    int serverAt = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp_new(argv[i], "-server") != 0) continue;
        const char* host = argv[i + 1];
        if (std::strlen("ZRSERVER=") + strlen_new(host) > sizeof serverEntry - 1) {
            std::fprintf(stderr, "The server name %s is too long.\n", host);
            std::exit(-1);
        }
        strcpy_new(serverEntry, "ZRSERVER=");
        strcat_new(serverEntry, host);
        serverAt = i + 1;
    }
    if (serverAt > 0) {
        putenv(serverEntry);
        const char* mode = nullptr;
        for (int i = serverAt + 1; i < argc && !mode; ++i) {
            if (strcasecmp(argv[i], "-NFS") == 0)
                mode = "0";
            else if (strcasecmp(argv[i], "-LOCAL") == 0)
                mode = "1";
        }
        if (!mode) {
            std::fprintf(stderr, "The -servername parameter requires a mode.\n");
            std::exit(-1);
        }
        strcpy_new(modeEntry, "ZRMODE=");
        strcat_new(modeEntry, mode);
        putenv(modeEntry);
    }

    execvp("qzw_binary", argv);
    execFailed("qzw_binary");
}
