// SNMPv1 messages: exact bytes of known messages, round trips of every value
// type and PDU kind, the community chosen for a message, the security
// package's binding, the single-binding trap encoder, and refusal of
// malformed messages.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <iterator>

#include "pdu_helpers.h"
#include "qzsnmp.h"

namespace {

using namespace qzsnmptest;

// Nine parts encode to eight content bytes, because the first two share one: 1 * 40 + 3 = 43, the
// 2B after "06 08" in the dumps below. The sizes worked out in the tests count on this name taking
// 10 bytes with its header.
const Oid kSysDescr = {1, 3, 6, 1, 2, 1, 1, 1, 0};

// Reads two digits at a time and steps over single spaces. The loop header has no increment, so
// each branch must advance i itself. A lone digit at the end is dropped: "30 2" gives just 0x30.
// Text that is not hex makes stoul throw.
Bytes fromHex(const std::string& h) {
    Bytes b;
    for (size_t i = 0; i + 1 < h.size();) {
        if (h[i] == ' ') {
            ++i;
            continue;
        }
        b.push_back(static_cast<uint8_t>(std::stoul(h.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return b;
}

// Lengths nest from the inside: name 10 + NULL 2 = 12 (0C), binding 14 (0E), PDU 9 + 16 = 25 (19),
// message 3 + 8 + 27 = 38 (26). Other tests patch this text by position, so a change in layout
// must be followed there. It is also compared with the output of hex(), so case and spacing
// matter.
const char kGetRequestBytes[] =
    "30 26 02 01 00 04 06 70 75 62 6C 69 63 A0 19 02 01 01 02 01 00 02 01 00 "
    "30 0E 30 0C 06 08 2B 06 01 02 01 01 01 00 05 00";

TEST(SnmpMessage, GetRequestEncodesToTheKnownBytesAndBack) {
    PduPtr pdu = newPdu(QZSNMP_GET_REQ);
    pdu->request_id = 1;
    setCommunity(pdu.get(), "public");
    addVar(pdu.get(), kSysDescr, QZASN_NULL);
    EXPECT_EQ(hex(build(nullptr, pdu.get())), kGetRequestBytes);

    PduPtr back = parse(fromHex(kGetRequestBytes));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->command, QZSNMP_GET_REQ);
    EXPECT_EQ(back->request_id, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back->community), back->community_length), "public");
    auto v = vars(back.get());
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(oidOf(v[0]->oid, v[0]->oid_length), kSysDescr);
    EXPECT_EQ(v[0]->type, QZASN_NULL);
    EXPECT_EQ(v[0]->val_len, 0u);
}

// Decoded bindings keep name and value in the binding's own block; a
// program may still point them at blocks of its own, and freeing the PDU
// releases exactly those (the sanitizer build sees a bad free or a leak).
TEST(SnmpMessage, DecodedBindingsTakeNamesAndValuesOfTheProgramsOwn) {
    PduPtr pdu = newPdu(QZSNMP_GET_RSP);
    setCommunity(pdu.get(), "public");
    addVar(pdu.get(), kSysDescr, QZASN_OCTET_STR, 0, Bytes{'a', 'b', 'c'});
    addVar(pdu.get(), {1, 3, 6, 1, 2, 1, 1, 2, 0}, QZASN_OBJECT_ID, 0, {}, {1, 3, 6, 1, 4, 1});
    addVar(pdu.get(), {1, 3, 6, 1, 2, 1, 1, 3, 0}, QZASN_TIMETICKS, 77);
    addVar(pdu.get(), {1, 3, 6, 1, 2, 1, 1, 4, 0}, QZASN_NULL);
    PduPtr back = parse(build(nullptr, pdu.get()));
    ASSERT_TRUE(back);
    std::vector<QZsnmpVarBind*> v;
    // Walks the list by hand to keep writable pointers, since the name and value pointers of these
    // bindings are replaced further down.
    for (QZsnmpVarBind* b = back->variables; b; b = b->next_variable) v.push_back(b);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(v[0]->val.string), v[0]->val_len), "abc");
    EXPECT_EQ(oidOf(v[1]->val.objid, v[1]->val_len), (Oid{1, 3, 6, 1, 4, 1}));
    EXPECT_EQ(*v[2]->val.integer, 77);
    // The old pointer is simply overwritten, not freed, because it points into the binding's
    // block. The new name has nine parts like the old one, so oid_length still fits.
    v[0]->oid = mallocOid({1, 3, 6, 1, 2, 1, 1, 5, 0});
    v[1]->val.objid = mallocOid({1, 3});
    // For an object id val_len counts parts, not bytes, so it has to shrink from 6 to 2 along with
    // the new array.
    v[1]->val_len = 2;
    // Must come from malloc like the two above, as it is released together with the PDU. val_len
    // stays as decoded, because the value is still one integer.
    v[2]->val.integer = static_cast<int32_t*>(malloc(sizeof(int32_t)));
    *v[2]->val.integer = 5;
    // The changed PDU encodes, and reads back as changed.
    PduPtr again = parse(build(nullptr, back.get()));
    ASSERT_TRUE(again);
    auto w = vars(again.get());
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(oidOf(w[0]->oid, w[0]->oid_length), (Oid{1, 3, 6, 1, 2, 1, 1, 5, 0}));
    EXPECT_EQ(oidOf(w[1]->val.objid, w[1]->val_len), (Oid{1, 3}));
    EXPECT_EQ(*w[2]->val.integer, 5);
}

// A length of 128 or more takes the form 81 xx, which makes the header three bytes instead of two.
// Each enclosing length has to count that extra byte, so an error at one level shows up in all the
// levels around it.
TEST(SnmpMessage, LongValueWidensBindingAndListHeaders) {
    PduPtr pdu = newPdu(QZSNMP_GET_RSP);
    pdu->request_id = 1;
    setCommunity(pdu.get(), "public");
    Bytes value(200);
    // Distinct bytes 0 to 199, so a value moved by one place or partly overwritten cannot compare
    // equal.
    for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<uint8_t>(i);
    addVar(pdu.get(), kSysDescr, QZASN_OCTET_STR, 0, value);
    Bytes msg = build(nullptr, pdu.get());
    // binding 10 + 3 + 200 = 213, list 216, PDU 9 + 219 = 228, message 3 + 8 + 231 = 242
    ASSERT_EQ(msg.size(), 245u);
    EXPECT_EQ(hex(msg.data(), 3), "30 81 F2");
    // Offset 14 is the message header 3 + version 3 + community 8. The 20 bytes cover the PDU
    // header, the three integers, the list and binding headers and the start of the name: E4 =
    // 228, D8 = 216, D5 = 213.
    EXPECT_EQ(hex(msg.data() + 14, 20),
              "A2 81 E4 02 01 01 02 01 00 02 01 00 30 81 D8 30 81 D5 06 08");
    PduPtr back = parse(msg);
    ASSERT_TRUE(back);
    auto v = vars(back.get());
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(Bytes(v[0]->val.string, v[0]->val.string + v[0]->val_len), value);
}

// Here the community is the long field: 04 81 C8 and 200 bytes make 203. The PDU keeps its short
// header, so only the message length, 233 = E9, has to take the wider community header into
// account.
TEST(SnmpMessage, LongCommunityCountsItsLengthBytes) {
    PduPtr pdu = newPdu(QZSNMP_GET_REQ);
    pdu->request_id = 9;
    std::string community(200, 'c');
    setCommunity(pdu.get(), community);
    addVar(pdu.get(), kSysDescr, QZASN_NULL);
    Bytes msg = build(nullptr, pdu.get());
    // version 3 + community 203 + PDU 27 = 233
    ASSERT_EQ(msg.size(), 236u);
    EXPECT_EQ(hex(msg.data(), 9), "30 81 E9 02 01 00 04 81 C8");
    PduPtr back = parse(msg);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back->community), back->community_length), community);
    EXPECT_EQ(back->request_id, 9);
}

TEST(SnmpMessage, CommunityComesFromThePduThenTheSetCommunityThenTheSession) {
    // Both arrays end in a NUL that is not part of the community, hence the explicit length 6
    // below.
    uint8_t get[] = "getter", set[] = "setter";
    struct Case {
        const char* name;
        int command;
        // A null pointer leaves the PDU without a call to setCommunity, while "" makes the call
        // with no characters. Both must fall back to the session.
        const char* pduCommunity;
        bool sessionHasSet;
        const char* expected;
    } cases[] = {
        {"pdu's own wins", QZSNMP_SET_REQ, "mine", true, "mine"},
        {"set uses set community", QZSNMP_SET_REQ, nullptr, true, "setter"},
        {"set without set community", QZSNMP_SET_REQ, nullptr, false, "getter"},
        {"get uses community", QZSNMP_GET_REQ, nullptr, true, "getter"},
        {"empty pdu community is none", QZSNMP_GETNEXT_REQ, "", true, "getter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZsnmpSession session{};
        session.community = get;
        session.community_len = 6;
        session.setCommunity = c.sessionHasSet ? set : nullptr;
        session.setCommunity_len = c.sessionHasSet ? 6 : 0;
        // No socket is needed, as the session only supplies its communities to the encoder.
        session.sock_fd = -1;
        PduPtr pdu = newPdu(c.command);
        if (c.pduCommunity) setCommunity(pdu.get(), c.pduCommunity);
        addVar(pdu.get(), kSysDescr, QZASN_NULL);
        PduPtr back = parse(build(&session, pdu.get()));
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back->community), back->community_length),
                  c.expected);
    }
    // Without a community of its own and without a session there is none to send.
    PduPtr pdu = newPdu(QZSNMP_GET_REQ);
    addVar(pdu.get(), kSysDescr, QZASN_NULL);
    // An empty result from build stands for a message the encoder refused.
    EXPECT_TRUE(build(nullptr, pdu.get()).empty());
}

// One value to send and the form it must come back in. The type decides which of word, bytes and
// objid counts; the others stay zero or empty.
struct ValueCase {
    const char* name;
    uint8_t type;
    // Holds the 32-bit pattern for the unsigned types too: 0x80000000 is stored as -2147483648 and
    // must return with the same bits, not clipped or widened.
    int32_t word;
    Bytes bytes;
    Oid objid;
    uint8_t decodedType;  // the unsigned integer class comes back as INTEGER
};

// The position in this table gives the binding its name: entry i is sent as column i + 1 and
// looked up by the same index after decoding. An entry added here is tried in all the PDU kinds of
// the round trip test.
const ValueCase kValues[] = {
    {"integer negative", QZASN_INTEGER, -123456, {}, {}, QZASN_INTEGER},
    {"integer max", QZASN_INTEGER, INT32_MAX, {}, {}, QZASN_INTEGER},
    {"unsigned class", QZASN_UINTEGER, static_cast<int32_t>(0xFFFFFFF0u), {}, {}, QZASN_INTEGER},
    {"counter top bit", QZASN_COUNTER, static_cast<int32_t>(0x80000000u), {}, {}, QZASN_COUNTER},
    {"gauge", QZASN_GAUGE, 1000000, {}, {}, QZASN_GAUGE},
    {"timeticks", QZASN_TIMETICKS, 8640000, {}, {}, QZASN_TIMETICKS},
    {"octet string binary", QZASN_OCTET_STR, 0, {0, 1, 0xFF, 'a'}, {}, QZASN_OCTET_STR},
    {"octet string empty", QZASN_OCTET_STR, 0, {}, {}, QZASN_OCTET_STR},
    {"ip address", QZASN_IPADDRESS, 0, {192, 0, 2, 7}, {}, QZASN_IPADDRESS},
    {"opaque", QZASN_OPAQUE, 0, {0x9F, 0x78, 0x04, 0x3F, 0x80, 0, 0}, {}, QZASN_OPAQUE},
    {"null", QZASN_NULL, 0, {}, {}, QZASN_NULL},
    {"object id", QZASN_OBJECT_ID, 0, {}, {1, 3, 6, 1, 4, 1, 8072, 3, 2, 10}, QZASN_OBJECT_ID},
};

// Returns void because the ASSERT inside needs it. A failed ASSERT leaves just this function, so
// the caller goes on to the next value.
void expectSameValue(const ValueCase& c, const QZsnmpVarBind* v) {
    EXPECT_EQ(v->type, c.decodedType);
    // Chosen by the decoded type, not the one sent: an unsigned 0xFFFFFFF0 arrives as INTEGER and
    // is compared as the word -16.
    switch (c.decodedType) {
    case QZASN_INTEGER:
    case QZASN_COUNTER:
    case QZASN_GAUGE:
    case QZASN_TIMETICKS:
        // Must stop here on null, because the next line dereferences the pointer.
        ASSERT_NE(v->val.integer, nullptr);
        EXPECT_EQ(*v->val.integer, c.word);
        // val_len counts integers here, so it is 1 and not the four bytes of storage.
        EXPECT_EQ(v->val_len, 1u);
        break;
    case QZASN_NULL:
        EXPECT_EQ(v->val_len, 0u);
        break;
    case QZASN_OBJECT_ID:
        EXPECT_EQ(oidOf(v->val.objid, v->val_len), c.objid);
        break;
    default:
        EXPECT_EQ(v->val_len, c.bytes.size());
        // An empty string decodes to length 0 and a null pointer, not to a pointer at an empty
        // block, so code reading val.string has to look at val_len first.
        if (c.bytes.empty())
            EXPECT_EQ(v->val.string, nullptr);
        else
            EXPECT_EQ(Bytes(v->val.string, v->val.string + v->val_len), c.bytes);
    }
}

// A trap has its own header (enterprise, agent address, generic and specific type, time) where the
// other kinds carry request id, error status and error index. The bindings are encoded alike, so
// the same table is run behind both headers.
TEST(SnmpMessage, EveryValueTypeRoundTripsInEveryPduKind) {
    for (int command : {QZSNMP_GET_REQ, QZSNMP_GETNEXT_REQ, QZSNMP_GET_RSP, QZSNMP_SET_REQ, QZSNMP_TRAP}) {
        SCOPED_TRACE(command);
        PduPtr pdu = newPdu(command);
        setCommunity(pdu.get(), "rt");
        if (command == QZSNMP_TRAP) {
            setEnterprise(pdu.get(), {1, 3, 6, 1, 4, 1, 4242, 1});
            const uint8_t addr[4] = {127, 0, 0, 1};
            // Copied byte by byte so that the address lies in memory in network order whatever the
            // host's byte order.
            memcpy(&pdu->agent_addr, addr, 4);
            pdu->generic_type = QZSNMP_TRAP_ENTERPRISE;
            pdu->specific_type = 17;
            // Has the top bit set, so a time that is sign-extended or read as a signed number on
            // the way would not compare equal.
            pdu->time = 0xFFFFFFF0u;
        } else {
            // Negative on purpose: the request id is a signed integer and its sign has to survive
            // the trip.
            pdu->request_id = -77;
            pdu->error_status = command == QZSNMP_GET_RSP ? QZSNMP_NOSUCHNAME : 0;
            pdu->error_index = command == QZSNMP_GET_RSP ? 3 : 0;
        }
        ObjectID column = 1;
        for (const ValueCase& c : kValues)
            addVar(pdu.get(), {1, 3, 6, 1, 4, 1, 4242, 2, column++}, c.type, c.word, c.bytes, c.objid);
        PduPtr back = parse(build(nullptr, pdu.get()));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->command, command);
        if (command == QZSNMP_TRAP) {
            EXPECT_EQ(oidOf(back->enterprise, back->enterprise_length), oidOf(pdu->enterprise, pdu->enterprise_length));
            EXPECT_EQ(back->agent_addr, pdu->agent_addr);
            EXPECT_EQ(back->generic_type, 6);
            EXPECT_EQ(back->specific_type, 17);
            EXPECT_EQ(back->time, 0xFFFFFFF0u);
        } else {
            EXPECT_EQ(back->request_id, -77);
            EXPECT_EQ(back->error_status, pdu->error_status);
            EXPECT_EQ(back->error_index, pdu->error_index);
        }
        auto v = vars(back.get());
        ASSERT_EQ(v.size(), std::size(kValues));
        for (size_t i = 0; i < v.size(); ++i) {
            SCOPED_TRACE(kValues[i].name);
            // Checks the order as well as the names: the binding at index i must carry column i +
            // 1.
            EXPECT_EQ(oidOf(v[i]->oid, v[i]->oid_length), (Oid{1, 3, 6, 1, 4, 1, 4242, 2, ObjectID(i + 1)}));
            expectSameValue(kValues[i], v[i]);
        }
    }
}

TEST(SnmpMessage, AddressBindingBuiltFieldByFieldSendsFourBytes) {
    // Bindings made by the construction calls record 1 as an address's length.
    PduPtr pdu = newPdu(QZSNMP_SET_REQ);
    setCommunity(pdu.get(), "w");
    QZsnmpVarBind* vb = addVar(pdu.get(), kSysDescr, QZASN_IPADDRESS, 0, {10, 20, 30, 40});
    // The encoder must take the four bytes from the type and not from this length. Going by the 1,
    // it would send 0A alone.
    vb->val_len = 1;
    PduPtr back = parse(build(nullptr, pdu.get()));
    ASSERT_TRUE(back);
    auto v = vars(back.get());
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(hex(v[0]->val.string, v[0]->val_len), "0A 14 1E 28");
}

// The decoder is shared by daemons that read datagrams from anyone: it
// writes nothing of what it refuses (a line each would be the sender's to
// multiply in the daemon's log) and tells the caller why instead.
TEST(SnmpMessage, VersionsAreReadOrRefusedWithoutAWord) {
    const struct {
        // Written straight over the version's content byte. In 30 26 02 01 00 that is index 4,
        // after the message header and the integer's tag and length.
        uint8_t version;
        int rc;
    } cases[] = {{0x00, 0}, {0x01, 0}, {0x02, QZSNMP_PARSE_VERSION}, {0x03, QZSNMP_PARSE_VERSION},
                 {0x7f, QZSNMP_PARSE_VERSION}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.version));
        Bytes msg = fromHex(kGetRequestBytes);
        msg[4] = c.version;
        testing::internal::CaptureStderr();
        // Starts at 1 so that the 0 expected for an accepted version must have been put there by
        // the parse.
        int rc = 1;
        PduPtr back = parse(msg, &rc);
        // Fetching the text also ends the capture. gtest permits one stderr capture at a time, so
        // this has to run before the loop comes round to CaptureStderr again.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(rc, c.rc);
        if (c.rc == 0) {
            ASSERT_TRUE(back);
            EXPECT_EQ(back->request_id, 1);
        }
    }
}

TEST(SnmpMessage, UnknownValueTypeRefusesTheMessage) {
    // The GetRequest with its NULL value replaced by a Counter64 (0x46).
    Bytes msg = fromHex(kGetRequestBytes);
    // The message ends in 05 00, so the second byte from the end is the value's tag. Its length
    // stays 0 and the outer lengths still hold, which leaves the type as the one thing to refuse.
    msg[msg.size() - 2] = 0x46;
    testing::internal::CaptureStderr();
    int rc = 0;
    PduPtr back = parse(msg, &rc);
    std::string err = testing::internal::GetCapturedStderr();
    // The general refusal is -1, while an unsupported version has its own code,
    // QZSNMP_PARSE_VERSION.
    EXPECT_EQ(rc, -1);
    EXPECT_FALSE(back);
    EXPECT_EQ(err, "");
}

// The 150-byte value forces lengths of the form 81 xx, so some cuts fall between the 81 and its
// length byte, besides those inside a tag, a name or a value.
TEST(SnmpMessage, TruncatedMessagesAreRefusedAtEveryLength) {
    PduPtr pdu = newPdu(QZSNMP_TRAP);
    setCommunity(pdu.get(), "public");
    setEnterprise(pdu.get(), {1, 3, 6, 1, 4, 1, 4242});
    pdu->time = 100;
    addVar(pdu.get(), kSysDescr, QZASN_OCTET_STR, 0, Bytes(150, 'x'));
    addVar(pdu.get(), {1, 3, 6, 1, 2, 1, 1, 3, 0}, QZASN_TIMETICKS, 5);
    Bytes msg = build(nullptr, pdu.get());
    ASSERT_FALSE(msg.empty());
    for (size_t n = 0; n < msg.size(); ++n) {
        // A vector of exactly n bytes, not msg with a smaller length, so a read past the cut
        // leaves the data instead of finding the rest of the message. n = 0 covers the empty
        // datagram.
        Bytes cut(msg.begin(), msg.begin() + static_cast<long>(n));
        EXPECT_FALSE(parse(cut)) << "cut to " << n << " bytes";
    }
    // Bytes after the message are not part of it.
    msg.push_back(0x00);
    // The outer length decides where the message ends, so one surplus byte behind it does not
    // matter.
    EXPECT_TRUE(parse(msg));
}

// Where a case changes the size of a field, the enclosing lengths are adjusted to match, so that
// the named fault is what gets it refused. The two-byte address, for one, has binding 10 + 4 = 14
// (0E), list 16 (10), PDU 9 + 18 = 27 (1B) and message 3 + 8 + 29 = 40 (28). Keep to this when
// adding cases.
TEST(SnmpMessage, MalformedMessagesAreRefused) {
    struct Case {
        const char* name;
        // The huge lengths sit at the edges of int: 7F FF FF FF is the largest 32-bit value, where
        // adding an offset would overflow, and FF FF FF F0 turns into -16 when held in 32 signed
        // bits, which a plain "greater than what is left" test would let through.
        std::string hex;
    } cases[] = {
        {"binding list not a SEQUENCE",
         "30 26 02 01 00 04 06 70 75 62 6C 69 63 A0 19 02 01 01 02 01 00 02 01 00 "
         "31 0E 30 0C 06 08 2B 06 01 02 01 01 01 00 05 00"},
        {"binding not a SEQUENCE",
         "30 26 02 01 00 04 06 70 75 62 6C 69 63 A0 19 02 01 01 02 01 00 02 01 00 "
         "30 0E 04 0C 06 08 2B 06 01 02 01 01 01 00 05 00"},
        {"message not a SEQUENCE", "31 03 02 01 00"},
        {"message length beyond the data", "30 84 7F FF FF FF 02 01 00"},
        {"binding length beyond the list",
         "30 26 02 01 00 04 06 70 75 62 6C 69 63 A0 19 02 01 01 02 01 00 02 01 00 "
         "30 0E 30 0D 06 08 2B 06 01 02 01 01 01 00 05 00"},
        {"value length beyond the binding",
         "30 26 02 01 00 04 06 70 75 62 6C 69 63 A0 19 02 01 01 02 01 00 02 01 00 "
         "30 0E 30 0C 06 08 2B 06 01 02 01 01 01 00 04 81"},
        {"name length huge",
         "30 26 02 01 00 04 06 70 75 62 6C 69 63 A0 19 02 01 01 02 01 00 02 01 00 "
         "30 0E 30 0C 06 84 FF FF FF F0 06 01 02 01 01 01"},
        {"address value of two bytes",
         "30 28 02 01 00 04 06 70 75 62 6C 69 63 A2 1B 02 01 01 02 01 00 02 01 00 "
         "30 10 30 0E 06 08 2B 06 01 02 01 01 01 00 40 02 7F 01"},
        {"trap agent address of three bytes",
         "30 22 02 01 00 04 06 70 75 62 6C 69 63 A4 15 06 03 2B 06 01 40 03 7F 00 01 "
         "02 01 00 02 01 00 43 01 00 30 00"},
        {"request id of five bytes",
         "30 2A 02 01 00 04 06 70 75 62 6C 69 63 A0 1D 02 05 01 00 00 00 00 02 01 00 "
         "02 01 00 30 0E 30 0C 06 08 2B 06 01 02 01 01 01 00 05 00"},
        {"NULL value with contents",
         "30 27 02 01 00 04 06 70 75 62 6C 69 63 A2 1A 02 01 01 02 01 00 02 01 00 "
         "30 0F 30 0D 06 08 2B 06 01 02 01 01 01 00 05 01 00"},
        {"indefinite length", "30 80 02 01 00 04 00 A0 00 00 00"},
        {"high tag PDU", "30 0A 02 01 00 04 00 BF 03 02 01 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        // EXPECT and not ASSERT, since leaving the test here would skip the call below that ends
        // the capture.
        EXPECT_FALSE(parse(fromHex(c.hex)));
        testing::internal::GetCapturedStderr();
    }
}

// The limit belongs to the decoder. The encoder writes both lengths, 255 as 81 FF and 256 as 82 01
// 00, which is why the built message must be non-empty before the parse is judged.
TEST(SnmpMessage, CommunityOf255BytesIsTakenAnd256Refused) {
    for (size_t len : {size_t(255), size_t(256)}) {
        PduPtr pdu = newPdu(QZSNMP_GET_REQ);
        setCommunity(pdu.get(), std::string(len, 'k'));
        addVar(pdu.get(), kSysDescr, QZASN_NULL);
        Bytes msg = build(nullptr, pdu.get());
        ASSERT_FALSE(msg.empty());
        PduPtr back = parse(msg);
        EXPECT_EQ(bool(back), len == 255) << len;
    }
}

TEST(SnmpMessage, BuildRefusesWhatDoesNotFitWithoutWritingPastTheBuffer) {
    PduPtr pdu = newPdu(QZSNMP_GET_RSP);
    setCommunity(pdu.get(), "public");
    for (ObjectID i = 0; i < 10; ++i)
        addVar(pdu.get(), {1, 3, 6, 1, 2, 1, 2, 2, 1, 2, i}, QZASN_OCTET_STR, 0, Bytes(20, 'e'));
    // Measured by a first build with ample room, then used as the boundary: each smaller buffer
    // must fail, and one of just this size must succeed.
    size_t needed = build(nullptr, pdu.get()).size();
    ASSERT_GT(needed, 0u);
    for (size_t room = 1; room < needed; ++room) {
        // Exactly sized heap buffers: a write past the end is a sanitizer error.
        std::unique_ptr<uint8_t[]> buf(new uint8_t[room]);
        // The length goes in as the room available and comes back as the size written, so it is
        // set afresh for each attempt.
        int len = static_cast<int>(room);
        EXPECT_EQ(snmp_build(nullptr, pdu.get(), buf.get(), &len), -1) << room;
    }
    EXPECT_EQ(build(nullptr, pdu.get(), static_cast<int>(needed)).size(), needed);

    // Beyond the 4500-byte work area, however big the caller's buffer.
    PduPtr big = newPdu(QZSNMP_GET_RSP);
    setCommunity(big.get(), "public");
    // The value with its four-byte header is 4494 bytes, and the 10-byte name brings the binding's
    // content to 4504, already over the work area before any outer header is added.
    addVar(big.get(), kSysDescr, QZASN_OCTET_STR, 0, Bytes(4490, 'b'));
    EXPECT_TRUE(build(nullptr, big.get(), 10000).empty());

    // More bindings than the encoder measures on its stack: all of them
    // are written, in order.
    PduPtr many = newPdu(QZSNMP_GET_RSP);
    setCommunity(many.get(), "public");
    for (ObjectID i = 0; i < 60; ++i) addVar(many.get(), {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, i}, QZASN_COUNTER, i * 1000);
    PduPtr manyBack = parse(build(nullptr, many.get()));
    ASSERT_TRUE(manyBack);
    auto mv = vars(manyBack.get());
    ASSERT_EQ(mv.size(), 60u);
    for (ObjectID i = 0; i < 60; ++i) {
        // The last of the eleven name parts is the running number, so this and the value i * 1000
        // show a binding that was lost, doubled or out of place.
        EXPECT_EQ(mv[i]->oid[10], i);
        EXPECT_EQ(*mv[i]->val.integer, int32_t(i * 1000));
    }

    PduPtr badType = newPdu(QZSNMP_GET_RSP);
    setCommunity(badType.get(), "public");
    addVar(badType.get(), kSysDescr, QZASN_OCTET_STR);
    // Set after the binding is made, because QZsnmpAddTypedVarBind itself returns null for type
    // 0x46. This way the encoder's own check of the type is reached.
    badType->variables->type = 0x46;
    EXPECT_TRUE(build(nullptr, badType.get()).empty());
}

TEST(SnmpMessage, SecurityPackageBindingsAreStrippedFromReceivedMessages) {
    Oid agentAddr(spAgentAddressOID, spAgentAddressOID + 12);
    Oid notifyAddr(spNotificationAddressOID, spNotificationAddressOID + 12);
    Bytes relayValue = {1, 10, 9, 8, 7, 0x00, 0xA1};

    PduPtr trap = newPdu(QZSNMP_TRAP);
    setCommunity(trap.get(), "public");
    setEnterprise(trap.get(), {1, 3, 6, 1, 4, 1, 4242});
    const uint8_t relay[4] = {127, 0, 0, 1};
    memcpy(&trap->agent_addr, relay, 4);
    addVar(trap.get(), kSysDescr, QZASN_INTEGER, 1);
    addVar(trap.get(), agentAddr, QZASN_OCTET_STR, 0, relayValue);
    // The binding to be stripped stands between two ordinary ones, so taking it out has to join
    // its neighbours; the values 1 and 2 show that both remain in order.
    addVar(trap.get(), {1, 3, 6, 1, 2, 1, 1, 5, 0}, QZASN_INTEGER, 2);
    PduPtr back = parse(build(nullptr, trap.get()));
    ASSERT_TRUE(back);
    auto v = vars(back.get());
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(*v[0]->val.integer, 1);
    EXPECT_EQ(*v[1]->val.integer, 2);
    uint8_t addr[4];
    memcpy(addr, &back->agent_addr, 4);
    EXPECT_EQ(hex(addr, 4), "0A 09 08 07") << "the relayed agent becomes the trap's origin";

    // In a response the binding goes too, and the address stays as it came;
    // a shorter name with the same start is an ordinary variable.
    PduPtr rsp = newPdu(QZSNMP_GET_RSP);
    setCommunity(rsp.get(), "public");
    addVar(rsp.get(), notifyAddr, QZASN_OCTET_STR, 0, relayValue);
    // The first 11 of the 12 parts: the name has to match over its whole length to be stripped.
    addVar(rsp.get(), Oid(notifyAddr.begin(), notifyAddr.begin() + 11), QZASN_OCTET_STR, 0, relayValue);
    // The decoded trap is released by this assignment, so the pointers in v are stale until v is
    // filled again below.
    back = parse(build(nullptr, rsp.get()));
    ASSERT_TRUE(back);
    v = vars(back.get());
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->oid_length, 11u);
    EXPECT_EQ(back->agent_addr, 0u);
}

// The appended binding is built from the peer address and port in the session's internal record,
// which is tied to the session through the global Sessions list. The test therefore links a node
// of its own instead of opening a session.
TEST(SnmpMessage, RelayedSessionAppendsTheAgentAddressBinding) {
    uint8_t community[] = "1/profile";
    QZsnmpSession session{};
    session.community = community;
    session.community_len = 9;
    session.sock_fd = -1;
    QZsnmpInternalSession internal{};
    const uint8_t agent[4] = {192, 0, 2, 55};
    memcpy(&internal.peer_remote_ipAddr, agent, 4);
    internal.peer_remote_port = htons(1161);
    // Put in front of whatever the list holds, with the old head kept as next so that it can be
    // restored.
    QZsnmpSessionList node{Sessions, &session, &internal};
    Sessions = &node;

    PduPtr pdu = newPdu(QZSNMP_GET_REQ);
    addVar(pdu.get(), kSysDescr, QZASN_NULL);
    // Without the package the message is the caller's alone.
    secPackAvailable = 0;
    Bytes plain = build(&session, pdu.get());
    secPackAvailable = 1;
    Bytes relayed = build(&session, pdu.get());
    secPackAvailable = 0;
    // Node, session and internal record live on this stack frame. They must be unlinked before the
    // first ASSERT, which may return from the test and would leave the global list pointing at
    // dead memory.
    Sessions = node.next;

    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(relayed.empty());
    // The 12-part name (13 bytes) and the 7-byte value, in a 24-byte binding.
    EXPECT_EQ(relayed.size(), plain.size() + 24);
    Bytes tail(relayed.end() - 22, relayed.end());
    EXPECT_EQ(hex(tail), "06 0B 2B 06 01 04 01 63 0C 2D 01 01 00 04 07 01 C0 00 02 37 04 89");
    // Our own decoder strips it again.
    PduPtr back = parse(relayed);
    ASSERT_TRUE(back);
    EXPECT_EQ(vars(back.get()).size(), 1u);
}

// Sizes from the inside: name 12 + value 153 = 165, list 168, PDU 27 + 171 = 198, message 3 + 8 +
// 201 = 212, so 215 bytes in all. Each length lies between 128 and 255 and therefore takes exactly
// one byte after 81, which the offsets below rely on.
TEST(SnmpTrapBuild, LongValueUsesLongFormsInAllThreeOuterHeaders) {
    const ObjectID enterprise[] = {1, 3, 6, 1, 4, 1, 4242, 1};
    const ObjectID name[] = {1, 3, 6, 1, 4, 1, 4242, 1, 1, 0};
    Bytes value(150, 'v');
    const uint8_t me[4] = {127, 0, 0, 1};
    QZipAddr_t addr;
    memcpy(&addr, me, 4);
    uint8_t buf[400];
    // Goes in as the buffer's room and comes out as the message size, which is also the return
    // value.
    int len = sizeof buf;
    int n = snmp_build_trap(buf, &len, enterprise, 8, addr, 6, 33, 123456UL, name, 10,
                            QZASN_OCTET_STR, 150, value.data());
    ASSERT_GT(n, 0);
    EXPECT_EQ(n, len);
    Bytes msg(buf, buf + n);
    // message 30 81 xx; community "tavern"; trap PDU A4 81 xx
    EXPECT_EQ(hex(msg.data(), 2), "30 81");
    // No community is passed in the call; the trap encoder puts in this one itself.
    EXPECT_EQ(hex(msg.data() + 3, 11), "02 01 00 04 06 74 61 76 65 72 6E");
    EXPECT_EQ(hex(msg.data() + 14, 2), "A4 81");
    // enterprise (2 + 8), agent-addr (6), generic (3), specific (3), time (5) then the list
    size_t list = 17 + 10 + 6 + 3 + 3 + 5;
    EXPECT_EQ(hex(msg.data() + list, 2), "30 81");
    EXPECT_EQ(size_t(msg[list + 2]), size_t(n) - list - 3);
    EXPECT_EQ(size_t(msg[2]), size_t(n) - 3);

    // A trap carries no request id: the record's own stays as it was.
    PduPtr back = newPdu(0);
    back->request_id = 77;
    // Calls snmp_parse directly, so that the test supplies the record and can see what decoding
    // leaves untouched in it.
    ASSERT_EQ(snmp_parse(nullptr, back.get(), msg.data(), n), 0);
    EXPECT_EQ(back->request_id, 77);
    EXPECT_EQ(back->command, QZSNMP_TRAP);
    EXPECT_EQ(oidOf(back->enterprise, back->enterprise_length), oidOf(enterprise, 8));
    EXPECT_EQ(back->agent_addr, addr);
    EXPECT_EQ(back->generic_type, 6);
    EXPECT_EQ(back->specific_type, 33);
    EXPECT_EQ(back->time, 123456u);
    auto v = vars(back.get());
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(oidOf(v[0]->oid, v[0]->oid_length), oidOf(name, 10));
    EXPECT_EQ(Bytes(v[0]->val.string, v[0]->val.string + v[0]->val_len), value);

    // Every buffer too small for the message is refused.
    for (int room = 1; room < n; ++room) {
        // Allocated at exactly the size under test, so that a sanitizer build reports a write
        // beyond it.
        std::unique_ptr<uint8_t[]> small(new uint8_t[room]);
        int l = room;
        // This encoder reports refusal as 0, unlike snmp_build, which returns -1.
        EXPECT_EQ(snmp_build_trap(small.get(), &l, enterprise, 8, addr, 6, 33, 123456UL, name, 10,
                                  QZASN_OCTET_STR, 150, value.data()),
                  0)
            << room;
    }
}

// Source and target overlap in both calls, so the copying direction matters. Moving 1 2 3 up by
// two from the front would overwrite the 3 before it was read and give 1 2 1; it has to start at
// the end, and for the move down at the front. Bytes outside the target keep their old values, as
// the final 2 3 06 shows.
TEST(SnmpShiftArray, MovesEitherWayAndLeavesTheRest) {
    uint8_t b[] = {1, 2, 3, 4, 5, 6};
    shift_array(b, 3, 2);
    EXPECT_EQ(hex(b, 6), "01 02 01 02 03 06");
    shift_array(b + 2, 3, -2);
    EXPECT_EQ(hex(b, 6), "01 02 03 02 03 06");
}

}  // namespace
