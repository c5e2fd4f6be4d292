// The server's side of the protocol against a real peer over loopback: the
// init message and who may connect, the dispatch of each class of type, the
// interest messages, garbage, replacement during a running request, the
// pause, and output to a peer that stops reading.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ConnectionOutput.h"
#include "CoreStage.h"
#include "TestTable.h"
#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "model/Globals.h"
#include "qzguitest_fakes.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "widgets/Dialogs.h"

using corestage::Peer;

namespace {

class Protocol : public corestage::Stage {
protected:
    void SetUp() override {
        Stage::SetUp();
        app = corestage::makeApp("Tester");
        command = corestage::makeCommand(app, "sleep 60", commandShared);
        inst = corestage::startSleeper(command);
        ASSERT_NE(nullptr, inst);
        pid = static_cast<int>(inst->pid);
        key = inst->sessionKey;
        ASSERT_EQ(64u, key.size());
    }
    // A peer that has sent a good init message and been taken.
    bool connectAs(Peer& p) {
        if (!p.connect() || !p.init(pid, key.c_str())) return false;
        return corestage::pumpUntil([&] { return inst->dispatcher != nullptr && inst->channel->id() >= 0; });
    }
    // Type 70 answered with the doubled number: the connection still serves.
    void expectServes(Peer& p) {
        _APiMsg m(70);
        m.setParameter(21);
        m.setParameter("x");
        ASSERT_TRUE(p.send(m));
        auto r = p.next();
        ASSERT_NE(nullptr, r);
        int err = -1, v = 0;
        EXPECT_EQ(0, r->getFirstParameter(err));
        EXPECT_EQ(0, r->getNextParameter(v));
        EXPECT_EQ(0, err);
        EXPECT_EQ(42, v);
        EXPECT_EQ(QZW_KIND_REQUEST, r->kind());
    }

    App* app = nullptr;
    Command* command = nullptr;
    CmdInstance* inst = nullptr;
    int pid = 0;
    std::string key;
};

struct InitCase {
    const char* name;
    std::function<void(Peer&, int pid, const std::string& key)> send;
    const char* logLine;
};

TEST_F(Protocol, OnlyTheStartedProcessWithItsKeyIsTaken) {
    const InitCase cases[] = {
        {"unknown pid", [](Peer& p, int pid, const std::string& k) { p.init(pid + 100000, k.c_str()); },
         "appAcceptor: pid"},
        {"wrong key",
         [](Peer& p, int pid, const std::string& k) {
             std::string bad = k;
             bad[10] = bad[10] == 'a' ? 'b' : 'a';
             p.init(pid, bad.c_str());
         },
         "appAcceptor: pid"},
        {"no key", [](Peer& p, int pid, const std::string&) { p.init(pid, nullptr); }, "appAcceptor: pid"},
        {"key cut short",
         [](Peer& p, int pid, const std::string& k) { p.init(pid, k.substr(0, 63).c_str()); }, "appAcceptor: pid"},
        {"not an init message",
         [](Peer& p, int pid, const std::string&) {
             _APiMsg m(70);
             m.setParameter(pid);
             p.send(m);
         },
         "appAcceptor: Init msg not received"},
        {"init without parameters",
         [](Peer& p, int, const std::string&) {
             _APiMsg m(2);
             p.send(m);
         },
         "appAcceptor: Init msg not received"},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        corestage::logged().clear();
        Peer p;
        ASSERT_TRUE(p.connect());
        c.send(p, pid, key);
        EXPECT_TRUE(p.closedByServer());
        EXPECT_TRUE(corestage::loggedContains(c.logLine));
        EXPECT_EQ(nullptr, inst->dispatcher);
    }
    // The rightful process is still taken afterwards.
    Peer good;
    ASSERT_TRUE(connectAs(good));
    expectServes(good);
}

TEST_F(Protocol, TheLineLogsTheUnknownPid) {
    Peer p;
    ASSERT_TRUE(p.connect());
    p.init(4242424, key.c_str());
    ASSERT_TRUE(p.closedByServer());
    EXPECT_TRUE(corestage::loggedContains("4 appAcceptor: pid 4242424 not found\n"));
}

// Two starts of one command: each key opens its own start only, whichever
// pid it comes with; a refused init is logged like an unknown pid.
TEST_F(Protocol, AKeyOpensOnlyTheStartItWasGivenTo) {
    CmdInstance* other = corestage::startSleeper(command);
    ASSERT_NE(nullptr, other);
    ASSERT_NE(key, other->sessionKey);
    struct Case {
        const char* name;
        CmdInstance* pidOf;
        CmdInstance* keyOf;
    } cases[] = {
        {"first pid with the second start's key", inst, other},
        {"second pid with the first start's key", other, inst},
        {"first pid with its own key", inst, inst},
        {"second pid with its own key", other, other},
    };
    std::vector<std::unique_ptr<Peer>> taken;  // stay connected
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corestage::logged().clear();
        int asPid = static_cast<int>(c.pidOf->pid);
        auto p = std::make_unique<Peer>();
        ASSERT_TRUE(p->connect());
        ASSERT_TRUE(p->init(asPid, c.keyOf->sessionKey.c_str()));
        if (c.pidOf != c.keyOf) {
            EXPECT_TRUE(p->closedByServer());
            EXPECT_TRUE(corestage::loggedContains("4 appAcceptor: pid " + std::to_string(asPid) + " not found\n"));
            EXPECT_EQ(nullptr, c.pidOf->dispatcher);
            EXPECT_EQ(nullptr, c.keyOf->dispatcher);
            continue;
        }
        ASSERT_TRUE(corestage::pumpUntil([&] { return c.pidOf->dispatcher != nullptr; }));
        expectServes(*p);
        taken.push_back(std::move(p));
    }
}

TEST_F(Protocol, TheListenerIsOnLoopbackOnly) {
    ASSERT_NE(nullptr, manager->listener);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ASSERT_EQ(0, getsockname(manager->listener->id(), reinterpret_cast<sockaddr*>(&sa), &len));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), sa.sin_addr.s_addr);
    EXPECT_EQ(std::to_string(static_cast<int>(sa.sin_port)), getenv("QZwSessionLoc"));
}

struct TypeCase {
    const char* name;
    std::function<std::unique_ptr<_APiMsg>()> build;
    enum { closes, silent, answers } outcome;
    std::vector<int> answer;  // the ints of the reply
};

TEST_F(Protocol, EachClassOfTypeIsServedAsItsTableSays) {
    auto msg = [](int type, std::function<void(_APiMsg&)> fill) {
        return [type, fill] {
            auto m = std::make_unique<_APiMsg>(type);
            fill(*m);
            return m;
        };
    };
    const TypeCase cases[] = {
        {"type not in the table", msg(3, [](_APiMsg& m) { m.setParameter(1); }), TypeCase::closes, {}},
        {"second parameter of the wrong type", msg(70, [](_APiMsg& m) {
             m.setParameter(1);
             m.setParameter(2);
         }),
         TypeCase::closes, {}},
        {"a parameter missing", msg(70, [](_APiMsg& m) { m.setParameter(1); }), TypeCase::closes, {}},
        {"init again after init", msg(2, [](_APiMsg&) {}), TypeCase::silent, {}},
        {"type 1400", msg(1400, [](_APiMsg&) {}), TypeCase::silent, {}},
        {"no-reply twin 71", msg(71, [](_APiMsg& m) {
             m.setParameter(5);
             m.setParameter("t");
         }),
         TypeCase::silent, {}},
        {"its type 70", msg(70, [](_APiMsg& m) {
             m.setParameter(5);
             m.setParameter("t");
         }),
         TypeCase::answers, {0, 10}},
        {"interest in kind 41", msg(6, [](_APiMsg& m) { m.setParameter(41ul); }), TypeCase::silent, {}},
        {"interest in kind 0", msg(6, [](_APiMsg& m) { m.setParameter(0ul); }), TypeCase::silent, {}},
        {"interest in kind 40", msg(6, [](_APiMsg& m) { m.setParameter(40ul); }), TypeCase::answers, {0, 0}},
        {"interest given as an int", msg(6, [](_APiMsg& m) { m.setParameter(3); }), TypeCase::closes, {}},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Peer p;
        ASSERT_TRUE(connectAs(p));
        std::unique_ptr<_APiMsg> m = c.build();
        ASSERT_TRUE(p.send(*m));
        if (c.outcome == TypeCase::closes) {
            EXPECT_TRUE(p.closedByServer());
            EXPECT_TRUE(corestage::pumpUntil([&] { return inst->dispatcher == nullptr; }));
            continue;
        }
        if (c.outcome == TypeCase::answers) {
            auto r = p.next();
            ASSERT_NE(nullptr, r);
            EXPECT_EQ(m->id(), r->id());
            std::vector<int> got;
            int v;
            for (int rc = r->getFirstParameter(v); rc == 0; rc = r->getNextParameter(v)) got.push_back(v);
            EXPECT_EQ(c.answer, got);
        } else {
            EXPECT_TRUE(p.silentFor(300));
        }
        expectServes(p);  // the connection stays open
    }
}

TEST_F(Protocol, InterestMessagesCountPerConnectionAndApplication) {
    Peer p;
    ASSERT_TRUE(connectAs(p));
    for (unsigned long kind : {3ul, 40ul, 40ul}) {
        _APiMsg m(6);
        m.setParameter(kind);
        ASSERT_TRUE(p.send(m));
        ASSERT_NE(nullptr, p.next());
    }
    EXPECT_EQ(1, inst->interest(3));
    EXPECT_EQ(2, inst->interest(40));
    EXPECT_EQ(2, app->eventInterest(40));
    EXPECT_EQ(1, manager->countInterestedApps(3));
    // Off: no answer; a kind this connection never asked for changes nothing.
    for (unsigned long kind : {40ul, 5ul}) {
        _APiMsg m(8);
        m.setParameter(kind);
        ASSERT_TRUE(p.send(m));
    }
    EXPECT_TRUE(p.silentFor(300));
    EXPECT_EQ(1, inst->interest(40));
    EXPECT_EQ(1, app->eventInterest(40));
    EXPECT_EQ(0, app->eventInterest(5));
}

TEST_F(Protocol, AReplacementNeedsTheKeyAndReleasesTheFirstOnesInterests) {
    // Another connection of the same application keeps its own interests.
    app->eventInterest_[3] = 1;
    Peer first;
    ASSERT_TRUE(connectAs(first));
    for (unsigned long kind : {3ul, 40ul}) {
        _APiMsg m(6);
        m.setParameter(kind);
        ASSERT_TRUE(first.send(m));
        ASSERT_NE(nullptr, first.next());
    }
    EXPECT_EQ(2, app->eventInterest(3));
    // Without the key nothing happens to the live connection.
    Peer stranger;
    ASSERT_TRUE(stranger.connect());
    stranger.init(pid, "0000000000000000000000000000000000000000000000000000000000000000");
    EXPECT_TRUE(stranger.closedByServer());
    expectServes(first);
    // With it the process's new connection takes over.
    Peer second;
    ASSERT_TRUE(second.connect());
    ASSERT_TRUE(second.init(pid, key.c_str()));
    EXPECT_TRUE(first.closedByServer());
    expectServes(second);
    EXPECT_EQ(1, app->eventInterest(3));
    EXPECT_EQ(0, app->eventInterest(40));
    EXPECT_EQ(0, inst->interest(3));
}

TEST_F(Protocol, GarbageNeverTakesTheServerDown) {
    const std::vector<std::vector<unsigned char>> garbage = {
        {0xde, 0xad, 0xbe, 0xef},
        // a frame whose length runs far past what follows
        {0x7f, 0xff, 0xff, 0xff, 1, 2, 3},
        // a frame holding a header with a wrong magic
        {0, 0, 0, 28, 'X', 'X', 'X', 'X', 0, 4, 0x70, 0, 0, 0, 0, 1, 0, 0, 0, 70, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        // a good magic with a count that cannot fit the body
        {0, 0, 0, 28, 'Q', 'Z', 'W', 'M', 0, 4, 0x70, 0, 0, 0, 0, 1, 0, 0, 0, 70, 0, 0, 0, 1, 0, 0, 0x10, 0, 0, 0, 0, 8},
        // an empty frame: the end of the stream
        {0, 0, 0, 0},
    };
    for (bool afterInit : {false, true}) {
        for (size_t i = 0; i < garbage.size(); ++i) {
            SCOPED_TRACE(std::to_string(i) + (afterInit ? " after init" : " as init"));
            Peer p;
            if (afterInit)
                ASSERT_TRUE(connectAs(p));
            else
                ASSERT_TRUE(p.connect());
            ASSERT_EQ(static_cast<ssize_t>(garbage[i].size()),
                      ::send(p.channel.id(), garbage[i].data(), garbage[i].size(), MSG_NOSIGNAL));
            EXPECT_TRUE(p.closedByServer(8000));
        }
    }
    Peer good;
    ASSERT_TRUE(connectAs(good));
    expectServes(good);
}

TEST_F(Protocol, APeerThatStopsHalfwayIsDroppedAndOthersGoOn) {
    Peer stalled;
    ASSERT_TRUE(stalled.connect());
    const unsigned char part[] = {0, 0, 0, 28, 'Q', 'Z'};
    ASSERT_EQ(6, ::send(stalled.channel.id(), part, sizeof part, MSG_NOSIGNAL));
    EXPECT_TRUE(stalled.closedByServer(10000));
    Peer good;
    ASSERT_TRUE(connectAs(good));
    expectServes(good);
}

TEST_F(Protocol, AReplacementDuringARunningRequestWaitsForItsEnd) {
    Peer first;
    ASSERT_TRUE(connectAs(first));
    testtable::release = 0;
    _APiMsg m(900);
    m.setParameter(1);
    ASSERT_TRUE(first.send(m));
    // While the request waits in its nested loop, the process connects
    // again (from another thread, as another process would); the old
    // connection's records must outlive the request still using them.
    Peer second;
    std::atomic<bool> done{false}, sawRetired{false}, secondIn{false};
    std::thread other([&] {
        while (!testtable::nestedRunning) usleep(1000);
        secondIn = second.connect() && second.init(pid, key.c_str());
        for (int i = 0; i < 3000 && !sawRetired; ++i) {
            sawRetired = inst->retiredDispatcher != nullptr;
            usleep(1000);
        }
        testtable::release = 1;
        done = true;
    });
    EXPECT_TRUE(corestage::pumpUntil([&] { return done.load() && !testtable::nestedRunning; }, 10000));
    other.join();
    EXPECT_TRUE(secondIn);
    EXPECT_TRUE(sawRetired);
    // The request still answered on its own connection, which then closed.
    auto r = first.next();
    ASSERT_NE(nullptr, r);
    int err = -1, v = 0;
    r->getFirstParameter(err);
    r->getNextParameter(v);
    EXPECT_EQ(7, v);
    EXPECT_TRUE(first.closedByServer());
    EXPECT_EQ(nullptr, inst->retiredDispatcher);
    expectServes(second);
}

TEST_F(Protocol, AProcessThatEndsDuringItsRunningRequestIsDeletedOnlyAfterIt) {
    Peer p;
    ASSERT_TRUE(connectAs(p));
    testtable::release = 0;
    _APiMsg m(900);
    m.setParameter(1);
    ASSERT_TRUE(p.send(m));
    std::atomic<bool> done{false};
    std::thread other([&] {
        while (!testtable::nestedRunning) usleep(1000);
        kill(pid, SIGKILL);
        // The exit is handled by the nested loop meanwhile.
        for (int i = 0; i < 3000 && inst->pid != 0; ++i) usleep(1000);
        testtable::release = 1;
        done = true;
    });
    EXPECT_TRUE(corestage::pumpUntil([&] { return done.load() && !testtable::nestedRunning; }, 10000));
    other.join();
    EXPECT_EQ(nullptr, manager->instances->findPid(static_cast<unsigned int>(pid)));
    // The request finished on a live record and answered.
    auto r = p.next();
    ASSERT_NE(nullptr, r);
    int err = -1, v = 0;
    r->getFirstParameter(err);
    r->getNextParameter(v);
    EXPECT_EQ(7, v);
    // The record goes with the connection: its connection record is
    // released, and nothing of it is left for a later loop to trip over.
    const void* info = inst->appInfo;
    p.channel.shutdown();
    EXPECT_TRUE(corestage::pumpUntil([&] { return command->instances->size() == 0; }));
    EXPECT_TRUE(corestage::pumpUntil([&] {
        for (const qzfake::Call& c : qzfake::callsTo("AppInfo::~AppInfo"))
            if (c.self == info) return true;
        return false;
    }));
}

TEST_F(Protocol, WhilePausedRequestsWaitAndTheProgramGoesOn) {
    Peer p;
    ASSERT_TRUE(connectAs(p));
    FILE* f = fopen("/usr/QZ/conf/.ZRpause", "w");
    ASSERT_NE(nullptr, f);
    fclose(f);
    pauseState = 1;
    _APiMsg m(70);
    m.setParameter(4);
    m.setParameter("t");
    ASSERT_TRUE(p.send(m));
    // The loop keeps running: a time-out of the program fires meanwhile.
    bool fired = false;
    XtAppAddTimeOut(app_c, 200, [](XtPointer flag, XtIntervalId*) { *static_cast<bool*>(flag) = true; }, &fired);
    EXPECT_TRUE(p.silentFor(1500));
    EXPECT_TRUE(fired);
    unlink("/usr/QZ/conf/.ZRpause");
    auto r = p.next(3000);
    ASSERT_NE(nullptr, r);
    int err = -1, v = 0;
    r->getFirstParameter(err);
    r->getNextParameter(v);
    EXPECT_EQ(8, v);
    // Paused without the marker: answered at once.
    expectServes(p);
    pauseState = 0;
}

TEST_F(Protocol, APeerThatStopsReadingIsClosedWithoutStallingTheProgram) {
    Peer p;
    ASSERT_TRUE(connectAs(p));
    std::string big(1 << 20, 'e');
    int sent = 0;
    int rc = 0;
    // The peer reads nothing; every send returns at once until the queue is full.
    while (rc == 0 && sent < 200) {
        _QZwMsg ev(2);
        ev.setParameter(big.c_str());
        rc = sendOnConnection(inst->channel, &ev);
        ++sent;
    }
    EXPECT_EQ(-1, rc);
    EXPECT_LT(sent, 200);
    EXPECT_TRUE(corestage::loggedContains("does not read its messages; closed"));
    EXPECT_TRUE(corestage::pumpUntil([&] { return inst->dispatcher == nullptr; }));
    EXPECT_EQ(nullptr, inst->channel);
}

TEST_F(Protocol, QueuedOutputLeavesInOrderOnceThePeerReads) {
    Peer p;
    ASSERT_TRUE(connectAs(p));
    std::string big(300000, 'q');
    for (int i = 0; i < 40; ++i) {
        _QZwMsg ev(i + 1);
        ev.setParameter(big.c_str());
        ASSERT_EQ(0, sendOnConnection(inst->channel, &ev));
    }
    // The peer reads on its own thread while the program's loop drains.
    std::vector<int> kinds, types, sizes;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (int i = 0; i < 40; ++i) {
            _APiMsg r;
            if (r.receive(&p.channel) < 0) break;
            const char* text = nullptr;
            types.push_back(r.id());
            kinds.push_back(r.kind());
            sizes.push_back(r.getFirstParameter(text) == 0 ? static_cast<int>(strlen(text)) : -1);
        }
        done = true;
    });
    EXPECT_TRUE(corestage::pumpUntil([&] { return done.load(); }, 20000));
    if (!done) p.channel.shutdown();
    reader.join();
    ASSERT_EQ(40u, types.size());
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(i + 1, types[i]);
        EXPECT_EQ(QZW_KIND_EVENT, kinds[i]);
        EXPECT_EQ(static_cast<int>(big.size()), sizes[i]);
    }
}

// An application's last message (the end of its session) still reaches a
// peer that reads late: the close waits for the queue; with nothing queued it
// is immediate.
TEST_F(Protocol, ACloseAfterTheLastMessageWaitsUntilThePeerHasReadEverything) {
    Peer p;
    ASSERT_TRUE(connectAs(p));
    std::string big(300000, 'e');
    for (int i = 0; i < 20; ++i) {
        _QZwMsg ev(i + 1);
        ev.setParameter(big.c_str());
        ASSERT_EQ(0, sendOnConnection(inst->channel, &ev));
    }
    _MsgChannel* channel = inst->channel;
    closeAfterOutput(channel);
    EXPECT_GE(channel->id(), 0) << "closed before its queue left";
    int got = 0;
    bool ended = false;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (;;) {
            _APiMsg r;
            if (r.receive(&p.channel) < 0) {
                ended = true;
                break;
            }
            ++got;
        }
        done = true;
    });
    EXPECT_TRUE(corestage::pumpUntil([&] { return done.load(); }, 20000));
    if (!done) p.channel.shutdown();
    reader.join();
    EXPECT_EQ(20, got);
    EXPECT_TRUE(ended);
}

TEST_F(Protocol, ACloseWithNothingQueuedIsImmediate) {
    Peer p;
    ASSERT_TRUE(connectAs(p));
    _MsgChannel* channel = inst->channel;
    closeAfterOutput(channel);
    // The shutdown hook may already have taken the connection's records.
    EXPECT_TRUE(inst->channel == nullptr || inst->channel->id() < 0);
    _APiMsg r;
    EXPECT_LT(r.receive(&p.channel), 0);
}

TEST_F(Protocol, ALostConnectionLeavesTheInstanceUntilItsProcessEnds) {
    {
        Peer p;
        ASSERT_TRUE(connectAs(p));
    }
    ASSERT_TRUE(corestage::pumpUntil([&] { return inst->channel == nullptr; }));
    EXPECT_EQ(inst, manager->instances->findPid(static_cast<unsigned int>(pid)));
    EXPECT_EQ(1, command->instances->size());
    kill(pid, SIGKILL);
    EXPECT_TRUE(corestage::pumpUntil([&] { return manager->instances->findPid(static_cast<unsigned int>(pid)) == nullptr &&
                                                    command->instances->size() == 0; }));
}

// The bytes of the echo request (type 70), of the init message of this
// process, as the channel writes them.
std::string echoBytes(int n, const std::string& text = "x") {
    _APiMsg m(70);
    m.setParameter(n);
    m.setParameter(text.c_str());
    return corestage::channelBytes(m);
}

std::string initBytes(int pid, const std::string& key) {
    _APiMsg m(2);
    m.setParameter(pid);
    m.setParameter(key.c_str());
    return corestage::channelBytes(m);
}

// The doubled numbers of the echo replies that arrive, in order.
std::vector<int> answers(Peer& p, size_t count) {
    std::vector<int> got;
    while (got.size() < count) {
        auto r = p.next();
        if (!r) break;
        int err = -1, v = 0;
        r->getFirstParameter(err);
        r->getNextParameter(v);
        got.push_back(v);
    }
    return got;
}

struct PieceCase {
    const char* name;
    bool withInit;  // the init message travels in the same bytes
    size_t piece;   // bytes per write, the loop running between writes; 0: one write
    std::vector<int> numbers;
};

TEST_F(Protocol, RequestsAreServedWhateverPiecesTheyArriveIn) {
    const PieceCase cases[] = {
        {"one byte at a time", false, 1, {21}},
        {"two requests in one write", false, 0, {21, 5}},
        {"two requests in pieces across their border", false, 13, {3, 4}},
        {"init and requests in one write", true, 0, {8, 9}},
        {"init and a request one byte at a time", true, 1, {6}},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Peer p;
        std::string bytes;
        if (c.withInit) {
            ASSERT_TRUE(p.connect());
            bytes = initBytes(pid, key);
        } else {
            ASSERT_TRUE(connectAs(p));
        }
        for (int n : c.numbers) bytes += echoBytes(n);
        size_t piece = c.piece ? c.piece : bytes.size();
        for (size_t at = 0; at < bytes.size(); at += piece) {
            ASSERT_TRUE(corestage::sendRaw(p.channel.id(), bytes.substr(at, piece)));
            if (c.piece) corestage::pumpFor(2);
        }
        std::vector<int> doubled;
        for (int n : c.numbers) doubled.push_back(2 * n);
        EXPECT_EQ(doubled, answers(p, c.numbers.size()));
    }
}

// A peer that sends part of a message and falls silent holds up nobody: the
// program serves another connection meanwhile; the silent one is closed
// once its deadline has passed, before or after its init message.
// Connections that never send their init message are capped: the one
// beyond the cap is closed at once, and a started process still joins once
// the silent ones have gone.
TEST_F(Protocol, ConnectionsWaitingForTheirInitMessageAreCapped) {
    manager->inputDeadlineMs = 1500;
    corestage::logged().clear();
    std::vector<std::unique_ptr<Peer>> silent;
    for (int i = 0; i < 64; ++i) {
        silent.emplace_back(new Peer);
        ASSERT_TRUE(silent.back()->connect()) << i;
        // The listener's backlog is short: each is taken before the next.
        corestage::pumpFor(10);
    }
    Peer extra;
    ASSERT_TRUE(extra.connect());
    EXPECT_TRUE(extra.closedByServer(1000));
    EXPECT_TRUE(corestage::loggedContains("4 appAcceptor: too many connections without their init message\n"));
    for (auto& p : silent) EXPECT_TRUE(p->closedByServer(10000));
    Peer good;
    ASSERT_TRUE(connectAs(good));
    expectServes(good);
}

TEST_F(Protocol, AnUnfinishedMessageHoldsUpNobodyAndEndsAtItsDeadline) {
    manager->inputDeadlineMs = 4000;
    Command* otherCommand = corestage::makeCommand(app, "sleep 61", commandShared);
    CmdInstance* other = corestage::startSleeper(otherCommand);
    ASSERT_NE(nullptr, other);
    const std::string otherKey = other->sessionKey;
    for (bool afterInit : {false, true}) {
        SCOPED_TRACE(afterInit ? "a request after init" : "the init message");
        corestage::logged().clear();
        Peer silent;
        std::string half;
        if (afterInit) {
            ASSERT_TRUE(connectAs(silent));
            half = echoBytes(21);
        } else {
            ASSERT_TRUE(silent.connect());
            half = initBytes(pid, key);
        }
        half.resize(half.size() / 2);
        ASSERT_TRUE(corestage::sendRaw(silent.channel.id(), half));
        corestage::pumpFor(50);
        Peer busy;
        ASSERT_TRUE(busy.connect());
        ASSERT_TRUE(busy.init(static_cast<int>(other->pid), otherKey.c_str()));
        ASSERT_TRUE(corestage::pumpUntil([&] { return other->dispatcher != nullptr; }, 3000));
        ASSERT_TRUE(corestage::sendRaw(busy.channel.id(), echoBytes(5)));
        EXPECT_EQ(std::vector<int>{10}, answers(busy, 1));
        // Served while the silent one is still open.
        char c;
        EXPECT_EQ(-1, recv(silent.channel.id(), &c, 1, MSG_PEEK | MSG_DONTWAIT));
        EXPECT_TRUE(silent.closedByServer(15000));
        if (afterInit)
            EXPECT_TRUE(corestage::pumpUntil([&] { return inst->dispatcher == nullptr; }));
        else
            EXPECT_TRUE(corestage::loggedContains("4 appAcceptor: Init msg not received\n"));
        busy.channel.shutdown();
        ASSERT_TRUE(corestage::pumpUntil([&] { return other->dispatcher == nullptr; }));
    }
    Peer good;
    ASSERT_TRUE(connectAs(good));
    expectServes(good);
}

// Before its init message is whole a connection holds little: more closes
// it at once, long before its deadline; once it has shown who it is, its
// requests may be as large as the program's cap.
TEST_F(Protocol, BeforeItsInitMessageAConnectionHoldsLittle) {
    manager->inputDeadlineMs = 60000;
    manager->strangerInputCap = 16 * 1024;
    corestage::logged().clear();
    Peer stranger;
    ASSERT_TRUE(stranger.connect());
    std::string part = echoBytes(1, std::string(40000, 's'));
    part.resize(30000);
    ASSERT_TRUE(corestage::sendRaw(stranger.channel.id(), part));
    EXPECT_TRUE(stranger.closedByServer(3000));
    EXPECT_TRUE(corestage::loggedContains("4 appAcceptor: Init msg not received\n"));
    Peer good;
    ASSERT_TRUE(connectAs(good));
    ASSERT_TRUE(corestage::sendRaw(good.channel.id(), echoBytes(11, std::string(40000, 'c'))));
    EXPECT_EQ(std::vector<int>{22}, answers(good, 1));
}

// A length beyond what the channel or the program takes closes at once: the
// bytes it announces are never waited for.
TEST_F(Protocol, ALengthBeyondTheLimitsClosesTheConnectionAtOnce) {
    manager->inputDeadlineMs = 60000;
    manager->inputCap = 4096;
    auto word = [](uint32_t v) {
        uint32_t n = htonl(v);
        return std::string(reinterpret_cast<const char*>(&n), 4);
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a frame longer than a frame holds", word(32765) + std::string(100, 'f')},
        {"a body beyond the channel's limit",
         word(28) + word(0x515A574D) + word(0x47000) + word(1) + word(70) + word(1) + word(0) +
             word(8 * 1024 * 1024 + 1)},
        {"a request beyond the program's cap", echoBytes(1, std::string(5000, 'c'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer p;
        ASSERT_TRUE(connectAs(p));
        ASSERT_TRUE(corestage::sendRaw(p.channel.id(), c.bytes));
        EXPECT_TRUE(p.closedByServer(3000));
        EXPECT_TRUE(corestage::pumpUntil([&] { return inst->dispatcher == nullptr; }, 3000));
    }
    // Within the cap a request is served.
    Peer good;
    ASSERT_TRUE(connectAs(good));
    ASSERT_TRUE(corestage::sendRaw(good.channel.id(), echoBytes(11, std::string(3000, 'c'))));
    EXPECT_EQ(std::vector<int>{22}, answers(good, 1));
}

// A request that arrives in the same bytes as a running one waits in the
// buffer until that one has answered.
TEST_F(Protocol, ARequestBehindARunningOneWaitsForIt) {
    Peer p;
    ASSERT_TRUE(connectAs(p));
    testtable::release = 0;
    _APiMsg nested(900);
    nested.setParameter(1);
    ASSERT_TRUE(corestage::sendRaw(p.channel.id(), corestage::channelBytes(nested) + echoBytes(21)));
    std::atomic<bool> done{false}, answeredEarly{false};
    std::thread other([&] {
        while (!testtable::nestedRunning) usleep(1000);
        pollfd pf{p.channel.id(), POLLIN, 0};
        answeredEarly = poll(&pf, 1, 300) > 0;
        testtable::release = 1;
        done = true;
    });
    EXPECT_TRUE(corestage::pumpUntil([&] { return done.load() && !testtable::nestedRunning; }, 10000));
    other.join();
    EXPECT_FALSE(answeredEarly);
    EXPECT_EQ((std::vector<int>{7, 42}), answers(p, 2));
}

}  // namespace
