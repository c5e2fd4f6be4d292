// One layout of a 10,000-symbol submap of each kind, each in its own child
// process: CPU time and peak resident memory. The mesh (e = n and e = 2n)
// and tree (fan-out 2 to 20) layouts also run beside Graphviz on the same
// graphs written as DOT: sfdp for the mesh, dot for the tree, each a child
// process measured the same way, and the ratio ours / theirs is printed.
// Each comparison takes turns for several rounds (bench/figures.h): the
// figures are the medians of the rounds with their spread, the ratio the
// median of each round's ratio. Every mesh and tree layout must place each
// vertex on a position of its own, or the run fails.
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../mapgui/layout/src/KindGeometry.h"
#include "../figures.h"
#include "layout/GraphEngine.h"
#include "layout/SpanningTree.h"
#include "layout/TreeLayout.h"

// The map program's debug output and out-of-memory end, as the engines
// expect them.
void debugMessage(const char*, ...) {}
[[noreturn]] void outOfMemory(const char*) {
    fprintf(stderr, "Out of memory.\n");
    exit(1);
}

namespace {

const int kSymbols = 10000;
const int kRounds = 3;

struct Cost {
    double cpuSeconds = -1;
    long peakKb = -1;
};

double cpuOf(const rusage& u) {
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Runs work in a child; its CPU time and peak RSS (the child's own, so one
// layout never counts another's memory).
Cost inChild(const std::function<void()>& work) {
    pid_t pid = fork();
    if (pid == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage u{};
    if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {cpuOf(u), u.ru_maxrss};
}

// Runs a program with its output to /dev/null; -1 when it is missing.
Cost program(const std::vector<std::string>& argv) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* null = fopen("/dev/null", "w");
        if (null) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage u{};
    if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {cpuOf(u), u.ru_maxrss};
}

MapSymbol* symbolOf(int i) { return reinterpret_cast<MapSymbol*>(static_cast<uintptr_t>(0x10000 + 16 * i)); }

struct Edges {
    int n;
    std::vector<std::pair<int, int>> list;
};

uint32_t lcg(uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// A connected random mesh: a random tree, then links between random pairs
// up to e links.
Edges mesh(int n, int e, uint32_t seed) {
    Edges g{n, {}};
    for (int i = 1; i < n; i++) g.list.push_back({static_cast<int>(lcg(seed) % i), i});
    while (static_cast<int>(g.list.size()) < e) {
        int a = lcg(seed) % n, b = lcg(seed) % n;
        if (a != b) g.list.push_back({a, b});
    }
    return g;
}

// A complete tree of the given fan-out, breadth first.
Edges tree(int n, int fanout) {
    Edges g{n, {}};
    for (int i = 1; i < n; i++) g.list.push_back({(i - 1) / fanout, i});
    return g;
}

GraphVertex* build(const Edges& g, bool directed) {
    std::vector<MapSymbol*> symbols;
    for (int i = 0; i < g.n; i++) symbols.push_back(symbolOf(i));
    std::vector<std::pair<MapSymbol*, MapSymbol*>> conns;
    for (auto [a, b] : g.list) conns.push_back({symbolOf(a), symbolOf(b)});
    return kindgeo::buildGraph(symbols, conns, directed);
}

std::string writeDot(const Edges& g, bool directed, const std::string& name) {
    std::string path = "/tmp/bench_layout_" + std::to_string(getpid()) + "_" + name + ".dot";
    std::ofstream out(path);
    out << (directed ? "digraph" : "graph") << " g {\nnode [shape=circle,width=0.4,fixedsize=true,label=\"\"];\n";
    for (auto [a, b] : g.list) out << 'n' << a << (directed ? " -> " : " -- ") << 'n' << b << ";\n";
    out << "}\n";
    return path;
}

// Our layout and its anchor, repeated in turns: CPU seconds and peak KiB.
struct Rounds {
    qzbench::Figure ours, oursKb, anchor, anchorKb;
    bool failed = false;
    bool anchorMissing = false;
};

Rounds inTurns(const std::function<Cost()>& ours, const std::function<Cost()>& anchor) {
    Rounds r;
    for (int i = 0; i < qzbench::rounds(kRounds) && !r.failed; ++i) {
        Cost o, a;
        if (i % 2 && anchor) a = anchor();
        o = ours();
        if (!(i % 2) && anchor) a = anchor();
        if (o.cpuSeconds < 0) r.failed = true;
        r.ours.add(o.cpuSeconds);
        r.oursKb.add(static_cast<double>(o.peakKb));
        if (!anchor) continue;
        if (a.cpuSeconds < 0) r.anchorMissing = true;
        r.anchor.add(a.cpuSeconds);
        r.anchorKb.add(static_cast<double>(a.peakKb));
    }
    return r;
}

void line(const std::string& what, const Rounds& r, const std::string& anchorName) {
    printf("\n%s\n", what.c_str());
    if (!anchorName.empty() && !r.anchorMissing)
        printf("  anchor  %-5s %s, peak %.0f KiB\n", anchorName.c_str(), r.anchor.text("%.3f", " s").c_str(),
               r.anchorKb.median());
    else if (!anchorName.empty())
        printf("  anchor  %s not available\n", anchorName.c_str());
    printf("  ours          %s, peak %.0f KiB\n", r.ours.text("%.3f", " s").c_str(), r.oursKb.median());
    if (!anchorName.empty() && !r.anchorMissing) {
        qzbench::Figure ratio = r.ours.over(r.anchor);
        printf("  ratio   ours / %s: time %s, memory %.3f\n", anchorName.c_str(), ratio.text("%.4f").c_str(),
               r.anchorKb.median() > 0 ? r.oursKb.median() / r.anchorKb.median() : 0.0);
        qzbench::warnIfUntrusted((what + " " + anchorName).c_str(), r.anchor);
        qzbench::figureLine(("layout of 10,000 symbols, " + what + " / " + anchorName).c_str(), " s", "%.3f", r.anchor,
                            r.ours, ratio);
    }
    // A child's CPU time of a few milliseconds moves with the clock's tick.
    if (r.ours.median() >= 0.05) qzbench::warnIfUntrusted(what.c_str(), r.ours);
    fflush(stdout);
}

// Whether each vertex of a laid out graph has a position of its own.
bool ownPositions(GraphVertex* v, const char* what) {
    std::set<std::pair<int, int>> points;
    int count = 0;
    for (GraphVertex* w = v; w; w = w->next, count++) points.insert({w->x, w->y});
    if (static_cast<int>(points.size()) == count) return true;
    fprintf(stderr, "bench_layout: %s: %d vertices on %zu positions\n", what, count, points.size());
    return false;
}

// The baseline of every child: a process that builds nothing.
Cost idle() {
    return inChild([] {});
}

}  // namespace

int main() {
    bool failed = false;
    printf("layout of %d symbols, CPU time and peak RSS per layout (one child process each)\n", kSymbols);
    Cost base = idle();
    printf("%-34s      %8.3f s %8ld KiB (an idle child, included in every figure)\n", "baseline", base.cpuSeconds,
           base.peakKb);

    for (bool alternate : {false, true}) {
        auto work = [&] {
            std::vector<kindgeo::Slot> s(kSymbols);
            std::vector<kindgeo::Slot*> p;
            for (auto& x : s) p.push_back(&x);
            kindgeo::RowInput in;
            in.dropLength = alternate ? 12 : 0;
            in.labelSpace = 37;
            in.mapWidth = 600;
            in.mapHeight = 500;
            in.alternate = alternate;
            kindgeo::rowLayout(in, p);
            std::vector<std::string> keys;
            for (int i = 0; i < kSymbols; i++) keys.push_back(std::to_string((i * 7919) % kSymbols));
            kindgeo::sortedOrder(keys);
        };
        line(alternate ? "bus (serpentine, sorted keys)" : "row/column (sorted keys)",
             inTurns([&] { return inChild(work); }, nullptr), "");
    }
    for (const char* kind : {"ring", "star"}) {
        auto work = [&] {
            std::vector<kindgeo::Slot> s(kSymbols);
            std::vector<kindgeo::Slot*> p;
            for (auto& x : s) {
                x.placement = 2;
                p.push_back(&x);
            }
            kindgeo::CircleGeometry c = kindgeo::circleLayout(15, 40, p);
            for (int i = 0; i < 100; i++) kindgeo::circlePredecessor(s, i * 37, i * 53, c);
        };
        line(std::string(kind) + " (circle, 100 drops)", inTurns([&] { return inChild(work); }, nullptr), "");
    }
    auto pairs = [&] {
        std::vector<kindgeo::Slot> s(kSymbols);
        std::vector<kindgeo::Slot*> p;
        for (auto& x : s) p.push_back(&x);
        std::vector<std::pair<kindgeo::Slot*, kindgeo::Slot*>> c;
        for (int i = 0; i + 1 < kSymbols; i += 2) c.push_back({p[i], p[i + 1]});
        kindgeo::pairLayout(15, p, c);
    };
    line("multiple connection (pairs)", inTurns([&] { return inChild(pairs); }, nullptr), "");
    for (int factor : {1, 2}) {
        Edges g = mesh(kSymbols, factor * kSymbols, 17);
        std::string what = "mesh e = " + std::to_string(factor) + "n";
        std::string dot = writeDot(g, false, "mesh" + std::to_string(factor));
        Rounds r = inTurns(
            [&] {
                return inChild([&] {
                    GraphVertex* v = build(g, false);
                    layoutGraph(v, 25, 15);
                    // A layout that puts two symbols on one point is no layout to time.
                    if (!ownPositions(v, what.c_str())) _exit(2);
                    freeGraph(v);
                });
            },
            [&] { return program({"sfdp", "-Tplain", "-o/dev/null", dot}); });
        failed = failed || r.failed;
        line(what, r, "sfdp");
        unlink(dot.c_str());
    }
    for (int fanout : {2, 3, 5, 10, 20}) {
        Edges g = tree(kSymbols, fanout);
        std::string what = "tree fan-out " + std::to_string(fanout);
        std::string dot = writeDot(g, true, "tree" + std::to_string(fanout));
        Rounds r = inTurns(
            [&] {
                return inChild([&] {
                    MAXIMUM_DEPTH = 100;
                    GraphVertex* v = build(g, true);
                    layoutGraphAsTree(v, nullptr);
                    if (!ownPositions(v, what.c_str())) _exit(2);
                    freeGraph(v);
                });
            },
            [&] { return program({"dot", "-Tplain", "-o/dev/null", dot}); });
        failed = failed || r.failed;
        line(what, r, "dot");
        unlink(dot.c_str());
    }
    if (failed) printf("FAILED: a layout placed two vertices on one position, or did not end\n");
    return failed ? 1 : 0;
}
