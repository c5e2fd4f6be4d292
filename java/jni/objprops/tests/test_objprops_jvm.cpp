// The object-properties pages in a real VM over a real object database.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "jvm.h"
#include "objdb_setup.h"

namespace {

// Fixture whose SetUp fills the object database anew for each test: one node, three interfaces
// that point back at it, and one bare object. The data is written from this process, while the
// pages under test run in a Java process that run() starts and that opens the database itself.
class ObjpropsJvm : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT leaves SetUp at once, and gtest then skips the test body, so no test
        // runs against a half-filled database.
        ASSERT_TRUE(qztest::openObjectDatabase()) << QZwErrorMsg(QZwError());
        struct F {
            const char* name;
            int type;
            unsigned flags;
        } fields[] = {
            {"vendor", qzwEnumField, 0},          {"SNMPAgent", qzwEnumField, 0},
            {"isSNMPSupported", qzwBooleanField, 0}, {"isSNMPProxied", qzwBooleanField, 0},
            {"IP Status", qzwEnumField, 0},       {"SNMP sysDescr", qzwStringField, 0},
            {"SNMP sysLocation", qzwStringField, 0}, {"SNMP sysObjectID", qzwStringField, 0},
            {"SNMP sysContact", qzwStringField, 0}, {"SNMP ifDescr", qzwStringField, 0},
            {"IP Subnet Mask", qzwStringField, 0}, {"SNMP ifPhysAddr", qzwStringField, 0},
            {"SNMP ifType", qzwEnumField, 0},     {"IP Address", qzwStringField, 0},
            {"isInterface", qzwBooleanField, QZW_CAPABILITY_FIELD}, {"TopM Node ID", qzwIntField, 0},
            {"isNode", qzwBooleanField, QZW_CAPABILITY_FIELD},      {"IP Hostname", qzwStringField, QZW_NAME_FIELD},
        };
        // The ids must be in f_ before the lines below use them. operator[] inserts 0 for a name
        // that is not in the table, so a misspelt field name shows up as id 0 and not as a lookup
        // error.
        for (const F& f : fields) f_[f.name] = QZwDbCreateField(f.name, f.type, f.flags);
        ASSERT_TRUE(qztest::nameEnumValues(f_["vendor"], {"Unset", "Acme"}));
        ASSERT_TRUE(qztest::nameEnumValues(f_["SNMPAgent"], {"Unset", "Acme Agent"}));
        // The position in the list is the stored value: 0 is Unknown, 1 Normal, 2 Marginal, 3
        // Critical, 4 Down. The statuses set below rely on this order.
        ASSERT_TRUE(qztest::nameEnumValues(f_["IP Status"], {"Unknown", "Normal", "Marginal", "Critical", "Down"}));
        ASSERT_TRUE(qztest::nameEnumValues(f_["SNMP ifType"], {"other", "ethernetCsmacd"}));
        node_ = QZwDbCreateObjectBySelectionName("node1");
        // Differs from the selection name on purpose of the checks: the general page is expected
        // to show node1 and the other page node1.example.
        QZwDbSetHostname(node_, "node1.example");
        QZwDbSetFieldBooleanValue(node_, f_["isNode"], 1);
        QZwDbSetFieldEnumByValue(node_, f_["vendor"], 1);
        QZwDbSetFieldEnumByValue(node_, f_["SNMPAgent"], 1);
        QZwDbSetFieldBooleanValue(node_, f_["isSNMPSupported"], 1);
        QZwDbSetFieldEnumByValue(node_, f_["IP Status"], 1);
        // sysLocation, sysObjectID and isSNMPProxied are created as fields but get no value here;
        // the expected lines show them as [] and false.
        QZwDbSetFieldStringValue(node_, f_["SNMP sysDescr"], "a router");
        QZwDbSetFieldStringValue(node_, f_["SNMP sysContact"], "ops");
        struct I {
            const char* name;
            int status;
            // The three statuses cover the mapping on the page: 4 (Down) is expected as Down,
            // while 2 (Marginal) and 0 (Unknown) are both expected as Up.
            const char* address;
        } interfaces[] = {{"node1.en0", 4, "10.0.0.1"}, {"node1.en1", 2, "10.0.0.2"}, {"node1.en2", 0, "10.0.0.3"}};
        for (const I& i : interfaces) {
            QZwObjectId o = QZwDbCreateObjectBySelectionName(i.name);
            QZwDbSetFieldBooleanValue(o, f_["isInterface"], 1);
            // This id ties the interface to its node; without it the other page would have no rows
            // to list for node1.
            QZwDbSetFieldIntegerValue(o, f_["TopM Node ID"], static_cast<int>(node_));
            QZwDbSetFieldEnumByValue(o, f_["IP Status"], i.status);
            QZwDbSetFieldStringValue(o, f_["IP Address"], i.address);
            QZwDbSetFieldStringValue(o, f_["SNMP ifDescr"], i.name);
            QZwDbSetFieldStringValue(o, f_["IP Subnet Mask"], "255.255.255.0");
            QZwDbSetFieldEnumByValue(o, f_["SNMP ifType"], 1);
        }
        plain_ = QZwDbCreateObjectBySelectionName("plain1");
        // Ends this process's session after the last write and before Java opens its own.
        QZwDone();
    }
    // Feeds the commands to the Java program's input, one per line, the last one ended by a line
    // end too.
    qztest::RunResult run(const std::vector<std::string>& commands) {
        std::string input;
        for (const std::string& c : commands) input += c + "\n";
        return jnitest::runJava("com.quarel.zorvane.objectproperties.server.ObjectProperties", {}, input);
    }

    // Field name to the id the database gave it.
    std::map<std::string, QZwFieldId> f_;
    QZwObjectId node_ = 0, plain_ = 0;
};

TEST_F(ObjpropsJvm, FillsTheGeneralAndOtherPagesWithOneRowPerInterface) {
    // The ids are given out at run time, so commands and expected lines are built from them.
    const std::string n = std::to_string(node_), p = std::to_string(plain_);
    qztest::RunResult r = run({"open", "open", "general " + n, "other " + n, "events " + n, "general " + p,
                               "other " + p, "close", "select node1", "select nobody", "general " + n});
    // The streamed r.err shows what the Java side printed when the exit code is not 0.
    ASSERT_EQ(0, r.exitCode()) << r.err;
    std::vector<std::string> want = {
        "open -> true",
        "open -> true",
        "setObjPropGeneralData [node1] [] [Acme] [Acme Agent] true false",
        "general -> done",
        "setObjPropOtherData [node1.example] [Normal] [a router] [] [] [ops]",
        "addInterfaceInfo [node1.en0] [Down] [10.0.0.1] [255.255.255.0] [] [ethernetCsmacd]",
        "addInterfaceInfo [node1.en1] [Up] [10.0.0.2] [255.255.255.0] [] [ethernetCsmacd]",
        "addInterfaceInfo [node1.en2] [Up] [10.0.0.3] [255.255.255.0] [] [ethernetCsmacd]",
        "other -> done",
        "events -> done",
        "setObjPropGeneralData [plain1] [] [] [] false false",
        "general -> done",
        // Not a node: the page alone, no interface rows.
        "setObjPropOtherData [] [] [] [] [] []",
        "other -> done",
        "close -> done",
        "select -> " + n,
        "select -> 0",
        // Closing leaves the database open for the pages.
        "setObjPropGeneralData [node1] [] [Acme] [Acme Agent] true false",
        "general -> done",
    };
    // Compares the whole output in order, so an extra callback, a missing one or swapped interface
    // rows fail the test.
    EXPECT_EQ(want, jnitest::linesOf(r.out));
}

// Without an open command, each page still answers done but delivers no data, and select gives 0
// even for node1, which exists.
TEST_F(ObjpropsJvm, APageBeforeOpenMakesNoCallbackAndSaysWhy) {
    const std::string n = std::to_string(node_);
    qztest::RunResult r = run({"general " + n, "events " + n, "other " + n, "select node1"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ((std::vector<std::string>{"general -> done", "events -> done", "other -> done", "select -> 0"}),
              jnitest::linesOf(r.out));
    // The reasons go to the error stream; each is searched for on its own, so their order and any
    // text around them do not matter.
    for (const char* line : {"getObjPropGeneralData error: s_Initialized is FALSE",
                             "getObjPropEventsData error: s_Initialized is FALSE",
                             "getObjPropOtherData error: s_Initialized is FALSE"})
        EXPECT_NE(std::string::npos, r.err.find(line)) << r.err;
}

// A plain TEST without the fixture, so nothing here creates a database first. The program is
// expected to report false and still exit with 0.
TEST(ObjpropsJvmNoDatabase, OpenFailsWithTheDatabasesText) {
    qztest::RunResult r =
        jnitest::runJava("com.quarel.zorvane.objectproperties.server.ObjectProperties", {}, "open\n");
    ASSERT_EQ(0, r.exitCode()) << r.err;
    EXPECT_EQ("open -> false\n", r.out);
    // Position 0 means the error output must begin with this text; a match further on, or none,
    // fails.
    EXPECT_EQ(0u, r.err.find("QZwInit failed: ")) << r.err;
}

}  // namespace
