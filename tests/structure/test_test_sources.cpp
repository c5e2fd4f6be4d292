// Two rules for every source of the tree, read from the sources.
//
// A test whose need is missing goes through QZTEST_REQUIRE (require.h): it
// skips on a developer's machine and fails under CI, so a CI run proves what
// the suite claims. A GTEST_SKIP of its own would skip there too.
//
// The leak checker's interface exists only in the sanitizer build; a call to
// it outside its guard (leak_checker.h) breaks every other build. A hook the
// checker calls (an extern "C" definition) builds anywhere and may stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool isSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".c" || ext == ".cc";
}

// The part of a line before a // comment.
std::string code(const std::string& line) {
    size_t at = line.find("//");
    return at == std::string::npos ? line : line.substr(0, at);
}

struct Finding {
    std::string where;  // path:line
    std::string line;
};

// Lines of the tree's sources (the given file aside) whose code satisfies
// the test. The names looked for are written in two pieces here, so that
// this file does not find itself.
template <class Pred>
std::vector<Finding> linesWhere(const std::string& except, Pred bad) {
    const fs::path root = QZ_SOURCE_DIR;
    std::vector<Finding> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (it.depth() == 0 && it->is_directory() && (rel == "build" || rel[0] == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !isSource(it->path()) || rel == except) continue;
        std::ifstream in(it->path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (bad(code(line))) found.push_back({rel + ":" + std::to_string(n), line});
    }
    return found;
}

TEST(TestSources, NoTestSkipsButThroughTheNeedHelper) {
    for (const Finding& f : linesWhere("tests/support/require.h", [](const std::string& c) {
             return c.find("GTEST_" "SKIP") != std::string::npos;
         }))
        ADD_FAILURE() << f.where << ": use QZTEST_REQUIRE (tests/support/require.h): " << f.line;
}

TEST(TestSources, TheLeakCheckerIsCalledOnlyThroughItsGuard) {
    for (const Finding& f : linesWhere("tests/support/leak_checker.h", [](const std::string& c) {
             bool interface = c.find("__" "lsan_") != std::string::npos ||
                              c.find("sanitizer/" "lsan_interface.h") != std::string::npos;
             return interface && c.find("extern \"C\"") == std::string::npos;
         }))
        ADD_FAILURE() << f.where << ": use tests/support/leak_checker.h: " << f.line;
}

}  // namespace
