// The verification of a new connection: event 11 to the one application
// chosen, a second one refused while it waits, the answer by request 570 as
// the application server takes it (only the asked application's counts),
// and the time-out after queryTimeout seconds.
#include "ConnStage.h"

#include "appmgr/Requests.h"
#include "objdialogs/FieldBinding.h"

namespace {

using connstage::ConnStage;

// The tests follow one verification from verify to its end by an answer, a time-out or a reset,
// each of which must leave nothing pending and no timer running. SetUp brings the dialog to the
// describing state, since verify fails without a window. The fake add dialog's verifyReply is
// hooked by listen, which stores each call as a record here, while answer plays the application's
// side. Tests then compare the stored records with the dialog's pending flag, application and
// timer.
struct Verdict {
    const void* box;
    App* app;
    // Keeps only whether a value list came, not the pointer, because answer frees its list as soon
    // as the request returns.
    bool withValues;
    std::string message;
    int valid;
    int claim;
};

class AddConnVerifyTest : public ConnStage {
protected:
    void SetUp() override {
        ConnStage::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it is checked
        // here before the stage is used.
        if (HasFatalFailure()) return;
        a = icon(root, "a");
        b = icon(root, "b");
        w = windowOf(root);
        ASSERT_NE(w, nullptr);
        d = open();
        ASSERT_NE(d, nullptr);
        choose(d, ethernet);
        ASSERT_EQ(pickEnd(w, a), "");
        ASSERT_EQ(pickEnd(w, b), "");
        ASSERT_EQ(AddConn::selecting, connDescribing);
        addDialogs();
        listen();
    }
    // What the add dialog is told, kept past qzfake::clear.
    void listen() {
        qzfake::onCall<void, App*, FieldBindList*, const char*, int, int>(
            "AddDescribe::verifyReply",
            [this](const void* self, App* app, FieldBindList* values, const char* message, int valid, int claim) {
                // A null message is stored as an empty string, since a std::string cannot be built
                // from null.
                verdicts.push_back(Verdict{self, app, values != nullptr, message != nullptr ? message : "", valid,
                                           claim});
            });
    }
    // Request 570 as the server takes it from the peer's connection.
    void answer(Peer* from, int verified, int claim, const char* message) {
        // The list belongs to this helper and is freed after the call, so the receiver has to
        // finish with it or copy it before returning.
        QZwFieldBindList* values = levelBinding(4);
        EXPECT_EQ(qzwVerifyConnect(from->instance->appInfo, nullptr, nullptr, nullptr, values, verified, claim,
                                   message),
                  0);
        QZwDbFreeFieldBindList(values);
    }

    MapSymbol* a = nullptr;
    MapSymbol* b = nullptr;
    Main_win* w = nullptr;
    AddConn* d = nullptr;
    std::vector<Verdict> verdicts;
    FieldBindList fields;
    FieldBindList entered;
};

TEST_F(AddConnVerifyTest, TheAskedApplicationsAnswerReachesTheAddDialog) {
    Peer* checker = connectedApp("Checker", {11, 12}, false);
    Peer* other = connectedApp("Other", {11, 12}, false);
    // A result of 0 means the question was sent and the answer will come later through
    // verifyReply; -1 means nothing was sent.
    ASSERT_EQ(d->verify(checker->app, &fields, &entered), 0);
    EXPECT_TRUE(d->verifyPending);
    EXPECT_EQ(d->verifyApp, checker->app);
    EXPECT_NE(d->verifyTimer, nullptr);
    std::vector<Event> sent = receivedBy(checker);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 11);
    EXPECT_TRUE(receivedBy(other).empty());

    // A second verification while one waits is refused and sends nothing.
    std::string shown;
    answerError(&shown);
    EXPECT_EQ(d->verify(other->app, &fields, &entered), -1);
    stopAnswering();
    EXPECT_EQ(shown, "Verify currently in process.  Please \"Cancel\" first");
    EXPECT_TRUE(receivedBy(other).empty());
    // The refusal must leave the first verification untouched, or the answer still to come would
    // be matched against the wrong application.
    EXPECT_EQ(d->verifyApp, checker->app);

    // The counts are running totals over rows that must stay in this order: 0 after the stranger's
    // answer, 1 after the checker's, and still 1 after its repeat.
    const struct {
        const char* label;
        Peer* from;
        const char* message;
        size_t verdictsAfter;
    } answers[] = {
        {"another application's answer is ignored", other, "not mine", 0},
        {"the asked application's answer is passed on", checker, "fine", 1},
        {"a second answer finds nobody waiting", checker, "late", 1},
    };
    for (const auto& k : answers) {
        SCOPED_TRACE(k.label);
        answer(k.from, 1, 1, k.message);
        EXPECT_EQ(verdicts.size(), k.verdictsAfter);
    }
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].box, d->connDescribe);
    EXPECT_EQ(verdicts[0].app, checker->app);
    EXPECT_TRUE(verdicts[0].withValues);
    EXPECT_EQ(verdicts[0].message, "fine");
    EXPECT_EQ(verdicts[0].valid, 1);
    EXPECT_EQ(verdicts[0].claim, 1);
    EXPECT_FALSE(d->verifyPending);
    EXPECT_EQ(d->verifyTimer, nullptr);
    EXPECT_EQ(d->verifyApp, nullptr);

    // Once answered, the next verification goes out again.
    ASSERT_EQ(d->verify(other->app, &fields, &entered), 0);
    EXPECT_EQ(receivedBy(other).size(), 1u);
}

TEST_F(AddConnVerifyTest, WithoutAnAnswerTheVerificationTimesOut) {
    Peer* silent = connectedApp("Silent", {11}, false);
    ASSERT_EQ(d->verify(silent->app, &fields, &entered), 0);
    // The limit of the wait is only an upper bound; pumping stops as soon as the time-out has
    // delivered its verdict.
    ASSERT_TRUE(pumpUntil([&] { return !verdicts.empty(); }, 6000));
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].app, silent->app);
    // A time-out is reported through the same call as an answer, with no values and with valid and
    // claim both 0, so the add dialog needs no separate path.
    EXPECT_FALSE(verdicts[0].withValues);
    EXPECT_EQ(verdicts[0].message, "Application didn't respond");
    EXPECT_EQ(verdicts[0].valid, 0);
    EXPECT_EQ(verdicts[0].claim, 0);
    EXPECT_FALSE(d->verifyPending);
    EXPECT_EQ(d->verifyApp, nullptr);
    EXPECT_TRUE(XTimer::xtimer->isIdle());
    // The answer after the time-out is dropped.
    answer(silent, 1, 0, "too late");
    EXPECT_EQ(verdicts.size(), 1u);
}

TEST_F(AddConnVerifyTest, TheEndOfTheAddEndsAWaitingVerificationSilently) {
    Peer* checker = connectedApp("Checker", {11}, false);
    ASSERT_EQ(d->verify(checker->app, &fields, &entered), 0);
    d->reset();
    EXPECT_FALSE(d->verifyPending);
    EXPECT_EQ(d->verifyTimer, nullptr);
    EXPECT_TRUE(XTimer::xtimer->isIdle());
    answer(checker, 1, 0, "after the end");
    // The condition is never true, so the loop runs for the full time and gives a timer left
    // behind the chance to fire and add a verdict.
    pumpUntil([] { return false; }, 2500);
    EXPECT_TRUE(verdicts.empty());
    // Without a window there is nothing to verify.
    EXPECT_EQ(d->verify(checker->app, &fields, &entered), -1);
}

}  // namespace
