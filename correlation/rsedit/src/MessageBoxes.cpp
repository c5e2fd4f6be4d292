// Question, warning and slot boxes.
#include "MessageBoxes.h"

#include <X11/Xatom.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/ToggleB.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "NodeKinds.h"
#include "WindowPlace.h"
#include "esemsg.h"

namespace {

// The state a nested loop watches: it ends when the box is answered, taken
// down or destroyed, whatever did it.
struct Wait {
    // Set only by the destroy callback, so true means the widget is gone and must not be touched
    // again. A box that was merely unmanaged leaves it false.
    bool done = false;
    // 0 stands for no answer. AskQuestion knows only 1, for Yes; AskSlot keeps the chosen slot
    // number here, 1 or 2.
    int answer = 0;
};

void markDone(Widget, XtPointer client, XtPointer) { static_cast<Wait*>(client)->done = true; }

// Blocks its caller but goes on dispatching events, timers and other input, so further callbacks
// of the program can run before it returns. The box must be managed before the call, or the loop
// ends at once.
void runUntil(Widget box, Wait& wait) {
    XtAppContext app = XtWidgetToApplicationContext(box);
    // Destruction has to be noticed through a callback because a destroyed widget cannot be asked.
    // The loop tests done first for the same reason: XtIsManaged is then not reached for a box
    // that is gone.
    XtAddCallback(box, XmNdestroyCallback, markDone, &wait);
    while (!wait.done && XtIsManaged(box)) XtAppProcessEvent(app, XtIMAll);
    // The box still exists here and holds the address of a Wait on the caller's stack, so the
    // callback must go before that caller returns.
    if (!wait.done) XtRemoveCallback(box, XmNdestroyCallback, markDone, &wait);
}

// Only records the answer. The message box unmanages itself after its OK or Cancel button (Motif's
// default XmNautoUnmanage), and that ends runUntil. No needs no callback, since answer is still 0.
void answerYes(Widget, XtPointer client, XtPointer) { static_cast<Wait*>(client)->answer = 1; }

// The window manager's close of a box's shell counts as its cancel.
void closeAsCancel(Widget shell, XtCallbackProc proc, XtPointer client) {
    Atom wmDelete = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell, wmDelete, proc, client);
}

// The client is the box, not the shell the callback is called for: runUntil watches whether the
// box is managed.
void unmanageOnClose(Widget, XtPointer client, XtPointer) { XtUnmanageChild(static_cast<Widget>(client)); }

}  // namespace

bool AskQuestion(Widget parent, const char* question) {
    Widget box = XmCreateQuestionDialog(qzplace::visibleWindow(parent), const_cast<char*>("?"), nullptr, 0);
    // The create call returns the message box; its parent is the dialog shell, which placement,
    // the close protocol and the final destroy work on.
    qzplace::placeOverParentOnPopup(XtParent(box));
    XmString msg = XmStringCreateLocalized(const_cast<char*>(question));
    XmString yes = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 48, "Yes")));
    XmString no = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 49, "No")));
    XmString title = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 191, "Question:")));
    // Full application modal keeps input from the program's other windows while the nested loop
    // runs.
    XtVaSetValues(box, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, XmNmessageString, msg, XmNokLabelString, yes,
                  XmNcancelLabelString, no, XmNdialogTitle, title, nullptr);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    Wait wait;
    XtAddCallback(box, XmNokCallback, answerYes, &wait);
    closeAsCancel(XtParent(box), unmanageOnClose, box);
    XtManageChild(box);
    runUntil(box, wait);
    // Motif took its own copies of these strings when the resources were set, so they are freed
    // whatever became of the box.
    XmStringFree(msg);
    XmStringFree(yes);
    XmStringFree(no);
    XmStringFree(title);
    // Destroying the shell takes the box with it. If done is set, something destroyed the box
    // during the loop and the handle is stale.
    if (!wait.done) XtDestroyWidget(XtParent(box));
    return wait.answer == 1;
}

void ShowWarning(Widget parent, const char* message) {
    Widget box = XmCreateWarningDialog(qzplace::visibleWindow(parent), const_cast<char*>("warning"), nullptr, 0);
    qzplace::placeOverParentOnPopup(XtParent(box));
    // XmStringCreateLtoR turns each newline into a line separator, so a message may run over
    // several lines.
    XmString msg = XmStringCreateLtoR(const_cast<char*>(message), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    XmString title = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 7, "Warning:")));
    XtVaSetValues(box, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, XmNmessageString, msg, XmNdialogTitle, title,
                  nullptr);
    XmStringFree(msg);
    XmStringFree(title);
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    // With OK alone left there is nothing to answer; wait only tells whether the box was destroyed
    // in the meantime.
    XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    closeAsCancel(XtParent(box), unmanageOnClose, box);
    Wait wait;
    XtManageChild(box);
    runUntil(box, wait);
    if (!wait.done) XtDestroyWidget(XtParent(box));
}

namespace {

// Shared by the callbacks of one AskSlot call and living on its stack. wait.answer follows the
// radio buttons, while confirmed decides whether that choice counts.
struct SlotWait {
    Wait wait;
    Widget form = nullptr;
    bool confirmed = false;
};

// Unmanages the form rather than destroying it: that ends runUntil, and AskSlot then destroys the
// shell itself.
void slotOk(Widget, XtPointer client, XtPointer) {
    auto* s = static_cast<SlotWait*>(client);
    s->confirmed = true;
    XtUnmanageChild(s->form);
}

// Serves both the Cancel button and the window manager's close. confirmed stays false, which alone
// makes AskSlot return 0.
void slotCancel(Widget, XtPointer client, XtPointer) {
    auto* s = static_cast<SlotWait*>(client);
    s->wait.answer = 0;
    XtUnmanageChild(s->form);
}

// A radio box reports the button going off as well as the one going on, and only the latter
// counts. Choosing the second slot brings button_0 with set 0, which is skipped, and button_1 with
// set 1, which makes the answer 2.
void slotChanged(Widget w, XtPointer client, XtPointer call) {
    auto* s = static_cast<SlotWait*>(client);
    auto* cb = static_cast<XmToggleButtonCallbackStruct*>(call);
    if (!cb->set) return;
    const char* name = XtName(w);
    s->wait.answer = std::strcmp(name, "button_0") == 0 ? 1 : std::strcmp(name, "button_1") == 0 ? 2 : 0;
}

}  // namespace

int AskSlot(Widget parent) {
    SlotWait s;
    // The radio box below starts with its first button set, and no callback reports that initial
    // state. Pressing OK at once must therefore find 1 here.
    s.wait.answer = 1;
    // XmDO_NOTHING stops Motif from reacting to the window manager's close on its own, which
    // leaves slotCancel to take the box down.
    Widget shell = XtVaCreatePopupShell("slotsDialog", xmDialogShellWidgetClass, qzplace::visibleWindow(parent), XmNtitle,
                                        _eseMsg(1, 147, "Multiple Input Node"), XmNminWidth, 250, XmNminHeight, 175,
                                        XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Widget form = XtVaCreateWidget("dialog_form", xmFormWidgetClass, shell, XmNdialogStyle,
                                   XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
    s.form = form;
    qzplace::placeOverParentOnPopup(shell);
    XtVaSetValues(shell, XmNwidth, 250, XmNheight, 175, nullptr);
    closeAsCancel(shell, slotCancel, &s);

    ActionAreaRec items[] = {{_eseMsg(1, 1, "OK"), slotOk, &s}, {_eseMsg(1, 2, "Cancel"), slotCancel, &s}};
    Widget buttons = CreateActionArea(items, 2, form);
    Widget sep = XtVaCreateManagedWidget("dialogSep", xmSeparatorGadgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                         XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                                         XmNbottomWidget, buttons, XmNbottomOffset, 15, nullptr);
    (void)sep;
    XmString text = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 148, "Select Slot Number:")));
    Widget label = XtVaCreateManagedWidget("selectSlotLabel", xmLabelWidgetClass, form, XmNlabelString, text,
                                           XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 15, XmNleftAttachment,
                                           XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                                           XmNrightOffset, 10, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(text);
    XmString one = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 149, "Slot 1")));
    XmString two = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 150, "Slot 2")));
    // The third argument, 0, is the index of the button set at the start. The null after it is the
    // common callback, not needed because slotChanged is added to each button below.
    Widget radio = XmVaCreateSimpleRadioBox(form, const_cast<char*>("selectSlotBox"), 0, nullptr,
                                            XmVaRADIOBUTTON, one, 0, nullptr, nullptr, XmVaRADIOBUTTON, two, 0,
                                            nullptr, nullptr, XmNorientation, XmVERTICAL, XmNfractionBase, 100,
                                            nullptr);
    XmStringFree(one);
    XmStringFree(two);
    // With a base of 100 the left position of 15 for the radio box is 15 percent of the form's
    // width.
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    XtVaSetValues(radio, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 15, XmNtopAttachment, XmATTACH_WIDGET,
                  XmNtopWidget, label, nullptr);
    // The buttons are named button_0 and button_1; each reports by its name.
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(radio, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i) XtAddCallback(kids[i], XmNvalueChangedCallback, slotChanged, &s);
    XtManageChild(radio);
    // Managing the form pops up its dialog shell, so it waits until all children and callbacks are
    // in place.
    XtManageChild(form);
    runUntil(form, s.wait);
    if (!s.wait.done) XtDestroyWidget(shell);
    // Only OK answers: a box that went any other way was not answered.
    return s.confirmed ? s.wait.answer : 0;
}

// Walks the format itself, so percent signs in the text come out as typed: "%s: 100%%" with the
// text "a%s" gives "a%s: 100%". Each "%s" takes the same text and a null text adds nothing. Other
// sequences are copied unchanged, as is a lone "%" at the end, where p[1] is the terminating zero.
std::string formatMessage(int number, const char* format, const char* text) {
    const char* f = _eseMsg(1, number, format);
    std::string out;
    for (const char* p = f; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += text ? text : "";
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Works as the text-only overload does, but the value fills the first "%d" alone; a later one
// stays as it is, so "%d of %d" with 3 gives "3 of %d".
std::string formatMessage(int number, const char* format, int value, const char* text) {
    const char* f = number ? _eseMsg(1, number, format) : format;
    std::string out;
    bool usedValue = false;
    for (const char* p = f; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd' && !usedValue) {
            out += std::to_string(value);
            usedValue = true;
            ++p;
        } else if (p[0] == '%' && p[1] == 's') {
            out += text ? text : "";
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
