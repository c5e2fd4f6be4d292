// Finding in the submap list: patterns that match anywhere in any case,
// stepping through the matches in display order with the buttons' states,
// the messages at the ends and for no match, Return in the field, edits that
// discard a search, and patterns that do not compile (refused once, with
// only compiled patterns ever freed: this program runs under ASan).
#include "SubmapStage.h"

#include <X11/keysym.h>

namespace {

using submapstage::SubmapStage;

class SubmapFind : public SubmapStage {
protected:
    SubmapDialog* d = nullptr;

    void SetUp() override {
        SubmapStage::SetUp();
        if (HasFatalFailure()) return;
        sample();
        d = openList();
        ASSERT_NE(d, nullptr);
    }

    // The field's text set and Return's activation, as the toolkit runs
    // them: the pattern first, then the default button when it is offered.
    void enter(const char* pattern) {
        XmTextSetString(d->findText, const_cast<char*>(pattern));
        returnKey();
    }
    void returnKey() {
        XtCallCallbacks(d->findText, XmNactivateCallback, nullptr);
        pumpPending();
        if (sensitive(d->findNextButton)) press(d->findNextButton);
    }
    std::string selectedItem() {
        int p = selectedPosition(d);
        return p > 0 ? items(d)[static_cast<size_t>(p - 1)] : "";
    }
    // Find Next and Find Prev offered, as "NP" with '-' for none.
    std::string steps() {
        return std::string(1, sensitive(d->findNextButton) ? 'N' : '-') + (sensitive(d->findPrevButton) ? 'P' : '-');
    }
    size_t seen() const { return boxes->seen.size(); }
};

TEST_F(SubmapFind, MatchesAreSteppedThroughInDisplayOrder) {
    // Plain letters match anywhere in a name, in any case.
    enter("ELT");
    EXPECT_EQ(selectedItem(), "  2) Delta");
    EXPECT_EQ(offered(d), "01234") << "the selection offers the commands";
    EXPECT_EQ(d->matchCount, 2);
    EXPECT_EQ(steps(), "N-");

    const struct {
        bool next;
        const char* selected;
        const char* steps;
        const char* message;  // null: none
    } walk[] = {
        {true, "  2) delta", "-P", nullptr},
        {true, "  2) delta", "-P", "No more matches in that direction."},
        {false, "  2) Delta", "N-", nullptr},
        {false, "  2) Delta", "N-", "No more matches in that direction."},
        {true, "  2) delta", "-P", nullptr},
    };
    for (const auto& step : walk) {
        SCOPED_TRACE(std::string(step.next ? "next to " : "prev to ") + step.selected);
        size_t before = seen();
        d->findAgain(step.next);
        pumpPending();
        if (step.message != nullptr) {
            ASSERT_TRUE(boxesSeen(before + 1));
            EXPECT_EQ(boxes->seen.back().message, step.message);
        } else {
            settle(100);
            EXPECT_EQ(seen(), before);
        }
        EXPECT_EQ(selectedItem(), step.selected);
        EXPECT_EQ(steps(), step.steps);
    }

    // The name ordering finds in its own order.
    d->setOrdering(d->nameToggle);
    enter("BETA");
    EXPECT_EQ(selectedItem(), "  3) beta");
    d->findAgain(true);
    EXPECT_EQ(selectedItem(), "  1) beta");
    EXPECT_EQ(selectedPosition(d), 4);
}

TEST_F(SubmapFind, OneMatchNoMatchAndAnEmptyField) {
    enter("aard");
    EXPECT_EQ(selectedItem(), "  0) aardvark");
    EXPECT_EQ(steps(), "--");
    // Return again with the same text does nothing new.
    XmListDeselectAllItems(d->submapList);
    returnKey();
    EXPECT_EQ(selectedPosition(d), 0);
    settle(100);
    EXPECT_EQ(seen(), 0u);

    enter("zzz");
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxes->seen.back().message, "No matches found.");
    EXPECT_EQ(selectedPosition(d), 0);
    EXPECT_EQ(d->matches, nullptr);
    EXPECT_FALSE(d->searched);
    EXPECT_EQ(steps(), "--");

    enter("");
    settle(100);
    EXPECT_EQ(seen(), 1u);
    EXPECT_EQ(d->patternText, nullptr);
    EXPECT_EQ(steps(), "--");
}

TEST_F(SubmapFind, ReturnInTheFieldFindsAndThenStepsOn) {
    ASSERT_TRUE(waitViewable(d->findText));
    clickOn(d->findText);
    type("delta\n");
    ASSERT_TRUE(pumpUntil([&] { return selectedPosition(d) != 0; }, 3000));
    EXPECT_EQ(selectedItem(), "  2) Delta");
    // With the field's focus Return is Find Next's.
    type("\n");
    ASSERT_TRUE(pumpUntil([&] { return selectedItem() == "  2) delta"; }, 3000));
    EXPECT_EQ(steps(), "-P");
    // Out of the field, Return is Open Submap's again.
    Widget defaultButton = nullptr;
    XtVaGetValues(d->workForms[0], XmNdefaultButton, &defaultButton, nullptr);
    EXPECT_EQ(defaultButton, d->findNextButton);
    type("\t");
    ASSERT_TRUE(pumpUntil([&] { return XmGetFocusWidget(d->formDialog) != d->findText; }, 3000));
    XtVaGetValues(d->workForms[0], XmNdefaultButton, &defaultButton, nullptr);
    EXPECT_EQ(defaultButton, d->openButton);
}

TEST_F(SubmapFind, AnEditOrANewListDiscardsTheSearch) {
    enter("elt");
    ASSERT_EQ(steps(), "N-");
    ASSERT_TRUE(d->searched);
    XmTextInsert(d->findText, XmTextGetLastPosition(d->findText), const_cast<char*>("a"));
    EXPECT_FALSE(d->searched);
    EXPECT_EQ(d->patternText, nullptr);
    EXPECT_EQ(steps(), "--");
    // The new text is a new search.
    enter("elta");
    EXPECT_EQ(selectedItem(), "  2) Delta");

    press(command(d, 0));
    EXPECT_EQ(textOf(d->findText), "");
    EXPECT_EQ(steps(), "--");
    EXPECT_FALSE(d->searched);
}

TEST_F(SubmapFind, AnInvalidPatternIsRefusedOnceAndNeverFreed) {
    // Refused with the dialog's message; the same text again asks nothing.
    enter("a[");
    ASSERT_TRUE(boxesSeen(1));
    EXPECT_EQ(boxes->seen.back().name, "error");
    EXPECT_EQ(boxes->seen.back().message, "Invalid regular expression.");
    EXPECT_EQ(steps(), "--");
    returnKey();
    settle(100);
    EXPECT_EQ(seen(), 1u);
    d->findAgain(true);
    EXPECT_EQ(selectedPosition(d), 0) << "nothing is searched with a pattern that did not compile";

    // A valid pattern after it, and another after that: each new pattern
    // frees the one before, once (ASan and its leak check watch).
    const struct {
        const char* pattern;
        const char* first;
    } patterns[] = {{"^b", "  3) beta"},
                    {"a$", "  1) Alpha"},
                    {"\\(", nullptr},
                    // One that would exhaust the compiler is as invalid.
                    {"\\(a*\\)*", nullptr},
                    {"r.*t", "  0) Root"}};
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.pattern);
        size_t before = seen();
        XmListDeselectAllItems(d->submapList);
        enter(p.pattern);
        if (p.first == nullptr) {
            ASSERT_TRUE(boxesSeen(before + 1));
            EXPECT_EQ(boxes->seen.back().message, "Invalid regular expression.");
        } else {
            EXPECT_EQ(selectedItem(), p.first);
        }
    }
    // The dialog goes with a failed pattern last: nothing to free but its
    // storage.
    size_t before = seen();
    enter("[[");
    ASSERT_TRUE(boxesSeen(before + 1));
    d->closeWindow();
    EXPECT_EQ(SubmapDialog::mapSubmapListBox, nullptr);
}

TEST_F(SubmapFind, AMatchOutOfViewIsScrolledIntoView) {
    MapObject* hub = object("hub");
    Submap* spokes = childOf(hub, "spokes");
    icon(root, hub);
    for (int i = 0; i < 25; ++i) {
        std::string name = "leaf" + std::to_string(i);
        MapObject* o = object(name.c_str());
        childOf(o, name.c_str());
        icon(spokes, o);
    }
    press(command(d, 0));
    ASSERT_EQ(items(d).size(), 33u);
    auto view = [&](int* top, int* visible) {
        XtVaGetValues(d->submapList, XmNtopItemPosition, top, XmNvisibleItemCount, visible, nullptr);
    };
    int top = 0, visible = 0;
    view(&top, &visible);
    ASSERT_EQ(top, 1);
    ASSERT_LT(visible, 32);
    enter("leaf24");
    EXPECT_EQ(selectedItem(), "  2) leaf24");
    view(&top, &visible);
    EXPECT_EQ(top, selectedPosition(d)) << "it becomes the top item";
    // A match in view stays where it is.
    enter("vark");
    EXPECT_EQ(selectedItem(), "  0) aardvark");
    int after = 0;
    view(&after, &visible);
    EXPECT_EQ(after, top);
    // One above the view becomes the top item.
    enter("alpha");
    view(&after, &visible);
    EXPECT_EQ(after, 2);
}

}  // namespace
