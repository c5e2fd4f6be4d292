// sqltrapload of 100,000 trapd.log lines into an empty trapdlog, on SQLite
// and on PostgreSQL, in rows per second, beside the engine's own bulk loader
// given the same rows in the same run: `sqlite3 .import` of their CSV, and
// `psql \copy` of it. Both sides are timed from the start of their process
// to its end, each round into an emptied table, in turns. After each load
// every row is read back, each column: ours must hold the anchor's rows.
//
// The program re-runs itself inside tools/qz-isolate (private namespaces and
// a fresh /usr/QZ), so it never touches the station's own stores. The
// PostgreSQL server is the tests' own; without its binaries its lines say so
// and the SQLite ones stand.
//
// usage: bench_sqltrapload [rounds at most, default 15: a load takes a fraction
//        of a second, so its rounds spread wide, and they stop sooner once
//        they agree]
#include "../figures.h"
#include "../reexec_isolated.h"
#include "qzpgserver.h"
#include "qztest.h"
#include "bench_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

const int kLines = 100000;
const int kTimeoutMs = 30 * 60 * 1000;
const char kLog[] = "/tmp/bench_trapd.log";
const char kCsv[] = "/tmp/bench_trapdlog.csv";

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

bool fail(const std::string& what) {
    fprintf(stderr, "bench_sqltrapload: %s\n", what.c_str());
    return false;
}

// The log as trapd writes it (the host at column 39) and the same rows as
// the CSV of trapdlog's columns, the time as the store keeps it (UTC here).
void writeInputs() {
    std::string log, csv;
    log.reserve(size_t(kLines) * 110);
    csv.reserve(size_t(kLines) * 100);
    const long t0 = 1767225600;
    for (int i = 0; i < kLines; ++i) {
        time_t when = t0 + i;
        struct tm tmv;
        gmtime_r(&when, &tmv);
        char date[32], iso[32], head[64];
        strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &tmv);
        strftime(iso, sizeof iso, "%Y-%m-%d %H:%M:%S", &tmv);
        int category = i % 9;
        std::string host = "host" + std::to_string(i % 997) + ".bench.example";
        std::string description = "Node host" + std::to_string(i % 997) + " status changed to up (trap " +
                                  std::to_string(i) + ")";
        snprintf(head, sizeof head, "%10ld %2d %-24.24s ", static_cast<long>(when), category, date);
        log += head + host + " N " + description + "\n";
        csv += std::to_string(when) + "," + std::to_string(category) + "," + iso + "," + host + ",N," + description +
               "\n";
    }
    qztest::writeFile(kLog, log);
    qztest::writeFile(kCsv, csv);
}

bool configure(const std::string& instanceLine) {
    std::string why;
    return qzbench::configureBenchStore(instanceLine, kTimeoutMs, &why) || fail(why);
}

// One engine: how to run SQL on it and the anchor's load command.
struct Engine {
    const char* name;
    const char* anchorName;
    std::function<qztest::RunResult(const std::string&)> sql;
    std::function<qztest::RunResult()> anchorLoad;
};

long rowCount(const Engine& e) { return atol(e.sql("SELECT count(*) FROM trapdlog;").out.c_str()); }

// Every row of the table, each column, in one order: a load that put a
// wrong value in any row differs from the anchor's.
std::string contents(const Engine& e) { return e.sql("SELECT * FROM trapdlog ORDER BY 1, 2, 3, 4, 5, 6;").out; }

// The first line where two dumps differ, for the message.
std::string firstDifference(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    size_t from = at == 0 ? std::string::npos : a.rfind('\n', at - 1);
    from = from == std::string::npos ? 0 : from + 1;
    auto lineAt = [from](const std::string& s) { return s.substr(from, s.find('\n', from) - from); };
    return "\"" + lineAt(a) + "\" against \"" + lineAt(b) + "\"";
}

// Rounds in turns: ours, then the anchor, each into an emptied table.
bool measure(const Engine& e, int rounds) {
    qzbench::Figure ours, anchor;
    bool ok = true;
    // The first load's rows of each side; every later load of that side must
    // leave the same rows, and ours must equal the anchor's.
    std::string oursRows, anchorRows;
    auto sameRows = [&](std::string& first, const char* who) {
        std::string rows = contents(e);
        if (rows.empty()) return fail(std::string(e.name) + ": " + who + ": the table could not be read back");
        if (first.empty()) {
            first = std::move(rows);
            return true;
        }
        if (rows == first) return true;
        return fail(std::string(e.name) + ": " + who + " loaded other rows than in its first round: " +
                    firstDifference(rows, first));
    };
    qzbench::inTurns(rounds, {[&] {
                                  if (!ok) return;
                                  e.sql("DELETE FROM trapdlog;");
                                  Clock::time_point t0 = Clock::now();
                                  qztest::RunResult r = qztest::runProgram(
                                      {qztest::binPath("sqltrapload"), "-I", kLog}, "", {"TZ=UTC"}, kTimeoutMs);
                                  double s = seconds(t0);
                                  if (r.exitCode() != 0 || rowCount(e) != kLines)
                                      ok = fail(std::string(e.name) + ": sqltrapload: " + r.err.substr(0, 400));
                                  else
                                      ok = sameRows(oursRows, "sqltrapload");
                                  ours.add(kLines / s);
                              },
                              [&] {
                                  if (!ok) return;
                                  e.sql("DELETE FROM trapdlog;");
                                  Clock::time_point t0 = Clock::now();
                                  qztest::RunResult r = e.anchorLoad();
                                  double s = seconds(t0);
                                  if (r.exitCode() != 0 || rowCount(e) != kLines)
                                      ok = fail(std::string(e.name) + ": " + e.anchorName + ": " + r.err);
                                  else
                                      ok = sameRows(anchorRows, e.anchorName);
                                  anchor.add(kLines / s);
                              }});
    if (!ok) return false;
    if (oursRows != anchorRows)
        return fail(std::string(e.name) + ": sqltrapload's rows differ from " + e.anchorName + "'s: " +
                    firstDifference(oursRows, anchorRows));
    printf("%-12s every row of sqltrapload's load is the anchor's, each column\n", e.name);
    std::string what = std::string("sqltrapload 100,000 lines into ") + e.name + " vs " + e.anchorName;
    qzbench::Figure ratio = ours.over(anchor);
    printf("%-12s %-16s %14.0f %12.0f %8.3f\n", e.name, e.anchorName, anchor.median(), ours.median(),
           ratio.median());
    qzbench::warnIfUntrusted(e.name, ratio);
    qzbench::goalLine({what.c_str(), " rows/s", "%.0f", false, 0.9}, anchor, ours, ratio);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setenv("TZ", "UTC", 1);
    const int rounds = argc > 1 ? atoi(argv[1]) : 15;
    writeInputs();
    printf("sqltrapload, %d trapd.log lines into an empty trapdlog:\n", kLines);
    printf("%-12s %-16s %14s %12s %8s\n", "engine", "anchor", "anchor rows/s", "ours rows/s", "ratio");

    const std::string file = "/usr/QZ/databases/bench.sqlite";
    if (!configure("sqlite:" + file)) return 1;
    Engine lite{"SQLite", "sqlite3 .import",
                [&](const std::string& s) {
                    return qztest::runProgram({"/usr/bin/sqlite3", "-bail", "-cmd", ".timeout 10000", file}, s, {},
                                              kTimeoutMs);
                },
                [&] {
                    return qztest::runProgram({"/usr/bin/sqlite3", "-bail", file},
                                              std::string(".mode csv\n.import ") + kCsv + " trapdlog\n", {},
                                              kTimeoutMs);
                }};
    if (!measure(lite, rounds)) return 1;

    qztest::PgServer pg;
    if (!pg.available()) {
        // Under CI what the benchmark needs is installed: a missing server fails.
        if (qztest::underCI()) return fail("PostgreSQL: " + pg.error()) ? 0 : 1;
        printf("PostgreSQL: not run: %s\n", pg.error().c_str());
        return 0;
    }
    if (!pg.ok()) return fail("PostgreSQL: " + pg.error()) ? 0 : 1;
    if (!configure("postgresql:" + pg.conninfo())) return 1;
    Engine post{"PostgreSQL", "psql \\copy", [&](const std::string& s) { return pg.psql(s); },
                [&] { return pg.psql(std::string("\\copy trapdlog FROM '") + kCsv + "' CSV\n"); }};
    if (!measure(post, rounds)) return 1;
    return 0;
}
