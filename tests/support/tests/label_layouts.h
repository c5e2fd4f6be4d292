// Small windows whose labels are whole, cut or overlapping, made the same
// way inside the geometry check's test and in the peer program it reads
// through the label probe.
#pragma once

#include <Xm/BulletinB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <string>

namespace labellayouts {

inline Widget label(WidgetClass cls, Widget parent, const char* name, const char* text, int x, int y, int width = 0) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(text));
    Arg args[6];
    Cardinal n = 0;
    XtSetArg(args[n], XmNlabelString, s), ++n;
    XtSetArg(args[n], XmNx, x), ++n;
    XtSetArg(args[n], XmNy, y), ++n;
    if (width > 0) {
        XtSetArg(args[n], XmNwidth, width), ++n;
        XtSetArg(args[n], XmNrecomputeSize, False), ++n;
    }
    Widget w = XtCreateManagedWidget(name, cls, parent, args, n);
    XmStringFree(s);
    return w;
}

inline Widget board(Widget parent, const char* name, int width, int height) {
    return XtVaCreateManagedWidget(name, xmBulletinBoardWidgetClass, parent, XmNwidth, width, XmNheight, height,
                                   XmNresizePolicy, XmRESIZE_NONE, XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
}

// The layouts by name: "fine" (a form of labelled rows apart from each
// other), "narrow" (a push button set narrower than its text), "clipped"
// (a label wider than the board that holds it), "overlapping" (two labels
// and a toggle laid over each other's text), "scrolled" (a long label in a
// scrolled window's work area, partly out of view). False for another name.
inline bool make(Widget shell, const std::string& name) {
    Widget top = board(shell, "layout", 400, 200);
    if (name == "fine") {
        label(xmLabelWidgetClass, top, "name", "Name:", 10, 10);
        label(xmLabelGadgetClass, top, "value", "Router 1", 120, 10);
        label(xmPushButtonWidgetClass, top, "ok", "OK", 10, 60, 80);
        label(xmToggleButtonWidgetClass, top, "keep", "Keep", 120, 60);
    } else if (name == "narrow") {
        label(xmPushButtonWidgetClass, top, "apply", "Apply and Close", 10, 10, 40);
    } else if (name == "clipped") {
        Widget inner = board(top, "inner", 60, 40);
        label(xmLabelWidgetClass, inner, "heading", "Security Registration Files", 0, 0);
    } else if (name == "overlapping") {
        label(xmLabelWidgetClass, top, "files", "Files List", 10, 10);
        label(xmLabelGadgetClass, top, "registration", "Registration Files", 40, 12);
        label(xmToggleButtonWidgetClass, top, "apart", "Apart", 10, 100);
    } else if (name == "scrolled") {
        Widget sw = XtVaCreateManagedWidget("scroll", xmScrolledWindowWidgetClass, top, XmNwidth, 120, XmNheight, 60,
                                            XmNscrollingPolicy, XmAUTOMATIC, nullptr);
        Widget work = board(sw, "work", 400, 40);
        label(xmLabelWidgetClass, work, "long", "A long line seen by scrolling", 0, 0);
    } else {
        return false;
    }
    return true;
}

}  // namespace labellayouts
