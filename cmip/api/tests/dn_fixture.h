// Distinguished names built in a test's own storage, the pair of field
// values a name is stored as, and one canonical text of a name's contents
// to compare what was printed with what was read back.
#pragma once

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "qzcdnstr.h"
#include "qzwdb.h"

namespace dnfix {

// Makes the database's two name fields with their fixed ids; false on failure.
inline bool makeNameFields() {
    // The second field is made only if the first got id 12. parse() puts 12 and 13 into its
    // bindings, so the ids must stay the same in both places.
    return QZwDbCreateFieldWithId(12, "OSI Name", qzwStringField, QZW_NAME_FIELD | QZW_LOCATE_FIELD) == 12 &&
           QZwDbCreateFieldWithId(13, "Syntax List", qzwIntField, QZW_LIST_FIELD) == 13;
}

// A name whose records all live in this object.
class Name {
public:
    explicit Name(std::vector<QZcOIdType> cls = {1, 2, 3, 4}) {
        std::memset(&oc_, 0, sizeof oc_);
        std::memset(&oi_, 0, sizeof oi_);
        oc_.t = QZC_GLOBAL_FORM;
        oc_.u.globalForm = oid(std::move(cls));
        oi_.t = QZC_OI_DN;
        object_.oc = &oc_;
        object_.oi = &oi_;
    }
    // object_ points at this object's own oc_ and oi_, and the records point into its deques. A
    // copy would still point into the original.
    Name(const Name&) = delete;
    Name& operator=(const Name&) = delete;

    // The returned id does not own its arcs: it points into arcs_ and is good as long as this Name
    // lives.
    QZcObjectId oid(std::vector<QZcOIdType> arcs) {
        arcs_.push_back(std::move(arcs));
        return {static_cast<uint16_t>(arcs_.back().size()), arcs_.back().data()};
    }
    // Only the address is returned. Callers take the length from bytes.size(), which leaves the
    // extra octet outside the value: an empty string gives length 0 with a pointer that is not
    // null.
    uint8_t* octets(const std::string& bytes) {
        octets_.emplace_back(bytes.begin(), bytes.end());
        octets_.back().push_back(0xEE);  // never empty, never read
        return octets_.back().data();
    }

    // Starts the next RDN; the assertions that follow go into it.
    Name& rdn() {
        // The new record is zeroed, so its assertion count starts at 0. The caller must not start
        // more RDNs than oi_.u.dn.v has room for.
        rdns_.emplace_back();
        std::memset(&rdns_.back(), 0, sizeof rdns_.back());
        oi_.u.dn.v[oi_.u.dn.n++] = &rdns_.back();
        return *this;
    }
    // Needs an rdn() call before it, since it adds to the last RDN. v is copied as a plain record,
    // so octets or arcs it points to must outlive this Name; values made by the same Name do.
    Name& ava(std::vector<QZcOIdType> type, const QZcAttributeValue& v) {
        QZcRelativeDistinguishedName& r = rdns_.back();
        r.ava[r.n].attributeType = oid(std::move(type));
        r.ava[r.n].attributeValue = v;
        ++r.n;
        return *this;
    }

    // Values of each form.
    QZcAttributeValue univString(int kind, const std::string& bytes) {
        QZcAttributeValue v = blank(QZC_VAL_UNIV);
        v.u.univ.t = kind;
        v.u.univ.u.string.length = static_cast<int32_t>(bytes.size());
        v.u.univ.u.string.value = octets(bytes);
        return v;
    }
    QZcAttributeValue octetString(const std::string& bytes) {
        QZcAttributeValue v = os(QZC_OS_STRING);
        v.u.os.u.string.length = static_cast<int32_t>(bytes.size());
        v.u.os.u.string.value = octets(bytes);
        return v;
    }
    QZcAttributeValue object(std::vector<QZcOIdType> arcs) {
        QZcAttributeValue v = os(QZC_OS_OBJECT);
        v.u.os.u.object = oid(std::move(arcs));
        return v;
    }
    // Static, as are os and number, because these values need no storage outside the record.
    static QZcAttributeValue blank(int t) {
        QZcAttributeValue v;
        std::memset(&v, 0, sizeof v);
        v.t = t;
        return v;
    }
    static QZcAttributeValue os(int t) {
        QZcAttributeValue v = blank(QZC_VAL_OS);
        v.u.os.t = t;
        return v;
    }
    static QZcAttributeValue number(int32_t n) {
        QZcAttributeValue v = os(QZC_OS_NUMBER);
        v.u.os.u.number = n;
        return v;
    }

    QZcObject* get() { return &object_; }
    QZcObjectClass& oc() { return oc_; }
    QZcObjectInstance& oi() { return oi_; }

private:
    QZcObjectClass oc_;
    QZcObjectInstance oi_;
    QZcObject object_;
    std::deque<std::vector<QZcOIdType>> arcs_;
    std::deque<std::vector<uint8_t>> octets_;
    // oi_ holds the addresses of these elements. A deque leaves its elements in place on
    // push_back; a vector would move them as it grows.
    std::deque<QZcRelativeDistinguishedName> rdns_;
};

// Arcs joined by dots: {1, 3, 6} gives "1.3.6", and an id of length 0 gives an empty string.
inline std::string oidText(const QZcObjectId& o) {
    std::string s;
    for (unsigned i = 0; i < o.length; ++i) s += (i ? "." : "") + std::to_string(o.id[i]);
    return s;
}

// Two hex digits for each octet, so 0x0a, 0xff gives "0aff" and no two octet strings of the same
// length share a text. With n 0, p is not read.
inline std::string bytesText(int32_t n, const uint8_t* p) {
    std::string s;
    char b[4];
    for (int32_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

// The value as "form:contents", independent of where its octets lie.
inline std::string valueText(const QZcAttributeValue& v) {
    const auto ip = [](const uint8_t* a) {
        return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
               std::to_string(a[3]);
    };
    switch (v.t) {
        case QZC_VAL_UNIV: {
            const std::string head = "univ" + std::to_string(v.u.univ.t) + ":";
            if (v.u.univ.t == QZC_UNIV_BOOLEAN) return head + std::to_string(v.u.univ.u.boolVal);
            if (v.u.univ.t == QZC_UNIV_ENUMERATED) return head + std::to_string(v.u.univ.u.enumVal);
            // Universal types other than the two above are read through the string member. A new
            // type that is not stored that way needs its own line before this one.
            return head + bytesText(v.u.univ.u.string.length, v.u.univ.u.string.value);
        }
        case QZC_VAL_SYSID: return "sysid" + std::to_string(v.u.sysid.t) + ":" + ip(v.u.sysid.u.inetAddr);
        case QZC_VAL_OS: {
            const QZcObjectSyntax& os = v.u.os;
            const std::string head = "os" + std::to_string(os.t) + ":";
            switch (os.t) {
                case QZC_OS_ADDRESS: return head + ip(os.u.address.u.ipAddress);
                case QZC_OS_COUNTER: return head + std::to_string(os.u.counter);
                case QZC_OS_GAUGE: return head + std::to_string(os.u.gauge);
                case QZC_OS_TICKS: return head + std::to_string(os.u.ticks);
                case QZC_OS_NUMBER: return head + std::to_string(os.u.number);
                case QZC_OS_STRING: return head + bytesText(os.u.string.length, os.u.string.value);
                case QZC_OS_OBJECT: return head + oidText(os.u.object);
                case QZC_OS_EMPTY: return head;
                // Forms not listed keep their number but lose their contents, so two different
                // values of such a form compare as equal.
                default: return head + "?";
            }
        }
        default: return "t" + std::to_string(v.t);
    }
}

// The whole name: class, then each RDN's assertions.
inline std::string objectText(const QZcObject& o) {
    // Expects a class in global form and an instance that is a distinguished name; neither is
    // tested. Order counts: a class 1.2 with two RDNs, the first with two assertions, reads
    // "1.2:/a,b/c", where each letter stands for type=value.
    std::string s = oidText(o.oc->u.globalForm) + ":";
    for (int r = 0; r < o.oi->u.dn.n; ++r) {
        s += "/";
        const QZcRelativeDistinguishedName* rdn = o.oi->u.dn.v[r];
        for (int a = 0; a < rdn->n; ++a)
            s += (a ? "," : "") + oidText(rdn->ava[a].attributeType) + "=" + valueText(rdn->ava[a].attributeValue);
    }
    return s;
}

// A name as the database holds it.
struct Stored {
    int rc = 0;
    std::string text;
    std::vector<int> codes;
};

inline Stored print(QZcObject* object) {
    Stored s;
    QZwFieldBinding *f = nullptr, *sy = nullptr;
    // A starting value that shows whether the call wrote its error: if it fails with -5 but leaves
    // 12345 here, rc becomes 999. On success the error is not looked at.
    int error = 12345;
    s.rc = QZcObjectToStringDn(object, &f, &sy, &error);
    if (s.rc != 0 && error != s.rc) s.rc = 999;  // the code must come through error too
    // Text and codes are copied out, so Stored does not depend on the bindings. A field that is
    // missing leaves its part empty.
    if (f && f->field_val && f->field_val->un.string_val) s.text = f->field_val->un.string_val;
    if (sy && sy->field_val && sy->field_val->un.list_val)
        for (int i = 0; i < sy->field_val->un.list_val->count; ++i)
            s.codes.push_back(sy->field_val->un.list_val->list[i].un.int_val);
    return s;
}

// Parses the pair; the object, or null with the code in *error.
inline QZcObject* parse(const std::string& text, const std::vector<int>& codes, int* error) {
    // Static so that the characters stay in place after the return, in case the object refers to
    // them. The next parse overwrites them, so finish with one result before parsing again.
    static std::string keptText;
    keptText = text;
    QZwFieldValue name{};
    name.field_type = qzwStringField;
    name.un.string_val = &keptText[0];
    // Unlike the text, the list and both field values live on the stack and are good only during
    // the call below.
    std::vector<QZwListFieldEntry> entries(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) entries[i].un.int_val = codes[i];
    QZwListFieldValue list{static_cast<int>(entries.size()), entries.data()};
    QZwFieldValue syntax{};
    syntax.is_list = 1;
    syntax.field_type = qzwIntField;
    syntax.un.list_val = &list;
    QZwFieldBinding nb{12, &name}, sb{13, &syntax};
    return StringDnToQZcObject(&nb, &sb, error);
}

}  // namespace dnfix
