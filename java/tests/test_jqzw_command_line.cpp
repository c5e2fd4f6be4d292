// JQZwServer's command line and start-up as a process: the usage text for
// -help, for a -port without a usable number and for an argument it does
// not know, and the end when it was
// not started by a map program.
#include <gtest/gtest.h>

#include "qztest.h"

namespace {

TEST(JqzwCommandLine, UsageAndStartUpFailures) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;   // in what it writes (standard error or its log)
    };
    const Case cases[] = {
        {"-help", {"-help"}, "JQZwServer [-help] [-port n]\n"},
        {"-port as the last argument", {"-port"}, "  -port  run server on TCP/IP port n.\n"},
        {"-port 0", {"-port", "0"}, "Usage:\n"},
        {"-port past the last port", {"-port", "65536"}, "Usage:\n"},
        {"an unknown argument", {"-verbose"}, "JQZwServer: unknown argument \"-verbose\"\nUsage:\n"},
        {"no map program", {"-logLevel=5"}, "qzwinit() failed: "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {qztest::binPath("JQZwServer")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        qztest::RunResult r = qztest::runProgram(argv, "", {"QZwSessionLoc="}, 30000);
        EXPECT_EQ(1, r.exitCode()) << c.what << "\n" << r.err;
        const std::string said = r.err + qztest::readFile("/usr/QZ/log/JQZwServer.log");
        EXPECT_NE(std::string::npos, said.find(c.says)) << c.what << "\n" << said;
    }
}

}  // namespace
