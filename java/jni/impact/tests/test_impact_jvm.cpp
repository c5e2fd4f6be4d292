// The service-impact natives in a real VM over a real object database.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "jvm.h"
#include "objdb_setup.h"

namespace {

// Stores a small topology, then drives the Java class with one command per input line and compares
// its answers in order. Each command gives exactly one line of output, so the expected list runs
// parallel to the input.
TEST(ImpactJvm, ServicesNetworksAndHostNames) {
    ASSERT_TRUE(qztest::openObjectDatabase()) << QZwErrorMsg(QZwError());
    std::map<std::string, QZwFieldId> f;
    // The creation order matters: the services are expected back as isFTP, isWeb, isMail, although
    // the commands add isMail first.
    for (const char* c : {"isFTP", "isWeb", "isMail", "isInterface"})
        f[c] = QZwDbCreateField(c, qzwBooleanField, QZW_CAPABILITY_FIELD);
    f["IP Hostname"] = QZwDbCreateField("IP Hostname", qzwStringField, QZW_NAME_FIELD);
    f["Network Address"] = QZwDbCreateField("Network Address", qzwStringField, QZW_NAME_FIELD);
    f["TopM Network ID"] = QZwDbCreateField("TopM Network ID", qzwIntField, 0);
    f["TopM Node ID"] = QZwDbCreateField("TopM Node ID", qzwIntField, 0);
    QZwObjectId a = QZwDbCreateObjectBySelectionName("a");
    QZwObjectId b = QZwDbCreateObjectBySelectionName("b");
    QZwDbSetHostname(a, "a.example");
    QZwDbSetFieldBooleanValue(a, f["isFTP"], 1);
    QZwDbSetFieldBooleanValue(a, f["isWeb"], 1);
    QZwDbSetFieldBooleanValue(a, f["isMail"], 1);
    // The field is present on b but false, so a check for mere presence would wrongly report a
    // service. b also gets no host name, which gives the null answer to its host command.
    QZwDbSetFieldBooleanValue(b, f["isWeb"], 0);
    QZwObjectId net = QZwDbCreateObjectBySelectionName("net");
    QZwDbSetFieldStringValue(net, f["Network Address"], "10.1.0.0");
    QZwObjectId bare = QZwDbCreateObjectBySelectionName("bare");
    QZwDbSetFieldStringValue(bare, f["Network Address"], "10.2.0.0");
    // Two interfaces of a and one of b in net; one interface in bare without a node.
    for (QZwObjectId owner : {a, a, b}) {
        // The counter gives the interfaces distinct names: if0, if1 and if2.
        static int n = 0;
        QZwObjectId i = QZwDbCreateObjectBySelectionName(("if" + std::to_string(n++)).c_str());
        QZwDbSetFieldBooleanValue(i, f["isInterface"], 1);
        QZwDbSetFieldIntegerValue(i, f["TopM Network ID"], static_cast<int>(net));
        QZwDbSetFieldIntegerValue(i, f["TopM Node ID"], static_cast<int>(owner));
    }
    QZwObjectId lone = QZwDbCreateObjectBySelectionName("lone");
    QZwDbSetFieldBooleanValue(lone, f["isInterface"], 1);
    QZwDbSetFieldIntegerValue(lone, f["TopM Network ID"], static_cast<int>(bare));
    // This process finishes with the database before the Java process opens it.
    QZwDone();

    // Object ids are assigned by the database, so both the commands and the expected lines are
    // built from the values it returned.
    const std::string as = std::to_string(a), bs = std::to_string(b);
    std::string input;
    for (const std::string& c : std::vector<std::string>{
             "byId " + as, "init", "byId 0", "byId " + as, "add isMail", "add isFTP", "add isFTP",
             "addFromThread isWeb", "add noSuchField", "byId " + as, "byHost a.example", "byHost nobody.example",
             "byId " + bs, "network 10.1.0.0", "network 10.2.0.0", "network 10.9.0.0", "host " + as, "host " + bs,
             "init", "byId " + as})
        input += c + "\n";
    // The sequence covers the states in turn: before initialisation, initialised with nothing
    // monitored, fields added (one twice, one from another thread, one unknown), and a second
    // initialisation that must forget them.
    qztest::RunResult r = jnitest::runJava("com.quarel.qye.actions.util.ServiceImpact", {}, input);
    ASSERT_EQ(0, r.exitCode()) << r.err;
    std::vector<std::string> want = {
        "byId -> null",  // nothing works before the initialisation
        "init -> true",
        "byId -> null",
        "byId -> null",  // no field monitored yet
        "add -> done",
        "add -> done",
        "add -> done",
        "addFromThread -> done",
        "add -> done",
        // Capability list order; the name the Java side gave.
        "byId -> [isFTP, isWeb, isMail]",
        "byHost -> [isFTP, isWeb, isMail]",
        "byHost -> null",
        "byId -> null",  // b's only capability is false
        "network -> [" + as + ", " + as + ", " + bs + "]",
        "network -> []",
        "network -> null",
        "host -> a.example",
        "host -> null",
        "init -> true",
        "byId -> null",  // a new initialisation starts a new table
    };
    EXPECT_EQ(want, jnitest::linesOf(r.out)) << r.err;
}

}  // namespace
