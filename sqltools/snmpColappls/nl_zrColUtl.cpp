/*
 * Turns the command line, or the configured list of files, into a ColXferOptions record, and
 * supplies the helpers used around a transfer: file checks, verbose output, the pause after a
 * failed commit and the freeing of paths. parseOptions runs first; if it leaves archive at 2,
 * getFileNames settles the mode and fills the list. Both parsers and getFileNames put each path in
 * front, so a walk from first() meets the files in the reverse of the order given. The paths are
 * malloc memory and stay valid until colFreeFiles.
 */
#include "nl_zrColUtl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <getopt.h>

#include "colformat.h"
#include "qzlookup.h"

namespace {

const char* kModule = "snmpColappls/nl_zrColUtl";

[[noreturn]] void usage() {
    static const char* const lines[] = {
        "Usage: zrColToSQL [-f filename, -f filename,...] [-a] \n",
        "                  [-v] [-l logfile] [-t tracefile] [-m tracemask] [-h]",
        "\n\n",
        "\t-f filename\tFile with collected data to be transfered to\n",
        "\t\t\trelational tables.  Multiple instances are supported.\n",
        "\t-a\t\tArchives data from files specified with -f flag.\n",
        "\t\t\tIf -a is used, the the -f flag must be present.\n",
        "\t\t\tWhen files are specified with -f and there is no -a,\n",
        "\t\t\tthe transfer is treated as a snapshot, i.e. data will\n",
        "\t\t\tappended to existing tables.  To insure that no\n",
        "\t\t\tduplicate data exists in the colData table, use \"zrColTable -C\"\n",
        "\t\t\tto clear tables before the transfer.\n",
        "\t-v\t\tVerbose mode.\n",
        "\t-l logfile\tChange log file name.\n",
        "\t-t tracefile\tChange trace file name.\n",
        "\t-m tracemask\tTrace mask values. Options are:\n",
        "\t\t\t 0  No traces,     1  Insert trace,  2  Select trace,\n",
        "\t\t\t 4  Update trace,  8  Delete trace, 16  Misc trace,\n",
        "\t\t\t32  Entry trace,  64  Error trace, 127 All traces\n",
        "\t-h\t\tHelp.\n",
    };
    for (const char* l : lines) std::fputs(l, stderr);
    std::exit(1);
}

[[noreturn]] void genUsage() {
    static const char* const lines[] = {
        "Usage: zrGenColToSQL -f filename, -f filename, ... \n",
        "                  [-v] [-l logfile] [-t tracefile] [-m tracemask] [-h]",
        "\n\n",
        "\t-f filename\tFull pathname of file with data to be transfered to\n",
        "\t\t\trelational tables.  Multiple instances are supported.\n",
        "\t-v\t\tVerbose mode.\n",
        "\t-l logfile\tChange log file name.\n",
        "\t-t tracefile\tChange trace file name.\n",
        "\t-m tracemask\tTrace mask values. Options are:\n",
        "\t\t\t 0  No traces,     1  Insert trace,  2  Select trace,\n",
        "\t\t\t 4  Update trace,  8  Delete trace, 16  Misc trace,\n",
        "\t\t\t32  Entry trace,  64 Error trace, 127 All traces\n",
        "\t-h\t\tHelp.\n",
    };
    for (const char* l : lines) std::fputs(l, stderr);
    std::exit(1);
}

// The common options: -v, -l, -t, -m. False for a letter they do not know.
bool commonOption(int c, ColXferOptions* o) {
    switch (c) {
    case 'v':
        o->verbose = 1;
        return true;
    case 'l':
        o->db.logFile = optarg;
        return true;
    case 't':
        o->db.traceFile = optarg;
        return true;
    case 'm':
        // The values in the usage text add up, so 65 asks for insert and error traces. Text
        // without leading digits gives 0.
        o->db.traceMask = int(std::strtol(optarg, nullptr, 10));
        return true;
    default:
        return false;
    }
}

// Looks at the first byte alone: an empty line starts with its newline (10) and is skipped, as are
// comments and lines that start with a tab or a byte above 127.
bool skippedLine(const char* line) {
    unsigned char c = static_cast<unsigned char>(line[0]);
    return c < 32 || c > 127 || c == '#';
}

// Called before each return of getFileNames. The call depth is lowered before the line is written
// and never goes below 0.
void exitTrace(zrDbHandle* h) {
    if (h->state && h->state->callDepth > 0) --h->state->callDepth;
    zrTrace(h, __LINE__, kModule, "FUNCTION EXIT:  getFileNames()", ZR_TRACE_ENTRY);
}

}  // namespace

int parseOptions(int argc, char** argv, ColXferOptions* o) {
    o->verbose = 0;
    o->filesGiven = 0;
    o->archive = 2;
    // Keeps getopt from printing its own message; an unknown letter comes back as '?' and falls
    // through to the text and usage below.
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "vhaf:t:m:l:")) != -1) {
        if (commonOption(c, o)) continue;
        if (c == 'f') {
            const char* dir = _QZsnmpCollectDirName();
            // The 2 covers the terminating zero and one more byte between directory and name.
            size_t n = std::strlen(dir) + std::strlen(optarg) + 2;
            char* path = static_cast<char*>(std::malloc(n));
            if (!path) {
                std::fputs("ERROR:  Memory allocation failure.\n", stderr);
                return 1;
            }
            std::snprintf(path, n, "%s", dir);
            _QZConcatPath(path, optarg);
            o->files.insertFirst(path);
            o->filesGiven = 1;
        } else if (c == 'a') {
            o->archive = 1;
        } else if (c == 'h') {
            usage();
        } else {
            std::fputs("Not a Valid option.\n", stderr);
            usage();
        }
    }
    if (argc - optind > 1) usage();
    // Files named without -a mean a snapshot. With neither -f nor -a the mode stays 2, which tells
    // getFileNames to look for it in the file; -a alone is refused on the next line.
    if (o->filesGiven == 1 && o->archive == 2) o->archive = 0;
    if (o->filesGiven == 0 && o->archive == 1) usage();
    return 0;
}

int parseGenOptions(int argc, char** argv, ColXferOptions* o) {
    o->verbose = 0;
    o->filesGiven = 0;
    o->archive = 2;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "vhf:t:m:l:")) != -1) {
        if (commonOption(c, o)) continue;
        if (c == 'f') {
            // The path is taken as given, without the collection directory that parseOptions puts
            // in front.
            char* path = strdup(optarg);
            if (!path) {
                std::fputs("ERROR:  Memory allocation failure.\n", stderr);
                return 1;
            }
            o->files.insertFirst(path);
            o->filesGiven = 1;
        } else if (c == 'h') {
            genUsage();
        } else {
            std::fputs("Not a valid option.\n", stderr);
            genUsage();
        }
    }
    if (argc - optind > 1) genUsage();
    return 0;
}

int getFileNames(zrDbHandle* h, ColXferOptions* o) {
    zrTrace(h, __LINE__, kModule, "FUNCTION ENTRY: getFileNames()", ZR_TRACE_ENTRY);
    char path[512];
    std::snprintf(path, sizeof path, "%s", _QZconfDirName());
    _QZConcatPath(path, "snmpColFiles");
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::string text =
            colfmt("Unable to open file, %s, containing names of files of data collected by snmpCollect.\n", path);
        zrTrace(h, __LINE__, kModule, text, ZR_TRACE_ERROR);
        zrLog(h, text);
        exitTrace(h);
        return -1;
    }
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (skippedLine(line)) continue;
        // Until an ARCHIVE line has set the mode, other lines are passed over, so names above it
        // are ignored. A file with no such line gives 0 with the mode still 2 and no names added.
        if (o->archive == 2) {
            bool archiveLine = std::strstr(line, "ARCHIVE") || (std::strstr(line, "archive") && std::strchr(line, '='));
            if (!archiveLine) continue;
            if (std::strstr(line, "YES") || std::strstr(line, "yes")) o->archive = 1;
            // Tested after YES, so a line that holds both ends as a snapshot: "ARCHIVE = YES, not
            // NO" sets 1, then 0.
            if (std::strstr(line, "NO") || std::strstr(line, "no")) o->archive = 0;
            if (o->archive == 2) {
                zrLog(h, "\"ARCHIVE = \" line in \"/usr/QZ/conf/snmpColFiles\" is not correctly specified.\n");
                zrTrace(h, __LINE__, kModule,
                        "ERROR:  \"ARCHIVE =\" lin in \"/usr/QZ/conf/snmpColFiles\" is not correctly formatted.\n",
                        ZR_TRACE_ERROR);
                std::fclose(f);
                exitTrace(h);
                return -1;
            }
            continue;
        }
        // The name ends at the first blank, tab or line end; the rest of the line is ignored.
        size_t n = std::strcspn(line, " \t\r\n");
        char* name = strndup(line, n);
        if (!name) {
            zrLog(h, "Unable to allocate memory.\n");
            zrTrace(h, __LINE__, kModule, "ERROR:  Unable to allocate memory.\n", ZR_TRACE_ERROR);
            std::fclose(f);
            exitTrace(h);
            return -1;
        }
        struct stat st {};
        // A name that cannot be found costs a warning, not the run; its copy is freed here because
        // it never enters the list.
        if (stat(name, &st) != 0) {
            std::fprintf(stderr, "Warning: file %s does not exist or has incorrect permissions.\n", name);
            std::free(name);
            continue;
        }
        o->files.insertFirst(name);
    }
    std::fclose(f);
    exitTrace(h);
    return 0;
}

void trace(const ColXferOptions* o, const char* fmt, ...) {
    if (o->verbose != 1) return;
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    // Flushed so that progress shows at once even when standard output is a pipe or a file.
    std::fflush(stdout);
}

int colCommitPauseMs() {
    const char* v = std::getenv("QZCOL_COMMIT_PAUSE_MS");
    if (!v || !*v) return 20000;
    long ms = std::strtol(v, nullptr, 10);
    // Held between 0 and 600000 (ten minutes): -5 gives 0 and 700000 gives 600000. Text without
    // digits also gives 0, hence no pause.
    return ms < 0 ? 0 : ms > 600000 ? 600000 : int(ms);
}

void colCommitPause() {
    int ms = colCommitPauseMs();
    struct timespec ts {ms / 1000, long(ms % 1000) * 1000000L};
    // 1500 ms becomes 1 s and 500000000 ns. When a signal interrupts the sleep, nanosleep stores
    // the time left in ts, so the loop sleeps the remainder and not the whole pause again.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void colFreeFiles(ColXferOptions* o) {
    // The cursor may have run off the end in an earlier walk; from the head, removeCurrent moves
    // on to the next node each time until the list is empty. A second call then finds nothing to
    // free.
    o->files.first();
    while (void* item = o->files.removeCurrent()) std::free(item);
}

ColFileProblem colFileProblem(const char* path) {
    struct stat st {};
    // Any failure of stat counts as missing, including a directory on the way that may not be
    // searched.
    if (stat(path, &st) != 0) return COL_FILE_MISSING;
    // Only a regular file can be dumped or read as a description.
    if (!S_ISREG(st.st_mode) || access(path, R_OK) != 0) return COL_FILE_UNREADABLE;
    return COL_FILE_OK;
}
