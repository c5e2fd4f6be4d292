// commlookup, hostlookup and hostlookup's own address reader.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qzsnmp_conf.h"
#include "snmptools_fixture.h"

// Compares hostlookup's address parser with the C library's on the same strings, then runs
// hostlookup and commlookup as programs and checks their output and status. The parser is called
// directly through these C declarations, which must match the definitions by hand, since C linkage
// carries no argument types. The program tests depend on the machine's name resolution and, for
// commlookup, on a configuration imported beforehand.
extern "C" int hostlookup_inet_aton(const char* text, struct in_addr* addr);
extern "C" in_addr_t hostlookup_inet_addr(const char* text);

namespace {

using snmptoolstest::tool;

TEST(InetAton, AgreesWithTheCLibrary) {
    const char* texts[] = {"1.2.3.4",     "10.1",        "10.1.2",      "167772161",  "0x0A000001", "012.0.0.1",
                           "0x7f.1",      "255.255.255.255", "1.2.3.4.5", "300.1.1.1",  "1.2.3.256",  "1.2.65535",
                           "1.2.65536",   "1.16777215",  "1.16777216",  "4294967295", "4294967296", "",
                           "1.2.3.4 x",   "1.2.3.4\tz",  "1.2.3.4x",    " 1.2.3.4",   "1..2",       "1.",
                           ".1",          "08.1.1.1",    "0x",          "0x.1",       "0xG",        "00000000001.2",
                           "-1",          "+1",          "1.2.3.04",    "0X1F.0.0.1", "99999999999999999999"};
    for (const char* t : texts) {
        in_addr ours{}, theirs{};
        // A filler that no sample text stands for: a parser that reported success without storing
        // an address would be caught by the comparison below.
        ours.s_addr = theirs.s_addr = 0xDEADBEEF;
        int o = hostlookup_inet_aton(t, &ours);
        int g = inet_aton(t, &theirs);
        // Only zero against nonzero counts here, and addresses are compared only when both parsers
        // accept the text.
        EXPECT_EQ(g != 0, o != 0) << '"' << t << '"';
        if (o && g) {
            EXPECT_EQ(theirs.s_addr, ours.s_addr) << t;
        }
        EXPECT_EQ(inet_addr(t), hostlookup_inet_addr(t)) << t;
    }
    // A null pointer asks for a check of the text alone.
    EXPECT_EQ(1, hostlookup_inet_aton("1.2.3.4", nullptr)) << "no place for the address";
}

TEST(HostLookup, NamesAndAddresses) {
    struct Case {
        std::string arg;
        int status;
        std::string out;
    };
    // An address without a name is echoed as typed, so 10.1 is not written out in full. The 150
    // letters exceed the 63 that DNS allows in one label.
    const std::vector<Case> cases = {
        {"localhost", 0, "localhost is 127.0.0.1\n"},
        {"10.1", 0, "10.1 is 10.1\n"},  // 10.0.0.1, which has no name
        {"255.255.255.255", 1, ""},
        {"1.2.3.4.5", 1, ""},
        {"300.1.1.1", 1, ""},
        {"no-such-host.invalid", 1, ""},
        {std::string(150, 'a'), 1, ""},
    };
    for (const Case& c : cases) {
        // The second word shows that only the first argument is looked up.
        qztest::RunResult r = tool("hostlookup", {c.arg, "ignored"});
        EXPECT_EQ(c.status, r.exitCode()) << c.arg;
        EXPECT_EQ(c.out, r.out) << c.arg;
        // Holds for the failing cases too: a failed lookup shows in the exit status alone.
        EXPECT_EQ("", r.err) << c.arg;
    }
    // The loopback address is the station's own: its cached entry names it.
    qztest::RunResult own = tool("hostlookup", {"127.0.0.1"});
    EXPECT_EQ(0, own.exitCode());
    // The name in front differs from station to station, so only the end of the line is fixed.
    EXPECT_NE(std::string::npos, own.out.find(" is 127.0.0.1\n")) << own.out;
    // The same answer as getent for this station's own name.
    char host[256] = {};
    // The zeroed buffer and the length one short of its size keep the name terminated even if it
    // is cut.
    ASSERT_EQ(0, gethostname(host, sizeof host - 1));
    qztest::RunResult g = qztest::runProgram({"/usr/bin/getent", "hosts", host});
    qztest::RunResult r = tool("hostlookup", {host});
    // If getent does not know the station's name either, there is nothing to compare with.
    if (g.exitCode() == 0) {
        // getent prints the address first, then blanks and the names.
        std::string addr = g.out.substr(0, g.out.find_first_of(" \t"));
        EXPECT_EQ(0, r.exitCode());
        EXPECT_NE(std::string::npos, r.out.find(" is " + addr + "\n")) << r.out << " vs " << g.out;
    }
}

TEST(HostLookup, UsageNamesTheProgramItself) {
    std::string dir = qztest::makeTempDir("a-directory-name-longer-than-hostlookup");
    // The link gives the program a long path as its own name, while the usage line must show only
    // the last component.
    ASSERT_EQ(0, symlink(qztest::binPath("hostlookup").c_str(), (dir + "/hostlookup").c_str()));
    qztest::RunResult r = qztest::runProgram({dir + "/hostlookup"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("usage: hostlookup [ hostname | ip address ]\n", r.err);
}

TEST(CommLookup, TwoLinesPerHostFromTheConfiguration) {
    qztest::RunResult r = tool("commlookup", {});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("usage: commlookup [hostname ...]\n  returns a list of community name(s) for the specified hostname(s)\n"
              "  using information contained in /usr/QZ/conf/qzsnmp.conf.\n",
              r.err);
    // A host of its own, a wildcard, and one without an entry (the built-in
    // default).
    qztest::writeFile("/usr/QZ/conf/qzsnmp.conf",
                      "10.1.1.1:getone::::::setone\n"
                      "10.2.*.*:getwild::::::setwild\n"
                      "10.3.3.3:getdef::::::setdef\n");
    // The text file is imported into the configuration store here, and the store is closed again
    // before the command runs.
    ASSERT_EQ(0, QZsnmpConfOpen(QZSNMP_CONF_WRITE | QZSNMP_CONF_CREATE)) << QZsnmpErrno;
    ASSERT_EQ(0, QZsnmpConfImportFile("/usr/QZ/conf/qzsnmp.conf", 0)) << QZsnmpErrno;
    QZsnmpConfClose();
    r = tool("commlookup", {"10.1.1.1", "10.2.3.4", "10.9.9.9"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("get community name = getone\nset community name = setone\n"
              "get community name = getwild\nset community name = setwild\n"
              "get community name = tavern\nset community name = \n",
              r.out);
    // No host name begins with a minus sign: such a word is an option the
    // command does not have, refused before anything is looked up.
    r = tool("commlookup", {"10.1.1.1", "-x"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("", r.out);
    EXPECT_NE(std::string::npos, r.err.find("usage: commlookup [hostname ...]\n")) << r.err;
}

TEST(HostLookup, AnOptionIsRefusedWithTheUsage) {
    qztest::RunResult r = qztest::runProgram({qztest::binPath("hostlookup"), "-x"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("", r.out);
    // Started by its full path, the program still gives only its base name in the message.
    EXPECT_EQ("hostlookup: no such option: -x\nusage: hostlookup [ hostname | ip address ]\n", r.err);
}

}  // namespace
