// The collector connector in a real Java VM against the real object
// database, zrcold and trapd: the start-up order and its messages, the
// service tables, the data objects with their SNMP settings, the host-name
// native and the event loop on its Java thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include <algorithm>
#include <string>
#include <vector>

#include "jvm.h"
#include "objdb_setup.h"
#include "snmp_conf_entries.h"
#include "qzwdb.h"
#include "qzwevent.h"
#include "zrcollection.h"

namespace {

using Lines = std::vector<std::string>;

// Compares whole lines, so a trace line matches only once traced() has removed its file and line
// prefix.
bool has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Counts whole-line matches. The tests use it where a repeat matters, such as work that must run
// once although "init" is called twice.
size_t countOf(const Lines& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// The lines, less the trace lines' file and line prefix: "trace <level> <message>".
Lines traced(const Lines& lines) {
    // Takes the place out of trace lines so that the expectations do not depend on source line
    // numbers. For example, "trace 2 a.cpp.12: service[0]= ftp" becomes "trace 2 service[0]= ftp".
    Lines out;
    for (const std::string& l : lines) {
        // rfind with position 0 is a starts-with test that does not search the rest of the line.
        // Lines that are no trace lines pass through unchanged and in place, which keeps the order
        // between Java's calls and the traces.
        if (l.rfind("trace ", 0) != 0) {
            out.push_back(l);
            continue;
        }
        // Cuts at the first ": " alone, so a message with a colon of its own, such as "Resolve
        // failed: The Kohort does not exist", stays whole. The first eight characters are "trace
        // ", a level of one digit and a space; a level of two digits would need another cut.
        const size_t colon = l.find(": ");
        out.push_back(l.substr(0, 8) + (colon == std::string::npos ? l.substr(8) : l.substr(colon + 2)));
    }
    return out;
}

// The lines from the first that starts with `from` up to (not with) the next
// line that starts with "= ", "id" or "done".
Lines answerOf(const Lines& lines, const std::string& from) {
    // The closing line that starts with "= " or is "done" goes into the result too, which is why
    // the expected blocks end in lines such as "= a ZrNode". If no line starts with `from`, the
    // result is empty.
    Lines out;
    bool in = false;
    for (const std::string& l : lines) {
        // The space at the end of a prefix matters: "ZrKohort " finds the line of the object's
        // creation and not "ZrKohort.addMembers". Once the block has begun, later lines with the
        // same start are simply part of it.
        if (!in && l.rfind(from, 0) == 0) in = true;
        if (!in) continue;
        if (!out.empty() && (l.rfind("= ", 0) == 0 || l == "done")) {
            out.push_back(l);
            break;
        }
        // Debug lines are dropped so that a test may run at level 2 and still compare a whole
        // block; level 0 lines stay and are part of what is compared.
        if (l.rfind("trace 2", 0) != 0) out.push_back(l);
    }
    return out;
}

// Counts by prefix, for lines whose tail the test does not fix, such as an error text from a
// library.
size_t startingWith(const Lines& lines, const std::string& prefix) {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Gives the output one line per row for a failure message.
std::string join(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Waits until the file holds a line with that start and end.
bool lineLike(const std::string& file, const std::string& start, const std::string& end) {
    // Reads the file again on each try, because the VM is still writing it. The size check keeps
    // `start` and `end` from overlapping and keeps the unsigned subtraction in compare() from
    // wrapping on a line shorter than `end`.
    return qztest::eventually(
        [&] {
            for (const std::string& l : jnitest::linesOf(qztest::readFile(file)))
                if (l.size() >= start.size() + end.size() && l.rfind(start, 0) == 0 &&
                    l.compare(l.size() - end.size(), end.size(), end) == 0)
                    return true;
            return false;
        },
        120000);
}

// Holds the object database, the daemons and the VM of one test. The test process sets up objects
// through the same libraries and then starts a VM that reads them; the tests start the daemons
// themselves, since several of them are about a daemon that is absent or restarted.
class CollectorJvm : public ::testing::Test {
protected:
    // The order counts: the port is chosen before startZrcold() waits on it, and the directory and
    // the field definitions exist before QZwDbInit() opens the database. A fatal failure here
    // skips the test body, but TearDown() still runs and must cope with a half-finished set-up.
    void SetUp() override {
        port_ = qztest::serveZrcoldOnLoopback();
        ASSERT_NE(0, port_);
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        qztest::RunResult r =
            qztest::runProgram({qztest::binPath("qzw_fields"), "-c", QZ_SOURCE_DIR "/platform/qzw_fields/base.fields"});
        ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
        ASSERT_EQ(0, QZwDbInit());
        // Fields the station's file does not name: a node's mainframe and
        // DHCP flags and one of the two services the collector asks for.
        pxr_ = QZwDbCreateField("isPXR", qzwBooleanField, QZW_CAPABILITY_FIELD);
        // "isftp" is created and "isweb" is not. A service's field is its name with "is" in front,
        // so a table of "ftp,web" has one field that is found and one that is reported as missing.
        dhcp_ = QZwDbCreateField("isDHCPClient", qzwBooleanField, QZW_CAPABILITY_FIELD);
        ftp_ = QZwDbCreateField("isftp", qzwBooleanField, QZW_CAPABILITY_FIELD);
        ASSERT_TRUE(pxr_ && dhcp_ && ftp_) << QZwErrorMsg(QZwError());
    }
    // The VM goes first, so its loop does not start reconnecting to daemons that are being
    // stopped. The guards pass over pids still at -1, which are programs never started or already
    // stopped by the test. The database is closed last.
    void TearDown() override {
        if (java_ > 0) qztest::stopProgram(java_, SIGKILL);
        zrCollectionDone();
        if (zrcold_ > 0) qztest::stopProgram(zrcold_);
        if (trapd_ > 0) qztest::stopProgram(trapd_);
        QZwDone();
    }

    // Fails the test without leaving it, since a gtest ASSERT cannot be used in a function that
    // returns a value. The caller then goes on with field id 0, so the first failure reported is
    // the one to look at.
    QZwFieldId field(const char* name) {
        const QZwFieldId f = QZwDbFieldNameToFieldId(name);
        EXPECT_NE(0u, f) << name;
        return f;
    }
    void text(QZwObjectId o, const char* name, const char* value) {
        EXPECT_EQ(0, QZwDbSetFieldStringValue(o, field(name), value)) << name;
    }
    // Takes a field id where text() and number() take a name, so the ids created in SetUp() can be
    // passed directly.
    void flag(QZwObjectId o, QZwFieldId f) { EXPECT_EQ(0, QZwDbSetFieldBooleanValue(o, f, 1)); }
    void number(QZwObjectId o, const char* name, int v) {
        EXPECT_EQ(0, QZwDbSetFieldIntegerValue(o, field(name), v)) << name;
    }
    // Sets the status by its number, and the same number comes back in the Java line: status(node,
    // 2) shows as the 2 in "ZrNode null first <id> 2 null null".
    void status(QZwObjectId o, int v) { EXPECT_EQ(0, QZwDbSetFieldEnumByValue(o, field("IP Status"), v)); }

    // Returns once the port accepts connections, so a VM started next finds the daemon. An ASSERT
    // in a helper leaves only the helper; the calling test goes on after a failure here.
    void startZrcold() {
        zrcold_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(zrcold_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 30000));
    }
    // Also called for a restart, so mkdir's result is ignored: the second time the directory is
    // already there. Each start takes a free port, which may differ from the last one; readiness
    // is therefore judged by the Unix socket, whose path stays the same.
    void startTrapd() {
        mkdir("/usr/QZ/conf/C", 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(TRAPD_CONF));
        trapd_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(qztest::freeLoopbackPort()),
                                       "-b", "127.0.0.1", "-t", "0"});
        ASSERT_GT(trapd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 30000));
    }

    // Waits for the VM to end and expects exit code 0, so it suits step lists that finish by
    // themselves. Lists with "stay" go through startJava(), and a run that must fail calls
    // runJava() directly. The result holds standard output alone, with the trace prefixes removed.
    Lines run(const std::vector<std::string>& steps, const std::vector<std::string>& env = {},
              const std::string& classPath = QZJNI_CLASSPATH) {
        qztest::RunResult r = jnitest::runJava("com.quarel.wsqc.collector.CollectorDriver", steps, "", env, 180000,
                                               classPath);
        EXPECT_EQ(0, r.exitCode()) << r.out << r.err;
        // HasFailure() covers the whole test so far, so after an earlier failure the output of
        // every later VM is printed as well.
        if (::testing::Test::HasFailure()) std::fprintf(stderr, "--- JVM\n%s%s", r.out.c_str(), r.err.c_str());
        return traced(jnitest::linesOf(r.out));
    }

    uint16_t port_ = 0;
    // -1 means not running. A test that stops a daemon itself must set this back to -1, or
    // TearDown() would stop the same pid a second time.
    pid_t zrcold_ = -1, trapd_ = -1, java_ = -1;
    QZwFieldId pxr_ = 0, dhcp_ = 0, ftp_ = 0;
};

TEST_F(CollectorJvm, StartUpReportsWhatIsMissingAndRepeatsUntilTheCollectionDaemonAnswers) {
    // No zrcold: every call repeats the first-call work, the service lists
    // included, and gives no start-up signal. The node shows which service
    // table the queries see: a null vector keeps the last, an empty one
    // empties it.
    const QZwObjectId node = QZwDbCreateObjectBySelectionName("n1");
    flag(node, field("isNode"));
    flag(node, ftp_);
    status(node, 2);
    // Each "init" gets another service vector, and the "node" step after it shows the table then
    // in force: ftp and web from the first call, the same two kept by the null vector, none after
    // the empty one.
    Lines out = run({"trace 2", "services ftp,web", "init first", "node " + std::to_string(node), "services null",
                     "init second", "node " + std::to_string(node), "services -", "init third",
                     "node " + std::to_string(node)});
    // One question per "init", because without zrcold no call completes the first-call work.
    EXPECT_EQ(3u, countOf(out, "getSupportedServices")) << join(out);
    EXPECT_EQ(3u, countOf(out, "trace 0 zrCollectionOpen() in jniQzwInitialize failed: Cannot connect to zrcold"))
        << join(out);
    EXPECT_EQ(0u, countOf(out, "threadIsRunning main")) << join(out);
    // The field the database lacks is reported by each call whose table names it.
    EXPECT_EQ(2u, startingWith(out, "trace 0 Failed getting QZW field isweb, ")) << join(out);
    // Once, although the table is used twice: the second call gets a null vector and the third an
    // empty one, so neither has a service to list.
    EXPECT_EQ(1u, countOf(out, "trace 2 service[0]= ftp")) << join(out);
    // The node has the ftp flag throughout, so the count follows the table: one from the first
    // query, one from the second, none from the third.
    EXPECT_EQ(2u, countOf(out, "ZrNode.addService ftp")) << join(out);
    // Each repeated call took its own host name.
    for (const char* host : {"first", "second", "third"})
        EXPECT_EQ(1u, countOf(out, "ZrNode null " + std::string(host) + " " + std::to_string(node) + " 2 null null"))
            << join(out);

    // With zrcold: the first call does the work once, every call signals.
    startZrcold();
    out = run({"trace 1", "services ftp", "init first", "init second", "node " + std::to_string(node)});
    // The second "init" finds the work done and does not ask for the services again, but it still
    // signals, hence one question and two signals.
    EXPECT_EQ(1u, countOf(out, "getSupportedServices")) << join(out);
    EXPECT_EQ(2u, countOf(out, "threadIsRunning main")) << join(out);
    // The host name stays "first": a call after a completed one does not take over its argument.
    EXPECT_TRUE(has(out, "ZrNode null first " + std::to_string(node) + " 2 null null")) << join(out);
    // Level 1 hands over no debug line.
    for (const std::string& l : out) EXPECT_NE(0u, l.rfind("trace 2", 0)) << l;
}

// Runs to the exit of the process: the "node 1" step must leave no trace in the output, since the
// VM ends inside "init".
TEST_F(CollectorJvm, WithoutTheObjectDatabaseTheProcessEndsAfterTwoLines) {
    // The test process opened the database in SetUp(); the VM opens it anew by its path and finds
    // nothing there.
    ASSERT_EQ(0, rename("/usr/QZ/databases/default", "/usr/QZ/databases/away"));
    qztest::RunResult r =
        jnitest::runJava("com.quarel.wsqc.collector.CollectorDriver", {"trace 0", "init station", "node 1"});
    // Moved back before the results are checked, so that a failed expectation cannot leave the
    // database under the other name for what follows.
    ASSERT_EQ(0, rename("/usr/QZ/databases/away", "/usr/QZ/databases/default"));
    EXPECT_EQ(1, r.exitCode()) << r.out << r.err;
    const Lines out = traced(jnitest::linesOf(r.out));
    // Compares the complete output, including the space after "result=-1". The two questions to
    // Java come first, which shows that the services are asked for before the database is opened.
    EXPECT_EQ((Lines{"getSupportedServices", "getSupportedQMVServices",
                     "trace 0 jniGetQzmInitialize, QZwDbInit failed, result=-1 ",
                     "trace 0 zorvane may not be running, issue an qzstart."}),
              out)
        << r.err;
}

TEST_F(CollectorJvm, ACollectionTheDaemonCannotResolveHasNoMembers) {
    startZrcold();
    const QZwObjectId ghost = QZwDbCreateObjectBySelectionName("ghost");
    // The object carries a collection name, but zrcold was never told of such a collection. The
    // database lookup therefore succeeds and the request to the daemon fails.
    text(ghost, "zrCollectionName", "ghost");
    Lines out = run({"trace 0", "init station", "group " + std::to_string(ghost)});
    // The failure costs only the members: Java still gets its object, with an empty array. The two
    // names are the selection name and the collection name, equal here because both were set to
    // "ghost".
    EXPECT_EQ((Lines{"ZrKohort station " + std::to_string(ghost) + " ghost ghost",
                     "trace 0 Resolve failed: The Kohort does not exist", "ZrKohort.addMembers []",
                     "= a ZrKohort"}),
              answerOf(out, "ZrKohort "));
}

// With classes absent from the class path, start-up still completes and signals; a query for such
// a class answers null even though the object exists in the database.
TEST_F(CollectorJvm, MissingDataClassesAreReportedAndTheirQueriesGiveNull) {
    startZrcold();
    const QZwObjectId node = QZwDbCreateObjectBySelectionName("n1");
    Lines out = run({"trace 0", "init station", "node " + std::to_string(node), "interface " + std::to_string(node)},
                    {}, QZJNI_PARTIAL_CLASSPATH);
    const Lines want = {"trace 0 FAILED finding class ZrNode.", "trace 0 FAILED finding class ZrInterface.",
                        "threadIsRunning main", "= null", "= null", "done"};
    Lines got;
    // Leaves out the reports of absent fields and the service questions, which other tests cover.
    // What remains is compared in order: both class failures come before the start-up signal, and
    // the answers after it.
    for (const std::string& l : out)
        if (l.rfind("trace 0 Failed getting", 0) != 0 && l != "getSupportedServices" &&
            l != "getSupportedQMVServices")
            got.push_back(l);
    EXPECT_EQ(want, got) << join(out);
    EXPECT_FALSE(has(out, "trace 0 could not find the ZrSubnet class"));
}

TEST_F(CollectorJvm, DataObjectsCarryEveryFieldAndTheirSnmpSettings) {
    startZrcold();
    // The SNMP configuration: a default of zeros and one node's own entry.
    ASSERT_TRUE(jnitest::storeSnmpConf({}, {{"10.7.0.1", "nodecomm", "nodeset", "*", 15, 2, 120, 1161}}))
        << QZsnmpErrno;

    // The node has every property the connector hands over, so each setter of ZrNode must show up
    // in the output.
    const QZwObjectId node = QZwDbCreateObjectBySelectionName("router1.example.net");
    flag(node, field("isNode"));
    text(node, "IP Hostname", "router1.example.net");
    text(node, "SNMP ipAddress", "10.7.0.1");
    text(node, "SNMP sysObjectID", "1.3.6.1.4.1.9.1.1");
    status(node, 2);
    flag(node, dhcp_);
    flag(node, ftp_);
    flag(node, pxr_);
    text(node, "ZVQ SystemName", "SYS1");
    text(node, "ZVQ TcpipProcName", "TCPIP");
    const QZwObjectId intf = QZwDbCreateObjectBySelectionName("router1.example.net:10.7.0.1");
    flag(intf, field("isInterface"));
    text(intf, "IP Address", "10.7.0.1");
    status(intf, 4);
    // The interface is tied to its node by this number alone. The field is a signed integer while
    // object ids are unsigned, hence the cast.
    number(intf, "TopM Node ID", static_cast<int>(node));
    number(intf, "TopM Network ID", 77);
    // An interface without a node: -1 stands in the place of the node's id. It must appear in the
    // list of interfaces, while a search for the node at its address must give 0.
    const QZwObjectId lone = QZwDbCreateObjectBySelectionName("lone:10.8.0.9");
    flag(lone, field("isInterface"));
    text(lone, "IP Address", "10.8.0.9");
    number(lone, "TopM Node ID", -1);
    const QZwObjectId net = QZwDbCreateObjectBySelectionName("10.7.0");
    flag(net, field("isNetwork"));
    text(net, "IP Network Name", "10.7.0");
    text(net, "Network Address", "10.7.0.0");
    text(net, "IP Subnet Mask", "255.255.255.0");
    status(net, 3);
    // A negative result is the failure; other values count as success, so they are folded into 0
    // for the comparison.
    ASSERT_EQ(0, zrCollectionOpen() < 0 ? -1 : 0);
    ASSERT_EQ(0, zrCollectionAdd("dhcp", "the DHCP clients", "isDHCPClient = true", 0));
    const QZwFieldId collectionName = field("zrCollectionName");
    // The daemon creates the collection's object on its own time, after zrCollectionAdd() has
    // returned, and the "group" step needs its id.
    ASSERT_TRUE(qztest::eventually([&] { return QZwDbNameToObjectId(collectionName, "dhcp") != 0; }, 30000));
    const QZwObjectId group = QZwDbNameToObjectId(collectionName, "dhcp");
    const std::string n = std::to_string(node), i = std::to_string(intf), w = std::to_string(net),
                      g = std::to_string(group);

    // One VM answers all queries, so the order of these steps is the order of the expected id
    // lines further down.
    Lines out = run({"trace 2", "services ftp,web", "qmv ftp", "init station", "node " + n, "interface " + i,
                     "network " + w, "group " + g, "default", "node 0", "nodes", "interfaces", "networks", "groups",
                     "hostname router1.example.net", "hostname <none>", "hostname nosuch",
                     "address 10.7.0.1 x 0", "address 10.7.0.1 x 1", "address 10.8.0.9 x 0",
                     "address 10.9.9.9 x 1", "address - 10.7.0 2", "selection router1.example.net",
                     "collection dhcp", "collection nosuch"});
    // The order of the setters is part of the expectation. The stored entry's last four numbers
    // arrive as timeout 15, retry 2, poll interval 120 and port 1161.
    EXPECT_EQ((Lines{"ZrNode router1.example.net station " + n + " 2 10.7.0.1 1.3.6.1.4.1.9.1.1",
                     "ZrNode.setDhcp true",
                     // Resolution names the address a node reached directly goes to as its proxy.
                     "ZrNode.setSNMPOptions 10.7.0.1 nodecomm nodeset 10.7.0.1 15 2 120 1161",
                     "ZrNode.addService ftp", "ZrNode.addQMV_ManagedItem ftp", "ZrNode.setPXRServer true",
                     "ZrNode.setPeloImageName SYS1", "ZrNode.setPeloCS_Job TCPIP", "= a ZrNode"}),
              answerOf(out, "ZrNode "));
    // The interface's address has the node's entry; the network has no SNMP settings.
    EXPECT_EQ((Lines{"ZrInterface station " + i + " router1.example.net:10.7.0.1 10.7.0.1 4 " + n + " 77",
                     "ZrInterface.setSNMPOptions 10.7.0.1 nodecomm nodeset 10.7.0.1 15 2 120 1161", "= a ZrInterface"}),
              answerOf(out, "ZrInterface "));
    EXPECT_EQ((Lines{"ZrSubnet station " + w + " 10.7.0 10.7.0.0 255.255.255.0 3", "= a ZrSubnet"}),
              answerOf(out, "ZrSubnet "));
    // zrcold's collection objects have no selection name.
    EXPECT_EQ((Lines{"ZrKohort station " + g + " null dhcp", "ZrKohort.addMembers [" + n + "]", "= a ZrKohort"}),
              answerOf(out, "ZrKohort "));
    // The default entry's zeros reach Java as the defaults.
    EXPECT_EQ((Lines{"ZrSnmpConfig DEFAULT    poll 300 retry 3 timeout 20 port 161", "= a ZrSnmpConfig"}),
              answerOf(out, "ZrSnmpConfig "));
    // The answer to "node 0": an id of no object gives null instead of an empty object.
    EXPECT_TRUE(has(out, "= null")) << join(out);
    EXPECT_TRUE(has(out, "ids [" + n + "]")) << join(out);
    EXPECT_TRUE(has(out, "ids [" + w + "]")) << join(out);
    EXPECT_TRUE(has(out, "ids [" + g + "]")) << join(out);
    Lines ids;
    for (const std::string& l : out)
        if (l.rfind("id ", 0) == 0 || l.rfind("ids [", 0) == 0) ids.push_back(l);
    std::vector<QZwObjectId> both = {intf, lone};
    // The interfaces are expected in ascending order of id, so the test sorts the two ids instead
    // of relying on which object was created first.
    std::sort(both.begin(), both.end());
    EXPECT_EQ((Lines{"ids [" + n + "]", "ids [" + std::to_string(both[0]) + ", " + std::to_string(both[1]) + "]",
                     "ids [" + w + "]", "ids [" + g + "]", "id " + n, "id 0", "id 0", "id " + n, "id " + i, "id 0",
                     "id 0", "id " + w, "id " + n, "id " + g, "id 0"}),
              ids);
    EXPECT_TRUE(has(out, "trace 0 Could not find QZwDb collection object for nosuch")) << join(out);
    EXPECT_TRUE(has(out, "trace 2 Could not find QZwDb node object for nosuch")) << join(out);
    EXPECT_FALSE(has(out, "trace 2 Could not find QZwDb node object for <none>")) << join(out);
}

TEST_F(CollectorJvm, TheFullyQualifiedNameComesFromThePrivateHostsFile) {
    startZrcold();
    // One entry for each way to a name: .10 has a dotted first name, .11 has one only among its
    // aliases, and .12 has none, so its address is the answer.
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts",
                                    "127.0.0.1 localhost\n192.0.2.10 gw.example.net gw\n"
                                    "192.0.2.11 bare alias alias.example.org\n192.0.2.12 plain\n"));
    // Limits host lookups to the file, so that an address without an entry is not asked of a name
    // server and the result does not depend on the network.
    ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "hosts: files\n"));
    Lines out = run({"trace 0", "init station", "fqdn 192.0.2.10", "fqdn 192.0.2.11", "fqdn 192.0.2.12",
                     "fqdn gw.example.net", "fqdn 192.0.2", "fqdn 192.0.2.99"});
    Lines got;
    for (const std::string& l : out)
        if (l.rfind("fqdn ", 0) == 0) got.push_back(l);
    // A name, a text that is no address and an address without an entry give "".
    EXPECT_EQ((Lines{"fqdn gw.example.net", "fqdn alias.example.org", "fqdn 192.0.2.12", "fqdn ", "fqdn ", "fqdn "}),
              got)
        << join(out);
}

// Fixes the character set to ISO-8859-1, where each byte is one character. The single byte E9
// becomes U+00E9, and the two bytes C3 A9 of the host name become the two characters U+00C3 and
// U+00A9.
TEST_F(CollectorJvm, BytesAboveAsciiAreDecodedByTheVmsCharacterSet) {
    startZrcold();
    const QZwObjectId node = QZwDbCreateObjectBySelectionName("caf\xe9");
    text(node, "IP Hostname", "caf\xe9");
    Lines out = run({"trace 0", "init st\xc3\xa9", "node " + std::to_string(node)},
                    {"JAVA_TOOL_OPTIONS=-Dfile.encoding=ISO-8859-1"});
    // The host name from Java arrives as its UTF-8 text and goes back
    // through the same decoding as stored text. A node without a status has
    // the map library's -1.
    EXPECT_TRUE(has(out, "ZrNode caf\\u00E9 st\\u00C3\\u00A9 " + std::to_string(node) + " -1 null null")) << join(out);
}

// The two texts take different ways: the host name comes back as part of a data object, the
// collection name inside a trace message. Neither may be cut on its way.
TEST_F(CollectorJvm, LongTextsFromOutsideArriveWhole) {
    startZrcold();
    const std::string host(3000, 'h'), name(2000, 'c');
    const QZwObjectId node = QZwDbCreateObjectBySelectionName("n1");
    status(node, 2);
    Lines out = run({"trace 2", "init " + host, "node " + std::to_string(node), "collection " + name});
    EXPECT_TRUE(has(out, "ZrNode null " + host + " " + std::to_string(node) + " 2 null null")) << join(out);
    EXPECT_TRUE(has(out, "trace 0 Could not find QZwDb collection object for " + name)) << join(out);
}

TEST_F(CollectorJvm, TheEventLoopHandsTopologyEventsAndCollectionChangesToJava) {
    startZrcold();
    startTrapd();
    const QZwObjectId node = QZwDbCreateObjectBySelectionName("n1");
    // The node lacks the isDHCPClient flag, so the collection added below starts without members
    // and each later change comes from a flag the test sets or clears.
    flag(node, field("isNode"));
    const std::string out = "/tmp/collector.out", err = "/tmp/collector.err";
    // "refuse" stands before "loop" so that it is in force for the first event. The pid goes into
    // java_ at once, because "stay" keeps the VM alive until TearDown() kills it, also after a
    // failed assertion.
    java_ = jnitest::startJava("com.quarel.wsqc.collector.CollectorDriver",
                               {"trace 2", "refuse refuse-me", "init station", "loop", "stay"}, out, err);
    ASSERT_GT(java_, 0);
    // Events are sent only after the loop's signal, when its trap session is open.
    ASSERT_TRUE(jnitest::lineEventually(out, "threadIsRunning events"))
        << qztest::readFile(out) << qztest::readFile(err);

    event_infoEMS ei{};
    ASSERT_GT(open_event(&ei, 1, nullptr, QZE_ADDR_HOST), 0);
    // Unknown to the collector though its filter passes it; then one of the
    // collector's own; one the filter drops; one refused by Java.
    ASSERT_EQ(0, send_event(&ei, 58982417, "ignored", "", "", "default"));
    ASSERT_EQ(0, send_event(&ei, 58785794, "node1", "Node added", "", "default"));
    ASSERT_EQ(0, send_event(&ei, 58785799, "filtered", "", "", "default"));
    ASSERT_EQ(0, send_event(&ei, 58916865, "refuse-me", "Node down", "", "default"));
    ASSERT_EQ(0, QZeWaitHandled(&ei));
    close_event(&ei);
    // Name, agent, then the event's texts from its name on (its empty data adds nothing).
    ASSERT_TRUE(lineLike(out, "enqueue 58785794|node1|", "|node1|Node added|default")) << qztest::readFile(out);
    // The driver shows the text's line breaks as "|". The agent's address stands between the two
    // parts and is not fixed by the test, so start and end are matched apart.
    ASSERT_TRUE(lineLike(out, "refused 58916865|refuse-me|", "|refuse-me|Node down|default")) << qztest::readFile(out);

    // Collections through zrUtil: added, a member added as the daemon
    // re-reads, deleted.
    auto zrUtil = [](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {qztest::binPath("zrUtil")};
        argv.insert(argv.end(), args.begin(), args.end());
        qztest::RunResult r = qztest::runProgram(argv);
        EXPECT_EQ(0, r.exitCode()) << r.out << r.err;
    };
    // Each change waits for the notification of the one before, so the daemon cannot fold two
    // changes into one: 99990001 for the new collection, 99990003 for the new member, 99990004 for
    // its removal, 99990002 for the deletion.
    zrUtil({"a", "dhcp", "the DHCP clients", "isDHCPClient = true"});
    ASSERT_TRUE(jnitest::lineEventually(out, "enqueue 99990001|dhcp|")) << qztest::readFile(out);
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(node, QZwDbFieldNameToFieldId("isDHCPClient"), 1));
    ASSERT_TRUE(jnitest::lineEventually(out, "enqueue 99990003|dhcp|" + std::to_string(node) + "|"))
        << qztest::readFile(out);
    // Clearing the flag makes the condition false for the node, which takes it out of the
    // collection while the collection itself stays.
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(node, QZwDbFieldNameToFieldId("isDHCPClient"), 0));
    ASSERT_TRUE(jnitest::lineEventually(out, "enqueue 99990004|dhcp|" + std::to_string(node) + "|"))
        << qztest::readFile(out);
    zrUtil({"D", "dhcp"});
    ASSERT_TRUE(jnitest::lineEventually(out, "enqueue 99990002|dhcp|")) << qztest::readFile(out);

    const Lines lines = traced(jnitest::linesOf(qztest::readFile(out)));
    EXPECT_TRUE(has(lines, "trace 0 Unknown event = 58982417")) << join(lines);
    // Counted once: the refused event is reported and not offered to Java again.
    EXPECT_EQ(1u, startingWith(lines, "trace 2 Failed to put data on JMS queue, data = 58916865|refuse-me|"))
        << join(lines);
    // The "|" after the number separates an event handed to Java from the trace "Unknown event =
    // 58982417", which is expected. The filtered event must not show up at all, not even in a
    // debug line.
    for (const std::string& l : lines) {
        EXPECT_EQ(std::string::npos, l.find("58982417|")) << l;
        EXPECT_EQ(std::string::npos, l.find("filtered")) << l;
    }
    // Neither the unknown event nor the refused one has ended the loop.
    EXPECT_FALSE(has(lines, "loop returned"));
}

TEST_F(CollectorJvm, TheLoopFindsRestartedTrapAndCollectionDaemonsAgain) {
    startZrcold();
    startTrapd();
    const std::string out = "/tmp/collector.out", err = "/tmp/collector.err";
    java_ = jnitest::startJava("com.quarel.wsqc.collector.CollectorDriver", {"trace 1", "init station", "loop", "stay"},
                               out, err);
    ASSERT_GT(java_, 0);
    ASSERT_TRUE(jnitest::lineEventually(out, "threadIsRunning events"))
        << qztest::readFile(out) << qztest::readFile(err);
    // Hides the file's traced() inside this test. It waits for a trace line whose whole text after
    // the first ": " equals the message, reading the raw file because the VM is still writing it.
    auto traced = [&](const std::string& message) {
        return qztest::eventually(
            [&] {
                for (const std::string& l : jnitest::linesOf(qztest::readFile(out))) {
                    const size_t colon = l.find(": ");
                    if (colon != std::string::npos && l.compare(colon + 2, std::string::npos, message) == 0)
                        return true;
                }
                return false;
            },
            120000);
    };

    // trapd stops and comes back: the loop opens a new session and the next
    // event arrives.
    qztest::stopProgram(trapd_);
    // Cleared before the next assertion, which may leave the test with the daemon already stopped.
    trapd_ = -1;
    // The loss must be seen before trapd is started again, so the test proves a reopened session
    // and not one that went unnoticed.
    ASSERT_TRUE(traced("Lost the trap stream of trapd; opening a new session.")) << qztest::readFile(out);
    startTrapd();
    // The event below is sent only once the new session is open.
    ASSERT_TRUE(traced("Reopened the trap session.")) << qztest::readFile(out);
    event_infoEMS ei{};
    ASSERT_GT(open_event(&ei, 1, nullptr, QZE_ADDR_HOST), 0);
    ASSERT_EQ(0, send_event(&ei, 58785794, "again", "Node added", "", "default"));
    ASSERT_EQ(0, QZeWaitHandled(&ei));
    close_event(&ei);
    ASSERT_TRUE(lineLike(out, "enqueue 58785794|again|", "|again|Node added|default")) << qztest::readFile(out);

    // zrcold the same.
    qztest::stopProgram(zrcold_);
    zrcold_ = -1;
    ASSERT_TRUE(traced("Lost the connection to zrcold; connecting again.")) << qztest::readFile(out);
    startZrcold();
    // Looks for a part of the line, where traced() needs the complete message.
    ASSERT_TRUE(qztest::eventually(
        [&] { return qztest::readFile(out).find("Established connection to zrcold again") != std::string::npos; },
        120000))
        << qztest::readFile(out);
    // The collection is added after the reconnection, so its notification shows that the new
    // connection also delivers changes and not just answers.
    qztest::RunResult r = qztest::runProgram({qztest::binPath("zrUtil"), "a", "later", "added later", "isNode = true"});
    ASSERT_EQ(0, r.exitCode()) << r.out << r.err;
    ASSERT_TRUE(jnitest::lineEventually(out, "enqueue 99990001|later|")) << qztest::readFile(out);
}

TEST_F(CollectorJvm, QueriesOnAnotherThreadAndTheLoopsNotificationsTakeTurns) {
    startZrcold();
    startTrapd();
    const QZwObjectId node = QZwDbCreateObjectBySelectionName("n1");
    flag(node, field("isNode"));
    ASSERT_GE(zrCollectionOpen(), 0);
    // Created before the VM starts, with n1 as its one member, so every query of the "hammer" step
    // has the same known answer.
    ASSERT_EQ(0, zrCollectionAdd("nodes", "", "isNode = true", 0));
    const QZwFieldId collectionName = field("zrCollectionName");
    ASSERT_TRUE(qztest::eventually([&] { return QZwDbNameToObjectId(collectionName, "nodes") != 0; }, 30000));
    const QZwObjectId group = QZwDbNameToObjectId(collectionName, "nodes");
    const std::string out = "/tmp/collector.out", err = "/tmp/collector.err";
    // "hammer" asks for the group 1000 times while the loop's thread receives notifications; both
    // use the connection to zrcold within one process.
    java_ = jnitest::startJava("com.quarel.wsqc.collector.CollectorDriver",
                               {"trace 0", "init station", "loop", "hammer " + std::to_string(group) + " 1000", "stay"},
                               out, err);
    ASSERT_GT(java_, 0);
    ASSERT_TRUE(jnitest::lineEventually(out, "threadIsRunning events"))
        << qztest::readFile(out) << qztest::readFile(err);
    const std::vector<std::string> names = {"c1", "c2", "c3", "c4", "c5"};
    // These additions make the daemon send notifications while the queries are going on, so
    // replies and notifications can meet.
    for (const std::string& n : names) ASSERT_EQ(0, zrCollectionAdd(n.c_str(), "", "isNode = true", 0));
    for (const std::string& n : names)
        EXPECT_TRUE(jnitest::lineEventually(out, "enqueue 99990001|" + n + "|")) << qztest::readFile(out);
    ASSERT_TRUE(jnitest::lineEventually(out, "hammered 1000")) << qztest::readFile(out) << qztest::readFile(err);
    // Every query found the one member.
    const Lines lines = jnitest::linesOf(qztest::readFile(out));
    // Exactly 1000: an answer that was lost or mixed up with a notification would give another
    // member list and lower the count.
    EXPECT_EQ(1000u, countOf(lines, "ZrKohort.addMembers [" + std::to_string(node) + "]"));
    // Works on the raw lines, since the level stands before the file and line prefix.
    EXPECT_EQ(0u, startingWith(lines, "trace 0")) << qztest::readFile(out);
}

TEST_F(CollectorJvm, WithoutTheTrapDaemonTheLoopReturnsToJava) {
    startZrcold();
    // "join" waits for the loop's thread, so the VM ends by itself and run() can be used. A loop
    // that kept trying for a first session would never let this step finish.
    Lines out = run({"trace 0", "init station", "loop", "join"});
    ASSERT_TRUE(has(out, "loop returned")) << join(out);
    // The reason of the trap session's failure, and no start-up signal from the loop.
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& l) { return l.rfind("trace 0   ", 0) == 0; }))
        << join(out);
    EXPECT_FALSE(has(out, "threadIsRunning events")) << join(out);
}

}  // namespace
