// What the layer's files share: the traced frames of the operations, the
// protected calls of libqdl and the request sequences they build.
#pragma once

#include <string>
#include <vector>

#include "qdl.h"
#include "zrdbapi.h"

namespace zrdb {

// The source file of a trace line: its name without the directories.
constexpr const char* baseName(const char* path) {
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/') last = p + 1;
    return last;
}

#define ZR_FILE (::zrdb::baseName(__FILE__))
#define ZR_TRACE(h, text, mask) zrTrace((h), __LINE__, ZR_FILE, (text), (mask))
#define ZR_LOG_ERROR(h, number) zrLogError((h), __LINE__, ZR_FILE, (number))

// printf into a string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// "Entering <name>" and the depth raised on construction; the depth lowered
// and "Exiting <name>" when it goes, on every path.
class Traced {
public:
    // line and file: the operation's place, shown by both lines.
    Traced(zrDbHandle* h, int line, const char* file, const char* name);
    ~Traced();
    Traced(const Traced&) = delete;
    Traced& operator=(const Traced&) = delete;
    // The exit line's text in place of "Exiting <name>".
    void exitAs(std::string text) { exit_ = std::move(text); }

private:
    zrDbHandle* h_;
    int line_;
    const char* file_;
    const char* name_;
    std::string exit_;  // empty: "Exiting <name>"
};

void raiseDepth(zrDbHandle* h);
void lowerDepth(zrDbHandle* h);

// Whether a trace entry of the mask would be written: the costly texts of
// the per-row traces are made only then.
inline bool tracing(const zrDbHandle* h, int mask) {
    return h->traceFile && h->state && (h->state->activeTraceMask & mask) == mask;
}

inline bool initialised(const zrDbHandle* h) { return h->state && h->state->initialised; }
inline bool connected(const zrDbHandle* h) { return h->state && h->state->connected; }
inline bool automatic(const zrDbHandle* h) { return h->state && h->state->commitMode == 1; }

// The API-level frame's refusal when zrInitDb has not run: error 15, the
// connected flag cleared. True when the operation may go on (status 0 then).
bool apiReady(zrDbHandle* h);

// A libqdl call inside its protected region: a framework exception is
// reported with QDL_error (a serialization failure in the automatic mode
// also marks the restart) and gives false.
template <class F>
bool protectedCall(zrDbHandle* h, int line, F&& call) {
    try {
        call();
        return true;
    } catch (const wqx::Exception& e) {
        void noteFailure(zrDbHandle*, const QDL_ExceptionRecord&);
        noteFailure(h, e.record());
        QDL_error(h, line, ZR_FILE, &e.record());
        return false;
    }
}

// A table request of libqdl: one row entry of wanted columns (name, kind).
// Frees what it holds (the request, or the retrieved rows) when it goes.
class Request {
public:
    struct Wanted {
        const char* name;
        int32_t kind;
    };
    Request(const char* table, const std::vector<Wanted>& columns);
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    QDL_Sequence* rows() { return &rows_; }
    void markRetrieved() { retrieved_ = true; }

private:
    QDL_Sequence rows_;
    bool retrieved_ = false;
};

// A column of a retrieved row, or null.
const QDL_Column* columnAt(const QDL_Sequence* rows, uint32_t row, uint32_t column, uint32_t* ncolumns);

// A text value of a retrieved column ("" for NULL or none), cut to limit.
std::string textOf(const QDL_Column* c, size_t limit);

// A condition with "?" marks and its bound values, and the same condition
// as the trace and the log show it, values as quoted literals.
class Condition {
public:
    Condition();
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // "column = ?" with the text as value.
    void text(const char* column, const std::string& value);
    // "column = ?" with an integer.
    void integer(const char* column, long value);
    // "column >= ? <and> column <= ?" with two integers.
    void integerRange(const char* column, long from, long to);
    // The modification-time window: date-time values, shown as the vendor's
    // literals ("'%s'" but Oracle's).
    void window(zrDbHandle* h, const char* column, time_t from, time_t to, const char* joiner);

    // " ORDER BY column" after the parts; with no part before it the
    // always-true 1=1 stands in front.
    void orderBy(const char* column);

    bool empty() const { return sql_.empty(); }
    const char* sql() const { return sql_.empty() ? nullptr : sql_.c_str(); }
    const std::string& shown() const { return shown_; }
    const QDL_Sequence* values() const { return sql_.empty() ? nullptr : &values_; }

private:
    void join();
    std::string sql_, shown_;
    QDL_Sequence values_;
    std::vector<std::string*> texts_;  // the texts the values point at
};

// QDL_retrieve_rows of the request with the condition's values, protected:
// false after the report. The request then holds the rows.
bool retrieve(zrDbHandle* h, Request& req, const Condition& cond, int* count);

// value with every single quote doubled, in single quotes.
std::string quoted(const std::string& value);

// The start and end of a time window given as DDMMYYYYhhmm texts: an empty
// start with an end given becomes "01011970000000" (written back), an empty
// end is now. 1 after zrParseTime's log line.
int timeWindow(zrDbHandle* h, std::string& from, const std::string& to, time_t* start, time_t* end);

// The end of an SQL-level data operation in the automatic mode: commit at the
// outermost level and close the level. 1 when the commit failed.
int finishLevel(zrDbHandle* h);
// The failure path after the level was opened: roll back, close the level,
// trace the error text.
void abandonLevel(zrDbHandle* h);

// Frees the row buffer's records (zrCancelSelect's work without its trace).
void dropRows(zrDbHandle* h);
// A selection's start: rowCount 0; rows all fetched but not cancelled are
// released; unread rows refuse with error 10 (1).
int startSelection(zrDbHandle* h);

// Opens a log or trace file for appending: 0640, group qz when it can,
// never through a link; the umask is left alone. Null with errno.
FILE* openAppend(const std::string& path);
// The stream again when the file at path is gone (removed while running):
// the old stream closed and a new file made. False when it cannot be made
// (the stream is then closed and null).
bool reopenIfRemoved(FILE** stream, const std::string& path);

}  // namespace zrdb

namespace zrdb {

// The SQL-level frame's open check: error 16 (true) when not connected.
bool notOpen(zrDbHandle* h);
// The interface call of an SQL-level data operation at its transaction
// level: opened in the automatic mode before `body`, which ends it through
// finishLevel or abandonLevel; run again on a restart (zrRestartable).
int atLevel(zrDbHandle* h, const char* name, const std::function<int()>& body);

}  // namespace zrdb
