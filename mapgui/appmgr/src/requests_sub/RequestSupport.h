// What the submap, object, configuration and help requests share: the test
// that a request names the open map, the trace lines of their refusals, the
// per-item answer list.
#pragma once

#include "qzwapirecords.h"
#include "qzwdb.h"
#include "qztl.h"

class App;
class AppInfo;
class Map;
struct QZwMapInfo;

namespace subreq {

// Trace classes of the request handlers: a refusal, a note that is no
// failure, and the announcement of a request.
constexpr unsigned kFailure = 0x2000000u;
constexpr unsigned kNote = 0x1000000u;
constexpr unsigned kAnnounce = 0x8000000u;
constexpr int kSubsystem = 80;

// The handlers' trace lines: catalogue "qzw", set 1, the message number.
#define SUBREQ_TRACE(cls, number, ...) QZuTraceS(subreq::kSubsystem, (cls), "qzw", 1, (number), __VA_ARGS__)
// A refusal whose text ends with the map operation's error text.
#define SUBREQ_TRACE_ERROR(number, request) \
    SUBREQ_TRACE(subreq::kFailure, (number), request ": %s.", QZwErrorMsg(_QZwError))

// The atlas's current map when it is open and the info names it; a null info
// names it only where `nullNamesCurrent` says so. Null otherwise.
Map* requestMap(const QZwMapInfo* info, bool nullNamesCurrent = false);

// The connection's application, or null.
App* requester(AppInfo* info);

// A new answer list of `count` entries, each {0, 0}, result 0; null when the
// list itself cannot be made. When the entries cannot be made the list has
// count 0, result -1 and *entriesFailed is set.
QZwErrorList* newErrorList(int count, bool* entriesFailed);
// Every entry refused with the code.
void refuseAll(QZwErrorList* list, int code);

}  // namespace subreq
