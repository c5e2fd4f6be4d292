// The field editors: the five integer formats and their 32-bit limits, as
// functions and as typed into an editor (with the error box for text that
// does not convert), the protected start of a string, list selection under
// each policy and element type, edit policies, and when a change asks for
// verification again.
#include <gtest/gtest.h>

#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include <climits>
#include <cstring>

#include "AttrsStage.h"

namespace {

using attrtest::AttrsStage;

// Checks integer formatting and parsing first as plain functions, then the same rules through live
// editors in a dialog. The fixture tests enrol fields and set their registration options before
// opening a box, because the box is opened on that enrollment. They then drive the Motif widgets
// through their callbacks and compare two things that can differ: the text on screen and the value
// held in the binding. Editors are indexed in the order the fields were enrolled. Where a box is
// shown again, its text is rewritten from the bindings, which reveals what was really stored.
TEST(IntegerFormat, ShowsTheValuesOwn32Bits) {
    struct Case {
        int value;
        // The column is picked by the policy number itself, so the texts must stay in the numeric
        // order of the policies. For 300 the octal column is 4*64 + 5*8 + 4, written 0x454 with
        // the same prefix as hex, and the address column is 1*256 + 44, written 0.0.1.44.
        const char* shown[5];  // INTEGER, UNSIGNED, HEX, OCTAL, IPADDR
    } cases[] = {
        {300, {"300", "300", "0x12C", "0x454", "0.0.1.44"}},
        {-1, {"-1", "4294967295", "0xFFFFFFFF", "0x37777777777", "255.255.255.255"}},
        {INT_MIN, {"-2147483648", "2147483648", "0x80000000", "0x20000000000", "128.0.0.0"}},
        {0, {"0", "0", "0x0", "0x0", "0.0.0.0"}},
    };
    for (const Case& c : cases)
        for (int policy = 0; policy < 5; ++policy)
            EXPECT_STREQ(formatInteger(c.value, policy), c.shown[policy]) << c.value << " policy " << policy;
}

// The signed policy takes everything from -2147483648 up to 4294967295, and the upper half wraps,
// so 4294967295 is stored as -1. The unsigned policy refuses a minus sign. Hex and octal both need
// the 0x prefix: octal 0x17 is 1*8 + 7 = 15, and octal 0x40000000000 is 4 * 8^10 = 2^32, one more
// than fits.
TEST(IntegerFormat, ReadsTextOfEachPolicyAndRefusesWhatDoesNotFit) {
    struct Case {
        int policy;
        const char* text;
        bool ok;
        // Compared only in rows where ok is true; the 0 in a refused row is just a filler.
        int value;
    } cases[] = {
        {integerAsSigned, "0x10", true, 16},
        {integerAsSigned, "010", true, 8},
        {integerAsSigned, "-2147483648", true, INT_MIN},
        {integerAsSigned, "4294967295", true, -1},
        {integerAsSigned, "4294967296", false, 0},
        {integerAsSigned, "-2147483649", false, 0},
        {integerAsSigned, "99999999999999999999999", false, 0},
        {integerAsSigned, "abc", false, 0},
        // The number at the start counts; what follows it is not read.
        {integerAsSigned, "12abc", true, 12},
        {integerAsSigned, "0x1fz", true, 31},
        {integerAsSigned, "7 8", true, 7},
        {integerAsSigned, " 42 ", true, 42},
        {integerAsSigned, "", false, 0},
        {integerAsUnsigned, "4294967295", true, -1},
        {integerAsUnsigned, "4294967296", false, 0},
        {integerAsUnsigned, "-1", false, 0},
        {integerAsUnsigned, "300 frames", true, 300},
        {integerAsHex, "10", false, 0},
        {integerAsHex, "0xff", true, 255},
        {integerAsHex, "0xFFFFFFFF", true, -1},
        {integerAsHex, "0x100000000", false, 0},
        {integerAsHex, "0xfg", true, 15},
        {integerAsHex, "0xg", false, 0},
        {integerAsOctal, "0x17", true, 15},
        {integerAsOctal, "17", false, 0},
        {integerAsOctal, "0x37777777777", true, -1},
        {integerAsOctal, "0x40000000000", false, 0},
        {integerAsOctal, "0x18", true, 1},  // 8 is no octal digit: reading stops before it
        {integerAsOctal, "0x8", false, 0},
        {integerAsIpAddress, "10.1.2.3", true, 0x0A010203},
        {integerAsIpAddress, "255.255.255.255", true, -1},
        {integerAsIpAddress, "10.0.0.256", false, 0},
        {integerAsIpAddress, "10.1.2", false, 0},
        {integerAsIpAddress, "10.1.2.3x", true, 0x0A010203},
        {integerAsIpAddress, "1x.2.3.4", false, 0},
        {integerAsIpAddress, "10.-1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        // A marker that no row expects as a result. Refused text must leave the caller's variable
        // as it was, so 12345 has to survive a failed call and be overwritten by a successful one.
        int value = 12345;
        EXPECT_EQ(parseInteger(c.text, c.policy, &value), c.ok) << c.policy << " \"" << c.text << "\"";
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.policy << " \"" << c.text << "\"";
    }
    int value = 0;
    // A null text is refused like an empty one, not read.
    EXPECT_FALSE(parseInteger(nullptr, integerAsSigned, &value));
}

class FieldEditorTest : public AttrsStage {
protected:
    Peer* verifier = nullptr;
    void SetUp() override {
        AttrsStage::SetUp();
        verifier = connectedApp("Verifier", {7}, false);
    }
    // The list lives on this stack frame and the options carry only its address, so it serves the
    // dialog during open and must not be needed after the return. With a null binding the options
    // still point to a list, an empty one.
    Attributes* openWith(const char* app, Enrollment* e, FieldBinding* initialBinding, bool creating = false,
                         bool readOnly = false) {
        FieldBindList initial;
        if (initialBinding != nullptr) initial.add(initialBinding);
        Options o;
        o.initial = &initial;
        o.creating = creating;
        o.readOnly = readOnly;
        return open(app, e, o);
    }
    // Writes the bindings back into the widgets. The loading flag has to be set first: it marks
    // the text changes as the dialog's own, which a protected string start would otherwise turn
    // away.
    void reshow(Attributes* box) {
        box->loading = true;
        box->showValues();
    }
};

// One scalar and one list for each of the four element types, so that a single tree comparison
// covers each kind of editor. The label, the geometry and the edit policy are changed on a few
// fields only, to show up beside the defaults.
TEST_F(FieldEditorTest, EveryKindOfFieldGetsItsEditorUnderItsLabel) {
    Enrollment* e = enrol({intField, textField, flagField, kindField, intsField, textsField, flagsField, kindsField});
    fieldAt(e, 0)->setLabel(strdup("Port number"));
    fieldAt(e, 0)->setGeometry(0, 0, 8, 0);
    // Index 5 is the string list. Strings would normally get an entry below the list, so its
    // absence further down comes from this policy and not from the element type.
    fieldAt(e, 5)->setEditPolicy(fieldNoEdit);
    FieldBindList initial;
    initial.add(scalar(intField, qzwIntField, FieldDataValue(161)));
    initial.add(scalar(textField, qzwStringField, FieldDataValue("router")));
    initial.add(scalar(flagField, qzwBooleanField, FieldDataValue(1)));
    initial.add(scalar(kindField, qzwEnumField, FieldDataValue(1)));
    initial.add(list<int>(intsField, qzwIntField, {1, 2}));
    initial.add(list<const char*>(textsField, qzwStringField, {"a", "b"}, {1}));
    initial.add(list<int>(flagsField, qzwBooleanField, {0, 1}));
    initial.add(list<int>(kindsField, qzwEnumField, {2, 0}));
    Options o;
    o.initial = &initial;
    Attributes* box = open("Verifier", e, o);
    ASSERT_TRUE(shown(box));
    pumpPending();
    EXPECT_TRUE(XmToggleButtonGetState(box->editors[2].trueToggle));
    Widget history = nullptr;
    // The menu history is the button an option menu currently shows. The enumeration's value 1
    // must select the button at index 1.
    XtVaGetValues(box->editors[3].widget, XmNmenuHistory, &history, nullptr);
    EXPECT_EQ(history, box->editors[3].optionButtons[1]);
    // Lists without an entry: booleans, enumerations, and a NOEDIT field.
    EXPECT_EQ(box->editors[5].entryWidget, nullptr);
    EXPECT_EQ(box->editors[6].entryWidget, nullptr);
    EXPECT_EQ(box->editors[7].entryWidget, nullptr);
    // The comparison starts at the form's parent, so the shell around the form is part of the
    // expected tree.
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("every_kind.txt"), XtParent(box->formDialog)));
    screenshot("every_kind");
}

// Each case types one text and checks the result twice: the stored value, and the text formatted
// again from it. Typing 0x10 into a signed field stores 16 and comes back as 16, not as typed. A
// refused text such as abc leaves the stored 7 and shows 7 again.
TEST_F(FieldEditorTest, TypedIntegersAreReadAndShownUnderTheFieldsPolicy) {
    struct Case {
        int policy;
        int initial;
        const char* initialText;
        const char* typed;
        bool ok;
        int value;
        const char* shownBack;
    } cases[] = {
        {integerAsUnsigned, -1, "4294967295", "4294967294", true, -2, "4294967294"},
        {integerAsSigned, 1, "1", "0x10", true, 16, "16"},
        {integerAsHex, 1, "0x1", "0xff", true, 255, "0xFF"},
        {integerAsHex, 1, "0x1", "10", false, 1, "0x1"},
        {integerAsOctal, 15, "0x17", "0x20", true, 16, "0x20"},
        {integerAsIpAddress, 0, "0.0.0.0", "10.1.2.3", true, 0x0A010203, "10.1.2.3"},
        {integerAsIpAddress, 0, "0.0.0.0", "10.0.0.256", false, 0, "0.0.0.0"},
        {integerAsIpAddress, 0, "0.0.0.0", "1x.2.3.4", false, 0, "0.0.0.0"},
        {integerAsUnsigned, 7, "7", "4294967296", false, 7, "7"},
        {integerAsSigned, 7, "7", "12abc", true, 12, "12"},
        {integerAsSigned, 7, "7", "abc", false, 7, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Enrollment* e = enrol({intField});
        fieldAt(e, 0)->setIntegerDisplayPolicy(c.policy);
        Attributes* box = openWith("Absent", e, scalar(intField, qzwIntField, FieldDataValue(c.initial)));
        Widget text = box->editors[0].widget;
        EXPECT_EQ(textOf(text), c.initialText);
        std::string error;
        // The answer has to be arranged before the text is entered, because the error box comes up
        // inside that call.
        if (!c.ok) answerError(&error);
        enter(text, c.typed);
        if (!c.ok) {
            EXPECT_EQ(error, "Bad format for value entered.");
            EXPECT_EQ(textOf(text), c.shownBack);  // restored before the box
        }
        EXPECT_EQ(box->editors[0].value->integerValue(), c.value);
        // Showing the value again replaces whatever text the widget holds, so the next check
        // proves the format of the stored value and not an echo of the typing.
        reshow(box);
        EXPECT_EQ(textOf(text), c.shownBack);
        // Ends the answering set up for this case, so that it cannot carry over into the next one.
        stopAnswering();
        box->closeWindow();
    }
}

TEST_F(FieldEditorTest, AStringsFixedStartCannotBeChanged) {
    Enrollment* e = enrol({textField});
    // Positions count from 0, so 4 protects the characters at 0 to 3, the "abc:" part, and leaves
    // "xyz" free.
    fieldAt(e, 0)->setEditPosition(4);
    Attributes* box = openWith("Absent", e, scalar(textField, qzwStringField, FieldDataValue("abc:xyz")));
    Widget text = box->editors[0].widget;
    ASSERT_EQ(textOf(text), "abc:xyz");
    XmTextSetInsertionPosition(text, 5);
    XmTextInsert(text, 5, const_cast<char*>("Q"));
    EXPECT_EQ(textOf(text), "abc:xQyz");
    XmTextSetInsertionPosition(text, 3);
    // Tries to delete the "c" at position 2, inside the protected part. The text stays whole and
    // the cursor, placed at 3, is moved to 4, the first position where typing is allowed.
    XmTextReplace(text, 2, 3, const_cast<char*>(""));
    EXPECT_EQ(textOf(text), "abc:xQyz");
    EXPECT_EQ(XmTextGetInsertionPosition(text), 4);
    // The dialog's own writes always go in.
    reshow(box);
    // The inserted Q is gone because it was never activated: the binding still held the first
    // text.
    EXPECT_EQ(textOf(text), "abc:xyz");
    XtCallCallbacks(text, XmNactivateCallback, nullptr);
    EXPECT_STREQ(box->editors[0].value->stringValue(), "abc:xyz");
}

TEST_F(FieldEditorTest, ListsAreChosenByTheirSelectionPolicy) {
    struct Case {
        const char* name;
        QZwFieldId id;
        // A function and not a finished binding, so that each case builds its own list when its
        // turn comes. The id is passed in because these lambdas capture nothing.
        FieldBinding* (*make)(QZwFieldId);
        int policy;
        bool readOnly;
        std::vector<std::string> items;
        bool sensitive, hasEntry;
        std::vector<int> pick;       // 1-based positions chosen
        std::vector<int> selected;   // the elements marked afterwards
    } cases[] = {
        {"none", intsField,
         [](QZwFieldId id) { return list<int>(id, qzwIntField, {1, 2, 3}); }, fieldSelectNone, false,
         {"1", "2", "3"}, false, true, {}, {0, 0, 0}},
        {"single ints", intsField,
         [](QZwFieldId id) { return list<int>(id, qzwIntField, {1, 2, 3}, {0}); }, fieldSelectSingle, false,
         {"1", "2", "3"}, true, true, {3}, {0, 0, 1}},
        {"multiple texts", textsField,
         [](QZwFieldId id) { return list<const char*>(id, qzwStringField, {"a", "b", "c"}); },
         fieldSelectMultiple, false, {"a", "b", "c"}, true, true, {1, 3}, {1, 0, 1}},
        {"booleans", flagsField,
         [](QZwFieldId id) { return list<int>(id, qzwBooleanField, {1, 0}); }, fieldSelectSingle, false,
         {"True", "False"}, true, false, {2}, {0, 1}},
        {"enumerations", kindsField,
         [](QZwFieldId id) { return list<int>(id, qzwEnumField, {2, 0, 7}); }, fieldSelectSingle, false,
         {"blue", "red", "7"}, true, false, {1}, {1, 0, 0}},
        {"read-only dialog", intsField,
         [](QZwFieldId id) { return list<int>(id, qzwIntField, {1}); }, fieldSelectSingle, true, {"1"}, false,
         true, {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZwFieldId id = c.id;
        Enrollment* e = enrol({id});
        fieldAt(e, 0)->setListSelectionPolicy(c.policy);
        Attributes* box = openWith("Absent", e, c.make(id), false, c.readOnly);
        FieldEditor& ed = box->editors[0];
        ASSERT_NE(ed.listWidget, nullptr);
        // A value with no name is listed as its number: the enumerations 2, 0 and 7 appear as
        // blue, red and 7.
        EXPECT_EQ(items(ed.listWidget), c.items);
        EXPECT_EQ(sensitive(ed.listWidget), c.sensitive);
        // The entry depends on the element type, not on whether choosing is allowed: the lists
        // with selection off and in the read-only dialog are insensitive but still have one.
        EXPECT_EQ(ed.entryWidget != nullptr, c.hasEntry);
        // The final True makes Motif call the selection callbacks, which carry the choice into the
        // binding; without it only the highlight would move. In the single-selection case element
        // 0 starts marked, and choosing position 3 must clear it, giving 0, 0, 1.
        for (int pos : c.pick) XmListSelectPos(ed.listWidget, pos, True);
        std::vector<int> marked;
        FieldDataListIter it(*ed.value->list());
        for (FieldData* d; (d = it++) != nullptr;) marked.push_back(d->selected());
        EXPECT_EQ(marked, c.selected);
        // Opening the dialog must not count as a change; only a choice does.
        EXPECT_EQ(ed.value->modified(), !c.pick.empty());
        box->closeWindow();
    }
}

TEST_F(FieldEditorTest, TheChosenElementIsEditedInTheEntry) {
    Enrollment* e = enrol({intsField, textsField});
    fieldAt(e, 0)->setIntegerDisplayPolicy(integerAsHex);
    FieldBindList initial;
    initial.add(list<int>(intsField, qzwIntField, {1, 2, 3}));
    initial.add(list<const char*>(textsField, qzwStringField, {"a", "b"}, {1}));
    Options o;
    o.initial = &initial;
    Attributes* box = open("Absent", e, o);
    FieldEditor& ints = box->editors[0];
    // No element chosen: the entry changes nothing.
    enter(ints.entryWidget, "0x9");
    EXPECT_EQ(items(ints.listWidget), (std::vector<std::string>{"0x1", "0x2", "0x3"}));
    XmListSelectPos(ints.listWidget, 3, True);
    EXPECT_EQ(textOf(ints.entryWidget), "0x3");
    EXPECT_EQ(ints.position, 3);
    enter(ints.entryWidget, "0x9");
    EXPECT_EQ(items(ints.listWidget), (std::vector<std::string>{"0x1", "0x2", "0x9"}));
    FieldDataListIter it(*ints.value->list());
    // The iterator counts from 0 while list positions count from 1, so index 2 is the element
    // chosen at position 3.
    EXPECT_EQ(it[2] != nullptr ? static_cast<FieldData*>(it[2])->integerValue() : -1, 9);

    FieldEditor& texts = box->editors[1];
    // The initial binding marks the second element, and the list highlights it, yet the editor has
    // no current position until an element is chosen through the list.
    EXPECT_EQ(texts.position, -1);
    EXPECT_EQ(XmListPosSelected(texts.listWidget, 2), True);
    XmListSelectPos(texts.listWidget, 1, True);
    enter(texts.entryWidget, "z");
    EXPECT_EQ(items(texts.listWidget), (std::vector<std::string>{"z", "b"}));
    // Shown again: the string list's entry is empty, no element chosen; the
    // integer list keeps its entry.
    box->loading = true;
    box->showValues();
    EXPECT_EQ(texts.position, -1);
    EXPECT_EQ(textOf(texts.entryWidget), "");
    EXPECT_EQ(ints.position, 3);
}

TEST_F(FieldEditorTest, EditPoliciesDecideWhatMayBeTyped) {
    struct Case {
        int policy;
        bool creating;
        bool editable;
    } cases[] = {
        {fieldEdit, false, true},           {fieldNoEdit, false, false}, {fieldNoEdit, true, false},
        {fieldEditOnCreation, false, false}, {fieldEditOnCreation, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.policy << " creating " << c.creating);
        Enrollment* e = enrol({intField, textField});
        fieldAt(e, 0)->setEditPolicy(c.policy);
        fieldAt(e, 1)->setEditPolicy(c.policy);
        Attributes* box = openWith("Absent", e, nullptr, c.creating);
        // The policy is checked on the editor and on the widget itself, for the integer and the
        // text field alike, since the two answers have to agree.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(box->editors[i].isEditable(), c.editable);
            Boolean editable = False;
            XtVaGetValues(box->editors[i].widget, XmNeditable, &editable, nullptr);
            EXPECT_EQ(editable != False, c.editable);
        }
        box->closeWindow();
    }
}

TEST_F(FieldEditorTest, ChangesWithARunningApplicationNeedVerifyingAgain) {
    Enrollment* e = enrol({intField, flagField, kindField});
    fieldAt(e, 2)->setImmediateVerify(1);
    Attributes* box = open("Verifier", e);
    ASSERT_TRUE(shown(box));
    enter(box->editors[0].widget, "5");
    press(box->secondButton());
    // The test hands in the positive answer itself instead of waiting for the application, which
    // brings the box to the verified state the rest starts from.
    box->verifyResult(nullptr, true, nullptr);
    ASSERT_TRUE(box->verified);

    // Return in the unchanged field: still verified, but OK waits for
    // Verify, which then only gives OK back.
    enter(box->editors[0].widget, "5");
    EXPECT_TRUE(box->verified);
    EXPECT_FALSE(sensitive(box->okButton()));
    press(box->secondButton());
    EXPECT_TRUE(sensitive(box->okButton()));
    // Still the one request from the first Verify: with nothing changed, the second press sent no
    // other.
    EXPECT_EQ(owner.calls.size(), 1u);

    // A toggle: not verified any more.
    XmToggleButtonSetState(box->editors[1].trueToggle, True, True);
    EXPECT_EQ(box->editors[1].value->booleanValue(), 1);
    EXPECT_FALSE(box->verified);
    EXPECT_FALSE(sensitive(box->okButton()));
    EXPECT_EQ(owner.calls.size(), 1u);

    // An IMMEDIATEVERIFY enumeration asks at once.
    ASSERT_NE(box->editors[2].optionButtons, nullptr);
    XtCallCallbacks(box->editors[2].optionButtons[2], XmNactivateCallback, nullptr);
    EXPECT_EQ(box->editors[2].value->enumValue(), 2);
    EXPECT_EQ(owner.calls.size(), 2u);
}

TEST_F(FieldEditorTest, ADialogClosedInsideAnImmediateVerifyIsLeftAlone) {
    Enrollment* e = enrol({intField});
    fieldAt(e, 0)->setImmediateVerify(1);
    Attributes* box = open("Verifier", e);
    // The owner answers by closing the dialog inside the request.
    static Attributes* closing = nullptr;
    closing = box;
    // Runs while the editor is still handling the typed text, so the dialog is cancelled beneath
    // its own caller. After the request returns, the editor must not touch the box again. The
    // lambda captures nothing and reaches the box through the static pointer.
    box->verifyCallback = [](void*, App*, FieldBindList*) {
        closing->cancelAction();
        return 0;
    };
    Widget text = box->editors[0].widget;
    enter(text, "11");
    // The pointer is only looked up here, not followed, as the box has been closed.
    EXPECT_FALSE(listed(box));
}

}  // namespace
