// trapd end to end: traps from a third-party sender and from the event
// channel reach stream readers and the trap log; hostile input does not stop
// it; relay bindings are believed only from the relay.
#include <sys/ioctl.h>

#include <cstdlib>

#include "qzsnmp_addr.h"
#include "qzsnmp_pdu.h"
#include "qzwevent.h"
#include "trapd_fixture.h"

namespace {

// The zeroed PDU is freed here when snmp_parse fails, so a caller gets either null or a PDU it
// owns and must release with QZsnmpFreePdu. Callers assert that the result is not null before they
// read a field.
QZsnmpPdu* decode(const std::string& msg) {
    QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    if (snmp_parse(nullptr, pdu, reinterpret_cast<const uint8_t*>(msg.data()), int(msg.size())) != 0) {
        QZsnmpFreePdu(pdu);
        return nullptr;
    }
    return pdu;
}

// n counts sub-identifiers, not bytes. The copy is a vector so that a test can compare whole OIDs
// by value and length at once.
std::vector<ObjectID> oidOf(const ObjectID* o, uint32_t n) { return std::vector<ObjectID>(o, o + n); }

// Appends one binding at the end of the PDU's list. Name and value are copied to the heap because
// the PDU is later released with QZsnmpFreePdu, so the caller's arguments may be temporaries. For
// QZASN_INTEGER, val must point to four bytes and len is ignored.
void addBinding(QZsnmpPdu* pdu, std::vector<ObjectID> name, uint8_t type, const void* val, int len) {
    QZsnmpVarBind* vb = static_cast<QZsnmpVarBind*>(calloc(1, sizeof *vb));
    vb->oid = static_cast<ObjectID*>(malloc(name.size() * sizeof(ObjectID)));
    std::memcpy(vb->oid, name.data(), name.size() * sizeof(ObjectID));
    vb->oid_length = uint32_t(name.size());
    vb->type = type;
    size_t bytes = type == QZASN_INTEGER ? 4 : size_t(len);
    // malloc(0) may return null, so an empty value still gets one byte and a pointer that is not
    // null; val_len stays 0.
    vb->val.string = static_cast<uint8_t*>(malloc(bytes ? bytes : 1));
    std::memcpy(vb->val.string, val, bytes);
    // An integer's val_len counts integers, so it is 1 although four bytes were copied; for other
    // types it is the length in bytes.
    vb->val_len = type == QZASN_INTEGER ? 1 : uint32_t(len);
    // t points at the link rather than at a binding, so an empty list needs no case of its own and
    // bindings keep the order in which they were added. The walk ends at a null next_variable,
    // which calloc gave each new binding.
    QZsnmpVarBind** t = &pdu->variables;
    while (*t) t = &(*t)->next_variable;
    *t = vb;
}

// A trap message built with the SNMP library; relayAgent adds the security
// package's agent-address binding naming that address.
std::string buildTrap(int specific, uint32_t agent, const uint8_t* relayAgent = nullptr) {
    // Enterprise, community and bindings are all heap copies, since QZsnmpFreePdu releases the PDU
    // once the message has been encoded into buf.
    QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(calloc(1, sizeof(QZsnmpPdu)));
    pdu->command = QZSNMP_TRAP;
    const ObjectID ent[] = {1, 3, 6, 1, 4, 1, 8072, 9, 9};
    pdu->enterprise = static_cast<ObjectID*>(malloc(sizeof ent));
    std::memcpy(pdu->enterprise, ent, sizeof ent);
    // The length is the nine sub-identifiers of ent, not its size in bytes.
    pdu->enterprise_length = 9;
    pdu->agent_addr = agent;
    // Generic type 6 is enterpriseSpecific in SNMPv1: the trap is then told apart by its
    // enterprise and specific number.
    pdu->generic_type = 6;
    pdu->specific_type = specific;
    pdu->time = 99;
    pdu->community = static_cast<uint8_t*>(malloc(6));
    std::memcpy(pdu->community, "public", 6);
    pdu->community_length = 6;
    addBinding(pdu, {1, 3, 6, 1, 2, 1, 1, 5, 0}, QZASN_OCTET_STR, "x", 1);
    if (relayAgent) {
        uint8_t v[QZSNMP_SECPACK_ADDR_LEN] = {1, relayAgent[0], relayAgent[1], relayAgent[2],
                                              relayAgent[3], 0, 161};
        addBinding(pdu, oidOf(spAgentAddressOID, uint32_t(secPack_OID_len)), QZASN_OCTET_STR, v,
                   int(sizeof v));
    }
    uint8_t buf[4096];
    int len = sizeof buf;
    // len goes in as the room in buf and comes back as the length of the message, which the
    // returned string is cut to. The check is an EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_EQ(0, snmp_build(nullptr, pdu, buf, &len));
    QZsnmpFreePdu(pdu);
    return std::string(reinterpret_cast<char*>(buf), size_t(len));
}

}  // namespace

// One trap is followed through three views: the stream record's header, the message decoded by the
// SNMP library, and the line in the trap log. The reader connects before the trap is sent, so it
// is there when the record goes out.
TEST_F(TrapdTest, SnmptrapV1TrapReachesStreamReaderWithEveryField) {
    startTrapd();
    StreamReader reader;
    ASSERT_TRUE(reader.connected());

    // After the destination come enterprise, agent address, generic type, specific type and
    // uptime, then triples of OID, type letter and value. The table of wanted bindings below must
    // keep the order of these triples.
    auto r = qztest::runProgram(
        {"/usr/bin/snmptrap", "-v1", "-c", "secret-community", "127.0.0.1:" + std::to_string(udpPort_),
         "1.3.6.1.4.1.8072.9.9", "10.1.2.3", "6", "17", "12345",
         "1.3.6.1.2.1.1.5.0", "s", "hello world",
         "1.3.6.1.2.1.2.2.1.1.2", "i", "-42",
         "1.3.6.1.2.1.4.20.1.1.1", "a", "10.9.8.7",
         "1.3.6.1.2.1.1.2.0", "o", "1.3.6.1.4.1.99.1",
         "1.3.6.1.2.1.2.2.1.10.1", "c", "4000000000",
         "1.3.6.1.2.1.2.2.1.5.1", "u", "100000000",
         "1.3.6.1.2.1.1.3.0", "t", "777",
         "1.3.6.1.2.1.1.6.0", "x", "00 01 FE"},
        "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
    ASSERT_EQ(0, r.exitCode()) << r.err;

    StreamRecord rec;
    ASSERT_TRUE(reader.next(&rec));
    EXPECT_EQ(QZ_TRAPSTREAM_TRAP, rec.header.status);
    // The header's len counts the message alone, without the header itself.
    EXPECT_EQ(int32_t(rec.message.size()), rec.header.len);
    // A trap that came by UDP has no known sending process; an event carries its sender's pid here
    // instead.
    EXPECT_EQ(0, rec.header.pid);
    EXPECT_EQ(addr("127.0.0.1"), rec.header.src);  // where it came from, whatever agent it names
    EXPECT_EQ(QZ_TRAPSTREAM_NO_CATEGORY, rec.header.target);  // no format for this enterprise

    QZsnmpPdu* pdu = decode(rec.message);
    ASSERT_NE(nullptr, pdu);
    EXPECT_EQ(QZSNMP_TRAP, pdu->command);
    EXPECT_EQ("secret-community",
              std::string(reinterpret_cast<char*>(pdu->community), pdu->community_length));
    EXPECT_EQ((std::vector<ObjectID>{1, 3, 6, 1, 4, 1, 8072, 9, 9}),
              oidOf(pdu->enterprise, pdu->enterprise_length));
    EXPECT_EQ(addr("10.1.2.3"), pdu->agent_addr);
    EXPECT_EQ(6, pdu->generic_type);
    EXPECT_EQ(17, pdu->specific_type);
    EXPECT_EQ(12345u, pdu->time);

    // The type decides which of the last three fields is compared; the others are left empty or
    // zero.
    struct Want {
        std::vector<ObjectID> oid;
        uint8_t type;
        std::string bytes;   // strings and addresses
        int32_t integer;     // integer kinds
        std::vector<ObjectID> objid;
    };
    // Integer kinds are compared as int32_t, so the counter 4000000000 is expected as -294967296,
    // the same 32 bits. Byte strings that are not text are given with their length, because a
    // plain C string would end at the first zero byte, and the last one begins with it.
    const std::vector<Want> want = {
        {{1, 3, 6, 1, 2, 1, 1, 5, 0}, QZASN_OCTET_STR, "hello world", 0, {}},
        {{1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 2}, QZASN_INTEGER, "", -42, {}},
        {{1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 1}, QZASN_IPADDRESS, std::string("\x0a\x09\x08\x07", 4), 0, {}},
        {{1, 3, 6, 1, 2, 1, 1, 2, 0}, QZASN_OBJECT_ID, "", 0, {1, 3, 6, 1, 4, 1, 99, 1}},
        {{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, QZASN_COUNTER, "", int32_t(4000000000u), {}},
        {{1, 3, 6, 1, 2, 1, 2, 2, 1, 5, 1}, QZASN_GAUGE, "", 100000000, {}},
        {{1, 3, 6, 1, 2, 1, 1, 3, 0}, QZASN_TIMETICKS, "", 777, {}},
        {{1, 3, 6, 1, 2, 1, 1, 6, 0}, QZASN_OCTET_STR, std::string("\x00\x01\xfe", 3), 0, {}},
    };
    QZsnmpVarBind* vb = pdu->variables;
    // Table and list advance together. A list that is too short stops at the null check inside the
    // loop, one that is too long is caught by the check after it.
    for (size_t i = 0; i < want.size(); ++i, vb = vb->next_variable) {
        SCOPED_TRACE("binding " + std::to_string(i));
        ASSERT_NE(nullptr, vb);
        EXPECT_EQ(want[i].oid, oidOf(vb->oid, vb->oid_length));
        EXPECT_EQ(want[i].type, vb->type);
        // The switch goes by the type that was decoded, not the one wanted, so a binding of the
        // wrong type fails the check above and its value is still read through the member that
        // fits it.
        switch (vb->type) {
        case QZASN_OCTET_STR:
        case QZASN_IPADDRESS:
            EXPECT_EQ(want[i].bytes, std::string(reinterpret_cast<char*>(vb->val.string), vb->val_len));
            break;
        case QZASN_OBJECT_ID:
            // For an object identifier val_len counts sub-identifiers.
            EXPECT_EQ(want[i].objid, oidOf(vb->val.objid, vb->val_len));
            break;
        default:
            EXPECT_EQ(want[i].integer, *vb->val.integer);
        }
    }
    EXPECT_EQ(nullptr, vb);
    QZsnmpFreePdu(pdu);

    std::vector<std::string> lines;
    // The log is polled because its line may come later than the stream record. The condition also
    // stores what it read, so lines[0] exists once it has held.
    ASSERT_TRUE(qztest::eventually([&] { return !(lines = logLines()).empty(); }, 20000));
    LogFields f;
    ASSERT_TRUE(splitLogLine(lines[0], &f)) << lines[0];
    // Stream and log must carry the same time for one trap, so that a record can be matched to its
    // line.
    EXPECT_EQ(rec.header.time, f.epoch);
    EXPECT_EQ(7, f.category);  // unknown traps are logged only
    EXPECT_NE(std::string::npos, f.description.find("1.3.6.1.4.1.8072.9.9")) << f.description;
}

// One event is read back by a raw stream reader and by the event library, then looked up in the
// log. Both receivers are open before it is sent. The sender's number 14 has to turn up in the
// record header, the first binding and the log's source field.
TEST_F(TrapdTest, EventReachesStreamReadersAndTrapLog) {
    startTrapd();
    StreamReader plain;
    ASSERT_TRUE(plain.connected());
    event_infoEMS rx{}, tx{};
    ASSERT_GT(open_event(&rx, 27, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
    ASSERT_GT(open_event(&tx, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);

    ASSERT_EQ(0, send_event(&tx, 58916864, "node7", "Node up", "900000000 12", "qzentrix"));

    StreamRecord rec;
    ASSERT_TRUE(plain.next(&rec));
    EXPECT_EQ(getpid(), rec.header.pid);
    // For an event src holds the source number, where a trap from the network has its sender's
    // address.
    EXPECT_EQ(14u, rec.header.src);
    EXPECT_EQ(2u, rec.header.target);  // the category of its format

    snmp_trap_infoEMS trap{};
    // These three limits are set before the receive call, and vars must have at least maxvars
    // elements.
    trap.clen = QZE_MAX_COMMUNITY;
    trap.elen = QZE_MAX_OID;
    trap.maxvars = QZE_MAX_VARS;
    std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
    trap_headerEMS* hdr = nullptr;
    ASSERT_GT(recv_event_hdr(&rx, &trap, vars.data(), &hdr), 0);
    ASSERT_NE(nullptr, hdr);
    EXPECT_EQ(getpid(), hdr->pid);
    EXPECT_TRUE(isTrapWyck(trap.generic, trap.specific, trap.enterprise));
    EXPECT_EQ(58916864, trap.specific);
    // Binding 0 is the source number; bindings 1 to 4 are the four strings given to send_event, in
    // that order. Hence binding 1 is compared with texts[0], "node7".
    ASSERT_EQ(5, trap.vars);
    EXPECT_EQ(QZASN_INTEGER, vars[0].type);
    EXPECT_EQ(14, vars[0].val.integer);
    const char* texts[] = {"node7", "Node up", "900000000 12", "qzentrix"};
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(texts[i - 1], std::string(reinterpret_cast<char*>(vars[i].val.string),
                                            size_t(vars[i].val_len)));

    // The same message through the SNMP library: a well-formed trap.
    QZsnmpPdu* pdu = decode(rec.message);
    ASSERT_NE(nullptr, pdu);
    EXPECT_EQ(58916864, pdu->specific_type);
    QZsnmpFreePdu(pdu);

    // A sending channel never has traps waiting on it.
    int waiting = -1;
    ASSERT_EQ(0, ioctl(tx.sd, FIONREAD, &waiting));
    EXPECT_EQ(0, waiting);

    std::vector<std::string> lines;
    ASSERT_TRUE(qztest::eventually([&] { return !(lines = logLines()).empty(); }, 20000));
    LogFields f;
    ASSERT_TRUE(splitLogLine(lines[0], &f)) << lines[0];
    EXPECT_EQ(2, f.category);
    EXPECT_EQ("node7", f.host);
    EXPECT_EQ("a", f.source);  // source number 14
    EXPECT_EQ("Node node7 up", f.description);

    close_event(&tx);
    close_event(&rx);
}

TEST_F(TrapdTest, HostileInputNeitherStopsTrapdNorBreaksTheStream) {
    startTrapd();
    StreamReader reader;
    ASSERT_TRUE(reader.connected());

    std::string good = buildTrap(4242, addr("192.0.2.1"));
    std::string getRequest = good;
    // 0xa4 is the tag of an SNMPv1 trap PDU and 0xa0 that of a GetRequest. Nothing before the tag
    // in this short message has that value, so find stops at the tag, and all lengths stay right.
    getRequest[good.find('\xa4')] = '\xa0';
    // In "huge length", 0x84 announces four length bytes, which claim 4294967295 bytes where three
    // follow. The truncated trap keeps an outer length five bytes greater than what is sent.
    const std::vector<std::pair<const char*, std::string>> datagrams = {
        {"empty", ""},
        {"one byte", "\x30"},
        {"huge length", std::string("\x30\x84\xff\xff\xff\xff\x02\x01\x00", 9)},
        {"truncated trap", good.substr(0, good.size() - 5)},
        {"not a trap", getRequest},
        {"garbage", std::string(300, '\xa4')},
    };
    for (const auto& d : datagrams) {
        SCOPED_TRACE(d.first);
        sendDatagram(d.second);
    }

    // Channels that break the framing: one that ends mid-record, one whose
    // header claims an impossible length.
    for (int32_t len : {100, -5}) {
        SCOPED_TRACE(len);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::strcpy(sa.sun_path, QZ_TRAPD_SOCKET);
        ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
        trap_headerEMS h{};
        // Ten bytes follow the header in both rounds. With 100 the close below ends the channel 90
        // bytes short of a whole record; with -5 no record can be read at all.
        h.len = len;
        h.status = QZ_TRAPSTREAM_TRAP;
        std::string bytes(reinterpret_cast<char*>(&h), sizeof h);
        bytes += std::string(10, '\x30');
        ASSERT_EQ(ssize_t(bytes.size()), write(fd, bytes.data(), bytes.size()));
        if (len < 0) {
            // trapd drops a channel it can no longer frame.
            char b;
            pollfd p{fd, POLLIN, 0};
            // Waiting with a limit first makes a channel that trapd leaves open fail the test
            // instead of blocking it in read.
            ASSERT_EQ(1, poll(&p, 1, 20000));
            EXPECT_LE(read(fd, &b, 1), 0);  // end of stream, or reset with our bytes unread
        }
        close(fd);
    }

    sendDatagram(good);
    event_infoEMS tx{};
    ASSERT_GT(open_event(&tx, 1, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
    ASSERT_EQ(0, send_event(&tx, 58916865, "n1", "down", "", ""));
    close_event(&tx);

    // Exactly the two good ones arrive, whole and in order.
    StreamRecord rec;
    // The reader has been connected since before the bad input, so a record made from any of it
    // would come ahead of these two and fail the checks.
    ASSERT_TRUE(reader.next(&rec));
    QZsnmpPdu* pdu = decode(rec.message);
    ASSERT_NE(nullptr, pdu);
    EXPECT_EQ(4242, pdu->specific_type);
    QZsnmpFreePdu(pdu);
    ASSERT_TRUE(reader.next(&rec));
    pdu = decode(rec.message);
    ASSERT_NE(nullptr, pdu);
    EXPECT_EQ(58916865, pdu->specific_type);
    QZsnmpFreePdu(pdu);
    EXPECT_TRUE(trapdAlive());
}

// The senders differ in their source port, and the port named secpack in the services file marks
// the relay. That entry is in place before trapd starts, so it is there whenever trapd looks it
// up.
TEST_F(TrapdTest, RelayBindingsAreBelievedOnlyFromTheRelay) {
    uint16_t relayPort = qztest::freeLoopbackPort();
    ASSERT_TRUE(qztest::overlayFile("/etc/services",
                                    "secpack " + std::to_string(relayPort) + "/udp\n"));
    startTrapd();
    StreamReader reader;
    ASSERT_TRUE(reader.connected());

    const uint8_t named[4] = {10, 20, 30, 40};
    struct Case {
        const char* what;
        uint16_t from;
        bool withBinding;
        const char* agent;  // the agent address readers must see
    } cases[] = {
        {"the relay names the agent", relayPort, true, "10.20.30.40"},
        {"another sender claims an agent", uint16_t(relayPort + 1), true, "192.0.2.1"},
        {"no binding at all", uint16_t(relayPort + 1), false, "192.0.2.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string msg = buildTrap(7, addr("192.0.2.1"), c.withBinding ? named : nullptr);
        sendDatagram(msg, c.from);
        StreamRecord rec;
        ASSERT_TRUE(reader.next(&rec));
        // Decoded without any relay handling: what is really in the stream.
        snmp_trap_infoEMS trap{};
        std::vector<SnmpVarBindEMS> vars(8);
        trap.maxvars = 8;
        ASSERT_EQ(0, QZeDecodeTrap(reinterpret_cast<const uint8_t*>(rec.message.data()),
                                   int(rec.message.size()), &trap, vars.data()));
        EXPECT_EQ(addr(c.agent), trap.agent);
        // In the first two cases the message left with two bindings, one ordinary and one naming
        // an agent. A count of 1 shows the second is taken out even when its claim is not
        // believed.
        EXPECT_EQ(1, trap.vars);  // the relay's binding never reaches readers
        if (!c.withBinding) {
            EXPECT_EQ(msg, rec.message);  // passed on untouched
        }
    }
}

// A program's sending channel outlives its trapd: killed and started again,
// the new trapd takes the next event on the same descriptor; while none
// answers, the event is reported lost.
TEST_F(TrapdTest, ASendingChannelReachesTrapdStartedAgain) {
    startTrapd();
    event_infoEMS tx{};
    ASSERT_GT(open_event(&tx, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
    const int sd = tx.sd;
    auto logged = [&](const std::string& node) {
        return qztest::eventually(
            [&] {
                // The spaces around the name make it match as a whole word, so a longer word that
                // contains it does not count.
                for (const std::string& l : logLines())
                    if (l.find(" " + node + " ") != std::string::npos) return true;
                return false;
            },
            20000);
    };
    ASSERT_EQ(0, send_event(&tx, 58916864, "before", "Node up", "900000000 12", "qzentrix"));
    // Waiting for the line before the kill makes sure the first event was taken by the old trapd
    // and is not lost with it.
    ASSERT_TRUE(logged("before"));

    ASSERT_EQ(0, kill(pid_, SIGKILL));
    // Once the process has been reaped nothing answers on the socket, so the next send has to
    // fail. The pid is then cleared, as its number no longer stands for this trapd.
    qztest::waitExit(pid_, 20000);
    pid_ = -1;
    EXPECT_EQ(-1, send_event(&tx, 58916864, "gone", "Node up", "900000000 12", "qzentrix"));

    startTrapd();
    ASSERT_EQ(0, send_event(&tx, 58916864, "after", "Node up", "900000000 12", "qzentrix"));
    EXPECT_TRUE(logged("after"));
    // The descriptor number must be unchanged, as a program may have stored it or be polling it.
    EXPECT_EQ(sd, tx.sd);
    // And the one after it, on the new connection as it stands.
    ASSERT_EQ(0, send_event(&tx, 58916864, "later", "Node up", "900000000 12", "qzentrix"));
    EXPECT_TRUE(logged("later"));
    // Checked after a later event has been logged: the one reported lost must not have been kept
    // and delivered to the new trapd.
    for (const std::string& l : logLines()) EXPECT_EQ(std::string::npos, l.find(" gone ")) << l;
    close_event(&tx);
}
