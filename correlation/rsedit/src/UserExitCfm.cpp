// The inline action's dialog: the command, how long to wait for it, and how
// its exit code is compared with a value before the event is passed on.
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>

#include <cstdlib>
#include <string>

#include "NodeDialogs.h"
#include "aotlog.h"
#include "esemsg.h"
#include "rsGuiNode.h"
#include "rsTrace.h"
#include "userexitdnode.h"

namespace {

// The widget name of a menu button, the message number of its label, and the text handed to
// _eseMsg with that number.
struct Operator {
    const char* button;
    int number;
    const char* label;
};
// In code order: a button's place is the code the engine compares by.
const Operator kOperators[UserExitCfm::kOperatorCount] = {
    {"equalto_pb", 36, "Equal To"},
    {"notequalto_pb", 37, "Not Equal To"},
    {"greaterthan_pb", 38, "Greater Than"},
    {"lessthan_pb", 39, "Less Than"},
    {"greaterthanoreq_pb", 69, "Greater Than Or Equal To"},
    {"lessthanoreq_pb", 70, "Less Than Or Equal To"},
};

void sides(Widget w, int offset) {
    XtVaSetValues(w, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, offset, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, offset, nullptr);
}

// The temporary string lives until the call returns, which is enough, as the text widget copies
// what it is given.
void showNumber(Widget text, int value) { XmTextSetString(text, const_cast<char*>(std::to_string(value).c_str())); }

// Leading digits, as typed: "12abc" is 12, "abc" 0. A field that cannot be
// read keeps the node's value.
void readNumber(Widget text, int32_t& into) {
    if (char* typed = XmTextGetString(text)) {
        into = std::atoi(typed);
        XtFree(typed);
    }
}

}  // namespace

// Builds the form from top to bottom, each row attached below an earlier one, and fills it last,
// when all the widgets DisplayDnode writes to exist. A node of another kind leaves dnode_ null.
UserExitCfm::UserExitCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asUserExitDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "userexit_dialog", _eseMsg(1, 188, "Inline Action"), 433, 449, StoreDnode,
                        CancelDnode, &form, &sep);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);

    Widget commandLabel = makeLabel(form, "command_label", 209, "Command:", XmALIGNMENT_BEGINNING);
    attachBelow(commandLabel, nullptr, 15);
    sides(commandLabel, 10);
    commandText_ = XtVaCreateManagedWidget("command_text", xmTextWidgetClass, form, nullptr);
    attachBelow(commandText_, commandLabel, 0);
    sides(commandText_, 10);

    Widget timeoutLabel = makeLabel(form, "timeout_label", 210, "Wait Interval (seconds):", XmALIGNMENT_BEGINNING);
    attachBelow(timeoutLabel, commandText_, 0);
    sides(timeoutLabel, 10);
    // The field takes at most five typed characters, so the longest wait that can be typed is
    // 99999 seconds.
    timeoutText_ = XtVaCreateManagedWidget("timeout_text", xmTextWidgetClass, form, XmNmaxLength, 5,
                                           XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment,
                                           XmATTACH_POSITION, XmNrightPosition, 30, nullptr);
    attachBelow(timeoutText_, timeoutLabel, 0);

    Widget firstSep = XtVaCreateManagedWidget("first_sep", xmSeparatorGadgetClass, form, XmNleftAttachment,
                                              XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    attachBelow(firstSep, timeoutText_, 15);
    Widget compareLabel = makeLabel(form, "rc_compare_label", 211, "Command exit code comparison", XmALIGNMENT_CENTER);
    attachBelow(compareLabel, firstSep, 5);
    sides(compareLabel, 10);
    Widget valueLabel = makeLabel(form, "rc_value_lab", 212, "Exit Code", XmALIGNMENT_BEGINNING);
    attachBelow(valueLabel, compareLabel, 5);
    XtVaSetValues(valueLabel, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 60, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, 10, nullptr);

    // The pulldown is made before the option menu because the menu takes it as its submenu when
    // created.
    Widget pulldown = XmCreatePulldownMenu(form, const_cast<char*>("pulldown"), nullptr, 0);
    for (int code = 0; code < kOperatorCount; ++code) {
        XmString s = XmStringCreateLocalized(
            const_cast<char*>(_eseMsg(1, kOperators[code].number, kOperators[code].label)));
        // Each button is kept at the index of its code. DisplayDnode goes from code to button
        // through this array and SelectedOperator goes back, so its order must stay that of
        // kOperators.
        operators_[code] = XtVaCreateManagedWidget(kOperators[code].button, xmPushButtonWidgetClass, pulldown,
                                                   XmNlabelString, s, XmNuserData, XtPointer(intptr_t(code)),
                                                   nullptr);
        XmStringFree(s);
    }
    Arg args[1];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    optionMenu_ = XmCreateOptionMenu(form, const_cast<char*>("opt_menu"), args, 1);
    attachBelow(optionMenu_, valueLabel, 0);
    // The menu takes the left 60 hundredths of the form and the exit code field the rest. Both
    // hang below valueLabel, so they share a row.
    XtVaSetValues(optionMenu_, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment,
                  XmATTACH_POSITION, XmNrightPosition, 60, nullptr);
    XtManageChild(optionMenu_);

    rcText_ = XtVaCreateManagedWidget("command_rc_text", xmTextWidgetClass, form, XmNleftAttachment,
                                      XmATTACH_POSITION, XmNleftPosition, 60, XmNrightAttachment, XmATTACH_FORM,
                                      XmNrightOffset, 10, nullptr);
    attachBelow(rcText_, valueLabel, 0);

    Widget secondSep = XtVaCreateManagedWidget("second_sep", xmSeparatorGadgetClass, form, XmNleftAttachment,
                                               XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    attachBelow(secondSep, optionMenu_, 5);
    desText_ = buildComments(form, secondSep, 5, 10, sep);
    DisplayDnode();
}

// Copies the node's values into the fields. For a node of another kind it logs and leaves the
// fields as they were built; the result is null either way.
void* UserExitCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not an UserExit Node" << std::endl;
        return nullptr;
    }
    XmTextSetString(commandText_, const_cast<char*>(dnode_->command().c_str() ? dnode_->command().c_str() : ""));
    showNumber(timeoutText_, dnode_->waitInterval());
    showNumber(rcText_, dnode_->exitValue());
    // A code the engine does not know compares as nothing; shown as the
    // first, it is stored as the first unless the operator picks another.
    int code = dnode_->compareType();
    if (code < 0 || code >= kOperatorCount) code = 0;
    // The option menu is set by button widget, not by number: code 3 selects operators_[3], "Less
    // Than".
    XtVaSetValues(optionMenu_, XmNmenuHistory, operators_[code], nullptr);
    showComments(desText_, dnode_, true);
    return nullptr;
}

// The reverse of the lookup in DisplayDnode: finds the button the menu shows and returns its index
// as the code. If none matches, the answer is 0, "Equal To".
int UserExitCfm::SelectedOperator() const {
    Widget current = nullptr;
    XtVaGetValues(optionMenu_, XmNmenuHistory, &current, nullptr);
    for (int code = 0; code < kOperatorCount; ++code)
        if (operators_[code] == current) return code;
    return 0;
}

// Writes the fields to the node without refusing any input, so OK closes the dialog in every case.
// For a node of another kind nothing is stored and finish gets false, as on Cancel.
void UserExitCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<UserExitCfm*>(client);
    UserExitDnode* node = self->dnode_;
    if (node == nullptr) {
        AOT_ERROR << "This is not an Userexit Node" << std::endl;
    } else {
        // XmTextGetString returns a copy that the caller must free. If it returns null, the node
        // keeps its command.
        if (char* command = XmTextGetString(self->commandText_)) {
            node->setCommand(command);
            XtFree(command);
        }
        // Both start from the node's present values, because readNumber leaves its target alone
        // when a field cannot be read; the setters then write back the same number.
        int32_t wait = node->waitInterval(), value = node->exitValue();
        readNumber(self->timeoutText_, wait);
        readNumber(self->rcText_, value);
        node->setWaitInterval(wait);
        node->setExitValue(value);
        node->setCompareType(self->SelectedOperator());
        // An emptied comment leaves the node's label as it was.
        storeComments(self->desText_, node, false);
    }
    // The last use of self: the trace after it touches no member, so it does not depend on the
    // dialog still existing.
    self->finish(w, node != nullptr);
    RS_TRACE << "Returning from StoreDnode for userexit" << std::endl;
}

// Sets nothing on the node; the false tells finish that no change was stored.
void UserExitCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<UserExitCfm*>(client)->finish(w, false);
}
