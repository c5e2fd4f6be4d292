// Confirmed creates per second from 8 clients through pmd into the master,
// its database holding 1,000 and then 100,000 entries, with two slave
// targets receiving the events; in the same run, the same rows inserted
// into SQLite by 8 client processes of their own, as a database shared by
// several writers is used (each its own connection, WAL,
// synchronous=NORMAL, a busy timeout, one BEGIN IMMEDIATE transaction a
// row, a unique index over the nine fields, the same rows already in);
// beside them the same rows inserted by one process alone, and appended to
// a file with one write each.
// Goals: the master at least 2.0 times the 8 SQLite clients' rate at
// 100,000 entries, and its rate at 100,000 within 20 percent of its rate at
// 1,000 (qzbench::goalLine); the one SQLite writer's and the append ratio
// are printed (figureLine).
//
// The program re-runs itself inside tools/qz-isolate, so pmd and regsvcd
// are its own.
#include "../figures.h"
#include "../reexec_isolated.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orsfrw.h"
#include "qzcmapi.h"
#include "qzcops.h"
#include "qzcsession.h"
#include "ors_bench_client.h"
#include "qztest.h"

namespace {

using namespace orsbench;

constexpr int kClients = 8;
const char* kDb = "/usr/QZ/conf/qzors";
const char* kLog = "/usr/QZ/log/regsvcd.log";

// ---- the master -------------------------------------------------------------

struct Station {
    pid_t pmd = -1, ors = -1, slaves = -1;
    std::string me;
    ~Station() { stop(); }
    void stop() {
        for (pid_t* p : {&slaves, &ors, &pmd})
            if (*p > 0) qztest::stopProgram(*p);
        slaves = ors = pmd = -1;
    }
};

// A database of n entries and two slave entries, written whole; the master
// mends its header at its start. pmd reaches the slaves' objects through an
// entry naming one registration that drains every event.
bool startMaster(int n, Station* s) {
    std::string file = "0000:00000000:00000000:" + std::string(256, ' ') + ":\n";
    QZsOrsEntry route = row("route", 0);
    route.objectClass = ORS_SLAVE_CLASS;
    route.objectInstance = "*";
    route.agent = "benchslaves";
    file += lineOf(route);
    for (int i = 0; i < n; i++) file += lineOf(row("pre", i));
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    const std::string shortName = std::string(host).substr(0, std::string(host).find('.'));
    for (const char* tail : {".slave1", ".slave2"}) {
        QZsOrsEntry e = row("slave", 0);
        e.objectClass = ORS_SLAVE_CLASS;
        e.objectInstance = std::string("1.3.6.1.4.1.59413.2.2.3.35=") + shortName + tail;
        e.agent = "QZORS_M";
        e.targetHost = e.hostName = shortName + tail;
        file += lineOf(e);
    }
    unlink(kLog);
    qztest::writeFile(kDb, file, 0640);
    s->pmd = qztest::startProgram({qztest::binPath("pmd"), "-raw-request-port", "17291", "-raw-trap-port", "17292"});
    if (s->pmd <= 0 || !qztest::waitForUnixSocket("/usr/QZ/sockets/QZcPMDSocket", 30000)) return false;
    // The slaves: one registration taking the events of both.
    s->slaves = fork();
    if (s->slaves == 0) {
        QZcRcvHandle sd = -1;
        int32_t b = QZcOpen(nullptr, "benchslaves", nullptr, nullptr, &sd);
        if (b < 0) _exit(1);
        std::vector<unsigned char> buf(1 << 20);
        for (;;) {
            QZcPDUCntl c{};
            if (QZcReceive(sd, 0, &c, static_cast<int32_t>(buf.size()), buf.data()) < 0) _exit(0);
        }
    }
    s->ors = qztest::startProgram({qztest::binPath("regsvcd")});
    if (s->ors <= 0) return false;
    return qztest::eventually([] { return qztest::readFile(kLog).find("INFO 32:") != std::string::npos; }, 120000);
}

// Creates per second of kClients processes making `each` creates apiece.
double masterRate(const std::string& me, int round, int each) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return 0;
    std::vector<pid_t> kids;
    for (int k = 0; k < kClients; k++) {
        pid_t p = fork();
        if (p == 0) {
            close(ready[0]);
            close(go[1]);
            Client c;
            c.bind = QZcOpen(nullptr, ("bench" + std::to_string(k)).c_str(), nullptr, nullptr, &c.sd);
            char b = c.bind > 0 ? 1 : 0;
            (void)!write(ready[1], &b, 1);
            (void)!read(go[0], &b, 1);
            for (int i = 0; i < each; i++)
                if (!create(c, me, row("r" + std::to_string(round) + "c" + std::to_string(k), i))) _exit(2);
            _exit(0);
        }
        kids.push_back(p);
    }
    close(ready[1]);
    close(go[0]);
    for (int k = 0; k < kClients; k++) {
        char b = 0;
        if (read(ready[0], &b, 1) != 1 || !b) return 0;
    }
    auto t0 = Clock::now();
    close(go[1]);
    bool ok = true;
    for (pid_t p : kids) {
        int st = qztest::waitExit(p, 600000);
        ok = ok && st >= 0 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }
    double s = seconds(t0);
    close(ready[0]);
    return ok ? kClients * each / s : 0;
}

// ---- the anchors --------------------------------------------------------------

const char* const kSqlite = "/tmp/bench_ors.sqlite";
const char* const kSqliteSchema =
    "CREATE TABLE ors(status INTEGER, added TEXT, oc TEXT, oi TEXT, ops TEXT, stack TEXT, qos TEXT, "
    "agent TEXT, password TEXT, target TEXT, host TEXT);"
    "CREATE UNIQUE INDEX ors_fields ON ors(oc, oi, ops, stack, qos, agent, password, target, host);";

// A connection to the anchor's database and its insert.
struct SqliteWriter {
    sqlite3* db = nullptr;
    sqlite3_stmt* ins = nullptr;
    // schema: the table and its index are made first.
    bool open(bool schema = false) {
        if (sqlite3_open(kSqlite, &db) != SQLITE_OK) return false;
        sqlite3_busy_timeout(db, 60000);
        return sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr) ==
                   SQLITE_OK &&
               (!schema || sqlite3_exec(db, kSqliteSchema, nullptr, nullptr, nullptr) == SQLITE_OK) &&
               sqlite3_prepare_v2(db, "INSERT INTO ors VALUES(0, '6b000000', ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &ins,
                                  nullptr) == SQLITE_OK;
    }
    ~SqliteWriter() {
        sqlite3_finalize(ins);
        sqlite3_close(db);
    }
    bool put(const QZsOrsEntry& e) {
        const std::string* f[9] = {&e.objectClass, &e.objectInstance, &e.operations, &e.stack,   &e.qos,
                                   &e.agent,       &e.password,       &e.targetHost, &e.hostName};
        for (int i = 0; i < 9; i++) sqlite3_bind_text(ins, i + 1, f[i]->c_str(), -1, SQLITE_TRANSIENT);
        bool ok = sqlite3_step(ins) == SQLITE_DONE;
        sqlite3_reset(ins);
        return ok;
    }
    // One row in a transaction of its own.
    bool create(const QZsOrsEntry& e) {
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
        bool ok = put(e);
        return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
    long rows() {
        sqlite3_stmt* q = nullptr;
        long n = -1;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM ors", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW)
            n = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        return n;
    }
};

// A new anchor database holding n rows.
bool sqliteFresh(int n) {
    for (const char* tail : {"", "-wal", "-shm"}) unlink((std::string(kSqlite) + tail).c_str());
    SqliteWriter w;
    if (!w.open(true)) return false;
    bool ok = sqlite3_exec(w.db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int i = 0; i < n && ok; i++) ok = w.put(row("pre", i));
    return ok && sqlite3_exec(w.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && w.rows() == n;
}

// The same rows into SQLite by one process, one transaction each, after n
// rows already in.
double sqliteRate(int n, int round, int count) {
    if (!sqliteFresh(n)) return 0;
    SqliteWriter w;
    if (!w.open()) return 0;
    auto t0 = Clock::now();
    bool ok = true;
    for (int i = 0; i < count && ok; i++) ok = w.create(row("s" + std::to_string(round), i));
    double s = seconds(t0);
    return ok && w.rows() == n + count ? count / s : 0;
}

// The same rows into SQLite by kClients processes making `each` inserts
// apiece, each on its own connection, after n rows already in.
double sqliteClientsRate(int n, int round, int each) {
    if (!sqliteFresh(n)) return 0;
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return 0;
    std::vector<pid_t> kids;
    for (int k = 0; k < kClients; k++) {
        fflush(nullptr);
        pid_t p = fork();
        if (p == 0) {
            close(ready[0]);
            close(go[1]);
            SqliteWriter w;
            char b = w.open() ? 1 : 0;
            (void)!write(ready[1], &b, 1);
            (void)!read(go[0], &b, 1);
            for (int i = 0; i < each; i++)
                if (!w.create(row("q" + std::to_string(round) + "c" + std::to_string(k), i))) _exit(2);
            _exit(0);
        }
        kids.push_back(p);
    }
    close(ready[1]);
    close(go[0]);
    bool ok = true;
    for (int k = 0; k < kClients; k++) {
        char b = 0;
        ok = read(ready[0], &b, 1) == 1 && b && ok;
    }
    auto t0 = Clock::now();
    close(go[1]);
    for (pid_t p : kids) {
        int st = qztest::waitExit(p, 600000);
        ok = ok && st >= 0 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }
    double s = seconds(t0);
    close(ready[0]);
    SqliteWriter check;
    return ok && check.open() && check.rows() == n + kClients * each ? kClients * each / s : 0;
}

// The same lines appended with one write each.
double appendRate(int round, int count) {
    const char* path = "/tmp/bench_ors.append";
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0640);
    if (fd < 0) return 0;
    std::vector<std::string> lines;
    for (int i = 0; i < count; i++) lines.push_back(lineOf(row("a" + std::to_string(round), i)));
    auto t0 = Clock::now();
    bool ok = true;
    for (const std::string& l : lines) ok = ok && write(fd, l.data(), l.size()) == static_cast<ssize_t>(l.size());
    double s = seconds(t0);
    close(fd);
    unlink(path);
    return ok ? count / s : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGPIPE, SIG_IGN);
    if (!qztest::overlayGroup("qz", 4343) || !qztest::overlayFile("/etc/services", "pmd 17294/tcp\n")) {
        std::printf("bench_ors: the isolation's files cannot be laid out\n");
        return 1;
    }
    const int each = qzbench::quick() ? 20 : 250;  // per client and round
    const int rounds = qzbench::rounds(5);
    qzbench::Figure small, large, sqlite, sqliteOne, append;
    for (int n : {1000, 100000}) {
        const int entries = qzbench::quick() && n > 1000 ? 5000 : n;
        Station s;
        if (!startMaster(entries, &s)) {
            std::printf("bench_ors: the master did not start over %d entries\n%s", entries,
                        qztest::readFile(kLog).c_str());
            return 1;
        }
        {
            ORSf db(kDb);
            db.GetGlobalInfo(nullptr, nullptr, nullptr, &s.me);
        }
        // The master serves once bound: a first create tells.
        Client probe;
        probe.bind = QZcOpen(nullptr, "benchprobe", nullptr, nullptr, &probe.sd);
        if (!qztest::eventually([&] { return create(probe, s.me, row("probe", n)); }, 60000)) {
            std::printf("bench_ors: the master does not answer\n%s", qztest::readFile(kLog).c_str());
            return 1;
        }
        QZcClose(probe.bind);
        qzbench::Figure& ours = n == 1000 ? small : large;
        // A rate of 0 is a create, insert or append that failed, or a count
        // of rows that came out wrong.
        bool failed = false;
        auto take = [&failed](qzbench::Figure& f, double rate) {
            failed = failed || rate <= 0;
            f.add(rate);
        };
        qzbench::inTurns(rounds, {
                                     [&] { take(ours, masterRate(s.me, static_cast<int>(ours.rounds()), each)); },
                                     [&] {
                                         if (n != 100000) return;
                                         take(sqlite, sqliteClientsRate(entries, static_cast<int>(sqlite.rounds()),
                                                                        each));
                                         take(sqliteOne, sqliteRate(entries, static_cast<int>(sqliteOne.rounds()),
                                                                    kClients * each));
                                         take(append, appendRate(static_cast<int>(append.rounds()), kClients * each));
                                     },
                                 });
        s.stop();
        if (failed) {
            std::printf("bench_ors: a round failed over %d entries\n%s", entries, qztest::readFile(kLog).c_str());
            return 1;
        }
    }
    std::printf("master over 1,000 entries: %s\n", small.text("%.0f", " creates/s").c_str());
    std::printf("master over 100,000 entries: %s\n", large.text("%.0f", " creates/s").c_str());
    std::printf("SQLite over 100,000 rows, 8 clients: %s\n", sqlite.text("%.0f", " inserts/s").c_str());
    std::printf("SQLite over 100,000 rows, one writer: %s\n", sqliteOne.text("%.0f", " inserts/s").c_str());
    std::printf("appends of one write each: %s\n", append.text("%.0f", " lines/s").c_str());
    qzbench::warnIfUntrusted("master over 100,000 entries", large);
    qzbench::warnIfUntrusted("SQLite", sqlite);
    bool met = qzbench::goalLine({"confirmed creates per second from 8 clients at 100,000 entries, against SQLite's "
                                  "from 8 clients",
                                  " per s", "%.0f", false, 2.0},
                                 sqlite, large, large.over(sqlite));
    met = qzbench::goalLine({"creates per second at 100,000 entries against at 1,000", " per s", "%.0f", false, 0.8},
                            small, large, large.over(small)) &&
          met;
    qzbench::figureLine("confirmed creates per second from 8 clients at 100,000 entries, against one SQLite writer",
                        " per s", "%.0f", sqliteOne, large, large.over(sqliteOne));
    qzbench::figureLine("confirmed creates per second at 100,000 entries against one write each", " per s", "%.0f",
                        append, large, large.over(append));
    return 0;
}
