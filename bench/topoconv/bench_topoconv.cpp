// qztopoconv on the engine benchmark's topology (10,000 nodes with three
// interfaces each on 1,000 segments of 100 networks): -R from the private
// store into the relational store, then -F back into an empty private store,
// on SQLite and on PostgreSQL. Each figure is rows per second (the rows the
// relational tables hold after -R) and the run's total time, set beside the
// same rows loaded by the engine's own bulk loader in the same run:
// `sqlite3 .import` of each table's CSV into an empty copy of the schema,
// and `psql \copy` into an empty database with the same tables.
//
// SQLite runs in rounds (a fresh relational store and a fresh private copy
// each, the anchor's import in turn): its figures are the rounds' medians
// with their spread. PostgreSQL's run is made once, as its own server takes
// a while to come up and to fill.
//
// The program re-runs itself inside tools/qz-isolate (private namespaces and
// a fresh /usr/QZ), so it never touches the station's own stores. The
// PostgreSQL server is the tests' own (started in a temporary directory);
// without the server binaries its lines say so and the SQLite ones stand.
#include "../figures.h"
#include "../reexec_isolated.h"
#include "qzpgserver.h"
#include "qztest.h"
#include "topo_handle.h"
#include "topo_lists.h"
#include "topo_ndbm.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kNets = 100, kSegsPerNet = 10, kNodes = 10000, kIfsPerNode = 3;
const int kSegs = kNets * kSegsPerNet;
const int kTimeoutMs = 30 * 60 * 1000;

const char* const kTables[] = {"topoinfo",     "classtable", "objecttable", "memberof",      "coupledwith",
                               "networkclass", "segmentclass", "nodeclass", "interfaceclass"};

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The layout of bench/topm: the same ids, names and addresses.
TopoObjectId netId(int n) { return 1000 + n; }
TopoObjectId segId(int s) { return 2000 + s; }
TopoObjectId nodeId(int k) { return 100000 + 4 * k; }
TopoObjectId ifId(int k, int j) { return nodeId(k) + 1 + j; }
int segOf(int k, int j) { return (kIfsPerNode * k + j) % kSegs; }
int netOfSeg(int s) { return s / kSegsPerNet; }
std::string hostName(int k) { return "host" + std::to_string(k) + ".bench.example"; }
uint32_t ifAddr(int k, int j) {
    int s = segOf(k, j);
    int slot = (kIfsPerNode * k + j) / kSegs;
    return htonl((10u << 24) | (static_cast<uint32_t>(netOfSeg(s)) << 16) |
                 (static_cast<uint32_t>(s % kSegsPerNet) << 8) | static_cast<uint32_t>(slot + 1));
}

bool fail(const std::string& what) {
    fprintf(stderr, "bench_topoconv: %s\n", what.c_str());
    return false;
}

bool buildTopology(const char* dbname) {
    TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, dbname, nullptr);
    if (th == nullptr) return fail(std::string("open: ") + topoErrorText(nullptr));
    th->gflags |= TOPO_GF_KEEP_TIMES;
    const TimeStamp at = 1000000000;
    TopoInfo ti = newTopoInfo();
    ti->topo_obj.obj_id = 1;
    ti->topo_obj.obj_ctime = ti->topo_obj.obj_mtime = at;
    ti->topo_netcnt = kNets;
    ti->topo_segcnt = kSegs;
    ti->topo_nodecnt = kNodes;
    ti->topo_ifcnt = kNodes * kIfsPerNode;
    bool ok = updateTopoInfo(th, ti) >= 0;
    freeTopoInfo(ti);
    for (int n = 0; ok && n < kNets; n++) {
        Network w = newNetworkByNumber(htonl((10u << 24) | (static_cast<uint32_t>(n) << 16)), htonl(0xFFFF0000u),
                                       nullptr);
        w->net_obj.obj_id = netId(n);
        w->net_obj.obj_ctime = w->net_obj.obj_mtime = at;
        ok = updateNetwork(th, w) >= 0;
        freeNetwork(w);
    }
    for (int s = 0; ok && s < kSegs; s++) {
        Segment g = newSegment(("seg" + std::to_string(s)).c_str(), TOPO_BUS_SEG);
        g->seg_obj.obj_id = segId(s);
        g->seg_obj.obj_ctime = g->seg_obj.obj_mtime = at;
        g->seg_netid = netId(netOfSeg(s));
        g->seg_segid = static_cast<segid_t>(s % kSegsPerNet + 1);
        ok = updateSegment(th, g) >= 0;
        freeSegment(g);
    }
    ndbmBeginBatch(th);
    for (int k = 0; ok && k < kNodes; k++) {
        NodeInfo node = newNode(hostName(k).c_str(), 2, 0, 1);
        node->node_obj.obj_id = nodeId(k);
        node->node_obj.obj_ctime = node->node_obj.obj_mtime = at;
        for (int j = 0; j < kIfsPerNode; j++) {
            Octet lla[6] = {0x08, 0x00, static_cast<Octet>(k >> 8), static_cast<Octet>(k), static_cast<Octet>(j), 1};
            IfInfo i = newInterface("en", 6, 2, ifAddr(k, j), htonl(0xFFFF0000u), 6, lla, 0);
            i->if_obj.obj_id = ifId(k, j);
            i->if_obj.obj_ctime = i->if_obj.obj_mtime = at;
            i->if_segid = segId(segOf(k, j));
            i->if_netid = netId(netOfSeg(segOf(k, j)));
            attachInterface(node, i);
        }
        ok = updateNodeInfo(th, node) >= 0;
        freeNode(node);
    }
    ndbmEndBatch(th);
    if (!ok) fail(std::string("store: ") + topoErrorText(th));
    closeTopologyHandle(th);
    return ok;
}

// Nodes in a private store, or -1.
int nodesIn(const char* dbname) {
    TopoHandle th = openTopologyDatabase(TOPO_DB_NDBM, dbname, nullptr);
    if (th == nullptr) return -1;
    Wrapper list = listNodes(th);
    int n = wrapperListLength(list);
    wrapperListFreeAll(list);
    closeTopologyHandle(th);
    return n;
}

// The relational store named in dbconf.dat, its tables made by the schema
// installer.
bool configure(const std::string& instanceLine) {
    mkdir("/usr/QZ/conf", 0755);
    mkdir("/usr/QZ/log", 0755);
    qztest::writeFile("/usr/QZ/conf/qdl.conf", "topobench " + instanceLine + "\n", 0640);
    qztest::writeFile("/usr/QZ/conf/dbconf.dat", "QDL\n\n\ntopobench\n\n\n0\n", 0644);
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qztoposchema"), "topobench"}, "", {}, kTimeoutMs);
    if (r.exitCode() != 0) return fail("qztoposchema: " + r.err);
    return true;
}

struct Figures {
    bool ran = false;
    long rows = 0;
    double toSql = 0, fromSql = 0, anchor = 0;  // seconds
};

bool timeConversion(const char* option, const char* dbname, double& took) {
    Clock::time_point t0 = Clock::now();
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qztopoconv"), option}, "",
                                             {std::string("TOPM_DATABASE=") + dbname}, kTimeoutMs);
    took = seconds(t0);
    if (r.exitCode() != 0) return fail(std::string("qztopoconv ") + option + ": exit " +
                                       std::to_string(r.exitCode()) + ": " + r.err);
    return true;
}

long count(const std::string& out) { return atol(out.c_str()); }

// ---- SQLite --------------------------------------------------------------------------------

bool runSqlite(Figures& f, int round) {
    const std::string db = "/usr/QZ/databases/topobench.sqlite";
    const std::string anchorDb = "/tmp/topoconv_anchor.sqlite";
    const std::string copy = "fromsqlite" + std::to_string(round);
    mkdir("/usr/QZ/databases", 0755);
    unlink(db.c_str());
    f.rows = 0;
    if (!configure("sqlite:" + db)) return false;
    if (!timeConversion("-R", "default", f.toSql)) return false;
    if (!timeConversion("-F", copy.c_str(), f.fromSql)) return false;
    if (nodesIn(copy.c_str()) != kNodes) return fail("-F into SQLite's copy lost nodes");

    // The same rows as CSV, and an empty copy of the schema to load them into.
    std::string script = ".mode csv\n";
    for (const char* t : kTables) {
        std::string csv = std::string("/tmp/topoconv_") + t + ".csv";
        qztest::RunResult r = qztest::runProgram({"/usr/bin/sqlite3", "-csv", db, std::string("SELECT * FROM ") + t}, "", {},
                                                 kTimeoutMs);
        if (r.exitCode() != 0) return fail(std::string("sqlite3 export ") + t + ": " + r.err);
        qztest::writeFile(csv, r.out);
        f.rows += count(qztest::runProgram({"/usr/bin/sqlite3", db, std::string("SELECT count(*) FROM ") + t}).out);
        script += ".import " + csv + " " + t + "\n";
    }
    qztest::RunResult schema = qztest::runProgram({"/usr/bin/sqlite3", db, ".schema"});
    unlink(anchorDb.c_str());
    if (qztest::runProgram({"/usr/bin/sqlite3", anchorDb}, schema.out).exitCode() != 0) return fail("sqlite3 schema copy");
    Clock::time_point t0 = Clock::now();
    qztest::RunResult load = qztest::runProgram({"/usr/bin/sqlite3", anchorDb}, script, {}, kTimeoutMs);
    f.anchor = seconds(t0);
    if (load.exitCode() != 0) return fail("sqlite3 .import: " + load.err);
    long loaded = 0;
    for (const char* t : kTables)
        loaded += count(qztest::runProgram({"/usr/bin/sqlite3", anchorDb, std::string("SELECT count(*) FROM ") + t}).out);
    if (loaded != f.rows) return fail("sqlite3 .import loaded " + std::to_string(loaded) + " rows");
    f.ran = true;
    return true;
}

// ---- PostgreSQL ----------------------------------------------------------------------------

bool runPostgres(Figures& f, std::string& why) {
    qztest::PgServer pg;
    if (!pg.available()) {
        why = pg.error();
        return true;
    }
    if (!pg.ok()) return fail("PostgreSQL: " + pg.error());
    if (!configure("postgresql:" + pg.conninfo())) return false;
    if (!timeConversion("-R", "default", f.toSql)) return false;
    if (!timeConversion("-F", "frompostgres", f.fromSql)) return false;
    if (nodesIn("frompostgres") != kNodes) return fail("-F into PostgreSQL's copy lost nodes");

    if (!pg.createDatabase("anchor")) return fail("CREATE DATABASE anchor");
    qztest::RunResult schema = qztest::runProgram(
        {pg.program("pg_dump"), "-s", "-h", pg.directory(), "-p", std::to_string(pg.port()), "-U", pg.user(),
         pg.database()});
    if (schema.exitCode() != 0) return fail("pg_dump -s: " + schema.err);
    qztest::RunResult made = pg.psql(schema.out, "anchor");
    if (made.exitCode() != 0) return fail("schema copy: " + made.err);
    std::string out, in;
    for (const char* t : kTables) {
        std::string csv = std::string("/tmp/topoconv_pg_") + t + ".csv";
        out += std::string("\\copy ") + t + " TO '" + csv + "' CSV\n";
        in += std::string("\\copy ") + t + " FROM '" + csv + "' CSV\n";
        f.rows += count(pg.psql(std::string("SELECT count(*) FROM ") + t + ";").out);
    }
    qztest::RunResult exported = pg.psql(out);
    if (exported.exitCode() != 0) return fail("psql \\copy TO: " + exported.err);
    Clock::time_point t0 = Clock::now();
    qztest::RunResult load = pg.psql(in, "anchor");
    f.anchor = seconds(t0);
    if (load.exitCode() != 0) return fail("psql \\copy FROM: " + load.err);
    long loaded = 0;
    for (const char* t : kTables) loaded += count(pg.psql(std::string("SELECT count(*) FROM ") + t + ";", "anchor").out);
    if (loaded != f.rows) return fail("psql \\copy loaded " + std::to_string(loaded) + " rows");
    f.ran = true;
    return true;
}

// The rounds of SQLite: each direction's rate and the anchor's, with the
// ratio of each round.
void reportRounds(const std::vector<Figures>& rounds) {
    qzbench::Figure anchor, to, from;
    for (const Figures& f : rounds) {
        anchor.add(f.rows / f.anchor);
        to.add(f.rows / f.toSql);
        from.add(f.rows / f.fromSql);
    }
    // Goals from the tool's figures as it is (0.33x and 0.17x of the bulk
    // loader): a third slower fails. The conversion is a tool an operator
    // runs once, on a store of a size it reads whole, so its goal is to stay
    // within a small factor of the bulk loader, not to match it.
    struct Row {
        const char* what;
        const qzbench::Figure* figure;
        double atLeast;
    };
    for (const Row& row : {Row{"-R into SQLite", &to, 0.25}, Row{"-F from SQLite", &from, 0.12}}) {
        const qzbench::Figure ratio = row.figure->over(anchor);
        printf("%-20s %-16s %14.0f %12.0f %8.3f   (median of %zu, spread %.0f%%)\n", row.what, "sqlite3 .import",
               anchor.median(), row.figure->median(), ratio.median(), ratio.rounds(), ratio.spread() * 100);
        qzbench::warnIfUntrusted(row.what, ratio);
        qzbench::goalLine({(std::string("qztopoconv ") + row.what + " / sqlite3 .import").c_str(), " rows/s", "%.0f",
                           false, row.atLeast},
                          anchor, *row.figure, ratio);
    }
}

void report(const char* engine, const char* anchor, const Figures& f) {
    double a = f.rows / f.anchor;
    for (const auto& row : {std::make_pair("-R into ", f.toSql), std::make_pair("-F from ", f.fromSql)}) {
        double ours = f.rows / row.second;
        printf("%-20s %-16s %14.0f %12.0f %8.3f   (%.2f s; %s %.2f s)\n", (row.first + std::string(engine)).c_str(),
               anchor, a, ours, ours / a, row.second, anchor, f.anchor);
        qzbench::Figure theirs, mine;
        theirs.add(a);
        mine.add(ours);
        qzbench::figureLine((std::string("qztopoconv ") + row.first + engine + " / " + anchor).c_str(), " rows/s",
                            "%.0f", theirs, mine, mine.over(theirs),
                            "one run, as the server takes its own while to come up and fill: no median to judge");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    if (!buildTopology("default")) return 1;
    const int kRounds = qzbench::rounds(argc > 1 ? atoi(argv[1]) : 3);
    std::vector<Figures> rounds(static_cast<size_t>(kRounds > 0 ? kRounds : 1));
    Figures pg;
    std::string pgWhy;
    for (size_t r = 0; r < rounds.size(); ++r)
        if (!runSqlite(rounds[r], static_cast<int>(r))) return 1;
    if (!runPostgres(pg, pgWhy)) return 1;
    const Figures& lite = rounds.back();
    printf("qztopoconv, 10,000 nodes x 3 interfaces, 1,000 segments, 100 networks (%ld rows in the tables):\n",
           lite.rows);
    printf("%-20s %-16s %14s %12s %8s\n", "run", "anchor", "anchor rows/s", "ours rows/s", "ratio");
    reportRounds(rounds);
    if (pg.ran)
        report("PostgreSQL (one run)", "psql \\copy", pg);
    else
        printf("PostgreSQL: not run: %s\n", pgWhy.c_str());
    // The closing line: every run together, in time (SQLite's last round).
    double ours = lite.toSql + lite.fromSql + pg.toSql + pg.fromSql;
    double anchors = 2 * (lite.anchor + pg.anchor);
    printf("all runs: anchors (each load counted once per direction) %.2f s, qztopoconv %.2f s, ratio %.3f\n",
           anchors, ours, anchors / ours);
    return 0;
}
