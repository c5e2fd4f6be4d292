// The registration cache (orsc.h).
#include "orsc.h"

int ORSc::Create(size_t s1, size_t s2, size_t s3, size_t s4) {
    limit_ = s1 + s2 + s3 + s4;
    made_ = limit_ > 0;
    Flush();
    return made_ ? 1 : 0;
}

void ORSc::Flush() {
    lines_.clear();
    bytes_ = 0;
}

void ORSc::AddedFileEntry(const std::string& line) {
    if (!made_ || lines_.count(line)) return;
    // Past its bound the cache stops taking lines rather than growing: it is
    // a cache, the file stays the truth.
    if (bytes_ + line.size() > limit_) return;
    lines_.insert(line);
    bytes_ += line.size();
}

void ORSc::DeletedFileEntry(const std::string& line) {
    auto it = lines_.find(line);
    if (it == lines_.end()) return;
    bytes_ -= it->size();
    lines_.erase(it);
}
