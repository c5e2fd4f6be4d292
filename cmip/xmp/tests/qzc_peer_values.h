// The libqzc side of the CMIS exchanges with the shipped package: the
// records a libqzc peer answers or reports with, and one line of text for
// what it decoded, so that the XMP side's tests compare what arrived at the
// peer with what the application put.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "qzcops.h"
#include "svc_values.h"

namespace qzcpeer {

inline std::string dotted(const QZcObjectId& o) {
    std::string s;
    for (int i = 0; i < o.length; i++) s += (i ? "." : "") + std::to_string(o.id[i]);
    return s;
}

inline std::string hex(const uint8_t* p, int n) {
    std::string s;
    char b[3];
    for (int i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

inline std::string formOf(const QZcObjectClass* c) {
    if (!c) return "-";
    if (c->t == QZC_LOCAL_FORM) return "local " + std::to_string(c->u.localForm);
    return dotted(c->u.globalForm);
}

inline std::string instanceOf(const QZcObjectInstance* i) {
    if (!i || i->t != QZC_OI_NONSPECIFIC) return "-";
    return std::string(reinterpret_cast<const char*>(i->u.nonSpecificForm.value),
                       static_cast<size_t>(i->u.nonSpecificForm.length));
}

// A value by its BER encoding, as the support library writes it.
inline std::string valueOf(const QZcAttributeValue* v) {
    std::vector<unsigned char> e = svctest::encoded(v);
    return e.empty() ? "?" : hex(e.data(), static_cast<int>(e.size()));
}

inline std::string anyOf(const QZcAnyType* a) {
    if (!a) return "-";
    return (a->encoded ? "" : "record ") + hex(a->ptr, a->len);
}

// Arcs the records of one exchange point at.
struct Oid {
    std::vector<QZcOIdType> arcs;
    QZcObjectClass cls{};
    explicit Oid(std::vector<QZcOIdType> a) : arcs(std::move(a)) {
        cls.t = QZC_GLOBAL_FORM;
        cls.u.globalForm = QZcObjectId{static_cast<uint16_t>(arcs.size()), arcs.data()};
    }
    Oid(const Oid&) = delete;
};

// A named object of the exchanges: its class and its instance's text.
struct Named {
    std::string text;
    QZcObjectInstance oi{};
    QZcObject o{};
    Named(QZcObjectClass* oc, std::string t) : text(std::move(t)) {
        oi.t = QZC_OI_NONSPECIFIC;
        oi.u.nonSpecificForm.length = static_cast<int32_t>(text.size());
        oi.u.nonSpecificForm.value = reinterpret_cast<uint8_t*>(text.data());
        o = QZcObject{oc, &oi};
    }
    Named(const Named&) = delete;
};

}  // namespace qzcpeer
