/*
 * Logs the first line of a kind and only counts its repeats by sender, until a report writes the
 * counts and starts afresh.
 */
#include "qzdrefusals.h"

void QZdRefusals::Counted::add(const std::string& sender) {
    ++more;
    if (sender.empty()) {
        ++fromOthers;
        return;
    }
    for (auto& [who, n] : named)
        if (who == sender) {
            ++n;
            return;
        }
    // Later senders share one count, so the list stays bounded.
    if (named.size() < kNamedSenders) named.emplace_back(sender, 1);
    else ++fromOthers;
}

std::string QZdRefusals::Counted::senders() const {
    if (named.empty()) return "";
    std::string text = "; from ";
    for (size_t i = 0; i < named.size(); ++i) {
        // The last name takes "and" only if no others follow: "a (2) and b (1)", but "a (2), b (1)
        // and 3 from others".
        if (i > 0) text += i + 1 == named.size() && fromOthers == 0 ? " and " : ", ";
        text += named[i].first + " (" + std::to_string(named[i].second) + ")";
    }
    if (fromOthers > 0) text += " and " + std::to_string(fromOthers) + " from others";
    return text;
}

void QZdRefusals::note(const std::string& kind, const std::string& firstLine, const std::string& sender) {
    auto it = seen_.find(kind);
    if (it != seen_.end()) {
        it->second.add(sender);
    } else if (seen_.size() < kinds_) {
        seen_.emplace(kind, Counted());
        log_(firstLine);
    } else {
        // With kinds_ kinds held, a new one's first line goes unlogged and is counted here.
        others_.add(sender);
    }
}

void QZdRefusals::report() {
    for (const auto& [kind, counted] : seen_)
        if (counted.more > 0) log_(more_(kind, counted.more) + counted.senders());
    if (others_.more > 0) log_(more_("", others_.more) + others_.senders());
    // Frees the places, so each kind's next first line is logged again.
    seen_.clear();
    others_ = Counted();
}
