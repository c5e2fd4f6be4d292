// The widget creation layer: creators that take (parent, name) first, use
// the pending argument list and name widgets by one rule, button makers,
// compound-string helpers and the text colour switches.
#pragma once

#include <Xm/Xm.h>

// The pending argument list, used and emptied by the next creator.
extern Arg widgetArgs[20];
extern int widgetArgCnt;
// The name chosen for the widget being created (a 96-byte library buffer).
extern char* _nptr;
// Non-zero: creators called without a name make unique names.
extern int _wlib_unique_names;
// Gadget (non-zero) or widget for creators without a gadget argument.
extern int gadget_flag;
// Shadow thickness of framed frames; 5.
extern int frame_thickness;

char* MakeUniqueName(const char* name, const char* defaultName, int* counter);
XmString MakeXmString(const char* text);
XmString* MakeXmStringTable(char** texts, int count);
void FreeXmStringTable(XmString* table, int count);
// Unmanages and destroys the widget given as client data.
void DropWidget(Widget widget, XtPointer clientData, XtPointer callData);
// Destroys the widget's parent.
void destroyParentCallback(Widget widget, XtPointer clientData, XtPointer callData);

Widget CreateBulletinBoard(Widget parent, const char* name);
Widget CreateBulletinBoardDialog(Widget parent, const char* name, const char* title);
Widget CreateForm(Widget parent, const char* name);
Widget CreateFormDialog(Widget parent, const char* name, const char* title);
// Type 0 plain, 1 shadow in, 2 shadow out.
Widget CreateFrame(Widget parent, const char* name, int type);
Widget CreateLabel(Widget parent, const char* name, const char* label, int gadget);
Widget CreateStaticText(Widget parent, const char* name, const char* label);
Widget CreateScrolledList(Widget parent, const char* name, int itemCount, XmString* items);
Widget CreateList(Widget parent, const char* name, int itemCount, XmString* items);
Widget CreatePanedWindow(Widget parent, const char* name, int thinSash);
Widget CreateRowColumn(Widget parent, const char* name);
Widget CreateHorizontalRowColumn(Widget parent, const char* name);
Widget CreateButtonBox(Widget parent, const char* name, int layoutFlags);
Widget CreateRadioBox(Widget parent, const char* name);
Widget CreateSeparator(Widget parent, const char* name);
Widget CreateSeparatorChoice(Widget parent, const char* name, int gadget);
Widget CreateText(Widget parent, const char* name);
Widget CreatePlainText(Widget parent, const char* name);
Widget CreateScrolledText(Widget parent, const char* name);
// The text widget, managed.
Widget CreateLabeledText(Widget parent, const char* name, const char* label, int gadget);
Widget CreateLabeledScrolledText(Widget parent, const char* name, const char* label, int gadget);
Widget CreateScrolledWindow(Widget parent, const char* name);

// Buttons.
Widget MakeButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                  XtPointer clientData, int gadget);
Widget MakeToggle(Widget parent, const char* label, const char* name, int state, XtCallbackProc callback,
                  XtPointer clientData, int gadget);
Widget MakeCascadeButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                         XtPointer clientData, int gadget);
Widget CreatePushButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                        XtPointer clientData, int gadget);
Widget CreateToggle(Widget parent, const char* label, const char* name, int state, XtCallbackProc callback,
                    XtPointer clientData, int gadget);
Widget CreateCascadeButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                           XtPointer clientData, int gadget);
Widget CreateManagedPushButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                               XtPointer clientData, int gadget);
Widget CreateManagedToggle(Widget parent, const char* label, const char* name, int state, XtCallbackProc callback,
                           XtPointer clientData, int gadget);
Widget CreateManagedCascadeButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                                  XtPointer clientData, int gadget);
Widget CreateStdPushButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                           XtPointer clientData);
Widget CreateStdToggle(Widget parent, const char* label, const char* name, int state, XtCallbackProc callback,
                       XtPointer clientData);
Widget CreateStdCascadeButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                              XtPointer clientData);

// Texts.
void SetTextEditable(Widget text);
void SetTextReadOnly(Widget text);
void ApplyTextColors(Widget text);
