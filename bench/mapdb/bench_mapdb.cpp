// The map database on a map of 10,000 symbols, 10,000 objects and 100
// submaps:
//   GdbmStore   the same encoded records written with plain gdbm calls into
//               three fresh files (the anchor of StoreMap)
//   StoreMap    createMap, every record stored, the map closed
//   StoreBatch  the same under one lock of each file (what a bulk request
//               of the map program does)
//   GdbmLoad    the three files opened and every value fetched with plain
//               gdbm calls (the anchor of OpenAndLoad)
//   OpenAndLoad openMap: files opened, the lock taken, every record decoded
// The summary at the end gives each anchor, our figure and the ratio, each
// the median of its rounds with their spread (bench/figures.h).
//
// The program re-runs itself inside tools/qz-isolate (private mount
// namespace, a fresh /usr/QZ), so it never touches a station's maps.
#include "../figures.h"
#include "../reexec_isolated.h"
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gdbm.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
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
// The encoded records of the three files, as the map stores them.
std::vector<Record> g_files[3];
const char* const kFileNames[3] = {"syminfo", "objinfo", "submapinfo"};
std::string g_rawDir;
// Milliseconds of each round: GdbmStore, StoreMap, GdbmLoad, OpenAndLoad,
// StoreBatch.
qzbench::Figure g_times[5];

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

syminfo* symbol(unsigned i) {
    std::string label = "node" + std::to_string(i) + ".example.net";
    return newIconSymInfo(i + 1, label.c_str(), 1000 + i, 1 + i % kSubmaps, 2, 2, 1, "Net:Router", 1, nullptr,
                          static_cast<int>(i % 100) * 10, static_cast<int>(i / 100) * 10, 1);
}
objinfo* object(unsigned i) { return newObjInfo(1000 + i, "object"); }
submapinfo* submap(unsigned i) {
    std::string name = "submap" + std::to_string(i);
    return newSubmapInfo(i + 1, name.c_str(), "IP Map", 1000 + i, 1, 1, 0, 1);
}

void buildRecords() {
    for (unsigned i = 0; i < kSymbols; ++i) {
        syminfo* y = symbol(i);
        g_files[0].push_back({idKey(y->symbolId), encoded(y, encodeMapSymbol)});
        freeSymInfo(y);
        objinfo* o = object(i);
        g_files[1].push_back({idKey(o->objectId), encoded(o, encodeMapObject)});
        freeObjInfo(o);
    }
    for (unsigned i = 0; i < kSubmaps; ++i) {
        submapinfo* s = submap(i);
        g_files[2].push_back({idKey(s->submapId), encoded(s, encodeSubmapInfo)});
        freeSubmapInfo(s);
    }
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void note(int which, double s) { g_times[which].add(s * 1000); }

void GdbmStore(benchmark::State& state) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < 3; ++f) {
            std::string path = g_rawDir + "/" + kFileNames[f] + ".pag";
            GDBM_FILE db = gdbm_open(path.c_str(), 0, GDBM_NEWDB | GDBM_NOLOCK | GDBM_NOMMAP, 0660, nullptr);
            if (!db) state.SkipWithError("gdbm_open");
            for (const Record& r : g_files[f]) {
                datum k{const_cast<char*>(r.key.data()), static_cast<int>(r.key.size())};
                datum v{const_cast<char*>(r.value.data()), static_cast<int>(r.value.size())};
                gdbm_store(db, k, v, GDBM_REPLACE);
            }
            gdbm_close(db);
        }
        note(0, seconds(start));
    }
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
        for (unsigned i = 0; i < kSymbols; ++i) {
            syminfo* y = symbol(i);
            storeSymInfo(m, y);
            freeSymInfo(y);
            objinfo* o = object(i);
            storeObjInfo(m, o);
            freeObjInfo(o);
        }
        for (unsigned i = 0; i < kSubmaps; ++i) {
            submapinfo* s = submap(i);
            storeSubmapInfo(m, s);
            freeSubmapInfo(s);
        }
        batch.reset();
        closeMapInfo(m);
        note(figure, seconds(start));
        state.PauseTiming();
        mapinfo* again = openMapNoLoad(name.c_str());
        if (again) deleteMap(again);
        freeMapInfo(again);
        freeMapInfo(m);
        state.ResumeTiming();
    }
}

void StoreMap(benchmark::State& state) { storeAll(state, false, 1); }
void StoreBatch(benchmark::State& state) { storeAll(state, true, 4); }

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
        note(2, seconds(start));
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
        note(3, seconds(start));
        state.PauseTiming();
        freeSymInfoList(m->symbols);
        freeObjInfoList(m->objects);
        freeSubmapInfoList(m->submaps);
        freeMapInfo(m);
        state.ResumeTiming();
    }
}

bool setUp() {
    buildRecords();
    char tmpl[] = "/tmp/bench_mapdb.XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    g_rawDir = tmpl;
    // The map that OpenAndLoad opens.
    mapinfo* m = createMap("loaded", nullptr);
    if (!m) {
        fprintf(stderr, "bench_mapdb: %s\n", mapDbErrorText());
        return false;
    }
    for (unsigned i = 0; i < kSymbols; ++i) {
        syminfo* y = symbol(i);
        objinfo* o = object(i);
        storeSymInfo(m, y);
        storeObjInfo(m, o);
        freeSymInfo(y);
        freeObjInfo(o);
    }
    for (unsigned i = 0; i < kSubmaps; ++i) {
        submapinfo* s = submap(i);
        storeSubmapInfo(m, s);
        freeSubmapInfo(s);
    }
    closeMapInfo(m);
    freeMapInfo(m);
    return true;
}

void line(const char* what, const char* anchorName, int anchor, int ours) {
    qzbench::Figure ratio = g_times[ours].over(g_times[anchor]);
    printf("%s\n", what);
    printf("  anchor  %-13s %s\n", anchorName, g_times[anchor].text("%.1f", " ms").c_str());
    printf("  ours    map database: %s\n", g_times[ours].text("%.1f", " ms").c_str());
    printf("  ratio   ours / gdbm:  %s\n", ratio.text("%.2f").c_str());
    qzbench::warnIfUntrusted((std::string(what) + " anchor").c_str(), g_times[anchor]);
    qzbench::warnIfUntrusted(what, g_times[ours]);
    qzbench::figureLine((std::string("map database / plain gdbm, ") + what).c_str(), " ms", "%.1f", g_times[anchor],
                        g_times[ours], ratio);
}

void summary() {
    printf("\nA map of %u symbols, %u objects and %u submaps; each figure the median of its rounds:\n", kSymbols,
           kSymbols, kSubmaps);
    line("open + load", "plain gdbm:", 2, 3);
    line("full store, record by record", "plain gdbm:", 0, 1);
    line("full store in one batch", "plain gdbm:", 0, 4);
}

}  // namespace

BENCHMARK(GdbmStore)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreMap)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreBatch)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GdbmLoad)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenAndLoad)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    if (!setUp()) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    summary();
    benchmark::Shutdown();
    return 0;
}
