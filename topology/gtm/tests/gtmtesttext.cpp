/*
 * Catches stream output in a string, compares or rewrites golden files, and assembles a compiler
 * command line.
 */
#include "gtmtesttext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace gtmtest {

std::string captured(const std::function<void(FILE*)>& f) {
    char* buf = nullptr;
    size_t n = 0;
    FILE* out = open_memstream(&buf, &n);
    f(out);
    fclose(out);
    // Only after fclose do buf and n surely describe all the output; the buffer is then ours to
    // free.
    std::string s(buf, n);
    free(buf);
    return s;
}

void expectGolden(const std::string& dir, const std::string& name, const std::string& actual) {
    std::string path = dir + "/" + name;
    if (getenv("GTM_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A fatal failure returns from this function only, so the calling test goes on.
    ASSERT_TRUE(in.good()) << "no golden file " << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(golden.str(), actual) << name;
}

std::string compileCommand(const std::string& flags, const std::string& includeDirs, const std::string& source) {
    std::string cmd = "c++ " + flags;
    // Empty parts add nothing: "a::b" gives " -Ia -Ib". The last part moves at to size() + 1,
    // which ends the loop.
    for (size_t at = 0; at <= includeDirs.size();) {
        size_t end = includeDirs.find(':', at);
        if (end == std::string::npos) end = includeDirs.size();
        if (end > at) cmd += " -I" + includeDirs.substr(at, end - at);
        at = end + 1;
    }
    return cmd + " " + source;
}

}  // namespace gtmtest
