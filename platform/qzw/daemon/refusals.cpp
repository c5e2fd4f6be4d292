#include "qzdrefusals.h"

void QZdRefusals::note(const std::string& kind, const std::string& firstLine) {
    auto it = seen_.find(kind);
    if (it != seen_.end()) {
        ++it->second;
    } else if (seen_.size() < kinds_) {
        seen_.emplace(kind, 0);
        log_(firstLine);
    } else {
        ++others_;
    }
}

void QZdRefusals::report() {
    for (const auto& [kind, more] : seen_)
        if (more > 0) log_(more_(kind, more));
    if (others_ > 0) log_(more_("", others_));
    seen_.clear();
    others_ = 0;
}
