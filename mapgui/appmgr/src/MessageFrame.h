// The common frame of the message functions: read the request's parameters in
// their order, and answer in the same message with the error code first.
// A wrong type or a parameter that does not read shuts the channel down; the
// caller then returns without a reply.
#pragma once

#include "ConnectionOutput.h"
#include "qzwdb.h"
#include "qzwmsgchannel.h"

namespace apiframe {

inline bool readNext(_APiMsg*, bool) { return true; }

template <class T, class... Rest>
bool readNext(_APiMsg* msg, bool first, T& out, Rest&... rest) {
    int rc = first ? msg->getFirstParameter(out) : msg->getNextParameter(out);
    if (rc < 0) return false;
    return readNext(msg, false, rest...);
}

// The message's type is `type` (or, when `twin` is set, `type` + 1, the
// no-reply twin) and every parameter reads: true. Otherwise the channel is shut
// down, the parameters are released and the answer is false.
template <class... T>
bool readRequest(_MsgChannel* channel, _APiMsg* msg, int type, bool twin, T&... out) {
    int got = msg->id();
    if ((got != type && !(twin && got == type + 1)) || !readNext(msg, true, out...)) {
        channel->shutdown();
        msg->deleteParameters();
        return false;
    }
    return true;
}

// Whether the message asks for an answer (the twin one above does not).
inline bool wantsReply(_APiMsg* msg, int type) { return msg->id() == type; }

inline bool setNext(_APiMsg*) { return true; }
inline void releaseAll() {}

// A result with its ownership. The channel copies every value at setParameter,
// so a result the handler made for this reply is released by the frame once
// it is set (`owned` with its free call); a result the handler keeps is only
// set (`kept`); numbers are plain values.
template <class T>
struct Result {
    T value;
    ParmMemType mem;
    void (*release)(T);
};
template <class T>
Result<T> value(T v) { return {v, dynamicParm, nullptr}; }
template <class T>
Result<T> owned(T v, void (*release)(T)) { return {v, dynamicParm, release}; }
template <class T>
Result<T> kept(T v) { return {v, staticParm, nullptr}; }

template <class T, class... Rest>
bool setNext(_APiMsg* msg, Result<T> r, Rest... rest) {
    if (msg->setParameter(r.value, r.mem) < 0) return false;
    return setNext(msg, rest...);
}
template <class T, class... Rest>
void releaseAll(Result<T> r, Rest... rest) {
    if (r.release && r.value) r.release(r.value);
    releaseAll(rest...);
}

// The received parameters are released first (nothing a handler answers may
// point into them), then the error code and the results are sent; a failing
// set or send shuts the channel down. The results made for the reply are
// released either way.
template <class... R>
void reply(_MsgChannel* channel, _APiMsg* msg, R... results) {
    msg->deleteParameters();
    if (msg->setParameter(_QZwError, dynamicParm) < 0 || !setNext(msg, results...) ||
        sendOnConnection(channel, msg) < 0)
        channel->shutdown();
    msg->deleteParameters();
    releaseAll(results...);
}

// A no-reply twin: nothing is sent; what the handler made is released.
template <class... R>
void noReply(_APiMsg* msg, R... results) {
    msg->deleteParameters();
    releaseAll(results...);
}

}  // namespace apiframe
