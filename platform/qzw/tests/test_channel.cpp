// Message channels between two processes over UNIX-domain sockets and TCP on
// 127.0.0.1, and the decoder's refusal of malformed input.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "channel_fixtures.h"
#include "qztest.h"
#include "require.h"

using namespace qzwtest;

namespace {

// Where a server listens and how a client reaches it.
struct Transport {
    std::string name;
    std::string path;  // UNIX-domain path, or empty for TCP
    // Held in host byte order. advertise and call pass it through htons, while waitForTcpPort in
    // ready gets it unconverted.
    uint16_t port = 0;

    // The cast to int selects the overload of advertise that takes a port rather than a path. An
    // empty path means TCP here, in call and in ready, so the three must test it alike or client
    // and server would use different transports.
    int advertise(_MsgChannel& ch) const {
        return path.empty() ? ch.advertise(static_cast<int>(htons(port)), 5) : ch.advertise(path.c_str(), 5);
    }
    int call(_MsgChannel& ch) const {
        return path.empty() ? ch.call("127.0.0.1", static_cast<int>(htons(port))) : ch.call(path.c_str());
    }
    bool ready() const {
        return path.empty() ? qztest::waitForTcpPort(port, 5000) : qztest::waitForUnixSocket(path, 5000);
    }
};

// The path lies in a directory made anew at each call, so a second call gives a different address.
// A test must therefore call this once and share the result with its server.
Transport unixTransport() { return {"unix", qztest::makeTempDir() + "/chan.sock", 0}; }
Transport tcpTransport() { return {"tcp", "", qztest::freeLoopbackPort()}; }

// Forks a process that runs body and exits with its result.
pid_t forkChild(const std::function<int()>& body) {
    // Pending stdio text would be copied into the child by the fork and could then be written
    // twice, once by each process.
    fflush(nullptr);
    pid_t pid = fork();
    // _exit ends the child without running exit handlers or static destructors, which belong to
    // the test process. Just the low eight bits of the body's result reach the parent, so the
    // codes must stay below 256.
    if (pid == 0) _exit(body());
    return pid;
}

// Folds the ways a child can end into one number: its own exit status, 128 plus the signal number
// if a signal ended it (signal 11 gives 139), or -1 if waitExit reported -1. In that last case the
// child is killed first, so that it does not outlive the test.
int childExitCode(pid_t pid) {
    int st = qztest::waitExit(pid, 30000);
    if (st == -1) {
        qztest::stopProgram(pid, SIGKILL, 0);
        return -1;
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// Serves one client: each message read parameter by parameter and sent back,
// rebuilt, as a reply of the same type. Connections that end before their
// first message (readiness probes) are skipped.
int echoServer(const Transport& t) {
    _MsgChannel listener;
    // The result becomes the child's exit status, so each failure has its own code: 10 for a
    // failed advertise, 12 for a failed send, and 20 plus the value of echoParameters for a
    // parameter that could not be echoed.
    if (t.advertise(listener) < 0) return 10;
    for (;;) {
        while (!listener.phone()->waitForRing()) {
        }
        std::unique_ptr<_MsgChannel> ch(listener.answer());
        if (!ch) continue;
        // served tells a finished client from a probe. A failed receive at 0 means the connection
        // carried no message, and the outer loop waits for the next caller. After two echoed
        // messages the failed receive comes at 2 and the server returns 0.
        for (int served = 0;; ++served) {
            _APiMsg in;
            if (in.receive(ch.get()) < 0) {
                if (served) return 0;  // the client hung up
                break;
            }
            _APiMsg out(in.id());
            if (int bad = echoParameters(in, out)) return 20 + bad;
            // Added after the echoed parameters, so the reply holds one parameter more than the
            // request, and the client finds the pid the server saw for it as the last one.
            out.setParameter(static_cast<int>(in.peerpid()));
            if (out.send(ch.get()) < 0) return 12;
        }
    }
}

// Reads the parameters strictly in sequence, since each successful read moves the cursor on;
// adding one to the message means adding its read at the same place here. A failed ASSERT leaves
// this function alone, and the calling test carries on after it.
void expectEveryType(_BaseMsg& m, EveryType& e) {
    int i = 0;
    unsigned u = 0;
    long l = 0;
    unsigned long ul = 0;
    ASSERT_EQ(0, m.getFirstParameter(i));
    EXPECT_EQ(INT_MIN, i);
    ASSERT_EQ(0, m.getNextParameter(i));
    EXPECT_EQ(-1, i);
    ASSERT_EQ(0, m.getNextParameter(u));
    EXPECT_EQ(UINT_MAX, u);
    ASSERT_EQ(0, m.getNextParameter(l));
    EXPECT_EQ(static_cast<long>(INT64_MIN), l);
    ASSERT_EQ(0, m.getNextParameter(l));
    EXPECT_EQ(0x123456789abcdef0L, l) << "64-bit values travel whole";
    ASSERT_EQ(0, m.getNextParameter(ul));
    EXPECT_EQ(static_cast<unsigned long>(UINT64_MAX), ul);

    const char* texts[] = {"", nullptr, "h\xc3\xa9llo\tworld", e.bigText.c_str()};
    for (const char* want : texts) {
        // Starts from a non-null value, so that a null afterwards proves the reader stored it. The
        // same trick is used below for the absent vector and the absent lists.
        char* s = reinterpret_cast<char*>(1);
        ASSERT_EQ(0, m.getNextParameter(s));
        if (want) {
            ASSERT_NE(nullptr, s);
            EXPECT_EQ(std::string(want), s);
        } else {
            EXPECT_EQ(nullptr, s) << "a null text stays null";
        }
        // This overload hands the caller an array made with new[], unlike the records further
        // down, which are released with free or the fixtures' helpers. For the null text delete[]
        // does nothing.
        delete[] s;
    }
    char** v = nullptr;
    ASSERT_EQ(0, m.getNextParameter(v));
    ASSERT_NE(nullptr, v);
    EXPECT_STREQ("a", v[0]);
    EXPECT_STREQ("", v[1]);
    EXPECT_STREQ("ccc", v[2]);
    EXPECT_EQ(nullptr, v[3]);
    _BaseMsg::freeTextVector(v);
    v = reinterpret_cast<char**>(1);
    ASSERT_EQ(0, m.getNextParameter(v));
    EXPECT_EQ(nullptr, v);
    // An empty vector differs from an absent one: it arrives as an array holding just its closing
    // null, whereas the vector before it arrived as a null pointer.
    ASSERT_EQ(0, m.getNextParameter(v));
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(nullptr, v[0]);
    _BaseMsg::freeTextVector(v);

    ZRSNetMsg n{};
    ASSERT_EQ(0, m.getNextParameter(n));
    EXPECT_EQ(token_kind, n.type);
    ASSERT_EQ(sizeof e.token, n.sec_data.token.token_length);
    EXPECT_EQ(0, memcmp(e.token, n.sec_data.token.token_value, sizeof e.token));
    free(n.sec_data.token.token_value);
    ASSERT_EQ(0, m.getNextParameter(n));
    EXPECT_EQ(message_kind, n.type);
    ASSERT_EQ(3u, n.sec_data.message.token_length);
    EXPECT_EQ(0, memcmp(e.token, n.sec_data.message.token_value, 3));
    ASSERT_EQ(sizeof e.note, n.sec_data.message.message_length);
    EXPECT_STREQ("12345", static_cast<char*>(n.sec_data.message.message_value));
    free(n.sec_data.message.token_value);
    free(n.sec_data.message.message_value);

    QZwObjectIdList* ids = nullptr;
    ASSERT_EQ(0, m.getNextParameter(ids));
    ASSERT_NE(nullptr, ids);
    ASSERT_EQ(kBigIds, ids->count);
    EXPECT_EQ(0, memcmp(e.ids.data(), ids->object_ids, kBigIds * sizeof(QZwObjectId)));
    freeIds(ids);
    ASSERT_EQ(0, m.getNextParameter(ids));
    ASSERT_NE(nullptr, ids);
    EXPECT_EQ(0, ids->count);
    freeIds(ids);
    ids = reinterpret_cast<QZwObjectIdList*>(1);
    ASSERT_EQ(0, m.getNextParameter(ids));
    EXPECT_EQ(nullptr, ids) << "an absent list arrives as null";

    zrCollectionDefn* d = nullptr;
    ASSERT_EQ(0, m.getNextParameter(d));
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("nodesc", d->name);
    EXPECT_EQ(nullptr, d->desc);
    EXPECT_STREQ("", d->rule);
    // Two steps are needed: freeDefn takes the record by reference and releases what it holds, and
    // the record's own block goes with free.
    freeDefn(*d);
    free(d);

    zrCollectionList* cl = nullptr;
    ASSERT_EQ(0, m.getNextParameter(cl));
    ASSERT_NE(nullptr, cl);
    ASSERT_EQ(2, cl->count);
    EXPECT_STREQ("routers", cl->collections[0].name);
    EXPECT_STREQ("all routers", cl->collections[0].desc);
    EXPECT_STREQ("isRouter", cl->collections[0].rule);
    EXPECT_EQ(nullptr, cl->collections[1].desc);
    freeCollList(cl);
    cl = reinterpret_cast<zrCollectionList*>(1);
    ASSERT_EQ(0, m.getNextParameter(cl));
    EXPECT_EQ(nullptr, cl);

    zrCollectionChangeList* c = nullptr;
    ASSERT_EQ(0, m.getNextParameter(c));
    ASSERT_NE(nullptr, c);
    EXPECT_STREQ("routers", c->collection);
    ASSERT_NE(nullptr, c->list);
    ASSERT_EQ(3, c->list->count);
    EXPECT_EQ(e.ids[2], c->list->object_ids[2]);
    freeChange(c);
    // A record that is present but has nothing in it: the pointer is set while both of its members
    // are null. It must not collapse into an absent record.
    ASSERT_EQ(0, m.getNextParameter(c));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(nullptr, c->collection);
    EXPECT_EQ(nullptr, c->list);
    freeChange(c);

    zrCollectionNameList* nl = nullptr;
    ASSERT_EQ(0, m.getNextParameter(nl));
    ASSERT_NE(nullptr, nl);
    ASSERT_EQ(3, nl->count);
    EXPECT_STREQ("a", nl->names[0]);
    EXPECT_EQ(nullptr, nl->names[1]);
    EXPECT_STREQ("", nl->names[2]);
    freeNames(nl);
}

class ChannelRoundTrip : public ::testing::TestWithParam<std::string> {
protected:
    // Builds a new transport, with a new path or port, at each call. The test keeps one result and
    // lets the forked server inherit it, as two calls would name two different places.
    Transport transport() const { return GetParam() == "unix" ? unixTransport() : tcpTransport(); }
};

TEST_P(ChannelRoundTrip, EveryParameterTypeSurvivesBothWays) {
    Transport t = transport();
    pid_t server = forkChild([&] { return echoServer(t); });
    ASSERT_TRUE(t.ready());
    {
        // The block bounds the life of the channel. Its end closes the connection, the server's
        // next receive fails after two served messages, and the child exits with 0. Were the
        // channel still open at childExitCode, the server would go on waiting for a message.
        _MsgChannel ch;
        ASSERT_NE(0, t.call(ch));
        EveryType e;
        // Two exchanges on one connection, with ids 2402 and 2403, show that the first leaves
        // nothing unread that would put the second out of step.
        for (int round = 0; round < 2; ++round) {
            _APiMsg req(2402 + round);
            e.fill(req);
            ASSERT_EQ(0, req.send(&ch));
            _Switchboard sb;
            _APiMsg reply;
            ASSERT_EQ(0, reply.getResponse(&ch, &sb));
            EXPECT_EQ(2402 + round, reply.id());
            EXPECT_EQ(server, reply.peerpid()) << "peerpid is the sender's pid";
            EXPECT_EQ(req.parmCount() + 1, reply.parmCount());
            expectEveryType(reply, e);
            int seenPid = 0;
            ASSERT_EQ(0, reply.getNextParameter(seenPid));
            EXPECT_EQ(getpid(), seenPid) << "the server saw our pid";
            EXPECT_EQ(-1, reply.getNextParameter(seenPid)) << "nothing after the last parameter";
        }
    }
    EXPECT_EQ(0, childExitCode(server));
}

INSTANTIATE_TEST_SUITE_P(Transports, ChannelRoundTrip, ::testing::Values("unix", "tcp"),
                         [](const auto& info) { return info.param; });

// ---- in-process pairs --------------------------------------------------------

class ChannelPair : public ::testing::Test {
protected:
    // Joins the two channels by a socket pair, with a on one end and b on the other. One test
    // calls this again by hand to get a new pair, so it must not rely on a and b being empty.
    void SetUp() override {
        int sv[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
        a = std::make_unique<_MsgChannel>(new _phoneline(sv[0]));
        b = std::make_unique<_MsgChannel>(new _phoneline(sv[1]));
        // Just b reports its shutdowns, because the tests let b receive and expect that end to
        // close. The counter lives in the fixture and is not reset by SetUp.
        b->onShutdown([](void* n) { ++*static_cast<int*>(n); }, &shutdowns);
    }
    // Puts wire bytes on the stream as one message would go.
    void sendRaw(const std::string& bytes) {
        // Bypasses the encoding of messages, so the bytes may be broken on purpose, while the
        // framing of the channel stays sound. send gives back the number of bytes it took, and
        // enddata closes the frame.
        ASSERT_EQ((int)bytes.size(), a->send((int)bytes.size(), bytes.data()));
        ASSERT_EQ(0, a->enddata());
    }
    std::unique_ptr<_MsgChannel> a, b;
    int shutdowns = 0;
};

std::string wireOf(_BaseMsg& m) {
    std::vector<char> w;
    m.encodeWire(w);
    return std::string(w.begin(), w.end());
}

// Overwrites four bytes in network order and leaves the length of the string as it was. put32(s,
// 8, 9) makes bytes 8 to 11 read 00 00 00 09.
void put32(std::string& s, size_t at, uint32_t v) {
    v = htonl(v);
    s.replace(at, 4, reinterpret_cast<char*>(&v), 4);
}

// Malformed messages a peer could send. Each must make receive fail, shut the
// channel down once, and touch nothing outside what arrived.
TEST_F(ChannelPair, MalformedMessagesAreRefusedAndShutTheChannel) {
    // The sound message has three parameters, so the cases that set the count to 2 and to 4 lie
    // just below and just above the truth.
    _APiMsg good(7);
    good.setParameter(42);
    good.setParameter("text");
    QZwObjectIdList l{2, nullptr};
    QZwObjectId two[2] = {1, 2};
    l.object_ids = two;
    good.setParameter(&l);
    const std::string base = wireOf(good);
    // header: magic 0, type 4, kind 8, msgType 12, pid 16, count 20, body 24;
    // first parameter at 28 (type, length, value), text at 40, list at 60.
    struct Case {
        const char* what;
        std::function<void(std::string&)> spoil;
    };
    const Case cases[] = {
        {"wrong magic", [](std::string& s) { put32(s, 0, 0x12345678); }},
        {"unknown kind", [](std::string& s) { put32(s, 8, 9); }},
        {"body above the limit", [](std::string& s) { put32(s, 24, QZW_MSG_MAX_BODY + 1); }},
        {"count above what the body can hold", [](std::string& s) { put32(s, 20, 1000); }},
        {"count below the parameters sent", [](std::string& s) { put32(s, 20, 2); }},
        {"count above the parameters sent", [](std::string& s) { put32(s, 20, 4); }},
        {"parameter length past the body", [](std::string& s) { put32(s, 32, 0x7ffffff0); }},
        {"int of the wrong size", [](std::string& s) { put32(s, 32, 8); }},
        {"unknown parameter type", [](std::string& s) { put32(s, 28, 7); }},
        {"type beyond the last", [](std::string& s) { put32(s, 28, 48); }},
        {"text length past its parameter", [](std::string& s) { put32(s, 48, 5000); }},
        {"text present flag neither 0 nor 1", [](std::string& s) { put32(s, 44, 2); }},
        {"id count far beyond the bytes", [](std::string& s) { put32(s, 64, 0x40000000); }},
        {"id count one beyond the bytes", [](std::string& s) { put32(s, 64, 3); }},
        {"list parameter with a byte left over",
         [](std::string& s) {
             s.insert(s.size(), 4, '\0');
             put32(s, 56, 16);
             // The body length in the header is brought into line with the longer string, less its
             // 28 header bytes. The total then agrees, and the refusal has to come from looking at
             // the parameters.
             put32(s, 24, (uint32_t)s.size() - 28);
         }},
    };
    // Without this check a flaw in the base message would make each case below pass for the wrong
    // reason.
    ASSERT_EQ(0, _APiMsg().decodeWire(base.data(), base.size())) << "the base message is sound";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string wire = base;
        c.spoil(wire);
        _APiMsg m;
        EXPECT_EQ(-1, m.decodeWire(wire.data(), wire.size()));
        EXPECT_EQ(0, m.parmCount()) << "a refused message keeps no parameters";
        // The case before has shut b, so each case needs a new pair. The counter goes back to 0 as
        // well, because exactly one shutdown is expected per case.
        TearDown();
        shutdowns = 0;
        SetUp();
        sendRaw(wire);
        EXPECT_EQ(-1, m.receive(b.get()));
        EXPECT_EQ(-1, b->id());
        EXPECT_EQ(1, shutdowns);
    }
}

TEST_F(ChannelPair, PeerVanishingMidMessageFailsTheReceive) {
    _APiMsg m(5);
    m.setParameter(std::string(5000, 'x').c_str());
    std::string wire = wireOf(m);
    // The frame itself is whole, but the header inside it announces more than 5000 bytes of body.
    // The receiver must go on reading for the rest and then meets the end of the stream when a is
    // destroyed.
    sendRaw(wire.substr(0, 3000));
    a.reset();
    _APiMsg in;
    EXPECT_EQ(-1, in.receive(b.get()));
    EXPECT_EQ(-1, b->id());
    EXPECT_EQ(1, shutdowns);
    EXPECT_EQ(-1, in.receive(b.get())) << "a shut channel fails at once";
    EXPECT_EQ(1, shutdowns) << "the hook runs once per connection";
}

TEST_F(ChannelPair, OversizedFrameLengthFailsTheReceive) {
    int fd = a->phoneLine()->id();
    uint32_t len = htonl(40000);
    // Written straight to the descriptor, beneath the channel's own framing: a length of 40000
    // with no data after it. Since a stays open, a receiver that believed the length would wait
    // for data, so the failure must come from the number alone.
    ASSERT_EQ(4, write(fd, &len, 4));
    _APiMsg in;
    EXPECT_EQ(-1, in.receive(b.get()));
    EXPECT_EQ(-1, b->id());
}

TEST_F(ChannelPair, ReadersFailOnMissingOrMistypedParametersWithoutMoving) {
    _APiMsg m(3);
    m.setParameter(7);
    m.setParameter("seven");
    ASSERT_EQ(0, m.send(a.get()));
    _APiMsg in;
    ASSERT_EQ(0, in.receive(b.get()));
    ASSERT_EQ(2, in.parmCount());
    long wrong = 0;
    EXPECT_EQ(-1, in.getFirstParameter(wrong)) << "an int is not a long";
    int seven = 0;
    EXPECT_EQ(0, in.getNextParameter(seven)) << "the failed read left the cursor";
    EXPECT_EQ(7, seven);
    // The const char* overload is read here without a release, whereas the char* overload gives an
    // array that the caller must delete.
    const char* view = nullptr;
    EXPECT_EQ(0, in.getNextParameter(view));
    EXPECT_STREQ("seven", view);
    EXPECT_EQ(-1, in.getNextParameter(seven)) << "past the last parameter";
    EXPECT_EQ(0, in.getFirstParameter(seven)) << "getFirst starts over";
    in.deleteParameters();
    EXPECT_EQ(0, in.parmCount());
    EXPECT_EQ(-1, in.getFirstParameter(seven));
}

TEST_F(ChannelPair, DynamicParametersAreCopiedSoTheCallerMayFreeAtOnce) {
    _APiMsg m(4);
    char* text = strdup("transient");
    ASSERT_EQ(0, m.setParameter(text, dynamicParm));
    free(text);  // a message that kept the pointer would read freed memory
    auto* ids = static_cast<QZwObjectId*>(malloc(2 * sizeof(QZwObjectId)));
    ids[0] = 5;
    ids[1] = 6;
    QZwObjectIdList l{2, ids};
    ASSERT_EQ(0, m.setParameter(&l, dynamicParm));
    free(ids);
    ASSERT_EQ(0, m.send(a.get()));
    _APiMsg in;
    ASSERT_EQ(0, in.receive(b.get()));
    char* got = nullptr;
    ASSERT_EQ(0, in.getFirstParameter(got));
    EXPECT_STREQ("transient", got);
    delete[] got;
    QZwObjectIdList* back = nullptr;
    ASSERT_EQ(0, in.getNextParameter(back));
    ASSERT_EQ(2, back->count);
    EXPECT_EQ(6u, back->object_ids[1]);
    freeIds(back);
}

TEST_F(ChannelPair, RecordsThatDoNotEncodeAreRefusedBySetParameter) {
    _APiMsg m(1);
    QZwObjectIdList negative{-1, nullptr};
    EXPECT_EQ(-1, m.setParameter(&negative));
    QZwObjectIdList missing{3, nullptr};
    EXPECT_EQ(-1, m.setParameter(&missing));
    ZRSNetMsg n{};
    n.type = token_kind;
    n.sec_data.token.token_length = 4;
    EXPECT_EQ(-1, m.setParameter(n));
    EXPECT_EQ(0, m.parmCount());
    // The letters alone would fill the largest body, so the parameter's own type and length words
    // push it over the limit.
    std::string huge(QZW_MSG_MAX_BODY, 'h');
    EXPECT_EQ(-1, m.setParameter(huge.c_str())) << "beyond the message size limit";
}

// Both messages have id 70 and differ in their class alone. The receiver has to go by kind(),
// because the id cannot tell an event from a reply.
TEST_F(ChannelPair, EventsAndRepliesAreToldApart) {
    _QZwMsg event(70);
    event.setParameter(1);
    ASSERT_EQ(0, event.send(a.get()));
    _APiMsg reply(70);
    ASSERT_EQ(0, reply.send(a.get()));
    _APiMsg in;
    ASSERT_EQ(0, in.receive(b.get()));
    EXPECT_EQ(70, in.id());
    EXPECT_EQ(QZW_KIND_EVENT, in.kind());
    ASSERT_EQ(0, in.receive(b.get()));
    EXPECT_EQ(70, in.id());
    EXPECT_EQ(QZW_KIND_REQUEST, in.kind());
}

// A derived engine writes its own bytes after the plain header.
TEST_F(ChannelPair, PlainHeaderCarriesTheChannelTypeForWaitFor) {
    _Msg head(5001);
    head.type(0x37000);
    ASSERT_EQ(0, head.send(a.get()));
    uint32_t word = 0xdeadbeef;
    ASSERT_EQ(4, a->send(4, &word));
    ASSERT_EQ(0, a->enddata());
    _Switchboard sb;
    // Asking for the wrong type fails but must consume nothing: the next waitFor still finds the
    // header, receive reads it, and the four raw bytes that share its frame follow after that.
    EXPECT_EQ(-1, sb.waitFor(0x47000, b.get())) << "another type is waiting";
    EXPECT_EQ(0, sb.waitFor(0x37000, b.get()));
    _Msg in;
    ASSERT_EQ(0, in.receive(b.get()));
    EXPECT_EQ(5001, in.id());
    EXPECT_EQ(0x37000u, in.type());
    uint32_t back = 0;
    ASSERT_EQ(4, b->receive(4, &back));
    EXPECT_EQ(word, back);
}

TEST_F(ChannelPair, SwitchoverMovesTheConnection) {
    // switchover is called on the channel that takes the connection, with the present holder as
    // its argument. Afterwards b has id -1 and fails to receive, while the peer a notices nothing
    // and its message reaches the new holder.
    _MsgChannel other;
    ASSERT_EQ(0, other.switchover(b.get()));
    EXPECT_EQ(-1, b->id());
    EXPECT_EQ(0, shutdowns) << "handing a connection over is no shutdown";
    _APiMsg m(9);
    ASSERT_EQ(0, m.send(a.get()));
    _APiMsg in;
    ASSERT_EQ(0, in.receive(&other));
    EXPECT_EQ(9, in.id());
    EXPECT_EQ(-1, in.receive(b.get()));
}

TEST_F(ChannelPair, MessagePendingTimesOutAndThenSeesInput) {
    _Switchboard sb;
    // The same descriptor is registered twice on purpose. The result must still be negative on a
    // time-out and the descriptor itself once input is there.
    sb.addInput(b->id());
    sb.addInput(b->id());
    EXPECT_LT(sb.messagePending(1), 0) << "nothing was sent";
    _APiMsg m(1);
    ASSERT_EQ(0, m.send(a.get()));
    EXPECT_EQ(b->id(), sb.messagePending(5));
}

TEST_F(ChannelPair, TopologyMessagesReportTheirTypeBeforeReading) {
    _phoneline* out = a->phoneLine();
    _phoneline* in = b->phoneLine();
    _message msg(39);
    ASSERT_EQ(0, msg.send(out));
    ASSERT_EQ(0, out->enddata());
    // The type is looked at without being taken off the line. If it were consumed, the receive
    // that follows would start in the middle of the message.
    EXPECT_EQ(39, _getNextMessageType(in));
    _message got;
    ASSERT_EQ(0, got.receive(in));
    EXPECT_EQ(39, got.getMessageType());
}

// Captures standard error while fn runs.
std::string captureStderr(const std::function<void()>& fn) {
    // Text written before the capture is flushed to the real standard error first, and text from
    // fn is flushed before descriptor 2 is put back, so neither ends up on the wrong side.
    fflush(stderr);
    std::string path = qztest::makeTempDir() + "/err";
    int tmp = open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    // Redirecting descriptor 2 itself catches both stdio output and direct writes. The saved copy
    // is what restores it afterwards.
    int saved = dup(2);
    dup2(tmp, 2);
    fn();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(tmp);
    return qztest::readFile(path);
}

TEST(ChannelTrace, SecurityMessagesNeverReachTheHexTrace) {
    setenv("ZR_BUFIO_TRACE", "1", 1);
    // Long runs of one letter are easy to find in either column of a hex dump: S is 0x53, so a
    // leak would show as SSSS or as 53535353. The run of P must appear, or the absence of S would
    // prove nothing.
    std::string secret(40, 'S');
    std::string plain(40, 'P');
    std::string err = captureStderr([&] {
        int sv[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
        _MsgChannel client(new _phoneline(sv[0]));
        _MsgChannel server(new _phoneline(sv[1]));
        server.setTraceAllowed(0);  // as the security library does for its channels
        ZRSNetMsg n{};
        n.type = token_kind;
        n.sec_data.token.token_length = static_cast<unsigned>(secret.size());
        n.sec_data.token.token_value = &secret[0];
        _APiMsg sealed(2308);
        sealed.setParameter(n);
        ASSERT_EQ(0, sealed.send(&client));  // the sender has not vetoed: still hidden
        _APiMsg in;
        ASSERT_EQ(0, in.receive(&server));
        _APiMsg open(1);
        open.setParameter(plain.c_str());
        ASSERT_EQ(0, open.send(&client));
    });
    // The flag and the variable are both cleared, since they belong to the whole process and would
    // switch the trace on for later tests.
    _bufio_trace = 0;
    unsetenv("ZR_BUFIO_TRACE");
    EXPECT_EQ(std::string::npos, err.find("SSSS")) << err;
    EXPECT_EQ(std::string::npos, err.find("53535353")) << err;
    EXPECT_NE(std::string::npos, err.find("PPPPPPPP")) << "the trace itself works";
}

// ---- services and ports ---------------------------------------------------------

// Callers hand a port either from the services entry (network order) or as a
// plain built-in default; the helper makes both reach the same port.
TEST(ChannelPorts, ServicePortWithAndWithoutTheServicesEntry) {
    uint16_t plain = qztest::freeLoopbackPort();
    ASSERT_NE(0, plain);
    // The service is not listed, so the default is used, converted to network order. On a
    // little-endian machine 8080 (0x1F90) would come back as 36895 (0x901F), and advertise and
    // call take that number without converting it again.
    EXPECT_EQ(htons(plain), QZwGetServicePort("qz-unlisted-service", plain));
    {
        _MsgChannel server;
        ASSERT_GE(server.advertise(QZwGetServicePort("qz-unlisted-service", plain), 5), 0);
        EXPECT_EQ(htons(plain), server.port());
        _MsgChannel client;
        ASSERT_NE(0, client.call("127.0.0.1", QZwGetServicePort("qz-unlisted-service", plain)));
        ASSERT_NE(0, client.call(QZwGetServicePort("qz-unlisted-service", plain)))
            << "a port alone reaches the local host";
    }

    uint16_t listed = qztest::freeLoopbackPort();
    // The present entries are kept and one line is added, so that other lookups in this process
    // still find their services.
    std::string services = qztest::readFile("/etc/services") + "qzlistedsvc\t" +
                           std::to_string(listed) + "/tcp\n";
    QZTEST_REQUIRE(qztest::overlayFile("/etc/services", services), "a private /etc/services",
                   "the bind mount was refused");
    EXPECT_EQ(htons(listed), QZwGetServicePort("qzlistedsvc", plain)) << "the entry wins";
    _MsgChannel server;
    ASSERT_GE(server.advertise("qzlistedsvc", 5), 0);
    EXPECT_EQ(htons(listed), server.port());
    _MsgChannel byPort, byName;
    EXPECT_NE(0, byPort.call(nullptr, QZwGetServicePort("qzlistedsvc", plain)));
    EXPECT_NE(0, byName.call("qzlistedsvc"));
    EXPECT_NE(0, byName.call("127.0.0.1", "qzlistedsvc"));
}

TEST(ChannelPorts, SystemChosenPortIsReportedInNetworkOrder) {
    _MsgChannel server;
    EXPECT_EQ(-1, server.port()) << "no phone, no port";
    ASSERT_GE(server.advertise(0, 5), 0);
    int port = server.port();
    ASSERT_GT(port, 0);
    // answer does not wait for a caller but gives null at once, so waitForRing must come first
    // when a caller is expected, as it does further down.
    EXPECT_EQ(nullptr, server.answer()) << "nobody is calling";
    _MsgChannel client;
    ASSERT_NE(0, client.call(port)) << "the value is passed back unchanged";
    ASSERT_TRUE(server.phone()->waitForRing());
    std::unique_ptr<_MsgChannel> accepted(server.answer());
    ASSERT_TRUE(accepted);
    EXPECT_GE(client.port(), 0) << "a calling channel has a phone too";
    client.shutdown();
    EXPECT_EQ(-1, client.id());
    EXPECT_EQ(-1, client.port());
}

}  // namespace

namespace {

// Id lists are written and read without the XDR library for speed; their
// bytes must stay exactly those of the XDR filter that other records use.
TEST(ChannelWire, IdListBytesAreThoseOfItsXdrFilter) {
    // The values include 0, the top bit alone, all bits set, and 0x01020304, whose four different
    // bytes would expose a wrong byte order.
    QZwObjectId ids[] = {0, 1, 0x80000000u, 0xffffffffu, 42, 0x01020304u, 0xa1b2c3d4u, 7, 0x00ff00ffu};
    for (int count : {0, 1, 5, 9}) {
        SCOPED_TRACE(count);
        QZwObjectIdList list{count, ids};
        _APiMsg m(1);
        ASSERT_EQ(0, m.setParameter(&list));
        std::vector<char> wire;
        m.encodeWire(wire);
        const char* value = wire.data() + QZW_MSG_HEADER_SIZE + 8 + 4;  // past type, length, present
        char xdrBytes[64];
        XDR x;
        xdrmem_create(&x, xdrBytes, sizeof xdrBytes, XDR_ENCODE);
        ASSERT_TRUE(xdr_QZwObjectIdList(&x, &list));
        u_int n = xdr_getpos(&x);
        xdr_destroy(&x);
        // Twelve bytes stand before the filter's output: the type, the length and the present
        // flag, four bytes each. The equality also shows that nothing follows the list.
        ASSERT_EQ(wire.size(), QZW_MSG_HEADER_SIZE + 12 + n);
        EXPECT_EQ(0, memcmp(value, xdrBytes, n));

        // Zeroed first, because an XDR decode allocates an array when its pointer is null and
        // would otherwise write through whatever the pointer held. The array is released with
        // free.
        QZwObjectIdList back{};
        xdrmem_create(&x, const_cast<char*>(value), n, XDR_DECODE);
        ASSERT_TRUE(xdr_QZwObjectIdList(&x, &back));
        xdr_destroy(&x);
        ASSERT_EQ(count, back.count);
        // An empty list may have no array, and memcmp must not be given a null pointer even for a
        // length of 0.
        if (count) {
            EXPECT_EQ(0, memcmp(ids, back.object_ids, count * sizeof(QZwObjectId)));
        }
        free(back.object_ids);

        // And our own reader gives the same ids back.
        _APiMsg in;
        ASSERT_EQ(0, in.decodeWire(wire.data(), wire.size()));
        QZwObjectIdList* read = nullptr;
        ASSERT_EQ(0, in.getFirstParameter(read));
        ASSERT_NE(nullptr, read);
        ASSERT_EQ(count, read->count);
        if (count) {
            EXPECT_EQ(0, memcmp(ids, read->object_ids, count * sizeof(QZwObjectId)));
        }
        free(read->object_ids);
        free(read);
    }
}

}  // namespace
