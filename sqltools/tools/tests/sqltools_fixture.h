// The SQL tools' tests: a relational store of each engine (an SQLite file or
// a PostgreSQL server of the test's own) made by the schema installer and
// named by dbconf.dat, the tools run as programs with TZ=UTC, and the tables
// read back with the engines' own clients (sqlite3, psql), never through the
// layer under test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "conv_store.h"
#include "qztest.h"
#include "require.h"

namespace sqltest {

using convtest::Engine;

inline qztest::RunResult runTool(const std::string& tool, const std::vector<std::string>& args,
                                 int timeoutMs = 120000) {
    std::vector<std::string> argv{qztest::binPath(tool)};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv, "", {"TZ=UTC"}, timeoutMs);
}

// A trap-log line as trapd writes it (the host at column 39), without its
// newline.
inline std::string trapLogLine(long epoch, int category, const std::string& host, const std::string& source,
                               const std::string& description) {
    char head[64];
    snprintf(head, sizeof head, "%10ld %2d %-24.24s ", epoch, category, "Thu Jan 01 00:00:00 2026");
    return head + host + " " + source + " " + description;
}

// Time stamps of dblog and dbtrace as "TIME".
inline std::string maskTimes(const std::string& text) {
    static const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(text, stamp, "TIME");
}

class StoreTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        store_.reset(new convtest::SqlStore(GetParam()));
        if (!store_->setUp()) {
            QZTEST_REQUIRE(store_->skip().empty(), "PostgreSQL", store_->skip());
            FAIL() << store_->error();
        }
    }

    qztest::RunResult sql(const std::string& statements) const { return store_->sql(statements); }

    // Every row of trapdlog, one "epoch|category|host|source|description" a
    // line, in a fixed order.
    std::string trapRows() const {
        return sql("SELECT epochtime, trap_category, ip_hostname, trap_source, description FROM trapdlog "
                   "ORDER BY epochtime, ip_hostname, description;")
            .out;
    }
    long trapCount() const { return atol(sql("SELECT count(*) FROM trapdlog;").out.c_str()); }

    std::unique_ptr<convtest::SqlStore> store_;
};

inline std::string engineCaseName(const ::testing::TestParamInfo<Engine>& info) {
    return convtest::engineName(info.param);
}

}  // namespace sqltest
