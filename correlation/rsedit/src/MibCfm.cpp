// The two SNMP variable dialogs: Set MIB Variable (the variable, its type,
// the value to set) and Compare MIB Variable (the variable, the value to
// compare and how). Both take the agent from an event attribute chosen in
// a selection sub-dialog and can start the MIB browser, which the editor
// does not wait for: ChildWatch collects it by its pid.
#include <Xm/Text.h>

#include "ChildWatch.h"
#include "DialogFields.h"
#include "NodeDialogs.h"
#include "SelectionDialog.h"
#include "aotlog.h"
#include "comparemibdnode.h"
#include "esemsg.h"
#include "rsGuiNode.h"
#include "setmibdnode.h"

using namespace dialogfields;

namespace {

// The two kinds share message 56 and its title; only the first string tells the dialogs apart.
const SelectionDialog::Kind kSetSource = {"setmibv_obselect", 56, "Object ID Source Selection", "SelectOid", false};
const SelectionDialog::Kind kCompareSource = {"comparemibv_obselect", 56, "Object ID Source Selection", "SelectOid",
                                              false};

// Turns a null c_str() into an empty string before it reaches a text field.
const char* text(const zrcString& s) { return s.c_str() ? s.c_str() : ""; }

}  // namespace

// The widget serves only to find the application context that ChildWatch works with. A negative
// result is logged and the dialog simply stays open.
void startMibBrowser(Widget w) {
    if (ChildWatch::start(XtWidgetToApplicationContext(w), "/usr/QZ/bin/xrdbrowser", {"xrdbrowser"}) < 0)
        AOT_ERROR << "fork failed... " << std::endl;
}

// dnode_ ends up null when the graph node has no dnode or asSetMIBDnode() yields null. The dialog
// is built all the same; DisplayDnode and StoreDnode each test for it and log.
SetMIBCfm::SetMIBCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asSetMIBDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    // The frame gets the store, cancel and browse callbacks and gives back form and sep through
    // the pointers. The rows go into form, and sep is passed on to buildComments.
    shell_ = buildFrame(parent, "setmibv_dialog", _eseMsg(1, 62, "Set MIB Variable"), 442, 490, StoreDnode,
                        CancelDnode, &form, &sep, _eseMsg(1, 61, "browse MIB"), MibBrowse);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    // The rows form a chain: each label is given the field above it, and each field its own label.
    // A row added in between must also be handed to the label that follows it.
    Widget l = rowLabel(form, nullptr, 15, "mibvarname_lab", 63, "MIB Variable Name:");
    nameText_ = rowText(form, l, 0, "mibvarname_text");
    l = rowLabel(form, nameText_, 0, "vardatatype_lab", 64, "Variable Data Type:");
    typeText_ = rowText(form, l, 0, "vardatatype_text");
    l = rowLabel(form, typeText_, 0, "setmibv_obselect_lab", 55, "Object ID Source:");
    // Of what selectRow returns only the text widget is kept; selectCB passes it to the selection
    // dialog, and StoreDnode reads it. The callback gets this as its client data.
    sourceText_ = selectRow(form, l, 0, "setmibv_obselect_text", "setmibv_obselect_select_pb", false, selectCB, this)
                      .text;
    l = rowLabel(form, sourceText_, 0, "commname_lab", 65, "Community Name:");
    communityText_ = rowText(form, l, 0, "commname_text");
    l = rowLabel(form, communityText_, 0, "valuetobeset_lab", 66, "Value To Be Set:");
    valueText_ = rowText(form, l, 0, "valuetobeset_text");
    Widget second = separator(form, valueText_, 5, "second_sep");
    desText_ = buildComments(form, second, 5, 10, sep);
    // Comes last because it writes into the widgets created above.
    DisplayDnode();
}

// Returns nullptr on both paths, so the result does not tell whether a node was shown.
void* SetMIBCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not a Set-MIB node" << std::endl;
        return nullptr;
    }
    setText(nameText_, text(dnode_->varName()));
    setText(typeText_, text(dnode_->varType()));
    setText(communityText_, text(dnode_->community()));
    setText(valueText_, text(dnode_->setValue()));
    setText(sourceText_, text(dnode_->targetAttr()));
    showComments(desText_, dnode_, true);
    return nullptr;
}

// Runs as a plain Xt callback, hence static, with the dialog as its client data. The node changes
// only here: until then edits live in the widgets.
void SetMIBCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<SetMIBCfm*>(client);
    SetMIBDnode* node = self->dnode_;
    if (node == nullptr) {
        AOT_ERROR << "This is not a Set-MIB node" << std::endl;
    } else {
        // textOf's result is a temporary, so the pointer from c_str() is good only until the end
        // of the statement; a setter that kept it would be left with a dangling pointer.
        node->setVarName(textOf(self->nameText_).c_str());
        node->setVarType(textOf(self->typeText_).c_str());
        node->setCommunity(textOf(self->communityText_).c_str());
        node->setSetValue(textOf(self->valueText_).c_str());
        // The flag is true here, whereas CompareMIBCfm passes false to keep the label when the
        // comment is emptied.
        storeComments(self->desText_, node, true);
        node->setTargetAttr(textOf(self->sourceText_).c_str());
    }
    // Reached on both paths, so OK without a node finishes with false, just as Cancel does.
    // Nothing uses self afterwards.
    self->finish(w, node != nullptr);
}

// There is nothing to undo, because the node has not been written to.
void SetMIBCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<SetMIBCfm*>(client)->finish(w, false);
}

// No field of the dialog is handed to the browser, so the client data is not needed.
void SetMIBCfm::MibBrowse(Widget w, XtPointer, XtPointer) { startMibBrowser(w); }

// The choice is meant for the text field, not the node, so cancelling the dialog afterwards still
// drops it.
void SetMIBCfm::selectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<SetMIBCfm*>(client);
    SelectionDialog::open(kSetSource, w, self->sourceText_, SelectionDialog::varbindSources());
}

// The last number of an item is the comparison code kept in the node: a node with compareType 3
// shows "Less Than", and choosing that item stores 3. Renumbering the items would change what
// existing nodes compare.
const std::vector<dialogfields::MenuItem> CompareMIBCfm::kOperatorItems = {
    {"equalto_pb", 36, "Equal To", 0},        {"notequalto_pb", 37, "Not Equal To", 1},
    {"greaterthan_pb", 38, "Greater Than", 2}, {"lessthan_pb", 39, "Less Than", 3},
    {"greaterthanoreq_pb", 69, "Greater Than Or Equal To", 4},
    {"lessthanoreq_pb", 70, "Less Than Or Equal To", 5}};

// Follows the pattern of SetMIBCfm, with no data type row and with an operator menu added. dnode_
// may be null here too, and the dialog is still built.
CompareMIBCfm::CompareMIBCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asCompareMIBDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "comparemibv_dialog", _eseMsg(1, 204, "Compare MIB Variable"), 442, 490, StoreDnode,
                        CancelDnode, &form, &sep, _eseMsg(1, 203, "Browser"), MibBrowse);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    Widget l = rowLabel(form, nullptr, 15, "mibvarname_lab", 63, "MIB Variable Name:");
    nameText_ = rowText(form, l, 0, "mibvarname_text");
    l = rowLabel(form, nameText_, 0, "comparemibv_obselect_lab", 55, "Object ID Source:");
    sourceText_ = selectRow(form, l, 0, "comparemibv_obselect_text", "comparemibv_obselect_select_pb", false,
                            selectCB, this)
                      .text;
    l = rowLabel(form, sourceText_, 0, "commname_lab", 65, "Community Name:");
    communityText_ = rowText(form, l, 0, "commname_text");
    l = rowLabel(form, communityText_, 0, "valuetocompare_lab", 205, "Value To  Compare:");
    valueText_ = rowText(form, l, 0, "valuetocompare_text");
    l = rowLabel(form, valueText_, 5, "comptype_label", 35, "Comparison Type:");
    // Unlike rowText, optionMenu is not given the label above, so the menu is attached in a
    // separate step. The separator then hangs below the menu instead of a text field.
    operators_ = optionMenu(form, kOperatorItems);
    attachBelow(operators_.menu, l, 0);
    span(operators_.menu, 0, 100);
    Widget second = separator(form, operators_.menu, 5, "second_sep");
    desText_ = buildComments(form, second, 5, 10, sep);
    DisplayDnode();
}

// Fills the text fields and the menu from the node; without a node they stay as they were built.
void* CompareMIBCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not a Compare-MIB node" << std::endl;
        return nullptr;
    }
    setText(nameText_, text(dnode_->varName()));
    setText(communityText_, text(dnode_->community()));
    setText(valueText_, text(dnode_->compareValue()));
    setText(sourceText_, text(dnode_->targetAttr()));
    operators_.show(dnode_->compareType(), 0);
    showComments(desText_, dnode_, true);
    return nullptr;
}

void CompareMIBCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<CompareMIBCfm*>(client);
    CompareMIBDnode* node = self->dnode_;
    if (node == nullptr) {
        AOT_ERROR << "This is not a Compare-MIB node" << std::endl;
    } else {
        node->setVarName(textOf(self->nameText_).c_str());
        node->setCommunity(textOf(self->communityText_).c_str());
        node->setCompareValue(textOf(self->valueText_).c_str());
        // An emptied comment leaves the label as it was.
        storeComments(self->desText_, node, false);
        node->setTargetAttr(textOf(self->sourceText_).c_str());
        // Takes the code of the item now chosen in the menu, the counterpart of show() in
        // DisplayDnode.
        node->setCompareType(self->operators_.current());
    }
    self->finish(w, node != nullptr);
}

void CompareMIBCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<CompareMIBCfm*>(client)->finish(w, false);
}

void CompareMIBCfm::MibBrowse(Widget w, XtPointer, XtPointer) { startMibBrowser(w); }

// Differs from the set dialog in the kind only; both offer the same varbindSources().
void CompareMIBCfm::selectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<CompareMIBCfm*>(client);
    SelectionDialog::open(kCompareSource, w, self->sourceText_, SelectionDialog::varbindSources());
}
