// The object-database field dialogs: Set Database Field and Query Database
// Field. Both name a field of the object database (chosen from its field
// list or typed), the event attribute that names the object, and the value
// (a literal, or an event attribute with a word number); the query adds the
// comparison.

// Before the X headers, whose None would take the place of its own.
#include "zrfielddnodes.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <cstdio>

#include "DialogFields.h"
#include "NodeDialogs.h"
#include "ObjectDatabase.h"
#include "SelectionDialog.h"
#include "aotlog.h"
#include "esemsg.h"
#include "qzwdb.h"
#include "rsGuiNode.h"
#include "rsTrace.h"

using namespace dialogfields;

namespace {

// Fills the aggregate by position; the last member is false for each dialog built here.
SelectionDialog::Kind kind(const char* prefix, int number, const char* title, const char* help) {
    return {prefix, number, title, help, false};
}
// The set and query constants repeat the same numbers, titles and help names and differ in their
// prefix, which fieldSelectCB also hands to isOpen to recognise its own field dialog.
const SelectionDialog::Kind kSetAttr = kind("setdbf_attribute", 23, "Attribute Selection", "SelectAttr");
const SelectionDialog::Kind kSetOid = kind("setdbf_obselect", 56, "Object ID Source Selection", "SelectOid");
const SelectionDialog::Kind kSetField = kind("sdbf_field", 136, "DataBase Field Selection", "SelectDBField");
const SelectionDialog::Kind kQueryAttr = kind("qdbf_attribute", 23, "Attribute Selection", "SelectAttr");
const SelectionDialog::Kind kQueryOid = kind("qdbf_obselect", 56, "Object ID Source Selection", "SelectOid");
const SelectionDialog::Kind kQueryField = kind("qdbf_field", 136, "DataBase Field Selection", "SelectDBField");

// Initialised by position, so the order must match the members of Style. The two prefixes differ
// here: "setdbf" yields names such as "setdbf_obselect_text", while "sdbf" yields
// "sdbf_field_select_pb". In the query style both are "qdbf", and its height is larger because it
// has the extra comparison row.
const DbFieldCfm::Style kSetStyle = {false, "setdbf", "sdbf", "setdbf_dialog", 131, "Set Database Field", 475,
                                     133, "Set Field To:", "SetDbfCfm", &kSetAttr, &kSetOid, &kSetField};
const DbFieldCfm::Style kQueryStyle = {true, "qdbf", "qdbf", "qdbf_dialog", 134, "Query Database Field", 534,
                                       135, "Compare Field To:", "QdbfCfm", &kQueryAttr, &kQueryOid, &kQueryField};

// Picks the settings by the type the dialog expects, so a missing node or one of the other type
// gives null, which DisplayDnode and StoreDnode both test for. Otherwise the result points at the
// node's own settings, and StoreDnode writes through it in place.
ZRFieldSettings* settingsOf(Dnode* d, bool query) {
    if (d == nullptr) return nullptr;
    if (query) return d->asZRFldCmpDnode() ? &d->asZRFldCmpDnode()->settings() : nullptr;
    return d->asSetZRFieldDnode() ? &d->asSetZRFieldDnode()->settings() : nullptr;
}

// Turns a null string into "", so callers can dereference the result to test for emptiness or
// build a std::string from it.
const char* text(const zrcString& s) { return s.c_str() ? s.c_str() : ""; }

}  // namespace

bool openObjectDatabase() {
    // Opened once for the editor's life; a failure is tried again later.
    static bool open = false;
    // A negative result counts as failure and leaves the flag false, which is what makes the next
    // call try again.
    if (!open) open = QZwDbInit() >= 0;
    return open;
}

// Builds the choices for the field selection dialog. If the database can't be opened, the error
// message becomes the single entry, so the user sees it in the list; if listing fails, the error
// goes to standard output and the list is empty.
std::vector<std::string> DbFieldCfm::fieldNames() {
    std::vector<std::string> names;
    if (!openObjectDatabase()) {
        names.push_back(_eseMsg(1, 137, "Error initializing object database"));
        return names;
    }
    QZwFieldList* list = QZwDbListFields(QZW_NAME_FIELD | QZW_CAPABILITY_FIELD | QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
    if (list == nullptr) {
        std::printf("Error: %s\n", QZwErrorMsg(QZwError()));
        return names;
    }
    for (int i = 0; i < list->count; ++i) {
        const QZwFieldInfo& f = list->field_list[i];
        // Fields with the list flag set are left out of the choices, whatever other flags they
        // carry.
        if (f.field_flags & QZW_LIST_FIELD) continue;
        names.push_back(f.field_name ? f.field_name : "");
    }
    // Freed after the loop, once each kept name has been copied into a std::string.
    QZwDbFreeFieldList(list);
    return names;
}

// Builds the widgets from top to bottom, each row attached to the one before it, but loads no
// values: the derived constructors call DisplayDnode afterwards. The node is dereferenced at once,
// so guiNode must not be null.
DbFieldCfm::DbFieldCfm(rsGuiNode* guiNode, Widget parent, const Style& style)
    : style_(style), settings_(settingsOf(guiNode->GetDnode(), style.query)) {
    guiNode_ = guiNode;
    const std::string p = style.prefix;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, style.shellName, _eseMsg(1, style.titleNumber, style.title), 350, style.height,
                        StoreDnode, CancelDnode, &form, &sep);
    // With a base of 100, the positions given to span and selectRow read as percentages of the
    // width.
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    Widget l = rowLabel(form, nullptr, 15, "fieldname_lab", 132, "Field Name:");
    fieldText_ = selectRow(form, l, 0, "fieldname_text", (std::string(style.fieldPrefix) + "_field_select_pb").c_str(),
                           true, fieldSelectCB, this, "field_button_form")
                     .text;
    l = rowLabel(form, fieldText_, 0, (p + "_obselect_lab").c_str(), 55, "Object ID Source:");
    // The object ID text can be typed into in the query dialog, while in the set dialog it is
    // filled through the Select button or by DisplayDnode.
    oidText_ = selectRow(form, l, 0, (p + "_obselect_text").c_str(), (p + "_obselect_select_pb").c_str(), style.query,
                         oidSelectCB, this)
                   .text;
    // Tracks the lowest row so far, so that the separator below attaches correctly whether or not
    // the comparison menu exists.
    Widget above = oidText_;
    if (style.query) {
        l = rowLabel(form, oidText_, 5, "comptype_label", 35, "Comparison Type:");
        // Shares its items with the CompareMIBCfm dialog, so the codes stored in compareType come
        // from that table.
        operators_ = optionMenu(form, CompareMIBCfm::kOperatorItems);
        below(operators_.menu, l, 0);
        span(operators_.menu, 0, 100);
        above = operators_.menu;
    }
    Widget third = separator(form, above, 5, "third_sep");
    Widget frame = XtVaCreateManagedWidget("setting_frame", xmFrameWidgetClass, form, XmNheight, 170, nullptr);
    below(frame, third, 5);
    span(frame, 0, 100);
    Widget inner = XtVaCreateManagedWidget("setting_form", xmFormWidgetClass, frame, XmNfractionBase, 100, nullptr);
    Widget info = rowLabel(inner, nullptr, 5, "compvalselect_lab", style.headingNumber, style.heading);
    XtVaSetValues(info, XmNalignment, XmALIGNMENT_CENTER, nullptr);
    // XmONE_OF_MANY gives the toggles a radio look, but they sit in a plain form that does not
    // enforce a single choice. That is done by choose, reached through toggledCB.
    auto toggle = [&](const std::string& name, int number, const char* label, Widget over, int offset, bool on) {
        XmString s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, number, label)));
        Widget t = XtVaCreateManagedWidget(name.c_str(), xmToggleButtonWidgetClass, inner, XmNlabelString, s,
                                           XmNindicatorType, XmONE_OF_MANY, XmNspacing, 2, XmNset, on ? True : False,
                                           XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, nullptr);
        XmStringFree(s);
        below(t, over, offset);
        XtAddCallback(t, XmNvalueChangedCallback, toggledCB, this);
        return t;
    };
    literal_ = toggle(p + "_literal_tog", 116, "Literal Value:", info, 15, true);
    literalText_ = XtVaCreateManagedWidget((p + "_literal_text").c_str(), xmTextWidgetClass, inner, XmNleftAttachment,
                                           XmATTACH_FORM, XmNleftOffset, 30, XmNrightAttachment, XmATTACH_FORM,
                                           XmNrightOffset, 10, nullptr);
    below(literalText_, literal_, 0);
    attribute_ = toggle(p + "_attribute_tog", 117, "Event Attribute Value:", literalText_, 0, false);
    SelectRow attr = selectRow(inner, attribute_, 0, (p + "_attribute_text").c_str(),
                               (p + "_attribute_select_pb").c_str(), true, attributeSelectCB, this);
    attributeText_ = attr.text;
    attributeSelect_ = attr.button;
    // Overrides what selectRow set: the text is indented by 30 to line up with the literal text,
    // and ends at 68 instead of 70 to leave a gap before the button.
    XtVaSetValues(attributeText_, XmNleftOffset, 30, XmNrightPosition, 68, nullptr);
    // Must follow the creation of both toggles, both texts and the Select button, since choose
    // touches all of them. Literal is the starting choice and stays so for a node with neither
    // value nor attribute.
    choose(literal_);
    Widget second = separator(form, frame, 5, "second_sep");
    desText_ = buildComments(form, second, 5, 10, sep);
}

// Makes the two toggles exclusive and enables the input that belongs to the chosen one. The False
// arguments keep the state changes from firing toggledCB again.
void DbFieldCfm::choose(Widget chosen) {
    XmToggleButtonSetState(literal_, chosen == literal_, False);
    XmToggleButtonSetState(attribute_, chosen == attribute_, False);
    XtSetSensitive(literalText_, chosen == literal_);
    XtSetSensitive(attributeText_, chosen == attribute_);
    XtSetSensitive(attributeSelect_, chosen == attribute_);
    // Done after the sensitivity changes, because an insensitive widget can't take the keyboard
    // focus.
    XmProcessTraversal(chosen == literal_ ? literalText_ : attributeSelect_, XmTRAVERSE_CURRENT);
}

// Uses the clicked widget rather than its new state. Clicking the toggle that is already on turns
// it off first, and choose then sets it again, so one stays selected.
void DbFieldCfm::toggledCB(Widget w, XtPointer client, XtPointer) { static_cast<DbFieldCfm*>(client)->choose(w); }

void DbFieldCfm::attributeSelectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<DbFieldCfm*>(client);
    SelectionDialog::open(*self->style_.attrKind, w, self->attributeText_, SelectionDialog::eventAttributes());
}

void DbFieldCfm::oidSelectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<DbFieldCfm*>(client);
    SelectionDialog::open(*self->style_.oidKind, w, self->oidText_, SelectionDialog::varbindSources());
}

void DbFieldCfm::fieldSelectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<DbFieldCfm*>(client);
    // Returns before fieldNames runs, so a second click while the dialog is open does not query
    // the database again.
    if (SelectionDialog::isOpen(self->style_.fieldKind->prefix)) return;
    SelectionDialog::open(*self->style_.fieldKind, w, self->fieldText_, fieldNames());
}

// Copies the node's settings into the widgets. The result is null on success and on failure alike,
// so it tells the caller nothing.
void* DbFieldCfm::DisplayDnode() {
    RS_TRACE << (style_.query ? " QdbfCfm::DisplayDnode " : " SetDbfCfm::DisplayDnode ") << std::endl;
    if (settings_ == nullptr) {
        AOT_ERROR << (style_.query ? "This is not a Query-ZR-Field Dnode" : "This is not a Set-ZR-Field-Variable Dnode")
                  << std::endl;
        return nullptr;
    }
    Dnode* node = guiNode_->GetDnode();
    setText(fieldText_, text(settings_->fieldName));
    setText(oidText_, text(settings_->oidAttr));
    RS_TRACE << "Litval=" << text(settings_->value) << "<,attr=" << text(settings_->attrName) << "<" << std::endl;
    // A non-empty literal wins over an attribute if both are set. With neither, the constructor's
    // choice of an empty literal remains.
    if (*text(settings_->value)) {
        setText(literalText_, text(settings_->value));
        choose(literal_);
    } else if (*text(settings_->attrName)) {
        std::string shown = text(settings_->attrName);
        // Word number 0 means no suffix: "Origin" with 3 is shown as "Origin.3", with 0 as plain
        // "Origin".
        if (settings_->wordIndex != 0) shown += "." + std::to_string(settings_->wordIndex);
        setText(attributeText_, shown);
        choose(attribute_);
    }
    // A stored code that is not in the menu falls back to the item with code 0, if there is one.
    if (style_.query) operators_.show(settings_->compareType, 0);
    showComments(desText_, node, true);
    return nullptr;
}

// Writes the widgets back into the node's settings and ends through finish, with true when stored
// and false when the node has the wrong type.
void DbFieldCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<DbFieldCfm*>(client);
    ZRFieldSettings* s = self->settings_;
    if (s == nullptr) {
        AOT_ERROR << (self->style_.query ? "This is not a Query-ZR-Field Dnode"
                                         : "This is not a Set-ZR-Field-Variable Dnode")
                  << std::endl;
        self->finish(w, false);
        return;
    }
    Dnode* node = self->guiNode_->GetDnode();
    s->fieldName = textOf(self->fieldText_).c_str();
    RS_TRACE << "FldNAME = " << text(s->fieldName) << std::endl;
    if (!self->style_.query) {
        s->value = "";
        s->attrName = "";
        s->fromEnterprise = false;
    }
    s->oidAttr = textOf(self->oidText_).c_str();
    s->oidFromAgentAddr = false;
    RS_TRACE << "OID Source  = " << text(s->oidAttr) << std::endl;
    // Each branch clears the other source. A leftover literal would win in DisplayDnode and hide
    // the chosen attribute the next time the dialog opens.
    if (XmToggleButtonGetState(self->literal_)) {
        s->value = textOf(self->literalText_).c_str();
        s->attrName = "";
        s->wordIndex = 0;
    } else {
        // "Origin..3" as "Origin.3": the engine's own reading of the typed
        // text takes the number right after the first dot.
        std::string name;
        int index = 0;
        splitAttribute(textOf(self->attributeText_), &name, &index);
        s->attrName = name.c_str();
        s->wordIndex = index;
        s->value = "";
    }
    s->fromEnterprise = false;
    // The set dialog builds no operator menu, so its compareType is left as it was.
    if (self->style_.query) s->compareType = self->operators_.current();
    storeComments(self->desText_, node, self->style_.query);
    self->finish(w, true);
}

// Nothing needs undoing, since edits stay in the widgets until StoreDnode runs.
void DbFieldCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<DbFieldCfm*>(client)->finish(w, false);
}

// The base constructor has finished by now, so the widgets DisplayDnode fills all exist. The third
// argument is ignored.
SetDbfCfm::SetDbfCfm(rsGuiNode* guiNode, Widget parent, const char*) : DbFieldCfm(guiNode, parent, kSetStyle) {
    DisplayDnode();
}

QdbfCfm::QdbfCfm(rsGuiNode* guiNode, Widget parent, const char*) : DbFieldCfm(guiNode, parent, kQueryStyle) {
    DisplayDnode();
}
