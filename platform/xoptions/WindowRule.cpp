// The rule every window of the station is placed by.
#include "WindowRule.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace qzplace {

namespace {

// The steps of the grid a window that has no place beside its parent is
// tried at over the whole screen.
constexpr int kGridStep = 16;

long overlap(const Area& a, const Area& b) {
    const int w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    const int h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? static_cast<long>(w) * h : 0;
}

bool sameCorner(const Area& a, const Area& b) {
    for (int ax : {a.x, a.right()})
        for (int ay : {a.y, a.bottom()})
            for (int bx : {b.x, b.right()})
                for (int by : {b.y, b.bottom()})
                    if (ax == bx && ay == by) return true;
    return false;
}

// The gap between two frames, across and down (0 where they meet).
int apart(const Area& a, const Area& b) {
    const int dx = std::max({0, b.x - a.right(), a.x - b.right()});
    const int dy = std::max({0, b.y - a.bottom(), a.y - b.bottom()});
    return dx + dy;
}

// Covered heads, a shared corner, what is hidden of the part to keep in
// sight, how far from where it is asked for (over or off its parent), how
// near its parent (by steps of kNearStep), the other windows covered, then
// the exact distance and the alignment with the parent's edges.
using Cost = std::tuple<long, int, long, long, int, long, int, int>;

// Places this much nearer their parent count as nearer whatever they cover
// of the other windows: a window stands beside its own rather than far off
// on an empty part of the screen.
constexpr int kNearStep = 100;

struct Rule {
    const PlaceRequest& r;
    int width, height;
    std::vector<Shown> all;  // the others and the parent, once each

    Area at(int x, int y) const {
        x = std::max(r.screen.x, std::min(x, r.screen.right() - width));
        y = std::max(r.screen.y, std::min(y, r.screen.bottom() - height));
        return {x, y, width, height};
    }

    bool fitsOverParent() const {
        const Shown& p = *r.parent;
        return width <= p.frame.width && height <= p.frame.height - p.head;
    }

    Area workAreaOfParent() const {
        const Shown& p = *r.parent;
        return {p.frame.x, p.frame.y + p.head, p.frame.width, p.frame.height - p.head};
    }

    // Over the parent: centred on its frame, moved down as far as its head
    // needs, and onto the screen.
    Area overParent() const {
        const Area& f = r.parent->frame;
        return at(f.x + (f.width - width) / 2, std::max(f.y + (f.height - height) / 2, f.y + r.parent->head));
    }

    Cost cost(const Area& c) const {
        long heads = 0, bodies = 0;
        int corner = 0;
        for (const Shown& o : all) {
            heads += overlap(c, {o.frame.x, o.frame.y, o.frame.width, o.head});
            if (sameCorner(c, o.frame)) corner = 1;
        }
        // A window of none stands in the screen's middle over what is there;
        // one beside its parent keeps off the others where it can.
        if (r.parent)
            for (const Shown& o : r.others)
                if (!(o.frame == r.parent->frame)) bodies += overlap(c, o.frame);
        const long hidden = r.keepFree ? overlap(c, *r.keepFree) : 0;
        long wanted = 0;
        int distance = 0, alignment = 0;
        if (r.parent) {
            const Area& p = r.parent->frame;
            if (r.beside == Beside::overWhenItFits) {
                // Over its work area where it fits there, else where it is
                // centred over it below its head; the nearest place to that
                // when it covers a head or shares a corner there.
                const Area work = workAreaOfParent(), over = overParent();
                const bool inside = overlap(c, work) == static_cast<long>(c.width) * c.height;
                wanted = (fitsOverParent() ? inside : c == over) ? 0 : 1;
                distance = std::abs(c.x - over.x) + std::abs(c.y - over.y);
            } else {
                wanted = overlap(c, p);
                distance = std::abs(apart(c, p) - r.gap);
                alignment = std::min(std::abs(c.x - p.x), std::abs(c.y - p.y));
            }
        } else {
            distance = std::abs(c.x + c.width / 2 - (r.screen.x + r.screen.width / 2)) +
                       std::abs(c.y + c.height / 2 - (r.screen.y + r.screen.height / 2));
        }
        return Cost{heads, corner, hidden, wanted, distance / kNearStep, bodies, distance, alignment};
    }
};

}  // namespace

namespace {

// The best place for a frame of that height, and whether it is clean: it
// covers no head, shares no corner and hides nothing to be kept in sight.
Area bestPlace(const PlaceRequest& request, int height, bool* clean) {
    Rule rule{request, std::min(request.width, request.screen.width), std::min(height, request.screen.height),
              request.others};
    if (request.parent &&
        std::none_of(rule.all.begin(), rule.all.end(),
                     [&](const Shown& o) { return o.frame == request.parent->frame; }))
        rule.all.push_back(*request.parent);

    std::vector<Area> places;
    if (request.parent) {
        const Shown& p = *request.parent;
        const Area& f = p.frame;
        places.push_back(rule.overParent());
        // Along each side: level with the parent, then just under each other
        // window's head or below its frame, then at the screen's far edge.
        std::vector<int> downs = {f.y, request.screen.bottom() - rule.height};
        std::vector<int> acrosses = {f.x, request.screen.right() - rule.width};
        for (const Shown& o : rule.all) {
            downs.push_back(o.frame.y + o.head + request.gap);
            downs.push_back(o.frame.bottom() + request.gap);
            acrosses.push_back(o.frame.right() + request.gap);
            acrosses.push_back(o.frame.x - rule.width - request.gap);
        }
        for (int y : downs) {
            places.push_back(rule.at(f.right() + request.gap, y));
            places.push_back(rule.at(f.x - rule.width - request.gap, y));
        }
        for (int x : acrosses) {
            places.push_back(rule.at(x, f.bottom() + request.gap));
            places.push_back(rule.at(x, f.y - rule.height - request.gap));
        }
    } else {
        places.push_back(rule.at(request.screen.x + (request.screen.width - rule.width) / 2,
                                 request.screen.y + (request.screen.height - rule.height) / 2));
    }
    for (int y = request.screen.y;; y += kGridStep) {
        for (int x = request.screen.x;; x += kGridStep) {
            places.push_back(rule.at(x, y));
            if (x >= request.screen.right() - rule.width) break;
        }
        if (y >= request.screen.bottom() - rule.height) break;
    }

    Area best = places.front();
    Cost least = rule.cost(best);
    for (const Area& c : places) {
        const Cost now = rule.cost(c);
        if (now < least) {
            least = now;
            best = c;
        }
    }
    *clean = std::get<0>(least) == 0 && std::get<1>(least) == 0 && std::get<2>(least) == 0;
    return best;
}

}  // namespace

Area placeByRule(const PlaceRequest& request) {
    bool clean = false;
    const Area whole = bestPlace(request, request.height, &clean);
    if (clean || request.leastHeight <= 0) return whole;
    for (int height = std::min(request.height, request.screen.height) - kGridStep; height >= request.leastHeight;
         height -= kGridStep) {
        const Area shorter = bestPlace(request, height, &clean);
        if (clean) return shorter;
    }
    return whole;
}

}  // namespace qzplace
