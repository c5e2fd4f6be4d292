// The install step of the security daemon: its start-up line, the two key
// seeds (random, root's, 0600, kept when present) and the daemons' passkey
// files derived from them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "qztest.h"
#include "secpeer.h"
#include "zrsec.h"

namespace {

const std::string kSeeds = "/usr/QZ/security/conf/";

qztest::RunResult runStep() {
    return qztest::runProgram({"/bin/sh", ZRSECD_INSTALL_STEP}, "", {"PREFIX=/usr/QZ"}, 60000);
}

std::string keyFileOf(const std::string& seed) {
    unsigned char digest[16];
    zrs_secmd5_digest(reinterpret_cast<const unsigned char*>(seed.data()), static_cast<unsigned>(seed.size()), digest);
    return "PASSKEY=" + std::string(reinterpret_cast<char*>(digest), 8) + "\n";
}

TEST(InstallStep, SeedsKeysAndStartupLine) {
    secpeer::installEngine();
    ASSERT_EQ(system("install -d -m 0700 /usr/QZ/security/Daemons"), 0);

    qztest::RunResult first = runStep();
    ASSERT_EQ(first.exitCode(), 0) << first.err;
    std::string seeds[2];
    const char* names[2] = {"zrsecd", "zrsecltd"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const std::string path = kSeeds + names[i] + ".seed";
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_uid, 0u);
        seeds[i] = qztest::readFile(path);
        EXPECT_EQ(seeds[i].size(), 32u);
        const std::string key = "/usr/QZ/security/Daemons/" + std::string(names[i]);
        EXPECT_EQ(qztest::readFile(key), keyFileOf(seeds[i]));
        ASSERT_EQ(stat(key.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    EXPECT_NE(seeds[0], seeds[1]);

    // A second run keeps the seeds (and so the keys) and the one start-up line.
    qztest::RunResult second = runStep();
    ASSERT_EQ(second.exitCode(), 0) << second.err;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(qztest::readFile(kSeeds + names[i] + ".seed"), seeds[i]);
    const std::string startup = qztest::readFile("/usr/QZ/conf/qzsuf");
    EXPECT_EQ(startup, "0:zrsecd:/usr/QZ/bin/zrsecd:QZs_YES_START:::::::\n");
}

TEST(InstallStep, SeedOpenToOthersIsMadeRootsAlone) {
    ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf"), 0);
    qztest::writeFile(kSeeds + "zrsecd.seed", "an operator's seed, kept", 0644);
    qztest::RunResult r = runStep();
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    struct stat st;
    ASSERT_EQ(stat((kSeeds + "zrsecd.seed").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(qztest::readFile(kSeeds + "zrsecd.seed"), "an operator's seed, kept");
}

}  // namespace
