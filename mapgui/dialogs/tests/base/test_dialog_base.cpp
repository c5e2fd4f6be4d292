// The dialog base on a private X server: titles, the standard button rows
// and what their buttons run, the window manager's close, the help of every
// kind (through the application server's recording fake), unattended mode,
// and closing: with the map, with a snapshot, one dialog closing another,
// and a dialog closed while its own OK waits in a box.
#include "DialogTestSupport.h"

#include <Xm/PushB.h>

#include <algorithm>
#include <map>
#include <memory>

#include "appmgr/Requests.h"
#include "qztest.h"
#include "dialogs/src/DialogScope.h"
#include "registration/Enrollment.h"
#include "widgets/XzrBox.h"
#include "widgets/XzrDrag.h"

namespace {

using dlgtest::DialogGuiTest;

// Shared log of what ran, in order. It sits outside the Probe because the last entry of a dialog
// is written by its destructor, when the object can no longer be asked. SetUp empties it, and most
// checks compare the whole sequence, so a new push_back in Probe changes the expected lists of
// many tests.
std::vector<std::string> events;
// Set: the next Cancel of another dialog closes this one.
Dialog* otherCloses = nullptr;

// A dialog that records what runs on it.
class Probe : public Dialog {
public:
    // Selects which of the three button row functions the constructor calls.
    enum Row { okHelp, okCancelHelp, okVerifyCancelHelp };

    // Builds, fills and shows the dialog in one go, so a test has a complete dialog as soon as new
    // returns. A callback left null makes its button run the virtual action of the dialog; a given
    // one runs in place of that action. Help takes no callback in any row.
    Probe(Widget parent, const char* name, int kind = 6, const char* title = "Map X", Row row = okCancelHelp,
          XtCallbackProc ok = nullptr, XtCallbackProc verify = nullptr, XtCallbackProc cancel = nullptr)
        : Dialog(parent, kind, title, name, true), name_(name) {
        build(parent);
        // In unattended mode build() leaves formDialog null. There is then no parent for a work
        // form or a button row, so the object stays without widgets.
        if (formDialog == nullptr) return;
        workForms[0] = createWorkForm("work");
        workItems[0] = CreateLabel(workForms[0], "text", name, 0);
        XtManageChildren(workItems, 1);
        XtManageChild(workForms[0]);
        switch (row) {
        case okHelp: createOkHelpButtons(ok); break;
        case okCancelHelp: createOkCancelHelpButtons(ok, cancel); break;
        case okVerifyCancelHelp: createOkVerifyCancelHelpButtons(ok, verify, cancel); break;
        }
        show();
    }
    // Deletion is logged here so that tests can tell when the object is really freed, which can be
    // later than the call that closed it.
    ~Probe() override { events.push_back(name_ + " deleted"); }

    // With onOk set, the hook replaces the base action altogether, so a test decides whether OK
    // closes anything. Without it the normal Dialog action follows the log entry.
    void okAction() override {
        events.push_back(name_ + " ok");
        if (onOk) {
            onOk(this);
            return;
        }
        Dialog::okAction();
    }
    void verifyAction() override { events.push_back(name_ + " verify"); }
    // Logs first, then closes the dialog in otherCloses if there is one, and only then decides
    // about itself. A test can so have one Cancel close another dialog while this one stays open.
    void cancelAction() override {
        events.push_back(name_ + " cancel");
        if (otherCloses != nullptr && otherCloses != this) {
            Dialog* victim = otherCloses;
            // Cleared before the close, so the order works once only and a Cancel run from within
            // closeWindow() finds nothing left to close.
            otherCloses = nullptr;
            victim->closeWindow();
        }
        // Leaving before the base action keeps the dialog alive, which lets a test press further
        // buttons after Cancel.
        if (keepOnCancel) return;
        Dialog::cancelAction();
    }
    void showHelp() override {
        events.push_back(name_ + " help");
        Dialog::showHelp();
    }
    // The hook runs between the log entry and the base action. Base mapClosing goes on to
    // cancelAction, so an ordinary dialog logs "mapClosing", then "cancel", then "deleted".
    // Whatever the hook closes is therefore logged before this dialog's own cancel.
    void mapClosing() override {
        events.push_back(name_ + " mapClosing");
        if (onMapClosing) onMapClosing(this);
        Dialog::mapClosing();
    }
    // Does not call the base class: a Probe survives a snapshot close unless its hook closes it.
    void snapshotClosing() override {
        events.push_back(name_ + " snapshotClosing");
        if (onSnapshotClosing) onSnapshotClosing(this);
    }

    // An own copy of the name, so the destructor can still log it after the widgets are gone.
    std::string name_;
    bool keepOnCancel = false;
    std::function<void(Probe*)> onOk;
    std::function<void(Probe*)> onMapClosing;
    std::function<void(Probe*)> onSnapshotClosing;
};

// These three stand for callbacks a caller hands to the button row. Their client data is the
// dialog itself, cast straight from void pointer to Probe, so Dialog has to stay the first and
// only base of Probe for the address to fit.
void givenOk(Widget, XtPointer d, XtPointer) { events.push_back(static_cast<Probe*>(d)->name_ + " given ok"); }
void givenVerify(Widget, XtPointer d, XtPointer) { events.push_back(static_cast<Probe*>(d)->name_ + " given verify"); }
void givenCancel(Widget, XtPointer d, XtPointer) { events.push_back(static_cast<Probe*>(d)->name_ + " given cancel"); }

// One recorded help request. The topic is copied into a string, so the record does not depend on
// how long the caller keeps its text.
struct SentHelp {
    App* app;
    unsigned long type;
    std::string topic;
};

// Fixture that replaces the sending of help requests by a recorder, and adds helpers to find and
// press the buttons of a dialog.
struct DialogBase : DialogGuiTest {
    void SetUp() override {
        DialogGuiTest::SetUp();
        events.clear();
        sent.clear();
        helpResult = 0;
        // The fake keeps each request in sent and answers with helpResult as it is at the time of
        // the call, so a test can change the answer after SetUp. 0 means the request was taken; -1
        // leads to the error box. A null topic is stored as "(null)", because a std::string cannot
        // be made from a null pointer.
        qzfake::onCall<int, App*, unsigned long, const char*>(
            "qzwSendHelpRequest", [this](const void*, App* app, unsigned long type, const char* topic) {
                sent.push_back(SentHelp{app, type, topic != nullptr ? topic : "(null)"});
                return helpResult;
            });
    }

    Widget shellOf(Dialog* d) { return XtParent(d->formDialog); }
    // Returns the first widget of that name below the form, or null if the row has no such button.
    Widget button(Dialog* d, const char* name) {
        std::vector<Widget> all = dlgtest::named(d->formDialog, name);
        return all.empty() ? nullptr : all.front();
    }
    // Presses a button with the mouse, which needs its window on the screen, hence the wait.
    // Pumping afterwards lets the callbacks run before the caller looks at the log. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    void clickButton(Dialog* d, const char* name) {
        Widget b = button(d, name);
        ASSERT_NE(nullptr, b) << name;
        ASSERT_TRUE(waitViewable(b));
        click(b);
        pumpPending();
    }

    std::vector<SentHelp> sent;
    int helpResult = 0;
};

// A title holds at most 8191 characters, suffix included. The suffix has 11, so 8185 letters plus
// suffix would make 8196; the cut at 8191 leaves the first 6 characters of the suffix, " [Snap". A
// title of 9000 is already cut before any suffix can show.
TEST_F(DialogBase, TitlesTakeTheSnapshotSuffixOnlyWhenAskedAndLongOnesAreCut) {
    struct Case {
        std::string title;
        bool forSnapshot;
        std::string expected;
    };
    const std::string longTitle(9000, 't');
    const Case cases[] = {
        {"Map X", true, "Map X [Snapshot]"},
        {"Map X", false, "Map X"},
        {"", true, " [Snapshot]"},
        {longTitle, false, longTitle.substr(0, 8191)},
        {longTitle, true, longTitle.substr(0, 8191)},
        {std::string(8185, 'a'), true, std::string(8185, 'a') + " [Snap"},
    };
    // A Probe may live on the stack here because nothing closes it: closeWindow() deletes the
    // dialog.
    Probe d(nullptr, "titles");
    for (const Case& c : cases) {
        char* t = d.titleText(c.title.c_str(), c.forSnapshot);
        // Only the first 20 characters go into the failure message, as some titles are thousands
        // long.
        EXPECT_EQ(c.expected, std::string(t)) << c.title.substr(0, 20) << " " << c.forSnapshot;
    }
    // A null title counts as an empty one.
    EXPECT_STREQ(" [Snapshot]", d.titleText(nullptr, true));
}

TEST_F(DialogBase, TheDialogIsAFormWithAPaneItsTitleAndTheRowAsGolden) {
    Probe* d = new Probe(topLevel(), "golden", 6, "Map X [Snapshot]", Probe::okVerifyCancelHelp);
    ASSERT_TRUE(waitViewable(d->formDialog));
    pumpPending();
    EXPECT_EQ("Map X [Snapshot]", dlgtest::stringResource(d->formDialog, XmNdialogTitle));
    EXPECT_STREQ("pane", XtName(d->pane()));
    unsigned char response = 0;
    XtVaGetValues(shellOf(d), XmNdeleteResponse, &response, nullptr);
    // With XmDO_NOTHING, Motif does not unmap or destroy the shell when the window manager asks it
    // to close. The dialog's own Cancel can then decide what happens.
    EXPECT_EQ(XmDO_NOTHING, response);
    EXPECT_TRUE(listed(d));
    EXPECT_EQ(topLevel(), toplevel);
    unsigned char initiator = 0, receiver = 0;
    // These resources belong to the display object and not to the dialog, so building one dialog
    // changes drag and drop for the whole connection.
    XtVaGetValues(XmGetXmDisplay(display()), XmNdragInitiatorProtocolStyle, &initiator, XmNdragReceiverProtocolStyle,
                  &receiver, nullptr);
    EXPECT_EQ(XmDRAG_NONE, initiator);
    EXPECT_EQ(XmDRAG_NONE, receiver);
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("dialog_four_buttons.txt"), shellOf(d)));
    screenshot();
}

// Runs each row twice, with and without given callbacks. "d ok" in the log means the virtual
// action ran, "d given ok" the callback in its place. Help logs "d help" in both runs.
TEST_F(DialogBase, EachRowHasItsButtonsWithOkAsDefaultAndRunsGivenOrDefaultCallbacks) {
    struct Case {
        const char* label;
        Probe::Row row;
        bool given;
        std::vector<std::string> buttons;
        std::vector<std::string> expected;  // one event per button pressed, in order
    };
    const Case cases[] = {
        {"ok help", Probe::okHelp, false, {"ok", "help"}, {"d ok", "d help"}},
        {"ok help given", Probe::okHelp, true, {"ok", "help"}, {"d given ok", "d help"}},
        {"ok cancel help", Probe::okCancelHelp, false, {"ok", "cancel", "help"}, {"d ok", "d cancel", "d help"}},
        {"ok cancel help given",
         Probe::okCancelHelp,
         true,
         {"ok", "cancel", "help"},
         {"d given ok", "d given cancel", "d help"}},
        {"four", Probe::okVerifyCancelHelp, false, {"ok", "verify", "cancel", "help"},
         {"d ok", "d verify", "d cancel", "d help"}},
        {"four given",
         Probe::okVerifyCancelHelp,
         true,
         {"ok", "verify", "cancel", "help"},
         {"d given ok", "d given verify", "d given cancel", "d help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        sent.clear();
        Probe* d = new Probe(topLevel(), "d", 29, "Row", c.row, c.given ? givenOk : nullptr,
                             c.given ? givenVerify : nullptr, c.given ? givenCancel : nullptr);
        // All buttons of one dialog are pressed in turn, so neither OK nor Cancel may close it on
        // the way. That is why Cancel is held back here and OK gets an empty hook.
        d->keepOnCancel = true;
        d->onOk = [](Probe*) {};
        // The row's buttons in order, labelled from the catalogue's defaults.
        std::vector<Widget> row = dlgtest::named(d->formDialog, "buttons");
        ASSERT_EQ(1u, row.size());
        // Reads the child list straight from the widget record, which gives the buttons in their
        // order in the row. Comparing num_children also catches an extra child that a search by
        // name would miss.
        auto* panel = reinterpret_cast<CompositeWidget>(row[0]);
        ASSERT_EQ(c.buttons.size(), panel->composite.num_children);
        const std::map<std::string, std::string> labels = {
            {"ok", "OK"}, {"verify", "Verify"}, {"cancel", "Cancel"}, {"help", "Help"}};
        for (size_t i = 0; i < c.buttons.size(); ++i) {
            Widget b = panel->composite.children[i];
            EXPECT_EQ(c.buttons[i], XtName(b));
            EXPECT_EQ(labels.at(c.buttons[i]), dlgtest::stringResource(b, XmNlabelString));
        }
        Widget defaultButton = nullptr;
        XtVaGetValues(row[0], XmNdefaultButton, &defaultButton, nullptr);
        EXPECT_EQ(d->okButton(), defaultButton);
        EXPECT_EQ(panel->composite.children[0], d->okButton());
        // The second button is whatever follows OK when the row has more than two buttons: Cancel
        // in a row of three, Verify in a row of four. In the OK and Help row it is null, although
        // Help comes second there.
        EXPECT_EQ(c.buttons.size() > 2 ? panel->composite.children[1] : nullptr, d->secondButton());
        for (const std::string& b : c.buttons) clickButton(d, b.c_str());
        EXPECT_EQ(c.expected, events);
        // Help asks for the kind's file on behalf of the program.
        ASSERT_EQ(1u, sent.size());
        // The dialog was built with kind 29, which maps to locselnm. A null app marks a request
        // made for the program itself and not for an enrolled application.
        EXPECT_EQ(nullptr, sent[0].app);
        EXPECT_EQ(2u, sent[0].type);
        EXPECT_EQ("Dialogs/locselnm.dbx", sent[0].topic);
        // Deletes the dialog before the next case builds another one named "d". The entry this
        // logs is dropped by the clear at the top of the loop.
        d->closeWindow();
    }
}

TEST_F(DialogBase, TheWindowManagersCloseIsCancel) {
    Probe* d = new Probe(topLevel(), "wm");
    ASSERT_TRUE(waitViewable(shellOf(d)));
    Widget form = d->formDialog;
    dlgtest::sendWmDelete(shellOf(d));
    // The close request travels through the X server as a message, so the result has to be waited
    // for. Deletion is the last event, and the empty check guards back() until the first one
    // arrives.
    ASSERT_TRUE(pumpUntil([&] { return !events.empty() && events.back() == "wm deleted"; }));
    EXPECT_EQ((std::vector<std::string>{"wm cancel", "wm deleted"}), events);
    EXPECT_FALSE(listed(d));
    pumpPending();
    EXPECT_TRUE(dlgtest::named(topLevel(), XtName(form)).empty());
}

// Checks the mapping twice for each kind: as the direct result of helpFileFor and as the topic
// that goes out through the help callback.
TEST_F(DialogBase, EveryKindAsksForItsHelpFile) {
    const std::map<int, std::string> files = {
        {2, "newmap"},     {3, "undef"},     {4, "availmap"},   {5, "savmap"},     {6, "desmap"},
        {7, "sscreate"},   {8, "ssavail"},   {9, "desss"},      {10, "palsym"},    {11, "addobj"},
        {12, "undef"},     {13, "setselnm"}, {15, "undef"},     {16, "tarobj"},    {17, "palconn"},
        {19, "chgsymbl"},  {20, "undef"},    {21, "dessym"},    {22, "desobj"},    {25, "newsub"},
        {26, "subinmap"},  {27, "dessub"},   {28, "selobj"},    {29, "locselnm"},  {30, "locsymtp"},
        {31, "locbycom"},  {32, "locsymst"}, {33, "locattr"},   {34, "locsymlb"},  {36, "undef"},
        {37, "undef"},     {40, "dislgnd"},  {43, "hlponver"},  {49, "hlpidxapp"}, {50, "background"},
        {51, "undef"},     {52, "hiddenobjs"}};
    // The range runs past both ends of the table and over its gaps. Kind 14, for example, has no
    // entry, so "Dialogs/undef.dbx" is expected, the same page that kind 3 names outright.
    for (int kind = -2; kind <= 60; ++kind) {
        auto f = files.find(kind);
        std::string expected = "Dialogs/" + (f != files.end() ? f->second : std::string("undef")) + ".dbx";
        EXPECT_EQ(expected, helpFileFor(kind)) << kind;
        // The station ships the page the kind asks for.
        const std::string page = qztest::readFile(std::string(DIALOGS_TEST_DIR) + "/../../help/C/" + expected);
        // A position of 0 means the page starts with "Help: ", so the text being somewhere further
        // down is not enough.
        EXPECT_EQ(0u, page.find("Help: ")) << expected;
        sent.clear();
        // The help callback of widgets that are not dialogs takes the kind as
        // its client data.
        Dialog_Help_Called(nullptr, reinterpret_cast<XtPointer>(static_cast<intptr_t>(kind)), nullptr);
        // The callback must send exactly one request for each kind, the unknown ones included;
        // sent was cleared just before.
        ASSERT_EQ(1u, sent.size()) << kind;
        EXPECT_EQ(nullptr, sent[0].app);
        EXPECT_EQ(2u, sent[0].type);
        EXPECT_EQ(expected, sent[0].topic) << kind;
    }
    EXPECT_TRUE(dlgtest::named(topLevel(), "error").empty()) << "no box while help is taken";
}

// Order of choice for an enrollment: the index goes first, as type 4, then the help file, as type
// 2, both on behalf of the application. With neither set, the default page goes out with a null
// app. In the first case both are set and only the index is sent.
TEST_F(DialogBase, AnEnrollmentsHelpIndexThenHelpFileThenTheDefaultGoOut) {
    // A made-up address that serves as an identity to compare in the recorded requests; there is
    // no App behind it.
    App* app = reinterpret_cast<App*>(0x1000);
    struct Case {
        const char* index;
        const char* file;
        App* expectedApp;
        unsigned long type;
        std::string topic;
    };
    const Case cases[] = {
        {"Index/app.idx", "Dialogs/app.dbx", app, 4, "Index/app.idx"},
        {nullptr, "Dialogs/app.dbx", app, 2, "Dialogs/app.dbx"},
        {nullptr, nullptr, nullptr, 2, "Dialogs/apdflt.dbx"},
    };
    for (const Case& c : cases) {
        Enrollment e(4);
        e.application_ = app;
        // The fields get heap copies because the test releases them with free() below. Null is
        // passed on as it is, since strdup must not be given a null pointer.
        e.helpIndex_ = c.index != nullptr ? strdup(c.index) : nullptr;
        e.helpFile_ = c.file != nullptr ? strdup(c.file) : nullptr;
        sent.clear();
        // Kind 12 alone would lead to the undef page. The last case expects apdflt instead, which
        // shows that a given enrollment decides the topic even when it names no help at all.
        showHelpFor(12, &e);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(c.expectedApp, sent[0].app);
        EXPECT_EQ(c.type, sent[0].type);
        EXPECT_EQ(c.topic, sent[0].topic);
        // The records' fake destructor frees nothing.
        free(e.helpIndex_);
        free(e.helpFile_);
    }
}

TEST_F(DialogBase, HelpThatNobodyTakesShowsMessageSix) {
    // Makes the recorder refuse the request, which is what brings up the error box.
    helpResult = -1;
    Probe* d = new Probe(topLevel(), "helpless", 40);
    ASSERT_TRUE(waitViewable(d->formDialog));
    std::string shown;
    // The test waits in the error box's loop: a timer reads and answers it.
    dlgtest::Poll::every(app(), [&] {
        Widget box = dlgtest::boxNamed(topLevel(), "error");
        if (box == nullptr) return false;
        Widget ok = XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON);
        if (!dlgtest::viewable(ok)) return false;
        // Read before the button is pressed, because the box is finished once it has its answer.
        shown = dlgtest::stringResource(box, XmNmessageString);
        dlgtest::pressNow(ok);
        return true;
    });
    Dialog::helpCB(nullptr, d, nullptr);
    EXPECT_EQ("Unable to display help information.", shown);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Dialogs/dislgnd.dbx", sent[0].topic);
}

// An unattended dialog is a plain object: no widgets, no title and no place in the list of open
// dialogs. Its methods must still be callable, since callers do not ask for the mode first.
TEST_F(DialogBase, UnattendedModeSetToTheEmptyStringBuildsAndListsNothing) {
    // Both the list pointer and its size are kept, as the list may not exist yet. The test then
    // shows that no list was created and that an existing one did not grow.
    DialogTree* before = Dialog::r_boxes;
    int listedBefore = before != nullptr ? before->size() : 0;
    setenv("ZRUNATTENDED", "", 1);
    auto d = std::make_unique<Probe>(topLevel(), "unattended");
    EXPECT_EQ(nullptr, d->formDialog);
    EXPECT_EQ(nullptr, d->pane());
    EXPECT_EQ(nullptr, d->okButton());
    EXPECT_EQ(nullptr, d->titleString);
    EXPECT_EQ(before, Dialog::r_boxes);
    EXPECT_EQ(listedBefore, before != nullptr ? before->size() : 0);
    EXPECT_FALSE(listed(d.get()));
    // Everything on it is harmless, and its boxes answer 0.
    d->show();
    d->hide();
    d->setBusy(true);
    d->setSensitive(false);
    // With nobody to press a button, a box returns at once with 0. Real buttons answer from 1
    // upwards, so code that tests for a particular button takes no action.
    EXPECT_EQ(0, d->showError("e"));
    EXPECT_EQ(0, d->showWarning("w", false));
    EXPECT_EQ(0, d->showChoice("c", "a", "b", "c", 0));
    Dialog second(6, "second");
    EXPECT_FALSE(listed(&second));
    EXPECT_TRUE(dlgtest::named(topLevel(), "unattended").empty());
    // closeWindow() deletes the dialog itself. The unique_ptr has to give it up first, or it would
    // be deleted a second time at the end of the test.
    d.release()->closeWindow();
    EXPECT_EQ("unattended deleted", events.back());
}

// The answers count the buttons from the left: 1 for the first, 2 for the second and 3 for the
// third, whatever their labels say. "Nowhere" sits on Motif's help button and so answers 3.
TEST_F(DialogBase, TheDialogsBoxesComeUpOverItsFormAndAnswerAsTheirButtons) {
    Probe* d = new Probe(topLevel(), "asker");
    ASSERT_TRUE(waitViewable(d->formDialog));
    struct Case {
        const char* label;
        const char* box;
        unsigned char press;
        std::function<int()> ask;
        int answer;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {"error", "error", XmDIALOG_OK_BUTTON, [d] { return d->showError("Failed."); }, 1, {"OK"}},
        {"warning", "warning", XmDIALOG_CANCEL_BUTTON, [d] { return d->showWarning("Sure?", false); }, 2,
         {"OK", "Cancel"}},
        {"OK-only warning", "warning", XmDIALOG_OK_BUTTON, [d] { return d->showWarning("Note.", true); }, 1, {"OK"}},
        {"choice", "special", XmDIALOG_HELP_BUTTON,
         [d] { return d->showChoice("Which?", "Here", "There", "Nowhere", 0); }, 3, {"Here", "There", "Nowhere"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Widget parent = nullptr;
        std::vector<std::string> labels;
        std::string name = c.box;
        unsigned char press = c.press;
        Widget form = d->formDialog;
        // Installed before c.ask(), which blocks in the box's own loop; this timer is the only
        // thing that can answer it. The parent and labels it finds are written by reference for
        // the checks after the box has returned.
        dlgtest::Poll::every(app(), [&, name, press, form] {
            Widget box = dlgtest::boxNamed(form, name.c_str());
            if (box == nullptr) return false;
            Widget b = XmMessageBoxGetChild(box, press);
            if (!dlgtest::viewable(b)) return false;
            // Two steps up: the parent of a message box is its dialog shell, and the parent of
            // that shell is the widget the box was opened over.
            parent = XtParent(XtParent(box));
            for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON}) {
                Widget w = XmMessageBoxGetChild(box, child);
                // A message box has all three buttons in any case; those not wanted are unmanaged.
                // Counting the managed ones shows that an OK-only warning really offers a single
                // button.
                if (XtIsManaged(w)) labels.push_back(dlgtest::stringResource(w, XmNlabelString));
            }
            dlgtest::pressNow(b);
            return true;
        });
        EXPECT_EQ(c.answer, c.ask());
        EXPECT_EQ(d->formDialog, parent);
        EXPECT_EQ(c.buttons, labels);
    }
    EXPECT_TRUE(listed(d)) << "answering leaves the dialog as it was";
}

TEST_F(DialogBase, BusySensitiveHideAndShowActOnTheDialog) {
    Probe* d = new Probe(topLevel(), "busy");
    ASSERT_TRUE(waitViewable(d->formDialog));
    d->setBusy(true);
    d->setBusy(false);
    d->setSensitive(false);
    // XtIsSensitive also looks at the ancestors, so the button reports insensitive even when only
    // the form above it was switched off.
    EXPECT_FALSE(XtIsSensitive(d->okButton()));
    d->setSensitive(true);
    EXPECT_TRUE(XtIsSensitive(d->okButton()));
    d->hide();
    // Hiding takes effect in the server, so the test waits for it. Showing again must work on the
    // same form.
    ASSERT_TRUE(pumpUntil([&] { return !dlgtest::viewable(d->formDialog); }));
    d->show();
    EXPECT_TRUE(waitViewable(d->formDialog));
    // An X resource of 0 is None, so any other value means that a cursor was created.
    EXPECT_NE(0u, Dialog::busyCursor());
}

// A dialog that hides on a closing map (as the help dialogs do).
class Hider : public Probe {
public:
    using Probe::Probe;
    // Replaces the Probe version without calling it, so neither "mapClosing" nor "cancel" is
    // logged and the dialog is not deleted.
    void mapClosing() override {
        events.push_back(name_ + " hides");
        hide();
    }
};

// The walk takes the dialogs in the order they were opened. a and b go through mapClosing, cancel
// and deletion, while h between them only hides, so one dialog is left in the list with its form
// unmanaged.
TEST_F(DialogBase, AClosingMapDeletesOrdinaryDialogsAndLeavesHidersListed) {
    Probe* a = new Probe(topLevel(), "a");
    Hider* h = new Hider(topLevel(), "h");
    Probe* b = new Probe(topLevel(), "b");
    Dialog::closeAllDialogs();
    EXPECT_EQ((std::vector<std::string>{"a mapClosing", "a cancel", "a deleted", "h hides", "b mapClosing",
                                        "b cancel", "b deleted"}),
              events);
    EXPECT_TRUE(listed(h));
    EXPECT_EQ(1, Dialog::r_boxes->size());
    pumpPending();
    EXPECT_TRUE(dlgtest::named(topLevel(), "a").empty());
    EXPECT_FALSE(XtIsManaged(h->formDialog));
    (void)a;
    (void)b;
}

// Trace: the hook of first cancels second, which is deleted and leaves the list; then first
// cancels itself, and the walk goes on with third. The log has no "second mapClosing", so the walk
// did not use the pointer it would have followed before.
TEST_F(DialogBase, ADialogClosingTheNextOneDuringTheWalkSkipsItInsteadOfCallingAFreedDialog) {
    // The description cancels its attribute dialog, which the walk's cursor
    // points to next.
    Probe* first = new Probe(topLevel(), "first");
    Probe* second = new Probe(topLevel(), "second");
    new Probe(topLevel(), "third");
    first->onMapClosing = [second](Probe*) { second->cancelAction(); };
    Dialog::closeAllDialogs();
    EXPECT_EQ((std::vector<std::string>{"first mapClosing", "second cancel", "second deleted", "first cancel",
                                        "first deleted", "third mapClosing", "third cancel", "third deleted"}),
              events);
    EXPECT_EQ(0, Dialog::r_boxes->size());
}

// Here the removed entry lies behind the walk. first logs cancel twice: once from its own turn,
// where keepOnCancel holds it, and once from the hook of second, which lifts the hold and deletes
// it. second is still called just once and the list ends empty.
TEST_F(DialogBase, ADialogClosingAnEarlierOneDuringTheWalkCallsEachOnce) {
    Probe* first = new Probe(topLevel(), "first");
    Probe* second = new Probe(topLevel(), "second");
    // first's own close keeps it (it only hides), so second can close it.
    first->onMapClosing = [](Probe* p) { p->keepOnCancel = true; };
    second->onMapClosing = [first](Probe*) {
        first->keepOnCancel = false;
        first->cancelAction();
    };
    Dialog::closeAllDialogs();
    EXPECT_EQ((std::vector<std::string>{"first mapClosing", "first cancel", "second mapClosing", "first cancel",
                                        "first deleted", "second cancel", "second deleted"}),
              events);
    EXPECT_EQ(0, Dialog::r_boxes->size());
}

// Being told of a snapshot's end and being closed are separate things. These probes have no hook,
// so they stay open and listed as dialogs, and only the snapshot list is emptied.
TEST_F(DialogBase, ASnapshotCloseEndsEachSnapshotDialogOnceAndEmptiesTheList) {
    Probe* a = new Probe(topLevel(), "snapA");
    Probe* plain = new Probe(topLevel(), "plain");
    Probe* b = new Probe(topLevel(), "snapB");
    a->registerSnapshotDialog();
    b->registerSnapshotDialog();
    // Registered twice on purpose: the log must still show a single call for snapB.
    b->registerSnapshotDialog();
    EXPECT_TRUE(snapshotListed(a));
    EXPECT_FALSE(snapshotListed(plain));
    Dialog::closeSnapshotDialogs();
    EXPECT_EQ((std::vector<std::string>{"snapA snapshotClosing", "snapB snapshotClosing"}), events);
    EXPECT_EQ(0, Dialog::snap_boxes->size());
    // A second snapshot close finds nobody; a later close removes nothing.
    Dialog::closeSnapshotDialogs();
    EXPECT_EQ(2u, events.size());
    // This dialog is no longer in the snapshot list, so its close has nothing to take out there
    // and must still delete it normally.
    a->closeWindow();
    EXPECT_EQ("snapA deleted", events.back());
    EXPECT_TRUE(listed(b));
    EXPECT_TRUE(listed(plain));
}

TEST_F(DialogBase, ASnapshotDialogClosingTheNextOneOnTheSnapshotsCloseSkipsIt) {
    Probe* a = new Probe(topLevel(), "snapA");
    Probe* b = new Probe(topLevel(), "snapB");
    a->registerSnapshotDialog();
    b->registerSnapshotDialog();
    // The hook closes the neighbour first and itself last, since its own close can delete the
    // Probe that the hook belongs to. snapB is deleted without a snapshotClosing entry, which
    // shows that the walk skipped it.
    a->onSnapshotClosing = [b](Probe* self) {
        b->closeWindow();
        self->closeWindow();
    };
    Dialog::closeSnapshotDialogs();
    EXPECT_EQ((std::vector<std::string>{"snapA snapshotClosing", "snapB deleted", "snapA deleted"}), events);
    EXPECT_EQ(0, Dialog::snap_boxes->size());
    EXPECT_EQ(0, Dialog::r_boxes->size());
}

TEST_F(DialogBase, ASnapshotDialogThatClosesLeavesTheSnapshotList) {
    Probe* a = new Probe(topLevel(), "snap");
    a->registerSnapshotDialog();
    // Unlike closeWindow(), dismiss() deletes only the dialog object and takes it off the lists.
    // The widget tree stays behind, is found again by name and has to be destroyed separately.
    a->dismiss();
    EXPECT_EQ(0, Dialog::snap_boxes->size());
    EXPECT_EQ("snap deleted", events.back());
    // Dismissed: its widgets stay for whoever owns them.
    std::vector<Widget> left = dlgtest::named(topLevel(), "snap");
    ASSERT_EQ(1u, left.size());
    destroyDialogWidget(left[0]);
    // Null is passed as well, because a caller may have no widget left to destroy.
    destroyDialogWidget(nullptr);
}

// A given OK callback that runs the probe's OK action itself.
void givenAsking(Widget, XtPointer d, XtPointer) { static_cast<Probe*>(d)->okAction(); }

// The OK action is still on the stack, inside the box's loop, when the dialog is closed. The box
// must then return 0, the action must be able to finish on a live object, and only afterwards may
// the dialog be deleted.
TEST_F(DialogBase, ADialogClosedWhileItsOkWaitsInABoxIsFreedAfterTheBoxReturns) {
    struct Case {
        const char* label;
        XtCallbackProc ok;
        bool closeByTimer;  // else by a second dialog's action run from the timer
    };
    const Case cases[] = {
        {"default OK, the map closes", nullptr, true},
        {"given OK callback, the map closes", givenAsking, true},
        {"default OK, another dialog dismisses it", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        Probe* d = new Probe(topLevel(), "deleteMap", 6, "Map X", Probe::okCancelHelp, c.ok);
        // -1 is no answer a box gives, so finding 0 later proves that showWarning did return.
        int answer = -1;
        d->onOk = [&](Probe* p) {
            events.push_back("asking");
            answer = p->showWarning("Delete the map?", false);
            events.push_back("answered " + std::to_string(answer));
            // A box cut short answers 0, which is not the 1 of the OK button, so the action stops
            // here. "deleting the map" must therefore never show up in the log.
            if (answer != 1) return;
            events.push_back("deleting the map");
        };
        // While the question waits, a timer closes the map (or the dialog).
        dlgtest::Poll::every(app(), [&] {
            if (dlgtest::boxNamed(d->formDialog, "warning") == nullptr) return false;
            events.push_back("closing");
            if (c.closeByTimer)
                Dialog::closeAllDialogs();
            else
                d->closeWindow();
            return true;
        });
        clickButton(d, "ok");
        ASSERT_TRUE(pumpUntil([&] { return !events.empty() && events.back() == "deleteMap deleted"; }));
        std::vector<std::string> expected = {"deleteMap ok", "asking", "closing"};
        if (c.closeByTimer) {
            expected.push_back("deleteMap mapClosing");
            expected.push_back("deleteMap cancel");
        }
        // The order of these two is the point of the test: the action logs its answer first and
        // the dialog is freed after it. The other way round would mean that the action ran on a
        // deleted object.
        expected.insert(expected.end(), {"answered 0", "deleteMap deleted"});
        EXPECT_EQ(expected, events);
        EXPECT_EQ(0, answer);
        EXPECT_EQ(0, Dialog::r_boxes->size());
        pumpPending();
        EXPECT_TRUE(dlgtest::named(topLevel(), "deleteMap").empty());
        EXPECT_TRUE(dlgtest::named(topLevel(), "warning").empty());
    }
}

TEST_F(DialogBase, ADialogClosedByAnotherDialogsWindowEventWhileItsOkWaitsIsFreedAfterwards) {
    // The closing comes from an X event handled inside the box's loop (the
    // window manager's close of another dialog), not from a timer.
    Probe* d = new Probe(topLevel(), "waiting");
    Probe* other = new Probe(topLevel(), "other");
    // Without a window manager the two would overlap.
    XtVaSetValues(other->formDialog, XmNdefaultPosition, False, XmNx, 700, XmNy, 500, nullptr);
    // p is used here only through the call that waits. The hook itself is a member of the waiting
    // dialog, so that object has to outlive the return from the box.
    d->onOk = [&](Probe* p) {
        events.push_back("answered " + std::to_string(p->showWarning("Delete the map?", false)));
    };
    // other's Cancel closes the waiting dialog first.
    other->keepOnCancel = true;
    ASSERT_TRUE(waitViewable(XtParent(other->formDialog)));
    Widget otherShell = XtParent(other->formDialog);
    bool sent = false;
    // Waits until the question is up, so the close reaches other while the OK of d is certainly
    // inside the loop. The chain is then: window manager message, Cancel of other, otherCloses,
    // closeWindow() on d.
    dlgtest::Poll::every(app(), [&] {
        if (dlgtest::boxNamed(d->formDialog, "warning") == nullptr) return false;
        if (!sent) {
            otherCloses = d;
            dlgtest::sendWmDelete(otherShell);
            sent = true;
        }
        return true;
    });
    clickButton(d, "ok");
    // Searches the log instead of looking at its last entry, because the entries of other stand in
    // the same log.
    ASSERT_TRUE(pumpUntil([&] { return std::find(events.begin(), events.end(), "waiting deleted") != events.end(); }))
        << ::testing::PrintToString(events);
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "answered 0"));
    otherCloses = nullptr;
}

// The choice is made while the dialog is still open, so its answer, 3 for the third button, must
// reach the caller unchanged even though the action closes the dialog straight afterwards.
TEST_F(DialogBase, AnAnswerGivenBeforeTheDialogClosesStillCounts) {
    Probe* d = new Probe(topLevel(), "asks");
    int answer = -1;
    d->onOk = [&](Probe* p) {
        answer = p->showChoice("Which?", "One", "Two", "Three", XmDIALOG_HELP_BUTTON);
        // Inside the OK callback a close only marks the object for deletion, so the second call
        // below still finds it alive, and it must not lead to a second deletion.
        p->closeWindow();
        // Closing twice (the action's own close after the map's) is harmless.
        p->closeWindow();
    };
    dlgtest::answerWhenUp(app(), topLevel(), "special", XmDIALOG_HELP_BUTTON);
    clickButton(d, "ok");
    ASSERT_TRUE(pumpUntil([&] { return !events.empty() && events.back() == "asks deleted"; }));
    EXPECT_EQ(3, answer);
}

// A callback off the button row (a list, a text field, a panel button) holds
// the dialog's scope: a close under it, however deep, frees the dialog only
// when the outermost scope ends, and each scope sees the close.
TEST_F(DialogBase, ADialogClosedUnderNestedScopesLivesUntilTheOutermostEnds) {
    Probe* d = new Probe(topLevel(), "listed");
    {
        DialogScope outer(d);
        {
            DialogScope inner(d);
            EXPECT_FALSE(inner.closed());
            // The close takes the form and the list entry away at once; only the freeing of the
            // object waits. Code under a scope must therefore ask closed() before it uses the
            // widgets again.
            d->closeWindow();
            EXPECT_TRUE(inner.closed());
        }
        EXPECT_TRUE(outer.closed());
        EXPECT_TRUE(events.empty()) << "the inner end frees nothing";
        EXPECT_EQ(nullptr, d->formDialog);
        EXPECT_EQ(0, Dialog::r_boxes->size());
    }
    // Exactly one deletion, logged as the outer scope ends. d must not be touched from here on.
    EXPECT_EQ((std::vector<std::string>{"listed deleted"}), events);
}

// Keeps only the call with reason 4 and ignores the others made during the drag. The structure is
// copied as a whole, since the call data belongs to the widget that makes the call.
void noteDrop(Widget, XtPointer seen, XtPointer call) {
    auto* cbs = static_cast<XzrDragDropCallbackStruct*>(call);
    if (cbs != nullptr && cbs->reason == 4) *static_cast<XzrDragDropCallbackStruct*>(seen) = *cbs;
}

TEST_F(DialogBase, ToolDropsStillWorkOnceADialogHasTurnedMotifsDragProtocolsOff) {
    // The dialog's build turns the toolkit's drag and drop off for the
    // display; the palette's boxes drag by their own means.
    Probe* d = new Probe(topLevel(), "target");
    ASSERT_TRUE(waitViewable(d->formDialog));
    unsigned char initiator = 0;
    XtVaGetValues(XmGetXmDisplay(display()), XmNdragInitiatorProtocolStyle, &initiator, nullptr);
    // Without this the drag below would prove nothing, so the test stops if the protocols are
    // still on.
    ASSERT_EQ(XmDRAG_NONE, initiator);
    // A separate shell, placed away from the dialog so that neither covers the other and the drag
    // really passes from one window to another.
    Widget palette = XtVaAppCreateShell("palette", "Palette", topLevelShellWidgetClass, display(), XmNx, 700, XmNy,
                                        600, nullptr);
    Widget box = XtVaCreateManagedWidget("tool", xzrBoxWidgetClass, palette, XtNwidth, 80, XtNheight, 50,
                                         "treatDrag", True, nullptr);
    // Starts zeroed, so its reason cannot be 4 until noteDrop has copied a drop into it.
    XzrDragDropCallbackStruct dropped{};
    XtAddCallback(box, const_cast<char*>("dropCallback"), noteDrop, &dropped);
    XtRealizeWidget(palette);
    ASSERT_TRUE(waitViewable(box));
    pumpPending();
    int fromX = 0, fromY = 0, toX = 0, toY = 0;
    centreOf(box, &fromX, &fromY);
    centreOf(d->okButton(), &toX, &toY);
    ASSERT_TRUE(dragBoxTo(box, fromX, fromY, toX, toY, [&] { return dropped.reason == 4; }));
    EXPECT_EQ(toX, dropped.x);
    EXPECT_EQ(toY, dropped.y);
    // The drop names the top-level window under it: the dialog's shell.
    EXPECT_EQ(XtParent(d->formDialog), dropped.widget);
    // The palette is no dialog and no dialog close reaches it, so the test destroys it itself.
    XtDestroyWidget(palette);
}

}  // namespace
