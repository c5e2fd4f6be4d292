// Builders of the caller's values for the codec's tests, and a deep
// comparison that names the first place two values differ.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "qzcrecords.h"

namespace mapitest {

using Bytes = std::vector<uint8_t>;

// Owns everything the values it builds point to.
class Values {
public:
    QZcValue number(int32_t v) { return os(QZC_OS_NUMBER, [&](QZcObjectSyntax& o) { o.u.number = v; }); }
    // The length comes from the string's size, so zero octets inside it are kept. An empty string
    // gives length 0 and a null pointer.
    QZcValue octets(const std::string& s) {
        return os(QZC_OS_STRING, [&](QZcObjectSyntax& o) { o.u.string = {len(s), keep(s)}; });
    }
    QZcValue oid(std::vector<uint32_t> arcs) {
        return os(QZC_OS_OBJECT, [&](QZcObjectSyntax& o) { o.u.object = id(std::move(arcs)); });
    }
    QZcValue ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        return os(QZC_OS_ADDRESS, [&](QZcObjectSyntax& o) {
            o.u.address.t = QZC_NETADDR_IP;
            uint8_t v[4] = {a, b, c, d};
            for (int i = 0; i < 4; i++) o.u.address.u.ipAddress[i] = v[i];
        });
    }
    // The form must be the counter, gauge or ticks one: any other is stored in t as given while
    // the number goes to the ticks member.
    QZcValue unsigned32(int form, uint32_t v) {
        return os(form, [&](QZcObjectSyntax& o) {
            (form == QZC_OS_COUNTER ? o.u.counter : form == QZC_OS_GAUGE ? o.u.gauge : o.u.ticks) = v;
        });
    }
    QZcValue opaque(const std::string& s) {
        return os(QZC_OS_ARBITRARY, [&](QZcObjectSyntax& o) { o.u.arbitrary = {len(s), keep(s)}; });
    }
    QZcValue null() {
        return os(QZC_OS_EMPTY, [](QZcObjectSyntax&) {});
    }
    // For the forms held as text. With the proxy, inet or admin form, differ would read another
    // union member than the one filled here.
    QZcValue sysidText(int form, const std::string& s) {
        QZcValue v = zero(QZC_VAL_SYSID);
        v.u.sysid.t = form;
        v.u.sysid.u.string.length = len(s);
        v.u.sysid.u.string.value = keep(s);
        return v;
    }
    QZcValue sysidProxy(int16_t p) {
        QZcValue v = zero(QZC_VAL_SYSID);
        v.u.sysid.t = QZC_SYSID_PROXY;
        v.u.sysid.u.proxy = p;
        return v;
    }
    QZcValue sysidInet(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        QZcValue v = zero(QZC_VAL_SYSID);
        v.u.sysid.t = QZC_SYSID_INET;
        uint8_t x[4] = {a, b, c, d};
        for (int i = 0; i < 4; i++) v.u.sysid.u.inetAddr[i] = x[i];
        return v;
    }
    QZcValue sysidAdmin(std::vector<uint32_t> arcs) {
        QZcValue v = zero(QZC_VAL_SYSID);
        v.u.sysid.t = QZC_SYSID_ADMIN;
        v.u.sysid.u.adminId = id(std::move(arcs));
        return v;
    }
    // Takes octets that are already encoded and marks them so; nothing here checks that they form
    // a valid encoding.
    QZcValue any(const Bytes& b) {
        QZcValue v = zero(QZC_VAL_ANY);
        v.u.any.encoded = 1;
        v.u.any.len = static_cast<int32_t>(b.size());
        v.u.any.ptr = keep(std::string(b.begin(), b.end()));
        return v;
    }
    // The parts are copied shallowly: strings, arcs and nested values stay in the Values object
    // that built them, which must outlive this record too.
    QZcValue record(int t, std::vector<QZcValue> parts) {
        QZcValue v = zero(QZC_VAL_REC);
        v.u.rec.t = t;
        v.u.rec.n = static_cast<int32_t>(parts.size());
        // The vector is moved into the deque before its address is taken, because the parameter
        // itself ends with the call.
        arrays_.push_back(std::move(parts));
        v.u.rec.v = arrays_.back().empty() ? nullptr : arrays_.back().data();
        return v;
    }
    // The inner value is stored in vals_ because the tag holds a pointer to it, and the address of
    // the parameter would dangle after the return.
    QZcValue tagged(int cls, int32_t num, bool implicit, QZcValue inner) {
        QZcValue v = zero(QZC_VAL_TAG);
        v.u.tag.asn1Class = static_cast<int16_t>(cls);
        v.u.tag.asn1ClassNumber = num;
        v.u.tag.implicitFlag = implicit;
        vals_.push_back(inner);
        v.u.tag.value = &vals_.back();
        return v;
    }
    QZcValue boolean(bool b) {
        QZcValue v = univ(QZC_UNIV_BOOLEAN);
        v.u.univ.u.boolVal = b;
        return v;
    }
    // Builds whole octets only: a string of 2 characters gives 16 bits, which differ turns back
    // into 2 octets.
    QZcValue bits(const std::string& s) {
        QZcValue v = univ(QZC_UNIV_BITSTRING);
        v.u.univ.u.bitString = {8 * len(s), keep(s)};  // a count of bits
        return v;
    }
    QZcValue text(int form, const std::string& s) {
        QZcValue v = univ(form);
        v.u.univ.u.string = {len(s), keep(s)};
        return v;
    }
    QZcValue real(double d) {
        QZcValue v = univ(QZC_UNIV_REAL);
        v.u.univ.u.realVal = d;
        return v;
    }
    QZcValue enumerated(int16_t e) {
        QZcValue v = univ(QZC_UNIV_ENUMERATED);
        v.u.univ.u.enumVal = e;
        return v;
    }
    // Keeps its own copy of t, so the caller's may go away; form should be one of the two time
    // forms, for which differ follows timeVal.
    QZcValue time(int form, QZcGenTime t) {
        QZcValue v = univ(form);
        times_.push_back(t);
        v.u.univ.u.timeVal = &times_.back();
        return v;
    }

private:
    static int32_t len(const std::string& s) { return static_cast<int32_t>(s.size()); }
    // Copies the characters into storage that lives as long as this object and returns a writable
    // pointer to them. Empty input stores nothing and gives null, so users must go by the length.
    uint8_t* keep(const std::string& s) {
        if (s.empty()) return nullptr;
        strs_.emplace_back(s.begin(), s.end());
        return strs_.back().data();
    }
    // Stores the arcs first and then points at the stored vector, so the pointer outlives the
    // call. The count is narrowed to 16 bits, so a list must stay within 65535 arcs.
    QZcObjectId id(std::vector<uint32_t> arcs) {
        arcs_.push_back(std::move(arcs));
        return QZcObjectId{static_cast<uint16_t>(arcs_.back().size()), arcs_.back().data()};
    }
    // Common start of the builders: the struct is initialised before t is set, and the caller then
    // fills the union member that t selects.
    static QZcValue zero(int t) {
        QZcValue v{};
        v.t = t;
        return v;
    }
    static QZcValue univ(int form) {
        QZcValue v = zero(QZC_VAL_UNIV);
        v.u.univ.t = form;
        return v;
    }
    // Sets both levels of t, then lets fill write the matching member in place. The lambda runs
    // before the return, so its captured references are still valid.
    template <class F>
    static QZcValue os(int form, F fill) {
        QZcValue v = zero(QZC_VAL_OS);
        v.u.os.t = form;
        fill(v.u.os);
        return v;
    }

    // These are deques because adding at the end leaves existing elements where they are. In a
    // vector, growth would move them and break pointers already handed out to vals_ and times_
    // elements. Nothing is removed before destruction, so the Values object must outlive the
    // values it built.
    std::deque<Bytes> strs_;
    std::deque<std::vector<uint32_t>> arcs_;
    std::deque<std::vector<QZcValue>> arrays_;
    std::deque<QZcValue> vals_;
    std::deque<QZcGenTime> times_;
};

// "" when a and b hold the same value, else where they first differ.
std::string differ(const QZcValue& a, const QZcValue& b, const std::string& at = "value");

Bytes fromHex(const std::string& hex);
std::string toHex(const uint8_t* p, size_t n);
inline std::string toHex(const Bytes& b) { return toHex(b.data(), b.size()); }

}  // namespace mapitest
