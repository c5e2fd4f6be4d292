// The transfer tools' tests: a store of each engine made by the schema
// installer and named by dbconf.dat, the collector's files written in the
// stand-in dump program's format, the tools run as programs with TZ=UTC, and
// the tables read back with the engines' own clients.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "colfile_writer.h"
#include "conv_store.h"
#include "qztest.h"
#include "require.h"

namespace coltest {

using convtest::Engine;

const std::string kCollectDir = "/usr/QZ/databases/snmpCollect";
const std::string kArchiveDir = kCollectDir + "/archive";

class ColStoreTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        store_.reset(new convtest::SqlStore(GetParam()));
        if (!store_->setUp()) {
            QZTEST_REQUIRE(store_->skip().empty(), "PostgreSQL", store_->skip());
            FAIL() << store_->error();
        }
        mkdir("/usr/QZ/databases", 0755);
        ASSERT_TRUE(mkdir(kCollectDir.c_str(), 0755) == 0 || errno == EEXIST) << strerror(errno);
        logDir_ = qztest::makeTempDir("collog");
    }
    void TearDown() override {
        if (dumpMounted_) umount2("/usr/QZ/bin/snmpColDump", MNT_DETACH);
    }

    bool sqlite() const { return GetParam() == Engine::kSqlite; }
    std::string kind() const { return sqlite() ? "SQLite" : "PostgreSQL"; }

    // Rows through the engine's client, one a line, columns split by '|'.
    std::string sql(const std::string& statements) const {
        qztest::RunResult r = store_->sql(statements);
        EXPECT_EQ(r.exitCode(), 0) << r.err;
        return r.out;
    }

    // Every colData row in a fixed order: names, the stored date-time, the
    // ticks, host, address, instance, string value and the value to nine
    // places (what single precision kept).
    std::string colRows() const {
        std::string when = sqlite() ? "collectTime" : "to_char(collectTime, 'YYYY-MM-DD HH24:MI:SS')";
        std::string value = sqlite() ? "printf('%.9f', floatValue)"
                                     : "round(floatValue::float8::numeric, 9)";
        return sql("SELECT coalesce(varID, '<NULL>'), coalesce(expName, '<NULL>'), " + when +
                   ", startTicks, stopTicks, hostName, ipAddr, instance, coalesce(stringValue, '<NULL>'), " + value +
                   " FROM colData ORDER BY stopTicks, hostName;");
    }
    std::string varRows() const {
        return sql("SELECT varID, coalesce(varName, '<NULL>'), varUnits, varType FROM varInfo ORDER BY varID;");
    }
    std::string expRows() const {
        return sql("SELECT expLabel, expression, expName, expDesc, expUnits FROM expInfo ORDER BY expName;");
    }
    long count(const std::string& table) const { return atol(sql("SELECT count(*) FROM " + table + ";").c_str()); }

    // A data file and its description file (four lines, or fewer).
    void pair(const std::string& path, const std::vector<std::string>& description,
              const std::vector<colfile::Sample>& samples) {
        ASSERT_TRUE(colfile::write(path, samples));
        std::string d;
        for (const std::string& l : description) d += l + "\n";
        qztest::writeFile(path + "!", d);
    }

    // The files of the archive directory, one name a line, sorted.
    std::string archived() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(kArchiveDir.c_str())) {
            while (struct dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string& n : names) out += n + "\n";
        return out;
    }

    std::string tracePath() const { return logDir_ + "/dbtrace"; }
    std::string logPath() const { return logDir_ + "/dblog"; }
    std::string trace() const { return qztest::readFile(tracePath()); }
    std::string log() const { return qztest::readFile(logPath()); }

    // A tool run with the trace of everything in the case's own files and
    // the commit pause cut short.
    qztest::RunResult run(const std::string& tool, std::vector<std::string> args, int timeoutMs = 120000) {
        std::vector<std::string> argv{qztest::binPath(tool), "-m", "127", "-t", tracePath(), "-l", logPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv, "", {"TZ=UTC", "QZCOL_COMMIT_PAUSE_MS=10"}, timeoutMs);
    }

    // Puts a shell script of the test's own in the dump program's place
    // (this test's mount namespace only); $2 is the file to dump.
    void fakeDump(const std::string& body) {
        if (dumpMounted_) umount2("/usr/QZ/bin/snmpColDump", MNT_DETACH);
        std::string p = qztest::makeTempDir("dump") + "/snmpColDump";
        qztest::writeFile(p, "#!/bin/sh\n" + body + "\n", 0755);
        ASSERT_EQ(mount(p.c_str(), "/usr/QZ/bin/snmpColDump", nullptr, MS_BIND, nullptr), 0) << strerror(errno);
        dumpMounted_ = true;
    }
    void realDump() {
        if (dumpMounted_) umount2("/usr/QZ/bin/snmpColDump", MNT_DETACH);
        dumpMounted_ = false;
    }

    std::unique_ptr<convtest::SqlStore> store_;
    std::string logDir_;
    bool dumpMounted_ = false;
};

inline std::string engineCaseName(const ::testing::TestParamInfo<Engine>& info) {
    return convtest::engineName(info.param);
}

}  // namespace coltest
