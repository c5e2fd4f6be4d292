/*
 * Builds the rows that Motif form dialogs are made of and moves text and menu choices in and out
 * of them. The row builders create a widget, then place it with below for the vertical order and
 * span for the horizontal extent, so a dialog is laid out by passing each row as the "above" of
 * the next. Positions run from 0 to 100 and assume a form whose fraction base is 100. Labels go
 * through the message catalog, with the given text as the default. OptionMenu keeps buttons and
 * codes in parallel, which lets current and show translate between the two.
 */
#include "DialogFields.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>

#include <cerrno>
#include <cstdlib>

#include "esemsg.h"

namespace dialogfields {

// XmTextGetString hands over an allocated string, so it is copied and then released with XtFree,
// which accepts null.
std::string textOf(Widget w) {
    char* t = XmTextGetString(w);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
}

void setText(Widget w, const std::string& s) { XmTextSetString(w, const_cast<char*>(s.c_str())); }

// Reads the number at the start and ignores the rest: "12abc" gives 12 and true, "abc" gives 0 and
// also true. False means out of range, with *out clamped to the nearest long limit.
bool leadingNumber(const std::string& s, long* out) {
    // strtol leaves errno alone on success, so an old ERANGE would otherwise look like an
    // overflow.
    errno = 0;
    *out = std::strtol(s.c_str(), nullptr, 10);
    return errno != ERANGE;
}

// Text without a leading number, including empty text, gives 0.
int leadingInt(Widget text) { return std::atoi(textOf(text).c_str()); }

// The ends 0 and 100 attach to the form's edges and use the margin; positions in between ignore
// it. For example, 0 to 70 ties the left side to the form and the right side to position 70.
void span(Widget w, int from, int to, int margin) {
    if (from == 0)
        XtVaSetValues(w, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, margin, nullptr);
    else
        XtVaSetValues(w, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, from, nullptr);
    if (to == 100)
        XtVaSetValues(w, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, margin, nullptr);
    else
        XtVaSetValues(w, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, to, nullptr);
}

// A null above puts the widget at the top of the form. Otherwise above must be a child of the same
// form, as Motif requires for widget attachments.
void below(Widget w, Widget above, int offset) {
    if (above)
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, offset, nullptr);
    else
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, offset, nullptr);
}

SelectRow selectRow(Widget form, Widget above, int aboveOffset, const char* textName, const char* buttonName,
                    bool editable, XtCallbackProc select, XtPointer client, const char* formName) {
    SelectRow row{};
    row.text = XtVaCreateManagedWidget(textName, xmTextWidgetClass, form, XmNeditable, editable ? True : False,
                                       nullptr);
    below(row.text, above, aboveOffset);
    span(row.text, 0, 70);
    // The button gets a form of its own over the right 30 percent, attached below the same widget
    // as the text, and fills it on all four sides.
    Widget box = XtVaCreateManagedWidget(formName, xmFormWidgetClass, form, nullptr);
    below(box, above, aboveOffset);
    span(box, 70, 100);
    XmString s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 22, "Select...")));
    row.button = XtVaCreateManagedWidget(buttonName, xmPushButtonWidgetClass, box, XmNlabelString, s,
                                         XmNmarginHeight, 5, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                         XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_FORM, nullptr);
    XmStringFree(s);
    // A null select leaves the button without a callback.
    if (select) XtAddCallback(row.button, XmNactivateCallback, select, client);
    return row;
}

Widget rowLabel(Widget form, Widget above, int aboveOffset, const char* name, int number, const char* text) {
    // Number 0 skips the catalog and uses the text as given.
    XmString s = XmStringCreateLocalized(const_cast<char*>(number ? _eseMsg(1, number, text) : text));
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, form, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
    below(w, above, aboveOffset);
    span(w, 0, 100);
    return w;
}

Widget rowText(Widget form, Widget above, int aboveOffset, const char* name) {
    Widget w = XtVaCreateManagedWidget(name, xmTextWidgetClass, form, nullptr);
    below(w, above, aboveOffset);
    span(w, 0, 100);
    return w;
}

Widget separator(Widget form, Widget above, int offset, const char* name) {
    Widget w = XtVaCreateManagedWidget(name, xmSeparatorGadgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                       XmNrightAttachment, XmATTACH_FORM, nullptr);
    below(w, above, offset);
    return w;
}

Widget twoWayBox(Widget form, const char* name, Widget above, int firstNumber, const char* first, int secondNumber,
                 const char* second) {
    XmString a = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, firstNumber, first)));
    XmString b = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, secondNumber, second)));
    Widget box = XmVaCreateSimpleRadioBox(form, const_cast<char*>(name), 0, nullptr, XmVaRADIOBUTTON, a, 0, nullptr,
                                          nullptr, XmVaRADIOBUTTON, b, 0, nullptr, nullptr, XmNorientation,
                                          XmVERTICAL, nullptr);
    XmStringFree(a);
    XmStringFree(b);
    below(box, above, 0);
    XtVaSetValues(box, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 15, nullptr);
    // The simple radio box is created unmanaged, so its attachments are in place before it
    // appears.
    XtManageChild(box);
    return box;
}

// Looks up the button the menu currently shows. If none matches, the first code is returned, or 0
// for an empty menu.
int OptionMenu::current() const {
    Widget shown = nullptr;
    XtVaGetValues(menu, XmNmenuHistory, &shown, nullptr);
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == shown) return codes[i];
    return codes.empty() ? 0 : codes[0];
}

// Selects the item with this code, else the one with the fallback code; if neither exists, the
// menu keeps its selection. The loops don't stop at a match, so the last of several equal codes
// wins.
void OptionMenu::show(int code, int fallback) {
    Widget chosen = nullptr;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (codes[i] == code) chosen = buttons[i];
    if (chosen == nullptr)
        for (size_t i = 0; i < buttons.size(); ++i)
            if (codes[i] == fallback) chosen = buttons[i];
    if (chosen) XtVaSetValues(menu, XmNmenuHistory, chosen, nullptr);
}

OptionMenu optionMenu(Widget form, const std::vector<MenuItem>& items) {
    OptionMenu out;
    Widget pulldown = XmCreatePulldownMenu(form, const_cast<char*>("pulldown"), nullptr, 0);
    for (const MenuItem& item : items) {
        XmString s = XmStringCreateLocalized(
            const_cast<char*>(item.number ? _eseMsg(1, item.number, item.label) : item.label));
        // The code is widened to long before the cast so that it matches the pointer's size on
        // common Unix platforms.
        Widget b = XtVaCreateManagedWidget(item.name, xmPushButtonWidgetClass, pulldown, XmNlabelString, s,
                                           XmNuserData, reinterpret_cast<XtPointer>(static_cast<long>(item.code)),
                                           nullptr);
        XmStringFree(s);
        // Both vectors must grow together, since current and show use one index for both.
        out.buttons.push_back(b);
        out.codes.push_back(item.code);
    }
    Arg args[1];
    // The option menu takes its pulldown at creation, so the pulldown and its buttons are built
    // first.
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    out.menu = XmCreateOptionMenu(form, const_cast<char*>("opt_menu"), args, 1);
    XtManageChild(out.menu);
    return out;
}

}  // namespace dialogfields
