// The comparison-list dialogs of the two attribute-pair nodes: Pass on Match
// (the join) and Reset on Match (the delay). Both edit an ordered list of
// comparisons between an attribute of each input's event, a time in hours,
// minutes and seconds and the multiple-match choice, in a working copy that
// OK writes back.
//
// The working copy holds every comparison of the node, however many a file
// written elsewhere gave it: OK replaces the node's list, so a copy of only
// the first lines would lose the rest. "Add" stops at ten lines. An
// attribute the engine's file reader would drop at the next load (empty,
// with a blank or "~", or too long) is refused at Add and Modify.
#include <Xm/ArrowBG.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>

#include <cctype>
#include <cstdio>
#include <utility>

#include "DialogFields.h"
#include "NodeDialogs.h"
#include "SelectionDialog.h"
#include "aotlog.h"
#include "attrlistelem.h"
#include "delaydnodes.h"
#include "esemsg.h"
#include "joindnodes.h"
#include "rsGuiNode.h"

using namespace dialogfields;

namespace {

const SelectionDialog::Kind kEvent1 = {"event1attr",          50, "Event 1 Attribute Selection", "SelectAttr", true,
                                       "event1attr_select_text", "event1attr_select_label",
                                       "event1attr_selection_list_w"};
const SelectionDialog::Kind kEvent2 = {"event2attr",          51, "Event 2 Attribute Selection", "SelectAttr", true,
                                       "event2attr_select_text", "event2attr_select_label",
                                       "event2attr_selection_list_w"};

// The index in this table and the next is the operator code kept in each comparison, so the order
// must not change: code 1 is "notequalto_pb" and "Not Equal To".
const char* const kButtons[ComparisonCfm::kOperators] = {"equalto_pb",  "notequalto_pb",      "greaterthan_pb",
                                                         "lessthan_pb", "greaterthanoreq_pb", "lessthanoreq_pb"};
const char* const kListLabels[ComparisonCfm::kOperators] = {
    "Equal To", "Not Equal To", "Greater Than", "Less Than", "Greater Than Or Equal", "Less Than Or Equal"};

// Formats in two passes: the first only measures, the second writes. The extra byte in the second
// call is for the closing NUL, which lands on the string's own terminator. A failed or empty
// measurement gives an empty string.
std::string formatted(const char* format, const char* a, const char* b, const char* c) {
    int size = std::snprintf(nullptr, 0, format, a, b, c);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size > 0) std::snprintf(&out[0], out.size() + 1, format, a, b, c);
    return out;
}

// Whether the engine's reader takes the attribute back from a file: one
// word without "~", of at most its longest reference.
bool storable(const std::string& attr) {
    if (attr.empty() || attr.size() > size_t(AttrListElem::kSpecMax)) return false;
    for (char c : attr)
        if (c == '~' || std::isspace(static_cast<unsigned char>(c))) return false;
    // The split parts are thrown away; only whether the split succeeds counts.
    zrcString name;
    int word = 0;
    return AttrListElem::splitSpec(zrString(attr.c_str()), name, word);
}

// Positions count from 1, and 0 appends at the end. The list keeps its own copy of the line, so
// the compound string is freed at once.
void setItem(Widget list, const std::string& line, int position) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(line.c_str()));
    XmListAddItem(list, s, position);
    XmStringFree(s);
}

}  // namespace

// The two styles carry the wording and spacing that differ between the dialogs. What differs in
// reading and writing the node is left to the virtual methods of CorrAttrCfm and CorrDelayCfm.
const ComparisonCfm::Style ComparisonCfm::kPassOnMatch = {
    25, "Pass on Match", "CorrAttrCfm", 40, "Greater Than Or Equal", 41, "Less Than Or Equal",
    42, "Event 2 Attribute:", 43, "EVENT RETENTION", 10, 15, "This is not a event attribute join node",
    "This is not an event attribute dnode"};
const ComparisonCfm::Style ComparisonCfm::kResetOnMatch = {
    202, "Reset on Match", "CorrDelayCfm", 69, "Greater Than Or Equal To", 70, "Less Than Or Equal To",
    206, "Resetting Event Attribute:", 207, "Delay Time:", 15, 5, "This is not a event attribute join node",
    "This is not an event attribute delay dnode"};

// A code outside the table falls back to 0, "Equal To", which keeps the array access in range for
// any value found in a node. Catalogue numbers run along with the codes: code 4 asks for message
// 40.
std::string ComparisonCfm::operatorName(int code) {
    if (code < 0 || code >= kOperators) code = 0;
    return _eseMsg(1, 36 + code, kListLabels[code]);
}

// Makes fixed columns of 15, 21 and 15 characters, 53 with the two blanks. The longest default
// operator label, "Greater Than Or Equal", fills the 21 exactly. A longer attribute is cut in the
// list line only; the entry keeps it whole.
std::string ComparisonCfm::lineOf(const Entry& e) {
    return formatted("%-15.15s %-21.21s %15.15s", e.attr1.c_str(), operatorName(e.op).c_str(), e.attr2.c_str());
}

// Builds the widgets but does not fill them. DisplayDnode() reaches the node through virtual
// methods of the derived class, which do not work yet while this constructor runs, so each derived
// constructor calls it once its own node pointer is set.
ComparisonCfm::ComparisonCfm(rsGuiNode* guiNode, Widget parent, const Style& style, Dnode* node)
    : style_(style), node_(node) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "corrattr_dialog", _eseMsg(1, style.titleNumber, style.title), 585, 750, StoreDnode,
                        CancelDnode, &form, &sep);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);

    char title[64];
    // Right-aligns the title in 30 characters: the default text has 20, so 10 blanks go before it.
    // The precision also cuts a longer translation, so the buffer is large enough for any text.
    std::snprintf(title, sizeof title, "%30.30s", _eseMsg(1, 26, "List of Comparisons:"));
    Widget listTitle = rowLabel(form, nullptr, 5, "listTitle", 0, title);
    XtVaSetValues(listTitle, XmNleftOffset, 0, nullptr);
    // The same format as in lineOf(), so that the headings stand over their columns; change both
    // together.
    const std::string heading = formatted("%-15.15s %-21.21s %15.15s", _eseMsg(1, 27, "Attribute 1"),
                                          _eseMsg(1, 28, "operator"), _eseMsg(1, 29, "Attribute 2"));
    Widget listLabel = rowLabel(form, listTitle, 10, "listLabel", 0, heading.c_str());
    XtVaSetValues(listLabel, XmNleftOffset, 0, nullptr);

    Arg args[12];
    int n = 0;
    // The index is raised outside the macro because XtSetArg may evaluate its first argument
    // twice. Eleven of the twelve slots are used, which leaves room for one more resource.
    XtSetArg(args[n], XmNselectionPolicy, XmSINGLE_SELECT), ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmAS_NEEDED), ++n;
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNtopWidget, listLabel), ++n;
    XtSetArg(args[n], XmNtopOffset, 5), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftOffset, 10), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_POSITION), ++n;
    XtSetArg(args[n], XmNrightPosition, 85), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_POSITION), ++n;
    XtSetArg(args[n], XmNbottomPosition, 35), ++n;
    list_ = XmCreateScrolledList(form, const_cast<char*>("compList"), args, n);
    XtAddCallback(list_, XmNsingleSelectionCallback, selectedCB, this);
    XtManageChild(list_);
    // XmCreateScrolledList returns the list inside a scrolled window. Neighbours in the form have
    // to attach to that window, the list's parent, and not to the list.
    Widget scrolled = XtParent(list_);

    Widget b3 = XtVaCreateManagedWidget("b3Form", xmFormWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                        XmNtopOffset, 35, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, scrolled,
                                        XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
                                        nullptr);
    // Creates a button in the right-hand column under `above`, or at the top when that is null.
    // All three start insensitive: Add wakes through refreshAdd(), Modify and Delete once a line
    // is selected.
    auto pushButton = [&](const char* name, int number, const char* label, Widget above, XtCallbackProc cb) {
        XmString s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, number, label)));
        Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, b3, XmNlabelString, s, XmNsensitive, False,
                                           XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment,
                                           XmATTACH_FORM, XmNrightOffset, 5, nullptr);
        XmStringFree(s);
        if (above)
            XtVaSetValues(b, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 25, nullptr);
        else
            XtVaSetValues(b, XmNtopAttachment, XmATTACH_FORM, nullptr);
        XtAddCallback(b, XmNactivateCallback, cb, this);
        return b;
    };
    add_ = pushButton("addPB", 30, "Add", nullptr, addCB);
    modify_ = pushButton("modPB", 31, "Modify", add_, modifyCB);
    delete_ = pushButton("delPB", 32, "Delete", modify_, deleteCB);

    Widget frame = XtVaCreateManagedWidget("reordFrame", xmFrameWidgetClass, form, XmNtopAttachment,
                                           XmATTACH_WIDGET, XmNtopWidget, b3, XmNtopOffset, 25, XmNleftAttachment,
                                           XmATTACH_WIDGET, XmNleftWidget, scrolled, XmNleftOffset, 10,
                                           XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    // A base of 2 splits the frame into halves: the up arrow spans 0 to 1, the down arrow 1 to 2.
    Widget reord = XtVaCreateManagedWidget("reordForm", xmFormWidgetClass, frame, XmNfractionBase, 2, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char*>(_eseMsg(1, 33, "Reorder")));
    Widget reordLabel = XtVaCreateManagedWidget("reordLabel", xmLabelWidgetClass, reord, XmNlabelString, s,
                                                XmNalignment, XmALIGNMENT_CENTER, XmNtopAttachment, XmATTACH_FORM,
                                                XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                                nullptr);
    XmStringFree(s);
    up_ = XtVaCreateManagedWidget("upReordPB", xmArrowButtonGadgetClass, reord, XmNarrowDirection, XmARROW_UP,
                                  XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, reordLabel, XmNbottomAttachment,
                                  XmATTACH_FORM, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 0,
                                  XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 1, nullptr);
    down_ = XtVaCreateManagedWidget("downReordPB", xmArrowButtonGadgetClass, reord, XmNarrowDirection, XmARROW_DOWN,
                                    XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, reordLabel, XmNbottomAttachment,
                                    XmATTACH_FORM, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 1,
                                    XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 2, nullptr);
    XtAddCallback(up_, XmNactivateCallback, upCB, this);
    XtAddCallback(down_, XmNactivateCallback, downCB, this);

    Widget listSep = separator(form, scrolled, 5, "list_sep");
    Widget e1Lab = rowLabel(form, listSep, style.event1Offset, "event1attr_lab", 34, "Event 1 Attribute:");
    SelectRow e1 = selectRow(form, e1Lab, 0, "event1attr_text", "event1attr_select_pb", true, select1CB, this);
    attr1_ = e1.text;
    // This callback also runs when the program sets the text, for example when a selected line is
    // copied into the fields, and not only on typing.
    XtAddCallback(attr1_, XmNmodifyVerifyCallback, textEnteredCB, this);
    Widget compLab = rowLabel(form, attr1_, 5, "comptype_label", 35, "Comparison Type:");
    std::vector<MenuItem> ops;
    for (int code = 0; code < kOperators; ++code) {
        int number = 36 + code;
        const char* label = kListLabels[code];
        // Only the menu takes the style's wording for these two codes. The list lines go through
        // operatorName(), which uses messages 40 and 41 in both dialogs.
        if (code == 4) number = style.geNumber, label = style.geLabel;
        if (code == 5) number = style.leNumber, label = style.leLabel;
        ops.push_back({kButtons[code], number, label, code});
    }
    operators_ = optionMenu(form, ops);
    attachBelow(operators_.menu, compLab, 0);
    span(operators_.menu, 0, 100);
    Widget e2Lab = rowLabel(form, operators_.menu, 5, "event2attr_lab", style.event2Number, style.event2Label);
    SelectRow e2 = selectRow(form, e2Lab, 0, "event2attr_text", "event2attr_select_pb", true, select2CB, this);
    attr2_ = e2.text;
    XtAddCallback(attr2_, XmNmodifyVerifyCallback, textEnteredCB, this);

    Widget first = separator(form, attr2_, 5, "first_sep");
    Widget heading2 = rowLabel(form, first, 5, "eventret_lab", style.timeNumber, style.timeLabel);
    XtVaSetValues(heading2, XmNalignment, XmALIGNMENT_CENTER, nullptr);
    const struct {
        const char* label;
        int number;
        const char* text;
        const char* field;
        int from, to;
    } thirds[3] = {{"hours_lab", 44, "Hours(HH):", "hours_text", 0, 33},
                   {"minutes_lab", 45, "Minutes(MM):", "minutes_text", 33, 66},
                   {"seconds_lab", 46, "Seconds(SS):", "minutes_text", 66, 100}};
    Widget* fields[3] = {&hours_, &minutes_, &seconds_};
    // Lays out the three time fields side by side, each label and its text sharing one third of
    // the width. The length limit of 3 holds for typing; a value set by the program may be longer.
    for (int i = 0; i < 3; ++i) {
        Widget lab = rowLabel(form, heading2, 5, thirds[i].label, thirds[i].number, thirds[i].text);
        span(lab, thirds[i].from, thirds[i].to);
        *fields[i] = XtVaCreateManagedWidget(thirds[i].field, xmTextWidgetClass, form, XmNmaxLength, 3, nullptr);
        attachBelow(*fields[i], lab, 0);
        span(*fields[i], thirds[i].from, thirds[i].to);
    }
    Widget second = separator(form, hours_, 15, "second_sep");
    Widget multiLab = rowLabel(form, second, 15, "multimatch_label", 47, "Match on multiple events:");
    multi_ = optionMenu(form, {{"yesPB", 48, "Yes", 1}, {"noPB", 49, "No", 0}});
    XtVaSetValues(multi_.menu, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, hours_, XmNtopOffset, 20,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 200, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 15, nullptr);
    Widget third = separator(form, multiLab, 15, "third_sep");
    desText_ = buildComments(form, third, style.commentsOffset, 10, sep);
}

// Tests the size of the working copy, so it must be called after work_ has changed, not before.
void ComparisonCfm::refreshAdd() { XtSetSensitive(add_, int(work_.size()) < kAddLimit); }

void* ComparisonCfm::DisplayDnode() {
    if (node_ == nullptr) {
        AOT_ERROR << style_.noNodeOnShow << std::endl;
        return nullptr;
    }
    // The list and work_ are emptied and filled together. Everything below relies on line p of the
    // list being work_[p - 1], so each change to one needs the same change to the other.
    XmListDeleteAllItems(list_);
    work_.clear();
    for (int k = 0; k < pairCount(); ++k) {
        AttrListElem* p = pairAt(k);
        if (p == nullptr) continue;
        // The entry holds strings of its own, so it outlives the node's pairs, which StoreDnode()
        // clears before adding the new ones.
        Entry e{p->attr1Spec.c_str() ? p->attr1Spec.c_str() : "", p->attr2Spec.c_str() ? p->attr2Spec.c_str() : "",
                p->cmp};
        work_.push_back(e);
        setItem(list_, lineOf(e), 0);
    }
    // Only switches Add off. Below the limit it stays as it was until the user types, picks a line
    // or opens a selection.
    if (int(work_.size()) >= kAddLimit) XtSetSensitive(add_, False);
    multi_.show(multiMatch() ? 1 : 0, 1);
    // Splits seconds into the three fields: 5415 becomes 1, 30 and 15.
    const long t = timeWindow();
    setText(hours_, std::to_string(t / 3600));
    setText(minutes_, std::to_string((t % 3600) / 60));
    setText(seconds_, std::to_string(t % 60));
    showComments(desText_, node_, true);
    return nullptr;
}

// Gives the selected line's position, counted from 1, or 0 when none is selected. Callers must
// check for 0 before they use p - 1 as an index.
int ComparisonCfm::selected() const {
    int* positions = nullptr;
    int count = 0;
    int p = 0;
    if (XmListGetSelectedPos(list_, &positions, &count) && count > 0) p = positions[0];
    // Motif allocates the array of positions and leaves it to the caller to free; when nothing was
    // selected the pointer is still null, which XtFree accepts.
    XtFree(reinterpret_cast<char*>(positions));
    return p;
}

// The fields come back unchecked; addCB() and modifyCB() pass the entry through refused() before
// they touch the list.
ComparisonCfm::Entry ComparisonCfm::typed() const { return {textOf(attr1_), textOf(attr2_), operators_.current()}; }

bool ComparisonCfm::refused(const Entry& e) {
    if (storable(e.attr1) && storable(e.attr2)) return false;
    // The 79 is plain text here, while storable() compares with AttrListElem::kSpecMax, so the two
    // have to be changed together.
    ShowError(shell_, "An attribute must be one word of at most 79 characters, without \"~\"");
    return true;
}

// Copies the selected line into the fields, where it can be altered and given back with Modify or
// added as a new line. addCB() also brings this about, by selecting the line it has appended.
void ComparisonCfm::selectedCB(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<ComparisonCfm*>(client);
    XtSetSensitive(self->modify_, True);
    XtSetSensitive(self->delete_, True);
    const int p = self->selected();
    // In single-select mode a click on the selected line deselects it, so this callback can arrive
    // with no selection.
    if (p == 0) return;
    const int n = int(self->work_.size());
    XtSetSensitive(self->up_, p != 1);
    XtSetSensitive(self->down_, p != n);
    // A reference is enough: setting the fields runs textEnteredCB(), which leaves work_ alone.
    const Entry& e = self->work_[size_t(p - 1)];
    setText(self->attr1_, e.attr1);
    setText(self->attr2_, e.attr2);
    self->operators_.show(e.op, 0);
    self->refreshAdd();
}

void ComparisonCfm::addCB(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<ComparisonCfm*>(client);
    // Checked here as well as through the button's sensitivity, so the limit does not depend on
    // the button's state being current.
    if (int(self->work_.size()) >= kAddLimit) return;
    const Entry e = self->typed();
    if (self->refused(e)) return;
    self->work_.push_back(e);
    setItem(self->list_, lineOf(e), 0);
    XmListDeselectAllItems(self->list_);
    // Position 0 is the last line, the one just added. True makes the list call selectedCB(),
    // which sets Modify, Delete and the arrows for it.
    XmListSelectPos(self->list_, 0, True);
    if (int(self->work_.size()) >= kAddLimit) XtSetSensitive(self->add_, False);
}

void ComparisonCfm::modifyCB(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<ComparisonCfm*>(client);
    const int p = self->selected();
    if (p == 0) return;
    const Entry e = self->typed();
    if (self->refused(e)) return;
    // The line is replaced by deleting it and adding the new text at the same position. Deleting
    // also drops the selection, so it is made again, with False because the fields already show
    // this entry.
    XmListDeletePos(self->list_, p);
    setItem(self->list_, lineOf(e), p);
    XmListSelectPos(self->list_, p, False);
    self->work_[size_t(p - 1)] = e;
}

void ComparisonCfm::deleteCB(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<ComparisonCfm*>(client);
    const int p = self->selected();
    // With nothing selected no line is removed, but the buttons are still brought back to their
    // state without a selection.
    if (p != 0) {
        XmListDeletePos(self->list_, p);
        XmListDeselectAllItems(self->list_);
        self->work_.erase(self->work_.begin() + (p - 1));
    }
    XtSetSensitive(self->modify_, False);
    XtSetSensitive(self->delete_, False);
    // Comes after the erase, so that going from ten lines to nine makes Add available again.
    self->refreshAdd();
}

// Moves the selected line up by adding a copy above and then removing the old one. For p = 3 the
// copy goes in at 2, which pushes the old line to 4, and so p + 1 is deleted.
void ComparisonCfm::upCB(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<ComparisonCfm*>(client);
    const int p = self->selected();
    if (p == 0) return;
    if (p <= 2) XtSetSensitive(self->up_, False);
    if (p == 1) return;
    XmListDeselectAllItems(self->list_);
    setItem(self->list_, lineOf(self->work_[size_t(p - 1)]), p - 1);
    XmListSelectPos(self->list_, p - 1, False);
    XmListDeletePos(self->list_, p + 1);
    // Positions p - 1 and p are indexes p - 2 and p - 1. The swap follows the list so that both
    // keep the same order.
    std::swap(self->work_[size_t(p - 2)], self->work_[size_t(p - 1)]);
    XtSetSensitive(self->down_, True);
}

void ComparisonCfm::downCB(Widget, XtPointer client, XtPointer) {
    auto* self = static_cast<ComparisonCfm*>(client);
    const int p = self->selected();
    const int n = int(self->work_.size());
    if (p == 0 || p == n) return;
    if (p + 1 == n) XtSetSensitive(self->down_, False);
    XmListDeselectAllItems(self->list_);
    setItem(self->list_, lineOf(self->work_[size_t(p - 1)]), p + 1 == n ? 0 : p + 2);
    XmListSelectPos(self->list_, p + 2, False);
    XmListDeletePos(self->list_, p);
    std::swap(self->work_[size_t(p - 1)], self->work_[size_t(p)]);
    XtSetSensitive(self->up_, True);
}

// Runs before a change to an attribute field takes effect. It lets each change through; whether
// the attribute is usable is checked only at Add and Modify.
void ComparisonCfm::textEnteredCB(Widget, XtPointer client, XtPointer call) {
    auto* self = static_cast<ComparisonCfm*>(client);
    self->refreshAdd();
    if (auto* cb = static_cast<XmTextVerifyCallbackStruct*>(call)) cb->doit = True;
}

// Offers the event attributes for the first field. Add is refreshed first, since the user may go
// on from the selection straight to Add.
void ComparisonCfm::select1CB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<ComparisonCfm*>(client);
    self->refreshAdd();
    SelectionDialog::open(kEvent1, w, self->attr1_, SelectionDialog::eventAttributes());
}

void ComparisonCfm::select2CB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<ComparisonCfm*>(client);
    self->refreshAdd();
    SelectionDialog::open(kEvent2, w, self->attr2_, SelectionDialog::eventAttributes());
}

// Replaces the node's comparisons, match choice, time and comments with what the dialog holds. The
// entries are not checked again, since what was typed passed refused() and the rest came from the
// node itself.
void ComparisonCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<ComparisonCfm*>(client);
    if (self->node_ == nullptr) {
        AOT_ERROR << self->style_.noNodeOnStore << std::endl;
        self->finish(w, false);
        return;
    }
    // The old pairs go first, then work_ is added in list order, so a reordering made with the
    // arrows reaches the node.
    self->clearPairs();
    for (const Entry& e : self->work_) self->addPair(e.attr1.c_str(), e.attr2.c_str(), e.op);
    self->setMultiMatch(self->multi_.current() == 0 ? 0 : 1);
    // The fields are not held to 59: 0 hours and 90 minutes give 5400 seconds, which show as 1 and
    // 30 the next time. Widening to long comes before the multiplication.
    self->setTimeWindow(long(leadingInt(self->hours_)) * 3600 + long(leadingInt(self->minutes_)) * 60 +
                        leadingInt(self->seconds_));
    // Passes false for the switch that CommentCfm calls emptyClears, where the action and
    // check-route dialogs pass true.
    storeComments(self->desText_, self->node_, false);
    self->finish(w, true);
}

// The edits live only in work_ and the widgets, so leaving without storing keeps the node as it
// was.
void ComparisonCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<ComparisonCfm*>(client)->finish(w, false);
}

namespace {

// These two pass the node to the base constructor, which runs before join_ or delay_ is set. They
// make the same cast as those members, so node_ is null exactly when the member is.
Dnode* joinOf(rsGuiNode* g) { return g->GetDnode() ? g->GetDnode()->asAttrJoinDnode() : nullptr; }
Dnode* delayOf(rsGuiNode* g) { return g->GetDnode() ? g->GetDnode()->asAttrDelayDnode() : nullptr; }

}  // namespace

// DisplayDnode() is called here and not in the base because it needs join_ and the overrides
// below.
CorrAttrCfm::CorrAttrCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : ComparisonCfm(guiNode, parent, kPassOnMatch, joinOf(guiNode)),
      join_(guiNode->GetDnode() ? guiNode->GetDnode()->asAttrJoinDnode() : nullptr) {
    DisplayDnode();
}

// These methods use join_ without a test. The base calls them only after it has found node_ set,
// and a new caller must do the same.
int CorrAttrCfm::pairCount() { return join_->pairCount(); }
AttrListElem* CorrAttrCfm::pairAt(int i) { return join_->pair(i); }
void CorrAttrCfm::clearPairs() { join_->clearPairs(); }
void CorrAttrCfm::addPair(const char* a1, const char* a2, int op) { join_->addPair(a1, a2, op); }
// The time is in whole seconds; the base does the conversion to and from hours, minutes and
// seconds.
long CorrAttrCfm::timeWindow() { return join_->getTime(); }
void CorrAttrCfm::setTimeWindow(long t) { join_->setTime(t); }
int CorrAttrCfm::multiMatch() { return join_->getMultipass(); }
void CorrAttrCfm::setMultiMatch(int m) { join_->setMultipass(m); }

// Built in the same order as CorrAttrCfm: base with its widgets, then delay_, then the filling.
CorrDelayCfm::CorrDelayCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : ComparisonCfm(guiNode, parent, kResetOnMatch, delayOf(guiNode)),
      delay_(guiNode->GetDnode() ? guiNode->GetDnode()->asAttrDelayDnode() : nullptr) {
    DisplayDnode();
}

// The same contract as in CorrAttrCfm, on the delay node: delay_ is used untested, behind the
// base's check of node_.
int CorrDelayCfm::pairCount() { return delay_->attributePairCount(); }
AttrListElem* CorrDelayCfm::pairAt(int i) { return delay_->attributePair(i); }
void CorrDelayCfm::clearPairs() { delay_->clearAttributePairs(); }
void CorrDelayCfm::addPair(const char* a1, const char* a2, int op) { delay_->addAttributePair(a1, a2, op); }
long CorrDelayCfm::timeWindow() { return delay_->timeWindow(); }
void CorrDelayCfm::setTimeWindow(long t) { delay_->setTimeWindow(t); }
int CorrDelayCfm::multiMatch() { return delay_->multipass(); }
void CorrDelayCfm::setMultiMatch(int m) { delay_->setMultipass(m); }
