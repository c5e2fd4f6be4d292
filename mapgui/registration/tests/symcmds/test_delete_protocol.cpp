// Delete and cut with the applications' consent: who is asked, how answers,
// refusals and dead applications end the wait, and what is refused while a
// delete waits.
#include <algorithm>
#include <functional>

#include "SymbolStage.h"

namespace {

using symstage::Question;

// Keeps the order of the question, so a test can compare the result directly where order matters
// and sort it first where it does not.
std::vector<unsigned> idsOf(const Question& q) {
    std::vector<unsigned> out;
    for (const QZwSymbolVerify& v : q) out.push_back(v.symbol_id);
    return out;
}

// The count is part of the text, so a test that compares with it must leave exactly one symbol
// refused.
const char kRefusedOne[] = "1 symbols could not be deleted.\nUse hide to remove the symbol(s).";
// Expected from both the menu's delete and the popup's. A refused cut has a text of its own, with
// the two words the other way round.
const char kInProgress[] = "Delete or cut already in progress.";

// Adds nothing to the stage; GoogleTest takes the class name as the suite name.
class DeleteProtocol : public symstage::SymbolStage {};

// Each symbol needs the consent of both applications. Alpha agrees to A and B, beta agrees to A
// and refuses B: A has two consents and goes, B has one refusal and stays, and the error counts 1.
TEST_F(DeleteProtocol, TwoApplicationsAnswerAndOneRefusalKeepsItsSymbol) {
    Peer& alpha = connectedApp("alpha");
    Peer& beta = connectedApp("beta");
    MapObject* a = object("a");
    MapObject* b = object("b");
    MapSymbol* sa = icon(root, a, "A", {alpha.app, beta.app});
    MapSymbol* sb = icon(root, b, "B", {alpha.app, beta.app});
    // Ids are taken before the delete because the symbols and their objects may be gone
    // afterwards; later checks look things up by id and don't follow these pointers.
    unsigned ida = sa->symbolId(), idb = sb->symbolId();
    QZwObjectId oa = a->objectId();
    select({a, b});

    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    // One confirmation covers the whole delete, not one for each symbol or application.
    ASSERT_EQ(warnings, std::vector<std::string>{"About to delete or cut objects. "});
    std::vector<Question> toAlpha = questionsTo(alpha), toBeta = questionsTo(beta);
    // Both symbols travel in a single question, so an application answers once for the whole
    // delete.
    ASSERT_EQ(toAlpha.size(), 1u);
    ASSERT_EQ(toBeta.size(), 1u);
    // The order counts here: A's entry must come before B's.
    EXPECT_EQ(idsOf(toAlpha[0]), (std::vector<unsigned>{ida, idb}));
    for (const QZwSymbolVerify& v : toAlpha[0]) {
        // Entries go out with the flag already at 1 and with their submap filled in, so an answer
        // can be made from the question itself.
        EXPECT_EQ(v.verified, 1);
        EXPECT_EQ(v.submap_id, root->submapId());
    }
    EXPECT_EQ(toAlpha[0][0].object_id, oa);

    // Without a third argument the answer agrees to everything in the question.
    answer(alpha, toAlpha[0]);
    // One answer is still due: nothing goes yet.
    EXPECT_TRUE(alive(ida));
    EXPECT_TRUE(alive(idb));
    EXPECT_TRUE(errors.empty());

    // The third argument lists the refused ids. This is the last answer due, so it settles both
    // symbols at once.
    answer(beta, toBeta[0], {idb});
    EXPECT_FALSE(alive(ida));
    EXPECT_TRUE(alive(idb));
    EXPECT_EQ(errors, std::vector<std::string>{kRefusedOne});
    // Deleting an object's last symbol deletes the object.
    EXPECT_EQ(map->findMapObject(oa), nullptr);

    // Over: the next delete runs at once.
    errors.clear();
    select({b});
    // B still names both applications. With their interest gone nobody is asked, so the delete can
    // finish inside the call; it would wait for answers again if the interest were removed later.
    beta.app->removeEventInterest(qzwQueryDeleteSymbols);
    alpha.app->removeEventInterest(qzwQueryDeleteSymbols);
    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    EXPECT_FALSE(alive(idb));
    EXPECT_TRUE(errors.empty());
}

// Each application decides about one symbol, so the outcome shows whose silence kept what: alpha's
// death keeps A, beta's consent lets B go.
TEST_F(DeleteProtocol, AnApplicationThatDiesBeforeAnsweringRefusesAndTheDeleteEnds) {
    Peer& alpha = connectedApp("alpha");
    Peer& beta = connectedApp("beta");
    MapObject* a = object("a");
    MapObject* b = object("b");
    unsigned ida = icon(root, a, "A", {alpha.app})->symbolId();
    unsigned idb = icon(root, b, "B", {beta.app})->symbolId();
    select({a, b});

    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    std::vector<Question> toBeta = questionsTo(beta);
    ASSERT_EQ(toBeta.size(), 1u);
    answer(beta, toBeta[0]);
    // Beta was the only application named by B, and it agreed, yet B stays for now. Symbols are
    // not deleted one by one as their consents come in; the whole delete waits for its last
    // answer.
    EXPECT_TRUE(alive(idb)) << "alpha's answer is still due";

    // A fatal failure inside a helper ends only the helper, so this macro is needed to stop the
    // test as well. The death itself stands for alpha's missing answer and counts as a refusal.
    ASSERT_NO_FATAL_FAILURE(dies(alpha));
    EXPECT_TRUE(alive(ida));
    EXPECT_FALSE(alive(idb));
    EXPECT_EQ(errors, std::vector<std::string>{kRefusedOne});

    // The dead application blocks nothing after it.
    errors.clear();
    select({a});
    // A still names the dead application. As no question to it can be outstanding, the cut must be
    // complete when the call returns, which the checks below rely on.
    CutObjects(map, root, window, scopeAllSubmaps, 0);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(alive(ida));
}

TEST_F(DeleteProtocol, AnApplicationThatHangsUpButLivesOnRefusesAtOnce) {
    Peer& alpha = connectedApp("alpha");
    MapObject* a = object("a");
    MapObject* b = object("b");
    unsigned ida = icon(root, a, "A", {alpha.app})->symbolId();
    // B names no application, but it is part of the same delete and so waits for alpha's answer
    // about A.
    unsigned idb = icon(root, b, "B", {})->symbolId();
    select({a, b});

    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    ASSERT_EQ(questionsTo(alpha).size(), 1u);
    EXPECT_TRUE(alive(idb)) << "alpha's answer is still due";
    // No exit is ever reaped: the end of the connection alone settles it.
    ASSERT_NO_FATAL_FAILURE(hangsUp(alpha));
    // Losing the connection has the same result as a death: the symbol that alpha had to decide
    // about stays, the other goes, and one refusal is reported.
    EXPECT_TRUE(alive(ida));
    EXPECT_FALSE(alive(idb));
    EXPECT_EQ(errors, std::vector<std::string>{kRefusedOne});
}

TEST_F(DeleteProtocol, AnApplicationWithAnotherConnectionLeftIsStillWaitedFor) {
    Peer& alpha = connectedApp("alpha");
    // A second process of the same application, connected too.
    Peer& twin = connectedApp("alpha-twin");
    // Moves the twin's connection under alpha's record, which gives alpha two connections. The
    // instance is out of its list while its command and application change, and goes back in as
    // the last step.
    CmdInstance* second = twin.instance;
    twin.command->instances->remove(second);
    twin.app->commandTable()->remove(twin.command);
    alpha.app->commandTable()->add(twin.command);
    second->appInfo->application = alpha.app;
    // From here the question can reach this connection only through alpha's record, not through
    // the twin's own.
    twin.app->removeEventInterest(qzwQueryDeleteSymbols);
    twin.command->instances->add(second);
    MapObject* a = object("a");
    unsigned ida = icon(root, a, "A", {alpha.app})->symbolId();
    select({a});

    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    // The symbol names alpha's record alone, yet the question must reach the second connection.
    std::vector<Question> q = questionsTo(twin);
    ASSERT_EQ(q.size(), 1u);
    // One of two connections ends. That is no refusal yet, because the application can still speak
    // through the other one.
    ASSERT_NO_FATAL_FAILURE(dies(alpha));
    EXPECT_TRUE(alive(ida));
    EXPECT_TRUE(errors.empty()) << "the other connection may still answer";

    // The remaining connection's consent is enough for the whole application; the dead one is not
    // waited for.
    answer(twin, q[0]);
    EXPECT_FALSE(alive(ida));
    // Back to its own record for the teardown.
    alpha.app->commandTable()->remove(twin.command);
    // The event interest removed above is not put back, as no further delete runs in this test.
    twin.app->commandTable()->add(twin.command);
    second->appInfo->application = twin.app;
}

// Two answers are due, alpha's and beta's. The test sends surplus answers first and checks that
// they neither replace beta's nor widen what gets deleted.
TEST_F(DeleteProtocol, OnlyTheAnswerThatIsDueCounts) {
    Peer& alpha = connectedApp("alpha");
    Peer& beta = connectedApp("beta");
    Peer& stranger = connectedApp("stranger");
    MapObject* a = object("a");
    MapObject* other = object("other");
    unsigned ida = icon(root, a, "A", {alpha.app, beta.app})->symbolId();
    unsigned idOther = icon(root, other, "O")->symbolId();
    select({a});

    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    std::vector<Question> toAlpha = questionsTo(alpha);
    ASSERT_EQ(toAlpha.size(), 1u);
    // The stranger is connected like the others, but the symbol does not name it, so it gets no
    // question.
    EXPECT_TRUE(questionsTo(stranger).empty());
    // An application that was not asked, an answer given twice, and a symbol
    // outside the delete: none of them ends the wait or deletes anything.
    answer(stranger, toAlpha[0]);
    answer(alpha, toAlpha[0]);
    answer(alpha, toAlpha[0]);
    // The entry describes a real, living symbol with correct ids. Being outside the selection is
    // therefore the one reason to ignore it.
    Question foreign{QZwSymbolVerify{idOther, root->submapId(), other->objectId(), 1}};
    answer(alpha, foreign);
    // Four answers have come in by now and just one of them counts. A plain counter would have
    // reached two with alpha's repetition and deleted the symbol without beta.
    EXPECT_TRUE(alive(ida)) << "beta has not answered";

    std::vector<Question> toBeta = questionsTo(beta);
    ASSERT_EQ(toBeta.size(), 1u);
    // A due answer with one entry too many: its proper entry must count, and the extra one must
    // neither delete its symbol nor be reported as a refusal.
    Question withForeign = toBeta[0];
    withForeign.push_back(foreign[0]);
    answer(beta, withForeign);
    EXPECT_FALSE(alive(ida));
    EXPECT_TRUE(alive(idOther));
    EXPECT_TRUE(errors.empty());
}

// Who decides about a symbol: the application takes the question, the symbol
// names it, and an exclusive submap belongs to the application that made it.
TEST_F(DeleteProtocol, TheApplicationsAskedFollowInterestSymbolAndSubmapPolicy) {
    Peer& alpha = connectedApp("alpha");
    Peer& beta = connectedApp("beta");
    Peer& deaf = connectedApp("deaf", {});
    MapObject* parent = object("parent");
    icon(root, parent, "P");
    Submap* ofBeta = childOf(parent, "beta's", policyExclusive, beta.app);
    MapObject* x = object("x");
    MapObject* y = object("y");
    // Names all three applications, but deaf has no interest in the question and is passed over,
    // leaving alpha and beta.
    unsigned shared = icon(root, x, "X", {alpha.app, beta.app, deaf.app})->symbolId();
    // Alpha is named here too, yet the submap is exclusive to beta, so beta alone is asked. Alpha
    // thus gets one entry in all and beta three.
    unsigned exclusive = icon(ofBeta, x, "X2", {alpha.app, beta.app})->symbolId();
    unsigned onlyBeta = icon(root, y, "Y", {beta.app})->symbolId();
    select({x, y});

    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    struct Case {
        Peer* peer;
        std::vector<unsigned> asked;
    } cases[] = {
        {&alpha, {shared}},
        {&beta, {shared, exclusive, onlyBeta}},
        {&deaf, {}},
    };
    // Collects the questions so that no answer is sent before every application's question has
    // been checked.
    std::map<Peer*, Question> got;
    for (const Case& c : cases) {
        std::vector<Question> q = questionsTo(*c.peer);
        if (c.asked.empty()) {
            EXPECT_TRUE(q.empty()) << c.peer->app->name();
            continue;
        }
        ASSERT_EQ(q.size(), 1u) << c.peer->app->name();
        std::vector<unsigned> ids = idsOf(q[0]);
        // Both sides are sorted, since this test fixes who is asked about what and not the order
        // of the entries.
        std::sort(ids.begin(), ids.end());
        std::vector<unsigned> want = c.asked;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(ids, want) << c.peer->app->name();
        got[c.peer] = q[0];
    }
    // Both entries exist here because the ASSERT in the loop leaves the test when a question is
    // missing; otherwise operator[] would quietly create an empty one.
    answer(alpha, got[&alpha]);
    answer(beta, got[&beta]);
    for (unsigned id : {shared, exclusive, onlyBeta}) EXPECT_FALSE(alive(id)) << id;
}

// The connected application has no interest in the question, so a mere connection must not cause a
// wait. The checks follow each call directly, with no answer between.
TEST_F(DeleteProtocol, WithNobodyToAskTheDeleteIsDoneBeforeTheCommandReturns) {
    connectedApp("uninterested", {});
    MapObject* a = object("a");
    MapObject* parent = object("parent");
    icon(root, parent, "P");
    Submap* other = childOf(parent, "other");
    unsigned here = icon(root, a, "A")->symbolId();
    unsigned there = icon(other, a, "A'")->symbolId();
    select({a});
    // This submap only: the object's other symbol stays.
    DeleteObjects(map, root, window, scopeThisSubmap, 0);
    EXPECT_FALSE(alive(here));
    EXPECT_TRUE(alive(there));
    // The object survives because one symbol of it is left in the other submap.
    ASSERT_NE(map->findMapObject(a->objectId()), nullptr);
    select({a});
    // This takes the object's last symbol and with it the object, so the pointer must not be used
    // after this call.
    DeleteObjects(map, other, window, scopeAllSubmaps, 0);
    EXPECT_FALSE(alive(there));
    EXPECT_TRUE(errors.empty());
}

// Each case has one single obstacle: the first would confirm but has nothing selected, the second
// has a selection but answers the confirmation with 2.
TEST_F(DeleteProtocol, RefusalsBeforeTheDeleteStartsChangeNothing) {
    MapObject* a = object("a");
    unsigned id = icon(root, a, "A")->symbolId();
    struct Case {
        const char* name;
        bool select;
        int answer;
        std::string error;
    } cases[] = {
        {"empty selection", false, 1, "Cannot perform operation. Selection list empty. "},
        {"cancelled", true, 2, ""},
    };
    for (const Case& c : cases) {
        errors.clear();
        // Set before the command runs, because the confirmation is answered during the call.
        warningAnswer = c.answer;
        if (c.select)
            select({a});
        else
            select({});
        DeleteObjects(map, root, window, scopeAllSubmaps, 0);
        EXPECT_TRUE(alive(id)) << c.name;
        if (c.error.empty())
            EXPECT_TRUE(errors.empty()) << c.name;
        else
            EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.name;
    }
    // Neither left anything in progress.
    warningAnswer = 1;
    errors.clear();
    select({a});
    // The same command with a selection and the answer 1 goes through at once, which it could not
    // do if a refused attempt still counted as in progress.
    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    EXPECT_FALSE(alive(id));
    EXPECT_TRUE(errors.empty());
}

// While answers are due every other delete or cut is refused, and a paste
// after a cut; a hide runs.
TEST_F(DeleteProtocol, ASecondDeleteOrCutWhileOneWaitsIsRefusedAndAHideRuns) {
    Peer& alpha = connectedApp("alpha");
    MapObject* a = object("a");
    MapObject* b = object("b");
    unsigned ida = icon(root, a, "A", {alpha.app})->symbolId();
    // B names no application, so a delete of it would need no wait. If one of the commands below
    // were let through, B would be gone at once and the check would see it.
    MapSymbol* sb = icon(root, b, "B");
    select({a});
    // The waiting command is a cut and not a delete, because the paste case depends on a cut being
    // unfinished.
    CutObjects(map, root, window, scopeAllSubmaps, 0);
    ASSERT_EQ(questionsTo(alpha).size(), 1u);

    struct Case {
        const char* name;
        std::function<void()> run;
        std::string error;
    } cases[] = {
        {"delete", [&] { DeleteObjects(map, root, window, scopeAllSubmaps, 0); }, kInProgress},
        {"cut", [&] { CutObjects(map, root, window, scopeAllSubmaps, 0); }, "Cut or delete already in progress."},
        {"popup delete", [&] { DeleteSymbol(window, sb); }, kInProgress},
        {"paste", [&] { PasteObjects(map, root, window); }, "Unable to paste until cut completes."},
    };
    for (const Case& c : cases) {
        errors.clear();
        warnings.clear();
        // Selected anew for each case, so that an empty selection cannot be what stops the
        // command.
        select({b});
        c.run();
        EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.name;
        // The refusal comes before the confirmation: the user is not asked about something that
        // cannot start.
        EXPECT_TRUE(warnings.empty()) << c.name;
        EXPECT_TRUE(alive(sb->symbolId())) << c.name;
    }
    EXPECT_TRUE(questionsTo(alpha).empty()) << "a refused command asks nobody";

    errors.clear();
    select({b});
    // Hiding deletes nothing and needs no consent, so it works beside the waiting cut. A being
    // alive afterwards shows that it did not end that cut either.
    HideObjects(map, root, window, scopeAllSubmaps, 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(sb->isHidden());
    EXPECT_TRUE(alive(ida));
}

// A delete refused because there is no map or the map synchronises leaves the
// one that waits as it was: its answers still end it.
TEST_F(DeleteProtocol, ARefusedDeleteLeavesTheWaitingOneIntact) {
    Peer& alpha = connectedApp("alpha");
    MapObject* a = object("a");
    MapObject* b = object("b");
    unsigned ida = icon(root, a, "A", {alpha.app})->symbolId();
    unsigned idb = icon(root, b, "B", {alpha.app})->symbolId();
    select({a});
    CutObjects(map, root, window, scopeAllSubmaps, 0);
    std::vector<Question> q = questionsTo(alpha);
    ASSERT_EQ(q.size(), 1u);

    // The field named on is the map handed to the command, and syncs is the synchronisation count
    // set on the real map while it runs.
    struct Case {
        const char* name;
        Map* on;
        int syncs;
        std::string error;
    } cases[] = {
        {"no map", nullptr, 0, "No map currently open."},
        {"synchronising", map, 1,
         "Cannot perform operation at this time.\nApplications are unable to respond during map "
         "synchronization.\nRetry when synchronization completes."},
    };
    for (const Case& c : cases) {
        errors.clear();
        map->syncCount = c.syncs;
        select({b});
        // A cut is waiting here, yet the expected text is about the map or the synchronisation.
        // Those checks come before the one for a command in progress.
        DeleteObjects(c.on, root, window, scopeAllSubmaps, 0);
        map->syncCount = 0;
        EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.name;
        // Still the cut in progress.
        errors.clear();
        // Paste serves as the probe, as its error shows that the cut is still waiting. The count
        // is back at 0 by then, so synchronisation cannot be the cause of the refusal.
        PasteObjects(map, root, window);
        EXPECT_EQ(errors, std::vector<std::string>{"Unable to paste until cut completes."}) << c.name;
    }
    EXPECT_TRUE(questionsTo(alpha).empty());
    errors.clear();
    // This is the answer to the question sent before the refused deletes, and it must still be the
    // one that is due.
    answer(alpha, q[0]);
    EXPECT_FALSE(alive(ida)) << "the cut ended with its answer";
    // B was selected during the refused deletes but did not become part of the cut: it stays on
    // the map, and the clipboard holds one symbol, A's.
    EXPECT_TRUE(alive(idb));
    ASSERT_NE(map->clipboard()->symbols(), nullptr);
    EXPECT_EQ(map->clipboard()->symbols()->size(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DeleteProtocol, TheSynchronisingRefusalsOfEachCommandForm) {
    MapObject* a = object("a");
    MapSymbol* s = icon(root, a, "A");
    select({a});
    // Stays at 1 through all cases. The symbol names no application, so the refusal does not
    // depend on whether somebody would have to be asked.
    map->syncCount = 1;
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* error;
    } cases[] = {
        {"cut", [&] { CutObjects(map, root, window, scopeAllSubmaps, 0); },
         "Cannot perform cut operation at this time.\nApplications are unable to respond during map "
         "synchronization.\nRetry when synchronization completes."},
        {"popup delete", [&] { DeleteSymbol(window, s); },
         "Cannot delete this symbol at this time.\nApplications are unable to respond during map "
         "synchronization.\nRetry when synchronization completes."},
        {"cut without a map", [&] { CutObjects(nullptr, nullptr, window, scopeAllSubmaps, 0); },
         "No map currently open."},
    };
    for (const Case& c : cases) {
        errors.clear();
        // Nothing is deleted in any case, so the symbol pointer stays valid from one to the next.
        c.run();
        EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.name;
        EXPECT_TRUE(alive(s->symbolId())) << c.name;
    }
    map->syncCount = 0;
}

// The window on which the delete started is destroyed before the answers
// arrive: the refusal is still reported, and nothing reads the dead window.
TEST_F(DeleteProtocol, AClosedWindowStillGetsItsRefusalReported) {
    Peer& alpha = connectedApp("alpha");
    MapObject* a = object("a");
    unsigned ida = icon(root, a, "A", {alpha.app})->symbolId();
    select({a});
    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    std::vector<Question> q = questionsTo(alpha);
    ASSERT_EQ(q.size(), 1u);
    delete window;  // its destructor forgets it as the delete's window
    // The fixture's pointer is cleared too, so nothing later reaches the dead window through it.
    window = nullptr;
    // A refusal is sent and not a consent, because it is the refusal that needs a message, and
    // this one has to appear without the window that started the delete.
    answer(alpha, q[0], {ida});
    EXPECT_TRUE(alive(ida));
    EXPECT_EQ(errors, std::vector<std::string>{kRefusedOne});
}

// The map closes while answers are due: the answers touch nothing of it, and
// the delete does not block the next map's commands.
TEST_F(DeleteProtocol, AMapClosedWhileAnswersAreDueIsNeverTouchedAndBlocksNothing) {
    Peer& alpha = connectedApp("alpha");
    MapObject* a = object("a");
    unsigned ida = icon(root, a, "A", {alpha.app})->symbolId();
    select({a});
    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    std::vector<Question> q = questionsTo(alpha);
    ASSERT_EQ(q.size(), 1u);

    atlas->clearMap();
    // Runs with no symbol and no open map while the old delete is unanswered. It must not be
    // refused as in progress, which the empty error list below confirms.
    DeleteSymbol(window, nullptr);
    // Sent before the map is put back, so the consent arrives while its map is closed.
    answer(alpha, q[0]);
    atlas->setMap(map);
    EXPECT_TRUE(alive(ida)) << "deleted from a closed map";
    EXPECT_TRUE(errors.empty());

    // A delete whose answers never came before the close is wound up when
    // the next map's first delete comes.
    select({a});
    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    ASSERT_EQ(questionsTo(alpha).size(), 1u);
    atlas->clearMap();
    auto* next = new ActiveMap(atlas, "next", nullptr, nullptr, layoutNone, 0);
    ASSERT_TRUE(next->isOpen());
    next->endBatchMode(batchCreate);
    atlas->setMap(next);
    MapObject* n = next->createMapObject("n", nullptr, nullptr);
    ASSERT_NE(n, nullptr);
    next->beginBatchMode(batchCreate);
    MapSymbol* sn = next->rootSubmap()->createIconSymbol(nullptr, n, static_cast<SymbolType*>(nullptr), "N", 0u,
                                                         statusNormal, sourceObject, nullptr, nullptr);
    next->endBatchMode(batchCreate);
    ASSERT_NE(sn, nullptr);
    // Taken now because the symbol will be gone. It names no application, so its delete has nobody
    // to wait for except, wrongly, the old one.
    unsigned idn = sn->symbolId();
    next->selectionList()->select(n);
    DeleteObjects(next, next->rootSubmap(), window, scopeAllSubmaps, 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(next->findMapSymbol(idn), nullptr);
    atlas->clearMap();
    // The atlas lets go of the map before it is deleted and gets the first map back afterwards, so
    // it does not point to a deleted map in between.
    delete next;
    atlas->setMap(map);
    // Winding up the unanswered delete counts as no consent: A is still there.
    EXPECT_TRUE(alive(ida));
}

TEST_F(DeleteProtocol, AnswersWithNothingInProgressAreIgnored) {
    Peer& alpha = connectedApp("alpha");
    MapObject* a = object("a");
    MapSymbol* s = icon(root, a, "A", {alpha.app});
    // Built by hand from a living symbol with correct ids, so only the lack of a waiting delete
    // can make the answer void.
    Question q{QZwSymbolVerify{s->symbolId(), root->submapId(), a->objectId(), 1}};
    answer(alpha, q);
    SymbolVerifyReply(alpha.app, nullptr);
    SymbolVerifyReply(nullptr, nullptr);
    // Called directly with nothing waiting, it must return without deleting or reporting anything.
    FinishDelete();
    EXPECT_TRUE(alive(s->symbolId()));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
