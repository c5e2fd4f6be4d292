// A format added with trapdefadd while trapd runs classifies and formats the
// next trap of its kind, as net-snmp's snmptrap sends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "qzwtrapconf.h"
#include "trapd_fixture.h"

namespace {

// The category of the first trap of fooCorp's number 42 in the trap log
// that shows "Foo says hello", -1 when there is none yet.
int loggedCategory(const std::vector<std::string>& lines, const char* text, LogFields* found)
{
    for (const auto& line : lines) {
        LogFields f;
        if (splitLogLine(line, &f) && f.description.find(text) != std::string::npos) {
            *found = f;
            return f.category;
        }
    }
    return -1;
}

TEST_F(TrapdTest, AFormatAddedWhileTrapdRunsIsUsedForTheNextTrap)
{
    startTrapd();
    const std::vector<std::string> add = {
        qztest::binPath("trapdefadd"), "-n", "fooCorp", "-i", "1.3.6.1.4.1.99.77", "-l",
        "fooTrap", "-g", "6", "-s", "42", "-o", "a", "-S", "2", "-t", "0", "-F", "Foo says $1"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> v = add;
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    const char kConf[] = "/usr/QZ/conf/C/trapd.conf";
    const std::string before = qztest::readFile(kConf);

    // Each value trapd's reader would refuse is named, and the file stays as it was.
    struct Bad {
        std::vector<std::string> args;
        std::string err;
    } bad[] = {
        {with({"-c", "8", "-g", "99", "-s", "44"}), "generic trap number must be 0 to 6"},
        {with({"-c", "8", "-g", "six"}), "ERROR: Generic Trap must be a number.\n"},
        {with({"-c", "64"}), "64 is not valid category.\n"},
        {with({"-c", "8", "-S", "high"}), "ERROR: Severity must be a number.\n"},
        {with({"-c", "8", "-S", "100000"}), "severity must be a number from -99999 to 99999"},
        {with({"-c", "8", "-t", "-100000"}), "status type must be a number from -99999 to 99999"},
        {with({"-c", "8", "-l", "#hidden"}), "trap label must be one word"},
        {with({"-c", "8", "-l", "VERSION"}), "trap label must be one word"},
        {with({"-c", "8", "-l", "two words"}), "trap label must be one word"},
        {with({"-c", "8", "-o", ""}), "source must be a printable character"},
        {with({"-c", "8", "-i", "1"}), "enterprise identifier must have 2 to 128 numbers"},
        {with({"-c", "8", "-n", "a \"quoted\" name"}), "enterprise name must hold no quotation mark"},
        {with({"-c", "8", "-e", "cls", "-E", "#s", "-V", "v"}), "slot name must be one word"},
        {with({"-c", "8", "-e", "cls", "-E", "END_SLOT_MAPPING", "-V", "v"}),
         "slot name must be one word"},
        {with({"-c", "8", "-Z"}), "Usage: "},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(testing::PrintToString(b.args));
        qztest::RunResult r = qztest::runProgram(b.args);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_NE(std::string::npos, r.err.find(b.err)) << r.err;
        EXPECT_EQ("", r.out);
        EXPECT_EQ(before, qztest::readFile(kConf));
    }
    for (const std::vector<std::string>& del :
         {std::vector<std::string>{"-i", "1.3.6.1.6.3.1.1.5", "-g", "9"},
          {"-i", "1.3.6.1.6.3.1.1.5", "-g", "6", "-s", "x"}, {"-l", "coldStart", "-Z"}}) {
        SCOPED_TRACE(testing::PrintToString(del));
        std::vector<std::string> argv = {qztest::binPath("trapdefdel")};
        argv.insert(argv.end(), del.begin(), del.end());
        EXPECT_EQ(1, qztest::runProgram(argv).exitCode());
        EXPECT_EQ(before, qztest::readFile(kConf));
    }

    // The category by the number the file stores for it. The tool ends once
    // trapd has taken the new file, so the very next trap finds the format.
    qztest::RunResult r = qztest::runProgram(with({"-c", "8"}));
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("Trap fooTrap has been added.\n", r.out);
    EXPECT_EQ("", r.err);   // trapd was told
    char* why = nullptr;
    EXPECT_EQ(0, QZtrapconfCheckFile(kConf, &why)) << why;

    qztest::RunResult t = qztest::runProgram(
        {"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(udpPort_),
         "1.3.6.1.4.1.99.77", "127.0.0.1", "6", "42", "", "1.3.6.1.2.1.1.5.0", "s", "hello"},
        "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
    ASSERT_EQ(0, t.exitCode()) << t.err;
    LogFields found;
    ASSERT_TRUE(qztest::eventually([&] { return loggedCategory(logLines(), "hello", &found) >= 0; },
                                   20000));
    EXPECT_EQ(8, found.category);
    EXPECT_NE(std::string::npos, found.description.find("Foo says hello")) << found.description;
    EXPECT_TRUE(trapdAlive());
}

}  // namespace
