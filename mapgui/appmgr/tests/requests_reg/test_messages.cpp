// The message functions of the registration requests over a real pair of
// connected channels: what they read, what they answer and in which order,
// and that a message they cannot read shuts the channel without an answer.
#include <string.h>

#include <functional>
#include <memory>
#include <string>

#include "MessageFunctions.h"
#include "RegWorld.h"
#include "appmgr/Requests.h"
#include "qzwapirecords.h"
#include "qzwmsgchannel.h"

namespace {

// Runs the message functions against a real client and server channel: the client sends a request,
// the server end reads it and calls the function, and the client reads the reply. These steps
// follow one another in the test itself, so send must come before serve and serve before the
// client's receive. A reply has the error code first and the results after it. A request that
// cannot be read closes the channel instead, and the tests that go on afterwards connect again.
class RegMessages : public RegWorld {
protected:
    void SetUp() override {
        RegWorld::SetUp();
        ASSERT_GE(listener.advertise(0, 5), 0);
        // The client asks the listener for its port instead of relying on a fixed number.
        ASSERT_NE(0, client.call(listener.port()));
        // The call has to have arrived before answer() can turn it into the server's end.
        ASSERT_TRUE(listener.phone()->waitForRing());
        server.reset(listener.answer());
        ASSERT_TRUE(server);
        own = addApp("Owner", nullptr, "owner -d");
        info = connect(own);
    }
    // The server reads one request and hands it to the message function.
    void serve(void (*function)(_MsgChannel*, _APiMsg*, AppInfo*)) {
        _APiMsg in;
        // A failed ASSERT leaves only this helper, so the message function is not run on a message
        // that was not received.
        ASSERT_GE(in.receive(server.get()), 0);
        function(server.get(), &in, info);
    }
    void send(_APiMsg& request) { ASSERT_EQ(0, request.send(&client)); }

    _MsgChannel listener, client;
    std::unique_ptr<_MsgChannel> server;
    App* own = nullptr;
    AppInfo* info = nullptr;
};

TEST_F(RegMessages, GetAppAnswersTheErrorCodeThenTheRecord) {
    own->setVersion("3.2");
    _APiMsg request(1090);
    send(request);
    serve(apiMsg1090);
    _APiMsg answer;
    ASSERT_GE(answer.receive(&client), 0);
    EXPECT_EQ(1090, answer.id()) << "the reply travels in the request's type";
    // Starting at -1 shows that the 0 expected below was really read from the reply.
    int error = -1;
    QZwAppRegInfo* record = nullptr;
    ASSERT_EQ(0, answer.getFirstParameter(error));
    ASSERT_EQ(0, answer.getNextParameter(record));
    EXPECT_EQ(0, error);
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ("owner -d", record->command);
    EXPECT_STREQ("3.2", record->version);
    // The record read from the reply belongs to the client and is freed here. The application's
    // own text must survive that, since the reply carried a copy.
    QZwFreeAppRegInfo(record);
    EXPECT_STREQ("3.2", own->version()) << "the handler's record pointed at the application's own text";
}

// A type that is not the function's own and a parameter of the wrong type
// are both protocol faults: no answer, the channel is shut.
TEST_F(RegMessages, UnreadableRequestsShutTheChannel) {
    // The first row sends type 1091 to the function for 1090, the second an int in place of a
    // record, the third no parameter at all.
    struct Case {
        const char* what;
        int type;
        void (*function)(_MsgChannel*, _APiMsg*, AppInfo*);
        bool intParameter;
    } cases[] = {
        {"another type", 1091, apiMsg1090, false},
        {"an int where the item record belongs", 1200, apiMsg1200, true},
        {"a missing text", 1150, apiMsg1150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row ends with its channel shut and the server dropped, so the rows after the first
        // need a new connection.
        if (!server) {
            ASSERT_NE(0, client.call(listener.port()));
            ASSERT_TRUE(listener.phone()->waitForRing());
            server.reset(listener.answer());
        }
        _APiMsg request(c.type);
        if (c.intParameter) {
            ASSERT_EQ(0, request.setParameter(5));
        }
        send(request);
        serve(c.function);
        // A negative id means that the channel is closed on the server's side.
        EXPECT_LT(server->id(), 0);
        _APiMsg answer;
        EXPECT_LT(answer.receive(&client), 0) << "nothing was answered";
        server.reset();
    }
}

TEST_F(RegMessages, ChangingRequestsOfAConnectionWithoutTheLockAnswer17) {
    QZwMenuItemRegInfo item{keep("Print"), nullptr, nullptr, 50};
    // The tool record is filled with valid values because they are checked before the lock. With a
    // zero mechanism the answer would be 204 instead of 17.
    QZwToolPalRegInfo tool{};
    tool.label = keep("T");
    tool.actionId = keep("Run");
    tool.selMechanism = 1;
    tool.precedence = 10;
    QZwAppRegInfo app{};
    struct Case {
        int type;
        void (*function)(_MsgChannel*, _APiMsg*, AppInfo*);
        std::function<void(_APiMsg&)> fill;
        // Says which kind of result follows the code: type 1200 answers with the text of the new
        // id, the other rows with an int.
        bool textResult;
    } cases[] = {
        {1070, apiMsg1070, [&](_APiMsg& m) { m.setParameter("New"); m.setParameter(&app); }, false},
        {1150, apiMsg1150, [&](_APiMsg& m) { m.setParameter("Menu"); }, false},
        {1200, apiMsg1200, [&](_APiMsg& m) { m.setParameter(&item); }, true},
        {1460, apiMsg1460, [&](_APiMsg& m) { m.setParameter(&tool); }, false},
        {1120, apiMsg1120, [&](_APiMsg&) {}, false},
        {1110, apiMsg1110, [&](_APiMsg& m) { m.setParameter(1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        _APiMsg request(c.type);
        c.fill(request);
        send(request);
        serve(c.function);
        _APiMsg answer;
        // A refusal is an ordinary answer: the channel stays open and the next row uses it again.
        ASSERT_GE(answer.receive(&client), 0);
        int error = 0;
        ASSERT_EQ(0, answer.getFirstParameter(error));
        EXPECT_EQ(17, error);
        if (c.textResult) {
            // The pointer starts as a value that is not null, so finding null afterwards proves
            // that the reply carried a null text.
            char* text = reinterpret_cast<char*>(1);
            ASSERT_EQ(0, answer.getNextParameter(text));
            EXPECT_EQ(nullptr, text);
        } else {
            int result = 0;
            ASSERT_EQ(0, answer.getNextParameter(result));
            EXPECT_EQ(-1, result);
        }
        EXPECT_EQ(1, answer.parmCount() - 1) << "one result after the code";
    }
    // The refusals came before any working copy was made, so nothing is left over from them.
    EXPECT_EQ(nullptr, work->appList());
    EXPECT_EQ(nullptr, own->pendingCopy());
}

// Takes one client through a whole sequence, where each step needs the one before: the lock allows
// the creation, and the id from that reply names the item in the walk.
TEST_F(RegMessages, LockCreateAndWalkTheFunctionsOfAnItem) {
    _APiMsg lockRequest(1050);
    lockRequest.setParameter(0);
    send(lockRequest);
    serve(apiMsg1050);
    _APiMsg locked;
    ASSERT_GE(locked.receive(&client), 0);
    int error = -1, result = -1;
    ASSERT_EQ(0, locked.getFirstParameter(error));
    ASSERT_EQ(0, locked.getNextParameter(result));
    EXPECT_EQ(0, error);
    EXPECT_EQ(0, result);
    // The lock belongs to the connection record given to the message function, which here is info.
    EXPECT_EQ(info, work->lockHolder());

    QZwMenuItemRegInfo item{keep("Print"), keep("P"), nullptr, 60};
    _APiMsg create(1200);
    create.setParameter(&item);
    send(create);
    serve(apiMsg1200);
    _APiMsg created;
    ASSERT_GE(created.receive(&client), 0);
    char* id = nullptr;
    ASSERT_EQ(0, created.getFirstParameter(error));
    ASSERT_EQ(0, created.getNextParameter(id));
    EXPECT_EQ(0, error);
    // The id arrives as a text of its own that the test must release with delete[], unlike the
    // replies of direct calls, which are released with free.
    EXPECT_STREQ("NewMenuItem*1", id);

    // The walk's first step is scripted, so the created item needs no function of its own. What is
    // tested is how type and value travel in the reply.
    qzfake::onCall<int, App*, const char*, int*, char**>(
        "AppInfo::firstMenuItemFunction", [](const void*, App*, const char*, int* type, char** value) {
            *type = apiFunctionAction;
            *value = strdup("Run");
            return 0;
        });
    _APiMsg walk(1280);
    walk.setParameter(id);
    send(walk);
    serve(apiMsg1280);
    _APiMsg walked;
    ASSERT_GE(walked.receive(&client), 0);
    int type = 0;
    char* argument = nullptr;
    // The reply holds four values in a fixed order: error code, result, function type and
    // argument. Reading them in another order would fail on the parameter types.
    ASSERT_EQ(0, walked.getFirstParameter(error));
    ASSERT_EQ(0, walked.getNextParameter(result));
    ASSERT_EQ(0, walked.getNextParameter(type));
    ASSERT_EQ(0, walked.getNextParameter(argument));
    EXPECT_EQ(0, error);
    EXPECT_EQ(0, result);
    EXPECT_EQ(apiFunctionAction, type);
    EXPECT_STREQ("Run", argument);
    delete[] argument;
    delete[] id;
}

}  // namespace

namespace {

// Every registration type, fed messages of the wrong shape or with missing
// texts and records: each either answers with an error code first or shuts
// the channel; none crashes or answers garbage.
TEST_F(RegMessages, MalformedAndEmptyRequestsOfEveryType) {
    struct Type {
        int type;
        void (*function)(_MsgChannel*, _APiMsg*, AppInfo*);
    } types[] = {
        {10, apiMsg10},     {360, apiMsg360},   {615, apiMsg615},   {620, apiMsg620},   {1070, apiMsg1070},
        {1080, apiMsg1080}, {1090, apiMsg1090}, {1100, apiMsg1100}, {1320, apiMsg1320}, {1330, apiMsg1330},
        {1340, apiMsg1340}, {1350, apiMsg1350}, {1360, apiMsg1360}, {1370, apiMsg1370}, {1000, apiMsg1000},
        {1010, apiMsg1010}, {1020, apiMsg1020}, {1030, apiMsg1030}, {1040, apiMsg1040}, {1050, apiMsg1050},
        {1110, apiMsg1110}, {1130, apiMsg1130}, {1140, apiMsg1140}, {1160, apiMsg1160}, {1150, apiMsg1150},
        {1170, apiMsg1170}, {1180, apiMsg1180}, {1190, apiMsg1190}, {1200, apiMsg1200}, {1210, apiMsg1210},
        {1220, apiMsg1220}, {1230, apiMsg1230}, {1240, apiMsg1240}, {1250, apiMsg1250}, {1260, apiMsg1260},
        {1270, apiMsg1270}, {1280, apiMsg1280}, {1290, apiMsg1290}, {1300, apiMsg1300}, {1310, apiMsg1310},
        {1420, apiMsg1420}, {1430, apiMsg1430}, {1440, apiMsg1440}, {1450, apiMsg1450}, {1480, apiMsg1480},
        {1490, apiMsg1490}, {1500, apiMsg1500}, {1510, apiMsg1510}, {1520, apiMsg1520}, {1530, apiMsg1530},
        {1120, apiMsg1120}, {1460, apiMsg1460}, {1470, apiMsg1470}, {1060, apiMsg1060},
    };
    // These null pointers have types because setParameter is chosen by the type of its argument; a
    // bare nullptr would not say which kind of record is meant.
    const QZwAppRegInfo* noApp = nullptr;
    const QZwActionRegInfo* noAction = nullptr;
    const QZwMenuItemRegInfo* noItem = nullptr;
    const QZwToolPalRegInfo* noTool = nullptr;
    const QZwObjectIdList* noIds = nullptr;
    const QZwMapInfo* noMap = nullptr;
    const char* noText = nullptr;
    // The shapes go from no parameters at all, through an int and null texts and records, to real
    // values. A shape may fit some types and not others, and both outcomes are accepted below.
    std::vector<std::function<void(_APiMsg&)>> shapes = {
        [](_APiMsg&) {},
        [](_APiMsg& m) { m.setParameter(7); },
        [&](_APiMsg& m) { m.setParameter(noText); m.setParameter(noText); m.setParameter(noText); },
        [&](_APiMsg& m) { m.setParameter(noText); m.setParameter(3); m.setParameter(noText); },
        [&](_APiMsg& m) { m.setParameter(noText); m.setParameter(noApp); },
        [&](_APiMsg& m) { m.setParameter(noApp); },
        [&](_APiMsg& m) { m.setParameter(noText); m.setParameter(noAction); },
        [&](_APiMsg& m) { m.setParameter(noItem); },
        [&](_APiMsg& m) { m.setParameter(noText); m.setParameter(noItem); },
        [&](_APiMsg& m) { m.setParameter(noTool); },
        [&](_APiMsg& m) {
            m.setParameter(noText);
            m.setParameter(noText);
            m.setParameter(noIds);
            m.setParameter(noMap);
            m.setParameter(0UL);
        },
        [&](_APiMsg& m) { m.setParameter("x"); m.setParameter(""); m.setParameter(-5); m.setParameter("->"); },
    };
    // With the lock held, the functions that change something get past the 17 and have to deal
    // with the parameters themselves.
    lock(info);
    for (const Type& t : types) {
        for (size_t s = 0; s < shapes.size(); ++s) {
            // Shapes count from 0, so "type 1200 shape 7" is the creation of an item with a null
            // record.
            SCOPED_TRACE("type " + std::to_string(t.type) + " shape " + std::to_string(s));
            // The connection is kept as long as the functions answer and is made anew only after
            // one has shut it. The application and the work area are not reset between the rounds.
            if (!server) {
                ASSERT_NE(0, client.call(listener.port()));
                ASSERT_TRUE(listener.phone()->waitForRing());
                server.reset(listener.answer());
                ASSERT_TRUE(server);
            }
            _APiMsg request(t.type);
            shapes[s](request);
            send(request);
            serve(t.function);
            // The first permitted outcome: the channel is closed and the client finds no reply.
            // The server is dropped so that the next round connects again.
            if (server->id() < 0) {
                _APiMsg none;
                EXPECT_LT(none.receive(&client), 0);
                server.reset();
                continue;
            }
            _APiMsg answer;
            ASSERT_GE(answer.receive(&client), 0);
            EXPECT_EQ(t.type, answer.id());
            int error = -1;
            EXPECT_EQ(0, answer.getFirstParameter(error)) << "the error code comes first";
            // The variable starts at -1, so a reply without a readable code fails here too. A code
            // of 0 is allowed, since some shapes are valid for some types.
            EXPECT_GE(error, 0);
        }
    }
}

}  // namespace
