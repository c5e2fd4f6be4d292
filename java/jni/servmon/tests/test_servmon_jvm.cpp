// The service monitor's and the sniffer's natives in a real VM: the
// object-database families and their callbacks, scheduling through a
// recording `at`, events sent to a real trapd, and the event loop fed by
// trapd, snmptrap and the collection daemon, with trapd restarted under it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "jvm.h"
#include "objdb_setup.h"
#include "qzwevent.h"
#include "trap_dispatch.h"
#include "trapd_process.h"
#include "trapd_receiver.h"
#include "zrcollection.h"

namespace {

const char* kDriver = "ServmonDriver";

std::string str(unsigned v) { return std::to_string(v); }

class ServmonJvm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::openObjectDatabase()) << QZwErrorMsg(QZwError());
        for (auto f : std::vector<std::pair<const char*, int>>{{"isIP", qzwBooleanField},
                                                               {"isNode", qzwBooleanField},
                                                               {"isInterface", qzwBooleanField},
                                                               {"SNMP ipAddress", qzwStringField},
                                                               {"IP Address", qzwStringField},
                                                               {"TopM Node ID", qzwIntField},
                                                               {"IP Status", qzwEnumField}})
            field_[f.first] =
                QZwDbCreateField(f.first, f.second, f.second == qzwBooleanField ? QZW_CAPABILITY_FIELD : 0);
        field_["IP Hostname"] = QZwDbCreateField("IP Hostname", qzwStringField, QZW_NAME_FIELD);
        ASSERT_TRUE(qztest::nameEnumValues(field_["IP Status"], {"Unknown", "Normal", "Marginal"}));
        node1_ = object("node1");
        node2_ = object("node2");
        QZwObjectId router = object("router1");
        for (QZwObjectId n : {node1_, node2_, router}) QZwDbSetFieldBooleanValue(n, field_["isNode"], 1);
        for (QZwObjectId n : {node1_, node2_}) QZwDbSetFieldBooleanValue(n, field_["isIP"], 1);
        QZwDbSetFieldEnumByValue(node1_, field_["IP Status"], 1);
        QZwDbSetFieldStringValue(node1_, field_["SNMP ipAddress"], "10.0.0.1");
        ASSERT_EQ(0, QZwDbSetHostname(node1_, "node1.example"));
        for (const char* address : {"10.0.0.1", "10.0.0.2"}) {
            QZwObjectId i = object(std::string("node1:") + address);
            QZwDbSetFieldBooleanValue(i, field_["isInterface"], 1);
            QZwDbSetFieldIntegerValue(i, field_["TopM Node ID"], static_cast<int>(node1_));
            QZwDbSetFieldStringValue(i, field_["IP Address"], address);
        }
        QZwDone();
    }
    void TearDown() override {
        if (vm_ > 0) qztest::stopProgram(vm_, 9);
        if (receiver_.sd > 0) close_event(&receiver_);
        if (zrcold_ > 0) qztest::stopProgram(zrcold_);
        stopTrapd();
    }

    QZwObjectId object(const std::string& name) {
        QZwObjectId id = QZwDbCreateObjectBySelectionName(name.c_str());
        EXPECT_NE(0u, id) << name;
        return id;
    }

    void startTrapd() { trapd_.start(); }
    void stopTrapd() { trapd_.stop(); }
    void startZrcold() {
        uint16_t port = qztest::serveZrcoldOnLoopback();
        ASSERT_NE(0, port);
        zrcold_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(zrcold_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port, 30000));
    }

    qztest::RunResult run(const std::vector<std::string>& commands, const std::vector<std::string>& env = {}) {
        std::string script;
        for (const std::string& c : commands) script += c + "\n";
        qztest::writeFile("/tmp/script", script);
        return jnitest::runJava(kDriver, {"/tmp/script"}, "", env);
    }
    void start(const std::vector<std::string>& commands) {
        std::string script;
        for (const std::string& c : commands) script += c + "\n";
        qztest::writeFile("/tmp/script", script);
        vm_ = jnitest::startJava(kDriver, {"/tmp/script"}, "/tmp/out", "/tmp/err");
        ASSERT_GT(vm_, 0);
    }
    bool seen(const std::string& line, int timeoutMs = 120000) {
        return jnitest::lineEventually("/tmp/out", line, timeoutMs);
    }
    std::string err() { return qztest::readFile("/tmp/err"); }
    std::vector<std::string> callbacks() {
        std::vector<std::string> out;
        for (const std::string& l : jnitest::linesOf(qztest::readFile("/tmp/out")))
            if (l.rfind("cb ", 0) == 0) out.push_back(l.substr(3));
        return out;
    }

    std::map<std::string, QZwFieldId> field_;
    QZwObjectId node1_ = 0, node2_ = 0;
    TrapdProcess trapd_;
    pid_t zrcold_ = -1, vm_ = -1;
    event_infoEMS receiver_{};
};

TEST_F(ServmonJvm, BothFamiliesListNodesAndFillANodeObject) {
    qztest::RunResult r = run({"sniffer.listAll", "sniffer.init", "sniffer.listAll", "sniffer.listByName node2",
                               "sniffer.listByName nobody", "sniffer.selectionName 999999",
                               "sniffer.selectionName " + str(node2_), "sniffer.fieldId -", "sniffer.objectId -",
                               "servmon.init", "servmon.listIpNodes", "servmon.node " + str(node1_) + " 1",
                               "servmon.node " + str(node1_) + " 0", "servmon.node " + str(node2_) + " 1"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    const std::string n1 = str(node1_), n2 = str(node2_);
    std::vector<std::string> want = {
        // Before the initialisation the library has no database to ask.
        "sniffer.listAll -> 23",
        "sniffer.init -> 0",
        "cb setCountAndAllocateArray 2",
        "cb setObjectIdValues 0 " + n1 + " 1 [10.0.0.1] [node1.example]",
        // A missing value is the library's -1.
        "cb setObjectIdValues 1 " + n2 + " -1 [] []",
        "sniffer.listAll -> 0",
        "cb setCountAndAllocateArray 1",
        "cb setObjectIdValues 0 " + n2 + " -1 [] []",
        "sniffer.listByName -> 0",
        "cb setCountAndAllocateArray 0",
        "sniffer.listByName -> 0",
        "sniffer.selectionName -> null",
        "sniffer.selectionName -> node2",
        "sniffer.fieldId -> 0",
        "sniffer.objectId -> 0",
        "servmon.init -> 0",
        "cb setCountAndAllocateArray 2",
        "cb setObjectIdValue 0 " + n1,
        "cb setObjectIdValue 1 " + n2,
        "servmon.listIpNodes -> 0",
        "cb setQzwStatus 1",
        "cb setPrimaryIpAddr 10.0.0.1",
        "cb setHostName node1.example",
        "cb addSecondaryIpAddr 10.0.0.1",
        "cb addSecondaryIpAddr 10.0.0.2",
        "servmon.node -> 0",
        "cb setQzwStatus 1",
        "cb setPrimaryIpAddr 10.0.0.1",
        "cb setHostName node1.example",
        "servmon.node -> 0",
        "cb setQzwStatus -1",
        "servmon.node -> 0",
    };
    EXPECT_EQ(want, jnitest::linesOf(r.out)) << r.err;
}

TEST_F(ServmonJvm, WritesAndReadsValuesThroughTheSnifferFamily) {
    const std::string n1 = str(node1_), status = str(field_["TopM Node ID"]), isIP = str(field_["isIP"]);
    qztest::RunResult r = run({"sniffer.init", "sniffer.setInt " + n1 + " " + status + " 42",
                               "sniffer.getInt " + n1 + " " + status, "sniffer.getBool " + n1 + " " + isIP,
                               "sniffer.setBool " + n1 + " " + isIP + " false", "sniffer.getBool " + n1 + " " + isIP,
                               "sniffer.unset " + n1 + " " + status, "sniffer.getInt " + n1 + " " + status,
                               "sniffer.create fresh1", "sniffer.objectId fresh1"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    std::vector<std::string> out = jnitest::linesOf(r.out);
    ASSERT_EQ(10u, out.size()) << r.out;
    EXPECT_EQ("sniffer.setInt -> 0", out[1]);
    EXPECT_EQ("sniffer.getInt -> 42", out[2]);
    EXPECT_EQ("sniffer.getBool -> true", out[3]);
    EXPECT_EQ("sniffer.getBool -> false", out[5]);
    EXPECT_EQ("sniffer.unset -> 0", out[6]);
    EXPECT_EQ("sniffer.getInt -> -1", out[7]);
    EXPECT_NE("sniffer.create -> 0", out[8]);
    EXPECT_EQ(out[8].substr(out[8].find("->")), out[9].substr(out[9].find("->")));
}

TEST_F(ServmonJvm, SchedulesThroughAtOnlyAStationProgramWithPlainWords) {
    mkdir("/tmp/recat", 0755);
    qztest::writeFile("/tmp/recat/at",
                      "#!/bin/sh\n"
                      "printf '%s|' \"$@\" >> /tmp/recat/args; echo >> /tmp/recat/args\n"
                      "cat >> /tmp/recat/input\n",
                      0755);
    qztest::RunResult r =
        run({"sniffer.schedule 30 /usr/QZ/bin/trapd_-t_0", "sniffer.schedule 30 /usr/QZ/bin/trapd;_id",
             "sniffer.schedule 30 -", "sniffer.schedule 30 /bin/sh_-c_id", "sniffer.schedule 1 /usr/QZ/bin/trapd"},
            {"PATH=/tmp/recat:/usr/bin:/bin"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ((std::vector<std::string>{"sniffer.schedule -> 1", "sniffer.schedule -> 0", "sniffer.schedule -> 0",
                                        "sniffer.schedule -> 0", "sniffer.schedule -> 1"}),
              jnitest::linesOf(r.out));
    EXPECT_EQ("now|+|30|minutes|\nnow|+|1|minutes|\n", qztest::readFile("/tmp/recat/args"));
    EXPECT_EQ("/usr/QZ/bin/trapd -t 0\n/usr/QZ/bin/trapd\n", qztest::readFile("/tmp/recat/input"));
}

TEST_F(ServmonJvm, EveryEventNameReachesTrapdWithItsNumber) {
    startTrapd();
    ASSERT_GT(open_event(&receiver_, servmon::kReceiveKind, servmon::kTrapdSocket, QZE_ADDR_SOCKET), 0);
    struct Name {
        const char* name;
        int number;
        bool sniffer;
    } names[] = {
        {"SADD_EV", 58982417, true}, {"SUP_EV", 58916975, true},    {"SMAR_EV", 58916977, true},
        {"SDWN_EV", 58916976, true}, {"SDEL_EV", 58982418, true},   {"MSER_EV", 58916980, true},
        {"USER_EV", 58916981, true}, {"SACK_EV", 58916978, true},   {"SUACK_EV", 58916979, true},
        {"ATADD_EV", 58982422, false}, {"ATDEL_EV", 58982423, false},
    };
    std::vector<std::string> script = {"sniffer.openEvent", "servmon.openEvent"};
    std::vector<int> want;
    for (const char* family : {"sniffer", "servmon"}) {
        for (const Name& n : names) {
            script.push_back(std::string(family) + ".send " + n.name + " node1 a_description 1_2");
            if (n.sniffer || std::string(family) == "servmon") want.push_back(n.number);
        }
        // Refused before sending: a missing text, and a name of no family.
        script.push_back(std::string(family) + ".send SUP_EV node1 - 1_2");
        script.push_back(std::string(family) + ".send sup_ev node1 d 1_2");
    }
    script.push_back("sniffer.closeEvent");
    script.push_back("servmon.closeEvent");
    qztest::RunResult r = run(script);
    ASSERT_EQ(0, r.exitCode()) << r.err;
    std::vector<std::string> out = jnitest::linesOf(r.out);
    EXPECT_EQ("sniffer.openEvent -> true", out[0]);
    EXPECT_EQ("servmon.openEvent -> true", out[1]);
    // Four refusals and the sniffer's two automatic-test events.
    size_t invalid = 0;
    for (size_t p = 0; (p = r.err.find("Invalid parameter in request to send an event; not sending event to trapd.\n",
                                       p)) != std::string::npos;
         ++p)
        ++invalid;
    EXPECT_EQ(6u, invalid) << r.err;

    std::vector<int> got;
    snmp_trap_infoEMS trap{};
    std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
    while (got.size() < want.size()) {
        trap.clen = QZE_MAX_COMMUNITY;
        trap.elen = QZE_MAX_OID;
        trap.maxvars = QZE_MAX_VARS;
        struct pollfd p = {receiver_.sd, POLLIN, 0};
        ASSERT_EQ(1, poll(&p, 1, 60000)) << "no event from trapd after " << got.size();
        ASSERT_GT(recv_event(&receiver_, &trap, vars.data()), 0);
        got.push_back(trap.specific);
        EXPECT_EQ("node1", servmon::variableText(trap, vars.data(), 1));
        EXPECT_EQ("a description", servmon::variableText(trap, vars.data(), 2));
        EXPECT_EQ("1 2", servmon::variableText(trap, vars.data(), 3));
        EXPECT_EQ("qzentrix", servmon::variableText(trap, vars.data(), 4));
    }
    EXPECT_EQ(want, got);
}

// Sends one station event to trapd as another program would.
void sendEvent(int specific, const char* node, const char* data) {
    event_infoEMS e{};
    ASSERT_GT(open_event(&e, servmon::kSendKind, servmon::kTrapdSocket, QZE_ADDR_SOCKET), 0);
    ASSERT_EQ(0, send_event(&e, specific, node, "descr", data, "test"));
    ASSERT_EQ(0, QZeWaitHandled(&e));
    close_event(&e);
}

TEST_F(ServmonJvm, TheEventLoopHandsTrapsAndCollectionNotificationsToTheJavaObjects) {
    startTrapd();
    startZrcold();
    start({"prepare -1", "loop /tmp/stop", "end"});
    ASSERT_TRUE(seen("prepare -> 1")) << err();

    int loopback;
    const unsigned char bytes[4] = {127, 0, 0, 1};
    memcpy(&loopback, bytes, sizeof loopback);
    struct Row {
        int specific;
        std::string data;
        std::vector<std::string> calls;
    } rows[] = {
        {50790400, "a 42", {"nodeMarginal 42"}},
        {50790412, "", {"forcedPoll nodeX", "forcedPollInMemberKohorts nodeX (call 1)"}},
        {50790418, "a 42", {"manageNode 42", "manageNodeInMemberKohorts 42 (call 1)"}},
        {50790419, "a 42", {"unmanageNode 42", "unmanageNodeInMemberKohorts 42 (call 1)"}},
        {50790466, "", {"processServicePollingFileChangedTrap"}},
        {50790467, "3", {"processServmonActionTrap 3"}},
        {58785792, "10.1.2.3 17 23", {"interfaceAdded 23 10.1.2.3"}},
        {58785793, "10.1.2.3\t17\t23", {"interfaceDeleted 23 10.1.2.3"}},
        {58785794, "a 42", {"addNode 42"}},
        {58785795, "a 42", {"deleteNodeFromMemberKohorts 42 (call 1)", "deleteNode 42"}},
        {58916864, "a 42", {"nodeUp 42"}},
        {58916865, "a 42", {"nodeDown 42"}},
        {58916980, "5 42", {"serviceObjectManaged 5 42 (call 1)"}},
        {58916981, "5 42", {"serviceObjectUnmanaged 5 42 (call 1)"}},
        {58982418, "5 42", {"serviceObjectDeleted 5 42 (call 1)"}},
        {58982419, "a 7 " + std::to_string(loopback), {"nodeAddressChanged 7 127.0.0.1"}},
        // Dropped: a number no handler takes, and a handler's missing field.
        {58916977, "a 42", {}},
        {58916864, "a", {}},
    };
    std::vector<std::string> want;
    for (const Row& r : rows) {
        sendEvent(r.specific, "nodeX", r.data.c_str());
        want.insert(want.end(), r.calls.begin(), r.calls.end());
    }
    // The same dispatch from traps that snmptrap sends to trapd's port.
    const std::string ent = "1.3.6.1.4.1.99.12.1";
    auto snmptrap = [&](int specific, const std::string& data) {
        qztest::RunResult t = qztest::runProgram({"/usr/bin/snmptrap",
                                                  "-v",
                                                  "1",
                                                  "-c",
                                                  "public",
                                                  "127.0.0.1:" + std::to_string(trapd_.udpPort),
                                                  ent,
                                                  "127.0.0.1",
                                                  "6",
                                                  std::to_string(specific),
                                                  "0",
                                                  ent + ".1",
                                                  "i",
                                                  "0",
                                                  ent + ".2",
                                                  "s",
                                                  "nodeY",
                                                  ent + ".3",
                                                  "s",
                                                  "descr",
                                                  ent + ".4",
                                                  "s",
                                                  data});
        ASSERT_EQ(0, t.exitCode()) << t.err;
    };
    snmptrap(58916865, "b 43");
    snmptrap(58916865, "b");
    snmptrap(58982419, "b 8 " + std::to_string(loopback));
    want.push_back("nodeDown 43");
    want.push_back("nodeAddressChanged 8 127.0.0.1");
    ASSERT_TRUE(seen("cb nodeAddressChanged 8 127.0.0.1")) << err();

    // The collection daemon's notifications, on the same thread.
    ASSERT_GE(zrCollectionOpen(), 0) << zrCollectionErrorMsg(zrCollectionError());
    ASSERT_EQ(0, zrCollectionAdd("ipnodes", "IP nodes", "isIP = true", 0)) << zrCollectionError();
    ASSERT_TRUE(seen("cb kohortAdded ipnodes (call 1)")) << err() << qztest::readFile("/tmp/out");
    ASSERT_EQ(0, QZwDbInit());
    QZwObjectId node3 = QZwDbCreateObjectBySelectionName("node3");
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(node3, field_["isIP"], 1));
    ASSERT_TRUE(seen("cb objectAdded " + str(node3) + " ipnodes (call 1)")) << err();
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(node3, field_["isIP"], 0));
    QZwDone();
    ASSERT_TRUE(seen("cb objectRemoved " + str(node3) + " ipnodes (call 1)")) << err();
    ASSERT_EQ(0, zrCollectionDelete("ipnodes", 1));
    ASSERT_TRUE(seen("cb kohortDeleted ipnodes (call 1)")) << err();
    zrCollectionDone();

    qztest::writeFile("/tmp/stop", "");
    ASSERT_TRUE(seen("end -> unknown command")) << err();
    std::vector<std::string> got = callbacks();
    std::vector<std::string> traps;
    for (const std::string& c : got)
        if (c.find("ipnodes") == std::string::npos) traps.push_back(c);
    EXPECT_EQ(want, traps);
    size_t bad = 0;
    for (size_t p = 0;
         (p = err().find("Error: bad or unknown format in trap data; ignoring trap.\n", p)) != std::string::npos; ++p)
        ++bad;
    EXPECT_EQ(2u, bad) << err();
}

TEST_F(ServmonJvm, AWaitingConsoleFindsARestartedTrapd) {
    startTrapd();
    start({"prepare -1", "loop /tmp/stop", "end"});
    // No collection daemon: the prepare native says so and is not ready, but
    // the waits still watch the trap channel.
    ASSERT_TRUE(seen("prepare -> 0")) << err();
    EXPECT_NE(std::string::npos, err().find("Failed to open connection to the zrcold daemon; got status 3\n"));
    sendEvent(58916864, "n", "a 1");
    ASSERT_TRUE(seen("cb nodeUp 1")) << err();

    stopTrapd();
    ASSERT_TRUE(qztest::eventually(
        [&] { return err().find("The servmon daemon could not reconnect to trapd daemon; unable to receive traps.\n") !=
                     std::string::npos; },
        120000))
        << err();
    startTrapd();
    ASSERT_TRUE(qztest::eventually(
        [&] { return err().find("The servmon daemon just reconnected to trapd.\n") != std::string::npos; }, 120000))
        << err();
    sendEvent(58916864, "n", "a 2");
    ASSERT_TRUE(seen("cb nodeUp 2")) << err();
    EXPECT_NE(std::string::npos, err().find("Lost connection to trapd; one or more traps may have been lost.\n"));
    qztest::writeFile("/tmp/stop", "");
    ASSERT_TRUE(seen("end -> unknown command")) << err();
}

TEST_F(ServmonJvm, AWaitWithoutTrafficEndsWithNothingAndTheTrapChannelIsWatchedAlone) {
    startTrapd();
    startZrcold();
    start({"prepare -1", "prepare -1", "waitOnce", "await /tmp/go", "waitOnce", "end"});
    ASSERT_TRUE(seen("waitOnce -> 0")) << err();
    sendEvent(58916864, "n", "a 5");
    qztest::writeFile("/tmp/go", "");
    ASSERT_TRUE(seen("end -> unknown command")) << err();
    // The second preparation finds the collection API open and its callbacks
    // registered: not ready, and the waits watch the trap channel alone; a
    // wait with no traffic ends with 0.
    std::vector<std::string> want = {"prepare -> 1", "prepare -> 0", "waitOnce -> 0", "await -> done",
                                     "cb nodeUp 5",  "waitOnce -> 1", "end -> unknown command"};
    EXPECT_EQ(want, jnitest::linesOf(qztest::readFile("/tmp/out")));
    EXPECT_NE(std::string::npos,
              err().find("Failed to register collectionAddedCB callback with the zrcold daemon; got 16\n"))
        << err();
}

}  // namespace
