// The message functions of the submap, object, help and verification
// requests over a real socket pair of channels: what travels back (error
// code first, then the result), the no-reply twins, a broken frame that
// closes the connection, and the acknowledgement of a user-submap query
// read by the map's nested loop from the socket.
#include "SubStage.h"
#include "MessageFunctions.h"
#include "appmgr/Requests.h"
#include "qzwapirecords.h"
#include "qzwmsgchannel.h"
#include "widgets/Dialogs.h"

#include <X11/Intrinsic.h>

namespace {

using substage::SubStage;

// Holds both ends of one connection in a single process: client is the application's end and
// server the map's. A test sends through serve(), which runs a message function on the received
// copy, and reads the answer with next(). One thread is enough because the socket keeps each
// message until the other end reads it.
class Messages : public SubStage {
protected:
    _MsgChannel listener;
    _MsgChannel client;
    // Made by the listener and owned by the fixture. A message function that gives up on a
    // connection closes the channel but leaves the object, so tests can still ask for its id,
    // which is then negative.
    _MsgChannel* server = nullptr;

    void SetUp() override {
        SubStage::SetUp();
        // The listener must be advertising before reconnect(), which calls the port it reports.
        ASSERT_GE(listener.advertise(0, 5), 0);
        reconnect();
    }
    // A fresh connection in place of the last one.
    void reconnect() {
        delete server;
        // Cleared at once, so that a failed call below leaves no dangling pointer for TearDown to
        // delete. A failed assertion here ends this helper alone, not the test that called it.
        server = nullptr;
        ASSERT_NE(client.call(listener.port()), 0);
        server = listener.answer();
        ASSERT_NE(server, nullptr);
    }
    void TearDown() override {
        delete server;
        SubStage::TearDown();
    }

    // The request as the application sends it, read on the map's side and
    // handed to the message function.
    void serve(_APiMsg& request, void (*function)(_MsgChannel*, _APiMsg*, AppInfo*)) {
        // The function is the caller's choice and is not looked up from the type, so a test can
        // send a no-reply twin or a type that does not belong to the function.
        ASSERT_GE(request.send(&client), 0);
        _APiMsg in;
        ASSERT_GE(in.receive(server), 0);
        function(server, &in, conn);
    }
    // The next message the application reads; its type and error code.
    struct Reply {
        // A type of -1 means that no message could be read.
        int type = -1;
        int error = -1;
    };
    // The message belongs to the caller, because the result behind the error code is still unread;
    // the caller fetches it with getNextParameter.
    Reply next(_APiMsg& reply) {
        Reply r;
        if (reply.receive(&client) < 0) return r;
        r.type = reply.id();
        reply.getFirstParameter(r.error);
        return r;
    }
};

TEST_F(Messages, CreateSubmapAnswersTheErrorThenTheId) {
    _APiMsg request(65);
    // Parameters carry no names, so their order and types must match what the message function
    // reads. The casts and the u suffixes choose the overload and with it the type that is sent.
    request.setParameter(static_cast<const QZwMapInfo*>(info));
    request.setParameter(0u);
    request.setParameter(static_cast<int>(policyShared));
    request.setParameter(3);
    request.setParameter("by message");
    request.setParameter(static_cast<int>(layoutRow));
    request.setParameter(0u);
    serve(request, apiMsg65);
    _APiMsg reply;
    Reply r = next(reply);
    EXPECT_EQ(r.type, 65);
    EXPECT_EQ(r.error, 0);
    unsigned long id = 0;
    // The id is read as an unsigned long, the type it is sent in, and narrowed for the lookup.
    ASSERT_EQ(reply.getNextParameter(id), 0);
    ASSERT_NE(map->findSubmap(static_cast<unsigned>(id)), nullptr);
    EXPECT_STREQ(map->findSubmap(static_cast<unsigned>(id))->name(), "by message");

    // The same with an unknown layout: the handler's refusal travels as the
    // error, the connection stays.
    _APiMsg refused(65);
    refused.setParameter(static_cast<const QZwMapInfo*>(info));
    refused.setParameter(0u);
    refused.setParameter(static_cast<int>(policyShared));
    refused.setParameter(3);
    refused.setParameter("no");
    // This is the unknown layout; everything else matches the request that succeeded, except the
    // name.
    refused.setParameter(8);
    refused.setParameter(0u);
    serve(refused, apiMsg65);
    _APiMsg second;
    r = next(second);
    EXPECT_EQ(r.error, mapErrLayoutNotAllowed);
    // The refused reply has the same shape as a successful one: the id is still there, as 0, so
    // the application can read both alike.
    ASSERT_EQ(second.getNextParameter(id), 0);
    EXPECT_EQ(id, 0UL);
    EXPECT_GE(server->id(), 0);
}

TEST_F(Messages, AParameterOfTheWrongTypeClosesTheConnection) {
    // Compared after the request to show that nothing was created from the parameters read before
    // the bad one.
    std::vector<unsigned> before = submapIds();
    _APiMsg request(65);
    request.setParameter(static_cast<const QZwMapInfo*>(info));
    // The second parameter of this type is a number, so reading fails here, after a valid map
    // info.
    request.setParameter("not an object id");
    serve(request, apiMsg65);
    EXPECT_LT(server->id(), 0);
    EXPECT_EQ(submapIds(), before);
    _APiMsg reply;
    EXPECT_LT(reply.receive(&client), 0) << "no reply, the connection ends";
}

TEST_F(Messages, TheNoReplyTwinCreatesAndStaysSilent) {
    QZwSubmapCreateInfo items[2]{};
    // The names are arrays because the record's field takes a pointer to writable characters.
    char a[] = "twin a";
    char b[] = "twin b";
    items[0] = QZwSubmapCreateInfo{0, policyShared, 0, a, layoutRow, 0u, 0, 0};
    items[1] = QZwSubmapCreateInfo{0, policyShared, 0, b, layoutRow, 0u, 0, 0};
    QZwSubmapCreateList list{2, items};
    // Type 67 is the no-reply twin of 66. The same function serves both and tells from the
    // message's type whether to answer.
    _APiMsg silent(67);
    silent.setParameter(static_cast<const QZwMapInfo*>(info));
    silent.setParameter(static_cast<const QZwSubmapCreateList*>(&list));
    serve(silent, apiMsg66);
    // The root submap and the two new ones. The answered request below creates two more from the
    // same list, which makes five.
    EXPECT_EQ(submapIds().size(), 3u);

    // The next thing the application reads answers its next request.
    _APiMsg answered(66);
    answered.setParameter(static_cast<const QZwMapInfo*>(info));
    answered.setParameter(static_cast<const QZwSubmapCreateList*>(&list));
    serve(answered, apiMsg66);
    _APiMsg reply;
    // Had the twin sent anything, it would be first in the socket and be read here in place of the
    // answer to 66.
    Reply r = next(reply);
    EXPECT_EQ(r.type, 66);
    EXPECT_EQ(r.error, 0);
    QZwErrorList* errors = nullptr;
    ASSERT_EQ(reply.getNextParameter(errors), 0);
    ASSERT_NE(errors, nullptr);
    // The list has one entry for each submap asked for, also when all went well, and each entry
    // can carry the new id.
    EXPECT_EQ(errors->count, 2);
    EXPECT_NE(errors->errors[1].symbolId, 0u);
    QZwFreeErrorList(errors);
    EXPECT_EQ(submapIds().size(), 5u);
}

TEST_F(Messages, RenameTwinStaysSilent) {
    // Created by calling the handler directly, so no reply to this request waits in the socket.
    unsigned long id = qzwCreateSubmap(conn, info, 0, policyShared, 0, "before", layoutRow, 0u);
    ASSERT_NE(id, 0UL);
    _APiMsg silent(506);
    silent.setParameter(static_cast<const QZwMapInfo*>(info));
    // The id is an unsigned long, the type the message function reads for it.
    silent.setParameter(id);
    silent.setParameter("after");
    serve(silent, apiMsg505);
    EXPECT_STREQ(map->findSubmap(static_cast<unsigned>(id))->name(), "after");
    _APiMsg asked(505);
    asked.setParameter(static_cast<const QZwMapInfo*>(info));
    asked.setParameter(static_cast<unsigned long>(root->submapId()));
    asked.setParameter("root renamed");
    serve(asked, apiMsg505);
    _APiMsg reply;
    Reply r = next(reply);
    EXPECT_EQ(r.type, 505) << "the twin sent nothing before";
    EXPECT_EQ(r.error, 0);
}

// The application's acknowledgement, read from its connection by the map's
// nested loop while the query waits.
void acknowledgementInput(XtPointer data, int*, XtInputId*) {
    // The pair lives on the test's stack, so the input must be removed before the test returns.
    auto* stage = static_cast<std::pair<_MsgChannel*, AppInfo*>*>(data);
    _APiMsg in;
    // A message that cannot be read is not handed on, since there would be nothing valid in it to
    // serve.
    if (in.receive(stage->first) < 0) return;
    apiMsg625(stage->first, &in, stage->second);
}

TEST_F(Messages, AcknowledgementAfterTheWaitIsAnswered141) {
    MapObject* o = object("explodable");
    MapSymbol* s = icon(root, o, "explodable");
    ASSERT_NE(s, nullptr);
    // The nested loop runs on this global context, and the stage does not create one.
    app_c = XtCreateApplicationContext();
    std::pair<_MsgChannel*, AppInfo*> stage{server, conn};
    // Xt takes the read condition as a pointer value, hence the cast. From now on any event
    // processing on this context serves what arrives at the map's end.
    XtInputId input = XtAppAddInput(app_c, server->id(), reinterpret_cast<XtPointer>(XtInputReadMask),
                                    acknowledgementInput, &stage);
    // The symbol's id ties the acknowledgement to the query that waits for it; the submap id is
    // the value that the query is to return.
    auto ack = [&](unsigned long submapId) {
        _APiMsg request(625);
        request.setParameter(static_cast<const QZwMapInfo*>(info));
        request.setParameter(submapId);
        request.setParameter(static_cast<unsigned long>(s->symbolId()));
        ASSERT_GE(request.send(&client), 0);
    };
    // Sent before the wait begins: the nested loop reads it.
    ack(55);
    // The call returns after its nested loop has served the acknowledgement. That one must already
    // be in the socket, as no other thread could send it during the wait.
    EXPECT_EQ(s->queryUserSubmapCreate(mine), 55);
    ASSERT_EQ(qzfake::callsTo("App::sendUserSubmapCreate").size(), 1u);
    _APiMsg first;
    Reply r = next(first);
    int answer = -1;
    EXPECT_EQ(r.type, 625);
    EXPECT_EQ(r.error, 0);
    // Two values are checked: the error tells whether the request as a whole went well, the answer
    // whether a query was waiting for it.
    ASSERT_EQ(first.getNextParameter(answer), 0);
    EXPECT_EQ(answer, 0);
    // The wait is over: the same acknowledgement finds nothing.
    ack(55);
    // No query turns the loop any more, so the test processes the one waiting input itself.
    ProcessNextEvent();
    _APiMsg late;
    r = next(late);
    EXPECT_EQ(r.error, 0);
    ASSERT_EQ(late.getNextParameter(answer), 0);
    // The refusal travels as the result while the error stays 0, unlike the refused layout of type
    // 65, which comes back as the error.
    EXPECT_EQ(answer, mapErrNoUserSubmapQuery);
    // The input goes before the context it is registered with, and the global is cleared last so
    // that nothing later finds a destroyed context.
    XtRemoveInput(input);
    XtDestroyApplicationContext(app_c);
    app_c = nullptr;
}

TEST_F(Messages, ObjectAndNameRequestsAnswerTheirRecords) {
    MapObject* a = object("a");
    _APiMsg request(290);
    request.setParameter(static_cast<const QZwMapInfo*>(info));
    // Here the object id goes out as an unsigned int, unlike the submap ids, which are unsigned
    // long.
    request.setParameter(static_cast<unsigned int>(a->objectId()));
    serve(request, apiMsg290);
    _APiMsg reply;
    Reply r = next(reply);
    EXPECT_EQ(r.error, 0);
    QZwObjectInfo* got = nullptr;
    ASSERT_EQ(reply.getNextParameter(got), 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->object_id, a->objectId());
    QZwFreeObjectInfo(got);

    // This request has no parameters: the answer depends on the connection alone, whose
    // application is "Mine".
    _APiMsg name(180);
    serve(name, apiMsg180);
    _APiMsg nameReply;
    r = next(nameReply);
    EXPECT_EQ(r.error, 0);
    char* text = nullptr;
    ASSERT_EQ(nameReply.getNextParameter(text), 0);
    EXPECT_STREQ(text, "Mine");
    // A text read from a message is an array made with new[], while the object record above has a
    // release function of its own.
    delete[] text;

    // Statuses with their no-reply twin, then an answered request.
    QZwObjectStatus items[1] = {{a->objectId(), 4, 0}};
    QZwObjectStatusList statuses{1, items};
    // Type 496 is the no-reply twin of 495 and goes to the same function. The type check on the
    // next reply also shows that it sent nothing.
    _APiMsg silent(496);
    silent.setParameter(static_cast<const QZwMapInfo*>(info));
    silent.setParameter(static_cast<const QZwObjectStatusList*>(&statuses));
    serve(silent, apiMsg495);
    EXPECT_EQ(a->status(), 4u);
    _APiMsg ack(480);
    QZwObjectId ids[1] = {a->objectId()};
    QZwObjectIdList idList{1, ids};
    // This request is accepted without a map info, and the object's status on the map still
    // changes.
    ack.setParameter(static_cast<const QZwMapInfo*>(nullptr));
    ack.setParameter(static_cast<const QZwObjectIdList*>(&idList));
    ack.setParameter(1);
    serve(ack, apiMsg480);
    _APiMsg ackReply;
    r = next(ackReply);
    EXPECT_EQ(r.type, 480);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(a->status(), static_cast<unsigned>(statusAcknowledged));
}

TEST_F(Messages, VerificationAnswersReachTheirReceivers) {
    // What one hooked receiver was given. The defaults cannot be confused with real answers: -1 in
    // fields stands for a missing list and 0 for an empty one, and a null app means that the
    // receiver was not called.
    struct Seen {
        App* app = nullptr;
        int verified = -1;
        int claim = -1;
        std::string message;
        int fields = -1;
        QZwObjectId object = 0;
        long mapTime = 0;
    };
    Seen add, connect, describe, config;
    qzfake::onCall<void, App*, QZwFieldBindList*, int, int, const char*>(
        "AddIcon::verifyReply", [&](const void*, App* a, QZwFieldBindList* v, int ok, int claim, const char* m) {
            // The values follow the member order of Seen, so a new member in the middle would
            // shift them here and in the hooks below.
            add = Seen{a, ok, claim, m != nullptr ? m : "", v != nullptr ? v->count : -1, 0, 0};
        });
    qzfake::onCall<void, App*, QZwFieldBindList*, int, int, const char*>(
        "AddConn::verifyResponse", [&](const void*, App* a, QZwFieldBindList* v, int ok, int claim, const char* m) {
            connect = Seen{a, ok, claim, m != nullptr ? m : "", v != nullptr ? v->count : -1, 0, 0};
        });
    qzfake::onCall<void, App*, QZwObjectId*, QZwFieldBindList*, int, const char*>(
        "Describe::verifyResponse", [&](const void*, App* a, QZwObjectId* id, QZwFieldBindList* v, int ok, const char* m) {
            // This receiver gets no claim, so that member stays at -1; the object's id is copied
            // because the pointer may not outlive the call.
            describe = Seen{a, ok, -1, m != nullptr ? m : "", v != nullptr ? v->count : -1, id != nullptr ? *id : 0, 0};
        });
    qzfake::onCall<void, App*, QZwMapInfo*, QZwFieldBindList*, int, const char*>(
        "configVerifyReply", [&](const void*, App* a, QZwMapInfo* mi, QZwFieldBindList* v, int ok, const char* m) {
            // The map info arrives as a copy made from the message, so the creation time
            // identifies the map and not the pointer.
            config = Seen{a, ok, -1, m != nullptr ? m : "", v != nullptr ? v->count : -1, 0,
                          mi != nullptr ? mi->creation_time : -1};
        });
    QZwFieldBindList empty{0, nullptr};
    QZwObjectInfo end{};
    // A number that appears nowhere else, so finding it in the description's answer proves that it
    // came from this record.
    end.object_id = 606;
    auto answered = [&](int type) {
        _APiMsg reply;
        Reply r = next(reply);
        EXPECT_EQ(r.type, type);
        EXPECT_EQ(r.error, 0);
        // Starts at -1, so a reply without a result fails the check below.
        int result = -1;
        reply.getNextParameter(result);
        EXPECT_EQ(result, 0);
    };

    _APiMsg addAnswer(560);
    addAnswer.setParameter(static_cast<const QZwMapInfo*>(info));
    addAnswer.setParameter(static_cast<const QZwFieldBindList*>(&empty));
    // Verified is 1 and claim 0 here, and the other way round in the connection's answer below, so
    // exchanging the two parameters would be noticed.
    addAnswer.setParameter(1);
    addAnswer.setParameter(0);
    addAnswer.setParameter("fine");
    serve(addAnswer, apiMsg560);
    answered(560);
    EXPECT_EQ(add.app, mine);
    EXPECT_EQ(add.verified, 1);
    EXPECT_EQ(add.claim, 0);
    EXPECT_EQ(add.message, "fine");
    EXPECT_EQ(add.fields, 0);

    _APiMsg connectAnswer(570);
    connectAnswer.setParameter(static_cast<const QZwMapInfo*>(info));
    connectAnswer.setParameter(static_cast<const QZwObjectInfo*>(&end));
    connectAnswer.setParameter(static_cast<const QZwObjectInfo*>(nullptr));
    connectAnswer.setParameter(static_cast<const QZwFieldBindList*>(nullptr));
    connectAnswer.setParameter(0);
    connectAnswer.setParameter(1);
    connectAnswer.setParameter("no");
    serve(connectAnswer, apiMsg570);
    answered(570);
    EXPECT_EQ(connect.app, mine);
    EXPECT_EQ(connect.verified, 0);
    EXPECT_EQ(connect.claim, 1);
    EXPECT_EQ(connect.message, "no");
    // The null list arrives as null and is not turned into an empty one, which would give 0.
    EXPECT_EQ(connect.fields, -1);

    _APiMsg describeAnswer(585);
    describeAnswer.setParameter(static_cast<const QZwMapInfo*>(info));
    describeAnswer.setParameter(static_cast<const QZwObjectInfo*>(&end));
    describeAnswer.setParameter(static_cast<const QZwFieldBindList*>(&empty));
    describeAnswer.setParameter(1);
    describeAnswer.setParameter("described");
    serve(describeAnswer, apiMsg585);
    answered(585);
    EXPECT_EQ(describe.object, 606u);
    EXPECT_EQ(describe.verified, 1);
    EXPECT_EQ(describe.message, "described");

    _APiMsg configAnswer(565);
    configAnswer.setParameter(static_cast<const QZwMapInfo*>(info));
    configAnswer.setParameter(static_cast<const QZwFieldBindList*>(&empty));
    configAnswer.setParameter(1);
    configAnswer.setParameter("ok");
    serve(configAnswer, apiMsg565);
    answered(565);
    EXPECT_EQ(config.app, mine);
    EXPECT_EQ(config.mapTime, info->creation_time);
    EXPECT_EQ(config.message, "ok");

    // A delete verdict without a list still counts as the answer, with no
    // verdicts in it.
    const QZwSymbolVerifyList* seen = nullptr;
    int seenCount = -1;
    qzfake::onCall<void, App*, QZwSymbolVerifyList*>("SymbolVerifyReply",
                                                     [&](const void*, App* who, QZwSymbolVerifyList* l) {
                                                         EXPECT_EQ(who, mine);
                                                         seen = l;
                                                         // The count is read during the call; afterwards seen
                                                         // is compared with null but not followed, as the
                                                         // list may be gone by then.
                                                         seenCount = l != nullptr ? l->count : -1;
                                                     });
    _APiMsg verdicts(575);
    verdicts.setParameter(static_cast<const QZwMapInfo*>(info));
    verdicts.setParameter(static_cast<const QZwSymbolVerifyList*>(nullptr));
    serve(verdicts, apiMsg575);
    answered(575);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(seenCount, 0);

    // A description answer without its object reaches no dialog.
    describe = Seen{};
    _APiMsg noObject(585);
    noObject.setParameter(static_cast<const QZwMapInfo*>(info));
    noObject.setParameter(static_cast<const QZwObjectInfo*>(nullptr));
    noObject.setParameter(static_cast<const QZwFieldBindList*>(nullptr));
    noObject.setParameter(1);
    noObject.setParameter("m");
    serve(noObject, apiMsg585);
    // The application gets an ordinary answer all the same, and app stays null because the record
    // was reset above.
    answered(585);
    EXPECT_EQ(describe.app, nullptr);
}

using MessageFunction = void (*)(_MsgChannel*, _APiMsg*, AppInfo*);

// Every message function of this group, with a request of its type whose
// map info names no open map (where it carries one), and the error its
// reply must start with.
struct TypeCase {
    int type;
    MessageFunction function;
    // Adds the parameters in the order in which the function reads them; the map info it is given
    // names no open map.
    void (*fill)(_APiMsg&, const QZwMapInfo*);
    int error;
    // False for requests that read nothing from the message, which therefore cannot be broken by
    // garbage.
    bool takesParameters;
};

// A typed null, so that setParameter picks the overload for field lists; a bare nullptr would not
// say which kind of record is missing.
const QZwFieldBindList* noFields = nullptr;

// The values have to decode and nothing more: where the map info is refused, no submap 2 or object
// 5 has to exist. Type 540 carries no map info and is refused with error 1 for its own reasons. A
// new message function needs a row here to be covered by both tests below.
const TypeCase kTypes[] = {
    {65, apiMsg65, [](_APiMsg& m, const QZwMapInfo* i) {
         m.setParameter(i); m.setParameter(0u); m.setParameter(1); m.setParameter(0); m.setParameter("n");
         m.setParameter(2); m.setParameter(0u); }, mapErrMapNotOpen, true},
    {66, apiMsg66, [](_APiMsg& m, const QZwMapInfo* i) {
         m.setParameter(i); m.setParameter(static_cast<const QZwSubmapCreateList*>(nullptr)); }, mapErrMapNotOpen, true},
    {80, apiMsg80, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(2UL); }, mapErrMapNotOpen, true},
    {81, apiMsg81, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(2UL); }, mapErrMapNotOpen, true},
    {82, apiMsg82, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(2UL); }, mapErrMapNotOpen, true},
    {100, apiMsg100, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(2UL); }, mapErrMapNotOpen, true},
    {115, apiMsg115, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(2UL); }, mapErrMapNotOpen, true},
    {305, apiMsg305, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(2UL); }, mapErrMapNotOpen, true},
    {330, apiMsg330, [](_APiMsg& m, const QZwMapInfo* i) {
         m.setParameter(i); m.setParameter(static_cast<const char*>(nullptr)); m.setParameter(0);
         m.setParameter(noFields); }, mapErrMapNotOpen, true},
    {505, apiMsg505, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(2UL); m.setParameter("x"); },
     mapErrMapNotOpen, true},
    {625, apiMsg625, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(2UL); m.setParameter(3UL); },
     mapErrMapNotOpen, true},
    {165, apiMsg165, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter("Mine"); }, mapErrMapNotOpen,
     true},
    {180, apiMsg180, [](_APiMsg&, const QZwMapInfo*) {}, 0, false},
    {290, apiMsg290, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(5u); }, mapErrMapNotOpen, true},
    {325, apiMsg325, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(noFields); }, mapErrMapNotOpen,
     true},
    {410, apiMsg410, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(noFields); }, mapErrMapNotOpen,
     true},
    {480, apiMsg480, [](_APiMsg& m, const QZwMapInfo* i) {
         m.setParameter(i); m.setParameter(static_cast<const QZwObjectIdList*>(nullptr)); m.setParameter(1); },
     mapErrMapNotOpen, true},
    {495, apiMsg495, [](_APiMsg& m, const QZwMapInfo* i) {
         m.setParameter(i); m.setParameter(static_cast<const QZwObjectStatusList*>(nullptr)); }, mapErrMapNotOpen, true},
    {510, apiMsg510, [](_APiMsg& m, const QZwMapInfo* i) { m.setParameter(i); m.setParameter(4UL); m.setParameter(1); },
     mapErrMapNotOpen, true},
    {540, apiMsg540, [](_APiMsg& m, const QZwMapInfo*) { m.setParameter(1UL); m.setParameter("t"); }, 1, true},
    {560, apiMsg560, [](_APiMsg& m, const QZwMapInfo* i) {
         // The verification answers expect error 0 even with a map info that names no open map,
         // unlike the requests above that work on the map.
         m.setParameter(i); m.setParameter(noFields); m.setParameter(1); m.setParameter(1); m.setParameter("m"); }, 0, true},
    {565, apiMsg565, [](_APiMsg& m, const QZwMapInfo* i) {
         m.setParameter(i); m.setParameter(noFields); m.setParameter(1); m.setParameter("m"); }, 0, true},
    {570, apiMsg570, [](_APiMsg& m, const QZwMapInfo* i) {
         m.setParameter(i); m.setParameter(static_cast<const QZwObjectInfo*>(nullptr));
         m.setParameter(static_cast<const QZwObjectInfo*>(nullptr)); m.setParameter(noFields); m.setParameter(1);
         m.setParameter(0); m.setParameter("m"); }, 0, true},
    {575, apiMsg575, [](_APiMsg& m, const QZwMapInfo* i) {
         m.setParameter(i); m.setParameter(static_cast<const QZwSymbolVerifyList*>(nullptr)); }, 0, true},
    {585, apiMsg585, [](_APiMsg& m, const QZwMapInfo* i) {
         m.setParameter(i); m.setParameter(static_cast<const QZwObjectInfo*>(nullptr)); m.setParameter(noFields);
         m.setParameter(1); m.setParameter("m"); }, 0, true},
    {605, apiMsg605, [](_APiMsg&, const QZwMapInfo*) {}, 0, false},
    {610, apiMsg610, [](_APiMsg&, const QZwMapInfo*) {}, 0, false},
};

TEST_F(Messages, EveryTypeReadsItsParametersAndAnswersInItsOwnType) {
    // Its creation time is one higher than that of the open map, which is enough to make it name
    // another one.
    QZwMapInfo* stale = staleInfo();
    for (const TypeCase& c : kTypes) {
        SCOPED_TRACE(c.type);
        // All rows share one connection, so a stray extra reply from one row would be read by the
        // next and fail its type check.
        _APiMsg request(c.type);
        c.fill(request, stale);
        serve(request, c.function);
        _APiMsg reply;
        Reply r = next(reply);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.error, c.error);
        EXPECT_GE(server->id(), 0) << "a handler's refusal keeps the connection";
    }
    QZwFreeMapInfo(stale);
}

TEST_F(Messages, GarbageParametersCloseTheConnectionWithoutAnAnswer) {
    for (const TypeCase& c : kTypes) {
        SCOPED_TRACE(c.type);
        // Every row needs a new connection, since the row before it has normally closed its own.
        reconnect();
        _APiMsg request(c.type);
        // A text stands where the first parameter should be a map info or, for type 540, a number,
        // so reading fails at once.
        request.setParameter("garbage");
        request.setParameter(-1);
        serve(request, c.function);
        if (c.takesParameters) {
            EXPECT_LT(server->id(), 0);
            _APiMsg reply;
            EXPECT_LT(reply.receive(&client), 0);
        } else {
            // A request without parameters ignores what else it carries.
            _APiMsg reply;
            // The answer must still come, in the request's own type, although the message held two
            // parameters too many.
            EXPECT_EQ(next(reply).type, c.type);
        }
    }
    // A message function never serves another type than its own (or its
    // no-reply twin).
    reconnect();
    // Type 68 lies just beyond 66 and its twin 67. The function has to turn it away by its type,
    // and it closes the connection as it does for a broken message.
    _APiMsg wrongType(66 + 2);
    serve(wrongType, apiMsg66);
    EXPECT_LT(server->id(), 0);
}

}  // namespace
