// The topology model at scale: V vertices, V/10 graphs holding them as
// members (ten each) and V/2 arcs between vertices, created through the
// naming tree and set up through their handlers (the arcs' ends with
// INITIALIZE, which fills the vertices' attached arcs; the members with
// LOCAL_ADD, which tells each vertex its graph), then every instance found
// by a name built afresh, then one attribute of each (its label) changed
// with LOCAL_REPLACE. Each creation and each change is one request: the
// entries it records are built and offered after it, as the daemon does,
// through a dispatcher like the daemon's, which listens whether a session
// is there or not (here none is). Every entry offered is counted: a phase
// whose entries were not all offered, one of each object and kind, fails
// the run. Each phase's rate is set beside raw SQLite inserting,
// selecting by key and updating the same rows, one transaction a phase, in
// the same run and in turns. The run at V = 100,000 is set beside one at
// V = 10,000: the time per object must not grow with the model (no walk of
// a long child list per name). One graph of 10,000 members and 30,000 arcs
// is set beside one of 1,000 and 3,000 the same way (no walk of a graph's
// lists per row). Peak memory closes the report.
//
// The program re-runs itself inside tools/qz-isolate, like the tests.
#include "../figures.h"
#include "../reexec_isolated.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "gtmmodel.h"
#include "gtmmodelserver.h"
#include "gtmnametree.h"
#include "gtmnotif.h"
#include "gtmnotifqueue.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Size {
    int vertices, graphs, arcs;
    long objects() const { return vertices + graphs + arcs; }
};

Size sized(int v) { return {v, v / 10, v / 2}; }

const long kVertexProtocol = 6;
const char kGraphProtocol[] = "1.3.6.1.4.1.2.1";

// A name written into a buffer on the stack: neither side pays for a heap
// string to build it.
struct Name {
    char bytes[48];
    unsigned int length;
    const char* c_str() const { return bytes; }
};

Name vertexName(int i) {
    Name n;
    n.length = static_cast<unsigned int>(snprintf(n.bytes, sizeof n.bytes, "vertex-%d.bench.example", i));
    return n;
}
Name graphName(int i) {
    Name n;
    n.length = static_cast<unsigned int>(snprintf(n.bytes, sizeof n.bytes, "graph-%d", i));
    return n;
}

// A request's bytes as the tree's calls take them, without a copy: the
// name the tree keeps copies what it needs.
class TextView : public OctetString {
public:
    // The name must outlive the view.
    explicit TextView(const Name& n) {
        octetString = const_cast<char*>(n.bytes);
        octetLength = n.length;
    }
    explicit TextView(const char* s) {
        octetString = const_cast<char*>(s);
        octetLength = static_cast<unsigned int>(strlen(s));
    }
    ~TextView() { restart(); }
};
// Arc i runs from vertex i to vertex i + 1 (mod V), index 1.
int arcA(int i) { return i; }
int arcZ(int i, int v) { return (i + 1) % v; }

// A value a handler takes over, so on the heap.
OctetString text(const char* s) { return OctetString(s, static_cast<unsigned int>(strlen(s))); }

Dn* vertexDn(int i) {
    Name vn = vertexName(i);
    TextView n(vn);
    Dn* dn = new Dn(VERTEX_NAME_BINDING);
    dn->setIndex(kVertexProtocol, &n);
    return dn;
}

Dn* graphDn(int i) {
    Name gn = graphName(i);
    TextView p(kGraphProtocol), n(gn);
    Dn* dn = new Dn(GRAPH_NAME_BINDING);
    dn->setIndex(&p, &n);
    return dn;
}

Dn* arcDn(int i, int v) {
    Name an = vertexName(arcA(i)), zn = vertexName(arcZ(i, v));
    TextView a(an), z(zn);
    Dn* dn = new Dn(ARC_VERTEX_VERTEX_NAME_BINDING);
    dn->setIndex(kVertexProtocol, &a, kVertexProtocol, &z, 1L);
    return dn;
}

// The entries offered, by kind and table.
struct Tally {
    long entries[gtmGetDeleteable + 1][trapGenerationId + 1] = {};
    long of(gtmNotification kind, tableIds table) const { return entries[kind][table]; }
    long total() const {
        long n = 0;
        for (const auto& kind : entries)
            for (long e : kind) n += e;
        return n;
    }
};

// The daemon's dispatcher: it listens whether a session is there or not
// (the daemon counts the model's objects by the creations and deletions it
// is told) and offers every entry to the sessions, here none. It counts
// what it was offered: entries built and not handed over fail the run.
class Listener : public TMSDispatcher {
public:
    Listener() : TMSDispatcher(nullptr) {}
    void sendAllAppl(Entry& e) override {
        const unsigned kind = static_cast<unsigned>(e.getNotifId()), table = static_cast<unsigned>(e.getTableId());
        if (kind <= gtmGetDeleteable && table <= trapGenerationId) ++tally.entries[kind][table];
        else ++strange;
        TMSDispatcher::sendAllAppl(e);
    }
    bool notifListened() const override { return true; }
    // What was offered since the last call, which starts a new count.
    Tally take() {
        if (strange != 0) die("an entry of an unknown kind or table was offered");
        Tally t = tally;
        tally = Tally();
        return t;
    }

private:
    [[noreturn]] static void die(const char* what) {
        fprintf(stderr, "bench_gtm: %s\n", what);
        exit(1);
    }
    Tally tally;
    long strange = 0;
};

Listener* listener = nullptr;

struct Rates {
    double create, find, change;  // objects per second
    long modelKb;                 // resident growth while the model was built
    // Nanoseconds per object over the three phases.
    double perObject() const { return 1e9 / create + 1e9 / find + 1e9 / change; }
};

[[noreturn]] void die(const char* what) {
    fprintf(stderr, "bench_gtm: %s\n", what);
    exit(1);
}

long residentKb() {
    FILE* f = fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f != nullptr) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One count of entries a phase must have offered.
struct Offered {
    gtmNotification kind;
    tableIds table;
    long count;
};

// The phase's entries were all offered: each count as listed, no others.
void expectOffered(const char* phase, const Tally& t, std::initializer_list<Offered> wanted) {
    long sum = 0;
    for (const Offered& w : wanted) {
        sum += w.count;
        if (t.of(w.kind, w.table) != w.count) {
            fprintf(stderr, "bench_gtm: %s: %ld entries of kind %d of table %d offered, not %ld\n", phase,
                    t.of(w.kind, w.table), static_cast<int>(w.kind), static_cast<int>(w.table), w.count);
            exit(1);
        }
    }
    if (t.total() != sum) {
        fprintf(stderr, "bench_gtm: %s: %ld entries offered, not %ld:", phase, t.total(), sum);
        for (unsigned kind = 0; kind <= gtmGetDeleteable; ++kind)
            for (unsigned table = 0; table <= trapGenerationId; ++table)
                if (t.entries[kind][table] != 0)
                    fprintf(stderr, " %ld of kind %u of table %u", t.entries[kind][table], kind, table);
        fprintf(stderr, "\n");
        exit(1);
    }
}

Rates runModel(const Size& s) {
    Rates r{};
    long before = residentKb();
    std::vector<Top*> vertices(s.vertices), graphs(s.graphs), arcs(s.arcs);
    Clock::time_point t0 = Clock::now();
    // Each creation is one request: its creation entry is built and sent
    // (to the listener) when it has been applied.
    for (int i = 0; i < s.vertices; ++i) {
        Top* t = nullptr;
        if (_rootName.createOrGetInstance(vertexDn(i), t) != 2) die("vertex not made");
        vertices[i] = t;
        OctetString label = text("v");
        dynamic_cast<Common7603*>(t)->handleLabel(INITIALIZE, label);
        SendNotif();
    }
    for (int g = 0; g < s.graphs; ++g) {
        Top* t = nullptr;
        if (_rootName.createOrGetInstance(graphDn(g), t) != 2) die("graph not made");
        graphs[g] = t;
        ObjectLstSet members;
        for (int k = 0; k < 10; ++k) members.append(GetDN(vertices[g * 10 + k]));
        dynamic_cast<Graph7603*>(t)->handleMember(LOCAL_ADD, members);
        SendNotif();
    }
    for (int i = 0; i < s.arcs; ++i) {
        Top* t = nullptr;
        if (_rootName.createOrGetInstance(arcDn(i, s.vertices), t) != 2) die("arc not made");
        arcs[i] = t;
        Arc* arc = dynamic_cast<Arc*>(t);
        Dn* a = GetDN(vertices[arcA(i)]);
        Dn* z = GetDN(vertices[arcZ(i, s.vertices)]);
        arc->handleAEndpointName(INITIALIZE, a);
        arc->handleZEndpointName(INITIALIZE, z);
        SendNotif();
    }
    r.create = s.objects() / seconds(t0);
    r.modelKb = residentKb() - before;
    expectOffered("create", listener->take(),
                  {{gtmCreate, vertexTableId, s.vertices}, {gtmCreate, graphTableId, s.graphs},
                   {gtmCreate, arcTableId, s.arcs}});

    t0 = Clock::now();
    long found = 0;
    // A request's name lives as long as the request: on the stack.
    for (int i = 0; i < s.vertices; ++i) {
        Dn dn(VERTEX_NAME_BINDING);
        Name vn = vertexName(i);
        TextView n(vn);
        dn.setIndex(kVertexProtocol, &n);
        found += _rootName.getInstance(&dn) == vertices[i];
        dn.deleteDnValue();
    }
    for (int g = 0; g < s.graphs; ++g) {
        Dn dn(GRAPH_NAME_BINDING);
        Name gn = graphName(g);
        TextView p(kGraphProtocol), n(gn);
        dn.setIndex(&p, &n);
        found += _rootName.getInstance(&dn) == graphs[g];
        dn.deleteDnValue();
    }
    for (int i = 0; i < s.arcs; ++i) {
        Dn dn(ARC_VERTEX_VERTEX_NAME_BINDING);
        Name an = vertexName(arcA(i)), zn = vertexName(arcZ(i, s.vertices));
        TextView a(an), z(zn);
        dn.setIndex(kVertexProtocol, &a, kVertexProtocol, &z, 1L);
        found += _rootName.getInstance(&dn) == arcs[i];
        dn.deleteDnValue();
    }
    r.find = s.objects() / seconds(t0);
    if (found != s.objects()) die("an instance was not found by its name");

    t0 = Clock::now();
    for (std::vector<Top*>* set : {&vertices, &graphs, &arcs})
        for (Top* t : *set) {
            OctetString label = text("changed");
            dynamic_cast<Common7603*>(t)->handleLabel(LOCAL_REPLACE, label);
            SendNotif();
        }
    r.change = s.objects() / seconds(t0);
    expectOffered("change", listener->take(),
                  {{gtmAVC, vertexTableId, s.vertices}, {gtmAVC, graphTableId, s.graphs}, {gtmAVC, arcTableId, s.arcs}});
    // The deletions' entries go out with the teardown, outside the phases.
    _rootName.removeSubtree();
    SendNotif();
    expectOffered("teardown", listener->take(),
                  {{gtmDelete, vertexTableId, s.vertices}, {gtmDelete, graphTableId, s.graphs},
                   {gtmDelete, arcTableId, s.arcs}});
    return r;
}

// One graph of m members and 3m member arcs, its rows added one request
// each as the members' and member arcs' traps add them, then every member
// row found by index and by name on a view of the list (as the trap
// methods look a row up), then every member row's label changed: the time
// per row must not grow with the graph (no walk of its lists per row).
double runLargeGraph(int m) {
    const int arcs = 3 * m;
    std::vector<Dn*> members(m), arcNames(arcs);
    Top* t = nullptr;
    if (_rootName.createOrGetInstance(graphDn(0), t) != 2) die("large graph not made");
    auto* g = dynamic_cast<Graph7603*>(t);
    for (int i = 0; i < m; ++i) {
        if (_rootName.createOrGetInstance(vertexDn(i), t) != 2) die("member not made");
        members[i] = GetDN(t);
    }
    for (int i = 0; i < arcs; ++i) {
        Name an = vertexName(i % m), zn = vertexName((i % m + 1) % m);
        TextView a(an), z(zn);
        Dn* dn = new Dn(ARC_VERTEX_VERTEX_NAME_BINDING);
        dn->setIndex(kVertexProtocol, &a, kVertexProtocol, &z, static_cast<long>(i / m + 1));
        if (_rootName.createOrGetInstance(dn, t) != 2) die("arc not made");
        arcNames[i] = GetDN(static_cast<CTop*>(dynamic_cast<Arc7603*>(t)));
    }
    SendNotif();
    expectOffered("large graph's objects", listener->take(),
                  {{gtmCreate, graphTableId, 1}, {gtmCreate, vertexTableId, m}, {gtmCreate, arcTableId, arcs}});
    auto row = [](int id, Dn* dn) {
        auto* e = new IndexElement;
        e->indexId = id;
        e->dn = dn;
        e->flags = INDEX_ID | INDEX_DN;
        return e;
    };
    auto apply = [&](handlerReturnCode (Graph7603::*h)(operationType, ObjectLstSet&), operationType op,
                     IndexElement* e) {
        ObjectLstSet one;
        one.append(e);
        if ((g->*h)(op, one) != 0) die("a row was refused");
        SendNotif();
    };
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < m; ++i) apply(&Graph7603::handleIndexMembers, LOCAL_ADD, row(i + 1, members[i]));
    for (int i = 0; i < arcs; ++i) apply(&Graph7603::handleIndexMemberArcs, LOCAL_ADD, row(i + 1, arcNames[i]));
    long found = 0;
    for (int i = 0; i < m; ++i) {
        ObjectLstSet view;
        g->handleIndexMembers(GET, view);
        auto& list = static_cast<ObjectLstIndex&>(view);
        IndexElement* e = list.findByIndex(i + 1);
        found += e != nullptr && list.findByDn(members[i]) == e;
        view.restart();
    }
    if (found != m) die("a member row was not found");
    for (int i = 0; i < m; ++i) {
        IndexElement* e = row(i + 1, members[i]);
        e->label = "changed";
        e->flags |= INDEX_LABEL;
        apply(&Graph7603::handleIndexMembers, LOCAL_REPLACE, e);
    }
    double perRow = 1e9 * seconds(t0) / (m + arcs + 2.0 * m);
    expectOffered("large graph's rows", listener->take(),
                  {{gtmCreate, membersTableId, m}, {gtmCreate, maGraphTableId, arcs}, {gtmAVC, membersTableId, m}});
    _rootName.removeSubtree();
    SendNotif();
    expectOffered("large graph's teardown", listener->take(),
                  {{gtmDelete, graphTableId, 1}, {gtmDelete, vertexTableId, m}, {gtmDelete, arcTableId, arcs},
                   {gtmDelete, membersTableId, m}, {gtmDelete, maGraphTableId, arcs}});
    return perRow;
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "bench_gtm: sqlite: %s\n", err);
        sqlite3_free(err);
        exit(1);
    }
}

Rates runSqlite(const Size& s) {
    Rates r{};
    unlink("/tmp/bench_gtm.sqlite");
    sqlite3* db = nullptr;
    if (sqlite3_open("/tmp/bench_gtm.sqlite", &db) != SQLITE_OK) die("sqlite open");
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
             "CREATE TABLE vertices(protocol INTEGER, name TEXT, label TEXT, PRIMARY KEY(protocol, name));"
             "CREATE TABLE graphs(protocol TEXT, name TEXT, label TEXT, PRIMARY KEY(protocol, name));"
             "CREATE TABLE members(gname TEXT, vname TEXT, PRIMARY KEY(gname, vname));"
             "CREATE TABLE arcs(aname TEXT, zname TEXT, idx INTEGER, label TEXT, PRIMARY KEY(aname, zname, idx));");
    sqlite3_stmt *v, *g, *m, *a;
    sqlite3_prepare_v2(db, "INSERT INTO vertices VALUES(?,?,'v')", -1, &v, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO graphs VALUES(?,?,'')", -1, &g, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO members VALUES(?,?)", -1, &m, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO arcs VALUES(?,?,1,'')", -1, &a, nullptr);
    Clock::time_point t0 = Clock::now();
    exec(db, "BEGIN");
    for (int i = 0; i < s.vertices; ++i) {
        sqlite3_bind_int64(v, 1, kVertexProtocol);
        sqlite3_bind_text(v, 2, vertexName(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(v);
        sqlite3_reset(v);
    }
    for (int k = 0; k < s.graphs; ++k) {
        sqlite3_bind_text(g, 1, kGraphProtocol, -1, SQLITE_STATIC);
        sqlite3_bind_text(g, 2, graphName(k).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(g);
        sqlite3_reset(g);
        for (int j = 0; j < 10; ++j) {
            sqlite3_bind_text(m, 1, graphName(k).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(m, 2, vertexName(k * 10 + j).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(m);
            sqlite3_reset(m);
        }
    }
    for (int i = 0; i < s.arcs; ++i) {
        sqlite3_bind_text(a, 1, vertexName(arcA(i)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(a, 2, vertexName(arcZ(i, s.vertices)).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(a);
        sqlite3_reset(a);
    }
    exec(db, "COMMIT");
    r.create = s.objects() / seconds(t0);
    for (sqlite3_stmt* st : {v, g, m, a}) sqlite3_finalize(st);

    // Selecting and updating walk the same keys, one transaction a phase.
    auto byKey = [&](const char* vertexSql, const char* graphSql, const char* arcSql, long& rows) {
        sqlite3_prepare_v2(db, vertexSql, -1, &v, nullptr);
        sqlite3_prepare_v2(db, graphSql, -1, &g, nullptr);
        sqlite3_prepare_v2(db, arcSql, -1, &a, nullptr);
        Clock::time_point start = Clock::now();
        exec(db, "BEGIN");
        for (int i = 0; i < s.vertices; ++i) {
            sqlite3_bind_int64(v, 1, kVertexProtocol);
            sqlite3_bind_text(v, 2, vertexName(i).c_str(), -1, SQLITE_TRANSIENT);
            rows += sqlite3_step(v) == SQLITE_ROW;
            sqlite3_reset(v);
        }
        for (int k = 0; k < s.graphs; ++k) {
            sqlite3_bind_text(g, 1, kGraphProtocol, -1, SQLITE_STATIC);
            sqlite3_bind_text(g, 2, graphName(k).c_str(), -1, SQLITE_TRANSIENT);
            rows += sqlite3_step(g) == SQLITE_ROW;
            sqlite3_reset(g);
        }
        for (int i = 0; i < s.arcs; ++i) {
            sqlite3_bind_text(a, 1, vertexName(arcA(i)).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(a, 2, vertexName(arcZ(i, s.vertices)).c_str(), -1, SQLITE_TRANSIENT);
            rows += sqlite3_step(a) == SQLITE_ROW;
            sqlite3_reset(a);
        }
        exec(db, "COMMIT");
        double rate = s.objects() / seconds(start);
        for (sqlite3_stmt* st : {v, g, a}) sqlite3_finalize(st);
        return rate;
    };
    long found = 0, updated = 0;
    r.find = byKey("SELECT label FROM vertices WHERE protocol = ? AND name = ?",
                   "SELECT label FROM graphs WHERE protocol = ? AND name = ?",
                   "SELECT label FROM arcs WHERE aname = ? AND zname = ? AND idx = 1", found);
    if (found != s.objects()) die("sqlite lost a row");
    r.change = byKey("UPDATE vertices SET label = 'changed' WHERE protocol = ? AND name = ?",
                     "UPDATE graphs SET label = 'changed' WHERE protocol = ? AND name = ?",
                     "UPDATE arcs SET label = 'changed' WHERE aname = ? AND zname = ? AND idx = 1", updated);
    sqlite3_close(db);
    unlink("/tmp/bench_gtm.sqlite");
    return r;
}

void report(const char* phase, const qzbench::Figure& model, const qzbench::Figure& anchor) {
    qzbench::Figure ratio = model.over(anchor);
    printf("%-7s model %s, sqlite %s, ratio %s%s\n", phase, model.text("%.0f", "/s").c_str(),
           anchor.text("%.0f", "/s").c_str(), ratio.text("%.2f", "x").c_str(),
           ratio.median() >= 2.0 ? "" : "  (below the goal of 2x)");
    qzbench::warnIfUntrusted(phase, model);
    qzbench::warnIfUntrusted(phase, anchor);
    qzbench::goalLine({(std::string("graph model / SQLite, ") + phase + " of vertices, graphs and arcs").c_str(), "/s",
                       "%.0f", false, 2.0},
                      anchor, model, ratio);
}

}  // namespace

int main(int argc, char** argv) {
    if (getenv("QZ_ISOLATED") == nullptr) return reexecIsolated(argc, argv);
    static Listener daemon;
    if (daemon.init() != 0) die("the dispatcher did not start");
    listener = &daemon;
    const int rounds = 7;
    Size big = sized(100000), small = sized(10000);
    // One unrecorded round at the full size warms the allocator and the
    // page cache: every recorded round then reuses memory and pages alike.
    // The first build takes its memory from the system: it gives the
    // model's resident size.
    long modelKb = runModel(big).modelKb;
    runSqlite(big);
    qzbench::Figure mc, mf, mx, sc, sf, sx, perBig, perSmall, rowBig, rowSmall;
    const int kLargeMembers = 10000;
    qzbench::inTurns(rounds, {
        [&] {
            Rates r = runModel(big);
            mc.add(r.create);
            mf.add(r.find);
            mx.add(r.change);
            perBig.add(r.perObject());
        },
        [&] {
            Rates r = runSqlite(big);
            sc.add(r.create);
            sf.add(r.find);
            sx.add(r.change);
        },
        [&] { perSmall.add(runModel(small).perObject()); },
        [&] { rowBig.add(runLargeGraph(kLargeMembers)); },
        [&] { rowSmall.add(runLargeGraph(kLargeMembers / 10)); },
    });
    printf("bench_gtm: %d vertices, %d graphs of 10 members, %d arcs (%ld objects)\n", big.vertices, big.graphs,
           big.arcs, big.objects());
    report("create", mc, sc);
    report("find", mf, sf);
    report("change", mx, sx);
    qzbench::Figure growth = perBig.over(perSmall);
    printf("growth  time per object (create, find, change) at %d vertices %s, at %d %s, ratio %s%s\n", big.vertices,
           perBig.text("%.0f", " ns").c_str(), small.vertices, perSmall.text("%.0f", " ns").c_str(),
           growth.text("%.2f", "x").c_str(), growth.median() <= 1.5 ? "" : "  (above the goal of 1.5x)");
    qzbench::warnIfUntrusted("growth", growth);
    qzbench::goalLine({"graph model: time per object at 100,000 vertices / at 10,000", " ns", "%.0f", true, 1.5},
                      perSmall, perBig, growth);
    qzbench::Figure rowGrowth = rowBig.over(rowSmall);
    printf("large   one graph of %d members and %d member arcs: time per row (add, find, change) %s, at %d "
           "members %s, ratio %s%s\n",
           kLargeMembers, 3 * kLargeMembers, rowBig.text("%.0f", " ns").c_str(), kLargeMembers / 10,
           rowSmall.text("%.0f", " ns").c_str(), rowGrowth.text("%.2f", "x").c_str(),
           rowGrowth.median() <= 1.5 ? "" : "  (above the goal of 1.5x)");
    qzbench::warnIfUntrusted("large", rowGrowth);
    qzbench::goalLine({"graph model: time per row of a graph of 10,000 members / of 1,000", " ns", "%.0f", true, 1.5},
                      rowSmall, rowBig, rowGrowth);
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    printf("memory  model at %d vertices %ld KiB resident, peak of the run %ld KiB\n", big.vertices,
           modelKb, static_cast<long>(ru.ru_maxrss));
    return 0;
}
