// Nodes and their interfaces mirrored into the real object database: their
// fields and interface lines, the retirement of a removed node, the
// correlation with the objects that the graph topology's rows made for the
// same device, and a node with more interfaces than its list holds.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GTMNotify.h"
#include "TableRow.h"
#include "qztest.h"
#include "topm_mirror.h"
#include "topo_log.h"
#include "vadoprotocol.h"

namespace {

std::string readAll(FILE* f) {
    fflush(f);
    rewind(f);
    std::string s;
    int c;
    while ((c = fgetc(f)) != EOF) s += static_cast<char>(c);
    return s;
}

QZwFieldId field(const char* name) { return QZwDbFieldNameToFieldId(name); }
std::string stringOf(QZwObjectId id, const char* name) {
    char* s = QZwDbGetFieldStringValue(id, field(name));
    std::string out = s ? s : "<unset>";
    free(s);
    return out;
}
int boolOf(QZwObjectId id, const char* name) { return QZwDbGetFieldBooleanValue(id, field(name)); }
int intOf(QZwObjectId id, const char* name) { return QZwDbGetFieldIntegerValue(id, field(name)); }
std::vector<std::string> listOf(QZwObjectId id, const char* name) {
    std::vector<std::string> out;
    QZwFieldValue* v = QZwDbGetFieldValue(id, field(name));
    if (v != nullptr && v->is_list)
        for (int i = 0; i < v->un.list_val->count; ++i) {
            const QZwListFieldEntry& e = v->un.list_val->list[i];
            out.push_back(v->field_type == qzwStringField ? std::string(e.un.string_val ? e.un.string_val : "")
                                                          : std::to_string(e.un.int_val));
        }
    QZwDbFreeFieldValue(v);
    return out;
}
bool has(const std::vector<std::string>& l, const std::string& v) {
    for (const std::string& e : l)
        if (e == v) return true;
    return false;
}

ipAddr_t ip(const char* dotted) { return inet_addr(dotted); }

class Nodes : public ::testing::Test {
protected:
    void SetUp() override {
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        qztest::RunResult r =
            qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                                std::string(QZ_SOURCE_DIR) + "/platform/qzw_fields/base.fields",
                                std::string(QZ_SOURCE_DIR) + "/topology/ipmap/conf/xxmap.fields"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
        ASSERT_EQ(0, QZwDbInit());
        th_.dbname = const_cast<char*>("campus");
        log_ = tmpfile();
        dblogUseStream(log_);
        ASSERT_EQ(0, initTopoQZwDbFields(&th_)) << log();
        ASSERT_NE(nullptr, TableRow::correlationVertexProtocol);
    }
    void TearDown() override {
        for (NodeInfo n : nodes_) freeNode(n);
        dblogStop();
        fclose(log_);
    }
    std::string log() { return readAll(log_); }

    NodeInfo node(const char* name) {
        NodeInfo n = newNode(name, 2, 0, 1);
        n->node_obj.obj_id = allocNodeObjectId(&th_, n);
        EXPECT_NE(0u, n->node_obj.obj_id);
        nodes_.push_back(n);
        return n;
    }
    IfInfo iface(NodeInfo n, const char* descr, uint32_t type, const char* addr, const char* mask,
                 std::vector<Octet> lla, flag_t flags = 0) {
        IfInfo i = newInterface(descr, type, 2, addr ? ip(addr) : 0, mask ? ip(mask) : 0, static_cast<int>(lla.size()),
                                lla.empty() ? nullptr : lla.data(), 0);
        i->if_obj.obj_flags |= flags;
        i->if_node = n;
        i->if_nodeid = n->node_obj.obj_id;
        i->if_obj.obj_id = allocIfObjectId(&th_, i, (flags & TOPO_ADMIN_DOWN) != 0);
        EXPECT_NE(0u, i->if_obj.obj_id);
        // Appended at the chain's end, as the engine lists them.
        IfInfo* at = &n->node_ifs;
        while (*at != nullptr) at = &(*at)->if_next;
        *at = i;
        ++n->node_ifcnt;
        return i;
    }
    // A row of the graph topology, as the daemon that feeds the rows hands it.
    QZwObjectId vertexRow(int protocol, const std::string& name) {
        OctetString n(name.data(), static_cast<unsigned>(name.size()));
        rowType r{};
        r.vertexEntry.vertexProtocol = protocol;
        r.vertexEntry.vertexName = &n;
        Entry e;
        e.setTableId(vertexTableId);
        e.setNotifId(gtmCreate);
        e.setNameBinding(_VERTEX_NAME_BINDING);
        e.setValidAttributes(0x3);
        e.setRow(r);
        GTMNotifyToRow(&e);
        return e.getApplVarId();
    }

    topoHandle_struct th_{};
    FILE* log_ = nullptr;
    std::vector<NodeInfo> nodes_;
};

TEST_F(Nodes, ANewNodeWithInterfacesOfSeveralKinds) {
    NodeInfo n = node("hosta");
    n->node_sysdescr = strdup("a router");
    n->node_obj.obj_flags |= TOPO_GATEWAY;
    n->node_flags2 |= 0x1;  // managed over HTTP
    IfInfo down = iface(n, "le0", 6, "10.2.3.4", "255.255.255.0", {0, 0, 0xAA, 0, 0, 1}, TOPO_ADMIN_DOWN);
    IfInfo bare = iface(n, "lo0", 24, nullptr, nullptr, {});
    IfInfo token = iface(n, "tr0", 9, nullptr, nullptr, {0, 0, 0xBB, 0, 0, 2});
    // A record whose status looks like no record's (0) is still the node's
    // interface: the walk goes on to the list's end.
    bare->if_obj.obj_status = 0;
    ASSERT_EQ(0, updateNodeQZwDbFields(&th_, n)) << log();
    EXPECT_EQ("0x0000BB000002", stringOf(token->if_obj.obj_id, "SNMP ifPhysAddr"));
    QZwObjectId obj = n->node_obj.obj_id;
    EXPECT_EQ(1, boolOf(obj, "isNode"));
    EXPECT_EQ(1, boolOf(obj, "isRouter"));
    EXPECT_EQ(1, boolOf(obj, "isIP"));
    EXPECT_EQ(1, boolOf(obj, "isSNMPSupported"));
    EXPECT_EQ("a router", stringOf(obj, "SNMP sysDescr"));
    EXPECT_EQ("http://hosta", stringOf(obj, "ManagementURL"));
    EXPECT_EQ(2, intOf(obj, "TopM Interface Count")) << "the bare interface is not listed";
    std::vector<std::string> lines = listOf(obj, "TopM Interface List");
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("10.2.3.4AD"));
    EXPECT_NE(std::string::npos, lines[0].find("255.255.255.0"));
    EXPECT_NE(std::string::npos, lines[0].find("0x0000AA000001"));
    EXPECT_NE(std::string::npos, lines[1].find("<None>"));
    EXPECT_NE(std::string::npos, lines[1].find("<Unknown>"));
    EXPECT_NE(std::string::npos, lines[1].find("0x0000BB000002"));
    // The node carries the box protocol under its host name.
    EXPECT_EQ("hosta", stringOf(obj, "IP Name"));
    EXPECT_TRUE(has(listOf(obj, "XXMAP Protocol List"), "IP"));

    QZwObjectId d = down->if_obj.obj_id;
    EXPECT_EQ("10.2.3.4AD", stringOf(d, "IP Address"));
    EXPECT_EQ("255.255.255.0", stringOf(d, "IP Subnet Mask"));
    EXPECT_EQ("0x0000AA000001", stringOf(d, "SNMP ifPhysAddr"));
    EXPECT_EQ(1, boolOf(d, "isInterface"));
    EXPECT_EQ(static_cast<int>(obj), intOf(d, "TopM Node ID"));
    EXPECT_EQ("<unset>", stringOf(bare->if_obj.obj_id, "IP Address"));
    EXPECT_EQ("<unset>", stringOf(token->if_obj.obj_id, "IP Subnet Mask"));
}

TEST_F(Nodes, ARemovedNodeRetiresItsInterfacesAndItself) {
    NodeInfo n = node("hostr");
    IfInfo a = iface(n, "le0", 6, "10.3.3.3", "255.255.0.0", {0, 0, 0xCC, 0, 0, 3});
    ASSERT_EQ(0, updateNodeQZwDbFields(&th_, n)) << log();
    QZwObjectId obj = n->node_obj.obj_id, io = a->if_obj.obj_id;
    ASSERT_EQ(1, QZwDbDoesObjectExist(io));
    n->node_obj.obj_flags |= TOPO_REMOVED;
    n->node_obj.obj_mflags = TOPO_CHG_FLAGS;
    a->if_obj.obj_mflags = 0;
    ASSERT_EQ(0, updateNodeQZwDbFields(&th_, n)) << log();
    EXPECT_TRUE(a->if_obj.obj_flags & TOPO_REMOVED);
    EXPECT_TRUE(a->if_obj.obj_mflags & TOPO_CHG_FLAGS);
    EXPECT_EQ(0, QZwDbDoesObjectExist(io));
    EXPECT_EQ(0, QZwDbDoesObjectExist(obj));
}

TEST_F(Nodes, InterfacesCorrelateWithTheRowsObjectsAndTheNodeWithItsBox) {
    // An ethernet vertex of the physical address and an IP vertex of the
    // address, as the rows mirrored them, and a box named like the host.
    QZwObjectId eth = vertexRow(6, "0000DD000004");
    QZwObjectId ipv = vertexRow(56, "10.4.4.4");
    ASSERT_GT(eth, 0u);
    ASSERT_GT(ipv, 0u);
    QZwObjectId box = QZwDbCreateObjectBySelectionName("box of hostc");
    Fields::oSetStringFieldI(box, "hostc", Fields::null_index, "IP Name", Fields::Selection_Name_index);
    Fields::AppendValToList(box, "IP", Fields::Protocol_List_index);
    Fields::oSetBoolFieldI(box, 1, Fields::isBox_index);

    NodeInfo n = node("hostc");
    IfInfo byPhys = iface(n, "le0", 6, nullptr, nullptr, {0, 0, 0xDD, 0, 0, 4});
    IfInfo byIp = iface(n, "le1", 6, "10.4.4.4", "255.0.0.0", {0, 0, 0xEE, 0, 0, 5});
    ASSERT_EQ(0, updateNodeQZwDbFields(&th_, n)) << log();

    QZwObjectId p = byPhys->if_obj.obj_id;
    EXPECT_EQ(1, boolOf(p, "XXMAP Merged By IP"));
    EXPECT_TRUE(has(listOf(p, "XXMAP Merged List"), std::to_string(eth)));
    EXPECT_EQ(1, boolOf(eth, "XXMAP isMerged"));
    EXPECT_EQ(p, QZwDbNameToObjectId(field("ethernet-csmacd Address"), "0000DD000004"));
    EXPECT_TRUE(has(listOf(p, "XXMAP Protocol Members"), "6"));
    EXPECT_TRUE(has(listOf(p, "XXMAP Protocol List"), "ethernet-csmacd"));
    EXPECT_EQ(listOf(p, "XXMAP Protocol List").size(), listOf(p, "XXMAP SAPs Used List").size());

    // The interface's object is the IP vertex's, found by its address: it
    // takes the interface type as the IP protocol's access point.
    QZwObjectId q = byIp->if_obj.obj_id;
    EXPECT_EQ(ipv, q);
    EXPECT_TRUE(has(listOf(q, "XXMAP Protocol Members"), "56"));
    EXPECT_EQ(std::vector<std::string>{"IP"}, listOf(q, "XXMAP Protocol List"));
    EXPECT_EQ(std::vector<std::string>{"6"}, listOf(q, "XXMAP SAPs Used List"));
    EXPECT_EQ("10.4.4.4", stringOf(q, "IP Address"));
    EXPECT_EQ(listOf(q, "XXMAP Protocol List").size(), listOf(q, "XXMAP SAPs Used List").size());

    // The node merged into the box of its host name.
    QZwObjectId obj = n->node_obj.obj_id;
    EXPECT_EQ(1, boolOf(obj, "XXMAP Merged By IP"));
    EXPECT_TRUE(has(listOf(obj, "XXMAP Merged List"), std::to_string(box)));
    EXPECT_EQ(1, boolOf(box, "XXMAP isMerged"));
    EXPECT_EQ(1, boolOf(obj, "isBox"));
    EXPECT_EQ(obj, QZwDbNameToObjectId(field("IP Name"), "hostc"));
}

// A node whose object went away behind the engine fails, and none of it
// is kept: its interfaces' fields were written in the same batch.
TEST_F(Nodes, AFailedNodeLeavesNothingOfItsInterfaces) {
    NodeInfo n = node("hostgone");
    IfInfo a = iface(n, "le0", 6, "10.9.9.9", "255.255.255.0", {0, 0, 0x99, 0, 0, 9});
    ASSERT_EQ(0, QZwDbDeleteObject(n->node_obj.obj_id));
    EXPECT_EQ(-1, updateNodeQZwDbFields(&th_, n));
    QZwObjectId io = a->if_obj.obj_id;
    EXPECT_EQ(1, QZwDbDoesObjectExist(io));
    EXPECT_EQ("<unset>", stringOf(io, "SNMP ifPhysAddr"));
    EXPECT_EQ("<unset>", stringOf(io, "IP Subnet Mask"));
    EXPECT_EQ(0, boolOf(io, "isInterface"));
    EXPECT_EQ(std::vector<std::string>{}, listOf(io, "XXMAP Protocol List"));
    // The database takes the next node as ever.
    NodeInfo m = node("hostnext");
    iface(m, "le0", 6, "10.9.9.10", "255.255.255.0", {0, 0, 0x99, 0, 0, 10});
    EXPECT_EQ(0, updateNodeQZwDbFields(&th_, m)) << log();
    EXPECT_EQ(1, boolOf(m->node_obj.obj_id, "isNode"));
}

// 2001 listed interfaces: the node is stored (the engine would otherwise
// take it out again, so that it could never be kept), the first 2000 are
// listed and the overflow is logged once.
TEST_F(Nodes, ANodeWithMoreInterfacesThanItsListHoldsIsStoredWithTheFirstListed) {
    NodeInfo n = node("hostbig");
    for (int i = 0; i <= kIfListLines; ++i)
        iface(n, "x", 6, nullptr, nullptr, {0, 1, static_cast<Octet>(i >> 8), static_cast<Octet>(i), 0, 0});
    log();
    ASSERT_EQ(0, updateNodeQZwDbFields(&th_, n));
    QZwObjectId obj = n->node_obj.obj_id;
    EXPECT_EQ(kIfListLines, intOf(obj, "TopM Interface Count"));
    EXPECT_EQ(static_cast<size_t>(kIfListLines), listOf(obj, "TopM Interface List").size());
    std::string text = log();
    size_t first = text.find("Error: too many values for ListFieldValue");
    ASSERT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, text.find("Error: too many values for ListFieldValue", first + 1));
    // The last interface was written all the same.
    IfInfo last = n->node_ifs;
    while (last->if_next != nullptr) last = last->if_next;
    EXPECT_EQ("0x000107D00000", stringOf(last->if_obj.obj_id, "SNMP ifPhysAddr"));
}

}  // namespace
