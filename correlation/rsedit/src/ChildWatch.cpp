/*
 * Starts programs with fork and exec and keeps them in a list that an Xt timer goes through every
 * 100 ms. start() arms the timer, and poll() arms it again while children remain, so an empty list
 * costs no wake-ups.
 */
#include "ChildWatch.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <list>

namespace {

struct Watched {
    pid_t pid;
    ChildWatch::Ended ended;
};

std::list<Watched>& children() {
    static std::list<Watched> list;
    return list;
}

XtAppContext watchApp = nullptr;
XtIntervalId timer = 0;
constexpr unsigned long kPollMs = 100;

void schedule(XtTimerCallbackProc proc) {
    // A non-zero timer means that a poll is already pending, so two never run side by side.
    if (timer == 0 && watchApp && !children().empty()) timer = XtAppAddTimeOut(watchApp, kPollMs, proc, nullptr);
}

}  // namespace

pid_t ChildWatch::start(XtAppContext app, const std::string& path, const std::vector<std::string>& args,
                        Ended ended) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(path.c_str(), argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the editor.
        _exit(127);
    }
    if (pid < 0) return -1;
    watchApp = app;
    children().push_back({pid, std::move(ended)});
    schedule(poll);
    return pid;
}

int ChildWatch::running() { return int(children().size()); }

void ChildWatch::poll(XtPointer, XtIntervalId*) {
    timer = 0;
    const int saved = errno;
    for (auto it = children().begin(); it != children().end();) {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(it->pid, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == it->pid || (r < 0 && errno == ECHILD)) {
            // Collected by someone else: no status to give.
            const int given = r == it->pid ? status : -1;
            // The entry leaves the list before its callback runs, so the callback may call
            // start(): adding to a std::list keeps the iterator valid.
            Ended ended = std::move(it->ended);
            it = children().erase(it);
            if (ended) ended(given);
        } else {
            ++it;
        }
    }
    errno = saved;
    schedule(poll);
}
