// What the toolkit leaves of a command line: the program sees exactly the
// words Xt would have left it, so that a refused word is one the toolkit
// would have ignored and a toolkit option is never refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolkitOptions.h"

namespace {

std::vector<std::string> left(std::vector<std::string> words, const XrmOptionDescRec* own = nullptr, int count = 0) {
    std::vector<char*> argv;
    words.insert(words.begin(), "prog");
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    return qzx::argumentsLeftByToolkit(static_cast<int>(words.size()), argv.data(), own, count);
}

using Words = std::vector<std::string>;

TEST(ToolkitOptions, LeavesWhatTheToolkitDoesNotTake) {
    struct Case {
        Words given, left;
    };
    const Case cases[] = {
        {{}, {}},
        {{"-display", ":5", "-geometry", "+0+0", "file.rs"}, {"file.rs"}},
        {{"-xrm", "*background: red", "-iconic", "-install"}, {"-install"}},
        // An unknown word stays, wherever it is.
        {{"-x"}, {"-x"}},
        {{"-bg", "red", "--no-such-option", "file"}, {"--no-such-option", "file"}},
        // A prefix naming one standard option alone is that option ...
        {{"-geom", "10x10", "a"}, {"a"}},
        // ... one naming several is no option.
        {{"-f", "a"}, {"-f", "a"}},
        // A standard option without its value is left to the program.
        {{"-display"}, {"-display"}},
        {{"a", "-title"}, {"a", "-title"}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& w : c.given) shown += " " + w;
        SCOPED_TRACE(shown);
        EXPECT_EQ(c.left, left(c.given));
    }
}

TEST(ToolkitOptions, TheProgramsOwnTableTakesItsOptions) {
    XrmOptionDescRec own[] = {{const_cast<char*>("-filterDir"), const_cast<char*>(".filterDir"), XrmoptionSepArg, nullptr}};
    EXPECT_EQ(Words{"x"}, left({"-filterDir", "/tmp", "-fg", "blue", "x"}, own, 1));
    EXPECT_EQ(Words{"-filterDir"}, left({"-filterDir"}, own, 1));
}

TEST(ToolkitOptions, AnOptionIsASignAndMore) {
    for (const char* w : {"-x", "+rv", "--"}) EXPECT_TRUE(qzx::looksLikeOption(w)) << w;
    for (const char* w : {"", "-", "+", "file.rs", "/abs/-x"}) EXPECT_FALSE(qzx::looksLikeOption(w)) << w;
}

}  // namespace
