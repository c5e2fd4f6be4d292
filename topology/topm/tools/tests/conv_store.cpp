/*
 * Prepares the surroundings the conversion tests run in: a relational store on SQLite or
 * PostgreSQL, the object database with its daemon, and the converter itself. SqlStore::setUp
 * writes the configuration, has qztoposchema create the tables, and must succeed before sql() or
 * rowCounts() is used. The paths under /usr/QZ and the instance name topotest are fixed, so stores
 * set up in the same tree share their configuration.
 */
#include "conv_store.h"

#include "qzwdb.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace convtest {

// rowCounts pairs output lines with tables by this order.
const std::vector<std::string> kDataTables = {"topoinfo",     "objecttable",  "memberof",  "coupledwith",
                                              "networkclass", "segmentclass", "nodeclass", "interfaceclass"};

std::string engineName(Engine e) { return e == Engine::kSqlite ? "SQLite" : "PostgreSQL"; }
void PrintTo(Engine e, std::ostream* os) { *os << engineName(e); }

// Rewrites both files on each call, so the last store set up is the one configured. Directories
// that already exist are left as they are.
void writeConfiguration(const std::string& instanceLine) {
    mkdir("/usr/QZ/conf", 0755);
    mkdir("/usr/QZ/log", 0755);
    mkdir("/usr/QZ/databases", 0755);
    qztest::writeFile("/usr/QZ/conf/qdl.conf", "topotest " + instanceLine + "\n", 0640);
    qztest::writeFile("/usr/QZ/conf/dbconf.dat", "QDL\n\n\ntopotest\n\n\n0\n", 0644);
}

// On false, skip_ says that a prerequisite is absent and error_ that a step failed, so a caller
// can tell a skip from a failure.
bool SqlStore::setUp() {
    // A tree without the relational store builds the tool over the engine
    // tests' stand-in, which refuses every connection.
    if (access(qztest::binPath("qztoposchema").c_str(), X_OK) != 0) {
        skip_ = "the relational store is not built (no qztoposchema)";
        return false;
    }
    if (engine_ == Engine::kSqlite) {
        file_ = "/usr/QZ/databases/topotest.sqlite";
        writeConfiguration("sqlite:" + file_);
    } else {
        pg_.reset(new qztest::PgServer());
        if (!pg_->available()) {
            skip_ = "PostgreSQL server binaries missing: " + pg_->error();
            return false;
        }
        if (!pg_->ok()) {
            error_ = "PostgreSQL did not start: " + pg_->error();
            return false;
        }
        writeConfiguration("postgresql:" + pg_->conninfo());
    }
    // The tool is given only the instance name, so the configuration has to be written first.
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qztoposchema"), "topotest"});
    if (r.exitCode() != 0) {
        error_ = "qztoposchema: " + r.err + r.out;
        return false;
    }
    return true;
}

qztest::RunResult SqlStore::sql(const std::string& statements) const {
    // pg_ is set only by setUp for the PostgreSQL engine.
    if (engine_ == Engine::kPostgres) return pg_->psql(statements);
    // A reader beside a writer may find the database locked for a moment (a
    // checkpoint, the write-ahead log's restart): wait as the store's own
    // connections do instead of failing at once.
    return qztest::runProgram({"/usr/bin/sqlite3", "-bail", "-cmd", ".timeout 10000", file_}, statements);
}

// Sends all counts as one batch and reads one line per table. A table without a line gets -1,
// which keeps it apart from an empty one with 0.
std::map<std::string, long> SqlStore::rowCounts() const {
    std::string query;
    for (const auto& t : kDataTables) query += "SELECT count(*) FROM " + t + ";\n";
    qztest::RunResult r = sql(query);
    std::map<std::string, long> counts;
    std::istringstream in(r.out);
    for (const auto& t : kDataTables) {
        std::string line;
        counts[t] = std::getline(in, line) ? atol(line.c_str()) : -1;
    }
    return counts;
}

// Returns the statements without running them. Only a row with the given objid is refused, so a
// test can make a write fail partway. PostgreSQL needs a separate function because its triggers
// cannot hold a body.
std::string SqlStore::refuseInsertTrigger(const std::string& table, const std::string& objid) const {
    if (engine_ == Engine::kSqlite)
        return "CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table + " WHEN NEW.objid = '" + objid +
               "' BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;";
    return "CREATE FUNCTION refuse_" + table +
           "() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$ LANGUAGE plpgsql;\n"
           "CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table + " FOR EACH ROW WHEN (NEW.objid = '" +
           objid + "') EXECUTE FUNCTION refuse_" + table + "();";
}

// Returns the daemon's pid, or -1 with the reason in why, which must not be null.
pid_t startTopologyDaemon(std::string* why) {
    if (!qztest::overlayGroup("qz", 4343)) {
        *why = "cannot give the test a group qz";
        return -1;
    }
    // Cleared before any program starts, so none inherits a server or port from the caller's
    // environment.
    unsetenv("TOPM_SERVER");
    unsetenv("TOPM_PORT");
    if (QZwDbMakeDbDir("default") != 0) {
        *why = "cannot make the default object database";
        return -1;
    }
    qztest::RunResult fields =
        qztest::runProgram({qztest::binPath("qzw_fields"), "-c", QZ_SOURCE_DIR "/platform/qzw_fields/base.fields"});
    if (fields.status != 0) {
        *why = "qzw_fields: " + fields.out + fields.err;
        return -1;
    }
    // A started process may not be listening yet, so success also needs its socket to appear.
    pid_t daemon = qztest::startProgram({qztest::binPath("qztopmd")});
    if (daemon <= 0 || !qztest::waitForUnixSocket("/usr/QZ/sockets/TOPM.s", 20000)) {
        *why = "qztopmd did not come up";
        return -1;
    }
    return daemon;
}

// The database is chosen through the environment, so args holds only the converter's own
// arguments.
qztest::RunResult qztopoconv(const std::vector<std::string>& args, const std::string& dbname) {
    std::vector<std::string> argv{qztest::binPath("qztopoconv")};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", {"TOPM_DATABASE=" + dbname}, 120000);
}

}  // namespace convtest
