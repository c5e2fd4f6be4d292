/*
 * Builds Motif widgets: containers, labels, lists, texts and buttons. Callers and creators share
 * one pending argument list, widgetArgs with widgetArgCnt: a caller may queue resources first, the
 * creator adds its own, the toolkit call reads them and the count returns to zero. Names go
 * through MakeUniqueName, which leaves its choice in one static buffer that _nptr points to until
 * the next creator overwrites it. Labels and buttons get their text after creation through
 * wlib::applyLabel, and texts get two background colours shared by the whole process. All this is
 * global state without locking, so the creators belong on one thread.
 */
#include "widgets/Create.h"

#include <Xm/BulletinB.h>
#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/SeparatoG.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CreateArgs.h"
#include "widgets/WidgetShield.h"

// The length must stay equal to wlib::kMaxArgs, because queueArg and argCount check against that
// constant and not against this array.
Arg widgetArgs[20];
int widgetArgCnt = 0;
// Null until the first MakeUniqueName, then the address of the static name buffer. Copy the text
// if it has to outlive the next creator call.
char* _nptr = nullptr;
// Nonzero numbers the widgets made without a name; zero gives them the bare default name.
int _wlib_unique_names = 0;
// Only the low byte is tested, so 0x0100 still means widgets and 0x0001 means gadgets.
int gadget_flag = 0;
int frame_thickness = 5;

namespace {

const char kFile[] = "Create.cpp";
char nameBuffer[wlib::kNameBuffer];

// The shared text colours, computed from the first text made.
Pixel editableBackground = 0;
Pixel readOnlyBackground = 0;
// Set once and never cleared: later texts reuse both pixels, and their own backgrounds are not
// consulted.
bool colorsComputed = false;

}  // namespace

// Keeps at most kMaxName, 93, characters, so the terminator lands at index 93 or lower of a
// 96-byte buffer. The name must not be null.
void wlib::copyName(char* buffer, const char* name) {
    // A creator that passes _nptr on to another creator ends up copying the buffer onto itself;
    // the name in it is already cut and terminated.
    if (buffer == name) return;
    size_t n = strlen(name);
    if (n > static_cast<size_t>(kMaxName)) n = kMaxName;
    // The name may point into the middle of the same buffer, and memmove allows that overlap.
    memmove(buffer, name, n);
    buffer[n] = '\0';
}

// A null or empty name counts as not given. With unique names on, the default gets the counter as
// a suffix: "form" with a counter at 0 gives "form_0000", the next one "form_0001". A given name,
// or unique names being off, leaves the counter untouched. The result is the shared buffer, so a
// second call replaces the first call's name.
char* MakeUniqueName(const char* name, const char* defaultName, int* counter) {
    if (name && *name) {
        wlib::copyName(nameBuffer, name);
    } else if (_wlib_unique_names) {
        char made[wlib::kNameBuffer + 16];
        snprintf(made, sizeof made, "%s_%04d", defaultName, counter ? *counter : 0);
        if (counter) ++*counter;
        wlib::copyName(nameBuffer, made);
    } else {
        wlib::copyName(nameBuffer, defaultName);
    }
    _nptr = nameBuffer;
    return _nptr;
}

// Null text becomes an empty string, so callers need no check of their own. The caller owns the
// result and releases it with XmStringFree.
XmString MakeXmString(const char* text) { return XmStringCreateLocalized(const_cast<char*>(text ? text : "")); }

// A count of zero or less gives null, which FreeXmStringTable accepts. Null entries in the input
// become empty strings, so each slot holds a string that can be freed.
XmString* MakeXmStringTable(char** texts, int count) {
    if (count <= 0) return nullptr;
    auto* table = reinterpret_cast<XmString*>(XtMalloc(sizeof(XmString) * static_cast<size_t>(count)));
    for (int i = 0; i < count; ++i) table[i] = MakeXmString(texts[i]);
    return table;
}

// The count must be the one the table was made with: a smaller one leaks strings, a larger one
// reads past the end. XtFree matches the XtMalloc of MakeXmStringTable.
void FreeXmStringTable(XmString* table, int count) {
    if (!table) return;
    for (int i = 0; i < count; ++i) XmStringFree(table[i]);
    XtFree(reinterpret_cast<char*>(table));
}

// The widget to destroy comes in as client data; the widget that fired the callback is ignored.
// That lets a button inside a dialog take the whole dialog down, and lets code call this directly
// with the other arguments unused.
void DropWidget(Widget, XtPointer clientData, XtPointer) {
    Widget w = static_cast<Widget>(clientData);
    if (!w) return;
    // Unmanaging first takes the widget off the screen before its destruction is requested.
    XtUnmanageChild(w);
    wsDestroyWidget(kFile, __LINE__, "XtDestroyWidget", w);
}

// Destroys the parent of the widget the callback fires on, so it fits a button whose direct parent
// is to go. Client data is not used.
void destroyParentCallback(Widget widget, XtPointer, XtPointer) {
    wsDestroyWidget(kFile, __LINE__, "XtDestroyWidget", XtParent(widget));
}

// Motif shows a label's widget name when nothing else set its text, so a text equal to the name is
// taken to mean "not set". A widget "ok" showing "ok" gets the label "Apply"; if a resource or a
// queued argument made it "Go", it stays "Go". Pixmap labels are left alone.
void wlib::applyLabel(Widget widget, const char* label) {
    if (!widget || !label) return;
    unsigned char type = XmSTRING;
    XmString current = nullptr;
    // Motif returns a copy of the label string here, which is why it is freed at the end even when
    // nothing changes.
    XtVaGetValues(widget, XmNlabelType, &type, XmNlabelString, &current, nullptr);
    if (type == XmSTRING) {
        char* text = nullptr;
        if (current) XmStringGetLtoR(current, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text);
        // No text at all, as with an empty label string, also lets the program's label in.
        if (!text || strcmp(text, XtName(widget)) == 0) {
            XmString s = MakeXmString(label);
            XtVaSetValues(widget, XmNlabelString, s, nullptr);
            XmStringFree(s);
        }
        // XtFree accepts null, so the case where no text was extracted needs no branch.
        XtFree(text);
    }
    if (current) XmStringFree(current);
}

// Each creator: choose the name, add its own arguments, create through the
// shield, leave the pending list empty.
#define WS_CALL(fn, parent) \
    ws##fn(kFile, __LINE__, #fn, parent, _nptr, widgetArgs, wlib::argCount())

namespace {

// The widget is an argument, so the toolkit call has already read the pending list when the count
// is cleared. Skipping this would hand one widget's resources to the next one created.
Widget finish(Widget w) {
    widgetArgCnt = 0;
    return w;
}

}  // namespace

Widget CreateBulletinBoard(Widget parent, const char* name) {
    static int counter;
    MakeUniqueName(name, "bboard", &counter);
    return finish(WS_CALL(XmCreateBulletinBoard, parent));
}

// Always queues a title: the given one, or else the chosen widget name, which is the default name
// for a nameless dialog.
Widget CreateBulletinBoardDialog(Widget parent, const char* name, const char* title) {
    static int counter;
    MakeUniqueName(name, "bboardD", &counter);
    // Has to follow MakeUniqueName, since the fallback reads _nptr.
    XmString t = MakeXmString(title ? title : _nptr);
    wlib::queueArg(XmNdialogTitle, reinterpret_cast<XtArgVal>(t));
    Widget w = WS_CALL(XmCreateBulletinBoardDialog, parent);
    // The pending list holds only the pointer, so the string must live until the creation has
    // copied it and can go right after.
    XmStringFree(t);
    return finish(w);
}

Widget CreateForm(Widget parent, const char* name) {
    static int counter;
    MakeUniqueName(name, "form", &counter);
    return finish(WS_CALL(XmCreateForm, parent));
}

// Unlike CreateBulletinBoardDialog, a form dialog with neither title nor name queues no title, so
// the generated default name is not used as one.
Widget CreateFormDialog(Widget parent, const char* name, const char* title) {
    static int counter;
    bool given = (title != nullptr) || (name && *name);
    MakeUniqueName(name, "form_d", &counter);
    XmString t = nullptr;
    if (given) {
        t = MakeXmString(title ? title : _nptr);
        wlib::queueArg(XmNdialogTitle, reinterpret_cast<XtArgVal>(t));
    }
    Widget w = WS_CALL(XmCreateFormDialog, parent);
    if (t) XmStringFree(t);
    return finish(w);
}

// Type 0 leaves the shadow to resources and toolkit defaults. Type 1 draws it sunken and 2 raised,
// both frame_thickness wide; another value sets the thickness only.
Widget CreateFrame(Widget parent, const char* name, int type) {
    static int counter;
    MakeUniqueName(name, "frame", &counter);
    if (type != 0) wlib::queueArg(XmNshadowThickness, frame_thickness);
    if (type == 1) wlib::queueArg(XmNshadowType, XmSHADOW_IN);
    if (type == 2) wlib::queueArg(XmNshadowType, XmSHADOW_OUT);
    return finish(WS_CALL(XmCreateFrame, parent));
}

Widget CreateLabel(Widget parent, const char* name, const char* label, int gadget) {
    static int counter;
    MakeUniqueName(name, "label", &counter);
    Widget w = gadget ? WS_CALL(XmCreateLabelGadget, parent) : WS_CALL(XmCreateLabel, parent);
    // Emptied even when the creation failed, so the next creator starts with a clear list.
    // applyLabel sets its resource directly and does not use the list.
    widgetArgCnt = 0;
    wlib::applyLabel(w, label);
    return w;
}

// Queues left alignment and leaves the creation to CreateLabel, which sends it to the toolkit
// together with the caller's own arguments.
Widget CreateStaticText(Widget parent, const char* name, const char* label) {
    static int counter;
    MakeUniqueName(name, "staticText", &counter);
    wlib::queueArg(XmNalignment, XmALIGNMENT_BEGINNING);
    // The name passed on is no longer empty, so CreateLabel keeps it and its own counter does not
    // move.
    return CreateLabel(parent, _nptr, label, 0);
}

namespace {

// The scrolled form returns the list itself; its scrolled window is XtParent of the result. The
// items stay the caller's: the list copies them, so the table can be freed after the call.
Widget makeList(Widget parent, const char* name, int itemCount, XmString* items, bool scrolled) {
    static int scrolledCounter, plainCounter;
    MakeUniqueName(name, "cmd", scrolled ? &scrolledCounter : &plainCounter);
    // Count and items go in together or not at all, since a count without a table would make the
    // list read items that are not there.
    if (itemCount > 0 && items) {
        wlib::queueArg(XmNitemCount, itemCount);
        wlib::queueArg(XmNitems, reinterpret_cast<XtArgVal>(items));
    }
    Widget w;
    if (scrolled) {
        wlib::queueArg(XmNscrollBarDisplayPolicy, XmAS_NEEDED);
        wlib::queueArg(XmNscrollingPolicy, XmAUTOMATIC);
        w = XmCreateScrolledList(parent, _nptr, widgetArgs, wlib::argCount());
    } else {
        w = XmCreateList(parent, _nptr, widgetArgs, wlib::argCount());
    }
    return finish(w);
}

}  // namespace

Widget CreateScrolledList(Widget parent, const char* name, int itemCount, XmString* items) {
    return makeList(parent, name, itemCount, items, true);
}

Widget CreateList(Widget parent, const char* name, int itemCount, XmString* items) {
    return makeList(parent, name, itemCount, items, false);
}

// With thinSash the handle shrinks to one pixel by one, without indent or shadow, so the panes
// look joined by a plain line.
Widget CreatePanedWindow(Widget parent, const char* name, int thinSash) {
    static int counter;
    MakeUniqueName(name, "panedWindow", &counter);
    if (thinSash) {
        wlib::queueArg(XmNsashIndent, 0);
        wlib::queueArg(XmNsashHeight, 1);
        wlib::queueArg(XmNsashWidth, 1);
        wlib::queueArg(XmNsashShadowThickness, 0);
    }
    return finish(WS_CALL(XmCreatePanedWindow, parent));
}

Widget CreateRowColumn(Widget parent, const char* name) {
    static int counter;
    MakeUniqueName(name, "rowCol", &counter);
    return finish(WS_CALL(XmCreateRowColumn, parent));
}

// The orientation stays pending until CreateRowColumn makes the widget; nothing between the two
// may empty the list.
Widget CreateHorizontalRowColumn(Widget parent, const char* name) {
    static int counter;
    MakeUniqueName(name, "hRowCol", &counter);
    wlib::queueArg(XmNorientation, XmHORIZONTAL);
    return CreateRowColumn(parent, _nptr);
}

// The layout is packed into bits: 0x8000 horizontal, 0x4000 equal-sized columns, 0x0F00 the column
// count, 0x00FF the spacing. For example 0xC305 gives a horizontal box, column packing, a count of
// 3 and a spacing of 5. A field of zero queues nothing, so resources and toolkit defaults still
// decide it.
Widget CreateButtonBox(Widget parent, const char* name, int layoutFlags) {
    static int counter;
    MakeUniqueName(name, "buttonBox", &counter);
    if (layoutFlags & 0x8000) wlib::queueArg(XmNorientation, XmHORIZONTAL);
    if (layoutFlags & 0x4000) {
        wlib::queueArg(XmNpacking, XmPACK_COLUMN);
        // The count is read only with column packing and reaches 15 at most. In a horizontal box
        // Motif takes it as the number of rows.
        if (layoutFlags & 0x0F00) wlib::queueArg(XmNnumColumns, (layoutFlags & 0x0F00) >> 8);
    }
    if (layoutFlags & 0x00FF) wlib::queueArg(XmNspacing, layoutFlags & 0x00FF);
    return CreateRowColumn(parent, _nptr);
}

Widget CreateRadioBox(Widget parent, const char* name) {
    static int counter;
    MakeUniqueName(name, "radioBox", &counter);
    return finish(WS_CALL(XmCreateRadioBox, parent));
}

// Follows gadget_flag, while CreateSeparatorChoice lets the caller choose.
Widget CreateSeparator(Widget parent, const char* name) {
    static int counter;
    MakeUniqueName(name, "separator", &counter);
    return finish((gadget_flag & 0xFF) ? WS_CALL(XmCreateSeparatorGadget, parent)
                                        : WS_CALL(XmCreateSeparator, parent));
}

Widget CreateSeparatorChoice(Widget parent, const char* name, int gadget) {
    static int counter;
    MakeUniqueName(name, "separatorG", &counter);
    return finish(gadget ? WS_CALL(XmCreateSeparatorGadget, parent) : WS_CALL(XmCreateSeparator, parent));
}

namespace {

// The list is already empty when the colours go on, so ApplyTextColors sees the text as the
// caller's arguments and resources left it.
Widget makeText(Widget parent, const char* name, const char* defaultName, int* counter) {
    MakeUniqueName(name, defaultName, counter);
    Widget w = finish(WS_CALL(XmCreateText, parent));
    if (w) ApplyTextColors(w);
    return w;
}

}  // namespace

Widget CreateText(Widget parent, const char* name) {
    static int counter;
    return makeText(parent, name, "textEdit", &counter);
}

Widget CreatePlainText(Widget parent, const char* name) {
    static int counter;
    return makeText(parent, name, "text", &counter);
}

// Returns the text, not the scrolled window around it, which is its XtParent. To show it, the text
// has to be managed.
Widget CreateScrolledText(Widget parent, const char* name) {
    static int counter;
    MakeUniqueName(name, "scrolledEdit", &counter);
    wlib::queueArg(XmNscrollBarDisplayPolicy, XmAS_NEEDED);
    wlib::queueArg(XmNscrollingPolicy, XmAUTOMATIC);
    wlib::queueArg(XmNeditMode, XmMULTI_LINE_EDIT);
    Widget w = finish(WS_CALL(XmCreateScrolledText, parent));
    if (w) ApplyTextColors(w);
    return w;
}

namespace {

// Puts a label above a text inside a form, manages all of it and returns the text. The form is
// XtParent of a plain text, but two levels up from a scrolled one.
Widget makeLabeledText(Widget parent, const char* name, const char* label, int gadget, bool scrolled) {
    static int plainCounter, scrolledCounter;
    MakeUniqueName(name, scrolled ? "labeledScrolledText" : "labeledText",
                   scrolled ? &scrolledCounter : &plainCounter);
    // Creating the form uses up whatever the caller had queued, so those arguments shape the form
    // and reach neither the label nor the text.
    Widget form = CreateForm(parent, _nptr);
    wlib::queueArg(XmNtopAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNbottomAttachment, XmATTACH_NONE);
    wlib::queueArg(XmNleftAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNrightAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNalignment, XmALIGNMENT_BEGINNING);
    wlib::queueArg(XmNmarginTop, 8);
    Widget title = CreateLabel(form, "title", label, gadget);
    // The label has to exist by now, because the text's top edge is attached to it. The other
    // three edges follow the form, so the text takes up extra space when the form grows.
    wlib::queueArg(XmNtopAttachment, XmATTACH_WIDGET);
    wlib::queueArg(XmNtopWidget, reinterpret_cast<XtArgVal>(title));
    wlib::queueArg(XmNbottomAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNleftAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNrightAttachment, XmATTACH_FORM);
    wlib::queueArg(XmNbottomWidget, 0);
    wlib::queueArg(XmNleftWidget, 0);
    wlib::queueArg(XmNrightWidget, 0);
    Widget text = scrolled ? CreateScrolledText(form, "text") : CreateText(form, "text");
    // A scrolled text is managed together with its scrolled window.
    Widget pair[2] = {title, scrolled ? XtParent(text) : text};
    // XtManageChildren wants children of one parent, so for a scrolled text the scrolled window
    // stands beside the title and the text is managed separately.
    XtManageChildren(pair, 2);
    if (scrolled) XtManageChild(text);
    // The form comes last, so its children are in place when it asks its own parent for room.
    XtManageChild(form);
    return text;
}

}  // namespace

Widget CreateLabeledText(Widget parent, const char* name, const char* label, int gadget) {
    return makeLabeledText(parent, name, label, gadget, false);
}

Widget CreateLabeledScrolledText(Widget parent, const char* name, const char* label, int gadget) {
    return makeLabeledText(parent, name, label, gadget, true);
}

Widget CreateScrolledWindow(Widget parent, const char* name) {
    static int counter;
    MakeUniqueName(name, "scrolledWindow", &counter);
    return finish(WS_CALL(XmCreateScrolledWindow, parent));
}

// ---- buttons ----------------------------------------------------------------

namespace {

// Shared path of the push, toggle and cascade buttons. The gadget flag picks the creation function
// together with the name recorded for it, so each pair must be passed in matching order.
Widget makeButtonOf(Widget parent, const char* label, const char* name, const char* defaultName, int* counter,
                    XtCallbackProc callback, XtPointer clientData, int gadget, const char* callbackName,
                    Widget (*asGadget)(const char*, int, const char*, Widget, String, ArgList, Cardinal),
                    Widget (*asWidget)(const char*, int, const char*, Widget, String, ArgList, Cardinal),
                    const char* gadgetCall, const char* widgetCall) {
    MakeUniqueName(name, defaultName, counter);
    Widget w = gadget ? asGadget(kFile, __LINE__, gadgetCall, parent, _nptr, widgetArgs, wlib::argCount())
                      : asWidget(kFile, __LINE__, widgetCall, parent, _nptr, widgetArgs, wlib::argCount());
    widgetArgCnt = 0;
    if (!w) return w;
    if (callback) XtAddCallback(w, callbackName, callback, clientData);
    // Runs after creation because it compares the label the widget really got, resources included,
    // with the widget's name.
    wlib::applyLabel(w, label);
    return w;
}

}  // namespace

// The button comes back unmanaged; CreateManagedPushButton does the same and also manages it.
Widget MakeButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                  XtPointer clientData, int gadget) {
    static int counter;
    return makeButtonOf(parent, label, name, "button", &counter, callback, clientData, gadget, XmNactivateCallback,
                        wsXmCreatePushButtonGadget, wsXmCreatePushButton, "XmCreatePushButtonGadget",
                        "XmCreatePushButton");
}

Widget MakeToggle(Widget parent, const char* label, const char* name, int state, XtCallbackProc callback,
                  XtPointer clientData, int gadget) {
    static int counter;
    // Queued ahead of makeButtonOf so the toggle starts in this state. Any nonzero state becomes
    // True, and the callback, added later, is not called for it.
    wlib::queueArg(XmNset, state ? True : False);
    return makeButtonOf(parent, label, name, "tbutton", &counter, callback, clientData, gadget,
                        XmNvalueChangedCallback, wsXmCreateToggleButtonGadget, wsXmCreateToggleButton,
                        "XmCreateToggleButtonGadget", "XmCreateToggleButton");
}

Widget MakeCascadeButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                         XtPointer clientData, int gadget) {
    static int counter;
    return makeButtonOf(parent, label, name, "cbutton", &counter, callback, clientData, gadget, XmNactivateCallback,
                        wsXmCreateCascadeButtonGadget, wsXmCreateCascadeButton, "XmCreateCascadeButtonGadget",
                        "XmCreateCascadeButton");
}

// Shares MakeButton's counter, so default names made through either function form one sequence.
Widget CreatePushButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                        XtPointer clientData, int gadget) {
    return MakeButton(parent, label, name, callback, clientData, gadget);
}

Widget CreateToggle(Widget parent, const char* label, const char* name, int state, XtCallbackProc callback,
                    XtPointer clientData, int gadget) {
    return MakeToggle(parent, label, name, state, callback, clientData, gadget);
}

Widget CreateCascadeButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                           XtPointer clientData, int gadget) {
    return MakeCascadeButton(parent, label, name, callback, clientData, gadget);
}

namespace {
// Passes null through, so a failed creation reaches the caller as null instead of being managed.
Widget managed(Widget w) {
    if (w) XtManageChild(w);
    return w;
}
}  // namespace

Widget CreateManagedPushButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                               XtPointer clientData, int gadget) {
    return managed(MakeButton(parent, label, name, callback, clientData, gadget));
}

Widget CreateManagedToggle(Widget parent, const char* label, const char* name, int state, XtCallbackProc callback,
                           XtPointer clientData, int gadget) {
    return managed(MakeToggle(parent, label, name, state, callback, clientData, gadget));
}

Widget CreateManagedCascadeButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                                  XtPointer clientData, int gadget) {
    return managed(MakeCascadeButton(parent, label, name, callback, clientData, gadget));
}

// Takes the widget-or-gadget choice from the low byte of gadget_flag, read at each call, so
// changing the flag affects later buttons only.
Widget CreateStdPushButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                           XtPointer clientData) {
    return CreateManagedPushButton(parent, label, name, callback, clientData, gadget_flag & 0xFF);
}

Widget CreateStdToggle(Widget parent, const char* label, const char* name, int state, XtCallbackProc callback,
                       XtPointer clientData) {
    return CreateManagedToggle(parent, label, name, state, callback, clientData, gadget_flag & 0xFF);
}

Widget CreateStdCascadeButton(Widget parent, const char* label, const char* name, XtCallbackProc callback,
                              XtPointer clientData) {
    return CreateManagedCascadeButton(parent, label, name, callback, clientData, gadget_flag & 0xFF);
}

// ---- texts -----------------------------------------------------------------

void SetTextEditable(Widget text) {
    // A text that is already editable is left untouched, colours included; ApplyTextColors works
    // around this by switching twice. The pixel set below is meaningful only after ApplyTextColors
    // has run once.
    if (XmTextGetEditable(text)) return;
    XmTextSetEditable(text, True);
    XtVaSetValues(text, XmNbackground, editableBackground, XmNcursorPositionVisible, True, XmNtraversalOn, True,
                  nullptr);
}

// Mirror of SetTextEditable: besides the background it hides the cursor and takes the text out of
// keyboard traversal. It does nothing to a text that is already read-only.
void SetTextReadOnly(Widget text) {
    if (!XmTextGetEditable(text)) return;
    XmTextSetEditable(text, False);
    XtVaSetValues(text, XmNbackground, readOnlyBackground, XmNcursorPositionVisible, False, XmNtraversalOn, False,
                  nullptr);
}

// The first text's own background becomes the read-only colour, and the select colour Motif
// derives from it becomes the editable one.
void ApplyTextColors(Widget text) {
    if (!colorsComputed) {
        Screen* screen = nullptr;
        Colormap colormap = 0;
        Pixel background = 0;
        XtVaGetValues(text, XmNscreen, &screen, XmNcolormap, &colormap, XmNbackground, &background, nullptr);
        readOnlyBackground = background;
        Pixel fg, top, bottom, select = background;
        XmGetColors(screen, colormap, background, &fg, &top, &bottom, &select);
        // A black select colour would make a poor background for typing, so white replaces it.
        editableBackground = select == BlackPixelOfScreen(screen) ? WhitePixelOfScreen(screen) : select;
        colorsComputed = true;
    }
    // Going read-only and back gets past the early return in SetTextEditable, so the editable
    // colour is really set. A text created read-only keeps the background it has.
    if (XmTextGetEditable(text)) {
        SetTextReadOnly(text);
        SetTextEditable(text);
    }
}
