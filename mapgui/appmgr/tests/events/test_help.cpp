// Help requests reach exactly the applications registered as help handlers
// (each of their connections), on behalf of the asking application or the
// program's own; the help path travels with them and fits the dialogs'
// buffers or is refused whole.
#include "EventStage.h"
#include "MessageFunctions.h"
#include "appmgr/Events.h"
#include "appmgr/PathManager.h"
#include "appmgr/Requests.h"
#include "qzwdb.h"
#include "registration/AppInfo.h"

namespace {

using eventstage::Connection;
using eventstage::EventStage;

// Fixture for the help tests. SetUp() makes the path manager on top of the EventStage and scripts
// getAppName to answer "Own", so a call without an AppInfo acts for whichever application a test
// registered under that name. Tests hang strdup'd help directories on their applications and read
// what the handlers got through readHelp().
class Help : public EventStage {
protected:
    void SetUp() override {
        EventStage::SetUp();
        setenv("QZwHelpDir", "/help/root", 1);
        pathmgr = new PathManager;
        qzfake::onCall<const char*>("getAppName", [](const void*) { return "Own"; });
    }
    void TearDown() override {
        // The directories come from strdup() in the tests, so they go back with free(); the null
        // leaves no dangling pointer in the App for EventStage::TearDown().
        for (App* a : apps) {
            free(a->helpDirectory_);
            a->helpDirectory_ = nullptr;
        }
        delete pathmgr;
        pathmgr = nullptr;
        EventStage::TearDown();
    }
    struct Request {
        int type = -1;
        unsigned long helpType = 0;
        long sentAt = 0;
        std::string from, path, topic;
    };
    // Takes one message off the connection and unpacks its five parameters. Returns false when
    // nothing can be read or a parameter is lacking; a null text becomes "", so the texts can be
    // compared without a null check.
    static bool readHelp(Connection* c, Request* r) {
        _APiMsg m;
        if (!c->read(m)) return false;
        r->type = m.id();
        const char* from = nullptr;
        const char* path = nullptr;
        const char* topic = nullptr;
        // The parameters come strictly in wire order: help type, sending time, asking application,
        // path, topic. The || chain keeps that order and stops at the first one that fails.
        if (m.getFirstParameter(r->helpType) < 0 || m.getNextParameter(r->sentAt) < 0 ||
            m.getNextParameter(from) < 0 || m.getNextParameter(path) < 0 || m.getNextParameter(topic) < 0)
            return false;
        r->from = from != nullptr ? from : "";
        r->path = path != nullptr ? path : "";
        r->topic = topic != nullptr ? topic : "";
        return true;
    }
};

TEST_F(Help, OnlyRegisteredHandlersGetTheRequestOnEveryConnection) {
    App* own = app("Own");
    own->helpDirectory_ = strdup("own/help");
    App* viewer = app("Viewer");
    App* bystander = app("Bystander");
    App* asker = app("Asker");
    asker->helpDirectory_ = strdup("asker");
    // Viewer gets two commands, each with its own connection, to show that one registration of the
    // application serves both.
    Connection* v1 = instance(command(viewer, true), 1);
    Connection* v2 = instance(command(viewer, false), 2);
    Connection* b = instance(command(bystander, true), 3);
    Connection* a = instance(command(asker, true), 4);
    // Only the application is set in these records, no instance: registering and asking go by
    // application, not by connection.
    AppInfo viewerConn;
    viewerConn.application = viewer;
    AppInfo askerConn;
    askerConn.application = asker;
    // Twice registered, once dropped: still a handler.
    EXPECT_EQ(qzwRegisterHelpHandler(&viewerConn), 0);
    EXPECT_EQ(qzwRegisterHelpHandler(&viewerConn), 0);
    EXPECT_EQ(qzwUnregisterHelpHandler(&viewerConn), 0);
    bystander->addBroadcastInterest();  // an alert receiver is no help handler
    bystander->addEventInterest(qzwSelectListChange);

    EXPECT_EQ(qzwShowHelp(&askerConn, 4, "topic-a"), 0);
    // Without an AppInfo the asker is "Own", found by the name that getAppName answers, and the
    // path comes from its help directory.
    EXPECT_EQ(qzwSendHelpRequest(nullptr, 2, "Dialogs/newmap.dbx"), 0);
    closeMapEnds();
    // Each viewer connection holds both requests in the order they were sent. The path is the
    // root, a slash and the asker's directory: "/help/root" and "asker" give "/help/root/asker".
    for (Connection* c : {v1, v2}) {
        Request r;
        ASSERT_TRUE(readHelp(c, &r));
        EXPECT_EQ(r.type, qzwHelpRequest);
        EXPECT_EQ(r.helpType, 4UL);
        EXPECT_EQ(r.from, "Asker");
        EXPECT_EQ(r.path, "/help/root/asker");
        EXPECT_EQ(r.topic, "topic-a");
        EXPECT_GT(r.sentAt, 0);
        ASSERT_TRUE(readHelp(c, &r));
        EXPECT_EQ(r.from, "Own") << "no application: the program's own";
        EXPECT_EQ(r.path, "/help/root/own/help");
        EXPECT_EQ(r.topic, "Dialogs/newmap.dbx");
        EXPECT_TRUE(c->atEnd());
    }
    // Bystander has other interests but no help registration, and Asker only asked, so neither
    // connection may hold a message.
    EXPECT_TRUE(b->atEnd());
    EXPECT_TRUE(a->atEnd());
}

TEST_F(Help, RefusalsWithoutHandlersOrOwnApplication) {
    App* asker = app("Asker");
    AppInfo askerConn;
    askerConn.application = asker;
    EXPECT_EQ(qzwShowHelp(&askerConn, 1, "t"), -1);
    EXPECT_EQ(_QZwError, 1) << "no help handler";
    // No handler is registered here either, yet the error is 15 and not 1: the lack of the own
    // application is what gets reported.
    EXPECT_EQ(qzwSendHelpRequest(nullptr, 1, "t"), -1);
    EXPECT_EQ(_QZwError, 15) << "the program's own application is not registered";

    // The count goes 1, 0 and stays 0; the surplus unregistration still returns 0.
    EXPECT_EQ(qzwRegisterHelpHandler(&askerConn), 0);
    EXPECT_EQ(qzwUnregisterHelpHandler(&askerConn), 0);
    EXPECT_EQ(qzwUnregisterHelpHandler(&askerConn), 0);
    EXPECT_EQ(asker->helpRequestInterest(), 0) << "never below 0";
    // An AppInfo that was given no application is refused by both calls with error 1.
    AppInfo orphan;
    EXPECT_EQ(qzwRegisterHelpHandler(&orphan), -1);
    EXPECT_EQ(_QZwError, 1);
    EXPECT_EQ(qzwUnregisterHelpHandler(&orphan), -1);
    EXPECT_EQ(_QZwError, 1);
    // A handler without any command is counted, though nothing reaches it.
    EXPECT_EQ(qzwRegisterHelpHandler(&askerConn), 0);
    // Success means that a handler is registered, not that a message was delivered.
    EXPECT_EQ(qzwShowHelp(&askerConn, 1, "t"), 0);
}

TEST_F(Help, HelpPathFitsTheBufferOrIsRefusedWhole) {
    App* own = app("Own");
    own->helpDirectory_ = strdup("own");
    const std::string full = "/help/root/own";
    char exact[32];
    // The path has 14 characters, so the 15 bytes offered are just enough with the terminator.
    EXPECT_EQ(qzwGetHelpPath(nullptr, 0, exact, full.size() + 1), 0);
    EXPECT_EQ(std::string(exact), full);
    char small[8];
    // The fill shows which bytes were touched: 15 are needed and 8 given, so the call may empty
    // the text at the front but must leave the last byte as it was.
    memset(small, 'x', sizeof small);
    EXPECT_EQ(qzwGetHelpPath(nullptr, 0, small, sizeof small), -1);
    EXPECT_EQ(small[0], '\0') << "no cut path";
    EXPECT_EQ(small[sizeof small - 1], 'x') << "nothing written past what was given";
    char one[sizeof full];
    // 14 bytes would hold the characters without the terminator, which counts as too small.
    EXPECT_EQ(qzwGetHelpPath(own, 0, one, full.size()), -1) << "no room for the terminator";
    EXPECT_EQ(qzwGetHelpPath(own, 0, nullptr, 10), -1);
    // With "Own" out of the registry the null application can't be resolved; the old text in the
    // buffer must be cleared so that it isn't taken for a path.
    registry.remove("Own");
    char buffer[64] = "stale";
    EXPECT_EQ(qzwGetHelpPath(nullptr, 0, buffer, sizeof buffer), -1);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(Help, HelpMessagesOverTheConnection) {
    App* viewer = app("Viewer");
    Connection* v = instance(command(viewer, true), 1);
    App* asker = app("Asker");
    AppInfo conn;
    conn.application = asker;
    _MsgChannel requester;
    ASSERT_NE(requester.call(listener.port()), 0);
    _MsgChannel* server = listener.answer();
    ASSERT_NE(server, nullptr);
    // Carries one request across the channel and calls its message function directly with the
    // chosen AppInfo, so the test decides who is asking. A failed ASSERT leaves only this lambda,
    // not the test.
    auto serve = [&](_APiMsg& request, void (*function)(_MsgChannel*, _APiMsg*, AppInfo*), AppInfo* from) {
        ASSERT_GE(request.send(&requester), 0);
        _APiMsg in;
        ASSERT_GE(in.receive(server), 0);
        function(server, &in, from);
    };
    // Reads the reply as error and result. The starting values -1 and -2 match neither expected
    // pair, (0, 0) or (1, -1), so a reply without parameters can't pass.
    auto answer = [&](int type) {
        _APiMsg reply;
        EXPECT_GE(reply.receive(&requester), 0);
        EXPECT_EQ(reply.id(), type);
        int error = -1, result = -2;
        reply.getFirstParameter(error);
        reply.getNextParameter(result);
        return std::make_pair(error, result);
    };
    AppInfo viewerConn;
    viewerConn.application = viewer;
    _APiMsg reg(605);
    serve(reg, apiMsg605, &viewerConn);
    EXPECT_EQ(answer(605), std::make_pair(0, 0));
    _APiMsg show(540);
    show.setParameter(3UL);
    show.setParameter("over the wire");
    serve(show, apiMsg540, &conn);
    EXPECT_EQ(answer(540), std::make_pair(0, 0));
    _APiMsg unreg(610);
    serve(unreg, apiMsg610, &viewerConn);
    EXPECT_EQ(answer(610), std::make_pair(0, 0));
    // The handler is gone by now, so the reply carries error 1 and result -1, and Viewer's
    // connection ends after the first topic.
    _APiMsg again(540);
    again.setParameter(3UL);
    again.setParameter("nobody");
    serve(again, apiMsg540, &conn);
    EXPECT_EQ(answer(540), std::make_pair(1, -1));
    closeMapEnds();
    Request r;
    ASSERT_TRUE(readHelp(v, &r));
    EXPECT_EQ(r.topic, "over the wire");
    EXPECT_TRUE(v->atEnd());
    delete server;
}

}  // namespace
