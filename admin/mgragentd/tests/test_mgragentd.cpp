// mgragentd as the SNMP agent runs it: requests on its standard input, the
// daemon list from a stand-in for qzstatus, answers on its standard output.
#include <gtest/gtest.h>

#include <string>

#include "qztest.h"

namespace {

const std::string kEntry = ".1.3.6.1.4.1.2.6.4.6.4.1";

// A process manager that lists three daemons, then only one: each listing
// takes longer than the second mgragentd keeps a list, so every request of
// the agent finds the list read again.
std::string shrinkingManager() {
    const std::string dir = qztest::makeTempDir("mgragentd");
    qztest::writeFile(dir + "/qzstatus",
                      "#!/bin/sh\n"
                      "n=$(cat " + dir + "/calls 2>/dev/null || echo 0)\n"
                      "echo $((n + 1)) >" + dir + "/calls\n"
                      "sleep 1.2\n"
                      "echo 'qzspmd: running, pid 1'\n"
                      "echo 'trapd: running, pid 10'\n"
                      "[ \"$n\" -gt 0 ] && exit 0\n"
                      "echo 'zrcold: not running (ended with status 1)'\n"
                      "echo 'dadi: paused, pid 12'\n",
                      0755);
    return dir + "/qzstatus";
}

TEST(Mgragentd, AListThatShrinksBetweenRequestsIsAnsweredFromOneReadingEach) {
    struct Case {
        const char* label;
        std::string input, output;
    } cases[] = {
        {"get",
         "get\n" + kEntry + ".1.3\n" +        // the third row, of three
             "get\n" + kEntry + ".1.3\n" +    // gone now
             "get\n" + kEntry + ".2.1\n" + "PING\n",
         kEntry + ".1.3\nstring\ndadi\n" + "NONE\n" + kEntry + ".2.1\ninteger\n1\n" + "PONG\n"},
        {"getnext",
         "getnext\n" + kEntry + ".1.2\n" +        // to the third row, of three
             "getnext\n" + kEntry + ".1.3\n" +    // past the one row left: the next column
             "getnext\n" + kEntry + ".2.1\n",     // past the table
         kEntry + ".1.3\nstring\ndadi\n" + kEntry + ".2.1\ninteger\n1\n" + "NONE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        qztest::RunResult r = qztest::runProgram({qztest::binPath("mgragentd"), shrinkingManager()}, c.input);
        EXPECT_EQ(0, r.exitCode()) << r.err;
        EXPECT_EQ(c.output, r.out);
    }
}

}  // namespace
