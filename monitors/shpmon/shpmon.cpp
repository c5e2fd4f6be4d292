// A stand-in for the file-system and paging-space monitor, for stations
// without the real one: it reads shpmon.conf as the monitor does when it
// starts, logs its start, the settings it took and its end, and ends on
// SIGTERM. It watches nothing.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shpmon_settings.h"

namespace {

void logLine(const std::string& text) {
    FILE* f = fopen("/usr/QZ/log/shpmon.log", "ae");
    if (!f) return;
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
