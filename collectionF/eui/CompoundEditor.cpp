// The compound rule editor, where a rule is typed as text, and the result
// list that shows the objects of a collection or of a rule.
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Editor.h"
#include "EditorTexts.h"
#include "qzwdb.h"
#include "widgets/Help.h"

namespace {

// These name the editor created last. Several editors can be open at once, because the dialog is
// modeless, so button callbacks go through fieldsOf() while the exported get and set functions
// work on these.
Widget complex_ed_dialog, complex_name_text, complex_des_text, complex_ed_text_w;
Widget resolve_list_w, resolve_srch_text_w;

XmString localized(const char* text) { return XmStringCreateLocalized(const_cast<char*>(text)); }
// Carries an action code in the client data pointer itself, with no storage behind it. The
// callbacks undo it with the reverse casts through long.
XtPointer code(int c) { return reinterpret_cast<XtPointer>(static_cast<long>(c)); }

Widget label(Widget parent, const char* name, const char* text) {
    XmString s = localized(text);
    Widget l = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
    return l;
}

// Adds one button to a row whose fraction base is 100, so left and right are percentages of the
// row width. Either callback may be null: Help passes no cb, the others no topic. Xt keeps the
// topic pointer as client data, so the string must outlive the button; the callers pass literals.
Widget rowButton(Widget row, int text, int left, int right, XtCallbackProc cb, int c, const char* topic) {
    XmString s = localized(editorText(text));
    Widget b = XtVaCreateManagedWidget(editorText(text), xmPushButtonWidgetClass, row, XmNlabelString, s,
                                       XmNmarginHeight, 5, XmNmarginWidth, 15, XmNleftAttachment, XmATTACH_POSITION,
                                       XmNleftPosition, left, XmNrightAttachment, XmATTACH_POSITION,
                                       XmNrightPosition, right, nullptr);
    // The widget holds its own copy of the label, so the compound string is released as soon as
    // the button exists.
    XmStringFree(s);
    if (cb) XtAddCallback(b, XmNactivateCallback, cb, code(c));
    if (topic) XtAddCallback(b, XmNactivateCallback, help_CB, const_cast<char*>(topic));
    return b;
}

// The fields of the editor whose button was pressed: each open editor reads
// its own window.
struct EditorFields {
    Widget name, desc, rule;
};

// The map is keyed by editor shell. An entry is added when create_complex_ed() has built all three
// fields and is removed by the shell's destroy callback, so an entry found here refers to an
// editor that has not been destroyed.
std::map<Widget, EditorFields>& openEditors() {
    static std::map<Widget, EditorFields> editors;
    return editors;
}

void editorGone(Widget shell, XtPointer, XtPointer) { openEditors().erase(shell); }

// Finds the editor that a button belongs to by its shell. A shell that is not registered falls
// back to the editor created last.
EditorFields fieldsOf(Widget w) {
    auto at = openEditors().find(find_shell(w));
    if (at == openEditors().end()) return {complex_name_text, complex_des_text, complex_ed_text_w};
    return at->second;
}

// Copies the three fields into malloc storage that the caller frees, after telling the user about
// the first problem found. It returns 1 on success, -2 for an empty name, -1 for white space in
// the name and -3 for an empty rule. Outputs are filled one by one: with a name and no rule, name
// and desc are already allocated when -3 is returned. Callers should therefore start with null
// pointers and free all three whatever the result.
int readEditor(const EditorFields& f, char** name, char** desc, char** rule, Widget w) {
    const char* noSpaces = editorText(83);
    const char* noRule = editorText(84);
    const char* noName = editorText(85);
    std::string n = textOf(f.name);
    if (n.empty()) {
        cf_dialog(w, boxError, noName, nullptr, nullptr, nullptr);
        return -2;
    }
    *name = strdup(n.c_str());
    // The cast to unsigned char is needed because isspace() is undefined for negative values,
    // which a plain char above 127 can give.
    for (char ch : n)
        if (std::isspace(static_cast<unsigned char>(ch))) {
            cf_dialog(w, boxError, noSpaces, nullptr, nullptr, nullptr);
            return -1;
        }
    *desc = strdup(textOf(f.desc).c_str());
    // An empty description is accepted without a message, unlike an empty name or rule.
    std::string r = textOf(f.rule);
    if (r.empty()) {
        cf_dialog(w, boxError, noRule, nullptr, nullptr, nullptr);
        return -3;
    }
    *rule = strdup(r.c_str());
    return 1;
}

// Handles OK and Test by the same steps: read the fields, ask for confirmation, then act under the
// wait cursor. Each early exit is a break, not a return, so that the frees at the end are reached.
void complex_ed_cb(Widget w, XtPointer client, XtPointer) {
    int c = static_cast<int>(reinterpret_cast<long>(client));
    char* name = nullptr;
    char* desc = nullptr;
    char* rule = nullptr;
    switch (c) {
    case actOkAdding:
    case actOkCopying:
    case actOkModifying:
    case actTest: {
        if (readEditor(fieldsOf(w), &name, &desc, &rule, w) < 0) break;
        Widget shell = find_shell(w);
        // The editor can be closed while the question or a later call is running. The shell is
        // therefore watched from here on, and it is checked again before each further use of it or
        // of w.
        WidgetAlive editor(shell);
        if (cf_dialog(shell, boxQuestion, editorText(20), nullptr, nullptr, nullptr) != 1 || !editor.alive()) break;
        setWaitCursor(1, w);
        // Test shows what the typed rule selects and leaves the editor open. Nothing is stored,
        // and the typed name serves only as the title of the result list.
        if (c == actTest) {
            api_fill_eval_resolve_list(rule, 1, shell, name);
            if (editor.alive()) setWaitCursor(0, w);
            break;
        }
        // Adding and copying both store a new entry; only modifying replaces one.
        int rc = c == actOkModifying ? api_modify_coll(name, desc, rule, w) : api_add_coll(name, desc, rule, w);
        if (!editor.alive()) break;
        setWaitCursor(0, w);
        // A result of zero or less keeps the editor open, so the typed text is not lost and can be
        // corrected.
        if (rc > 0) XtDestroyWidget(shell);
        break;
    }
    case actCancel: XtDestroyWidget(find_shell(w)); break;
    default: std::printf("Warning - default action in complex_ed_cb used\n"); break;
    }
    // The pointers start as null and free() accepts null, so this serves the cancel case and a
    // reading that stopped halfway as well.
    std::free(name);
    std::free(desc);
    std::free(rule);
}

void resolve_dialog_cb(Widget w, XtPointer client, XtPointer) {
    int c = static_cast<int>(reinterpret_cast<long>(client));
    // The result list is application modal: the one open is the last made.
    Widget shell = find_shell(w);
    Widget list = resolve_list_w;
    Widget search = resolve_srch_text_w;
    switch (c) {
    case actSearch: {
        std::string t = textOf(search);
        // An empty search text is ignored, and the list selection stays as it is.
        if (!t.empty()) findSubstringInList(list, t.c_str(), False);
        break;
    }
    case actClose:
        // The list and the search field are destroyed with the shell, so the pointers to them are
        // dropped first.
        resolve_list_w = resolve_srch_text_w = nullptr;
        XtDestroyWidget(shell);
        break;
    default: std::printf("Warning -- default action taken in resolve_dialog_cb\n"); break;
    }
}

// Builds the result list from the bottom up, since each part is attached to the one below it:
// buttons, separator, search field, label, and last the list, which takes the height that is left.
// The list is returned through resolve_list_w; the return value is the form.
Widget create_resolve_dialog(Widget w, const char* title) {
    Widget parent = find_wm_shell(w);
    std::string t = editorFormat(39, title);
    // Without a window manager shell above w, the dialog hangs from the application's toplevel.
    Widget shell = XtVaCreatePopupShell("resolve_dialog", xmDialogShellWidgetClass, parent ? parent : toplevel,
                                        XmNtitle, t.c_str(), XmNminWidth, 290, XmNminHeight, 200, XmNdeleteResponse,
                                        XmDESTROY, nullptr);
    Widget form = XtVaCreateWidget("dialog_form", xmFormWidgetClass, shell, XmNdialogStyle,
                                   XmDIALOG_FULL_APPLICATION_MODAL, XmNheight, app_res.resolve_h, XmNwidth,
                                   app_res.resolve_w, nullptr);
    Widget row = XtVaCreateManagedWidget("button_form", xmFormWidgetClass, form, XmNfractionBase, 100,
                                         XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment,
                                         XmATTACH_FORM, XmNrightOffset, 5, XmNbottomAttachment, XmATTACH_FORM,
                                         XmNbottomOffset, 15, nullptr);
    rowButton(row, 29, 18, 39, resolve_dialog_cb, actClose, nullptr);
    rowButton(row, 5, 61, 82, nullptr, 0, "qzsnmp/Dialogs/collResolve");
    Widget sep = XtVaCreateManagedWidget("dialog_sep", xmSeparatorWidgetClass, form, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_WIDGET, XmNbottomWidget, row, XmNbottomOffset, 15, nullptr);
    Widget bf = XtVaCreateManagedWidget("button_form", xmFormWidgetClass, form, XmNrightAttachment, XmATTACH_FORM,
                                        XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                                        sep, XmNbottomOffset, 15, nullptr);
    XmString s = localized(editorText(40));
    Widget search = XtVaCreateManagedWidget("resolve_search_pb", xmPushButtonWidgetClass, bf, XmNlabelString, s,
                                            XmNmarginHeight, 5, XmNmarginWidth, 15, nullptr);
    XmStringFree(s);
    XtAddCallback(search, XmNactivateCallback, resolve_dialog_cb, code(actSearch));
    resolve_srch_text_w = XtVaCreateManagedWidget("editable", xmTextWidgetClass, form, XmNleftAttachment,
                                                  XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment,
                                                  XmATTACH_WIDGET, XmNrightWidget, bf, XmNrightOffset, 12,
                                                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep,
                                                  XmNbottomOffset, 15, nullptr);
    // Return in the search field does the same as the search button.
    XtAddCallback(resolve_srch_text_w, XmNactivateCallback, resolve_dialog_cb, code(actSearch));
    Widget sl = label(form, "search_label", editorText(41));
    XtVaSetValues(sl, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 15, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, resolve_srch_text_w,
                  XmNbottomOffset, 3, nullptr);
    resolve_list_w = XmCreateScrolledList(form, const_cast<char*>("resolve_list_w"), nullptr, 0);
    XtVaSetValues(resolve_list_w, XmNselectionPolicy, XmBROWSE_SELECT, nullptr);
    // XmCreateScrolledList() returns the list, but the child of the form is the scrolled window
    // around it. The attachments therefore go on the parent.
    XtVaSetValues(XtParent(resolve_list_w), XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, 15, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 15,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sl, XmNbottomOffset, 10, nullptr);
    XtManageChild(resolve_list_w);
    // The form is managed after its children, so that it works out the layout once, with all of
    // them in place.
    XtManageChild(form);
    XtPopup(shell, XtGrabNone);
    return form;
}

}  // namespace

// Opens an editor for adding, copying or modifying. The mode is at the same time the action code
// of the OK button, so complex_ed_cb() later stores the rule in the way chosen here. The fields
// start empty; set_editor_rule() fills the editor created last.
Widget create_complex_ed(Widget w, int mode) {
    Widget parent = find_wm_shell(w);
    int title = mode == actOkModifying ? 89 : mode == actOkCopying ? 90 : 91;
    complex_ed_dialog = XtVaCreatePopupShell("complex_ed_dialog", xmDialogShellWidgetClass, parent ? parent : toplevel,
                                             XmNtitle, editorText(title), XmNminWidth, 275, XmNminHeight, 300,
                                             XmNdeleteResponse, XmDESTROY, nullptr);
    Widget form = XtVaCreateWidget("editor_form", xmFormWidgetClass, complex_ed_dialog, XmNwidth, app_res.text_ed_w,
                                   XmNheight, app_res.text_ed_h, XmNdialogStyle, XmDIALOG_MODELESS, nullptr);
    Widget nl = label(form, "name_label", editorText(44));
    XtVaSetValues(nl, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 15, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 15, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    complex_name_text = XtVaCreateManagedWidget("editable", xmTextWidgetClass, form, XmNmaxLength,
                                                ZRCOL_MAX_NAME, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, nl,
                                                XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15,
                                                XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    // When modifying, the name gets the background of its label and shows no cursor, so that it
    // looks like fixed text. Input is barred separately, by makeEditorNameFixed().
    if (mode == actOkModifying) {
        Pixel bg;
        XtVaGetValues(nl, XmNbackground, &bg, nullptr);
        XtVaSetValues(complex_name_text, XmNbackground, bg, XmNcursorPositionVisible, False, nullptr);
    }
    Widget dl = label(form, "description_label", editorText(45));
    XtVaSetValues(dl, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, complex_name_text, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, nullptr);
    complex_des_text = XtVaCreateManagedWidget("editable", xmTextWidgetClass, form, XmNmaxLength,
                                               ZRCOL_MAX_DESC, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, dl,
                                               XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15,
                                               XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    Widget rl = label(form, "rule_label", editorText(82));
    XtVaSetValues(rl, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, complex_des_text, XmNtopOffset, 10,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, nullptr);
    Widget row = XtVaCreateManagedWidget("button_form", xmFormWidgetClass, form, XmNfractionBase, 100,
                                         XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment,
                                         XmATTACH_FORM, XmNrightOffset, 5, XmNbottomAttachment, XmATTACH_FORM,
                                         XmNbottomOffset, 15, nullptr);
    // The four buttons are 21 percent wide with gaps of 4: 2 to 23, 27 to 48, 52 to 73 and 77 to
    // 98.
    rowButton(row, 3, 2, 23, complex_ed_cb, mode, nullptr);
    Widget test = rowButton(row, 42, 27, 48, complex_ed_cb, actTest, nullptr);
    // Test evaluates the rule against the object database, so it is greyed out when the database
    // could not be opened.
    if (qzwdbinit_error) XtSetSensitive(test, False);
    rowButton(row, 4, 52, 73, complex_ed_cb, actCancel, nullptr);
    rowButton(row, 5, 77, 98, nullptr, 0, "qzsnmp/Dialogs/collRuleEditor");
    Widget sep = XtVaCreateManagedWidget("dialog_sep", xmSeparatorWidgetClass, form, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_WIDGET, XmNbottomWidget, row, XmNbottomOffset, 15, nullptr);
    Arg args[4];
    int n = 0;
    // The scroll bar choice is a creation resource of the scrolled text and has to be passed in
    // the argument list. With no horizontal bar, a long rule wraps at word breaks.
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT); ++n;
    XtSetArg(args[n], XmNscrollHorizontal, False); ++n;
    XtSetArg(args[n], XmNwordWrap, True); ++n;
    complex_ed_text_w = XmCreateScrolledText(form, const_cast<char*>("editable"), args, n);
    XtVaSetValues(XtParent(complex_ed_text_w), XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                  XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, rl, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, sep, nullptr);
    XtManageChild(complex_ed_text_w);
    XtManageChild(form);
    // Registration waits until all three fields exist. The destroy callback that follows undoes it
    // however the shell is closed, by a button or by the window manager.
    openEditors()[complex_ed_dialog] = {complex_name_text, complex_des_text, complex_ed_text_w};
    XtAddCallback(complex_ed_dialog, XmNdestroyCallback, editorGone, nullptr);
    XtPopup(complex_ed_dialog, XtGrabNone);
    // The name is not to be changed in this mode, so typing starts in the rule.
    if (mode == actOkModifying) XmProcessTraversal(complex_ed_text_w, XmTRAVERSE_CURRENT);
    return complex_ed_dialog;
}

// Reads the editor created last, not the one w belongs to; w only serves the error boxes.
// Ownership and return codes are those of readEditor().
int get_editor_rule(char** name, char** desc, char** rule, Widget w) {
    return readEditor({complex_name_text, complex_des_text, complex_ed_text_w}, name, desc, rule, w);
}

// Null arguments clear the field. The text goes to the editor created last, so this has to be
// called after create_complex_ed().
void set_editor_rule(const char* name, const char* desc, const char* rule) {
    XmTextSetString(complex_name_text, const_cast<char*>(name ? name : ""));
    XmTextSetString(complex_des_text, const_cast<char*>(desc ? desc : ""));
    XmTextSetString(complex_ed_text_w, const_cast<char*>(rule ? rule : ""));
}

void makeEditorNameFixed() { XtVaSetValues(complex_name_text, XmNeditable, False, nullptr); }

void emptyEditorName() { XmTextSetString(complex_name_text, const_cast<char*>("")); }

// Shows the objects selected by text: in mode 1 text is evaluated as a rule, otherwise it is
// resolved as a collection. It returns 1 when the list is shown and -1, after a message, when
// there are no objects.
int api_fill_eval_resolve_list(const char* text, int mode, Widget w, const char* title) {
    Widget shell = find_shell(w);
    // The lookup runs in this call and no events are handled meanwhile, so pending redraws are
    // done before it, and again after it.
    if (shell) XmUpdateDisplay(shell);
    QZwObjectIdList* ids = mode == 1 ? zrCollectionEvaluate(text) : zrCollectionResolve(text);
    if (shell) XmUpdateDisplay(shell);
    // No list and an empty list mean the same to the user, but an empty one still has to be freed.
    if (!ids || ids->count <= 0) {
        if (ids) QZwDbFreeObjectIdList(ids);
        cf_dialog(w, boxInformation, editorText(12), nullptr, nullptr, nullptr);
        return -1;
    }
    Widget form = create_resolve_dialog(w, title);
    // Taken straight after the dialog is built, while resolve_list_w is the new list.
    Widget list = resolve_list_w;
    setWaitCursor(1, form);
    for (int i = 0; i < ids->count; ++i) {
        char* name = QZwDbObjectIdToSelectionName(ids->object_ids[i]);
        // An object without a selection name is left out. Position 0 appends, so the list keeps
        // the order of the result.
        if (name) {
            XmString s = localized(name);
            XmListAddItemUnselected(list, s, 0);
            XmStringFree(s);
        }
        std::free(name);
    }
    QZwDbFreeObjectIdList(ids);
    setWaitCursor(0, form);
    return 1;
}
