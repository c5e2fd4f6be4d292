// The map program as linked today: real objects where their code has landed,
// generated fakes for the rest; it runs from a private installation and says
// that it is not built yet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "qztest.h"

namespace {

TEST(QzwBinary, RunsFromAPrivateInstallationAndSaysItIsNotBuiltYet) {
    std::string dir = qztest::makeTempDir("qzwbin");
    std::string copy = dir + "/qzw_binary";
    qztest::writeFile(copy, qztest::readFile(QZW_BINARY_PATH), 0755);
    qztest::RunResult r = qztest::runProgram({copy});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("qzw_binary: map program not built yet\n", r.err);
}

TEST(QzwBinary, LinksRealObjectsAndTheFakesOfHeadersWithoutCode) {
    qztest::RunResult r = qztest::runProgram({"/usr/bin/nm", "-C", "--defined-only", QZW_BINARY_PATH});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    // Real: the window tree; faked: the exit calls the model's helpers use.
    EXPECT_NE(std::string::npos, r.out.find("Relative::addChild("));
    EXPECT_NE(std::string::npos, r.out.find("outOfMemory("));
    EXPECT_NE(std::string::npos, r.out.find("qzfake::record("));
}

}  // namespace
