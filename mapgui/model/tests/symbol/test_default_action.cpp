// The default action of explode symbols on a real X server: the user-submap
// query runs its nested event loop with the real timer list, and the
// applications' answers arrive as the loop serves them. The query's wait is
// shortened to one second for the cases nobody answers.
#include <gtest/gtest.h>

#include "qzguitest.h"

#include <functional>
#include <string>
#include <vector>

#include "SymbolWorld.h"
#include "registration/XTimer.h"
#include "widgets/Dialogs.h"

using namespace symtest;

namespace {

struct Later {
    std::function<void()> run;
};

void runLater(XtPointer data, XtIntervalId*) {
    auto* later = static_cast<Later*>(data);
    later->run();
    delete later;
}

class DefaultAction : public qzgui::GuiTest {
protected:
    World w;
    Submap* submap = nullptr;
    MapObject* object = nullptr;
    TestIcon* symbol = nullptr;
    std::vector<App*> asked;  // in the order the queries went out
    // The view container of the window acted in: only handed on.
    char viewHandle = 0;
    ZrInterface* view = reinterpret_cast<ZrInterface*>(&viewHandle);

    void SetUp() override {
        qzgui::GuiTest::SetUp();
        if (HasFatalFailure()) return;
        app_c = app();
        new XTimer(app());
        MapSymbol::userSubmapQueryTimeout = 1;
        w.open("defaults");
        if (HasFatalFailure()) return;
        submap = w.submap(1);
        object = w.object("router");
    }
    void TearDown() override {
        w.close();
        delete XTimer::xtimer;
        XTimer::xtimer = nullptr;
        MapSymbol::userSubmapQueryTimeout = 30;
        qzgui::GuiTest::TearDown();
    }

    // Runs through the event loop, as an application's request would.
    void later(std::function<void()> run) { XtAppAddTimeOut(app(), 5, runLater, new Later{std::move(run)}); }

    // The symbol, with the applications as its own, in order.
    void makeSymbol(const std::vector<App*>& apps) {
        SimpleAppList list;
        for (App* a : apps) list.insert(a);
        Make k;
        k.apps = &list;
        symbol = w.icon(submap, object, k);
    }

    // Each asked application's answer: what it does when asked.
    void onQuery(const std::function<void(App*)>& answer) {
        qzfake::onCall<void, QZwSymbolInfo*, QZwSubmapInfo*>(
            "App::sendUserSubmapCreate", [this, answer](const void* p, QZwSymbolInfo* info, QZwSubmapInfo* sub) {
                App* a = maptest::self<App>(p);
                EXPECT_EQ(info->symbol_id, symbol->symbolId());
                EXPECT_EQ(sub->submap_id, submap->submapId());
                asked.push_back(a);
                answer(a);
            });
    }
};

TEST_F(DefaultAction, AnObjectWithAChildSubmapOpensItWithoutAskingAnyone) {
    App* a = w.m.app("Creator", {29});
    makeSymbol({a});
    Submap* child = w.submap(2);
    object->childSubmap_ = child;
    EXPECT_EQ(symbol->defaultAction(7, view), 0);
    ASSERT_EQ(callCount("MapObject::openChildSubmap"), 1);
    EXPECT_EQ(qzfake::callsTo("MapObject::openChildSubmap")[0].args,
              (std::vector<std::string>{"7", qzfake::text(view)}));
    EXPECT_EQ(callCount("MapObject::sendObjectOpenedEvent"), 1);
    EXPECT_EQ(callCount("App::sendUserSubmapCreate"), 0);
    object->childSubmap_ = nullptr;

    // Read-only: the object's own warning, still nobody asked, no dialog.
    w.m.map->record_->state |= mapReadOnly;
    EXPECT_EQ(symbol->defaultAction(0), 0);
    EXPECT_EQ(callCount("MapObject::openChildSubmap"), 2);
    EXPECT_EQ(qzfake::callsTo("MapObject::openChildSubmap")[1].args[1], "null");
    EXPECT_EQ(callCount("App::sendUserSubmapCreate"), 0);
    EXPECT_EQ(callCount("SubmapDesc::createChildSubmap"), 0);
    w.m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
}

struct Walk {
    const char* what;
    int answers[2];       // -1: no answer, the query times out
    bool createsChild[2];
    size_t wantAsked;
    bool wantOpened;
};

TEST_F(DefaultAction, TheApplicationsAreAskedInTurnUntilOneCreatesTheChildSubmap) {
    const Walk cases[] = {
        {"the first says no, the second creates it", {0, 1}, {false, true}, 2, true},
        {"a yes without a child submap does not stop the walk", {1, 0}, {false, false}, 2, false},
        {"the first creates it, the second is not asked", {1, 0}, {true, false}, 1, true},
        {"nobody answers: each query times out, then the dialog", {-1, -1}, {false, false}, 2, false},
    };
    App* first = w.m.app("First", {29});
    App* bystander = w.m.app("Bystander", {17});
    App* second = w.m.app("Second", {29});
    makeSymbol({first, bystander, second});
    Submap* child = w.submap(2);
    for (const Walk& c : cases) {
        SCOPED_TRACE(c.what);
        int opened = callCount("MapObject::openChildSubmap");
        int dialogs = callCount("SubmapDesc::createChildSubmap");
        int announced = callCount("MapObject::sendObjectOpenedEvent");
        asked.clear();
        object->childSubmap_ = nullptr;
        onQuery([&](App* a) {
            int n = a == first ? 0 : 1;
            if (c.answers[n] < 0) return;
            later([&, a, n] {
                // A second double-click while waiting starts nothing.
                EXPECT_EQ(symbol->defaultAction(0), 0);
                if (c.createsChild[n]) object->childSubmap_ = child;
                EXPECT_EQ(MapSymbol::ackUserSubmapCreate(symbol, a, c.answers[n]), 0);
            });
        });
        EXPECT_EQ(symbol->defaultAction(3, view), 0);
        ASSERT_EQ(asked.size(), c.wantAsked);
        EXPECT_EQ(asked[0], first);
        if (c.wantAsked > 1) {
            EXPECT_EQ(asked[1], second);
        }
        EXPECT_EQ(callCount("MapObject::openChildSubmap") - opened, c.wantOpened ? 1 : 0);
        if (c.wantOpened) {
            // The child an application made opens in the view acted in.
            EXPECT_EQ(qzfake::callsTo("MapObject::openChildSubmap").back().args[1], qzfake::text(view));
        }
        EXPECT_EQ(callCount("SubmapDesc::createChildSubmap") - dialogs, c.wantOpened ? 0 : 1);
        EXPECT_EQ(callCount("MapObject::sendObjectOpenedEvent") - announced, 1);
        // Nothing is left waiting: no pair, no timer.
        EXPECT_EQ(MapSymbol::ack_table.size(), 0);
        EXPECT_TRUE(XTimer::xtimer->isIdle());
        EXPECT_EQ(symbol->awaitingAck, 0);
        // A late answer finds no query.
        EXPECT_EQ(MapSymbol::ackUserSubmapCreate(symbol, first, 1), 141);
    }
    object->childSubmap_ = nullptr;
}

TEST_F(DefaultAction, ASymbolDeletedDuringItsQueryEndsTheWaitAndTheDefaultAction) {
    App* first = w.m.app("Deleter", {29});
    App* second = w.m.app("Second", {29});
    makeSymbol({first, second});
    unsigned id = symbol->symbolId();
    onQuery([&](App*) {
        // The application deletes the symbol instead of answering.
        later([&] { EXPECT_EQ(w.m.map->deleteSymbol(symbol), 0); });
    });
    MapSymbol* doomed = symbol;
    EXPECT_EQ(doomed->defaultAction(0), -1);
    symbol = nullptr;
    EXPECT_EQ(w.m.map->findMapSymbol(id), nullptr);
    EXPECT_FALSE(w.stored(id).found);
    EXPECT_EQ(asked, std::vector<App*>{first});
    EXPECT_EQ(callCount("SubmapDesc::createChildSubmap"), 0);
    EXPECT_EQ(callCount("MapObject::sendObjectOpenedEvent"), 0);
    EXPECT_TRUE(debugged("MapSymbol::defaultAction: Symbol removed while waiting."));
    EXPECT_EQ(MapSymbol::ack_table.size(), 0);
    EXPECT_TRUE(XTimer::xtimer->isIdle());
}

}  // namespace
