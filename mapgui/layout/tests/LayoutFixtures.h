// Fixture graphs for the layout tests: vertices numbered in list order with
// opaque symbols, edges by number, positions printed as tables and drawn as
// SVG artefacts.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "layout/GraphEngine.h"
#include "qzelemlists.h"
#include "qzguitest.h"

namespace layoutfx {

inline MapSymbol* symbolOf(int i) { return reinterpret_cast<MapSymbol*>(static_cast<uintptr_t>(0x10000 + 16 * i)); }

// A vertex list with n vertices; edges added in the given order.
class Graph {
public:
    explicit Graph(int n) {
        GraphVertex* last = nullptr;
        for (int i = 0; i < n; i++) {
            GraphVertex* v = createVertex(symbolOf(i));
            inslist(reinterpret_cast<qelem**>(&head), reinterpret_cast<qelem*>(v), reinterpret_cast<qelem*>(last));
            last = v;
            vertices.push_back(v);
        }
    }
    ~Graph() { freeGraph(head); }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // An undirected link, skipped when it exists (as the mesh kind does; the
    // vertex is known, so no walk of the list).
    void link(int a, int b) {
        if (hasEdgeTo(vertices[a], vertices[b])) return;
        addEdge(vertices[b], vertices[a]);
        addEdge(vertices[a], vertices[b]);
        edges.push_back({a, b});
    }
    // One edge from parent to child (as the tree kind does).
    void arc(int parent, int child) {
        if (hasEdgeTo(vertices[parent], vertices[child])) return;
        addEdge(vertices[child], vertices[parent]);
        edges.push_back({parent, child});
    }
    GraphVertex* operator[](int i) const { return vertices[i]; }
    int size() const { return static_cast<int>(vertices.size()); }

    // "i x y" per vertex.
    std::string table() const {
        std::ostringstream out;
        for (int i = 0; i < size(); i++) out << i << ' ' << vertices[i]->x << ' ' << vertices[i]->y << '\n';
        return out.str();
    }

    GraphVertex* head = nullptr;
    std::vector<GraphVertex*> vertices;
    std::vector<std::pair<int, int>> edges;
};

struct Point {
    int x;
    int y;
};

// Writes <artifactDir>/layout/<name>.svg: the edges as lines, the points as
// numbered circles.
inline std::string writeSvg(const std::string& name, const std::vector<Point>& points,
                            const std::vector<std::pair<int, int>>& edges, int radius = 15) {
    int maxX = 100, maxY = 100;
    for (const Point& p : points) {
        if (p.x + 2 * radius > maxX) maxX = p.x + 2 * radius;
        if (p.y + 2 * radius > maxY) maxY = p.y + 2 * radius;
    }
    std::string dir = qzgui::artifactDir() + "/layout";
    ::mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + name + ".svg";
    std::ofstream out(path);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << maxX << "\" height=\"" << maxY << "\">\n";
    for (auto [a, b] : edges)
        out << "<line x1=\"" << points[a].x << "\" y1=\"" << points[a].y << "\" x2=\"" << points[b].x << "\" y2=\""
            << points[b].y << "\" stroke=\"grey\"/>\n";
    for (size_t i = 0; i < points.size(); i++) {
        out << "<circle cx=\"" << points[i].x << "\" cy=\"" << points[i].y << "\" r=\"" << radius / 2
            << "\" fill=\"steelblue\"/>\n";
        out << "<text x=\"" << points[i].x + radius / 2 << "\" y=\"" << points[i].y - radius / 2
            << "\" font-size=\"9\">" << i << "</text>\n";
    }
    out << "</svg>\n";
    return path;
}

inline std::string writeSvg(const std::string& name, const Graph& g, int radius = 15) {
    std::vector<Point> pts;
    for (GraphVertex* v : g.vertices) pts.push_back({v->x, v->y});
    return writeSvg(name, pts, g.edges, radius);
}

// A reproducible pseudo-random sequence.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : s(seed) {}
    uint32_t next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
    uint32_t s;
};

// A connected mesh of n vertices and about e links: a random spanning tree
// first, then extra links between random pairs.
inline void randomMesh(Graph& g, int e, uint32_t seed) {
    Lcg r(seed);
    int n = g.size();
    for (int i = 1; i < n; i++) g.link(r.below(i), i);
    int tries = 0;
    while (static_cast<int>(g.edges.size()) < e && tries++ < 20 * e) {
        int a = r.below(n), b = r.below(n);
        if (a != b) g.link(a, b);
    }
}

}  // namespace layoutfx
