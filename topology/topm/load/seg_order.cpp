// The order of a segment's members while a load fills it. Each member goes
// in before the first one placed at or after its position, so the list stays
// ordered by position; walking it from the front for every member read made
// a load of a large segment take time in the square of its size. During the
// load an ordered index beside each list finds the same place at once.
#include "graph_internal.h"

#include <map>
#include <unordered_map>

namespace {

// The members of one segment by position, in the list's own order among
// equal positions; empty and unused when the list was found out of order
// (its members then go in by the walk, as before).
struct MemberIndex {
    std::multimap<uint32_t, Wrapper> byPosition;
    bool ordered = true;
};

}  // namespace

// One load at a time per thread fills a topology.
struct LoadOrder {
    TopoInfo topo = nullptr;
    std::unordered_map<Segment, MemberIndex> segments;
};

namespace {

thread_local LoadOrder* current = nullptr;

// The index of a segment's list as it is now: built once from the list.
MemberIndex& indexOf(Segment seg) {
    auto found = current->segments.find(seg);
    if (found != current->segments.end())
        return found->second;
    MemberIndex& index = current->segments[seg];
    Wrapper head = seg->seg_members;
    uint32_t last = 0;
    for (Wrapper w = head->next; w != head && index.ordered; w = w->next) {
        uint32_t pos = static_cast<IfInfo>(w->second)->if_position;
        if (pos < last)
            index.ordered = false;
        else
            index.byPosition.emplace_hint(index.byPosition.end(), pos, w);
        last = pos;
    }
    if (!index.ordered)
        index.byPosition.clear();
    return index;
}

}  // namespace

SegMemberOrder::SegMemberOrder(TopoInfo topo) : outer(current) {
    current = new LoadOrder;
    current->topo = topo;
}

SegMemberOrder::~SegMemberOrder() {
    delete current;
    current = outer;
}

bool segMemberOrderPlace(TopoInfo topo, Segment seg, Wrapper pair, uint32_t pos) {
    if (current == nullptr || current->topo != topo || !hasFlag(topo, TOPO_LOAD_IN_PROGRESS))
        return false;
    MemberIndex& index = indexOf(seg);
    if (!index.ordered)
        return false;
    // A member without a position goes last, behind every other without one;
    // one with a position before the members of the same position.
    auto at = pos == kNoPosition ? index.byPosition.end() : index.byPosition.lower_bound(pos);
    wrapperLinkBefore(pair, at == index.byPosition.end() ? seg->seg_members : at->second);
    index.byPosition.emplace_hint(at, pos, pair);
    return true;
}

void segMemberOrderForget(Segment seg) {
    if (current != nullptr)
        current->segments.erase(seg);
}
