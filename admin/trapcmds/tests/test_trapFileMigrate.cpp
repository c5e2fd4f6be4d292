// trapFileMigrate run as a program on fixture files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qztest.h"

namespace {

using qztest::RunResult;

// Runs trapFileMigrate on a site file and a reference file and compares the file it writes with
// kMigrated, or checks the message and status when it fails. The fixtures are one set: a change to
// kSite or kReference needs the matching change in kMigrated. Messages are expected on standard
// output, not on the error stream.
const char kSite[] =
    "# site comment\n"
    "mycorp 1.3.6.1.4.1.9\n"
    "snmp 1.3.6.1.6.3.1.1.5\n"
    "ENTERPRISES\n"
    "# the site's own trap comment\n"
    "coldStart snmp 0 0 a b c \"Cold start\" -\n"
    "  continuation one\n"
    "linkDown snmp 2 07 a b c \"Link down\" -\n"
    "  site continuation\n"
    "myTrap mycorp 6 5 x y z \"mine\" .\n";

// The marker tells how many continuation lines follow: one after "-", three after "!", and none
// after "." or "x".
const char kReference[] =
    "# reference comment\n"
    "snmp 1.3.6.1.6.3.1.1.5\n"
    "newcorp 1.3.6.1.4.1.77\n"
    "ENTERPRISES\n"
    "# reference trap comment\n"
    "coldStart snmp 0 0 a B c \"Cold start (new)\" -\n"
    "  reference continuation\n"
    "linkDown snmp 2 7 a b2 c \"Link down\" !\n"
    "  r1\n"
    "  r2\n"
    "  r3\n"
    "newTrap newcorp 6 1 p q r \"new\" x\n";

// coldStart keeps the site's text and continuation but takes "B" from the reference. linkDown
// matches although one file says 07 and the other 7, and the site's spelling stays; its marker
// differs, so marker and continuation lines come from the reference. myTrap is kept whole and
// newTrap is added.
const char kMigrated[] =
    "# reference comment\n"
    "mycorp 1.3.6.1.4.1.9\n"
    "snmp 1.3.6.1.6.3.1.1.5\n"
    "newcorp 1.3.6.1.4.1.77\n"
    "ENTERPRISES \n"
    "# reference trap comment\n"
    "coldStart snmp 0 0 a B c \"Cold start\" -\n"
    "  continuation one\n"
    "linkDown snmp 2 07 a b2 c \"Link down\" !\n"
    "  r1\n"
    "  r2\n"
    "  r3\n"
    "myTrap mycorp 6 5 x y z \"mine\" .\n"
    "newTrap newcorp 6 1 p q r \"new\" x\n";

RunResult run(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {qztest::binPath("trapFileMigrate")};
    argv.insert(argv.end(), args.begin(), args.end());
    return qztest::runProgram(argv);
}

TEST(TrapFileMigrate, KeepsSiteTrapsWithTheReferencesChangesAndAdditions)
{
    std::string dir = qztest::makeTempDir("migrate");
    qztest::writeFile(dir + "/site", kSite);
    qztest::writeFile(dir + "/ref", kReference);
    RunResult r = run({dir + "/site", dir + "/ref", dir + "/out"});
    ASSERT_EQ(0, r.exitCode()) << r.out;
    EXPECT_EQ("", r.out);
    EXPECT_EQ(kMigrated, qztest::readFile(dir + "/out"));
}

TEST(TrapFileMigrate, FailuresEndWithStatusOneAndWriteNothing)
{
    std::string dir = qztest::makeTempDir("migrate");
    qztest::writeFile(dir + "/site", kSite);
    qztest::writeFile(dir + "/ref", kReference);
    // Its trap line has no quoted text, so it is malformed. The case list uses the file once as
    // site file and once as reference.
    qztest::writeFile(dir + "/bad", "ENTERPRISES\ncold snmp 0 0 a b c no quotes -\n");
    const std::string usage =
        "USAGE: trapFileMigrate <file1> <file2> <file3>\n"
        " where <file1> is the user's Q1A1 trapd.conf file\n"
        "       <file2> is the original Q2A1 trapd.conf file\n"
        "       <file3> is trapd.conf file to be created.\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{dir + "/site", dir + "/ref"}, usage},
        {{dir + "/none", dir + "/ref", dir + "/out"},
         "Could not open file  " + dir + "/none  to read\n"},
        {{dir + "/site", dir + "/none", dir + "/out"},
         "Could not open file " + dir + "/none to read\n"},
        {{dir + "/site", dir + "/ref", dir + "/nodir/out"}, "Could not open temp file to write\n"},
        {{dir + "/bad", dir + "/ref", dir + "/out"},
         dir + "/bad: line 2 is not a trap line\n"},
        {{dir + "/site", dir + "/bad", dir + "/out"},
         dir + "/bad: line 2 is not a trap line\n"},
    };
    // The cases share one directory, so an output file left by one would also fail those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult r = run(c.args);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ(c.out, r.out);
        EXPECT_NE(0, access((dir + "/out").c_str(), F_OK));
    }
}

}  // namespace
