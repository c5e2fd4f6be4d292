// The editors of the attributes dialog, one per enrolled field: built from
// the field's enrolment settings and type, they show the field's value, turn
// the user's edits into changes of it, read and write integers in five
// display formats, protect the fixed start of string fields, and tell the
// dialog when a change has to be verified again.
#pragma once

#include <X11/Intrinsic.h>

class Attributes;
class EnrolledField;
class Field;
class FieldData;
class FieldValue;

// How an integer field is shown and read (the enrolment's integer display
// policy).
enum {
    integerAsSigned = 0,     // "%ld"; reads decimal, 0x hexadecimal or 0 octal
    integerAsUnsigned = 1,   // "%lu"
    integerAsHex = 2,        // "0x%lX"
    integerAsOctal = 3,      // "0x%lo": octal digits behind a 0x prefix
    integerAsIpAddress = 4,  // four bytes, most significant first
};

// The text of a 32-bit value under a policy, in one static buffer that the
// next call overwrites.
const char* formatInteger(int value, int policy);
// Reads text under a policy into value; false (value unchanged) when the text
// does not convert, has more than blanks behind the number, names more than
// 32 bits, or an address part exceeds 255.
bool parseInteger(const char* text, int policy, int* value);

class FieldEditor {
public:
    // Client data of every callback: the editor.
    static void listSelect_CB(Widget w, XtPointer editor, XtPointer call);
    static void listDefault_CB(Widget w, XtPointer editor, XtPointer call);
    static void integerActivate_CB(Widget w, XtPointer editor, XtPointer call);
    static void integerFocus_CB(Widget w, XtPointer editor, XtPointer call);
    static void stringActivate_CB(Widget w, XtPointer editor, XtPointer call);
    static void stringFocus_CB(Widget w, XtPointer editor, XtPointer call);
    static void stringVerify_CB(Widget w, XtPointer editor, XtPointer call);
    static void booleanToggle_CB(Widget w, XtPointer editor, XtPointer call);
    static void enumChosen_CB(Widget w, XtPointer editor, XtPointer call);

    // Not NOEDIT, the map and the dialog writable, and EDITONCREATION only
    // while the dialog is creating.
    bool isEditable() const;

    FieldValue* value = nullptr;  // the binding's in the dialog's edit values
    // List fields with an entry: the 1-based element being edited; 0 none
    // chosen yet; -1 while the dialog writes the entry, and for a string list
    // after its values were shown.
    int position = 0;
    EnrolledField* enrolledField = nullptr;
    Attributes* dialog = nullptr;
    Widget widget = nullptr;  // text, scrolled text, option menu or a list field's list
    Widget trueToggle = nullptr;
    Widget falseToggle = nullptr;
    WidgetList optionButtons = nullptr;  // from the option-menu creator; XtFree
    Widget listWidget = nullptr;
    Widget entryWidget = nullptr;

    // Creates the label and the editor of the field under above in form;
    // answers the lowest widget made (above when the field shows nothing).
    Widget build(Widget form, Widget above, Field* field);
    // Writes the value into the widgets.
    void show();

private:
    void buildList(Widget form, Widget above, bool rightAttached);
    Widget buildEditor(Widget form, Widget above, Field* field, bool rightAttached);
    int integerPolicy() const;
    // The text of one list element as the list shows it.
    const char* elementText(FieldData* element) const;
    FieldData* editedElement() const;
    void setEntryText(Widget text, const char* value);
    void commitInteger(bool activated);
    void commitString(bool activated);
    // Steps after an accepted edit: verification needed again, at once for
    // IMMEDIATEVERIFY fields; Return takes OK away while an application runs.
    void afterCommit(bool changed, bool activated);
    void listSelected(XtPointer call);

    Field* field_ = nullptr;
    bool writing_ = false;  // the dialog itself is writing a text
};
