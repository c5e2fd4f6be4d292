// Standard output of a call, and its comparison with a golden file
// (TOPM_UPDATE_GOLDEN=1 in the environment rewrites the golden instead).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace topmtest {

inline std::string capture(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

inline void expectGolden(const std::string& dir, const std::string& name, const std::string& got) {
    std::string path = dir + "/" + name;
    if (getenv("TOPM_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path) << got;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "no golden " << path;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(want.str(), got) << "golden " << name;
}

}  // namespace topmtest
