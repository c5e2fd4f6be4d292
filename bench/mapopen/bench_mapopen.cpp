// Opening a map of 10,000 symbols: 100 submaps (the root with 100 icons, 99
// child submaps of 70 icons and 30 connections each), 10,000 objects with
// four fields each in the object database.
//   Records  the anchor: openMap in the map database (files, lock, every
//            record decoded) and each object's fields read with
//            QZwDbGetFieldValues (closing the map and freeing the
//            records untimed)
//   Open     the atlas opens the map: the map database's records as above,
//            then every object, submap and symbol constructed and the map
//            made current; no window opens (no graphical interface);
//            closing it is untimed
// The map is built through the model in a child process before anything is
// timed. Each is timed over several rounds and the median kept; the peak RSS
// of each is that of a fresh run of the program doing one round alone. The
// summary's last lines give the anchor, our figure and the ratio.
//
// The program re-runs itself inside tools/qz-isolate (private mount
// namespace, a fresh /usr/QZ), so it never touches a station's maps or
// object database.
#include "../figures.h"
#include "../reexec_isolated.h"
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/Atlas.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "objdb_setup.h"
#include "qzwdb.h"

namespace {

const char* const kMapName = "bench";
const int kChildSubmaps = 99;
const int kIconsPerSubmap = 70;
const int kConnsPerSubmap = 30;
const int kRootIcons = kChildSubmaps + 1;
const unsigned kSymbols = kRootIcons + kChildSubmaps * (kIconsPerSubmap + kConnsPerSubmap);
const unsigned kSubmaps = kChildSubmaps + 1;
const int kRounds = 7;

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::vector<double> g_records, g_open;  // ms per round
std::vector<double> g_recordsMapDb;     // of g_records, the map database's part
unsigned g_objects = 0;  // as the map database lists them
long g_values = 0;       // field values the anchor reads

// Peak RSS of a fresh run of this program doing one round of `what` and no
// more (its own process, so neither the set-up nor the timed rounds count);
// -1 when it fails.
long peakOfOneRound(const char* what) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = '\0';
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execl(self, self, "--one-round", what, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage u{};
    if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return u.ru_maxrss;
}

// ---- the map --------------------------------------------------------------------------

struct Fields {
    QZwFieldId hostname, vendor, interfaces, router;
};

bool setField(QZwObjectId id, QZwFieldId f, int type, int number, const char* text) {
    QZwFieldValue v{};
    v.field_type = type;
    if (type == qzwStringField)
        v.un.string_val = const_cast<char*>(text);
    else
        v.un.int_val = number;
    return QZwDbSetFieldValue(id, f, &v) == 0;
}

// An object named `name` with its fields, as a discovery would leave it.
MapObject* object(Map* map, const Fields& f, const std::string& name, int n) {
    MapObject* o = map->createMapObject(name.c_str(), nullptr, nullptr);
    if (o == nullptr) return nullptr;
    QZwObjectId id = o->objectId();
    std::string host = name + ".example.net";
    if (!setField(id, f.hostname, qzwStringField, 0, host.c_str()) ||
        !setField(id, f.vendor, qzwStringField, 0, n % 3 ? "acme" : "initech") ||
        !setField(id, f.interfaces, qzwIntField, 1 + n % 48, nullptr) ||
        !setField(id, f.router, qzwBooleanField, n % 7 == 0, nullptr))
        return nullptr;
    return o;
}

MapSymbol* icon(Submap* on, MapObject* o, const std::string& label) {
    return on->createIconSymbol(nullptr, o, static_cast<SymbolType*>(nullptr), label.c_str(), 0u, statusNormal,
                                sourceObject, nullptr, nullptr);
}

// Builds the map through the model; false (with a message) when a step fails.
bool buildMap() {
    if (!qztest::openObjectDatabase()) {
        fprintf(stderr, "bench_mapopen: cannot make the object database (error %d)\n", _QZwError);
        return false;
    }
    Fields f{QZwDbCreateField("IP Hostname", qzwStringField, QZW_GENERAL_FIELD),
             QZwDbCreateField("vendor", qzwStringField, QZW_GENERAL_FIELD),
             QZwDbCreateField("interfaces", qzwIntField, QZW_GENERAL_FIELD),
             QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD)};
    if (!f.hostname || !f.vendor || !f.interfaces || !f.router) {
        fprintf(stderr, "bench_mapopen: cannot create the fields (error %d)\n", _QZwError);
        return false;
    }
    auto* atlas = new Atlas(0, 15, 800, 600, 30, 10);
    Map* map = atlas->createMap(kMapName, nullptr, layoutNone, nullptr, 1);
    if (map == nullptr || map->rootSubmap_ == nullptr) {
        fprintf(stderr, "bench_mapopen: cannot create the map: %s\n", mapDbErrorText());
        return false;
    }
    Submap* root = map->rootSubmap_;
    bool ok = true;
    int n = 0;
    auto fail = [&](const std::string& what) {
        fprintf(stderr, "bench_mapopen: cannot create %s (error %d)\n", what.c_str(), _QZwError);
        ok = false;
    };
    MapObject* gateway = object(map, f, "gateway", n++);
    if (gateway == nullptr || icon(root, gateway, "gateway") == nullptr) fail("the gateway");
    for (int s = 0; ok && s < kChildSubmaps; ++s) {
        std::string net = "net" + std::to_string(s);
        MapObject* parent = object(map, f, net, n++);
        if (parent == nullptr || icon(root, parent, net) == nullptr) {
            fail(net);
            break;
        }
        Submap* child = map->createSubmap(nullptr, parent, policyShared, 0, net.c_str(), layoutNone, 0);
        if (child == nullptr) {
            fail("the submap of " + net);
            break;
        }
        std::vector<MapSymbol*> icons;
        for (int i = 0; ok && i < kIconsPerSubmap; ++i) {
            std::string name = net + "-node" + std::to_string(i);
            MapObject* o = object(map, f, name, n++);
            MapSymbol* y = o ? icon(child, o, name) : nullptr;
            if (y == nullptr) fail(name);
            icons.push_back(y);
        }
        // A chain over the first icons: no two connections share their ends,
        // so none becomes a meta-connection.
        for (int c = 0; ok && c < kConnsPerSubmap; ++c) {
            std::string name = net + "-link" + std::to_string(c);
            MapObject* o = object(map, f, name, n++);
            if (o == nullptr || map->createConnSymbol(nullptr, o, icons[c], icons[c + 1],
                                                      static_cast<SymbolType*>(nullptr), name.c_str(), 0u,
                                                      statusNormal, sourceObject, nullptr) == nullptr)
                fail(name);
        }
    }
    atlas->closeMap();
    delete atlas;
    QZwDone();
    return ok;
}

// ---- the two ways of reading it ---------------------------------------------------------

// The anchor: the records and every object's fields; the number of field
// values read, or -1. mapDbMs: the time until the records are in; readMs:
// until the fields are too (closing and freeing are not reading, and the
// model's open leaves both for later).
long readRecords(double* mapDbMs = nullptr, double* readMs = nullptr) {
    auto start = Clock::now();
    mapinfo* m = openMap(kMapName, 0);
    if (m == nullptr) return -1;
    if (mapDbMs) *mapDbMs = msSince(start);
    long values = 0;
    unsigned objects = 0;
    for (objinfo* o = m->objects; o != nullptr; o = o->next) {
        ++objects;
        QZwFieldBindList* l = QZwDbGetFieldValues(o->objectId);
        if (l != nullptr) values += l->count;
        QZwDbFreeFieldBindList(l);
    }
    if (readMs) *readMs = msSince(start);
    closeMapInfo(m);
    freeSymInfoList(m->symbols);
    freeObjInfoList(m->objects);
    freeSubmapInfoList(m->submaps);
    freeMapInfo(m);
    g_objects = objects;
    g_values = values;
    return values;
}

template <class Iter, class Table>
unsigned countOf(Table& t) {
    unsigned n = 0;
    Iter it(t);
    for (auto* x = it(); x != nullptr; x = ++it) ++n;
    return n;
}

// Opens the map through the atlas; false unless every element was built.
bool openThroughModel(Atlas* atlas, double* ms) {
    auto start = Clock::now();
    Map* map = atlas->openMap(kMapName, 0);
    double t = msSince(start);
    if (map == nullptr) return false;
    bool whole = countOf<MapSymbolTableIter>(map->symbols_) == kSymbols &&
                 countOf<SubmapTableIter>(map->submaps_) == kSubmaps &&
                 countOf<MapObjectTableIter>(map->objects_) == g_objects;
    atlas->closeMap();
    if (ms) *ms = t;
    return whole;
}

void Records(benchmark::State& state) {
    for (auto _ : state) {
        double mapDb = 0, t = 0;
        long values = readRecords(&mapDb, &t);
        if (values < 0) {
            state.SkipWithError(mapDbErrorText());
            break;
        }
        benchmark::DoNotOptimize(values);
        state.SetIterationTime(t / 1000);
        g_records.push_back(t);
        g_recordsMapDb.push_back(mapDb);
    }
}

void Open(benchmark::State& state) {
    auto* atlas = new Atlas(0, 15, 800, 600, 30, 10);
    for (auto _ : state) {
        double t = 0;
        if (!openThroughModel(atlas, &t)) {
            state.SkipWithError("the map did not open whole");
            break;
        }
        state.SetIterationTime(t / 1000);
        g_open.push_back(t);
    }
    delete atlas;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// One round alone, for its peak RSS: "none" opens the object database only.
int oneRound(const char* what) {
    if (QZwDbInit() != 0) return 1;
    std::string w = what;
    if (w == "records") return readRecords() >= 0 ? 0 : 1;
    if (w == "open") {
        if (readRecords() < 0) return 1;  // the object count the check wants
        auto* atlas = new Atlas(0, 15, 800, 600, 30, 10);
        bool ok = openThroughModel(atlas, nullptr);
        delete atlas;
        return ok ? 0 : 1;
    }
    return w == "none" ? 0 : 2;
}

std::string rounds(const std::vector<double>& v) {
    std::string out;
    char buf[32];
    for (double x : v) {
        snprintf(buf, sizeof buf, " %.1f", x);
        out += buf;
    }
    return out;
}

bool summary() {
    long baseKb = peakOfOneRound("none"), recordsKb = peakOfOneRound("records"), openKb = peakOfOneRound("open");
    if (baseKb < 0 || recordsKb < 0 || openKb < 0) {
        fprintf(stderr, "bench_mapopen: a round run alone failed\n");
        return false;
    }
    double anchor = median(g_records);
    printf("\nA map of %u symbols, %u objects (%ld field values) and %u submaps; median of %zu rounds.\n",
           kSymbols, g_objects, g_values, kSubmaps, g_open.size());
    printf("rounds (ms): anchor%s; ours%s\n", rounds(g_records).c_str(), rounds(g_open).c_str());
    printf("of the anchor, the map database's records: %.1f ms, the objects' fields: %.1f ms\n",
           median(g_recordsMapDb), anchor - median(g_recordsMapDb));
    printf("peak RSS of one round alone: anchor %ld KiB, ours %ld KiB (the program with the object database "
           "open: %ld KiB)\n",
           recordsKb, openKb, baseKb);
    // The rounds of the two were run one benchmark after the other, not in
    // turns: a round's ratio pairs the rounds of the same place.
    qzbench::Figure records, open;
    for (double v : g_records) records.add(v);
    for (double v : g_open) open.add(v);
    qzbench::Figure ratio = open.over(records);
    printf("anchor  map records + object fields: %s\n", records.text("%.1f", " ms").c_str());
    printf("ours    map opened by the model:     %s\n", open.text("%.1f", " ms").c_str());
    if (anchor > 0) printf("ratio   ours / anchor:               %s\n", ratio.text("%.2f").c_str());
    qzbench::warnIfUntrusted("map records + object fields", records);
    qzbench::warnIfUntrusted("map opened by the model", open);
    qzbench::warnIfUntrusted("ratio of the open", ratio);
    qzbench::figureLine("map of 10,000 symbols opened by the model / its records and fields read", " ms", "%.1f",
                        records, open, ratio);
    return true;
}

}  // namespace

// Timed by hand: a round of Open closes the map again, untimed.
BENCHMARK(Records)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Open)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setenv("LANG", "C", 1);
    if (argc == 3 && std::string(argv[1]) == "--one-round") return oneRound(argv[2]);
    auto start = Clock::now();
    fflush(nullptr);
    pid_t builder = fork();
    if (builder == 0) _exit(buildMap() ? 0 : 1);
    int built = 0;
    if (builder < 0 || waitpid(builder, &built, 0) != builder || !WIFEXITED(built) || WEXITSTATUS(built) != 0) {
        fprintf(stderr, "bench_mapopen: the map could not be built\n");
        return 1;
    }
    fprintf(stderr, "bench_mapopen: map built in %.1f s\n", msSince(start) / 1000);
    if (QZwDbInit() != 0) {
        fprintf(stderr, "bench_mapopen: cannot open the object database (error %d)\n", _QZwError);
        return 1;
    }
    if (readRecords() < 0 || g_objects == 0) {
        fprintf(stderr, "bench_mapopen: cannot read the map: %s\n", mapDbErrorText());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_records.size() != static_cast<size_t>(kRounds) || g_open.size() != static_cast<size_t>(kRounds)) {
        fprintf(stderr, "bench_mapopen: a benchmark failed\n");
        benchmark::Shutdown();
        return 1;
    }
    bool ok = summary();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
