// The program's own options and environment, read before the X toolkit sees
// the command line.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "StartText.h"
#include "model/Globals.h"
#include "model/Exit.h"
#include "model/Startup.h"
#include "qzs.h"

namespace {

constexpr int maxMapNames = 256;
constexpr size_t maxMapNameLength = 255;
const char* const pmdPidFile = "/usr/QZ/pids/qzspmd.pid";

// The names come from strdup, so they are released with free; nulling each slot and zeroing the
// count lets the list be filled again or cleared twice.
void clearMapNames() {
    for (int i = 0; i < numofmaps && i < maxMapNames; ++i) {
        free(mapnames[i]);
        mapnames[i] = nullptr;
    }
    numofmaps = 0;
}

// Gives 0 when the file is missing or does not start with a number.
int processManagerPid() {
    FILE* f = fopen(pmdPidFile, "r");
    if (!f) return 0;
    int pid = 0;
    if (fscanf(f, "%d", &pid) != 1) pid = 0;
    fclose(f);
    return pid;
}

// An interval variable: a positive number replaces the value; anything else
// (no number, zero or a negative count that would spin the Xt loop) is
// reported and the default holds.
void readInterval(const char* variable, int& value, int defaultValue, int resetNumber, const char* resetText,
                  int badNumber, const char* badText) {
    // An unset variable leaves the value alone and says nothing. Only leading digits are read:
    // "200" gives 200 and "20s" gives 20, while "abc", "0" and "-5" end at the default.
    const char* env = getenv(variable);
    if (!env) return;
    int read = 0;
    if (sscanf(env, "%d", &read) == 1 && read > 0) {
        value = read;
        start::say(start::format(start::text(resetNumber, resetText).c_str(), value));
        return;
    }
    start::say(start::format(start::text(badNumber, badText).c_str(), value));
    value = defaultValue;
}

// Dropping both flags and the names leaves neither operation anything to work on, including what
// the earlier option had already set up.
void mapOptionConflict() {
    _copyMaps = 0;
    _rmMaps = 0;
    clearMapNames();
    start::say(start::text(8, "Must not specify both copy maps (-copymap) and\n"));
    start::say(start::text(9, "remove maps (-rmmap) options at the same time. None will \n"));
    start::say(start::text(10, "be processed. If you really want to do either operation\n"));
    start::say(start::text(11, "then restart command with appropriate option.\n"));
}

}  // namespace

// The two options are separate bits: -te gives 1, -to gives 2 and both together give 3. The
// arguments stay in argv.
void parseTraceOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        if (strcmp(argv[i], "-te") == 0) _traceMessages |= 1;
        if (strcmp(argv[i], "-to") == 0) _traceMessages |= 2;
    }
}

// Returns 1 only when -spmd was given, the parent is the process named in the pid file and the
// link to it was made; either check failing turns the result to 0. It has to run before the
// toolkit reads argv, because it rewrites the option: on host alpha, "-spmd 2" becomes "-display
// alpha:2".
int parseDaemonOption(int argc, char** argv) {
    int result = 0;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i] || strcmp(argv[i], "-spmd") != 0) continue;
        result = 1;
        // putenv keeps the pointer it is given and makes no copy, so the string must outlive this
        // call, as a literal does.
        putenv(const_cast<char*>("ZRUNATTENDED=1"));
        if (i + 1 >= argc || !argv[i + 1]) continue;
        char host[256] = {};
        // The last byte of the zeroed buffer is held back, so a cut-off name is still terminated.
        // If the call fails the host is empty and the display becomes ":2", which X takes as the
        // local machine.
        if (gethostname(host, sizeof host - 1) != 0) {
            perror("Unable to resolve local hostname");
            host[0] = '\0';
        }
        int number = 0;
        // Without a number the arguments are left as they are, but the option still counts as
        // given.
        if (sscanf(argv[i + 1], "%d", &number) != 1) continue;
        std::string display = start::format("%s:%d", host, number);
        free(daemonDisplay);
        daemonDisplay = strdup(display.c_str());
        std::string line = start::format(start::text(50, "qzw daemon:  Display = %s\n").c_str(), daemonDisplay);
        start::log(start::logInfo, line);
        start::say(start::format("qzw daemon:  Display = %s\n", daemonDisplay));
        argv[i] = const_cast<char*>("-display");
        argv[i + 1] = daemonDisplay;
        ++i;
    }
    if (result == 1) {
        // A daemon started by hand has the shell as its parent, so its parent's pid differs from
        // the one in the file.
        if (processManagerPid() != static_cast<int>(getppid())) {
            start::log(start::logError, start::text(51, "qzw daemon: not started by qzspmd\n"));
            start::say(start::text(52, "qzw daemon:  not started by qzspmd\n"));
            result = 0;
        }
        // Only a link that was made counts: a failed attempt may leave a
        // descriptor value behind that names no connection.
        int fd = -1;
        // Descriptor 0 is refused too, as 0 is what pmdSocket holds before any link is made.
        if (QZsInit(&fd) == 0 && fd > 0) {
            pmdSocket = fd;
        } else {
            std::string line = start::text(53, "qzw daemon: Unable to connect to QZspmd\n");
            start::log(start::logError, line);
            start::say(line);
            result = 0;
        }
    }
    fflush(stderr);
    return result;
}

void readIntervalSettings() {
    readInterval("ZRRESTARTINTERVAL", restartInterval, 150, 47, "qzw: restart interval reset to %d\n", 46,
                 "qzw: bad value for restart interval: %d\nresetting to default value\n");
    readInterval("ZRPAUSECHECKINTERVAL", pauseCheckInterval, 4000, 49, "qzw: pause interval reset to %d\n", 48,
                 "qzw: bad value for pause interval: %d\nresetting to default value\n");
}

// One argument carries the whole list of names, so several names must be quoted together. A
// repeated option replaces the earlier list: "-copymap a -copymap b" leaves only b. An option with
// no argument after it sets no flag, and so cannot conflict with the other one.
void parseMapOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        bool copy = strcmp(argv[i], "-copymap") == 0;
        bool remove = strcmp(argv[i], "-rmmap") == 0;
        if (!copy && !remove) continue;
        if ((copy && _rmMaps) || (remove && _copyMaps)) {
            mapOptionConflict();
            return;
        }
        if (i + 1 < argc && argv[i + 1]) {
            if (copy) {
                _copyMaps = 1;
            } else {
                _rmMaps = 1;
            }
            parseMapNames(argv[i + 1]);
            ++i;
        } else {
            start::say(start::text(5, "This option requires valid map names.\n"));
            start::say(copy ? start::text(6, "No maps will be copied; other processing continues.\n")
                            : start::text(7, "No maps will be removed; other processing continues.\n"));
        }
    }
}

// Splits the text at blanks, tabs and line ends and replaces the previous list. A bad name is
// reported and skipped and the rest still count: "a b/c d" stores a and d. Duplicates are kept.
void parseMapNames(const char* text) {
    clearMapNames();
    if (!text) return;
    const char* p = text;
    const char* separators = " \t\n";
    bool tooMany = false;
    while (*p) {
        p += strspn(p, separators);
        // Trailing separators end here; otherwise an empty name would be stored, since
        // invalidMapName accepts one.
        if (!*p) break;
        size_t length = strcspn(p, separators);
        std::string name(p, length);
        p += length;
        if (length > maxMapNameLength) {
            start::say(start::format("qzw: map name %.40s... is longer than %zu characters; skipped.\n",
                                     name.c_str(), maxMapNameLength));
            continue;
        }
        if (invalidMapName(name.c_str())) {
            start::say(start::format("qzw: invalid map name %s; skipped.\n", name.c_str()));
            continue;
        }
        // Tested after the other checks, so rejected names use up no slot. The 257th good name is
        // reported and later ones are dropped silently, though the loop runs on and still reports
        // bad names.
        if (numofmaps >= maxMapNames) {
            if (!tooMany) {
                start::say(start::format("qzw: more than %d map names; %s and the names after it are skipped.\n",
                                         maxMapNames, name.c_str()));
            }
            tooMany = true;
            continue;
        }
        mapnames[numofmaps] = strdup(name.c_str());
        if (!mapnames[numofmaps]) outOfMemory(nullptr);
        ++numofmaps;
    }
}
