// The add and describe dialog itself: its form in the three modes, label and
// selection-name copying, the checks OK makes before it hands the object to
// its owner and what it hands over, the behaviour and target choice, the
// child dialogs, Cancel, and values longer than the texts show.
#include <gtest/gtest.h>

#include "AddDescStage.h"

#include "model/MapObject.h"

namespace {

using addtest::AddDescStage;

// What the owner was handed on OK.
struct Handed {
    int calls = 0;
    std::string name, comments, label;
    int hideLabel = -1, execute = -1, targetChoice = -1;
    std::string valueName;
    std::vector<App*> apps;
    App* app = nullptr;
    Action* action = nullptr;
    std::vector<QZwObjectId> targets;
    bool hadTargets = false;
};

class AddDescribeTest : public AddDescStage {
protected:
    Handed handed;

    void SetUp() override {
        AddDescStage::SetUp();
        if (HasFatalFailure()) return;
        scriptOwners();
    }

    void scriptOwners() {
        auto take = [this](const char* name, const char* comments, const char* label, int hide, int execute,
                           QZwFieldBindList* values, SimpleAppList* apps, App* app, Action* action,
                           QZwObjectIdList* targets, int choice) {
            ++handed.calls;
            handed.name = name != nullptr ? name : "<null>";
            handed.comments = comments != nullptr ? comments : "<null>";
            handed.label = label != nullptr ? label : "<null>";
            handed.hideLabel = hide;
            handed.execute = execute;
            handed.targetChoice = choice;
            handed.valueName = stringOf(values, nameField);
            handed.apps.clear();
            if (apps != nullptr) {
                SimpleAppListIter it(apps);
                for (App* a = it++; a != nullptr; a = it++) handed.apps.push_back(a);
            }
            handed.app = app;
            handed.action = action;
            handed.hadTargets = targets != nullptr;
            handed.targets.clear();
            if (targets != nullptr)
                for (int i = 0; i < targets->count; ++i) handed.targets.push_back(targets->object_ids[i]);
        };
        qzfake::onCall<void, const char*, const char*, const char*, int, int, QZwFieldBindList*, SimpleAppList*,
                       App*, Action*, QZwObjectIdList*, int>(
            "AddIcon::createObject",
            [take](const void*, const char* n, const char* c, const char* l, int h, int e, QZwFieldBindList* v,
                   SimpleAppList* a, App* app, Action* act, QZwObjectIdList* t, int ch) {
                take(n, c, l, h, e, v, a, app, act, t, ch);
            });
        qzfake::onCall<void, const char*, const char*, const char*, int, int, QZwFieldBindList*, SimpleAppList*,
                       App*, Action*, QZwObjectIdList*, int>(
            "AddConn::addConnection",
            [take](const void*, const char* n, const char* c, const char* l, int h, int e, QZwFieldBindList* v,
                   SimpleAppList* a, App* app, Action* act, QZwObjectIdList* t, int ch) {
                take(n, c, l, h, e, v, a, app, act, t, ch);
            });
        qzfake::onCall<int, QZwFieldBindList*, const char*, const char*>(
            "Describe::apply", [this](const void*, QZwFieldBindList* values, const char* comments, const char* name) {
                ++handed.calls;
                handed.name = name != nullptr ? name : "<null>";
                handed.comments = comments != nullptr ? comments : "<null>";
                handed.valueName = stringOf(values, nameField);
                return 0;
            });
    }

    bool open(AddDescribe* d) { return listed(d); }
    size_t count(const char* name) { return qzfake::callsTo(name).size(); }
};

TEST_F(AddDescribeTest, TheAddFormShowsTheTypeAndStartsOnExplode) {
    AddDescribe* d = addIcon();
    ASSERT_TRUE(open(d));
    EXPECT_STREQ(XtName(d->formDialog), "addObject");
    EXPECT_EQ(std::string(d->titleString), "Add Object");
    EXPECT_EQ(textOf(d->typeText), routerType->fullName());
    EXPECT_TRUE(isSet(d->showLabelYes));
    EXPECT_FALSE(isSet(d->showLabelNo));
    EXPECT_TRUE(isSet(d->explodeToggle));
    EXPECT_TRUE(d->explode);
    EXPECT_TRUE(managed(d->explodeForm));
    EXPECT_FALSE(managed(d->executeForm));
    EXPECT_EQ(dlgtest::stringResource(d->setAttributesButton, XmNlabelString), "Set Object Attributes...");
    EXPECT_FALSE(sensitive(d->setAttributesButton));  // no application lists itself
    EXPECT_EQ(d->appIndex, -1);
    EXPECT_EQ(d->targetChoice, targetChoiceUnset);
    // The values start from the type's capabilities.
    ASSERT_NE(d->values->findBinding(routerField), nullptr);
    EXPECT_EQ(d->values->findBinding(routerField)->value()->booleanValue(), 1);

    // A connection hides its label by default.
    AddDescribe* c = addConnection(nullptr, nullptr);
    EXPECT_FALSE(isSet(c->showLabelYes));
    EXPECT_TRUE(isSet(c->showLabelNo));
}

// The widget trees of the three forms, with their names and texts.
TEST_F(AddDescribeTest, EachModesFormMatchesItsLayout) {
    struct Case {
        const char* golden;
        int mode;
    };
    const Case cases[] = {{"add_icon_form", ownerKindAddIcon},
                          {"add_connection_form", ownerKindAddConn},
                          {"describe_form", ownerKindDescribe}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        AddDescribe* d = c.mode == ownerKindAddIcon   ? addIcon()
                         : c.mode == ownerKindAddConn ? addConnection(nullptr, nullptr)
                                                      : describe(nullptr, "gw1.example", "rack 4");
        pumpUntil([&] { return dlgtest::viewable(d->okButton()); }, 5000);
        EXPECT_TRUE(treeMatchesGolden(dlgtest::golden(std::string(c.golden) + ".txt"), XtParent(d->formDialog)));
        screenshot(c.golden);
        d->closeWindow();
    }
}

TEST_F(AddDescribeTest, LabelAndSelectionNameFillEachOtherWhileEmpty) {
    struct Case {
        const char* label;
        const char* typedLabel;
        const char* typedName;
        bool leaveLabel;  // else the selection name is left
        const char* wantLabel;
        const char* wantName;
    };
    const Case cases[] = {
        {"label fills an empty name", "gw1", "", true, "gw1", "gw1"},
        {"name fills an empty label", "", "gw1.example", false, "gw1.example", "gw1.example"},
        {"a name already given stays", "gw1", "core", true, "gw1", "core"},
        {"a label already given stays", "edge", "gw2", false, "edge", "gw2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AddDescribe* d = addIcon();
        setText(d->labelText, c.typedLabel);
        setText(d->selectionNameText, c.typedName);
        leave(c.leaveLabel ? d->labelText : d->selectionNameText);
        EXPECT_EQ(textOf(d->labelText), c.wantLabel);
        EXPECT_EQ(textOf(d->selectionNameText), c.wantName);
        d->closeWindow();
    }
}

TEST_F(AddDescribeTest, OkHandsTheNewObjectToTheOwnerAndEndsTheAdd) {
    AddDescribe* d = addIcon();
    setText(d->labelText, "gw1");
    setText(d->selectionNameText, "gw1.example");
    setText(d->commentsText, "second floor");
    toggle(d->showLabelNo, true);
    unsigned int before = map->selectionList()->changeCount();
    pressOk(d);
    EXPECT_EQ(handed.calls, 1);
    EXPECT_EQ(handed.name, "gw1.example");
    EXPECT_EQ(handed.comments, "second floor");
    EXPECT_EQ(handed.label, "gw1");
    EXPECT_EQ(handed.hideLabel, 1);
    EXPECT_EQ(handed.execute, 0);
    EXPECT_EQ(handed.targetChoice, targetChoiceUnset);
    EXPECT_TRUE(handed.apps.empty());
    EXPECT_EQ(count("AddIcon::endAdd"), 1u);
    EXPECT_EQ(map->selectionList()->changeCount(), before + 1);
    EXPECT_FALSE(open(d));

    // The connection dialog is reset after its OK.
    AddDescribe* c = addConnection(nullptr, nullptr);
    setText(c->selectionNameText, "link1");
    pressOk(c);
    EXPECT_EQ(handed.calls, 2);
    EXPECT_EQ(handed.name, "link1");
    EXPECT_EQ(handed.hideLabel, 1);
    EXPECT_EQ(count("AddConn::reset"), 1u);
    EXPECT_FALSE(open(c));
}

TEST_F(AddDescribeTest, ARefusedOkKeepsTheDialogAndHandsNothingOver) {
    objectNamed("other.kind", {{routerField, 1}, {bridgeField, 1}});
    objectNamed("same.kind", {{routerField, 1}, {bridgeField, 0}});
    QZwObjectId portId = objectNamed("port.7", {{routerField, 0}});
    QZwFieldValue yes{};
    yes.field_type = qzwBooleanField;
    yes.un.bool_val = 1;
    ASSERT_EQ(QZwDbSetFieldValue(portId, interfaceField, &yes), 0);

    struct Case {
        const char* label;
        bool connection;
        const char* name;
        const char* box;
        unsigned char answer;
        std::string shown;
        bool handedOver;
    };
    const std::string differs = "An object with selection name other.kind already exists and is a different type.\n"
                                "You can only use the same selection name if the objects are the same type.\n\n";
    const std::string sameKind = "An object with selection name same.kind already exists.\nContinuing this "
                                 "operation will create another symbol for that object.\nTo create a new object, "
                                 "Cancel this box and change the selection name.\n\nOK to continue add operation?";
    const Case cases[] = {
        {"no name at all", false, "", "error", XmDIALOG_OK_BUTTON, "Selection name MUST be assigned", false},
        {"a name of another type", false, "other.kind", "error", XmDIALOG_OK_BUTTON, differs, false},
        {"the same type, cancelled", false, "same.kind", "warning", XmDIALOG_CANCEL_BUTTON, sameKind, false},
        {"the same type, continued", false, "same.kind", "warning", XmDIALOG_OK_BUTTON, sameKind, true},
        // An interface end passes the type test whatever its capabilities.
        {"an interface for a connection", true, "port.7", "warning", XmDIALOG_OK_BUTTON,
         "An object with selection name port.7 already exists.\nContinuing this operation will create another "
         "symbol for that object.\nTo create a new object, Cancel this box and change the selection "
         "name.\n\nOK to continue add operation?",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        handed = Handed{};
        clearCalls();
        scriptOwners();
        AddDescribe* d = c.connection ? addConnection(nullptr, nullptr) : addIcon();
        setText(d->selectionNameText, c.name);
        EXPECT_EQ(okWithBox(d, c.box, c.answer), c.shown);
        EXPECT_EQ(handed.calls, c.handedOver ? 1 : 0);
        EXPECT_EQ(open(d), !c.handedOver);
        EXPECT_EQ(count("AddIcon::endAdd") + count("AddConn::reset"), c.handedOver ? 1u : 0u);
        if (open(d)) d->closeWindow();
    }
    // Nothing was made in the database meanwhile.
    EXPECT_EQ(QZwDbSelectionNameToObjectId(""), 0u);
}

TEST_F(AddDescribeTest, AnEmptyNameTakesTheSelectionNameValue) {
    AddDescribe* d = addIcon();
    QZwFieldBindList* raw = stringBinding(nameField, "from.values");
    FieldBindList extra(raw);
    QZwDbFreeFieldBindList(raw);
    d->values->merge(&extra, true, false);
    pressOk(d);
    EXPECT_EQ(handed.calls, 1);
    EXPECT_EQ(handed.name, "from.values");

    // A name typed over the value is written into it.
    d = addIcon();
    raw = stringBinding(nameField, "old.value");
    FieldBindList again(raw);
    QZwDbFreeFieldBindList(raw);
    d->values->merge(&again, true, false);
    setText(d->selectionNameText, "typed.name");
    pressOk(d);
    EXPECT_EQ(handed.name, "typed.name");
    EXPECT_EQ(handed.valueName, "typed.name");
}

TEST_F(AddDescribeTest, ExecuteOffersEveryApplicationActionAndItsTargets) {
    Peer* p = connectedApp("Poller", {}, false);
    auto* ping = new Action;
    ping->setName("Ping");
    auto* trace = new Action;
    trace->setName("Trace");
    p->app->addAction(ping);
    p->app->addAction(trace);

    AddDescribe* d = addIcon();
    toggle(d->executeToggle, true);  // the radio box unsets Explode
    EXPECT_FALSE(d->explode);
    EXPECT_EQ(d->targetChoice, targetChoiceSelf);
    EXPECT_TRUE(managed(d->executeForm));
    EXPECT_FALSE(managed(d->explodeForm));
    EXPECT_EQ(items(d->appActionList), (std::vector<std::string>{"Poller : Ping", "Poller : Trace"}));
    XmListSelectPos(d->appActionList, 2, True);
    EXPECT_EQ(d->chosenApp, p->app);
    EXPECT_EQ(d->chosenAction, trace);
    EXPECT_EQ(textOf(d->actionText), "Poller : Trace");

    // Back to Explode forgets the target choice; Execute again starts on Self.
    toggle(d->explodeToggle, true);
    EXPECT_TRUE(d->explode);
    EXPECT_EQ(d->targetChoice, targetChoiceUnset);
    toggle(d->executeToggle, true);
    EXPECT_EQ(d->targetChoice, targetChoiceSelf);

    struct Case {
        const char* label;
        Widget toggle;
        int choice;
    };
    const Case cases[] = {{"None", d->targetNone, targetChoiceNone}, {"Self", d->targetSelf, targetChoiceSelf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        toggle(c.toggle, true);
        EXPECT_EQ(d->targetChoice, c.choice);
    }
    // None is handed over as chosen.
    AddDescribe* none = addIcon();
    toggle(none->executeToggle, true);
    toggle(none->targetNone, true);
    setText(none->selectionNameText, "exec.none");
    pressOk(none);
    EXPECT_EQ(handed.calls, 1);
    EXPECT_EQ(handed.execute, 1);
    EXPECT_EQ(handed.targetChoice, targetChoiceNone);
    EXPECT_FALSE(handed.hadTargets);
    handed = Handed{};
    EXPECT_EQ(count("TargetObjects::TargetObjects"), 0u);
    EXPECT_EQ(okWithError(d), "Selection name MUST be assigned");
    EXPECT_EQ(handed.calls, 0);
    setText(d->selectionNameText, "exec.me");
    pressOk(d);
    EXPECT_EQ(handed.execute, 1);
    EXPECT_EQ(handed.targetChoice, targetChoiceSelf);
    EXPECT_EQ(handed.app, p->app);
    EXPECT_EQ(handed.action, trace);

    // An application unregistered after it was chosen is not handed on.
    d = addIcon();
    toggle(d->executeToggle, true);
    XmListSelectPos(d->appActionList, 1, True);
    ASSERT_EQ(d->chosenAction, ping);
    manager->appList()->remove("Poller");
    setText(d->selectionNameText, "exec.late");
    pressOk(d);
    EXPECT_EQ(handed.calls, 2);
    EXPECT_EQ(handed.execute, 1);
    EXPECT_EQ(handed.app, nullptr);
    EXPECT_EQ(handed.action, nullptr);
    // The record keeps its action list: it goes with the actions.
    delete p->app->actions_;
    p->app->actions_ = nullptr;
    for (Action* a : {ping, trace}) {
        // The record leaves its name to whoever frees it.
        free(a->name_);
        a->name_ = nullptr;
        delete a;
    }
}

TEST_F(AddDescribeTest, CreateListTakesTheTargetDialogsListOnOk) {
    MapObject* target = map->createMapObject("target.1", nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    AddDescribe* d = addIcon();
    toggle(d->executeToggle, true);
    toggle(d->targetCreateList, true);
    EXPECT_EQ(d->targetChoice, targetChoiceList);
    auto made = qzfake::callsTo("TargetObjects::TargetObjects");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args[1], "16");
    ASSERT_NE(d->targetDialog, nullptr);
    // Choosing it again does not open a second one.
    toggle(d->targetCreateList, true);
    EXPECT_EQ(count("TargetObjects::TargetObjects"), 1u);

    // OK while it is still open takes its current list.
    MapObjectList chosen;
    chosen.insert(target);
    TargetObjects* t = d->targetDialog;
    t->objects_ = &chosen;
    qzfake::onCall<void>("TargetObjects::okAction", [d](const void*) { AddDescribe::targetObjectsDoneCB(d, true); });
    setText(d->selectionNameText, "with.targets");
    pressOk(d);
    t->objects_ = nullptr;
    EXPECT_EQ(count("TargetObjects::okAction"), 1u);
    EXPECT_EQ(handed.targetChoice, targetChoiceList);
    ASSERT_TRUE(handed.hadTargets);
    EXPECT_EQ(handed.targets, std::vector<QZwObjectId>{target->objectId()});
}

TEST_F(AddDescribeTest, TheSelectionNameDialogOffersTheNameFieldsAndSetsTheText) {
    AddDescribe* d = addIcon();
    setText(d->selectionNameText, "typed");
    XtCallCallbacks(d->selectionNameButton, XmNactivateCallback, nullptr);
    auto made = qzfake::callsTo("SelectionName::SelectionName");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args[1], "13");
    EXPECT_EQ(made[0].args[3], "\"typed\"");
    ASSERT_NE(d->selectionNameDialog, nullptr);
    // One at a time.
    XtCallCallbacks(d->selectionNameButton, XmNactivateCallback, nullptr);
    EXPECT_EQ(count("SelectionName::SelectionName"), 1u);
    AddDescribe::selectionNameDoneCB(d, "chosen.name");
    EXPECT_EQ(textOf(d->selectionNameText), "chosen.name");
    EXPECT_EQ(d->selectionNameDialog, nullptr);
    // A cancelled one leaves the text.
    XtCallCallbacks(d->selectionNameButton, XmNactivateCallback, nullptr);
    AddDescribe::selectionNameDoneCB(d, nullptr);
    EXPECT_EQ(textOf(d->selectionNameText), "chosen.name");
}

TEST_F(AddDescribeTest, CancelClosesTheChildDialogsAndEndsTheAdd) {
    AddDescribe* d = addIcon();
    XtCallCallbacks(d->selectionNameButton, XmNactivateCallback, nullptr);
    toggle(d->executeToggle, true);
    toggle(d->targetCreateList, true);
    ASSERT_NE(d->selectionNameDialog, nullptr);
    ASSERT_NE(d->targetDialog, nullptr);
    XtCallCallbacks(d->secondButton(), XmNactivateCallback, nullptr);
    EXPECT_EQ(count("SelectionName::cancelAction"), 1u);
    EXPECT_EQ(count("TargetObjects::cancelAction"), 1u);
    EXPECT_EQ(count("AddIcon::endAdd"), 1u);
    EXPECT_EQ(handed.calls, 0);
    EXPECT_FALSE(open(d));

    // The map closing and a snapshot closing end it the same way.
    d = addIcon();
    Dialog::closeAllDialogs();
    EXPECT_EQ(count("AddIcon::endAdd"), 2u);
    EXPECT_FALSE(open(d));
    d = describe(nullptr, "in.snapshot", "");
    d->snapshotClosing();
    EXPECT_EQ(count("Describe::close"), 1u);
    EXPECT_FALSE(open(d));
    EXPECT_EQ(handed.calls, 0);
}

TEST_F(AddDescribeTest, TheDescriptionShowsOnlyAttributesAndCommentsAndApplies) {
    QZwFieldBindList* values = stringBinding(nameField, "gw1.example");
    AddDescribe* d = describe(values, "gw1.example", "rack 4");
    QZwDbFreeFieldBindList(values);
    ASSERT_TRUE(open(d));
    EXPECT_STREQ(XtName(d->formDialog), "descObject");
    EXPECT_EQ(std::string(d->titleString), "Object Description");
    EXPECT_FALSE(managed(d->workForms[0]));
    EXPECT_FALSE(managed(d->workForms[1]));
    EXPECT_TRUE(managed(d->workForms[2]));
    EXPECT_EQ(dlgtest::stringResource(d->setAttributesButton, XmNlabelString), "View/Modify Object Attributes...");
    EXPECT_EQ(textOf(d->selectionNameText), "gw1.example");
    EXPECT_EQ(textOf(d->commentsText), "rack 4");
    // Nothing is copied into the (hidden) label.
    setText(d->selectionNameText, "gw1.renamed");
    leave(d->selectionNameText);
    EXPECT_EQ(textOf(d->labelText), "");
    setText(d->commentsText, "rack 5");
    pressOk(d);
    EXPECT_EQ(handed.calls, 1);
    EXPECT_EQ(handed.name, "gw1.renamed");
    EXPECT_EQ(handed.comments, "rack 5");
    EXPECT_EQ(handed.valueName, "gw1.renamed");
    EXPECT_EQ(count("Describe::close"), 1u);
    EXPECT_FALSE(open(d));
}

TEST_F(AddDescribeTest, RenamingToAnotherObjectsNameAsksFirst) {
    objectNamed("taken.name", {});
    const std::string asked = "An object with selection name taken.name already exists.\nYour change to the "
                              "selection name for this object will be ignored.\nTo modify its selection name, "
                              "Cancel this box and enter a different selection name.\n\n      OK to close and "
                              "continue?";
    AddDescribe* d = describe(nullptr, "mine", "");
    setText(d->selectionNameText, "taken.name");
    EXPECT_EQ(okWithBox(d, "warning", XmDIALOG_CANCEL_BUTTON), asked);
    EXPECT_EQ(handed.calls, 0);
    EXPECT_TRUE(open(d));
    EXPECT_EQ(okWithBox(d, "warning", XmDIALOG_OK_BUTTON), asked);
    EXPECT_EQ(handed.calls, 1);
    EXPECT_FALSE(open(d));
    // Its own name asks nothing.
    objectNamed("own.name", {});
    d = describe(nullptr, "own.name", "");
    pressOk(d);
    EXPECT_EQ(handed.calls, 2);
}

TEST_F(AddDescribeTest, AReadOnlyOrSnapshotMapShowsTheDescriptionSo) {
    map->record()->state |= mapSnapshot;
    AddDescribe* snap = describe(nullptr, "gw1", "c");
    EXPECT_EQ(std::string(snap->titleString), "Object Description [Snapshot]");
    EXPECT_FALSE(snap->readOnly);
    snap->closeWindow();
    map->record()->state &= ~static_cast<unsigned>(mapSnapshot);

    map->record()->state |= mapReadOnly;
    AddDescribe* d = describe(nullptr, "gw1", "c");
    map->record()->state &= ~static_cast<unsigned>(mapReadOnly);
    EXPECT_TRUE(d->readOnly);
    Boolean editable = True;
    XtVaGetValues(d->commentsText, XmNeditable, &editable, nullptr);
    EXPECT_FALSE(editable);
    XtVaGetValues(d->selectionNameText, XmNeditable, &editable, nullptr);
    EXPECT_FALSE(editable);
    EXPECT_FALSE(sensitive(d->selectionNameButton));
    // OK is Cancel: nothing is written.
    pressOk(d);
    EXPECT_EQ(handed.calls, 0);
    EXPECT_EQ(count("Describe::close"), 1u);
    EXPECT_FALSE(open(d));
}

// The buffers hold 255 characters and their end; a longer selection name or
// comment from the database is shown cut and handed back whole.
TEST_F(AddDescribeTest, LongDatabaseValuesAreKeptWholeAndNeverOverrun) {
    const std::string longName(300, 'n');
    const std::string longComment = std::string(280, 'c') + "END";
    QZwFieldBindList* values = stringBinding(nameField, longName);
    AddDescribe* d = describe(values, longName.c_str(), longComment.c_str());
    QZwDbFreeFieldBindList(values);
    EXPECT_EQ(strlen(d->selectionName), 255u);
    EXPECT_EQ(strlen(d->comments), 255u);
    EXPECT_EQ(textOf(d->selectionNameText), longName.substr(0, 255));
    EXPECT_EQ(textOf(d->commentsText), longComment.substr(0, 255));
    pressOk(d);
    EXPECT_EQ(handed.calls, 1);
    EXPECT_EQ(handed.name, longName);
    EXPECT_EQ(handed.comments, longComment);
    EXPECT_EQ(handed.valueName, longName);

    // An edited comment is what was typed.
    values = stringBinding(nameField, longName);
    d = describe(values, longName.c_str(), longComment.c_str());
    QZwDbFreeFieldBindList(values);
    setText(d->commentsText, "short now");
    pressOk(d);
    EXPECT_EQ(handed.comments, "short now");
    EXPECT_EQ(handed.name, longName);
}

TEST_F(AddDescribeTest, OkWaitsForAnOpenAttributeDialog) {
    Peer* p = idleApp("Editor");
    enrol(p, EnrollAdd, always());
    AddDescribe* d = addIcon();
    ASSERT_EQ(d->appCount, 1);
    XtCallCallbacks(d->setAttributesButton, XmNactivateCallback, nullptr);
    ASSERT_TRUE(d->attributesOpen);
    setText(d->selectionNameText, "waiting");
    EXPECT_EQ(okWithError(d), "Attribute box open.  Cancel attribute box first.\n");
    d->attributes->initialVerifyPending_ = true;
    EXPECT_EQ(okWithError(d), "Command was issued to application.  Wait.\n");
    EXPECT_EQ(handed.calls, 0);
    d->attributes->initialVerifyPending_ = false;
    // Cancel cancels the attribute dialog first.
    Attributes* box = d->attributes;
    XtCallCallbacks(d->secondButton(), XmNactivateCallback, nullptr);
    auto cancelled = qzfake::callsTo("Attributes::cancelAction");
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0].self, box);
}

}  // namespace
