// A format added with trapdefadd while trapd runs classifies and formats the
// next trap of its kind, as net-snmp's snmptrap sends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "trapd_fixture.h"

namespace {

TEST_F(TrapdTest, AFormatAddedWhileTrapdRunsIsUsedForTheNextTrap)
{
    startTrapd();
    qztest::RunResult r = qztest::runProgram(
        {qztest::binPath("trapdefadd"), "-n", "fooCorp", "-i", "1.3.6.1.4.1.99.77", "-l",
         "fooTrap", "-g", "6", "-s", "42", "-o", "a", "-S", "2", "-t", "0", "-c", "Security",
         "-F", "Foo says $1"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("Trap fooTrap has been added.\n", r.out);
    EXPECT_EQ("", r.err);   // trapd was told

    // trapd rereads the file when the notice arrives: until then the trap is
    // only logged, so it is sent again until its new category shows.
    LogFields found;
    bool seen = qztest::eventually(
        [&] {
            qztest::RunResult t = qztest::runProgram(
                {"/usr/bin/snmptrap", "-v1", "-c", "public",
                 "127.0.0.1:" + std::to_string(udpPort_), "1.3.6.1.4.1.99.77", "127.0.0.1", "6",
                 "42", "", "1.3.6.1.2.1.1.5.0", "s", "hello"});
            if (t.exitCode() != 0)
                return false;
            for (const auto& line : logLines()) {
                LogFields f;
                if (splitLogLine(line, &f) && f.category == 8) {
                    found = f;
                    return true;
                }
            }
            return false;
        },
        20000);
    ASSERT_TRUE(seen);
    EXPECT_NE(std::string::npos, found.description.find("Foo says hello")) << found.description;
    EXPECT_TRUE(trapdAlive());
}

}  // namespace
