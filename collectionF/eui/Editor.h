// The Kohort Editor's windows: the process-wide state every window shares,
// the action codes of their buttons and the calls between the windows.
#pragma once

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <string>

#include "qzwtypes.h"
#include "zrcollection.h"

// Action codes, shared by all windows (client data of the buttons).
enum {
    actAdd = 0,
    actModify = 1,
    actCopy = 2,
    actDelete = 3,
    actResolve = 4,
    actOkAdding = 5,
    actOkModifying = 6,
    actOkCopying = 7,
    actTest = 12,
    actCalculateOpen = 13,
    actCalculate = 14,
    actSearch = 15,
    actAddName = 16,
    actAddFromMap = 17,
    actDeleteSelected = 18,
    actDeleteAll = 19,
    actOk = 20,
    actCancel = 21,
    actClose = 22,
    actDefault = 24,
    actReturn = 25
};

// The size resources of the windows, in the order they are read.
struct AppResources {
    int modify_default;
    int main_w, main_h;
    int text_ed_w, text_ed_h;
    int rule_dialog_w, rule_dialog_h;
    int resolve_w, resolve_h;
    int attribute_w, attribute_h;
    int node_list_w, node_list_h;
    int collection_w, collection_h;
    int subnet_w, subnet_h;
    int calc_subnet_w, calc_subnet_h;
};

extern XtAppContext app;
extern Widget toplevel;
extern AppResources app_res;
extern int qzwinit_error;
extern int qzwdbinit_error;
extern QZwFieldList* fields;
extern Widget collection_list_w;
extern Widget coll_buttons[5];
extern Widget set_ed_radio_box, dialog_rb, editor_rb;
extern int modify_dialog_exists;

// Message boxes and shared routines.
enum { boxInformation = 1, boxWarning = 2, boxQuestion = 3, boxError = 4 };
int cf_dialog(Widget w, int kind, const char* text, XtCallbackProc ok, XtCallbackProc cancel, XtCallbackProc help);
void response(Widget w, XtPointer answer, XtPointer callData);
void api_error_dialog(Widget w);
void setWaitCursor(int mode, Widget w);
Widget find_shell(Widget w);
Widget find_wm_shell(Widget w);
void select_list_pos(Widget list, int position, Boolean notify);
void select_list_item(Widget list, XmString item, Boolean notify);
int findSubstringInList(Widget list, const char* text, Boolean notify);
int calc_subnet(const char* address, const char* mask, char** subnet, Widget w);

// Follows a widget's destruction: a callback that runs inside a waiting box
// may destroy the dialog that asked, and the asker goes on only while it
// still exists.
class WidgetAlive {
public:
    explicit WidgetAlive(Widget w);
    ~WidgetAlive();
    WidgetAlive(const WidgetAlive&) = delete;
    WidgetAlive& operator=(const WidgetAlive&) = delete;
    bool alive() const { return widget_ != nullptr; }

private:
    static void gone(Widget, XtPointer self, XtPointer);
    Widget widget_;
};

// Texts of widgets as new std::string values.
std::string textOf(Widget text);
std::string itemText(XmString item);

// Main window and the collection API.
Widget create_set_editor(Widget parent);
void set_editor_cb(Widget w, XtPointer code, XtPointer callData);
int api_fill_coll_list(Widget list);
int get_coll_name(XmString item, char** name);
int api_get_info(const char* name, char** desc, char** rule, Widget w);
int api_delete_coll(const char* name, Widget w);
int api_open(XtAppContext a);
int api_close();
void api_register_callbacks();
void api_get_field_list();
void api_kill_set_editor(void* userData, zrCollectionEvent event, void* code);
void qzcloseCB(void* userData, int eventKind, ...);
void qzwAction_CB(void* userData, const char* action, const char* itemId, QZwObjectIdList* selection, int argc,
                  char** argv);
void exit_on_cb(Widget w, XtPointer client, XtPointer call);
void warning_handler(String message);

// Rule dialog.
Widget create_rule_dialog(Widget w, const char* titleWord, int mode);
int get_dialog_rule(char** name, char** desc, char** rule, Widget w);
void set_dialog_rule(const char* name, const char* desc, const char* rule);
void setRuleDialogNameDesc(const char* name, const char* desc);
void makeRuleDialogNameFixed();
void emptyRuleDialogName();
int api_add_coll(const char* name, const char* desc, const char* rule, Widget w);
int api_modify_coll(const char* name, const char* desc, const char* rule, Widget w);
extern Widget rule_dialog;

// Definition dialog.
void create_modify_def_dialog(Widget w, Widget definitionText, const char* name);
void refillIncludedCollections();

// Compound rule editor and result list.
Widget create_complex_ed(Widget w, int mode);
int get_editor_rule(char** name, char** desc, char** rule, Widget w);
void set_editor_rule(const char* name, const char* desc, const char* rule);
void makeEditorNameFixed();
void emptyEditorName();
int api_fill_eval_resolve_list(const char* text, int mode, Widget w, const char* title);
