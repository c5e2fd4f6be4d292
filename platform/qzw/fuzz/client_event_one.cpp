/*
 * Decodes raw bytes into a message, queues it on the client session and runs delivery until
 * deliverOne has nothing more to do. The session is shared by all calls: the first one fills it
 * with callbacks and later ones reuse them. Those callbacks store into a volatile sink, so the
 * compiler has to keep the reads they make of their arguments.
 */
#include "client_event_one.h"

#include <cstdlib>

#include "../src/client_internal.h"

namespace {

typedef void* P;

// Procedures of every shape the kinds call; they read what they get.
volatile long sink;
void onInt(void*, int kind, int v) { sink = kind + v; }
void onPL(void*, int kind, P a, long v) { sink = kind + v + (a != nullptr); }
void onPPI(void*, int kind, P a, P b, int v) { sink = kind + v + (a != nullptr) + (b != nullptr); }
void onP(void*, int kind, P) { sink = kind; }
void onPP(void*, int kind, P, P) { sink = kind; }
void onPPP(void*, int kind, P, P, P) { sink = kind; }
void onPPPP(void*, int kind, P, P, P, P) { sink = kind; }
void onPPPPP(void*, int kind, P, P, P, P, P) { sink = kind; }
void onPPPPPP(void*, int kind, P, P, P, P, P, P) { sink = kind; }
// Reads the first character of each string given, and touches argv only when argc is not zero.
void onAction(void*, const char* a, const char* i, QZwObjectIdList* s, int argc, char** argv) {
    sink = (a ? *a : 0) + (i ? *i : 0) + (s ? s->count : 0) + argc + (argc ? *argv[0] : 0);
}
void onAlert(void*, unsigned long n, long t, const char* app, const char* text) {
    sink = static_cast<long>(n) + t + (app ? *app : 0) + (text ? *text : 0);
}
void onHelp(void*, unsigned long n, long t, const char* app, const char* path, const char* topic) {
    sink = static_cast<long>(n) + t + (app ? *app : 0) + (path ? *path : 0) + (topic ? *topic : 0);
}

// The number of parameters each kind carries after the map info and the
// rest (kinds 1, 4 and 39 have shapes of their own).
const int kCounts[41] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 6, 6, 2, 2, 2, 2, 2, 2, 2, 2,
                         2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 5, 2, 2, 2, 3, 2, 2, 3, 2};

// Kinds 1, 4 and 39 are picked before the table because their last argument is no pointer: by its
// count of 2, kind 4 would get onPP, which takes a pointer where onPL takes a long. The index is
// unchecked, so kind must lie in 0 to 40.
QZwCallbackProc procFor(int kind) {
    if (kind == 1) return reinterpret_cast<QZwCallbackProc>(onInt);
    if (kind == 4) return reinterpret_cast<QZwCallbackProc>(onPL);
    if (kind == 39) return reinterpret_cast<QZwCallbackProc>(onPPI);
    switch (kCounts[kind]) {
    case 1: return reinterpret_cast<QZwCallbackProc>(onP);
    case 2: return reinterpret_cast<QZwCallbackProc>(onPP);
    case 3: return reinterpret_cast<QZwCallbackProc>(onPPP);
    case 4: return reinterpret_cast<QZwCallbackProc>(onPPPP);
    case 5: return reinterpret_cast<QZwCallbackProc>(onPPPPP);
    default: return reinterpret_cast<QZwCallbackProc>(onPPPPPP);
    }
}

void registerAll() {
    qzwclient::Session& s = qzwclient::session();
    // Registrations outlive the call; without this return every input would add 80 more and
    // another exit handler.
    if (!s.registrations.empty()) return;
    static QZwFieldBinding cap{77, nullptr};
    static QZwFieldBindList caps{1, &cap};
    for (int kind = 1; kind <= 40; ++kind) {
        s.registrations.push_back(qzwclient::Registration{kind, nullptr, procFor(kind), nullptr});
        s.registrations.push_back(
            qzwclient::Registration{kind, QZwCopyFieldBindList(&caps), procFor(kind), nullptr});
    }
    s.actions.push_back(qzwclient::ActionRegistration{true, "", onAction, nullptr});
    s.alertProc = onAlert;
    s.helpProc = onHelp;
    atexit(qzwclient::clearRegistrations);
}

}  // namespace

int qzwClientEventOne(const uint8_t* data, size_t size) {
    registerAll();
    std::unique_ptr<_APiMsg> m(new _APiMsg);
    if (m->decodeWire(reinterpret_cast<const char*>(data), size) < 0) return -1;
    qzwclient::session().events.push_back(std::move(m));
    // Drains the queue so that this input leaves no event for the next.
    while (qzwclient::deliverOne()) {
    }
    return 0;
}
