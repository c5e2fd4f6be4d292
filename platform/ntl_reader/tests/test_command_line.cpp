// The trace reader's command line: a person who runs it by hand learns how
// to call it; arguments that are not what tracectl passes are refused
// before the reader touches any file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace {

TEST(NtlReaderCommandLine, BadArgumentsGetTheUsageOnStandardError) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"84", "1", "1", "0"},
        {"x", "1", "1", "0", "1000"},
        {"84", "2", "1", "0", "1000"},
        {"84", "1", "yes", "0", "1000"},
        {"84", "1", "1", "0", "-5"},
        {"84", "1", "1", "0", "10k"},
        {"999", "1", "1", "0", "1000"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::vector<std::string> argv{qztest::binPath("ntl_reader")};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = qztest::runProgram(argv);
        EXPECT_EQ(2, r.exitCode());
        EXPECT_EQ(0u, r.err.find("usage: ntl_reader SUBSYSTEM TRACE_LOG FORCE_WRITE CONSOLE MAX_KB [OUTPUT]\n"))
            << r.err;
        EXPECT_NE(std::string::npos, r.err.find("\"Tracing and logging\" in the\nadministrator's guide.\n")) << r.err;
        EXPECT_EQ("", r.out);
    }
    auto help = qztest::runProgram({qztest::binPath("ntl_reader"), "--help"});
    EXPECT_EQ(0, help.exitCode());
    EXPECT_EQ(0u, help.out.find("usage: ntl_reader ")) << help.out;
}

}  // namespace
