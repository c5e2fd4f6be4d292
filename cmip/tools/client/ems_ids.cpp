// The current time in the interface's form, identifier comparison, and the
// procedure trace of the client routines.
#include <ctime>

#include "qzeclient.h"

extern "C" void ems_current_time(QZcGenTime* t) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    t->sec = static_cast<int16_t>(tm.tm_sec);
    t->minute = static_cast<int16_t>(tm.tm_min);
    t->hour = static_cast<int16_t>(tm.tm_hour);
    t->mday = static_cast<int16_t>(tm.tm_mday);
    t->mon = static_cast<int16_t>(tm.tm_mon);
    t->year = static_cast<int16_t>(tm.tm_year + 1900);
    t->msec = 0;
    t->ofs_min = 0;
    t->ofs_hour = 0;
    t->utc = 1;
}

extern "C" void ems_trace_enter(const char* name) { QZTrace(0x8000000, QZE_SUBSYSTEM, 1, 2009, name, 0, nullptr); }

extern "C" void ems_trace_leave(const char* name) { QZTrace(0x8000000, QZE_SUBSYSTEM, 1, 2010, name, 0, nullptr); }

extern "C" int ems_same_oid(const QZcOIdType* a, int count_a, const QZcOIdType* b, int count_b) {
    if (count_a != count_b) return 0;
    for (int i = count_a - 1; i >= 0; --i)
        if (a[i] != b[i]) return 0;
    return 1;
}

extern "C" int ems_same_id(const QZcObjectClass* a, const QZcObjectClass* b) {
    if (!a || !b || a->t != b->t) return 0;
    if (a->t == QZC_LOCAL_FORM) return a->u.localForm == b->u.localForm ? 1 : 0;
    return ems_same_oid(a->u.globalForm.id, a->u.globalForm.length, b->u.globalForm.id, b->u.globalForm.length);
}
