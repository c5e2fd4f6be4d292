#include "pager_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

volatile sig_atomic_t stopRequested = 0;
int stopPipe[2] = {-1, -1};
void (*stopHook)() = nullptr;

void onStopSignal(int) {
    const int saved = errno;
    stopRequested = 1;
    if (stopPipe[1] >= 0) {
        const char c = 's';
        (void)!write(stopPipe[1], &c, 1);
    }
    errno = saved;
}

int scale() {
    static int percent = -1;
    if (percent < 0) {
        const char* s = getenv("ZRPAGER_TIME_SCALE");
        char* end = nullptr;
        long v = s != nullptr ? strtol(s, &end, 10) : 100;
        if (s != nullptr && (end == s || *end != 0 || v < 1 || v > 10000)) v = 100;
        percent = static_cast<int>(v);
    }
    return percent;
}

long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int waitFor(int fd, short events, long timeoutMs) {
    const long deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
    for (;;) {
        pagerCheckStop();
        pollfd p[2] = {{fd, events, 0}, {stopPipe[0], POLLIN, 0}};
        long left = deadline < 0 ? -1 : deadline - nowMs();
        if (deadline >= 0 && left < 0) left = 0;
        const int r = poll(p, stopPipe[0] >= 0 ? 2 : 1, static_cast<int>(left));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        pagerCheckStop();
        if (fd >= 0 && p[0].revents != 0) return 1;
        if (r == 0 || (deadline >= 0 && nowMs() >= deadline)) return 0;
    }
}

}  // namespace

long pagerScaledMs(long tenths) { return tenths * 100 * scale() / 100; }

bool pagerCatchStop() {
    if (stopPipe[0] < 0) {
        if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) < 0) return false;
    }
    struct sigaction sa{};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait for the device lock ends at the signal too.
    return sigaction(SIGTERM, &sa, nullptr) == 0 && sigaction(SIGINT, &sa, nullptr) == 0;
}

bool pagerStopRequested() { return stopRequested != 0; }

void pagerOnStop(void (*hook)()) { stopHook = hook; }

void pagerCheckStop() {
    if (stopRequested && stopHook != nullptr) {
        void (*hook)() = stopHook;
        stopHook = nullptr;
        hook();
    }
}

int pagerWaitReadable(int fd, long timeoutMs) { return waitFor(fd, POLLIN, timeoutMs); }
int pagerWaitWritable(int fd, long timeoutMs) { return waitFor(fd, POLLOUT, timeoutMs); }

void pagerPause(int seconds) { waitFor(-1, 0, pagerScaledMs(seconds * 10L)); }
