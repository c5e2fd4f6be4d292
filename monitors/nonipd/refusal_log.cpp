#include "refusal_log.h"

void RefusalLog::note(const std::string& kind, const std::string& text) {
    auto it = more_.find(kind);
    if (it != more_.end()) {
        ++it->second;
        return;
    }
    more_.emplace(kind, 0);
    log_(text);
}

void RefusalLog::report() {
    for (const auto& [kind, more] : more_)
        if (more > 0) log_(std::to_string(more) + " more node-added events " + kind + " were ignored");
    more_.clear();
}
