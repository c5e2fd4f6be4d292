// The traced frame of the layer's operations and the request sequences of
// libqdl.
#include <cstdarg>
#include <cstring>

#include "internal.h"

namespace zrdb {

std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char small[512];
    va_list again;
    va_copy(again, ap);
    int n = vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string out;
    if (n < 0) {
        va_end(again);
        return out;
    }
    if (size_t(n) < sizeof small) {
        out.assign(small, size_t(n));
    } else {
        out.resize(size_t(n) + 1);
        vsnprintf(&out[0], out.size(), fmt, again);
        out.resize(size_t(n));
    }
    va_end(again);
    return out;
}

void raiseDepth(zrDbHandle* h) {
    if (h->state && h->state->callDepth < ZR_DEPTH_MAX) ++h->state->callDepth;
}

void lowerDepth(zrDbHandle* h) {
    if (h->state && h->state->callDepth > 0) --h->state->callDepth;
}

Traced::Traced(zrDbHandle* h, int line, const char* file, const char* name)
    : h_(h), line_(line), file_(file), name_(name) {
    if (tracing(h_, ZR_TRACE_ENTRY)) zrTrace(h_, line_, file_, std::string("Entering ") + name, ZR_TRACE_ENTRY);
    raiseDepth(h_);
}

Traced::~Traced() {
    lowerDepth(h_);
    if (tracing(h_, ZR_TRACE_ENTRY))
        zrTrace(h_, line_, file_, exit_.empty() ? std::string("Exiting ") + name_ : exit_, ZR_TRACE_ENTRY);
}

bool apiReady(zrDbHandle* h) {
    if (!initialised(h)) {
        zrReportError(h, 15);
        if (h->state) h->state->connected = 0;
        return false;
    }
    h->status = 0;
    return true;
}

Request::Request(const char* table, const std::vector<Wanted>& columns) {
    seq_init(&rows_);
    QDL_Row row{};
    row.table = table;
    seq_init(&row.columns);
    for (const Wanted& w : columns) {
        QDL_Column c{};
        c.name = w.name;
        c.kind = w.kind;
        seq_add(&row.columns, &c, sizeof c);
    }
    row.ncolumns = uint32_t(columns.size());
    seq_add(&rows_, &row, sizeof row);
}

Request::~Request() {
    if (retrieved_) {
        zrFreeResultRows(&rows_);
        return;
    }
    for (uint32_t i = 0; i < seq_len(&rows_); ++i) {
        auto* r = static_cast<QDL_Row*>(seq_get(&rows_, i, sizeof(QDL_Row)));
        seq_free_buffer(&r->columns);
    }
    seq_free_buffer(&rows_);
}

const QDL_Column* columnAt(const QDL_Sequence* rows, uint32_t row, uint32_t column, uint32_t* ncolumns) {
    auto* r = static_cast<const QDL_Row*>(seq_get(rows, row, sizeof(QDL_Row)));
    if (!r) return nullptr;
    if (ncolumns) *ncolumns = seq_len(&r->columns);
    return static_cast<const QDL_Column*>(seq_get(&r->columns, column, sizeof(QDL_Column)));
}

std::string textOf(const QDL_Column* c, size_t limit) {
    if (!c || c->null) return std::string();
    if (c->kind == QDL_KIND_INTEGER) return std::to_string(c->value.integer);
    if (!c->value.text) return std::string();
    size_t n = strnlen(c->value.text, limit);
    return std::string(c->value.text, n);
}

}  // namespace zrdb
