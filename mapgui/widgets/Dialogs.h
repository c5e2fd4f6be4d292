// Message dialogs, the utility catalogue's texts, file selection and the
// event loop of the GUI support library.
#pragma once

#include <nl_types.h>
#include <Xm/Xm.h>

// The program's top-level shell and application context (made by the entry).
extern Widget toplevel;
extern XtAppContext app_c;

// Dialog creators: (parent, name) first, the pending argument list; the
// dialog returned unmanaged. With keep 0 dismissing it destroys it.
Widget CreateMessageDialog(Widget parent, const char* name);
Widget CreateErrorDialog(Widget parent, const char* name, const char* text, int keep);
Widget CreateWarningDialog(Widget parent, const char* name, const char* text, int keep);
Widget CreateQuestionDialog(Widget parent, const char* name, const char* text, int keep);
Widget CreateInformationDialog(Widget parent, const char* name, const char* text, int keep);

// Message boxes from a printf format.
void ShowErrorMessage(const char* format, ...);
void ShowWarningMessage(const char* format, ...);
void ShowInfoMessage(const char* format, ...);

// The text of a message of "util_lib.cat" in the user's language, or the default.
char* _util_libMsg(int set, int number, const char* defaultText);
nl_catd GetUtilCatalog();

// Called with (dialog, client data, the toolkit's callback data).
typedef void (*FileSelectionProc)(Widget dialog, XtPointer clientData, XtPointer callData);
Widget CreateFileSelectionDialog(Widget parent, const char* name, const char* directory, const char* pattern,
                                 XtPointer clientData, FileSelectionProc okProc, FileSelectionProc cancelProc);
void FileFound(Widget widget, XtPointer clientData, XtPointer callData);
void FileCancel(Widget widget, XtPointer clientData, XtPointer callData);

// Event processing.
void ProcessEvent(XtAppContext appContext, XtInputMask mask);
void ProcessPendingMask(XtInputMask mask);
void ProcessNextMask(XtInputMask mask);
void ProcessPendingEvents();
void ProcessNextEvent();
// Never returns.
void MainLoop();
