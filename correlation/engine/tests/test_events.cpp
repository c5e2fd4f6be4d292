// Events made from real traps: net-snmp's snmptrap sends SNMPv1 traps to a
// UDP socket of the test, the SNMP library decodes them and the instances
// give their attributes; what net-snmp's snmptrapd prints of the same
// packets agrees wherever the forms are the same, and a trap encoded again
// for the engine's results prints as the one snmptrap sent. Category, source letter
// and severity come from a test trap configuration.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "eventpducodec.h"
#include "qztest.h"
#include "qzwtrapconf.h"
#include "require.h"

namespace {

// With no MIBs loaded the net-snmp programs take and print plain numeric OIDs, whatever is
// installed on the machine.
const std::vector<std::string> kNetSnmpEnv = {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"};

struct Binding {
    std::string oid;
    std::string type;  // snmptrap's letter
    std::string value;
};

// Each test gets its own UDP socket on a free loopback port. `receive` sends a trap there and
// decodes it, while `startSnmptrapd` adds a second receiver for tests that compare prints.
class TrapEvents : public ::testing::Test {
protected:
    void SetUp() override {
        fd_ = qztest::bindLoopback(SOCK_DGRAM, &port_);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        if (fd_ >= 0) close(fd_);
        // `peer_` stays -1 in tests that start no daemon.
        if (peer_ > 0) qztest::stopProgram(peer_);
        // Octet strings are turned into text according to LANG and the locale, so both go back to
        // plain values before the next test.
        unsetenv("LANG");
        std::setlocale(LC_ALL, "C");
    }

    // The order is the one snmptrap wants for version 1: enterprise, agent, generic, specific,
    // uptime, then three words for each binding. The fixed uptime 12345 is what the tests look for
    // as the timestamp.
    static std::vector<std::string> trapArgs(const std::string& enterprise, const std::string& agent, int generic,
                                             int specific, const std::vector<Binding>& bindings) {
        std::vector<std::string> a = {enterprise, agent, std::to_string(generic), std::to_string(specific), "12345"};
        for (const Binding& b : bindings) a.insert(a.end(), {b.oid, b.type, b.value});
        return a;
    }

    static qztest::RunResult snmptrap(uint16_t port, const std::string& community,
                                      const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"/usr/bin/snmptrap", "-v", "1", "-c", community,
                                         "127.0.0.1:" + std::to_string(port)};
        argv.insert(argv.end(), args.begin(), args.end());
        return qztest::runProgram(argv, "", kNetSnmpEnv);
    }

    // Sends the trap to the test's socket and decodes what arrives.
    QZsnmpPdu* receive(const std::vector<std::string>& args, const std::string& community = "public") {
        // The socket has been bound since `SetUp`, so the trap waits in its buffer and can be sent
        // before anyone polls.
        qztest::RunResult r = snmptrap(port_, community, args);
        EXPECT_EQ(0, r.exitCode()) << r.err;
        pollfd p{fd_, POLLIN, 0};
        // One descriptor is polled for up to 20 seconds; a result of 0 is a timeout and -1 an
        // error, and both end here with a null PDU.
        if (poll(&p, 1, 20000) != 1) {
            ADD_FAILURE() << "no trap arrived";
            return nullptr;
        }
        // No UDP datagram is larger than this, so a trap cannot be cut short by the buffer.
        std::vector<uint8_t> buf(65536);
        ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
        EXPECT_GT(n, 0);
        // The PDU starts zeroed because it is freed even when the parse fails halfway. On success
        // it passes to the caller, who makes an event from it or frees it.
        QZsnmpPdu* pdu = static_cast<QZsnmpPdu*>(std::calloc(1, sizeof(QZsnmpPdu)));
        if (snmp_parse(nullptr, pdu, buf.data(), int(n)) != 0) {
            ADD_FAILURE() << "the library refused the trap";
            QZsnmpFreePdu(pdu);
            return nullptr;
        }
        return pdu;
    }

    // format: snmptrapd's -F argument, a single-quoted word for the shell; none gives its own.
    void startSnmptrapd(const std::string& format = "") {
        peerPort_ = qztest::freeLoopbackPort();
        // Without this line snmptrapd drops traps whose community has not been authorised.
        qztest::writeFile("/tmp/snmptrapd.conf", "disableAuthorization yes\n");
        // `exec` replaces the shell, so the process id kept in `peer_` is that of snmptrapd itself
        // and `TearDown` stops the right process.
        std::string line = "exec /usr/sbin/snmptrapd -f -Lo -On -C -c /tmp/snmptrapd.conf " +
                           (format.empty() ? std::string() : "-F '" + format + "' ") + "udp:127.0.0.1:" +
                           std::to_string(peerPort_) + " >/tmp/snmptrapd.out 2>&1";
        peer_ = qztest::startProgram({"/bin/sh", "-c", line}, kNetSnmpEnv);
        // A failed ASSERT in a helper leaves only the helper; the test goes on and fails at its
        // next wait for output.
        ASSERT_GT(peer_, 0);
        // UDP does not repeat a lost packet, so no trap may be sent before the banner shows that
        // the daemon is up.
        ASSERT_TRUE(qztest::eventually(
            [] { return qztest::readFile("/tmp/snmptrapd.out").find("NET-SNMP") != std::string::npos; }, 20000));
    }

    int fd_ = -1;
    uint16_t port_ = 0;
    pid_t peer_ = -1;
    uint16_t peerPort_ = 0;
};

std::string text(EventInst* e, const char* name) { return e->getAttribute(name).asString().text(); }

std::string printed(const EventInst& e) {
    std::ostringstream os;
    os << e;
    return os.str();
}

// One trap carries a binding of each kind. Its attributes are checked before and after the parse,
// then as one joined text, and at last against snmptrapd's print of the same arguments.
TEST_F(TrapEvents, EveryBindingTypeGivesItsText) {
    const std::vector<Binding> bindings = {
        {"1.3.6.1.2.1.1.1.0", "i", "-5"},          {"1.3.6.1.2.1.1.2.0", "c", "4294967295"},
        {"1.3.6.1.2.1.1.3.0", "u", "77"},          {"1.3.6.1.2.1.1.4.0", "t", "100"},
        {"1.3.6.1.2.1.1.5.0", "s", "link down"},   {"1.3.6.1.2.1.1.6.0", "x", "000102"},
        {"1.3.6.1.2.1.1.7.0", "s", ""},            {"1.3.6.1.2.1.1.8.0", "o", "1.3.6.1.2.1.2.2.1.1.4"},
        {"1.3.6.1.2.1.1.9.0", "a", "10.1.2.3"},    {"1.3.6.1.2.1.1.10.0", "n", ""},
    };
    const std::vector<std::string> args = trapArgs("1.3.6.1.4.1.99.1", "10.1.2.3", 6, 17, bindings);
    zrtest::Event ev(receive(args));
    EventInst* e = ev.inst();
    ASSERT_NE(nullptr, e);

    // The three attributes of a new instance need no parse.
    EXPECT_EQ("1.3.6.1.4.1.99.1", text(e, EventInst::enterpriseIndex));
    EXPECT_EQ(AttrValue::ULONG, e->getAttribute(EventInst::genericIndex).type());
    // This has to stand ahead of the read of the origin, which makes the instance parse.
    EXPECT_FALSE(e->isParsed());
    EXPECT_EQ("Event(" + [&] { std::ostringstream o; o << e->eventId(); return o.str(); }() +
                  ", Attr(EnterpriseID='(char,1.3.6.1.4.1.99.1)') Attr(Generic='(ulong,6)') Attr(Specific='17'))",
              printed(*e));

    // `inet_pton` writes the bytes 10, 1, 2, 3 in that order, so `agent` holds the same number as
    // the attribute on any machine.
    uint32_t agent = 0;
    inet_pton(AF_INET, "10.1.2.3", &agent);
    EXPECT_TRUE(e->getAttribute(EventInst::agentIndex) == agent);  // the raw network-order number
    EXPECT_TRUE(e->isParsed());
    EXPECT_EQ("12345", text(e, EventInst::timestampIndex));
    EXPECT_EQ("public", text(e, EventInst::communityIndex));
    // The counter 4294967295 comes out as -1 because numbers are written as signed 32-bit. The
    // bytes 00 01 02 are not printable and become hex, and a null binding gives the same empty
    // text as an empty string.
    const char* expected[] = {"-5",        "-1", "77", "100", "link down", "0x000102", "",
                              "1.3.6.1.2.1.2.2.1.1.4", "10.1.2.3", ""};
    // Bindings are named from 1, so entry `i` of the list belongs to the attribute `i + 1`. All of
    // them are held as strings, the numbers and the null too.
    for (int i = 0; i < 10; ++i) {
        AttrValue v = e->getAttribute(std::to_string(i + 1).c_str());
        EXPECT_EQ(AttrValue::STRING, v.type()) << i + 1;
        EXPECT_STREQ(expected[i], v.asString().text()) << i + 1;
    }
    EXPECT_EQ(AttrValue::NULLTYPE, e->getAttribute("11").type());
    EXPECT_EQ(AttrValue::NULLTYPE, e->getAttribute(EventInst::eventCategory).type());  // no configuration
    // Every value has a tilde in front. The empty string therefore shows as two tildes in a row,
    // and the null binding at the end as a last tilde with nothing after it.
    EXPECT_EQ("~1.3.6.1.4.1.99.1~6~17~" + std::to_string(agent) +
                  "~12345~public~-5~-1~77~100~link down~0x000102~~1.3.6.1.2.1.2.2.1.1.4~10.1.2.3~",
              std::string(e->attributeValuesText().text()));

    // What snmptrapd prints of the same packet, wherever it writes a value as the engine does.
    startSnmptrapd();
    ASSERT_EQ(0, snmptrap(peerPort_, "public", args).exitCode());
    std::string out;
    // The wait is for the last of the ten bindings; stopping at an earlier one could compare a
    // print that is still being written.
    ASSERT_TRUE(qztest::eventually(
        [&] { return (out = qztest::readFile("/tmp/snmptrapd.out")).find(".1.3.6.1.2.1.1.10.0 = ") != std::string::npos; },
        20000));
    EXPECT_NE(std::string::npos, out.find(" 10.1.2.3 [10.1.2.3] "));
    EXPECT_NE(std::string::npos, out.find("TRAP, SNMP v1, community " + text(e, EventInst::communityIndex)));
    // snmptrapd puts a dot in front of numeric OIDs and the engine does not, so the dot is added
    // here.
    EXPECT_NE(std::string::npos, out.find("." + text(e, EventInst::enterpriseIndex) + " Enterprise Specific Trap (" +
                                          text(e, EventInst::specificIndex) + ")"));
    // Bindings 2, 6, 7 and 10 are left out. For one, the engine writes the counter as -1 where
    // snmptrapd gives the unsigned number.
    struct Same {
        int binding;
        std::string printedAs;  // snmptrapd's text around the engine's
    } same[] = {
        {1, "INTEGER: " + text(e, "1")},       {3, "Gauge32: " + text(e, "3")},
        {4, "Timeticks: (" + text(e, "4") + ")"}, {5, "STRING: \"" + text(e, "5") + "\""},
        {8, "OID: ." + text(e, "8")},          {9, "IpAddress: " + text(e, "9")},
    };
    for (const Same& s : same)
        EXPECT_NE(std::string::npos, out.find("." + bindings[size_t(s.binding - 1)].oid + " = " + s.printedAs))
            << s.printedAs << "\n" << out;
}

// snmptrapd's print of a trap: one line each, every field of the PDU but the
// transport's address, which differs between the two senders.
const char kTrapLine[] = "TRAP s=%s a=%a N=%N w=%w q=%q T=%#T P=%P %V|%v\\n";

// The output file also holds the daemon's banner and messages; the word that the format puts first
// picks out the traps.
std::vector<std::string> trapLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.compare(0, 5, "TRAP ") == 0) lines.push_back(l);
    return lines;
}

// Each trap is decoded from snmptrap, encoded again by `encodeEventPdu` and sent on. snmptrapd
// then prints snmptrap's own packet and the engine's, and the two lines must be equal.
TEST_F(TrapEvents, AnEncodedEventPduIsTheTrapSnmptrapSent) {
    startSnmptrapd(kTrapLine);
    int out = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(out, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(peerPort_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    struct Case {
        const char* what;
        std::string community;
        std::vector<std::string> args;
    };
    // Texts of 1000 characters need BER's long form of length, and three of them make a trap of
    // more than 3000 bytes.
    const std::string longText(1000, 'x');
    // The values sit at the edges: the smallest signed integer, the largest unsigned numbers, an
    // empty string, a null, and signs that a careless print would take for formatting.
    const Case cases[] = {
        {"every binding type", "public",
         trapArgs("1.3.6.1.4.1.99.1", "10.1.2.3", 6, 17,
                  {{"1.3.6.1.2.1.1.1.0", "i", "-2147483648"}, {"1.3.6.1.2.1.1.2.0", "c", "4294967295"},
                   {"1.3.6.1.2.1.1.3.0", "u", "0"}, {"1.3.6.1.2.1.1.4.0", "t", "4294967295"},
                   {"1.3.6.1.2.1.1.5.0", "s", "link \"down\" %s ~"}, {"1.3.6.1.2.1.1.6.0", "x", "00FF7F80"},
                   {"1.3.6.1.2.1.1.7.0", "s", ""}, {"1.3.6.1.2.1.1.8.0", "o", "1.3.6.1.4294967295.0"},
                   {"1.3.6.1.2.1.1.9.0", "a", "255.255.255.255"}, {"1.3.6.1.2.1.1.10.0", "n", ""}})},
        {"a generic trap without bindings", "private", trapArgs("1.3.6.1.4.1.8072.3.2.10", "192.168.200.1", 0, 0, {})},
        {"a community of blanks and signs", "a b%c\\d", trapArgs("1.3.6.1.6.3.1.1.5", "0.0.0.0", 2, 0,
                                                               {{"1.3.6.1.2.1.2.2.1.1.4", "i", "4"}})},
        {"long texts and many bindings", std::string(200, 'c'),
         trapArgs("1.3.6.1.4.1.99", "10.0.0.1", 6, 2147483647,
                  {{"1.3.6.1.2.1.1.5.0", "s", longText}, {"1.3.6.1.2.1.1.5.1", "s", longText},
                   {"1.3.6.1.2.1.1.5.2", "s", longText}})},
    };
    // The daemon's file grows over all the cases, so this counts the trap lines already dealt
    // with; each case adds two.
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The holder frees the PDU on every way out of the loop body, including a failed ASSERT.
        std::unique_ptr<QZsnmpPdu, void (*)(QZsnmpPdu*)> pdu(receive(c.args, c.community), QZsnmpFreePdu);
        ASSERT_NE(nullptr, pdu);
        uint8_t buf[65536];
        // `length` goes in as the room in the buffer and comes back as the size of the encoded
        // trap, which is what gets sent.
        int length = int(sizeof buf);
        ASSERT_EQ(0, encodeEventPdu(nullptr, pdu.get(), buf, &length));

        ASSERT_EQ(0, snmptrap(peerPort_, c.community, c.args).exitCode());
        std::vector<std::string> lines;
        // The engine's packet is held back until snmptrap's line is there. This fixes the order:
        // `lines[seen]` is snmptrap's and `lines[seen + 1]` the engine's.
        ASSERT_TRUE(qztest::eventually(
            [&] { return (lines = trapLines(qztest::readFile("/tmp/snmptrapd.out"))).size() == seen + 1; }, 20000));
        ASSERT_EQ(ssize_t(length), sendto(out, buf, size_t(length), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
        ASSERT_TRUE(qztest::eventually(
            [&] { return (lines = trapLines(qztest::readFile("/tmp/snmptrapd.out"))).size() == seen + 2; }, 20000));
        EXPECT_EQ(lines[seen], lines[seen + 1]);
        // Two equal lines could both lack the community; this ties them to the value that was
        // sent.
        EXPECT_NE(std::string::npos, lines[seen].find(", community " + c.community + " ")) << lines[seen];
        seen += 2;
    }
    close(out);
}

// An octet string is shown as text if all of it is printable, otherwise all of it as hex. Whether
// it is judged by bytes or by characters depends on the name in LANG.
TEST_F(TrapEvents, PrintableOctetStringsByLocale) {
    // Judging by characters needs a multibyte locale in the process as well, so the test depends
    // on the machine having it.
    QZTEST_REQUIRE(std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr, "the C.UTF-8 locale", "setlocale refused it");
    // The bytes 41 42 80 A5 are text when taken singly, but 0x80 cannot begin a UTF-8 character,
    // so they turn to hex there. The UTF-8 text in the first case goes the other way.
    struct Case {
        const char* hex;
        const char* bytewise;   // LANG unset
        // The first literal is split before its last letter because a hex escape would take the
        // `e` as one more digit.
        const char* multibyte;  // LANG=C.UTF-8
    } cases[] = {
        {"6772C3BC20C39F65", "0x6772c3bc20c39f65", "gr\xc3\xbc \xc3\x9f" "e"},
        {"414280A5", "AB\x80\xa5", "0x414280a5"},
        {"41420743", "0x41420743", "0x41420743"},
        {"41420943", "AB\tC", "AB\tC"},
        {"41FF", "0x41ff", "0x41ff"},
        {"417F", "0x417f", "0x417f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        std::vector<std::string> args = trapArgs("1.3.6.1.4.1.99", "10.0.0.1", 6, 1, {{"1.3.6.1.2.1.1.5.0", "x", c.hex}});
        // The process locale stays C.UTF-8 for the whole loop, so LANG alone makes the difference.
        // Each event is made and read before the next change of it.
        unsetenv("LANG");
        zrtest::Event plain(receive(args));
        EXPECT_EQ(c.bytewise, text(plain.inst(), "1"));
        setenv("LANG", "C.UTF-8", 1);
        zrtest::Event wide(receive(args));
        EXPECT_EQ(c.multibyte, text(wide.inst(), "1"));
        setenv("LANG", "En_US", 1);  // one of the byte-wise names
        zrtest::Event named(receive(args));
        EXPECT_EQ(c.bytewise, text(named.inst(), "1"));
    }
}

// Three limits are passed on purpose: a community longer than 128 characters, a table of 100
// attributes, and 25 instances in one event data.
TEST_F(TrapEvents, TheLimitsOfCommunityAttributesAndInstances) {
    zrtest::LogCapture log;
    const std::string community(200, 'c');
    std::vector<Binding> many;
    // Each binding's value equals its attribute name, so reading "94" shows that the bindings did
    // not shift.
    for (int i = 1; i <= 98; ++i) many.push_back({"1.3.6.1.2.1.1.1." + std::to_string(i), "i", std::to_string(i)});
    zrtest::Event ev(receive(trapArgs("1.3.6.1.4.1.99", "10.0.0.1", 6, 1, many), community));
    EventInst* e = ev.inst();
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(std::string(128, 'c'), text(e, EventInst::communityIndex));
    // Three from the start, three from the trap, then bindings up to 100 in all.
    EXPECT_EQ("94", text(e, "94"));
    // 3 + 3 + 94 fills the 100 slots, so the bindings 95 to 98 find no room.
    EXPECT_EQ(AttrValue::NULLTYPE, e->getAttribute("95").type());
    EXPECT_EQ(100, e->attributeTable().count());
    // One line is logged for each of the four refused bindings. A second parse caused by the reads
    // above would raise the count.
    int full = 0;
    for (const std::string& l : log.lines()) full += l.find("><EventAttr Collection full. Item not inserted") != std::string::npos;
    EXPECT_EQ(4, full);

    // An event data holds 25 instances; the 26th is left without a reference.
    EventData* d = new EventData(e);
    ZR_REF(d, "test");
    std::vector<EventInst*> more;
    for (int i = 0; i < 25; ++i) {
        EventInst* x = new EventInst(zrtest::makePdu({}));
        // The test's own reference keeps each instance alive, the refused one as well, so the
        // counts can still be read after `d` is gone.
        ZR_REF(x, "test");
        more.push_back(x);
        *d += x;
    }
    EXPECT_EQ(25, d->instanceCount());
    EXPECT_EQ(more[23], d->eventInst(24));
    EXPECT_EQ(nullptr, d->eventInst(25));
    // The refused instance has the test's reference alone, while the last one accepted has a
    // second from `d`.
    EXPECT_EQ(1u, more[24]->refcount());
    EXPECT_EQ(2u, more[23]->refcount());
    // The last reference to `d` goes here, and with it those it held: each instance must be back
    // at 1.
    ZR_UNREF(d, "test");
    for (EventInst* x : more) {
        EXPECT_EQ(1u, x->refcount());
        ZR_UNREF(x, "test");
    }
}

TEST_F(TrapEvents, TheTrapConfigurationGivesCategorySourceAndSeverity) {
    // In the acme line, 6 and 17 are the generic and specific numbers to match, then come category
    // 2, source letter N and severity 4.
    qztest::writeFile("/tmp/trapd.conf",
                      "VERSION 1\n"
                      "CATEGORY 2 \"Status\"\n"
                      "CATEGORY 3 \"Station\"\n"
                      "ENTERPRISE \"acme\" {1.3.6.1.4.1.99.1}\n"
                      "acmeSeventeen {1.3.6.1.4.1.99.1} 6 17 2 N 4 0\n"
                      "FORMAT acme $1\n"
                      "stationEvent {" QZ_EVENT_ENTERPRISE_TEXT "} 6 1234 3 Q 5 0\n"
                      "FORMAT station $2\n");
    // The file has to be named and read before the events are made, or they would find no
    // definition to take their attributes from.
    QZtrapconfSetFile("/tmp/trapd.conf");
    char* err = nullptr;
    ASSERT_EQ(0, read_trapspec_file(&err)) << (err ? err : "");

    zrtest::Event acme(receive(trapArgs("1.3.6.1.4.1.99.1", "10.0.0.1", 6, 17, {{"1.3.6.1.2.1.1.1.0", "i", "3"}})));
    EXPECT_EQ("2", text(acme.inst(), EventInst::eventCategory));
    EXPECT_EQ(AttrValue::ULONG, acme.inst()->getAttribute(EventInst::eventCategory).type());
    EXPECT_EQ("N", text(acme.inst(), EventInst::eventSource));
    EXPECT_EQ("4", text(acme.inst(), EventInst::eventSeverity));

    // Specific number 18 has no line in the configuration, so the three attributes are missing
    // altogether instead of having default values.
    zrtest::Event unknown(receive(trapArgs("1.3.6.1.4.1.99.1", "10.0.0.1", 6, 18, {})));
    EXPECT_EQ(AttrValue::NULLTYPE, unknown.inst()->getAttribute(EventInst::eventCategory).type());
    EXPECT_EQ(AttrValue::NULLTYPE, unknown.inst()->getAttribute(EventInst::eventSource).type());
    EXPECT_EQ(AttrValue::NULLTYPE, unknown.inst()->getAttribute(EventInst::eventSeverity).type());

    // The station's own events take their letter from the first binding.
    struct Case {
        std::string firstType, firstValue;
        int count;
        const char* letter;
    } cases[] = {
        {"i", "3", 5, "M"}, {"i", "1", 5, "A"}, {"i", "21", 6, "o"}, {"i", "2", 5, "N"},
        {"i", "3", 4, "d"}, {"i", "0", 5, "d"}, {"i", "22", 5, "d"}, {"s", "3", 5, "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstType + " " + c.firstValue + " x" + std::to_string(c.count));
        std::vector<Binding> b = {{"1.3.6.1.4.1.99.12.1.1", c.firstType, c.firstValue}};
        // Filler strings bring the trap up to `count` bindings; the loop starts at 1 because the
        // first is already there.
        for (int i = 1; i < c.count; ++i) b.push_back({"1.3.6.1.4.1.99.12.1." + std::to_string(i + 1), "s", "v"});
        zrtest::Event ev(receive(trapArgs(QZ_EVENT_ENTERPRISE_TEXT, "127.0.0.1", 6, 1234, b)));
        EXPECT_EQ(c.letter, text(ev.inst(), EventInst::eventSource));
        // Only the letter depends on the bindings: category 3 and severity 5 come from the
        // configuration in every case.
        EXPECT_EQ("3", text(ev.inst(), EventInst::eventCategory));
        EXPECT_EQ("5", text(ev.inst(), EventInst::eventSeverity));
    }
    // Later tests in the process expect events without a category, so the configuration is dropped
    // here.
    QZtrapconfFree();
}

}  // namespace
