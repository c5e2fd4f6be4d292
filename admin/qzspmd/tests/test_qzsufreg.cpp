// The install steps' way into the start-up file: what qzsufreg writes is what
// the manager reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "startup_file.h"

namespace {

// The install steps register daemons through qzsufreg: a line the manager
// would misread never reaches the file, and a registration is made once.
TEST(QzsufReg, RegistersOnceAndRefusesWhatTheManagerWouldMisread) {
    std::string dir = qztest::makeTempDir("sufreg");
    const std::string file = dir + "/qzsuf";
    auto reg = [&](const std::string& line) {
        return qztest::runProgram({qztest::binPath("qzsufreg"), "-f", file, line});
    };
    const std::string trapd = "0:trapd:/usr/QZ/bin/trapd:QZs_YES_START:::::::";
    qztest::RunResult r = reg(trapd);
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(trapd + "\n", qztest::readFile(file));

    // A file whose last line has no line end keeps that line whole.
    qztest::writeFile(file, "# registrations\n" + trapd);
    ASSERT_EQ(0, reg("0:zorvaned:/usr/QZ/bin/zorvaned.spmd:QZs_NO_START::::120:::").exitCode());
    const std::string two = "# registrations\n" + trapd + "\n0:zorvaned:/usr/QZ/bin/zorvaned.spmd:QZs_NO_START::::120:::\n";
    EXPECT_EQ(two, qztest::readFile(file));
    bool readable = false;
    std::vector<std::string> notes;
    EXPECT_EQ(2u, readStartupFile(file, &readable, &notes).size());
    EXPECT_TRUE(notes.empty());

    for (const std::string& bad : {std::string("0:trapd:/elsewhere/trapd:QZs_NO_START:::::::"),  // registered
                                   std::string("garbage"), std::string("1:x:/bin/x:QZs_YES_START:::::::"),
                                   std::string("0:x:/bin/x:QZs_YES_STRAT:::::::"),
                                   std::string("0:x:/bin/x:QZs_YES_START::::ten:::"),
                                   std::string("0:x:/bin/x:QZs_YES_START:::::::\n0:y:/bin/y")}) {
        SCOPED_TRACE(bad);
        r = reg(bad);
        EXPECT_EQ(bad.rfind("0:trapd:", 0) == 0 ? 0 : 1, r.exitCode()) << r.err;
        EXPECT_EQ(two, qztest::readFile(file));
    }
    r = qztest::runProgram({qztest::binPath("qzsufreg"), "-x", trapd});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("usage: ")) << r.err;
}

}  // namespace
