// The definition dialog: one definition of the rule dialog chosen by type
// (object list, attribute, Kohort rule, subnet) and written back as a line;
// the calculate subnet dialog and Add From Map belong to it.
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DefinitionReader.h"
#include "Editor.h"
#include "EditorTexts.h"
#include "SubnetMath.h"
#include "qzwapi.h"
#include "qzwdb.h"
#include "widgets/Help.h"

// Set once the dialog is complete, and cleared by closeDialog() and by the shell's destroy
// callback. refillIncludedCollections() relies on it before it touches the collection list.
int modify_dialog_exists = 0;

namespace {

// One definition dialog is served at a time, so its widgets live at file level. current_def_w is
// not part of the dialog: it is the caller's text field that receives the finished line.
Widget modify_def_dialog, modify_opt_menu, current_def_w;
// Both arrays are indexed by definition type: 0 object list, 1 attribute, 2 collection, 3 subnet.
// The same number is the callback code of the type menu, the kind of a DefinitionView and the
// index of the size and focus tables, so all of them must keep this order.
Widget type_pb[4];
Widget def_forms[4];
Widget node_list_w, add_node_text_w;
Widget incl_coll_list_w, incl_coll_text_w;
Widget subnet_text_w;
Widget ip_addr_text_w, subnet_mask_text_w, calc_subnet_text_w, calculate_dialog;
Widget attribute_list_w, attribute_srch_text_w;
Widget value_forms[4];  // integer, boolean, string, enumeration: by field type - 1
Widget str_opt_menu, attr_string_w, int_opt_menu, attr_int_w, true_rb, false_rb, enum_list_w;
Widget int_buttons[6], str_buttons[8];
// The first six comparisons apply to integers and strings alike; the last two are for strings
// only. The integer menu simply takes the first six, so new string operators belong at the end.
// The texts are also the button labels, and they are written into the definition as they stand.
const char* const kComparisons[8] = {"=", "!=", ">", "<", ">=", "<=", "~", "!~"};
const char* const kComparisonNames[8] = {"equal_pb",         "not_equal_pb",          "greater_than_pb",
                                         "less_than_pb",     "greater_than_equal_pb", "less_than_equal_pb",
                                         "like_pb",          "not_like_pb"};

XmString localized(const char* text) { return XmStringCreateLocalized(const_cast<char*>(text)); }
XtPointer code(int c) { return reinterpret_cast<XtPointer>(static_cast<long>(c)); }
// The reverse of code(): the action number is the pointer value itself.
int codeOf(XtPointer p) { return static_cast<int>(reinterpret_cast<long>(p)); }

Widget label(Widget parent, const char* name, const char* text) {
    XmString s = localized(text);
    Widget l = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
    return l;
}

// With a null callback the button only shows its label and c is not used. This suits the
// comparison menus, whose choice is read later, and Help, which gets its own callback.
Widget button(Widget parent, const char* name, const char* text, XtCallbackProc cb, int c) {
    XmString s = localized(text);
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    if (cb) XtAddCallback(b, XmNactivateCallback, cb, code(c));
    return b;
}

// The activate callback of a single-line text field fires on Return, so onReturn gives the field a
// keyboard shortcut for a button.
Widget text(Widget parent, const char* name, XtCallbackProc onReturn, int c) {
    Widget t = XtVaCreateManagedWidget(name, xmTextWidgetClass, parent, nullptr);
    if (onReturn) XtAddCallback(t, XmNactivateCallback, onReturn, code(c));
    return t;
}

// Sets the horizontal attachments only. The vertical ones are left to the caller, because they
// depend on the neighbouring widgets.
void attach(Widget w, int leftOff, int rightOff) {
    XtVaSetValues(w, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, leftOff, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, rightOff, nullptr);
}

// Copies the items out as strings. The array obtained from the widget belongs to the list and must
// be neither freed nor kept, and the copies stay valid when the list is changed afterwards.
std::vector<std::string> listItems(Widget list) {
    int count = 0;
    XmStringTable items = nullptr;
    XtVaGetValues(list, XmNitemCount, &count, XmNitems, &items, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(itemText(items[i]));
    return out;
}

// Returns the first selected item, or an empty string when nothing is selected; callers use the
// empty string as their test.
std::string selectedItem(Widget list) {
    int count = 0;
    XmStringTable items = nullptr;
    XtVaGetValues(list, XmNselectedItemCount, &count, XmNselectedItems, &items, nullptr);
    return count > 0 ? itemText(items[0]) : std::string();
}

// Position 0 means the end of the list. The list copies the item, so the compound string is freed
// here.
void appendItem(Widget list, const std::string& t) {
    XmString s = localized(t.c_str());
    XmListAddItemUnselected(list, s, 0);
    XmStringFree(s);
}

// Compares whole names exactly, including case, and reads the list afresh, so items appended a
// moment ago are found too.
bool holds(Widget list, const std::string& t) {
    for (const std::string& item : listItems(list))
        if (item == t) return true;
    return false;
}

// Puts the finished line into the caller's field. It has to run before closeDialog(), which clears
// current_def_w and would turn this into a call without effect.
void writeDefinition(const std::string& line) {
    if (!current_def_w) return;
    XmTextSetString(current_def_w, const_cast<char*>(line.c_str()));
    XtVaSetValues(current_def_w, XmNcursorPositionVisible, True, nullptr);
}

// Ends the dialog for OK and Cancel alike. When this runs inside a widget callback, Xt puts off
// the actual destruction, and with it the destroy callback, until the event has been handled. The
// flag and pointers are therefore cleared here at once.
void closeDialog() {
    modify_dialog_exists = 0;
    if (modify_def_dialog) XtDestroyWidget(modify_def_dialog);
    modify_def_dialog = nullptr;
    current_def_w = nullptr;
}

// The bottom of each form: its separator and the OK, Cancel and Help row.
Widget actionRow(Widget form, XtCallbackProc cb, const char* topic, int bottom, Widget* ok) {
    // The row is attached to the bottom of the form and the separator sits on it. The separator is
    // returned, because the forms stack their other widgets upwards from it.
    Widget row = XtVaCreateManagedWidget("action_rc", xmFormWidgetClass, form, XmNfractionBase, 100, nullptr);
    attach(row, 15, 15);
    XtVaSetValues(row, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, bottom, nullptr);
    static const int texts[3] = {3, 4, 5};
    // In hundredths of the row width the buttons span 7 to 28, 40 to 61 and 73 to 94, which leaves
    // equal gaps of 12 between them.
    static const int lefts[3] = {7, 40, 73};
    Widget made[3];
    for (int i = 0; i < 3; ++i) {
        // Help, the third button, gets no cb, so the actCancel code passed for it is never used.
        // Its own callback is added after the loop.
        made[i] = button(row, editorText(texts[i]), editorText(texts[i]), i < 2 ? cb : nullptr, i == 0 ? actOk : actCancel);
        XtVaSetValues(made[i], XmNmarginHeight, 5, XmNmarginWidth, 10, XmNleftAttachment, XmATTACH_POSITION,
                      XmNleftPosition, lefts[i], XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition,
                      lefts[i] + 21, nullptr);
    }
    XtAddCallback(made[2], XmNactivateCallback, help_CB, const_cast<char*>(topic));
    // A caller that has to grey out OK asks for it here; the others pass null.
    if (ok) *ok = made[0];
    Widget sep = XtVaCreateManagedWidget("modify_definition", xmSeparatorWidgetClass, form, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_WIDGET, XmNbottomWidget, row, XmNbottomOffset, 10, nullptr);
    return sep;
}

// ---- object list ----------------------------------------------------------------

void api_add_from_map(Widget list) {
    // Adds the objects selected on the map to the list by their selection names. The map
    // information is needed only for the query and is freed straight after it, while the list of
    // ids is freed on both ways out.
    QZwMapInfo* map = QZwGetMapInfo();
    QZwObjectIdList* ids = QZwGetSelections(map, nullptr);
    QZwFreeMapInfo(map);
    // The map library answers an empty selection with an empty list, not
    // with none: both mean that nothing is selected, and the operator is told.
    if (!ids || ids->count == 0) {
        if (ids) QZwDbFreeObjectIdList(ids);
        cf_dialog(list, boxInformation, "No nodes selected on map.\n\nAdd from Map could not be performed.\n", nullptr,
                  nullptr, nullptr);
        return;
    }
    for (int i = 0; i < ids->count; ++i) {
        char* name = QZwDbObjectIdToSelectionName(ids->object_ids[i]);
        // Objects without a name and names already listed are skipped. The list is searched again
        // for each object, so two objects with the same name give one entry.
        if (name && !holds(list, name)) appendItem(list, name);
        std::free(name);
    }
    QZwDbFreeObjectIdList(ids);
}

// Serves the buttons of the object list form and Return in its name field. The list widget itself
// holds the working state: the definition line is not touched until OK builds it anew from the
// items.
void modify_nodel_cb(Widget w, XtPointer client, XtPointer) {
    switch (codeOf(client)) {
    case actAddName: {
        std::string typed = textOf(add_node_text_w);
        if (typed.empty()) break;
        // The warning below waits for an answer, and the dialog can be closed meanwhile. The shell
        // is watched so that the list and the text field are not used after that.
        WidgetAlive dialog(modify_def_dialog);
        // A nonzero id means that the database knows the name. If the name is already listed, its
        // entry is selected instead of being added a second time.
        if (QZwDbSelectionNameToObjectId(typed.c_str()) != 0) {
            if (holds(node_list_w, typed)) {
                XmString s = localized(typed.c_str());
                select_list_item(node_list_w, s, False);
                XmStringFree(s);
            } else {
                appendItem(node_list_w, typed);
            }
        } else {
            // An unknown name is not refused: the operator is asked, and the answer 1 adds it all
            // the same.
            std::string q = editorFormat(24, typed.c_str()) + editorText(22);
            int answer = cf_dialog(w, boxWarning, q.c_str(), nullptr, nullptr, nullptr);
            // Leaves before the text field is cleared, since that field went with the dialog.
            if (!dialog.alive()) break;
            if (answer == 1) appendItem(node_list_w, typed);
        }
        // The field is emptied whether the name was added, found in the list or declined, ready
        // for the next one.
        XmTextSetString(add_node_text_w, const_cast<char*>(""));
        break;
    }
    case actAddFromMap: api_add_from_map(node_list_w); break;
    case actDeleteSelected: {
        int* positions = nullptr;
        int count = 0;
        // All rows are deleted in one call, because deleting them singly would shift the rest:
        // with rows 2 and 4 selected, removing row 2 turns the old row 4 into row 3. The position
        // array is allocated by Motif and freed here. With no selection it stays null, which
        // XtFree() accepts.
        if (XmListGetSelectedPos(node_list_w, &positions, &count)) XmListDeletePositions(node_list_w, positions, count);
        XtFree(reinterpret_cast<char*>(positions));
        break;
    }
    case actDeleteAll: {
        // The list may be gone by the time the question is answered, so both the answer and the
        // dialog are checked before it is emptied.
        WidgetAlive dialog(modify_def_dialog);
        if (cf_dialog(w, boxQuestion, editorText(23), nullptr, nullptr, nullptr) == 1 && dialog.alive())
            XmListDeleteAllItems(node_list_w);
        break;
    }
    case actOk: {
        std::vector<std::string> items = listItems(node_list_w);
        // With no items nothing is written, and OK leaves the old definition line as it was.
        if (!items.empty()) {
            std::string line = "Node List: '";
            // Each name goes into double quotes, separated by a space, and the whole into single
            // quotes. The items alpha and beta give: Node List: '"alpha" "beta"'.
            for (size_t i = 0; i < items.size(); ++i) {
                if (i > 0 && !items[i].empty()) line += " ";
                if (!items[i].empty()) line += "\"" + items[i] + "\"";
            }
            writeDefinition(line + "'");
        }
        closeDialog();
        break;
    }
    case actCancel: closeDialog(); break;
    default: std::printf("Warning -- default action taken in modify_nodel_cb\n"); break;
    }
}

// Builds the form unmanaged; mod_def_option_cb() shows it when its type is chosen. The widgets are
// attached upwards from the separator, and the list takes the space between them and the heading.
Widget create_node_list_form(Widget parent) {
    Widget form = XtVaCreateWidget("node_list_form", xmFormWidgetClass, parent, nullptr);
    attach(form, 0, 0);
    Widget sep = actionRow(form, modify_nodel_cb, "qzsnmp/Dialogs/collNodeList", 15, nullptr);
    Widget ll = label(form, "list_label", editorText(62));
    XtVaSetValues(ll, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5, nullptr);
    attach(ll, 15, 15);
    Widget rc = XtVaCreateManagedWidget("add_row_col", xmRowColumnWidgetClass, form, XmNorientation, XmVERTICAL,
                                        XmNentryAlignment, XmALIGNMENT_CENTER, XmNtopAttachment, XmATTACH_WIDGET,
                                        XmNtopWidget, ll, XmNtopOffset, 5, XmNrightAttachment, XmATTACH_FORM,
                                        XmNrightOffset, 10, nullptr);
    Widget fromMap = button(rc, editorText(60), editorText(60), modify_nodel_cb, actAddFromMap);
    // Two separate conditions apply in this form: taking names from the map needs the map
    // connection, while adding a typed name needs the object database to look it up.
    if (qzwinit_error) XtSetSensitive(fromMap, False);
    button(rc, editorText(34), editorText(34), modify_nodel_cb, actDeleteSelected);
    button(rc, editorText(61), editorText(61), modify_nodel_cb, actDeleteAll);
    Widget add = button(form, "Add_pb", editorText(14), modify_nodel_cb, actAddName);
    XtVaSetValues(add, XmNmarginHeight, 3, XmNmarginWidth, 35, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 14,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep, XmNbottomOffset, 12, nullptr);
    if (qzwdbinit_error) XtSetSensitive(add, False);
    // Return in the field runs the same action as the Add button.
    add_node_text_w = text(form, "editable", modify_nodel_cb, actAddName);
    XtVaSetValues(add_node_text_w, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment,
                  XmATTACH_WIDGET, XmNrightWidget, add, XmNrightOffset, 15, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, sep, XmNbottomOffset, 10, nullptr);
    Widget sl = label(form, "selection_label", editorText(63));
    XtVaSetValues(sl, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, add_node_text_w, nullptr);
    Arg args[2];
    // Extended selection lets several rows be marked, which Delete Selected then removes together.
    XtSetArg(args[0], XmNselectionPolicy, XmEXTENDED_SELECT);
    node_list_w = XmCreateScrolledList(form, const_cast<char*>("node_list_widget"), args, 1);
    // The scrolled window, not the list inside it, is the child of the form, so it carries the
    // attachments.
    XtVaSetValues(XtParent(node_list_w), XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment,
                  XmATTACH_WIDGET, XmNrightWidget, rc, XmNrightOffset, 30, XmNtopAttachment, XmATTACH_WIDGET,
                  XmNtopWidget, ll, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sl, XmNbottomOffset, 15,
                  nullptr);
    XtManageChild(node_list_w);
    return form;
}

// ---- Kohort rule ----------------------------------------------------------------

void modify_incl_coll_list_cb(Widget, XtPointer, XtPointer callData) {
    // Copies the name of the clicked collection into the read-only field, from which OK takes it.
    // The field is left alone when get_coll_name() reports no name, and the name is freed in
    // either case.
    auto* cbs = static_cast<XmListCallbackStruct*>(callData);
    char* name = nullptr;
    if (cbs && get_coll_name(cbs->item, &name) > 0) XmTextSetString(incl_coll_text_w, name);
    std::free(name);
}

void modify_incl_coll_cb(Widget, XtPointer client, XtPointer) {
    switch (codeOf(client)) {
    case actOk:
    case actDefault:
        // A row must be selected, but the text comes from the field, which holds the bare
        // collection name. The field text Routers gives: Kohort: "Routers". Without a selected row
        // nothing is written and the old line stays.
        if (!selectedItem(incl_coll_list_w).empty()) writeDefinition("Kohort: \"" + textOf(incl_coll_text_w) + "\"");
        closeDialog();
        break;
    case actCancel: closeDialog(); break;
    default: std::printf("Warning -- default action taken for modify_incl_coll_cb\n"); break;
    }
}

// Offers the existing collections in a list, with the chosen one shown below it. The field cannot
// be typed into, so apart from a definition being opened its text comes from the list.
Widget create_incl_coll_form(Widget parent) {
    Widget form = XtVaCreateWidget("node_list_form", xmFormWidgetClass, parent, nullptr);
    attach(form, 0, 0);
    Widget sep = actionRow(form, modify_incl_coll_cb, "qzsnmp/Dialogs/collInclColl", 10, nullptr);
    Widget ll = label(form, "list_label", editorText(64));
    XtVaSetValues(ll, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, nullptr);
    attach(ll, 15, 15);
    incl_coll_text_w = XtVaCreateManagedWidget("incl_coll_text_widget", xmTextWidgetClass, form, XmNeditable, False,
                                               XmNcursorPositionVisible, False, XmNbottomAttachment, XmATTACH_WIDGET,
                                               XmNbottomWidget, sep, XmNbottomOffset, 10, nullptr);
    attach(incl_coll_text_w, 15, 15);
    Widget sl = label(form, "selection_label", editorText(65));
    XtVaSetValues(sl, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, incl_coll_text_w, XmNbottomOffset, 2, nullptr);
    incl_coll_list_w = XmCreateScrolledList(form, const_cast<char*>("incl_coll_list_widget"), nullptr, 0);
    XtVaSetValues(incl_coll_list_w, XmNselectionPolicy, XmBROWSE_SELECT, nullptr);
    XtVaSetValues(XtParent(incl_coll_list_w), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, ll,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sl, XmNbottomOffset, 10, nullptr);
    attach(XtParent(incl_coll_list_w), 15, 15);
    XtAddCallback(incl_coll_list_w, XmNbrowseSelectionCallback, modify_incl_coll_list_cb, nullptr);
    // A double click on a collection chooses it and closes the dialog, as OK does.
    XtAddCallback(incl_coll_list_w, XmNdefaultActionCallback, modify_incl_coll_cb, code(actDefault));
    XtManageChild(incl_coll_list_w);
    // The same call is used by refillIncludedCollections(), so the list can be brought up to date
    // while the dialog is open.
    api_fill_coll_list(incl_coll_list_w);
    return form;
}

// ---- subnet and its calculation ---------------------------------------------------

void calculate_subnet_cb(Widget w, XtPointer client, XtPointer) {
    switch (codeOf(client)) {
    case actCalculate:
    case actReturn: {
        // An empty address is reported before an empty mask, and each message leaves the dialog
        // open. The format of the two is left to calc_subnet().
        std::string address = textOf(ip_addr_text_w), mask = textOf(subnet_mask_text_w);
        if (address.empty()) {
            cf_dialog(w, boxError, editorText(27), nullptr, nullptr, nullptr);
            break;
        }
        if (mask.empty()) {
            cf_dialog(w, boxError, editorText(28), nullptr, nullptr, nullptr);
            break;
        }
        // calc_subnet() gets w as well and can take its time with the user, so the dialog is
        // watched across the call and the result is shown only if it is still there.
        WidgetAlive dialog(calculate_dialog);
        char* subnet = nullptr;
        if (calc_subnet(address.c_str(), mask.c_str(), &subnet, w) > 0 && dialog.alive())
            XmTextSetString(calc_subnet_text_w, subnet);
        // Freed whether or not the calculation succeeded; the pointer starts as null, so a call
        // that returns no text is covered.
        std::free(subnet);
        break;
    }
    case actOk: {
        std::string subnet = textOf(calc_subnet_text_w);
        // Copies the result into the subnet form, where it can still be edited. It is not yet part
        // of the definition: that takes the OK of the subnet form. Without a calculated result the
        // form keeps its text and only this dialog closes.
        if (!subnet.empty() && subnet_text_w) XmTextSetString(subnet_text_w, const_cast<char*>(subnet.c_str()));
        XtDestroyWidget(calculate_dialog);
        calculate_dialog = nullptr;
        break;
    }
    case actCancel:
        XtDestroyWidget(calculate_dialog);
        calculate_dialog = nullptr;
        break;
    default: std::printf("Warning -- default action taken in calculate_subnet_cb\n"); break;
    }
}

// Opens a second dialog above the definition dialog. It is built from the top down, except for the
// button row, which hangs from the bottom edge. It is modal for the application, so the definition
// dialog cannot be used until it is closed.
void create_calc_subnet_dialog(Widget w) {
    Widget parent = find_wm_shell(w);
    calculate_dialog = XtVaCreatePopupShell("calculate_dialog", xmDialogShellWidgetClass, parent, XmNtitle,
                                            editorText(88), XmNminWidth, 330, XmNminHeight, 335, XmNdeleteResponse,
                                            XmDESTROY, nullptr);
    // The window manager can destroy the shell without going through Cancel, so the pointer is
    // cleared by the shell itself too.
    XtAddCallback(calculate_dialog, XmNdestroyCallback,
                  [](Widget, XtPointer, XtPointer) { calculate_dialog = nullptr; }, nullptr);
    Widget form = XtVaCreateWidget("dialog_form", xmFormWidgetClass, calculate_dialog, XmNdialogStyle,
                                   XmDIALOG_FULL_APPLICATION_MODAL, XmNwidth, app_res.calc_subnet_w, XmNheight,
                                   app_res.calc_subnet_h, nullptr);
    Widget l1 = label(form, "subnet_label", editorText(68));
    XtVaSetValues(l1, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 15, nullptr);
    attach(l1, 15, 15);
    Widget l2 = label(form, "subnet_label", editorText(69));
    XtVaSetValues(l2, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, l1, XmNtopOffset, 5, nullptr);
    attach(l2, 15, 15);
    Widget al = label(form, "ip address label", editorText(70));
    XtVaSetValues(al, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, l2, XmNtopOffset, 29, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 15, nullptr);
    ip_addr_text_w = text(form, "editable", nullptr, 0);
    XtVaSetValues(ip_addr_text_w, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, al, XmNleftOffset, 15,
                  XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, l2, XmNtopOffset, 25, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    Widget ml = label(form, "subnet mask label", editorText(71));
    XtVaSetValues(ml, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, al, XmNtopOffset, 19, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 15, nullptr);
    // Return calculates from the mask field, the last one to be filled in; the address field has
    // no such callback.
    subnet_mask_text_w = text(form, "editable", calculate_subnet_cb, actReturn);
    XtVaSetValues(subnet_mask_text_w, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, ml, XmNleftOffset, 8,
                  XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, al, XmNtopOffset, 15, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    Widget inner = XtVaCreateManagedWidget("dialog_form", xmFormWidgetClass, form, XmNfractionBase, 7,
                                           XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, subnet_mask_text_w,
                                           XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                           nullptr);
    Widget calc = button(inner, "calculate_pb", editorText(72), calculate_subnet_cb, actCalculate);
    // The inner form is divided into sevenths and the button runs from 2 to 5, which centres it
    // with two sevenths free on each side.
    XtVaSetValues(calc, XmNmarginHeight, 4, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 25, XmNleftAttachment,
                  XmATTACH_POSITION, XmNleftPosition, 2, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 5,
                  nullptr);
    Widget sep1 = XtVaCreateManagedWidget("dialog_sep", xmSeparatorWidgetClass, form, XmNtopAttachment,
                                          XmATTACH_WIDGET, XmNtopWidget, inner, XmNtopOffset, 15, XmNleftAttachment,
                                          XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget cl = label(form, "calculated subnet label", editorText(73));
    XtVaSetValues(cl, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sep1, XmNtopOffset, 17, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 15, nullptr);
    // Read-only, so what OK passes on is a result of calc_subnet() and not typed text.
    calc_subnet_text_w = XtVaCreateManagedWidget(
        "subnet text w", xmTextWidgetClass, form, XmNeditable, False, XmNcursorPositionVisible, False,
        XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, cl, XmNleftOffset, 8, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, sep1, XmNtopOffset, 15, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    Widget row = XtVaCreateManagedWidget("button_form", xmFormWidgetClass, form, XmNfractionBase, 100, nullptr);
    attach(row, 5, 5);
    XtVaSetValues(row, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 15, nullptr);
    static const int texts[3] = {3, 4, 5};
    static const int lefts[3] = {7, 40, 73};
    for (int i = 0; i < 3; ++i) {
        Widget b = button(row, editorText(texts[i]), editorText(texts[i]), i < 2 ? calculate_subnet_cb : nullptr,
                          i == 0 ? actOk : actCancel);
        XtVaSetValues(b, XmNmarginHeight, 5, XmNmarginWidth, 15, XmNleftAttachment, XmATTACH_POSITION,
                      XmNleftPosition, lefts[i], XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition,
                      lefts[i] + 21, nullptr);
        if (i == 2) XtAddCallback(b, XmNactivateCallback, help_CB, const_cast<char*>("qzsnmp/Dialogs/collCalcSubnet"));
    }
    XtVaCreateManagedWidget("dialog_sep", xmSeparatorWidgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                            XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                            row, XmNbottomOffset, 15, nullptr);
    XtManageChild(form);
    XtPopup(calculate_dialog, XtGrabNone);
}

// Accepts the typed or calculated subnet on OK or Return. The text must be non-empty and pass
// check_ip_address(). A failure shows its own message and leaves the dialog open with the text in
// place, because closeDialog() is reached only after the line is written.
void modify_subnet_cb(Widget w, XtPointer client, XtPointer) {
    switch (codeOf(client)) {
    case actCalculateOpen: create_calc_subnet_dialog(w); break;
    case actOk:
    case actReturn: {
        std::string subnet = textOf(subnet_text_w);
        if (subnet.empty()) {
            cf_dialog(w, boxError, editorText(26), nullptr, nullptr, nullptr);
            break;
        }
        if (check_ip_address(subnet.c_str()) < 0) {
            cf_dialog(w, boxError, editorText(25), nullptr, nullptr, nullptr);
            break;
        }
        writeDefinition("Subnet: " + subnet);
        closeDialog();
        break;
    }
    case actCancel: closeDialog(); break;
    default: std::printf("Warning -- default action taken in modify_subnet_cb\n"); break;
    }
}

Widget create_subnet_form(Widget parent) {
    Widget form = XtVaCreateWidget("subnet_form", xmFormWidgetClass, parent, nullptr);
    attach(form, 0, 0);
    actionRow(form, modify_subnet_cb, "qzsnmp/Dialogs/collInclSubnet", 10, nullptr);
    Widget sl = label(form, "subnet_label", editorText(66));
    XtVaSetValues(sl, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 15, nullptr);
    attach(sl, 15, 15);
    // The calculation is a help for filling in the field beside it, and its code actCalculateOpen
    // is distinct from the actCalculate used inside that dialog.
    Widget calc = button(form, "Call_calculate_pb", editorText(67), modify_subnet_cb, actCalculateOpen);
    XtVaSetValues(calc, XmNmarginHeight, 4, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, XmNtopAttachment,
                  XmATTACH_WIDGET, XmNtopWidget, sl, XmNtopOffset, 3, nullptr);
    subnet_text_w = text(form, "editable", modify_subnet_cb, actReturn);
    XtVaSetValues(subnet_text_w, XmNeditable, True, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15,
                  XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sl, XmNtopOffset, 3, XmNrightAttachment,
                  XmATTACH_WIDGET, XmNrightWidget, calc, XmNrightOffset, 5, nullptr);
    return form;
}

// ---- attribute ----------------------------------------------------------------------

Widget optionMenu(Widget parent, const char* name, int count, Widget* kept) {
    // Builds a menu from the first count comparisons and stores its buttons in kept, which must
    // have room for them. chooseComparison() needs the buttons later to preselect an operator.
    // They have no callback, because the choice is read only on OK.
    Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char*>("pulldown"), nullptr, 0);
    for (int i = 0; i < count; ++i) kept[i] = button(pulldown, kComparisonNames[i], kComparisons[i], nullptr, 0);
    Arg args[1];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    Widget menu = XmCreateOptionMenu(parent, const_cast<char*>(name), args, 1);
    XtManageChild(menu);
    return menu;
}

std::string menuChoice(Widget menu) {
    // Returns the operator last chosen, read from the label of its button, which is the operator
    // itself. A menu without a current button counts as equality. Motif hands out a copy of the
    // label, so it is freed here.
    Widget current = nullptr;
    XtVaGetValues(menu, XmNmenuHistory, &current, nullptr);
    if (!current) return "=";
    XmString s = nullptr;
    XtVaGetValues(current, XmNlabelString, &s, nullptr);
    std::string out = itemText(s);
    XmStringFree(s);
    return out;
}

// Shows the value form that fits the clicked attribute. Which form is managed is also the record
// of the attribute's type: modify_attrib_cb() has no other source for it.
void attribute_list_cb(Widget, XtPointer, XtPointer callData) {
    auto* cbs = static_cast<XmListCallbackStruct*>(callData);
    if (!cbs) return;
    std::string name = itemText(cbs->item);
    // The old value form goes first. An attribute that cannot be looked up then shows no form at
    // all, and OK writes nothing, instead of pairing the attribute with a value of another type.
    for (Widget f : value_forms)
        if (XtIsManaged(f)) XtUnmanageChild(f);
    QZwFieldId id = QZwDbFieldNameToFieldId(name.c_str());
    QZwFieldInfo* info = id ? QZwDbGetFieldInfo(id) : nullptr;
    if (!info) return;
    // The type is copied out before the information is freed, and is checked because it becomes an
    // index. Types 1 to 4 map to forms 0 to 3, so type 3 shows value_forms[2], the string form.
    int type = info->field_type;
    QZwDbFreeFieldInfo(info);
    if (type < 1 || type > 4) return;
    if (type == qzwEnumField) {
        // The constants belong to one attribute, so those of the attribute chosen before are
        // removed first.
        XmListDeleteAllItems(enum_list_w);
        QZwEnumConstants* names = QZwDbGetEnumConstants(id);
        for (int i = 0; names && i < names->count; ++i) {
            // This one value of this one attribute is not offered for selection; the same text
            // under another attribute stays in the list.
            if (name == "IP Status" && std::strcmp(names->names[i], "Acknowledged") == 0) continue;
            appendItem(enum_list_w, names->names[i]);
        }
        if (names) QZwDbFreeEnumConstants(names);
    }
    XtManageChild(value_forms[type - 1]);
}

// Serves the search as well as OK, Return in a value field and a double click on an enumeration
// value. The definition is put together from four parts: a header, the attribute name, the
// operator and the value.
void modify_attrib_cb(Widget, XtPointer client, XtPointer) {
    switch (codeOf(client)) {
    case actSearch: {
        std::string t = textOf(attribute_srch_text_w);
        if (!t.empty()) findSubstringInList(attribute_list_w, t.c_str(), True);
        break;
    }
    case actOk:
    case actDefault:
    case actReturn: {
        std::string field = selectedItem(attribute_list_w);
        std::string header, op, value;
        bool quoted = false;
        // At most one value form is managed, since attribute_list_cb() hides all of them before
        // showing one. With none, header stays empty and nothing is written.
        if (XtIsManaged(value_forms[0])) {
            header = "Int Attr:";
            op = menuChoice(int_opt_menu);
            value = textOf(attr_int_w);
        } else if (XtIsManaged(value_forms[1])) {
            header = "Bool Attr:";
            // Booleans and enumerations have no operator menu and are compared for equality only.
            // A boolean value is never empty, as it is True or False by the state of one toggle.
            op = "=";
            value = XmToggleButtonGetState(true_rb) ? "True" : "False";
        } else if (XtIsManaged(value_forms[2])) {
            header = "String Attr:";
            op = menuChoice(str_opt_menu);
            value = textOf(attr_string_w);
            quoted = true;
        } else if (XtIsManaged(value_forms[3])) {
            header = "List Attr:";
            op = "=";
            value = selectedItem(enum_list_w);
        }
        // All parts must be present, otherwise the dialog closes and the old line stays. Two
        // spaces follow the header, and only string values are quoted. The string attribute Site
        // with ~ and east gives: String Attr:  'Site' ~ 'east'. An integer attribute Ports with >
        // and 4 gives: Int Attr:  'Ports' > 4.
        if (!header.empty() && !value.empty() && !field.empty())
            writeDefinition(header + "  '" + field + "' " + op + " " + (quoted ? "'" + value + "'" : value));
        closeDialog();
        break;
    }
    case actCancel: closeDialog(); break;
    default: std::printf("Warning -- default action taken in modify_attrib_cb\n"); break;
    }
}

// The value forms are attached to all four sides of the same parent, so they lie on top of each
// other and just one may be managed at a time. They are returned unmanaged for that reason.
Widget valueForm(Widget parent, const char* name) {
    Widget f = XtVaCreateWidget(name, xmFormWidgetClass, parent, nullptr);
    attach(f, 0, 0);
    XtVaSetValues(f, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    return f;
}

// Builds the attribute list with its search field above, and one value form for each of the four
// types below. No value form is visible until an attribute is selected.
Widget create_attribute_form(Widget parent) {
    Widget form = XtVaCreateWidget("node_list_form", xmFormWidgetClass, parent, nullptr);
    attach(form, 0, 0);
    Widget ok = nullptr;
    Widget sep = actionRow(form, modify_attrib_cb, "qzsnmp/Dialogs/collAttribute", 10, &ok);
    // Without the object database the type of an attribute cannot be looked up, so OK is disabled.
    if (qzwdbinit_error) XtSetSensitive(ok, False);
    Widget ll = label(form, "list_label", editorText(74));
    XtVaSetValues(ll, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 15, nullptr);
    // A form counts in hundredths by default, so the value area starts at 60 and takes the lower
    // two fifths, down to the button separator. The search field and the list are stacked above
    // it.
    Widget fieldForm = XtVaCreateManagedWidget("field_form", xmFormWidgetClass, form, XmNtopAttachment,
                                               XmATTACH_POSITION, XmNtopPosition, 60, XmNbottomAttachment,
                                               XmATTACH_WIDGET, XmNbottomWidget, sep, nullptr);
    attach(fieldForm, 1, 1);
    XmString s = localized(editorText(75));
    Widget vl = XtVaCreateManagedWidget("value_label", xmLabelWidgetClass, form, XmNlabelString, s, XmNalignment,
                                        XmALIGNMENT_CENTER, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                                        fieldForm, XmNbottomOffset, 3, nullptr);
    XmStringFree(s);
    attach(vl, 1, 1);
    Widget vsep = XtVaCreateManagedWidget("attrubute_values", xmSeparatorWidgetClass, form, XmNleftAttachment,
                                          XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                          XmATTACH_WIDGET, XmNbottomWidget, vl, XmNbottomOffset, 10, nullptr);
    Widget bf = XtVaCreateManagedWidget("button_form", xmFormWidgetClass, form, XmNrightAttachment, XmATTACH_FORM,
                                        XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                                        vsep, XmNbottomOffset, 15, nullptr);
    Widget search = button(bf, "resolve_search_pb", editorText(40), modify_attrib_cb, actSearch);
    XtVaSetValues(search, XmNmarginHeight, 5, XmNmarginWidth, 15, nullptr);
    attribute_srch_text_w = text(form, "editable", modify_attrib_cb, actSearch);
    XtVaSetValues(attribute_srch_text_w, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment,
                  XmATTACH_WIDGET, XmNrightWidget, bf, XmNrightOffset, 12, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, vsep, XmNbottomOffset, 15, nullptr);
    Widget sl = label(form, "search_label", editorText(41));
    XtVaSetValues(sl, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, attribute_srch_text_w, XmNbottomOffset,
                  3, nullptr);
    attach(sl, 15, 15);
    Arg args[2];
    // The static policy keeps the scroll bar in place even when the list is short.
    XtSetArg(args[0], XmNscrollBarDisplayPolicy, XmSTATIC);
    XtSetArg(args[1], XmNselectionPolicy, XmBROWSE_SELECT);
    attribute_list_w = XmCreateScrolledList(form, const_cast<char*>("attribute_list_w"), args, 2);
    XtVaSetValues(XtParent(attribute_list_w), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, ll,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sl, XmNbottomOffset, 5, nullptr);
    attach(XtParent(attribute_list_w), 15, 15);
    XtAddCallback(attribute_list_w, XmNbrowseSelectionCallback, attribute_list_cb, nullptr);
    XtManageChild(attribute_list_w);
    // The field table may be missing, which leaves the list empty. Fields whose lowest flag bit is
    // set are not offered.
    for (int i = 0; fields && i < fields->count; ++i)
        if (!(fields->field_list[i].field_flags & 1)) appendItem(attribute_list_w, fields->field_list[i].field_name);

    // Integer32
    value_forms[0] = valueForm(fieldForm, "integer_form");
    Widget il = label(value_forms[0], "int_label", editorText(80));
    XtVaSetValues(il, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 15, nullptr);
    // Six operators, so the two pattern comparisons at the end of the table are left out for
    // integers.
    int_opt_menu = optionMenu(value_forms[0], "int_opt", 6, int_buttons);
    XtVaSetValues(int_opt_menu, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, il, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 10, nullptr);
    attr_int_w = text(value_forms[0], "editable", modify_attrib_cb, actReturn);
    XtVaSetValues(attr_int_w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, il, XmNleftAttachment,
                  XmATTACH_WIDGET, XmNleftWidget, int_opt_menu, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 15, nullptr);
    // Boolean
    value_forms[1] = valueForm(fieldForm, "boolean_form");
    Widget bl = label(value_forms[1], "boolean_label", editorText(76));
    XtVaSetValues(bl, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 15, nullptr);
    // The radio box lets one of its two toggles be on. True is set at the start, so that a value
    // exists even if neither is clicked.
    Widget box = XtVaCreateManagedWidget("boolradiobox", xmRowColumnWidgetClass, value_forms[1], XmNorientation,
                                         XmHORIZONTAL, XmNradioBehavior, True, XmNtopAttachment, XmATTACH_WIDGET,
                                         XmNtopWidget, bl, XmNtopOffset, 3, XmNleftAttachment, XmATTACH_FORM,
                                         XmNleftOffset, 30, nullptr);
    s = localized(editorText(77));
    true_rb = XtVaCreateManagedWidget("true button", xmToggleButtonWidgetClass, box, XmNlabelString, s, XmNset, True,
                                      nullptr);
    XmStringFree(s);
    s = localized(editorText(78));
    false_rb = XtVaCreateManagedWidget("false button", xmToggleButtonWidgetClass, box, XmNlabelString, s, nullptr);
    XmStringFree(s);
    // String
    value_forms[2] = valueForm(fieldForm, "string_form");
    Widget stl = label(value_forms[2], "string_label", editorText(79));
    XtVaSetValues(stl, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 15, nullptr);
    // All eight operators, including ~ and !~.
    str_opt_menu = optionMenu(value_forms[2], "str_opt", 8, str_buttons);
    XtVaSetValues(str_opt_menu, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, stl, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 10, nullptr);
    attr_string_w = text(value_forms[2], "editable", modify_attrib_cb, actReturn);
    XtVaSetValues(attr_string_w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, stl, XmNleftAttachment,
                  XmATTACH_WIDGET, XmNleftWidget, str_opt_menu, XmNleftOffset, 10, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    // Enumeration
    value_forms[3] = valueForm(fieldForm, "enum_form");
    Widget el = label(value_forms[3], "enum_label", editorText(81));
    XtVaSetValues(el, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 15, nullptr);
    enum_list_w = XmCreateScrolledList(value_forms[3], const_cast<char*>("enum_list_widget"), nullptr, 0);
    XtVaSetValues(enum_list_w, XmNselectionPolicy, XmBROWSE_SELECT, nullptr);
    XtVaSetValues(XtParent(enum_list_w), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, el, XmNbottomAttachment,
                  XmATTACH_FORM, XmNbottomOffset, 5, nullptr);
    attach(XtParent(enum_list_w), 15, 15);
    // A double click on a value takes it and closes the dialog, like OK.
    XtAddCallback(enum_list_w, XmNdefaultActionCallback, modify_attrib_cb, code(actDefault));
    XtManageChild(enum_list_w);
    return form;
}

// Switches the dialog to one definition type. It is the callback of the type menu and is also
// called directly, with null for the unused widget and call data, when a definition is opened or a
// default shown.
void mod_def_option_cb(Widget, XtPointer client, XtPointer) {
    int type = codeOf(client);
    // The code can come from a resource setting, so a number outside 0 to 3 falls back to the
    // object list.
    if (type < 0 || type > 3) type = 0;
    for (Widget f : def_forms)
        if (XtIsManaged(f)) XtUnmanageChild(f);
    XtManageChild(def_forms[type]);
    // The static table holds addresses, not sizes, so the current settings are read at each switch
    // although the table is built only once.
    static const int* sizes[4][2] = {{&app_res.node_list_w, &app_res.node_list_h},
                                     {&app_res.attribute_w, &app_res.attribute_h},
                                     {&app_res.collection_w, &app_res.collection_h},
                                     {&app_res.subnet_w, &app_res.subnet_h}};
    XtVaSetValues(modify_def_dialog, XmNwidth, *sizes[type][0], XmNheight, *sizes[type][1], nullptr);
    // Needed for the direct calls: a click in the menu sets the shown entry by itself, a call from
    // the code does not.
    XtVaSetValues(modify_opt_menu, XmNmenuHistory, type_pb[type], nullptr);
    // Built on every call, unlike the size table, because these widgets are new for each dialog.
    Widget focus[4] = {add_node_text_w, attribute_srch_text_w, incl_coll_list_w, subnet_text_w};
    XmProcessTraversal(focus[type], XmTRAVERSE_CURRENT);
}

// Preselects the entry for op. An operator that is not among the first count leaves the menu on
// its present entry.
void chooseComparison(Widget menu, Widget* buttons, int count, const std::string& op) {
    for (int i = 0; i < count; ++i)
        if (op == kComparisons[i]) XtVaSetValues(menu, XmNmenuHistory, buttons[i], nullptr);
}

// Fills the dialog from an existing line, the reverse of what the OK handlers write. Simple kinds
// are filled first and then shown. An attribute needs its form and its list selection before the
// value can be set, so it is finished last.
void open_definition(const std::string& line) {
    DefinitionView v = readDefinition(line);
    switch (v.kind) {
    case 0:
        for (const std::string& n : v.nodes) appendItem(node_list_w, n);
        break;
    case 2: XmTextSetString(incl_coll_text_w, const_cast<char*>(v.text.c_str())); break;
    case 3: XmTextSetString(subnet_text_w, const_cast<char*>(v.text.c_str())); break;
    default: break;
    }
    mod_def_option_cb(nullptr, code(v.kind), nullptr);
    // For the other kinds the work is done here. An attribute line in which no comparison was
    // recognised shows the attribute form with nothing preselected.
    if (v.kind != 1 || !v.hasComparison) return;
    XmString s = localized(v.field.c_str());
    // The attribute has to be selected before its value is set: attribute_list_cb() shows the
    // value form and fills enum_list_w, and the search for an enumeration value below needs those
    // entries.
    select_list_item(attribute_list_w, s, True);
    XmStringFree(s);
    switch (v.type) {
    case 'B':
        // Both toggles are set explicitly. Without notification the radio box does not switch the
        // other one off.
        XmToggleButtonSetState(true_rb, v.boolTrue, False);
        XmToggleButtonSetState(false_rb, !v.boolTrue, False);
        break;
    case 'I':
        XmTextSetString(attr_int_w, const_cast<char*>(v.value.c_str()));
        chooseComparison(int_opt_menu, int_buttons, 6, v.comparison);
        break;
    case 'L': {
        XmString e = localized(v.value.c_str());
        select_list_item(enum_list_w, e, True);
        XmStringFree(e);
        break;
    }
    case 'S':
        XmTextSetString(attr_string_w, const_cast<char*>(v.value.c_str()));
        chooseComparison(str_opt_menu, str_buttons, 8, v.comparison);
        break;
    default: break;
    }
}

}  // namespace

// Lets other windows refresh the collection list while the dialog is open, and does nothing
// otherwise. The list pointer is tested as well, as the destroy callback sets it to null.
void refillIncludedCollections() {
    if (modify_dialog_exists && incl_coll_list_w) api_fill_coll_list(incl_coll_list_w);
}

// Opens the dialog for one definition. definitionText is both source and target: its text decides
// the form shown at the start, and OK writes the new line back into it. It is the caller's widget
// and is not destroyed with the dialog.
void create_modify_def_dialog(Widget w, Widget definitionText, const char* name) {
    current_def_w = definitionText;
    Widget parent = find_wm_shell(w);
    std::string title = editorFormat(54, name);
    modify_def_dialog = XtVaCreatePopupShell("modify_def_dialog", xmDialogShellWidgetClass, parent, XmNtitle,
                                             title.c_str(), XmNdeleteResponse, XmDESTROY, nullptr);
    // A close by the window manager ends the dialog as Cancel does.
    XtAddCallback(modify_def_dialog, XmNdestroyCallback,
                  [](Widget, XtPointer, XtPointer) {
                      modify_dialog_exists = 0;
                      modify_def_dialog = nullptr;
                      incl_coll_list_w = nullptr;
                      current_def_w = nullptr;
                  },
                  nullptr);
    Widget form = XtVaCreateWidget("dialog_form", xmFormWidgetClass, modify_def_dialog, XmNheight, 650, XmNwidth, 450,
                                   XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
    Widget dl = label(form, "def_label", editorText(55));
    XtVaSetValues(dl, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 15, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 15, nullptr);
    Widget pulldown = XmCreatePulldownMenu(form, const_cast<char*>("pulldown"), nullptr, 0);
    static const char* const optNames[4] = {"node_list_opt", "attribute_opt", "collection_opt", "subnet_opt"};
    // The loop index becomes the callback code, so the menu order fixes the type numbers; the
    // labels are texts 56 to 59 in the same order.
    for (int i = 0; i < 4; ++i) type_pb[i] = button(pulldown, optNames[i], editorText(56 + i), mod_def_option_cb, i);
    Arg args[1];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    modify_opt_menu = XmCreateOptionMenu(form, const_cast<char*>("opt_menu"), args, 1);
    XtVaSetValues(modify_opt_menu, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 8, XmNleftAttachment,
                  XmATTACH_WIDGET, XmNleftWidget, dl, XmNleftOffset, 1, nullptr);
    XtManageChild(modify_opt_menu);
    Widget sep = XtVaCreateManagedWidget("modify_definition", xmSeparatorWidgetClass, form, XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, dl, XmNtopOffset, 20, nullptr);
    Widget child = XtVaCreateManagedWidget("child_form", xmFormWidgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                           XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                           XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sep, nullptr);
    // All four forms are built at once and stay unmanaged. Switching the type then only hides and
    // shows them, so entries made in one form survive a look at another, and open_definition()
    // finds its widgets ready.
    def_forms[0] = create_node_list_form(child);
    def_forms[1] = create_attribute_form(child);
    def_forms[2] = create_incl_coll_form(child);
    def_forms[3] = create_subnet_form(child);
    // The forms share the whole area under the menu, so the one that is managed fills it.
    for (Widget f : def_forms) XtVaSetValues(f, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(form);
    // A filled line opens in the form for its kind; an empty one opens the form set as the default
    // type.
    std::string line = textOf(definitionText);
    if (!line.empty())
        open_definition(line);
    else
        mod_def_option_cb(nullptr, code(app_res.modify_default), nullptr);
    // Set only now, when all lists exist, so that a refresh from outside does not meet a
    // half-built dialog.
    modify_dialog_exists = 1;
    XtPopup(modify_def_dialog, XtGrabNone);
}
