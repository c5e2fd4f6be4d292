// A server process whose switchboard serves several clients at once, the way
// the daemons run their loops: a listening dispatcher accepts, one dispatcher
// per connection answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "qztest.h"
#include "qzwmsgchannel.h"

namespace {

// Deletes the connection of a dispatcher it drops, as a daemon's board does.
class ClosingBoard : public _Switchboard {
public:
    int dropped = 0;
    void removeDispatcher(_Dispatcher* d) override {
        _Switchboard::removeDispatcher(d);
        delete d->channel();
        delete d;
        ++dropped;
    }
};

struct Server {
    ClosingBoard board;
    _MsgChannel listener;
};

// Reply: twice the request's int, then the pid the request came from.
int serveRequest(_MsgChannel* ch, _APiMsg* msg, void*) {
    int v = 0;
    if (msg->getFirstParameter(v) < 0) {
        ch->shutdown();
        return -1;
    }
    _APiMsg reply(msg->id());
    reply.setParameter(v * 2);
    reply.setParameter(static_cast<int>(msg->peerpid()));
    return reply.send(ch) < 0 ? -1 : 0;
}

int acceptCall(_MsgChannel*, _APiMsg*, void* data) {
    Server* s = static_cast<Server*>(data);
    _MsgChannel* ch = s->listener.answer();
    if (!ch) return -1;
    auto* d = new _Dispatcher(QZW_CHANNEL_TYPE_APIMSG, ch, serveRequest, nullptr);
    s->board.addDispatcher(d);
    d->activate();
    return 0;
}

// Serves until `clients` connections have gone, then exits 0.
int runServer(const std::string& path, int clients) {
    Server s;
    if (s.listener.advertise(path.c_str(), 5) < 0) return 10;
    _Dispatcher listening(s.listener.id(), acceptCall, &s);
    s.board.addDispatcher(&listening);
    listening.activate();
    while (s.board.dropped < clients)
        if (s.board.waitForMessages(-1) >= 0) s.board.dispatchPendingMessage();
    return 0;
}

struct Reply {
    int value = -1;
    int clientPid = -1;
    int serverPid = -1;
};

int ask(_MsgChannel& ch, int value) {
    _APiMsg req(100);
    req.setParameter(value);
    return req.send(&ch);
}

Reply answerOf(_MsgChannel& ch) {
    _Switchboard sb;
    _APiMsg r;
    Reply out;
    if (r.getResponse(&ch, &sb) < 0) return out;
    r.getFirstParameter(out.value);
    r.getNextParameter(out.clientPid);
    out.serverPid = r.peerpid();
    return out;
}

TEST(Dispatcher, OneSwitchboardServesTwoClientsAndSurvivesABrokenOne) {
    std::string path = qztest::makeTempDir() + "/server.sock";
    fflush(nullptr);
    pid_t server = fork();
    if (server == 0) _exit(runServer(path, 3));

    _MsgChannel a, b, broken;
    ASSERT_TRUE(qztest::eventually([&] { return a.call(path.c_str()) != 0; }, 5000));
    ASSERT_NE(0, b.call(path.c_str()));
    ASSERT_NE(0, broken.call(path.c_str()));

    // Both requests are out before either reply is read.
    ASSERT_EQ(0, ask(a, 10));
    ASSERT_EQ(0, ask(b, 20));
    Reply rb = answerOf(b);
    Reply ra = answerOf(a);
    EXPECT_EQ(40, rb.value);
    EXPECT_EQ(20, ra.value);
    EXPECT_EQ(getpid(), ra.clientPid) << "the server's peerpid is our pid";
    EXPECT_EQ(server, ra.serverPid) << "our peerpid is the server's pid";

    // A client that dies in the middle of a message costs only its own connection.
    char half[10] = "QZWM";
    ASSERT_EQ(10, broken.send(10, half));
    ASSERT_EQ(0, broken.enddata());
    broken.shutdown();
    ASSERT_EQ(0, ask(a, 1));
    EXPECT_EQ(2, answerOf(a).value);
    ASSERT_EQ(0, ask(b, 2));
    EXPECT_EQ(4, answerOf(b).value);

    a.shutdown();
    b.shutdown();
    int st = qztest::waitExit(server, 20000);
    if (st == -1) qztest::stopProgram(server, SIGKILL, 0);
    ASSERT_NE(-1, st) << "the server did not see every connection end";
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

TEST(Dispatcher, ReportsItsChannelAndActivity) {
    _MsgChannel ch;
    _Dispatcher d(QZW_CHANNEL_TYPE_APIMSG, &ch, serveRequest, nullptr);
    EXPECT_FALSE(d.isActive());
    d.activate();
    EXPECT_TRUE(d.isActive());
    EXPECT_EQ(&ch, d.channel());
    EXPECT_EQ(-1, d.id()) << "an unconnected channel has no descriptor";
    EXPECT_LT(d.dispatchMessage(), 0);
    {
        _Switchboard sb;
        sb.addDispatcher(&d);
        EXPECT_LT(sb.waitForMessages(0), 0) << "nothing to wait on";
    }  // the board goes first; the dispatcher must not point at it afterwards
    _Switchboard other;
    other.addDispatcher(&d);
}

}  // namespace
