// The threshold dialog: which of the like events go on (the first, the
// counted one, or those after it), the count and time window, and up to
// nine attributes that make events alike. A row can be set only while the
// row above it is, so the set rows are always the first ones.
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "NodeDialogs.h"
#include "SelectionDialog.h"
#include "aotlog.h"
#include "esemsg.h"
#include "rsGuiNode.h"
#include "threshdnode.h"

namespace {

// Not editable, so the sub-dialog's own text takes its value from the list alone. The row's text
// field in the threshold dialog can still be typed into.
const SelectionDialog::Kind kAttribute = {"attribute",        23,
                                          "Attribute Selection", "SelectAttr",
                                          false,              "attrSelect_text",
                                          "attrSelect_label", "attrSelection_list_w"};

// One entry of the time unit menu: widget name, catalogue number and fallback text.
struct Unit {
    const char* button;
    int number;
    const char* label;
};
// The order is part of the data: the index is what getTimeUnit and setTimeUnit exchange with the
// node, 0 for seconds up to 3 for days. Reordering the entries would change the meaning of stored
// rule sets.
const Unit kUnitTexts[ThresholdCfm::kUnits] = {
    {"first_opt", 16, "Seconds"}, {"minutes_opt", 17, "Minutes"}, {"hours_opt", 18, "Hours"}, {"Days_opt", 19, "Days"}};

// Formats twice, first to measure and then to write, so a translated text of any length fits. With
// "Attribute %d:" and 3 the first pass gives 12, and the second fills "Attribute 3:". The
// catalogue text must take exactly one int, and a formatting error gives an empty string.
std::string numbered(int number, const char* text, int n) {
    const char* format = _eseMsg(1, number, text);
    int size = std::snprintf(nullptr, 0, format, n);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    // The added 1 is for the terminator, which lands on the one the string already keeps behind
    // its last character.
    if (size > 0) std::snprintf(&out[0], out.size() + 1, format, n);
    return out;
}

// Reads as atoi does: "12 events" gives 12, and an empty text or one that starts with a letter
// gives 0. The user is not told of the difference.
int leadingNumber(Widget text) {
    char* t = XmTextGetString(text);
    int n = t ? std::atoi(t) : 0;
    XtFree(t);
    return n;
}

void setNumber(Widget text, int n) { XmTextSetString(text, const_cast<char*>(std::to_string(n).c_str())); }

}  // namespace

// Builds from the top down, each part hung below the one before: type, count, period and unit, the
// attribute rows in a scrolled window, then the comments. A missing or different node leaves
// dnode_ null; the widgets are still made, and display and store check for it.
ThresholdCfm::ThresholdCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asEventThreshDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "thresholds_dialog", _eseMsg(1, 8, "Thresholds"), 375, 650, StoreDnode, CancelDnode,
                        &form, &sep);
    // With a base of 100, the form positions below read as percentages of its width or height.
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);

    Widget typeLabel = makeLabel(form, "type_label", 9, "Type:", XmALIGNMENT_BEGINNING);
    attachBelow(typeLabel, nullptr, 15);
    XtVaSetValues(typeLabel, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 15, nullptr);
    XmString first = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 10, "First")));
    XmString at = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 11, "At")));
    XmString after = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 12, "After")));
    // Motif names the buttons of a simple radio box button_0, button_1 and button_2 in the order
    // given here. Display and store find them by these names, and the number is the node's
    // threshold type, so the order First, At, After must stay.
    typeBox_ = XmVaCreateSimpleRadioBox(form, const_cast<char*>("type_box"), 0, nullptr, XmVaRADIOBUTTON, first, 0,
                                        nullptr, nullptr, XmVaRADIOBUTTON, at, 0, nullptr, nullptr, XmVaRADIOBUTTON,
                                        after, 0, nullptr, nullptr, XmNorientation, XmHORIZONTAL, XmNspacing, 20,
                                        nullptr);
    XmStringFree(first);
    XmStringFree(at);
    XmStringFree(after);
    attachBelow(typeBox_, typeLabel, 0);
    XtVaSetValues(typeBox_, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 15, nullptr);
    XtManageChild(typeBox_);

    Widget countLabel = makeLabel(form, "count_label", 13, "Count:", XmALIGNMENT_BEGINNING);
    attachBelow(countLabel, typeBox_, 0);
    XtVaSetValues(countLabel, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 15, nullptr);
    countText_ = XtVaCreateManagedWidget("count_text", xmTextWidgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                         XmNleftOffset, 15, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 15,
                                         nullptr);
    attachBelow(countText_, countLabel, 0);
    Widget periodLabel = makeLabel(form, "timep_label", 14, "Time Period:", XmALIGNMENT_BEGINNING);
    // The period takes the left half and the unit the right half. Both labels hang below the count
    // text, which puts them on one line.
    attachBelow(periodLabel, countText_, 0);
    XtVaSetValues(periodLabel, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment,
                  XmATTACH_POSITION, XmNrightPosition, 50, nullptr);
    periodText_ = XtVaCreateManagedWidget("timep_text", xmTextWidgetClass, form, XmNleftAttachment, XmATTACH_FORM,
                                          XmNleftOffset, 15, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition,
                                          50, nullptr);
    attachBelow(periodText_, periodLabel, 0);
    Widget unitLabel = makeLabel(form, "timeu_label", 15, "Time Unit:", XmALIGNMENT_BEGINNING);
    attachBelow(unitLabel, countText_, 0);
    XtVaSetValues(unitLabel, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 50, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    // The menu has to exist before the option menu, which receives it as its submenu at creation.
    Widget pulldown = XmCreatePulldownMenu(form, const_cast<char*>("pulldown"), nullptr, 0);
    for (int u = 0; u < kUnits; ++u) {
        XmString s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, kUnitTexts[u].number, kUnitTexts[u].label)));
        // Kept by index so that a unit number can be turned into its button on display, and the
        // button back into the number on store.
        units_[u] = XtVaCreateManagedWidget(kUnitTexts[u].button, xmPushButtonWidgetClass, pulldown, XmNlabelString, s,
                                            nullptr);
        XmStringFree(s);
    }
    Arg args[1];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    unitMenu_ = XmCreateOptionMenu(form, const_cast<char*>("opt_menu"), args, 1);
    attachBelow(unitMenu_, unitLabel, 0);
    XtVaSetValues(unitMenu_, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 50, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, 15, nullptr);
    XtManageChild(unitMenu_);

    Widget firstSep = XtVaCreateManagedWidget("first_sep", xmSeparatorGadgetClass, form, XmNleftAttachment,
                                              XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    attachBelow(firstSep, unitMenu_, 5);
    // Fixed at three quarters of the height. The scrolled window ends above it and the comments
    // begin below it, so the two areas share a resized dialog in that proportion.
    Widget secondSep = XtVaCreateManagedWidget("second_sep", xmSeparatorGadgetClass, form, XmNleftAttachment,
                                               XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                                               XmATTACH_POSITION, XmNtopPosition, 75, nullptr);
    Widget scrolled = XtVaCreateManagedWidget(
        "attrScrolledWindow", xmScrolledWindowWidgetClass, form, XmNscrollingPolicy, XmAUTOMATIC,
        XmNscrollBarDisplayPolicy, XmAS_NEEDED, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
        XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
        secondSep, XmNbottomOffset, 5, nullptr);
    attachBelow(scrolled, firstSep, 5);
    // The rows have a form of their own inside the scrolled window, so they keep their height and
    // scroll when the space is too small.
    Widget rows = XtVaCreateManagedWidget("scrollForm", xmFormWidgetClass, scrolled, XmNfractionBase, 100, nullptr);
    Widget above = nullptr;
    // Each pass builds one row: toggle, label, text and Select button. All rows exist from the
    // start; the later code only changes their state and sensitivity.
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows_[r];
        XmString s = XmStringCreateLocalized(
            const_cast<char*>(numbered(20, "Threshold by Attribute %d:", r + 1).c_str()));
        // The first toggle alone starts sensitive. The others are opened one at a time by
        // rowChanged, when the row above them is set.
        row.toggle = XtVaCreateManagedWidget("attr_thres_tog", xmToggleButtonWidgetClass, rows, XmNlabelString, s,
                                             XmNspacing, 2, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15,
                                             XmNsensitive, r == 0, nullptr);
        XmStringFree(s);
        attachBelow(row.toggle, above, 5);
        // All rows share the callback and the same client data, so toggled finds the row by
        // comparing widgets. The Select buttons work the same way.
        XtAddCallback(row.toggle, XmNvalueChangedCallback, toggled, this);
        s = XmStringCreateLocalized(const_cast<char*>(numbered(21, "Attribute %d:", r + 1).c_str()));
        row.label = XtVaCreateManagedWidget("attribute_lab", xmLabelWidgetClass, rows, XmNlabelString, s,
                                            XmNalignment, XmALIGNMENT_BEGINNING, XmNleftAttachment, XmATTACH_FORM,
                                            XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
                                            XmNsensitive, False, nullptr);
        XmStringFree(s);
        attachBelow(row.label, row.toggle, 5);
        // The limit of 20 characters applies to typing; a text put in by XmTextSetString is not
        // cut.
        row.text = XtVaCreateManagedWidget("attrText", xmTextWidgetClass, rows, XmNmaxLength, 20, XmNleftAttachment,
                                           XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_POSITION,
                                           XmNrightPosition, 70, XmNsensitive, False, nullptr);
        attachBelow(row.text, row.label, 0);
        // The button sits in a form that hangs below the label as the text does, so the two stand
        // side by side, split at 70 percent.
        row.buttons = XtVaCreateManagedWidget("button_form", xmFormWidgetClass, rows, XmNleftAttachment,
                                              XmATTACH_POSITION, XmNleftPosition, 70, XmNrightAttachment,
                                              XmATTACH_FORM, XmNrightOffset, 10, nullptr);
        attachBelow(row.buttons, row.label, 0);
        s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 22, "Select...")));
        row.select = XtVaCreateManagedWidget("attrSelect_pb", xmPushButtonWidgetClass, row.buttons, XmNlabelString,
                                             s, XmNmarginHeight, 5, XmNleftAttachment, XmATTACH_FORM,
                                             XmNrightAttachment, XmATTACH_FORM, XmNsensitive, False, nullptr);
        XmStringFree(s);
        XtAddCallback(row.select, XmNactivateCallback, attrSelectCB, this);
        // The next row's toggle hangs below this text; for the first row null stood here.
        above = row.text;
    }

    Widget desLabel = makeLabel(form, "des_label", 6, "Comments:", XmALIGNMENT_BEGINNING);
    attachBelow(desLabel, secondSep, 5);
    XtVaSetValues(desLabel, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 15, nullptr);
    desText_ = XtVaCreateManagedWidget("des_text", xmTextWidgetClass, form, XmNeditMode, XmMULTI_LINE_EDIT,
                                       XmNwordWrap, True, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15,
                                       XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 15, XmNbottomAttachment,
                                       XmATTACH_WIDGET, XmNbottomWidget, sep, XmNbottomOffset, 10, nullptr);
    attachBelow(desText_, desLabel, 0);
    // Needs all the widgets above, since it resets every row before it shows the node.
    DisplayDnode();
}

// Brings a row and those below it in line with the row's new state; the row's own toggle is the
// caller's business. Clearing also clears downwards. With rows 0 to 3 set, clearing row 1 empties
// the texts of rows 1 to 3, unsets toggles 2 and 3 and makes them insensitive, while row 0 stays
// set and toggle 1 can be pressed again.
void ThresholdCfm::rowChanged(int r, bool set) {
    Row& row = rows_[r];
    if (!set) {
        XmTextSetString(row.text, const_cast<char*>(""));
        if (r + 1 < kRows) {
            // The recursion ends at the last row, which has no next one.
            rowChanged(r + 1, false);
            // The last argument suppresses the value-changed callback; the recursion has already
            // done that work.
            XmToggleButtonSetState(rows_[r + 1].toggle, False, False);
        }
    }
    // Setting a row opens just the next toggle, not the next row's text, which waits for that
    // toggle.
    if (r + 1 < kRows) XtSetSensitive(rows_[r + 1].toggle, set);
    XtSetSensitive(row.label, set);
    XtSetSensitive(row.text, set);
    XtSetSensitive(row.select, set);
}

void ThresholdCfm::toggled(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<ThresholdCfm*>(client);
    for (int r = 0; r < kRows; ++r)
        if (self->rows_[r].toggle == w) {
            // The callback comes after the change, so the state read here is the new one.
            self->rowChanged(r, XmToggleButtonGetState(w));
            return;
        }
}

void ThresholdCfm::attrSelectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<ThresholdCfm*>(client);
    for (int r = 0; r < kRows; ++r)
        if (self->rows_[r].select == w) {
            // One open per dialog: the row that asked gets the choice.
            SelectionDialog::open(kAttribute, w, self->rows_[r].text, SelectionDialog::extendedAttributes(),
                                  self->selectionKey());
            return;
        }
}

// The address tells this dialog from others open at the same time, and it gives the same key at
// each call, which the open flag depends on.
std::string ThresholdCfm::selectionKey() const {
    char key[48];
    std::snprintf(key, sizeof key, "attribute@%p", static_cast<const void*>(this));
    return key;
}

// Fills the fields from the node, clearing first so that a repeated call leaves nothing of an
// earlier display. Toggles are set without notification, so each change is followed by an explicit
// rowChanged.
void* ThresholdCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not a event Threshold node" << std::endl;
        return nullptr;
    }
    for (int r = 0; r < kRows; ++r) {
        XmTextSetString(rows_[r].text, const_cast<char*>(""));
        XmToggleButtonSetState(rows_[r].toggle, False, False);
        rowChanged(r, false);
    }
    // The dialog has kRows rows, so the number of names shown stops there.
    const int n = dnode_->getAttributeCount() < kRows ? dnode_->getAttributeCount() : kRows;
    for (int r = 0; r < n; ++r) {
        XtSetSensitive(rows_[r].toggle, True);
        XmToggleButtonSetState(rows_[r].toggle, True, False);
        // Must run top down: each call makes the next row's toggle sensitive. It leaves the text
        // alone when setting, and the name is filled in after it.
        rowChanged(r, true);
        const char* name = dnode_->attributeName(r);
        XmTextSetString(rows_[r].text, const_cast<char*>(name ? name : ""));
    }
    setNumber(countText_, dnode_->getThreshCount());
    setNumber(periodText_, dnode_->getTimePeriod());
    int type = dnode_->getThreshType();
    // A type outside 0 to 2 is shown as First, so that one button is set in any case.
    if (type < 0 || type > 2) type = 0;
    for (int b = 0; b < 3; ++b) {
        Widget t = XtNameToWidget(typeBox_, ("button_" + std::to_string(b)).c_str());
        if (t) XmToggleButtonSetState(t, b == type, False);
    }
    int unit = dnode_->getTimeUnit();
    // A unit outside the table is shown as minutes, index 1, which also keeps the access to units_
    // within bounds.
    if (unit < 0 || unit >= kUnits) unit = 1;
    // The menu history is the button the option menu shows as its current choice; StoreDnode reads
    // it back.
    XtVaSetValues(unitMenu_, XmNmenuHistory, units_[unit], nullptr);
    showComments(desText_, dnode_, true);
    return nullptr;
}

// Writes every field to the node, then ends the dialog. Without a node it reports the error and
// finishes as Cancel does.
void ThresholdCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<ThresholdCfm*>(client);
    EventThreshDnode* node = self->dnode_;
    if (node == nullptr) {
        AOT_ERROR << "This is not an event Threshold dnode" << std::endl;
        self->finish(w, false);
        return;
    }
    // Stays 0, First, if no button is found set.
    int type = 0;
    for (int b = 0; b < 3; ++b) {
        Widget t = XtNameToWidget(self->typeBox_, ("button_" + std::to_string(b)).c_str());
        if (t && XmToggleButtonGetState(t)) {
            type = b;
            break;
        }
    }
    node->setThreshType(type);
    node->setThreshCount(leadingNumber(self->countText_));
    node->setTimePeriod(leadingNumber(self->periodText_));
    Widget current = nullptr;
    XtVaGetValues(self->unitMenu_, XmNmenuHistory, &current, nullptr);
    // Turns the chosen button back into its index. If no button matches, setTimeUnit is not
    // called.
    for (int u = 0; u < kUnits; ++u)
        if (self->units_[u] == current) node->setTimeUnit(u);
    // Reset before the names are written, so the stored attributes are built from the rows set now
    // and not added to the earlier ones.
    node->setAttributeCount(0);
    for (int r = 0; r < kRows; ++r) {
        // Because rowChanged keeps the set rows at the front, the row number can serve as the
        // attribute index: three set rows give 0, 1 and 2 with no gap.
        if (!XmToggleButtonGetState(self->rows_[r].toggle)) continue;
        char* t = XmTextGetString(self->rows_[r].text);
        // A row that is set but empty is stored too, as an empty name at its index.
        node->setAttributeName(r, t ? t : "");
        XtFree(t);
    }
    // An emptied comment leaves the node's label as it was.
    storeComments(self->desText_, node, false);
    self->finish(w, true);
}

// Toggles, texts and list choices changed widgets alone, so leaving without a store keeps the node
// as it was.
void ThresholdCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<ThresholdCfm*>(client)->finish(w, false);
}
