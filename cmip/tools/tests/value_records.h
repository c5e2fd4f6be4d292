// The interface's values the tests build: an integer, an octet string, an
// object identifier, a record of components.
#pragma once

#include <cstring>

#include "qzcrecords.h"

namespace valuerecords {

inline QZcValue integer(int n) {
    QZcValue v{};
    v.t = QZC_VAL_OS;
    v.u.os.t = QZC_OS_NUMBER;
    v.u.os.u.number = n;
    return v;
}
inline QZcValue oid(QZcOIdType* arcs, uint16_t n) {
    QZcValue v{};
    v.t = QZC_VAL_OS;
    v.u.os.t = QZC_OS_OBJECT;
    v.u.os.u.object = {n, arcs};
    return v;
}
inline QZcValue octets(const char* s) {
    QZcValue v{};
    v.t = QZC_VAL_OS;
    v.u.os.t = QZC_OS_STRING;
    v.u.os.u.string.length = static_cast<int32_t>(std::strlen(s));
    v.u.os.u.string.value = reinterpret_cast<uint8_t*>(const_cast<char*>(s));
    return v;
}
inline QZcValue rec(QZcValue* parts, int n) {
    QZcValue v{};
    v.t = QZC_VAL_REC;
    v.u.rec.n = n;
    v.u.rec.v = parts;
    return v;
}

}  // namespace valuerecords
