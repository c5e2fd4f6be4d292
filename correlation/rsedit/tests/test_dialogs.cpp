// The node dialogs of this editor over a real graph: what each shows of its
// node, what OK stores (and that every OK marks the document changed), what
// Cancel and the window manager's close leave alone, one dialog per node,
// and the help each asks for.
#include "node_dialog_fixture.h"

#include <X11/Xatom.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include "NodeDialogs.h"
#include "actiondnode.h"
#include "SelectionDialog.h"
#include "aotlog.h"
#include "checkroutednode.h"
#include "threshdnode.h"
#include "corrdnode.h"
#include "rulesetdnode.h"
#include "userexitdnode.h"

namespace {

using rseditdoc::NodeDialogTest;

// SetUp rewrites this file for each test, and the save test loads it again after the document has
// written to it.
const std::string kPath = "/usr/QZ/conf/rulesets/dialogs.rs";

class Dialogs : public NodeDialogTest {
protected:
    // The graph is built in a local definition, written out as text and opened from the file. The
    // tests therefore work on nodes read back by the engine, not on the objects made here, and
    // must find them by label or kind.
    void SetUp() override {
        NodeDialogTest::SetUp();
        CorrelationDef def;
        auto* rs = new RuleSet();
        def.addDnode(rs);
        rs->setLabel(zrcString("the root"));
        auto* action = new ActionDnode("notify ops");
        action->setLabel(zrcString("tell them"));
        rs->Append_dnode(action);
        auto* fwd = new ForwardCorrDnode();
        fwd->setLabel(zrcString("to the display"));
        rs->Append_dnode(fwd);
        auto* res = new ResolvedCorrDnode();
        res->setLabel(zrcString("clear it"));
        rs->Append_dnode(res);
        auto* block = new BlockCorrDnode();
        block->setLabel(zrcString("stop it"));
        rs->Append_dnode(block);
        auto* check = new UserExitDnode();
        // These settings have to differ from a new node's, so that the dialog is seen to read
        // them: wait 30, exit value 2 and code 3, shown as "30", "2" and "lessthan_pb".
        check->setLabel(zrcString("runs a check"));
        check->setCommand("/usr/bin/test -f /tmp/flag");
        check->setWaitInterval(30);
        check->setExitValue(2);
        check->setCompareType(3);
        rs->Append_dnode(check);
        // As the engine makes it, and one whose operator it does not know.
        auto* fresh = new UserExitDnode();
        fresh->setLabel(zrcString("fresh"));
        // Hung below the block node and not below the root, so a search for it has to go deeper
        // than the first level.
        block->Append_dnode(fresh);
        auto* unknown = new UserExitDnode();
        unknown->setLabel(zrcString("unknown operator"));
        // The operator codes in use run from 0 to 5, so 7 matches no menu entry.
        unknown->setCompareType(7);
        block->Append_dnode(unknown);
        auto* route = new CheckRouteDnode();
        route->setLabel(zrcString("untitled"));
        rs->Append_dnode(route);
        auto* back = new CheckRouteDnode("Origin", "7");
        back->setLabel(zrcString("the way back"));
        // False selects the second toggle of the radio box. The other route node keeps the
        // default, so the two together show both states.
        back->setPassOnUp(false);
        back->setCommunity("private");
        back->setRetries(5);
        back->setRemotePort(1161);
        back->setLocalPort(2000);
        route->Append_dnode(back);
        auto* count = new EventThreshDnode();
        count->setLabel(zrcString("counts them"));
        rs->Append_dnode(count);
        auto* odd = new EventThreshDnode();
        odd->setLabel(zrcString("odd unit"));
        // Type 5 and unit 7 are both unknown to the dialog, while count 4 and period 30 are
        // ordinary. The test can so tell that only the unknown ones are replaced.
        odd->setThreshType(5);
        odd->setTimeUnit(7);
        odd->setThreshCount(4);
        odd->setTimePeriod(30);
        count->Append_dnode(odd);
        qztest::writeFile(kPath, textOf(def), 0644);
        open(kPath);
        // The result is dropped on purpose: the call takes away any message boxes shown while
        // opening, so a later count starts from none.
        boxes();
    }

    // The first level's node of the kind (of the inline actions, the one
    // with settings of its own).
    rsGuiNode* node(int kind) {
        if (kind == 14) return labelled("runs a check");
        for (rsGuiNode* n : nodes())
            if (n->Kind() == kind) return n;
        return nullptr;
    }
    // Null when no dialog is open for the node, so a caller has to check before using the shell.
    Widget shellOf(rsGuiNode* n) { return n->Dialog() ? n->Dialog()->GetShell() : nullptr; }
};

TEST_F(Dialogs, EachDialogShowsItsNodeAndOkStoresTheCommentsOnOneLine) {
    struct Case {
        int kind;
        const char* shellName;
        const char* title;
        const char* shown;
        int width, height;
    };
    // The kind numbers are those Kind() returns, and node() looks them up. Width and height are
    // the size of the whole shell in pixels.
    const Case cases[] = {
        {7, "action_dialog", "Action", "tell them", 325, 261},
        {4, "forward_dialog", "Forward", "to the display", 325, 205},
        {18, "resolve_dialog", "Resolve", "clear it", 325, 205},
        {11, "block_dialog", "Block", "stop it", 325, 205},
        {0, "ruleset_dialog", "Ruleset", "the root", 325, 255},
        {14, "userexit_dialog", "Inline Action", "runs a check", 433, 449},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shellName);
        rsGuiNode* n = node(c.kind);
        ASSERT_NE(nullptr, n);
        Widget shell = openDialog(n);
        ASSERT_NE(nullptr, shell);
        EXPECT_STREQ(c.shellName, XtName(shell));
        char* title = nullptr;
        // These must be Dimension and not int: XtVaGetValues writes through the address in the
        // resource's own size. The title it hands back belongs to the shell and is not freed.
        Dimension w = 0, h = 0;
        XtVaGetValues(shell, XmNtitle, &title, XmNwidth, &w, XmNheight, &h, nullptr);
        EXPECT_STREQ(c.title, title);
        EXPECT_EQ(c.width, w);
        EXPECT_EQ(c.height, h);
        EXPECT_EQ(c.shown, text(shell, "*des_text"));
        if (c.kind == 7) {
            EXPECT_EQ("notify ops", text(shell, "*action_text"));
        }

        doc_->setModified(0);
        // The line break has to come out as one blank, giving "first line second line", since a
        // label is kept on one line.
        XmTextSetString(field(shell, "*des_text"), const_cast<char*>("first line\nsecond line"));
        if (c.kind == 7) XmTextSetString(field(shell, "*action_text"), const_cast<char*>("page ops"));
        press(shell, 0);
        // The node has let go of its dialog once OK returns, so the old shell must not be used
        // from here on. The next openDialog gives a new one.
        EXPECT_EQ(nullptr, n->Dialog());
        EXPECT_STREQ("first line second line", n->GetDnode()->getLabel());
        EXPECT_EQ(1, doc_->isModified());
        if (c.kind == 7) {
            EXPECT_STREQ("page ops", n->GetDnode()->asActionDnode()->actionText().c_str());
        }
        // Opened again, it shows what was stored.
        shell = openDialog(n);
        EXPECT_EQ("first line second line", text(shell, "*des_text"));
        press(shell, 1);
    }
}

TEST_F(Dialogs, CancelAndTheWindowManagersCloseChangeNothingAndLetTheNodeBeEditedAgain) {
    for (int kind : {7, 4, 18, 11, 0, 14, 17}) {
        SCOPED_TRACE(kind);
        rsGuiNode* n = node(kind);
        // Copied, so the comparison does not depend on a pointer into the node whose label might
        // have been replaced.
        const std::string before = n->GetDnode()->getLabel();
        Widget shell = openDialog(n);
        doc_->setModified(0);
        XmTextSetString(field(shell, "*des_text"), const_cast<char*>("typed, then dropped"));
        press(shell, 1);
        EXPECT_EQ(nullptr, n->Dialog());
        EXPECT_EQ(before, n->GetDnode()->getLabel());
        EXPECT_EQ(0, doc_->isModified());

        shell = openDialog(n);
        XmTextSetString(field(shell, "*des_text"), const_cast<char*>("typed, then closed"));
        closeByWindowManager(shell);
        // The window manager's close comes in through the event loop, unlike press, so the test
        // has to pump events until the node has dropped its dialog.
        EXPECT_TRUE(pumpUntil([&] { return n->Dialog() == nullptr; }));
        EXPECT_EQ(before, n->GetDnode()->getLabel());
        EXPECT_EQ(0, doc_->isModified());
        // Editable again at once.
        shell = openDialog(n);
        press(shell, 1);
    }
}

TEST_F(Dialogs, EmptiedCommentsClearActionBlockAndRulesetButNotForwardResolveOrInlineAction) {
    // The third column of behaviour to keep apart: an empty text is stored as an empty label for
    // kinds 7, 11 and 0, while kinds 4, 18 and 14 take it as "no change" and keep the old label.
    const struct {
        int kind;
        const char* after;
    } cases[] = {{7, ""}, {11, ""}, {0, ""}, {4, "to the display"}, {18, "clear it"}, {14, "runs a check"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        rsGuiNode* n = node(c.kind);
        Widget shell = openDialog(n);
        XmTextSetString(field(shell, "*des_text"), const_cast<char*>(""));
        press(shell, 0);
        EXPECT_STREQ(c.after, n->GetDnode()->getLabel());
    }
}

TEST_F(Dialogs, TheRulesetDialogStoresTheDefaultAction) {
    rsGuiNode* root = node(0);
    RuleSet* rs = root->GetDnode()->asRuleSet();
    // The case rests on this start value: 0 shows as button_0, and only then does choosing
    // button_1 prove that OK stored a change.
    ASSERT_EQ(0, rs->getPassEvents());
    Widget shell = openDialog(root);
    Widget block = XtNameToWidget(shell, "*forwardevent_box.button_0");
    Widget pass = XtNameToWidget(shell, "*forwardevent_box.button_1");
    ASSERT_TRUE(block && pass);
    EXPECT_TRUE(XmToggleButtonGetState(block));
    // Setting with notification lets the radio box turn the other toggle off. Both toggles are
    // looked at after reopening, so exactly one must be on.
    XmToggleButtonSetState(pass, True, True);
    press(shell, 0);
    EXPECT_EQ(1, rs->getPassEvents());
    shell = openDialog(root);
    EXPECT_TRUE(XmToggleButtonGetState(XtNameToWidget(shell, "*forwardevent_box.button_1")));
    EXPECT_FALSE(XmToggleButtonGetState(XtNameToWidget(shell, "*forwardevent_box.button_0")));
    press(shell, 1);
}

// The operator menu's current button, by name.
std::string shownOperator(Widget shell) {
    // An option menu keeps its current entry as the widget in XmNmenuHistory. The variable starts
    // as null, which gives the empty string when no entry is set.
    Widget current = nullptr;
    XtVaGetValues(XtNameToWidget(shell, "*opt_menu"), XmNmenuHistory, &current, nullptr);
    return current ? XtName(current) : "";
}

TEST_F(Dialogs, TheInlineActionDialogShowsItsNodesCommandWaitAndComparison) {
    const struct {
        const char* label;
        const char* command;
        const char* wait;
        const char* rc;
        const char* op;
    } cases[] = {
        {"runs a check", "/usr/bin/test -f /tmp/flag", "30", "2", "lessthan_pb"},
        // A new node: one blank, no wait, 0, "Equal To".
        {"fresh", " ", "0", "0", "equalto_pb"},
        {"unknown operator", " ", "0", "0", "equalto_pb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        rsGuiNode* n = labelled(c.label);
        ASSERT_NE(nullptr, n);
        Widget shell = openDialog(n);
        ASSERT_NE(nullptr, shell);
        EXPECT_EQ(c.command, text(shell, "*command_text"));
        EXPECT_EQ(c.wait, text(shell, "*timeout_text"));
        EXPECT_EQ(c.rc, text(shell, "*command_rc_text"));
        EXPECT_EQ(c.op, shownOperator(shell));
        press(shell, 1);
    }
    // OK without touching the menu stores the code shown.
    rsGuiNode* n = labelled("unknown operator");
    // The dialog showed "Equal To" for code 7, and OK stores what is shown. The node's 7 is thus
    // replaced by 0 even though nobody touched the menu.
    press(openDialog(n), 0);
    EXPECT_EQ(0, n->GetDnode()->asUserExitDnode()->compareType());
}

TEST_F(Dialogs, TheInlineActionDialogStoresNumbersByTheirLeadingDigitsAndTheChosenOperator) {
    // Numbers are read as far as they make sense: "12abc" gives 12, " 7" gives 7, "+4" gives 4,
    // and "abc" or an empty text gives 0. A minus sign is kept, so "-3" is stored as -3. The
    // operators run through codes 0 to 5, one to a row.
    const struct {
        const char* wait;
        const char* rc;
        const char* op;
        int32_t waitStored, rcStored, opStored;
    } cases[] = {
        {"12abc", "abc", "equalto_pb", 12, 0, 0},
        {"-3", "-1", "notequalto_pb", -3, -1, 1},
        {" 7", "255", "greaterthan_pb", 7, 255, 2},
        {"", "3x", "lessthan_pb", 0, 3, 3},
        {"99999", "+4", "greaterthanoreq_pb", 99999, 4, 4},
        {"0", "0", "lessthanoreq_pb", 0, 0, 5},
    };
    // One node goes through all the rows, so each row has to overwrite what the row before it
    // stored.
    rsGuiNode* n = labelled("runs a check");
    UserExitDnode* node = n->GetDnode()->asUserExitDnode();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        Widget shell = openDialog(n);
        // Outer blanks, the quotes and the semicolon must arrive in the node unchanged: the
        // command is neither trimmed nor quoted.
        XmTextSetString(field(shell, "*command_text"), const_cast<char*>("  false; echo 'x' "));
        XmTextSetString(field(shell, "*timeout_text"), const_cast<char*>(c.wait));
        XmTextSetString(field(shell, "*command_rc_text"), const_cast<char*>(c.rc));
        // The menu's choice by hand is the operator session's; here the
        // menu is set as a choice leaves it.
        Widget b = XtNameToWidget(shell, (std::string("*pulldown.") + c.op).c_str());
        ASSERT_NE(nullptr, b);
        XtVaSetValues(XtNameToWidget(shell, "*opt_menu"), XmNmenuHistory, b, nullptr);
        doc_->setModified(0);
        press(shell, 0);
        EXPECT_EQ(1, doc_->isModified());
        EXPECT_STREQ("  false; echo 'x' ", node->command().c_str());
        EXPECT_EQ(c.waitStored, node->waitInterval());
        EXPECT_EQ(c.rcStored, node->exitValue());
        EXPECT_EQ(c.opStored, node->compareType());
        // And shown again as stored.
        shell = openDialog(n);
        // The field shows the stored number and not the text once typed, so "12abc" comes back as
        // "12" and an empty wait as "0".
        EXPECT_EQ(std::to_string(c.waitStored), text(shell, "*timeout_text"));
        EXPECT_EQ(c.op, shownOperator(shell));
        press(shell, 1);
    }
    // The wait takes five characters at most from the keyboard.
    Widget shell = openDialog(n);
    int longest = 0;
    // XmNmaxLength holds back typing only; XmTextSetString goes past it. That is why the limit is
    // read here as a resource and not tried out with a longer text.
    XtVaGetValues(field(shell, "*timeout_text"), XmNmaxLength, &longest, nullptr);
    EXPECT_EQ(5, longest);
    press(shell, 1);
}

TEST_F(Dialogs, AnInlineActionsSettingsReachTheFileAndTheEngineAsStored) {
    rsGuiNode* n = labelled("fresh");
    Widget shell = openDialog(n);
    XmTextSetString(field(shell, "*command_text"), const_cast<char*>("false"));
    XmTextSetString(field(shell, "*timeout_text"), const_cast<char*>("5"));
    // The exit value field is left at the new node's 0. Together with "not equal" this gives the
    // comparison checked at the end: exit code 1 passes and 0 does not.
    XtVaSetValues(XtNameToWidget(shell, "*opt_menu"), XmNmenuHistory, XtNameToWidget(shell, "*notequalto_pb"),
                  nullptr);
    press(shell, 0);
    ASSERT_TRUE(doc_->fileSave());
    CorrelationDef def;
    ASSERT_EQ(0, def.load(kPath.c_str()));
    UserExitDnode* stored = nullptr;
    // Walks the loaded tree with a list of nodes still to visit, because "fresh" lies under the
    // block node. The order of the visit does not matter, as the label is unique.
    std::vector<Dnode*> todo{def.getRuleSet()};
    while (!todo.empty()) {
        Dnode* d = todo.back();
        todo.pop_back();
        // The kind is tested first, so the label is read only from inline actions.
        if (d->asUserExitDnode() && std::string(d->getLabel()) == "fresh") stored = d->asUserExitDnode();
        for (DnodeIterator it = d->children(); it(); ++it) todo.push_back(it());
    }
    ASSERT_NE(nullptr, stored);
    EXPECT_STREQ("false", stored->command().c_str());
    EXPECT_EQ(5, stored->waitInterval());
    EXPECT_EQ(1, stored->compareType());
    // This asks the engine's own comparison and not just the stored fields: with code 1 and value
    // 0, 1 differs from 0 and passes.
    EXPECT_TRUE(stored->compareExitCode(1));
    EXPECT_FALSE(stored->compareExitCode(0));
}

// The check-route dialog's fields by name, its radio box's first toggle.
struct Route {
    // The numbers are strings here because they are compared with the text of the fields, as in
    // "161" for the remote port.
    std::string source, dest, community, retries, remote, local, comments;
    bool available;
};

TEST_F(Dialogs, TheCheckRouteDialogShowsItsNodesRouteAndSnmpSettings) {
    const struct {
        const char* label;
        Route shown;
    } cases[] = {
        // A new node as the engine makes it.
        {"untitled", {"", "", "", "3", "161", "0", "untitled", true}},
        {"the way back", {"Origin", "7", "private", "5", "1161", "2000", "the way back", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Widget shell = openDialog(labelled(c.label));
        ASSERT_NE(nullptr, shell);
        char* title = nullptr;
        Dimension w = 0, h = 0;
        XtVaGetValues(shell, XmNtitle, &title, XmNwidth, &w, XmNheight, &h, nullptr);
        EXPECT_STREQ("checkrt_dialog", XtName(shell));
        EXPECT_STREQ("Check Route", title);
        EXPECT_EQ(335, w);
        EXPECT_EQ(569, h);
        EXPECT_EQ(c.shown.source, text(shell, "*checkrt_source_text"));
        EXPECT_EQ(c.shown.dest, text(shell, "*checkrt_dest_text"));
        EXPECT_EQ(c.shown.community, text(shell, "*community_text"));
        EXPECT_EQ(c.shown.retries, text(shell, "*retries_text"));
        EXPECT_EQ(c.shown.remote, text(shell, "*remoteport_text"));
        EXPECT_EQ(c.shown.local, text(shell, "*localport_text"));
        EXPECT_EQ(c.shown.comments, text(shell, "*des_text"));
        // Both toggles are compared, each with the opposite expectation, so a box with both on or
        // both off fails.
        EXPECT_EQ(c.shown.available, XmToggleButtonGetState(XtNameToWidget(shell, "*forwardevent_box.button_0")));
        EXPECT_EQ(!c.shown.available, XmToggleButtonGetState(XtNameToWidget(shell, "*forwardevent_box.button_1")));
        press(shell, 1);
    }
}

TEST_F(Dialogs, TheCheckRouteDialogStoresWhatFitsAndRefusesPortsAndRetriesThatDoNot) {
    // Where stored is false the last three columns are not looked at. The refused ports are ones a
    // 16-bit field would change: 65537 would wrap to 1 and -5 to 65531, and the twenty nines do
    // not fit even 64 bits. 65535 is the largest accepted, and an empty port is stored as 0.
    const struct {
        const char* retries;
        const char* remote;
        const char* local;
        bool stored;
        int32_t retriesStored;
        uint16_t remoteStored, localStored;
    } cases[] = {
        {"3", "161", "0", true, 3, 161, 0},
        {"12abc", "", "65535", true, 12, 0, 65535},
        {"0", "65537", "0", false, 0, 0, 0},
        {"-1", "161", "0", false, 0, 0, 0},
        {"2", "161", "-5", false, 0, 0, 0},
        {"2", "99999999999999999999", "0", false, 0, 0, 0},
    };
    rsGuiNode* n = labelled("the way back");
    CheckRouteDnode* node = n->GetDnode()->asCheckRouteDnode();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.retries) + " " + c.remote + " " + c.local);
        // Put back before each row, so that a refused OK can be checked against known values: 5
        // retries and port 1161 still there mean that nothing was written.
        node->setRetries(5);
        node->setRemotePort(1161);
        node->setLocalPort(2000);
        node->setCommunity("private");
        Widget shell = openDialog(n);
        XmTextSetString(field(shell, "*community_text"), const_cast<char*>("public"));
        XmTextSetString(field(shell, "*retries_text"), const_cast<char*>(c.retries));
        XmTextSetString(field(shell, "*remoteport_text"), const_cast<char*>(c.remote));
        XmTextSetString(field(shell, "*localport_text"), const_cast<char*>(c.local));
        // A valid comment, community and toggle go along with the bad number. A refusal has to
        // hold them all back and not store the part that fits.
        XmTextSetString(field(shell, "*des_text"), const_cast<char*>("two\nlines"));
        XmToggleButtonSetState(XtNameToWidget(shell, "*forwardevent_box.button_0"), True, True);
        doc_->setModified(0);
        boxes();  // those shown so far
        press(shell, 0);
        const std::vector<rseditdoc::Box> shown = boxes();
        if (c.stored) {
            EXPECT_EQ(nullptr, n->Dialog());
            // From here the row "12abc", "", "65535" is checked as 12 retries, remote port 0 and
            // local port 65535.
            EXPECT_EQ(1, doc_->isModified());
            EXPECT_EQ(c.retriesStored, node->retries());
            EXPECT_EQ(c.remoteStored, node->remotePort());
            EXPECT_EQ(c.localStored, node->localPort());
            EXPECT_STREQ("public", node->community().c_str());
            EXPECT_TRUE(node->passOnUp());
            EXPECT_STREQ("two lines", node->getLabel());
            EXPECT_TRUE(shown.empty());
        } else {
            // Refused in the error box: nothing stored, the dialog open.
            ASSERT_EQ(1u, shown.size());
            EXPECT_EQ("Error", shown[0].name);
            EXPECT_NE(nullptr, n->Dialog());
            EXPECT_EQ(0, doc_->isModified());
            EXPECT_EQ(5, node->retries());
            EXPECT_EQ(1161, node->remotePort());
            EXPECT_STREQ("private", node->community().c_str());
            // A refused dialog is still open and has to be cancelled, or the next row would work
            // on it instead of on a new one.
            press(shell, 1);
        }
        // An accepted row sets this to true. Set back to false, the next accepted row has to store
        // it anew for its check to hold.
        node->setPassOnUp(false);
    }
}

TEST_F(Dialogs, ACheckRouteSelectionIsOneOfItsKindFillsByListAndGoesWithItsOwner) {
    rsGuiNode* first = labelled("untitled");
    rsGuiNode* second = labelled("the way back");
    // Both dialogs stay open together, since the test is about what the second may do while the
    // first has a selection open.
    Widget a = openDialog(first);
    Widget b = openDialog(second);
    callCallbacks(XtNameToWidget(a, "*checkrt_source_select_pb"), XmNactivateCallback);
    pumpPending();
    ASSERT_TRUE(SelectionDialog::isOpen("checkrt_source"));
    // The sub-dialog is looked up below the shell of the dialog that asked. The same name below
    // the other shell finds nothing further down, which shows whose it is.
    Widget sub = XtNameToWidget(a, "checkrt_source_dialog");
    ASSERT_NE(nullptr, sub);
    EXPECT_TRUE(waitViewable(sub));
    // The other dialog's button opens no second one of the kind.
    callCallbacks(XtNameToWidget(b, "*checkrt_source_select_pb"), XmNactivateCallback);
    pumpPending();
    EXPECT_EQ(nullptr, XtNameToWidget(b, "checkrt_source_dialog"));

    Widget list = XtNameToWidget(sub, "*checkrt_source_selection_list_w");
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    EXPECT_EQ(52, count);
    // A double click fills the selection and leaves the sub-dialog open;
    // the selection text takes no typing.
    Widget selected = XtNameToWidget(sub, "*checkrt_source_select_text");
    EXPECT_FALSE(XmTextGetEditable(selected));
    // False selects the entry without running callbacks. The double click is then played by
    // calling the default-action callbacks with a hand-made structure, as the list itself would
    // do.
    XmListSelectPos(list, 1, False);
    XmListCallbackStruct cb{};
    cb.reason = XmCR_DEFAULT_ACTION;
    cb.item = XmStringCreateLocalized(const_cast<char*>("This zorvane"));
    cb.item_position = 1;
    XtCallCallbacks(list, XmNdefaultActionCallback, &cb);
    // The item was made by the test and is freed by it, but only after the callbacks, which still
    // read it.
    XmStringFree(cb.item);
    pumpPending();
    EXPECT_EQ("This zorvane", text(sub, "*checkrt_source_select_text"));
    EXPECT_TRUE(SelectionDialog::isOpen("checkrt_source"));
    // OK there fills the owner's field; OK in the owner stores it.
    Widget subOk = nullptr;
    {
        Widget row = XtNameToWidget(sub, "*button_form");
        WidgetList kids = nullptr;
        Cardinal k = 0;
        // The child array belongs to the row and is not freed. The buttons stand in the order OK,
        // Cancel, Help, so the first child is the one wanted, and the count of three guards that
        // assumption.
        XtVaGetValues(row, XmNchildren, &kids, XmNnumChildren, &k, nullptr);
        ASSERT_EQ(3u, k);
        subOk = kids[0];
    }
    callCallbacks(subOk, XmNactivateCallback);
    pumpPending();
    EXPECT_FALSE(SelectionDialog::isOpen("checkrt_source"));
    EXPECT_EQ("This zorvane", text(a, "*checkrt_source_text"));
    // The last step of the way the name takes: list, selection text, the owner's field, and only
    // with this OK the node.
    press(a, 0);
    EXPECT_STREQ("This zorvane", first->GetDnode()->asCheckRouteDnode()->source().c_str());

    // The other dialog may open it now; closing its owner closes it and
    // frees the kind.
    callCallbacks(XtNameToWidget(b, "*checkrt_dest_select_pb"), XmNactivateCallback);
    pumpPending();
    ASSERT_TRUE(SelectionDialog::isOpen("checkrt_dest"));
    // Cancel in the owner while its selection is open has to close the selection as well. If the
    // kind stayed marked as open, no dialog could open it again.
    press(b, 1);
    EXPECT_FALSE(SelectionDialog::isOpen("checkrt_dest"));
}

// The threshold dialog's rows: the children of its row form by name, in
// row order.
std::vector<Widget> rowWidgets(Widget shell, const char* name) {
    std::vector<Widget> out;
    // Looks among the row form's direct children first, and inside each child only if that found
    // nothing. The result is in row order because the children are listed in the order they were
    // made, so index 0 is row 1.
    Widget rows = XtNameToWidget(shell, "*scrollForm");
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(rows, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i)
        if (std::string(XtName(kids[i])) == name) out.push_back(kids[i]);
    // The Select... buttons sit in their rows' forms.
    if (out.empty())
        for (Cardinal i = 0; i < n; ++i)
            if (Widget b = XtNameToWidget(kids[i], name)) out.push_back(b);
    return out;
}

std::string shownUnit(Widget shell) {
    Widget current = nullptr;
    // Works as shownOperator does; the threshold dialog's menu carries the same name but holds
    // time units.
    XtVaGetValues(XtNameToWidget(shell, "*opt_menu"), XmNmenuHistory, &current, nullptr);
    return current ? XtName(current) : "";
}

TEST_F(Dialogs, TheThresholdDialogShowsItsNodeAndFallsBackOnTypesAndUnitsItDoesNotKnow) {
    const struct {
        const char* label;
        const char* type;  // the set toggle
        const char* count;
        const char* period;
        const char* unit;
    } cases[] = {
        // A new node as the engine makes it.
        {"counts them", "button_0", "1", "0", "minutes_opt"},
        {"odd unit", "button_0", "4", "30", "minutes_opt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Widget shell = openDialog(labelled(c.label));
        ASSERT_NE(nullptr, shell);
        EXPECT_STREQ("thresholds_dialog", XtName(shell));
        EXPECT_TRUE(XmToggleButtonGetState(XtNameToWidget(shell, (std::string("*type_box.") + c.type).c_str())));
        EXPECT_EQ(c.count, text(shell, "*count_text"));
        EXPECT_EQ(c.period, text(shell, "*timep_text"));
        EXPECT_EQ(c.unit, shownUnit(shell));
        std::vector<Widget> toggles = rowWidgets(shell, "attr_thres_tog");
        // There are nine rows whatever the node holds. Neither node has attributes, so no toggle
        // is on and only the first can be used, since a row opens up once the one above it is set.
        ASSERT_EQ(9u, toggles.size());
        for (size_t r = 0; r < toggles.size(); ++r) {
            EXPECT_FALSE(XmToggleButtonGetState(toggles[r])) << r;
            EXPECT_EQ(r == 0, bool(XtIsSensitive(toggles[r]))) << r;
        }
        press(shell, 1);
    }
    // OK without a choice stores what was shown.
    rsGuiNode* odd = labelled("odd unit");
    // As with the operator menu, OK writes the fallback into the node: type 5 becomes 0 and unit 7
    // becomes 1, the code for minutes.
    press(openDialog(odd), 0);
    EXPECT_EQ(0, odd->GetDnode()->asEventThreshDnode()->getThreshType());
    EXPECT_EQ(1, odd->GetDnode()->asEventThreshDnode()->getTimeUnit());
}

TEST_F(Dialogs, ThresholdRowsAreSetInOrderStoredInOrderAndUnsetFromTheRowDown) {
    rsGuiNode* n = labelled("counts them");
    EventThreshDnode* node = n->GetDnode()->asEventThreshDnode();
    Widget shell = openDialog(n);
    std::vector<Widget> toggles = rowWidgets(shell, "attr_thres_tog");
    std::vector<Widget> texts = rowWidgets(shell, "attrText");
    ASSERT_EQ(9u, texts.size());
    const char* names[] = {"Origin", "3", "Specific", "7"};
    // The rows have to be set from the top: each toggle becomes usable only through the callback
    // of the one before, which is why its sensitivity is asserted first.
    for (int r = 0; r < 4; ++r) {
        ASSERT_TRUE(XtIsSensitive(toggles[r])) << r;
        XmToggleButtonSetState(toggles[r], True, True);
        EXPECT_TRUE(XtIsSensitive(texts[r]));
        XmTextSetString(texts[r], const_cast<char*>(names[r]));
    }
    EXPECT_TRUE(XtIsSensitive(toggles[4]));
    // Row 2 unset: rows 2 to 9 emptied and shut, its own toggle still usable.
    XmToggleButtonSetState(toggles[1], False, True);
    EXPECT_EQ("Origin", text(shell, "*scrollForm.attrText"));
    for (int r = 1; r < 9; ++r) {
        SCOPED_TRACE(r);
        // XmTextGetString returns a copy that the caller has to free with XtFree.
        char* t = XmTextGetString(texts[r]);
        EXPECT_STREQ("", t);
        XtFree(t);
        EXPECT_FALSE(XtIsSensitive(texts[r]));
        EXPECT_FALSE(XmToggleButtonGetState(toggles[r]));
        EXPECT_EQ(r == 1, bool(XtIsSensitive(toggles[r])));
    }
    // Rows 1 to 3 set again, the third left empty: three attributes, in order.
    XmToggleButtonSetState(toggles[1], True, True);
    XmTextSetString(texts[1], const_cast<char*>("3"));
    // This row is switched on but gets no text. It still counts as an attribute, stored as an
    // empty name, so the count below is 3 and not 2.
    XmToggleButtonSetState(toggles[2], True, True);
    // Count and period follow the same rule as the inline action's numbers: "12abc" is stored as
    // 12, and "-2" is kept as -2.
    XmTextSetString(field(shell, "*count_text"), const_cast<char*>("12abc"));
    XmTextSetString(field(shell, "*timep_text"), const_cast<char*>("-2"));
    XtVaSetValues(XtNameToWidget(shell, "*opt_menu"), XmNmenuHistory, XtNameToWidget(shell, "*hours_opt"), nullptr);
    XmToggleButtonSetState(XtNameToWidget(shell, "*type_box.button_2"), True, True);
    // The threshold dialog is one of those that keep the old label when the comment is emptied, so
    // "counts them" must still be there after OK.
    XmTextSetString(field(shell, "*des_text"), const_cast<char*>(""));
    doc_->setModified(0);
    press(shell, 0);
    EXPECT_EQ(1, doc_->isModified());
    EXPECT_EQ(3, node->getAttributeCount());
    EXPECT_STREQ("Origin", node->attributeName(0));
    EXPECT_STREQ("3", node->attributeName(1));
    EXPECT_STREQ("", node->attributeName(2));
    EXPECT_EQ(12, node->getThreshCount());
    EXPECT_EQ(-2, node->getTimePeriod());
    EXPECT_EQ(2, node->getTimeUnit());
    EXPECT_EQ(2, node->getThreshType());
    EXPECT_STREQ("counts them", node->getLabel());

    // Opened again: the same three rows set, the fourth usable.
    shell = openDialog(n);
    // The old widgets went with the closed shell, so the toggles are fetched again. The texts
    // gathered earlier must not be used any more.
    toggles = rowWidgets(shell, "attr_thres_tog");
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(r < 3, bool(XmToggleButtonGetState(toggles[r]))) << r;
        // Three stored attributes set rows 1 to 3, and row 4 is open as the next to fill; the rest
        // are shut.
        EXPECT_EQ(r < 4, bool(XtIsSensitive(toggles[r]))) << r;
    }
    EXPECT_EQ("hours_opt", shownUnit(shell));
    press(shell, 1);
}

TEST_F(Dialogs, AThresholdsAttributeSelectionFillsTheRowThatAskedAndIsOneAtATime) {
    rsGuiNode* n = labelled("counts them");
    Widget shell = openDialog(n);
    std::vector<Widget> toggles = rowWidgets(shell, "attr_thres_tog");
    std::vector<Widget> selects = rowWidgets(shell, "attrSelect_pb");
    std::vector<Widget> texts = rowWidgets(shell, "attrText");
    ASSERT_EQ(9u, selects.size());
    XmToggleButtonSetState(toggles[0], True, True);
    XmToggleButtonSetState(toggles[1], True, True);
    // Row 2 asks first and row 1 after it. The second request must neither open another selection
    // nor take over the first, so the answer has to land in row 2.
    callCallbacks(selects[1], XmNactivateCallback);
    pumpPending();
    Widget sub = XtNameToWidget(shell, "attribute_dialog");
    ASSERT_NE(nullptr, sub);
    callCallbacks(selects[0], XmNactivateCallback);
    pumpPending();
    int subs = 0;
    // A shell being destroyed can still stand in the popup list until Xt finishes with it, so
    // those are left out of the count.
    for (Widget w : popupsOf(shell)) subs += std::string(XtName(w)) == "attribute_dialog" && !w->core.being_destroyed;
    EXPECT_EQ(1, subs);
    Widget list = XtNameToWidget(sub, "*attrSelection_list_w");
    ASSERT_NE(nullptr, list);
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    EXPECT_EQ(59, count);
    XmListCallbackStruct cb{};
    cb.reason = XmCR_BROWSE_SELECT;
    cb.item = XmStringCreateLocalized(const_cast<char*>("Severity"));
    // A single selection is played through the browse callback, again with an item the test makes
    // and frees. The name then reaches the row only with the sub-dialog's OK.
    XtCallCallbacks(list, XmNbrowseSelectionCallback, &cb);
    XmStringFree(cb.item);
    Widget row = XtNameToWidget(sub, "*button_form");
    WidgetList kids = nullptr;
    Cardinal k = 0;
    XtVaGetValues(row, XmNchildren, &kids, XmNnumChildren, &k, nullptr);
    ASSERT_EQ(3u, k);
    callCallbacks(kids[0], XmNactivateCallback);
    pumpPending();
    char* t = XmTextGetString(texts[1]);
    EXPECT_STREQ("Severity", t);
    XtFree(t);
    // Row 1 asked last but was turned away, so its text must still be empty.
    t = XmTextGetString(texts[0]);
    EXPECT_STREQ("", t);
    XtFree(t);
    press(shell, 1);
}

TEST_F(Dialogs, ASecondEditRaisesTheOpenDialogAndDeletingTheNodeClosesIt) {
    rsGuiNode* n = node(4);
    Widget shell = openDialog(n);
    rsGuiCfm* first = n->Dialog();
    // Editing a node whose dialog is open has to give the same dialog object back. The count of
    // shells below makes sure that no second window was made beside it.
    n->Edit(toplevel);
    EXPECT_EQ(first, n->Dialog());
    int shells = 0;
    for (Widget w : popupsOf(topLevel())) shells += std::string(XtName(w)) == "forward_dialog" && !w->core.being_destroyed;
    EXPECT_EQ(1, shells);

    bool gone = false;
    // The flag's address is handed over as client data, so the flag has to outlive the shell. The
    // wait at the end of the test sees to that.
    XtAddCallback(shell, XmNdestroyCallback, [](Widget, XtPointer c, XtPointer) { *static_cast<bool*>(c) = true; },
                  &gone);
    // Inside a dispatch XtDestroyWidget only marks the widget, and the actual destruction follows
    // once the dispatch is over. Deleting the node at once means that the dialog is torn down when
    // its node is already gone, and nothing in that teardown may reach back to it.
    duringDispatch([&] {
        XtDestroyWidget(n->GetWidget());
        delete n;
    });
    // The destruction may still be pending here, hence the pumping until the callback has run.
    EXPECT_TRUE(pumpUntil([&] { return gone; }));
}

TEST_F(Dialogs, HelpAsksTheViewerForTheDialogsKey) {
    // Runs the install script for the help viewer with PREFIX set to the directory tree whose log
    // is read below. If it fails, the test stops here with the script's error output.
    qztest::RunResult r = qztest::runProgram(
        {"/bin/sh", std::string(RSEDIT_SOURCE_ROOT) + "/tools/install.d/84-helpviewer.sh"}, "",
        {"PREFIX=/usr/QZ", "BUILD=/nonexistent"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    const std::string dir = qztest::makeTempDir("help");
    // One topic for each dialog opened below. Each gets a file of its own, and its full path is
    // what has to turn up in the log.
    const char* const topics[] = {"ResolvedCfm", "BlockCfm",    "ForwardCfm", "ActionCfm",
                                  "RulesetCfm",  "UserExitCfm", "CheckRtCfm"};
    for (const char* topic : topics)
        qztest::writeFile(dir + "/" + topic, "help text\n");
    // Both the help directory and the application context have to be set before the first Help is
    // pressed.
    setenv("QZwHelpDir", dir.c_str(), 1);
    app_c = app();
    for (int kind : {18, 11, 4, 7, 14, 17, 0}) {
        Widget shell = openDialog(node(kind));
        // Button 2 is Help and leaves the dialog open, so Cancel has to follow before the next
        // kind.
        press(shell, 2);
        press(shell, 1);
    }
    auto lines = [] { return qztest::readFile("/usr/QZ/tmp/helpviewer.log"); };
    // Each viewer writes its own line as it starts, in whatever order they
    // run: the test waits for all of them.
    auto allAsked = [&] {
        const std::string l = lines();
        for (const char* topic : topics)
            if (l.find(dir + "/" + topic) == std::string::npos) return false;
        return true;
    };
    EXPECT_TRUE(pumpUntil(allAsked, 30000));
    // Checked once more topic by topic, so that a failure names the missing one; the wait above
    // can only say that something was missing.
    for (const char* topic : topics)
        EXPECT_NE(std::string::npos, lines().find(dir + "/" + topic)) << topic << " in " << lines();
    // The viewers are processes of their own and do not end with the dialogs that asked for them.
    killHelpProcesses();
}

}  // namespace
