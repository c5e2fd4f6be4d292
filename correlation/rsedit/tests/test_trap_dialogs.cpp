// Event Attributes and Trap Settings over the engine's nodes and a trap
// configuration of the test's own: the value lists and the codes their
// items stand for, the category titles, the enterprise and trap lists, the
// limit of 160 traps, and what OK, Cancel and the window manager's close
// leave in the node.
#include "node_dialog_fixture.h"

#include "eventattrdnode.h"
#include "qzwtrapconf.h"
#include "trapdnodes.h"

namespace {

using rseditdoc::NodeDialogTest;

// Names of 27, 28 and 23 characters. The first two lie on either side of the width at which the
// spacing before a category's number changes; the third is longer than the 19 characters an
// enterprise item shows.
const std::string k27 = "abcdefghijklmnopqrstuvwxyz0";
const std::string k28 = "abcdefghijklmnopqrstuvwxyz01";
const std::string k23 = "abcdefghijklmnopqrstuvw";

// Several tests rest on the details of this text: the missing category 4, linkDown given twice
// under one enterprise, and the order of the ENTERPRISE lines, which makes "acme labs" the second
// item of its list.
std::string configuration() {
    std::string c = "VERSION 1\n"
                    "CATEGORY 0 \"Threshold Events\"\n"
                    "CATEGORY 1 \"" + k27 + "\"\n"
                    "CATEGORY 2 \"" + k28 + "\"\n"
                    "CATEGORY 3 \"Status Events\"\n"
                    "CATEGORY 5 \"Application Alert Events\"\n"
                    "ENTERPRISE \"" + k23 + "\" {1.3.6.1.4.1.23}\n"
                    "ENTERPRISE \"acme labs\" {1.3.6.1.4.1.4242}\n"
                    "ENTERPRISE \"many\" {1.3.6.1.4.1.161}\n"
                    "linkDown {1.3.6.1.4.1.4242} 2 0 2 a 3 0\n"
                    "SDESC\nthe link went down\nEDESC\n"
                    "linkDown {1.3.6.1.4.1.4242} 2 0 2 a 3 0\n"
                    "NODES elsewhere\n"
                    "acmeAny {1.3.6.1.4.1.4242} 6 5 3 N 1 0\n"
                    "SDESC\nanything from acme\nEDESC\n"
                    "letters {1.3.6.1.4.1.23} 0 0 1 a 1 0\n";
    // One trap more than a node may hold, told apart by the specific number alone: the generic
    // number is 6 for all of them.
    for (int i = 1; i <= 161; ++i)
        c += "many" + std::to_string(i) + " {1.3.6.1.4.1.161} 6 " + std::to_string(i) + " 3 a 1 0\n";
    return c;
}

// Gives each test a document with three nodes, found later by their labels, and a trap
// configuration read from a temporary file.
class Traps : public NodeDialogTest {
protected:
    void SetUp() override {
        NodeDialogTest::SetUp();
        useConfiguration(configuration());
        load([](RuleSet* rs) {
            auto* fresh = new EventAttrDnode();
            fresh->setLabel(zrcString("fresh attribute"));
            rs->Append_dnode(fresh);
            // The dialog shows attribute "3" with word index 2 as "3.2", and comparison 4 as
            // greaterthanoreq_pb.
            auto* word = new EventAttrDnode("3", "up");
            word->setWordIndex(2);
            word->setCompareOp(4);
            word->setLabel(zrcString("third word"));
            rs->Append_dnode(word);
            auto* trap = new TrapIDDnode();
            trap->setLabel(zrcString("fresh trap"));
            rs->Append_dnode(trap);
        });
    }
    // The parsed configuration is kept outside the fixture, as the calls without a handle show, so
    // it is dropped here rather than left to the next test.
    void TearDown() override {
        QZtrapconfFree();
        NodeDialogTest::TearDown();
    }
    // Makes the text the current trap configuration. What was parsed before is freed first, then
    // the new file is read once to prove that it parses, and freed again so that the code under
    // test starts with the file named but nothing loaded.
    void useConfiguration(const std::string& text) {
        const std::string dir = qztest::makeTempDir("trapconf");
        qztest::writeFile(dir + "/trapd.conf", text, 0644);
        QZtrapconfFree();
        QZtrapconfSetFile((dir + "/trapd.conf").c_str());
        char* error = nullptr;
        // A failed ASSERT returns from this function only; the test is marked failed, but its
        // caller goes on.
        ASSERT_EQ(0, read_trapspec_file(&error)) << (error ? error : "");
        QZtrapconfFree();
    }
    // Builds an enterprise item as the list shows it: the name cut or padded to 19 characters, a
    // blank, the identifier. "acme labs" has 9 characters and so gets 10 blanks of padding before
    // that one.
    static std::string line(const std::string& name, const std::string& oid) {
        char buf[256];
        std::snprintf(buf, sizeof buf, "%-19.19s %s", name.c_str(), oid.c_str());
        return buf;
    }
    // Returns the item's position, counted from 1, or 0 when the list does not hold the text, in
    // which case nothing is selected. True makes the list call its selection callbacks, as a click
    // would, and these fill the trap list.
    int selectEnterprise(Widget shell, const std::string& text) {
        Widget list = field(shell, "*enterprise_sl");
        XmString s = XmStringCreateLocalized(const_cast<char*>(text.c_str()));
        const int pos = XmListItemPos(list, s);
        XmStringFree(s);
        if (pos) XmListSelectPos(list, pos, True);
        pumpPending();
        return pos;
    }
    // Under the extended policy XmListSelectPos drops the earlier selection, so only the last trap
    // would stay chosen. The policy is switched to multiple while the positions are added, then
    // put back to what the dialog uses.
    void selectTraps(Widget shell, int count) {
        Widget list = field(shell, "*event_sl");
        XtVaSetValues(list, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
        for (int p = 1; p <= count; ++p) XmListSelectPos(list, p, True);
        XtVaSetValues(list, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
        pumpPending();
    }
};

// In most lists the code stands between the parentheses, and an item without a complete pair gives
// an empty code. Enterprise items have none: their code is the identifier after the name, and
// "acme2 labs" shows that neither a digit nor a blank within the name is taken for its start.
TEST_F(Traps, AValueItemStandsForItsCode) {
    const struct {
        const char* attribute;
        std::string item;
        const char* code;
    } cases[] = {
        {"Severity", "Critical      (4)", "4"},
        {"Category", "user-defined              (10)", "10"},
        {"Source", "trapd (T)", "T"},
        {"Source", "rizeri related (n)", "n"},
        {"Source", "no parenthesis", ""},
        {"Source", "ends (", ""},
        {"EnterpriseID", line(k23, "1.3.6.1.4.1.23"), "1.3.6.1.4.1.23"},
        {"EnterpriseID", line("acme2 labs", "1.3.6.1.4.1.4242"), "1.3.6.1.4.1.4242"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(c.code, EventAttrCfm::codeOf(c.attribute, c.item));
    }
}

TEST_F(Traps, TheValueListsFollowTheAttributeAndTheConfiguration) {
    EXPECT_EQ(6u, EventAttrCfm::valueItems("Severity").size());
    EXPECT_EQ(20u, EventAttrCfm::valueItems("Source").size());
    // An attribute without a list of its own gives no items; its value can only be typed.
    EXPECT_TRUE(EventAttrCfm::valueItems("Origin").empty());
    // Categories 0 to 3 and 5: the list stops at the first unused number.
    const std::vector<std::string> categories = EventAttrCfm::valueItems("Category");
    ASSERT_EQ(4u, categories.size());
    EXPECT_EQ("Threshold Events           (0)", categories[0]);
    // A title of 27 characters is followed by its number at once, one of 28 by two blanks.
    EXPECT_EQ(k27 + "(1)", categories[1]);
    EXPECT_EQ(k28 + "  (2)", categories[2]);
    const std::vector<std::string> enterprises = EventAttrCfm::valueItems("EnterpriseID");
    ASSERT_EQ(3u, enterprises.size());
    EXPECT_EQ(k23.substr(0, 19) + " 1.3.6.1.4.1.23", enterprises[0]);
    // Without a configuration file: the fixed table.
    useConfiguration("VERSION 1\n");
    // The file read here names no category at all, which is what brings in the eleven fixed
    // entries.
    EXPECT_EQ(11u, EventAttrCfm::valueItems("Category").size());
    EXPECT_EQ("user-defined              (10)", EventAttrCfm::valueItems("Category")[10]);
}

TEST_F(Traps, TheEventAttributesDialogShowsAndStoresTheAttributeWithItsIndex) {
    Widget shell = openDialog("fresh attribute");
    ASSERT_NE(nullptr, shell);
    EXPECT_STREQ("evntattr_dialog", XtName(shell));
    EXPECT_EQ("", text(shell, "*attribute_text"));
    EXPECT_EQ("", text(shell, "*value_text"));
    EXPECT_EQ("equalto_pb", shownIn(shell));
    // With no attribute there are no values to offer, so the button is off.
    EXPECT_FALSE(XtIsSensitive(field(shell, "*value_select_pb")));
    // Button 1 is Cancel and button 0 is OK throughout these tests.
    press(shell, 1);
    shell = openDialog("third word");
    EXPECT_EQ("3.2", text(shell, "*attribute_text"));
    EXPECT_EQ("greaterthanoreq_pb", shownIn(shell));
    press(shell, 1);

    // The rows run in order on one node, so each starts from what the row before it stored. Row
    // two types no index and no value, and so keeps 2 and "down" from row one; reordering the rows
    // would change what it should expect.
    const struct {
        const char* typed;
        const char* value;
        const char* name;
        int index;
        const char* storedValue;
        const char* shown;
    } cases[] = {
        {"3.2", "down", "3", 2, "down", "3.2"},
        // Without a dot the index stays.
        {"Severity", "", "Severity", 2, "down", "Severity.2"},
        {"a..7", "x", "a", 7, "x", "a.7"},
        {".7", "x", "", 7, "x", ".7"},
        {"a.", "x", "a", 0, "x", "a"},
    };
    rsGuiNode* n = labelled("third word");
    auto* node = n->GetDnode()->asEventAttrDnode();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        shell = openDialog(n);
        type(shell, "*attribute_text", c.typed);
        type(shell, "*value_text", c.value);
        choose(shell, "lessthan_pb");
        // Cleared for each row, so that the flag seen after OK was set by this OK and not by an
        // earlier one.
        doc_->setModified(0);
        press(shell, 0);
        EXPECT_EQ(1, doc_->isModified());
        EXPECT_EQ(c.name, str(zrcString(node->getAttributeName())));
        // "a..7" is stored as name "a" and index 7 and comes back as "a.7". "a." has nothing after
        // its dot, which gives index 0, and index 0 is shown without a dot.
        EXPECT_EQ(c.index, node->getWordIndex());
        EXPECT_STREQ(c.storedValue, node->getValue());
        EXPECT_EQ(3, node->getCompareOp());
        shell = openDialog(n);
        EXPECT_EQ(c.shown, text(shell, "*attribute_text"));
        press(shell, 1);
    }
}

TEST_F(Traps, AChosenAttributeOpensItsValueListWhoseItemGivesTheCode) {
    Widget shell = openDialog("fresh attribute");
    activate(shell, "*attribute_select_pb");
    Widget sub = field(shell, "attribute_dialog");
    ASSERT_NE(nullptr, sub);
    pick(field(sub, "*attribute_selection_list_w"), "Source");
    // Typing does not open the value list; the sub-dialog's OK does.
    type(shell, "*attribute_text", "Severity");
    EXPECT_FALSE(XtIsSensitive(field(shell, "*value_select_pb")));
    subOk(sub);
    // The item picked in the sub-dialog replaces what was typed meanwhile: "Severity" gives way to
    // "Source".
    EXPECT_EQ("Source", text(shell, "*attribute_text"));
    EXPECT_TRUE(XtIsSensitive(field(shell, "*value_select_pb")));
    activate(shell, "*value_select_pb");
    Widget values = field(shell, "value_dialog");
    ASSERT_NE(nullptr, values);
    Widget list = field(values, "*value_selection_list_w");
    EXPECT_EQ(20u, listItems(list).size());
    pick(list, "rizeri related (n)", true);
    pumpPending();
    // The field receives the code from the parentheses, not the text of the item.
    EXPECT_EQ("n", text(values, "*value_select_text"));
    subOk(values);
    EXPECT_EQ("n", text(shell, "*value_text"));
    press(shell, 0);
    auto* node = dnodeOf<EventAttrDnode>("fresh attribute");
    EXPECT_STREQ("Source", node->getAttributeName());
    EXPECT_STREQ("n", node->getValue());

    // The enterprise list, wider, gives the identifier.
    shell = openDialog("fresh attribute");
    type(shell, "*attribute_text", "EnterpriseID");
    // The attribute is stored and the dialog opened afresh because typing alone does not set up
    // the value list; the new dialog takes the attribute from the node.
    press(shell, 0);
    shell = openDialog("fresh attribute");
    activate(shell, "*value_select_pb");
    values = field(shell, "value_dialog");
    ASSERT_NE(nullptr, values);
    Dimension width = 0;
    XtVaGetValues(values, XmNwidth, &width, nullptr);
    EXPECT_EQ(400, width);
    pick(field(values, "*value_selection_list_w"), k23.substr(0, 19) + " 1.3.6.1.4.1.23");
    subOk(values);
    EXPECT_EQ("1.3.6.1.4.1.23", text(shell, "*value_text"));
    press(shell, 1);
}

TEST_F(Traps, ANewTrapSettingsNodeAsksForAnEnterprise) {
    rsGuiNode* n = labelled("fresh trap");
    Widget shell = openDialog(n);
    ASSERT_NE(nullptr, shell);
    EXPECT_STREQ("trapset_dialog", XtName(shell));
    EXPECT_EQ(3u, listItems(field(shell, "*enterprise_sl")).size());
    // The trap list stays empty until an enterprise is selected.
    EXPECT_TRUE(listItems(field(shell, "*event_sl")).empty());
    EXPECT_EQ("equalto_pb", shownIn(shell));
    // The node's stored form is compared before and after, so a change to any field it writes out
    // would show.
    const std::string before = stored(n->GetDnode());
    doc_->setModified(0);
    press(shell, 0);
    const std::vector<rseditdoc::Box> shown = boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("You must select an Enterprise or Cancel", shown[0].text);
    EXPECT_NE(nullptr, n->Dialog());
    EXPECT_EQ(0, doc_->isModified());
    EXPECT_EQ(before, stored(n->GetDnode()));
    press(shell, 1);
}

TEST_F(Traps, TheEnterpriseIsStoredFromItsRecordAndItsTrapsListedOnce) {
    rsGuiNode* n = labelled("fresh trap");
    auto* node = n->GetDnode()->asTrapIDDnode();
    Widget shell = openDialog(n);
    // A name with a blank: its identifier is the record's.
    ASSERT_NE(0, selectEnterprise(shell, line("acme labs", "1.3.6.1.4.1.4242")));
    const std::vector<std::string> traps = listItems(field(shell, "*event_sl"));
    // Three lines of the configuration belong to this enterprise, but the two linkDown lines have
    // the same numbers and make one item.
    ASSERT_EQ(2u, traps.size());
    EXPECT_EQ(TrapCatalog::trapItem("linkDown", 2, 0), traps[0]);
    EXPECT_EQ(TrapCatalog::trapItem("acmeAny", 6, 5), traps[1]);
    choose(shell, "notequalto_pb");
    doc_->setModified(0);
    press(shell, 0);
    EXPECT_EQ(nullptr, n->Dialog());
    EXPECT_EQ(1, doc_->isModified());
    EXPECT_STREQ("acme labs", node->getEnterpriseName());
    EXPECT_STREQ("1.3.6.1.4.1.4242", node->getEnterpriseID());
    // OK with an enterprise and no trap selected means all of its traps.
    EXPECT_EQ(1, node->getAllTraps());
    EXPECT_EQ(1, node->getCompareMode());

    // The traps chosen, stored in list order with their numbers.
    shell = openDialog(n);
    selectTraps(shell, 2);
    // With several traps selected the description is that of acmeAny, the last one selected, not
    // linkDown's.
    EXPECT_EQ("anything from acme", text(shell, "*trapdes_text"));
    press(shell, 0);
    EXPECT_EQ(0, node->getAllTraps());
    // The two lists run in parallel: the first numbers, 2 and 0, are linkDown and the second, 6
    // and 5, are acmeAny. A blank follows every number, the last one too.
    EXPECT_STREQ("2 6 ", node->getGenericList());
    EXPECT_STREQ("0 5 ", node->getSpecificList());

    // Reopened: the enterprise and its traps chosen again.
    shell = openDialog(n);
    int* pos = nullptr;
    int count = 0;
    // XmListGetSelectedPos allocates the array of positions and the caller frees it, once for each
    // of the two calls.
    ASSERT_TRUE(XmListGetSelectedPos(field(shell, "*enterprise_sl"), &pos, &count));
    EXPECT_EQ(2, pos[0]);
    XtFree(reinterpret_cast<char*>(pos));
    ASSERT_TRUE(XmListGetSelectedPos(field(shell, "*event_sl"), &pos, &count));
    EXPECT_EQ(2, count);
    XtFree(reinterpret_cast<char*>(pos));
    EXPECT_EQ("anything from acme", text(shell, "*trapdes_text"));
    EXPECT_EQ("notequalto_pb", shownIn(shell));
    press(shell, 1);

    // And the engine reads the node back from the file as stored.
    ASSERT_TRUE(doc_->fileSave());
    // A second, independent definition is loaded from the saved file, so the values checked come
    // from the file and not from the node in memory.
    CorrelationDef def;
    ASSERT_EQ(0, def.load(path_.c_str()));
    auto* back = reloaded<TrapIDDnode>(def, "fresh trap");
    ASSERT_NE(nullptr, back);
    EXPECT_STREQ("1.3.6.1.4.1.4242", back->getEnterpriseID());
    EXPECT_STREQ("0 5 ", back->getSpecificList());
}

TEST_F(Traps, AtMost160TrapsAndARefusalStoresNothing) {
    rsGuiNode* n = labelled("fresh trap");
    auto* node = n->GetDnode()->asTrapIDDnode();
    // The refused count comes first and 160 follows on the same node, which shows that a refusal
    // does not stand in the way of a later OK.
    for (int chosen : {161, 160}) {
        SCOPED_TRACE(chosen);
        const std::string before = stored(node);
        Widget shell = openDialog(n);
        ASSERT_NE(0, selectEnterprise(shell, line("many", "1.3.6.1.4.1.161")));
        EXPECT_EQ(161u, listItems(field(shell, "*event_sl")).size());
        selectTraps(shell, chosen);
        boxes();
        press(shell, 0);
        const std::vector<rseditdoc::Box> shown = boxes();
        if (chosen == 161) {
            ASSERT_EQ(1u, shown.size());
            EXPECT_NE(std::string::npos, shown[0].text.find("more than 160 specific traps"));
            EXPECT_EQ(before, stored(node));
            EXPECT_NE(nullptr, n->Dialog());
            // The refusal leaves the dialog open, so it is cancelled before the next round opens
            // it again.
            press(shell, 1);
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(nullptr, n->Dialog());
            EXPECT_STREQ("many", node->getEnterpriseName());
            // Expects "1 2 3" and so on up to "160 ", in list order; the list's last trap, 161,
            // was not selected.
            std::string specifics;
            for (int i = 1; i <= 160; ++i) specifics += std::to_string(i) + " ";
            EXPECT_EQ(specifics, node->getSpecificList());
        }
    }
}

TEST_F(Traps, CancelAndTheWindowManagersCloseStoreNothing) {
    // One function edits both dialogs: a lookup that finds no widget gives null, which tells the
    // two apart, while the description field is changed in both.
    expectDismissStoresNothing({"third word", "fresh trap"}, [&](Widget shell) {
        if (field(shell, "*enterprise_sl")) selectEnterprise(shell, line("many", "1.3.6.1.4.1.161"));
        if (field(shell, "*attribute_text")) type(shell, "*attribute_text", "Origin");
        type(shell, "*des_text", "changed");
    });
}

TEST_F(Traps, AConfigurationOfTenThousandTrapsIsListedWhole) {
    std::string c = "VERSION 1\nCATEGORY 0 \"Threshold Events\"\nENTERPRISE \"big\" {1.3.6.1.4.1.10000}\n";
    for (int i = 1; i <= 10000; ++i)
        c += "big" + std::to_string(i) + " {1.3.6.1.4.1.10000} 6 " + std::to_string(i) + " 0 a 1 0\n";
    // Each a second time: listed once.
    for (int i = 1; i <= 10000; ++i)
        c += "big" + std::to_string(i) + " {1.3.6.1.4.1.10000} 6 " + std::to_string(i) + " 0 a 1 0\nNODES h\n";
    // Takes the place of the configuration from SetUp, and has to come before the dialog opens,
    // since the dialog fills its enterprise list from it.
    useConfiguration(c);
    Widget shell = openDialog("fresh trap");
    ASSERT_NE(0, selectEnterprise(shell, line("big", "1.3.6.1.4.1.10000")));
    const std::vector<std::string> traps = listItems(field(shell, "*event_sl"));
    ASSERT_EQ(10000u, traps.size());
    // The last item is still trap 10000, so the repeated lines neither add items nor move those
    // already listed.
    EXPECT_EQ(TrapCatalog::trapItem("big10000", 6, 10000), traps.back());
    press(shell, 1);
}

}  // namespace
