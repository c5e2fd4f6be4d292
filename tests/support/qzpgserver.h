// A PostgreSQL server of the test's own: initdb and pg_ctl in a fresh
// directory under the test's /tmp, run as an unprivileged user (the server
// refuses root), its UNIX socket in that directory and, when asked, TCP on
// one address. It is stopped and its files removed when the object goes.
//
//     qztest::PgServer pg;
//     QZTEST_REQUIRE(pg.available(), "PostgreSQL", pg.error());   // require.h
//     ASSERT_TRUE(pg.ok()) << pg.error();
//     std::string conninfo = pg.conninfo();   // for qdl.conf, libpq, psql
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace qztest {

class PgServer {
public:
    struct Options {
        std::string database = "qz";   // created after the start
        std::string superuser = "qz";  // the role clients connect as (trust)
        std::string tcpAddress;        // empty: no TCP; else listen there ("*" for all)
        uint16_t port = 5432;          // the socket's number, and the TCP port
        std::string binDir;            // empty: the newest of /usr/lib/postgresql/*/bin
    };

    PgServer() : PgServer(Options()) {}
    explicit PgServer(const Options& options);
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // False when the server binaries are missing (error() names what is
    // missing): the test's need is missing then (require.h). When they are there but the server did not
    // start, available() is true and ok() false.
    bool available() const { return available_; }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    const std::string& directory() const { return dir_; }     // socket directory
    const std::string& dataDirectory() const { return data_; }
    uint16_t port() const { return options_.port; }
    const std::string& database() const { return options_.database; }
    const std::string& user() const { return options_.superuser; }

    // libpq conninfo over the UNIX socket, for `database` (default: the one
    // made at the start).
    std::string conninfo(const std::string& database = "") const;
    // The same over TCP to `address` (the server must listen there).
    std::string tcpConninfo(const std::string& address, const std::string& database = "") const;

    // psql -X -A -t -q -v ON_ERROR_STOP=1 with the SQL on its standard input.
    RunResult psql(const std::string& sql, const std::string& database = "") const;
    // CREATE DATABASE; true when made.
    bool createDatabase(const std::string& name);
    // The path of a server program ("psql", "pg_ctl", ...).
    std::string program(const std::string& name) const;

    // Stops the server now (the destructor does it otherwise); true when it
    // stopped.
    bool stop();

private:
    bool start();
    RunResult runAsServerUser(const std::vector<std::string>& argv, int timeoutMs);

    Options options_;
    bool available_ = false;
    bool ok_ = false;
    bool running_ = false;
    std::string error_;
    std::string bin_, top_, dir_, data_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::string userName_;
};

}  // namespace qztest
