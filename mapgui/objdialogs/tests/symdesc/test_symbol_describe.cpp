// The symbol description dialog over a real map with registered
// applications: one dialog per symbol and map kind, the filling from the
// symbol, the status-source menu, the action list and its choice through the
// behaviour switch, OK writing only what differs, the executable refusal,
// read-only submaps, symbols and applications removed while it is up, the
// child submap and the target objects dialog it owns.
#include "SymdescStage.h"

#include <cstring>

#include "model/MapObject.h"
#include "model/Snapshot.h"
#include "qzwformat.h"

namespace {

using symdesctest::SymdescStage;

// Follows the description from opening to OK or Cancel. The dialog works on values of its own, the
// label, the status source, the action and a copy of the targets, and the symbol sees them when OK
// accepts them. Most tests therefore compare the dialog's fields first and the symbol afterwards.
class SymbolDescribeTest : public SymdescStage {
protected:
    // The behaviour switch as a click on a toggle of the radio box runs it.
    void chooseBehavior(SymbolDescribe* d, bool execute) {
        // The last argument True makes each call run the value-changed callbacks, so the dialog
        // hears both halves of a radio click: one toggle going on, then the other going off.
        XmToggleButtonSetState(execute ? d->executeToggle : d->explodeToggle, True, True);
        XmToggleButtonSetState(execute ? d->explodeToggle : d->executeToggle, False, True);
        pumpPending();
    }
    Widget historyOf(SymbolDescribe* d) {
        Widget w = nullptr;
        // The menu history is the entry an option menu currently displays.
        XtVaGetValues(d->statusSourceMenu, XmNmenuHistory, &w, nullptr);
        return w;
    }
    void pressTargets(SymbolDescribe* d) {
        XtCallCallbacks(d->targetButton, XmNactivateCallback, nullptr);
        pumpPending();
    }
    // An executable symbol of its own object, with targets.
    MapSymbol* executable(App* app, const char* action, std::initializer_list<MapObject*> targets) {
        // The selection name is exec and the label runner; tests rely on the difference to tell
        // which of the two a text was built from.
        MapSymbol* s = named("exec", "runner");
        QZwObjectIdList* ids = idsOf(targets);
        // EXPECT rather than ASSERT, since an ASSERT can be used only in functions that return
        // void.
        EXPECT_EQ(s->setExecuteBehavior(app, action, ids, true), 0) << QZwErrorMsg(QZwError());
        // The list passed in is still the caller's after the call, and the symbol's own targets
        // remain readable once it is freed.
        QZwDbFreeObjectIdList(ids);
        return s;
    }
};

TEST_F(SymbolDescribeTest, OpensOncePerSymbolFilledFromTheSymbol) {
    MapSymbol* s = named("gw1", "gateway");
    // The label is switched off first, so the filling has to set the No toggle from the symbol.
    s->setDisplayLabelState(false, true);
    SymbolDescribe* d = describe(s);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->titleString, "Symbol Description");
    EXPECT_EQ(d->helpKind, 21);
    EXPECT_EQ(textOf(d->typeText), s->symbolType());
    EXPECT_EQ(textOf(d->labelText), "gateway");
    EXPECT_EQ(textOf(d->statusText), QZwFormatStatusType(static_cast<int>(s->status())));
    EXPECT_FALSE(editable(d->typeText));
    EXPECT_FALSE(editable(d->statusText));
    EXPECT_TRUE(editable(d->labelText));
    EXPECT_FALSE(isSet(d->showLabelYes));
    EXPECT_TRUE(isSet(d->showLabelNo));
    // Bit 4 of the plane marks the user plane. The next check requires exactly one of the two
    // plane toggles to be on.
    EXPECT_EQ(isSet(d->userPlaneToggle), (s->plane() & 4) != 0);
    EXPECT_NE(isSet(d->userPlaneToggle), isSet(d->appPlaneToggle));
    // Sensitivity is looked up on the toggles' parent: an insensitive parent blocks both of them.
    EXPECT_FALSE(sensitive(XtParent(d->userPlaneToggle))) << "the location is shown only";
    EXPECT_EQ(d->statusSource, s->statusSource());
    EXPECT_TRUE(d->explodeShown);
    EXPECT_TRUE(isSet(d->explodeToggle));
    EXPECT_TRUE(managed(d->explodeForm));
    EXPECT_FALSE(managed(d->actionForm));
    EXPECT_FALSE(sensitive(d->childSubmapButton)) << "no child submap";
    ASSERT_TRUE(waitViewable(d->childSubmapButton));
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("symbol_describe.txt"), d->formDialog));
    screenshot("symbol_describe");

    // A second request shows the open dialog; another symbol gets its own.
    EXPECT_EQ(describe(s), d);
    EXPECT_EQ(countOpen<SymbolDescribe>(), 1);
    SymbolDescribe* other = describe(named("gw2"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, d);
    EXPECT_EQ(countOpen<SymbolDescribe>(), 2);
    // Closes one of the two dialogs; from then on the lookup for its symbol must find nothing.
    pressCancel(d);
    EXPECT_EQ(SymbolDescribe::findOpen(s), nullptr);
    // Compared with null and not with d, because a new dialog may be given the address of the
    // closed one.
    EXPECT_EQ(describe(s) != nullptr, true) << "a closed dialog can be opened again";
}

TEST_F(SymbolDescribeTest, TheStatusSourceMenuOffersSymbolObjectAndCompoundAsThreeOneTwo) {
    MapSymbol* s = named("gw1");
    SymbolDescribe* d = describe(s);
    ASSERT_NE(d, nullptr);
    // The rows are in menu order while the values are 3, 1 and 2, so a value cannot be worked out
    // from an entry's position.
    const struct {
        Widget entry;
        const char* name;
        const char* label;
        int value;
    } entries[] = {
        {d->symbolSourceButton, "symSource", "Symbol", 3},
        {d->objectSourceButton, "objSource", "Object", 1},
        {d->compoundSourceButton, "cmpdSource", "Compound (Propagated)", 2},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(d->statusSourceButtons[i], entries[i].entry) << "menu order";
        EXPECT_STREQ(XtName(entries[i].entry), entries[i].name);
        EXPECT_EQ(dlgtest::stringResource(entries[i].entry, XmNlabelString), entries[i].label);
        // Running the callback directly sets the value but does not pass through the menu, so the
        // displayed entry is tested separately by calling setStatusSource() with the same value.
        XtCallCallbacks(entries[i].entry, XmNactivateCallback, nullptr);
        EXPECT_EQ(d->statusSource, entries[i].value);
        d->setStatusSource(entries[i].value);
        EXPECT_EQ(historyOf(d), entries[i].entry);
    }
    // OK writes the chosen source: Object.
    XtCallCallbacks(d->objectSourceButton, XmNactivateCallback, nullptr);
    // The loop ended on Compound, so the Object written here comes from the last press before OK.
    pressOk(d);
    EXPECT_FALSE(listed(d));
    EXPECT_EQ(s->statusSource(), sourceObject);
}

TEST_F(SymbolDescribeTest, OkWritesOnlyWhatDiffers) {
    MapSymbol* s = named("gw1", "gateway");
    // A label longer than the field takes from the keyboard comes back
    // whole and, unchanged, is not cut by a write.
    std::string longLabel(300, 'L');
    ASSERT_EQ(s->setLabel(longLabel.c_str(), true, false), 0);
    SymbolDescribe* d = describe(s);
    ASSERT_NE(d, nullptr);
    // The text is whole in the field before OK, so the label compared after OK has made the full
    // way from symbol to dialog and back.
    EXPECT_EQ(textOf(d->labelText), longLabel);
    pressOk(d);
    EXPECT_FALSE(listed(d));
    EXPECT_EQ(std::string(s->label()), longLabel);
    EXPECT_TRUE(s->isLabelDisplayed());

    // The first OK closed its dialog, so the second half works on a newly filled one.
    d = describe(s);
    // The Motif call takes a plain char pointer, which is the reason for the cast.
    XmTextSetString(d->labelText, const_cast<char*>("edge router"));
    XmToggleButtonSetState(d->showLabelNo, True, True);
    XmToggleButtonSetState(d->showLabelYes, False, True);
    XtCallCallbacks(d->compoundSourceButton, XmNactivateCallback, nullptr);
    pressOk(d);
    EXPECT_FALSE(listed(d));
    EXPECT_STREQ(s->label(), "edge router");
    EXPECT_FALSE(s->isLabelDisplayed());
    EXPECT_EQ(s->statusSource(), sourceCompound);
}

TEST_F(SymbolDescribeTest, AnExecutableSymbolShowsItsActionAndTheSwitchRebuildsTheList) {
    // Two applications share the action name ping, so a line or a pair is identified only by
    // application and action together. An application without actions, quiet, adds no line.
    App* ovw = registerApp("ovw", {"ping", "trace"});
    registerApp("other", {"ping"});
    registerApp("quiet", {});
    MapObject* t1 = object("t1");
    MapObject* t2 = object("t2");
    MapSymbol* s = executable(ovw, "trace", {t1, t2});
    SymbolDescribe* d = describe(s);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->explodeShown);
    EXPECT_TRUE(managed(d->actionForm));
    EXPECT_FALSE(managed(d->explodeForm));
    EXPECT_TRUE(isSet(d->executeToggle));
    // The lines are in order of application name, although ovw was registered before other; ovw :
    // trace is therefore at position 3.
    const std::vector<std::string> lines = {"other : ping", "ovw : ping", "ovw : trace"};
    EXPECT_EQ(items(d->actionList), lines);
    EXPECT_EQ(selectedPositions(d->actionList), (std::vector<int>{3}));
    EXPECT_EQ(textOf(d->selectionText), "ovw : trace");
    EXPECT_EQ(d->application, ovw);
    ASSERT_NE(d->action, nullptr);
    EXPECT_STREQ(d->action->name(), "trace");
    EXPECT_EQ(symdesctest::idVector(d->targetObjects), (std::vector<QZwObjectId>{t1->objectId(), t2->objectId()}));
    // The ids are equal but the arrays are not the same one. Editing targets in the dialog must
    // not reach the symbol before OK.
    EXPECT_NE(d->targetObjects->object_ids, s->executable()->targets) << "the dialog's own copy";
    ASSERT_TRUE(waitViewable(d->targetButton));
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("symbol_describe_execute.txt"), d->formDialog));
    screenshot("symbol_describe_execute");

    // Position n is pair n - 1, position 0 the first; past the end nothing.
    EXPECT_EQ(d->actionAt(0), d->actionAt(1));
    EXPECT_STREQ(d->actionAt(2)->action->name(), "ping");
    // Both applications have a ping, so the action's name alone would not show that position 2
    // belongs to ovw.
    EXPECT_EQ(d->actionAt(2)->app, ovw);
    // With three lines, position 4 is the first one past the end.
    EXPECT_EQ(d->actionAt(4), nullptr);

    chooseBehavior(d, false);
    EXPECT_TRUE(d->explodeShown);
    EXPECT_TRUE(managed(d->explodeForm));
    EXPECT_FALSE(managed(d->actionForm));
    // Going back to execute builds the list anew, and the action held by the dialog must be found
    // and selected in it again at position 3.
    chooseBehavior(d, true);
    EXPECT_FALSE(d->explodeShown);
    EXPECT_EQ(items(d->actionList), lines);
    EXPECT_EQ(selectedPositions(d->actionList), (std::vector<int>{3}));

    // Another line, then OK: the symbol runs that action on its targets.
    XmListSelectPos(d->actionList, 1, True);
    // The selection was made with notification, so the dialog's own callback has filled the text
    // by the time it is read.
    pumpPending();
    EXPECT_EQ(textOf(d->selectionText), "other : ping");
    pressOk(d);
    EXPECT_FALSE(listed(d));
    EXPECT_TRUE(s->hasExecuteBehavior());
    EXPECT_STREQ(s->executableApp(), "other");
    EXPECT_STREQ(s->executableAction(), "ping");
    // Changing the action leaves the targets alone: the copy taken at opening is written back with
    // the new application and action.
    EXPECT_EQ(targetsOf(s), (std::vector<QZwObjectId>{t1->objectId(), t2->objectId()}));

    // Explode chosen: the execute behaviour goes.
    d = describe(s);
    // The dialog opens on the execute behaviour written just before, so choosing explode is a real
    // switch.
    chooseBehavior(d, false);
    pressOk(d);
    EXPECT_FALSE(listed(d));
    EXPECT_TRUE(s->hasExplodeBehavior());
}

TEST_F(SymbolDescribeTest, AnActionThatCannotBeSetIsReportedAndNothingIsWritten) {
    App* old = registerApp("old", {"run"});
    registerApp("ovw", {"ping"});
    MapSymbol* s = executable(old, "run", {});
    // The application goes before the dialog opens. The symbol still names old as its application,
    // but the action list has no line for it.
    unregisterApp(old);
    SymbolDescribe* d = describe(s);
    ASSERT_NE(d, nullptr);
    // No application of that name: no line is current.
    EXPECT_EQ(items(d->actionList), (std::vector<std::string>{"ovw : ping"}));
    EXPECT_TRUE(selectedPositions(d->actionList).empty());
    EXPECT_EQ(textOf(d->selectionText), "");
    // A second change is made on purpose, so that the test can tell whether the refused behaviour
    // also held back the label.
    XmTextSetString(d->labelText, const_cast<char*>("renamed"));
    pressOk(d);
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxTexts()[0], std::string("Unable to set the symbol behavior to executable.\n") +
                                 QZwErrorMsg(mapErrNoApplication) + ".");
    EXPECT_TRUE(listed(d));
    // A refused OK writes nothing, the label included.
    EXPECT_STREQ(s->label(), "runner");
    EXPECT_STREQ(s->executableApp(), "old");
}

TEST_F(SymbolDescribeTest, TargetsTheActionRefusesAreReportedAndNothingIsWritten) {
    App* ovw = registerApp("ovw", {"one"});
    MapObject* t1 = object("t1");
    MapObject* t2 = object("t2");
    // The two targets are set while the action still takes them. The limit lowered afterwards
    // leaves the symbol with a list that the action refuses when OK sets it again.
    MapSymbol* s = executable(ovw, "one", {t1, t2});
    // From now on the action takes one target at the most.
    ovw->findAction("one")->maxSelected = 1;
    SymbolDescribe* d = describe(s);
    ASSERT_NE(d, nullptr);
    // The changed status source is the witness: it must still be the symbol's old one after the
    // refusal.
    XtCallCallbacks(d->compoundSourceButton, XmNactivateCallback, nullptr);
    pressOk(d);
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxTexts()[0],
              std::string("Unable to set the symbol behavior to executable.\n") + QZwErrorMsg(32) + ".");
    EXPECT_TRUE(listed(d));
    EXPECT_EQ(s->statusSource(), sourceSymbol);
}

TEST_F(SymbolDescribeTest, AnApplicationUnregisteredWhileTheDialogIsUpIsNoApplication) {
    App* ovw = registerApp("ovw", {"ping"});
    MapSymbol* s = executable(ovw, "ping", {});
    SymbolDescribe* d = describe(s);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->application, ovw);
    // Unlike the case of an application gone before opening, the dialog already holds a pointer to
    // this one, and the App is deleted here. From now on d->application must not be followed.
    unregisterApp(ovw);
    pressOk(d);
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxTexts()[0], std::string("Unable to set the symbol behavior to executable.\n") +
                                 QZwErrorMsg(mapErrNoApplication) + ".");
    EXPECT_TRUE(listed(d));
}

TEST_F(SymbolDescribeTest, OnAReadOnlySubmapEveryInputIsInsensitiveAndOkWritesNothing) {
    App* ovw = registerApp("ovw", {"ping"});
    MapSymbol* s = executable(ovw, "ping", {});
    // The behaviour is set first, because the submap takes no changes afterwards, and the dialog
    // is opened last so that it comes up read-only.
    root->setReadOnly();
    SymbolDescribe* d = describe(s);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(editable(d->labelText));
    // For the option menu it is the button gadget that is checked, the part an operator would
    // press.
    for (Widget w : {XmOptionButtonGadget(d->statusSourceMenu), d->showLabelYes, d->showLabelNo, d->userPlaneToggle,
                     d->appPlaneToggle, d->explodeToggle, d->executeToggle, d->actionList})
        EXPECT_FALSE(sensitive(w)) << XtName(w);
    // Both calls get past the insensitive widgets, so the dialog really holds changed values and
    // it is OK itself that must refuse to write them.
    XmTextSetString(d->labelText, const_cast<char*>("changed"));
    XtCallCallbacks(d->compoundSourceButton, XmNactivateCallback, nullptr);
    // The target dialog opens read-only and ends with the description.
    pressTargets(d);
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_NE(d->targetDialog, nullptr);
    EXPECT_TRUE(d->targetDialog->readOnly);
    pressOk(d);
    EXPECT_FALSE(listed(d));
    // Only the description was closed by OK; the count shows that the target dialog went with it.
    EXPECT_EQ(countOpen<TargetObjects>(), 0);
    EXPECT_STREQ(s->label(), "runner");
    EXPECT_NE(s->statusSource(), sourceCompound);
}

TEST_F(SymbolDescribeTest, TheChildSubmapIsDescribedOrItsAbsenceReported) {
    MapSymbol* lone = named("lone", "lonely");
    MapSymbol* parent = named("parent", "hub");
    Submap* child = childOf(parent->mapObject(), "Inside");
    SymbolDescribe* d = describe(parent);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(sensitive(d->childSubmapButton));
    // Drops the calls recorded so far, so the count of 1 below belongs to this press.
    qzfake::clear();
    XtCallCallbacks(d->childSubmapButton, XmNactivateCallback, nullptr);
    std::vector<qzfake::Call> calls = qzfake::callsTo("SubmapDesc::describeSubmap");
    ASSERT_EQ(calls.size(), 1u);
    // The recorded arguments are the parent widget, the number 27 and the child submap, each as
    // text.
    EXPECT_EQ(calls[0].args,
              (std::vector<std::string>{qzfake::text(topLevel()), "27", qzfake::text(child)}));

    SymbolDescribe* none = describe(lone);
    // Called directly, since the button is insensitive on a symbol without a child submap.
    none->describeChildSubmap();
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxTexts()[0],
              "No submap associated with symbol lonely.\nTo create a child submap double-click on the symbol.");
    EXPECT_TRUE(listed(none));
}

TEST_F(SymbolDescribeTest, ASymbolRemovedMeanwhileIsReportedGone) {
    MapSymbol* s = named("gw1");
    SymbolDescribe* d = describe(s);
    ASSERT_NE(d, nullptr);
    removeSymbol(s);
    // The dialog gives a null symbol once its symbol is removed, and the three calls below each
    // have to notice that on their own.
    EXPECT_EQ(d->symbol(), nullptr);
    pressOk(d);
    d->describeChildSubmap();
    pressTargets(d);
    ASSERT_TRUE(boxesSeen(3));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>(3, "Symbol no longer exists.")));
    // The dialog stays up through all three reports; closing it is left to Cancel, which works
    // without a symbol.
    EXPECT_TRUE(listed(d));
    EXPECT_EQ(d->targetDialog, nullptr);
    pressCancel(d);
    EXPECT_FALSE(listed(d));
}

TEST_F(SymbolDescribeTest, TheTargetDialogEditsTheDialogsOwnTargets) {
    App* ovw = registerApp("ovw", {"ping"});
    MapObject* t1 = object("t1");
    MapObject* t2 = object("t2");
    MapSymbol* s = executable(ovw, "ping", {t1, t2});
    SymbolDescribe* d = describe(s);
    ASSERT_NE(d, nullptr);
    pressTargets(d);
    TargetObjects* t = d->targetDialog;
    ASSERT_NE(t, nullptr);
    // The title is made from the selection name exec, not from the label runner.
    EXPECT_STREQ(t->titleText_, "Target Objects for exec");
    EXPECT_EQ(items(t->nameList), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(textOf(t->addText), "");
    // A second press raises the open one.
    pressTargets(d);
    EXPECT_EQ(d->targetDialog, t);
    EXPECT_EQ(countOpen<TargetObjects>(), 1);

    // The symbol's own list changes meanwhile: the dialog keeps its copy.
    QZwObjectIdList* one = idsOf({t2});
    ASSERT_EQ(s->setExecuteBehavior(ovw, "ping", one, true), 0);
    // The symbol now has t2 alone, while the dialog's copy is still t1 and t2; which of the two
    // gets edited shows in the result.
    QZwDbFreeObjectIdList(one);

    // Position 2 is t2 in the dialog's copy, and removing it leaves t1. The symbol's present list
    // has no second entry at all.
    XmListSelectPos(t->nameList, 2, False);
    XtCallCallbacks(t->removeButton(), XmNactivateCallback, nullptr);
    pressOk(t);
    // OK in the target dialog changes the description's targets and clears the pointer to the
    // closed dialog. The symbol gets the new list with the description's own OK.
    EXPECT_EQ(d->targetDialog, nullptr);
    EXPECT_EQ(symdesctest::idVector(d->targetObjects), (std::vector<QZwObjectId>{t1->objectId()}));
    pressOk(d);
    EXPECT_FALSE(listed(d));
    EXPECT_EQ(targetsOf(s), (std::vector<QZwObjectId>{t1->objectId()}));

    // Cancelled, the target dialog leaves the targets as they were; a
    // closing description takes an open target dialog with it.
    for (const char* how : {"cancel target dialog", "cancel description", "close description"}) {
        SCOPED_TRACE(how);
        d = describe(s);
        pressTargets(d);
        ASSERT_NE(d->targetDialog, nullptr);
        if (strcmp(how, "cancel target dialog") == 0) {
            // The target dialog's pointer is cleared by Cancel as well, so a later press can open
            // a new one.
            pressCancel(d->targetDialog);
            EXPECT_EQ(d->targetDialog, nullptr);
            EXPECT_EQ(symdesctest::idVector(d->targetObjects), (std::vector<QZwObjectId>{t1->objectId()}));
            pressCancel(d);
        } else if (strcmp(how, "cancel description") == 0) {
            pressCancel(d);
        } else {
            // Closes the description without either of its buttons, the route on which no OK or
            // Cancel code has run.
            d->closeWindow();
            pumpPending();
        }
        // Both counts must be back at 0 in each pass, or the next pass would be given a dialog
        // left over from this one.
        EXPECT_EQ(countOpen<TargetObjects>(), 0);
        EXPECT_EQ(countOpen<SymbolDescribe>(), 0);
    }
    EXPECT_EQ(targetsOf(s), (std::vector<QZwObjectId>{t1->objectId()}));
}

TEST_F(SymbolDescribeTest, TheMapAndASnapshotGiveTwoDialogsAndTheSnapshotsClosesWithIt) {
    MapSymbol* s = named("gw1");
    // Opened before the snapshot exists, so at the end it can be checked to be the same dialog,
    // untouched by the snapshot's closing.
    SymbolDescribe* d = describe(s);
    ASSERT_NE(d, nullptr);
    map->writeIfModified();
    mapinfo* record = map->createSnapshot("before", "");
    ASSERT_NE(record, nullptr) << mapDbErrorText();
    Snapshot* snap = map->openSnapshot(record->snapshotDir);
    ASSERT_NE(snap, nullptr);
    // The same id in the snapshot leads to another symbol object, and dialogs are told apart by
    // the object they describe.
    MapSymbol* copy = snap->findMapSymbol(s->symbolId());
    ASSERT_NE(copy, nullptr);
    SymbolDescribe* fromSnapshot = describe(copy);
    ASSERT_NE(fromSnapshot, nullptr);
    EXPECT_NE(fromSnapshot, d);
    EXPECT_STREQ(fromSnapshot->titleString, "Symbol Description [Snapshot]");
    EXPECT_TRUE(snapshotListed(fromSnapshot));
    EXPECT_FALSE(editable(fromSnapshot->labelText)) << "a snapshot is read-only";
    // One dialog per symbol holds within the snapshot too.
    EXPECT_EQ(describe(copy), fromSnapshot);
    map->closeOpenSnapshot();
    EXPECT_FALSE(listed(fromSnapshot));
    // Closing the snapshot must take its own dialog alone; the one for the symbol on the map is
    // still found.
    EXPECT_EQ(SymbolDescribe::findOpen(s), d);
}

TEST_F(SymbolDescribeTest, WithoutAnybodyAtTheScreenNothingOpens) {
    MapSymbol* s = named("gw1");
    setenv("ZRUNATTENDED", "", 1);
    // The lookup by symbol and the count of dialogs are both checked afterwards, so a dialog that
    // opened without being found by its symbol would be noticed too.
    SymbolDescribe::describeSymbol(topLevel(), 21, s);
    unsetenv("ZRUNATTENDED");
    EXPECT_EQ(SymbolDescribe::findOpen(s), nullptr);
    EXPECT_EQ(countOpen<SymbolDescribe>(), 0);
}

}  // namespace
