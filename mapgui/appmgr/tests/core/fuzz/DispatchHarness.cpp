#include "DispatchHarness.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <new>

#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Dispatcher.h"
#include "core/InputBuffer.h"
#include "qzwmsgchannel.h"
#include "registration/AppInfo.h"
#include "widgets/Dialogs.h"

namespace dispatchfuzz {

namespace {
// More than any socket buffer would hold unread is cut: the peer here
// writes everything before the server reads.
const size_t kMaxInput = 64 * 1024;
const int kMaxRequests = 256;
}  // namespace

void prepare() {
    if (!app_c) {
        XtToolkitInitialize();
        app_c = XtCreateApplicationContext();
    }
    if (!AppManager::appmgr) {
        // The manager takes the fatal signals for the map program's own end;
        // the driver's are kept. libFuzzer's time-out check is a SIGALRM every
        // few seconds, which the manager's handler would take as the
        // program's death, and the sanitizers report through the others.
        const int kept[] = {SIGALRM, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGXFSZ,
                            SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP};
        struct sigaction before[sizeof kept / sizeof kept[0]];
        for (size_t i = 0; i < sizeof kept / sizeof kept[0]; ++i) sigaction(kept[i], nullptr, &before[i]);
        new AppManager;
        for (size_t i = 0; i < sizeof kept / sizeof kept[0]; ++i) sigaction(kept[i], &before[i], nullptr);
    }
}

int serve(const uint8_t* data, size_t size) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    if (size > kMaxInput) size = kMaxInput;
    size_t done = 0;
    while (done < size) {
        ssize_t n = send(fds[1], data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    shutdown(fds[1], SHUT_WR);
    auto* channel = new _MsgChannel(new _phoneline(fds[0]));
    CmdInstance instance(1, nullptr);
    instance.appInfo = new AppInfo;
    instance.appInfo->instance = &instance;
    // As a connection is read: what the socket holds goes into the buffer,
    // and each request is served once whole.
    appcore::InputBuffer input(QZW_MSG_HEADER_SIZE + static_cast<size_t>(QZW_MSG_MAX_BODY));
    int served = 0;
    while (served < kMaxRequests && channel->id() >= 0) {
        input.readFrom(channel->id());
        _APiMsg msg;
        if (input.take(msg) != 1 || _APiDispatcher(channel, &msg, instance.appInfo) < 0) break;
        ++served;
    }
    delete channel;
    close(fds[1]);
    return served;
}

}  // namespace dispatchfuzz
