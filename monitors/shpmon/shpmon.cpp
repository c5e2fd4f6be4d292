// A stand-in for the file-system and paging-space monitor, for stations
// without the real one: it reads shpmon.conf as the monitor does when it
// starts, logs its start, the settings it took and its end, and ends on
// SIGTERM. It watches nothing.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qzsafefile.h"
#include "shpmon_settings.h"

namespace {

// Root's, in the log directory that the station's group may make names in:
// opened by the call that follows no link and takes the name back from what
// another user put there; what it found is said in the log and on stderr.
void logLine(const std::string& text) {
    std::string found;
    int fd = QZopenNoFollow("/usr/QZ/log/shpmon.log", QZ_SAFE_APPEND, 0644, static_cast<uid_t>(-1), &found);
    if (!found.empty()) fprintf(stderr, "shpmon: %s\n", found.c_str());
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "a");
    if (!f) {
        if (fd >= 0) close(fd);
        return;
    }
    if (!found.empty()) fprintf(f, "shpmon[%d]: %s\n", static_cast<int>(getpid()), found.c_str());
    char stamp[32];
    time_t now = time(nullptr);
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", localtime(&now));
    fprintf(f, "%s shpmon[%d]: %s\n", stamp, static_cast<int>(getpid()), text.c_str());
    fclose(f);
}

}  // namespace

int main(int argc, char**) {
    if (argc != 1) {
        fprintf(stderr, "usage: shpmon\n");
        return 1;
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, nullptr);

    logLine("started");
    ShpPaths paths = shpmonPaths();
    ShpSettings s;
    std::string why;
    FILE* f = fopen(paths.configfile.c_str(), "re");
    if (!f) {
        logLine("no settings in " + paths.configfile + ": the defaults apply");
    } else {
        std::string text;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        fclose(f);
        s = parseShpmonConf(text);
    }
    logLine("settings: PollingRate " + std::to_string(s.pollingRate) + " Filesystem " + std::to_string(s.fsThreshold) +
            " PageSpace " + std::to_string(s.pagingThreshold) + " Notification " + std::to_string(s.notification) +
            " DynamicIncrease " + std::to_string(s.monitor == with_increase ? 1 : 0));
    int sig = 0;
    sigwait(&set, &sig);
    logLine("ends");
    return 0;
}
