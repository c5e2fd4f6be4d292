/*
 * Spreads events over two logs that share one numbering. The store hands out each seq itself, and
 * lookups merge both parts by taking the lower seq.
 */
#include "eventstore.h"

#include <algorithm>

namespace qzevlog {

EventStore::EventStore(const std::string& stationPath, const std::string& networkPath, size_t bound,
                       uint64_t byteBound, gid_t group) {
    parts_[kStationPart] = std::make_unique<EventLog>(stationPath, bound, group, byteBound);
    parts_[kNetworkPart] = std::make_unique<EventLog>(networkPath, bound, group, byteBound);
}

bool EventStore::open(std::string* why, std::vector<std::string>* notes) {
    for (auto& p : parts_) {
        std::string note;
        if (!p->open(why, &note)) return false;
        if (!note.empty()) notes->push_back(note);
        // Numbering goes on after the higher part: with next seqs 12 and 20 it starts at 20.
        next_ = std::max(next_, p->nextSeq());
    }
    return true;
}

bool EventStore::append(Part part, const LoggedEvent& e, std::string* why) {
    // next_ is never below the part's own next seq, so the log takes it unchanged; a failed append
    // uses up no number.
    if (!parts_[part]->append(e, next_, why)) return false;
    next_++;
    return true;
}

bool EventStore::flush(std::string* why) {
    bool ok = true;
    // The flush stands before ok so that the second part is flushed even when the first failed.
    for (auto& p : parts_) ok = p->flush(why) && ok;
    return ok;
}

bool EventStore::atOrAfter(uint64_t seq, Part* part, const EventLog::Entry** at) const {
    *at = nullptr;
    for (int p = 0; p < kPartCount; p++) {
        const EventLog::Entry* e = parts_[p]->atOrAfter(seq);
        if (e && (!*at || e->seq < (*at)->seq)) {
            *at = e;
            *part = static_cast<Part>(p);
        }
    }
    return *at != nullptr;
}

uint64_t EventStore::firstSeq() const {
    // An empty store answers with the seq the next event will get.
    uint64_t first = next_;
    for (const auto& p : parts_)
        if (p->size()) first = std::min(first, p->firstSeq());
    return first;
}

}  // namespace qzevlog
