// The map description dialog's applications section with registered
// applications whose connections are real channels: which applications are
// listed, when the configuration dialog may open, the verification event
// and the answer the server hands back (taken only from the application
// asked), and storing every listed application's values.
#include <gtest/gtest.h>

#include "DescStage.h"

#include "appmgr/Requests.h"
#include "objdialogs/Attributes.h"
#include "objdialogs/FieldBinding.h"

namespace {

using desctest::DescStage;

struct Verdict {
    const void* box;
    bool ok;
    std::string message;
    int level;
};

class MapConfigTest : public DescStage {
protected:
    std::vector<Verdict> verdicts;
    std::vector<Attributes*> boxes;

    void SetUp() override {
        DescStage::SetUp();
        scriptBoxes();
    }
    void TearDown() override {
        for (Attributes* b : boxes) delete b;
        boxes.clear();
        DescStage::TearDown();
    }
    void scriptBoxes() {
        qzfake::onCall<void, FieldBindList*, bool, const char*>(
            "Attributes::verifyResult", [this](const void* self, FieldBindList* values, bool ok, const char* text) {
                int level = -1;
                if (values != nullptr) {
                    QZwFieldBindList* copy = values->toBindList();
                    level = levelOf(copy);
                    FieldBindList::freeBindList(copy);
                }
                verdicts.push_back({self, ok, text != nullptr ? text : "", level});
            });
    }

    MapDesc* describe() {
        showMapDescription(topLevel(), 6, map);
        return MapDesc::mapDesc;
    }
    static void select(MapDesc* d, int position) { XmListSelectPos(d->appList, position, True); }
    std::string configure(MapDesc* d) {
        std::string shown;
        answerError(&shown);
        XtCallCallbacks(d->configureButton, XmNactivateCallback, nullptr);
        pumpUntil([&] { return !shown.empty() || d->configBox != nullptr; }, 5000);
        stopAnswering();
        if (d->configBox != nullptr &&
            std::find(boxes.begin(), boxes.end(), d->configBox) == boxes.end())
            boxes.push_back(d->configBox);
        return shown;
    }
    std::string pressOkForError(MapDesc* d) {
        std::string shown;
        answerError(&shown);
        pressOk(d);
        pumpUntil([&] { return !shown.empty(); }, 5000);
        stopAnswering();
        return shown;
    }
    std::vector<std::string> listItems(MapDesc* d) {
        XmStringTable items = nullptr;
        int count = 0;
        XtVaGetValues(d->appList, XmNitems, &items, XmNitemCount, &count, nullptr);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(dlgtest::textOf(items[i]));
        return out;
    }
    // A list whose cfgLevel the configuration dialog marked changed.
    FieldBindList* changedLevel(int level) {
        QZwFieldBindList* raw = levelBinding(level);
        auto* list = new FieldBindList(raw);
        QZwDbFreeFieldBindList(raw);
        FieldBinding* b = list->findBinding(levelField);
        if (b != nullptr) b->value()->setModified(true);
        return list;
    }
};

TEST_F(MapConfigTest, OnlyConfigurableApplicationsAskedForVerificationAreListed) {
    connectedApp("Deaf", {6}, true);
    connectedApp("Plain", {5, 6}, false);
    connectedApp("Tuner", {5, 6}, true);
    MapDesc* d = describe();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(listItems(d), std::vector<std::string>{"Tuner"});
    EXPECT_EQ(d->appCount, 1);
    EXPECT_EQ(d->selectedApp, -1);
    EXPECT_EQ(configure(d), "No application selected !");
}

TEST_F(MapConfigTest, AnEmptyListRefusesConfigure) {
    connectedApp("Plain", {5}, false);
    MapDesc* d = describe();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(listItems(d).empty());
    EXPECT_EQ(configure(d), "No application selected !");
}

TEST_F(MapConfigTest, AnApplicationThatIsNotReadyCannotBeConfigured) {
    struct Case {
        const char* label;
        void (*spoil)(Peer*);
        const char* shown;
    };
    const Case cases[] = {
        {"no longer interested", [](Peer* p) { p->app->removeEventInterest(5); },
         "Application is not running or is no longer interested in this event.\n"},
        {"synchronizing with the map", [](Peer* p) { p->instance->appInfo->mapSyncs = 1; },
         "Application is synchronizing.  Try again later.\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Peer* p = connectedApp(("Tuner" + std::to_string(n++)).c_str(), {5, 6}, true);
        MapDesc* d = describe();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->appCount, 1);
        c.spoil(p);
        select(d, 1);
        EXPECT_FALSE(sensitive(d->configureButton));
        // A double click still reaches Configure.
        EXPECT_EQ(configure(d), c.shown);
        EXPECT_EQ(d->configBox, nullptr);
        EXPECT_TRUE(qzfake::callsTo("Attributes::Attributes").empty());
        p->instance->appInfo->mapSyncs = 0;
        d->closeWindow();
        peers.clear();
    }
}

TEST_F(MapConfigTest, OneConfigurationDialogAtATime) {
    connectedApp("Tuner", {5, 6}, true);
    MapDesc* d = describe();
    ASSERT_NE(d, nullptr);
    select(d, 1);
    EXPECT_TRUE(sensitive(d->configureButton));
    EXPECT_EQ(configure(d), "");
    ASSERT_NE(d->configBox, nullptr);
    EXPECT_TRUE(d->configBoxOpen);
    auto made = qzfake::callsTo("Attributes::Attributes");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args[3], "\"Tuner\"");
    EXPECT_EQ(made[0].args[9], "\"Configuration\"");

    EXPECT_EQ(configure(d), "Only one configuration box can be open at a time.\nClose the open configuration box first.");
    EXPECT_EQ(pressOkForError(d), "Configuration box open.  Cancel configuration box first.\n");
    d->configBox->initialVerifyPending_ = true;
    EXPECT_EQ(configure(d), "Command was issued to application.  Wait.\n");
    EXPECT_EQ(pressOkForError(d), "Command was issued to application.  Wait.\n");
    EXPECT_EQ(qzfake::callsTo("Attributes::Attributes").size(), 1u);

    // Cancel of the description cancels the configuration dialog first.
    XtCallCallbacks(d->secondButton(), XmNactivateCallback, nullptr);
    EXPECT_EQ(qzfake::callsTo("Attributes::cancelAction").size(), 1u);
    EXPECT_FALSE(d->configBoxOpen);
}

// A closing map ends the description; its configuration dialog is cancelled
// before, so that it reports its end to a dialog that is still there.
TEST_F(MapConfigTest, AClosingMapCancelsTheConfigurationDialogFirst) {
    connectedApp("Tuner", {5, 6}, true);
    MapDesc* d = describe();
    ASSERT_NE(d, nullptr);
    select(d, 1);
    ASSERT_EQ(configure(d), "");
    ASSERT_TRUE(d->configBoxOpen);
    int reportsSeen = 0;
    qzfake::onCall<void>("Attributes::cancelAction", [&](const void*) {
        // The owner the configuration dialog reports to is still listed.
        if (MapDesc::mapDesc == d && listed(d)) ++reportsSeen;
        ConfigDone_CB(d, nullptr);
    });
    Dialog::closeAllDialogs();
    EXPECT_EQ(reportsSeen, 1);
    EXPECT_EQ(MapDesc::mapDesc, nullptr);
    EXPECT_FALSE(listed(d));
}

TEST_F(MapConfigTest, TheVerificationGoesOutAndOnlyTheAskedApplicationsAnswerCounts) {
    Peer* tuner = connectedApp("Tuner", {5, 6}, true, 7);
    Peer* other = connectedApp("Other", {5, 6}, true, 3);
    MapDesc* d = describe();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->appCount, 2);
    int position = std::string(d->appNames[0]) == "Tuner" ? 1 : 2;
    select(d, position);
    ASSERT_EQ(configure(d), "");
    Attributes* box = d->configBox;
    ASSERT_NE(box, nullptr);

    std::unique_ptr<FieldBindList> edited(changedLevel(9));
    EXPECT_EQ(ConfigVerify_CB(d, tuner->app, edited.get()), 0);
    EXPECT_EQ(MapDesc::configVerify, d);
    auto sent = receivedBy(tuner);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 5);
    EXPECT_TRUE(sent[0].withMap);
    EXPECT_EQ(sent[0].level, 9);
    EXPECT_TRUE(receivedBy(other).empty());

    // Request 565 as the server takes it from each connection.
    struct Answer {
        const char* label;
        Peer* from;
        int level;
        const char* text;
        size_t verdictsAfter;
    };
    const Answer answers[] = {
        {"another application's answer is dropped", other, 1, "not mine", 0},
        {"the asked application's answer reaches the dialog", tuner, 9, "fine", 1},
        {"a second answer finds nobody waiting", tuner, 2, "late", 1},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.label);
        QZwFieldBindList* values = levelBinding(a.level);
        EXPECT_EQ(qzwVerifyAppConfigChange(a.from->instance->appInfo, nullptr, values, 1, a.text), 0);
        QZwDbFreeFieldBindList(values);
        EXPECT_EQ(verdicts.size(), a.verdictsAfter);
    }
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].box, box);
    EXPECT_TRUE(verdicts[0].ok);
    EXPECT_EQ(verdicts[0].message, "fine");
    EXPECT_EQ(verdicts[0].level, 9);
    EXPECT_EQ(MapDesc::configVerify, nullptr);

    // A connection without an application speaks for nobody either.
    EXPECT_EQ(ConfigVerify_CB(d, tuner->app, edited.get()), 0);
    configVerifyReply(nullptr, nullptr, nullptr, 1, "anonymous");
    EXPECT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(MapDesc::configVerify, d);

    // Once the configuration dialog has ended, a late answer changes nothing.
    ConfigDone_CB(d, nullptr);
    EXPECT_EQ(MapDesc::configVerify, nullptr);
    QZwFieldBindList* late = levelBinding(4);
    EXPECT_EQ(qzwVerifyAppConfigChange(tuner->instance->appInfo, nullptr, late, 1, "late"), 0);
    QZwDbFreeFieldBindList(late);
    EXPECT_EQ(verdicts.size(), 1u);
    EXPECT_FALSE(d->configBoxOpen);
}

TEST_F(MapConfigTest, ANewMapsVerificationCarriesNoMap) {
    Peer* tuner = connectedApp("Tuner", {5, 6}, true, 7);
    showNewMap(topLevel(), 2);
    MapDesc* d = MapDesc::newMap;
    ASSERT_NE(d, nullptr);
    select(d, 1);
    ASSERT_EQ(configure(d), "");
    std::unique_ptr<FieldBindList> edited(changedLevel(5));
    EXPECT_EQ(ConfigVerify_CB(d, tuner->app, edited.get()), 0);
    auto sent = receivedBy(tuner);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 5);
    EXPECT_FALSE(sent[0].withMap);
}

TEST_F(MapConfigTest, OkStoresEveryListedApplicationAndTellsOnlyAnExistingMap) {
    Peer* tuner = connectedApp("Tuner", {5, 6}, true, 7);
    Peer* second = connectedApp("Second", {5, 6}, true, 4);
    MapDesc* d = describe();
    ASSERT_NE(d, nullptr);
    int tunerAt = std::string(d->appNames[0]) == "Tuner" ? 1 : 2;

    // A cancelled configuration leaves the values; one closed with OK
    // merges what it changed.
    select(d, tunerAt);
    ASSERT_EQ(configure(d), "");
    ConfigDone_CB(d, nullptr);
    EXPECT_FALSE(d->configBoxOpen);
    select(d, tunerAt);
    ASSERT_EQ(configure(d), "");
    std::unique_ptr<FieldBindList> changed(changedLevel(12));
    ConfigDone_CB(d, changed.get());
    EXPECT_FALSE(d->configBoxOpen);

    pressOk(d);
    pumpPending();
    auto toTuner = receivedBy(tuner);
    auto toSecond = receivedBy(second);
    ASSERT_EQ(toTuner.size(), 1u);
    EXPECT_EQ(toTuner[0].kind, 6);
    EXPECT_EQ(toTuner[0].level, 12);
    ASSERT_EQ(toSecond.size(), 1u);
    EXPECT_EQ(toSecond[0].kind, 6);
    EXPECT_EQ(toSecond[0].level, 4);
    EXPECT_EQ(levelOf(tuner->app->configValues(map)), 12);
    EXPECT_EQ(levelOf(second->app->configValues(map)), 4);

    // A new map stores them too, without telling anybody.
    showNewMap(topLevel(), 2);
    MapDesc* n = MapDesc::newMap;
    ASSERT_NE(n, nullptr);
    setText(n->nameText, "configured");
    answer("warning", XmDIALOG_CANCEL_BUTTON, nullptr);
    pressOk(n);
    pumpPending();
    EXPECT_TRUE(atlas->mapExists("configured"));
    EXPECT_TRUE(receivedBy(tuner).empty());
    EXPECT_TRUE(receivedBy(second).empty());
}

}  // namespace
