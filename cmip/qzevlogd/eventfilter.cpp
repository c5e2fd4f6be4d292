/*
 * Evaluates a filter tree against one decoded event and answers yes or no. A non-null filter is
 * walked recursively through its and, or and not nodes; each leaf names an attribute, whose logged
 * value is fetched and, for the ordering tests, compared with the value asked for. Comparison
 * tries times, then numbers, then the encoded bytes. Nothing is kept between calls, and whatever
 * cannot be evaluated counts as false at its own node.
 */
#include "eventfilter.h"

#include <cstring>
#include <string>
#include <vector>

#include "qzcmapi.h"

namespace qzevlog {

namespace {

enum class Order { Less, Equal, Greater, Unordered };

// Grows the buffer fourfold from 1024 bytes while the encoder asks for room; 1048576 is the last
// size tried.
bool encoded(const QZcValue& v, std::string* out) {
    std::vector<unsigned char> b(1024);
    for (;;) {
        int n = QZcEncode(&v, b.data(), static_cast<int>(b.size()));
        if (n == QZC_MAPI_ENCODE_ROOM && b.size() < (1u << 20)) {
            b.resize(b.size() * 4);
            continue;
        }
        if (n < 0) return false;
        out->assign(reinterpret_cast<const char*>(b.data()), static_cast<size_t>(n));
        return true;
    }
}

const QZcGenTime* timeOf(const QZcValue& v) {
    if (v.t == QZC_VAL_UNIV && (v.u.univ.t == QZC_UNIV_GENTIME || v.u.univ.t == QZC_UNIV_UTCTIME))
        return v.u.univ.u.timeVal;
    return nullptr;
}

// Milliseconds since 1970 of a universal time (its offset taken off); a
// local time is read in this station's zone.
long long millis(const QZcGenTime& t) {
    std::tm tm{};
    tm.tm_sec = t.sec;
    tm.tm_min = t.minute;
    tm.tm_hour = t.hour;
    tm.tm_mday = t.mday;
    tm.tm_mon = t.mon;
    // The record holds the full year while the month already counts from 0, so just the year is
    // shifted.
    tm.tm_year = t.year - 1900;
    tm.tm_isdst = -1;
    // A universal time of 12:00 with an offset of 1:30 loses 5400 seconds and becomes 10:30.
    long long s = t.utc ? static_cast<long long>(timegm(&tm)) - (t.ofs_hour * 3600LL + t.ofs_min * 60LL)
                        : static_cast<long long>(mktime(&tm));
    return s * 1000 + t.msec;
}

// Brings every numeric form to one signed 64-bit type, so a logged gauge can be compared with a
// number in the filter.
bool numberOf(const QZcValue& v, long long* n) {
    if (v.t == QZC_VAL_OS) {
        switch (v.u.os.t) {
            case QZC_OS_NUMBER: *n = v.u.os.u.number; return true;
            case QZC_OS_COUNTER: *n = v.u.os.u.counter; return true;
            case QZC_OS_GAUGE: *n = v.u.os.u.gauge; return true;
            case QZC_OS_TICKS: *n = v.u.os.u.ticks; return true;
            default: return false;
        }
    }
    if (v.t == QZC_VAL_UNIV && v.u.univ.t == QZC_UNIV_ENUMERATED) {
        *n = v.u.univ.u.enumVal;
        return true;
    }
    return false;
}

template <class T>
Order order(T a, T b) {
    return a < b ? Order::Less : (a == b ? Order::Equal : Order::Greater);
}

Order compare(const QZcValue* logged, const QZcValue& asked) {
    // The event type and the source class are logged as {form, identifier}:
    // a filter that names the bare identifier (or number) tests that part.
    if (logged->t == QZC_VAL_REC && logged->u.rec.n == 2 && logged->u.rec.v && asked.t != QZC_VAL_REC)
        logged = &static_cast<const QZcValue*>(logged->u.rec.v)[1];
    // Times go before the encodings because one instant can be written with different offsets.
    const QZcGenTime* lt = timeOf(*logged);
    const QZcGenTime* at = timeOf(asked);
    if (lt && at) return order(millis(*lt), millis(*at));
    long long ln = 0, an = 0;
    if (numberOf(*logged, &ln) && numberOf(asked, &an)) return order(ln, an);
    std::string a, b;
    if (!encoded(*logged, &a) || !encoded(asked, &b)) return Order::Unordered;
    // Bytes tell only equal from different, so greater or equal on a string passes just when both
    // are equal.
    return a == b ? Order::Equal : Order::Unordered;
}

bool item(const QZcFilterItem& it, const DecodedEvent& e) {
    if (it.t == QZC_FI_PRESENT) {
        if (!it.u.present) return false;
        int a = attributeOf(*it.u.present);
        return a >= 0 && e.value(a) != nullptr;
    }
    if (it.t != QZC_FI_EQUALITY && it.t != QZC_FI_GREATER_OR_EQUAL && it.t != QZC_FI_LESS_OR_EQUAL) return false;
    if (!it.u.attribute) return false;
    int a = attributeOf(it.u.attribute->attributeId);
    const QZcValue* v = a >= 0 ? e.value(a) : nullptr;
    if (!v) return false;
    Order o = compare(v, it.u.attribute->attributeValue);
    // The order is that of the logged value against the asked one: 7 logged and 5 asked is
    // Greater.
    switch (it.t) {
        case QZC_FI_EQUALITY: return o == Order::Equal;
        case QZC_FI_GREATER_OR_EQUAL: return o == Order::Equal || o == Order::Greater;
        default: return o == Order::Equal || o == Order::Less;
    }
}

bool evaluate(const QZcFilter* f, const DecodedEvent& e, int depth) {
    // The root has depth 0, so a node at depth 32 is still evaluated; the limit bounds the
    // recursion.
    if (!f || depth > kMaxFilterDepth) return false;
    switch (f->t) {
        case QZC_FILTER_ITEM: return item(f->u.item, e);
        case QZC_FILTER_AND:
        case QZC_FILTER_OR: {
            int n = f->u.andor.n;
            if (n < 0 || n > QZC_FILTER_ANDOR_MAX) return false;
            bool all = f->t == QZC_FILTER_AND;
            for (int i = 0; i < n; i++) {
                bool r = evaluate(f->u.andor.v[i], e, depth + 1);
                if (all && !r) return false;
                if (!all && r) return true;
            }
            // Reached when no operand decided: an empty and is true, an empty or false.
            return all;
        }
        case QZC_FILTER_NOT: return f->u.Not && !evaluate(f->u.Not, e, depth + 1);
        default: return false;
    }
}

}  // namespace

bool passes(const QZcFilter* filter, const DecodedEvent& event) {
    return !filter || evaluate(filter, event, 0);
}

}  // namespace qzevlog
