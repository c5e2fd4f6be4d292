// The set-state dialog: the state value and the event attribute that names
// the object ("Origin" or a variable binding), chosen or typed.
#include <Xm/Text.h>

#include "DialogFields.h"
#include "NodeDialogs.h"
#include "SelectionDialog.h"
#include "aotlog.h"
#include "esemsg.h"
#include "rsGuiNode.h"
#include "setstatednode.h"

using namespace dialogfields;

namespace {

// Editable, so an object source that is not in the list can be typed in the sub-dialog.
const SelectionDialog::Kind kObject = {"obselect", 56, "Object ID Source Selection", "SelectOid", true};

}  // namespace

// dnode_ is null when the GUI node has no data node or asSetStateDnode yields none. The frame is
// built all the same; display and store test for null themselves.
SetStateCfm::SetStateCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asSetStateDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "setstate_dialog", _eseMsg(1, 53, "Set State"), 335, 307, StoreDnode, CancelDnode,
                        &form, &sep);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    Widget valueLab = rowLabel(form, nullptr, 15, "statevalue_lab", 54, "State Value:");
    valueText_ = rowText(form, valueLab, 0, "statevalue_text");
    Widget objLab = rowLabel(form, valueText_, 0, "obselect_lab", 55, "Object ID Source:");
    objectText_ = selectRow(form, objLab, 0, "obselect_text", "obselect_select_pb", true, selectCB, this).text;
    Widget second = separator(form, objectText_, 5, "second_sep");
    desText_ = buildComments(form, second, 5, 10, sep);
    // Comes last because it writes into the text widgets created above.
    DisplayDnode();
}

// Copies the node into the fields. The result is null in both cases and tells the caller nothing.
void* SetStateCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not a Set-State node" << std::endl;
        return nullptr;
    }
    setText(valueText_, dnode_->stateValue().c_str() ? dnode_->stateValue().c_str() : "");
    setText(objectText_, dnode_->objectAttr().c_str() ? dnode_->objectAttr().c_str() : "");
    showComments(desText_, dnode_, true);
    return nullptr;
}

void SetStateCfm::selectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<SetStateCfm*>(client);
    // No key is given, so one object source list can be open across all set-state dialogs; a press
    // while it is open has no effect. The choice lands in objectText_ and reaches the node when
    // this dialog is stored.
    SelectionDialog::open(kObject, w, self->objectText_, SelectionDialog::varbindSources());
}

// Copies the fields into the node, passing both texts on as they were typed.
void SetStateCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<SetStateCfm*>(client);
    if (SetStateDnode* node = self->dnode_) {
        // The value's setter empties the object source: the value first.
        node->setStateValue(textOf(self->valueText_).c_str());
        node->setObjectAttr(textOf(self->objectText_).c_str());
        storeComments(self->desText_, node, true);
    } else {
        AOT_ERROR << "This is not a Set-State node" << std::endl;
    }
    // finish hears true only when there was a node to store into; without one the call is the same
    // as for Cancel.
    self->finish(w, self->dnode_ != nullptr);
}

// Nothing has been written to the node before this point, so there is nothing to undo.
void SetStateCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<SetStateCfm*>(client)->finish(w, false);
}
