// What the start-up tests share: an argument vector the parsers may rewrite,
// standard error captured around a call, and the program's state put back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/Globals.h"

namespace starttest {

// Owns its words; argv() hands out a vector whose pointers the parsers may
// replace.
class Args {
public:
    Args(std::initializer_list<std::string> words) : words_(words) {
        for (auto& w : words_) ptrs_.push_back(&w[0]);
        ptrs_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return ptrs_.data(); }
    std::vector<std::string> now() const {
        std::vector<std::string> out;
        for (size_t i = 0; i + 1 < ptrs_.size(); ++i) out.push_back(ptrs_[i] ? ptrs_[i] : "(null)");
        return out;
    }

private:
    std::vector<std::string> words_;
    std::vector<char*> ptrs_;
};

// Standard error written while fn runs.
template <class F>
std::string stderrOf(F fn) {
    testing::internal::CaptureStderr();
    fn();
    fflush(stderr);
    return testing::internal::GetCapturedStderr();
}

inline void forgetMapNames() {
    for (int i = 0; i < 256; ++i) {
        free(mapnames[i]);
        mapnames[i] = nullptr;
    }
    numofmaps = 0;
    _copyMaps = 0;
    _rmMaps = 0;
}

inline std::vector<std::string> mapNames() {
    std::vector<std::string> out;
    for (int i = 0; i < numofmaps; ++i) out.push_back(mapnames[i] ? mapnames[i] : "(null)");
    return out;
}

}  // namespace starttest
