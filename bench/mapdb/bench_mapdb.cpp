// The map database on a map of 10,000 symbols, 10,000 objects and 100
// submaps:
//   GdbmStore     the same encoded records written with plain gdbm calls
//                 into three fresh files (the anchor of StoreMap, StoreBatch)
//   StoreMap      createMap, every record stored, the map closed
//   StoreBatch    the same under one lock of each file (what a bulk request
//                 of the map program does)
//   GdbmReplace   the three files of GdbmStore opened and every record
//                 stored again with plain gdbm calls, every symbol moved,
//                 every object and submap renamed, then every one back as
//                 it was (a round: two replaces of every record), one by one
//                 (the anchor of ReplaceMap, ReplaceBatch)
//   ReplaceMap    the map opened and stored again over itself as GdbmReplace
//                 does, record by record: each store replaces a record, and
//                 keeps its value before beside the file while gdbm writes
//   ReplaceBatch  the same under one lock of each file
//   SqliteStore   SQLite (WAL, its packaged defaults otherwise, a table a
//   SqliteReplace file, a transaction a record) storing the same records
//                 into a fresh database and again over themselves: a store
//                 with a journal, as a second reference
//   GdbmLoad      the three files opened and every value fetched with plain
//                 gdbm calls (the anchor of OpenAndLoad)
//   OpenAndLoad   openMap: files opened, the lock taken, every record decoded
// The summary at the end gives each anchor, our figure and the ratio, each
// the median of its rounds with their spread (bench/figures.h), and the
// goals: record by record at most 4x plain gdbm, fresh and replacing, and in
// a batch at most 2x.
//
// Every map the rounds store, fresh or over itself, and the map each load
// reads, is read back whole after its round, outside the timing, and
// compared record by record with what was stored: a layer that drops or
// damages any record fails the run rather than looking fast.
//
// The program re-runs itself inside tools/qz-isolate (private mount
// namespace, a fresh /usr/QZ), so it never touches a station's maps.
#include "../figures.h"
#include "../reexec_isolated.h"
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gdbm.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout/MapDb.h"
#include "layout/MapDbBatch.h"

// The map program's calls the database makes.
[[noreturn]] void outOfMemory(const char*) {
    fprintf(stderr, "bench_mapdb: out of memory\n");
    exit(1);
}
void debugMessage(const char*, ...) {}
long getMapdbTimeStamp() { return 1; }

namespace {

const unsigned kSymbols = 10000;
const unsigned kSubmaps = 100;

struct Record {
    std::string key;
    std::string value;
};
// The encoded records of the three files, as the map stores them: as
// created (0), and with every symbol moved and every object and submap
// renamed (1).
std::vector<Record> g_files[2][3];
const char* const kFileNames[3] = {"syminfo", "objinfo", "submapinfo"};
std::string g_rawDir;
// Milliseconds of each round.
enum Times {
    kGdbmStore,
    kStoreMap,
    kGdbmLoad,
    kOpenAndLoad,
    kStoreBatch,
    kGdbmReplace,
    kReplaceMap,
    kReplaceBatch,
    kSqliteStore,
    kSqliteReplace,
    kTimes
};
qzbench::Figure g_times[kTimes];
// The map each replace stores again.
const char* const kReplaced = "replaced";

std::string idKey(unsigned id) {
    std::string k(4, '\0');
    for (int i = 0; i < 4; ++i) k[i] = static_cast<char>(id >> (8 * i));
    return k;
}

template <class R>
std::string encoded(R* r, int (*encode)(void*, char**, int*)) {
    char* data = nullptr;
    int length = 0;
    if (!encode(r, &data, &length)) {
        fprintf(stderr, "bench_mapdb: cannot encode\n");
        exit(1);
    }
    std::string s(data, static_cast<size_t>(length));
    free(data);
    return s;
}

// The records as created (version 0) and moved and renamed (version 1).
syminfo* symbol(unsigned i, int version = 0) {
    std::string label = "node" + std::to_string(i) + ".example.net";
    const int shift = version * 5;
    return newIconSymInfo(i + 1, label.c_str(), 1000 + i, 1 + i % kSubmaps, 2, 2, 1, "Net:Router", 1, nullptr,
                          static_cast<int>(i % 100) * 10 + shift, static_cast<int>(i / 100) * 10 + shift, 1);
}
objinfo* object(unsigned i, int version = 0) { return newObjInfo(1000 + i, version ? "renamed object" : "object"); }
submapinfo* submap(unsigned i, int version = 0) {
    std::string name = (version ? "renamed submap" : "submap") + std::to_string(i);
    return newSubmapInfo(i + 1, name.c_str(), "IP Map", 1000 + i, 1, 1, 0, 1);
}

void buildRecords() {
    for (int v = 0; v < 2; ++v) {
        for (unsigned i = 0; i < kSymbols; ++i) {
            syminfo* y = symbol(i, v);
            g_files[v][0].push_back({idKey(y->symbolId), encoded(y, encodeMapSymbol)});
            freeSymInfo(y);
            objinfo* o = object(i, v);
            g_files[v][1].push_back({idKey(o->objectId), encoded(o, encodeMapObject)});
            freeObjInfo(o);
        }
        for (unsigned i = 0; i < kSubmaps; ++i) {
            submapinfo* s = submap(i, v);
            g_files[v][2].push_back({idKey(s->submapId), encoded(s, encodeSubmapInfo)});
            freeSubmapInfo(s);
        }
    }
}

// Every record of the map's version stored into the open map.
void storeEvery(mapinfo* m, int version) {
    for (unsigned i = 0; i < kSymbols; ++i) {
        syminfo* y = symbol(i, version);
        storeSymInfo(m, y);
        freeSymInfo(y);
        objinfo* o = object(i, version);
        storeObjInfo(m, o);
        freeObjInfo(o);
    }
    for (unsigned i = 0; i < kSubmaps; ++i) {
        submapinfo* s = submap(i, version);
        storeSubmapInfo(m, s);
        freeSubmapInfo(s);
    }
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Why the run fails, the first time a map read back is not what was stored.
std::string g_wrong;

void wrong(const std::string& what) {
    if (g_wrong.empty()) g_wrong = what;
}

// Whether the records of a list read back as the version's records of that
// file, every one and nothing else.
template <class R>
bool sameRecords(R* list, int version, int file, unsigned (*id)(R*), int (*encode)(void*, char**, int*)) {
    static std::unordered_map<std::string, const std::string*> byKey[2][3];
    std::unordered_map<std::string, const std::string*>& want = byKey[version][file];
    if (want.empty())
        for (const Record& r : g_files[version][file]) want[r.key] = &r.value;
    size_t count = 0;
    for (R* r = list; r; r = r->next, ++count) {
        auto it = want.find(idKey(id(r)));
        if (it == want.end() || encoded(r, encode) != *it->second) return false;
    }
    return count == want.size();
}

unsigned symbolIdOf(syminfo* y) { return static_cast<unsigned>(y->symbolId); }
unsigned objectIdOf(objinfo* o) { return static_cast<unsigned>(o->objectId); }
unsigned submapIdOf(submapinfo* s) { return static_cast<unsigned>(s->submapId); }

// Whether a loaded map holds exactly the version's symbols, objects and
// submaps.
bool holdsWhole(mapinfo* m, int version) {
    return sameRecords(m->symbols, version, 0, symbolIdOf, encodeMapSymbol) &&
           sameRecords(m->objects, version, 1, objectIdOf, encodeMapObject) &&
           sameRecords(m->submaps, version, 2, submapIdOf, encodeSubmapInfo);
}

void freeLoaded(mapinfo* m) {
    freeSymInfoList(m->symbols);
    freeObjInfoList(m->objects);
    freeSubmapInfoList(m->submaps);
    freeMapInfo(m);
}

// The stored map opened afresh, read whole and compared with the version.
void checkReadsBack(const char* name, int version, const char* round) {
    mapinfo* m = openMap(name, 1);
    if (!m) return wrong(std::string(round) + ": the map does not open again");
    const bool whole = holdsWhole(m, version);
    closeMapInfo(m);
    freeLoaded(m);
    if (!whole) wrong(std::string(round) + ": the map does not read back whole as stored");
}

void note(int which, double s) { g_times[which].add(s * 1000); }

// The records of the version stored with plain gdbm into the three files,
// made afresh or opened as they are.
bool gdbmStoreAll(int version, int openFlags) {
    for (int f = 0; f < 3; ++f) {
        std::string path = g_rawDir + "/" + kFileNames[f] + ".pag";
        GDBM_FILE db = gdbm_open(path.c_str(), 0, openFlags | GDBM_NOLOCK | GDBM_NOMMAP, 0660, nullptr);
        if (!db) return false;
        for (const Record& r : g_files[version][f]) {
            datum k{const_cast<char*>(r.key.data()), static_cast<int>(r.key.size())};
            datum v{const_cast<char*>(r.value.data()), static_cast<int>(r.value.size())};
            if (gdbm_store(db, k, v, GDBM_REPLACE) != 0) {
                gdbm_close(db);
                return false;
            }
        }
        gdbm_close(db);
    }
    return true;
}

void GdbmStore(benchmark::State& state) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!gdbmStoreAll(0, GDBM_NEWDB)) state.SkipWithError("gdbm_store");
        note(kGdbmStore, seconds(start));
    }
}

// Rounds of two replaces each, timed as `figure`: every record moved and
// renamed, then back as it was (a round of one way alone would grow the
// records or shrink them, by turns).
void replaceRounds(benchmark::State& state, int figure, const std::function<bool(int)>& store, const char* failure,
                   const char* readBack = nullptr) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!store(1) || !store(0)) state.SkipWithError(failure);
        note(figure, seconds(start));
        if (readBack) {
            state.PauseTiming();
            checkReadsBack(kReplaced, 0, readBack);
            state.ResumeTiming();
        }
    }
}

void GdbmReplace(benchmark::State& state) {
    replaceRounds(state, kGdbmReplace, [](int v) { return gdbmStoreAll(v, GDBM_WRITER); }, "gdbm_store");
}

// The map opened and stored again over itself as the version, record by
// record or in one batch, and closed.
bool replaceMap(bool batched, int version) {
    mapinfo* m = openMapNoLoad(kReplaced);
    if (!m) return false;
    std::unique_ptr<MapDbBatch> batch(batched ? new MapDbBatch(m) : nullptr);
    storeEvery(m, version);
    batch.reset();
    closeMapInfo(m);
    freeMapInfo(m);
    return true;
}

void ReplaceMap(benchmark::State& state) {
    replaceRounds(
        state, kReplaceMap, [](int v) { return replaceMap(false, v); }, "openMapNoLoad", "stored over itself");
}
void ReplaceBatch(benchmark::State& state) {
    replaceRounds(
        state, kReplaceBatch, [](int v) { return replaceMap(true, v); }, "openMapNoLoad",
        "stored over itself in one batch");
}

// SQLite as its users run it for a store that must survive a crash: WAL,
// its packaged defaults otherwise, one prepared statement, a transaction a
// record.
bool sqliteStoreAll(const std::string& file, int version) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int f = 0; ok && f < 3; ++f) {
        const std::string table = kFileNames[f];
        ok = sqlite3_exec(db, ("CREATE TABLE IF NOT EXISTS " + table + "(k BLOB PRIMARY KEY, v BLOB)").c_str(),
                          nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt* st = nullptr;
        ok = ok && sqlite3_prepare_v2(db, ("INSERT OR REPLACE INTO " + table + " VALUES(?, ?)").c_str(), -1, &st,
                                      nullptr) == SQLITE_OK;
        for (size_t i = 0; ok && i < g_files[version][f].size(); ++i) {
            const Record& r = g_files[version][f][i];
            sqlite3_bind_blob(st, 1, r.key.data(), static_cast<int>(r.key.size()), SQLITE_STATIC);
            sqlite3_bind_blob(st, 2, r.value.data(), static_cast<int>(r.value.size()), SQLITE_STATIC);
            ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
        }
        sqlite3_finalize(st);
    }
    return sqlite3_close(db) == SQLITE_OK && ok;
}

std::string sqliteFile(const char* name) { return g_rawDir + "/" + name + ".db"; }

void removeSqlite(const std::string& file) {
    for (const char* end : {"", "-wal", "-shm"}) unlink((file + end).c_str());
}

void SqliteStore(benchmark::State& state) {
    const std::string file = sqliteFile("fresh");
    for (auto _ : state) {
        state.PauseTiming();
        removeSqlite(file);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        if (!sqliteStoreAll(file, 0)) state.SkipWithError("sqlite");
        note(kSqliteStore, seconds(start));
    }
    removeSqlite(file);
}

void SqliteReplace(benchmark::State& state) {
    const std::string file = sqliteFile("replaced");
    replaceRounds(state, kSqliteReplace, [&](int v) { return sqliteStoreAll(file, v); }, "sqlite");
}

// Every record of the map stored, in one batch or record by record.
void storeAll(benchmark::State& state, bool batched, int figure) {
    int round = 0;
    for (auto _ : state) {
        std::string name = (batched ? "batch" : "bench") + std::to_string(round++);
        auto start = std::chrono::steady_clock::now();
        mapinfo* m = createMap(name.c_str(), nullptr);
        if (!m) {
            state.SkipWithError(mapDbErrorText());
            break;
        }
        std::unique_ptr<MapDbBatch> batch(batched ? new MapDbBatch(m) : nullptr);
        storeEvery(m, 0);
        batch.reset();
        closeMapInfo(m);
        note(figure, seconds(start));
        state.PauseTiming();
        checkReadsBack(name.c_str(), 0, batched ? "stored fresh in one batch" : "stored fresh");
        mapinfo* again = openMapNoLoad(name.c_str());
        if (again) deleteMap(again);
        freeMapInfo(again);
        freeMapInfo(m);
        state.ResumeTiming();
    }
}

void StoreMap(benchmark::State& state) { storeAll(state, false, kStoreMap); }
void StoreBatch(benchmark::State& state) { storeAll(state, true, kStoreBatch); }

void GdbmLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        size_t bytes = 0;
        for (int f = 0; f < 3; ++f) {
            std::string path = g_rawDir + "/" + kFileNames[f] + ".pag";
            GDBM_FILE db = gdbm_open(path.c_str(), 0, GDBM_READER | GDBM_NOLOCK | GDBM_NOMMAP, 0, nullptr);
            if (!db) state.SkipWithError("gdbm_open");
            for (datum k = gdbm_firstkey(db); k.dptr;) {
                datum v = gdbm_fetch(db, k);
                bytes += static_cast<size_t>(v.dsize);
                free(v.dptr);
                datum next = gdbm_nextkey(db, k);
                free(k.dptr);
                k = next;
            }
            gdbm_close(db);
        }
        benchmark::DoNotOptimize(bytes);
        note(kGdbmLoad, seconds(start));
    }
}

void OpenAndLoad(benchmark::State& state) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        mapinfo* m = openMap("loaded", 0);
        if (!m) {
            state.SkipWithError(mapDbErrorText());
            break;
        }
        closeMapInfo(m);
        note(kOpenAndLoad, seconds(start));
        state.PauseTiming();
        if (!holdsWhole(m, 0)) wrong("open + load: the map loaded is not the map stored");
        freeLoaded(m);
        state.ResumeTiming();
    }
}

// The maps OpenAndLoad opens and ReplaceMap stores again.
bool setUp() {
    buildRecords();
    char tmpl[] = "/tmp/bench_mapdb.XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    g_rawDir = tmpl;
    for (const char* name : {"loaded", kReplaced}) {
        mapinfo* m = createMap(name, nullptr);
        if (!m) {
            fprintf(stderr, "bench_mapdb: %s\n", mapDbErrorText());
            return false;
        }
        storeEvery(m, 0);
        closeMapInfo(m);
        freeMapInfo(m);
    }
    return gdbmStoreAll(0, GDBM_NEWDB) && sqliteStoreAll(sqliteFile("replaced"), 0);
}

// A wrong result fails the run: the map stored again over itself once more,
// moved, reads back whole as moved (and every round's map read back whole).
bool replacedReadsBack() {
    if (!replaceMap(false, 1))
        wrong("the map does not open to be stored over itself once more");
    else
        checkReadsBack(kReplaced, 1, "stored over itself, moved");
    return g_wrong.empty();
}

void line(const char* what, const char* anchorName, int anchor, int ours, double atMost = 0) {
    qzbench::Figure ratio = g_times[ours].over(g_times[anchor]);
    printf("%s\n", what);
    printf("  anchor  %-13s %s\n", anchorName, g_times[anchor].text("%.1f", " ms").c_str());
    printf("  ours    map database: %s\n", g_times[ours].text("%.1f", " ms").c_str());
    printf("  ratio   ours / gdbm:  %s\n", ratio.text("%.2f").c_str());
    qzbench::warnIfUntrusted((std::string(what) + " anchor").c_str(), g_times[anchor]);
    qzbench::warnIfUntrusted(what, g_times[ours]);
    const std::string name = std::string("map database / plain gdbm, ") + what;
    if (atMost > 0)
        qzbench::goalLine({name.c_str(), " ms", "%.1f", true, atMost}, g_times[anchor], g_times[ours], ratio);
    else
        qzbench::figureLine(name.c_str(), " ms", "%.1f", g_times[anchor], g_times[ours], ratio);
}

// SQLite beside the same anchor: what a store with a journal costs.
void reference(const char* what, int anchor, int sqlite) {
    qzbench::Figure ratio = g_times[sqlite].over(g_times[anchor]);
    printf("%s\n", what);
    printf("  SQLite (WAL, a transaction a record): %s, %s of plain gdbm\n", g_times[sqlite].text("%.1f", " ms").c_str(),
           ratio.text("%.2f").c_str());
    qzbench::figureLine((std::string("SQLite (WAL, a transaction a record) / plain gdbm, ") + what).c_str(), " ms",
                        "%.1f", g_times[anchor], g_times[sqlite], ratio);
}

void summary() {
    printf("\nA map of %u symbols, %u objects and %u submaps; each figure the median of its rounds:\n", kSymbols,
           kSymbols, kSubmaps);
    line("open + load", "plain gdbm:", kGdbmLoad, kOpenAndLoad);
    line("full store, record by record", "plain gdbm:", kGdbmStore, kStoreMap, 4);
    line("full store in one batch", "plain gdbm:", kGdbmStore, kStoreBatch, 2);
    line("the map stored again over itself, record by record", "plain gdbm:", kGdbmReplace, kReplaceMap, 4);
    line("the map stored again over itself in one batch", "plain gdbm:", kGdbmReplace, kReplaceBatch, 2);
    reference("full store", kGdbmStore, kSqliteStore);
    reference("the map stored again over itself", kGdbmReplace, kSqliteReplace);
}

}  // namespace

BENCHMARK(GdbmStore)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreMap)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreBatch)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GdbmReplace)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReplaceMap)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReplaceBatch)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SqliteStore)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SqliteReplace)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GdbmLoad)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenAndLoad)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    if (!setUp()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const bool read = replacedReadsBack();
    if (!read) printf("bench_mapdb: %s\n", g_wrong.c_str());
    // The goals' verdicts are in their lines; a wrong result fails the run.
    summary();
    benchmark::Shutdown();
    return read ? 0 : 1;
}
