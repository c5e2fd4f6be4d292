// The node dialogs of this editor over a real graph: what each shows of its
// node, what OK stores (and that every OK marks the document changed), what
// Cancel and the window manager's close leave alone, one dialog per node,
// and the help each asks for.
#include "document_fixture.h"

#include <X11/Xatom.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include "NodeDialogs.h"
#include "actiondnode.h"
#include "aotlog.h"
#include "corrdnode.h"
#include "rulesetdnode.h"

namespace {

using rseditdoc::Document;

const std::string kPath = "/usr/QZ/conf/rulesets/dialogs.rs";

class Dialogs : public Document {
protected:
    void SetUp() override {
        Document::SetUp();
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
        qztest::writeFile(kPath, textOf(def), 0644);
        open(kPath);
        boxes();
    }

    rsGuiNode* node(int kind) {
        for (rsGuiNode* n : nodes())
            if (n->Kind() == kind) return n;
        return nullptr;
    }
    Widget shellOf(rsGuiNode* n) { return n->Dialog() ? n->Dialog()->GetShell() : nullptr; }
    Widget field(Widget shell, const char* name) { return XtNameToWidget(shell, name); }
    std::string text(Widget shell, const char* name) {
        char* t = XmTextGetString(field(shell, name));
        std::string s = t ? t : "";
        XtFree(t);
        return s;
    }
    // The row's buttons left to right: OK, Cancel, Help.
    Widget button(Widget shell, int i) {
        Widget row = XtNameToWidget(shell, "*button_form");
        WidgetList kids = nullptr;
        Cardinal n = 0;
        XtVaGetValues(row, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
        return int(n) > i ? kids[i] : nullptr;
    }
    void press(Widget shell, int i) {
        callCallbacks(button(shell, i), XmNactivateCallback);
        pumpPending();
    }
    // The window manager's close, as it sends it.
    void closeByWindowManager(Widget shell) {
        Display* dpy = XtDisplay(shell);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = XtWindow(shell);
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, XtWindow(shell), False, NoEventMask, &ev);
        XFlush(dpy);
    }
    Widget openDialog(rsGuiNode* n) {
        n->Edit(toplevel);
        Widget s = shellOf(n);
        EXPECT_NE(nullptr, s);
        if (s) {
            EXPECT_TRUE(waitViewable(s));
        }
        return s;
    }
};

TEST_F(Dialogs, EachDialogShowsItsNodeAndOkStoresTheCommentsOnOneLine) {
    struct Case {
        int kind;
        const char* shellName;
        const char* title;
        const char* shown;
        int width, height;
    };
    const Case cases[] = {
        {7, "action_dialog", "Action", "tell them", 325, 261},
        {4, "forward_dialog", "Forward", "to the display", 325, 205},
        {18, "resolve_dialog", "Resolve", "clear it", 325, 205},
        {11, "block_dialog", "Block", "stop it", 325, 205},
        {0, "ruleset_dialog", "Ruleset", "the root", 325, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shellName);
        rsGuiNode* n = node(c.kind);
        ASSERT_NE(nullptr, n);
        Widget shell = openDialog(n);
        ASSERT_NE(nullptr, shell);
        EXPECT_STREQ(c.shellName, XtName(shell));
        char* title = nullptr;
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
        XmTextSetString(field(shell, "*des_text"), const_cast<char*>("first line\nsecond line"));
        if (c.kind == 7) XmTextSetString(field(shell, "*action_text"), const_cast<char*>("page ops"));
        press(shell, 0);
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
    for (int kind : {7, 4, 18, 11, 0}) {
        SCOPED_TRACE(kind);
        rsGuiNode* n = node(kind);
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
        EXPECT_TRUE(pumpUntil([&] { return n->Dialog() == nullptr; }));
        EXPECT_EQ(before, n->GetDnode()->getLabel());
        EXPECT_EQ(0, doc_->isModified());
        // Editable again at once.
        shell = openDialog(n);
        press(shell, 1);
    }
}

TEST_F(Dialogs, EmptiedCommentsClearActionBlockAndRulesetButNotForwardOrResolve) {
    const struct {
        int kind;
        const char* after;
    } cases[] = {{7, ""}, {11, ""}, {0, ""}, {4, "to the display"}, {18, "clear it"}};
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
    ASSERT_EQ(0, rs->getPassEvents());
    Widget shell = openDialog(root);
    Widget block = XtNameToWidget(shell, "*forwardevent_box.button_0");
    Widget pass = XtNameToWidget(shell, "*forwardevent_box.button_1");
    ASSERT_TRUE(block && pass);
    EXPECT_TRUE(XmToggleButtonGetState(block));
    XmToggleButtonSetState(pass, True, True);
    press(shell, 0);
    EXPECT_EQ(1, rs->getPassEvents());
    shell = openDialog(root);
    EXPECT_TRUE(XmToggleButtonGetState(XtNameToWidget(shell, "*forwardevent_box.button_1")));
    EXPECT_FALSE(XmToggleButtonGetState(XtNameToWidget(shell, "*forwardevent_box.button_0")));
    press(shell, 1);
}

TEST_F(Dialogs, ASecondEditRaisesTheOpenDialogAndDeletingTheNodeClosesIt) {
    rsGuiNode* n = node(4);
    Widget shell = openDialog(n);
    rsGuiCfm* first = n->Dialog();
    n->Edit(toplevel);
    EXPECT_EQ(first, n->Dialog());
    int shells = 0;
    for (Widget w : popupsOf(topLevel())) shells += std::string(XtName(w)) == "forward_dialog" && !w->core.being_destroyed;
    EXPECT_EQ(1, shells);

    bool gone = false;
    XtAddCallback(shell, XmNdestroyCallback, [](Widget, XtPointer c, XtPointer) { *static_cast<bool*>(c) = true; },
                  &gone);
    duringDispatch([&] {
        XtDestroyWidget(n->GetWidget());
        delete n;
    });
    EXPECT_TRUE(pumpUntil([&] { return gone; }));
}

TEST_F(Dialogs, HelpAsksTheViewerForTheDialogsKey) {
    qztest::RunResult r = qztest::runProgram(
        {"/bin/sh", std::string(RSEDIT_SOURCE_ROOT) + "/tools/install.d/84-helpviewer.sh"}, "",
        {"PREFIX=/usr/QZ", "BUILD=/nonexistent"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    const std::string dir = qztest::makeTempDir("help");
    for (const char* topic : {"ResolvedCfm", "BlockCfm", "ForwardCfm", "ActionCfm", "RulesetCfm"})
        qztest::writeFile(dir + "/" + topic, "help text\n");
    setenv("QZwHelpDir", dir.c_str(), 1);
    app_c = app();
    for (int kind : {18, 11, 4, 7, 0}) {
        Widget shell = openDialog(node(kind));
        press(shell, 2);
        press(shell, 1);
    }
    auto lines = [] { return qztest::readFile("/usr/QZ/tmp/helpviewer.log"); };
    ASSERT_TRUE(pumpUntil([&] { return lines().find("RulesetCfm") != std::string::npos; }));
    for (const char* topic : {"ResolvedCfm", "BlockCfm", "ForwardCfm", "ActionCfm", "RulesetCfm"})
        EXPECT_NE(std::string::npos, lines().find(dir + "/" + topic)) << topic << " in " << lines();
    killHelpProcesses();
}

}  // namespace
