// The wire form of entries, buffers and packets, checked byte by byte, and
// the decoders against peers that send what they should not.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtmtestentries.h"
#include "zrotpack.h"
#include "zrotwire.h"

namespace {

using Words = std::vector<uint32_t>;

std::vector<char> bytesOf(const Words& w) { return gtmtest::words(w); }

uint32_t chars(const char* four) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = (v << 8) | static_cast<unsigned char>(four[i]);
    return v;
}

// Encodes one entry; fails the test when the coder refuses.
std::vector<char> encoded(Entry& e, bool expectOk = true) {
    std::vector<char> out;
    EXPECT_EQ(expectOk, encodeEntryBytes(e, out));
    return out;
}

// Decodes one entry from the bytes; null when the decoder refused.
Entry* decoded(const std::vector<char>& in) { return decodeEntryBytes(in.data(), in.size()); }

Entry vertexEntry(attributeBitmap bits, long protocol, const char* name) {
    Entry e = gtmtest::vertex(name != nullptr ? name : "", gtmUnknown, protocol);
    if (name == nullptr) e.freeRow();
    e.getRow().vertexEntry.vertexProtocol = protocol;
    e.setValidAttributes(bits);
    return e;
}

TEST(EntryWire, EmptyEntriesAreTheHeaderAndTheTableId) {
    for (tableIds t : {unknownId, allTableId, vertexTableId, ulArcTableId, trapGenerationId}) {
        Entry e;
        e.setTableId(t);
        e.setNotifId(gtmGet);
        e.setApplVarId(0xFFFFFFFFu);
        e.setTimestamp(-2);
        EXPECT_EQ(bytesOf({0, 6, 0xFFFFFFFFu, 0xFFFFFFFEu, 12, static_cast<uint32_t>(t)}), encoded(e)) << t;
    }
}

TEST(EntryWire, VertexWithProtocolAndNameIs36Bytes) {
    Entry e = vertexEntry(0x3, ETHERNET_CSMACD, "ab");
    std::vector<char> bytes = encoded(e);
    EXPECT_EQ(bytesOf({3, 0, 0, 0, 1, 2, 6, 2, chars("ab\0\0")}), bytes);
    Entry* back = decoded(bytes);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(vertexTableId, back->getTableId());
    EXPECT_EQ(3u, back->getValidAttributes());
    EXPECT_EQ(6, back->getRow().vertexEntry.vertexProtocol);
    EXPECT_TRUE(*back->getRow().vertexEntry.vertexName == OctetString("ab"));
    delete back;
}

TEST(EntryWire, QueryTravelsAsOne52BytePacket) {
    Entry e = vertexEntry(0x3, ETHERNET_CSMACD, "ab");
    e.setNotifId(gtmGet);
    PackHandler packer;
    bufferType buffer = nullptr;
    ASSERT_EQ(0, packer.packEntry(e, buffer));
    bufferHeaderType h;
    std::memcpy(&h, buffer, 12);
    EXPECT_EQ(gtmNoCommand, h.command);
    EXPECT_EQ(FULL_ENTRY, h.data);
    h.command = gtmQueryTable;
    std::memcpy(buffer, &h, 12);

    char message[PDU_MAX_DATA] = {};
    XDR x;
    xdrmem_create(&x, message, sizeof message, XDR_ENCODE);
    uint32_t more = 0;
    bufferTypeTMS tms = {static_cast<int>(h.size), buffer};
    ASSERT_TRUE(XdrBitMoreAndBuffer(&x, &more, &tms));
    u_int length = xdr_getpos(&x);
    xdr_destroy(&x);
    ASSERT_EQ(52u, length);

    char packet[PDU_PACKET_SIZE] = {};
    phonePDUHeaderType ph = makePduHeader(0, PDU_DATA, 0, length);
    xdrmem_create(&x, packet, sizeof packet, XDR_ENCODE);
    ASSERT_TRUE(XdrPDUHeaderAndData(&x, &ph, message));
    xdr_destroy(&x);
    std::vector<char> expect = bytesOf({0x34, 0, 2, 2, 48, 3, 6, 0, 0, 1, 2, 6, 2, chars("ab\0\0")});
    EXPECT_EQ(expect, std::vector<char>(packet, packet + expect.size()));
    EXPECT_EQ(std::vector<char>(PDU_PACKET_SIZE - expect.size(), 0),
              std::vector<char>(packet + expect.size(), packet + PDU_PACKET_SIZE));
    delete[] buffer;
}

TEST(EntryWire, PacketHeaderWords) {
    struct Case {
        uint32_t more, cmd, no, size, word;
    } cases[] = {
        {0, PDU_ERROR, 0, 4, 0x50000004u},       // error packet
        {1, PDU_DATA, 255, 252, 0x8FF000FCu},    // a full packet with more to come
        {0, PDU_OPEN_GET, 0, 1, 0x10000001u},    // opening the get line as the special application
        {0, PDU_OPEN_NOTIF_REPLY, 1, 7, 0x40100007u},
    };
    for (const Case& c : cases) {
        phonePDUHeaderType h = makePduHeader(c.more, c.cmd, c.no, c.size);
        EXPECT_EQ(c.word, h.size);
        EXPECT_EQ(c.more, pduMore(h));
        EXPECT_EQ(c.cmd, pduCmd(h));
        EXPECT_EQ(c.no, pduNo(h));
        EXPECT_EQ(c.size, pduSize(h));
    }
}

TEST(EntryWire, PacketDataIsAtMost252Bytes) {
    for (uint32_t size : {0u, 1u, 252u, 253u, 0xFFFFFu}) {
        char packet[PDU_PACKET_SIZE + 8] = {};
        phonePDUHeaderType h = makePduHeader(0, PDU_DATA, 0, size);
        uint32_t word = htonl(h.size);
        std::memcpy(packet, &word, 4);
        XDR x;
        xdrmem_create(&x, packet, sizeof packet, XDR_DECODE);
        char data[PDU_MAX_DATA];
        EXPECT_EQ(size <= 252, XdrPDUHeaderAndData(&x, &h, data) != 0) << size;
        xdr_destroy(&x);
        xdrmem_create(&x, packet, sizeof packet, XDR_ENCODE);
        h = makePduHeader(0, PDU_DATA, 0, size);
        EXPECT_EQ(size <= 252, XdrPDUHeaderAndData(&x, &h, data) != 0) << size;
        xdr_destroy(&x);
    }
}

TEST(EntryWire, ErrorPacketCarriesOneCode) {
    char packet[8];
    XDR x;
    xdrmem_create(&x, packet, sizeof packet, XDR_ENCODE);
    phonePDUHeaderType h = makePduHeader(0, PDU_ERROR, 0, 4);
    int32gtm code = gtmCode(GTM_EMPTY_ENTRY);
    ASSERT_TRUE(xdr_phonePDUHeaderType(&x, &h));
    ASSERT_TRUE(xdr_gtmReturnCode(&x, &code));
    xdr_destroy(&x);
    EXPECT_EQ(bytesOf({0x50000004u, 0x88000018u}), std::vector<char>(packet, packet + 8));
}

TEST(EntryWire, EndpointDiscriminantsFollowTheBindings) {
    // An arc from a graph to a vertex: A under the entry's binding (graph
    // arm), Z computed (vertex arm).
    Entry arc;
    arc.setTableId(arcTableId);
    arc.setNameBinding(_ARC_GRAPH_VERTEX_NAME_BINDING);
    arc.setValidAttributes(0x3);
    arc.getRow().arcEntry.aEndpointProtocol.graph = new OctetString("1.2");
    arc.getRow().arcEntry.zEndpointProtocol.vertex = IP;
    EXPECT_EQ(bytesOf({3, 0, 0, 0, 5, 5, 5, 3, chars("1.2\0"), 1, 56}), encoded(arc));

    // A simple connection's partner binding travels only as the partner
    // protocol's discriminant.
    Entry sc;
    sc.setTableId(simpleConnTableId);
    sc.setNameBinding(_SIMPLE_CONN_VERTEX_NAME_BINDING);
    sc.setValidAttributes(0x20);
    sc.getRow().simpleConnectionEntry.connectionNameBinding = _ARC_VERTEX_VERTEX_NAME_BINDING;
    EXPECT_EQ(bytesOf({0x20, 0, 0, 0, 3, 3}), encoded(sc));
    sc.setValidAttributes(0x60);
    sc.getRow().simpleConnectionEntry.connectionPartnerProtocol.vertex = 9;
    std::vector<char> withPartner = encoded(sc);
    EXPECT_EQ(bytesOf({0x60, 0, 0, 0, 3, 3, 7, 9}), withPartner);
    Entry* back = decoded(withPartner);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(7, back->getRow().simpleConnectionEntry.connectionNameBinding);
    delete back;
}

TEST(EntryWire, MemberArcsSwapTheirSeventhAndEighthBits) {
    Entry ma;
    ma.setTableId(maGraphTableId);
    ma.setNameBinding(_GRAPH_NAME_BINDING);
    ma.getRow().maGraphEntry.maNameBinding = _ARC_VERTEX_GRAPH_NAME_BINDING;
    ma.getRow().maGraphEntry.maAendpointName = new OctetString("x");
    ma.getRow().maGraphEntry.maZendpointProtocol.graph = new OctetString("1.3");
    ma.setValidAttributes(0x40);
    EXPECT_EQ(bytesOf({0x40, 0, 0, 0, 0, 9, 1, chars("x\0\0\0")}), encoded(ma));
    ma.setValidAttributes(0x80);
    EXPECT_EQ(bytesOf({0x80, 0, 0, 0, 0, 9, 0, 3, chars("1.3\0")}), encoded(ma));
    // The binding that governs the Z protocol rides with the A protocol;
    // sent together, both arms decode.
    ma.getRow().maGraphEntry.maAendpointProtocol.vertex = 3;
    ma.setValidAttributes(0xF0);
    Entry* back = decoded(encoded(ma));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(6, back->getRow().maGraphEntry.maNameBinding);
    EXPECT_TRUE(*back->getRow().maGraphEntry.maAendpointName == OctetString("x"));
    EXPECT_TRUE(*back->getRow().maGraphEntry.maZendpointProtocol.graph == OctetString("1.3"));
    delete back;
    // The A name alone decodes and is released with its entry (the
    // sanitizer sees a leak otherwise); the Z protocol alone arrives without
    // its binding, so the receiver would read the graph arm as a number.
    ma.setValidAttributes(0x40);
    back = decoded(encoded(ma));
    ASSERT_NE(nullptr, back);
    EXPECT_TRUE(*back->getRow().maGraphEntry.maAendpointName == OctetString("x"));
    delete back;
    ma.setValidAttributes(0x80);
    EXPECT_EQ(nullptr, decoded(encoded(ma)));
    ma.setValidAttributes(0xF0);
}

TEST(EntryWire, EmptyStringIsOneZeroWord) {
    Entry e = vertexEntry(0x2, 0, nullptr);
    e.getRow().vertexEntry.vertexName = new OctetString();
    std::vector<char> bytes = encoded(e);
    EXPECT_EQ(bytesOf({2, 0, 0, 0, 1, 2, 0}), bytes);
    Entry* back = decoded(bytes);
    ASSERT_NE(nullptr, back);
    ASSERT_NE(nullptr, back->getRow().vertexEntry.vertexName);
    EXPECT_EQ(0u, back->getRow().vertexEntry.vertexName->getLen());
    delete back;
}

TEST(EntryWire, DecoderRefusesWhatItCannotHoldSafely) {
    struct Case {
        const char* what;
        Words words;
    } cases[] = {
        {"table id beyond the tables", {0, 0, 0, 0, 1, 15}},
        {"negative table id", {0, 0, 0, 0, 1, 0xFFFFFFFFu}},
        {"endpoint discriminant SAP", {1, 0, 0, 0, 8, 5, 8, 1}},
        {"endpoint discriminant don't care", {1, 0, 0, 0, 9, 5, 9, 1}},
        {"endpoint discriminant 12", {1, 0, 0, 0, 12, 5, 12, 1}},
        // The entry names a vertex A endpoint; the wire sends the graph arm:
        // the walks would later free a number as a string.
        {"graph arm under a vertex binding", {1, 0, 0, 0, 7, 5, 0, 1, chars("x\0\0\0")}},
        {"vertex arm under a graph binding", {1, 0, 0, 0, 4, 5, 1, 9}},
        {"Z arm against the entry's binding", {2, 0, 0, 0, 6, 5, 1, 9}},
        // The underlying connection's next-serial protocol is read by the
        // walks under the uconn binding, by the wire under its own.
        {"next-serial binding against the uconn binding", {0x1080, 0, 0, 0, 3, 4, 1, 9, 0, 4, chars("1.2\0")}},
        {"string longer than the bytes left", {2, 0, 0, 0, 1, 2, 0x7FFFFFF0u}},
        {"string one byte past the end", {2, 0, 0, 0, 1, 2, 5, chars("abcd")}},
        {"truncated header", {2, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(nullptr, decoded(bytesOf(c.words))) << c.what;
}

TEST(EntryWire, EncoderRefusesAnArmTheRowDoesNotHold) {
    Entry e;
    e.setTableId(ulConnectionTableId);
    e.setNameBinding(_SIMPLE_CONN_VERTEX_NAME_BINDING);
    e.setValidAttributes(0x1000);
    e.getRow().ulConnectionEntry.uconnNameBinding = _VERTEX_NAME_BINDING;
    e.getRow().ulConnectionEntry.nextSerialNameBinding = _GRAPH_NAME_BINDING;
    e.getRow().ulConnectionEntry.nextSerialEndpointProtocol.vertex = 0x1234;
    encoded(e, false);
}

TEST(BufferWire, HeaderSizeIsCheckedBeforeAnyAllocation) {
    struct Case {
        const char* what;
        Words words;
        bool ok;
    } cases[] = {
        {"header only", {0, 4, 2, 12}, true},
        {"size below the header", {0, 4, 2, 11}, false},
        {"size zero", {0, 4, 2, 0}, false},
        {"size beyond the bytes", {0, 4, 2, 40, 0, 0}, false},
        {"size beyond the largest buffer", {0, 4, 2, 0xFFFFFFF0u}, false},
        {"one entry", {1, 4, 2, 36, 0, 0, 0, 0, 12, 2}, true},
    };
    for (const Case& c : cases) {
        std::vector<char> in = bytesOf(c.words);
        XDR x;
        xdrmem_create(&x, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
        uint32_t more = 7;
        bufferTypeTMS tms = {0, nullptr};
        EXPECT_EQ(c.ok, XdrBitMoreAndBuffer(&x, &more, &tms) != 0) << c.what;
        xdr_destroy(&x);
        if (c.ok) {
            EXPECT_EQ(c.words[0], more) << c.what;
            EXPECT_EQ(static_cast<int>(c.words[3]), tms.size) << c.what;
        }
        delete[] tms.data;
    }
}

}  // namespace

namespace {

// Every attribute of every table set, under bindings that make each endpoint
// a graph and then a number: what encodes decodes to an entry that copies
// and releases cleanly and encodes to the same bytes again.
// An entry of every table with every attribute given, under a graph and a
// vertex binding.
std::vector<Entry*> everyTableFull() {
    std::vector<Entry*> all;
    for (int t = vertexTableId; t <= trapGenerationId; t++) {
        for (long binding : {long(_ARC_GRAPH_GRAPH_NAME_BINDING), long(_ARC_VERTEX_VERTEX_NAME_BINDING)}) {
            Entry* e = new Entry;
            e->setTableId(static_cast<tableIds>(t));
            e->setNameBinding(static_cast<nameBinding7603Type>(binding));
            e->setValidAttributes(0x7FFFFF);
            rowType& row = e->getRow();
            // Binding slots first, so that the walk resolves what follows.
            dataType kinds[ROW_SLOTS];
            int n = gtmResolveSlots(e->getTableId(), binding, row, kinds);
            for (int i = 0; i < n; i++) {
                if (kinds[i] == CLASS_TYPE) row.slot[i].num = binding;
            }
            if (t == ulConnectionTableId) row.ulConnectionEntry.nextSerialNameBinding = binding;
            n = gtmResolveSlots(e->getTableId(), binding, row, kinds);
            for (int i = 0; i < n; i++) {
                if (gtmIsStringKind(kinds[i])) row.slot[i].str = new OctetString(std::to_string(i).c_str());
                else if (kinds[i] != CLASS_TYPE && !(t == ulConnectionTableId && i == 11)) row.slot[i].num = 100 + i;
            }
            all.push_back(e);
        }
    }
    return all;
}

TEST(EntryWire, EveryTableRoundTripsWithEveryAttribute) {
    for (Entry* e : everyTableFull()) {
        std::unique_ptr<Entry> owned(e);
        std::vector<char> first = encoded(*e);
        Entry* back = decoded(first);
        ASSERT_NE(nullptr, back) << e->getTableId() << " " << e->getNameBinding();
        Entry copy(*back);
        EXPECT_EQ(first, encoded(copy)) << e->getTableId() << " " << e->getNameBinding();
        delete back;
    }
}

// A memory stream lends its bytes to the decoder only when they lie on a
// word boundary: bytes that do not are read through the stream. Both ways
// take and refuse the same entries, and a stream of several entries stands
// past each one for the next.
TEST(EntryWire, LentAndStreamedBytesDecodeAlike) {
    std::vector<std::vector<char>> inputs;
    std::vector<Entry*> full = everyTableFull();
    for (Entry* e : full) {
        inputs.push_back(encoded(*e));
        std::vector<char> cut = inputs.back();
        cut.resize(cut.size() - 1);
        inputs.push_back(cut);
    }
    for (const Words& w : {Words{0, 0, 0, 0, 1, 15}, Words{2, 0, 0, 0, 1, 2, 0x7FFFFFF0u},
                           Words{2, 0, 0, 0, 1, 2, 5, chars("abcd")}, Words{1, 0, 0, 0, 7, 5, 0, 1, chars("x\0\0\0")}})
        inputs.push_back(bytesOf(w));
    for (const std::vector<char>& in : inputs) {
        std::vector<char> shifted(in.size() + 1);
        std::memcpy(shifted.data() + 1, in.data(), in.size());
        std::unique_ptr<Entry> lent(decoded(in));
        std::unique_ptr<Entry> streamed(decodeEntryBytes(shifted.data() + 1, in.size()));
        ASSERT_EQ(lent == nullptr, streamed == nullptr) << in.size();
        if (lent != nullptr) {
            EXPECT_EQ(encoded(*lent), encoded(*streamed));
        }
    }

    std::vector<char> all;
    for (Entry* e : full) {
        std::vector<char> one = encoded(*e);
        all.insert(all.end(), one.begin(), one.end());
    }
    XDR x;
    xdrmem_create(&x, all.data(), static_cast<u_int>(all.size()), XDR_DECODE);
    for (Entry* e : full) {
        Entry* back = nullptr;
        ASSERT_TRUE(xdr_EntryPtr(&x, &back)) << e->getTableId();
        std::unique_ptr<Entry> owned(back);
        EXPECT_EQ(encoded(*e), encoded(*back)) << e->getTableId();
    }
    EXPECT_EQ(all.size(), xdr_getpos(&x));
    xdr_destroy(&x);
    for (Entry* e : full) delete e;
}

}  // namespace
