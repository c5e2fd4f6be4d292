// Set Database Field and Query Database Field over the engine's nodes and
// the real object database: the field list without its list fields, the
// value as a literal or an attribute's word ("Origin.3", "Origin..3"), the
// comparison, and what OK, Cancel and the window manager's close leave in
// the node.
#include "zrfielddnodes.h"  // before the X headers

#include "node_dialog_fixture.h"
#include "objdb_setup.h"

namespace {

using rseditdoc::NodeDialogTest;

// The tests reach the nodes by label, so the labels "sets a field", "empty set" and "queries a
// field" must stay distinct. Between them the nodes cover a literal value, no value at all, and an
// attribute with a word index.
class DbFields : public NodeDialogTest {
protected:
    void SetUp() override {
        NodeDialogTest::SetUp();
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_NE(0, QZwDbCreateField("IP Hostname", qzwStringField, QZW_NAME_FIELD | QZW_GENERAL_FIELD));
        ASSERT_NE(0, QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD));
        // The one field made with QZW_LIST_FIELD. The list test expects it to be missing from the
        // names offered, while the boolean and enum fields stay in.
        ASSERT_NE(0, QZwDbCreateField("Interfaces", qzwStringField, QZW_LIST_FIELD | QZW_GENERAL_FIELD));
        ASSERT_NE(0, QZwDbCreateField("vendor", qzwEnumField, QZW_GENERAL_FIELD));
        load([](RuleSet* rs) {
            auto* set = new SetZRFieldDnode("isRouter", "TRUE");
            set->setOidAttr("Origin");
            set->setLabel(zrcString("sets a field"));
            rs->Append_dnode(set);
            auto* empty = new SetZRFieldDnode();
            empty->setLabel(zrcString("empty set"));
            rs->Append_dnode(empty);
            // Compare code 7 has no entry in the dialog's menu, so this node exercises the
            // fallback to "equal to". Attribute "3" with word 2 is shown as the single text "3.2".
            auto* query = new ZRFldCmpDnode("vendor", nullptr, 7);
            query->settings().attrName = "3";
            query->settings().wordIndex = 2;
            query->setOidAttr("5");
            query->setLabel(zrcString("queries a field"));
            rs->Append_dnode(query);
        });
    }
    // Undoes SetUp in reverse: the database opened after the base fixture is closed before it.
    void TearDown() override {
        QZwDone();
        NodeDialogTest::TearDown();
    }
    // The two dialogs name their widgets alike apart from the prefix: "setdbf" gives
    // "*setdbf_literal_tog" and "qdbf" gives "*qdbf_literal_tog".
    bool literalOn(Widget shell, const char* prefix) {
        return XmToggleButtonGetState(field(shell, (std::string("*") + prefix + "_literal_tog").c_str()));
    }
};

TEST_F(DbFields, TheFieldListLeavesOutListFieldsAndFillsTheFieldName) {
    const std::vector<std::string> names = DbFieldCfm::fieldNames();
    // "Selection Name" is not created by SetUp, yet it comes first. The three plain fields follow
    // in the order they were created.
    EXPECT_EQ((std::vector<std::string>{"Selection Name", "IP Hostname", "isRouter", "vendor"}), names);
    Widget shell = openDialog("sets a field");
    activate(shell, "*sdbf_field_select_pb");
    Widget sub = field(shell, "sdbf_field_dialog");
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(names, listItems(field(sub, "*sdbf_field_selection_list_w")));
    pick(field(sub, "*sdbf_field_selection_list_w"), "IP Hostname");
    subOk(sub);
    // OK in the sub-dialog reaches only the owner's text field. The node gets the name when the
    // owner's own OK is pressed on the next line.
    EXPECT_EQ("IP Hostname", text(shell, "*fieldname_text"));
    press(shell, 0);
    EXPECT_STREQ("IP Hostname", dnodeOf<SetZRFieldDnode>("sets a field")->settings().fieldName.c_str());
}

TEST_F(DbFields, BothDialogsShowTheirNodes) {
    Widget shell = openDialog("sets a field");
    EXPECT_STREQ("setdbf_dialog", XtName(shell));
    EXPECT_EQ("isRouter", text(shell, "*fieldname_text"));
    EXPECT_EQ("Origin", text(shell, "*setdbf_obselect_text"));
    EXPECT_FALSE(XmTextGetEditable(field(shell, "*setdbf_obselect_text")));
    EXPECT_TRUE(literalOn(shell, "setdbf"));
    EXPECT_EQ("TRUE", text(shell, "*setdbf_literal_text"));
    EXPECT_FALSE(XtIsSensitive(field(shell, "*setdbf_attribute_select_pb")));
    press(shell, 1);
    shell = openDialog("empty set");
    // With neither a value nor an attribute in the node, the dialog falls back to the literal
    // side, with both texts empty.
    EXPECT_TRUE(literalOn(shell, "setdbf"));
    EXPECT_EQ("", text(shell, "*setdbf_literal_text"));
    EXPECT_EQ("", text(shell, "*setdbf_attribute_text"));
    press(shell, 1);
    shell = openDialog("queries a field");
    EXPECT_STREQ("qdbf_dialog", XtName(shell));
    EXPECT_TRUE(XmTextGetEditable(field(shell, "*qdbf_obselect_text")));
    EXPECT_FALSE(literalOn(shell, "qdbf"));
    EXPECT_EQ("3.2", text(shell, "*qdbf_attribute_text"));
    EXPECT_EQ("equalto_pb", shownIn(shell));
    // Button 0 is OK and button 1 is Cancel. OK with the menu untouched stores the code of the
    // entry shown, so the node's 7 becomes 0.
    press(shell, 0);
    EXPECT_EQ(0, dnodeOf<ZRFldCmpDnode>("queries a field")->compareType());
}

TEST_F(DbFields, TheValueIsStoredAsALiteralOrAnAttributesWord) {
    // Each row is typed into one side of the dialog and checked in the node and again on
    // reopening. "Origin..3" is split into attribute "Origin" and word 3 and comes back as
    // "Origin.3"; "Origin" alone has word 0.
    const struct {
        bool literal;
        const char* typed;
        const char* value;
        const char* attr;
        int word;
        const char* shown;
    } cases[] = {
        {false, "Origin.3", "", "Origin", 3, "Origin.3"},
        {false, "Origin..3", "", "Origin", 3, "Origin.3"},
        {false, "Origin", "", "Origin", 0, "Origin"},
        {true, "up", "up", "", 0, "up"},
    };
    for (const char* label : {"sets a field", "queries a field"}) {
        const std::string prefix = std::string(label) == "sets a field" ? "setdbf" : "qdbf";
        rsGuiNode* n = labelled(label);
        // The rows run on the same node, so each starts from what the last one stored. The final
        // row therefore also proves that a literal clears the attribute: "Origin" and its word
        // must give way to "" and 0.
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(label) + " " + c.typed);
            Widget shell = openDialog(n);
            Widget toggle = field(shell, ("*" + prefix + (c.literal ? "_literal_tog" : "_attribute_tog")).c_str());
            // The last True makes the toggle run its value-changed callbacks, so the dialog reacts
            // as it would to a click.
            XmToggleButtonSetState(toggle, True, True);
            type(shell, ("*" + prefix + (c.literal ? "_literal_text" : "_attribute_text")).c_str(), c.typed);
            type(shell, ("*" + prefix + "_obselect_text").c_str(), "7");
            // Cleared after the typing, so that a 1 below can come only from this OK.
            doc_->setModified(0);
            press(shell, 0);
            EXPECT_EQ(1, doc_->isModified());
            Dnode* d = n->GetDnode();
            // Both node kinds keep their value in a ZRFieldSettings. The cast that returns null
            // tells which kind this is not.
            const ZRFieldSettings& s =
                d->asSetZRFieldDnode() ? d->asSetZRFieldDnode()->settings() : d->asZRFldCmpDnode()->settings();
            EXPECT_EQ(c.value, str(s.value));
            EXPECT_EQ(c.attr, str(s.attrName));
            EXPECT_EQ(c.word, s.wordIndex);
            EXPECT_EQ("7", str(s.oidAttr));
            shell = openDialog(n);
            EXPECT_EQ(c.literal, literalOn(shell, prefix.c_str()));
            EXPECT_EQ(c.shown, text(shell, ("*" + prefix + (c.literal ? "_literal_text" : "_attribute_text")).c_str()));
            press(shell, 1);
        }
    }
    // And the engine reads the stored word back from the file.
    Widget shell = openDialog("sets a field");
    // The table left this node with the literal "up", so the attribute side has to be chosen again
    // before the save.
    XmToggleButtonSetState(field(shell, "*setdbf_attribute_tog"), True, True);
    type(shell, "*setdbf_attribute_text", "Origin..3");
    press(shell, 0);
    ASSERT_TRUE(doc_->fileSave());
    CorrelationDef def;
    ASSERT_EQ(0, def.load(path_.c_str()));
    auto* back = reloaded<SetZRFieldDnode>(def, "sets a field");
    ASSERT_NE(nullptr, back);
    EXPECT_STREQ("Origin", back->settings().attrName.c_str());
    EXPECT_EQ(3, back->settings().wordIndex);
}

TEST_F(DbFields, TheSetToggleStaysOnWhenClickedAndTheQueryStoresItsComparison) {
    Widget shell = openDialog("sets a field");
    // Turns the toggle off with callbacks, as a click on a toggle that is already on would. The
    // dialog has to turn it on again, or neither side would be chosen.
    XmToggleButtonSetState(field(shell, "*setdbf_literal_tog"), False, True);
    EXPECT_TRUE(literalOn(shell, "setdbf"));
    press(shell, 1);
    shell = openDialog("queries a field");
    choose(shell, "greaterthanoreq_pb");
    press(shell, 0);
    EXPECT_EQ(4, dnodeOf<ZRFldCmpDnode>("queries a field")->compareType());
}

TEST_F(DbFields, EmptiedCommentsKeepTheSetLabelAndClearTheQuerys) {
    // Each pair is a node's label and the label expected after OK with an emptied comment.
    expectEmptiedComments({{"sets a field", "sets a field"}, {"queries a field", ""}});
}

TEST_F(DbFields, CancelAndTheWindowManagersCloseStoreNothing) {
    expectDismissStoresNothing({"sets a field", "queries a field"}, [&](Widget shell) {
        type(shell, "*fieldname_text", "changed");
        type(shell, "*des_text", "changed");
    });
}

}  // namespace
