// The message boxes on a private X server, answered through XTest on their
// buttons: titles, padded texts, buttons and default buttons of each kind,
// the window manager's close doing nothing, a box raised by a timer while
// another waits keeping both answers apart, unattended mode, and the HOT
// BACKUP box over the active map window.
#include <gtest/gtest.h>

// The framework's headers before XTest's: XInput defines Relative.
#include "classes/DisplayShell.h"
#include "classes/MainWindow.h"
#include "widgets/MainWin.h"

#include "DialogTestSupport.h"

#include <Xm/BulletinB.h>
#include <Xm/Form.h>

#include <map>
#include <memory>

namespace {

using dlgtest::DialogGuiTest;

// The order matters: run() uses the value as an index into its table of box names.
enum Kind { error, warning, noticeOkOnly, notice, choice };

// What read() copies from a box while it is up. The box is destroyed once its button is pressed,
// so the tests compare this copy after the call has returned.
struct Shown {
    std::string name;
    std::string title;
    std::string message;
    std::vector<std::string> managedButtons;  // "ok", "cancel", "help" in that order
    std::string defaultButton;
    std::vector<std::string> labels;
    // Motif's enumerated resources are one byte wide and XtVaGetValues writes just that byte
    // through the pointer, so an int here would be filled in part.
    unsigned char style = 0;
    unsigned char deleteResponse = 0;
};

// Runs parallel to kButtons: the same index gives a button's name and its Motif constant, so both
// must be changed together.
const char* const kButtonNames[] = {"ok", "cancel", "help"};
const unsigned char kButtons[] = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON};

struct MessageBoxes : DialogGuiTest {
    // Raises the box, reads it once it is on screen and presses a button.
    int run(Kind kind, const std::string& text, unsigned char press, Widget parent = nullptr, int choiceDefault = 0) {
        // One entry for each Kind, in the enum's order. The warning and both notices create a box
        // of the same name, so the poll looks for "warning" in all three cases.
        static const char* const names[] = {"error", "warning", "warning", "warning", "special"};
        std::string name = names[kind];
        // read() appends to the button and label lists, so without a fresh record a second run
        // would still hold the first one's entries.
        shown = Shown{};
        Widget root = topLevel();
        // Has to be set up before the box is raised: the show call returns only after an answer,
        // and the poll runs from the event loop inside it. Returning false means another try, true
        // ends the poll.
        dlgtest::Poll::every(app(), [this, name, press, root] {
            Widget box = dlgtest::boxNamed(root, name.c_str());
            if (box == nullptr) return false;
            Widget b = XmMessageBoxGetChild(box, press);
            // The box is found as soon as its widgets exist, which is earlier than its window is
            // on screen; a press before that would miss.
            if (!dlgtest::viewable(b)) return false;
            // Read before the press, since the answer takes the box down.
            read(box);
            dlgtest::pressNow(b);
            return true;
        });
        switch (kind) {
        case error: return showErrorDialog(text.c_str(), parent);
        case warning: return showWarningDialog(text.c_str(), parent);
        case noticeOkOnly: return showWarningNotice(text.c_str(), parent, true);
        case notice: return showWarningNotice(text.c_str(), parent, false);
        case choice: return showChoiceDialog(text.c_str(), parent, "Keep", "Drop", "Later", choiceDefault);
        }
        return -1;
    }

    void read(Widget box) {
        shown.name = XtName(box);
        shown.title = dlgtest::stringResource(box, XmNdialogTitle);
        shown.message = dlgtest::stringResource(box, XmNmessageString);
        Widget def = nullptr;
        XtVaGetValues(box, XmNdefaultButton, &def, XmNdialogStyle, &shown.style, nullptr);
        // The delete response is a resource of the shell, so it is asked of the box's parent and
        // not of the box.
        XtVaGetValues(XtParent(box), XmNdeleteResponse, &shown.deleteResponse, nullptr);
        for (int i = 0; i < 3; ++i) {
            Widget b = XmMessageBoxGetChild(box, kButtons[i]);
            // A message box keeps the buttons it does not show as unmanaged children, so finding
            // the child is not enough to say that the user sees it.
            if (b != nullptr && XtIsManaged(b)) {
                shown.managedButtons.push_back(kButtonNames[i]);
                shown.labels.push_back(dlgtest::stringResource(b, XmNlabelString));
            }
            // The default comes back as a widget and is turned into a name by comparing it with
            // each button; the name stays empty if none of the three matches.
            if (b == def) shown.defaultButton = kButtonNames[i];
        }
        // Two steps up: from the box to its dialog shell, and from there to the widget the shell
        // was created on.
        parentSeen = XtParent(XtParent(box));
        ++boxesRead;
        if (screenshotNext) {
            screenshot();
            screenshotNext = false;
        }
    }

    Shown shown;
    Widget parentSeen = nullptr;
    int boxesRead = 0;
    bool screenshotNext = false;
};

TEST_F(MessageBoxes, EachKindShowsItsTitleButtonsDefaultAndAnswer) {
    struct Case {
        const char* label;
        Kind kind;
        unsigned char press;
        // The answer follows the button, not the kind of box: OK gives 1, Cancel 2 and Help, the
        // third button of a choice, 3.
        int answer;
        std::string name;
        std::string title;
        std::vector<std::string> buttons;
        std::string defaultButton;
    };
    const Case cases[] = {
        {"error", error, XmDIALOG_OK_BUTTON, 1, "error", "QZ ERROR", {"ok"}, "ok"},
        {"warning ok", warning, XmDIALOG_OK_BUTTON, 1, "warning", "QZ WARNING", {"ok", "cancel"},
         "cancel"},
        {"warning cancel", warning, XmDIALOG_CANCEL_BUTTON, 2, "warning", "QZ WARNING",
         {"ok", "cancel"}, "cancel"},
        {"OK-only notice", noticeOkOnly, XmDIALOG_OK_BUTTON, 1, "warning", "QZ WARNING", {"ok"},
         "ok"},
        {"notice cancel", notice, XmDIALOG_CANCEL_BUTTON, 2, "warning", "QZ WARNING",
         {"ok", "cancel"}, "cancel"},
        {"choice first", choice, XmDIALOG_OK_BUTTON, 1, "special", "QZ QUESTION",
         {"ok", "cancel", "help"}, "cancel"},
        {"choice second", choice, XmDIALOG_CANCEL_BUTTON, 2, "special", "QZ QUESTION",
         {"ok", "cancel", "help"}, "cancel"},
        {"choice third", choice, XmDIALOG_HELP_BUTTON, 3, "special", "QZ QUESTION",
         {"ok", "cancel", "help"}, "cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The text is longer than the eight characters of "QZ ERROR", so padding plays no part in
        // this test.
        int answer = run(c.kind, "A message long enough not to be padded.", c.press);
        EXPECT_EQ(c.answer, answer);
        // The global keeps the last answer too and must agree with the returned value.
        EXPECT_EQ(c.answer, messageAnswer);
        EXPECT_EQ(c.name, shown.name);
        EXPECT_EQ(c.title, shown.title);
        EXPECT_EQ(c.buttons, shown.managedButtons);
        EXPECT_EQ(c.defaultButton, shown.defaultButton);
        EXPECT_EQ(XmDIALOG_FULL_APPLICATION_MODAL, shown.style);
        EXPECT_EQ(XmDO_NOTHING, shown.deleteResponse);
        // Only the choice box takes its labels from the caller. They are read in button order, so
        // "Keep" belongs to answer 1, "Drop" to 2 and "Later" to 3.
        if (c.kind == choice) {
            EXPECT_EQ((std::vector<std::string>{"Keep", "Drop", "Later"}), shown.labels);
        }
        // Xt finishes destroying a widget while events are dispatched. Without this the old box
        // could still be found, here or by the poll of the next case, which may look for the same
        // name.
        pumpPending();
        EXPECT_EQ(nullptr, dlgtest::boxNamed(topLevel(), c.name.c_str())) << "the box goes with its button";
    }
}

TEST_F(MessageBoxes, ShortTextsArePaddedToTheErrorTitleExceptInTheChoiceBox) {
    // Eight characters, the width used for warnings as well, although their own title is longer:
    // "Oops" gets four spaces and "Sure?" three.
    const std::string title = "QZ ERROR";
    struct Case {
        Kind kind;
        std::string text;
        std::string shownText;
    };
    // The row of exactly eight characters is the boundary, where nothing is added. The choice row
    // has three characters and stays at three.
    const Case cases[] = {
        {error, "Oops", "Oops" + std::string(title.size() - 4, ' ')},
        {warning, "Sure?", "Sure?" + std::string(title.size() - 5, ' ')},
        {noticeOkOnly, "", std::string(title.size(), ' ')},
        {error, std::string(title.size(), 'x'), std::string(title.size(), 'x')},
        {warning, "A text longer than the error title", "A text longer than the error title"},
        {choice, "Go?", "Go?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        run(c.kind, c.text, XmDIALOG_OK_BUTTON);
        EXPECT_EQ(c.shownText, shown.message);
    }
}

TEST_F(MessageBoxes, TheChoiceDefaultIsCancelForZeroOrTheButtonGiven) {
    // Maps the default handed to the choice box to the button expected to be marked. 0 is none of
    // the button constants and falls back to Cancel.
    const std::map<int, std::string> cases = {{0, "cancel"},
                                              {XmDIALOG_OK_BUTTON, "ok"},
                                              {XmDIALOG_CANCEL_BUTTON, "cancel"},
                                              {XmDIALOG_HELP_BUTTON, "help"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Cancel is pressed in each round and must answer 2 whichever button is the default: the
        // default does not renumber the answers.
        EXPECT_EQ(2, run(choice, "Which?", XmDIALOG_CANCEL_BUTTON, nullptr, c.first));
        EXPECT_EQ(c.second, shown.defaultButton);
    }
}

TEST_F(MessageBoxes, TheParentIsTheGivenWidgetThenTheMapWindowThenTheDialogShell) {
    // Neither form is managed; they serve only as parents whose identity read() can report.
    Widget given = XmCreateForm(topLevel(), const_cast<char*>("given"), nullptr, 0);
    Widget mapWindow = XmCreateForm(topLevel(), const_cast<char*>("mapWindow"), nullptr, 0);
    run(error, "parent", XmDIALOG_OK_BUTTON, given);
    EXPECT_EQ(given, parentSeen);
    // With no parent given, the current map window is next in line; clearing it again below leaves
    // the top-level shell as the last resort and resets the global for later tests.
    currentMainWindowWidget = mapWindow;
    run(error, "parent", XmDIALOG_OK_BUTTON);
    EXPECT_EQ(mapWindow, parentSeen);
    currentMainWindowWidget = nullptr;
    run(error, "parent", XmDIALOG_OK_BUTTON);
    EXPECT_EQ(topLevel(), parentSeen);
    EXPECT_NE(0u, messageModalCursor);
}

TEST_F(MessageBoxes, TheWindowManagersCloseDoesNotEndTheWait) {
    bool closeSent = false;
    bool stillUp = false;
    // Works in two rounds: the first sends the close and asks to be called again, so the program
    // has a chance to act on it before the second looks at the box. The locals may be captured by
    // reference because the show call does not return before the poll has pressed Cancel.
    dlgtest::Poll::every(app(), [&] {
        Widget box = dlgtest::boxNamed(topLevel(), "warning");
        if (box == nullptr || !dlgtest::viewable(box)) return false;
        if (!closeSent) {
            dlgtest::sendWmDelete(XtParent(box));
            closeSent = true;
            return false;
        }
        // A round later the box is still up; its Cancel ends the wait.
        stillUp = XtIsManaged(box);
        screenshot();
        dlgtest::pressNow(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
        return true;
    });
    // 2 is the answer of the Cancel pressed by the poll, so the close before it neither ended the
    // wait nor supplied an answer.
    EXPECT_EQ(2, showWarningDialog("Close me with the window manager", nullptr));
    EXPECT_TRUE(closeSent);
    EXPECT_TRUE(stillUp);
}

TEST_F(MessageBoxes, ABoxRaisedByATimerWhileAnotherWaitsKeepsBothAnswersApart) {
    // The operator is asked "delete the map?"; meanwhile a timer reports an
    // error, which is answered OK first: that OK must not answer the
    // question, which the operator then cancels.
    int inner = -1;
    std::vector<std::string> order;
    // This runs inside the question's own wait, so the error box opened here waits in a second
    // loop nested in the first.
    dlgtest::Poll::every(app(), [&] {
        Widget question = dlgtest::boxNamed(topLevel(), "warning");
        if (question == nullptr || !dlgtest::viewable(question)) return false;
        // Arranged before the error is raised, because showErrorDialog holds up this callback
        // until somebody answers.
        dlgtest::answerWhenUp(app(), topLevel(), "error", XmDIALOG_OK_BUTTON);
        order.push_back("error raised");
        inner = showErrorDialog("The application stopped.", nullptr);
        order.push_back("error answered");
        // The question is still up and still waiting.
        EXPECT_NE(nullptr, dlgtest::boxNamed(topLevel(), "warning"));
        // The question's answer is arranged only after the error has been settled, so an early end
        // of the outer wait could not be mistaken for this Cancel.
        dlgtest::answerWhenUp(app(), topLevel(), "warning", XmDIALOG_CANCEL_BUTTON);
        return true;
    });
    int outer = showWarningDialog("Delete the map?", nullptr);
    order.push_back("question answered");
    // The two answers differ on purpose: if the inner OK leaked into the outer wait, the question
    // would return 1 instead of 2.
    EXPECT_EQ(1, inner);
    EXPECT_EQ(2, outer);
    EXPECT_EQ((std::vector<std::string>{"error raised", "error answered", "question answered"}), order);
}

TEST_F(MessageBoxes, UnattendedEveryBoxAnswersZeroAndShowsNothing) {
    for (const char* value : {"", "1"}) {
        SCOPED_TRACE(std::string("ZRUNATTENDED=") + value);
        setenv("ZRUNATTENDED", value, 1);
        widgetArgCnt = 0;
        // No poll is waiting to press a button, so a box that did come up would keep the call from
        // returning; coming back at all is part of the check.
        EXPECT_EQ(0, showErrorDialog("e", nullptr));
        EXPECT_EQ(0, showWarningDialog("w", nullptr));
        EXPECT_EQ(0, showWarningNotice("n", nullptr, true));
        EXPECT_EQ(0, showWarningNotice("n", nullptr, false));
        EXPECT_EQ(0, showChoiceDialog("c", nullptr, "a", "b", "c", XmDIALOG_HELP_BUTTON));
        // 0 here does not mean that a box is up, so the pointer is checked as well; closing must
        // then cope with there being none.
        EXPECT_EQ(0, showHotBackupWait());
        closeHotBackupWait();
        EXPECT_EQ(nullptr, hotBackupDialog);
        for (const char* name : {"error", "warning", "special", "Waiting"})
            EXPECT_TRUE(dlgtest::named(topLevel(), name).empty()) << name;
        // Removed in each round, as the variable would otherwise silence the boxes of the tests
        // that follow.
        unsetenv("ZRUNATTENDED");
    }
}

TEST_F(MessageBoxes, PlaceAtPointerPushesThePointerInTheWidgetsCoordinates) {
    Widget form = XmCreateForm(topLevel(), const_cast<char*>("place"), nullptr, 0);
    XtVaSetValues(form, XmNwidth, 200, XmNheight, 100, nullptr);
    XtManageChild(form);
    ASSERT_TRUE(waitViewable(form));
    Position fx = 0, fy = 0;
    // The form's corner in root coordinates, which is what the pointer is moved in. With the
    // corner at (100, 50) the pointer goes to (130, 70), and the widget's own coordinates are
    // again (30, 20).
    XtTranslateCoords(form, 0, 0, &fx, &fy);
    moveTo(fx + 30, fy + 20);
    // placeAtPointer adds to the shared argument list, so the count starts from zero to put x at
    // index 0 and y at index 1.
    widgetArgCnt = 0;
    placeAtPointer(form);
    ASSERT_EQ(2, widgetArgCnt);
    EXPECT_STREQ(XmNx, widgetArgs[0].name);
    EXPECT_EQ(30, static_cast<int>(widgetArgs[0].value));
    EXPECT_STREQ(XmNy, widgetArgs[1].name);
    EXPECT_EQ(20, static_cast<int>(widgetArgs[1].value));
    // Without a window of its own, root coordinates.
    Widget unrealized = XmCreateForm(form, const_cast<char*>("later"), nullptr, 0);
    widgetArgCnt = 0;
    placeAtPointer(unrealized);
    ASSERT_EQ(2, widgetArgCnt);
    // The pointer has not moved, but this widget has no window to measure from, so the corner's
    // offset remains in the values.
    EXPECT_EQ(fx + 30, static_cast<int>(widgetArgs[0].value));
    EXPECT_EQ(fy + 20, static_cast<int>(widgetArgs[1].value));
    // Leaves no arguments behind for whichever widget is created next from the shared list.
    widgetArgCnt = 0;
}

// The HOT BACKUP box needs the active map window of the display shell's main
// window: the framework and the submap window are recording fakes here.
struct HotBackup : DialogGuiTest {
    void SetUp() override {
        DialogGuiTest::SetUp();
        int err = 0;
        shell = std::make_unique<DisplayShell>(&err);
        mainWin = std::make_unique<Main_win>("map", 0, 0, 0, 0, nullptr);
        // A real widget, unlike the faked windows around it, because the box is created on it and
        // has to appear on screen.
        mapWidget = XmCreateForm(topLevel(), const_cast<char*>("mapWidget"), nullptr, 0);
        XtVaSetValues(mapWidget, XmNwidth, 300, XmNheight, 200, nullptr);
        XtManageChild(mapWidget);
        // Serves only as an identity: the fake below compares the pointer and does not follow it.
        mainWindow = reinterpret_cast<MainWindow*>(0x4000);
        shell->mainWindow_ = mainWindow;
        _displayShellPtr = shell.get();
        // Gives out the map window only for the shell's own main window and while windowUp is set;
        // a test clears windowUp to play a program whose map is not open yet.
        qzfake::onCall<Main_win*, MainWindow*>("MainWindow::activeMainWin", [this](const void*, MainWindow* m) {
            return m == mainWindow && windowUp ? mainWin.get() : nullptr;
        });
        qzfake::onCall<Widget>("Main_win::mapWidget", [this](const void*) { return mapWidget; });
    }
    void TearDown() override {
        // The box is closed while the widget tree still stands. The made-up main window pointer is
        // then taken out of the shell, which is destroyed later with the fixture.
        closeHotBackupWait();
        _displayShellPtr = nullptr;
        shell->mainWindow_ = nullptr;
        DialogGuiTest::TearDown();
    }

    std::unique_ptr<DisplayShell> shell;
    std::unique_ptr<Main_win> mainWin;
    MainWindow* mainWindow = nullptr;
    Widget mapWidget = nullptr;
    bool windowUp = true;
};

TEST_F(HotBackup, ThePauseBoxHasNoButtonAndGoesOnResume) {
    EXPECT_EQ(0, showHotBackupWait());
    Widget box = hotBackupDialog;
    ASSERT_NE(nullptr, box);
    EXPECT_STREQ("Waiting", XtName(box));
    // The box hangs on its dialog shell, and that on the map widget, so it belongs to the active
    // map and not to the top-level shell.
    EXPECT_EQ(mapWidget, XtParent(XtParent(box)));
    ASSERT_TRUE(waitViewable(box));
    EXPECT_EQ("QZ HOT BACKUP", dlgtest::stringResource(box, XmNdialogTitle));
    EXPECT_EQ("Waiting for HOT BACKUP to complete.", dlgtest::stringResource(box, XmNmessageString));
    for (unsigned char b : kButtons) EXPECT_FALSE(XtIsManaged(XmMessageBoxGetChild(box, b)));
    unsigned char type = 0;
    XtVaGetValues(box, XmNdefaultButtonType, &type, nullptr);
    EXPECT_EQ(XmDIALOG_NONE, type);
    screenshot();
    // The program goes on meanwhile: the call did not wait.
    EXPECT_EQ(1u, dlgtest::named(topLevel(), "Waiting").size());

    // A second pause keeps the one box.
    EXPECT_EQ(0, showHotBackupWait());
    // The same pointer and a single widget of that name: the second call reports success without
    // building anything.
    EXPECT_EQ(box, hotBackupDialog);
    EXPECT_EQ(1u, dlgtest::named(topLevel(), "Waiting").size());

    closeHotBackupWait();
    // The pointer is cleared at once, while the widget itself may remain until the pending events
    // are handled.
    EXPECT_EQ(nullptr, hotBackupDialog);
    pumpPending();
    EXPECT_TRUE(dlgtest::named(topLevel(), "Waiting").empty());
    // A resume without a pause does nothing.
    closeHotBackupWait();
    EXPECT_EQ(nullptr, hotBackupDialog);
}

TEST_F(HotBackup, WithoutAMapWindowNothingIsShownAndTheAnswerIsOne) {
    // Stands for arguments left on the shared list; the call must empty it even when it creates no
    // box, or they would reach the next widget.
    widgetArgCnt = 3;
    windowUp = false;
    EXPECT_EQ(1, showHotBackupWait());
    EXPECT_EQ(0, widgetArgCnt) << "pending arguments are discarded";
    EXPECT_EQ(nullptr, hotBackupDialog);
    // The other way to have no map window: no display shell at all. Both give 1, which tells the
    // caller that the box is not up.
    _displayShellPtr = nullptr;
    EXPECT_EQ(1, showHotBackupWait());
    // The pause check's next try finds the window.
    _displayShellPtr = shell.get();
    windowUp = true;
    EXPECT_EQ(0, showHotBackupWait());
    EXPECT_NE(nullptr, hotBackupDialog);
}

TEST_F(HotBackup, AMapWindowDestroyedUnderTheBoxLeavesNoStaleBox) {
    EXPECT_EQ(0, showHotBackupWait());
    ASSERT_NE(nullptr, hotBackupDialog);
    // The box descends from the map widget and is destroyed with it, without closeHotBackupWait
    // being called. The global must be cleared on that path too, or the close below would work on
    // a widget that no longer exists.
    XtDestroyWidget(mapWidget);
    pumpPending();
    EXPECT_EQ(nullptr, hotBackupDialog);
    closeHotBackupWait();
}

}  // namespace
