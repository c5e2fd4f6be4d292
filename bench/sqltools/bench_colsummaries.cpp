// zrDataSumCol -V, zrDataSumCol -E and zrHostSumCol over the colData rows of
// a collection as it leaves them, some 1,000,000 of variables and as many
// of expressions: 100 variables and 100 expressions collected on 10 hosts,
// 5 instances each, every five minutes for 8 to 25 hours (100 to 300
// samples a group, each group its own number), loaded once, on SQLite
// and on PostgreSQL, beside the same counts by GROUP BY run by sqlite3 and
// psql in the same run: each tool's own statements, the best plain SQL a
// user would write for the summary (zrDataSumCol's grouped under colData's
// index, then joined to the descriptions; zrHostSumCol's two, one a table,
// each grouped in the order of the name's index). Each side is timed from
// the start of its process to its end, writing its output to a file as a
// user's run does, in turns; its peak resident size is taken from the
// kernel when it ends. The figure is rows summarised per second. The
// groups of each summary (its key fields and count) are compared with the
// anchor's GROUP BY rows once, after the first round, and so are the sum
// of the counts (every row once) and their average: a tool that printed
// other groups, fewer, or a count of its own fails the run.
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
#include <stdint.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kTimeoutMs = 30 * 60 * 1000;

// The collection: variables (or expressions) on hosts with instances, a
// group each; a group's samples five minutes apart, 100 to 300 of them
// (some 1,000,000 rows; a quick run 20 to 60 a group).
constexpr int kNames = 100, kHosts = 10, kInstances = 5, kGroups = kNames * kHosts * kInstances;
int fewestSamples() { return qzbench::quick() ? 20 : 100; }
int mostSamples() { return 3 * fewestSamples(); }

bool fail(const std::string& what) {
    fprintf(stderr, "bench_colsummaries: %s\n", what.c_str());
    return false;
}

const char kOurs[] = "/tmp/colsummaries.ours";
const char kTheirs[] = "/tmp/colsummaries.anchor";

// A process run to its end with its standard output to the file (made
// afresh), or to /dev/null: seconds, peak resident kilobytes, exit status.
struct Run {
    double seconds = 0;
    long maxRssKb = 0;
    int exit = -1;
};

Run measured(const std::vector<std::string>& argv, const std::string& input = "", const char* output = nullptr) {
    Run out;
    int in[2];
    if (pipe(in) != 0) return out;
    Clock::time_point t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        int to = output ? open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : open("/dev/null", O_WRONLY);
        dup2(to, 1);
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
    // The client's command line for a query (its output goes to a file).
    std::function<std::vector<std::string>()> clientArgv;
    std::string series;  // rows 0 .. kGroups * mostSamples() - 1 as a FROM clause with the column i
    // The SQL of a time stamp from the SQL of its seconds since the epoch.
    std::function<std::string(const std::string&)> stamp;
};

// The rows of the collection, once for every summary: variable rows (with
// their descriptions) and expression rows, each group's samples in the
// order they were collected; the rows of each kind stored (0 on failure).
struct Stored {
    long variables = 0, expressions = 0;
};
Stored load(const Engine& e) {
    // Row i is sample i / kGroups of group i % kGroups; a group has
    // fewestSamples() to mostSamples() of them, by a spread of its own.
    const std::string group = "(i % " + std::to_string(kGroups) + ")", sample = "(i / " + std::to_string(kGroups) + ")";
    const std::string host = "'host' || ((" + group + " / " + std::to_string(kNames) + ") % " + std::to_string(kHosts) + ")";
    const std::string instance = "'' || (" + group + " / " + std::to_string(kNames * kHosts) + ")";
    const std::string ticks = "(1767225600 + " + sample + " * 300)";
    const std::string samples = "(" + std::to_string(fewestSamples()) + " + (" + group + " * 7919) % " +
                                std::to_string(mostSamples() - fewestSamples() + 1) + ")";
    const std::string names = std::to_string(kNames);
    std::string s = "DELETE FROM colData; DELETE FROM varInfo; DELETE FROM expInfo;\n"
                    "INSERT INTO varInfo SELECT 'v' || i, 'name' || i, 'INTEGER', 'u' FROM " + e.series + " WHERE i < " + names + ";\n"
                    "INSERT INTO expInfo SELECT 'e' || i, '(a+b)', 'e' || i, 'desc', 'u' FROM " + e.series + " WHERE i < " + names + ";\n";
    for (bool variables : {true, false}) {
        const std::string name = std::string(variables ? "'v'" : "'e'") + " || (" + group + " % " + names + ")";
        s += "INSERT INTO colData SELECT " + std::string(variables ? name + ", NULL" : "NULL, " + name) + ", " +
             e.stamp(ticks) + ", " + ticks + " - 300, " + ticks + ", " + host + ", '10.0.0.1', " + instance +
             ", NULL, (i % 977) * 0.5 FROM " + e.series + " WHERE " + sample + " < " + samples + " ORDER BY i;\n";
    }
    s += "SELECT count(varID), count(expName) FROM colData;\n";
    qztest::RunResult r = e.sql(s);
    Stored n;
    if (r.exitCode() != 0) return fail(std::string(e.name) + ": load: " + r.err) ? n : n;
    // The counts, the last line printed ("variables|expressions").
    const size_t bar = r.out.rfind('|');
    const size_t begin = bar == std::string::npos ? 0 : r.out.find_last_not_of("0123456789", bar - 1) + 1;
    if (bar != std::string::npos) {
        n.variables = atol(r.out.c_str() + begin);
        n.expressions = atol(r.out.c_str() + bar + 1);
    }
    if (n.variables <= 0 || n.expressions <= 0) {
        fail(std::string(e.name) + ": load: no count of the rows stored: " + r.out);
        n = Stored();
    }
    return n;
}

// How a summary's output and the anchor's rows are read into groups, one
// line each ("field|field|...|count"), to be compared as sorted lists.
enum class Shape { Variables, Expressions, Hosts };

struct Case {
    const char* what;
    std::vector<std::string> tool;  // writes to kOurs
    const char* groupBy;
    Shape shape;
};

// Each line of a file, read whole, without its newline.
void eachLine(const char* path, const std::function<void(std::string_view)>& line) {
    std::ifstream in(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string_view v(all);
    for (size_t at = 0; at < v.size();) {
        size_t end = v.find('\n', at);
        if (end == std::string_view::npos) end = v.size();
        line(v.substr(at, end - at));
        at = end + 1;
    }
}

std::vector<std::string_view> split(std::string_view l, char by) {
    std::vector<std::string_view> f;
    size_t at = 0;
    for (size_t end; (end = l.find(by, at)) != std::string_view::npos; at = end + 1) f.push_back(l.substr(at, end - at));
    f.push_back(l.substr(at));
    return f;
}

std::vector<std::string_view> words(std::string_view l) {
    std::vector<std::string_view> w;
    for (size_t at = l.find_first_not_of(' '); at != std::string_view::npos; at = l.find_first_not_of(' ', at)) {
        const size_t end = l.find(' ', at);
        w.push_back(l.substr(at, end == std::string_view::npos ? end : end - at));
        at = end;
    }
    return w;
}

using Groups = std::function<void(const std::string&)>;

// The groups a tool printed, each handed to the sink: zrDataSumCol's blocks
// of "\tName:   value" lines ending at Count, or zrHostSumCol's two tables of
// host (on a host's first line only), name, instance and count.
void ourGroups(Shape shape, const Groups& sink) {
    std::string group, host;
    char table = 0;
    eachLine(kOurs, [&](std::string_view l) {
        if (shape != Shape::Hosts) {
            const size_t colon = l.find(':');
            if (l.empty() || l[0] != '\t' || colon == std::string_view::npos) return;
            std::string_view value = l.substr(std::min(l.size(), l.find_first_not_of(' ', colon + 1)));
            if (value == "<null>") value = {};
            if (!group.empty()) group += '|';
            group.append(value.data(), value.size());
            if (l.compare(1, 6, "Count:") == 0) {
                sink(group);
                group.clear();
            }
            return;
        }
        if (l.rfind("Variable Summary:", 0) == 0) table = 'V';
        if (l.rfind("Expression Summary:", 0) == 0) table = 'E';
        const std::vector<std::string_view> w = words(l);
        if (!table || w.size() < 3 || w.size() > 4 || l[0] == '=' || w.back() == "Count") return;
        if (w.size() == 4) host = std::string(w[0]);
        group = std::string(1, table) + "|" + host + "|" + std::string(w[w.size() - 3]) + "|" +
                std::string(w[w.size() - 2]) + "|" + std::string(w.back());
        sink(group);
    });
}

// The anchor's rows, "|" between columns as sqlite3 and psql -A print them:
// zrDataSumCol's fields in its order; zrHostSumCol's as host, instance,
// variable, expression, count and first time, each row of the table of its
// kind.
void anchorGroups(Shape shape, const Groups& sink) {
    eachLine(kTheirs, [&](std::string_view l) {
        if (l.empty()) return;
        if (shape != Shape::Hosts) {
            sink(std::string(l));
            return;
        }
        const std::vector<std::string_view> f = split(l, '|');
        if (f.size() != 6) {
            sink("unread row: " + std::string(l));
            return;
        }
        const bool variable = !f[2].empty();
        sink(std::string(variable ? "V" : "E") + "|" + std::string(f[0]) + "|" + std::string(variable ? f[2] : f[3]) +
             "|" + std::string(f[1]) + "|" + std::string(f[4]));
    });
}

// The groups' count and digest whatever their order: the sum of each one's
// hash. Two lists alike in both are taken as the same; only lists that
// differ are kept and sorted, to show where (a million groups sort in
// seconds).
struct Digest {
    size_t count = 0;
    uint64_t sum = 0;
    // The groups' counts (each group's last field): their sum, least and most.
    long total = 0, least = 0, most = 0;
    void add(const std::string& g) {
        const long n = atol(g.c_str() + g.rfind('|') + 1);
        total += n;
        least = count == 0 ? n : std::min(least, n);
        most = count == 0 ? n : std::max(most, n);
        uint64_t h = 1469598103934665603ull;
        for (unsigned char ch : g) h = (h ^ ch) * 1099511628211ull;
        h ^= h >> 31;
        h *= 0x9e3779b97f4a7c15ull;
        sum += h ^ (h >> 29);
        ++count;
    }
};

// Whether the summary holds the anchor's groups, no more and no fewer, each
// with the anchor's count, and the counts sum to the rows stored.
bool sameGroups(const Engine& e, const Case& c, long rows) {
    Digest ourDigest, theirDigest;
    std::string one;
    ourGroups(c.shape, [&](const std::string& g) {
        if (one.empty()) one = g;
        ourDigest.add(g);
    });
    anchorGroups(c.shape, [&](const std::string& g) { theirDigest.add(g); });
    auto counts = [](const Digest& d) {
        char text[160];
        snprintf(text, sizeof text, "%zu groups, counts %ld to %ld, their sum %ld, on average %.2f", d.count, d.least,
                 d.most, d.total, d.count ? double(d.total) / double(d.count) : 0.0);
        return std::string(text);
    };
    if (ourDigest.count == theirDigest.count && ourDigest.sum == theirDigest.sum) {
        if (ourDigest.total != rows || theirDigest.total != rows)
            return fail(std::string(e.name) + ": " + c.what + ": the counts sum to " + std::to_string(ourDigest.total) +
                        " (the anchor's to " + std::to_string(theirDigest.total) + ") where " + std::to_string(rows) +
                        " rows are stored");
        printf("%-12s %-28s %s, the same as the anchor's (one: %s)\n", e.name, c.what, counts(ourDigest).c_str(),
               one.empty() ? "none" : one.c_str());
        return true;
    }
    printf("%-12s %-28s ours: %s; the anchor's: %s\n", e.name, c.what, counts(ourDigest).c_str(),
           counts(theirDigest).c_str());
    std::vector<std::string> ours, theirs;
    ourGroups(c.shape, [&](const std::string& g) { ours.push_back(g); });
    anchorGroups(c.shape, [&](const std::string& g) { theirs.push_back(g); });
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    auto d = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
    return fail(std::string(e.name) + ": " + c.what + " printed " + std::to_string(ours.size()) +
                " groups, the anchor " + std::to_string(theirs.size()) + "; the first that differ: ours \"" +
                (d.first != ours.end() ? *d.first : "(none)") + "\", the anchor's \"" +
                (d.second != theirs.end() ? *d.second : "(none)") + "\"");
}

// sameGroups in a process of its own: the groups it holds never grow this
// one, whose size a child forked from it would start from (its peak
// resident size, the figure beside the groups, is kept across exec).
bool checkedApart(const Engine& e, const Case& c, long rows) {
    fflush(stdout);
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const bool same = sameGroups(e, c, rows);
        fflush(stdout);
        _exit(same ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return fail("cannot check the groups");
    printf("%-12s %-28s (checked in %.1f s)\n", e.name, c.what,
           std::chrono::duration<double>(Clock::now() - t0).count());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool measure(const Engine& e, const Case& c, int rounds, long rows) {
    qzbench::Figure ours, anchor, oursRss, anchorRss;
    bool ok = true;
    bool checked = false;
    qzbench::inTurns(rounds, {[&] {
                                  if (!ok) return;
                                  unlink(kOurs);  // the tools append to their output file
                                  Run r = measured(c.tool);
                                  if (r.exit != 0) ok = fail(std::string(e.name) + ": " + c.what + " failed");
                                  ours.add(double(rows) / r.seconds);
                                  oursRss.add(double(r.maxRssKb) / 1024);
                              },
                              [&] {
                                  if (!ok) return;
                                  std::vector<std::string> argv = e.clientArgv();
                                  Run r = measured(argv, std::string(c.groupBy) + "\n", kTheirs);
                                  if (r.exit != 0) ok = fail(std::string(e.name) + ": " + e.client + " failed");
                                  anchor.add(double(rows) / r.seconds);
                                  anchorRss.add(double(r.maxRssKb) / 1024);
                                  if (ok && !checked) ok = checkedApart(e, c, rows);
                                  checked = true;
                              }});
    if (!ok) return false;
    qzbench::Figure ratio = ours.over(anchor);
    std::string what = std::string(c.what) + " over " + std::to_string(rows) + " colData rows (" +
                       std::to_string(c.shape == Shape::Hosts ? 2 * kGroups : kGroups) + " groups) on " + e.name + " vs " + e.client + " GROUP BY";
    printf("%-12s %-28s %12.0f %12.0f %8.3f %10.0f %10.0f\n", e.name, c.what, anchor.median(), ours.median(),
           ratio.median(), anchorRss.median(), oursRss.median());
    qzbench::warnIfUntrusted(e.name, ratio);
    qzbench::goalLine({what.c_str(), " rows/s", "%.0f", false, 0.9}, anchor, ours, ratio);
    std::string rss = "peak RSS of " + std::string(c.what) + " on " + e.name + " vs " + e.client;
    qzbench::figureLine(rss.c_str(), " MiB", "%.0f", anchorRss, oursRss, oursRss.over(anchorRss));
    return true;
}

bool engine(const Engine& e, int rounds) {
    const std::string out = kOurs;
    // The summaries' own statements, as a user would write them for the
    // same counts through the database's client: the rows grouped under
    // colData's index by the variable's (expression's) name, host and
    // instance, then the hundred descriptions joined per group, printed in
    // the order the tools print them.
    const char* varGroup =
        "SELECT v.varID, v.varName, v.varType, v.varUnits, g.instance, g.hostName, g.valueCount "
        "FROM (SELECT varID, hostName, instance, count(*) AS valueCount, min(stopTicks) AS firstTicks FROM colData "
        "WHERE varID IS NOT NULL GROUP BY varID, hostName, instance) g JOIN varInfo v ON v.varID = g.varID "
        "ORDER BY g.firstTicks DESC, g.hostName DESC, g.instance DESC, g.varID DESC;";
    const char* expGroup =
        "SELECT e.expName, e.expression, e.expDesc, e.expUnits, g.instance, g.hostName, g.valueCount "
        "FROM (SELECT expName, hostName, instance, count(*) AS valueCount, min(stopTicks) AS firstTicks FROM colData "
        "WHERE expName IS NOT NULL GROUP BY expName, hostName, instance) g JOIN expInfo e ON e.expName = g.expName "
        "ORDER BY g.firstTicks DESC, g.hostName DESC, g.instance DESC, g.expName DESC;";
    // zrHostSumCol's two statements, its variables' table then its
    // expressions', each grouped in the order of the name's index (which
    // holds every column counted) and sorted as printed.
    const char* hostGroup =
        "SELECT hostName, instance, varID, NULL AS expName, count(*) AS valueCount, min(stopTicks) AS firstTicks "
        "FROM colData WHERE varID > '' GROUP BY varID, hostName, instance "
        "ORDER BY hostName DESC, firstTicks DESC, instance DESC, varID DESC, expName DESC;\n"
        "SELECT hostName, instance, NULL AS varID, expName, count(*) AS valueCount, min(stopTicks) AS firstTicks "
        "FROM colData WHERE expName > '' GROUP BY expName, hostName, instance "
        "ORDER BY hostName DESC, firstTicks DESC, instance DESC, varID DESC, expName DESC;";
    // One collection for the three summaries, as a station holds it.
    const Stored rows = load(e);
    if (rows.variables <= 0) return false;
    return measure(e, {"zrDataSumCol -V", {qztest::binPath("zrDataSumCol"), "-V", "-O", out}, varGroup, Shape::Variables},
                   rounds, rows.variables) &&
           measure(e, {"zrHostSumCol", {qztest::binPath("zrHostSumCol"), "-O", out}, hostGroup, Shape::Hosts}, rounds,
                   rows.variables + rows.expressions) &&
           measure(e, {"zrDataSumCol -E", {qztest::binPath("zrDataSumCol"), "-E", "-O", out}, expGroup,
                       Shape::Expressions},
                   rounds, rows.expressions);
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setenv("TZ", "UTC", 1);
    const int rounds = qzbench::rounds(argc > 1 ? atoi(argv[1]) : 5);
    printf("collection summaries, rows summarised per second and peak RSS (MiB):\n");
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
                "(WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(kGroups * mostSamples() - 1) + ") SELECT i FROM n)",
                [](const std::string& t) { return "datetime(" + t + ", 'unixepoch')"; }};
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
                "generate_series(0, " + std::to_string(kGroups * mostSamples() - 1) + ") AS g(i)",
                [](const std::string& t) { return "to_timestamp(" + t + ") AT TIME ZONE 'UTC'"; }};
    return engine(post, rounds) ? 0 : 1;
}
