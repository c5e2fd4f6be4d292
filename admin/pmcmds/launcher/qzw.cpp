// qzw: the command that opens the network map. It puts the station's program
// directory on PATH, hands the server and mode given on the command line to the
// map program through ZRSERVER and ZRMODE, and replaces itself with the map
// program qzw_binary, or with one of its companions when the first argument
// asks for one. Every failure ends it with status 255 and one line.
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
