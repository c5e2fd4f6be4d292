// sqltrapload on each engine: traps and station events that a running trapd
// logged reach trapdlog; the lines at the limits, the discarded ones and the
// blank ones; a missing log; a second load; and the run's own copy of the
// log, which no other file stands in for.
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "planted.h"
#include "qzwevent.h"
#include "sqltools_fixture.h"

namespace {

using sqltest::runTool;
using sqltest::trapLogLine;

// The files the loader's runs left in the temporary directory.
std::vector<std::string> loaderCopies() {
    std::vector<std::string> names;
    if (DIR* d = opendir("/tmp")) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("sqltrapload.", 0) == 0) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

class TrapLoad : public sqltest::StoreTest {};

// The trapd of the test: its configuration from the source tree, on a
// loopback port, its trap log the default one.
class RunningTrapd {
public:
    RunningTrapd() {
        mkdir("/usr/QZ/conf/C", 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(TRAPD_CONF_FILE));
        port_ = qztest::freeLoopbackPort();
        pid_ = qztest::startProgram(
            {qztest::binPath("trapd"), "-p", std::to_string(port_), "-b", "127.0.0.1", "-t", "0"});
        up_ = pid_ > 0 && qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 30000);
    }
    ~RunningTrapd() {
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    bool up() const { return up_; }
    uint16_t port() const { return port_; }

private:
    uint16_t port_ = 0;
    pid_t pid_ = -1;
    bool up_ = false;
};

TEST_P(TrapLoad, TrapsAndStationEventsLoggedByTrapdReachTheTable) {
    QZTEST_REQUIRE(access("/usr/bin/snmptrap", X_OK) == 0, "net-snmp's snmptrap", "/usr/bin/snmptrap is missing");
    RunningTrapd trapd;
    ASSERT_TRUE(trapd.up());
    for (const char* specific : {"2", "3"}) {
        qztest::RunResult sent = qztest::runProgram(
            {"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(trapd.port()),
             "1.3.6.1.4.1.4243", "10.0.0.7", "6", specific, "", "1.3.6.1.2.1.2.2.1.1.3", "i", "3"});
        ASSERT_EQ(sent.exitCode(), 0) << sent.err;
    }
    event_infoEMS tx{};
    ASSERT_GT(open_event(&tx, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
    ASSERT_EQ(0, send_event(&tx, 58916864, "node7", "Node up", "900000000 12", "qzentrix"));
    close_event(&tx);
    std::vector<std::string> logged;
    ASSERT_TRUE(qztest::eventually(
        [&] { return (logged = lines(qztest::readFile("/usr/QZ/log/trapd.log"))).size() >= 3; }, 30000));
    ASSERT_EQ(logged.size(), 3u) << qztest::readFile("/usr/QZ/log/trapd.log");

    qztest::RunResult load = runTool("sqltrapload", {"-v"});
    ASSERT_EQ(load.exitCode(), 0) << load.out << load.err;
    EXPECT_NE(load.out.find(" Total number of records inserted into database = 3.\n"), std::string::npos)
        << load.out;

    // Each row holds the fields of its line as the log's layout places them.
    std::string expected;
    std::vector<std::string> queried;
    for (const std::string& l : logged) {
        ASSERT_GE(l.size(), 41u);
        long epoch = 0;
        int category = 0;
        ASSERT_EQ(sscanf(l.c_str(), "%ld %d", &epoch, &category), 2);
        size_t hostEnd = l.find(' ', 39), sourceEnd = l.find(' ', hostEnd + 1);
        ASSERT_NE(sourceEnd, std::string::npos) << l;
        std::string host = l.substr(39, hostEnd - 39), source = l.substr(hostEnd + 1, sourceEnd - hostEnd - 1);
        expected += std::to_string(epoch) + "|" + std::to_string(category) + "|" + host + "|" + source + "|" +
                    l.substr(sourceEnd + 1) + "\n";
    }
    std::vector<std::string> want = lines(expected), got = lines(trapRows());
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_NE(trapRows().find("|node7|"), std::string::npos) << trapRows();

    qztest::RunResult query = runTool("sqltrapquery", {});
    ASSERT_EQ(query.exitCode(), 0) << query.err;
    EXPECT_EQ(lines(query.out).size(), 3u) << query.out;
    EXPECT_NE(query.out.find("   node7"), std::string::npos) << query.out;
}

TEST_P(TrapLoad, LinesAtTheLimitsAreStoredCutOrDiscardedAndLogged) {
    const std::string d250(250, 'd'), d251 = std::string(250, 'e') + "E", h300(300, 'h');
    const std::string cut = trapLogLine(1767225602, 2, "cut", "A", d251);
    const std::string badSource = trapLogLine(1767225603, 2, "badsource", "Tra", "three letters");
    const std::string tooShort = "1767225604  1 short line";
    std::string log = trapLogLine(1767225600, 1, "whole", "N", d250) + "\n\n" + cut + "\n" +
                      trapLogLine(1767225601, 1, h300, "M", "long host") + "\n" + badSource + "\n" + tooShort +
                      "\n\n\n" + trapLogLine(1767225605, 8, "after", "T", "loaded after the discards") + "\n";
    qztest::writeFile("/tmp/edge.log", log);

    qztest::RunResult load = runTool("sqltrapload", {"-v", "-I", "/tmp/edge.log"});
    ASSERT_EQ(load.exitCode(), 0) << load.out << load.err;
    EXPECT_EQ(trapRows(), "1767225600|1|whole|N|" + d250 + "\n" + "1767225601|1|" + std::string(250, 'h') +
                              "|M|long host\n" + "1767225602|2|cut|A|" + std::string(250, 'e') + "\n" +
                              "1767225605|8|after|T|loaded after the discards\n");
    EXPECT_NE(load.out.find(" Total number of records inserted into database = 4.\n"), std::string::npos)
        << load.out;
    EXPECT_NE(load.out.find("Minimum space required in /tmp directory is " + std::to_string(log.size()) +
                            " bytes.\n"),
              std::string::npos);

    // One truncation warning, and a discard for the three-letter source and
    // for the short line, each after the insert's own report for the source.
    const std::string truncated =
        "A trapd record has been truncated to 250 bytes in the database.  See dblog for the entire record \n";
    EXPECT_EQ(load.err.find(truncated), load.err.rfind(truncated));
    EXPECT_NE(load.err.find(truncated), std::string::npos) << load.err;
    size_t discards = 0;
    for (size_t p = 0; (p = load.err.find("Invalid trapd record discarded. \n", p)) != std::string::npos; ++p)
        ++discards;
    EXPECT_EQ(discards, 2u) << load.err;
    EXPECT_NE(load.err.find(" Invalid Parameter String Length. Maximum parameter length exceeded.\n"),
              std::string::npos)
        << load.err;

    std::string dblog = sqltest::maskTimes(qztest::readFile("/usr/QZ/log/dblog"));
    const std::string head = "\n/* TIME   SQLTRAPLOAD */\n";
    EXPECT_NE(dblog.find(head + "The following trapd record has been truncated to 250 bytes in the database." +
                         head + cut),
              std::string::npos)
        << dblog;
    EXPECT_NE(dblog.find(head + "Invalid trapd record discarded." + head + badSource), std::string::npos) << dblog;
    EXPECT_NE(dblog.find(head + "Invalid trapd record discarded." + head + tooShort), std::string::npos) << dblog;
    EXPECT_NE(dblog.find(head + "Total number of records inserted into database = 4."), std::string::npos)
        << dblog;
    EXPECT_TRUE(loaderCopies().empty());
}

// Trap senders choose their host names and texts: a byte that is not UTF-8
// costs PostgreSQL that line alone, named by its number, and SQLite none; a
// text cut at the limit never ends in half a character.
TEST_P(TrapLoad, TextThatIsNotUtf8CostsAtMostItsOwnLine) {
    std::string accents = "x";
    for (int i = 0; i < 130; ++i) accents += "\xc3\xa9";  // then 260 bytes of a two-byte letter
    const std::string badText = trapLogLine(1767225701, 1, "host1", "A", "caf\xe9 latin-1");
    const std::string badHost = trapLogLine(1767225702, 1, "h\xff\xfe", "A", "a host of raw bytes");
    std::string log = trapLogLine(1767225700, 1, "before", "N", "plain") + "\n" + badText + "\n" + badHost + "\n" +
                      trapLogLine(1767225703, 1, "after", "N", accents) + "\n";
    qztest::writeFile("/tmp/bytes.log", log);
    qztest::RunResult load = runTool("sqltrapload", {"-v", "-I", "/tmp/bytes.log"});
    ASSERT_EQ(load.exitCode(), 0) << load.out << load.err;
    const std::string cut = accents.substr(0, 249);  // the 125th letter would be cut in half
    if (GetParam() == convtest::Engine::kPostgres) {
        EXPECT_EQ(trapRows(), "1767225700|1|before|N|plain\n1767225703|1|after|N|" + cut + "\n");
        for (int n : {2, 3})
            EXPECT_NE(load.err.find("Line " + std::to_string(n) + " of the trapd log is not UTF-8 text"),
                      std::string::npos)
                << load.err;
        EXPECT_NE(load.out.find(" Total number of records inserted into database = 2.\n"), std::string::npos);
    } else {
        EXPECT_EQ(trapCount(), 4) << trapRows();
        EXPECT_NE(trapRows().find("1767225701|1|host1|A|caf\xe9 latin-1\n"), std::string::npos);
        EXPECT_NE(trapRows().find("|after|N|" + cut + "\n"), std::string::npos);
        EXPECT_EQ(load.err.find("not UTF-8"), std::string::npos) << load.err;
    }
}

TEST_P(TrapLoad, AMissingLogInsertsNothingAndLeavesNoCopy) {
    qztest::RunResult load = runTool("sqltrapload", {"-I", "/tmp/no such log"});
    EXPECT_EQ(load.exitCode(), 1);
    EXPECT_EQ(load.out, "Minimum space required in /tmp directory is 0 bytes.\n");
    EXPECT_NE(load.err.find("Could not open log file.\n"), std::string::npos) << load.err;
    EXPECT_NE(load.err.find("Removing temporary files, if existing\n"), std::string::npos) << load.err;
    EXPECT_EQ(trapCount(), 0);
    EXPECT_TRUE(loaderCopies().empty());
    EXPECT_NE(sqltest::maskTimes(qztest::readFile("/usr/QZ/log/dblog"))
                  .find("\n/* TIME   SQLTRAPLOAD */\nMinimum space required in /tmp directory is 0 bytes."),
              std::string::npos);
}

// The log directory as installed, where a member of the station's group may
// make names: what it put by the trap log's name is not trapd's log, and is
// never read (nor waited on, for a FIFO); the loader says what it found.
TEST_P(TrapLoad, WhatAMemberPutsByTheTrapLogsNameIsSaidAndNeverLoaded) {
    ASSERT_TRUE(qztest::plantableDirectory("/usr/QZ/log"));
    const std::string log = "/usr/QZ/log/trapd.log";
    for (const qztest::PlantedThing& c : qztest::plantedThings()) {
        SCOPED_TRACE(c.what);
        qztest::runProgram({"/bin/rm", "-rf", log});
        ASSERT_EQ(0, qztest::plantAsMember(c, log));
        qztest::RunResult load = runTool("sqltrapload", {}, 20000);
        EXPECT_NE(-1, load.status) << "hung on what was planted";
        EXPECT_EQ(load.exitCode(), 1) << load.err;
        EXPECT_EQ(trapCount(), 0) << trapRows();
        EXPECT_NE(load.err.find(log + ": "), std::string::npos) << load.err;
        EXPECT_NE(load.err.find("not read"), std::string::npos) << load.err;
        EXPECT_EQ(c.type, qztest::typeAt(log));
        EXPECT_TRUE(qztest::linkTargetsUntouched());
        EXPECT_TRUE(loaderCopies().empty());
    }
}

// A log named by -I is the runner's to choose: read whoever owns it and
// whatever its links and mode when the runner can read it and it is a
// regular file; a link at the name is not followed and a FIFO is refused
// at once, each with the tool's own failure.
TEST_P(TrapLoad, ANamedLogIsReadWhenTheRunnerCanReadARegularFileThere) {
    const std::string line = trapLogLine(1767225600, 1, "named", "N", "one");
    // An operator: nobody with only the group qz.
    const std::vector<std::string> nobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                             "--groups=" + std::to_string(qztest::kPlantingGroup)};
    auto file = [&](const std::string& path, uid_t owner, mode_t mode) {
        qztest::writeFile(path, line + "\n", mode);
        return chown(path.c_str(), owner, owner == 0 ? 0 : owner) == 0 && chmod(path.c_str(), mode) == 0 ? 0 : 1;
    };
    // The store open to the other runner (a private /usr/QZ); the log
    // directory as installed, its logs made by whichever runner comes first.
    if (GetParam() == sqltest::Engine::kSqlite) {
        ASSERT_EQ(0, chmod("/usr/QZ/databases", 01777));
        ASSERT_EQ(0, chmod("/usr/QZ/databases/topotest.sqlite", 0666));
    }
    ASSERT_TRUE(qztest::plantableDirectory("/usr/QZ/log"));
    ASSERT_EQ(0, chmod("/usr/QZ/conf/qdl.conf", 0644));
    for (const char* f : {"/usr/QZ/log/dblog", "/usr/QZ/log/dbtrace"}) unlink(f);
    const struct {
        const char* what;
        std::string path;
        std::function<int()> make;
        bool asNobody;
        bool read;
    } cases[] = {
        {"root's own 0664 file", "/tmp/own.log", [&] { return file("/tmp/own.log", 0, 0664); }, false, true},
        {"a 0644 file of nobody", "/tmp/nobodys.log", [&] { return file("/tmp/nobodys.log", 65534, 0644); }, false,
         true},
        {"a file with a second name", "/tmp/linked.log",
         [&] { return file("/tmp/linked.log", 0, 0644) || link("/tmp/linked.log", "/tmp/linked.again"); }, false,
         true},
        {"root's readable trapd.log.1 named by nobody", "/usr/QZ/log/trapd.log.1",
         [&] { return file("/usr/QZ/log/trapd.log.1", 0, 0644); }, true, true},
        {"a link at the name", "/tmp/link.log",
         [&] { return file("/tmp/target.log", 0, 0644) || symlink("/tmp/target.log", "/tmp/link.log"); }, false,
         false},
        {"a FIFO at the name", "/tmp/fifo.log", [] { return mkfifo("/tmp/fifo.log", 0666); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, c.make());
        std::vector<std::string> argv = c.asNobody ? nobody : std::vector<std::string>{};
        argv.push_back(qztest::binPath("sqltrapload"));
        argv.insert(argv.end(), {"-I", c.path});
        qztest::RunResult load = qztest::runProgram(argv, "", {"TZ=UTC"}, 60000);
        ASSERT_NE(-1, load.status) << "hung on " << c.what;
        if (c.read) {
            EXPECT_EQ(0, load.exitCode()) << load.err;
            EXPECT_EQ(trapRows(), "1767225600|1|named|N|one\n") << load.err;
        } else {
            EXPECT_EQ(1, load.exitCode()) << load.err;
            EXPECT_NE(load.err.find("Could not open log file.\n"), std::string::npos) << load.err;
            EXPECT_NE(load.err.find(c.path + ": "), std::string::npos) << load.err;
            EXPECT_EQ(trapCount(), 0) << trapRows();
        }
        EXPECT_TRUE(loaderCopies().empty());
        ASSERT_EQ(0, sql("DELETE FROM trapdlog;").exitCode());
    }
}

// A load the database refuses says why in the database's own words, not
// with the return code alone that ends the report in the database log.
TEST_P(TrapLoad, ARefusedLoadGivesTheDatabasesOwnMessage) {
    const bool pg = GetParam() == sqltest::Engine::kPostgres;
    const struct {
        const char* what;
        std::string setUp, words, tearDown;
    } cases[] = {
        {"a trigger that raises",
         pg ? "CREATE FUNCTION refuse_traps() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'traps are refused "
              "here'; END $$ LANGUAGE plpgsql;\n"
              "CREATE TRIGGER refuse BEFORE INSERT ON trapdlog FOR EACH ROW EXECUTE FUNCTION refuse_traps();"
            : "CREATE TRIGGER refuse BEFORE INSERT ON trapdlog BEGIN SELECT RAISE(ABORT, 'traps are refused here'); "
              "END;",
         "traps are refused here", pg ? "DROP TRIGGER refuse ON trapdlog;" : "DROP TRIGGER refuse;"},
        {"the table dropped", "DROP TABLE trapdlog;",
         pg ? "relation \"trapdlog\" does not exist" : "no such table: trapdlog", ""},
    };
    qztest::writeFile("/tmp/one.log", trapLogLine(1767225600, 1, "a", "N", "one") + "\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::RunResult set = sql(c.setUp);
        ASSERT_EQ(set.exitCode(), 0) << set.err;
        qztest::RunResult load = runTool("sqltrapload", {"-I", "/tmp/one.log"});
        EXPECT_EQ(load.exitCode(), 1);
        EXPECT_NE(load.err.find(c.words), std::string::npos) << load.err;
        if (!c.tearDown.empty()) {
            ASSERT_EQ(sql(c.tearDown).exitCode(), 0);
        }
    }
}

TEST_P(TrapLoad, ASecondLoadStoresEveryRecordTwice) {
    qztest::writeFile("/usr/QZ/log/trapd.log", trapLogLine(1767225600, 1, "a", "N", "one") + "\n" +
                                                   trapLogLine(1767225601, 3, "b", "A", "two") + "\n");
    for (int run = 0; run < 2; ++run) {
        qztest::RunResult load = runTool("sqltrapload", {});
        ASSERT_EQ(load.exitCode(), 0) << load.err;
        EXPECT_NE(load.err.find("duplicate records may be inserted in the SQL database.\n"), std::string::npos);
    }
    EXPECT_EQ(trapRows(), "1767225600|1|a|N|one\n1767225600|1|a|N|one\n1767225601|3|b|A|two\n1767225601|3|b|A|two\n");
}

// A log of megabytes is copied whole before it is read, whether the kernel
// can copy between the two files itself (both on the temporary directory's
// file system) or the copy goes through the loader (the log on another one).
TEST_P(TrapLoad, ALogOfMegabytesLoadsWholeFromTheTemporaryOrAnotherFileSystem) {
    const std::string other = "/tmp/other-fs";
    ASSERT_EQ(0, mkdir(other.c_str(), 0755));
    ASSERT_EQ(0, mount("qz-other", other.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755")) << strerror(errno);
    std::string log, rows;
    const std::string filler(200, 'x');
    for (int i = 0; i < 9001; ++i) {
        std::string host = "h" + std::to_string(i % 13);
        std::string description = "trap " + std::to_string(i) + " " + filler;
        log += trapLogLine(1767225600 + i, i % 9, host, "N", description) + "\n";
        rows += std::to_string(1767225600 + i) + "|" + std::to_string(i % 9) + "|" + host + "|N|" + description + "\n";
    }
    ASSERT_GT(log.size(), size_t(2) << 20);
    struct Case {
        const char* what;
        std::string path;
    };
    for (const Case& c : {Case{"beside the copy", "/tmp/big-trapd.log"}, Case{"on another file system", other + "/trapd.log"}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, sql("DELETE FROM trapdlog;").exitCode());
        qztest::writeFile(c.path, log);
        qztest::RunResult load =
            qztest::runProgram({qztest::binPath("sqltrapload"), "-I", c.path}, "", {"TZ=UTC", "TMPDIR=/tmp"}, 300000);
        ASSERT_EQ(load.exitCode(), 0) << load.err;
        EXPECT_EQ(load.out, "Minimum space required in /tmp directory is " + std::to_string(log.size()) + " bytes.\n");
        EXPECT_TRUE(trapRows() == rows) << "rows stored: " << trapCount() << " of 9001";
        EXPECT_TRUE(loaderCopies().empty());
    }
    umount(other.c_str());
}

// The old fixed copy name let any user plant a link there, which the copy
// followed; the run's own copy never touches a file it did not make.
TEST_P(TrapLoad, APlantedFileOrLinkInTheTemporaryDirectoryIsLeftAlone) {
    qztest::writeFile("/tmp/victim", "precious\n", 0600);
    ASSERT_EQ(0, symlink("/tmp/victim", "/tmp/temp.log"));
    qztest::writeFile("/usr/QZ/log/trapd.log", trapLogLine(1767225600, 1, "a", "N", "one") + "\n");
    qztest::RunResult load = runTool("sqltrapload", {});
    ASSERT_EQ(load.exitCode(), 0) << load.err;
    EXPECT_EQ(qztest::readFile("/tmp/victim"), "precious\n");
    struct stat st {};
    EXPECT_EQ(0, lstat("/tmp/temp.log", &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(loaderCopies().empty());
    EXPECT_EQ(trapCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, TrapLoad, ::testing::Values(sqltest::Engine::kSqlite, sqltest::Engine::kPostgres),
                         sqltest::engineCaseName);

}  // namespace
