// The daemon skeleton's side of the process manager's link: the start-up
// report, pause and resume with their hooks, EXIT, and DONE at the end.
#include "daemon_private.h"
#include "qzs.h"

namespace qzd {

void linkManager() {
    State& s = state();
    if (!s.desc.reportsToManager) return;
    int fd = -1;
    if (QZsInit(&fd) == 0) s.managerFd = fd;
}

void report(int code, const std::string& text) {
    State& s = state();
    if (s.managerFd < 0) return;
    if (QZsInitComplete(code, text.c_str()) < 0) s.managerFd = -1;
}

void handleManager() {
    State& s = state();
    QZsPMDCommand cmd{};
    if (QZsReceive(&cmd) < 0) {
        // The manager is gone: the daemon carries on alone.
        qzdLog("the process manager's link has closed");
        s.managerFd = -1;
        return;
    }
    switch (cmd.code) {
    case EXIT:
        qzdStop(0);
        break;
    case PAUSE:
        s.paused = true;
        for (auto& f : s.onPause) f();
        report(PAUSE_DONE, "Pause done");
        break;
    case RESUME:
        s.paused = false;
        for (auto& f : s.onResume) f();
        report(SUCCESS, "Resume done");
        break;
    default:
        break;
    }
}

}  // namespace qzd

bool qzdManaged() { return qzd::state().managerFd >= 0; }
bool qzdPaused() { return qzd::state().paused; }
