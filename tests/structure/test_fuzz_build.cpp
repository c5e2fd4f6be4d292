// A fuzzing build without the tests configures, and so links: the
// configuration itself refuses a fuzz target that names a library the build
// does not make (a test's stand-in, say), which would otherwise fail only
// when that target is built. Only the configure step runs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "qztest.h"

namespace {

TEST(FuzzBuild, ConfiguresWithoutTheTests) {
    const std::string dir = qztest::makeTempDir("fuzzbuild");
    const qztest::RunResult configured = qztest::runProgram(
        {QZ_CMAKE_COMMAND, "-S", QZ_SOURCE_DIR, "-B", dir, "-DCMAKE_C_COMPILER=clang", "-DCMAKE_CXX_COMPILER=clang++",
         "-DQZ_SANITIZE=ON", "-DQZ_BUILD_FUZZ=ON", "-DQZ_BUILD_TESTS=OFF", "-DQZ_BUILD_BENCH=OFF"},
        "", {}, 240000);
    ASSERT_EQ(0, configured.exitCode()) << configured.err;
    EXPECT_EQ(std::string::npos, configured.err.find("which this build does not make")) << configured.err;
    // The decoders' targets are all there; the map program's come with the
    // tests (they link its generated fakes).
    const std::string list = qztest::readFile(dir + "/fuzz-targets.txt");
    for (const char* target : {"topm_fuzz_symtab", "topm_fuzz_records", "topm_sql_fuzz_rows", "ipmap_fuzz_symtype",
                               "gtm_fuzz_entry", "zrcorr_fuzz_ruleset", "snmp_fuzz_decoder"})
        EXPECT_NE(std::string::npos, list.find(std::string(target) + " ")) << target << " in\n" << list;
    qztest::runProgram({"/bin/rm", "-rf", dir});
}

}  // namespace
