// Message channels over socket phones, dispatchers and switchboards.
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "qzwmsgchannel.h"

// Carries framed messages over sockets and routes them to handler procedures. A _MsgChannel owns a
// phone, a line or both, and a failed transfer closes it and fires its shutdown hook. A
// _Switchboard polls its registered dispatchers; waitForMessages records the ready one, and
// dispatchPendingMessage then has it receive a message and call its procedure. Boards don't own
// dispatchers, so each side clears its pointer to the other when destroyed. Ports from the service
// lookup are in network byte order, which is why the default port is converted with htons too.
int QZwGetServicePort(const char* service, int defaultPort) {
    if (service) {
        servent se;
        servent* res = nullptr;
        char buf[1024];
        if (getservbyname_r(service, "tcp", &se, buf, sizeof buf, &res) == 0 && res)
            return res->s_port;
    }
    return htons(static_cast<uint16_t>(defaultPort));
}

// ---- _MsgChannel ---------------------------------------------------------------------

_MsgChannel::_MsgChannel(_phoneline* l)
    : ph(nullptr), line(nullptr), hook(nullptr), hookData(nullptr), traceAllowed(true) {
    adopt(nullptr, l);
}

_MsgChannel::~_MsgChannel() { closeQuietly(); }

// Takes ownership of both pointers. Either may be null: an answered channel has just a line, an
// advertising one just a phone.
void _MsgChannel::adopt(_phone* p, _phoneline* l) {
    ph = p;
    line = l;
    if (line) {
        line->setTraceAllowed(traceAllowed);
        line->setBuffered(1);
    }
}

// Closes without calling the hook, for replacing a connection or destroying the channel.
void _MsgChannel::closeQuietly() {
    delete line;  // the line first: a calling phone shares its descriptor
    line = nullptr;
    delete ph;
    ph = nullptr;
}

// Calls the hook after closing, so id() already gives -1 inside it. A channel that was not open
// stays silent, so repeated shutdowns fire it once.
void _MsgChannel::shutdown() {
    bool wasOpen = line || ph;
    closeQuietly();
    if (wasOpen && hook) hook(hookData);
}

void _MsgChannel::onShutdown(void (*h)(void*), void* data) {
    hook = h;
    hookData = data;
}

// Moves the connection out of other, leaving it closed but still usable for a new call. Neither
// hook fires, and this channel keeps its own hook and trace setting.
int _MsgChannel::switchover(_MsgChannel* other) {
    // Taking over itself would close the very connection to be kept.
    if (!other || other == this) return -1;
    closeQuietly();
    _phone* p = other->ph;
    _phoneline* l = other->line;
    other->ph = nullptr;
    other->line = nullptr;
    ph = p;
    line = l;
    if (line) line->setTraceAllowed(traceAllowed);
    return 0;
}

void _MsgChannel::setTraceAllowed(int allow) {
    traceAllowed = allow != 0;
    if (line) line->setTraceAllowed(traceAllowed);
}

// Returns 1 or 0, unlike the transfer methods, which report failure as -1. The former connection
// is closed first, so it is lost even when the new call fails.
int _MsgChannel::call(const char* host, int port) {
    closeQuietly();
    _phone* p = new _phone;
    _phoneline* l = p->call(host, port);
    if (!l) {
        delete p;
        return 0;
    }
    adopt(p, l);
    return 1;
}

int _MsgChannel::call(int port) { return call(static_cast<const char*>(nullptr), port); }

int _MsgChannel::call(const char* pathOrService) {
    closeQuietly();
    _phone* p = new _phone;
    _phoneline* l = p->call(pathOrService);
    if (!l) {
        delete p;
        return 0;
    }
    adopt(p, l);
    return 1;
}

int _MsgChannel::call(const char* host, const char* service) {
    closeQuietly();
    _phone* p = new _phone;
    _phoneline* l = p->call(host, service);
    if (!l) {
        delete p;
        return 0;
    }
    adopt(p, l);
    return 1;
}

// Leaves a phone without a line: id() and answer() work, but send and receive return -1.
int _MsgChannel::advertise(int port, int backlog) {
    closeQuietly();
    _phone* p = new _phone;
    int r = p->advertise(port, backlog);
    if (r < 0) {
        delete p;
        return -1;
    }
    ph = p;
    return r;
}

int _MsgChannel::advertise(const char* pathOrService, int backlog) {
    closeQuietly();
    _phone* p = new _phone;
    int r = p->advertise(pathOrService, backlog);
    if (r < 0) {
        delete p;
        return -1;
    }
    ph = p;
    return r;
}

int _MsgChannel::port() { return ph ? ph->port() : -1; }

// Returns a new channel that the caller must delete, or null. It inherits the trace setting but
// not the shutdown hook.
_MsgChannel* _MsgChannel::answer() {
    if (!ph) return nullptr;
    _phoneline* l = ph->answer();
    if (!l) return nullptr;
    // A line can come back without a valid descriptor; that counts as a failed answer.
    if (l->id() < 0) {
        delete l;
        return nullptr;
    }
    _MsgChannel* c = new _MsgChannel;
    c->traceAllowed = traceAllowed;
    c->adopt(nullptr, l);
    return c;
}

int _MsgChannel::id() {
    // The line comes first, so a connected channel reports its conversation's descriptor; the
    // phone counts just while advertising.
    if (line) return line->id();
    if (ph) return ph->id();
    return -1;
}

// Bad arguments or a closed channel give -1 without side effects, while a failed transfer also
// shuts the channel down.
int _MsgChannel::send(int n, const void* bytes) {
    if (!line || n < 0) return -1;
    if (line->send(n, bytes) < 0) {
        shutdown();
        return -1;
    }
    return n;
}

int _MsgChannel::receive(int n, void* buffer) {
    if (!line || n < 0) return -1;
    // A short count is a failure: the caller gets all n bytes or -1.
    if (line->receive(n, buffer) != n) {
        shutdown();
        return -1;
    }
    return n;
}

int _MsgChannel::peek(int n, void* buffer) {
    if (!line || n < 0) return -1;
    if (line->peek(n, buffer) != n) {
        shutdown();
        return -1;
    }
    return n;
}

int _MsgChannel::enddata() {
    if (!line) return -1;
    if (line->enddata() < 0) {
        shutdown();
        return -1;
    }
    return 0;
}

// Also answers 1 on a channel without a line, so a true result does not prove that it is open.
int _MsgChannel::isDataAvailable() { return waitForData(0); }

int _MsgChannel::waitForData(int timeoutMs) {
    if (!line) return 1;  // so that the caller's read meets the failure
    return line->waitForData(timeoutMs);
}

// ---- _Dispatcher ---------------------------------------------------------------------

_Dispatcher::_Dispatcher(unsigned long type, _MsgChannel* c, _DispatchProc p, void* d)
    : msgType(type), ch(c), fd(-1), proc(p), data(d), active(false), board(nullptr) {}

_Dispatcher::_Dispatcher(int descriptor, _DispatchProc p, void* d)
    : msgType(0), ch(nullptr), fd(descriptor), proc(p), data(d), active(false), board(nullptr) {}

_Dispatcher::~_Dispatcher() {
    // Unregisters itself, so the board keeps no pointer to a destroyed dispatcher.
    if (board) board->forget(this);
}

int _Dispatcher::id() { return ch ? ch->id() : fd; }

_APiMsg* _Dispatcher::receiveMsg(_MsgChannel& c) { return receiveMessage(c); }

_APiMsg* _Dispatcher::receiveMessage(_MsgChannel& c) {
    _APiMsg* m = new (std::nothrow) _APiMsg;
    if (!m) return nullptr;
    if (m->receive(&c) < 0) {
        delete m;
        return nullptr;
    }
    return m;
}

// With a channel, positive results from the procedure become 0; with a bare descriptor its result
// is passed on unchanged.
int _Dispatcher::dispatchMessage() {
    if (!ch) return proc ? proc(nullptr, nullptr, data) : -1;
    if (ch->id() < 0) return -1;
    _APiMsg* m = receiveMsg(*ch);
    if (!m) {
        ch->shutdown();  // a failed receive leaves the stream out of step
        return -1;
    }
    int r = proc ? proc(ch, m, data) : 0;
    // The message is freed once the procedure returns, so the procedure must not keep a pointer to
    // it.
    delete m;
    return r < 0 ? r : 0;
}

// ---- _Switchboard --------------------------------------------------------------------

_Switchboard::_Switchboard() : pending(nullptr), nextStart(0) {}

_Switchboard::~_Switchboard() {
    // Dispatchers may outlive the board; their destructors must not call back into it.
    for (_Dispatcher* d : dispatchers) d->board = nullptr;
}

void _Switchboard::addInput(int id) {
    if (id >= 0 && std::find(inputs.begin(), inputs.end(), id) == inputs.end()) inputs.push_back(id);
}

void _Switchboard::removeInput(int id) {
    inputs.erase(std::remove(inputs.begin(), inputs.end(), id), inputs.end());
}

// A dispatcher belongs to one board at a time, so adding it here removes it from the former one.
// Adding does not activate it, and pollSet skips inactive ones.
void _Switchboard::addDispatcher(_Dispatcher* d) {
    if (!d || std::find(dispatchers.begin(), dispatchers.end(), d) != dispatchers.end()) return;
    if (d->board && d->board != this) d->board->forget(d);
    d->board = this;
    dispatchers.push_back(d);
}

void _Switchboard::forget(_Dispatcher* d) {
    dispatchers.erase(std::remove(dispatchers.begin(), dispatchers.end(), d), dispatchers.end());
    // Otherwise dispatchPendingMessage could use a dispatcher that has been removed or destroyed
    // since the wait.
    if (pending == d) pending = nullptr;
    d->board = nullptr;
}

void _Switchboard::removeDispatcher(_Dispatcher* d) {
    if (d) forget(d);
}

// One poll over the inputs (optionally) and the active dispatchers, so that
// any descriptor number works. Dispatchers are scanned starting after the one
// served last, so a busy client cannot starve the others.
int _Switchboard::pollSet(int timeoutSeconds, bool withInputs, _Dispatcher** ready) {
    std::vector<pollfd> fds;
    std::vector<_Dispatcher*> owners;
    size_t nd = dispatchers.size();
    for (size_t k = 0; k < nd; ++k) {
        // With three dispatchers and nextStart 1 the scan order is 1, 2, 0. The modulo also covers
        // a nextStart left too large by removals.
        _Dispatcher* d = dispatchers[(nextStart + k) % nd];
        int fd = d->isActive() ? d->id() : -1;
        if (fd < 0) continue;
        // Bytes that the framing already holds count as input.
        _phoneline* l = d->channel() ? d->channel()->phoneLine() : nullptr;
        // poll sees just what is still in the socket, so a message already read into the buffer
        // could otherwise wait indefinitely.
        if (l && l->buf && l->buf->holdsUnread()) {
            if (ready) *ready = d;
            nextStart = (nextStart + k + 1) % nd;
            return fd;
        }
        fds.push_back(pollfd{fd, POLLIN, 0});
        owners.push_back(d);
    }
    if (withInputs)
        for (int fd : inputs) {
            fds.push_back(pollfd{fd, POLLIN, 0});
            owners.push_back(nullptr);
        }
    // With nothing to watch it returns at once, even when the timeout is endless.
    if (fds.empty()) return -1;
    // Negative seconds mean wait without limit, and 0 means look and return.
    int timeoutMs = timeoutSeconds < 0 ? -1 : timeoutSeconds * 1000;
    int r = poll(fds.data(), fds.size(), timeoutMs);
    // A timeout and a poll error look the same to the caller.
    if (r <= 0) return -1;
    for (size_t k = 0; k < fds.size(); ++k) {
        if (fds[k].revents & POLLNVAL) {
            if (!owners[k]) removeInput(fds[k].fd);  // a closed input is dropped
            continue;
        }
        // Hang-ups and errors count as ready too, so that the following read meets them.
        if (fds[k].revents) {
            if (ready) *ready = owners[k];
            if (owners[k] && nd) {
                size_t at = static_cast<size_t>(
                    std::find(dispatchers.begin(), dispatchers.end(), owners[k]) - dispatchers.begin());
                nextStart = (at + 1) % nd;
            }
            return fds[k].fd;
        }
    }
    return -1;
}

int _Switchboard::messagePending(int timeoutSeconds) {
    return pollSet(timeoutSeconds, true, nullptr);
}

// Returns 0 if the next message has the wanted type, else -1. The header is peeked, not received.
int _Switchboard::waitFor(unsigned long channelType, _MsgChannel* ch) {
    if (!ch) return -1;
    ch->waitForData();
    if (ch->id() < 0) return -1;
    char h[QZW_MSG_HEADER_SIZE];
    if (ch->peek(QZW_MSG_HEADER_SIZE, h) < 0) return -1;
    // The first four bytes hold the magic and the next four the type, both in network order.
    // memcpy avoids reading integers from a possibly misaligned char buffer.
    uint32_t magic, type;
    memcpy(&magic, h, 4);
    memcpy(&type, h + 4, 4);
    if (ntohl(magic) != QZW_MSG_MAGIC) return -1;
    return ntohl(type) == static_cast<uint32_t>(channelType) ? 0 : -1;
}

// Plain inputs are left out because they have no dispatcher to serve them.
int _Switchboard::waitForMessages(int timeoutSeconds) {
    _Dispatcher* d = nullptr;
    pending = nullptr;
    int fd = pollSet(timeoutSeconds, false, &d);
    if (fd < 0 || !d) return -1;
    pending = d;
    return fd;
}

int _Switchboard::dispatchPendingMessage() {
    _Dispatcher* d = pending;
    // Cleared before dispatching, so each successful wait allows one dispatch and a second call
    // returns -1.
    pending = nullptr;
    if (!d) return -1;
    int r = d->dispatchMessage();
    // A channel whose message could not be taken or served is dropped; a
    // descriptor dispatcher (a listener) stays whatever its procedure said.
    if (r < 0 && d->channel()) removeDispatcher(d);
    return r;
}
