// The simple filter editor: a rule made of four independent conditions
// (traps by enterprise, objects, logging times, a threshold) without typing
// filter text. The checks and the composition are the library's; this file
// holds the dialog, copies its fields in and out, and shows the warning the
// check chose.
// Before any X header: X's None macro would stand in for its enumerators.
#include "filtered_simple.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "filter_lang.h"
#include "WindowPlace.h"
#include "filtered.h"
#include "qzwapi.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "widgets/Help.h"

// Runs one Motif dialog at a time through file-wide widget pointers: buildSimpleDialog creates the
// widgets, load fills them, and callbacks do the rest. OK and Save as both pass through
// checkAndCompose, which gathers the fields, has them composed, shows rewritten values and puts up
// a warning on refusal. A warning's OK may change the fields and then repeat the action that
// raised it, which is why the action and its target file are remembered. EntList is the model of
// the event entries and has to match the EnterpriseList widget line for line, while the objects
// are held only by their list widget. The functions after the unnamed namespace work on these same
// widgets, so the ones that touch the lists need a built dialog.
Widget toplevel2 = nullptr;
Widget EnterpriseList = nullptr;
Widget TrapList = nullptr;
// Entry i stands on line i + 1 of EnterpriseList, since Motif counts list positions from 1.
// Whatever adds or removes an entry must do the same to the widget. Pointers into this vector do
// not survive an insertion that makes it grow, nor an erase at or before their entry.
std::vector<SimpleEventEntry> EntList;

namespace {

// Filled afresh by every build and valid only until the dialog is destroyed. Of all the widget
// pointers only toplevel2 is set back to null then, so it is the one that tells whether a popup
// editor exists.
Widget simpleForm = nullptr;
Widget FilterNameText = nullptr, DescriptionText = nullptr;
Widget EventRadioBox = nullptr, AllEventsButton = nullptr, IncludeEventsButton = nullptr,
       ExcludeEventsButton = nullptr;
Widget EventForm = nullptr, AddEventButton = nullptr, DeleteEventButton = nullptr;
Widget ObjectRadioBox = nullptr, AllObjectsButton = nullptr, IncludeObjectsButton = nullptr,
       ExcludeObjectsButton = nullptr;
Widget ObjectForm = nullptr, ObjectList = nullptr, EnterObjectText = nullptr;
Widget MapButton = nullptr, DeleteObjectButton = nullptr, AddObjectButton = nullptr;
Widget StartTimeText = nullptr, StartDateText = nullptr, StopTimeText = nullptr, StopDateText = nullptr;
Widget FrequencyText = nullptr, TimePeriodText = nullptr;
Widget FrequencyRadioBox = nullptr, LessEqualButton = nullptr, GreaterEqualButton = nullptr;
Widget OKButton = nullptr, SaveAsButton = nullptr;
Widget overwriteWarning = nullptr, nothingToAdd = nullptr;
// The warnings the check chooses, by their kind.
std::vector<std::pair<SimpleWarning, Widget>> warnings;

// The name and path as they were when the dialog opened, handed to saveEditorRule next to the
// current name and target. The name is empty for a new filter.
std::string simpleOrigName;
std::string simpleOrigPath;
// Which action a warning's OK carries on, and for OK the file it writes: a
// Save as that stores nothing is forgotten, so the next OK writes the
// current file.
enum class Repeat { OK, SaveAs };
Repeat simpleRepeat = Repeat::OK;
std::string pendingTarget;
// True only while OverwriteWarningOKCB runs its store, so a yes to one overwrite never carries
// over to a later save.
bool overwriteConfirmed = false;

// The caller owns the result and must release it with XmStringFree.
XmString xs(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

// Takes only text stored under the default font list tag, which is what XmStringCreateLocalized in
// xs() produces. When nothing is found the pointer stays null: the result is then empty, and
// XtFree accepts the null.
std::string textOf(XmString s) {
    char* text = nullptr;
    XmStringGetLtoR(s, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
    std::string out = text ? text : "";
    XtFree(text);
    return out;
}

// XmTextFieldGetString returns an allocated copy, so it is moved into a std::string and freed
// here, and callers have nothing to release.
std::string fieldOf(Widget w) {
    char* t = XmTextFieldGetString(w);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
}

// Setting the string runs the field's valueChanged callbacks, just as typing does. The cursor then
// goes to the start so that a text longer than the field shows its beginning.
void setField(Widget w, const std::string& s) {
    XmTextFieldSetString(w, const_cast<char*>(s.c_str()));
    XmTextFieldSetInsertionPosition(w, 0);
    XmTextFieldShowPosition(w, 0);
}

std::vector<std::string> itemsOf(Widget list) {
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(textOf(items[i]));
    return out;
}

void addLine(Widget list, const std::string& line) {
    XmString s = xs(line);
    // Position 0 means after the last item, which keeps the widget in the same order as the vector
    // it is filled from.
    XmListAddItemUnselected(list, s, 0);
    XmStringFree(s);
}

void showTraps(const SimpleEventEntry* e) {
    XmListDeleteAllItems(TrapList);
    if (!e) return;
    // An entry with no traps stands for every trap of its enterprise, so the list shows that as
    // one line of its own. That line is display only and is not in e->traps.
    if (e->traps.empty()) addLine(TrapList, all_of_them);
    for (const std::string& t : e->traps) addLine(TrapList, t);
}

bool isSet(Widget toggle) { return XmToggleButtonGetState(toggle) ? true : false; }

// Each button is set outright: Equal gives off, on, off. The False keeps the valueChanged
// callbacks from running, so greying or ungreying the area is left to the caller, through
// areaSensitive or directly.
void setChoice(Widget all, Widget equal, Widget notEqual, SimpleChoice c) {
    XmToggleButtonSetState(all, c == SimpleChoice::All, False);
    XmToggleButtonSetState(equal, c == SimpleChoice::Equal, False);
    XmToggleButtonSetState(notEqual, c == SimpleChoice::NotEqual, False);
}

// Equal is the fallback, so its button need not be passed in.
SimpleChoice choiceOf(Widget all, Widget notEqual) {
    return isSet(all) ? SimpleChoice::All : isSet(notEqual) ? SimpleChoice::NotEqual : SimpleChoice::Equal;
}

// An area made sensitive shows only the buttons that have something to act
// on.
void areaSensitive(Widget area, bool sensitive) {
    // A widget's own sensitivity is separate from that of its parent: greying the form greys its
    // buttons but leaves their own flags as they were. On the way back those flags may be stale,
    // so they are worked out again below from the current selections.
    XtSetSensitive(area, sensitive);
    if (!sensitive) return;
    if (area == EventForm) {
        XtSetSensitive(DeleteEventButton, !selectedPositions(EnterpriseList).empty());
    } else {
        // Adding waits for an edit of the entry field, whose callback AddObjectButtonCB enables
        // the button. The map button depends on qzwErr being 0.
        XtSetSensitive(AddObjectButton, False);
        XtSetSensitive(DeleteObjectButton, !selectedPositions(ObjectList).empty());
        XtSetSensitive(MapButton, qzwErr == 0);
    }
}

void oneShot(const char* title, const char* message) {
    XtManageChild(createMessageDialog(1, title, message, "WarningDialog", simpleForm, nullptr, nullptr));
}

// ---- the fields in and out of the library's check ----

SimpleFilterFields gather() {
    SimpleFilterFields f;
    f.name = fieldOf(FilterNameText);
    f.description = fieldOf(DescriptionText);
    f.events = choiceOf(AllEventsButton, ExcludeEventsButton);
    // Events come from the vector because the list widget holds only their display lines, without
    // object ids or traps. For objects the line is all there is, so they are read back from the
    // widget.
    f.entries = EntList;
    f.objects = choiceOf(AllObjectsButton, ExcludeObjectsButton);
    f.objectList = itemsOf(ObjectList);
    f.startTime = fieldOf(StartTimeText);
    f.startDate = fieldOf(StartDateText);
    f.stopTime = fieldOf(StopTimeText);
    f.stopDate = fieldOf(StopDateText);
    f.frequency = fieldOf(FrequencyText);
    f.period = fieldOf(TimePeriodText);
    f.lessEqual = isSet(LessEqualButton);
    return f;
}

// What the check rewrote, back where the operator sees it.
void putBack(const SimpleFilterFields& f) {
    // Only the time and threshold texts are covered; name, description and objects stay as the
    // operator left them. The comparison below spares unchanged fields a reset of their cursor and
    // a needless callback.
    const std::pair<Widget, const std::string*> fields[] = {
        {StartTimeText, &f.startTime}, {StartDateText, &f.startDate}, {StopTimeText, &f.stopTime},
        {StopDateText, &f.stopDate},   {FrequencyText, &f.frequency}, {TimePeriodText, &f.period}};
    for (const auto& fw : fields)
        if (fieldOf(fw.first) != *fw.second) setField(fw.first, *fw.second);
    // The check can turn the event choice into All. setChoice runs no callbacks, so the event area
    // has to be greyed by hand to match the button.
    if (f.events == SimpleChoice::All && !isSet(AllEventsButton)) {
        setChoice(AllEventsButton, IncludeEventsButton, ExcludeEventsButton, SimpleChoice::All);
        areaSensitive(EventForm, false);
    }
}

// Null means no widget belongs to the value, and the caller then leaves the focus where it is.
Widget focusOf(SimpleField field) {
    switch (field) {
    case SimpleField::FilterName: return FilterNameText;
    case SimpleField::StartTime: return StartTimeText;
    case SimpleField::StartDate: return StartDateText;
    case SimpleField::StopTime: return StopTimeText;
    case SimpleField::StopDate: return StopDateText;
    case SimpleField::Frequency: return FrequencyText;
    case SimpleField::TimePeriod: return TimePeriodText;
    case SimpleField::EnterpriseList: return EnterpriseList;
    case SimpleField::EventRadioBox: return EventRadioBox;
    case SimpleField::ObjectRadioBox: return ObjectRadioBox;
    default: break;
    }
    return nullptr;
}

// Checks and composes; on a refusal the check's warning shows, the focus on
// its field.
bool checkAndCompose(std::string* text) {
    // Works on a snapshot of the fields. *text is written only when the result is true; on false
    // the operator has the warning to answer and the caller should simply return.
    SimpleFilterFields f = gather();
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    SimpleComposeResult r = composeSimpleFilter(f, today);
    // Done before looking at r.ok, so the operator sees the rewritten values after a refusal as
    // well as after success. A warning that repeats the action depends on this, because the second
    // run gathers the fields again.
    putBack(f);
    if (r.ok) {
        *text = r.text;
        return true;
    }
    if (Widget focus = focusOf(r.focus)) XmProcessTraversal(focus, XmTRAVERSE_CURRENT);
    // entryPosition counts from 1 like the list, and 0 names no entry. Selecting with True runs
    // ShowTrapsCB, so the traps of the entry appear and Delete is enabled. It also marks the entry
    // that AllAllWarningOKCB removes.
    if (r.focus == SimpleField::EnterpriseList && r.entryPosition > 0)
        XmListSelectPos(EnterpriseList, r.entryPosition, True);
    // This kind has no dialog prepared by makeWarnings, so one is created on the spot with the
    // text fetched at this moment.
    if (r.warning == SimpleWarning::InvalidContents) {
        oneShot(simpleWarningTitle(r.warning), simpleWarningText(r.warning));
        return false;
    }
    // The other dialogs were built once with the form and are only managed here. A new warning
    // kind has to be added to makeWarnings, or a refusal with it would show nothing.
    for (const auto& w : warnings)
        if (w.first == r.warning) XtManageChild(w.second);
    return false;
}

void finishSimple() {
    // Has to be read before the destruction, since SimpleDestroyCB clears toplevel2. If the editor
    // lives in the application's own shell, closing it ends the program; otherwise only the popup
    // goes.
    const bool alone = toplevel2 == toplevel;
    XtDestroyWidget(toplevel2);
    if (alone) std::exit(0);
}

// Checks, composes and saves to target in one pass. The dialog closes only when the rule was
// stored; a refused check, an overwrite question or a failed save leaves it open with its fields
// intact.
void simpleStore(const std::string& target) {
    // Set before the check, because the check may put up a warning whose OK repeats this store.
    // After a Save as, this also replaces the remembered SaveAs, so the warning goes on with the
    // chosen path instead of asking for a path again.
    simpleRepeat = Repeat::OK;
    // On a repeat, target refers to pendingTarget itself; assigning a std::string to itself leaves
    // it unchanged.
    pendingTarget = target;
    std::string text;
    if (!checkAndCompose(&text)) return;
    EditorSave save;
    save.name = fieldOf(FilterNameText);
    save.description = fieldOf(DescriptionText);
    save.text = text;
    save.target = target;
    save.origName = simpleOrigName;
    save.origPath = simpleOrigPath;
    save.overwriteConfirmed = overwriteConfirmed;
    save.topLevel = toplevel2 == toplevel;
    save.failTitle = _filteredMsg(1, 50, "Rule Not Saved");
    save.dialogParent = simpleForm;
    switch (saveEditorRule(save)) {
    case SaveOutcome::Stored: finishSimple(); return;
    // Nothing has been written yet. The focus goes to the name, the field to change if the
    // operator answers Cancel; on OK the callback stores again to pendingTarget with
    // overwriteConfirmed set.
    case SaveOutcome::AskOverwrite:
        XmProcessTraversal(FilterNameText, XmTRAVERSE_CURRENT);
        XtManageChild(overwriteWarning);
        return;
    case SaveOutcome::Failed: return;
    }
}

void SimpleOKCB(Widget, XtPointer, XtPointer) { simpleStore(currentpath); }

// Checks the fields before a path is asked for, so mistakes show up first. The composed text is
// dropped: simpleFileChosen goes through simpleStore, which composes again from the fields as they
// are by then.
void SimpleSaveAsCB(Widget, XtPointer, XtPointer) {
    simpleRepeat = Repeat::SaveAs;
    std::string text;
    if (checkAndCompose(&text)) openFileSelection(4);
}

// Carries on after a warning has been answered. It runs the whole check again, so a second problem
// in the same fields brings up its own warning.
void repeatAction() {
    if (simpleRepeat == Repeat::OK)
        simpleStore(pendingTarget);
    else
        SimpleSaveAsCB(nullptr, nullptr, nullptr);
}

void SimpleCancelCB(Widget, XtPointer, XtPointer) { finishSimple(); }

// Attached only to the popup shell. It runs when the shell is really destroyed, which Xt puts off
// until the current event is dispatched if the destruction was asked for in a callback. Emptying
// EntList here keeps entries from outliving the widgets that show them.
void SimpleDestroyCB(Widget, XtPointer, XtPointer) {
    EntList.clear();
    forgetTrapSelection();
    toplevel2 = nullptr;
    setMainWindowSensitive(true);
}

// ---- the warnings' answers ----

void hideCB(Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); }

// Only simpleStore puts up this question, so the store is repeated directly without consulting
// simpleRepeat. The flag is dropped straight after, whether or not the store succeeded.
void OverwriteWarningOKCB(Widget w, XtPointer, XtPointer) {
    XtUnmanageChild(w);
    overwriteConfirmed = true;
    simpleStore(pendingTarget);
    overwriteConfirmed = false;
}

// OK accepts all events in place of the empty choice. The entries in EntList are not touched; only
// the button and the area change, and the next gather() reads the choice as All.
void NoEventsOKCB(Widget w, XtPointer, XtPointer) {
    XtUnmanageChild(w);
    setChoice(AllEventsButton, IncludeEventsButton, ExcludeEventsButton, SimpleChoice::All);
    areaSensitive(EventForm, false);
    repeatAction();
}

void NoObjectsOKCB(Widget w, XtPointer, XtPointer) {
    XtUnmanageChild(w);
    setChoice(AllObjectsButton, IncludeObjectsButton, ExcludeObjectsButton, SimpleChoice::All);
    areaSensitive(ObjectForm, false);
    repeatAction();
}

// Needs no change to the form: what the check filled in was already put into the fields by
// putBack, and the repeated check reads it from there.
void RepeatOKCB(Widget w, XtPointer, XtPointer) {
    XtUnmanageChild(w);
    repeatAction();
}

// Here OK means giving up the rule: the editor closes and nothing is saved.
void ExcludeAllWarningOKCB(Widget w, XtPointer, XtPointer) {
    XtUnmanageChild(w);
    finishSimple();
}

// Takes a list position, so position 3 erases EntList[2]. Positions outside 1 to the number of
// entries are ignored. Motif reports no selection change when an item is deleted, so the trap list
// and the Delete button are reset by hand.
void removeEntry(int pos) {
    if (pos < 1 || pos > static_cast<int>(EntList.size())) return;
    EntList.erase(EntList.begin() + (pos - 1));
    XmListDeletePos(EnterpriseList, pos);
    XmListDeleteAllItems(TrapList);
    XtSetSensitive(DeleteEventButton, False);
}

void AllAllWarningOKCB(Widget w, XtPointer, XtPointer) {
    XtUnmanageChild(w);
    // checkAndCompose selected the entry in question before showing the warning, so the selection
    // tells which one to drop. The action is repeated even if nothing is selected any more.
    std::vector<int> sel = selectedPositions(EnterpriseList);
    if (!sel.empty()) removeEntry(sel[0]);
    repeatAction();
}

// ---- the name, the areas' choices ----

void ActivateCloseButtons(Widget, XtPointer, XtPointer) {
    // Runs on every edit of the name, including the one made by setField. Neither way of saving is
    // offered while the name is empty.
    const bool named = !fieldOf(FilterNameText).empty();
    XtSetSensitive(OKButton, named);
    XtSetSensitive(SaveAsButton, named);
}

// Switching a radio box fires this callback for the button going off as well as for the one coming
// on. Without the state test, leaving All would grey the area that the newly chosen button has
// just opened.
void GreyObjectCB(Widget w, XtPointer area, XtPointer) {
    if (XmToggleButtonGetState(w)) areaSensitive(static_cast<Widget>(area), false);
}

// The same test matters here: on a change to All, the button going off would otherwise make the
// area sensitive again. Going from Equal to not Equal just opens an area that is open already.
void UnGreyObjectCB(Widget w, XtPointer area, XtPointer) {
    if (XmToggleButtonGetState(w)) areaSensitive(static_cast<Widget>(area), true);
}

// ---- the event area ----

void ShowTrapsCB(Widget, XtPointer, XtPointer) {
    // Also runs when the operator deselects the line. The entry is then null, the trap list is
    // emptied and Delete is greyed.
    SimpleEventEntry* e = selectedEventEntry();
    showTraps(e);
    XtSetSensitive(DeleteEventButton, e != nullptr);
}

void AddEventCB(Widget, XtPointer, XtPointer) { openTrapSelection(); }

void DeleteEventCB(Widget, XtPointer, XtPointer) {
    std::vector<int> sel = selectedPositions(EnterpriseList);
    // The list allows a single selection, so sel[0] is the only one. The size test keeps the index
    // below within EntList.
    if (sel.empty() || sel[0] > static_cast<int>(EntList.size())) return;
    SimpleEventEntry& e = EntList[static_cast<size_t>(sel[0] - 1)];
    std::vector<int> traps = selectedPositions(TrapList);
    // Only a real part of the traps is cut out: with 3 traps and 2 selected, 1 stays. With all 3
    // selected the whole entry goes, because an entry left with no traps would mean all of them
    // and widen the rule. With no trap selected the whole entry goes too.
    if (!traps.empty() && e.traps.size() > 1 && traps.size() < e.traps.size()) {
        XmListDeletePositions(TrapList, traps.data(), static_cast<int>(traps.size()));
        // Read back from the widget after the deletion, so the entry and the display cannot drift
        // apart.
        e.traps = itemsOf(TrapList);
        return;
    }
    removeEntry(sel[0]);
}

// ---- the object area ----

void AddObjectButtonCB(Widget, XtPointer, XtPointer) {
    XtSetSensitive(AddObjectButton, !fieldOf(EnterObjectText).empty());
}

void ObjectSelCB(Widget, XtPointer, XtPointer) { XtSetSensitive(DeleteObjectButton, !selectedPositions(ObjectList).empty()); }

void AddObjectCB(Widget, XtPointer, XtPointer) {
    // Moved first so that the cursor is back in the text field whether the name is accepted or
    // refused, ready for the next one or for a correction.
    XmProcessTraversal(EnterObjectText, XmTRAVERSE_CURRENT);
    const std::string typed = fieldOf(EnterObjectText);
    traceLine("In AddObjectCB to check IP_ADDR for %s", typed.c_str());
    if (typed.empty()) return;
    std::string line;
    // The check also produces the line to list, which is what gets added rather than the typed
    // text. On a refusal the typed text stays in the field.
    if (!simpleObjectEntry(typed, line)) {
        traceLine(" AddObjectCB: %s is an invalid hostname or IP Address.", typed.c_str());
        oneShot(_filteredMsg(1, 46, "Invalid object"),
                _filteredMsg(1, 137,
                             "You have entered an invalid hostname or IP address.\n\nA hostname is comprised of "
                             "alphanumeric characters,\nhyphens, and periods with no spaces.  It must contain\nat "
                             "least one alphabetic character. \n\nAn IP address must be 4 numbers from 0 to "
                             "255\nseparated by periods, e.g. 10.20.30.40 .\n\nA wildcarded IP address is a regular "
                             "expression \nof the form X\\.X\\.X\\.X ."));
        return;
    }
    addLine(ObjectList, line);
    setField(EnterObjectText, "");
    XtSetSensitive(AddObjectButton, False);
}

// The map's selection, each name taken only as Add to List takes it typed.
void MapCB(Widget, XtPointer, XtPointer) {
    QZwMapInfo* map = QZwGetMapInfo();
    // A missing map gives a null selection, which is treated below like an empty one.
    QZwObjectIdList* ids = map ? QZwGetSelections(map, nullptr) : nullptr;
    // The map info is needed only to ask for the selection, so it goes here, ahead of the early
    // return. The id list is released separately on both paths.
    if (map) QZwFreeMapInfo(map);
    if (!ids || ids->count == 0) {
        if (ids) QZwDbFreeObjectIdList(ids);
        XtManageChild(nothingToAdd);
        return;
    }
    int leftOut = 0;
    for (int i = 0; i < ids->count; ++i) {
        char* name = QZwDbObjectIdToHostname(ids->object_ids[i]);
        std::string line;
        if (name && simpleObjectEntry(name, line))
            addLine(ObjectList, line);
        else
            ++leftOut;
        // Each host name is an allocation of its own. free does nothing with a null, so an id
        // without a name needs no special case.
        std::free(name);
    }
    QZwDbFreeObjectIdList(ids);
    // Told once after the loop rather than for each object: with 5 selected and 2 refused, 3 lines
    // are added and one message appears.
    if (leftOut > 0)
        oneShot(_filteredMsg(1, 48, "Inappropriate IP address"),
                _filteredMsg(1, 47,
                             "Not all selected objects on the map had valid IP\naddresses, so only those objects "
                             "with 4 byte IP addresses\nwere added from map."));
}

void DeleteCB(Widget, XtPointer, XtPointer) {
    std::vector<int> sel = selectedPositions(ObjectList);
    int count = 0;
    XtVaGetValues(ObjectList, XmNitemCount, &count, nullptr);
    // Selecting everything clears the list in one call. An empty list also takes this branch, with
    // 0 equal to 0, and nothing happens.
    if (static_cast<int>(sel.size()) == count)
        XmListDeleteAllItems(ObjectList);
    else if (!sel.empty())
        XmListDeletePositions(ObjectList, sel.data(), static_cast<int>(sel.size()));
    // The selected items are gone and Motif runs no selection callback for that, so the button is
    // greyed here.
    XtSetSensitive(DeleteObjectButton, False);
}

// ---- building ----

Widget labelled(Widget parent, const char* name, WidgetClass cls, int number, const char* text) {
    return catalogueLabelled(parent, name, cls, number, text);
}

// A maxLength of 0 leaves the widget's default limit, as for the object name.
Widget field(Widget parent, const char* name, int maxLength) {
    Widget w = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, nullptr);
    if (maxLength > 0) XtVaSetValues(w, XmNmaxLength, maxLength, nullptr);
    return w;
}

// Attaches one side of a child of a form. What target means depends on how: a sibling widget
// passed through wid(), a position in the form's fraction base (100 unless set, so 42 is 42
// percent), or nothing for XmATTACH_FORM. An offset of 0 sets no offset resource at all.
void at(Widget w, unsigned char side, unsigned char how, XtArgVal target, int offset = 0) {
    static const char* const kinds[4][3] = {{XmNtopAttachment, XmNtopWidget, XmNtopOffset},
                                            {XmNbottomAttachment, XmNbottomWidget, XmNbottomOffset},
                                            {XmNleftAttachment, XmNleftWidget, XmNleftOffset},
                                            {XmNrightAttachment, XmNrightWidget, XmNrightOffset}};
    const char* const* k = kinds[side];
    XtVaSetValues(w, k[0], how, nullptr);
    if (how == XmATTACH_WIDGET || how == XmATTACH_OPPOSITE_WIDGET) XtVaSetValues(w, k[1], target, nullptr);
    if (how == XmATTACH_POSITION)
        XtVaSetValues(w, side == 0 ? XmNtopPosition : side == 1 ? XmNbottomPosition : side == 2 ? XmNleftPosition
                                                                                                   : XmNrightPosition,
                      static_cast<int>(target), nullptr);
    if (offset) XtVaSetValues(w, k[2], offset, nullptr);
}
// The values index the rows of kinds in at() and are compared there as 0, 1 and 2, so their order
// must stay as it is.
enum { Top, Bottom, Left, Right };

// Lets a widget pass through the same argument of at() that otherwise carries a position.
XtArgVal wid(Widget w) { return reinterpret_cast<XtArgVal>(w); }

// The scrolled window of a list, which the form places.
Widget sw(Widget list) { return XtParent(list); }

// A toggle's widget name, catalogue number and default label.
struct Toggle {
    const char* name;
    int number;
    const char* text;
};

// Appends the buttons to *made in the order of toggles. Callers pick them by index, so the order
// of the table and of the later assignments must agree.
Widget radioBox(Widget parent, const char* name, const std::vector<Toggle>& toggles, std::vector<Widget>* made) {
    Widget box = XmCreateRadioBox(parent, const_cast<char*>(name), nullptr, 0);
    for (const Toggle& t : toggles) made->push_back(labelled(box, t.name, xmToggleButtonWidgetClass, t.number, t.text));
    XtManageChild(box);
    return box;
}

// Without ok the dialog only informs, and its OK just hides it. With cancel there is a second
// answer that hides it and abandons the action. The dialog is registered under its kind, which is
// how checkAndCompose finds it.
Widget warning(SimpleWarning kind, XtCallbackProc ok, bool cancel) {
    Widget w = createMessageDialog(0, simpleWarningTitle(kind), simpleWarningText(kind), "WarningDialog", simpleForm,
                                   ok ? ok : hideCB, cancel ? hideCB : nullptr);
    warnings.emplace_back(kind, w);
    return w;
}

void makeWarnings() {
    // The list still names the dialogs of an earlier build, which went away with their form.
    warnings.clear();
    warning(SimpleWarning::InvalidName, nullptr, false);
    warning(SimpleWarning::MissingName, nullptr, false);
    // This and the next dialog stay out of the list: they answer the save and the map selection,
    // not the check, and are shown through their own variables.
    overwriteWarning = createMessageDialog(0, _filteredMsg(1, 54, "Overwrite Previous Filter"),
                                           _filteredMsg(1, 6, "Filter name already exists.\nOverwrite previous rule?"),
                                           "WarningDialog", simpleForm, OverwriteWarningOKCB, hideCB);
    nothingToAdd = createMessageDialog(0, _filteredMsg(1, 55, "Nothing To Add"),
                                       _filteredMsg(1, 7, "No objects are selected on the map."), "WarningDialog",
                                       simpleForm, hideCB, nullptr);
    warning(SimpleWarning::IncorrectFormat, nullptr, false);
    warning(SimpleWarning::IncorrectDateTime, nullptr, false);
    warning(SimpleWarning::MissingInformation, nullptr, false);
    warning(SimpleWarning::NoEvents, NoEventsOKCB, true);
    warning(SimpleWarning::NoObjects, NoObjectsOKCB, true);
    warning(SimpleWarning::DefaultingLogDate, RepeatOKCB, true);
    warning(SimpleWarning::InvalidNumber, nullptr, false);
    warning(SimpleWarning::ExcludeAll, ExcludeAllWarningOKCB, true);
    warning(SimpleWarning::AllAll, AllAllWarningOKCB, true);
}

// A horizontal line spans the form and hangs from above if one is given; with null the caller
// attaches it from below. A vertical line gets no attachment at all here, so the caller sets every
// side it needs.
Widget separator(const char* name, Widget above, unsigned char orientation = XmHORIZONTAL) {
    Widget s = XtVaCreateManagedWidget(name, xmSeparatorWidgetClass, simpleForm, XmNorientation, orientation, nullptr);
    if (orientation == XmHORIZONTAL) {
        at(s, Left, XmATTACH_FORM, 0);
        at(s, Right, XmATTACH_FORM, 0);
        if (above) at(s, Top, XmATTACH_WIDGET, wid(above), 8);
    }
    return s;
}

// An area of the form below `above`: its heading, the choice of all, those
// equal to the list or those not, and the form of the list, greyed while
// the first is chosen. The choice's buttons go to *buttons.
struct ChoiceArea {
    Widget radio;
    Widget form;
};
ChoiceArea choiceArea(Widget above, const char* headingName, int number, const char* heading, const char* radioName,
                      const std::vector<Toggle>& toggles, std::vector<Widget>* buttons, const char* formName) {
    Widget title = labelled(simpleForm, headingName, xmLabelWidgetClass, number, heading);
    at(title, Top, XmATTACH_WIDGET, wid(above), 6);
    at(title, Left, XmATTACH_FORM, 0, 10);
    Widget radio = radioBox(simpleForm, radioName, toggles, buttons);
    at(radio, Top, XmATTACH_WIDGET, wid(title), 4);
    at(radio, Left, XmATTACH_FORM, 0, 10);
    // Created unmanaged, so that the form is laid out once when buildSimpleDialog manages it with
    // its children in place. Its left side, and for the objects its bottom, are attached by the
    // caller.
    Widget form = XtVaCreateWidget(formName, xmFormWidgetClass, simpleForm, nullptr);
    at(form, Top, XmATTACH_WIDGET, wid(title), 4);
    at(form, Right, XmATTACH_FORM, 0, 10);
    // Goes through everything in *buttons and takes the first as the choice of all, so the vector
    // has to be empty on entry and the table has to start with that choice.
    for (size_t i = 0; i < buttons->size(); ++i)
        XtAddCallback((*buttons)[i], XmNvalueChangedCallback, i == 0 ? GreyObjectCB : UnGreyObjectCB, form);
    return {radio, form};
}

void buildEventArea(Widget sep1) {
    std::vector<Widget> t;
    const ChoiceArea area = choiceArea(sep1, "eventidlabel", 64, "EVENT IDENTIFICATION", "eventradiobox",
                                       {{"alleventsButton", 65, "All Events"},
                                        {"includeeventsButton", 66, "Events Equal to Selected"},
                                        {"excludeeventsButton", 67, "Events not Equal to Selected"}},
                                       &t, "eventForm");
    EventRadioBox = area.radio, EventForm = area.form;
    AllEventsButton = t[0], IncludeEventsButton = t[1], ExcludeEventsButton = t[2];
    at(EventForm, Left, XmATTACH_WIDGET, wid(EventRadioBox), 10);

    Widget entLabel = labelled(EventForm, "enterpriselabel", xmLabelWidgetClass, 68, "Enterprise Name    Object ID");
    at(entLabel, Top, XmATTACH_FORM, 0);
    at(entLabel, Left, XmATTACH_FORM, 0);
    at(entLabel, Right, XmATTACH_POSITION, 42);
    // Placement goes through sw() because the created widget is the list itself, while the form's
    // child is the scrolled window around it.
    EnterpriseList = makeScrolledList(EventForm, "enterpriseList", XmSINGLE_SELECT, 8);
    at(sw(EnterpriseList), Top, XmATTACH_WIDGET, wid(entLabel), 2);
    at(sw(EnterpriseList), Left, XmATTACH_FORM, 0);
    at(sw(EnterpriseList), Right, XmATTACH_POSITION, 42);
    at(sw(EnterpriseList), Bottom, XmATTACH_FORM, 0);
    XtAddCallback(EnterpriseList, XmNsingleSelectionCallback, ShowTrapsCB, nullptr);
    Widget trapLabel = labelled(EventForm, "traplabel", xmLabelWidgetClass, 69, "Generic  Specific");
    at(trapLabel, Top, XmATTACH_FORM, 0);
    at(trapLabel, Left, XmATTACH_POSITION, 45);
    at(trapLabel, Right, XmATTACH_POSITION, 73);
    // Has no selection callback: DeleteEventCB reads the selected traps only when it needs them.
    TrapList = makeScrolledList(EventForm, "trapList", XmEXTENDED_SELECT, 8);
    at(sw(TrapList), Top, XmATTACH_WIDGET, wid(trapLabel), 2);
    at(sw(TrapList), Left, XmATTACH_POSITION, 45);
    at(sw(TrapList), Right, XmATTACH_POSITION, 73);
    // Ends level with the enterprise list, whatever height that one gets.
    at(sw(TrapList), Bottom, XmATTACH_OPPOSITE_WIDGET, wid(sw(EnterpriseList)));
    AddEventButton = labelled(EventForm, "addeventButton", xmPushButtonWidgetClass, 70, "Add/Modify...");
    at(AddEventButton, Top, XmATTACH_OPPOSITE_WIDGET, wid(sw(TrapList)));
    at(AddEventButton, Left, XmATTACH_POSITION, 77);
    at(AddEventButton, Right, XmATTACH_FORM, 0);
    XtVaSetValues(AddEventButton, XmNheight, 40, nullptr);
    XtAddCallback(AddEventButton, XmNactivateCallback, AddEventCB, nullptr);
    DeleteEventButton = labelled(EventForm, "deleteeventButton", xmPushButtonWidgetClass, 29, "Delete");
    at(DeleteEventButton, Top, XmATTACH_WIDGET, wid(AddEventButton), 10);
    at(DeleteEventButton, Left, XmATTACH_POSITION, 77);
    at(DeleteEventButton, Right, XmATTACH_FORM, 0);
    XtVaSetValues(DeleteEventButton, XmNheight, 40, nullptr);
    XtAddCallback(DeleteEventButton, XmNactivateCallback, DeleteEventCB, nullptr);
}

// Relies on buildEventArea having run, as the left edge is taken from EventForm. The area is held
// between sep2 above and sep3 below, so it is the part that takes up extra height when the window
// grows.
void buildObjectArea(Widget sep2, Widget sep3) {
    std::vector<Widget> t;
    const ChoiceArea area = choiceArea(sep2, "objectidlabel", 82, "OBJECT IDENTIFICATION", "objectradiobox",
                                       {{"allobjectsButton", 83, "From all Objects"},
                                        {"includeobjectsButton", 84, "From Objects Equal to List"},
                                        {"excludeobjectsButton", 85, "From Objects not Equal to List"}},
                                       &t, "objectForm");
    ObjectRadioBox = area.radio, ObjectForm = area.form;
    AllObjectsButton = t[0], IncludeObjectsButton = t[1], ExcludeObjectsButton = t[2];
    at(ObjectForm, Left, XmATTACH_OPPOSITE_WIDGET, wid(EventForm));
    at(ObjectForm, Bottom, XmATTACH_WIDGET, wid(sep3), 8);

    Widget listLabel = labelled(ObjectForm, "objectlistlabel", xmLabelWidgetClass, 86, "List of Objects");
    at(listLabel, Top, XmATTACH_FORM, 0);
    at(listLabel, Left, XmATTACH_FORM, 0);
    Widget enterLabel = labelled(ObjectForm, "enterobjectlabel", xmLabelWidgetClass, 87, "Name or IP Address");
    at(enterLabel, Top, XmATTACH_WIDGET, wid(listLabel), 2);
    at(enterLabel, Left, XmATTACH_FORM, 0);
    EnterObjectText = field(ObjectForm, "enterobjecttext", 0);
    at(EnterObjectText, Top, XmATTACH_WIDGET, wid(enterLabel), 2);
    at(EnterObjectText, Left, XmATTACH_FORM, 0);
    at(EnterObjectText, Right, XmATTACH_POSITION, 73);
    XtAddCallback(EnterObjectText, XmNvalueChangedCallback, AddObjectButtonCB, nullptr);
    ObjectList = makeScrolledList(ObjectForm, "objectList", XmEXTENDED_SELECT, 7);
    at(sw(ObjectList), Top, XmATTACH_WIDGET, wid(EnterObjectText), 6);
    at(sw(ObjectList), Left, XmATTACH_FORM, 0);
    at(sw(ObjectList), Right, XmATTACH_POSITION, 73);
    // Tied to the bottom of the area, so the list does the stretching while the fields and buttons
    // keep their size.
    at(sw(ObjectList), Bottom, XmATTACH_FORM, 0);
    XtAddCallback(ObjectList, XmNextendedSelectionCallback, ObjectSelCB, nullptr);
    AddObjectButton = labelled(ObjectForm, "addobjectButton", xmPushButtonWidgetClass, 89, "Add to List");
    at(AddObjectButton, Top, XmATTACH_OPPOSITE_WIDGET, wid(EnterObjectText));
    MapButton = labelled(ObjectForm, "mapButton", xmPushButtonWidgetClass, 88, "Add From Map");
    at(MapButton, Top, XmATTACH_OPPOSITE_WIDGET, wid(sw(ObjectList)));
    DeleteObjectButton = labelled(ObjectForm, "deleteobjectButton", xmPushButtonWidgetClass, 29, "Delete");
    at(DeleteObjectButton, Top, XmATTACH_WIDGET, wid(MapButton), 10);
    for (Widget b : {AddObjectButton, MapButton, DeleteObjectButton}) {
        at(b, Left, XmATTACH_POSITION, 77);
        at(b, Right, XmATTACH_FORM, 0);
        XtVaSetValues(b, XmNheight, 35, nullptr);
    }
    XtAddCallback(MapButton, XmNactivateCallback, MapCB, ObjectList);
    XtAddCallback(DeleteObjectButton, XmNactivateCallback, DeleteCB, nullptr);
    XtAddCallback(AddObjectButton, XmNactivateCallback, AddObjectCB, nullptr);
}

// The time range in the left half and the threshold in the right, standing
// on sep5; sep3 above them.
Widget buildTimeAndThreshold(Widget sep5) {
    // The threshold is the taller half: it stands on sep5, sep3 above its
    // heading, and the time range hangs from sep3.
    Widget thresholdForm = XtVaCreateManagedWidget("thresholdForm", xmFormWidgetClass, simpleForm, nullptr);
    at(thresholdForm, Bottom, XmATTACH_WIDGET, wid(sep5), 8);
    at(thresholdForm, Left, XmATTACH_POSITION, 52);
    at(thresholdForm, Right, XmATTACH_FORM, 0, 10);
    Widget thresholdHeading = labelled(simpleForm, "thresholdlabel", xmLabelWidgetClass, 81, "THRESHOLD");
    at(thresholdHeading, Bottom, XmATTACH_WIDGET, wid(thresholdForm), 4);
    at(thresholdHeading, Left, XmATTACH_POSITION, 52);
    Widget sep3 = separator("separator3", nullptr);
    at(sep3, Bottom, XmATTACH_WIDGET, wid(thresholdHeading), 6);
    Widget timeHeading = labelled(simpleForm, "timerangelabel", xmLabelWidgetClass, 76, "TIME RANGE");
    at(timeHeading, Top, XmATTACH_WIDGET, wid(sep3), 6);
    at(timeHeading, Left, XmATTACH_FORM, 0, 10);
    Widget timeForm = XtVaCreateManagedWidget("timeForm", xmFormWidgetClass, simpleForm, nullptr);
    at(timeForm, Top, XmATTACH_WIDGET, wid(timeHeading), 4);
    at(timeForm, Left, XmATTACH_FORM, 0, 10);
    at(timeForm, Right, XmATTACH_POSITION, 48);
    Widget timeLabel = labelled(timeForm, "timelabel", xmLabelWidgetClass, 74, "Time (HH:MM:SS)");
    Widget dateLabel = labelled(timeForm, "datelabel", xmLabelWidgetClass, 75, "Date (DD:MM:YY)");
    at(timeLabel, Top, XmATTACH_FORM, 0);
    at(timeLabel, Left, XmATTACH_POSITION, 20);
    at(timeLabel, Right, XmATTACH_POSITION, 58);
    at(dateLabel, Top, XmATTACH_FORM, 0);
    at(dateLabel, Left, XmATTACH_POSITION, 61);
    at(dateLabel, Right, XmATTACH_POSITION, 99);
    // Eight characters is exactly the length of HH:MM:SS or DD:MM:YY.
    StartTimeText = field(timeForm, "starttimetext", 8);
    StartDateText = field(timeForm, "startdatetext", 8);
    StopTimeText = field(timeForm, "stoptimetext", 8);
    StopDateText = field(timeForm, "stopdatetext", 8);
    Widget startLabel = labelled(timeForm, "startlabel", xmLabelWidgetClass, 72, "Start");
    Widget stopLabel = labelled(timeForm, "stoplabel", xmLabelWidgetClass, 73, "Stop");
    // The second row hangs from StartTimeText rather than from a heading; the null in its last
    // column stands for that.
    const struct {
        Widget label, time, date, above;
    } rows[] = {{startLabel, StartTimeText, StartDateText, timeLabel},
                {stopLabel, StopTimeText, StopDateText, nullptr}};
    for (const auto& r : rows) {
        Widget above = r.above ? r.above : StartTimeText;
        at(r.time, Top, XmATTACH_WIDGET, wid(above), 4);
        at(r.time, Left, XmATTACH_OPPOSITE_WIDGET, wid(timeLabel));
        at(r.time, Right, XmATTACH_OPPOSITE_WIDGET, wid(timeLabel));
        // The date follows the top of its time field, and the row label sits 8 pixels below that
        // top to line up with the text.
        at(r.date, Top, XmATTACH_OPPOSITE_WIDGET, wid(r.time));
        at(r.date, Left, XmATTACH_OPPOSITE_WIDGET, wid(dateLabel));
        at(r.date, Right, XmATTACH_OPPOSITE_WIDGET, wid(dateLabel));
        at(r.label, Top, XmATTACH_OPPOSITE_WIDGET, wid(r.time), 8);
        at(r.label, Left, XmATTACH_FORM, 0);
    }

    Widget frequencyLabel = labelled(thresholdForm, "frequencylabel", xmLabelWidgetClass, 77, "Frequency");
    at(frequencyLabel, Top, XmATTACH_FORM, 0);
    at(frequencyLabel, Left, XmATTACH_FORM, 0);
    FrequencyText = field(thresholdForm, "frequencytext", 10);
    at(FrequencyText, Top, XmATTACH_WIDGET, wid(frequencyLabel), 2);
    at(FrequencyText, Left, XmATTACH_FORM, 0);
    at(FrequencyText, Right, XmATTACH_POSITION, 40);
    std::vector<Widget> t;
    FrequencyRadioBox = radioBox(thresholdForm, "frequencyradiobox",
                                 {{"lessequalButton", 79, "Less Than or Equal To"},
                                  {"greaterequalButton", 80, "Greater Than or Equal To"}},
                                 &t);
    LessEqualButton = t[0], GreaterEqualButton = t[1];
    at(FrequencyRadioBox, Top, XmATTACH_FORM, 0);
    at(FrequencyRadioBox, Left, XmATTACH_WIDGET, wid(FrequencyText), 10);
    Widget periodLabel = labelled(thresholdForm, "timeperiodlabel", xmLabelWidgetClass, 78, "Time Interval(seconds)");
    at(periodLabel, Top, XmATTACH_WIDGET, wid(FrequencyRadioBox), 2);
    at(periodLabel, Left, XmATTACH_FORM, 0);
    TimePeriodText = field(thresholdForm, "timeperiodtext", 10);
    at(TimePeriodText, Top, XmATTACH_WIDGET, wid(periodLabel), 2);
    at(TimePeriodText, Left, XmATTACH_FORM, 0);
    at(TimePeriodText, Right, XmATTACH_POSITION, 40);
    at(TimePeriodText, Bottom, XmATTACH_FORM, 0);

    // Divides the halves at 50, between the time range ending at 48 and the threshold starting at
    // 52, and runs from one horizontal line to the other.
    Widget sep4 = separator("separator4", nullptr, XmVERTICAL);
    at(sep4, Left, XmATTACH_POSITION, 50);
    at(sep4, Top, XmATTACH_WIDGET, wid(sep3));
    at(sep4, Bottom, XmATTACH_WIDGET, wid(sep5));
    return sep3;
}

// The numbers are left and right positions in hundredths of the form's width. The first button is
// returned so that sep5 can stand on the row.
Widget buildButtonRow() {
    const std::vector<Widget> row =
        catalogueButtonRow(simpleForm,
                           {{"okButton", 39, "OK", 5, 22, SimpleOKCB},
                            {"saveasButton", 71, "Save as...", 29, 47, SimpleSaveAsCB},
                            {"cancelButton", 40, "Cancel", 53, 71, SimpleCancelCB},
                            {"helpButton", 33, "Help", 78, 95, help_CB}},
                           toplevel2, "qzsnmp/Dialogs/filtsimp");
    OKButton = row[0];
    SaveAsButton = row[1];
    return row[0];
}

// The Tab key visits the groups in the order they are added here, which follows the form from top
// to bottom.
void setSimpleTabGroups() {
    for (Widget w : {FilterNameText, DescriptionText, EventRadioBox, EventForm, ObjectRadioBox, ObjectForm,
                     StartTimeText, StartDateText, StopTimeText, StopDateText, FrequencyText, FrequencyRadioBox,
                     TimePeriodText})
        XmAddTabGroup(w);
}

// Only adds to the lists, so it expects them empty, as they are right after the build. Area
// sensitivity is not touched, since setChoice runs no callbacks; buildSimpleDialog sets it
// afterwards.
void load(const SimpleFilterFields& f) {
    setChoice(AllEventsButton, IncludeEventsButton, ExcludeEventsButton, f.events);
    EntList = f.entries;
    // Added in the order of EntList, which establishes the match between positions and entries.
    for (const SimpleEventEntry& e : EntList) addLine(EnterpriseList, e.line);
    setChoice(AllObjectsButton, IncludeObjectsButton, ExcludeObjectsButton, f.objects);
    for (const std::string& o : f.objectList) addLine(ObjectList, o);
    XmToggleButtonSetState(LessEqualButton, f.lessEqual, False);
    XmToggleButtonSetState(GreaterEqualButton, !f.lessEqual, False);
    setField(StartDateText, f.startDate);
    setField(StartTimeText, f.startTime);
    setField(StopDateText, f.stopDate);
    setField(StopTimeText, f.stopTime);
    setField(FrequencyText, f.frequency);
    setField(TimePeriodText, f.period);
}

}  // namespace

// Positions count from 1. With nothing selected Motif returns False and allocates nothing, so the
// result is empty and there is nothing to free.
std::vector<int> selectedPositions(Widget list) {
    int* pos = nullptr;
    int count = 0;
    std::vector<int> out;
    if (XmListGetSelectedPos(list, &pos, &count)) {
        out.assign(pos, pos + count);
        XtFree(reinterpret_cast<char*>(pos));
    }
    return out;
}

Widget catalogueLabelled(Widget parent, const char* name, WidgetClass cls, int number, const char* text) {
    // The widget keeps its own copy of the label, so this string is freed below once the widget
    // exists.
    XmString s = xs(_filteredMsg(1, number, text));
    Widget w = XtVaCreateManagedWidget(name, cls, parent, XmNlabelString, s, nullptr);
    // Only plain labels are set to the left; push buttons and toggles keep the alignment of their
    // class.
    if (cls == xmLabelWidgetClass) XtVaSetValues(w, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
    return w;
}

// Returns the buttons in the order of row. The shell goes to each callback as client data, except
// that help gets its topic instead.
std::vector<Widget> catalogueButtonRow(Widget form, const std::vector<CatalogueButton>& row, XtPointer shell,
                                       const char* helpTopic) {
    std::vector<Widget> made;
    for (const CatalogueButton& b : row) {
        Widget w = catalogueLabelled(form, b.name, xmPushButtonWidgetClass, b.number, b.text);
        XtVaSetValues(w, XmNheight, 40, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5, XmNleftAttachment,
                      XmATTACH_POSITION, XmNleftPosition, b.left, XmNrightAttachment, XmATTACH_POSITION,
                      XmNrightPosition, b.right, nullptr);
        // Xt stores only the pointer, so helpTopic must live as long as the button; a string
        // literal does.
        if (b.cb == help_CB)
            XtAddCallback(w, XmNactivateCallback, help_CB, const_cast<char*>(helpTopic));
        else
            XtAddCallback(w, XmNactivateCallback, b.cb, shell);
        made.push_back(w);
    }
    return made;
}

// Returns the list, not the scrolled window, which is its parent.
Widget makeScrolledList(Widget parent, const char* name, unsigned char policy, int visible) {
    Arg args[4];
    Cardinal n = 0;
    // XtSetArg is a macro that evaluates its first argument twice, so n is raised in a separate
    // step. args has room for exactly these four.
    XtSetArg(args[n], XmNselectionPolicy, policy), ++n;
    XtSetArg(args[n], XmNvisibleItemCount, visible), ++n;
    // A constant size keeps long lines from widening the list, and the static policy shows the
    // scroll bar even when everything fits, so the layout does not move as items come and go.
    XtSetArg(args[n], XmNlistSizePolicy, XmCONSTANT), ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC), ++n;
    Widget w = XmCreateScrolledList(parent, const_cast<char*>(name), args, n);
    XtManageChild(w);
    return w;
}

// With an oid the entry is matched by oid alone, even if the line reads differently. With an empty
// oid the line decides, and only among entries that have no oid either.
SimpleEventEntry* findEventEntry(const std::string& line, const std::string& oid) {
    for (SimpleEventEntry& e : EntList)
        if (oid.empty() ? e.oid.empty() && e.line == line : e.oid == oid) return &e;
    return nullptr;
}

// The pointer goes straight into EntList, so use it before anything adds or removes entries. Null
// means no selection, or a position with no entry behind it.
SimpleEventEntry* selectedEventEntry() {
    std::vector<int> sel = selectedPositions(EnterpriseList);
    if (sel.empty() || sel[0] > static_cast<int>(EntList.size())) return nullptr;
    return &EntList[static_cast<size_t>(sel[0] - 1)];
}

// Replaces the traps of a known entry rather than adding to them, and an unknown one is appended
// to both EntList and the widget. An empty traps means all traps of the enterprise.
void applyEventEntry(const std::string& line, const std::string& oid, const std::vector<std::string>& traps) {
    SimpleEventEntry* e = findEventEntry(line, oid);
    if (!e) {
        EntList.push_back(SimpleEventEntry{line, oid, {}});
        addLine(EnterpriseList, line);
        // Taken after push_back, which may have moved the whole vector.
        e = &EntList.back();
    }
    e->traps = traps;
    // The distance from the start gives the index and 1 more the list position: the third entry
    // has index 2 and position 3. Notifying runs ShowTrapsCB, which refreshes the trap list even
    // for an entry that was already there.
    XmListSelectPos(EnterpriseList, static_cast<int>(e - EntList.data()) + 1, True);
}

void simpleFileChosen(const std::string& path) { simpleStore(path); }

// A null name opens a new filter and a null parsed leaves the fields at their defaults. With popup
// the editor gets its own shell over toplevel; otherwise it takes over toplevel, which
// finishSimple later recognises by comparing the two.
void buildSimpleDialog(const std::string* name, const std::string& description, const ParsedFilter* parsed,
                       int popup) {
    EntList.clear();
    // The form with the window manager's frame round it fits a 1024x768
    // screen: at the screen's full height the frame's title bar pushed the
    // OK row off its bottom.
    const Dimension width = 980, height = 720;
    if (popup) {
        // No taller than the screen shows whole, its OK row in view.
        const int fits = std::min(int(height), qzplace::tallestOnScreen(toplevel));
        // The minimum follows the same limit: if the screen takes 650, both height and minimum
        // height are 650 instead of 720, so the minimum cannot force the window past the screen.
        toplevel2 = XtVaCreatePopupShell(_filteredMsg(1, 51, "Simple Filter Editor"), topLevelShellWidgetClass,
                                         toplevel, XmNtransientFor, toplevel, XmNminWidth, width, XmNminHeight, fits,
                                         XmNwidth, width, XmNheight, fits, nullptr);
        XtAddCallback(toplevel2, XmNdestroyCallback, SimpleDestroyCB, nullptr);
    } else {
        toplevel2 = toplevel;
        XtVaSetValues(toplevel, XmNminWidth, width, XmNminHeight, height, XmNwidth, width, XmNheight, height,
                      nullptr);
    }
    // Left unmanaged until all children are in place, but created before makeWarnings, whose
    // dialogs have it as their parent.
    simpleForm = XtVaCreateWidget("simpleForm", xmFormWidgetClass, toplevel2, nullptr);
    makeWarnings();

    Widget nameLabel = labelled(simpleForm, "filternamelabel", xmLabelWidgetClass, 63, "Filter Name");
    at(nameLabel, Top, XmATTACH_FORM, 0, 10);
    at(nameLabel, Left, XmATTACH_FORM, 0, 15);
    FilterNameText = field(simpleForm, "filternametext", 32);
    at(FilterNameText, Top, XmATTACH_WIDGET, wid(nameLabel), 2);
    at(FilterNameText, Left, XmATTACH_FORM, 0, 15);
    at(FilterNameText, Right, XmATTACH_POSITION, 40);
    XtAddCallback(FilterNameText, XmNvalueChangedCallback, ActivateCloseButtons, nullptr);
    Widget descLabel = labelled(simpleForm, "descriptionlabel", xmLabelWidgetClass, 25, "Description");
    at(descLabel, Top, XmATTACH_FORM, 0, 10);
    at(descLabel, Left, XmATTACH_POSITION, 45);
    DescriptionText = field(simpleForm, "descriptiontext", 64);
    at(DescriptionText, Top, XmATTACH_WIDGET, wid(descLabel), 2);
    at(DescriptionText, Left, XmATTACH_POSITION, 45);
    at(DescriptionText, Right, XmATTACH_FORM, 0, 15);

    Widget sep1 = separator("separator1", FilterNameText);
    buildEventArea(sep1);
    Widget sep2 = separator("separator2", EventForm);
    // From here the form is built from the bottom up: the button row, sep5 on it, then time range
    // and threshold with sep3 on top. The object area comes last because it needs both sep2 and
    // sep3.
    Widget first = buildButtonRow();
    Widget sep5 = separator("separator5", nullptr);
    at(sep5, Bottom, XmATTACH_WIDGET, wid(first), 8);
    Widget sep3 = buildTimeAndThreshold(sep5);
    buildObjectArea(sep2, sep3);

    SimpleFilterFields f;
    if (parsed) f = simpleFieldsFromParsed(*parsed, name ? name->c_str() : nullptr, description.c_str(),
                                           enterpriseNameOf);
    load(f);
    // Copied now, because SimpleOKCB reads currentpath only when OK is pressed.
    simpleOrigName = name ? *name : "";
    simpleOrigPath = currentpath;
    if (name) {
        // Runs ActivateCloseButtons, so the button row has to exist before the name is set.
        setField(FilterNameText, *name);
        setField(DescriptionText, description);
    }
    setSimpleTabGroups();
    XtManageChild(EventForm);
    XtManageChild(ObjectForm);
    XtManageChild(simpleForm);
    const bool objects = parsed && parsed->address_count > 0;
    // Set directly because load ran no callbacks. A form that starts greyed needs no button states
    // yet: areaSensitive works them out when the operator picks another choice.
    XtSetSensitive(ObjectForm, objects);
    if (objects) {
        // Nothing is selected or typed in a fresh form, so Delete and Add to List start greyed
        // even when the list has lines.
        XtSetSensitive(DeleteObjectButton, False);
        XtSetSensitive(AddObjectButton, False);
        XtSetSensitive(MapButton, qzwErr == 0);
    }
    const bool events = parsed && parsed->class_count > 0;
    XtSetSensitive(EventForm, events);
    if (events) XtSetSensitive(DeleteEventButton, False);
    // A new filter can be saved only once a name is typed, when ActivateCloseButtons enables both
    // buttons.
    XtSetSensitive(OKButton, name != nullptr);
    XtSetSensitive(SaveAsButton, name != nullptr);
    if (popup) {
        addDeleteWindowCallback(toplevel2, DestroyWidgetOnCB);
        // Placed before it is popped up, so it does not appear somewhere else first.
        qzplace::placeOver(toplevel2, toplevel);
        XtPopup(toplevel2, XtGrabNone);
    } else {
        mainForm = simpleForm;
    }
}
