// appexec with fixture registration files: the command it builds, what the
// started program receives, and who may start it at all.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "require.h"

namespace {

// These paths repeat the ones built into appexec, so a change there must be made here too.
const std::string RegDir = "/usr/QZ/registration/C/qzmib/";
const std::string Graph = "/usr/QZ/web/httpd/cgi-bin/DVEX_Zorvane_Binaries/xrdgraph_unsecured";
const std::string Gateway = "/usr/QZ/security/conf/gateway.accounts";
// Only root may keep the gateway setting.
const char kGatewayIsRoots[] = "the gateway setting must be root's";

// Covers each kind of line: the command with a plain argument, a quoted text with blanks and a $,
// a bare continuation, and the closing line with the semicolon. The quoted "tail" on that last
// line is cut off, so only -last is expected from it.
const std::string Registration =
    "Application \"Router Ports\" {\n"
    "    Description { \"ports\" }\n"
    "    Command -Shared \"Ports\" -cmd /usr/QZ/bin/recorder -x \\\n"
    "        -title \\\"Ports of $HOME\\\" \\\n"
    "        -mode fast \\\n"
    "        -last \"tail\";\n"
    "}\n";

// A program that records its arguments one per line.
void installRecorder(const std::string& path) {
    // One line per argument shows where each begins and ends: an argument with blanks still fills
    // a single line. Each run overwrites the former record.
    qztest::writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > /tmp/recorded\n", 0755);
}

std::string me() {
    struct passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : "";
}

class AppExec : public ::testing::Test {
protected:
    // The two files without a usable command reach different exits of AppRegistration::command:
    // nocmd has no -cmd at all, emptyhead has one with nothing before the backslash. The recorder
    // also stands in for the graph program, so both routes can be checked through the same record.
    void SetUp() override {
        system(("mkdir -p " + RegDir + " /usr/QZ/security/conf $(dirname " + Graph + ")").c_str());
        qztest::writeFile(RegDir + "router", Registration);
        qztest::writeFile(RegDir + "nocmd", "Application \"x\" {\n  Command -Shared \"x\";\n}\n");
        qztest::writeFile(RegDir + "emptyhead", "Command -cmd   \\\n  -a;\n");
        installRecorder("/usr/QZ/bin/recorder");
        installRecorder(Graph);
        if (geteuid() == 0) qztest::writeFile(Gateway, "# the web server\n" + me() + "\n", 0644);
    }
    // With gateway false QUERY_STRING is not added, so the run is meant to go through the
    // authorization check instead of skipping it.
    qztest::RunResult appexec(std::vector<std::string> args, bool gateway = true) {
        args.insert(args.begin(), qztest::binPath("appexec"));
        std::vector<std::string> env;
        if (gateway) env.push_back("QUERY_STRING=a=b");
        return qztest::runProgram(args, "", env);
    }
};

TEST_F(AppExec, TestModePrintsTheCommand) {
    QZTEST_REQUIRE(geteuid() == 0, "root", kGatewayIsRoots);
    qztest::RunResult r = appexec({"-t", "-a", "router", "-h", "node1", "-p", "p1  p2"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    // The words are joined by single blanks, so the title's limits do not show here. The double
    // blank in the parameters yields no empty argument.
    EXPECT_EQ("router:\t/usr/QZ/bin/recorder -x -title Ports of $HOME -mode fast -last node1 p1 p2\n", r.out);
    EXPECT_NE(0, access("/tmp/recorded", F_OK)) << "nothing runs in test mode";
}

TEST_F(AppExec, ArgumentsReachTheProgramLiterally) {
    QZTEST_REQUIRE(geteuid() == 0, "root", kGatewayIsRoots);
    qztest::RunResult r = appexec({"-a", "router", "-h", "a;b 'c' $HOME `id`", "-p", "\"q\" $(x);y"});
    EXPECT_EQ(0, r.exitCode()) << r.err;
    // The host name arrives as one argument in spite of its blanks. The parameters split at the
    // blank alone, with their quotes and shell characters left as they are.
    EXPECT_EQ("-x\n-title\nPorts of $HOME\n-mode\nfast\n-last\na;b 'c' $HOME `id`\n\"q\"\n$(x);y\n",
              qztest::readFile("/tmp/recorded"));
}

TEST_F(AppExec, GraphProgramInPlaceOfTheCommand) {
    QZTEST_REQUIRE(geteuid() == 0, "root", kGatewayIsRoots);
    qztest::RunResult r = appexec({"-g", "-t", "-a", "router", "-h", "n"});
    EXPECT_EQ(0, r.exitCode());
    // The graph program replaces both the registered program and its -x, which stand on the -cmd
    // line. The line with the semicolon adds nothing in graph mode, so -last is gone as well.
    EXPECT_EQ("router:\t" + Graph + " -title Ports of $HOME -mode fast n\n", r.out);
    r = appexec({"-g", "-a", "router", "-h", "n"});
    EXPECT_EQ("-title\nPorts of $HOME\n-mode\nfast\nn\n", qztest::readFile("/tmp/recorded"));
}

TEST_F(AppExec, NamesOutsideTheDirectoryAreNotFound) {
    QZTEST_REQUIRE(geteuid() == 0, "root", kGatewayIsRoots);
    // A valid file really exists one level up, so ../outside would load if the name check were
    // dropped. The name "missing" passes that check and fails only when the file is opened.
    qztest::writeFile("/usr/QZ/registration/C/outside", Registration);
    for (const char* name : {"../outside", "..", ".", "", "a/b", "missing"}) {
        qztest::RunResult r = appexec({"-t", "-a", name, "-h", "n"});
        EXPECT_EQ(1, r.exitCode()) << name;
        EXPECT_EQ("ERROR: Application name not found, please try again!\n", r.err) << name;
        EXPECT_EQ("", r.out);
    }
}

TEST_F(AppExec, NoCommandIsNoFailure) {
    QZTEST_REQUIRE(geteuid() == 0, "root", kGatewayIsRoots);
    for (const char* name : {"nocmd", "emptyhead"}) {
        qztest::RunResult r = appexec({"-a", name, "-h", "n"});
        // A registration without a command exits with 0, unlike an unknown application name, which
        // exits with 1.
        EXPECT_EQ(0, r.exitCode()) << name;
        EXPECT_EQ("Unable to run mib application.\n", r.err) << name;
    }
}

TEST_F(AppExec, UsageForMissingOrUnknownOptions) {
    QZTEST_REQUIRE(geteuid() == 0, "root", kGatewayIsRoots);
    const std::string usage = "Usage: " + qztest::binPath("appexec") +
                              "\t[-a appName]\n\t\t[-g]  Allow graph application to be run \n"
                              "\t\t[-h hostName]\n\t\t[-p appParameters]\n";
    // In turn: no host, no application, an unknown option after both required ones, and nothing at
    // all.
    const std::vector<std::vector<std::string>> cases = {
        {"-a", "router"}, {"-h", "n"}, {"-a", "router", "-h", "n", "-z"}, {}};
    for (const auto& args : cases) {
        qztest::RunResult r = appexec(args);
        EXPECT_EQ(1, r.exitCode());
        // The usage is searched for, not compared whole, because getopt prints its own message
        // about -z first.
        EXPECT_NE(std::string::npos, r.err.find(usage)) << r.err;
    }
    // only four options count: the fifth (-g) is ignored
    qztest::RunResult r = appexec({"-t", "-a", "router", "-h", "n", "-p", "p", "-g"});
    EXPECT_EQ(0, r.exitCode());
    // Had -g been read, the graph program would stand here instead of the recorder.
    EXPECT_EQ("router:\t/usr/QZ/bin/recorder -x -title Ports of $HOME -mode fast -last n p\n", r.out);
}

// Without a security daemon nobody is logged on: the check refuses.
TEST_F(AppExec, RefusedWithSecurityOnAndNoLogin) {
    qztest::RunResult r = appexec({"-t", "-a", "router", "-h", "n"}, false);
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("", r.out);
    // Only the fixed parts are compared, since the security library's wording and status number
    // come between them.
    EXPECT_EQ(0u, r.err.find("zrs_isClientAuthorized(): permission denied for \"appexec\".\n ")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(" authorized=0, status=")) << r.err;
}

// QUERY_STRING alone is anybody's to set: only an account root named skips the check.
TEST_F(AppExec, QueryStringSkipsTheCheckOnlyForTheNamedAccount) {
    QZTEST_REQUIRE(geteuid() == 0, "root", kGatewayIsRoots);
    // The last case names the right account, so only the file's mode can be the reason for the
    // refusal.
    const std::vector<std::pair<std::string, unsigned>> settings = {
        {"", 0644},                    // no account named
        {"www-data\n", 0644},          // another account
        {me() + "\n", 0664},           // writable by the group: not trusted
    };
    for (const auto& s : settings) {
        qztest::writeFile(Gateway, s.first, s.second);
        // Setting the mode explicitly keeps the group-writable case independent of the umask.
        chmod(Gateway.c_str(), s.second);
        qztest::RunResult r = appexec({"-t", "-a", "router", "-h", "n"});
        EXPECT_EQ(1, r.exitCode()) << s.first;
        EXPECT_EQ("", r.out);
    }
    // An absent file must refuse just as an empty one does. SetUp writes the setting again before
    // the next test.
    unlink(Gateway.c_str());
    EXPECT_EQ(1, appexec({"-t", "-a", "router", "-h", "n"}).exitCode()) << "no setting: nobody";
}

}  // namespace
