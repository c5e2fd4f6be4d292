// A daemon of the skeleton forked from a test: its dispatcher serving the
// manager's local socket (or another path), so a test talks to it over the real socket and
// stops it as any daemon.
#pragma once

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "gtmdispatcher.h"
#include "qzdaemon.h"

namespace gtmtest {

constexpr const char* kManagerSocket = "/usr/QZ/sockets/gtm.socket";

// make builds the daemon's objects once the skeleton is set up and hands
// back its dispatcher; the returned holder keeps whatever else it built
// (destroyed after the loop, dispatcher first). The child's pid; its log
// is /usr/QZ/log/<name>.log.
inline pid_t forkDaemon(const std::string& name,
                        const std::function<TMSDispatcherFather*(std::shared_ptr<void>& keep)>& make,
                        const std::string& path = kManagerSocket) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    QZdDescription d;
    d.name = name;
    d.pidFile = name + ".pid";
    d.logFile = name + ".log";
    if (qzdInit(d) < 0) _exit(3);
    std::shared_ptr<void> keep;
    TMSDispatcherFather* disp = make(keep);
    QZdListener l = disp->listener(1, nullptr);
    l.unixPath = path;
    if (qzdListen(l) < 0) _exit(4);
    int rc = qzdRun();
    delete disp;
    keep.reset();
    _exit(rc);
}

}  // namespace gtmtest
