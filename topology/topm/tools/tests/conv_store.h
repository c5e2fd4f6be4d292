// The relational store a conversion test works on: an SQLite file or a
// PostgreSQL server of the test's own, named as the instance "topotest" in
// /usr/QZ/conf/qdl.conf, with dbconf.dat naming it and the tables made by
// the schema installer. Rows are read back with the engines' own command-line
// clients (sqlite3, psql), never through the store under test.
#pragma once

#include "qzpgserver.h"
#include "qztest.h"

#include <sys/types.h>

#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace convtest {

enum class Engine { kSqlite, kPostgres };

std::string engineName(Engine e);
void PrintTo(Engine e, std::ostream* os);

// The store's data tables (classtable, seeded by the schema, not among them).
extern const std::vector<std::string> kDataTables;

class SqlStore {
public:
    explicit SqlStore(Engine engine) : engine_(engine) {}

    // Starts the server (PostgreSQL), writes the configuration and makes the
    // tables. False with skip() set when PostgreSQL's binaries are missing,
    // with error() set when something failed.
    bool setUp();
    const std::string& skip() const { return skip_; }
    const std::string& error() const { return error_; }

    // Runs SQL through the engine's client; its output, one row a line,
    // columns separated by '|'.
    qztest::RunResult sql(const std::string& statements) const;
    // Rows per data table.
    std::map<std::string, long> rowCounts() const;

    Engine engine() const { return engine_; }
    // The SQLite file (empty for PostgreSQL).
    const std::string& file() const { return file_; }
    qztest::PgServer* server() const { return pg_.get(); }

    // A trigger that makes the insert of one row of the table fail.
    std::string refuseInsertTrigger(const std::string& table, const std::string& objid) const;

private:
    Engine engine_;
    std::string file_;
    std::unique_ptr<qztest::PgServer> pg_;
    std::string skip_, error_;
};

// The configuration files that name an instance (qdl.conf, dbconf.dat).
void writeConfiguration(const std::string& instanceLine);

// qztopmd started on the default object database (fields loaded), its
// socket up: the daemon the tools refuse to run beside. Its pid, or -1 with
// what failed in *why.
pid_t startTopologyDaemon(std::string* why);

// qztopoconv with the arguments, TOPM_DATABASE set to the private store's
// name.
qztest::RunResult qztopoconv(const std::vector<std::string>& args, const std::string& dbname);

}  // namespace convtest
