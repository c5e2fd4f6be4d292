// The start-up file as the registration tool writes it: the exact lines, the
// deletion mark, what the process manager's reader then makes of the file,
// and two writers at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "startup_file.h"
#include "suf.h"

namespace {

class Suf : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qztest::makeTempDir("suf");
        SUF_Close();
        SUF_filename = dir_ + "/qzsuf";
    }
    void TearDown() override { SUF_Close(); }
    std::string file() const { return qztest::readFile(dir_ + "/qzsuf"); }
    static SufLine line(const std::string& name, const std::string& flag = "QZs_NO_START") {
        SufLine l;
        l.name = name;
        l.path = "/usr/QZ/bin/" + name;
        l.flag = flag;
        return l;
    }
    std::string dir_;
};

TEST_F(Suf, AMissingFileIsCreated0644OnTheFirstOpeningForWriting) {
    umask(077);
    ASSERT_EQ(0, SUF_Reset());
    struct stat sb{};
    ASSERT_EQ(0, stat(SUF_filename.c_str(), &sb));
    EXPECT_EQ(0644u, sb.st_mode & 07777);
    EXPECT_EQ(0, sb.st_size);
    SUF_Close();
    SUF_filename = dir_ + "/none/qzsuf";
    EXPECT_EQ(-4, SUF_Reset());
    EXPECT_EQ(-1, SUF_Open("w"));
}

TEST_F(Suf, RegisteringTwiceMarksTheFirstLineAndAppendsALiveOne) {
    SufLine a = line("OMone", "QZs_YES_START");
    ASSERT_EQ(0, SUF_Append(a));
    EXPECT_EQ("0:OMone:/usr/QZ/bin/OMone:QZs_YES_START:::::::\n", file());
    SufLine b = line("dadi");
    b.f[0] = "OMone";
    b.f[2] = "QZs_WELL_BEHAVED";
    b.f[3] = "15";
    ASSERT_EQ(0, SUF_Append(b));
    ASSERT_EQ(0, SUF_Delete("OMone"));
    a.path = "/opt/OMone";
    ASSERT_EQ(0, SUF_Append(a));
    EXPECT_EQ("1:OMone:/usr/QZ/bin/OMone:QZs_YES_START:::::::\n"
              "0:dadi:/usr/QZ/bin/dadi:QZs_NO_START:OMone::QZs_WELL_BEHAVED:15:::\n"
              "0:OMone:/opt/OMone:QZs_YES_START:::::::\n",
              file());

    // The manager reads the same file as the tool left it.
    std::vector<StartupEntry> e = readStartupFile(SUF_filename);
    ASSERT_EQ(2u, e.size());
    EXPECT_EQ("dadi", e[0].name);
    EXPECT_EQ(std::vector<std::string>{"OMone"}, e[0].depends);
    EXPECT_EQ(15, e[0].startTimeout);
    EXPECT_EQ("/opt/OMone", e[1].path);
    EXPECT_TRUE(e[1].startsByDefault());

    // And the tool's own reader passes over the deleted line.
    ASSERT_EQ(0, SUF_Rewind());
    std::vector<std::string> names;
    SufLine l;
    while (SUF_Next(&l) == 0) names.push_back(l.name + "=" + l.path + "," + l.f[2]);
    EXPECT_EQ(std::vector<std::string>({"dadi=/usr/QZ/bin/dadi,QZs_WELL_BEHAVED", "OMone=/opt/OMone,"}), names);
}

TEST_F(Suf, UnregisteringANameWithoutALiveLineChangesNothing) {
    const std::string before =
        "1:gone:/p:QZs_NO_START:::::::\n"
        "0:other:/p:QZs_NO_START:::::::\n"
        "0:gonealso:/p:QZs_NO_START:::::::\n";
    qztest::writeFile(SUF_filename, before);
    ASSERT_EQ(0, SUF_Delete("gone"));
    EXPECT_EQ(before, file());
}

TEST_F(Suf, ALineCutShortByACrashIsClosedBeforeTheNextOne) {
    qztest::writeFile(SUF_filename, "0:a:/p:QZs_NO_START:::::::\n0:b:/p:QZs_NO");
    ASSERT_EQ(0, SUF_Append(line("c")));
    EXPECT_EQ("0:a:/p:QZs_NO_START:::::::\n0:b:/p:QZs_NO\n0:c:/usr/QZ/bin/c:QZs_NO_START:::::::\n", file());
}

TEST_F(Suf, LinesTheFileCannotHoldAreRefused) {
    SufLine colon = line("a:b");
    EXPECT_EQ(-3, SUF_Append(colon));
    SufLine nl = line("a");
    nl.f[5] = "x\ny";
    EXPECT_EQ(-3, SUF_Append(nl));
    SufLine big = line("big");
    big.path = std::string(kSufLineMax, 'p');
    EXPECT_EQ(-3, SUF_Append(big));
    SufLine fits = line("fit");
    fits.path = std::string(kSufLineMax - std::string("0:fit::QZs_NO_START:::::::").size(), 'p');
    EXPECT_EQ(0, SUF_Append(fits));
    EXPECT_EQ(kSufLineMax + 1, file().size());
}

TEST_F(Suf, AnOverlongLineIsPassedOverByTheReader) {
    qztest::writeFile(SUF_filename, "0:huge:" + std::string(5000, 'x') + ":\n0:small:/p:QZs_NO_START:::::::\n");
    ASSERT_EQ(0, SUF_Rewind());
    SufLine l;
    ASSERT_EQ(0, SUF_Next(&l));
    EXPECT_EQ("small", l.name);
    EXPECT_EQ(-1, SUF_Next(&l));
}

TEST_F(Suf, ALinkInThePlaceOfTheFileIsNotFollowed) {
    qztest::writeFile(dir_ + "/target", "keep\n");
    ASSERT_EQ(0, symlink((dir_ + "/target").c_str(), SUF_filename.c_str()));
    EXPECT_EQ(-4, SUF_Append(line("x")));
    EXPECT_EQ("keep\n", qztest::readFile(dir_ + "/target"));
}

// Many writers at once, each appending and deleting under the lock: every
// line lands whole and the file ends with one live line per writer.
TEST_F(Suf, WritersAtOnceEachLandWhole) {
    const int kWriters = 8, kRounds = 20;
    std::vector<pid_t> kids;
    for (int w = 0; w < kWriters; w++) {
        pid_t p = fork();
        ASSERT_GE(p, 0);
        if (p == 0) {
            SUF_Close();
            for (int r = 0; r < kRounds; r++) {
                if (SUF_Delete("w" + std::to_string(w)) != 0) _exit(2);
                if (SUF_Append(line("w" + std::to_string(w))) != 0) _exit(3);
            }
            _exit(0);
        }
        kids.push_back(p);
    }
    for (pid_t p : kids) {
        int status = 0;
        ASSERT_EQ(p, waitpid(p, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::string text = file();
    size_t lines = 0, live = 0;
    for (size_t start = 0; start < text.size();) {
        size_t nl = text.find('\n', start);
        ASSERT_NE(std::string::npos, nl);
        std::string l = text.substr(start, nl - start);
        StartupEntry e;
        bool parsed = parseStartupLine(l, &e);
        EXPECT_TRUE(parsed || l[0] == '1') << l;
        std::vector<std::string> f = splitStartupFields(l);
        ASSERT_EQ(10u, f.size()) << l;
        EXPECT_EQ(l, f[0] + ":" + f[1] + ":/usr/QZ/bin/" + f[1] + ":QZs_NO_START:::::::");
        live += parsed;
        lines++;
        start = nl + 1;
    }
    EXPECT_EQ(size_t(kWriters * kRounds), lines);
    EXPECT_EQ(size_t(kWriters), live);
    EXPECT_EQ(size_t(kWriters), readStartupFile(SUF_filename).size());
}

}  // namespace
