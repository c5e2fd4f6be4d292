// The install step of the feeders' directories, run into a prefix of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "qztest.h"

namespace {

// Runs the 78-extmon.sh step with PREFIX set to fresh temporary directories and checks what it
// leaves there. modeOf uses lstat, so a link is not followed, and gives 0 for a missing path,
// which matches none of the expected modes. The runs build up from an empty prefix, through a
// rerun over a loosened directory, to a prefix where conf/extmon is a link.
unsigned modeOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

TEST(ExtmonInstallStep, DirectoriesMadeWithTheirModesAndLinksLeftAlone) {
    const std::string step = std::string(QZ_SOURCE_DIR) + "/tools/install.d/78-extmon.sh";
    std::string prefix = qztest::makeTempDir("extmoninst");
    qztest::RunResult r = qztest::runProgram({"/bin/sh", step}, "", {"PREFIX=" + prefix});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(modeOf(prefix + "/conf/extmon"), 0700u);
    EXPECT_EQ(modeOf(prefix + "/lrf"), 0755u);

    // Run again over a directory someone opened up: it is closed again, and
    // what it holds stays.
    chmod((prefix + "/conf/extmon").c_str(), 0755);
    qztest::writeFile(prefix + "/conf/extmon/lan1", "host a\n", 0600);
    r = qztest::runProgram({"/bin/sh", step}, "", {"PREFIX=" + prefix});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(modeOf(prefix + "/conf/extmon"), 0700u);
    EXPECT_EQ(qztest::readFile(prefix + "/conf/extmon/lan1"), "host a\n");

    std::string other = qztest::makeTempDir("extmonother");
    // Set explicitly, so that a step following the link would show by turning 0755 into the 0700
    // it gives a real directory.
    ASSERT_EQ(0, chmod(other.c_str(), 0755));
    std::string linked = qztest::makeTempDir("extmonlinked");
    ASSERT_EQ(0, mkdir((linked + "/conf").c_str(), 0755));
    ASSERT_EQ(0, symlink(other.c_str(), (linked + "/conf/extmon").c_str()));
    r = qztest::runProgram({"/bin/sh", step}, "", {"PREFIX=" + linked});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_NE(r.err.find("is a link; left alone"), std::string::npos) << r.err;
    EXPECT_EQ(modeOf(other), 0755u) << "the step followed the link";
}

}  // namespace
