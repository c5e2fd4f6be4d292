/*
 * Moves text between Motif text widgets and the X cut buffer. Registration comes first: it stores
 * the toplevel widget, whose display both actions then use. Copy leaves the buffer alone when
 * nothing is selected, and paste beeps when the widget cannot be edited or the text would not fit.
 */
#include "copy_paste.h"

#include <X11/Xlib.h>
#include <Xm/Text.h>

#include <cstring>

namespace {

Widget shellOfActions = nullptr;

void copyaction(Widget w, XEvent*, String*, Cardinal*) {
    if (!XmIsText(w)) return;
    char* selected = XmTextGetSelection(w);
    if (!selected) return;
    XStoreBytes(XtDisplay(shellOfActions), selected, static_cast<int>(std::strlen(selected)));
    XtFree(selected);
}

void pasteaction(Widget w, XEvent*, String*, Cardinal*) {
    Display* dpy = XtDisplay(shellOfActions);
    if (!XmIsText(w) || !XmTextGetEditable(w)) {
        XBell(dpy, 100);
        return;
    }
    int maxLength = XmTextGetMaxLength(w);
    XmTextPosition cursor = XmTextGetInsertionPosition(w);
    int count = 0;
    char* bytes = XFetchBytes(dpy, &count);
    char* current = XmTextGetString(w);
    // The sum must stay below the maximum: with a maximum of 100 and 60 bytes present, 39 more fit
    // and 40 do not. An empty buffer passes with a count of 0, and then nothing is inserted.
    bool fits = current && static_cast<long>(std::strlen(current)) + count < maxLength;
    if (current) XtFree(current);
    if (!fits) {
        XBell(dpy, 100);
    } else if (bytes && count > 0) {
        // The buffer's bytes need not end in a NUL: the insertion takes a
        // string of their own.
        char* text = XtMalloc(count + 1);
        for (int i = 0; i < count; ++i) text[i] = bytes[i];
        text[count] = '\0';
        XmTextInsert(w, cursor, text);
        XtFree(text);
        XmUpdateDisplay(w);
        XmTextSetInsertionPosition(w, cursor + count);
        XtVaSetValues(w, XmNautoShowCursorPosition, True, nullptr);
    }
    if (bytes) XFree(bytes);
}

}  // namespace

void addcopypasteactions(Widget toplevel) {
    // The stored widget doubles as the mark that registration is done, so a later call with
    // another toplevel changes nothing.
    if (shellOfActions) return;
    shellOfActions = toplevel;
    static XtActionsRec actions[] = {
        {const_cast<char*>("copy"), copyaction},
        {const_cast<char*>("paste"), pasteaction},
    };
    XtAppAddActions(XtWidgetToApplicationContext(toplevel), actions, XtNumber(actions));
}
