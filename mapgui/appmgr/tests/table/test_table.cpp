// The program's own request table under the program's own dispatcher. The
// dispatcher finds a type by binary search, so one row out of order silently
// makes its neighbours unreachable, and a row wired to the wrong function
// answers a request with another request's reading. The expected rows below
// are the protocol's list of request types, family by family.
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MessageFunctions.h"
#include "appmgr/Dispatcher.h"
#include "qzwmsgchannel.h"

namespace {

// One accepted type: its message function (null: accepted and dropped) and
// whether it answers.
struct Row {
    unsigned long type;
    APiMessageFunction function;
    int reply;
};

// A type answered by its own function; with a no-reply twin one above it,
// served by the same function.
struct Served {
    unsigned long type;
    APiMessageFunction function;
    bool twin;
};
#define ANSWERED(t) Served{t, apiMsg##t, false}
#define WITH_TWIN(t) Served{t, apiMsg##t, true}

const std::vector<Served> served = {
    // interest, applications and actions
    ANSWERED(6), ANSWERED(10), ANSWERED(360), ANSWERED(615), ANSWERED(620), ANSWERED(1070), ANSWERED(1080),
    ANSWERED(1090), ANSWERED(1100), ANSWERED(1320), ANSWERED(1330), ANSWERED(1340), ANSWERED(1350),
    ANSWERED(1360), ANSWERED(1370),
    // registration contexts and updates
    ANSWERED(1000), ANSWERED(1010), ANSWERED(1020), ANSWERED(1030), ANSWERED(1040), ANSWERED(1050),
    ANSWERED(1060), ANSWERED(1110), ANSWERED(1130), ANSWERED(1140), ANSWERED(1160),
    // menus and menu items
    ANSWERED(1150), ANSWERED(1170), ANSWERED(1180), ANSWERED(1190), ANSWERED(1200), ANSWERED(1210),
    ANSWERED(1220), ANSWERED(1230), ANSWERED(1240), ANSWERED(1250), ANSWERED(1260), ANSWERED(1270),
    ANSWERED(1280), ANSWERED(1290), ANSWERED(1300), ANSWERED(1310),
    // object menus
    ANSWERED(1420), ANSWERED(1430), ANSWERED(1440), ANSWERED(1450), ANSWERED(1480), ANSWERED(1490),
    ANSWERED(1500), ANSWERED(1510), ANSWERED(1520), ANSWERED(1530),
    // undo and tools
    ANSWERED(1120), ANSWERED(1460), ANSWERED(1470),
    // selection, highlight, management, alerts
    ANSWERED(15), ANSWERED(300), ANSWERED(320), ANSWERED(595), ANSWERED(600), ANSWERED(630), ANSWERED(631),
    // the map
    ANSWERED(25), ANSWERED(35), ANSWERED(125), ANSWERED(230), ANSWERED(335), ANSWERED(345), ANSWERED(445),
    ANSWERED(590),
    // creating and deleting symbols
    WITH_TWIN(70), WITH_TWIN(105),
    // symbols
    ANSWERED(205), ANSWERED(310), ANSWERED(315), ANSWERED(340), ANSWERED(341), WITH_TWIN(500), WITH_TWIN(515),
    WITH_TWIN(520), WITH_TWIN(522), WITH_TWIN(525),
    // symbol behaviour and appearance
    ANSWERED(107), WITH_TWIN(485), WITH_TWIN(530), WITH_TWIN(535), ANSWERED(632),
    // submaps
    ANSWERED(65), WITH_TWIN(66), ANSWERED(80), ANSWERED(81), ANSWERED(82), ANSWERED(100), ANSWERED(115),
    ANSWERED(305), ANSWERED(330), WITH_TWIN(505), ANSWERED(625),
    // objects and configuration
    ANSWERED(165), ANSWERED(180), ANSWERED(290), ANSWERED(325), ANSWERED(410), ANSWERED(480), WITH_TWIN(495),
    ANSWERED(510),
    // help and verification answers
    ANSWERED(540), ANSWERED(560), ANSWERED(565), ANSWERED(570), ANSWERED(575), ANSWERED(585), ANSWERED(605),
    ANSWERED(610),
};
#undef ANSWERED
#undef WITH_TWIN

// Served by their own function, never answered: interest off and the
// display label state.
const std::vector<Row> silent = {{8, apiMsg8, 0}, {518, apiMsg518, 0}};

// Accepted and dropped: the init message again, and retired types.
const std::vector<unsigned long> dropped = {2, 4, 1380, 1390, 1400, 1410};

// The requests that carry no parameters: their functions run the handler
// at once, so they are left out where a message must be refused unread.
const std::set<unsigned long> parameterless = {180,  230,  345,  595,  600,  605,  610,  1010, 1040, 1060,
                                               1090, 1120, 1140, 1290, 1310, 1360, 1370, 1500, 1520};

std::map<unsigned long, Row> expectedRows() {
    std::map<unsigned long, Row> rows;
    for (const Served& s : served) {
        rows[s.type] = Row{s.type, s.function, 1};
        if (s.twin) rows[s.type + 1] = Row{s.type + 1, s.function, 0};
    }
    for (const Row& r : silent) rows[r.type] = r;
    for (unsigned long t : dropped) rows[t] = Row{t, nullptr, 0};
    return rows;
}

std::string describe(const Row& r) {
    return std::to_string(r.type) + (r.function ? " with a function" : " dropped") +
           (r.reply ? ", answered" : ", no reply");
}

TEST(RequestTable, IsStrictlyAscendingSoTheSearchFindsEveryRow) {
    ASSERT_GT(numApiRequestTypes, 0);
    for (int i = 1; i < numApiRequestTypes; ++i)
        EXPECT_LT(apiRequestTypes[i - 1].type, apiRequestTypes[i].type)
            << "row " << i << " (type " << apiRequestTypes[i].type << ") after type " << apiRequestTypes[i - 1].type;
}

TEST(RequestTable, HoldsEveryTypeWithItsFunctionAndReplyFlagAndNothingElse) {
    std::map<unsigned long, Row> want = expectedRows();
    std::map<unsigned long, const APiRequestType*> have;
    for (int i = 0; i < numApiRequestTypes; ++i) have[apiRequestTypes[i].type] = &apiRequestTypes[i];
    for (const auto& w : want) {
        SCOPED_TRACE(describe(w.second));
        auto h = have.find(w.first);
        ASSERT_NE(have.end(), h) << "type " << w.first << " missing";
        EXPECT_EQ(w.second.function, h->second->function) << "type " << w.first << " names another function";
        EXPECT_EQ(w.second.reply, h->second->reply) << "type " << w.first;
    }
    for (const auto& h : have) EXPECT_EQ(1u, want.count(h.first)) << "type " << h.first << " is not a request";
}

// A connected pair of channels: the server's end, dispatched by the real
// dispatcher over the real table, and the application's end.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
        server.reset(new _MsgChannel(new _phoneline(fds[0])));
        peer.reset(new _MsgChannel(new _phoneline(fds[1])));
    }

    // Sends the message from the application's end and dispatches what the
    // server receives; the dispatcher's result. The received message stays
    // in `got`.
    int dispatch(_BaseMsg& m) {
        if (m.send(peer.get()) < 0) return -2;
        got.reset(new _APiMsg);
        if (got->receive(server.get()) < 0) return -2;
        return _APiDispatcher(server.get(), got.get(), nullptr);
    }
    bool serverOpen() { return server->id() >= 0; }
    // Whether a message came back (the server writes before it returns); a
    // connection the server closed gives none.
    bool answered() {
        if (!peer->waitForData(0)) return false;
        _APiMsg a;
        return a.receive(peer.get()) >= 0;
    }

    std::unique_ptr<_MsgChannel> server;
    std::unique_ptr<_MsgChannel> peer;
    std::unique_ptr<_APiMsg> got;
};

TEST_F(Dispatch, EveryTypeOutsideTheTableEndsTheConnection) {
    std::map<unsigned long, Row> want = expectedRows();
    std::vector<int> outside;
    for (int t = 0; t <= 1600; ++t)
        if (!want.count(static_cast<unsigned long>(t))) outside.push_back(t);
    for (int t : {10001, 10002, 65536 + 70, INT_MAX, -1, -70}) outside.push_back(t);
    for (int t : outside) {
        SCOPED_TRACE(t);
        SetUp();
        _APiMsg m(t);
        m.setParameter(1);
        ASSERT_EQ(-1, dispatch(m));
        EXPECT_FALSE(serverOpen());
        // Refused by the dispatcher itself: no function read the message.
        EXPECT_EQ(1, got->parmCount());
    }
}

TEST_F(Dispatch, ARequestTypeSentAsAnEventEndsTheConnection) {
    _QZwMsg e(70);
    e.setParameter(1);
    EXPECT_EQ(-1, dispatch(e));
    EXPECT_FALSE(serverOpen());
}

TEST_F(Dispatch, DroppedTypesLeaveTheConnectionOpenAndUnanswered) {
    for (unsigned long t : dropped) {
        SCOPED_TRACE(t);
        SetUp();
        _APiMsg m(static_cast<int>(t));
        m.setParameter(1);
        EXPECT_EQ(0, dispatch(m));
        EXPECT_TRUE(serverOpen());
        EXPECT_FALSE(answered());
    }
}

// A parameter that no request reads: each function refuses it and releases
// the message's parameters, which the dispatcher's own refusal leaves.
TEST_F(Dispatch, EveryServedTypeReachesAFunctionThatReadsIt) {
    const char* const words[] = {"not", "a", "request", nullptr};
    for (const auto& w : expectedRows()) {
        if (!w.second.function || parameterless.count(w.first)) continue;
        SCOPED_TRACE(describe(w.second));
        SetUp();
        _APiMsg m(static_cast<int>(w.first));
        m.setParameter(words);
        EXPECT_EQ(-1, dispatch(m));
        EXPECT_FALSE(serverOpen());
        EXPECT_EQ(0, got->parmCount());
        EXPECT_FALSE(answered());
    }
}

TEST_F(Dispatch, TheInterestMessagesAnswerAsTheirFunctionsSay) {
    struct Case {
        const char* name;
        int type;
        unsigned long kind;
        bool answers;
    };
    const Case cases[] = {
        {"interest in kind 3", 6, 3, true},
        {"interest in kind 40", 6, 40, true},
        {"interest in kind 41", 6, 41, false},
        {"interest off", 8, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        _APiMsg m(c.type);
        m.setParameter(c.kind);
        ASSERT_EQ(0, dispatch(m));
        EXPECT_TRUE(serverOpen());
        if (!c.answers) {
            EXPECT_FALSE(answered());
            continue;
        }
        _APiMsg a;
        ASSERT_TRUE(peer->waitForData(0));
        ASSERT_EQ(0, a.receive(peer.get()));
        EXPECT_EQ(c.type, a.id());
        EXPECT_EQ(QZW_KIND_REQUEST, a.kind());
        int error = -1, result = -1;
        EXPECT_EQ(0, a.getFirstParameter(error));
        EXPECT_EQ(0, a.getNextParameter(result));
        EXPECT_EQ(0, error);
        EXPECT_EQ(0, result);
    }
}

}  // namespace
