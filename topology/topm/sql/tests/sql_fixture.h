// A relational topology store of the test's own: qdl.conf and dbconf.dat
// naming an SQLite file or a PostgreSQL server of the test, the tables made
// by qztoposchema, a handle opened through the engine, and readers of the
// tables (sqlite3, psql) and of the store's trace and error log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qzpgserver.h"
#include "sql_internal.h"

namespace sqltest {

enum class Engine { SQLite, PostgreSQL };
std::string engineName(const ::testing::TestParamInfo<Engine>& info);

class Store {
public:
    // Sets up the files and the tables; skipped() when PostgreSQL is missing.
    explicit Store(Engine engine, const std::string& traceMask = "1");
    ~Store();

    bool skipped() const { return skipped_; }
    const std::string& error() const { return error_; }
    Engine engine() const { return engine_; }

    // Runs qztoposchema; its exit code.
    int makeTables();
    // Rewrites dbconf.dat (7 lines as given).
    void writeDbconf(const std::vector<std::string>& lines);
    void writeQdlConf(const std::string& content);

    TopoHandle open();
    void close();
    TopoHandle handle() const { return th_; }

    // Rows of a query, each row's columns joined by "|"; the statement runs
    // in its own connection and commits.
    std::vector<std::string> rows(const std::string& sql) const;
    std::string one(const std::string& sql) const;
    // Runs statements; true on success.
    bool exec(const std::string& sql) const;
    // A trigger that makes statements of op ("INSERT", "UPDATE", "DELETE") on
    // table fail when the SQL condition on NEW or OLD holds.
    bool failWhen(const std::string& table, const std::string& op, const std::string& condition) const;
    // Makes the commit of every transaction that writes fail, until
    // commitsSucceed(): on PostgreSQL a deferred check on table; on SQLite a
    // full file system under the database (the store is first reopened on a
    // small one of its own: take the handle again from handle()).
    bool failCommitsOn(const std::string& table);
    void commitsSucceed();

    // The trace's records since mark(), as "tag: message".
    void mark();
    std::vector<std::string> trace() const;
    std::string dblog() const;

    std::string sqlitePath() const { return sqlitePath_; }

private:
    Engine engine_;
    bool skipped_ = false;
    std::string error_;
    std::unique_ptr<qztest::PgServer> pg_;
    TopoHandle th_ = nullptr;
    size_t traceMark_ = 0;
    size_t logMark_ = 0;
    std::string sqlitePath_ = "/usr/QZ/databases/topo.db";
    std::string smallFs_;   // mounted by failCommitsOn (SQLite)
    std::string failTable_;  // the deferred check's table (PostgreSQL)
};

// Parses the store's file of records into "tag: message" lines.
std::vector<std::string> parseRecords(const std::string& text);

// Compares with golden/<name>.trace, or rewrites it when
// TOPM_SQL_UPDATE_GOLDEN=1.
void expectGolden(const std::string& name, const std::vector<std::string>& lines);

// Records with ids and texts, marked new.
Network makeNetwork(TopoObjectId id, const char* name);
Segment makeSegment(TopoObjectId id, TopoObjectId netId, const char* name);
NodeInfo makeNode(TopoObjectId id, const char* name, int interfaces, TopoObjectId firstIfId, TopoObjectId segId,
                  TopoObjectId netId);

int countOf(const std::vector<std::string>& lines, const std::string& text);

}  // namespace sqltest
