// The rule set's dialog: the default action for an event no node handled,
// and the comments.
#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>

#include "NodeDialogs.h"
#include "esemsg.h"
#include "rsGuiNode.h"
#include "rulesetdnode.h"

// Edits a rule set's default action, Block or Pass, together with its comments. The constructor
// builds the label, the radio box and the comments field, then calls DisplayDnode to fill them.
// StoreDnode reads them back, and both callbacks end in finish, with true for OK and false for
// Cancel. The simple radio box names its buttons button_0 and button_1 in the order they are
// created, so Block must stay first for display and store to find the right one.
RulesetCfm::RulesetCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asRuleSet() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "ruleset_dialog", _eseMsg(1, 213, "Ruleset"), 325, 255, StoreDnode, CancelDnode,
                        &form, &sep);
    XmString text = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 214, "Default Action for Event is:")));
    Widget label = XtVaCreateManagedWidget("forwardevent_label", xmLabelWidgetClass, form, XmNlabelString, text,
                                           XmNalignment, XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_FORM,
                                           XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15,
                                           XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    XmStringFree(text);
    XmString block = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 208, "Block")));
    XmString pass = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 215, "Pass")));
    radio_ = XmVaCreateSimpleRadioBox(form, const_cast<char*>("forwardevent_box"), 0, nullptr, XmVaRADIOBUTTON, block,
                                      0, nullptr, nullptr, XmVaRADIOBUTTON, pass, 0, nullptr, nullptr, XmNorientation,
                                      XmVERTICAL, nullptr);
    XmStringFree(block);
    XmStringFree(pass);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    XtVaSetValues(radio_, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, label, XmNleftAttachment,
                  XmATTACH_POSITION, XmNleftPosition, 15, nullptr);
    XtManageChild(radio_);
    desText_ = buildComments(form, radio_, 5, 10, sep);
    XtVaSetValues(desText_, XmNleftOffset, 15, XmNrightOffset, 15, nullptr);
    DisplayDnode();
}

void* RulesetCfm::DisplayDnode() {
    Widget b0 = XtNameToWidget(radio_, "button_0");
    Widget b1 = XtNameToWidget(radio_, "button_1");
    // Without a rule set this is false, so Block is shown.
    bool pass = dnode_ && dnode_->getPassEvents() != 0;
    // Both buttons are set explicitly so that exactly one is on; the final False keeps their
    // callbacks from running.
    if (b0) XmToggleButtonSetState(b0, !pass, False);
    if (b1) XmToggleButtonSetState(b1, pass, False);
    showComments(desText_, dnode_, true);
    return nullptr;
}

void RulesetCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<RulesetCfm*>(client);
    Widget b0 = XtNameToWidget(self->radio_, "button_0");
    // Only Block is read, since the radio box makes Pass its opposite: Block on stores 0, Block
    // off stores 1.
    if (self->dnode_) self->dnode_->setPassEvents(b0 && XmToggleButtonGetState(b0) ? 0 : 1);
    storeComments(self->desText_, self->dnode_, true);
    self->finish(w, true);
}

void RulesetCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<RulesetCfm*>(client)->finish(w, false);
}
