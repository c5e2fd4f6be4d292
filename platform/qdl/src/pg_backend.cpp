// PostgreSQL through libpq: every value a text parameter the server types
// from its column, REPEATABLE READ so a transaction reads one snapshot as it
// does on SQLite, and ISO dates.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "backend.h"
#include "interrupt.h"
#include "qdl.h"

namespace qdl {

namespace {

const char kSyntaxError[] = "42601";
const char kUnableToConnect[] = "08001";
constexpr size_t kCachedStatements = 64;
// Rows of a COPY gathered before they are sent: bounds what waits here.
constexpr size_t kCopyChunk = 64 * 1024;

struct Result {
    PGresult* r;
    ~Result() { PQclear(r); }
};

class PostgresBackend : public Backend {
public:
    PostgresBackend(const std::string& instance, const std::string& conninfo) : instance_(instance) {
        const char* keys[] = {"dbname", "fallback_application_name", nullptr};
        const char* vals[] = {conninfo.c_str(), "libqdl", nullptr};
        conn_ = PQconnectdbParams(keys, vals, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
            while (!msg.empty() && msg.back() == '\n') msg.pop_back();
            PQfinish(conn_);
            conn_ = nullptr;
            throw QDL::ExQDLConnectFail(msg, instance_, QDL_sqlstate_code(kUnableToConnect), kUnableToConnect);
        }
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);

        // Dates come back as "YYYY-MM-DD HH:MM:SS" whatever the server's default.
        Result res{PQexec(conn_, "SET DateStyle TO ISO, YMD")};
        if (PQresultStatus(res.r) != PGRES_COMMAND_OK) {
            std::string msg = PQerrorMessage(conn_);
            PQfinish(conn_);
            conn_ = nullptr;
            throw QDL::ExQDLConnectFail(msg, instance_, QDL_sqlstate_code(kUnableToConnect), kUnableToConnect);
        }
        // Last, so that a failed open leaves nothing in reach.
        cancel_ = PQgetCancel(conn_);
        if (cancel_) slot_ = registerPostgres(cancel_);
    }

    ~PostgresBackend() override {
        unregister(slot_);
        if (cancel_) PQfreeCancel(cancel_);
        if (conn_) {
            try {
                drain("QDL_release");
            } catch (const wqx::Exception&) {
            }
            if (inTransaction_) PQclear(PQexec(conn_, "ROLLBACK"));
            PQfinish(conn_);
        }
    }

    std::string placeholder(size_t n) const override { return "$" + std::to_string(n); }

    uint64_t run(const char* op, bool writes, const std::string& sql, const std::vector<Value>& values,
             const RowSink* sink) override {
        (void)writes;  // row locks are taken by the statements themselves
        drain(op);
        if (!inTransaction_) {
            exec(op, "BEGIN ISOLATION LEVEL REPEATABLE READ", {}, nullptr);
            inTransaction_ = true;
        }
        return exec(op, sql, values, sink);
    }

    // Inserts of a transaction into one table go out as one COPY of their
    // rows, so the server parses and plans nothing per row. A refused row
    // fails the COPY, which ends before any other statement and at the end
    // of the transaction: that statement or the commit raises its failure.
    void batch(const char* op, const std::string& sql, const std::string& target,
               const std::vector<Value>& values) override {
        if (target.empty()) {
            run(op, true, sql, values, nullptr);
            return;
        }
        if (copying_ && target != copyTarget_) drain(op);
        if (!inTransaction_) {
            exec(op, "BEGIN ISOLATION LEVEL REPEATABLE READ", {}, nullptr);
            inTransaction_ = true;
        }
        if (!copying_) {
            std::string copy = "COPY " + target + " FROM STDIN";
            Result res{PQexec(conn_, copy.c_str())};
            if (PQresultStatus(res.r) != PGRES_COPY_IN) fail(op, copy, res.r);
            copying_ = true;
            copyTarget_ = target;
            copySql_ = copy;
        }
        appendCopyRow(values);
        if (copyBuffer_.size() >= kCopyChunk) sendCopyData();
    }

    void flush(const char* op) override { drain(op); }

    void commit(const char* op) override { end(op, "COMMIT"); }
    void rollback(const char* op) override { end(op, "ROLLBACK"); }

    long mismatchCode() const override { return QDL_sqlstate_code("22007"); }
    const char* mismatchState() const override { return "22007"; }

private:
    // Ends the COPY of the inserts sent ahead and reads its result; raises
    // its failure.
    void drain(const char* op) {
        if (!copying_) return;
        copying_ = false;
        // After a refusal the server has left the COPY already: what is still
        // unsent has nowhere to go, and the result below tells why.
        sendCopyData();
        copyBuffer_.clear();
        PQputCopyEnd(conn_, nullptr);
        std::string error, state;
        while (PGresult* r = PQgetResult(conn_)) {
            ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_COPY_IN) {
                // The end did not go out: the COPY would never finish.
                PQclear(r);
                if (error.empty()) error = PQerrorMessage(conn_);
                if (error.empty()) error = "the COPY of the rows sent ahead could not be ended";
                break;
            }
            if (st != PGRES_COMMAND_OK && error.empty()) {
                const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                error = PQresultErrorMessage(r);
                state = code ? code : "";
                if (error.empty()) error = "the rows sent ahead were not stored";
            }
            PQclear(r);
            // A connection that broke gives no end of results.
            if (PQstatus(conn_) != CONNECTION_OK) break;
        }
        if (error.empty() && PQstatus(conn_) != CONNECTION_OK) error = PQerrorMessage(conn_);
        if (!error.empty()) {
            while (!error.empty() && error.back() == '\n') error.pop_back();
            throw QDL::ExQDLRDBMSCallFailed(error, op, QDL_sqlstate_code(state.c_str()), copySql_, state.c_str());
        }
    }

    // The gathered rows to the server; a failure shows in the COPY's result.
    void sendCopyData() {
        if (!copyBuffer_.empty()) PQputCopyData(conn_, copyBuffer_.data(), int(copyBuffer_.size()));
        copyBuffer_.clear();
    }

    // One row in COPY's text format: tab-separated, \N for NULL, the
    // backslash, tab and line ends of texts escaped.
    void appendCopyRow(const std::vector<Value>& values) {
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) copyBuffer_ += '\t';
            const Value& v = values[i];
            switch (v.type) {
                case Value::Null: copyBuffer_ += "\\N"; break;
                case Value::Integer: copyBuffer_ += std::to_string(v.integer); break;
                case Value::Real: copyBuffer_ += realText(v.real); break;
                case Value::Text: appendCopyText(v.text); break;
            }
        }
        copyBuffer_ += '\n';
    }

    // The runs between the bytes to escape go in whole.
    void appendCopyText(const std::string& text) {
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            const char* q = p;
            while (q < end && *q != '\\' && *q != '\t' && *q != '\n' && *q != '\r') ++q;
            copyBuffer_.append(p, size_t(q - p));
            if (q == end) break;
            copyBuffer_ += '\\';
            copyBuffer_ += *q == '\\' ? '\\' : *q == '\t' ? 't' : *q == '\n' ? 'n' : 'r';
            p = q + 1;
        }
    }

    static std::string realText(double value) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9g", value);
        return buf;
    }

    void drainQuietly() {
        try {
            drain("QDL_insert_rows");
        } catch (const wqx::Exception&) {
        }
    }

    void parameters(const std::vector<Value>& values, std::vector<std::string>& texts,
                    std::vector<const char*>& params) {
        texts.assign(values.size(), std::string());
        params.assign(values.size(), nullptr);
        for (size_t i = 0; i < values.size(); ++i) {
            const Value& v = values[i];
            switch (v.type) {
                case Value::Null: params[i] = nullptr; continue;
                case Value::Integer: texts[i] = std::to_string(v.integer); break;
                case Value::Real: texts[i] = realText(v.real); break;
                case Value::Text: texts[i] = v.text; break;
            }
            params[i] = texts[i].c_str();
        }
    }

    void end(const char* op, const char* sql) {
        if (!inTransaction_) return;
        if (std::strcmp(sql, "COMMIT") == 0) {
            try {
                drain(op);
            } catch (const wqx::Exception&) {
                // The transaction cannot be committed: it goes, and says so.
                inTransaction_ = false;
                PQclear(PQexec(conn_, "ROLLBACK"));
                throw;
            }
        } else {
            drainQuietly();
        }
        inTransaction_ = false;
        Result res{PQexec(conn_, sql)};
        ExecStatusType st = PQresultStatus(res.r);
        if (st != PGRES_COMMAND_OK) fail(op, sql, res.r);
        // A COMMIT of a transaction that had failed is a rollback: say so.
        const char* tag = PQcmdStatus(res.r);
        if (std::strcmp(sql, "COMMIT") == 0 && tag && std::strcmp(tag, "ROLLBACK") == 0)
            throw QDL::ExQDLRDBMSCallFailed("the transaction had failed and was rolled back", op,
                                            QDL_sqlstate_code("25P02"), sql, "25P02");
    }

    uint64_t exec(const char* op, const std::string& sql, const std::vector<Value>& values, const RowSink* sink) {
        std::vector<std::string> texts;
        std::vector<const char*> params;
        parameters(values, texts, params);
        const std::string& name = prepared(op, sql, int(values.size()));
        Result res{PQexecPrepared(conn_, name.c_str(), int(values.size()), params.data(), nullptr, nullptr, 0)};
        ExecStatusType st = PQresultStatus(res.r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) fail(op, sql, res.r);
        if (!sink || st != PGRES_TUPLES_OK) return std::strtoull(PQcmdTuples(res.r), nullptr, 10);
        int rows = PQntuples(res.r), cols = PQnfields(res.r);
        std::vector<Cell> row(static_cast<size_t>(cols));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                Cell& cell = row[size_t(c)];
                cell = Cell();
                if (PQgetisnull(res.r, r, c)) continue;
                cell.type = Value::Text;
                cell.text = PQgetvalue(res.r, r, c);
                cell.length = size_t(PQgetlength(res.r, r, c));
            }
            (*sink)(row);
        }
        return 0;
    }

    // The same few statements run for every row of a conversion: keep them
    // prepared on the server (its name). A statement that cannot be prepared
    // raises its own error. Conditions make texts vary, so the cache is
    // bounded.
    const std::string& prepared(const char* op, const std::string& sql, int nparams) {
        auto it = cache_.find(sql);
        if (it != cache_.end()) return it->second;
        if (cache_.size() >= kCachedStatements) {
            PQclear(PQexec(conn_, "DEALLOCATE ALL"));
            cache_.clear();
        }
        std::string name = "qdl_" + std::to_string(++statements_);
        Result res{PQprepare(conn_, name.c_str(), sql.c_str(), nparams, nullptr)};
        if (PQresultStatus(res.r) != PGRES_COMMAND_OK) fail(op, sql, res.r);
        return cache_.emplace(sql, name).first->second;
    }

    [[noreturn]] void fail(const char* op, const std::string& sql, const PGresult* res) {
        const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        std::string msg = res ? PQresultErrorMessage(res) : "";
        if (msg.empty()) msg = PQerrorMessage(conn_);
        while (!msg.empty() && msg.back() == '\n') msg.pop_back();
        if (!state) state = "";
        long code = QDL_sqlstate_code(state);
        if (std::strcmp(state, kSyntaxError) == 0) {
            const char* pos = PQresultErrorField(res, PG_DIAG_STATEMENT_POSITION);
            long offset = pos ? std::strtol(pos, nullptr, 10) - 1 : -1;
            throw QDL::ExQDLSQLParseFailed(msg, op, code, sql, offset, state);
        }
        throw QDL::ExQDLRDBMSCallFailed(msg, op, code, sql, state);
    }

    std::string instance_;
    PGconn* conn_ = nullptr;
    PGcancel* cancel_ = nullptr;
    int slot_ = 0;  // in the interrupt registry
    bool inTransaction_ = false;
    std::unordered_map<std::string, std::string> cache_;  // statement -> its prepared name
    unsigned long statements_ = 0;
    bool copying_ = false;    // a COPY of inserts sent ahead is open
    std::string copyTarget_;  // its table and columns
    std::string copySql_;     // its statement
    std::string copyBuffer_;  // its rows not yet sent
};

}  // namespace

std::unique_ptr<Backend> openPostgres(const std::string& instance, const std::string& conninfo) {
    return std::make_unique<PostgresBackend>(instance, conninfo);
}

}  // namespace qdl
