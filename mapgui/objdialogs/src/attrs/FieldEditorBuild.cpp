// Building the editor of one enrolled field, and writing its value into it.
// Lists of booleans and enumerations show their elements as texts and are
// edited by selection alone; integer and string lists get an entry below
// the list for the chosen element.
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include "../common/DialogWidgets.h"
#include "model/Field.h"
#include "model/Map.h"
#include "objdialogs/Attributes.h"
#include "objdialogs/FieldBinding.h"
#include "objdialogs/FieldEditor.h"
#include "qzcat.h"
#include "qzwtypes.h"
#include "registration/Enrollment.h"
#include "widgets/Create.h"
#include "widgets/Menus.h"

namespace {

// The width is in characters, not pixels: it serves as a text widget's columns and as the number
// of W's a list is wide. Zero or less means that none was set, and the callers use their defaults.
int widthOf(EnrolledField* f) {
    int x = 0, y = 0, width = 0, height = 0;
    f->geometry(&x, &y, &width, &height);
    return width;
}

// A scrolled widget is placed through its scrolled window.
Widget outer(Widget w) { return w != nullptr && XtParent(w) != nullptr ? XtParent(w) : w; }

}  // namespace

// Three things can forbid editing: the field's policy, a read-only map and a read-only dialog. A
// field with fieldEditOnCreation is open only while the object is being created; other policies
// than these two leave it editable.
bool FieldEditor::isEditable() const {
    if (enrolledField == nullptr || dialog == nullptr) return false;
    int policy = enrolledField->editPolicy();
    if (policy == fieldNoEdit || dialog->isReadOnly() || dialog->readOnly) return false;
    return policy != fieldEditOnCreation || dialog->creating;
}

int FieldEditor::integerPolicy() const {
    return enrolledField != nullptr ? enrolledField->integerDisplayPolicy() : integerAsSigned;
}

// Places the label and the editor under above and returns the lowest widget, which the caller
// passes in for the next field. enrolledField and dialog must be set before the call, as both are
// used here unchecked.
Widget FieldEditor::build(Widget form, Widget above, Field* field) {
    field_ = field;
    if (enrolledField->noDisplay()) return above;
    // The label from the enrollment wins over the field's own name.
    const char* text = enrolledField->label() != nullptr ? enrolledField->label() : field->name();
    objwidgets::below(above);
    objwidgets::push(XmNtopOffset, 8);
    objwidgets::push(XmNalignment, XmALIGNMENT_BEGINNING);
    Widget label = CreateLabel(form, "fieldLabel", text != nullptr ? text : "", 0);
    XtManageChild(label);
    // Example: an integer field of width 12 gets 12 columns and is not tied to the right edge.
    // With width 0 it starts from 20 columns and is attached on the right, so it follows the
    // form's width. Boolean and enumeration editors outside a list ignore this choice.
    bool sized = widthOf(enrolledField) > 0;
    int type = field->type();
    // Integer, string and list editors with a width of their own keep it.
    bool rightAttached = !(sized && (field->isList() || type == qzwIntField || type == qzwStringField));
    Widget bottom = label;
    if (field->isList()) {
        buildList(form, label, rightAttached);
        // The next widget must hang below the scrolled window, since that is the form's child and
        // the list itself is not.
        bottom = outer(listWidget);
        // This looks at the policy alone, so in a read-only dialog the entry still appears, but
        // buildEditor makes it a read-only text.
        bool entry = enrolledField->editPolicy() != fieldNoEdit && (type == qzwIntField || type == qzwStringField);
        if (entry) {
            // For a list the editor built here goes to entryWidget, while widget stands for the
            // list as a whole.
            entryWidget = buildEditor(form, bottom, field, rightAttached);
            if (entryWidget != nullptr) bottom = type == qzwStringField ? outer(entryWidget) : entryWidget;
        }
        widget = listWidget;
    } else {
        widget = buildEditor(form, label, field, rightAttached);
        // An enumeration without constants yields no editor; bottom then stays at the label, so
        // the next field still has something to hang from.
        if (widget != nullptr) bottom = type == qzwStringField ? outer(widget) : widget;
    }
    return bottom;
}

void FieldEditor::buildList(Widget form, Widget above, bool rightAttached) {
    int policy = enrolledField->listSelectionPolicy();
    objwidgets::below(above);
    if (rightAttached) objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
    objwidgets::push(XmNvisibleItemCount, 4);
    // Keeps the list at its given width, whatever the length of its items.
    objwidgets::push(XmNlistSizePolicy, XmCONSTANT);
    objwidgets::push(XmNselectionPolicy, policy == fieldSelectMultiple ? XmMULTIPLE_SELECT : XmSINGLE_SELECT);
    listWidget = CreateScrolledList(form, "fieldList", 0, nullptr);
    // Example: width 10 makes the list as wide as ten W's in its own font, and no width gives 42.
    // The list must exist before it can be measured, so the width is set after creation. A
    // measured 0 is not applied.
    int chars = widthOf(enrolledField) > 0 ? widthOf(enrolledField) : 42;
    Dimension width = objwidgets::textWidth(listWidget, std::string(static_cast<size_t>(chars), 'W').c_str());
    if (width > 0) XtVaSetValues(listWidget, XmNwidth, width, nullptr);
    // The list can be selectable although its elements may not be edited, since the selection has
    // a policy of its own.
    bool selectable = policy != fieldSelectNone && !dialog->isReadOnly() && !dialog->readOnly;
    XtSetSensitive(listWidget, selectable ? True : False);
    // Motif calls the callback that belongs to the selection policy in force, so all of them lead
    // to the same handler.
    XtAddCallback(listWidget, XmNsingleSelectionCallback, listSelect_CB, this);
    XtAddCallback(listWidget, XmNbrowseSelectionCallback, listSelect_CB, this);
    XtAddCallback(listWidget, XmNextendedSelectionCallback, listSelect_CB, this);
    XtAddCallback(listWidget, XmNmultipleSelectionCallback, listSelect_CB, this);
    XtAddCallback(listWidget, XmNdefaultActionCallback, listDefault_CB, this);
    XtManageChild(listWidget);
}

// Makes the editor for one value, either a field that is no list or the chosen element of an
// integer or string list. Returns null for an unknown type and for an enumeration without
// constants, so callers have to check the result.
Widget FieldEditor::buildEditor(Widget form, Widget above, Field* field, bool rightAttached) {
    bool editable = isEditable();
    int width = widthOf(enrolledField);
    switch (field->type()) {
    case qzwIntField: {
        objwidgets::below(above);
        if (rightAttached) objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
        objwidgets::push(XmNcolumns, width > 0 ? width : 20);
        Widget text = CreateText(form, "integerText");
        // A read-only text gets neither the edit callbacks nor a tab group of its own.
        if (!editable) {
            SetTextReadOnly(text);
        } else {
            XmAddTabGroup(text);
            XtAddCallback(text, XmNlosingFocusCallback, integerFocus_CB, this);
            XtAddCallback(text, XmNactivateCallback, integerActivate_CB, this);
        }
        XtManageChild(text);
        return text;
    }
    case qzwStringField: {
        objwidgets::below(above);
        if (rightAttached) objwidgets::push(XmNrightAttachment, XmATTACH_FORM);
        objwidgets::push(XmNrows, 1);
        objwidgets::push(XmNcolumns, width > 0 ? width : 20);
        objwidgets::push(XmNwordWrap, True);
        objwidgets::push(XmNscrollHorizontal, False);
        // The field's edit position travels with the text widget as its user data.
        objwidgets::push(XmNuserData, static_cast<XtArgVal>(enrolledField->editPosition()));
        Widget text = CreateScrolledText(form, "stringText");
        if (!editable) {
            SetTextReadOnly(text);
        } else {
            XmAddTabGroup(text);
            XtAddCallback(text, XmNmodifyVerifyCallback, stringVerify_CB, this);
            XtAddCallback(text, XmNlosingFocusCallback, stringFocus_CB, this);
            XtAddCallback(text, XmNactivateCallback, stringActivate_CB, this);
        }
        XtManageChild(text);
        return text;
    }
    case qzwBooleanField: {
        objwidgets::below(above);
        objwidgets::push(XmNleftOffset, 50);
        Widget radio = CreateRadioBox(form, "behavior");
        // A missing value is shown as False.
        int on = value != nullptr && value->booleanValue() ? 1 : 0;
        // One callback is enough: in a radio box, choosing False also switches True off, so the
        // True toggle changes state either way.
        trueToggle = CreateManagedToggle(radio, _qzwMsg(5, 256, "True"), "true", on, booleanToggle_CB, this, 0);
        falseToggle = CreateManagedToggle(radio, _qzwMsg(5, 257, "False"), "false", !on, nullptr, nullptr, 0);
        if (!editable) XtSetSensitive(radio, False);
        XtManageChild(radio);
        return radio;
    }
    case qzwEnumField: {
        QZwEnumConstants* constants = field->enumConstants();
        int count = constants != nullptr && constants->names != nullptr ? constants->count : 0;
        if (count <= 0) return nullptr;  // nothing to choose from
        // The array serves only the creation call and is deleted right after it; the button
        // widgets are kept through optionButtons.
        auto* items = new ButtonItem[static_cast<size_t>(count)];
        for (int i = 0; i < count; ++i) {
            items[i].label = constants->names[i] != nullptr ? constants->names[i] : "";
            items[i].name = "enumEntry";
            items[i].callback = enumChosen_CB;
            items[i].clientData = this;
        }
        objwidgets::below(above);
        // Fills optionButtons with one widget per constant, in the order of the constants. show
        // uses it to set the current choice, and the dialog's destructor releases it.
        Widget menu = CreateLongOptionMenu(form, "", "enumMenu", items, count, 24, _qzwMsg(5, 233, "More..."), 0,
                                           &optionButtons);
        delete[] items;
        // All entries share one name, callback and client data, so the index stored here is what
        // tells the chosen constant apart.
        if (optionButtons != nullptr)
            for (int i = 0; i < count; ++i)
                if (optionButtons[i] != nullptr)
                    XtVaSetValues(optionButtons[i], XmNuserData, static_cast<XtArgVal>(i), nullptr);
        if (!editable) XtSetSensitive(menu, False);
        else XmAddTabGroup(menu);
        XtManageChild(menu);
        return menu;
    }
    default: return nullptr;
    }
}

// ---- showing values ----------------------------------------------------------

const char* FieldEditor::elementText(FieldData* element) const {
    if (element == nullptr) return "";
    switch (element->type()) {
    case qzwIntField: return formatInteger(element->integerValue(), integerPolicy());
    case qzwBooleanField:
        return element->booleanValue() ? _qzwMsg(5, 256, "True") : _qzwMsg(5, 257, "False");
    case qzwEnumField: {
        QZwEnumConstants* constants = field_ != nullptr ? field_->enumConstants() : nullptr;
        int i = element->enumValue();
        if (constants != nullptr && constants->names != nullptr && i >= 0 && i < constants->count &&
            constants->names[i] != nullptr)
            return constants->names[i];
        // A value without a name is shown as its number: with three constants, 0 to 2 give names
        // and 5 gives the number 5.
        return formatInteger(i, integerAsSigned);
    }
    default: return element->stringValue() != nullptr ? element->stringValue() : "";
    }
}

// Motif runs the modify-verify callback for changes made by the program too. writing_ marks such a
// write while it lasts, so it can be told from the user's typing.
void FieldEditor::setEntryText(Widget text, const char* value) {
    writing_ = true;
    objwidgets::setText(text, value);
    writing_ = false;
}

// Writes the current value into the widgets and can be repeated after each verification. It does
// nothing for an editor without a value, without a known field or with a field that is not
// displayed, which is why showValues can call it for the whole array.
void FieldEditor::show() {
    if (value == nullptr || field_ == nullptr || enrolledField == nullptr || enrolledField->noDisplay()) return;
    int type = field_->type();
    if (value->isList()) {
        if (listWidget == nullptr) return;
        // Only string and boolean lists show the selection stored in their elements; integer and
        // enumeration lists come up with nothing selected.
        bool showSelection = type == qzwStringField || type == qzwBooleanField;
        if (type == qzwStringField) {
            // The list is rebuilt below, so no element is chosen any more and the entry must not
            // keep the text of an old one.
            position = -1;
            setEntryText(entryWidget, "");
        }
        XmListDeleteAllItems(listWidget);
        FieldDataList* list = value->list();
        if (list == nullptr) return;
        int pos = 0;
        FieldDataListIter it(*list);
        for (FieldData* element; (element = it++) != nullptr;) {
            // Motif counts list positions from 1, so the first element gets 1. Position 0 in the
            // add call means the end of the list, which keeps the items in the order of the
            // elements.
            ++pos;
            XmString item = MakeXmString(elementText(element));
            XmListAddItemUnselected(listWidget, item, 0);
            XmStringFree(item);
            // The last argument, False, keeps the selection callbacks from running, so showing a
            // value is not taken for a choice by the user.
            if (showSelection && element->selected()) XmListSelectPos(listWidget, pos, False);
        }
        return;
    }
    switch (type) {
    case qzwIntField: setEntryText(widget, formatInteger(value->integerValue(), integerPolicy())); break;
    case qzwStringField: setEntryText(widget, value->stringValue()); break;
    case qzwBooleanField:
        // Both toggles are set without notification, so booleanToggle_CB does not run for a value
        // that is merely displayed.
        if (trueToggle != nullptr) XmToggleButtonSetState(trueToggle, value->booleanValue() ? True : False, False);
        if (falseToggle != nullptr) XmToggleButtonSetState(falseToggle, value->booleanValue() ? False : True, False);
        break;
    case qzwEnumField: {
        QZwEnumConstants* constants = field_->enumConstants();
        int i = value->enumValue();
        // The option menu takes the button widget as its current choice, not an index. An index
        // outside the constants, such as 3 with three of them, leaves the menu as it was.
        if (widget != nullptr && optionButtons != nullptr && constants != nullptr && i >= 0 && i < constants->count)
            XtVaSetValues(widget, XmNmenuHistory, optionButtons[i], nullptr);
        break;
    }
    default: break;
    }
}
