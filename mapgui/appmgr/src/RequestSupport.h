// What the request handlers of every family share: the map a request names,
// the connection's application, the trace lines of their refusals, the
// per-item answer lists and the records a message function read and must give
// back.
#pragma once

#include <stdlib.h>

#include "MessageFrame.h"
#include "qzwapirecords.h"
#include "qzwdb.h"

class App;
class AppInfo;
class Map;
struct QZwMapInfo;

namespace apireq {

// Trace classes of the request handlers: a refusal, a note that is no
// failure, and the announcement of a request.
constexpr unsigned traceFailure = 0x2000000u;
constexpr unsigned traceNote = 0x1000000u;
constexpr unsigned traceAnnounce = 0x8000000u;

// One trace record of the handlers' catalogue ("qzw", set 1) with its
// message number; the values go into the record beside the format, which the
// reader fills in later (from the catalogue's text where it has one).
void trace(unsigned traceClass, int number, const char* format, ...) __attribute__((format(printf, 3, 4)));

// A refusal whose text ends with the map operation's error text: the request's
// name is part of the format, as the catalogue's text of the number has it.
#define APIREQ_TRACE_ERROR(number, request) \
    apireq::trace(apireq::traceFailure, (number), request ": %s.", QZwErrorMsg(_QZwError))

// The atlas's current map when it is open; null otherwise.
Map* openMap();
// The open map when the info names it (its creation time); a null info names
// it only where `nullNamesCurrent` says so. Null otherwise.
Map* requestMap(const QZwMapInfo* info, bool nullNamesCurrent = false);

// The connection's application; null without a connection record or
// application.
App* requester(AppInfo* info);

// A new answer list of `count` entries, each {0, 0}, result 0 (malloc, as the
// client library frees it); null when the list itself cannot be made. When
// the entries cannot be made the list has count 0, result -1 and
// *entriesFailed is set.
QZwErrorList* newErrorList(int count, bool* entriesFailed);
// A request refused as a whole: every entry {error, 0}, result -1 and
// _QZwError the error; the list is the request's answer.
QZwErrorList* refuseAll(QZwErrorList* list, int error);
// Entry i fails with error; the first failure of the list is remembered.
void failEntry(QZwErrorList* list, int i, int error, int* firstError);

// The answer of a request whose no-reply twin its message function serves:
// sent when the message asks for one, else only what was made for it
// released.
template <class... R>
void answerIfAsked(_MsgChannel* channel, _APiMsg* msg, int type, R... results) {
    if (apiframe::wantsReply(msg, type))
        apiframe::reply(channel, msg, results...);
    else
        apiframe::noReply(msg, results...);
}

// A text or record made with malloc for a reply, or one without a free call
// of its own.
inline void freeText(char* text) { free(text); }
template <class T>
void freeRecord(T* record) {
    free(record);
}

// A record read from a request belongs to the reader (the message hands out
// copies): held here, it is released whichever way the message function
// leaves, a failed read included.
template <class T, void (*Release)(T*)>
struct HeldRecord {
    T* p = nullptr;
    HeldRecord() = default;
    HeldRecord(const HeldRecord&) = delete;
    HeldRecord& operator=(const HeldRecord&) = delete;
    ~HeldRecord() {
        if (p != nullptr) Release(p);
    }
};

}  // namespace apireq
