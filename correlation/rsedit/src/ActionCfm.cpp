// The action dialog: the action text and the comments.
#include <Xm/Label.h>
#include <Xm/Text.h>

#include "NodeDialogs.h"
#include "actiondnode.h"
#include "esemsg.h"
#include "rsGuiNode.h"

// dnode_ stays null when the GUI node has no dnode or one of another kind. The dialog is still
// built then, and DisplayDnode() and StoreDnode() each test the pointer before they use the action
// text.
ActionCfm::ActionCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asActionDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "action_dialog", _eseMsg(1, 4, "Action"), 325, 261, StoreDnode, CancelDnode, &form,
                        &sep);
    XmString text = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 5, "Action:")));
    Widget label = XtVaCreateManagedWidget("action_label", xmLabelWidgetClass, form, XmNlabelString, text,
                                           XmNalignment, XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_FORM,
                                           XmNtopOffset, 15, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15,
                                           XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    // The label took its own copy of the compound string when it was created, so this one is freed
    // here.
    XmStringFree(text);
    actionText_ = XtVaCreateManagedWidget("action_text", xmTextWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                          XmNtopWidget, label, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15,
                                          XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    desText_ = buildComments(form, actionText_, 20, 15, sep);
    // Filling comes last because it writes into the text widgets created above.
    DisplayDnode();
}

void* ActionCfm::DisplayDnode() {
    if (dnode_ == nullptr) return nullptr;
    // c_str() can give null for a string, and the text widget is then handed "" instead.
    XmTextSetString(actionText_, const_cast<char*>(dnode_->actionText().c_str() ? dnode_->actionText().c_str() : ""));
    showComments(desText_, dnode_, true);
    return nullptr;
}

void ActionCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<ActionCfm*>(client);
    if (self->dnode_) {
        // XmTextGetString hands out an allocated copy, which has to go back through XtFree once
        // the node has been given the text.
        if (char* action = XmTextGetString(self->actionText_)) {
            self->dnode_->setActionText(action);
            XtFree(action);
        }
    }
    storeComments(self->desText_, self->dnode_, true);
    self->finish(w, true);
}

// The node is written only by StoreDnode(), so cancelling needs no undo.
void ActionCfm::CancelDnode(Widget w, XtPointer client, XtPointer) { static_cast<ActionCfm*>(client)->finish(w, false); }
