// Conditions of the selections and deletions: "?" marks with their values
// bound by libqdl, and beside them the text the trace and the log show.
#include <cstring>

#include "internal.h"

using zrdb::format;

namespace zrdb {

// A quote inside the value is doubled, so O'Brien comes out as 'O''Brien'. In the conditions below
// the result goes into the shown text only; the value itself is bound.
std::string quoted(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

Condition::Condition() { seq_init(&values_); }

// The columns in values_ point into the strings of texts_, so a Condition must outlive the call
// that reads its values().
Condition::~Condition() {
    seq_free_buffer(&values_);
    for (std::string* s : texts_) delete s;
}

// Each criterion calls this first: the first one adds nothing, a later one puts AND in both texts,
// which keeps sql_ and shown_ in step.
void Condition::join() {
    if (!sql_.empty()) {
        sql_ += " AND ";
        shown_ += " AND ";
    }
}

void Condition::text(const char* column, const std::string& value) {
    join();
    // The copy gets a heap object of its own because values_ keeps its c_str(), and that address
    // must hold while texts_ grows.
    auto* kept = new std::string(value);
    texts_.push_back(kept);
    QDL_Column c{};
    c.kind = QDL_KIND_TEXT;
    c.value.text = kept->c_str();
    seq_add(&values_, &c, sizeof c);
    sql_ += std::string(column) + " = ?";
    shown_ += std::string(column) + " = " + quoted(value);
}

void Condition::integer(const char* column, long value) {
    join();
    QDL_Column c{};
    c.kind = QDL_KIND_INTEGER;
    c.value.integer = int32_t(value);
    seq_add(&values_, &c, sizeof c);
    sql_ += std::string(column) + " = ?";
    shown_ += format("%s = %ld", column, value);
}

// Both ends belong to the range. The values are added in the order of the two marks, from before
// to.
void Condition::integerRange(const char* column, long from, long to) {
    join();
    for (long v : {from, to}) {
        QDL_Column c{};
        c.kind = QDL_KIND_INTEGER;
        c.value.integer = int32_t(v);
        seq_add(&values_, &c, sizeof c);
    }
    sql_ += format("%s >= ? AND %s <= ?", column, column);
    shown_ += format("%s >= %ld AND %s <= %ld", column, from, column, to);
}

void Condition::window(zrDbHandle* h, const char* column, time_t from, time_t to, const char* joiner) {
    join();
    for (time_t t : {from, to}) {
        struct tm lt {};
        localtime_r(&t, &lt);
        // The bound value has this one dotted form for every vendor; only the shown literals below
        // follow the vendor, through zrFormatDateSQL.
        auto* kept = new std::string(format("%04d.%02d.%02d %02d:%02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1,
                                            lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec));
        texts_.push_back(kept);
        QDL_Column c{};
        c.kind = QDL_KIND_DATETIME;
        c.value.text = kept->c_str();
        seq_add(&values_, &c, sizeof c);
    }
    std::string a, b;
    zrFormatDateSQL(h, &a, from);
    zrFormatDateSQL(h, &b, to);
    // Oracle's literal is a whole expression with its own quotes.
    const char* q = h->vendorName == "Oracle" ? "" : "'";
    sql_ += format("%s >= ? %s %s <= ?", column, joiner, column);
    shown_ += format("%s >= %s%s%s %s %s <= %s%s%s", column, q, a.c_str(), q, joiner, column, q, b.c_str(), q);
}

// Call it last, since a criterion added afterwards would land behind ORDER BY. Without any
// criterion, 1=1 stands in as the predicate the clause follows.
void Condition::orderBy(const char* column) {
    if (sql_.empty()) {
        sql_ = "1=1";
        shown_ = "1=1";
    }
    sql_ += std::string(" ORDER BY ") + column;
    shown_ += std::string(" ORDER BY ") + column;
}

bool retrieve(zrDbHandle* h, Request& req, const Condition& cond, int* count) {
    bool ok = protectedCall(h, __LINE__, [&] {
        QDL_retrieve_rows_bound(h->qdlInstance, h->qdlConnection, req.rows(), cond.sql(), cond.values(), count);
    });
    if (ok) req.markRetrieved();
    return ok;
}

// With only an end given, the start becomes local midnight of 1 January 1970 and is written back
// into the caller's string. With only a start, the end is the present time. With neither, the
// empty start fails in zrParseTime and the result is 1.
int timeWindow(zrDbHandle* h, std::string& from, const std::string& to, time_t* start, time_t* end) {
    if (from.empty() && !to.empty()) from = "01011970000000";
    if (zrParseTime(h, from.c_str(), start)) return 1;
    if (to.empty()) {
        *end = time(nullptr);
        return 0;
    }
    return zrParseTime(h, to.c_str(), end);
}

}  // namespace zrdb

void zrFormatDateSQL(zrDbHandle* h, std::string* buffer, time_t when) {
    struct tm t {};
    localtime_r(&when, &t);
    const char* fmt = "%04d.%02d.%02d %02d:%02d:%02d";
    const std::string& v = h->vendorName;
    if (v == "Oracle")
        fmt = "TO_DATE( '%04d.%02d.%02d %02d:%02d:%02d', 'YYYY.MM.DD HH24:MI:SS' )";
    else if (v == "RQ9")
        fmt = "%04d-%02d-%02d-%02d.%02d.%02d";
    else if (v == "Informix" || v == "SQLite" || v == "PostgreSQL")
        fmt = "%04d-%02d-%02d %02d:%02d:%02d";
    *buffer = format(fmt, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    // The Oracle expression with a four-digit year is exactly 57 characters long, so it passes
    // whole.
    if (buffer->size() > 57) buffer->resize(57);
}
