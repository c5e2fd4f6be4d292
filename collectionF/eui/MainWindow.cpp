// The main window of the Kohort Editor: the list of every collection and its
// buttons, the calls to the collection daemon the list needs, and the ways
// the program ends.
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Editor.h"
#include "EditorTexts.h"
#include "ListSearch.h"
#include "RuleBuilder.h"
#include "qzwapi.h"
#include "qzwdb.h"
#include "widgets/Help.h"
#include "zrcollectionx.h"

XtAppContext app;
// toplevel is the shared GUI library's own: its dialogs and help start from it.
AppResources app_res;
int qzwinit_error = 0;
// Zero means the database is usable; collection_list_cb enables the Resolve button only then.
int qzwdbinit_error = 0;
// Null until api_get_field_list succeeds, and null again once the close action has freed it.
QZwFieldList* fields = nullptr;
Widget collection_list_w;
// In screen order: Add, Modify, Copy, Resolve, Delete. The index is not the action code: Resolve
// is button 3 but code 4, Delete is button 4 but code 3.
Widget coll_buttons[5];
Widget set_ed_radio_box, dialog_rb, editor_rb;

namespace {

// The caller owns the result and frees it with XmStringFree. The cast is there because Motif takes
// a non-const pointer.
XmString localized(const char* text) { return XmStringCreateLocalized(const_cast<char*>(text)); }

// The action code travels inside the client data pointer itself, not as an address, and
// set_editor_cb turns it back with the reverse casts. Going through long matches the pointer's
// width. The label string can be freed at once because the widget keeps its own copy.
Widget pushButton(Widget parent, const char* label, int code, XtCallbackProc cb) {
    XmString s = localized(label);
    Widget b = XtVaCreateManagedWidget(label, xmPushButtonWidgetClass, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    XtAddCallback(b, XmNactivateCallback, cb, reinterpret_cast<XtPointer>(static_cast<long>(code)));
    return b;
}

// The name of the first selected line, or null.
char* selectedName() {
    XmStringTable items = nullptr;
    int count = 0;
    // The item table belongs to the list widget and must not be freed. The name returned below is
    // a separate allocation that the caller releases with free.
    XtVaGetValues(collection_list_w, XmNselectedItems, &items, XmNselectedItemCount, &count, nullptr);
    char* name = nullptr;
    if (count > 0 && get_coll_name(items[0], &name) > 0) return name;
    return nullptr;
}

bool textEditorChosen() { return XmToggleButtonGetState(editor_rb); }

// Opens the selected collection in one of two windows. The text editor is used when the radio box
// asks for it or when check_rule returns a negative value; otherwise the rule dialog is used. In
// both cases the window is created first, then filled, then its name field is fixed for a modify
// or emptied for a copy.
void modifyOrCopy(int code) {
    char* name = selectedName();
    if (!name) {
        cf_dialog(collection_list_w, boxError, editorText(17), nullptr, nullptr, nullptr);
        return;
    }
    char* desc = nullptr;
    char* rule = nullptr;
    if (api_get_info(name, &desc, &rule, collection_list_w) < 0) {
        cf_dialog(collection_list_w, boxError, editorText(15), nullptr, nullptr, nullptr);
        std::free(name);
        return;
    }
    bool copy = code == actCopy;
    bool emptyRule = !rule || !*rule;
    bool dialogChosen = !textEditorChosen();
    // check_rule runs only when the dialog was chosen, since the text editor takes the rule as it
    // is.
    if (!dialogChosen || check_rule(rule) < 0) {
        create_complex_ed(collection_list_w, copy ? actOkCopying : actOkModifying);
        set_editor_rule(name, desc, emptyRule ? "" : rule);
        // This has to follow the fill, which hands over the old name; a copy needs a new one.
        if (copy)
            emptyEditorName();
        else
            makeEditorNameFixed();
        // Tells the user why the text editor came up although the dialog was selected.
        if (dialogChosen) cf_dialog(collection_list_w, boxInformation, editorText(13), nullptr, nullptr, nullptr);
    } else {
        // A copy opens the dialog with the adding code, whereas the text editor above gets a
        // copying code of its own.
        create_rule_dialog(collection_list_w, editorText(copy ? 18 : 16), copy ? actOkAdding : actOkModifying);
        if (emptyRule)
            setRuleDialogNameDesc(name, desc);
        else
            set_dialog_rule(name, desc, rule);
        if (copy)
            emptyRuleDialogName();
        else
            makeRuleDialogNameFixed();
    }
    std::free(name);
    std::free(desc);
    std::free(rule);
}

// Runs when the user selects a line. It brings to life the four buttons that need a selection; Add
// is left alone.
void collection_list_cb(Widget, XtPointer, XtPointer) {
    int count = 0;
    XtVaGetValues(collection_list_w, XmNselectedItemCount, &count, nullptr);
    bool selected = count > 0;
    XtSetSensitive(coll_buttons[1], selected);
    XtSetSensitive(coll_buttons[2], selected);
    XtSetSensitive(coll_buttons[4], selected);
    // Index 3 is Resolve, which also needs the database, so a selection alone does not enable it.
    XtSetSensitive(coll_buttons[3], selected && qzwdbinit_error == 0);
}

// Added, deleted and modified events all end here. The list is fetched anew instead of being
// patched, and the definition dialog's list of collections is refilled only while that dialog
// exists.
void api_update_coll_list(void*, zrCollectionEvent, void*) {
    api_fill_coll_list(collection_list_w);
    if (modify_dialog_exists) refillIncludedCollections();
}

}  // namespace

// Builds the window from its edges inwards: label and button column at the top, then the bottom
// row, separator and radio box upwards, and the list last. A form attachment names a sibling
// widget, so that sibling must be created before the widget that refers to it.
Widget create_set_editor(Widget parent) {
    Widget form = XtVaCreateManagedWidget("dialog_form", xmFormWidgetClass, parent, XmNwidth, app_res.main_w,
                                          XmNheight, app_res.main_h, nullptr);
    XmString s = localized(editorText(35));
    Widget listLabel = XtVaCreateManagedWidget("list_label", xmLabelWidgetClass, form, XmNlabelString, s,
                                               XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment,
                                               XmATTACH_FORM, XmNleftOffset, 15, nullptr);
    XmStringFree(s);
    Widget rc = XtVaCreateManagedWidget("add_row_col", xmRowColumnWidgetClass, form, XmNorientation, XmVERTICAL,
                                        XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 25, XmNrightAttachment,
                                        XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    // The two arrays run in parallel, and their order fixes the indexes collection_list_cb uses.
    // Change all three places together.
    static const int labels[5] = {30, 31, 32, 33, 34};
    static const int codes[5] = {actAdd, actModify, actCopy, actResolve, actDelete};
    for (int i = 0; i < 5; ++i) {
        coll_buttons[i] = pushButton(rc, editorText(labels[i]), codes[i], set_editor_cb);
        if (i > 0) XtSetSensitive(coll_buttons[i], False);
    }
    // With a fraction base of 100 the positions are percentages: Close covers 18 to 39 and Help 61
    // to 82, both 21 wide with 18 left free at either side.
    Widget buttons = XtVaCreateManagedWidget("button_form", xmFormWidgetClass, form, XmNfractionBase, 100,
                                             XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 20, XmNrightAttachment,
                                             XmATTACH_FORM, XmNrightOffset, 15, XmNbottomAttachment, XmATTACH_FORM,
                                             XmNbottomOffset, 15, nullptr);
    Widget close = pushButton(buttons, editorText(29), actClose, set_editor_cb);
    XtVaSetValues(close, XmNmarginHeight, 5, XmNmarginWidth, 15, XmNleftAttachment, XmATTACH_POSITION,
                  XmNleftPosition, 18, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 39, nullptr);
    s = localized(editorText(5));
    Widget help = XtVaCreateManagedWidget(editorText(5), xmPushButtonWidgetClass, buttons, XmNlabelString, s,
                                          XmNmarginHeight, 5, XmNmarginWidth, 15, XmNleftAttachment,
                                          XmATTACH_POSITION, XmNleftPosition, 61, XmNrightAttachment,
                                          XmATTACH_POSITION, XmNrightPosition, 82, nullptr);
    XmStringFree(s);
    XtAddCallback(help, XmNactivateCallback, help_CB, const_cast<char*>("qzsnmp/Dialogs/collMain"));
    Widget sep = XtVaCreateManagedWidget("dialog_sep", xmSeparatorWidgetClass, form, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_WIDGET, XmNbottomWidget, buttons, XmNbottomOffset, 15, nullptr);
    s = localized(editorText(36));
    Widget formatLabel = XtVaCreateManagedWidget(
        "list_label", xmLabelWidgetClass, form, XmNlabelString, s, XmNalignment, XmALIGNMENT_BEGINNING,
        XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 25, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
        sep, XmNbottomOffset, 11, nullptr);
    XmStringFree(s);
    XmString b0 = localized(editorText(37)), b1 = localized(editorText(38));
    set_ed_radio_box = XmVaCreateSimpleRadioBox(
        form, const_cast<char*>("set_ed_radio_box"), 0, nullptr, XmVaRADIOBUTTON, b0, 0, nullptr, nullptr,
        XmVaRADIOBUTTON, b1, 0, nullptr, nullptr, XmNorientation, XmHORIZONTAL, XmNspacing, 20, XmNleftAttachment,
        XmATTACH_WIDGET, XmNleftWidget, formatLabel, XmNleftOffset, 25, XmNrightAttachment, XmATTACH_FORM,
        XmNrightOffset, 5, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep, XmNbottomOffset, 3, nullptr);
    XmStringFree(b0);
    XmStringFree(b1);
    XtManageChild(set_ed_radio_box);
    // Motif names the buttons of a simple radio box button_0, button_1 and so on, in the order
    // given, which is how they are found again here.
    dialog_rb = XtNameToWidget(set_ed_radio_box, "button_0");
    editor_rb = XtNameToWidget(set_ed_radio_box, "button_1");
    XmToggleButtonSetState(dialog_rb, True, False);

    Arg args[12];
    int n = 0;
    XtSetArg(args[n], XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE); ++n;
    // Browse selection allows one selected line at a time, so selectedName can take the first
    // item.
    XtSetArg(args[n], XmNselectionPolicy, XmBROWSE_SELECT); ++n;
    collection_list_w = XmCreateScrolledList(form, const_cast<char*>("collection_list_w"), args, n);
    // XmCreateScrolledList returns the list, but the form's child is the scrolled window around
    // it. The attachments therefore go on the parent.
    XtVaSetValues(XtParent(collection_list_w), XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15,
                  XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, rc, XmNrightOffset, 20, XmNtopAttachment,
                  XmATTACH_WIDGET, XmNtopWidget, listLabel, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                  set_ed_radio_box, XmNbottomOffset, 10, nullptr);
    XtAddCallback(collection_list_w, XmNbrowseSelectionCallback, collection_list_cb, nullptr);
    // A double click sends actDefault, which set_editor_cb treats like Modify.
    XtAddCallback(collection_list_w, XmNdefaultActionCallback, set_editor_cb,
                  reinterpret_cast<XtPointer>(static_cast<long>(actDefault)));
    XtManageChild(collection_list_w);
    api_fill_coll_list(collection_list_w);
    return form;
}

// Central dispatcher for the main window's buttons, also called directly by the shutdown paths.
// Those pass a null widget with actClose, so that case must work without one.
void set_editor_cb(Widget w, XtPointer client, XtPointer) {
    int code = static_cast<int>(reinterpret_cast<long>(client));
    // The button actions need a widget to hang their windows on; a call without one is ignored.
    if (code >= actAdd && code <= actResolve && !w) return;
    switch (code) {
    case actAdd:
        if (textEditorChosen())
            create_complex_ed(w, actOkAdding);
        else
            create_rule_dialog(w, editorText(14), actOkAdding);
        break;
    case actModify:
    case actDefault:
    case actCopy:
        modifyOrCopy(code == actCopy ? actCopy : actModify);
        break;
    case actDelete: {
        char* name = selectedName();
        // A refill empties the list without running the selection callback, so a button can still
        // be active with nothing selected.
        if (!name) {
            cf_dialog(collection_list_w, boxError, editorText(17), nullptr, nullptr, nullptr);
            break;
        }
        // The name is a private copy, so a list refill while the question box waits does not
        // affect it. An answer other than 1 leaves the collection alone.
        if (cf_dialog(w, boxQuestion, editorFormat(19, name).c_str(), nullptr, nullptr, nullptr) == 1)
            api_delete_coll(name, w);
        std::free(name);
        break;
    }
    case actResolve: {
        char* name = selectedName();
        if (!name) {
            cf_dialog(collection_list_w, boxError, editorText(17), nullptr, nullptr, nullptr);
            break;
        }
        setWaitCursor(1, collection_list_w);
        api_fill_eval_resolve_list(name, 0, collection_list_w, name);
        setWaitCursor(0, collection_list_w);
        std::free(name);
        break;
    }
    // Does not return: the process ends in exit, after help processes, field list, window and both
    // connections have been dealt with in turn.
    case actClose:
        killHelpProcesses();
        if (fields) QZwDbFreeFieldList(fields);
        fields = nullptr;
        if (w) XtDestroyWidget(find_shell(w));
        api_close();
        QZwDone();
        std::exit(1);
    default:
        std::printf("Warning - default action taken in set_editor_cb\n");
        break;
    }
}

// Returns 1 when lines were added and -1 when the daemon gave no list or an empty one.
int api_fill_coll_list(Widget list) {
    zrCollectionList* all = zrCollectionListCollections();
    // Emptied before the result is examined, so a failed fetch shows an empty list rather than
    // stale lines.
    XmListDeleteAllItems(list);
    if (!all || all->count <= 0) {
        if (all) zrCollectionFreeList(all);
        return -1;
    }
    // A first pass finds the longest name because each line is padded to it: with ab and abcd, ab
    // gets two extra blanks.
    size_t longest = 0;
    for (int i = 0; i < all->count; ++i)
        longest = std::max(longest, std::strlen(all->collections[i].name ? all->collections[i].name : ""));
    for (int i = 0; i < all->count; ++i) {
        std::string line = collectionLine(all->collections[i].name, all->collections[i].desc, longest);
        XmString item = XmStringCreateLocalized(const_cast<char*>(line.c_str()));
        // Position 0 appends at the end, which keeps the daemon's order.
        XmListAddItemUnselected(list, item, 0);
        XmStringFree(item);
    }
    zrCollectionFreeList(all);
    return 1;
}

// Takes the first blank-delimited word of the line, the reverse of collectionLine, and relies on
// names holding no blanks. A blank line gives -1 and leaves *name untouched; otherwise the caller
// frees the copy.
int get_coll_name(XmString item, char** name) {
    std::string text = itemText(item);
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return -1;
    size_t e = text.find_first_of(" \t", b);
    *name = strdup(text.substr(b, e == std::string::npos ? std::string::npos : e - b).c_str());
    return 1;
}

// Shows the API error itself before returning -1, so a caller's own message comes as a second box.
int api_get_info(const char* name, char** desc, char** rule, Widget w) {
    if (zrCollectionGetInfo(name, desc, rule) < 0) {
        api_error_dialog(w);
        return -1;
    }
    return 1;
}

// Tries a plain delete first and repeats it with 1 as second argument only after the user agrees
// to delete despite dependents. Declining returns -1 without an error box. The list is not touched
// here; the deleted event refills it.
int api_delete_coll(const char* name, Widget w) {
    setWaitCursor(1, w);
    int rc = zrCollectionDelete(name, 0);
    // The wait cursor is taken off before any box opens, so the user can answer it with a normal
    // pointer.
    setWaitCursor(0, w);
    if (rc >= 0) return 1;
    if (zrCollectionError() == ZRCOL_DEP_EXISTS) {
        if (cf_dialog(w, boxWarning, "Another Kohort depends on this Kohort.\n\nDo you want to delete it anyway?\n",
                      nullptr, nullptr, nullptr) != 1)
            return -1;
        setWaitCursor(1, w);
        rc = zrCollectionDelete(name, 1);
        setWaitCursor(0, w);
        if (rc >= 0) return 1;
    }
    api_error_dialog(w);
    return -1;
}

// Failure is 0 here, not a negative value, so callers test for zero.
int api_open(XtAppContext a) {
    int fd = zrCollectionXOpen(a);
    return fd < 0 ? 0 : fd;
}

// Returns 0 for success and 1 for failure, unlike the list and info calls above.
int api_close() { return zrCollectionXDone() < 0 ? 1 : 0; }

void api_register_callbacks() {
    zrCollectionAddCallback(zrCollectionAdded, api_update_coll_list, nullptr);
    zrCollectionAddCallback(zrCollectionDeleted, api_update_coll_list, nullptr);
    zrCollectionAddCallback(zrCollectionModified, api_update_coll_list, nullptr);
    zrCollectionAddCallback(zrCollectionError_, api_kill_set_editor, nullptr);
}

void api_kill_set_editor(void*, zrCollectionEvent, void*) {
    static bool closing = false;
    // The error notification and the toolkit's warning of the dead
    // descriptor may both come; the box is shown once.
    if (closing) return;
    // Set before the box opens, because events are still handled while it waits and a second
    // notification would otherwise enter here again.
    closing = true;
    api_close();
    cf_dialog(collection_list_w, boxError,
              "The connection to the zrcold daemon has\nbeen lost.  The Kohort editor will\nbe safely closed -- you "
              "may lose any\nrecent changes to the Kohorts\n",
              nullptr, nullptr, nullptr);
    set_editor_cb(nullptr, reinterpret_cast<XtPointer>(actClose), nullptr);
}

void api_get_field_list() {
    fields = QZwDbListFields(0x1e);
    if (!fields) {
        std::printf("Error: %s\n", QZwErrorMsg(QZwError()));
        return;
    }
    // Insertion sort in place by name, ignoring case. With b, A, c the entry A is held in moving,
    // b shifts to index 1 and A lands at 0; c stays. The strict comparison keeps equal names in
    // their order.
    QZwFieldInfo* f = fields->field_list;
    for (int i = 1; i < fields->count; ++i) {
        QZwFieldInfo moving = f[i];
        int j = i;
        while (j > 0 && strcasecmp(f[j - 1].field_name, moving.field_name) > 0) {
            f[j] = f[j - 1];
            --j;
        }
        f[j] = moving;
    }
}

void qzcloseCB(void*, int, ...) { set_editor_cb(nullptr, reinterpret_cast<XtPointer>(actClose), nullptr); }

void qzwAction_CB(void*, const char*, const char*, QZwObjectIdList*, int, char**) {
    // Before realization the shell has no window to raise.
    if (XtIsRealized(toplevel)) XMapRaised(XtDisplay(toplevel), XtWindow(toplevel));
}

void exit_on_cb(Widget, XtPointer, XtPointer) { std::exit(1); }

void warning_handler(String message) {
    // Recognizes the toolkit's complaint about a bad descriptor by its exact wording and treats it
    // as the loss of the daemon. Other warnings are dropped silently. The arguments passed on have
    // no effect, since the handler ignores them.
    if (message && std::strstr(message, "Select failed; error code 9"))
        api_kill_set_editor(nullptr, zrCollectionError_, reinterpret_cast<void*>(static_cast<long>(5)));
}
