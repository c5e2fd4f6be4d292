// What the simple editor and its trap selection share: the editor's shell,
// its enterprise and trap lists, and the selected events beside the
// enterprise list, one entry per line in the list's order.
#pragma once

// Before any X header: X's None macro would stand in for the enumerators.
#include "filter_simple.h"

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

extern Widget toplevel2;
extern Widget EnterpriseList;
extern Widget TrapList;
extern std::vector<SimpleEventEntry> EntList;

// The entry of that enterprise (by identifier; ALL has none), or null.
SimpleEventEntry* findEventEntry(const std::string& line, const std::string& oid);
// The entry of the line selected in the editor's enterprise list, or null.
SimpleEventEntry* selectedEventEntry();
// Gives the enterprise these traps (a new entry and line at the end when it
// has none yet) and selects its line with notification, so its traps show.
void applyEventEntry(const std::string& line, const std::string& oid, const std::vector<std::string>& traps);

// The trap selection: built on first use, or refilled from the trap
// configuration, then popped up without a grab.
void openTrapSelection();
// The shell went with the editor's: built afresh next time.
void forgetTrapSelection();

// The selected positions of a list (from 1), in order.
std::vector<int> selectedPositions(Widget list);
// A label, button or toggle whose text is the catalogue's (set 1) under that
// number; labels aligned to the left.
Widget catalogueLabelled(Widget parent, const char* name, WidgetClass cls, int number, const char* text);
// One push button of a dialog's bottom row: its name, its catalogue text
// (set 1), the form positions of its sides and its callback (help_CB gets
// the dialog's help topic, every other callback the dialog's shell).
struct CatalogueButton {
    const char* name;
    int number;
    const char* text;
    int left, right;
    XtCallbackProc cb;
};
// The row along the form's bottom edge, 40 pixels high; the buttons in the
// row's order.
std::vector<Widget> catalogueButtonRow(Widget form, const std::vector<CatalogueButton>& row, XtPointer shell,
                                       const char* helpTopic);
// A managed scrolled list of constant size with its scroll bars always
// shown.
Widget makeScrolledList(Widget parent, const char* name, unsigned char policy, int visible);

// The trap configuration's name of an enterprise identifier, "" when unknown.
std::string enterpriseNameOf(const std::string& oid);
