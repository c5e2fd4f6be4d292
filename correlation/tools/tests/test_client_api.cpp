// The correlation client API: against a test peer that sends exactly the
// messages a case needs (notifications of every shape, refusals, a message
// cut in two for an X session under Xvfb), and against the zrcorrd stand-in
// on its real port with a trap sent by net-snmp's snmptrap through trapd.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "eventpducodec.h"
#include "esemessage.h"
#include "qzguitest.h"
#include "qzsnmp_session.h"
#include "qzsnmp_trapstream.h"
#include "qztest.h"
#include "require.h"
#include "zrcorrelation.h"

namespace {

// Cuts a message into the channel's frames, each a 4-byte length in network order and then at most
// 32764 bytes. A message of 40000 bytes becomes two frames, of 32764 and 7236 bytes; an empty one
// becomes no frame at all.
std::string frames(const std::string& wire) {
    std::string out;
    for (size_t at = 0; at < wire.size(); at += 32764) {
        size_t n = std::min<size_t>(32764, wire.size() - at);
        uint32_t w = htonl(uint32_t(n));
        out.append(reinterpret_cast<const char*>(&w), 4);
        out.append(wire, at, n);
    }
    return out;
}

// One write may take just part of the bytes, so the loop goes on from what is done. An empty text
// succeeds without a write.
bool writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// One whole message from the channel's frames, or false.
bool readMessage(int fd, _ESEMsg& m) {
    // A message may be spread over several frames, so the pieces are gathered here until the
    // message's own header says it is whole.
    std::string msg;
    for (;;) {
        uint32_t w;
        if (read(fd, &w, 4) != 4) return false;
        std::string piece(ntohl(w), '\0');
        size_t got = 0;
        while (got < piece.size()) {
            ssize_t n = read(fd, &piece[got], piece.size() - got);
            if (n <= 0) return false;
            got += size_t(n);
        }
        msg += piece;
        // The header takes 28 bytes and ends with the body's length, in network order at offset
        // 24. Below 28 bytes that length is not there to read yet. With a body of 12 the message
        // is whole at 40 bytes.
        if (msg.size() >= 28) {
            uint32_t body;
            std::memcpy(&body, msg.data() + 24, 4);
            if (msg.size() >= 28 + ntohl(body)) return m.decode(msg.data(), msg.size()) == 0;
        }
    }
}

// A trap PDU as the daemon encodes it.
std::string trapBlock() {
    // The PDU and its variable only point at these arrays, which is why the lengths are given by
    // hand below: 7 and 9 arcs, 5 characters without the terminator.
    static ObjectID ent[] = {1, 3, 6, 1, 4, 1, 4242};
    static ObjectID name[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    static char text[] = "bound";
    static uint8_t community[] = "public";
    QZsnmpVarBind vb{};
    vb.oid = name;
    vb.oid_length = 9;
    vb.type = 0x04;
    vb.val.string = reinterpret_cast<uint8_t*>(text);
    vb.val_len = 5;
    QZsnmpPdu pdu{};
    // 0xA4 is the tag of an SNMPv1 trap. The generic type 6 marks it as enterprise-specific, so
    // that the specific type, 17, tells which trap it is; the tests look for both numbers after
    // decoding.
    pdu.command = 0xA4;
    pdu.enterprise = ent;
    pdu.enterprise_length = 7;
    std::memcpy(&pdu.agent_addr, "\x0a\x01\x02\x03", 4);
    pdu.generic_type = 6;
    pdu.specific_type = 17;
    pdu.time = 12345;
    pdu.community = community;
    pdu.community_length = 6;
    pdu.variables = &vb;
    uint8_t buf[1024];
    // Goes in as the room in the buffer and comes back as the length of the encoded trap, which
    // sizes the string returned.
    int len = sizeof buf;
    QZsnmpSession session{};
    session.community = community;
    session.community_len = 6;
    session.sock_fd = -1;
    EXPECT_EQ(encodeEventPdu(&session, &pdu, buf, &len), 0);
    return std::string(reinterpret_cast<char*>(buf), size_t(len));
}

// A message of the daemon's: id and parameters of the given kinds.
struct Parm {
    // The type picks the field that counts: value for ESE_INT and ESE_ULONG, block for ESE_BLOCK
    // and, as text, for whatever other type is given.
    int type;
    long value;
    std::string block;
};

// Builds the message in the order of the parameters and returns it already framed, so results can
// be joined with + into one stream for Peer::serve.
std::string message(int id, const std::vector<Parm>& parms) {
    _ESEMsg m(id);
    std::vector<int> ints;
    std::vector<unsigned long> ulongs;
    // The setters are handed addresses of elements in these vectors. Room for all parameters is
    // reserved first, so that no push_back moves an element whose address was given out before
    // wire() is called.
    ints.reserve(parms.size());
    ulongs.reserve(parms.size());
    std::vector<EseBlock> blocks;
    blocks.reserve(parms.size());
    std::vector<std::string> keep;
    keep.reserve(parms.size());
    for (const Parm& p : parms) {
        if (p.type == ESE_INT) {
            ints.push_back(int(p.value));
            m.setIntParameter(&ints.back(), 0);
        } else if (p.type == ESE_ULONG) {
            ulongs.push_back(static_cast<unsigned long>(p.value));
            m.setULongParameter(&ulongs.back(), 0);
        } else if (p.type == ESE_BLOCK) {
            keep.push_back(p.block);
            // The block points into the copy in keep, not into p. A short text lives inside the
            // string object itself, so keep must not reallocate either.
            blocks.push_back(EseBlock{int32_t(keep.back().size()), &keep.back()[0]});
            m.setBlockParameter(&blocks.back(), 0);
        } else {
            keep.push_back(p.block);
            char* t = &keep.back()[0];
            m.setStringParameter(&t, 0);
        }
    }
    return frames(m.wire());
}

// A daemon of the test's: takes one registration on port 1666, answers with
// the messages given, then with the rest once released.
class Peer {
public:
    Peer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        // Tests and cases follow each other on the same port. Without this option a bind could be
        // refused while a connection of the previous Peer lingers in TIME_WAIT.
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(1666);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A constructor cannot use ASSERT, so the outcome is kept for ok(), which the tests check
        // before they connect. Once listen has succeeded a client can connect even before the
        // serving thread reaches accept.
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0;
        if (pipe(release_) != 0) ok_ = false;
    }
    ~Peer() {
        // The serving thread may be blocked on the release pipe, so the byte has to go in before
        // the join, or the join would wait for good. The descriptors are closed last because the
        // thread uses them until it ends.
        releaseRest();
        if (thread_.joinable()) thread_.join();
        close(fd_);
        close(release_[0]);
        close(release_[1]);
    }
    bool ok() const { return ok_; }

    void serve(const std::string& first, const std::string& rest = "", bool closeAtEnd = false) {
        // The texts are captured by value: callers pass temporaries, which are gone by the time
        // the thread sends them.
        thread_ = std::thread([this, first, rest, closeAtEnd] {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            // The request is stored before the answer goes out, so a client that has its answer
            // knows the request is there to look at.
            gotRequest_ = readMessage(c, request_);
            writeAll(c, first);
            char b;
            // In both branches the connection stays open until the release byte comes. Closing it
            // sooner would show the client a lost connection in the middle of a test that expects
            // a quiet one.
            if (!rest.empty() || closeAtEnd) {
                if (read(release_[0], &b, 1) == 1) writeAll(c, rest);
            } else {
                (void)!read(release_[0], &b, 1);
            }
            close(c);
        });
    }
    void releaseRest() {
        // The exchange lets just the first call write. A test may release the peer itself and the
        // destructor then calls this again without effect.
        if (!released_.exchange(true)) (void)!write(release_[1], "x", 1);
    }
    void join() {
        // After a join the thread is no longer joinable, so the destructor's own check passes over
        // it.
        if (thread_.joinable()) thread_.join();
    }
    _ESEMsg& request() { return request_; }
    bool gotRequest() const { return gotRequest_; }

private:
    int fd_ = -1;
    int release_[2] = {-1, -1};
    bool ok_ = false;
    std::atomic<bool> released_{false};
    std::thread thread_;
    _ESEMsg request_;
    bool gotRequest_ = false;
};

// Owns the records the callback was given and frees them when it goes out of scope, so a test may
// look at them even after the session is closed.
struct Got {
    std::vector<zrCorrelationNotification*> all;
    ~Got() {
        for (auto* n : all) zrCorrelationFreeNotification(n);
    }
};

// The callback of these tests. Its user data must be a Got, not the struct around it: the X tests
// pass &run.got for that reason.
void keep(zrCorrelationNotification* n, void* data) { static_cast<Got*>(data)->all.push_back(n); }

// Gives each test a peer that is listening before the body runs, since peer_ is built with the
// fixture, and a Got for the records.
class ClientApi : public ::testing::Test {
protected:
    void SetUp() override {
        // The client looks up its port in the services file; this entry leads it to 1666, where
        // the peer listens.
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcorrd 1666/tcp\n"));
        ASSERT_TRUE(peer_.ok());
    }
    Peer peer_;
    Got got_;
};

// Behind the reply come six messages for six reads, and four of them make a record. Kind 0 and the
// unknown id 7777 are read without reaching the callback, and zrCorrelationRead still returns 0
// for them.
TEST_F(ClientApi, RegisterRequestAndNotificationsOfEveryShape) {
    std::string block = trapBlock();
    std::string msgs = message(101, {{ESE_INT, 111, ""}}) +
                       message(5001, {{ESE_INT, 1, ""}, {ESE_ULONG, 77, ""}}) +                 // two parameters
                       message(5001, {{ESE_INT, 0, ""}, {ESE_ULONG, 1, ""}}) +                  // kind 0: not delivered
                       message(5001, {{ESE_INT, 1, ""}, {ESE_ULONG, 2, ""}, {ESE_BLOCK, 0, "garbage"}}) +
                       message(5001, {{ESE_INT, 2, ""}, {ESE_ULONG, 3, ""}, {ESE_INT, 5, ""}, {ESE_INT, 9, ""}}) +
                       message(7777, {}) +                                                       // unknown id
                       message(5001, {{ESE_INT, 4, ""}, {ESE_ULONG, 4, ""}, {ESE_BLOCK, 0, block}, {ESE_INT, 3, ""},
                                      {ESE_INT, 8, ""}, {ESE_ULONG, 11, ""}, {ESE_ULONG, 12, ""}, {ESE_ULONG, 13, ""}});
    peer_.serve(msgs);
    const char* sets[] = {"", "never.rs", nullptr};
    zrCorrelationSession* s = zrCorrelationOpen(keep, &got_, sets, 42);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, CORR_SESSION_CONNECTED);
    // An empty first entry ends the list: 100, the pid and the argument only.
    ASSERT_TRUE(peer_.gotRequest());
    _ESEMsg& req = peer_.request();
    EXPECT_EQ(req.id(), 5002);
    ASSERT_EQ(req.parameterCount(), 3);
    int v = 0;
    req.rewind();
    req.getNextIntParameter(&v);
    EXPECT_EQ(v, 100);
    req.getNextIntParameter(&v);
    EXPECT_EQ(v, getpid());
    req.getNextIntParameter(&v);
    EXPECT_EQ(v, 42);

    std::vector<int> codes;
    // codes is counted by read and got_.all by record, so the two indexes drift apart: the
    // undecodable block is read 2 but record 1, because read 1 was the kind 0 message.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(zrCorrelationRead(s), 0);
        codes.push_back(zrCorrelationErrno);
    }
    ASSERT_EQ(got_.all.size(), 4u);
    zrCorrelationNotification* two = got_.all[0];
    EXPECT_EQ(two->kind, 1);
    EXPECT_EQ(two->cid, 77u);
    EXPECT_EQ(two->pdu, nullptr);
    EXPECT_EQ(two->causedCID, nullptr);
    // The message ended after the cid, and the values it did not carry are 0 in the record, not
    // 99.
    EXPECT_EQ(two->severity, 0);
    EXPECT_EQ(got_.all[1]->pdu, nullptr);  // the block did not decode
    EXPECT_EQ(codes[2], 11);
    // A third parameter that is no byte block: delivered, without PDU, code 11.
    EXPECT_EQ(got_.all[2]->kind, 2);
    EXPECT_EQ(got_.all[2]->pdu, nullptr);
    EXPECT_EQ(codes[3], 11);
    // The message carried 5 and then 9. The 5 stood in the place of the PDU and was used up there,
    // so the 9 is taken as the severity.
    EXPECT_EQ(got_.all[2]->severity, 9);
    zrCorrelationNotification* full = got_.all[3];
    EXPECT_EQ(full->kind, 4);
    ASSERT_NE(full->pdu, nullptr);
    EXPECT_EQ(full->pdu->specific_type, 17);
    // From here on the values follow the order of the message's parameters: severity 3, status 8,
    // causing 11, caused 12, prime time 13.
    EXPECT_EQ(full->severity, 3);
    EXPECT_EQ(full->status, 8);
    EXPECT_EQ(full->causingCID, 11u);
    ASSERT_NE(full->causedCID, nullptr);
    EXPECT_EQ(*full->causedCID, 12u);
    EXPECT_EQ(full->primeTime, 13u);
    zrCorrelationClose(s);
}

// The daemon's answer decides: anything but 111 is no session, with the code
// that tells why.
TEST(ClientApiOpen, IsASessionOnlyWhenTheDaemonAccepts) {
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcorrd 1666/tcp\n"));
    Got got;
    // The 40 bytes of z travel in a proper frame, so it is the message inside that is wrong and
    // not the framing. The last case sends nothing at all before the connection closes.
    const struct {
        const char* what;
        std::string answer;
        int code;
    } cases[] = {
        {"another code", message(101, {{ESE_INT, 555, ""}}), 17},
        {"bad rule set", message(101, {{ESE_INT, 113, ""}}), 16},
        {"a reply without a code", message(101, {}), 17},
        {"a notification first", message(5001, {{ESE_INT, 1, ""}, {ESE_ULONG, 5, ""}}), 17},
        {"bytes that are no message", frames(std::string(40, 'z')), 2},
        {"a hang-up without a word", "", 2},
    };
    for (const auto& c : cases) {
        // A Peer takes one connection, so each case needs its own. It is destroyed at the end of
        // the round, which frees port 1666 for the next one.
        Peer peer;
        ASSERT_TRUE(peer.ok()) << c.what;
        peer.serve(c.answer, "", true);
        // The byte waits in the pipe until the thread has sent the answer, so releasing ahead of
        // the open is no race.
        peer.releaseRest();  // then hangs up
        const char* sets[] = {"a.rs", nullptr};
        // Cleared so that a code left by the case before cannot pass for this one's.
        zrCorrelationErrno = 0;
        zrCorrelationSession* s = zrCorrelationOpen(keep, &got, sets, 0);
        EXPECT_EQ(s, nullptr) << c.what;
        EXPECT_EQ(zrCorrelationErrno, c.code) << c.what;
        // The EXPECT above does not end the round, so a session opened against expectation is
        // still closed.
        if (s) zrCorrelationClose(s);
        peer.join();
    }
    // A refused open reports through its return value and the code alone; even the notification
    // that came in place of the reply is not delivered.
    EXPECT_TRUE(got.all.empty());
}

// A daemon that takes the connection and the request and never answers: no
// session once the open's deadline (10 s) has passed.
TEST_F(ClientApi, NoAnswerIsNoSession) {
    // The peer sends nothing and, as nobody releases it before the fixture is destroyed, keeps the
    // connection open. The open can therefore end by its deadline only, not by a hang-up.
    peer_.serve("");
    const char* sets[] = {"a.rs", nullptr};
    const auto start = std::chrono::steady_clock::now();
    zrCorrelationSession* s = zrCorrelationOpen(keep, &got_, sets, 0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(zrCorrelationErrno, 2);
    EXPECT_TRUE(peer_.gotRequest());
    // The lower bound leaves a second of slack below the 10 s. The upper one is wide so that a
    // loaded machine does not fail the test.
    EXPECT_GE(took, 9.0);
    EXPECT_LT(took, 60.0);
    if (s) zrCorrelationClose(s);
}

TEST_F(ClientApi, Errors) {
    peer_.serve(message(101, {{ESE_INT, 111, ""}}));
    const char* sets[] = {"a.rs", nullptr};
    zrCorrelationSession* s = zrCorrelationOpen(keep, &got_, sets, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(zrCorrelationErrno, 0);
    // The session's fields are changed by hand to reach the checks. The peer sends nothing after
    // its reply, so a read that got past them would block instead of returning -1.
    s->callback = nullptr;
    EXPECT_EQ(zrCorrelationRead(s), -1);
    EXPECT_EQ(zrCorrelationErrno, 13);
    // The callback is put back so that the state is the one thing wrong in the next read.
    s->callback = keep;
    s->state = CORR_SESSION_REFUSED;
    EXPECT_EQ(zrCorrelationRead(s), -1);
    EXPECT_EQ(zrCorrelationErrno, 4);
    zrCorrelationClose(s);
    EXPECT_EQ(zrCorrelationXOpen(nullptr, keep, nullptr, sets, 0), nullptr);
    EXPECT_EQ(zrCorrelationErrno, 4);
    EXPECT_EQ(CorrelateReceive(nullptr), nullptr);
    EXPECT_EQ(zrCorrelationErrno, 3);
    struct Text {
        int code;
        const char* text;
    };
    // The table has 19 slots, 0 to 18, and the last is null. So 18 must give the fallback text
    // just as -1 and 19 do, which lie outside the table; 17 is the last code with a text of its
    // own.
    const Text texts[] = {{-1, " Invalid correlation error number"}, {18, " Invalid correlation error number"},
                          {19, " Invalid correlation error number"}, {17, " Registration Failure"},
                          {0, " No Error"}, {16, " Bad Ruleset File"}};
    for (const Text& t : texts) EXPECT_STREQ(zrCorrelationErrorMsg(t.code), t.text) << t.code;
    EXPECT_EQ(zrCorrelationErrStrings[18], nullptr);
}

TEST_F(ClientApi, ClosedConnectionReachesTheCallbackAsKindMinusOne) {
    peer_.serve(message(101, {{ESE_INT, 111, ""}}), "", true);
    const char* sets[] = {"a.rs", nullptr};
    zrCorrelationSession* s = zrCorrelationOpen(keep, &got_, sets, 0);
    ASSERT_NE(s, nullptr);
    // Released and joined, the peer has closed the connection before the read starts, so the read
    // meets the end of the stream at once.
    peer_.releaseRest();
    peer_.join();
    // The lost connection counts as a delivered record, so the read returns 0; an application has
    // to look at the kind to notice it.
    EXPECT_EQ(zrCorrelationRead(s), 0);
    ASSERT_EQ(got_.all.size(), 1u);
    EXPECT_EQ(got_.all[0]->kind, -1);
    EXPECT_TRUE(zrCorrelationErrno == 9 || zrCorrelationErrno == 10) << zrCorrelationErrno;
    zrCorrelationClose(s);
}

// An application that waits on the session's descriptor (select, poll, its
// own loop) and reads when it is readable gets every notification the daemon
// sent, also when a burst of them came in one piece behind the answer to the
// registration and nothing comes after them.
TEST_F(ClientApi, AnApplicationWaitingOnTheDescriptorGetsEveryNotificationOfABurst) {
    constexpr int kBurst = 300;
    std::string burst = message(101, {{ESE_INT, 111, ""}});
    // All messages go out in one stream, so the open may take in notifications along with the
    // reply. Bytes already taken from the socket no longer make it readable, and a poll on it
    // would then stay silent.
    for (int i = 1; i <= kBurst; ++i) burst += message(5001, {{ESE_INT, 1, ""}, {ESE_ULONG, i, ""}});
    peer_.serve(burst);
    const char* sets[] = {"a.rs", nullptr};
    zrCorrelationSession* s = zrCorrelationOpen(keep, &got_, sets, 0);
    ASSERT_NE(s, nullptr);
    // Each read when the descriptor says there is more; a descriptor silent
    // for 10 s with notifications still to come is the fault.
    pollfd p{s->fd, POLLIN, 0};
    while (got_.all.size() < size_t(kBurst) && poll(&p, 1, 10000) == 1) ASSERT_EQ(zrCorrelationRead(s), 0);
    // The loop ends either with all 300 records or when poll sees nothing for 10 s; this count
    // tells the two apart.
    ASSERT_EQ(got_.all.size(), size_t(kBurst));
    // The cids were sent as 1 to 300, so this checks the order as well as the number.
    for (int i = 0; i < kBurst; ++i) EXPECT_EQ(got_.all[size_t(i)]->cid, static_cast<unsigned long>(i + 1));
    zrCorrelationClose(s);
}

struct XRun {
    Got got;
    bool timerFired = false;
};

// Takes the whole XRun, unlike the session's callback, which gets the Got inside it.
void timerFired(XtPointer data, XtIntervalId*) { static_cast<XRun*>(data)->timerFired = true; }

TEST_F(ClientApi, XSessionReadsInTheLoopAndAHalfMessageStallsNothing) {
    qzgui::Xvfb x;
    QZTEST_REQUIRE(x.start(qzgui::ScreenSetup::bare()), "Xvfb", x.error());
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    int argc = 0;
    Display* dpy = XtOpenDisplay(app, x.display().c_str(), "corrapi", "CorrApi", nullptr, 0, &argc, nullptr);
    ASSERT_NE(dpy, nullptr);
    std::string note = message(5001, {{ESE_INT, 1, ""}, {ESE_ULONG, 5, ""}, {ESE_BLOCK, 0, trapBlock()}});
    // The cut falls inside the message's frame: its length has arrived, but half of the bytes have
    // not. A reader that waited for the rest would hold up the loop.
    size_t half = note.size() / 2;
    peer_.serve(message(101, {{ESE_INT, 111, ""}}) + note.substr(0, half), note.substr(half));
    XRun run;
    const char* sets[] = {"a.rs", nullptr};
    zrCorrelationSession* s = zrCorrelationXOpen(app, keep, &run.got, sets, 0);
    ASSERT_NE(s, nullptr);
    // The open returned without reading the reply, which is handled once the loop runs.
    EXPECT_EQ(s->state, CORR_SESSION_PENDING);
    EXPECT_EQ(s->xInputActive, 1);
    // The reply 111 makes the session connected and reaches no callback; the
    // half notification waits while a timer still fires.
    XtAppAddTimeOut(app, 50, timerFired, &run);
    while (!run.timerFired) XtAppProcessEvent(app, XtIMAll);
    EXPECT_EQ(s->state, CORR_SESSION_CONNECTED);
    EXPECT_TRUE(run.got.all.empty());
    peer_.releaseRest();
    while (run.got.all.empty()) XtAppProcessEvent(app, XtIMAll);
    // The peer hangs up after the rest: a kind -1 record may follow.
    ASSERT_GE(run.got.all.size(), 1u);
    EXPECT_EQ(run.got.all[0]->kind, 1);
    EXPECT_EQ(run.got.all[0]->cid, 5u);
    ASSERT_NE(run.got.all[0]->pdu, nullptr);
    EXPECT_EQ(run.got.all[0]->pdu->generic_type, 6);
    // The session goes first, because its input is registered with this application context; the
    // context is destroyed last, after its display.
    zrCorrelationXClose(s);
    XtCloseDisplay(dpy);
    XtDestroyApplicationContext(app);
}

// An X session is handed out before the daemon has answered, so a refusal cannot come back as null
// as it does from zrCorrelationOpen. It reaches the callback instead, with the code in
// zrCorrelationErrno.
TEST_F(ClientApi, XSessionRefusedGetsKindMinusOne) {
    qzgui::Xvfb x;
    QZTEST_REQUIRE(x.start(qzgui::ScreenSetup::bare()), "Xvfb", x.error());
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    // No display is opened in this test: the application context alone is enough to wait on the
    // session's socket.
    peer_.serve(message(101, {{ESE_INT, 113, ""}}));
    XRun run;
    const char* sets[] = {"a.rs", nullptr};
    zrCorrelationSession* s = zrCorrelationXOpen(app, keep, &run.got, sets, 0);
    ASSERT_NE(s, nullptr);
    while (run.got.all.empty()) XtAppProcessEvent(app, XtIMAll);
    EXPECT_EQ(run.got.all[0]->kind, -1);
    EXPECT_EQ(zrCorrelationErrno, 16);
    EXPECT_EQ(s->state, CORR_SESSION_REFUSED);
    // A refused session still belongs to the application, which has to close it.
    zrCorrelationXClose(s);
    XtDestroyApplicationContext(app);
}

// ---- the stand-in daemon -----------------------------------------------------------

const char kRuleSet[] =
    "R RuleSet E\n"
    "live 0\n"
    "E Enterprise F\n"
    "\"\" 1.3.6.1.4.1.4242 \"\"\n"
    "F ForwardCorr\n"
    "f\n";

// Runs the real chain, with trapd taking traps on a free port and zrcorrd reading them and serving
// clients on 1666.
class ClientApiLive : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdir makes one level at a time, so parents stand before their children. Its result is
        // ignored because a directory may already exist.
        for (const char* d : {"/usr/QZ", "/usr/QZ/bin", "/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/conf/rulesets",
                              "/usr/QZ/sockets", "/usr/QZ/log", "/usr/QZ/pids"})
            mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
        // The rule set names the enterprise 1.3.6.1.4.1.4242, the same one the trap of the test
        // below is sent with.
        qztest::writeFile("/usr/QZ/conf/rulesets/live.rs", kRuleSet, 0644);
        port_ = qztest::freeLoopbackPort();
        trapd_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(port_), "-b", "127.0.0.1", "-t", "0"});
        // zrcorrd reads its traps from trapd, so it is started only when trapd's socket is up.
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 20000));
        zrcorrd_ = qztest::startProgram({qztest::binPath("zrcorrd")});
        ASSERT_TRUE(qztest::waitForTcpPort(1666, 20000));
        // An open port does not yet mean that traps are being read. Without this wait a test could
        // send its trap too early and then block in the read.
        ASSERT_TRUE(qztest::eventually(
            [] { return qztest::readFile("/usr/QZ/log/zrcorrd.log").find("reading traps from trapd") != std::string::npos; },
            20000));
    }
    // googletest calls this even when an ASSERT in SetUp failed, so a pid may still be -1 and is
    // then skipped.
    void TearDown() override {
        for (pid_t p : {zrcorrd_, trapd_})
            if (p > 0) qztest::stopProgram(p);
    }
    uint16_t port_ = 0;
    pid_t trapd_ = -1, zrcorrd_ = -1;
    Got got_;
};

TEST_F(ClientApiLive, ForwardedTrapArrivesAsSent) {
    // No services entry: the notice, and port 1666 all the same.
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "ssh 22/tcp\n"));
    const char* sets[] = {"live.rs", nullptr};
    // The capture spans the open alone, so the notice looked for below must come from it.
    testing::internal::CaptureStderr();
    zrCorrelationSession* s = zrCorrelationOpen(keep, &got_, sets, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" no service defined for correlation in /etc/services. trying port 1666\n"), std::string::npos);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, CORR_SESSION_CONNECTED);
    EXPECT_EQ(zrCorrelationErrno, 0);
    // Behind the destination come the enterprise, the agent address, generic type 6, specific type
    // 17 and the uptime, then two variables: a string and an integer. The empty MIBS keeps
    // snmptrap from loading MIB files, which numeric OIDs do not need.
    auto r = qztest::runProgram({"/usr/bin/snmptrap", "-v1", "-c", "public", "127.0.0.1:" + std::to_string(port_),
                                 "1.3.6.1.4.1.4242", "10.1.2.3", "6", "17", "12345", "1.3.6.1.2.1.1.5.0", "s",
                                 "bound text", "1.3.6.1.2.1.1.3.0", "i", "7"},
                                "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    // Blocks until zrcorrd has forwarded the trap, so no wait of the test's own is needed.
    ASSERT_EQ(zrCorrelationRead(s), 0);
    ASSERT_EQ(got_.all.size(), 1u);
    zrCorrelationNotification* n = got_.all[0];
    EXPECT_EQ(n->kind, 1);
    ASSERT_NE(n->pdu, nullptr);
    std::string ent;
    for (uint32_t i = 0; i < n->pdu->enterprise_length; ++i) ent += (i ? "." : "") + std::to_string(n->pdu->enterprise[i]);
    EXPECT_EQ(ent, "1.3.6.1.4.1.4242");
    EXPECT_EQ(std::memcmp(&n->pdu->agent_addr, "\x0a\x01\x02\x03", 4), 0);
    EXPECT_EQ(n->pdu->generic_type, 6);
    EXPECT_EQ(n->pdu->specific_type, 17);
    ASSERT_NE(n->pdu->variables, nullptr);
    // The text is taken by its length, not up to a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(n->pdu->variables->val.string), n->pdu->variables->val_len),
              "bound text");
    ASSERT_NE(n->pdu->variables->next_variable, nullptr);
    EXPECT_EQ(*n->pdu->variables->next_variable->val.integer, 7);
    zrCorrelationClose(s);
}

TEST_F(ClientApiLive, ARefusalOrNoAnswerOfTheDaemonIsNoSession) {
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrcorrd 1666/tcp\n"));
    const char* bad[] = {"nosuch.rs", nullptr};
    zrCorrelationErrno = 0;
    // No file of this name was put in the rule set directory, so zrcorrd answers with a refusal.
    EXPECT_EQ(zrCorrelationOpen(keep, &got_, bad, 0), nullptr);
    EXPECT_EQ(zrCorrelationErrno, 16);

    // Stopped, zrcorrd's port still takes the connection, and nobody answers.
    const char* sets[] = {"live.rs", nullptr};
    ASSERT_EQ(0, kill(zrcorrd_, SIGSTOP));
    zrCorrelationErrno = 0;
    zrCorrelationSession* s = zrCorrelationOpen(keep, &got_, sets, 0);
    // An EXPECT and not an ASSERT, so that the test goes on to wake the daemon even if this does
    // not hold.
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(zrCorrelationErrno, 2);
    if (s) zrCorrelationClose(s);
    ASSERT_EQ(0, kill(zrcorrd_, SIGCONT));
    // Once awake, the daemon also finds the connection the client gave up on, and must still
    // accept this new one.
    s = zrCorrelationOpen(keep, &got_, sets, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->state, CORR_SESSION_CONNECTED);
    EXPECT_EQ(zrCorrelationErrno, 0);
    zrCorrelationClose(s);
}

}  // namespace
