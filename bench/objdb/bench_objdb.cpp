// Object database throughput on 100,000 objects of five fields each:
//   RawSqliteInsert   the same rows written straight into SQLite with the same
//                     layout and one transaction per object (the anchor)
//   CreateObjects     QZwDbCreateObjectWithValues: one transaction per object;
//                     its "vs_raw" counter is its rate over the raw rate
//   CreateThenSet     QZwDbCreateObjectBySelectionName + QZwDbSetFieldValues
//                     (two transactions), on 10,000 objects
//   LookupByName      QZwDbSelectionNameToObjectId of random names
//   RawLookupByName   the same look-up as one prepared SQLite statement on the
//                     same file (the anchor)
//   ListByFieldValue  QZwDbListObjectsByFieldValues on two fields (10 hits)
//   ValuesOf10000     one field of 10,000 objects in one call (opening a map)
// The summary at the end gives each goal's anchor, our figure and the ratio.
// The databases live in a private directory under /tmp, removed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "qzwdb.h"

namespace {

const int kObjects = 100000;
const int kPerNode = 10;   // objects sharing one "TopM Node ID"

std::string g_dir;
double g_rawRate = 0;
double g_createRate = 0;
QZwFieldId g_isIf, g_node, g_addr, g_status;

std::string nameOf(int i) { return "node" + std::to_string(i) + ".example.net"; }
std::string addrOf(int i) {
    return "10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) + "." + std::to_string(i & 255);
}

void check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "bench_objdb: %s: %s\n", what, QZwErrorMsg(QZwError()));
        exit(1);
    }
}

void RawSqliteInsert(benchmark::State& state) {
    std::string file = g_dir + "/raw.db";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        unlink(file.c_str());
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE objects(id INTEGER PRIMARY KEY AUTOINCREMENT);"
                     "CREATE TABLE vals(object_id INTEGER NOT NULL, field_id INTEGER NOT NULL, seq INTEGER NOT NULL,"
                     " ival INTEGER, sval TEXT, selected INTEGER NOT NULL DEFAULT 0, is_name INTEGER NOT NULL DEFAULT 0,"
                     " PRIMARY KEY(object_id, field_id, seq)) WITHOUT ROWID;"
                     "CREATE INDEX vals_by_int ON vals(field_id, ival) WHERE ival IS NOT NULL;"
                     "CREATE INDEX vals_by_text ON vals(field_id, sval) WHERE sval IS NOT NULL;"
                     "CREATE UNIQUE INDEX vals_names ON vals(field_id, sval) WHERE is_name = 1;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *begin, *commit, *obj, *val;
        sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
        sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO objects DEFAULT VALUES", -1, &obj, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO vals(object_id, field_id, seq, ival, sval, is_name) VALUES(?,?,0,?,?,?)", -1,
                           &val, nullptr);
        auto put = [&](sqlite3_int64 id, int field, const int* ival, const std::string* sval, int isName) {
            sqlite3_bind_int64(val, 1, id);
            sqlite3_bind_int(val, 2, field);
            if (ival) sqlite3_bind_int(val, 3, *ival); else sqlite3_bind_null(val, 3);
            if (sval) sqlite3_bind_text(val, 4, sval->c_str(), -1, SQLITE_TRANSIENT); else sqlite3_bind_null(val, 4);
            sqlite3_bind_int(val, 5, isName);
            sqlite3_step(val);
            sqlite3_reset(val);
        };
        for (int i = 0; i < kObjects; ++i) {
            sqlite3_step(begin);
            sqlite3_reset(begin);
            sqlite3_step(obj);
            sqlite3_reset(obj);
            sqlite3_int64 id = sqlite3_last_insert_rowid(db);
            std::string name = nameOf(i), addr = addrOf(i);
            int one = 1, node = i / kPerNode, status = 2;
            put(id, 10, nullptr, &name, 1);
            put(id, 1000, &one, nullptr, 0);
            put(id, 1001, &node, nullptr, 0);
            put(id, 1002, nullptr, &addr, 0);
            put(id, 1003, &status, nullptr, 0);
            sqlite3_step(commit);
            sqlite3_reset(commit);
        }
        for (sqlite3_stmt* s : {begin, commit, obj, val}) sqlite3_finalize(s);
        sqlite3_close(db);
        g_rawRate = kObjects / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["objects_per_s"] = benchmark::Counter(static_cast<double>(kObjects), benchmark::Counter::kIsRate);
}

std::string objdbDir() { return g_dir + "/objdb"; }

void freshDatabase() {
    QZwDone();
    std::string dir = objdbDir();
    std::string cmd = "rm -rf '" + dir + "'";
    check(system(cmd.c_str()) == 0, "clear");
    check(QZwDbMakeDbAt(dir.c_str()) == 0 && QZwDbInitAt(dir.c_str()) == 0, "open");
    check(QZwDbCreateFieldWithId(10, "Selection Name", qzwStringField, QZW_NAME_FIELD) == 10, "field");
    g_isIf = QZwDbCreateField("isInterface", qzwBooleanField, QZW_CAPABILITY_FIELD);
    g_node = QZwDbCreateField("TopM Node ID", qzwIntField, 0);
    g_addr = QZwDbCreateField("IP Address", qzwStringField, QZW_LOCATE_FIELD);
    g_status = QZwDbCreateField("IP Status", qzwEnumField, 0);
    check(g_isIf && g_node && g_addr && g_status, "fields");
}

// Creates object i with its name and four more fields; twoSteps uses the
// older pair of calls (two transactions).
bool createOne(int i, bool twoSteps) {
    std::string name = nameOf(i), addr = addrOf(i);
    QZwFieldValue v[4] = {};
    v[0].field_type = qzwBooleanField;
    v[0].un.bool_val = 1;
    v[1].field_type = qzwIntField;
    v[1].un.int_val = i / kPerNode;
    v[2].field_type = qzwStringField;
    v[2].un.string_val = const_cast<char*>(addr.c_str());
    v[3].field_type = qzwEnumField;
    v[3].un.enum_val = 2;
    QZwFieldBinding b[4] = {{g_isIf, &v[0]}, {g_node, &v[1]}, {g_addr, &v[2]}, {g_status, &v[3]}};
    QZwFieldBindList list{4, b};
    if (twoSteps) {
        QZwObjectId id = QZwDbCreateObjectBySelectionName(name.c_str());
        return id != 0 && QZwDbSetFieldValues(id, &list) == 0;
    }
    QZwFieldValue n{};
    n.field_type = qzwStringField;
    n.un.string_val = const_cast<char*>(name.c_str());
    QZwFieldBinding nb{10, &n};
    return QZwDbCreateObjectWithValues(&nb, &list) != 0;
}

void CreateThenSet(benchmark::State& state) {
    const int n = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        freshDatabase();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i)
            if (!createOne(i, true)) {
                state.SkipWithError(QZwErrorMsg(QZwError()));
                return;
            }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void CreateObjects(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        freshDatabase();
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kObjects; ++i) {
            if (!createOne(i, false)) {
                state.SkipWithError(QZwErrorMsg(QZwError()));
                return;
            }
        }
        double rate = kObjects / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_createRate = rate;
        if (g_rawRate > 0) state.counters["vs_raw"] = rate / g_rawRate;
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["objects_per_s"] = benchmark::Counter(static_cast<double>(kObjects), benchmark::Counter::kIsRate);
}

// The names looked up, the same for both sides.
std::vector<std::string> lookupNames() {
    std::mt19937 rng(7);
    std::vector<std::string> names;
    for (int i = 0; i < 1024; ++i) names.push_back(nameOf(static_cast<int>(rng() % kObjects)));
    return names;
}

void LookupByName(benchmark::State& state) {
    std::vector<std::string> names = lookupNames();
    size_t k = 0;
    for (auto _ : state) {
        QZwObjectId id = QZwDbSelectionNameToObjectId(names[k++ & 1023].c_str());
        if (id == 0) state.SkipWithError("name not found");
        benchmark::DoNotOptimize(id);
    }
    state.SetItemsProcessed(state.iterations());
}

// The look-up as SQLite alone does it on the same file: one prepared
// statement, bound, stepped and reset per name.
struct RawLookup {
    sqlite3* db = nullptr;
    sqlite3_stmt* q = nullptr;
    RawLookup() {
        std::string file = objdbDir() + "/objects.db";
        check(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK,
              "raw open");
        check(sqlite3_prepare_v2(db,
                                 "SELECT object_id FROM vals WHERE field_id = ?1 AND sval = ?2 ORDER BY object_id"
                                 " LIMIT 1",
                                 -1, &q, nullptr) == SQLITE_OK,
              "raw prepare");
    }
    ~RawLookup() {
        sqlite3_finalize(q);
        sqlite3_close(db);
    }
    sqlite3_int64 find(const std::string& name) {
        sqlite3_bind_int(q, 1, 10);
        sqlite3_bind_text(q, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_int64 id = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : 0;
        sqlite3_reset(q);
        return id;
    }
};

void RawLookupByName(benchmark::State& state) {
    std::vector<std::string> names = lookupNames();
    RawLookup raw;
    size_t k = 0;
    for (auto _ : state) {
        sqlite3_int64 id = raw.find(names[k++ & 1023]);
        if (id == 0) state.SkipWithError("name not found");
        benchmark::DoNotOptimize(id);
    }
    state.SetItemsProcessed(state.iterations());
}

void ListByFieldValue(benchmark::State& state) {
    std::mt19937 rng(11);
    QZwFieldValue t{}, node{};
    t.field_type = qzwBooleanField;
    t.un.bool_val = 1;
    node.field_type = qzwIntField;
    QZwFieldBinding b[2] = {{g_isIf, &t}, {g_node, &node}};
    QZwFieldBindList list{2, b};
    for (auto _ : state) {
        node.un.int_val = static_cast<int>(rng() % (kObjects / kPerNode));
        QZwObjectIdList* ids = QZwDbListObjectsByFieldValues(&list);
        if (!ids || ids->count != kPerNode) state.SkipWithError("wrong result");
        QZwDbFreeObjectIdList(ids);
    }
    state.SetItemsProcessed(state.iterations());
}

void ValuesOf10000(benchmark::State& state) {
    std::vector<QZwObjectId> ids;
    for (int i = 0; i < 10000; ++i) ids.push_back(static_cast<QZwObjectId>(1 + i * 7));
    QZwObjectIdList list{static_cast<int>(ids.size()), ids.data()};
    for (auto _ : state) {
        QZwObjectFieldList* values = QZwDbGetFieldValuesByObjects(&list, g_status);
        if (!values || values->count != 10000) state.SkipWithError("wrong result");
        QZwDbFreeObjectFieldList(values);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

// Look-ups per second: the best of five rounds of 200,000.
template <class Find>
double bestLookupRate(Find find) {
    std::vector<std::string> names = lookupNames();
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const int n = 200000;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i)
            if (find(names[static_cast<size_t>(i) & 1023]) == 0) return -1;
        double rate = n / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (rate > best) best = rate;
    }
    return best;
}

void summary() {
    if (g_rawRate <= 0 || g_createRate <= 0) return;
    RawLookup raw;
    double theirs = bestLookupRate([&](const std::string& n) { return raw.find(n); });
    double ours = bestLookupRate([](const std::string& n) { return QZwDbSelectionNameToObjectId(n.c_str()); });
    printf("\nObjects of five fields created, one transaction each (%d objects):\n", kObjects);
    printf("anchor  raw SQLite:  %10.0f objects/s\n", g_rawRate);
    printf("ours    QZwDb:       %10.0f objects/s\n", g_createRate);
    printf("ratio   QZwDb / raw SQLite: %.2f (goal >= 50000 objects/s)\n", g_createRate / g_rawRate);
    printf("\nLook-ups by selection name (best of 5 rounds of 200000):\n");
    printf("anchor  raw SQLite:  %10.0f look-ups/s\n", theirs);
    printf("ours    QZwDb:       %10.0f look-ups/s\n", ours);
    printf("ratio   QZwDb / raw SQLite: %.2f (goal >= 500000 look-ups/s)\n", ours / theirs);
}

}  // namespace

BENCHMARK(RawSqliteInsert)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CreateThenSet)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CreateObjects)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LookupByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawLookupByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListByFieldValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(ValuesOf10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/bench_objdb.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_dir = tmpl;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    summary();
    benchmark::Shutdown();
    QZwDone();
    std::string cmd = "rm -rf '" + g_dir + "'";
    return system(cmd.c_str()) == 0 ? 0 : 1;
}
