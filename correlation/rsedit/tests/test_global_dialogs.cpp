// Set Global Variable and Query Global Variable over the engine's nodes:
// the toggle group that picks the value source and the fields it opens,
// the attribute split at its dot, and what OK, Cancel and the window
// manager's close leave in the node.
#include "node_dialog_fixture.h"

#include "globaldnodes.h"

namespace {

using rseditdoc::NodeDialogTest;

// Each test gets its own fixture object, so it starts from the rule set built here and no edit
// made by one test is seen by the next. The labels double as keys: openDialog, labelled and
// dnodeOf find a node by its label, so each must stay unique and match the strings in the case
// tables.
class Globals : public NodeDialogTest {
protected:
    void SetUp() override {
        NodeDialogTest::SetUp();
        load([](RuleSet* rs) {
            // An empty variable name with a literal: the literal toggle has to come up on even
            // though the name field is blank.
            auto* fresh = new SetGlobalDnode("", "0");
            fresh->setLabel(zrcString("fresh set"));
            rs->Append_dnode(fresh);
            auto* inc = new SetGlobalDnode("count", nullptr);
            inc->setIncrement(true);
            inc->setLabel(zrcString("counts up"));
            rs->Append_dnode(inc);
            auto* dec = new SetGlobalDnode("count", nullptr);
            dec->setDecrement(true);
            dec->setLabel(zrcString("counts down"));
            rs->Append_dnode(dec);
            // Name and index are set separately here but share one text field in the dialog, where
            // they read "Origin.3".
            auto* attr = new SetGlobalDnode("last", nullptr);
            attr->setAttributeName("Origin");
            attr->setWordIndex(3);
            attr->setLabel(zrcString("from the event"));
            rs->Append_dnode(attr);
            // Neither increment, decrement, literal nor attribute is set, which is the one state
            // in which no toggle comes up on.
            auto* none = new SetGlobalDnode("nothing", nullptr);
            none->setLabel(zrcString("no source"));
            rs->Append_dnode(none);
            auto* lit = new GVCompareDnode("count", "5", GVCompareDnode::LITERAL, GVCompareDnode::GT);
            lit->setLabel(zrcString("query literal"));
            rs->Append_dnode(lit);
            // The second argument is the literal or the attribute name depending on the third, so
            // "Specific" is an attribute here while "5" above is a literal.
            auto* qa = new GVCompareDnode("last", "Specific", GVCompareDnode::ATTRIBUTE, GVCompareDnode::LE);
            qa->setWordIndex(2);
            qa->setLabel(zrcString("query attribute"));
            rs->Append_dnode(qa);
        });
    }
    // The set dialog's four toggles, in order: increment, decrement,
    // literal, attribute.
    std::vector<Widget> setToggles(Widget shell) {
        std::vector<Widget> out;
        // All four toggles are gathered under this single name, so only their position tells them
        // apart. The tests' indexes 0 to 3 and the names in onOf rely on that order.
        collect(shell, "setglob_increment_tog", out);
        return out;
    }
    // Joins the names of the toggles that are on without a separator, so comparing with one name
    // also proves the others are off: two on would read "literalattribute", none reads "". There
    // are four names, so no more than four toggles may be passed.
    std::string onOf(const std::vector<Widget>& toggles) {
        const char* names[] = {"increment", "decrement", "literal", "attribute"};
        std::string out;
        for (size_t i = 0; i < toggles.size(); ++i)
            if (XmToggleButtonGetState(toggles[i])) out += names[i];
        return out;
    }
    // XtIsSensitive also takes the ancestors into account, so a field inside a greyed-out parent
    // counts as closed.
    bool sensitive(Widget shell, const char* name) { return XtIsSensitive(field(shell, name)); }
};

TEST_F(Globals, TheSetDialogShowsTheNodesSourceWithOnlyItsFieldsOpen) {
    const struct {
        const char* label;
        const char* name;
        const char* on;
        const char* literal;
        const char* attribute;
    } cases[] = {
        {"fresh set", "", "literal", "0", ""},
        {"counts up", "count", "increment", "", ""},
        {"counts down", "count", "decrement", "", ""},
        {"from the event", "last", "attribute", "", "Origin.3"},
        {"no source", "nothing", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Widget shell = openDialog(c.label);
        ASSERT_NE(nullptr, shell);
        EXPECT_STREQ("setglob_dialog", XtName(shell));
        std::vector<Widget> toggles = setToggles(shell);
        ASSERT_EQ(4u, toggles.size());
        EXPECT_EQ(c.on, onOf(toggles));
        EXPECT_EQ(c.name, text(shell, "*varname_text"));
        EXPECT_EQ(c.literal, text(shell, "*setglob_literal_text"));
        EXPECT_EQ(c.attribute, text(shell, "*setglob_attribute_text"));
        // Both flags are false for the increment, decrement and no-source rows, so there the
        // literal text, the attribute text and the select button must all be insensitive.
        const bool literal = std::string(c.on) == "literal", attribute = std::string(c.on) == "attribute";
        EXPECT_EQ(literal, sensitive(shell, "*setglob_literal_text"));
        EXPECT_EQ(attribute, sensitive(shell, "*setglob_attribute_text"));
        EXPECT_EQ(attribute, sensitive(shell, "*setglob_attribute_select_pb"));
        // Button 1 is Cancel and button 0 is OK throughout these tests.
        press(shell, 1);
    }
}

// Every row edits the same node, so each starts from what the row before stored. That is how the
// clearing of the old source is tested: after "42" is stored as a literal, the "Origin..3" row
// must leave the literal empty, the name "Origin" and the index 3.
TEST_F(Globals, TheSetDialogStoresTheSourceOfTheToggleThatIsOn) {
    const struct {
        int toggle;  // -1: none touched
        const char* literal;
        const char* attribute;
        bool inc, dec;
        const char* storedLiteral;
        const char* storedAttribute;
        int storedIndex;
    } cases[] = {
        {0, "", "", true, false, "", "", 0},
        {1, "", "", false, true, "", "", 0},
        {2, "42", "", false, false, "42", "", 0},
        {3, "", "Origin..3", false, false, "", "Origin", 3},
        {3, "", "7.x", false, false, "", "7", 0},
        // Without a dot the index set before goes with the rest of the
        // source.
        {3, "", "Community", false, false, "", "Community", 0},
    };
    rsGuiNode* n = labelled("from the event");
    // Fetched once and read after every OK, so the dialog has to change this node in place;
    // replacing it would leave the pointer stale.
    auto* node = n->GetDnode()->asSetGlobalDnode();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.toggle) + " " + c.literal + c.attribute);
        Widget shell = openDialog(n);
        std::vector<Widget> toggles = setToggles(shell);
        // The last argument makes Motif call the value-changed callbacks, as a real click would.
        // Without it the dialog would not learn of the change.
        XmToggleButtonSetState(toggles[size_t(c.toggle)], True, True);
        // Checks only that some toggle is on; which source took effect shows in the stored values
        // below.
        EXPECT_EQ(1u, onOf(toggles).empty() ? 0u : 1u);
        type(shell, "*varname_text", "renamed");
        if (c.toggle == 2) type(shell, "*setglob_literal_text", c.literal);
        if (c.toggle == 3) type(shell, "*setglob_attribute_text", c.attribute);
        // Cleared after the typing and just before OK, so the 1 read afterwards comes from OK and
        // not from opening or editing the dialog.
        doc_->setModified(0);
        press(shell, 0);
        EXPECT_EQ(1, doc_->isModified());
        EXPECT_STREQ("renamed", node->getVariableName());
        EXPECT_EQ(c.inc, node->getIncrement());
        EXPECT_EQ(c.dec, node->getDecrement());
        EXPECT_EQ(c.storedLiteral, str(zrcString(node->getLiteralValue())));
        EXPECT_EQ(c.storedAttribute, str(zrcString(node->getAttributeName())));
        EXPECT_EQ(c.storedIndex, node->getWordIndex());
    }
    // Nothing on: "NONE" as the literal.
    Widget shell = openDialog("no source");
    // The loop edited only the "from the event" node, so this one still has no source.
    EXPECT_EQ("", onOf(setToggles(shell)));
    press(shell, 0);
    EXPECT_STREQ("NONE", dnodeOf<SetGlobalDnode>("no source")->getLiteralValue());
}

TEST_F(Globals, ClickingTheToggleThatIsOnLeavesItOn) {
    Widget shell = openDialog("fresh set");
    std::vector<Widget> toggles = setToggles(shell);
    // Clicking a toggle that is on first switches it off and then runs its callback. This call
    // reproduces that, and the callback has to switch it back on.
    XmToggleButtonSetState(toggles[2], False, True);
    EXPECT_EQ("literal", onOf(toggles));
    XmToggleButtonSetState(toggles[3], True, True);
    EXPECT_EQ("attribute", onOf(toggles));
    EXPECT_TRUE(sensitive(shell, "*setglob_attribute_select_pb"));
    EXPECT_FALSE(sensitive(shell, "*setglob_literal_text"));
    press(shell, 1);

    shell = openDialog("query literal");
    Widget lit = field(shell, "*queryglobal_literal_tog");
    Widget attr = field(shell, "*queryglobal_attribute_tog");
    XmToggleButtonSetState(lit, False, True);
    EXPECT_TRUE(XmToggleButtonGetState(lit));
    // Switching one on must switch the other off, and the select button has to open with it.
    XmToggleButtonSetState(attr, True, True);
    EXPECT_FALSE(XmToggleButtonGetState(lit));
    EXPECT_TRUE(sensitive(shell, "*attribute_select_pb"));
    press(shell, 1);
}

TEST_F(Globals, TheQueryDialogShowsAndStoresItsComparison) {
    Widget shell = openDialog("query literal");
    EXPECT_STREQ("queryglobal_dialog", XtName(shell));
    EXPECT_EQ("count", text(shell, "*varname_text"));
    EXPECT_EQ("5", text(shell, "*literal_text"));
    EXPECT_TRUE(XmToggleButtonGetState(field(shell, "*queryglobal_literal_tog")));
    EXPECT_FALSE(sensitive(shell, "*attribute_text"));
    EXPECT_EQ("greaterthan_pb", shownIn(shell));
    press(shell, 1);
    shell = openDialog("query attribute");
    EXPECT_EQ("Specific.2", text(shell, "*attribute_text"));
    EXPECT_TRUE(XmToggleButtonGetState(field(shell, "*queryglobal_attribute_tog")));
    EXPECT_EQ("lessthanoreq_pb", shownIn(shell));
    press(shell, 1);

    // Rows for the same label build on each other. "Origin.4" stores the index 4, and the next two
    // rows, typed without a dot, still expect 4. The set dialog differs: there "Community" stores
    // the index 0.
    const struct {
        const char* label;
        bool literal;
        const char* typed;
        const char* op;
        const char* storedLiteral;
        const char* storedAttribute;
        int storedIndex;
        // The numbers getCompareOp returns for the buttons chosen: equalto_pb 0, notequalto_pb 1,
        // lessthan_pb 3, greaterthanoreq_pb 4, lessthanoreq_pb 5. Renumbering the operators breaks
        // this table.
        int storedOp;
    } cases[] = {
        {"query literal", true, "7", "equalto_pb", "7", "", 0, 0},
        // An emptied literal: the node reopens comparing an attribute.
        {"query literal", true, "", "notequalto_pb", "", "", 0, 1},
        {"query attribute", false, "Origin.4", "lessthan_pb", "", "Origin", 4, 3},
        // Without a dot the index stays.
        {"query attribute", false, "Generic", "greaterthanoreq_pb", "", "Generic", 4, 4},
        {"query attribute", false, "", "lessthanoreq_pb", "", "", 4, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.typed);
        rsGuiNode* n = labelled(c.label);
        auto* node = n->GetDnode()->asGVCompareDnode();
        shell = openDialog(n);
        if (c.literal) {
            // The toggle goes first, since the text field of the source that is off is
            // insensitive.
            XmToggleButtonSetState(field(shell, "*queryglobal_literal_tog"), True, True);
            type(shell, "*literal_text", c.typed);
        } else {
            XmToggleButtonSetState(field(shell, "*queryglobal_attribute_tog"), True, True);
            type(shell, "*attribute_text", c.typed);
        }
        choose(shell, c.op);
        doc_->setModified(0);
        press(shell, 0);
        EXPECT_EQ(1, doc_->isModified());
        EXPECT_EQ(c.storedLiteral, str(zrcString(node->getLiteralValue())));
        EXPECT_EQ(c.storedAttribute, str(zrcString(node->getAttributeName())));
        EXPECT_EQ(c.storedIndex, node->getWordIndex());
        EXPECT_EQ(c.storedOp, node->getCompareOp());
    }
    // The second row left this node with an empty literal, so it now opens with the attribute
    // toggle on although it was built as a literal comparison.
    shell = openDialog("query literal");
    EXPECT_TRUE(XmToggleButtonGetState(field(shell, "*queryglobal_attribute_tog")));
    press(shell, 1);
}

TEST_F(Globals, EmptiedCommentsClearTheQueryButNotTheSet) {
    // Each pair is a node's label and the comment expected after its text is emptied and OK
    // pressed: the set node keeps "counts up", the query node ends up with "".
    expectEmptiedComments({{"counts up", "counts up"}, {"query literal", ""}});
}

TEST_F(Globals, CancelAndTheWindowManagersCloseStoreNothing) {
    // Both dialogs have these two fields under the same names, so one edit serves the set node and
    // the query node.
    expectDismissStoresNothing({"from the event", "query attribute"}, [&](Widget shell) {
        type(shell, "*varname_text", "changed");
        type(shell, "*des_text", "changed");
    });
}

TEST_F(Globals, TheAttributeSelectionsFillTheirFieldsAndTakeNoTyping) {
    // Both nodes already take their value from an attribute, so the select button is open without
    // touching a toggle first.
    const struct {
        const char* label;
        const char* select;
        const char* sub;
        const char* list;
        const char* selection;
        const char* target;
    } cases[] = {
        {"from the event", "*setglob_attribute_select_pb", "setglob_attribute_dialog",
         "*setglob_attribute_selection_list_w", "*setglob_attribute_select_text", "*setglob_attribute_text"},
        {"query attribute", "*attribute_select_pb", "queryglobal_attribute_dialog",
         "*queryglobal_attribute_selection_list_w", "*attribute_select_text", "*attribute_text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Widget shell = openDialog(c.label);
        activate(shell, c.select);
        Widget sub = field(shell, c.sub);
        ASSERT_NE(nullptr, sub);
        // The selection text is read-only, so a name can get there only by being picked from the
        // list.
        EXPECT_FALSE(XmTextGetEditable(field(sub, c.selection)));
        int count = 0;
        XtVaGetValues(field(sub, c.list), XmNitemCount, &count, nullptr);
        // Both lists must offer the same 56 attributes; adding or removing one means changing this
        // count.
        EXPECT_EQ(56, count);
        pick(field(sub, c.list), "Community");
        subOk(sub);
        // The picked name replaces the whole field, index included: "Origin.3" and "Specific.2"
        // both become "Community".
        EXPECT_EQ("Community", text(shell, c.target));
        press(shell, 1);
    }
}

}  // namespace
