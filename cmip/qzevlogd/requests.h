// The two requests qzevlogd takes from the postmaster, decoded from the
// message as it came: a get on the event log, and an event report.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "eventlog.h"
#include "qzcrecords.h"
#include "qzcerrors.h"

namespace qzevlog {

// The decode room of one request never grows past this.
constexpr size_t kMaxDecodeRoom = 4u << 20;

// A get indication decoded into *room (grown as needed): the base object and
// the filter (null: none) point into it. 0, or the decoder's negative code.
int decodeGet(unsigned char* msg, const QZcPDUCntl& cntl, std::vector<unsigned char>* room, QZcObject** base,
              QZcFilter** filter);
// True when the object is the event log object.
bool isEventLog(const QZcObject* o);
// An event report indication as the event to log (logged at now), and
// whether it was confirmed; false with *why (and *undecodable when the
// message itself does not decode, rather than a value that cannot be kept).
bool eventFromIndication(unsigned char* msg, const QZcPDUCntl& cntl, std::vector<unsigned char>* room, std::time_t now,
                         LoggedEvent* out, bool* confirmed, bool* undecodable, std::string* why);

}  // namespace qzevlog
