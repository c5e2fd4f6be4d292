// The client's shared state and the steps every call is made of: build a
// request, send it, wait for the answer of its type while events that arrive
// meanwhile go to the queue, and read the answer back.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qzwapi.h"
#include "qzwdb.h"
#include "qzwmsgchannel.h"

namespace qzwclient {

struct Registration {
    int kind;
    QZwFieldBindList* capabilities;  // own copy, may be null
    QZwCallbackProc proc;
    void* userData;
};

struct ActionRegistration {
    bool allActions;
    std::string name;
    QZwActionCallbackProc proc;
    void* userData;
};

struct Input {
    int id;
    int fd;
    int condition;
    QZwInputProc proc;
    void* clientData;
};

struct Session {
    _MsgChannel* channel = nullptr;   // null without a session
    std::deque<std::unique_ptr<_APiMsg>> events;
    std::vector<Registration> registrations;
    std::vector<ActionRegistration> actions;
    QZwAlertProc alertProc = nullptr;
    void* alertData = nullptr;
    QZwHelpProc helpProc = nullptr;
    void* helpData = nullptr;
    std::vector<Input> inputs;
    int nextInputId = 1;
    int timeoutMs = 60000;
    bool ended = false;               // the connection was lost or closed
};

Session& session();

// True while the session's connection is usable; sets 240 otherwise.
bool connected();
// Ends the connection after a failure of the stream: the session is over.
void lose();

// Reads every complete message the connection already holds (or that
// arrives within waitMs) into the event queue; replies that nobody waits
// for are dropped. False when the connection broke.
bool pump(int waitMs);

// Sends the request and waits for the answer of its type. The answer comes
// back with its cursor after the error code, which is _QZwError now; null
// with the client's code on failure.
std::unique_ptr<_APiMsg> transact(_APiMsg& request);
// Sends a request that has no answer: 0, or -1 with the client's code.
int post(_APiMsg& request);

// Delivers one queued event; false when the queue is empty.
bool deliverOne();
// Releases what the registrations hold.
void clearRegistrations();

// Request building: appends each value as a parameter; false when one does
// not encode (a malformed record) or does not fit the message.
inline bool add(_APiMsg&) { return true; }
template <class T, class... R>
bool add(_APiMsg& m, T v, R... rest) {
    if (m.setParameter(v, dynamicParm) < 0) return false;
    return add(m, rest...);
}

// Reading answers: the next parameter of the answer into out; false (and
// 243) when it is missing or of another type.
template <class T>
bool next(_APiMsg& m, T& out) {
    if (m.getNextParameter(out) < 0) {
        _QZwError = QZW_ERR_BAD_REPLY;
        return false;
    }
    return true;
}

// A new malloc'd copy of a text of the answer (null stays null).
bool nextText(_APiMsg& m, char*& out);

}  // namespace qzwclient
