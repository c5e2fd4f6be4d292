// The layout kinds' geometry over plain slot tables.
#include "KindGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "EngineSupport.h"
#include "layout/GraphEngine.h"
#include "qzelemlists.h"

namespace kindgeo {

using engine::cosDeg;
using engine::kTwoPi;
using engine::sinDeg;
using engine::toInt;

// The largest of three heights wins. With radius 25 and no drop or label space, the sum is 50 and
// the second rule lifts it to 100; a font height of 30 then needs 75 + 30 + 4 = 109.
int rowStep(const RowInput& in) {
    int r = in.radius;
    int h = in.dropLength + 2 * r + in.labelSpace;
    if (h < 4 * r) h = 4 * r;
    if (h < 3 * r + in.fontHeight + 4) h = 3 * r + in.fontHeight + 4;
    return h;
}

RowGeometry rowLayout(const RowInput& in, const std::vector<Slot*>& order) {
    RowGeometry g;
    int n = 0;
    for (const Slot* s : order)
        if (!s->hidden) n++;
    if (n == 0) return g;
    int r = in.radius;
    int c = 4 * r;
    int h = rowStep(in);
    // The lower limit of 10 keeps the growth below moving: 10 * 1.1 truncates to 11, while 9 * 1.1
    // would truncate back to 9 and never grow.
    long W = in.mapWidth < 10 ? 10 : in.mapWidth;
    long H = in.mapHeight < 10 ? 10 : in.mapHeight;
    int spare = in.layoutOn ? 0 : 1;
    int k = 0, m = 0;
    // The assumed map area grows by a tenth until every row fits; the
    // symbols are never squeezed.
    for (;;) {
        // One column step is set aside as margin, so W = 500 and c = 100 give 4 columns at x = 100
        // to 400.
        k = c > 0 && c < W ? static_cast<int>((W - c) / c) : 0;
        // Starts out too large, so that a width with no room for a column fails the test and the
        // area grows.
        long needed = H + 1;
        if (k > 0) {
            // Rounds up to whole rows. With 9 symbols, c = h = 100, no spare row and an area of
            // 500 by 250, 4 columns need 3 rows, or 300. The area grows to 550 by 275, still too
            // low, then to 605 by 302, where 5 columns need 2 rows and fit.
            m = n / k + (n % k ? 1 : 0);
            needed = static_cast<long>(m + spare) * h;
        }
        if (needed <= H) break;
        H = static_cast<long>(H * 1.1);
        W = static_cast<long>(W * 1.1);
    }
    int x = c, y = h, column = 1, dir = 1;
    for (Slot* s : order) {
        if (s->hidden) continue;
        if (in.alternate) {
            if (dir == 1 && column > k) {
                column = k;
                y += h;
                dir = -1;
                // The cursor has already moved one step past the row's end; stepping back puts the
                // next symbol straight below the last one, at x = 400 and not 500 in a row of four
                // with c = 100.
                x -= c;
            } else if (dir == -1 && column < 1) {
                column = 1;
                y += h;
                dir = 1;
                x += c;
            }
        } else if (column > k) {
            column = 1;
            y += h;
            x = c;
        }
        s->rowMember = true;
        s->x = x;
        s->y = y;
        column += dir;
        x += dir * c;
    }
    g.columnStep = c;
    g.rowStep = h;
    g.columns = k;
    g.rows = m;
    // Since c is 4r, the bus starts at x = r and ends 3r beyond the last column's centre: with r =
    // 25 and 4 columns it runs from 25 to 475.
    g.busUpperX = c - 3 * r;
    g.busUpperY = h - r - in.dropLength;
    g.busRowWidth = c * k + 2 * r;
    g.busRowHeight = h;
    return g;
}

int rowPredecessor(const std::vector<Slot>& placed, int x, int y, int radius, int dropLength, int labelSpace,
                   bool alternate) {
    int t = dropLength + radius;
    int b = 3 * radius + dropLength + labelSpace;
    int target = 0;
    bool found = false;
    for (const Slot& s : placed) {
        if (s.hidden || !s.rowMember) continue;
        target = s.y;
        // Takes the first row whose band ends below the point; a point above a band also falls to
        // that row. With radius 25, no drop and label space 20, a row at y = 100 takes points down
        // to 169. Below the last row, `target` stays at that row.
        if (y < s.y - t || y - (s.y - t) < b) {
            found = true;
            break;
        }
    }
    (void)found;
    int predecessor = -1, dir = 1, previousRow = 0;
    for (size_t i = 0; i < placed.size(); i++) {
        const Slot& s = placed[i];
        if (s.hidden || !s.rowMember) {
            // Slots outside the rows never stop the search, but they count as predecessors, so the
            // drop goes after them.
            predecessor = static_cast<int>(i);
            continue;
        }
        if (previousRow == 0) previousRow = s.y;
        // Rows run in alternate directions, as rowLayout placed them, so the comparison below
        // turns with each new row.
        if (alternate && s.y > previousRow) {
            dir = -dir;
            previousRow = s.y;
        }
        if (s.y > target) break;
        // Stops at the first symbol beyond the point in reading direction. In a right-to-left row
        // at 400, 300, 200, a drop at 250 stops at 200 and goes after 300.
        if (s.y == target && ((dir == 1 && s.x > x) || (dir == -1 && s.x < x))) break;
        predecessor = static_cast<int>(i);
    }
    return predecessor;
}

int parseDefaultSortOrder(const char* text) {
    if (!text) return 5;
    int v = atoi(text);
    // Values outside 0 to 9 fall back to 5, but text without a number reads as 0 and is accepted.
    return v < 0 || v > 9 ? 5 : v;
}

std::string wordOf(const char* text, int w) {
    if (!text) return "";
    const char* p = text;
    // Only spaces separate words. A leading space makes word 0 empty, and the first visible word
    // is then word 1.
    for (int i = 0; i < w; i++) {
        while (*p && *p != ' ') p++;
        while (*p == ' ') p++;
        if (!*p) return "";
    }
    const char* end = p;
    while (*end && *end != ' ') end++;
    return std::string(p, end);
}

std::string padAddress(const std::string& source) {
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t dot = source.find('.', start);
        std::string part = source.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Padding makes a byte-wise comparison follow numeric order: "9" and "10" become "009" and
        // "010". An empty part becomes "000", and a part of three or more characters stays as it
        // is.
        if (part.size() < 3) part.insert(0, 3 - part.size(), '0');
        out += part;
        if (dot == std::string::npos) break;
        out += '.';
        start = dot + 1;
    }
    return out;
}

std::vector<int> sortedOrder(const std::vector<std::string>& keys) {
    std::vector<int> order(keys.size());
    for (size_t i = 0; i < keys.size(); i++) order[i] = static_cast<int>(i);
    // The indices are sorted, not the keys: keys b, a, b give 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return strcmp(keys[a].c_str(), keys[b].c_str()) < 0; });
    return order;
}

CircleGeometry circleLayout(int symbolRadius, int margin, const std::vector<Slot*>& sequence) {
    int R = 125;
    const int cx = 512, cy = 512;
    int n = 0;
    for (const Slot* s : sequence)
        if (!s->hidden) n++;
    long needed = 4L * symbolRadius * n;
    // The radius grows only when four symbol radii per symbol exceed the circumference. At R = 125
    // that is 785, so with symbol radius 25 seven symbols (700) fit, and eight (800) raise R to
    // 127.
    if (static_cast<int>(R * kTwoPi) < needed) R = toInt(needed / kTwoPi);
    double step = n ? 360.0 / n : 0;
    // 90 degrees is the top, and falling angles run clockwise because y is subtracted below. Four
    // symbols land at 90, 0, 270 and 180: top, right, bottom, left.
    double angle = 90;
    for (Slot* s : sequence) {
        if (s->hidden) continue;
        if (angle < 0) angle += 360;
        if (angle > 360) angle -= 360;
        s->x = cx + toInt(R * cosDeg(angle));
        s->y = cy - toInt(R * sinDeg(angle));
        angle -= step;
    }
    LayoutArea box;
    // The full circle goes into the box, so the margin holds even when few symbols leave a side
    // empty. With R = 125 and margin 50, the centre moves from 512 to 175.
    extendArea(cx - R, cy - R, &box);
    extendArea(cx + R, cy + R, &box);
    for (const Slot* s : sequence)
        if (!s->hidden) extendArea(s->x, s->y, &box);
    int dx = margin - box.minX, dy = margin - box.minY;
    for (Slot* s : sequence) {
        if (s->hidden) continue;
        s->x += dx;
        s->y += dy;
    }
    return CircleGeometry{R, cx + dx, cy + dy};
}

int quadrant(int x, int y, int cx, int cy) {
    // Points level with the centre count as upper, points straight above or below it as right. The
    // numbers rise clockwise from the top, so they can be compared as sequence order.
    if (y > cy) return x < cx ? 2 : 1;
    return x < cx ? 3 : 0;
}

int circlePredecessor(const std::vector<Slot>& placed, int x, int y, const CircleGeometry& c) {
    double dx = x - c.centerX, dy = y - c.centerY;
    double d = std::sqrt(dx * dx + dy * dy);
    int px, py;
    if (d == 0) {
        // A point on the centre has no direction: it counts as the top.
        px = c.centerX;
        py = c.centerY - c.radius;
    } else {
        // The point is projected onto the circle, so its x can be compared with those of the
        // symbols placed there.
        px = c.centerX + toInt(c.radius * dx / d);
        py = c.centerY + toInt(c.radius * dy / d);
    }
    int q = quadrant(px, py, c.centerX, c.centerY);
    int predecessor = -1, lastSequence = -1;
    bool stopped = false;
    for (size_t i = 0; i < placed.size(); i++) {
        const Slot& s = placed[i];
        if (s.placement != 2) continue;
        lastSequence = static_cast<int>(i);
        // The loop runs on after the stop so that `lastSequence` ends as the true last one, which
        // the test after the loop needs.
        if (stopped) continue;
        int a = quadrant(s.x, s.y, c.centerX, c.centerY);
        // Clockwise means rising x in quadrants 0 and 3 and falling x in 1 and 2. With symbols at
        // the top (175, 50) and right (300, 175), a point projected to x = 263 passes the first,
        // stops at the second and goes after the top one.
        if (q < a || (q == a && (a == 0 || a == 3) && px < s.x) || (q == a && (a == 1 || a == 2) && s.x < px)) {
            stopped = true;
            continue;
        }
        predecessor = static_cast<int>(i);
    }
    // A point in the upper left beyond the last symbol lies in the gap before the top, where the
    // circle closes, so it goes to the head of the sequence.
    if (predecessor >= 0 && q == 3 && predecessor == lastSequence) return -1;
    return predecessor;
}

void pairLayout(int radius, const std::vector<Slot*>& placed, const std::vector<std::pair<Slot*, Slot*>>& connections) {
    // With radius 15 the columns are at x = 45 and 225 and the rows 60 apart.
    const int x1 = 3 * radius, x2 = 15 * radius, step = 4 * radius;
    int y = 3 * radius;
    for (Slot* s : placed)
        if (!s->hidden) s->marked = false;
    for (auto [a, b] : connections) {
        // A symbol is paired once: later connections that touch a marked end are skipped and use
        // up no row.
        if (!a || !b || a->hidden || b->hidden || a->marked || b->marked) continue;
        a->x = x1;
        a->y = y;
        a->placement = 1;
        a->marked = true;
        b->x = x2;
        b->y = y;
        b->placement = 1;
        b->marked = true;
        y += step;
    }
    bool left = true;
    for (Slot* s : placed) {
        if (s->hidden || s->marked) continue;
        s->x = left ? x1 : x2;
        s->y = y;
        s->placement = 1;
        s->marked = true;
        // The row advances only after its right place is filled, so an odd symbol out stays alone
        // on the left.
        if (!left) y += step;
        left = !left;
    }
}

GraphVertex* buildGraph(const std::vector<MapSymbol*>& symbols,
                        const std::vector<std::pair<MapSymbol*, MapSymbol*>>& connections, bool directed) {
    GraphVertex* head = nullptr;
    // Remembering the tail spares a walk of the list for each new vertex.
    GraphVertex* last = nullptr;
    // The first vertex of a symbol, as a walk of the list would find it.
    std::unordered_map<MapSymbol*, GraphVertex*> index;
    for (MapSymbol* s : symbols) {
        GraphVertex* v = createVertex(s);
        inslist(reinterpret_cast<qelem**>(&head), reinterpret_cast<qelem*>(v), reinterpret_cast<qelem*>(last));
        last = v;
        index.emplace(s, v);
    }
    auto vertexOf = [&](MapSymbol* s) -> GraphVertex* {
        auto it = index.find(s);
        return it == index.end() ? nullptr : it->second;
    };
    for (auto [a, b] : connections) {
        GraphVertex* v1 = vertexOf(a);
        GraphVertex* v2 = vertexOf(b);
        // Looks only for an edge from v1 to v2. In an undirected graph both halves exist, so a
        // repeat with its ends swapped is caught as well; in a directed one it adds the opposite
        // edge. With v2 null nothing matches, and addEdge then refuses it.
        if (v1 && hasEdgeTo(v1, v2)) continue;
        addEdge(v2, v1);
        if (!directed) addEdge(v1, v2);
    }
    return head;
}

}  // namespace kindgeo
