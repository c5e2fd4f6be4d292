// The loops that deliver events: the library's own (QZwProcessEvent, with the
// caller's inputs) and the toolkit's (QZwXtAppMainLoop).
#include <dlfcn.h>
#include <poll.h>

#include <cerrno>
#include <vector>

#include "client_internal.h"

using namespace qzwclient;

namespace {

short pollEvents(int condition) {
    short e = 0;
    if (condition & QZwInputReadable) e |= POLLIN;
    if (condition & QZwInputWritable) e |= POLLOUT;
    if (condition & QZwInputExcept) e |= POLLPRI;
    return e;
}

bool sessionOpen() {
    Session& s = session();
    return s.channel && !s.ended;
}

}  // namespace

extern "C" int QZwAddInput(int fd, int condition, QZwInputProc proc, void* clientData) {
    if (fd < 0 || !proc || !(condition & (QZwInputReadable | QZwInputWritable | QZwInputExcept))) {
        _QZwError = QZW_ERR_BAD_ARGUMENT;
        return 0;
    }
    Session& s = session();
    int id = s.nextInputId++;
    s.inputs.push_back(Input{id, fd, condition, proc, clientData});
    _QZwError = 0;
    return id;
}

extern "C" int QZwRemoveInput(int inputId) {
    Session& s = session();
    for (size_t i = 0; i < s.inputs.size(); ++i)
        if (s.inputs[i].id == inputId) {
            s.inputs.erase(s.inputs.begin() + static_cast<long>(i));
            _QZwError = 0;
            return 0;
        }
    _QZwError = QZW_ERR_BAD_ARGUMENT;
    return -1;
}

extern "C" int QZwPending(void) {
    Session& s = session();
    if (s.events.empty() && sessionOpen()) pump(0);
    return s.events.empty() ? 0 : 1;
}

extern "C" int QZwPeekQZwEvent(int kind) {
    Session& s = session();
    if (sessionOpen()) pump(0);
    for (const auto& m : s.events)
        if (m->id() == kind) return 1;
    return 0;
}

extern "C" int QZwProcessEvent(void) {
    Session& s = session();
    for (;;) {
        if (deliverOne()) return 1;
        bool open = sessionOpen();
        // A session that ended ends the loop, whatever inputs remain; without
        // any session the loop serves the caller's inputs alone.
        if (s.ended) {
            _QZwError = QZW_ERR_CONNECTION_LOST;
            return -1;
        }
        if (!open && s.inputs.empty()) {
            _QZwError = QZW_ERR_NOT_IN_SESSION;
            return -1;
        }
        // Bytes the connection has buffered already are not seen by poll.
        if (open && s.channel->isDataAvailable()) {
            pump(0);
            continue;
        }
        std::vector<pollfd> fds;
        std::vector<Input> watched = s.inputs;
        for (const Input& in : watched) fds.push_back(pollfd{in.fd, pollEvents(in.condition), 0});
        if (open) fds.push_back(pollfd{s.channel->id(), POLLIN, 0});
        int r = poll(fds.data(), fds.size(), -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            _QZwError = QZW_ERR_CONNECTION_LOST;
            return -1;
        }
        if (open && fds.back().revents) {
            pump(0);
            continue;
        }
        for (size_t i = 0; i < watched.size(); ++i) {
            if (!fds[i].revents) continue;
            // Removed by an earlier procedure of this round?
            bool live = false;
            for (const Input& in : s.inputs) live = live || in.id == watched[i].id;
            if (!live) continue;
            watched[i].proc(watched[i].fd, watched[i].clientData);
            return 1;
        }
    }
}

// ---- the toolkit's loop ------------------------------------------------------------
//
// The toolkit is reached at run time: the library does not depend on it,
// while every program that runs this loop is linked with it.

namespace {

typedef void* XtPointerT;
typedef unsigned long XtInputIdT;
typedef void (*XtInputCallbackProcT)(XtPointerT, int*, XtInputIdT*);
typedef XtInputIdT (*AddInputFn)(_XtAppStruct*, int, XtPointerT, XtInputCallbackProcT, XtPointerT);
typedef void (*RemoveInputFn)(XtInputIdT);
typedef void (*ProcessEventFn)(_XtAppStruct*, unsigned long);

const long kXtInputReadMask = 1, kXtInputWriteMask = 2, kXtInputExceptMask = 4;
const unsigned long kXtIMAll = 7;

struct Xt {
    AddInputFn addInput = nullptr;
    RemoveInputFn removeInput = nullptr;
    ProcessEventFn processEvent = nullptr;
};

struct Watched {
    int inputId;  // 0 for the session
    XtInputIdT xtId;
};

std::vector<Watched>* watchedInputs = nullptr;

void onSession(XtPointerT, int*, XtInputIdT*) { pump(0); }

void onInput(XtPointerT data, int* fd, XtInputIdT*) {
    int id = static_cast<int>(reinterpret_cast<intptr_t>(data));
    for (const Input& in : session().inputs)
        if (in.id == id) {
            in.proc(*fd, in.clientData);
            return;
        }
}

// Brings the toolkit's inputs in line with the session and the caller's
// inputs, which calls made from callbacks may have changed.
void syncInputs(_XtAppStruct* app, const Xt& xt, int& sessionFd, XtInputIdT& sessionId) {
    int fd = QZwFileDescriptor();
    if (fd != sessionFd) {
        if (sessionId) xt.removeInput(sessionId);
        sessionId = 0;
        sessionFd = fd;
        if (fd >= 0) sessionId = xt.addInput(app, fd, reinterpret_cast<XtPointerT>(kXtInputReadMask), onSession, nullptr);
    }
    std::vector<Watched>& w = *watchedInputs;
    Session& s = session();
    for (size_t i = 0; i < w.size();) {
        bool live = false;
        for (const Input& in : s.inputs) live = live || in.id == w[i].inputId;
        if (live) {
            ++i;
            continue;
        }
        xt.removeInput(w[i].xtId);
        w.erase(w.begin() + static_cast<long>(i));
    }
    for (const Input& in : s.inputs) {
        bool known = false;
        for (const Watched& x : w) known = known || x.inputId == in.id;
        if (known) continue;
        long mask = (in.condition & QZwInputReadable ? kXtInputReadMask : 0) |
                    (in.condition & QZwInputWritable ? kXtInputWriteMask : 0) |
                    (in.condition & QZwInputExcept ? kXtInputExceptMask : 0);
        XtInputIdT id = xt.addInput(app, in.fd, reinterpret_cast<XtPointerT>(mask), onInput,
                                    reinterpret_cast<XtPointerT>(static_cast<intptr_t>(in.id)));
        w.push_back(Watched{in.id, id});
    }
}

}  // namespace

extern "C" void QZwXtAppMainLoop(_XtAppStruct* app) {
    Xt xt;
    xt.addInput = reinterpret_cast<AddInputFn>(dlsym(RTLD_DEFAULT, "XtAppAddInput"));
    xt.removeInput = reinterpret_cast<RemoveInputFn>(dlsym(RTLD_DEFAULT, "XtRemoveInput"));
    xt.processEvent = reinterpret_cast<ProcessEventFn>(dlsym(RTLD_DEFAULT, "XtAppProcessEvent"));
    if (!app || !xt.addInput || !xt.removeInput || !xt.processEvent) {
        // No toolkit in this program: the library's own loop is all there is.
        while (QZwProcessEvent() >= 0) {
        }
        return;
    }
    std::vector<Watched> watched;
    watchedInputs = &watched;
    int sessionFd = -1;
    XtInputIdT sessionId = 0;
    for (;;) {
        // Events that came during calls made from callbacks, and those the
        // connection has buffered, before the toolkit waits again.
        if (QZwFileDescriptor() >= 0 && session().channel->isDataAvailable()) pump(0);
        while (deliverOne()) {
        }
        // A map program that ended without a word (killed, its display
        // gone) sends no end of session: left to the toolkit, the
        // application would wait for it for ever.
        if (session().ended) break;
        syncInputs(app, xt, sessionFd, sessionId);
        xt.processEvent(app, kXtIMAll);
    }
    if (sessionId) xt.removeInput(sessionId);
    for (const Watched& w : watched) xt.removeInput(w.xtId);
    watchedInputs = nullptr;
    _QZwError = QZW_ERR_CONNECTION_LOST;
}
