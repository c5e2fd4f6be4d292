// The row base's shared operations on an object: the protocol list with its
// parallel list of access-point values, the protocol test, the status
// fields with the map status they make, and the managed test.
#include "rows_fixture.h"
#include "vadoprotocol.h"

namespace {

using namespace ipmaptest;

// setStatusFields learns which mask bit stands for which field from its last four arguments, so
// these positions are free; the vertex rows use 512 to 4096 for the same fields.
enum : attributeBitmap { OP = 0x100, UNKNOWN = 0x200, AVAIL = 0x400, ALARM = 0x800 };
enum { ENABLED = 2, DEGRADED = 64, CRITICAL_ALARM = 2 };
enum { MARGINAL = 3, CRITICAL = 4 };

// The steps run in order on one object, and the later ones expect the lists their predecessors
// left, so a step cannot be moved or dropped alone.
TEST_F(Rows, TheProtocolListAndItsAccessPointsChangeTogether) {
    QZwObjectId obj = object("lists");
    Protocol ip(kIp), token(kTokenRing);
    struct Step {
        const char* what;
        std::function<int()> call;
        // addProtocol answers with the number of protocols then in the list; removeProtocol
        // answers with the access-point value that went with the protocol, or -1 when the protocol
        // is not there.
        int result;
        const char* protocols;
        const char* saps;
    } steps[] = {
        {"a first protocol makes both lists", [&] { return TableRow::addProtocol(obj, ip, -1); }, 1, "IP", "0"},
        {"a second one appends to both", [&] { return TableRow::addProtocol(obj, token, 6); }, 2, "IP,iso88025-tokenRing",
         "0,6"},
        {"again without a value changes nothing", [&] { return TableRow::addProtocol(obj, ip, -1); }, 2,
         "IP,iso88025-tokenRing", "0,6"},
        {"again with a value changes only its value", [&] { return TableRow::addProtocol(obj, ip, 7); }, 2,
         "IP,iso88025-tokenRing", "7,6"},
        {"removing gives its value", [&] { return TableRow::removeProtocol(obj, ip); }, 7, "iso88025-tokenRing", "6"},
        {"removing the last unsets both", [&] { return TableRow::removeProtocol(obj, token); }, 6, "", ""},
        {"removing an absent one", [&] { return TableRow::removeProtocol(obj, token); }, -1, "", ""},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.result, s.call()) << s.what;
        // Entries at the same position belong together: "IP,iso88025-tokenRing" beside "7,6" means
        // 7 for IP and 6 for token ring.
        EXPECT_EQ(s.protocols, listOf(obj, "XXMAP Protocol List")) << s.what;
        EXPECT_EQ(s.saps, listOf(obj, "XXMAP SAPs Used List")) << s.what;
    }
}

TEST_F(Rows, AnObjectProvidesAProtocolThroughItsAccessPointValues) {
    Protocol ip(kIp), ethernet(kEthernet);
    QZwObjectId bare = object("no protocols"), viaSap = object("ethernet under IP"), other = object("IP alone");
    // The value 6 stored for IP makes this object provide ethernet, although ethernet is not in
    // its protocol list. The object below gets 0 for its -1, and so does not.
    TableRow::addProtocol(viaSap, ip, kEthernet);
    TableRow::addProtocol(other, ip, -1);
    EXPECT_EQ(1, TableRow::providesProtocol(viaSap, ethernet));
    EXPECT_EQ(0, TableRow::providesProtocol(other, ethernet));
    EXPECT_EQ(0, TableRow::providesProtocol(bare, ethernet)) << "no protocol list";
}

TEST_F(Rows, StatusFieldsWriteWhatTheMaskGivesAndReadTheRest) {
    QZwObjectId obj = object("status");
    auto e = entry(vertexTableId, gtmStatus, 0, vertexRow(kIp, "status"));
    TableRow row(e.get());
    EXPECT_EQ(1, row.isManaged(nullptr)) << "a row without its object counts as shown";
    EXPECT_EQ(0u, row.setStatusFields(ENABLED, FALSE_7603, DEGRADED, 0, OP | UNKNOWN | AVAIL | ALARM, OP, UNKNOWN,
                                      AVAIL, ALARM))
        << "no object: nothing written";
    EXPECT_NE(std::string::npos, takeLog().find("Object not found."));

    // Until the row has its object id, the call returns 0 and only logs; from here on it returns
    // the id.
    row.objectId = obj;
    ASSERT_EQ(obj, row.setStatusFields(ENABLED, FALSE_7603, DEGRADED, 0, OP | UNKNOWN | AVAIL | ALARM, OP, UNKNOWN,
                                       AVAIL, ALARM));
    EXPECT_EQ(MARGINAL, enumOf(obj, "XXMAP Status"));
    // The alarm alone: the other three come from the object.
    ASSERT_EQ(obj, row.setStatusFields(1, TRUE_7603, 0, CRITICAL_ALARM, ALARM, OP, UNKNOWN, AVAIL, ALARM));
    // The 1, TRUE_7603 and 0 passed for the unmasked fields are ignored. The stored enabled, known
    // and degraded values join the new alarm 2, and the status moves from 3 to 4.
    EXPECT_EQ(CRITICAL, enumOf(obj, "XXMAP Status"));
    EXPECT_EQ(ENABLED, enumOf(obj, "XXMAP Operational State"));
    EXPECT_EQ(0, boolOf(obj, "XXMAP Unknown Status"));
    EXPECT_EQ(DEGRADED, intOf(obj, "XXMAP Availability Status"));
    EXPECT_EQ(CRITICAL_ALARM, intOf(obj, "XXMAP Alarm Status"));
    // None of the four: nothing changes, the map status least of all.
    ASSERT_EQ(obj, row.setStatusFields(1, TRUE_7603, 0, 0, 0x3, OP, UNKNOWN, AVAIL, ALARM));
    // 0x3 holds none of the four bits, so the alarm 0 in the call is not stored, yet the object's
    // id still comes back.
    EXPECT_EQ(CRITICAL, enumOf(obj, "XXMAP Status"));
    EXPECT_EQ(ENABLED, enumOf(obj, "XXMAP Operational State"));
    EXPECT_EQ(CRITICAL_ALARM, intOf(obj, "XXMAP Alarm Status"));
}

}  // namespace
