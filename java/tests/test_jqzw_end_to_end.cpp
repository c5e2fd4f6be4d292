// JQZwServer end to end: the real map program under the test's X server
// starts it from its shipped registration; a Java client in a real JVM
// (JQZwProbe over the client classes) admits itself, reads and changes the
// object database and the open map, subscribes to events, and misbehaves.
// What the JVM saw is compared line by line; the object database is read
// back by the test.
#include "station/qzw_station.h"

#include <errno.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "require.h"
#include "station.h"
#include "station/map_app.h"

namespace {

using namespace qzwstation;

const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";
const std::string kServerLog = "/usr/QZ/log/JQZwServer.log";
const std::string kResources = "/tmp/qzw-resources";

class JavaClients : public Operator {
protected:
    void SetUp() override {
        Operator::SetUp();
        if (HasFatalFailure()) return;
        qztest::writeFile(kResources, "*productInfoCloseTime: 1\n");
        // The server as its install step ships it, and the registration of
        // the Java probe.
        qztest::RunResult r = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/88-jqzwserver.sh"}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
        qztest::writeFile("/usr/QZ/registration/C/JavaProbe.reg",
                          "Application \"JavaProbe\"\n{\n    Version \"1.0\";\n}\n");
    }

    // Starts the program and waits for the server's port.
    ::testing::AssertionResult startServer() {
        ::testing::AssertionResult started =
            startAndLogIn({}, "alice,ops", kPassword, {"XENVIRONMENT=" + kResources});
        if (!started) return started;
        if (!errEventually(kReport)) return ::testing::AssertionFailure() << "no report in\n" << err();
        const std::string mark = "Server successfully bound to port ";
        if (!qztest::eventually([&] { return qztest::readFile(kServerLog).find(mark) != std::string::npos; }, 60000))
            return ::testing::AssertionFailure() << "the server did not listen:\n" << qztest::readFile(kServerLog);
        const std::string log = qztest::readFile(kServerLog);
        port_ = atoi(log.c_str() + log.find(mark) + mark.size());
        return ::testing::AssertionSuccess();
    }

    // Runs the probe's steps in a JVM; its lines.
    std::vector<std::string> probe(const std::vector<std::string>& steps, int timeoutMs = 120000,
                                   const std::vector<std::string>& as = {}) {
        std::string script;
        for (const std::string& s : steps) script += s + "\n";
        const std::string path = "/tmp/probe-" + std::to_string(++runs_) + ".txt";
        qztest::writeFile(path, script);
        chmod(path.c_str(), 0644);
        std::vector<std::string> argv = as;
        for (const std::string& a : {std::string(JQZW_JAVA), std::string("-cp"), std::string(JQZW_CLASSPATH),
                                     std::string("JQZwProbe"), std::to_string(port_), path})
            argv.push_back(a);
        qztest::RunResult r = qztest::runProgram(argv, "", {"HOME=/tmp"}, timeoutMs);
        EXPECT_EQ(0, r.exitCode()) << r.err;
        if (::testing::Test::HasFailure() || getenv("JQZW_SHOW")) std::fprintf(stderr, "--- probe\n%s", r.out.c_str());
        return mapapp::linesOf(r.out);
    }

    std::string mapText() {
        std::vector<std::string> out = probe({"connect a JavaProbe", "send a 230", "int a", "text a"});
        return out.size() == 3 && out[1] == "a int 0" ? out[2].substr(std::strlen("a text ")) : std::string();
    }

    std::string serverLog() const { return qztest::readFile(kServerLog); }

    void TearDown() override {
        if (HasFailure()) std::fprintf(stderr, "--- %s\n%s", kServerLog.c_str(), serverLog().c_str());
        Operator::TearDown();
    }

    int port_ = 0;
    int runs_ = 0;
};

std::string n(long v) { return std::to_string(v); }

// The root submap of a map-information text ("name perm created closed root").
long rootOf(const std::string& map) {
    std::istringstream fields(map);
    std::string name;
    long perm = 0, created = 0, closed = 0, root = 0;
    fields >> name >> perm >> created >> closed >> root;
    return root;
}

TEST_F(JavaClients, AdmissionAndObjectDatabaseRequests) {
    // The fixtures: an object and fields whose ids the requests name.
    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("javanode");
    ASSERT_NE(0u, obj) << QZwErrorMsg(QZwError());
    const QZwFieldId fInt = QZwDbCreateField("jqzwCount", qzwIntField, 0);
    const QZwFieldId fStr = QZwDbCreateField("jqzwNote", qzwStringField, 0);
    const QZwFieldId fAbc = QZwDbCreateField("abc", qzwIntField, 0);
    ASSERT_TRUE(fInt && fStr && fAbc) << QZwErrorMsg(QZwError());
    ASSERT_TRUE(startServer());

    const std::string o = n(obj);
    std::vector<std::string> out = probe({
        "connect a JavaProbe", "connect b NoSuchApp", "connect c ../JavaProbe", "connect d .", "connect e ..",
        "connect f JavaProbe/x",
        "call a 2230 " + o + " " + n(fInt) + " 7",
        "send a 2070 " + o + " " + n(fInt), "bytes a 10",
        "send a 5555 99999", "bytes a 10",
        "send a 2040 " + n(fAbc), "bytes a 23",
        // Ignored and unknown codes have no reply; the connection stays.
        "send a 585", "send a 9999", "call a 1",
        "call a 2240 " + o + " " + n(fStr) + " hello  world",
        "send a 2080 " + o + " " + n(fStr), "int a", "text a",
        "send a 2040 99999", "int a", "call a 1",
        "send a 2125 1|" + n(fStr) + "|3|0|nothing-like-it", "int a", "int a",
        "send a 2265 " + n(fStr) + " null", "int a", "text a",
        "call a 2271 " + o + " 1|99999",
        "send a 2095 " + o, "int a", "send a 2100 " + o, "int a",
        "send a 2130 |" + n(fInt) + "|0|3|" + o + "|99998|" + o, "int a", "int a", "int a", "int a", "int a",
        "text a", "int a",
    });
    const std::vector<std::string> want = {
        "a admission 0", "b admission -1", "c admission -1", "d admission -1", "e admission -1", "f admission -1",
        "a int 0",                                   // 2230
        "a bytes [         7]",                      // 2070: SendInt of 7
        "a bytes [        -1]",                      // 5555 of a code without text
        "a bytes [         1         3abc]",         // 2040: a three-letter text reply
        "a int 0",                                   // 1, after the ignored and the unknown code
        "a int 0",                                   // 2240
        "a int 1", "a text hello  world",            // 2080
        "a int 0",                                   // 2040 of an unknown field: no text
        "",                                          // 1: the error of that request (below)
        "a int 1", "a int 0",                        // 2125 matching nothing, no error pending
        "a int 1",                                   // 2265 without a base name
        "",                                          // its unique name (below)
        "",                                          // 2271 failing (below)
        "", "",                                      // 2095 and 2100 (below)
        "a int 3", "a int " + o, "a int 0", "a int 1", "a int 0", "a text 7", "a int -99998",   // 2130
    };
    ASSERT_EQ(want.size(), out.size()) << serverLog();
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i].empty()) continue;
        EXPECT_EQ(want[i], out[i]) << "line " << i;
    }
    EXPECT_NE("a int 0", out[15]) << "request 1 answers the failed request's error";
    EXPECT_EQ(0u, out[15].find("a int "));
    EXPECT_EQ(0u, out[19].find("a text ")) << out[19];
    EXPECT_EQ(0u, out[20].find("a int -")) << "2271 failing answers minus the error: " << out[20];
    EXPECT_EQ(out[21], out[22]) << "2095 and 2100 are one request";
    // The refused names were never looked up as paths.
    EXPECT_NE(std::string::npos, serverLog().find("the \"../JavaProbe\" application"));
    EXPECT_NE(std::string::npos, serverLog().find("Got unknown opcode 9999"));

    // What the requests set is in the object database.
    EXPECT_EQ(7, QZwDbGetFieldIntegerValue(obj, fInt));
    char* s = QZwDbGetFieldStringValue(obj, fStr);
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("hello  world", s);
    free(s);
}

TEST_F(JavaClients, MapAndSymbolRequests) {
    ASSERT_TRUE(startServer());
    const std::string map = mapText();
    ASSERT_FALSE(map.empty()) << serverLog();
    EXPECT_EQ(0u, map.find("default ")) << map;
    const long root = rootOf(map);

    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("javaicon");
    ASSERT_NE(0u, obj);
    std::vector<std::string> out = probe({
        "connect a JavaProbe",
        // One icon by request 71 on the root submap.
        "call a 71 " + map + "|" + n(root) + " " + n(obj) + " 1 1 0 Computer:Workstation|java-icon|0|0|0|0|0|0",
        "call a 1",
        "call a 310 999999 " + map,
        "call a 205 999998 999999 " + map,
        // 330 with a list length of 0 lists the submaps without a list.
        "send a 330 0|null|" + map + "|0|", "int a", "int a", "text a",
        // 35 answers once: the next request's reply comes next.
        "call a 35 " + map + "," + n(root), "call a 1",
        // 43 with only its first three integers: the others are 99.
        "send a 43 " + n(obj) + " 1 2 Connection:Generic|l|", "int a",
    });
    ASSERT_EQ(11u, out.size()) << serverLog();
    EXPECT_EQ("a admission 0", out[0]);
    const long symbol = atol(out[1].c_str() + std::strlen("a int "));
    EXPECT_GT(symbol, 0) << out[1] << ", then " << out[2];
    EXPECT_EQ(0u, out[3].find("a int -")) << "310 of a missing symbol: minus the error, no text";
    EXPECT_EQ("a int 0", out[4]) << "205 of a missing connection";
    EXPECT_EQ("a int 1", out[5]);
    EXPECT_GE(atoi(out[6].c_str() + std::strlen("a int ")), 1);
    EXPECT_EQ(0u, out[7].find("a text ")) << out[7];
    EXPECT_NE(std::string::npos, out[7].find("| Root|")) << out[7];
    EXPECT_EQ(0u, out[9].find("a int ")) << "one reply of 35, then request 1's";
    EXPECT_NE(std::string::npos, serverLog().find("invalid value for fieldBindListByteLength: 0"));

    // What the operator sees of it, kept beside the test's results.
    qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + "-icon.png");

    // The native client sees the symbol the Java client made.
    std::vector<std::string> back = probe({"connect a JavaProbe", "send a 310 " + n(symbol) + " " + map, "int a", "text a"});
    ASSERT_EQ(3u, back.size());
    EXPECT_EQ("a int 1", back[1]);
    EXPECT_NE(std::string::npos, back[2].find("|java-icon|")) << back[2];
    EXPECT_NE(std::string::npos, back[2].find("|Computer:Workstation|")) << back[2];
}

TEST_F(JavaClients, EventsGoToTheirSubscribersAlone) {
    ASSERT_TRUE(startServer());
    const std::string map = mapText();
    ASSERT_FALSE(map.empty()) << serverLog();
    const long root = rootOf(map);
    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("eventicon");
    ASSERT_NE(0u, obj);

    std::string flags1, flags2, flags40;
    for (int k = 0; k <= 40; ++k) {
        flags1 += (k == 17 ? "1 " : "0 ");
        flags2 += (k == 17 ? "2 " : "0 ");
        if (k < 40) flags40 += (k == 17 ? "true " : "0 ");
    }
    std::vector<std::string> out = probe({
        "connect a JavaProbe", "connect b JavaProbe", "connect c JavaProbe", "connect d JavaProbe",
        "connect e JavaProbe",
        "subscribe a " + flags1, "accept a 30000",
        "subscribe b " + flags1, "accept b 30000",
        "subscribe d " + flags2, "accept d 30000",
        "subscribe e " + flags40, "accept e 30000",
        // A second subscription replaces the first and closes its connection.
        "subscribe e " + flags40, "accept e 30000", "oldclosed e 30000",
        // The subscriptions were served before this request's reply.
        "call c 1",
        "call c 71 " + map + "|" + n(root) + " " + n(obj) + " 1 1 0 Computer:Workstation|ev-icon|0|0|0|0|0|0",
        "line a 30000", "line b 30000", "line e 30000",
        "line d 2000",
    });
    ASSERT_EQ(17u, out.size()) << serverLog();
    EXPECT_EQ("e accepted", out[9]);
    EXPECT_EQ("e old closed", out[10]);
    out.erase(out.begin() + 9, out.begin() + 11);
    EXPECT_EQ("a accepted", out[5]);
    EXPECT_EQ("b accepted", out[6]);
    EXPECT_EQ("d accepted", out[7]);
    EXPECT_EQ("e accepted", out[8]);
    EXPECT_EQ(0u, out[10].find("c int ")) << out[10];
    const std::string prefix = "17,17," + map + ",1|";
    EXPECT_EQ(0u, out[11].find("a line " + prefix)) << out[11];
    EXPECT_NE(std::string::npos, out[11].find("|ev-icon|")) << out[11];
    EXPECT_EQ(out[11].substr(2), out[12].substr(2)) << "both subscribers get the same line";
    EXPECT_EQ(0u, out[13].find("e line 17,17,")) << "true is 1, and a short list is read: " << out[13];
    EXPECT_EQ("d no line", out[14]) << "a flag of 2 is no subscription";
}

TEST_F(JavaClients, ABackConnectionThatCannotBeMadeStallsNobody) {
    ASSERT_TRUE(startServer());
    std::string flags;
    for (int k = 0; k <= 40; ++k) flags += (k == 2 ? "1 " : "0 ");
    // Port 1 of the client's address: nothing listens there. The client
    // stays connected (waiting for a close that does not come) while the
    // server tries.
    qztest::writeFile("/tmp/back-steps.txt", "connect a JavaProbe\nconnect b JavaProbe\nsend a 4242 1 " + flags +
                                                 "\ncall b 1\ncall a 1\nclosed a 120000\n");
    const std::string out = "/tmp/back-probe.out";
    const pid_t jvm = qztest::startProgram({"/bin/sh", "-c",
                                            std::string("exec ") + JQZW_JAVA + " -cp " + JQZW_CLASSPATH +
                                                " JQZwProbe " + n(port_) + " /tmp/back-steps.txt > " + out});
    ASSERT_GT(jvm, 0);
    // Both are served while the tries go on.
    EXPECT_TRUE(qztest::eventually(
        [&] { return qztest::readFile(out) == "a admission 0\nb admission 0\nb int 0\na int 0\n"; }, 60000))
        << qztest::readFile(out);
    // The tries end, bounded, and the client is left unsubscribed.
    EXPECT_TRUE(qztest::eventually([&] { return serverLog().find("after 5 tries") != std::string::npos; }, 60000))
        << serverLog();
    EXPECT_NE(std::string::npos, serverLog().find("it stays unsubscribed"));
    qztest::stopProgram(jvm);
}

TEST_F(JavaClients, TheEndOfTheSessionIsToldThenTheServerEnds) {
    ASSERT_TRUE(startServer());
    std::string flags;
    for (int k = 0; k <= 40; ++k) flags += (k == 1 || k == 4 ? "1 " : "0 ");
    qztest::writeFile("/tmp/end-steps.txt", "connect a JavaProbe\nsubscribe a " + flags +
                                                "\naccept a 30000\nline a 90000\nline a 90000\nline a 10000\n");
    const std::string out = "/tmp/end-probe.out";
    const pid_t jvm = qztest::startProgram(
        {"/bin/sh", "-c",
         std::string("exec ") + JQZW_JAVA + " -cp " + JQZW_CLASSPATH + " JQZwProbe " + n(port_) +
             " /tmp/end-steps.txt > " + out});
    ASSERT_GT(jvm, 0);
    ASSERT_TRUE(qztest::eventually([&] { return qztest::readFile(out).find("a accepted") != std::string::npos; },
                                   60000))
        << qztest::readFile(out);
    // The operator ends the program normally.
    kill(program_->pid(), SIGUSR1);
    EXPECT_EQ(0, program_->wait(90000) >> 8 & 0xff);
    EXPECT_TRUE(WIFEXITED(qztest::waitExit(jvm, 60000)));
    const std::vector<std::string> lines = mapapp::linesOf(qztest::readFile(out));
    bool ended = false, closed = false;
    for (const std::string& l : lines) {
        ended = ended || l == "a line 1,1";
        closed = closed || l.rfind("a line 4,4,", 0) == 0;
    }
    EXPECT_TRUE(ended) << qztest::readFile(out);
    EXPECT_TRUE(closed) << "the map's close comes first: " << qztest::readFile(out);
    EXPECT_TRUE(qztest::eventually(
        [] { return qztest::processesRunning([](const std::string& p) { return p == "/usr/QZ/bin/JQZwServer"; }).empty(); },
        30000));
}

// Client stations on links of their own: 1 listed read-only, 2 not listed,
// 3 listed read-write.
class JavaStations : public JavaClients {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        for (int i = 1; i <= 3; ++i) {
            stations_.emplace_back(new qztest::Station(i));
            QZTEST_REQUIRE(stations_.back()->ok(), "a client station", stations_.back()->error());
        }
        JavaClients::SetUp();
        if (HasFatalFailure()) return;
        qztest::writeFile("/usr/QZ/conf/JQZwServer.clients", "10.99.1.2 read-only\n10.99.3.2 read-write\n", 0644);
    }

    std::vector<std::string> fromStation(int i, const std::vector<std::string>& steps) {
        const qztest::Station& st = *stations_[size_t(i - 1)];
        std::string script;
        for (const std::string& s : steps) script += s + "\n";
        st.writeFile("/tmp/steps.txt", script);
        qztest::RunResult r = st.run({JQZW_JAVA, "-cp", JQZW_CLASSPATH, "JQZwProbe",
                                      st.localAddress() + ":" + n(port_), "/tmp/steps.txt"},
                                     "", {"HOME=/tmp"}, 120000);
        EXPECT_EQ(0, r.exitCode()) << r.err;
        return mapapp::linesOf(r.out);
    }

    std::vector<std::unique_ptr<qztest::Station>> stations_;
};

TEST_F(JavaStations, ReadOnlyStationsAreRefusedChangesAndUnlistedOnesEverything) {
    const QZwObjectId kept = QZwDbCreateObjectBySelectionName("kept-node");
    const QZwObjectId gone = QZwDbCreateObjectBySelectionName("gone-node");
    ASSERT_TRUE(kept && gone);
    ASSERT_TRUE(startServer());
    EXPECT_EQ((std::vector<std::string>{"a admission 0", "a int " + n(kept), "a int -1"}),
              fromStation(1, {"connect a JavaProbe", "call a 2150 kept-node", "call a 2135 " + n(kept)}));
    const std::vector<std::string> unlisted = fromStation(2, {"connect a JavaProbe"});
    ASSERT_EQ(1u, unlisted.size());
    EXPECT_EQ(0u, unlisted[0].find("a failed")) << unlisted[0];
    EXPECT_EQ((std::vector<std::string>{"a admission 0", "a int 0"}),
              fromStation(3, {"connect a JavaProbe", "call a 2135 " + n(gone)}));
    EXPECT_EQ(kept, QZwDbSelectionNameToObjectId("kept-node")) << "the read-only station deleted nothing";
    EXPECT_EQ(0u, QZwDbSelectionNameToObjectId("gone-node"));
    EXPECT_NE(std::string::npos, serverLog().find("refused request 2135 of read-only station 10.99.1.2"))
        << serverLog();
    EXPECT_NE(std::string::npos, serverLog().find("refused 10.99.2.2")) << serverLog();
}

TEST_F(JavaClients, KilledItIsStartedAgainAndKeepsWhatItAcknowledged) {
    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("durable-node");
    const QZwFieldId field = QZwDbCreateField("jqzwDurable", qzwIntField, 0);
    ASSERT_TRUE(obj && field);
    ASSERT_TRUE(startServer());
    const std::string set = "call a 2230 " + n(obj) + " " + n(field) + " ";
    std::vector<std::string> steps = {"connect a JavaProbe"};
    for (int i = 1; i <= 50; ++i) steps.push_back(set + n(i));
    std::vector<std::string> out = probe(steps);
    ASSERT_EQ(51u, out.size());
    EXPECT_EQ("a int 0", out.back());

    auto servers = [] {
        return qztest::processesRunning([](const std::string& p) { return p == "/usr/QZ/bin/JQZwServer"; });
    };
    std::vector<pid_t> before = servers();
    ASSERT_EQ(1u, before.size());
    const size_t logged = serverLog().size();
    ASSERT_EQ(0, kill(before[0], SIGKILL));
    // The map program starts it again, and it listens again.
    ASSERT_TRUE(qztest::eventually(
        [&] {
            std::vector<pid_t> now = servers();
            return now.size() == 1 && now[0] != before[0] &&
                   serverLog().find("Server successfully bound to port", logged) != std::string::npos;
        },
        90000))
        << serverLog();
    out = probe({"connect a JavaProbe", "call a 2070 " + n(obj) + " " + n(field)});
    EXPECT_EQ((std::vector<std::string>{"a admission 0", "a int 50"}), out);
    EXPECT_EQ(50, QZwDbGetFieldIntegerValue(obj, field));
}

TEST_F(JavaClients, HostilePeersHoldOnlyThemselves) {
    ASSERT_TRUE(startServer());
    std::vector<std::string> steps = {
        "connect a JavaProbe", "connect b JavaProbe", "connect c JavaProbe", "connect d JavaProbe",
        "connect e JavaProbe",
        // Half a request: the length says 12, 3 bytes come.
        "raw a 0000000c302031",
        // A length of 25001 and one of 0 close their connections at once.
        "raw b 000061a9", "closed b 30000",
        "raw c 00000000", "closed c 30000",
        // Meanwhile another client is served.
        "call d 1",
    };
    // A flood of requests from one client that reads none of the replies
    // holds up no other client.
    for (int i = 0; i < 400; ++i) steps.push_back("send e 230");
    steps.push_back("call d 1");
    // The half request is dropped at the message deadline.
    steps.push_back("closed a 60000");
    std::vector<std::string> out = probe(steps);
    const std::vector<std::string> want = {"a admission 0", "b admission 0", "c admission 0", "d admission 0",
                                           "e admission 0", "b closed",      "c closed",      "d int 0",
                                           "d int 0",       "a closed"};

    EXPECT_EQ(want, out) << serverLog();

    // A local user other than the server's (and not root) is refused at
    // accept, whatever name it would send.
    std::vector<std::string> other = probe({"connect a JavaProbe"}, 120000,
                                           {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    ASSERT_EQ(1u, other.size());
    EXPECT_EQ(0u, other[0].find("a failed")) << other[0];
    EXPECT_NE(std::string::npos, serverLog().find("uid 65534: not this server's user nor root")) << serverLog();
}

}  // namespace
