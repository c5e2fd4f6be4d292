// The agent commands as programs: usage texts and messages, refused input,
// the rights check, the MIB lock, and every way a request or a walk ends,
// against an agent the test plays.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "qzmib.h"
#include "scripted_agent.h"
#include "snmptools_fixture.h"

namespace {

using snmptoolstest::Answer;
using snmptoolstest::Binding;
using snmptoolstest::intBinding;
using snmptoolstest::Request;
using snmptoolstest::ScriptedAgent;
using snmptoolstest::tool;

const std::string kOpts = "[-d] [-t timeout] [-r retries] [-p port] [-c community]";

// Serves agentget and agentnext alike, since their usage texts differ only in the program name p.
std::string usageGet(const std::string& p) {
    return "usage: " + p + " " + kOpts +
           " [-x] node object-id [object-id ...]\n       -x provides strict hex formatting of returned octet strings.\n";
}
std::string usageWalk(const std::string& p) {
    return "usage: " + p + " " + kOpts +
           " [-x] node [object-id]\n       -x provides strict hex formatting of returned octet strings.\n";
}
std::string usageSet(const std::string& p) {
    return "usage: " + p + " " + kOpts +
           " [-x] node variable type value [variable type value ...]\n       -x provides strict hex formatting of "
           "returned octet strings.\n";
}
// The operands start on a line of their own here, so a newline follows the common options
// directly, unlike in the other three texts.
std::string usageTrap(const std::string& p) {
    return "usage: " + p + " " + kOpts +
           "\n       node enterprise agent-addr generic-trap specific-trap\n       time-stamp [variable type value "
           "...]\nEnterprise, agent-addr and time-stamp can be defaulted with a null (\"\") string.\n";
}

// Loads the MIB before each test, so that names such as sysDescr.0 can be resolved, but starts no
// agent. A test that needs one creates a ScriptedAgent and hands its port to run.
class AgentCmd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(snmptoolstest::loadMib(&why)) << why;
    }
    qztest::RunResult run(const std::string& name, std::vector<std::string> args, uint16_t port = 0,
                          const std::vector<std::string>& env = {}) {
        // The port goes in front of the test's own arguments because options must precede the
        // node. With port 0 no -p is added and the command keeps its own default.
        if (port) args.insert(args.begin(), {"-p", std::to_string(port)});
        return tool(name, args, env);
    }
};

// These command lines are wrong in their options or their number of arguments, so no agent is
// needed: each must end with exit code 1 and print nothing on standard output.
TEST_F(AgentCmd, UsageAndArgumentCounts) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string err;
    };
    const std::string u = "_unsecure";
    // For agentset the node is not counted: "node a b c d" leaves four binding arguments, and 4
    // modulo 3 gives the 1 in the message. Empty strings do count as arguments, so the trap case
    // has five and not three. In 16 bits port 65536 would become 0 and -1 would become 65535,
    // hence the refusal of both.
    const std::vector<Case> cases = {
        {"agentget_unsecure", {"-?"}, usageGet("agentget_unsecure")},
        {"agentnext_unsecure", {"-z", "n", "1.3"}, usageGet("agentnext_unsecure")},
        {"agentget_unsecure", {"node"},
         "agentget_unsecure: too few arguments: 1, expect at least 2.\n" + usageGet("agentget_unsecure")},
        {"agentwalk_unsecure", {}, "agentwalk_unsecure: too few arguments: 0, expect at least 1.\n" +
                                       usageWalk("agentwalk_unsecure")},
        {"agentwalk_unsecure", {"127.0.0.1", "system", "ip"}, usageWalk("agentwalk_unsecure")},
        {"agentset_unsecure", {"node", "a", "b", "c", "d"},
         "Variable bindings must be specified as multiples of 3 arguments.\n1 is not a multiple of 3 extra "
         "arguments.\n" + usageSet("agentset_unsecure")},
        {"agenttrap_unsecure", {"node", "", "", "0", "0"},
         "agenttrap_unsecure: too few arguments: 5, expect at least 6.\n" + usageTrap("agenttrap_unsecure")},
        {"agentget_unsecure", {"-u", "127.0.0.1", "node"}, usageGet("agentget_unsecure")},
        {"agentset_unsecure", {"-u", "127.0.0.1", "-c", "x", "node"},
         "The -u (unmanage) option requires two arguments\nusage: agentset_unsecure -u <local-addr> "
         "<remote-manager-addr>\n" + usageSet("agentset_unsecure")},
        {"agentset_unsecure", {"-u", "no.such.host.invalid", "node"},
         "Invalid local ip address: no.such.host.invalid\n" + usageSet("agentset_unsecure")},
        {"agentget_unsecure", {"-t", "00", "n", "1.3"}, "agentget_unsecure: invalid integer value \"00\" for timeout.\n"},
        {"agentget_unsecure", {"-t", "5s", "n", "1.3"}, "agentget_unsecure: invalid integer value \"5s\" for timeout.\n"},
        {"agentget_unsecure", {"-t", "", "n", "1.3"}, "agentget_unsecure: invalid integer value \"\" for timeout.\n"},
        {"agentget_unsecure", {"-r", "99999999999", "n", "1.3"},
         "agentget_unsecure: invalid integer value \"99999999999\" for retries.\n"},
        {"agentget_unsecure", {"-p", "x", "n", "1.3"}, "agentget_unsecure: invalid integer value \"x\" for remote port.\n"},
        // A port the session's 16 bits would turn into another one.
        {"agentwalk_unsecure", {"-p", "0", "n"}, "agentwalk_unsecure: invalid integer value \"0\" for remote port.\n"},
        {"agentget_unsecure", {"-p", "65536", "n", "1.3"},
         "agentget_unsecure: invalid integer value \"65536\" for remote port.\n"},
        {"agentnext_unsecure", {"-p", "-1", "n", "1.3"},
         "agentnext_unsecure: invalid integer value \"-1\" for remote port.\n"},
    };
    for (const Case& c : cases) {
        qztest::RunResult r = tool(c.name, c.args);
        EXPECT_EQ(1, r.exitCode()) << c.name << " " << c.args.size();
        // agentset and agenttrap print their list of type keywords after the usage text. So only
        // the beginning is compared with the expected text, and IpAddress stands for the list. The
        // other commands must match to the last character.
        if (c.name == "agentset_unsecure" || c.name == "agenttrap_unsecure") {
            // followed by the type keywords
            EXPECT_EQ(0u, r.err.find(c.err)) << r.err;
            EXPECT_NE(std::string::npos, r.err.find("IpAddress")) << r.err;
        } else {
            EXPECT_EQ(c.err, r.err);
        }
        EXPECT_EQ("", r.out);
    }
}

// The executable chooses its command by the name it was started under, so a link with a foreign
// name is enough to reach this message.
TEST_F(AgentCmd, AnUnknownProgramNameIsRefused) {
    std::string dir = qztest::makeTempDir("names");
    ASSERT_EQ(0, symlink(qztest::binPath("agentget_unsecure").c_str(), (dir + "/agentfoo").c_str()));
    qztest::RunResult r = qztest::runProgram({dir + "/agentfoo", "n", "1.3"});
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("invalid program name, must be agentget, agentset, agentnext, agenttrap, or agentwalk.\nAll commands "
              "are linked to the same executable.\n",
              r.err);
}

TEST_F(AgentCmd, BadInputIsRefusedBeforeAnythingIsSent) {
    // The answer does not matter here. The agent is present to record requests, so that the test
    // can show that none arrived.
    ScriptedAgent agent([](const Request&, int) { return Answer{}; });
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string err;
    };
    // Each case has the right number of arguments and fails only when a value is parsed. In the
    // first one sysDescr.0 is valid, yet the bad second name must stop the whole request. The
    // empty strings in the trap cases select defaults, which leaves one bad argument per case.
    const std::vector<Case> cases = {
        {"agentget_unsecure", {"127.0.0.1", "sysDescr.0", "no.such.name"},
         "agentget_unsecure: Invalid object identifier: \"no.such.name\".\n"},
        {"agentnext_unsecure", {"127.0.0.1", "1"},
         "agentnext_unsecure: Object identifiers must contain at least two components: \"1\".\n"},
        {"agentset_unsecure", {"127.0.0.1", "noSuchThing.0", "INTEGER", "1"},
         "agentset_unsecure: Badly formed or unknown variable \"noSuchThing.0\".\n"},
        {"agentset_unsecure", {"127.0.0.1", "sysContact.0", "Text", "1"}, "agentset_unsecure: Unknown type \"Text\".\n"},
        {"agentset_unsecure", {"127.0.0.1", "sysContact.0", "INTEGER", "one"},
         "agentset_unsecure: Invalid value \"one\".\n"},
        {"agenttrap_unsecure", {"127.0.0.1", "no.such", "", "0", "0", ""},
         "agenttrap_unsecure: Could not parse object id \"no.such\".\n"},
        {"agenttrap_unsecure", {"127.0.0.1", "", "no.such.host.invalid", "0", "0", ""},
         "agenttrap_unsecure: Invalid agent-addr \"no.such.host.invalid\".\n"},
        {"agenttrap_unsecure", {"127.0.0.1", "", "", "six", "0", ""},
         "agenttrap_unsecure: invalid integer value \"six\" for generic-trap.\n"},
        {"agenttrap_unsecure", {"127.0.0.1", "", "", "6", "0x", ""},
         "agenttrap_unsecure: invalid integer value \"0x\" for specific-trap.\n"},
        {"agenttrap_unsecure", {"127.0.0.1", "", "", "6", "1", "-"},
         "agenttrap_unsecure: invalid integer value \"-\" for time-stamp.\n"},
    };
    for (const Case& c : cases) {
        qztest::RunResult r = run(c.name, c.args, agent.port());
        EXPECT_EQ(1, r.exitCode()) << c.err;
        EXPECT_EQ(c.err, r.err);
    }
    // One check after the loop covers every case, because they were all pointed at this agent's
    // port.
    EXPECT_TRUE(agent.requests().empty());
    qztest::RunResult r = run("agentget_unsecure", {"no.such.host.invalid", "sysDescr.0"});
    EXPECT_EQ(1, r.exitCode());
    // Only the program name at the start and the period with its newline at the end are fixed. The
    // reason in between is left open.
    EXPECT_EQ(0u, r.err.find("agentget_unsecure: ")) << r.err;
    EXPECT_EQ(".\n", r.err.substr(r.err.size() - 2)) << r.err;
}

TEST_F(AgentCmd, NumbersOfOptionsReadLikeTheLibrary) {
    // -t 0x10 is 16 tenths; -1 keeps the configured value; 0 is accepted.
    ScriptedAgent agent([](const Request&, int) {
        // A silent answer means that the request is recorded but nothing is sent back, so the
        // command has to run into its timeout.
        Answer a;
        a.silent = true;
        return a;
    });
    auto start = std::chrono::steady_clock::now();
    // Hexadecimal 0x5 is five tenths of a second. With -r 0 there is a single try, so the whole
    // run must last about 0.5 seconds.
    qztest::RunResult r = run("agentget_unsecure", {"-t", "0x5", "-r", "0", "127.0.0.1", "sysDescr.0"}, agent.port());
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("agentget_unsecure: No response arrived before timeout.\n", r.err);
    EXPECT_EQ(1u, agent.requests().size()) << "no retries with -r 0";
    // The bound sits slightly below 0.5 to allow for timer tolerance. There is no upper bound, as
    // the measured time also includes starting the program.
    EXPECT_GE(secs, 0.45);
    r = run("agentget_unsecure", {"-t", "1", "-r", "2", "127.0.0.1", "sysDescr.0"}, agent.port());
    EXPECT_EQ("agentget_unsecure: No response arrived before timeout.\n", r.err);
    // The agent's record goes on from the run before: one request from there plus three from this
    // run make four.
    EXPECT_EQ(4u, agent.requests().size()) << "the first try and two retries";
}

TEST_F(AgentCmd, ErrorStatusesOfTheAnswer) {
    // The script chooses the error by the shape of the request, and the order of the branches
    // matters. Two bindings are tested first, then a last component of 9 or 8, then the set. A get
    // of sysDescr.0 alone ends in 0, matches no branch and so is answered without error, with
    // INTEGER 0.
    ScriptedAgent agent([](const Request& q, int) {
        Answer a;
        for (const Binding& b : q.bindings) a.bindings.push_back(intBinding(b.oid, 0));
        if (q.bindings.size() == 2) {
            // In SNMPv1 status 2 is noSuchName and the index counts bindings from 1, so index 2
            // blames the second variable, sysName.3.
            a.status = 2;
            a.index = 2;
        } else if (q.bindings[0].oid.back() == 9) {
            // Index 0 points at no binding, so the command has no name it could print.
            a.status = 2;
            a.index = 0;
        } else if (q.bindings[0].oid.back() == 8) {
            a.status = 2;
            a.index = 7;  // beyond the bindings: as index 0
        } else if (q.command == QZSNMP_SET_REQ) {
            // Status 4 is readOnly in SNMPv1. sysContact.0 ends in 0, so the set gets past the
            // tests for 9 and 8 and arrives here.
            a.status = 4;
            a.index = 1;
        }
        return a;
    });
    qztest::RunResult r = run("agentget_unsecure", {"127.0.0.1", "sysDescr.0", "sysName.3"}, agent.port());
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("agentget_unsecure: This variable does not exist: .iso.org.dod.internet.mgmt.mib-2.system.sysName.3.\n",
              r.err);
    // Expected both for index 0 and for index 7 on a request of one binding: an index that fits no
    // binding must not be used to pick a name.
    const std::string unnamed = "agentget_unsecure: The agent reported that a variable doesn't exist.\nThe agent "
                                "didn't indicate which variable doesn't exist.\n";
    r = run("agentget_unsecure", {"127.0.0.1", "1.3.6.9"}, agent.port());
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ(unnamed, r.err);
    r = run("agentget_unsecure", {"127.0.0.1", "1.3.6.8"}, agent.port());
    EXPECT_EQ(unnamed, r.err);
    r = run("agentset_unsecure", {"127.0.0.1", "sysContact.0", "OctetString", "x"}, agent.port());
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("agentset_unsecure: This variable is read only.\n", r.err);
    r = run("agentget_unsecure", {"-f", "-h", "127.0.0.1", "sysDescr.0"}, agent.port());
    EXPECT_EQ(0, r.exitCode());
    EXPECT_EQ("sysDescr.0 : INTEGER 0\n", r.out) << "-f and -h are for walks";
    // -d dumps what goes out and comes in before the answer's line.
    r = run("agentget_unsecure", {"-d", "127.0.0.1", "sysDescr.0"}, agent.port());
    EXPECT_EQ(0, r.exitCode());
    // The margin of 20 characters shows that a dump was printed without tying the test to its
    // format.
    EXPECT_GT(r.out.size(), std::string("sysDescr.0 : INTEGER 0\n").size() + 20) << r.out;
    // Searching from the end and comparing up to the end of the output makes sure that the
    // answer's line comes last, after the dump.
    EXPECT_EQ("sysDescr.0 : INTEGER 0\n", r.out.substr(r.out.rfind("sysDescr.0 : ")));
}

// Each way a walk ends, against an agent that walks a small tree below
// 1.3.6.1.2.1.1 (sysDescr.0 .. sysDescr.3) and then misbehaves as told.
TEST_F(AgentCmd, WalkEnds) {
    struct Case {
        const char* what;
        std::function<Answer(const Request&, int)> script;
        std::string root;
        std::string out;
    };
    // Builds the binding sysDescr.n with value n, so next(2) must be printed as "sysDescr.2 :
    // INTEGER 2".
    auto next = [](int n) { return intBinding({1, 3, 6, 1, 2, 1, 1, 1, static_cast<ObjectID>(n)}, n); };
    const std::string two = "sysDescr.1 : INTEGER 1\nsysDescr.2 : INTEGER 2\n";
    // Makes a script that answers the first two requests with sysDescr.1 and sysDescr.2 and leaves
    // every later one to third. The captures are copies because the returned function is called
    // after after2 has returned.
    auto after2 = [next](std::function<Answer()> third) {
        return [next, third](const Request&, int n) {
            if (n <= 2) return Answer{false, 0, 0, {next(n)}};
            return third();
        };
    };
    // The first three endings are faults of the agent and add an Abort line after the rows already
    // printed. Leaving the subtree ends the walk without a word: 1.3.6.1.2.1.2.1.0 no longer lies
    // below sysDescr, 1.3.6.1.2.1.1.1. Status 2 is how an SNMPv1 agent answers a GetNext beyond
    // its last object. In the last case the very first answer, sysDescr.2, is already outside the
    // root sysDescr.1, so no row is printed.
    const std::vector<Case> cases = {
        {"repeat", after2([next] { return Answer{false, 0, 0, {next(2)}}; }), "sysDescr",
         two + "Abort: Agent returned same result for GetNext.\n"},
        {"backwards", after2([next] { return Answer{false, 0, 0, {next(1)}}; }), "sysDescr",
         two + "Abort: Agent returned an earlier object id for GetNext.\n"},
        {"no bindings", after2([] { return Answer{}; }), "sysDescr",
         two + "Abort: Null Varbind with noError status from agent.\n"},
        {"past the subtree", after2([] { return Answer{false, 0, 0, {intBinding({1, 3, 6, 1, 2, 1, 2, 1, 0}, 5)}}; }),
         "sysDescr", two},
        {"end of MIB", after2([] { return Answer{false, 2, 1, {}}; }), "sysDescr", two + "End of MIB.\n"},
        {"nothing under the root", [next](const Request&, int) { return Answer{false, 0, 0, {next(2)}}; },
         "sysDescr.1", "no MIB objects contained under subtree.\n"},
    };
    for (const Case& c : cases) {
        // A new agent for each case starts the request count at 1 again, which after2 relies on.
        ScriptedAgent agent(c.script);
        qztest::RunResult r = run("agentwalk_unsecure", {"127.0.0.1", c.root}, agent.port());
        // Even the aborted walks exit with 0 and put their message on standard output, after the
        // rows.
        EXPECT_EQ(0, r.exitCode()) << c.what << r.err;
        EXPECT_EQ(c.out, r.out) << c.what;
        EXPECT_EQ("", r.err) << c.what;
    }
    // Status 5, genErr, is treated differently from the endings above: the two rows stay printed,
    // but the message goes to standard error and the exit code is 1. With -h each row stands
    // between TR tags, and -f gives the full names.
    ScriptedAgent agent(after2([] { return Answer{false, 5, 1, {}}; }));
    qztest::RunResult r = run("agentwalk_unsecure", {"-f", "-h", "127.0.0.1", "sysDescr"}, agent.port());
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("<TR>\n.iso.org.dod.internet.mgmt.mib-2.system.sysDescr.1 : INTEGER 1\n</TR>\n"
              "<TR>\n.iso.org.dod.internet.mgmt.mib-2.system.sysDescr.2 : INTEGER 2\n</TR>\n",
              r.out);
    EXPECT_EQ("agentwalk_unsecure: A general failure occured on the agent.\n", r.err);
    // Without an identifier the walk starts at 1.3.
    ScriptedAgent first(after2([] { return Answer{false, 2, 1, {}}; }));
    r = run("agentwalk_unsecure", {"127.0.0.1"}, first.port());
    ASSERT_FALSE(first.requests().empty());
    // Only the first request shows the starting point, since later ones continue from the
    // identifiers the agent returned.
    EXPECT_EQ((std::vector<ObjectID>{1, 3}), first.requests().front().bindings.front().oid);
}

TEST_F(AgentCmd, ALockHeldByTheLoaderStopsTheCommand) {
    ScriptedAgent agent([](const Request&, int) { return Answer{}; });
    // Written only now, after SetUp has run the loader, so that the MIB itself is complete and the
    // lock is the one obstacle.
    qztest::writeFile(QZMIB_LOCK_FILE, "1\n");
    auto start = std::chrono::steady_clock::now();
    qztest::RunResult r = run("agentget_unsecure", {"127.0.0.1", "sysDescr.0"}, agent.port());
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(1, r.exitCode());
    EXPECT_EQ("The MIB Database is being updated. The object id cannot be parsed. Resend the trap.\n", r.err);
    // The command does not give up at once but waits about two seconds for the lock to go. The
    // bound leaves a tenth of a second of tolerance.
    EXPECT_GE(secs, 1.9);
    EXPECT_TRUE(agent.requests().empty());
    // The lock file would otherwise remain and stop the commands of later tests.
    unlink(QZMIB_LOCK_FILE);
}

// With security on and nobody logged in, the authorised build refuses under
// any of its names; the unsecure build never asks; QUERY_STRING set by an
// account root did not name does not help.
TEST_F(AgentCmd, RightsCheckDependsOnTheBuild) {
    // Answers any request with success, so a command that slipped past the rights check would show
    // up by exit code 0 and a recorded request.
    ScriptedAgent agent([](const Request& q, int) { return Answer{false, 0, 0, {intBinding(q.bindings[0].oid, 1)}}; });
    std::string dir = qztest::makeTempDir("names");
    // The authorised build under the unsecure name: the check has to follow from the build and not
    // from the name in argv[0].
    ASSERT_EQ(0, symlink(qztest::binPath("agentget").c_str(), (dir + "/agentget_unsecure").c_str()));
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> refused = {
        {{qztest::binPath("agentget")}, {}},
        {{qztest::binPath("agentwalk")}, {}},
        {{dir + "/agentget_unsecure"}, {}},
        {{qztest::binPath("agentget")}, {"QUERY_STRING=a=b"}},
    };
    for (const auto& c : refused) {
        // The program is run directly, because tool looks names up through binPath and the link
        // lies in a temporary directory.
        std::vector<std::string> argv = c.first;
        argv.insert(argv.end(), {"-p", std::to_string(agent.port()), "127.0.0.1", "sysDescr.0"});
        qztest::RunResult r = qztest::runProgram(argv, "", c.second);
        // The message carries the name without its directory, so everything up to the last slash
        // is cut off.
        std::string name = argv[0].substr(argv[0].rfind('/') + 1);
        EXPECT_EQ(1, r.exitCode()) << argv[0];
        EXPECT_EQ(0u, r.err.find("zrs_isClientAuthorized(): permission denied for \"" + name + "\".\n ")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(" authorized=0, status=")) << r.err;
    }
    // This has to come before the next run, which does reach the agent and leaves a request there.
    EXPECT_TRUE(agent.requests().empty());
    qztest::RunResult r = run("agentget_unsecure", {"127.0.0.1", "sysDescr.0"}, agent.port());
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("sysDescr.0 : INTEGER 1\n", r.out);
    // The web server's account, named by root, runs the authorised build
    // as a gateway program without a login.
    if (geteuid() == 0) {
        // The results are not looked at, since a directory that already exists serves as well. The
        // parent has to come first.
        mkdir("/usr/QZ/security", 0755);
        mkdir("/usr/QZ/security/conf", 0755);
        // The file names root because this branch runs only as root, and the command is therefore
        // started by that account.
        qztest::writeFile("/usr/QZ/security/conf/gateway.accounts", "# the web server\nroot\n", 0644);
        r = run("agentget", {"127.0.0.1", "sysDescr.0"}, agent.port(), {"QUERY_STRING=a=b"});
        EXPECT_EQ(0, r.exitCode()) << r.err;
        EXPECT_EQ("sysDescr.0 : INTEGER 1\n", r.out);
        // The account alone is not enough: the same command without the variable must be refused
        // as before.
        r = run("agentget", {"127.0.0.1", "sysDescr.0"}, agent.port());
        EXPECT_EQ(1, r.exitCode()) << "without QUERY_STRING the check is made";
    }
}

// -u asks the remote manager to drop this station from its trap
// destinations, with the unmanage community whatever -c said.
TEST_F(AgentCmd, UnmanageSetsTheTrapDestinationToNothing) {
    // Returns the bindings as they came, as an agent does after a successful set, so the printed
    // line shows what the command sent.
    ScriptedAgent agent([](const Request& q, int) {
        Answer a;
        for (const Binding& b : q.bindings) a.bindings.push_back(b);
        return a;
    });
    qztest::RunResult r = run("agentset_unsecure", {"-c", "ignored", "-u", "10.1.2.3", "127.0.0.1"}, agent.port());
    EXPECT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("Deleting 10.1.2.3 from 127.0.0.1's trap destination table...\n"
              "trapDestination.10.1.2.3 : IpAddress 0.0.0.0\n",
              r.out);
    auto reqs = agent.requests();
    ASSERT_EQ(1u, reqs.size());
    EXPECT_EQ(QZSNMP_SET_REQ, reqs[0].command);
    EXPECT_EQ("mokva", reqs[0].community);
    ASSERT_EQ(1u, reqs[0].bindings.size());
    // The last four components, 10, 1, 2 and 3, are the local address from -u used as the row's
    // index. The value set in that row is 0.0.0.0.
    EXPECT_EQ((std::vector<ObjectID>{1, 3, 6, 1, 4, 1, 2, 6, 4, 5, 1, 1, 1, 10, 1, 2, 3}), reqs[0].bindings[0].oid);
    EXPECT_EQ(QZASN_IPADDRESS, reqs[0].bindings[0].type);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), reqs[0].bindings[0].value);

    // The setting counts only when root owns it and only root can write it.
    qztest::writeFile("/usr/QZ/conf/unmanage.community", "private-one\n", 0640);
    r = run("agentset_unsecure", {"-u", "10.1.2.3", "127.0.0.1"}, agent.port());
    EXPECT_EQ(0, r.exitCode());
    // Only when the test runs as root does the file it has written belong to root. For another
    // user the setting does not count, so nothing is compared.
    if (geteuid() == 0) {
        EXPECT_EQ("private-one", agent.requests().back().community);
    }
    // Write permission for everybody disqualifies the file whoever owns it. The next run must
    // return to the built-in community, so this check needs no test for root.
    chmod("/usr/QZ/conf/unmanage.community", 0666);
    r = run("agentset_unsecure", {"-u", "10.1.2.3", "127.0.0.1"}, agent.port());
    EXPECT_EQ("mokva", agent.requests().back().community);
}

}  // namespace
