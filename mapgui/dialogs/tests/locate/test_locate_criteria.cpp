// The criteria of the typed locate dialogs on a real map: the name dialog's
// search type and its refusals, comment patterns, labels compared whole, and
// the attribute dialog's fields, input forms and values.
#include "LocateStage.h"

#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include "model/Field.h"

#include <algorithm>
#include <functional>

namespace {

using locatestage::LocateStage;

// Gives the tests of the typed dialogs their common steps: open a dialog through its factory
// function, press Apply and wait, then read the list back as object names. A test usually goes
// through opened, typeInto, apply and foundObjects in that order; each step works on the dialog
// left by the one before.
class Criteria : public LocateStage {
protected:
    // The cast is unchecked, so D must be the class that the given factory really makes. A null
    // dialog is recorded as a failure and still returned, because ASSERT macros cannot be used in
    // a function with a result; callers therefore assert on it before using it.
    template <class D>
    D* opened(Locate* (*make)(Widget, int, Map*), int kind) {
        auto* d = static_cast<D*>(make(dialogShell, kind, map));
        EXPECT_NE(d, nullptr);
        if (d != nullptr) waitUp(d);
        return d;
    }
    // The field must be filled first, since a Motif button that is insensitive ignores the click.
    void apply(Locate* d) {
        press(d->applyButton);
        // The wait ends as soon as the message is something other than the searching text, or
        // after 3000 ms. Its result is dropped, so a search that hangs shows up only in the checks
        // that the caller makes next.
        pumpUntil([&] { return message(d) != "Searching..."; }, 3000);
    }
    std::vector<std::string> foundObjects(Locate* d) {
        std::vector<std::string> out;
        // The object's name is the part of an entry before the two blanks and the bracket; an
        // entry without them is kept whole, as find then gives npos.
        for (const std::string& e : entries(d)) out.push_back(e.substr(0, e.find("  [ ")));
        // Sorting comes first because unique drops only neighbouring duplicates. Entries for b, a
        // and b thus become a, b: an object counts once however many of its symbols are listed,
        // and expected names must be given in sorted order.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    std::string labelOf(Widget w) { return dlgtest::stringResource(w, XmNlabelString); }
};

// ---- by name, comment and label ------------------------------------------------------

TEST_F(Criteria, ExactMatchRelabelsTheFieldAndPatternMatchingRelabelsItBack) {
    auto* d = opened<LocateUsingName>(newLocateUsingName, 29);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(labelOf(d->nameLabel), "Regular Expression (or substring):");
    EXPECT_FALSE(d->exactMatch);
    press(d->exactToggle);
    EXPECT_TRUE(d->exactMatch);
    EXPECT_EQ(labelOf(d->nameLabel), "Complete Selection Name:");
    press(d->patternToggle);
    EXPECT_FALSE(d->exactMatch);
    EXPECT_EQ(labelOf(d->nameLabel), "Regular Expression (or substring):");
}

TEST_F(Criteria, ApplyFollowsTheFieldAndReturnInAnEmptyFieldIsRefused) {
    struct Case {
        Locate* (*make)(Widget, int, Map*);
        int kind;
        const char* field;
        const char* refusal;
    };
    const Case cases[] = {
        {newLocateUsingName, 29, "req_name", "A name or expression must be supplied."},
        {newLocateUsingComment, 31, "req_name", "An expression must be supplied."},
        {newLocateUsingLabel, 34, "label_string", "An expression must be supplied."},
    };
    // The poll is started once, before the first refusal, and serves all three dialogs. Its texts
    // pile up in boxTexts, which is why the number of boxes waited for grows from case to case
    // instead of starting again at one.
    answerErrors();
    size_t boxes = 0;
    for (const Case& c : cases) {
        Locate* d = c.make(dialogShell, c.kind, map);
        ASSERT_NE(d, nullptr);
        waitUp(d);
        Widget field = child(d, c.field);
        ASSERT_NE(field, nullptr) << c.field;
        EXPECT_FALSE(sensitive(d->applyButton));
        typeInto(field, "x");
        EXPECT_TRUE(sensitive(d->applyButton)) << c.field;
        // Setting the text from the program also runs the field's value-changed callbacks, so
        // Apply has to turn insensitive here without a key being pressed.
        XmTextSetString(field, const_cast<char*>(""));
        EXPECT_FALSE(sensitive(d->applyButton)) << c.field;
        // Some text is put there first, as an area that was empty all along would prove nothing
        // about the refusal clearing it.
        d->setMessage("old");
        // With Apply insensitive, Return is the way left to start a search on an empty field. For
        // text with a newline typeInto does not wait for the field's contents, so the wait for the
        // box below does that work.
        typeInto(field, "\n");
        ASSERT_TRUE(boxesAnswered(++boxes)) << c.field;
        EXPECT_EQ(boxTexts.back(), c.refusal);
        EXPECT_EQ(message(d), "") << "the message area is emptied";
        d->closeWindow();
    }
}

TEST_F(Criteria, AnInvalidPatternIsReportedByTheNameDialogAndTheCommentDialogEachItsWay) {
    MapObject* o = object("router1", "the core router");
    ASSERT_NE(o, nullptr);
    // With a symbol on the map whose object has a name and a comment, the empty list below comes
    // from the pattern and not from an empty map.
    icon(root, o, "R");
    // Both dialogs bring up the same box, but they part afterwards: the name dialog says that no
    // search was made, while the comment dialog ends with the ordinary message for nothing found.
    struct Case {
        Locate* (*make)(Widget, int, Map*);
        int kind;
        const char* afterwards;
    };
    const Case cases[] = {
        {newLocateUsingName, 29, "Invalid regular expression.  No search made."},
        {newLocateUsingComment, 31, "No symbols representing objects found."},
    };
    answerErrors();
    size_t boxes = 0;
    for (const Case& c : cases) {
        Locate* d = c.make(dialogShell, c.kind, map);
        ASSERT_NE(d, nullptr);
        waitUp(d);
        // The bracket is never closed, so this does not compile as a regular expression.
        typeInto(child(d, "req_name"), "[ab");
        apply(d);
        ASSERT_TRUE(boxesAnswered(++boxes));
        EXPECT_EQ(boxTexts.back(), "Invalid regular expression provided.");
        // The message needs a wait of its own: the poll stores a box's text before it presses OK,
        // so boxesAnswered can return while the dialog is still held up behind the box.
        ASSERT_TRUE(pumpUntil([&] { return message(d) == c.afterwards; }, 3000)) << message(d);
        EXPECT_TRUE(entries(d).empty());
        d->closeWindow();
    }
}

TEST_F(Criteria, ExactNamesThatAreMissingOrOffTheMapFindNothingWithoutABox) {
    MapObject* o = object("router1");
    ASSERT_NE(o, nullptr);
    icon(root, o, "R");
    // This object exists in the object database but gets no symbol, which is the off-the-map case.
    // The call gives 0 on failure, and without the object router9 would merely repeat the nosuch
    // case.
    ASSERT_NE(QZwDbCreateObjectBySelectionName("router9"), 0u);
    auto* d = opened<LocateUsingName>(newLocateUsingName, 29);
    ASSERT_NE(d, nullptr);
    press(d->exactToggle);
    answerErrors();
    // Only the first name has a symbol. The last one, router, is a leading part of router1 and
    // would be found as a pattern, so it shows that the exact search compares the whole name.
    const struct {
        const char* name;
        std::vector<std::string> found;
    } cases[] = {{"router1", {"router1"}}, {"router9", {}}, {"nosuch", {}}, {"router", {}}};
    for (const auto& c : cases) {
        typeInto(d->nameText, c.name);
        apply(d);
        // The case that finds something runs first, so the empty results after it also show that
        // the earlier entries are cleared from the list.
        EXPECT_EQ(foundObjects(d), c.found) << c.name;
        if (c.found.empty()) {
            EXPECT_EQ(message(d), "No symbols representing objects found.") << c.name;
        }
    }
    // A box might come up late, so it gets 300 ms to appear and be recorded before its absence is
    // checked.
    settle();
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(boxTexts.empty()) << boxTexts.front();
}

TEST_F(Criteria, CommentPatternsMatchAnywhereAndACaretOnlyAtTheStart) {
    MapObject* a = object("a", "core uplink of site A");
    MapObject* b = object("b", "the core router");
    MapObject* c = object("c");  // no comments
    ASSERT_TRUE(a && b && c);
    icon(root, a, "A");
    icon(root, b, "B");
    icon(root, c, "C");
    auto* d = opened<LocateUsingComment>(newLocateUsingComment, 31);
    ASSERT_NE(d, nullptr);
    // Traced on the two comments: core is in both; with the caret it matches only a, since in b it
    // follows "the "; router$ matches b, which ends in that word; Core with a capital matches
    // neither. The object without comments must not turn up in any of them.
    const struct {
        const char* pattern;
        std::vector<std::string> found;
    } cases[] = {{"core", {"a", "b"}}, {"^core", {"a"}}, {"router$", {"b"}}, {"Core", {}}};
    for (const auto& k : cases) {
        typeInto(d->commentText, k.pattern);
        apply(d);
        EXPECT_EQ(foundObjects(d), k.found) << k.pattern;
    }
}

TEST_F(Criteria, LabelsAreComparedWholeAndCaseSensitively) {
    MapObject* a = object("a");
    ASSERT_NE(a, nullptr);
    icon(root, a, "Gateway");
    auto* d = opened<LocateUsingLabel>(newLocateUsingLabel, 34);
    ASSERT_NE(d, nullptr);
    // Each of the last three differs from the real label in one way: case, a missing end, and a
    // trailing blank, which must not be trimmed away.
    const struct {
        const char* label;
        size_t entries;
    } cases[] = {{"Gateway", 1}, {"gateway", 0}, {"Gate", 0}, {"Gateway ", 0}};
    for (const auto& k : cases) {
        typeInto(d->labelText, k.label);
        apply(d);
        EXPECT_EQ(entries(d).size(), k.entries) << "'" << k.label << "'";
    }
    // The loop ended with a label that finds nothing, so the single entry awaited here can only
    // come from the search started by Return.
    typeInto(d->labelText, "Gateway\n");  // Return searches too
    ASSERT_TRUE(pumpUntil([&] { return entries(d).size() == 1; }, 3000));
}

// ---- by attribute ---------------------------------------------------------------------

class Attributes : public Criteria {
protected:
    void SetUp() override {
        Criteria::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it is asked for here;
        // otherwise mapAtlas might still be null when the fields are made.
        if (HasFatalFailure()) return;
        // A run of several tests shares one database: a field made by an
        // earlier one is taken as it is.
        auto field = [&](const char* name, int type, unsigned int flags) {
            Field* f = mapAtlas->getField(name);
            if (f == nullptr) f = mapAtlas->createField(name, type, flags);
            // The lambda returns a value, so it can only record the failure; the ASSERT_TRUE over
            // all seven fields below is what stops the set-up.
            EXPECT_NE(f, nullptr) << name;
            return f;
        };
        count = field("locCount", qzwIntField, QZW_LOCATE_FIELD);
        owner = field("locOwner", qzwStringField, QZW_LOCATE_FIELD);
        room = field("locRoom", qzwStringField, QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
        state = field("locState", qzwEnumField, QZW_LOCATE_FIELD);
        colour = field("locColour", qzwEnumField, QZW_LOCATE_FIELD);
        spare = field("locSpare", qzwBooleanField, QZW_LOCATE_FIELD);
        // The one field without the locate flag, kept as the counterexample that the attribute
        // list must leave out.
        hidden = field("capHidden", qzwStringField, QZW_CAPABILITY_FIELD);
        ASSERT_TRUE(count && owner && room && state && colour && spare && hidden);
        setNames(state, {"off", "on"});
        std::vector<std::string> twenty;
        for (int i = 0; i < 20; ++i) twenty.push_back("c" + std::to_string(i));
        setNames(colour, twenty);
    }
    static void setNames(Field* f, const std::vector<std::string>& names) {
        // The array holds pointers into the strings of names, so those must stay alive and
        // unchanged until the database call has returned. The names' order gives the values: for
        // state, off is 0 and on is 1.
        std::vector<char*> p;
        for (const std::string& n : names) p.push_back(const_cast<char*>(n.c_str()));
        QZwEnumConstants values{static_cast<int>(p.size()), p.data()};
        ASSERT_EQ(0, QZwDbSetEnumConstants(f->fieldId(), &values)) << _QZwError;
    }
    std::vector<std::string> listed(LocateUsingAttribute* d) {
        std::vector<std::string> out;
        XmStringTable items = nullptr;
        int n = 0;
        // Motif hands out its own item table here, not a copy, so it is read and not freed.
        XtVaGetValues(d->attributeList, XmNitems, &items, XmNitemCount, &n, nullptr);
        for (int i = 0; i < n; ++i) out.push_back(dlgtest::textOf(items[i]));
        return out;
    }
    // Chooses the field in the list as a click on its entry does.
    void choose(LocateUsingAttribute* d, Field* f) {
        std::vector<std::string> names = listed(d);
        auto at = std::find(names.begin(), names.end(), std::string(f->name()));
        ASSERT_NE(at, names.end()) << f->name();
        // Motif counts list positions from 1 and the vector from 0: a name at index 2 is at
        // position 3.
        int position = static_cast<int>(at - names.begin()) + 1;
        // Scrolls the entry to the top of the list. XmListPosToBounds fails for an item that is
        // not visible, so without this a field far down could not be clicked.
        XmListSetPos(d->attributeList, position);
        // Two clicks on the list closer than this are a double click.
        settle(static_cast<int>(XtGetMultiClickTime(display())) + 100);
        Position x = 0, y = 0;
        Dimension w = 0, h = 0;
        ASSERT_TRUE(XmListPosToBounds(d->attributeList, position, &x, &y, &w, &h));
        Position rx = 0, ry = 0;
        // The bounds are relative to the list widget while the click needs screen coordinates, so
        // the middle of the entry is translated to the root window.
        XtTranslateCoords(d->attributeList, static_cast<Position>(x + w / 2), static_cast<Position>(y + h / 2), &rx,
                          &ry);
        click(rx, ry);
        // Waits for the dialog itself to take up the choice, so that callers can look at the input
        // form straight away. If the field was already selected, the wait ends at once.
        ASSERT_TRUE(pumpUntil([&] { return d->selectedField == f; }, 3000)) << f->name();
    }
    // The option menu's item buttons of the first level, and the cascades.
    void menuLevels(Widget option, int* buttons, int* cascades, Widget* more) {
        Widget pane = nullptr;
        XtVaGetValues(option, XmNsubMenuId, &pane, nullptr);
        *buttons = *cascades = 0;
        *more = nullptr;
        if (pane == nullptr) return;
        WidgetList kids = nullptr;
        Cardinal n = 0;
        XtVaGetValues(pane, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
        for (Cardinal i = 0; i < n; ++i) {
            // Menu entries may be widgets or gadgets, and each kind needs its own test. Whatever
            // is not a cascade counts as a button, and with several cascades the last one is
            // handed back.
            if (XtIsSubclass(kids[i], xmCascadeButtonWidgetClass) || XmIsCascadeButtonGadget(kids[i])) {
                ++*cascades;
                *more = kids[i];
            } else {
                ++*buttons;
            }
        }
    }
    static int itemsOf(Widget cascade) {
        Widget pane = nullptr;
        XtVaGetValues(cascade, XmNsubMenuId, &pane, nullptr);
        Cardinal n = 0;
        if (pane != nullptr) XtVaGetValues(pane, XmNnumChildren, &n, nullptr);
        return static_cast<int>(n);
    }
    // The enumeration item at the position, activated.
    void pickEnum(LocateUsingAttribute* d, int position) {
        Widget pane = nullptr;
        XtVaGetValues(d->enumMenu, XmNsubMenuId, &pane, nullptr);
        ASSERT_NE(pane, nullptr);
        WidgetList kids = nullptr;
        Cardinal n = 0;
        XtVaGetValues(pane, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
        // Positions start at 0 and reach only the first level of the menu. The check guards the
        // array access below.
        ASSERT_LT(static_cast<Cardinal>(position), n);
        XmPushButtonCallbackStruct cb{};
        cb.reason = XmCR_ACTIVATE;
        // Runs the item's callbacks directly, without posting the menu. The callback structure
        // carries only the reason; its event is null.
        XtCallCallbacks(kids[position], XmNactivateCallback, &cb);
    }

    Field* count = nullptr;
    Field* owner = nullptr;
    Field* room = nullptr;
    Field* state = nullptr;
    Field* colour = nullptr;
    Field* spare = nullptr;
    Field* hidden = nullptr;
};

TEST_F(Attributes, OnlyFieldsWithTheLocateFlagAreOffered) {
    auto* d = opened<LocateUsingAttribute>(newLocateUsingAttribute, 33);
    ASSERT_NE(d, nullptr);
    // Looks for single names instead of comparing the whole list, because the shared database may
    // hold fields from elsewhere.
    std::vector<std::string> names = listed(d);
    for (Field* f : {count, owner, room, state, colour, spare})
        EXPECT_NE(std::find(names.begin(), names.end(), std::string(f->name())), names.end()) << f->name();
    EXPECT_EQ(std::find(names.begin(), names.end(), std::string(hidden->name())), names.end())
        << "a capability field without the locate flag";
    EXPECT_EQ(d->inputForm, nullptr);
    EXPECT_FALSE(sensitive(d->applyButton));
    EXPECT_EQ(d->locateFields->size(), static_cast<int>(names.size()));
}

TEST_F(Attributes, EachFieldTypeShowsItsFormAndApplyFollowsItsInput) {
    auto* d = opened<LocateUsingAttribute>(newLocateUsingAttribute, 33);
    ASSERT_NE(d, nullptr);
    // Only the boolean form allows Apply at once, since it comes up with a value already chosen;
    // the other three wait for input.
    struct Case {
        Field* field;
        const char* form;
        int kind;
        bool applyAtOnce;
    };
    const Case cases[] = {
        {count, "inputIntForm", locateInputInteger, false},
        {spare, "inputBoolForm", locateInputBoolean, true},
        {owner, "inputStringForm", locateInputString, false},
        {state, "inputEnumForm", locateInputEnum, false},
    };
    for (const Case& c : cases) {
        choose(d, c.field);
        ASSERT_NE(d->inputForm, nullptr);
        EXPECT_STREQ(XtName(d->inputForm), c.form);
        EXPECT_TRUE(XtIsManaged(d->inputForm));
        for (Widget other : {d->intForm, d->stringForm, d->enumForm, d->boolForm})
            if (other != d->inputForm) {
                EXPECT_FALSE(XtIsManaged(other)) << XtName(other);
            }
        EXPECT_EQ(d->inputKind, c.kind);
        EXPECT_EQ(sensitive(d->applyButton), c.applyAtOnce) << c.form;
    }
    // Boolean: True preselected.
    choose(d, spare);
    EXPECT_TRUE(XmToggleButtonGetState(d->trueToggle));
    EXPECT_FALSE(XmToggleButtonGetState(d->falseToggle));
    // The loop above ended on the enumeration, so the golden tree depends on spare having been
    // chosen again just before.
    EXPECT_TRUE(treeMatchesGolden(locatestage::golden("by_attribute_boolean.txt"), XtParent(d->formDialog)));
    screenshot();
}

TEST_F(Attributes, EnumerationsOfTwoAndOfTwentyValues) {
    auto* d = opened<LocateUsingAttribute>(newLocateUsingAttribute, 33);
    ASSERT_NE(d, nullptr);
    choose(d, state);
    ASSERT_NE(d->enumMenu, nullptr);
    EXPECT_FALSE(sensitive(d->applyButton));
    pickEnum(d, 1);
    EXPECT_EQ(d->enumValue, 1);
    EXPECT_TRUE(sensitive(d->applyButton));
    pickEnum(d, 0);
    EXPECT_FALSE(sensitive(d->applyButton)) << "the first value cannot be searched";

    Widget previous = d->enumMenu;
    choose(d, colour);
    ASSERT_NE(d->enumMenu, nullptr);
    EXPECT_NE(d->enumMenu, previous);
    EXPECT_TRUE(dlgtest::named(d->enumForm, XtName(previous)).size() <= 1) << "the old menu is destroyed";
    int buttons = 0, cascades = 0;
    Widget more = nullptr;
    menuLevels(d->enumMenu, &buttons, &cascades, &more);
    EXPECT_EQ(buttons, 12);
    // Fatal, because with no cascade the widget used in the next checks would be null.
    ASSERT_EQ(cascades, 1);
    EXPECT_EQ(labelOf(more), "More...");
    // The twenty values are split into 12 on the first level and 8 behind the cascade, so none is
    // lost.
    EXPECT_EQ(itemsOf(more), 8);
}

TEST_F(Attributes, IntegersAreTheLeadingDigitsAndEnumerationsBooleansAndStringsAreFound) {
    MapObject* twelve = object("twelve");
    MapObject* zero = object("zero");
    MapObject* onObj = object("lit");
    ASSERT_TRUE(twelve && zero && onObj);
    for (MapObject* o : {twelve, zero, onObj}) icon(root, o, "x");
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(twelve->objectId(), count->fieldId(), 12));
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(zero->objectId(), count->fieldId(), 0));
    ASSERT_EQ(0, QZwDbSetFieldIntegerValue(onObj->objectId(), count->fieldId(), 5));
    ASSERT_EQ(0, QZwDbSetFieldEnumByValue(onObj->objectId(), state->fieldId(), 1));
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(onObj->objectId(), spare->fieldId(), 1));
    ASSERT_EQ(0, QZwDbSetFieldStringValue(onObj->objectId(), owner->fieldId(), "ops team"));
    ASSERT_EQ(0, QZwDbSetFieldStringValue(zero->objectId(), owner->fieldId(), "ops"));

    auto* d = opened<LocateUsingAttribute>(newLocateUsingAttribute, 33);
    ASSERT_NE(d, nullptr);
    choose(d, count);
    // "12abc" is read as 12 and finds twelve; "abc" has no leading digits, counts as 0 and finds
    // zero; 5 finds lit. Apply is sensitive for all three, as any text in the field is enough.
    const struct {
        const char* typed;
        const char* wanted;
        const char* notWanted;
    } integers[] = {{"12abc", "twelve", "zero"}, {"abc", "zero", "twelve"}, {"5", "lit", "twelve"}};
    for (const auto& k : integers) {
        typeInto(d->intText, k.typed);
        EXPECT_TRUE(sensitive(d->applyButton));
        apply(d);
        std::vector<std::string> got = foundObjects(d);
        EXPECT_NE(std::find(got.begin(), got.end(), k.wanted), got.end()) << k.typed;
        EXPECT_EQ(std::find(got.begin(), got.end(), k.notWanted), got.end()) << k.typed;
    }

    choose(d, state);
    pickEnum(d, 1);
    apply(d);
    EXPECT_EQ(foundObjects(d), (std::vector<std::string>{"lit"}));

    choose(d, spare);
    // No input is needed between choosing and applying, because True is preselected.
    apply(d);
    EXPECT_EQ(foundObjects(d), (std::vector<std::string>{"lit"}));

    choose(d, owner);
    typeInto(d->stringText, "ops");
    apply(d);
    EXPECT_EQ(foundObjects(d), (std::vector<std::string>{"lit", "zero"})) << "a pattern matches inside";
    press(d->exactToggle);
    EXPECT_EQ(labelOf(d->stringLabel), "Complete String:");
    // The text is not typed again: ops stays in the field when the toggle changes. As a pattern it
    // matched both "ops team" and "ops"; compared whole, it leaves only zero.
    apply(d);
    EXPECT_EQ(foundObjects(d), (std::vector<std::string>{"zero"})) << "exact compares whole";
}

TEST_F(Attributes, AnotherStringFieldStartsAgainWithPatternMatching) {
    auto* d = opened<LocateUsingAttribute>(newLocateUsingAttribute, 33);
    ASSERT_NE(d, nullptr);
    choose(d, owner);
    press(d->exactToggle);
    ASSERT_TRUE(d->exactMatch);
    // The two string fields share one form, so text and toggle left from owner could carry over to
    // room. The x is there to make the emptied field below mean something.
    typeInto(d->stringText, "x");
    choose(d, room);
    EXPECT_FALSE(d->exactMatch);
    EXPECT_TRUE(XmToggleButtonGetState(d->patternToggle));
    EXPECT_FALSE(XmToggleButtonGetState(d->exactToggle));
    EXPECT_EQ(labelOf(d->stringLabel), "Regular Expression (or substring):");
    EXPECT_FALSE(sensitive(d->applyButton)) << "the field was emptied";
}

// A map whose object database does not answer (its snapshot's database is
// gone): the exact searches of the name and attribute dialogs say so.
TEST_F(Attributes, ADatabaseThatDoesNotAnswerIsToldAndNothingIsSearched) {
    struct LostMap : locatestage::TestMap {
        using TestMap::TestMap;
        long snapshotTime() override { return 424242; }  // no such snapshot
    };
    auto* lost = new LostMap(mapAtlas);
    lost->record_ = createMap((mapName + "-lost").c_str(), nullptr);
    ASSERT_NE(lost->record_, nullptr) << mapDbErrorText();
    answerErrors();
    // Each dialog needs different steps to reach an exact search, so the case holds a function
    // instead of data. A dialog that could not be made comes back as null and is caught in the
    // loop.
    struct Case {
        const char* what;
        std::function<Locate*()> search;
    };
    const Case cases[] = {
        {"exact selection name",
         [&]() -> Locate* {
             auto* d = static_cast<LocateUsingName*>(newLocateUsingName(dialogShell, 29, lost));
             if (d == nullptr) return nullptr;
             waitUp(d);
             press(d->exactToggle);
             typeInto(d->nameText, "router1");
             apply(d);
             return d;
         }},
        {"exact string attribute",
         [&]() -> Locate* {
             auto* d = static_cast<LocateUsingAttribute*>(newLocateUsingAttribute(dialogShell, 33, lost));
             if (d == nullptr) return nullptr;
             waitUp(d);
             choose(d, owner);
             press(d->exactToggle);
             typeInto(d->stringText, "ops");
             apply(d);
             return d;
         }},
    };
    size_t boxes = 0;
    for (const Case& c : cases) {
        Locate* d = c.search();
        ASSERT_NE(d, nullptr) << c.what;
        ASSERT_TRUE(boxesAnswered(++boxes)) << c.what;
        EXPECT_EQ(boxTexts.back(), "Error encountered opening object database.") << c.what;
        ASSERT_TRUE(pumpUntil([&] { return message(d) == "Unable to open database.  No search made."; }, 4000))
            << c.what << ": " << message(d);
        EXPECT_TRUE(entries(d).empty()) << c.what;
        // The dialog works on the lost map, so it is closed and the pending events are handled
        // before that map is deleted; the closing done by TearDown would come too late.
        d->closeWindow();
        pumpPending();
    }
    delete lost;
}

TEST_F(Attributes, EmptyInputsAndInvalidPatternsAreRefusedWithTheirBoxes) {
    auto* d = opened<LocateUsingAttribute>(newLocateUsingAttribute, 33);
    ASSERT_NE(d, nullptr);
    answerErrors();
    choose(d, count);
    // The first box comes from Return in an empty field, the second from a pattern that does not
    // compile, so their texts are at index 0 and 1.
    typeInto(d->intText, "\n");
    ASSERT_TRUE(boxesAnswered(1));
    EXPECT_EQ(boxTexts[0], "A name or expression must be supplied.");
    EXPECT_EQ(message(d), "");

    choose(d, owner);
    typeInto(d->stringText, "[ab");
    apply(d);
    ASSERT_TRUE(boxesAnswered(2));
    EXPECT_EQ(boxTexts[1], "Invalid regular expression provided.");
    // Like the name dialog and unlike the comment dialog, this one says that no search was made.
    ASSERT_TRUE(pumpUntil([&] { return message(d) == "Invalid regular expression.  No search made."; }, 4000))
        << message(d);
}

}  // namespace
