/*
 * Builds the configuration window and carries out its buttons. The window is laid out from a
 * shpdata record, whose address is stored in the form's userData; callbacks climb from their
 * widget to that form to find it. Radio buttons change the record at once, while the three text
 * fields are read only when Apply is pressed. Apply then checks the fields, writes the settings
 * file, updates the record and applies the monitor control, in that order, and stops at the first
 * step that fails. Without root's rights the window only shows the settings.
 */
#include "shpmon_window.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "apply_check.h"
#include "shpmon_control.h"
#include "widgets/Help.h"
#include "xhf_text.h"
#include "xrdshpmon_msg.h"

namespace {

const char* const kHelpTopic = "shpmon/Dialogs/xrdshpmon.dbx";

const char* text(int n, const char* fallback) { return _xkq_libMsg(1, n, fallback); }

// Works for a widget at any depth below the form, because gettopform climbs to the form where
// createwindow stored the record. A widget outside that form would not lead to it.
shpdata* recordOf(Widget w) {
    XtPointer data = nullptr;
    XtVaGetValues(gettopform(w), XmNuserData, &data, nullptr);
    return static_cast<shpdata*>(data);
}

// The client data is a small integer carried in the pointer, not an address; the numbers are those
// given in pushbuttons.
void buttoncallback(Widget w, XtPointer client, XtPointer) {
    shpdata* data = recordOf(w);
    switch (reinterpret_cast<long>(client)) {
    case 0: issuecommand(data); break;
    // quit does not return, so control cannot fall into the help case.
    case 1: quit(data);
    case 2: help_CB(w, const_cast<char*>(kHelpTopic), nullptr); break;
    default: break;
    }
}

void monitorcallback(Widget w, XtPointer client, XtPointer call) {
    auto* state = static_cast<XmToggleButtonCallbackStruct*>(call);
    // A radio box reports a choice twice, once for the button that goes off and once for the one
    // that goes on. Only the latter may change the record, or the old choice could overwrite the
    // new one.
    if (state && !state->set) return;
    shpdata* data = recordOf(w);
    long index = reinterpret_cast<long>(client);
    data->monitor = static_cast<MonitorMode>(index);
    // Index 2 is the third button, "No Monitor". Choosing one of the other two clears the request
    // again, so nothing is stopped unless that button is the one set when Apply is pressed.
    data->flag.stopRequested = index == 2;
}

void notificationcallback(Widget w, XtPointer client, XtPointer call) {
    auto* state = static_cast<XmToggleButtonCallbackStruct*>(call);
    if (state && !state->set) return;
    // The index is the stored value: 0 for message windows, 1 for events.
    recordOf(w)->notification = static_cast<int>(reinterpret_cast<long>(client));
}

// The caller owns the string and frees it with XmStringFree; the widgets here keep their own copy,
// so it can be freed as soon as the widget exists.
XmString compound(const char* s) { return XmStringCreateLocalized(const_cast<char*>(s)); }

// The text colour of the window: the one the toolkit works out from the
// window's grey, as the shell's colours were recalculated from it.
Pixel normalForeground(Widget w, Pixel bg) {
    Pixel fg = 0, top = 0, bottom = 0, select = 0;
    Colormap colormap = 0;
    // The colours must be allocated in the colormap the widget uses, since a pixel value means
    // nothing in another one. Of the four results only the foreground is used.
    XtVaGetValues(w, XmNcolormap, &colormap, nullptr);
    XmGetColors(XtScreen(w), colormap, bg, &fg, &top, &bottom, &select);
    return fg;
}

// Sets no attachments: the caller places the label once its neighbours exist.
Widget labelGadget(Widget form, const char* name, const char* label, Pixel bg) {
    XmString s = compound(label);
    Widget w = XtVaCreateManagedWidget(name, xmLabelGadgetClass, form, XmNlabelString, s, XmNbackground, bg,
                                       XmNhighlightThickness, 0, XmNshadowThickness, 0, nullptr);
    XmStringFree(s);
    return w;
}

Widget separator(Widget form, const char* name, Widget above, Pixel bg) {
    return XtVaCreateManagedWidget(name, xmSeparatorGadgetClass, form, XmNbackground, bg, XmNtopAttachment,
                                   XmATTACH_WIDGET, XmNtopWidget, above, XmNleftAttachment, XmATTACH_FORM,
                                   XmNrightAttachment, XmATTACH_FORM, nullptr);
}

// A radio box of buttons named "radioButton", the one of `selected` set;
// each button's value-changed callback gets its index.
Widget radioBox(Widget form, const char* name, unsigned char orientation, const std::initializer_list<int>& texts,
                const std::initializer_list<const char*>& fallbacks, int selected, XtCallbackProc cb, Pixel bg) {
    // The box is created unmanaged and managed only after its buttons are in, so its size is
    // worked out once for the whole set.
    Widget box = XtVaCreateWidget(name, xmRowColumnWidgetClass, form, XmNradioBehavior, True, XmNradioAlwaysOne,
                                  True, XmNorientation, orientation, XmNbackground, bg, XmNforeground,
                                  normalForeground(form, bg), XmNhighlightThickness, 0, XmNshadowThickness, 0, nullptr);
    // The fallbacks are walked in step with the message numbers, so both lists must have the same
    // length; a shorter fallback list would be read past its end.
    auto fb = fallbacks.begin();
    long i = 0;
    for (int n : texts) {
        XmString s = compound(text(n, *fb++));
        Widget b = XtVaCreateManagedWidget("radioButton", xmToggleButtonWidgetClass, box, XmNlabelString, s,
                                           XmNindicatorType, XmONE_OF_MANY, XmNset, i == selected ? True : False,
                                           XmNbackground, bg, XmNforeground, normalForeground(box, bg), nullptr);
        XmStringFree(s);
        // The buttons share one name, so the callback tells them apart by position, not by message
        // number: in the list 7, 8, 10 the message 10 has index 2. Reordering a list changes what
        // the callbacks store.
        XtAddCallback(b, XmNvalueChangedCallback, cb, reinterpret_cast<XtPointer>(i));
        ++i;
    }
    XtManageChild(box);
    return box;
}

// A labelled field: the editable field named after its label at the form's
// right edge, under the previous row's field, and the label from the form's
// left edge to the field, aligned with it.
Widget createfield(Widget form, const char* label, Widget previous, int value, Pixel bg) {
    // The field comes before its label, because the label's right, top and bottom edges are
    // attached to it.
    Widget field = XtVaCreateManagedWidget(label, xmTextFieldWidgetClass, form, XmNbackground, bg,
                                           XmNrightAttachment, XmATTACH_FORM, XmNcolumns, 10, nullptr);
    // Without a previous field the top is left open, and the caller has to attach it.
    if (previous) XtVaSetValues(field, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, previous, nullptr);
    XmString s = compound(label);
    XtVaCreateManagedWidget(label, xmLabelGadgetClass, form, XmNlabelString, s, XmNalignment,
                            XmALIGNMENT_END, XmNbackground, bg, XmNleftAttachment, XmATTACH_FORM,
                            XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, field, XmNtopAttachment,
                            XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, field, XmNbottomAttachment,
                            XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, field, XmNhighlightThickness, 0,
                            XmNshadowThickness, 0, nullptr);
    XmStringFree(s);
    XhfTextFieldWriteInt(field, value, true);
    return field;
}

// The table ends at the entry whose label is null, and the button at index i spans the positions i
// to i + 1. The bar stays unmanaged until the fraction base is known, since the positions have no
// meaning before that. Only a form as parent gets the attachments to its left, right and bottom
// edges.
Widget createbuttonbar(Widget parent, const char* name, const PushButtonEntry* table, int hOffset, int vOffset,
                       Pixel bg) {
    Widget bar = XtVaCreateWidget(name, xmFormWidgetClass, parent, XmNbackground, bg, XmNforeground,
                                  normalForeground(parent, bg), nullptr);
    if (XmIsForm(parent))
        XtVaSetValues(bar, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                      XmNrightAttachment, XmATTACH_FORM, nullptr);
    int count = 0;
    for (; table[count].label; ++count) {
        XmString s = compound(table[count].label);
        Widget b = XtVaCreateManagedWidget(
            table[count].label, xmPushButtonGadgetClass, bar, XmNlabelString, s, XmNbackground, bg,
            XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, count, XmNrightAttachment, XmATTACH_POSITION,
            XmNrightPosition, count + 1, XmNleftOffset, hOffset, XmNrightOffset, hOffset, XmNtopAttachment,
            XmATTACH_FORM, XmNtopOffset, vOffset, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, vOffset,
            nullptr);
        XmStringFree(s);
        XtAddCallback(b, XmNactivateCallback, table[count].callback, table[count].clientData);
    }
    // With the base equal to the number of buttons each gets an equal share: three buttons span 0
    // to 1, 1 to 2 and 2 to 3 thirds of the width.
    XtVaSetValues(bar, XmNfractionBase, count, nullptr);
    XtManageChild(bar);
    return bar;
}

}  // namespace

const char* bName = text(1, "Monitor File System & Paging Space");
// The order matters twice: the numbers select the case in buttoncallback, and createwindow greys
// out the bar's first child as Apply. The row of nulls ends the loop in createbuttonbar.
PushButtonEntry pushbuttons[4] = {
    {text(2, "Apply"), buttoncallback, reinterpret_cast<XtPointer>(0L)},
    {text(3, "Cancel"), buttoncallback, reinterpret_cast<XtPointer>(1L)},
    {text(4, "Help"), buttoncallback, reinterpret_cast<XtPointer>(2L)},
    {nullptr, nullptr, nullptr},
};

// Stops at the widget directly below the nearest shell, so a button in the bar leads through the
// bar to the form. A null widget gives null.
Widget gettopform(Widget w) {
    while (w && XtParent(w) && !XtIsShell(XtParent(w))) w = XtParent(w);
    return w;
}

// The shell, the background, the flags and the starting values must be in the record before this
// call. The form keeps the record's address, not a copy, so the record has to live as long as the
// window does.
void createwindow(shpdata* data) {
    const Pixel bg = data->background;
    // Labels and buttons are gadgets: they draw in the form's colours.
    Widget form = XtVaCreateWidget(
        "form", xmFormWidgetClass, data->shell, XmNbackground, bg, XmNforeground, normalForeground(data->shell, bg),
        XtVaTypedArg, XmNbuttonFontList, XmRString,
        "fixed", 6, XtVaTypedArg, XmNlabelFontList, XmRString, "fixed", 6, XtVaTypedArg, XmNtextFontList,
        XmRString, "fixed", 6, XmNhorizontalSpacing, 5, XmNverticalSpacing, 5, XmNuserData, data, nullptr);

    // Stays null when there is no status box, and the first field is then attached to the form's
    // top edge instead of the separator.
    Widget above = nullptr;
    if (data->flag.showStatus) {
        Widget status = labelGadget(form, "statuslabel", text(6, "File System & Paging Space Monitor Status:"), bg);
        XtVaSetValues(status, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
        // The record's monitor mode is used as the index of the button to set, so the order of
        // these texts has to match the values of MonitorMode.
        data->statusBox = radioBox(form, "statusbox", XmVERTICAL, {7, 8, 10},
                                   {"Monitor With Dynamic Increase", "Monitor Without Dynamic Increase", "No Monitor"},
                                   data->monitor, monitorcallback, bg);
        XtVaSetValues(data->statusBox, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, status, XmNleftAttachment,
                      XmATTACH_FORM, XmNleftOffset, 30, nullptr);
        above = separator(form, "sep1", data->statusBox, bg);
    }

    // Given no previous field, because what stands above it depends on the status box; the top is
    // attached just below.
    data->fsField = createfield(form, text(11, "File System Threshold (% used):"), nullptr, data->fsThreshold, bg);
    if (above)
        XtVaSetValues(data->fsField, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, nullptr);
    else
        XtVaSetValues(data->fsField, XmNtopAttachment, XmATTACH_FORM, nullptr);
    data->pagingField =
        createfield(form, text(12, "Paging Space Threshold (% used):"), data->fsField, data->pagingThreshold, bg);
    data->pollField = createfield(form, text(13, "Polling Interval (seconds):"), data->pagingField,
                                  data->pollingRate, bg);
    Widget sep2 = separator(form, "sep2", data->pollField, bg);

    data->noticeBox = radioBox(form, "noticebox", XmHORIZONTAL, {14, 15}, {"Message Windows", "Events"},
                               data->notification, notificationcallback, bg);
    XtVaSetValues(data->noticeBox, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sep2, XmNrightAttachment,
                  XmATTACH_FORM, nullptr);
    Widget notice = labelGadget(form, "statuslabel", text(16, "Notification:"), bg);
    // Its right edge meets the box, so that the form is wide enough for both.
    XtVaSetValues(notice, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget,
                  data->noticeBox, XmNalignment, XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET,
                  XmNtopWidget, data->noticeBox, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget,
                  data->noticeBox, nullptr);
    Widget sep3 = separator(form, "sep3", data->noticeBox, bg);
    Widget messagesLabel = labelGadget(form, "messageslabel", text(17, "Messages:"), bg);
    XtVaSetValues(messagesLabel, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sep3, XmNleftAttachment,
                  XmATTACH_FORM, nullptr);

    // From here the lower part is built upwards: the bar holds to the form's bottom edge, the
    // separator to the bar, and the message text fills what is left between its label and that
    // separator. Extra height given to the window therefore goes to the messages.
    Widget bar = createbuttonbar(form, "buttonbar", pushbuttons, 15, 10, bg);
    Widget sep4 = XtVaCreateManagedWidget("sep4", xmSeparatorGadgetClass, form, XmNbackground, bg,
                                          XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, bar,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                          nullptr);
    data->messages = XtVaCreateManagedWidget(
        "words", xmTextWidgetClass, form, XmNbackground, bg, XmNforeground, normalForeground(form, bg), XmNeditMode,
        XmMULTI_LINE_EDIT, XmNeditable, False,
        XmNcursorPositionVisible, False, XmNrows, 5, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, messagesLabel,
        XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep4, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, nullptr);

    if (!data->flag.root) {
        WidgetList buttons = nullptr;
        // The list belongs to the bar and must not be freed. Its first entry is Apply, as the
        // first row of pushbuttons; Cancel and Help stay usable.
        XtVaGetValues(bar, XmNchildren, &buttons, nullptr);
        XtSetSensitive(buttons[0], False);
        for (Widget f : {data->fsField, data->pagingField, data->pollField}) {
            XmTextFieldSetEditable(f, False);
            XtSetSensitive(f, False);
        }
        XtSetSensitive(data->noticeBox, False);
        // The status box is missing when the window was started with a keyword, so its pointer is
        // checked first.
        if (data->statusBox) XtSetSensitive(data->statusBox, False);
        XhfTextWrite(data->messages, "These fields are read-only.\n", false);
        XhfTextWrite(data->messages, "User must be root to make changes.\n", false);
    } else {
        // A field that takes typing is filled white inside its sunken frame,
        // its text black, so that it does not look like the insensitive
        // fields others see; the frame keeps the shadows worked out for the
        // window's grey.
        for (Widget f : {data->fsField, data->pagingField, data->pollField})
            XtVaSetValues(f, XmNbackground, WhitePixelOfScreen(XtScreen(f)), XmNforeground,
                          BlackPixelOfScreen(XtScreen(f)), nullptr);
    }
    // The form is managed last, when its children and their attachments are complete, so the
    // layout is not redone for each of them.
    XtManageChild(form);
}

// A value that fails the check ends the call with only the messages changed: fields, file, record
// and monitor stay as they are. The fields are rewritten before the file, so after a failed write
// they already show the converted values although the record still holds the old ones.
void issuecommand(shpdata* data) {
    // The button is insensitive for others: a call without root's rights
    // comes from no operator's hand.
    if (!data->flag.root) {
        std::fprintf(stderr, "xrdshpmon: Apply without root's rights\n");
        std::abort();
    }
    XhfTextWrite(data->messages, "", true);
    char* fs = XmTextFieldGetString(data->fsField);
    char* paging = XmTextFieldGetString(data->pagingField);
    char* polling = XmTextFieldGetString(data->pollField);
    ApplyValues values;
    std::string messages;
    bool ok = checkApplyInput(fs, paging, polling, &values, &messages);
    // The toolkit allocated these strings for the caller. checkApplyInput works on std::string
    // copies, so they can go before its result is looked at.
    XtFree(fs);
    XtFree(paging);
    XtFree(polling);
    // Shown on success too: "5 m" as the interval passes the check and leaves a line about its
    // conversion to 300 seconds.
    XhfTextWrite(data->messages, messages.c_str(), false);
    if (!ok) return;

    // The fields now show what was understood, not what was typed: "5 m" becomes 300 and "90abc"
    // becomes 90. A second Apply reads the same values again.
    XhfTextFieldWriteInt(data->fsField, values.fsThreshold, true);
    XhfTextFieldWriteInt(data->pagingField, values.pagingThreshold, true);
    XhfTextFieldWriteInt(data->pollField, values.pollingRate, true);

    ShpSettings s;
    s.fsThreshold = values.fsThreshold;
    s.pagingThreshold = values.pagingThreshold;
    s.pollingRate = values.pollingRate;
    // The radio choices come from the record, where their callbacks have already put them; the
    // thresholds and the interval come from the checked input.
    s.notification = data->notification;
    s.monitor = data->monitor;
    s.origmonitor = data->origmonitor;
    std::string why;
    // A file that could not be written is said, and nothing is claimed: the
    // record and the monitor stay as they were.
    if (!writeShpmonConf(data->paths, s, &why)) {
        XhfTextWrite(data->messages, ("xrdshpmon: " + why + "\n").c_str(), false);
        return;
    }
    data->fsThreshold = values.fsThreshold;
    data->pagingThreshold = values.pagingThreshold;
    data->pollingRate = values.pollingRate;
    XhfTextWrite(data->messages, text(26, "The configuration has been updated.\n"), false);
    // This comes after the file has been written because shpmon reads its settings once, when it
    // starts; one started earlier would run with the old ones.
    std::string control = applyMonitorControl(data->monitor, data->flag.configOnly, data->flag.stopRequested);
    // The text is compared exactly, newline included, to swap in the catalogue's wording. A change
    // to that sentence in applyMonitorControl has to be made here as well, or the untranslated
    // text is shown.
    if (control == "Shpmon has been terminated.\n") control = text(27, "Shpmon has been terminated.\n");
    XhfTextWrite(data->messages, control.c_str(), false);
}
