// The message functions of the map's requests over a real pair of connected
// channels: what is answered and what is not, the twins, requests that do
// not read, and whose acknowledgement a close acknowledgement is.
#include <unistd.h>

#include <functional>
#include <memory>

#include "MapStage.h"
#include "MessageFunctions.h"
#include "qzwmsgchannel.h"

namespace reqtest {
namespace {

using MessageFunction = void (*)(_MsgChannel*, _APiMsg*, AppInfo*);

// Both ends of the connection live in the test itself and take turns: a request is sent by the
// client, received and served on the server end, and its answer is then read back by the client.
// Nothing serves in the background, so an answer can be read only after serve has run.
class Messages : public MapStage {
protected:
    // The listener stays open for the whole test, since a test that ends its connection calls the
    // same port again.
    _MsgChannel listener;
    _MsgChannel client;
    // The accepted end is owned here and replaced whenever a test makes a fresh connection.
    std::unique_ptr<_MsgChannel> server;

    void SetUp() override {
        MapStage::SetUp();
        // The port is read back from the listener instead of being fixed in the test.
        ASSERT_GE(listener.advertise(0, 5), 0);
        ASSERT_NE(client.call(listener.port()), 0);
        // The order matters: the client must have called before there is a ring to wait for, and
        // answer then takes that call.
        ASSERT_TRUE(listener.phone()->waitForRing());
        server.reset(listener.answer());
        ASSERT_TRUE(server);
    }

    // The request goes out from the application's side and is served as the
    // dispatcher serves it.
    void serve(_APiMsg& request, MessageFunction function, AppInfo* info) {
        // A fatal assertion leaves only this helper. The calling test goes on and usually fails at
        // its next check of the answer or of the model.
        ASSERT_GE(request.send(&client), 0);
        _APiMsg in;
        ASSERT_GE(in.receive(server.get()), 0);
        function(server.get(), &in, info);
    }

    // The next answer the application reads; null when the connection ended.
    std::unique_ptr<_APiMsg> answer() {
        auto r = std::make_unique<_APiMsg>();
        // A negative result from receive is turned into null, so tests can check for an ended
        // connection with a plain boolean.
        if (r->receive(&client) < 0) return nullptr;
        return r;
    }

    // A request that always answers, served after one that must not: the
    // first answer the application then reads is this one's.
    void expectNoAnswerBefore(AppInfo* info) {
        // Type 230 takes no parameters and works without a connection record, so it can follow the
        // requests tested here. Answers arrive in the order they were sent, and a stray one shows
        // by its different id. For that reason the helper cannot tell anything about an earlier
        // request that was itself of type 230.
        _APiMsg probe(230);
        serve(probe, apiMsg230, info);
        std::unique_ptr<_APiMsg> r = answer();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->id(), 230) << "an earlier request was answered";
    }

    static int firstInt(_APiMsg& m) {
        // The start value matches no expected error code, so a parameter that could not be read
        // also fails the caller's comparison.
        int v = -999;
        EXPECT_EQ(m.getFirstParameter(v), 0);
        return v;
    }
};

TEST_F(Messages, CreateAnswersItsListWhileItsTwinAnswersNothing) {
    QZwSymbolCreateInfo d = iconOn(root->submapId(), newObject("wire"));
    QZwSymbolCreateList list{1, &d};
    // Types 70 and 71 go to the same function. The type inside the message decides whether an
    // answer is sent, not the function called.
    _APiMsg create(70);
    ASSERT_GE(create.setParameter(mapInfo), 0);
    ASSERT_GE(create.setParameter(&list), 0);
    serve(create, apiMsg70, nullptr);
    std::unique_ptr<_APiMsg> r = answer();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id(), 70);
    // The answer carries the error code first and the list after it, so the parameters must be
    // read in that order.
    EXPECT_EQ(firstInt(*r), 0);
    QZwErrorList* errors = nullptr;
    ASSERT_EQ(r->getNextParameter(errors), 0);
    ASSERT_NE(errors, nullptr);
    // One symbol was asked for, so the list holds one entry: its error is 0 and its symbol id must
    // lead to a symbol that now exists on the map.
    ASSERT_EQ(errors->count, 1);
    EXPECT_EQ(errors->errors[0].error, 0);
    EXPECT_NE(symbol(errors->errors[0].symbolId), nullptr);
    QZwFreeErrorList(errors);

    QZwSymbolCreateInfo twin = iconOn(root->submapId(), newObject("twin"));
    QZwSymbolCreateList twinList{1, &twin};
    _APiMsg quiet(71);
    ASSERT_GE(quiet.setParameter(mapInfo), 0);
    ASSERT_GE(quiet.setParameter(&twinList), 0);
    // The twin sends nothing back, so the only proof that it worked is the number of symbols,
    // which has to be taken before the request is served.
    size_t before = map->symbols()->size();
    serve(quiet, apiMsg70, nullptr);
    EXPECT_EQ(map->symbols()->size(), before + 1) << "the twin creates as well";
    expectNoAnswerBefore(nullptr);
}

TEST_F(Messages, LabelStateIsNeverAnsweredEvenWhenItFails) {
    unsigned a = icon(root, "a");
    // The first id is a real symbol and the second names none. Both must stay silent: a failure
    // that was answered would leave a message which the client's next read takes for the reply to
    // something else.
    for (unsigned long target : {static_cast<unsigned long>(a), 99999ul}) {
        _APiMsg hide(518);
        ASSERT_GE(hide.setParameter(mapInfo), 0);
        ASSERT_GE(hide.setParameter(target), 0);
        ASSERT_GE(hide.setParameter(0), 0);
        serve(hide, apiMsg518, nullptr);
        expectNoAnswerBefore(nullptr);
    }
    // Silence alone would also fit a request that was ignored, so the effect on the existing
    // symbol is checked too.
    EXPECT_FALSE(symbol(a)->isLabelDisplayed());
}

// A parameter of the wrong type, or a message of another type, ends the
// connection without an answer.
TEST_F(Messages, ARequestThatDoesNotReadEndsTheConnection) {
    struct Case {
        const char* what;
        int type;
        MessageFunction function;
    };
    // The first two cases carry an int as second parameter and the third stops after the map
    // description. In the second case the type itself, 72, is the reason for the refusal, as
    // apiMsg70 serves 70 and 71.
    const Case cases[] = {{"an int where the symbol list belongs", 70, apiMsg70},
                          {"a type the function does not serve", 72, apiMsg70},
                          {"a missing parameter", 105, apiMsg105}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _APiMsg bad(c.type);
        ASSERT_GE(bad.setParameter(mapInfo), 0);
        if (c.type != 105) {
            ASSERT_GE(bad.setParameter(5), 0);
        }
        serve(bad, c.function, nullptr);
        // A negative id shows that the message function closed its end, and the client then finds
        // the end of the connection instead of an answer.
        EXPECT_LT(server->id(), 0);
        EXPECT_FALSE(answer());
        // A fresh connection for the next case.
        client.shutdown();
        // These steps repeat those of SetUp, because the previous case has used up the connection.
        // The listener is still advertising, so the same port can be called again.
        ASSERT_NE(client.call(listener.port()), 0);
        ASSERT_TRUE(listener.phone()->waitForRing());
        server.reset(listener.answer());
        ASSERT_TRUE(server);
    }
}

// The message carries the sender's pid, which is the sender's to choose: it
// must not make the acknowledgement count for another process. Here the
// test process is both the pid the message names (an interested connection
// of another application) and the sender on an uninterested connection.
TEST_F(Messages, ACloseAcknowledgementCountsForTheConnectionsOwnProcess) {
    App* named = addApp("named", {4});
    App* sender = addApp("sender");
    // This connection is interested and has the pid that the message will name, so it would be
    // counted if the function trusted the message.
    AppInfo* namedInfo = connect(named, static_cast<unsigned>(getpid()), {4});
    AppInfo* senderInfo = connect(sender, 4343);

    _APiMsg ack(590);
    ASSERT_GE(ack.setParameter(mapInfo), 0);
    ASSERT_GE(ack.setParameter(200L), 0);
    // The connection record passed here is the sender's, as it would be for a request arriving on
    // the sender's connection.
    serve(ack, apiMsg590, senderInfo);
    std::unique_ptr<_APiMsg> r = answer();
    ASSERT_TRUE(r);
    EXPECT_EQ(firstInt(*r), 0);
    // The start value of -1 makes sure that the 0 compared below was really read from the answer.
    int result = -1;
    EXPECT_EQ(r->getNextParameter(result), 0);
    EXPECT_EQ(result, 0) << "an uninterested connection is answered and counts nothing";
    EXPECT_EQ(namedInfo->closeAcks, 0) << "the named process did not acknowledge";
    EXPECT_EQ(senderInfo->closeAcks, 0);
    EXPECT_EQ(map->closeAcknowledged, 0);

    // The sender's own interest is what counts.
    links.back().instance->interest_[4] = 1;
    // The sender was connected last, so the link changed just above is its own. With the interest
    // set, the same kind of request now counts: closeAcks goes from 0 to 1 and the proposed 100 is
    // stored, while the named connection stays at 0.
    _APiMsg again(590);
    ASSERT_GE(again.setParameter(mapInfo), 0);
    ASSERT_GE(again.setParameter(100L), 0);
    serve(again, apiMsg590, senderInfo);
    ASSERT_TRUE(answer());
    EXPECT_EQ(senderInfo->closeAcks, 1);
    EXPECT_EQ(senderInfo->closeTime, 100);
    EXPECT_EQ(namedInfo->closeAcks, 0);
}

TEST_F(Messages, AnAcknowledgementOfAProcessWhoseExitIsHandledIsNotAnswered) {
    App* app = addApp("leaving", {4});
    AppInfo* info = connect(app, 4545, {4});
    // A pid of 0 stands for a process whose exit has been handled. The application's interest in 4
    // is still there, so it is the pid that keeps the acknowledgement from being counted.
    links.back().instance->pid = 0;
    _APiMsg ack(590);
    ASSERT_GE(ack.setParameter(mapInfo), 0);
    ASSERT_GE(ack.setParameter(100L), 0);
    serve(ack, apiMsg590, info);
    EXPECT_EQ(info->closeAcks, 0);
    // The probe runs on the same connection and is answered, so the dropped acknowledgement did
    // not end the connection.
    expectNoAnswerBefore(info);
}

TEST_F(Messages, AnswersCarryTheErrorFirstAndNullResults) {
    _APiMsg get(310);
    ASSERT_GE(get.setParameter(mapInfo), 0);
    // No symbol has this id, so the answer holds error 141 followed by a null symbol description.
    // The null is still sent as a parameter, and the client can read the same layout on success
    // and on failure.
    ASSERT_GE(get.setParameter(123456ul), 0);
    serve(get, apiMsg310, nullptr);
    std::unique_ptr<_APiMsg> r = answer();
    ASSERT_TRUE(r);
    EXPECT_EQ(firstInt(*r), 141);
    // The pointer starts as a non-null value that is never followed, so the null seen afterwards
    // must have been written by getNextParameter.
    QZwSymbolInfo* none = reinterpret_cast<QZwSymbolInfo*>(1);
    EXPECT_EQ(r->getNextParameter(none), 0);
    EXPECT_EQ(none, nullptr);

    unsigned a = icon(root, "a");
    _APiMsg label(515);
    ASSERT_GE(label.setParameter(mapInfo), 0);
    ASSERT_GE(label.setParameter(static_cast<unsigned long>(a)), 0);
    ASSERT_GE(label.setParameter("renamed"), 0);
    serve(label, apiMsg515, nullptr);
    r = answer();
    ASSERT_TRUE(r);
    EXPECT_EQ(firstInt(*r), 0);
    EXPECT_STREQ(symbol(a)->label(), "renamed");
}

// Every request type of the map families, with its parameters of the types
// the client library sends: each is read, served and answered (or not, for
// the twins and 518), and the connection stays open.
TEST_F(Messages, EveryTypeReadsTheParametersTheClientSends) {
    App* app = addApp("client", {4});
    AppInfo* info = connect(app, 4646, {4});
    // The symbols exist before the cases run, and the requests below refer to them by id. The
    // cases share one map, so what one request changes is seen by the next.
    unsigned a = icon(root, "a"), b = icon(root, "b");
    unsigned long sa = a, sb = b, sub = root->submapId();
    QZwObjectId objectIds[] = {symbol(a)->objectId()};
    QZwObjectIdList objects{1, objectIds};
    QZwSymbolId symbolIds[] = {b};
    QZwSymbolIdList symbols{1, symbolIds};
    QZwSymbolStatus status[] = {{a, statusNormal, 0}};
    QZwSymbolStatusList statuses{1, status};
    QZwSymbolPosition position{};
    // A count of 0 with a null array is a valid list: the create requests must read it and go on,
    // without making a symbol.
    QZwSymbolCreateList noSymbols{0, nullptr};
    using Fill = std::function<void(_APiMsg&)>;
    struct Case {
        int type;
        MessageFunction function;
        Fill fill;
        bool answered;
    };
    // Most requests start with the map description. The lambda also serves directly as the filler
    // for requests that take nothing else.
    auto M = [&](_APiMsg& m) { ASSERT_GE(m.setParameter(mapInfo), 0); };
    // The types of the arguments matter as much as their values, since a parameter of the wrong
    // type ends the connection: 3ul, 0L, 1 and 0u are different on purpose, and null pointers are
    // cast to say which type is sent. Neighbouring numbers are not always twins: 70 and 71 share a
    // function and 71 is silent, but 630 and 631 have functions of their own and both answer.
    const Case cases[] = {
        {15, apiMsg15, [&](_APiMsg& m) { m.setParameter(3ul); m.setParameter("text"); }, true},
        {25, apiMsg25, M, true},
        {125, apiMsg125, M, true},
        {35, apiMsg35, [&](_APiMsg& m) { M(m); m.setParameter(sub); }, true},
        {445, apiMsg445, [&](_APiMsg& m) { M(m); m.setParameter(sub); m.setParameter("bg.gif"); }, true},
        {230, apiMsg230, [](_APiMsg&) {}, true},
        {345, apiMsg345, [](_APiMsg&) {}, true},
        {335, apiMsg335, [](_APiMsg& m) { m.setParameter("Computer:Router"); }, true},
        {590, apiMsg590, [&](_APiMsg& m) { M(m); m.setParameter(0L); }, true},
        {70, apiMsg70, [&](_APiMsg& m) { M(m); m.setParameter(&noSymbols); }, true},
        {71, apiMsg70, [&](_APiMsg& m) { M(m); m.setParameter(&noSymbols); }, false},
        {300, apiMsg300, [&](_APiMsg& m) { M(m); m.setParameter(static_cast<const char*>(nullptr)); }, true},
        {320, apiMsg320, [&](_APiMsg& m) { M(m); m.setParameter(&objects); m.setParameter(1); }, true},
        {630, apiMsg630, [&](_APiMsg& m) { M(m); m.setParameter(&objects); }, true},
        {631, apiMsg631, [&](_APiMsg& m) { M(m); m.setParameter(&objects); }, true},
        {595, apiMsg595, [](_APiMsg&) {}, true},
        {600, apiMsg600, [](_APiMsg&) {}, true},
        {205, apiMsg205, [&](_APiMsg& m) { M(m); m.setParameter(sa); m.setParameter(sb); }, true},
        {310, apiMsg310, [&](_APiMsg& m) { M(m); m.setParameter(sa); }, true},
        {315, apiMsg315, [&](_APiMsg& m) { M(m); m.setParameter(objectIds[0]); }, true},
        {340, apiMsg340, [&](_APiMsg& m) { M(m); m.setParameter(sub); m.setParameter(7ul); m.setParameter("client"); },
         true},
        {341, apiMsg341,
         [&](_APiMsg& m) {
             M(m);
             m.setParameter(sub);
             m.setParameter(7ul);
             // A null string is sent as a parameter of its own. Leaving it out would shift the
             // value after it into its place.
             m.setParameter(static_cast<const char*>(nullptr));
             m.setParameter(0u);
         },
         true},
        {500, apiMsg500, [&](_APiMsg& m) { M(m); m.setParameter(&statuses); }, true},
        {501, apiMsg500, [&](_APiMsg& m) { M(m); m.setParameter(&statuses); }, false},
        {515, apiMsg515, [&](_APiMsg& m) { M(m); m.setParameter(sa); m.setParameter("l"); }, true},
        {516, apiMsg515, [&](_APiMsg& m) { M(m); m.setParameter(sa); m.setParameter("l"); }, false},
        {518, apiMsg518, [&](_APiMsg& m) { M(m); m.setParameter(sa); m.setParameter(1); }, false},
        {520, apiMsg520, [&](_APiMsg& m) { M(m); m.setParameter(sa); }, true},
        {521, apiMsg520, [&](_APiMsg& m) { M(m); m.setParameter(sa); }, false},
        {522, apiMsg522, [&](_APiMsg& m) { M(m); m.setParameter(sa); }, true},
        {523, apiMsg522, [&](_APiMsg& m) { M(m); m.setParameter(sa); }, false},
        {525, apiMsg525, [&](_APiMsg& m) { M(m); m.setParameter(sa); m.setParameter(&position); }, true},
        {526, apiMsg525, [&](_APiMsg& m) { M(m); m.setParameter(sa); m.setParameter(&position); }, false},
        {530, apiMsg530, [&](_APiMsg& m) { M(m); m.setParameter(sa); m.setParameter(1); }, true},
        {531, apiMsg530, [&](_APiMsg& m) { M(m); m.setParameter(sa); m.setParameter(1); }, false},
        {535, apiMsg535, [&](_APiMsg& m) { M(m); m.setParameter(sa); m.setParameter("Computer:Router"); m.setParameter(0u); },
         true},
        {536, apiMsg535, [&](_APiMsg& m) { M(m); m.setParameter(sa); m.setParameter("Computer:Router"); m.setParameter(0u); },
         false},
        {485, apiMsg485,
         [&](_APiMsg& m) {
             M(m);
             m.setParameter(sa);
             m.setParameter(1);
             // Here the strings and the object list are null, while the twin below sends real ones
             // through the same function, so both forms are read.
             m.setParameter(static_cast<const char*>(nullptr));
             m.setParameter(static_cast<const char*>(nullptr));
             m.setParameter(static_cast<const QZwObjectIdList*>(nullptr));
         },
         true},
        {486, apiMsg485,
         [&](_APiMsg& m) {
             M(m);
             m.setParameter(sa);
             m.setParameter(1);
             m.setParameter("client");
             m.setParameter("act");
             m.setParameter(&objects);
         },
         false},
        {632, apiMsg632, [&](_APiMsg& m) { M(m); m.setParameter(sa); m.setParameter(4711u); }, true},
        {107, apiMsg107, [&](_APiMsg& m) { M(m); m.setParameter(&symbols); m.setParameter(0); }, true},
        {105, apiMsg105, [&](_APiMsg& m) { M(m); m.setParameter(&symbols); }, true},
        {106, apiMsg105, [&](_APiMsg& m) { M(m); m.setParameter(&symbols); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        _APiMsg request(c.type);
        c.fill(request);
        serve(request, c.function, info);
        // This is checked before any answer is read, so a parameter that did not fit is reported
        // as an ended connection. As the cases share the connection, the test stops here instead
        // of failing in every case that follows.
        ASSERT_GE(server->id(), 0) << "the connection ended";
        if (c.answered) {
            std::unique_ptr<_APiMsg> r = answer();
            ASSERT_TRUE(r);
            EXPECT_EQ(r->id(), c.type);
            // The error code is read but not compared. The test is about the layout of requests
            // and answers, so a request that the map refuses still passes if its answer starts
            // with an int.
            int error = -1;
            EXPECT_EQ(r->getFirstParameter(error), 0);
            EXPECT_GE(r->parmCount(), 1);
        } else {
            // The probe also takes its own answer off the channel, which leaves nothing behind for
            // the next case to read.
            expectNoAnswerBefore(info);
        }
    }
}

}  // namespace
}  // namespace reqtest
