// The grid of the icons' hit boxes that a rubber band asks.
#include <algorithm>

#include "mapwidget/MapWidgetP.h"

namespace {

int cellOf(int v, int cell) { return v >= 0 ? v / cell : -((-v + cell - 1) / cell); }

bool empty(const XRectangle& r) { return r.width == 0 || r.height == 0; }

}  // namespace

void IconIndex::unlink(Entry& e) {
    auto it = cells_.find(e.cell);
    if (it == cells_.end()) return;
    std::vector<int>& list = it->second;
    // The last of the cell takes the place of the one that leaves.
    int last = list.back();
    list[e.at] = last;
    entries_[last].at = e.at;
    list.pop_back();
    if (list.empty()) cells_.erase(it);
}

void IconIndex::put(int slot, const IconC* ic) {
    if (slot < 0) return;
    if (static_cast<size_t>(slot) >= entries_.size()) entries_.resize(slot + 1);
    Entry& e = entries_[slot];
    Entry now;
    now.live = true;
    now.bounds = ic->bounds;
    now.framed = (ic->flags & iconFramed) != 0;
    now.userData = ic->userData;
    // An icon never drawn has no radius yet; its own test decides, as it
    // does for a box that is empty (the region's answer, not arithmetic).
    if (ic->shape == nullptr || ic->drawnRadius <= 0) {
        now.exact = true;
    } else {
        now.outline = ic->shape->regionBox(ic->x, ic->y, ic->drawnRadius);
        now.exact = empty(now.outline) && !(now.framed && !empty(now.bounds));
    }
    // Filed by the corner of the box that holds both hit boxes; an exact one
    // by its position.
    int left = ic->x, top = ic->y, right = ic->x, bottom = ic->y;
    bool first = true;
    for (const XRectangle* b : {&now.bounds, &now.outline}) {
        if (empty(*b)) continue;
        if (first) {
            left = b->x, top = b->y, right = b->x + b->width, bottom = b->y + b->height;
            first = false;
        } else {
            left = std::min(left, int(b->x)), top = std::min(top, int(b->y));
            right = std::max(right, b->x + b->width), bottom = std::max(bottom, b->y + b->height);
        }
    }
    widest_ = std::max(widest_, right - left);
    tallest_ = std::max(tallest_, bottom - top);
    now.cell = now.exact ? kExactCell : cellKey(cellOf(left, kCell), cellOf(top, kCell));
    if (e.live && e.cell == now.cell) {
        now.at = e.at;
        e = now;
        return;
    }
    if (e.live) unlink(e);
    std::vector<int>& list = cells_[now.cell];
    now.at = list.size();
    list.push_back(slot);
    e = now;
}

void IconIndex::drop(int slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= entries_.size() || !entries_[slot].live) return;
    unlink(entries_[slot]);
    entries_[slot] = Entry{};
}

int IconIndex::answer(int slot, const XRectangle& band, Region region, IconC* const* icons) const {
    const Entry& e = entries_[slot];
    if (e.exact) return icons[slot]->hitRegion(region, &band);
    if (empty(e.bounds)) return mwRectInBand(band, e.outline);
    // IconC::hitRegion on the copies.
    int r = mwRectInBand(band, e.bounds);
    if (!e.framed && r != RectangleOut) r = mwRectInBand(band, e.outline);
    return r;
}

void IconIndex::inside(const XRectangle& band, Region region, IconC* const* icons, int iconCount,
                       std::vector<int>* slots, std::vector<XtPointer>* userDatas) const {
    const int known = std::min(iconCount, static_cast<int>(entries_.size()));
    auto take = [&](int slot) {
        slots->push_back(slot);
        userDatas->push_back(entries_[slot].exact ? icons[slot]->userData : entries_[slot].userData);
    };
    // Every box that lies inside the band starts in these cells.
    const int x0 = cellOf(band.x - widest_, kCell), x1 = cellOf(band.x + band.width, kCell);
    const int y0 = cellOf(band.y - tallest_, kCell), y1 = cellOf(band.y + band.height, kCell);
    const long long reach = static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1);
    if (reach >= static_cast<long long>(cells_.size())) {
        // A band over the whole drawing reaches every cell: the copies in
        // the order of their slots, which the memory reads ahead.
        slots->reserve(known);
        userDatas->reserve(known);
        for (int slot = 0; slot < known; ++slot)
            if (entries_[slot].live && icons[slot] != nullptr && answer(slot, band, region, icons) == RectangleIn)
                take(slot);
        return;
    }
    std::vector<unsigned char> in(known > 0 ? known : 0, 0);
    auto ask = [&](int slot) {
        if (slot < known && icons[slot] != nullptr && answer(slot, band, region, icons) == RectangleIn) in[slot] = 1;
    };
    auto exact = cells_.find(kExactCell);
    if (exact != cells_.end())
        for (int slot : exact->second) ask(slot);
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) {
            auto it = cells_.find(cellKey(cx, cy));
            if (it != cells_.end() && it->first != kExactCell)
                for (int slot : it->second) ask(slot);
        }
    for (int slot = 0; slot < known; ++slot)
        if (in[slot]) take(slot);
}
