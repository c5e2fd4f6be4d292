// The widget shield: every widget the program creates through it is
// recorded with the source line that made it, and destroyed through it, so
// that a widget is never destroyed twice or used once gone.
#pragma once

#include <Xm/Xm.h>

// Stands in for direct toolkit calls that create and destroy widgets, so that a registry shared by
// the program knows which widgets exist and where they were made. A creating wrapper hands its
// trailing arguments to the toolkit and returns the new widget, which the caller then manages and
// uses as after the plain call. A widget ends through wsDestroyWidget or through the toolkit's own
// destruction, for example along with its parent; destroyWidgetCallback keeps the registry in step
// in the second case. The global switches and the registry serve every file that includes this
// header.
struct widgetRec;

// Switches read by any part of the program.
extern int wsEnableByApp;         // the program's opt-in; the entry sets 1
// Separate from the program's opt-in above: this one starts at 1, so the two have to be looked at
// together when the shield seems to be off.
extern int wsEnabled;             // 1
extern int wsDebug;               // 0
extern int wsNeverDestroyWidget;  // 0
// A shared constant, not a copy: code that receives it as a name must not free it.
extern const char* blankStr;      // " ": the name of a null widget

// Recording wrappers: the caller's file, line and the toolkit call's name,
// then the toolkit call's own arguments; the toolkit's result unchanged.
Widget wsCreateWidget(const char* file, int line, const char* caller, String name, WidgetClass widgetClass,
                      Widget parent, ArgList args, Cardinal argCount);
// Differs from wsCreateWidget in that the toolkit also manages the child. A parent that lays out
// its children reacts to each such call, so for many siblings it is cheaper to create them
// unmanaged and manage them together.
Widget wsCreateManagedWidget(const char* file, int line, const char* caller, String name, WidgetClass widgetClass,
                             Widget parent, ArgList args, Cardinal argCount);
// The class must be a shell class. A popup shell is not managed like an ordinary child; it appears
// through XtPopup or, for Motif dialogs and menus, when its child is managed.
Widget wsCreatePopupShell(const char* file, int line, const char* caller, String name, WidgetClass widgetClass,
                          Widget parent, ArgList args, Cardinal argCount);
// Takes neither a parent nor a display, because the toolkit call makes a top-level shell on its
// default display. Use wsAppCreateShell where the display matters.
Widget wsCreateApplicationShell(const char* file, int line, const char* caller, String name,
                                WidgetClass widgetClass, ArgList args, Cardinal argCount);
// Makes the root of a new widget tree, hence a display in place of a parent. Name and class name
// are the first parts of the resource names looked up for everything below the shell.
Widget wsAppCreateShell(const char* file, int line, const char* caller, String name, String className,
                        WidgetClass widgetClass, Display* display, ArgList args, Cardinal argCount);
// From here on the order is parent, then name, the reverse of the Xt wrappers above, as in Motif's
// own calls. The Motif creation calls return the widget unmanaged, so it stays invisible until the
// caller manages it.
Widget wsXmCreateMainWindow(const char* file, int line, const char* caller,
                            Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateScrolledWindow(const char* file, int line, const char* caller,
                                Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreatePanedWindow(const char* file, int line, const char* caller,
                             Widget parent, String name, ArgList args, Cardinal argCount);
// Returns the RowColumn pane, not the menu shell that Motif puts around it; XtParent of the result
// is that shell. The caller positions the pane and manages it to post the menu.
Widget wsXmCreatePopupMenu(const char* file, int line, const char* caller,
                           Widget parent, String name, ArgList args, Cardinal argCount);
// The pane shows nothing by itself: a cascade button or an option menu has to name it in
// XmNsubMenuId.
Widget wsXmCreatePulldownMenu(const char* file, int line, const char* caller,
                              Widget parent, String name, ArgList args, Cardinal argCount);
// Create the pulldown pane first, since its id goes into args as XmNsubMenuId. The result is a
// RowColumn holding a label and a cascade button gadget.
Widget wsXmCreateOptionMenu(const char* file, int line, const char* caller,
                            Widget parent, String name, ArgList args, Cardinal argCount);
// The dialog wrappers named for a message kind return the MessageBox inside a new DialogShell.
// Managing it pops the dialog up and unmanaging it takes it down; shell resources belong to its
// XtParent.
Widget wsXmCreateQuestionDialog(const char* file, int line, const char* caller,
                                Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateMessageDialog(const char* file, int line, const char* caller,
                               Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateWarningDialog(const char* file, int line, const char* caller,
                               Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateErrorDialog(const char* file, int line, const char* caller,
                             Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateFileSelectionDialog(const char* file, int line, const char* caller,
                                     Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateFormDialog(const char* file, int line, const char* caller,
                            Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateBulletinBoardDialog(const char* file, int line, const char* caller,
                                     Widget parent, String name, ArgList args, Cardinal argCount);
// Unlike the other dialog wrappers, this one returns the shell itself, and the caller adds the
// child whose managing shows it.
Widget wsXmCreateDialogShell(const char* file, int line, const char* caller,
                             Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateArrowButton(const char* file, int line, const char* caller,
                             Widget parent, String name, ArgList args, Cardinal argCount);
// The gadget variants have no window of their own and draw in their parent's, so XtWindow must not
// be used on them; XtWindowOfObject finds the window they draw in.
Widget wsXmCreateArrowButtonGadget(const char* file, int line, const char* caller,
                                   Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateCascadeButton(const char* file, int line, const char* caller,
                               Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateCascadeButtonGadget(const char* file, int line, const char* caller,
                                     Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreatePushButton(const char* file, int line, const char* caller,
                            Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreatePushButtonGadget(const char* file, int line, const char* caller,
                                  Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateToggleButton(const char* file, int line, const char* caller,
                              Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateToggleButtonGadget(const char* file, int line, const char* caller,
                                    Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateBulletinBoard(const char* file, int line, const char* caller,
                               Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateFrame(const char* file, int line, const char* caller,
                       Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateForm(const char* file, int line, const char* caller,
                      Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateLabel(const char* file, int line, const char* caller,
                       Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateLabelGadget(const char* file, int line, const char* caller,
                             Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateSeparator(const char* file, int line, const char* caller,
                           Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateSeparatorGadget(const char* file, int line, const char* caller,
                                 Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateList(const char* file, int line, const char* caller,
                      Widget parent, String name, ArgList args, Cardinal argCount);
// A RowColumn preset for toggle buttons of which one is on at a time.
Widget wsXmCreateRadioBox(const char* file, int line, const char* caller,
                          Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateRowColumn(const char* file, int line, const char* caller,
                           Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateScrollBar(const char* file, int line, const char* caller,
                           Widget parent, String name, ArgList args, Cardinal argCount);
// Returns the Text widget, whose XtParent is the ScrolledWindow made with it. Layout constraints
// for the pair therefore go on the parent, not on the result.
Widget wsXmCreateScrolledText(const char* file, int line, const char* caller,
                              Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateText(const char* file, int line, const char* caller,
                      Widget parent, String name, ArgList args, Cardinal argCount);
Widget wsXmCreateMenuBar(const char* file, int line, const char* caller,
                         Widget parent, String name, ArgList args, Cardinal argCount);

// The toolkit destroys all descendants along with the widget, so pointers to its children are dead
// too. Inside a callback the final removal is put off until dispatch ends.
void wsDestroyWidget(const char* file, int line, const char* caller, Widget widget);
// Removes the record of a widget the toolkit destroys.
void destroyWidgetCallback(Widget widget, XtPointer clientData, XtPointer callData);
// The registry and the toolkit's widget tree (debug mode only).
void printWidgetTree();
// The id of the widget's record, or -1.
int widgetRecId(Widget widget);
