// The event channel's message form and the stream framing that both ends of
// the trap stream use.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qzwevent.h"

namespace {

// Builds event messages in memory, wraps some of them in stream headers, and checks that the
// decoder and the stream reader give back what went in. The decoding tests pass the encoder's
// output straight to QZeDecodeTrap, whole, into small records, or cut short. The stream tests
// compare raw bytes, so they don't depend on decoding. The last test works without a listener and
// covers only refusals.
std::string encodeEvent(int source, int id, std::vector<const char*> strings) {
    uint8_t buf[16384];
    int n = QZeEncodeEvent(buf, sizeof buf, source, id, 0x0100007f, 1234, strings.data(),
                           int(strings.size()));
    EXPECT_GT(n, 0);
    // EXPECT_GT doesn't stop the helper, so a failed encode must give an empty string here, not a
    // huge size_t from a negative n.
    return std::string(reinterpret_cast<char*>(buf), size_t(n > 0 ? n : 0));
}

// The header goes out as the raw struct, in the host's own layout, and len counts the message
// alone, so an empty message makes a record of just sizeof h octets.
std::string record(const std::string& msg, int32_t status = QZ_TRAPSTREAM_TRAP) {
    trap_headerEMS h{};
    h.len = int32_t(msg.size());
    h.status = status;
    h.pid = 4711;
    return std::string(reinterpret_cast<char*>(&h), sizeof h) + msg;
}

}  // namespace

TEST(EventMessage, DecodesToTheVariablesReceiversReadByPosition) {
    std::string big(600, 'b');
    // Null and "" must both keep their place as empty strings: if the null were skipped,
    // "900000000 12" would move from variable 3 to variable 2. The 600 b's must come out as 512.
    std::string msg = encodeEvent(14, 58916864, {"node7", nullptr, "900000000 12", big.c_str(),
                                                 "x1", "", "x3"});
    snmp_trap_infoEMS trap{};
    // maxvars is the capacity going in and the number of variables stored coming out: here
    // QZE_MAX_VARS, then 8 for the source and seven strings.
    trap.maxvars = QZE_MAX_VARS;
    std::vector<SnmpVarBindEMS> vars(QZE_MAX_VARS);
    ASSERT_EQ(0, QZeDecodeTrap(reinterpret_cast<const uint8_t*>(msg.data()), int(msg.size()),
                               &trap, vars.data()));
    EXPECT_EQ(6, trap.generic);
    EXPECT_EQ(58916864, trap.specific);
    EXPECT_EQ(1234u, trap.time);
    EXPECT_EQ(0x0100007fu, trap.agent);
    EXPECT_TRUE(isTrapWyck(trap.generic, trap.specific, trap.enterprise));
    ASSERT_EQ(8, trap.vars);
    EXPECT_EQ(trap.vars, trap.maxvars);
    EXPECT_EQ(0x02, vars[0].type);
    EXPECT_EQ(14, vars[0].val.integer);
    const std::vector<std::string> want = {"node7", "", "900000000 12", std::string(512, 'b'),
                                           "x1", "", "x3"};
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(0x04, vars[i + 1].type);
        EXPECT_EQ(want[i], std::string(reinterpret_cast<char*>(vars[i + 1].val.string),
                                       size_t(vars[i + 1].val_len)));
    }
}

// Too little room is no failure: the event has five variables, the decoder returns 0 and stores
// the first two, and the community is cut to its first two characters.
TEST(EventMessage, CapacitiesOfTheReceiveRecordsAreHonoured) {
    std::string msg = encodeEvent(3, 7, {"a", "b", "c", "d"});
    snmp_trap_infoEMS trap{};
    trap.clen = 2;
    trap.elen = 4;
    trap.maxvars = 2;
    // One record more than the capacity: it must stay untouched.
    std::vector<SnmpVarBindEMS> vars(3);
    std::memset(&vars[2], 0x5a, sizeof vars[2]);
    ASSERT_EQ(0, QZeDecodeTrap(reinterpret_cast<const uint8_t*>(msg.data()), int(msg.size()),
                               &trap, vars.data()));
    EXPECT_EQ(2, trap.clen);
    EXPECT_EQ("pu", std::string(trap.community, 2));
    EXPECT_EQ(4, trap.elen);
    EXPECT_EQ(2, trap.vars);
    EXPECT_EQ(2, trap.maxvars);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&vars[2]);
    for (size_t i = 0; i < sizeof vars[2]; ++i) ASSERT_EQ(0x5a, raw[i]);
}

TEST(EventMessage, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
    std::string msg = encodeEvent(3, 7, {"node", "descr", "data", "db"});
    for (size_t n = 0; n < msg.size(); ++n) {
        // An exact-size copy, so the sanitizer sees any read beyond it.
        std::vector<uint8_t> part(msg.begin(), msg.begin() + long(n));
        snmp_trap_infoEMS trap{};
        std::vector<SnmpVarBindEMS> vars(4);
        // One less than the five variables sent, so a cut inside the last one must be refused
        // although it would not be stored.
        trap.maxvars = 4;
        EXPECT_EQ(-1, QZeDecodeTrap(part.empty() ? nullptr : part.data(), int(n), &trap, vars.data()))
            << n;
    }
}

TEST(TrapStreamReader, RecordsSurviveAnySplitOfTheStream) {
    std::string a = encodeEvent(1, 100, {"first"});
    std::string b = encodeEvent(2, 200, {"second", "more"});
    std::string stream = record(a) + record("", QZ_TRAPSTREAM_ACK) + record(b);
    // Both ends are included, so the first and last rounds feed one empty piece and the whole
    // stream in the other.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        QZtrapStreamReader r;
        std::vector<std::string> got;
        // Two pieces, fed as a socket would hand them over: never more than wanted().
        for (const std::string& piece : {stream.substr(0, cut), stream.substr(cut)}) {
            size_t off = 0;
            while (off < piece.size()) {
                long took = r.feed(piece.data() + off, piece.size() - off);
                // A feed that took nothing would keep this loop running for ever.
                ASSERT_GT(took, 0);
                off += size_t(took);
                if (r.complete()) {
                    // The message is copied out before release() readies the reader for the next
                    // record.
                    got.emplace_back(reinterpret_cast<const char*>(r.message()), size_t(r.header().len));
                    r.release();
                }
            }
        }
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        ASSERT_EQ((std::vector<std::string>{a, "", b}), got) << "cut at " << cut;
        EXPECT_FALSE(r.partial());
    }
}

TEST(TrapStreamReader, ACorruptHeaderEndsTheStream) {
    struct Case {
        int32_t len, status;
    } cases[] = {{0, QZ_TRAPSTREAM_TRAP},
                 {-1, QZ_TRAPSTREAM_TRAP},
                 {QZ_TRAPSTREAM_MAX_MESSAGE + 1, QZ_TRAPSTREAM_TRAP},
                 {5, QZ_TRAPSTREAM_HELLO},
                 {10, 12345}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        trap_headerEMS h{};
        h.len = c.len;
        h.status = c.status;
        QZtrapStreamReader r;
        EXPECT_EQ(-1, r.feed(&h, sizeof h));
        EXPECT_TRUE(r.failed());
        EXPECT_EQ(0u, r.wanted());
        // A failure is final, since the start of the next record can't be found: even one more
        // octet is refused.
        EXPECT_EQ(-1, r.feed("x", 1));
    }
}

TEST(EventChannel, OpenFailsCleanlyWithoutTrapd) {
    event_infoEMS ei{};
    ei.sd = 0;
    errno = 0;
    EXPECT_EQ(-1, open_event(&ei, 14, "/tmp/no-trapd-here.socket", QZE_ADDR_SOCKET));
    // ENOENT comes when the socket file is missing, ECONNREFUSED when it exists but nobody
    // listens.
    EXPECT_TRUE(errno == ENOENT || errno == ECONNREFUSED) << errno;
    EXPECT_EQ(0, ei.sd);
    EXPECT_EQ(-1, open_event(nullptr, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET));
    EXPECT_EQ(-1, open_event(&ei, 14, nullptr, QZE_ADDR_SOCKET));
    EXPECT_EQ(-1, send_event(&ei, 1, "n", "d", "x", "a"));  // no channel
    EXPECT_EQ(-1, close_event(&ei));
}
