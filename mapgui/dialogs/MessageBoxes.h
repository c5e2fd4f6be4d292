// The program's modal message boxes: error, warning, notice and choice, the
// HOT BACKUP wait box, and placing a new widget at the pointer. Every box
// answers 0 without showing anything when ZRUNATTENDED is set.
#pragma once

#include <Xm/Xm.h>

// A null parent stands for currentMainWindowWidget, else dialogShell.
int showErrorDialog(const char* text, Widget parent);                   // 1
int showWarningDialog(const char* text, Widget parent);                 // 1 OK, 2 Cancel
int showWarningNotice(const char* text, Widget parent, bool okOnly);    // 1; 1 or 2
// defaultButton: XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON or
// XmDIALOG_HELP_BUTTON; 0 makes Cancel the default. Answers 1, 2 or 3.
int showChoiceDialog(const char* text, Widget parent, const char* okLabel, const char* cancelLabel,
                     const char* helpLabel, int defaultButton);
// 0 when shown (or unattended), 1 when there is no map window to show it over.
int showHotBackupWait();
void closeHotBackupWait();
void placeAtPointer(Widget w);
void createMessageCursor(Widget w);
void messageOkCB(Widget w, XtPointer box, XtPointer call);
void messageCancelCB(Widget w, XtPointer box, XtPointer call);
void messageHelpCB(Widget w, XtPointer box, XtPointer call);

// The answer of the box that is up: 0 none yet, 1 OK, 2 Cancel, 3 the third.
extern int messageAnswer;
extern Cursor messageModalCursor;
extern Widget hotBackupDialog;
// The titles of the error, warning, choice and HOT BACKUP boxes.
extern XmString _qzwError;
extern XmString _qzwWarning;
extern XmString _qzwQuestion;
extern XmString _qzwWaiting;
