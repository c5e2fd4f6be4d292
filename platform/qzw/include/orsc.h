// The process's registration cache: the live lines the process has seen
// added, bounded by the sizes it was created with, forgotten as a whole
// when the file changed as a whole.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>

class ORSc {
public:
    ORSc() = default;
    ~ORSc() = default;
    ORSc(const ORSc&) = delete;
    ORSc& operator=(const ORSc&) = delete;

    // Non-zero when the cache was made; its bound is the sum of the sizes.
    int Create(size_t s1, size_t s2, size_t s3, size_t s4);
    void Flush();
    void AddedFileEntry(const std::string& line);
    void DeletedFileEntry(const std::string& line);
    bool Holds(const std::string& line) const { return lines_.count(line) != 0; }
    size_t Size() const { return lines_.size(); }

private:
    std::unordered_set<std::string> lines_;
    size_t bytes_ = 0;
    size_t limit_ = 0;
    bool made_ = false;
};
