// The socket transport and the session against a scripted peer: the
// handshake, packets on the wire, reassembly and what a hostile peer sends.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gtmtestentries.h"
#include "zrotsession.h"

namespace {

using Words = std::vector<uint32_t>;

std::vector<char> bytesOf(const Words& w) { return gtmtest::words(w); }

void writeAll(int fd, const void* p, size_t n) {
    const char* c = static_cast<const char*>(p);
    while (n > 0) {
        ssize_t r = write(fd, c, n);
        ASSERT_GT(r, 0);
        c += r;
        n -= static_cast<size_t>(r);
    }
}

std::vector<char> readExactly(int fd, size_t n) {
    std::vector<char> out(n);
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, out.data() + got, n - got);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    out.resize(got);
    return out;
}

// A packet of the given header word with data bytes, padded to 256.
std::vector<char> packet(uint32_t word, const std::vector<char>& data = {}) {
    std::vector<char> p = bytesOf({word});
    p.insert(p.end(), data.begin(), data.end());
    p.resize(PDU_PACKET_SIZE, 0);
    return p;
}

// The packets of a buffer holding one entry, as the peer would send them.
std::vector<char> packetsOf(Entry& e, commandType command, uint32_t more) {
    PackHandler packer;
    bufferType b = nullptr;
    EXPECT_EQ(0, packer.packEntry(e, b));
    bufferHeaderType h;
    std::memcpy(&h, b, 12);
    h.command = command;
    std::memcpy(b, &h, 12);
    bufferTypeTMS tms = {static_cast<int>(h.size), b};
    std::vector<char> out;
    EXPECT_EQ(0, cutIntoPackets(tms, more, out));
    delete[] b;
    return out;
}

Entry namedVertex(const std::string& name, gtmNotification notif = gtmCreate) { return gtmtest::vertex(name, notif); }

// Two socket pairs: a transport over one end of each (as the daemon builds
// it over accepted lines) and raw ends for the scripted peer.
class LinePair : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, get));
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, notif));
        transport = new TMSTranspPhone(new _phoneline(notif[0]), new _phoneline(get[0]));
    }
    void TearDown() override {
        delete transport;
        close(get[1]);
        close(notif[1]);
    }
    int get[2], notif[2];
    TMSTranspPhone* transport = nullptr;
};

TEST_F(LinePair, MessagesOf252BytesAreOnePacketLongerOnesTwo) {
    // 252 = 4 (flag) + 12 (header) + 236 (entry: 24 + protocol + length + 204)
    for (size_t nameLength : {204u, 208u}) {
        Entry e = namedVertex(std::string(nameLength, 'x'));
        ASSERT_EQ(0, transport->send7603Notif(e, 1));
        std::vector<char> first = readExactly(notif[1], PDU_PACKET_SIZE);
        uint32_t word;
        std::memcpy(&word, first.data(), 4);
        if (nameLength == 204) {
            EXPECT_EQ(0x000000FCu, ntohl(word));
        } else {
            EXPECT_EQ(0x800000FCu, ntohl(word));
            std::vector<char> second = readExactly(notif[1], PDU_PACKET_SIZE);
            std::memcpy(&word, second.data(), 4);
            EXPECT_EQ(0x00100004u, ntohl(word));
        }
    }
}

TEST_F(LinePair, ReassemblyAndHostileReplies) {
    Entry a = namedVertex("a"), big = namedVertex(std::string(600, 'b'));
    std::vector<char> bigPackets = packetsOf(big, gtmQueryResponse, 0);
    ASSERT_EQ(3u * PDU_PACKET_SIZE, bigPackets.size());
    // Packets numbered 0, 1, 3: the run restarts at 3, which is not a
    // message start, so the message fails to decode.
    std::vector<char> jumped = bigPackets;
    uint32_t word;
    std::memcpy(&word, jumped.data() + 2 * PDU_PACKET_SIZE, 4);
    word = htonl((ntohl(word) & ~0x0FF00000u) | (3u << 20));
    std::memcpy(jumped.data() + 2 * PDU_PACKET_SIZE, &word, 4);

    struct Case {
        const char* what;
        std::vector<char> bytes;
        gtmReturnCode rc;
        int entries;
    } cases[] = {
        {"one message of three packets", bigPackets, 0, 1},
        {"numbers jump", jumped, gtmCode(GTM_INTERNAL_ERROR), 0},
        {"error packet: empty reply", packet(0x50000004u, bytesOf({0x88000018u})), gtmCode(GTM_EMPTY_ENTRY), 0},
        {"error packet with a wild code", packet(0x50000004u, bytesOf({0x9FFFFFFFu})), gtmCode(0x9FFFFFFFu), 0},
        {"error packet with a format text's code", packet(0x50000004u, bytesOf({0x80000001u})),
         gtmCode(0x80000001u), 0},
        {"unknown packet kind", packet(0x60000004u), gtmCode(GTM_INVALID_BUFFER), 0},
        {"packet size above 252", packet(0x000000FDu), gtmCode(GTM_INTERNAL_ERROR), 0},
        {"buffer header below 12", packet(0x10, bytesOf({0, 4, 2, 8})), gtmCode(GTM_INTERNAL_ERROR), 0},
        {"wrong discriminant", packet(0x34, bytesOf({0, 4, 2, 48, 1, 0, 0, 0, 7, 5, 0, 1, 0x78000000u})),
         gtmCode(GTM_INTERNAL_ERROR), 0},
    };
    for (const Case& c : cases) {
        writeAll(get[1], c.bytes.data(), c.bytes.size());
        EntryLst* list = nullptr;
        EXPECT_EQ(c.rc, transport->recvEntryLst(list)) << c.what;
        EXPECT_EQ(c.entries, list != nullptr ? list->length() : 0) << c.what;
        delete list;
    }

    // A message above 10000 bytes: 40 full packets, more bit set.
    std::vector<char> flood;
    for (uint32_t no = 0; no < 40; no++) {
        std::vector<char> p = packet(0x800000FCu | (no << 20), std::vector<char>(252, 0));
        flood.insert(flood.end(), p.begin(), p.end());
    }
    std::thread writer([&] { writeAll(get[1], flood.data(), flood.size()); });
    EntryLst* list = nullptr;
    EXPECT_EQ(gtmCode(GTM_BUFFER_TOO_LARGE), transport->recvEntryLst(list));
    EXPECT_EQ(nullptr, list);
    writer.join();
    (void)a;
}

TEST_F(LinePair, ErrorPacketAndNotificationsWhenNothingWaits) {
    ASSERT_EQ(0, transport->sendError(gtmCode(GTM_EMPTY_ENTRY)));
    std::vector<char> p = readExactly(get[1], PDU_PACKET_SIZE);
    EXPECT_EQ(packet(0x50000004u, bytesOf({0x88000018u})), p);
    Entry* e = reinterpret_cast<Entry*>(1);
    EXPECT_EQ(0, transport->recvIndex(e));
    EXPECT_EQ(nullptr, e);
    e = reinterpret_cast<Entry*>(1);
    EXPECT_EQ(0, transport->recv7603Notif(e));
    EXPECT_EQ(nullptr, e);
}

// A send that the socket cannot take whole leaves a pending packet; the next
// send completes it and still sends its own buffer.
TEST_F(LinePair, NextBufferIsSentAfterAPendingPacket) {
    int small = 4096;
    setsockopt(notif[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(notif[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    Entry e = namedVertex("fill");
    int sent = 0;
    gtmReturnCode rc = 0;
    while ((rc = transport->send7603Notif(e, 0)) == 0 && sent < 100000) sent++;
    ASSERT_EQ(gtmCode(GTM_SEND_FAILED), rc);
    // Drain everything the peer has, then send the next buffer.
    std::thread reader([&] {
        std::vector<char> all;
        char b[4096];
        for (;;) {
            pollfd pf = {notif[1], POLLIN, 0};
            if (poll(&pf, 1, 2000) <= 0) break;
            ssize_t r = read(notif[1], b, sizeof b);
            if (r <= 0) break;
            all.insert(all.end(), b, b + r);
            // The last packet of the "next" entry ends the run.
            if (all.size() % PDU_PACKET_SIZE == 0 && all.size() >= PDU_PACKET_SIZE &&
                std::string(all.end() - PDU_PACKET_SIZE, all.end()).find("next") != std::string::npos) {
                break;
            }
        }
        EXPECT_EQ(0u, all.size() % PDU_PACKET_SIZE);
        ASSERT_GE(all.size(), static_cast<size_t>(PDU_PACKET_SIZE));
        std::string last(all.end() - PDU_PACKET_SIZE, all.end());
        EXPECT_NE(std::string::npos, last.find("next"));
    });
    Entry next = namedVertex("next");
    EXPECT_EQ(0, transport->send7603Notif(next, 1));
    reader.join();
}

// A listening socket that answers the two handshakes as told.
struct ScriptedDaemon {
    explicit ScriptedDaemon(const std::string& p) : path(p) {
        unlink(path.c_str());
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        EXPECT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
        EXPECT_EQ(0, listen(fd, 4));
    }
    ~ScriptedDaemon() {
        if (server.joinable()) server.join();
        for (int c : lines) close(c);
        close(fd);
        unlink(path.c_str());
    }
    // Answers each line's opening word with the given reply words.
    void answer(std::vector<uint32_t> replies) {
        server = std::thread([this, replies] {
            for (uint32_t reply : replies) {
                int c = accept(fd, nullptr, nullptr);
                if (c < 0) return;
                lines.push_back(c);
                std::vector<char> w = readExactly(c, 4);
                if (w.size() == 4) {
                    uint32_t v;
                    std::memcpy(&v, w.data(), 4);
                    opened.push_back(ntohl(v));
                }
                uint32_t r = htonl(reply);
                writeAll(c, &r, 4);
            }
        });
    }
    std::string path;
    int fd;
    std::thread server;
    std::vector<int> lines;
    std::vector<uint32_t> opened;
};

TEST(TransportHandshake, IdsAndRefusals) {
    struct Case {
        const char* what;
        unsigned int appl;
        std::vector<uint32_t> replies;
        gtmReturnCode rc;
        unsigned int id;
    } cases[] = {
        {"ordinary application", 0, {0x30000007u, 0x40000007u}, 0, 7},
        {"special application", 1, {0x30000001u, 0x40000001u}, 0, 1},
        {"reply 4 on the get line", 0, {0x40000007u}, gtmCode(GTM_INVALID_PHONELINE_COMMAND), 0},
        {"refused", 0, {0x30000000u}, gtmCode(GTM_CONNECTION_REJECTED), 0},
        {"notification line refused", 0, {0x30000005u, 0x40000000u}, gtmCode(GTM_CONNECTION_REJECTED), 5},
    };
    for (const Case& c : cases) {
        ScriptedDaemon d("/tmp/zrot-handshake.socket");
        d.answer(c.replies);
        unsigned int appl = c.appl;
        TMSTranspPhone* t = new TMSTranspPhone(appl, d.path.c_str(), -1, nullptr);
        EXPECT_EQ(c.rc, GtmGetError()) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(c.id, appl) << c.what;
            EXPECT_EQ(c.id, t->getApplId());
            ASSERT_EQ(2u, d.opened.size());
            EXPECT_EQ(0x10000000u | c.appl, d.opened[0]) << c.what;
            EXPECT_EQ(0x20000000u | c.id, d.opened[1]) << c.what;
            EXPECT_GE(t->getSocketId(), 0);
        } else {
            EXPECT_EQ(-1, t->getSocketId()) << c.what;
        }
        delete t;
    }
    unsigned int appl = 0;
    TMSTranspPhone nobody(appl, "/tmp/zrot-nobody.socket", -1, nullptr);
    EXPECT_EQ(gtmCode(GTM_NO_RESPONSE), GtmGetError());
}

TEST(Session, TablesOverAScriptedDaemon) {
    ScriptedDaemon d("/tmp/zrot-session.socket");
    d.answer({0x30000009u, 0x40000009u});
    TopoMgrSessionAppl session(noDataStorageAppl, d.path.c_str(), -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    d.server.join();
    int getFd = d.lines[0], notifFd = d.lines[1];
    TopoTables tables(&session);

    // A query with gtmCreate goes out as gtmGet on the notification line;
    // the reply of two response buffers comes back on the get line.
    Entry query = namedVertex("q", gtmCreate);
    Entry r1 = namedVertex("r1", gtmGet), r2 = namedVertex("r2", gtmGet);
    std::vector<char> reply = packetsOf(r1, gtmQueryResponse, 1);
    std::vector<char> second = packetsOf(r2, gtmQueryResponse, 0);
    reply.insert(reply.end(), second.begin(), second.end());
    writeAll(getFd, reply.data(), reply.size());
    EntryLst result;
    EXPECT_EQ(0, tables.queryEntry(query, result, gtmQueryTable));
    EXPECT_EQ(gtmGet, query.getNotifId());
    ASSERT_EQ(2, result.length());
    std::vector<char> sent = readExactly(notifFd, PDU_PACKET_SIZE);
    EXPECT_EQ(bytesOf({0x34, 0, 2, 2, 48, 3, 6, 0, 0, 1, 2, 6, 1, 0x71000000u}),
              std::vector<char>(sent.begin(), sent.begin() + 56));
    result.freeUp();

    // gtmGetMemberOf is sent unchanged; a reply with another command fails
    // while its entries are kept.
    query.setNotifId(gtmGetMemberOf);
    reply = packetsOf(r1, gtmQueryNotify, 0);
    writeAll(getFd, reply.data(), reply.size());
    EXPECT_EQ(gtmCode(GTM_INVALID_COMMAND), tables.queryEntry(query, result, gtmQueryTable));
    EXPECT_EQ(gtmGetMemberOf, query.getNotifId());
    EXPECT_EQ(1, result.length());
    result.freeUp();
    readExactly(notifFd, PDU_PACKET_SIZE);

    // An empty reply is success with nothing in it.
    std::vector<char> empty = packet(0x50000004u, bytesOf({0x88000018u}));
    writeAll(getFd, empty.data(), empty.size());
    EXPECT_EQ(0, tables.queryEntry(query, result, gtmQueryTable));
    EXPECT_EQ(0, GtmGetError());
    EXPECT_EQ(0, result.length());
    readExactly(notifFd, PDU_PACKET_SIZE);

    // Flush, retrieve and remove-deleted: one entry each, no table.
    EXPECT_EQ(0, tables.flushDb());
    EXPECT_EQ(0, tables.retrieveDb());
    EXPECT_EQ(0, tables.removeDeleted());
    for (uint32_t n : {8u, 9u, 10u}) {
        std::vector<char> p = readExactly(notifFd, PDU_PACKET_SIZE);
        EXPECT_EQ(bytesOf({0x28, 0, 1, 2, 36, 0, n, 0, 0, 12, 0}), std::vector<char>(p.begin(), p.begin() + 44));
    }

    // Entries sent as notifications: the first fails to pack, the others
    // still go, and the failure is the result.
    EntryLst batch;
    Entry* bad = new Entry();
    bad->setTableId(arcTableId);
    bad->setNameBinding(_INVALID_NAME_BINDING);
    bad->setValidAttributes(0x1);
    batch.append(bad);
    batch.append(new Entry(namedVertex("n1")));
    batch.append(new Entry(namedVertex("n2")));
    EXPECT_EQ(gtmCode(GTM_INTERNAL_ERROR), session.callGtm(batch));
    for (const char* name : {"n1", "n2"}) {
        std::vector<char> p = readExactly(notifFd, PDU_PACKET_SIZE);
        EXPECT_NE(std::string::npos, std::string(p.begin(), p.end()).find(name));
    }

    // Notifications: nothing pending gives 0 and no list; two pending give
    // both.
    EntryLst* notes = reinterpret_cast<EntryLst*>(1);
    EXPECT_EQ(0, session.recvNotif(notes));
    EXPECT_EQ(nullptr, notes);
    std::vector<char> pushed = packetsOf(r1, gtmNoCommand, 0);
    second = packetsOf(r2, gtmNoCommand, 0);
    pushed.insert(pushed.end(), second.begin(), second.end());
    writeAll(notifFd, pushed.data(), pushed.size());
    EntryLst got;
    EXPECT_EQ(0, tables.queryNotify(got));
    EXPECT_EQ(2, got.length());
}

// With a reply time-out, a query whose answer does not come fails with
// GTM_NO_RESPONSE instead of waiting; one whose answer is there is served.
TEST(Session, AReplyTimeOutBoundsTheWaitForAnAnswer) {
    ScriptedDaemon d("/tmp/zrot-timeout.socket");
    d.answer({0x3000000Au, 0x4000000Au});
    TopoMgrSessionAppl session(noDataStorageAppl, d.path.c_str(), -1, nullptr);
    ASSERT_EQ(0, GtmGetError());
    d.server.join();
    session.setReplyTimeout(100);
    TopoTables tables(&session);
    Entry query = namedVertex("q", gtmGet);
    EntryLst result;
    EXPECT_EQ(gtmCode(GTM_NO_RESPONSE), tables.queryEntry(query, result, gtmQueryTable));
    EXPECT_EQ(0, result.length());
    Entry r1 = namedVertex("r1", gtmGet);
    std::vector<char> reply = packetsOf(r1, gtmQueryResponse, 0);
    writeAll(d.lines[0], reply.data(), reply.size());
    EXPECT_EQ(0, tables.queryEntry(query, result, gtmQueryTable));
    EXPECT_EQ(1, result.length());
    result.freeUp();
}

TEST(Session, WithoutATransportEveryCallFails) {
    TopoMgrSessionAppl session(noDataStorageAppl, "/tmp/zrot-absent.socket", -1, nullptr);
    EXPECT_EQ(gtmCode(GTM_NO_RESPONSE), GtmGetError());
    Entry e;
    EntryLst* reply = nullptr;
    EXPECT_EQ(-1, session.callGtm(e, reply));
    EXPECT_EQ(gtmCode(GTM_NOT_CONNECTED), GtmGetError());
    EXPECT_EQ(-1, session.setNotif(e));
    EXPECT_EQ(-1, session.getSocketId());

    TopoMgrSessionAppl local(dataStorageAppl, nullptr, -1, nullptr);
    EXPECT_EQ(0, GtmGetError());
    EXPECT_EQ(0, local.callGtm(e, reply));
    // With no model in the process the answer is a list of its own, empty.
    ASSERT_NE(nullptr, reply);
    EXPECT_EQ(0, reply->length());
    delete reply;
    EXPECT_EQ(0, local.setNotif(e));
}

}  // namespace
