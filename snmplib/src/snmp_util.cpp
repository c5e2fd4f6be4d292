// White-space strip, the collector and event-configurator checks, station
// queries.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "qzsnmp_util.h"

namespace {

bool isBlank(char c) {
    // The POSIX locale's white space, whatever locale the program set.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char kDefaultPidFile[] = "/usr/QZ/pids/snmpCollectPid";
const char kCollector[] = "/usr/QZ/bin/snmpCollect";
const char kEventConfigurator[] = "/usr/QZ/bin/xrdtrap";

}  // namespace

void _QZstrip_whitespace(char* text, stripType mode) {
    if (!text) return;
    char* start = text;
    while (*start && isBlank(*start)) ++start;
    if (mode == stripTrailing || mode == stripBoth) {
        char* lastEnd = nullptr;  // just after the last non-white run
        char* p = start;
        while (*p) {
            if (isBlank(*p)) {
                ++p;
                continue;
            }
            while (*p && !isBlank(*p)) {
                // A two-byte character is stepped over whole, so its second byte is not tested as
                // white space. An invalid sequence gives -1 and moves on one byte.
                int len = mblen(p, 2);
                p += (len == 2) ? 2 : 1;
            }
            lastEnd = p;
        }
        if (lastEnd) *lastEnd = '\0';
    }
    // The regions overlap, hence memmove. The length is taken after the cut above: for "  ab "
    // three bytes move, the ending null included.
    if ((mode == stripLeading || mode == stripBoth) && start != text) memmove(text, start, strlen(start) + 1);
}

const char* getSnmpCollectPidFile() {
    static char* path = nullptr;
    if (!path) {
        const char* env = getenv("QZSNMPCOLPIDFILE");
        // Copied so that a later change of the environment cannot alter the path.
        path = strdup(env ? env : kDefaultPidFile);
        if (!path) return kDefaultPidFile;
    }
    return path;
}

int isSnmpCollectRunning() {
    int fd = open(getSnmpCollectPidFile(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct flock fl {};
    // F_GETLK takes no lock: it asks whether a write lock on the whole file would be refused, so
    // another process's read or write lock means running.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    int rc = fcntl(fd, F_GETLK, &fl);
    close(fd);
    if (rc < 0 || fl.l_type == F_UNLCK) return 0;
    return 1;
}

int isSnmpCollectHappy() {
    struct stat st;
    // A station without the collector installed counts as happy.
    if (stat(kCollector, &st) < 0) return 1;
    if (isCnode()) return 1;
    return isSnmpCollectRunning();
}

int eventConfiguratorExists() {
    // -1 means not looked yet; the first answer stays for the life of the process.
    static int exists = -1;
    if (exists < 0) {
        struct stat st;
        exists = stat(kEventConfigurator, &st) == 0 ? 1 : 0;
    }
    return exists;
}

int isCnode() { return 0; }

char* getServerName() { return nullptr; }
