// The layer's tests: a relational store per case (an SQLite file, or a
// PostgreSQL server of the test's own) named "topotest" with the store's
// schema, the log and trace at the station's own names (each case has a
// /usr/QZ of its own), and one handle
// initialised the way the tools do it. Every case runs once per engine with
// the same expectations.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "conv_store.h"
#include "qztest.h"
#include "zrdbapi.h"

namespace layertest {

using convtest::Engine;

class LayerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool sqlite() const { return GetParam() == Engine::kSqlite; }

    // Every setting given, so dbconf.dat is not read.
    zrDbSettings settings(int mask = ZR_TRACE_ALL) const;
    // zrInitDb (and zrSetCommit when commit is 0) and zrOpenDb.
    void open(int mask = ZR_TRACE_ALL, int commit = 1);
    // zrCloseDb when connected; the handle's state freed.
    void release();

    std::string logPath() const { return "/usr/QZ/log/dblog"; }
    std::string tracePath() const { return "/usr/QZ/log/dbtrace"; }
    std::string log() const { return qztest::readFile(logPath()); }
    std::string trace() const { return qztest::readFile(tracePath()); }

    // Rows of the store through the engine's own client, one a line.
    std::string sql(const std::string& statements) const;

    std::unique_ptr<convtest::SqlStore> store_;
    std::string dir_;
    zrDbHandle h_;
};

// A log or trace with what varies from run to run masked: time stamps, the
// exception's time stamp and the trace's source lines.
std::string masked(const std::string& text);

// Lines of text that contain needle.
int countOf(const std::string& text, const std::string& needle);

std::string engineTestName(const ::testing::TestParamInfo<Engine>& info);

// A second connection to the store of its own, beside the handle's: the
// other program of a race.
struct OtherConnection {
    OtherConnection();
    ~OtherConnection();
    void execute(const char* sql);
    void commit();
    QDL_Instance instance = 0;
    QDL_Connection connection = 0;
};

}  // namespace layertest

#define LAYER_INSTANTIATE(Suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                                \
                             ::testing::Values(::layertest::Engine::kSqlite, ::layertest::Engine::kPostgres), \
                             ::layertest::engineTestName)
