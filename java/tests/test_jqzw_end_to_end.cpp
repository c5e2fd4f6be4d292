// JQZwServer end to end: the real map program under the test's X server
// starts it from its shipped registration; a Java client in a real JVM
// (JQZwProbe over the client classes) admits itself, reads and changes the
// object database and the open map, subscribes to events, and misbehaves.
// What the JVM saw is compared line by line; the object database is read
// back by the test.
#include "station/qzw_station.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include "gone_peer.h"
#include "require.h"
#include "station.h"
#include "station/map_app.h"
#include "station/operator_input.h"
#include "station/selection_shown.h"

namespace {

using namespace qzwstation;

const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";
const std::string kServerLog = "/usr/QZ/log/JQZwServer.log";
const std::string kResources = "/tmp/qzw-resources";

// The root submap of a map-information text ("name perm created closed root").
long rootOf(const std::string& map) {
    std::istringstream fields(map);
    std::string name;
    long perm = 0, created = 0, closed = 0, root = 0;
    fields >> name >> perm >> created >> closed >> root;
    return root;
}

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

    // Starts the program and waits for the server's port; the program and
    // what it starts have the environment's further variables.
    ::testing::AssertionResult startServer(const std::vector<std::string>& env = {}) {
        std::vector<std::string> all = {"XENVIRONMENT=" + kResources};
        all.insert(all.end(), env.begin(), env.end());
        ::testing::AssertionResult started = startAndLogIn({}, "alice,ops", kPassword, all);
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
        lastErr_ = r.err;
        if (::testing::Test::HasFailure() || getenv("JQZW_SHOW")) std::fprintf(stderr, "--- probe\n%s", r.out.c_str());
        return mapapp::linesOf(r.out);
    }

    // Starts the probe on its steps without waiting; what it prints goes to
    // the file as it comes.
    pid_t probeInBackground(const std::vector<std::string>& steps, const std::string& out) {
        std::string script;
        for (const std::string& s : steps) script += s + "\n";
        const std::string path = "/tmp/probe-" + std::to_string(++runs_) + ".txt";
        qztest::writeFile(path, script);
        chmod(path.c_str(), 0644);
        return qztest::startProgram({"/bin/sh", "-c",
                                     std::string("exec ") + JQZW_JAVA + " -cp " + JQZW_CLASSPATH + " JQZwProbe " +
                                         std::to_string(port_) + " " + path + " > " + out});
    }

    static bool saidEventually(const std::string& out, const std::string& line, int timeoutMs = 60000) {
        return qztest::eventually([&] { return ("\n" + qztest::readFile(out)).find("\n" + line) != std::string::npos; },
                                  timeoutMs);
    }

    std::string mapText() {
        std::vector<std::string> out = probe({"connect a JavaProbe", "send a 230", "int a", "text a"});
        return out.size() == 3 && out[1] == "a int 0" ? out[2].substr(std::strlen("a text ")) : std::string();
    }

    std::string serverLog() const { return qztest::readFile(kServerLog); }

    // Starts the server and reads the open map's text and root submap as a
    // Java client sees them (map_, root_).
    ::testing::AssertionResult startOnTheMap(const std::vector<std::string>& env = {}) {
        ::testing::AssertionResult started = startServer(env);
        if (!started) return started;
        map_ = mapText();
        if (map_.empty()) return ::testing::AssertionFailure() << "no map information\n" << serverLog();
        root_ = rootOf(map_);
        return ::testing::AssertionSuccess();
    }

    // The text of request 71: an icon of the object with that label on the
    // root submap, status unknown from the object.
    std::string icon71(QZwObjectId obj, const std::string& label) const {
        return "71 " + map_ + "|" + std::to_string(root_) + " " + std::to_string(obj) + " 1 1 0 Computer:Workstation|" +
               label + "|0|0|0|0|0|0";
    }

    std::string map_;
    long root_ = 0;

    void TearDown() override {
        // The server's standard error is its log: what the sanitizers found is there.
        EXPECT_TRUE(secpeer::noSanitizerReport(serverLog()));
        if (HasFailure()) std::fprintf(stderr, "--- %s\n%s", kServerLog.c_str(), serverLog().c_str());
        Operator::TearDown();
    }

    int port_ = 0;
    int runs_ = 0;
    // The last probe's standard error.
    std::string lastErr_;
};

std::string n(long v) { return std::to_string(v); }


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

// The object-database requests not met above, each answered as its call
// says and what it set read back from the object database.
TEST_F(JavaClients, TheOtherObjectDatabaseRequests) {
    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("dbnode");
    const QZwFieldId fInt = QZwDbCreateField("jqzwDbInt", qzwIntField, 0);
    const QZwFieldId fBool = QZwDbCreateField("jqzwDbBool", qzwBooleanField, 0);
    const QZwFieldId fEnum = QZwDbCreateField("jqzwDbEnum", qzwEnumField, 0);
    const QZwFieldId fList = QZwDbCreateField("jqzwDbList", qzwIntField, QZW_LIST_FIELD);
    const QZwFieldId fSel = QZwDbFieldNameToFieldId("Selection Name");
    ASSERT_TRUE(obj && fInt && fBool && fEnum && fList && fSel) << QZwErrorMsg(QZwError());
    ASSERT_TRUE(startServer());
    const std::string o = n(obj), i = n(fInt), b = n(fBool), e = n(fEnum), l = n(fList);
    struct Step {
        std::string step;
        std::string said;   // "" when the test reads it below
    };
    const std::vector<Step> steps = {
        {"connect a JavaProbe", "a admission 0"},
        {"call a 2035 jqzwDbInt", "a int " + i},
        {"call a 2230 " + o + " " + i + " 42", "a int 0"},
        {"send a 2060 " + o + " " + i, ""},
        {"int a", "a int 1"},
        {"int a", "a int 0"},          // is_list
        {"int a", "a int 1"},          // field_type
        {"int a", ""},                 // modified
        {"text a", "a text 42"},
        {"call a 2235 " + o + " " + b + " 1", "a int 0"},
        {"call a 2075 " + o + " " + b, "a int 1"},
        {"call a 2215 " + e + " 2|low|high", "a int 0"},
        {"call a 2220 " + e + " 1|mid", "a int 0"},
        {"call a 2245 " + o + " " + e + " 1", "a int 0"},
        {"call a 2085 " + o + " " + e, "a int 1"},
        {"send a 2090 " + o + " " + e, ""},
        {"int a", "a int 1"},
        {"text a", "a text high"},
        {"call a 2250 " + o + " " + e + " mid", "a int 0"},
        {"call a 2225 " + o + " " + l + " 1|1|2|5|6", "a int 0"},
        {"call a 2110 " + n(fSel) + " dbnode", "a int " + o},
        {"send a 2155 " + o, ""},
        {"int a", "a int 1"},
        {"text a", "a text dbnode"},
        {"call a 2255 " + o + " dbnode-renamed", "a int 0"},
        {"call a 2260 " + o + " dbnode.example.net", "a int 0"},
        {"call a 2160 dbnode.example.net", "a int " + o},
        {"send a 2165 " + o, ""},
        {"int a", "a int 1"},
        {"text a", "a text dbnode.example.net"},
        {"send a 2120 " + i + "|1|0|42", ""},
        {"int a", "a int 1"},
        {"int a", "a int 1"},
        {"text a", "a text " + o + ","},
        {"call a 2190 " + i + "|1|0|42", "a int 1"},
        {"call a 2190 " + i + "|1|0|43", ""},
        {"call a 2270 " + o + " " + i, "a int 0"},
        {"call a 2195 dbnode-new", ""},
        {"call a 2200 dbnew.example.net", ""},
    };
    std::vector<std::string> script;
    for (const Step& st : steps) script.push_back(st.step);
    const std::vector<std::string> out = probe(script);
    const size_t printed = size_t(std::count_if(steps.begin(), steps.end(),
                                                [](const Step& st) { return st.step.rfind("send ", 0) != 0; }));
    ASSERT_EQ(printed, out.size()) << serverLog();
    size_t k = 0;
    std::vector<std::string> unread;
    for (const Step& st : steps) {
        if (st.step.rfind("send ", 0) == 0) continue;
        if (st.said.empty())
            unread.push_back(out[k]);
        else
            EXPECT_EQ(st.said, out[k]) << st.step;
        ++k;
    }
    ASSERT_EQ(4u, unread.size());
    EXPECT_TRUE(unread[0] == "a int 0" || unread[0] == "a int 1") << "modified: " << unread[0];
    // 2190 of a value nobody has: an empty list is still a list.
    EXPECT_EQ("a int 1", unread[1]);
    const QZwObjectId made = QZwDbSelectionNameToObjectId("dbnode-new");
    EXPECT_NE(0u, made);
    EXPECT_EQ("a int " + n(long(made)), unread[2]);
    EXPECT_EQ("a int " + n(long(QZwDbHostnameToObjectId("dbnew.example.net"))), unread[3]);
    EXPECT_NE("a int 0", unread[3]);

    // What the requests set.
    EXPECT_EQ(1, QZwDbGetFieldBooleanValue(obj, fBool));
    EXPECT_EQ(2, QZwDbGetFieldEnumByValue(obj, fEnum)) << "mid is the third name";
    QZwEnumConstants* names = QZwDbGetEnumConstants(fEnum);
    ASSERT_NE(nullptr, names);
    EXPECT_EQ(3, names->count);
    QZwDbFreeEnumConstants(names);
    QZwFieldValue* list = QZwDbGetFieldValue(obj, fList);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1, list->is_list);
    ASSERT_NE(nullptr, list->un.list_val);
    ASSERT_EQ(2, list->un.list_val->count);
    EXPECT_EQ(5, list->un.list_val->list[0].un.int_val);
    EXPECT_EQ(6, list->un.list_val->list[1].un.int_val);
    QZwDbFreeFieldValue(list);
    EXPECT_EQ(obj, QZwDbSelectionNameToObjectId("dbnode-renamed"));
    EXPECT_EQ(nullptr, QZwDbGetFieldValue(obj, fInt)) << "2270 unset the value";
}

TEST_F(JavaClients, MapAndSymbolRequests) {
    ASSERT_TRUE(startOnTheMap());
    const std::string& map = map_;
    EXPECT_EQ(0u, map.find("default ")) << map;

    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("javaicon");
    ASSERT_NE(0u, obj);
    std::vector<std::string> out = probe({
        "connect a JavaProbe",
        // One icon by request 71 on the root submap.
        "call a " + icon71(obj, "java-icon"),
        "call a 1",
        "call a 310 999999 " + map,
        "call a 205 999998 999999 " + map,
        // 330 with a list length of 0 lists the submaps without a list.
        "send a 330 0|null|" + map + "|0|", "int a", "int a", "text a",
        // 35 answers once: the next request's reply comes next.
        "call a 35 " + map + "," + n(root_), "call a 1",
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

    // Two icons in one request 70, then a connection between icons of 71
    // and 70 by request 43 and one by request 44 whose object is named by
    // a selection-name binding.
    const QZwObjectId left = QZwDbCreateObjectBySelectionName("java-left");
    const QZwObjectId right = QZwDbCreateObjectBySelectionName("java-right");
    const QZwObjectId link = QZwDbCreateObjectBySelectionName("java-link");
    const QZwFieldId selection = QZwDbFieldNameToFieldId("Selection Name");
    ASSERT_TRUE(left && right && link && selection);
    auto icon = [&](QZwObjectId o, const std::string& label) {
        return "1|" + n(root_) + "|" + n(root_) + "|1|" + n(o) + "|0|1|0|0|" + label +
               "|1|1|Computer:Workstation|1|0|0|0|0|0|0|0|0|0|0|0||0|0|";
    };
    const std::string body = "2|" + icon(left, "java-left-icon") + icon(right, "java-right-icon");
    out = probe({"connect a JavaProbe", "call a 70 " + map + ":" + n(long(body.size())) + ":" + body,
                 "call a 1"});
    ASSERT_EQ(3u, out.size()) << serverLog();
    ASSERT_EQ("a int 0", out[1]) << "70 of two records";
    EXPECT_EQ("a int 0", out[2]);
    auto symbolsOf = [&](QZwObjectId o) {
        std::vector<std::string> got =
            probe({"connect a JavaProbe", "send a 315 " + n(o) + " " + map, "int a", "int a", "text a"});
        return got.size() == 4 && got[1] == "a int 1" ? got[3] : std::string();
    };
    const std::string leftSymbols = symbolsOf(left), rightSymbols = symbolsOf(right);
    EXPECT_NE(std::string::npos, leftSymbols.find("|java-left-icon|")) << leftSymbols;
    EXPECT_NE(std::string::npos, rightSymbols.find("|java-right-icon|")) << rightSymbols;
    const long leftSymbol = atol(leftSymbols.c_str() + std::strlen("a text "));
    const long rightSymbol = atol(rightSymbols.c_str() + std::strlen("a text "));
    ASSERT_GT(leftSymbol, 0);
    ASSERT_GT(rightSymbol, 0);
    EXPECT_NE(leftSymbol, rightSymbol) << "two records make two symbols";

    out = probe({
        "connect a JavaProbe",
        "call a 43 " + n(link) + " " + n(symbol) + " " + n(leftSymbol) + " Connection:Generic|java-link-43| 1 1 0 " +
            map,
        "call a 44 " + n(leftSymbol) + " " + n(rightSymbol) + " Connection:Generic|java-link-44| 1 1 0 " + map + "|" +
            n(selection) + "|3|0|java-named-link",
        // Without its flags 43 passes 99 for them, which the map refuses as
        // flags (145); 0 would have been taken.
        "call a 43 " + n(link) + " " + n(symbol) + " " + n(rightSymbol) + " Connection:Generic|java-99| 1 1 " + map,
        "call a 1",
    });
    ASSERT_EQ(5u, out.size()) << serverLog();
    EXPECT_EQ("a int 0", out[3]);
    EXPECT_EQ("a int 145", out[4]);
    const long conn43 = atol(out[1].c_str() + std::strlen("a int "));
    const long conn44 = atol(out[2].c_str() + std::strlen("a int "));
    EXPECT_GT(conn43, 0) << out[1] << serverLog();
    EXPECT_GT(conn44, 0) << out[2] << serverLog();
    // Request 44 named its object: the map made it under that name.
    const QZwObjectId named = QZwDbSelectionNameToObjectId("java-named-link");
    EXPECT_NE(0u, named);
    out = probe({"connect a JavaProbe", "send a 310 " + n(conn43) + " " + map, "int a", "text a",
                 "send a 310 " + n(conn44) + " " + map, "int a", "text a"});
    ASSERT_EQ(5u, out.size());
    EXPECT_NE(std::string::npos, out[2].find("|java-link-43|")) << out[2];
    EXPECT_NE(std::string::npos, out[4].find("|java-link-44|")) << out[4];
    EXPECT_EQ(0u, out[4].find("a text " + n(conn44) + "|" + n(root_) + "|" + n(long(named)) + "|")) << out[4];
    qzgui::screenshotDisplay(xvfb_.display(),
                             qzgui::artifactDir() + "/" + qzgui::currentTestFileName() + "-symbols.png");
}

TEST_F(JavaClients, FieldListsEnumerationsStatusListsAndActions) {
    // Forty fields of 30-character names: the list of every field comes in
    // chunks; the name fields alone fit in one.
    std::vector<std::string> made;
    for (int i = 0; i < 40; ++i) {
        std::string name = "jqzwChunkedFieldNumber" + n(100 + i);
        name.resize(30, 'x');
        ASSERT_NE(0u, QZwDbCreateField(name.c_str(), qzwIntField, 0)) << QZwErrorMsg(QZwError());
        made.push_back(name);
    }
    auto namesOf = [](unsigned flags) {
        QZwFieldList* l = QZwDbListFields(flags);
        std::string names;
        for (int i = 0; l && i < l->count; ++i) names += (i ? "," : "") + std::string(l->field_list[i].field_name);
        const int count = l ? l->count : 0;
        QZwDbFreeFieldList(l);
        return std::make_pair(count, names);
    };
    const QZwFieldId colour = QZwDbCreateField("jqzwColour", qzwEnumField, 0);
    const QZwFieldId doomed = QZwDbCreateField("jqzwDoomed", qzwStringField, 0);
    ASSERT_TRUE(colour && doomed);
    const auto all = namesOf(0), nameFields = namesOf(QZW_NAME_FIELD);
    qztest::writeFile("/usr/QZ/registration/C/JavaActions.reg",
                      "Application \"JavaActions\"\n{\n    Version \"1.0\";\n    Command -Shared \"/bin/true\";\n"
                      "    Action \"Ping\"\n    {\n        CallbackArgs \"-x\";\n    }\n}\n");
    ASSERT_TRUE(startServer());
    const std::string map = mapText();
    ASSERT_FALSE(map.empty()) << serverLog();

    std::vector<std::string> out = probe({
        "connect a JavaProbe",
        "fieldlist a 0",
        // One chunk and nothing else: the next reply is request 1's.
        "fieldlist a " + n(QZW_NAME_FIELD), "call a 1",
        "send a 2025 " + n(colour), "int a", "text a",
        "call a 2215 " + n(colour) + " 3|red|green|blue",
        "send a 2045 " + n(colour), "int a", "text a",
        "call a 2050 " + n(colour) + " green",
        "send a 2055 " + n(colour) + " 2", "int a", "text a",
        // A status list of no entries calls nothing.
        "call a 495 0| " + map,
        "call a 615 JavaActions|Ping|0|0|`" + map,
        "call a 615 JavaActions|NoSuchAction|0|0|`" + map,
        "call a 615 NoSuchApp|Ping|0|0|`" + map,
        "call a 2205 1 0 jqzwMadeByJava",
        "call a 2210 " + n(doomed),
    });
    const std::vector<std::string> want = {
        "a admission 0",
        "a fieldlist " + n(all.first) + " in ",   // checked below
        "a fields " + all.second,
        "a fieldlist " + n(nameFields.first) + " in 1 chunks",
        "a fields " + nameFields.second,
        "a int 0",
        "a int 1", "a text " + n(colour) + "|jqzwColour|4|0",
        "a int 0",
        "a int 1", "a text 3|red|green|blue|",
        "a int 1",
        "a int 1", "a text blue",
        "a int 0",
        "a int 1", "a int 0", "a int 0",
        "",                                       // the new field's id (below)
        "a int 0",
    };
    ASSERT_EQ(want.size(), out.size()) << serverLog();
    for (size_t i = 0; i < want.size(); ++i) {
        if (i == 1) {
            EXPECT_EQ(0u, out[i].find(want[i])) << out[i];
            EXPECT_EQ(std::string::npos, out[i].find(" in 1 chunks")) << "forty long names need several chunks";
        } else if (!want[i].empty()) {
            EXPECT_EQ(want[i], out[i]) << "line " << i;
        }
    }
    for (const std::string& name : made) EXPECT_NE(std::string::npos, out[2].find(name));
    const QZwFieldId created = QZwDbFieldNameToFieldId("jqzwMadeByJava");
    EXPECT_NE(0u, created);
    EXPECT_EQ("a int " + n(long(created)), out[18]);
    EXPECT_EQ(0u, QZwDbFieldNameToFieldId("jqzwDoomed")) << "2210 deleted the field";
}

TEST_F(JavaClients, EventsGoToTheirSubscribersAlone) {
    ASSERT_TRUE(startOnTheMap());
    const std::string& map = map_;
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
        "call c " + icon71(obj, "ev-icon"),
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

// Flags of kinds 0 to 40 with exactly these kinds at 1.
std::string flagsOf(std::initializer_list<int> kinds) {
    std::string flags;
    for (int k = 0; k <= 40; ++k) flags += std::find(kinds.begin(), kinds.end(), k) != kinds.end() ? "1 " : "0 ";
    return flags;
}

// Statuses set one by one and by lists, the object's information and the
// objects of the map, an empty selection, highlights, the application's
// name, an alert and an action, as a Java client sees them.
TEST_F(JavaClients, StatusSelectionHighlightAndActionRequests) {
    qztest::writeFile("/usr/QZ/registration/C/JavaActions.reg",
                      "Application \"JavaActions\"\n{\n    Version \"1.0\";\n    Command -Shared \"/bin/true\";\n"
                      "    Action \"Ping\"\n    {\n        CallbackArgs \"-x\";\n    }\n}\n");
    ASSERT_TRUE(startOnTheMap());
    const std::string& map = map_;
    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("status-node");
    ASSERT_NE(0u, obj);
    const std::string o = n(obj);
    std::vector<std::string> out = probe({"connect a JavaProbe", "call a " + icon71(obj, "status")});
    ASSERT_EQ(2u, out.size());
    const std::string sym = out[1].substr(std::strlen("a int "));
    ASSERT_NE("0", sym) << serverLog();

    out = probe({
        "connect a JavaProbe",
        "call a 494 " + o + " 4 " + map,
        "send a 290 " + o + " " + map, "int a", "text a",
        "call a 495 1|" + o + "|3|0 " + map,
        "send a 290 " + o + " " + map, "int a", "text a",
        "call a 5500 " + sym + " 2 " + map,
        "call a 500 1|0|4|" + sym + " " + map,
        "send a 325 " + map + "|0", "int a", "int a", "text a",
        "send a 300 null " + map, "int a", "int a",
        "call a 5320 " + o + " 1 " + map,
        "call a 320 1 1|" + o + "`" + map,
        "send a 180", "int a", "text a",
        "call a 15 0 a Java client's alert", "call a 1",
        "call a 620 JavaActions|Ping|0|0|`" + map, "call a 1",
    });
    const std::vector<std::string> want = {
        "a admission 0",
        "a int 0",
        "a int 1", "a text " + o + "|",     // prefix; the status below
        "a int 0",
        "a int 1", "a text " + o + "|",
        // The icon takes its status from its object: the symbol's own
        // status is refused, answered as minus the error.
        "a int -149",
        "a int -149",
        "a int 1", "", "",                  // the map's objects (below)
        "a int 1", "a int 0",               // nothing selected
        "a int 0",
        "a int 0",
        "a int 1", "a text JQZwServer",
        "", "",                             // 15 and its error (below)
        "", "",                             // 620 and its error (below)
    };
    ASSERT_EQ(want.size(), out.size()) << serverLog();
    for (size_t i = 0; i < want.size(); ++i)
        if (!want[i].empty()) {
            EXPECT_EQ(0u, out[i].find(want[i])) << "line " << i << ": " << out[i];
        }
    // 15 answers its call's result, an error left for request 1 when it
    // fails; 620 its result, or minus the error that request 1 then gives.
    const long alerted = atol(out[18].c_str() + std::strlen("a int "));
    EXPECT_TRUE(alerted == 0 ? out[19] == "a int 0" : alerted == -1 && out[19] != "a int 0")
        << out[18] << ", then " << out[19];
    const long done = atol(out[20].c_str() + std::strlen("a int "));
    const long error = atol(out[21].c_str() + std::strlen("a int "));
    EXPECT_TRUE(done == 0 ? error == 0 : done == -error) << out[20] << ", then " << out[21];
    // object_id|child_submap|num_symbols|object_status|...
    auto statusOf = [](const std::string& line) {
        std::vector<std::string> f;
        std::stringstream ss(line.substr(std::strlen("a text ")));
        for (std::string x; std::getline(ss, x, '|');) f.push_back(x);
        return f.size() > 3 ? f[3] : std::string();
    };
    EXPECT_EQ("4", statusOf(out[3])) << out[3];
    EXPECT_EQ("3", statusOf(out[6])) << out[6];
    EXPECT_GE(atoi(out[10].c_str() + std::strlen("a int ")), 1);
    EXPECT_NE(std::string::npos, out[11].find("|" + o + "|")) << out[11];
}

// The developer's guide's example, as a developer builds it from the
// installed station alone: compiled against the installed client jar, its
// registration put where the guide says, run against the station's server.
TEST_F(JavaClients, TheGuidesExampleBuildsFromTheInstalledFilesAndListsTheMap) {
    const qztest::RunResult install = qztest::runProgram(
        {QZ_CMAKE, "--install", QZ_BUILD_DIR, "--prefix", "/usr/QZ", "--component", "java"}, "", {}, 120000);
    ASSERT_EQ(0, install.exitCode()) << install.out << install.err;
    const std::string jar = "/usr/QZ/lib/java/jqzw_client.jar", examples = "/usr/QZ/examples/java";
    ASSERT_EQ(0, access(jar.c_str(), R_OK)) << install.out;
    mkdir("/tmp/example", 0755);
    const qztest::RunResult built =
        qztest::runProgram({JQZW_JAVAC, "-d", "/tmp/example", "-cp", jar, examples + "/MapSymbols.java"}, "",
                           {"HOME=/tmp"}, 120000);
    ASSERT_EQ(0, built.exitCode()) << built.out << built.err;
    const std::string registration = qztest::readFile(examples + "/MapSymbols.reg");
    ASSERT_NE(std::string::npos, registration.find("Application \"MapSymbols\"")) << registration;
    qztest::writeFile("/usr/QZ/registration/C/MapSymbols.reg", registration, 0644);

    ASSERT_TRUE(startOnTheMap());
    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("example-node");
    ASSERT_NE(0u, obj);
    std::vector<std::string> made = probe({"connect a JavaProbe", "call a " + icon71(obj, "example-icon")});
    ASSERT_EQ(2u, made.size());
    ASSERT_NE("a int 0", made[1]) << serverLog();

    const qztest::RunResult run = qztest::runProgram(
        {JQZW_JAVA, "-cp", jar + ":/tmp/example", "MapSymbols", "127.0.0.1", std::to_string(port_)}, "",
        {"HOME=/tmp"}, 120000);
    EXPECT_EQ(0, run.exitCode()) << run.out << run.err << serverLog();
    const std::vector<std::string> lines = mapapp::linesOf(run.out);
    ASSERT_FALSE(lines.empty()) << run.err;
    EXPECT_EQ("map default", lines[0]);
    EXPECT_NE(lines.end(), std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                  return l.rfind("symbol example-icon type=Computer:Workstation status=", 0) == 0;
              })) << run.out;
}

// A symbol that is its own status source: the status it shows, which its
// object's statuses do not tell, is the last field of its text, read back
// by request 310 and in the symbol-status event (kind 25) that its change
// sends the subscriber.
TEST_F(JavaClients, ASymbolsOwnStatusReachesTheClient) {
    ASSERT_TRUE(startOnTheMap());
    const std::string& map = map_;
    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("own-status-node");
    ASSERT_NE(0u, obj);
    // Request 71 with status 1 from the symbol itself (source 3).
    std::string own = icon71(obj, "own-status");
    own.replace(own.find(" 1 1 0 Computer"), 7, " 1 3 0 ");
    std::vector<std::string> made = probe({"connect a JavaProbe", "call a " + own});
    ASSERT_EQ(2u, made.size());
    const std::string sym = made[1].substr(std::strlen("a int "));
    ASSERT_NE("0", sym) << serverLog();

    const std::string out = "/tmp/own-status-probe.out";
    const pid_t jvm = probeInBackground(
        {"connect a JavaProbe", "subscribe a " + flagsOf({25}), "accept a 30000", "call a 1", "until a 25, 90000"},
        out);
    ASSERT_GT(jvm, 0);
    ASSERT_TRUE(saidEventually(out, "a int 0")) << qztest::readFile(out);
    ASSERT_TRUE(qztest::eventually([&] { return serverLog().find("is given its events") != std::string::npos; }, 60000))
        << serverLog();
    // Critical (4), set by a second client: the map tells every application
    // that asked for the kind.
    EXPECT_EQ((std::vector<std::string>{"b admission 0", "b int 0"}),
              probe({"connect b JavaProbe", "call b 5500 " + sym + " 4 " + map}))
        << serverLog();
    EXPECT_TRUE(saidEventually(out, "a line 25,25,")) << qztest::readFile(out);
    EXPECT_TRUE(WIFEXITED(qztest::waitExit(jvm, 60000)));
    std::string line;
    for (const std::string& l : mapapp::linesOf(qztest::readFile(out)))
        if (l.rfind("a line 25,", 0) == 0) line = l;
    EXPECT_NE(std::string::npos, line.find("|own-status|3|")) << line;
    EXPECT_EQ("|4|", line.substr(line.size() - 3)) << "the list's one symbol ends with its status: " << line;

    std::vector<std::string> back = probe({"connect b JavaProbe", "send b 310 " + sym + " " + map, "int b", "text b"});
    ASSERT_EQ(3u, back.size());
    EXPECT_EQ("b int 1", back[1]);
    EXPECT_EQ("|4", back[2].substr(back[2].size() - 2)) << back[2];
}

// What the operator does on the map reaches the clients subscribed to its
// kinds: a selection (kind 2) both subscribers of kind 2 and not a third,
// an unmanaged object's status and the deletion of its symbol.
TEST_F(JavaClients, TheOperatorsSelectionStatusAndDeletionReachTheirSubscribers) {
    ASSERT_TRUE(startOnTheMap());
    const std::string& map = map_;
    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("picked-node");
    ASSERT_NE(0u, obj);
    std::vector<std::string> made = probe({"connect a JavaProbe", "call a " + icon71(obj, "picked")});
    ASSERT_EQ(2u, made.size());
    ASSERT_NE("a int 0", made[1]) << serverLog();

    const std::string out = "/tmp/operator-probe.out";
    const pid_t jvm = probeInBackground(
        {"connect a JavaProbe", "connect b JavaProbe", "connect c JavaProbe",
         "subscribe a " + flagsOf({2, 14, 15, 21, 22, 25, 26, 27}), "accept a 30000",
         "subscribe b " + flagsOf({2}), "accept b 30000",
         "subscribe c " + flagsOf({17}), "accept c 30000",
         "call c 1",
         "until a 2, 90000", "until b 2, 90000",
         "until a 22, 90000",
         "until a 14, 90000",
         "line c 2000"},
        out);
    ASSERT_GT(jvm, 0);
    ASSERT_TRUE(saidEventually(out, "c int 0")) << qztest::readFile(out);

    OperatorInput hands(xvfb_.display());
    ASSERT_TRUE(hands.ok());
    hands.ignoreShell("COPYRIGHT INFORMATION");
    FoundWidget drawing;
    ASSERT_TRUE(hands.submapDrawing("Root", &drawing));
    std::vector<Point> icons;
    ASSERT_TRUE(qztest::eventually([&] { return (icons = hands.patches(drawing.widget, "SkyBlue", 300)).size() == 1; },
                                   30000))
        << icons.size() << " icons";
    auto select = [&] {
        hands.pastDoubleClick();
        hands.click(icons[0]);
        return qztest::eventually([&] { return shownSelected(hands, drawing.widget, icons[0]); }, 30000);
    };
    ASSERT_TRUE(select()) << "the click did not select the symbol";
    EXPECT_TRUE(saidEventually(out, "b line 2,2," + map)) << qztest::readFile(out);
    ASSERT_TRUE(hands.chooseMenu("Root", {menuEntryName("Objects"), menuItemName("Unmanage")}));
    EXPECT_TRUE(saidEventually(out, "a line 22,22," + map + ",1|" + n(obj) + "|")) << qztest::readFile(out);
    ASSERT_TRUE(select());
    ASSERT_TRUE(hands.chooseMenu("Root", {menuEntryName("Edit"), menuItemName("Delete")}));
    ASSERT_TRUE(hands.answerOkWhenShown("WARNING"));
    EXPECT_TRUE(saidEventually(out, "a line 14,14," + map + ",1|")) << qztest::readFile(out);
    EXPECT_TRUE(WIFEXITED(qztest::waitExit(jvm, 60000)));

    const std::vector<std::string> lines = mapapp::linesOf(qztest::readFile(out));
    auto said = [&](const std::string& prefix) {
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) return l;
        return std::string();
    };
    EXPECT_EQ("2,2," + map, said("a line 2,").substr(std::strlen("a line "))) << "the selection: the map alone";
    EXPECT_EQ(said("a line 2,").substr(2), said("b line 2,").substr(2)) << "both subscribers get the same line";
    EXPECT_NE(std::string::npos, said("a line 14,").find("|picked|")) << said("a line 14,");
    EXPECT_EQ("c no line", lines.back()) << "a client not subscribed to the kinds got one";
    if (HasFailure()) std::fprintf(stderr, "--- probe\n%s", qztest::readFile(out).c_str());
}

TEST_F(JavaClients, ABackConnectionThatCannotBeMadeStallsNobody) {
    ASSERT_TRUE(startServer());
    std::string flags;
    for (int k = 0; k <= 40; ++k) flags += (k == 2 ? "1 " : "0 ");
    // Port 1 of the client's address: nothing listens there. The client
    // stays connected (waiting for a close that does not come) while the
    // server tries.
    qztest::writeFile("/tmp/back-steps.txt", "connect a JavaProbe\nconnect b JavaProbe\nsend a 4242 1 " + flags +
                                                 "\nsecret a\ncall b 1\ncall a 1\nclosed a 120000\n");
    const std::string out = "/tmp/back-probe.out";
    const pid_t jvm = qztest::startProgram({"/bin/sh", "-c",
                                            std::string("exec ") + JQZW_JAVA + " -cp " + JQZW_CLASSPATH +
                                                " JQZwProbe " + n(port_) + " /tmp/back-steps.txt > " + out});
    ASSERT_GT(jvm, 0);
    // Both are served while the tries go on.
    EXPECT_TRUE(qztest::eventually(
        [&] {
            return qztest::readFile(out) == "a admission 0\nb admission 0\na secret 32 digits\nb int 0\na int 0\n";
        },
        60000))
        << qztest::readFile(out);
    // The tries end, bounded, and the client is left unsubscribed.
    EXPECT_TRUE(qztest::eventually([&] { return serverLog().find("after 5 tries") != std::string::npos; }, 60000))
        << serverLog();
    EXPECT_NE(std::string::npos, serverLog().find("it stays unsubscribed"));
    qztest::stopProgram(jvm);
}

// How the server that the map program started ended: waited for here when
// it came to this process (a subreaper) after the map program, else as the
// map program's trace tells (it names a status other than 0 and a signal).
// -1 while it runs or when neither tells.
int endOf(pid_t server, int timeoutMs) {
    int status = 0;
    pid_t got = 0;
    const bool waited = qztest::eventually(
        [&] {
            got = waitpid(server, &status, WNOHANG);
            return got == server || (got < 0 && errno == ECHILD && !qztest::processAlive(server));
        },
        timeoutMs);
    if (!waited) return -1;
    if (got == server) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const std::string trace = qztest::readFile(kLogFile);
    const std::string mark = "(JQZwServer) (pid " + std::to_string(server) + "): ";
    const size_t at = trace.find(mark);
    if (at == std::string::npos) return 0;
    const std::string said = trace.substr(at + mark.size());
    if (said.rfind("Exit status ", 0) == 0) return atoi(said.c_str() + std::strlen("Exit status "));
    return -1;
}

pid_t theServer() {
    std::vector<pid_t> all =
        qztest::processesRunning([](const std::string& p) { return p == "/usr/QZ/bin/JQZwServer"; });
    return all.size() == 1 ? all[0] : 0;
}

TEST_F(JavaClients, TheEndOfTheSessionIsToldThenTheServerEnds) {
    ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)) << std::strerror(errno);
    ASSERT_TRUE(startServer());
    const pid_t server = theServer();
    ASSERT_GT(server, 0);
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
    // The subscription is in effect before the session ends (the back
    // connection is made apart from the admission).
    ASSERT_TRUE(qztest::eventually(
        [&] { return serverLog().find("is given its events") != std::string::npos; }, 60000))
        << serverLog();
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
    EXPECT_EQ(0, endOf(server, 60000)) << "a normal end ends the server with 0";
}


// A flag list of forty numbers ends at kind 39: the operator switching the
// submap's layout (kind 40) reaches the client that listed kind 40 and not
// the one whose list stopped short of it, whatever else it asked for.
TEST_F(JavaClients, AFlagListOfFortyLeavesKind40Off) {
    ASSERT_TRUE(startServer());
    std::string forty;
    for (int k = 0; k < 40; ++k) forty += "1 ";
    const std::string out = "/tmp/layout-probe.out";
    const pid_t jvm = probeInBackground({"connect e JavaProbe", "connect f JavaProbe", "subscribe e " + forty,
                                         "accept e 30000", "subscribe f " + flagsOf({40}), "accept f 30000",
                                         "call f 1", "until f 40, 90000", "until e 40, 3000"},
                                        out);
    ASSERT_GT(jvm, 0);
    ASSERT_TRUE(saidEventually(out, "f int 0")) << qztest::readFile(out);
    OperatorInput hands(xvfb_.display());
    ASSERT_TRUE(hands.ok());
    hands.ignoreShell("COPYRIGHT INFORMATION");
    // Whichever way the layout stands, one of the two switches changes it.
    for (const char* toggle : {"layoutOff", "layoutOn"}) {
        if (qztest::readFile(out).find("f line 40,40,") != std::string::npos) break;
        ASSERT_TRUE(hands.chooseMenu("Root", {menuEntryName("View"), "submapLayout_b", toggle}));
        saidEventually(out, "f line 40,40,", 10000);
    }
    EXPECT_TRUE(saidEventually(out, "f line 40,40,")) << qztest::readFile(out);
    EXPECT_TRUE(WIFEXITED(qztest::waitExit(jvm, 60000)));
    const std::string said = qztest::readFile(out);
    EXPECT_EQ(std::string::npos, said.find("e line 40,")) << said;
    EXPECT_NE(std::string::npos, said.find("\ne no line\n")) << said;
}

// Once a client has asked for map closes, the server acknowledges every
// close itself, also after that client has gone; a normal end without a
// subscriber to the end of the session ends the server with status 0.
TEST_F(JavaClients, AMapCloseIsAcknowledgedAfterItsSubscriberLeft) {
    ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)) << std::strerror(errno);
    ASSERT_TRUE(startServer());
    const pid_t server = theServer();
    ASSERT_GT(server, 0);
    EXPECT_EQ((std::vector<std::string>{"a admission 0", "a accepted"}),
              probe({"connect a JavaProbe", "subscribe a " + flagsOf({4}), "accept a 30000"}));
    // The subscription is in effect before the session ends (the back
    // connection is made apart from the admission).
    ASSERT_TRUE(qztest::eventually(
        [&] { return serverLog().find("is given its events") != std::string::npos; }, 60000))
        << serverLog();
    kill(program_->pid(), SIGUSR1);
    EXPECT_EQ(0, program_->wait(90000) >> 8 & 0xff);
    EXPECT_TRUE(qztest::eventually(
        [&] { return serverLog().find("acknowledged the close of map 'default': 0") != std::string::npos; }, 60000))
        << serverLog();
    EXPECT_EQ(0, endOf(server, 60000)) << qztest::readFile(kLogFile);
}

// The map program ended by a signal tells its applications an abnormal end:
// the subscriber gets the line with the flag 0, and the server ends with
// status 1 after its three seconds.
TEST_F(JavaClients, AnAbnormalEndOfTheSessionEndsTheServerWithStatus1) {
    ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)) << std::strerror(errno);
    ASSERT_TRUE(startServer());
    const pid_t server = theServer();
    ASSERT_GT(server, 0);
    const std::string out = "/tmp/abnormal-probe.out";
    const pid_t jvm = probeInBackground({"connect a JavaProbe", "subscribe a " + flagsOf({1}), "accept a 30000",
                                         "until a 1, 90000"},
                                        out);
    ASSERT_GT(jvm, 0);
    ASSERT_TRUE(saidEventually(out, "a accepted")) << qztest::readFile(out);
    // The subscription is in effect before the session ends (the back
    // connection is made apart from the admission).
    ASSERT_TRUE(qztest::eventually(
        [&] { return serverLog().find("is given its events") != std::string::npos; }, 60000))
        << serverLog();
    kill(program_->pid(), SIGTERM);
    EXPECT_TRUE(saidEventually(out, "a line 1,0\n", 90000)) << qztest::readFile(out);
    EXPECT_EQ(1, endOf(server, 60000)) << serverLog() << qztest::readFile(kLogFile);
    EXPECT_TRUE(WIFEXITED(qztest::waitExit(jvm, 60000)));
}

// A socket of this process listening on loopback at the port, or -1.
int holdPort(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 1) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// A child of this process run as nobody that does its part (true when it
// did), says so, and keeps what it holds (its sockets) until it is let go;
// meanwhile, if given, runs until the test's word to end can be read on the
// descriptor it is given.
class AsNobody {
public:
    explicit AsNobody(const std::function<bool()>& part, const std::function<void(int)>& meanwhile = nullptr) {
        // Not inherited by the programs started meanwhile, so the end of
        // done is this process's alone.
        if (pipe2(ready_, O_CLOEXEC) != 0 || pipe2(done_, O_CLOEXEC) != 0) return;
        fflush(stdout);
        fflush(stderr);
        pid_ = fork();
        if (pid_ != 0) return;
        close(ready_[0]);
        close(done_[1]);
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(90);
        if (!part() || write(ready_[1], "r", 1) != 1) _exit(91);
        if (meanwhile) {
            meanwhile(done_[0]);
            _exit(0);
        }
        char b;
        _exit(read(done_[0], &b, 1) >= 0 ? 0 : 92);
    }
    ~AsNobody() { letGo(); }
    // Whether its part is done (false: it failed).
    bool done() {
        if (pid_ <= 0) return false;
        close(ready_[1]);
        close(done_[0]);
        char r = 0;
        const bool said = read(ready_[0], &r, 1) == 1;
        close(ready_[0]);
        return said;
    }
    // Ends it; whether it ended well.
    bool letGo() {
        if (pid_ <= 0) return false;
        close(done_[1]);
        int status = 0;
        const bool ok = waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
        return ok;
    }

private:
    int ready_[2] = {-1, -1}, done_[2] = {-1, -1};
    pid_t pid_ = -1;
};

bool nobodyCanListen(uint16_t port);

// Another local user holds the service's port as the server starts: the
// map cannot hold it for the server, which binds a port itself; finding the
// service's port in use it says so, tries the next port up, says the port
// it got and serves a client there. The map says in its output, as a note,
// that another program has the port.
TEST_F(JavaClients, TheServicesPortHeldByAnotherUserMovesTheServerToTheNextPort) {
    AsNobody holder([] { return holdPort(7000) >= 0; });
    ASSERT_TRUE(holder.done()) << "nobody could not listen on port 7000";
    ASSERT_TRUE(startServer());
    EXPECT_EQ(7001, port_) << serverLog();
    EXPECT_NE(std::string::npos,
              serverLog().find("Error binding to port 7000 (port already in use), trying port 7001\n"))
        << serverLog();
    EXPECT_EQ(std::string::npos, serverLog().find("which the map program holds")) << serverLog();
    EXPECT_EQ((std::vector<std::string>{"a admission 0", "a int 0"}), probe({"connect a JavaProbe", "call a 1"}))
        << serverLog();
    EXPECT_NE(std::string::npos, err().find("qzw: note: another program has the Java clients' port 7000 on 127.0.0.1 "
                                            "(Address already in use)"))
        << err();
    EXPECT_TRUE(holder.letGo());
}

// A port asked for with -port that another program has moves the server up
// as well, past every port in use, though the map holds the service's port
// for it.
TEST_F(JavaClients, APortAskedForThatIsInUseMovesTheServerUpToAFreeOne) {
    AsNobody holder([] { return holdPort(7100) >= 0 && holdPort(7101) >= 0; });
    ASSERT_TRUE(holder.done()) << "nobody could not listen on ports 7100 and 7101";
    qztest::writeFile("/usr/QZ/registration/C/JQZwServer",
                      "Application \"JQZwServer\"\n{\n    Version \"1.0\";\n"
                      "    Command -Initial -Restart \"/usr/QZ/bin/JQZwServer -port 7100\";\n}\n");
    ASSERT_TRUE(startServer());
    EXPECT_EQ(7102, port_) << serverLog();
    const std::string log = serverLog();
    const size_t first = log.find("Error binding to port 7100 (port already in use), trying port 7101\n");
    EXPECT_NE(std::string::npos, first) << log;
    EXPECT_NE(std::string::npos, log.find("Error binding to port 7101 (port already in use), trying port 7102\n", first))
        << log;
    EXPECT_EQ((std::vector<std::string>{"a admission 0", "a int 0"}), probe({"connect a JavaProbe", "call a 1"}))
        << serverLog();
    EXPECT_TRUE(holder.letGo());
}

// Nobody's listener on loopback at the port, posing as the server: it takes
// every connection, records what its first read brought (nothing when the
// client closed first), admits whatever name came and keeps the connection
// until the client ends it.
class Squatter {
public:
    // On IPv4 loopback, or on every address of both families, where a
    // client's IPv4 connection is a mapped one in the IPv6 table.
    Squatter(uint16_t port, int family) {
        if (pipe2(got_, O_CLOEXEC) != 0) return;
        nobody_ = std::make_unique<AsNobody>(
            [this, port, family] {
                listener_ = family == AF_INET ? holdPort(port) : holdDualStackPort(port);
                return listener_ >= 0;
            },
            [this](int done) { serve(done); });
        close(got_[1]);
    }
    // Whether it listens (false: it could not).
    bool listening() { return nobody_ && nobody_->done(); }
    // Ends it: a line for each connection it took, "N bytes [what came]".
    std::string received() {
        if (!nobody_) return "";
        nobody_->letGo();
        nobody_.reset();
        std::string got;
        char b[4096];
        for (ssize_t n; (n = read(got_[0], b, sizeof b)) > 0;) got.append(b, size_t(n));
        close(got_[0]);
        return got;
    }
    ~Squatter() { received(); }

    // Listening on every address of both families, or -1.
    static int holdDualStackPort(uint16_t port) {
        const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int no = 0;
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        sa.sin6_addr = in6addr_any;
        sa.sin6_port = htons(port);
        if (fd < 0 || setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no) != 0 ||
            bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 1) != 0) {
            if (fd >= 0) close(fd);
            return -1;
        }
        return fd;
    }

private:
    // Each connection is done before the next look at the test's word to
    // end, so what came on every one the test's clients made is recorded.
    // The client closes first: the port is left with no socket in TIME-WAIT
    // that would keep the server from binding it.
    void serve(int done) {
        close(got_[0]);
        for (;;) {
            pollfd p[2] = {{listener_, POLLIN, 0}, {done, POLLIN, 0}};
            if (poll(p, 2, -1) < 0 && errno != EINTR) _exit(92);
            if (p[0].revents & POLLIN) {
                const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) continue;
                char b[256];
                ssize_t n = readWithin(c, b, sizeof b);
                std::string line = std::to_string(n < 0 ? 0 : n) + " bytes [";
                for (ssize_t i = 0; i < n; ++i) line += b[i] ? std::string(1, b[i]) : std::string("\\0");
                line += n < 0 ? "no end]\n" : "]\n";
                if (write(got_[1], line.data(), line.size()) != ssize_t(line.size())) _exit(93);
                if (n > 0 && send(c, "         0", 10, MSG_NOSIGNAL) == 10)
                    while ((n = readWithin(c, b, sizeof b)) > 0) {
                    }
                close(c);
            } else if (p[1].revents) {
                return;
            }
        }
    }

    static ssize_t readWithin(int fd, char* b, size_t size) {
        pollfd in{fd, POLLIN, 0};
        return poll(&in, 1, 120000) == 1 ? read(fd, b, size) : -1;
    }

    int got_[2] = {-1, -1};
    int listener_ = -1;
    std::unique_ptr<AsNobody> nobody_;
};

// Nobody listens on the server's port before any server: root's real client
// finds that the other end of its connection is nobody's, refuses it and
// sends nothing there, where nobody's own client is served by its own
// user's listener; alike when that listener is on every address of both
// families, where the client's connection is in the IPv6 table.
// Once the map's server holds the port, root's client is served.
TEST_F(JavaClients, RootsClientSendsNothingToAnotherUsersListenerOnTheServersPort) {
    port_ = 7000;
    for (const int family : {AF_INET, AF_INET6}) {
        SCOPED_TRACE(family == AF_INET ? "on 127.0.0.1" : "on every address of both families");
        Squatter squatter(7000, family);
        ASSERT_TRUE(squatter.listening()) << "nobody could not listen on port 7000";
        EXPECT_EQ(std::vector<std::string>{"a failed the map API server's port 7000 is held by uid 65534, not the "
                                           "station's server"},
                  probe({"connect a JavaProbe"}));
        EXPECT_EQ(std::vector<std::string>{"b admission 0"},
                  probe({"connect b JavaProbe"}, 120000,
                        {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}));
        EXPECT_EQ("0 bytes []\n10 bytes [JavaProbe\\0]\n", squatter.received());
    }

    ASSERT_TRUE(startServer());
    EXPECT_EQ(7000, port_);
    EXPECT_EQ((std::vector<std::string>{"a admission 0", "a int 0"}), probe({"connect a JavaProbe", "call a 1"}))
        << serverLog();
}

// Nobody listens on the server's port and never accepts: a connection to
// it waits in nobody's queue, where it is nobody's. Root's client decides
// at once from whose socket listens there (old: three minutes of waiting
// for an accept that never comes), on loopback and on every address of
// both families.
TEST_F(JavaClients, RootsClientFacingASquatterThatNeverAcceptsDecidesAtOnce) {
    port_ = 7000;
    for (const int family : {AF_INET, AF_INET6}) {
        SCOPED_TRACE(family == AF_INET ? "on 127.0.0.1" : "on every address of both families");
        AsNobody squatter([family] { return (family == AF_INET ? holdPort(7000) : Squatter::holdDualStackPort(7000)) >= 0; });
        ASSERT_TRUE(squatter.done()) << "nobody could not listen on port 7000";
        EXPECT_EQ(std::vector<std::string>{"a failed the map API server's port 7000 is held by uid 65534, not the "
                                           "station's server"},
                  probe({"connect a JavaProbe"}, 60000));
        EXPECT_TRUE(squatter.letGo());
    }
}

// Whether a process of nobody's could listen on 127.0.0.1 at the port now.
bool nobodyCanListen(uint16_t port) {
    AsNobody nobody([port] { return holdPort(port) >= 0; });
    const bool could = nobody.done();
    nobody.letGo();
    return could;
}

// The map an operator starts by hand holds the Java clients' port from its
// start: nobody cannot take it while the server runs nor after the server
// was killed (as in a crash), before the map starts the next; the next
// server takes the held port and serves root's client. Killed again within
// a minute, the server comes back after the longer back-off (twice the
// restart interval and 3 s): a client that connects meanwhile waits in the
// held port's queue, says once that it waits for the map's next server, and
// is served by it.
TEST_F(JavaClients, NobodyTakesTheHandStartedMapsPortAcrossTheServersCrash) {
    ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)) << std::strerror(errno);
    // The second back-off: 2 x 16 + 1 = 33 s, the waiting client's time.
    ASSERT_TRUE(startServer({"ZRRESTARTINTERVAL=15"}));
    EXPECT_EQ(7000, port_);
    EXPECT_FALSE(nobodyCanListen(7000)) << "while the server runs";
    const std::string held = "listening on 127.0.0.1 port 7000, which the map program holds for the server";
    EXPECT_NE(std::string::npos, serverLog().find(held)) << serverLog();
    pid_t server = theServer();
    ASSERT_GT(server, 0);
    for (int kill9 = 1; kill9 <= 2; ++kill9) {
        SCOPED_TRACE("kill " + n(kill9));
        const size_t logged = serverLog().size();
        ASSERT_EQ(0, kill(server, SIGKILL));
        ASSERT_TRUE(qztest::eventually([&] { return !qztest::processAlive(server); }, 30000));
        // The port is the map's between two servers: nobody's attempt,
        // made as soon as the server is gone, fails.
        EXPECT_FALSE(nobodyCanListen(7000)) << "between two servers";
        std::vector<std::string> said;
        if (kill9 == 2) {
            said = probe({"connect a JavaProbe", "call a 1"});
            const std::string waits = "waiting for the map program's next server on port 7000";
            const size_t first = lastErr_.find(waits);
            EXPECT_NE(std::string::npos, first) << lastErr_;
            EXPECT_EQ(std::string::npos, lastErr_.find(waits, first + 1)) << "said more than once\n" << lastErr_;
        }
        ASSERT_TRUE(qztest::eventually(
            [&] {
                const pid_t now = theServer();
                return now > 0 && now != server && serverLog().find(held, logged) != std::string::npos;
            },
            90000))
            << serverLog() << err();
        server = theServer();
        if (kill9 == 1) said = probe({"connect a JavaProbe", "call a 1"});
        EXPECT_EQ((std::vector<std::string>{"a admission 0", "a int 0"}), said) << serverLog();
    }
}

// The lines the operator asks for with a log level are written, every one,
// however many come in the log writer's interval.
TEST_F(JavaClients, TheLinesOfTheLogLevelAskedForAreAllWritten) {
    qztest::writeFile("/usr/QZ/registration/C/JQZwServer",
                      "Application \"JQZwServer\"\n{\n    Version \"1.0\";\n"
                      "    Command -Initial -Restart \"/usr/QZ/bin/JQZwServer -logLevel=4\";\n}\n");
    ASSERT_TRUE(startServer());
    std::vector<std::string> steps = {"connect a JavaProbe"};
    for (int i = 0; i < 60; ++i) steps.push_back("call a 1");
    const std::vector<std::string> said = probe(steps);
    ASSERT_EQ(61u, said.size()) << serverLog();
    size_t lines = 0;
    const std::string log = serverLog();
    for (size_t at = log.find("placeholderRequestCB read "); at != std::string::npos;
         at = log.find("placeholderRequestCB read ", at + 1))
        ++lines;
    EXPECT_GE(lines, 60u) << log;
    EXPECT_EQ(std::string::npos, log.find("more lines like \"placeholderRequestCB")) << log;
}

// A connection that never names its application is dropped at the
// skeleton's first-message deadline, and holds up nobody meanwhile.
TEST_F(JavaClients, ASilentConnectionIsDroppedAndHoldsUpNobody) {
    ASSERT_TRUE(startServer());
    EXPECT_EQ((std::vector<std::string>{"a admission 0", "a int 0", "s closed", "a int 0"}),
              probe({"silent s", "connect a JavaProbe", "call a 1", "silentclosed s 90000", "call a 1"}))
        << serverLog();
}

// A connection from this process to the server's port on loopback, or -1.
int connectToServer(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(uint16_t(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// Whether the peer closed fd (nothing more will come).
bool closedByPeer(int fd) {
    pollfd p{fd, POLLIN, 0};
    char b[64];
    while (poll(&p, 1, 0) == 1) {
        const ssize_t n = read(fd, b, sizeof b);
        if (n <= 0) return true;
    }
    return false;
}

// Ten bytes of an integer reply, or what came before the server closed.
std::string intReplyOn(int fd) {
    std::string got;
    while (got.size() < 10) {
        pollfd p{fd, POLLIN, 0};
        char b[10];
        if (poll(&p, 1, 60000) != 1) break;
        const ssize_t n = read(fd, b, 10 - got.size());
        if (n <= 0) break;
        got.append(b, size_t(n));
    }
    return got;
}

// A client that sends its application name in one send without a NUL is
// answered at once, as one that ends it with a NUL, and then served.
TEST_F(JavaClients, ANameSentWithoutItsNulIsAnsweredAndItsRequestsServed) {
    ASSERT_TRUE(startServer());
    const int fd = connectToServer(port_);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string name = "JavaProbe";
    ASSERT_EQ(ssize_t(name.size()), send(fd, name.data(), name.size(), MSG_NOSIGNAL));
    EXPECT_EQ("         0", intReplyOn(fd)) << serverLog();
    const std::string request = std::string("\0\0\0\x04", 4) + "0 1 ";
    ASSERT_EQ(ssize_t(request.size()), send(fd, request.data(), request.size(), MSG_NOSIGNAL));
    EXPECT_EQ("         0", intReplyOn(fd)) << serverLog();
    close(fd);
}

// One root program holds 300 idle connections, half of them admitted and
// half that never named themselves: root's next client is still admitted
// and served at once, and root holds no more than a local user's share.
TEST_F(JavaClients, OneRootProgramsIdleCrowdLeavesRootsNextClientServed) {
    // Strangers stay until they are made room for.
    ASSERT_TRUE(startServer({"QZD_STRANGER_DEADLINE_MS=600000"}));
    std::vector<int> crowd;
    const std::string name("JavaProbe", 10);
    for (int i = 0; i < 300; ++i) {
        const int fd = connectToServer(port_);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        crowd.push_back(fd);
        if (i >= 150) continue;
        ASSERT_EQ(ssize_t(name.size()), send(fd, name.data(), name.size(), MSG_NOSIGNAL));
        char answer[10];
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(1, poll(&p, 1, 30000)) << "connection " << i << "\n" << serverLog();
        ASSERT_EQ(10, read(fd, answer, sizeof answer)) << "connection " << i;
        EXPECT_EQ("         0", std::string(answer, 10));
    }
    EXPECT_EQ((std::vector<std::string>{"a admission 0", "a int 0"}), probe({"connect a JavaProbe", "call a 1"}));
    int open = 0;
    for (int fd : crowd) open += !closedByPeer(fd);
    EXPECT_LE(open, 32);
    EXPECT_NE(std::string::npos, serverLog().find("idle longest, for a further one of root's")) << serverLog();
    for (int fd : crowd) close(fd);
}

// nobody names its application over loopback TCP and closes before the
// server has accepted it: what the kernel keeps of its socket is told as
// root's, yet the connection is refused as one of neither the server's user
// nor root.
TEST_F(JavaClients, AnApplicationOfAPeerGoneBeforeItsAcceptIsRefused) {
    ASSERT_TRUE(startServer());
    const pid_t server = theServer();
    ASSERT_GT(server, 0);
    const std::string name("JavaProbe", 10);
    ASSERT_EQ(0, qztest::sendAndGoWhileHeld(server, uint16_t(port_), name, {}, "127.0.0.7"));
    // Root's connection comes after it: once root is admitted, the other has
    // been decided.
    const int fd = connectToServer(port_);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(ssize_t(name.size()), send(fd, name.data(), name.size(), MSG_NOSIGNAL));
    char answer[10] = {};
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(1, poll(&p, 1, 30000)) << serverLog();
    EXPECT_EQ(10, read(fd, answer, sizeof answer));
    close(fd);
    EXPECT_EQ("         0", std::string(answer, 10));
    const std::regex refused("refused 127\\.0\\.0\\.7 port [0-9]+: not this server's user nor root");
    EXPECT_TRUE(std::regex_search(serverLog(), refused)) << serverLog();
}

// Another local user connects to a client's event port before the server
// does, on one connection silent and on another with a forged event line:
// the client takes neither, but the server's connection, which shows the
// subscription's secret, and reads the true event there.
TEST_F(JavaClients, AnotherUsersConnectionsToTheEventPortAreNotTakenForTheServers) {
    ASSERT_TRUE(startOnTheMap());
    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("true-icon");
    ASSERT_NE(0u, obj);
    const std::string out = "/tmp/forged-probe.out", placed = "/tmp/forger-placed";
    unlink(placed.c_str());
    const pid_t jvm = probeInBackground({"connect a JavaProbe", "connect b JavaProbe", "listen a",
                                         "waitfor " + placed + " 60000", "subscribe a " + flagsOf({17}),
                                         "accept a 30000", "call b " + icon71(obj, "true-icon"), "line a 60000"},
                                        out);
    ASSERT_GT(jvm, 0);
    ASSERT_TRUE(saidEventually(out, "a port ")) << qztest::readFile(out);
    const std::string said = qztest::readFile(out);
    const int port = atoi(said.c_str() + said.find("a port ") + 7);
    ASSERT_GT(port, 0);
    AsNobody forger([port] {
        const int silent = connectToServer(port);
        const int forged = connectToServer(port);
        const std::string line = "17,17,forged\n";
        return silent >= 0 && forged >= 0 &&
               send(forged, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size());
    });
    ASSERT_TRUE(forger.done()) << "nobody could not connect to port " << port;
    qztest::writeFile(placed, "");
    EXPECT_TRUE(WIFEXITED(qztest::waitExit(jvm, 120000)));
    EXPECT_TRUE(forger.letGo());
    const std::vector<std::string> lines = mapapp::linesOf(qztest::readFile(out));
    ASSERT_EQ(7u, lines.size()) << qztest::readFile(out) << serverLog();
    EXPECT_EQ("a accepted", lines[4]);
    EXPECT_EQ(0u, lines[6].find("a line 17,17," + map_ + ",1|")) << lines[6];
    EXPECT_NE(std::string::npos, lines[6].find("|true-icon|")) << lines[6];
}

// A subscriber that never reads its back-connection is dropped alone once
// its queue passes the cap (made small for the test, as are the kernel's
// buffers of this namespace); the subscriber that reads keeps getting the
// lines, and the client that made the changes is served throughout.
TEST_F(JavaClients, ASubscriberThatNeverReadsIsDroppedAlone) {
    std::string why;
    QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
    for (const char* knob : {"/proc/sys/net/ipv4/tcp_wmem", "/proc/sys/net/ipv4/tcp_rmem"}) {
        qztest::writeFile(knob, "4096 16384 65536\n");
        ASSERT_EQ("4096\t16384\t65536\n", qztest::readFile(knob)) << knob;
    }
    ASSERT_TRUE(startOnTheMap({"QZD_OUTPUT_CAP=65536"}));
    const std::string& map = map_;
    // Creations of 200 icons, each told as one line of some 30 KB.
    std::vector<std::string> steps = {"connect a JavaProbe", "connect b JavaProbe", "connect c JavaProbe",
                                      "stall a " + flagsOf({17}), "accept a 30000",
                                      "subscribe b " + flagsOf({17}), "accept b 30000"};
    const int kRounds = 12, kIcons = 200;
    for (int round = 0; round < kRounds; ++round) {
        std::string body = n(kIcons) + "|";
        for (int i = 0; i < kIcons; ++i) {
            const QZwObjectId o = QZwDbCreateObjectBySelectionName(("flood-" + n(round) + "-" + n(i)).c_str());
            ASSERT_NE(0u, o);
            body += "1|" + n(root_) + "|" + n(root_) + "|1|" + n(o) + "|0|1|0|0|f|1|1|Computer:Workstation|1|0|0|0|0|0|0|"
                    "0|0|0|0|0||0|0|";
        }
        steps.push_back("call c 70 " + map + ":" + n(long(body.size())) + ":" + body);
        steps.push_back("line b 60000");
    }
    steps.push_back("backclosed a 60000");
    const std::vector<std::string> out = probe(steps, 600000);
    ASSERT_EQ(size_t(5 + 2 * kRounds + 1), out.size()) << serverLog();
    for (int round = 0; round < kRounds; ++round) {
        EXPECT_EQ("c int 0", out[size_t(5 + 2 * round)]) << "round " << round;
        EXPECT_EQ(0u, out[size_t(6 + 2 * round)].find("b line 17,17," + map + "," + n(kIcons) + "|"))
            << "round " << round << ": " << out[size_t(6 + 2 * round)].substr(0, 200);
    }
    EXPECT_EQ("a back closed", out.back());
    EXPECT_NE(std::string::npos, serverLog().find("error sending callback to client")) << serverLog();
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

// One station holds at most its share of connections (made small here):
// those beyond are refused at accept, and the station's own first ones and
// the local clients are served meanwhile.
TEST_F(JavaStations, AStationHoldsNoMoreThanItsShareOfConnections) {
    ASSERT_TRUE(startServer({"QZD_MAX_PER_PEER=4"}));
    std::vector<std::string> steps;
    for (int i = 1; i <= 6; ++i) steps.push_back("connect c" + n(i) + " JavaProbe");
    steps.push_back("call c1 1");
    const std::vector<std::string> out = fromStation(3, steps);
    ASSERT_EQ(7u, out.size()) << serverLog();
    for (int i = 0; i < 4; ++i) EXPECT_EQ("c" + n(i + 1) + " admission 0", out[size_t(i)]);
    for (int i = 4; i < 6; ++i) EXPECT_EQ(0u, out[size_t(i)].find("c" + n(i + 1) + " failed")) << out[size_t(i)];
    EXPECT_EQ("c1 int 0", out[6]);
    EXPECT_NE(std::string::npos, serverLog().find("too many connections from that peer")) << serverLog();
    EXPECT_EQ((std::vector<std::string>{"a admission 0", "a int 0"}), probe({"connect a JavaProbe", "call a 1"}));
}

// A listed station's empty name and its length word of 16 MiB are answered
// -1 at once, as a local client's are.
TEST_F(JavaStations, AStationsEmptyNameAndHugeLengthWordAreAnsweredAtOnce) {
    ASSERT_TRUE(startServer());
    EXPECT_EQ((std::vector<std::string>{"f admission -1", "g admission 0", "g int -1", "g closed"}),
              fromStation(3, {"connect f", "connect g JavaProbe", "raw g 01000000", "int g", "closed g 30000"}))
        << serverLog();
}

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
    // Each station admitted is logged with its mode, as the refused one is.
    auto admitted = [&](const std::string& station) {
        for (const std::string& line : mapapp::linesOf(serverLog()))
            if (line.find("admitted " + station + " port ") != std::string::npos)
                return line.substr(line.find(", a ") + 4);
        return std::string();
    };
    EXPECT_EQ("read-only station of /usr/QZ/conf/JQZwServer.clients", admitted("10.99.1.2")) << serverLog();
    EXPECT_EQ("read-write station of /usr/QZ/conf/JQZwServer.clients", admitted("10.99.3.2")) << serverLog();
    EXPECT_EQ("", admitted("10.99.2.2")) << serverLog();
}

// The server connects back to the station the subscription came from, on
// the client's own end of its connection, and the station's client reads
// its events there, from the server alone: a connection from elsewhere that
// came first, with a line of its own, is not taken for the server's.
TEST_F(JavaStations, AStationsSubscriberGetsItsEventsBackAcrossTheLink) {
    ASSERT_TRUE(startOnTheMap());
    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("remote-icon");
    ASSERT_NE(0u, obj);
    std::string flags;
    for (int k = 0; k <= 40; ++k) flags += (k == 17 ? "1 " : "0 ");
    const std::vector<std::string> out = fromStation(
        3, {"connect a JavaProbe", "spoofed a " + flags, "accept a 60000", "connect b JavaProbe",
            "call b " + icon71(obj, "remote-icon"), "line a 60000"});
    ASSERT_EQ(5u, out.size()) << serverLog();
    EXPECT_EQ("a accepted", out[1]) << serverLog();
    EXPECT_EQ(0u, out[3].find("b int ")) << out[3];
    EXPECT_EQ(0u, out[4].find("a line 17,17," + map_ + ",1|")) << out[4];
    EXPECT_NE(std::string::npos, out[4].find("|remote-icon|")) << out[4];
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

// Killed while a client streams changes, the server is started again and
// every value it acknowledged before it died is in the object database:
// the last one acknowledged, or the one after it that was taken and not yet
// answered.
TEST_F(JavaClients, KilledUnderAStreamOfChangesItLosesNothingItAcknowledged) {
    const QZwObjectId obj = QZwDbCreateObjectBySelectionName("streamed-node");
    const QZwFieldId field = QZwDbCreateField("jqzwStreamed", qzwIntField, 0);
    ASSERT_TRUE(obj && field);
    ASSERT_TRUE(startServer());
    const pid_t server = theServer();
    ASSERT_GT(server, 0);
    std::vector<std::string> steps = {"connect a JavaProbe"};
    const int kSets = 3000;
    for (int i = 1; i <= kSets; ++i) steps.push_back("call a 2230 " + n(obj) + " " + n(field) + " " + n(i));
    const std::string out = "/tmp/stream-probe.out";
    const pid_t jvm = probeInBackground(steps, out);
    ASSERT_GT(jvm, 0);
    // Well into the stream.
    ASSERT_TRUE(saidEventually(out, "a int 0\na int 0\na int 0\na int 0\na int 0\na int 0\na int 0\na int 0\n"))
        << qztest::readFile(out);
    const size_t logged = serverLog().size();
    ASSERT_EQ(0, kill(server, SIGKILL));
    EXPECT_TRUE(WIFEXITED(qztest::waitExit(jvm, 120000)));
    const std::vector<std::string> lines = mapapp::linesOf(qztest::readFile(out));
    long acked = 0;
    for (size_t i = 1; i < lines.size() && lines[i] == "a int 0"; ++i) ++acked;
    ASSERT_GT(acked, 0);
    EXPECT_LT(acked, kSets) << "the stream ended before the kill";
    ASSERT_TRUE(qztest::eventually(
        [&] {
            const pid_t now = theServer();
            return now > 0 && now != server &&
                   serverLog().find("Server successfully bound to port", logged) != std::string::npos;
        },
        90000))
        << serverLog();
    const int stored = QZwDbGetFieldIntegerValue(obj, field);
    EXPECT_TRUE(stored == acked || stored == acked + 1) << stored << " stored, " << acked << " acknowledged";
    EXPECT_EQ((std::vector<std::string>{"a admission 0", "a int " + n(stored)}),
              probe({"connect a JavaProbe", "call a 2070 " + n(obj) + " " + n(field)}));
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
        // An empty name (a lone NUL) is refused at once, as any unknown
        // name; so is a length word of 16 MiB and more, told by its first
        // byte.
        "connect f", "connect g JavaProbe", "raw g 01", "int g", "closed g 30000",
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
    const std::vector<std::string> want = {"a admission 0", "b admission 0",  "c admission 0", "d admission 0",
                                           "e admission 0", "b closed",       "c closed",      "f admission -1",
                                           "g admission 0", "g int -1",       "g closed",      "d int 0",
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

// The map daemon as the process manager runs it (the install step's line,
// whose F6 holds the Java clients' port), with the JQZwServer it starts.
class JavaServerOfTheMapDaemon : public Station {
protected:
    void SetUp() override {
        Station::SetUp();
        if (HasFatalFailure()) return;
        qztest::RunResult r = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/88-jqzwserver.sh"}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
        qztest::writeFile("/usr/QZ/registration/C/JavaProbe.reg",
                          "Application \"JavaProbe\"\n{\n    Version \"1.0\";\n}\n");
        xvfb_ = startMapDaemonDisplay();
        ASSERT_GT(xvfb_, 0) << "no X server on display 3";
    }

    void TearDown() override {
        const pid_t manager = static_cast<pid_t>(atoi(qztest::readFile("/usr/QZ/pids/qzspmd.pid").c_str()));
        if (manager > 0 && kill(manager, SIGTERM) == 0)
            qztest::eventually([&] { return !qztest::processAlive(manager); }, 30000);
        if (xvfb_ > 0) qztest::stopProgram(xvfb_);
        if (HasFailure()) std::fprintf(stderr, "--- %s\n%s", kServerLog.c_str(), qztest::readFile(kServerLog).c_str());
        Station::TearDown();
    }

    // Root's client names its application on the port: the answer.
    static std::string rootsAdmission() {
        const int fd = connectToServer(7000);
        if (fd < 0) return std::string("no connection: ") + std::strerror(errno);
        const std::string name("JavaProbe", 10);
        const std::string answer = send(fd, name.data(), name.size(), MSG_NOSIGNAL) == ssize_t(name.size())
                                       ? intReplyOn(fd)
                                       : std::string("not sent");
        close(fd);
        return answer;
    }

    // Whether a process of nobody's could listen on 127.0.0.1:7000 now.
    static bool nobodyCanListen() {
        AsNobody nobody([] { return holdPort(7000) >= 0; });
        const bool could = nobody.done();
        nobody.letGo();
        return could;
    }

    static std::vector<pid_t> servers() {
        return qztest::processesRunning([](const std::string& p) { return p == "/usr/QZ/bin/JQZwServer"; });
    }

    pid_t xvfb_ = -1;
};

// From the map daemon's start the port is the station's: while the server
// starts, while it runs, and between its end and the map daemon's start of
// the next one, nobody's listener cannot take it, and root's client always
// reaches the station's own server.
TEST_F(JavaServerOfTheMapDaemon, NoOtherUserTakesTheClientsPortWhileTheStationRuns) {
    qztest::RunResult start = tool("qzstart", {"zorvaned"});
    ASSERT_EQ(0, start.exitCode()) << start.out << start.err;
    EXPECT_FALSE(nobodyCanListen()) << "as the server starts";
    const std::string held = "which the map program holds for the server across its restarts";
    ASSERT_TRUE(qztest::eventually([&] { return qztest::readFile(kServerLog).find(held) != std::string::npos; }, 90000))
        << qztest::readFile(kServerLog) << qztest::readFile(kDaemonLog);
    EXPECT_EQ("         0", rootsAdmission());
    EXPECT_FALSE(nobodyCanListen()) << "while the server runs";

    const std::vector<pid_t> before = servers();
    ASSERT_EQ(1u, before.size());
    const size_t logged = qztest::readFile(kServerLog).size();
    ASSERT_EQ(0, kill(before[0], SIGKILL));
    EXPECT_FALSE(nobodyCanListen()) << "between two servers";
    ASSERT_TRUE(qztest::eventually(
        [&] {
            const std::vector<pid_t> now = servers();
            return now.size() == 1 && now[0] != before[0] &&
                   qztest::readFile(kServerLog).find(held, logged) != std::string::npos;
        },
        90000))
        << qztest::readFile(kServerLog) << qztest::readFile(kDaemonLog);
    EXPECT_FALSE(nobodyCanListen()) << "once the next server runs";
    EXPECT_EQ("         0", rootsAdmission());
}

// A station installed before the port was held has the map daemon's line
// as the install step wrote it then: the step replaces it, once.
TEST_F(JavaServerOfTheMapDaemon, TheInstallStepHoldsThePortOnAStationInstalledBefore) {
    const std::string old = "0:zorvaned:/usr/QZ/bin/zorvaned.spmd:QZs_NO_START::::120:::";
    qztest::writeFile("/usr/QZ/conf/qzsuf", old + "\n");
    for (int run = 0; run < 2; ++run) {
        qztest::RunResult r = qztest::runProgram(
            {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/46-map-program.sh"}, "", {"PREFIX=/usr/QZ"});
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    }
    EXPECT_EQ("1" + old.substr(1) + "\n0:zorvaned:/usr/QZ/bin/zorvaned.spmd:QZs_NO_START::::120:tcp/127.0.0.1/7000::\n",
              qztest::readFile("/usr/QZ/conf/qzsuf"));
}

}  // namespace
