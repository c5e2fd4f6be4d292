// The global variable dialogs: Set Global Variable (incremented, decremented,
// a literal or an event attribute's value) and Query Global Variable (the
// variable compared with a literal or an attribute's value). In each, one
// toggle of a group is on and decides which fields can be edited.
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <cstdlib>

#include "DialogFields.h"
#include "NodeDialogs.h"
#include "SelectionDialog.h"
#include "aotlog.h"
#include "esemsg.h"
#include "globaldnodes.h"
#include "rsGuiNode.h"
#include "rsTrace.h"

using namespace dialogfields;

namespace {

// Edits the two kinds of node that work on a global variable. Each dialog ends its construction
// with DisplayDnode, which fills the fields from the dnode, and StoreDnode writes them back, the
// toggle that is on deciding which setters are called. The toggles sit in plain forms, so Motif
// does not keep them exclusive; after a click the choose methods do, and they enable the fields
// that belong to the chosen toggle. An attribute with a word index is shown as "name.index",
// joined by attributeShown and taken apart by splitAttribute, which the event attributes dialog
// uses too. A node of another kind leaves dnode_ null, and nothing is then stored.
const SelectionDialog::Kind kSetAttr = {"setglob_attribute",
                                        23,
                                        "Attribute Selection",
                                        "SelectAttr",
                                        false,
                                        "setglob_attribute_select_text",
                                        "setglob_attribute_select_label",
                                        "setglob_attribute_selection_list_w"};
const SelectionDialog::Kind kQueryAttr = {"queryglobal_attribute",
                                          23,
                                          "Attribute Selection",
                                          "SelectAttr",
                                          false,
                                          "attribute_select_text",
                                          "queryglobal_attribute_select_label",
                                          "queryglobal_attribute_selection_list_w"};

// XmONE_OF_MANY only gives the look of a radio button. `on` should be true for at most one toggle
// of a group, since nothing here checks the others.
Widget toggle(Widget form, const char* name, int number, const char* label, Widget above, int offset, bool on) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, number, label)));
    Widget t = XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, form, XmNlabelString, s, XmNindicatorType,
                                       XmONE_OF_MANY, XmNspacing, 2, XmNset, on ? True : False, XmNleftAttachment,
                                       XmATTACH_FORM, XmNleftOffset, 10, nullptr);
    // The widget has made its own copy of the label by now.
    XmStringFree(s);
    below(t, above, offset);
    return t;
}

// `right` is a form position, with 100 standing for the form's edge less 10 pixels. The left
// offset of 30 sets the text in from its toggle, which starts at 10.
Widget indentedText(Widget form, const char* name, Widget above, int right) {
    Widget t = XtVaCreateManagedWidget(name, xmTextWidgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                       XmNleftOffset, 30, nullptr);
    below(t, above, 0);
    if (right == 100)
        XtVaSetValues(t, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    else
        XtVaSetValues(t, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, nullptr);
    return t;
}

bool on(Widget t) { return XmToggleButtonGetState(t); }

// The attribute as the fields show it: "name", or "name.index".
std::string attributeShown(const char* name, int index) {
    std::string s = name ? name : "";
    if (index != 0) s += "." + std::to_string(index);
    return s;
}

}  // namespace

// Cuts at the first dot and reads the number after it: "Severity.3" gives "Severity" and 3 and
// returns true. Without a dot the whole text is the name, the result is false and *index is not
// touched, so callers give it a value beforehand.
bool splitAttribute(const std::string& typed, std::string* name, int* index) {
    const size_t dot = typed.find('.');
    if (dot == std::string::npos) {
        *name = typed;
        return false;
    }
    *name = typed.substr(0, dot);
    // A run of dots counts as one, so "a..4" gives 4. atoi stops where the number ends: "a.2.7"
    // gives 2, while "a." and "a.b" give 0 and are still reported as having an index.
    size_t after = dot;
    while (after < typed.size() && typed[after] == '.') ++after;
    *index = std::atoi(typed.c_str() + after);
    return true;
}

SetGlobCfm::SetGlobCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asSetGlobalDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "setglob_dialog", _eseMsg(1, 91, "Set Global Variable"), 350, 470, StoreDnode,
                        CancelDnode, &form, &sep);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    Widget l = rowLabel(form, nullptr, 15, "varname_lab", 92, "Variable Name:");
    nameText_ = rowText(form, l, 0, "varname_text");
    Widget third = separator(form, nameText_, 5, "third_sep");
    Widget frame = XtVaCreateManagedWidget("setting_frame", xmFrameWidgetClass, form, nullptr);
    attachBelow(frame, third, 5);
    span(frame, 0, 100);
    // A frame lays out a single work child, so the toggles and their fields get a form of their
    // own. Positions such as 68 below are hundredths of this form's width, not of the dialog's.
    Widget inner = XtVaCreateManagedWidget("setting_form", xmFormWidgetClass, frame, XmNfractionBase, 100, nullptr);
    Widget info = rowLabel(inner, nullptr, 5, "settinginfo_lab", 93, "Set Variable:");
    XtVaSetValues(info, XmNalignment, XmALIGNMENT_CENTER, nullptr);
    // The four toggles share one widget name, so a resource set by that name applies to each of
    // them; the code tells them apart by their pointers.
    increment_ = toggle(inner, "setglob_increment_tog", 94, "Increment Value By One", info, 10, false);
    decrement_ = toggle(inner, "setglob_increment_tog", 95, "Decrement Value By One", increment_, 0, false);
    literal_ = toggle(inner, "setglob_increment_tog", 96, "Set To Literal Value:", decrement_, 0, true);
    literalText_ = indentedText(inner, "setglob_literal_text", literal_, 100);
    attribute_ = toggle(inner, "setglob_increment_tog", 97, "Set To Attribute Value:", literalText_, 0, false);
    attributeText_ = indentedText(inner, "setglob_attribute_text", attribute_, 68);
    // Tying the lowest field to the bottom closes the vertical chain of attachments, from which
    // the form works out its height.
    XtVaSetValues(attributeText_, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 22, "Select...")));
    select_ = XtVaCreateManagedWidget("setglob_attribute_select_pb", xmPushButtonWidgetClass, inner, XmNlabelString, s,
                                      XmNmarginHeight, 5, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                                      attributeText_, XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM,
                                      XmNrightOffset, 10, nullptr);
    XmStringFree(s);
    // Hung from the toggle, not from the text, so that the button stands beside the text field.
    attachBelow(select_, attribute_, 0);
    XtAddCallback(select_, XmNactivateCallback, selectCB, this);
    for (Widget t : {increment_, decrement_, literal_, attribute_})
        XtAddCallback(t, XmNvalueChangedCallback, toggledCB, this);
    Widget second = separator(form, frame, 5, "second_sep");
    desText_ = buildComments(form, second, 5, 10, sep);
    DisplayDnode();
}

void SetGlobCfm::choose(Widget chosen) {
    // The last argument keeps the change from calling toggledCB, which would run choose again.
    // With a null `chosen` the toggles go off, and both texts and the button are disabled; with
    // increment_ or decrement_ that toggle is on and the fields are disabled just the same.
    for (Widget t : {increment_, decrement_, literal_, attribute_}) XmToggleButtonSetState(t, t == chosen, False);
    XtSetSensitive(literalText_, chosen == literal_);
    XtSetSensitive(attributeText_, chosen == attribute_);
    XtSetSensitive(select_, chosen == attribute_);
    // Focus moves after the sensitivity is set, because Motif does not give it to an insensitive
    // widget. For an attribute it goes to the select button, not to the text.
    if (chosen == literal_) XmProcessTraversal(literalText_, XmTRAVERSE_CURRENT);
    if (chosen == attribute_) XmProcessTraversal(select_, XmTRAVERSE_CURRENT);
}

// Motif has already flipped the clicked toggle when this is called; choose puts it on and turns
// the others off.
void SetGlobCfm::toggledCB(Widget w, XtPointer client, XtPointer) {
    // The toggle that was on stays on when it is clicked again.
    static_cast<SetGlobCfm*>(client)->choose(w);
}

void SetGlobCfm::selectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<SetGlobCfm*>(client);
    SelectionDialog::open(kSetAttr, w, self->attributeText_, SelectionDialog::eventAttributes());
}

void* SetGlobCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not a Set-Global-Variable Dnode" << std::endl;
        return nullptr;
    }
    setText(nameText_, dnode_->getVariableName() ? dnode_->getVariableName() : "");
    // Starts from nothing chosen, so a node with none of the four settings does not show the
    // literal toggle that was on at creation.
    choose(nullptr);
    const char* attr = dnode_->getAttributeName();
    const char* literal = dnode_->getLiteralValue();
    // The first setting found wins, in the order increment, decrement, attribute, literal. Empty
    // strings count as not set.
    if (dnode_->getIncrement()) {
        choose(increment_);
    } else if (dnode_->getDecrement()) {
        choose(decrement_);
    } else if (attr && *attr) {
        choose(attribute_);
        setText(attributeText_, attributeShown(attr, dnode_->getWordIndex()));
    } else if (literal && *literal) {
        choose(literal_);
        setText(literalText_, literal);
    }
    showComments(desText_, dnode_, true);
    return nullptr;
}

void SetGlobCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<SetGlobCfm*>(client);
    SetGlobalDnode* node = self->dnode_;
    // With no node of the right kind, OK ends the dialog the way CancelDnode does.
    if (node == nullptr) {
        AOT_ERROR << "This is not a Set-Global-Variable Dnode" << std::endl;
        self->finish(w, false);
        return;
    }
    const std::string name = textOf(self->nameText_);
    RS_TRACE << "GVNAME = " << name << std::endl;
    node->setVariableName(name.c_str());
    // choose leaves at most one toggle on, so at most one of these four tests succeeds.
    if (on(self->increment_)) {
        node->setIncrement(true);
    } else if (on(self->decrement_)) {
        node->setDecrement(true);
    } else if (on(self->literal_)) {
        node->setLiteralValue(textOf(self->literalText_).c_str());
    } else if (on(self->attribute_)) {
        std::string attr;
        int index = 0;
        const bool indexed = splitAttribute(textOf(self->attributeText_), &attr, &index);
        node->setAttributeName(attr.c_str());
        // A text without a dot sends no word index to the node.
        if (indexed) node->setWordIndex(index);
    } else {
        // Reached when no toggle is on, the state choose(nullptr) leaves for a node without a
        // setting.
        node->setLiteralValue("NONE");
    }
    storeComments(self->desText_, node, false);
    self->finish(w, true);
}

void SetGlobCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<SetGlobCfm*>(client)->finish(w, false);
}

QueryGlobalCfm::QueryGlobalCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asGVCompareDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "queryglobal_dialog", _eseMsg(1, 114, "Query Global Variable"), 350, 485,
                        StoreDnode, CancelDnode, &form, &sep);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    Widget l = rowLabel(form, nullptr, 15, "varname_lab", 92, "Variable Name:");
    nameText_ = rowText(form, l, 0, "varname_text");
    l = rowLabel(form, nameText_, 5, "comptype_label", 35, "Comparison Type:");
    // The operator items are the ones the event attributes dialog uses, so both menus carry the
    // same codes.
    operators_ = optionMenu(form, CompareMIBCfm::kOperatorItems);
    attachBelow(operators_.menu, l, 0);
    span(operators_.menu, 0, 100);
    Widget third = separator(form, operators_.menu, 5, "third_sep");
    Widget frame = XtVaCreateManagedWidget("setting_frame", xmFrameWidgetClass, form, nullptr);
    attachBelow(frame, third, 5);
    span(frame, 0, 100);
    Widget inner = XtVaCreateManagedWidget("setting_form", xmFormWidgetClass, frame, XmNfractionBase, 100, nullptr);
    Widget info = rowLabel(inner, nullptr, 5, "compvalselect_lab", 115, "Compare Variable To:");
    XtVaSetValues(info, XmNalignment, XmALIGNMENT_CENTER, nullptr);
    // The literal side is the starting state: its toggle is on, and the attribute text and select
    // button below are made insensitive to match.
    literal_ = toggle(inner, "queryglobal_literal_tog", 116, "Literal Value:", info, 15, true);
    literalText_ = indentedText(inner, "literal_text", literal_, 100);
    attribute_ = toggle(inner, "queryglobal_attribute_tog", 117, "Event Attribute Value:", literalText_, 0, false);
    attributeText_ = indentedText(inner, "attribute_text", attribute_, 68);
    XtVaSetValues(attributeText_, XmNsensitive, False, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  nullptr);
    Widget box = XtVaCreateManagedWidget("button_form", xmFormWidgetClass, inner, nullptr);
    attachBelow(box, attribute_, 0);
    // The text ends at 68 and this box starts at 70, which leaves a gap of 2 % of the form's
    // width.
    span(box, 70, 100);
    XmString s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 22, "Select...")));
    select_ = XtVaCreateManagedWidget("attribute_select_pb", xmPushButtonWidgetClass, box, XmNlabelString, s,
                                      XmNmarginHeight, 5, XmNsensitive, False, XmNleftAttachment, XmATTACH_FORM,
                                      XmNrightAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(s);
    XtAddCallback(select_, XmNactivateCallback, selectCB, this);
    for (Widget t : {literal_, attribute_}) XtAddCallback(t, XmNvalueChangedCallback, toggledCB, this);
    Widget second = separator(form, frame, 5, "second_sep");
    desText_ = buildComments(form, second, 5, 10, sep);
    DisplayDnode();
}

// toggledCB passes the clicked toggle, so one of the two is on afterwards. DisplayDnode does not
// come through here but sets the widgets itself.
void QueryGlobalCfm::choose(Widget chosen) {
    for (Widget t : {literal_, attribute_}) XmToggleButtonSetState(t, t == chosen, False);
    XtSetSensitive(literalText_, chosen == literal_);
    XtSetSensitive(attributeText_, chosen == attribute_);
    XtSetSensitive(select_, chosen == attribute_);
    if (chosen == literal_) XmProcessTraversal(literalText_, XmTRAVERSE_CURRENT);
    if (chosen == attribute_) XmProcessTraversal(select_, XmTRAVERSE_CURRENT);
}

void QueryGlobalCfm::toggledCB(Widget w, XtPointer client, XtPointer) { static_cast<QueryGlobalCfm*>(client)->choose(w); }

void QueryGlobalCfm::selectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<QueryGlobalCfm*>(client);
    SelectionDialog::open(kQueryAttr, w, self->attributeText_, SelectionDialog::eventAttributes());
}

void* QueryGlobalCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not a query global node" << std::endl;
        return nullptr;
    }
    setText(nameText_, dnode_->getVariableName() ? dnode_->getVariableName() : "");
    const char* literal = dnode_->getLiteralValue();
    // The kind of comparison is read off the literal: a non-empty one means a literal comparison,
    // a null or empty one an attribute. StoreDnode keeps to this by storing an empty literal with
    // an attribute.
    if (literal == nullptr || *literal == '\0') {
        XmToggleButtonSetState(literal_, False, False);
        XmToggleButtonSetState(attribute_, True, False);
        XtSetSensitive(attributeText_, True);
        XtSetSensitive(select_, True);
        setText(attributeText_, attributeShown(dnode_->getAttributeName(), dnode_->getWordIndex()));
    } else {
        setText(literalText_, literal);
        XmToggleButtonSetState(literal_, True, False);
        XmToggleButtonSetState(attribute_, False, False);
        XtSetSensitive(attributeText_, False);
        XtSetSensitive(select_, False);
    }
    // Falls back to the operator with code 0 when the menu has no button for the node's code.
    operators_.show(dnode_->getCompareOp(), 0);
    showComments(desText_, dnode_, true);
    return nullptr;
}

void QueryGlobalCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<QueryGlobalCfm*>(client);
    GVCompareDnode* node = self->dnode_;
    if (node == nullptr) {
        AOT_ERROR << "This is not a Query-Global node" << std::endl;
        self->finish(w, false);
        return;
    }
    node->setVariableName(textOf(self->nameText_).c_str());
    if (on(self->literal_)) {
        node->setLiteralValue(textOf(self->literalText_).c_str());
        // Clears the attribute and its index, so that nothing of an earlier attribute comparison
        // stays beside the literal.
        node->setAttributeName("");
        node->setWordIndex(0);
    } else {
        const std::string typed = textOf(self->attributeText_);
        if (!typed.empty()) {
            std::string attr;
            int index = 0;
            const bool indexed = splitAttribute(typed, &attr, &index);
            node->setAttributeName(attr.c_str());
            if (indexed) node->setWordIndex(index);
        } else {
            RS_TRACE << "XmTextGetString returned empty string" << std::endl;
            node->setAttributeName("");
        }
        // This empty literal is what DisplayDnode goes by to show the node as an attribute
        // comparison.
        node->setLiteralValue("");
    }
    storeComments(self->desText_, node, true);
    node->setCompareOp(self->operators_.current());
    self->finish(w, true);
}

void QueryGlobalCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<QueryGlobalCfm*>(client)->finish(w, false);
}
