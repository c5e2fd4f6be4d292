// The attributes dialog's states and its exchange with the owner: how it
// starts for running, absent and read-only cases, Verify with and without a
// change, the answer (accepted, refused, not sent at all), INITIALVERIFY,
// OK and Cancel with the owner's callbacks in order, and an application
// that goes away while the dialog is open.
#include <gtest/gtest.h>

#include <cstring>

#include "AttrsStage.h"
#include "model/ActiveMap.h"
#include "model/ModelTypes.h"

namespace {

using attrtest::AttrsStage;

// Registers "Verifier" before each test body, so a dialog opened under that name finds a running
// application, while "Absent" stands for one that is not there. The base SetUp has to come first
// because the field ids passed to enrol are created in it.
class AttributesTest : public AttrsStage {
protected:
    Peer* verifier = nullptr;
    void SetUp() override {
        AttrsStage::SetUp();
        verifier = connectedApp("Verifier", {7}, false);
    }
    // One modified integer binding, as an application's answer carries it.
    static FieldBindList* answer(QZwFieldId id, int value) {
        // scalar() builds its value with both flags false, so the number goes in afterwards
        // through setInteger, on the binding that add returns. The caller owns the list and
        // deletes it once verifyResult has returned.
        auto* list = new FieldBindList;
        FieldBinding* b = list->add(scalar(id, qzwIntField, FieldDataValue(0)));
        b->value()->setInteger(value);
        return list;
    }
};

// Both notices are compared whole with the dialog's message text, so spacing counts too, including
// the double blanks between sentences in the second one.
const char* const kReadOnly = "The fields in this box are read-only. Press OK or Cancel to continue.";
const char* const kNotVerified =
    "Values for these attributes are not verified.  If you want to save a modified value, press OK; otherwise "
    "press Cancel.  Changes take effect when you OK the Object Description.";

TEST_F(AttributesTest, StartsInTheStateItsApplicationAndMapGiveIt) {
    // One row per way of opening; the last five members are what must hold right after opening.
    // The last two rows differ only in mapSnapshot: both show the read-only notice with OK on and
    // Verify off, but the snapshot counts as verified and the plain read-only map does not.
    struct Case {
        const char* name;
        const char* app;
        bool readOnly, noSave;
        unsigned mapState;  // bits set on the open map for the case
        const char* notice;
        bool okOn, verifyOn, verified;
    } cases[] = {
        {"running, writable", "Verifier", false, false, 0, "", false, true, false},
        {"not registered", "Absent", false, false, 0, kNotVerified, true, false, true},
        {"capabilities", "Capabilities", false, false, 0, kReadOnly, true, false, true},
        {"read-only flag", "Verifier", true, false, 0, kReadOnly, true, false, false},
        {"no save", "Verifier", false, true, 0, kReadOnly, true, false, false},
        {"read-only map", "Verifier", false, false, mapReadOnly, kReadOnly, true, false, false},
        {"read-only snapshot", "Verifier", false, false, mapReadOnly | mapSnapshot, kReadOnly, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned saved = map->record_->state;
        // The bits are added to the state of the one map all rows share, so the saved state is put
        // back at the end of the row. The checks in between are EXPECT, not ASSERT, because a
        // failing ASSERT would leave the function before that restore.
        map->record_->state |= c.mapState;
        Options o;
        o.map = map;
        o.readOnly = c.readOnly;
        o.noSave = c.noSave;
        Attributes* box = open(c.app, enrol({intField}), o);
        EXPECT_TRUE(shown(box));
        EXPECT_EQ(messages(box), c.notice);
        EXPECT_EQ(sensitive(box->okButton()), c.okOn);
        EXPECT_EQ(sensitive(box->secondButton()), c.verifyOn);
        EXPECT_EQ(box->verified, c.verified);
        box->closeWindow();
        map->record_->state = saved;
    }
}

TEST_F(AttributesTest, ReadOnlyKindsOfDialogOnlyCancel) {
    // Capabilities on a writable map: not running, so counted as verified,
    // yet OK hands nothing back.
    Options o;
    o.map = map;
    Attributes* caps = open("Capabilities", enrol({intField}), o);
    press(caps->okButton());
    // A dialog that counts as verified withdraws before its null result. No application stands
    // behind it, so the callback gets a null App and logs "withdraw null".
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"withdraw null", "result null"}));

    owner.calls.clear();
    o.readOnly = true;
    Attributes* ro = open("Verifier", enrol({intField}), o);
    press(ro->okButton());
    // Here the application is running but nothing was verified, so there is nothing to withdraw
    // and the null result comes alone.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"result null"}));
}

TEST_F(AttributesTest, WithoutRunningApplicationOkHandsBackEveryBinding) {
    FieldBindList initial;
    initial.add(scalar(intField, qzwIntField, FieldDataValue(5)));
    initial.add(scalar(textField, qzwStringField, FieldDataValue("kept")));
    Enrollment* e = enrol({intField, textField});
    // Set before open, because the constructor builds the editors from the enrolment. Index 1 is
    // textField, and editors follow the same order.
    fieldAt(e, 1)->setNoDisplay(1);
    Options o;
    o.initial = &initial;
    Attributes* box = open("Absent", e, o);
    ASSERT_TRUE(shown(box));
    // The hidden field has no editor, and still its binding.
    EXPECT_EQ(box->editors[1].widget, nullptr);
    enter(box->editors[0].widget, "6");
    // With no application to ask, a changed value needs no verification and OK stays available.
    EXPECT_TRUE(sensitive(box->okButton()));
    press(box->okButton());
    ASSERT_EQ(owner.calls, (std::vector<std::string>{"result"}));
    // resultCB keeps a copy, so the values can be read after the dialog has handed them over.
    // valueOf gives null for a missing binding, hence the ASSERT before each dereference.
    ASSERT_NE(valueOf(owner.lastResult, intField), nullptr);
    EXPECT_EQ(valueOf(owner.lastResult, intField)->integerValue(), 6);
    ASSERT_NE(valueOf(owner.lastResult, textField), nullptr);
    EXPECT_STREQ(valueOf(owner.lastResult, textField)->stringValue(), "kept");
}

TEST_F(AttributesTest, VerifyAsksOnlyAfterAChangeAndTheAnswerReplacesValues) {
    Attributes* box = open("Verifier", enrol({intField}));
    ASSERT_TRUE(shown(box));
    // No edit yet, so the press sends no request and Verify stays on for a later one.
    press(box->secondButton());
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_TRUE(sensitive(box->secondButton()));

    enter(box->editors[0].widget, "7");
    // An edit alone does not enable OK while the application is running; only an accepted answer
    // does. Verify then goes off until that answer comes.
    EXPECT_FALSE(sensitive(box->okButton()));
    press(box->secondButton());
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"verify Verifier"}));
    EXPECT_FALSE(sensitive(box->secondButton()));

    FieldBindList* reply = answer(intField, 9);
    box->verifyResult(reply, true, "fine");
    // Deleted before the editor and the result are checked, so the 9 seen below must come from the
    // dialog's own copy. It replaces the typed 7 both on screen and in the result.
    delete reply;
    EXPECT_EQ(textOf(box->editors[0].widget), "9");
    EXPECT_EQ(messages(box), "fine");
    EXPECT_TRUE(sensitive(box->okButton()));
    EXPECT_TRUE(sensitive(box->secondButton()));
    press(box->okButton());
    ASSERT_EQ(owner.calls.back(), "result");
    EXPECT_EQ(valueOf(owner.lastResult, intField)->integerValue(), 9);
}

TEST_F(AttributesTest, AFailedAnswerNeedsANewChangeBeforeOk) {
    Attributes* box = open("Verifier", enrol({intField}));
    enter(box->editors[0].widget, "7");
    press(box->secondButton());
    box->verifyResult(nullptr, false, "no");
    EXPECT_EQ(messages(box), "no");
    EXPECT_FALSE(sensitive(box->okButton()));
    // The refusal clears the modified flag although the 7 was never accepted, which is why the
    // next Verify finds nothing to send.
    EXPECT_FALSE(valueOf(box->editValues(), intField)->modified());
    // Nothing changed since: Verify asks nothing; OK only asks for Verify.
    press(box->secondButton());
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"verify Verifier"}));
    // OK is insensitive here, but XtCallCallbacks runs the callback regardless, so the action's
    // own guard is tested: the count stays at 1 and no result is sent.
    press(box->okButton());
    EXPECT_EQ(owner.calls.size(), 1u);
    EXPECT_TRUE(sensitive(box->secondButton()));
    box->verifyResult(nullptr, false, nullptr);
    EXPECT_EQ(messages(box), "");
}

TEST_F(AttributesTest, CancelWithdrawsVerifiedValuesBeforeTheNullResult) {
    Attributes* box = open("Verifier", enrol({intField}));
    press(box->secondButton());  // nothing to verify yet
    box->cancelAction();
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"result null"}));

    owner.calls.clear();
    box = open("Verifier", enrol({intField}));
    enter(box->editors[0].widget, "3");
    press(box->secondButton());
    // An accepted answer without values still marks the dialog verified, so cancelling now has
    // something to withdraw, unlike the first dialog above.
    box->verifyResult(nullptr, true, nullptr);
    box->mapClosing();  // the open map closing cancels
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"verify Verifier", "withdraw Verifier", "result null"}));
}

TEST_F(AttributesTest, InitialVerifyKeepsTheDialogHiddenUntilTheAnswer) {
    FieldBindList initial;
    initial.add(scalar(intField, qzwIntField, FieldDataValue(4)));
    Options o;
    o.initial = &initial;
    Attributes* box = open("Verifier", enrol({intField}, 1), o);
    EXPECT_TRUE(box->initialVerifyPending());
    // The request goes out while the dialog is being constructed, without any edit, so it is
    // already logged when open returns.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"verify Verifier"}));
    // The condition never holds, so events are processed until the time limit. Without this, the
    // check below could pass merely because a pending map request had not been handled yet.
    pumpUntil([] { return false; }, 200);
    EXPECT_FALSE(dlgtest::viewable(box->formDialog));
    FieldBindList* reply = answer(intField, 8);
    box->verifyResult(reply, true, nullptr);
    delete reply;
    EXPECT_FALSE(box->initialVerifyPending());
    EXPECT_TRUE(shown(box));
    EXPECT_EQ(textOf(box->editors[0].widget), "8");

    // Nobody to ask: shown at once.
    owner.calls.clear();
    // The enrolment still asks for an initial verify, but with no running application there would
    // be no answer to end the wait.
    Attributes* local = open("Absent", enrol({intField}, 1), o);
    EXPECT_FALSE(local->initialVerifyPending());
    EXPECT_TRUE(shown(local));
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(AttributesTest, ARefusedRequestEndsTheWait) {
    // Must be set before open, since the constructor already calls verifyCB. A return of -1 counts
    // as not sent and 0 as sent.
    owner.verifyAnswer = -1;
    Attributes* box = open("Verifier", enrol({intField}, 1));
    EXPECT_FALSE(box->initialVerifyPending());
    EXPECT_TRUE(shown(box));
    EXPECT_TRUE(sensitive(box->secondButton()));

    enter(box->editors[0].widget, "2");
    press(box->secondButton());
    EXPECT_EQ(owner.calls.size(), 2u);
    EXPECT_TRUE(sensitive(box->secondButton()));
    // Verify may be pressed again, and this time the request goes out.
    owner.verifyAnswer = 0;
    // The 2 is not typed again: a refused request leaves the edit pending, so this press asks once
    // more. The calls are one at opening, one refused after the edit and this third one.
    press(box->secondButton());
    EXPECT_EQ(owner.calls.size(), 3u);
    EXPECT_FALSE(sensitive(box->secondButton()));
}

TEST_F(AttributesTest, KeepsItsOwnApplicationNameWhenTheApplicationGoes) {
    char* name = strdup("Verifier");
    Attributes* box = open(name, enrol({intField}));
    // The buffer is overwritten before it is freed, so a dialog that kept the caller's pointer
    // would look up a name of x's and find no application.
    memset(name, 'x', strlen(name));
    free(name);
    EXPECT_TRUE(box->isApplicationRunning());
    enter(box->editors[0].widget, "3");
    press(box->secondButton());
    box->verifyResult(nullptr, true, nullptr);
    // Unregistered meanwhile: Cancel tells the owner with no application.
    manager->appList()->remove("Verifier");
    EXPECT_FALSE(box->isApplicationRunning());
    press(XtNameToWidget(XtParent(box->okButton()), "cancel"));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"verify Verifier", "withdraw null", "result null"}));
}

TEST_F(AttributesTest, UnattendedItBuildsNoWidgetsAndStillHandsBackValues) {
    // Has to be set before open, because the constructor decides there whether to build widgets.
    setenv("ZRUNATTENDED", "", 1);
    FieldBindList initial;
    initial.add(scalar(intField, qzwIntField, FieldDataValue(5)));
    Options o;
    o.initial = &initial;
    Attributes* box = open("Absent", enrol({intField, textField}), o);
    EXPECT_EQ(box->formDialog, nullptr);
    EXPECT_EQ(box->editors[0].widget, nullptr);
    // With no buttons to press, the actions are called directly. Verify reaches nobody, as
    // "Absent" is not running, so OK's result is the only call logged.
    box->verifyAction();
    box->okAction();
    ASSERT_EQ(owner.calls, (std::vector<std::string>{"result"}));
    EXPECT_EQ(valueOf(owner.lastResult, intField)->integerValue(), 5);
    // textField had no initial value, yet OK hands back a binding for each enrolled field.
    EXPECT_NE(valueOf(owner.lastResult, textField), nullptr);
}

}  // namespace
