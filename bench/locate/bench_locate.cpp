// Locating objects by selection name on a map of 30,000 objects, beside the
// object database's own calls over the same objects in the same run:
//   Pattern anchor  one _QZwDbGetStringFieldMatches over the ids of all the
//                   map's objects (in table order), the pattern below
//   Pattern         locateByName with that pattern: the same matching in
//                   requests of at most 6000 ids, joined, and the answers
//                   turned into the map's objects
//   Exact anchor    _QZwDbNameToObjectId for each of 1,000 names
//   Exact           locateByName, exact, for each of the same names: the
//                   lookup, its one-id list and the map object found
// The map is built through the model in a child process before anything is
// timed, and opened through the atlas (no window, no graphical interface).
// Each is timed over several rounds and the median kept. The summary's last
// lines give, for each pair, the anchor, our figure and the ratio.
//
// The program re-runs itself inside tools/qz-isolate (private mount
// namespace, a fresh /usr/QZ), so it never touches a station's maps or
// object database.
#include "../figures.h"
#include "../reexec_isolated.h"
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/ObjectSearch.h"
#include "layout/MapDb.h"
#include "model/Atlas.h"
#include "model/Helpers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/ModelTypes.h"
#include "objdb_setup.h"
#include "qzwdb.h"

namespace {

const char* const kMapName = "locate";
const int kObjects = 30000;
const int kLookups = 1000;
const int kRounds = 7;
// Names end in a digit before the domain: a tenth of them match.
const char* const kPattern = "7\\.example\\.net$";

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string nameOf(int n) {
    char buf[64];
    snprintf(buf, sizeof buf, "host%05d.example.net", n);
    return buf;
}

// Builds the map through the model; false (with a message) when a step fails.
bool buildMap() {
    if (!qztest::openObjectDatabase()) {
        fprintf(stderr, "bench_locate: cannot make the object database (error %d)\n", _QZwError);
        return false;
    }
    auto* atlas = new Atlas(0, 15, 800, 600, 30, 10);
    Map* map = atlas->createMap(kMapName, nullptr, layoutNone, nullptr, 1);
    if (map == nullptr) {
        fprintf(stderr, "bench_locate: cannot create the map: %s\n", mapDbErrorText());
        return false;
    }
    bool ok = true;
    map->beginBatchMode(2);
    for (int n = 0; ok && n < kObjects; ++n)
        if (map->createMapObject(nameOf(n).c_str(), nullptr, nullptr) == nullptr) {
            fprintf(stderr, "bench_locate: cannot create %s (error %d)\n", nameOf(n).c_str(), _QZwError);
            ok = false;
        }
    map->endBatchMode(2);
    atlas->closeMap();
    delete atlas;
    QZwDone();
    return ok;
}

Map* g_map = nullptr;
QZwObjectIdList* g_ids = nullptr;  // the map's objects, in table order
std::vector<std::string> g_names;  // of the exact lookups
std::vector<double> g_patternAnchor, g_pattern, g_exactAnchor, g_exact;  // ms per round
int g_matched = 0;

bool openMap(Atlas* atlas) {
    g_map = atlas->openMap(kMapName, 0);
    if (g_map == nullptr) return false;
    g_ids = allocObjectIdList(g_map->objects()->size());
    MapObjectTableIter it(g_map->objects());
    for (MapObject* o = it(); o != nullptr; o = ++it) g_ids->object_ids[g_ids->count++] = o->objectId();
    for (int i = 0; i < kLookups; ++i) g_names.push_back(nameOf(static_cast<int>((i * 7919L) % kObjects)));
    return g_ids->count == kObjects;
}

void PatternAnchor(benchmark::State& state) {
    for (auto _ : state) {
        auto start = Clock::now();
        QZwObjectIdList* found = _QZwDbGetStringFieldMatches(0, g_ids, QZW_SELECTION_NAME_FIELD_ID, kPattern);
        double t = msSince(start);
        if (found == nullptr) {
            state.SkipWithError("the database gave no answer");
            break;
        }
        g_matched = found->count;
        QZwDbFreeObjectIdList(found);
        state.SetIterationTime(t / 1000);
        g_patternAnchor.push_back(t);
    }
}

void Pattern(benchmark::State& state) {
    for (auto _ : state) {
        auto start = Clock::now();
        MapObjectList* found = locateByName(g_map, kPattern, false);
        double t = msSince(start);
        if (found == nullptr || found->size() != g_matched) {
            state.SkipWithError("the search did not find what the database matched");
            delete found;
            break;
        }
        delete found;
        state.SetIterationTime(t / 1000);
        g_pattern.push_back(t);
    }
}

void ExactAnchor(benchmark::State& state) {
    for (auto _ : state) {
        auto start = Clock::now();
        int found = 0;
        for (const std::string& n : g_names) found += _QZwDbNameToObjectId(0, QZW_SELECTION_NAME_FIELD_ID, n.c_str()) != 0;
        double t = msSince(start);
        if (found != kLookups) {
            state.SkipWithError("a name was not found");
            break;
        }
        state.SetIterationTime(t / 1000);
        g_exactAnchor.push_back(t);
    }
}

void Exact(benchmark::State& state) {
    for (auto _ : state) {
        auto start = Clock::now();
        int found = 0;
        for (const std::string& n : g_names) {
            MapObjectList* l = locateByName(g_map, n.c_str(), true);
            found += l != nullptr && l->size() == 1;
            delete l;
        }
        double t = msSince(start);
        if (found != kLookups) {
            state.SkipWithError("a name was not found on the map");
            break;
        }
        state.SetIterationTime(t / 1000);
        g_exact.push_back(t);
    }
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

std::string rounds(const std::vector<double>& v) {
    std::string out;
    char buf[32];
    for (double x : v) {
        snprintf(buf, sizeof buf, " %.2f", x);
        out += buf;
    }
    return out;
}

void summary() {
    double pa = median(g_patternAnchor);
    double ea = median(g_exactAnchor);
    printf("\nA map of %d objects; the pattern \"%s\" matches %d of them; %d exact names; median of %zu rounds.\n",
           kObjects, kPattern, g_matched, kLookups, g_pattern.size());
    printf("rounds (ms): pattern anchor%s; pattern%s\n", rounds(g_patternAnchor).c_str(), rounds(g_pattern).c_str());
    printf("rounds (ms): exact anchor%s; exact%s\n", rounds(g_exactAnchor).c_str(), rounds(g_exact).c_str());
    char what[64];
    snprintf(what, sizeof what, "one string-match request, %d ids:", kObjects);
    // The rounds of each pair ran one benchmark after the other: a round's
    // ratio pairs the rounds of the same place.
    auto figure = [](const std::vector<double>& v, double scale) {
        qzbench::Figure f;
        for (double x : v) f.add(x * scale);
        return f;
    };
    qzbench::Figure patternAnchor = figure(g_patternAnchor, 1), pattern = figure(g_pattern, 1);
    qzbench::Figure exactAnchor = figure(g_exactAnchor, 1000.0 / kLookups), exact = figure(g_exact, 1000.0 / kLookups);
    qzbench::Figure patternRatio = pattern.over(patternAnchor), exactRatio = exact.over(exactAnchor);
    printf("anchor  %-40s %s\n", what, patternAnchor.text("%.2f", " ms").c_str());
    printf("ours    %-40s %s\n", "locateByName, pattern:", pattern.text("%.2f", " ms").c_str());
    if (pa > 0) printf("ratio   %-40s %s\n", "ours / anchor:", patternRatio.text("%.2f").c_str());
    printf("anchor  %-40s %s\n", "one name-to-id lookup:", exactAnchor.text("%.2f", " us").c_str());
    printf("ours    %-40s %s\n", "locateByName, exact:", exact.text("%.2f", " us").c_str());
    if (ea > 0) printf("ratio   %-40s %s\n", "ours / anchor:", exactRatio.text("%.2f").c_str());
    qzbench::warnIfUntrusted("string-match request", patternAnchor);
    qzbench::warnIfUntrusted("locateByName, pattern", pattern);
    qzbench::warnIfUntrusted("name-to-id lookup", exactAnchor);
    qzbench::warnIfUntrusted("locateByName, exact", exact);
    qzbench::figureLine("locateByName, pattern / one string-match request", " ms", "%.2f", patternAnchor, pattern,
                        patternRatio);
    qzbench::figureLine("locateByName, exact / one name-to-id lookup", " us", "%.2f", exactAnchor, exact, exactRatio);
}

}  // namespace

BENCHMARK(PatternAnchor)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Pattern)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(ExactAnchor)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Exact)->Iterations(kRounds)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv) {
    if (!getenv("QZ_ISOLATED")) return reexecIsolated(argc, argv);
    setenv("LANG", "C", 1);
    auto start = Clock::now();
    fflush(nullptr);
    pid_t builder = fork();
    if (builder == 0) _exit(buildMap() ? 0 : 1);
    int built = 0;
    if (builder < 0 || waitpid(builder, &built, 0) != builder || !WIFEXITED(built) || WEXITSTATUS(built) != 0) {
        fprintf(stderr, "bench_locate: the map could not be built\n");
        return 1;
    }
    fprintf(stderr, "bench_locate: map built in %.1f s\n", msSince(start) / 1000);
    if (QZwDbInit() != 0) {
        fprintf(stderr, "bench_locate: cannot open the object database (error %d)\n", _QZwError);
        return 1;
    }
    auto* atlas = new Atlas(0, 15, 800, 600, 30, 10);
    if (!openMap(atlas)) {
        fprintf(stderr, "bench_locate: cannot open the map whole: %s\n", mapDbErrorText());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bool ok = g_patternAnchor.size() == static_cast<size_t>(kRounds) && g_pattern.size() == g_patternAnchor.size() &&
              g_exactAnchor.size() == g_pattern.size() && g_exact.size() == g_pattern.size();
    if (ok)
        summary();
    else
        fprintf(stderr, "bench_locate: a benchmark failed\n");
    benchmark::Shutdown();
    QZwDbFreeObjectIdList(g_ids);
    atlas->closeMap();
    delete atlas;
    return ok ? 0 : 1;
}
