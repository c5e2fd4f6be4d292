// Pass on Match and Reset on Match over the engine's join and delay nodes:
// the comparison list in its working copy (add, modify, delete, reorder),
// the time in hours, minutes and seconds, the multiple-match choice, and
// what OK, Cancel and the window manager's close leave in the node.
#include "node_dialog_fixture.h"

#include "attrlistelem.h"
#include "delaydnodes.h"
#include "joindnodes.h"

namespace {

using rseditdoc::NodeDialogTest;

// One interface over the two nodes, for tables that run on both.
struct Pairs {
    // Finds the node in the loaded rule set; title is what the dialog's shell must show for it.
    const char* label;
    const char* title;
    // The four accessors take a plain Dnode and cast it themselves. The cast gives null for
    // another kind of node, so a table may only be used with the node its label names.
    std::function<int(Dnode*)> count;
    std::function<AttrListElem*(Dnode*, int)> at;
    std::function<long(Dnode*)> time;
    std::function<int(Dnode*)> multi;
};

const Pairs kJoin = {"joined", "Pass on Match",
                     [](Dnode* d) { return d->asAttrJoinDnode()->pairCount(); },
                     [](Dnode* d, int i) { return d->asAttrJoinDnode()->pair(i); },
                     [](Dnode* d) { return d->asAttrJoinDnode()->getTime(); },
                     [](Dnode* d) { return d->asAttrJoinDnode()->getMultipass(); }};
const Pairs kDelay = {"delayed", "Reset on Match",
                      [](Dnode* d) { return d->asAttrDelayDnode()->attributePairCount(); },
                      [](Dnode* d, int i) { return d->asAttrDelayDnode()->attributePair(i); },
                      [](Dnode* d) { return d->asAttrDelayDnode()->timeWindow(); },
                      [](Dnode* d) { return d->asAttrDelayDnode()->multipass(); }};

// Flattens the comparisons into one string, so a single check covers their number, order,
// attributes and operator codes. The fixture's list gives "Origin 0 Origin;3 2 5;Specific 1
// Specific;".
std::string pairText(Dnode* d, const Pairs& p) {
    std::string out;
    for (int i = 0; i < p.count(d); ++i) {
        AttrListElem* e = p.at(d, i);
        out += std::string(e->attr1Spec.c_str()) + " " + std::to_string(e->cmp) + " " + e->attr2Spec.c_str() + ";";
    }
    return out;
}

// The join and the delay node get the same time and the same three comparisons, so one test body
// can run on both with the same expected values.
class Comparisons : public NodeDialogTest {
protected:
    void SetUp() override {
        NodeDialogTest::SetUp();
        load([](RuleSet* rs) {
            auto* join = new AttrJoinDnode();
            join->setLabel(zrcString("joined"));
            // Chosen so that hours, minutes and seconds are all different and not zero; two fields
            // mixed up would show.
            join->setTime(3725);
            join->addPair("Origin", "Origin", 0);
            join->addPair("3", "5", 2);
            join->addPair("Specific", "Specific", 1);
            rs->Append_dnode(join);
            auto* delay = new AttrDelayDnode();
            delay->setLabel(zrcString("delayed"));
            delay->setTimeWindow(3725);
            delay->addAttributePair("Origin", "Origin", 0);
            delay->addAttributePair("3", "5", 2);
            delay->addAttributePair("Specific", "Specific", 1);
            rs->Append_dnode(delay);
            // A file written elsewhere may hold more than the dialog adds.
            auto* many = new AttrJoinDnode();
            many->setLabel(zrcString("twelve"));
            // i % 6 gives the operator codes 1 to 5 and then 0, twice over, so the list holds each
            // code from 0 to 5 and ends with "12" at code 0.
            for (int i = 1; i <= 12; ++i) many->addPair(std::to_string(i).c_str(), "Origin", i % 6);
            rs->Append_dnode(many);
        });
    }
    Widget list(Widget shell) { return field(shell, "*compList"); }
    // Xt also counts the ancestors: a button inside an insensitive parent reads as insensitive.
    bool sensitive(Widget shell, const char* name) { return XtIsSensitive(field(shell, name)); }
    // p counts from 1, as Motif's list positions do, while the vectors from listItems count from
    // 0. True runs the selection callback, through which the dialog fills its fields and sets its
    // buttons.
    void select(Widget shell, int p) {
        XmListSelectPos(list(shell), p, True);
        pumpPending();
    }
};

TEST_F(Comparisons, BothDialogsShowTheirNodesListTimeAndChoice) {
    for (const Pairs* p : {&kJoin, &kDelay}) {
        SCOPED_TRACE(p->label);
        Widget shell = openDialog(p->label);
        ASSERT_NE(nullptr, shell);
        char* title = nullptr;
        XtVaGetValues(shell, XmNtitle, &title, nullptr);
        EXPECT_STREQ(p->title, title);
        EXPECT_STREQ("corrattr_dialog", XtName(shell));
        // 3725 seconds: 1 hour, 2 minutes, 5 seconds.
        std::vector<Widget> times;
        // Minutes and seconds are two widgets with the same name, so a lookup by name could not
        // tell them apart. They are collected instead: minutes first, seconds second.
        collect(shell, "minutes_text", times);
        ASSERT_EQ(2u, times.size());
        EXPECT_EQ("1", text(shell, "*hours_text"));
        EXPECT_EQ("2", dialogfields::textOf(times[0]));
        EXPECT_EQ("5", dialogfields::textOf(times[1]));
        // Menu 1 is the multiple-match choice, menu 0 the operator. The fixture sets no
        // multiple-match value, and the dialog shows that as "noPB".
        EXPECT_EQ("noPB", shownIn(shell, 1));
        EXPECT_EQ("equalto_pb", shownIn(shell, 0));
        const std::vector<std::string> lines = listItems(list(shell));
        ASSERT_EQ(3u, lines.size());
        EXPECT_EQ(ComparisonCfm::lineOf({"Origin", "Origin", 0}), lines[0]);
        // The line is laid out in columns: the first attribute in 15 and a blank, the operator
        // from offset 16, the second attribute from offset 52. One digit there makes 53
        // characters.
        EXPECT_EQ("3               Greater Than                        5", lines[1]);
        EXPECT_EQ(53u, lines[1].size());
        // Nothing is selected or typed yet, so there is nothing to add, modify or delete.
        for (const char* b : {"*addPB", "*modPB", "*delPB"}) EXPECT_FALSE(sensitive(shell, b)) << b;
        // A selection fills the fields and the menu.
        select(shell, 2);
        EXPECT_EQ("3", text(shell, "*event1attr_text"));
        EXPECT_EQ("5", text(shell, "*event2attr_text"));
        EXPECT_EQ("greaterthan_pb", shownIn(shell, 0));
        for (const char* b : {"*addPB", "*modPB", "*delPB", "*upReordPB", "*downReordPB"})
            EXPECT_TRUE(sensitive(shell, b)) << b;
        press(shell, 1);
    }
}

TEST_F(Comparisons, OkStoresTheTimeFromItsThreeFieldsAndTheListAsEdited) {
    // An empty field counts as 0: 1 hour and 30 seconds give 3600 + 30 = 3630. Of "1x" the leading
    // number is read: 60 + 5 = 65. The last two rows come to 0 and -60 seconds, so the 3725
    // already in the node must stay.
    const struct {
        const char* hours;
        const char* minutes;
        const char* seconds;
        long stored;
    } times[] = {
        {"1", "", "30", 3630},
        {"0", "1x", "5", 65},
        // Below one second the node keeps its time.
        {"", "", "", 3725},
        {"0", "-1", "0", 3725},
    };
    for (const Pairs* p : {&kJoin, &kDelay}) {
        for (const auto& t : times) {
            SCOPED_TRACE(std::string(p->label) + " " + t.hours + ":" + t.minutes + ":" + t.seconds);
            Dnode* d = labelled(p->label)->GetDnode();
            // Taken before the dialog opens: OK writes the list back too, and with no edit made it
            // must come out the same.
            const std::string pairs = pairText(d, *p);
            Widget shell = openDialog(p->label);
            std::vector<Widget> fields;
            // Fetched anew for each row, because OK closed the dialog that held the earlier
            // widgets.
            collect(shell, "minutes_text", fields);
            type(shell, "*hours_text", t.hours);
            dialogfields::setText(fields[0], t.minutes);
            dialogfields::setText(fields[1], t.seconds);
            choose(shell, "yesPB", 1);
            doc_->setModified(0);
            press(shell, 0);
            // OK also detaches the dialog from its node, so the next row opens a new one.
            EXPECT_EQ(nullptr, labelled(p->label)->Dialog());
            EXPECT_EQ(1, doc_->isModified());
            EXPECT_EQ(t.stored, p->time(d));
            EXPECT_EQ(1, p->multi(d));
            EXPECT_EQ(pairs, pairText(d, *p));
            // Back to the fixture's time for the next row.
            if (d->asAttrJoinDnode()) d->asAttrJoinDnode()->setTime(3725);
            else d->asAttrDelayDnode()->setTimeWindow(3725);
        }
    }
}

// The edits are followed through one list: after the add it is Origin, 3, Specific, AVery...; each
// later step names its line by the position the steps before it left.
TEST_F(Comparisons, AddModifyDeleteAndReorderWorkOnTheCopyThatOkStores) {
    for (const Pairs* p : {&kJoin, &kDelay}) {
        SCOPED_TRACE(p->label);
        Dnode* d = labelled(p->label)->GetDnode();
        Widget shell = openDialog(p->label);
        // Added with "Greater Than": the last line, selected.
        type(shell, "*event1attr_text", "AVeryLongAttributeName.2");
        type(shell, "*event2attr_text", "7");
        EXPECT_TRUE(sensitive(shell, "*addPB"));
        choose(shell, "greaterthan_pb");
        activate(shell, "*addPB");
        std::vector<std::string> lines = listItems(list(shell));
        ASSERT_EQ(4u, lines.size());
        // The list shows just the first 15 characters of the name; the whole name is kept and is
        // checked after OK.
        EXPECT_EQ("AVeryLongAttrib Greater Than                        7", lines[3]);
        int* pos = nullptr;
        int count = 0;
        // Motif allocates the position array and the caller frees it with XtFree. When nothing is
        // selected the call gives False and there is no array, hence the ASSERT before pos is
        // read.
        ASSERT_TRUE(XmListGetSelectedPos(list(shell), &pos, &count));
        EXPECT_EQ(4, pos[0]);
        XtFree(reinterpret_cast<char*>(pos));
        EXPECT_TRUE(sensitive(shell, "*modPB"));
        EXPECT_TRUE(sensitive(shell, "*delPB"));
        EXPECT_TRUE(sensitive(shell, "*upReordPB"));
        // The new line is the last one, so it can only move up.
        EXPECT_FALSE(sensitive(shell, "*downReordPB"));

        // Line 2 moved up: line 1, up arrow shut.
        select(shell, 2);
        // The order becomes 3, Origin, Specific, AVery.... The selection moves along with the
        // line, now first, which is why the up arrow shuts.
        activate(shell, "*upReordPB");
        EXPECT_FALSE(sensitive(shell, "*upReordPB"));
        lines = listItems(list(shell));
        EXPECT_EQ(ComparisonCfm::lineOf({"3", "5", 2}), lines[0]);
        // The second-to-last moved down: last, down arrow shut.
        select(shell, 3);
        // Specific changes places with the long name, giving 3, Origin, AVery..., Specific.
        activate(shell, "*downReordPB");
        EXPECT_FALSE(sensitive(shell, "*downReordPB"));
        lines = listItems(list(shell));
        EXPECT_EQ(ComparisonCfm::lineOf({"Specific", "Specific", 1}), lines[3]);
        // Modify in place: the line keeps its position and its selection.
        select(shell, 2);
        type(shell, "*event2attr_text", "Agent");
        choose(shell, "lessthanoreq_pb");
        activate(shell, "*modPB");
        lines = listItems(list(shell));
        EXPECT_EQ(ComparisonCfm::lineOf({"Origin", "Agent", 5}), lines[1]);
        ASSERT_TRUE(XmListGetSelectedPos(list(shell), &pos, &count));
        EXPECT_EQ(2, pos[0]);
        XtFree(reinterpret_cast<char*>(pos));
        // A deselected line is not deleted.
        XmListDeselectAllItems(list(shell));
        // The fields may still hold the text of the line that was selected; without a selection
        // Delete must leave all four lines.
        activate(shell, "*delPB");
        EXPECT_EQ(4u, listItems(list(shell)).size());
        EXPECT_FALSE(sensitive(shell, "*modPB"));
        press(shell, 0);
        // The node takes the working copy in its final order, with the operators as codes and the
        // long name uncut.
        EXPECT_EQ("3 2 5;Origin 5 Agent;AVeryLongAttributeName.2 2 7;Specific 1 Specific;", pairText(d, *p));
    }
}

TEST_F(Comparisons, AddStopsAtTenLinesAndADeletionOpensItAgain) {
    Widget shell = openDialog("joined");
    // The node starts with three comparisons, so the seven added here bring the list to ten.
    for (int i = 4; i <= 10; ++i) {
        type(shell, "*event1attr_text", std::to_string(i));
        type(shell, "*event2attr_text", "Origin");
        activate(shell, "*addPB");
    }
    EXPECT_EQ(10u, listItems(list(shell)).size());
    EXPECT_FALSE(sensitive(shell, "*addPB"));
    type(shell, "*event1attr_text", "11");
    // Typing both attributes opens Add in a shorter list; at ten lines it must stay shut.
    EXPECT_FALSE(sensitive(shell, "*addPB"));
    // Calls the callback directly, past the insensitive button, so the handler itself has to keep
    // the limit.
    callCallbacks(field(shell, "*addPB"), XmNactivateCallback);
    EXPECT_EQ(10u, listItems(list(shell)).size());
    select(shell, 1);
    activate(shell, "*delPB");
    // Nine lines are left and the fields are still filled, so Add opens without more typing.
    EXPECT_TRUE(sensitive(shell, "*addPB"));
    press(shell, 0);
    EXPECT_EQ(9, labelled("joined")->GetDnode()->asAttrJoinDnode()->pairCount());
}

// The limit of ten holds for adding only: a longer list is shown, stays editable and is stored
// whole.
TEST_F(Comparisons, ANodeWithMoreThanTenComparisonsKeepsThemAllAfterOk) {
    rsGuiNode* n = labelled("twelve");
    const std::string before = pairText(n->GetDnode(), kJoin);
    Widget shell = openDialog(n);
    EXPECT_EQ(12u, listItems(list(shell)).size());
    EXPECT_FALSE(sensitive(shell, "*addPB"));
    // The twelfth is shown and can be edited.
    select(shell, 12);
    EXPECT_EQ("12", text(shell, "*event1attr_text"));
    press(shell, 0);
    EXPECT_EQ(before, pairText(n->GetDnode(), kJoin));
    // Saved and read back into a separate definition, so the twelve comparisons are checked in the
    // file and not just in memory.
    ASSERT_TRUE(doc_->fileSave());
    CorrelationDef def;
    ASSERT_EQ(0, def.load(path_.c_str()));
    AttrJoinDnode* back = reloaded<AttrJoinDnode>(def, "twelve");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(before, pairText(back, kJoin));
}

TEST_F(Comparisons, AnAttributeTheFileCouldNotCarryIsRefusedAtAddAndModify) {
    // 80 characters is the first length refused; 79 is accepted further down.
    const std::string tooLong(80, 'a');
    const struct {
        const char* attr1;
        std::string attr2;
    } cases[] = {{"", "Origin"}, {"two words", "Origin"}, {"a~b", "Origin"}, {"Origin", tooLong}, {".3", "Origin"}};
    Dnode* d = labelled("joined")->GetDnode();
    const std::string before = pairText(d, kJoin);
    Widget shell = openDialog("joined");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attr1 + std::string(" / ") + c.attr2);
        type(shell, "*event1attr_text", c.attr1);
        type(shell, "*event2attr_text", c.attr2);
        // Takes the message boxes shown so far, so the two counted at the end of the row are its
        // own: one from Add, one from Modify.
        boxes();
        activate(shell, "*addPB");
        EXPECT_EQ(3u, listItems(list(shell)).size());
        select(shell, 1);
        type(shell, "*event1attr_text", c.attr1);
        type(shell, "*event2attr_text", c.attr2);
        activate(shell, "*modPB");
        EXPECT_EQ(ComparisonCfm::lineOf({"Origin", "Origin", 0}), listItems(list(shell))[0]);
        EXPECT_EQ(2u, boxes().size());
    }
    // The longest that fits is taken.
    type(shell, "*event1attr_text", std::string(79, 'a'));
    type(shell, "*event2attr_text", "Origin");
    activate(shell, "*addPB");
    EXPECT_EQ(4u, listItems(list(shell)).size());
    press(shell, 0);
    EXPECT_EQ(before + std::string(79, 'a') + " 0 Origin;", pairText(d, kJoin));
}

TEST_F(Comparisons, CancelAndTheWindowManagersCloseLeaveTheNodeAsItWas) {
    for (const Pairs* p : {&kJoin, &kDelay}) {
        for (bool byWindowManager : {false, true}) {
            SCOPED_TRACE(std::string(p->label) + (byWindowManager ? " closed" : " cancelled"));
            rsGuiNode* n = labelled(p->label);
            Dnode* d = n->GetDnode();
            const std::string pairs = pairText(d, *p);
            Widget shell = openDialog(n);
            // One edit of each kind follows: the list, the time, the multiple-match choice and the
            // description. Each has its own check below.
            select(shell, 1);
            activate(shell, "*delPB");
            type(shell, "*hours_text", "9");
            choose(shell, "yesPB", 1);
            type(shell, "*des_text", "dropped");
            // Cleared after the edits, so the 0 at the end speaks for the dismissal.
            doc_->setModified(0);
            dismiss(n, shell, byWindowManager);
            EXPECT_EQ(nullptr, n->Dialog());
            EXPECT_EQ(pairs, pairText(d, *p));
            EXPECT_EQ(3725, p->time(d));
            EXPECT_EQ(0, p->multi(d));
            // The label must survive for the next round as well, which finds the node by it.
            EXPECT_STREQ(p->label, d->getLabel());
            EXPECT_EQ(0, doc_->isModified());
        }
    }
}

TEST_F(Comparisons, ATallDialogOpensWithItsButtonsOnTheScreen) {
    // The editor's window low on the screen: centred over it, the dialog's
    // 750 pixels would end below the screen's edge.
    XtVaSetValues(topLevel(), XmNy, 600, nullptr);
    pumpPending();
    Widget shell = openDialog("joined");
    ASSERT_NE(nullptr, shell);
    pumpPending();
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    XtVaGetValues(shell, XmNx, &x, XmNy, &y, XmNwidth, &w, XmNheight, &h, nullptr);
    EXPECT_LE(int(y) + int(h), HeightOfScreen(XtScreen(shell)));
    // Moving the dialog up to fit must not push its top off the screen.
    EXPECT_GE(y, 0);
    Position ox = 0, oy = 0;
    // Takes the first button's own corner in screen coordinates, so the check does not rest on the
    // shell's size alone.
    XtTranslateCoords(button(shell, 0), 0, 0, &ox, &oy);
    EXPECT_LT(int(oy), HeightOfScreen(XtScreen(shell)));
    press(shell, 1);
}

TEST_F(Comparisons, AnAttributeSelectionFillsItsFieldAndIsOneOfItsKind) {
    Widget a = openDialog("joined");
    // Both dialogs are open at once, because the rule of one sub-dialog per kind reaches across
    // owners, not just within one dialog.
    Widget b = openDialog("delayed");
    activate(a, "*event1attr_select_pb");
    Widget sub = field(a, "event1attr_dialog");
    ASSERT_NE(nullptr, sub);
    EXPECT_TRUE(SelectionDialog::isOpen("event1attr"));
    activate(b, "*event1attr_select_pb");
    // While the first dialog's selection is open, the second dialog's button opens none of the
    // same kind.
    EXPECT_EQ(nullptr, field(b, "event1attr_dialog"));
    Widget l = field(sub, "*event1attr_selection_list_w");
    ASSERT_NE(nullptr, l);
    // A double click fills without closing; OK fills the owner's field.
    pick(l, "Generic", true);
    pumpPending();
    // The pick lands in the sub-dialog's own text field; the owner's field is filled only by the
    // sub-dialog's OK.
    EXPECT_EQ("Generic", text(sub, "*event1attr_select_text"));
    EXPECT_TRUE(SelectionDialog::isOpen("event1attr"));
    subOk(sub);
    EXPECT_EQ("Generic", text(a, "*event1attr_text"));
    EXPECT_FALSE(SelectionDialog::isOpen("event1attr"));
    // Closing the owner closes its sub-dialog and frees the kind.
    activate(b, "*event2attr_select_pb");
    EXPECT_TRUE(SelectionDialog::isOpen("event2attr"));
    press(b, 1);
    EXPECT_FALSE(SelectionDialog::isOpen("event2attr"));
    press(a, 1);
}

}  // namespace
