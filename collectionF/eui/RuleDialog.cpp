// The rule dialog: a collection's name, description and a rule of up to four
// definitions, with the requests that add or change the collection.
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Editor.h"
#include "EditorTexts.h"
#include "RuleBuilder.h"
#include "WindowPlace.h"
#include "widgets/Help.h"

// Shell of the rule dialog made last. The widget variables below belong to that same dialog and
// are overwritten when the next one is built, so they serve one dialog at a time.
Widget rule_dialog = nullptr;

namespace {

Widget name_text, des_text, name_label;
// Indexed like RuleDialogState: 0 and 1 are the top pair, 2 and 3 the bottom pair.
Widget definition_text_w[4];
Widget not_definition_w[4];
// 0 joins the top pair, 1 the two halves, 2 the bottom pair.
Widget and_or_box[3];
Widget super_not[2];

// The caller owns the result and frees it with XmStringFree once a widget has taken its copy.
XmString localized(const char* text) { return XmStringCreateLocalized(const_cast<char*>(text)); }
// Carries a number in a callback's client data; the callbacks turn it back by the same way through
// long.
XtPointer code(int c) { return reinterpret_cast<XtPointer>(static_cast<long>(c)); }

void collection_rule_cb(Widget w, XtPointer client, XtPointer);

Widget label(Widget parent, const char* name, const char* text) {
    XmString s = localized(text);
    Widget l = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
    return l;
}

Widget toggle(Widget parent, const char* name) {
    XmString s = localized(editorText(49));
    Widget t = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, XmNlabelString, s, XmNspacing, 2,
                                       nullptr);
    XmStringFree(s);
    return t;
}

// Motif names the buttons of a simple radio box button_0, button_1 and so on in the order given.
// isAnd and setAnd find them by these names, so AND has to stay first. A new box starts with AND,
// as RuleDialogState does.
Widget andOrBox(Widget parent) {
    XmString a = localized(editorText(47)), o = localized(editorText(48));
    Widget box = XmVaCreateSimpleRadioBox(parent, const_cast<char*>("radio_box"), 0, nullptr, XmVaRADIOBUTTON, a, 0,
                                          nullptr, nullptr, XmVaRADIOBUTTON, o, 0, nullptr, nullptr, XmNorientation,
                                          XmHORIZONTAL, nullptr);
    XmStringFree(a);
    XmStringFree(o);
    XtManageChild(box);
    XmToggleButtonSetState(XtNameToWidget(box, "button_0"), True, False);
    return box;
}

bool isAnd(Widget box) { return XmToggleButtonGetState(XtNameToWidget(box, "button_0")); }
// Sets both buttons, so that exactly one is on whatever the box showed before; no callbacks are
// run.
void setAnd(Widget box, bool a) {
    XmToggleButtonSetState(XtNameToWidget(box, "button_0"), a, False);
    XmToggleButtonSetState(XtNameToWidget(box, "button_1"), !a, False);
}

// The text widget carries its row's label as widget name, given in create_def_row, and that name
// is passed on with it.
void modify_def_cb(Widget w, XtPointer field, XtPointer) {
    Widget text = static_cast<Widget>(field);
    create_modify_def_dialog(w, text, XtName(text));
}

void delete_def_cb(Widget w, XtPointer client, XtPointer) {
    int i = static_cast<int>(reinterpret_cast<long>(client));
    std::string line = textOf(definition_text_w[i]);
    // Among the headers create_definition writes, only "Node List" starts with N; such a
    // definition is removed only after a Yes.
    if (!line.empty() && line[0] == 'N') {
        // The question runs the event loop, in which the dialog may be destroyed; the row's
        // widgets must not be touched after that.
        WidgetAlive dialog(rule_dialog);
        if (cf_dialog(w, boxWarning, editorText(21), nullptr, nullptr, nullptr) != 1 || !dialog.alive()) return;
    }
    // The row's NOT is cleared along with the text; left on, it would silently negate the next
    // definition put there.
    XmTextSetString(definition_text_w[i], const_cast<char*>(""));
    XtVaSetValues(definition_text_w[i], XmNcursorPositionVisible, False, nullptr);
    XmToggleButtonSetState(not_definition_w[i], False, False);
}

// Builds one definition row and files its widgets under index. The button column, the label and
// the toggle are made before the text, because the text is attached to all three.
void create_def_row(Widget frame, const char* text, int index) {
    Widget form = XtVaCreateManagedWidget("def_form", xmFormWidgetClass, frame, nullptr);
    // The two buttons stacked tight: the row is no taller than the label and
    // the text beside them, so that a 768-pixel screen shows all four rows
    // with their Delete buttons whole.
    Widget rc = XtVaCreateManagedWidget("button_row_col", xmRowColumnWidgetClass, form, XmNorientation, XmVERTICAL,
                                        XmNmarginHeight, 0, XmNspacing, 0, XmNtopAttachment, XmATTACH_FORM,
                                        XmNtopOffset, 2, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
                                        nullptr);
    XmString s = localized(editorText(31));
    Widget modify = XtVaCreateManagedWidget("modify_button", xmPushButtonWidgetClass, rc, XmNlabelString, s, nullptr);
    XmStringFree(s);
    s = localized(editorText(34));
    Widget del = XtVaCreateManagedWidget("delete_button", xmPushButtonWidgetClass, rc, XmNlabelString, s, nullptr);
    XmStringFree(s);
    Widget l = label(form, "def_label", text);
    XtVaSetValues(l, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 65,
                  XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, rc, XmNrightOffset, 5, nullptr);
    not_definition_w[index] = toggle(form, "not_toggle_button");
    XtVaSetValues(not_definition_w[index], XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, l, XmNtopOffset, 2,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, nullptr);
    // Not editable by hand, since the line must keep a header that definitionKind can read. The
    // widget's name is the label text, which modify_def_cb relies on.
    definition_text_w[index] = XtVaCreateManagedWidget(
        text, xmTextWidgetClass, form, XmNeditable, False, XmNcursorPositionVisible, False, XmNtopAttachment,
        XmATTACH_WIDGET, XmNtopWidget, l, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, not_definition_w[index],
        XmNleftOffset, 10, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, rc, XmNrightOffset, 15, nullptr);
    // Modify needs only the text widget, whereas Delete gets the row's index because it also
    // resets the NOT toggle.
    XtAddCallback(modify, XmNactivateCallback, modify_def_cb, definition_text_w[index]);
    XtAddCallback(del, XmNactivateCallback, delete_def_cb, code(index));
}

// The AND/OR box is made first and pinned at 41 percent of the height; the two frames attach to it
// from above and below and share the space that is left.
void create_def_pair(Widget frame, const char* first, const char* second, int i1, int i2, int box) {
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, frame, nullptr);
    and_or_box[box] = andOrBox(form);
    XtVaSetValues(and_or_box[box], XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 35, XmNtopAttachment,
                  XmATTACH_POSITION, XmNtopPosition, 41, nullptr);
    Widget top = XtVaCreateManagedWidget("top_frame", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                         XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
                                         XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, XmNbottomAttachment,
                                         XmATTACH_WIDGET, XmNbottomWidget, and_or_box[box], XmNbottomOffset, 5,
                                         nullptr);
    Widget bottom = XtVaCreateManagedWidget(
        "bottom_frame", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, and_or_box[box],
        XmNtopOffset, 5, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
        XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    create_def_row(top, first, i1);
    create_def_row(bottom, second, i2);
}

// One half of the rule: the group "Not" and the frame of a pair.
Widget superFrame(Widget parent, const char* frameName, const char* formName, const char* toggleName,
                  const char* pairName, int index) {
    Widget frame = XtVaCreateManagedWidget(frameName, xmFrameWidgetClass, parent, nullptr);
    Widget form = XtVaCreateManagedWidget(formName, xmFormWidgetClass, frame, nullptr);
    super_not[index] = toggle(form, toggleName);
    XtVaSetValues(super_not[index], XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 95, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 5, nullptr);
    Widget pair = XtVaCreateManagedWidget(pairName, xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                          XmNtopOffset, 10, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                                          super_not[index], XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM,
                                          XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset,
                                          10, nullptr);
    // Pair 0 gets definitions 0 and 1 with box 0, pair 1 gets 2 and 3 with box 2.
    // composeDialogRule computes pairs and boxes from these indices, so the numbers cannot be
    // changed here alone; box 1 is made in create_rule_dialog.
    if (index == 0)
        create_def_pair(pair, editorText(50), editorText(51), 0, 1, 0);
    else
        create_def_pair(pair, editorText(52), editorText(53), 2, 3, 2);
    return frame;
}

// Turns the widgets into the plain values composeDialogRule works on; an empty text field means
// that the definition is absent. It reads the file's widget variables, so a dialog must be
// standing.
RuleDialogState readState() {
    RuleDialogState s;
    for (int i = 0; i < 4; ++i) {
        s.defs[i] = textOf(definition_text_w[i]);
        s.nots[i] = XmToggleButtonGetState(not_definition_w[i]);
    }
    for (int i = 0; i < 2; ++i) s.groupNot[i] = XmToggleButtonGetState(super_not[i]);
    for (int i = 0; i < 3; ++i) s.isAnd[i] = isAnd(and_or_box[i]);
    return s;
}

void destroyDialog(Widget w) {
    Widget shell = find_shell(w);
    // Cleared before the shell is destroyed, so that nothing finds a dying dialog through it; if w
    // sits in another shell, the variable is left alone.
    if (shell == rule_dialog) rule_dialog = nullptr;
    XtDestroyWidget(shell);
}

// Serves OK, Test and Cancel. Adding, changing and testing go the same way: read and check the
// fields, ask the user, then act under the hourglass. Every path ends at the release of the three
// strings.
void collection_rule_cb(Widget w, XtPointer client, XtPointer) {
    int c = static_cast<int>(reinterpret_cast<long>(client));
    char* name = nullptr;
    char* desc = nullptr;
    char* rule = nullptr;
    // free ignores null, so strings that a failed check never made need no special case.
    auto release = [&]() {
        std::free(name);
        std::free(desc);
        std::free(rule);
    };
    switch (c) {
    case actOkAdding:
    case actOkModifying:
    case actTest: {
        // On a negative result the user has already seen the reason, and the dialog stays open.
        if (get_dialog_rule(&name, &desc, &rule, w) < 0) break;
        // The boxes shown from here on run the event loop, so w may be destroyed under this
        // function; after each such call the guard is asked before w is used again.
        WidgetAlive dialog(find_shell(w));
        if (cf_dialog(w, boxQuestion, editorText(20), nullptr, nullptr, nullptr) != 1 || !dialog.alive()) break;
        setWaitCursor(1, w);
        // A test changes no collection and leaves the dialog open whatever its result.
        if (c == actTest) {
            api_fill_eval_resolve_list(rule, 1, w, name);
            if (dialog.alive()) setWaitCursor(0, w);
            break;
        }
        int rc = c == actOkAdding ? api_add_coll(name, desc, rule, w) : api_modify_coll(name, desc, rule, w);
        // A failed request shows an error box before it returns, and the dialog can disappear
        // during that wait.
        if (!dialog.alive()) break;
        setWaitCursor(0, w);
        // After an error the dialog stays, with the entries still in it to be corrected.
        if (rc > 0) destroyDialog(w);
        break;
    }
    // An OK button made with mode actOk only closes the dialog, exactly as Cancel does.
    case actOk:
    case actCancel:
        destroyDialog(w);
        break;
    default:
        std::printf("Warning - default action taken in collection_rule_cb\n");
        break;
    }
    release();
}

// left and right are hundredths of the form's width, after its fraction base of 100. A negative c
// makes a button without collection_rule_cb; the caller then adds a callback of its own.
Widget actionButton(Widget form, int text, int left, int right, int c) {
    XmString s = localized(editorText(text));
    Widget b = XtVaCreateManagedWidget(editorText(text), xmPushButtonWidgetClass, form, XmNlabelString, s,
                                       XmNmarginHeight, 5, XmNmarginWidth, 15, XmNleftAttachment, XmATTACH_POSITION,
                                       XmNleftPosition, left, XmNrightAttachment, XmATTACH_POSITION,
                                       XmNrightPosition, right, nullptr);
    XmStringFree(s);
    if (c >= 0) XtAddCallback(b, XmNactivateCallback, collection_rule_cb, code(c));
    return b;
}

}  // namespace

// Builds the dialog, shows it and returns its shell. mode is the action the OK button will send:
// actOkAdding, actOkModifying or actOk. The fields start empty, so set_dialog_rule and the other
// setters can be called only afterwards.
Widget create_rule_dialog(Widget w, const char* titleWord, int mode) {
    std::string title = editorFormat(43, titleWord);
    Widget parent = find_wm_shell(w);
    // No taller than the screen shows whole, its OK row in view.
    const int tallest = qzplace::tallestOnScreen(parent ? parent : toplevel);
    // The minimum height gives way on a low screen: if 700 is the tallest that fits, the minimum
    // is 700 and not 740. Closing by the window manager destroys the shell instead of hiding it,
    // which is what the WidgetAlive guards notice.
    rule_dialog = XtVaCreatePopupShell("rule_dialog", xmDialogShellWidgetClass, parent ? parent : toplevel,
                                       XmNtitle, title.c_str(), XmNminWidth, 500, XmNminHeight,
                                       std::min(740, tallest), XmNdeleteResponse, XmDESTROY, nullptr);
    // Stays unmanaged until all its children exist, so that the layout is worked out once and the
    // window appears complete.
    Widget form = XtVaCreateWidget("dialog_form", xmFormWidgetClass, rule_dialog, XmNheight,
                                   std::min(app_res.rule_dialog_h, tallest),
                                   XmNwidth, app_res.rule_dialog_w, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL,
                                   nullptr);
    name_label = label(form, "name_label", editorText(44));
    XtVaSetValues(name_label, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 15, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 15, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    // The maximum length limits typing only; XmTextSetString can still put in a longer name.
    name_text = XtVaCreateManagedWidget("editable", xmTextWidgetClass, form, XmNmaxLength, ZRCOL_MAX_NAME,
                                        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, name_label,
                                        XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment,
                                        XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    Widget dl = label(form, "description_label", editorText(45));
    XtVaSetValues(dl, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, name_text, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, nullptr);
    des_text = XtVaCreateManagedWidget("editable", xmTextWidgetClass, form, XmNmaxLength, ZRCOL_MAX_DESC,
                                       XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, dl, XmNleftAttachment,
                                       XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment, XmATTACH_FORM,
                                       XmNrightOffset, 15, nullptr);
    XmString s = localized(editorText(46));
    Widget cl = XtVaCreateManagedWidget("collection_label", xmLabelWidgetClass, form, XmNlabelString, s,
                                        XmNalignment, XmALIGNMENT_CENTER, XmNtopAttachment, XmATTACH_WIDGET,
                                        XmNtopWidget, des_text, XmNtopOffset, 15, XmNleftAttachment, XmATTACH_FORM,
                                        XmNleftOffset, 1, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 1,
                                        nullptr);
    XmStringFree(s);
    // The lower part is laid out from the bottom edge upward: the buttons, then the separator. The
    // two halves of the rule later stretch between the heading and that separator.
    Widget actions = XtVaCreateManagedWidget("action_form", xmFormWidgetClass, form, XmNfractionBase, 100,
                                             XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 20, XmNrightAttachment,
                                             XmATTACH_FORM, XmNrightOffset, 15, XmNbottomAttachment, XmATTACH_FORM,
                                             XmNbottomOffset, 15, nullptr);
    actionButton(actions, 3, 2, 23, mode);
    Widget test = actionButton(actions, 42, 27, 48, actTest);
    actionButton(actions, 4, 52, 73, actCancel);
    // Gets -1 because Help has a callback of its own, which takes the help topic as client data.
    Widget help = actionButton(actions, 5, 77, 98, -1);
    XtAddCallback(help, XmNactivateCallback, help_CB, const_cast<char*>("qzsnmp/Dialogs/collRuleDialog"));
    // Only Test is switched off by this error; adding and changing remain possible.
    if (qzwdbinit_error) XtSetSensitive(test, False);
    Widget sep = XtVaCreateManagedWidget("rule_dialog_sep", xmSeparatorWidgetClass, form, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_WIDGET, XmNbottomWidget, actions, XmNbottomOffset, 15, nullptr);
    XmString a = localized(editorText(47)), o = localized(editorText(48));
    // Built here instead of by andOrBox because it has its own spacing and position, but with AND
    // first again, so that isAnd and setAnd work on it too. It is pinned at 54 percent of the
    // height and has to exist before the two halves, which attach to it.
    and_or_box[1] = XmVaCreateSimpleRadioBox(form, const_cast<char*>("radio_box"), 0, nullptr, XmVaRADIOBUTTON, a, 0,
                                             nullptr, nullptr, XmVaRADIOBUTTON, o, 0, nullptr, nullptr,
                                             XmNorientation, XmHORIZONTAL, XmNspacing, 65, XmNleftAttachment,
                                             XmATTACH_POSITION, XmNleftPosition, 35, XmNtopAttachment,
                                             XmATTACH_POSITION, XmNtopPosition, 54, nullptr);
    XmStringFree(a);
    XmStringFree(o);
    XtManageChild(and_or_box[1]);
    XmToggleButtonSetState(XtNameToWidget(and_or_box[1], "button_0"), True, False);
    Widget top = superFrame(form, "top_super_frame", "top_super_form", "not_toggle_button", "top_frame", 0);
    XtVaSetValues(top, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, cl, XmNtopOffset, 15, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 15,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, and_or_box[1], XmNbottomOffset, 15, nullptr);
    Widget bottom = superFrame(form, "bottom_super_frame", "bottom_super_form", "not_toggle_button2", "bottom_frame", 1);
    XtVaSetValues(bottom, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, and_or_box[1], XmNtopOffset, 15,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 15, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep, XmNbottomOffset,
                  25, nullptr);
    // Makes the name look like a label: same background, no cursor. The choice hangs on the first
    // letter of titleWord, not on mode, and editing itself is blocked only by
    // makeRuleDialogNameFixed.
    if (titleWord && titleWord[0] == 'M') {
        Pixel bg;
        XtVaGetValues(name_label, XmNbackground, &bg, nullptr);
        XtVaSetValues(name_text, XmNbackground, bg, XmNcursorPositionVisible, False, nullptr);
    }
    XtManageChild(form);
    XtPopup(rule_dialog, XtGrabNone);
    // Takes the keyboard focus past the name, so that changing a collection starts at its
    // description.
    if (mode == actOkModifying) XmProcessTraversal(des_text, XmTRAVERSE_CURRENT);
    return rule_dialog;
}

// On 1 the three results are malloc'd strings that the caller frees. On failure the user has been
// told, and the result is -2 for no name, -1 for a blank in the name and -3 for no definition.
// Strings made before the failure remain in the outputs, so the caller must start with null
// pointers and free them in every case.
int get_dialog_rule(char** name, char** desc, char** rule, Widget w) {
    const char* noSpaces = editorText(83);
    const char* noRule = editorText(84);
    const char* noName = editorText(85);
    std::string n = textOf(name_text);
    if (n.empty()) {
        cf_dialog(w, boxError, noName, nullptr, nullptr, nullptr);
        return -2;
    }
    *name = strdup(n.c_str());
    // Tabs and line breaks are refused like spaces. The cast keeps bytes above 127 within the
    // range isspace accepts.
    for (char ch : n)
        if (std::isspace(static_cast<unsigned char>(ch))) {
            cf_dialog(w, boxError, noSpaces, nullptr, nullptr, nullptr);
            return -1;
        }
    *desc = strdup(textOf(des_text).c_str());
    // No box is shown on the way to this point, so no event loop has run and the fields still
    // belong to the same dialog.
    std::string r = composeDialogRule(readState());
    if (r.empty()) {
        cf_dialog(w, boxError, noRule, nullptr, nullptr, nullptr);
        return -3;
    }
    *rule = strdup(r.c_str());
    return 1;
}

void setRuleDialogNameDesc(const char* name, const char* desc) {
    XmTextSetString(name_text, const_cast<char*>(name ? name : ""));
    XmTextSetString(des_text, const_cast<char*>(desc ? desc : ""));
}

// Needs a dialog just made by create_rule_dialog and a rule that check_rule accepted. If the rule
// yields no settings, only the name and the description are filled in.
void set_dialog_rule(const char* name, const char* desc, const char* rule) {
    setRuleDialogNameDesc(name, desc);
    RuleDialogState s;
    if (!dialogStateOfRule(rule, s)) return;
    for (int i = 0; i < 4; ++i) {
        // An absent definition leaves its text field as it is, which is right only while the field
        // is still empty; the toggles, by contrast, are set in every row.
        if (!s.defs[i].empty()) {
            XmTextSetString(definition_text_w[i], const_cast<char*>(s.defs[i].c_str()));
            // A filled row shows its cursor; delete_def_cb hides it again when the row is emptied.
            XtVaSetValues(definition_text_w[i], XmNcursorPositionVisible, True, nullptr);
        }
        XmToggleButtonSetState(not_definition_w[i], s.nots[i], False);
    }
    for (int i = 0; i < 2; ++i) XmToggleButtonSetState(super_not[i], s.groupNot[i], False);
    for (int i = 0; i < 3; ++i) setAnd(and_or_box[i], s.isAnd[i]);
}

void makeRuleDialogNameFixed() { XtVaSetValues(name_text, XmNeditable, False, nullptr); }

// Clears the name alone; the description and the definitions stay.
void emptyRuleDialogName() { XmTextSetString(name_text, const_cast<char*>("")); }

// Returns 1, or -1 once the user has closed the error box. A name already in use gets its own
// message because another name solves it; other errors go to api_error_dialog.
int api_add_coll(const char* name, const char* desc, const char* rule, Widget w) {
    if (zrCollectionAdd(name, desc, rule, 0) >= 0) return 1;
    if (zrCollectionError() == ZRCOL_EXISTS)
        cf_dialog(w, boxError, "A Kohort with this name already exists.\nPlease choose another name for this\nKohort.\n",
                  nullptr, nullptr, nullptr);
    else
        api_error_dialog(w);
    return -1;
}

// Returns like api_add_coll, but all errors take the common path, which for lack of memory also
// calls for the editor to close.
int api_modify_coll(const char* name, const char* desc, const char* rule, Widget w) {
    if (zrCollectionModify(name, desc, rule) >= 0) return 1;
    api_error_dialog(w);
    return -1;
}
