// QZwdbInterface's natives in a real VM over a real object database: the
// field definitions reported once, values as Properties texts, lookups by
// address, node services and target resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "jvm.h"
#include "objdb_setup.h"

namespace {

struct Station {
    std::map<std::string, QZwFieldId> field;
    std::map<std::string, QZwObjectId> object;
    std::map<QZwFieldId, std::string> definition;  // the expected callback line of each field
};

QZwFieldId makeField(Station& s, const char* name, int type, unsigned flags) {
    QZwFieldId id = QZwDbCreateField(name, type, flags);
    EXPECT_NE(0u, id) << name << ": " << QZwErrorMsg(QZwError());
    s.field[name] = id;
    return id;
}

QZwObjectId makeObject(Station& s, const std::string& name) {
    QZwObjectId id = QZwDbCreateObjectBySelectionName(name.c_str());
    EXPECT_NE(0u, id) << name;
    s.object[name] = id;
    return id;
}

// Two nodes with interfaces on one network, two services of node1 and an
// object holding one value of each type.
Station buildStation() {
    Station s;
    EXPECT_TRUE(qztest::openObjectDatabase()) << QZwErrorMsg(QZwError());
    s.field["Selection Name"] = QZW_SELECTION_NAME_FIELD_ID;
    makeField(s, "IP Hostname", qzwStringField, QZW_NAME_FIELD);
    makeField(s, "IP Address", qzwStringField, 0);
    makeField(s, "isInterface", qzwBooleanField, QZW_CAPABILITY_FIELD);
    makeField(s, "isNode", qzwBooleanField, QZW_CAPABILITY_FIELD);
    makeField(s, "isFTP", qzwBooleanField, QZW_CAPABILITY_FIELD);
    makeField(s, "SNMP ifPhysAddr", qzwStringField, 0);
    makeField(s, "TopM Node ID", qzwIntField, 0);
    makeField(s, "TopM Network ID", qzwIntField, 0);
    makeField(s, "Service Status", qzwIntField, 0);
    makeField(s, "Down Time", qzwIntField, 0);
    QZwFieldId state = makeField(s, "IP Status", qzwEnumField, QZW_GENERAL_FIELD);
    EXPECT_TRUE(qztest::nameEnumValues(state, {"Unknown", "Normal", "Marginal", "Critical"}));
    makeField(s, "Notes", qzwStringField, QZW_LIST_FIELD);

    QZwObjectId node1 = makeObject(s, "node1");
    QZwObjectId node2 = makeObject(s, "node2");
    QZwObjectId net = makeObject(s, "net1");
    for (QZwObjectId n : {node1, node2}) QZwDbSetFieldBooleanValue(n, s.field["isNode"], 1);
    EXPECT_EQ(0, QZwDbSetHostname(node1, "node1.example"));
    EXPECT_EQ(0, QZwDbSetHostname(node2, "node2.example"));
    QZwDbSetFieldBooleanValue(node1, s.field["isFTP"], 1);
    struct Interface {
        const char* name;
        QZwObjectId node;
        const char* address;
        const char* mac;
    } interfaces[] = {
        {"node1.if1", node1, "10.0.0.1", "00:11:22:33:44:55"},
        {"node1.if2", node1, "10.0.0.2", "00:11:22:33:44:66"},
        {"node2.if1", node2, "10.0.0.2", "00:11:22:33:44:66"},
    };
    for (const Interface& i : interfaces) {
        QZwObjectId o = makeObject(s, i.name);
        QZwDbSetFieldBooleanValue(o, s.field["isInterface"], 1);
        QZwDbSetFieldIntegerValue(o, s.field["TopM Node ID"], static_cast<int>(i.node));
        QZwDbSetFieldIntegerValue(o, s.field["TopM Network ID"], static_cast<int>(net));
        QZwDbSetFieldStringValue(o, s.field["IP Address"], i.address);
        QZwDbSetFieldStringValue(o, s.field["SNMP ifPhysAddr"], i.mac);
    }
    QZwObjectId ftp = makeObject(s, "nodeA:ftpXYZ");
    QZwObjectId web = makeObject(s, "nodeA:webXYZ");
    QZwDbSetFieldIntegerValue(ftp, s.field["TopM Node ID"], static_cast<int>(node1));
    QZwDbSetFieldIntegerValue(web, s.field["TopM Node ID"], static_cast<int>(node1));
    QZwDbSetFieldIntegerValue(ftp, s.field["Service Status"], 3);
    QZwDbSetFieldIntegerValue(web, s.field["Service Status"], 1);
    QZwDbSetFieldIntegerValue(ftp, s.field["Down Time"], 120);

    QZwObjectId props = makeObject(s, "props1");
    QZwDbSetFieldIntegerValue(props, s.field["Service Status"], -5);
    QZwDbSetFieldBooleanValue(props, s.field["isNode"], 1);
    QZwDbSetFieldBooleanValue(props, s.field["isFTP"], 0);
    QZwDbSetFieldStringValue(props, s.field["IP Address"], "caf\xc3\xa9");
    QZwDbSetFieldEnumByValue(props, state, 2);
    QZwListFieldEntry e{};
    e.un.string_val = const_cast<char*>("a note");
    QZwListFieldValue lv = {1, &e};
    QZwFieldValue listValue{};
    listValue.is_list = 1;
    listValue.field_type = qzwStringField;
    listValue.un.list_val = &lv;
    EXPECT_EQ(0, QZwDbSetFieldValue(props, s.field["Notes"], &listValue)) << QZwErrorMsg(QZwError());
    makeObject(s, "empty1");
    QZwDone();
    return s;
}

std::string id(QZwObjectId o) { return std::to_string(o); }

std::vector<std::string> runScript(const std::vector<std::string>& commands, std::string* err = nullptr) {
    std::string input;
    for (const std::string& c : commands) input += c + "\n";
    qztest::RunResult r = jnitest::runJava("com.quarel.zorvane.qzwdb2.server.QZwdbInterface", {}, input);
    EXPECT_EQ(0, r.exitCode()) << r.err;
    if (err) *err = r.err;
    return jnitest::linesOf(r.out);
}


TEST(ObjdbJvm, ReportsEveryFieldOnceAtOpenAndAFieldMetLaterBeforeItsValue) {
    Station s = buildStation();
    std::string err;
    std::vector<std::string> out = runScript({"open", "openFieldInfoCache"}, &err);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ("open -> 0", out.front());
    EXPECT_EQ("openFieldInfoCache -> done", out.back());
    std::multiset<std::string> got(out.begin() + 1, out.end() - 1);
    auto def = [&](const char* kind, const char* name, unsigned flags) {
        return std::string(kind) + " " + name + " " + std::to_string(s.field[name]) + " " + std::to_string(flags);
    };
    std::multiset<std::string> want = {
        def("addStringFieldInfo", "Selection Name", QZW_NAME_FIELD | QZW_LOCATE_FIELD | QZW_GENERAL_FIELD),
        def("addStringFieldInfo", "IP Hostname", QZW_NAME_FIELD),
        def("addStringFieldInfo", "IP Address", 0),
        def("addBooleanFieldInfo", "isInterface", QZW_CAPABILITY_FIELD),
        def("addBooleanFieldInfo", "isNode", QZW_CAPABILITY_FIELD),
        def("addBooleanFieldInfo", "isFTP", QZW_CAPABILITY_FIELD),
        def("addStringFieldInfo", "SNMP ifPhysAddr", 0),
        def("addIntFieldInfo", "TopM Node ID", 0),
        def("addIntFieldInfo", "TopM Network ID", 0),
        def("addIntFieldInfo", "Service Status", 0),
        def("addIntFieldInfo", "Down Time", 0),
        def("addEnumFieldInfo", "IP Status", QZW_GENERAL_FIELD) + " [Unknown, Normal, Marginal, Critical]",
        def("addStringFieldInfo", "Notes", QZW_LIST_FIELD),
    };
    EXPECT_EQ(want, got);
    // The fields this database lacks were named once each at open.
    for (const char* missing : {"SNMP sysDescr", "vendor", "SNMPAgent"})
        EXPECT_NE(std::string::npos, err.find(std::string("Could not obtain field id for field: ") + missing + "\n"));
}

TEST(ObjdbJvm, GivesValuesAsTextsAndLeavesListsOut) {
    Station s = buildStation();
    const std::string props1 = id(s.object["props1"]);
    qztest::writeFile("/tmp/script", "open\nopenFieldInfoCache\nawait /tmp/go\nvalues " + props1 + "\nvalues " +
                                         props1 + "\nvalues " + id(s.object["empty1"]) + "\nvalues 999999\nend\n");
    pid_t vm = jnitest::startJava("com.quarel.zorvane.qzwdb2.server.QZwdbInterface", {"/tmp/script"}, "/tmp/out",
                                  "/tmp/err");
    ASSERT_GT(vm, 0);
    ASSERT_TRUE(jnitest::lineEventually("/tmp/out", "openFieldInfoCache -> done")) << qztest::readFile("/tmp/err");
    // A field made after the cache opened is reported before its value.
    ASSERT_EQ(0, QZwDbInit());
    QZwFieldId late = QZwDbCreateField("Late", qzwIntField, 0);
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(s.object["props1"], late, 7));
    QZwDone();
    qztest::writeFile("/tmp/go", "");
    ASSERT_TRUE(jnitest::lineEventually("/tmp/out", "end -> unknown command")) << qztest::readFile("/tmp/err");
    EXPECT_EQ(0, qztest::waitExit(vm, 60000));
    std::vector<std::string> out = jnitest::linesOf(qztest::readFile("/tmp/out"));
    auto at = std::find(out.begin(), out.end(), "await -> done");
    ASSERT_NE(out.end(), at);
    const std::string props = "values -> IP Address=caf\xc3\xa9|IP Status=Marginal|Late=7|Selection Name=props1|"
                              "Service Status=-5|isFTP=FALSE|isNode=TRUE";
    std::vector<std::string> want = {
        "addIntFieldInfo Late " + std::to_string(late) + " 0", props, props,
        // An object with only its name still has that value.
        "values -> Selection Name=empty1", "values -> null", "end -> unknown command"};
    EXPECT_EQ(want, std::vector<std::string>(at + 1, out.end()));
}

TEST(ObjdbJvm, ReadsOneFieldOfManyObjectsWithDefaults) {
    Station s = buildStation();
    const std::string status = std::to_string(s.field["Service Status"]);
    const std::string ftpField = std::to_string(s.field["isFTP"]);
    std::vector<std::string> out = runScript({
        "open",
        "ints " + status + " " + id(s.object["nodeA:ftpXYZ"]) + " " + id(s.object["node1"]) + " " +
            id(s.object["props1"]),
        "ints " + status,
        "bools " + ftpField + " true " + id(s.object["node1"]) + " " + id(s.object["props1"]) + " " +
            id(s.object["node2"]),
        "bools " + ftpField + " false " + id(s.object["node2"]),
        "capability " + std::to_string(s.field["isFTP"]),
    });
    std::vector<std::string> want = {"open -> 0",
                                     "ints -> [3, -1, -5]",
                                     "ints -> []",
                                     "bools -> [true, false, true]",
                                     "bools -> [false]",
                                     "capability -> [" + id(s.object["node1"]) + "]"};
    EXPECT_EQ(want, out);
}

TEST(ObjdbJvm, MatchesAddressesOnlyAsStoredAndNamesAnAddressHeldTwice) {
    Station s = buildStation();
    std::string err;
    std::vector<std::string> out = runScript(
        {"open", "ipAddressToObjectId 10.0.0.1", "ipAddressToObjectId 10.0.0.01", "ipAddressToObjectId 10.0.0.2",
         "ipAddressToObjectId -", "macAddressToObjectId 00:11:22:33:44:55", "macAddressToObjectId 00:11:22:33:44:66",
         "macAddressToObjectId 00-11-22-33-44-55", "getIPAddressFieldValue " + id(s.object["node1.if1"]),
         "getIPAddressFieldValue " + id(s.object["node1"])},
        &err);
    std::vector<std::string> want = {"open -> 0",
                                     "ipAddressToObjectId -> " + id(s.object["node1.if1"]),
                                     "ipAddressToObjectId -> -1",
                                     "ipAddressToObjectId -> " + id(s.object["node1.if2"]),
                                     "ipAddressToObjectId -> -1",
                                     "macAddressToObjectId -> " + id(s.object["node1.if1"]),
                                     "macAddressToObjectId -> " + id(s.object["node1.if2"]),
                                     "macAddressToObjectId -> -1",
                                     "getIPAddressFieldValue -> 10.0.0.1",
                                     "getIPAddressFieldValue -> null"};
    EXPECT_EQ(want, out);
    EXPECT_NE(std::string::npos,
              err.find("ipAddressToObjectId() detected that >1 interface contains IP Address 10.0.0.2\n"));
    EXPECT_NE(std::string::npos,
              err.find("macAddressToObjectId() detected that >1 interface contains MAC address 00:11:22:33:44:66\n"));
}

TEST(ObjdbJvm, ListsInterfacesAndLooksUpNames) {
    Station s = buildStation();
    std::vector<std::string> out = runScript({
        "open", "nodeInterfaces " + id(s.object["node1"]), "networkInterfaces " + id(s.object["net1"]),
        "nodeInterfaces 999999", "selectionNameToObjectId node1", "selectionNameToObjectId nobody",
        "selectionNameToObjectId -", "hostNameToObjectId node2.example", "hostNameToObjectId nobody.example",
        "objectIdToSelectionName " + id(s.object["node2"]), "objectIdToSelectionName 999999",
    });
    std::vector<std::string> want = {
        "open -> 0",
        "nodeInterfaces -> [" + id(s.object["node1.if1"]) + ", " + id(s.object["node1.if2"]) + "]",
        "networkInterfaces -> [" + id(s.object["node1.if1"]) + ", " + id(s.object["node1.if2"]) + ", " +
            id(s.object["node2.if1"]) + "]",
        "nodeInterfaces -> []",
        "selectionNameToObjectId -> " + id(s.object["node1"]),
        "selectionNameToObjectId -> -1",
        "selectionNameToObjectId -> -1",
        "hostNameToObjectId -> " + id(s.object["node2"]),
        "hostNameToObjectId -> -1",
        "objectIdToSelectionName -> node2",
        "objectIdToSelectionName -> null",
    };
    EXPECT_EQ(want, out);
}

TEST(ObjdbJvm, ReportsANodesServicesByTheirNames) {
    Station s = buildStation();
    std::vector<std::string> out = runScript({"open", "services " + id(s.object["node1"]),
                                              "services " + id(s.object["node2"])});
    std::vector<std::string> want = {"open -> 0", "addNodeService ftp 3 120", "addNodeService web 1 -1",
                                     "services -> 2", "services -> 0"};
    EXPECT_EQ(want, out);
}

TEST(ObjdbJvm, ResolvesATargetByHostNameThenByAddress) {
    Station s = buildStation();
    std::vector<std::string> out = runScript({"open", "resolveTarget node2.example 10.0.0.1",
                                              "resolveTarget unknown.example 10.0.0.1", "resolveTarget - 10.0.0.1",
                                              "resolveTarget unknown.example 10.9.9.9", "resolveTarget - -"});
    std::vector<std::string> want = {"open -> 0",
                                     "resolveTarget -> node2.example",
                                     "resolveTarget -> node1.example",
                                     "resolveTarget -> node1.example",
                                     "resolveTarget -> null",
                                     "resolveTarget -> null"};
    EXPECT_EQ(want, out);
}

TEST(ObjdbJvm, AnswersEmptilyWhenCalledOutOfOrder) {
    Station s = buildStation();
    std::vector<std::string> out = runScript({
        "values " + id(s.object["props1"]), "ipAddressToObjectId 10.0.0.1", "selectionNameToObjectId node1",
        "nodeInterfaces " + id(s.object["node1"]), "services " + id(s.object["node1"]),
        "open", "values " + id(s.object["props1"]),
        "openFieldInfoCache", "close", "values " + id(s.object["props1"]),
    });
    std::vector<std::string> want = {"values -> null",
                                     "ipAddressToObjectId -> -1",
                                     "selectionNameToObjectId -> -1",
                                     "nodeInterfaces -> []",
                                     "services -> 0",
                                     "open -> 0",
                                     "values -> null"};
    ASSERT_GE(out.size(), want.size());
    EXPECT_EQ(want, std::vector<std::string>(out.begin(), out.begin() + want.size()));
    EXPECT_EQ("close -> done", out[out.size() - 2]);
    EXPECT_EQ("values -> null", out.back());
}

TEST(ObjdbJvm, OpenGivesTheDatabasesRefusalAndResolvesNothing) {
    // No database was made in this test's private tree.
    std::string err;
    std::vector<std::string> out = runScript({"open", "openFieldInfoCache", "values 1"}, &err);
    ASSERT_FALSE(out.empty());
    EXPECT_NE("open -> 0", out[0]);
    EXPECT_EQ(std::string::npos, err.find("Could not obtain field id"));
    EXPECT_EQ((std::vector<std::string>{out[0], "openFieldInfoCache -> done", "values -> null"}), out);
}

}  // namespace
