// The "Set Selection Name" dialog: offers the values of an object's name
// fields as candidates and hands the chosen or typed text back to its owner.
// It judges nothing; the owner checks the name when it writes the object.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"

class FieldBindList;

// Receives the entered text (empty, never null, after OK) or null when the
// dialog is cancelled; the text is the dialog's, the owner copies it.
typedef void (*SelectionNameProc)(void* owner, const char* name);

class SelectionName : public Dialog {
public:
    // Copies names; shows their non-empty string values in ascending field
    // id, and the current name in the text field.
    SelectionName(Widget parent, int helpKind, const FieldBindList* names, const char* currentName,
                  SelectionNameProc resultCallback, void* owner);
    ~SelectionName() override;
    void okAction() override;
    void cancelAction() override;

    static void selNameBrowse_CB(Widget w, XtPointer dialog, XtPointer call);
    static void selNameOk_CB(Widget w, XtPointer dialog, XtPointer call);

    Widget nameList = nullptr;
    Widget nameText = nullptr;
    FieldBindList* names = nullptr;  // owned copy
    void* owner = nullptr;
    SelectionNameProc resultCallback = nullptr;
};
