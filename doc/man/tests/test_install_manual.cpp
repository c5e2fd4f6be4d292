// The install step that gives man-db the station's pages: it adds the two
// lines that name the pages' directory once, whatever else the file holds,
// and a second run changes nothing; without pages it changes nothing and
// says why, and the installation goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "qztest.h"

namespace {

const std::string kStep = std::string(QZ_SOURCE_DIR) + "/tools/install.d/86-manual.sh";
const std::string kConf = "/etc/manpath.config";
const std::string kLines = "MANDATORY_MANPATH\t/usr/QZ/man\nMANPATH_MAP\t/usr/QZ/bin\t/usr/QZ/man\n";
const std::string kMachine =
    "# the machine's own\n"
    "MANDATORY_MANPATH\t\t\t/usr/share/man\n"
    "MANPATH_MAP\t/usr/bin\t\t/usr/share/man\n";

qztest::RunResult runStep() { return qztest::runProgram({"/bin/sh", kStep}, "", {"PREFIX=/usr/QZ"}); }

TEST(InstallManual, NamesThePagesToManOnce) {
    ASSERT_EQ(0, mkdir("/usr/QZ/man", 0755));
    struct Case {
        const char* what;
        std::string before;
    };
    // A file that has the lines already (an earlier installation) keeps
    // them once.
    for (const Case& c : {Case{"a fresh machine", kMachine}, Case{"installed before", kMachine + kLines}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(qztest::overlayFile(kConf, c.before));
        const qztest::RunResult first = runStep();
        ASSERT_EQ(0, first.exitCode()) << first.out << first.err;
        EXPECT_NE(std::string::npos, first.out.find("manual pages: /usr/QZ/man")) << first.out;
        EXPECT_EQ(kMachine + kLines, qztest::readFile(kConf));
        ASSERT_EQ(0, runStep().exitCode());
        EXPECT_EQ(kMachine + kLines, qztest::readFile(kConf));
    }
}

TEST(InstallManual, WithoutPagesChangesNothing) {
    ASSERT_TRUE(qztest::overlayFile(kConf, kMachine));
    const qztest::RunResult r = runStep();
    EXPECT_EQ(0, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("build the target manpages")) << r.err;
    EXPECT_EQ(kMachine, qztest::readFile(kConf));
}

}  // namespace
