// The application pages of the add and describe dialog: which enrolled
// applications are listed in each mode, when the attribute dialog opens and
// with what, the verification's route through the owner and the answer's
// way back (verified, refused, timed out, from another application), the
// applications of the new symbol, and the attributes-only form.
#include <gtest/gtest.h>

#include "AddDescStage.h"

namespace {

using addtest::AddDescStage;

// One recorded call of Attributes::verifyResult. The arguments are copied or reduced to plain
// values, so a test can look at them after the lists it passed are deleted; withValues keeps only
// whether a value list came along.
struct Verdict {
    const void* box;
    bool ok;
    std::string message;
    bool withValues;
};

class AddDescribeAppsTest : public AddDescStage {
protected:
    // Grows in call order over a whole test, so the tests index it by position: verdicts[2] is the
    // third answer that got through to an attribute dialog.
    std::vector<Verdict> verdicts;
    // The applications handed to the latest AddIcon::createObject call. Each call replaces them,
    // and a null list leaves this empty.
    std::vector<App*> symbolApps;
    int createCalls = 0;

    // A fatal failure in the base's SetUp returns from that function alone, so it has to be asked
    // about here before anything is set up on a half-built stage.
    void SetUp() override {
        AddDescStage::SetUp();
        if (HasFatalFailure()) return;
        script();
    }
    // Kept apart from SetUp so that a test can install the handlers again after clearCalls(), as
    // the test of the three modes does in each round.
    void script() {
        // The attribute dialog takes the answered values as its own, as the
        // real one merges them.
        qzfake::onCall<void, FieldBindList*, bool, const char*>(
            "Attributes::verifyResult", [this](const void* self, FieldBindList* values, bool ok, const char* text) {
                // A std::string must not be made from a null pointer, so a null message is
                // recorded as an empty one.
                verdicts.push_back({self, ok, text != nullptr ? text : "", values != nullptr});
                auto* box = static_cast<Attributes*>(const_cast<void*>(self));
                // The old values go first, then a new list is made from the answer. It has to be a
                // list of its own, since the tests delete theirs straight after verifyReply. An
                // answer without values leaves the dialog with none.
                delete box->editValues_;
                box->editValues_ = values != nullptr ? new FieldBindList(values) : nullptr;
            });
        qzfake::onCall<void, const char*, const char*, const char*, int, int, QZwFieldBindList*, SimpleAppList*,
                       App*, Action*, QZwObjectIdList*, int>(
            "AddIcon::createObject", [this](const void*, const char*, const char*, const char*, int, int,
                                            QZwFieldBindList*, SimpleAppList* apps, App*, Action*, QZwObjectIdList*,
                                            int) {
                ++createCalls;
                symbolApps.clear();
                if (apps == nullptr) return;
                SimpleAppListIter it(apps);
                // The iterator yields the current element and steps on; a null pointer marks the
                // end of the list.
                for (App* a = it++; a != nullptr; a = it++) symbolApps.push_back(a);
            });
    }
    void TearDown() override {
        // The handler above may have left a list in each of these dialogs, and it is freed before
        // the base tears the stage down. Clearing the pointer keeps a second entry for the same
        // dialog from freeing it twice.
        for (Attributes* a : made) {
            delete a->editValues_;
            a->editValues_ = nullptr;
        }
        AddDescStage::TearDown();
    }

    // Set Attributes for the selected application; the dialog it made.
    Attributes* openAttributes(AddDescribe* d) {
        // The callbacks are run directly instead of through a pointer click, so the button's
        // sensitivity plays no part. When the dialog refuses, d->attributes stays null and that is
        // what the caller gets.
        XtCallCallbacks(d->setAttributesButton, XmNactivateCallback, nullptr);
        if (d->attributes != nullptr) made.push_back(d->attributes);
        return d->attributes;
    }
    // An answer with the Selection Name value set, marked modified.
    static FieldBindList* answerNaming(QZwFieldId field, const char* name) {
        // The wrapper list is filled from the C list, which is freed at once. The caller owns the
        // returned wrapper and deletes it.
        QZwFieldBindList* raw = stringBinding(field, name);
        auto* list = new FieldBindList(raw);
        QZwDbFreeFieldBindList(raw);
        list->findBinding(field)->value()->setModified(true);
        return list;
    }
    std::vector<Attributes*> made;
};

// Idle applications are listed by their enrolment and its rules alone, while a running one must
// also be interested in the event of the mode. BothApp asks for 7 and 9 and is listed for add and
// describe; DeafApp asks for 8 and 10 and is listed nowhere, although both are enrolled in the
// same way.
TEST_F(AddDescribeAppsTest, EachModeListsTheApplicationsItsEnrolmentsMatch) {
    Peer* router = idleApp("RouterApp");
    enrol(router, EnrollAdd, whenTrue(routerField));
    Peer* bridge = idleApp("BridgeApp");
    enrol(bridge, EnrollAdd, whenTrue(bridgeField));
    Peer* both = connectedApp("BothApp", {7, 9}, false);  // running and interested
    enrol(both, EnrollAddDescribe, always());
    Peer* deaf = connectedApp("DeafApp", {8, 10}, false);  // running, asks for no query
    enrol(deaf, EnrollAddDescribe, always());
    Peer* wire = idleApp("WireApp");
    enrol(wire, EnrollConnect, whenTrue(routerField), whenTrue(interfaceField));

    AddDescribe* add = addIcon();
    // BothApp was enrolled after RouterApp and still comes first, so the list does not follow the
    // order of enrolment. BridgeApp's rule does not match the type being added.
    EXPECT_EQ(items(add->appList), (std::vector<std::string>{"BothApp", "RouterApp"}));
    EXPECT_EQ(add->appCount, 2);
    // The first is selected at once.
    EXPECT_EQ(add->appIndex, 0);
    EXPECT_TRUE(sensitive(add->setAttributesButton));

    QZwFieldBindList* routerEnd = bools({{routerField, 1}});
    QZwFieldBindList* portEnd = bools({{interfaceField, 1}});
    // The ends are given as port and router while WireApp was enrolled for router and interface,
    // so the two rules have to be tried both ways round.
    AddDescribe* link = addConnection(portEnd, routerEnd);
    EXPECT_EQ(items(link->appList), std::vector<std::string>{"WireApp"});
    AddDescribe* half = addConnection(routerEnd, nullptr);  // the backbone as the other end
    EXPECT_EQ(items(half->appList), std::vector<std::string>{"WireApp"});
    // Two routers leave the interface rule without an end to match. The list is empty, and an
    // index of -1 stands for no selection.
    AddDescribe* none = addConnection(routerEnd, routerEnd);
    EXPECT_TRUE(items(none->appList).empty());
    EXPECT_EQ(none->appIndex, -1);

    // RouterApp is enrolled for adding only, so it is missing here; BothApp is enrolled for both
    // and listens to event 7.
    AddDescribe* desc = describe(nullptr, "x", "");
    EXPECT_EQ(items(desc->appList), std::vector<std::string>{"BothApp"});
    for (AddDescribe* d : {add, link, half, none, desc}) d->closeWindow();
    QZwDbFreeFieldBindList(routerEnd);
    QZwDbFreeFieldBindList(portEnd);
}

// An application that was fit when the dialog was built can become unfit before the button is
// pressed. Each round builds the dialog with a good application, spoils it, and expects both an
// insensitive button and a message in place of an attribute dialog.
TEST_F(AddDescribeAppsTest, SetAttributesRefusesWhileTheApplicationCannotAnswer) {
    struct Case {
        const char* label;
        void (*spoil)(Peer*);
        const char* shown;
    };
    // The lambdas capture nothing and so convert to plain function pointers. The first case takes
    // away interest in event 9, the one the application was connected with.
    const Case cases[] = {
        {"no longer interested", [](Peer* p) { p->app->removeEventInterest(9); },
         "Application is not running or is no longer interested in this event.\n"},
        {"synchronizing with the map", [](Peer* p) { p->instance->appInfo->mapSyncs = 1; },
         "Application is synchronizing.  Try again later.\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The counter gives every round a fresh name, Checker0 and then Checker1. The temporary
        // string lives until the end of the full expression, so c_str() stays valid during the
        // call.
        Peer* p = connectedApp(("Checker" + std::to_string(n++)).c_str(), {9}, false);
        enrol(p, EnrollAdd, always());
        AddDescribe* d = addIcon();
        ASSERT_EQ(d->appCount, 1);
        // This has to come after addIcon(): an application already unfit at that point could be
        // left out of the list, and the count above would not be 1.
        c.spoil(p);
        // The final True makes the list run its selection callback, where the application's state
        // is looked at again and the button set accordingly.
        XmListSelectPos(d->appList, 1, True);
        EXPECT_FALSE(sensitive(d->setAttributesButton));
        EXPECT_EQ(setAttributesWithError(d), c.shown);
        EXPECT_FALSE(d->attributesOpen);
        EXPECT_TRUE(qzfake::callsTo("Attributes::Attributes").empty());
        p->instance->appInfo->mapSyncs = 0;
        d->closeWindow();
        // Without dropping the enrolment and the peer, the next round would list two applications,
        // and the last check would not find an empty list.
        dropEnrollments();
        peers.clear();
    }
    // Nothing listed, nothing selected.
    AddDescribe* d = addIcon();
    EXPECT_EQ(setAttributesWithError(d), "No application selected!");
}

// One attribute dialog at a time: a second press is refused with a message that depends on whether
// a verification is pending, and the end of the first dialog both merges its values and frees the
// way for another.
TEST_F(AddDescribeAppsTest, TheAttributeDialogOpensOnceWithTheDialogsValues) {
    Peer* p = idleApp("Editor");
    enrol(p, EnrollAdd, always(), nullptr, {nameField, routerField}, true);
    AddDescribe* d = addIcon();
    setText(d->selectionNameText, "typed.first");
    Attributes* box = openAttributes(d);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(d->attributesOpen);
    // This local hides the fixture's member of the same name. It holds the recorded constructor
    // calls, not the dialogs themselves.
    auto made = qzfake::callsTo("Attributes::Attributes");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args[2], "12");
    // Recorded arguments are text: strings keep their quotation marks, while numbers and truth
    // values are bare.
    EXPECT_EQ(made[0].args[3], "\"Editor\"");
    EXPECT_EQ(made[0].args[9], "\"Add Object - Set Attributes\"");
    EXPECT_EQ(made[0].args[11], "true");  // initial verification
    EXPECT_EQ(made[0].args[12], "false");
    EXPECT_EQ(made[0].args[14], "false");
    // The name typed so far is among the values the dialog starts from.
    QZwFieldBindList* now = d->values->toBindList();
    EXPECT_EQ(stringOf(now, nameField), "typed.first");
    FieldBindList::freeBindList(now);

    EXPECT_EQ(setAttributesWithError(d), "Attribute box open.  Cancel attribute box first.\n");
    // The flag is set by hand and attributesOpen is still true, so this also fixes the order of
    // the checks: a pending command is reported before an open box.
    box->initialVerifyPending_ = true;
    EXPECT_EQ(setAttributesWithError(d), "Command was issued to application.  Wait.\n");
    EXPECT_EQ(qzfake::callsTo("Attributes::Attributes").size(), 1u);

    // Its end merges what it marked modified, and the next may open.
    FieldBindList* result = answerNaming(nameField, "from.box");
    // The callback gets the dialog as its client data. The result is deleted right after it, so
    // nothing may keep a pointer into that list.
    AddDescribe::attributesDoneCB(d, result);
    delete result;
    EXPECT_FALSE(d->attributesOpen);
    EXPECT_EQ(d->attributes, nullptr);
    now = d->values->toBindList();
    // The value marked modified replaces "typed.first", the name typed before the attribute dialog
    // was opened.
    EXPECT_EQ(stringOf(now, nameField), "from.box");
    FieldBindList::freeBindList(now);
    EXPECT_NE(openAttributes(d), nullptr);
}

// The title is built from the object's Selection Name value when there is one and is a fixed word
// otherwise.
TEST_F(AddDescribeAppsTest, TheDescriptionsAttributeDialogIsTitledWithTheObject) {
    Peer* p = idleApp("Editor");
    enrol(p, EnrollDescribe, always());
    QZwFieldBindList* values = stringBinding(nameField, "gw1.example");
    AddDescribe* d = describe(values, "gw1.example", "");
    // The list is freed before the attribute dialog opens, so the description must have taken its
    // own copy of the values.
    QZwDbFreeFieldBindList(values);
    ASSERT_NE(openAttributes(d), nullptr);
    auto made = qzfake::callsTo("Attributes::Attributes");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args[9], "\"Attributes for Object gw1.example\"");
    AddDescribe::attributesDoneCB(d, nullptr);

    // Without a Selection Name value it is plain "Attributes".
    AddDescribe* plain = describe(nullptr, "", "");
    ASSERT_NE(openAttributes(plain), nullptr);
    // Both descriptions have made an attribute dialog by now, hence the last recorded call rather
    // than the first.
    EXPECT_EQ(qzfake::callsTo("Attributes::Attributes").back().args[9], "\"Attributes\"");
}

// The attribute dialog knows one callback, attributesVerifyCB, and the dialog passes the request
// on to a different owner call in each mode. The owner's return value must come back unchanged.
TEST_F(AddDescribeAppsTest, TheVerificationGoesThroughTheOwnerOfEachMode) {
    Peer* p = idleApp("Editor");
    enrol(p, EnrollAddDescribe, always());
    // A connection has two ends and so takes two rules; always() matches either end, which lets
    // the same application serve all three modes.
    enrol(p, EnrollConnect, always(), always());
    struct Case {
        const char* label;
        int mode;
        const char* ownerCall;
    };
    const Case cases[] = {{"add icon", ownerKindAddIcon, "AddIcon::queryApplication"},
                          {"add connection", ownerKindAddConn, "AddConn::verify"},
                          {"describe", ownerKindDescribe, "Describe::verify"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The log is emptied in each round so that the owner's calls can be counted from zero, and
        // the handlers are then installed again.
        clearCalls();
        script();
        QZwFieldBindList* end = bools({{routerField, 1}});
        AddDescribe* d = c.mode == ownerKindAddIcon   ? addIcon()
                         : c.mode == ownerKindAddConn ? addConnection(end, nullptr)
                                                      : describe(nullptr, "x", "");
        ASSERT_EQ(d->appCount, 1);
        ASSERT_NE(openAttributes(d), nullptr);
        FieldBindList entered;
        // The owner's refusal reaches the attribute dialog.
        qzfake::returns(c.ownerCall, -1);
        // The -1 set above answers one call. The second call gets the usual 0, and both are in the
        // log, so the refusal did not keep the owner from being asked.
        EXPECT_EQ(AddDescribe::attributesVerifyCB(d, p->app, &entered), -1);
        EXPECT_EQ(AddDescribe::attributesVerifyCB(d, p->app, &entered), 0);
        auto asked = qzfake::callsTo(c.ownerCall);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].args[0], qzfake::text(p->app));
        d->closeWindow();
        QZwDbFreeFieldBindList(end);
    }
}

// Follows symbolApps, the list of applications that will go on the new symbol, through a sequence
// of answers. A valid answer with the last flag set adds its application, a valid one without it
// removes it, and an invalid one changes nothing. Later steps rely on the state left by earlier
// ones, so their order matters.
TEST_F(AddDescribeAppsTest, AnswersUpdateTheSymbolsApplicationsAndTheSelectionName) {
    Peer* first = idleApp("First");
    enrol(first, EnrollAdd, always());
    Peer* second = idleApp("Second");
    enrol(second, EnrollAdd, always());
    AddDescribe* d = addIcon();
    ASSERT_EQ(d->appCount, 2);
    Attributes* box = openAttributes(d);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(d->appIndex, 0);

    // A valid answer asking for the symbol, from the application asked.
    FieldBindList* named = answerNaming(nameField, "named.by.app");
    // The two numbers are validity and the wish to be on the symbol. With both set, the name fills
    // the Selection Name and also the label, which is still empty at this point.
    d->verifyReply(first->app, named, "fine", 1, 1);
    delete named;
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_TRUE(verdicts[0].ok);
    EXPECT_EQ(verdicts[0].message, "fine");
    EXPECT_EQ(textOf(d->selectionNameText), "named.by.app");
    EXPECT_EQ(textOf(d->labelText), "named.by.app");
    ASSERT_NE(d->symbolApps, nullptr);
    EXPECT_TRUE(d->symbolApps->isIn(first->app));

    // Another application's answer is ignored.
    FieldBindList* stray = answerNaming(nameField, "stray");
    // The answer is valid in itself and is dropped only because its sender is not the application
    // whose attribute dialog is open.
    d->verifyReply(second->app, stray, "not you", 1, 1);
    delete stray;
    EXPECT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(textOf(d->selectionNameText), "named.by.app");
    EXPECT_FALSE(d->symbolApps->isIn(second->app));

    // An invalid answer changes neither the list nor the name; a label
    // already there stays.
    setText(d->labelText, "kept");
    FieldBindList* refused = answerNaming(nameField, "refused.name");
    d->verifyReply(first->app, refused, "bad value", 0, 0);
    delete refused;
    ASSERT_EQ(verdicts.size(), 2u);
    EXPECT_FALSE(verdicts[1].ok);
    EXPECT_EQ(textOf(d->selectionNameText), "named.by.app");
    EXPECT_TRUE(d->symbolApps->isIn(first->app));

    // The owner's time-out: no values, not valid.
    d->verifyReply(nullptr, nullptr, "Application didn't respond", 0, 0);
    // An answer with a null application is let through, unlike one from a different application.
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_FALSE(verdicts[2].ok);
    EXPECT_FALSE(verdicts[2].withValues);
    EXPECT_EQ(verdicts[2].message, "Application didn't respond");

    // The second application's page: both end up in the list, and a valid
    // answer without the flag takes the first out again.
    AddDescribe::attributesDoneCB(d, nullptr);
    // List positions count from 1 while appIndex counts from 0, so position 2 is the entry with
    // index 1.
    XmListSelectPos(d->appList, 2, True);
    ASSERT_NE(openAttributes(d), nullptr);
    // A valid answer may come without values; the application is added all the same.
    d->verifyReply(second->app, nullptr, "", 1, 1);
    EXPECT_TRUE(d->symbolApps->isIn(second->app));
    EXPECT_TRUE(d->symbolApps->isIn(first->app));
    AddDescribe::attributesDoneCB(d, nullptr);
    XmListSelectPos(d->appList, 1, True);
    ASSERT_NE(openAttributes(d), nullptr);
    d->verifyReply(first->app, nullptr, "", 1, 0);
    EXPECT_FALSE(d->symbolApps->isIn(first->app));
    // A cancel after a verification withdraws the application.
    AddDescribe::attributesCancelCB(d, second->app);
    // Second was the last one left, and the list goes back to a null pointer instead of staying as
    // an empty list.
    EXPECT_EQ(d->symbolApps, nullptr);
    AddDescribe::attributesDoneCB(d, nullptr);

    // No answer reaches a dialog without an attribute dialog.
    size_t before = verdicts.size();
    // attributesDoneCB has cleared d->attributes, so a valid answer with the flag set is dropped
    // whole: it neither reaches a dialog nor starts a new list.
    d->verifyReply(first->app, nullptr, "late", 1, 1);
    EXPECT_EQ(verdicts.size(), before);
    EXPECT_EQ(d->symbolApps, nullptr);
}

// With policy 2 on the root submap and Creator as its application, the new symbol may carry
// Creator alone. Guest verifies first and gets a valid answer, yet is gone once Creator has
// answered too.
TEST_F(AddDescribeAppsTest, OnAnExclusiveSubmapItsCreatorStaysAlone) {
    Peer* creator = idleApp("Creator");
    enrol(creator, EnrollAdd, always());
    Peer* guest = idleApp("Guest");
    enrol(guest, EnrollAdd, always());
    Submap* root = map->rootSubmap();
    ASSERT_NE(root, nullptr);
    // The submap's own policy and application are kept here and put back at the end.
    int policy = root->record_->policy;
    App* owner = root->app_;
    root->record_->policy = 2;
    root->app_ = creator->app;

    AddDescribe* d = addIcon();
    XmListSelectPos(d->appList, 2, True);  // Guest
    ASSERT_NE(openAttributes(d), nullptr);
    d->verifyReply(guest->app, nullptr, "", 1, 1);
    AddDescribe::attributesDoneCB(d, nullptr);
    XmListSelectPos(d->appList, 1, True);  // Creator
    ASSERT_NE(openAttributes(d), nullptr);
    d->verifyReply(creator->app, nullptr, "", 1, 1);
    AddDescribe::attributesDoneCB(d, nullptr);
    ASSERT_NE(d->symbolApps, nullptr);
    // The check waits for both answers, so it fixes the outcome and not which of the two steps
    // leaves Guest out.
    EXPECT_EQ(d->symbolApps->size(), 1);
    EXPECT_TRUE(d->symbolApps->isIn(creator->app));

    setText(d->selectionNameText, "exclusive.obj");
    pressOk(d);
    EXPECT_EQ(createCalls, 1);
    // Pressing OK must hand the reduced list to the owner, not one collected afresh from the
    // answers.
    EXPECT_EQ(symbolApps, std::vector<App*>{creator->app});
    root->record_->policy = policy;
    root->app_ = owner;
}

// This form opens its attribute dialog from the constructor, with no button press in between. When
// that dialog ends, the values are applied and the owner is closed once, whether or not there was
// a result.
TEST_F(AddDescribeAppsTest, TheAttributesOnlyFormAppliesWhateverItsDialogEndsWith) {
    Peer* rar = idleApp("RE Rar");
    enrol(rar, EnrollDescribe, always());
    std::vector<std::string> applied;
    struct Case {
        const char* label;
        bool answered;
        std::string want;
    };
    // Longer than a usual line of text, to show that the comments reach Describe::apply at full
    // length.
    const std::string longComment(290, 'k');
    // Each expected text is the Selection Name value, the comments and the name argument. In the
    // first case the value becomes "edited" while the name stays "gw1", so the owner can still
    // tell which object is meant.
    const Case cases[] = {
        {"ended with values", true, "edited|" + longComment + "|gw1"},
        {"cancelled", false, "gw1|" + longComment + "|gw1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        applied.clear();
        clearCalls();
        qzfake::onCall<int, QZwFieldBindList*, const char*, const char*>(
            "Describe::apply", [&](const void*, QZwFieldBindList* values, const char* comments, const char* name) {
                applied.push_back(stringOf(values, nameField) + "|" + comments + "|" + name);
                return 0;
            });
        QZwFieldBindList* values = stringBinding(nameField, "gw1");
        auto* d = new AddDescribe(values, "gw1", longComment.c_str(), 22, describer, ownerKindDescribe);
        QZwDbFreeFieldBindList(values);
        EXPECT_TRUE(d->isAttributesOnly());
        ASSERT_NE(d->attributes, nullptr);
        made.push_back(d->attributes);
        auto opened = qzfake::callsTo("Attributes::Attributes");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].args[0], qzfake::text(dialogShell));
        EXPECT_EQ(opened[0].args[3], "\"RE Rar\"");
        EXPECT_EQ(opened[0].args[9], "\"Attributes for Object gw1\"");
        FieldBindList* result = c.answered ? answerNaming(nameField, "edited") : nullptr;
        // A null result stands for a cancel; the starting values are then applied as they are.
        AddDescribe::ipMapAttributesDoneCB(d, result);
        delete result;
        EXPECT_EQ(applied, std::vector<std::string>{c.want});
        EXPECT_EQ(qzfake::callsTo("Describe::close").size(), 1u);
    }
}

// The application is enrolled but runs without interest in event 7, so the form cannot open its
// attribute dialog. It shows a message and asks its owner to close.
TEST_F(AddDescribeAppsTest, TheAttributesOnlyFormWithoutItsApplicationAsksToClose) {
    Peer* rar = connectedApp("RE Rar", {8}, false);  // running, deaf to 7
    enrol(rar, EnrollDescribe, always());
    std::string shown;
    // Set up before the construction, because the message comes from the form's own constructor
    // path and not from a later press.
    answerError(&shown);
    auto* d = new AddDescribe(nullptr, "gw1", "", 22, describer, ownerKindDescribe);
    pumpUntil([&] { return !shown.empty(); }, 5000);
    stopAnswering();
    EXPECT_EQ(shown, "Application RE Rar is not interested in \nthis event for this object capabilites.");
    EXPECT_TRUE(describer->closeRequested);
    EXPECT_EQ(d->attributes, nullptr);
    EXPECT_TRUE(qzfake::callsTo("Attributes::Attributes").empty());
    // The form never came up: its owner ends it as it would a dismissed one,
    // and the form holds nothing that outlives it.
    d->dismiss();
}

}  // namespace
