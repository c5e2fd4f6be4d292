/*
 * Decodes a message straight into the caller's room, trying again in a larger one while the
 * decoder says it is too small. A get hands back its base object and filter. An event report goes
 * on to eventFromReport, which fills the LoggedEvent.
 */
#include "requests.h"

#include <cstring>

#include "eventvalues.h"
#include "qzcops.h"

namespace qzevlog {

namespace {

const QZcOIdType kEventLogClass[6] = {1, 2, 124, 360501, 3, 13};

// The decoder's codes for a room too small.
bool tooSmall(int32_t r) { return r == -5 || r == -21; }

// Sizes run 64 KiB, 256 KiB, 1 MiB and 4 MiB; the next, 16 MiB, is over kMaxDecodeRoom, so false
// ends the retries with the room unchanged.
bool grow(std::vector<unsigned char>* room) {
    size_t n = room->empty() ? (64u << 10) : room->size() * 4;
    if (n > kMaxDecodeRoom) return false;
    room->assign(n, 0);
    return true;
}

}  // namespace

int decodeGet(unsigned char* msg, const QZcPDUCntl& cntl, std::vector<unsigned char>* room, QZcObject** base,
              QZcFilter** filter) {
    if (room->empty()) grow(room);
    for (;;) {
        QZcOpParmsPair vv[] = {{QZC_KW_SCOPE, nullptr}, {QZC_KW_FILTER, nullptr}, {0, nullptr}};
        // Each try starts from a fresh copy of cntl and an empty vv, so nothing a failed try wrote
        // carries over.
        QZcPDUCntl c = cntl;
        *base = nullptr;
        int32_t r = QZcGetInd(msg, &c, room->data(), static_cast<int32_t>(room->size()), base, vv);
        if (tooSmall(r) && grow(room)) continue;
        if (r < 0) return r;
        *filter = reinterpret_cast<QZcFilter*>(vv[1].variable);
        return 0;
    }
}

bool isEventLog(const QZcObject* o) {
    return o && o->oc && o->oc->t == QZC_GLOBAL_FORM && o->oc->u.globalForm.length == 6 && o->oc->u.globalForm.id &&
           std::memcmp(o->oc->u.globalForm.id, kEventLogClass, sizeof kEventLogClass) == 0;
}

bool eventFromIndication(unsigned char* msg, const QZcPDUCntl& cntl, std::vector<unsigned char>* room, std::time_t now,
                         LoggedEvent* out, bool* confirmed, bool* undecodable, std::string* why) {
    *undecodable = false;
    if (room->empty()) grow(room);
    QZcObject* object = nullptr;
    QZcEventType* type = nullptr;
    QZcOpParmsPair vv[] = {{QZC_KW_EVENT_INFO, nullptr}, {QZC_KW_EVENT_TIME, nullptr}, {0, nullptr}};
    int32_t r;
    for (;;) {
        QZcPDUCntl c = cntl;
        *confirmed = false;
        r = QZcEventInd(msg, &c, room->data(), static_cast<int32_t>(room->size()), &object, confirmed, &type, vv);
        // Once grow refuses, the too-small code stays in r and is reported below as a message that
        // does not decode.
        if (tooSmall(r) && grow(room)) continue;
        break;
    }
    if (r < 0) {
        *undecodable = true;
        *why = "it does not decode (" + std::to_string(r) + ")";
        return false;
    }
    return eventFromReport(object, type, reinterpret_cast<QZcGenTime*>(vv[1].variable),
                           reinterpret_cast<QZcEventInfo*>(vv[0].variable), now, out, why);
}

}  // namespace qzevlog
