#include "DispatchHarness.h"

#include <signal.h>
#include <unistd.h>

#include <new>

#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Dispatcher.h"
#include "WrittenConnection.h"
#include "core/InputBuffer.h"
#include "qzwmsgchannel.h"
#include "registration/AppInfo.h"
#include "widgets/Dialogs.h"

namespace dispatchfuzz {

namespace {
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
    WrittenConnection c = connectionWritten(data, size);
    if (!c.channel) return 0;
    _MsgChannel* channel = c.channel;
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
    close(c.peer);
    return served;
}

}  // namespace dispatchfuzz
