// Access points, arcs and simple connections through the daemon's dispatch:
// the merge of the two ends of an access point and the split when it goes,
// and the connection objects named after their ends.
#include <cstdlib>
#include <cstring>

#include "rows_fixture.h"

namespace {

using namespace ipmaptest;
using F = Fields;

// Bits in the valid attribute mask of an access point row. They lie above the index bits 0x3 that
// entry() adds, so a full row has 0x18 | 0x3 = 0x1b.
enum : attributeBitmap { SAP_PROTO = 8, SAP_ADDR = 16 };

// Access points and connections refer to vertices that must already exist, so the helpers create
// these through the same dispatch as the rows under test. The application variable left in the
// entry is the result: an object id, or -1 for a refusal.
class Links : public Rows {
protected:
    QZwObjectId vertex(int protocol, const std::string& name) {
        int32_t id = notify(vertexTableId, gtmCreate, 0, vertexRow(protocol, name));
        EXPECT_GT(id, 0) << name << takeLog();
        return static_cast<QZwObjectId>(id);
    }
    // The strings belong to the fixture and stay alive until the test object is destroyed, so a
    // returned row can be used for as long as the test runs.
    rowType sapRow(int vertexProtocol, const std::string& vertexName, int sapProtocol, const std::string& address,
                   serviceType7603Type service = USED_7603) {
        rowType r{};
        r.sapEntry.sapVertexProtocol = vertexProtocol;
        r.sapEntry.sapVertexName = text(vertexName);
        r.sapEntry.sapProtocol = sapProtocol;
        r.sapEntry.sapAddress = text(address);
        r.sapEntry.sapServiceType = service;
        return r;
    }
    // The cast back to a signed type turns the unsigned 0xFFFFFFFF of a refused entry into -1,
    // which the tests compare with.
    int32_t sap(gtmNotification kind, const rowType& r, uint32_t applVar = 0) {
        auto e = entry(sapTableId, kind, SAP_PROTO | SAP_ADDR | 0x10, r, applVar);
        GTMNotifyToRow(e.get());
        return static_cast<int32_t>(e->getApplVarId());
    }
};

TEST_F(Links, AnAccessPointMergesIntoTheObjectWithTheSubnetMaskAndSplitsWhenItGoes) {
    QZwObjectId eth = vertex(kEthernet, "00B100");
    QZwObjectId ip = vertex(kIp, "10.1.1.1");
    // The mask decides which object survives the merge: the one carrying it absorbs the other. The
    // location goes on the ethernet object, the one that will be absorbed, so that finding it on
    // the IP object later shows that fields are carried over.
    F::oSetStringFieldI(ip, "255.255.255.0", F::IP_Subnet_Mask_index);
    F::oSetStringFieldI(eth, "closet", F::Location_index);

    EXPECT_EQ(static_cast<int32_t>(eth), sap(gtmCreate, sapRow(kEthernet, "00B100", kIp, "10.1.1.1")))
        << "the absorbed object is the entry's";
    EXPECT_EQ(1, boolOf(eth, "XXMAP isMerged"));
    EXPECT_EQ("IP,ethernet-csmacd", listOf(ip, "XXMAP Protocol List"));
    // This list runs in parallel with the protocol list. IP in first place uses no access point
    // and has 0; ethernet in second place uses the one of IP and has 56.
    EXPECT_EQ("0,56", listOf(ip, "XXMAP SAPs Used List"));
    // A lookup by the ethernet address has to lead to the surviving object, though that address
    // was first given to the other one.
    EXPECT_EQ(ip, byName("ethernet-csmacd Address", "00B100"));
    EXPECT_EQ("closet", stringOf(ip, "XXMAP Location"));

    // The same access point again is taken; another one for the same vertex
    // is refused and changes nothing.
    EXPECT_EQ(0, sap(gtmCreate, sapRow(kEthernet, "00B100", kIp, "10.1.1.1")));
    // The vertex already uses IP, so a token ring access point would be its second. Unlike the
    // exact repeat before it, which gives 0, this gives -1 and a message.
    EXPECT_EQ(-1, sap(gtmCreate, sapRow(kEthernet, "00B100", kTokenRing, "00B1FF")));
    EXPECT_NE(std::string::npos, takeLog().find("A vertex may not use more than one SAP."));
    EXPECT_EQ("0,56", listOf(ip, "XXMAP SAPs Used List"));

    // Gone: the ethernet protocol, no longer reached through IP, moves to an
    // object of its own named after the vertex.
    int32_t split = sap(gtmDelete, sapRow(kEthernet, "00B100", kIp, "10.1.1.1"));
    ASSERT_GT(split, 0) << takeLog();
    QZwObjectId fresh = static_cast<QZwObjectId>(split);
    EXPECT_NE(ip, fresh);
    EXPECT_EQ("IP", listOf(ip, "XXMAP Protocol List"));
    // Both lists must shrink at the same position: dropping the second entry of each leaves IP
    // with 0. Ethernet starts on its new object with 0 as well, since it uses nothing there.
    EXPECT_EQ("0", listOf(ip, "XXMAP SAPs Used List"));
    EXPECT_EQ("ethernet-csmacd", listOf(fresh, "XXMAP Protocol List"));
    EXPECT_EQ("0", listOf(fresh, "XXMAP SAPs Used List"));
    EXPECT_EQ(fresh, byName("ethernet-csmacd Address", "00B100"));
    EXPECT_EQ(1, boolOf(fresh, "isVertex"));
    char* sel = QZwDbObjectIdToSelectionName(fresh);
    ASSERT_NE(nullptr, sel);
    // Just the six characters of the vertex name are compared, so a suffix added to keep selection
    // names unique does not matter.
    EXPECT_EQ(0, std::strncmp("00B100", sel, 6)) << sel;
    free(sel);
    // Removed once; a second removal finds nothing to remove.
    EXPECT_EQ(-1, sap(gtmDelete, sapRow(kEthernet, "00B100", kIp, "10.1.1.1")));
}

TEST_F(Links, AnAccessPointWithoutEndsOrWithListsOfDifferentLengthIsRefused) {
    EXPECT_EQ(-1, sap(gtmCreate, sapRow(kEthernet, "nobody", kIp, "10.9.9.9")));
    EXPECT_NE(std::string::npos, takeLog().find("Using/providing vertex not found."));
    {
        // The entry is built by hand because sap() always marks the protocol and address as valid.
        // Here the index bits alone are set, and the message shows that this is refused before any
        // vertex is looked up.
        auto e = entry(sapTableId, gtmCreate, 0, sapRow(kEthernet, "nobody", kIp, "10.9.9.9"));
        GTMNotifyToRow(e.get());
        EXPECT_EQ(static_cast<uint32_t>(-1), e->getApplVarId());
        EXPECT_NE(std::string::npos, takeLog().find("Sap Protocol and/or Sap Address not set."));
    }
    // An object whose access-point list another writer left longer than
    // its protocol list is not split: the lists stay as they were.
    // Without a subnet mask on the IP end, the using vertex survives.
    QZwObjectId obj = vertex(kEthernet, "00B200");
    QZwObjectId ip = vertex(kIp, "10.2.2.2");
    // The reverse of the merge with a mask: the IP object is absorbed and its id returned, so
    // ethernet comes first in the lists and its 56 stands before the 0 of IP.
    ASSERT_EQ(static_cast<int32_t>(ip), sap(gtmCreate, sapRow(kEthernet, "00B200", kIp, "10.2.2.2")));
    ASSERT_EQ("ethernet-csmacd,IP", listOf(obj, "XXMAP Protocol List"));
    ASSERT_EQ("56,0", listOf(obj, "XXMAP SAPs Used List"));
    // The value has to be one the list lacks, since appending a duplicate changes nothing. With 77
    // the list becomes 56,0,77 beside two protocols, and positions no longer pair up.
    F::AppendValToList(obj, 77, F::SAP_List_index);  // 3 values, 2 protocols
    EXPECT_EQ(-1, sap(gtmDelete, sapRow(kEthernet, "00B200", kIp, "10.2.2.2")));
    EXPECT_NE(std::string::npos, takeLog().find("Synchronization error between protocols and SAPs."));
    EXPECT_EQ("ethernet-csmacd,IP", listOf(obj, "XXMAP Protocol List"));
}

// ---- arcs and simple connections ----------------------------------------------------------


TEST_F(Links, AnArcIsNamedAfterItsEndsAndADeletedOneIsReused) {
    vertex(kEthernet, "00C100");
    vertex(kEthernet, "00C200");
    // Builds an arc row whose a end is fixed, so the cases differ in the z end, the valid bits and
    // the details index. The binding set by entry() is the vertex one and is replaced by the arc
    // binding before dispatch.
    auto arc = [&](gtmNotification kind, attributeBitmap valid, const char* z, long aDetails = 0) {
        rowType r{};
        r.arcEntry.aEndpointProtocol.vertex = kEthernet;
        r.arcEntry.zEndpointProtocol.vertex = kEthernet;
        r.arcEntry.aEndpointName = text("00C100");
        r.arcEntry.zEndpointName = text(z);
        r.arcEntry.arcIndexId = 1;
        r.arcEntry.aDetailsIndexId = aDetails;
        auto e = entry(arcTableId, kind, valid | 0xf, r);
        e->setNameBinding(_ARC_VERTEX_VERTEX_NAME_BINDING);
        e->setRow(r);
        GTMNotifyToRow(e.get());
        return static_cast<int32_t>(e->getApplVarId());
    };
    int32_t id = arc(gtmCreate, 0, "00C200");
    ASSERT_GT(id, 0) << takeLog();
    QZwObjectId obj = static_cast<QZwObjectId>(id);
    // The name value is made of the a end, the z end and the index id, separated by spaces, while
    // the field name carries the protocols of both ends.
    EXPECT_EQ(obj, byName("ethernet-csmacd ethernet-csmacd Arc", "00C100 00C200 1"));
    EXPECT_EQ(1, boolOf(obj, "isArc"));
    EXPECT_EQ("ethernet-csmacd", stringOf(obj, "XXMAP Protocol"));
    EXPECT_EQ("ethernet-csmacd", stringOf(obj, "XXMAP Protocol z"));
    EXPECT_EQ(1, intOf(obj, "XXMAP Index Id"));
    EXPECT_EQ("00C100", stringOf(obj, "XXMAP Name a"));
    EXPECT_EQ("00C200", stringOf(obj, "XXMAP Name z"));

    // Deleting an arc marks its object and keeps it. Creating the same arc again finds that object
    // by name, returns the same id and clears the mark.
    EXPECT_EQ(id, arc(gtmDelete, 0, "00C200"));
    EXPECT_EQ(1, boolOf(obj, "XXMAP isDeleted"));
    EXPECT_EQ(id, arc(gtmCreate, 0, "00C200"));
    EXPECT_EQ(0, boolOf(obj, "XXMAP isDeleted"));

    takeLog();
    EXPECT_EQ(-1, arc(gtmAVC, 0, "00C900"));
    EXPECT_NE(std::string::npos, takeLog().find("Arc object not found."));
    // The arc is as unknown as in the call before and the result is again -1, but a details index
    // of -1 with bit 128 set is dropped without a message.
    EXPECT_EQ(-1, arc(gtmAVC, 128, "00C900", -1));  // cutting the details of an end
    EXPECT_EQ("", takeLog());
    EXPECT_EQ(-1, arc(gtmCreate, 0, "00C900"));
    EXPECT_NE(std::string::npos, takeLog().find("An endpoint of an Arc object not found."));
}

TEST_F(Links, ASimpleConnectionRefusesChangesOfItsPartner) {
    vertex(kEthernet, "00D100");
    auto sconn = [&](gtmNotification kind, attributeBitmap valid, long partner, const char* partnerName) {
        rowType r{};
        r.simpleConnectionEntry.localEndpointProtocol.vertex = kEthernet;
        r.simpleConnectionEntry.localEndpointName = text("00D100");
        r.simpleConnectionEntry.simpleConnIndexId = 4;
        r.simpleConnectionEntry.connectionNameBinding = _VERTEX_NAME_BINDING;
        r.simpleConnectionEntry.connectionPartnerProtocol.vertex = partner;
        // The partner name may be null, and the pointer is then left null in the row; passing null
        // to text() would construct a std::string from a null pointer.
        r.simpleConnectionEntry.connectionPartnerName = partnerName != nullptr ? text(partnerName) : nullptr;
        auto e = entry(simpleConnTableId, kind, valid, r);
        e->setNameBinding(_SIMPLE_CONN_VERTEX_NAME_BINDING);
        e->setRow(r);
        GTMNotifyToRow(e.get());
        return static_cast<int32_t>(e->getApplVarId());
    };
    int32_t id = sconn(gtmCreate, 0, 0, nullptr);
    ASSERT_GT(id, 0) << takeLog();
    QZwObjectId obj = static_cast<QZwObjectId>(id);
    // The object is named after its local end and index id alone, so it can be created before any
    // partner is known.
    EXPECT_EQ(obj, byName("ethernet-csmacd Connection", "00D100 4"));
    EXPECT_EQ(1, boolOf(obj, "isSimpleConnection"));
    EXPECT_EQ(4, intOf(obj, "XXMAP Index Id"));
    takeLog();
    // Bit 64 alone is refused silently. With 128 added, so that protocol and name change together,
    // the refusal is logged.
    EXPECT_EQ(-1, sconn(gtmAVC, 64, 0, nullptr));
    EXPECT_EQ("", takeLog());
    EXPECT_EQ(-1, sconn(gtmAVC, 64 | 128, kEthernet, "00D200"));
    EXPECT_NE(std::string::npos, takeLog().find("Changing connectionPartnerProtocol and connectionPartnerName"));
    // A change notice without changed attributes is no refusal: it finds the connection and
    // returns its id.
    EXPECT_EQ(id, sconn(gtmAVC, 0, 0, nullptr));
}

}  // namespace
