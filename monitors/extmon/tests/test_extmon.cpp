// The feeder as the station runs it: OMlan1, a copy of extmon, started by
// the process manager, with dadi, xxmd and the object database, against a
// scripted agent on a real TCP socket. What the agent receives is checked
// byte for byte, what the feeder applies through topodump and the object
// database, and how it ends through the process manager's log.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "qztest.h"
#include "qzwdb.h"
#include "scripted_agent.h"
#include "topology_side.h"
#include "vado.h"

namespace {

// These paths all follow from the program name OMlan1; the configuration file drops the "OM". A
// test that runs the feeder under another name has to spell out its own paths, as
// RequestFormsByteForByte does for verodur1.
const std::string kConf = "/usr/QZ/conf/extmon/lan1";
const std::string kTrace = "/usr/QZ/log/OMlan1.atrace";
const std::string kSocket = "/usr/QZ/sockets/OMlan1.socket";

std::string fixture(const std::string& name) { return std::string(FIXTURES) + "/" + name; }

// This host's first IPv4 address, as the feeder puts it in its request.
std::string ownAddress() {
    // The buffer is zeroed and its last byte is held back, so the name stays terminated even when
    // gethostname has to cut it.
    char host[256] = {0};
    if (gethostname(host, sizeof host - 1) != 0) return "";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    // An empty result is a valid answer for the caller: LoadsThenUpdates then expects the three
    // server parameters of the request to be "0%P0%P0".
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return "";
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(res);
    return text;
}

// The two markers keep a field the database does not know apart from an object that has no value
// for it, so a failed comparison tells which it was. The value returned by the database belongs to
// the caller and is freed here once copied.
std::string stringField(QZwObjectId obj, const char* name) {
    QZwFieldId fid = QZwDbFieldNameToFieldId(name);
    if (fid == 0) return "<no field>";
    char* v = QZwDbGetFieldStringValue(obj, fid);
    if (!v) return "<no value>";
    std::string out = v;
    free(v);
    return out;
}

// Sets up the station's side for each test and gives it the means to start the feeder, notify it
// and read how it ended. The scripted agent is a member, so it already listens on its port before
// SetUp runs, and writeConfig can point the feeder at it. A test writes its configuration first
// and then calls start(), since the feeder reads the file at its start-up.
class FeederUnderManager : public ::testing::Test {
protected:
    void SetUp() override {
        topology_.start();
        // A fatal assertion inside topology_.start() returns only from the function it stands in,
        // so the failure has to be looked for here to keep the rest of the set-up from running.
        if (HasFatalFailure()) return;
        mkdir("/usr/QZ/conf/extmon", 0700);
        const std::string dir = qztest::makeTempDir("omfeeder");
        copy_ = dir + "/OMlan1";
        // The link carries the name: run through it, the same binary is OMlan1 and takes the
        // configuration lan1. Run as plain extmon it only prints its syntax, as
        // RefusedBeforeAnythingIsMade shows.
        ASSERT_EQ(0, symlink(qztest::binPath("extmon").c_str(), copy_.c_str()));
        qztest::writeFile("/usr/QZ/conf/qzsuf", "0:OMlan1:" + copy_ + ":QZs_NO_START:::::::\n");
    }
    void TearDown() override {
        // The order goes from the users to what they use: first the managed programs stop, then
        // this process ends its own graph API and object database sessions, and the topology side
        // goes last. It runs in this form for each test, also for one that never opened those
        // sessions.
        qztest::runProgram({qztest::binPath("qzstop")}, "", {}, 60000);
        vadoDone();
        QZwDone();
        topology_.stop();
    }
    void writeConfig(const std::string& lines, int port = 0) {
        // Port 0 stands for the scripted agent's own port. Tests of an absent agent pass a free
        // port, on which nothing listens.
        qztest::writeFile(kConf, "host  127.0.0.1\nport  " + std::to_string(port ? port : agent_.port()) + "\n" + lines,
                          0600);
    }
    // The configuration-change notification, as the configuration program
    // sends it.
    bool notify(const std::string& message) {
        int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        strncpy(a.sun_path, kSocket.c_str(), sizeof a.sun_path - 1);
        // One connection carries one message and is closed at once. An empty message still
        // connects and writes nothing, so the feeder sees a connection that ends without data.
        // False means that the connect or the write did not go through, not that the feeder paid
        // no heed to the message.
        bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  write(s, message.data(), message.size()) == static_cast<ssize_t>(message.size());
        close(s);
        return ok;
    }
    // Starts the feeder through the process manager (started first, with
    // the environment given).
    qztest::RunResult start(const std::vector<std::string>& env = {}) {
        return qztest::runProgram({qztest::binPath("qzstart"), "OMlan1"}, "", env, 60000);
    }
    std::string pmLog() { return qztest::readFile("/usr/QZ/log/qzspmd.log"); }
    std::string trace() { return qztest::readFile(kTrace); }
    std::string diagnostics() {
        // What is streamed behind a gtest assertion is evaluated only when the assertion fails, so
        // these files are read at the moment of the failure and cost nothing otherwise.
        return "\n--- qzspmd.log\n" + pmLog() + "\n--- OMlan1.log\n" + qztest::readFile("/usr/QZ/log/OMlan1.log") +
               "\n--- trace\n" + trace();
    }
    // The first end of the feeder that the manager saw.
    bool endedWith(int status) {
        // Polls the manager's log until its first "ended" line for OMlan1 shows the status, for at
        // most 60 seconds. That first line decides: if the feeder ended with 9 and 0 is asked for,
        // each poll says no and the call fails only at the time limit. Ends after a restart are
        // not looked at, so a test that lets the feeder be restarted has to search the log itself.
        return qztest::eventually(
            [&] {
                const std::string log = pmLog();
                size_t at = log.find("OMlan1: pid ");
                while (at != std::string::npos) {
                    size_t nl = log.find('\n', at);
                    // If the last line has no newline yet, nl is npos, and npos - at is still
                    // large enough for substr to take the rest of the log.
                    std::string line = log.substr(at, nl - at);
                    if (line.find(" ended, ") != std::string::npos)
                        return line.find("ended, exit status " + std::to_string(status)) != std::string::npos;
                    at = log.find("OMlan1: pid ", at + 1);
                }
                return false;
            },
            60000);
    }
    pid_t feederPid() {
        const std::string out = qztest::runProgram({qztest::binPath("qzstatus")}).out;
        const std::string mark = "OMlan1: running, pid ";
        size_t at = out.find(mark);
        // The number follows the mark directly and atoi stops at the first character that is no
        // digit. 0 means that qzstatus does not show the feeder as running.
        return at == std::string::npos ? 0 : static_cast<pid_t>(atoi(out.c_str() + at + mark.size()));
    }
    bool inDump(const std::string& name) {
        return qztest::runProgram({qztest::binPath("topodump")}).out.find(name) != std::string::npos;
    }

    ScriptedAgent agent_;
    std::string copy_;
    TopologySide topology_;
};

// Follows two cycles of one feeder, a load and then an update, each on a connection of its own.
// Between them dadi is restarted, and at the end the feeder is stopped, so the one run covers the
// requests, the replies, the stored topology, the manager's log and the end state.
TEST_F(FeederUnderManager, LoadsThenUpdatesAndSendsTheRequestsByteForByte) {
    // With the service extmond known, the feeder offers a server in its request: the kind of
    // socket, this host's address and the port 3517.
    ASSERT_TRUE(qztest::overlayFile("/etc/services", servicesWithExtmond(3517)));
    agent_.setScript("load", scriptFromFile(fixture("load.rec")));
    agent_.setScript("update", scriptFromFile(fixture("update.rec")));
    // A community holding a delimiter goes out escaped: it cannot add a
    // parameter to the request.
    agent_.expectCommunity("c\\%Pm");
    agent_.expectSequence("seq1");
    // The configuration holds the community as it is, c%Pm, while the agent above expects c\%Pm.
    // The test thus fails if the feeder sends the delimiter unescaped: the agent would split the
    // community in two and answer -9.
    writeConfig("community  c%Pm\nupdateinterval  1\ntrace  y\n");
    // A minute lasts 400 ms here, so the update interval of 1 brings the second cycle after 400 ms
    // of waiting.
    auto r = start({"EXTMON_MINUTE_MS=400"});
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err << diagnostics();

    ASSERT_TRUE(qztest::eventually([&] { return agent_.finished() >= 1; }, 60000)) << diagnostics();
    const std::string me = ownAddress();
    const std::string server = me.empty() ? "0%P0%P0" : "TCPSOCKET%P" + me + "%P3517";
    ASSERT_GE(agent_.requests().size(), 1u);
    EXPECT_EQ("%Stopology load%Pc\\%Pm%P" + server + "%P0%E", agent_.requests()[0]);
    // One reply a record: the session (already open: the feeder's own, for
    // its vertices), the creation value, two objects made (their ids), the end.
    std::vector<std::string> replies = agent_.replies();
    ASSERT_EQ(5u, replies.size()) << diagnostics();
    EXPECT_EQ("%S28%E", replies[0]);
    EXPECT_EQ("%S0%E", replies[1]);
    // The value starts behind the two characters of "%S", and atoi stops at the "%" of the end:
    // "%S1234%E" reads as 1234.
    for (int i : {2, 3}) EXPECT_GT(atoi(replies[i].c_str() + 2), 0) << replies[i];
    EXPECT_EQ("%S0%E", replies[4]);
    // The agent's identifier is kept in the configuration for the next request.
    EXPECT_NE(std::string::npos, qztest::readFile(kConf).find("updatesequence  seq1\n")) << qztest::readFile(kConf);

    // dadi goes and comes back between the cycles: the update is applied
    // all the same on a session opened anew.
    topology_.stopDadi();
    topology_.startDadi();
    ASSERT_TRUE(qztest::eventually([&] { return agent_.finished() >= 2; }, 60000)) << diagnostics();
    std::vector<std::string> requests = agent_.requests();
    // The update has one parameter more than the load: seq1, which the first cycle took from the
    // agent's records, stands between the community and the server.
    EXPECT_EQ("%Stopology update%Pc\\%Pm%Pseq1%P" + server + "%P0%E", requests[1]);
    replies = agent_.replies();
    // Cycles go on every 400 ms, so there may be more than ten replies by now. The first five
    // belong to the load, which makes index 5 the first reply of the update, 7 its third and 8 its
    // fourth.
    ASSERT_GE(replies.size(), 10u) << diagnostics();
    EXPECT_EQ("%S0%E", replies[7]) << "the status change";
    EXPECT_GT(atoi(replies[8].c_str() + 2), 0) << replies[8] << diagnostics();

    // What the records made, as dadi and the object database hold it.
    ASSERT_EQ(0, vadoInit(nullptr, 1, 1));
    // The vertices of the records have protocol 6. The feeder's own two, looked up further down,
    // have protocol 1. The status is 2 because of the update's status change.
    EXPECT_EQ(2, vadoGetVertexStatus(6, "v1"));
    QZwObjectId v1 = vadoGetVertexObjectId(6, "v1");
    ASSERT_NE(0u, v1);
    EXPECT_NE(0u, vadoGetVertexObjectId(6, "v2"));
    ASSERT_EQ(0, QZwDbInit());
    EXPECT_EQ("north", stringField(v1, "Site"));
    for (const char* name : {"net1", "v1", "v2", "OMlan1", "OMA127.0.0.1", "zrApplications", "applicationRoot"})
        EXPECT_TRUE(inDump(name)) << name;
    QZwObjectId feeder = vadoGetVertexObjectId(1, "OMlan1");
    QZwObjectId agent = vadoGetVertexObjectId(1, "OMA127.0.0.1");
    ASSERT_NE(0u, feeder);
    ASSERT_NE(0u, agent);
    EXPECT_EQ(1, vadoGetVertexStatus(1, "OMlan1"));
    EXPECT_EQ(1, vadoGetVertexStatus(1, "OMA127.0.0.1"));
    // The feeder's vertex and the agent's carry the same five fields. The port is kept as text,
    // hence the comparison with a string.
    for (QZwObjectId obj : {feeder, agent}) {
        EXPECT_EQ("127.0.0.1", stringField(obj, "OM Agent Host Name"));
        EXPECT_EQ("127.0.0.1", stringField(obj, "OM Agent Host Address"));
        EXPECT_EQ(std::to_string(agent_.port()), stringField(obj, "OM Agent Port Number"));
        EXPECT_EQ("seq1", stringField(obj, "OM Agent Update Sequence ID"));
        EXPECT_EQ("lan1", stringField(obj, "OM Configuration File Name"));
    }
    // The trace never holds the community.
    EXPECT_EQ(std::string::npos, trace().find("c%Pm"));
    EXPECT_EQ(std::string::npos, trace().find("c\\%Pm"));
    // Without this line the two checks above would also pass on a trace that did not show the
    // request at all. The asterisks prove that it was traced with the community masked.
    EXPECT_NE(std::string::npos, trace().find("********")) << trace();

    // What the process manager heard of the start and the cycles, in order.
    const std::string log = pmLog();
    // Each text is searched from where the one before was found, so their order counts and not
    // only their presence. A text that is missing leaves the position as it was, and the later
    // ones are still checked.
    size_t at = 0;
    for (const char* text : {"OMlan1: running: Initialization Completed",
                             "OMlan1: status: Program establishing connection with agent",
                             "OMlan1: status: Processing topology load data",
                             "OMlan1: status: Topology load processing completed",
                             "OMlan1: status: OMlan1: waiting for next update processing (1 minutes)",
                             "OMlan1: status: Processing topology update data"}) {
        size_t next = log.find(text, at);
        EXPECT_NE(std::string::npos, next) << text << diagnostics();
        if (next != std::string::npos) at = next;
    }

    // Stopped: both vertices show it.
    auto stop = qztest::runProgram({qztest::binPath("qzstop"), "OMlan1"}, "", {}, 60000);
    EXPECT_TRUE(endedWith(10)) << diagnostics();
    EXPECT_NE(std::string::npos, pmLog().find("OMlan1: reports its end: Processing terminated: QZSTOP command received"))
        << diagnostics();
    // Both vertices had status 1 while the feeder ran. They stay in the topology after its end and
    // change to 3.
    EXPECT_EQ(3, vadoGetVertexStatus(1, "OMlan1"));
    EXPECT_EQ(3, vadoGetVertexStatus(1, "OMA127.0.0.1"));
    struct stat st;
    EXPECT_NE(0, lstat(kSocket.c_str(), &st)) << "the notification socket is removed at the end";
}

// Takes the bulk path, where the feeder stores the records in its load file first and applies them
// from there. The single-byte writes mean that a delimiter can arrive in two pieces, so the feeder
// has to join its input before it looks for a record's end.
TEST_F(FeederUnderManager, BulkDataSentByteByByteIsKeptAndAppliedAfterItsEnd) {
    AgentScript bulk = scriptFromFile(fixture("bulk.rec"));
    bulk.bytewise = true;
    agent_.setScript("load", bulk);
    // With the interval 0 the feeder ends after the one load, so its end in the manager's log is
    // the point from which the file and the topology can be checked without waiting further.
    writeConfig("updateinterval  0\ntrace  y\n");
    auto r = start();
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err << diagnostics();
    ASSERT_TRUE(endedWith(0)) << diagnostics();
    EXPECT_TRUE(agent_.replies().empty()) << "bulk data is not answered";
    // The load file holds every record behind "bulk data", one a line.
    std::string expected;
    // The first two records of the fixture go no further than "bulk data" itself, which does not
    // belong in the load file, so the expected text starts with index 2.
    for (size_t i = 2; i < bulk.records.size(); ++i) expected += bulk.records[i] + "\n";
    EXPECT_EQ(expected, qztest::readFile("/usr/QZ/log/OMlan1.load"));
    ASSERT_EQ(0, vadoInit(nullptr, 1, 1));
    QZwObjectId b1 = vadoGetVertexObjectId(6, "b1");
    ASSERT_NE(0u, b1) << diagnostics();
    EXPECT_NE(0u, vadoGetVertexObjectId(6, "b2"));
    ASSERT_EQ(0, QZwDbInit());
    EXPECT_EQ("south", stringField(b1, "Site"));
    EXPECT_NE(std::string::npos, qztest::readFile(kConf).find("updatesequence  bulk7\n"));
    const std::string log = pmLog();
    for (const char* text : {"OMlan1: status: Receiving topology bulk load data",
                             "OMlan1: status: Processing topology bulk load data",
                             "OMlan1: status: Topology load processing completed",
                             "OMlan1: reports its end: Processing completed successfully"})
        EXPECT_NE(std::string::npos, log.find(text)) << text << diagnostics();
    // The reset record is reported in the feeder's log, not in the trace, so it is looked for
    // there.
    EXPECT_NE(std::string::npos,
              qztest::readFile("/usr/QZ/log/OMlan1.log").find("OMlan1: topology database reset record received"));
    // The record of no known type is refused in the trace, the others applied.
    EXPECT_NE(std::string::npos, trace().find("*** start of invalid topo record ***\n%S99%Pnot a record type%E\n"))
        << trace();
}

// The request in its forms: the load and the update without a server to
// push to (no service extmond), and the short load of an application whose
// name begins with "verodur".
TEST_F(FeederUnderManager, RequestFormsByteForByte) {
    // The four zeros are the three server parameters, without a service, and the last parameter.
    // No community is configured, so the default "marble" goes out. An identifier in the
    // configuration turns the load into an update in the second row, but not in the third: there
    // neither the service nor s9 has any effect on the short load.
    struct Form {
        const char* app;
        bool service;
        const char* sequence;
        std::string request;
    } forms[] = {
        {"lan1", false, "", "%Stopology load%Pmarble%P0%P0%P0%P0%E"},
        {"lan1", false, "s9", "%Stopology update%Pmarble%Ps9%P0%P0%P0%P0%E"},
        {"verodur1", true, "s9", "%Stopology load%Pmarble%E"},
    };
    const std::string dir = qztest::makeTempDir("omforms");
    ASSERT_EQ(0, symlink(qztest::binPath("extmon").c_str(), (dir + "/OMverodur1").c_str()));
    // This replaces the file written by SetUp, so OMlan1 has to be listed again beside the second
    // program.
    qztest::writeFile("/usr/QZ/conf/qzsuf", "0:OMlan1:" + copy_ + ":QZs_NO_START:::::::\n0:OMverodur1:" + dir +
                                                "/OMverodur1:QZs_NO_START:::::::\n");
    // The agent closes the connection as soon as it has the request. Together with the interval 0
    // each form thus makes one request and ends with status 0.
    agent_.setScript("load", AgentScript{{"!close"}, false});
    agent_.setScript("update", AgentScript{{"!close"}, false});
    size_t n = 0;
    for (const Form& f : forms) {
        SCOPED_TRACE(f.request);
        ASSERT_TRUE(qztest::overlayFile("/etc/services", servicesWithExtmond(f.service ? 3517 : 0)));
        const std::string app = f.app;
        qztest::writeFile("/usr/QZ/conf/extmon/" + app,
                          "host  127.0.0.1\nport  " + std::to_string(agent_.port()) + "\nupdateinterval  0\n" +
                              (*f.sequence ? "updatesequence  " + std::string(f.sequence) + "\n" : ""),
                          0600);
        auto r = qztest::runProgram({qztest::binPath("qzstart"), "OM" + app}, "", {}, 60000);
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err << diagnostics();
        ++n;
        // The agent lives through all three forms and its counts add up, so the n-th form waits
        // for n closed connections and n requests.
        ASSERT_TRUE(qztest::eventually([&] { return agent_.finished() >= static_cast<int>(n); }, 60000)) << diagnostics();
        ASSERT_EQ(n, agent_.requests().size());
        EXPECT_EQ(f.request, agent_.requests().back());
        // Gone (interval 0) before the next form starts.
        ASSERT_TRUE(qztest::eventually(
            [&] {
                // endedWith() would not do here, as it sees only the first end of OMlan1. This
                // counts the ends with status 0 of both programs, and the n-th form needs n of
                // them.
                const std::string log = pmLog();
                size_t count = 0;
                for (size_t at = log.find(" ended, exit status 0"); at != std::string::npos;
                     at = log.find(" ended, exit status 0", at + 1))
                    ++count;
                return count >= n;
            },
            60000))
            << diagnostics();
    }
}

// An agent not there at the start: the agent vertex shows it, and the
// feeder tries again after every interval without ever calling its load done.
TEST_F(FeederUnderManager, UnreachableAgentIsTriedAgainEveryInterval) {
    // The configured port is free, so connections to it are refused. The scripted agent of the
    // fixture runs as well but is never asked.
    writeConfig("updateinterval  1\n", qztest::freeLoopbackPort());
    ASSERT_EQ(0, start({"EXTMON_MINUTE_MS=300"}).exitCode()) << diagnostics();
    ASSERT_TRUE(qztest::eventually(
        [&] {
            const std::string log = pmLog();
            const std::string text = "OMlan1: status: OMlan1: waiting for next update processing (1 minutes)";
            size_t first = log.find(text);
            // Two waits in the manager's log show that a cycle came between them. In the trace,
            // find and rfind differ only when the text occurs at least twice; when it is absent
            // both give npos and the condition stays false.
            return first != std::string::npos && log.find(text, first + 1) != std::string::npos &&
                   trace().find("requesting topology update") != trace().rfind("requesting topology update");
        },
        60000))
        << diagnostics();
    EXPECT_EQ(std::string::npos, pmLog().find("Topology load processing completed")) << diagnostics();
    EXPECT_NE(std::string::npos, qztest::readFile("/usr/QZ/log/OMlan1.log").find("OMlan1: cannot connect to host (127.0.0.1)"));
    ASSERT_EQ(0, vadoInit(nullptr, 1, 1));
    EXPECT_EQ(3, vadoGetVertexStatus(1, "OMA127.0.0.1"));
    // Only the agent's vertex goes to 3. The feeder itself is still running and keeps its 1.
    EXPECT_EQ(1, vadoGetVertexStatus(1, "OMlan1"));
}

// The agent's update sequence identifiers: one of 30 characters is taken
// and written back, one of 31, one with a blank and an empty one change
// nothing; an end record with parameters ends the data after its reply.
TEST_F(FeederUnderManager, SequenceIdentifiersAndTheEndRecord) {
    const std::string thirty(30, 's'), thirtyOne(31, 't');
    // The sequence records get no reply, so the agent sends the next one at once. It waits after
    // "%S01" and after the end record, and the session record behind the end goes out only then:
    // it would add a third reply if the feeder still answered.
    agent_.setScript("load", AgentScript{{"%S01%P0%P1%P1%E", "%SSEQ=" + thirty + "%E", "%SSEQ=" + thirtyOne + "%E",
                                          "%SSEQ=a b%E", "%SSEQ=%E", "%S02%Pmore%E", "%S01%P0%P1%P1%E"},
                                         false});
    writeConfig("updateinterval  0\ntrace  y\n");
    ASSERT_EQ(0, start().exitCode()) << diagnostics();
    ASSERT_TRUE(endedWith(0)) << diagnostics();
    const std::string conf = qztest::readFile(kConf);
    EXPECT_NE(std::string::npos, conf.find("updatesequence  " + thirty + "\n")) << conf;
    // Searching the whole file for the refused identifier also shows that it was not written back
    // in some other line or shortened by less than a character of its 31.
    EXPECT_EQ(std::string::npos, conf.find(thirtyOne)) << conf;
    EXPECT_EQ(std::string::npos, conf.find("a b")) << conf;
    const std::string t = trace();
    EXPECT_NE(std::string::npos,
              t.find("*** The update seq ID length exceeds maximum allowed (31)\n*** start of invalid topo record ***\n%SSEQ=" +
                     thirtyOne + "%E\n"))
        << t;
    EXPECT_NE(std::string::npos, t.find("*** start of invalid topo record ***\n%SSEQ=a b%E\n")) << t;
    // Replies to the session record and to the end record (refused for its
    // parameter, yet the end of the data), none after it.
    std::vector<std::string> replies = agent_.replies();
    ASSERT_EQ(2u, replies.size()) << diagnostics();
    EXPECT_EQ("%S-999%E", replies[1]);
}

// What reaches the notification socket during the wait for the next update:
// only a message that begins with the 16 characters "configfileupdate"
// makes the feeder read its configuration again, and at most 50 bytes of a
// message are read.
TEST_F(FeederUnderManager, NotificationsDuringTheWait) {
    // Only a notification can end this wait within the test: an interval of 1 at 600000 ms a
    // minute is ten minutes, far above the 60 second limits used here. The load itself is over as
    // soon as the agent closes.
    agent_.setScript("load", AgentScript{{"!close"}, false});
    writeConfig("updateinterval  1\ntrace  y\n");
    ASSERT_EQ(0, start({"EXTMON_MINUTE_MS=600000"}).exitCode()) << diagnostics();
    const std::string waiting = "OMlan1: status: OMlan1: waiting for next update processing (1 minutes)";
    ASSERT_TRUE(qztest::eventually([&] { return pmLog().find(waiting) != std::string::npos; }, 60000)) << diagnostics();
    // The interval 0 would end the feeder if it were read.
    writeConfig("updateinterval  0\ntrace  y\n");
    // The second message is "configfileupdate" without its last letter, 15 characters instead of
    // 16, and the third differs in case alone. Both are traced in parentheses without being acted
    // on.
    struct Message {
        std::string bytes;
        const char* traced;  // nullptr: nothing is traced for it
    } ignored[] = {
        {"", nullptr},
        {"configfileupdat", "(configfileupdat)"},
        {"CONFIGFILEUPDATE", "(CONFIGFILEUPDATE)"},
    };
    for (const Message& m : ignored) {
        // Waiting for the traced text proves that the feeder has dealt with the message before the
        // test goes on. The empty message leaves nothing to wait for, but the feeder has to get
        // past it to take the two that follow.
        ASSERT_TRUE(notify(m.bytes));
        if (m.traced) {
            EXPECT_TRUE(qztest::eventually([&] { return trace().find(m.traced) != std::string::npos; }, 30000)) << m.bytes;
        }
    }
    // Still waiting: none of them was taken for a change.
    ASSERT_TRUE(qztest::processAlive(feederPid()));
    EXPECT_EQ(std::string::npos, pmLog().find("reports its end")) << diagnostics();
    // 16 characters and 60 of "x" make 76 bytes. The feeder reads 50, which leaves the keyword and
    // 34 of "x": enough to be taken for a change, so the new interval 0 is read and ends it.
    const std::string longer = "configfileupdate" + std::string(60, 'x');
    ASSERT_TRUE(notify(longer));
    EXPECT_TRUE(endedWith(0)) << diagnostics();
    EXPECT_NE(std::string::npos, trace().find("(" + longer.substr(0, 50) + ")\n")) << trace();
    // The line above finds the 50 characters closed by the parenthesis. That 51 are not to be
    // found shows the rest was not traced from a second read either.
    EXPECT_EQ(std::string::npos, trace().find(longer.substr(0, 51))) << trace();
}

// How the feeder ends, as the process manager hears it.
enum class Then { Nothing, Stop, Terminate, NotifyIntervalZero };

// One way to end, with what has to be set up for it and what the manager must log. config holds
// the lines behind host and port, and script names the fixture played for either kind of request.
// With noAgent the configuration points to a port without a listener.
struct EndCase {
    const char* name;
    std::string config;
    const char* script;
    std::string community, sequence;  // what the agent takes ("": anything)
    std::vector<std::string> env;
    bool noAgent;
    Then then;
    int status;
    const char* text;  // the end text, or the start-up failure's text
};

// Two rows show how the values meet. The community "guess" is not the agent's "marble", so the
// agent answers -9 and the feeder ends with 9. The identifier "old" turns the first request into
// an update, the agent wants "new" and answers -10, and the status is 14. The last row fails at
// start-up, as "colour" is no setting, so its text is that of a failed start and not of a reported
// end.
const EndCase kEnds[] = {
    {"interval 0: one load and the end", "updateinterval  0\n", "load.rec", "", "", {}, false, Then::Nothing, 0,
     "reports its end: Processing completed successfully"},
    {"community refused by the agent", "community  guess\n", "load.rec", "marble", "", {}, false, Then::Nothing, 9,
     "reports its end: Processing terminated: invalid community name"},
    {"update sequence refused by the agent", "updatesequence  old\n", "load.rec", "", "new", {}, false, Then::Nothing,
     14, "reports its end: Processing terminated: invalid update sequence ID"},
    {"stopped while the agent is silent", "", "silent.rec", "", "", {}, false, Then::Stop, 10,
     "reports its end: Processing terminated: QZSTOP command received"},
    {"SIGTERM while the agent is silent", "", "silent.rec", "", "", {}, false, Then::Terminate, 99,
     "reports its end: Processing terminated: signal received"},
    {"a silent agent ends the cycle at the idle deadline", "updateinterval  0\n", "silent.rec", "", "",
     {"EXTMON_IDLE_DEADLINE_MS=1500"}, false, Then::Nothing, 0, "reports its end: Processing completed successfully"},
    {"no agent and interval 0", "updateinterval  0\n", "load.rec", "", "", {}, true, Then::Nothing, 16,
     "reports its end: Processing terminated: error encountered"},
    {"a notification ends a long wait", "updateinterval  1\n", "load.rec", "", "", {"EXTMON_MINUTE_MS=600000"}, false,
     Then::NotifyIntervalZero, 0, "reports its end: Processing completed successfully"},
    {"invalid configuration at start-up", "colour  blue\n", "load.rec", "", "", {}, false, Then::Nothing, 18,
     "Configuration File Error"},
};

// The parameter is an index into kEnds, so a failing test is named by its row number, and the name
// in the SCOPED_TRACE says which case that is.
class FeederEnds : public FeederUnderManager, public ::testing::WithParamInterface<int> {};

TEST_P(FeederEnds, EndsWithTheStatusAndTextOfItsCause) {
    const EndCase& c = kEnds[GetParam()];
    SCOPED_TRACE(c.name);
    agent_.setScript("load", scriptFromFile(fixture(c.script)));
    // The same script serves both kinds, as a row with an identifier in its configuration starts
    // with an update.
    agent_.setScript("update", scriptFromFile(fixture(c.script)));
    agent_.expectCommunity(c.community);
    agent_.expectSequence(c.sequence);
    writeConfig(c.config + "trace  y\n", c.noAgent ? qztest::freeLoopbackPort() : 0);
    // The exit code is not asserted, since the table has a row whose feeder fails at start-up. The
    // manager's log decides below.
    start(c.env);
    switch (c.then) {
    case Then::Nothing:
        break;
    case Then::Stop:
    case Then::Terminate:
        // Once the agent has the request, the feeder is connected and waits for records that do
        // not come. Acting sooner would test an end during start-up or connection instead.
        ASSERT_TRUE(qztest::eventually([&] { return !agent_.requests().empty(); }, 60000)) << diagnostics();
        if (c.then == Then::Stop) {
            qztest::runProgram({qztest::binPath("qzstop"), "OMlan1"}, "", {}, 60000);
        } else {
            ASSERT_EQ(0, kill(feederPid(), SIGTERM));
        }
        break;
    case Then::NotifyIntervalZero:
        ASSERT_TRUE(qztest::eventually(
            [&] { return pmLog().find("OMlan1: status: OMlan1: waiting for next update processing (1 minutes)") !=
                         std::string::npos; },
            60000))
            << diagnostics();
        // The new file has to be in place before the notification is sent, because the feeder
        // reads it when the message arrives. The interval 0 then ends it, though the ten-minute
        // wait has hardly begun.
        writeConfig(c.config.substr(0, 0) + "updateinterval  0\ntrace  y\n");
        ASSERT_TRUE(notify("configfileupdate"));
        break;
    }
    EXPECT_TRUE(endedWith(c.status)) << diagnostics();
    EXPECT_NE(std::string::npos, pmLog().find(c.text)) << diagnostics();
}

// The upper bound is exclusive and comes from the size of the table: nine rows give the indexes 0
// to 8, and a row added to kEnds becomes a test by itself.
INSTANTIATE_TEST_SUITE_P(Table, FeederEnds, ::testing::Range(0, static_cast<int>(sizeof kEnds / sizeof kEnds[0])));

// The silent agent keeps the first feeder in its load for as long as the test needs it, first to
// be found by a second copy and then to be killed.
TEST_F(FeederUnderManager, KilledOutrightItStartsCleanlyAndASecondCopyIsRefused) {
    agent_.setScript("load", scriptFromFile(fixture("silent.rec")));
    writeConfig("trace  y\n");
    ASSERT_EQ(0, start().exitCode()) << diagnostics();
    ASSERT_TRUE(qztest::eventually([&] { return agent_.requests().size() == 1; }, 60000)) << diagnostics();
    // A second copy of the same name finds the first at its socket.
    qztest::RunResult second = qztest::runProgram({copy_});
    // The second copy is run directly and not by the manager, so its refusal is read from its own
    // exit status and error output.
    EXPECT_EQ(99, second.exitCode()) << second.err;
    EXPECT_NE(std::string::npos, second.err.find("OMlan1: program is already running")) << second.err;

    const pid_t first = feederPid();
    // feederPid() gives 0 when no feeder is shown, and kill() with 0 would signal the test's own
    // process group.
    ASSERT_GT(first, 0);
    // SIGKILL cannot be caught, so the feeder has no chance to remove its socket file. That leaves
    // the stale file that the next start has to cope with.
    ASSERT_EQ(0, kill(first, SIGKILL));
    // The manager starts it again; the socket file the first left is told
    // from a running copy, replaced, and the load asked for again.
    ASSERT_TRUE(qztest::eventually([&] { return agent_.requests().size() == 2; }, 60000)) << diagnostics();
    EXPECT_NE(first, feederPid());
    EXPECT_NE(std::string::npos, trace().find("OMlan1: removing the stale socket file (" + kSocket + ")")) << trace();
    // The silent agent gave no sequence identifier, so the restarted feeder has none to send and
    // asks for a full load again, not for an update.
    EXPECT_EQ(agent_.requests()[0], agent_.requests()[1]);
    qztest::runProgram({qztest::binPath("qzstop"), "OMlan1"}, "", {}, 60000);
    // The first end in the log is that of the kill, so endedWith() would look at the wrong one.
    // The text of the ordinary stop is searched for instead.
    EXPECT_TRUE(qztest::eventually(
        [&] { return pmLog().find("OMlan1: reports its end: Processing terminated: QZSTOP command received") !=
                     std::string::npos; },
        60000))
        << diagnostics();
}

// Checks both ends of the size setting: a small limit makes the feeder move on from a full trace
// file, and 0 turns tracing off in a running feeder through a notification.
TEST_F(FeederUnderManager, TraceSwitchesAtItsSizeAndFollowsItsOption) {
    agent_.setScript("load", scriptFromFile(fixture("load.rec")));
    agent_.setScript("update", scriptFromFile(fixture("update.rec")));
    writeConfig("updateinterval  1\ntrace  x\ntracefilesize  2\n");
    ASSERT_EQ(0, start({"EXTMON_MINUTE_MS=200"}).exitCode()) << diagnostics();
    // Four short cycles with debug tracing on write more than the limit, so the switch has
    // happened by then.
    ASSERT_TRUE(qztest::eventually([&] { return agent_.finished() >= 4; }, 120000)) << diagnostics();
    struct stat st {};
    ASSERT_EQ(0, stat("/usr/QZ/log/OMlan1.btrace", &st)) << trace();
    // The setting 2 counts units of 1024 bytes, so the file put aside has reached at least 2048.
    EXPECT_GE(st.st_size, 2048);
    const std::string old = qztest::readFile("/usr/QZ/log/OMlan1.btrace");
    EXPECT_NE(std::string::npos, old.find("*** in getsource ...\n")) << "debug tracing";
    // Tracing off by the size 0: nothing but the unconditional lines.
    writeConfig("updateinterval  1\ntrace  x\ntracefilesize  0\n");
    ASSERT_TRUE(notify("configfileupdate"));
    // The count is taken after the notification, and two more connections have to finish: the
    // first may have begun under the old settings, the second gives a cycle under the new ones.
    const int seen = agent_.finished();
    ASSERT_TRUE(qztest::eventually([&] { return agent_.finished() >= seen + 2; }, 120000)) << diagnostics();
    const std::string now = trace();
    // The request line is written even with tracing off and marks where the last cycle begins. An
    // input record traced behind it would show that tracing was still on.
    const size_t last = now.rfind("requesting topology update");
    ASSERT_NE(std::string::npos, last);
    EXPECT_EQ(std::string::npos, now.find("*** input record =", last)) << now.substr(last);
}

// Every record type the agent may send, through the feeder as it runs: each
// record's reply, then what it made, changed or removed as topodump, the
// graph API's lists and the object database show it. The attribute groups'
// edge cases ride on the creations and the changes of details.
namespace records {

char kG[] = "1.3.6.1.4.1.99.13.2";
char kB[] = "1.3.6.1.4.1.99.13.5";

// An object that was not made reads as "<no object>", which no expected value equals, so the
// lookups need no checks of their own.
std::string fieldOf(QZwObjectId obj, const char* name) { return obj == 0 ? "<no object>" : stringField(obj, name); }
// -1000 stands for a missing field or object. It lies outside the values the steps set, -42 and
// 100, so it cannot pass for one of them.
int intOf(QZwObjectId obj, const char* name) {
    QZwFieldId fid = QZwDbFieldNameToFieldId(name);
    return fid == 0 || obj == 0 ? -1000 : QZwDbGetFieldIntegerValue(obj, fid);
}
int boolOf(QZwObjectId obj, const char* name) {
    QZwFieldId fid = QZwDbFieldNameToFieldId(name);
    return fid == 0 || obj == 0 ? -1000 : QZwDbGetFieldBooleanValue(obj, fid);
}
// The field's type and flags as the database made it ("" when it was not made).
std::string fieldKind(const char* name) {
    // The result joins the type and the flags, for example "integer 0x10" or "boolean 0x1C", so
    // that one comparison covers both. The database's record is released only after its type and
    // flags have been copied into the text.
    QZwFieldId fid = QZwDbFieldNameToFieldId(name);
    if (fid == 0) return "";
    QZwFieldInfo* info = QZwDbGetFieldInfo(fid);
    if (!info) return "";
    const char* type = info->field_type == qzwStringField    ? "string"
                       : info->field_type == qzwBooleanField ? "boolean"
                       : info->field_type == qzwIntField ? "integer"
                                                             : "other";
    char text[64];
    snprintf(text, sizeof text, "%s 0x%02X", type, static_cast<unsigned>(info->field_flags));
    QZwDbFreeFieldInfo(info);
    return text;
}
std::string octets(const vadoOctetString* o) {
    // An octet string comes with a length, so the copy uses that and does not rely on a
    // terminator. A null pointer, for an object without address or details, reads as empty.
    return o && o->octetString ? std::string(o->octetString, static_cast<size_t>(o->octetLength)) : "";
}

// For an arc end that is a vertex. An end that is a graph sets graphProtocol instead, as is done
// for the arc from recv3 to recsub.
vadoProtocolType vp(int p) {
    vadoProtocolType t;
    t.vertexProtocol = p;
    return t;
}
QZwObjectId arcId(int number, const char* a, const char* z) { return vadoGetArcObjectId(7, vp(6), a, vp(6), z, number); }

// A vertex or an arc as the graph API lists it.
struct Listed {
    // found tells an object that is not listed from one listed with empty texts, and -1 marks a
    // status that was not read.
    bool found = false;
    std::string addr, details;
    int availability = -1, alarm = -1;
};
Listed listed(const vadoOctetString* addr, const vadoOctetString* details, int availability, int alarm) {
    return Listed{true, octets(addr), octets(details), availability, alarm};
}
// A vertex of a graph or a box.
Listed member(bool box, const char* in, const char* name) {
    // Graphs and boxes are listed by different calls and under different protocols, kG and kB. The
    // strings are copied into the result before the list is released, and a null list simply means
    // not found.
    vadoVertexList* l = box ? vadoGetVerticesInBox(kB, in) : vadoGetVerticesInGraph(kG, in);
    Listed out;
    for (int i = 0; l && i < l->count; ++i) {
        const vadoVertexAttrType& v = l->vertex[i].vertexAttr;
        if (strcmp(v.vertexName, name) == 0)
            out = listed(v.vertexManagementAddr, v.vertexManagementExtension, v.vertexAvailabilityStatus,
                         v.vertexAlarmStatus);
    }
    if (l) vadoFreeVertexList(l);
    return out;
}
// The arcs of graph "recnet" by "number:A-Z".
std::map<std::string, Listed> arcsOfNet() {
    // The number is part of the key because arcs between the same two ends are told apart by it.
    // An arc 1 kept from recv2 to recv1 has the key "1:recv2-recv1", and the map's sorting makes
    // the joined keys independent of the order of the list.
    vadoArcList* l = vadoGetArcsInGraph(kG, "recnet");
    std::map<std::string, Listed> out;
    for (int i = 0; l && i < l->count; ++i) {
        const vadoArcAttrType& a = l->arc[i].arcAttr;
        out[std::to_string(a.arcIndexId) + ":" + a.aEndpointName + "-" + a.zEndpointName] =
            listed(a.arcManagementAddr, a.arcManagementExtension, a.arcAvailabilityStatus, a.arcAlarmStatus);
    }
    if (l) vadoFreeArcList(l);
    return out;
}
// A list's entries as "name name ", the list released.
template <class List, class Name>
std::string joined(List* l, Name name, vadoReturnCode (*release)(List*)) {
    // Each entry is followed by a blank, the last one too, so the expected texts read "recsub "
    // and not "recsub". A null list and an empty one both give "". The release function is passed
    // in because each type of list has its own.
    std::string out;
    for (int i = 0; l && i < l->count; ++i) out += name(*l, i) + " ";
    if (l) release(l);
    return out;
}
std::string graphsIn(const char* parent) {
    return joined(vadoGetGraphsInGraph(kG, parent),
                  [](const vadoGraphList& l, int i) { return std::string(l.graph[i].graphAttr.graphName); },
                  vadoFreeGraphList);
}
std::string boxesIn(const char* parent) {
    return joined(vadoGetBoxesInGraph(kG, parent),
                  [](const vadoBoxList& l, int i) { return std::string(l.box[i].boxAttr.graphName); },
                  vadoFreeBoxList);
}
std::string sapsOn(const char* vertex) {
    return joined(vadoGetSapsOnVertex(6, vertex),
                  [](const vadoSapList& l, int i) {
                      return std::to_string(l.sap[i].sapAttr.sapProtocol) + ":" + l.sap[i].sapAttr.sapAddress;
                  },
                  vadoFreeSapList);
}

// What a step may be answered with. Id is a positive object id, Zero is exactly 0, and Made allows
// either, for records whose value depends on the state they meet. Refused is the feeder's own -999
// for a record it does not accept, Failed another negative value, which comes from the graph API.
enum class Reply { Id, Zero, Made, Refused, Failed };

// One record and its reply. The steps run in the order of the table and build on each other: an
// object has to be made before a later step can change, link or delete it.
struct Step {
    const char* what;
    std::string record;
    Reply reply;
};

// Strings and not arrays, so that "+" can join them to the literals of the table. They must stay
// above kSteps: within a file such constants are initialised in the order they are written.
const std::string G = kG, B = kB;
const std::string kLong(300, 'L');

// An attribute part is a count and then, for each attribute, the field name, type, length and
// value. "%P1%PomRec Count%P1%P3%P-42" is one attribute: the field "omRec Count", type 1 for
// Integer, 3 characters, -42. Type 2 is a Boolean and 3 a String; 4 also makes a String, and 7
// makes no field. The deletions have objects of their own, so what the checks need stays in place.
const Step kSteps[] = {
    {"open the session (the feeder's own is open)", "%S01%P0%P1%P1%E", Reply::Made},
    {"synchronous creation", "%S04%P5%E", Reply::Zero},
    {"root graph with an address and an attribute", "%S10%P" + G + "%Precnet%P1%P0%P0%Prec net%Pnet details%P10.9.9.9%P1%PomRec Graph%P3%P4%Proot%E", Reply::Id},
    {"root graph again counts as made", "%S10%P" + G + "%Precnet%P1%P0%P0%P0%P0%E", Reply::Made},
    {"graph in graph with an Integer attribute", "%S11%P" + G + "%Precnet%P" + G + "%Precsub%P1%P0%P0%P0%P0%P0%P1%PomRec Count%P1%P3%P-42%E", Reply::Id},
    {"box in graph, type 4 makes a String field", "%S12%P" + G + "%Precnet%P" + B + "%Precbox%P1%P0%P0%P0%P0%P0%P1%PomRec Colour%P4%P4%Pblue%E", Reply::Id},
    {"vertex in box with a Boolean attribute", "%S13%P" + B + "%Precbox%P6%Precvb%P0%P0%P0%P1%P0%P1%PomRec Flag%P2%P1%P1%E", Reply::Id},
    {"vertex in graph: address, a text, a long value, one kept", "%S16%P" + G + "%Precnet%P6%Precv1%P0%Pvee one%Pvertex details%P1%P10.9.9.1%P3%PomRec Text%P3%P5%Phello%PomRec Long%P3%P300%P" + kLong + "%PomRec Keep%P3%P4%Pkept%E", Reply::Id},
    {"second vertex, its flag true", "%S16%P" + G + "%Precnet%P6%Precv2%P0%P0%P0%P1%P0%P1%PomRec Flag2%P2%P1%P1%E", Reply::Id},
    {"third vertex", "%S16%P" + G + "%Precnet%P6%Precv3%P0%P0%P0%P1%E", Reply::Id},
    {"arc with an address and an attribute", "%S15%P" + G + "%Precnet%P7%P6%Precv1%P6%Precv2%P1%P0%P0%Parc details%P1%P10.9.9.2%P1%PomRec Medium%P3%P6%Pcopper%E", Reply::Id},
    {"arc from a graph to a vertex, with an address and an attribute", "%S15%P" + G + "%Precnet%P5%P" + G + "%Precsub%P6%Precv3%P4%P0%P0%P0%P1%P10.9.9.5%P1%PomRec Hop%P3%P4%Pnext%E", Reply::Id},
    {"arc to be deleted", "%S15%P" + G + "%Precnet%P7%P6%Precv2%P6%Precv3%P2%P0%P0%P0%P1%E", Reply::Id},
    {"arc to be deleted from its graph", "%S15%P" + G + "%Precnet%P7%P6%Precv1%P6%Precv3%P3%P0%P0%P0%P1%E", Reply::Id},
    {"vertex uses a SAP", "%S14%P6%Precv1%P56%Precsap%E", Reply::Zero},
    {"a SAP to be given up", "%S14%P6%Precv2%P57%Precsapgone%E", Reply::Zero},
    {"vertex status by its leading digits", "%S50%P6%Precv1%P2x%E", Reply::Zero},
    {"arc status", "%S51%P7%P6%Precv1%P6%Precv2%P1%P2%E", Reply::Zero},
    {"vertex details: length 0 clears, type 7 on a field that exists is no change",
     "%S52%P6%Precv1%Pnew details%P2%PomRec Text%P3%P0%Pignored%PomRec Keep%P7%P3%Pnew%E", Reply::Zero},
    {"vertex details: a non-numeric Boolean is false", "%S52%P6%Precv2%P0%P1%PomRec Flag2%P2%P3%Pyes%E", Reply::Zero},
    {"vertex details: type 7 for a new field refuses the record", "%S52%P6%Precv2%P0%P1%PomRec Never%P7%P1%Px%E", Reply::Refused},
    {"box details with an attribute", "%S53%P" + B + "%Precbox%Pbox details%P1%PomRec Box%P3%P7%Pchanged%E", Reply::Zero},
    {"graph details with an attribute", "%S54%P" + G + "%Precsub%Pgraph details%P1%PomRec Sub%P3%P3%Psub%E", Reply::Zero},
    {"arc details with an attribute", "%S55%P7%P6%Precv1%P6%Precv2%P1%Pnew arc details%P1%PomRec Speed%P1%P3%P100%E", Reply::Zero},
    {"vertex to be deleted", "%S16%P" + G + "%Precnet%P6%Precdelvtx%P0%P0%P0%P1%E", Reply::Id},
    {"vertex to leave its graph", "%S16%P" + G + "%Precnet%P6%Precleaveg%P0%P0%P0%P1%E", Reply::Id},
    {"vertex to leave its box", "%S13%P" + B + "%Precbox%P6%Precleaveb%P0%P0%P0%P1%E", Reply::Id},
    {"graph to leave its parent", "%S11%P" + G + "%Precnet%P" + G + "%Precgleave%P1%P0%P0%P0%P0%E", Reply::Id},
    {"box to leave its graph", "%S12%P" + G + "%Precnet%P" + B + "%Precbleave%P1%P0%P0%P0%P0%E", Reply::Id},
    {"box to be deleted", "%S12%P" + G + "%Precnet%P" + B + "%Precbdel%P1%P0%P0%P0%P0%E", Reply::Id},
    {"root graph to be deleted", "%S10%P" + G + "%Precgdel%P1%P0%P0%P0%P0%E", Reply::Id},
    {"delete a graph", "%S30%P" + G + "%Precgdel%E", Reply::Zero},
    {"delete a graph from a graph", "%S31%P" + G + "%Precnet%P" + G + "%Precgleave%E", Reply::Zero},
    {"delete a box from a graph", "%S32%P" + G + "%Precnet%P" + B + "%Precbleave%E", Reply::Zero},
    {"delete a box", "%S33%P" + B + "%Precbdel%E", Reply::Zero},
    {"delete a vertex from a box", "%S34%P" + B + "%Precbox%P6%Precleaveb%E", Reply::Zero},
    {"delete a vertex from a graph", "%S35%P" + G + "%Precnet%P6%Precleaveg%E", Reply::Zero},
    {"delete a vertex", "%S36%P6%Precdelvtx%E", Reply::Zero},
    {"delete an arc", "%S37%P7%P6%Precv2%P6%Precv3%P2%E", Reply::Zero},
    {"delete an arc from a graph", "%S38%P" + G + "%Precnet%P7%P6%Precv1%P6%Precv3%P3%E", Reply::Zero},
    {"give up a SAP", "%S39%P6%Precv2%P57%Precsapgone%E", Reply::Zero},
    {"a graph and a vertex that do not exist are the graph API's failure", "%S35%P" + G + "%Precnowhere%P6%Precnowhere%E", Reply::Failed},
    {"creation not synchronous", "%S04%P0%E", Reply::Zero},
    {"a vertex made meanwhile", "%S16%P" + G + "%Precnet%P6%Precasync%P0%P0%P0%P1%E", Reply::Made},
    {"synchronous again", "%S04%P5%E", Reply::Zero},
    {"a graph protocol over 29 characters", "%S10%P" + G + ".1.2.3.4.5.6.7%Precbig%P1%P0%P0%P0%P0%E", Reply::Refused},
    {"an empty parameter", "%S16%P" + G + "%Precnet%P6%P%P0%P0%P0%P1%E", Reply::Refused},
    {"a record type of none", "%S77%Precnet%E", Reply::Refused},
    {"the end", "%S02%E", Reply::Zero},
};

}  // namespace records

TEST_F(FeederUnderManager, EveryRecordTypeIsAppliedAndAnswered) {
    using namespace records;
    AgentScript script;
    // None of these records is of a kind the agent sends without awaiting a reply, so the agent
    // collects one reply for each step.
    for (const Step& s : kSteps) script.records.push_back(s.record);
    agent_.setScript("load", script);
    writeConfig("updateinterval  0\ntrace  y\n");
    ASSERT_EQ(0, start().exitCode()) << diagnostics();
    ASSERT_TRUE(endedWith(0)) << diagnostics();

    const std::vector<std::string> replies = agent_.replies();
    // This has to be fatal: the loop pairs reply i with step i, and one reply missing or too many
    // would shift the pairs or run past the table.
    ASSERT_EQ(sizeof kSteps / sizeof kSteps[0], replies.size()) << diagnostics();
    for (size_t i = 0; i < replies.size(); ++i) {
        const Step& s = kSteps[i];
        ASSERT_EQ("%S", replies[i].substr(0, 2)) << s.what;
        const int value = atoi(replies[i].c_str() + 2);
        switch (s.reply) {
        case Reply::Id: EXPECT_GT(value, 0) << s.what << ": " << replies[i]; break;
        case Reply::Zero: EXPECT_EQ(0, value) << s.what << ": " << replies[i]; break;
        case Reply::Made: EXPECT_GE(value, 0) << s.what << ": " << replies[i]; break;
        case Reply::Refused: EXPECT_EQ(-999, value) << s.what << ": " << replies[i]; break;
        // -999 is excluded because it would mean that the feeder refused the record itself and
        // never made the graph API call.
        case Reply::Failed:
            EXPECT_LT(value, 0) << s.what << ": " << replies[i];
            EXPECT_NE(-999, value) << s.what;
            break;
        }
    }

    // The topology as the station's dump shows it.
    const std::string dump = qztest::runProgram({qztest::binPath("topodump")}).out;
    for (const char* shown : {"recnet", "recsub", "recbox", "recvb", "recv1", "recv2", "recv3", "recsap", "recasync"})
        EXPECT_NE(std::string::npos, dump.find(shown)) << shown;
    // recleaveb and recleaveg were only taken out of their box and graph, not deleted, yet they go
    // too, as nothing else held them. recbig and recnowhere come from records that were refused or
    // failed and must not have left anything behind.
    for (const char* gone : {"recgdel", "recgleave", "recbleave", "recbdel", "recleaveb", "recleaveg", "recdelvtx", "recsapgone", "recbig", "recnowhere"})
        EXPECT_EQ(std::string::npos, dump.find(gone)) << gone;

    // The same through the graph API's lists, with details and addresses.
    ASSERT_EQ(0, vadoInit(nullptr, 1, 1));
    EXPECT_EQ("recsub ", graphsIn("recnet"));
    EXPECT_EQ("recbox ", boxesIn("recnet"));
    // The session's arc direction is on: the ends are kept greater name first.
    std::map<std::string, Listed> arcs = arcsOfNet();
    // Four arcs were made. Number 2 went with the "%S37" record and number 3 with "%S38", which
    // leaves 1 and 4. As text recv2 is greater than recv1 and recv3 greater than recsub, so both
    // are listed the other way round than they were sent.
    std::string ends;
    for (const auto& kv : arcs) ends += kv.first + " ";
    EXPECT_EQ("1:recv2-recv1 4:recv3-recsub ", ends);
    // An arc that is not listed would be added to the map as an empty entry here, so the checks
    // below fail on its texts and do not crash.
    const Listed arc1 = arcs["1:recv2-recv1"];
    EXPECT_EQ("10.9.9.2", arc1.addr) << "the address goes to the arc made";
    EXPECT_EQ("new arc details", arc1.details);
    EXPECT_EQ("10.9.9.5", arcs["4:recv3-recsub"].addr) << "the ends swapped, the binding with them";
    EXPECT_EQ("56:recsap ", sapsOn("recv1"));
    EXPECT_EQ("", sapsOn("recv2"));
    EXPECT_TRUE(member(true, "recbox", "recvb").found);
    EXPECT_FALSE(member(true, "recbox", "recleaveb").found);
    EXPECT_FALSE(member(false, "recnet", "recleaveg").found);
    const Listed v1 = member(false, "recnet", "recv1");
    ASSERT_TRUE(v1.found);
    EXPECT_EQ("10.9.9.1", v1.addr) << "the address";
    EXPECT_EQ("new details", v1.details) << "the details, changed";
    // The status was sent as "2x", of which only the leading digit counts.
    EXPECT_EQ(2, vadoGetVertexStatus(6, "recv1"));
    // Status 2 as the topology keeps it, on the arc as on the vertex.
    EXPECT_EQ(v1.availability, arc1.availability);
    EXPECT_EQ(v1.alarm, arc1.alarm);
    // recv3 was made with status 1 and never changed. That its alarm differs shows that the two
    // equalities above come from the status 2 and not from a value all objects share.
    EXPECT_NE(member(false, "recnet", "recv3").alarm, arc1.alarm) << "status 1 differs";

    // The attribute groups as fields of the objects.
    ASSERT_EQ(0, QZwDbInit());
    const QZwObjectId net = vadoGetGraphObjectId(kG, "recnet"), sub = vadoGetGraphObjectId(kG, "recsub");
    const QZwObjectId box = vadoGetBoxObjectId(kB, "recbox"), vb = vadoGetVertexObjectId(6, "recvb");
    const QZwObjectId v1id = vadoGetVertexObjectId(6, "recv1"), v2 = vadoGetVertexObjectId(6, "recv2");
    // The arc by the ends the graph API keeps it under (the greater name
    // first, the session's arc direction being on).
    const QZwObjectId arc = arcId(1, "recv2", "recv1");
    EXPECT_EQ("root", fieldOf(net, "omRec Graph"));
    // The sign is part of the value and of its length: "-42" was sent with length 3.
    EXPECT_EQ(-42, intOf(sub, "omRec Count"));
    EXPECT_EQ("integer 0x10", fieldKind("omRec Count"));
    EXPECT_EQ("sub", fieldOf(sub, "omRec Sub"));
    EXPECT_EQ("blue", fieldOf(box, "omRec Colour"));
    EXPECT_EQ("string 0x10", fieldKind("omRec Colour")) << "type 4 is a String";
    EXPECT_EQ("changed", fieldOf(box, "omRec Box"));
    EXPECT_EQ(1, boolOf(vb, "omRec Flag"));
    EXPECT_EQ("boolean 0x1C", fieldKind("omRec Flag"));
    // The flag was made as 1 and then changed to "yes", so the 0 can only come from that change.
    EXPECT_EQ(0, boolOf(v2, "omRec Flag2")) << "a non-numeric Boolean";
    // The field held "hello" from the creation. The change gave length 0 with the text "ignored",
    // and the length wins.
    EXPECT_EQ("", fieldOf(v1id, "omRec Text")) << "length 0 clears";
    // 300 characters were sent and 254 are kept; the record is still answered with an id and not
    // refused.
    EXPECT_EQ(std::string(254, 'L'), fieldOf(v1id, "omRec Long"));
    EXPECT_EQ("kept", fieldOf(v1id, "omRec Keep")) << "type 7 on a field that exists";
    // The empty result means that the database knows no such field: the refused record did not
    // leave one behind.
    EXPECT_EQ("", fieldKind("omRec Never")) << "type 7 makes no field";
    EXPECT_EQ("copper", fieldOf(arc, "omRec Medium"));
    // The record gave this arc as type 5, from the graph recsub to the vertex recv3. Since the
    // ends are kept swapped, it is looked up from vertex to graph, with type 6 and the graph's
    // protocol on the second end.
    vadoProtocolType graphEnd;
    graphEnd.graphProtocol = kG;
    EXPECT_EQ("next", fieldOf(vadoGetArcObjectId(6, vp(6), "recv3", graphEnd, "recsub", 4), "omRec Hop"));
    EXPECT_EQ(100, intOf(arc, "omRec Speed"));

    // Refused records are in the trace whole; the failure once, with its call.
    const std::string t = trace();
    EXPECT_NE(std::string::npos, t.find("*** start of invalid topo record ***\n%S77%Precnet%E\n")) << t;
    EXPECT_NE(std::string::npos, t.find("OMlan1: vadoDeleteVFG failed: ")) << t;
    // This comes from the "%S04%P0%E" step. It is why recasync, made right after it, is expected
    // as Made, with no id required, before the next step turns synchronous creation on again.
    EXPECT_NE(std::string::npos, t.find("*** vadoSetSyn value is Zero. Attribute data will not be processed\n")) << t;
}

// The manager starts a program without arguments: a script of its own
// gives the feeder its command line.
class FeederArguments : public FeederUnderManager {
protected:
    void startWith(const std::string& args) {
        const std::string script = qztest::makeTempDir("omargs") + "/OMlan1-args";
        // exec puts the feeder in the place of the shell, so the process the manager started and
        // watches is the feeder itself. It is run through copy_ and keeps the name OMlan1. The
        // arguments are not quoted, so the shell splits "-t12 more" into two.
        qztest::writeFile(script, "#!/bin/sh\nexec " + copy_ + " " + args + "\n", 0755);
        // Replaces the entry made by SetUp, so that the manager runs the script in place of the
        // link.
        qztest::writeFile("/usr/QZ/conf/qzsuf", "0:OMlan1:" + script + ":QZs_NO_START:::::::\n");
        start();
    }
};

TEST_F(FeederArguments, AnArgumentOtherThanTheTraceSizeIsOnlyShownInTheStartLine) {
    agent_.setScript("load", scriptFromFile(fixture("load.rec")));
    writeConfig("updateinterval  0\ntrace  y\n");
    startWith("-t0");
    EXPECT_TRUE(endedWith(0)) << diagnostics();
    EXPECT_NE(std::string::npos, pmLog().find("reports its end: Processing completed successfully")) << diagnostics();
    // The blank behind the argument belongs to the start line as the feeder writes it.
    EXPECT_NE(std::string::npos, trace().find("*** OMlan1 started (-t0 ) ***\n")) << trace();
    EXPECT_EQ(1u, agent_.requests().size());
}

TEST_F(FeederArguments, MoreThanOneArgumentIsRefusedToTheManager) {
    agent_.setScript("load", scriptFromFile(fixture("load.rec")));
    writeConfig("updateinterval  0\ntrace  y\n");
    // The first argument would be a valid trace size on its own, so the refusal is down to the
    // number of arguments alone.
    startWith("-t12 more");
    EXPECT_TRUE(endedWith(19)) << diagnostics();
    EXPECT_NE(std::string::npos, pmLog().find("OMlan1: Incorrect Invocation Syntax")) << diagnostics();
    // The refusal comes before the feeder turns to its agent, so no request may have arrived,
    // though a working script and configuration were ready.
    EXPECT_TRUE(agent_.requests().empty());
    struct stat st;
    EXPECT_NE(0, lstat(kSocket.c_str(), &st)) << "the notification socket is removed";
}

// A plain TEST without the fixture: neither the manager nor the topology side is started, so the
// feeder has to refuse with nothing of the station at hand.
TEST(FeederCommandLine, RefusedBeforeAnythingIsMade) {
    const std::string dir = qztest::makeTempDir("omcmd");
    ASSERT_EQ(0, symlink(qztest::binPath("extmon").c_str(), (dir + "/OMlan1").c_str()));
    // The first case runs the binary under its own name, which does not have the form OM<name>. In
    // the others the name is right and one setting is not: "10m" is a number followed by a letter,
    // and "0" is a number but below the lowest minute of 1.
    struct Case {
        std::vector<std::string> argv;
        const char* err;
        std::vector<std::string> env = {};
    } cases[] = {
        {{qztest::binPath("extmon")}, "Correct syntax: extmon [-tnn]\n"},
        // A setting that is no number within bounds is not taken for the default.
        {{dir + "/OMlan1"}, "OMlan1: EXTMON_IDLE_DEADLINE_MS must be 0 to 100000000, not \"10m\"\n",
         {"EXTMON_IDLE_DEADLINE_MS=10m"}},
        {{dir + "/OMlan1"}, "OMlan1: EXTMON_MINUTE_MS must be 1 to 100000000, not \"0\"\n", {"EXTMON_MINUTE_MS=0"}},
    };
    for (const Case& c : cases) {
        qztest::RunResult r = qztest::runProgram(c.argv, "", c.env);
        // A wrong name and a wrong setting share the status 19, so only the error text tells the
        // cases apart.
        EXPECT_EQ(19, r.exitCode()) << c.argv.back();
        EXPECT_NE(std::string::npos, r.err.find(c.err)) << r.err;
        struct stat st;
        EXPECT_NE(0, lstat(kSocket.c_str(), &st)) << "no socket made";
    }
}

}  // namespace
