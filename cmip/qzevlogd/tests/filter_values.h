// The pieces of event filters the tests and the seed maker build: values of
// the event log's attributes, attributes, items and their joins. Every piece
// points into what it was built from, which must outlive it.
#pragma once

#include "qzcerrors.h"
#include "qzcrecords.h"
#include "qzevlog.h"

namespace filtervalues {

inline QZcValue oidValue(QZcOIdType* arcs, uint16_t n) {
    QZcValue v{};
    v.t = QZC_VAL_OS;
    v.u.os.t = QZC_OS_OBJECT;
    v.u.os.u.object = {n, arcs};
    return v;
}

inline QZcValue timeValue(QZcGenTime* t) {
    QZcValue v{};
    v.t = QZC_VAL_UNIV;
    v.u.univ.t = QZC_UNIV_GENTIME;
    v.u.univ.u.timeVal = t;
    return v;
}

inline QZcAttribute attribute(const QZcOIdType* id, uint16_t n, const QZcValue& v) {
    QZcAttribute a{};
    a.attributeId.t = QZC_GLOBAL_FORM;
    a.attributeId.u.globalForm = {n, const_cast<QZcOIdType*>(id)};
    a.attributeValue = v;
    return a;
}

inline QZcFilter item(int kind, QZcAttribute* a) {
    QZcFilter f{};
    f.t = QZC_FILTER_ITEM;
    f.u.item.t = kind;
    f.u.item.u.attribute = a;
    return f;
}

inline QZcFilter join(int kind, QZcFilter* a, QZcFilter* b) {
    QZcFilter f{};
    f.t = kind;
    f.u.andor.n = 2;
    f.u.andor.v[0] = a;
    f.u.andor.v[1] = b;
    return f;
}

inline QZcFilter negation(QZcFilter* a) {
    QZcFilter f{};
    f.t = QZC_FILTER_NOT;
    f.u.Not = a;
    return f;
}

// The filter the report client builds in: an event type and a time from
// which on, as its equality and greater-or-equal items and their "and".
struct TypeSince {
    QZcGenTime since;
    QZcAttribute type, time;
    QZcFilter isType, fromTime, both;
    TypeSince(QZcOIdType* typeArcs, uint16_t n, int year)
        : since{0, 0, 0, 1, 0, static_cast<int16_t>(year), 0, 0, 0, 1},
          type(attribute(EVENT_TYPE_ATTRIBUTE_ID, 6, oidValue(typeArcs, n))),
          time(attribute(EVENT_TIME_ATTRIBUTE_ID, 6, timeValue(&since))),
          isType(item(QZC_FI_EQUALITY, &type)),
          fromTime(item(QZC_FI_GREATER_OR_EQUAL, &time)),
          both(join(QZC_FILTER_AND, &isType, &fromTime)) {}
    TypeSince(const TypeSince&) = delete;
};

}  // namespace filtervalues
