// Reading the applications' connections without ever waiting on one: the
// socket's bytes go into the connection's own buffer as they come and a
// request is served once it is whole. A connection that starts a message and
// does not finish it in time, or a new one whose init message is not whole in
// time, is closed. Nothing here waits for bytes the socket does not hold.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

#include "CoreInternal.h"
#include "InputBuffer.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Dispatcher.h"
#include "model/Globals.h"
#include "qztl.h"
#include "qzwmsgchannel.h"
#include "widgets/Dialogs.h"

namespace {

const int kDefaultDeadlineMs = 5000;
const size_t kMaxWaitingConnections = 64;

int deadlineMs() {
    AppManager* m = AppManager::appmgr;
    return m && m->inputDeadlineMs > 0 ? m->inputDeadlineMs : kDefaultDeadlineMs;
}

size_t capBytes() {
    AppManager* m = AppManager::appmgr;
    return m && m->inputCap > 0 ? m->inputCap
                                : static_cast<size_t>(QZW_MSG_HEADER_SIZE) + static_cast<size_t>(QZW_MSG_MAX_BODY);
}

// Until it has shown who it is, a connection holds no more than this.
size_t strangerCapBytes() {
    AppManager* m = AppManager::appmgr;
    return m && m->strangerInputCap > 0 ? m->strangerInputCap : size_t(64) << 10;
}

bool paused() {
    struct stat st;
    return pauseState && stat("/usr/QZ/conf/.ZRpause", &st) == 0;
}

void stopTimer(XtIntervalId& timer) {
    if (timer) XtRemoveTimeOut(timer);
    timer = 0;
}

void stopInput(XtInputId& input) {
    if (input) XtRemoveInput(input);
    input = 0;
}

// ---- connections that have not yet shown who they are ----

struct Waiting {
    _MsgChannel* channel = nullptr;
    appcore::InputBuffer* input = nullptr;
    XtInputId inputId = 0;
    XtIntervalId timer = 0;
};

std::vector<Waiting*>& waiting() {
    static std::vector<Waiting*> w;
    return w;
}

void forget(Waiting* w) {
    auto& all = waiting();
    all.erase(std::remove(all.begin(), all.end(), w), all.end());
    stopInput(w->inputId);
    stopTimer(w->timer);
}

// The same line as a connection that closes or sends something else first.
void refuse(Waiting* w) {
    forget(w);
    QZuLogS(80, 4, "qzw", 6, 0, "appAcceptor: Init msg not received\n");
    delete w->channel;
    delete w->input;
    delete w;
}

void waitingTimeout(XtPointer clientData, XtIntervalId*) {
    auto* w = static_cast<Waiting*>(clientData);
    w->timer = 0;
    refuse(w);
}

void waitingInput(XtPointer clientData, int*, XtInputId*) {
    auto* w = static_cast<Waiting*>(clientData);
    w->input->readFrom(w->channel->id());
    _APiMsg init;
    int got = w->input->take(init);
    if (got == 0) return;
    if (got < 0) {
        refuse(w);
        return;
    }
    forget(w);
    _MsgChannel* channel = w->channel;
    appcore::InputBuffer* rest = w->input;
    rest->setCap(capBytes());
    delete w;
    appcore::adoptConnection(channel, init, rest);
}

// ---- identified connections ----

void inputTimeout(XtPointer clientData, XtIntervalId*);

void endConnection(CmdInstance* inst) {
    AppManager* m = AppManager::appmgr;
    if (m) m->enterCritical(0);
    inst->disconnect();
    if (appcore::isFinished(inst)) delete inst;
    if (m) m->leaveCritical(0);
}

void pauseRetry(XtPointer clientData, XtIntervalId*) {
    auto* inst = static_cast<CmdInstance*>(clientData);
    inst->pauseTimer = 0;
    // The time spent paused is not the peer's.
    if (inst->input) inst->input->startedAt = 0;
    appcore::watchInput(inst);
    appcore::scheduleInput(inst);
}

// While the station is paused requests stay where they are (unread in the
// socket or whole in the buffer) and the program goes on; the connection is
// looked at again each second.
void pause(CmdInstance* inst) {
    stopInput(inst->inputId);
    stopTimer(inst->inputTimer);
    if (!inst->pauseTimer && app_c) inst->pauseTimer = XtAppAddTimeOut(app_c, 1000, pauseRetry, inst);
}

// Serves the first buffered request when it is whole; ends the connection
// when none will be.
void serve(CmdInstance* inst) {
    if (inst->serving || !inst->dispatcher || !inst->input) return;
    if (paused()) {
        pause(inst);
        return;
    }
    _MsgChannel* channel = inst->dispatcher->channel();
    _APiMsg msg;
    int got = inst->input->take(msg);
    if (got == 0) {
        appcore::scheduleInput(inst);
        return;
    }
    if (got < 0 || !channel || channel->id() < 0) {
        endConnection(inst);
        return;
    }
    // The connection's input stays off while its request runs, so that a
    // nested loop (a lock wait, a dialog) never serves its next request;
    // what arrives meanwhile waits in the socket.
    stopInput(inst->inputId);
    stopTimer(inst->inputTimer);
    inst->serving = 1;
    int r = _APiDispatcher(channel, &msg, inst->appInfo);
    inst->serving = 0;
    AppManager* m = AppManager::appmgr;
    if (m) m->enterCritical(0);
    bool replaced = inst->retiredDispatcher != nullptr;
    if (replaced) {
        appcore::dropOutput(inst->retiredChannel);
        delete inst->retiredDispatcher;
        delete inst->retiredChannel;
        inst->retiredDispatcher = nullptr;
        inst->retiredChannel = nullptr;
    }
    if ((r < 0 && !replaced) || (inst->channel && inst->channel->id() < 0)) inst->disconnect();
    if (appcore::isFinished(inst)) {
        delete inst;
    } else {
        // A message left unfinished behind this one gets its full time
        // from now: the peer's bytes could not be read while it ran.
        if (inst->input) inst->input->startedAt = 0;
        appcore::watchInput(inst);
        appcore::scheduleInput(inst);
    }
    if (m) m->leaveCritical(0);
}

void inputTimeout(XtPointer clientData, XtIntervalId*) {
    auto* inst = static_cast<CmdInstance*>(clientData);
    inst->inputTimer = 0;
    // Not being read (a request of it runs, the station is paused, its
    // session is ending): whoever turns its input on again looks again.
    if (!inst->inputId || !inst->input) return;
    appcore::InputBuffer* in = inst->input;
    if (in->hasWhole() || in->failed()) {
        serve(inst);
        return;
    }
    if (in->waitsForMore() && in->startedAt && appcore::monotonicMs() - in->startedAt >= deadlineMs()) {
        endConnection(inst);
        return;
    }
    appcore::scheduleInput(inst);
}

}  // namespace

namespace appcore {

long long monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void connectionInput(XtPointer clientData, int*, XtInputId*) {
    auto* inst = static_cast<CmdInstance*>(clientData);
    if (!inst->dispatcher || !inst->input || inst->serving) return;
    if (paused()) {
        pause(inst);
        return;
    }
    inst->input->readFrom(inst->dispatcher->id());
    serve(inst);
}

void watchInput(CmdInstance* inst) {
    if (!inst->dispatcher || inst->inputId || inst->serving || inst->pauseTimer || !app_c) return;
    int fd = inst->dispatcher->id();
    if (fd < 0) return;
    inst->inputId =
        XtAppAddInput(app_c, fd, reinterpret_cast<XtPointer>(XtInputReadMask), connectionInput, inst);
}

void scheduleInput(CmdInstance* inst) {
    stopTimer(inst->inputTimer);
    InputBuffer* in = inst->input;
    if (!in || !inst->inputId || !app_c) return;
    // A request already whole is served from the loop, not from here: the
    // caller may be in the middle of installing the connection.
    if (in->hasWhole() || in->failed()) {
        inst->inputTimer = XtAppAddTimeOut(app_c, 0, inputTimeout, inst);
        return;
    }
    if (!in->waitsForMore()) {
        in->startedAt = 0;
        return;
    }
    long long now = appcore::monotonicMs();
    if (!in->startedAt) in->startedAt = now;
    long long left = deadlineMs() - (now - in->startedAt);
    if (left < 0) left = 0;
    inst->inputTimer = XtAppAddTimeOut(app_c, static_cast<unsigned long>(left), inputTimeout, inst);
}

void dropInput(CmdInstance* inst) {
    stopTimer(inst->inputTimer);
    delete inst->input;
    inst->input = nullptr;
}

InputBuffer* newInputBuffer() {
    AppManager* m = AppManager::appmgr;
    InputBuffer::setBudget(m ? m->inputBudget : 0);
    return new (std::nothrow) InputBuffer(capBytes());
}

void awaitInit(int fd) {
    // Each waits out its deadline with a descriptor and a buffer: a local
    // process that opens connections by the hundred is refused beyond this.
    if (waiting().size() >= kMaxWaitingConnections) {
        QZuLogS(80, 4, "qzw", 6, 0, "appAcceptor: too many connections without their init message\n");
        close(fd);
        return;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto* w = new (std::nothrow) Waiting;
    _phoneline* line = w ? new (std::nothrow) _phoneline(fd) : nullptr;
    if (w && line) w->channel = new (std::nothrow) _MsgChannel(line);
    if (w) w->input = newInputBuffer();
    if (w && w->input) w->input->setCap(strangerCapBytes());
    if (!w || !line || !w->channel || !w->input || !app_c) {
        if (w && w->channel)
            delete w->channel;
        else if (line)
            delete line;
        else
            close(fd);
        if (w) delete w->input;
        delete w;
        return;
    }
    try {
        waiting().push_back(w);
    } catch (const std::bad_alloc&) {
        delete w->channel;
        delete w->input;
        delete w;
        return;
    }
    w->inputId = XtAppAddInput(app_c, fd, reinterpret_cast<XtPointer>(XtInputReadMask), waitingInput, w);
    w->timer = XtAppAddTimeOut(app_c, static_cast<unsigned long>(deadlineMs()), waitingTimeout, w);
}

void dropWaitingConnections() {
    std::vector<Waiting*> all;
    all.swap(waiting());
    for (Waiting* w : all) {
        stopInput(w->inputId);
        stopTimer(w->timer);
        delete w->channel;
        delete w->input;
        delete w;
    }
}

}  // namespace appcore
