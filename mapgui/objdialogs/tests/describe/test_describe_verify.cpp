// The verification of a description's entered values by one application:
// the refusals in their order, the query (event 7) and its time-out, the
// answers that count and those that are ignored, and the one time-out a
// description may hold.
#include <gtest/gtest.h>

#include "DescribeStage.h"

#include "objdialogs/FieldBinding.h"

namespace {

using describetest::DescribeStage;
using describetest::Sent;

class DescribeVerify : public DescribeStage {
protected:
    Peer* checker = nullptr;
    Describe* d = nullptr;
    MapObject* o = nullptr;

    void SetUp() override {
        DescribeStage::SetUp();
        if (HasFatalFailure()) return;
        checker = connectedApp("checker", {7}, false);
        o = object("checked", 3, nullptr);
        d = described(o);
        ASSERT_NE(d, nullptr);
    }

    // The entered values: level `level`.
    std::unique_ptr<FieldBindList> entered(int level) {
        QZwFieldBindList* v = values(level);
        auto list = std::make_unique<FieldBindList>(v);
        QZwDbFreeFieldBindList(v);
        return list;
    }
    static std::vector<qzfake::Call> replies() { return qzfake::callsTo("AddDescribe::verifyReply"); }
    void answer(App* app, int level, int result, const char* message) {
        QZwFieldBindList* v = values(level);
        QZwObjectId id = o->objectId();
        Describe::verifyResponse(app, &id, v, result, message);
        QZwDbFreeFieldBindList(v);
    }
};

TEST_F(DescribeVerify, TheQueryGoesToTheOneApplicationAndItsAnswerReachesTheBox) {
    Peer* other = connectedApp("other", {7}, false);
    auto values = entered(11);
    ASSERT_EQ(d->verify(checker->app, values.get()), 0);
    std::vector<Sent> sent = describeEvents(checker);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 7);
    EXPECT_EQ(sent[0].object, o->objectId());
    EXPECT_EQ(sent[0].level, 11);
    EXPECT_TRUE(describeEvents(other).empty());
    EXPECT_TRUE(d->verifyPending);
    ASSERT_NE(d->verifyTimer, nullptr);
    EXPECT_EQ(d->verifyTimer->seconds, 120u) << "queryTimeout's default";
    EXPECT_EQ(d->verifyApp, checker->app);

    // Another application's answer is not the one awaited.
    answer(other->app, 12, 1, "not yours");
    EXPECT_TRUE(replies().empty());
    EXPECT_TRUE(d->verifyPending);
    EXPECT_EQ(timersPending(), 1u);

    answer(checker->app, 13, 1, "fine");
    auto r = replies();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].self, static_cast<const void*>(d->dialog));
    EXPECT_EQ(r[0].args[0], qzfake::text(checker->app));
    EXPECT_NE(r[0].args[1], "null");
    EXPECT_EQ(r[0].args[2], "\"fine\"");
    EXPECT_EQ(r[0].args[3], "1");
    EXPECT_EQ(r[0].args[4], "0");
    EXPECT_FALSE(d->verifyPending);
    EXPECT_EQ(d->verifyTimer, nullptr);
    EXPECT_EQ(d->verifyApp, nullptr);
    EXPECT_TRUE(XTimer::xtimer->isIdle());

    // A second answer to the same query changes nothing.
    answer(checker->app, 14, 0, "again");
    EXPECT_EQ(replies().size(), 1u);
}

// The box sees the answer's values: a copy it may keep no longer than the
// call, made from what the application sent.
TEST_F(DescribeVerify, TheBoxIsHandedTheAnsweredValues) {
    int seen = -1;
    qzfake::onCall<void, App*, FieldBindList*, const char*, int, int>(
        "AddDescribe::verifyReply", [&](const void*, App*, FieldBindList* answered, const char*, int, int) {
            QZwFieldBindList* v = answered != nullptr ? answered->toBindList() : nullptr;
            seen = levelOf(v);
            FieldBindList::freeBindList(v);
        });
    auto values = entered(20);
    ASSERT_EQ(d->verify(checker->app, values.get()), 0);
    answer(checker->app, 21, 1, "");
    EXPECT_EQ(seen, 21);
}

struct RefusalCase {
    const char* label;
    bool snapshot;
    bool readOnlyMap;
    bool readOnlySubmap;
    bool removed;
    const char* error;
};

TEST_F(DescribeVerify, RefusalsComeInTheirOrderAndSendNothing) {
    const RefusalCase cases[] = {
        {"read-only submap", false, false, true, false, "Can't do Verify on a read only submap."},
        {"removed object", false, false, false, true, "Map object no longer exists."},
        {"read-only map before the submap and the object", false, true, true, true,
         "Can't do Verify on a read only map."},
        {"snapshot", true, false, false, false, "Can't do Verify on a snapshot."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        closeAll();
        qzfake::clear();
        scriptBoxes();
        Snapshot* snap = nullptr;
        MapObject* target = object(c.label, 2, nullptr);
        QZwObjectId id = target->objectId();
        if (c.snapshot) {
            map->writeIfModified();
            mapinfo* record = map->createSnapshot(("s" + std::to_string(id)).c_str(), "");
            ASSERT_NE(record, nullptr);
            snap = map->openSnapshot(record->snapshotDir);
            ASSERT_NE(snap, nullptr);
            target = snap->findMapObject(id);
            ASSERT_NE(target, nullptr);
        }
        Describe::describeObject(c.snapshot ? nullptr : window, target);
        Describe* v = openOn(target);
        ASSERT_NE(v, nullptr);
        v->readOnlySubmap = c.readOnlySubmap;
        if (c.removed) removeObject(target);
        if (c.readOnlyMap) map->record()->state |= mapReadOnly;
        std::string shown;
        answerError(&shown);
        auto values = entered(5);
        EXPECT_EQ(v->verify(checker->app, values.get()), -1);
        pumpPending();
        stopAnswering();
        map->record()->state &= ~static_cast<unsigned>(mapReadOnly);
        EXPECT_EQ(shown, c.error);
        EXPECT_TRUE(describeEvents(checker).empty());
        EXPECT_FALSE(v->verifyPending);
        EXPECT_EQ(v->verifyTimer, nullptr);
        EXPECT_TRUE(XTimer::xtimer->isIdle());
        closeAll();
        if (snap != nullptr) map->closeOpenSnapshot();
    }
}

TEST_F(DescribeVerify, NoAnswerInTimeSaysSoAndALaterAnswerIsIgnored) {
    setQueryTimeout(1);
    auto values = entered(6);
    ASSERT_EQ(d->verify(checker->app, values.get()), 0);
    EXPECT_EQ(d->verifyTimer->seconds, 1u);
    EXPECT_TRUE(pumpUntil([] { return !replies().empty(); }, 5000));
    auto r = replies();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].args[0], qzfake::text(checker->app));
    EXPECT_EQ(r[0].args[1], "null");
    EXPECT_EQ(r[0].args[2], "\"Application didn't respond.\"");
    EXPECT_EQ(r[0].args[3], "0");
    EXPECT_FALSE(d->verifyPending);
    EXPECT_EQ(d->verifyApp, nullptr);
    EXPECT_TRUE(XTimer::xtimer->isIdle()) << "the fired record is forgotten";

    answer(checker->app, 7, 1, "too late");
    EXPECT_EQ(replies().size(), 1u);
}

// Closing the box with a query out: no message, no time-out left to fire
// into the freed description, and the answer finds nobody.
TEST_F(DescribeVerify, ClosingWhileWaitingCancelsTheTimeOutSilently) {
    setQueryTimeout(1);
    auto values = entered(8);
    ASSERT_EQ(d->verify(checker->app, values.get()), 0);
    boxes[0]->cancelAction();
    EXPECT_EQ(openOn(o), nullptr);
    EXPECT_TRUE(XTimer::xtimer->isIdle());
    pumpUntil([] { return false; }, 1500);
    answer(checker->app, 9, 1, "after the close");
    EXPECT_TRUE(replies().empty());
}

// A second verification while one is pending: the first one's time-out is
// removed, so only one can fire, and only the second application counts.
TEST_F(DescribeVerify, ASecondVerificationReplacesThePendingOne) {
    Peer* second = connectedApp("second", {7}, false);
    setQueryTimeout(1);
    auto values = entered(10);
    ASSERT_EQ(d->verify(checker->app, values.get()), 0);
    TimerRecord* first = d->verifyTimer;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(d->verify(second->app, values.get()), 0);
    EXPECT_EQ(timersPending(), 1u);
    EXPECT_EQ(d->verifyApp, second->app);
    EXPECT_EQ(describeEvents(second).size(), 1u);

    answer(checker->app, 1, 1, "first");
    EXPECT_TRUE(replies().empty());
    // The one time-out left fires once.
    EXPECT_TRUE(pumpUntil([] { return !replies().empty(); }, 5000));
    pumpUntil([] { return false; }, 1200);
    EXPECT_EQ(replies().size(), 1u);
    EXPECT_EQ(replies()[0].args[0], qzfake::text(second->app));
}

// The box may close while it shows the outcome (its own error box runs the
// event loop): the description has finished with the verification first.
TEST_F(DescribeVerify, TheBoxClosingOverTheOutcomeEndsTheDescriptionCleanly) {
    for (bool timeOut : {false, true}) {
        SCOPED_TRACE(timeOut ? "time-out" : "answer");
        if (openOn(o) == nullptr) d = described(o);
        ASSERT_NE(d, nullptr);
        qzfake::onCall<void, App*, FieldBindList*, const char*, int, int>(
            "AddDescribe::verifyReply", [](const void* self, App*, FieldBindList*, const char*, int, int) {
                static_cast<AddDescribe*>(const_cast<void*>(self))->cancelAction();
            });
        setQueryTimeout(1);
        auto values = entered(4);
        ASSERT_EQ(d->verify(checker->app, values.get()), 0);
        if (timeOut)
            EXPECT_TRUE(pumpUntil([this] { return openOn(o) == nullptr; }, 5000));
        else
            answer(checker->app, 5, 1, "ok");
        EXPECT_EQ(openOn(o), nullptr);
        EXPECT_EQ(replies().size(), 1u);
        EXPECT_TRUE(XTimer::xtimer->isIdle());
        qzfake::clear();
        scriptBoxes();
    }
}

TEST_F(DescribeVerify, AnswersForObjectsWithoutAnOpenDescriptionAreDropped) {
    MapObject* quiet = object("undescribed", 1, nullptr);
    QZwObjectId id = quiet->objectId();
    QZwFieldBindList* v = values(2);
    Describe::verifyResponse(checker->app, &id, v, 1, "nobody asked");
    Describe::verifyResponse(checker->app, nullptr, v, 1, "no object");
    QZwDbFreeFieldBindList(v);
    EXPECT_TRUE(replies().empty());
    EXPECT_TRUE(d->verifyPending == false);
}

}  // namespace
