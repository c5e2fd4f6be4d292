// The trap-log table trapdlog: insert, selection and fetch, deletion,
// clearing and dropping.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "internal.h"

using zrdb::format;

namespace {

// The API-level frame of the trap-log operations.
#define API_FRAME(name)                     \
    zrdb::Traced traced(h, __LINE__, ZR_FILE, name);           \
    if (!zrdb::apiReady(h)) return -1

int checkFilter(zrDbHandle* h, const zrTrapFilter* f) {
    return zrCheckStrLen(h, f->fromTime, ZR_TRAPTIME_MAX) || zrCheckStrLen(h, f->toTime, ZR_TRAPTIME_MAX) ||
           zrCheckStrLen(h, f->hostName, ZR_TRAPHOST_MAX) || zrCheckStrLen(h, f->trapSource, ZR_TRAPSOURCE_MAX);
}

// The criteria as a condition; 1 after a refusal (its reason logged).
int buildCondition(zrDbHandle* h, zrTrapFilter* f, zrdb::Condition& c) {
    if (!f->fromTime.empty() || !f->toTime.empty()) {
        time_t start = 0, end = 0;
        if (zrdb::timeWindow(h, f->fromTime, f->toTime, &start, &end)) return 1;
        c.integerRange("epochtime", long(start), long(end));
    }
    if (f->trapCategory != -1) {
        if (zrCheckTrapCategory(h, f->trapCategory)) return 1;
        c.integer("trap_category", f->trapCategory);
    }
    if (!f->hostName.empty()) c.text("ip_hostname", f->hostName);
    if (!f->trapSource.empty()) {
        if (zrCheckTrapSource(h, f->trapSource)) return 1;
        c.text("trap_source", f->trapSource);
    }
    return 0;
}

// The text without its trailing newline: the text itself when it has none,
// else a copy cut into `cut`.
const std::string& withoutTrailingNewline(const std::string& s, std::string& cut) {
    if (s.empty() || s.back() != '\n') return s;
    cut.assign(s, 0, s.size() - 1);
    return cut;
}

// "YYYY.MM.DD hh:mm:ss" of t into out (80 bytes): the per-row date of a
// load is made without the cost of a formatted print.
void writeDate(const struct tm& t, char* out) {
    auto put = [](char* p, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10) p[i] = char('0' + value % 10);
    };
    int year = t.tm_year + 1900;
    if (year < 0 || year > 9999) {
        std::snprintf(out, 80, "%04d.%02d.%02d %02d:%02d:%02d", year, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                      t.tm_min, t.tm_sec);
        return;
    }
    put(out, year, 4);
    out[4] = '.';
    put(out + 5, t.tm_mon + 1, 2);
    out[7] = '.';
    put(out + 8, t.tm_mday, 2);
    out[10] = ' ';
    put(out + 11, t.tm_hour, 2);
    out[13] = ':';
    put(out + 14, t.tm_min, 2);
    out[16] = ':';
    put(out + 17, t.tm_sec, 2);
    out[19] = '\0';
}

}  // namespace

// ---------------------------------------------------------------- API level

int zrInsertTrapDb(zrDbHandle* h, const zrTrapRow* row) {
    API_FRAME("zrInsertTrapDb");
    if (zrCheckStrLen(h, row->hostName, ZR_TRAPHOST_MAX) || zrCheckStrLen(h, row->trapSource, ZR_TRAPSOURCE_MAX) ||
        zrCheckStrLen(h, row->description, ZR_TRAPDESCR_MAX))
        return -1;
    return zrInsertTrapDbSQL(h, row) ? -1 : 0;
}

int zrPrepareSelectTrapDb(zrDbHandle* h, zrTrapFilter* filter) {
    API_FRAME("zrPrepareSelectTrapDb");
    if (checkFilter(h, filter)) return -1;
    if (zrPrepareSelectTrapDbSQL(h, filter)) return -1;
    h->state->selectionKind = ZR_SEL_TRAP;
    return 0;
}

int zrFetchTrapDb(zrDbHandle* h, zrTrapFetchRow* row, void* unused) {
    API_FRAME("zrFetchTrapDb");
    if (h->state->selectionKind != ZR_SEL_TRAP) {
        zrReportError(h, 25);
        h->state->connected = 0;
        return -1;
    }
    return zrFetchTrapDbSQL(h, row, unused) ? -1 : 0;
}

int zrCreateTrapDb(zrDbHandle* h) {
    API_FRAME("zrCreateTrapDb");
    return zrCreateTrapDbSQL(h) ? -1 : 0;
}

int zrClearTrapDb(zrDbHandle* h) {
    API_FRAME("zrClearTrapDb");
    return zrClearTrapDbSQL(h) ? -1 : 0;
}

int zrDropTrapDb(zrDbHandle* h) {
    API_FRAME("zrDropTrapDb");
    return zrDropTrapDbSQL(h) ? -1 : 0;
}

int zrDeleteTrapDb(zrDbHandle* h, zrTrapFilter* filter) {
    API_FRAME("zrDeleteTrapDb");
    if (checkFilter(h, filter)) return -1;
    return zrDeleteTrapDbSQL(h, filter) ? -1 : 0;
}

// ---------------------------------------------------------------- SQL level

int zrInsertTrapDbSQL(zrDbHandle* h, const zrTrapRow* row) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrInsertTrapDbSQL");
    if (zrdb::notOpen(h)) return 1;
    // A log line ends with its last field: its newline goes.
    std::string cutSource, cutHost;
    const std::string& source =
        row->description.empty() ? withoutTrailingNewline(row->trapSource, cutSource) : row->trapSource;
    const std::string& host = source.empty() ? withoutTrailingNewline(row->hostName, cutHost) : row->hostName;
    time_t when = row->epochtime;
    struct tm t {};
    localtime_r(&when, &t);
    char createdText[80];
    writeDate(t, createdText);
    const std::string created = createdText;
    return zrdb::atLevel(h, "zrInsertTrapDbSQL", [&] {
        // A load inserts row after row: the row and its at most six columns
        // stay on the stack, as sequences over arrays the insert only reads.
        QDL_Column cols[6] = {};
        size_t ncols = 0;
        auto add = [&](const char* name, int32_t kind, int32_t integer, const char* text) {
            QDL_Column& c = cols[ncols++];
            c.name = name;
            c.kind = kind;
            if (kind == QDL_KIND_INTEGER)
                c.value.integer = integer;
            else
                c.value.text = text;
        };
        add("epochtime", QDL_KIND_INTEGER, row->epochtime, nullptr);
        add("trap_category", QDL_KIND_INTEGER, row->trapCategory, nullptr);
        add("trap_create_time", QDL_KIND_DATETIME, 0, created.c_str());
        add("ip_hostname", QDL_KIND_TEXT, 0, host.c_str());
        if (!source.empty()) add("trap_source", QDL_KIND_TEXT, 0, source.c_str());
        if (!row->description.empty()) add("description", QDL_KIND_TEXT, 0, row->description.c_str());
        QDL_Row r{};
        r.table = "trapdlog";
        r.columns = QDL_Sequence{reinterpret_cast<unsigned char*>(cols), ncols, sizeof cols, sizeof(QDL_Column)};
        r.ncolumns = uint32_t(ncols);
        QDL_Sequence rows{reinterpret_cast<unsigned char*>(&r), 1, sizeof r, sizeof r};
        bool ok = zrdb::protectedCall(h, __LINE__, [&] { QDL_insert_rows(h->qdlInstance, h->qdlConnection, &rows, 1); });
        if (!ok) {
            zrdb::abandonLevel(h);
            return 1;
        }
        if (zrdb::tracing(h, ZR_TRACE_INSERT))
            ZR_TRACE(h,
                     format("QDL_insert_rows( trapdlog epochtime=(%d), trap_category=(%d), trap_create_time=(%s), "
                            "ip_hostname=(%s), trap_source=(%s), description=(%s) )",
                            row->epochtime, row->trapCategory, created.c_str(), host.c_str(), source.c_str(),
                            row->description.c_str()),
                     ZR_TRACE_INSERT);
        return zrdb::finishLevel(h);
    });
}

int zrPrepareSelectTrapDbSQL(zrDbHandle* h, zrTrapFilter* filter) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrPrepareSelectTrapDbSQL");
    if (zrdb::notOpen(h)) return 1;
    zrdb::Condition cond;
    if (buildCondition(h, filter, cond)) return 1;
    if (zrdb::startSelection(h)) return 1;
    return zrdb::atLevel(h, "zrPrepareSelectTrapDbSQL", [&] {
        zrdb::Request req("trapdlog", {{"epochtime", QDL_KIND_INTEGER},
                                       {"trap_category", QDL_KIND_INTEGER},
                                       {"trap_create_time", QDL_KIND_DATETIME},
                                       {"ip_hostname", QDL_KIND_TEXT},
                                       {"trap_source", QDL_KIND_TEXT},
                                       {"description", QDL_KIND_TEXT}});
        int count = 0;
        if (!zrdb::retrieve(h, req, cond, &count)) {
            zrdb::abandonLevel(h);
            return 1;
        }
        ZR_TRACE(h, format("QDL_retrieve_rows( %s )", cond.shown().c_str()), ZR_TRACE_SELECT);
        bool appended = true;
        for (uint32_t r = 0; count > 0 && r < seq_len(req.rows()) && appended; ++r) {
            auto* row = new (std::nothrow) zrTrapFetchRow();
            if (!row) {
                ZR_LOG_ERROR(h, 9);
                ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
                zrCancelSelect(h);
                zrdb::finishLevel(h);
                return 1;
            }
            uint32_t n = 0;
            zrdb::columnAt(req.rows(), r, 0, &n);
            for (uint32_t k = 0; k < n; ++k) {
                const QDL_Column* c = zrdb::columnAt(req.rows(), r, k, nullptr);
                if (zrdb::tracing(h, ZR_TRACE_SELECT))
                    ZR_TRACE(h, format("retrieving row %u, column %u", r + 1, k + 1), ZR_TRACE_SELECT);
                if (!c || !c->name) continue;
                if (!std::strcmp(c->name, "epochtime")) {
                    row->epochtime = c->null ? 0 : c->value.integer;
                } else if (!std::strcmp(c->name, "trap_category")) {
                    row->trapCategory = c->null ? 0 : c->value.integer;
                } else if (!std::strcmp(c->name, "trap_create_time")) {
                    time_t when = row->epochtime;
                    struct tm t {};
                    localtime_r(&when, &t);
                    char buf[64];
                    strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &t);
                    row->createTime = buf;
                } else if (!std::strcmp(c->name, "ip_hostname")) {
                    row->hostName = zrdb::textOf(c, ZR_TRAPHOST_MAX);
                } else if (!std::strcmp(c->name, "trap_source")) {
                    row->trapSource = zrdb::textOf(c, ZR_TRAPSOURCE_MAX);
                } else if (!std::strcmp(c->name, "description")) {
                    row->description = zrdb::textOf(c, ZR_TRAPDESCR_MAX);
                }
            }
            if (updateLinkList(h, row)) {
                zrCancelSelect(h);
                appended = false;
            }
        }
        if (zrdb::finishLevel(h)) {
            zrCancelSelect(h);
            return 1;
        }
        return appended ? 0 : 1;
    });
}

int zrFetchTrapDbSQL(zrDbHandle* h, zrTrapFetchRow* row, void*) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrFetchTrapDbSQL");
    if (zrdb::notOpen(h)) return 1;
    zrDbState* st = h->state;
    if (st->cursor >= st->rows.size()) return 1;
    *row = *static_cast<zrTrapFetchRow*>(st->rows[st->cursor++]);
    return 0;
}

int zrCreateTrapDbSQL(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrCreateTrapDbSQL");
    if (zrdb::notOpen(h)) return 1;
    ZR_LOG_ERROR(h, 78);
    return 0;
}

int zrClearTrapDbSQL(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrClearTrapDbSQL");
    if (zrdb::notOpen(h)) return 1;
    return zrdb::atLevel(h, "zrClearTrapDbSQL", [&] {
        if (!zrdb::protectedCall(h, __LINE__, [&] { QDL_delete_rows(h->qdlInstance, h->qdlConnection, "trapdlog", nullptr); })) {
            zrdb::abandonLevel(h);
            return 1;
        }
        ZR_TRACE(h, "QDL_delete_rows( TRAPDLOG )", ZR_TRACE_MISC);
        return zrdb::finishLevel(h);
    });
}

int zrDropTrapDbSQL(zrDbHandle* h) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrDropTrapDbSQL");
    if (zrdb::notOpen(h)) return 1;
    return zrdb::atLevel(h, "zrDropTrapDbSQL", [&] {
        if (!zrdb::protectedCall(h, __LINE__, [&] { QDL_execute_sql(h->qdlInstance, h->qdlConnection, "drop table trapdlog"); })) {
            zrdb::abandonLevel(h);
            return 1;
        }
        ZR_TRACE(h, "QDL( DROP TABLE TRAPDLOG )", ZR_TRACE_MISC);
        return zrdb::finishLevel(h);
    });
}

int zrDeleteTrapDbSQL(zrDbHandle* h, zrTrapFilter* filter) {
    zrdb::Traced traced(h, __LINE__, ZR_FILE, "zrDeleteTrapDbSQL");
    if (zrdb::notOpen(h)) return 1;
    zrdb::Condition cond;
    if (buildCondition(h, filter, cond)) return 1;
    h->rowCount = 0;
    if (h->state->cursor < h->state->rows.size()) {
        ZR_LOG_ERROR(h, 10);
        ZR_TRACE(h, h->state->traceText, ZR_TRACE_ERROR);
        return 1;
    }
    return zrdb::atLevel(h, "zrDeleteTrapDbSQL", [&] {
        uint32_t deleted = 0;
        if (!zrdb::protectedCall(h, __LINE__, [&] {
                QDL_delete_rows_bound(h->qdlInstance, h->qdlConnection, "trapdlog", cond.sql(), cond.values(),
                                      &deleted);
            })) {
            zrdb::abandonLevel(h);
            return 1;
        }
        h->rowCount = int32_t(deleted);
        ZR_TRACE(h, format("QDL_delete_rows( TRAPDLOG where %s )", cond.shown().c_str()), ZR_TRACE_DELETE);
        return zrdb::finishLevel(h);
    });
}
