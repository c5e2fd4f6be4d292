// The topology log: lines and levels, the trace file, and events sent to a
// running trapd.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "qztest.h"
#include "qzwevent.h"
#include "topo_handle.h"
#include "topo_log.h"

namespace {

constexpr unsigned kQzGid = 4242;

std::vector<std::string> lines(const std::string& all) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < all.size()) {
        size_t nl = all.find('\n', start);
        if (nl == std::string::npos) nl = all.size();
        out.push_back(all.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

std::string streamText(FILE* f) {
    fflush(f);
    std::string s;
    rewind(f);
    int c;
    while ((c = fgetc(f)) != EOF) s += static_cast<char>(c);
    return s;
}

class TopoLog : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir("/usr/QZ/log", 0755);
        unlink(QZ_TOPM_TRACE_FILE);
    }
};

TEST_F(TopoLog, SilentUntilSwitchedOn) {
    for (int level = 0; level <= 5; ++level) dblogPrint(nullptr, level, "nothing %d", level);
    struct stat st;
    EXPECT_NE(0, stat(QZ_TOPM_TRACE_FILE, &st)) << "the trace file was opened";
    EXPECT_EQ(nullptr, dblogStream());
}

TEST_F(TopoLog, TraceFileLinesAndLevels) {
    ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
    mode_t old = umask(0);
    dblogUseStream(nullptr);
    dblogPrint(nullptr, DBLOG_ERROR, "store %s failed: %d", "nodeinfo", 5);
    FILE* first = dblogStream();
    ASSERT_NE(nullptr, first);
    dblogPrint(nullptr, DBLOG_NONE, "level zero");
    dblogPrint(nullptr, 5, "level five");
    dblogPrint(nullptr, -1, "negative");
    dblogPrint(nullptr, DBLOG_FATAL, "fatal");
    dblogPrint(nullptr, DBLOG_WARNING, "%s", "100% sure %d");
    dblogPrint(nullptr, DBLOG_DEBUG, "ends in a newline\n");
    EXPECT_EQ(first, dblogStream()) << "the second line reopened the file";
    umask(old);

    struct stat st;
    ASSERT_EQ(0, lstat(QZ_TOPM_TRACE_FILE, &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(kQzGid, st.st_gid);

    auto got = lines(qztest::readFile(QZ_TOPM_TRACE_FILE));
    std::vector<std::string> want = {"ERROR: store nodeinfo failed: 5", "FATAL ERROR: fatal",
                                     "WARNING: 100% sure %d", "DEBUG: ends in a newline", ""};
    ASSERT_EQ(want.size(), got.size()) << qztest::readFile(QZ_TOPM_TRACE_FILE);
    std::regex stamp("^[0-9]{2}:[0-9]{2}:[0-9]{2} : (.*)$");
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i].empty()) {
            EXPECT_EQ("", got[i]);
            continue;
        }
        std::smatch m;
        ASSERT_TRUE(std::regex_match(got[i], m, stamp)) << got[i];
        EXPECT_EQ(want[i], m[1].str());
    }
}

TEST_F(TopoLog, ExistingTraceFileIsExtended) {
    qztest::writeFile(QZ_TOPM_TRACE_FILE, "older line\n", 0640);
    dblogUseStream(nullptr);
    dblogPrint(nullptr, DBLOG_WARNING, "new");
    auto got = lines(qztest::readFile(QZ_TOPM_TRACE_FILE));
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ("older line", got[0]);
    EXPECT_NE(std::string::npos, got[1].find(" : WARNING: new"));
}

TEST_F(TopoLog, LinkedTraceFileIsRefusedAndLoggingStops) {
    qztest::writeFile("/tmp/elsewhere", "", 0644);
    ASSERT_EQ(0, symlink("/tmp/elsewhere", QZ_TOPM_TRACE_FILE));
    dblogUseStream(nullptr);
    testing::internal::CaptureStderr();
    dblogPrint(nullptr, DBLOG_ERROR, "must not land");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("Unable to open trace file /usr/QZ/log/qztopmd.trace\n", err);
    EXPECT_EQ(0, dblog_log_flag);
    EXPECT_EQ("", qztest::readFile("/tmp/elsewhere"));
    // Later lines stay silent until the log is switched on again.
    testing::internal::CaptureStderr();
    dblogPrint(nullptr, DBLOG_ERROR, "still silent");
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST_F(TopoLog, GivenStreamAndSwitchingOff) {
    FILE* f = tmpfile();
    ASSERT_NE(nullptr, f);
    dblogUseStream(f);
    EXPECT_EQ(1, dblog_log_flag);
    dblogPrint(nullptr, DBLOG_DEBUG, "to the stream");
    dblogStop();
    EXPECT_EQ(0, dblog_log_flag);
    dblogPrint(nullptr, DBLOG_ERROR, "after off");
    // Switching off does not close the stream.
    EXPECT_GE(fputs("", f), 0);
    auto got = lines(streamText(f));
    ASSERT_EQ(1u, got.size());
    EXPECT_NE(std::string::npos, got[0].find(" : DEBUG: to the stream"));
    struct stat st;
    EXPECT_NE(0, stat(QZ_TOPM_TRACE_FILE, &st));
    fclose(f);
}

TEST_F(TopoLog, LongMessagesAreCut) {
    FILE* f = tmpfile();
    dblogUseStream(f);
    std::string big(20000, 'x');
    dblogPrint(nullptr, DBLOG_ERROR, "%s", big.c_str());
    auto got = lines(streamText(f));
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(11u + 8191u, got[0].size());  // "HH:MM:SS : " and the composed text
    fclose(f);
}

TEST(TopoLogDeathTest, OutOfMemoryExitsWithStatusOne) {
    EXPECT_EXIT(topmOutOfMemory(nullptr), testing::ExitedWithCode(1), "");
    FILE* f = tmpfile();
    int st = qztest::inChild([&] {
        dblogUseStream(f);
        topmOutOfMemory(nullptr);
        return 0;
    });
    EXPECT_EQ(1, st);
    auto got = lines(streamText(f));
    ASSERT_GE(got.size(), 1u);
    EXPECT_NE(std::string::npos, got[0].find(" : FATAL ERROR: Out of memory -- exiting."));
}

// ---- events through a running trapd -----------------------------------------

class TopoLogTrap : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir("/usr/QZ/conf/C", 0755);
        std::string conf = qztest::readFile(TRAPD_CONF);
        ASSERT_FALSE(conf.empty());
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", conf);
        uint16_t port = qztest::freeLoopbackPort();
        pid_ = qztest::startProgram(
            {qztest::binPath("trapd"), "-p", std::to_string(port), "-b", "127.0.0.1", "-t", "0"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
        ASSERT_GT(open_event(&rx_, 27, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
        ASSERT_GT(open_event(&tx_, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
        out_ = tmpfile();
        dblogUseStream(out_);
        handle_.dbname = const_cast<char*>("campus");
        handle_.ei = &tx_;
    }
    void TearDown() override {
        close_event(&rx_);
        close_event(&tx_);
        if (out_) fclose(out_);
        if (pid_ > 0) qztest::stopProgram(pid_);
        db_th = nullptr;
    }

    struct Event {
        int specific = 0;
        std::vector<std::string> texts;
    };

    Event next() {
        snmp_trap_infoEMS trap{};
        trap.clen = QZE_MAX_COMMUNITY;
        trap.elen = QZE_MAX_OID;
        trap.maxvars = QZE_MAX_VARS;
        std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
        Event e;
        if (recv_event(&rx_, &trap, vars.data()) <= 0) return e;
        e.specific = trap.specific;
        for (int i = 1; i < trap.vars; ++i)
            e.texts.emplace_back(reinterpret_cast<char*>(vars[i].val.string), size_t(vars[i].val_len));
        return e;
    }

    pid_t pid_ = -1;
    event_infoEMS rx_{}, tx_{};
    FILE* out_ = nullptr;
    topoHandle_struct handle_{};
};

TEST_F(TopoLogTrap, WarningAndDebugLinesBecomeEvents) {
    dblog_trap_flag = 1;
    dblogPrint(&handle_, DBLOG_WARNING, "segment %d has no network", 12);
    Event e = next();
    EXPECT_EQ(0x03020000, e.specific);
    ASSERT_EQ(4u, e.texts.size());
    EXPECT_EQ("", e.texts[0]);
    EXPECT_EQ("WARNING: segment 12 has no network", e.texts[1]);
    EXPECT_EQ("", e.texts[2]);
    EXPECT_EQ("campus", e.texts[3]);

    dblogPrint(&handle_, DBLOG_DEBUG, "debug");
    e = next();
    EXPECT_EQ(0x03820001, e.specific);
    dblogPrint(&handle_, DBLOG_FATAL, "fatal");
    EXPECT_EQ(0x03820002, next().specific);

    // Without a handle the current one supplies channel and name.
    db_th = &handle_;
    dblogPrint(nullptr, DBLOG_ERROR, "through db_th");
    e = next();
    EXPECT_EQ(0x03820001, e.specific);
    ASSERT_EQ(4u, e.texts.size());
    EXPECT_EQ("ERROR: through db_th", e.texts[1]);
    db_th = nullptr;

    // No channel anywhere, or the trap switch off: written, not sent. The
    // marker sent afterwards is the next event the reader sees.
    topoHandle_struct quiet{};
    dblogPrint(&quiet, DBLOG_WARNING, "no channel");
    dblog_trap_flag = 0;
    dblogPrint(&handle_, DBLOG_WARNING, "switch off");
    ASSERT_EQ(0, send_event(&tx_, 42, "marker", "", "", ""));
    e = next();
    EXPECT_EQ(42, e.specific);

    auto got = lines(streamText(out_));
    EXPECT_EQ(6u, got.size());
}

}  // namespace
