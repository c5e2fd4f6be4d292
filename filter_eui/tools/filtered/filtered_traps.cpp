// The trap selection of the simple editor: the trap configuration's
// enterprises, their trap types moved between an available and a selected
// list, and specific numbers the configuration does not list. OK and Apply
// give the chosen enterprise its traps in the editor's selected events.
// Before any X header: X's None macro would stand in for its enumerators.
#include "filtered_simple.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <algorithm>

#include "WindowPlace.h"
#include "filtered.h"
#include "qzmib.h"
#include "qzwtrapconf.h"
#include "widgets/Help.h"

namespace {

// Keeps the dialog's state as plain vectors and redraws the Motif lists from them. Picking an
// enterprise sets chosen and fills avail and sel; the moving buttons and the typed number change
// those two vectors, and showBoth then rewrites both lists, so position p in a list is index p - 1
// in its vector. OK and Apply hand sel to applyEventEntry and then clear the selection. The
// configuration is read again at each opening, before the enterprise list is filled. The widget
// pointers may be used only while entDestroyed is false or the dialog is being built.
Widget enterprisePopup = nullptr;
// While true, the widget pointers here refer to nothing usable, and openTrapSelection builds the
// dialog instead of refilling it.
bool entDestroyed = true;
Widget EnterpriseList2 = nullptr, AvailList = nullptr, SelList = nullptr, SelRemForm = nullptr;
Widget TrapdefaddText = nullptr, TrapdefaddButton = nullptr, entOK = nullptr, entApply = nullptr;
Widget redundantWarning = nullptr;

// An enterprise of the list, with its identifier and configured trap lines
// kept from its record: the line shows a cut name and is never read back.
struct Enterprise {
    // The oid is empty for ALL, so ALL can be recognised by its line alone; the other entries are
    // matched by oid.
    std::string line, oid;
    std::vector<std::string> traps;
};
std::vector<Enterprise> enterprises;  // by line of EnterpriseList2; the first is ALL
// An index into enterprises, one less than the list position: picking the third line gives 2. Zero
// is ALL and -1 means nothing is chosen, so test it before using it as an index.
int chosen = -1;
// What the two trap lists show, in the same order. A change here needs a showBoth before the
// operator can select again, or the list positions would point at other lines.
std::vector<std::string> avail, sel;
// The chosen enterprise's lines that its configuration does not list, as
// typed: Select All and Remove All rebuild the lists and put them back.
std::vector<std::string> addedTraps;

// The caller owns the result and must release it with XmStringFree.
XmString xs(const std::string& s) { return XmStringCreateLocalized(const_cast<char*>(s.c_str())); }

void show(Widget list, const std::vector<std::string>& lines) {
    XmListDeleteAllItems(list);
    for (const std::string& l : lines) {
        XmString s = xs(l);
        // Position 0 appends, which keeps the list in the vector's order. The list keeps its own
        // copy, so the string can be freed at once.
        XmListAddItemUnselected(list, s, 0);
        XmStringFree(s);
    }
}

void showBoth() {
    show(AvailList, avail);
    show(SelList, sel);
}

bool holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void drop(std::vector<std::string>& lines, const std::string& line) {
    auto at = std::find(lines.begin(), lines.end(), line);
    if (at != lines.end()) lines.erase(at);
}

// Entries with generic -1 give no line. Only generic 6 carries its specific number into the line:
// generic 6 with specific 12 becomes simpleTrapLine(6, "12"), while generic 3 passes null.
std::vector<std::string> configuredTraps(const enterprise_info* e) {
    std::vector<std::string> lines;
    for (const trap_info* t = e->traps; t; t = t->next) {
        if (t->generic == -1) continue;
        lines.push_back(t->generic == 6 ? simpleTrapLine(6, std::to_string(t->specific).c_str())
                                        : simpleTrapLine(t->generic, nullptr));
    }
    return lines;
}

void readConfiguration() {
    read_trapspec_file(nullptr);
    enterprises.clear();
    // ALL has to go in first: a chosen of 0 is taken to mean ALL, and each configured enterprise
    // follows from index 1 in the order of the configuration's linked list.
    enterprises.push_back(Enterprise{all_of_them, "", simpleAllTrapLines()});
    for (const enterprise_info* e = enterprise_list_head; e; e = e->next) {
        const std::string oid = oid_to_string(e->oid, e->oid_len);
        enterprises.push_back(Enterprise{simpleEnterpriseLine(e->name ? e->name : "", oid), oid, configuredTraps(e)});
    }
}

void setApplicable(bool on) {
    XtSetSensitive(entOK, on);
    XtSetSensitive(entApply, on);
}

// A line into its list in order; a specific trap beside the line for any
// enterprise-specific trap in the selected list asks which to keep.
void insertTrapItem(std::vector<std::string>& lines, const std::string& line) {
    simpleInsertTrapLine(lines, line);
    // The address comparison limits the question to lines entering sel, so moving lines back to
    // avail never raises it. The warning is only managed here and the call returns at once; the
    // line is already in, and RedundantOKCB does the rest if the operator agrees.
    if (&lines == &sel && simpleTrapGeneric(line) == 6 && !simpleIsAnySpecificLine(line) &&
        std::any_of(sel.begin(), sel.end(), simpleIsAnySpecificLine))
        XtManageChild(redundantWarning);
}

// Puts all configured traps of one enterprise on one side and leaves the other empty. With
// restore, the traps already saved for it in the editor are then taken to the selected side. Index
// must be valid for enterprises, and a caller that restores must have cleared addedTraps first,
// since this only appends to it.
void fillTrapList(int index, bool toSelected, bool restore) {
    avail.clear();
    sel.clear();
    (toSelected ? sel : avail) = enterprises[static_cast<size_t>(index)].traps;
    if (restore) {
        const Enterprise& e = enterprises[static_cast<size_t>(index)];
        if (const SimpleEventEntry* saved = findEventEntry(e.line, e.oid)) {
            // A saved trap that the configuration lists leaves avail; one it does not list must
            // have been added by hand and is remembered as such. With A, B, C configured and B, X
            // saved, avail becomes A, C, sel becomes B, X and addedTraps gets X.
            for (const std::string& t : saved->traps) {
                if (holds(avail, t))
                    drop(avail, t);
                else
                    addedTraps.push_back(t);
            }
            sel.insert(sel.end(), saved->traps.begin(), saved->traps.end());
        }
    }
    showBoth();
}

// Returns the dialog to having no enterprise chosen. OK and Apply keep their sensitivity here; a
// further press does nothing because applyTrapSelection returns when chosen is -1.
void resetTrapSelection() {
    avail.clear();
    sel.clear();
    showBoth();
    XmListDeselectAllItems(EnterpriseList2);
    chosen = -1;
    // Setting the text runs the value-changed callback, so TrapdefaddButtonCB also turns the add
    // button insensitive.
    XmTextFieldSetString(TrapdefaddText, const_cast<char*>(""));
    addedTraps.clear();
}

// Also runs when the operator clicks the selected line again, because the single selection policy
// lets a line be deselected; the position list is then empty and everything is reset.
void EntChosenCB(Widget, XtPointer, XtPointer) {
    std::vector<int> pos = selectedPositions(EnterpriseList2);
    if (pos.empty() || pos[0] > static_cast<int>(enterprises.size())) {
        resetTrapSelection();
        setApplicable(false);
        return;
    }
    chosen = pos[0] - 1;
    // Hand-added lines belong to one enterprise. They are cleared before fillTrapList, which
    // collects those of the newly chosen one from its saved entry.
    addedTraps.clear();
    const Enterprise& e = enterprises[static_cast<size_t>(chosen)];
    fillTrapList(chosen, false, findEventEntry(e.line, e.oid) != nullptr);
    setApplicable(true);
}

// Moves the selected lines between the two vectors. It relies on the list widget still matching
// from line by line, and it redraws both lists last, which also drops their highlighting.
void move(Widget fromList, std::vector<std::string>& from, std::vector<std::string>& to) {
    std::vector<int> pos = selectedPositions(fromList);
    if (pos.empty()) return;
    std::vector<std::string> moving;
    for (int p : pos) moving.push_back(from[static_cast<size_t>(p - 1)]);
    // The lines are copied first and then erased from the back, so an erase does not shift
    // positions still to come: for positions 2 and 4, index 3 goes first and then index 1.
    for (auto p = pos.rbegin(); p != pos.rend(); ++p) from.erase(from.begin() + (*p - 1));
    for (const std::string& l : moving) insertTrapItem(to, l);
    showBoth();
}

void SelectEventCB(Widget, XtPointer, XtPointer) { move(AvailList, avail, sel); }

void RemoveEventCB(Widget, XtPointer, XtPointer) {
    move(SelList, sel, avail);
    XmListSetPos(SelList, 1);
}

void SelectAllEventCB(Widget, XtPointer, XtPointer) {
    if (chosen < 0 || avail.empty()) return;
    // With something already selected, appending avail would lose the order, so the selected side
    // is rebuilt from the configuration and the hand-added lines are inserted again. With A, B, C
    // configured, B, X selected and X typed in, sel becomes A, B, C with X inserted in its place.
    if (chosen == 0 || !sel.empty()) {
        fillTrapList(chosen, true, false);
        for (const std::string& l : addedTraps) insertTrapItem(sel, l);
    } else {
        // Here sel is empty, so avail already holds every line in order, hand-added ones included,
        // and can be taken over whole.
        sel.insert(sel.end(), avail.begin(), avail.end());
        avail.clear();
    }
    showBoth();
}

void RemoveAllEventCB(Widget, XtPointer, XtPointer) {
    if (chosen < 0 || sel.empty()) return;
    // The mirror of Select All: a partly filled avail is rebuilt from the configuration plus the
    // hand-added lines, while an empty one takes over sel as it stands.
    if (!avail.empty()) {
        fillTrapList(chosen, false, false);
        for (const std::string& l : addedTraps) insertTrapItem(avail, l);
    } else {
        avail.insert(avail.end(), sel.begin(), sel.end());
        sel.clear();
    }
    showBoth();
}

// Copies the field's text and frees the buffer Motif allocated for it, so callers have nothing to
// release.
std::string typedText() {
    char* t = XmTextFieldGetString(TrapdefaddText);
    std::string s = t ? t : "";
    XtFree(t);
    return s;
}

void TrapdefaddButtonCB(Widget, XtPointer, XtPointer) { XtSetSensitive(TrapdefaddButton, !typedText().empty()); }

void EntAddToListCB(Widget, XtPointer, XtPointer) {
    // Focus goes back to the text field, because the button just pressed turns insensitive further
    // down and the operator can type the next number straight away.
    XmProcessTraversal(TrapdefaddText, XmTRAVERSE_CURRENT);
    const std::string typed = typedText();
    if (typed.empty()) return;
    std::string line;
    // On valid input simpleTypedTrap leaves in line the text used from here on, in the form the
    // trap lists use; the raw text is not used again.
    if (simpleTypedTrap(typed, line) == SimpleTypedTrap::Invalid) {
        XtManageChild(createMessageDialog(
            1, _filteredMsg(1, 106, "Invalid Trap Number"),
            _filteredMsg(1, 105,
                         "You have entered an invalid Enterprise \nSpecific Trap Number.  You must enter a\nnumber for "
                         "a Specific Trap Number or a regular\nexpression for a wildcard Specific Trap Number."),
            "WarningDialog", enterprisePopup, nullptr, nullptr));
        // The rejected text stays in the field to be corrected. The button comes back with the
        // next edit that leaves the field non-empty, through TrapdefaddButtonCB.
        XtSetSensitive(TrapdefaddButton, False);
        return;
    }
    // Taking the line out of avail first keeps a trap from standing on both sides. If sel holds it
    // already, nothing is inserted and only the field is cleared.
    drop(avail, line);
    if (!holds(sel, line)) {
        // A configured trap typed in is no hand-added one: Select All and
        // Remove All bring it back from the configuration.
        const bool configured = chosen >= 0 && holds(enterprises[static_cast<size_t>(chosen)].traps, line);
        if (!configured && !holds(addedTraps, line)) addedTraps.push_back(line);
        insertTrapItem(sel, line);
    }
    showBoth();
    XmTextFieldSetString(TrapdefaddText, const_cast<char*>(""));
    XtSetSensitive(TrapdefaddButton, False);
}

// The operator prefers the specific numbers: the line for any specific trap goes back to avail.
// With that line and 12 selected, 12 stays. Cancel runs hideCB instead and leaves both selected.
void RedundantOKCB(Widget w, XtPointer, XtPointer) {
    XtUnmanageChild(w);
    auto any = std::find_if(sel.begin(), sel.end(), simpleIsAnySpecificLine);
    if (any == sel.end()) return;
    // Copied before the erase, which would invalidate the iterator the line is read from.
    const std::string line = *any;
    sel.erase(any);
    insertTrapItem(avail, line);
    showBoth();
}

void hideCB(Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); }

// Hands the selected lines to the editor under the chosen enterprise's line and identifier. It
// must run before resetTrapSelection, which empties sel and sets chosen to -1.
void applyTrapSelection() {
    if (chosen < 0 || selectedPositions(EnterpriseList2).empty()) return;
    const Enterprise& e = enterprises[static_cast<size_t>(chosen)];
    applyEventEntry(e.line, e.oid, sel);
}

void EnterpriseOKCB(Widget, XtPointer, XtPointer) {
    applyTrapSelection();
    resetTrapSelection();
    XtPopdown(enterprisePopup);
}

// Differs from OK only in leaving the window up, ready for another enterprise to be picked.
void EnterpriseApplyCB(Widget, XtPointer, XtPointer) {
    applyTrapSelection();
    resetTrapSelection();
}

// Also serves the window manager's close request, so closing the window hides it and the widgets
// live on for the next opening.
void EnterpriseCancelCB(Widget, XtPointer, XtPointer) {
    resetTrapSelection();
    XtPopdown(enterprisePopup);
}

void EntDestroyCB(Widget, XtPointer, XtPointer) {
    entDestroyed = true;
    enterprisePopup = nullptr;
}

// Reads the configuration anew and rewrites the list from it in one go, so that list position i +
// 1 keeps meaning enterprises[i].
void fillEnterpriseList() {
    readConfiguration();
    XmListDeleteAllItems(EnterpriseList2);
    for (const Enterprise& e : enterprises) {
        XmString s = xs(e.line);
        XmListAddItemUnselected(EnterpriseList2, s, 0);
        XmStringFree(s);
    }
    const SimpleEventEntry* current = selectedEventEntry();
    // Looks for the enterprise selected in the editor so that its traps show at once. An entry
    // with an identifier is matched by it alone; one without is ALL and is matched by its line.
    for (size_t i = 0; current && i < enterprises.size(); ++i)
        if (current->oid.empty() ? enterprises[i].oid.empty() && enterprises[i].line == current->line
                                 : enterprises[i].oid == current->oid) {
            // True asks for notification: EntChosenCB then runs, sets chosen, fills both trap
            // lists and enables OK and Apply. Without it the line would be highlighted but nothing
            // chosen.
            XmListSelectPos(EnterpriseList2, static_cast<int>(i) + 1, True);
            return;
        }
    setApplicable(false);
}

Widget labelled(Widget parent, const char* name, WidgetClass cls, int number, const char* text) {
    return catalogueLabelled(parent, name, cls, number, text);
}

Widget scrolledList(Widget parent, const char* name, unsigned char policy) {
    return makeScrolledList(parent, name, policy, 8);
}

void buildTrapSelectionDialog() {
    enterprisePopup = XtVaCreatePopupShell(_filteredMsg(1, 107, "Enterprise Specific Trap Selection"),
                                           topLevelShellWidgetClass, toplevel2, XmNtransientFor, toplevel2,
                                           XmNminWidth, 555, XmNminHeight, 610, XmNwidth, 555, XmNheight, 610,
                                           nullptr);
    XtAddCallback(enterprisePopup, XmNdestroyCallback, EntDestroyCB, nullptr);
    addDeleteWindowCallback(enterprisePopup, EnterpriseCancelCB);
    Widget form = XtVaCreateWidget("entForm", xmFormWidgetClass, enterprisePopup, nullptr);
    // Built together with the dialog, since insertTrapItem manages it without a check, and
    // parented to the shell so that it is destroyed along with it.
    redundantWarning = createMessageDialog(
        0, _filteredMsg(1, 104, "Redundant Selection"),
        _filteredMsg(1, 103,
                     "You have entered an Enterprise Specific \nTrap Number and yet another selection \nspecifies to "
                     "receive all enterprise \nspecific traps.  Press OK to remove \nthe all specific traps "
                     "selection."),
        "WarningDialog", enterprisePopup, RedundantOKCB, hideCB);

    Widget entLabel = labelled(form, "enterpriselabel", xmLabelWidgetClass, 68, "Enterprise Name    Object ID");
    XtVaSetValues(entLabel, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, XmNleftAttachment, XmATTACH_FORM,
                  XmNleftOffset, 10, nullptr);
    EnterpriseList2 = scrolledList(form, "entlist", XmSINGLE_SELECT);
    // The scrolled window around the list is the form's child, so the attachments go on XtParent
    // of the list and not on the list itself.
    XtVaSetValues(XtParent(EnterpriseList2), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, entLabel,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 10, nullptr);
    XtAddCallback(EnterpriseList2, XmNsingleSelectionCallback, EntChosenCB, nullptr);
    Widget sep1 = XtVaCreateManagedWidget("separator1", xmSeparatorWidgetClass, form, XmNtopAttachment,
                                          XmATTACH_WIDGET, XmNtopWidget, XtParent(EnterpriseList2), XmNtopOffset, 8,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                          nullptr);

    // The buttons at the bottom, the typed number above them.
    const std::vector<Widget> row =
        catalogueButtonRow(form,
                           {{"okButton", 39, "OK", 6, 25, EnterpriseOKCB},
                            {"ApplyButton", 116, "Apply", 29, 48, EnterpriseApplyCB},
                            {"cancelButton", 40, "Cancel", 52, 71, EnterpriseCancelCB},
                            {"helpButton", 33, "Help", 75, 94, help_CB}},
                           enterprisePopup, "qzsnmp/Dialogs/filtent");
    // Taken by index from the row above, so OK and Apply must remain its first two entries.
    entOK = row[0];
    entApply = row[1];
    Widget bottom = row.back();
    Widget sep2 = XtVaCreateManagedWidget("separator2", xmSeparatorWidgetClass, form, XmNbottomAttachment,
                                          XmATTACH_WIDGET, XmNbottomWidget, bottom, XmNbottomOffset, 8,
                                          XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                          nullptr);
    TrapdefaddButton = labelled(form, "trapdefaddbutton", xmPushButtonWidgetClass, 115, "Add To List");
    XtVaSetValues(TrapdefaddButton, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep2, XmNbottomOffset, 8,
                  XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, XmNheight, 35, nullptr);
    XtAddCallback(TrapdefaddButton, XmNactivateCallback, EntAddToListCB, nullptr);
    TrapdefaddText = XtVaCreateManagedWidget("trapdefaddtext", xmTextFieldWidgetClass, form, XmNmaxLength, 10,
                                             XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget,
                                             TrapdefaddButton, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition,
                                             67, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget,
                                             TrapdefaddButton, XmNrightOffset, 6, nullptr);
    XtAddCallback(TrapdefaddText, XmNvalueChangedCallback, TrapdefaddButtonCB, nullptr);
    Widget addLabel = labelled(form, "trapdefaddlabel", xmLabelWidgetClass, 114, "Specific Trap Number");
    XtVaSetValues(addLabel, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, TrapdefaddText, XmNbottomOffset, 2,
                  XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 67, nullptr);

    // The two trap lists with the moving buttons between them.
    struct Side {
        const char* heading;
        int headingNumber;
        const char* headingText;
        const char* columns;
        const char* list;
        int left, right;
    } sides[] = {{"available", 108, "Available Trap Types", "traplabel1", "availlist", 0, 33},
                 {"sellabel", 113, "Selected Trap Types", "traplabel2", "sellist", 67, 100}};
    Widget lists[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        const Side& s = sides[i];
        Widget heading = labelled(form, s.heading, xmLabelWidgetClass, s.headingNumber, s.headingText);
        XtVaSetValues(heading, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sep1, XmNtopOffset, 6,
                      XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, s.left, XmNleftOffset, i ? 0 : 10,
                      nullptr);
        Widget columns = labelled(form, s.columns, xmLabelWidgetClass, 69, "Generic  Specific");
        XtVaSetValues(columns, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, heading, XmNleftAttachment,
                      XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, heading, nullptr);
        lists[i] = scrolledList(form, s.list, XmEXTENDED_SELECT);
        // The lists stretch between the column label above and addLabel below, so the widgets
        // along the bottom have to exist before this loop.
        XtVaSetValues(XtParent(lists[i]), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, columns,
                      XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, s.left, XmNleftOffset, i ? 0 : 10,
                      XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, s.right, XmNrightOffset, i ? 10 : 0,
                      XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, addLabel, XmNbottomOffset, 8,
                      nullptr);
    }
    AvailList = lists[0];
    SelList = lists[1];
    SelRemForm = XtVaCreateManagedWidget("buttonForm", xmFormWidgetClass, form, XmNtopAttachment,
                                         XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, XtParent(AvailList),
                                         XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 37,
                                         XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 63, nullptr);
    const struct {
        const char* name;
        int number;
        const char* text;
        XtCallbackProc cb;
    } moves[] = {{"selectButton", 109, ">> Select >>", SelectEventCB},
                 {"removeButton", 110, "<< Remove <<", RemoveEventCB},
                 {"removeButton", 111, ">> Select All >>", SelectAllEventCB},
                 {"removeButton", 112, "<< Remove All <<", RemoveAllEventCB}};
    Widget previous = nullptr;
    for (const auto& m : moves) {
        Widget w = labelled(SelRemForm, m.name, xmPushButtonWidgetClass, m.number, m.text);
        // Each button hangs below the one before it; the first has none and is attached to the
        // form's top instead.
        XtVaSetValues(w, XmNheight, 35, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                      XmNtopAttachment, previous ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, previous,
                      XmNtopOffset, previous ? 8 : 0, nullptr);
        XtAddCallback(w, XmNactivateCallback, m.cb, nullptr);
        previous = w;
    }

    for (Widget w : {EnterpriseList2, AvailList, SelRemForm, SelList, TrapdefaddButton, TrapdefaddText})
        XmAddTabGroup(w);
    // Has to come before the fill, which enables OK and Apply again when it finds the editor's
    // current enterprise. The fill in turn needs each list, button and field above, because
    // EntChosenCB may run inside it.
    setApplicable(false);
    XtSetSensitive(TrapdefaddButton, False);
    fillEnterpriseList();
    XtManageChild(form);
    entDestroyed = false;
}

}  // namespace

// Gives an empty string for an identifier that cannot be parsed as well as for one that has no
// named enterprise.
std::string enterpriseNameOf(const std::string& oid) {
    read_trapspec_file(nullptr);
    ObjectID id[QZE_MAX_OID];
    // Goes in as the room in id and is then used as the length of the parsed identifier.
    int count = QZE_MAX_OID;
    // The parser is given a leading dot: "1.3.6" becomes ".1.3.6", while one that has the dot, or
    // is empty, passes unchanged.
    const std::string dotted = oid.empty() || oid[0] == '.' ? oid : "." + oid;
    if (QZmib_read_numeric_objid(dotted.c_str(), id, &count) != 0) return "";
    const enterprise_info* e = find_enterprise(id, count, nullptr);
    return e && e->name ? e->name : "";
}

void openTrapSelection() {
    // Building fills the enterprise list too, so just a dialog that already exists needs the
    // separate refill.
    if (entDestroyed) {
        buildTrapSelectionDialog();
    } else {
        fillEnterpriseList();
    }
    qzplace::placeOver(enterprisePopup, toplevel2);
    XtPopup(enterprisePopup, XtGrabNone);
}

// Drops the data along with the shell pointer, so neither a chosen index nor hand-added lines
// carry over into the next dialog.
void forgetTrapSelection() {
    entDestroyed = true;
    enterprisePopup = nullptr;
    enterprises.clear();
    avail.clear();
    sel.clear();
    addedTraps.clear();
    chosen = -1;
}
