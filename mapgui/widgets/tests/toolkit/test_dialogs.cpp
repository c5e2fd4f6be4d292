// Message boxes, dialog creators, the library's catalogue, file selection
// and the event-loop calls, on a real Motif toolkit with XTest input.
#include "qzguitest.h"

#include <X11/IntrinsicP.h>

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <set>
#include <string>

#include "ToolkitTestSupport.h"
#include "widgets/Create.h"
#include "widgets/Dialogs.h"
#include "widgets/WidgetShield.h"

namespace {

// The tests open dialogs through the library, find them again by walking the popup list of the
// top-level shell, click in them and pump the event loop until the effect shows. The Dialogs
// fixture sets the globals toplevel and app_c, which the dialog calls depend on, and records
// destroyed widgets in gone_ through a destroy callback. A widget therefore has to be passed to
// watch before it is dismissed, or its end goes unnoticed. The catalogue tests need no display:
// they point NLSPATH at a compiled or a missing catalogue before asking for texts. The last test
// queues an X event and a timer side by side to see which of them a given mask dispatches.
std::string golden(const std::string& name) { return std::string(TOOLKIT_TEST_DIR) + "/golden/" + name; }

// XmStringGetLtoR yields the first text segment alone, so this suits one-line messages; for text
// with line breaks use allSegmentsOf. XmNmessageString hands out a copy, which has to be freed
// here.
std::string messageOf(Widget box) {
    XmString s = nullptr;
    XtVaGetValues(box, XmNmessageString, &s, nullptr);
    char* text = nullptr;
    if (s) XmStringGetLtoR(s, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
    std::string out = text ? text : "";
    XtFree(text);
    if (s) XmStringFree(s);
    return out;
}

std::string allSegmentsOf(Widget box) {
    XmString s = nullptr;
    XtVaGetValues(box, XmNmessageString, &s, nullptr);
    // Without a parse table the separators between segments produce no output, so the lines come
    // back joined, with no newline between them.
    char* text = static_cast<char*>(
        XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string out = text ? text : "";
    XtFree(text);
    XmStringFree(s);
    return out;
}

struct Dialogs : qzgui::GuiTest {
    void SetUp() override {
        // No catalogue can be found under this path, so the tests can compare with the built-in
        // English texts whatever is installed on the machine.
        setenv("NLSPATH", "/nonexistent/%N", 1);
        GuiTest::SetUp();
        wsEnableByApp = 1;
        toplevel = topLevel();
        app_c = app();
        XtVaSetValues(toplevel, XmNwidth, 300, XmNheight, 200, nullptr);
        XtRealizeWidget(toplevel);
    }
    // The callback gets the address of gone_ itself. After destruction the widget pointer serves
    // as a key for comparison and must not be dereferenced.
    void watch(Widget w) { XtAddCallback(w, XmNdestroyCallback, noteGone, &gone_); }
    bool gone(Widget w) const { return gone_.count(w) != 0; }
    static void noteGone(Widget w, XtPointer set, XtPointer) { static_cast<std::set<Widget>*>(set)->insert(w); }
    // The dialogs on the top-level shell by name, in creation order.
    std::vector<Widget> dialogsNamed(const char* name) {
        std::vector<Widget> out;
        for (Cardinal i = 0; i < toplevel->core.num_popups; ++i) {
            Widget shell = toplevel->core.popup_list[i];
            // This has to come before XtVaGetValues, which must not touch a destroyed shell. As
            // with the check on the children, it knows just the widgets given to watch.
            if (gone(shell)) continue;
            // XmNchildren gives the shell's own array, not a copy: it must not be freed, and it is
            // valid only until the children change.
            WidgetList kids = nullptr;
            Cardinal n = 0;
            XtVaGetValues(shell, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
            for (Cardinal k = 0; k < n; ++k)
                if (strcmp(XtName(kids[k]), name) == 0 && !gone(kids[k])) out.push_back(kids[k]);
        }
        return out;
    }
    void pressOk(Widget box) {
        Widget ok = XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON);
        // The buttons of a message box are gadgets without a window of their own, so the wait is
        // for the parent's window. A failing ASSERT leaves pressOk but not the calling test, which
        // runs on into its own checks.
        ASSERT_TRUE(waitViewable(XtParent(ok)));
        click(ok);
    }
    std::set<Widget> gone_;
};

TEST_F(Dialogs, AnErrorBoxShowsOnlyOkCutsLongTextsAndGoesWithOk) {
    // 3000 characters in lines short enough for the box to fit the screen.
    std::string text;
    while (text.size() < 3000) text += std::string(99, 'e') + "\n";
    text.resize(3000);
    ShowErrorMessage("%s", text.c_str());
    std::vector<Widget> boxes = dialogsNamed("Error");
    ASSERT_EQ(1u, boxes.size());
    Widget box = boxes[0];
    watch(box);
    // The compound string keeps the lines as segments: compare without them.
    std::string shown = text.substr(0, 2047);
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    EXPECT_EQ(shown, allSegmentsOf(box));
    EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON)));
    EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON)));
    EXPECT_TRUE(XtIsManaged(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON)));
    EXPECT_TRUE(XtIsManaged(box));
    pressOk(box);
    ASSERT_TRUE(pumpUntil([&] { return gone(box); }));
    // Once the box is destroyed, the library's own record of it must be gone as well.
    EXPECT_EQ(-1, widgetRecId(box));
    // A later destruction by the program is refused, not a second free.
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", box);
}

TEST_F(Dialogs, AWarningBoxAsShown) {
    ShowWarningMessage("Disk %s is %d%% full.", "/var", 91);
    std::vector<Widget> boxes = dialogsNamed("Warning");
    ASSERT_EQ(1u, boxes.size());
    ASSERT_TRUE(waitViewable(boxes[0]));
    EXPECT_EQ("Disk /var is 91% full.", messageOf(boxes[0]));
    // The comparison starts at the dialog shell, the parent of the box, so the shell's part of the
    // tree is covered too.
    EXPECT_TRUE(treeMatchesGolden(golden("warning_box.txt"), XtParent(boxes[0])));
    screenshot();
}

TEST_F(Dialogs, InformationBoxesStayAfterTheyAreDismissed) {
    ShowInfoMessage("first %d", 1);
    ShowInfoMessage("second %d", 2);
    std::vector<Widget> boxes = dialogsNamed("Information");
    ASSERT_EQ(2u, boxes.size());
    // The newer box lies on top of the older one.
    for (Widget b : {boxes[1], boxes[0]}) {
        watch(b);
        EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(b, XmDIALOG_CANCEL_BUTTON)));
        pressOk(b);
        ASSERT_TRUE(pumpUntil([&] { return !XtIsManaged(b); }));
    }
    // A destruction that was merely delayed gets its chance to run here. Both boxes are watched
    // and dialogsNamed leaves out destroyed ones, so a count of 2 afterwards means that neither
    // was destroyed.
    pumpPending();
    EXPECT_EQ(2u, dialogsNamed("Information").size());
    EXPECT_EQ("second 2", messageOf(dialogsNamed("Information")[1]));
}

TEST_F(Dialogs, TheKeepFlagDecidesWhetherDismissingDestroys) {
    // The last argument is the keep flag: with 1 a dismissed box is just unmanaged, with 0 it is
    // destroyed. A null name selects the default name for the kind of box, such as "question".
    Widget kept = CreateQuestionDialog(toplevel, "kept", "Really?", 1);
    Widget dropped = CreateQuestionDialog(toplevel, nullptr, "Really?", 0);
    EXPECT_STREQ("question", XtName(dropped));
    watch(kept);
    watch(dropped);
    XtManageChild(kept);
    pressOk(kept);
    pumpUntil([&] { return !XtIsManaged(kept); });
    XtManageChild(dropped);
    Widget cancel = XmMessageBoxGetChild(dropped, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(waitViewable(XtParent(cancel)));
    click(cancel);
    ASSERT_TRUE(pumpUntil([&] { return gone(dropped); }));
    // Checked after the second box has gone, so the event loop has had plenty of turns in which a
    // late destruction of the kept box would have shown.
    EXPECT_FALSE(gone(kept));

    Widget warn = CreateWarningDialog(toplevel, nullptr, "w", 0);
    EXPECT_STREQ("warn", XtName(warn));
    EXPECT_TRUE(XtIsManaged(XmMessageBoxGetChild(warn, XmDIALOG_CANCEL_BUTTON)));
    Widget plain = CreateMessageDialog(toplevel, nullptr);
    EXPECT_STREQ("messagebox", XtName(plain));
    // Callers pass extra resources through the shared widgetArgs and widgetArgCnt. The count must
    // be back at zero after a creator returns, or the next dialog would pick up stale arguments.
    EXPECT_EQ(0, widgetArgCnt);
}

// Every box is titled as the operator reads it, by its kind or the
// program's name, never by its widget ("error_popup"); a title of the
// caller's is kept. The title is the one the window manager shows.
TEST_F(Dialogs, EveryBoxHasAHumanTitleUnlessItsCallerGaveOne) {
    String program = nullptr, cls = nullptr;
    XtGetApplicationNameAndClass(display(), &program, &cls);
    struct Case {
        const char* what;
        // A function rather than a finished widget, so that a box is created in its own turn of
        // the loop, after the previous one has been destroyed.
        std::function<Widget()> make;
        std::string title;
    } cases[] = {
        {"error", [] { return CreateErrorDialog(toplevel, nullptr, "e", 1); }, "Error"},
        {"named error", [] { return CreateErrorDialog(toplevel, "Error", "e", 1); }, "Error"},
        {"warning", [] { return CreateWarningDialog(toplevel, nullptr, "w", 1); }, "Warning"},
        {"question", [] { return CreateQuestionDialog(toplevel, nullptr, "q", 1); }, "Question"},
        {"information", [] { return CreateInformationDialog(toplevel, nullptr, "i", 1); }, "Information"},
        {"plain", [] { return CreateMessageDialog(toplevel, nullptr); }, program},
        {"file selection",
         [] { return CreateFileSelectionDialog(toplevel, nullptr, "/tmp", "*", nullptr, nullptr, nullptr); },
         "File Selection"},
        {"the caller's",
         [] {
             // widgetArgs holds just the pointer, so the string must live until the creator has
             // returned; it is freed right after that.
             XmString t = MakeXmString("Disk Full");
             widgetArgs[0].name = const_cast<char*>(XmNdialogTitle);
             widgetArgs[0].value = reinterpret_cast<XtArgVal>(t);
             widgetArgCnt = 1;
             Widget w = CreateErrorDialog(toplevel, nullptr, "e", 1);
             XmStringFree(t);
             return w;
         },
         "Disk Full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Widget box = c.make();
        ASSERT_NE(nullptr, box);
        XtManageChild(box);
        ASSERT_TRUE(waitViewable(XtParent(box)));
        char* shown = nullptr;
        // XFetchName reads the name property from the shell's window, so the box must be managed
        // and on screen first. The returned text belongs to the caller and goes back through
        // XFree.
        ASSERT_NE(0, XFetchName(display(), XtWindow(XtParent(box)), &shown));
        EXPECT_EQ(c.title, shown);
        EXPECT_EQ(std::string::npos, std::string(shown).find("_popup"));
        XFree(shown);
        XtDestroyWidget(XtParent(box));
        pumpPending();
    }
}

// ---- catalogue ---------------------------------------------------------------

TEST(UtilCatalog, TextsComeFromACatalogueBuiltByGencat) {
    std::string dir = qztest::makeTempDir("nls");
    // Message 7 is left out on purpose, so that the lookup further down has to fall back to its
    // default. Message 8 keeps its %s and %d: the lookup returns the text unformatted.
    qztest::writeFile(dir + "/util_lib.msg", "$set 1\n6 Fehler\n8 Hilfe zu %s wird schon gezeigt (pid %d).\n");
    qztest::RunResult r = qztest::runProgram({"/usr/bin/gencat", dir + "/util_lib.cat", dir + "/util_lib.msg"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    setenv("NLSPATH", (dir + "/%N").c_str(), 1);
    // The first lookup may open files, so errno is preset to a recognisable value to show that
    // callers find theirs unchanged.
    errno = EAGAIN;
    char* t = _util_libMsg(1, 6, "Error");
    EXPECT_EQ(EAGAIN, errno);
    EXPECT_STREQ("Fehler", t);
    // Pointers are compared here: asking again must return the same stored text, not another copy.
    EXPECT_EQ(t, _util_libMsg(1, 6, "Error"));
    EXPECT_NE(reinterpret_cast<nl_catd>(-1), GetUtilCatalog());
    EXPECT_STREQ("Hilfe zu %s wird schon gezeigt (pid %d).", _util_libMsg(1, 8, "x"));
    EXPECT_STREQ("Warning", _util_libMsg(1, 7, "Warning"));
    // Far beyond what was asked before: the set grows.
    EXPECT_STREQ("Later", _util_libMsg(1, 25, "Later"));
}

TEST(UtilCatalog, WithoutACatalogueDefaultsAndOutsideSetsGiveTheDefaultItself) {
    setenv("NLSPATH", "/nonexistent/%N", 1);
    EXPECT_EQ(reinterpret_cast<nl_catd>(-1), GetUtilCatalog());
    const char* def = "Error";
    char* t = _util_libMsg(1, 6, def);
    EXPECT_STREQ("Error", t);
    // For a number within range the default comes back as a separate copy with equal text.
    EXPECT_NE(def, t);
    EXPECT_EQ(reinterpret_cast<nl_catd>(-1), GetUtilCatalog());
    // These compare addresses, not text: a request out of range returns the caller's own pointer.
    // Set 51 is outside, while set 50 is refused here because of its huge number.
    for (auto [set, number] : {std::pair{51, 1}, {-1, 1}, {1000, 6}, {1, 0}, {1, -4}, {50, 0x7fffffff}})
        EXPECT_EQ(def, _util_libMsg(set, number, def)) << set << "/" << number;
    EXPECT_STREQ("edge", _util_libMsg(50, 1, "edge"));
}

// ---- file selection ------------------------------------------------------------

struct Picked {
    // Counters instead of flags, so that a callback run twice for one click shows as 2.
    int ok = 0, cancel = 0;
    Widget dialog = nullptr;
    std::string value;
};

void onOk(Widget dialog, XtPointer client, XtPointer callData) {
    auto* p = static_cast<Picked*>(client);
    ++p->ok;
    p->dialog = dialog;
    auto* cbs = static_cast<XmFileSelectionBoxCallbackStruct*>(callData);
    char* text = nullptr;
    // The string in the callback structure belongs to Motif, so its text is copied into p->value
    // before the callback returns.
    XmStringGetLtoR(cbs->value, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
    p->value = text ? text : "";
    XtFree(text);
}

void onCancel(Widget dialog, XtPointer client, XtPointer) {
    auto* p = static_cast<Picked*>(client);
    ++p->cancel;
    p->dialog = dialog;
}

TEST_F(Dialogs, FileSelectionHandsTheChoiceOverAndDisappears) {
    std::string dir = qztest::makeTempDir("files");
    qztest::writeFile(dir + "/a.txt", "a");
    qztest::writeFile(dir + "/b.map", "b");
    Picked picked;
    Widget fs = CreateFileSelectionDialog(toplevel, nullptr, dir.c_str(), "*.txt", &picked, onOk, onCancel);
    EXPECT_STREQ("file", XtName(fs));
    EXPECT_EQ(0, widgetArgCnt);
    watch(fs);
    // XtVaGetValues writes as many bytes as the resource has, so the variable must be an unsigned
    // char; an int would be filled in part.
    unsigned char policy = 0;
    XtVaGetValues(XmFileSelectionBoxGetChild(fs, XmDIALOG_LIST), XmNscrollBarDisplayPolicy, &policy, nullptr);
    EXPECT_EQ(XmSTATIC, policy);
    XtManageChild(fs);
    Widget text = XmFileSelectionBoxGetChild(fs, XmDIALOG_TEXT);
    // The path goes straight into the text field, from which OK takes its value, so no list entry
    // has to be selected.
    XmTextSetString(text, const_cast<char*>((dir + "/a.txt").c_str()));
    Widget ok = XmFileSelectionBoxGetChild(fs, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(waitViewable(XtParent(ok)));
    screenshot();
    click(ok);
    ASSERT_TRUE(pumpUntil([&] { return gone(fs); }));
    EXPECT_EQ(1, picked.ok);
    EXPECT_EQ(0, picked.cancel);
    EXPECT_EQ(fs, picked.dialog);
    EXPECT_EQ(dir + "/a.txt", picked.value);

    Picked cancelled;
    Widget fs2 = CreateFileSelectionDialog(toplevel, "pick", dir.c_str(), "*", &cancelled, onOk, onCancel);
    watch(fs2);
    XtManageChild(fs2);
    Widget cancel = XmFileSelectionBoxGetChild(fs2, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(waitViewable(XtParent(cancel)));
    click(cancel);
    ASSERT_TRUE(pumpUntil([&] { return gone(fs2); }));
    EXPECT_EQ(0, cancelled.ok);
    EXPECT_EQ(1, cancelled.cancel);

    // No procedures at all: the dialog still goes.
    Widget fs3 = CreateFileSelectionDialog(toplevel, "bare", dir.c_str(), "*", nullptr, nullptr, nullptr);
    watch(fs3);
    XtManageChild(fs3);
    Widget cancel3 = XmFileSelectionBoxGetChild(fs3, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(waitViewable(XtParent(cancel3)));
    click(cancel3);
    EXPECT_TRUE(pumpUntil([&] { return gone(fs3); }));
}

// ---- event loop ------------------------------------------------------------------

TEST_F(Dialogs, PendingEventsOfOtherKindsAreLeftAlone) {
    // Events left over from realizing the shell are drained first; otherwise the checks for a
    // pending X event could pass without the one sent below.
    pumpPending();
    int fired = 0;
    // With a delay of 0 the timer is due at once, yet it runs only when timers are dispatched.
    // That makes fired a measure of what a mask let through.
    XtAppAddTimeOut(app(), 0, [](XtPointer p, XtIntervalId*) { ++*static_cast<int*>(p); }, &fired);
    // An X event waiting in the queue, and an expired timer.
    XClientMessageEvent ev{};
    ev.type = ClientMessage;
    ev.window = XtWindow(toplevel);
    ev.format = 32;
    ev.message_type = XInternAtom(display(), "QZ_TEST", False);
    // With NoEventMask the event goes to the client that created the window, which is this
    // process. The XSync that follows waits for the server, so the event has arrived before the
    // queue is inspected.
    XSendEvent(display(), XtWindow(toplevel), False, NoEventMask, reinterpret_cast<XEvent*>(&ev));
    XSync(display(), False);
    ASSERT_TRUE(XtAppPending(app()) & XtIMXEvent);
    // Only alternate input asked for: nothing of it pending, back at once.
    ProcessPendingMask(XtIMAlternateInput);
    EXPECT_TRUE(XtAppPending(app()) & XtIMXEvent);
    EXPECT_EQ(0, fired);
    // The timer runs although an X event is waiting too, and that event must still be in the queue
    // afterwards.
    ProcessPendingMask(XtIMTimer);
    EXPECT_EQ(1, fired);
    EXPECT_TRUE(XtAppPending(app()) & XtIMXEvent);
    ProcessPendingEvents();
    EXPECT_FALSE(XtAppPending(app()) & XtIMXEvent);
}

}  // namespace
