// zrDataSumCol -V, zrDataSumCol -E and zrHostSumCol over 1,000,000 colData
// rows (1,000 variables or expressions, 50 hosts, 20 instances), on SQLite
// and on PostgreSQL, beside the same counts by GROUP BY run by sqlite3 and
// psql in the same run. Each side is timed from the start of its process to
// its end, output to /dev/null, in turns; its peak resident size is taken
// from the kernel when it ends. The figure is groups per second.
//
// The program re-runs itself inside tools/qz-isolate (private namespaces and
// a fresh /usr/QZ). The PostgreSQL server is the tests' own; without its
// binaries its lines say so and the SQLite ones stand.
//
// usage: bench_colsummaries [rounds, default 5]
#include "../figures.h"
#include "../reexec_isolated.h"
#include "qzpgserver.h"
#include "qztest.h"
#include "bench_store.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kTimeoutMs = 30 * 60 * 1000;

int rowsWanted() { return qzbench::quick() ? 20000 : 1000000; }

bool fail(const std::string& what) {
    fprintf(stderr, "bench_colsummaries: %s\n", what.c_str());
    return false;
}

// A process run to its end with its standard output to /dev/null: seconds,
// peak resident kilobytes, exit status.
struct Run {
    double seconds = 0;
    long maxRssKb = 0;
    int exit = -1;
};

Run measured(const std::vector<std::string>& argv, const std::string& input = "") {
    Run out;
    int in[2];
    if (pipe(in) != 0) return out;
    Clock::time_point t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    }
    close(in[1]);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    out.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    out.maxRssKb = ru.ru_maxrss;
    out.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

bool configure(const std::string& instanceLine) {
    std::string why;
    return qzbench::configureBenchStore(instanceLine, kTimeoutMs, &why) || fail(why);
}

struct Engine {
    const char* name;
    const char* client;
    std::function<qztest::RunResult(const std::string&)> sql;
    // The client's command line for a query, its output to /dev/null.
    std::function<std::vector<std::string>()> clientArgv;
    std::string series;  // rows 0 .. n-1 as a FROM clause with the column i
};

// The rows of one phase: variable rows (with their descriptions) or
// expression rows, each combination of name, host and instance once.
bool load(const Engine& e, bool variables, int n) {
    std::string name = variables ? "'v' || (i % 1000)" : "'e' || (i % 1000)";
    std::string s = "DELETE FROM colData; DELETE FROM varInfo; DELETE FROM expInfo;\n";
    s += variables ? "INSERT INTO varInfo SELECT 'v' || i, 'name' || i, 'INTEGER', 'u' FROM " + e.series + " WHERE i < 1000;\n"
                   : "INSERT INTO expInfo SELECT 'e' || i, '(a+b)', 'e' || i, 'desc', 'u' FROM " + e.series +
                         " WHERE i < 1000;\n";
    s += "INSERT INTO colData SELECT " + std::string(variables ? name + ", NULL" : "NULL, " + name) +
         ", '2026-01-01 00:00:00', i, 1767225600 + i, 'host' || ((i / 1000) % 50), '10.0.0.1', "
         "'' || ((i / 50000) % 20), NULL, i * 0.5 FROM " +
         e.series + " WHERE i < " + std::to_string(n) + ";\n";
    qztest::RunResult r = e.sql(s);
    if (r.exitCode() != 0) return fail(std::string(e.name) + ": load: " + r.err);
    return true;
}

struct Case {
    const char* what;
    std::vector<std::string> tool;
    const char* groupBy;
};

bool measure(const Engine& e, const Case& c, int rounds, int n) {
    qzbench::Figure ours, anchor, oursRss, anchorRss;
    bool ok = true;
    // The groups: every combination once.
    double groups = n;
    qzbench::inTurns(rounds, {[&] {
                                  if (!ok) return;
                                  Run r = measured(c.tool);
                                  if (r.exit != 0) ok = fail(std::string(e.name) + ": " + c.what + " failed");
                                  ours.add(groups / r.seconds);
                                  oursRss.add(double(r.maxRssKb) / 1024);
                              },
                              [&] {
                                  if (!ok) return;
                                  std::vector<std::string> argv = e.clientArgv();
                                  Run r = measured(argv, std::string(c.groupBy) + "\n");
                                  if (r.exit != 0) ok = fail(std::string(e.name) + ": " + e.client + " failed");
                                  anchor.add(groups / r.seconds);
                                  anchorRss.add(double(r.maxRssKb) / 1024);
                              }});
    if (!ok) return false;
    qzbench::Figure ratio = ours.over(anchor);
    std::string what = std::string(c.what) + " over " + std::to_string(n) + " colData rows on " + e.name + " vs " +
                       e.client + " GROUP BY";
    printf("%-12s %-28s %12.0f %12.0f %8.3f %10.0f %10.0f\n", e.name, c.what, anchor.median(), ours.median(),
           ratio.median(), anchorRss.median(), oursRss.median());
    qzbench::warnIfUntrusted(e.name, ratio);
    qzbench::goalLine({what.c_str(), " groups/s", "%.0f", false, 0.9}, anchor, ours, ratio);
    std::string rss = "peak RSS of " + std::string(c.what) + " on " + e.name + " vs " + e.client;
    qzbench::figureLine(rss.c_str(), " MiB", "%.0f", anchorRss, oursRss, oursRss.over(anchorRss));
    return true;
}

bool engine(const Engine& e, int rounds) {
    const int n = rowsWanted();
    const std::string dn = "/dev/null";
    const std::vector<std::string> base = {"-O", dn};
    const char* varGroup =
        "SELECT v.varID, v.varName, v.varType, v.varUnits, c.instance, c.hostName, count(*) FROM varInfo v "
        "JOIN colData c ON c.varID = v.varID GROUP BY v.varID, v.varName, v.varType, v.varUnits, c.instance, "
        "c.hostName;";
    const char* expGroup =
        "SELECT e.expName, e.expression, e.expDesc, e.expUnits, c.instance, c.hostName, count(*) FROM expInfo e "
        "JOIN colData c ON c.expName = e.expName GROUP BY e.expName, e.expression, e.expDesc, e.expUnits, "
        "c.instance, c.hostName;";
    const char* hostGroup =
        "SELECT hostName, instance, varID, expName, count(*) FROM colData GROUP BY hostName, instance, varID, "
        "expName;";
    if (!load(e, true, n)) return false;
    if (!measure(e, {"zrDataSumCol -V", {qztest::binPath("zrDataSumCol"), "-V", "-O", dn}, varGroup}, rounds, n))
        return false;
    if (!measure(e, {"zrHostSumCol", {qztest::binPath("zrHostSumCol"), "-O", dn}, hostGroup}, rounds, n)) return false;
    if (!load(e, false, n)) return false;
    return measure(e, {"zrDataSumCol -E", {qztest::binPath("zrDataSumCol"), "-E", "-O", dn}, expGroup}, rounds, n);
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setenv("TZ", "UTC", 1);
    const int rounds = qzbench::rounds(argc > 1 ? atoi(argv[1]) : 5);
    printf("collection summaries, groups per second and peak RSS (MiB):\n");
    printf("%-12s %-28s %12s %12s %8s %10s %10s\n", "engine", "tool", "anchor", "ours", "ratio", "anchor RSS",
           "our RSS");

    const std::string file = "/usr/QZ/databases/bench.sqlite";
    if (!configure("sqlite:" + file)) return 1;
    Engine lite{"SQLite", "sqlite3",
                [&](const std::string& s) {
                    return qztest::runProgram({"/usr/bin/sqlite3", "-bail", "-cmd", ".timeout 10000", file}, s, {},
                                              kTimeoutMs);
                },
                [&] { return std::vector<std::string>{"/usr/bin/sqlite3", "-bail", file}; },
                "(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) SELECT i FROM n)"};
    if (!engine(lite, rounds)) return 1;

    qztest::PgServer pg;
    if (!pg.available()) {
        // Under CI what the benchmark needs is installed: a missing server fails.
        if (qztest::underCI()) return fail("PostgreSQL: " + pg.error()) ? 0 : 1;
        printf("PostgreSQL: not run: %s\n", pg.error().c_str());
        return 0;
    }
    if (!pg.ok()) return fail("PostgreSQL: " + pg.error()) ? 0 : 1;
    if (!configure("postgresql:" + pg.conninfo())) return 1;
    Engine post{"PostgreSQL", "psql", [&](const std::string& s) { return pg.psql(s); },
                [&] {
                    return std::vector<std::string>{pg.program("psql"), "-X", "-A", "-t", "-q", "-v",
                                                    "ON_ERROR_STOP=1", pg.conninfo()};
                },
                "generate_series(0, 999999) AS g(i)"};
    return engine(post, rounds) ? 0 : 1;
}
