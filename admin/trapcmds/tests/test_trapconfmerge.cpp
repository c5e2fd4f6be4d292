// trapconfmerge run as a program on fixture files: golden merges, the backup,
// and failures that must leave the installed file as it was.
#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "qzwtrapconf.h"

namespace {

using qztest::RunResult;

// Runs trapconfmerge on an installed file and a newer one and compares the result, the backup and
// the messages. kInstalled merged with kNewer must give kMerged, so the three fixtures change
// together. Some tests also use the trap configuration library inside the test process, to load a
// merged file or to hold the lock the program needs. On failure the installed file has to keep its
// exact bytes.
const char kInstalled[] =
    "# site file\n"
    "VERSION 1\n"
    "ENTERPRISE \"snmpTraps\" {1.3.6.1.6.3.1.1.5}\n"
    "\n"
    "coldStart {1.3.6.1.6.3.1.1.5} 0 0 2 a 1 0\n"
    "FORMAT Site cold start $A\n"
    "BEGIN_SLOT_MAPPING\n"
    "a 1\n"
    "END_SLOT_MAPPING\n"
    "EVENT_CLASS old.class\n"
    "COMMAND /site/run\n"
    "\n"
    "linkDown {1.3.6.1.6.3.1.1.5} 2 0 2 a 3 0\n"
    "FORMAT Site link down $1\n"
    "SDESC\n"
    "site text\n"
    "EDESC\n"
    "\n"
    "siteOnly {1.3.6.1.4.1.7} 6 7 2 a 1 0\n"
    "FORMAT kept as it is\n";

// linkDown is spaced differently from the installed file, to show that formats are matched by
// their values and not by the text of the line. linkUp has no counterpart there.
const char kNewer[] =
    "# release file\n"
    "coldStart {1.3.6.1.6.3.1.1.5} 0 0 2 a 1 0\n"
    "FORMAT New cold\n"
    "EVENT_CLASS new.class\n"
    "BEGIN_SLOT_MAPPING\n"
    "b 2\n"
    "END_SLOT_MAPPING\n"
    "SDESC\n"
    "new text\n"
    "EDESC\n"
    "linkUp {1.3.6.1.6.3.1.1.5} 3 0 2 a 1 0\n"
    "FORMAT Agent $A: interface $1 up\n"
    "linkDown   {1.3.6.1.6.3.1.1.5}  2   0 2 a 3 0\n"
    "SDESC\n"
    "release text\n"
    "more\n"
    "EDESC\n";

// coldStart keeps the site's FORMAT and COMMAND, gets the release's slot mapping in place of its
// own, and gains the description it lacked. In linkDown the release's description replaces the
// site's. siteOnly is untouched, and linkUp goes to the end under the banner.
const char kMerged[] =
    "# site file\n"
    "VERSION 1\n"
    "ENTERPRISE \"snmpTraps\" {1.3.6.1.6.3.1.1.5}\n"
    "\n"
    "coldStart {1.3.6.1.6.3.1.1.5} 0 0 2 a 1 0\n"
    "FORMAT Site cold start $A\n"
    "EVENT_CLASS new.class\n"
    "BEGIN_SLOT_MAPPING\n"
    "b 2\n"
    "END_SLOT_MAPPING\n"
    "EVENT_CLASS old.class\n"
    "COMMAND /site/run\n"
    "\n"
    "SDESC\n"
    "new text\n"
    "EDESC\n"
    "linkDown {1.3.6.1.6.3.1.1.5} 2 0 2 a 3 0\n"
    "FORMAT Site link down $1\n"
    "SDESC\n"
    "release text\n"
    "more\n"
    "EDESC\n"
    "\n"
    "siteOnly {1.3.6.1.4.1.7} 6 7 2 a 1 0\n"
    "FORMAT kept as it is\n"
    "###\n"
    "###     T h e s e   e n t r i e s   a d d e d   b y   trapconfmerge\n"
    "###\n"
    "linkUp {1.3.6.1.6.3.1.1.5} 3 0 2 a 1 0\n"
    "FORMAT Agent $A: interface $1 up\n";

class TrapConfMerge : public ::testing::Test {
protected:
    // A new directory per test keeps the count in backups() free of copies made by other tests.
    void SetUp() override
    {
        dir = qztest::makeTempDir("merge");
        installed = dir + "/trapd.conf";
        newer = dir + "/new.conf";
    }
    RunResult run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {qztest::binPath("trapconfmerge")};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv);
    }
    // The backups made in the directory.
    std::vector<std::string> backups()
    {
        std::vector<std::string> names;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = readdir(d)) {
            // The rest of a backup's name is not known beforehand, so files are picked by prefix;
            // the full path is returned, ready for reading or for comparing with the message.
            if (std::string(e->d_name).rfind("trapd.conf.bkup.", 0) == 0)
                names.push_back(dir + "/" + e->d_name);
        }
        closedir(d);
        return names;
    }
    std::string dir, installed, newer;
};

TEST_F(TrapConfMerge, MergesPartsKeepsSiteLinesAndAppendsNewFormats)
{
    // An unusual mode, so that the check below can tell a preserved mode from a default one.
    qztest::writeFile(installed, kInstalled, 0640);
    qztest::writeFile(newer, kNewer);
    RunResult r = run({newer, installed});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ(kMerged, qztest::readFile(installed));
    auto saved = backups();
    ASSERT_EQ(1u, saved.size());
    EXPECT_EQ(kInstalled, qztest::readFile(saved[0]));
    // coldStart and linkDown are the two modified formats, linkUp the added one.
    EXPECT_EQ("trapconfmerge: Saving file " + installed + " as backup " + saved[0] +
                  "\ntrapconfmerge: Applying " + newer + " to trap file " + installed +
                  "\ntrapconfmerge: 2 Trap Formats modified, 1 added.\n",
              r.err);
    struct stat st;
    ASSERT_EQ(0, stat(installed.c_str(), &st));
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(0640u, st.st_mode & 07777);

    // Again: every format is there now, so nothing is added but the trailer.
    r = run({newer, installed});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    // linkUp now exists and counts as modified, hence 3 and 0. The run makes a second backup
    // beside the first.
    EXPECT_NE(std::string::npos, r.err.find("3 Trap Formats modified, 0 added.\n"));
    EXPECT_EQ(2u, backups().size());
}

TEST_F(TrapConfMerge, TheShippedFileStillLoadsAfterAMerge)
{
    // Works on a copy, so the shipped file itself is not changed.
    qztest::writeFile(installed, qztest::readFile(TRAPD_CONF_FILE));
    qztest::writeFile(newer,
                      "coldStart {1.3.6.1.6.3.1.1.5} 0 0 2 a 1 0\n"
                      "SDESC\nThe agent restarted.\nEDESC\n"
                      "\nnewTrap {1.3.6.1.4.1.99.12.1} 6 77 2 a 1 0\nFORMAT New $1\n");
    RunResult r = run({newer, installed});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    // Points the library in this process at the merged copy before it reads; the program run above
    // was a separate process.
    QZtrapconfSetFile(installed.c_str());
    char* why = nullptr;
    ASSERT_EQ(0, read_trapspec_file(&why)) << why;
    trap_info* t = nameToExactTrap("newTrap");
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(77u, t->specific);
    t = nameToExactTrap("coldStart");
    ASSERT_NE(nullptr, t);
    ASSERT_NE(nullptr, t->description);
    EXPECT_NE(std::string::npos, std::string(t->description).find("The agent restarted."));
    QZtrapconfFree();
}

TEST_F(TrapConfMerge, FailuresLeaveTheInstalledFileAlone)
{
    qztest::writeFile(installed, kInstalled);
    // Has a FORMAT line but no header with an identifier. The run gets as far as announcing the
    // backup and fails after that, so this case expects the "Saving file" text.
    qztest::writeFile(newer, "# no formats here\nFORMAT x\n");
    const std::string usage =
        "Usage: trapconfmerge <NewTrapFile> [<TrapdConfFile>]\n\n"
        "where  <NewTrapFile> is the later trapd.conf, and\n"
        "       <TrapdConfFile> is the trapd.conf file to be upgraded.\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errStart;
    } cases[] = {
        {{}, 1, usage},
        {{newer, installed, "x"}, 1, usage},
        {{dir + "/missing", installed}, 1,
         "trapconfmerge: Could not open file  " + dir + "/missing  to read\n"},
        {{newer, dir + "/absent.conf"}, 255,
         "trapconfmerge: Unable to make backup copy of " + dir + "/absent.conf, exiting.\n"},
        {{newer, installed}, 1, "trapconfmerge: Saving file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult r = run(c.args);
        EXPECT_EQ(c.status, r.exitCode());
        // Compares the beginning only, since backup names and later messages vary.
        EXPECT_EQ(0u, r.err.rfind(c.errStart, 0)) << r.err;
        EXPECT_EQ(kInstalled, qztest::readFile(installed));
    }
    EXPECT_NE(std::string::npos,
              run({newer, installed}).err.find("No trap format header (OID) information found in  " +
                                               newer + "\n"));

    // Another tool is changing the file: nothing is written.
    qztest::writeFile(newer, kNewer);
    QZtrapconfSetFile(installed.c_str());
    char* why = nullptr;
    // Taken in the test process and held while the program runs, which must then give up with
    // status 1. After the unlock the same command succeeds, so the lock was the sole obstacle.
    TrapdConfLock* lock = lockTrapdConfFile(&why);
    ASSERT_NE(nullptr, lock) << why;
    RunResult r = run({newer, installed});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(kInstalled, qztest::readFile(installed));
    unlockTrapdConfFile(lock);
    EXPECT_EQ(0, run({newer, installed}).exitCode());
    EXPECT_EQ(kMerged, qztest::readFile(installed));

    // A merge trapd's reader would refuse is not put in place: here the
    // site's own file carries a line it refuses.
    const std::string broken = std::string(kInstalled) + "oddName {1.3.6.a} 1 2 3\n";
    // The newer file is still the good one, so the refusal comes from the site's own last line.
    qztest::writeFile(installed, broken);
    r = run({newer, installed});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_NE(std::string::npos, r.err.find("is not a trap configuration (")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(": unknown line in a trap format); " + installed + " is unchanged.\n"))
        << r.err;
    EXPECT_EQ(broken, qztest::readFile(installed));
    DIR* d = opendir(dir.c_str());
    // A refused merge must not leave its working file in the directory either.
    while (dirent* e = readdir(d))
        EXPECT_EQ(std::string::npos, std::string(e->d_name).find(".merge.")) << e->d_name;
    closedir(d);
}

}  // namespace
